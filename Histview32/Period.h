// Periods of the log selections: the period combo boxes, the windows of a
// period kind and their stepping, the four date-time pickers of a user
// period, the database and log-type combos, the check-box tree helpers and
// the last mouse click.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "zrplatform/commctrl.h"
#include "zrplatform/hooks.h"

enum PeriodCode : uint16_t {
    PERIOD_HOUR = 0,
    PERIOD_DAY = 1,
    PERIOD_WEEK = 2,
    PERIOD_MONTH = 3,
    PERIOD_YEAR = 4,
    PERIOD_USER = 5,
    PERIOD_3MONTHS = 13,
    PERIOD_6MONTHS = 14,
};
constexpr uint16_t PERIOD_PREVIOUS = 128;

// The period shown, shared with the graph view and its painting.
extern uint16_t PeriodKind;
extern int64_t PeriodStart, PeriodEnd;
// From date, from time, to date, to time.
extern HWND PeriodPickers[4];

// The last left-button press seen by the mouse hook.
struct MouseClick {
    POINT pt;
    DWORD mouseData;
    DWORD flags;
    DWORD time;
};
extern MouseClick LastMouseClick;

int FillPeriodCombo(HWND dialog, int comboId, int useFlag);
int GetPeriodChoice(HWND dialog, int comboId, int useFlag);
void ComputePeriodWindow(uint16_t code, uint16_t flags, int64_t* start, int64_t* end, struct tm* t);
void PeriodWindowNow(uint16_t code, uint16_t flags, int64_t* start, int64_t* end);
void PeriodWindowAt(uint16_t code, int64_t* start, int64_t* end);
void StepPeriodWindow(uint16_t code, int64_t* start, int64_t* end, uint32_t back);
void ClampPeriodYears(uint16_t code, struct tm* t);
// Wall-clock seconds broken down without any zone.
bool BreakDownSeconds(int64_t seconds, struct tm* t);

void CreatePeriodPickers(HWND parent, HINSTANCE instance, int x, int y, DWORD style);
void ShowPeriodInPickers(int64_t start, int64_t end);
void ReadPeriodFromPickers(int64_t* start, int64_t* end);
void EnablePeriodPickers(BOOL enable);
SYSTEMTIME* PickerTimeFromSeconds(SYSTEMTIME* out, const int64_t* seconds);
int64_t SecondsFromPickerTimes(const SYSTEMTIME* date, const SYSTEMTIME* time);

int FillDatabaseCombo(HWND dialog, int comboId);
// The log-type texts of the first generation; the item stored under `key`.
void FillLogTypeCombo(HWND dialog, int comboId, const char* key);

void SetTreeItemCheck(HWND tree, HTREEITEM item, int checked);
int AnyChildChecked(HWND tree, HTREEITEM item);
void UncheckAllTreeItems(HWND tree);

LRESULT CALLBACK MouseClickHookProc(int code, WPARAM wParam, LPARAM lParam);
// The hook handle the selection dialog keeps while it is open.
extern HHOOK g_MouseClickHook;
void ClearMouseClick();

// 11 characters: the code's letter and "yymmdd.csv"; other codes leave it.
void MakeExportFileName(char* buffer, uint16_t code, int64_t start);
