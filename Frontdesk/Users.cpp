// Users: sign-on against BRUGER, the single ZRTBRUG row of the signed-on
// user, log-off, password change, the exit and the event rows of each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BRUGER.h"
#include "CommonHelpers.h"
#include "DialogManager.h"
#include "EVENTLOG.h"
#include "Frontdesk.h"
#include "PlaceholderMessages.h"
#include "ZR32.h"
#include "ZRPassword.h"
#include "ZRTBRUG.h"
#include "ZRWindowServices.h"

namespace {

constexpr UINT_PTR kGoodbyeTimer = 55;
constexpr int kGoodbyeTicks = 11;

// What happens after the event row is written.
enum class After { Nothing, SignOnAgain, ShutDown };

struct Users {
    BRUGER user{};          // the row of the last sign-on check
    ZRTBRUG signedOn{};     // the ZRTBRUG buffer: the row written or last read
    std::string lastName;   // for the good-bye dialog
    bool loggedOffBefore = false;
    bool exiting = false;
    After after = After::Nothing;
    std::string title, line1, line2;
    bool autostart = false;
    bool checked = false;   // the last sign-on check passed and was not used yet
    char newPassword[kUserPasswordMax + 1] = {};
    int failures = 0;       // sign-ons refused one after another
    int goodbyeTicks = -1;
};
Users& U() {
    static Users u;
    return u;
}

std::string Text(int number) {
    char text[256] = {};
    LoadTextString(Fd().mainWindow, Fd().instance, number, text, sizeof text);
    return text;
}

std::string TimeText(const char* dateTimeText) {
    DateTimeText t{};
    std::memcpy(&t, dateTimeText, sizeof t);
    char out[40];
    std::snprintf(out, sizeof out, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", t.szYear, t.szMonth, t.szDay, t.szHour,
                  t.szMinute, t.szSecond);
    return out;
}

std::string NowText() {
    char now[20] = {};
    GetNowText(now);
    return TimeText(now);
}

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Title and line 1 of an event of the user in the ZRTBRUG buffer.
void UserEventTexts(int titleText) {
    Users& u = U();
    u.title = Text(titleText);
    u.line1 = u.title + " " + Field(u.signedOn.szBrugNavn, sizeof u.signedOn.szBrugNavn) + " - " +
              Field(u.signedOn.szBrugInit, sizeof u.signedOn.szBrugInit) + ". ";
}

// Inserts an event row; a failure is not reported.
void InsertEventRow(const std::string& line, const char* initials) {
    EVENTLOG row{};
    row.byEventType = 1;
    GetNowText(row.dtTidStemp);
    std::snprintf(row.szEventTxt, sizeof row.szEventTxt, "%s", line.c_str());
    std::strncpy(row.szBrugInit, initials, sizeof row.szBrugInit - 1);
    if (DbOpenC("EVENTLOG", 0) == 0) {
        DbInsertC("EVENTLOG", 0, &row, sizeof row);
        DbCloseC("EVENTLOG");
    }
}

void PrintEvent() {
    if (GetPrivateProfileInt("systeminfo", "PrintLogonLogoff", 1, Fd().iniPath.c_str()) == 0) return;
    const int rc = Prnt000OpenPrinter(3, Fd().iniPath.c_str());
    if (rc != 0 && rc != 1) {
        ShowPlaceholderMessage(TXT_NO_PRINTER, 0);
        return;
    }
    const Users& u = U();
    Prnt000StartDoc(u.title.c_str());
    Prnt000PrintLine(u.line1.c_str(), static_cast<int>(u.line1.size()));
    Prnt000PrintLine(u.line2.c_str(), static_cast<int>(u.line2.size()));
    Prnt000EndDoc();
    Prnt000ClosePrinter();
}

// The shell the exit returns to: the program manager where there is one,
// else the desktop of the session.
bool ShellPresent() { return FindWindow("PROGMAN", nullptr) != nullptr || GetDesktopWindow() != nullptr; }

// Action 22: the event row of the texts ready, its printout, and what follows.
void WriteEventRow(HWND main) {
    Users& u = U();
    InsertEventRow(u.line1, u.signedOn.szBrugInit);
    PrintEvent();
    const After after = u.after;
    u.after = After::Nothing;
    if (after == After::ShutDown) {
        DrawMenuBar(main);
        if (ShellPresent()) PostMessage(main, FD_SHUTDOWN, 0, 0);
        else ShowPlaceholderMessage(TXT_NO_SHELL, 0);
    } else if (after == After::SignOnAgain) {
        PostMessage(main, WM_COMMAND, IDM_SIGNON, 0);
    }
}

void Focus(HWND dlg, int id) { SetFocus(GetDlgItem(dlg, id)); }

std::string ItemText(HWND dlg, int id, int chars) {
    std::string text(static_cast<size_t>(chars) + 1, '\0');
    GetDlgItemText(dlg, id, text.data(), chars + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

void LimitFields(HWND dlg, std::initializer_list<std::pair<int, int>> limits) {
    for (const auto& [id, chars] : limits) SendDlgItemMessage(dlg, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0);
}

bool PasswordMatches(const BRUGER& row, const std::string& typed) { return FrontdeskUserPasswordMatches(row, typed); }

// A refused sign-on: written to the event log, and every further refusal
// in a row waits longer before the dialog takes the next try.
void SignOnRefused(const std::string& initials) {
    Users& u = U();
    ++u.failures;
    InsertEventRow(Text(TXT_SIGNON_REFUSED) + " " + initials + ". ", initials.c_str());
    const int waitMs = std::min((u.failures - 1) * 500, 4000);
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

// Steps 1 to 4 of the sign-on check on the dialog: 900 or 901.
int CheckSignOn(HWND dlg) {
    Users& u = U();
    std::string password = ItemText(dlg, 5, kUserPasswordMax);
    const std::string initials = ItemText(dlg, 4, 8);
    u.autostart = IsDlgButtonChecked(dlg, 6) == BST_CHECKED;
    const short rc = FrontdeskReadUser(initials.c_str(), u.user);
    int result = FD_SIGNON_ACCEPTED;
    if (rc == DbStatusNoRow) {
        ShowPlaceholderMessage(TXT_UNKNOWN_INITIALS, 0);
        Focus(dlg, 4);
        SignOnRefused(initials);
        result = FD_SIGNON_REFUSED;
    } else if (rc != 0) {
        FrontdeskDatabaseError(rc, "BRUGER", "FRONTDESK002S");
        result = FD_SIGNON_REFUSED;
    } else if (!PasswordMatches(u.user, password)) {
        ShowPlaceholderMessage(TXT_UNKNOWN_PASSWORD, 0);
        Focus(dlg, 5);
        SignOnRefused(initials);
        result = FD_SIGNON_REFUSED;
    } else {
        u.failures = 0;
    }
    // Only a check that passed leaves its user for the sign-on to complete.
    u.checked = result == FD_SIGNON_ACCEPTED;
    if (!u.checked) u.user = BRUGER{};
    std::fill(password.begin(), password.end(), '\0');
    std::memset(u.user.szNglOrd, 0, sizeof u.user.szNglOrd);
    return result;
}

// Completes the sign-on of the user last checked: the ZRTBRUG row and the
// event row. False when the row could not be written: nobody is signed on.
bool CompleteSignOn(HWND main) {
    Users& u = U();
    if (!u.checked) return false;
    u.checked = false;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ZRPasResetALLPass();
    ZRTBRUG row{};
    std::memcpy(row.szBrugNavn, u.user.szBrugNavn, sizeof row.szBrugNavn);
    std::memcpy(row.szBrugInit, u.user.szBrugInit, sizeof row.szBrugInit);
    GetNowText(row.dtLogon);
    std::memcpy(row.iFktAutTb, u.user.iFktAutTb, sizeof row.iFktAutTb);
    row.iOpstart = u.user.iOpstart;
    row.iUserLevel = u.user.iUserLevel;
    std::memcpy(row.szStartParm, u.user.szStartParm, sizeof row.szStartParm);
    const short rc = DbInsertC("ZRTBRUG", 0, &row, sizeof row);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (rc != 0) {
        FrontdeskDatabaseError(rc, "ZRTBRUG", "FRONTDESK002S");
        return false;
    }
    u.signedOn = row;
    u.lastName = Field(row.szBrugNavn, sizeof row.szBrugNavn);
    UserEventTexts(TXT_LOGGED_ON);
    u.line2 = TimeText(row.dtLogon) + ".";
    u.after = After::Nothing;
    WriteEventRow(main);
    return true;
}

// Step 6 of completing the sign-on.
void AfterSignOn(HWND main) {
    WritePrivateProfileString("systeminfo", "autostart", U().autostart ? "1-" : "0-", Fd().iniPath.c_str());
    if (U().autostart) FrontdeskStartModule(main);
}

void PrepareSignOnDialog(HWND dlg) {
    SetChildFonts(dlg, 1);
    LimitFields(dlg, {{4, 8}, {5, kUserPasswordMax}});
    if (Fd().mode == 1) SetDlgItemText(dlg, 6, Text(TXT_PLANT_LIST).c_str());
    Focus(dlg, 4);
    const int autostart = GetPrivateProfileInt("systeminfo", "autostart", 0, Fd().iniPath.c_str());
    CheckDlgButton(dlg, 6, autostart ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK GoodbyeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    Users& u = U();
    auto end = [&] {
        KillTimer(dlg, kGoodbyeTimer);
        EndDialog(dlg, 1);
    };
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(Fd().instance, dlg, IDD_GOODBYE, 1);
        KeepWindowOnScreen(Fd().mainWindow, dlg);
        {
            RECT m{}, d{};
            GetWindowRect(Fd().mainWindow, &m);
            GetWindowRect(dlg, &d);
            SetWindowPos(dlg, nullptr, (m.left + m.right - (d.right - d.left)) / 2,
                         (m.top + m.bottom - (d.bottom - d.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        SetDlgItemText(dlg, 101, u.lastName.c_str());
        u.goodbyeTicks = -1;
        SetTimer(dlg, kGoodbyeTimer, 1000, nullptr);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const UINT picture = item->CtlID == 1 && (u.goodbyeTicks & 1) ? 2513 : 2519;
        TeskDrawButton(item, Fd().pictures, picture, 48);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam != kGoodbyeTimer) return FALSE;
        InvalidateRect(GetDlgItem(dlg, 1), nullptr, FALSE);
        if (++u.goodbyeTicks >= kGoodbyeTicks - 1) end();
        return TRUE;
    case WM_CLOSE:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_LBUTTONDOWN: end(); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK ModalSignOnProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(Fd().instance, dlg, IDD_SIGNON, 0);
        PrepareSignOnDialog(dlg);
        for (HWND b : Fd().buttons)
            if (b) ShowWindow(b, SW_HIDE);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (CheckSignOn(dlg) == FD_SIGNON_ACCEPTED && CompleteSignOn(Fd().mainWindow)) {
                FrontdeskEnableMenu(Fd().mainWindow);
                DrawMenuBar(Fd().mainWindow);
                EndDialog(dlg, 1);
                AfterSignOn(Fd().mainWindow);
            }
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

void CloseModuleDialog(short templateId) {
    DlgClearChanged(templateId, 1);
    DlgClearChanged(templateId, 2);
    DlgClose(templateId);
}

void GreyBar(HWND main, UINT last) {
    if (HMENU menu = GetMenu(main))
        for (UINT pos = 0; pos <= last; ++pos) EnableMenuItem(menu, pos, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(main);
}

// Reads the signed-on user, prepares the texts of the log-off event, posts
// 905 and deletes the row.
void EndUserRow(HWND main, int titleText) {
    Users& u = U();
    u.signedOn = ZRTBRUG{};
    const bool found = DbRelGetC("ZRTBRUG", 0, &u.signedOn, sizeof u.signedOn, DbOpGetFirst, 0) == 0;
    if (!found) u.signedOn = ZRTBRUG{};
    UserEventTexts(titleText);
    u.line2 = TimeText(u.signedOn.dtLogon) + " - " + NowText() + ".";
    PostMessage(main, FD_CHECK_RESULT, FD_EVENT_TEXT_READY, 0);
    if (found) DbDeleteC("ZRTBRUG", 0);
    FrontdeskGreyMenu(main);
}

// Step 1 of the log-off: false (text 13) while a program of the suite runs.
bool NoProgramRuns() {
    const bool runs = FrontdeskProgramRowExists();
    if (runs) ShowPlaceholderMessage(TXT_TERMINATE_ALL, 0);
    FrontdeskDeleteStaleRows();
    return !runs;
}

// Steps 2 to 5 of the log-off.
void LogOffSteps(HWND main, bool exit) {
    GreyBar(main, 7);
    FrontdeskArchiveCommand(main, IDM_DISCONNECT);
    ZRPasResetALLPass();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EndUserRow(main, exit ? TXT_CLOSE_DOWN : TXT_LOGGED_OFF);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

int OpenSignOn(HWND main, int next) {
    if (U().loggedOffBefore)
        DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_GOODBYE), main, GoodbyeProc, 0);
    if (DlgWindowOfTemplate(IDD_SIGNON)) return next;
    DlgOpen(IDD_SIGNON, kDlgOpenCentred);
    HWND dlg = DlgWindowOfTemplate(IDD_SIGNON);
    if (!dlg) return next;
    // The sign-on dialog stands above a splash that is still up, so its fields are seen.
    if (HWND splash = Fd().splash; splash && IsWindow(splash)) {
        SetWindowPos(splash, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(splash, dlg, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    PrepareSignOnDialog(dlg);
    DlgMarkChanged(main, IDD_SIGNON, 1);
    FrontdeskGreyMenu(main);
    return next;
}

int OpenPasswordChange(HWND main, int next) {
    if (FrontdeskRunningProgramCheck(IDM_PASSWORD)) return Fd().state;
    DlgOpen(IDD_PASSWORD, kDlgOpenCentred);
    HWND dlg = DlgWindowOfTemplate(IDD_PASSWORD);
    if (!dlg) return Fd().state;
    SetChildFonts(dlg, 1);
    LimitFields(dlg, {{5, kUserPasswordMax}, {3, kUserPasswordMax}, {7, kUserPasswordMax}});
    EnableWindow(main, FALSE);
    Focus(dlg, 5);
    DlgMarkChanged(main, IDD_PASSWORD, 1);
    DlgMarkChanged(main, IDD_PASSWORD, 2);
    FrontdeskGreyMenu(main);
    return next;
}

int CheckPassword(HWND dlg) {
    Users& u = U();
    ZRTBRUG signedOn{};
    short rc = DbRelGetC("ZRTBRUG", 0, &signedOn, sizeof signedOn, DbOpGetFirst, 0);
    if (rc != 0) {
        FrontdeskDatabaseError(rc, "ZRTBRUG", "FRONTDESK004S");
        return FD_PASSWORD_REFUSED;
    }
    u.signedOn = signedOn;
    BRUGER row{};
    rc = FrontdeskReadUser(signedOn.szBrugInit, row);
    std::string old = ItemText(dlg, 5, kUserPasswordMax);
    const bool oldRight = rc == 0 && PasswordMatches(row, old);
    std::fill(old.begin(), old.end(), '\0');
    std::memset(row.szNglOrd, 0, sizeof row.szNglOrd);
    if (!oldRight) {
        ShowPlaceholderMessage(TXT_UNKNOWN_PASSWORD, 0);
        Focus(dlg, 5);
        return FD_PASSWORD_REFUSED;
    }
    std::string fresh = ItemText(dlg, 3, kUserPasswordMax), retyped = ItemText(dlg, 7, kUserPasswordMax);
    int result = FD_PASSWORD_ACCEPTED;
    if (fresh != retyped) {
        ShowPlaceholderMessage(TXT_RETYPE_DIFFERS, 0);
        Focus(dlg, 7);
        result = FD_PASSWORD_REFUSED;
    } else if (fresh.size() < 3) {
        ShowPlaceholderMessage(TXT_PASSWORD_SHORT, 0);
        Focus(dlg, 3);
        result = FD_PASSWORD_REFUSED;
    } else if (fresh.find(' ') != std::string::npos) {
        ShowPlaceholderMessage(TXT_PASSWORD_BLANK, 0);
        Focus(dlg, 3);
        result = FD_PASSWORD_REFUSED;
    } else {
        std::snprintf(u.newPassword, sizeof u.newPassword, "%s", fresh.c_str());
    }
    std::fill(fresh.begin(), fresh.end(), '\0');
    std::fill(retyped.begin(), retyped.end(), '\0');
    return result;
}

// Action 7. On a failure the dialog stays open for another try (state 2).
int StorePassword(HWND main, int next) {
    Users& u = U();
    if (FrontdeskRunningProgramCheck(IDM_PASSWORD)) return 2;
    BRUGER row{};
    short rc = FrontdeskReadUser(u.signedOn.szBrugInit, row);
    if (rc == 0) {
        ScrambleUserPassword(u.newPassword, row.szNglOrd);
        rc = DbUpdateC("BRUGER", 0, &row, sizeof row);
    }
    std::memset(u.newPassword, 0, sizeof u.newPassword);
    std::memset(row.szNglOrd, 0, sizeof row.szNglOrd);
    if (rc != 0) {
        FrontdeskDatabaseError(rc, "BRUGER", "FRONTDESK004S");
        return 2;
    }
    EnableWindow(main, TRUE);
    ShowPlaceholderMessage(TXT_PASSWORD_ALTERED, 0);
    CloseModuleDialog(IDD_PASSWORD);
    FrontdeskEnableMenu(main);
    return next;
}

int Exit(HWND main, int next) {
    if (!FrontdeskCommandAllowed(IDM_EXIT)) return Fd().state;
    if (!NoProgramRuns()) return Fd().state;
    const std::string question = Text(TXT_EXIT_QUESTION);
    if (MessageBox(main, question.c_str(), "ZRM", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return Fd().state;
    TeskUninstallKeyMouseHooks();
    U().exiting = true;
    U().after = After::ShutDown;
    LogOffSteps(main, true);
    return next;
}

int LogOff(HWND main, int next) {
    if (!NoProgramRuns()) return Fd().state;
    U().loggedOffBefore = true;
    U().after = After::SignOnAgain;
    LogOffSteps(main, false);
    return next;
}

}  // namespace

bool FrontdeskUserPasswordMatches(const BRUGER& row, const std::string& typed) {
    char plain[kUserPasswordMax + 1] = {};
    char stored[kUserPasswordMax + 1] = {};
    std::memcpy(stored, row.szNglOrd, kUserPasswordMax);
    UnscrambleUserPassword(stored, plain);
    const bool right = typed == plain;
    std::memset(plain, 0, sizeof plain);
    return right;
}

int FrontdeskUserAction(int action, int, HWND hwnd, WPARAM, LPARAM lParam, int next) {
    switch (action) {
    case 1: return OpenSignOn(hwnd, next);
    case 2:
        if (lParam == IDD_SIGNON) {
            if (HWND dlg = DlgWindowOfTemplate(IDD_SIGNON))
                PostMessage(hwnd, FD_CHECK_RESULT, static_cast<WPARAM>(CheckSignOn(dlg)), 0);
        } else if (lParam == IDD_PASSWORD) {
            if (HWND dlg = DlgWindowOfTemplate(IDD_PASSWORD))
                PostMessage(hwnd, FD_CHECK_RESULT, static_cast<WPARAM>(CheckPassword(dlg)), 0);
        }
        return next;
    case 3:
        if (lParam == IDD_PASSWORD) {
            EnableWindow(hwnd, TRUE);
            CloseModuleDialog(IDD_PASSWORD);
            FrontdeskEnableMenu(hwnd);
        } else if (lParam == IDD_STARTMODULE) {
            FrontdeskStartModuleCancel(hwnd);
        }
        return next;
    case 4: return OpenPasswordChange(hwnd, next);
    case 5:
        // A ZRTBRUG row that cannot be written ends the sign-on: the dialog stays open.
        if (!CompleteSignOn(hwnd)) return 2;
        CloseModuleDialog(IDD_SIGNON);
        FrontdeskEnableMenu(hwnd);
        DrawMenuBar(hwnd);
        if (Fd().buttons[0]) SetFocus(Fd().buttons[0]);
        AfterSignOn(hwnd);
        return next;
    case 6: return FrontdeskOpenStartModule(hwnd, next);
    case 7: return StorePassword(hwnd, next);
    case 9: return Exit(hwnd, next);
    case 11: return FrontdeskStartModuleAccept(hwnd, next);
    case 13: FrontdeskStartModuleCopy(); return next;
    case 20: return LogOff(hwnd, next);
    case 22: WriteEventRow(hwnd); return next;
    default: return Fd().state;
    }
}

void FrontdeskStartEvent(HWND hwnd) {
    Users& u = U();
    u.signedOn = ZRTBRUG{};
    UserEventTexts(TXT_STARTED);
    u.line2 = NowText() + ".";
    u.after = After::Nothing;
    WriteEventRow(hwnd);
}

int FrontdeskModalSignOn(HWND owner) {
    return static_cast<int>(DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_SIGNON), owner, ModalSignOnProc, 0));
}

void FrontdeskRequestLogOff(HWND mainWindow) {
    GreyBar(mainWindow, 6);
    U().after = After::Nothing;
    EndUserRow(mainWindow, TXT_LOGGED_OFF);
}

short FrontdeskReadUser(const char* initials, BRUGER& row) {
    char key[sizeof row.szBrugInit] = {};
    std::memcpy(key, initials, strnlen(initials, sizeof key - 1));
    row = BRUGER{};
    std::memcpy(row.szBrugInit, key, sizeof key);
    return DbGetC("BRUGER", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0);
}

void FrontdeskResetUsers() { U() = Users{}; }
