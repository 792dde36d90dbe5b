// The automatic log print: the hidden print window that the service tick
// drives, its due rule from the log view's schedule and the last print time,
// the report period and the record of the print time.
#include <cstdio>
#include <cstring>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "Taskrun32.h"
#include "ZR32.h"
#include "ZRLIST.h"

namespace {

// The frequency chooses the rule: 0 hourly, 1 daily, 2 weekly, 3 monthly. The hourly rule uses
// only m; day counts as tm_wday does, from Sunday as 0, and date is the day of the month.
struct Schedule {
    int frequency, h, m, day, date;
};

// Read anew at each call, so a changed setting takes effect at the next tick. A missing key counts
// as 0.
Schedule ReadSchedule() {
    const char* tesk = TeskIniFile();
    Schedule s{};
    s.frequency = static_cast<int>(GetPrivateProfileInt("Histview", "iFrequency", 0, tesk));
    const int t = static_cast<int>(GetPrivateProfileInt("Histview", "iTime", 0, tesk));
    // iTime holds minutes since midnight: 390 gives h = 6 and m = 390 - 360 = 30.
    s.h = t / 60;
    s.m = t - 60 * s.h;
    s.day = static_cast<int>(GetPrivateProfileInt("Histview", "iDay", 0, tesk));
    s.date = static_cast<int>(GetPrivateProfileInt("Histview", "iDate", 0, tesk));
    return s;
}

// The schedule works on the local calendar of the PC's clock.
struct tm Fields(time_t t) {
    struct tm f {};
    zrm_localtime(&t, &f);
    return f;
}
time_t Compose(struct tm f) {
    // With -1 the conversion itself finds out whether summer time applies. Callers pass fields out
    // of range, such as day 0 or month -1, and rely on the roll-over here.
    f.tm_isdst = -1;
    return zrm_mktime(&f);
}

// Moves forward by 0 to 6 days and leaves the day alone if it already fits: from Friday (5) to
// Tuesday (2) it adds 7 - 5 + 2 = 4. tm_wday must be valid on entry; the month's end is left to
// Compose.
void MoveToWeekday(struct tm& f, int day) {
    const int w = f.tm_wday;
    if (day > w)
        f.tm_mday += day - w;
    else if (day < w)
        f.tm_mday += 7 - w + day;
}

// The text has fixed columns, as in "2024.03.07 06:30", because LastPrintTime picks the fields by
// offset. Seconds are dropped.
void StoreLast(time_t t) {
    const struct tm f = Fields(t);
    char text[64];
    std::snprintf(text, sizeof text, "%4i.%02i.%02i %02i:%02i", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                  f.tm_min);
    WritePrivateProfileString("TASKRUN", "szLastPrintTime", text, TeskIniFile());
}

}  // namespace

// Returns the recorded time. If there is none, it derives a starting point from the schedule and
// records that, so the first call writes to the INI file.
time_t LastPrintTime(time_t now) {
    const Schedule s = ReadSchedule();
    // Room for the 16 characters that StoreLast writes and the terminator.
    char text[17] = {};
    GetPrivateProfileString("TASKRUN", "szLastPrintTime", "0", text, sizeof text, TeskIniFile());
    if (text[0] != '0') {
        struct tm f {};
        // atoi stops at the separators, so the offsets 0, 5, 8, 11 and 14 give year, month, day,
        // hour and minute.
        f.tm_year = std::atoi(text) - 1900;
        f.tm_mon = std::atoi(text + 5) - 1;
        f.tm_mday = std::atoi(text + 8);
        f.tm_hour = std::atoi(text + 11);
        f.tm_min = std::atoi(text + 14);
        return Compose(f);
    }
    struct tm f = Fields(now);
    f.tm_sec = 0;
    f.tm_min = s.m;
    time_t last;
    switch (s.frequency) {
    // At 10:20 with m = 30 this gives 09:30, and NextPrintTime then answers 10:30.
    case 0: last = Compose(f) - 3600; break;
    case 1: f.tm_hour = s.h; --f.tm_mday; last = Compose(f); break;
    // The coming weekday less a week: the latest such day before today, or a week ago if today is
    // that day.
    case 2:
        f.tm_hour = s.h;
        MoveToWeekday(f, s.day);
        f.tm_mday -= 7;
        last = Compose(f);
        break;
    // In January the month becomes -1, which Compose turns into December of the year before.
    case 3: f.tm_hour = s.h; f.tm_mday = s.date; --f.tm_mon; last = Compose(f); break;
    default: last = now; break;
    }
    // Recorded at once, so that later calls start from the same time and do not derive another
    // from a later clock.
    StoreLast(last);
    return last;
}

