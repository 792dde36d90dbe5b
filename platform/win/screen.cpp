// The screen: its size and work area as the presentation shows them, the
// system metrics that follow from it and from the window frame of this
// layer, and the one monitor.
#include <sys/syscall.h>
#include <unistd.h>

#include "internal.h"
#include "zrplatform/presentation.h"

namespace zrm::win {

RECT fit_rect(const RECT& r, const RECT& work) {
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    LONG x = r.left, y = r.top;
    if (x + w > work.right) x = work.right - w;
    if (x < work.left) x = work.left;
    if (y + h > work.bottom) y = work.bottom - h;
    if (y < work.top) y = work.top;
    return RECT{x, y, x + w, y + h};
}

namespace {

// The frame this layer gives windows (insets in window.cpp): borders, caption, menu bar.
constexpr int kBorder = 1, kDialogFrame = 3, kSizingFrame = 4, kCaption = 19, kMenuBar = 19, kScrollBar = 16;

HMONITOR the_monitor() { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(1)); }

bool intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

HMONITOR by_flags(bool on_screen, DWORD flags) {
    return on_screen || flags != MONITOR_DEFAULTTONULL ? the_monitor() : nullptr;
}

}  // namespace
}  // namespace zrm::win

namespace zrm {

ScreenArea screen_area() {
    ScreenArea a{{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight}, {0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight}};
    // The main thread (the programs' window thread) may start the chosen
    // presentation, as showing its first window would; other threads ask
    // only one that runs.
    const bool main_thread = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    Presentation* p = main_thread ? presentation() : active_presentation();
    RECT screen{}, work{};
    if (p && p->screen_geometry(&screen, &work) && screen.right > screen.left && screen.bottom > screen.top) {
        a.screen = screen;
        a.work = work.right > work.left && work.bottom > work.top ? work : screen;
    }
    return a;
}

RECT fit_in_work_area(const RECT& r) { return win::fit_rect(r, screen_area().work); }

}  // namespace zrm

using namespace zrm::win;

extern "C" {

int GetSystemMetrics(int index) {
    const zrm::ScreenArea a = zrm::screen_area();
    const int sw = a.screen.right - a.screen.left, sh = a.screen.bottom - a.screen.top;
    const int ww = a.work.right - a.work.left, wh = a.work.bottom - a.work.top;
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN: return sw;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: return sh;
        case SM_XVIRTUALSCREEN: return a.screen.left;
        case SM_YVIRTUALSCREEN: return a.screen.top;
        // The client area of a maximised window without a menu.
        case SM_CXFULLSCREEN: return ww;
        case SM_CYFULLSCREEN: return wh - kCaption;
        // A maximised window: the work area with the sizing border beyond it.
        case SM_CXMAXIMIZED: return ww + 2 * kSizingFrame;
        case SM_CYMAXIMIZED: return wh + 2 * kSizingFrame;
        case SM_CXMAXTRACK: return sw + 2 * kSizingFrame;
        case SM_CYMAXTRACK: return sh + 2 * kSizingFrame;
        case SM_CMONITORS: return 1;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return kScrollBar;
        case SM_CYCAPTION: return kCaption;
        case SM_CYMENU: return kMenuBar;
        case SM_CXBORDER:
        case SM_CYBORDER: return kBorder;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kDialogFrame;
        case SM_CXFRAME:
        case SM_CYFRAME: return kSizingFrame;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return kCaption + 2 * kSizingFrame;
        default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID pv, UINT) {
    if (action == SPI_GETWHEELSCROLLLINES && pv) {
        *static_cast<UINT*>(pv) = 3;
        return TRUE;
    }
    if (action != SPI_GETWORKAREA || !pv) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<RECT*>(pv) = zrm::screen_area().work;
    return TRUE;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : the_monitor();
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    const RECT s = zrm::screen_area().screen;
    return by_flags(pt.x >= s.left && pt.x < s.right && pt.y >= s.top && pt.y < s.bottom, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return by_flags(false, flags);
    RECT r = *rect;
    if (r.right <= r.left) r.right = r.left + 1;  // an empty rectangle counts by its corner
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return by_flags(intersects(r, zrm::screen_area().screen), flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (monitor != the_monitor() || !info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const zrm::ScreenArea a = zrm::screen_area();
    info->rcMonitor = a.screen;
    info->rcWork = a.work;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

}  // extern "C"
