#include "ExtLogSelection.h"
#include <zrplatform/tz.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "CommonHelpers.h"
#include "ExportFile.h"
#include "Frame.h"
#include "GraphView.h"
#include "LogExporter.h"
#include "LogImport.h"
#include "LogLoader.h"
#include "LogTree.h"
#include "Period.h"
#include "Printing.h"
#include "SelectLog.h"
#include "Settings.h"
#include "UserLists.h"
#include "ZR32.h"
#include "ZRTexts.h"

void LinkHistviewResources();

HWND g_ExtLogSelection = nullptr;

namespace {

struct State {
    int modeId = 101;
    uint16_t source = IDC_LOGTREE;
    HTREEITEM current = nullptr;
    int lastLine = -1;
} g_state;

HWND Tree(HWND d) { return GetDlgItem(d, IDC_LOGTREE); }
int Kind() { return GetTableKind(g_DbSelect); }

int64_t Now() {
    time_t now = time(nullptr);
    struct tm t {};
    zrm_localtime(&now, &t);
    t.tm_sec = 0;
    return SecondsSince1970(&t);
}

void ComputeTimes() {
    if (PeriodKind == PERIOD_USER) ReadPeriodTimes(&PeriodStart, &PeriodEnd);
    else PeriodWindowNow(PeriodKind, g_state.modeId == 101 ? 64 : PERIOD_PREVIOUS, &PeriodStart, &PeriodEnd);
    EnablePeriodPickers(PeriodKind == PERIOD_USER);
    ShowPeriodInPickers(PeriodStart, PeriodEnd);
}

void RefillTree(HWND d) {
    SendMessage(Tree(d), WM_SETREDRAW, FALSE, 0);
    SendMessage(Tree(d), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    SendMessage(Tree(d), WM_SETREDRAW, TRUE, 0);
    ChangeDatabaseChoice(d, g_DbSelect, 1);
}

// Steps 2 and 3 of the action and of the scroll bar: false (times reset) when invalid.
bool ValidTimes(HWND d) {
    int text = 0;
    if (PeriodStart <= 0 || PeriodEnd <= 0) text = 1131;
    else if (PeriodStart >= PeriodEnd) text = 1129;
    if (!text) return true;
    char message[160] = {}, caption[80] = {};
    ZRGetStringTxtTaskName("HISTVIEW", text, message, sizeof message);
    ZRGetStringTxtTaskName("HISTVIEW", 1130, caption, sizeof caption);
    if (!message[0]) LoadTextString(d, nullptr, text, message, sizeof message);
    if (!caption[0]) LoadTextString(d, nullptr, 1130, caption, sizeof caption);
    MessageBox(d, message, caption, MB_OK | MB_ICONEXCLAMATION);
    PeriodStart = PeriodEnd = Now();
    WritePeriodTimes(PeriodStart, PeriodEnd);
    ShowPeriodInPickers(PeriodStart, PeriodEnd);
    return false;
}

// The import of the file named in the dialog, then the tree of the database it filled.
void ImportChosenFile(HWND d) {
    if (ImportRunning()) return;
    if (ImportLogFile(d, IDC_IMPORTLIST) != 0) RefillTree(d);
}

void Action(HWND d) {
    g_SelectionTitle[0] = 0;
    PeriodKind = static_cast<uint16_t>(GetPeriodChoice(d, 111, 2));
    if (PeriodKind == PERIOD_USER) ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
    if (!ValidTimes(d)) return;
    WritePeriodTimes(PeriodStart, PeriodEnd);
    EnableWindow(d, FALSE);
    if (g_state.modeId == 101) {
        if (g_state.source == IDC_LOGTREE) CollectCheckedParameters(Tree(d), 1);
        else LoadUserListSelection(d);
        if (PeriodKind == PERIOD_USER) ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
        OpenGraphFromSelection(d, Kind() == 0 ? 0 : 1, PeriodStart, PeriodEnd, 101);
    }
    if (g_state.modeId == 102 || g_state.modeId == 103) DispatchPrintOrExport(d, PeriodKind, PeriodStart, PeriodEnd);
    if (g_state.modeId == 106) {
        if (g_state.source != IDC_LOGTREE) {
            ImportChosenFile(d);
        } else {
            CollectCheckedParameters(Tree(d), 1);
            PeriodWindowNow(PeriodKind, 64, &PeriodStart, &PeriodEnd);
            OpenGraphFromSelection(d, Kind() == 0 ? 0 : 1, PeriodStart, PeriodEnd, 106);
        }
    }
    if (g_state.modeId != 103) EnableWindow(d, TRUE);
}

void ListChosen(HWND d, int id) {
    g_state.source = static_cast<uint16_t>(id);
    HWND list = GetDlgItem(d, id);
    const int line = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (line == g_state.lastLine) return;
    g_state.lastLine = line;
    EnableWindow(GetDlgItem(d, 3), line >= 0);
    ShowUserListFields(d, list);
    const uint8_t index = LoadUserListSelection(d);
    SetDbSelect(index);
    SendDlgItemMessage(d, 110, CB_SETCURSEL, index, 0);
    RefillTree(d);
    CheckListEntriesInTree(Tree(d));
}

void TreeNotify(HWND d, const NMHDR* n) {
    SetDbSelect(static_cast<uint8_t>(SendDlgItemMessage(d, 110, CB_GETCURSEL, 0, 0) < 0 ? g_DbSelect
                                                                                          : SendDlgItemMessage(d, 110, CB_GETCURSEL, 0, 0)));
    if (n->code == NM_CLICK) {
        g_state.source = IDC_LOGTREE;
        HTREEITEM item = TreeHitTest(Tree(d), LastMouseClick.pt.x, LastMouseClick.pt.y);
        if (item) {
            g_state.current = item;
            if (Kind() == 0) FillFirstGenLogTree(d, item, 6);
            else FillSecondGenLogTree(d, item, 6);
        }
    } else if (n->code == NM_SETFOCUS) {
        g_state.current = TreeHitTest(Tree(d), LastMouseClick.pt.x, LastMouseClick.pt.y);
    } else if (n->code == NM_CUSTOMDRAW) {
        if (g_state.current && (LastMouseClick.pt.x || LastMouseClick.pt.y)) PropagateTreeCheck(Tree(d), g_state.current);
        ClearMouseClick();
    }
}

void Init(HWND d, int modeId) {
    g_ExtLogSelection = d;
    g_state = State{};
    g_state.modeId = modeId;
    // The log viewer imports the file named in it until a log is chosen in the tree.
    if (modeId == 106) g_state.source = IDC_IMPORTLIST;
    InitCommonControls();
    g_UserListBoxIndex = modeId == 106 ? 2 : (modeId == 102 || modeId == 103) ? 1 : 0;
    g_MouseClickHook = SetWindowsHookEx(WH_MOUSE, MouseClickHookProc, nullptr, 0);
    ReadCurveColors(0);
    // The pickers under the period choice, in the dialog's units (the template leaves them room).
    RECT pickers{256, 178, 0, 0};
    MapDialogRect(d, &pickers);
    CreatePeriodPickers(d, nullptr, pickers.left, pickers.top, WS_VISIBLE | WS_TABSTOP);
    FillDatabaseCombo(d, 110);
    int stops[2] = {80, 175};
    SendDlgItemMessage(d, 101, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    SendDlgItemMessage(d, 201, EM_LIMITTEXT, 16, 0);
    SendDlgItemMessage(d, 202, EM_LIMITTEXT, 30, 0);
    for (int i = 0; i < 3; ++i) ShowWindow(GetDlgItem(d, 101 + i), i == g_UserListBoxIndex ? SW_SHOW : SW_HIDE);
    SetDialogTexts(IDD_EXTLOGSEL, d);
    if (modeId == 102 || modeId == 103) {
        char text[32] = {};
        LoadTextString(d, nullptr, modeId == 102 ? 100 : 105, text, sizeof text);
        SetDlgItemText(d, IDOK, text);
    }
    FillPeriodCombo(d, 111, 2);
    PeriodKind = static_cast<uint16_t>(GetPeriodChoice(d, 111, 2));
    ComputeTimes();
    if (modeId == 106) {
        for (int id : {5, 6, 301, 110}) EnableWindow(GetDlgItem(d, id), FALSE);
        ShowWindow(GetDlgItem(d, 502), SW_HIDE);
        ShowWindow(GetDlgItem(d, 504), SW_SHOW);
        InitImportFileList(d);
    } else {
        FillUserListBox(d);
        if (modeId != 101) EnableWindow(GetDlgItem(d, 301), FALSE);
    }
    ChangeDatabaseChoice(d, g_DbSelect, 1);
    EnableWindow(GetDlgItem(d, IDCANCEL), TRUE);
}

}  // namespace

uint16_t GetSelectionSource() { return g_state.source; }

void ReadPeriodTimes(int64_t* from, int64_t* to) {
    time_t now = time(nullptr);
    struct tm local {};
    zrm_localtime(&now, &local);
    char def[24];
    std::snprintf(def, sizeof def, "%i-12-31 23:59", local.tm_year + 1900);
    auto parse = [](const std::string& text) {
        auto part = [&](size_t at, size_t n) { return text.size() > at ? std::atoi(text.substr(at, n).c_str()) : 0; };
        struct tm t {};
        int year = part(0, 4);
        if (year < 1900) year += 1900;
        t.tm_year = year - 1900;
        t.tm_mon = part(5, 2) - 1;
        t.tm_mday = part(8, 2);
        t.tm_hour = part(11, 2);
        t.tm_min = part(14, 2);
        // Wall-clock counts, as every other time of the program.
        return static_cast<int64_t>(SecondsSince1970(&t));
    };
    *from = parse(HistviewText("FromTime", "2005-01-01 00:00", 16));
    *to = parse(HistviewText("ToTime", def, 16));
}

void WritePeriodTimes(int64_t from, int64_t to) {
    for (int i = 0; i < 2; ++i) {
        struct tm t {};
        BreakDownSeconds(i == 0 ? from : to, &t);
        char text[80];
        std::snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min);
        WriteHistviewText(i == 0 ? "FromTime" : "ToTime", text);
    }
}

void ChangeDatabaseChoice(HWND d, int index, int levels) {
    HWND tree = Tree(d);
    SendMessage(tree, WM_SETREDRAW, FALSE, 0);
    SetDbSelect(static_cast<uint8_t>(index));
    if (GetTableKind(static_cast<uint8_t>(index)) == 0) FillFirstGenLogTree(d, nullptr, levels);
    else FillSecondGenLogTree(d, nullptr, levels);
    SendMessage(tree, WM_SETREDRAW, TRUE, 0);
}

void SelectDatabaseChoice(int index) {
    if (g_ExtLogSelection) SendDlgItemMessage(g_ExtLogSelection, 110, CB_SETCURSEL, index, 0);
}

HWND CreateExtLogSelection(HWND owner, int modeId) {
    // One dialog at a time.
    if (g_ExtLogSelection && IsWindow(g_ExtLogSelection)) return g_ExtLogSelection;
    LinkHistviewResources();
    return CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_EXTLOGSEL), owner, ExtLogSelectionDlgProc, modeId);
}

