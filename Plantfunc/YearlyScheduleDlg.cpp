// The yearly schedule editor: name, four weekly periods per day and up to
// 30 forced periods, saved into MCDEF and sent to the gateway.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "EditCtrlEx.h"
#include "McfEditor.h"
#include "YearlySchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

// Gives 0 for a month outside 1 to 12, so no day can pass a check against it. 2024 and 2000 have
// 29 days in February, 2100 has 28. As 1970 is no leap year, a yearly event cannot be set on 29
// February.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The conversions apply no zone and no daylight saving: the stored values
// are the wall-clock times as entered.
static time_t TimeOfCivil(const CivilTime& t) {
    struct tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    return timegm(&tm);
}

// Narrows to the stored 32 bits without a check of its own. BuildPeriod therefore asks
// FitsStoredTime first.
int32_t SecondsFromCivil(const CivilTime& t) { return static_cast<int32_t>(TimeOfCivil(t)); }

// Compares before narrowing. The largest value is 2038-01-19 03:14:07, so 03:14 fits and 03:15
// does not.
bool FitsStoredTime(const CivilTime& t) {
    const time_t seconds = TimeOfCivil(t);
    return seconds >= 0 && seconds <= INT32_MAX;
}

// The grid has 7 × 4 × 4 = 112 fields, in which hours and minutes alternate: id 1018 has offset
// 18, which is even, so 0 to 23. The remainder by 5 lets From and To share one table. Other ids
// get 0 to 0.
FieldRange YearlyFieldRange(int id) {
    if (id >= IDC_YS_GRID && id < IDC_YS_GRID + 112) return (id - IDC_YS_GRID) % 2 ? FieldRange{0, 59} : FieldRange{0, 23};
    if (id >= IDC_YS_FROM && id < IDC_YS_FROM + 10) {
        static constexpr FieldRange kDate[5] = {{1997, 2038}, {1, 12}, {1, 31}, {0, 23}, {0, 59}};
        return kDate[(id - IDC_YS_FROM) % 5];
    }
    return {0, 0};
}

CivilTime CivilFromSeconds(int32_t seconds) {
    const time_t t = seconds;
    struct tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// A row holds a count and ten-byte entries: position, value, start and end. Ten of them end at
// content byte 100. Entries with the value 255 are unused and skipped, so the result can be
// shorter than the count.
std::vector<ForcedPeriod> ForcedPeriodsOfRow(const McfRow& r) {
    std::vector<ForcedPeriod> out;
    for (int i = 0; i < std::min<int>(r.byContent[0], 10); ++i) {
        const uint8_t* e = r.byContent + 1 + 10 * i;
        if (e[1] == 255) continue;
        ForcedPeriod p;
        p.value = e[1];
        std::memcpy(&p.start, e + 2, 4);
        std::memcpy(&p.end, e + 6, 4);
        out.push_back(p);
    }
    return out;
}

// The start alone decides. That is enough because BuildPeriod puts both ends of a yearly event
// into 1970, while dated periods are entered from 1997 on.
bool IsYearlyEvent(const ForcedPeriod& p) { return CivilFromSeconds(p.start).year == kYearlyEventYear; }

// Keeps month, day and time and exchanges the year: an event stored as 1970-12-24 becomes
// 2024-12-24 for the year 2024.
static ForcedPeriod PlacedIn(const ForcedPeriod& yearly, int year) {
    CivilTime s = CivilFromSeconds(yearly.start), e = CivilFromSeconds(yearly.end);
    s.year = e.year = year;
    return {SecondsFromCivil(s), SecondsFromCivil(e), yearly.value};
}

bool ForcedPeriodsOverlap(const ForcedPeriod& a, const ForcedPeriod& b) {
    auto plain = [](const ForcedPeriod& x, const ForcedPeriod& y) { return x.start <= y.end && y.start <= x.end; };
    // Two yearly events both lie in 1970 and two dated periods both in real years, so either pair
    // compares directly. As ends are included, a period ending at 10:00 overlaps one that starts
    // at 10:00.
    if (IsYearlyEvent(a) == IsYearlyEvent(b)) return plain(a, b);
    const ForcedPeriod& yearly = IsYearlyEvent(a) ? a : b;
    const ForcedPeriod& dated = IsYearlyEvent(a) ? b : a;
    // Each year has to be tried: for 2024-12-30 to 2025-02-01 an event on 10 January misses in
    // 2024 and hits in 2025.
    for (int y = CivilFromSeconds(dated.start).year; y <= CivilFromSeconds(dated.end).year; ++y)
        if (plain(PlacedIn(yearly, y), dated)) return true;
    return false;
}

// The fixed-width form, year first, lets the list box's text sort give the order in time. Yearly
// events show the year 0000 and so come before the dated ones. The six separators match the six
// tab stops set for the list.
std::string ForcedPeriodLine(const ForcedPeriod& p, char sep) {
    const bool yearly = IsYearlyEvent(p);
    const CivilTime s = CivilFromSeconds(p.start), e = CivilFromSeconds(p.end);
    char text[120];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d%c%02d:%02d%c->%c%04d.%02d.%02d%c%02d:%02d%c-%c%s",
                  yearly ? 0 : s.year, s.month, s.day, sep, s.hour, s.minute, sep, sep, yearly ? 0 : e.year, e.month,
                  e.day, sep, e.hour, e.minute, sep, sep, LoadMcfText(p.value ? 307 : 306).c_str());
    return text;
}

