// The setup program's frame: start, the one run of the settings dialog, the
// save under the progress dialog, the broadcast to the line drivers, the end;
// and the small services of the dialogs (texts, boxes, help, progress).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "ServerModes.h"
#include "Setup.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

// The one state shared by the frame and the dialogs, created at the first call. SetupStart assigns
// it anew, so references stay valid but their contents change.
SetupState& Setup() {
    static SetupState s;
    return s;
}

// ---- texts and boxes ----

std::string SetupText(int n) {
    // The task of the texts is the main window's class.
    char buf[256] = {};
    // At most 255 characters are asked for, and the zeroed buffer yields an empty string if
    // nothing is written. SetupJoinedText relies on empty texts as its end mark.
    ZRGetStringTxtTaskName(kSetupClass, n, buf, 255);
    return buf;
}

void SetupWarning(int n) {
    MessageBox(Setup().main, SetupText(n).c_str(), SetupText(14).c_str(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

bool SetupAskYesNo(int n) {
    // No is the default button, so pressing Enter by habit does not confirm.
    return MessageBox(Setup().main, SetupText(n).c_str(), SetupText(14).c_str(),
                      MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) == IDYES;
}

// Joins the texts n, n + 1 and so on up to the first empty one, so a long message needs an empty
// number after it. A part that would take the total past 399 characters is left out whole, with
// all that follow.
std::string SetupJoinedText(int n) {
    std::string all;
    for (int k = n;; ++k) {
        const std::string part = SetupText(k);
        if (part.empty() || all.size() + part.size() > 399) break;
        all += part;
    }
    return all;
}

int SetupMessageParts(HWND owner, const char* caption, UINT style, int n) {
    return MessageBox(owner, SetupJoinedText(n).c_str(), caption, style);
}

// No separator is put between directory and name, so HelpDir must end with one: "C:\ZR\HELP\" and
// "ZRMADV" give "C:\ZR\HELP\ZRMADV." plus the suffix of the working settings.
std::string SetupHelpPath(const char* name) {
    char dir[256] = {};
    GetPrivateProfileString("Install", "HelpDir", "", dir, sizeof dir, TeskIniFile());
    return std::string(dir) + name + "." + Setup().work.HelpSuffix;
}

namespace {
constexpr int kHelpButtons[7] = {1, 2, 3, 4, 5, 6, IDC_HELP_BUTTON};
}

// Bit i of state stands for entry i of kHelpButtons; seven entries fit into the byte. With buttons
// 1 and 3 enabled, state is 1 + 4 = 5. A dialog need not have all of them.
void SetupHelpButtonsOff(HWND dialog, uint8_t& state) {
    state = 0;
    for (int i = 0; i < 7; ++i) {
        HWND b = GetDlgItem(dialog, kHelpButtons[i]);
        if (!b) continue;
        if (IsWindowEnabled(b)) state |= static_cast<uint8_t>(1u << i);
        EnableWindow(b, FALSE);
    }
}

// Needs the state filled by SetupHelpButtonsOff for the same dialog, and the same order in
// kHelpButtons.
void SetupHelpButtonsOn(HWND dialog, uint8_t state) {
    for (int i = 0; i < 7; ++i)
        if (HWND b = GetDlgItem(dialog, kHelpButtons[i])) EnableWindow(b, (state >> i) & 1 ? TRUE : FALSE);
}

void SetupWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
void SetupArrowCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

// ---- the progress bar ----

int ProBarEdge(int pos, int range, int right) {
    if (range == 0) range = 1;
    if (pos > range) pos = range;
    return static_cast<int>(static_cast<long long>(pos) * right / range) + 1;
}

std::string ProBarText(int pos, int range) {
    if (range == 0) range = 1;
    if (pos > range) pos = range;
    char text[16];
    // Padded to three places, so the text keeps its length from "  5%" to "100%" and does not jump
    // about while the bar runs.
    std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(static_cast<long long>(pos) * 100 / range));
    return text;
}

// Keeps its values in the window's extra bytes: the range in the first slot, the position in the
// second. WM_USER + 0 sets the range, + 2 sets the position and + 4 adds to it.
LRESULT CALLBACK ProBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            SetWindowLongPtr(h, 0, 100);
            SetWindowLongPtr(h, sizeof(LONG_PTR), 0);
            return 0;
        case WM_USER + 0:
        case WM_USER + 2:
        case WM_USER + 4: {
            if (msg == WM_USER + 0) SetWindowLongPtr(h, 0, static_cast<LONG_PTR>(wParam));
            if (msg == WM_USER + 2) SetWindowLongPtr(h, sizeof(LONG_PTR), static_cast<LONG_PTR>(wParam));
            if (msg == WM_USER + 4)
                SetWindowLongPtr(h, sizeof(LONG_PTR), GetWindowLongPtr(h, sizeof(LONG_PTR)) + static_cast<LONG_PTR>(wParam));
            InvalidateRect(h, nullptr, FALSE);
            // Paints at once instead of waiting for the message queue, because a long save may not
            // return to it soon.
            UpdateWindow(h);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            const RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            const int range = static_cast<int>(GetWindowLongPtr(h, 0));
            const int pos = static_cast<int>(GetWindowLongPtr(h, sizeof(LONG_PTR)));
            const int edge = ProBarEdge(pos, range, in.right);
            const std::string text = ProBarText(pos, range);
            SIZE sz{};
            GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
            const int x = (in.right - sz.cx) / 2, y = (in.bottom - sz.cy) / 2;
            const COLORREF bar = Setup().twoColours ? RGB(0, 0, 0) : RGB(0, 0, 255);
            // ProBarEdge adds 1 and can pass the inner frame at full position, so the edge is held
            // at in.right.
            const RECT done{in.left, in.top, edge < in.right ? edge : in.right, in.bottom};
            const RECT rest{done.right, in.top, in.right, in.bottom};
            SetBkColor(dc, bar);
            SetTextColor(dc, RGB(255, 255, 255));
            // The same text is drawn twice at the same place, each time clipped to one part and
            // with colours swapped, so a figure crossed by the edge stays readable on both sides.
            ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text.c_str(), static_cast<UINT>(text.size()), nullptr);
            SetBkColor(dc, RGB(255, 255, 255));
            SetTextColor(dc, bar);
            ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text.c_str(), static_cast<UINT>(text.size()), nullptr);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

// ---- the progress dialog ----

INT_PTR SetupCtlColor(UINT msg, WPARAM dc) {
    // The control kind is passed in the high word of the last argument, as Windows did in the
    // older combined colour message: 4 for a dialog, 6 for a static text. Buttons and edit fields
    // are treated as static too.
    return reinterpret_cast<INT_PTR>(
        CtlColorLightGray(reinterpret_cast<HDC>(dc), MAKELPARAM(0, msg == WM_CTLCOLORDLG ? 4 : 6)));
}

namespace {

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            InitDialogWindow(Setup().instance, dialog, IDD_PROGRESS, 0);
            for (int id : {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_LINE3}) SetDlgItemText(dialog, id, "");
            return TRUE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            return SetupCtlColor(msg, wParam);
        case WM_COMMAND:
            // Cancel does not close the dialog. It is posted to the main window, whose procedure
            // asks for confirmation and sets the cancelled flag.
            if (LOWORD(wParam) == IDCANCEL) PostMessage(Setup().main, WM_COMMAND, kProgressCancel, 0);
            return TRUE;
        default:
            break;
    }
    (void)lParam;
    return FALSE;
}

