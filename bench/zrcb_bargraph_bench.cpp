// Painting the bar graph of 50 bars with its grid, axis texts and a rotated
// label per bar through the controller program's painter (GDI calls on the platform
// layer) against the same rectangles, lines and texts drawn straight with
// cairo and pango, in the same run. Figures are pictures per second.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Zrcb.h"
#include "zrplatform/gdi.h"

namespace {

// Both benchmarks call Fill to load the same values, labels and colours into the shared g_Bar,
// then draw one picture per iteration into an off-screen surface that is reused. The first goes
// through PaintBarGraph and PaintBarLabels, the second works out its own coordinates and takes
// only the colours from g_Bar. Pass keeps the shortest time per name in g_best, from which main
// prints pictures per second.
constexpr int kWidth = 950, kHeight = 696;

std::map<std::string, double> g_best;
struct Pass {
    const char* name;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    explicit Pass(const char* n) : name(n) {}
    ~Pass() {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // emplace leaves an existing entry alone and returns it, so the first pass stores its time
        // and later ones replace it only when they were faster.
        auto [it, fresh] = g_best.emplace(name, s);
        if (!fresh && s < it->second) it->second = s;
    }
};

// Runs from -20 for bar 0 to 43.7 for bar 49, so the bars fall on both sides of the zero line.
float Value(int i) { return -20 + 1.3f * static_cast<float>(i); }
std::string Id(int i) { return "Store " + std::to_string(i % 7); }
std::string Par(int i) { return "Probe " + std::to_string(i); }

void Fill() {
    g_Bar = BarGraphState{};
    ResetBarValues();
    g_Bar.count = kBars;
    g_Bar.seen = true;
    for (int i = 0; i < kBars; ++i) {
        char line[80];
        // The parameter name is padded and cut to 30 characters, which keeps the columns at fixed
        // positions and the line within its 80 bytes.
        std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9.2f", Id(i).c_str(), Par(i).c_str(), Value(i));
        SetBarLabels(i, line);
        SetBarValue(i, Value(i));
        // The factors keep each channel within 0 to 255 for 50 bars: bar 49 gets red 40, green 237
        // and blue 4.
        g_Bar.colours[i] = RGB(40 * (i % 6), 90 + 3 * i, 200 - 4 * i);
    }
}

void BM_PaintBarGraph(benchmark::State& state) {
    Fill();
    HDC dc = zrm::gdi::create_surface_dc(kWidth, kHeight);
    for (auto _ : state) {
        Pass p("bargraph");
        PaintBarGraph(dc, kWidth, kHeight);
        // The label strip under the plot, as its window draws it.
        SetViewportOrgEx(dc, g_Bar.axisX, g_Bar.plotBottom + 14, nullptr);
        PaintBarLabels(dc);
        // The context is reused, so the origin goes back to zero; otherwise the next picture would
        // be painted shifted.
        SetViewportOrgEx(dc, 0, 0, nullptr);
    }
    DeleteDC(dc);
}

// The same picture by hand: the background, 13 dotted grid lines with their
// values, the axis and zero line, 50 filled bars and 100 rotated labels.
void BM_PaintPlain(benchmark::State& state) {
    Fill();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Serif 9");
    pango_layout_set_font_description(layout, font);
    auto text = [&](double x, double y, const std::string& t, bool rotated) {
        cairo_save(cr);
        cairo_move_to(cr, x, y);
        // The current point is set before the turn, so the text starts at x, y and runs downwards
        // from there. The restore below undoes the rotation for later drawing.
        if (rotated) cairo_rotate(cr, M_PI / 2);
        pango_layout_set_text(layout, t.c_str(), -1);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    };
    const int bottom = 580, axis = 35, first = axis + 5;
    for (auto _ : state) {
        Pass p("plain");
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        const double dash[] = {1, 2};
        cairo_set_dash(cr, dash, 2, 0);
        for (int k = 0; k <= 13; ++k) {
            // Spreads the lines from y 580 at k = 0 to y 10 at k = 13. The labels rise by 5 from
            // -20 to 45, so the value 0 belongs to k = 4, near y 405.
            const double y = bottom - k * (bottom - 10) / 13.0;
            cairo_move_to(cr, axis - 4, y);
            cairo_line_to(cr, kWidth + 12, y);
        }
        cairo_stroke(cr);
        // Turns the dashes off, so the axis and the zero line come out solid.
        cairo_set_dash(cr, nullptr, 0, 0);
        for (int k = 0; k <= 13; ++k) text(2, bottom - k * (bottom - 10) / 13.0 - 6, std::to_string(-20 + 5 * k), false);
        cairo_move_to(cr, axis, 10);
        cairo_line_to(cr, axis, bottom);
        cairo_move_to(cr, axis, 405);
        cairo_line_to(cr, kWidth - 2, 405);
        cairo_stroke(cr);
        for (int i = 0; i < kBars; ++i) {
            const COLORREF c = g_Bar.colours[i];
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
            // About 8.8 pixels per unit, from 570 pixels over 65 units. Value -20 gives top 581,
            // so that bar hangs from 405 with height 176; value 43.7 gives a top near 20 and the
            // bar stands on the zero line.
            const double top = 405 - Value(i) * 8.8;
            cairo_rectangle(cr, first + 12 * i, std::min(top, 405.0), 10, std::fabs(405 - top));
            cairo_fill(cr);
        }
        // The source colour is still that of the last bar, so black is set again for the labels.
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < kBars; ++i) {
            text(first + 12 * i + 12, bottom + 14, Id(i), true);
            text(first + 12 * i + 12, bottom + 14 + 40, Par(i), true);
        }
        // Completes pending drawing while the pass is still being timed.
        cairo_surface_flush(s);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

BENCHMARK(BM_PaintBarGraph)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlain)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LinkZrcbResources();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto bar = g_best.find("bargraph"), plain = g_best.find("plain");
    if (bar != g_best.end() && plain != g_best.end())
        std::printf("pictures painted  bargraph %8.1f /s  plain %8.1f /s  ratio %.2f\n", 1 / bar->second,
                    1 / plain->second, bar->second / plain->second);
    return 0;
}
