// The gateway list (dialog 200), the controller list of a new log (the same
// template) and the network choice (dialog 1111).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "HistdefRecords.h"

constexpr int IDD_UNITLIST = 200, IDC_UL_NETWORK = 199, IDC_UL_LIST = 204;
constexpr int IDD_NETWORK = 1111, IDC_NW_LIST = 101;

INT_PTR CALLBACK HISTDEF013CmdZRALstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HISTDEF011CmdZRCLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// lParam: pointer to an int, 1 = networks known from log data too.
INT_PTR CALLBACK HISTDEF014CmdSelNetProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The upload of a gateway's log set-up (dialog 900); lParam: UploadContext*.
INT_PTR CALLBACK HISTDEF030UploadLogSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The consistency check after an upload: 0 consistent, 1 browse only, 2 failed; null: none.
using UploadCheck = int (*)(HWND dialog, UploadContext* upload);
extern UploadCheck g_UploadConsistencyCheck;
int CheckUploadConsistency(HWND dialog, UploadContext* upload);

// Deleting all log data of a gateway known only from its logs (dialog 800); null: none.
extern DLGPROC g_DeleteAllLogsProc;

// The filter of a list: network, node and id-code patterns.
struct UnitFilter {
    char network[4];
    char node[4];
    char idCode[17];
};
// The fixed-width search patterns of a filter.
void MakePatterns(const UnitFilter& in, char* network, char* node, char* idCode);
// '?' in the pattern matches any character; compared over the longer length.
bool PatternMatch(const char* pattern, const char* text);
// The smallest free log number 1 ... 999 of a log list, or 0 when none.
int NewLogNumber(HWND logList);

struct NETCNF;
void ForEachUnit(bool byAddress, const std::string& pattern, const std::function<void(const NETCNF&)>& each);
