// The settings dialog: the one window of a setup run. It reads the
// configuration, shows the general settings, opens the sub-dialogs and keeps
// the edited values in the working record at OK.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "LANGVERSION.h"
#include "Setup.h"
#include "SetupDialogs.h"
#include "Trace.h"
#include "ZR32.h"
#include "ZRWindowServices.h"
#include "zrplatform/profile.h"

namespace {

using namespace setupdlg;
using Limit = FieldLimit;
constexpr Limit kLimits[] = {{301, 0, 255}, {302, 1, 125}, {306, 0, 999}, {308, 0, 10}, {309, 1, 20}};

void InputCheck(HWND dialog, int id) {
    for (const Limit& l : kLimits)
        if (l.id == id) DigitsCheck(dialog, id, 6, l.minimum, l.maximum);
}

void Add(HWND list, const std::string& line) { SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())); }

void FillLanguages(HWND dialog, SetupConfig& w) {
    HWND list = GetDlgItem(dialog, 323);
    const bool opened = DbOpenC("TESKTEXT_LANGVERSION", 0) == 0;
    for (LanguageEntry& e : w.Languages) {
        if (!e.Name[0]) break;
        if (!opened) {
            if (strcasecmp(e.Name, w.CurrentLanguage) == 0) Add(list, e.Name);
            continue;
        }
        char key[30] = {};
        std::snprintf(key, sizeof key, "%s", e.Name);
        TESKTEXT_LANGVERSION row{};
        if (DbGetC("TESKTEXT_LANGVERSION", 0, key, 30, &row, sizeof row, DbOpGetEqual, 0) != 0) {
            // The installed language in use is offered by its name while no
            // texts of it are loaded (a fresh installation), so that OK never
            // takes it away.
            if (strcasecmp(e.Name, w.CurrentLanguage) == 0) Add(list, e.Name);
            continue;
        }
        std::snprintf(e.Name, sizeof e.Name, "%.*s", static_cast<int>(sizeof row.szLangName), row.szLangName);
        std::snprintf(e.Version, sizeof e.Version, "%.*s", static_cast<int>(sizeof row.szLangVersion), row.szLangVersion);
        Add(list, std::string(e.Name) + ", " + e.Version);
    }
    if (opened) DbCloseC("TESKTEXT_LANGVERSION");
    const int n = static_cast<int>(SendMessage(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char line[64] = {};
        SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(line));
        if (w.CurrentLanguage[0] && strncasecmp(line, w.CurrentLanguage, std::strlen(w.CurrentLanguage)) == 0) {
            SendMessage(list, CB_SETCURSEL, i, 0);
            break;
        }
    }
}

