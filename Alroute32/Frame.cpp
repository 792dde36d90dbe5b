// The frame: command-line modes, the empty main window that runs one editor,
// registration, the user's right and the change log.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZRTexts.h"
#include "zrplatform/automation.h"
#include "zrplatform/msgbox.h"

namespace {

// Runs one editor per start: AlrouteStart turns the command line into a mode and hands that mode's
// command to the main window, whose procedure opens the matching dialog and posts WM_CLOSE when it
// returns. That ends AlrouteLoop, and AlrouteFinish cleans up. The helpers in between serve the
// dialogs with texts, input checks and the change log. All share the state behind Rs(), which
// AlrouteStart resets and fills. This name is the key for text lookups and also the window class.
constexpr const char kTask[] = "ALROUTE";
constexpr const char kApplication[] = "ALROUTE32";

// Per mode: title text, start command and the right that allows changes.
struct ModeRow {
    int title;
    int command;
    short right;
};
// Indexed directly by the mode, so the order is fixed and the mode must stay within 0 to 5. Modes
// 1 and 2 have rows, but the window procedure opens a schedule only from mode 3 up.
constexpr ModeRow kModes[] = {
    {403, CMD_HOLIDAY_PERIOD, kRightHolidayPeriod},
    {401, CMD_SCHEDULE_WEEKLY, kRightRouting},
    {401, CMD_SCHEDULE_HOLIDAY, kRightRouting},
    {402, CMD_SCHEDULE_WEEKLY, kRightRouting},
    {402, CMD_SCHEDULE_HOLIDAY, kRightRouting},
    {404, CMD_DELAY_LIST, kRightRouting},
};

// Only the address matters; the content is never read. It gives the program a handle of its own
// that cannot be null.
char g_moduleAnchor;

}  // namespace

// Created on the first call and kept until the program ends. AlrouteStart assigns a fresh value
// into the same object, so references taken earlier stay valid.
AlrouteState& Rs() {
    static AlrouteState s;
    return s;
}

HINSTANCE AlrouteModule() { return reinterpret_cast<HINSTANCE>(&g_moduleAnchor); }

// Texts are limited to 255 characters by the buffer.
std::string Txt(int n) {
    char text[256] = {};
    ZRGetStringTxtTaskName(kTask, n, text, sizeof text);
    // Without a language text the record interface answers the program's
    // first string table; ours may be registered under its own handle.
    char fallback[256] = {};
    LoadString(nullptr, static_cast<UINT>(n), fallback, sizeof fallback);
    // An answer equal to the first table's text is taken as "no language text", and the string of
    // the same number under AlrouteModule replaces it.
    if (std::strcmp(text, fallback) == 0) LoadString(AlrouteModule(), static_cast<UINT>(n), text, sizeof text);
    return text;
}

void DialogTexts(int dialogId, HWND dialog) { ZRShowDlgTxtTaskName(kTask, dialogId, dialog); }

void Warn(HWND owner, const std::string& text) {
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
}

// size counts characters without the terminator, hence the extra byte: size 4 returns up to four
// characters. Longer text is cut without notice, so a caller that must detect excess has to ask
// for more than it accepts.
std::string ItemText(HWND dlg, int id, int size) {
    std::vector<char> b(static_cast<size_t>(size) + 1, 0);
    GetDlgItemText(dlg, id, b.data(), size + 1);
    return b.data();
}

// An index outside the list gives an empty string. The buffer has one byte more than the reported
// length for the terminator, and the final resize cuts it back to the real text.
std::string ListLine(HWND list, int i) {
    const LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n == LB_ERR) return std::string();
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The guard is shared by all fields, so a notification raised during a correction returns at once,
// whichever field it is for. The two texts from Rs() must be loaded before a dialog uses this.
void CheckDigits(HWND dlg, int id, int minimum, int maximum, int size) {
    // Putting the corrected text back notifies again.
    static bool busy = false;
    if (busy) return;
    busy = true;
    char b[16] = {};
    CheckDlgItemInput(dlg, id, Rs().illegalInput, Rs().rangeLabel, b, size, minimum, maximum, 0, "0--9");
    busy = false;
}

