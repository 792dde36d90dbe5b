// The help window library: shows a help file (a 2-byte header, then ANSI
// text) in a resizable, always-on-top window that keeps its placement in
// ZRMHELP.INI between calls.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The library exit procedure of the older form: no effect, returns 1.
short WEP(int reserved);
// The help window's dialog procedure.
INT_PTR CALLBACK ZRHlpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the help file modally over the owner with the caption and the Close
// button's text (empty: the window's own); 1 after the user closed it, 0 when
// nothing was shown (no file, wrong header, empty or too long a text).
int ZRHlpShowHelp(HWND owner, const char* fileName, const char* caption, const char* buttonText);

#ifdef __cplusplus
}
#endif

#define IDD_ZRHELP 1150
#define IDC_HELPTEXT 100
#define IDC_HELPCLOSE 2
