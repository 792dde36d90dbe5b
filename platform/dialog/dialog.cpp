// Dialogs: creation from templates, the modal loop, dialog keyboard
// handling, the *DlgItem* calls; focus, key state, window menus and scroll bars.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "internal.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace zrm::dlg {

namespace {

// The class name Windows uses for its own dialog boxes; create_dialog falls back to it when a
// template names no window class.
constexpr const char* kDialogClass = "#32770";

// One record per dialog, held by shared_ptr: the table drops its reference at WM_NCDESTROY, while
// a modal loop or a running message handler can still read the record through its own. The mutex
// guards the table, not these fields.
struct DialogState {
    bool modal = false;
    // Set by EndDialog while the window still exists. The modal loop stops on it, and open_dialogs
    // leaves such a dialog out.
    bool ended = false;
    INT_PTR result = 0;
    // Id of the default push button, or 0 for none, in which case DM_GETDEFID answers 0 and
    // default_id falls back to IDOK.
    int defid = 0;
    int template_id = 0;
    std::string caption;
    // Pixels that make up 4 horizontal and 8 vertical dialog units; create_dialog replaces these
    // starting values with those measured from the dialog's font.
    int base_x = 6, base_y = 13;
    HWND owner = nullptr;
    // True while this dialog still has to enable its owner again. EndDialog and run_modal clear it
    // once that is done; WM_NCDESTROY acts on it when neither came first.
    bool owner_disabled = false;
    // The control inside the dialog that last received the focus through SetFocus; when the dialog
    // window itself gets the focus, WM_SETFOCUS passes it on to this one.
    HWND last_focus = nullptr;
    // Owned by the dialog and deleted at WM_NCDESTROY, since its controls are given the same
    // handle by WM_SETFONT.
    HFONT font = nullptr;
};

// Guards the tables below and the popup policy. It is not recursive, so no message is sent and no
// menu destroyed while it is held: a window procedure reached that way may call back into
// functions that lock it.
std::mutex g_mu;
// What each window keeps until it is gone (its dialog state, its menu bar and
// system menu). The tables are never destroyed, so that what windows still
// open at exit keep stays theirs until the process ends.
auto& g_dialogs = *new std::map<HWND, std::shared_ptr<DialogState>>;
auto& g_window_menus = *new std::map<HWND, HMENU>;
thread_local POINT t_popup_at{0, 0};  // where this thread's TrackPopupMenu was asked to show its menu
auto& g_system_menus = *new std::map<HWND, HMENU>;
// State of a window's own scroll bars, keyed by window and bar. Calls with SB_CTL do not come
// here; they go to the scroll bar control as messages.
std::map<std::pair<HWND, int>, ScrollState> g_scroll;
PopupMenuPolicy g_popup;

// Each thread has its own focus window. The handle can go stale, so read it through GetFocus,
// which clears it when the window is gone.
thread_local HWND t_focus = nullptr;
std::atomic<UINT> g_double_click_ms{500};
std::array<std::atomic<uint8_t>, 256> g_keys{};  // bit 0: down, bit 1: toggled, bit 2: pressed since asked

// Returns a counted reference, so the state stays valid for the caller even if the dialog is
// destroyed meanwhile. Null when the window is no dialog or is not yet entered in the table.
std::shared_ptr<DialogState> find(HWND h) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_dialogs.find(h);
    return it == g_dialogs.end() ? nullptr : it->second;
}

