// Copying one log to other controllers of the same type on its network (dialog 600).
#pragma once

#include <windows.h>

constexpr int IDD_COPY = 600;
constexpr int IDC_CP_DESTINATIONS = 601, IDC_CP_NAME = 602, IDC_CP_SOURCE = 606, IDC_CP_USE_ID = 607;

// lParam: SubDialogContext* of the log list.
INT_PTR CALLBACK HISTDEF007CmdCopyLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
