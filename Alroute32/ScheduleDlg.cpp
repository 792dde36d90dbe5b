// The routing schedule editor: the rows of one route type as list lines,
// their checks, and the save that replaces the stored rows of the type.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "ZR32.h"

namespace {

struct ScheduleDlgState {
    ARUTEDEF row{};
    bool accepted = false;
    bool changed = false;
    int16_t routeType = 0;
};
ScheduleDlgState g;

int Count(HWND dlg) { return static_cast<int>(SendDlgItemMessage(dlg, IDC_LIST, LB_GETCOUNT, 0, 0)); }

void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

void EnableAdd(HWND dlg) { Enable(dlg, IDC_ADD, !Rs().readOnly && Count(dlg) < kMaxScheduleLines); }

void AddLine(HWND dlg, const ARUTEDEF& r) {
    const std::string line = FormatScheduleText(r);
    SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void LoadScheduleList(int16_t type, HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    ARUTEDEF_KEY0 key{type, 0, 0, 0};
    ARUTEDEF r{};
    short rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetGreaterOrEqual, 0);
    while (rc == 0 && r.iARouteType == type) {
        if (r.fLayoutMark == 0) ConvertOldRanges(r);
        r.towStart_day = static_cast<int16_t>(MondayFirst(r.towStart_day));
        r.towStop_day = static_cast<int16_t>(MondayFirst(r.towStop_day));
        AddLine(dlg, r);
        rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetNext, 0);
    }
    EndRedraw(list, nullptr, TRUE);
}

void ShowScheduleRow(HWND dlg, const ARUTEDEF& r) {
    char t[64];
    SetDlgItemText(dlg, IDC_NAME, std::string(r.szARouteName, strnlen(r.szARouteName, 17)).c_str());
    SendDlgItemMessage(dlg, IDC_START_DAY, CB_SETCURSEL, static_cast<WPARAM>(r.towStart_day), 0);
    SendDlgItemMessage(dlg, IDC_STOP_DAY, CB_SETCURSEL, static_cast<WPARAM>(r.towStop_day), 0);
    const int16_t times[4] = {r.towStart_hrs, r.towStart_min, r.towStop_hrs, r.towStop_min};
    const int ids[4] = {IDC_START_HRS, IDC_START_MIN, IDC_STOP_HRS, IDC_STOP_MIN};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(t, sizeof t, "%02d", times[i]);
        SetDlgItemText(dlg, ids[i], t);
    }
    if (PriorityOneOnly()) {
        CheckDlgButton(dlg, IDC_PRIO1, BST_CHECKED);
    } else {
        const bool prio[4] = {r.fAPrio1 != 0, r.fAPrio2 != 0, r.fAPrio3 != 0, r.fAPrio4 != 0};
        for (int i = 0; i < 4; ++i) CheckDlgButton(dlg, IDC_PRIO1 + i, prio[i] ? BST_CHECKED : BST_UNCHECKED);
    }
    const uint8_t st[3][2] = {{r.saPrimaryDest_byNetAdr, r.saPrimaryDest_byBusAdr},
                              {r.saAlternateDest_byNetAdr, r.saAlternateDest_byBusAdr},
                              {r.saCopyDest_byNetAdr, r.saCopyDest_byBusAdr}};
    const int stIds[3] = {IDC_SHOW_PRIMARY, IDC_SHOW_ALTERNATE, IDC_SHOW_COPY};
    for (int i = 0; i < 3; ++i) {
        t[0] = 0;
        if (st[i][0] || st[i][1]) std::snprintf(t, sizeof t, "%03d:%03d", st[i][0], st[i][1]);
        SetDlgItemText(dlg, stIds[i], t);
    }
    CheckDlgButton(dlg, IDC_LOCALZRA, r.bLocalZRA ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_AUTOACCEPT, r.bAutoAcce ? BST_CHECKED : BST_UNCHECKED);
    ShowStateBoxes(dlg, r);
    const char* phones[4] = {r.u_sms_zPhoneNo1, r.u_sms_zPhoneNo2, r.u_sms_zPhoneNo3, r.u_sms_zPhoneNo4};
    const char* mails[4] = {r.u_sms_zEmailID0, r.u_sms_zEmailID1, r.u_sms_zEmailID2, r.u_sms_zEmailID3};
    const bool roles[3] = {r.u_sms_Options2 != 0, r.u_sms_Options3 != 0, r.u_sms_Options4 != 0};
    for (int n = 0; n < 4; ++n) {
        SetDlgItemText(dlg, IDC_PHONE1 + n, std::string(phones[n], strnlen(phones[n], 31)).c_str());
        SetDlgItemText(dlg, IDC_SHOW_EMAIL1 + n, std::string(mails[n], strnlen(mails[n], 63)).c_str());
        if (n > 0) SetDlgItemText(dlg, 3000 + n + 1, phones[n][0] ? Txt(roles[n - 1] ? 496 : 495).c_str() : "");
    }
    CheckDlgButton(dlg, IDC_CUSTOMTEXT, r.u_sms_Options5 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(dlg, IDC_RANGES, RangesText(r).c_str());
}