void ShowStateBoxes(HWND dlg, const ARUTEDEF& r) {
    const bool s[4] = {r.fStatus0 != 0, r.fStatus1 != 0, r.fStatus2 != 0, r.fStatus3 != 0};
    for (int i = 0; i < 4; ++i) CheckDlgButton(dlg, IDC_STATE0 + i, s[i] ? BST_CHECKED : BST_UNCHECKED);
    // A row with an empty state text has only the four flags; its other twelve boxes are left as
    // they are.
    if (r.szRoutingActionSC[0])
        for (int i = 4; i < 16; ++i)
            CheckDlgButton(dlg, IDC_STATE0 + i, r.szRoutingActionSC[i] == '1' ? BST_CHECKED : BST_UNCHECKED);
}

// The blank in the word is significant: the command line "3 ZRMm" loses its leading 3 in
// AlrouteStart and leaves " ZRMm". Upper and lower case are equal.
bool PriorityOneOnly() { return Rs().mode == 3 && strcasecmp(Rs().modeWord.c_str(), " ZRMm") == 0; }

// Takes the first record of ZRTBRUG as the user. Both strings are emptied first, so a false result
// never leaves old values in them. The table is closed before the result is tested, on success and
// failure alike.
bool SignedOnUser(std::string& name, std::string& initials) {
    name.clear();
    initials.clear();
    if (DbOpenC("ZRTBRUG", -2) != 0) return false;
    ZRTBRUG u{};
    const short rc = DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0);
    DbCloseC("ZRTBRUG");
    if (rc != 0) return false;
    name.assign(u.szBrugNavn, strnlen(u.szBrugNavn, sizeof u.szBrugNavn));
    initials.assign(u.szBrugInit, strnlen(u.szBrugInit, sizeof u.szBrugInit));
    return true;
}

short WriteChangeEntry() {
    AlrouteState& s = Rs();
    std::string name, initials;
    // Opened only to pass on the error code, which SignedOnUser reduces to false. It is closed
    // again because SignedOnUser opens the table itself.
    const short open = DbOpenC("ZRTBRUG", -2);
    if (open != 0) return open;
    DbCloseC("ZRTBRUG");
    SignedOnUser(name, initials);
    EVENTLOG row{};
    row.byEventType = 7;
    GetNowText(row.dtTidStemp);
    // The row starts zeroed and one byte is held back, so the field stays terminated even when the
    // initials are cut.
    std::memcpy(row.szBrugInit, initials.c_str(), std::min<size_t>(initials.size(), sizeof row.szBrugInit - 1));
    char text[2048] = {};
    // Modes 3 and 4 log only which schedule was changed and by whom. The others add the changed
    // line with its old and new value, so the editor must have filled those three strings before
    // the call.
    switch (s.mode) {
    case 3:
    case 4:
        std::snprintf(text, sizeof text, "%s (%s) %s: %s - %s", Txt(402).c_str(), Txt(s.mode == 3 ? 410 : 411).c_str(),
                      Txt(412).c_str(), name.c_str(), initials.c_str());
        break;
    default:
        std::snprintf(text, sizeof text, "%s %s: %s - %s\n%s\n%s: %s\n%s: %s", Txt(s.mode == 5 ? 404 : 413).c_str(),
                      Txt(412).c_str(), name.c_str(), initials.c_str(), s.changeLine.c_str(), Txt(416).c_str(),
                      s.oldValue.c_str(), Txt(417).c_str(), s.newValue.c_str());
        break;
    }
    std::memcpy(row.szEventTxt, text, std::min<size_t>(std::strlen(text), sizeof row.szEventTxt - 1));
    short rc = DbOpenC("EVENTLOG", 0);
    if (rc != 0) return rc;
    rc = DbInsertC("EVENTLOG", 0, &row, sizeof row);
    DbCloseC("EVENTLOG");
    return rc;
}

extern "C" LRESULT CALLBACK ALROUTE000WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrouteState& s = Rs();
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CMD_SCHEDULE_WEEKLY:
        case CMD_SCHEDULE_HOLIDAY:
            // The table stays open for as long as the modal dialog runs. The close is posted
            // outside this test, so the program also ends when the table cannot be opened.
            if (DbOpenC("ARUTEDEF", 0) == 0) {
                if (s.mode > 2)
                    DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_SCHEDULE), hwnd, ALROUTE002AlaScheduleProc, 0);
                DbCloseC("ARUTEDEF");
            }
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case CMD_HOLIDAY_PERIOD:
            DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_HOLIDAY), hwnd, ALROUTE003HolidayPerProc, 0);
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case CMD_DELAY_LIST:
            DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_DELAYLIST), hwnd, DelayListProc, 0);
            PostMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        default: return 0;
        }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // Cleanup comes before DefWindowProc, which on WM_CLOSE destroys the window; WM_DESTROY
        // then posts the quit message that ends AlrouteLoop.
        UnregisterApplication(kApplication);
        DbCloseAllC();
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        // Nothing is drawn, but the area must be marked valid or Windows would keep sending
        // WM_PAINT.
        ValidateRect(hwnd, nullptr);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The return value is 0 on every path; only running tells whether the window is up. It is cleared