void Open(HWND dialog) {
    SetupState& s = Setup();
    // 1. The language file of the current folder.
    if (FILE* f = std::fopen("CurrentLanguage.dat", "rb")) {
        std::fclose(f);
    } else if (FILE* out = std::fopen("CurrentLanguage.dat", "wb")) {
        char language[30] = {};
        GetPrivateProfileString("language", "CurrentLanguage", "English", language, sizeof language, TeskIniFile());
        std::fputs(language, out);
        std::fclose(out);
    }
    // 2.
    s.com1Reserved = static_cast<int>(GetPrivateProfileInt("PPC", "iZRMSetup", -1, TeskIniFile())) != -1;
    s.routerStyle = GetPrivateProfileInt("Router", "RouterStyle", 0, GetINIFullPath("MLNK.INI")) != 0;
    // 3, 4.
    InitDialogWindow(s.instance, dialog, IDD_SETTINGS, 0);
    if (s.zrmmMode) {
        for (int id : {3, 4}) {
            ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            EnableWindow(GetDlgItem(dialog, id), FALSE);
        }
    } else {
        for (int id : {50, 354, 2514}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    }
    // 5, 6.
    SetupReadConfig(s.work, s.defaults, dialog);
    SetupConfig& w = s.work;
    // 7.
    SetDlgItemText(dialog, 301, w.PCNet);
    SetDlgItemText(dialog, 302, w.PCNode);
    if (!s.zrmmMode) EnableWindow(GetDlgItem(dialog, 2514), w.Lines[20].Port || w.Lines[30].Port);
    Check(dialog, 307, w.AlarmSound);
    SetNumber(dialog, 308, w.AlarmBeepLength);
    SetNumber(dialog, 306, w.HistoricalData);
    EnableWindow(GetDlgItem(dialog, 312), w.AlarmSound != 0);
    EnableWindow(GetDlgItem(dialog, 308), w.AlarmSound != 0);
    Check(dialog, 304, w.AlarmPrint);
    Check(dialog, 305, w.AlarmAcknoPrint);
    Check(dialog, 310, w.PrnSpChanges);
    Check(dialog, 325, w.PrintLogonLogoff);
    SetNumber(dialog, 309, w.PrintJobDistance);
    Check(dialog, 327, w.UseCallback);
    Check(dialog, 328, w.bStartWithNewPage);
    FillLanguages(dialog, w);
    HWND fonts = GetDlgItem(dialog, 313);
    for (int t : {500, 501, 502}) Add(fonts, SetupText(t));
    w.FontStyle = static_cast<uint8_t>(GetPrivateProfileInt("Fonts", "FontStyle", 0, TeskIniFile()));
    SendMessage(fonts, CB_SETCURSEL, w.FontStyle, 0);
    HWND seps = GetDlgItem(dialog, 334);
    char delimiters[63] = {};
    GetPrivateProfileString("Advanced", "Delimiters", "\xA6,", delimiters, sizeof delimiters, GetINIFullPath("MLNK.INI"));
    const char current = ReadSeparator("Router", "Line0");
    int selected = 0;
    for (int i = 0; delimiters[i]; ++i) {
        Add(seps, std::string(1, delimiters[i]));
        if (delimiters[i] == current && selected == 0 && current) selected = i;
    }
    SendMessage(seps, CB_SETCURSEL, selected, 0);
    Check(dialog, 411, w.AutoStart);
    for (int id : {412, 5028}) {
        HWND list = GetDlgItem(dialog, id);
        for (int v = 0; v <= 120; v += 10) Add(list, std::to_string(v));
    }
    w.AutoStartDelay = static_cast<uint8_t>(GetPrivateProfileInt("Systeminfo", "AutostartDelay", 10, TeskIniFile()));
    SendMessage(GetDlgItem(dialog, 412), CB_SETCURSEL, w.AutoStartDelay / 10, 0);
    for (int i = 0; i <= 12; ++i)
        if (std::to_string(i * 10).rfind(std::to_string(w.CyclicDelay), 0) == 0) {
            SendMessage(GetDlgItem(dialog, 5028), CB_SETCURSEL, i, 0);
            break;
        }
    // 8.
    SetFocus(GetDlgItem(dialog, IDOK));
    s.setupChanged = false;
}

// OK: the values into the working record; false keeps the dialog open.
bool Save(HWND dialog) {
    SetupConfig& w = Setup().work;
    char net[4] = {}, node[4] = {};
    GetDlgItemText(dialog, 301, net, sizeof net);
    GetDlgItemText(dialog, 302, node, sizeof node);
    if (!net[0] || !node[0]) {
        SetupWarning(22);
        SetFocus(GetDlgItem(dialog, !net[0] ? 301 : 302));
        return false;
    }
    // A value outside its range is not taken.
    if (RefuseOutOfRange(dialog, {{301, 0, 255}, {302, 1, 125}, {306, 0, 999}, {308, 0, 10}, {309, 1, 20}})) return false;
    std::snprintf(w.PCNet, sizeof w.PCNet, "%s", net);
    std::snprintf(w.PCNode, sizeof w.PCNode, "%s", node);
    w.AlarmSound = static_cast<int16_t>(Checked(dialog, 307));
    w.AlarmBeepLength = static_cast<int16_t>(Number(dialog, 308));
    w.HistoricalData = static_cast<int16_t>(Number(dialog, 306));
    w.AlarmPrint = Checked(dialog, 304);
    w.AlarmAcknoPrint = Checked(dialog, 305);
    w.PrnSpChanges = Checked(dialog, 310);
    w.PrintJobDistance = static_cast<int16_t>(Number(dialog, 309));
    w.PrintLogonLogoff = Checked(dialog, 325);
    w.UseCallback = Checked(dialog, 327);
    w.bStartWithNewPage = Checked(dialog, 328);
    // A list that shows no line leaves its setting as it was read: what the
    // dialog could not show is not written away.
    auto selected = [&](int id) {
        const LRESULT i = SendMessage(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
        return i < 0 ? -1 : static_cast<int>(i);
    };
    if (selected(323) >= 0) GetDlgItemText(dialog, 323, w.CurrentLanguage, 25);
    ZRTrace("%s", w.CurrentLanguage);
    w.AutoStart = Checked(dialog, 411);
    if (selected(412) >= 0) w.AutoStartDelay = static_cast<uint8_t>(selected(412) * 10);
    if (selected(5028) >= 0) w.CyclicDelay = static_cast<uint8_t>(selected(5028) * 10);
    w.DisplayComWindow = Checked(dialog, 221);
    if (selected(313) >= 0) w.FontStyle = static_cast<uint8_t>(selected(313));
    char sep[4] = {};
    GetDlgItemText(dialog, 334, sep, sizeof sep);
    if (sep[0]) w.FieldSeparator = sep[0];
    return true;
}

void Sub(HWND dialog, int templ) {
    if (!SetupSubDialogProc(templ)) return;
    ShowWindow(dialog, SW_HIDE);
    DialogBox(Setup().instance, MAKEINTRESOURCE(templ), dialog, SetupSubDialogProc(templ));
    ShowWindow(dialog, SW_SHOW);
}

}  // namespace

DLGPROC SetupSubDialogProc(int templateId) {
    switch (templateId) {
        case IDD_PORT:
        case IDD_PORT_ZRMM: return wsPortDlg;
        case IDD_ROUTER: return wsRouterDlg;
        case IDD_ADVANCED: return wsAdvancedDlg;
        case IDD_PRINT: return SetupPrintDialog;
        default: return nullptr;
    }
}

INT_PTR CALLBACK wsSetupDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    SetupState& s = Setup();
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            Open(dialog);
            return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            const bool visible = IsWindowVisible(dialog);
            switch (id) {
                case 301:
                case 302:
                    if (code == EN_UPDATE && visible) {
                        s.setupChanged = true;
                        InputCheck(dialog, id);
                    }
                    return TRUE;
                case 306:
                case 308:
                case 309:
                    if (code == EN_KILLFOCUS && visible) {
                        s.restartNeeded = s.setupChanged = true;
                        InputCheck(dialog, id);
                    }
                    return TRUE;
                case 304:
                case 305:
                case 307:
                case 327:
                case 328:
                    if (code == BN_CLICKED) {
                        s.restartNeeded = s.setupChanged = true;
                        if (id == 307) {
                            EnableWindow(GetDlgItem(dialog, 312), Checked(dialog, 307));
                            EnableWindow(GetDlgItem(dialog, 308), Checked(dialog, 307));
                        }
                    }
                    return TRUE;
                case 310:
                case 325:
                    if (code == BN_CLICKED) s.setupChanged = true;
                    return TRUE;
                case 323:
                    if (code == CBN_SELCHANGE) s.restartNeeded = s.setupChanged = true;
                    return TRUE;
                case 2515: Sub(dialog, s.zrmmMode ? 6001 : 5001); return TRUE;
                case 2514: Sub(dialog, 5000); return TRUE;
                case 4: Sub(dialog, 5003); return TRUE;
                case 3: Sub(dialog, 5004); return TRUE;
                case IDOK:
                    if (Save(dialog)) {
                        if (s.setupChanged) SetupEventEntry();
                        EndDialog(dialog, 1);
                    }
                    return TRUE;
                case IDCANCEL:
                    CancelOrAsk(dialog, s.setupChanged, 185, [dialog] {
                        if (Save(dialog)) {
                            SetupEventEntry();
                            EndDialog(dialog, 1);
                        }
                    });
                    return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
