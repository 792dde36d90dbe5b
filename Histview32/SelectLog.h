// The Select Log dialog of one unit (template 91) and the lists it fills.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "CurveData.h"
#include "GlobalStruct.h"
#include "ZR2LOG.h"
#include "ZRLOG.h"

constexpr int IDD_SELECTLOG = 91;
constexpr int IDC_SL_TITLE = 50;
constexpr int IDC_SL_LOGS = 100;
constexpr int IDC_SL_PARAMS = 101;
constexpr int IDC_SL_TYPE = 103;
constexpr int IDC_SL_PERIOD = 111;
constexpr int IDC_SL_COLLECT = 3;
// Milliseconds the dialog waits for a collector before it gives up.
extern UINT g_CollectTimeoutMs;  // 30 s
constexpr UINT_PTR kCollectTimer = 46;

struct SelectLogState {
    char unitAddress[8];
    char unitName[20];
    uint32_t virtualAddress;
    GlobalStructHandle collectHandle;
    HWND collectorWindow;
    HWND starterWindow;
    bool presentAfterCollect;
    HWND dialog;
    int family;  // [ZRCCtrl] DeviceType: 0 field-bus units, 1 system managers
    uint8_t domain, subnet;
};
extern SelectLogState g_SelectLog;

INT_PTR CALLBACK SelectLogDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The modeless dialog for a unit address; the creation parameter.
HWND CreateSelectLogDialog(HWND owner, const char* unitAddress, uint8_t domain, uint8_t subnet);

// ---- the lines of the lists, fixed columns ----
std::string FirstGenLogComboLine(const ZRLOG& head);
std::string SecondGenLogComboLine(const ZR2LOG& head, const char* unitName);
std::string FirstGenParameterLine(const ZRLOG& line, const char* text);
std::string SecondGenParameterLine(const ZR2LOG& line);
// A wide text of a second-generation row as the program's narrow text.
std::string NarrowText(const char16_t* text, size_t max);
// The number in a line from a column, ended by the blank behind it.
long LineNumber(const char* line, size_t column);

// ---- the lists ----
void FillLogTypeCombo(HWND dialog, int family);
int FillFirstGenLogCombo(HWND dialog, const char* unitAddress);
void FillFirstGenParameterList(HWND dialog, const char* unitAddress);
int FillSecondGenLogCombo(HWND dialog, const char* unitAddress, const char* unitName, int family);
void FillSecondGenParameterList(HWND dialog, const char* unitAddress, const char* unitName, int family);
void UpdateCollectButton(HWND dialog);
void TakeFirstGenSelection(HWND dialog);
void TakeSecondGenSelection(HWND dialog);
int FindNextLogHead(ZRLOG_KEY0* key);
int FindNextParameterRow(ZRLOG_KEY0* key, ZRLOG* record);

// ---- hand-over to the graph ----
// Loads the selection for the period and shows its graph; family 0 first
// generation, 1 second, -1 the selected user list's. Mode id 106 (the log
// viewer) steps back period by period until the samples are found. The
// flags of the last load.
int16_t OpenGraphFromSelection(HWND dialog, int family, int64_t start, int64_t end, int modeId);
GraphData* LastGraph();
