// A report list that draws every row itself: the selection highlighted
// across all columns, texts that do not fit shortened with "...", the
// columns' alignment, rows marked disabled (state bit 0x0010) in grey.
#pragma once

#include <afxcmn.h>

class CListCtrlEx : public CListCtrl {
    DECLARE_DYNCREATE(CListCtrlEx)
public:
    CListCtrlEx();
    ~CListCtrlEx() override;

    // Report view, drawn by the class (LVS_OWNERDRAWFIXED), full-row selection on.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Nonzero when the style changed.
    int SetFullRowSel(int flag);
    int GetFullRowSel() const { return m_bFullRowSel; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    // The text, or a shortened copy ending in "..." that fits the column
    // with the offset (at least its first character stays).
    static LPCSTR MakeShortString(CDC* dc, LPCSTR text, int columnWidth, int offset);
    // Invalidates the focused and selected rows and updates the window.
    void RepaintSelectedItems();

    static constexpr UINT kStateDisabled = 0x0010;

protected:
    afx_msg LRESULT OnSetImageList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetTextColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetTextBkColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetBkColor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);

    BOOL m_bFullRowSel = FALSE;
    // A selection drawn to the client width: kept off.
    BOOL m_bClientWidthSel = FALSE;
    int m_cxClient = 0;
    int m_cxStateImageOffset = 0;
    COLORREF m_clrText, m_clrTextBk, m_clrBkgnd;

private:
    // The row's bounds from the left edge of its label.
    CRect RowArea(int item) const;
    void RepaintIfForeign(CWnd* other);
    DECLARE_MESSAGE_MAP()
};
