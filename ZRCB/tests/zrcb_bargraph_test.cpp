// The bar graph: the self-scaling axis (steps of 1, 2 or 5 times a power of
// ten), the labels taken whole from the overview's lines, pictures of 50 bars
// with marks at several scales, the colours of a list in BARGRAPH.INI and the
// window with its info line.
#include <sys/stat.h>

#include <cmath>

#include "ZrcbDbTest.h"
#include "zrplatform/gdi.h"

namespace {

class ZrcbBarGraph : public ZrcbDbTest {
protected:
    void SetUp() override {
        ZrcbDbTest::SetUp();
        g_Bar = BarGraphState{};
        ResetBarValues();
    }
    static void Values(std::vector<float> v) {
        g_Bar.count = static_cast<int>(v.size());
        g_Bar.seen = true;
        for (size_t i = 0; i < v.size(); ++i) SetBarValue(static_cast<int>(i), v[i]);
    }
    static std::string Pictures() {
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        ::mkdir(dir.c_str(), 0755);
        return dir;
    }
};

TEST_F(ZrcbBarGraph, TheAxisStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        std::vector<float> values;
        bool seen;
        int labels;
        double step, lowest, highest;
        const char *low, *high;
    } cases[] = {
        {{}, false, 10, 10, -50, 50, "-50", "50"},          // nothing arrived yet
        {{3, 7, -2}, true, 10, 1, -2, 7, "-2.0", "7.0"},     // raw step 0.9
        {{0, 0, 0}, true, 10, 0.1, 0, 1, "0.00", "1.00"},    // all zero: 0 to 1
        {{0.03f, 0.001f}, true, 10, 0.005, 0, 0.03, "0.00", "0.03"},  // below a tenth
        {{-1234, 5678}, true, 12, 1000, -2000, 6000, "-2000", "6000"},  // raw 576
        {{0, 230}, true, 10, 50, 0, 250, "0", "250"},        // raw 23: 50, not 20
        {{0, 11}, true, 11, 1, 0, 11, "0.0", "11.0"},        // exactly one per label
    };
    for (const Case& c : cases) {
        g_Bar = BarGraphState{};
        ResetBarValues();
        if (c.seen) Values(c.values);
        // Marks take no part in the range.
        SetBarMark(g_Bar.count, kBarNoAnswer);
        g_Bar.count += c.seen ? 1 : 0;
        const BarScale s = ComputeBarScale(c.labels);
        EXPECT_NEAR(s.step, c.step, c.step * 1e-9) << c.values.size() << " " << c.labels;
        EXPECT_NEAR(s.lowest, c.lowest, 1e-9);
        EXPECT_NEAR(s.highest, c.highest, 1e-9);
        EXPECT_EQ(BarAxisText(s, s.lowest), c.low);
        EXPECT_EQ(BarAxisText(s, s.highest), c.high);
        const double m = s.step / std::pow(10.0, std::floor(std::log10(s.step) + 1e-9));
        EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6) << s.step;
    }
}

TEST_F(ZrcbBarGraph, LabelsKeepTheirLastCharacter) {
    char line[80];
    std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9s", "Freezer room 12A", "Evaporator outlet temperature9",
                  "-123.4567");
    SetBarLabels(0, line);
    EXPECT_EQ(g_Bar.idCode[0], "Freezer room 12A");
    EXPECT_EQ(g_Bar.parText[0], "Evaporator outlet temperature9");
    EXPECT_EQ(g_Bar.valueText[0], "-123.4567");
}

TEST_F(ZrcbBarGraph, PicturesOfFiftyBarsWithMarksAtSeveralScales) {
    struct Scale {
        const char* name;
        float base, spread;
    } scales[] = {{"small", -0.4f, 0.02f}, {"mixed", -20, 1.3f}, {"large", 100, 180}};
    for (const Scale& sc : scales) {
        g_Bar = BarGraphState{};
        ResetBarValues();
        g_Bar.count = kBars;
        g_Bar.seen = true;
        for (int i = 0; i < kBars; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9.2f", ("Store " + std::to_string(i % 7)).c_str(),
                          ("Probe " + std::to_string(i)).c_str(), sc.base + sc.spread * i);
            SetBarLabels(i, line);
            SetBarValue(i, sc.base + sc.spread * static_cast<float>(i));
            g_Bar.colours[i] = RGB(40 * (i % 6), 90 + 3 * i, 200 - 4 * i);
        }
        SetBarMark(10, kBarNoAnswer);
        SetBarMark(20, kBarNotReadable);
        SetBarMark(30, kBarNoValue);
        HDC dc = zrm::gdi::create_surface_dc(950, 696);
        ASSERT_NE(dc, nullptr);
        PaintBarGraph(dc, 950, 696);
        EXPECT_TRUE(zrm::gdi::write_png(dc, Pictures() + "/zrcb_bargraph_" + sc.name + ".png"));
        // Bars go up from the zero line for positive values and down for negative ones.
        const BarScale& s = g_Bar.scale;
        EXPECT_LE(s.lowest, std::min(sc.base, sc.base + sc.spread * 49));
        EXPECT_GE(s.highest, std::max(sc.base, sc.base + sc.spread * 49));
        const int lines = static_cast<int>(std::lround((s.highest - s.lowest) / s.step));
        EXPECT_GE(lines, 1);
        EXPECT_LE(lines, (g_Bar.plotBottom - 10) / 2);
        const int x = g_Bar.axisX + 5 + 12 * 45 + 5;
        const int zero = static_cast<int>(std::lround(g_Bar.plotBottom + s.lowest * (g_Bar.plotBottom - 10) / (s.highest - s.lowest)));
        const int top = g_Bar.drawnTop[45];
        const int inside = (top + zero) / 2;
        if (std::abs(top - zero) > 2) {
            EXPECT_EQ(GetPixel(dc, x, inside), g_Bar.colours[45]) << sc.name;
        }
        EXPECT_EQ(g_Bar.drawnTop[30], 0);  // no value: not drawn
        DeleteDC(dc);
    }
}

