// Window classes, windows and their state.
//
// A process keeps its own windows here (procedures, texts, styles, extra
// bytes, the child tree, placement); the desktop server keeps what other
// processes may ask about (owner, class, title, style, parent) and the
// z-order of the top-level windows. The window lock is never held while a
// window procedure runs or while the server is asked.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "internal.h"
#include "zrplatform/dialog.h"
#include "zrplatform/presentation.h"
#include "zrplatform/gdi.h"
#include "zrplatform/resource.h"

namespace zrm {
// Defined by the dialog module when it is built in.
void window_destroyed(HWND hwnd) __attribute__((weak));
// Both functions are weak symbols: when the dialog module is not linked in, their addresses are
// null. The call sites, in CreateWindowEx and send_ncdestroy, therefore test the name before
// calling it.
void register_standard_controls() __attribute__((weak));
}  // namespace zrm

namespace zrm::win {

namespace {

// A registered window class. g_classes and the windows created from it share one record, so
// changes made through SetClassLongPtr are seen by later class queries on those windows. The
// procedure is different: a window copies it at creation.
struct WndClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cb_cls = 0;
    int cb_wnd = 0;
    HINSTANCE inst = nullptr;
    HICON icon = nullptr;
    HICON icon_sm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menu_id = nullptr;  // an integer resource, or menu_name.c_str()
    std::string menu_name;
    // cb_cls zeroed bytes, one block for the class as a whole. GetClassLong and SetClassLong with
    // an index of zero or more read and write here, whichever window of the class they are asked
    // through.
    std::vector<uint8_t> extra;
    // The number of live windows of the class, changed under g_mu: raised in CreateWindowEx,
    // lowered in finish and drop_thread_windows. UnregisterClass refuses while it is above zero.
    int windows = 0;
};

// The record of one window of this process. It is held by shared_ptr because a window procedure
// may destroy its own window: callers further up the stack still hold a valid record, while find
// no longer returns it.
struct Window {
    // The number the desktop server chose in its answer to OP_CREATE. It is the key in g_wins and,
    // through hwnd_of, the handle programs see.
    uint16_t h = 0;
    DWORD tid = 0;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exstyle = 0;
    LONG_PTR id = 0;
    LONG_PTR user = 0;
    HINSTANCE inst = nullptr;
    std::vector<uint8_t> extra;
    std::string text;
    // Kept apart from text so that set_text can tell whether a request is needed. CreateWindowEx
    // fills it before text: the server gets the title with the creation request, and text follows
    // when WM_NCCREATE is handled.
    std::string server_title;  // the title the desktop server has
    // CreateWindowEx sets parent for a WS_CHILD window and owner for any other, so a new window
    // has at most one of the two. Much of the code below takes a null parent to mean a top-level
    // window.
    HWND parent = nullptr;
    HWND owner = nullptr;
    bool message_only = false;
    std::vector<HWND> children;  // z-order, top first
    RECT rc{};                   // parent's client coordinates (screen for top-level windows)
    RECT normal{};               // the restored rectangle while minimized or maximized
    POINT minpos{-1, -1};
    POINT maxpos{-1, -1};
    // Set before the first message of the destruction goes out. A DestroyWindow call from inside a
    // handler then returns at once, and can_take_activation passes the window over.
    bool destroying = false;
    // Set together with the removal from g_wins, for code that still holds the shared_ptr. find
    // treats such a record as no window.
    bool dead = false;
};

// A std::mutex is not recursive. find, screen_rect, children_of, server_update, set_style and
// proc_to_long lock it themselves, so they must be called without it; unlink_from_parent is the
// opposite and expects it held.
std::mutex g_mu;
std::unordered_map<uint16_t, std::shared_ptr<Window>> g_wins;
std::map<std::string, std::shared_ptr<WndClass>> g_classes;  // by upper-case name
// Entries are appended and not removed, because the index is the cookie: a number once handed out
// has to keep naming the same procedure.
std::vector<WNDPROC> g_cookies;  // procedures handed out through 32-bit window longs
int g_default_pos = 0;
// The active window of the calling thread. It can name a window that has since gone, for instance
// one dropped by drop_thread_windows, so SetActiveWindow and GetActiveWindow check it with find
// before they trust it.
thread_local HWND t_active = nullptr;

// Looks up a window of this process, whichever thread owns it. Null means a foreign window, a dead
// one or no window number at all; callers then turn to the desktop server or report an error. The
// lock is released on return, and the shared_ptr keeps the record alive after that.
std::shared_ptr<Window> find(HWND h) {
    if (!is_window_number(h)) return nullptr;
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_wins.find(hnum(h));
    return it == g_wins.end() || it->second->dead ? nullptr : it->second;
}

// A window of this process that the calling thread owns.
std::shared_ptr<Window> mine(HWND h) {
    // Operations that send messages straight to the procedure have to run on the owning thread. A
    // null result makes ShowWindow, EnableWindow and SetWindowPos forward the request to that
    // thread instead.
    auto w = find(h);
    return w && w->tid == GetCurrentThreadId() ? w : nullptr;
}

// Reads a value of the extra bytes of a window (or of its class) and, given
// `put`, replaces it.
template <class T>
bool extra_value(HWND hwnd, int index, T& value, const T* put, bool of_class = false) {
    auto w = find(hwnd);
    if (!w || (of_class && !w->cls)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    auto& bytes = of_class ? w->cls->extra : w->extra;
    // The sign is tested first, since a negative index would turn into a huge size_t. The end of
    // the value counts too: with 8 extra bytes an 8-byte value at index 0 fits (8 is not above 8),
    // while one at index 4 does not (12 is).
    if (index < 0 || static_cast<size_t>(index) + sizeof(T) > bytes.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    // Copied bytewise because the index need not be aligned for T. The old value is read before
    // the new one is written, which is what the Set functions return.
    std::memcpy(&value, bytes.data() + index, sizeof(T));
    if (put) std::memcpy(bytes.data() + index, put, sizeof(T));
    return true;
}

// Finds a class by name or by atom. An atom arrives as a small integer in place of the pointer and
// needs a walk through the table, as the map is ordered by name.
std::shared_ptr<WndClass> find_class(LPCSTR name) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM a = LOWORD(reinterpret_cast<uintptr_t>(name));
        for (auto& [k, c] : g_classes)
            if (c->atom == a) return c;
        return nullptr;
    }
    // RegisterClassEx builds its key with the same upper_1252 call, which is what makes class
    // names match regardless of case. Both places must fold the same way.
    auto it = g_classes.find(desk::upper_1252(name));
    return it == g_classes.end() ? nullptr : it->second;
}

// 32-bit window longs cannot hold a procedure address above 2 GiB; such a
// procedure is handed out as a cookie with the top bit set (a value no user
// address has) and taken back by SetWindowLong and CallWindowProc.
LONG proc_to_long(WNDPROC p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    // An address below 2 GiB passes unchanged: 0x00401000 stays 0x00401000. The first procedure
    // above that becomes 0x80000000, the next new one 0x80000001, and asking again for a known
    // procedure finds its old index instead of using up another.
    if (v <= 0x7fffffffu) return static_cast<LONG>(v);
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = std::find(g_cookies.begin(), g_cookies.end(), p);
    size_t idx = static_cast<size_t>(it - g_cookies.begin());
    if (it == g_cookies.end()) g_cookies.push_back(p);
    return static_cast<LONG>(0x80000000u | static_cast<uint32_t>(idx));
}

// The reverse of proc_to_long. A value of zero or more is an address; a negative one has its top
// bit cleared and serves as index into g_cookies. A cookie that was not handed out gives null, and
// CallWindowProc then returns 0.
WNDPROC long_to_proc(LONG v) {
    if (v >= 0) return reinterpret_cast<WNDPROC>(static_cast<uintptr_t>(v));
    std::lock_guard<std::mutex> lk(g_mu);
    size_t idx = static_cast<uint32_t>(v) & 0x7fffffffu;
    return idx < g_cookies.size() ? g_cookies[idx] : nullptr;
}

WNDPROC resolve_proc(WNDPROC p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    // A cookie widened from LONG to pointer size is sign-extended, so on a 64-bit system its top
    // 33 bits are all ones: 0x80000001 arrives as 0xFFFFFFFF80000001. Shifting both sides by 31
    // compares just those bits; any other value is a plain address and is returned as it is.
    if ((v >> 31) == (UINTPTR_MAX >> 31)) return long_to_proc(static_cast<LONG>(static_cast<uint32_t>(v)));
    return p;
}

// The control id the desktop server keeps for other processes: a child's id;
// a top-level window's id field holds its menu and is not shown.
uint32_t control_id(const Window& w) { return w.parent ? static_cast<uint32_t>(w.id) : 0; }

// Sends the server the current record of a window, with a mask of the fields that changed. Callers
// change the window under g_mu, release it and then call this, as it takes the lock itself. The
// answer is not looked at.
void server_update(const Window& w, uint32_t mask) {
    desk::WindowInfo info;
    {
        // The fields are copied under the lock and sent after it is released, so that a slow
        // answer from the server does not hold up other threads that look up windows.
        std::lock_guard<std::mutex> lk(g_mu);
        info.title = w.server_title;
        info.style = w.style;
        info.exstyle = w.exstyle;
        info.parent = hnum(w.parent);
        info.owner = hnum(w.owner);
        info.flags = w.message_only ? desk::WF_MESSAGE_ONLY : 0;
        info.id = control_id(w);
    }
    desk::Writer req;
    req.put<uint16_t>(desk::OP_UPDATE);
    req.put<uint16_t>(w.h);
    req.put<uint32_t>(mask);
    req.info(info);
    int32_t st;
    std::string body;
    desk_call(req, st, body);
}

// The one place where show_local, enable_local and DestroyWindow change the style bits. Comparing
// first saves a round trip to the server when the style stays the same. Messages and the
// presentation are left to the caller.
void set_style(Window& w, DWORD style) {
    bool changed;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        changed = w.style != style;
        w.style = style;
    }
    if (changed) server_update(w, desk::UPD_STYLE);
}