int DayIndex(HWND dlg, int id, int16_t current) {
    const std::string t = ItemText(dlg, id, 4);
    for (int i = 0; i < 7; ++i)
        if (WeekdayText(i) == t) return i;
    return current;
}

int16_t TwoDigits(HWND dlg, int id) { return static_cast<int16_t>(std::atoi(ItemText(dlg, id, 2).c_str())); }

void ReadScheduleFields(HWND dlg, int part, ARUTEDEF& r) {
    if (part == 2) {
        r.fAPrio1 = IsDlgButtonChecked(dlg, IDC_PRIO1) == BST_CHECKED;
        r.fAPrio2 = IsDlgButtonChecked(dlg, IDC_PRIO1 + 1) == BST_CHECKED;
        r.fAPrio3 = IsDlgButtonChecked(dlg, IDC_PRIO1 + 2) == BST_CHECKED;
        r.fAPrio4 = IsDlgButtonChecked(dlg, IDC_PRIO1 + 3) == BST_CHECKED;
    }
    const std::string name = ItemText(dlg, IDC_NAME, 16);
    std::memset(r.szARouteName, 0, sizeof r.szARouteName);
    std::memcpy(r.szARouteName, name.c_str(), std::min<size_t>(name.size(), 16));
    r.towStart_day = static_cast<int16_t>(DayIndex(dlg, IDC_START_DAY, r.towStart_day));
    r.towStart_hrs = TwoDigits(dlg, IDC_START_HRS);
    r.towStart_min = TwoDigits(dlg, IDC_START_MIN);
    r.towStop_day = static_cast<int16_t>(DayIndex(dlg, IDC_STOP_DAY, r.towStop_day));
    r.towStop_hrs = TwoDigits(dlg, IDC_STOP_HRS);
    r.towStop_min = TwoDigits(dlg, IDC_STOP_MIN);
    bool replaced = false;
    const std::string text = NormalizeRanges(ItemText(dlg, IDC_RANGES, 200), &replaced);
    if (replaced) MessageBox(nullptr, Txt(545).c_str(), Txt(537).c_str(), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    SetDlgItemText(dlg, IDC_RANGES, text.c_str());
    RangesFromText(text, r);
}

bool CheckNameCharacters(const char* name) {
    char special[101] = {};
    GetPrivateProfileString("ALARMS", "SpecialCharacters", "", special, sizeof special,
                            GetINIFullPath("DATABASE.INI"));
    for (const char* c = special; *c; ++c)
        if (*c != '|' && std::strchr(name, *c)) {
            MessageBox(nullptr, (Txt(536) + special).c_str(), Txt(537).c_str(),
                       MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
            return true;
        }
    return false;
}

bool CheckScheduleRow(HWND dlg, int part, bool newRow, const ARUTEDEF& r) {
    if (CheckNameCharacters(r.szARouteName)) {
        SetFocus(GetDlgItem(dlg, IDC_NAME));
        return false;
    }
    HWND list = GetDlgItem(dlg, IDC_LIST);
    int replaced = -1;
    if (!newRow) {
        replaced = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (replaced < 0) return false;
    }
    int finding = 0;
    if (part == 2 && !r.fAPrio1 && !r.fAPrio2 && !r.fAPrio3 && !r.fAPrio4) finding = 500;
    const std::string name(r.szARouteName, strnlen(r.szARouteName, 17));
    for (int i = 0, n = Count(dlg); i < n; ++i) {
        if (i == replaced) continue;
        std::string other = ListLine(list, i).substr(1, 16);
        other.erase(other.find_last_not_of(' ') + 1);
        if (other == name) finding = 513;
    }
    if (r.towStart_day * 1440 + r.towStart_hrs * 60 + r.towStart_min >
        r.towStop_day * 1440 + r.towStop_hrs * 60 + r.towStop_min)
        finding = 501;
    if (ItemText(dlg, IDC_STOP_DAY, 4).empty() || ItemText(dlg, IDC_STOP_HRS, 4).empty() || ItemText(dlg, IDC_STOP_MIN, 4).empty())
        finding = 505;
    if (ItemText(dlg, IDC_START_DAY, 4).empty() || ItemText(dlg, IDC_START_HRS, 4).empty() ||
        ItemText(dlg, IDC_START_MIN, 4).empty())
        finding = 504;
    if (!finding) return true;
    std::string text = Txt(finding);
    if (text.size() > 80) text.resize(80);
    Warn(dlg, text);
    return false;
}

bool RunDestinations(HWND dlg) {
    g.accepted = false;
    DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_DESTINATION), dlg, ALROUTE002DestinationProc, 0);
    return g.accepted;
}

