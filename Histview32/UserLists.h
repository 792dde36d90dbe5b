// The user log lists: stored choices of up to 13 curves in ZRLIST, shown as
// one line each in the list boxes of the extended selection dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ZRLIST.h"

// The list box in use (101 + this index).
extern int g_UserListBoxIndex;

// "%-16s\t%-30s\t%c\t%c\t%c" of a record.
std::string UserListLine(const ZRLIST& list);
// The key a line stands for: name (trailing blanks removed), mode, index.
ZRLIST_KEY UserListKeyOfLine(const char* line);

void FillUserListBox(HWND dialog);
uint8_t LoadUserListSelection(HWND dialog);
void ShowUserListFields(HWND dialog, HWND listBox);
void SetUserListAutoPrint(HWND dialog, int on);
int SaveUserList(HWND dialog, int count, int kind);
int DeleteUserList(HWND dialog);
int CheckSpecialCharacters(const char* text);
