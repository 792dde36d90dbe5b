// The holiday period: when the alarm receiver routes by the holiday
// schedule, kept in TESK.INI [Alarmrouting] and announced to the running
// programs after each change.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace {

constexpr const char kSection[] = "Alarmrouting";
constexpr int kWidth[5] = {4, 2, 2, 2, 2};

struct HolidayValues {
    int16_t start[5] = {};
    int16_t stop[5] = {};
    bool manual = false;
};
HolidayValues g;

// Field id -> (values, kind).
int16_t* ValuesOf(int id, int& kind) {
    if (id >= IDC_HSTART_YEAR && id < IDC_HSTART_YEAR + 5) {
        kind = id - IDC_HSTART_YEAR;
        return g.start;
    }
    if (id >= IDC_HSTOP_YEAR && id < IDC_HSTOP_YEAR + 5) {
        kind = id - IDC_HSTOP_YEAR;
        return g.stop;
    }
    return nullptr;
}

void ShowValue(HWND dlg, int first, const int16_t* v, int kind) {
    char t[8];
    std::snprintf(t, sizeof t, kind == 0 ? "%04d" : "%02d", v[kind]);
    SetDlgItemText(dlg, first + kind, t);
}

void ReadKey(HWND dlg, const char* key, int first, int16_t* v) {
    char text[13] = {};
    GetPrivateProfileString(kSection, key, "19950101000000", text, sizeof text, TeskIniFile());
    const size_t len = std::strlen(text);
    size_t at = 0;
    for (int k = 0; k < 5; ++k) {
        const std::string part = at < len ? std::string(text + at, std::min<size_t>(kWidth[k], len - at)) : "";
        SetDlgItemText(dlg, first + k, part.c_str());
        v[k] = static_cast<int16_t>(std::atoi(part.c_str()));
        at += kWidth[k];
    }
}

std::string PeriodText(const int16_t* a, const int16_t* b) {
    char t[80];
    std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d -> %04d-%02d-%02d %02d:%02d", a[0], a[1], a[2], a[3], a[4], b[0],
                  b[1], b[2], b[3], b[4]);
    return t;
}

std::string Stamp(const int16_t* v) {
    char t[40];
    std::snprintf(t, sizeof t, "%04d%02d%02d%02d%02d", v[0], v[1], v[2], v[3], v[4]);
    return t;
}

void Init(HWND dlg) {
    g = HolidayValues{};
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DialogTexts(IDD_HOLIDAY, dlg);
    CenterWindow(dlg);
    SetFocus(dlg);
    SetScrollRange(GetDlgItem(dlg, IDC_HSTART_BAR), SB_CTL, 0, 100, FALSE);
    SetScrollRange(GetDlgItem(dlg, IDC_HSTOP_BAR), SB_CTL, 0, 100, FALSE);
    ReadKey(dlg, "HolidayStart", IDC_HSTART_YEAR, g.start);
    ReadKey(dlg, "HolidayStop", IDC_HSTOP_YEAR, g.stop);
    Rs().oldValue = PeriodText(g.start, g.stop);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    g.manual = GetPrivateProfileInt(kSection, "HolidayAlways", 0, TeskIniFile()) == 1;
    CheckDlgButton(dlg, IDC_HMANUAL, g.manual ? BST_CHECKED : BST_UNCHECKED);
    Rs().changeLine = Txt(486) + ": " + Txt(g.manual ? 499 : 498) + " -> ";
    if (Rs().readOnly) EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
}

void Typed(HWND dlg, int id) {
    int kind = 0;
    int16_t* v = ValuesOf(id, kind);
    if (!v) return;
    static const int kMax[5] = {2038, 12, 31, 23, 59};
    CheckDigits(dlg, id, 0, kMax[kind], kind == 0 ? 6 : 3);
    int n = std::atoi(ItemText(dlg, id, kind == 0 ? 5 : 2).c_str());
    if (kind == 0 && n < 1992) n = 1992;
    if (kind == 1 && n < 1) n = 1;
    if (kind == 2) n = std::max(1, std::min(n, DaysOfMonth(v[0], v[1])));
    v[kind] = static_cast<int16_t>(n);
}