// Tells the presentation (when one runs) about a change to a window.
// Changes to a child window show as a repaint of it.
void tell(const Window& w, void (zrm::Presentation::*top_change)(HWND), bool may_load = false) {
    // With may_load the presentation is asked for through presentation() rather than
    // active_presentation(). Of the calls here, just the one for a window coming into view passes
    // it; the other changes matter only when a presentation already runs.
    zrm::Presentation* p = may_load ? zrm::presentation() : zrm::active_presentation();
    if (!p) return;
    HWND h = hwnd_of(w.h);
    // For a child window the member pointer is ignored and the child is invalidated; the
    // presentation's top-level notifications are for windows without WS_CHILD.
    if (w.style & WS_CHILD) p->window_invalidated(h);
    else (p->*top_change)(h);
}

void set_text(Window& w, const char* t) {
    bool changed;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        w.text = t ? t : "";
        // The comparison is with what the server has, not with the old text. During creation text
        // goes from empty to the window name, but server_title already holds that name, so no
        // second request is sent.
        changed = w.text != w.server_title;
        if (changed) w.server_title = w.text;
    }
    if (changed) server_update(w, desk::UPD_TITLE);
    tell(w, &zrm::Presentation::window_text_changed);
}

// Runs a message on the current thread at once, without a queue. The result stays 0 when the
// window no longer exists, so a caller that must tell that from an answer of 0 has to check with
// find, as CreateWindowEx does.
LRESULT call(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    deliver(h, msg, wp, lp, r);
    return r;
}

// Border and caption of a window style, as the rectangle the client area lies inside by.
RECT insets(DWORD style, DWORD ex, bool menu) {
    // Works out the frame widths from the style alone. Example: WS_OVERLAPPEDWINDOW without a menu
    // has a sizing border of 4 on each side and a caption of 19 above, which gives left 4, top 23,
    // right 4, bottom 4.
    LONG b = 0;
    if (ex & WS_EX_CLIENTEDGE) b += 2;
    if (ex & WS_EX_STATICEDGE) b += 1;
    // The frame kinds exclude one another, with the widest first; the edge styles above add to
    // whichever applies. A thick frame with a client edge is 4 + 2 = 6 wide.
    if (style & WS_THICKFRAME)
        b += 4;
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        b += 3;
    else if (style & WS_BORDER)
        b += 1;
    RECT r{b, b, b, b};
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
    // plain bit test would give a caption to a window that has just a border.
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += (ex & WS_EX_TOOLWINDOW) ? 15 : 19;
    if (menu) r.top += 19;
    if (style & WS_VSCROLL) r.right += 16;
    if (style & WS_HSCROLL) r.bottom += 16;
    return r;
}

// Declared early because the two functions call each other: screen_rect needs the parent's client
// origin, and client_origin needs the window's own screen rectangle. The recursion climbs the
// parent chain and ends at a window without a parent.
POINT client_origin(HWND h);

// The window's rectangle in screen coordinates.
RECT screen_rect(const Window& w) {
    RECT r;
    HWND parent;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        r = w.rc;
        parent = w.parent;
    }
    // Reached after the lock is released, since client_origin locks again through find. Example: a
    // child at {10, 10, 60, 30} whose parent has its client origin at (104, 123) lies at {114,
    // 133, 164, 153} on the screen.
    if (parent) {
        POINT o = client_origin(parent);
        r.left += o.x;
        r.right += o.x;
        r.top += o.y;
        r.bottom += o.y;
    }
    return r;
}

// A window of another process: its thread tells its window rectangle (0),
// client rectangle (1) or client origin (2, in left and top).
BOOL remote_rect(HWND hwnd, int what, LPRECT rect) {
    if (!IsWindow(hwnd)) return FALSE;
    DWORD_PTR answer = 0;
    // The owning thread has to answer, so a program that hangs would block the caller; after 5000
    // ms the call gives up and returns FALSE, with the rectangle untouched.
    if (!SendMessageTimeout(hwnd, kMsgGetRect, static_cast<WPARAM>(what), 0, SMTO_NORMAL, 5000, &answer)) return FALSE;
    const auto v = static_cast<uint64_t>(answer);
    // The answer packs four signed 16-bit numbers into 64 bits: left lowest, then top, right and
    // bottom. The cast through int16_t restores the sign, so 0xFFF6 becomes -10. The layout must
    // stay the same as in the kMsgGetRect case of deliver.
    auto part = [v](int at) { return static_cast<LONG>(static_cast<int16_t>(static_cast<uint16_t>(v >> at))); };
    *rect = RECT{part(0), part(16), part(32), part(48)};
    return TRUE;
}


POINT client_origin(HWND h) {
    auto w = find(h);
    RECT o{};
    // A foreign window is asked for its origin through a message. The desktop, and a window that
    // does not answer, count as (0, 0), so conversions then use screen coordinates.
    if (!w) return h != GetDesktopWindow() && remote_rect(h, 2, &o) ? POINT{o.left, o.top} : POINT{0, 0};
    RECT r = screen_rect(*w);
    RECT in = insets(w->style, w->exstyle, false);
    return POINT{r.left + in.left, r.top + in.top};
}

// Sends WM_SIZE with the client size worked out from the current rectangle. A window of 300 by 200
// with a sizing border and caption reports 292 by 173. Sizes smaller than the frame are reported
// as 0, not as a negative number.
void send_size(Window& w) {
    RECT r;
    DWORD style;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        r = w.rc;
        style = w.style;
    }
    RECT in = insets(style, w.exstyle, false);
    LONG cw = std::max<LONG>(0, r.right - r.left - in.left - in.right);
    LONG ch = std::max<LONG>(0, r.bottom - r.top - in.top - in.bottom);
    WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    // The rectangle of a minimized window is a parking place off the screen, so its size means
    // nothing to the program and is reported as 0 by 0.
    if (kind == SIZE_MINIMIZED) cw = ch = 0;
    call(hwnd_of(w.h), WM_SIZE, kind, MAKELPARAM(cw, ch));
}

// Sends WM_MOVE with the position of the client area, not of the frame: a thick-framed window with
// a caption at (100, 100) reports (104, 123). The values are relative to the parent's client area
// for a child and to the screen otherwise.
void send_move(Window& w) {
    RECT r;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        r = w.rc;
    }
    RECT in = insets(w.style, w.exstyle, false);
    call(hwnd_of(w.h), WM_MOVE, 0, MAKELPARAM(r.left + in.left, r.top + in.top));
}

void unlink_from_parent(Window& w) {
    // g_mu held
    if (!w.parent) return;
    auto it = g_wins.find(hnum(w.parent));
    // A parent in another process has no entry here and so no child list to clean; that link
    // exists in the server's table alone.
    if (it == g_wins.end()) return;
    auto& ch = it->second->children;
    ch.erase(std::remove(ch.begin(), ch.end(), hwnd_of(w.h)), ch.end());
}

// The last step of a destruction, after WM_NCDESTROY. The presentation, the timers and the message
// code are told while the handle can still be looked up. Then the window leaves the tables, and
// the server is told at the end.
void finish(const std::shared_ptr<Window>& w) {
    if (zrm::Presentation* p = zrm::active_presentation()) p->window_destroyed(hwnd_of(w->h));
    kill_window_timers(hwnd_of(w->h));
    window_gone(hwnd_of(w->h));
    {
        std::lock_guard<std::mutex> lk(g_mu);
        w->dead = true;
        unlink_from_parent(*w);
        // The entry goes before OP_DESTROY is sent. If the server gave the number to a new window
        // first, this erase could hit the entry of that new window.
        g_wins.erase(w->h);
        if (w->cls) w->cls->windows--;
    }
    if (t_active == hwnd_of(w->h)) t_active = nullptr;
    desk::Writer req;
    req.put<uint16_t>(desk::OP_DESTROY);
    req.put<uint16_t>(w->h);
    desk_send(req);
}

// Whether a top-level window can be the active one in place of `leaving`:
// visible, enabled, not minimised, and not itself on its way out.
bool can_take_activation(HWND h, HWND leaving) {
    if (!h || h == leaving || !IsWindow(h) || !IsWindowVisible(h) || !IsWindowEnabled(h) || IsIconic(h)) return false;
    if (GetWindowLong(h, GWL_STYLE) & WS_CHILD) return false;
    auto w = find(h);
    // A window of another process has no record here, so whether it is being destroyed is unknown
    // and it is accepted.
    return !w || !w->destroying;
}

