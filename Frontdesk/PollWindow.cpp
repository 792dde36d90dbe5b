// The poll window: a hidden pop-up driven by a timer. Its first tick shows
// the main window and registers the menu in the running-program table.
#include <cstdlib>
#include <string>

#include "CommonHelpers.h"
#include "Frontdesk.h"
#include "ZRTexts.h"

namespace {

constexpr UINT_PTR kPollTimer = 20;
bool g_inTick = false;
bool g_firstTickDone = false;

std::string Text(int number) {
    char text[100] = {};
    LoadTextString(Fd().mainWindow, Fd().instance, number, text, sizeof text);
    return text;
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
    if (!g_firstTickDone) {
        g_firstTickDone = true;
        FirstTick();
    }
    g_inTick = false;
}

LRESULT CALLBACK PollProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case FD_CHECK_RESULT: {
        char text[19] = {};
        GetPrivateProfileString("PollTask", "PollTime", "500", text, sizeof text, Fd().iniPath.c_str());
        if (!SetTimer(hwnd, kPollTimer, static_cast<UINT>(std::atoi(text)), nullptr)) FrontdeskFatalMessage(TXT_POLL_TIMER);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kPollTimer) Tick();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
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
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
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

void FrontdeskSaverStartNow() {}