namespace {

constexpr uint8_t kSlotData = 4;
// Day 2, period 1, field 3 is 1000 + 32 + 4 + 3 = 1039. Fields 0 and 1 are the On time, 2 and 3
// the Off time, hour before minute.
int GridId(int day, int period, int field) { return IDC_YS_GRID + 16 * day + 4 * period + field; }

// The editor's state for one modal run. Line i of the list box and periods[i] describe the same
// period, so code that changes one must change the other in the same place.
struct Yearly {
    McfEditContext c{};
    // The change flags pick what is saved, sent and logged. notSent remembers that the rows are
    // stored but have not reached the gateway, which alters the result of a later Cancel.
    bool isNew = false, scheduleChanged = false, listChanged = false, nameChanged = false, notSent = false;
    // Filling the fields raises EN_CHANGE as typing does; while this is set, those messages do not
    // count as changes.
    bool loading = false;
    std::string nameLoaded;
    // Save writes at least this many entries, so that places freed by deletions are written as
    // unused.
    int loadedCount = 0;
    std::vector<ForcedPeriod> periods;  // in the order of the sorted list
    HWND dialog = nullptr;
    HWND hidden = nullptr;
    // The number fields: the grid, then From and To.
    CEditCtrlEx fields[112 + 10];
};

// Grid ids map to 0 to 111 and date ids to 112 to 121: 1018 gives 18 and 1205 gives 117. Ids
// outside both ranges must not be passed.
CEditCtrlEx& NumberField(Yearly& y, int id) {
    return y.fields[id >= IDC_YS_FROM ? 112 + (id - IDC_YS_FROM) : id - IDC_YS_GRID];
}

void Box(Yearly& y, int id, UINT icon, int focus = 0) {
    McfMessageBox(id, MB_OK | icon);
    if (focus) SetFocus(GetDlgItem(y.dialog, focus));
}

// Bit 1 stands for the weekly or forced periods, bit 2 for the name: a new name together with a
// changed list gives 3.
int ChangeState(const Yearly& y) { return (y.scheduleChanged || y.listChanged ? 1 : 0) | (y.nameChanged ? 2 : 0); }

std::string Field(HWND dialog, int id) {
    char text[32] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

void SetField(Yearly& y, int id, int value, bool empty = false) {
    char text[16] = "";
    if (!empty) std::snprintf(text, sizeof text, "%02d", value);
    SetDlgItemText(y.dialog, id, text);
}

// The list box sorts the line in and returns its place, and the period is inserted at the same
// index to keep both in step. A negative result means that the line was not added.
bool AddLine(Yearly& y, const ForcedPeriod& p) {
    const LRESULT at = SendDlgItemMessage(y.dialog, IDC_YS_LIST, LB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(ForcedPeriodLine(p, '\t').c_str()));
    if (at < 0) {
        Box(y, 212, MB_ICONERROR);
        return false;
    }
    y.periods.insert(y.periods.begin() + at, p);
    return true;
}

int Selection(const Yearly& y) {
    return static_cast<int>(SendDlgItemMessage(y.dialog, IDC_YS_LIST, LB_GETCURSEL, 0, 0));
}

// Change and Delete need a selection, and Add is closed at 30 periods, which is what three rows of
// ten entries can hold.
void UpdateListButtons(Yearly& y) {
    const bool sel = Selection(y) >= 0 && !y.c.viewOnly;
    EnableWindow(GetDlgItem(y.dialog, IDC_YS_CHANGE), sel);
    EnableWindow(GetDlgItem(y.dialog, IDC_YS_DELETE), sel);
    EnableWindow(GetDlgItem(y.dialog, IDC_YS_ADD),
                 !y.c.viewOnly && static_cast<int>(y.periods.size()) < kMaxForcedPeriods);
}

// Blank year fields are what BuildPeriod takes for a yearly event, so ticking the box clears both.
// They are also disabled, so that no year can be typed until the box is cleared.
void ShowYearFields(Yearly& y, bool yearly) {
    CheckDlgButton(y.dialog, IDC_YS_YEARLY, yearly ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {int(IDC_YS_FROM), IDC_YS_FROM + 5}) {
        if (yearly) SetDlgItemText(y.dialog, id, "");
        EnableWindow(GetDlgItem(y.dialog, id), !yearly && !y.c.viewOnly);
    }
}

// ---- loading ----

bool Load(Yearly& y) {
    McfRow h{};
    short st = ReadMcfRow(y.c.number, 0, 0, 0, h, DbOpGetEqual);
    // No header row means a new function. It starts with the type's name as its own, and no
    // further rows are looked for.
    if (st == 4 || st == 9) {
        y.isNew = true;
        GetMcfTypeName(0, y.nameLoaded);
        SetDlgItemText(y.dialog, IDC_YS_NAME, y.nameLoaded.c_str());
        return true;
    }
    if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    y.nameLoaded = HeaderName(h);
    SetDlgItemText(y.dialog, IDC_YS_NAME, y.nameLoaded.c_str());
    int16_t minutes[28][2] = {};
    // Slot 2 holds the first period of each day, slot 3 the other three. Day 2 with k = 1 is pair
    // 7 in slot 3, at content bytes 28 to 31, and goes to minutes[10], the third period of that
    // day.
    for (int slot : {2, 3}) {
        McfRow r{};
        st = ReadMcfRow(y.c.number, kSlotData, static_cast<uint8_t>(slot), 0, r, DbOpGetEqual);
        if (st != 0 && st != 9 && st != 4) {
            ReportDbError("MCDEF", st);
            return false;
        }
        // A missing row leaves its times at zero, which show as blank fields.
        if (st != 0) continue;
        for (int day = 0; day < 7; ++day)
            for (int k = 0; k < (slot == 2 ? 1 : 3); ++k) {
                const int pair = slot == 2 ? day : 3 * day + k;
                std::memcpy(minutes[day * 4 + (slot == 2 ? 0 : k + 1)], r.byContent + 4 * pair, 4);
            }
    }
    for (int day = 0; day < 7; ++day)
        for (int p = 0; p < 4; ++p) {
            const int16_t on = minutes[day * 4 + p][0], off = minutes[day * 4 + p][1];
            // Zero for both times means an unused period. One that starts at 00:00 and ends later
            // is still shown.
            if (on <= 0 && off <= 0) continue;
            // Times are minutes of the day: 450 shows as 07 and 30.
            SetField(y, GridId(day, p, 0), on / 60);
            SetField(y, GridId(day, p, 1), on % 60);
            SetField(y, GridId(day, p, 2), off / 60);
            SetField(y, GridId(day, p, 3), off % 60);
        }
    // The forced periods fill rows 0 to 2 without gaps, so the first missing row ends the loop.
    // The status is kept and checked behind it, to tell that end from a failure.
    for (uint8_t k = 0; k < 3; ++k) {
        McfRow r{};
        st = ReadMcfRow(y.c.number, kSlotData, 4, k, r, DbOpGetEqual);
        if (st != 0) break;
        for (const ForcedPeriod& p : ForcedPeriodsOfRow(r)) {
            if (!AddLine(y, p)) return false;
            ++y.loadedCount;
        }
    }
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCDEF", st);
        return false;
    }
    return true;
}

// ---- a forced period from the date fields ----

bool BuildPeriod(Yearly& y, ForcedPeriod& p) {
    // Both years blank means a yearly event and both filled a dated one. One blank alone is
    // refused.
    const bool fromEmpty = Field(y.dialog, IDC_YS_FROM).empty(), toEmpty = Field(y.dialog, IDC_YS_FROM + 5).empty();
    if (fromEmpty != toEmpty) {
        Box(y, 247, MB_ICONWARNING, IDC_YS_FROM);
        return false;
    }
    const bool yearly = fromEmpty;
    int v[10];
    for (int i = 0; i < 10; ++i) {
        const int id = IDC_YS_FROM + i;
        if (yearly && (i == 0 || i == 5)) {
            v[i] = kYearlyEventYear;
            continue;
        }
        const std::string text = Field(y.dialog, id);
        // atoi would accept "1x" or blank text without complaint, so the digits are checked first.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            Box(y, 246, MB_ICONWARNING, id);
            return false;
        }
        if (!NumberField(y, id).ValidateData()) return false;
        v[i] = std::atoi(text.c_str());
    }
    // The field ranges allow 31 in each month. This ties the day to its month and year: 2023-02-29
    // fails because that February has 28 days.
    for (int base : {0, 5})
        if (v[base + 2] < 1 || v[base + 2] > DaysInMonth(v[base], v[base + 1])) {
            Box(y, 288, MB_ICONWARNING, IDC_YS_FROM + base + 1);
            return false;
        }
    // The stored times are signed 32-bit seconds.
    for (int base : {0, 5})
        if (!FitsStoredTime({v[base], v[base + 1], v[base + 2], v[base + 3], v[base + 4]})) {
            Box(y, 289, MB_ICONWARNING, IDC_YS_FROM + base);
            return false;
        }
    p.start = SecondsFromCivil({v[0], v[1], v[2], v[3], v[4]});
    p.end = SecondsFromCivil({v[5], v[6], v[7], v[8], v[9]});
    // Start and end may not be equal. Both ends of a yearly event lie in the same year, so one
    // from 31 December to 2 January is refused too.
    if (p.start >= p.end) {
        Box(y, 248, MB_ICONWARNING, IDC_YS_FROM);
        return false;
    }
    p.value = SendDlgItemMessage(y.dialog, IDC_YS_VALUE, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    return true;
}

// The new period is built and compared with the others before the list is touched, so refused
// input leaves the selected entry as it was.
void AddOrChange(Yearly& y, bool change) {
    const int selected = change ? Selection(y) : -1;
    if (change && selected < 0) return;
    ForcedPeriod p;
    if (!BuildPeriod(y, p)) return;
    for (int i = 0; i < static_cast<int>(y.periods.size()); ++i) {
        // The entry being changed is left out, or a period would collide with its own former
        // times.
        if (i == selected || !ForcedPeriodsOverlap(p, y.periods[static_cast<size_t>(i)])) continue;
        MessageBeep(MB_OK);
        char text[300];
        std::snprintf(text, sizeof text, "%s '%s'.", LoadMcfText(249).c_str(),
                      ForcedPeriodLine(y.periods[static_cast<size_t>(i)], ' ').c_str());
        MessageBox(y.dialog, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(y.dialog, IDC_YS_FROM));
        return;
    }
    if (change) {
        SendDlgItemMessage(y.dialog, IDC_YS_LIST, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
        y.periods.erase(y.periods.begin() + selected);
    }
    if (!AddLine(y, p)) return;
    if (change) {
        // The changed line may have been sorted to another place, so it is searched by its times.
        // They identify it, since overlapping periods are not accepted.
        for (size_t i = 0; i < y.periods.size(); ++i)
            if (y.periods[i].start == p.start && y.periods[i].end == p.end)
                SendDlgItemMessage(y.dialog, IDC_YS_LIST, LB_SETCURSEL, i, 0);
    }
    y.listChanged = true;
    UpdateListButtons(y);
}

// Copies the selected period back into the date fields so that Change can start from it. The years
// of a yearly event are left blank, as BuildPeriod expects.
void OnSelect(Yearly& y) {
    const int i = Selection(y);
    if (i < 0) return;
    const ForcedPeriod& p = y.periods[static_cast<size_t>(i)];
    const bool yearly = IsYearlyEvent(p);
    const CivilTime s = CivilFromSeconds(p.start), e = CivilFromSeconds(p.end);
    const int v[10] = {s.year, s.month, s.day, s.hour, s.minute, e.year, e.month, e.day, e.hour, e.minute};
    for (int k = 0; k < 10; ++k) SetField(y, IDC_YS_FROM + k, v[k], yearly && (k == 0 || k == 5));
    ShowYearFields(y, yearly);
    SendDlgItemMessage(y.dialog, IDC_YS_VALUE, CB_SETCURSEL, p.value ? 1 : 0, 0);
    UpdateListButtons(y);
}

// ---- saving ----

short WriteRow(McfRow& row, bool exists) {
    return exists ? DbUpdateC("MCDEF", 0, &row, sizeof row) : DbInsertC("MCDEF", 0, &row, sizeof row);
}

// 0 saved, 1 a check failed, 2 a database failure (reported).
int Save(Yearly& y) {
    const std::string name = Field(y.dialog, IDC_YS_NAME);
    if (name.empty()) {
        Box(y, 237, MB_ICONWARNING, IDC_YS_NAME);
        return 1;
    }
    const int state = ChangeState(y);
    int16_t minutes[7][4][2] = {};
    // With only the name changed the grid is neither read nor checked, because its rows are not
    // written again. The checks all come before the first write, so refused input leaves the table
    // untouched.
    if (y.isNew || state == 1 || state == 3) {
        for (int day = 0; day < 7; ++day)
            for (int p = 0; p < 4; ++p) {
                std::string f[4];
                bool any = false;
                // The assignment stands to the left of || so that it runs for all four fields.
                // With any in front, the fields after the first filled one would not be read.
                for (int k = 0; k < 4; ++k) any = !(f[k] = Field(y.dialog, GridId(day, p, k))).empty() || any;
                // A wholly blank period stays at 0 and 0, which Load shows as blank again. A
                // partly filled one is refused below.
                if (!any) continue;
                for (int k = 0; k < 4; ++k)
                    if (f[k].empty()) {
                        Box(y, 250, MB_ICONWARNING, GridId(day, p, k));
                        return 1;
                    }
                for (int k = 0; k < 4; ++k)
                    if (!NumberField(y, GridId(day, p, k)).ValidateData()) return 1;
                // 07:30 becomes 450. The largest value, 23:59, is 1439 and fits 16 bits.
                const int on = std::atoi(f[0].c_str()) * 60 + std::atoi(f[1].c_str());
                const int off = std::atoi(f[2].c_str()) * 60 + std::atoi(f[3].c_str());
                // Off may equal On but not lie before it, so a period cannot run past midnight.
                if (off < on) {
                    Box(y, 251, MB_ICONWARNING, GridId(day, p, 2));
                    return 1;
                }
                minutes[day][p][0] = static_cast<int16_t>(on);
                minutes[day][p][1] = static_cast<int16_t>(off);
            }
    }
    auto fail = [](short st) {
        ReportDbError("MCDEF", st);
        return 2;
    };
    McfRow h{};
    short st = ReadMcfRow(y.c.number, 0, 0, 0, h, DbOpGetEqual);
    if (st != 0 && st != 4 && st != 9) return fail(st);
    // The table and not isNew decides between insert and update: after a failed send the header of
    // a new function is already there when OK is pressed again.
    const bool headerExists = st == 0;
    uint8_t* b = reinterpret_cast<uint8_t*>(&h);
    if (!headerExists) {
        h = McfRow{};
        h.byMCFNo = y.c.number;
        b[kRowType] = 0;
    }
    // Saving clears the error and conflict bits, sets the started bit and leaves the other status
    // bits as they were.
    b[kRowStatus] = static_cast<uint8_t>((b[kRowStatus] & ~(kHeaderError | kHeaderConflict)) | kHeaderStarted);
    // Clears 17 bytes and copies at most 16, so a shorter name leaves nothing of the old one and a
    // zero follows the longest.
    std::memset(b + kRowName, 0, 17);
    std::memcpy(b + kRowName, name.data(), std::min<size_t>(name.size(), 16));
    if ((st = WriteRow(h, headerExists)) != 0) return fail(st);
    if (!y.isNew && state == 2) return 0;
    // Puts the times where Load reads them from: the first period of each day in slot 2, the other
    // three in slot 3.
    for (uint8_t slot : {2, 3}) {
        McfRow r{};
        st = ReadMcfRow(y.c.number, kSlotData, slot, 0, r, DbOpGetEqual);
        if (st != 0 && st != 4 && st != 9) return fail(st);
        const bool exists = st == 0;
        if (!exists) r = McfRowKey(y.c.number, kSlotData, slot, 0);
        std::memset(r.byContent, 0, sizeof r.byContent);
        for (int day = 0; day < 7; ++day)
            for (int k = 0; k < (slot == 2 ? 1 : 3); ++k)
                std::memcpy(r.byContent + 4 * (slot == 2 ? day : 3 * day + k), minutes[day][slot == 2 ? 0 : k + 1], 4);
        if ((st = WriteRow(r, exists)) != 0) return fail(st);
    }
    for (uint8_t k = 0;; ++k) {
        McfRow r{};
        st = ReadMcfRow(y.c.number, kSlotData, 4, k, r, DbOpGetEqual);
        if (st == 4 || st == 9) break;
        // Deletes the row that was just read. The old forced-period rows go first, since the new
        // ones are inserted under the same keys.
        if (st != 0 || (st = DbDeleteC("MCDEF", 0)) != 0) return fail(st);
    }
    // With 12 periods loaded and 9 left, 12 entries are written: row 0 holds ten and row 1 two,
    // and entries 9 to 11 get the value 255. With none loaded and none added there is no row.
    const int count = std::max(static_cast<int>(y.periods.size()), y.loadedCount);
    for (int first = 0, row = 0; first < count; first += 10, ++row) {
        McfRow r = McfRowKey(y.c.number, kSlotData, 4, static_cast<uint8_t>(row));
        const int n = std::min(10, count - first);
        r.byContent[0] = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i) {
            uint8_t* e = r.byContent + 1 + 10 * i;
            const int at = first + i;
            // The position runs on across the rows, from 0 to 29, and does not start again in
            // each.
            e[0] = static_cast<uint8_t>(at);
            if (at < static_cast<int>(y.periods.size())) {
                const ForcedPeriod& p = y.periods[static_cast<size_t>(at)];
                e[1] = p.value;
                std::memcpy(e + 2, &p.start, 4);
                std::memcpy(e + 6, &p.end, 4);
            } else {
                e[1] = 255;
            }
        }
        if ((st = DbInsertC("MCDEF", 0, &r, sizeof r)) != 0) return fail(st);
    }
    return 0;
}

// A new function gets one event. For an existing one the lines name what has changed, with the old
// and the new name where they differ.
void Log(Yearly& y, const std::string& name) {
    if (y.isNew) {
        LogMcfEvent(y.c.gateway, {name}, 1120);
        return;
    }
    std::vector<std::string> lines{name};
    if (name != y.nameLoaded)
        lines.push_back(LoadMcfText(1130) + "  " + y.nameLoaded + " -> " + name);
    if (y.scheduleChanged) lines.push_back(LoadMcfText(1133));
    if (y.listChanged) lines.push_back(LoadMcfText(1134));
    LogMcfLines(y.c.gateway, lines);
}

void Close(Yearly& y, int result) { EndDialog(y.dialog, result); }

// Stores first and sends afterwards, as the download input filled here names the function and its
// slots but carries no schedule data. An existing function without changes is neither saved nor
// sent.
void OnOk(Yearly& y) {
    const int state = ChangeState(y);
    if (state == 0 && !y.isNew) {
        Close(y, IDOK);
        return;
    }
    switch (Save(y)) {
    case 1: return;
    case 2: Close(y, -2); return;
    default: break;
    }
    McfDownloadInput in;
    std::memcpy(in.gateway, y.c.gateway, sizeof in.gateway);
    in.number = y.c.number;
    // Only an existing function whose name is unchanged goes out in part; a new function or a new
    // name sends it whole.
    in.wholeFunction = !y.isNew && state == 1 ? 0 : 1;
    GetMcfTypeCommandSet(0, in.slots);
    const std::string name = Field(y.dialog, IDC_YS_NAME);
    switch (RunDownload(y.dialog, in)) {
    case kUpdateDone:
        y.notSent = false;
        Log(y, name);
        Close(y, IDOK);
        return;
    case kUpdateRefused: Close(y, -1); return;
    case kUpdateLineBefore:
    // The dialog stays open with its change flags still set, so OK saves and sends once more.
    case kUpdateLineAfter: y.notSent = true; return;
    case kUpdateLocal: Close(y, -2); return;
    default:
        Log(y, name);
        Close(y, IDOK);
    }
}

// Yes takes the way of OK, which may keep the dialog open, and No drops the changes made since the
// last save.
void OnCancel(Yearly& y) {
    if (ChangeState(y) != 0 && !y.c.viewOnly) {
        switch (McfMessageBox(243, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: OnOk(y); return;
        case IDCANCEL: return;
        default: break;
        }
    }
    // After a save that was not sent, the table differs from what the gateway received, so the
    // caller gets -1 instead of a plain cancel.
    Close(y, y.notSent ? -1 : IDCANCEL);
}

INT_PTR CALLBACK YearlyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Yearly* y = reinterpret_cast<Yearly*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        y = reinterpret_cast<Yearly*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        y->dialog = dialog;
        y->loading = true;
        // The order fixes the meaning of the combo index: 0 is off and 1 is on, as BuildPeriod and
        // OnSelect use it.
        for (int id : {306, 307})
            SendDlgItemMessage(dialog, IDC_YS_VALUE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadMcfText(id).c_str()));
        SendDlgItemMessage(dialog, IDC_YS_VALUE, CB_SETCURSEL, 1, 0);
        // The header row has room for 16 characters of the name.
        SendDlgItemMessage(dialog, IDC_YS_NAME, EM_LIMITTEXT, 16, 0);
        int tabs[6] = {40, 65, 75, 115, 140, 150};
        SendDlgItemMessage(dialog, IDC_YS_LIST, LB_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(tabs));
        for (int day = 0; day < 7; ++day)
            for (int p = 0; p < 4; ++p)
                for (int f = 0; f < 4; ++f) {
                    SendDlgItemMessage(dialog, GridId(day, p, f), EM_LIMITTEXT, 2, 0);
                    if (y->c.viewOnly) EnableWindow(GetDlgItem(dialog, GridId(day, p, f)), FALSE);
                }
        // Every number field keeps to its range while the user types and leaves it.
        for (int k = 0; k < 122; ++k) {
            const int id = k < 112 ? IDC_YS_GRID + k : IDC_YS_FROM + (k - 112);
            const FieldRange r = YearlyFieldRange(id);
            y->fields[k].SubclassWindow(GetDlgItem(dialog, id));
            y->fields[k].SetNumRange(r.low, r.high, false, false);
        }
        std::string type;
        GetMcfTypeName(0, type);
        SetWindowText(dialog, (LoadMcfText(129) + " - " + type).c_str());
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_YEARLY, dialog);
        char number[8];
        std::snprintf(number, sizeof number, "%03d", y->c.number);
        SetDlgItemText(dialog, IDC_YS_NUMBER, number);
        // The owner is hidden while the editor is open. WM_DESTROY shows it again, also when
        // loading fails and the dialog closes at once.
        y->hidden = GetWindow(dialog, GW_OWNER);
        if (y->hidden) ShowWindow(y->hidden, SW_HIDE);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        if (!Load(*y)) {
            EndDialog(dialog, -2);
            return TRUE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        UpdateListButtons(*y);
        if (y->c.viewOnly)
            for (int id : {int(IDC_YS_NAME), IDOK, int(IDC_YS_ADD), int(IDC_YS_VALUE), int(IDC_YS_YEARLY)})
                EnableWindow(GetDlgItem(dialog, id), FALSE);
        // Runs after Load and closes the date fields. Change, Delete and Add are already off, as
        // UpdateListButtons looks at viewOnly itself.
        if (y->c.viewOnly)
            for (int k = 0; k < 10; ++k) EnableWindow(GetDlgItem(dialog, IDC_YS_FROM + k), FALSE);
        y->loading = false;
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The number fields check themselves when they get and lose the focus.
        if ((HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_SETFOCUS) &&
            ((id >= IDC_YS_GRID && id < IDC_YS_GRID + 112) || (id >= IDC_YS_FROM && id < IDC_YS_FROM + 10))) {
            // Edit controls send these notifications to the dialog, so they are handed back to the
            // field object that checks the value.
            NumberField(*y, id).OnChildNotify(WM_COMMAND, wParam, lParam, nullptr);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE) {
            if (y && !y->loading) {
                // Typing in the date fields does not count as a change; only Add, Change and
                // Delete alter the list.
                if (id == IDC_YS_NAME) y->nameChanged = true;
                else if (id >= IDC_YS_GRID && id < IDC_YS_GRID + 112) y->scheduleChanged = true;
            }
            return TRUE;
        }
        switch (id) {
        case IDC_YS_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) OnSelect(*y);
            return TRUE;
        case IDC_YS_YEARLY: ShowYearFields(*y, IsDlgButtonChecked(dialog, IDC_YS_YEARLY) == BST_CHECKED); return TRUE;
        case IDC_YS_ADD: AddOrChange(*y, false); return TRUE;
        case IDC_YS_CHANGE: AddOrChange(*y, true); return TRUE;
        case IDC_YS_DELETE: {
            const int i = Selection(*y);
            if (i < 0) return TRUE;
            // Line and period are removed at the same index, so those behind them stay paired.
            SendDlgItemMessage(dialog, IDC_YS_LIST, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
            y->periods.erase(y->periods.begin() + i);
            y->listChanged = true;
            UpdateListButtons(*y);
            return TRUE;
        }
        case IDOK: OnOk(*y); return TRUE;
        case IDCANCEL: OnCancel(*y); return TRUE;
        }
        return TRUE;
    }
    case WM_DESTROY:
        if (y && y->hidden) ShowWindow(y->hidden, SW_SHOW);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// The state can live on the stack because DialogBoxParam returns only after the dialog has closed.