// Null while no progress dialog is open, which turns the range, position and step calls into
// no-ops.
HWND Bar() { return Setup().progress ? GetDlgItem(Setup().progress, IDC_PROGRESS_BAR) : nullptr; }

}  // namespace

// Uses are counted, so nested steps share one dialog and each open needs its own ProgressClose.
// Every open, a nested one too, sets the bar back to 0 of 100.
HWND ProgressOpen(HWND owner) {
    SetupState& s = Setup();
    ++s.progressUses;
    if (!s.progress) {
        s.progress = CreateDialog(s.instance, MAKEINTRESOURCE(IDD_PROGRESS), owner, ProgressProc);
        if (s.progress) ShowWindow(s.progress, SW_SHOW);
    }
    ProgressSetRange(100);
    ProgressSetPos(0);
    return s.progress;
}

void ProgressClose() {
    SetupState& s = Setup();
    // Only the last close destroys the window; a surplus close does nothing, as the count stays at
    // 0.
    if (s.progressUses > 0 && --s.progressUses == 0 && s.progress) {
        DestroyWindow(s.progress);
        s.progress = nullptr;
    }
}

void ProgressText(int item, const char* format, ...) {
    if (!Setup().progress) return;
    // Longer lines are cut to 200 characters.
    char line[201];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    SetDlgItemText(Setup().progress, item, line);
}

