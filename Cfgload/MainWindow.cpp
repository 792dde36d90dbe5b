// The program's start-up, its main window and the search for the field-bus
// dispatcher that the upload dialog talks to.
#include <cstdio>
#include <cstring>
#include <string>

#include "Cfgload.h"
#include "Conversion.h"
#include "DescEditors.h"
#include "DescriptionFile.h"
#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

constexpr const char kClass[] = "CFGLOAD";

// The command posted to the main window at start, by mode.
constexpr int kModeCommands[8] = {-1, 0, 51, 53, 54, 55, 56, 58};

}  // namespace

int ModeFromCommandLine(const char* commandLine) {
    const char c = commandLine ? commandLine[0] : 0;
    return c >= '1' && c <= '7' ? c - '0' : 0;
}

int CommandOfMode(int mode) { return mode >= 0 && mode <= 7 ? kModeCommands[mode] : -1; }

void ClosingSteps() {
    UnregisterApplication(kClass);
    DbCloseAllC();
}

LRESULT CALLBACK Cfgload000WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == 0) {
            SendMsgLong(HWND_BROADCAST, WM_SVC_FIND, WindowWord(window), SvcHalves(0, kCfgSvcFieldbus));
        }
        if (id == 50 || id == 51 || id == 53 || id == 55 || id == 56)
            RunModalDialog(Cfgload010CmdSelDesFileProc, IDD_DESCRIPTION, g_Instance, window, id);
        if (id == 54) RunModalDialog(Cfgload018OpenFileProc, IDD_IMPORTDES, g_Instance, window, 0);
        if (id == 58) RunModalDialog(Cfgload020UpdateDesFileProc, IDD_UPDATEDES, g_Instance, window, 0);
        if (g_Mode > 1) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    }
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) != kCfgSvcFieldbus) return 0;
        g_Dispatcher = reinterpret_cast<HWND>(static_cast<UINT_PTR>(wParam));
        if (LOWORD(lParam) == kAccepted) {
            RunModalDialog(Cfgload002CmdUploadConfigProc, IDD_UPLOAD, g_Instance, window, 0);
            if (g_Mode != 0) PostMessage(window, WM_CLOSE, 0, 0);
        } else {
            MessageBox(window, CfgText(500).c_str(), "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
            PostMsgLong(g_Dispatcher, WM_SVC_END, WindowWord(window), SvcHalves(0, kCfgSvcFieldbus));
        }
        return 0;
    case WM_SVC_DDE_TERMINATE: case WM_SVC_END: return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE: case WM_QUERYENDSESSION:
        ClosingSteps();
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

HWND CreateMainWindow(HINSTANCE instance, int mode) {
    g_Instance = instance;
    g_Mode = static_cast<uint8_t>(mode);
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Cfgload000WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(instance, kClass);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = mode == 0 ? kClass : nullptr;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    g_MainWindow = CreateWindowEx(0, kClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    return g_MainWindow;
}

int CfgloadMain(HINSTANCE instance, const char* commandLine) {
    const int mode = ModeFromCommandLine(commandLine);
    const short server = ZRServerInitC();
    if (server == 1 || server == 2) return 0;
    TeskIniFile();
    HWND window = CreateMainWindow(instance, mode);
    if (!window) {
        char text[100] = {}, caption[100] = {};
        ZRGetStringTxtTaskName("CFGLOAD", 741, text, sizeof text);
        ZRGetStringTxtTaskName("CFGLOAD", 739, caption, sizeof caption);
        MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
        ZRServerUnInitC();
        return 0;
    }
    ReadFontStyle();
    ShowWindow(window, SW_SHOWMAXIMIZED);
    Pgrs000RegisterClasses(0, instance);
    if (OpenUploadTables() != 0) {
        DestroyWindow(window);
        ZRServerUnInitC();
        return 0;
    }
    const std::string shortTitle = CfgText(401, 40);
    SetWindowText(window, shortTitle.c_str());
    char version[33] = {};
    if (GetVersionInfoString("CFGLOAD.exe", 3, 0, version, sizeof version) <= 0)
        GetVersionInfoString("CFGLOAD32.exe", 3, 0, version, sizeof version);
    g_Title = shortTitle + " " + CfgText(402, 10) + " " + version;
    RegisterApplication("CFGLOAD", window, 0, g_Title.c_str());
    if (const int command = CommandOfMode(mode); command >= 0) PostMessage(window, WM_COMMAND, command, 0);
    MSG m;
    int rc = 0;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    rc = static_cast<int>(m.wParam);
    ClosingSteps();
    ZRServerUnInitC();
    return rc;
}
