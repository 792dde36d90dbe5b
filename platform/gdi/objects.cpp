// GDI objects: the handle table, stock objects, pens, brushes, fonts,
// regions, palettes and system colours.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "internal.h"

namespace zrm::gdi {
namespace {

// Creates GDI objects, hands out their addresses as handles, and keeps the set of live addresses
// that every handle is checked against. make() allocates and registers an object, lookup() and
// get() resolve handles, and ref() and unref() count selections into contexts. DeleteObject frees
// an unselected object at once and only marks a selected one, which the last unref() then
// destroys. Stock objects are built together on first use and are never destroyed. The mutex
// covers the table alone, not the fields of the objects in it.
std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}
// Live objects by address. As a function-local static it is constructed on first use, so objects
// can be registered during static initialisation in other sources.
std::unordered_set<const Object*>& table() {
    static std::unordered_set<const Object*> t;
    return t;
}

void destroy(Object* o) {
    {
        // The address leaves the table before the memory is freed, so lookup() cannot dereference
        // a freed object. The lock ends before the delete because the mutex is not recursive and a
        // destructor may need the table again.
        std::lock_guard<std::mutex> lock(table_mutex());
        table().erase(o);
    }
    delete o;
}

}  // namespace

void register_object(Object* o) {
    std::lock_guard<std::mutex> lock(table_mutex());
    table().insert(o);
}

Object* lookup(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(table_mutex());
    // The cast from void* relies on Object being the first base of every handle type, since
    // handles are made from derived pointers. Membership is tested before the deleted flag, so an
    // unknown address is never dereferenced. An object marked deleted no longer resolves, though
    // contexts may still hold it.
    auto* o = static_cast<const Object*>(handle);
    return table().count(o) && !o->deleted ? const_cast<Object*>(o) : nullptr;
}

void ref(Object* o) {
    if (o) ++o->refs;
}

void unref(Object* o) {
    if (!o) return;
    // A pen selected once has refs 1; DeleteObject marks it, and this call then brings refs to 0
    // and destroys it. Without the mark it stays alive for its owner to select again.
    if (--o->refs <= 0 && o->deleted && !o->stock) destroy(o);
}

