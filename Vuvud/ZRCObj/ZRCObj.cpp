/*
 * Keeps the controller objects of a picture in a list, each with its views, and lays them out,
 * draws them, finds them under the mouse and moves them. A key of address, names and position
 * identifies an object. Layout turns that position and the view rows into rectangles, and drawing,
 * hit testing and repaint areas all rely on these. Live values arrive by parameter, reach their
 * views through an index and come back to the caller as a rectangle to repaint. Deletions, moves
 * and flag changes instead gather in one invalid rectangle, which the caller collects with
 * GetInvalidRect.
 */
#include "ZRCObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "zrplatform/gdi.h"
#include "zrplatform/paths.h"

namespace {

// Picture units per view unit, shared by all CZrcObject instances. RedrawObj divides by them, so
// SetLogicRatio admits only positive values.
float g_ratioX = 1.0f, g_ratioY = 1.0f;

// As a selector this address stands for all objects. Comparisons with it cover its 7 characters
// only.
const char kAllUnits[] = "255:255";
constexpr int kSymbolSize = 32;

// Adds b to a; an empty rectangle adds nothing.
// (Plain comparisons: it runs for every object of every composition.)
inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline void Unite(CRect& a, const CRect& b) {
    if (Empty(b)) return;
    // An empty sum is replaced, not extended; otherwise the first object at 40,40 would give an
    // area starting at 0,0.
    if (Empty(a)) {
        a = b;
        return;
    }
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
}
// The object's bounds widened by its margins (title below) reach the clip.
inline bool Reaches(const CRect& b, const RECT& clip) {
    // The 3 units at the sides leave room for the selection frame, the 20 below for the title
    // line. RedrawObj widens its areas by the same amounts, so the two must change together.
    return b.left - 3 < clip.right && b.right + 3 > clip.left && b.top - 3 < clip.bottom && b.bottom + 20 > clip.top;
}

// Record texts may fill their whole field without a terminating zero, so the length is limited by
// the field width.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// `from` into the caller's `size` bytes; a text that does not fit is cut and ends in "...".
void CopyCut(const std::string& from, char* to, size_t size) {
    if (!to || size == 0) return;
    if (from.size() < size) {
        std::memcpy(to, from.c_str(), from.size() + 1);
        return;
    }
    // With size 10, a text of 12 characters keeps its first 6, then come three dots and the
    // terminator. A buffer of 4 bytes or less gets the plain beginning without dots.
    const size_t dots = size > 4 ? 3 : 0;
    const size_t keep = size - 1 - dots;
    std::memcpy(to, from.data(), keep);
    std::memcpy(to + keep, "...", dots);
    to[size - 1] = '\0';
}

}  // namespace

CString ftoa(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
    return CString(buf);
}

void LogToReal(CPoint& point) {
    // Scales only; the scroll offset is added separately in ToPicture.
    point.x = static_cast<LONG>(std::lround(point.x * g_ratioX));
    point.y = static_cast<LONG>(std::lround(point.y * g_ratioY));
}

CRect CZrcObject::Object::Bounds() const {
    CRect r;
    for (const View& v : views) Unite(r, v.rect);
    // Without a laid-out view the object counts as a symbol-sized square at its position. So a new
    // object can be hit, and passes the clip test, before its first layout.
    if (Empty(r)) r = CRect(key.wVuvudX, key.wVuvudY, key.wVuvudX + kSymbolSize, key.wVuvudY + kSymbolSize);
    return r;
}

CZrcObject::CZrcObject(CWnd* owner) : m_owner(owner) {}
CZrcObject::~CZrcObject() {
    // The cached fonts belong to this object. Font hands them out, and its callers must not delete
    // them.
    for (auto& f : m_fonts) DeleteObject(f.second);
}

HFONT CZrcObject::Font(const char* face, int height) {
    auto key = std::make_pair(std::string(face), height);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    // A negative height asks GDI for the character height rather than the cell height.
    HFONT font = CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    m_fonts.emplace(key, font);
    return font;
}

