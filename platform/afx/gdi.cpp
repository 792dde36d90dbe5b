// Drawing objects, device contexts and menus of the class library.
#include <unordered_map>

#include "internal.h"

namespace {

// Temporary wrappers of handles no object owns: one per handle and kind,
// until the thread's next idle time. They never delete the handle.
thread_local std::unordered_map<const void*, std::unique_ptr<CGdiObject>> t_objects;
// FromHandle fills these maps, so repeated calls with one handle return the same pointer until
// delete_temporary_gdi empties them. Being thread_local, a wrapper made on one thread is not found
// from another.
thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> t_dcs;
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_menus;

// The dynamic type of a wrapper is fixed here from the kind of the handle, and the typed
// SelectObject overloads and GetCurrentFont rely on it when they downcast. A kind without its own
// case gets a plain CGdiObject.
CGdiObject* make_wrapper(HGDIOBJ h) {
    switch (GetObjectType(h)) {
        case OBJ_PEN: return new CPen;
        case OBJ_BRUSH: return new CBrush;
        case OBJ_FONT: return new CFont;
        case OBJ_BITMAP: return new CBitmap;
        case OBJ_REGION: return new CRgn;
        default: return new CGdiObject;
    }
}

}  // namespace

namespace zrm::afx {

// Empties the calling thread's maps. Pointers obtained from FromHandle, SelectObject or GetSubMenu
// dangle afterwards, so callers must not keep them across idle time.
void delete_temporary_gdi() {
    // The handle is cleared before the wrapper dies, because ~CGdiObject calls DeleteObject and
    // would otherwise destroy a handle that belongs to someone else. The two loops below do the
    // same for DCs and menus.
    for (auto& [h, o] : t_objects) o->m_hObject = nullptr;
    t_objects.clear();
    for (auto& [h, d] : t_dcs) d->m_hDC = d->m_hAttribDC = nullptr;
    t_dcs.clear();
    for (auto& [h, m] : t_menus) m->m_hMenu = nullptr;
    t_menus.clear();
}

}  // namespace zrm::afx

// ---- GDI objects ----

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

// The null test goes through is_null because a compiler may assume that this is not null and drop
// a direct comparison.
HGDIOBJ CGdiObject::GetSafeHandle() const { return zrm::afx::is_null(this) ? nullptr : m_hObject; }

// Takes ownership: the destructor will delete h. A null handle is refused, which is how a failed
// Create call below becomes FALSE. An object that already holds a handle refuses too, so call
// DeleteObject or Detach before creating again.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (!h || m_hObject) return FALSE;
    m_hObject = h;
    return TRUE;
}

// Gives ownership back to the caller; the destructor then finds null and deletes nothing.
HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The member is cleared before the system call, so the object is empty even if the deletion
    // fails, and a second call returns FALSE.
    return ::DeleteObject(std::exchange(m_hObject, nullptr));
}

int CGdiObject::GetObject(int size, LPVOID out) const { return ::GetObject(m_hObject, size, out); }

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

// Looks only among this thread's temporary wrappers. For a handle that a CGdiObject elsewhere
// owns, the result is therefore a different object from the owner.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (!h) return nullptr;
    auto& slot = t_objects[h];
    if (!slot) {
        slot.reset(make_wrapper(h));
        slot->m_hObject = h;
    }
    return slot.get();
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF colour) { return Attach(::CreateHatchBrush(hatch, colour)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return Attach(::CreatePatternBrush(bitmap ? static_cast<HBITMAP>(bitmap->m_hObject) : nullptr));
}
// Creates a brush of its own from the colour as it is now, so the object can delete it like its
// other brushes. A later change of the system colour does not reach it.
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
                       BYTE pitch_and_family, LPCSTR face) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeout, charset,
                               out_precision, clip_precision, quality, pitch_and_family, face));
}

BOOL CFont::CreatePointFont(int tenths, LPCSTR face, CDC* dc) {
    // Without a DC the screen's is borrowed just long enough to read its resolution, and it has to
    // be released again; the caller's DC is left alone.
    HDC h = dc ? dc->m_hDC : ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(h, LOGPIXELSY);
    if (!dc) ::ReleaseDC(nullptr, h);
    LOGFONT lf{};
    // A point is 1/72 inch and the size is in tenths, hence 720. For 120 tenths at 96 dpi the
    // result is 120 * 96 / 720 = 16, stored as -16: a negative height asks for the character
    // height rather than the cell height.
    lf.lfHeight = -::MulDiv(tenths, dpi > 0 ? dpi : 96, 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face ? face : "");
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id))); }
BOOL CBitmap::LoadBitmap(LPCSTR name) { return Attach(::LoadBitmap(AfxGetResourceHandle(), name)); }
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
    return Attach(::CreateBitmap(w, h, planes, bpp, bits));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, w, h));
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
BOOL CRgn::CreateRectRgnIndirect(const RECT* rc) { return Attach(::CreateRectRgnIndirect(rc)); }
// The result goes into this object's region, which must already exist, since the system call fills
// a region and does not create one. The return value is the kind of region or ERROR, not a BOOL.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                        b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }

