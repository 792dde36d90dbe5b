// The import of log export files into the import tables ZRLOGXP (kind 21)
// and ZR2LOGXP (kinds 23 and 25), run from the Extended Log Selection in
// its import mode: the file list, the checks of the file and the reading of
// its blocks with their head, parameter and data rows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int IDC_IMPORTLIST = 103;

// The file list of the import mode in list 103, the folder in 202, the name in 201.
void InitImportFileList(HWND dialog);
// A selection change of the file list: the entry into 201.
void SelectImportListEntry(HWND dialog, int listId);
// OK in the import mode: 0 only when the file's kind is refused.
int ImportLogFile(HWND dialog, int listId);
// The import table of a kind emptied, its database choice taken and shown.
short EmptyImportTables(uint16_t kind, bool reopen);
// The kind code of a file's first two characters, 0 when it cannot be opened.
int ReadExportKind(const char* path);
// Read and check a file of the kind; false when cancelled. `message` gets
// the id of the text shown for a refused file (0 when none was shown).
bool ImportFirstGenFile(HWND dialog, const char* path);
bool ImportSecondGenFile(HWND dialog, const char* path);
// The text id of the last refusal of the import (0: none), for the caller.
int LastImportMessage();
// True while an import runs.
bool ImportRunning();
