#include "Period.h"
#include <zrplatform/tz.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZRTexts.h"

uint16_t PeriodKind = PERIOD_DAY;
int64_t PeriodStart = 0, PeriodEnd = 0;
HWND PeriodPickers[4] = {};
MouseClick LastMouseClick = {};
HHOOK g_MouseClickHook = nullptr;

namespace {

struct PeriodEntry {
    int text;
    int item;
};
// Position → text and the item a stored value of that position selects.
constexpr PeriodEntry kTableA[6] = {{81, 0}, {82, 1}, {83, 2}, {84, 3}, {86, 4}, {85, 5}};
constexpr PeriodEntry kTableB[6] = {{81, 0}, {82, 0}, {83, 1}, {84, 2}, {85, 3}, {86, 3}};

struct ComboUse {
    const PeriodEntry* table;
    int first, last;  // positions shown
    const char* key;
};

bool UseOf(int useFlag, ComboUse* use) {
    const bool suite = TeskZRMmMode() != 0;
    // The key goes by the first flag bit in the order 1, 32, 2, 4, 8, 16.
    if (useFlag & 1) *use = {kTableB, 1, 4, "iPeriodLogSvy"};
    else if (useFlag & 32) *use = {kTableA, 0, suite ? 3 : 4, "iPeriodLogViw"};
    else if (useFlag & 2) *use = {kTableA, 0, suite ? 4 : 5, "iPeriodLogLst"};
    else if (useFlag & 4) *use = {kTableA, 0, suite ? 4 : 5, "iPeriodUsrLst"};
    else if (useFlag & 8) *use = {kTableA, 0, suite ? 4 : 5, "iPeriodPrnExp"};
    else if (useFlag & 16) *use = {kTableA, 0, suite ? 3 : 4, "iPeriodZRCLog"};
    else return false;
    return true;
}

int Months(uint16_t code) {
    switch (code) {
    case PERIOD_MONTH: return 1;
    case PERIOD_YEAR: return 12;
    case PERIOD_3MONTHS: return 3;
    case PERIOD_6MONTHS: return 6;
    default: return 0;
    }
}

int64_t FixedStep(uint16_t code) { return code == PERIOD_HOUR ? 3600 : code == PERIOD_DAY ? 86400 : 604800; }

void MonthStep(struct tm* t, int d) {
    t->tm_mon += d;
    if (t->tm_mon < 0) {
        t->tm_mon = 11;
        --t->tm_year;
    } else if (t->tm_mon > 11) {
        t->tm_mon = 0;
        ++t->tm_year;
    }
}

}  // namespace

bool BreakDownSeconds(int64_t seconds, struct tm* t) {
    time_t s = static_cast<time_t>(seconds);
    return gmtime_r(&s, t) != nullptr;
}

int FillPeriodCombo(HWND dialog, int comboId, int useFlag) {
    HWND combo = GetDlgItem(dialog, comboId);
    ComboUse use{};
    if (!UseOf(useFlag, &use)) use = {kTableA, 0, 5, "iPeriod"};
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int p = use.first; p <= use.last; ++p) {
        char text[16] = {};
        LoadTextString(dialog, nullptr, use.table[p].text, text, sizeof text);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    const int stored = HistviewInt(use.key, 2);
    // A stored value without a table entry leaves the first item chosen.
    SendMessage(combo, CB_SETCURSEL, stored >= 0 && stored < 6 ? use.table[stored].item : 0, 0);
    return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
}

int GetPeriodChoice(HWND dialog, int comboId, int useFlag) {
    int item = static_cast<int>(SendDlgItemMessage(dialog, comboId, CB_GETCURSEL, 0, 0));
    if (item < 0) item = 0;
    return useFlag & 1 ? item + 1 : item;
}

void ComputePeriodWindow(uint16_t code, uint16_t flags, int64_t* start, int64_t* end, struct tm* t) {
    t->tm_sec = 0;
    t->tm_min = 0;
    switch (code) {
    case PERIOD_DAY: t->tm_hour = 0; break;
    case PERIOD_WEEK:
        t->tm_hour = 0;
        t->tm_mday -= t->tm_wday == 0 ? 6 : t->tm_wday - 1;
        break;
    case PERIOD_YEAR: t->tm_mon = 0; [[fallthrough]];
    case PERIOD_MONTH:
    case PERIOD_3MONTHS:
    case PERIOD_6MONTHS:
        t->tm_hour = 0;
        t->tm_mday = 1;
        break;
    default: break;
    }
    if (code != PERIOD_USER) *start = SecondsSince1970(t);
    const bool previous = (flags & PERIOD_PREVIOUS) != 0;
    switch (code) {
    case PERIOD_HOUR:
    case PERIOD_DAY:
    case PERIOD_WEEK:
        if (previous) *start -= FixedStep(code);
        *end = *start + FixedStep(code);
        break;
    case PERIOD_MONTH:
    case PERIOD_YEAR:
    case PERIOD_3MONTHS:
    case PERIOD_6MONTHS: {
        struct tm b {};
        BreakDownSeconds(*start, &b);
        const int m = Months(code);
        if (previous) {
            for (int i = 0; i < m; ++i) MonthStep(&b, -1);
            *start = SecondsSince1970(&b);
        }
        for (int i = 0; i < m; ++i) MonthStep(&b, 1);
        *end = SecondsSince1970(&b);
        break;
    }
    case PERIOD_USER: ReadPeriodSettings(start, end); break;
    default: break;
    }
}

