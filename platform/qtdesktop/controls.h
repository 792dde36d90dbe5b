// The standard controls of a window as native Qt widgets over its picture.
//
// The model stays the truth. gather_controls reads, on the thread that owns
// the window and through model calls only, what each natively shown control
// holds; NativeControls::apply, on the GUI thread and through Qt calls only,
// brings the widgets in step with it, pushing each property only when the
// model's value differs from what was pushed last (so a user's change in
// progress is not fought). What the user does to a widget goes back to the
// model as the messages and notifications of the same action in the model
// (keys to the window's key handling, mouse presses on buttons as the
// button's own mouse messages, list and combo choices as the test driver's),
// each on the owner's thread through run_on_owner.
#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windows.h"

class QWidget;
class QEvent;
class QMouseEvent;

namespace zrm::qtdesktop {

enum class NativeKind { Label, PushButton, CheckBox, RadioButton, GroupBox, Edit, MultiEdit, List, Combo, ScrollBar, Progress,
                        ListView, TreeView, DateTime };

// One shown item of a tree view (its parents are expanded), in the order shown.
struct TreeRow {
    uintptr_t item = 0;  // the model's item handle
    int depth = 0;
    std::string text;
    bool expanded = false, children = false, selected = false;
    int state = 0;   // state image index (0: none; a check-box tree's 1 unchecked, 2 checked)
    int image = -1;  // normal image
    bool operator==(const TreeRow&) const = default;
};

// One image of a control's image list: 0xAARRGGBB pixels, row by row.
struct ControlImage {
    int cx = 0, cy = 0;
    std::vector<uint32_t> argb;
    bool operator==(const ControlImage&) const = default;
};

// A logical font as the screen needs it: the installed family the GDI uses,
// the em height in pixels (0: the widget's own), weight, italic, underline.
struct FontDescription {
    std::string face;
    int pixels = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontDescription&) const = default;
};

struct ControlRect : RECT {
    bool operator==(const ControlRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct ControlState {
    HWND hwnd = nullptr;
    NativeKind kind = NativeKind::Label;
    ControlRect rect{};  // relative to the top-level window's client area
    DWORD style = 0;
    int id = 0;
    std::string text;   // Windows-1252; a password field's password characters
    bool enabled = true;
    FontDescription font;
    int check = 0;      // BST_*
    bool default_button = false;
    std::vector<std::string> items;
    std::vector<int> selected;  // selected items (one at most unless multiple selection)
    int caret_item = -1;        // the list's focus item
    int top = 0;                // first visible item
    int item_height = 0;        // of a list, in pixels
    int field_height = 0;       // a simple combo box's edit field, in pixels (its list lies under it)
    int column_width = 0;       // a multi-column list's columns, in pixels (0: one column)
    std::vector<int> tabs;      // a list's tab stops in pixels (none: it expands no tabs)
    bool dropped = false;       // a combo box's list is open
    bool read_only = false;
    int sel_start = 0, sel_end = 0;       // an edit's selection (bytes)
    int min = 0, max = 100, page = 0, pos = 0;  // scroll bar; progress uses min, max and pos
    bool has_text_colour = false, has_back_colour = false;
    COLORREF text_colour = 0, back_colour = 0;  // from the parent's WM_CTLCOLOR* answer; a progress bar's bar and background
    // list view: columns (header texts, widths, LVCFMT alignment) and rows of cells
    std::vector<std::string> columns;
    std::vector<int> widths, formats;
    std::vector<std::vector<std::string>> cells;
    std::vector<int> row_states, row_images;  // per row: state image index, small image (-1 none)
    bool header_visible = true, sort_header = true;
    // tree view
    std::vector<TreeRow> tree;
    uintptr_t caret = 0;
    int indent = 0;
    // a list or tree view's images: state images by state index (a list's index 1
    // is its first state image), the normal (a list's small) images by image index;
    // own_checks: check boxes of the control's own, no state images given
    std::vector<ControlImage> state_images, images;
    bool own_checks = false;
    // date-time picker: year, month, day, hour, minute, second; none when unchecked
    std::vector<int> when;
    bool none = false;
    std::string format;  // the picker's display format ("yyyy-MM-dd", "HH:mm", ...)
    std::vector<int> calendar;  // its open month calendar's day: year, month, day (closed: none)
    int z = 0;          // paint order: higher is in front
    bool focused = false;  // it (or its edit part) has the model's focus
    bool operator==(const ControlState&) const = default;
};

// Whether a child window is shown as a native widget: the standard controls
// with text, except owner-drawn ones and statics that are pictures (frames,
// rectangles, icons, bitmaps), which the GDI draws.
bool shown_natively(HWND child);

// The natively shown visible children of a top-level window (any depth, not
// inside another native one), in paint order. Owner thread, model calls only.
std::vector<ControlState> gather_controls(HWND top);

class NativeControls : public QObject {
public:
    // `host` is the top-level window's widget; the natives are its children,
    // and key and mouse events for the model are handed to it.
    explicit NativeControls(QWidget* host);
    ~NativeControls() override;
    // GUI thread, Qt calls only. `top_offset`: the client area's top in the host.
    void apply(const std::vector<ControlState>& controls, int top_offset);
    // The widget showing a control (null when none).
    QWidget* widget(HWND control) const;

    struct Native;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create(Native& n, const ControlState& s);
    void update(Native& n, const ControlState& s, bool fresh);
    void refresh_combo(Native& n);
    void show_calendar(Native& n, const ControlState& s);
    void placed(Native& n, HWND control, int anchor, int caret);
    void forward_mouse(QWidget* from, QEvent* event);
    void clipboard_key(HWND control, QEvent* event);
    bool tree_mouse(Native& n, QObject* watched, QMouseEvent* event);

    QWidget* host_;
    int top_ = 0;
    std::map<HWND, std::unique_ptr<Native>> natives_;
    std::vector<HWND> order_;
    HWND focus_ = nullptr;
};

}  // namespace zrm::qtdesktop
