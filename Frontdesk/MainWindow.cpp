// The main window: its classes, the table-driven state machine that every
// menu command, dialog notification and check result passes through, the
// buttons, and the procedure of the dialogs the dialog manager opens.
#include <cstring>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "Frontdesk.h"
#include "ZRTexts.h"
#include "PictureLibrary.h"
#include "PlaceholderMessages.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace {

// ---- the transition table ----
struct Cell {
    int16_t event, next, action;
};
struct StateRow {
    int16_t state;
    std::vector<Cell> cells;
};

// Pairs not listed keep the state with action 0.
const StateRow kTransitions[] = {
    {0, {}},
    {1, {{1, 2, 1}, {5, 1, 3}, {12, 1, 22}, {15, 1, 8}, {16, 4, 9}, {17, 1, 10}}},
    {2, {{4, 4, 2}, {5, 1, 3}, {10, 3, 3}, {11, 2, 21}, {15, 2, 8}, {16, 4, 9}, {17, 2, 10}}},
    {3, {{2, 2, 4}, {3, 4, 20}, {4, 3, 3}, {5, 3, 3}, {13, 3, 22}, {14, 3, 23}, {15, 3, 8}, {16, 4, 9}, {17, 3, 10},
         {18, 5, 6}}},
    {4, {{5, 4, 3}, {6, 3, 5}, {7, 2, 21}, {8, 3, 7}, {9, 2, 0}, {12, 1, 22}, {13, 3, 22}, {15, 4, 8}, {16, 4, 9},
         {17, 4, 10}}},
    {5, {{4, 3, 11}, {5, 3, 3}, {19, 5, 13}, {20, 3, 11}}},
};

constexpr int kButtonIds[3] = {IDM_LOGOFF, IDM_ARCHIVE, IDM_DISCONNECT};
constexpr int kButtonTexts[3] = {TXT_BTN_LOGOFF, TXT_BTN_ARCHIVE, TXT_BTN_DISCONNECT};
constexpr UINT_PTR kSpoolerTimer = 30;

int ButtonWidth(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    int widest = 0;
    for (int t : kButtonTexts) {
        char text[21] = {};
        LoadTextString(hwnd, Fd().instance, t, text, sizeof text);
        SIZE size{};
        GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
        if (size.cx > widest) widest = size.cx;
    }
    ReleaseDC(hwnd, dc);
    return widest;
}

POINT ButtonPlace(HWND hwnd, int index, int width) {
    RECT c{};
    GetClientRect(hwnd, &c);
    return POINT{c.right - width - 21, c.bottom - (index == 0 ? 29 : 58)};
}

void CreateButtons(HWND hwnd) {
    const int w = ButtonWidth(hwnd);
    for (int i = 0; i < 3; ++i) {
        if (Fd().buttons[i]) continue;
        char text[21] = {};
        LoadTextString(hwnd, Fd().instance, kButtonTexts[i], text, sizeof text);
        const POINT p = ButtonPlace(hwnd, i, w);
        Fd().buttons[i] = CreateWindowEx(0, "BUTTON", text, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, p.x, p.y, w + 20, 28,
                                         hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonIds[i])),
                                         Fd().instance, nullptr);
    }
}

// The window is shown: finish it and ask for the first sign-on.
void WindowReady(HWND hwnd) {
    char network[4] = {};
    GetPrivateProfileString("Connection", "Network", "", network, sizeof network, Fd().iniPath.c_str());
    if (network[0]) {
        WritePrivateProfileString("Connection", "Network", "", Fd().iniPath.c_str());
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    CreateButtons(hwnd);
    FrontdeskFirstStart(hwnd);
    FrontdeskStartEvent(hwnd);
    if (SetTimer(hwnd, kSpoolerTimer, 1000, nullptr)) {
        DrawMenuBar(hwnd);
        PostMessage(hwnd, WM_COMMAND, IDM_SIGNON, 0);
    } else {
        FrontdeskFatalMessage(TXT_NO_TIMER);
    }
    Fd().archiveState = 2;
}

// The line driver's status window, kept in the named mapping SC_TASKBAR.
HWND TaskbarWindow() {
    HANDLE map = OpenFileMapping(FILE_MAP_READ, FALSE, "SC_TASKBAR");
    if (!map) return nullptr;
    HWND h = nullptr;
    if (const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, sizeof(uint32_t))) {
        uint32_t v = 0;
        std::memcpy(&v, view, sizeof v);
        h = reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
        UnmapViewOfFile(view);
    }
    CloseHandle(map);
    return h;
}