// The strip under the plot shows one label per bar: the id codes, after F9 the parameter texts.
TEST_F(ZrcbBarGraph, TheInfoModeChoosesTheLabelsUnderTheBars) {
    g_Bar.count = 3;
    g_Bar.seen = true;
    for (int i = 0; i < 3; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9s", "S1", "A long parameter text here", "1.0");
        SetBarLabels(i, line);
        SetBarValue(i, 1.0f + static_cast<float>(i));
    }
    auto inkBelowPlot = [](int mode, int* bottom) {
        g_Bar.infoMode = mode;
        HDC dc = zrm::gdi::create_surface_dc(400, 500);
        PaintBarGraph(dc, 400, 500);
        *bottom = g_Bar.plotBottom;
        int ink = 0;
        for (int y = g_Bar.plotBottom + 20; y < 500; ++y)
            for (int x = 0; x < 120; ++x) ink += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
        DeleteDC(dc);
        return ink;
    };
    int bottom0 = 0, bottom1 = 0;
    const int ids = inkBelowPlot(0, &bottom0), texts = inkBelowPlot(1, &bottom1);
    EXPECT_EQ(bottom0, bottom1);  // the strip is as high as the widest label either way
    EXPECT_GT(ids, 0);
    EXPECT_GT(texts, 2 * ids);   // the parameter texts are much longer than "S1"
}

TEST_F(ZrcbBarGraph, FiftyBarsInANarrowWindowScrollAndThirtyInAWideOneDoNot) {
    HWND w = CreateBarGraphWindow();
    ASSERT_NE(w, nullptr);
    struct Case {
        int bars, width;
        bool scrolls;
    } cases[] = {{50, 600, true}, {30, 950, false}};
    for (const Case& c : cases) {
        g_Bar.count = c.bars;
        g_Bar.scrollPos = 0;
        MoveWindow(w, 0, 0, c.width, 720, TRUE);
        SendMessage(w, WM_ZRCB_STEP, 256, 0);
        ShowWindow(w, SW_SHOWNORMAL);
        MoveWindow(w, 0, 0, c.width, 720, TRUE);
        UpdateWindow(w);
        EXPECT_EQ(g_Bar.scrollRange > 0, c.scrolls) << c.bars << " bars, " << c.width << " pixels: " << g_Bar.scrollRange;
        SendMessage(w, WM_HSCROLL, SB_LINERIGHT, 0);
        EXPECT_EQ(g_Bar.scrollPos, c.scrolls ? 12 : 0);
        SendMessage(w, WM_HSCROLL, SB_BOTTOM, 0);
        EXPECT_EQ(g_Bar.scrollPos, std::min(200, g_Bar.scrollRange));
    }
    DestroyWindow(w);
}

TEST_F(ZrcbBarGraph, ColoursOfAListAndTheWindowWithItsInfoLine) {
    std::ofstream(program_file("BARGRAPH.INI"))
        << "[BARGRAPH]\r\nCold rooms       _0_=ff0000,ff00,ff,0,0,0,0,0,0,abcdef\r\nCold rooms       _2_=1,2,3\r\n";
    g_Bar.listName = "Cold rooms";
    HWND w = CreateBarGraphWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'BARG'"), "1");
    EXPECT_FALSE(IsWindowVisible(w));
    g_Bar.count = 3;
    for (int i = 0; i < 3; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9s", i == 1 ? "Store 12" : "S1", "Air", "4.5");
        SetBarLabels(i, line);
    }
    SendMessage(w, WM_ZRCB_STEP, 259, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(g_Bar.colours[0], 0xff0000u);
    EXPECT_EQ(g_Bar.colours[1], 0xff00u);
    EXPECT_EQ(g_Bar.colours[9], 0xabcdefu);
    EXPECT_EQ(g_Bar.colours[10], 0u);
    EXPECT_EQ(g_Bar.colours[22], 3u);
    UpdateWindow(w);
    // The info line steps from the first bar on, padded to the longest texts.
    SendMessage(w, WM_TIMER, 1, 0);
    SendMessage(w, WM_TIMER, 1, 0);
    char info[128] = {};
    GetDlgItemText(w, 3, info, sizeof info);
    EXPECT_STREQ(info, "Store 12 Air 4.5      ");
    SendMessage(w, WM_KEYDOWN, VK_F9, 0);
    EXPECT_EQ(g_Bar.infoMode, 1);
    SendMessage(w, WM_COMMAND, 2, 0);  // Close without an overview
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetPrivateProfileInt("ZRCCtrl", "bInfoMode", 0, TeskIniFile()), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'BARG'"), "0");
}

}  // namespace
