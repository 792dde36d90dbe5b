// The poll window: a hidden pop-up driven by a timer. Its first tick shows
// the main window and registers the menu in the running-program table;
// every tick runs the screen saver, which darkens the screen after the
// idle time, moves the product pictures about and blinks the alarm symbol.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ALARLIST.h"
#include "BRUGER.h"
#include "CommonHelpers.h"
#include "Frontdesk.h"
#include "ZR32.h"
#include "ZRTAPPL.h"
#include "ZRTBRUG.h"
#include "SYSTALAR.h"
#include "ZRTexts.h"
#include "ZRWindowServices.h"

namespace {

constexpr UINT_PTR kPollTimer = 20;
constexpr UINT_PTR kPasswordTimer = 30;
constexpr UINT kActivatePoll = 1028;
constexpr int kSlots = 8;
constexpr int kGrid = 9;
constexpr int kIconSize = 32;

// The saver's pictures: the product pictures in their first order, the
// blank and the alarm symbol.
enum Picture : int { ZRMDESK, ZRA61, ZRMLAB, ZR15, ZR25, ZR35, ZR75, NO, ALARM };
constexpr Picture kFirstOrder[kSlots] = {ZRMDESK, ZRA61, ZRMLAB, ZR15, ZR25, ZR35, ZR75, NO};

struct Settings {
    long time = 600;
    std::string aktiv = "LOGOFF", notActiv = "NONE";
    bool usePassword = false;
    bool complete = false;
};

struct Saver {
    bool hidden = true;
    long long lastActivity = 0;
    bool loaded = false, restore = false, startNow = false;
    int frameCounter = 0;
    bool placing = false;
    uint8_t frame = 0;
    POINT slot[kSlots] = {};
    bool slotSet[kSlots] = {};
    Picture icons[kSlots] = {};
    bool blink = false;
    HWND previousActive = nullptr;
    int cellWidth = 0, cellHeight = 0;
    Settings settings;
    // What the poll window shows, kept so that its painting shows it again:
    // the picture on each grid position (NO: nothing) and the indicator.
    Picture shown[kGrid][kGrid] = {};
    int indicator = -1;
    int indicatorDraws = 0;
    bool sharedPosition = false;
};

Saver g_saver;
bool g_inTick = false;
bool g_firstTickDone = false;
long long (*g_clock)() = nullptr;

long long Now() { return g_clock ? g_clock() : static_cast<long long>(std::time(nullptr)); }

std::string Text(int number) {
    char text[100] = {};
    LoadTextString(Fd().mainWindow, Fd().instance, number, text, sizeof text);
    return text;
}

std::string Setting(const char* section, const char* key, const char* fallback, int chars = 18) {
    std::string text(static_cast<size_t>(chars) + 1, '\0');
    GetPrivateProfileString(section, key, fallback, text.data(), static_cast<DWORD>(chars + 1), Fd().iniPath.c_str());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ReadSettings() {
    Settings& s = g_saver.settings;
    constexpr char kAbsent[] = "\x01";
    const std::string time = Setting("ScreenSave", "Time", kAbsent);
    const std::string aktiv = Setting("ScreenSave", "Aktiv", kAbsent);
    const std::string notActiv = Setting("ScreenSave", "NotActiv", kAbsent);
    const long change = std::atol(Setting("ScreenSave", "Change", "0").c_str());
    s.complete = time != kAbsent && aktiv != kAbsent && notActiv != kAbsent && change != 0;
    s.time = std::atol(time == kAbsent ? "600" : time.c_str());
    s.aktiv = aktiv == kAbsent ? "LOGOFF" : Upper(aktiv);
    s.notActiv = notActiv == kAbsent ? "NONE" : Upper(notActiv);
    s.usePassword = std::atol(Setting("ScreenSave", "UsePassword", "0").c_str()) == 1;
    for (int i = 0; i < kSlots; ++i) g_saver.icons[i] = kFirstOrder[i];
}

// Signed on is what the table of the signed-on user says: the menu's state
// alone does not tell (its change-password dialog is state 2 with the user
// still signed on). Only an empty table means nobody: a table that cannot
// be read, or that the server does not have, keeps the password in force
// (its dialog reports the failed read). The table's existence test tells
// the three apart: 0 a row, 1 none, any other status a read that failed.
bool SignedOn() {
    return DbRelGetC("ZRTBRUG", 0, nullptr, 0, DbOpGetFirst, 0) != 1;
}

HCURSOR PollCursor() { return LoadCursor(Fd().instance, MAKEINTRESOURCE(IDCUR_TESK)); }

RECT ScreenRect() {
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    return r;
}

void ComputeGrid() {
    const RECT r = ScreenRect();
    g_saver.cellWidth = (r.right - r.left) / 10;
    g_saver.cellHeight = (r.bottom - r.top) / 10;
}

// The pictures are drawn by the program itself: a framed square in the
// picture's colour with its initial, the alarm symbol a red disc with a
// mark, and the blank a black square.
void DrawPicture(HDC dc, int x, int y, Picture picture) {
    static const COLORREF kColours[] = {RGB(0, 128, 255), RGB(0, 200, 80),  RGB(255, 160, 0), RGB(200, 0, 200),
                                        RGB(0, 200, 200), RGB(230, 230, 0), RGB(255, 90, 90)};
    static const char* const kInitials[] = {"D", "A", "L", "1", "2", "3", "7"};
    const RECT r{x, y, x + kIconSize, y + kIconSize};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (picture == NO) return;
    if (picture == ALARM) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(dc, red);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(red);
        const RECT mark{x + 14, y + 6, x + 18, y + 20}, dot{x + 14, y + 23, x + 18, y + 27};
        FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    HBRUSH brush = CreateSolidBrush(kColours[picture]);
    const RECT inner{x + 2, y + 2, x + kIconSize - 2, y + kIconSize - 2};
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT t = inner;
    DrawText(dc, kInitials[picture], 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

POINT IndicatorPoint() {
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    return {r.right - 50, r.bottom - 50};
}

// Draws on the poll window and keeps what it drew, for its painting.
void DrawOnPoll(int x, int y, Picture picture) {
    HDC dc = GetDC(Fd().pollWindow);
    DrawPicture(dc, x, y, picture);
    ReleaseDC(Fd().pollWindow, dc);
}

bool AlarmOn() {
    ALARLIST_KEY0 key{};
    ALARLIST row{};
    if (DbGetC("ALARLIST", 0, &key, sizeof key, &row, sizeof row, DbOpGetFirst + DbOpKeyOnly, 0) == 0) {
        // Unacknowledged: no time, which the table gives as the zero date's fields.
        bool empty = true;
        for (char c : key.dtAKvitTid) empty = empty && (c == 0 || c == '0');
        if (empty) return true;
    }
    SYSTALAR any{};
    char systKey[sizeof(SYSTALAR)] = {};
    return DbGetC("SYSTALAR", 0, systKey, sizeof systKey, &any, sizeof any, DbOpGetFirst + DbOpKeyOnly, 0) == 0;
}

void DrawIndicator() {
    if (!FindWindow("ALRECVICON", nullptr)) return;
    Picture picture = NO;
    if (AlarmOn()) {
        g_saver.blink = !g_saver.blink;
        picture = g_saver.blink ? ALARM : NO;
    }
    const POINT p = IndicatorPoint();
    DrawOnPoll(p.x, p.y, picture);
    g_saver.indicator = picture == ALARM ? 1 : 0;
    ++g_saver.indicatorDraws;
}

void ForgetShown() {
    for (auto& row : g_saver.shown)
        for (Picture& p : row) p = NO;
}

POINT GridPoint(int column, int row) {
    return {column * g_saver.cellWidth + g_saver.cellWidth / 2, row * g_saver.cellHeight + g_saver.cellHeight / 2};
}

void AnimationStep() {
    Saver& s = g_saver;
    const int slot = s.frame % kSlots;
    if (s.placing) {
        s.slotSet[slot] = false;
        const int column = std::rand() % kGrid, row = std::rand() % kGrid;
        const POINT p = GridPoint(column, row);
        bool taken = false;
        for (int i = 0; i < kSlots; ++i)
            taken = taken || (s.slotSet[i] && s.slot[i].x == p.x && s.slot[i].y == p.y);
        if (!taken) {
            s.slot[slot] = p;
            s.slotSet[slot] = true;
            if (s.shown[column][row] != NO && s.icons[slot] != NO) s.sharedPosition = true;
            s.shown[column][row] = s.icons[slot];
            DrawOnPoll(p.x, p.y, s.icons[slot]);
        }
    } else if (s.slotSet[slot]) {
        const POINT p = s.slot[slot];
        if (s.cellWidth > 0 && s.cellHeight > 0) s.shown[p.x / s.cellWidth][p.y / s.cellHeight] = NO;
        DrawOnPoll(p.x, p.y, NO);
    }
    const int after = static_cast<uint8_t>(s.frame + 1) % kSlots;
    if (after == 0) {
        if (s.placing) {
            s.placing = false;
        } else {
            s.placing = true;
            for (bool& set : s.slotSet) set = false;
            const Picture moved = s.icons[6];
            for (int i = 6; i > 0; --i) s.icons[i] = s.icons[i - 1];
            s.icons[0] = moved;
            s.icons[7] = NO;
        }
    }
    ++s.frame;
    if (s.frame == 0) {
        ForgetShown();
        InvalidateRect(Fd().pollWindow, nullptr, TRUE);
        UpdateWindow(Fd().pollWindow);
    }
}

void StartSaver() {
    Saver& s = g_saver;
    DbOpenC("ALARLIST", -2);
    DbOpenC("SYSTALAR", -2);
    std::srand(GetTickCount() & 0xFFFF);
    const RECT screen = ScreenRect();
    const int blockW = (screen.right - screen.left) / 15 + 1, blockH = (screen.bottom - screen.top) / 15 + 1;
    HDC dc = GetDC(nullptr);
    for (int step = 0; step < 400; ++step)
        for (int b = 0; b < 2; ++b) {
            const int x = std::rand() % 15, y = std::rand() % 15;
            const RECT block{x * blockW, y * blockH, (x + 1) * blockW, (y + 1) * blockH};
            FillRect(dc, &block, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    ReleaseDC(nullptr, dc);
    ForgetShown();
    s.indicator = -1;
    ShowWindow(Fd().pollWindow, SW_SHOWMAXIMIZED);
    SetWindowPos(Fd().pollWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    s.placing = false;
    s.frame = 0;
}

void EndSaver() {
    DbCloseC("ALARLIST");
    DbCloseC("SYSTALAR");
    HWND poll = Fd().pollWindow;
    SetWindowPos(poll, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(poll, SW_HIDE);
    for (HWND c = GetWindow(Fd().mainWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        if (IsIconic(c)) {
            ShowWindow(c, SW_HIDE);
            ShowWindow(c, SW_SHOWMINIMIZED);
        } else {
            InvalidateRect(c, nullptr, TRUE);
            UpdateWindow(c);
        }
    }
    InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
    if (g_saver.previousActive && IsWindow(g_saver.previousActive)) SetActiveWindow(g_saver.previousActive);
}

// Whether the window is a program's of the running-program table, or the
// last active pop-up of one.
bool RegisteredWindow(HWND active) {
    if (!active) return false;
    ZRTAPPL row{};
    for (short rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("ZRTAPPL", 0, &row, sizeof row, DbOpGetNext, 0)) {
        HWND w = FrontdeskRowWindow(row.hWnd);
        if (w && (w == active || FrontdeskLastActivePopup(w) == active)) return true;
    }
    return false;
}

bool PlantPictureRuns() {
    ZRTAPPL row{};
    char key[sizeof row.szApplNavn] = "VUVUD";
    return DbGetC("ZRTAPPL", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0;
}

// ---- the settings dialog ----
constexpr long kTimes[] = {600, 1800, 3600, 7200, 14400};

INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        InitDialogWindow(Fd().instance, dlg, IDD_SAVER_SETTINGS, 0);
        const Settings& s = g_saver.settings;
        int selected = 0;
        for (int i = 0; i < 5; ++i) {
            const std::string minutes = std::to_string(kTimes[i] / 60);
            SendDlgItemMessage(dlg, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(minutes.c_str()));
            if (kTimes[i] / 60 == s.time / 60) selected = i;
        }
        SendDlgItemMessage(dlg, 201, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        CheckRadioButton(dlg, 102, 103, s.aktiv == "ALL" ? 103 : 102);
        CheckDlgButton(dlg, 11, s.usePassword ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, 12, s.notActiv != "NONE" ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        const char* ini = Fd().iniPath.c_str();
        LRESULT sel = SendDlgItemMessage(dlg, 201, CB_GETCURSEL, 0, 0);
        if (sel < 0 || sel > 4) sel = 0;
        WritePrivateProfileString("ScreenSave", "Change", "1", ini);
        WritePrivateProfileString("ScreenSave", "Time", std::to_string(kTimes[sel]).c_str(), ini);
        WritePrivateProfileString("ScreenSave", "Aktiv", IsDlgButtonChecked(dlg, 103) == BST_CHECKED ? "ALL" : "LOGOFF",
                                  ini);
        WritePrivateProfileString("ScreenSave", "UsePassword", IsDlgButtonChecked(dlg, 11) == BST_CHECKED ? "1" : "0",
                                  ini);
        WritePrivateProfileString("ScreenSave", "NotActiv", IsDlgButtonChecked(dlg, 12) == BST_CHECKED ? "VUVUD" : "NONE",
                                  ini);
        EndDialog(dlg, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- the password dialog ----
bool CheckSaverPassword(HWND dlg) {
    ZRTBRUG user{};
    if (DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0) != 0) {
        MessageBox(dlg, Text(TXT_NO_RECORD).c_str(), Text(TXT_FATAL).c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    char typed[kUserPasswordMax + 1] = {};
    GetDlgItemText(dlg, 3, typed, sizeof typed);
    SetDlgItemText(dlg, 3, "");
    std::string password = typed;
    std::memset(typed, 0, sizeof typed);
    BRUGER row{};
    char initials[sizeof user.szBrugInit + 1] = {};
    std::memcpy(initials, user.szBrugInit, sizeof user.szBrugInit);
    const bool right = FrontdeskReadUser(initials, row) == 0 && FrontdeskUserPasswordMatches(row, password);
    std::fill(password.begin(), password.end(), '\0');
    std::memset(row.szNglOrd, 0, sizeof row.szNglOrd);
    return right;
}

INT_PTR CALLBACK PasswordProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    static bool asked = false;
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(Fd().instance, dlg, IDD_SAVER_PASSWORD, 0);
        SetTimer(dlg, kPasswordTimer, 1000, nullptr);
        asked = false;
        SetFocus(GetDlgItem(dlg, 3));
        return FALSE;
    case WM_TIMER:
        if (wParam == kPasswordTimer) DrawIndicator();
        if (GetActiveWindow() != dlg && !asked) {
            asked = true;
            PostMessage(dlg, kActivatePoll, 0, 0);
        }
        return TRUE;
    case kActivatePoll:
        SetActiveWindow(Fd().pollWindow);
        SetActiveWindow(dlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            const bool right = LOWORD(wParam) == IDOK && CheckSaverPassword(dlg);
            KillTimer(dlg, kPasswordTimer);
            EndDialog(dlg, right ? 1 : 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// A modal dialog of another program in front (its owner disabled): its user
// is at work there, though this process sees none of the keys.
bool ModalDialogInFront() {
    HWND front = GetForegroundWindow();
    DWORD pid = 0;
    if (!front || !IsWindowVisible(front) || !GetWindowThreadProcessId(front, &pid) ||
        pid == static_cast<DWORD>(getpid()))
        return false;
    HWND owner = GetWindow(front, GW_OWNER);
    return owner && !IsWindowEnabled(owner);
}

// ---- the saver step ----
void SaverStep() {
    Saver& s = g_saver;
    HWND poll = Fd().pollWindow;
    if (s.restore) {
        s.lastActivity = Now();
        s.hidden = true;
        EndSaver();
        ReadSettings();
        s.restore = false;
    }
    if (!s.loaded) {
        ComputeGrid();
        ReadSettings();
        if (!s.settings.complete) {
            StartSaver();
            DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_SAVER_SETTINGS), poll, SettingsProc, 0);
            SetClassLongPtr(poll, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(PollCursor()));
            ReadSettings();
            s.restore = true;
        }
        s.loaded = true;
        s.lastActivity = Now();
    }
    const BYTE bits = TeskHookState();
    if (bits & TESK_ACTIVITY_F4) {
        // The window the user works in: the desktop's foreground window, or
        // without a desktop server this process's active window.
        HWND active = GetForegroundWindow();
        s.startNow = RegisteredWindow(active ? active : GetActiveWindow());
    }
    if ((bits & (TESK_ACTIVITY_KEY | TESK_ACTIVITY_MOUSE_BUTTON)) && !s.startNow) {
        if (s.hidden) {
            s.lastActivity = Now();
        } else if (SignedOn() && s.settings.usePassword) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            BringWindowToTop(poll);
            TeskResetKeyboardHook();
            TeskResetMouseHook();
            const INT_PTR right = DialogBoxParam(Fd().instance, MAKEINTRESOURCE(IDD_SAVER_PASSWORD), poll, PasswordProc, 0);
            SetCursor(PollCursor());
            if (right == 1) s.restore = true;
            else s.startNow = true;
        } else {
            s.lastActivity = Now();
            s.hidden = true;
            EndSaver();
            ReadSettings();
        }
    } else {
        const long long now2 = Now();
        if (s.startNow) {
            s.lastActivity = now2 - s.settings.time - 1;
            s.startNow = false;
        }
        if (now2 - s.lastActivity > s.settings.time) {
            ReadSettings();
            const bool vetoed = (s.settings.notActiv == "VUVUD" && PlantPictureRuns()) ||
                                (s.hidden && SignedOn() && ModalDialogInFront());
            const bool allowed = s.settings.aktiv == "ALL" || (s.settings.aktiv == "LOGOFF" && !SignedOn());
            if (!vetoed && allowed) {
                if (s.hidden) {
                    HWND active = GetActiveWindow();
                    if (active != poll) s.previousActive = active;
                    SetActiveWindow(poll);
                    StartSaver();
                    s.hidden = false;
                }
                if (s.frameCounter >= 3) {
                    if (GetActiveWindow() != poll) SetActiveWindow(poll);
                    else BringWindowToTop(poll);
                    InvalidateRect(poll, nullptr, FALSE);
                    s.frameCounter = 0;
                    DrawIndicator();
                    AnimationStep();
                }
            }
        }
    }
    TeskResetMouseHook();
    TeskResetKeyboardHook();
    ++s.frameCounter;
}

void FirstTick() {
    HWND main = Fd().mainWindow;
    char version[21] = {};
    GetVersionInfoString("frontdesk.exe", 3, 0, version, sizeof version);
    const std::string title = Text(TXT_MENU_TITLE) + " " + Text(TXT_VERSION) + " " + version;
    SetWindowText(main, title.c_str());
    RegisterApplication(kFrontdeskTask, main, 1, title.c_str());
    SetClassLongPtr(main, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIcon(Fd().instance, MAKEINTRESOURCE(2))));
    EnableWindow(main, TRUE);
    ShowWindow(main, SW_SHOWMAXIMIZED);
    PostMessage(main, FD_WINDOW_READY, 0, 0);
}

void Tick() {
    if (g_inTick) return;  // a tick while the previous one still runs
    g_inTick = true;
    SaverStep();
    if (!g_firstTickDone) {
        g_firstTickDone = true;
        FirstTick();
    }
    g_inTick = false;
}

// The poll window shows again what the saver drew on it.
void PaintShown(HDC dc) {
    const Saver& s = g_saver;
    if (s.hidden) return;
    for (int column = 0; column < kGrid; ++column)
        for (int row = 0; row < kGrid; ++row)
            if (s.shown[column][row] != NO) {
                const POINT p = GridPoint(column, row);
                DrawPicture(dc, p.x, p.y, s.shown[column][row]);
            }
    if (s.indicator >= 0) {
        const POINT p = IndicatorPoint();
        DrawPicture(dc, p.x, p.y, s.indicator == 1 ? ALARM : NO);
    }
}

LRESULT CALLBACK PollProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case FD_CHECK_RESULT: {
        const std::string text = Setting("PollTask", "PollTime", "500");
        if (!SetTimer(hwnd, kPollTimer, static_cast<UINT>(std::atoi(text.c_str())), nullptr))
            FrontdeskFatalMessage(TXT_POLL_TIMER);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kPollTimer) Tick();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        PaintShown(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (Fd().closeRefusal == 1) return 0;
        break;
    case WM_DESTROY: KillTimer(hwnd, kPollTimer); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

BOOL FrontdeskRegisterPollClass(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PollProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(instance, MAKEINTRESOURCE(IDCUR_TESK));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "POLL";
    return RegisterClass(&wc) != 0;
}

HWND FrontdeskCreatePollWindow(HINSTANCE instance) {
    char title[100] = {};
    ZRGetStringTxtTaskName(kFrontdeskTask, 1000, title, sizeof title);
    HWND poll = CreateWindowEx(0, "POLL", title, WS_POPUP, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               instance, nullptr);
    if (!poll) {
        FrontdeskFatalMessage(TXT_NO_WINDOW);
        return nullptr;
    }
    Fd().pollWindow = poll;
    ShowWindow(poll, SW_HIDE);
    PostMessage(poll, FD_CHECK_RESULT, 0, 0);
    return poll;
}

void FrontdeskSaverStartNow() { g_saver.startNow = true; }

void FrontdeskSetSaverClock(long long (*clock)()) { g_clock = clock; }

FrontdeskSaverView FrontdeskSaverLook() {
    FrontdeskSaverView v;
    v.shown = !g_saver.hidden;
    v.indicator = g_saver.indicator;
    v.indicatorDraws = g_saver.indicatorDraws;
    for (const auto& row : g_saver.shown)
        for (Picture p : row) v.iconsShown += p != NO;
    v.sharedPosition = g_saver.sharedPosition;
    return v;
}

void FrontdeskResetSaver() {
    g_saver = Saver{};
    g_inTick = false;
    g_firstTickDone = false;
}