void Add(HWND dlg) {
    g.row = ARUTEDEF{};
    g.row.fStatus0 = g.row.fStatus1 = g.row.fStatus2 = g.row.fStatus3 = 1;
    std::strcpy(g.row.szRoutingActionSC, "1111111111111111");
    ReadScheduleFields(dlg, 2, g.row);
    if (PriorityOneOnly()) g.row.fAPrio1 = 1, g.row.fAPrio2 = g.row.fAPrio3 = g.row.fAPrio4 = 0;
    if (CheckScheduleRow(dlg, 2, true, g.row) && RunDestinations(dlg)) {
        AddLine(dlg, g.row);
        ShowScheduleRow(dlg, g.row);
        Enable(dlg, IDC_PRINT, false);
        g.accepted = false;
        g.changed = true;
    }
    EnableAdd(dlg);
}

void Change(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    ReadScheduleFields(dlg, 2, g.row);
    if (PriorityOneOnly()) g.row.fAPrio1 = 1, g.row.fAPrio2 = g.row.fAPrio3 = g.row.fAPrio4 = 0;
    if (CheckScheduleRow(dlg, 2, false, g.row) && RunDestinations(dlg)) {
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
        AddLine(dlg, g.row);
        ShowScheduleRow(dlg, g.row);
        Enable(dlg, IDC_PRINT, false);
        g.accepted = false;
        g.changed = true;
    }
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

void Select(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_LIST);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    g.row = ARUTEDEF{};
    if (sel >= 0) ParseScheduleText(ListLine(list, sel), g.routeType, g.row);
    ShowScheduleRow(dlg, g.row);
    Enable(dlg, IDC_CHANGE, !Rs().readOnly);
    Enable(dlg, IDC_DELETE, !Rs().readOnly);
}

// The rows of the list as they are stored: Sunday-first days, current layout.
std::vector<ARUTEDEF> ListRows(HWND dlg) {
    std::vector<ARUTEDEF> rows;
    HWND list = GetDlgItem(dlg, IDC_LIST);
    for (int i = 0, n = Count(dlg); i < n; ++i) {
        ARUTEDEF r{};
        if (!ParseScheduleText(ListLine(list, i), g.routeType, r)) continue;
        r.fLayoutMark = 1;
        r.towStart_day = static_cast<int16_t>(SundayFirst(r.towStart_day));
        r.towStop_day = static_cast<int16_t>(SundayFirst(r.towStop_day));
        rows.push_back(r);
    }
    return rows;
}

bool Save(HWND dlg) {
    std::string why;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int ok = SaveScheduleRows(g.routeType, ListRows(dlg), &why);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (!ok) {
        Warn(dlg, why);
        return false;
    }
    WriteChangeEntry();
    return true;
}

