// Server modes of the record interface and the global structures.
//   0  tables in the process's own database layer, global structures in ZRServ32
//   1  both in the legacy record server, reached by automation
//   2  both in the legacy record server, reached by WM_COPYDATA
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// 0 connected; 1 the automation layer could not start; 2 the mode's server
// could not be reached; 10 the mode in TESK.INI is not 0, 1 or 2.
short ZRServerInit(void);
short ZRServerInitC(void);
// The same for a given mode; the process's mode stays as it was.
short ZRServerInitEx(short mode);
short ZRServerInitCEx(short mode);
// Releases the automation connection; answers 1.
short ZRServerUnInitC(void);
short ZRServerUnInitCEx(short mode);

// One raw record call to the legacy server (41 in mode 0).
short DbBTRV(short op, void* posBlock, void* data, unsigned short* dataLen, void* key, short keyLen, short keyNo);
short DbBTRVC(short op, void* posBlock, void* data, unsigned short* dataLen, void* key, short keyLen, short keyNo);
short DbBTRVEx(short op, void* posBlock, void* data, unsigned short* dataLen, void* key, short keyLen, short keyNo,
               short mode);

#ifdef __cplusplus
}

namespace zr32 {

// The process's server mode: -1 until ZRServerInit ran.
short ServerMode();
// The answer of a call the mode does not serve: 41, with the one message of
// the process when ZRServerInit never ran.
short NotServed(short mode);

// The open-table registry of the legacy modes (1 and 2). Table names are at
// most 8 characters; the path forms register the whole path.
short RegOpen(const char* table, short openMode, short owner, short mode);
short RegOpenPath(const char* path, short openMode, short owner, short mode);
short RegClose(const char* table, short owner, short mode);
short RegCloseAll(short mode);
short RegGet(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen, short op,
             short lockBias, short owner, short mode);
short RegRelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias, short owner,
                short mode);
short RegInsert(const char* table, short keyNo, void* record, short len, short owner, short mode);
short RegUpdate(const char* table, short keyNo, void* record, short len, short owner, short mode);
short RegDelete(const char* table, short keyNo, short owner, short mode);
short RegWildCardGet(const char* table, short keyNo, const char* pattern, void* data, short dataLen, short op,
                     short lockBias, short mode);

}  // namespace zr32
#endif
