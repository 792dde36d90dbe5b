// The per-process environment block and the legacy copy entry.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Builds the block from a configuration file: "DATAB" = [Install] DATADir,
// "TESKTEXT" = DATADir followed by the suffix of the current language.
// 1 when the current language is in the language list, else 0.
int ZREnAllocZRMEnv(const char* iniPath);
int ZREnFreeZRMEnv(void);
// The value stored under a name (any case), in a buffer the next call
// overwrites; NULL when absent or empty.
const char* ZREnGetZRMEnv(const char* name);
// Restores a table from its backup (mode 0) or copies a file (modes 1 and 2).
int ZREnDosCopy(const char* source, const char* target);
int ZREnIsWindows31(void);
// Keeps the suite mode word of the command line.
long TeskInitZRMmMode(long value);

#ifdef __cplusplus
}
#endif