void Init(HWND dlg) {
    AlrouteState& s = Rs();
    g = ScheduleDlgState{};
    g.routeType = s.mode == 4 ? 1 : 0;
    DialogTexts(IDD_SCHEDULE, dlg);
    CenterWindow(dlg);
    SetFocus(dlg);
    CheckDlgButton(dlg, IDC_PRIO1, BST_CHECKED);
    for (int i = 0; i < 4; ++i) Enable(dlg, IDC_PRIO1 + i, !PriorityOneOnly());
    SendDlgItemMessage(dlg, IDC_NAME, EM_LIMITTEXT, 16, 0);
    for (int i = 0; i < 7; ++i) {
        const std::string t = WeekdayText(i);
        SendDlgItemMessage(dlg, IDC_START_DAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SendDlgItemMessage(dlg, IDC_STOP_DAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    SetDlgItemText(dlg, IDC_DESTGROUP, Txt(s.mode == 4 ? 415 : 414).c_str());
    SetWindowText(dlg, (Txt(403) + " - " + Txt(s.mode == 4 ? 411 : 410)).c_str());
    LoadScheduleList(g.routeType, dlg);
    g.row = ARUTEDEF{};
    ShowScheduleRow(dlg, g.row);
    Enable(dlg, IDC_CHANGE, false);
    Enable(dlg, IDC_DELETE, false);
    EnableAdd(dlg);
    if (s.readOnly) Enable(dlg, IDOK, false);
}

}  // namespace

ARUTEDEF& WorkingRow() { return g.row; }
bool& RowAccepted() { return g.accepted; }

int SaveScheduleRows(int16_t type, const std::vector<ARUTEDEF>& rows, std::string* why) {
    // Two rows with one start share the table's key: refuse before touching the table.
    std::set<std::tuple<int, int, int>> starts;
    for (const ARUTEDEF& r : rows)
        if (!starts.insert({r.towStart_day, r.towStart_hrs, r.towStart_min}).second) {
            if (why) *why = Txt(548) + " " + std::string(r.szARouteName, strnlen(r.szARouteName, 17));
            return 0;
        }
    // The stored rows, to put back when the new ones cannot all be stored.
    std::vector<ARUTEDEF> before;
    ARUTEDEF_KEY0 key{type, 0, 0, 0};
    ARUTEDEF r{};
    short rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetGreaterOrEqual, 0);
    while (rc == 0 && r.iARouteType == type) {
        before.push_back(r);
        rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetNext, 0);
    }
    if (rc != 0 && rc != 9 && rc != 4) {
        if (why) *why = Txt(549) + " (ARUTEDEF " + std::to_string(rc) + ")";
        return 0;
    }
    auto removeAll = [&]() {
        // A delete removes every row of the found row's key; stop when a row comes back.
        for (size_t guard = 0; guard <= before.size() + rows.size(); ++guard) {
            ARUTEDEF_KEY0 k{type, 0, 0, 0};
            ARUTEDEF x{};
            const short g = DbGetC("ARUTEDEF", 0, &k, sizeof k, &x, sizeof x, DbOpGetGreaterOrEqual, 0);
            if (g == 9 || g == 4 || (g == 0 && x.iARouteType != type)) return true;
            if (g != 0 || DbDeleteC("ARUTEDEF", 0) != 0) return false;
        }
        return false;
    };
    auto insertAll = [&](const std::vector<ARUTEDEF>& list, short* failed) {
        for (const ARUTEDEF& row : list) {
            ARUTEDEF copy = row;
            const short s = DbInsertC("ARUTEDEF", 0, &copy, sizeof copy);
            if (s != 0) {
                if (failed) *failed = s;
                return false;
            }
        }
        return true;
    };
    short failed = 0;
    if (removeAll() && insertAll(rows, &failed)) return 1;
    // Put the stored schedule back as it was.
    const bool restored = removeAll() && insertAll(before, nullptr);
    if (why) *why = Txt(restored ? 549 : 550) + " (ARUTEDEF " + std::to_string(failed) + ")";
    return 0;
}

extern "C" INT_PTR CALLBACK ALROUTE002AlaScheduleProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        if (Rs().mode < 3) {
            EndDialog(dlg, IDCANCEL);
            return 0;
        }
        Init(dlg);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_START_HRS:
        case IDC_STOP_HRS:
            if (code == EN_UPDATE) CheckDigits(dlg, id, 0, 23, 4);
            return 0;
        case IDC_START_MIN:
        case IDC_STOP_MIN:
            if (code == EN_UPDATE) CheckDigits(dlg, id, 0, 59, 4);
            return 0;
        case IDC_LIST:
            if (code == LBN_SELCHANGE) Select(dlg);
            else if (code == LBN_DBLCLK && !Rs().readOnly) Change(dlg);
            return 0;
        case IDC_ADD:
            if (!Rs().readOnly) Add(dlg);
            return 0;
        case IDC_CHANGE:
            if (!Rs().readOnly) Change(dlg);
            return 0;
        case IDC_DELETE: {
            if (Rs().readOnly) return 0;
            HWND list = GetDlgItem(dlg, IDC_LIST);
            const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
            if (sel >= 0) SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
            EnableAdd(dlg);
            Enable(dlg, IDC_PRINT, false);
            g.changed = true;
            return 0;
        }
        case IDC_PRINT:
            PrintSchedules(dlg);
            SetFocus(GetDlgItem(dlg, IDCANCEL));
            return 0;
        case IDOK:
            if (g.changed && !Rs().readOnly && !Save(dlg)) return 0;
            EndDialog(dlg, IDOK);
            return 0;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return 0;
        default: return 0;
        }
    }
    default: return 0;
    }
}
