// The field-bus dispatcher's start-up, message loop and shut-down.
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "SCLink.h"
#include "ServerModes.h"
#include "Trace.h"
#include "ZR32.h"
#include "ZRCD32.h"

namespace zrcd {

// Returning false leaves ZRServerUnInitC to main, which calls it on that path too. Each failure
// after the server start-up runs ShutDownDispatcher first.
bool StartDispatcher(HINSTANCE instance, int* exitCode) {
    Dispatcher& d = D();
    d.instance = instance;
    *exitCode = 0;
    const short init = ZRServerInitC();
    // These two results end the program with exit code 0, before anything of the dispatcher is set
    // up.
    if (init == 1 || init == 2) return false;

    WNDCLASS wc{};
    wc.lpfnWndProc = ZRCDWndProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpszClassName = "ZRCD";
    const bool classOk = RegisterClass(&wc) != 0;
    const bool queueOk = d.queue.Allocate();
    if (classOk && queueOk) {
        d.waitList.Reset();
        ReadTimingSettings(true);
    }
    WNDCLASS icon{};
    icon.lpfnWndProc = MODEMWndProc;
    icon.hInstance = instance;
    icon.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    icon.style = CS_NOCLOSE;
    icon.lpszClassName = "ZRCDICON";
    RegisterClass(&icon);

    // A result above 0 counts as a failure, and the first one keeps the remaining tables from
    // being opened.
    const bool tablesOk = DbOpenC("NETCNF", 0) <= 0 && DbOpenC("ZRCDES", 0) <= 0 && DbOpenC("VNETCNF", 0) <= 0;
    if (!classOk || !tablesOk) {
        // Without its window nothing could reach the program.
        DispatcherTrace("ZRCD32: %s, ending\n", classOk ? "the tables cannot be opened" : "no window class");
        ShutDownDispatcher();
        *exitCode = 1;
        return false;
    }
    // ZRCDWndProc is already called during this creation, for instance with WM_CREATE, while
    // d.window is still null.
    d.window = CreateWindowEx(0, "ZRCD", "", WS_OVERLAPPED, 0, 0, 150, 40, nullptr, nullptr, instance, nullptr);
    if (!d.window) {
        FatalBox(IDS_WINDOW_NOT_CREATED, MB_OK | MB_ICONERROR);
        ShutDownDispatcher();
        *exitCode = 1;
        return false;
    }
    zr32::SetMainWindow(d.window);
    char caption[41] = {}, version[11] = {}, fileVersion[20] = {};
    LoadTextString(d.window, instance, IDS_ZRC_DRIVER, caption, sizeof caption);
    LoadTextString(d.window, instance, IDS_VERSION, version, sizeof version);
    GetVersionInfoString("ZRCD32.exe", 3, 0, fileVersion, sizeof fileVersion);
    SetWindowText(d.window, caption);
    char title[100];
    std::snprintf(title, sizeof title, "%s %s %s", caption, version, fileVersion);
    RegisterApplication("ZRCD32", d.window, 1, title);
    // Hidden and disabled, the window takes no user input but still receives the messages that
    // drive the dispatcher.
    ShowWindow(d.window, SW_HIDE);
    EnableWindow(d.window, FALSE);
    HandleCriticalSectionsForAlarms(1);
    return true;
}

}  // namespace zrcd

int main() {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr));
    int exitCode = 0;
    if (!zrcd::StartDispatcher(instance, &exitCode)) {
        ZRServerUnInitC();
        return exitCode;
    }
    // The loop ends on WM_QUIT and also when GetMessage fails with -1. After WM_QUIT, wParam holds
    // the exit code given to PostQuitMessage.
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    // The dispatcher is shut down before the server part is released, the same order as after a
    // failed start.
    zrcd::ShutDownDispatcher();
    ZRServerUnInitC();
    return static_cast<int>(m.wParam);
}