// One of the thread's top-level windows is made the active one, on top, and, as the
// window's own activation does, the keyboard is in it.
void activate(HWND h) {
    // SetActiveWindow sends messages, and a handler may pass the activation on. The focus is
    // therefore set only when h is still the active window, and not when the focus already lies in
    // h or one of its children.
    SetActiveWindow(h);
    HWND f = GetFocus();
    if (GetActiveWindow() == h && (!f || (f != h && !IsChild(h, f)))) SetFocus(h);
}

// The thread's active window leaves the screen (hidden or destroyed): another
// window is activated and takes the keyboard: the window that has the thread's
// focus already (the screen gave the activation to one without it), else its
// owner when that can take it, else another window of that owner (a modeless
// dialog above its disabled owner), else the first window of the session's order
// that can. A window of another thread or program is brought to the front, which
// gives it the keyboard there.
void activate_other(const std::shared_ptr<Window>& w) {
    const HWND h = hwnd_of(w->h);
    // A window that was not the active one leaves without any change of activation.
    if (t_active != h) return;
    const HWND focus = GetFocus();
    // The top-level window around the present focus. It stays null when the focus is inside the
    // window that leaves, as that focus is about to be lost as well.
    const HWND focus_top = focus && focus != h && !IsChild(h, focus) ? GetAncestor(focus, GA_ROOT) : nullptr;
    HWND next = can_take_activation(focus_top, h) ? focus_top : can_take_activation(w->owner, h) ? w->owner : nullptr;
    if (!next) {
        // The session's order, top first. An owner that cannot take it (disabled
        // under a modeless dialog of its own) leaves it to another window it owns.
        std::vector<HWND> order;
        // The callback is a plain function pointer and cannot capture, so the vector travels in
        // the LPARAM. Collecting all handles first lets the order be searched twice, first among
        // windows of the same owner and then among all.
        EnumWindows([](HWND o, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(o);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&order));
        const HWND owner = w->owner;
        const auto first = [&](bool same_owner) -> HWND {
            auto it = std::find_if(order.cbegin(), order.cend(), [&](HWND o) {
                // mine limits the search for a shared owner to windows of this thread. It stands
                // first, so that GetWindow is not asked about the others.
                return (!same_owner || (mine(o) && GetWindow(o, GW_OWNER) == owner)) && can_take_activation(o, h);
            });
            return it == order.cend() ? nullptr : *it;
        };
        // Without an owner this search is skipped: a null owner would be equal to that of each
        // unowned window, and the search would no longer mean a sibling.
        if (owner) next = first(true);
        if (!next) next = first(false);
    }
    // On the thread's own windows SetActiveWindow, called by activate, still finds the leaving
    // window in t_active and sends it WA_INACTIVE. For that reason t_active is not cleared on this
    // path.
    if (next && mine(next)) {
        activate(next);
        return;
    }
    // No window of this thread takes over. The active window is cleared before the message, so a
    // handler that calls GetActiveWindow no longer sees the window that is leaving.
    t_active = nullptr;
    SendMessage(h, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
    if (next) SetForegroundWindow(next);
}

// Returns a copy, because the callers send messages while they walk it and a handler may add, move
// or destroy children in the meantime.
std::vector<HWND> children_of(const Window& w) {
    std::lock_guard<std::mutex> lk(g_mu);
    return w.children;
}

// Sends WM_DESTROY to the parent first and then down the tree, so a parent can still reach its
// children while it handles the message. find skips children that a handler has destroyed already.
void send_destroy(const std::shared_ptr<Window>& w) {
    w->destroying = true;
    call(hwnd_of(w->h), WM_DESTROY, 0, 0);
    for (HWND c : children_of(*w))
        if (auto cw = find(c)) send_destroy(cw);
}

// Works from the leaves up: a window gets WM_NCDESTROY and is removed after its children are gone.
// This must follow a complete send_destroy pass, in which no window of the tree has been removed
// by finish yet.
void send_ncdestroy(const std::shared_ptr<Window>& w) {
    for (HWND c : children_of(*w))
        if (auto cw = find(c)) send_ncdestroy(cw);
    call(hwnd_of(w->h), WM_NCDESTROY, 0, 0);
    // Modules that keep state per window (menus, focus, scroll bars) drop it here.
    if (zrm::window_destroyed) zrm::window_destroyed(hwnd_of(w->h));
    finish(w);
}

// Fetches the window table of the whole session in one request. Code that filters many windows
// uses this rather than asking the server about them one by one.
std::vector<desk::WindowInfo> list_all() {
    std::vector<desk::WindowInfo> v;
    desk_list(v);
    return v;
}

// The windows a search or an enumeration under `parent` walks, in z-order.
std::vector<HWND> level_of(HWND parent) {
    std::vector<HWND> out;
    // HWND_MESSAGE and the desktop are not ordinary parents and are recognised before any lookup.
    // Message-only windows are listed under the first alone.
    if (parent == HWND_MESSAGE) {
        for (auto& w : list_all())
            if (w.flags & desk::WF_MESSAGE_ONLY) out.push_back(hwnd_of(w.handle));
        return out;
    }
    if (!parent || parent == GetDesktopWindow()) {
        for (auto& w : list_all())
            if (w.top_level()) out.push_back(hwnd_of(w.handle));
        return out;
    }
    // Children of one of this process's windows come from the local list and need no request. Only
    // for a foreign parent is the server's table filtered by parent number.
    if (auto p = find(parent)) return children_of(*p);
    for (auto& w : list_all())
        if (w.parent == hnum(parent)) out.push_back(hwnd_of(w.handle));
    return out;
}

// The table entry of one of this process's windows (under g_mu).
void fill_info(const Window& w, desk::WindowInfo& out, const std::string& title) {
    out.pid = static_cast<uint32_t>(getpid());
    out.tid = w.tid;
    out.parent = hnum(w.parent);
    out.owner = hnum(w.owner);
    out.style = w.style;
    out.exstyle = w.exstyle;
    out.flags = w.message_only ? desk::WF_MESSAGE_ONLY : 0;
    out.cls = w.cls ? w.cls->name : "";
    out.title = title;
    out.id = control_id(w);
}

// One answer for local and foreign windows, which lets the tree functions such as GetParent,
// IsChild and GetAncestor cross process borders. The own table is tried first and costs no
// request.
bool info_of(HWND h, desk::WindowInfo& out) {
    if (auto w = find(h)) {
        std::lock_guard<std::mutex> lk(g_mu);
        out.handle = w->h;
        fill_info(*w, out, w->text);
        return true;
    }
    return is_window_number(h) && desk_info(hnum(h), out);
}

bool class_matches(LPCSTR cls, const std::string& name) {
    if (!cls) return true;
    if (IS_INTRESOURCE(cls)) {
        // An atom is turned into a name through the classes registered in this process; one that
        // is not found matches no window.
        auto c = find_class(cls);
        return c && desk::equal_1252(c->name, name);
    }
    return desk::equal_1252(cls, name);
}

void move_in_siblings(Window& w, HWND after) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_wins.find(hnum(w.parent));
    if (it == g_wins.end()) return;
    auto& ch = it->second->children;
    HWND me = hwnd_of(w.h);
    // The window is taken out before the new place is looked up, so that positions count without
    // it. Moving the third of three children behind the first gives first, third, second.
    ch.erase(std::remove(ch.begin(), ch.end(), me), ch.end());
    if (after == HWND_BOTTOM) {
        ch.push_back(me);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        ch.insert(ch.begin(), me);
    } else {
        auto at = std::find(ch.begin(), ch.end(), after);
        // When the window to follow is not among the siblings, the insertion point is the end of
        // the list, which is the bottom of the z-order.
        ch.insert(at == ch.end() ? at : at + 1, me);
    }
}

// Children are ordered in the local list alone. The order of top-level windows spans the session,
// so it is the server that changes it, and the presentation is told afterwards.
void zorder(Window& w, HWND after) {
    if (w.parent) {
        move_in_siblings(w, after);
        return;
    }
    uint32_t code = after == HWND_TOPMOST     ? 0xffffffffu
                    : after == HWND_NOTOPMOST ? 0xfffffffeu
                                              : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(after));
    // The topmost bit of the extended style is kept in step here, so that a local style query
    // agrees with the order the server is asked for.
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        std::lock_guard<std::mutex> lk(g_mu);
        if (after == HWND_TOPMOST)
            w.exstyle |= WS_EX_TOPMOST;
        else
            w.exstyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    desk::Writer req;
    req.put<uint16_t>(desk::OP_ZORDER);
    req.put<uint16_t>(w.h);
    req.put<uint32_t>(code);
    int32_t st;
    std::string body;
    desk_call(req, st, body);
    if (zrm::Presentation* p = zrm::active_presentation()) p->windows_restacked();
}