// Computes the next due time from the last one alone. It returns false and leaves next untouched
// for a frequency outside 0 to 3, so such a schedule never comes due.
bool NextPrintTime(time_t last, time_t& next) {
    const Schedule s = ReadSchedule();
    struct tm f = Fields(last);
    f.tm_sec = 0;
    f.tm_min = s.m;
    switch (s.frequency) {
    case 0: next = Compose(f) + 3600; return true;
    case 1: case 2: case 3: break;
    default: return false;
    }
    f.tm_hour = s.h;
    // If the set time on the day of the last print is not later than that print, the search starts
    // a day later: last on 7 March 06:30 with 06:30 set gives 8 March.
    if (Compose(f) <= last) ++f.tm_mday;
    // The round trip rolls the day over and renews tm_wday and tm_mday, which the weekly and
    // monthly steps below read.
    f = Fields(Compose(f));
    if (s.frequency == 2) MoveToWeekday(f, s.day);
    if (s.frequency == 3) {
        // With date 15 and a last print on the 15th, f stands on the 16th, so the next print falls
        // in the following month.
        if (f.tm_mday > s.date) ++f.tm_mon;
        f.tm_mday = s.date;
    }
    next = Compose(f);
    return true;
}

// Gives the last completed hour, day, week, month or year; to is the start of the current one and
// does not belong to the period.
void ReportPeriod(time_t now, int frequency, int64_t& from, int64_t& to) {
    // The log tables count the local wall clock as if it were UTC, and the
    // printout shows sample times on that scale: the period is the local
    // calendar's, composed on the UTC calendar.
    struct tm f {};
    zrm_localtime(&now, &f);
    f.tm_min = f.tm_sec = 0;
    auto utc = [](struct tm t) { return static_cast<int64_t>(SecondsSince1970(&t)); };
    auto norm = [](struct tm t) {  // calendar fields rolled over
        const time_t x = static_cast<time_t>(SecondsSince1970(&t));
        struct tm out {};
        zrm_gmtime(&x, &out);
        return out;
    };
    switch (frequency) {
    case 0: to = utc(f); from = to - 3600; break;
    case 1: f.tm_hour = 0; to = utc(f); from = to - 86400; break;
    case 2: {
        f.tm_hour = 0;
        // Back to Monday: Wednesday (3) goes back 2 days, Sunday 6. On Wednesday 1 May the day
        // becomes -1, which norm rolls to 29 April.
        f.tm_mday -= f.tm_wday == 0 ? 6 : f.tm_wday - 1;
        to = utc(norm(f));
        from = to - 7 * 86400;
        break;
    }
    case 3: {
        f.tm_hour = 0;
        f.tm_mday = 1;
        to = utc(f);
        struct tm p = f;
        if (--p.tm_mon < 0) p.tm_mon = 11, --p.tm_year;
        from = utc(p);
        break;
    }
    default: {
        f.tm_hour = 0;
        f.tm_mday = 1;
        f.tm_mon = 0;
        to = utc(f);
        struct tm p = f;
        --p.tm_year;
        from = utc(p);
        break;
    }
    }
}

