// The system-manager variant of the master control program: the schedules
// and the holidays of one unit as ZRSCMCDEF holds them after an upload, the
// schedule and holiday editors, the overview, the picker of the unit with
// its upload, and the printed schedule report.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SCSchedules.h"
#include "ZRSCMCDEF.h"
#include "zrplatform/resource.h"

// The 80-byte row of a schedule and the 64-byte holiday (overlays of the
// record's row and holiday areas).
using ZrscScheduleRow = ZrscTimeEntry;
using ZrscHolidayRow = ZrscHoliday;
static_assert(sizeof(ZrscScheduleRow) == 80 && sizeof(ZrscHolidayRow) == 64);

enum ZrscScheduleKind : uint8_t {
    kZrscDefrost = 0,
    kZrscNightSetBack = 1,
    kZrscCoordDefrost = 2,
    kZrscShutdown = 3,
    kZrscCaseLighting = 4,
    kZrscHolidays = 5,
    kZrscMisc = 6,
};
constexpr int kZrscMaxRows = 12;
constexpr int kZrscMaxHolidays = 8;

// What every write to the unit needs.
struct ZrscUnitAccess {
    std::string host;            // IP name or address of the unit
    std::u16string account;      // sent as account and user
    uint32_t authorization = 0;  // sent as decimal text
    std::u16string password;
    uint8_t option = 0;  // handed along, not used
};

// ---- messages of the picker ----
#define WM_ZRSC_START_UPLOAD 1401
#define WM_ZRSC_SHOW_PROGRESS 1403

// ---- dialogs and controls ----
enum : int {
    IDD_ZRSC_PROGRESS = 2,  // the transfer dialog's template
    IDD_ZRSC_HOLIDAYS = 171,
    IDD_ZRSC_SCHEDULE = 172,
};
enum : int {
    // schedule editor
    IDC_ZS_ADD = 1022,
    IDC_ZS_ENABLE = 1039,
    IDC_ZS_STAGGER = 1040,
    IDC_ZS_ONTIME = 1041,
    IDC_ZS_OFFTIME = 1042,
    IDC_ZS_UPDATE = 1043,
    IDC_ZS_TYPE = 1044,
    IDC_ZS_AUTO = 1045,
    IDC_ZS_DELETE = 1046,
    IDC_ZS_ID = 1129,
    IDC_ZS_COUNT = 1130,
    IDC_ZS_DESC = 1131,
    IDC_ZS_INTERVAL = 1132,
    IDC_ZS_HOLIDAYDIGITS = 1172,
    IDC_ZS_HOLIDAYLABEL = 1173,
    IDC_ZS_WEEKDAYLETTERS = 1174,
    IDC_ZS_WEEKDAYLABEL = 1175,
    IDC_ZS_INTERVALLABEL = 1176,
    IDC_ZS_LIST = 1200,
    IDC_ZS_HOLIDAY1 = 1031,  // .. 1038
    IDC_ZS_WEEKDAY1 = 7001,  // .. 7007, Sunday first
    // holiday editor
    IDC_ZH_LIST = 1023,
    IDC_ZH_COUNT = 1129,
    IDC_ZH_DESC = 1201,
    IDC_ZH_START = 1202,
    IDC_ZH_STOP = 1203,
    IDC_ZH_OPEN = 1204,
    IDC_ZH_CLOSE = 1205,
    IDC_ZH_UPDATE = 1211,
};

// ---- kinds and rows ----
bool IsDefrostKind(int kind);
// 12 rows for the defrost kinds, 8 for the others.
int ScheduleRowLimit(int kind);
// The kind's name (the program's string 5001 + kind, 16 characters at most).
std::string GetScheduleTypeName(int kind);
// The name the unit knows the kind by ("" for Misc.).
const char* ScheduleKindEnglishName(int kind);
// A row of on and off time 00:00 of the given type, every weekday and holiday.
ZrscScheduleRow DefaultScheduleRow(const std::string& type);
// Two digits with a leading zero.
std::string TwoDigits(int value);
// Spreads the on times of the rows (only the on times change).
void SpreadOnTimes(std::vector<ZrscScheduleRow>& rows);
// True when the built record differs from the loaded count and rows.
bool ScheduleDiffers(const ZRSCMCDEF& built, int32_t loadedCount, const ZrscScheduleRow* loadedRows);
bool HolidayDiffers(const ZrscHolidayRow& a, const ZrscHolidayRow& b);
// The rows of a record (at most 12).
std::vector<ZrscScheduleRow> RecordRows(const ZRSCMCDEF& record);
ZrscHolidayRow* RecordHolidays(ZRSCMCDEF& record);
const ZrscHolidayRow* RecordHolidays(const ZRSCMCDEF& record);
// Reads the record of (number, kind); the record interface's status.
short ReadZrscRecord(uint8_t number, uint8_t kind, ZRSCMCDEF& record);
// The messages of a refused (2) or failed (1) write to the unit.
void ShowUnitWriteFailure(int result);

// ---- the upload progress window ----
class ZrscProgressDlg {
public:
    // Runs the dialog modally.
    int DoModal(HWND owner);
    // Shows the window, advances the bar (wrapping past 10) and shows the text.
    void Step(const std::string& text);
    void SetTitle(const std::string& title);
    int Cancelled() const { return cancelled_; }
    void SetCancelled(int flag) { cancelled_ = flag; }
    void Close();
    HWND window() const { return window_; }

private:
    static INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND window_ = nullptr;
    int cancelled_ = 0;
    int position_ = 0;
};

// ---- editors ----
// What the overview hands to the schedule editor (mode 2: a stored record).
struct ZrscScheduleContext {
    uint8_t kind = 0;
    int mode = 2;
    uint8_t number = 0;
    ZRSCMCDEF loaded{};  // desc, count, flags, start time, interval and rows of the stored record
    ZrscUnitAccess access;
};
int RunZrscScheduleEditor(HWND owner, const ZrscScheduleContext& context);

struct ZrscHolidayContext {
    uint8_t kind = kZrscHolidays;
    int mode = 2;
    std::string name;
    int32_t count = 0;
    ZrscHolidayRow holidays[kZrscMaxHolidays] = {};
    ZrscUnitAccess access;
};
int RunZrscHolidayEditor(HWND owner, const ZrscHolidayContext& context);

// ---- overview, picker, report ----
int RunZrscOverview(HWND owner, const char* address, const char* name, const ZrscUnitAccess& access);
int RunSelectSystemManager(HWND owner);
// Prints the overview of all schedules, then each chosen schedule, on the
// default printer; false when nothing was printed.
bool PrintZrscScheduleReport(const char* address, const char* idCode, const std::vector<uint8_t>& numbers,
                             HWND owner = nullptr);

void AddZrscResources(zrm::Resources& r);
