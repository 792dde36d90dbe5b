// The standard controls as native Qt widgets, kept in step with the model.
#include "controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "common.h"
#include "commctrl.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"

namespace zrm::qtdesktop {

// ======================= the model's side =======================

namespace {

// Mirrors the model's standard controls as Qt widgets and takes the user's actions back to the
// model. gather_controls reads the visible controls into ControlState records by window messages;
// NativeControls::apply matches them with its widgets, creates or replaces some, and lets update
// push what differs from the state shown last. The other way, signals and eventFilter turn mouse,
// keys and scrolling into messages or driver calls on the window's own thread, after which changed
// ends the GUI thread's wait. The applying flag and signal blockers keep pushed values from being
// taken for user actions. Where a widget may run ahead of the model, the remembered state is
// spoiled on purpose so that the model's value is pushed again.
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// Window class names are compared without regard to case, as Windows does, so "Button" and
// "BUTTON" are the same control.
bool class_is(HWND h, const char* name) {
    char cls[64] = {};
    GetClassName(h, cls, sizeof cls);
    return strcasecmp(cls, name) == 0;
}

// False means the control has no native widget and is left to the model's own drawing. For lists,
// combo boxes and some others kind is already written when the answer is false, so callers may use
// it only after true.
bool kind_of(HWND h, NativeKind& kind) {
    DWORD st = style_of(h);
    if (class_is(h, "BUTTON")) {
        // The button types are numbers in the low bits and not flags, so they have to be masked
        // and compared whole. Default push buttons and types not listed fall to PushButton.
        switch (st & BS_TYPEMASK) {
            case BS_OWNERDRAW: return false;
            case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: kind = NativeKind::CheckBox; break;
            case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: kind = NativeKind::RadioButton; break;
            case BS_GROUPBOX: kind = NativeKind::GroupBox; break;
            default: kind = NativeKind::PushButton; break;
        }
        return true;
    }
    if (class_is(h, "STATIC")) {
        switch (st & SS_TYPEMASK) {
            case SS_LEFT: case SS_CENTER: case SS_RIGHT: case SS_SIMPLE: case SS_LEFTNOWORDWRAP: kind = NativeKind::Label; return true;
            default: return false;  // pictures, frames, owner drawing
        }
    }
    if (class_is(h, "EDIT")) {
        kind = (st & ES_MULTILINE) ? NativeKind::MultiEdit : NativeKind::Edit;
        return true;
    }
    if (class_is(h, "LISTBOX")) {
        kind = NativeKind::List;
        return !(st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
    }
    if (class_is(h, "COMBOBOX")) {
        kind = NativeKind::Combo;
        return !(st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
    }
    if (class_is(h, "SCROLLBAR")) {
        kind = NativeKind::ScrollBar;
        return !(st & 0x18);  // not a size box or size grip
    }
    if (class_is(h, PROGRESS_CLASS)) {
        kind = NativeKind::Progress;
        return true;
    }
    if (class_is(h, WC_LISTVIEWA)) {
        kind = NativeKind::ListView;
        return !(st & LVS_OWNERDRAWFIXED);  // owner-drawn rows are drawn through the GDI
    }
    if (class_is(h, WC_TREEVIEWA)) {
        kind = NativeKind::TreeView;
        return true;
    }
    if (class_is(h, DATETIMEPICK_CLASSA)) {
        kind = NativeKind::DateTime;
        return true;
    }
    return false;
}

// The images of an image list (at most `most`), appended.
void describe_images(HIMAGELIST il, std::vector<ControlImage>& out, int most = 256) {
    if (!il) return;
    int n = std::min(ImageList_GetImageCount(il), most);
    for (int i = 0; i < n; ++i) {
        ControlImage img;
        // Ends at the first image that cannot be read instead of skipping it. The pictures are
        // later looked up by index, and a gap would shift every one behind it.
        if (!zrm::image_list_pixels(il, i, img.cx, img.cy, img.argb)) break;
        out.push_back(std::move(img));
    }
}

// A list view's columns and rows, as the model has them.
void describe_list_view(HWND h, ControlState& s) {
    HWND hd = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    int ncol = hd ? static_cast<int>(SendMessage(hd, HDM_GETITEMCOUNT, 0, 0)) : 0;
    // The subitem each column shows. Columns need not show their subitems in order: with subitems
    // 0, 2, 1 each row's cells are fetched in just that order, so that cell c belongs to column c.
    std::vector<int> subs;
    for (int c = 0; c < ncol; ++c) {
        char text[260] = {};
        HDITEMA hi{};
        hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        hi.pszText = text;
        hi.cchTextMax = sizeof text;
        SendMessage(hd, HDM_GETITEMA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
        s.columns.push_back(text);
        s.widths.push_back(hi.cxy);
        s.formats.push_back(hi.fmt & HDF_JUSTIFYMASK);
        LVCOLUMNA lc{};
        lc.mask = LVCF_SUBITEM;
        SendMessage(h, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&lc));
        subs.push_back(lc.iSubItem);
    }
    // A view without columns still has a label for each row, which is subitem 0. The screen side
    // likewise keeps at least one column.
    if (subs.empty()) subs.push_back(0);
    int n = static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
    s.cells.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> row;
        for (int sub : subs) {
            char text[520] = {};
            LVITEMA it{};
            it.iSubItem = sub;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            SendMessage(h, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            row.push_back(text);
        }
        s.cells.push_back(std::move(row));
        LVITEMA it{};
        it.mask = LVIF_IMAGE | LVIF_STATE;
        it.iItem = i;
        it.stateMask = LVIS_STATEIMAGEMASK;
        // Preset to "no image", so a row for which the model fills in nothing does not show image
        // 0.
        it.iImage = -1;
        SendMessage(h, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        // The state image index sits in bits 12 to 15 of the item state: 0x2000 gives 2, the
        // checked box of a list with check boxes.
        s.row_states.push_back(static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12));
        s.row_images.push_back(it.iImage);
    }
    // A list's state image index n shows its image n - 1: the pictures are kept by index.
    auto state_list = reinterpret_cast<HIMAGELIST>(SendMessage(h, LVM_GETIMAGELIST, LVSIL_STATE, 0));
    if (state_list) {
        // The empty entry takes index 0, which stands for no state image. With two images in the
        // list there are three entries, and state 2 finds the second image.
        s.state_images.emplace_back();
        // The index has four bits, so a row can name at most image 15 and more would never be
        // shown.
        describe_images(state_list, s.state_images, 15);
    }
    // The standard check boxes are drawn by the screen only when the program gave no state images
    // of its own.
    s.own_checks = !state_list && (SendMessage(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);
    describe_images(reinterpret_cast<HIMAGELIST>(SendMessage(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), s.images);
    // Starting from -1 asks for the first selected row; each answer is the start of the next
    // question, until -1 says there are no more.
    for (int i = static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); i >= 0;
         i = static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED)))
        s.selected.push_back(i);
    s.caret_item = static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    s.top = static_cast<int>(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
    s.header_visible = (s.style & LVS_TYPEMASK) == LVS_REPORT && !(s.style & LVS_NOCOLUMNHEADER);
    s.sort_header = !(s.style & LVS_NOSORTHEADER);
}

// The shown items of a tree view: those whose parents are all expanded.
void describe_tree(HWND h, HTREEITEM first, int depth, ControlState& s) {
    // Siblings are walked in the loop and children by recursion, so each parent comes directly
    // before its shown children. update depends on this order when it rebuilds the tree and when
    // it matches rows with items again. The row limit bounds the work for a huge tree.
    for (HTREEITEM it = first; it && s.tree.size() < 100000;
         it = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(it)))) {
        char text[260] = {};
        TVITEMA ti{};
        ti.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE;
        ti.hItem = it;
        ti.stateMask = 0xFFFF;
        ti.pszText = text;
        ti.cchTextMax = sizeof text;
        SendMessage(h, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&ti));
        TreeRow r;
        // The item's handle travels to the screen as a plain number, so that a click on the row
        // can name the item to the model again.
        r.item = reinterpret_cast<uintptr_t>(it);
        r.depth = depth;
        r.text = text;
        r.expanded = (ti.state & TVIS_EXPANDED) != 0;
        // Kept even when the item is collapsed: no child rows follow then, and the button is drawn
        // from this flag alone.
        r.children = ti.cChildren != 0;
        r.selected = (ti.state & TVIS_SELECTED) != 0;
        r.state = static_cast<int>((ti.state & TVIS_STATEIMAGEMASK) >> 12);
        r.image = ti.iImage;
        s.tree.push_back(r);
        // Collapsed branches are not read at all; they arrive with the first gathering after the
        // item was expanded.
        if (r.expanded)
            describe_tree(h, reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(it))),
                          depth + 1, s);
    }
}

void describe_picker(HWND h, ControlState& s) {
    SYSTEMTIME st{};
    // A picker without a valid date sets none. when still gets its six numbers, which the screen
    // side checks for by size.
    s.none = SendMessage(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID;
    s.when = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    s.format = zrm::date_time_format(h);
    SYSTEMTIME day{};
    // calendar is filled only while the month calendar is open and stays empty otherwise.
    // show_calendar takes three numbers as open and anything else as closed.
    if (auto cal = reinterpret_cast<HWND>(SendMessage(h, DTM_GETMONTHCAL, 0, 0));
        cal && SendMessage(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day)))
        s.calendar = {day.wYear, day.wMonth, day.wDay};
}

