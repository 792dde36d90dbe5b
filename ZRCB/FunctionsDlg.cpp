// The functions dialog of one unit: the parameter groups its description and
// the user's level allow, the launches of the log and alarm views, and the
// state machine (table 2) it shares with the parameter view.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "SCServiceReads.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "Zrcb.h"

GroupViewState g_View;

void GroupViewRunAction(int action, HWND window, WPARAM wParam, LPARAM lParam);

namespace {

struct ModeRow {
    int a, b, c, start;
};
// The ZRC47 mode words and the first group they open (-1 matches anything).
constexpr ModeRow kZrc47Modes[] = {
    {0, -1, -1, 21}, {1, 1, 1, 31},   {1, 1, 2, 41},   {1, 1, 3, 51},   {1, 2, 1, 61},   {1, 2, 2, 71},
    {1, 2, 3, 81},   {1, 3, 1, 91},   {1, 3, 2, 101},  {1, 3, 3, 111},  {1, 4, 1, 121},  {1, 4, 2, 131},
    {1, 4, 3, 141},  {1, 5, 1, 151},  {1, 5, 2, 161},  {1, 5, 3, 171},  {1, 6, 1, 181},  {1, 6, 2, 191},
    {1, 6, 3, 201},
};

std::string Trimmed(const char* text, size_t n) {
    std::string s(text, strnlen(text, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

std::string GroupText(const ZRCDES& row, int txtMode) {
    return Trimmed(txtMode && row.szGrpDefText[0] ? row.szGrpDefText : row.szGrpText, sizeof row.szGrpText);
}

// The next group row of the unit's description after `group` (or the first from it).
short ReadGroupRow(ZRCDES* row, int group, bool first) {
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string desId = zrsql::EscapeText(std::string(g_Unit.szDesId, strnlen(g_Unit.szDesId, 14)));
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  first ? "where szDesId >= '%s' AND iGrp >=  %d ORDER BY szDesId ASC, iGrp ASC"
                        : "where szDesId >= '%s' AND iGrp >  %d ORDER BY szDesId ASC, iGrp ASC LIMIT 1",
                  desId.c_str(), group);
    char key[16] = {};
    std::memcpy(key, g_Unit.szDesId, 14);
    return DbGetEx("ZRCDES", 0, key, sizeof key, row, sizeof *row, DbOpGetGreater, 0, 0, &req);
}

bool SameDesId(const ZRCDES& row) { return std::strncmp(row.szDesId, g_Unit.szDesId, sizeof row.szDesId) == 0; }

bool CheckZrc47Modes(HWND dialog) {
    return DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_ZRC47CHECK), dialog, ZRCB002CheckZRC47ModeProc, 0) == 1;
}

void Launch(HWND dialog, bool logs) {
    char program[32] = {}, line[160];
    GetPrivateProfileString("TaskList", logs ? "HISTVIEW" : "ALVIEW", logs ? "HISTVIEW.EXE" : "ALVIEW.EXE", program,
                            sizeof program, TeskIniFile());
    const std::string idCode(g_Unit.szIdCode, strnlen(g_Unit.szIdCode, sizeof g_Unit.szIdCode));
    if (logs) {
        std::snprintf(line, sizeof line, "%s 5 %-7.7s %-2d %-3d", program, g_Unit.szSysAdr,
                      std::atoi(std::string(g_Unit.DomainAdr, strnlen(g_Unit.DomainAdr, 8)).c_str()),
                      std::atoi(std::string(g_Unit.SubNetAdr, strnlen(g_Unit.SubNetAdr, 8)).c_str()));
    } else {
        const int node = std::atoi(g_Unit.szSysAdr + 4);
        char sysAdr[16];
        std::snprintf(sysAdr, sizeof sysAdr, "%.7s", g_Unit.szSysAdr);
        if (g_Unit.iUSType == 36 || g_Unit.iUSType == 37) {
            if (node <= 0) std::snprintf(sysAdr, sizeof sysAdr, "%.3s:%d", g_Unit.szSysAdr, 1001);
            // The unit's tUnique: its MAC address from its own row, then the row of that MAC and node.
            DbExRequest req{};
            req.iSqlMode = 1;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where vn_u_vna_uVirAddr=%u", g_Unit.uVirAddr);
            VNETCNF v{};
            uint32_t key = g_Unit.uVirAddr;
            uint32_t unique = 0;
            if (DbGetEx("VNETCNF", 0, &key, sizeof key, &v, sizeof v, DbOpGetLessOrEqual, 0, 0, &req) == 0) {
                std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                              "where byMAC_0=%d AND byMAC_1=%d AND byMAC_2=%d AND byMAC_3=%d AND byMAC_4=%d AND "
                              "byMAC_5=%d AND vn_u_vnag_uGrp4=%d ",
                              v.byMAC[0], v.byMAC[1], v.byMAC[2], v.byMAC[3], v.byMAC[4], v.byMAC[5], node > 0 ? node : 1001);
                VNETCNF w{};
                if (DbGetEx("VNETCNF", 0, &key, sizeof key, &w, sizeof w, DbOpGetLessOrEqual, 0, 0, &req) == 0)
                    unique = static_cast<uint32_t>(w.tUnique);
            }
            std::snprintf(line, sizeof line, "%s 1`%.7s`%s`%d`%u`ZRCB`", program, g_Unit.szSysAdr, idCode.c_str(),
                          g_Unit.iUSType, unique);
        } else {
            std::snprintf(line, sizeof line, "%s 1 %-7.7s %-16s", program, g_Unit.szSysAdr, idCode.c_str());
        }
        const std::string alview = GetINIFullPath("ALVIEW.INI");
        WritePrivateProfileString("KritAlarmService", "SysAdr", sysAdr, alview.c_str());
        WritePrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", line, TeskIniFile());
        WritePrivateProfileString("ALARM_LIST_CONFIG", "DISABLE_ALARM", "1", TeskIniFile());
        WritePrivateProfileString("KritAlarmService", "IdCodeDomain",
                                  std::string(g_Unit.DomainAdr, strnlen(g_Unit.DomainAdr, 8)).c_str(), alview.c_str());
        WritePrivateProfileString("KritAlarmService", "IdCodeSubnet",
                                  std::string(g_Unit.SubNetAdr, strnlen(g_Unit.SubNetAdr, 8)).c_str(), alview.c_str());
    }
    g_HiddenDialog = dialog;
    SetActiveWindow(g_MainWindow);
    g_LaunchCounter = 1;
    if (WinExec(line, SW_SHOW) > 31) {
        ShowWindow(dialog, SW_HIDE);
    } else {
        ShowTextMessage(dialog, 455, MB_OK | MB_ICONERROR);
        g_LaunchCounter = 0;
        g_HiddenDialog = nullptr;
    }
}

