// The common controls of the class library.
#include <cstring>
#include <unordered_map>

#include "afxcmn.h"
#include "internal.h"

// Wraps image lists and the progress, list view, tree view and date-time controls, turning typed
// calls into window messages and the structures those messages carry. Short overloads fill in
// defaults and pass on to one full version, whose mask tells the control which fields count.
// Handles that come back from a control become objects through two per-thread tables, one for
// image lists and one for label editors, so repeated calls with the same handle give the same
// wrapper. DDX_DateTimeCtrl moves a date between a dialog control and a variable.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

namespace {

// Wrappers made by FromHandle, keyed by handle; being per thread, two threads get different
// objects for one handle.
thread_local std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>> t_image_lists;
// Wrappers for label editors that have no CEdit of their own; editor_object drops them once their
// window is gone.
thread_local std::unordered_map<HWND, std::unique_ptr<CEdit>> t_editors;

// The label editor of a list or tree view as an edit object: the one bound
// to it, else a wrapper kept while the editor lives.
CEdit* editor_object(HWND h) {
    // Dead editors are swept on each call, even when h is null. A wrapper returned earlier
    // therefore stays valid only until the first call after its editor window closes.
    std::erase_if(t_editors, [](auto& e) {
        if (::IsWindow(e.first)) return false;
        // Cleared first, so that the wrapper is destroyed without a handle to a window that no
        // longer exists.
        e.second->m_hWnd = nullptr;
        return true;
    });
    if (!h) return nullptr;
    // The cast also gives null for a bound object that is not a CEdit, and a wrapper is then used
    // instead.
    if (auto* bound = dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(h))) return bound;
    auto& slot = t_editors[h];
    if (!slot) {
        slot = std::make_unique<CEdit>();
        slot->m_hWnd = h;
    }
    return slot.get();
}

}  // namespace

// ---- image lists ----

CImageList::~CImageList() { DeleteImageList(); }

HIMAGELIST CImageList::GetSafeHandle() const { return zrm::afx::is_null(this) ? nullptr : m_hImageList; }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    return Attach(ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId), cx, grow, mask, IMAGE_BITMAP, 0));
}

BOOL CImageList::Attach(HIMAGELIST h) {
    // An object holds at most one list, so a second Attach fails until Detach or DeleteImageList
    // is called. A null handle fails too, which is how both Create overloads report that the list
    // could not be made.
    if (!h || m_hImageList) return FALSE;
    m_hImageList = h;
    return TRUE;
}

HIMAGELIST CImageList::Detach() { return std::exchange(m_hImageList, nullptr); }

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    // Detach empties the member before the list is destroyed, so a later call, or the destructor,
    // finds nothing to destroy twice.
    return ImageList_Destroy(Detach());
}

CImageList* CImageList::FromHandle(HIMAGELIST h) {
    if (!h) return nullptr;
    // A handle seen for the first time creates an empty slot, filled just below; later calls
    // return that same object.
    auto& slot = t_image_lists[h];
    if (!slot) {
        slot = std::make_unique<CImageList>();
        slot->m_hImageList = h;
    }
    return slot.get();
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
    // A null bitmap is passed on as a null handle, which for the mask means that there is none.
    // The result is the index of the first new image, or -1 on failure.
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr,
                         mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr, mask);
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask) {
    return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr,
                             mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

// ---- progress ----

BOOL CProgressCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASS, nullptr, style, rc, parent, id);
}

void CProgressCtrl::GetRange(int& lo, int& hi) const {
    PBRANGE r{};
    // The message's return value carries only one limit, so both are read from the structure.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
    lo = r.iLow;
    hi = r.iHigh;
}

// ---- list view ----

BOOL CListCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rc, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    // WS_CHILD is added here, so callers need not pass it.
    return CWnd::CreateEx(exStyle, WC_LISTVIEW, nullptr, style | WS_CHILD, rc, parent, id);
}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int subItem) {
    LVCOLUMN c{};
    // A width or subItem of -1 means not given, and its mask bit stays off so the control ignores
    // the field. With width 120 and subItem -1 the mask is text, format and width, and cx is 120.
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = const_cast<LPSTR>(heading);
    if (width != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return InsertColumn(col, &c);
}

// Zeros stand for fields that the mask leaves out, so the control never reads them.
int CListCtrl::InsertItem(int index, LPCSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM lParam) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = index;
    // The structure also serves for reading text and so wants a writable pointer; an insertion
    // only reads through it.
    it.pszText = const_cast<LPSTR>(text);
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = lParam;
    return InsertItem(&it);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                        LPARAM lParam) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = index;
    it.iSubItem = subItem;
    it.pszText = const_cast<LPSTR>(text);
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

