// The test driver: a user's actions on dialogs, controls and menus.
#include <mutex>
#include <vector>

#include "internal.h"
#include "zrplatform/dialog_driver.h"

namespace zrm::dlg {

namespace {

// A standing request to act on a dialog. `key` ties the entry to the `OnDialog` object that made
// it. A zero `template_id` means the entry matches by `caption` instead, so a match by template
// needs a non-zero id.
struct Waiting {
    int key;
    int template_id;
    std::string caption;
    driver::DialogAction action;
    int count = 0;
};

// Guards the list and the key counter. It is not recursive, so no action may be called while it is
// held.
std::mutex g_mu;
std::vector<Waiting> g_waiting;
int g_next_key = 1;

// The outermost dialog a window lies in: the one whose loop reads the keyboard.
HWND outer_dialog(HWND h) {
    HWND found = nullptr;
    for (; h; h = child_parent(h))
        if (dialog_of(h) == h) found = h;
    return found;
}

// A child keeps its own enabled state when a window above it is disabled, so the whole chain up to
// the top-level window is tested, as real input would be blocked by any of them.
bool enabled_chain(HWND h) {
    for (HWND w = h; w; w = child_parent(w))
        if (!IsWindowEnabled(w)) return false;
    HWND root = GetAncestor(h, GA_ROOT);
    return !root || IsWindowEnabled(root);
}

// The filters see the message first, then the outermost dialog's keyboard handling.
// `IsDialogMessage` dispatches what it takes, so only a refused message is translated and
// dispatched here; doing both would deliver it twice.
void route(MSG& m) {
    if (filter_message(&m)) return;
    HWND dlg = m.hwnd ? outer_dialog(m.hwnd) : nullptr;
    if (!dlg || !IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

MSG key_msg(HWND h, UINT msg, WPARAM wp) {
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = wp;
    // The low word is a repeat count of 1. A key-up also sets bits 30 and 31: the key was down and
    // is now being released.
    m.lParam = msg == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1;
    m.time = GetTickCount();
    return m;
}

// Virtual key codes of letters are their capitals, so 'a' and 'A' both give 0x41. Zero means no
// key is known, and `type` then sends the character alone.
UINT vk_of(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<UINT>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
    if (c == ' ') return VK_SPACE;
    return 0;
}

}  // namespace

void run_dialog_actions(HWND dlg) {
    int id = 0;
    std::string caption;
    bool modal = false;
    if (!dialog_info(dlg, id, caption, modal)) return;
    driver::DialogAction action;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // The newest match acts, so an inner scope overrides an outer one.
        for (auto w = g_waiting.rbegin(); w != g_waiting.rend(); ++w)
            if ((w->template_id && w->template_id == id) || (!w->template_id && compare_nocase(w->caption, caption) == 0)) {
                action = w->action;
                ++w->count;
                break;
            }
    }
    // The action is a copy called after the lock is released, so it can add or drop `OnDialog`
    // objects or open a further dialog that comes back here.
    if (action) action(driver::OpenedDialog{dlg, id, caption, modal});
}

}  // namespace zrm::dlg

using namespace zrm::dlg;

namespace zrm::driver {

OnDialog::OnDialog(int template_id, DialogAction action) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Keys only count up, so an entry is found by its key whatever was added or removed around it.
    key_ = g_next_key++;
    g_waiting.push_back({key_, template_id, {}, std::move(action)});
}

OnDialog::OnDialog(std::string caption, DialogAction action) {
    std::lock_guard<std::mutex> lk(g_mu);
    key_ = g_next_key++;
    g_waiting.push_back({key_, 0, std::move(caption), std::move(action)});
}

// Only this object's entry goes; a dialog opened later falls to the newest remaining match.
OnDialog::~OnDialog() {
    std::lock_guard<std::mutex> lk(g_mu);
    std::erase_if(g_waiting, [&](const Waiting& w) { return w.key == key_; });
}

int OnDialog::count() const {
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& w : g_waiting)
        if (w.key == key_) return w.count;
    return 0;
}

HWND find_dialog(int template_id) {
    for (HWND h : open_dialogs()) {
        int id;
        std::string c;
        bool modal;
        if (dialog_info(h, id, c, modal) && id == template_id) return h;
    }
    return nullptr;
}

HWND find_dialog(const std::string& caption) {
    for (HWND h : open_dialogs()) {
        int id;
        std::string c;
        bool modal;
        if (dialog_info(h, id, c, modal) && compare_nocase(c, caption) == 0) return h;
    }
    return nullptr;
}

// Focus already in a direct child, such as the edit inside a combo box, counts as the control's
// own and is left there.
void focus(HWND control) {
    HWND f = GetFocus();
    if (f == control || (f && child_parent(f) == control)) return;
    SetFocus(control);
}

void hold_key(int vk, bool down) { set_key(vk, down); }

// Modifiers go down first and come up last, so handlers that read the key state during the key see
// them. Without a focus window no key is sent, but the modifiers are still released.
void key(UINT vk, bool shift, bool ctrl) {
    if (shift) set_key(VK_SHIFT, true);
    if (ctrl) set_key(VK_CONTROL, true);
    if (HWND f = GetFocus()) {
        set_key(static_cast<int>(vk), true);
        MSG down = key_msg(f, WM_KEYDOWN, vk);
        route(down);
        // Delivers the character that `TranslateMessage` posted before the key-up follows.
        pump();
        set_key(static_cast<int>(vk), false);
        // The key-down may have moved the focus or closed the dialog, so the key-up goes to
        // whichever window has the focus now.
        if (HWND g = GetFocus()) {
            MSG up = key_msg(g, WM_KEYUP, vk);
            route(up);
        }
    }
    if (ctrl) set_key(VK_CONTROL, false);
    if (shift) set_key(VK_SHIFT, false);
}