// ---- device contexts ----

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::~CDC() { DeleteDC(); }

HDC CDC::GetSafeHdc() const { return zrm::afx::is_null(this) ? nullptr : m_hDC; }

BOOL CDC::Attach(HDC h) {
    if (!h || m_hDC) return FALSE;
    // Both handles are set together and cleared together in Detach, so drawing and attribute
    // queries refer to the same device.
    m_hDC = m_hAttribDC = h;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode) {
    return Attach(::CreateDC(driver, device, port, static_cast<const struct _devicemodeA*>(devmode)));
}

// Suits DCs made by CreateDC or CreateCompatibleDC. Those from BeginPaint or GetDC are given back
// differently, so CPaintDC and CClientDC detach them before ~CDC gets here.
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    auto& slot = t_dcs[h];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = slot->m_hAttribDC = h;
    }
    return slot.get();
}

// Returns what was selected before, so that the caller can select it back. That is a temporary
// wrapper from FromHandle, valid until the next idle time, or null if the selection failed.
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
    if (!obj) return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, obj->m_hObject));
}
// The cast is unchecked; it relies on make_wrapper having made a CPen for the previous pen. The
// overloads below depend on it in the same way.
CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
CBrush* CDC::SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
CFont* CDC::SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CFont* CDC::GetCurrentFont() const {
    return static_cast<CFont*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CPoint CDC::SetWindowOrg(int x, int y) {
    // Starts at zero, so a failed call yields (0, 0) instead of indeterminate values. The other
    // setters and GetTextExtent do likewise.
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::SetWindowExt(int x, int y) {
    SIZE old{};
    ::SetWindowExtEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::SetViewportExt(int x, int y) {
    SIZE old{};
    ::SetViewportExtEx(m_hDC, x, y, &old);
    return old;
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
    SIZE s{};
    ::GetTextExtentPoint32(m_hDC, text, count, &s);
    return s;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

// Draws an empty text with ETO_OPAQUE, which fills the rectangle with the background colour, so no
// brush has to be created or selected. The previous background colour is then restored.
void CDC::FillSolidRect(const RECT* rc, COLORREF c) {
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, c);
}

// The top and left strips stop one pixel short, leaving the top right and bottom left corners to
// bottom_right. The other two strips have a negative size to reach inwards: with x = 10 and cx =
// 20 the right one spans 30 back to 29.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
    FillSolidRect(x, y, cx - 1, 1, top_left);
    FillSolidRect(x, y, 1, cy - 1, top_left);
    FillSolidRect(x + cx, y, -1, cy, bottom_right);
    FillSolidRect(x, y + cy, cx, -1, bottom_right);
}

void CDC::Draw3dRect(const RECT* rc, COLORREF top_left, COLORREF bottom_right) {
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, top_left, bottom_right);
}

// wnd must not be null here, unlike in CClientDC. The window handle is kept because EndPaint needs
// it again in the destructor.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the DC back, so it must be dropped before ~CDC would pass it to
    // DeleteDC.
    Detach();
}

// A null window asks GetDC for the DC of the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

// Detach supplies the handle and empties the object in one step, so ~CDC finds nothing left to
// delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

// ---- menus ----

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

HMENU CMenu::GetSafeHmenu() const { return zrm::afx::is_null(this) ? nullptr : m_hMenu; }

BOOL CMenu::Attach(HMENU h) {
    if (!h || m_hMenu) return FALSE;
    m_hMenu = h;
    return TRUE;
}

HMENU CMenu::Detach() { return std::exchange(m_hMenu, nullptr); }

CMenu* CMenu::FromHandle(HMENU h) {
    if (!h) return nullptr;
    auto& slot = t_menus[h];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = h;
    }
    return slot.get();
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id))); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenu(AfxGetResourceHandle(), name)); }

// Destroys submenus along with the menu. A menu that has been given to a window or inserted into
// another menu is destroyed by its new owner, so detach it from this object first.
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

// Replaces text even on failure, when it becomes empty and 0 is returned. The buffer limits the
// result to 1023 characters. With MF_BYPOSITION in flags, id is a position instead of a command.
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    char buf[1024];
    int n = ::GetMenuString(m_hMenu, id, buf, sizeof buf, flags);
    text = CString(buf, n > 0 ? n : 0);
    return text.GetLength();
}

// The submenu stays the property of its parent, so the result is a temporary wrapper; null means
// the item opens no submenu.
CMenu* CMenu::GetSubMenu(int pos) const {
    HMENU m = ::GetSubMenu(m_hMenu, pos);
    return m ? FromHandle(m) : nullptr;
}

// With TPM_RETURNCMD in flags the result is the chosen command's identifier, not just TRUE or
// FALSE.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rc) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rc);
}