std::string CZrcObject::ParKey(const char* adr, uint8_t domain, uint8_t subnet, unsigned type, unsigned no,
                               unsigned par) {
    // The numbers are appended as two bytes each, low byte first, so 300 becomes 0x2C 0x01. The
    // key is binary and may contain zero bytes, hence push_back instead of text formatting.
    std::string k(adr, strnlen(adr, 8));
    k.push_back(static_cast<char>(domain));
    k.push_back(static_cast<char>(subnet));
    for (unsigned v : {type, no, par}) {
        k.push_back(static_cast<char>(v & 0xFF));
        k.push_back(static_cast<char>(v >> 8));
    }
    return k;
}

// The views of each parameter, rebuilt after the objects or their views changed.
void CZrcObject::IndexParameters() {
    // The index holds plain object pointers and view numbers. Whoever adds or removes objects or
    // views must set the dirty flag, or a lookup would follow pointers to deleted objects. Growth
    // of the list alone does no harm to the pointers, since the objects are allocated one by one.
    if (!m_parIndexDirty) return;
    m_parIndex.clear();
    for (auto& o : m_objects)
        for (size_t i = 0; i < o->views.size(); ++i) {
            const View& v = o->views[i];
            m_parIndex.emplace(ParKey(o->key.szSysAdr, o->key.byUnused[0], o->key.byUnused[1], v.row.byBlockType,
                                      v.row.byBlockNo, v.row.byParNo),
                               std::make_pair(o.get(), i));
        }
    m_parIndexDirty = false;
}

// Symbols already looked up stay in the icon cache, so a new folder affects only names not yet
// requested.
void CZrcObject::SetSymbolPath(const char* folder) { m_symbolPath = folder ? folder : ""; }

void CZrcObject::SetBoolText(const char* onText, const char* offText) {
    m_on = onText ? onText : "";
    m_off = offText ? offText : "";
}

void CZrcObject::ActivateToolTip(int on) {
    m_tooltips = on != 0;
    if (!m_tooltips) m_tip.Empty();
}

void CZrcObject::RelayEvent(const MSG* msg) {
    if (!m_tooltips || !msg || msg->message != WM_MOUSEMOVE) return;
    // The coordinates are taken as signed, because the mouse may be left of or above the window
    // while it is captured.
    CPoint p = ToPicture(CPoint(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))));
    m_tip.Empty();
    // Searched from the end because later objects are drawn over earlier ones; the tip then
    // belongs to the one on top.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if ((*it)->Bounds().PtInRect(p)) {
            const Object& o = **it;
            std::string text = o.title.empty() ? Field(o.key.szSysAdr, 8) : o.title;
            text += " " + Field(o.key.szZRCId, 14) + " " + Field(o.key.szZrcAppl, 17);
            m_tip = text.c_str();
            break;
        }
}

CZrcObject::Object* CZrcObject::Find(const APPLKEY* key) {
    return const_cast<Object*>(static_cast<const CZrcObject*>(this)->Find(key));
}

const CZrcObject::Object* CZrcObject::Find(const APPLKEY* key) const {
    if (!key) return nullptr;
    // Position is part of the identity, so the same application may stand on the picture several
    // times. A key copied before Moving no longer finds its object once that has moved.
    for (const auto& o : m_objects)
        if (std::strncmp(o->key.szSysAdr, key->szSysAdr, 8) == 0 && std::strncmp(o->key.szZRCId, key->szZRCId, 14) == 0 &&
            std::strncmp(o->key.szZrcAppl, key->szZrcAppl, 17) == 0 && o->key.wVuvudX == key->wVuvudX &&
            o->key.wVuvudY == key->wVuvudY)
            return o.get();
    return nullptr;
}

bool CZrcObject::Matches(const Object& o, const char* selector) const {
    // A null or empty selector also accepts every object.
    if (!selector || !*selector || std::strncmp(selector, kAllUnits, 7) == 0) return true;
    return std::strncmp(o.key.szSysAdr, selector, 7) == 0;
}

