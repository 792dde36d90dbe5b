// The full-row report list.
#include "ListCtrlEx.h"

#include <cstring>

namespace {

// Draws the rows of a report list itself, so that the selection bar runs across all columns.
// PreCreateWindow asks for owner drawing, after which DrawItem paints one row per call:
// background, images, then the text of each column, shortened where it is too wide. The message
// handlers keep copies of colours and of the state image width, and pass the message on so that
// the control keeps its own. Because a selected row may look different without the focus, the
// focus handlers have those rows painted again. The text buffers are shared by all lists and
// overwritten at every column.
constexpr int kBufferSize = 260;
// Drawing runs on the thread that owns the windows: one row at a time.
char g_itemText[kBufferSize];
char g_shortText[kBufferSize];

// CLR_NONE means no background, so the area keeps what is already there.
void FillArea(CDC* dc, const CRect& area, COLORREF colour) {
    if (colour == CLR_NONE) return;
    CBrush brush(colour);
    dc->FillRect(area, &brush);
}

}  // namespace

IMPLEMENT_DYNCREATE(CListCtrlEx, CListCtrl)

BEGIN_MESSAGE_MAP(CListCtrlEx, CListCtrl)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(LVM_SETIMAGELIST, OnSetImageList)
    ON_MESSAGE(LVM_SETTEXTCOLOR, OnSetTextColor)
    ON_MESSAGE(LVM_SETTEXTBKCOLOR, OnSetTextBkColor)
    ON_MESSAGE(LVM_SETBKCOLOR, OnSetBkColor)
END_MESSAGE_MAP()

CListCtrlEx::CListCtrlEx()
    : m_clrText(GetSysColor(COLOR_WINDOWTEXT)), m_clrTextBk(GetSysColor(COLOR_WINDOW)), m_clrBkgnd(GetSysColor(COLOR_WINDOW)) {}

CListCtrlEx::~CListCtrlEx() = default;

BOOL CListCtrlEx::PreCreateWindow(CREATESTRUCT& cs) {
    // The list type is a field of several bits, not a flag, so it is cleared before the report
    // type is set.
    cs.style &= ~static_cast<LONG>(LVS_TYPEMASK);
    cs.style |= LVS_REPORT | LVS_OWNERDRAWFIXED;
    m_bFullRowSel = TRUE;
    return CListCtrl::PreCreateWindow(cs);
}

int CListCtrlEx::SetFullRowSel(int flag) {
    m_bFullRowSel = flag;
    // ModifyStyle returns zero when the style was already as asked, so setting the same flag twice
    // repaints nothing and returns 0.
    const BOOL changed = flag ? ModifyStyle(0, LVS_OWNERDRAWFIXED) : ModifyStyle(LVS_OWNERDRAWFIXED, 0);
    if (changed && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT) Invalidate(TRUE);
    return changed;
}

// Returns the caller's own pointer when the text fits and g_shortText when it was cut; DrawItem
// compares the pointers to tell which. The offset is the margin in pixels to be kept free within
// the column.
LPCSTR CListCtrlEx::MakeShortString(CDC* dc, LPCSTR text, int columnWidth, int offset) {
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0 || dc->GetTextExtent(text, length).cx + offset <= columnWidth) return text;
    // Leaves four bytes for the dots and the terminator that strcat adds at the end.
    std::strncpy(g_shortText, text, kBufferSize - 4);
    g_shortText[kBufferSize - 4] = 0;
    // The three dots and the terminating character.
    static const char kDots[] = "...";
    const int dots = dc->GetTextExtent(kDots, sizeof kDots).cx;
    // Drops one character per round, i being the new length as well. The first character always
    // stays, so in a very narrow column the result can still be too wide.
    for (int i = static_cast<int>(std::strlen(g_shortText)) - 1; i > 0; --i) {
        g_shortText[i] = 0;
        if (dc->GetTextExtent(g_shortText, i).cx + offset + dots <= columnWidth) break;
    }
    std::strcat(g_shortText, kDots);
    return g_shortText;
}

