// Printing the definitions of the selected logs (dialog 700) on the report printer.
#pragma once

#include <windows.h>

constexpr int IDD_PRINT = 700;

// lParam: SubDialogContext* of the log list.
INT_PTR CALLBACK HISTDEF008CmdPrintLogsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
