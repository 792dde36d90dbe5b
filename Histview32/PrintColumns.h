// The title line, the parameter rows and the column texts of the log (or
// user list) chosen for printing, and the printer fonts sized in points.
#pragma once

#include <windows.h>

#include <cstdint>

#pragma pack(push, 1)
struct PrintColumnDetail {
    char address[8];  // controller address, or the 32-bit unit address
    char name[17];
    char group[33];
    char parText[32];
    char customText[32];
};
#pragma pack(pop)
static_assert(sizeof(PrintColumnDetail) == 122);

// Creates and selects a font of the point size; the font it replaces.
HFONT CreateScaledFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face);
// The title of the log of the tree (focus 1001) or of the selected user
// list; the key and the row read are left in `key` (30 or 16 bytes) and
// `row` (440 bytes). False when nothing was read.
bool GetLogTitle(HWND dialog, char* title, int titleSize, void* key, void* row, int focusId);
// The parameter rows (13 rows of 440 bytes) and column details of the log
// or list, in column order; the number of columns filled.
int ReadPrintColumns(HWND dialog, void* rows, PrintColumnDetail* details, int focusId);
