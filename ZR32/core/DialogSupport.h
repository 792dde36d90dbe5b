// Small services of the library's own dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zr32 {

// Control colours: for the control types 0 (message box), 3 (button),
// 4 (dialog) and 6 (static) a light grey background and the stock light grey
// brush; null for every other type (the default colours stay). The type is in
// the high 16 bits of `typeWord`.
HBRUSH CtlColorLightGray(HDC dc, uint32_t typeWord);
// A dialog procedure's answer to a WM_CTLCOLOR* message through the above.
INT_PTR LightGrayColours(UINT msg, WPARAM wParam);
bool IsCtlColorMessage(UINT msg);

// Seconds since 1 January 1970 of a local calendar time, counted by the
// calendar (whole years, months before, days before, hours, minutes, seconds).
uint32_t SecondsSince1970(int year, int month, int day, int hour, int minute, int second);
// The same for the current local time.
uint32_t SecondsNow();

// Keeps the dialog above other windows and centres it on its owner (the
// screen when it has none).
void TopmostAndCentred(HWND dialog, HWND owner);

// The given text, or when it is empty (or absent) the library's default text
// `id` of task "ZR32".
std::string TextOrDefault(const char* given, size_t width, unsigned id);

// Runs a dialog of the library's templates. Shown: as a modal dialog box.
// Hidden: the dialog is made without ever being shown and served by a loop
// of its own until the procedure ends it; `ended` is then set by the
// procedure's end routine and `result` holds its result.
INT_PTR RunLibraryDialog(int templateId, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR RunHiddenLibraryDialog(int templateId, HWND owner, DLGPROC proc, LPARAM param, const bool& ended,
                               const INT_PTR& result);

}  // namespace zr32
