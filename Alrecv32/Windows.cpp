// The receiver's windows: the classes, the icon window that shows while
// alarms wait and opens the alarm list, the hidden router window, and the
// helpers the hidden windows share.
#include <cstdio>
#include <cstring>

#include <zrplatform/process.h>

#include "Alrecv32.h"
#include "DialogManager.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"

namespace {

// Reply slot for the alarm view's window handle: FindAlarmView reads it after AlrecvIconProc has
// filled it from a WM_SVC_ANSWER.
HWND g_alarmView = nullptr;

HWND Make(const char* cls, DWORD style, HWND owner, int failText) {
    AlrecvState& a = Ar();
    const char* caption = std::strcmp(cls, "AlrecvIcon") == 0 ? AlrecvText(401).c_str() : "";
    HWND w = CreateWindowEx(0, cls, caption, style, 0, 0, 0, 0, owner, nullptr, a.instance, nullptr);
    if (!w) MessageBox(nullptr, AlrecvText(failText).c_str(), AlrecvText(714).c_str(), MB_OK | MB_ICONERROR);
    else ShowWindow(w, SW_HIDE);
    return w;
}

// Nothing here dispatches posted messages, so an answer counts only if it is sent to the icon
// window before the broadcast returns. The slot is cleared first so that a view closed since the
// last look-up gives null and not its old handle.
HWND FindAlarmView() {
    g_alarmView = nullptr;
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(Ar().iconWindow), MAKELONG(0, SVC_ALARMVIEW));
    return g_alarmView;
}

// Finds the alarm view or starts it, then posts the request with the icon window as sender: 105
// for IDM_LIST_ALARMS, 211 for the other command.
void ListCommand(int command) {
    AlrecvState& a = Ar();
    WritePrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", "NOACTION", AlrecvIni().c_str());
    HWND view = FindAlarmView();
    if (!view) {
        char program[260] = {};
        GetPrivateProfileString("TaskList", "ALVIEW", "ALVIEW.EXE", program, sizeof program, AlrecvIni().c_str());
        const std::string line = std::string(program) + " NOACTION";
        const UINT rc = WinExec(line.c_str(), SW_SHOWNORMAL);
        // WinExec reports failure with a value below 32. A return of 2 turns "RC = #." into "RC =
        // 2."; a text without '#' is shown unchanged.
        if (rc < 32) {
            char num[16];
            std::snprintf(num, sizeof num, "%u", rc);
            std::string text = AlrecvText(412);
            if (auto pos = text.find('#'); pos != std::string::npos) text.replace(pos, 1, num);
            MessageBox(a.iconWindow, text.c_str(), "", MB_OK | MB_ICONWARNING);
        } else {
            // A new process needs time before its window can answer, so the look-up is repeated up
            // to 100 times with 50 ms between, about 5 seconds plus the broadcasts themselves.
            for (int i = 0; i < 100 && !(view = FindAlarmView()); ++i) Sleep(50);
        }
        view = FindAlarmView();
    }
    if (view)
        PostMessage(view, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(a.iconWindow),
                    MAKELONG(0, command == IDM_LIST_ALARMS ? 105 : 211));
    else
        MessageBox(a.iconWindow, AlrecvText(413).c_str(), "", MB_OK | MB_ICONWARNING);
}

void IconMenu() {
    AlrecvState& a = Ar();
    ZRTBRUG u{};
    const bool signedOn = DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0) == 0;
    HMENU menu = CreatePopupMenu();
    // An entry needs a row in ZRTBRUG and its own count above zero. With 3 unaccepted alarms and
    // no system alarms the first entry is live and the second grey; without the row both are grey.
    AppendMenu(menu, MF_STRING | (signedOn && a.unaccepted > 0 ? 0 : MF_GRAYED), IDM_LIST_ALARMS,
               AlrecvText(491).c_str());
    AppendMenu(menu, MF_STRING | (signedOn && a.systemAlarms > 0 ? 0 : MF_GRAYED), IDM_LIST_SYSTEM,
               AlrecvText(492).c_str());
    POINT at{};
    GetCursorPos(&at);
    // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND at the icon window, where
    // AlrecvIconProc hands it to ListCommand.
    TrackPopupMenu(menu, 0, at.x, at.y, 0, a.iconWindow, nullptr);
    DestroyMenu(menu);
}

}  // namespace