int CZrcObject::CreateZrcObj(const APPLKEY* key) {
    if (!key) return -4;
    // An object with the same names at the same position is refused; the same names at another
    // position are accepted.
    if (Find(key)) return -3;
    // One unit address carries one controller type (the unit's).
    const bool unitAddress = std::strncmp(key->szSysAdr, kAllUnits, 7) != 0 && key->szSysAdr[0];
    for (const auto& o : m_objects)
        if (unitAddress && std::strncmp(o->key.szSysAdr, key->szSysAdr, 8) == 0 &&
            o->key.byUnused[0] == key->byUnused[0] && o->key.byUnused[1] == key->byUnused[1] &&
            std::strncmp(o->key.szZRCId, key->szZRCId, 14) != 0)
            return -5;
    auto o = std::make_unique<Object>();
    o->key = *key;
    m_objects.push_back(std::move(o));
    m_parIndexDirty = true;
    return 0;
}

int CZrcObject::AddNewView(const ZRCOBJECT* view, const APPLKEY* key, int redraw, int loadSymbols) {
    (void)redraw;
    // Returns the number of the new view, -1 for an unknown object or missing row, or -2 for a
    // view type not handled here. The view has no rectangle until the next layout.
    Object* o = Find(key);
    if (!o || !view) return -1;
    if (view->byViewType != 0 && view->byViewType != 1 && view->byViewType != 3) return -2;
    View v;
    v.row = *view;
    // Loading the icons now puts missing files into the error list at once, instead of at the
    // first drawing.
    if (loadSymbols && view->byViewType == 0)
        for (const ZrcSymbol& s : view->u.aSymbols)
            if (s.szName[0]) Symbol(Field(s.szName, 9).c_str(), 0);
    o->views.push_back(v);
    m_parIndexDirty = true;
    return static_cast<int>(o->views.size()) - 1;
}

int CZrcObject::DeleteParmCoord(const APPLKEY* key, CDC* dc) {
    (void)dc;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->get() == Find(key)) {
            // The bounds must be taken before the erase, as the object is gone afterwards.
            Unite(m_invalid, (*it)->Bounds());
            m_objects.erase(it);
            // The erase shifts the later positions, so a listing in progress with GetNextParmCoord
            // starts over from the first object.
            m_cursor = 0;
            m_parIndexDirty = true;
            return 0;
        }
    return -1;
}

void CZrcObject::DeleteAllViews(int redraw) {
    (void)redraw;
    // Removes the objects themselves, not just their views, and adds nothing to the invalid
    // rectangle; repainting is up to the caller.
    m_objects.clear();
    m_cursor = 0;
    m_parIndexDirty = true;
}

int CZrcObject::IsEmpty() const { return m_objects.empty() ? 1 : 0; }

int CZrcObject::GetNextParmCoord(APPLKEY* key, int flags) {
    if (!key) return 0;
    // An empty address rewinds the listing and returns nothing. The caller then puts in a selector
    // and calls until 0 comes back.
    if (!key->szSysAdr[0]) {
        m_cursor = 0;
        return 0;
    }
    // The key is both selector and result: a hit overwrites it with the object's own key. To go on
    // listing all units, the caller must set the selector again before each call, or the listing
    // narrows to the unit just found.
    const std::string selector = Field(key->szSysAdr, 8);
    while (m_cursor < m_objects.size()) {
        const Object& o = *m_objects[m_cursor++];
        if ((flags & ZRCNEXT_SELECTED) && !o.selected) continue;
        if (!Matches(o, selector.c_str())) continue;
        *key = o.key;
        return 1;
    }
    // Rewound at the end too, so the next call begins a new listing.
    m_cursor = 0;
    return 0;
}

int CZrcObject::GetParmCoordCount(const char* selector) const {
    return static_cast<int>(std::count_if(m_objects.begin(), m_objects.end(),
                                          [&](const auto& o) { return Matches(*o, selector); }));
}

int CZrcObject::GetSelParmCoordCount(const char* selector) const {
    return static_cast<int>(std::count_if(m_objects.begin(), m_objects.end(),
                                          [&](const auto& o) { return o->selected && Matches(*o, selector); }));
}

int CZrcObject::SetVuvudRef(const APPLKEY* key, int pictureId, const char* name) {
    Object* o = Find(key);
    if (!o) return -1;
    o->refId = pictureId;
    o->refName = name ? name : "";
    return 0;
}

