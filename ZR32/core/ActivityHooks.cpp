// The activity hooks and the desktop subclass procedure.
#include <atomic>

#include "ZRWindowServices.h"

namespace {

// Set by the hooks on whichever thread receives the input.
std::atomic<uint8_t> g_activity{0};
std::atomic<HHOOK> g_keyboardHook{nullptr};
std::atomic<HHOOK> g_mouseHook{nullptr};
std::atomic<WNDPROC> g_desktopPrevious{nullptr};

constexpr LPARAM kKeyReleased = static_cast<LPARAM>(0x80000000u);
constexpr LPARAM kAltHeld = static_cast<LPARAM>(1u << 29);

}  // namespace

extern "C" {

LRESULT CALLBACK TeskKeyboardHookProc(int code, WPARAM virtualKey, LPARAM keyFlags) {
    if (code >= 0 && !(keyFlags & kKeyReleased)) {
        uint8_t bits = 0;
        if (virtualKey != VK_ESCAPE) bits |= TESK_ACTIVITY_KEY;
        if (virtualKey == VK_F4 && !(keyFlags & kAltHeld)) bits |= TESK_ACTIVITY_F4;
        if (virtualKey == VK_F1 && !(keyFlags & kAltHeld)) bits |= TESK_ACTIVITY_F1;
        g_activity.fetch_or(bits, std::memory_order_relaxed);
    }
    return CallNextHookEx(g_keyboardHook.load(), code, virtualKey, keyFlags);
}

LRESULT CALLBACK TeskMouseHookProc(int code, WPARAM mouseMessage, LPARAM hookData) {
    if (code >= 0) {
        if (mouseMessage == WM_MOUSEMOVE) g_activity.fetch_or(TESK_ACTIVITY_MOUSE_MOVE, std::memory_order_relaxed);
        else if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN || mouseMessage == WM_MBUTTONDOWN)
            g_activity.fetch_or(TESK_ACTIVITY_MOUSE_BUTTON, std::memory_order_relaxed);
    }
    return CallNextHookEx(g_mouseHook.load(), code, mouseMessage, hookData);
}

HHOOK TeskInstallKeyMouseHooks(void) {
    g_keyboardHook = SetWindowsHookEx(WH_KEYBOARD, TeskKeyboardHookProc, nullptr, 0);
    g_mouseHook = SetWindowsHookEx(WH_MOUSE, TeskMouseHookProc, nullptr, 0);
    return g_mouseHook;
}

BOOL TeskUninstallKeyMouseHooks(void) {
    HHOOK keyboard = g_keyboardHook.exchange(nullptr), mouse = g_mouseHook.exchange(nullptr);
    const BOOL result = keyboard ? UnhookWindowsHookEx(keyboard) : FALSE;
    if (mouse) UnhookWindowsHookEx(mouse);
    return result;
}

BYTE TeskHookState(void) { return g_activity.load(std::memory_order_relaxed); }

void TeskResetMouseHook(void) {
    g_activity.fetch_and(static_cast<uint8_t>(~(TESK_ACTIVITY_MOUSE_BUTTON | TESK_ACTIVITY_MOUSE_MOVE)));
}

void TeskResetKeyboardHook(void) {
    g_activity.fetch_and(static_cast<uint8_t>(~(TESK_ACTIVITY_KEY | TESK_ACTIVITY_F4 | TESK_ACTIVITY_F1)));
}

WNDPROC TeskInitDeskTopProc(WNDPROC previous) {
    g_desktopPrevious = previous;
    return previous;
}

LRESULT CALLBACK TeskDeskTopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK) return 0;
    WNDPROC previous = g_desktopPrevious.load();
    return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"
