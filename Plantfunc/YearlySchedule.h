// The yearly schedule function: its weekly periods, its forced periods and
// the editor that keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "McfEditor.h"
#include "Plantfunc.h"
#include "zrplatform/resource.h"

enum : int {
    IDD_YEARLY = 15,
    IDC_YS_NAME = 15,
    IDC_YS_NUMBER = 54,
    IDC_YS_GRID = 1000,  // + 16 × day + 4 × period + field
    IDC_YS_LIST = 1113,
    IDC_YS_VALUE = 1127,
    IDC_YS_YEARLY = 1128,
    IDC_YS_FROM = 1200,  // year, month, day, hour, minute; To follows at 1205
    IDC_YS_ADD = 44,
    IDC_YS_CHANGE = 59,
    IDC_YS_DELETE = 10,
};
constexpr int kMaxForcedPeriods = 30;
constexpr int kYearlyEventYear = 1970;

// A forced period: seconds from 1970 of the wall-clock times (no zone, no
// daylight saving); a yearly event lies in 1970.
struct ForcedPeriod {
    int32_t start = 0, end = 0;
    uint8_t value = 1;  // 0 off, 1 on
};
struct CivilTime {
    int year, month, day, hour, minute;
};
int DaysInMonth(int year, int month);
int32_t SecondsFromCivil(const CivilTime& t);
CivilTime CivilFromSeconds(int32_t seconds);
// Whether the time fits the stored signed 32-bit seconds (up to 2038-01-19 03:14).
bool FitsStoredTime(const CivilTime& t);
struct FieldRange {
    int low, high;
};
// The range of a number field of the editor (grid and dates).
FieldRange YearlyFieldRange(int id);
bool IsYearlyEvent(const ForcedPeriod& p);
// The entries in use of a forced-period row (slot 4 of the data rows).
std::vector<ForcedPeriod> ForcedPeriodsOfRow(const McfRow& row);
// Ends included; a yearly event is placed in every year of a dated period.
bool ForcedPeriodsOverlap(const ForcedPeriod& a, const ForcedPeriod& b);
// The list line (separator tab) or the message form (separator blank).
std::string ForcedPeriodLine(const ForcedPeriod& p, char separator);

// The editor of a yearly schedule: 1 saved and sent (or nothing changed),
// 2 cancelled, -1 a send that did not reach the gateway, -2 a database failure.
int RunYearlySchedule(HWND owner, const McfEditContext& context);
void AddYearlyScheduleResources(zrm::Resources& r);

// ---- the schedule picker ----
enum : int { IDD_SELECTSCHEDULE = 16, IDC_SS_NEW = 8, IDC_SS_EDIT = 60, IDC_SS_LIST = 61 };
// Copies the chosen yearly schedules into the editor's list: IDOK, IDCANCEL,
// 0 when the list cannot be filled, -1 when a schedule editor failed.
// A pending memory of -1 reads it from the table: the type's setup size while
// the function is not stored yet, else 0.
int RunSelectSchedule(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                      uint8_t number, int maxRefs, int pendingMemory = -1);
// The editors' schedule picker (installed at start-up).
void SelectScheduleHook(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                        uint8_t number, int maxRefs);
void AddSelectScheduleResources(zrm::Resources& r);