void ProgressClearTexts() {
    if (!Setup().progress) return;
    for (int id : {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_LINE3}) SetDlgItemText(Setup().progress, id, "");
}

void ProgressSetRange(int n) {
    if (HWND b = Bar()) SendMessage(b, WM_USER + 0, static_cast<WPARAM>(n), 0);
}
void ProgressSetPos(int n) {
    if (HWND b = Bar()) SendMessage(b, WM_USER + 2, static_cast<WPARAM>(n), 0);
}
void ProgressStep(int n) {
    if (HWND b = Bar()) SendMessage(b, WM_USER + 4, static_cast<WPARAM>(n), 0);
}

// To be called between the pieces of a long job: it moves the bar by one and handles waiting
// messages, since otherwise Cancel would not be noticed. False means the user has confirmed the
// cancel and the caller should stop.
bool SetupStep() {
    SetupState& s = Setup();
    ProgressStep(1);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // F3 acts as Cancel in whichever window of this thread is active, and the key itself goes
        // no further.
        if (m.message == WM_KEYDOWN && m.wParam == VK_F3) {
            if (HWND active = GetActiveWindow()) PostMessage(active, WM_COMMAND, IDCANCEL, 0);
            continue;
        }
        if (s.progress && IsDialogMessage(s.progress, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return !s.cancelled;
}

// ---- the hidden main window ----

namespace {

LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            // Once cancelled, further presses do not ask again.
            if (LOWORD(wParam) == kProgressCancel && !Setup().cancelled && SetupAskYesNo(13)) Setup().cancelled = true;
            return 0;
        case WM_PAINT:
            // Nothing is drawn, but the area must be marked as done or Windows would keep sending
            // WM_PAINT.
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_DESTROY:
            UnregisterApplication(kSetupClass);
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string Title() { return SetupText(1) + " " + kSetupVersion; }

struct FindOwned {
    HWND owner;
    HWND found;
};

// Continues through all windows, so with several visible ones of the same owner the last one found
// counts.
BOOL CALLBACK FindOwnedPopup(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<FindOwned*>(p);
    if (GetWindow(w, GW_OWNER) == f->owner && IsWindowVisible(w)) f->found = w;
    return TRUE;
}

INT_PTR RunSettingsDialog(HWND owner) {
    return DialogBox(Setup().instance, MAKEINTRESOURCE(IDD_SETTINGS), owner, wsSetupDlg);
}

}  // namespace

// Every failure after ZRServerInitC has succeeded undoes it before returning false, so SetupEnd
// belongs only to a start that returned true.
bool SetupStart(HINSTANCE instance, const char* commandLine) {
    SetupState& s = Setup();
    // The dialog function may be set before the start and must outlive the reset of the state;
    // without one, the real settings dialog is used.
    auto dialog = s.settingsDialog;
    s = SetupState{};
    s.settingsDialog = dialog ? dialog : RunSettingsDialog;
    s.instance = instance;
    s.commandLine = commandLine ? commandLine : "";
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return false;
    const std::string title = Title();
    // One instance: a running setup keeps its dialog in front.
    if (HWND other = FindWindow(kSetupClass, title.c_str())) {
        FindOwned f{other, nullptr};
        EnumWindows(FindOwnedPopup, reinterpret_cast<LPARAM>(&f));
        // The main window has no size, so its visible dialog is brought forward; the window itself
        // is only the fallback.
        SetForegroundWindow(f.found ? f.found : other);
        ZRServerUnInitC();
        return false;
    }
    SetupDefaults(s.defaults);
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_SETUP));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kSetupClass;
    WNDCLASS bar{};
    bar.lpfnWndProc = ProBarProc;
    bar.hInstance = instance;
    // Room for the range and position that ProBarProc stores; with fewer bytes its
    // SetWindowLongPtr calls would fail.
    bar.cbWndExtra = 2 * sizeof(LONG_PTR);
    bar.lpszClassName = "PRO";
    // Classes left registered by an earlier start in the same process are reused, as registering
    // them again would fail.
    if ((!GetClassInfo(instance, kSetupClass, &wc) && !RegisterClass(&wc)) ||
        (!GetClassInfo(instance, "PRO", &bar) && !RegisterClass(&bar))) {
        ZRServerUnInitC();
        return false;
    }
    // Has no size and serves as owner of the dialogs and receiver of the progress dialog's Cancel.
    s.main = CreateWindowEx(WS_EX_TOPMOST, kSetupClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
    if (!s.main) {
        ZRServerUnInitC();
        return false;
    }
    ReadFontStyle();
    char dir[260] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, TeskIniFile());
    s.installDir = dir;
    s.zrmmMode = strcasecmp(s.commandLine.c_str(), "ZRMM") == 0;
    SetupWaitCursor();
    RegisterApplication(kSetupClass, s.main, 0, title.c_str());
    s.teskIni = TeskIniFile();
    SetupArrowCursor();
    HDC dc = GetDC(nullptr);
    // On a two-colour display the bar is painted black instead of blue.
    s.twoColours = GetDeviceCaps(dc, NUMCOLORS) == 2;
    ReleaseDC(nullptr, dc);
    return true;
}

