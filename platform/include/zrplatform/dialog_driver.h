// Acting on dialogs and controls as a user would, for tests and unattended
// runs: each action produces the messages and notifications a user's action
// produces, in the same order, on the calling thread (the thread that owns
// the windows).
//
//   typing          focus change (WM_KILLFOCUS/EN_KILLFOCUS of the old,
//                   WM_SETFOCUS/EN_SETFOCUS of the new), then per character
//                   WM_KEYDOWN, WM_CHAR (EN_UPDATE, EN_CHANGE), WM_KEYUP
//   a button        WM_LBUTTONDOWN (focus moves to it), WM_LBUTTONUP, BN_CLICKED
//   a list item     WM_LBUTTONDOWN at the item (LBN_SELCHANGE), WM_LBUTTONUP
//   a combo item    CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP
//   a key           through the dialog's keyboard handling (IsDialogMessage):
//                   Tab, Enter, Escape and the arrows act as in a dialog
//   a menu command  WM_INITMENU, WM_INITMENUPOPUP, then WM_COMMAND posted and delivered
//
// A dialog is acted on the moment it opens (modal or modeless): an OnDialog
// object names it by template id or caption and runs its action inside the
// dialog's message loop, after WM_INITDIALOG and before the loop waits.
#pragma once

#include <functional>
#include <string>

#include "zrplatform/dialog.h"

namespace zrm::driver {

struct OpenedDialog {
    HWND dialog = nullptr;
    int template_id = 0;
    std::string caption;
    bool modal = false;
};
using DialogAction = std::function<void(const OpenedDialog&)>;

// Acts on every dialog that opens while the object lives and matches it
// (by template id, or by caption compared without case). When several
// match, the newest acts.
class OnDialog {
public:
    OnDialog(int template_id, DialogAction action);
    OnDialog(std::string caption, DialogAction action);
    ~OnDialog();
    OnDialog(const OnDialog&) = delete;
    OnDialog& operator=(const OnDialog&) = delete;
    // How many dialogs it acted on.
    int count() const;

private:
    int key_;
};

// An open dialog of this process, by template id or caption (null for none).
HWND find_dialog(int template_id);
HWND find_dialog(const std::string& caption);

// Moves the focus to a control as a click into it would (without pressing it).
void focus(HWND control);
// Focuses the control and types the text, character by character.
void type(HWND control, const std::string& text);
// Replaces what a field holds: focus, select all, type (Delete for an empty text).
void set_field(HWND dialog, int id, const std::string& text);
// Holds a key down (or lets it go) as GetKeyState reports it: modifiers around other calls.
void hold_key(int vk, bool down);
// A key pressed and released at the focus window; shift/ctrl held meanwhile.
void key(UINT vk, bool shift = false, bool ctrl = false);
// Gives a window a mouse message (client coordinates; WM_MOUSEWHEEL: screen) as
// input that came through the queue would: while it is handled and after,
// GetMessagePos and GetMessageTime of the window's thread are the input's and
// the pointer is there. The driver's and the screen's clicks on controls go this way.
LRESULT mouse_input(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Presses a button with the mouse. False when it is missing or disabled.
bool click(HWND control);
bool click(HWND dialog, int id);
// Chooses an item of a list box (mods: MK_SHIFT, MK_CONTROL) or a combo box.
bool choose(HWND control, int index, UINT mods = 0);
bool choose(HWND control, const std::string& text);
bool double_click(HWND list, int index);
// Clicks a command of a window's menu; false when it is missing or grayed.
bool menu_command(HWND window, UINT command);
// Chooses a system-menu command (SC_CLOSE, ...); false when it is grayed.
bool system_command(HWND window, UINT command);
// A scroll action on a scroll bar control (bar SB_CTL) or a window's bar: the
// owner gets WM_HSCROLL/WM_VSCROLL (SB_THUMBTRACK gives track, position and end).
void scroll(HWND hwnd, int bar, int code, int pos = 0);
// Sends WM_PAINT to a window and its children (colours, owner drawing).
void paint(HWND hwnd);
// Delivers the messages waiting for this thread, through the dialogs' keyboard handling.
void pump();

}  // namespace zrm::driver

// ---- the common controls (commctrl.h) ----
#include "zrplatform/commctrl.h"

namespace zrm::driver {

// A list view row clicked at its label (mods: MK_SHIFT, MK_CONTROL): focus,
// the selection's LVN_ITEMCHANGING/LVN_ITEMCHANGED, then NM_CLICK. False when
// the row is missing or the list disabled.
bool click_item(HWND list, int index, UINT mods = 0);
// The second press makes NM_DBLCLK and LVN_ITEMACTIVATE.
bool double_click_item(HWND list, int index);
bool right_click_item(HWND list, int index);
// A row's check box (LVS_EX_CHECKBOXES) clicked.
bool click_item_check(HWND list, int index);
// A column header clicked (HDN_ITEMCLICK to the list, LVN_COLUMNCLICK to its parent).
bool click_column(HWND list, int column);
// A column's divider dragged to a new width (HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK,
// HDN_ITEMCHANGING, HDN_ITEMCHANGED), or double-clicked (HDN_DIVIDERDBLCLICK).
bool drag_divider(HWND list, int column, int width);
bool double_click_divider(HWND list, int column);
// A row's label edited as a user does it: click the selected row's label, type, Enter
// (or Escape when `cancel`). False when editing did not begin.
bool edit_item_label(HWND list, int index, const std::string& text, bool cancel = false);

// A tree item clicked at its label: NM_CLICK, then TVN_SELCHANGING and TVN_SELCHANGED.
bool click_tree_item(HWND tree, HTREEITEM item, UINT mods = 0);
bool double_click_tree_item(HWND tree, HTREEITEM item);
bool right_click_tree_item(HWND tree, HTREEITEM item);
// The item's expand button clicked (TVN_ITEMEXPANDING, TVN_ITEMEXPANDED).
bool click_tree_button(HWND tree, HTREEITEM item);
// The item's state image (its check box) clicked: the press toggles a check-box
// tree's state, then NM_CLICK, the selection left where it was.
bool click_tree_check(HWND tree, HTREEITEM item);
// The item pressed and the mouse moved away with the button held (TVN_BEGINDRAG), then released.
bool drag_tree_item(HWND tree, HTREEITEM item, int dx, int dy);
bool edit_tree_label(HWND tree, HTREEITEM item, const std::string& text, bool cancel = false);

// A date (and, for a time or formatted picker, a time) chosen from a date-time
// picker: DTN_DROPDOWN, DTN_DATETIMECHANGE when it changed, DTN_CLOSEUP.
bool choose_date(HWND picker, const SYSTEMTIME& when);

}  // namespace zrm::driver
