// The library's broadcast of service messages.
#include "ServiceMessage.h"

namespace {
// The broadcast under way (one at a time per process).
struct Broadcast {
    unsigned short msg;
    WPARAM wParam;
    LPARAM lParam;
} g_broadcast;

BOOL CALLBACK deliver(HWND hwnd, LPARAM) {
    if (g_broadcast.msg == WM_SVC_FIND)
        SendMessage(hwnd, g_broadcast.msg, g_broadcast.wParam, g_broadcast.lParam);
    else
        PostMessage(hwnd, g_broadcast.msg, g_broadcast.wParam, g_broadcast.lParam);
    return TRUE;
}
}  // namespace

extern "C" int TeskPostMessage(HWND hwnd, unsigned short msg, unsigned wParam, LONG lParam) {
    if (zr32_svc::is_broadcast(hwnd)) {
        g_broadcast = {msg, wParam, static_cast<LPARAM>(lParam)};
        EnumWindows(deliver, 0);
        return 0;
    }
    return PostMessage(hwnd, msg, wParam, static_cast<LPARAM>(lParam));
}

extern "C" int TeskPostMessageC(HWND hwnd, int msg, unsigned wParam, LONG lParam) {
    return TeskPostMessage(hwnd, static_cast<unsigned short>(msg), wParam, lParam);
}
