// Time schedules and the holiday list of a system-manager unit, read into
// ZRSCMCDEF rows for the master-control program and written back one by one.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "UnitLink/Commands.h"
#include "ZRSCMCDEF.h"

#pragma pack(push, 1)
// A time entry of a schedule row.
struct ZrscTimeEntry {
    char szWeekdays[10];  // without blanks
    char szHolidays[10];  // without blanks
    char szType[20];
    DateTextBlock onTime;
    DateTextBlock offTime;
};
// One holiday of the holiday row.
struct ZrscHoliday {
    int32_t lId;
    char szDesc[20];
    DateTextBlock start;  // the year is always "1990"
    DateTextBlock end;
};
#pragma pack(pop)
static_assert(sizeof(ZrscTimeEntry) == sizeof(ZrscScheduleEntry));
static_assert(sizeof(ZrscHoliday) == 64 && 8 * sizeof(ZrscHoliday) == sizeof(ZRSCMCDEF::aHolidays));

constexpr uint8_t kMcfHolidays = 5;  // the row of the holiday list

// Messages of the upload to the window.
#define WM_ZRSC_UPLOAD_PROGRESS 1402  // sent: lParam the text "[%d/%d]"
#define WM_ZRSC_UPLOAD_ROW 1397       // posted: lParam a new ZRSCMCDEF row, the window's from then on
#define WM_ZRSC_UPLOAD_END 1400       // posted: wParam 0 finished, 1 failed

extern "C" {

void StartUploadSchedules(char* host, HWND window, int unused1, int unused2);
void StopUploadingSchedules(void);
// 0 written, 1 no answer, 2 the unit did not confirm (or the row is no schedule).
short SendPlantfuncDataToHardware(char* host, ZRSCMCDEF row, const WCHAR* account, int authorization, int unused,
                                  const WCHAR* password);
int SendHolidayDataToHardware(char* host, ZrscHoliday holiday, const WCHAR* account, int authorization,
                              const WCHAR* password);

}  // extern "C"