int CZrcObject::GetVuvudRef(const APPLKEY* key, int* pictureId, char* name, size_t size) const {
    const Object* o = Find(key);
    if (!o) return -1;
    if (pictureId) *pictureId = o->refId;
    CopyCut(o->refName, name, size);
    // On success the result is the picture id itself, not 0 as in the title and flag methods.
    return o->refId;
}

int CZrcObject::SetParmCoordTitle(const APPLKEY* key, const char* title) {
    Object* o = Find(key);
    if (!o) return -1;
    // Titles are cut to 16 characters when stored.
    o->title = title ? Field(title, 16) : "";
    return 0;
}

int CZrcObject::GetParmCoordTitle(const APPLKEY* key, char* title, size_t size) const {
    const Object* o = Find(key);
    if (!o) return -1;
    CopyCut(o->title, title, size);
    return 0;
}

int CZrcObject::SetParmCoordFlags(const APPLKEY* key, int flags) {
    Object* o = Find(key);
    if (!o) return -1;
    o->flags = flags;
    // The views' earlier flags are replaced entirely, including stale and unreadable marks. The
    // no-views flag stays with the object, where DrawObject tests it.
    for (View& v : o->views) v.flags = flags & ~ZRCOBJ_NOVIEWS;
    return 0;
}

int CZrcObject::SymbolIndex(const View& v) const {
    // An entry shows while the value equals its first number; several such
    // entries take turns, each for its second number of seconds.
    std::vector<int> shown;
    const int32_t value = static_cast<int32_t>(std::lround(v.value));
    for (int i = 0; i < 8; ++i) {
        const ZrcSymbol& s = v.row.u.aSymbols[i];
        int32_t match = 0;
        // The number lies in a byte array without guaranteed alignment, so it is copied out
        // instead of read through a cast pointer.
        std::memcpy(&match, s.byValue1, 4);
        if (s.szName[0] && v.hasValue && match == value) shown.push_back(i);
    }
    // Without a value or a matching entry the first entry serves as default if it has a name.
    // Otherwise -1 makes DrawObject draw a grey frame.
    if (shown.empty()) return v.row.u.aSymbols[0].szName[0] ? 0 : -1;
    // If entries 1 and 4 both match, steps 0, 1 and 2 show 1, 4 and 1. TestViewSequences advances
    // the step.
    return shown[static_cast<size_t>(v.step) % shown.size()];
}

CString CZrcObject::ValueText(const View& v) const {
    const auto& f = v.row.u.value;
    std::string text = Field(f.szPreText, 33);
    char value[40];
    // Unreadable takes precedence over a stored value, which stays in the view but is not shown.
    if (v.flags & ZRCPAR_UNREADABLE)
        std::strcpy(value, "***");
    else if (!v.hasValue)
        std::strcpy(value, "---");
    else {
        switch (v.row.byParType) {
        case 248:
            // Only a value that rounds to 1 gives the on text; any other number gives the off
            // text.
            std::snprintf(value, sizeof value, "%s", std::lround(v.value) == 1 ? m_on.c_str() : m_off.c_str());
            break;
        case 250:
        case 253:
            std::snprintf(value, sizeof value, "%.1f", static_cast<double>(v.value));
            break;
        case 251: {
            // The value counts minutes: 125 is shown as 2:05.
            const long minutes = std::lround(v.value);
            std::snprintf(value, sizeof value, "%ld:%02ld", minutes / 60, std::labs(minutes % 60));
            break;
        }
        default:
            std::snprintf(value, sizeof value, "%ld", std::lround(v.value));
        }
    }
    text += value;
    text += Field(f.szPostText, 33);
    return CString(text.c_str());
}

