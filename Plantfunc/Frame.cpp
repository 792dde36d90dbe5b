// The master control program: start-up, the frame and the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "Plantfunc.h"
#include "ServerModes.h"
#include "SmSchedule.h"
#include "ZR32.h"
#include "zrplatform/tz.h"

namespace {

constexpr const char* kClass = "PLANTFUNC";
bool g_ServerStarted = false;
bool g_SystemManager = false;

LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MCF_SELECT_NETWORK:
        if (g_SystemManager)
            RunSelectSystemManager(window);
        else
            RunSelectNetwork(window);
        PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

// A second start brings the running program's last pop-up to the front.
bool ActivateRunningInstance() {
    HWND running = FindWindow(kClass, nullptr);
    if (!running) return false;
    HWND popup = GetWindow(running, GW_ENABLEDPOPUP);
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(popup ? popup : running);
    return true;
}

void StartupError(int textId, const char* table, short status) {
    char text[200];
    if (table)
        std::snprintf(text, sizeof text, "%s %s. RC = %d", LoadMcfText(textId).c_str(), table, status);
    else
        std::snprintf(text, sizeof text, "%s", LoadMcfText(textId).c_str());
    MessageBox(nullptr, text, LoadMcfText(303).c_str(), MB_OK | MB_ICONERROR);
}

int Run(HINSTANCE instance, const char* commandLine) {
    static const std::pair<const char*, short> kTables[] = {
        {"NETCNF", -2}, {"ZRCDES", -2}, {"MCPARDEF", 0}, {"ZRTBRUG", -2}, {"EVENTLOG", 0}};
    for (const auto& [table, mode] : kTables) {
        const short st = DbOpenC(table, mode);
        if (st != 0) {
            StartupError(1, table, st);
            DbCloseAllC();
            return 0;
        }
    }
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return 0;
    g_MainWindow = CreateWindowEx(0, kClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!g_MainWindow) return 0;
    ShowWindow(g_MainWindow, SW_SHOWMAXIMIZED);
    UpdateWindow(g_MainWindow);
    const std::string title = LoadMcfText(g_SystemManager ? 57346 : 128);
    SetWindowText(g_MainWindow, title.c_str());
    // Local times of this program follow the plant's zone; the setting is
    // this process's own.
    char zone[64] = {};
    GetPrivateProfileString("Systeminfo", "TimeZone", "ESTDST", zone, sizeof zone, TeskIniFile());
    _putenv((std::string("TZ=") + zone).c_str());
    _tzset();
    g_Mode = std::atoi(commandLine);
    if (g_Mode < kModeFull || g_Mode > kModeReset) {
        PostMessage(g_MainWindow, WM_CLOSE, 0, 0);
    } else {
        PostMessage(g_MainWindow, WM_MCF_SELECT_NETWORK, 0, 0);
        char version[32] = {};
        if (GetVersionInfoString("PLANTFUNC.exe", 3, 1, version, sizeof version) > 0 && version[0])
            std::snprintf(g_Version, sizeof g_Version, "%s", version);
        else
            std::strcpy(g_Version, "??");
        const std::string row = title + " " + LoadMcfText(200) + " " + g_Version;
        RegisterApplication(kClass, g_MainWindow, 0, row.c_str());
    }
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    g_MainWindow = nullptr;
    return static_cast<int>(m.wParam);
}

}  // namespace

int PlantfuncMain(HINSTANCE instance, const char* commandLine) {
    LinkPlantfuncResources();
    if (ActivateRunningInstance()) return 0;
    const char* zrsc = commandLine ? std::strstr(commandLine, "ZRSC") : nullptr;
    g_SystemManager = zrsc && zrsc > commandLine;
    const short init = ZRServerInit();
    if (init == 1 || init == 2) {
        StartupError(init == 1 ? 100 : 101, nullptr, 0);
        ZRServerUnInitC();
        return 0;
    }
    g_ServerStarted = init == 0;
    const int code = Run(instance, commandLine ? commandLine : "");
    if (g_ServerStarted) {
        UnregisterApplication(kClass);
        DbCloseAllC();
    }
    ZRServerUnInitC();
    return code;
}
