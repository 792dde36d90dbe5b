// Deleting logs with their data (dialog 500) and all log data of a gateway
// known only from its data (dialog 800).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int IDD_DELETE = 500, IDD_DELETEALL = 800;

// lParam: SubDialogContext* of the log list.
INT_PTR CALLBACK HISTDEF006CmdDeleteLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// lParam: SubDialogContext* with the gateway's address and the gateway list as logList.
INT_PTR CALLBACK HISTDEF015DelAllLogsToNetProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Deletes the samples and the ZRLOG rows of one log of a gateway (key address
// of the log tables), leaving its definition; false on a database error.
bool DeleteLogSamplesAndRows(const char* gateway, uint16_t logNo, uint8_t logType);