void CZrcObject::Layout(HDC dc, Object& o) {
    for (View& v : o.views) {
        const int x = o.key.wVuvudX + v.row.wViewX, y = o.key.wVuvudY + v.row.wViewY;
        if (v.row.byViewType == 0) {
            v.rect = CRect(x, y, x + kSymbolSize, y + kSymbolSize);
        } else if (v.row.byViewType == 1) {
            CString text = ValueText(v);
            // An estimate for calls without a device context: 8 units per character, so "12.5"
            // takes 32 by 16. The next DrawZrc that reaches the object measures the text properly.
            SIZE size{static_cast<LONG>(text.GetLength()) * 8, 16};
            if (dc) {
                const int height = v.row.u.value.iFontSize > 0 ? v.row.u.value.iFontSize : 12;
                HGDIOBJ old = SelectObject(dc, Font(Field(v.row.u.value.szFontName, 33).c_str(), height));
                GetTextExtentPoint32(dc, text, text.GetLength(), &size);
                // The old font goes back, since a font still selected into a context cannot be
                // deleted.
                SelectObject(dc, old);
            }
            v.rect = CRect(x, y, x + size.cx, y + size.cy);
        } else {
            // Other view types have no visible area and so add nothing to the object's bounds.
            v.rect.SetRectEmpty();
        }
    }
}

void CZrcObject::DrawObject(HDC dc, Object& o, bool laidOut) {
    if (!laidOut) Layout(dc, o);
    for (View& v : o.views) {
        // Only the views are left out; the title and the selection frame are still drawn.
        if (o.flags & ZRCOBJ_NOVIEWS) break;
        if (v.row.byViewType == 0) {
            const int index = SymbolIndex(v);
            HICON icon = index >= 0 ? Symbol(Field(v.row.u.aSymbols[index].szName, 9).c_str(), 0) : nullptr;
            if (icon) DrawIconEx(dc, v.rect.left, v.rect.top, icon, kSymbolSize, kSymbolSize, 0, nullptr, DI_NORMAL);
            else {
                HBRUSH frame = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
                FrameRect(dc, &v.rect, frame);
            }
        } else if (v.row.byViewType == 1) {
            const auto& f = v.row.u.value;
            const int height = f.iFontSize > 0 ? f.iFontSize : 12;
            HGDIOBJ old = SelectObject(dc, Font(Field(f.szFontName, 33).c_str(), height));
            SetBkMode(dc, TRANSPARENT);
            CString text = ValueText(v);
            // Stale values are shown greyed out as a disabled text is: grey
            // over a light shadow, so that they show on the grey of a picture
            // without a background bitmap as well as on light pictures.
            const bool stale = (v.flags & (ZRCPAR_STALE | ZRCPAR_UNREADABLE)) != 0;
            if (stale) {
                SetTextColor(dc, RGB(255, 255, 255));
                TextOut(dc, v.rect.left + 1, v.rect.top + 1, text, text.GetLength());
            }
            SetTextColor(dc, stale ? RGB(128, 128, 128) : static_cast<COLORREF>(f.crColor));
            TextOut(dc, v.rect.left, v.rect.top, text, text.GetLength());
            SelectObject(dc, old);
        }
    }
    CRect bounds = o.Bounds();
    if (!o.title.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TextOut(dc, bounds.left, bounds.bottom + 1, o.title.c_str(), static_cast<int>(o.title.size()));
        SelectObject(dc, old);
    }
    // The selection shows only while moving is allowed. The frame lies 2 units outside the bounds,
    // within the margin of 3 that Reaches allows for.
    if (o.selected && m_moveAllowed) {
        CRect frame = bounds;
        frame.InflateRect(2, 2);
        DrawFocusRect(dc, &frame);
    }
}

void CZrcObject::DrawZrc(CDC* dc, const CRect* clip) {
    if (!dc) return;
    // A missing or empty clip means the whole picture is drawn.
    const bool clipped = clip && !clip->IsRectEmpty();
    // Drawing stays inside the clip: the caller has put back only that part
    // of its picture, and an object reaching into it is drawn whole.
    const int saved = clipped ? SaveDC(dc->m_hDC) : 0;
    if (clipped) IntersectClipRect(dc->m_hDC, clip->left, clip->top, clip->right, clip->bottom);
    for (auto& o : m_objects) {
        // An object laid out before is measured again only when it may reach the clip.
        if (clipped && !Reaches(o->Bounds(), *clip)) continue;
        Layout(dc->m_hDC, *o);
        // Layout may have changed the text widths, so the test is repeated with the new bounds
        // before drawing.
        if (clipped && !Reaches(o->Bounds(), *clip)) continue;
        DrawObject(dc->m_hDC, *o, true);
    }
    if (saved) RestoreDC(dc->m_hDC, saved);
}