// Asks for the length first and then for the text into a buffer one byte longer, for the
// terminating zero. A negative length, the error answer, gives an empty text, so the item keeps
// its place in the list.
std::string item_text(HWND h, UINT len_msg, UINT text_msg, int i) {
    LRESULT len = SendMessage(h, len_msg, static_cast<WPARAM>(i), 0);
    if (len < 0) return {};
    std::string s(static_cast<size_t>(len) + 1, '\0');
    SendMessage(h, text_msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    // The length told may be more than what was copied, so the text is cut at its terminating
    // zero.
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Em heights of logical fonts, measured once each through the GDI.
FontDescription describe_font(HWND h, HDC dc) {
    auto font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
    // A control that was never given a font, or whose handle is no longer a font, is measured and
    // shown with the default GUI font.
    if (!font || GetObjectType(font) != OBJ_FONT) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA lf{};
    if (!GetObject(font, sizeof lf, &lf)) return {};
    static std::mutex mu;
    static std::map<std::string, int> em_of;
    // The whole font description, as bytes, is the key, so different font handles with equal
    // descriptions share one measurement.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    int em = 0;
    {
        std::lock_guard<std::mutex> lk(mu);
        auto it = em_of.find(key);
        if (it != em_of.end()) em = it->second;
    }
    if (!em) {
        // Gathering lends one device context for all controls. A single control described alone,
        // as in refresh_combo, gets a small one of its own, deleted again below.
        HDC own = dc ? nullptr : zrm::gdi::create_surface_dc(1, 1);
        HDC use = dc ? dc : own;
        if (use) {
            // An exact em of 13.7 becomes 13 pixels; one of 12.9995, a rounding error short of 13,
            // still becomes 13 through the added 1e-3. Without an exact value the em is the cell
            // height less the internal leading, for instance 16 - 3 = 13.
            HGDIOBJ old = SelectObject(use, font);
            TEXTMETRICA tm{};
            // The screen's fonts come in whole pixels: the GDI's em rounded down, so that a
            // text is never wider on the screen than the model measures it.
            if (const double exact = zrm::gdi::font_em(use); exact > 0)
                em = std::max(1, static_cast<int>(std::floor(exact + 1e-3)));
            else if (GetTextMetrics(use, &tm))
                em = std::max<LONG>(1, tm.tmHeight - tm.tmInternalLeading);
            // The context may be the one lent for all controls, so the font it had before is put
            // back after measuring.
            SelectObject(use, old);
        }
        if (own) DeleteDC(own);
        std::lock_guard<std::mutex> lk(mu);
        // A failed measurement leaves em at 0 and is not remembered, so the next call tries again.
        // The lock was released while measuring; if two threads measured the same font, emplace
        // keeps the entry that came first.
        if (em) em_of.emplace(key, em);
    }
    FontDescription d;
    d.face = zrm::gdi::font_family(lf);
    d.pixels = em;
    d.weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    d.italic = lf.lfItalic != 0;
    d.underline = lf.lfUnderline != 0;
    return d;
}

// The colours the parent gives at the control's painting, where they are not
// the standard ones.
void ask_colours(HWND h, ControlState& s) {
    // The control asks its parent for colours while painting, so the paint has to be sent before
    // the answer is read.
    SendMessage(h, WM_PAINT, 0, 0);
    ControlColours c = control_colours(h);
    if (!c.message) return;
    if (c.text != GetSysColor(COLOR_WINDOWTEXT)) {
        s.has_text_colour = true;
        s.text_colour = c.text;
    }
    LOGBRUSH lb{};
    // A null brush means the parent wants no background painted, so it is not taken as a colour.
    if (c.brush && GetObject(c.brush, sizeof lb, &lb) && lb.lbStyle != BS_NULL) {
        // The standard background depends on the kind of control: the window colour for edits and
        // list boxes, the button face for the others. Only a brush that differs from its own
        // standard is passed on, and the widget otherwise keeps its style's look.
        bool window = c.message == WM_CTLCOLOREDIT || c.message == WM_CTLCOLORLISTBOX;
        if (lb.lbColor != GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE)) {
            s.has_back_colour = true;
            s.back_colour = lb.lbColor;
        }
    }
}

// Reads one control into a record, mostly by the messages a program would send. The common fields
// come first, the switch adds those of the kind, and the colours are asked for last. z is not set
// here; gather_under numbers the records.
ControlState describe(HWND h, HWND top, NativeKind kind, HDC dc) {
    ControlState s;
    s.hwnd = h;
    s.kind = kind;
    GetWindowRect(h, &s.rect);
    // The rectangle's two corners are converted as two points, from screen coordinates to the
    // client area of top, so controls in nested windows all end up in one coordinate system.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&s.rect), 2);
    s.style = style_of(h);
    s.id = GetDlgCtrlID(h);
    s.enabled = IsWindowEnabled(h);
    s.font = describe_font(h, dc);
    HWND f = GetFocus();
    // The focus may lie in a part of the control, such as a combo box's edit field. The whole
    // control then counts as focused.
    s.focused = f && (f == h || IsChild(h, f));
    switch (kind) {
        case NativeKind::Edit:
        case NativeKind::MultiEdit: {
            s.text = control_display_text(h);
            DWORD a = 0, b = 0;
            // The positions are fetched through pointers, as the packed return value has only 16
            // bits for each.
            SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
            s.sel_start = static_cast<int>(a);
            s.sel_end = static_cast<int>(b);
            s.read_only = (s.style & ES_READONLY) != 0;
            if (kind == NativeKind::MultiEdit) s.top = static_cast<int>(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0));
            break;
        }
        case NativeKind::List: {
            int n = static_cast<int>(SendMessage(h, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) s.items.push_back(item_text(h, LB_GETTEXTLEN, LB_GETTEXT, i));
            // Lists with multiple selection are asked item by item. The others have at most one
            // current item, and LB_GETCURSEL gives a negative number when there is none.
            if (s.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
                for (int i = 0; i < n; ++i)
                    if (SendMessage(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) s.selected.push_back(i);
            } else if (int cur = static_cast<int>(SendMessage(h, LB_GETCURSEL, 0, 0)); cur >= 0) {
                s.selected.push_back(cur);
            }
            s.caret_item = static_cast<int>(SendMessage(h, LB_GETCARETINDEX, 0, 0));
            s.top = static_cast<int>(SendMessage(h, LB_GETTOPINDEX, 0, 0));
            s.item_height = static_cast<int>(SendMessage(h, LB_GETITEMHEIGHT, 0, 0));
            s.column_width = static_cast<int>(SendMessage(h, ZRM_LB_GETCOLUMNWIDTH, 0, 0));
            int stops[64];
            int n_stops = static_cast<int>(SendMessage(h, ZRM_LB_GETTABSTOPS, 64, reinterpret_cast<LPARAM>(stops)));
            // The answer is held between 0 and the size of the array, so an error code gives no
            // tab stops and a large count does not read past the end.
            s.tabs.assign(stops, stops + std::clamp(n_stops, 0, 64));
            break;
        }
        case NativeKind::Combo: {
            int n = static_cast<int>(SendMessage(h, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) s.items.push_back(item_text(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
            if (int cur = static_cast<int>(SendMessage(h, CB_GETCURSEL, 0, 0)); cur >= 0) s.selected.push_back(cur);
            s.dropped = SendMessage(h, CB_GETDROPPEDSTATE, 0, 0) != 0;
            // The low two style bits are the combo box type. Only a simple combo box has its list
            // always in view, so only there are scroll position, item height and the height of the
            // edit field needed.
            if ((s.style & 3) == CBS_SIMPLE) {
                s.top = static_cast<int>(SendMessage(h, CB_GETTOPINDEX, 0, 0));
                s.item_height = static_cast<int>(SendMessage(h, CB_GETITEMHEIGHT, 0, 0));
                RECT f{};
                if (HWND e = GetDlgItem(h, ZRM_COMBO_EDIT_ID); e && GetWindowRect(e, &f)) s.field_height = f.bottom - f.top;
            }
            s.text = control_display_text(h);
            DWORD a = 0, b = 0;
            // A drop-down list has no edit field and answers CB_ERR; its selection then stays at
            // the record's initial values.
            if (SendMessage(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b)) != CB_ERR) {
                s.sel_start = static_cast<int>(a);
                s.sel_end = static_cast<int>(b);
            }
            break;
        }
        case NativeKind::CheckBox:
        case NativeKind::RadioButton:
            s.check = static_cast<int>(SendMessage(h, BM_GETCHECK, 0, 0));
            s.text = control_display_text(h);
            break;
        case NativeKind::PushButton:
            s.default_button = (s.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            s.text = control_display_text(h);
            break;
        case NativeKind::ScrollBar: {
            SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
            SendMessage(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
            s.min = si.nMin;
            s.max = si.nMax;
            s.page = static_cast<int>(si.nPage);
            s.pos = si.nPos;
            break;
        }
        case NativeKind::Progress: {
            // The usual range of a progress bar stands ready in case the control does not fill it
            // in.
            PBRANGE r{0, 100};
            SendMessage(h, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
            s.min = r.iLow;
            s.max = r.iHigh;
            s.pos = static_cast<int>(SendMessage(h, PBM_GETPOS, 0, 0));
            // The program's bar and background colours (CLR_DEFAULT: the standard ones).
            auto bar = static_cast<COLORREF>(SendMessage(h, PBM_GETBARCOLOR, 0, 0));
            auto back = static_cast<COLORREF>(SendMessage(h, PBM_GETBKCOLOR, 0, 0));
            s.has_text_colour = bar != CLR_DEFAULT;
            s.text_colour = s.has_text_colour ? bar : 0;
            s.has_back_colour = back != CLR_DEFAULT;
            s.back_colour = s.has_back_colour ? back : 0;
            break;
        }
        case NativeKind::ListView:
            describe_list_view(h, s);
            break;
        case NativeKind::TreeView:
            describe_tree(h, reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, s);
            s.caret = static_cast<uintptr_t>(SendMessage(h, TVM_GETNEXTITEM, TVGN_CARET, 0));
            s.indent = static_cast<int>(SendMessage(h, TVM_GETINDENT, 0, 0));
            // A tree's state index counts from image 0, unlike a list view's, so no empty entry
            // goes in front and up to 16 images match the four bits. The style's check boxes are
            // used only when there is no such list.
            if (auto il = reinterpret_cast<HIMAGELIST>(SendMessage(h, TVM_GETIMAGELIST, TVSIL_STATE, 0))) describe_images(il, s.state_images, 16);
            else s.own_checks = (s.style & TVS_CHECKBOXES) != 0;
            describe_images(reinterpret_cast<HIMAGELIST>(SendMessage(h, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), s.images);
            break;
        case NativeKind::DateTime:
            describe_picker(h, s);
            break;
        default:
            s.text = control_display_text(h);
            break;
    }
    // A progress bar has its colours from its own messages, and asking the parent could overwrite
    // them. List and tree views are shown in the standard colours.
    if (kind != NativeKind::Progress && kind != NativeKind::ListView && kind != NativeKind::TreeView) ask_colours(h, s);
    return s;
}

// Adds the visible controls under parent to out, all relative to top. The depth limit ends the
// recursion in a very deep window tree.
void gather_under(HWND top, HWND parent, HDC dc, std::vector<ControlState>& out, int depth) {
    if (depth > 32) return;
    std::vector<HWND> kids;
    // The children are collected before any is described, since they are listed from the top but
    // needed from the bottom. Describing sends messages, and this way none are sent during the
    // walk over the siblings.
    for (HWND c = GetWindow(parent, GW_CHILD); c && kids.size() < 4096; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
    // Bottom first, as the picture is painted: GW_CHILD is the top of the order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (!(style_of(*it) & WS_VISIBLE)) continue;
        NativeKind kind;
        if (kind_of(*it, kind)) {
            out.push_back(describe(*it, top, kind, dc));
            // The position in the result, counted from 1, is the stacking order: a higher number
            // lies further up.
            out.back().z = static_cast<int>(out.size());
            // A list or tree's label editor lies over it.
            if (kind == NativeKind::ListView || kind == NativeKind::TreeView)
                for (HWND e = GetWindow(*it, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT))
                    if ((style_of(e) & WS_VISIBLE) && class_is(e, "EDIT")) {
                        // The editor becomes a record of its own directly after its view, and so
                        // lies above it. Other children of a native control, such as a list view's
                        // header, are not gathered, as they are part of that control.
                        out.push_back(describe(e, top, NativeKind::Edit, dc));
                        out.back().z = static_cast<int>(out.size());
                    }
        } else {
            // A window without a native form is only looked through: the controls inside it still
            // become widgets, placed relative to top and not to this window.
            gather_under(top, *it, dc, out, depth + 1);
        }
    }
}

}  // namespace

// Decides by style and class alone and does not ask whether the window is visible. It shares
// kind_of with the gathering, so the two agree on which controls are native. A window without
// WS_CHILD is never one.
bool shown_natively(HWND child) {
    NativeKind kind;
    return (style_of(child) & WS_CHILD) && kind_of(child, kind);
}

// The records come bottom first, which is the order apply needs for stacking. The one small device
// context serves all font measurements; should it be missing, describe_font makes its own.
std::vector<ControlState> gather_controls(HWND top) {
    std::vector<ControlState> out;
    HDC dc = zrm::gdi::create_surface_dc(1, 1);
    gather_under(top, top, dc, out, 0);
    if (dc) DeleteDC(dc);
    return out;
}

// ======================= the screen's side =======================

namespace {

// The model's Windows-1252 text on the screen, with the model's position of
// each character (multi-line texts break lines with "\r\n" in the model).
struct Shown {
    QString text;
    std::vector<int> at;  // model position of each character, and of the end
    // Finds the first shown character at or after a model position. For "a\r\nb" at holds 0, 1, 3,
    // 4: model position 3, the b, is screen position 2, and position 2, between the two break
    // characters, also gives 2.
    int to_screen(int model) const {
        auto it = std::lower_bound(at.begin(), at.end(), model);
        return static_cast<int>(it - at.begin());
    }
    // Positions outside the text are taken to its nearest end. at must have an entry, which
    // shown_text ensures: even an empty text has the one for its end.
    int to_model(int screen) const { return at[static_cast<size_t>(std::clamp<int>(screen, 0, static_cast<int>(at.size()) - 1))]; }
};

// Converts one byte to exactly one screen character, which the position table of Shown counts on.
// The 256 results are worked out at the first call, and a byte without a character gives the
// replacement character.
QChar screen_char(unsigned char b) {
    static const std::vector<QChar> table = [] {
        std::vector<QChar> t(256);
        for (int i = 0; i < 256; ++i) {
            QString s = zrm::qtdesktop::to_screen(std::string(1, static_cast<char>(i)));
            t[static_cast<size_t>(i)] = s.isEmpty() ? QChar(0xFFFD) : s[0];
        }
        return t;
    }();
    return table[b];
}

// Builds the screen text and the position table together, one entry for each shown character and
// one for the end, so positions convert both ways without a second pass.
Shown shown_text(const std::string& model, bool multiline) {
    Shown s;
    for (size_t i = 0; i < model.size(); ++i) {
        s.at.push_back(static_cast<int>(i));
        // A break of two model characters becomes one on the screen, and its entry points to the
        // '\r'. A lone '\r' or '\n' is kept as a character of its own, and in a single-line text
        // nothing is joined.
        if (multiline && model[i] == '\r' && i + 1 < model.size() && model[i + 1] == '\n') {
            s.text += QChar('\n');
            ++i;
        } else {
            s.text += screen_char(static_cast<unsigned char>(model[i]));
        }
    }
    s.at.push_back(static_cast<int>(model.size()));
    return s;
}

// A control's text without its '&' prefixes ("&&" is one '&').
QString without_prefixes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&Save" gives "Save" and "A&&B" gives "A&B". A single '&' at the end is dropped.
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return to_screen(out);
}

// The text of a widget that reads '&' as Qt does: the letter after a single '&'
// shows underlined, "&&" is one '&' (as on Windows). The shortcut Qt makes of
// it is let go (`no_shortcut`): the model's dialog handles its mnemonics.
QString button_text(const std::string& text) { return to_screen(text); }
// Has to follow a setText, because Qt derives the shortcut from the new text each time.
void no_shortcut(QAbstractButton* b) { b->setShortcut(QKeySequence()); }

// The size is set in pixels and not in points, since the description holds a measured em height. A
// missing face or size leaves Qt's default, and the weight is held in the 1 to 1000 that Qt
// accepts.
QFont font_of(const FontDescription& d) {
    QFont f;
    if (!d.face.empty()) f.setFamily(QString::fromStdString(d.face));
    if (d.pixels > 0) f.setPixelSize(d.pixels);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 1, 1000)));
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    return f;
}

QColor colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Gives only Shift and Ctrl in the form mouse messages carry them; callers add the button bits
// themselves.
UINT mouse_mods(Qt::KeyboardModifiers m) {
    UINT k = 0;
    if (m & Qt::ShiftModifier) k |= MK_SHIFT;
    if (m & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

// The user's actions reach the model; the screen is brought in step at once.
void changed() {
    // g_waiting is null while the GUI thread is not waiting in its Qt loop, and then there is
    // nothing to end.
    if (g_waiting) g_waiting->quit();
}

// What the screen draws over a control as the classic dialogs do: the dotted
// focus rectangle of the control with the keyboard focus, and the dark frame
// of the push button that Enter presses.
void dotted_frame(QPainter& p, const QRect& r) {
    // A rectangle less than two pixels wide or high has no separate opposite sides to draw.
    if (r.width() < 2 || r.height() < 2) return;
    const QBrush dots(Qt::black, Qt::Dense4Pattern);  // every other pixel
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), dots);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dots);
    // The upright sides leave out the first and last row, as the horizontal ones already cover the
    // corners.
    p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), dots);
    p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), dots);
}

// Adds the two marks to a widget of any base class. The base paints itself first and the marks go
// on top, so they do not depend on the style in use; the derived class only says where its focus
// rectangle lies.
template <class Base>
class Marked : public Base {
public:
    // Each as the model has it; a change repaints.
    void set_marks(bool focus, bool default_frame) {
        // update calls this in each round without comparing first, so equal marks must return here
        // or the widget would repaint all the time.
        if (focus == focus_ && default_frame == default_) return;
        focus_ = focus;
        default_ = default_frame;
        this->update();
    }

protected:
    // Where the focus rectangle lies (widget coordinates).
    virtual QRect focus_rect() = 0;
    void paintEvent(QPaintEvent* e) override {
        Base::paintEvent(e);
        if (!focus_ && !default_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (default_) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom sides one pixel beyond the rectangle's
            // size, so it is made one smaller to stay inside the widget.
            p.drawRect(this->rect().adjusted(0, 0, -1, -1));
        }
        // Clipped to one pixel inside the widget, so the dots never run over the dark frame.
        if (focus_) dotted_frame(p, focus_rect() & this->rect().adjusted(1, 1, -1, -1));
    }

private:
    bool focus_ = false, default_ = false;
};

