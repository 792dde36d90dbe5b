// The tree view ("SysTreeView32").
//
// Items are nodes linked to their parent and siblings; an item handle is the
// node's address, checked against the tree's live nodes before any use, so a
// stale or made-up handle is refused rather than followed.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "../dialog/internal.h"
#include "internal.h"

namespace zrm::cc {

namespace {

// One item, or the tree's hidden root. Siblings form a doubly linked list whose two ends the
// parent holds in first and last. Top-level items hang from Tree::root, and the root is the one
// linked node whose parent is null. Walks up the tree test p->parent to stop below it, so it is
// never taken for an item.
struct Node {
    std::string text;
    // While set, text is empty and item_text asks the parent window for the label.
    bool callback = false;
    int image = 0, selected_image = 0;
    // The TVIS_ bits, including the state image index in bits 12 to 15. That index is also where a
    // check box keeps its setting.
    UINT state = 0;
    LPARAM param = 0;
    int children = -2;  // -2: from the child items; -1: asked of the parent; 0 or 1 as set
    int integral = 1;
    Node* parent = nullptr;
    Node* first = nullptr;
    Node* last = nullptr;
    Node* next = nullptr;
    Node* prev = nullptr;
};

HTREEITEM handle(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// The state of one control, on top of the font and redraw flag it takes from State. The pointers
// to nodes here own nothing: live holds each inserted item, and delete_subtree clears whichever of
// caret, drop, insert_mark, pressed and edit_item names the item being removed. A new Node pointer
// kept here needs the same clearing.
struct Tree : State {
    Node root;
    // Holds every inserted item and decides which handles are accepted. The root is left out, so
    // it is neither counted by TVM_GETCOUNT nor deleted with the items.
    std::unordered_set<Node*> live;
    Node* caret = nullptr;
    Node* drop = nullptr;
    Node* insert_mark = nullptr;
    // Counts shown items from the first top-level one, not pixels. It must be clamped again
    // whenever the number of shown items can shrink.
    int top = 0;  // first visible row
    HIMAGELIST images = nullptr, state_images = nullptr;
    // Check box images made by make_checks for TVS_CHECKBOXES. The control destroys these itself,
    // unlike images and state_images, which belong to whoever set them.
    HIMAGELIST own_checks = nullptr;
    int indent = 19;
    // 0 means the height is measured from the font and the image lists by row_h.
    int item_height = 0;
    COLORREF bk = CLR_NONE, text = CLR_NONE, line = CLR_DEFAULT;
    UINT scroll_time = 0;
    bool has_focus = false;
    zrm::dlg::TypeAhead typed;
    // mouse
    Node* pressed = nullptr;
    bool right_press = false;
    bool dragged = false;  // a drag began with this press: no click at its release
    POINT press_at{0, 0};
    // Whether the pressed item already was the caret when the button went down. release_press
    // needs it to tell a click that selects from a click on a selected label that starts editing.
    bool press_was_caret = false;
    UINT press_flags = 0;
    // label editing
    HWND edit = nullptr;
    Node* edit_item = nullptr;
    ~Tree() override {
        // Deletes nodes without notifying anyone. WM_DESTROY has normally emptied the set through
        // delete_subtree by then.
        for (Node* n : live) delete n;
        if (own_checks) ImageList_Destroy(own_checks);
    }
};

// The handle's address is only looked up in the set, never dereferenced, which is what lets a
// stale handle be tested. After a notification the code therefore asks this again before it
// touches a node it held.
bool alive(const Tree& t, HTREEITEM h) { return h && t.live.count(reinterpret_cast<Node*>(h)); }
Node* node(const Tree& t, HTREEITEM h) { return alive(t, h) ? reinterpret_cast<Node*>(h) : nullptr; }

int depth_of(const Node* n) {
    int d = 0;
    // Counts ancestors below the root, so a top-level item has depth 0 and its child depth 1.
    for (const Node* p = n->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

bool expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

bool visible(const Node* n) {
    // Every ancestor below the root must be open. The item's own expanded bit does not matter, nor
    // does whether it is scrolled into the client area.
    for (const Node* p = n->parent; p && p->parent; p = p->parent)
        if (!expanded(p)) return false;
    return true;
}

// Next in the order the tree shows its items (into expanded items only).
Node* next_shown(Node* n) {
    // Goes down into an open item first. Otherwise it climbs until some node on the way has a next
    // sibling: after the last child of A comes the item following A. It does not check that n
    // itself is shown, so next_item and typed_char test visible() first.
    if (n->first && expanded(n)) return n->first;
    for (; n && n->parent; n = n->parent)
        if (n->next) return n->next;
    return nullptr;
}

// The deepest last item below n that can be reached through open items, or n itself if it is
// closed or empty.
Node* last_shown_under(Node* n) {
    while (n->last && expanded(n)) n = n->last;
    return n;
}

Node* prev_shown(Node* n) {
    // The mirror of next_shown: the row above is the end of the previous sibling's open subtree,
    // or the parent when n is the first child. For the first top-level item the parent is the
    // root, so the result is null.
    if (n->prev) return last_shown_under(n->prev);
    return n->parent && n->parent->parent ? n->parent : nullptr;
}

// Row number of n among the shown items, found by walking from the top, so its cost grows with the
// number of shown rows. It gives -1 for an item hidden in a closed parent.
int shown_index(Tree& t, const Node* n) {
    int i = 0;
    for (Node* m = t.root.first; m; m = next_shown(m), ++i)
        if (m == n) return i;
    return -1;
}

Node* shown_at(Tree& t, int index) {
    // A negative index gives null here and one past the end gives null from the walk, so callers
    // may pass computed indexes such as shown_count - 1 on an empty tree.
    if (index < 0) return nullptr;
    Node* m = t.root.first;
    for (int i = 0; m && i < index; ++i) m = next_shown(m);
    return m;
}

int shown_count(Tree& t) {
    int i = 0;
    for (Node* m = t.root.first; m; m = next_shown(m)) ++i;
    return i;
}

int row_h(HWND h, Tree& t) {
    // A height set by TVM_SETITEMHEIGHT wins. Otherwise the row is the tallest of the text line
    // plus 2 and each image list's height plus 1: a 13 pixel line gives 15, and 16 pixel images
    // raise that to 17.
    if (t.item_height > 0) return t.item_height;
    int hgt = line_height(h, t.font) + 2;
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) hgt = std::max(hgt, cy + 1);
    if (t.state_images && ImageList_GetIconSize(t.state_images, &cx, &cy)) hgt = std::max(hgt, cy + 1);
    return hgt;
}

int page_rows(HWND h, Tree& t) {
    RECT c{};
    GetClientRect(h, &c);
    // Counts whole rows only: 100 pixels with 17 pixel rows give 5. The minimum of 1 keeps the
    // paging and scrolling sums meaningful in a client area lower than one row.
    return std::max(1, static_cast<int>(c.bottom / row_h(h, t)));
}

void invalidate(HWND h, Tree& t) {
    // While WM_SETREDRAW has turned drawing off nothing is marked; turning it on again invalidates
    // the whole window, which makes up for what was held back.
    if (t.redraw) InvalidateRect(h, nullptr, TRUE);
}

// A state list set by the caller hides the control's own check boxes; setting it back to null
// brings them out again.
HIMAGELIST state_list(const Tree& t) { return t.state_images ? t.state_images : t.own_checks; }

int il_cx(HIMAGELIST il) {
    int cx = 0, cy = 0;
    return il && ImageList_GetIconSize(il, &cx, &cy) ? cx : 0;
}

std::string item_text(HWND h, Tree& t, Node* n) {
    // Text stored in the item costs no notification. A callback item sends TVN_GETDISPINFO each
    // time its label is needed, so calling this can run the parent's code, which may change the
    // tree.
    if (!n->callback) return n->text;
    char buf[1024] = {};
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = handle(n);
    di.item.state = n->state;
    di.item.lParam = n->param;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    notify(h, di.hdr, TVN_GETDISPINFOA);
    // The parent may fill buf or point pszText at its own string. Either way the text is copied
    // into a string here, before buf goes out of scope.
    std::string out = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA ? std::string(di.item.pszText) : std::string();
    // With TVIF_DI_SETITEM the parent asks for the answer to be kept, so the item becomes an
    // ordinary text item and is not asked for again.
    if ((di.item.mask & TVIF_DI_SETITEM) && alive(t, handle(n))) {
        n->text = out;
        n->callback = false;
    }
    return out;
}

int item_image(HWND h, Tree& t, Node* n, bool selected) {
    // The two images are independent: each may be a fixed index or I_IMAGECALLBACK. An index
    // obtained by callback is not stored, so the parent is asked at each use.
    int v = selected ? n->selected_image : n->image;
    if (v != I_IMAGECALLBACK) return v;
    NMTVDISPINFOA di{};
    di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
    di.item.hItem = handle(n);
    di.item.state = n->state;
    di.item.lParam = n->param;
    notify(h, di.hdr, TVN_GETDISPINFOA);
    (void)t;
    return selected ? di.item.iSelectedImage : di.item.iImage;
}

bool has_children(HWND h, Tree& t, Node* n) {
    // Decides whether the item gets a button and can be opened. Only -1 sends a notification; -2
    // follows the child list, and 0 or 1 is believed even when the list says otherwise, which lets
    // a parent show a button before it has added the children.
    if (n->children == -2) return n->first != nullptr;
    if (n->children != -1) return n->children != 0;
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = handle(n);
    di.item.lParam = n->param;
    notify(h, di.hdr, TVN_GETDISPINFOA);
    (void)t;
    return di.item.cChildren != 0;
}

// The columns of a row: button area, state image, image, label.
struct RowParts {
    // Each column runs from its own left edge to the left edge of the next one. hit relies on this
    // order when it compares x against the edges from left to right.
    int button_left, state_left, image_left, label_left, label_right;
    RECT row;
};

RowParts parts(HWND h, Tree& t, Node* n, int shown) {
    RowParts p{};
    int rh = row_h(h, t);
    RECT c{};
    GetClientRect(h, &c);
    // shown is the row number among all shown items, so the rectangle is relative to the scroll
    // position: with top at 4, item 6 in 17 pixel rows starts at y 34. Items above top get
    // negative coordinates.
    p.row = RECT{0, (shown - t.top) * rh, c.right, (shown - t.top + 1) * rh};
    DWORD st = style_of(h);
    // Lines or buttons at the root need a column of their own, which moves every item one level to
    // the right.
    int level = depth_of(n) + ((st & TVS_LINESATROOT) && (st & (TVS_HASLINES | TVS_HASBUTTONS)) ? 1 : 0);
    // With indent 19, depth 1 and a root column the level is 2, so state_left is 40 and
    // button_left 21. With 16 pixel images and no state image, label_left is 40 + 16 + 3 = 59. A
    // top-level item without the root column gets button_left -17, off the client area, and paint
    // then draws no button for it.
    p.state_left = level * t.indent + 2;
    p.button_left = p.state_left - t.indent;
    int sw = (n->state & TVIS_STATEIMAGEMASK) ? il_cx(state_list(t)) : 0;
    p.image_left = p.state_left + sw;
    p.label_left = p.image_left + (t.images ? il_cx(t.images) + 3 : 0);
    HFONT f = t.font;
    // The 6 leaves 3 pixels on either side of the text, matching the offset at which paint draws
    // it. The width is measured in the normal font, so bold items get 4 more.
    p.label_right = p.label_left + text_width(h, f, item_text(h, t, n)) + 6 + ((n->state & TVIS_BOLD) ? 4 : 0);
    return p;
}

LRESULT tree_notify(HWND h, UINT code, UINT action, Node* old_item, Node* new_item, POINT pt = {0, 0}) {
    NMTREEVIEWA nm{};
    nm.action = action;
    // A null item leaves its half of the record all zero, mask included, so the parent can tell
    // that there was no old or no new item.
    auto fill = [](TVITEMA& it, Node* n) {
        if (!n) return;
        it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        it.hItem = handle(n);
        it.state = n->state;
        it.stateMask = 0xFFFF;
        it.lParam = n->param;
    };
    fill(nm.itemOld, old_item);
    fill(nm.itemNew, new_item);
    nm.ptDrag = pt;
    // For the codes sent before an action, callers read a nonzero result as the parent's refusal.
    return notify(h, nm.hdr, code);
}

void ensure_visible(HWND h, Tree& t, Node* n);

// Moves the caret with TVN_SELCHANGING (the parent may refuse) and TVN_SELCHANGED.
bool select_caret(HWND h, Tree& t, Node* n, UINT cause) {
    // Selecting the caret again sends nothing and only brings it into view. A null n is allowed
    // and leaves the tree without a caret.
    if (n == t.caret) {
        if (n) ensure_visible(h, t, n);
        return true;
    }
    // Kept because t.caret is overwritten below, while TVN_SELCHANGED still has to name the item
    // that lost the selection.
    Node* old = t.caret;
    if (tree_notify(h, TVN_SELCHANGINGA, cause, old, n)) return false;
    // The parent's code has just run and may have deleted either item or the whole control. The
    // tree comes first, as the item checks read t.live. A vanished new item abandons the move; a
    // vanished old one is merely reported as none.
    if (!alive(&t)) return false;
    if (n && !alive(t, handle(n))) return false;
    if (old && !alive(t, handle(old))) old = nullptr;
    if (old) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
    // The caret and its TVIS_SELECTED bit move together, and before TVN_SELCHANGED, so a handler
    // that queries the tree already sees the new selection.
    t.caret = n;
    if (n) n->state |= TVIS_SELECTED;
    if (n) ensure_visible(h, t, n);
    invalidate(h, t);
    tree_notify(h, TVN_SELCHANGEDA, cause, old, n);
    return true;
}

// Expands or collapses. A program's call notifies only until the item was once
// expanded (TVIS_EXPANDEDONCE); a user's action always does.
bool expand(HWND h, Tree& t, Node* n, UINT code, bool by_user) {
    if (!n) return false;
    // The low two bits hold the action; the others are modifiers such as TVE_COLLAPSERESET. A
    // toggle is turned into one of the two plain actions first, so the parent is never told of a
    // toggle.
    UINT action = code & 3;
    bool is_open = expanded(n);
    if (action == TVE_TOGGLE) action = is_open ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
    bool want_open = action == TVE_EXPAND;
    // Nothing to do if the item already is in the wanted state, and false tells the caller so.
    // With TVE_COLLAPSERESET the call goes on, because the expanded-once bit still has to be
    // cleared.
    if (want_open == is_open && !(code & TVE_COLLAPSERESET)) return false;
    // Together these two lines give: a user's action tells the parent, a program's first expansion
    // tells it, later program expansions do not, and a program's collapse never does.
    bool tell = by_user || !(n->state & TVIS_EXPANDEDONCE) || !want_open;
    if (!by_user && !want_open) tell = false;
    if (want_open && !has_children(h, t, n)) return false;
    // has_children may have asked the parent, so the item is checked again before its state is
    // read or changed.
    if (!alive(&t) || !alive(t, handle(n))) return false;
    if (tell) {
        // Sent before the state changes. This is where a parent can add children on demand, or
        // refuse by returning nonzero.
        if (tree_notify(h, TVN_ITEMEXPANDINGA, action, nullptr, n)) return false;
        if (!alive(&t) || !alive(t, handle(n))) return false;
    }
    if (want_open) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    // Forgets that the item was ever opened, so the next expansion by a program notifies the
    // parent again.
    if (code & TVE_COLLAPSERESET) n->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
    // The caret inside what closes moves to the item that closed.
    if (!want_open && t.caret && t.caret != n) {
        // The walk starts at the caret's parent and goes up, so it finds n at any depth above the
        // caret. The expanded bit is already cleared, and selecting n opens only the ancestors of
        // n, so this does not reopen it.
        for (Node* p = t.caret->parent; p; p = p->parent)
            if (p == n) {
                select_caret(h, t, n, TVC_UNKNOWN);
                break;
            }
    }
    if (!alive(&t) || !alive(t, handle(n))) return false;
    // Closing an item can leave top beyond the last row: with top at 8 and 3 rows left it becomes
    // 2.
    t.top = std::clamp(t.top, 0, std::max(0, shown_count(t) - 1));
    invalidate(h, t);
    if (tell) tree_notify(h, TVN_ITEMEXPANDEDA, action, nullptr, n);
    return true;
}

void ensure_visible(HWND h, Tree& t, Node* n) {
    std::vector<Node*> up;
    // Ancestors are collected from the inside out and opened in reverse, outermost first. An
    // expansion can notify the parent, so n is checked after each step.
    for (Node* p = n->parent; p && p->parent; p = p->parent) up.push_back(p);
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        if (!expanded(*it)) expand(h, t, *it, TVE_EXPAND, false);
        if (!alive(&t) || !alive(t, handle(n))) return;
    }
    int i = shown_index(t, n), page = page_rows(h, t), old = t.top;
    // The parent may have refused an expansion, which leaves n hidden and without a row to scroll
    // to.
    if (i < 0) return;
    // Scrolls by the least needed. With 5 rows to the page and top at 0, item 7 gives top 3, so
    // rows 3 to 7 show and the item is the last whole row.
    if (i < t.top) t.top = i;
    else if (i >= t.top + page) t.top = i - page + 1;
    if (old != t.top) invalidate(h, t);
}

void unlink(Node* n) {
    // The parent's first and last must follow when an end of the list goes. Top-level items have
    // the root as parent, so p is not null for a linked node. n->parent itself is left as it was.
    Node* p = n->parent;
    if (n->prev) n->prev->next = n->next;
    else p->first = n->next;
    if (n->next) n->next->prev = n->prev;
    else p->last = n->prev;
    n->prev = n->next = nullptr;
}

void link_after(Node* parent, Node* after, Node* n) {
    // A null after means the front of the list. Otherwise after must already be a child of this
    // parent, or the two sibling lists would be tied together.
    n->parent = parent;
    if (!after) {
        n->next = parent->first;
        n->prev = nullptr;
        if (parent->first) parent->first->prev = n;
        else parent->last = n;
        parent->first = n;
        return;
    }
    n->prev = after;
    n->next = after->next;
    if (after->next) after->next->prev = n;
    else parent->last = n;
    after->next = n;
}

// Removes an item and what it holds; TVN_DELETEITEM for each, children first.
void delete_subtree(HWND h, Tree& t, Node* n) {
    // Each recursive call unlinks the node it was given, so first is read afresh every time round.
    // The control may go away during a notification, hence the check before n is touched again.
    while (n->first) {
        delete_subtree(h, t, n->first);
        if (!alive(&t)) return;
    }
    // Sent while the item is still linked and live, so the parent can read its lParam or query it
    // by handle, for example to free what the lParam refers to.
    tree_notify(h, TVN_DELETEITEMA, 0, n, nullptr);
    if (!alive(&t)) return;
    // Every pointer the tree keeps to this node must be dropped before it is freed. Nothing is
    // selected in its place here; TVM_DELETEITEM chooses the new caret once the whole subtree is
    // gone.
    if (t.caret == n) t.caret = nullptr;
    if (t.drop == n) t.drop = nullptr;
    if (t.pressed == n) t.pressed = nullptr;
    if (t.insert_mark == n) t.insert_mark = nullptr;
    if (t.edit_item == n) t.edit_item = nullptr;
    unlink(n);
    t.live.erase(n);
    delete n;
}

void copy_in(Tree&, Node* n, const TVITEMA& it, int integral, bool has_integral) {
    // Only fields named in the mask are taken; the rest of the node keeps its values.
    // LPSTR_TEXTCALLBACK is a marker and not a string, so it is compared before the pointer is
    // read as text. A null pointer gives an empty label.
    if (it.mask & TVIF_TEXT) {
        n->callback = it.pszText == LPSTR_TEXTCALLBACKA;
        n->text = n->callback || !it.pszText ? std::string() : std::string(it.pszText);
    }
    if (it.mask & TVIF_IMAGE) n->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n->selected_image = it.iSelectedImage;
    if (it.mask & TVIF_PARAM) n->param = it.lParam;
    if (it.mask & TVIF_CHILDREN) n->children = it.cChildren == I_CHILDRENCALLBACK ? -1 : (it.cChildren ? 1 : 0);
    // Bits outside stateMask stay: state 0x0020 merged with state 0x2000 under mask 0xF000 gives
    // 0x2020.
    if (it.mask & TVIF_STATE) {
        // The bit alone never moves the caret; a multi-selection tree may clear the caret's.
        n->state = (n->state & ~it.stateMask) | (it.state & it.stateMask);
    }
    // The integral height lies in the extended record, so it is taken only when the caller says
    // the record has it, and is never below 1.
    if (has_integral && (it.mask & TVIF_INTEGRAL)) n->integral = std::max(1, integral);
}

HTREEITEM insert(HWND h, Tree& t, const TVINSERTSTRUCTA& is) {
    // TVI_ROOT and null both mean top level. Any other handle must be live, or the insertion fails
    // with null before a node is made.
    Node* parent = (is.hParent == TVI_ROOT || !is.hParent) ? &t.root : node(t, is.hParent);
    if (!parent) return nullptr;
    auto* n = new Node;
    copy_in(t, n, is.item, is.itemex.iIntegral, true);
    // Selection belongs to the caret, so a new item cannot arrive already selected.
    n->state &= ~static_cast<UINT>(TVIS_SELECTED);
    // State image 1 is the unchecked box. A state image given by the caller is kept.
    if ((style_of(h) & TVS_CHECKBOXES) && !(n->state & TVIS_STATEIMAGEMASK)) n->state |= INDEXTOSTATEIMAGEMASK(1);
    // Appending is the default, and also what happens when hInsertAfter is stale or names an item
    // under another parent.
    Node* after = parent->last;
    if (is.hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (is.hInsertAfter == TVI_SORT) {
        after = nullptr;
        // Stops at the first sibling that sorts after the new text, so an equal label goes behind
        // those already there. Between "a" and "c", a new "b" ends with after at "a". This assumes
        // the siblings are sorted already.
        for (Node* s = parent->first; s; s = s->next) {
            if (zrm::collate_nocase(item_text(h, t, s), n->text) > 0) break;
            after = s;
        }
    } else if (is.hInsertAfter != TVI_LAST) {
        Node* a = node(t, is.hInsertAfter);
        if (a && a->parent == parent) after = a;
    }
    link_after(parent, after, n);
    t.live.insert(n);
    // An item added below a closed parent changes nothing on screen.
    if (parent == &t.root || visible(n)) invalidate(h, t);
    return handle(n);
}

BOOL get_item(HWND h, Tree& t, TVITEMA& it) {
    Node* n = node(t, it.hItem);
    if (!n) return FALSE;
    if (it.mask & TVIF_TEXT) copy_out(item_text(h, t, n), it.pszText, it.cchTextMax);
    // Fetching the label may have run the parent's code, so the handle is looked up again before
    // the other fields are read from the node.
    if (!alive(t, it.hItem)) return FALSE;
    if (it.mask & TVIF_IMAGE) it.iImage = n->image;
    if (it.mask & TVIF_SELECTEDIMAGE) it.iSelectedImage = n->selected_image;
    if (it.mask & TVIF_PARAM) it.lParam = n->param;
    if (it.mask & TVIF_STATE) it.state = n->state & it.stateMask;
    // A callback setting is reported as such instead of being resolved, so this query does not ask
    // the parent about children.
    if (it.mask & TVIF_CHILDREN) it.cChildren = n->children == -1 ? I_CHILDRENCALLBACK : has_children(h, t, n) ? 1 : 0;
    return TRUE;
}

void sort_children(HWND h, Tree& t, Node* parent, bool recurse, PFNTVCOMPARE cmp, LPARAM arg) {
    // The order is worked out on a copy of the list and the links are rewritten only at the end,
    // so the tree stays consistent while comparison code runs.
    std::vector<Node*> kids;
    for (Node* k = parent->first; k; k = k->next) kids.push_back(k);
    if (cmp) {
        // The caller's function sees the items' lParam values, not their handles. The stable sort
        // keeps the present order of items that compare equal.
        std::stable_sort(kids.begin(), kids.end(), [&](Node* a, Node* b) { return cmp(a->param, b->param, arg) < 0; });
    } else {
        // Labels are fetched once per item before sorting. Fetching them inside the comparison
        // would send callback items a notification for every comparison.
        std::vector<std::pair<std::string, Node*>> keyed;
        for (Node* k : kids) keyed.emplace_back(item_text(h, t, k), k);
        std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return zrm::collate_nocase(a.first, b.first) < 0; });
        for (size_t i = 0; i < kids.size(); ++i) kids[i] = keyed[i].second;
    }
    if (!alive(&t)) return;
    for (Node* k : kids)
        if (!alive(t, handle(k)) || k->parent != parent) return;  // changed under the comparison: left as it is
    // Rebuilds the sibling chain from the sorted copy. Parents and the items' own children are
    // untouched, so whole subtrees move along with their items.
    parent->first = parent->last = nullptr;
    Node* prev = nullptr;
    for (Node* k : kids) {
        k->prev = prev;
        k->next = nullptr;
        if (prev) prev->next = k;
        else parent->first = k;
        prev = k;
    }
    parent->last = prev;
    if (recurse)
        for (Node* k : kids) sort_children(h, t, k, true, cmp, arg);
    invalidate(h, t);
}

Node* hit(HWND h, Tree& t, POINT pt, UINT& flags) {
    RECT c{};
    GetClientRect(h, &c);
    // Outside the client area the flags can combine, such as above and to the left for a point at
    // -5, -5, and no item is returned. Inside it exactly one flag is set.
    flags = 0;
    if (pt.y < 0) flags |= TVHT_ABOVE;
    if (pt.y >= c.bottom) flags |= TVHT_BELOW;
    if (pt.x < 0) flags |= TVHT_TOLEFT;
    if (pt.x >= c.right) flags |= TVHT_TORIGHT;
    if (flags) return nullptr;
    // With top at 4 and 17 pixel rows, y 40 is the third row on screen and so item 6.
    Node* n = shown_at(t, t.top + static_cast<int>(pt.y / row_h(h, t)));
    if (!n) {
        flags = TVHT_NOWHERE;
        return nullptr;
    }
    RowParts p = parts(h, t, n, shown_index(t, n));
    // Edges are tested from left to right, each column including its left edge and excluding its
    // right one. A column without width, such as the state image of an item that has none, can
    // never match.
    if (pt.x < p.button_left) flags = TVHT_ONITEMINDENT;
    else if (pt.x < p.state_left) flags = ((style_of(h) & TVS_HASBUTTONS) && has_children(h, t, n)) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (pt.x < p.image_left) flags = TVHT_ONITEMSTATEICON;
    else if (pt.x < p.label_left) flags = TVHT_ONITEMICON;
    else if (pt.x < p.label_right) flags = TVHT_ONITEMLABEL;
    else flags = TVHT_ONITEMRIGHT;
    return n;
}

// ---- label editing ----

void end_edit(HWND h, bool cancel);

HWND edit_label(HWND h, Tree& t, Node* n) {
    // One edit at a time: the earlier one is cancelled first. That notifies the parent, which may
    // delete n, so n is checked only afterwards.
    if (t.edit) end_edit(h, true);
    if (!n || !alive(&t) || !alive(t, handle(n))) return nullptr;
    if (GetFocus() != h) SetFocus(h);
    std::string text = item_text(h, t, n);
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    di.item.hItem = handle(n);
    di.item.state = n->state;
    di.item.lParam = n->param;
    di.item.pszText = text.data();
    di.item.cchTextMax = static_cast<int>(text.size()) + 1;
    // Nonzero from the parent refuses the edit. Even when it agrees, the item must have outlived
    // the notification.
    if (notify(h, di.hdr, TVN_BEGINLABELEDITA) || !alive(&t) || !alive(t, handle(n))) return nullptr;
    // Scrolling comes before the layout, since the edit window is placed from the row's position
    // on screen. It is made 20 pixels wider than the label to leave room for typing.
    ensure_visible(h, t, n);
    RowParts p = parts(h, t, n, shown_index(t, n));
    t.edit_item = n;
    t.edit = begin_label_edit(h, RECT{p.label_left, p.row.top, p.label_right + 20, p.row.bottom}, text, end_edit);
    return t.edit;
}

void end_edit(HWND h, bool cancel) {
    // Takes the window and not the tree, because it is also handed to begin_label_edit as the
    // function that ends the edit.
    Tree* t = state<Tree>(h);
    if (!t || !t->edit) return;
    // Both fields are cleared before anything else happens. The notification, the focus change or
    // the window's destruction below can lead back here, and the nested call then finds no edit
    // and returns.
    HWND e = std::exchange(t->edit, nullptr);
    Node* n = std::exchange(t->edit_item, nullptr);
    std::string text = label_edit_text(e);
    bool had_focus = GetFocus() == e;
    if (n && alive(*t, handle(n))) {
        NMTVDISPINFOA di{};
        di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
        di.item.hItem = handle(n);
        di.item.lParam = n->param;
        // A null text tells the parent that the edit was cancelled. Otherwise the new label is
        // stored only if the parent answers nonzero.
        di.item.pszText = cancel ? nullptr : text.data();
        di.item.cchTextMax = static_cast<int>(text.size()) + 1;
        LRESULT keep = notify(h, di.hdr, TVN_ENDLABELEDITA);
        // The state is fetched again from the window, since the parent may have destroyed the
        // control while handling the notification.
        t = state<Tree>(h);
        if (t && !cancel && keep && alive(*t, handle(n))) {
            n->text = text;
            n->callback = false;
            invalidate(h, *t);
        }
    }
    // Focus goes back to the tree while the edit window still exists, and only if the edit had it,
    // so focus the user has moved elsewhere is not pulled back.
    if (had_focus && IsWindow(h)) SetFocus(h);
    DestroyWindow(e);
}

// ---- painting ----

HIMAGELIST make_checks() {
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);  // a memory context's own bitmap is monochrome
        // A strip of three 16 pixel images side by side. It starts out filled with the mask
        // colour, and what the boxes do not cover stays transparent.
        HBITMAP bm = CreateCompatibleBitmap(screen, 48, 16);
        ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 48, 16};
    HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, key);
    for (int k = 0; k < 3; ++k) {
        // Each box leaves a 2 pixel margin in its cell; for k = 2 it spans x 34 to 46. Only that
        // image gets the inner mark.
        RECT box{k * 16 + 2, 2, k * 16 + 14, 14};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (k == 2) {
            RECT mark{k * 16 + 5, 5, k * 16 + 11, 11};
            FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    // The bitmap has to be out of the memory context before the image list can read it and before
    // it can be deleted.
    SelectObject(dc, old);
    // Image 0 is never shown (state image 0 is "none"): 1 unchecked, 2 checked.
    ImageList_AddMasked(il, bm, RGB(255, 0, 255));
    DeleteObject(key);
    DeleteObject(bm);
    DeleteDC(dc);
    return il;
}

void paint(HWND h, Tree& t) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT c{};
    GetClientRect(h, &c);
    COLORREF bk = t.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.bk;
    HBRUSH bkb = CreateSolidBrush(bk);
    FillRect(dc, &c, bkb);
    DeleteObject(bkb);
    // The bold font is the control's own font with the weight changed. It is made for this one
    // painting and deleted after the original font is selected back.
    HFONT base = font_or_default(t.font);
    LOGFONTA lf{};
    GetObject(base, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirect(&lf);
    HGDIOBJ of = SelectObject(dc, base);
    SetBkMode(dc, TRANSPARENT);
    DWORD st = style_of(h);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    // The answer for the whole control decides whether each row is announced below
    // (CDRF_NOTIFYITEMDRAW) and whether a final stage follows (CDRF_NOTIFYPOSTPAINT).
    LRESULT want = notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (!alive(&t)) return;
    // One row more than fits whole, so a partly visible row at the bottom is drawn too.
    int rows = page_rows(h, t) + 1;
    Node* n = shown_at(t, t.top);
    for (int r = 0; n && r < rows; ++r, n = next_shown(n)) {
        int shown = t.top + r;
        RowParts p = parts(h, t, n, shown);
        // The selection shows with the focus, or without it under TVS_SHOWSELALWAYS; a drop target
        // shows in either case. Without focus a selected row uses the button face colour instead
        // of the highlight colour.
        bool sel = ((n->state & TVIS_SELECTED) && (t.has_focus || (st & TVS_SHOWSELALWAYS))) || (n->state & TVIS_DROPHILITED);
        COLORREF text = sel ? GetSysColor(t.has_focus || (n->state & TVIS_DROPHILITED) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)
                            : (t.text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.text);
        COLORREF text_bk = sel ? GetSysColor(t.has_focus || (n->state & TVIS_DROPHILITED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : bk;
        LRESULT item_want = CDRF_DODEFAULT;
        // Selected before the row is announced, so a font the parent selects during the
        // notification stays in force for this row. The former font is put back at the end of the
        // loop body.
        HGDIOBJ item_font = SelectObject(dc, (n->state & TVIS_BOLD) ? bold : base);
        if (want & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.rc = p.row;
            cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(handle(n));
            cd.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (n == t.caret && t.has_focus ? CDIS_FOCUS : 0);
            cd.nmcd.lItemlParam = n->param;
            cd.clrText = text;
            cd.clrTextBk = text_bk;
            cd.iLevel = depth_of(n);
            item_want = notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
            if (!alive(&t) || !alive(t, handle(n))) return;
            // The parent may have changed the colours in the record, so they are read back before
            // drawing.
            text = cd.clrText;
            text_bk = cd.clrTextBk;
        }
        if (!(item_want & CDRF_SKIPDEFAULT)) {
            int mid = (p.row.top + p.row.bottom) / 2;
            if ((st & TVS_HASLINES) && (depth_of(n) > 0 || (st & TVS_LINESATROOT))) {
                // Dotted: to the item, up to the one before (or the parent), down to the next,
                // and through the columns of the ancestors that have items after them.
                COLORREF dot = GetSysColor(COLOR_BTNSHADOW);
                auto dots = [&](int x0, int y0, int x1, int y1) {
                    // Draws a horizontal or a vertical run, stepping only along the axis that has
                    // length. A single point has no step at all, so the break is what ends its
                    // loop. The parity test uses client coordinates, which lets runs of
                    // neighbouring rows join without a break in the pattern.
                    for (int x = x0, y = y0; x <= x1 && y <= y1; x += x1 > x0, y += y1 > y0) {
                        if (((x + y) & 1) == 0) SetPixel(dc, x, y, dot);
                        if (x0 == x1 && y0 == y1) break;
                    }
                };
                // The middle of the button column, where line and button meet: button_left 21 and
                // indent 19 give x 30.
                int cx = p.button_left + t.indent / 2;
                dots(cx, mid, p.state_left - 1, mid);
                // The first top-level item has nothing above it to connect to.
                bool top_row = !n->prev && !(n->parent && n->parent->parent);
                if (!top_row) dots(cx, p.row.top, cx, mid);
                if (n->next) dots(cx, mid, cx, p.row.bottom - 1);
                int x = cx - t.indent;
                // Each step up the tree moves one indent to the left. A column is drawn only where
                // that ancestor has a later sibling for the line to reach.
                for (const Node* a = n->parent; a && a->parent && x >= 0; a = a->parent, x -= t.indent)
                    if (a->next) dots(x, p.row.top, x, p.row.bottom - 1);
            }
            if ((st & TVS_HASBUTTONS) && has_children(h, t, n) && p.button_left >= 0) {
                // A 9 pixel box centred on the line. For a centre at x 30 it spans 26 to 34, with
                // a 5 pixel minus from 28 to 32. A closed item gets the upright stroke as well,
                // which makes it a plus.
                int bx = p.button_left + t.indent / 2 - 4;
                RECT box{bx, mid - 4, bx + 9, mid + 5};
                FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
                FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
                RECT minus{bx + 2, mid, bx + 7, mid + 1};
                FillRect(dc, &minus, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                if (!expanded(n)) {
                    RECT plus{bx + 4, mid - 2, bx + 5, mid + 3};
                    FillRect(dc, &plus, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                }
            }
            int si = static_cast<int>((n->state & TVIS_STATEIMAGEMASK) >> 12);
            if (si > 0 && state_list(t)) ImageList_Draw(state_list(t), si, dc, p.state_left, p.row.top, ILD_TRANSPARENT);
            if (t.images) {
                int img = item_image(h, t, n, n == t.caret);
                if (!alive(&t) || !alive(t, handle(n))) return;
                // The overlay index sits in the same bits of the item state as in the image list's
                // draw style, so it can be passed on as it is. Cut items are blended half with the
                // background.
                UINT style = ILD_TRANSPARENT | (n->state & TVIS_OVERLAYMASK) | ((n->state & TVIS_CUT) ? ILD_BLEND50 : 0);
                if (img >= 0) ImageList_DrawEx(t.images, img, dc, p.image_left, p.row.top, 0, 0, CLR_NONE, (n->state & TVIS_CUT) ? bk : CLR_NONE, style);
            }
            RECT label{p.label_left, p.row.top, p.label_right, p.row.bottom};
            // The background was filled at the start, so a label is filled again only if its
            // colour differs.
            if (text_bk != bk) {
                HBRUSH br = CreateSolidBrush(text_bk);
                FillRect(dc, &label, br);
                DeleteObject(br);
            }
            SetTextColor(dc, text);
            std::string s = item_text(h, t, n);
            if (!alive(&t) || !alive(t, handle(n))) return;
            RECT tr{label.left + 3, label.top, label.right, label.bottom};
            DrawText(dc, s.c_str(), static_cast<int>(s.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (n == t.caret && t.has_focus) DrawFocusRect(dc, &label);
        }
        // Sent even when the parent skipped the default drawing, since the two flags are
        // independent.
        if (item_want & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
            if (!alive(&t) || !alive(t, handle(n))) return;
        }
        SelectObject(dc, item_font);
    }
    if (want & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
    SelectObject(dc, of);
    DeleteObject(bold);
    EndPaint(h, &ps);
}

// ---- mouse and keys ----

void toggle_check(HWND h, Tree& t, Node* n) {
    UINT si = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    // Only the state image bits change. Image 2 goes to 1 and anything else to 2, so an item
    // without a state image becomes checked.
    n->state = (n->state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(si == 2 ? 1u : 2u);
    invalidate(h, t);
}

void press(HWND h, Tree& t, LPARAM lp, bool right) {
    // Pressing in the tree accepts an open label edit. This and the focus change can notify the
    // parent, so the hit test is made after them, on the tree as it then is.
    if (t.edit) end_edit(h, false);
    if (GetFocus() != h) SetFocus(h);
    if (!alive(&t)) return;
    // Client coordinates are signed 16-bit values; without the cast a position left of or above
    // the window would read as a large positive number.
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    UINT flags = 0;
    Node* n = hit(h, t, pt, flags);
    // The press is recorded afresh even when it hits nothing, so move and release_press never act
    // on data from an earlier one.
    t.pressed = nullptr;
    t.dragged = false;
    t.right_press = right;
    t.press_at = pt;
    t.press_flags = flags;
    if (!n) return;
    // Buttons and check boxes act on the press itself. pressed stays null, so the release does not
    // also select the item.
    if (!right && flags == TVHT_ONITEMBUTTON) {
        expand(h, t, n, TVE_TOGGLE, true);
        return;
    }
    if (!right && flags == TVHT_ONITEMSTATEICON && (style_of(h) & TVS_CHECKBOXES)) {
        toggle_check(h, t, n);
        return;
    }
    // To the right of the label a press counts only under TVS_FULLROWSELECT. A right press is
    // remembered wherever it falls on the row.
    bool on_item = (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) && (flags != TVHT_ONITEMRIGHT || (style_of(h) & TVS_FULLROWSELECT));
    if (on_item || right) {
        t.pressed = n;
        t.press_was_caret = n == t.caret;
    }
}

void move(HWND h, Tree& t, WPARAM keys, LPARAM lp) {
    if (!t.pressed || !(keys & (t.right_press ? MK_RBUTTON : MK_LBUTTON))) return;
    POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (std::abs(pt.x - t.press_at.x) <= kDragDistance && std::abs(pt.y - t.press_at.y) <= kDragDistance) return;
    // Taking pressed out here means one press can begin at most one drag.
    Node* n = std::exchange(t.pressed, nullptr);
    if (style_of(h) & TVS_DISABLEDRAGDROP) return;
    t.dragged = true;
    // Reports where the button went down, not where the pointer is now, since that is the point
    // that lies on the dragged item.
    tree_notify(h, t.right_press ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, n, t.press_at);
}

void release_press(HWND h, Tree& t, bool right) {
    Node* n = std::exchange(t.pressed, nullptr);
    // The release that ends a drag is not a click. Resetting the flag here readies it for the next
    // press.
    if (std::exchange(t.dragged, false)) return;
    if (right) {
        // Zero from the parent asks for the default handling, which here is a context menu message
        // with position -1.
        if (!notify_code(h, NM_RCLICK) && IsWindow(h)) DefWindowProc(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), -1);
        return;
    }
    // The owner hears of the click before the selection moves.
    if (notify_code(h, NM_CLICK) || !alive(&t) || !n || !alive(t, handle(n))) return;
    // Editing starts only from a click on the label of an item that was the caret before the
    // press. The first click on an item selects it, and a later one edits it.
    bool edit = t.press_was_caret && t.press_flags == TVHT_ONITEMLABEL && (style_of(h) & TVS_EDITLABELS);
    select_caret(h, t, n, TVC_BYMOUSE);
    if (edit && alive(&t) && alive(t, handle(n)) && t.caret == n) edit_label(h, t, n);
}

void key(HWND h, Tree& t, WPARAM vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent sees the key first. The caret is read after that, since the handler may have
    // moved or deleted it.
    notify(h, kd.hdr, TVN_KEYDOWN);
    if (!alive(&t)) return;
    Node* c = t.caret;
    Node* to = nullptr;
    // Keys that move set to, and the selection is made once at the end. The others act directly
    // and leave it null.
    switch (vk) {
        case VK_UP: to = c ? prev_shown(c) : t.root.first; break;
        case VK_DOWN: to = c ? next_shown(c) : t.root.first; break;
        case VK_HOME: to = t.root.first; break;
        case VK_END: to = t.root.last ? last_shown_under(t.root.last) : nullptr; break;
        case VK_PRIOR: {
            int i = c ? shown_index(t, c) : 0;
            // A page move keeps one row of overlap: from item 10 with 5 rows to the page, up goes
            // to 6 and down to 14, each held within the shown items.
            to = shown_at(t, std::max(0, i - page_rows(h, t) + 1));
            break;
        }
        case VK_NEXT: {
            int i = c ? shown_index(t, c) : 0;
            to = shown_at(t, std::min(shown_count(t) - 1, i + page_rows(h, t) - 1));
            break;
        }
        case VK_LEFT:
            // Left closes an open item first and goes to the parent on the next press. Right
            // likewise opens a closed item first and then enters its children.
            if (c && expanded(c) && c->first) expand(h, t, c, TVE_COLLAPSE, true);
            else if (c && c->parent && c->parent->parent) to = c->parent;
            break;
        case VK_RIGHT:
            if (c && !expanded(c) && has_children(h, t, c)) expand(h, t, c, TVE_EXPAND, true);
            else if (c && expanded(c)) to = c->first;
            break;
        case 0x6B:  // VK_ADD
            if (c) expand(h, t, c, TVE_EXPAND, true);
            break;
        case 0x6D:  // VK_SUBTRACT
            if (c) expand(h, t, c, TVE_COLLAPSE, true);
            break;
        case VK_SPACE:
            if (c && (style_of(h) & TVS_CHECKBOXES)) toggle_check(h, t, c);
            break;
        case VK_RETURN:
            notify_code(h, NM_RETURN);
            break;
        case VK_F2:
            if (c && (style_of(h) & TVS_EDITLABELS)) edit_label(h, t, c);
            break;
        default:
            break;
    }
    if (to && alive(&t)) select_caret(h, t, to, TVC_BYKEYBOARD);
}

// A typed search over the items shown, from the caret on (wrapping round):
// the item found becomes the caret (TVN_SELCHANGING, TVN_SELCHANGED by keyboard).
void typed_char(HWND h, Tree& t, char c) {
    std::string want;
    bool after = false;
    // feed supplies the text to look for and says whether the search starts at the caret or after
    // it.
    if (!t.root.first || !t.typed.feed(c, want, after)) return;
    Node* start = t.caret && visible(t.caret) ? t.caret : t.root.first;
    // Starting after the caret lets the search move on from the present item; past the last shown
    // item it wraps to the first.
    if (after && t.caret && visible(t.caret)) start = next_shown(start) ? next_shown(start) : t.root.first;
    Node* n = start;
    do {
        // Fetching the label can run the parent's code, so the tree and the item are checked
        // before the selection moves, and the tree again before the walk goes on.
        if (zrm::dlg::starts_with_nocase(item_text(h, t, n), want)) {
            if (alive(&t) && alive(t, handle(n))) select_caret(h, t, n, TVC_BYKEYBOARD);
            return;
        }
        if (!alive(&t)) return;
        n = next_shown(n) ? next_shown(n) : t.root.first;
    } while (n != start);
}

Node* next_item(HWND h, Tree& t, UINT code, Node* n) {
    // These codes work without an item; for TVGN_CHILD no item means the root. The codes in the
    // second switch need one.
    switch (code) {
        case TVGN_ROOT: return t.root.first;
        case TVGN_CARET: return t.caret;
        case TVGN_DROPHILITE: return t.drop;
        case TVGN_FIRSTVISIBLE: return shown_at(t, t.top);
        // The last item that open parents let show, even if it is scrolled out of the client area.
        case TVGN_LASTVISIBLE: return t.root.last ? last_shown_under(t.root.last) : nullptr;
        case TVGN_CHILD: return n ? n->first : t.root.first;
        default: break;
    }
    if (!n) return nullptr;
    switch (code) {
        case TVGN_NEXT: return n->next;
        case TVGN_PREVIOUS: return n->prev;
        // The root is never handed out, so a top-level item has no parent to report.
        case TVGN_PARENT: return n->parent && n->parent->parent ? n->parent : nullptr;
        case TVGN_NEXTVISIBLE: return visible(n) ? next_shown(n) : nullptr;
        case TVGN_PREVIOUSVISIBLE: return visible(n) ? prev_shown(n) : nullptr;
        default: (void)h; return nullptr;
    }
}

// Messages whose lParam carries an address. tree_proc answers them with 0 when remote_send() is
// true, so a new message that follows lp as a pointer belongs in this list.
bool pointer_message(UINT msg) {
    switch (msg) {
        case TVM_INSERTITEMA: case TVM_GETITEMRECT: case TVM_GETITEMA: case TVM_SETITEMA: case TVM_HITTEST:
        case TVM_SORTCHILDRENCB: case TVM_GETISEARCHSTRINGA:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK tree_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The state has to exist before other messages can be handled; any that arrive without it go
    // to DefWindowProc. The style is read from the creation record, and only check boxes present
    // there get the control's own images.
    if (msg == WM_NCCREATE) {
        auto* t = new Tree;
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && (cs->style & TVS_CHECKBOXES)) t->own_checks = make_checks();
        adopt(h, t, lp);
        return TRUE;
    }
    Tree* tp = state<Tree>(h);
    if (!tp) return DefWindowProc(h, msg, wp, lp);
    // Handlers below that notify the parent must check alive(&t) before using t again, as the
    // control can be destroyed during the notification.
    Tree& t = *tp;
    if (pointer_message(msg) && remote_send()) return 0;
    switch (msg) {
        case WM_DESTROY:
            // Items go while the window still exists, so the parent gets TVN_DELETEITEM for them
            // and can free its own data. The state itself is released at WM_NCDESTROY.
            if (t.edit) end_edit(h, true);
            while (alive(&t) && t.root.first) delete_subtree(h, t, t.root.first);
            return 0;
        case WM_NCDESTROY:
            release(h);
            return DefWindowProc(h, msg, wp, lp);
        case WM_SETFONT:
            t.font = reinterpret_cast<HFONT>(wp);
            invalidate(h, t);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(t.font);
        case WM_SETREDRAW:
            t.redraw = wp != 0;
            if (t.redraw) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_SIZE:
            invalidate(h, t);
            return 0;
        case WM_PAINT:
            paint(h, t);
            return 0;
        case WM_ERASEBKGND:
            // paint fills the whole client area itself, so erasing first would only cause flicker.
            return 1;
        case WM_GETDLGCODE:
            // Keeps a dialog from taking the arrow keys and typed characters for its own
            // navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            // Set before the notification and the repainting, both of which depend on knowing the
            // new focus.
            t.has_focus = true;
            notify_code(h, NM_SETFOCUS);
            if (alive(&t)) invalidate(h, t);
            return 0;
        case WM_KILLFOCUS:
            t.has_focus = false;
            notify_code(h, NM_KILLFOCUS);
            if (alive(&t)) invalidate(h, t);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            press(h, t, lp, msg == WM_RBUTTONDOWN);
            return 0;
        case WM_MOUSEMOVE:
            move(h, t, wp, lp);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            release_press(h, t, msg == WM_RBUTTONUP);
            return 0;
        case WM_LBUTTONDBLCLK: {
            // The first press of the pair has done its work; clearing this keeps the coming
            // release from selecting or starting an edit.
            t.pressed = nullptr;
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            UINT flags = 0;
            Node* n = hit(h, t, pt, flags);
            if (notify_code(h, NM_DBLCLK) || !alive(&t)) return 0;
            // The second press on a check box toggles it again.
            if (n && alive(t, handle(n)) && flags == TVHT_ONITEMSTATEICON && (style_of(h) & TVS_CHECKBOXES))
                toggle_check(h, t, n);
            else if (n && alive(t, handle(n)) && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) expand(h, t, n, TVE_TOGGLE, true);
            return 0;
        }
        case WM_KEYDOWN:
            key(h, t, wp);
            return 0;
        case WM_CHAR:
            typed_char(h, t, static_cast<char>(wp));
            return 0;
        case WM_VSCROLL: {
            int n = shown_count(t), page = page_rows(h, t), old = t.top;
            switch (LOWORD(wp)) {
                case SB_LINEUP: --t.top; break;
                case SB_LINEDOWN: ++t.top; break;
                case SB_PAGEUP: t.top -= page; break;
                case SB_PAGEDOWN: t.top += page; break;
                case SB_THUMBTRACK: case SB_THUMBPOSITION: t.top = static_cast<short>(HIWORD(wp)); break;
                case SB_TOP: t.top = 0; break;
                case SB_BOTTOM: t.top = n; break;
                default: break;
            }
            // The cases above may overshoot freely, as the clamp sets the range. SB_BOTTOM with 20
            // rows and 5 to the page puts top at 20, which becomes 15, so the last page is full.
            t.top = std::clamp(t.top, 0, std::max(0, n - page));
            if (old != t.top) invalidate(h, t);
            return 0;
        }
        case WM_COMMAND:
            return 0;

        case TVM_INSERTITEMA: {
            auto* is = reinterpret_cast<const TVINSERTSTRUCTA*>(lp);
            return is ? reinterpret_cast<LRESULT>(insert(h, t, *is)) : 0;
        }
        case TVM_DELETEITEM: {
            auto hi = reinterpret_cast<HTREEITEM>(lp);
            if (hi == TVI_ROOT || !hi) {
                while (alive(&t) && t.root.first) delete_subtree(h, t, t.root.first);
                if (alive(&t)) {
                    t.top = 0;
                    invalidate(h, t);
                }
                return TRUE;
            }
            Node* n = node(t, hi);
            if (!n) return FALSE;
            bool caret_inside = false;
            for (Node* c = t.caret; c; c = c->parent)
                if (c == n) caret_inside = true;
            // The replacement caret is chosen while the links are intact: next sibling, then
            // previous, then parent unless that is the root.
            Node* after = n->next ? n->next : n->prev ? n->prev : (n->parent && n->parent->parent ? n->parent : nullptr);
            delete_subtree(h, t, n);
            if (!alive(&t)) return TRUE;
            // The old caret is already gone, so the parent hears of a change from no item to the
            // new one.
            if (caret_inside && after && alive(t, handle(after))) select_caret(h, t, after, TVC_UNKNOWN);
            if (alive(&t)) {
                t.top = std::clamp(t.top, 0, std::max(0, shown_count(t) - 1));
                invalidate(h, t);
            }
            return TRUE;
        }
        case TVM_EXPAND:
            return expand(h, t, node(t, reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp), false);
        case TVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return FALSE;
            HTREEITEM hi = nullptr;
            // The caller passes the item handle in the first bytes of the rectangle that receives
            // the answer. It is copied out before the rectangle is overwritten, and memcpy reads
            // it without treating a RECT as a handle.
            std::memcpy(&hi, r, sizeof hi);
            Node* n = node(t, hi);
            if (!n || !visible(n)) return FALSE;
            RowParts p = parts(h, t, n, shown_index(t, n));
            *r = wp ? RECT{p.label_left, p.row.top, p.label_right, p.row.bottom} : p.row;
            return TRUE;
        }
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(t.live.size());
        case TVM_GETINDENT:
            return t.indent;
        case TVM_SETINDENT:
            // A smaller value is raised to 5.
            t.indent = std::max(static_cast<int>(wp), 5);
            invalidate(h, t);
            return TRUE;
        case TVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? t.state_images : wp == TVSIL_NORMAL ? t.images : nullptr);
        case TVM_SETIMAGELIST: {
            HIMAGELIST il = reinterpret_cast<HIMAGELIST>(lp);
            if (wp != TVSIL_STATE && wp != TVSIL_NORMAL) return 0;
            // The previous list goes back to the caller and is not destroyed here.
            HIMAGELIST old = std::exchange(wp == TVSIL_STATE ? t.state_images : t.images, il);
            invalidate(h, t);
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETNEXTITEM: {
            Node* n = nullptr;
            if (lp) {
                n = node(t, reinterpret_cast<HTREEITEM>(lp));
                // A stale handle ends the query, while null is passed on for the codes that need
                // no item.
                if (!n) return 0;
            }
            return reinterpret_cast<LRESULT>(handle(next_item(h, t, static_cast<UINT>(wp), n)));
        }
        case TVM_SELECTITEM: {
            Node* n = nullptr;
            if (lp) {
                n = node(t, reinterpret_cast<HTREEITEM>(lp));
                if (!n) return FALSE;
            }
            switch (wp & 0xFF) {
                case TVGN_CARET:
                    return select_caret(h, t, n, TVC_UNKNOWN);
                case TVGN_DROPHILITE:
                    // The old mark is cleared before the new one is set; in the other order,
                    // choosing the same item again would erase its highlight.
                    if (t.drop && alive(t, handle(t.drop))) t.drop->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
                    t.drop = n;
                    if (n) n->state |= TVIS_DROPHILITED;
                    invalidate(h, t);
                    return TRUE;
                case TVGN_FIRSTVISIBLE:
                    if (!n) return FALSE;
                    // Opens closed ancestors first, so that the item has a row that can become the
                    // top one.
                    ensure_visible(h, t, n);
                    if (!alive(&t)) return FALSE;
                    t.top = std::clamp(shown_index(t, n), 0, std::max(0, shown_count(t) - 1));
                    invalidate(h, t);
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        case TVM_GETITEMA: {
            auto* it = reinterpret_cast<TVITEMA*>(lp);
            return it ? get_item(h, t, *it) : FALSE;
        }
        case TVM_SETITEMA: {
            // A TVITEMA: the caller's record may end before the fields of the extended form.
            auto* it = reinterpret_cast<const TVITEMA*>(lp);
            if (!it) return FALSE;
            Node* n = node(t, it->hItem);
            if (!n) return FALSE;
            copy_in(t, n, *it, 0, false);
            invalidate(h, t);
            return TRUE;
        }
        case TVM_GETITEMSTATE: {
            Node* n = node(t, reinterpret_cast<HTREEITEM>(wp));
            return n ? (n->state & static_cast<UINT>(lp)) : 0;
        }
        case TVM_EDITLABELA:
            return reinterpret_cast<LRESULT>(edit_label(h, t, node(t, reinterpret_cast<HTREEITEM>(lp))));
        case TVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(t.edit);
        case TVM_ENDEDITLABELNOW:
            if (!t.edit) return FALSE;
            end_edit(h, wp != 0);
            return TRUE;
        case TVM_GETVISIBLECOUNT:
            return page_rows(h, t);
        case TVM_HITTEST: {
            auto* ht = reinterpret_cast<TVHITTESTINFO*>(lp);
            if (!ht) return 0;
            ht->hItem = handle(hit(h, t, ht->pt, ht->flags));
            return reinterpret_cast<LRESULT>(ht->hItem);
        }
        case TVM_SORTCHILDREN: {
            // Null and TVI_ROOT both sort the top-level items; any other handle must be live.
            Node* n = lp && reinterpret_cast<HTREEITEM>(lp) != TVI_ROOT ? node(t, reinterpret_cast<HTREEITEM>(lp)) : &t.root;
            if (!n) return FALSE;
            sort_children(h, t, n, wp != 0, nullptr, 0);
            return TRUE;
        }
        case TVM_SORTCHILDRENCB: {
            auto* sc = reinterpret_cast<const TVSORTCB*>(lp);
            if (!sc || !sc->lpfnCompare) return FALSE;
            Node* n = sc->hParent && sc->hParent != TVI_ROOT ? node(t, sc->hParent) : &t.root;
            if (!n) return FALSE;
            sort_children(h, t, n, wp != 0, sc->lpfnCompare, sc->lParam);
            return TRUE;
        }
        case TVM_ENSUREVISIBLE: {
            Node* n = node(t, reinterpret_cast<HTREEITEM>(lp));
            if (!n) return FALSE;
            ensure_visible(h, t, n);
            return TRUE;
        }
        case TVM_SETITEMHEIGHT: {
            int old = row_h(h, t);
            // -1 returns to the measured height, stored as 0; other values are at least 1. The
            // answer is the height in force before the change, measured or set.
            t.item_height = static_cast<short>(LOWORD(wp)) == -1 ? 0 : std::max(1, static_cast<int>(wp));
            invalidate(h, t);
            return old;
        }
        case TVM_GETITEMHEIGHT:
            return row_h(h, t);
        case TVM_SETBKCOLOR:
            invalidate(h, t);
            // Going through LONG makes an unset colour, CLR_NONE, come back as -1 on 64-bit
            // systems too.
            return static_cast<LRESULT>(static_cast<LONG>(std::exchange(t.bk, static_cast<COLORREF>(lp))));
        case TVM_GETBKCOLOR:
            return static_cast<LRESULT>(static_cast<LONG>(t.bk));
        case TVM_SETTEXTCOLOR:
            invalidate(h, t);
            return static_cast<LRESULT>(static_cast<LONG>(std::exchange(t.text, static_cast<COLORREF>(lp))));
        case TVM_GETTEXTCOLOR:
            return static_cast<LRESULT>(static_cast<LONG>(t.text));
        case TVM_SETLINECOLOR:
            return static_cast<LRESULT>(std::exchange(t.line, static_cast<COLORREF>(lp)));
        case TVM_GETLINECOLOR:
            return static_cast<LRESULT>(t.line);
        case TVM_SETSCROLLTIME:
            return std::exchange(t.scroll_time, static_cast<UINT>(wp));
        case TVM_GETSCROLLTIME:
            return t.scroll_time;
        case TVM_SETINSERTMARK:
            t.insert_mark = node(t, reinterpret_cast<HTREEITEM>(lp));
            return TRUE;
        case TVM_GETISEARCHSTRINGA:
            return 0;
        case CCM_SETUNICODEFORMAT:
        case CCM_GETUNICODEFORMAT:
            return FALSE;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

// Gives code outside the unnamed namespace its way to the window procedure.
WNDPROC tree_view_proc() { return tree_proc; }

}  // namespace zrm::cc
