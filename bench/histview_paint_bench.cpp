// Painting a graph of 13 curves of 6 144 points with axes, grid, labels and
// legend through the log presentation's painter (GDI calls on the platform
// layer) against the same polylines, lines and texts drawn straight with
// cairo and pango, in the same run. Figures are graphs per second.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CurveData.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "Period.h"
#include "Settings.h"
#include "windows.h"

namespace {

constexpr int kWidth = 1200, kHeight = 700;
constexpr int64_t kStart = 1391990400;  // a Monday
constexpr int64_t kSpan = 7 * 86400;

std::map<std::string, double> g_best;
struct Pass {
    const char* name;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    explicit Pass(const char* n) : name(n) {}
    ~Pass() {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto [it, fresh] = g_best.emplace(name, s);
        if (!fresh && s < it->second) it->second = s;
    }
};

float Value(int c, int i) { return static_cast<float>(10 * c + 8 * std::sin(i * 0.01 + c)); }
int64_t Time(int i) { return kStart + static_cast<int64_t>(i) * kSpan / MAX_SAMPLES; }

GraphData* MakeGraph() {
    GraphData* g = CreateGraphData();
    g->dwOption = OPT_VGRID | OPT_HGRID | OPT_COLOUR | OPT_EXTENDED | OPT_TEXT_DEFAULT;
    g->hSamples = SampleBlocks::Allocate(MAX_SAMPLES);
    auto& rows = *SampleBlocks::Lock(g->hSamples);
    for (int i = 0; i < MAX_SAMPLES; ++i)
        for (int c = 0; c < MAX_CURVES; ++c) {
            rows[i].tTime[c] = Time(i);
            rows[i].flValue[c] = Value(c, i);
        }
    for (int c = 0; c < MAX_CURVES; ++c) {
        CurveInfo& info = g->Curve[c];
        std::snprintf(info.szAddress, sizeof info.szAddress, "001:%03d", c + 1);
        std::snprintf(info.szUnitName, sizeof info.szUnitName, "Store %d", c + 1);
        std::snprintf(info.szGroupName, sizeof info.szGroupName, "Room %d", c + 1);
        std::snprintf(info.szParText, sizeof info.szParText, "Air temperature");
        info.wCount = MAX_SAMPLES;
        info.flMin = -8;
        info.flMax = 130;
        info.flAvg = 60;
    }
    return g;
}

HWND g_window = nullptr;

void BM_PaintHistview(benchmark::State& state) {
    GraphData* g = MakeGraph();
    HDC dc = zrm::gdi::create_surface_dc(kWidth, kHeight);
    for (auto _ : state) {
        Pass p("histview");
        uint8_t none = 0;
        const int saved = SaveDC(dc);
        if (PaintGraph(g_window, dc, g, 0, &none) != 1) state.SkipWithError("not painted");
        RestoreDC(dc, saved);
    }
    if (const char* png = std::getenv("HV_BENCH_PNG")) zrm::gdi::write_png(dc, png);
    DeleteDC(dc);
    FreeGraphData(g);
}

// The same picture by hand: axis lines, 30 dashed grid lines, 13 polylines
// of 6 144 points, about 60 value and time labels and 13 legend lines.
void BM_PaintPlain(benchmark::State& state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 8");
    pango_layout_set_font_description(layout, font);
    std::vector<float> xs(MAX_SAMPLES), ys(MAX_SAMPLES);
    auto text = [&](double x, double y, const char* t) {
        cairo_move_to(cr, x, y);
        pango_layout_set_text(layout, t, -1);
        pango_cairo_show_layout(cr, layout);
    };
    for (auto _ : state) {
        Pass p("plain");
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 40, 0);
        cairo_line_to(cr, 40, kHeight - 1);
        cairo_line_to(cr, kWidth - 30, kHeight - 1);
        cairo_stroke(cr);
        const double dash[] = {1, 2};
        cairo_set_dash(cr, dash, 2, 0);
        for (int i = 0; i < 15; ++i) {
            cairo_move_to(cr, 40, i * kHeight / 15.0);
            cairo_line_to(cr, kWidth - 30, i * kHeight / 15.0);
            cairo_move_to(cr, 40 + i * (kWidth - 70) / 15.0, 0);
            cairo_line_to(cr, 40 + i * (kWidth - 70) / 15.0, kHeight);
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        char label[64];
        for (int i = 0; i < 15; ++i) {
            std::snprintf(label, sizeof label, "%.7g", i * 10.0);
            text(0, kHeight - i * kHeight / 15.0, label);
            std::snprintf(label, sizeof label, "2014.02.%02d", 10 + i / 2);
            text(40 + i * (kWidth - 70) / 15.0, kHeight - 40, label);
            text(40 + i * (kWidth - 70) / 15.0, kHeight - 28, "12:00:00");
            text(40 + i * (kWidth - 70) / 15.0, kHeight - 16, "Monday");
        }
        const float ts = static_cast<float>(kWidth - 70) / kSpan, vs = (kHeight - 2) / 140.0f;
        for (int c = 0; c < MAX_CURVES; ++c) {
            for (int i = 0; i < MAX_SAMPLES; ++i) {
                xs[i] = 40 + static_cast<int>((Time(i) - kStart) * ts);
                ys[i] = kHeight - 1 - static_cast<int>((Value(c, i) + 10) * vs);
            }
            cairo_set_source_rgb(cr, c / 13.0, 0.5, 1 - c / 13.0);
            cairo_move_to(cr, xs[0], ys[0]);
            for (int i = 1; i < MAX_SAMPLES; ++i) cairo_line_to(cr, xs[i], ys[i]);
            cairo_stroke(cr);
            std::snprintf(label, sizeof label, "[%02d] ,Store %d,  Room %d:Air temperature", c + 1, c + 1, c + 1);
            text(40 + (c % 3) * 380, (c / 3) * 12, label);
            for (int k = 0; k < 3; ++k) text(300 + (c % 3) * 380 + k * 40, (c / 3) * 12, "       60.0");
        }
        cairo_surface_flush(s);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

BENCHMARK(BM_PaintHistview)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlain)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterHistviewClasses(GetModuleHandle(nullptr));
    // The painter sizes the plot by a window's client area and writes the
    // legend into the main window.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HvPaintBench";
    RegisterClass(&wc);
    g_window = CreateWindowEx(0, "HvPaintBench", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    g_MainWindow = CreateWindowEx(0, "HvPaintBench", "", WS_POPUP, 0, 0, kWidth, 200, nullptr, nullptr, nullptr, nullptr);
    ReadCurveColors(1);
    PeriodKind = PERIOD_WEEK;
    PeriodStart = kStart;
    PeriodEnd = kStart + kSpan;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto hv = g_best.find("histview"), plain = g_best.find("plain");
    if (hv != g_best.end() && plain != g_best.end())
        std::printf("graphs painted  histview %8.1f /s  plain %8.1f /s  ratio %.2f\n", 1 / hv->second, 1 / plain->second,
                    hv->second / plain->second);
    return 0;
}