int CListCtrl::GetItemText(int index, int subItem, LPSTR buf, int size) const {
    LVITEM it{};
    // The row travels in wParam and no mask is needed, so only the column and the buffer are set.
    // The result is the number of characters copied, without the terminator.
    it.iSubItem = subItem;
    it.pszText = buf;
    it.cchTextMax = size;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
    // The text grows until it fits in the buffer with room to spare.
    for (int size = 256;; size *= 2) {
        std::string buf(static_cast<size_t>(size), '\0');
        int n = GetItemText(index, subItem, buf.data(), size);
        // A count of size - 1 may mean that the text was cut, so the read is repeated. A text of
        // 300 characters fills 255 of the first 256 bytes, then fits in 512 and is returned. At 1
        // << 20 bytes the loop stops and returns what it has, which bounds the memory used.
        if (n < size - 1 || size >= (1 << 20)) return CString(buf.c_str(), n);
    }
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text) {
    LVITEM it{};
    it.iSubItem = subItem;
    it.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = index;
    // Zero is returned both for a failed read and for an item whose data is zero.
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    // Only LVIF_PARAM is set, so the null text and zero image leave the item's own text and image
    // untouched.
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    LVITEM it{};
    it.state = state;
    // Only the state bits named in the mask change; a bit in the mask but not in state is cleared.
    it.stateMask = mask;
    return SetItemState(index, &it);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int first = GetNextItem(-1, LVNI_SELECTED);
    // A position is the index plus one, so that item 0 differs from the null that means no
    // selection.
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int index = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    // The following selected item is looked up before the current one is returned. With items 0
    // and 3 selected, the position goes 1, 4, null while 0 and 3 are returned. Removing items
    // during the walk shifts the rows, and the stored position would then name another item.
    int next = GetNextItem(index, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(next) + 1);
    return index;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rc, UINT code) const {
    // The message reads which part of the item is wanted from the left field, then overwrites the
    // whole rectangle with the answer.
    rc->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rc) const {
    // On input, top carries the column and left the part wanted; both are replaced by the result.
    rc.top = subItem;
    rc.left = code;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc)));
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    int r = HitTest(&info);
    if (flags) *flags = info.flags;
    return r;
}

CEdit* CListCtrl::EditLabel(int index) {
    // The message returns the editor's window, or null if editing did not start, and the caller
    // then gets null.
    return editor_object(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(index), 0)));
}

CEdit* CListCtrl::GetEditControl() const {
    return editor_object(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL, 0, 0)));
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
    // The return value stands for the list that was set before, or null if there was none. It is
    // the table's wrapper for that handle, not the object the caller once passed in. A null list
    // removes the current one.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CListCtrl::GetImageList(int kind) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind), 0)));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        // TRUE tells the sender that the item was drawn, even when DrawItem is the empty default
        // above.
        if (pResult) *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- tree view ----

BOOL CTreeCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TREEVIEW, nullptr, style, rc, parent, id);
}

BOOL CTreeCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::CreateEx(exStyle, WC_TREEVIEW, nullptr, style | WS_CHILD, rc, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    // Besides a real sibling, this may be one of the special values such as TVI_FIRST, TVI_LAST or
    // TVI_SORT.
    ins.hInsertAfter = after;
    ins.item.mask = mask;
    ins.item.pszText = const_cast<LPSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    ins.item.state = state;
    ins.item.stateMask = stateMask;
    ins.item.lParam = lParam;
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
    // Both image bits are set, so a selected item shows its own picture rather than the default
    // one.
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    for (int size = 256;; size *= 2) {
        std::string buf(static_cast<size_t>(size), '\0');
        TVITEM it{};
        it.mask = TVIF_TEXT | TVIF_HANDLE;
        it.hItem = item;
        it.pszText = buf.data();
        it.cchTextMax = size;
        // An unknown item ends the loop at once with an empty string; otherwise the doubling works
        // as in the list view.
        if (!GetItem(&it)) return CString();
        // Unlike the list view's text message, this one reports no length, so it is measured in
        // the buffer.
        size_t n = strnlen(buf.c_str(), buf.size());
        if (n < static_cast<size_t>(size - 1) || size >= (1 << 20)) return CString(buf.c_str(), static_cast<int>(n));
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = const_cast<LPSTR>(text);
    return SetItem(&it);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEM it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEM it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return SetItem(&it);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    TVITEM it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.state = state;
    it.stateMask = mask;
    return SetItem(&it);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEM it{};
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    it.hItem = item;
    // On failure the two outputs keep the values the caller gave them.
    if (!GetItem(&it)) return FALSE;
    image = it.iImage;
    selectedImage = it.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TVITEM it{};
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    it.hItem = item;
    it.iImage = image;
    it.iSelectedImage = selectedImage;
    return SetItem(&it);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    TVITEM it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = item;
    // This is the control's own flag for the item, so no children are visited.
    return GetItem(&it) && it.cChildren != 0;
}

// The message expects the item handle in the first bytes of the rectangle, which on a 64-bit build
// cover both left and top. The caller's rectangle is therefore overwritten even when the call
// returns FALSE, as it does for an item that is not visible.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rc, BOOL textOnly) const {
    *reinterpret_cast<HTREEITEM*>(rc) = item;
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rc)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM r = HitTest(&info);
    if (flags) *flags = info.flags;
    return r;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
    return editor_object(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item))));
}

CEdit* CTreeCtrl::GetEditControl() const {
    return editor_object(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}

CImageList* CTreeCtrl::GetImageList(UINT kind) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, kind, 0)));
}

// ---- date-time picker ----

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, style, rc, parent, id);
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
    // A null time sets the picker to "no date", which the control accepts only with the
    // DTS_SHOWNONE style.
    return static_cast<BOOL>(
        SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* min, const SYSTEMTIME* max) {
    // The message takes an array with the minimum first and the maximum second, and the flags tell
    // which entries hold a limit. With only max given, the first entry stays zero and is ignored,
    // as GDTR_MIN is not set.
    SYSTEMTIME both[2]{};
    WPARAM flags = 0;
    if (min) {
        both[0] = *min;
        flags |= GDTR_MIN;
    }
    if (max) {
        both[1] = *max;
        flags |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(both)));
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int id, SYSTEMTIME& value) {
    HWND h = pDX->PrepareCtrl(id);
    // Saving copies from the control into value; otherwise value is shown in the control.
    if (pDX->m_bSaveAndValidate) ::SendMessage(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    else ::SendMessage(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}
