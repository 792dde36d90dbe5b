// Registering the common controls, and the test driver's actions on them.
#include <algorithm>
#include <cstring>

#include "../dialog/internal.h"
#include "internal.h"
#include "zrplatform/dialog_driver.h"

namespace zrm::cc {

// Registers window classes for the list view, header, tree view, date picker, month calendar and
// up-down controls, then lets a test work several of them much as a user would. A mouse action
// checks the window with usable, asks the control by message where an item lies, and sends input
// to a point computed from the reply. Items are scrolled into view before their rectangles are
// read, since scrolling moves them. For the mouse actions, true means that the input was sent, not
// that the control acted on it. Choosing a date uses no mouse input and goes straight to
// picker_choose.
WNDPROC list_view_proc();
WNDPROC header_control_proc();
WNDPROC tree_view_proc();
WNDPROC date_time_proc();
WNDPROC up_down_proc();
bool picker_choose(HWND h, const SYSTEMTIME& when);
WNDPROC month_calendar_proc();

// Runs one table through the same WNDCLASSEX setup, so a further control needs just a row with its
// name and procedure.
void register_classes() {
    struct Def {
        const char* name;
        WNDPROC proc;
    };
    const Def defs[] = {
        {WC_LISTVIEWA, list_view_proc()},
        {WC_HEADERA, header_control_proc()},
        {WC_TREEVIEWA, tree_view_proc()},
        {DATETIMEPICK_CLASSA, date_time_proc()},
        {MONTHCAL_CLASSA, month_calendar_proc()},
        {UPDOWN_CLASSA, up_down_proc()},
    };
    for (const Def& d : defs) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        // CS_DBLCLKS is what makes Windows deliver double-click messages to a class;
        // CS_GLOBALCLASS lets other modules create windows of it.
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = d.proc;
        // Reserves room for one pointer in each window, reachable through the window-long calls at
        // offset 0.
        wc.cbWndExtra = sizeof(void*);
        wc.lpszClassName = d.name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassEx(&wc);
    }
}

}  // namespace zrm::cc

namespace zrm::driver {

namespace {

// Compares the class name first, because the messages sent later mean something only to that
// class. The loop then climbs through child_parent until it gives null, so one disabled ancestor
// is enough to refuse the action.
bool usable(HWND h, const char* cls) {
    char name[64] = {};
    if (!IsWindow(h) || !GetClassName(h, name, sizeof name) || !zrm::names_equal(name, cls)) return false;
    for (HWND w = h; w; w = zrm::dlg::child_parent(w))
        if (!IsWindowEnabled(w)) return false;
    return true;
}

// Packs x into the low word and y into the high word, 16 bits each: (10, 5) becomes 0x0005000A.
LPARAM at(POINT p) { return MAKELPARAM(p.x, p.y); }

// Finds a point 2 pixels inside the left edge of the rectangle chosen by code, halfway down. A
// rectangle with left 20, top 40 and bottom 56 gives (22, 48). An index outside 0 to count - 1
// fails before anything scrolls.
bool list_point(HWND list, int index, int code, POINT& p) {
    if (index < 0 || index >= static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0))) return false;
    SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part (an LVIR_ value) from left and then overwrites the
    // whole rectangle.
    r.left = code;
    if (!SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
    p = POINT{r.left + 2, (r.top + r.bottom) / 2};
    return true;
}

// A point left of an item's label where the hit test finds `part` of it.
bool tree_part_point(HWND tree, HTREEITEM item, UINT part, POINT& p) {
    RECT r{};
    std::memcpy(&r, &item, sizeof item);  // the item goes in, its rectangle comes out
    // TRUE asks for the rectangle of the label text alone, so the scan can start just left of it.
    if (!SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    for (int x = r.left - 1; x >= 0; --x) {
        TVHITTESTINFO ht{};
        ht.pt = POINT{x, (r.top + r.bottom) / 2};
        SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
        // Both tests are needed: the flags tell which part was hit, the item tells whose it is.
        if (ht.hItem == item && (ht.flags & part)) {
            // The middle of the part.
            int left = x;
            // The scan meets the part at its right edge, so this walks on to its left edge. A part
            // covering x 20 to 35 is met at 35, left stops at 20, and the point is at x 27.
            for (; left > 0; --left) {
                TVHITTESTINFO at{};
                at.pt = POINT{left - 1, ht.pt.y};
                SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&at));
                if (at.hItem != item || !(at.flags & part)) break;
            }
            p = POINT{(left + x) / 2, ht.pt.y};
            return true;
        }
        // Bounds the search when the item has no such part: with an indent of 19 it gives up once
        // x is more than 140 pixels left of the label.
        if (r.left - x > 4 * indent + 64) break;
    }
    return false;
}

