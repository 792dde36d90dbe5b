// Keyboard and mouse hooks over the input the window model delivers.
#include <algorithm>
#include <mutex>
#include <vector>

#include "internal.h"
#include "zrplatform/hooks.h"

namespace zrm::win {

namespace {

// Runs keyboard and mouse messages through the hooks of this process before a window gets them.
// input_hooked builds the hook arguments and calls the newest matching procedure; older ones run
// only if that procedure calls CallNextHookEx, which resumes after the handle it is given. The
// mutex guards the list and the id counter, and is released before a procedure runs, so a
// procedure can itself add, remove or chain hooks.
struct Hook {
    uintptr_t id;
    int kind;
    HOOKPROC proc;
    DWORD thread;  // 0: every thread of the process
};

std::mutex g_hooks_mu;
std::vector<Hook> g_hooks;  // newest first: the head of each chain
// Starts at 1 because 0 means "from the head" in next_hook and would read as a null HHOOK.
uintptr_t g_next_hook = 1;

bool is_key(UINT msg) { return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP; }
bool is_mouse(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// The first hook of the kind after position `after` (null: from the head) that watches `thread`.
bool next_hook(int kind, uintptr_t after, DWORD thread, Hook& out) {
    std::lock_guard<std::mutex> lk(g_hooks_mu);
    auto it = g_hooks.begin();
    if (after) {
        it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.id == after; });
        // A hook removed meanwhile has no position left, so the chain ends here.
        if (it == g_hooks.end()) return false;
        ++it;
    }
    for (; it != g_hooks.end(); ++it)
        if (it->kind == kind && (!it->thread || it->thread == thread)) {
            // Copied out, since the entry may move or be erased once the lock is released.
            out = *it;
            return true;
        }
    return false;
}

// With no hook left the result is 0, which input_hooked takes as "let the message through".
LRESULT call_chain(int kind, uintptr_t after, int code, WPARAM wp, LPARAM lp) {
    Hook h{};
    if (!next_hook(kind, after, GetCurrentThreadId(), h)) return 0;
    return h.proc(code, wp, lp);
}

}  // namespace

bool input_hooked(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (!is_key(msg) && !is_mouse(msg)) return false;
    {
        std::lock_guard<std::mutex> lk(g_hooks_mu);
        if (g_hooks.empty()) return false;
    }
    if (is_key(msg)) {
        // Bit 31 is the release; bit 29 the Alt key of a system key.
        LPARAM flags = lp;
        if (msg == WM_KEYUP || msg == WM_SYSKEYUP) flags |= static_cast<LPARAM>(0xC0000000u);
        if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) flags |= static_cast<LPARAM>(1u << 29);
        // For example, WM_SYSKEYUP with lp 1 arrives as 0xE0000001.
        return call_chain(WH_KEYBOARD, 0, HC_ACTION, wp, static_cast<LPARAM>(static_cast<uint32_t>(flags))) != 0;
    }
    MOUSEHOOKSTRUCT m{};
    // The casts to short keep the sign: a low word of 0xFFFF is x = -1, left of the client area.
    m.pt = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    // Wheel messages already carry screen coordinates.
    if (msg != WM_MOUSEWHEEL) ClientToScreen(h, &m.pt);
    m.hwnd = h;
    m.wHitTestCode = 1;  // HTCLIENT
    // The structure lives on this stack frame, so its pointer holds only during the call.
    return call_chain(WH_MOUSE, 0, HC_ACTION, msg, reinterpret_cast<LPARAM>(&m)) != 0;
}

}  // namespace zrm::win

using namespace zrm::win;

extern "C" {

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if ((idHook != WH_KEYBOARD && idHook != WH_MOUSE) || !proc) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_hooks_mu);
    uintptr_t id = g_next_hook++;
    g_hooks.insert(g_hooks.begin(), Hook{id, idHook, proc, threadId});
    return reinterpret_cast<HHOOK>(id);
}

// Does not wait for a call of the procedure already under way on another thread.
BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> lk(g_hooks_mu);
    auto id = reinterpret_cast<uintptr_t>(hook);
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.id == id; });
    if (!id || it == g_hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    g_hooks.erase(it);
    return TRUE;
}

// The kind comes from the hook's own entry, so a procedure that has already unhooked itself gets 0
// and older hooks are not reached.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    int kind = 0;
    {
        std::lock_guard<std::mutex> lk(g_hooks_mu);
        auto id = reinterpret_cast<uintptr_t>(hook);
        auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.id == id; });
        if (it == g_hooks.end()) return 0;
        kind = it->kind;
    }
    return call_chain(kind, reinterpret_cast<uintptr_t>(hook), code, wParam, lParam);
}

}  // extern "C"
