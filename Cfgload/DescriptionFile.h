// Description files (".des"): a header with the description id and a sum,
// then the description's rows as stored.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZRCDES.h"

#pragma pack(push, 1)
struct DesFileHeader {
    uint16_t fileType;  // always 1
    int32_t checksum;   // the id and row bytes, each as a signed byte
    char desId[14];
};
#pragma pack(pop)
static_assert(sizeof(DesFileHeader) == 20);

constexpr uint16_t kDesFileType = 1;
enum ReplaceAnswer { kReplaceNone = 0, kReplaceYes = 1, kReplaceCancel = 2, kReplaceYesToAll = 3, kReplaceNo = 4 };

// What the export and import dialogs, the reader and the writer share.
struct DesFileState {
    std::string folder;            // ends with a separator once set
    std::string pattern = "*.des";
    std::string defaultExt = ".des";
    std::string path;              // the file being read or written
    int replaceAnswer = kReplaceNone;
    bool stop = false;
};
extern DesFileState g_DesFile;

enum : int { IDD_EXPORTDES = 30, IDD_IMPORTDES = 31 };
enum : int { IDC_FILETYPES = 102, IDC_DRIVES = 103, IDC_FOLDER = 202, IDC_FILEINFO = 204 };

int32_t DesFileChecksum(const char desId[14], const ZRCDES* rows, size_t count);
// The rows of `table` under a description id that a query tail selects, in
// its order. trimBlanks: the ids compare without their trailing blanks
// (else whole); serveMessages: waiting messages are served between rows.
std::vector<ZRCDES> SelectDescriptionRows(const char* table, const char* desId, const std::string& tail,
                                          bool trimBlanks, bool serveMessages);
// The rows of a description in the order a file holds them.
std::vector<ZRCDES> ReadDescriptionRows(const char* desId, const char* table = "ZRCDES");
// Writes the description to g_DesFile.path: 1, or 0 (texts 257/267 on a failed write).
int WriteDescriptionFile(HWND window, const char* desId);
// Reads and checks a file: 0, or the text that refuses it (252, 264, 259).
int LoadDescriptionFile(const std::string& path, DesFileHeader& header, std::vector<ZRCDES>& rows);
// Checks and imports g_DesFile.path: 1 when imported.
int ReadDescriptionFile(HWND window);
// 1 when accepted (the text then ends in ".des"); `text` may be corrected.
int CheckDesFileName(HWND window, std::string& text);
int DescribeDescriptionFile(HWND window, const std::string& path, std::string& info);
void ListDescriptionFiles(HWND dialog);
// The files of a folder matching a pattern ("*", "*.*", "*.ext" or a name,
// without regard to case), and its sub-folders as "[name]" after "[..]";
// each sorted.
struct FolderListing {
    std::vector<std::string> files, folders;
};
FolderListing ListFolderEntries(const std::string& folder, const std::string& pattern, bool lowerCase);
// The folder as shown: without its last separator unless it is a root.
std::string ShownFolder(const std::string& folder);
// The folder one up, or the folder itself at a root.
std::string ParentFolder(const std::string& folder);
INT_PTR CALLBACK Cfgload018ExportToProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Cfgload018OpenFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
