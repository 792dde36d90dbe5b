// The main window of the trace window program: it answers the drivers'
// search, takes their records and owns the trace dialog.
#include <cstdio>
#include <cstring>
#include <string>

#include "Commspy32.h"
#include "ServiceMessage.h"
#include "Trace.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace commspy {
namespace {

HWND g_main = nullptr;
HWND g_dialog = nullptr;
bool g_boxOpen = false;
bool g_dialogShown = false;  // a driver's search showed it

// The answers to the search of a driver.
constexpr UINT kFindAnswer = 2600;
constexpr WORD kFindConnect = 2601, kFindDisconnect = 2602;

LRESULT OnFind(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) != SVC_COMMTRACE) return 0;
    ZRTrace("********WM_DDE_INITIATE**************");
    if (g_dialog) ShowWindow(g_dialog, SW_SHOW);
    g_dialogShown = true;
    HWND sender = reinterpret_cast<HWND>(wParam);
    const WORD sub = LOWORD(lParam);
    if (sub == kFindConnect || sub == kFindDisconnect) {
        PostMessage(sender, kFindAnswer, reinterpret_cast<WPARAM>(hwnd), MAKELONG(1, sub));
    } else {
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, SVC_COMMTRACE));
    }
    return 0;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        g_main = hwnd;
        ReadJobLimit();
        Lists().Clear();
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        g_dialog = CreateDialog(cs ? cs->hInstance : nullptr, MAKEINTRESOURCE(IDD_TRACE), hwnd, TraceDialogProc);
        return g_dialog ? 0 : -1;
    }
    case WM_SVC_FIND:
        return OnFind(hwnd, wParam, lParam);
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        return cds && Lists().OnRecord(cds->dwData, cds->lpData, cds->cbData) ? TRUE : FALSE;
    }
    case WM_SIZE:
        // The trace dialog goes with its owner's minimising and restoring.
        if (g_dialog && g_dialogShown) ShowWindow(g_dialog, wParam == SIZE_MINIMIZED ? SW_HIDE : SW_SHOW);
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            RefuseClose(hwnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        if (g_dialog && IsWindow(g_dialog)) DestroyWindow(g_dialog);
        g_dialog = nullptr;
        g_main = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

Settings& CurrentSettings() {
    static Settings settings;
    return settings;
}

const char* MlnkIni() {
    static std::string path;
    path = GetINIFullPath("MLNK.INI");
    return path.c_str();
}

void ReadJobLimit() {
    CurrentSettings().jobLimit = static_cast<int>(GetPrivateProfileInt("Advanced", "ComWinJob", 250, MlnkIni()));
}

void ReadOptions() {
    CurrentSettings().options = GetPrivateProfileInt("Advanced", "ComWinOption", 0, MlnkIni());
}

void WriteOptions() {
    const std::string value = std::to_string(CurrentSettings().options);
    WritePrivateProfileString("Advanced", "ComWinOption", value.c_str(), MlnkIni());
}

std::string Text(int id) {
    char text[256] = {};
    ZRGetStringTxtTaskName(kTaskName, id, text, sizeof text);
    return text;
}

HWND MainWindow() { return g_main; }
HWND TraceDialog() { return g_dialog; }

void RefuseClose(HWND owner) {
    if (g_boxOpen) return;
    g_boxOpen = true;
    // The title goes in at the text's "%s"; the text is never a format.
    std::string text = Text(IDS_NO_CLOSE);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, Text(IDS_TITLE));
    MessageBox(owner, text.c_str(), Text(IDS_INFORMATION).c_str(), MB_OK | MB_ICONINFORMATION);
    g_boxOpen = false;
}

HWND CreateMainWindow(HINSTANCE instance) {
    WNDCLASS wc{};
    if (!GetClassInfo(instance, kClassName, &wc)) {
        wc.lpfnWndProc = MainProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_TRACE));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        if (!RegisterClass(&wc)) return nullptr;
    }
    // Created at zero size and minimised, then restored.
    HWND hwnd = CreateWindowEx(0, kClassName, Text(IDS_TITLE).c_str(), WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 0, 0, 0,
                               0, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, SW_RESTORE);
    HMENU system = GetSystemMenu(hwnd, FALSE);
    for (UINT position : {5u, 4u, 2u, 1u}) RemoveMenu(system, position, MF_BYPOSITION);
    return hwnd;
}

}  // namespace commspy