// Scrolls the item into view, then returns a point on its label or, with button set, on its expand
// button.
bool tree_point(HWND tree, HTREEITEM item, bool button, POINT& p) {
    if (!SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))) return false;
    RECT r{};
    std::memcpy(&r, &item, sizeof item);  // the item goes in, its rectangle comes out
    if (!SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
    if (button) {
        // The button lies left of the label, past the state and normal images.
        int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
        for (int x = r.left - 1; x >= 0; --x) {
            TVHITTESTINFO ht{};
            ht.pt = POINT{x, (r.top + r.bottom) / 2};
            SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
            if (ht.hItem == item && (ht.flags & TVHT_ONITEMBUTTON)) {
                // Takes the first hit from the right, which is the button's right edge and not its
                // middle as in tree_part_point.
                p = ht.pt;
                return true;
            }
            if (r.left - x > 4 * indent + 64) break;
        }
        return false;
    }
    p = POINT{r.left + 4, (r.top + r.bottom) / 2};
    return true;
}

// The button's flag goes with the press but not the release, because wParam describes the buttons
// still held after the event. Modifiers such as MK_CONTROL go with both.
void mouse(HWND h, UINT down, UINT up, UINT mods, POINT p, UINT button) {
    mouse_input(h, down, button | mods, at(p));
    mouse_input(h, up, mods, at(p));
}

HWND list_header(HWND list) { return reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)); }

// A null edit means no label editor opened, and nothing is typed. Otherwise Enter accepts the text
// and Escape drops it.
bool type_and_end(HWND edit, const std::string& text, bool cancel) {
    if (!edit) return false;
    type(edit, text);
    key(cancel ? VK_ESCAPE : VK_RETURN);
    return true;
}

}  // namespace

bool click_item(HWND list, int index, UINT mods) {
    POINT p;
    if (!usable(list, WC_LISTVIEWA) || !list_point(list, index, LVIR_LABEL, p)) return false;
    mouse(list, WM_LBUTTONDOWN, WM_LBUTTONUP, mods, p, MK_LBUTTON);
    return true;
}