void PeriodWindowNow(uint16_t code, uint16_t flags, int64_t* start, int64_t* end) {
    time_t now = time(nullptr);
    struct tm t {};
    zrm_localtime(&now, &t);
    ComputePeriodWindow(code, flags, start, end, &t);
}

void PeriodWindowAt(uint16_t code, int64_t* start, int64_t* end) {
    struct tm t {};
    BreakDownSeconds(*start, &t);
    ComputePeriodWindow(code, 64, start, end, &t);
}

void ClampPeriodYears(uint16_t code, struct tm* t) {
    const int year = t->tm_year + 1900;
    if (code == PERIOD_MONTH || code == PERIOD_3MONTHS || code == PERIOD_6MONTHS) {
        if (year >= 2038) {
            t->tm_year = 2037 - 1900;
            t->tm_mon = 11;
            t->tm_mday = 1;
        } else if (year < 1990) {
            t->tm_year = 1990 - 1900;
            t->tm_mon = 0;
            t->tm_mday = 1;
        }
    } else if (code == PERIOD_YEAR) {
        if (year >= 2038) t->tm_year = 2037 - 1900;
        else if (year < 1990) t->tm_year = 1990 - 1900;
    }
}

void StepPeriodWindow(uint16_t code, int64_t* start, int64_t* end, uint32_t back) {
    const int d = (back & 0xFFFF) != 0 ? -1 : 1;
    switch (code) {
    case PERIOD_HOUR:
    case PERIOD_DAY:
    case PERIOD_WEEK: {
        *start += d * FixedStep(code);
        struct tm t {};
        if (BreakDownSeconds(*start, &t)) *end = *start + FixedStep(code);
        break;
    }
    case PERIOD_MONTH:
    case PERIOD_YEAR:
    case PERIOD_3MONTHS:
    case PERIOD_6MONTHS: {
        const int m = Months(code);
        struct tm t {};
        BreakDownSeconds(*start, &t);
        for (int i = 0; i < m; ++i) {
            MonthStep(&t, d);
            ClampPeriodYears(code, &t);
        }
        *start = SecondsSince1970(&t);
        for (int i = 0; i < m; ++i) MonthStep(&t, 1);
        *end = SecondsSince1970(&t);
        break;
    }
    case PERIOD_USER:
        if (*end > *start) {
            const int64_t len = *end - *start;
            *start += d * len;
            *end += d * len;
        }
        if (d > 0 && *end > 2145983340) {
            *end = 2145983340;
            *start = 2114380800;
        } else if (d < 0 && *start < 631152000) {
            *start = 631152000;
            *end = 662688000;
        }
        break;
    default: break;
    }
}

void CreatePeriodPickers(HWND parent, HINSTANCE instance, int x, int y, DWORD style) {
    if (!parent) return;
    char name[256] = {};
    ZRGetStringTxtTaskName("HISTVIEW", 1128, name, sizeof name - 1);
    if (!name[0]) std::snprintf(name, sizeof name, "DateTime");
    struct Place {
        int dx, dy, w;
        DWORD extra;
    };
    const Place places[4] = {{0, 0, 80, 0}, {80, 0, 52, DTS_TIMEFORMAT}, {0, 20, 80, 0}, {80, 20, 52, DTS_TIMEFORMAT}};
    for (int i = 0; i < 4; ++i) {
        PeriodPickers[i] = CreateWindowEx(0, DATETIMEPICK_CLASSA, name, style | WS_CHILD | places[i].extra,
                                          x + places[i].dx, y + places[i].dy, places[i].w, 20, parent, nullptr,
                                          instance, nullptr);
        if (places[i].extra) SendMessage(PeriodPickers[i], DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("HH:mm"));
    }
}

SYSTEMTIME* PickerTimeFromSeconds(SYSTEMTIME* out, const int64_t* seconds) {
    struct tm t {};
    BreakDownSeconds(*seconds, &t);
    *out = SYSTEMTIME{};
    out->wYear = static_cast<WORD>(t.tm_year + 1900);
    out->wMonth = static_cast<WORD>(t.tm_mon + 1);
    out->wDay = static_cast<WORD>(t.tm_mday);
    out->wHour = static_cast<WORD>(t.tm_hour);
    out->wMinute = static_cast<WORD>(t.tm_min);
    out->wSecond = static_cast<WORD>(t.tm_sec);
    return out;
}