// A static's text: its mnemonic letter underlined. The label holds the text
// without the '&' prefixes (what the text measures); `marked` is the model's
// text, drawn in its place as QLabel lays plain text out.
class Label : public QLabel {
public:
    void set_marked(QString marked) {
        // Only a text with an '&' needs drawing of its own. For others the stored text stays empty
        // and paintEvent leaves everything to QLabel.
        marked_ = marked.contains('&') ? std::move(marked) : QString();
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (marked_.isEmpty()) return QLabel::paintEvent(e);
        QPainter p(this);
        // From here on QLabel's own steps are repeated, frame, margin, indent and alignment, so
        // that a marked text lies exactly where the plain one would.
        drawFrame(&p);
        QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const Qt::Alignment a = alignment();
        int in = indent();
        // A negative indent asks Qt to choose: with a frame that is half the width of an "x" less
        // the margin, and without a frame none.
        if (in < 0 && frameWidth()) in = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        if (in > 0) {
            if (a & Qt::AlignLeft) r.setLeft(r.left() + in);
            if (a & Qt::AlignRight) r.setRight(r.right() - in);
            if (a & Qt::AlignTop) r.setTop(r.top() + in);
            if (a & Qt::AlignBottom) r.setBottom(r.bottom() - in);
        }
        const int flags = static_cast<int>(a) | (wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
        style()->drawItemText(&p, r, flags, palette(), isEnabled(), marked_, foregroundRole());
    }

private:
    QString marked_;
};

class PushButton : public Marked<QPushButton> {
protected:
    QRect focus_rect() override { return rect().adjusted(4, 4, -4, -4); }  // inside the raised edge
    void nextCheckState() override {}  // a push-like check box or radio button: the model decides
};

// A push-like check box or radio button: a push button that stays down while checked.
PushButton* push_like(QWidget* host) {
    auto* b = new PushButton;
    b->setParent(host);
    // Otherwise Qt would make the button the default one when it gets the focus, while here the
    // model names the default button.
    b->setAutoDefault(false);
    b->setCheckable(true);
    // Qt must not release other buttons when this one goes down, since the model keeps the radio
    // groups.
    b->setAutoExclusive(false);
    return b;
}

// text and check tell which of the two changed. The marks are given each time, as set_marks itself
// ignores equal values.
void show_push_like(PushButton* b, const ControlState& s, bool text, bool check) {
    if (text) b->setText(button_text(s.text));
    // Anything but unchecked shows the button down, the undetermined state included.
    if (check) b->setChecked(s.check != BST_UNCHECKED);
    b->set_marks(s.focused, false);
}
// Check boxes and radio buttons: the rectangle lies around the text.
template <class Base, QStyle::SubElement kFocus>
class Choice : public Marked<Base> {
protected:
    // Qt would turn the mark at the click. With this empty the mark changes only when update
    // pushes the model's state, so a program that refuses the change never shows a wrong one.
    void nextCheckState() override {}  // the model decides
    QRect focus_rect() override {
        // The style is asked with the widget's own current option, so the rectangle follows text,
        // font and layout direction.
        QStyleOptionButton o;
        this->initStyleOption(&o);
        return this->style()->subElementRect(kFocus, &o, this);
    }
};
using CheckBox = Choice<QCheckBox, QStyle::SE_CheckBoxFocusRect>;
using RadioButton = Choice<QRadioButton, QStyle::SE_RadioButtonFocusRect>;

// A progress bar: the style's own, or in the program's colours a sunken frame
// with the bar in its bar colour on its background colour, as the model paints it.
class ProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void set_colours(bool has_bar, QColor bar, bool has_back, QColor back) {
        has_bar_ = has_bar;
        has_back_ = has_back;
        bar_ = bar;
        back_ = back;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // With no colour of the program's the style draws the bar. One colour alone is enough for
        // the drawing below, and the palette fills in the other.
        if (!has_bar_ && !has_back_) {
            QProgressBar::paintEvent(e);
            return;
        }
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, has_back_ ? back_ : palette().color(QPalette::Button));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), palette().color(QPalette::Dark));
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), palette().color(QPalette::Dark));
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), palette().color(QPalette::Light));
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), palette().color(QPalette::Light));
        const QRect in = r.adjusted(1, 1, -1, -1);
        // At least 1, so that a range whose ends are equal does not divide by zero.
        const long span = std::max(1, maximum() - minimum());
        const long done = std::clamp(value() - minimum(), 0, maximum() - minimum());
        QRect bar = in;
        // With a range of 0 to 200, a value of 50 and 100 pixels inside the frame the bar is 100 *
        // 50 / 200 = 25 pixels wide. An upright bar grows from the bottom, so its top edge moves
        // instead. Values outside the range count as its nearest end.
        if (orientation() == Qt::Horizontal) bar.setWidth(static_cast<int>(in.width() * done / span));
        else bar.setTop(in.bottom() + 1 - static_cast<int>(in.height() * done / span));
        p.fillRect(bar, has_bar_ ? bar_ : palette().color(QPalette::Highlight));
    }

private:
    bool has_bar_ = false, has_back_ = false;
    QColor bar_, back_;
};

// A date picker's month calendar, dropped down under it. Escape closes it;
// `hidden` tells of its closing.
class CalendarPopup : public QCalendarWidget {
public:
    std::function<void()> hidden;
    explicit CalendarPopup(QWidget* picker) : QCalendarWidget(picker) {
        setWindowFlags(Qt::Popup);
        setGridVisible(true);
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Keys go to the child that has the focus inside the calendar and not to the calendar
        // itself, so Escape has to be caught at the children.
        for (QWidget* c : findChildren<QWidget*>()) c->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // Closing leads to hideEvent and from there to hidden, so Escape takes the same way as
            // a click outside the calendar.
            close();
            return true;
        }
        return QCalendarWidget::eventFilter(o, e);
    }
    void hideEvent(QHideEvent* e) override {
        QCalendarWidget::hideEvent(e);
        // Called for a hiding by the model as well. The handler set in show_calendar tells the two
        // apart by the quiet flag.
        if (hidden) hidden();
    }
};

// The drop-down button of a picker shown with a calendar: a press there is the model's.
bool on_drop_button(QDateTimeEdit* d, QPoint at) {
    // A picker that shows only a time has no calendar button, and all its presses belong to the
    // widget.
    if (!d->calendarPopup()) return false;
    QStyleOptionComboBox o;
    o.initFrom(d);
    o.editable = true;
    o.frame = true;
    o.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
    QRect arrow = d->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxArrow, d);
    // The last 18 pixels count as the button even where the style draws a narrower arrow.
    return at.x() >= std::min(arrow.left(), d->width() - 18);
}

// Edits place caret and selection with the mouse themselves; `placed` tells the model.
class LineEdit : public QLineEdit {
public:
    std::function<void()> placed;

protected:
    void mousePressEvent(QMouseEvent* e) override { after(e, [&] { QLineEdit::mousePressEvent(e); }); }
    void mouseReleaseEvent(QMouseEvent* e) override { after(e, [&] { QLineEdit::mouseReleaseEvent(e); }); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { after(e, [&] { QLineEdit::mouseDoubleClickEvent(e); }); }
    // Qt's own menu would edit the widget's text without the model knowing, so none is opened.
    void contextMenuEvent(QContextMenuEvent*) override {}

private:
    // The base class works first, because cursor and selection have their new place only after it.
    // placed then reads them from the widget.
    void after(QMouseEvent* e, const std::function<void()>& base) {
        base();
        if (e->button() == Qt::LeftButton && placed) placed();
    }
};

class PlainEdit : public QPlainTextEdit {
public:
    std::function<void()> placed;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // As in LineEdit: the widget moves its cursor before placed reads it, and only the left
        // button places anything.
        QPlainTextEdit::mousePressEvent(e);
        if (e->button() == Qt::LeftButton && placed) placed();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && placed) placed();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton && placed) placed();
    }
    void contextMenuEvent(QContextMenuEvent*) override {}
};

// A combo box whose drop-down opens and closes through the model. A drop-down
// list shows the focus around its field; one with an edit shows the caret.
class Combo : public Marked<QComboBox> {
public:
    std::function<void()> opening, closed;
    bool quiet = false;  // opened or closed by the model itself
    void showPopup() override {
        // opening comes before the list appears, because it lets the program fill the list and the
        // widget take over the new items, which update does only while the list is closed.
        if (!quiet && opening) opening();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        // closed comes after the list is gone, so popup_open is already false for whatever it
        // starts.
        QComboBox::hidePopup();
        if (!quiet && closed) closed();
    }
    // Tells the real state of the pop-up on the screen, which for a moment may differ from the
    // dropped state the model has.
    bool popup_open() const { return view() && view()->isVisible(); }

protected:
    QRect focus_rect() override {
        QStyleOptionComboBox o;
        initStyleOption(&o);
        return style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this).adjusted(1, 1, -1, -1);
    }
};

// A simple combo box: its edit field with its list always open under it.
class SimpleCombo : public QWidget {
public:
    LineEdit* edit;
    QListWidget* list;
    int field = 0;  // the field's height as the model has it (0: the edit's own)
    explicit SimpleCombo(QWidget* parent) : QWidget(parent), edit(new LineEdit), list(new QListWidget(this)) {
        edit->setParent(this);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        for (QWidget* c : {static_cast<QWidget*>(edit), static_cast<QWidget*>(list)}) {
            // Neither part takes Qt's focus or an input method; keys go to the window, which hands
            // them to the model.
            c->setFocusPolicy(Qt::NoFocus);
            c->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // In a box 100 pixels high with a field of 21 the list begins at 21 and gets the other 79.
        // A box lower than its field leaves the list without height, never with a negative one.
        int f = std::min(height(), field > 0 ? field : edit->sizeHint().height());
        edit->setGeometry(0, 0, width(), f);
        list->setGeometry(0, f, width(), std::max(0, height() - f));
    }
};

// The drop-down types and the simple type use different widget classes. This test must therefore
// guard each cast of a combo box's widget.
bool simple_combo(const ControlState& s) { return s.kind == NativeKind::Combo && (s.style & 3) == CBS_SIMPLE; }

// List items as high as the model has them, their tabs at the model's stops.
class ItemHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 0;
    std::vector<int> tabs;  // pixels from the text's start; none: tabs are not expanded
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        // A height of 0, before the model has told one, leaves the style's own height.
        if (height > 0) s.setHeight(height);
        return s;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QString text = i.data(Qt::DisplayRole).toString();
        // Without stops or without a tab Qt draws the item itself; only the tabbed texts need the
        // steps below.
        if (tabs.empty() || !text.contains('\t')) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        // The item without its text, then each tab-separated part at its stop, as the model draws it.
        QStyleOptionViewItem opt(o);
        initStyleOption(&opt, i);
        // With the text taken out the style draws just the background, the selection and the focus
        // mark, and the parts of the text are drawn over them.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        p->save();
        p->setFont(opt.font);
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        p->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        QFontMetricsF fm(opt.font);
        // All stops are counted from the start of the text, two pixels inside the item, and not
        // from the end of the part before.
        const int origin = opt.rect.left() + 2;
        // drawText takes the baseline, so the text's height is centred in the row and the ascent
        // added.
        const double baseline = opt.rect.top() + (opt.rect.height() - fm.height()) / 2 + fm.ascent();
        double x = origin;
        const QStringList parts = text.split('\t');
        for (qsizetype k = 0; k < parts.size(); ++k) {
            // The first part begins at the origin. Each later one asks the GDI's own tab rule with
            // the x where the part before ended, so columns fall where the model draws them.
            if (k) x = zrm::gdi::next_tab_stop(x, static_cast<int>(tabs.size()), tabs.data(), origin, 1);
            p->drawText(QPointF(x, baseline), parts[k]);
            x += fm.horizontalAdvance(parts[k]);
        }
        p->restore();
    }
};

// What the user selected in a line edit, in the model's positions.
void selection_of(const QLineEdit* e, const Shown& t, int& anchor, int& caret) {
    // Without a selection anchor and caret are the same place.
    caret = anchor = t.to_model(e->cursorPosition());
    if (e->hasSelectedText()) {
        int a = t.to_model(e->selectionStart()), b = t.to_model(e->selectionEnd());
        // The caret is at one end of the selection and the anchor is the other. Selected backwards
        // from 5 to 2, the caret is at 2, which is also the start, so the anchor is 5.
        anchor = caret == a ? b : a;
    }
}

// The end of the selection becomes the caret's place. Equal ends need setCursorPosition, which
// also removes a selection that was there before.
void show_selection(QLineEdit* e, const Shown& t, const ControlState& s) {
    int a = t.to_screen(s.sel_start), b = t.to_screen(s.sel_end);
    if (a == b) e->setCursorPosition(b);
    else e->setSelection(a, b - a);
}

// ---- list and tree views: rows with the model's pictures, trees with their lines ----

constexpr int kStateRole = Qt::UserRole + 1;  // the row's state image index
// Qt::UserRole itself holds a tree row's item handle, so the two picture roles are numbered after
// it.
constexpr int kImageRole = Qt::UserRole + 2;  // the row's normal (small) image

QImage picture_of(const ControlImage& c) {
    // A size without enough pixels gives a null image, which draws nothing, instead of reading
    // past the end of the data.
    if (c.cx <= 0 || c.cy <= 0 || c.argb.size() < static_cast<size_t>(c.cx) * static_cast<size_t>(c.cy)) return {};
    QImage img(c.cx, c.cy, QImage::Format_ARGB32);
    for (int y = 0; y < c.cy; ++y)
        std::memcpy(img.scanLine(y), c.argb.data() + static_cast<size_t>(y) * static_cast<size_t>(c.cx), static_cast<size_t>(c.cx) * 4);
    return img;
}

