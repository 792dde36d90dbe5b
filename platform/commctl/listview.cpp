// The list view ("SysListView32") and its header ("SysHeader32").
//
// Rows are laid out one under the other in every view (report view is the
// one the suite uses: columns under a header); a row's height is that of its
// font or of its images, whichever is higher, or what the owner answers to
// WM_MEASUREITEM for an owner-drawn fixed list.
#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "../dialog/internal.h"
#include "internal.h"

namespace zrm::cc {

namespace {

// ======================= header =======================

struct Column {
    std::string text;
    // Used when an item is put straight into the header without HDI_WIDTH. Columns that come
    // through LVM_INSERTCOLUMN carry a width already, 50 when the caller gives none.
    int width = 100;
    int fmt = HDF_LEFT | HDF_STRING;
    // -1 stands for no image; header_paint also wants HDF_IMAGE in the format and an image list
    // before it draws one.
    int image = -1;
    LPARAM param = 0;
};

// Keeps the items by index and, apart from them, the order they are shown in. Both vectors have
// the same length, and `order` is a permutation of 0..n-1; insertion, deletion and reordering must
// keep it so, since the drawing and hit-test loops index `items` with its entries unchecked.
struct Header : State {
    std::vector<Column> items;
    // With {2, 0, 1}, item 2 is leftmost, then item 0, then item 1. Reordering changes this vector
    // and leaves `items` alone, so an index a caller holds stays good.
    std::vector<int> order;  // display position -> index
    HIMAGELIST images = nullptr;
    // Set only under HDS_BUTTONS; -1 when no item is down. A release over the same item turns it
    // into HDN_ITEMCLICK.
    int pressed = -1;        // item held down by the mouse
    int tracking = -1;       // item whose divider is being dragged
    // The mouse x and the item's width when the drag began. A new width is reckoned from these two
    // rather than added up move by move: start 250 at width 100, mouse now at 262, gives 112.
    int track_start_x = 0, track_start_w = 0;
};

// The list uses the same function for the size of the header window and for the offset of its
// first row, so both must come from one font or the rows would not meet the header.
int header_height(HWND h, HFONT font) { return line_height(h, font) + 6; }

// Left edges of the items in display order: item index -> rect.
RECT header_rect(const Header& hd, int index, int height) {
    // Adds up the widths of the items shown before this one. With widths 50, 80, 30 and the order
    // {2, 0, 1}, item 1 starts at 30 + 50 = 80 and ends at 160.
    int x = 0;
    for (int i : hd.order) {
        if (i == index) return RECT{x, 0, x + hd.items[static_cast<size_t>(i)].width, height};
        x += hd.items[static_cast<size_t>(i)].width;
    }
    // An index that is not in the order gets an empty rectangle.
    return RECT{0, 0, 0, 0};
}

// What lies at x: an item, or its divider (right edge, within a few pixels).
int header_hit(const Header& hd, int x, bool& divider) {
    // Walks the items as displayed, not by index, and returns the index of the one found.
    int left = 0;
    divider = false;
    for (size_t p = 0; p < hd.order.size(); ++p) {
        int i = hd.order[p];
        int right = left + hd.items[static_cast<size_t>(i)].width;
        // Tested before the body of the item, so the edge zone takes precedence over both
        // neighbours: with a first item 100 wide, x from 97 to 103 is its divider and 0 to 96 the
        // item itself. Where two edges coincide, the item displayed first is found.
        if (std::abs(x - right) <= 3) {
            // The divider belongs to the item on its left; past the last one's edge too.
            divider = true;
            return i;
        }
        if (x >= left && x < right) return i;
        left = right;
    }
    // Left of the first item, or more than three pixels past the last edge.
    return -1;
}

// The parent's answer comes back unchanged; callers that let the parent refuse take a nonzero one
// as no. `it` may be null, as it is for clicks, and otherwise points at the caller's own record,
// so a handler can write to it.
LRESULT header_notify(HWND h, UINT code, int item, int button, HDITEMA* it) {
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = it;
    return notify(h, nm.hdr, code);
}

// Writes just the fields named in the mask. The display position is passed in because a column
// does not know it; it follows from Header::order.
void copy_column_out(const Column& c, HDITEMA& it, int order) {
    if (it.mask & HDI_WIDTH) it.cxy = c.width;
    if (it.mask & HDI_TEXT) copy_out(c.text, it.pszText, it.cchTextMax);
    if (it.mask & HDI_FORMAT) it.fmt = c.fmt;
    if (it.mask & HDI_LPARAM) it.lParam = c.param;
    if (it.mask & HDI_IMAGE) it.iImage = c.image;
    if (it.mask & HDI_ORDER) it.iOrder = order;
}

// HDI_ORDER is left out here, since moving an item means changing Header::order, which the callers
// do themselves. Fields outside the mask keep their values, or the defaults of a new column.
void copy_column_in(Column& c, const HDITEMA& it) {
    // A negative width would make the following items start left of this one, so it becomes 0.
    if (it.mask & HDI_WIDTH) c.width = std::max(0, it.cxy);
    // LPSTR_TEXTCALLBACKA is a marker and not an address of text, so it must be ruled out before
    // the copy; like a null pointer it leaves the old text in place.
    if ((it.mask & HDI_TEXT) && it.pszText && it.pszText != LPSTR_TEXTCALLBACKA) c.text = it.pszText;
    if (it.mask & HDI_FORMAT) c.fmt = it.fmt;
    if (it.mask & HDI_LPARAM) c.param = it.lParam;
    if (it.mask & HDI_IMAGE) c.image = it.iImage;
}

// The inverse of Header::order, found by a linear search; -1 for an index that is not shown, which
// the insertion code turns into position 0 by adding 1.
int position_of(const Header& hd, int index) {
    auto it = std::find(hd.order.begin(), hd.order.end(), index);
    return it == hd.order.end() ? -1 : static_cast<int>(it - hd.order.begin());
}

// Sets an item's fields with HDN_ITEMCHANGING (which may refuse) and HDN_ITEMCHANGED.
BOOL header_set(HWND h, Header& hd, int index, const HDITEMA& in) {
    if (index < 0 || static_cast<size_t>(index) >= hd.items.size()) return FALSE;
    // The handler gets a copy, so what it writes into the fields there does not reach the column;
    // the values applied are those of `in`.
    HDITEMA copy = in;
    if (header_notify(h, HDN_ITEMCHANGINGA, index, 0, &copy)) return FALSE;
    copy_column_in(hd.items[static_cast<size_t>(index)], in);
    // An order outside 0..n-1 is ignored while the other fields still apply.
    if ((in.mask & HDI_ORDER) && in.iOrder >= 0 && static_cast<size_t>(in.iOrder) < hd.order.size()) {
        // Taken out first, then put in, so iOrder is the position it ends at. Moving item 0 to
        // position 2 in {0, 1, 2} leaves {1, 2} and then gives {1, 2, 0}; the insertion point is
        // at most the end of the shortened vector.
        std::erase(hd.order, index);
        hd.order.insert(hd.order.begin() + in.iOrder, index);
    }
    if (!alive(&hd)) return TRUE;
    header_notify(h, HDN_ITEMCHANGEDA, index, 0, &copy);
    InvalidateRect(h, nullptr, TRUE);
    // The cells below follow the widths and the order of the columns, so the parent has to be
    // painted again too.
    HWND parent = GetParent(h);
    if (parent) InvalidateRect(parent, nullptr, TRUE);
    return TRUE;
}

// `x` is the left end and `cy` the vertical middle of a triangle 8 wide and 4 high. Up at x 10 and
// cy 9 gives the corners (10, 11), (18, 11) and the tip (14, 7).
void draw_sort_arrow(HDC dc, int x, int cy, bool up) {
    POINT p[3];
    if (up) {
        p[0] = {x, cy + 2};
        p[1] = {x + 8, cy + 2};
        p[2] = {x + 4, cy - 2};
    } else {
        p[0] = {x, cy - 2};
        p[1] = {x + 8, cy - 2};
        p[2] = {x + 4, cy + 2};
    }
    HGDIOBJ ob = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    // Without a pen the polygon is filled but gets no outline in the colour of whatever pen was
    // selected.
    HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, p, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
}

// Paints the whole client area, background included, because WM_ERASEBKGND does nothing. The items
// are drawn in display order, each one taking images and the arrow from its text rectangle `t`
// until the rest is left for the label.
void header_paint(HWND h, Header& hd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT all{};
    GetClientRect(h, &all);
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ of = SelectObject(dc, font_or_default(hd.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int height = all.bottom;
    for (int i : hd.order) {
        const Column& c = hd.items[static_cast<size_t>(i)];
        RECT r = header_rect(hd, i, height);
        // A held item is drawn one pixel to the right and down, which makes it look pushed in; its
        // stored place does not change.
        if (i == hd.pressed) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        RECT t{r.left + 6, r.top, r.right - 6, r.bottom};
        int cyimg = 0, cximg = 0;
        // The size is asked for in the same condition, so cximg and cyimg are set whenever `image`
        // is true.
        bool image = (c.fmt & HDF_IMAGE) && hd.images && c.image >= 0 && ImageList_GetIconSize(hd.images, &cximg, &cyimg);
        if (image && !(c.fmt & HDF_BITMAP_ON_RIGHT)) {
            ImageList_Draw(hd.images, c.image, dc, t.left, r.top + (height - cyimg) / 2, ILD_TRANSPARENT);
            // What is taken by the image plus a gap of 4 pixels is cut from the text rectangle, so
            // the label cannot run over it.
            t.left += cximg + 4;
        }
        if (image && (c.fmt & HDF_BITMAP_ON_RIGHT)) {
            ImageList_Draw(hd.images, c.image, dc, t.right - cximg, r.top + (height - cyimg) / 2, ILD_TRANSPARENT);
            t.right -= cximg + 4;
        }
        // Done after a right-hand image has been cut off, so the arrow stands to the left of that
        // image: 8 pixels for the arrow and 4 between it and the label.
        if (c.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            draw_sort_arrow(dc, t.right - 8, height / 2, (c.fmt & HDF_SORTUP) != 0);
            t.right -= 12;
        }
        UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
        // In a narrow column the margins and images can use up the width, and then no label is
        // drawn.
        if (t.right > t.left)
            DrawText(dc, c.text.c_str(), static_cast<int>(c.text.size()), &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // The button's edges.
        RECT shade{r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &shade, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
        FillRect(dc, &bottom, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT light{r.left, r.top, r.left + 1, r.bottom - 1};
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    SelectObject(dc, of);
    EndPaint(h, &ps);
}

LRESULT CALLBACK header_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The state is attached here; messages that come before it, or after it is gone, find none and
    // go to the default procedure below.
    if (msg == WM_NCCREATE) {
        adopt(h, new Header, lp);
        return TRUE;
    }
    Header* hd = state<Header>(h);
    if (!hd) return DefWindowProc(h, msg, wp, lp);
    // These carry a pointer in lParam. From another process it would point into foreign memory, so
    // they are answered as failed before the switch can follow it; a new message with a pointer
    // belongs in this list.
    bool pointer = msg == HDM_INSERTITEMA || msg == HDM_GETITEMA || msg == HDM_SETITEMA || msg == HDM_LAYOUT ||
                   msg == HDM_HITTEST || msg == HDM_GETITEMRECT || msg == HDM_GETORDERARRAY || msg == HDM_SETORDERARRAY;
    // An insertion fails with -1, because 0 is the index of a first item.
    if (pointer && remote_send()) return msg == HDM_INSERTITEMA ? -1 : 0;
    // The count before the message is served. An insertion may therefore use n itself as the
    // index, meaning the end.
    int n = static_cast<int>(hd->items.size());
    RECT client{};
    GetClientRect(h, &client);
    switch (msg) {
        case HDM_GETITEMCOUNT:
            return n;
        case HDM_INSERTITEMA: {
            auto* it = reinterpret_cast<const HDITEMA*>(lp);
            if (!it) return -1;
            int at = std::clamp(static_cast<int>(wp), 0, n);
            Column c;
            copy_column_in(c, *it);
            hd->items.insert(hd->items.begin() + at, c);
            // Indexes from `at` on move up by one before the new index goes in, or the new entry
            // would be raised along with them. Inserting at 1 into the order {1, 0} gives {2, 0}
            // first and {2, 0, 1} at the end.
            for (int& o : hd->order)
                if (o >= at) ++o;
            // Without an explicit order the item is shown right after the one with the preceding
            // index, wherever that stands now, and not at the position equal to its own index.
            int pos = (it->mask & HDI_ORDER) ? std::clamp(it->iOrder, 0, n) : position_of(*hd, at - 1) + 1;
            if (at == 0 && !(it->mask & HDI_ORDER)) pos = 0;
            hd->order.insert(hd->order.begin() + std::clamp(pos, 0, n), at);
            InvalidateRect(h, nullptr, TRUE);
            return at;
        }
        case HDM_DELETEITEM: {
            int i = static_cast<int>(wp);
            if (i < 0 || i >= n) return FALSE;
            hd->items.erase(hd->items.begin() + i);
            // The deleted index leaves the order first, then the higher ones close the gap:
            // deleting item 0 from {2, 0, 1} gives {2, 1} and then {1, 0}.
            std::erase(hd->order, i);
            for (int& o : hd->order)
                if (o > i) --o;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case HDM_GETITEMA: {
            auto* it = reinterpret_cast<HDITEMA*>(lp);
            int i = static_cast<int>(wp);
            if (!it || i < 0 || i >= n) return FALSE;
            copy_column_out(hd->items[static_cast<size_t>(i)], *it, position_of(*hd, i));
            return TRUE;
        }
        case HDM_SETITEMA: {
            auto* it = reinterpret_cast<const HDITEMA*>(lp);
            return it ? header_set(h, *hd, static_cast<int>(wp), *it) : FALSE;
        }
        // Reports where the header would go in the given rectangle and takes its height off the
        // top, without moving any window. For a rectangle 300 by 200 and a header 20 high, the
        // answer is 300 by 20 and the rectangle then starts at 20; a hidden header takes nothing.
        case HDM_LAYOUT: {
            auto* l = reinterpret_cast<HDLAYOUT*>(lp);
            if (!l || !l->prc || !l->pwpos) return FALSE;
            int hh = (GetWindowLong(h, GWL_STYLE) & HDS_HIDDEN) ? 0 : header_height(h, hd->font);
            *l->pwpos = WINDOWPOS{h, nullptr, l->prc->left, l->prc->top, l->prc->right - l->prc->left, hh, 0};
            l->prc->top += hh;
            return TRUE;
        }
        case HDM_HITTEST: {
            auto* ht = reinterpret_cast<HDHITTESTINFO*>(lp);
            if (!ht) return -1;
            bool divider = false;
            int i = header_hit(*hd, ht->pt.x, divider);
            // The vertical position is judged first: above or below the client area wins over
            // whatever item lies at that x.
            ht->flags = ht->pt.y < 0 ? HHT_ABOVE : ht->pt.y >= client.bottom ? HHT_BELOW : i < 0 ? HHT_NOWHERE : divider ? HHT_ONDIVIDER : HHT_ONHEADER;
            ht->iItem = i;
            return i;
        }
        case HDM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            int i = static_cast<int>(wp);
            if (!r || i < 0 || i >= n) return FALSE;
            *r = header_rect(*hd, i, client.bottom);
            return TRUE;
        }
        case HDM_SETIMAGELIST:
            InvalidateRect(h, nullptr, TRUE);
            // The previous list is handed back. The header does not destroy an image list, neither
            // here nor when another takes its place, so that stays with the caller.
            return reinterpret_cast<LRESULT>(std::exchange(hd->images, reinterpret_cast<HIMAGELIST>(lp)));
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(hd->images);
        case HDM_ORDERTOINDEX:
            return wp < hd->order.size() ? hd->order[wp] : static_cast<LRESULT>(wp);
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lp);
            // The caller's array has no other measure than this count, so anything but the exact
            // number of items is refused.
            if (!out || wp != hd->order.size()) return FALSE;
            std::copy(hd->order.begin(), hd->order.end(), out);
            return TRUE;
        }
        case HDM_SETORDERARRAY: {
            auto* in = reinterpret_cast<const int*>(lp);
            if (!in || wp != hd->order.size()) return FALSE;
            // The new order must be a permutation of 0..n-1. Sorted, it has to read 0, 1, 2 and so
            // on: {0, 0, 2} fails at position 1. Without this check a duplicate or stray index
            // would break every later lookup in `items`.
            std::vector<int> o(in, in + wp), sorted = o;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i)
                if (sorted[static_cast<size_t>(i)] != i) return FALSE;
            hd->order = o;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            bool divider = false;
            // The cast to short keeps the sign, as a mouse position can be negative.
            int i = header_hit(*hd, static_cast<short>(LOWORD(lp)), divider);
            if (i < 0) return 0;
            if (divider) {
                HDITEMA it{};
                it.mask = HDI_WIDTH;
                it.cxy = hd->items[static_cast<size_t>(i)].width;
                // The parent can forbid the drag by a nonzero answer; no tracking starts then.
                if (header_notify(h, HDN_BEGINTRACKA, i, 0, &it)) return 0;
                hd->tracking = i;
                hd->track_start_x = static_cast<short>(LOWORD(lp));
                hd->track_start_w = hd->items[static_cast<size_t>(i)].width;
            } else if (GetWindowLong(h, GWL_STYLE) & HDS_BUTTONS) {
                hd->pressed = i;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        }
        // During a drag the column keeps its width and the parent is just told the width it would
        // get. The change itself comes with the button's release.
        case WM_MOUSEMOVE: {
            if (hd->tracking < 0) return 0;
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            it.cxy = std::max(0, hd->track_start_w + static_cast<short>(LOWORD(lp)) - hd->track_start_x);
            header_notify(h, HDN_TRACKA, hd->tracking, 0, &it);
            return 0;
        }
        case WM_LBUTTONUP: {
            int x = static_cast<short>(LOWORD(lp));
            if (hd->tracking >= 0) {
                // Cleared before anything is sent, so messages that arrive while the handler runs
                // find no drag under way.
                int i = std::exchange(hd->tracking, -1);
                HDITEMA it{};
                it.mask = HDI_WIDTH;
                it.cxy = std::max(0, hd->track_start_w + x - hd->track_start_x);
                // The parent may refuse the new width, or put another into the record, since `it`
                // is passed by address and read again afterwards. An unchanged width causes no
                // HDN_ITEMCHANGING or HDN_ITEMCHANGED.
                if (!header_notify(h, HDN_ENDTRACKA, i, 0, &it) && alive(hd) && it.cxy != hd->items[static_cast<size_t>(i)].width)
                    header_set(h, *hd, i, it);
                return 0;
            }
            if (hd->pressed >= 0) {
                int i = std::exchange(hd->pressed, -1);
                InvalidateRect(h, nullptr, TRUE);
                bool divider = false;
                // A click counts only if the button comes up over the item it went down on, and
                // not on a divider; moving away before the release calls it off.
                if (header_hit(*hd, x, divider) == i && !divider) header_notify(h, HDN_ITEMCLICKA, i, 0, nullptr);
            }
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            bool divider = false;
            int i = header_hit(*hd, static_cast<short>(LOWORD(lp)), divider);
            if (i >= 0) header_notify(h, divider ? HDN_DIVIDERDBLCLICKA : HDN_ITEMDBLCLICKA, i, 0, nullptr);
            return 0;
        }
        case WM_SETFONT:
            hd->font = reinterpret_cast<HFONT>(wp);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(hd->font);
        case WM_PAINT:
            header_paint(h, *hd);
            return 0;
        // header_paint fills the whole area, so erasing first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_NCDESTROY:
            // The state must not be used after this; the default procedure is given just the
            // message's own arguments.
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// ======================= list view =======================

struct Sub {
    std::string text;
    // The text is then not stored but asked of the parent whenever cell_text needs it.
    bool callback = false;
    int image = I_IMAGENONE;
};

// One row of the list. The selected and focused bits in `state` have counterparts in ListView
// (`selected` and `focus`), so those two bits must be changed through set_state_one and not set
// directly.
struct Row {
    std::string text;
    bool callback = false;
    int image = 0;
    // The caller's own value; it goes out with the notifications and is what LVM_SORTITEMS
    // compares.
    LPARAM param = 0;
    // LVIS_ bits. Bits 12 to 15 hold the number of the state image, counted from 1, with 0 for
    // none; check boxes use 1 for unchecked and 2 for checked.
    UINT state = 0;
    // Counted in widths of the small image, so it has no effect without a small image list.
    int indent = 0;
    // Sub-item s is at subs[s - 1]. A shorter vector is normal: the missing cells read as empty
    // text and no image.
    std::vector<Sub> subs;  // sub-items 1.., as far as any was set
};

// The state of one list. `selected` is the number of rows with LVIS_SELECTED, `focus` the index of
// the row with LVIS_FOCUSED or -1, and `col_sub` runs parallel to the header's items.
// Notifications can call back into the list, so after each one the code must check that this state
// is alive and that its row index still fits.
struct ListView : State {
    std::vector<Row> rows;
    // Looked up by the column's index, not by its display position; insertion and deletion of
    // columns keep it as long as the header's item vector.
    std::vector<int> col_sub;  // column index -> its sub-item
    HWND header = nullptr;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE, that is 0 to 2.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF bk = 0, text = 0, text_bk = 0;
    // While false, the three colours above are not used and the system colours are read at each
    // use. The first colour set fills in the other two and fixes them from then on.
    bool colours_set = false;
    DWORD ex_style = 0;
    // State bits that the parent keeps instead of the list; get_item asks for them.
    UINT callback_mask = 0;
    // Index of the first row shown. Scrolling goes by whole rows, so no pixel offset is kept.
    int top = 0;
    int focus = -1;
    // The fixed end of a Shift selection, set by a plain or a Ctrl click and left alone by a Shift
    // click.
    int mark = -1;
    int selected = 0;
    int measured_height = 0;   // owner-drawn fixed: the owner's row height
    int client_h = 0;          // the client area's height, as last sized (rows are at least a pixel high)
    bool has_focus = false;
    // mouse
    bool pressed = false, dragged = false;
    // The row under the last button press, or -1. A drag reports it, and a label edit starts only
    // if the release hits it again.
    int press_item = -1;
    POINT press_at{0, 0};
    // Decided when the button goes down, carried out when it comes up, and dropped if a drag or a
    // double click comes between.
    bool edit_on_release = false;
    HWND edit = nullptr;
    int edit_item = -1;
    zrm::dlg::TypeAhead typed;
};

DWORD view_of(HWND h) { return style_of(h) & LVS_TYPEMASK; }

COLORREF bk_colour(const ListView& l) { return l.colours_set ? l.bk : GetSysColor(COLOR_WINDOW); }

// Height the header takes from the top of the client area, 0 when it is not shown. The conditions
// must agree with those in sync_header, or rows would be laid out under a header that is visible
// or leave a gap for one that is not.
int header_h(HWND h, const ListView& l) {
    if (view_of(h) != LVS_REPORT || (style_of(h) & LVS_NOCOLUMNHEADER) || !l.header) return 0;
    return header_height(h, l.font);
}

// Null without a header window or when its state is already gone, so callers have to test it.
Header* header_of(const ListView& l) { return l.header ? state<Header>(l.header) : nullptr; }

// 0 without a list, so the result can be added or compared without a test.
int image_cy(HIMAGELIST il) {
    int cx = 0, cy = 0;
    return il && ImageList_GetIconSize(il, &cx, &cy) ? cy : 0;
}
int image_cx(HIMAGELIST il) {
    int cx = 0, cy = 0;
    return il && ImageList_GetIconSize(il, &cx, &cy) ? cx : 0;
}

// The owner's height wins if it gave one above zero; otherwise the highest of text and images plus
// one pixel. Text of 13 and small images of 16 give 17. The result is at least 1, which the
// divisions in per_page and hit_test rely on.
int row_height(HWND h, const ListView& l) {
    if ((style_of(h) & LVS_OWNERDRAWFIXED) && l.measured_height > 0) return l.measured_height;
    int hgt = line_height(h, l.font) + 1;
    hgt = std::max(hgt, image_cy(l.images[LVSIL_SMALL]) + 1);
    hgt = std::max(hgt, image_cy(l.images[LVSIL_STATE]) + 1);
    return hgt;
}

int column_count(const ListView& l) { return static_cast<int>(l.col_sub.size()); }

// A column's left and right in the client area (display order from the header).
bool column_span(const ListView& l, int col, int& left, int& right) {
    // The column index is looked up in the header, which knows the widths and the order. `left`
    // and `right` are left untouched when the answer is false, so callers must not read them then.
    Header* hd = header_of(l);
    if (!hd || col < 0 || static_cast<size_t>(col) >= hd->items.size()) return false;
    RECT r = header_rect(*hd, col, 0);
    left = r.left;
    right = r.right;
    return true;
}

int total_width(HWND h, const ListView& l) {
    Header* hd = header_of(l);
    // Without columns a row is as wide as the client area.
    if (!hd || hd->items.empty()) {
        RECT c{};
        GetClientRect(h, &c);
        return c.right;
    }
    int w = 0;
    for (auto& c : hd->items) w += c.width;
    return w;
}

// Counts the rows that fit in full. With a client height of 200, a header of 20 and rows of 17
// that is 180 / 17 = 10; a cut-off eleventh row is added by the painting code. At least 1, so page
// steps and the clamping of `top` work in a tiny window.
int per_page(HWND h, const ListView& l) {
    RECT c{};
    GetClientRect(h, &c);
    return std::max(1, static_cast<int>((c.bottom - header_h(h, l)) / row_height(h, l)));
}

// Works for rows out of view too: those above `top` get coordinates higher up, which may be
// negative. With a header of 20, rows of 17 and top 5, row 7 spans 54 to 71.
RECT row_rect(HWND h, const ListView& l, int i) {
    int rh = row_height(h, l);
    int top = header_h(h, l) + (i - l.top) * rh;
    return RECT{0, top, total_width(h, l), top + rh};
}

// The parts of a row's first column: state image, small image, label.
void row_parts(HWND h, const ListView& l, int i, RECT& state_r, RECT& icon_r, RECT& label_r) {
    // Lays the parts side by side from the left edge of column 0. For a column from 0 to 100, an
    // indent of 1, small images 16 wide and check boxes without a state list, the state part is 18
    // to 34, the icon 34 to 50 and the label 50 to 100. Drawing, hit testing and label editing
    // share these numbers.
    RECT b = row_rect(h, l, i);
    int left = 0, right = b.right;
    // Without columns the label may use the whole row.
    if (!column_span(l, 0, left, right)) {
        left = 0;
        right = b.right;
    }
    int indent = i >= 0 && static_cast<size_t>(i) < l.rows.size() ? l.rows[static_cast<size_t>(i)].indent * image_cx(l.images[LVSIL_SMALL]) : 0;
    int x = left + 2 + indent;
    int sw = image_cx(l.images[LVSIL_STATE]);
    // Check boxes need room even when no state image list supplies their pictures; paint_row then
    // draws a box 12 wide in these 16 pixels.
    if (!sw && (l.ex_style & LVS_EX_CHECKBOXES)) sw = 16;
    state_r = RECT{x, b.top, x + sw, b.bottom};
    x += sw;
    int iw = image_cx(l.images[LVSIL_SMALL]);
    icon_r = RECT{x, b.top, x + iw, b.bottom};
    x += iw;
    // In a column narrower than its images the label becomes empty rather than getting a negative
    // width.
    label_r = RECT{x, b.top, std::max<LONG>(x, right), b.bottom};
}

void invalidate_row(HWND h, ListView& l, int i) {
    // The cheap tests come first. As a row is at least one pixel high, a row more than client_h
    // rows below the top cannot be in view, which settles most rows of a long list without
    // measuring the font in per_page. The extra row allows for the one cut off at the bottom.
    if (!l.redraw || i < l.top || i - l.top > l.client_h || i > l.top + per_page(h, l) + 1) return;
    RECT r = row_rect(h, l, i);
    RECT c{};
    GetClientRect(h, &c);
    // Stretched to the edge of the window, past the last column.
    r.right = c.right;
    InvalidateRect(h, &r, TRUE);
}

void invalidate_all(HWND h, ListView& l) {
    // With redrawing off nothing is marked; WM_SETREDRAW marks the whole window when it is turned
    // on again.
    if (l.redraw) InvalidateRect(h, nullptr, TRUE);
}

// Also needed after a notification, as the handler may have deleted rows.
bool valid(const ListView& l, int i) { return i >= 0 && static_cast<size_t>(i) < l.rows.size(); }

// The text of a cell: the stored one or the owner's (LVN_GETDISPINFO).
std::string cell_text(HWND h, ListView& l, int i, int sub) {
    // `i` must be a valid row. This can send a notification, so the caller has to check the state
    // and the row again before going on.
    Row& r = l.rows[static_cast<size_t>(i)];
    // A sub-item beyond those stored is neither a callback nor an error; it is empty.
    bool cb = sub == 0 ? r.callback : (static_cast<size_t>(sub) <= r.subs.size() && r.subs[static_cast<size_t>(sub - 1)].callback);
    if (!cb) {
        if (sub == 0) return r.text;
        return static_cast<size_t>(sub) <= r.subs.size() ? r.subs[static_cast<size_t>(sub - 1)].text : std::string();
    }
    // The parent can write into this buffer or point pszText at a string of its own; either way
    // the text is copied into `out` right after the answer.
    char buf[1024] = {};
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.lParam = r.param;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    notify(h, di.hdr, LVN_GETDISPINFOA);
    std::string out = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA ? std::string(di.item.pszText) : std::string();
    // With LVIF_DI_SETITEM the parent asks the list to keep the answer, so the cell stops being a
    // callback. The row is looked up anew, because the handler may have changed the vector and `r`
    // may no longer refer to it.
    if ((di.item.mask & LVIF_DI_SETITEM) && valid(l, i)) {
        Row& again = l.rows[static_cast<size_t>(i)];
        if (sub == 0) {
            again.text = out;
            again.callback = false;
        } else if (static_cast<size_t>(sub) <= again.subs.size()) {
            // Text and callback flag are replaced, the image of the cell stays.
            again.subs[static_cast<size_t>(sub - 1)] = Sub{out, false, again.subs[static_cast<size_t>(sub - 1)].image};
        }
    }
    return out;
}

// Like cell_text for the row's small image, but the answer is not kept. The record starts as
// zeros, so a parent that does not answer yields image 0.
int cell_image(HWND h, ListView& l, int i) {
    Row& r = l.rows[static_cast<size_t>(i)];
    if (r.image != I_IMAGECALLBACK) return r.image;
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = i;
    di.item.lParam = r.param;
    notify(h, di.hdr, LVN_GETDISPINFOA);
    return di.item.iImage;
}

LRESULT item_notify(HWND h, UINT code, int item, int sub, UINT new_state, UINT old_state, UINT changed, LPARAM param, POINT pt = {0, 0}) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = new_state;
    nm.uOldState = old_state;
    nm.uChanged = changed;
    nm.lParam = param;
    nm.ptAction = pt;
    return notify(h, nm.hdr, code);
}

UINT key_flags() {
    return (key_down(VK_MENU) ? LVKF_ALT : 0) | (key_down(VK_CONTROL) ? LVKF_CONTROL : 0) | (key_down(VK_SHIFT) ? LVKF_SHIFT : 0);
}

void activate_notify(HWND h, UINT code, int item, int sub, POINT pt) {
    // The state is looked up from the window rather than passed in. An item of -1, a click on
    // empty space, is still reported, with lParam and state 0.
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.uKeyFlags = key_flags();
    ListView* l = state<ListView>(h);
    if (l && valid(*l, item)) {
        nm.lParam = l->rows[static_cast<size_t>(item)].param;
        nm.uNewState = l->rows[static_cast<size_t>(item)].state;
    }
    notify(h, nm.hdr, code);
}

bool set_state_one(HWND h, ListView& l, int i, UINT st, UINT mask);

// One row's state with LVN_ITEMCHANGING (the parent may refuse) and LVN_ITEMCHANGED.
// A row taking the focus takes it from the row that had it; in a single-selection
// list a row being selected first unselects the others.
bool set_state_one(HWND h, ListView& l, int i, UINT st, UINT mask) {
    // All changes of selection and focus end here, which keeps `selected`, `focus` and the bits in
    // the rows in step. It calls itself for the rows that must give up a bit, and those send
    // notifications of their own.
    if (!valid(l, i)) return false;
    UINT old = l.rows[static_cast<size_t>(i)].state;
    UINT now = (old & ~mask) | (st & mask);
    // Nothing would change, so no notification goes out and the call counts as done.
    if (now == old) return true;
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (style_of(h) & LVS_SINGLESEL) && l.selected > 0) {
        // Stops as soon as the count says that nothing is selected any more, instead of walking to
        // the end of the list.
        for (size_t k = 0; k < l.rows.size() && l.selected > 0; ++k)
            if (static_cast<int>(k) != i && (l.rows[k].state & LVIS_SELECTED)) set_state_one(h, l, static_cast<int>(k), 0, LVIS_SELECTED);
        if (!alive(&l) || !valid(l, i)) return false;
    }
    // Only one row holds the focus. The nested call sets `focus` to -1 before this row takes it.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && valid(l, l.focus) && l.focus != i) {
        set_state_one(h, l, l.focus, 0, LVIS_FOCUSED);
        if (!alive(&l) || !valid(l, i)) return false;
    }
    // Read again, since handlers of the nested notifications may have changed this row meanwhile.
    old = l.rows[static_cast<size_t>(i)].state;
    now = (old & ~mask) | (st & mask);
    if (now == old) return true;
    LPARAM param = l.rows[static_cast<size_t>(i)].param;
    if (item_notify(h, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, param)) return false;
    if (!alive(&l) || !valid(l, i)) return false;
    // And again after LVN_ITEMCHANGING; a state computed before it could undo what its handler
    // did.
    old = l.rows[static_cast<size_t>(i)].state;
    now = (old & ~mask) | (st & mask);
    l.rows[static_cast<size_t>(i)].state = now;
    // Counts only a real flip of the bit. From selected and focused to just focused, the exclusive
    // or contains LVIS_SELECTED and `now` does not, so the count goes down by one.
    if ((old ^ now) & LVIS_SELECTED) l.selected += (now & LVIS_SELECTED) ? 1 : -1;
    if (now & LVIS_FOCUSED) l.focus = i;
    else if (l.focus == i) l.focus = -1;
    invalidate_row(h, l, i);
    // The last step on purpose: the handler may destroy the window, and nothing here touches `l`
    // afterwards. Callers that go on must ask alive first.
    item_notify(h, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, param);
    return true;
}

// An index of -1 means every row. The answer is then TRUE even if the parent refused some of them,
// and the size is read at each step since handlers can remove rows.
bool set_state(HWND h, ListView& l, int i, UINT st, UINT mask) {
    if (i != -1) return set_state_one(h, l, i, st, mask);
    for (size_t k = 0; k < l.rows.size(); ++k) {
        if (!alive(&l)) return false;
        if (k < l.rows.size()) set_state_one(h, l, static_cast<int>(k), st, mask);
    }
    return true;
}

void deselect_all_but(HWND h, ListView& l, int keep) {
    // Ends early once no row but `keep` can be selected: the limit is 1 if `keep` is selected and
    // 0 if it is not or is no valid row. With rows 3 and 7 selected and 3 kept, the loop stops
    // right after row 7, however long the list is.
    for (size_t k = 0; k < l.rows.size() && l.selected > (valid(l, keep) && (l.rows[static_cast<size_t>(keep)].state & LVIS_SELECTED) ? 1 : 0); ++k) {
        if (static_cast<int>(k) == keep || !(l.rows[k].state & LVIS_SELECTED)) continue;
        set_state_one(h, l, static_cast<int>(k), 0, LVIS_SELECTED);
        if (!alive(&l)) return;
    }
}

// Moves the list as little as possible. With a page of 10 and top 0, row 12 gives top 3, so rows 3
// to 12 are shown; a row already in full view changes nothing.
void ensure_visible(HWND h, ListView& l, int i) {
    if (!valid(l, i)) return;
    int page = per_page(h, l);
    int old = l.top;
    if (i < l.top) l.top = i;
    else if (i >= l.top + page) l.top = i - page + 1;
    // Keeps the last page full, and gives 0 when all rows fit.
    l.top = std::clamp(l.top, 0, std::max(0, static_cast<int>(l.rows.size()) - page));
    if (old != l.top) invalidate_all(h, l);
}

// Returns the row at a client position or -1, with `flags` telling which part was hit. A null
// `sub` means the caller does not care about columns, and that also narrows what counts as a hit
// on the label.
int hit_test(HWND h, ListView& l, POINT pt, UINT& flags, int* sub) {
    RECT c{};
    GetClientRect(h, &c);
    if (sub) *sub = 0;
    int hh = header_h(h, l);
    // The header's strip belongs to no row.
    if (pt.y < hh) {
        flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
        return -1;
    }
    if (pt.y >= c.bottom) {
        flags = LVHT_BELOW;
        return -1;
    }
    if (pt.x < 0) {
        flags = LVHT_TOLEFT;
        return -1;
    }
    // With a header of 20, rows of 17 and top 5, y = 60 gives 40 / 17 = 2, hence row 7.
    int i = l.top + static_cast<int>((pt.y - hh) / row_height(h, l));
    if (!valid(l, i)) {
        flags = LVHT_NOWHERE;
        return -1;
    }
    RECT sr, ir, lr;
    row_parts(h, l, i, sr, ir, lr);
    int col_hit = 0;
    if (sub) {
        for (int col = 0; col < column_count(l); ++col) {
            int left, right;
            if (column_span(l, col, left, right) && pt.x >= left && pt.x < right) {
                col_hit = col;
                *sub = l.col_sub[static_cast<size_t>(col)];
            }
        }
    }
    // A question about the sub-item makes the whole row count, or a point in another column could
    // not be answered.
    bool whole_row = (l.ex_style & LVS_EX_FULLROWSELECT) || (style_of(h) & LVS_OWNERDRAWFIXED) || sub;
    // The ranges leave out their right edge, so a state or icon part of width 0 is not hit.
    if (pt.x >= sr.left && pt.x < sr.right) flags = LVHT_ONITEMSTATEICON;
    else if (pt.x >= ir.left && pt.x < ir.right) flags = LVHT_ONITEMICON;
    else if ((pt.x >= lr.left && pt.x < lr.right) || (whole_row && pt.x < total_width(h, l) && (col_hit > 0 || pt.x >= lr.left))) flags = LVHT_ONITEMLABEL;
    else {
        // On the height of a row but beside its label: no row is returned, and a click there acts
        // as one on empty space.
        flags = pt.x >= total_width(h, l) ? LVHT_TORIGHT : LVHT_NOWHERE;
        return -1;
    }
    return i;
}

// Sorted insertion and the text search use this one comparison, so they agree on which labels are
// equal.
int compare_text(const std::string& a, const std::string& b) { return zrm::collate_nocase(a, b); }

// Where a row goes in a list sorted by its text.
size_t sorted_place(HWND h, ListView& l, const std::string& text) {
    // A binary search, so it needs rows already sorted in the same direction. upper_bound puts a
    // new row after those with equal text: "b" goes to index 3 in a, b, b, c. The stored text is
    // compared; a callback row counts as empty, and the parent is not asked.
    bool down = (style_of(h) & LVS_SORTDESCENDING) != 0;
    auto at = std::upper_bound(l.rows.begin(), l.rows.end(), text, [&](const std::string& t, const Row& r) {
        int c = compare_text(t, r.text);
        return down ? c > 0 : c < 0;
    });
    return static_cast<size_t>(at - l.rows.begin());
}

void adjust_after_insert(ListView& l, int at) {
    // An index of -1 stays -1, because `at` is never negative.
    if (l.focus >= at) ++l.focus;
    if (l.mark >= at) ++l.mark;
    if (l.edit_item >= at) ++l.edit_item;
}

LRESULT insert_item(HWND h, ListView& l, const LVITEMA& it) {
    // Only whole rows are inserted; sub-items are filled by setting them on an existing row.
    if (it.iSubItem != 0 || it.iItem < 0) return -1;
    // The limit keeps row indexes well within an int.
    if (l.rows.size() >= 100000000) return -1;
    Row r;
    if (it.mask & LVIF_TEXT) {
        if (it.pszText == LPSTR_TEXTCALLBACKA) r.callback = true;
        else if (it.pszText) r.text = it.pszText;
    }
    if (it.mask & LVIF_IMAGE) r.image = it.iImage;
    if (it.mask & LVIF_PARAM) r.param = it.lParam;
    if (it.mask & LVIF_INDENT) r.indent = it.iIndent;
    // Focus and selection are held back and applied at the end through set_state_one, so that the
    // counters are right, other rows give way and the parent is told.
    if (it.mask & LVIF_STATE) r.state = it.state & it.stateMask & ~static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED);
    // With check boxes on, a row that names no state image starts unchecked.
    if ((l.ex_style & LVS_EX_CHECKBOXES) && !(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
    UINT wanted = (it.mask & LVIF_STATE) ? it.state & it.stateMask & (LVIS_FOCUSED | LVIS_SELECTED) : 0;
    // A sorted list ignores the wanted index, unless the text is a callback and there is nothing
    // to compare. Otherwise an index past the end appends.
    size_t at = (style_of(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !r.callback
                    ? sorted_place(h, l, r.text)
                    : std::min(static_cast<size_t>(it.iItem), l.rows.size());
    if (at == l.rows.size()) l.rows.push_back(std::move(r));
    else l.rows.insert(l.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
    int i = static_cast<int>(at);
    // Must come before the state is applied: set_state_one takes the focus from the row at
    // `focus`, which would be the wrong one if the index were not moved up first.
    adjust_after_insert(l, i);
    invalidate_row(h, l, i);
    item_notify(h, LVN_INSERTITEM, i, 0, 0, 0, 0, 0);
    // The new row may have been removed by the handler of LVN_INSERTITEM; set_state_one checks the
    // index itself.
    if (wanted && alive(&l)) set_state_one(h, l, i, wanted, wanted);
    return i;
}

bool delete_item(HWND h, ListView& l, int i) {
    if (!valid(l, i)) return false;
    // Sent while the row still exists, so the parent can read it and free what lParam refers to.
    item_notify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, l.rows[static_cast<size_t>(i)].param);
    if (!alive(&l) || !valid(l, i)) return false;
    // The count is corrected by hand, as deleting a selected row sends no LVN_ITEMCHANGED.
    if (l.rows[static_cast<size_t>(i)].state & LVIS_SELECTED) --l.selected;
    l.rows.erase(l.rows.begin() + i);
    // Indexes behind the gap move down: with the focus on 5, deleting row 3 leaves it on 4.
    // Deleting the focused row leaves no focus, and the mark is treated the same way.
    if (l.focus == i) l.focus = -1;
    else if (l.focus > i) --l.focus;
    if (l.mark == i) l.mark = -1;
    else if (l.mark > i) --l.mark;
    l.top = std::clamp(l.top, 0, std::max(0, static_cast<int>(l.rows.size()) - 1));
    invalidate_all(h, l);
    return true;
}

void delete_all(HWND h, ListView& l) {
    // A nonzero answer means the parent does not want an LVN_DELETEITEM for each row.
    bool quiet = item_notify(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    if (!alive(&l)) return;
    if (!quiet) {
        for (size_t k = 0; k < l.rows.size(); ++k) {
            item_notify(h, LVN_DELETEITEM, static_cast<int>(k), 0, 0, 0, 0, l.rows[k].param);
            if (!alive(&l)) return;
        }
    }
    // Cleared after all the notices, so that the indexes sent there still matched the rows. Focus,
    // mark, count and top are reset with it, since none of them fits an empty list.
    l.rows.clear();
    l.focus = l.mark = -1;
    l.selected = 0;
    l.top = 0;
    invalidate_all(h, l);
}

// Fills the fields named in the mask. Text, image and callback state may each ask the parent, and
// its handler may change the list, so the row is checked and looked up again between the steps.
BOOL get_item(HWND h, ListView& l, LVITEMA& it) {
    if (!valid(l, it.iItem)) return FALSE;
    Row& r = l.rows[static_cast<size_t>(it.iItem)];
    if (it.mask & LVIF_TEXT) copy_out(cell_text(h, l, it.iItem, it.iSubItem), it.pszText, it.cchTextMax);
    if (!valid(l, it.iItem)) return FALSE;
    Row& again = l.rows[static_cast<size_t>(it.iItem)];
    (void)r;
    if (it.mask & LVIF_IMAGE) {
        if (it.iSubItem == 0) it.iImage = cell_image(h, l, it.iItem);
        else it.iImage = static_cast<size_t>(it.iSubItem) <= again.subs.size() ? again.subs[static_cast<size_t>(it.iSubItem - 1)].image : I_IMAGENONE;
    }
    if (!valid(l, it.iItem)) return FALSE;
    Row& r2 = l.rows[static_cast<size_t>(it.iItem)];
    if (it.mask & LVIF_PARAM) it.lParam = r2.param;
    if (it.mask & LVIF_INDENT) it.iIndent = r2.indent;
    if (it.mask & LVIF_STATE) {
        UINT st = r2.state;
        // The parent is asked just when the caller wants a bit that the parent keeps. Its answer
        // replaces the bits of callback_mask, the rest comes from the row, and the caller's mask
        // cuts the result.
        if (l.callback_mask & it.stateMask) {
            NMLVDISPINFOA di{};
            di.item.mask = LVIF_STATE;
            di.item.iItem = it.iItem;
            di.item.stateMask = l.callback_mask & it.stateMask;
            di.item.lParam = r2.param;
            notify(h, di.hdr, LVN_GETDISPINFOA);
            st = (st & ~l.callback_mask) | (di.item.state & l.callback_mask);
        }
        it.state = st & it.stateMask;
    }
    return TRUE;
}

BOOL set_item(HWND h, ListView& l, const LVITEMA& it) {
    if (!valid(l, it.iItem) || it.iSubItem < 0) return FALSE;
    int i = it.iItem;
    // Sub-items have text and an image only. They are changed without asking or telling the
    // parent, and other fields in the mask are passed over.
    if (it.iSubItem > 0) {
        if (!(it.mask & (LVIF_TEXT | LVIF_IMAGE))) return TRUE;
        Row& r = l.rows[static_cast<size_t>(i)];
        // Grows as far as needed: setting sub-item 3 of a row without any creates three, the first
        // two empty.
        if (r.subs.size() < static_cast<size_t>(it.iSubItem)) r.subs.resize(static_cast<size_t>(it.iSubItem));
        Sub& s = r.subs[static_cast<size_t>(it.iSubItem - 1)];
        if (it.mask & LVIF_TEXT) {
            s.callback = it.pszText == LPSTR_TEXTCALLBACKA;
            // A null text empties the cell, unlike in a header item, where it leaves the old text.
            s.text = s.callback || !it.pszText ? std::string() : std::string(it.pszText);
        }
        if (it.mask & LVIF_IMAGE) s.image = it.iImage;
        invalidate_row(h, l, i);
        return TRUE;
    }
    // All fields but the state share one LVN_ITEMCHANGING and LVN_ITEMCHANGED pair. The state
    // follows on its own through set_state_one, with its own pair, so one call can send both.
    UINT changed = it.mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed) {
        Row& r = l.rows[static_cast<size_t>(i)];
        if (item_notify(h, LVN_ITEMCHANGING, i, 0, r.state, r.state, changed, r.param)) return FALSE;
        if (!alive(&l) || !valid(l, i)) return FALSE;
        // Fetched again because the handler of LVN_ITEMCHANGING may have altered the vector.
        Row& w = l.rows[static_cast<size_t>(i)];
        if (it.mask & LVIF_TEXT) {
            w.callback = it.pszText == LPSTR_TEXTCALLBACKA;
            w.text = w.callback || !it.pszText ? std::string() : std::string(it.pszText);
        }
        if (it.mask & LVIF_IMAGE) w.image = it.iImage;
        if (it.mask & LVIF_PARAM) w.param = it.lParam;
        if (it.mask & LVIF_INDENT) w.indent = it.iIndent;
        invalidate_row(h, l, i);
        item_notify(h, LVN_ITEMCHANGED, i, 0, w.state, w.state, changed, w.param);
        if (!alive(&l)) return FALSE;
    }
    // The result does not depend on this: a state the parent refuses still gives TRUE.
    if (it.mask & LVIF_STATE) set_state_one(h, l, i, it.state, it.stateMask);
    return TRUE;
}

int find_item(HWND h, ListView& l, int start, const LVFINDINFOA& fi) {
    int n = static_cast<int>(l.rows.size());
    if (!n) return -1;
    // The search starts after `start`, and at row 0 for -1. With wrapping, the start row comes
    // last: 5 rows and start 3 are tried as 4, 0, 1, 2, 3.
    int from = start < 0 ? 0 : start + 1;
    for (int step = 0; step < n; ++step) {
        int i = from + step;
        if (i >= n) {
            if (!(fi.flags & LVFI_WRAP)) return -1;
            i -= n;
        }
        // A start far beyond the end is still out of range after one wrap.
        if (i >= n) return -1;
        const Row& r = l.rows[static_cast<size_t>(i)];
        // A search by lParam takes precedence over one by text and does not ask the parent for
        // anything.
        if (fi.flags & LVFI_PARAM) {
            if (r.param == fi.lParam) return i;
        } else if ((fi.flags & (LVFI_STRING | LVFI_PARTIAL)) && fi.psz) {
            std::string t = cell_text(h, l, i, 0);
            std::string want = fi.psz;
            // The label is cut to the length of the wanted text, so an equal result means that it
            // begins with it.
            if (fi.flags & LVFI_PARTIAL) t = t.substr(0, want.size());
            if (compare_text(t, want) == 0) return i;
        }
    }
    return -1;
}

int next_item(ListView& l, int start, UINT flags) {
    // The wanted bits must all be set in a row. Without any, each row fits and the next one in the
    // given direction is the answer.
    UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0) |
                (flags & LVNI_CUT ? LVIS_CUT : 0) | (flags & LVNI_DROPHILITED ? LVIS_DROPHILITED : 0);
    int n = static_cast<int>(l.rows.size());
    int dir = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
    // Answered from `focus` without a walk, since one row at most has the bit.
    if (want == LVIS_FOCUSED && dir > 0) return l.focus > start ? l.focus : -1;
    // The usual loop over the selected rows ends at once in a long list without a selection.
    if (want == LVIS_SELECTED && l.selected == 0) return -1;
    // Downwards from -1 starts at row 0; upwards from -1 there is nothing, and the loop below does
    // not run.
    int i = start < 0 ? (dir > 0 ? 0 : -1) : start + dir;
    if (start >= 0 && (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) == 0) i = start + 1;
    for (; i >= 0 && i < n; i += dir)
        if ((l.rows[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
}

void sort_rows(HWND h, ListView& l, PFNLVCOMPARE cmp, LPARAM arg, bool by_index) {
    if (!cmp) return;
    // An index vector is sorted, not the rows. The comparison is the caller's code and may read
    // items of the list by index, which LVM_SORTITEMSEX hands it, so the rows must stay where they
    // are until the last comparison.
    std::vector<int> order(l.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        LPARAM x = by_index ? a : l.rows[static_cast<size_t>(a)].param;
        LPARAM y = by_index ? b : l.rows[static_cast<size_t>(b)].param;
        return cmp(x, y, arg) < 0;
    });
    // The comparison could also have destroyed the window or changed the number of rows, and then
    // the order no longer fits.
    if (!alive(&l) || order.size() != l.rows.size()) return;
    std::vector<Row> sorted;
    sorted.reserve(l.rows.size());
    int focus = -1, mark = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        // Focus and mark follow their rows: with the order {2, 0, 1}, the old row 0 is now row 1.
        // The number of selected rows stays the same, so it needs no care.
        if (order[k] == l.focus) focus = static_cast<int>(k);
        if (order[k] == l.mark) mark = static_cast<int>(k);
        // Each row is moved from exactly once, because `order` names each index once.
        sorted.push_back(std::move(l.rows[static_cast<size_t>(order[k])]));
    }
    l.rows = std::move(sorted);
    l.focus = focus;
    l.mark = mark;
    invalidate_all(h, l);
}

// Brings the header window in line with view, style, font and client width. The paint, size, font
// and creation paths all come through here, so size and visibility are set only if they differ,
// which avoids needless window messages.
void sync_header(HWND h, ListView& l) {
    if (!l.header) return;
    RECT c{};
    GetClientRect(h, &c);
    bool show = view_of(h) == LVS_REPORT && !(style_of(h) & LVS_NOCOLUMNHEADER);
    int hh = header_height(h, l.font);
    RECT wr{};
    GetWindowRect(l.header, &wr);
    if (wr.right - wr.left != c.right || wr.bottom - wr.top != hh)
        SetWindowPos(l.header, nullptr, 0, 0, c.right, hh, SWP_NOZORDER | SWP_NOACTIVATE);
    // The header's own style bit is read, as IsWindowVisible would also say no while the list
    // itself is hidden.
    bool shown = (GetWindowLong(l.header, GWL_STYLE) & WS_VISIBLE) != 0;
    if (show != shown) ShowWindow(l.header, show ? SW_SHOWNA : SW_HIDE);
}

int autosize_width(HWND h, ListView& l, int col, bool use_header) {
    int sub = l.col_sub[static_cast<size_t>(col)];
    int w = 0;
    // Looks at the first 10000 rows at most. Callback cells ask the parent for their text, so the
    // caller must check the state afterwards.
    for (size_t i = 0; i < l.rows.size() && i < 10000; ++i) w = std::max(w, text_width(h, l.font, cell_text(h, l, static_cast<int>(i), sub)));
    // Room for margins. A widest text of 80 gives 92, and in column 0 with small images 16 wide
    // 108; if the header counts and its title is 100 wide, the result is 112.
    w += 12;
    if (col == 0) w += image_cx(l.images[LVSIL_SMALL]) + image_cx(l.images[LVSIL_STATE]);
    if (use_header) {
        Header* hd = header_of(l);
        if (hd && static_cast<size_t>(col) < hd->items.size()) w = std::max(w, text_width(h, l.font, hd->items[static_cast<size_t>(col)].text) + 12);
    }
    return w;
}

// ---- painting ----

void paint_cell_text(HDC dc, const std::string& t, RECT r, int fmt) {
    UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // The margin also applies to right-aligned text, which keeps it off the next column.
    r.left += 2;
    r.right -= 2;
    if (r.right > r.left && !t.empty())
        DrawText(dc, t.c_str(), static_cast<int>(t.size()), &r, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Draws one row in layers: highlight, state image, small image, the cells, grid line and focus
// frame. With `custom` the parent is asked first and can change colours or take the row over.
// After each notification the row is checked before drawing goes on.
void paint_row(HWND h, ListView& l, HDC dc, int i, bool custom) {
    RECT b = row_rect(h, l, i);
    const Row& r = l.rows[static_cast<size_t>(i)];
    // Without the focus a selection is shown only if the style asks for it; a drop target is shown
    // in either case.
    bool shows_sel = (l.has_focus || (style_of(h) & LVS_SHOWSELALWAYS)) && (r.state & LVIS_SELECTED);
    shows_sel = shows_sel || (r.state & LVIS_DROPHILITED);
    COLORREF text = l.colours_set ? l.text : GetSysColor(COLOR_WINDOWTEXT);
    // CLR_NONE means nothing is filled behind the text, so the background that paint has put down
    // shows through.
    COLORREF text_bk = l.colours_set ? l.text_bk : CLR_NONE;
    if (shows_sel) {
        text = GetSysColor(l.has_focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        text_bk = GetSysColor(l.has_focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    NMLVCUSTOMDRAW cd{};
    LRESULT want = CDRF_DODEFAULT;
    if (custom) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = b;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        cd.nmcd.uItemState = (shows_sel ? CDIS_SELECTED : 0) | ((r.state & LVIS_FOCUSED) && l.has_focus ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = r.param;
        cd.clrText = text;
        // The parent sees a real colour here instead of CLR_NONE.
        cd.clrTextBk = text_bk == CLR_NONE ? bk_colour(l) : text_bk;
        want = notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
        if (!alive(&l) || !valid(l, i)) return;
        if (want & CDRF_SKIPDEFAULT) return;
        text = cd.clrText;
        // If it comes back equal to the list's background, the row stays unfilled; another colour,
        // or a selection, means a fill.
        if (cd.clrTextBk != bk_colour(l) || shows_sel) text_bk = cd.clrTextBk;
    }
    RECT sr, ir, lr;
    row_parts(h, l, i, sr, ir, lr);
    // Highlight: the label, or the whole row.
    if (text_bk != CLR_NONE) {
        // A selection without full-row select covers the label alone. With full-row select, or for
        // a background colour chosen by the parent, the fill runs from the label to the end of the
        // row.
        RECT hl = lr;
        if ((l.ex_style & LVS_EX_FULLROWSELECT) || !shows_sel) hl.right = b.right;
        if (!shows_sel && !(l.ex_style & LVS_EX_FULLROWSELECT)) hl = RECT{lr.left, b.top, b.right, b.bottom};
        HBRUSH br = CreateSolidBrush(text_bk);
        FillRect(dc, &hl, br);
        DeleteObject(br);
    }
    // Taken after the item notification, whose handler may have changed the state.
    UINT st = l.rows[static_cast<size_t>(i)].state;
    // The number in the state counts from 1 and the image list from 0: 0x2000 is number 2, hence
    // image 1. A row without a state image gives -1 and draws nothing.
    int state_image = static_cast<int>((st & LVIS_STATEIMAGEMASK) >> 12) - 1;
    if (state_image >= 0 && l.images[LVSIL_STATE])
        ImageList_Draw(l.images[LVSIL_STATE], state_image, dc, sr.left, sr.top + (b.bottom - b.top - image_cy(l.images[LVSIL_STATE])) / 2, ILD_TRANSPARENT);
    else if (state_image >= 0 && (l.ex_style & LVS_EX_CHECKBOXES)) {
        RECT box{sr.left + 2, sr.top + (sr.bottom - sr.top - 12) / 2, sr.left + 14, 0};
        box.bottom = box.top + 12;
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Image 1, the second one, is the checked box and gets a filled square 6 pixels wide
        // inside the frame.
        if (state_image == 1) {
            RECT in{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            FillRect(dc, &in, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    if (l.images[LVSIL_SMALL]) {
        int img = cell_image(h, l, i);
        if (!alive(&l) || !valid(l, i)) return;
        // The overlay bits lie at the same place in the item state and in the drawing style, so
        // they pass over unshifted.
        UINT style = ILD_TRANSPARENT | (st & LVIS_OVERLAYMASK);
        COLORREF fg = CLR_NONE;
        // A cut item is blended half into the background and so looks faded; this goes before the
        // blend with the highlight colour of a selected one.
        if (st & LVIS_CUT) {
            style |= ILD_BLEND50;
            fg = bk_colour(l);
        } else if (shows_sel) {
            style |= ILD_BLEND50;
            fg = CLR_DEFAULT;
        }
        if (img >= 0)
            ImageList_DrawEx(l.images[LVSIL_SMALL], img, dc, ir.left, ir.top + (b.bottom - b.top - image_cy(l.images[LVSIL_SMALL])) / 2, 0, 0,
                             CLR_NONE, fg, style);
    }
    SetBkMode(dc, TRANSPARENT);
    // A list without columns still draws the label of each row.
    int ncol = std::max(1, column_count(l));
    Header* hd = header_of(l);
    for (int col = 0; col < ncol; ++col) {
        int sub = column_count(l) ? l.col_sub[static_cast<size_t>(col)] : 0;
        int fmt = hd && static_cast<size_t>(col) < hd->items.size() ? hd->items[static_cast<size_t>(col)].fmt : LVCFMT_LEFT;
        RECT cell = lr;
        // Column 0 with the row's own text uses the label part, behind the images. Any other cell
        // uses the span of its column and is skipped if the header has none for it.
        if (col > 0 || sub != 0) {
            int left, right;
            if (!column_span(l, col, left, right)) continue;
            cell = RECT{left, b.top, right, b.bottom};
            if (sub == 0) cell.left = lr.left;
        }
        COLORREF ct = text;
        if (custom && (want & CDRF_NOTIFYSUBITEMDRAW) && column_count(l)) {
            // Each cell starts from a copy of the row's record, so what the parent does for one
            // cell does not carry over to the next.
            NMLVCUSTOMDRAW sc = cd;
            sc.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            sc.iSubItem = sub;
            sc.clrText = text;
            LRESULT sw = notify(h, sc.nmcd.hdr, NM_CUSTOMDRAW);
            if (!alive(&l) || !valid(l, i)) return;
            if (sw & CDRF_SKIPDEFAULT) continue;
            // Of the parent's answer for a cell, the text colour is what is used.
            ct = sc.clrText;
        }
        SetTextColor(dc, ct);
        // May ask the parent for a callback text, which is why the check follows before the next
        // cell.
        paint_cell_text(dc, cell_text(h, l, i, sub), cell, fmt);
        if (!alive(&l) || !valid(l, i)) return;
    }
    // One line under the row; no vertical lines are drawn.
    if (l.ex_style & LVS_EX_GRIDLINES) {
        RECT line{b.left, b.bottom - 1, b.right, b.bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    }
    if ((st & LVIS_FOCUSED) && l.has_focus) {
        RECT fr = (l.ex_style & LVS_EX_FULLROWSELECT) ? RECT{lr.left, b.top, b.right, b.bottom} : lr;
        DrawFocusRect(dc, &fr);
    }
    if (custom && (want & CDRF_NOTIFYPOSTPAINT)) {
        // Reuses the record of the first stage, with the colours as the parent left them.
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

void paint(HWND h, ListView& l) {
    // Done before BeginPaint, since showing or resizing the header changes what part of the list
    // is to be painted.
    sync_header(h, l);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT c{};
    GetClientRect(h, &c);
    COLORREF bk = bk_colour(l);
    // With CLR_NONE as background the area is left as it is. Otherwise it is filled here, because
    // WM_ERASEBKGND does nothing.
    if (bk != CLR_NONE) {
        HBRUSH br = CreateSolidBrush(bk);
        FillRect(dc, &c, br);
        DeleteObject(br);
    }
    HGDIOBJ of = SelectObject(dc, font_or_default(l.font));
    // One row more than fits in full, for the one cut off at the bottom: with top 5 and a page of
    // 10, rows 5 to 15.
    int first = l.top, last = std::min<int>(static_cast<int>(l.rows.size()) - 1, l.top + per_page(h, l));
    // The owner draws in report view only; in other views the style affects the height but not the
    // drawing.
    bool owner = (style_of(h) & LVS_OWNERDRAWFIXED) && view_of(h) == LVS_REPORT;
    HWND parent = GetParent(h);
    int id = GetDlgCtrlID(h);
    NMLVCUSTOMDRAW cd{};
    LRESULT want = CDRF_DODEFAULT;
    // An owner-drawn list sends WM_DRAWITEM per row and no custom draw notifications.
    if (!owner) {
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = c;
        want = notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
        if (!alive(&l)) return;
    }
    // The index is tested at each step, as a handler called for one row can delete others.
    for (int i = first; i <= last && valid(l, i); ++i) {
        if (owner) {
            const Row& r = l.rows[static_cast<size_t>(i)];
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTVIEW;
            dis.CtlID = static_cast<UINT>(id);
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((r.state & LVIS_FOCUSED) && l.has_focus ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = row_rect(h, l, i);
            dis.itemData = static_cast<ULONG_PTR>(r.param);
            if (parent) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
            if (!alive(&l)) return;
        } else {
            // The parent hears of single rows only if it asked for that in its answer to the first
            // stage.
            paint_row(h, l, dc, i, (want & CDRF_NOTIFYITEMDRAW) != 0);
            if (!alive(&l)) return;
        }
    }
    if (!owner && (want & CDRF_NOTIFYPOSTPAINT)) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
    SelectObject(dc, of);
    EndPaint(h, &ps);
}

// ---- label editing ----

void end_edit(HWND h, bool cancel);

HWND edit_label(HWND h, ListView& l, int i) {
    // One edit at a time: a running one is cancelled, which may call the parent, so state and row
    // are checked afterwards.
    if (l.edit) end_edit(h, true);
    if (!valid(l, i) || !alive(&l)) return nullptr;
    if (GetFocus() != h) SetFocus(h);
    std::string text = cell_text(h, l, i, 0);
    if (!valid(l, i)) return nullptr;
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    di.item.lParam = l.rows[static_cast<size_t>(i)].param;
    di.item.state = l.rows[static_cast<size_t>(i)].state;
    di.item.pszText = text.data();
    // Room for exactly the text and its terminating NUL.
    di.item.cchTextMax = static_cast<int>(text.size()) + 1;
    // A nonzero answer from the parent forbids the edit.
    if (notify(h, di.hdr, LVN_BEGINLABELEDITA) || !alive(&l) || !valid(l, i)) return nullptr;
    RECT sr, ir, lr;
    // Scrolls before the label is measured, or the edit window would be placed where the row used
    // to be.
    ensure_visible(h, l, i);
    row_parts(h, l, i, sr, ir, lr);
    l.edit_item = i;
    l.edit = begin_label_edit(h, lr, text, end_edit);
    return l.edit;
}

void end_edit(HWND h, bool cancel) {
    ListView* l = state<ListView>(h);
    // Can be called a second time while it runs, as taking the focus from the edit ends it too.
    // The handle is cleared on the next line, before anything else happens, so the second call
    // returns here.
    if (!l || !l->edit) return;
    HWND e = std::exchange(l->edit, nullptr);
    int i = std::exchange(l->edit_item, -1);
    // Read while the edit window still exists; it is destroyed at the very end.
    std::string text = label_edit_text(e);
    bool had_focus = GetFocus() == e;
    if (valid(*l, i)) {
        NMLVDISPINFOA di{};
        di.item.mask = LVIF_TEXT | LVIF_PARAM;
        di.item.iItem = i;
        di.item.lParam = l->rows[static_cast<size_t>(i)].param;
        // A null text tells the parent that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : text.data();
        di.item.cchTextMax = static_cast<int>(text.size()) + 1;
        LRESULT keep = notify(h, di.hdr, LVN_ENDLABELEDITA);
        // The handler may have destroyed the list, so the state is looked up again instead of
        // trusting the old pointer.
        l = state<ListView>(h);
        // The text is kept only if the parent answers nonzero. It then replaces a callback label
        // by a stored one.
        if (l && !cancel && keep && valid(*l, i)) {
            l->rows[static_cast<size_t>(i)].text = text;
            l->rows[static_cast<size_t>(i)].callback = false;
            invalidate_row(h, *l, i);
        }
    }
    if (had_focus && IsWindow(h)) SetFocus(h);
    DestroyWindow(e);
}

// ---- mouse and keys ----

void click_select(HWND h, ListView& l, int i, WPARAM mods) {
    bool multi = !(style_of(h) & LVS_SINGLESEL);
    if ((mods & MK_CONTROL) && multi) {
        UINT st = l.rows[static_cast<size_t>(i)].state;
        // Both bits are in the mask, so giving just LVIS_FOCUSED takes the selection away and
        // still moves the focus here.
        set_state_one(h, l, i, (st & LVIS_SELECTED) ? LVIS_FOCUSED : (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
        l.mark = i;
        return;
    }
    // The mark stays where it is, so the next Shift click starts from the same row: with the mark
    // on 3, row 6 selects 3 to 6, and then row 1 selects 1 to 3.
    if ((mods & MK_SHIFT) && multi && valid(l, l.mark)) {
        int a = std::min(l.mark, i), b = std::max(l.mark, i);
        for (size_t k = 0; k < l.rows.size(); ++k) {
            int ki = static_cast<int>(k);
            bool in = ki >= a && ki <= b;
            // Rows that are already as they should be are left out, so the parent hears only of
            // those that change.
            if (in != ((l.rows[k].state & LVIS_SELECTED) != 0)) set_state_one(h, l, ki, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
            if (!alive(&l)) return;
        }
        set_state_one(h, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
        return;
    }
    // The others give up the selection first, then this row takes it; the handlers in between may
    // have removed it.
    deselect_all_but(h, l, i);
    if (!alive(&l) || !valid(l, i)) return;
    set_state_one(h, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l.mark = i;
}

void toggle_check(HWND h, ListView& l, int i) {
    UINT st = l.rows[static_cast<size_t>(i)].state;
    UINT img = (st & LVIS_STATEIMAGEMASK) >> 12;
    // Number 2 goes to 1, and anything else, no state image included, to 2. Going through
    // set_state_one lets the parent refuse or react to the tick.
    set_state_one(h, l, i, INDEXTOSTATEIMAGEMASK(img == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
}

void button_down(HWND h, ListView& l, LPARAM lp, WPARAM mods, bool right) {
    // Clicking elsewhere in the list accepts the running edit rather than cancelling it.
    if (l.edit) end_edit(h, false);
    if (GetFocus() != h) SetFocus(h);
    if (!alive(&l)) return;
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    UINT flags = 0;
    int i = hit_test(h, l, pt, flags, nullptr);
    // Must be taken before the selection changes below. Only a click on a row that was already the
    // sole selected and focused one may open the label for editing; otherwise the first click on a
    // row would.
    bool was_only = valid(l, i) && l.focus == i && l.selected == 1 && (l.rows[static_cast<size_t>(i)].state & LVIS_SELECTED);
    // The right button starts no drag and no NM_CLICK, both of which need this flag.
    l.pressed = !right;
    l.dragged = false;
    l.press_item = i;
    l.press_at = pt;
    l.edit_on_release = false;
    if (valid(l, i)) {
        // A click on the check box changes the tick and leaves selection and focus alone.
        if (!right && flags == LVHT_ONITEMSTATEICON && (l.ex_style & LVS_EX_CHECKBOXES)) {
            toggle_check(h, l, i);
            return;
        }
        // A right click inside the selection keeps it, so that a menu can act on all the selected
        // rows; outside it selects the row like a plain click, whatever modifiers are held.
        if (right && (l.rows[static_cast<size_t>(i)].state & LVIS_SELECTED)) {
            set_state_one(h, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
            return;
        }
        click_select(h, l, right ? i : i, right ? 0 : mods);
        l.edit_on_release = !right && was_only && !(mods & (MK_CONTROL | MK_SHIFT)) && flags == LVHT_ONITEMLABEL &&
                            (style_of(h) & LVS_EDITLABELS);
    } else if (!(mods & (MK_CONTROL | MK_SHIFT))) {
        // A click on empty space clears the selection, unless Ctrl or Shift shows that it is being
        // extended.
        set_state(h, l, -1, 0, LVIS_SELECTED);
    }
    }

void mouse_move(HWND h, ListView& l, WPARAM keys, LPARAM lp) {
    if (!l.pressed || l.dragged || !(keys & MK_LBUTTON) || !valid(l, l.press_item)) return;
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    // The mouse must move more than 4 pixels along one axis: from (10, 10), the point (14, 14) is
    // still a click and (15, 10) a drag.
    if (std::abs(pt.x - l.press_at.x) <= kDragDistance && std::abs(pt.y - l.press_at.y) <= kDragDistance) return;
    // Set before the parent is told, so mouse moves that arrive while its handler runs do not
    // begin a second drag.
    l.dragged = true;
    l.edit_on_release = false;
    // Reports the row and the point of the press, not where the mouse is by now.
    item_notify(h, LVN_BEGINDRAG, l.press_item, 0, 0, 0, 0, l.rows[static_cast<size_t>(l.press_item)].param, l.press_at);
}

void button_up(HWND h, ListView& l, LPARAM lp) {
    if (!l.pressed) return;
    l.pressed = false;
    // A finished drag is not a click, so no NM_CLICK follows.
    if (l.dragged) return;
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    UINT flags = 0;
    int sub = 0;
    int i = hit_test(h, l, pt, flags, &sub);
    activate_notify(h, NM_CLICK, i, sub, pt);
    ListView* again = state<ListView>(h);
    // The edit waits until the parent has handled the click; if the handler destroyed the list or
    // removed the row, it does not start.
    if (again == &l && l.edit_on_release && valid(l, i) && i == l.press_item) {
        l.edit_on_release = false;
        edit_label(h, l, i);
    }
}

// A typed search: LVN_INCREMENTALSEARCH tells the parent, then the row whose
// label starts with the prefix takes the focus and the selection.
void typed_char(HWND h, ListView& l, char c) {
    std::string want;
    bool after = false;
    if (l.rows.empty() || !l.typed.feed(c, want, after)) return;
    int n = static_cast<int>(l.rows.size());
    int cur = valid(l, l.focus) ? l.focus : 0;
    // Starts at the focused row, or behind it if the search asks for the next match; the remainder
    // wraps from the last row to the first.
    int from = (after && valid(l, l.focus) ? cur + 1 : cur) % n;
    NMLVFINDITEMA fi{};
    fi.iStart = from;
    fi.lvfi.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    fi.lvfi.psz = want.c_str();
    // Just tells the parent; neither its answer nor what it writes into the record changes the
    // search.
    notify(h, fi.hdr, LVN_INCREMENTALSEARCHA);
    if (!alive(&l) || l.rows.empty()) return;
    // Counted again, as the handler may have changed the rows. Taking the remainder below keeps
    // `from` usable even if the list became shorter.
    n = static_cast<int>(l.rows.size());
    int to = -1;
    for (int k = 0; k < n && to < 0; ++k) {
        int i = (from + k) % n;
        // Compares the label as shown, so callback rows ask the parent one by one until a match is
        // found.
        if (zrm::dlg::starts_with_nocase(cell_text(h, l, i, 0), want)) to = i;
    }
    if (to < 0 || !alive(&l)) return;
    click_select(h, l, to, 0);
    if (alive(&l)) ensure_visible(h, l, to);
}

void key_down_msg(HWND h, ListView& l, WPARAM vk) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    kd.flags = 0;
    // The parent hears of the key first, and of keys the list itself does not use.
    notify(h, kd.hdr, LVN_KEYDOWN);
    if (!alive(&l)) return;
    int n = static_cast<int>(l.rows.size());
    if (!n) return;
    // Without a focused row, Up and Down go to row 0, while Page Up and Page Down count from it.
    int cur = valid(l, l.focus) ? l.focus : -1;
    int to = cur;
    int page = per_page(h, l);
    switch (vk) {
        case VK_UP: to = cur < 0 ? 0 : std::max(0, cur - 1); break;
        case VK_DOWN: to = cur < 0 ? 0 : std::min(n - 1, cur + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        // A page step is one row less than the page, so one row stays in view as a landmark: with
        // a page of 10, row 20 goes to 11 upwards and to 29 downwards.
        case VK_PRIOR: to = std::max(0, (cur < 0 ? 0 : cur) - page + 1); break;
        case VK_NEXT: to = std::min(n - 1, (cur < 0 ? 0 : cur) + page - 1); break;
        case VK_SPACE:
            if (valid(l, cur)) {
                if (l.ex_style & LVS_EX_CHECKBOXES) toggle_check(h, l, cur);
                else if (key_down(VK_CONTROL)) click_select(h, l, cur, MK_CONTROL);
                else click_select(h, l, cur, 0);
            }
            return;
        case VK_RETURN:
            notify_code(h, NM_RETURN);
            // Return activates the focused row as a double click does, after NM_RETURN and only if
            // the list outlived that.
            if (alive(&l) && valid(l, l.focus)) activate_notify(h, LVN_ITEMACTIVATE, l.focus, 0, POINT{0, 0});
            return;
        case VK_F2:
            if ((style_of(h) & LVS_EDITLABELS) && valid(l, cur)) edit_label(h, l, cur);
            return;
        default:
            return;
    }
    if (to < 0) return;
    bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT);
    // Ctrl with a movement key moves the focus and leaves the selection alone, so that Ctrl+Space
    // can then toggle single rows.
    if (ctrl && !(style_of(h) & LVS_SINGLESEL)) set_state_one(h, l, to, LVIS_FOCUSED, LVIS_FOCUSED);
    else click_select(h, l, to, shift ? MK_SHIFT : 0);
    if (alive(&l)) ensure_visible(h, l, to);
}

// Header notifications come to the list: a click is the list's column click,
// the rest goes on to the list's parent.
LRESULT from_header(HWND h, ListView& l, NMHDR* hdr) {
    // Notifications of other windows are not taken for the header's.
    if (!hdr || hdr->hwndFrom != l.header) return 0;
    auto* nm = reinterpret_cast<NMHEADERA*>(hdr);
    switch (hdr->code) {
        case HDN_ITEMCLICKA:
            // The column goes out in iSubItem, with -1 as the item, and the header's own message
            // is not passed on.
            if (!(style_of(h) & LVS_NOSORTHEADER)) item_notify(h, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0, 0);
            return 0;
        case HDN_ITEMCHANGEDA:
            invalidate_all(h, l);
            break;
        default:
            break;
    }
    HWND parent = GetParent(h);
    // The parent's answer travels back to the header, which lets it refuse a divider drag or a
    // change of an item.
    LRESULT r = parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
    // A double click on a divider fits the column to its contents, after the parent has been told.
    if (hdr->code == HDN_DIVIDERDBLCLICKA && alive(&l) && nm->iItem >= 0 && nm->iItem < column_count(l))
        SendMessage(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nm->iItem), MAKELPARAM(LVSCW_AUTOSIZE, 0));
    return r;
}

// Messages whose lParam is an address, of a record, a text or a comparison function. list_proc
// refuses them when they come from another process, where such an address means nothing; a new
// message of this kind has to be added here.
bool pointer_message(UINT msg) {
    switch (msg) {
        case LVM_GETITEMA: case LVM_SETITEMA: case LVM_INSERTITEMA: case LVM_FINDITEMA: case LVM_GETITEMRECT:
        case LVM_GETSTRINGWIDTHA: case LVM_HITTEST: case LVM_GETCOLUMNA: case LVM_SETCOLUMNA: case LVM_INSERTCOLUMNA:
        case LVM_GETVIEWRECT: case LVM_GETORIGIN: case LVM_SETITEMSTATE: case LVM_GETITEMTEXTA: case LVM_SETITEMTEXTA:
        case LVM_SORTITEMS: case LVM_SORTITEMSEX: case LVM_GETSUBITEMRECT: case LVM_SUBITEMHITTEST:
        case LVM_SETCOLUMNORDERARRAY: case LVM_GETCOLUMNORDERARRAY: case LVM_GETITEMPOSITION:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        adopt(h, new ListView, lp);
        return TRUE;
    }
    // No state before WM_NCCREATE and after WM_NCDESTROY.
    ListView* lv = state<ListView>(h);
    if (!lv) return DefWindowProc(h, msg, wp, lp);
    ListView& l = *lv;
    // Messages that return an index fail with -1, as 0 would name the first row or column.
    if (pointer_message(msg) && remote_send()) return msg == LVM_INSERTITEMA || msg == LVM_INSERTCOLUMNA || msg == LVM_FINDITEMA || msg == LVM_HITTEST ? -1 : 0;
    switch (msg) {
        case WM_CREATE: {
            // With LVS_NOSORTHEADER the header is made without HDS_BUTTONS, so a press on an item
            // does nothing there.
            DWORD hs = WS_CHILD | HDS_HORZ | ((style_of(h) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
            RECT c{};
            GetClientRect(h, &c);
            l.client_h = c.bottom;
            // Created in every view, because the columns live in it. It starts hidden, and
            // sync_header shows it when the view and the style call for it.
            l.header = CreateWindowEx(0, WC_HEADERA, "", hs, 0, 0, c.right, header_height(h, l.font), h, nullptr, nullptr, nullptr);
            sync_header(h, l);
            if (style_of(h) & LVS_OWNERDRAWFIXED) {
                MEASUREITEMSTRUCT mi{};
                mi.CtlType = ODT_LISTVIEW;
                mi.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
                // measured_height is still 0 here, so the parent is offered the height by font and
                // images. An answer of 0 leaves row_height at that default.
                mi.itemHeight = static_cast<UINT>(row_height(h, l));
                HWND parent = GetParent(h);
                if (parent) SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
                if (alive(&l)) l.measured_height = static_cast<int>(mi.itemHeight);
            }
            return 0;
        }
        case WM_DESTROY:
            if (l.edit) end_edit(h, true);
            // Done at WM_DESTROY, while window and state still work, so that the parent gets its
            // LVN_DELETEITEM notices and can free what the rows refer to.
            if (alive(&l)) delete_all(h, l);
            return 0;
        case WM_NCDESTROY:
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        case WM_SETFONT:
            l.font = reinterpret_cast<HFONT>(wp);
            // The header gets the same font, since the list reckons the header's height from its
            // own.
            if (l.header) SendMessage(l.header, WM_SETFONT, wp, lp);
            sync_header(h, l);
            invalidate_all(h, l);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(l.font);
        case WM_SETREDRAW:
            l.redraw = wp != 0;
            // Changes made while redrawing was off marked nothing, so the whole window is painted
            // again.
            if (l.redraw) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_SIZE:
        // A change of style can switch the view or the header, which moves all the rows.
        case WM_STYLECHANGED: {
            RECT c{};
            GetClientRect(h, &c);
            l.client_h = c.bottom;
            sync_header(h, l);
            invalidate_all(h, l);
            return 0;
        }
        case WM_PAINT:
            paint(h, l);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            l.has_focus = true;
            notify_code(h, NM_SETFOCUS);
            if (alive(&l)) invalidate_all(h, l);
            return 0;
        case WM_KILLFOCUS:
            l.has_focus = false;
            notify_code(h, NM_KILLFOCUS);
            if (alive(&l)) invalidate_all(h, l);
            return 0;
        case WM_LBUTTONDOWN:
            button_down(h, l, lp, wp, false);
            return 0;
        case WM_RBUTTONDOWN:
            button_down(h, l, lp, wp, true);
            return 0;
        case WM_MOUSEMOVE:
            mouse_move(h, l, wp, lp);
            return 0;
        case WM_LBUTTONUP:
            button_up(h, l, lp);
            return 0;
        case WM_RBUTTONUP: {
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            UINT flags = 0;
            int sub = 0;
            int i = hit_test(h, l, pt, flags, &sub);
            activate_notify(h, NM_RCLICK, i, sub, pt);
            // The default procedure turns the release into WM_CONTEXTMENU.
            return DefWindowProc(h, msg, wp, lp);
        }
        case WM_LBUTTONDBLCLK: {
            // The second press of a double click arrives as this message and not as
            // WM_LBUTTONDOWN, so the selection is handled here.
            button_down(h, l, lp, wp, false);
            if (!alive(&l)) return 0;
            // Lets the release that follows pass without another NM_CLICK or a label edit.
            l.pressed = false;
            l.edit_on_release = false;
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            UINT flags = 0;
            int sub = 0;
            int i = hit_test(h, l, pt, flags, &sub);
            activate_notify(h, NM_DBLCLK, i, sub, pt);
            if (alive(&l) && valid(l, i)) activate_notify(h, LVN_ITEMACTIVATE, i, sub, pt);
            return 0;
        }
        case WM_KEYDOWN:
            key_down_msg(h, l, wp);
            return 0;
        case WM_CHAR:
            typed_char(h, l, static_cast<char>(wp));
            return 0;
        case WM_VSCROLL: {
            int n = static_cast<int>(l.rows.size()), page = per_page(h, l), old = l.top;
            switch (LOWORD(wp)) {
                case SB_LINEUP: --l.top; break;
                case SB_LINEDOWN: ++l.top; break;
                case SB_PAGEUP: l.top -= page; break;
                case SB_PAGEDOWN: l.top += page; break;
                case SB_THUMBTRACK: case SB_THUMBPOSITION: l.top = static_cast<short>(HIWORD(wp)); break;
                case SB_TOP: l.top = 0; break;
                case SB_BOTTOM: l.top = n; break;
                default: break;
            }
            // The cases above may go past either end, SB_BOTTOM on purpose; this brings `top` back
            // to where the last page is full.
            l.top = std::clamp(l.top, 0, std::max(0, n - page));
            if (old != l.top) invalidate_all(h, l);
            return 0;
        }
        case WM_NOTIFY:
            return from_header(h, l, reinterpret_cast<NMHDR*>(lp));
        case WM_COMMAND:
            return 0;

        case LVM_GETBKCOLOR:
            return bk_colour(l);
        case LVM_SETBKCOLOR:
            // The first colour set fixes the others at what the system colours are now, because
            // from here on the stored ones are used.
            if (!l.colours_set) {
                l.text = GetSysColor(COLOR_WINDOWTEXT);
                l.text_bk = CLR_NONE;
                l.colours_set = true;
            }
            l.bk = static_cast<COLORREF>(lp);
            invalidate_all(h, l);
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return l.colours_set ? l.text : GetSysColor(COLOR_WINDOWTEXT);
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR:
            if (!l.colours_set) {
                l.bk = GetSysColor(COLOR_WINDOW);
                l.text = GetSysColor(COLOR_WINDOWTEXT);
                l.text_bk = CLR_NONE;
                l.colours_set = true;
            }
            (msg == LVM_SETTEXTCOLOR ? l.text : l.text_bk) = static_cast<COLORREF>(lp);
            invalidate_all(h, l);
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return l.colours_set ? l.text_bk : CLR_NONE;
        case LVM_GETIMAGELIST:
            return wp < 3 ? reinterpret_cast<LRESULT>(l.images[wp]) : 0;
        case LVM_SETIMAGELIST: {
            if (wp >= 3) return 0;
            // The old list goes back to the caller; this code destroys no image list.
            HIMAGELIST old = std::exchange(l.images[wp], reinterpret_cast<HIMAGELIST>(lp));
            invalidate_all(h, l);
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETITEMCOUNT:
            return static_cast<LRESULT>(l.rows.size());
        case LVM_GETITEMA: {
            auto* it = reinterpret_cast<LVITEMA*>(lp);
            return it ? get_item(h, l, *it) : FALSE;
        }
        case LVM_SETITEMA: {
            auto* it = reinterpret_cast<const LVITEMA*>(lp);
            return it ? set_item(h, l, *it) : FALSE;
        }
        case LVM_INSERTITEMA: {
            auto* it = reinterpret_cast<const LVITEMA*>(lp);
            return it ? insert_item(h, l, *it) : -1;
        }
        case LVM_DELETEITEM:
            return delete_item(h, l, static_cast<int>(wp));
        case LVM_DELETEALLITEMS:
            delete_all(h, l);
            return TRUE;
        case LVM_GETCALLBACKMASK:
            return l.callback_mask;
        case LVM_SETCALLBACKMASK:
            l.callback_mask = static_cast<UINT>(wp);
            return TRUE;
        case LVM_GETNEXTITEM:
            return next_item(l, static_cast<int>(wp), LOWORD(lp));
        case LVM_FINDITEMA: {
            auto* fi = reinterpret_cast<const LVFINDINFOA*>(lp);
            return fi ? find_item(h, l, static_cast<int>(wp), *fi) : -1;
        }
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            int i = static_cast<int>(wp);
            if (!r || !valid(l, i)) return FALSE;
            RECT sr, ir, lr, b = row_rect(h, l, i);
            row_parts(h, l, i, sr, ir, lr);
            // On entry `left` names the wanted part, so it is read before the rectangle is
            // overwritten.
            switch (r->left) {
                case LVIR_ICON: *r = ir; break;
                case LVIR_LABEL: *r = lr; break;
                case LVIR_SELECTBOUNDS: *r = (l.ex_style & LVS_EX_FULLROWSELECT) ? RECT{ir.left, b.top, b.right, b.bottom} : RECT{ir.left, b.top, lr.right, b.bottom}; break;
                default: *r = b; break;
            }
            return TRUE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            int i = static_cast<int>(wp);
            if (!r || !valid(l, i)) return FALSE;
            // Both inputs are passed in the rectangle that receives the answer: the sub-item in
            // `top`, the part in `left`.
            int sub = r->top, code = r->left;
            RECT b = row_rect(h, l, i);
            if (sub == 0) {
                RECT sr, ir, lr;
                row_parts(h, l, i, sr, ir, lr);
                *r = code == LVIR_ICON ? ir : code == LVIR_LABEL ? lr : b;
                return TRUE;
            }
            // A sub-item is found through the column that shows it, as its number need not equal
            // the column's index. Without such a column there is no rectangle.
            auto col = std::find(l.col_sub.begin(), l.col_sub.end(), sub);
            int left, right;
            if (col == l.col_sub.end() || !column_span(l, static_cast<int>(col - l.col_sub.begin()), left, right)) return FALSE;
            *r = RECT{left, b.top, right, b.bottom};
            return TRUE;
        }
        case LVM_GETITEMPOSITION: {
            auto* p = reinterpret_cast<POINT*>(lp);
            if (!p || !valid(l, static_cast<int>(wp))) return FALSE;
            RECT b = row_rect(h, l, static_cast<int>(wp));
            *p = POINT{b.left, b.top};
            return TRUE;
        }
        case LVM_GETSTRINGWIDTHA:
            return lp ? text_width(h, l.font, reinterpret_cast<const char*>(lp)) : 0;
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* ht = reinterpret_cast<LVHITTESTINFO*>(lp);
            if (!ht) return -1;
            int sub = 0;
            // LVM_HITTEST passes no sub-item pointer, so a point in a further column counts as a
            // hit only under full-row select or owner drawing.
            ht->iItem = hit_test(h, l, ht->pt, ht->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
            ht->iSubItem = sub;
            return ht->iItem;
        }
        case LVM_ENSUREVISIBLE:
            ensure_visible(h, l, static_cast<int>(wp));
            return valid(l, static_cast<int>(wp));
        case LVM_SCROLL: {
            int n = static_cast<int>(l.rows.size()), old = l.top;
            // The distance is in pixels but the list moves by whole rows, and the rest is dropped:
            // 50 pixels with rows of 17 move it by 2.
            l.top = std::clamp(l.top + static_cast<int>(lp) / row_height(h, l), 0, std::max(0, n - per_page(h, l)));
            if (old != l.top) invalidate_all(h, l);
            return TRUE;
        }
        case LVM_REDRAWITEMS:
            for (int i = std::max(0, static_cast<int>(wp)); i <= static_cast<int>(lp) && valid(l, i); ++i) invalidate_row(h, l, i);
            return TRUE;
        case LVM_UPDATE:
            invalidate_row(h, l, static_cast<int>(wp));
            // Paints at once instead of waiting for the next WM_PAINT from the queue.
            UpdateWindow(h);
            return TRUE;
        case LVM_ARRANGE:
            return TRUE;
        case LVM_EDITLABELA:
            // An index of -1 cancels the edit in progress.
            if (static_cast<int>(wp) == -1) {
                end_edit(h, true);
                return 0;
            }
            return reinterpret_cast<LRESULT>(edit_label(h, l, static_cast<int>(wp)));
        case LVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(l.edit);
        case LVM_GETCOLUMNA: {
            auto* c = reinterpret_cast<LVCOLUMNA*>(lp);
            Header* hd = header_of(l);
            int col = static_cast<int>(wp);
            if (!c || !hd || col < 0 || col >= column_count(l)) return FALSE;
            const Column& hc = hd->items[static_cast<size_t>(col)];
            // The header's own format flags, such as HDF_STRING, are masked out; those kept have
            // the same values in both sets of constants.
            if (c->mask & LVCF_FMT) c->fmt = hc.fmt & (LVCFMT_JUSTIFYMASK | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
            if (c->mask & LVCF_WIDTH) c->cx = hc.width;
            if (c->mask & LVCF_TEXT) copy_out(hc.text, c->pszText, c->cchTextMax);
            if (c->mask & LVCF_SUBITEM) c->iSubItem = l.col_sub[static_cast<size_t>(col)];
            if (c->mask & LVCF_IMAGE) c->iImage = hc.image;
            if (c->mask & LVCF_ORDER) c->iOrder = position_of(*hd, col);
            return TRUE;
        }
        case LVM_SETCOLUMNA:
        case LVM_INSERTCOLUMNA: {
            auto* c = reinterpret_cast<const LVCOLUMNA*>(lp);
            if (!c || !l.header) return msg == LVM_INSERTCOLUMNA ? -1 : FALSE;
            int col = static_cast<int>(wp);
            // Columns are stored in the header, so the request is translated field by field; the
            // sub-item is the one thing the list keeps itself.
            HDITEMA hi{};
            if (c->mask & LVCF_FMT) {
                hi.mask |= HDI_FORMAT;
                hi.fmt = (c->fmt & (LVCFMT_JUSTIFYMASK | LVCFMT_BITMAP_ON_RIGHT)) | HDF_STRING | ((c->fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0);
            }
            if (c->mask & LVCF_WIDTH) {
                hi.mask |= HDI_WIDTH;
                hi.cxy = c->cx;
            }
            if ((c->mask & LVCF_TEXT) && c->pszText) {
                hi.mask |= HDI_TEXT;
                hi.pszText = c->pszText;
            }
            if (c->mask & LVCF_IMAGE) {
                hi.mask |= HDI_IMAGE;
                hi.iImage = c->iImage;
            }
            if (c->mask & LVCF_ORDER) {
                hi.mask |= HDI_ORDER;
                hi.iOrder = c->iOrder;
            }
            if (msg == LVM_SETCOLUMNA) {
                if (col < 0 || col >= column_count(l)) return FALSE;
                if (c->mask & LVCF_SUBITEM) l.col_sub[static_cast<size_t>(col)] = c->iSubItem;
                return SendMessage(l.header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
            }
            if (col < 0) return -1;
            col = std::min(col, column_count(l));
            if (!(hi.mask & HDI_FORMAT)) {
                hi.mask |= HDI_FORMAT;
                hi.fmt = HDF_LEFT | HDF_STRING;
            }
            // Without a width from the caller the column gets 50 and not the header's own default
            // of 100.
            if (!(hi.mask & HDI_WIDTH)) {
                hi.mask |= HDI_WIDTH;
                hi.cxy = 50;
            }
            LRESULT at = SendMessage(l.header, HDM_INSERTITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
            if (at < 0 || !alive(&l)) return -1;
            // Inserted at the index the header returned, and only after it accepted the column, so
            // both vectors stay parallel. Without LVCF_SUBITEM a column shows the sub-item with
            // its own index.
            l.col_sub.insert(l.col_sub.begin() + at, (c->mask & LVCF_SUBITEM) ? c->iSubItem : static_cast<int>(at));
            invalidate_all(h, l);
            return at;
        }
        case LVM_DELETECOLUMN: {
            int col = static_cast<int>(wp);
            if (col < 0 || col >= column_count(l) || !l.header) return FALSE;
            // Header item and sub-item entry go together. The texts of the rows stay, under the
            // sub-item numbers they had.
            SendMessage(l.header, HDM_DELETEITEM, wp, 0);
            l.col_sub.erase(l.col_sub.begin() + col);
            invalidate_all(h, l);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH: {
            Header* hd = header_of(l);
            int col = static_cast<int>(wp);
            if (!hd || col < 0 || col >= column_count(l)) return 0;
            return hd->items[static_cast<size_t>(col)].width;
        }
        case LVM_SETCOLUMNWIDTH: {
            int col = static_cast<int>(wp);
            if (col < 0 || col >= column_count(l) || !l.header) return FALSE;
            // The sign matters: LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER are negative.
            int cx = static_cast<short>(LOWORD(lp));
            if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
                cx = autosize_width(h, l, col, cx == LVSCW_AUTOSIZE_USEHEADER);
                if (!alive(&l)) return FALSE;
                // For the last column, using the header also means filling the rest of the window:
                // starting at 300 in a client area of 400, it becomes at least 100 wide.
                if (static_cast<short>(LOWORD(lp)) == LVSCW_AUTOSIZE_USEHEADER && col == column_count(l) - 1) {
                    RECT c{};
                    GetClientRect(h, &c);
                    int left, right;
                    if (column_span(l, col, left, right)) cx = std::max<int>(cx, c.right - left);
                }
            }
            HDITEMA hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = std::max(0, cx);
            // Goes through the header's setter, so the parent is asked and told as it is for a
            // drag.
            return SendMessage(l.header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
        }
        case LVM_GETCOLUMNORDERARRAY:
            return l.header ? SendMessage(l.header, HDM_GETORDERARRAY, wp, lp) : FALSE;
        case LVM_SETCOLUMNORDERARRAY:
            return l.header ? SendMessage(l.header, HDM_SETORDERARRAY, wp, lp) : FALSE;
        case LVM_GETHEADER:
            return reinterpret_cast<LRESULT>(l.header);
        case LVM_GETVIEWRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return FALSE;
            // The bounds of all rows, moved by the scrolling. With a header of 20, rows of 17, top
            // 5 and 30 rows they run from -65 to 445.
            int rh = row_height(h, l);
            *r = RECT{0, header_h(h, l) - l.top * rh, total_width(h, l), header_h(h, l) + (static_cast<int>(l.rows.size()) - l.top) * rh};
            return TRUE;
        }
        case LVM_GETORIGIN: {
            auto* p = reinterpret_cast<POINT*>(lp);
            if (!p) return FALSE;
            *p = POINT{0, 0};
            return view_of(h) == LVS_ICON || view_of(h) == LVS_SMALLICON;
        }
        case LVM_GETTOPINDEX:
            return l.top;
        case LVM_GETCOUNTPERPAGE:
            return per_page(h, l);
        case LVM_SETITEMSTATE: {
            auto* it = reinterpret_cast<const LVITEMA*>(lp);
            if (!it) return FALSE;
            return set_state(h, l, static_cast<int>(wp), it->state, it->stateMask);
        }
        case LVM_GETITEMSTATE: {
            int i = static_cast<int>(wp);
            if (!valid(l, i)) return 0;
            LVITEMA it{};
            it.mask = LVIF_STATE;
            it.iItem = i;
            it.stateMask = static_cast<UINT>(lp);
            // Taken through get_item, so bits the parent keeps are asked of it.
            get_item(h, l, it);
            return it.state;
        }
        case LVM_GETITEMTEXTA: {
            auto* it = reinterpret_cast<LVITEMA*>(lp);
            int i = static_cast<int>(wp);
            if (!it || !valid(l, i) || !it->pszText || it->cchTextMax <= 0) return 0;
            std::string t = cell_text(h, l, i, it->iSubItem);
            copy_out(t, it->pszText, it->cchTextMax);
            // The number of characters copied, without the NUL: a text of 10 in a buffer of 8
            // gives 7.
            return static_cast<LRESULT>(std::min<size_t>(t.size(), static_cast<size_t>(it->cchTextMax - 1)));
        }
        case LVM_SETITEMTEXTA: {
            auto* it = reinterpret_cast<const LVITEMA*>(lp);
            if (!it) return FALSE;
            // Works on a copy, because row and mask come from the message and the caller's record
            // must not be changed.
            LVITEMA s = *it;
            s.iItem = static_cast<int>(wp);
            s.mask = LVIF_TEXT;
            return set_item(h, l, s);
        }
        case LVM_SETITEMCOUNT:
            // Only reserves memory; no rows appear and the count stays as it is.
            if (wp < 100000000) l.rows.reserve(wp);
            return TRUE;
        case LVM_SORTITEMS:
        case LVM_SORTITEMSEX:
            sort_rows(h, l, reinterpret_cast<PFNLVCOMPARE>(lp), static_cast<LPARAM>(wp), msg == LVM_SORTITEMSEX);
            return TRUE;
        case LVM_GETSELECTEDCOUNT:
            return l.selected;
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            DWORD old = l.ex_style;
            // A mask of 0 means that all the bits are replaced.
            DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
            l.ex_style = (l.ex_style & ~mask) | (static_cast<DWORD>(lp) & mask);
            // When check boxes are turned on, rows without a state image become unchecked. The
            // parent gets no notification for this.
            if ((l.ex_style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
                for (auto& r : l.rows)
                    if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
            invalidate_all(h, l);
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return l.ex_style;
        case LVM_GETSELECTIONMARK:
            return l.mark;
        case LVM_SETSELECTIONMARK:
            return std::exchange(l.mark, static_cast<int>(lp));
        case LVM_GETHOTITEM:
            // No row is tracked under the mouse, so there is no hot item.
            return -1;
        case CCM_SETUNICODEFORMAT:
        case CCM_GETUNICODEFORMAT:
            return FALSE;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

// The procedures have internal linkage; these two functions are how code outside gets at them.
WNDPROC list_view_proc() { return list_proc; }
WNDPROC header_control_proc() { return header_proc; }

}  // namespace zrm::cc