int64_t SecondsFromPickerTimes(const SYSTEMTIME* date, const SYSTEMTIME* time) {
    struct tm t {};
    t.tm_year = date->wYear - 1900;
    t.tm_mon = date->wMonth - 1;
    t.tm_mday = date->wDay;
    t.tm_hour = time->wHour;
    t.tm_min = time->wMinute;
    t.tm_sec = time->wSecond;
    return SecondsSince1970(&t);
}

void ShowPeriodInPickers(int64_t start, int64_t end) {
    SYSTEMTIME a, b;
    PickerTimeFromSeconds(&a, &start);
    PickerTimeFromSeconds(&b, &end);
    for (int i = 0; i < 4; ++i)
        SendMessage(PeriodPickers[i], DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(i < 2 ? &a : &b));
}

void ReadPeriodFromPickers(int64_t* start, int64_t* end) {
    SYSTEMTIME st[4] = {};
    for (int i = 0; i < 4; ++i) SendMessage(PeriodPickers[i], DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st[i]));
    *start = SecondsFromPickerTimes(&st[0], &st[1]);
    *end = SecondsFromPickerTimes(&st[2], &st[3]);
}

void EnablePeriodPickers(BOOL enable) {
    for (HWND p : PeriodPickers)
        if (p) EnableWindow(p, enable);
}

int FillDatabaseCombo(HWND dialog, int comboId) {
    HWND combo = GetDlgItem(dialog, comboId);
    std::string list = HistviewText("DbDefine", "ZRALOG,ZR-SMLOG,ZR-SCLOG", 255);
    size_t from = 0;
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        std::string part = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!part.empty()) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part.c_str()));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    const int index = GetDbSelect();
    SendMessage(combo, CB_SETCURSEL, index, 0);
    return index;
}

void FillLogTypeCombo(HWND dialog, int comboId, const char* key) {
    HWND combo = GetDlgItem(dialog, comboId);
    std::vector<int> texts = {810, 811, 812, 814, 815};
    if (TeskZRMmMode() == 0) texts.push_back(813);
    for (int id : texts) {
        char text[40] = {};
        LoadTextString(dialog, nullptr, id, text, sizeof text);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessage(combo, CB_SETCURSEL, HistviewInt(key, 4), 0);
}

void SetTreeItemCheck(HWND tree, HTREEITEM item, int checked) {
    TVITEMA it{};
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessage(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

namespace {
int StateImage(HWND tree, HTREEITEM item) {
    return static_cast<int>((SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) &
                             TVIS_STATEIMAGEMASK) >> 12);
}
HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}
}  // namespace

int AnyChildChecked(HWND tree, HTREEITEM item) {
    for (HTREEITEM c = Next(tree, item, TVGN_CHILD); c; c = Next(tree, c, TVGN_NEXT))
        if (StateImage(tree, c) == 2) return 1;
    return 0;
}

void UncheckAllTreeItems(HWND tree) {
    for (HTREEITEM a = Next(tree, nullptr, TVGN_ROOT); a; a = Next(tree, a, TVGN_NEXT)) {
        SetTreeItemCheck(tree, a, 0);
        for (HTREEITEM b = Next(tree, a, TVGN_CHILD); b; b = Next(tree, b, TVGN_NEXT)) {
            SetTreeItemCheck(tree, b, 0);
            for (HTREEITEM c = Next(tree, b, TVGN_CHILD); c; c = Next(tree, c, TVGN_NEXT)) SetTreeItemCheck(tree, c, 0);
        }
    }
}

LRESULT CALLBACK MouseClickHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == WM_LBUTTONDOWN && lParam) {
        const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        LastMouseClick.pt = m->pt;
        LastMouseClick.mouseData = 0;
        LastMouseClick.flags = 0;
        LastMouseClick.time = static_cast<DWORD>(GetMessageTime());
    }
    return CallNextHookEx(g_MouseClickHook, code, wParam, lParam);
}

void ClearMouseClick() { LastMouseClick = MouseClick{}; }

void MakeExportFileName(char* buffer, uint16_t code, int64_t start) {
    if (code > PERIOD_USER) return;
    struct tm t {};
    BreakDownSeconds(start, &t);
    char name[32];
    std::snprintf(name, sizeof name, "%c%02d%02d%02d.csv", "HDWMYU"[code], (t.tm_year + 1900) % 100, t.tm_mon + 1,
                  t.tm_mday);
    std::memcpy(buffer, name, 12);
    buffer[11] = 0;
}
