// The library's hidden status window: shows the connection text of the
// system-manager link on request.
#include <atomic>
#include <cstring>

#include "Trace.h"
#include "ZR32Internal.h"

namespace {
char g_status_text[zr32::kStatusTextSize];
std::atomic<HWND> g_status_window{nullptr};

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == zr32::kStatusHide) {
        g_status_text[0] = '\0';
        ShowWindow(hwnd, SW_HIDE);
    } else if (msg == zr32::kStatusShow) {
        SetWindowText(hwnd, g_status_text);
        ShowWindow(hwnd, SW_SHOW);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

char* zr32::StatusText() { return g_status_text; }
HWND zr32::StatusWindow() { return g_status_window.load(); }

extern "C" int InitZR32First(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StatusProc;
    wc.hInstance = instance;
    // No icon or cursor resources here: the window is never shown with a frame.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ZR32";
    if (!RegisterClass(&wc)) return 0;
    HWND hwnd = CreateWindowEx(0, "ZR32", g_status_text, WS_MINIMIZE, 0, 0, 150, 40, nullptr, nullptr, instance,
                               nullptr);
    if (!hwnd) zr32::ShowMessage("Window Not Created", "FATAL ERROR", MB_ICONERROR);
    g_status_window.store(hwnd);
    if (hwnd) {
        ShowWindow(hwnd, SW_HIDE);
        EnableWindow(hwnd, FALSE);
    }
    return 1;
}