// A list or tree view on the screen. The rows begin with the model's state
// image (a check box) and image; a tree draws its lines and buttons as the
// style asks: dotted lines joining each item to its parent and siblings, boxed
// "+" and "-" buttons on items with children.
class ModelItemView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    bool tree = false;
    DWORD tv_style = 0;
    bool own_checks = false;
    std::vector<QImage> states, images;

    // The room the state image takes at the start of a row (0: the row has none).
    int state_width(const QModelIndex& i) const {
        // The state is stored on the first column only, so a cell of another column has to look
        // there.
        int st = i.siblingAtColumn(0).data(kStateRole).toInt();
        if (st <= 0) return 0;
        if (own_checks) return 16;
        // The last picture gives the width and not the first, because a list view's entry 0 is the
        // empty one with no width.
        if (!states.empty()) return states.back().width();
        return 0;
    }
    // The same for each row, whether it has an image or not, so that the labels line up. A tree
    // leaves three more pixels before the label.
    int image_width() const { return images.empty() ? 0 : images.front().width() + (tree ? 3 : 0); }
    // The least height a row needs for its pictures. The last picture of each set is measured, as
    // the first state picture may be the empty one.
    int image_height() const {
        int h = own_checks ? 16 : 0;
        for (const auto* l : {&states, &images})
            if (!l->empty()) h = std::max(h, l->back().height());
        return h;
    }
    // Whether a point of the viewport lies on a row's state image.
    bool on_state_image(const QModelIndex& i, QPoint at) const {
        // Measures from the same left edge as draw_pictures does, so the box that reacts is the
        // box that is seen. State 0 has no width and therefore never reacts.
        if (!i.isValid()) return false;
        QRect r = visualRect(i.siblingAtColumn(0));
        return at.x() >= r.left() && at.x() < r.left() + state_width(i);
    }

    static void draw_check(QPainter* p, int x, int y, int state) {
        // A box of 12 pixels in the middle of the 16 by 16 that state_width and image_height
        // reserve.
        QRect box(x + 2, y + 2, 12, 12);
        p->fillRect(box, Qt::white);
        p->setPen(QColor(0, 0, 0));
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // State 1 is the empty box; only state 2 has the tick.
        if (state != 2) return;
        // The tick: seven columns, three pixels high each.
        static const int rise[7] = {2, 3, 4, 3, 2, 1, 0};
        // The tick starts at y + 7, falls to its lowest column at y + 9 for k = 2 and rises to y +
        // 5 at the right end.
        for (int k = 0; k < 7; ++k) p->fillRect(x + 5 + k, y + 5 + rise[k], 1, 3, Qt::black);
    }
    // The state image comes first and the normal image after it, both centred in the row. x moves
    // on by the reserved width even if the state has no picture, so the image stays where the
    // label's indent expects it.
    void draw_pictures(QPainter* p, const QRect& row, const QModelIndex& i) const {
        int x = row.left();
        int st = i.data(kStateRole).toInt();
        if (int sw = state_width(i)) {
            if (own_checks) draw_check(p, x, row.top() + (row.height() - 16) / 2, st);
            else if (st >= 0 && static_cast<size_t>(st) < states.size())
                p->drawImage(x, row.top() + (row.height() - states[static_cast<size_t>(st)].height()) / 2, states[static_cast<size_t>(st)]);
            x += sw;
        }
        QVariant img = i.data(kImageRole);
        // A row without the stored value counts as -1, and any index outside the pictures draws
        // nothing.
        int k = img.isValid() ? img.toInt() : -1;
        if (k >= 0 && static_cast<size_t>(k) < images.size())
            p->drawImage(x, row.top() + (row.height() - images[static_cast<size_t>(k)].height()) / 2, images[static_cast<size_t>(k)]);
    }

protected:
    void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override {
        // The style's own branch marks are replaced as a whole: the area is cleared first, and for
        // a list view that is all.
        p->fillRect(rect, palette().brush(QPalette::Base));
        if (!tree) return;
        const int ind = indentation();
        const int mid = rect.top() + rect.height() / 2;
        const bool lines = tv_style & TVS_HASLINES, buttons = tv_style & TVS_HASBUTTONS;
        auto has_next = [](const QModelIndex& i) { return i.sibling(i.row() + 1, 0).isValid(); };
        QPen dots(QColor(128, 128, 128));
        dots.setDashPattern({1.0, 1.0});
        p->save();
        p->setPen(dots);
        // The item's own column is the last one; each ancestor's lies one further left.
        int cx = rect.right() + 1 - ind + ind / 2;
        // With an indent of 19 and the area of a second-level item reaching from 0 to 37, cx is 37
        // + 1 - 19 + 9 = 28, the middle of the second column, and its parent's column is at 9.
        // Without a column of its own, cx falls left of the area and no lines are drawn.
        if (lines && cx >= rect.left()) {
            p->drawLine(cx, mid, rect.right(), mid);
            // The line upwards leads to the sibling or parent above; only the very first root item
            // has neither.
            if (index.row() > 0 || index.parent().isValid()) p->drawLine(cx, rect.top(), cx, mid);
            if (has_next(index)) p->drawLine(cx, mid, cx, rect.bottom());
            // An ancestor's line passes through this row only if that ancestor has another sibling
            // further down, which the line must reach.
            int x = cx - ind;
            for (QModelIndex a = index.parent(); a.isValid() && x >= rect.left(); a = a.parent(), x -= ind)
                if (has_next(a)) p->drawLine(x, rect.top(), x, rect.bottom());
        }
        p->restore();
        const QTreeWidgetItem* item = itemFromIndex(index);
        // A collapsed item has no child rows here, since the model's collapsed branches are not
        // read. The indicator policy set from the model tells that it has children.
        bool kids = item && (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
        // The box reaches four pixels left of its middle. Where that would leave the area, as for
        // root items without a column, no button is drawn.
        if (buttons && kids && cx - 4 >= rect.left()) {
            QRect box(cx - 4, mid - 4, 9, 9);
            p->fillRect(box, Qt::white);
            p->setPen(QColor(128, 128, 128));
            p->drawRect(box.adjusted(0, 0, -1, -1));
            p->fillRect(cx - 2, mid, 5, 1, Qt::black);
            // The horizontal stroke alone is the "-" of an open item; the upright one added makes
            // the "+".
            if (!isExpanded(index)) p->fillRect(cx, mid - 2, 1, 5, Qt::black);
        }
    }
};

// Each row's first column: the model's pictures, then the label.
class RowPictures : public QStyledItemDelegate {
public:
    explicit RowPictures(ModelItemView* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        if (i.column() != 0) return s;
        // Only the first column carries pictures, so only there is their room added. Tree columns
        // sized to their contents depend on this.
        s.rwidth() += view_->state_width(i) + view_->image_width();
        s.setHeight(std::max(s.height(), view_->image_height() + 1));
        return s;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        if (i.column() != 0) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        // The label is painted in what remains right of the pictures, so the selection does not
        // run under them. The pictures then get the full rectangle and begin at its left edge.
        int lead = view_->state_width(i) + view_->image_width();
        QStyleOptionViewItem label(o);
        label.rect.setLeft(o.rect.left() + lead);
        QStyledItemDelegate::paint(p, label, i);
        p->save();
        view_->draw_pictures(p, o.rect, i);
        p->restore();
    }

private:
    ModelItemView* view_;
};

// The style bits a widget is made for: a change of them makes a new widget.
DWORD built_from(NativeKind kind) {
    // apply masks the changed style bits with this. From BS_CHECKBOX to BS_3STATE the type bits
    // differ and a new widget is made. A changed ES_READONLY on an edit gives 0, and the same
    // widget is updated. A style bit that only create reads has to be added here, or its change
    // goes unnoticed.
    switch (kind) {
        case NativeKind::CheckBox: return BS_TYPEMASK | BS_PUSHLIKE;
        case NativeKind::RadioButton: return BS_PUSHLIKE;
        case NativeKind::Combo: return 3;
        case NativeKind::List: return LBS_NOSEL | WS_VSCROLL | LBS_MULTICOLUMN;
        case NativeKind::ScrollBar: return SBS_VERT;
        case NativeKind::Progress: return PBS_VERTICAL;
        default: return 0;
    }
}

}  // namespace

// What is kept for one control: its widget, the state pushed last and the notes the event handlers
// leave for each other. Handlers spoil fields of shown on purpose, with INT_MIN or an empty
// vector, so that the next update finds a difference and pushes the model's value.
struct NativeControls::Native {
    HWND hwnd = nullptr;
    NativeKind kind = NativeKind::Label;
    // Becomes null by itself when the widget is deleted elsewhere, for instance with its host.
    // apply then makes a new one.
    QPointer<QWidget> w;
    ControlState shown;  // what was pushed last
    bool chosen = false;       // a combo box item was chosen while its list was open
    bool scrolled = false;     // a scroll bar acted during this press
    // Set while update pushes values. Signals of inner parts, such as scroll bars, still arrive
    // during that time, and their handlers return when they see it.
    bool applying = false;
    Shown text;                // an edit's text as shown
    // Owned by the list widget, which is its parent. Null for controls without a list.
    ItemHeight* delegate = nullptr;
    QPointer<QCalendarWidget> calendar;  // a date picker's open month calendar
    bool quiet = false;                  // the calendar is opened or closed by the model
};

NativeControls::NativeControls(QWidget* host) : host_(host) {}

NativeControls::~NativeControls() {
    for (auto& [h, n] : natives_) {
        // Set before the widget goes, because deleting it also hides its open calendar, and that
        // must not count as the user closing it.
        n->quiet = true;
        if (n->w) delete n->w.data();
    }
}

// Null for a window without a native widget and also when the widget is already gone.
QWidget* NativeControls::widget(HWND control) const {
    auto it = natives_.find(control);
    return it == natives_.end() ? nullptr : it->second->w.data();
}

void NativeControls::apply(const std::vector<ControlState>& controls, int top_offset) {
    // All widgets hang directly on the host, so a new offset moves each of them. They are then
    // updated as if new, because their own rectangles did not change.
    bool moved = top_offset != top_;
    top_ = top_offset;
    std::vector<HWND> order;
    std::set<HWND> seen;
    HWND focus = nullptr;
    bool restack = false;
    for (const ControlState& s : controls) {
        auto it = natives_.find(s.hwnd);
        bool fresh = false;
        // A new widget is needed when the handle now names another kind of control, when the
        // widget is gone, or when a style bit changed that it was built for.
        if (it != natives_.end() &&
            (it->second->kind != s.kind || !it->second->w || ((it->second->shown.style ^ s.style) & built_from(s.kind)))) {
            if (it->second->w) {
                // Hidden at once but deleted later, as one of the widget's own handlers may still
                // be running.
                it->second->w->hide();
                it->second->w->deleteLater();
            }
            natives_.erase(it);
            it = natives_.end();
        }
        if (it == natives_.end()) {
            auto n = std::make_unique<Native>();
            n->hwnd = s.hwnd;
            n->kind = s.kind;
            create(*n, s);
            it = natives_.emplace(s.hwnd, std::move(n)).first;
            fresh = true;
        }
        // Filled and placed before it is shown, so a new widget never appears empty or in the
        // wrong spot.
        update(*it->second, s, fresh || moved);
        if (fresh) {
            it->second->w->show();
            restack = true;
        }
        order.push_back(s.hwnd);
        seen.insert(s.hwnd);
        if (s.focused) focus = s.hwnd;
    }
    for (auto it = natives_.begin(); it != natives_.end();) {
        // Whatever the model no longer lists, destroyed or just hidden, loses its widget. It gets
        // a new one if it comes back.
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second->w) {
            it->second->w->hide();
            it->second->w->deleteLater();
        }
        it = natives_.erase(it);
    }
    if (restack || order != order_) {
        // The controls come bottom first, so raising one after the other leaves the last on top.
        // This is done only after a change of order or for a new widget.
        for (HWND h : order) natives_[h]->w->raise();
        for (HWND h : order)
            if (natives_[h]->kind == NativeKind::GroupBox) natives_[h]->w->lower();  // under what it holds
        order_ = order;
    }
    // Qt's focus follows the model's (not while a pop-up of the screen is open).
    if (!QApplication::activePopupWidget()) {
        // With no native control focused, the focus goes to the host, which then receives the keys
        // itself.
        QWidget* want = focus ? natives_[focus]->w.data() : host_;
        QWidget* real = want;
        while (real && real->focusProxy()) real = real->focusProxy();
        // The focus is set when the model moved it or when Qt has it elsewhere, and otherwise left
        // alone. The comparison uses the end of the proxy chain, as that is the widget Qt reports.
        if (real && (focus != focus_ || host_->window()->focusWidget() != real)) want->setFocus(Qt::OtherFocusReason);
    }
    // Remembered even while a pop-up is open. The focus left out then is caught up by the
    // comparison with focusWidget in a later round.
    focus_ = focus;
}