INT_PTR CALLBACK ExtLogSelectionDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: Init(d, static_cast<int>(lParam)); return TRUE;
    case WM_MOUSEACTIVATE:
        // The hook over the program's own windows is not lost as a low-level
        // one can be: it is installed again only when it is missing, never
        // replaced while a click passes through it.
        if (!LastMouseClick.pt.x && !LastMouseClick.pt.y && !g_MouseClickHook)
            g_MouseClickHook = SetWindowsHookEx(WH_MOUSE, MouseClickHookProc, nullptr, 0);
        return FALSE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->idFrom == IDC_LOGTREE) TreeNotify(d, n);
        return FALSE;
    }
    case WM_VSCROLL: {
        const int code = LOWORD(wParam);
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(d, 305) || (code != SB_LINEUP && code != SB_LINEDOWN)) return FALSE;
        PeriodKind = static_cast<uint16_t>(GetPeriodChoice(d, 111, 2));
        if (PeriodKind == PERIOD_USER) ReadPeriodFromPickers(&PeriodStart, &PeriodEnd);
        if (!ValidTimes(d)) return TRUE;
        StepPeriodWindow(PeriodKind, &PeriodStart, &PeriodEnd, code == SB_LINEDOWN ? 1 : 0);
        ShowPeriodInPickers(PeriodStart, PeriodEnd);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            Action(d);
            return TRUE;
        case IDCANCEL:
            if (PeriodKind == PERIOD_USER) {
                int64_t from = 0, to = 0;
                ReadPeriodFromPickers(&from, &to);
                if (from >= 0 && to >= 0) WritePeriodTimes(from, to);
                else WritePeriodTimes(Now(), Now());
            }
            if (g_MouseClickHook) UnhookWindowsHookEx(g_MouseClickHook);
            g_MouseClickHook = nullptr;
            if (g_MainWindow) PostMessage(g_MainWindow, WM_CLOSE, 0, 0);
            return TRUE;
        case 3:
            if (DeleteUserList(d)) {
                FillUserListBox(d);
                g_state.lastLine = -1;  // the lines are new
                HWND list = GetDlgItem(d, 101 + g_UserListBoxIndex);
                SendMessage(list, LB_SETCURSEL, 0, 0);
                ShowUserListFields(d, list);
            }
            return TRUE;
        case 5: {
            if ((CountCheckedParameters(Tree(d), 4) & 0xFFFF) > MAX_CURVES)
                ShowTextMessageCaption(d, 2005, 576, MB_OK | MB_ICONEXCLAMATION);
            const uint32_t r = CollectCheckedParameters(Tree(d), 4);
            SaveUserList(d, static_cast<int>(r & 0xFFFF), Kind());
            FillUserListBox(d);
            g_state.lastLine = -1;
            RefillTree(d);
            CheckListEntriesInTree(Tree(d));
            return TRUE;
        }
        case 6:
            DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_AUTOPRINT), d, AutoPrintSetupDlgProc, 0);
            return TRUE;
        case 103:
            if (g_state.modeId == 106) {
                if (code == LBN_SELCHANGE) {
                    g_state.source = IDC_IMPORTLIST;
                    SelectImportListEntry(d, IDC_IMPORTLIST);
                } else if (code == LBN_DBLCLK) {
                    Action(d);
                }
                return TRUE;
            }
            [[fallthrough]];
        case 101:
        case 102:
            if (code == LBN_SELCHANGE) ListChosen(d, id);
            else if (code == LBN_DBLCLK) Action(d);
            return TRUE;
        case 110:
            if (code == CBN_SELCHANGE) {
                SetDbSelect(static_cast<uint8_t>(SendDlgItemMessage(d, 110, CB_GETCURSEL, 0, 0)));
                RefillTree(d);
            }
            return TRUE;
        case 111:
            if (code == CBN_SELCHANGE) {
                PeriodKind = static_cast<uint16_t>(GetPeriodChoice(d, 111, 2));
                WriteHistviewText("iPeriodLogLst", std::to_string(PeriodKind).c_str());
                ComputeTimes();
            }
            return TRUE;
        case 301:
            if (SendMessage(GetDlgItem(d, 101 + g_UserListBoxIndex), LB_GETCURSEL, 0, 0) >= 0)
                SetUserListAutoPrint(d, IsDlgButtonChecked(d, 301) == BST_CHECKED);
            return TRUE;
        case 1020: UncheckAllTreeItems(Tree(d)); return TRUE;
        default: return FALSE;
        }
    }
    case WM_DESTROY:
        if (g_MouseClickHook) UnhookWindowsHookEx(g_MouseClickHook);
        g_MouseClickHook = nullptr;
        g_ExtLogSelection = nullptr;
        g_state = State{};  // nothing chosen in a dialog that is gone
        return FALSE;
    default: return FALSE;
    }
}