namespace {

// The type must match T, because get() trusts the type value alone when it casts down. The object
// is registered with default fields, and the caller fills in the rest afterwards.
template <class T>
T* make(DWORD type) {
    T* o = new T();
    o->type = type;
    register_object(o);
    return o;
}

// Works only for types with both colour and style, which here means Pen and Brush.
template <class T>
T* stock_of(DWORD type, COLORREF c, int style) {
    T* o = make<T>(type);
    o->stock = true;
    o->colour = c;
    o->style = style;
    return o;
}
Pen* stock_pen(COLORREF c, int style) { return stock_of<Pen>(OBJ_PEN, c, style); }
Brush* stock_brush(COLORREF c, int style) { return stock_of<Brush>(OBJ_BRUSH, c, style); }

Font* stock_font(int height, int weight, int pitch, const char* face) {
    Font* f = make<Font>(OBJ_FONT);
    f->stock = true;
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
    // lf starts zeroed and the copy stops one byte short, so the name stays terminated.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

// Slots are indexed by the stock object constants. One that is not assigned below stays null, and
// GetStockObject returns it that way.
struct Stock {
    Object* obj[20] = {};
    Stock() {
        obj[WHITE_BRUSH] = stock_brush(RGB(255, 255, 255), BS_SOLID);
        obj[LTGRAY_BRUSH] = stock_brush(RGB(192, 192, 192), BS_SOLID);
        obj[GRAY_BRUSH] = stock_brush(RGB(128, 128, 128), BS_SOLID);
        obj[DKGRAY_BRUSH] = stock_brush(RGB(64, 64, 64), BS_SOLID);
        obj[BLACK_BRUSH] = stock_brush(RGB(0, 0, 0), BS_SOLID);
        obj[NULL_BRUSH] = stock_brush(0, BS_NULL);
        obj[WHITE_PEN] = stock_pen(RGB(255, 255, 255), PS_SOLID);
        obj[BLACK_PEN] = stock_pen(RGB(0, 0, 0), PS_SOLID);
        obj[NULL_PEN] = stock_pen(0, PS_NULL);
        obj[OEM_FIXED_FONT] = stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        obj[ANSI_FIXED_FONT] = stock_font(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        obj[ANSI_VAR_FONT] = stock_font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        obj[SYSTEM_FONT] = stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        obj[DEVICE_DEFAULT_FONT] = stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        obj[SYSTEM_FIXED_FONT] = stock_font(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        obj[DEFAULT_GUI_FONT] = stock_font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
        auto* pal = make<Palette>(OBJ_PAL);
        pal->stock = true;
        static const COLORREF base[20] = {
            RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
            RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
            RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
            RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
        // Entry order matters: GetNearestPaletteIndex returns positions in this table.
        for (COLORREF c : base) pal->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
        obj[DEFAULT_PALETTE] = pal;
        Brush* dcb = stock_brush(RGB(255, 255, 255), BS_SOLID);
        // Only this flag tells the object apart from WHITE_BRUSH, which has the same colour and
        // style. The white matches the initial State::dc_brush.
        dcb->dc_brush = true;
        obj[DC_BRUSH] = dcb;
        Pen* dcp = stock_pen(RGB(0, 0, 0), PS_SOLID);
        dcp->dc_pen = true;
        obj[DC_PEN] = dcp;
    }
};

// Built once, on the first call, even when threads race for it. The objects are held by plain
// pointers and live until the process ends.
Stock& stock() {
    static Stock s;
    return s;
}

// Indexed by the COLOR_ constants, so the order is fixed. Changing the number of entries means
// changing the limit of 30 in GetSysColor and GetSysColorBrush as well.
const COLORREF kSysColours[31] = {
    RGB(192, 192, 192),  // SCROLLBAR
    RGB(0, 128, 128),    // BACKGROUND
    RGB(0, 0, 128),      // ACTIVECAPTION
    RGB(128, 128, 128),  // INACTIVECAPTION
    RGB(192, 192, 192),  // MENU
    RGB(255, 255, 255),  // WINDOW
    RGB(0, 0, 0),        // WINDOWFRAME
    RGB(0, 0, 0),        // MENUTEXT
    RGB(0, 0, 0),        // WINDOWTEXT
    RGB(255, 255, 255),  // CAPTIONTEXT
    RGB(192, 192, 192),  // ACTIVEBORDER
    RGB(192, 192, 192),  // INACTIVEBORDER
    RGB(128, 128, 128),  // APPWORKSPACE
    RGB(0, 0, 128),      // HIGHLIGHT
    RGB(255, 255, 255),  // HIGHLIGHTTEXT
    RGB(192, 192, 192),  // BTNFACE
    RGB(128, 128, 128),  // BTNSHADOW
    RGB(128, 128, 128),  // GRAYTEXT
    RGB(0, 0, 0),        // BTNTEXT
    RGB(192, 192, 192),  // INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // BTNHIGHLIGHT
    RGB(0, 0, 0),        // 3DDKSHADOW
    RGB(192, 192, 192),  // 3DLIGHT
    RGB(0, 0, 0),        // INFOTEXT
    RGB(255, 255, 225),  // INFOBK
    RGB(180, 180, 180),  // (unused)
    RGB(0, 0, 255),      // HOTLIGHT
    RGB(16, 132, 208),   // GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // MENUHILIGHT
    RGB(192, 192, 192),  // MENUBAR
};

}  // namespace

Font* current_font(Dc* dc) {
    return dc->st.font ? dc->st.font : static_cast<Font*>(stock().obj[SYSTEM_FONT]);
}

// Takes no references: unref() never destroys a stock object, whatever its count. The bitmap is
// left for the caller to select.
void init_state(Dc* dc) {
    Stock& s = stock();
    dc->st.pen = static_cast<Pen*>(s.obj[BLACK_PEN]);
    dc->st.brush = static_cast<Brush*>(s.obj[WHITE_BRUSH]);
    dc->st.font = static_cast<Font*>(s.obj[SYSTEM_FONT]);
    dc->st.palette = static_cast<Palette*>(s.obj[DEFAULT_PALETTE]);
}

}  // namespace zrm::gdi

using namespace zrm::gdi;

extern "C" {

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= 20) return nullptr;
    return stock().obj[index];
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    // The mask strips end cap, join and type bits, so a dotted pen with a flat end cap is kept as
    // PS_DOT. Styles past PS_INSIDEFRAME, such as PS_USERSTYLE, are refused.
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Pen* p = make<Pen>(OBJ_PEN);
    p->style = style & PS_STYLE_MASK;
    p->width = width < 0 ? 0 : width;
    p->colour = colour;
    return reinterpret_cast<HPEN>(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    // Only the x part of lopnWidth is the width; y is ignored.
    return lp ? CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    Brush* b = make<Brush>(OBJ_BRUSH);
    b->colour = colour;
    return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Brush* b = make<Brush>(OBJ_BRUSH);
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->colour = colour;
    return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = get<Bitmap>(bitmap, OBJ_BITMAP);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A DIB section's caller may have written to its bits since the last drawing, so they must
    // reach the surface before it is copied below.
    dib_pull(bm);
    Brush* b = make<Brush>(OBJ_BRUSH);
    b->style = BS_PATTERN;
    b->mono_pattern = bm->mono;
    // The brush owns this copy, so the bitmap can be changed or deleted afterwards without
    // altering the pattern.
    b->pattern = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bm->width, bm->height);
    cairo_t* cr = cairo_create(b->pattern);
    cairo_set_source_surface(cr, bm->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(lb->lbColor);
        // Returns the shared stock brush, so deleting the result succeeds without freeing
        // anything.
        case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        // For a pattern brush, lbHatch carries a bitmap handle rather than a hatch style.
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

DWORD GetSysColor(int index) {
    // An index out of range gives 0, which is also the value of black, so callers cannot tell the
    // two apart.
    if (index < 0 || index > 30) return 0;
    return kSysColours[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > 30) return nullptr;
    static Brush* brushes[31] = {};
    static std::once_flag once;
    // All 31 brushes are made together under call_once, so each index keeps one handle for the
    // whole run. Being stock, they survive DeleteObject.
    std::call_once(once, [] {
        for (int i = 0; i <= 30; ++i) brushes[i] = stock_brush(kSysColours[i], BS_SOLID);
    });
    return reinterpret_cast<HBRUSH>(brushes[index]);
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Font* f = make<Font>(OBJ_FONT);
    f->lf = *lf;
    // The caller's face name may fill the whole array without a terminator.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(f);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Comparing before narrowing matters: a flag of 256 cast straight to BYTE would become 0.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeout != 0);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// ---- regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // The new Region already owns an empty cairo region, which SetRectRgn destroys and replaces.
    Region* r = make<Region>(OBJ_REGION);
    SetRectRgn(reinterpret_cast<HRGN>(r), left, top, right, bottom);
    return reinterpret_cast<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    Region* r = get<Region>(rgn, OBJ_REGION);
    if (!r) return FALSE;
    // Corners may come in any order: (10, 5, 2, 9) becomes x 2, y 5, width 8, height 4. With equal
    // edges the region is empty.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    cairo_region_destroy(r->rgn);
    cairo_rectangle_int_t rc{left, top, right - left, bottom - top};
    r->rgn = (rc.width > 0 && rc.height > 0) ? cairo_region_create_rectangle(&rc) : cairo_region_create();
    return TRUE;
}

static int region_kind(const cairo_region_t* r) {
    // Cairo keeps a region as non-overlapping rectangles, so an L shape needs two and counts as
    // complex.
    int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    Region* d = get<Region>(dest, OBJ_REGION);
    Region* a = get<Region>(src1, OBJ_REGION);
    // RGN_COPY ignores src2, which may then be null; reusing a lets the check below pass.
    Region* b = mode == RGN_COPY ? a : get<Region>(src2, OBJ_REGION);
    if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // The result is built in a copy and swapped in last, so dest may be the same region as src1 or
    // src2. A failed check leaves dest untouched.
    cairo_region_t* out = cairo_region_copy(a->rgn);
    switch (mode) {
        case RGN_AND: cairo_region_intersect(out, b->rgn); break;
        case RGN_OR: cairo_region_union(out, b->rgn); break;
        case RGN_XOR: cairo_region_xor(out, b->rgn); break;
        case RGN_DIFF: cairo_region_subtract(out, b->rgn); break;
        default: break;
    }
    cairo_region_destroy(d->rgn);
    d->rgn = out;
    return region_kind(out);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    Region* r = get<Region>(rgn, OBJ_REGION);
    if (!r) return ERROR;
    cairo_region_translate(r->rgn, dx, dy);
    return region_kind(r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
    Region* r = get<Region>(rgn, OBJ_REGION);
    if (!r || !rect) return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r->rgn, &e);
    *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return region_kind(r->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    Region* r = get<Region>(rgn, OBJ_REGION);
    return r && cairo_region_contains_point(r->rgn, x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    Region* r = get<Region>(rgn, OBJ_REGION);
    if (!r || !rc) return FALSE;
    // Corners are put in order first, as cairo expects a non-negative width and height. A partial
    // overlap is enough to return TRUE.
    cairo_rectangle_int_t c{std::min(rc->left, rc->right), std::min(rc->top, rc->bottom),
                            std::abs(rc->right - rc->left), std::abs(rc->bottom - rc->top)};
    return cairo_region_contains_rectangle(r->rgn, &c) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Region* x = get<Region>(a, OBJ_REGION);
    Region* y = get<Region>(b, OBJ_REGION);
    // Two invalid handles do not count as equal; the result is FALSE.
    return x && y && cairo_region_equal(x->rgn, y->rgn);
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0 || lp->palVersion != 0x300) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Palette* p = make<Palette>(OBJ_PAL);
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(p);
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY entries) {
    Palette* p = get<Palette>(pal, OBJ_PAL);
    if (!p) return 0;
    // A null buffer asks for the total number of entries, regardless of start and count.
    if (!entries) return static_cast<UINT>(p->entries.size());
    UINT n = 0;
    // Stops at the end of the palette: with 20 entries, start 18 and count 5 copy 2.
    for (UINT i = start; i < p->entries.size() && n < count; ++i) entries[n++] = p->entries[i];
    return n;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = get<Palette>(pal, OBJ_PAL);
    // Stock palettes are shared by all contexts, so they cannot be changed here or resized below.
    if (!p || p->stock || !entries) return 0;
    UINT n = 0;
    // The caller's array is read from 0, while the palette is written from start.
    for (UINT i = start; i < p->entries.size() && n < count; ++i) p->entries[i] = entries[n++];
    return n;
}

BOOL ResizePalette(HPALETTE pal, UINT count) {
    Palette* p = get<Palette>(pal, OBJ_PAL);
    if (!p || p->stock || count == 0 || count > 1024) return FALSE;
    // Growing adds black entries; shrinking drops those at the end.
    p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF colour) {
    Palette* p = get<Palette>(pal, OBJ_PAL);
    if (!p || p->entries.empty()) return CLR_INVALID;
    UINT best = 0;
    long best_d = -1;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const auto& e = p->entries[i];
        long dr = e.peRed - GetRValue(colour), dg = e.peGreen - GetGValue(colour), db = e.peBlue - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        // The negative start value means that nothing has been compared yet, and a tie keeps the
        // lower index. In the default palette, RGB(200, 0, 0) is 5184 from entry 1 and 3025 from
        // entry 13, so 13 wins.
        if (best_d < 0 || d < best_d) best_d = d, best = i;
    }
    return best;
}

BOOL UnrealizeObject(HGDIOBJ obj) { return lookup(obj) != nullptr; }

// ---- generic object calls ----

DWORD GetObjectType(HGDIOBJ obj) {
    Object* o = lookup(obj);
    if (!o) return 0;
    // Memory contexts are stored as OBJ_DC like the others, which dc_of() depends on; only the
    // reported type differs.
    if (o->type == OBJ_DC && static_cast<Dc*>(o)->kind == DcKind::Memory) return OBJ_MEMDC;
    return o->type;
}

int GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    Object* o = lookup(obj);
    if (!o) return 0;
    // Without a buffer this returns the size needed. A buffer shorter than the data gets just the
    // leading bytes, and their number is returned.
    auto put = [&](const void* data, int n) {
        if (!out) return n;
        if (size < n) n = size;
        std::memcpy(out, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->type) {
        case OBJ_PEN: {
            auto* p = static_cast<Pen*>(o);
            LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->colour};
            return put(&lp, sizeof lp);
        }
        case OBJ_BRUSH: {
            auto* b = static_cast<Brush*>(o);
            LOGBRUSH lb{static_cast<UINT>(b->style), b->colour, static_cast<ULONG_PTR>(b->hatch)};
            return put(&lb, sizeof lb);
        }
        case OBJ_FONT: return put(&static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
        case OBJ_PAL: {
            // A palette reports only its entry count, as a WORD; GetPaletteEntries gives the
            // colours.
            WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            return put(&n, sizeof n);
        }
        case OBJ_BITMAP: {
            auto* b = static_cast<Bitmap*>(o);
            DIBSECTION ds{};
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->section || b->mono ? b->bpp : 32);
            // Section rows are padded to 4 bytes and others to 2: 10 pixels at 1 bpp take 4 bytes
            // in a section and 2 elsewhere.
            ds.dsBm.bmWidthBytes = b->section ? static_cast<LONG>(((b->width * b->bpp + 31) / 32) * 4)
                                          : static_cast<LONG>(((b->width * ds.dsBm.bmBitsPixel + 15) / 16) * 2);
            ds.dsBm.bmBits = b->section ? b->bits : nullptr;
            // The full structure needs a large enough size, even when out is null; otherwise a
            // section is reported as a plain BITMAP. Apart from dsBm and dsBmih, its fields stay
            // zero.
            if (b->section && size >= static_cast<int>(sizeof(DIBSECTION))) {
                ds.dsBmih = b->dibinfo.info;
                return put(&ds, sizeof ds);
            }
            return put(&ds.dsBm, sizeof(BITMAP));
        }
        default: return 0;
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    Object* o = lookup(obj);
    // Contexts are refused, as they are released through DeleteDC. An object already marked
    // deleted is not found by lookup(), so deleting it a second time returns FALSE.
    if (!o || o->type == OBJ_DC) return FALSE;
    if (o->stock) return TRUE;  // stock objects are never deleted
    if (o->refs > 0) {
        o->deleted = true;  // released when the last context lets go of it
        return TRUE;
    }
    destroy(o);
    return TRUE;
}

}  // extern "C"
