// The standard controls of the class library: thin wrappers over their
// messages, with the owner-draw messages reflected to the object.
#include "internal.h"

// Wraps the standard static, button, edit, list box, combo box and scroll bar windows; each Create
// passes the system class name to CWnd. Owner-draw messages reach a control through its
// OnChildNotify, which offers them to a shared template first and hands whatever that declines to
// CWnd. Static and button answer only the drawing message, while list box and combo box also
// answer measuring, comparing and deleting. The default handlers do nothing, yet their messages
// still count as answered.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// WM_DRAWITEM answered by the control object itself; the rest is reflected as usual.
template <class Control>
BOOL owner_draw_notify(Control* c, UINT message, LPARAM lParam, LRESULT* pResult) {
    // FALSE means not handled, and the caller then goes on to CWnd::OnChildNotify.
    if (message != WM_DRAWITEM) return FALSE;
    c->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// The list counterpart of owner_draw_notify, shared by CListBox and CComboBox, which need the same
// four handlers.
template <class List>
BOOL list_notify(List* c, UINT message, LPARAM lParam, LRESULT* pResult) {
    LRESULT scratch = 0;
    if (!pResult) pResult = &scratch;
    switch (message) {
        case WM_DRAWITEM:
            c->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            *pResult = TRUE;
            return TRUE;
        case WM_MEASUREITEM:
            c->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            *pResult = TRUE;
            return TRUE;
        // The result here is the order itself, negative, zero or positive, so it is not replaced
        // by TRUE as in the other cases.
        case WM_COMPAREITEM:
            *pResult = c->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            return TRUE;
        case WM_DELETEITEM:
            c->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
            *pResult = TRUE;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("STATIC", text, style, rc, parent, id);
}
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (owner_draw_notify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CButton::Create(LPCSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("BUTTON", text, style, rc, parent, id);
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (owner_draw_notify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("EDIT", nullptr, style, rc, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
    DWORD s = GetSel();
    // Both positions are packed in one value, 16 bits each, start in the low half: 0x00070003
    // gives start 3 and end 7.
    start = LOWORD(s);
    end = HIWORD(s);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
    // A start of 0 with an end of -1 selects all the text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    // Setting the selection does not scroll by itself, so the caret is brought into view unless
    // the caller declines.
    if (!noScroll) SendMessage(EM_SCROLLCARET, 0, 0);
}

int CEdit::GetLine(int line, LPSTR buf, int max) const {
    // EM_GETLINE reads the buffer's size from its first WORD, so at least two bytes must be there
    // to write to. The copied text gets no terminator; the caller must rely on the returned count.
    if (!buf || max < 2) return 0;
    *reinterpret_cast<WORD*>(buf) = static_cast<WORD>(max);
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf)));
}

BOOL CListBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("LISTBOX", nullptr, style, rc, parent, id);
}

void CListBox::GetText(int index, CString& s) const {
    int n = GetTextLen(index);
    // A negative length is the control's error result, for instance for an index out of range, and
    // gives an empty string.
    if (n < 0) {
        s.Empty();
        return;
    }
    // GetBuffer(n) leaves room for n characters and a terminator, and ReleaseBuffer then sets the
    // length from that terminator. The string must not be used in between.
    GetText(index, s.GetBuffer(n));
    s.ReleaseBuffer();
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so a sorted owner-draw list without its own comparison treats all items as the
// same.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (list_notify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("COMBOBOX", nullptr, style, rc, parent, id);
}

void CComboBox::GetLBText(int index, CString& s) const {
    int n = GetLBTextLen(index);
    // An invalid index empties s, so no text from an earlier call is left behind.
    if (n < 0) {
        s.Empty();
        return;
    }
    GetLBText(index, s.GetBuffer(n));
    s.ReleaseBuffer();
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (list_notify(this, message, lParam, pResult)) return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CScrollBar::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create("SCROLLBAR", nullptr, style, rc, parent, id);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT mask) const {
    // Size and mask are filled in here, so the caller need not prepare the structure; only the
    // fields named by mask are returned.
    si->cbSize = sizeof(SCROLLINFO);
    si->fMask = mask;
    // SB_CTL is needed because the window is itself the scroll bar, not a window with scroll bars
    // at its edges.
    return ::GetScrollInfo(m_hWnd, SB_CTL, si);
}