// Changes visibility and the minimized or maximized state, and must run on the thread that owns
// the window. The new rectangle and state are worked out under the lock; after that come the
// messages, the server, the presentation and the activation. The result is whether the window was
// visible before.
BOOL show_local(const std::shared_ptr<Window>& w, int cmd) {
    DWORD style = w->style;
    bool was = (style & WS_VISIBLE) != 0;
    bool min = (style & WS_MINIMIZE) != 0, max = (style & WS_MAXIMIZE) != 0;
    bool visible = true;
    bool resized = false, moved = false;
    HWND h = hwnd_of(w->h);
    const bool top = !(style & WS_CHILD);
    // The screen is asked before the lock is taken, as no outside code may run under it. Hiding
    // needs no work area, and a child gets its maximized size from its parent.
    const zrm::ScreenArea area = top && cmd != SW_HIDE ? zrm::screen_area() : zrm::ScreenArea{};
    std::unique_lock<std::mutex> lk(g_mu);
    switch (cmd) {
        case SW_HIDE:
            visible = false;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWNOACTIVATE:
        case SW_SHOWDEFAULT:
            if (min || max) {
                w->rc = w->normal;
                style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
                resized = true;
            }
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            if (!min) {
                // The restored rectangle is saved only from the normal state. When the window is
                // maximized, rc is the maximized rectangle and normal already has the one to go
                // back to; saving again would lose it.
                if (!max) w->normal = w->rc;
                style = (style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
                // A minimized window is parked far off the screen with a size of 160 by 31, while
                // normal keeps the rectangle for restoring.
                w->rc = RECT{-32000, -32000, -32000 + 160, -32000 + 31};
                resized = true;
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (!max) {
                // As with minimizing: coming from the minimized state, rc is the parking place and
                // must not become the restored rectangle.
                if (!min) w->normal = w->rc;
                style = (style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
                // The work area, the sizing border beyond its edges: caption, menu
                // and client area fill it.
                const LONG b = insets(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL), w->exstyle, false).left;
                // With a border of 4 and a work area of {0, 0, 1024, 740} the window becomes {-4,
                // -4, 1028, 744}, so the border falls outside the visible part.
                w->rc = RECT{area.work.left - b, area.work.top - b, area.work.right + b, area.work.bottom + b};
                if (w->parent) {
                    auto p = g_wins.find(hnum(w->parent));
                    if (p != g_wins.end()) {
                        RECT in = insets(p->second->style, p->second->exstyle, false);
                        const RECT& pr = p->second->rc;
                        // A maximized child fills the client area of its parent, in that parent's
                        // client coordinates. A parent of 300 by 200 with a sizing border and
                        // caption gives {0, 0, 292, 173}.
                        w->rc = RECT{0, 0, pr.right - pr.left - in.left - in.right, pr.bottom - pr.top - in.top - in.bottom};
                    }
                }
                resized = true;
            }
            break;
        // Commands such as SW_SHOW and SW_SHOWNA make the window visible and leave its rectangle
        // and state alone.
        default:
            break;
    }
    // A top-level window that comes into view lies in the work area.
    if (visible && !was && top && !(style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        const RECT in = fit_rect(w->rc, area.work);
        if (in.left != w->rc.left || in.top != w->rc.top) {
            w->rc = in;
            moved = true;
        }
    }
    // From here on messages are sent and the server is asked, both of which need the lock free.
    lk.unlock();
    // WM_SHOWWINDOW goes out before WS_VISIBLE changes, so a handler that calls IsWindowVisible
    // still sees the old state.
    if (visible != was) call(h, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    style = visible ? (style | WS_VISIBLE) : (style & ~static_cast<DWORD>(WS_VISIBLE));
    set_style(*w, style);
    if (resized || moved) send_move(*w);
    if (resized) send_size(*w);
    if (visible && !was) tell(*w, &zrm::Presentation::window_shown, true);
    else if (!visible && was) tell(*w, &zrm::Presentation::window_hidden);
    else if (resized) tell(*w, &zrm::Presentation::window_moved);
    if (!visible && was && !w->parent) activate_other(w);
    if (visible && !w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE) {
        // A window that comes into view is activated: it is told, lies on top and has the
        // keyboard, also where the screen gave it to another program meanwhile.
        if (!was && !(style & WS_MINIMIZE)) activate(h);
        else t_active = h;
    }
    return was ? TRUE : FALSE;
}

BOOL enable_local(const std::shared_ptr<Window>& w, BOOL enable) {
    bool was_disabled = (w->style & WS_DISABLED) != 0;
    // The negation turns any non-zero value into one truth value, so that the two can be compared.
    // When the state already fits, no WM_ENABLE is sent. Both returns report whether the window
    // was disabled before the call.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    set_style(*w, enable ? (w->style & ~static_cast<DWORD>(WS_DISABLED)) : (w->style | WS_DISABLED));
    call(hwnd_of(w->h), WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

// Moves, sizes, restacks and shows a window on its own thread. The request is packed into a
// WINDOWPOS that the window may edit first, then applied, and then reported with
// WM_WINDOWPOSCHANGED.
BOOL set_pos_local(const std::shared_ptr<Window>& w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    HWND h = hwnd_of(w->h);
    WINDOWPOS wp{h, after, x, y, cx, cy, flags};
    // The handler gets a pointer to wp and may change position, size, order and flags. The code
    // below reads wp and not the parameters; going back to x or flags there would undo what the
    // window asked for.
    if (!(flags & SWP_NOSENDCHANGING)) call(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool resized = false;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        RECT& r = w->rc;
        if (!(wp.flags & SWP_NOMOVE)) {
            // The shift is added to both edges, so a move alone leaves the size as it was. The
            // size step then builds on the moved left and top edges.
            LONG dx = wp.x - r.left, dy = wp.y - r.top;
            r.left += dx;
            r.right += dx;
            r.top += dy;
            r.bottom += dy;
        }
        if (!(wp.flags & SWP_NOSIZE)) {
            // Compared before the new edges are written. A negative width or height counts as 0
            // here and in the assignments, so asking an empty window for -5 is no change and
            // causes no repaint.
            resized = r.right - r.left != std::max(0, wp.cx) || r.bottom - r.top != std::max(0, wp.cy);
            r.right = r.left + std::max(0, wp.cx);
            r.bottom = r.top + std::max(0, wp.cy);
        }
    }
    if (!(wp.flags & SWP_NOZORDER)) zorder(*w, wp.hwndInsertAfter);
    // SW_SHOWNA makes the window visible without making it active. Both calls come after the
    // rectangle is set, so the window appears in its new place.
    if (wp.flags & SWP_SHOWWINDOW) show_local(w, SW_SHOWNA);
    if (wp.flags & SWP_HIDEWINDOW) show_local(w, SW_HIDE);
    // WM_MOVE and WM_SIZE are not sent here: DefWindowProc derives them from this message. A
    // procedure that handles it without passing it on does not get them by this path.
    call(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // A window that changed its size paints itself again.
    if (resized && !(wp.flags & SWP_NOREDRAW)) InvalidateRect(h, nullptr, TRUE);
    // Only when both flags are set is the frame certain to be unchanged; with either one missing
    // the presentation is told.
    if ((wp.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) tell(*w, &zrm::Presentation::window_moved);
    return TRUE;
}

}  // namespace

// Gives the owning thread of a window of this process; 0 stands for a window that is not ours or
// is dead.
DWORD local_window_thread(HWND h) {
    if (!is_window_number(h)) return 0;
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_wins.find(hnum(h));
    return it == g_wins.end() || it->second->dead ? 0 : it->second->tid;
}

// Hands a message to a window of this process on the calling thread. Internal requests from other
// threads or processes are carried out here and do not reach the window procedure. False means the
// window is unknown or the request could not be answered, and result is then unchanged.
bool deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    auto w = find(h);
    if (!w) return false;
    switch (msg) {
        case kMsgShowWindow:
            result = show_local(w, static_cast<int>(wp));
            return true;
        case kMsgEnableWindow:
            result = enable_local(w, static_cast<BOOL>(wp));
            return true;
        case kMsgSetWindowPos: {
            auto* p = reinterpret_cast<const WINDOWPOS*>(lp);
            result = p ? set_pos_local(w, p->hwndInsertAfter, p->x, p->y, p->cx, p->cy, p->flags) : FALSE;
            return true;
        }
        case kMsgGetRect: {
            RECT r{};
            if (wp == 2) {
                const POINT o = client_origin(h);
                r = RECT{o.x, o.y, o.x, o.y};
            } else if (!(wp ? GetClientRect(h, &r) : GetWindowRect(h, &r))) {
                return false;
            }
            // Going through a 16-bit type keeps the sign bits of one coordinate out of the next
            // field: -4 becomes 0xFFFC and not a run of ones over the whole value. Coordinates
            // outside the signed 16-bit range do not fit this answer.
            auto part = [](LONG v, int at) { return static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(v))) << at; };
            result = static_cast<LRESULT>(part(r.left, 0) | part(r.top, 16) | part(r.right, 32) | part(r.bottom, 48));
            return true;
        }
        case kMsgGetFont: {
            LOGFONTA lf{};
            HFONT f = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
            // A window that returns no font from WM_GETFONT draws with the system font, so that
            // one is described.
            if (!f) f = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
            if (!GetObject(f, sizeof lf, &lf) || !wp || !lp) return false;
            const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
            // The font goes back as text: face, height, weight and italic flag, separated by tabs.
            // gdi::window_font takes it apart, so the order of the fields must change in both
            // places together. The length is limited to the size passed in wp.
            result = std::snprintf(reinterpret_cast<char*>(lp), wp, "%s\t%ld\t%ld\t%d", face.c_str(),
                                   static_cast<long>(lf.lfHeight), static_cast<long>(lf.lfWeight), lf.lfItalic ? 1 : 0);
            return true;
        }
        default:
            break;
    }
    // The keyboard and mouse hooks see the input first; a hook may keep it.
    if (input_hooked(h, msg, wp, lp)) {
        result = 0;
        return true;
    }
    WNDPROC proc;
    {
        // The pointer is copied under the lock and called without it, because the procedure may
        // replace itself, destroy the window or send further messages. A window without a
        // procedure falls back to DefWindowProc.
        std::lock_guard<std::mutex> lk(g_mu);
        proc = w->proc;
    }
    result = proc ? proc(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
    return true;
}

// Describes the live windows of this process as server records. The title is the one last sent to
// the server, not the current text, which can be different while a window is being created.
std::vector<desk::WindowInfo> local_windows_snapshot() {
    std::vector<desk::WindowInfo> out;
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [n, w] : g_wins) {
        if (w->dead) continue;
        desk::WindowInfo i;
        i.handle = n;
        fill_info(*w, i, w->server_title);
        out.push_back(std::move(i));
    }
    // Parents before their children, top-level windows bottom first (each adoption lands on top).
    std::sort(out.begin(), out.end(), [](const desk::WindowInfo& a, const desk::WindowInfo& b) { return a.handle < b.handle; });
    return out;
}

// Removes the windows of a thread without sending them any message. Their numbers are collected
// first, as erasing while walking g_wins would spoil the iteration, and the server is told after
// the lock is released.
void drop_thread_windows(DWORD tid) {
    std::vector<uint16_t> gone;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto& [n, w] : g_wins)
            if (w->tid == tid) gone.push_back(n);
        for (uint16_t n : gone) {
            auto& w = g_wins[n];
            w->dead = true;
            // Unlinking looks the parent up in g_wins, so the entries are erased in a separate
            // loop once all of them are unlinked. A parent that belongs to another thread stays
            // and must lose the child from its list.
            unlink_from_parent(*w);
            if (w->cls) w->cls->windows--;
        }
        for (uint16_t n : gone) g_wins.erase(n);
    }
    for (uint16_t n : gone) {
        desk::Writer req;
        req.put<uint16_t>(desk::OP_DESTROY);
        req.put<uint16_t>(n);
        desk_send(req, false);
    }
}

}  // namespace zrm::win

using namespace zrm::win;
namespace desk = zrm::desk;

extern "C" {

// ---- classes ----

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    // The name has to be a real, non-empty string; an atom in its place is refused. Negative extra
    // sizes are refused because they would turn into enormous ones when the byte vectors are
    // sized.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || wc->cbWndExtra < 0 ||
        wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = desk::upper_1252(wc->lpszClassName);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // An early test that avoids creating an atom for a name already taken. The lock is
        // released again for the request to the atom table, so the emplace below has the final
        // word if another thread registers the same name in between.
        if (g_classes.count(key)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // Class atoms come from the session's atom table, as registered messages do.
    auto c = std::make_shared<WndClass>();
    c->atom = desk_atom(wc->lpszClassName, true);
    if (!c->atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cb_cls = wc->cbClsExtra;
    c->cb_wnd = wc->cbWndExtra;
    c->inst = wc->hInstance;
    c->icon = wc->hIcon;
    c->icon_sm = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        // The string is copied, since the caller's may not outlive this call. menu_id stays null
        // in that case, and readers take menu_name when it is not empty.
        c->menu_name = wc->lpszMenuName;
        c->menu_id = nullptr;
    } else {
        c->menu_id = wc->lpszMenuName;
    }
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_classes.emplace(key, c).second) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return c->atom;
}

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Filled by position: the small icon is the last member and is null, as the older structure
    // has none.
    WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                  wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    // Looked up before the lock is taken, because find_class locks too.
    auto c = find_class(className);
    std::lock_guard<std::mutex> lk(g_mu);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The key is built from the stored name, not from className, which may be an atom.
    g_classes.erase(desk::upper_1252(c->name));
    return TRUE;
}