void OpenFunctions(HWND dialog) {
    if (GetPrivateProfileInt("ZRCCtrl", "TextMode", 0, TeskIniFile()) == 0) {
        InitDialogWindow(g_Instance, dialog, IDD_FUNCTIONS, 0);
        SetForegroundWindow(dialog);
    }
    ParamEntry* table = g_View.table;
    const int handedGroup = g_View.handedGroup;
    g_View = GroupViewState{};
    g_View.groups = dialog;
    g_View.handedGroup = handedGroup;
    SetWindowText(dialog, ZrcbText(IsSystemManagerStart() || DeviceType() == 1 ? 21 : 20).c_str());
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_LOGS), CheckFunctionRight(kRightLogs) == 0);
    EnableWindow(GetDlgItem(dialog, IDC_ALARMS),
                 CheckFunctionRight(kRightAlarms) == 0 && g_Start.mode != kModeAlarmUnit);
    delete[] table;
    g_View.table = new (std::nothrow) ParamEntry[kMaxParamRows]();
    if (!g_View.table) {
        ShowTextMessage(dialog, 451, MB_OK);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    char idCode[40] = {};
    ChangeAmpersandForDialog(std::string(g_Unit.szIdCode, strnlen(g_Unit.szIdCode, 17)).c_str(), idCode);
    char text[64];
    std::snprintf(text, sizeof text, "%.7s  %s", g_Unit.szSysAdr, idCode);
    SetDlgItemText(dialog, IDC_UNITTEXT, text);
    const int txt = TxtMode() ? 1 : 0;
    ShowWindow(GetDlgItem(dialog, IDC_DEFAULT_TEXTS + txt), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_CUSTOM_TEXTS - txt), SW_HIDE);
    if (!FillGroupList(dialog, IDC_LIST, false)) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

int Zrc47StartGroup(const int16_t modes[3]) {
    for (const ModeRow& r : kZrc47Modes) {
        const int v[3] = {r.a, r.b, r.c};
        bool match = true;
        for (int i = 0; i < 3; ++i) match = match && (v[i] == -1 || v[i] == (modes[i] & 0xFF));
        if (match) return r.start;
    }
    return 0;
}

bool Zrc47GroupShown(int group, int start) {
    return (group >= 0 && group <= 4) || (group >= 5 && group <= 8 && start >= 21 && start <= 30) ||
           (group >= 9 && group <= 14 && start >= 31 && start <= 210) || (group >= start && group < start + 10);
}

