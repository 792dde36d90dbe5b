// The graph survey: the "Print Graph Survey" dialog, the logs of a unit
// with their curves, the print run of information and graph pages, and the
// page services the printed pages share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CurveData.h"

constexpr int IDD_SURVEY = 300;
constexpr int IDC_SURVEY_UNITS = 101, IDC_SURVEY_LOGS = 104;

// ---- page services ----
// A text of the program (its text table, else its resources), at most `size` characters.
std::string SurveyText(int id, int size);
int SurveyTextWidth(HDC dc, const std::string& text);
extern int16_t LeftMargin, RightMargin, TopMargin, BottomMargin;
extern int16_t PrintLineY;
void ResetPrintLine(HDC dc);
int AdvancePrintLines(HDC dc, int n);
int GetPrintLineHeight(HDC dc);
int GetPrintCharsWidth(HDC dc, int n);
// A new page with a bold print font when the line cursor is past the bottom margin; 1 when broken.
int NewPageIfFull(HDC dc, HFONT* kept);
int PrintPageHeader(HDC dc, int x, int y, int rightEdge, int* pageNo);
void PrintCurveInfoHeads(HDC dc, int x, int columnX, int y, int columnWidth, uint32_t flags);
void PrintText(HDC dc, int x, int y, const char* text);
void ReadPcSystemAddress(char* buffer);
void SetDlgItemReal(HWND dialog, int id, double value, int width, int precision, int rightAlign);
HFONT CreatePrintFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face);

// ---- the logs of a unit ----
#pragma pack(push, 1)
struct SurveyLogItem {
    uint8_t marker;     // '~' for a food-safety log (type 0)
    uint32_t uVirAddr;
    uint16_t wLogGrp;   // groups run to 500
    uint16_t wLogDid;   // 0xFFFF for device 0 (database choice 1)
    char16_t szLogGrpName[33];
    uint8_t byLogType;
};
#pragma pack(pop)
constexpr int kSurveyItems = 999;
extern std::vector<SurveyLogItem> g_SurveyItems;
// The system-manager curves of a log (at most 40) and their count.
extern CurveSelection g_ManagerCurves[40];
extern int g_ManagerCurveCount;

void ListFirstGenUnitLogs(HWND dialog, const char* unitKey, int unitLogType);
void SelectFirstGenLogCurves(HWND dialog, const char* item, const char* unitKey);
int ListSecondGenUnitLogs(HWND dialog, uint32_t virtualAddress, std::vector<SurveyLogItem>& items);
void SelectSecondGenLogCurves(HWND dialog, const char* lineItem, uint32_t virtualAddress, const SurveyLogItem& item);

// ---- the print run ----
int PrintGraphSurvey(HWND dialog, HWND unitList, int64_t from, int64_t to);
int HasCurveData(const GraphData* graph);
void PrintSurveyInfo(HDC dc, HFONT* font, GraphData* graph, int64_t from, int64_t to, int* pageNo);
int PrintSurveyGraph(HWND graphWindow, HDC dc, GraphData* graph, int mode, int flags, int slotHeight, int slotBottom,
                     int* pageNo);
void GetPlotOrigin(HDC dc, double yMin, double yMax, int* left, int* bottom, int slotHeight, const TEXTMETRIC* tm,
                   int mode, const GraphData* graph);

// ---- the dialog ----
extern HWND g_SurveyDialog;
INT_PTR CALLBACK GraphSurveyDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
HWND CreateGraphSurveyDialog(HWND owner);
void SaveSurveySettings(HWND dialog);
int LoadMaxViews(HWND dialog, int editId);
void FillSurveyUnitList(HWND dialog, int kind, int choice);
// The survey's period code of box 111 (1 to 4).
int SurveyPeriodCode();