// The instance is ignored: classes are kept by name for the whole process.
BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, LPWNDCLASSEX wc) {
    auto c = find_class(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->cb_cls;
    wc->cbWndExtra = c->cb_wnd;
    wc->hInstance = c->inst;
    wc->hIcon = c->icon;
    wc->hIconSm = c->icon_sm;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // This pointer and the class name below point into the class record itself. They are not
    // copies and are good only as long as that record exists.
    wc->lpszMenuName = c->menu_name.empty() ? c->menu_id : c->menu_name.c_str();
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, LPWNDCLASS wc) {
    WNDCLASSEX ex{};
    if (!wc || !GetClassInfoEx(inst, className, &ex)) return FALSE;
    *wc = WNDCLASS{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance,
                   ex.hIcon, ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int size) {
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!buf || size <= 0) return 0;
    // One byte is kept for the terminator. "Button" in a buffer of 4 gives "But", and the result
    // is 3, the length without the terminator.
    size_t n = std::min(info.cls.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, info.cls.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    auto w = find(hwnd);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Indexes of zero or more address the extra bytes, negative ones the fixed fields below. This
    // branch comes before the lock because extra_value takes it.
    if (index >= 0) {
        ULONG_PTR v = 0;
        extra_value<ULONG_PTR>(hwnd, index, v, nullptr, true);
        return v;
    }
    WndClass& c = *w->cls;
    std::lock_guard<std::mutex> lk(g_mu);
    switch (index) {
        case GCL_STYLE: return c.style;
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.cb_wnd);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.cb_cls);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.icon_sm);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.inst);
        case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menu_name.empty() ? c.menu_id : c.menu_name.c_str());
        case GCW_ATOM: return c.atom;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    auto w = find(hwnd);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index >= 0) {
        ULONG_PTR old = 0, put = static_cast<ULONG_PTR>(value);
        extra_value<ULONG_PTR>(hwnd, index, old, &put, true);
        return old;
    }
    // The old value is read before the lock is taken, since GetClassLongPtr locks too.
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    WndClass& c = *w->cls;
    std::lock_guard<std::mutex> lk(g_mu);
    switch (index) {
        case GCL_STYLE: c.style = static_cast<UINT>(value); break;
        // This affects windows created afterwards. Existing ones keep the procedure they copied in
        // CreateWindowEx.
        case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
        case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
        case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
        case GCLP_HICONSM: c.icon_sm = reinterpret_cast<HICON>(value); break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
    return old;
}

DWORD GetClassLong(HWND hwnd, int index) {
    // A procedure address may not fit into 32 bits, so it goes through proc_to_long and may come
    // back as a cookie. SetClassLong turns it into the address again.
    if (index == GCLP_WNDPROC) return static_cast<DWORD>(proc_to_long(reinterpret_cast<WNDPROC>(GetClassLongPtr(hwnd, index))));
    if (index >= 0) {
        DWORD v = 0;
        extra_value<DWORD>(hwnd, index, v, nullptr, true);
        return v;
    }
    return static_cast<DWORD>(GetClassLongPtr(hwnd, index));
}

DWORD SetClassLong(HWND hwnd, int index, LONG value) {
    if (index == GCLP_WNDPROC) {
        LONG old = static_cast<LONG>(GetClassLong(hwnd, index));
        SetClassLongPtr(hwnd, index, reinterpret_cast<LONG_PTR>(long_to_proc(value)));
        return static_cast<DWORD>(old);
    }
    if (index >= 0) {
        DWORD old = 0, put = static_cast<DWORD>(value);
        extra_value<DWORD>(hwnd, index, old, &put, true);
        return old;
    }
    return static_cast<DWORD>(SetClassLongPtr(hwnd, index, value));
}

