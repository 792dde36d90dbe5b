// Repainting a plant picture whose 300 value fields all change: each new
// value through the picture view (composed into the picture buffer over
// the background, then the view painted) against the same background
// pieces, texts and picture copy drawn straight with cairo and pango, in
// the same run. Figures are repaints per second (300 values each).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "MainFrm.h"
#include "VuvudView.h"
#include "zrplatform/gdi.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kColumns = 20, kRows = 15, kFields = kColumns * kRows;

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

CPoint Place(int i) { return CPoint((i % kColumns) * 40, (i / kColumns) * 40); }

ZRCPARID Par(int i) {
    ZRCPARID id{};
    std::snprintf(id.szSysAdr, sizeof id.szSysAdr, "%03d:%03d", 1 + i / 100, i % 100);
    id.wBlockType = 3;
    id.wBlockNo = 1;
    id.wParNo = 7;
    id.byParType = 250;
    return id;
}

float Value(int i, int round) { return static_cast<float>((i * 7 + round) % 100) / 10.0f; }

// `collected` 0: every change composed at once (the state after a first
// full pass with at most 26 parameters); 300: the program's own batching
// with 300 collected parameters, one composition of the changed area per
// pass of values.
void RepaintView(benchmark::State& state, int collected, const char* name) {
    CMainFrame frame;
    frame.m_nCollectedParams = collected;
    CVuvudView view;
    view.SetFrame(&frame);
    view.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr);
    CZrcObject picture(&view);
    for (int i = 0; i < kFields; ++i) {
        const ZRCPARID id = Par(i);
        APPLKEY key{};
        std::memcpy(key.szSysAdr, id.szSysAdr, sizeof key.szSysAdr);
        std::strcpy(key.szZRCId, "EKC.202");
        std::strcpy(key.szZrcAppl, "appl1");
        key.wVuvudX = static_cast<uint16_t>(Place(i).x);
        key.wVuvudY = static_cast<uint16_t>(Place(i).y);
        ZRCOBJ v{};
        std::strcpy(v.szZRCId, "EKC.202");
        std::strcpy(v.szZrcAppl, "appl1");
        v.byBlockType = 3;
        v.byBlockNo = 1;
        v.byParNo = 7;
        v.byParType = 250;
        v.byViewType = 1;
        std::strcpy(v.u.value.szFontName, "Arial");
        v.u.value.iFontSize = 12;
        picture.CreateZrcObj(&key);
        picture.AddNewView(&v, &key, 0, 0);
    }
    view.SetObjectLibrary(&picture);
    CSize size(kWidth, kHeight + 20);
    view.m_background.CreateBlank(nullptr, &size);
    view.UpdateView(CRect(0, 0, kWidth, kHeight), true);
    view.SetLayout(0);
    HDC screen = zrm::gdi::create_surface_dc(kWidth, kHeight);
    int round = 0;
    for (auto _ : state) {
        Pass p(name);
        ++round;
        // A pass of values inside one update interval.
        CVuvudView::s_updateCounter = 26;
        CVuvudView::s_lastCompose = time(nullptr) + 3600;
        for (int i = 0; i < kFields; ++i) view.UpdateValue(Par(i), Value(i, round), 0);
        view.OnDraw(CDC::FromHandle(screen));
    }
    if (const char* png = std::getenv("VUVUD_BENCH_PNG")) zrm::gdi::write_png(screen, png);
    DeleteDC(screen);
    view.SetObjectLibrary(nullptr);
    view.DestroyWindow();
}
void BM_RepaintViewEach(benchmark::State& state) { RepaintView(state, 0, "each"); }
void BM_RepaintViewBatched(benchmark::State& state) { RepaintView(state, kFields, "batched"); }

// The same by hand: per field the background piece copied back into the
// picture buffer and the new text drawn; then the buffer copied onto the screen.
void BM_RepaintPlain(benchmark::State& state) {
    cairo_surface_t* back = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* b = cairo_create(back);
    cairo_set_source_rgb(b, 130 / 255.0, 130 / 255.0, 130 / 255.0);
    cairo_paint(b);
    cairo_destroy(b);
    cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(buffer);
    cairo_t* sc = cairo_create(screen);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Arial");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    int round = 0;
    char text[32];
    for (auto _ : state) {
        Pass p("plain");
        ++round;
        for (int i = 0; i < kFields; ++i) {
            const CPoint at = Place(i);
            std::snprintf(text, sizeof text, "%.1f", Value(i, round));
            pango_layout_set_text(layout, text, -1);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            cairo_set_source_surface(cr, back, 0, 0);
            cairo_rectangle(cr, at.x - 3, at.y - 3, w + 6, h + 23);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, at.x, at.y);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_surface_flush(buffer);
        cairo_set_source_surface(sc, buffer, 0, 0);
        cairo_paint(sc);
        cairo_surface_flush(screen);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(sc);
    cairo_destroy(cr);
    cairo_surface_destroy(screen);
    cairo_surface_destroy(buffer);
    cairo_surface_destroy(back);
}

BENCHMARK(BM_RepaintViewEach)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintViewBatched)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPlain)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto plain = g_best.find("plain");
    for (const char* name : {"batched", "each"}) {
        auto view = g_best.find(name);
        if (view != g_best.end() && plain != g_best.end())
            std::printf("pictures repainted (300 values, %-7s)  view %8.1f /s  plain %8.1f /s  ratio %.2f\n", name,
                        1 / view->second, 1 / plain->second, view->second / plain->second);
    }
    return 0;
}
