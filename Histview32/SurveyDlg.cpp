// The "Print Graph Survey" dialog (template 300): units, log type, period,
// what to print and how many logs a page.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "CommonHelpers.h"
#include "ExtLogSelection.h"
#include "Frame.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"
#include "SelectLog.h"
#include "Settings.h"
#include "SqlText.h"
#include "Survey.h"
#include "ZR2LOGDF.h"
#include "ZR32.h"
#include "ZRLOG.h"

void LinkHistviewResources();

// Set by Init and cleared on WM_DESTROY; it keeps the dialog to one instance and lets
// SurveyPeriodCode read the period box from outside.
HWND g_SurveyDialog = nullptr;

namespace {

// Logs per page, kept from 1 to 10 by LoadMaxViews and by the arrows of bar 309.
int g_maxViews = 10;
// Replaces the address "255:255" in the unit list, so Init reads it before filling that list.
char g_pcAddress[8] = {};

HWND Units(HWND d) { return GetDlgItem(d, IDC_SURVEY_UNITS); }

int Code(HWND d) { return GetPeriodChoice(d, 111, 1); }

// Step 7 of the start and the period box: the stored user period, or the last complete period.
void TakePeriod(HWND d) {
    const int code = Code(d);
    // Code 4 stands for PERIOD_USER and takes the stored times, with the pickers open for input.
    // Other codes serve directly as the period kind, and their window is worked out from the
    // current time.
    if (code == 4) {
        ReadPeriodTimes(&PeriodStart, &PeriodEnd);
        EnablePeriodPickers(TRUE);
        PeriodKind = PERIOD_USER;
    } else {
        PeriodKind = static_cast<uint16_t>(code);
        PeriodWindowNow(static_cast<uint16_t>(code), PERIOD_PREVIOUS, &PeriodStart, &PeriodEnd);
        EnablePeriodPickers(FALSE);
    }
    ShowPeriodInPickers(PeriodStart, PeriodEnd);
}

// Serves both the unit list and combo box 103. CBN_SELCHANGE has the same value as LBN_SELCHANGE,
// so a new log type refreshes the buttons too.
void UpdateButtons(HWND d, int notification) {
    if (notification == LBN_SELCHANGE) SetCancelCloseText(d, IDC_SURVEY_UNITS);
    if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK)
        EnableWindow(GetDlgItem(d, IDOK), SendMessage(Units(d), LB_GETSELCOUNT, 0, 0) > 0);
}

// Fills the list in one of two ways, depending on whether the first log table is ZRLOG itself or
// an import table.
void FillFirstGenUnits(HWND d) {
    HWND list = Units(d);
    int stop = 150;
    SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const char* table = LogTableList[0];
    auto add = [&](const ZRLOG& r) {
        // The field may use all 8 bytes without a terminator, so the length is bounded.
        std::string address(r.szZRASysAdr, strnlen(r.szZRASysAdr, 8));
        if (address == "255:255") address = g_pcAddress;
        char line[96];
        // The address is padded to 7 characters and the name to 16; the log type follows a tab and
        // lands in the column set by LB_SETTABSTOPS.
        std::snprintf(line, sizeof line, "%-7s,  %-16s\t%-d", address.c_str(),
                      std::string(r.u_LogStmDat.szZRAIdCode, strnlen(r.u_LogStmDat.szZRAIdCode, 17)).c_str(),
                      r.byLogType);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    };
    ZRLOG r{};
    if (strcasecmp(table, "ZRLOG") == 0) {
        // One line per gateway identification.
        bool ok = ReadWhere(table, nullptr, 0, &r, sizeof r, DbOpGetGreaterOrEqual,
                            "where byRecType = 0 group BY u_LogStmdat_szZRAIdCode") == 0;
        // The first read runs the query and DbOpGetNext walks its result; any nonzero status ends
        // the loop, so an empty result adds no line.
        for (; ok; ok = DbGetC(table, 0, nullptr, 0, &r, sizeof r, DbOpGetNext, 0) == 0) add(r);
        return;
    }
    // The import table: each network's first head; the PC's own logs once
    // per log type.
    std::string last;
    // The sort order matters: the loop compares a key only with the one before it, so equal keys
    // must be neighbours.
    bool ok = ReadWhere(table, nullptr, 0, &r, sizeof r, DbOpGetGreaterOrEqual,
                        "where byRecType = 0 AND lStartTime = 0 ORDER BY szZRASysAdr ASC, byLogType ASC") == 0;
    for (; ok; ok = DbGetC(table, 0, nullptr, 0, &r, sizeof r, DbOpGetNext, 0) == 0) {
        const std::string address(r.szZRASysAdr, strnlen(r.szZRASysAdr, 8));
        // A network is known by the first three characters of its address: "001:001" and "001:002"
        // both give "001", and only the first is listed. For "255:255" the log type is appended,
        // with types from 2 up sharing a 9, so types 0, 1, 2 and 3 give three lines.
        const std::string key = address == "255:255" ? address + std::to_string(r.byLogType < 2 ? r.byLogType : 9)
                                                     : address.substr(0, 3);
        if (key == last) continue;
        last = key;
        add(r);
    }
}

