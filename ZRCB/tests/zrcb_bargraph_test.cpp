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
    // Entries with the short id code "S1" and a long parameter text.
    static void LongTexts(int n) {
        g_Bar.count = n;
        for (int i = 0; i < n; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, " %-16s   %-30.30s    %9s", "S1", "A long parameter text here", "1.0");
            SetBarLabels(i, line);
        }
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
// The picture of a window as it stands: the pixels that are not background.
int Ink(HWND w, int x0, int y0, int x1, int y1) {
    HDC dc = GetDC(w);
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
    ReleaseDC(w, dc);
    return ink;
}
COLORREF Pixel(HWND w, int x, int y) {
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
}

// The label strip is a child window under the plot showing the id codes; F9
// moves it to the parameter texts without changing the plot.
TEST_F(ZrcbBarGraph, TheInfoModeChoosesTheLabelsUnderTheBars) {
    HWND w = CreateBarGraphWindow();
    ASSERT_NE(w, nullptr);
    LongTexts(3);
    SendMessage(w, WM_ZRCB_STEP, 259, 0);
    for (int i = 0; i < 3; ++i) SetBarValue(i, 1.0f + static_cast<float>(i));
    g_Bar.seen = true;
    UpdateWindow(w);
    ASSERT_NE(g_Bar.strip, nullptr);
    EXPECT_EQ(GetDlgItem(w, 5), g_Bar.strip);
    RECT strip{}, client{};
    GetWindowRect(g_Bar.strip, &strip);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&strip), 2);
    GetClientRect(w, &client);
    EXPECT_EQ(strip.left, g_Bar.axisX);
    EXPECT_GT(strip.top, g_Bar.plotBottom);
    EXPECT_LE(strip.bottom, client.bottom - 24);  // above the buttons
    EXPECT_EQ(strip.bottom - strip.top, std::max(g_Bar.idExtent, g_Bar.parExtent));
    const int bottom = g_Bar.plotBottom, height = strip.bottom - strip.top, shift = g_Bar.idExtent;
    auto picture = [&] {
        UpdateWindow(g_Bar.strip);
        std::vector<COLORREF> p;
        HDC dc = GetDC(g_Bar.strip);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 60; ++x) p.push_back(GetPixel(dc, x, y));
        ReleaseDC(g_Bar.strip, dc);
        return p;
    };
    const auto ids = picture();
    EXPECT_GT(Ink(g_Bar.strip, 0, 0, 60, shift), 0);  // the id codes on top
    SendMessage(w, WM_KEYDOWN, VK_F9, 0);
    UpdateWindow(w);
    const auto texts = picture();
    EXPECT_EQ(g_Bar.plotBottom, bottom);
    // The same labels moved up by the id codes' height: the parameter texts in view.
    ASSERT_GT(shift, 0);
    int moved = 0, same = 0;
    for (int y = 0; y + shift < height; ++y)
        for (int x = 0; x < 60; ++x) {
            moved += texts[y * 60 + x] == ids[(y + shift) * 60 + x];
            same += texts[y * 60 + x] == ids[y * 60 + x];
        }
    EXPECT_EQ(moved, (height - shift) * 60);
    EXPECT_LT(same, moved);
    DestroyWindow(w);
    EXPECT_EQ(g_Bar.strip, nullptr);
}

// A new value within the scale draws only its bar; one beyond it draws everything.
// The info line's bar is hollow, the one before it solid again.
TEST_F(ZrcbBarGraph, OnlyTheChangedBarIsDrawnAndTheInfoBarIsHollow) {
    HWND w = CreateBarGraphWindow();
    ASSERT_NE(w, nullptr);
    g_Bar.count = 3;
    SendMessage(w, WM_ZRCB_STEP, 259, 0);
    Values({20, 30, 40});
    for (int i = 0; i < 3; ++i) g_Bar.colours[i] = RGB(200, 0, 0);
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    const int x1 = g_Bar.axisX + 5 + 12 + 5, x2 = x1 + 12;
    const int mid = (g_Bar.drawnTop[1] + g_Bar.zeroY) / 2;
    ASSERT_EQ(Pixel(w, x1, mid), RGB(200, 0, 0));
    // A mark in the empty plot right of the bars shows what is drawn again.
    HDC dc = GetDC(w);
    RECT mark{400, 100, 410, 110};
    FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    const int oldTop = g_Bar.drawnTop[1];
    SetBarValue(1, 25);
    SendMessage(w, WM_ZRCB_STEP, 257, MAKELPARAM(1, 0));
    UpdateWindow(w);
    EXPECT_GT(g_Bar.drawnTop[1], oldTop);
    EXPECT_EQ(Pixel(w, x1, oldTop + 1), GetSysColor(COLOR_WINDOW));  // the old top cleared
    EXPECT_EQ(Pixel(w, x1, g_Bar.drawnTop[1] + 1), RGB(200, 0, 0));
    EXPECT_EQ(Pixel(w, 405, 105), RGB(0, 0, 0));  // nothing else drawn
    // Hollow while the info line shows it; the bar before is solid again.
    SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x1, 50));
    EXPECT_EQ(Pixel(w, x1, mid + 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(w, x1 - 5, mid + 2), RGB(200, 0, 0));  // its outline
    SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x2, 50));
    EXPECT_EQ(Pixel(w, x1, mid + 2), RGB(200, 0, 0));
    EXPECT_EQ(Pixel(w, x2, mid + 2), GetSysColor(COLOR_WINDOW));
    SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(x2, 50));
    // A value beyond the axis changes the scale: everything is drawn again.
    SetBarValue(2, 400);
    SendMessage(w, WM_ZRCB_STEP, 257, MAKELPARAM(2, 0));
    UpdateWindow(w);
    EXPECT_NE(Pixel(w, 405, 105), RGB(0, 0, 0));
    EXPECT_GE(g_Bar.scale.highest, 400);
    DestroyWindow(w);
}

// Too low for the parameter texts: they are hidden, said once; moved off the
// screen, the window comes back onto it.
TEST_F(ZrcbBarGraph, ALowWindowHidesTheParameterTextsAndTheWindowStaysOnTheScreen) {
    HWND w = CreateBarGraphWindow();
    ASSERT_NE(w, nullptr);
    LongTexts(2);
    SendMessage(w, WM_ZRCB_STEP, 259, 0);
    ShowWindow(w, SW_SHOWNORMAL);
    MoveWindow(w, 0, 0, 600, 180, TRUE);
    UpdateWindow(w);
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    zrm::driver::pump();
    EXPECT_TRUE(g_Bar.parTextsHidden);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Not enogh space to display Parameter text"});
    EXPECT_EQ(g_Bar.stripHeight, g_Bar.idExtent);
    MoveWindow(w, -5000, 9000, 600, 180, TRUE);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_GT(r.right, 0);
    EXPECT_LT(r.top, 9000);
    DestroyWindow(w);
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