std::vector<std::string> SetupBroadcastTexts() {
    // A save with changes is announced as such and the drivers are also told
    // to load the new router and lines, which they act on.
    if (Setup().setupChanged) return {"MSS1-SETUP", "LOAD-ROUTER", "COMM-INIT"};
    return {"COMM-INIT"};
}

void SetupRun() {
    SetupState& s = Setup();
    // Started by hand, without the main menu's word, setup asks for the
    // password of the set-up area before it changes anything.
    if (s.commandLine.empty() && CheckFunctionRight(kSetupRight) != 0) {
        MessageBox(s.main, SetupText(kNoRightText).c_str(), Title().c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Anything but IDOK ends the run with nothing written and nobody notified.
    if (s.settingsDialog(s.main) != IDOK) return;
    ProgressOpen(s.main);
    // A result of 0 skips the broadcast, so the line drivers are not told to load settings that
    // were not written.
    const int written = SetupWriteConfig(s.work);
    if (!written) {
        ProgressClose();
        return;
    }
    for (const std::string& text : SetupBroadcastTexts()) {
        DWORD_PTR result = 0;
        // Each text goes to all top-level windows, and a window that does not answer holds setup
        // up for 250 milliseconds at most. The call waits, so the string lives long enough for its
        // receivers.
        SendMessageTimeout(HWND_BROADCAST, WM_WININICHANGE, s.changedChannel, reinterpret_cast<LPARAM>(text.c_str()),
                           SMTO_BLOCK, 250, &result);
    }
    ProgressClose();
    // The restart message appears only when setup was started with a command line, not when it was
    // started by hand.
    if (s.restartNeeded && !s.commandLine.empty())
        SetupMessageParts(s.main, SetupText(26).c_str(), MB_OK, 120);
}

// Closes the progress dialog however often it was opened, then the main window. The server is
// released last, after the remaining messages have been handled.
void SetupEnd() {
    SetupState& s = Setup();
    while (s.progressUses > 0) ProgressClose();
    if (s.main && IsWindow(s.main)) DestroyWindow(s.main);
    s.main = nullptr;
    // Also removes the quit message posted by WM_DESTROY, which would otherwise end the next
    // message loop on this thread.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ZRServerUnInitC();
}

// Returns 1 whenever the start succeeded, even if the user cancelled or the save failed; 0 means
// only that setup did not start.
int ZRMSETUPWinMain(HINSTANCE instance, const char* commandLine) {
    if (!SetupStart(instance, commandLine)) return 0;
    SetupRun();
    SetupEnd();
    return 1;
}