CRect CListCtrlEx::RowArea(int item) const {
    CRect all, label;
    GetItemRect(item, all, LVIR_BOUNDS);
    GetItemRect(item, label, LVIR_LABEL);
    // The bar starts at the label, which leaves the icons outside it.
    all.left = label.left;
    return all;
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    const int item = static_cast<int>(dis->itemID);
    LVITEM lvi{};
    lvi.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    lvi.iItem = item;
    lvi.pszText = g_itemText;
    lvi.cchTextMax = kBufferSize;
    lvi.stateMask = 0xFFFF;
    g_itemText[0] = 0;
    GetItem(&lvi);

    const bool focus = ::GetFocus() == m_hWnd;
    // A selected row is shown as such only with the focus or with LVS_SHOWSELALWAYS, while a drop
    // target is always highlighted.
    const bool selected = ((focus || (GetStyle() & LVS_SHOWSELALWAYS)) && (lvi.state & LVIS_SELECTED)) ||
                          (lvi.state & LVIS_DROPHILITED);
    const bool disabled = (lvi.state & kStateDisabled) != 0;

    CRect icon;
    GetItemRect(item, icon, LVIR_ICON);
    CRect label;
    GetItemRect(item, label, LVIR_LABEL);
    const CRect row = RowArea(item);

    COLORREF oldText = 0, oldBk = 0;
    if (selected && !disabled) {
        oldText = dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        oldBk = dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        FillArea(dc, row, GetSysColor(COLOR_HIGHLIGHT));
    } else if (disabled) {
        oldText = dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        oldBk = dc->SetBkColor(GetSysColor(COLOR_INACTIVEBORDER));
        FillArea(dc, row, GetSysColor(COLOR_INACTIVEBORDER));
        if (selected) {
            // A disabled row cannot stay selected.
            SetItemState(item, 0, LVIS_SELECTED | LVIS_FOCUSED);
            // The copy read earlier must follow, or the focus rectangle would still be drawn
            // below.
            lvi.state &= ~static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED);
        }
    } else {
        FillArea(dc, row, m_clrTextBk);
    }

    UINT style = ILD_TRANSPARENT;
    COLORREF blend = CLR_NONE;
    if (lvi.state & LVIS_CUT) {
        style |= ILD_BLEND50;
        blend = m_clrBkgnd;
    } else if (selected) {
        style |= ILD_BLEND50;
        blend = GetSysColor(COLOR_HIGHLIGHT);
    }

    if (lvi.state & LVIS_STATEIMAGEMASK) {
        // The state image number sits in bits 12 to 15 and counts from 1, with 0 for none: 0x2000
        // gives 2, which is image 1 of the list.
        const int image = static_cast<int>((lvi.state & LVIS_STATEIMAGEMASK) >> 12) - 1;
        if (CImageList* states = GetImageList(LVSIL_STATE))
            states->Draw(dc, image, CPoint(dis->rcItem.left, dis->rcItem.top), ILD_TRANSPARENT);
    }
    if (CImageList* small = GetImageList(LVSIL_SMALL); small && dis->rcItem.right - dis->rcItem.left > 1)
        small->DrawEx(dc, lvi.iImage, icon.TopLeft(), CSize(16, 16), m_clrBkgnd, blend,
                      style | (lvi.state & LVIS_OVERLAYMASK));

    // The first column: the label, less the state images.
    CRect column = label;
    column.right -= m_cxStateImageOffset;
    const UINT plain = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER;
    // The 4 is the sum of the two margins of 2 taken off below; the other columns use 12 for their
    // two margins of 6.
    LPCSTR text = MakeShortString(dc, g_itemText, column.Width(), 4);
    CRect area = column;
    area.left += 2;
    area.right -= 2;
    dc->DrawText(text, -1, area, DT_LEFT | plain);

    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_WIDTH;
    // GetColumn fails past the last column, which ends the loop.
    for (int sub = 1; GetColumn(sub, &col); ++sub) {
        // Each column starts where the one before ended: from a right edge of 100, a width of 80
        // gives 100 to 180. This comes before the test for an empty text, so that skipped cells
        // still move the later ones along.
        column.left = column.right;
        column.right += col.cx;
        if (GetItemText(item, sub, g_itemText, kBufferSize) <= 0 || !g_itemText[0]) continue;
        text = MakeShortString(dc, g_itemText, col.cx, 12);
        UINT justify = DT_LEFT;
        // Only a text that fits follows the column's alignment; a shortened one stays on the left.
        if (text == g_itemText) {
            if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) justify = DT_RIGHT;
            else if ((col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) justify = DT_CENTER;
        }
        area = column;
        area.left += 6;
        area.right -= 6;
        dc->DrawText(text, -1, area, justify | plain);
    }

    if ((lvi.state & LVIS_FOCUSED) && focus) dc->DrawFocusRect(row);
    // The same cases in which colours were replaced above; in any other the saved values are mere
    // zeros and must not be set.
    if (selected || disabled) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBk);
    }
}

void CListCtrlEx::RepaintSelectedItems() {
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused != -1) InvalidateRect(RowArea(focused), FALSE);
    // With LVS_SHOWSELALWAYS selected rows look the same with and without the focus, so only the
    // focused row needs painting for its rectangle.
    if (!(GetStyle() & LVS_SHOWSELALWAYS))
        for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
            InvalidateRect(RowArea(i), FALSE);
    UpdateWindow();
}

LRESULT CListCtrlEx::OnSetImageList(WPARAM wParam, LPARAM lParam) {
    if (static_cast<int>(wParam) == LVSIL_STATE) {
        int cx = 0, cy = 0;
        // DrawItem takes this width off the first column. A list without a readable icon size,
        // such as a null one, gives 0.
        m_cxStateImageOffset = ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lParam), &cx, &cy) ? cx : 0;
    }
    return Default();
}

LRESULT CListCtrlEx::OnSetTextColor(WPARAM, LPARAM lParam) {
    m_clrText = static_cast<COLORREF>(lParam);
    return Default();
}

LRESULT CListCtrlEx::OnSetTextBkColor(WPARAM, LPARAM lParam) {
    m_clrTextBk = static_cast<COLORREF>(lParam);
    return Default();
}

LRESULT CListCtrlEx::OnSetBkColor(WPARAM, LPARAM lParam) {
    m_clrBkgnd = static_cast<COLORREF>(lParam);
    return Default();
}

void CListCtrlEx::OnSize(UINT type, int cx, int cy) { CListCtrl::OnSize(type, cx, cy); }

void CListCtrlEx::OnPaint() { CListCtrl::OnPaint(); }

// The focus coming from or going to a window of the list's own (its label
// editor, its header) changes nothing on the rows.
void CListCtrlEx::RepaintIfForeign(CWnd* other) {
    // A null window counts as foreign, so the rows are repainted then too.
    if ((!other || !IsChild(other)) && m_bFullRowSel && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT) RepaintSelectedItems();
}

void CListCtrlEx::OnSetFocus(CWnd* old) {
    CListCtrl::OnSetFocus(old);
    // Comes after the base class has handled the message, as does the call in OnKillFocus; the
    // repaint is immediate and DrawItem asks for the current focus.
    RepaintIfForeign(old);
}

void CListCtrlEx::OnKillFocus(CWnd* next) {
    Default();
    RepaintIfForeign(next);
}