// Tab and Return go through `key`, where the dialog can act on them; other characters go straight
// to the focus window.
void type(HWND control, const std::string& text) {
    focus(control);
    for (char c : text) {
        if (c == '\t') {
            key(VK_TAB);
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line end presses Return once: in "a\r\nb" the '\r' presses it and the '\n' is
            // skipped, while in "a\nb", with no '\r' anywhere, the '\n' does.
            if (c == '\r' || text.find('\r') == std::string::npos) key(VK_RETURN);
            continue;
        }
        // Read again for each character, since a Tab, a Return or a handler may have moved the
        // focus.
        HWND f = GetFocus();
        if (!f) return;
        UINT vk = vk_of(c);
        bool shift = c >= 'A' && c <= 'Z';
        if (shift) set_key(VK_SHIFT, true);
        if (vk) {
            set_key(static_cast<int>(vk), true);
            MSG down = key_msg(f, WM_KEYDOWN, vk);
            // Not translated, since that would post a second character besides the `WM_CHAR`
            // below.
            DispatchMessage(&down);
        }
        // The cast keeps a byte such as 0xE9 at that value instead of sign-extending it.
        MSG ch = key_msg(f, WM_CHAR, static_cast<unsigned char>(c));
        DispatchMessage(&ch);
        if (vk) {
            set_key(static_cast<int>(vk), false);
            MSG up = key_msg(f, WM_KEYUP, vk);
            DispatchMessage(&up);
        }
        if (shift) set_key(VK_SHIFT, false);
    }
}

void set_field(HWND dialog, int id, const std::string& text) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return;
    focus(c);
    HWND f = GetFocus();
    // Selects the old text so that typing replaces it. It goes to the focus window because that
    // may be an edit inside the control.
    if (f) SendMessage(f, EM_SETSEL, 0, -1);
    // Typing nothing would leave the selected text in place, so Delete clears it.
    if (text.empty()) key(VK_DELETE);
    else type(c, text);
}

bool click(HWND control) {
    if (!IsWindow(control) || !enabled_chain(control)) return false;
    RECT rc{};
    GetClientRect(control, &rc);
    // The middle of the client area: a control of 80 by 24 is hit at (40, 12).
    LPARAM pt = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    mouse_input(control, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    mouse_input(control, WM_LBUTTONUP, 0, pt);
    return true;
}

bool click(HWND dialog, int id) { return click(GetDlgItem(dialog, id)); }

bool choose(HWND control, int index, UINT mods) {
    if (!IsWindow(control) || !enabled_chain(control)) return false;
    if (is_list_box(control)) {
        if (mods & MK_SHIFT) set_key(VK_SHIFT, true);
        if (mods & MK_CONTROL) set_key(VK_CONTROL, true);
        bool ok = list_box_click(control, index, mods & (MK_SHIFT | MK_CONTROL), false);
        set_key(VK_SHIFT, false);
        set_key(VK_CONTROL, false);
        return ok;
    }
    if (is_combo(control)) return combo_choose(control, index);
    return false;
}

bool choose(HWND control, const std::string& text) {
    UINT msg = is_combo(control) ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
    // A start of -1 searches from the first item. No match gives a negative result, which the next
    // line turns into false.
    LRESULT i = SendMessage(control, msg, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    return i >= 0 && choose(control, static_cast<int>(i));
}

bool double_click(HWND list, int index) {
    if (!is_list_box(list) || !enabled_chain(list)) return false;
    return list_box_click(list, index, 0, true);
}

bool menu_command(HWND window, UINT command) {
    HMENU menu = GetMenu(window);
    HMENU holder;
    int pos;
    if (!menu || !enabled_chain(window) || !menu_find_command(menu, command, holder, pos)) return false;
    // Programs update their items in answer to these messages, so the grayed state is read only
    // after them.
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (holder != menu) {
        int at = 0;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetSubMenu(menu, i) == holder) at = i;
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), MAKELPARAM(at, FALSE));
    }
    if (menu_item_grayed_by_command(menu, command)) return false;
    // Posted, as a real menu choice is, and then run by `pump` before returning.
    PostMessage(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    pump();
    return true;
}

bool system_command(HWND window, UINT command) {
    HMENU sys = GetSystemMenu(window, FALSE);
    if (!sys || !enabled_chain(window)) return false;
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(sys), 0);
    // TRUE in the high word marks the pop-up as the window menu.
    SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
    if (menu_item_grayed_by_command(sys, command)) return false;
    PostMessage(window, WM_SYSCOMMAND, command, 0);
    pump();
    return true;
}

void scroll(HWND hwnd, int bar, int code, int pos) {
    HWND owner = bar == SB_CTL ? GetParent(hwnd) : hwnd;
    if (!owner) return;
    bool vert = bar == SB_CTL ? (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0 : bar == SB_VERT;
    UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
    // A scroll bar control reports to its parent with its own handle in `lParam`; a window's
    // built-in bar reports to the window itself with 0.
    LPARAM lp = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        // A drag shows as tracking followed by the final position. Both carry `pos` in the high
        // word, so only its low 16 bits arrive.
        SendMessage(owner, msg, MAKEWPARAM(SB_THUMBTRACK, pos), lp);
        SendMessage(owner, msg, MAKEWPARAM(SB_THUMBPOSITION, pos), lp);
    } else {
        SendMessage(owner, msg, MAKEWPARAM(code, 0), lp);
    }
    SendMessage(owner, msg, MAKEWPARAM(SB_ENDSCROLL, 0), lp);
}

void paint(HWND hwnd) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) paint(c);
}

void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // The quit message was removed by the peek, so it is posted again for the loop that
            // called in here; otherwise that loop would not end.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        route(m);
    }
}

}  // namespace zrm::driver
