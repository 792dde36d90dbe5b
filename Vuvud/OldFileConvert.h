// The conversion of the plant pictures of object version 0 (88-byte rows in
// MIMICOBJ) into the current 102-byte rows, written to MIMICOBN; then the
// data files are swapped in the data folder so that the converted file
// bears the old file's name (command-line mode 5).
#pragma once

#include <cstdint>

#include "VuvudRecords.h"

class CWnd;

// One old row (88 bytes) in the current layout.
void ConvertOldPictureRow(const uint8_t (&old)[88], MIMICOBJ& out);

// The whole conversion, with its progress dialog over `mainWindow`; true
// when the converted file now bears the old file's name.
bool ConvertVuvudDb(CWnd* mainWindow);
