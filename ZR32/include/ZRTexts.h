// Texts in the current language from the text table, with the program's
// own string resources as the fallback.
#pragma once

#include <afx.h>
#include <windows.h>

#include <string>

// The task name texts are filed under when none is given: the class name of
// the calling thread's main window (its first top-level window without an
// owner), at most 8 characters, in upper case; "ZRM APP" without one.
std::string ZRTaskNameOfThread();

// String `id` (kind 3) of the calling program's task into dest (at most
// destLength - 1 characters and a NUL).
short ZRGetStringTxt(int id, char* dest, int destLength);
short ZRGetStringTxtTaskName(const char* task, int id, char* dest, int destLength);
// The same into a string object: at most 254 characters; the resource
// fallback searches the program first, then the core library.
short ZRGetStringTxt(UINT id, CString& text);
short ZRGetStringTxt(const CString& task, UINT id, CString& text);

// Every text of the dialog from kind 1 (sub-index 0 the title, else the
// control id); controls without a row keep their resource texts.
short ZRShowDlgTxt(int dialogId, HWND dialog);
short ZRShowDlgTxtTaskName(const char* task, int dialogId, HWND dialog);
// The texts of the window's menu bar (kind 2; sub-index 50 x top position +
// position in its pop-up from 1), then the bar is drawn again.
short ZRShowMenuTxt(int menuNumber, HWND window);
// The texts of the first pop-up of the menu (kind 2; sub-index = command id).
short ZRGetMenuItemTxt(int menuNumber, HMENU menu);

// Stock fonts on the window's direct children: list boxes get the fixed
// ANSI font; with ZRSetAnsiFont every other child the variable ANSI font
// (with flags bit 0 list boxes the fixed one, else the variable one too).
void ZRSetFixedListFont(HWND window);
void ZRSetAnsiFont(HWND window, int flags);

namespace zr32 {
// The module handle of the core library's own resources.
HINSTANCE LibraryInstance();
}  // namespace zr32