int RunYearlySchedule(HWND owner, const McfEditContext& context) {
    Yearly y;
    y.c = context;
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_YEARLY), owner, YearlyProc, reinterpret_cast<LPARAM>(&y)));
}

void AddYearlyScheduleResources(zrm::Resources& r) {
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | ES_NUMBER;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    std::vector<zrm::DialogItemTemplate> items = {
        {IDC_YS_NUMBER, "STATIC", "", SS_LEFT, 0, 8, 8, 20, 10},
        {IDC_YS_NAME, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 32, 6, 100, 12},
        {IDC_YS_LIST, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0,
         8, 150, 230, 80},
        {IDC_YS_VALUE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 246, 150, 50, 40},
        {IDC_YS_YEARLY, "BUTTON", "Yearly event", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 246, 166, 60, 10},
        {IDC_YS_ADD, "BUTTON", "&Add", kButton, 0, 246, 200, 50, 14},
        {IDC_YS_CHANGE, "BUTTON", "&Change", kButton, 0, 246, 216, 50, 14},
        {IDC_YS_DELETE, "BUTTON", "&Delete", kButton, 0, 246, 232, 50, 14},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 262, 55, 14},
        {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 170, 262, 55, 14},
    };
    // Periods stand 76 units apart, fields 16 and days 14: day 1, period 2, field 3 lies at x = 40
    // + 152 + 48 = 240 and y = 38.
    for (int day = 0; day < 7; ++day)
        for (int p = 0; p < 4; ++p)
            for (int f = 0; f < 4; ++f)
                items.push_back({GridId(day, p, f), "EDIT", "", kEdit, 0, 40 + 76 * p + 16 * f, 24 + 14 * day, 14, 12});
    // From fills the upper line and To the lower one: k = 7 is the day of To, at x = 52 and y =
    // 248.
    for (int k = 0; k < 10; ++k)
        items.push_back({IDC_YS_FROM + k, "EDIT", "", kEdit, 0, 8 + 22 * (k % 5), 236 + 12 * (k / 5), 20, 11});
    r.dialogs.push_back(zrm::DialogTemplate(IDD_YEARLY, "Yearly Schedule", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                            0, 0, 0, 340, 282, std::move(items)));
    const std::pair<UINT, const char*> texts[] = {
        {237, "Please specify a function name."},
        {246, "Please fill in a number."},
        {247, "Both Year fields must be blank to indicate a yearly event."},
        {248, "'To' time must be greater than 'From' time."},
        {249, "Time period overlaps with the exsiting period:"},
        {251, "'Off' time must be greater or equal than On' time."},
        {288, "Day number for this month has been exeeded."},
        {289, "Dates after 2038.01.19 03:14 cannot be stored."},
        {306, "Off"},
        {307, "On"},
        {1133, "'Basic schedule' is changed"},
        {1134, "'Force schedule to' is changed"},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