// first and set last, so any early return counts as not started.
int AlrouteStart(HINSTANCE instance, const char* commandLine, bool* running) {
    if (running) *running = false;
    AlrouteState& s = Rs();
    s = AlrouteState{};
    s.instance = instance;
    char line[12] = {};
    // Eleven characters at most go into twelve zeroed bytes, so the text is always terminated.
    if (commandLine) std::strncpy(line, commandLine, 11);
    // Only the first character counts: "4x" is mode 4, while a missing line or any other start
    // gives mode 0, the holiday period.
    s.mode = (line[0] >= '1' && line[0] <= '5') ? static_cast<uint8_t>(line[0] - '0') : 0;
    if (s.mode == 3) {
        // The first token that the delimiter '3' leaves; the whole line when it is exactly "3".
        const char* p = line;
        while (*p == '3') ++p;
        const char* e = std::strchr(p, '3');
        // "33ab3c" gives "ab", since leading delimiters are skipped and the next one ends the
        // word.
        s.modeWord = *p ? std::string(p, e ? e : p + std::strlen(p)) : std::string(line);
    }
    if (OleInitialize(nullptr) != 0) return 0;
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;

    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ALROUTE000WndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(AlrouteModule(), "ALROUTE");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kTask;
    RegisterClass(&wc);
    // Created with no size; ShowWindow below maximizes it.
    s.mainWindow = CreateWindowEx(0, kTask, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    if (!s.mainWindow) {
        char text[100] = {}, caption[100] = {};
        ZRGetStringTxt(534, text, sizeof text);
        ZRGetStringTxt(535, caption, sizeof caption);
        MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    ShowWindow(s.mainWindow, SW_SHOWMAXIMIZED);
    UpdateWindow(s.mainWindow);
    std::snprintf(s.illegalInput, sizeof s.illegalInput, "%s", Txt(418).c_str());
    std::snprintf(s.rangeLabel, sizeof s.rangeLabel, "%s", Txt(419).c_str());

    // Changes need the right the main menu gives this editor; without it the editor only shows.
    const ModeRow& m = kModes[s.mode];
    // Modes 1 and 2 open no dialog, so their right is not tested. For the others any answer but 0
    // means the right is missing.
    const bool editor = s.mode == 0 || s.mode > 2;
    if (editor && CheckFunctionRight(m.right) != 0) {
        s.readOnly = true;
        MessageBox(s.mainWindow, Txt(547).c_str(), Txt(537).c_str(), MB_OK | MB_ICONINFORMATION);
    }
    // The mode, the read-only flag and the texts for CheckDigits must be in place before this,
    // because the dialog started by the command reads them.
    PostMsgLong(s.mainWindow, WM_COMMAND, static_cast<unsigned>(m.command), 0);

    const std::string title = Txt(m.title);
    SetWindowText(s.mainWindow, title.c_str());
    char version[32] = {};
    // If no version is found the title simply ends after the blank.
    if (GetVersionInfoString("ALROUTE32.exe", 3, 1, version, sizeof version) <= 0) version[0] = 0;
    s.title = title + " " + Txt(400) + " " + version;
    if (s.title.size() > 99) s.title.resize(99);
    RegisterApplication(kApplication, s.mainWindow, 0, s.title.c_str());
    if (running) *running = true;
    return 0;
}

int AlrouteLoop() {
    MSG msg{};
    // Stops on WM_QUIT, which gives 0, and also on an error, which gives -1 and would loop forever
    // if tested as true.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// Undoes the start in reverse order: tables first, then the server connection, then OLE.
void AlrouteFinish() {
    DbCloseAllC();
    ZRServerUnInitC();
    OleUninitialize();
}

int AlrouteWinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    bool running = false;
    const int refused = AlrouteStart(instance, commandLine, &running);
    // The loop and the shutdown follow only a completed start; otherwise the result of
    // AlrouteStart becomes the exit code.
    if (!running) return refused;
    const int code = AlrouteLoop();
    AlrouteFinish();
    return code;
}