void Scrolled(HWND dlg, int code, HWND bar) {
    if (code != SB_LINEUP && code != SB_LINEDOWN) return;
    HWND focus = GetFocus();
    int kind = 0;
    const int focusId = focus ? GetDlgCtrlID(focus) : 0;
    int16_t* fv = ValuesOf(focusId, kind);
    if (!fv) return;
    int16_t* v = bar == GetDlgItem(dlg, IDC_HSTART_BAR) ? g.start : g.stop;
    HolidayStep(code, kind, v);
    ShowValue(dlg, fv == g.start ? IDC_HSTART_YEAR : IDC_HSTOP_YEAR, fv, kind);
    SetFocus(focus);
    SendMessage(focus, EM_SETSEL, 0, -1);
}

// Reads the five fields of one side; the last field that had to be corrected, else 0.
int ReadSide(HWND dlg, int first, int16_t* v) {
    int noted = 0;
    for (int k = 0; k < 5; ++k) {
        char t[8] = {};
        GetDlgItemText(dlg, first + k, t, k == 0 ? 5 : 3);
        v[k] = static_cast<int16_t>(std::atoi(t));
    }
    if (v[0] < 1992) v[0] = 1992, noted = first;
    if (v[1] == 0) v[1] = 1, noted = first + 1;
    if (v[2] == 0) v[2] = 1, noted = first + 2;
    if (v[2] > DaysOfMonth(v[0], v[1])) {
        v[2] = static_cast<int16_t>(DaysOfMonth(v[0], v[1]));
        ShowValue(dlg, first, v, 2);
    }
    return noted;
}

void Ok(HWND dlg) {
    AlrouteState& s = Rs();
    if (s.readOnly) return;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    int noted = ReadSide(dlg, IDC_HSTOP_YEAR, g.stop);
    if (const int n = ReadSide(dlg, IDC_HSTART_YEAR, g.start)) noted = n;
    if (noted) {
        std::string text = s.illegalInput;
        MessageBox(nullptr, text.substr(0, 99).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
        int kind = 0;
        const int16_t* v = ValuesOf(noted, kind);
        ShowValue(dlg, v == g.start ? IDC_HSTART_YEAR : IDC_HSTOP_YEAR, v, kind);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    const std::string start = Stamp(g.start), stop = Stamp(g.stop);
    if (stop < start) {
        MessageBox(nullptr, Txt(501).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dlg, IDC_HSTART_YEAR));
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    const bool manual = IsDlgButtonChecked(dlg, IDC_HMANUAL) == BST_CHECKED;
    s.changeLine += Txt(manual ? 499 : 498);
    s.newValue = PeriodText(g.start, g.stop);
    WriteChangeEntry();
    const std::string ini = TeskIniFile();  // the path buffer is shared with other look-ups
    WritePrivateProfileString(kSection, "HolidayStart", start.c_str(), ini.c_str());
    WritePrivateProfileString(kSection, "HolidayStop", stop.c_str(), ini.c_str());
    WritePrivateProfileString(kSection, "HolidayAlways", manual ? "1" : "0", ini.c_str());
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kSection));
    EndDialog(dlg, IDOK);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace

int DaysOfMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    return kDays[month - 1];
}

void HolidayStep(int code, int kind, int16_t v[5]) {
    const bool up = code == SB_LINEUP;
    int16_t& x = v[kind];
    switch (kind) {
    case 0:
        if (up) x = (x >= 2091 || x <= 1991) ? 1992 : x + 1;
        else x = (x >= 2093 || x <= 1992) ? 2092 : x - 1;
        break;
    case 1:
        if (up) x = x >= 12 ? 1 : x + 1;
        else x = x <= 1 ? 12 : x - 1;
        break;
    case 2: {
        const int16_t days = static_cast<int16_t>(DaysOfMonth(v[0], v[1]));
        if (up) x = x >= days ? 1 : x + 1;
        else x = x <= 1 ? days : x - 1;
        break;
    }
    case 3:
        if (up) x = x >= 23 ? 0 : x + 1;
        else x = x <= 0 ? 23 : x - 1;
        break;
    default:
        if (up) x = x >= 59 ? 0 : x + 1;
        else x = x <= 0 ? 59 : x - 1;
        break;
    }
}

extern "C" INT_PTR CALLBACK ALROUTE003HolidayPerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: Init(dlg); return 0;
    case WM_VSCROLL: Scrolled(dlg, LOWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: Ok(dlg); return 0;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return 0;
        default:
            if (HIWORD(wParam) == EN_UPDATE) Typed(dlg, LOWORD(wParam));
            return 0;
        }
    default: return 0;
    }
}
