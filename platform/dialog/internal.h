// Internals shared by the resource, menu, dialog and control modules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrplatform/dialog.h"
#include "zrplatform/collate.h"
#include "zrplatform/resource.h"

namespace zrm::dlg {

// Windows-1252 upper case, and comparison without regard to case.
std::string upper_1252(std::string s);
int compare_nocase(const std::string& a, const std::string& b);

// The search a user types into a list: the prefix grows while the keys come
// within the double-click time; a letter typed again and again steps through
// the items that start with it.
struct TypeAhead {
    std::string typed;
    DWORD last = 0;
    // Takes a typed character (false for none that searches). `want` is the
    // prefix to look for; `after` is true when the search starts past the
    // current item (a new search or a stepping letter) rather than at it.
    bool feed(char c, std::string& want, bool& after);
};
// Whether a text starts with a prefix, compared without case.
bool starts_with_nocase(const std::string& text, const std::string& prefix);

// The resource table a module handle answers with (its own, else the program's).
std::shared_ptr<const Resources> table_of(HINSTANCE inst);
// Whether a resource name (MAKEINTRESOURCE(id), "#id" or a text) names the resource.
bool name_matches(LPCSTR name, int id, const std::string& text_name);

// A menu's state (menu.cpp).
bool menu_item_grayed_by_command(HMENU menu, UINT cmd);
// Where a command lies: the pop-up holding it and its position there (false when missing).
bool menu_find_command(HMENU menu, UINT cmd, HMENU& holder, int& position);
// A menu destroyed is no window's menu bar any more (dialog.cpp).
void forget_window_menu(HMENU menu);

// ---- controls (controls.cpp) ----
void register_control_classes();
// WM_COMMAND with a notification code to the control's parent.
void notify_parent(HWND ctl, WORD code);
bool list_box_click(HWND list, int index, WPARAM mods, bool dbl);
bool combo_choose(HWND combo, int index);
bool is_combo(HWND h);
// A dialog's background: the brush it gives itself for WM_CTLCOLORDLG.
void paint_dialog(HWND dlg);
void forget_colours(HWND h);
bool is_list_box(HWND h);
bool is_edit(HWND h);

// A scroll bar's range, page and position (scroll bar controls and window bars).
struct ScrollState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    UINT arrows = ESB_ENABLE_BOTH;
    bool shown = true;
    void clamp();
    int set(const SCROLLINFO& si);
    BOOL get(SCROLLINFO& si) const;
    void set_pos(int p);
    void set_range(int lo, int hi);
};

// The parent of a child window; null for a top-level window (whose
// GetParent is its owner).
inline HWND child_parent(HWND h) { return (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr; }

// ---- dialogs (dialog.cpp) ----
// The dialog units of a font (the horizontal one is its average character width).
void font_base_units(HFONT font, int& bx, int& by);
void ensure_classes();
// The dialog a window belongs to (itself or its nearest dialog ancestor), or null.
HWND dialog_of(HWND h);
bool dialog_info(HWND h, int& template_id, std::string& caption, bool& modal);
std::vector<HWND> open_dialogs();
HMENU window_menu(HWND h);
// Key state as a user's keyboard would leave it.
void set_key(int vk, bool down);

// The end of a modal dialog or message box over `owner`: the owner is the
// active window again when `reactivate` says so, and the control that had the
// focus before it opened has it back, unless the focus has since gone
// somewhere shown that the end put it on purpose.
void give_back_focus(HWND owner, HWND had_focus, bool reactivate);

// ---- test driver (driver.cpp) ----
// Runs the actions waiting for a dialog that has just opened.
void run_dialog_actions(HWND dlg);

}  // namespace zrm::dlg