void FillSecondGenUnits(HWND d) {
    HWND list = Units(d);
    int stop = 150;
    SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    DbOpenC("ZR2LOGDF", -2);
    ZR2LOGDF r{};
    // The database choice picks the unit type here, and the order by address puts all records of a
    // unit next to each other.
    const std::string tail = "where u_stmdat_iustype = " + std::to_string(g_DbSelect == 2 ? 37 : 35) +
                             " AND byrectype = 0 ORDER BY uVirAddr ASC";
    // Starting at 0 also keeps a record with address 0 out of the list.
    uint32_t last = 0;
    bool ok = ReadWhere("ZR2LOGDF", nullptr, 0, &r, sizeof r, DbOpGetGreaterOrEqual, tail) == 0;
    for (; ok; ok = DbGetC("ZR2LOGDF", 0, nullptr, 0, &r, sizeof r, DbOpGetNext, 0) == 0) {
        PumpMessages();
        if (r.uVirAddr == last) continue;
        last = r.uVirAddr;
        const uint32_t v = r.uVirAddr;
        char line[128];
        // The address packs 6, 8, 8 and 10 bits from the top down. 0x04080403 splits into 1, 2, 1
        // and 3 and is shown as "01.002.001:0003".
        std::snprintf(line, sizeof line, "%02u.%03u.%03u:%04u,  %s", v >> 26, (v >> 18) & 0xFF, (v >> 10) & 0xFF,
                      v & 0x3FF, NarrowText(r.u_StmDat.szSiteName, 32).c_str());
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
}

// The order counts: the pickers must exist and box 111 must be filled before TakePeriod reads the
// choice and shows its times. The unit list comes last, as it needs the PC address.
void Init(HWND d) {
    g_SurveyDialog = d;
    LinkHistviewResources();
    InitCommonControls();
    CreatePeriodPickers(d, nullptr, 280, 40, WS_VISIBLE);
    EnablePeriodPickers(PeriodKind == PERIOD_USER);
    FillDatabaseCombo(d, 110);
    InitDialogWindow(nullptr, d, IDD_SURVEY, 0);
    ReadPcSystemAddress(g_pcAddress);
    // Nothing is selected yet; UpdateButtons enables OK once a unit is.
    EnableWindow(GetDlgItem(d, IDOK), FALSE);
    FillPeriodCombo(d, 111, 1);
    TakePeriod(d);
    FillLogTypeCombo(d, 103, "iHACCPLogType");
    g_maxViews = LoadMaxViews(d, 308);
    CheckDlgButton(d, 301, HistviewInt("iPrintInfo", 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, 304, HistviewInt("iPrintCurve", 1) ? BST_CHECKED : BST_UNCHECKED);
    FillSurveyUnitList(d, GetTableKind(g_DbSelect), g_DbSelect);
}

}  // namespace

// Without an open dialog the answer is 1.
int SurveyPeriodCode() { return g_SurveyDialog ? Code(g_SurveyDialog) : 1; }

int LoadMaxViews(HWND d, int editId) {
    int n = HistviewInt("iMaxView", 10);
    // A value outside the range becomes 10, not the nearest limit: both 0 and 25 give 10.
    if (n < 1 || n > 10) n = 10;
    if (HistviewInt("iMaxViewEnabled", 0) != 0) {
        SetDlgItemInt(d, editId, static_cast<UINT>(n), FALSE);
        SendDlgItemMessage(d, editId, EM_LIMITTEXT, 2, 0);
    } else {
        // When the option is off, the edit and its two companion controls are hidden, and the
        // number still applies.
        for (int id : {307, 308, 309}) ShowWindow(GetDlgItem(d, id), SW_HIDE);
    }
    return n;
}

void SaveSurveySettings(HWND d) {
    WriteHistviewText("iHACCPLogType", std::to_string(SendDlgItemMessage(d, 103, CB_GETCURSEL, 0, 0)).c_str());
    WriteHistviewText("iPeriodLogSvy", std::to_string(Code(d)).c_str());
    WriteHistviewText("iPrintInfo", IsDlgButtonChecked(d, 301) == BST_CHECKED ? "1" : "0");
    WriteHistviewText("iPrintCurve", IsDlgButtonChecked(d, 304) == BST_CHECKED ? "1" : "0");
    // GetDlgItemInt gives 0 when the edit holds no number; LoadMaxViews turns a stored 0 into 10
    // on the next start.
    WriteHistviewText("iMaxView", std::to_string(GetDlgItemInt(d, 308, nullptr, FALSE)).c_str());
}

void FillSurveyUnitList(HWND d, int kind, int) {
    // Kinds 1 and 2 share the second filler, which tells them apart by g_DbSelect.
    if (kind == 0) FillFirstGenUnits(d);
    else FillSecondGenUnits(d);
}

HWND CreateGraphSurveyDialog(HWND owner) {
    // An open dialog is returned instead of creating a second one; IsWindow rejects a handle whose
    // window is gone.
    if (g_SurveyDialog && IsWindow(g_SurveyDialog)) return g_SurveyDialog;
    LinkHistviewResources();
    // The dialog is modeless. WM_INITDIALOG runs inside this call, so g_SurveyDialog is already
    // set when it returns.
    return CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SURVEY), owner, GraphSurveyDlgProc, 0);
}

