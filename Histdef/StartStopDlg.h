// Starting and stopping logs (dialog 900 with the start/stop procedure).
#pragma once

#include <windows.h>

constexpr int IDD_PROGRESS = 900;
constexpr int IDC_PG_TEXT = 901, IDC_PG_BARPLACE = 902, IDC_PG_BAR = 903;

INT_PTR CALLBACK HISTDEF005CmdStartStopLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The field-bus dispatcher's window as the gateway list found it.
extern HWND g_FieldbusWindow;
// The log collector's window as the gateway list found it.
extern HWND g_CollectorWindow;