void CZrcObject::RedrawObj(CWnd* view) {
    if (!view || !view->m_hWnd) return;
    for (auto& o : m_objects) {
        CRect b = o->Bounds();
        b.InflateRect(3, 3, 3, 20);
        // Picture coordinates back to the view's.
        b.OffsetRect(-m_scroll.x, -m_scroll.y);
        CRect r(static_cast<int>(b.left / g_ratioX), static_cast<int>(b.top / g_ratioY),
                static_cast<int>(std::ceil(b.right / g_ratioX)), static_cast<int>(std::ceil(b.bottom / g_ratioY)));
        ::InvalidateRect(view->m_hWnd, &r, FALSE);
    }
}

void CZrcObject::GetMinVuvudSize(CRect* rect) const {
    if (!rect) return;
    CRect all;
    // Titles and selection frames are not counted. Without objects the result is an empty
    // rectangle.
    for (const auto& o : m_objects) Unite(all, o->Bounds());
    *rect = all;
}

void CZrcObject::SetLogicRatio(float x, float y) {
    g_ratioX = x > 0 ? x : 1.0f;
    g_ratioY = y > 0 ? y : 1.0f;
}

CPoint CZrcObject::ToPicture(CPoint p) const {
    LogToReal(p);
    p.Offset(m_scroll.x, m_scroll.y);
    return p;
}

int CZrcObject::GetMouseHit(UINT mouseFlags, CPoint point, APPLKEY* key) {
    // Flags of 0 mean that the point is already in picture units; with any flag set it is a view
    // point and gets converted.
    const CPoint p = mouseFlags == 0 ? point : ToPicture(point);
    Object* hit = nullptr;
    for (auto it = m_objects.rbegin(); it != m_objects.rend() && !hit; ++it)
        if ((*it)->Bounds().PtInRect(p)) hit = it->get();
    // Without Ctrl the old selection is dropped even if the click hits nothing. With Ctrl the hit
    // is added; a second click does not deselect it.
    if (!(mouseFlags & MK_CONTROL))
        for (auto& o : m_objects) o->selected = false;
    if (!hit) return 0;
    hit->selected = true;
    if (key) *key = hit->key;
    return 1;
}

int CZrcObject::Moving(CWnd* view, UINT mouseFlags, CPoint point, CDC* memDC, CSize pictureSize) {
    (void)mouseFlags;
    (void)memDC;
    if (!m_moveAllowed || !view || !view->m_hWnd || GetSelParmCoordCount(kAllUnits) == 0) return 0;
    const CPoint start = ToPicture(point);
    CPoint last = start;
    MSG msg;
    // Runs its own message loop until the button is released. Mouse moves are only noted, while
    // other messages are dispatched so that painting goes on during the drag.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            last = ToPicture(CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))));
            if (msg.message == WM_LBUTTONUP) break;
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            // Escape makes the distance zero, so the objects stay where they were and 0 is
            // returned.
            last = start;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const int dx = last.x - start.x, dy = last.y - start.y;
    if (dx == 0 && dy == 0) return 0;
    for (auto& o : m_objects) {
        if (!o->selected) continue;
        // Invalidates the old places before the keys change; the call after the loop covers the
        // new ones.
        RedrawObj(view);
        const CRect b = o->Bounds();
        // The objects stay on the picture.
        int nx = std::clamp(static_cast<int>(o->key.wVuvudX) + dx, 0,
                            std::max(0, static_cast<int>(pictureSize.cx) - b.Width()));
        // Each object is limited on its own. On a picture 600 high, an object 32 high at y 550
        // dragged down by 50 stops at 568. The inner max keeps the upper limit from falling below
        // 0 when the object is larger than the picture.
        int ny = std::clamp(static_cast<int>(o->key.wVuvudY) + dy, 0,
                            std::max(0, static_cast<int>(pictureSize.cy) - b.Height()));
        Unite(m_invalid, b);
        const int ox = o->key.wVuvudX, oy = o->key.wVuvudY;
        // This changes the object's key. The parameter index stays valid, because it does not
        // contain the position.
        o->key.wVuvudX = static_cast<uint16_t>(nx);
        o->key.wVuvudY = static_cast<uint16_t>(ny);
        // The views shift by the distance really moved, after limiting, so the bounds are right
        // without a new layout.
        for (View& v : o->views) v.rect.OffsetRect(nx - ox, ny - oy);
        Unite(m_invalid, o->Bounds());
    }
    RedrawObj(view);
    return 1;
}

