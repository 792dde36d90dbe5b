// The multi-selection tree.
#include "TreeCtrlEx.h"

#include <cstdlib>

namespace {
// How far the mouse moves with an item pressed before a drag starts (the
// system's drag distance, as the tree control has it).
constexpr int kDragDistance = 4;
}  // namespace

IMPLEMENT_DYNAMIC(CTreeCtrlEx, CTreeCtrl)

BEGIN_MESSAGE_MAP(CTreeCtrlEx, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGA, OnItemexpanding)
    ON_NOTIFY_REFLECT_EX(NM_SETFOCUS, OnSetfocus)
    ON_NOTIFY_REFLECT_EX(NM_KILLFOCUS, OnKillfocus)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CTreeCtrlEx::CTreeCtrlEx() = default;
CTreeCtrlEx::~CTreeCtrlEx() = default;

BOOL CTreeCtrlEx::Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, UINT id) {
    return CTreeCtrl::CreateEx(exStyle, style, rect, parent, id);
}

UINT CTreeCtrlEx::GetSelectedCount() const {
    UINT n = 0;
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
        if (IsSelected(h)) ++n;
    return n;
}

HTREEITEM CTreeCtrlEx::GetFirstSelectedItem() const {
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
        if (IsSelected(h)) return h;
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetNextSelectedItem(HTREEITEM item) const {
    for (HTREEITEM h = item ? GetNextVisibleItem(item) : nullptr; h; h = GetNextVisibleItem(h))
        if (IsSelected(h)) return h;
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetPrevSelectedItem(HTREEITEM item) const {
    for (HTREEITEM h = item ? GetPrevVisibleItem(item) : nullptr; h; h = GetPrevVisibleItem(h))
        if (IsSelected(h)) return h;
    return nullptr;
}

BOOL CTreeCtrlEx::SelectItemEx(HTREEITEM item, BOOL flag) {
    HTREEITEM caret = GetSelectedItem();
    if (item == caret) {
        if (flag) return FALSE;
        SelectItem(nullptr);
        return TRUE;
    }
    SelectItem(item);
    m_hFirstSelectedItem = item;
    if (caret) SetSelected(caret, true);
    return TRUE;
}

BOOL CTreeCtrlEx::SelectItems(HTREEITEM from, HTREEITEM to) {
    HTREEITEM h = GetRootItem();
    while (h && h != from && h != to) h = GetNextVisibleItem(h);
    if (!h) return FALSE;
    SelectItem(to);
    bool open = false, closed = false;
    for (h = GetRootItem(); h; h = GetNextVisibleItem(h)) {
        const bool end = h == from || h == to;
        bool inside = false;
        if (!open && end) {
            open = inside = true;
            closed = from == to;
        } else if (open && !closed) {
            inside = true;
            closed = end;
        }
        if (inside != IsSelected(h)) SetSelected(h, inside);
    }
    return TRUE;
}

void CTreeCtrlEx::ClearSelection(BOOL keepCaret) {
    if (!keepCaret) SelectItem(nullptr);
    for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
        if (IsSelected(h)) SetSelected(h, false);
}

HTREEITEM CTreeCtrlEx::ItemFromData(DWORD data, HTREEITEM start) const {
    HTREEITEM h = start ? start : GetRootItem();
    while (h) {
        if (static_cast<DWORD>(GetItemData(h)) == data) return h;
        HTREEITEM next = GetChildItem(h);
        for (HTREEITEM up = h; !next && up; up = GetParentItem(up)) next = GetNextSiblingItem(up);
        h = next;
    }
    return nullptr;
}

void CTreeCtrlEx::Describe(HTREEITEM item, TVITEMA& out) const {
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    out.hItem = item;
    if (!item) return;
    out.stateMask = 0xFFFF;
    out.state = GetItemState(item, 0xFFFF);
    out.lParam = static_cast<LPARAM>(GetItemData(item));
}

LRESULT CTreeCtrlEx::NotifyParent(NMHDR& header, UINT code) {
    header.hwndFrom = m_hWnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header.code = code;
    HWND parent = ::GetParent(m_hWnd);
    return parent ? ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

void CTreeCtrlEx::SelectMultiple(HTREEITEM item, UINT flags) {
    HTREEITEM caret = GetSelectedItem();
    if (flags & MK_SHIFT) {
        if (!m_hFirstSelectedItem) m_hFirstSelectedItem = caret ? caret : item;
        SelectItems(m_hFirstSelectedItem, item);
    } else if (flags & MK_CONTROL) {
        const bool itemWas = IsSelected(item);
        const bool caretWas = caret && IsSelected(caret);
        SelectItem(item);
        if (caretWas) SetSelected(caret, true);
        SetSelected(item, !itemWas);
        if (!m_hFirstSelectedItem) m_hFirstSelectedItem = item;
    } else {
        ClearSelection(FALSE);
        SelectItem(item);
        SetSelected(item, true);
        m_hFirstSelectedItem = item;
    }
    NMTREEVIEWA nm{};
    nm.action = 0;
    Describe(caret, nm.itemOld);
    Describe(item, nm.itemNew);
    NotifyParent(nm.hdr, TVN_SELCHANGEDA);
}

void CTreeCtrlEx::OnLButtonDown(UINT flags, CPoint point) {
    UINT where = 0;
    HTREEITEM hit = HitTest(point, &where);
    if (hit && (where & TVHT_ONITEMLABEL) && hit == GetSelectedItem()) {
        EditLabel(hit);
        return;
    }
    if (!hit || !(where & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
        Default();
        return;
    }
    SetFocus();
    m_hClickedItem = hit;
    m_ptClick = point;
    // A press on a selected item may start a drag of the whole selection:
    // the selection changes at the button-up.
    if (IsSelected(hit)) {
        m_bSelectPending = TRUE;
    } else {
        SelectMultiple(hit, flags);
        m_bSelectPending = FALSE;
    }
}

void CTreeCtrlEx::OnLButtonUp(UINT flags, CPoint) {
    if (m_bSelectPending) {
        SelectMultiple(m_hClickedItem, flags);
        m_bSelectPending = FALSE;
    }
    m_hClickedItem = nullptr;
    Default();
}

void CTreeCtrlEx::OnMouseMove(UINT, CPoint point) {
    if (m_hClickedItem && (std::abs(point.x - m_ptClick.x) > kDragDistance || std::abs(point.y - m_ptClick.y) > kDragDistance)) {
        m_bSelectPending = FALSE;
        NMTREEVIEWA nm{};
        Describe(m_hClickedItem, nm.itemNew);
        nm.ptDrag = point;
        NotifyParent(nm.hdr, TVN_BEGINDRAGA);
        m_hClickedItem = nullptr;
    }
    Default();
}

void CTreeCtrlEx::OnRButtonDown(UINT, CPoint point) {
    UINT where = 0;
    HTREEITEM hit = HitTest(point, &where);
    if (hit && (where & TVHT_ONITEM) && GetSelectedCount() < 2) SelectItem(hit);
    Default();
}

void CTreeCtrlEx::OnKeyDown(UINT ch, UINT, UINT) {
    const bool vertical = ch == VK_UP || ch == VK_DOWN;
    if (vertical && (GetKeyState(VK_SHIFT) & 0x8000)) {
        HTREEITEM caret = GetSelectedItem();
        HTREEITEM next = caret ? (ch == VK_UP ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret)) : nullptr;
        if (next) {
            // Onto an unselected item the range grows; onto a selected one it shrinks.
            const bool grows = !IsSelected(next);
            SelectItem(next);
            if (grows) SetSelected(caret, true);
        }
        NMTVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(ch);
        kd.flags = 0;
        NotifyParent(kd.hdr, TVN_KEYDOWN);
        return;
    }
    if (vertical) ClearSelection(TRUE);
    Default();
}

BOOL CTreeCtrlEx::OnItemexpanding(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTREEVIEWA*>(header);
    if ((nm->action & 3) == TVE_COLLAPSE) {
        // Hidden items are never selected.
        HTREEITEM top = nm->itemNew.hItem;
        HTREEITEM h = GetChildItem(top);
        while (h) {
            if (IsSelected(h)) SetSelected(h, false);
            HTREEITEM next = GetChildItem(h);
            for (HTREEITEM up = h; !next && up && up != top;) {
                next = GetNextSiblingItem(up);
                if (!next) up = GetParentItem(up);
            }
            h = next;
        }
    }
    *result = 0;
    return FALSE;
}

BOOL CTreeCtrlEx::OnSetfocus(NMHDR*, LRESULT* result) {
    Invalidate(TRUE);
    *result = 0;
    return FALSE;
}

BOOL CTreeCtrlEx::OnKillfocus(NMHDR*, LRESULT* result) {
    Invalidate(TRUE);
    *result = 0;
    return FALSE;
}