namespace {

// Whether a list of the kind prints automatically (one list read).
bool AnyAutoList(int kind) {
    // Entry 0 is the quick test for a list of whatever kind before a run; entries 1 to 3 belong to
    // the kinds of PrintLogKind.
    static const char* const kTails[] = {
        "where u_iMode >= 2 AND bAutoPrint = 1 LIMIT 1",
        "where u_iMode = 2 AND bAutoPrint <> 0 LIMIT 1",
        "where u_iMode > 2 AND u_dbMode_byMode = 3 AND u_dbMode_byDbIdx = 1 AND bAutoPrint = 1 LIMIT 1",
        "where u_iMode > 2 AND u_dbMode_byMode = 4 AND u_dbMode_byDbIdx = 2 AND bAutoPrint = 1 LIMIT 1",
    };
    DbExRequest r{};
    r.iSqlMode = 1;
    std::snprintf(r.szSqlTail, sizeof r.szSqlTail, "%s", kTails[kind]);
    ZRLIST_KEY key{};
    ZRLIST list{};
    // One row is enough. Any other status, a failed read included, counts as no list.
    return DbGetCEx("ZRLIST", 0, &key, sizeof key, &list, sizeof list, DbOpGetGreaterOrEqual, 0, &r) == DbStatusOk;
}

// Records the scheduled time and not the moment the print ended, so the schedule does not drift
// with the length of a run.
void RecordPrintTime(int64_t end) {
    const Schedule s = ReadSchedule();
    // E is the period's end on the log tables' scale: its UTC fields are
    // the local wall clock's, and the schedule runs on the local clock, so
    // the recorded time is composed from them as local fields.
    const time_t e = static_cast<time_t>(end);
    struct tm u {};
    zrm_gmtime(&e, &u);
    struct tm f = u;
    switch (s.frequency) {
    case 1: f.tm_hour += s.h; f.tm_min += s.m; break;
    // The weekly period ends on a Monday, so the offset counts from there: Monday (1) gives 0,
    // Tuesday 1, Sunday (0) gives 6.
    case 2: f.tm_mday += (s.day + 6) % 7; f.tm_hour += s.h; f.tm_min += s.m; break;
    case 3: f.tm_mday = s.date; f.tm_hour = s.h; f.tm_min = s.m; break;
    default: f.tm_min += s.m; break;
    }
    StoreLast(Compose(f));
}

void RunPrint() {
    TaskrunState& g = Tr();
    PreparePageOrientation();
    // PrintLogKind dispatches messages between lists, so ticks can arrive during the run; this
    // flag keeps them from starting a second one.
    g.printBusy = true;
    if (!g.printIcon) {
        g.printIcon = CreateWindowEx(0, "AULPIcon1", TrText(304, 25).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                     nullptr, g.instance, nullptr);
        if (g.printIcon) {
            ShowWindow(g.printIcon, SW_SHOWMINNOACTIVE);
            g.closing = false;
        } else {
            MessageBox(nullptr, TrText(1267).c_str(), TrText(1263).c_str(), MB_OK | MB_ICONERROR);
        }
    }
    int64_t from = 0, to = 0;
    ReportPeriod(TrNow(), ReadSchedule().frequency, from, to);
    int result = -1;
    for (int kind = 1; kind <= 3; ++kind)
        if (AnyAutoList(kind)) result = PrintLogKind(from, to, kind);
    // Other results leave the recorded time alone, so a later tick finds the print still due.
    if (result == 1 || result == 2) RecordPrintTime(to);
    if (g.printIcon) PostMessage(g.printIcon, WM_CLOSE, 0, 0);
    g.printBusy = false;
}

}  // namespace

// The comparison is strict: at the very second of the due time the print is not yet due.
bool PrintDue() {
    const time_t now = TrNow();
    time_t next = 0;
    return NextPrintTime(LastPrintTime(now), next) && now > next;
}

void RegisterPrintClasses() {
    TaskrunState& g = Tr();
    if (g.printClasses) return;
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TASKRUN400AutoLogPrintWndProc;
    wc.hInstance = g.instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "AULP";
    RegisterClass(&wc);
    WNDCLASS ic{};
    ic.lpfnWndProc = TASKRUN400AutoLogPrintIconWndProc;
    ic.hInstance = g.instance;
    ic.hIcon = LoadIcon(g.instance, "AULP1");
    ic.lpszClassName = "AULPIcon1";
    RegisterClass(&ic);
    g.printClasses = true;
}

HWND CreatePrintWindow() {
    TaskrunState& g = Tr();
    return g.printWindow = CreateHiddenWindow("AULP", "", WS_MINIMIZE | WS_CLIPCHILDREN, 1266);
}

// A print takes three posted messages: the tick tests the schedule, the check asks the database
// for an auto-print list, and the run prints. The database is thus read only when the schedule is
// due.
LRESULT CALLBACK TASKRUN400AutoLogPrintWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (msg) {
    case TR_PRINT_TICK:
        if (!g.printBusy && PrintDue()) PostMessage(hwnd, TR_PRINT_CHECK, 0, 0);
        return 0;
    case TR_PRINT_CHECK:
        if (AnyAutoList(0)) PostMessage(hwnd, TR_PRINT_RUN, 0, 0);
        return 0;
    case TR_PRINT_RUN:
        // Tested again because two ticks may each have queued a run before the first began; the
        // second is then dropped.
        if (!g.printBusy) RunPrint();
        return 0;
    default: break;
    }
    return ServiceWindowDefault(hwnd, msg, wParam, lParam, g.printWindow);
}

LRESULT CALLBACK TASKRUN400AutoLogPrintIconWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Nothing is drawn, but the area must be validated or Windows would keep sending WM_PAINT.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    // Zero refuses the restore, so the window stays an icon.
    case WM_QUERYOPEN: return 0;
    case WM_DESTROY:
        // Clears the handle so that the next run creates a new icon window.
        if (Tr().printIcon == hwnd) Tr().printIcon = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