// The number is registered once, on first use. create_dialog posts this message to a new dialog
// and DefDlgProcA catches it.
UINT opened_message() {
    static UINT m = RegisterWindowMessage("ZrmDialogOpened");
    return m;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// Reads the window's own style bits, not whether its parents are visible. That lets create_dialog
// look for the first tab stop while the dialog itself is still hidden.
bool takes_input(HWND h) { return (style_of(h) & WS_VISIBLE) && !(style_of(h) & WS_DISABLED); }

// A copy of the child list, so that loops which send messages to the children are not upset when a
// handler adds, removes or reorders windows.
std::vector<HWND> children(HWND parent) {
    std::vector<HWND> v;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
    return v;
}

bool control_parent(HWND h) { return (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// The items of a dialog in order: its children, with the controls of a
// child that is a control parent (a child dialog) in its place.
std::vector<HWND> dialog_items(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c : children(dlg)) {
        // A hidden or disabled control parent stays in the list as a single item, which hides its
        // controls from the keyboard. With children A, P (holding x and y) and B the result is A,
        // x, y, B, but A, P, B when P is disabled.
        if (control_parent(c) && (style_of(c) & WS_VISIBLE) && !(style_of(c) & WS_DISABLED)) {
            auto inner = dialog_items(c);
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The item of `dlg` that holds `h` (h itself, or an ancestor of it).
HWND top_child(HWND dlg, HWND h) {
    // Climbs from h until the parent is the dialog itself or a control parent inside it, so an
    // edit field within a combo box yields the combo box. The result matches the entries of
    // dialog_items; a window outside the dialog, or the dialog itself, yields null.
    while (h) {
        HWND p = child_parent(h);
        if (p == dlg || (p && control_parent(p) && !control_parent(h) && IsChild(dlg, p))) return h;
        h = p;
    }
    return nullptr;
}

// With a message the control can decide for that very key; with null it tells only its general
// kind, such as button or static.
LRESULT dlg_code(HWND h, const MSG* m) {
    return SendMessage(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m));
}

void focus_control(HWND ctl) {
    if (!ctl) return;
    SetFocus(ctl);
    // A control that reports DLGC_HASSETSEL, as edit fields do, gets all its text selected (0 to
    // -1), so that typing replaces it.
    if (dlg_code(ctl, nullptr) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, -1);
}

// For these messages the dialog procedure's return value is itself the answer, a brush or a
// comparison result for instance. For others it only says whether the message was handled, and the
// answer lies in DWLP_MSGRESULT.
bool special_result(UINT msg) {
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
           msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

void press(HWND dlg, int id) {
    HWND ctl = GetDlgItem(dlg, id);
    // Only a control that exists and is disabled blocks the command. With no such control the
    // command is still sent, with a null handle, so Escape works in a dialog that has no Cancel
    // button.
    if (ctl && !IsWindowEnabled(ctl)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

// A key that is the mnemonic of a control's label, searched from the control
// after the focus round the dialog: a push button is pressed, a check box or
// radio button clicked, a static text or group box passes the focus to the
// control after it. False when no enabled, visible control has it.
bool mnemonic(HWND dlg, WPARAM ch) {
    // Spaces and control characters are no mnemonics, and a code above 0xFF does not fit the
    // single-byte text compared here.
    if (ch <= ' ' || ch > 0xFF) return false;
    std::vector<HWND> all = dialog_items(dlg);
    if (all.empty()) return false;
    HWND cur = top_child(dlg, GetFocus());
    auto at = std::find(all.begin(), all.end(), cur);
    // Without a focused item the search starts as if the last one had the focus: with 5 items
    // start is 4 and the first tried is (4 + 1) % 5 = 0. Otherwise the focused item comes last, at
    // k equal to the size.
    size_t start = at == all.end() ? all.size() - 1 : static_cast<size_t>(at - all.begin());
    for (size_t k = 1; k <= all.size(); ++k) {
        HWND c = all[(start + k) % all.size()];
        if (!takes_input(c)) continue;
        LRESULT code = dlg_code(c, nullptr);
        // Only buttons and statics carry labels. The text of an edit field is content, and an
        // ampersand in it must not act as a mnemonic.
        if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
        char cls[16] = {};
        GetClassName(c, cls, sizeof cls);
        DWORD st = style_of(c);
        // SS_NOPREFIX shows an ampersand as it is, and the text of an icon or bitmap static is no
        // visible label, so neither can offer a mnemonic.
        if (compare_nocase(cls, "STATIC") == 0 &&
            ((st & SS_NOPREFIX) || (st & SS_TYPEMASK) == SS_ICON || (st & SS_TYPEMASK) == SS_BITMAP))
            continue;
        char text[256] = {};
        GetWindowText(c, text, sizeof text);
        if (!zrm::has_mnemonic(text, static_cast<int>(ch))) continue;
        if (code & DLGC_STATIC) {
            HWND next = GetNextDlgTabItem(dlg, c, FALSE);
            if (next && next != c) focus_control(next);
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            press(dlg, GetDlgCtrlID(c));
        } else {
            SendMessage(c, BM_CLICK, 0, 0);  // takes the focus, as a click does
        }
        return true;
    }
    return false;
}

// Asks by message rather than reading defid, so that a dialog procedure can give its own answer.
// The high word tells whether the low word holds an id.
int default_id(HWND dlg) {
    LRESULT r = SendMessage(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : IDOK;
}

// The push button `id` shows the default border, the others none.
void show_default(HWND dlg, int id) {
    for (HWND c : children(dlg)) {
        LRESULT code = dlg_code(c, nullptr);
        int cid = GetDlgCtrlID(c);
        // The style is sent only to buttons whose look has to change, which spares the others a
        // redraw.
        if ((code & DLGC_DEFPUSHBUTTON) && cid != id) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        // The type check keeps this to plain push buttons; an owner-drawn button that reports the
        // same dialog code would lose its type if it were given BS_DEFPUSHBUTTON.
        if ((code & DLGC_UNDEFPUSHBUTTON) && cid == id && (style_of(c) & BS_TYPEMASK) == BS_PUSHBUTTON)
            SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void set_default(HWND dlg, DialogState& d, int id) {
    show_default(dlg, id);
    d.defid = id;
}

// The border follows the focus: a focused push button shows it (Enter presses
// that one), any other control gives it back to the dialog's default button.
void default_follows_focus(HWND dlg, const DialogState& d, HWND focus) {
    // The focus may lie deep inside a control, while show_default compares the ids of the dialog's
    // direct children, so climb to that level first. A focus outside the dialog ends at null and
    // changes nothing.
    HWND ctl = focus;
    while (ctl && GetParent(ctl) != dlg) ctl = GetParent(ctl);
    if (!ctl) return;
    bool button = (dlg_code(ctl, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    show_default(dlg, button ? GetDlgCtrlID(ctl) : d.defid);
}

// What a dialog does when its procedure leaves a message unanswered. The state can be null:
// messages sent while CreateWindowEx runs arrive before the dialog is entered in the table.
LRESULT default_dialog(HWND h, UINT msg, WPARAM wp, LPARAM lp, const std::shared_ptr<DialogState>& d) {
    switch (msg) {
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(h, IDCANCEL);
            // Closing acts as pressing Cancel, so a disabled Cancel button keeps the dialog open.
            // Nothing is destroyed here; the dialog procedure has to answer the IDCANCEL command
            // by ending the dialog.
            if (cancel && !IsWindowEnabled(cancel)) return 0;
            SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case DM_GETDEFID:
            return d && d->defid ? MAKELRESULT(d->defid, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (d) set_default(h, *d, static_cast<int>(wp));
            return TRUE;
        case WM_NEXTDLGCTL: {
            HWND cur = top_child(h, GetFocus());
            // A nonzero low word of lp means wp is the control's handle; otherwise wp is a
            // direction, nonzero for the previous tab stop.
            HWND to = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(h, cur, wp != 0);
            focus_control(to);
            return 0;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_SETFOCUS: {
            // The remembered control is used only while it is still inside this dialog; before any
            // control has had the focus, the first tab stop gets it.
            HWND to = d && d->last_focus && IsChild(h, d->last_focus) ? d->last_focus : GetNextDlgTabItem(h, nullptr, FALSE);
            if (to) SetFocus(to);
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;
        case WM_PAINT:
            paint_dialog(h);
            return 0;
        case WM_NCDESTROY: {
            forget_colours(h);
            // Keeps the state alive past the erase, so that the font is deleted and the owner
            // enabled after the lock is released. Enabling a window sends messages whose handlers
            // may call find.
            std::shared_ptr<DialogState> gone;
            {
                std::lock_guard<std::mutex> lk(g_mu);
                auto it = g_dialogs.find(h);
                if (it != g_dialogs.end()) {
                    gone = it->second;
                    g_dialogs.erase(it);
                }
            }
            if (gone && gone->font) DeleteObject(gone->font);
            // Covers a modal dialog destroyed without EndDialog, whose owner would otherwise stay
            // disabled. After EndDialog the owner has already been enabled.
            if (gone && gone->owner_disabled && !gone->ended && IsWindow(gone->owner)) EnableWindow(gone->owner, TRUE);
            return DefWindowProc(h, msg, wp, lp);
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// The dialog font of a template: its face at its point size (8 when none), 96 dpi.
HFONT dialog_font(const std::string& face, WORD points) {
    // A negative height asks for the character height without internal leading. The default 8
    // points give MulDiv(8, 96, 72) = 11, so -11.
    return CreateFont(-MulDiv(points ? points : 8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      face.c_str());
}

// Dialog units of a font: a horizontal unit is a quarter of its average
// character width (the width of the 52 letters, rounded as the dialog manager
// rounds it), a vertical unit an eighth of its character height. Every size
// of a dialog and its controls, MapDialogRect and GetDialogBaseUnits come
// from here.
void base_units(HFONT font, int& bx, int& by) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    TEXTMETRIC tm{};
    GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    GetTextMetrics(dc, &tm);
    // The old font goes back into the device context first, because the caller may delete this one
    // and a font must not be deleted while selected.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The division by 26 yields twice the average letter width, and adding 1 before halving rounds
    // a half up: 312 pixels give 12, then 13 / 2 = 6; 338 pixels give 13, then 14 / 2 = 7. Both
    // units are at least 1.
    bx = std::max<int>(1, (s.cx / 26 + 1) / 2);
    by = std::max<int>(1, tm.tmHeight);
}

// Builds the window hidden, enters its state, makes the controls, sends WM_INITDIALOG and only
// then shows it. owner_disabled is a window the caller has already disabled, or null. Returns null
// when the dialog could not be made or its procedure destroyed it during WM_INITDIALOG.
HWND create_dialog(HINSTANCE inst, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool modal,
                   HWND owner_disabled) {
    ensure_classes();
    auto d = std::make_shared<DialogState>();
    d->modal = modal;
    d->template_id = t.id;
    d->caption = t.caption;
    d->font = dialog_font(t.font, t.point_size);
    base_units(d->font, d->base_x, d->base_y);
    // Recorded before the window exists, so that a dialog destroyed in the middle of its own
    // creation still gives its owner back at WM_NCDESTROY.
    if (owner_disabled) {
        d->owner = owner_disabled;
        d->owner_disabled = true;
    }
    // Dialog units to pixels, rounding toward zero. With base units of 6 and 13, a control of 50
    // by 14 units becomes 50 * 6 / 4 = 75 by 14 * 13 / 8 = 22 pixels.
    auto px = [&](int v) { return v * d->base_x / 4; };
    auto py = [&](int v) { return v * d->base_y / 8; };
    DWORD style = t.style;
    bool child = (style & WS_CHILD) != 0;
    // A child window has no menu bar, so a menu named by the template of a child dialog is not
    // loaded.
    HMENU menu = (!child && t.menu) ? LoadMenu(inst, MAKEINTRESOURCE(t.menu)) : nullptr;
    RECT rc{0, 0, px(t.cx), py(t.cy)};
    // The template gives the size of the client area; the frame, caption and menu bar are added
    // around it.
    AdjustWindowRectEx(&rc, style, menu != nullptr, static_cast<DWORD>(t.exstyle));

    int w = rc.right - rc.left, hgt = rc.bottom - rc.top;
    int x = px(t.x), y = py(t.y);
    const RECT work = child ? RECT{} : zrm::screen_area().work;
    POINT mouse{};
    if (!child && (style & DS_CENTERMOUSE)) {
        // Centred on the mouse where the screen tells it, else in the work area.
        zrm::Presentation* shown = zrm::active_presentation();
        if (!shown || !shown->cursor_position(&mouse))
            mouse = POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2};
        x = mouse.x - w / 2;
        y = mouse.y - hgt / 2;
    } else if (!child && (style & DS_CENTER)) {
        x = work.left + ((work.right - work.left) - w) / 2;
        y = work.top + ((work.bottom - work.top) - hgt) / 2;
    } else if (parent && !child && !(style & DS_ABSALIGN)) {
        // Template positions count from the parent's client area, but a top-level window is placed
        // in screen coordinates. DS_ABSALIGN marks a position that is already a screen position,
        // and a child dialog stays relative to its parent.
        POINT o{0, 0};
        ClientToScreen(parent, &o);
        x += o.x;
        y += o.y;
    }
    // A top-level dialog lies in the work area, as the dialog manager keeps it.
    if (!child) {
        const RECT in = zrm::fit_in_work_area(RECT{x, y, x + w, y + hgt});
        x = in.left;
        y = in.top;
    }
    const char* cls = t.window_class.empty() ? kDialogClass : t.window_class.c_str();
    // A child dialog's controls take part in its parent dialog's keyboard handling.
    DWORD exstyle = static_cast<DWORD>(t.exstyle) | ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    // WS_VISIBLE is held back, so that the user does not see the dialog before its controls exist
    // and WM_INITDIALOG has filled them.
    HWND h = CreateWindowEx(exstyle, cls, t.caption.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE),
                            x, y, w, hgt, parent, nullptr, inst, nullptr);
    // Menu and font do not belong to any window yet, so both are released by hand. Once the menu
    // is set and the state entered, window_destroyed and WM_NCDESTROY do this.
    if (!h) {
        if (menu) DestroyMenu(menu);
        DeleteObject(d->font);
        return nullptr;
    }
    if (menu) SetMenu(h, menu);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // From here find succeeds. The dialog procedure is set just after, so it does not see the
        // messages of the window's own creation, but it does get what the controls send while they
        // are made below.
        g_dialogs[h] = d;
    }
    SetWindowLongPtr(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (style & DS_SETFONT) SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    for (auto& it : t.items) {
        DWORD st = it.style | WS_CHILD | (it.hidden ? 0 : WS_VISIBLE);
        // The control's id travels in the menu argument, as usual for child windows.
        // WS_EX_NOPARENTNOTIFY spares the dialog a WM_PARENTNOTIFY for each control.
        HWND c = CreateWindowEx(it.exstyle | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(), st, px(it.x), py(it.y),
                                px(it.cx), py(it.cy), h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(it.id)), inst,
                                nullptr);
        if (!c) {
            // With DS_NOFAILCREATE the dialog opens without the missing control. Otherwise the
            // whole dialog is destroyed, and WM_NCDESTROY frees its state and font.
            if (style & DS_NOFAILCREATE) continue;
            fprintf(stderr, "dialog %d: control %d of class \"%s\" could not be made\n", t.id, it.id, it.cls.c_str());
            DestroyWindow(h);
            return nullptr;
        }
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
        // The first default push button in template order sets defid; later ones do not replace
        // it.
        if (!d->defid && upper_1252(it.cls) == "BUTTON" && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) d->defid = it.id;
    }
    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    LRESULT r = SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog while handling WM_INITDIALOG. The local
    // reference keeps d readable, but the handle must not be used or returned.
    if (!IsWindow(h)) return nullptr;
    // A nonzero answer to WM_INITDIALOG asks for the focus on the first tab stop; zero means the
    // procedure has placed the focus itself. A dialog already ended gets neither focus nor a place
    // on the screen.
    if (r && first && IsWindow(first) && !d->ended) focus_control(first);
    if ((style & WS_VISIBLE) && !d->ended) ShowWindow(h, SW_SHOWNORMAL);
    // Posted, not sent, so the actions tied to the opening run once a message loop is turning and
    // the caller of a modeless dialog has its handle back.
    PostMessage(h, opened_message(), 0, 0);
    return h;
}

// The pointer returned is to the caller's storage, which must live as long as the template is
// used.
const DialogTemplate* lookup(HINSTANCE inst, LPCSTR name, DialogTemplate& storage) {
    return zrm::find_dialog_template(inst, name, storage) ? &storage : nullptr;
}

// Runs a dialog to its end and returns what EndDialog was given, or -1 when it could not be made.
// Owner and focus are put back before it returns.
INT_PTR run_modal(HINSTANCE inst, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;  // a bad parent: 0, as apart from -1 for a dialog that could not be made
    }
    // The whole top-level window is disabled, not just the control that was passed as parent.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (!owner) owner = parent;
    // An owner that is already disabled, by an outer dialog for instance, is left alone, so this
    // dialog's end does not enable it too early.
    bool disable = owner && IsWindowEnabled(owner);
    // Where the keys went before: they go there again when the dialog is gone.
    HWND had_focus = GetFocus();
    if (disable) EnableWindow(owner, FALSE);
    HWND h = create_dialog(inst, t, parent, proc, param, true, disable ? owner : nullptr);
    // This reference outlives the window, so ended and result can still be read after the dialog
    // is destroyed.
    auto d = h ? find(h) : nullptr;
    if (!d) {
        if (disable && IsWindow(owner)) EnableWindow(owner, TRUE);
        return -1;
    }
    // A dialog that showed itself (maximised, say) is shown as it is.
    if (!d->ended && !IsWindowVisible(h)) ShowWindow(h, SW_SHOWNORMAL);
    bool quit = false;
    WPARAM quit_code = 0;
    MSG m;
    // Both conditions are needed: EndDialog sets ended while the window still exists, and a direct
    // DestroyWindow removes the window without setting ended.
    while (!d->ended && IsWindow(h)) {
        BOOL got = GetMessage(&m, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is meant for the loop outside this one. Its code is kept, the dialog is
            // taken down as usual, and the message is posted again at the end.
            quit = true;
            quit_code = m.wParam;
            break;
        }
        if (got < 0) break;
        // The filter sees each message before the dialog's keyboard handling does; one it takes
        // goes no further.
        if (zrm::filter_message(&m)) continue;
        // IsDialogMessage dispatches what belongs to this dialog; messages for the thread's other
        // windows are dispatched here, so those windows keep working.
        if (!IsDialogMessage(h, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    INT_PTR result = d->result;
    // The owner must be enabled before the dialog is destroyed, or the activation that follows
    // could pass it over for another window.
    if (disable && IsWindow(owner) && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
    d->owner_disabled = false;
    if (IsWindow(h)) DestroyWindow(h);
    // The owner is active again and its control that had the focus has it
    // back, unless the dialog's end put the focus somewhere on purpose.
    if (owner && IsWindow(owner)) {
        HWND active = GetActiveWindow();
        zrm::dlg::give_back_focus(owner, had_focus, !active || active == h || !IsWindowVisible(active));
    }
    if (quit) PostQuitMessage(static_cast<int>(quit_code));
    return result;
}

// The menu belongs to the caller; GetSystemMenu enters it in g_system_menus, from where
// window_destroyed or a revert destroys it.
HMENU default_system_menu() {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return m;
}

// Tells TrackPopupMenu whether a choice is a WM_SYSCOMMAND. A window whose system menu was never
// asked for has no entry, and the answer is false.
bool is_system_menu(HWND owner, HMENU menu) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_system_menus.find(owner);
    return it != g_system_menus.end() && it->second == menu;
}

}  // namespace

void font_base_units(HFONT font, int& bx, int& by) { base_units(font, bx, by); }

void ensure_classes() {
    // create_dialog and the common control calls all come through here, so the classes are
    // registered at first need and later calls cost next to nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        register_control_classes();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = DefDlgProcA;
        // These extra bytes hold DWLP_DLGPROC and DWLP_MSGRESULT, which DefDlgProcA relies on. A
        // class of the program's own named by a template needs them too.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.lpszClassName = kDialogClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassEx(&wc);
    });
}

// The nearest dialog at or above h. Since h itself counts, SetFocus starts from the parent to find
// the dialog around a control.
HWND dialog_of(HWND h) {
    for (; h; h = child_parent(h))
        if (find(h)) return h;
    return nullptr;
}

void set_key(int vk, bool down) {
    auto& k = g_keys[static_cast<size_t>(vk & 0xFF)];
    uint8_t v = k.load();
    // A press toggles bit 1 only if the key was up, so auto-repeat does not flip it. From 0 a
    // press gives 7, a repeat leaves 7, the release gives 6, and the next press gives 5: down,
    // toggle off.
    if (down) v = static_cast<uint8_t>((v | 1 | 4) ^ ((v & 1) ? 0 : 2));
    else v = static_cast<uint8_t>(v & ~1);
    k.store(v);
}

// When the window is no dialog the output arguments are left untouched.
bool dialog_info(HWND h, int& template_id, std::string& caption, bool& modal) {
    auto d = find(h);
    if (!d) return false;
    template_id = d->template_id;
    caption = d->caption;
    modal = d->modal;
    return true;
}

// Leaves out dialogs that have ended but are not destroyed yet. The order is that of the handles
// in the map, not the order of opening or stacking.
std::vector<HWND> open_dialogs() {
    std::vector<HWND> v;
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [h, d] : g_dialogs)
        if (!d->ended) v.push_back(h);
    return v;
}

UINT dialog_opened_message() { return opened_message(); }

// Gives the handle as it was stored; GetMenu adds the check that the menu still exists.
HMENU window_menu(HWND h) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_window_menus.find(h);
    return it == g_window_menus.end() ? nullptr : it->second;
}

}  // namespace zrm::dlg

using namespace zrm::dlg;

namespace zrm {

void register_standard_controls() { ensure_classes(); }

namespace {
std::atomic<MessageFilter> g_filter{nullptr};
}

// Returns the filter it replaces, so that the caller can put it back later.
MessageFilter set_message_filter(MessageFilter filter) { return g_filter.exchange(filter); }

bool filter_message(MSG* msg) {
    MessageFilter f = g_filter.load();
    return f && msg && f(msg);
}

// Meant to be read on the thread that called TrackPopupMenu, from its popup handler for instance;
// other threads see their own value.
POINT popup_menu_point() { return t_popup_at; }

PopupMenuPolicy set_popup_menu_handler(PopupMenuPolicy policy) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Handler and context are swapped together under the lock, so TrackPopupMenu does not pair a
    // new handler with an old context.
    return std::exchange(g_popup, policy);
}

void dlg::forget_window_menu(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_mu);
    // More than one window may have been given the same menu, so each entry that names it goes.
    // The menu itself is not destroyed here.
    std::erase_if(g_window_menus, [&](const auto& e) { return e.second == menu; });
}

// The window module tells of every window's end, so nothing keeps a handle it may hand out again.
// The window's menu bar goes with it, as its system menu does.
void window_destroyed(HWND hwnd) {
    // The handles are taken out of the tables under the lock and destroyed after it, because
    // destroying a menu may lead to forget_window_menu, which takes the same lock.
    HMENU sys = nullptr, bar = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (auto it = g_window_menus.find(hwnd); it != g_window_menus.end()) {
            bar = it->second;
            g_window_menus.erase(it);
        }
        auto it = g_system_menus.find(hwnd);
        if (it != g_system_menus.end()) {
            sys = it->second;
            g_system_menus.erase(it);
        }
        g_scroll.erase({hwnd, SB_HORZ});
        g_scroll.erase({hwnd, SB_VERT});
    }
    if (sys) DestroyMenu(sys);
    if (bar) DestroyMenu(bar);
    if (t_focus == hwnd) t_focus = nullptr;
}

}  // namespace zrm

extern "C" {

LRESULT DefDlgProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Handled before the dialog procedure is looked up, so the procedure does not see this
    // message.
    if (msg == opened_message()) {
        zrm::dlg::run_dialog_actions(h);
        return 0;
    }
    auto d = find(h);
    auto proc = d ? reinterpret_cast<DLGPROC>(GetWindowLongPtr(h, DWLP_DLGPROC)) : nullptr;
    if (proc) {
        // Each message starts with no answer: what an earlier one left in
        // the message result (a custom draw's stage, a WM_COPYDATA's TRUE)
        // never answers a message the procedure handles without setting it.
        SetWindowLongPtr(h, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(h, msg, wp, lp);
        // The dialog's own end (its state, its font) follows whatever the
        // procedure answered to the window's last message.
        if (msg == WM_NCDESTROY) return default_dialog(h, msg, wp, lp, d);
        // The procedure destroyed its own window, so DWLP_MSGRESULT can no longer be read; only an
        // answer carried by the return value survives.
        if (!IsWindow(h)) return special_result(msg) ? r : 0;
        // Nonzero means handled. For WM_CTLCOLORSTATIC the brush in r is returned itself, while
        // for WM_NOTIFY the caller gets what the procedure stored in DWLP_MSGRESULT. Zero falls
        // through to default_dialog.
        if (r) return special_result(msg) ? r : GetWindowLongPtr(h, DWLP_MSGRESULT);
    }
    return default_dialog(h, msg, wp, lp, d);
}

HWND CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A modeless dialog: no owner is disabled, and the caller's own loop has to pass messages to
    // IsDialogMessage for the keyboard to work.
    return create_dialog(inst, *tmpl, parent, proc, param, false, nullptr);
}

HWND CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    zrm::DialogTemplate t;
    return lookup(inst, name, t) ? create_dialog(inst, t, parent, proc, param, false, nullptr) : nullptr;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return run_modal(inst, *tmpl, parent, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    zrm::DialogTemplate t;
    return lookup(inst, name, t) ? run_modal(inst, t, parent, proc, param) : -1;
}

// Marks the dialog as ended and hides it, but does not destroy it: run_modal does that when its
// loop stops. A modeless dialog ended this way therefore stays in existence, hidden.
BOOL EndDialog(HWND dlg, INT_PTR result) {
    auto d = find(dlg);
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    d->result = result;
    d->ended = true;
    // The owner comes back before the dialog goes, so it is the one activated.
    if (d->owner_disabled && IsWindow(d->owner)) EnableWindow(d->owner, TRUE);
    d->owner_disabled = false;
    ShowWindow(dlg, SW_HIDE);
    // The modal loop may be waiting in GetMessage; this empty message wakes it, so that it looks
    // at ended at once.
    PostMessage(dlg, WM_NULL, 0, 0);
    return TRUE;
}

BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
    // FALSE leaves the message to the caller. After TRUE it has been used up or already dispatched
    // here, so the caller must not dispatch it a second time.
    if (!dlg || !msg || !msg->hwnd || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        // A key goes by the focused control if that is in this dialog, else by the window the
        // message was addressed to.
        HWND target = focus && (focus == dlg || IsChild(dlg, focus)) ? focus : msg->hwnd;
        LRESULT code = dlg_code(target, msg);
        HWND cur = top_child(dlg, target);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        // A control that wants this message or all keys gets them through the dispatch at the end,
        // and none of the dialog keys below apply.
        if (!(code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS))) {
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    focus_control(GetNextDlgTabItem(dlg, cur, shift));
                    return TRUE;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dlg, cur, back);
                    // Coming back to the same control means the group has no other one that takes
                    // input. The arrow key is still used up.
                    if (next && next != cur) {
                        // Arrows do more than move between radio buttons: the click also checks
                        // the new one, so the choice follows the focus.
                        if (dlg_code(next, nullptr) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
                        else focus_control(next);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    LRESULT c = cur ? dlg_code(cur, nullptr) : 0;
                    // Enter presses the focused push button, if it is enabled, ahead of the
                    // dialog's default one; from any other control it presses the default.
                    if (cur && (c & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(cur))
                        press(dlg, GetDlgCtrlID(cur));
                    else
                        press(dlg, default_id(dlg));
                    return TRUE;
                }
                case VK_ESCAPE:
                    press(dlg, IDCANCEL);
                    return TRUE;
                default:
                    break;
            }
        }
    } else if (msg->message == WM_CHAR) {
        WPARAM ch = msg->wParam;
        LRESULT code = dlg_code(msg->hwnd, msg);
        if (ch == '\t' || ch == '\r' || ch == 0x1B) {
            // These characters follow a key press that was already acted on as WM_KEYDOWN. They
            // are dropped unless the control asked for them, or it would receive a stray
            // character.
            if (!(code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS | (ch == '\t' ? DLGC_WANTTAB : 0)))) return TRUE;
        } else if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && mnemonic(dlg, ch)) {
            return TRUE;  // a control that takes no characters: the key is a label's mnemonic
        }
    } else if (msg->message == WM_SYSCHAR) {
        // Alt with a label's mnemonic; any other goes on to the window's menu (DefWindowProc).
        if (mnemonic(dlg, msg->wParam)) return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
    // Looks at direct children only, so controls of a nested child dialog are not found. With
    // duplicate ids the first one wins.
    for (HWND c : children(dlg))
        if (GetDlgCtrlID(c) == id) return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
    // Emptied first, so that the caller has a valid empty string even when the control does not
    // exist.
    if (buf && size > 0) buf[0] = '\0';
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(GetWindowText(c, buf, size)) : 0;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    // A result of 0 is ambiguous, so success is reported here; it stays FALSE on every early
    // return below.
    if (translated) *translated = FALSE;
    char buf[64];
    HWND c = GetDlgItem(dlg, id);
    if (!c) return 0;
    int n = GetWindowText(c, buf, sizeof buf);
    std::string t(buf, static_cast<size_t>(std::max(0, n)));
    size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
    if (a == std::string::npos) return 0;
    t = t.substr(a, b - a + 1);
    // A minus sign counts only when signed: " -12 " gives -12, but fails as unsigned, since '-' is
    // then left among the digits. "+5" and "12a" fail either way.
    bool neg = isSigned && t[0] == '-';
    std::string digits = neg ? t.substr(1) : t;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    errno = 0;
    unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) return 0;
    if (isSigned) {
        // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
        if ((!neg && v > static_cast<unsigned long long>(INT_MAX)) ||
            (neg && v > static_cast<unsigned long long>(INT_MAX) + 1))
            return 0;
        if (translated) *translated = TRUE;
        return static_cast<UINT>(neg ? -static_cast<long long>(v) : static_cast<long long>(v));
    }
    if (v > UINT_MAX) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // Long enough for the longest text, "-2147483648", which is 11 characters and a terminator.
    char buf[16];
    if (isSigned) snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else snprintf(buf, sizeof buf, "%u", value);
    return SetDlgItemTextA(dlg, id, buf);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    for (HWND c : children(dlg)) {
        int id = GetDlgCtrlID(c);
        // Every child with an id in the range is set, so a check outside it clears the group: for
        // 101 to 103 with check 102, 101 and 103 are cleared.
        if (id >= first && id <= last) SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> all = dialog_items(dlg);
    // Reversing the list lets the same forward walk serve both directions.
    if (previous) std::reverse(all.begin(), all.end());
    auto ok = [](HWND c) { return (style_of(c) & WS_TABSTOP) && takes_input(c); };
    ctl = ctl ? top_child(dlg, ctl) : nullptr;
    auto at = std::find(all.begin(), all.end(), ctl);
    // Without a known starting item the first tab stop is taken, or the last one when going back.
    if (at == all.end()) {
        for (HWND c : all)
            if (ok(c)) return c;
        return nullptr;
    }
    size_t start = static_cast<size_t>(at - all.begin());
    // Goes once round with wrapping: from the last of three items, index 2, the first tried is (2
    // + 1) % 3 = 0. The starting item is tried last, so a lone tab stop yields itself.
    for (size_t k = 1; k <= all.size(); ++k) {
        HWND c = all[(start + k) % all.size()];
        if (ok(c)) return c;
    }
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    ctl = ctl ? top_child(dlg, ctl) : nullptr;
    // A group lies among the children of one window.
    HWND holder = ctl ? child_parent(ctl) : dlg;
    std::vector<HWND> all = children(holder ? holder : dlg);
    auto at = std::find(all.begin(), all.end(), ctl);
    if (at == all.end()) return all.empty() ? nullptr : all.front();
    // The group: from the last WS_GROUP at or before the control to before the next WS_GROUP.
    auto first = at;
    while (first != all.begin() && !(style_of(*first) & WS_GROUP)) --first;
    // Starts after the control, whose own WS_GROUP begins its group and must not end it. With R1
    // (WS_GROUP), R2, R3 and B (WS_GROUP), the group of R3 is R1 to R3, and the next after R3 is
    // R1.
    auto last = at + 1;
    while (last != all.end() && !(style_of(*last) & WS_GROUP)) ++last;
    std::vector<HWND> group(first, last);
    if (previous) std::reverse(group.begin(), group.end());
    size_t start = static_cast<size_t>(std::find(group.begin(), group.end(), ctl) - group.begin());
    for (size_t k = 1; k <= group.size(); ++k) {
        HWND c = group[(start + k) % group.size()];
        if (takes_input(c)) return c;
    }
    return ctl;
}

BOOL MapDialogRect(HWND dlg, LPRECT rect) {
    auto d = find(dlg);
    if (!d || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The same arithmetic as in create_dialog, so a mapped rectangle lines up with controls placed
    // from the template.
    rect->left = rect->left * d->base_x / 4;
    rect->right = rect->right * d->base_x / 4;
    rect->top = rect->top * d->base_y / 8;
    rect->bottom = rect->bottom * d->base_y / 8;
    return TRUE;
}

// The units of the dialog font a template without a font of its own gets here.
LONG GetDialogBaseUnits(void) {
    // Measured once, at the first call; the low word is the horizontal unit and the high word the
    // vertical one.
    static const LONG units = [] {
        const zrm::DialogTemplate plain;
        HFONT f = dialog_font(plain.font, plain.point_size);
        int x = 0, y = 0;
        base_units(f, x, y);
        DeleteObject(f);
        return MAKELONG(x, y);
    }();
    return units;
}

HWND SetFocus(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The focus is kept per thread, so a thread can give it only to its own windows.
    if (hwnd && GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HWND old = GetFocus();
    if (old == hwnd) return old;
    // Changed before WM_KILLFOCUS is sent, so that a handler which calls GetFocus sees the new
    // window. If the handler moves the focus again, the check below finds a different t_focus and
    // drops the rest of this change.
    t_focus = hwnd;
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && t_focus == hwnd) {
        if (HWND dlg = dialog_of(child_parent(hwnd)))
            if (auto d = find(dlg)) d->last_focus = hwnd;
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        // The dialog is looked up afresh, because the WM_SETFOCUS handler may have destroyed it or
        // moved the focus on.
        if (HWND dlg = dialog_of(child_parent(hwnd)); dlg && t_focus == hwnd)
            if (auto d = find(dlg)) default_follows_focus(dlg, *d, hwnd);
    }
    return old;
}

HWND GetFocus(void) {
    if (t_focus && !IsWindow(t_focus)) t_focus = nullptr;
    return t_focus;
}

SHORT GetKeyState(int vk) {
    uint8_t v = g_keys[static_cast<size_t>(vk & 0xFF)].load();
    // The down bit lands in the sign, so callers test for a value below 0; the lowest bit is the
    // toggle state of keys such as Caps Lock.
    return static_cast<SHORT>(((v & 1) ? 0x8000 : 0) | ((v & 2) ? 1 : 0));
}

UINT GetDoubleClickTime(void) { return g_double_click_ms.load(); }

BOOL SetDoubleClickTime(UINT ms) {
    g_double_click_ms = ms ? ms : 500;
    return TRUE;
}

SHORT GetAsyncKeyState(int vk) {
    auto& k = g_keys[static_cast<size_t>(vk & 0xFF)];
    // Clears the pressed bit and fetches the old value in one atomic step, so each press is
    // reported once: a stored 7 answers with both bits set and leaves 3.
    uint8_t v = k.fetch_and(static_cast<uint8_t>(~4));
    return static_cast<SHORT>(((v & 1) ? 0x8000 : 0) | ((v & 4) ? 1 : 0));
}

int TranslateAcceleratorA(HWND hwnd, HACCEL accel, LPMSG msg) {
    if (!hwnd || !accel || !msg) return 0;
    bool virt = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!virt && !chr) return 0;
    BYTE mods = 0;
    if (GetKeyState(VK_SHIFT) < 0) mods |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) mods |= FCONTROL;
    // The two WM_SYS messages come with Alt held, so they count as Alt even if the key table says
    // it is up.
    if (GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR) mods |= FALT;
    WORD cmd = zrm::accelerator_command(accel, virt, static_cast<WORD>(msg->wParam), mods);
    if (!cmd) return 0;
    if (virt && (msg->lParam & ZRM_KEY_TRANSLATED)) {
        // The screen posted the key's character with it: a key that was a command types nothing.
        UINT chr_msg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        MSG c;
        PeekMessage(&c, msg->hwnd, chr_msg, chr_msg, PM_REMOVE);
    }
    HMENU menu = GetMenu(hwnd);
    if (menu && menu_item_grayed_by_command(menu, cmd)) return 1;  // a grayed command is swallowed
    // The 1 in the high word marks the command as coming from an accelerator; a menu choice has 0
    // there.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
    return 1;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (menu && !IsMenu(menu))) {
        SetLastError(IsWindow(hwnd) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    // Replaces the entry without destroying the menu that was set before; that one stays with the
    // caller.
    if (menu) g_window_menus[hwnd] = menu;
    else g_window_menus.erase(hwnd);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    HMENU m = window_menu(hwnd);
    return m && IsMenu(m) ? m : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd) ? TRUE : FALSE; }

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return nullptr;
    HMENU old = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_system_menus.find(hwnd);
        if (it != g_system_menus.end()) {
            if (!revert) return it->second;
            old = it->second;
            g_system_menus.erase(it);
        }
    }
    // Reverting destroys the window's copy and returns null; the next call without revert builds a
    // fresh default menu.
    if (old) DestroyMenu(old);
    if (revert) return nullptr;
    HMENU m = default_system_menu();
    std::lock_guard<std::mutex> lk(g_mu);
    return g_system_menus.emplace(hwnd, m).first->second;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Stored before the owner and the handler are called, so that popup_menu_point gives the
    // position to both.
    t_popup_at = POINT{x, y};
    // Gives the owner the chance to gray or change items before the choice is made and checked.
    if (!(flags & TPM_NONOTIFY) && owner) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    zrm::PopupMenuPolicy p;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        // Copied under the lock and called outside it, since the handler may call functions here
        // that lock it again.
        p = g_popup;
    }
    UINT cmd = p.handler ? p.handler(menu, owner, flags, p.context) : 0;
    HMENU holder;
    int pos;
    // Only an enabled command of the menu can be chosen.
    if (cmd && (!menu_find_command(menu, cmd, holder, pos) || menu_item_grayed_by_command(menu, cmd))) cmd = 0;
    if (!p.handler) fprintf(stderr, "popup menu of window %p dismissed (no popup menu handler)\n", static_cast<void*>(owner));
    // With TPM_RETURNCMD the result is the command itself and nothing is posted; otherwise it
    // tells only whether something was chosen.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
    if (!cmd) return FALSE;
    if (owner) PostMessage(owner, is_system_menu(owner, menu) ? WM_SYSCOMMAND : WM_COMMAND, cmd, 0);
    return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info || !IsWindow(hwnd)) return 0;
    if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    std::lock_guard<std::mutex> lk(g_mu);
    // The entry is created on first use with the default state.
    return g_scroll[{hwnd, bar}].set(*info);
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || !IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_scroll.find({hwnd, bar});
    // A bar that was never set answers with the default state, and no entry is made for it.
    return (it == g_scroll.end() ? ScrollState{} : it->second).get(*info);
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (!IsWindow(hwnd)) return 0;
    if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    std::lock_guard<std::mutex> lk(g_mu);
    ScrollState& s = g_scroll[{hwnd, bar}];
    int old = s.pos;
    s.set_pos(pos);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) {
        SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min), max);
        return TRUE;
    }
    std::lock_guard<std::mutex> lk(g_mu);
    g_scroll[{hwnd, bar}].set_range(min, max);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
    if (min) *min = si.nMin;
    if (max) *max = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    DWORD st = style_of(hwnd);
    // Done before the lock is taken, because a style change can send messages to the window.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(show ? (st | bits) : (st & ~bits)));
    std::lock_guard<std::mutex> lk(g_mu);
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == b || bar == SB_BOTH) g_scroll[{hwnd, b}].shown = show != 0;
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    std::lock_guard<std::mutex> lk(g_mu);
    // SB_BOTH records the arrow flags for both bars, any other value for the matching one only.
    for (int b : {SB_HORZ, SB_VERT})
        if (static_cast<int>(bar) == b || bar == SB_BOTH) g_scroll[{hwnd, b}].arrows = arrows;
    return TRUE;
}

void InitCommonControls(void) { ensure_classes(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    ensure_classes();
    return TRUE;
}

}  // extern "C"

namespace zrm::dlg {
void give_back_focus(HWND owner, HWND had_focus, bool reactivate) {
    // A hidden owner is neither activated nor given the focus.
    if (!owner || !IsWindow(owner) || !IsWindowVisible(owner)) return;
    // Activation can itself move the focus, so it comes first and the focus is judged afterwards.
    if (reactivate) SetActiveWindow(owner);
    HWND now = GetFocus();
    // Lost, or elsewhere than in the owner that is active again (the screen gave it away
    // meanwhile), or on the owner itself, where its activation put it, not on its control.
    bool lost = !now || !IsWindow(now) || !IsWindowVisible(now) ||
                (GetActiveWindow() == owner && now != owner && !IsChild(owner, now)) ||
                (now == owner && had_focus != owner);
    // The old focus window is used only if it still exists and lies in the owner; a focus placed
    // on another control of the owner meanwhile is left as it is.
    if (lost && had_focus && IsWindow(had_focus) && (had_focus == owner || IsChild(owner, had_focus))) SetFocus(had_focus);
}
}  // namespace zrm::dlg
