// The check-box tree of logs: units, their logs and the logged parameters,
// filled lazily, turned into the curve selection and back.
#pragma once

#include <windows.h>

#include <cstdint>

#include "zrplatform/commctrl.h"

constexpr int IDC_LOGTREE = 1001;

void FillFirstGenLogTree(HWND dialog, HTREEITEM item, int levels);
void FillSecondGenLogTree(HWND dialog, HTREEITEM item, int levels);
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM* levelParent, const char* text, uint32_t data);
// (checked logs << 16) + entries written (at most 13); flags 1 first root, 2 go on, 4 all logs.
uint32_t CollectCheckedParameters(HWND tree, int flags);
uint32_t CountCheckedParameters(HWND tree, int flags);
int CountCheckedLogs(HWND tree);
void PropagateTreeCheck(HWND tree, HTREEITEM item);
HTREEITEM TreeHitTest(HWND tree, int x, int y);
int LogNoFromItemText(const char* text);
bool GetTreeItemInfo(HWND tree, HTREEITEM item, char* text, int size, uint32_t* data);
void CheckListEntriesInTree(HWND tree);
