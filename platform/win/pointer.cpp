// The mouse pointer and the flashing of windows: the screen's when a
// presentation shows one, else state of this process that tests read.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "internal.h"
#include "zrplatform/presentation.h"

namespace {

std::mutex g_mu;
// x in the low half, y in the high half: read with every posted message, so no lock.
std::atomic<uint64_t> g_pointer{0};
std::map<HWND, zrm::FlashState> g_flashes;

// The presentation to ask: the main thread (the programs' window thread) may
// start the chosen one, as showing its first window would; other threads ask
// only one that runs.
zrm::Presentation* shown() {
    const bool main_thread = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    return main_thread ? zrm::presentation() : zrm::active_presentation();
}

}  // namespace

namespace zrm::win {

POINT known_pointer() {
    const uint64_t v = g_pointer.load(std::memory_order_relaxed);
    return POINT{static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(static_cast<uint32_t>(v >> 32))};
}

void pointer_at(POINT at) {
    g_pointer.store(static_cast<uint64_t>(static_cast<uint32_t>(at.x)) | static_cast<uint64_t>(static_cast<uint32_t>(at.y)) << 32,
                    std::memory_order_relaxed);
}

}  // namespace zrm::win

namespace zrm {

void pointer_seen(POINT at) { win::pointer_at(at); }

FlashState flash_state(HWND hwnd) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_flashes.find(hwnd);
    return it == g_flashes.end() ? FlashState{} : it->second;
}

}  // namespace zrm

extern "C" {

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT at{};
    if (zrm::Presentation* p = shown(); p && p->cursor_position(&at)) zrm::win::pointer_at(at);
    *point = zrm::win::known_pointer();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The pointer stays on the screen.
    const RECT s = zrm::screen_area().screen;
    POINT at{std::clamp<LONG>(x, s.left, s.right - 1), std::clamp<LONG>(y, s.top, s.bottom - 1)};
    zrm::win::pointer_at(at);
    if (zrm::Presentation* p = shown()) p->set_cursor_position(at);
    return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool active = GetActiveWindow() == hwnd || GetForegroundWindow() == hwnd;
    bool was_active, inverted;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        zrm::FlashState& f = g_flashes[hwnd];
        was_active = active != f.inverted;
        f.inverted = invert ? !f.inverted : false;
        inverted = f.inverted;
        ++f.flashes;
    }
    if (zrm::Presentation* p = shown()) p->window_flashed(hwnd, inverted);
    return was_active ? TRUE : FALSE;
}

}  // extern "C"