INT_PTR CALLBACK GraphSurveyDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: Init(d); return TRUE;
    case WM_VSCROLL: {
        const int code = LOWORD(wParam);
        HWND bar = reinterpret_cast<HWND>(lParam);
        if (bar == GetDlgItem(d, 305) && (code == SB_LINEUP || code == SB_LINEDOWN)) {
            int period = Code(d);
            if (period == 4) period = PERIOD_USER;
            // Times typed by the user exist only in the pickers until now, so they are fetched
            // before the step; otherwise it would start from the older window.
            if (period == PERIOD_USER) ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
            StepPeriodWindow(static_cast<uint16_t>(period), &PeriodStart, &PeriodEnd, code == SB_LINEDOWN ? 1 : 0);
            ShowPeriodInPickers(PeriodStart, PeriodEnd);
        } else if (bar == GetDlgItem(d, 309) && (code == SB_LINEUP || code == SB_LINEDOWN)) {
            g_maxViews += code == SB_LINEUP ? 1 : -1;
            // A step past a limit is taken back: 10 plus one gives 11 and returns to 10.
            if (g_maxViews < 1) g_maxViews += 1;
            if (g_maxViews > 10) g_maxViews -= 1;
            SetDlgItemInt(d, 308, static_cast<UINT>(g_maxViews), FALSE);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK: {
            int period = Code(d);
            // For the other codes PeriodStart and PeriodEnd already hold the window left by
            // TakePeriod or the arrows.
            if (period == 4) ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
            // An empty or reversed period is refused with a message, and the dialog stays open for
            // correction.
            if (PeriodEnd <= PeriodStart) {
                char text[128] = {}, caption[64] = {};
                LoadTextString(d, nullptr, 1129, text, sizeof text);
                LoadTextString(d, nullptr, 1130, caption, sizeof caption);
                MessageBox(d, text, caption, MB_OK);
                return FALSE;
            }
            PrintGraphSurvey(d, Units(d), PeriodStart, PeriodEnd);
            SetActiveWindow(d);
            return FALSE;
        }
        case IDCANCEL:
            // Works in two stages: with units selected it only clears the selection; with none it
            // saves the settings and closes the program's main window.
            if (SendMessage(Units(d), LB_GETSELCOUNT, 0, 0) > 0) {
                // Index -1 deselects every item. The list sends no LBN_SELCHANGE for changes made
                // by message, so OK is disabled here and the button text is refreshed below.
                SendMessage(Units(d), LB_SETSEL, FALSE, -1);
                EnableWindow(GetDlgItem(d, IDOK), FALSE);
                SetFocus(GetDlgItem(d, IDCANCEL));
            } else {
                SaveSurveySettings(d);
                if (Code(d) == 4) {
                    ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
                    // Keeps the user period for TakePeriod, which reads it back when code 4 is
                    // chosen.
                    WritePeriodTimes(PeriodStart, PeriodEnd);
                }
                if (g_MainWindow) PostMessage(g_MainWindow, WM_CLOSE, 0, 0);
            }
            SetCancelCloseText(d, IDC_SURVEY_UNITS);
            return FALSE;
        case 3: {
            // The setup works on a graph block of its own, freed afterwards.
            if (const uint32_t block = RegisterGraphBlock(CreateGraphData())) {
                GraphSetupParam p{block, 0, 0};
                // The call is modal and returns after the setup has closed, so the local `p` and
                // the block last as long as the setup uses them.
                DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_GRAPHSETUP), d, GraphSetupDlgProc, reinterpret_cast<LPARAM>(&p));
                FreeGraphBlock(block);
            }
            return FALSE;
        }
        case IDC_SURVEY_UNITS:
        case 103:
            UpdateButtons(d, code);
            return FALSE;
        case 110:
            if (code == CBN_SELCHANGE) {
                // The combo index is the DbSelect value. It must be set before the refill, because
                // both the table kind and the unit query depend on it.
                SetDbSelect(static_cast<uint8_t>(SendDlgItemMessage(d, 110, CB_GETCURSEL, 0, 0)));
                FillSurveyUnitList(d, GetTableKind(g_DbSelect), g_DbSelect);
            }
            return FALSE;
        case 111:
            if (code == CBN_SELCHANGE) {
                TakePeriod(d);
                WriteHistviewText("iPeriodLogSvy", std::to_string(Code(d) == 4 ? 5 : Code(d)).c_str());
            }
            return FALSE;
        default: return FALSE;
        }
    }
    case WM_DESTROY:
        // Clearing the handle lets CreateGraphSurveyDialog build a new dialog next time.
        if (g_SurveyDialog == d) g_SurveyDialog = nullptr;
        return FALSE;
    default: return FALSE;
    }
}
