// The printed lists of the program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ZRCDES.h"

// The rows of a description in print order: groups ascending, in each the
// measurements and then the settings; rows of other kinds are left out.
std::vector<ZRCDES> DescriptionPrintRows(const char* desId);
// The lines a page takes: whole blocks of four and three more.
int UsablePrintLines(int linesPerPage);
// Mode 1 prints the description `desId` under the title naming `shownName`;
// mode 0 the lines of the window's unit list. 0, or the printer's status.
int PrintDescriptionOrUnitList(HWND window, int mode, const char* desId = nullptr, const char* shownName = nullptr);
// The name and initials of the first user of ZRTBRUG (read-only), or
// question marks when nobody is signed on.
void PrintingUser(std::string& user, std::string& initials);
