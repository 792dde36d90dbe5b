// The log definition dialog (dialog 400): a new log, or an existing one
// edited or browsed, with the gateway's memory account.
#pragma once

#include <windows.h>

constexpr int IDD_EDITLOG = 400;
constexpr int IDC_ED_BAR = 401, IDC_ED_NAME = 407, IDC_ED_NUMBER = 408, IDC_ED_INTERVAL = 409,
              IDC_ED_INTERVAL_UNIT = 410, IDC_ED_DISK = 411, IDC_ED_DISK_UNIT = 412, IDC_ED_FUNCTIONS = 414,
              IDC_ED_PARAMS = 415, IDC_ED_LOGPARAMS = 417, IDC_ED_ADD = 418, IDC_ED_DELETE = 419,
              IDC_ED_TEXT_DEFAULT = 420, IDC_ED_TEXT_CUSTOM = 421, IDC_ED_GWPERIOD = 423, IDC_ED_FOOD = 426;

// lParam: LogEditContext*; ends with 1 after a save, 0 otherwise.
INT_PTR CALLBACK HISTDEF020CmdEditLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The memory the dialog's account shows as available (bytes), for tests.
int32_t EditLogAvailableMemory();
