// Drawing through the GDI calls against the same work done straight on
// cairo and pango: a rectangle fill, a line of text, a 200x200 blit.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "windows.h"

namespace {
constexpr int kSize = 400;
const char kText[] = "Cabinet 12 high temperature 8,5 C";

// A plain cairo image surface with its context.
struct Plain {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    ~Plain() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
};

void BM_GdiFillRect(benchmark::State& state) {
    HDC dc = zrm::gdi::create_surface_dc(kSize, kSize);
    HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
    RECT r{10, 10, 210, 110};
    for (auto _ : state) benchmark::DoNotOptimize(FillRect(dc, &r, b));
    DeleteObject(b);
    DeleteDC(dc);
}
BENCHMARK(BM_GdiFillRect);

void BM_CairoFillRect(benchmark::State& state) {
    Plain p;
    cairo_set_antialias(p.cr, CAIRO_ANTIALIAS_NONE);
    for (auto _ : state) {
        cairo_set_source_rgb(p.cr, 10 / 255.0, 200 / 255.0, 30 / 255.0);
        cairo_rectangle(p.cr, 10, 10, 200, 100);
        cairo_fill(p.cr);
    }
}
BENCHMARK(BM_CairoFillRect);

void BM_GdiTextOut(benchmark::State& state) {
    HDC dc = zrm::gdi::create_surface_dc(kSize, kSize);
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    for (auto _ : state) benchmark::DoNotOptimize(TextOut(dc, 10, 10, kText, sizeof kText - 1));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteDC(dc);
}
BENCHMARK(BM_GdiTextOut);

void BM_PangoShowLayout(benchmark::State& state) {
    Plain p;
    cairo_t* cr = p.cr;
    PangoFontDescription* d = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(d, 13 * PANGO_SCALE);
    for (auto _ : state) {
        PangoLayout* l = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(l, d);
        pango_layout_set_text(l, kText, -1);
        cairo_move_to(cr, 10, 10);
        pango_cairo_show_layout(cr, l);
        g_object_unref(l);
    }
    pango_font_description_free(d);
}
BENCHMARK(BM_PangoShowLayout);

void BM_GdiBitBlt(benchmark::State& state) {
    HDC dst = zrm::gdi::create_surface_dc(kSize, kSize);
    HDC src = zrm::gdi::create_surface_dc(kSize, kSize);
    for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dst, 0, 0, 200, 200, src, 100, 100, SRCCOPY));
    DeleteDC(src);
    DeleteDC(dst);
}
BENCHMARK(BM_GdiBitBlt);

void BM_CairoPaintSurface(benchmark::State& state) {
    Plain d, s;
    for (auto _ : state) {
        cairo_set_source_surface(d.cr, s.s, -100, -100);
        cairo_rectangle(d.cr, 0, 0, 200, 200);
        cairo_fill(d.cr);
    }
}
BENCHMARK(BM_CairoPaintSurface);

// A short line on an 8-bit 800x600 picture (a DIB section with a palette),
// against the same line on a plain cairo surface.
void BM_GdiLineOnDibSection(benchmark::State& state) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 800;
    info.h.biHeight = 600;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    int i = 0;
    for (auto _ : state) {
        MoveToEx(dc, 10, 10 + i % 500, nullptr);
        LineTo(dc, 200, 40 + i % 500);
        ++i;
    }
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}
BENCHMARK(BM_GdiLineOnDibSection);

void BM_CairoLine(benchmark::State& state) {
    Plain p;
    cairo_set_antialias(p.cr, CAIRO_ANTIALIAS_NONE);
    int i = 0;
    for (auto _ : state) {
        cairo_move_to(p.cr, 10.5, 10.5 + i % 500);
        cairo_line_to(p.cr, 200.5, 40.5 + i % 500);
        cairo_set_line_width(p.cr, 1);
        cairo_stroke(p.cr);
        ++i;
    }
}
BENCHMARK(BM_CairoLine);

}  // namespace

BENCHMARK_MAIN();