bool CZrcObject::MatchesPar(const Object& o, const View& v, const ZRCPARID& id) const {
    // Only symbol and value views show a parameter; others are indexed as well but rejected here.
    if (v.row.byViewType != 0 && v.row.byViewType != 1) return false;
    return std::strncmp(o.key.szSysAdr, id.szSysAdr, 8) == 0 && o.key.byUnused[0] == id.byDomainAdr &&
           o.key.byUnused[1] == id.bySubNetAdr && v.row.byBlockType == id.wBlockType &&
           v.row.byBlockNo == id.wBlockNo && v.row.byParNo == id.wParNo;
}

void CZrcObject::UpdateZRCParameter(const ZRCPARID* id, float value, CRect* repaint) {
    CRect changed;
    if (id) IndexParameters();
    if (id) {
        auto range = m_parIndex.equal_range(
            ParKey(id->szSysAdr, id->byDomainAdr, id->bySubNetAdr, id->wBlockType, id->wBlockNo, id->wParNo));
        for (auto it = range.first; it != range.second; ++it) {
            Object* o = it->second.first;
            View& v = o->views[it->second.second];
            {
                if (!MatchesPar(*o, v, *id)) continue;
                // A stale or unreadable view counts as changed even if the number is the same,
                // because its grey text or placeholder has to be replaced.
                const bool differs = !v.hasValue || v.value != value || (v.flags & (ZRCPAR_STALE | ZRCPAR_UNREADABLE));
                CRect before = v.rect;
                v.value = value;
                v.hasValue = true;
                v.flags &= ~(ZRCPAR_STALE | ZRCPAR_UNREADABLE);
                if (!differs) continue;
                Layout(nullptr, *o);
                // Both the old and the new rectangle are needed: when "100" becomes "99" the text
                // gets narrower, and the rest of the old one must be wiped.
                Unite(changed, before);
                Unite(changed, v.rect);
            }
        }
    }
    // Reports only what this call changed; the rectangle gathered for GetInvalidRect is neither
    // included nor cleared.
    if (repaint) *repaint = changed;
}

void CZrcObject::SetParmFlags(const ZRCPARID* id, int flags) {
    if (!id) return;
    for (auto& o : m_objects)
        for (View& v : o->views)
            if (MatchesPar(*o, v, *id) && (v.flags & (ZRCPAR_STALE | ZRCPAR_UNREADABLE)) != flags) {
                // Only the stale and unreadable marks are exchanged; the view's other flags
                // remain.
                v.flags = (v.flags & ~(ZRCPAR_STALE | ZRCPAR_UNREADABLE)) | flags;
                Unite(m_invalid, v.rect);
            }
}

void CZrcObject::GetInvalidRect(CRect* repaint) {
    if (repaint) *repaint = m_invalid;
    // Handing the rectangle over clears it, so each change is reported once.
    m_invalid.SetRectEmpty();
}

int CZrcObject::GetParameterData(const ZRCPARID* id, ZRCVAL* value) const {
    if (!id) return 0;
    for (const auto& o : m_objects)
        for (const View& v : o->views)
            if (MatchesPar(*o, v, *id) && v.hasValue) {
                if (value) value->fValue = v.value;
                return 1;
            }
    return 0;
}

int CZrcObject::GetParmFlags(const ZRCPARID* id) const {
    if (!id) return 0;
    for (const auto& o : m_objects)
        for (const View& v : o->views)
            if (MatchesPar(*o, v, *id)) return v.flags;
    return 0;
}

