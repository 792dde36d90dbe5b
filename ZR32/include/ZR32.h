// Flat exports of the core library.
#pragma once

#include <windows.h>

#include "DbTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// The folder of the running program (ZRM_PROGRAM_DIR when set) followed by
// the file name, in a static buffer of 260 bytes that the next call overwrites.
char* GetINIFullPath(const char* fileName);
// GetINIFullPath("TESK.INI").
char* TeskIniFile(void);

// Writes a formatted line to the debug trace.
void ZRTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif
