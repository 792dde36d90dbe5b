// The auto-start lists of [load] and [run], run once while the menu starts,
// and the user's start module: started at sign-on and chosen in its dialog.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "BRUGER.h"
#include "CommonHelpers.h"
#include "DialogManager.h"
#include "Frontdesk.h"
#include "PlaceholderMessages.h"
#include "ZR32.h"
#include "ZRTBRUG.h"

namespace {

constexpr UINT_PTR kAutoStartTimer = 300;

// The version value this system reports in the old systems' form: the low
// word major 5 with minor 0x40 (bit 14), which the classes below count as
// the newest class (2K), so entries for the NT family and ALL start here.
constexpr DWORD kSystemVersion = 0x00004005;

// Where the lists stand between two timer messages. Each tick takes one small step: it reads an
// entry, or tests and starts the one that is pending. [load] is finished before [run] begins.
// There is one global state, so the dialog can run only once at a time.
struct AutoStart {
    int loads = 0, runs = 0;
    int loadCounter = 0, runCounter = 0;
    bool pending = false;
    bool pendingIsLoad = false;
    FrontdeskAutoStartEntry entry;
    long long due = 0;
};
AutoStart g_auto;

// Whole seconds in the form of milliseconds. An entry with a delay of 1500 read at second 100 is
// due at 101500 and starts at second 102.
long long NowMs() { return static_cast<long long>(std::time(nullptr)) * 1000; }

// The keys count from Prog1, because the callers raise their counter first. The buffer takes 49
// characters of the value. The delay counts from this moment, after the entry before it is done,
// so the delays of a list add up.
void ReadEntry(const char* section, int n, bool load) {
    char key[16];
    std::snprintf(key, sizeof key, "Prog%d", n);
    char value[50] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, Fd().iniPath.c_str());
    g_auto.entry = FrontdeskParseAutoStart(value);
    g_auto.due = NowMs() + g_auto.entry.delay;
    g_auto.pending = true;
    g_auto.pendingIsLoad = load;
}

INT_PTR CALLBACK AutoStartProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(Fd().instance, dlg, IDD_AUTOSTART, 0);
        g_auto = AutoStart{};
        // Without AntLoads or AntRuns ten numbers are tried. The count limits the key numbers, so
        // a gap in the numbering does not end the list.
        g_auto.loads = GetPrivateProfileInt("load", "AntLoads", 10, Fd().iniPath.c_str());
        g_auto.runs = GetPrivateProfileInt("run", "AntRuns", 10, Fd().iniPath.c_str());
        SetTimer(dlg, kAutoStartTimer, 100, nullptr);
        return TRUE;
    case WM_TIMER: {
        if (wParam != kAutoStartTimer) return FALSE;
        if (!g_auto.pending) {
            if (g_auto.loadCounter < g_auto.loads) ReadEntry("load", ++g_auto.loadCounter, true);
            else if (g_auto.runCounter < g_auto.runs) ReadEntry("run", ++g_auto.runCounter, false);
            else {
                KillTimer(dlg, kAutoStartTimer);
                EndDialog(dlg, 1);
            }
            return TRUE;
        }
        SetDlgItemText(dlg, 100, g_auto.entry.commandLine.c_str());
        // An entry for another system is dropped at once, without waiting for its delay.
        if (!FrontdeskOsWordSelects(g_auto.entry.osWord.c_str(), FrontdeskSystemClass(kSystemVersion))) {
            g_auto.pending = false;
        } else if (NowMs() > g_auto.due) {
            // Programs of [load] start minimised and without taking the focus, those of [run] in a
            // normal window. WinExec does not wait for the program to end, so the next tick goes
            // on with the next entry.
            WinExec(g_auto.entry.commandLine.c_str(), g_auto.pendingIsLoad ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
            g_auto.pending = false;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// List, text field and comparison all get their titles here, so that they are cut alike at 99
// characters and can be compared as texts.
std::string TitleOf(int titleText) {
    char text[100] = {};
    LoadTextString(Fd().mainWindow, Fd().instance, titleText, text, sizeof text);
    return text;
}

// ---- the start-module dialog ----
BRUGER g_work{};  // the working copy of the user's row

void CloseStartModule(HWND main) {
    // The same three items that opening the dialog marks as changed.
    for (short id : {7, 1, 2}) DlgClearChanged(IDD_STARTMODULE, id);
    // The main window is enabled before the dialog closes; otherwise Windows could give the focus
    // to another program's window.
    EnableWindow(main, TRUE);
    DlgClose(IDD_STARTMODULE);
    FrontdeskEnableMenu(main);
}

}  // namespace

// Splits \"command,system word,delay\": \"calc.exe,WINNT,5000\" has its commas at 8 and 14 and
// gives calc.exe, WINNT and 5000. Blanks are not trimmed, and a command cannot contain a comma.
// Parts left out keep the defaults of the entry type; null counts as an empty text.
FrontdeskAutoStartEntry FrontdeskParseAutoStart(const char* value) {
    FrontdeskAutoStartEntry e;
    const std::string v = value ? value : "";
    const size_t c1 = v.find(',');
    e.commandLine = v.substr(0, std::min<size_t>(c1, 259));
    if (c1 == std::string::npos) return e;
    const size_t c2 = v.find(',', c1 + 1);
    e.osWord = v.substr(c1 + 1, std::min<size_t>(c2 == std::string::npos ? std::string::npos : c2 - c1 - 1, 14));
    if (c2 != std::string::npos) e.delay = std::atol(v.c_str() + c2 + 1);
    return e;
}

int FrontdeskSystemClass(DWORD version) {
    const unsigned low = version & 0xFFFF;
    // The low word has the major version in its low byte. Swapping the bytes puts it in front, so
    // versions compare as numbers: 0x0B03 becomes 0x30B. For kSystemVersion this gives 0x540 with
    // bit 14 set and a high word of 0, so the tests fall through to 2000.
    const unsigned ver = (low & 0xFF) * 256 + (low >> 8);
    const unsigned high = version >> 16;
    const unsigned h = ((high & 0xFF) << 8) | (high >> 8);
    const bool bit14 = (version & 0x4000) != 0;
    if (ver <= 0x30B && !bit14) return 5;
    if (ver >= 0x35F && h == 7) return 95;
    if (ver >= 0x35F && h == 0x0A07) return 98;
    if (ver == 0x30A && bit14) return 4;
    if (ver >= 0x35F && bit14) return 2000;
    return 0;
}

// Compares the whole word without regard to case. An empty or unknown word selects nothing, and
// the classes 5 and 0 are reached by ALL alone.
bool FrontdeskOsWordSelects(const char* word, int systemClass) {
    std::string w = word ? word : "";
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w == "ALL") return true;
    if (w == "WIN9X") return systemClass == 95 || systemClass == 98;
    if (w == "WIN95") return systemClass == 95;
    if (w == "WIN98") return systemClass == 98;
    if (w == "WINNT") return systemClass == 4 || systemClass == 2000;
    if (w == "WINNT4") return systemClass == 4;
    if (w == "WIN2K") return systemClass == 2000;
    return false;
}

INT_PTR CALLBACK FrontdeskAutoStart(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return AutoStartProc(dlg, msg, wParam, lParam);
}

// The dialog is modal, so this returns when both lists are done.
void FrontdeskRunAutoStart(HWND owner) {
    DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_AUTOSTART), owner, FrontdeskAutoStart, 0);
}

void FrontdeskStartModule(HWND main) {
    ZRTBRUG user{};
    if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) != 0) return;
    // A start module of 0 means that the user has none; a command no longer in the table is passed
    // over quietly too.
    const FrontdeskCommandRow* row = user.iOpstart ? FrontdeskFindCommandRow(Fd().mode, user.iOpstart) : nullptr;
    if (!row) return;
    // A right of -1 means that none is needed, and the order of the test keeps -1 away from
    // CheckFunctionRight, where 0 means granted.
    if (row->right == -1 || CheckFunctionRight(static_cast<short>(row->right)) == 0) {
        // Posted rather than sent, so the module starts from the message loop after this function
        // has returned, like a choice in the menu.
        PostMessage(main, WM_COMMAND, static_cast<WPARAM>(row->command), 0);
    } else {
        const std::string title = TitleOf(row->titleText);
        ShowPlaceholderMessage(TXT_NO_AUTHORIZATION, 1, title.c_str());
    }
}