bool AlrecvRegisterClasses(HINSTANCE instance) {
    struct Def {
        const char* name;
        WNDPROC proc;
        UINT style;
    };
    const Def defs[] = {{"Alrecv", AlrecvMainProc, 0},
                        {"AlrecvIcon", AlrecvIconProc, CS_NOCLOSE | CS_DBLCLKS},
                        {"AlrecvAMelding", AlrecvPrintProc, 0},
                        {"AlrecvARouter", AlrecvRouterProc, 0}};
    bool ok = true;
    for (const Def& d : defs) {
        WNDCLASS wc{};
        wc.style = d.style;
        wc.lpfnWndProc = d.proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A class brush may be a system colour index plus one, here index 12; the other classes
        // get the stock white brush.
        wc.hbrBackground = std::strcmp(d.name, "Alrecv") == 0 ? reinterpret_cast<HBRUSH>(12 + 1)
                                                               : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = d.name;
        // RegisterClass stands left of the && so that the remaining classes are still registered
        // after one has failed.
        ok = RegisterClass(&wc) && ok;
    }
    return ok;
}

bool AlrecvCreateWindows() {
    AlrecvState& a = Ar();
    if (!(a.iconWindow = Make("AlrecvIcon", WS_MINIMIZE | WS_SYSMENU, nullptr, 719))) return false;
    // This window and the router are owned by the main window, which must exist by now; the icon
    // window above has no owner.
    if (!(a.printWindow = Make("AlrecvAMelding", WS_POPUP | WS_MINIMIZE, a.mainWindow, 720))) return false;
    if (!(a.routerWindow = Make("AlrecvARouter", WS_POPUP | WS_MINIMIZE, a.mainWindow, 721))) return false;
    return true;
}

void ValidatePaint(HWND window) {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    ValidateRect(window, nullptr);
}

void PumpPendingMessages() {
    MSG msg;
    AlrecvState& a = Ar();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Keyboard handling of a modeless dialog, such as Tab and Enter, happens in
        // IsDialogMessage; a message it has taken must not be dispatched again.
        if (a.currentDialog && IsWindow(a.currentDialog) && IsDialogMessage(a.currentDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void ShowIcon(bool show) {
    const HWND w = Ar().iconWindow;
    if (!w) return;
    if (show) {
        if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOWMINNOACTIVE);
    } else {
        ShowWindow(w, SW_HIDE);
    }
}

void DrawAttention() {
    AlrecvState& a = Ar();
    if ((a.unaccepted <= 0 && a.systemAlarms <= 0) || !a.iconWindow) return;
    if (HWND front = GetForegroundWindow(); front && front != a.iconWindow) FlashWindow(front, TRUE);
    FlashWindow(a.iconWindow, TRUE);
    SetWindowPos(a.iconWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlaceAcceptDialog(HWND dialog) {
    RECT r{}, screen{};
    GetWindowRect(dialog, &r);
    GetWindowRect(GetDesktopWindow(), &screen);
    const int width = screen.right - screen.left;
    // Centres across the screen, 10 pixels from the top: a 400 pixel dialog on a 1920 pixel screen
    // lands at x = 760. The zero size and null order are ignored because of the flags.
    SetWindowPos(dialog, nullptr, (width - (r.right - r.left)) / 2, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOWNORMAL);
}

LRESULT CALLBACK AlrecvIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrecvState& a = Ar();
    switch (msg) {
    case WM_PAINT: ValidatePaint(hwnd); return 0;
    case WM_CLOSE:
    case WM_NCLBUTTONDBLCLK:
    case WM_LBUTTONDBLCLK: return 0;
    // Returning 0 refuses to restore the minimised window, so opening the icon brings up the
    // waiting alarms instead.
    case WM_QUERYOPEN: PostMessage(hwnd, WM_COMMAND, IDM_ICON_SHOW, 0); return 0;
    case 787:
        PostMessage(hwnd, WM_RBUTTONDOWN, wParam, lParam);
        PostMessage(hwnd, WM_COMMAND, IDM_ICON_SHOW, 0);
        return 0;
    case WM_RBUTTONDOWN: IconMenu(); return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_ICON_SHOW:
            if (DlgWindowOfTemplateOpen(IDD_ALARM))
                ShowWindow(DlgWindowOfTemplate(IDD_ALARM), SW_SHOWNOACTIVATE);
            else if (a.win69)
                BringWindowToTop(a.win69);
            if (DlgWindowOfTemplateOpen(IDD_SYSTEM_ALARM))
                ShowWindow(DlgWindowOfTemplate(IDD_SYSTEM_ALARM), SW_SHOWNOACTIVATE);
            else if (a.win64)
                BringWindowToTop(a.win64);
            return 0;
        case IDM_LIST_ALARMS:
        case IDM_LIST_SYSTEM: ListCommand(LOWORD(wParam)); return 0;
        default: return 0;
        }
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == SVC_ALARMVIEW) g_alarmView = reinterpret_cast<HWND>(wParam);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
