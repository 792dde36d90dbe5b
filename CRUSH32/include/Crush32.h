// The archive packer of the plant-picture archives. A program reaches its
// calls by ordinal through Crush32Ordinal; the names stand beside them for
// the library's own tests. One archive is open at a time: open it, queue
// additions (by file pattern) or extractions (by member pattern), then run
// the queue.
//
// The container is a ZIP file whose members are the packed files under
// their own names, flat: a member name holds no path separator and no "..".
// An archive that holds any other name is refused as a whole, before a
// single member is written; so is one whose members are too many or would
// unpack to too much (each at most 256 MB, together at most 1 GB, at most
// 20000 of them), so that no archive fills the disk.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The record the progress callback receives about the current file.
typedef struct CrushFileRecord {
    char szFileName[260];  // the member name (the file's own name)
    char szFullPath[520];  // the file in the folder it is read from or written to
    long lSize;
} CrushFileRecord;

// Codes of the progress callback: 1 a file is packed (flag 0), 43 the
// archive is written, 47 a member is unpacked.
enum { kCrushPack = 1, kCrushCopy = 43, kCrushUnpack = 47 };
typedef int (*CrushCallback)(const CrushFileRecord* file, int code, int flag);

// Results of the run (every other call answers 0, or 1 when called out of turn).
enum {
    kCrushOk = 0,
    kCrushFailed = 1,      // the archive cannot be read or written, a file not read or written
    kCrushBadMember = 2,   // the archive holds a member name that is not flat
    kCrushTooLarge = 3,    // the archive's members are too many or too large
};

int CrushStart(void);                                     // ordinal 24
int CrushSetTempFolder(const char* folder);               // ordinal 41
int CrushOpenArchive(const char* path, int mode);         // ordinal 30
int CrushSetCallback(int every, CrushCallback callback);  // ordinal 37
// Queues every file of a folder that matches the pattern of the path's last
// name ("C:\x\*.bmp"); matched without regard to case, "*" and "?" as wild cards.
int CrushAddFiles(const char* pattern);                         // ordinal 1
// Queues the members matching the pattern for the folder (ends with a
// separator). A member goes to the first queued pattern it matches.
int CrushExtractFiles(const char* pattern, const char* folder);  // ordinal 18
int CrushRun(void);                                              // ordinal 32
int CrushCloseArchive(void);                                     // ordinal 11
int CrushEnd(void);                                              // ordinal 10

// 1 when the name may be a member's: not empty, no separator, no ":", no "..".
int CrushMemberNameIsFlat(const char* name);

// The call of an ordinal; null for an ordinal the library does not have.
void* Crush32Ordinal(int ordinal);

#ifdef __cplusplus
}
#endif
