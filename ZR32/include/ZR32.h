// Flat exports of the core library.
#pragma once

#include <windows.h>

#include "DbTypes.h"
#include "ServerModes.h"
#include "Trace.h"

#ifdef __cplusplus
extern "C" {
#endif

// The folder of the running program (ZRM_PROGRAM_DIR when set) followed by
// the file name, in a static buffer of 260 bytes that the next call overwrites.
char* GetINIFullPath(const char* fileName);
// GetINIFullPath("TESK.INI").
char* TeskIniFile(void);

#ifdef __cplusplus
}
#endif

// ---- record interface ----
// Integer arguments are 16-bit; every call answers a DbStatus. Server mode 0
// serves the calls in this process through the table dispatcher; before
// ZRServerInit (or in a mode other than 0, 1 and 2) every call answers 41.
#ifdef __cplusplus
extern "C" {
#endif

DbStatus DbGet(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
               short lockBias, short ownerId);
DbStatus DbRelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                  short ownerId);
DbStatus DbInsert(const char* table, short keyNo, void* record, short length, short ownerId);
DbStatus DbUpdate(const char* table, short keyNo, void* record, short length, short ownerId);
DbStatus DbDelete(const char* table, short keyNo, short ownerId);
DbStatus DbOpen(const char* table, short openMode, short ownerId);
DbStatus DbOpenPath(const char* path, short openMode, short ownerId);
DbStatus DbClose(const char* table, short ownerId);
DbStatus DbCloseAll(void);
DbStatus DbWildCardGet(const char* table, short keyNo, void* pattern, short patternLen, void* data, short dataLen,
                       short op, short lockBias, short ownerId);
DbStatus Dath000MaskeHent(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                          short lockBias);
DbStatus DbStat(void* a, void* b);

DbStatus DbGetEx(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                 short lockBias, short ownerId, DbExRequest* request);
DbStatus DbRelGetEx(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                    short ownerId, DbExRequest* request);
DbStatus DbUpdateEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request);
DbStatus DbInsertEx(const char* table, short keyNo, void* record, short length, short ownerId, DbExRequest* request);
DbStatus DbDeleteEx(const char* table, short keyNo, short ownerId, DbExRequest* request);
DbStatus Dath000MaskeHentEx(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                            short lockBias, DbExRequest* request);

DbStatus DbGetC(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                short lockBias);
DbStatus DbRelGetC(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias);
DbStatus DbUpdateC(const char* table, short keyNo, void* record, short length);
DbStatus DbInsertC(const char* table, short keyNo, void* record, short length);
DbStatus DbDeleteC(const char* table, short keyNo);
DbStatus DbOpenC(const char* table, short openMode);
DbStatus DbOpenPathC(const char* path, short openMode);
DbStatus DbCloseC(const char* table);
DbStatus DbCloseAllC(void);
DbStatus DbWildCardGetC(const char* table, short keyNo, void* pattern, short patternLen, void* data, short dataLen,
                        short op, short lockBias);
DbStatus DbStatC(const char* table, void* buffer, short bufferLen);

DbStatus DbGetCEx(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                  short lockBias, DbExRequest* request);
DbStatus DbRelGetCEx(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                     DbExRequest* request);
DbStatus DbUpdateCEx(const char* table, short keyNo, void* record, short length, DbExRequest* request);
DbStatus DbInsertCEx(const char* table, short keyNo, void* record, short length, DbExRequest* request);
DbStatus DbDeleteCEx(const char* table, short keyNo, DbExRequest* request);

// Explicit-mode forms: the server mode is the last argument.
DbStatus GetDatabaseRec(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
                        short lockBias, short ownerId, short mode);
DbStatus GetNextDatabaseRec(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                            short ownerId, short mode);
DbStatus OpenDatabasePath(const char* path, short openMode, short ownerId, short mode);
DbStatus CloseDatabase(const char* table, short ownerId, short mode);

// Replaces every `from` by `to` in a narrow (kind 0) or wide (kind 1) text.
short ReplaceCharacter(const char* table, void* text, short kind, unsigned short from, unsigned short to);

#ifdef __cplusplus
}
#endif
