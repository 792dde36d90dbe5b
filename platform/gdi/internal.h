// Internal model of the drawing layer, shared by its sources and by printing.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "zrplatform/gdi.h"

namespace zrm::gdi {

struct Object {
    DWORD type = 0;
    bool stock = false;
    bool deleted = false;  // DeleteObject while selected: freed when released
    int refs = 0;          // selections (current and saved states)
    virtual ~Object() = default;
};

struct Pen : Object {
    int style = PS_SOLID;
    int width = 0;
    COLORREF colour = 0;
    bool dc_pen = false;
};

struct Bitmap;
struct Brush : Object {
    int style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    cairo_surface_t* pattern = nullptr;  // BS_PATTERN: copy of the bitmap's pixels
    bool mono_pattern = false;
    bool dc_brush = false;
    ~Brush() override {
        if (pattern) cairo_surface_destroy(pattern);
    }
};

struct Font : Object {
    LOGFONTA lf{};
};

struct Bitmap : Object {
    cairo_surface_t* surface = nullptr;  // CAIRO_FORMAT_RGB24
    int width = 0, height = 0;
    int bpp = 32;       // what GetObject reports
    bool mono = false;  // 1 bit per pixel, black and white only
    // DIB data: the section's bits are the caller's to write; they are copied
    // into the surface before GDI reads it and back after GDI draws.
    bool dib = false;
    bool section = false;  // a DIB section: GetObject shows the bits
    Dib dibinfo;                  // header, colours and, when not a section, no bits
    unsigned char* bits = nullptr;  // DIB section bits (owned)
    size_t bits_size = 0;
    std::vector<unsigned char> synced_bits;  // the bits as the surface last showed them
    std::vector<uint32_t> shown;             // the surface as the bits last held it
    std::unordered_map<uint32_t, unsigned> nearest;  // colour -> palette index
    int selected_dcs = 0;
    ~Bitmap() override {
        if (surface) cairo_surface_destroy(surface);
        delete[] bits;
    }
};

struct Region : Object {
    cairo_region_t* rgn = cairo_region_create();
    ~Region() override { cairo_region_destroy(rgn); }
};

struct Palette : Object {
    std::vector<PALETTEENTRY> entries;
};

// The attributes SaveDC keeps.
struct State {
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    Palette* palette = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int stretch = BLACKONWHITE;
    int fill_mode = ALTERNATE;
    int char_extra = 0;
    COLORREF dc_brush = RGB(255, 255, 255);
    COLORREF dc_pen = RGB(0, 0, 0);
    int map_mode = MM_TEXT;
    POINT win_org{0, 0}, vp_org{0, 0};
    SIZE win_ext{1, 1}, vp_ext{1, 1};
    POINT pos{0, 0};
    POINT brush_org{0, 0};
    bool has_clip = false;
    cairo_region_t* clip = nullptr;  // device units, owned (copied on save)
};

enum class DcKind { Memory, Screen, Surface, Printer, Info };

// Columns l up to r (exclusive) of a row; empty when r <= l.
struct Span {
    int l = 0, r = 0;
    bool empty() const { return r <= l; }
};


struct Dc;
// Gets told what a printer context does; the printing module implements it.
struct DcListener {
    virtual void text(const std::string& utf8) = 0;
    virtual void closing(Dc* dc) = 0;  // DeleteDC
    virtual ~DcListener() = default;
};

struct Dc : Object {
    DcKind kind = DcKind::Memory;
    cairo_surface_t* surface = nullptr;  // drawing target (a reference)
    cairo_t* cr = nullptr;
    State st;
    std::vector<State> saved;
    Bitmap* default_bitmap = nullptr;  // memory contexts: the 1x1 monochrome bitmap
    // device geometry, device units
    int width = 1, height = 1;       // drawable area (HORZRES, VERTRES)
    int phys_w = 1, phys_h = 1;      // whole page
    int off_x = 0, off_y = 0;        // printable area within the page
    int dpi_x = 96, dpi_y = 96;
    int technology = DT_RASDISPLAY;
    double base_scale = 1.0;  // device unit in surface units (PDF: 72 / dpi)
    bool vector = false;      // no pixel access (PDF)
    bool bounded = false;     // a child context: drawing stays in width x height
    // On a DIB section, the pixels the current drawing can reach (touch):
    // for each row from reach_y0, the columns from the first to the last
    // one. Without a touch every pixel may have changed.
    bool touched = false;
    int reach_y0 = 0;
    std::vector<Span> reach;
    std::vector<Span> reach_scratch;  // a shape's reach, before it is added
    // A shape on a DIB section: the caller's pixels are copied in as the
    // drawing reaches them (touch), not all of them before it; the reach is
    // then what was copied in.
    bool pull_by_rows = false;
    DcListener* listener = nullptr;
    cairo_surface_t* own_surface = nullptr;  // Screen and Surface contexts
    ~Dc() override;
};

// ---- handle table ----
void register_object(Object* o);
Object* lookup(const void* handle);
template <class T>
T* get(const void* handle, DWORD type) {
    Object* o = lookup(handle);
    return (o && o->type == type) ? static_cast<T*>(o) : nullptr;
}
inline Dc* dc_of(HDC h) { return get<Dc>(h, OBJ_DC); }
void ref(Object* o);
void unref(Object* o);

// Setting and reading one attribute of a context's state.
template <class T>
BOOL swap_field(const void* hdc, T State::*field, T value, T* old);
template <class T>
BOOL read_field(const void* hdc, T State::*field, T* out);

template <class T>
BOOL swap_field(const void* hdc, T State::*field, T value, T* old) {
    Dc* dc = get<Dc>(hdc, OBJ_DC);
    if (!dc) return FALSE;
    if (old) *old = dc->st.*field;
    dc->st.*field = value;
    return TRUE;
}
template <class T>
BOOL read_field(const void* hdc, T State::*field, T* out) {
    Dc* dc = get<Dc>(hdc, OBJ_DC);
    if (!dc || !out) return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

// ---- contexts ----
Dc* new_dc(DcKind kind);
void set_target(Dc* dc, cairo_surface_t* surface);
void init_state(Dc* dc);
void release_state(State& st);
State copy_state(const State& st);

// Coordinates: logical <-> device, as doubles.
double scale_x(const Dc* dc);
double scale_y(const Dc* dc);
void lp_to_dp(const Dc* dc, double lx, double ly, double& dx, double& dy);
POINT lp_to_dp(const Dc* dc, int x, int y);
void dp_to_lp(const Dc* dc, double dx, double dy, double& lx, double& ly);
RECT lp_to_dp_rect(const Dc* dc, const RECT& r);  // normalised

// Drawing brackets: save the cairo state, set device space and clip.
void begin(Dc* dc);
// The same for a shape that notes its rows (touch) before it draws them.
void begin_shape(Dc* dc);
void apply_clip(const Dc* dc, cairo_t* cr);  // device space
inline uint32_t rop2_apply(int rop2, uint32_t p, uint32_t d) {
    unsigned t = static_cast<unsigned>(rop2 - 1);
    uint32_t r = 0;
    if (t & 1) r |= ~p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 4) r |= p & ~d;
    if (t & 8) r |= p & d;
    return r & 0xFFFFFF;
}
inline uint32_t rop3_apply(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    unsigned t = (rop >> 16) & 0xFF;
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (t & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}
void end(Dc* dc);
// Notes the device rows a path about to be filled or stroked can reach.
void touch(Dc* dc, cairo_t* cr, bool stroke);
bool visible(const Dc* dc, int dx, int dy);  // device point inside the clip

// Colours.
COLORREF resolve_colour(const Dc* dc, COLORREF c);
void set_source(cairo_t* cr, COLORREF c);
// Pixel access on image targets (device coordinates); null for vector targets.
unsigned char* pixels(Dc* dc, int& stride);
void pixels_done(Dc* dc);
// DIB sections: copy the caller's bits into the surface / the surface into the bits.
void dib_pull(Bitmap* b);
// Only rows y0, y0 + 1, ... within their spans (device pixels, clamped to the bitmap).
void dib_pull_rows(Bitmap* b, int y0, const std::vector<Span>& rows);
// Every pixel of the surface may have changed.
void dib_push(Bitmap* b);
// Only the pixels of rows y0, y0 + 1, ... within their spans may have changed.
void dib_push_rows(Bitmap* b, int y0, const std::vector<Span>& rows);

// Brush as a cairo source (device space, brush origin applied); false for a null brush.
bool brush_source(Dc* dc, Brush* b);
// The brush's colour at a device pixel (for pixel raster operations).
COLORREF brush_pixel(const Dc* dc, const Brush* b, int x, int y);

// Icons with pixels (icon.cpp): image `index` of a .ico file, and drawing one.
HICON load_icon_file(LPCSTR name, int index);
bool draw_icon_image(HDC hdc, int x, int y, const IconImage& image, int cx, int cy);

// A region of device rectangles drawn with a pixel-level ROP2 or filled.
void fill_device_rect(Dc* dc, const RECT& r, Brush* b);

// ---- text ----
std::string to_utf8(const char* text, int len);
PangoContext* pango_context();
struct FontInfo {
    PangoFontDescription* desc = nullptr;
    double em = 12;        // device pixels
    double ascent = 0, descent = 0;  // whole device pixels, as the metrics report them
    double avg = 0, maxw = 0;
    double sx = 1.0;       // horizontal stretch from lfWidth
    int weight = FW_NORMAL;
    std::string family;
};
const FontInfo& font_info(Dc* dc);
std::string font_family(const LOGFONTA& lf);
Font* current_font(Dc* dc);

// ---- windows ----
HDC get_window_dc(HWND hwnd);  // a context on the window's client-area picture

// ---- bitmaps ----
Bitmap* new_bitmap(int w, int h, bool mono);
void select_bitmap(Dc* dc, Bitmap* b);

// Colour conversion helpers.
inline uint32_t to_pixel(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF from_pixel(uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace zrm::gdi
