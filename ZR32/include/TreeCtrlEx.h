// A tree whose user selects several items: a click selects one, Ctrl+click
// adds or removes one, Shift+click selects the visible items between the
// anchor and the clicked item, Shift+Up and Shift+Down extend the range.
// The selection is the items whose state has TVIS_SELECTED; the tree's
// caret item has the focus.
#pragma once

#include <afxcmn.h>

class CTreeCtrlEx : public CTreeCtrl {
    DECLARE_DYNAMIC(CTreeCtrlEx)
public:
    CTreeCtrlEx();
    ~CTreeCtrlEx() override;

    BOOL Create(DWORD style, DWORD exStyle, const RECT& rect, CWnd* parent, UINT id);
    // The selected items among the visible ones, from the top of the tree.
    UINT GetSelectedCount() const;
    HTREEITEM GetFirstSelectedItem() const;
    HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
    HTREEITEM GetPrevSelectedItem(HTREEITEM item) const;
    // Makes the item the caret keeping the selection; the caret item itself:
    // with flag 0 the tree gets no caret (answer 1), else nothing (answer 0).
    BOOL SelectItemEx(HTREEITEM item, BOOL flag = TRUE);
    // Selects exactly the visible items between the two (`to` the caret); 0
    // when neither is visible.
    BOOL SelectItems(HTREEITEM from, HTREEITEM to);
    // Every visible item unselected; without keepCaret the tree has no caret.
    void ClearSelection(BOOL keepCaret = FALSE);
    // The first item from `start` (null: the top) on in tree order with that item data.
    HTREEITEM ItemFromData(DWORD data, HTREEITEM start = nullptr) const;
    // The selection step of a click with the mouse keys (MK_SHIFT, MK_CONTROL).
    void SelectMultiple(HTREEITEM item, UINT flags);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg BOOL OnItemexpanding(NMHDR* header, LRESULT* result);
    afx_msg BOOL OnSetfocus(NMHDR* header, LRESULT* result);
    afx_msg BOOL OnKillfocus(NMHDR* header, LRESULT* result);

    BOOL m_bSelectPending = FALSE;
    CPoint m_ptClick;
    HTREEITEM m_hClickedItem = nullptr;
    HTREEITEM m_hFirstSelectedItem = nullptr;  // the anchor of a Shift range

private:
    bool IsSelected(HTREEITEM item) const { return (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0; }
    void SetSelected(HTREEITEM item, bool on) { SetItemState(item, on ? TVIS_SELECTED : 0, TVIS_SELECTED); }
    // The item as a notification carries it: handle, full state and item data.
    void Describe(HTREEITEM item, TVITEMA& out) const;
    LRESULT NotifyParent(NMHDR& header, UINT code);
    DECLARE_MESSAGE_MAP()
};