// ---- creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto cls = find_class(className);
    if (!cls && zrm::register_standard_controls) {
        // The standard controls ("EDIT", "LISTBOX", ...) are registered on first use.
        zrm::register_standard_controls();
        cls = find_class(className);
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->tid = GetCurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    // The window is registered hidden even when WS_VISIBLE was asked for. ShowWindow at the end
    // adds the bit, so that the show message, the placement and the activation take their normal
    // course after WM_CREATE.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exstyle = exStyle;
    w->inst = instance;
    w->extra.assign(static_cast<size_t>(cls->cb_wnd), 0);
    bool child = (style & WS_CHILD) != 0;
    if (parent == HWND_MESSAGE) {
        w->message_only = true;
    } else if (parent) {
        if (!IsWindow(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (child) {
            w->parent = parent;
        } else {
            // The owner of a top-level window is the top-level window of the one named.
            HWND root = GetAncestor(parent, GA_ROOT);
            w->owner = root ? root : parent;
        }
    } else if (child) {
        SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
        return nullptr;
    }
    if (child) {
        // For a child the menu parameter carries its control id. For any other window it is a real
        // menu, which is attached further down once the window has a handle.
        w->id = reinterpret_cast<LONG_PTR>(menu);
    }
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = y = 0;
        } else {
            std::lock_guard<std::mutex> lk(g_mu);
            // Default positions step down a diagonal: 0, 26, 52 and so on up to 234 for the tenth
            // window, then from 0 again. The counter is shared by all threads and therefore
            // changed under the lock.
            x = y = 26 * (g_default_pos++ % 10);
        }
    }
    // A default width also replaces the height, whatever was passed for it. On a work area of 1024
    // by 740 a top-level window gets 768 by 555, three quarters of each; a child gets 0 by 0.
    if (width == CW_USEDEFAULT) {
        const RECT work = child ? RECT{} : zrm::screen_area().work;
        width = child ? 0 : (work.right - work.left) * 3 / 4;
        height = child ? 0 : (work.bottom - work.top) * 3 / 4;
    }
    w->rc = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normal = w->rc;
    w->server_title = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";

    // The thread gets its queue before the request that makes the window known to the rest of the
    // session.
    attach_thread_queue();
    desk::WindowInfo info;
    info.tid = w->tid;
    info.parent = hnum(w->parent);
    info.owner = hnum(w->owner);
    info.style = w->style;
    info.exstyle = w->exstyle;
    info.flags = w->message_only ? desk::WF_MESSAGE_ONLY : 0;
    info.cls = cls->name;
    info.title = w->server_title;
    info.id = control_id(*w);
    desk::Writer req;
    req.put<uint16_t>(desk::OP_CREATE);
    req.info(info);
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK || body.size() < 2) {
        SetLastError(st == desk::ST_FULL ? ERROR_NO_SYSTEM_RESOURCES : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The answer begins with the 16-bit number the server chose. Until this line the window has no
    // handle, so nothing above may send it a message.
    std::memcpy(&w->h, body.data(), 2);
    HWND h = hwnd_of(w->h);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // The window enters the table before WM_NCCREATE, as deliver finds it there and handlers
        // already use its handle.
        g_wins[w->h] = w;
        cls->windows++;
        if (w->parent) {
            auto p = g_wins.find(hnum(w->parent));
            // The list runs from top to bottom, so a new child starts below its siblings. A parent
            // in another process is not in this table and learns nothing here.
            if (p != g_wins.end()) p->second->children.push_back(h);
        }
    }
    if (!child && menu && IsMenu(menu)) SetMenu(h, menu);  // a top-level window's menu bar
    CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                    className, exStyle};
    // A zero answer cancels the creation, as does -1 from WM_CREATE. The handler may have
    // destroyed the window itself, in which case call also gives 0, so find is asked before
    // DestroyWindow.
    if (!call(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (find(h)) DestroyWindow(h);
        return nullptr;
    }
    if (call(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (find(h)) DestroyWindow(h);
        return nullptr;
    }
    if (!find(h)) return nullptr;  // destroyed while being created
    send_size(*w);
    send_move(*w);
    if (w->parent && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(w->id)), reinterpret_cast<LPARAM>(h));
    if (style & WS_VISIBLE) {
        // The flags come from the style parameter, because the window's own style had WS_VISIBLE
        // removed. Maximized wins over minimized when both are given.
        ShowWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    }
    return h;
}

// Takes a window down in a fixed order: the windows it owns, hiding, activation of another window,
// the notice to the parent, WM_DESTROY down the tree and at last WM_NCDESTROY with the removal.
// Each step counts on the handle still being valid.
BOOL DestroyWindow(HWND hwnd) {
    auto w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A handler that calls DestroyWindow again, from WM_DESTROY for instance, ends up here;
    // without this test the messages would be sent twice.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Windows it owns go first.
    std::vector<HWND> owned;
    {
        // The handles are collected first: the calls below take the lock themselves and change the
        // table being walked.
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto& [n, o] : g_wins)
            if (o->owner == hwnd && !o->dead && !o->destroying) owned.push_back(hwnd_of(n));
    }
    for (HWND o : owned) DestroyWindow(o);
    if (w->style & WS_VISIBLE) {
        call(hwnd, WM_SHOWWINDOW, FALSE, 0);
        set_style(*w, w->style & ~static_cast<DWORD>(WS_VISIBLE));
    }
    // Done while the window still exists, since activate_other reads its owner and may send it
    // WM_ACTIVATE.
    if (!w->parent) activate_other(w);
    if (w->parent && !(w->exstyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(w->id)), reinterpret_cast<LPARAM>(hwnd));
    send_destroy(w);
    send_ncdestroy(w);
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A program that got the old procedure from GetWindowLong may hold a cookie instead of an
    // address. It has to be translated before the call, because a cookie is not callable.
    proc = resolve_proc(proc);
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = find(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // Here the window gets its first text. A procedure that does not pass WM_NCCREATE on
            // leaves the text empty, although the server has the title from the creation request.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) set_text(*w, cs->lpszName);
            return TRUE;
        }
        case WM_SETTEXT:
            set_text(*w, reinterpret_cast<const char*>(lParam));
            return TRUE;
        case WM_GETTEXT: {
            if (!wParam || !lParam) return 0;
            std::lock_guard<std::mutex> lk(g_mu);
            // wParam is the buffer size including the terminator, so at most wParam - 1 characters
            // are copied. The result counts them without the terminator.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard<std::mutex> lk(g_mu);
            return static_cast<LRESULT>(w->text.size());
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are not part of the command and are masked
            // off: 0xF063 is still SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                // Closing goes through WM_CLOSE, so the program can ask or refuse; the window is
                // destroyed only when that message comes back to DefWindowProc.
                case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                case SC_KEYMENU:
                    // The top-level window's menu whose mnemonic the key is (' ': its system menu).
                    if (zrm::Presentation* p = zrm::active_presentation())
                        p->menu_key(GetAncestor(hwnd, GA_ROOT), static_cast<int>(lParam & 0xFF));
                    break;
                default: break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Posted rather than sent: the key message is finished before the window is closed,
            // and its handler does not return into a destroyed window.
            if (wParam == 0x73 /* VK_F4 */) PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
            // F10 enters the menu bar.
            if (wParam == 0x79 /* VK_F10 */) SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        case WM_SYSKEYUP:
            // Alt pressed and let go alone enters the menu bar.
            if (wParam == 0x12 /* VK_MENU */) SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        case WM_SYSCHAR:
            // Alt with a key nobody took: the top-level window's menu it names (Alt+Tab and
            // Alt+Esc are the desktop's).
            if (wParam != '\t' && wParam != 0x1B && wParam >= 0x20)
                SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            return 0;
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
            // WM_MOVE and WM_SIZE for a SetWindowPos call arise here. They follow the flags left
            // in the structure, which the window may have changed in WM_WINDOWPOSCHANGING.
            if (wp && !(wp->flags & SWP_NOMOVE)) send_move(*w);
            if (wp && !(wp->flags & SWP_NOSIZE)) send_size(*w);
            return 0;
        }
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN:
        case WM_ERASEBKGND:
        case WM_NCACTIVATE:
            return TRUE;
        case WM_MOUSEACTIVATE:
            return 1;  // MA_ACTIVATE
        case WM_NOTIFYFORMAT:
            return 1;  // NFR_ANSI
        default:
            return 0;
    }
}

// ---- window data ----