int FillGroupList(HWND dialog, int listId, bool skipAlarmGroup) {
    HWND list = GetDlgItem(dialog, listId);
    int16_t level = 0;
    SignedOnUserLevel(&level);
    const int txt = TxtMode();
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0), top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    g_View.lines = 0;
    ZRCDES row{};
    short st = ReadGroupRow(&row, 0, true);
    if (st != 0 || !SameDesId(row)) {
        EndRedraw(list, nullptr, TRUE);
        ShowTextMessage(dialog, 431, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    auto add = [&](const ZRCDES& r) {
        const std::string text = GroupText(r, txt);
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at == LB_ERR || at == LB_ERRSPACE || g_View.lines >= 256) {
            ShowTextMessage(dialog, 421, MB_OK);
            return false;
        }
        g_View.lineGroups[g_View.lines++] = static_cast<uint8_t>(r.iGrp);
        return true;
    };
    if (g_Unit.iUSType == 31) {
        if (!g_View.zrc47Checked) {
            if (!CheckZrc47Modes(dialog)) {
                EndRedraw(list, nullptr, TRUE);
                ShowTextMessage(dialog, 201, MB_OK);
                return 0;
            }
            g_View.zrc47Checked = true;
        }
        const int start = Zrc47StartGroup(g_Zrc47.modes);
        while (st == 0 && SameDesId(row) && row.iGrp < start + 10) {
            if (Zrc47GroupShown(row.iGrp, start) && (listId == IDC_LIST2 || level >= row.iGrpAut) &&
                !(row.iGrp == 0 && skipAlarmGroup) && !add(row))
                break;
#pragma pack(push, 1)
            struct {
                char desId[14];
                int16_t grp;
            } key{};
#pragma pack(pop)
            std::memcpy(key.desId, row.szDesId, 14);
            key.grp = row.iGrp;
            st = DbGetC("ZRCDES", 0, &key, sizeof key, &row, sizeof row, DbOpGetGreater, 0);
        }
    } else {
        while (st == 0 && SameDesId(row) && row.iGrp <= 255) {
            const std::string text = GroupText(row, txt);
            bool shown = level >= row.iGrpAut && !(row.iGrp == 0 && skipAlarmGroup) && text != "Invisible" &&
                         text != "Not Used";
            if (shown && listId == IDC_LIST && row.iGrp == 15)
                shown = g_View.lines == 1 && g_View.lineGroups[0] == 0;
            if (shown && !add(row)) break;
            st = ReadGroupRow(&row, row.iGrp, false);
        }
    }
    // The plant overview hands over the group of its row: its line is chosen and OK is ready.
    if (g_Start.mode == kModePlantLists && listId == IDC_LIST && g_View.handedGroup >= 0)
        for (int i = 0; i < g_View.lines; ++i)
            if (g_View.lineGroups[i] == g_View.handedGroup) {
                SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
                break;
            }
    if (sel != LB_ERR) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    EndRedraw(list, nullptr, TRUE);
    if (g_View.lines == 0) {
        ShowTextMessage(dialog, 435, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return 1;
}

void GroupViewEvent(HWND window, int event, WPARAM wParam, LPARAM lParam) {
    g_View.event = static_cast<int16_t>(event);
    g_View.action = StateTableAction(2, g_View.state, g_View.event);
    g_View.state = StateTableNext(2, g_View.state, g_View.event);
    GroupViewRunAction(g_View.action, window, wParam, lParam);
}

INT_PTR CALLBACK ZRCB001CmdZRCCtrlProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        OpenFunctions(dialog);
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepNext) GroupViewEvent(dialog, 9, wParam, lParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (DeviceType() == 1) g_View.state = 0;
            GroupViewEvent(dialog, 1, wParam, lParam);
            break;
        case IDCANCEL:
            if (DeviceType() == 1) {
                g_View.state = 0;
                GroupViewRunAction(18, dialog, wParam, lParam);
            } else {
                GroupViewEvent(dialog, 2, wParam, lParam);
            }
            break;
        case IDC_LOGS: Launch(dialog, true); break;
        case IDC_ALARMS: Launch(dialog, false); break;
        case IDC_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
                GroupViewEvent(dialog, 3, wParam, lParam);
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                if (DeviceType() == 1) g_View.state = 0;
                GroupViewEvent(dialog, 4, wParam, lParam);
            }
            break;
        case IDC_DEFAULT_TEXTS:
        case IDC_CUSTOM_TEXTS: {
            const bool def = LOWORD(wParam) == IDC_DEFAULT_TEXTS;
            WritePrivateProfileString("ZRCCtrl", "TxtMode", def ? "1" : "0", TeskIniFile());
            ShowWindow(GetDlgItem(dialog, def ? IDC_CUSTOM_TEXTS : IDC_DEFAULT_TEXTS), SW_SHOW);
            ShowWindow(GetDlgItem(dialog, LOWORD(wParam)), SW_HIDE);
            FillGroupList(dialog, IDC_LIST, false);
            break;
        }
        default: break;
        }
        return TRUE;
    }
    return FALSE;
}

// The alarm or log view of the current unit, for the plant overview too.
void LaunchUnitView(HWND dialog, bool logs) { Launch(dialog, logs); }