void ShutDownNow(HWND hwnd) {
    Fd().closeRefusal = 0;
    FrontdeskShutdown(hwnd);
    PostMessage(hwnd, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK ColorFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(Fd().fieldColour);
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

FrontdeskTransition FrontdeskLookupTransition(int state, int event) {
    for (const StateRow& row : kTransitions) {
        if (row.state != state) continue;
        for (const Cell& c : row.cells)
            if (c.event == event) return {c.next, c.action};
    }
    return {static_cast<int16_t>(state), 0};
}

BOOL FrontdeskRegisterClasses(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrontdeskWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(1));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszMenuName = Fd().mode == 1 ? "FRONTDESK1" : "FRONTDESK";
    wc.lpszClassName = "FRONTDESK";
    BOOL ok = RegisterClass(&wc) != 0;
    WNDCLASS cf{};
    cf.style = CS_HREDRAW | CS_VREDRAW;
    cf.lpfnWndProc = ColorFieldProc;
    cf.hInstance = instance;
    cf.lpszClassName = "ColorField";
    ok = (RegisterClass(&cf) != 0) && ok;
    ok = FrontdeskRegisterPollClass(instance) && ok;
    Fd().accelerators = LoadAccelerators(instance, Fd().mode == 1 ? "FRONTDESK1" : "FRONTDESK");
    return ok;
}

HWND FrontdeskCreateMainWindow(HINSTANCE instance) {
    HMENU menu = LoadMenu(instance, Fd().mode == 1 ? "FRONTDESK1" : "FRONTDESK");
    HWND hwnd = CreateWindowEx(0, "FRONTDESK", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 700, nullptr, menu,
                               instance, nullptr);
    if (!hwnd) {
        if (menu) DestroyMenu(menu);
        FrontdeskFatalMessage(TXT_NO_WINDOW);
        return nullptr;
    }
    Fd().mainWindow = hwnd;
    DlgSetMainWindow(hwnd);
    char title[41] = {};
    LoadTextString(hwnd, instance, TXT_STARTUP_TITLE, title, sizeof title);
    SetWindowText(hwnd, title);
    if (HMENU sys = GetSystemMenu(hwnd, FALSE)) {
        DeleteMenu(sys, SC_CLOSE, MF_BYCOMMAND);
        DeleteMenu(sys, SC_TASKLIST, MF_BYCOMMAND);
        DeleteMenu(sys, 5, MF_BYPOSITION);
    }
    ShowWindow(hwnd, SW_MINIMIZE);
    UpdateWindow(hwnd);
    EnableWindow(hwnd, FALSE);
    FrontdeskPrepareMenu(hwnd);
    return hwnd;
}

void FrontdeskMoveButtons(HWND hwnd) {
    const int w = ButtonWidth(hwnd);
    for (int i = 0; i < 3; ++i) {
        if (!Fd().buttons[i]) continue;
        const POINT p = ButtonPlace(hwnd, i, w);
        SetWindowPos(Fd().buttons[i], nullptr, p.x, p.y, w + 20, 28, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int FrontdeskMenuCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int* event) {
    int e = -1;
    if (msg == WM_COMMAND) {
        FrontdeskPaintDecoration(hwnd);
        e = FrontdeskCommandEvent(LOWORD(wParam));
    } else if (msg == FD_DIALOG_NOTIFY) {
        const int id = LOWORD(wParam);
        if (id == 1) e = 4;
        else if (id == 2 && (lParam == IDD_SIGNON || lParam == IDD_STARTMODULE)) e = 5;
        else if (id == 2 && lParam == IDD_PASSWORD) e = 10;
        else if (id == 5) e = 11;
        else if (id == 7 && lParam == IDD_STARTMODULE) e = HIWORD(wParam) == LBN_DBLCLK ? 20 : 19;
    } else if (msg == FD_CHECK_RESULT) {
        switch (wParam) {
        case FD_SIGNON_ACCEPTED: e = 6; break;
        case FD_SIGNON_REFUSED: e = 7; break;
        case FD_PASSWORD_ACCEPTED: e = 8; break;
        case FD_PASSWORD_REFUSED: e = 9; break;
        case FD_RESULT_904: e = 13; break;
        case FD_EVENT_TEXT_READY: e = 12; break;
        default: break;
        }
    }
    if (e < 0) return -1;
    if (event) *event = e;
    return 0;
}

int FrontdeskAction(int action, int event, HWND hwnd, WPARAM wParam, LPARAM lParam, int next) {
    switch (action) {
    case 23: return FrontdeskCommandArgs(hwnd, event, wParam, next);
    case 0:
    case 8:
    case 10:
    case 21: return next;
    default: return FrontdeskUserAction(action, event, hwnd, wParam, lParam, next);
    }
}

LRESULT CALLBACK FrontdeskWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    int event = 0;
    if (FrontdeskMenuCommand(hwnd, msg, wParam, lParam, &event) == 0) {
        const FrontdeskTransition t = FrontdeskLookupTransition(Fd().state, event);
        Fd().state = static_cast<int16_t>(FrontdeskAction(t.action, event, hwnd, wParam, lParam, t.next));
        return 0;
    }
    switch (msg) {
    case WM_CREATE: Fd().pictures = LoadPictureLibrary("zrpicbank.DLL"); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_MOVE: FrontdeskPaintDecoration(hwnd); break;
    case WM_SIZE: FrontdeskMoveButtons(hwnd); break;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        FrontdeskPaintDecoration(hwnd);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (Fd().closeRefusal == 1) return 0;
        if (Fd().pictures) {
            FreeLibrary(Fd().pictures);
            Fd().pictures = nullptr;
        }
        UnregisterApplication(kFrontdeskTask);
        FrontdeskCloseWorkingTables();
        InvalidateRect(nullptr, nullptr, TRUE);
        break;
    case WM_QUERYENDSESSION:
        FrontdeskShutdown(hwnd);
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        Fd().closeRefusal = 0;
        return TRUE;
    case WM_WININICHANGE: FrontdeskApplyPasswordTimeOut(); return 0;
    case WM_SPOOLERSTATUS: Fd().spoolerJobs = static_cast<int16_t>(LOWORD(lParam)); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_ARCHIVE) {
            if (Fd().buttons[1] && IsWindowVisible(Fd().buttons[1])) {
                EnableWindow(Fd().buttons[1], FALSE);
                FrontdeskArchiveCommand(hwnd, IDM_ARCHIVE);
                EnableWindow(Fd().buttons[1], TRUE);
            }
        } else if (LOWORD(wParam) == IDM_DISCONNECT) {
            FrontdeskArchiveCommand(hwnd, IDM_DISCONNECT);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kSpoolerTimer && Fd().shutdownRequested) {
            if ((Fd().spoolerJobs == 0 || Fd().spoolerWait >= 20) && Fd().closeRefusal) {
                KillTimer(hwnd, kSpoolerTimer);
                ShutDownNow(hwnd);
            }
            if (Fd().spoolerWait >= 0) ++Fd().spoolerWait;
        }
        return 0;
    case FD_SHUTDOWN:
        Fd().shutdownRequested = 1;
        if (Fd().spoolerJobs > 0) Fd().spoolerWait = 0;
        else ShutDownNow(hwnd);
        return 0;
    case FD_WINDOW_READY: WindowReady(hwnd); return 0;
    case WM_SVC_FIND:
    case WM_SVC_REQUEST:
    case WM_SVC_END: FrontdeskServeRequest(hwnd, msg, reinterpret_cast<HWND>(wParam), lParam); return 0;
    case FD_FOCUS_TAKE: {
        // The line driver's status window gives the focus to the menu.
        if (HWND bar = TaskbarWindow()) SendMsgLong(bar, FD_TASKBAR_TAKE, 0, 0);
        HWND fg = GetForegroundWindow();
        Fd().focusThreads[0] = GetCurrentThreadId();
        Fd().focusThreads[1] = fg ? GetWindowThreadProcessId(fg, nullptr) : 0;
        SetForegroundWindow(hwnd);
        return 0;
    }
    case FD_FOCUS_GIVE:
        Fd().focusThreads[0] = Fd().focusThreads[1] = 0;
        if (HWND bar = TaskbarWindow()) SendMsgLong(bar, FD_TASKBAR_GIVE, 0, 0);
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK FrontdeskModuleDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    Fd().currentDialog = dlg;
    const short templateId = DlgTemplateOfWindow(dlg);
    switch (msg) {
    case WM_MOVE: KeepWindowOnScreen(Fd().mainWindow, dlg); return TRUE;
    case WM_INITDIALOG:
        DlgShowCentered(dlg);
        SetFocus(dlg);
        InvalidateRect(Fd().mainWindow, nullptr, FALSE);
        return TRUE;
    case WM_COMMAND: {
        const short item = static_cast<short>(LOWORD(wParam));
        if (DlgChangeFlag(templateId, item) == DlgFlagNotify) {
            PostMessage(DlgOwnerWindow(), FD_DIALOG_NOTIFY, wParam, templateId);
        } else {
            DlgSetChanged(templateId, item);
        }
        InvalidateRect(Fd().mainWindow, nullptr, FALSE);
        return TRUE;
    }
    default: return FALSE;
    }
}

HWND FrontdeskLastActivePopup(HWND window) {
    struct Find {
        HWND owner, found;
    } f{window, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            if (GetWindow(h, GW_OWNER) == f->owner && IsWindowVisible(h)) f->found = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found ? f.found : window;
}