void CZrcObject::TestViewSequences(CWnd* view, int unused, CRect* repaint) {
    (void)view;
    (void)unused;
    CRect changed;
    for (auto& o : m_objects)
        for (View& v : o->views) {
            if (v.row.byViewType != 0 || !v.hasValue) continue;
            const int index = SymbolIndex(v);
            if (index < 0) continue;
            int32_t seconds = 0;
            std::memcpy(&seconds, v.row.u.aSymbols[index].byValue2, 4);
            // Each call counts as one second, so the caller has to call once per second. An entry
            // with 3 seconds gives way on the third call, and one with 0 or less keeps its turn.
            if (seconds <= 0 || ++v.ticks < seconds) continue;
            v.ticks = 0;
            ++v.step;
            // With a single matching entry the step advances but the symbol stays the same, so
            // nothing is repainted.
            if (SymbolIndex(v) != index) Unite(changed, v.rect);
        }
    if (repaint) *repaint = changed;
}

int CZrcObject::GetZRCParamList(CZrcParIdList* list, int flags, const char* selector) {
    if (!list) return 0;
    for (const auto& o : m_objects) {
        if (!Matches(*o, selector) || ((flags & ZRCNEXT_SELECTED) && !o->selected)) continue;
        for (const View& v : o->views) {
            if (v.row.byViewType != 0 && v.row.byViewType != 1) continue;
            // Starts from zeros, because the duplicate check below compares whole records byte by
            // byte.
            ZRCPARID id{};
            std::memcpy(id.szSysAdr, o->key.szSysAdr, 8);
            id.wBlockType = v.row.byBlockType;
            id.wBlockNo = v.row.byBlockNo;
            id.wParNo = v.row.byParNo;
            id.byParType = v.row.byParType;
            id.byDomainAdr = o->key.byUnused[0];
            id.bySubNetAdr = o->key.byUnused[1];
            bool known = false;
            for (int i = 0; i < list->GetSize() && !known; ++i)
                known = std::memcmp(&list->GetAt(i), &id, sizeof id) == 0;
            if (!known) list->Add(id);
        }
    }
    // New parameters are added to what the list already holds, and the result is its total size.
    return list->GetSize();
}

int CZrcObject::GetZRCParamList(CZrcParIdList* list, int flags, const APPLKEY* key) {
    const Object* o = Find(key);
    if (!o || !list) return 0;
    const bool wasSelected = o->selected;
    std::vector<bool> keep;
    // Selects just this object for a moment so that the selector version can do the work, then
    // restores every selection from the saved list.
    for (auto& other : m_objects) {
        keep.push_back(other->selected);
        other->selected = other.get() == o;
    }
    int n = GetZRCParamList(list, flags | ZRCNEXT_SELECTED, kAllUnits);
    for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->selected = keep[i];
    (void)wasSelected;
    return n;
}

HICON CZrcObject::Symbol(const char* name, int index) {
    std::string key = name;
    auto it = m_icons.find(key);
    if (it == m_icons.end()) {
        std::string path = m_symbolPath;
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
        path += key + ".ico";
        // Each name is read from disk once; afterwards the icons come from the cache.
        std::ifstream in(zrm::map_path(path), std::ios::binary);
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<HICON> icons;
        for (const zrm::gdi::IconImage& image : zrm::gdi::read_ico(data.data(), data.size()))
            icons.push_back(zrm::gdi::create_icon(image));
        if (icons.empty()) {
            ++m_failedCount;
            if (!m_failedSymbols.empty()) m_failedSymbols += ", ";
            m_failedSymbols += key;
        }
        // A failed symbol is stored too, with an empty icon list. It is therefore counted once and
        // not read again, even after GetLastError has cleared the list.
        it = m_icons.emplace(key, std::move(icons)).first;
    }
    if (index < 0 || static_cast<size_t>(index) >= it->second.size()) return nullptr;
    return it->second[static_cast<size_t>(index)];
}

HICON CZrcObject::GetImage(const char* symbol, int index) { return symbol ? Symbol(symbol, index) : nullptr; }

int CZrcObject::GetLastError(int clear, char* text, size_t size) {
    const int n = m_failedCount;
    // The names are cut to fit the caller's buffer, but the count returned is complete.
    CopyCut(m_failedSymbols, text, size);
    if (clear) {
        m_failedCount = 0;
        m_failedSymbols.clear();
    }
    return n;
}