void DispatchPrintOrExport(HWND dialog, uint16_t code, int64_t start, int64_t end) {
    if (g_state.modeId == 102) {
        if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PRINT), dialog, PrintDlgProc, 0) != 0)
            PrintLogTables(dialog, start, end);
    } else {
        char name[16] = {};
        MakeExportFileName(name, code, start);
        if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_EXPORT), dialog, ExportFileDialogProc,
                           reinterpret_cast<LPARAM>(name)) == 1) {
            const int kind = GetTableKind(GetDbSelect());
            g_PrintCancelled = false;
            HWND progress = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_EXPORTPROGRESS), g_MainWindow,
                                              ExportProgressDialogProc, 0);
            if (ZRMExportLOG(g_ExportPath, g_MainWindow, dialog, progress, static_cast<int32_t>(start),
                             static_cast<int32_t>(start >> 32), static_cast<int32_t>(end), static_cast<int32_t>(end >> 32),
                             static_cast<int16_t>(GetSelectionSource()), static_cast<int16_t>(kind),
                             static_cast<int16_t>(code), nullptr) != 0) {
                // The export could not start: its window goes, the dialog comes back.
                if (progress) DestroyWindow(progress);
                EnableWindow(dialog, TRUE);
            }
        } else if (g_state.modeId == 103) {
            EnableWindow(dialog, TRUE);
        }
    }
    SetFocus(GetDlgItem(dialog, IDOK));
}