// Makes the widget and connects the user's actions; the values come from the update that follows.
// The handlers keep the window handle and look the entry up each time, because it may have been
// replaced or removed by the time they run.
void NativeControls::create(Native& n, const ControlState& s) {
    HWND h = n.hwnd;
    QWidget* w = nullptr;
    // A line edit placing caret and selection with the mouse.
    auto hook = [this, h](LineEdit* e) {
        e->placed = [this, h, e] {
            auto it = natives_.find(h);
            if (it == natives_.end()) return;
            int anchor, caret;
            // The widget's positions are turned into the model's by the table of the text shown at
            // this moment.
            selection_of(e, it->second->text, anchor, caret);
            placed(*it->second, h, anchor, caret);
        };
    };
    switch (s.kind) {
        case NativeKind::Label: {
            auto* l = new Label;
            l->setParent(host_);
            // Otherwise Qt could take a text with angle brackets for markup and show it formatted.
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case NativeKind::PushButton: {
            auto* b = new PushButton;
            b->setParent(host_);
            b->setAutoDefault(false);
            w = b;
            break;
        }
        case NativeKind::CheckBox: {
            if (s.style & BS_PUSHLIKE) {
                w = push_like(host_);
                break;
            }
            auto* b = new CheckBox;
            b->setParent(host_);
            DWORD t = s.style & BS_TYPEMASK;
            // Without it Qt would not offer the undetermined state that update may have to show.
            b->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
            w = b;
            break;
        }
        case NativeKind::RadioButton: {
            if (s.style & BS_PUSHLIKE) {
                w = push_like(host_);
                break;
            }
            auto* b = new RadioButton;
            b->setParent(host_);
            // All radio buttons share the host as parent, and Qt would treat them as one group.
            // The model has the real groups.
            b->setAutoExclusive(false);
            w = b;
            break;
        }
        case NativeKind::GroupBox:
            w = new QGroupBox(host_);
            break;
        case NativeKind::Edit: {
            auto* e = new LineEdit;
            e->setParent(host_);
            hook(e);
            w = e;
            break;
        }
        case NativeKind::MultiEdit: {
            auto* e = new PlainEdit;
            e->setParent(host_);
            e->placed = [this, h, e] {
                auto it = natives_.find(h);
                if (it == natives_.end()) return;
                // A text cursor knows both its ends, so unlike in a line edit the direction of the
                // selection need not be worked out.
                QTextCursor c = e->textCursor();
                const Shown& t = it->second->text;
                placed(*it->second, h, t.to_model(c.anchor()), t.to_model(c.position()));
            };
            // Mouse events of a scrolling widget arrive at its viewport. It therefore gets the
            // filter and the window handle too, by which eventFilter finds the entry.
            e->viewport()->installEventFilter(this);
            e->viewport()->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
            // Scrolled by the user (its scroll bars, the wheel): the model's edit scrolls as by
            // its own scroll bar, telling the program (EN_VSCROLL, EN_HSCROLL); its first
            // visible line follows.
            for (QScrollBar* bar : {e->verticalScrollBar(), e->horizontalScrollBar()}) {
                const bool vertical = bar == e->verticalScrollBar();
                // Qt reports an action of the user before the value changes. The note made here
                // lets the next handler tell it from a change that came from layout or a moving
                // cursor.
                QObject::connect(bar, &QAbstractSlider::actionTriggered, e, [this, h](int) {
                    auto it = natives_.find(h);
                    if (it != natives_.end() && !it->second->applying) it->second->scrolled = true;
                });
                QObject::connect(bar, &QAbstractSlider::valueChanged, e, [this, h, e, vertical](int v) {
                    auto it = natives_.find(h);
                    if (it == natives_.end() || it->second->applying || !it->second->scrolled) return;
                    it->second->scrolled = false;
                    // Upright the model counts its lines, and the block at the top left corner
                    // gives that number, whereas the bar counts wrapped lines too. Sideways the
                    // bar's value is passed on as it is.
                    int at = vertical ? e->cursorForPosition(QPoint(0, 0)).blockNumber() : v;
                    // Noted as already shown, so the same line coming back from the model does not
                    // move the widget again.
                    if (vertical) it->second->shown.top = at;
                    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
                    run_on_owner(h, [h, msg, at] {
                        // The position travels in 16 bits of the message, so it is limited to what
                        // fits as a positive number.
                        SendMessage(h, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(std::clamp(at, 0, 0x7FFF))), 0);
                    });
                    changed();
                });
            }
            w = e;
            break;
        }
        case NativeKind::List: {
            auto* l = new QListWidget(host_);
            l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            // Also for lists with a single selection: the widget only displays what the model
            // selected and must be able to show any combination.
            l->setSelectionMode((s.style & LBS_NOSEL) ? QAbstractItemView::NoSelection : QAbstractItemView::ExtendedSelection);
            l->setVerticalScrollBarPolicy((s.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            l->setTextElideMode(Qt::ElideNone);  // a line longer than the list is clipped at its edge
            n.delegate = new ItemHeight(l);
            l->setItemDelegate(n.delegate);
            l->viewport()->installEventFilter(this);
            l->viewport()->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
            // Scrolled on the screen: the model's first visible item follows.
            QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, l, [this, h](int v) {
                auto it = natives_.find(h);
                // A list with columns scrolls sideways, and its position is handled by the
                // horizontal bar below.
                if (it == natives_.end() || it->second->applying || it->second->shown.column_width) return;
                // The bar counts in items, so its value is the first visible item. It is noted as
                // shown before the model hears of it, or the answer would push it again.
                it->second->shown.top = v;
                run_on_owner(h, [h, v] { SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(v), 0); });
                changed();
            });
            if (s.style & LBS_MULTICOLUMN) {
                // Columns filled top to bottom, then left to right, scrolled sideways by columns.
                l->setFlow(QListView::TopToBottom);
                l->setWrapping(true);
                l->setResizeMode(QListView::Adjust);
                l->setUniformItemSizes(true);
                l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                l->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
                QObject::connect(l->horizontalScrollBar(), &QScrollBar::valueChanged, l, [this, h](int v) {
                    auto it = natives_.find(h);
                    if (it == natives_.end() || it->second->applying) return;
                    int width = std::max(1, it->second->shown.column_width);
                    // Rounds to the nearest column: at a width of 80 the position 110 gives column
                    // 1 and 130 gives column 2.
                    int column = (v + width / 2) / width;
                    run_on_owner(h, [h, column] {
                        SendMessage(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(column)), 0);
                    });
                    changed();
                });
            }
            w = l;
            break;
        }
        case NativeKind::Combo: {
            if (simple_combo(s)) {
                auto* c = new SimpleCombo(host_);
                n.delegate = new ItemHeight(c->list);
                c->list->setItemDelegate(n.delegate);
                // The field and the list are separate widgets inside the box, so each needs the
                // filter and the handle for eventFilter to find the entry.
                c->edit->installEventFilter(this);
                c->edit->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
                hook(c->edit);
                c->list->viewport()->installEventFilter(this);
                c->list->viewport()->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
                // Its list scrolled on the screen: the model's first item follows.
                QObject::connect(c->list->verticalScrollBar(), &QScrollBar::valueChanged, c, [this, h](int v) {
                    auto it = natives_.find(h);
                    if (it == natives_.end() || it->second->applying) return;
                    it->second->shown.top = v;
                    run_on_owner(h, [h, v] { SendMessage(h, CB_SETTOPINDEX, static_cast<WPARAM>(v), 0); });
                    changed();
                });
                w = c;
                break;
            }
            auto* c = new Combo;
            c->setParent(host_);
            // Two types have an edit field that reports its caret; a drop-down list only shows the
            // chosen item.
            if ((s.style & 3) != CBS_DROPDOWNLIST) {
                auto* e = new LineEdit;
                c->setLineEdit(e);
                e->setFocusPolicy(Qt::NoFocus);
                e->setAttribute(Qt::WA_InputMethodEnabled, false);
                e->installEventFilter(this);
                e->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
                hook(e);
            }
            // Opened on the screen: CBN_DROPDOWN first, and the list as the program has it then.
            c->opening = [this, h] {
                // The focus moves before the list opens, as with a click. It stays where it is
                // when the box or its own edit field already has it.
                run_on_owner(h, [h] {
                    HWND f = GetFocus();
                    if (f != h && !IsChild(h, f)) SetFocus(h);
                    SendMessage(h, CB_SHOWDROPDOWN, TRUE, 0);
                });
                auto it = natives_.find(h);
                if (it == natives_.end()) return;
                it->second->chosen = false;
                // Set before the refresh, so that update sees no change of the dropped state and
                // does not try to open the list that is about to open anyway.
                it->second->shown.dropped = true;
                refresh_combo(*it->second);
            };
            // Closed: by a choice (activated follows at once) or without one.
            c->closed = [this, h, c] {
                // The pop-up is hidden before activated arrives. Waiting for the next turn of the
                // event loop lets a choice set chosen first. With the combo box as context the
                // call is dropped if the box is deleted meanwhile.
                QTimer::singleShot(0, c, [this, h] {
                    auto it = natives_.find(h);
                    if (it == natives_.end()) return;
                    bool chosen = it->second->chosen;
                    it->second->chosen = false;
                    it->second->shown.dropped = false;
                    if (chosen) return;
                    run_on_owner(h, [h] {
                        // The program may have closed its list already, and then no cancel must be
                        // told.
                        if (!SendMessage(h, CB_GETDROPPEDSTATE, 0, 0)) return;
                        if (HWND parent = GetParent(h))
                            SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_SELENDCANCEL),
                                        reinterpret_cast<LPARAM>(h));
                        // The parent hears of the cancel before the list closes, in the order
                        // Windows uses.
                        SendMessage(h, CB_SHOWDROPDOWN, FALSE, 0);
                    });
                    changed();
                });
            };
            // The open list's own keys move its highlight; the arrows move the model's selection with it.
            c->view()->installEventFilter(this);
            c->view()->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
            // This signal comes only from the user's choice and not from the setCurrentIndex in
            // update.
            QObject::connect(c, &QComboBox::activated, c, [this, h](int index) {
                auto it = natives_.find(h);
                if (it == natives_.end()) return;
                it->second->chosen = true;
                // No real index equals INT_MIN, so the next update sees a difference even if the
                // program kept its old item.
                it->second->shown.selected = {INT_MIN};  // the model's choice comes back
                it->second->shown.dropped = false;
                run_on_owner(h, [h, index] { zrm::driver::choose(h, index); });
                changed();
            });
            w = c;
            break;
        }
        case NativeKind::ScrollBar: {
            auto* b = new QScrollBar((s.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, host_);
            // Scroll messages go to the parent, with the bar's handle, as a scroll bar control
            // sends them. The direction is read from the model's style at that time.
            auto send = [h](int code, int pos) {
                run_on_owner(h, [h, code, pos] {
                    HWND owner = GetParent(h);
                    if (!owner) return;
                    UINT msg = (GetWindowLong(h, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                    SendMessage(owner, msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
                });
                changed();
            };
            QObject::connect(b, &QScrollBar::actionTriggered, b, [this, h, b, send](int action) {
                auto it = natives_.find(h);
                if (it == natives_.end() || it->second->applying) return;
                int code = -1;
                switch (action) {
                    // The codes for up and down have the same numbers as those for left and right,
                    // so one table serves both directions.
                    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
                    default: return;
                }
                it->second->scrolled = true;
                // The widget has moved itself, but the program may refuse to scroll or go
                // elsewhere. The impossible value makes the next update put the bar where the
                // model has it.
                it->second->shown.pos = INT_MIN;  // the position shown is the model's
                // Only the thumb codes carry a position; the others give 0.
                send(code, code == SB_THUMBTRACK ? b->sliderPosition() : 0);
            });
            QObject::connect(b, &QScrollBar::sliderReleased, b, [this, h, b, send] {
                auto it = natives_.find(h);
                if (it == natives_.end()) return;
                // Cleared here, because the end of a drag sends its own SB_ENDSCROLL below and the
                // mouse handling must not add a second one.
                it->second->scrolled = false;
                it->second->shown.pos = INT_MIN;
                // The final position goes first and the end of scrolling after it, the order a
                // program expects from a drag.
                send(SB_THUMBPOSITION, b->sliderPosition());
                send(SB_ENDSCROLL, 0);
            });
            w = b;
            break;
        }
        case NativeKind::Progress: {
            auto* p = new ProgressBar(host_);
            p->setTextVisible(false);
            p->setOrientation((s.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
            w = p;
            break;
        }
        case NativeKind::ListView:
        case NativeKind::TreeView: {
            auto* t = new ModelItemView(host_);
            bool list = s.kind == NativeKind::ListView;
            // One class serves both views. This flag decides whether lines and buttons are drawn
            // and whether images get extra room.
            t->tree = !list;
            t->setItemDelegate(new RowPictures(t));
            t->setRootIsDecorated(!list);
            t->setUniformRowHeights(true);
            // As for list boxes, the selection is only displayed here, so the mode has to allow
            // any the model may have.
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
            t->setAllColumnsShowFocus(list);
            t->setHeaderHidden(!list);
            // Qt would widen the last column to fill the view, and the widths would no longer be
            // the model's.
            t->header()->setStretchLastSection(false);
            // A tree's one column is as wide as its labels, scrolled sideways when wider than the tree.
            if (!list) t->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
            t->viewport()->installEventFilter(this);
            t->viewport()->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
            if (list) {
                // A header click is the list's column click; a resized column the divider dragged.
                QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [this, h](int col) {
                    run_on_owner(h, [h, col] { zrm::driver::click_column(h, col); });
                    changed();
                });
                QObject::connect(t->header(), &QHeaderView::sectionResized, t, [this, h](int col, int, int width) {
                    auto it = natives_.find(h);
                    if (it == natives_.end() || it->second->applying) return;
                    // The new width is noted as shown, so the model's answer does not resize the
                    // section while the user still drags it.
                    if (static_cast<size_t>(col) < it->second->shown.widths.size()) it->second->shown.widths[static_cast<size_t>(col)] = width;
                    run_on_owner(h, [h, col, width] { zrm::driver::drag_divider(h, col, width); });
                    changed();
                });
            }
            // Scrolled on the screen: the model's first row follows.
            QObject::connect(t->verticalScrollBar(), &QScrollBar::valueChanged, t, [this, h](int v) {
                auto it = natives_.find(h);
                if (it == natives_.end() || it->second->applying) return;
                // The view scrolls by rows, so the bar's value is the index of the first visible
                // row in a list, and of the first visible item in a tree.
                it->second->shown.top = v;
                run_on_owner(h, [h, v] { SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, v), 0); });
                changed();
            });
            w = t;
            break;
        }
        case NativeKind::DateTime: {
            auto* d = new QDateTimeEdit(host_);
            QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, [this, h](const QDateTime& v) {
                auto it = natives_.find(h);
                if (it == natives_.end() || it->second->applying) return;
                SYSTEMTIME st{};
                st.wYear = static_cast<WORD>(v.date().year());
                st.wMonth = static_cast<WORD>(v.date().month());
                st.wDay = static_cast<WORD>(v.date().day());
                st.wHour = static_cast<WORD>(v.time().hour());
                st.wMinute = static_cast<WORD>(v.time().minute());
                st.wSecond = static_cast<WORD>(v.time().second());
                // Six numbers never equal an empty vector, so the next update sets the model's
                // date again, even one the program corrected or kept.
                it->second->shown.when.clear();  // the model's value comes back
                run_on_owner(h, [h, st] { zrm::driver::choose_date(h, st); });
                changed();
            });
            w = d;
            break;
        }
    }
    n.w = w;
    w->setProperty("zrm_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
    w->setFocusPolicy(Qt::NoFocus);  // the model moves the focus
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    // A right press is left to the mouse handling, which passes it to the model, and Qt opens no
    // menu for it.
    w->setContextMenuPolicy(Qt::PreventContextMenu);
    if (s.kind == NativeKind::Label || s.kind == NativeKind::GroupBox || s.kind == NativeKind::Progress)
        w->setAttribute(Qt::WA_TransparentForMouseEvents);  // the window's own mouse handling finds the control
    // The filter on the widget itself is needed besides those on the inner parts, since keys and
    // the mouse may reach either.
    w->installEventFilter(this);
}

namespace {

// The state images, images and own check boxes a list or tree view shows.
void take_pictures(ModelItemView& t, const ControlState& s) {
    // A picture that cannot be made becomes a null image and is not left out, so the indexes
    // stored with the rows still fit.
    t.states.clear();
    t.images.clear();
    for (const ControlImage& c : s.state_images) t.states.push_back(picture_of(c));
    for (const ControlImage& c : s.images) t.images.push_back(picture_of(c));
    t.own_checks = s.own_checks;
}

}  // namespace

// Brings one widget in step with the model by pushing only the fields that changed since the last
// time. The order within a kind matters: content first, then selection, then scroll position,
// because new content resets the other two in the widget.
void NativeControls::update(Native& n, const ControlState& s, bool fresh) {
    QWidget* w = n.w;
    if (!w) return;
    // A copy, since the end of this method needs the former values to decide what to remember.
    const ControlState old = n.shown;
    // Compares one field of the old and new state, named by a member pointer. A fresh widget
    // counts as different in all of them.
    auto differs = [&](auto ControlState::*m) { return fresh || !(old.*m == s.*m); };
    // This silences only the widget's own signals. Scroll bars, headers and selection models are
    // objects of their own and are covered by applying or by further blockers.
    QSignalBlocker block(w);
    n.applying = true;

    if (differs(&ControlState::rect) || fresh) {
        // A control of no size still gets one pixel each way. The combo rule below turns a
        // rectangle 150 high into a field of 24 when that is the widget's own preferred height.
        int width = std::max<LONG>(1, s.rect.right - s.rect.left), height = std::max<LONG>(1, s.rect.bottom - s.rect.top);
        // A drop-down combo box's rectangle holds its open list: the field is as high as it needs.
        if (s.kind == NativeKind::Combo && (s.style & 3) != CBS_SIMPLE)
            height = std::min(height, std::max(w->sizeHint().height(), 1));
        // The rectangle is in the model's client area, and top_ moves it to where that area begins
        // in the host.
        w->setGeometry(s.rect.left, s.rect.top + top_, width, height);
    }
    if (differs(&ControlState::enabled)) w->setEnabled(s.enabled);
    if (differs(&ControlState::font)) w->setFont(font_of(s.font));
    if (differs(&ControlState::has_text_colour) || differs(&ControlState::text_colour) ||
        differs(&ControlState::has_back_colour) || differs(&ControlState::back_colour)) {
        // Starts from an empty palette, so a colour the program no longer gives returns to the
        // standard.
        QPalette p;
        // Entry fields and lists use other palette roles for text and background than labels and
        // buttons, so the same colour has to go to the role the widget reads.
        bool field = s.kind == NativeKind::Edit || s.kind == NativeKind::MultiEdit || s.kind == NativeKind::List ||
                     s.kind == NativeKind::Combo;
        if (s.has_text_colour) {
            p.setColor(field ? QPalette::Text : QPalette::WindowText, colour(s.text_colour));
            p.setColor(QPalette::ButtonText, colour(s.text_colour));
        }
        if (s.has_back_colour) {
            p.setColor(field ? QPalette::Base : QPalette::Window, colour(s.back_colour));
            p.setColor(QPalette::Button, colour(s.back_colour));
        }
        // A disabled text in the system's grey text colour, as the model draws
        // it: the style's own light grey vanishes on the programs' grey dialogs.
        const QColor grey = colour(GetSysColor(COLOR_GRAYTEXT));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(QPalette::Disabled, role, grey);
        // The bar paints itself, so its colours go to its own members and not into a palette.
        if (s.kind == NativeKind::Progress) {
            static_cast<ProgressBar*>(w)->set_colours(s.has_text_colour, colour(s.text_colour), s.has_back_colour,
                                                     colour(s.back_colour));
        } else {
            w->setPalette(p);
            // Fields fill their base colour themselves. The others have to be told to paint a
            // background, and only when the program gave one.
            w->setAutoFillBackground(s.has_back_colour && !field);
        }
    }

    switch (s.kind) {
        case NativeKind::Label: {
            auto* l = static_cast<QLabel*>(w);
            // The style counts as well, because SS_NOPREFIX decides whether an '&' is text or a
            // mark.
            if (differs(&ControlState::text) || differs(&ControlState::style)) {
                l->setText((s.style & SS_NOPREFIX) ? to_screen(s.text) : without_prefixes(s.text));
                static_cast<Label*>(l)->set_marked((s.style & SS_NOPREFIX) ? QString() : to_screen(s.text));
            }
            if (differs(&ControlState::style)) {
                DWORD type = s.style & SS_TYPEMASK;
                Qt::Alignment a = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
                l->setAlignment(a | ((s.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
                // Simple texts and those without word wrap stay on one line.
                l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
                l->setFrameStyle((s.style & SS_SUNKEN) ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
            }
            break;
        }
        case NativeKind::PushButton: {
            auto* b = static_cast<PushButton*>(w);
            if (differs(&ControlState::text)) {
                b->setText(button_text(s.text));
                no_shortcut(b);
            }
            if (differs(&ControlState::default_button)) b->setDefault(s.default_button);
            // Called each time without asking differs, since focus and default frame are compared
            // inside.
            b->set_marks(s.focused, s.default_button);
            break;
        }
        case NativeKind::CheckBox: {
            if (s.style & BS_PUSHLIKE) {
                show_push_like(static_cast<PushButton*>(w), s, differs(&ControlState::text), differs(&ControlState::check));
                break;
            }
            auto* b = static_cast<CheckBox*>(w);
            b->set_marks(s.focused, false);
            if (differs(&ControlState::text)) {
                b->setText(button_text(s.text));
                no_shortcut(b);
            }
            // With the text on the left the box belongs on the right, which Qt does by reversing
            // the layout direction.
            if (differs(&ControlState::style)) b->setLayoutDirection((s.style & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
            if (differs(&ControlState::check))
                b->setCheckState(s.check == BST_CHECKED ? Qt::Checked : s.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                                                      : Qt::Unchecked);
            break;
        }
        case NativeKind::RadioButton: {
            if (s.style & BS_PUSHLIKE) {
                show_push_like(static_cast<PushButton*>(w), s, differs(&ControlState::text), differs(&ControlState::check));
                break;
            }
            auto* b = static_cast<RadioButton*>(w);
            b->set_marks(s.focused, false);
            if (differs(&ControlState::text)) {
                b->setText(button_text(s.text));
                no_shortcut(b);
            }
            if (differs(&ControlState::style)) b->setLayoutDirection((s.style & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
            if (differs(&ControlState::check)) b->setChecked(s.check == BST_CHECKED);
            break;
        }
        case NativeKind::GroupBox:
            if (differs(&ControlState::text)) static_cast<QGroupBox*>(w)->setTitle(button_text(s.text));
            break;
        case NativeKind::Edit: {
            auto* e = static_cast<QLineEdit*>(w);
            // Kept for below: setText moves the cursor to the end, so a new text needs its
            // selection set again even when the positions are the same.
            bool text = differs(&ControlState::text);
            if (text) {
                n.text = shown_text(s.text, false);
                e->setText(n.text.text);
            }
            if (differs(&ControlState::read_only)) e->setReadOnly(s.read_only);
            if (differs(&ControlState::style))
                e->setAlignment((s.style & ES_RIGHT) ? Qt::AlignRight : (s.style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
            if (text || differs(&ControlState::sel_start) || differs(&ControlState::sel_end)) show_selection(e, n.text, s);
            break;
        }
        case NativeKind::MultiEdit: {
            auto* e = static_cast<QPlainTextEdit*>(w);
            bool text = differs(&ControlState::text);
            if (text) {
                n.text = shown_text(s.text, true);
                // setPlainText goes back to the top, so both scroll positions are taken before and
                // set again after it.
                int v = e->verticalScrollBar()->value(), hv = e->horizontalScrollBar()->value();
                e->setPlainText(n.text.text);
                e->verticalScrollBar()->setValue(v);
                e->horizontalScrollBar()->setValue(hv);
            }
            if (differs(&ControlState::read_only)) e->setReadOnly(s.read_only);
            if (differs(&ControlState::style)) {
                // Lines wrap only when the edit neither scrolls sideways by itself nor has a
                // horizontal scroll bar.
                bool wrap = !(s.style & (WS_HSCROLL | ES_AUTOHSCROLL));
                e->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                e->setVerticalScrollBarPolicy((s.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                e->setHorizontalScrollBarPolicy((s.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            }
            if (text || differs(&ControlState::sel_start) || differs(&ControlState::sel_end)) {
                QTextCursor c = e->textCursor();
                // The first call sets the anchor and the second moves only the caret. Both go
                // through the table, since each line break is two characters in the model and one
                // here.
                c.setPosition(n.text.to_screen(s.sel_start));
                c.setPosition(n.text.to_screen(s.sel_end), QTextCursor::KeepAnchor);
                e->setTextCursor(c);
            }
            // The program scrolled it (EM_LINESCROLL): the screen shows that line first.
            if (!fresh && differs(&ControlState::top)) {
                int v = 0;  // in shown lines: a wrapped line takes more than one
                for (QTextBlock b = e->document()->begin(); b.isValid() && b.blockNumber() < s.top; b = b.next())
                    v += std::max(1, b.lineCount());
                e->verticalScrollBar()->setValue(v);
            }
            break;
        }
        case NativeKind::List: {
            auto* l = static_cast<QListWidget*>(w);
            if (differs(&ControlState::item_height) && n.delegate) {
                n.delegate->height = s.item_height;
                // The view cannot know that the delegate now gives other heights, so it is told to
                // lay the items out again.
                l->doItemsLayout();
            }
            if (differs(&ControlState::tabs) && n.delegate) {
                n.delegate->tabs = s.tabs;
                l->viewport()->update();
            }
            bool items = differs(&ControlState::items);
            if (items) {
                // Clearing also drops selection, caret and scroll position. That is why items
                // forces each of them to be set again below.
                l->clear();
                for (const std::string& t : s.items) l->addItem(to_screen(t));
            }
            if (items || differs(&ControlState::selected) || differs(&ControlState::caret_item)) {
                QItemSelectionModel* m = l->selectionModel();
                // With the selection model silenced the view hears of no change, hence the
                // explicit repaint at the end of this block.
                QSignalBlocker mb(m);
                m->clearSelection();
                // The model's indexes are checked against the items in the widget before use.
                for (int i : s.selected)
                    if (i >= 0 && i < l->count()) m->select(l->model()->index(i, 0), QItemSelectionModel::Select);
                if (s.caret_item >= 0 && s.caret_item < l->count())
                    m->setCurrentIndex(l->model()->index(s.caret_item, 0), QItemSelectionModel::NoUpdate);
                l->viewport()->update();
            }
            // A list with columns gets a fixed grid of the model's column width and item height,
            // and scrolls by columns and not by items.
            if (s.style & LBS_MULTICOLUMN) {
                if (differs(&ControlState::column_width) || differs(&ControlState::item_height) || differs(&ControlState::rect))
                    l->setGridSize(QSize(std::max(1, s.column_width), std::max(1, s.item_height)));
                // The model's first column first (its rows: those of the model's client area).
                if (items || differs(&ControlState::top) || differs(&ControlState::column_width)) {
                    l->doItemsLayout();
                    // Counts the items that share the first one's left edge. It never falls below
                    // 1, so the division below holds for an empty list too.
                    int rows = 1;  // as the screen lays them out: the first item of the second column
                    while (rows < l->count() && l->visualItemRect(l->item(rows)).x() == l->visualItemRect(l->item(0)).x()) ++rows;
                    // With 10 rows to a column, a first item of 20 and columns 80 wide the
                    // position is 20 / 10 * 80 = 160.
                    l->horizontalScrollBar()->setValue(s.top / rows * std::max(1, s.column_width));
                }
            } else if (items || differs(&ControlState::top)) {
                l->verticalScrollBar()->setValue(s.top);
            }
            break;
        }
        case NativeKind::Combo: {
            if (simple_combo(s)) {
                auto* c = static_cast<SimpleCombo*>(w);
                if (differs(&ControlState::field_height)) {
                    c->field = s.field_height;
                    // The widget's size did not change, so Qt sends no resize event. This one
                    // makes the box divide itself again with the new field height.
                    QResizeEvent re(c->size(), c->size());
                    QCoreApplication::sendEvent(c, &re);
                }
                if (differs(&ControlState::item_height) && n.delegate) {
                    n.delegate->height = s.item_height;
                    c->list->doItemsLayout();
                }
                bool items = differs(&ControlState::items);
                if (items) {
                    c->list->clear();
                    for (const std::string& t : s.items) c->list->addItem(to_screen(t));
                }
                if (items || differs(&ControlState::selected)) {
                    QSignalBlocker lb(c->list);
                    QSignalBlocker mb(c->list->selectionModel());
                    c->list->clearSelection();
                    // A simple combo box has at most one chosen item, and -1 leaves none marked.
                    int cur = s.selected.empty() ? -1 : s.selected.front();
                    if (cur >= 0 && cur < c->list->count()) {
                        c->list->selectionModel()->setCurrentIndex(c->list->model()->index(cur, 0), QItemSelectionModel::ClearAndSelect);
                    }
                    c->list->viewport()->update();
                }
                if (items || differs(&ControlState::top)) c->list->verticalScrollBar()->setValue(s.top);
                // The field's text is pushed again after a new list or choice, as both may change
                // what it shows.
                bool text = items || differs(&ControlState::text) || differs(&ControlState::selected);
                if (text) {
                    n.text = shown_text(s.text, false);
                    c->edit->setText(n.text.text);
                }
                if (text || differs(&ControlState::sel_start) || differs(&ControlState::sel_end)) show_selection(c->edit, n.text, s);
                break;
            }
            auto* c = static_cast<Combo*>(w);
            // Only a drop-down list marks its focus with the rectangle; where there is an edit
            // field its caret shows it.
            c->set_marks(s.focused && (s.style & 3) == CBS_DROPDOWNLIST, false);
            // While the list is open the user is moving in it, so items and current index are left
            // alone. The end of this method sees to it that they are pushed later.
            bool open = c->popup_open();
            bool items = differs(&ControlState::items);
            if (items && !open) {
                c->clear();
                for (const std::string& t : s.items) c->addItem(to_screen(t));
            }
            if ((items || differs(&ControlState::selected)) && !open)
                c->setCurrentIndex(s.selected.empty() ? -1 : s.selected.front());
            if (QLineEdit* e = c->lineEdit()) {
                // Clearing the items or setting the index makes Qt change the field by itself, so
                // the model's text and selection have to follow.
                bool text = items || differs(&ControlState::text) || differs(&ControlState::selected);
                if (text) {
                    n.text = shown_text(s.text, false);
                    e->setText(n.text.text);
                }
                if (text || differs(&ControlState::sel_start) || differs(&ControlState::sel_end)) show_selection(e, n.text, s);
            }
            // The program opened or closed the list (CB_SHOWDROPDOWN, F4, the focus leaving).
            if (!fresh && s.dropped != old.dropped && s.dropped != open) {
                // quiet keeps opening and closed from telling the model what it has just done
                // itself.
                c->quiet = true;
                if (s.dropped) c->showPopup();
                else c->hidePopup();
                c->quiet = false;
            }
            break;
        }
        case NativeKind::ScrollBar: {
            auto* b = static_cast<QScrollBar*>(w);
            if (differs(&ControlState::min) || differs(&ControlState::max) || differs(&ControlState::page)) {
                // The model's range includes the page while Qt's maximum is the highest position.
                // A range of 0 to 99 with a page of 10 ends at 99 - 10 + 1 = 90.
                int top = s.page > 0 ? std::max(s.min, s.max - s.page + 1) : s.max;
                b->setRange(s.min, top);
                b->setPageStep(std::max(1, s.page));
                b->setSingleStep(1);
            }
            // During a drag the box belongs to the user. Otherwise the widget's own value is
            // compared as well, since it may have moved without the model following.
            if (!b->isSliderDown() && (differs(&ControlState::pos) || b->value() != s.pos)) b->setValue(s.pos);
            break;
        }
        case NativeKind::Progress: {
            auto* p = static_cast<QProgressBar*>(w);
            // A maximum below the minimum would be no range, so it is raised to the minimum.
            if (differs(&ControlState::min) || differs(&ControlState::max)) p->setRange(s.min, std::max(s.min, s.max));
            if (differs(&ControlState::pos)) p->setValue(s.pos);
            break;
        }
        case NativeKind::ListView: {
            auto* t = static_cast<ModelItemView*>(w);
            // Without this, setting a width here would look like the user dragging a divider and
            // go back to the model.
            QSignalBlocker hb(t->header());
            bool pictures = differs(&ControlState::state_images) || differs(&ControlState::images) || differs(&ControlState::own_checks);
            if (pictures) take_pictures(*t, s);
            if (differs(&ControlState::columns) || differs(&ControlState::formats)) {
                QStringList labels;
                for (const std::string& c : s.columns) labels << to_screen(c);
                // At least one column, to match the rows, which have one cell even when the model
                // has no columns.
                t->setColumnCount(std::max<int>(1, static_cast<int>(s.columns.size())));
                t->setHeaderLabels(labels);
            }
            if (differs(&ControlState::widths))
                for (size_t c = 0; c < s.widths.size(); ++c) t->header()->resizeSection(static_cast<int>(c), s.widths[c]);
            if (differs(&ControlState::header_visible)) t->setHeaderHidden(!s.header_visible);
            if (differs(&ControlState::sort_header)) t->header()->setSectionsClickable(s.sort_header);
            // Alignment and pictures are stored in the rows themselves, so a change of either
            // rebuilds them just as new texts do.
            bool rows = differs(&ControlState::cells) || differs(&ControlState::formats) || differs(&ControlState::row_states) ||
                        differs(&ControlState::row_images) || pictures;
            if (rows) {
                t->clear();
                // The rows are gathered first and added in one call, so the view takes them in at
                // once and not row by row.
                QList<QTreeWidgetItem*> items;
                for (size_t k = 0; k < s.cells.size(); ++k) {
                    const auto& r = s.cells[k];
                    auto* it = new QTreeWidgetItem;
                    if (k < s.row_states.size()) it->setData(0, kStateRole, s.row_states[k]);
                    if (k < s.row_images.size()) it->setData(0, kImageRole, s.row_images[k]);
                    for (size_t c = 0; c < r.size(); ++c) {
                        it->setText(static_cast<int>(c), to_screen(r[c]));
                        int f = c < s.formats.size() ? s.formats[c] : 0;
                        it->setTextAlignment(static_cast<int>(c), (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
                    }
                    items << it;
                }
                t->addTopLevelItems(items);
            }
            if (rows || differs(&ControlState::selected) || differs(&ControlState::caret_item)) {
                QItemSelectionModel* m = t->selectionModel();
                QSignalBlocker mb(m);
                m->clearSelection();
                // Each selected row is marked across all columns. The caret is then set with
                // NoUpdate, which leaves this selection as it is.
                int cols = t->columnCount();
                for (int i : s.selected)
                    if (i >= 0 && i < t->topLevelItemCount())
                        m->select(QItemSelection(t->model()->index(i, 0), t->model()->index(i, cols - 1)), QItemSelectionModel::Select);
                if (s.caret_item >= 0 && s.caret_item < t->topLevelItemCount())
                    m->setCurrentIndex(t->model()->index(s.caret_item, 0), QItemSelectionModel::NoUpdate);
                t->viewport()->update();
            }
            // The rebuilt rows begin at the top, so the position is set again after them.
            if (rows || differs(&ControlState::top)) t->verticalScrollBar()->setValue(s.top);
            break;
        }
        case NativeKind::TreeView: {
            auto* t = static_cast<ModelItemView*>(w);
            bool pictures = differs(&ControlState::state_images) || differs(&ControlState::images) || differs(&ControlState::own_checks);
            if (pictures) take_pictures(*t, s);
            if (differs(&ControlState::style)) {
                t->tv_style = s.style;
                // Root items have a column for their lines and button only with lines at the root.
                t->setRootIsDecorated((s.style & TVS_LINESATROOT) && (s.style & (TVS_HASLINES | TVS_HASBUTTONS)));
            }
            // An indent of 0 is no usable answer and leaves Qt's own.
            if (differs(&ControlState::indent) && s.indent > 0) t->setIndentation(s.indent);
            if (differs(&ControlState::tree) || pictures) {
                t->clear();
                // For rows of depth 0, 1, 1, 0 the third finds open cut back to the root, so it
                // becomes that root's second child. The fourth starts a new root.
                std::vector<QTreeWidgetItem*> open;  // the last item at each depth
                for (const TreeRow& r : s.tree) {
                    auto* it = new QTreeWidgetItem;
                    it->setText(0, to_screen(r.text));
                    it->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<quintptr>(r.item)));
                    it->setData(0, kStateRole, r.state);
                    it->setData(0, kImageRole, r.image);
                    it->setChildIndicatorPolicy(r.children ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
                    size_t d = static_cast<size_t>(std::max(0, r.depth));
                    // A depth that skips a level has no parent in open, and the row goes to the
                    // top level instead of reading past the end.
                    if (d == 0 || d > open.size()) t->addTopLevelItem(it);
                    else open[d - 1]->addChild(it);
                    open.resize(d);
                    open.push_back(it);
                }
                // Expanded as the model has them, parents first.
                QTreeWidgetItemIterator walk(t);
                // The iterator visits parents before their children, the order the rows were
                // gathered in. Item k of the walk is therefore row k of the model.
                size_t k = 0;
                for (; *walk && k < s.tree.size(); ++walk, ++k) (*walk)->setExpanded(s.tree[k].expanded);
            }
            if (differs(&ControlState::tree) || differs(&ControlState::caret)) {
                QItemSelectionModel* m = t->selectionModel();
                // Silenced while selection and caret are set, and for that reason the viewport is
                // repainted by hand at the end.
                QSignalBlocker mb(m);
                m->clearSelection();
                QTreeWidgetItemIterator walk(t);
                size_t k = 0;
                for (; *walk && k < s.tree.size(); ++walk, ++k) {
                    if (s.tree[k].selected) (*walk)->setSelected(true);
                    if (s.tree[k].item == s.caret) m->setCurrentIndex(t->indexFromItem(*walk), QItemSelectionModel::NoUpdate);
                }
                t->viewport()->update();
            }
            break;
        }
        case NativeKind::DateTime: {
            auto* d = static_cast<QDateTimeEdit*>(w);
            if (differs(&ControlState::format)) {
                // "h:mm tt" becomes "h:mm AP". The double letter has to be replaced first, or each
                // t of it would become an "A" of its own.
                QString f = to_screen(s.format).replace("tt", "AP").replace('t', "A");
                d->setDisplayFormat(f);
                // Day, month or year letters mean there is a date and so a calendar to drop down.
                // The small m of the minutes is not among them.
                bool date = s.format.find_first_of("dMy") != std::string::npos;
                d->setCalendarPopup(date);
            }
            // The size is checked because a handler may have emptied the value, and only a full
            // set of six numbers can be shown.
            if ((differs(&ControlState::when) || differs(&ControlState::format)) && s.when.size() == 6)
                d->setDateTime(QDateTime(QDate(s.when[0], s.when[1], s.when[2]), QTime(s.when[3], s.when[4], s.when[5])));
            if (differs(&ControlState::none)) d->setEnabled(s.enabled && !s.none);
            if (differs(&ControlState::calendar)) show_calendar(n, s);
            break;
        }
    }
    n.applying = false;
    // What is remembered should be what the widget really shows, and that is not always all of s.
    ControlState keep = s;
    // A drag of the scroll box keeps its own position until it ends.
    if (s.kind == NativeKind::ScrollBar && static_cast<QScrollBar*>(w)->isSliderDown()) keep.pos = old.pos;
    // The open list kept its old items and choice above. Remembering the old ones leaves the
    // difference standing, and the first update after closing pushes the new ones.
    if (s.kind == NativeKind::Combo && !simple_combo(s) && static_cast<Combo*>(w)->popup_open()) {
        keep.items = old.items;
        keep.selected = old.selected;
    }
    n.shown = keep;
}

// The user placed the caret or a selection in an edit (or a combo box's edit
// part): the model's edit gets the focus as a click gives it, and the selection.
void NativeControls::placed(Native& n, HWND h, int anchor, int caret) {
    // Remembered in order, as the model reports them. Without this the next update would set the
    // selection again and turn one made backwards around, with the caret at its end.
    n.shown.sel_start = std::min(anchor, caret);
    n.shown.sel_end = std::max(anchor, caret);
    run_on_owner(h, [h, anchor, caret] {
        // In a combo box the text belongs to the edit child, which is also the window that has to
        // get the focus. A box without one is left alone.
        HWND edit = class_is(h, "COMBOBOX") ? GetDlgItem(h, ZRM_COMBO_EDIT_ID) : h;
        if (!edit) return;
        zrm::driver::focus(edit);
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
    });
    changed();
}

// The model's month calendar opened, moved or closed: the screen's follows. A day
// clicked (or Enter) is the model's choice; closed without one, Escape to the model.
void NativeControls::show_calendar(Native& n, const ControlState& s) {
    auto* d = static_cast<QDateTimeEdit*>(n.w.data());
    HWND h = n.hwnd;
    // Anything but year, month and day means that the model has no open calendar.
    if (s.calendar.size() != 3) {
        if (n.calendar && n.calendar->isVisible()) {
            // Marks the hiding as the model's doing, so that hidden does not answer with Escape.
            n.quiet = true;
            n.calendar->hide();
            n.quiet = false;
        }
        return;
    }
    // Made at the first opening and kept for later ones. As a child of the picker it goes away
    // with it.
    if (!n.calendar) {
        auto* c = new CalendarPopup(d);
        n.calendar = c;
        auto choose = [this, h, c](QDate day) {
            auto it = natives_.find(h);
            // The picker may have been replaced meanwhile; only its present calendar may choose.
            if (it == natives_.end() || it->second->calendar != c) return;
            Native& m = *it->second;
            const std::vector<int>& t = m.shown.when;
            SYSTEMTIME st{};
            st.wYear = static_cast<WORD>(day.year());
            st.wMonth = static_cast<WORD>(day.month());
            st.wDay = static_cast<WORD>(day.day());
            // Picking a day changes the date only, so the time of day is carried over from the
            // value shown last.
            if (t.size() == 6) {
                st.wHour = static_cast<WORD>(t[3]);
                st.wMinute = static_cast<WORD>(t[4]);
                st.wSecond = static_cast<WORD>(t[5]);
            }
            // The popup is closed by the choice, and quiet keeps that from reaching the model as a
            // cancel first.
            m.quiet = true;
            c->hide();
            m.quiet = false;
            m.shown.when.clear();  // the model's value comes back
            // The calendar counts as closed from here on. If the model still has it open, the next
            // update sees three numbers again and shows it.
            m.shown.calendar.clear();
            run_on_owner(h, [h, st] { zrm::driver::choose_date(h, st); });
            changed();
        };
        QObject::connect(c, &QCalendarWidget::clicked, c, choose);
        QObject::connect(c, &QCalendarWidget::activated, c, choose);
        // The day moved on the screen: the model's calendar follows.
        QObject::connect(c, &QCalendarWidget::selectionChanged, c, [this, h, c] {
            auto it = natives_.find(h);
            // Changes made while update runs are the model's own and are not sent back.
            if (it == natives_.end() || it->second->calendar != c || it->second->applying) return;
            QDate day = c->selectedDate();
            // Noted as shown, so the same day reported by the model does not set the calendar
            // again.
            it->second->shown.calendar = {day.year(), day.month(), day.day()};
            SYSTEMTIME st{};
            st.wYear = static_cast<WORD>(day.year());
            st.wMonth = static_cast<WORD>(day.month());
            st.wDay = static_cast<WORD>(day.day());
            run_on_owner(h, [h, st] {
                if (auto cal = reinterpret_cast<HWND>(SendMessage(h, DTM_GETMONTHCAL, 0, 0)))
                    SendMessage(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
            });
        });
        c->hidden = [this, h, c] {
            auto it = natives_.find(h);
            // A hiding by the model or after a choice has quiet set. What is left is the user
            // closing the calendar without choosing.
            if (it == natives_.end() || it->second->calendar != c || it->second->quiet) return;
            it->second->shown.calendar.clear();
            run_on_owner(h, [h] {
                // Escape is sent only if the model still has its calendar open; otherwise the key
                // would reach the picker itself.
                if (SendMessage(h, DTM_GETMONTHCAL, 0, 0)) SendMessage(h, WM_KEYDOWN, VK_ESCAPE, 1);
            });
            changed();
        };
    }
    {
        // Setting the model's day must not look like the user moving it.
        QSignalBlocker b(n.calendar.data());
        n.calendar->setFont(d->font());
        n.calendar->setSelectedDate(QDate(s.calendar[0], s.calendar[1], s.calendar[2]));
    }
    if (!n.calendar->isVisible()) {
        n.calendar->adjustSize();
        // Placed directly under the picker at its left edge. Its size is settled before, while it
        // is still hidden.
        n.calendar->move(d->mapToGlobal(QPoint(0, d->height())));
        n.quiet = true;
        n.calendar->show();
        n.quiet = false;
        // The popup gets the focus, so that arrows, Enter and Escape work in it.
        n.calendar->setFocus(Qt::PopupFocusReason);
    }
}

// Reads the combo box anew between two rounds of gathering. The opening handler needs this, since
// the program may fill the list only when told that it drops down.
void NativeControls::refresh_combo(Native& n) {
    HWND h = n.hwnd;
    ControlState s;
    bool ok = false;
    // run_on_owner returns after the function has run, so it may write to these locals by
    // reference. For a window that is gone nothing runs and ok stays false.
    run_on_owner(h, [&] {
        NativeKind kind;
        if (!IsWindow(h) || !kind_of(h, kind) || kind != NativeKind::Combo) return;
        s = describe(h, GetAncestor(h, GA_ROOT), kind, nullptr);
        ok = true;
    });
    if (!ok) return;
    // z comes from gathering and is not known here. Font and dropped state are kept as shown, so
    // this update neither changes the font nor opens or closes the list.
    s.z = n.shown.z;
    s.font = n.shown.font;
    s.dropped = n.shown.dropped;
    update(n, s, false);
}

void NativeControls::forward_mouse(QWidget* from, QEvent* event) {
    auto* m = static_cast<QMouseEvent*>(event);
    QPointF at = from->mapTo(host_, m->position());
    // The event's position counts from the widget, but the host expects its own coordinates. A
    // copy is sent with the position converted and the rest unchanged.
    QMouseEvent copy(m->type(), at, m->scenePosition(), m->globalPosition(), m->button(), m->buttons(), m->modifiers());
    QCoreApplication::sendEvent(host_, &copy);
}

// Paste, copy and cut keys on an edit. The key itself has gone to the model
// (accelerators and subclassed controls see it); the model's edit keeps no
// clipboard, so the screen's clipboard is read or written here and the
// model's edit is changed through its own messages (EN_UPDATE and EN_CHANGE
// as for a paste).
void NativeControls::clipboard_key(HWND control, QEvent* event) {
    auto* k = static_cast<QKeyEvent*>(event);
    bool paste = k->matches(QKeySequence::Paste), copy = k->matches(QKeySequence::Copy), cut = k->matches(QKeySequence::Cut);
    if (!paste && !copy && !cut) return;
    QClipboard* board = QGuiApplication::clipboard();
    // The clipboard is read here on the calling thread, before the work on the window's own thread
    // begins.
    std::string in = paste && board ? to_model(board->text()) : std::string();
    std::string out;
    bool took = false;
    run_on_owner(control, [&] {
        // The focused window is asked for and not control, because in a combo box the text is in
        // the edit child.
        HWND f = GetFocus();
        if (!f || !class_is(f, "EDIT")) return;
        DWORD st = style_of(f);
        if (paste) {
            if (st & ES_READONLY) return;
            std::string text;
            if (st & ES_MULTILINE) {
                // Line breaks as the model's edit keeps them.
                for (size_t i = 0; i < in.size(); ++i) {
                    // "a\nb" and "a\rb" both become "a\r\nb", and a text that already has "\r\n"
                    // stays as it is.
                    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) text += '\r';
                    text += in[i];
                    if (in[i] == '\r' && (i + 1 >= in.size() || in[i + 1] != '\n')) text += '\n';
                }
            } else {
                text = in.substr(0, in.find_first_of("\r\n"));  // a single line takes the first line
            }
            // TRUE lets the paste be undone. With a selection the text replaces it, and without
            // one it is inserted at the caret.
            SendMessage(f, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
            return;
        }
        if (SendMessage(f, EM_GETPASSWORDCHAR, 0, 0)) return;  // a password is never copied
        DWORD a = 0, b = 0;
        SendMessage(f, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        // With nothing selected the clipboard keeps what it has.
        if (a >= b) return;
        std::string all(static_cast<size_t>(GetWindowTextLength(f)) + 1, '\0');
        // The buffer has room for the terminating zero; afterwards the string is cut to the number
        // of characters really copied.
        all.resize(static_cast<size_t>(std::max(0, GetWindowText(f, all.data(), static_cast<int>(all.size())))));
        // The selection is checked against the text actually read, since the two came from
        // separate calls.
        if (b > all.size()) return;
        out = all.substr(a, b - a);
        took = true;
        // A cut in a read-only edit copies the text and leaves it there.
        if (cut && !(st & ES_READONLY)) SendMessage(f, WM_CLEAR, 0, 0);
    });
    if (took && board) {
        // The screen's clipboard gets "\n" alone for a line break, so the '\r' of each pair is
        // dropped. A lone '\r' is kept.
        std::string plain;
        for (size_t i = 0; i < out.size(); ++i)
            if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) plain += out[i];
        board->setText(to_screen(plain));
    }
    changed();
}

// Sees events before the widgets do. True ends an event here, false lets the widget handle it as
// well, and each branch decides which of the two the model needs. The zrm_hwnd property leads from
// the widget, or an inner part of it, to the entry.
bool NativeControls::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    auto h = reinterpret_cast<HWND>(w->property("zrm_hwnd").value<quintptr>());
    auto it = natives_.find(h);
    if (it == natives_.end()) return false;
    NativeKind kind = it->second->kind;
    // An open list is a window of its own, and this is how its view is told from the field in the
    // host's window.
    if (kind == NativeKind::Combo && w->window() != host_->window()) {
        // The open list of a combo box takes its own keys and the mouse (Enter and Escape
        // end it); an arrow also moves the model's selection, as in its dropped list.
        if (event->type() != QEvent::KeyPress) return false;
        int k = static_cast<QKeyEvent*>(event)->key();
        UINT vk = k == Qt::Key_Up ? VK_UP : k == Qt::Key_Down ? VK_DOWN : k == Qt::Key_Home ? VK_HOME : k == Qt::Key_End ? VK_END : 0;
        // The filter still returns false below, so the open list moves its highlight while the
        // model moves its selection.
        if (vk) {
            run_on_owner(h, [h, vk] { SendMessage(h, WM_KEYDOWN, vk, 1); });
            changed();
        }
        // A typed letter searches the model's list as it searches the open one.
        std::string chars = to_model(static_cast<QKeyEvent*>(event)->text());
        // Characters below 0x20, such as those of Enter, Escape and Tab, are no search letters and
        // are left to the list.
        if (!vk && chars.size() == 1 && static_cast<unsigned char>(chars[0]) >= 0x20) {
            WPARAM ch = static_cast<unsigned char>(chars[0]);
            run_on_owner(h, [h, ch] { SendMessage(h, WM_CHAR, ch, 1); });
            changed();
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Keys never act on the widget: they are the window's, as the model's focus has them.
            QCoreApplication::sendEvent(host_, event);
            // The host has had the key by now. Only a press counts, or the release would paste a
            // second time.
            bool edit = kind == NativeKind::Edit || kind == NativeKind::MultiEdit || kind == NativeKind::Combo;
            if (edit && event->type() == QEvent::KeyPress) clipboard_key(h, event);
            return true;
        }
        case QEvent::ShortcutOverride:
            return true;  // as for the window itself: the widget claims no key
        case QEvent::Shortcut:
            return true;  // a group box's title mnemonic: the model's dialog has it
        case QEvent::Wheel: {
            // Lists, edits and trees scroll by themselves and tell the model through their scroll
            // bars.
            if (kind != NativeKind::Combo && kind != NativeKind::ScrollBar) return false;
            // The control's own WM_MOUSEWHEEL: the model scrolls or chooses, the widget does not.
            auto* e = static_cast<QWheelEvent*>(event);
            e->accept();
            int delta = e->angleDelta().y();
            // A wheel turned only sideways, or over a control disabled itself or through a parent,
            // is swallowed without effect.
            if (!delta || !enabled_chain(h)) return true;
            QPoint at = e->globalPosition().toPoint();
            // The distance travels as a signed 16-bit number in the high word: one notch down,
            // -120, arrives as 0xFF88. Larger values are cut to that range before.
            WPARAM wp = MAKEWPARAM(mouse_mods(e->modifiers()), static_cast<WORD>(static_cast<short>(std::clamp(delta, -32768, 32767))));
            // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates.
            LPARAM lp = MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
            run_on_owner(h, [h, wp, lp] { zrm::driver::mouse_input(h, WM_MOUSEWHEEL, wp, lp); });
            changed();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!enabled_chain(h)) {
                // In a window disabled under its modal dialog: the window's own handling (which
                // brings the dialog forward), never the control's.
                forward_mouse(w, event);
                return true;
            }
            if (kind == NativeKind::ListView || kind == NativeKind::TreeView) return tree_mouse(*it->second, watched, m);
            if (kind == NativeKind::DateTime && watched == it->second->w &&
                on_drop_button(static_cast<QDateTimeEdit*>(w), m->position().toPoint())) {
                // The model's button: it opens the calendar (or closes it), not the widget.
                if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
                    QPoint g = m->globalPosition().toPoint();
                    run_on_owner(h, [h, g] {
                        POINT p{g.x(), g.y()};
                        // The press is known in screen coordinates; the model converts it to the
                        // picker's own.
                        ScreenToClient(h, &p);
                        // Press and release are sent together, because the widget's own release is
                        // swallowed here and would never reach the model.
                        zrm::driver::mouse_input(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                        zrm::driver::mouse_input(h, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
                    });
                    changed();
                }
                return true;
            }
            // A move has no button of its own, so there the buttons being held decide.
            bool left = event->type() == QEvent::MouseMove ? (m->buttons() & Qt::LeftButton) != 0 : m->button() == Qt::LeftButton;
            if (!left) {
                // Other buttons are the model's own mouse messages.
                if (event->type() != QEvent::MouseMove || m->buttons() != Qt::NoButton) forward_mouse(w, event);
                return true;
            }
            switch (kind) {
                case NativeKind::PushButton:
                case NativeKind::CheckBox:
                case NativeKind::RadioButton:
                    // The button's own mouse messages; the widget only shows the pressed look.
                    forward_mouse(w, event);
                    return false;
                case NativeKind::Combo:
                case NativeKind::List: {
                    QListWidget* list = nullptr;
                    if (kind == NativeKind::List) list = static_cast<QListWidget*>(it->second->w.data());
                    else if (simple_combo(it->second->shown)) list = static_cast<SimpleCombo*>(it->second->w.data())->list;
                    // Events on the scroll bars, the frame or the field of a combo box are the
                    // widget's own; only the rows are handled here.
                    if (!list || watched != list->viewport()) return false;
                    if (kind == NativeKind::Combo) {
                        // A simple combo box's list: a press chooses the item.
                        int row = list->indexAt(m->position().toPoint()).row();
                        if (event->type() == QEvent::MouseButtonPress && row >= 0) {
                            it->second->shown.selected = {INT_MIN};
                            run_on_owner(h, [h, row] { zrm::driver::choose(h, row); });
                            changed();
                        }
                        // The widget never selects by itself; its mark follows when the model's
                        // choice comes back.
                        return true;
                    }
                    int row = list->indexAt(m->position().toPoint()).row();
                    UINT mods = mouse_mods(m->modifiers());
                    if (event->type() == QEvent::MouseButtonPress) {
                        it->second->shown.selected = {INT_MIN};  // the model's selection comes back
                        run_on_owner(h, [h, row, mods] {
                            // A press below the last item only gives the list the focus.
                            if (row >= 0) zrm::driver::choose(h, row, mods);
                            else zrm::driver::focus(h);
                        });
                        changed();
                    } else if (event->type() == QEvent::MouseButtonDblClick && row >= 0) {
                        // The second press of a double click, the first having chosen the item.
                        run_on_owner(h, [h, row, mods] {
                            RECT r{};
                            // The model finds the item by the point, so the row is turned into one
                            // just inside its rectangle. If the row has no rectangle nothing is
                            // sent.
                            if (SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
                                return;
                            LPARAM pt = MAKELPARAM(r.left + 2, r.top + 1);
                            zrm::driver::mouse_input(h, WM_LBUTTONDBLCLK, MK_LBUTTON | mods, pt);
                            zrm::driver::mouse_input(h, WM_LBUTTONUP, mods, pt);
                        });
                        changed();
                    }
                    // All of the left button's events end here, so Qt neither selects nor starts a
                    // drag of its own.
                    return true;
                }
                case NativeKind::ScrollBar:
                    if (event->type() == QEvent::MouseButtonRelease) {
                        auto* b = static_cast<QScrollBar*>(it->second->w.data());
                        // After a press on an arrow or the trough the end of scrolling is told
                        // here. While the box is being dragged the slider is still down at this
                        // moment, and sliderReleased tells it.
                        if (b && !b->isSliderDown() && it->second->scrolled) {
                            it->second->scrolled = false;
                            run_on_owner(h, [h] {
                                HWND owner = GetParent(h);
                                UINT msg = (GetWindowLong(h, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                                if (owner) SendMessage(owner, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
                            });
                            changed();
                        }
                    }
                    return false;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

// A press on a list or tree view's rows: the driver's action on that row,
// which gives the model's notifications in a user's order.
bool NativeControls::tree_mouse(Native& n, QObject* watched, QMouseEvent* m) {
    auto* t = static_cast<ModelItemView*>(n.w.data());
    // Presses on the header or the scroll bars are not the rows' and stay with the widget.
    if (!t || watched != t->viewport()) return false;
    HWND h = n.hwnd;
    QEvent::Type type = m->type();
    // The driver acts on the press, so moves and releases are swallowed; otherwise the widget
    // would start a selection of its own.
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) return true;
    QPoint at = m->position().toPoint();
    QModelIndex index = t->indexAt(at);
    UINT mods = mouse_mods(m->modifiers());
    bool right = m->button() == Qt::RightButton, dbl = type == QEvent::MouseButtonDblClick;
    // On a list only a single left press on the state image counts as a check. The tree sets its
    // own rule below.
    bool check = !right && !dbl && t->on_state_image(index, at);
    if (n.kind == NativeKind::ListView) {
        int row = index.isValid() ? index.row() : -1;
        n.shown.selected = {INT_MIN};  // the model's selection comes back
        // Emptied so that the next update rebuilds the rows with the state the model has, should
        // the click have changed a check box.
        n.shown.row_states.clear();
        run_on_owner(h, [h, row, mods, right, dbl, check] {
            if (row < 0) zrm::driver::focus(h);
            else if (check) zrm::driver::click_item_check(h, row);
            else if (right) zrm::driver::right_click_item(h, row);
            else if (dbl) zrm::driver::double_click_item(h, row);
            else zrm::driver::click_item(h, row, mods);
        });
    } else {
        QTreeWidgetItem* item = t->itemFromIndex(index);
        // The handle stored with the row names the item to the model. A press beside the rows
        // finds no item and only gives the focus.
        auto hi = item ? reinterpret_cast<HTREEITEM>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
        // Left of the row's own rectangle lies the indentation with the lines and buttons, so a
        // press there is meant for the button.
        bool button = item && at.x() < t->visualRect(index).left();
        // Each press on a box toggles it, the second of a double click too.
        check = !right && t->on_state_image(index, at);
        n.shown.tree.clear();  // the model's items come back
        run_on_owner(h, [h, hi, mods, right, dbl, button, check] {
            // The order decides where cases overlap: the button comes before everything on the
            // label, and a check box before a right or double click.
            if (!hi) zrm::driver::focus(h);
            else if (button) zrm::driver::click_tree_button(h, hi);
            else if (check) zrm::driver::click_tree_check(h, hi);
            else if (right) zrm::driver::right_click_tree_item(h, hi);
            else if (dbl) zrm::driver::double_click_tree_item(h, hi);
            else zrm::driver::click_tree_item(h, hi, mods);
        });
    }
    changed();
    return true;
}

}  // namespace zrm::qtdesktop
