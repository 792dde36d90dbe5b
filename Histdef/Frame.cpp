#include "Frame.h"
#include <zrplatform/tz.h>

#include <cstring>
#include <ctime>
#include <string>

#include "CommonHelpers.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "ZR32.h"
#include "zrplatform/automation.h"

HINSTANCE g_Instance = nullptr;
HWND g_MainWindow = nullptr;
FILE* g_TestFile = nullptr;
char g_TeskIni[260] = "";
char g_IllegalInputText[81] = "";
char g_RangeText[81] = "";

const TableOpen kHistdefTables[] = {
    {"NETCNF", 0}, {"ZRCDES", 0}, {"ZRLIST", -2}, {"ZRLOGCOL", 0}, {"ZRLOGDEF", 0},
    {"ZRA61LOG", -1}, {"ZRLOG", 0}, {"ZRTBRUG", -2}, {"", 0},
};

namespace {
bool g_oleInitialised = false;
}

char StartCommand(const char* commandLine) {
    // "0" is the only command; any other line starts the same way.
    (void)commandLine;
    return 0;
}

BOOL RegisterHistdefClass(HINSTANCE instance, bool testFileOpen) {
    WNDCLASS wc{};
    if (GetClassInfo(instance, "HISTDEF", &wc)) UnregisterClass("HISTDEF", instance);
    wc = WNDCLASS{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HistdefWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "HISTDEF");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = testFileOpen ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                    : reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = "HISTDEF";
    return RegisterClass(&wc) != 0;
}

FILE* OpenTestFile() {
    if (GetPrivateProfileInt("LogDef", "TestFile", 0, GetINIFullPath("HISTDEF.INI")) == 0) return nullptr;
    char dir[260] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, g_TeskIni);
    std::string path = dir[0] ? std::string(dir) + "/histdef.tst" : "histdef.tst";
    if (dir[0] && (dir[std::strlen(dir) - 1] == '/' || dir[std::strlen(dir) - 1] == '\\'))
        path = std::string(dir) + "histdef.tst";
    FILE* f = std::fopen(path.c_str(), "a+b");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    const time_t now = time(nullptr);
    struct tm t {};
    zrm_localtime(&now, &t);
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &t);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &t);
    std::fprintf(f, "%s %s\r\n", date, clock);
    std::fflush(f);
    return f;
}

void WriteTestLine(const char* label, long total, long available, unsigned editFlag) {
    if (!g_TestFile) return;
    std::fprintf(g_TestFile, " %-16s Total %6ld, Available %6ld Kb, (%u)\r\n", label, total, available, editFlag);
    std::fflush(g_TestFile);
}

bool OpenHistdefTables() {
    for (const TableOpen* t = kHistdefTables; t->name[0]; ++t) {
        const short st = DbOpenC(t->name, t->mode);
        if (st == 0 || st == -1) continue;
        char text[200];
        std::snprintf(text, sizeof text, "%s %s. RC = %d", HistdefText(13).c_str(), t->name, st);
        MessageBox(nullptr, text, HistdefText(1051).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
        DbCloseAllC();
        return false;
    }
    return true;
}

void HistdefCleanUp() {
    UnregisterApplication("HISTDEF");
    DbCloseAllC();
    if (g_TestFile) std::fclose(g_TestFile);
    g_TestFile = nullptr;
}

LRESULT CALLBACK HistdefWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == 0) {
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(200), window, HISTDEF013CmdZRALstProc, 0);
            PostMessage(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_QUERYENDSESSION:
        HistdefCleanUp();
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, msg, wParam, lParam);
    }
}

int HistdefMain(HINSTANCE instance, const char* commandLine) {
    g_Instance = instance;
    if (OleInitialize(nullptr) != S_OK) return 0;
    g_oleInitialised = true;
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;
    std::snprintf(g_TeskIni, sizeof g_TeskIni, "%s", TeskIniFile());
    const char command = StartCommand(commandLine);
    if (!SetMessageQueue(128)) MessageBox(nullptr, HistdefText(1052).c_str(), HistdefText(1053).c_str(), MB_OK);
    g_TestFile = OpenTestFile();
    RegisterHistdefClass(instance, g_TestFile != nullptr);
    int code = 0;
    if (!Pgrs000RegisterClasses(0, instance) || !OpenHistdefTables()) {
        if (g_TestFile) std::fclose(g_TestFile);
        g_TestFile = nullptr;
        ZRServerUnInitC();
        OleUninitialize();
        return 0;
    }
    g_MainWindow = CreateWindowEx(0, "HISTDEF", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!g_MainWindow) {
        // Without a window nothing could ever end the program: it ends here.
        MessageBox(nullptr, HistdefText(1054).c_str(), HistdefText(1053).c_str(), MB_OK | MB_ICONERROR);
        HistdefCleanUp();
        ZRServerUnInitC();
        OleUninitialize();
        return 0;
    }
    ShowWindow(g_MainWindow, SW_SHOWMAXIMIZED);
    UpdateWindow(g_MainWindow);
    ReadFontStyle();
    std::snprintf(g_IllegalInputText, sizeof g_IllegalInputText, "%s", HistdefText(418).c_str());
    std::snprintf(g_RangeText, sizeof g_RangeText, "%s", HistdefText(419).c_str());
    const std::string title = HistdefText(3);
    SetWindowText(g_MainWindow, title.c_str());
    char version[21] = {};
    GetVersionInfoString("Histdef.exe", 3, 0, version, sizeof version);
    const std::string registration = title + " " + HistdefText(2) + " " + version;
    RegisterApplication("HISTDEF", g_MainWindow, 0, registration.c_str());
    PostMsgLong(g_MainWindow, WM_COMMAND, static_cast<unsigned>(command), 0);
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    code = static_cast<int>(msg.wParam);
    HistdefCleanUp();
    ZRServerUnInitC();
    if (g_oleInitialised) OleUninitialize();
    return code;
}
