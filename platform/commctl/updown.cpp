// The up-down control ("msctls_updown32"): a position within a range, shown
// in its buddy window, stepped by clicks on its two halves.
#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace zrm::cc {

namespace {

struct UpDown : State {
    int lo = 100, hi = 0;  // the control's default range runs downwards
    int pos = 0;
    HWND buddy = nullptr;
};

void show_in_buddy(HWND h, const UpDown& u) {
    if (!u.buddy || !(style_of(h) & UDS_SETBUDDYINT)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", u.pos);
    SetWindowText(u.buddy, text);
}

int clamp(const UpDown& u, int p) {
    int a = u.lo < u.hi ? u.lo : u.hi, b = u.lo < u.hi ? u.hi : u.lo;
    return p < a ? a : p > b ? b : p;
}

// The position the buddy's text names; false when it names none.
bool from_buddy(HWND h, UpDown& u) {
    if (!u.buddy || !(style_of(h) & UDS_SETBUDDYINT)) return true;
    char text[32] = {};
    GetWindowText(u.buddy, text, sizeof text);
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end) return false;
    u.pos = clamp(u, static_cast<int>(v));
    return true;
}

void step(HWND h, UpDown& u, int delta) {
    from_buddy(h, u);
    // "Up" moves towards the upper end of the range, whichever way it runs.
    int dir = u.hi >= u.lo ? delta : -delta;
    int next = u.pos + dir;
    if (clamp(u, next) != next) {
        if (!(style_of(h) & UDS_WRAP)) return;
        next = dir > 0 ? (u.lo < u.hi ? u.lo : u.hi) : (u.lo < u.hi ? u.hi : u.lo);
    }
    u.pos = next;
    show_in_buddy(h, u);
    HWND parent = GetParent(h);
    if (parent)
        SendMessage(parent, (style_of(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK up_down(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* u = new UpDown;
        adopt(h, u, lp);
        return TRUE;
    }
    UpDown* up = state<UpDown>(h);
    if (!up) return DefWindowProc(h, msg, wp, lp);
    UpDown& u = *up;
    switch (msg) {
        case WM_CREATE:
            if (style_of(h) & UDS_AUTOBUDDY) {
                HWND prev = GetWindow(h, GW_HWNDPREV);
                if (prev) u.buddy = prev;
            }
            return 0;
        case UDM_SETRANGE:
            u.hi = static_cast<short>(LOWORD(lp));
            u.lo = static_cast<short>(HIWORD(lp));
            u.pos = clamp(u, u.pos);
            return 0;
        case UDM_SETRANGE32:
            u.lo = static_cast<int>(wp);
            u.hi = static_cast<int>(lp);
            u.pos = clamp(u, u.pos);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(u.hi), static_cast<WORD>(u.lo));
        case UDM_GETRANGE32:
            if (wp) *reinterpret_cast<int*>(wp) = u.lo;
            if (lp) *reinterpret_cast<int*>(lp) = u.hi;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = u.pos;
            u.pos = clamp(u, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp));
            show_in_buddy(h, u);
            return old;
        }
        case UDM_GETPOS: {
            bool ok = from_buddy(h, u);
            return MAKELONG(static_cast<WORD>(u.pos), ok ? 0 : 1);
        }
        case UDM_GETPOS32: {
            bool ok = from_buddy(h, u);
            if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
            return u.pos;
        }
        case UDM_SETBUDDY: {
            HWND old = u.buddy;
            u.buddy = reinterpret_cast<HWND>(wp);
            show_in_buddy(h, u);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(u.buddy);
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(h)) return 0;
            RECT rc{};
            GetClientRect(h, &rc);
            int y = static_cast<short>(HIWORD(lp)), x = static_cast<short>(LOWORD(lp));
            bool upper = (style_of(h) & UDS_HORZ) ? x >= rc.right / 2 : y < rc.bottom / 2;
            step(h, u, upper ? 1 : -1);
            return 0;
        }
        case WM_NCDESTROY:
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

WNDPROC up_down_proc() { return up_down; }

}  // namespace zrm::cc