int FrontdeskOpenStartModule(HWND main, int next) {
    // The return value is the menu's next state; a refused call gives back the present one.
    if (FrontdeskRunningProgramCheck(IDM_STARTMODULE)) return Fd().state;
    EnableWindow(main, FALSE);
    FrontdeskGreyMenu(main);
    DlgClose(IDD_STARTMODULE);
    DlgOpen(IDD_STARTMODULE, kDlgOpenCentred);
    HWND dlg = DlgWindowOfTemplate(IDD_STARTMODULE);
    if (!dlg) return next;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ZRTBRUG user{};
    // Emptied first, so that a failed read does not leave the previous row in the working copy.
    g_work = BRUGER{};
    short rc = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    if (rc != 0) FrontdeskDatabaseError(rc, "ZRTBRUG", "FRONTDESK008S");
    else if ((rc = FrontdeskReadUser(user.szBrugInit, g_work)) != 0) FrontdeskDatabaseError(rc, "BRUGER", "FRONTDESK008S");
    for (short id : {7, 1, 2}) DlgMarkChanged(main, IDD_STARTMODULE, id);
    DlgItemRedraw(IDD_STARTMODULE, 7, 0);
    const std::vector<FrontdeskCommandRow>& table = FrontdeskCommandTable(Fd().mode);
    // A row with command -1 ends the table, and at most 48 rows are looked at. Accepting a choice
    // uses the same limits.
    for (size_t i = 0; i < table.size() && i < 48 && table[i].command != -1; ++i) {
        const FrontdeskCommandRow& r = table[i];
        if (r.notStartModule != 0) continue;
        // The right is checked against the table's bounds before it is used as an index into the
        // user's own rights.
        if (r.right != -1 && !(r.right >= 0 && r.right < kUserRightCount && g_work.iFktAutTb[r.right] == 1)) continue;
        DlgListOp(IDD_STARTMODULE, 7, 0, TitleOf(r.titleText).c_str(), 1);
    }
    DlgItemRedraw(IDD_STARTMODULE, 7, 1);
    if (const FrontdeskCommandRow* own = g_work.iOpstart ? FrontdeskFindCommandRow(Fd().mode, g_work.iOpstart) : nullptr) {
        const std::string title = TitleOf(own->titleText);
        // Searches from the top for the whole title. If the user's module is not in the list,
        // nothing is selected and the text field is left alone.
        const LRESULT at = SendDlgItemMessage(dlg, 7, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(title.c_str()));
        if (at != LB_ERR) {
            SendDlgItemMessage(dlg, 7, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            SetDlgItemText(dlg, 3, title.c_str());
        }
    }
    SetFocus(GetDlgItem(dlg, 3));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return next;
}

void FrontdeskStartModuleCopy() {
    HWND dlg = DlgWindowOfTemplate(IDD_STARTMODULE);
    if (!dlg) return;
    const LRESULT sel = SendDlgItemMessage(dlg, 7, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    char text[100] = {};
    SendDlgItemMessage(dlg, 7, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    SetDlgItemText(dlg, 3, text);
}

int FrontdeskStartModuleAccept(HWND main, int next) {
    HWND dlg = DlgWindowOfTemplate(IDD_STARTMODULE);
    // Without a selection the state is unchanged and the dialog stays open.
    if (!dlg || SendDlgItemMessage(dlg, 7, LB_GETCURSEL, 0, 0) == LB_ERR) return Fd().state;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    FrontdeskStartModuleCopy();
    char chosen[100] = {};
    GetDlgItemText(dlg, 3, chosen, sizeof chosen);
    const std::vector<FrontdeskCommandRow>& table = FrontdeskCommandTable(Fd().mode);
    for (size_t i = 0; i < table.size() && i < 48 && table[i].command != -1; ++i)
        if (TitleOf(table[i].titleText) == chosen) {
            g_work.iOpstart = static_cast<int16_t>(table[i].command);
            break;
        }
    // A start parameter set for the former module must not go along with the new one.
    std::memset(g_work.szStartParm, 0, sizeof g_work.szStartParm);
    // The row is read again for its password alone; the other fields are written as they were when
    // the dialog opened, apart from the new module. If the read fails, nothing is written; the
    // error is shown and the dialog closes all the same.
    BRUGER current{};
    short rc = FrontdeskReadUser(g_work.szBrugInit, current);
    if (rc == 0) {
        // The stored password stays as the table holds it.
        std::memcpy(g_work.szNglOrd, current.szNglOrd, sizeof g_work.szNglOrd);
        rc = DbUpdateC("BRUGER", 0, &g_work, sizeof g_work);
    }
    if (rc != 0) FrontdeskDatabaseError(rc, "BRUGER", "FRONTDESK008S");
    CloseStartModule(main);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return next;
}

// The choice was made in the working copy or the text field at most, and the next opening reads
// the row afresh, so nothing has to be undone.
void FrontdeskStartModuleCancel(HWND main) { CloseStartModule(main); }
