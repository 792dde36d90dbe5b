// The program's start-up, its texts and tables, the message loop and the end.
#include <cstdlib>
#include <cstring>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "ServerModes.h"
#include "Taskrun32.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct OpenTable {
    const char* name;
    short mode;
};
constexpr OpenTable kTables[] = {{"ZRTBRUG", -2}, {"ZRLIST", -2}, {"ZRLOG", -2},  {"AUTOLOGD", -2},
                                 {"NETCNF", -2},  {"VNETCNF", -2}, {"ZRASCAN", 0}};

time_t SystemClock() { return time(nullptr); }

std::string Cut(const std::string& s, size_t n) { return s.substr(0, n); }

}  // namespace

TaskrunState& Tr() {
    static TaskrunState state;
    return state;
}

time_t TrNow() { return Tr().clock ? Tr().clock() : SystemClock(); }

std::string TrText(int number, int size) {
    std::vector<char> buf(static_cast<size_t>(size) + 1, 0);
    ZRGetStringTxtTaskName(kTaskrunTask, number, buf.data(), size);
    return buf.data();
}

int TaskrunStart(HINSTANCE instance) {
    TaskrunState& g = Tr();
    g.instance = instance;
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TaskrunWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "ZRAS1");
    wc.lpszClassName = "TASKRUN";
    RegisterClass(&wc);
    g.mainWindow = CreateWindowEx(0, "TASKRUN", nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!g.mainWindow) {
        MessageBox(nullptr, TrText(1264).c_str(), TrText(1263).c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
    const std::string t300 = TrText(300);
    SetWindowText(g.mainWindow, t300.c_str());
    char version[32] = {};
    if (GetVersionInfoString("Taskrun.exe", 3, 0, version, sizeof version) <= 0 || !version[0])
        GetVersionInfoString("Taskrun32.exe", 3, 0, version, sizeof version);
    g.title = Cut(t300, 40) + " " + Cut(TrText(400), 10) + " " + Cut(version, 9);
    RegisterApplication(kTaskrunRunTask, g.mainWindow, 1, g.title.c_str());
    g.illegalInput = TrText(418, 50);
    g.rangeText = TrText(419, 50);
    ShowWindow(g.mainWindow, SW_HIDE);
    for (const OpenTable& t : kTables) DbOpenC(t.name, t.mode);
    _putenv("TZ=");
    _tzset();
    return 0;
}

int TaskrunWinMain(HINSTANCE instance) {
    const short rc = ZRServerInitC();
    if (rc == 1 || rc == 2) return 0;
    if (TaskrunStart(instance) != 0 && !Tr().mainWindow) {
        ZRServerUnInitC();
        return 0;
    }
    // A dispatcher that started before this program has already broadcast
    // its search for the line drivers: ask for it, its answer activates.
    if (Tr().mainWindow)
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(Tr().mainWindow)),
                         MAKELONG(0, SVC_FIELDBUS));
    MSG msg{};
    TaskrunState& g = Tr();
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (g.settingsDialog && IsWindow(g.settingsDialog) && IsDialogMessage(g.settingsDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    TaskrunClosingSteps();
    ZRServerUnInitC();
    return static_cast<int>(msg.wParam);
}