namespace {

// Dialog slots hold 8 bytes each; a 32-bit store fills the whole slot.
bool dialog_slot(const Window& w, int index) {
    // The index alone is not enough: other classes may use the same offsets for 32-bit values of
    // their own. The class must also have reserved at least DLGWINDOWEXTRA bytes.
    return w.cls && w.cls->cb_wnd >= DLGWINDOWEXTRA &&
           (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER);
}

}  // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    if (index >= 0) {
        LONG_PTR v = 0;
        extra_value<LONG_PTR>(hwnd, index, v, nullptr);
        return v;
    }
    // Without a local record the window belongs to another process, and just the fields in the
    // server's table can be answered: style, extended style, parent or owner, and a child's id.
    // Anything else is refused as access denied.
    auto w = find(hwnd);
    if (!w) {
        desk::WindowInfo info;
        if (!info_of(hwnd, info)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The cast through LONG extends the sign, so a style with WS_POPUP, the top bit, reads as
        // the same negative number here as through GetWindowLong.
        if (index == GWL_STYLE) return static_cast<LONG_PTR>(static_cast<LONG>(info.style));
        if (index == GWL_EXSTYLE) return static_cast<LONG_PTR>(static_cast<LONG>(info.exstyle));
        if (index == GWLP_HWNDPARENT) return info.parent ? info.parent : info.owner;
        if (index == GWLP_ID && info.parent) return static_cast<LONG_PTR>(static_cast<int32_t>(info.id));
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exstyle));
        case GWLP_USERDATA: return w->user;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    if (index >= 0) {
        LONG_PTR old = 0;
        extra_value<LONG_PTR>(hwnd, index, old, &value);
        return old;
    }
    auto w = find(hwnd);
    if (!w) {
        SetLastError(IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    // Remembers which field the server must learn about. The request is sent after the block ends,
    // because server_update takes the lock again.
    uint32_t update = 0;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        switch (index) {
            case GWLP_WNDPROC:
                old = reinterpret_cast<LONG_PTR>(w->proc);
                w->proc = resolve_proc(reinterpret_cast<WNDPROC>(value));
                break;
            case GWLP_HINSTANCE:
                old = reinterpret_cast<LONG_PTR>(w->inst);
                w->inst = reinterpret_cast<HINSTANCE>(value);
                break;
            case GWLP_HWNDPARENT:
                if (w->parent) {
                    old = reinterpret_cast<LONG_PTR>(w->parent);
                } else {
                    old = reinterpret_cast<LONG_PTR>(w->owner);
                    w->owner = reinterpret_cast<HWND>(value);
                    update = desk::UPD_OWNER;
                }
                break;
            case GWLP_ID:
                old = w->id;
                w->id = value;
                update = desk::UPD_ID;
                break;
            case GWL_STYLE:
                old = static_cast<LONG_PTR>(static_cast<LONG>(w->style));
                w->style = static_cast<DWORD>(value);
                update = desk::UPD_STYLE;
                break;
            case GWL_EXSTYLE:
                old = static_cast<LONG_PTR>(static_cast<LONG>(w->exstyle));
                w->exstyle = static_cast<DWORD>(value);
                update = desk::UPD_EXSTYLE;
                break;
            case GWLP_USERDATA:
                old = w->user;
                w->user = value;
                break;
            default:
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
        }
    }
    if (update) server_update(*w, update);
    // An old value of 0 is a valid result. Clearing the error lets the caller tell it from a
    // failure.
    SetLastError(0);
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
    if (index == GWL_WNDPROC) {
        auto w = find(hwnd);
        return w ? proc_to_long(reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, index))) : 0;
    }
    if (index >= 0) {
        LONG v = 0;
        extra_value<LONG>(hwnd, index, v, nullptr);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    if (index == GWL_WNDPROC) {
        LONG old = GetWindowLong(hwnd, index);
        if (!find(hwnd)) return 0;
        SetWindowLongPtr(hwnd, index, reinterpret_cast<LONG_PTR>(long_to_proc(value)));
        return old;
    }
    if (index >= 0) {
        auto w = find(hwnd);
        // The value is widened to 8 bytes and written as a whole. A 4-byte store would leave the
        // upper half of the slot as it was, and a later 64-bit read would return a mixture.
        if (w && dialog_slot(*w, index)) return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
        LONG old = 0;
        extra_value<LONG>(hwnd, index, old, &value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// Words exist in the extra bytes alone, so a negative index fails in extra_value with
// ERROR_INVALID_INDEX and the result is 0.
WORD GetWindowWord(HWND hwnd, int index) {
    WORD v = 0;
    extra_value<WORD>(hwnd, index, v, nullptr);
    return v;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    WORD old = 0;
    extra_value<WORD>(hwnd, index, old, &value);
    return old;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The text goes through WM_SETTEXT, so the window's own procedure can react to it. A null text
    // is sent as an empty string.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    // For a window of this process the text is asked for with a message, as a control may keep its
    // text elsewhere and answer WM_GETTEXT itself.
    if (find(hwnd)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buf)));
    // A window of another process: its title as the desktop server knows it, without a message.
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    size_t n = std::min(info.title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, info.title.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextLength(HWND hwnd) {
    if (find(hwnd)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(info.title.size());
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = find(hwnd);
    if (!w) {
        // A control of another process: its id as the desktop server knows it.
        desk::WindowInfo info;
        if (!info_of(hwnd, info)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return info.parent ? static_cast<int>(static_cast<int32_t>(info.id)) : 0;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    // A top-level window has no control id and answers 0, the same rule control_id follows for the
    // server.
    return w->parent ? static_cast<int>(w->id) : 0;
}

// ---- tree, lookup, enumeration ----

BOOL IsWindow(HWND hwnd) {
    if (hwnd == GetDesktopWindow()) return TRUE;
    if (!is_window_number(hwnd)) return FALSE;
    if (find(hwnd)) return TRUE;
    uint64_t own = owner_of(hnum(hwnd));
    // The upper half of the owner value is the process id. When the server still names this
    // process although find knows no such window, the window has already been destroyed here, so
    // the answer is FALSE.
    return own && static_cast<uint32_t>(own >> 32) != static_cast<uint32_t>(getpid()) ? TRUE : FALSE;
}

HWND GetDesktopWindow(void) { return hwnd_of(desk::kDesktopHandle); }

HWND GetParent(HWND hwnd) {
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (info.parent) return hwnd_of(info.parent);
    // An owner is reported as parent for WS_POPUP windows alone; an overlapped window with an
    // owner gives null. GetWindow with GW_OWNER reports it in both cases.
    if ((info.style & WS_POPUP) && info.owner) return hwnd_of(info.owner);
    return nullptr;
}

// Climbs from hwnd through its parents until it meets parent or runs out. A window is not a child
// of itself, as the first comparison is with its parent, and owners do not count.
BOOL IsChild(HWND parent, HWND hwnd) {
    desk::WindowInfo info;
    for (HWND h = hwnd; info_of(h, info) && info.parent;) {
        h = hwnd_of(info.parent);
        if (h == parent) return TRUE;
    }
    return FALSE;
}

HWND SetParent(HWND child, HWND newParent) {
    auto w = mine(child);
    if (!w) {
        SetLastError(IsWindow(child) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The desktop as new parent means no parent at all, which is how top-level windows are stored.
    if (newParent == GetDesktopWindow()) newParent = nullptr;
    if (newParent && newParent != HWND_MESSAGE && !IsWindow(newParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        old = w->parent;
        unlink_from_parent(*w);
        w->message_only = newParent == HWND_MESSAGE;
        w->parent = newParent == HWND_MESSAGE ? nullptr : newParent;
        if (w->parent) {
            auto p = g_wins.find(hnum(w->parent));
            // A window given a new parent comes in at the top of that parent's children, unlike
            // one newly created, which is added at the bottom.
            if (p != g_wins.end()) p->second->children.insert(p->second->children.begin(), child);
        }
    }
    // The id is sent along because what control_id reports depends on the parent: it is 0 for a
    // top-level window and the real id once the window is a child.
    server_update(*w, desk::UPD_PARENT | desk::UPD_ID);
    return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) return nullptr;
    switch (flags) {
        case GA_PARENT:
            return info.parent ? hwnd_of(info.parent) : GetDesktopWindow();
        case GA_ROOT: {
            // The loop replaces info with the record of the parent on each round, so h moves up
            // one level at a time and ends at the window without a parent.
            HWND h = hwnd;
            while (info.parent && info_of(hwnd_of(info.parent), info)) h = hwnd_of(info.handle);
            return h;
        }
        case GA_ROOTOWNER: {
            // Owners belong to top-level windows, so the root is found first and the owner chain
            // is followed from there.
            HWND h = GetAncestor(hwnd, GA_ROOT);
            while (info_of(h, info) && info.owner) h = hwnd_of(info.owner);
            return h;
        }
        default:
            return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    desk::WindowInfo info;
    if (!info_of(hwnd, info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_OWNER) return info.owner ? hwnd_of(info.owner) : nullptr;
    if (cmd == GW_CHILD) {
        auto v = level_of(hwnd);
        return v.empty() ? nullptr : v.front();
    }
    if (cmd == GW_ENABLEDPOPUP) return nullptr;
    // The siblings are the windows on the same level: message-only windows among themselves,
    // top-level windows in the session's order, children under their parent.
    auto v = level_of((info.flags & desk::WF_MESSAGE_ONLY) ? HWND_MESSAGE : hwnd_of(info.parent));
    auto it = std::find(v.begin(), v.end(), hwnd);
    // The window may have disappeared between the two lookups.
    if (it == v.end()) return nullptr;
    switch (cmd) {
        case GW_HWNDFIRST: return v.front();
        case GW_HWNDLAST: return v.back();
        case GW_HWNDNEXT: return it + 1 == v.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
        default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    auto v = level_of(hwnd);
    return v.empty() ? nullptr : v.front();
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    auto v = level_of(parent);
    auto it = v.begin();
    if (childAfter) {
        it = std::find(v.begin(), v.end(), childAfter);
        // A start window that is not on this level ends the search, instead of beginning again at
        // the top.
        if (it == v.end()) return nullptr;
        ++it;
    }
    for (; it != v.end(); ++it) {
        desk::WindowInfo info;
        // The list is a snapshot, so a window in it may be gone by now; it is skipped.
        if (!info_of(*it, info)) continue;
        if (!class_matches(className, info.cls)) continue;
        if (windowName && !desk::equal_1252(windowName, info.title)) continue;
        return *it;
    }
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    // One look at the table instead of one question per window.
    for (auto& w : list_all()) {
        if (!w.top_level()) continue;
        if (!class_matches(className, w.cls)) continue;
        if (windowName && !desk::equal_1252(windowName, w.title)) continue;
        return hwnd_of(w.handle);
    }
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    // The handles are collected before the first callback, which may destroy windows on the list;
    // IsWindow leaves those out. A callback that returns zero ends the walk and makes the result
    // FALSE.
    for (HWND h : level_of(nullptr))
        if (IsWindow(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

namespace {
// Visits a window before its own children, depth first. A false result is handed up through all
// levels, so one refusal by the callback stops the whole walk.
bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND h : level_of(parent)) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return false;
        if (!enum_children(h, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    if (!parent) return EnumWindows(proc, lParam);
    // The result is dropped on purpose of the interface: a walk stopped by the callback still
    // returns TRUE, in contrast to EnumWindows.
    enum_children(parent, proc, lParam);
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (auto& w : list_all()) {
        if (w.tid != threadId || !w.top_level()) continue;
        if (!proc(hwnd_of(w.handle), lParam)) return FALSE;
    }
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (auto w = find(hwnd)) {
        if (processId) *processId = static_cast<DWORD>(getpid());
        return w->tid;
    }
    uint64_t own = is_window_number(hwnd) ? owner_of(hnum(hwnd)) : 0;
    if (!own) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (processId) *processId = 0;
        return 0;
    }
    // owner_of packs the process id into the upper and the thread id into the lower 32 bits:
    // process 1200 with thread 1201 is 0x000004B0000004B1.
    if (processId) *processId = static_cast<DWORD>(own >> 32);
    return static_cast<DWORD>(own);
}

// ---- state ----

namespace {
// A window of another thread or process: its own thread carries the request out.
BOOL forward(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(send_internal(hwnd, msg, wp, lp));
}

BOOL has_style(HWND hwnd, DWORD bit) {
    desk::WindowInfo info;
    return info_of(hwnd, info) && (info.style & bit) ? TRUE : FALSE;
}
}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (auto w = mine(hwnd)) {
        BOOL was_visible = show_local(w, cmd);
        // A window that comes into view paints itself.
        if (!was_visible && cmd != SW_HIDE) InvalidateRect(hwnd, nullptr, TRUE);
        return was_visible;
    }
    return forward(hwnd, kMsgShowWindow, static_cast<WPARAM>(cmd), 0);
}

// A window counts as visible only when it and all its parents have WS_VISIBLE, so a child of a
// hidden window is not visible even though its own bit is set.
BOOL IsWindowVisible(HWND hwnd) {
    desk::WindowInfo info;
    for (HWND h = hwnd;;) {
        if (!info_of(h, info) || !(info.style & WS_VISIBLE)) return FALSE;
        if (!info.parent) return TRUE;
        h = hwnd_of(info.parent);
    }
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (auto w = mine(hwnd)) return enable_local(w, enable);
    return forward(hwnd, kMsgEnableWindow, static_cast<WPARAM>(enable), 0);
}

// has_style answers FALSE for an unknown window too, so without the IsWindow test a destroyed
// window would count as enabled.
BOOL IsWindowEnabled(HWND hwnd) { return IsWindow(hwnd) && !has_style(hwnd, WS_DISABLED) ? TRUE : FALSE; }
BOOL IsIconic(HWND hwnd) { return has_style(hwnd, WS_MINIMIZE); }
BOOL IsZoomed(HWND hwnd) { return has_style(hwnd, WS_MAXIMIZE); }

namespace {
// The window whose rectangle is asked for; the desktop fills `rect` with the screen.
std::shared_ptr<Window> geometry_of(HWND hwnd, LPRECT rect, bool& done) {
    done = !rect || hwnd == GetDesktopWindow();
    if (done) {
        if (rect) *rect = zrm::screen_area().screen;
        return nullptr;
    }
    auto w = find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    // A null result with done left false tells GetWindowRect and GetClientRect to ask another
    // process through remote_rect.
    return w;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    bool done;
    auto w = geometry_of(hwnd, rect, done);
    if (!w) return done && rect ? TRUE : remote_rect(hwnd, 0, rect);
    *rect = screen_rect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    bool done;
    auto w = geometry_of(hwnd, rect, done);
    if (!w) return done && rect ? TRUE : remote_rect(hwnd, 1, rect);
    std::lock_guard<std::mutex> lk(g_mu);
    RECT in = insets(w->style, w->exstyle, false);
    *rect = RECT{0, 0, std::max<LONG>(0, w->rc.right - w->rc.left - in.left - in.right),
                 std::max<LONG>(0, w->rc.bottom - w->rc.top - in.top - in.bottom)};
    // The rectangle of a minimized window is its parking place, so the client area is reported as
    // empty, in line with the 0 by 0 that send_size reports.
    if (w->style & WS_MINIMIZE) *rect = RECT{0, 0, 0, 0};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    // Grows a wanted client rectangle by the frame. {0, 0, 300, 200} with WS_OVERLAPPEDWINDOW and
    // a menu becomes {-4, -42, 304, 204}: 4 for the border, 19 for the caption and 19 for the menu
    // above.
    RECT in = insets(style, exStyle, menu != 0);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    if (!pt || !IsWindow(hwnd)) return FALSE;
    POINT o = hwnd == GetDesktopWindow() ? POINT{0, 0} : client_origin(hwnd);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    if (!pt || !IsWindow(hwnd)) return FALSE;
    POINT o = hwnd == GetDesktopWindow() ? POINT{0, 0} : client_origin(hwnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    POINT a = (!from || from == GetDesktopWindow()) ? POINT{0, 0} : client_origin(from);
    POINT b = (!to || to == GetDesktopWindow()) ? POINT{0, 0} : client_origin(to);
    // With a source origin of (104, 123) and a target origin of (10, 20) the points move by (94,
    // 103). A null window or the desktop stands for screen coordinates.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; pts && i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // Windows with the same origin give a shift of 0, which looks like a failure, so the error is
    // cleared.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (auto w = mine(hwnd)) return set_pos_local(w, insertAfter, x, y, cx, cy, flags);
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    return forward(hwnd, kMsgSetWindowPos, 0, reinterpret_cast<LPARAM>(&wp));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    // SWP_NOZORDER is needed with the null handle, which equals HWND_TOP and would otherwise raise
    // the window.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    auto w = find(hwnd);
    if (!w || !wp) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    bool min = w->style & WS_MINIMIZE, max = w->style & WS_MAXIMIZE;
    wp->showCmd = min ? SW_SHOWMINIMIZED : max ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp->ptMinPosition = w->minpos;
    wp->ptMaxPosition = w->maxpos;
    // The normal field is kept up to date only for leaving the minimized or maximized state. In
    // the normal state the current rectangle is the right answer.
    wp->rcNormalPosition = (min || max) ? w->normal : w->rc;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    auto w = mine(hwnd);
    if (!w || !wp) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool sized = false;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        w->minpos = wp->ptMinPosition;
        w->maxpos = wp->ptMaxPosition;
        w->normal = wp->rcNormalPosition;
        // A minimized or maximized window keeps its present rectangle; the new one waits in normal
        // until show_local restores the window.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->rc = w->normal;
            sized = true;
        }
    }
    // The messages go out after the lock is released and before show_local, so the program knows
    // its new size when the window is shown.
    if (sized) {
        send_move(*w);
        send_size(*w);
    }
    show_local(w, static_cast<int>(wp->showCmd));
    return TRUE;
}

// A top-level window of this process brought to the front: the screen shows it so.
static void raised(HWND hwnd) {
    // Raising concerns top-level windows. For a child nothing is reported to the presentation.
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) return;
    if (zrm::Presentation* p = zrm::active_presentation()) p->window_raised(hwnd);
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!is_window_number(hwnd)) return FALSE;
    desk::Writer req;
    req.put<uint16_t>(desk::OP_SET_FOREGROUND);
    req.put<uint16_t>(hnum(hwnd));
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK) return FALSE;
    // The active window is kept per thread, so it changes only when the calling thread owns the
    // window. The foreground window of the session is the server's business.
    if (mine(hwnd)) t_active = hwnd;
    raised(hwnd);
    return TRUE;
}

HWND GetForegroundWindow(void) {
    desk::Writer req;
    req.put<uint16_t>(desk::OP_GET_FOREGROUND);
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK || body.size() < 2) return nullptr;
    uint16_t h;
    std::memcpy(&h, body.data(), 2);
    // The server answers 0 when no window is in the foreground.
    return h ? hwnd_of(h) : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
    if (auto w = find(hwnd)) {
        zorder(*w, HWND_TOP);
        raised(hwnd);
        return TRUE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A foreign window is raised by its own thread, through the forwarding in SetWindowPos; the
    // flags leave its place and size alone.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND SetActiveWindow(HWND hwnd) {
    auto w = mine(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = t_active && find(t_active) ? t_active : nullptr;
    // Activating the window that is already active sends no messages. This also ends the recursion
    // when a WM_ACTIVATE handler calls SetActiveWindow for its own window.
    if (old == hwnd) return old;
    // The order is the one programs expect: the old window hears that it loses the activation,
    // then t_active and the z-order change, and then the new window is told. A handler of the
    // first message still sees the old window as active.
    if (old) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    t_active = hwnd;
    if (!w->parent) zorder(*w, HWND_TOP);  // the active window is on top (its owned windows above it)
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    raised(hwnd);
    return old;
}

HWND GetActiveWindow(void) { return t_active && find(t_active) ? t_active : nullptr; }

}  // extern "C"

namespace zrm {
bool gdi::window_font(HWND hwnd, LOGFONTA* font) {
    if (!font || !IsWindow(hwnd)) return false;
    // Room for a face name and the three numbers with their tabs. The size goes along in the
    // message, and deliver does not write beyond it.
    char spec[LF_FACESIZE + 64] = {};
    DWORD_PTR n = 0;
    if (!SendMessageTimeout(hwnd, win::kMsgGetFont, sizeof spec, reinterpret_cast<LPARAM>(spec), SMTO_NORMAL, 5000, &n))
        return false;
    const char* tab = std::strchr(spec, '\t');
    long height = 0, weight = 0;
    int italic = 0;
    // The first tab ends the face name, which may contain spaces. Unless all three numbers follow
    // it, the answer is refused and the caller's font stays unchanged.
    if (!tab || std::sscanf(tab + 1, "%ld\t%ld\t%d", &height, &weight, &italic) != 3) return false;
    *font = LOGFONTA{};
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the name keeps
    // its terminator.
    std::memcpy(font->lfFaceName, spec, std::min<size_t>(static_cast<size_t>(tab - spec), LF_FACESIZE - 1));
    font->lfHeight = static_cast<LONG>(height);
    font->lfWeight = static_cast<LONG>(weight);
    font->lfItalic = static_cast<BYTE>(italic != 0);
    font->lfCharSet = DEFAULT_CHARSET;
    return true;
}

bool names_equal(const char* a, const char* b) {
    // Two null names are equal, while a null and a real name are not; the text comparison is
    // reached with two valid pointers.
    if (!a || !b) return a == b;
    return desk::equal_1252(a, b);
}
}  // namespace zrm
