// The log selection list (dialog 100): the logs of one gateway or of the
// PC's service logs, their flags, automatic collection in ZRLOGCOL and the
// gateway's log set-up file written when the list closes.
#pragma once

#include <windows.h>

#include <string>

#include "HistdefRecords.h"
#include "ZRLOGCOL.h"
#include "ZRLOGDEF.h"

constexpr int IDD_LOGLIST = 100;
constexpr int IDC_LL_NEW = 101, IDC_LL_DELETE = 103, IDC_LL_COPY = 104, IDC_LL_START = 105, IDC_LL_STOP = 106,
              IDC_LL_LIST = 107, IDC_LL_PRINT = 109, IDC_LL_AUTOCOL = 140, IDC_LL_MANCOL = 141;

INT_PTR CALLBACK HISTDEF001CmdLogLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The log table of a kind: ZRA61LOG for a gateway, ZRLOGDEF otherwise.
const char* LogTableOf(uint8_t kind);

// A list line: controller address, log name and the four flag columns.
std::string LogLineText(const char* controller, const char* name, DWORD flags);
// Adds a line (item data: flags high, log number low); with `replace` the
// line of the same log number goes first, keeping its selection and the top line.
int AddLogLine(HWND list, const std::string& text, DWORD data, bool replace);
// Rewrites the flag word (kLine...) of a log's line.
void SetLogLineFlags(HWND list, int logNo, DWORD flags);
// The interval in minutes the list keeps for a log number.
int LogListInterval(int logNo);
void SetLogListInterval(int logNo, int minutes);
// The flag word of a log's line, or -1 when the list has no line for it.
int LogLineFlags(HWND list, int logNo);

// "%-3.3s_%s.LOG" in [Install] ZRADir.
std::string LogSetupFilePath(const char* gatewayAddress);
// Writes the gateway's set-up file from its rows in `table`; 0 done, else the
// database status (the file removed again) or -1 when it cannot be created.
int WriteLogSetupFile(const char* gatewayAddress, const char* table, uint8_t kind);

// The head row of a log (get-equal on key 0); the DbStatus.
short ReadLogHead(const char* table, const char* gateway, uint8_t kind, uint16_t logNo, ZRLOGDEF* head);

// The upload's inconsistency flags per log number (0 ... 170).
extern uint8_t g_LogInconsistency[171];

// The sub-dialogs of the list that other modules provide; a null procedure
// leaves the command without effect.
struct LogListDialogs {
    DLGPROC edit = nullptr;    // dialog 400, lParam LogEditContext*
    DLGPROC remove = nullptr;  // dialog 500
    DLGPROC copy = nullptr;    // dialog 600
    DLGPROC print = nullptr;   // dialog 700
};
extern LogListDialogs g_LogListDialogs;