// Sends press, release, double-click, release, the order in which Windows reports a double click.
bool double_click_item(HWND list, int index) {
    POINT p;
    if (!usable(list, WC_LISTVIEWA) || !list_point(list, index, LVIR_LABEL, p)) return false;
    mouse(list, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    mouse(list, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool right_click_item(HWND list, int index) {
    POINT p;
    if (!usable(list, WC_LISTVIEWA) || !list_point(list, index, LVIR_LABEL, p)) return false;
    mouse(list, WM_RBUTTONDOWN, WM_RBUTTONUP, 0, p, MK_RBUTTON);
    return true;
}

bool click_item_check(HWND list, int index) {
    POINT p;
    if (!usable(list, WC_LISTVIEWA) || !list_point(list, index, LVIR_BOUNDS, p)) return false;
    // Without the check box style there is no box to hit, and the click would land on something
    // else.
    if (!(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES)) return false;
    // The check box is the state image left of the icon.
    RECT icon{};
    icon.left = LVIR_ICON;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&icon));
    // Keeps the row's middle for y but moves x 8 pixels left of the icon: an icon at 22 gives x
    // 14.
    p.x = icon.left - 8;
    mouse(list, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool click_column(HWND list, int column) {
    HWND hd = list_header(list);
    RECT r{};
    if (!usable(list, WC_LISTVIEWA) || !hd || !SendMessage(hd, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        return false;
    // Header rectangles are in the header's own coordinates, so the click goes to the header
    // window. Its middle keeps clear of the dividers at the edges.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    mouse(hd, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool drag_divider(HWND list, int column, int width) {
    HWND hd = list_header(list);
    RECT r{};
    if (!usable(list, WC_LISTVIEWA) || !hd || !SendMessage(hd, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT from{r.right, (r.top + r.bottom) / 2};
    // The new width counts from the column's left edge, and a negative one becomes 0. For a column
    // from 100 to 180 and a width of 120, the drag runs from 180 to 220.
    POINT to{r.left + std::max(0, width), from.y};
    mouse_input(hd, WM_LBUTTONDOWN, MK_LBUTTON, at(from));
    mouse_input(hd, WM_MOUSEMOVE, MK_LBUTTON, at(to));
    mouse_input(hd, WM_LBUTTONUP, 0, at(to));
    return true;
}

bool double_click_divider(HWND list, int column) {
    HWND hd = list_header(list);
    RECT r{};
    if (!usable(list, WC_LISTVIEWA) || !hd || !SendMessage(hd, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT p{r.right, (r.top + r.bottom) / 2};
    mouse(hd, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    mouse(hd, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool edit_item_label(HWND list, int index, const std::string& text, bool cancel) {
    if (!usable(list, WC_LISTVIEWA) || !(GetWindowLong(list, GWL_STYLE) & LVS_EDITLABELS)) return false;
    bool alone = SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1 &&
                 (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED | LVIS_FOCUSED) ==
                  (LVIS_SELECTED | LVIS_FOCUSED));
    // A click opens the editor on an item that is already selected alone and focused. Otherwise
    // this extra click first brings the item into that state.
    if (!alone && !click_item(list, index)) return false;
    if (!click_item(list, index)) return false;
    return type_and_end(reinterpret_cast<HWND>(SendMessage(list, LVM_GETEDITCONTROL, 0, 0)), text, cancel);
}

bool click_tree_item(HWND tree, HTREEITEM item, UINT mods) {
    POINT p;
    if (!usable(tree, WC_TREEVIEWA) || !tree_point(tree, item, false, p)) return false;
    mouse(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, mods, p, MK_LBUTTON);
    return true;
}

bool double_click_tree_item(HWND tree, HTREEITEM item) {
    POINT p;
    if (!usable(tree, WC_TREEVIEWA) || !tree_point(tree, item, false, p)) return false;
    mouse(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    mouse(tree, WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool right_click_tree_item(HWND tree, HTREEITEM item) {
    POINT p;
    if (!usable(tree, WC_TREEVIEWA) || !tree_point(tree, item, false, p)) return false;
    mouse(tree, WM_RBUTTONDOWN, WM_RBUTTONUP, 0, p, MK_RBUTTON);
    return true;
}

bool click_tree_button(HWND tree, HTREEITEM item) {
    POINT p;
    if (!usable(tree, WC_TREEVIEWA) || !tree_point(tree, item, true, p)) return false;
    mouse(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool click_tree_check(HWND tree, HTREEITEM item) {
    POINT p;
    // tree_part_point does no scrolling of its own, so the item is brought into view here.
    if (!usable(tree, WC_TREEVIEWA) || !SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)) ||
        !tree_part_point(tree, item, TVHT_ONITEMSTATEICON, p))
        return false;
    mouse(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, 0, p, MK_LBUTTON);
    return true;
}

bool drag_tree_item(HWND tree, HTREEITEM item, int dx, int dy) {
    POINT p;
    if (!usable(tree, WC_TREEVIEWA) || !tree_point(tree, item, false, p)) return false;
    // dx and dy are pixel offsets from the point on the label, not a target position. From (44,
    // 40), an offset of (0, 32) drops at (44, 72).
    POINT to{p.x + dx, p.y + dy};
    mouse_input(tree, WM_LBUTTONDOWN, MK_LBUTTON, at(p));
    mouse_input(tree, WM_MOUSEMOVE, MK_LBUTTON, at(to));
    mouse_input(tree, WM_LBUTTONUP, 0, at(to));
    return true;
}

bool edit_tree_label(HWND tree, HTREEITEM item, const std::string& text, bool cancel) {
    if (!usable(tree, WC_TREEVIEWA) || !(GetWindowLong(tree, GWL_STYLE) & TVS_EDITLABELS)) return false;
    // As with list items, the first click makes the item the caret item if it is not so yet, and
    // the next one asks for the editor.
    if (reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) != item && !click_tree_item(tree, item))
        return false;
    if (!click_tree_item(tree, item)) return false;
    return type_and_end(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), text, cancel);
}

bool choose_date(HWND picker, const SYSTEMTIME& when) {
    if (!usable(picker, DATETIMEPICK_CLASSA)) return false;
    return zrm::cc::picker_choose(picker, when);
}

}  // namespace zrm::driver
