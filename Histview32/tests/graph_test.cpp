// The graph view against known curves: periods and their steps, the value
// and time steps, the picture of the graph window, its time-label strip and
// legend at several views, the zoom and read-out through the mouse
// messages, the setup dialog's options, and the graph printed as PDF.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "HistviewDbTest.h"
#include "Period.h"
#include "Printing.h"
#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/print.h"
#include "zrtest/cups_server.h"

namespace {

namespace drv = zrm::driver;

// This is 16111 whole days of 86400 seconds, so a tick step that divides a day evenly falls on
// kMonday plus a multiple of the step. The axis checks further down count on that.
constexpr int64_t kMonday = 1391990400;  // 2014-02-10 00:00, a Monday

// struct tm counts years from 1900 and months from 0, so At(2014, 2, 16) stores 114 and 1. The
// empty initialiser leaves the seconds and the daylight flag at 0, which makes the result
// repeatable for the same arguments.
int64_t At(int y, int mo, int d, int h = 0, int mi = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return SecondsSince1970(&t);
}

// RGB of a COLORREF as the pictures hold it.
bool Near(COLORREF a, COLORREF b, int tolerance = 60) {
    // The differences of the three channels are added, not compared one by one. At the default of
    // 60, RGB(20, 20, 20) still counts as black and RGB(21, 20, 20) does not. The text checks pass
    // 200 so that grey edge pixels up to about 66 a channel match as well.
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b)) <=
           tolerance;
}

// Fixture for the tests that need a main window, and a graph view inside it. The view keeps its
// state in globals (ZoomState, PeriodStart, PlotRect, dViewMin and others) that outlive a test, so
// a test sets what it depends on: SetUp resets the zoom and the colours, Known sets the period,
// and painting fills in the plot rectangle and the view range.
class GraphTest : public HistviewDbTest {
protected:
    // The base class is set up first and torn down last, so the window exists entirely within what
    // the base provides. A failed ASSERT here makes GoogleTest skip the test body but still run
    // TearDown.
    void SetUp() override {
        HistviewDbTest::SetUp();
        ReadCurveColors(0);
        ZoomState = 0;
        RegisterHistviewClasses(GetModuleHandle(nullptr));
        main_ = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
        ASSERT_NE(main_, nullptr);
        // Nothing in this fixture assigns g_MainWindow before this point, so the comparison proves
        // that creating a window of the class sets it. The view functions depend on that global.
        ASSERT_EQ(g_MainWindow, main_);
        ShowWindow(main_, SW_SHOW);
        drv::pump();
    }
    // The graph view is closed while its parent window still exists. The check is needed because a
    // test may have closed the view itself, as the Cancel button does in the paging test. The last
    // pump clears messages left over for the destroyed windows before the next test starts.
    void TearDown() override {
        if (g_GraphWindow) CloseGraphView(main_);
        DestroyWindow(main_);
        g_MainWindow = nullptr;
        drv::pump();
        HistviewDbTest::TearDown();
    }

    // Curve 1 rises from 0 to 100 over the day in steps of 10 minutes; curve
    // 2 stays at 50 until noon and then at 25.
    GraphData* Known(bool show = true) {
        // Builds the graph in memory without reading a log. With show true the block is registered
        // and displayed, and the returned pointer still refers to the shown graph. With show false
        // the caller gets an unregistered block and must either register it or release it with
        // FreeGraphData.
        GraphData* g = CreateGraphData();
        std::snprintf(g->szTitle, sizeof g->szTitle, "Cold room");
        // A day has 144 steps of 10 minutes, and one more row is needed for the closing end: 144 *
        // 600 = 86400, so the last sample lies exactly on PeriodEnd.
        const int n = 145;
        g->hSamples = SampleBlocks::Allocate(static_cast<uint16_t>(n));
        auto& rows = *SampleBlocks::Lock(g->hSamples);
        for (int i = 0; i < n; ++i) {
            // A row holds a separate time and value per curve. Here both curves share their times,
            // but other tests give a further curve times of its own in the same rows.
            rows[i].tTime[0] = rows[i].tTime[1] = kMonday + i * 600;
            // The divisor is 144, so row 36 (06:00) holds 25, row 72 (noon) holds 50 and row 144
            // holds 100. Row 72 is also the first one in which curve 2 has 25, so the two curves
            // are apart at noon.
            rows[i].flValue[0] = static_cast<float>(i * 100.0 / (n - 1));
            rows[i].flValue[1] = i < 72 ? 50.0f : 25.0f;
        }
        for (int c = 0; c < 2; ++c) {
            CurveInfo& info = g->Curve[c];
            std::snprintf(info.szAddress, sizeof info.szAddress, "001:00%d", c + 1);
            std::snprintf(info.szUnitName, sizeof info.szUnitName, "Store");
            std::snprintf(info.szGroupName, sizeof info.szGroupName, "Room %d", c + 1);
            std::snprintf(info.szParText, sizeof info.szParText, "Air temp");
            // wCount is set per curve because a curve may use fewer rows than the block has. A
            // column filled in later also needs its CurveInfo, or it has no count, address or
            // legend text.
            info.wCount = static_cast<uint16_t>(n);
            info.flMin = 0;
            info.flMax = c == 0 ? 100 : 50;
        }
        // No load has run, so the period globals are set by hand. This is done for show false too,
        // because the printed page takes its "Period: Daily ..." line and its time range from
        // them.
        PeriodKind = PERIOD_DAY;
        PeriodStart = kMonday;
        PeriodEnd = kMonday + 86400;
        // The order matters: registering yields the handle, the window is created from the data,
        // and ShowGraphBlock then needs both. LOAD_MORE_BEFORE without a flag for later data is
        // what leaves "Prev" enabled and "Next" greyed in the button and menu tests.
        if (show) {
            handle_ = RegisterGraphBlock(g);
            HWND w = CreateGraphWindow(g, LOAD_DRAWABLE | LOAD_MORE_BEFORE, SW_SHOW);
            // EXPECT rather than ASSERT, because the ASSERT macros return without a value and
            // cannot be used in a function that returns a pointer.
            EXPECT_NE(w, nullptr);
            ShowGraphBlock(w, handle_);
            Paint();
        }
        return g;
    }
    // Call this after changing samples, options or zoom and before using Where, since painting is
    // what brings PlotRect and the view range up to date. UpdateWindow paints whatever the first
    // pump left invalid, and the second pump handles messages that the painting itself posted.
    void Paint() {
        InvalidateRect(main_, nullptr, TRUE);
        InvalidateRect(g_GraphWindow, nullptr, TRUE);
        drv::pump();
        UpdateWindow(main_);
        UpdateWindow(g_GraphWindow);
        UpdateWindow(g_XAxisWindow);
        drv::pump();
    }
    // The window's picture as it stands, saved beside the test.
    COLORREF Pixel(HWND w, int x, int y) {
        HDC dc = GetDC(w);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    }
    // Both corners belong to the rectangle, and the scan stops at the first match. A rectangle
    // whose second corner lies before the first is never scanned and gives false, so a check that
    // expects false means something only if the corners are in order.
    bool AnyNear(HWND w, int x0, int y0, int x1, int y1, COLORREF want, int tolerance = 60) {
        HDC dc = GetDC(w);
        bool found = false;
        for (int y = y0; y <= y1 && !found; ++y)
            for (int x = x0; x <= x1 && !found; ++x) found = Near(GetPixel(dc, x, y), want, tolerance);
        ReleaseDC(w, dc);
        return found;
    }
    // The copy under program_file must succeed for the test to pass. The second copy is written
    // only if ZRM_TEST_PNG_DIR is set, to let someone look at the pictures afterwards, and a
    // failure there does not fail the test.
    void Save(HWND w, const std::string& name) {
        HDC dc = GetDC(w);
        const std::string dir = std::string(getenv("ZRM_TEST_PNG_DIR") ? getenv("ZRM_TEST_PNG_DIR") : ".");
        EXPECT_TRUE(zrm::gdi::write_png(dc, program_file(name)));
        if (getenv("ZRM_TEST_PNG_DIR")) zrm::gdi::write_png(dc, dir + "/" + name);
        ReleaseDC(w, dc);
    }
    // Device point of a sample under the current view.
    POINT Where(int64_t t, double v) {
        // Repeats the view's scaling from its globals, so it is valid only after a paint and with
        // a range that is not empty. For example, with a client height of 401, no bands and a
        // range of 0 to 100, the scale is 400 / 100 = 4; the value 50 lies 1 + 200 = 201 up from
        // the bottom, which is window y 200.
        RECT rc{};
        GetClientRect(g_GraphWindow, &rc);
        const float ts = static_cast<float>(PlotRect.right - 1 - PlotRect.left) / static_cast<float>(tViewEnd - tViewStart);
        // A band for values outside the scale takes wBandHeight from the top or the bottom of the
        // plot. Leaving it out would shift the expected points as soon as a curve holds an
        // infinity.
        const int top = rc.bottom - (bHighBand ? wBandHeight : 0);
        const int bandBottom = 1 + (bLowBand ? wBandHeight : 0);
        const float vs = static_cast<float>(top - bandBottom) / static_cast<float>(dViewMax - dViewMin);
        const int x = PlotRect.left + static_cast<int>((t - tViewStart) * ts);
        const int yUp = bandBottom + static_cast<int>((v - dViewMin) * vs);
        return POINT{x, rc.bottom - yUp};
    }
    // Where cuts to whole pixels, so the curve may be drawn one pixel away from the computed
    // point. The square of 3 by 3 pixels absorbs that while still telling nearby values apart.
    bool CurveAt(int64_t t, double v, COLORREF colour) {
        POINT p = Where(t, v);
        return AnyNear(g_GraphWindow, p.x - 1, p.y - 1, p.x + 1, p.y + 1, colour);
    }
    // The message is sent, not posted, so the handler has finished when this returns and its
    // effect can be checked at once. The coordinates are client coordinates of the graph window,
    // and the real cursor does not move.
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessage(g_GraphWindow, msg, keys, MAKELPARAM(x, y));
    }

    HWND main_ = nullptr;
    // Stays 0 until a graph is registered. Tests that call Known(false) and register the block
    // themselves store the handle here too.
    uint32_t handle_ = 0;
};


}  // namespace

// Checks the period arithmetic without showing a graph. The start of a window belongs to it and
// the end is the first moment of what follows, so a day runs from midnight to the next midnight.
TEST_F(GraphTest, PeriodWindowsStepsAndNames) {
    struct Case {
        const char* what;
        uint16_t code, flags;
        int64_t at, start, end;
    };
    // The moments are chosen at the edges. 16 February 2014 is a Sunday, which struct tm numbers
    // 0, yet it must close the week that began on Monday the 10th. The previous month in January
    // has to borrow a year and give December 2013. Three months begin with the current month: 20
    // February gives 1 February to 1 May.
    const Case cases[] = {
        {"week from a Sunday", PERIOD_WEEK, 64, At(2014, 2, 16, 15, 30), At(2014, 2, 10), At(2014, 2, 17)},
        {"previous month in January", PERIOD_MONTH, PERIOD_PREVIOUS, At(2014, 1, 20, 8), At(2013, 12, 1), At(2014, 1, 1)},
        {"three months from the 1st", PERIOD_3MONTHS, 0, At(2014, 2, 20), At(2014, 2, 1), At(2014, 5, 1)},
        {"hour", PERIOD_HOUR, 0, At(2014, 2, 20, 13, 45), At(2014, 2, 20, 13), At(2014, 2, 20, 14)},
        {"year", PERIOD_YEAR, 0, At(2014, 7, 4), At(2014, 1, 1), At(2015, 1, 1)},
    };
    for (const Case& c : cases) {
        struct tm t {};
        ASSERT_TRUE(BreakDownSeconds(c.at, &t));
        int64_t s = 0, e = 0;
        ComputePeriodWindow(c.code, c.flags, &s, &e, &t);
        EXPECT_EQ(s, c.start) << c.what;
        EXPECT_EQ(e, c.end) << c.what;
    }
    // A month stepped forward from December 2037 stays in December 2037.
    int64_t s = At(2037, 12, 1), e = At(2038, 1, 1);
    // The last argument is the direction: 0 steps forward and 1 steps back.
    StepPeriodWindow(PERIOD_MONTH, &s, &e, 0);
    EXPECT_EQ(s, At(2037, 12, 1));
    // A user period stepped back below 1990; one whose end is not after its start only clamps.
    s = At(1990, 3, 1);
    e = At(1990, 9, 1);
    // March to August 1990 is 184 days, so one step back would begin in August 1989. The start is
    // held at 1990-01-01 (631152000) instead, and the end is then 365 days later (662688000), not
    // 184.
    StepPeriodWindow(PERIOD_USER, &s, &e, 1);
    EXPECT_EQ(s, 631152000);
    EXPECT_EQ(e, 662688000);
    s = e = At(2000, 1, 1);
    // With equal ends the length is 0 and there is nothing to step by. The date lies within the
    // permitted range, so clamping leaves it as it was.
    StepPeriodWindow(PERIOD_USER, &s, &e, 1);
    EXPECT_EQ(s, At(2000, 1, 1));
    s = kMonday;
    e = kMonday + 86400;
    StepPeriodWindow(PERIOD_DAY, &s, &e, 1);
    EXPECT_EQ(s, kMonday - 86400);
    EXPECT_EQ(e, kMonday);
    // The user period is the settings' wall-clock counts, whatever the zone.
    setenv("TZ", "America/New_York", 1);
    // The C library rereads TZ when tzset is called, so it follows both the change and the
    // removal. The checks in between are EXPECTs, which do not return early, so the zone is put
    // back even when one of them fails.
    tzset();
    WriteHistviewText("FromTime", "2014-03-05 06:07");
    WriteHistviewText("ToTime", "2014-03-06 06:07");
    // Left at zero on purpose: a user period comes from FromTime and ToTime in the settings, so
    // the current time must have no influence on it.
    struct tm now {};
    ComputePeriodWindow(PERIOD_USER, 0, &s, &e, &now);
    EXPECT_EQ(s, At(2014, 3, 5, 6, 7));
    EXPECT_EQ(e - s, 86400);
    unsetenv("TZ");
    tzset();

    // Twelve characters are exactly enough: "W140210.csv" has 11 and the terminator takes the last
    // one. A longer name pattern would need a larger buffer here and at the callers.
    char name[12] = "unchanged";
    MakeExportFileName(name, PERIOD_WEEK, At(2014, 2, 10));
    EXPECT_STREQ(name, "W140210.csv");
    MakeExportFileName(name, PERIOD_DAY, At(2005, 6, 7));
    EXPECT_STREQ(name, "D050607.csv");
    // Code 6 gives the same D name as PERIOD_DAY, so the letter is defined for a code other than
    // the day's as well.
    MakeExportFileName(name, 6, At(2005, 6, 7));
    EXPECT_STREQ(name, "D050607.csv");
}

TEST_F(GraphTest, PeriodCombosByTheirUse) {
    // A plain window serves as the parent, since the combo functions need no more than a window
    // with a child of the given id.
    HWND box = CreateWindowEx(0, "BUTTON", "", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, box, (HMENU)111, nullptr, nullptr);
    // Returns the text of the selected entry. With nothing selected CB_GETCURSEL gives -1, no text
    // is fetched and the result is an empty string, which matches none of the expected names.
    auto text = [&] {
        char t[32] = {};
        HWND c = GetDlgItem(box, 111);
        SendMessage(c, CB_GETLBTEXT, SendMessage(c, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(t));
        return std::string(t);
    };
    struct Case {
        int use;
        const char* stored;
        int count;
        const char* shown;
        int choice;
    };
    // The number given back is not always the stored one. For use 1 the stored values 0 and 1 both
    // come back as 1, and 5 comes back as 4, while use 2 gives 5 for 5. Code that stores or
    // compares a choice has to keep to the same use.
    for (const Case& c : {Case{1, "0", 4, "Daily", 1}, Case{1, "1", 4, "Daily", 1}, Case{1, "5", 4, "User Defined", 4},
                          Case{16, "3", 5, "Monthly", 3}, Case{2, "5", 6, "User Defined", 5}}) {
        const char* key = c.use == 1 ? "iPeriodLogSvy" : c.use == 16 ? "iPeriodZRCLog" : "iPeriodLogLst";
        // The setting is written before the fill because the fill selects its entry from it. The
        // same combo serves for the five cases, so the exact count also shows that a new fill
        // drops the entries of the one before.
        WriteHistviewText(key, c.stored);
        FillPeriodCombo(box, 111, c.use);
        EXPECT_EQ(SendDlgItemMessage(box, 111, CB_GETCOUNT, 0, 0), c.count) << c.use << " " << c.stored;
        EXPECT_EQ(text(), c.shown) << c.use << " " << c.stored;
        EXPECT_EQ(GetPeriodChoice(box, 111, c.use), c.choice) << c.use << " " << c.stored;
    }
    DestroyWindow(box);
}

TEST_F(GraphTest, ValueAndTimeSteps) {
    GraphData g{};
    g.flMinRes = 0.0f;
    // The first argument is the number of slots: 47.9 - 12.3 = 35.6 over 20 slots is 1.78 a slot,
    // which goes up to the step 2. In the next call 0.5 over 10 slots is 0.05 and stays as it is.
    EXPECT_DOUBLE_EQ(PickValueStep(20, 12.3, 47.9, &g), 2.0);
    EXPECT_NEAR(PickValueStep(10, 0.0, 0.5, &g), 0.05, 1e-12);
    EXPECT_STREQ(ValueLabelFormat(0.05), "%.2f");
    EXPECT_STREQ(ValueLabelFormat(2.0), "%.7g");
    EXPECT_STREQ(ValueLabelFormat(0.5), "%.1f");
    g.flMinRes = 1.0f;
    // The range alone would give 2.0 / 20 = 0.1, but flMinRes is a lower limit for the step and
    // raises it to 1. It is set back to 0 afterwards because the same GraphData is used further
    // on.
    EXPECT_DOUBLE_EQ(PickValueStep(20, 0.0, 2.0, &g), 1.0);
    g.flMinRes = 0.0f;
    // The automatic range is rounded out to whole steps; an empty range opened by 0.5.
    TEXTMETRIC tm{};
    // The slot count comes from the text height: 400 pixels at two heights of 10 a slot make 20
    // slots. That gives the step 2 again, so 12.3 goes down to 12 and 47.9 goes up to 48.
    tm.tmHeight = 10;
    double lo = 12.3, hi = 47.9;
    RoundValueRange(&lo, &hi, 400, &tm, &g);
    EXPECT_DOUBLE_EQ(lo, 12.0);
    EXPECT_DOUBLE_EQ(hi, 48.0);
    g.dwOption = OPT_MANUAL_SCALE;
    lo = hi = 5;
    // A manual range may have equal ends. It is opened to 4.5 and 5.5 because the drawing divides
    // by the difference, which would otherwise be 0.
    RoundValueRange(&lo, &hi, 400, &tm, &g);
    EXPECT_DOUBLE_EQ(lo, 4.5);
    EXPECT_DOUBLE_EQ(hi, 5.5);
    // A plot lower than two text heights still gets one slot.
    g.dwOption = 0;
    lo = 0;
    hi = 100;
    RoundValueRange(&lo, &hi, 5, &tm, &g);
    EXPECT_DOUBLE_EQ(hi, 100.0);

    // One day over 7 slots is about 12343 seconds, and the next step is 14400, four hours. Five
    // seconds over 7 slots stays at the least step of 1. Two slots over 2000000000 would need
    // 1000000000, but the step stops at 252288000, which is 8 * 365 days.
    EXPECT_EQ(PickTimeStep(7, 0, 86400), 14400);
    EXPECT_EQ(PickTimeStep(7, 0, 5), 1);
    EXPECT_EQ(PickTimeStep(2, 0, 2000000000), 252288000);

    // ValueToY depends on this global as well as on its arguments, so it is set for the infinity
    // cases and cleared for the plain one.
    bHighBand = true;
    ZoomState = 0;
    // On the automatic scale the infinities land on the edges of the plot, 400 and 1. On a manual
    // scale a value without a place gives INT32_MAX or INT32_MIN instead, so a caller has to
    // recognise those before using the result as a coordinate.
    EXPECT_EQ(ValueToY(INFINITY, 0, 1.0f, 400, 1, 1, 0), 400);
    EXPECT_EQ(ValueToY(-INFINITY, 0, 1.0f, 400, 1, 1, 0), 1);
    EXPECT_EQ(ValueToY(INFINITY, 0, 1.0f, 400, 1, 1, OPT_MANUAL_SCALE), INT32_MAX);
    EXPECT_EQ(ValueToY(NAN, 0, 1.0f, 400, 1, 1, OPT_MANUAL_SCALE), INT32_MIN);
    bHighBand = false;
    // The result counts upwards from the bottom edge: 1 + 50 * 4 = 201. Where turns the same count
    // into a window y by subtracting it from the client height.
    EXPECT_EQ(ValueToY(50, 0, 4.0f, 400, 1, 1, 0), 201);
}

TEST_F(GraphTest, GraphPictureOfKnownCurves) {
    GraphData* g = Known();
    Save(g_GraphWindow, "graph_day.png");
    Save(g_XAxisWindow, "graph_day_axis.png");
    Save(main_, "graph_day_legend.png");
    EXPECT_EQ(tViewStart, kMonday);
    EXPECT_EQ(tViewEnd, kMonday + 86400);
    EXPECT_DOUBLE_EQ(dViewMin, 0.0);
    EXPECT_DOUBLE_EQ(dViewMax, 100.0);
    const COLORREF blue = CurveColors[0][1], red = CurveColors[0][2];
    // The rows are spread over the day: row 36 is 06:00 with the value 25, row 120 is 20:00 with
    // about 83.3. A wrong scale or offset on either axis misses at least some of them.
    for (int i : {6, 36, 72, 120}) EXPECT_TRUE(CurveAt(kMonday + i * 600, i * 100.0 / 144, blue)) << i;
    EXPECT_TRUE(CurveAt(kMonday + 30 * 600, 50, red));
    EXPECT_TRUE(CurveAt(kMonday + 100 * 600, 25, red));
    EXPECT_FALSE(CurveAt(kMonday + 100 * 600, 50, red)) << "the second curve left 50 at noon";
    // The value axis: labels left of the axis at 50 (a step), none between two steps.
    HDC gdc = GetDC(g_GraphWindow);
    HFONT f8 = SelectPointFont(gdc, 8, 400, 2, g_DefaultFontFace);
    TEXTMETRIC tm8{};
    GetTextMetrics(gdc, &tm8);
    // SelectPointFont gives back the font that was selected before. Selecting that one again
    // returns the point font, which can then be deleted, since a font must not be deleted while a
    // device context still uses it.
    DeleteObject(SelectObject(gdc, f8));
    ReleaseDC(g_GraphWindow, gdc);
    RECT client{};
    GetClientRect(g_GraphWindow, &client);
    const int h = tm8.tmHeight;
    // Works out the label step from the text height in the same way as the range test above, two
    // text heights to a slot. The next check makes sure that 50 is a multiple of the step, without
    // which no label would be due there.
    const double vstep = PickValueStep((client.bottom / h) >> 1, 0, 100, g);
    EXPECT_EQ(std::fmod(50.0, vstep), 0.0);
    // The second point lies half a step above 50, which is 55 for a step of 10. The searched strip
    // ends 6 pixels short of the plot so that the axis itself cannot be taken for a label.
    POINT at50 = Where(kMonday, 50), at55 = Where(kMonday, 50 + vstep / 2);
    EXPECT_TRUE(AnyNear(g_GraphWindow, 0, at50.y - h / 2, PlotRect.left - 6, at50.y + h / 2, RGB(0, 0, 0), 200));
    EXPECT_FALSE(AnyNear(g_GraphWindow, 0, at55.y - 2, PlotRect.left - 6, at55.y + 2, RGB(0, 0, 0), 200));
    // The time labels sit under the ticks of the step, with room between them.
    HDC strip = GetDC(g_XAxisWindow);
    HFONT old = SelectPointFont(strip, 8, 400, 2, g_DefaultFontFace);
    SIZE label{};
    GetTextExtentPoint32(strip, "XXXX-XX-XX", 10, &label);
    DeleteObject(SelectObject(strip, old));
    ReleaseDC(g_XAxisWindow, strip);
    const int right = PlotRect.right - 1;
    // One and a half label widths are allowed for a label. With labels 60 pixels wide and a plot
    // ending at 840 that is 840 / 90 = 9.3, rounded up to 10 slots for PickTimeStep.
    const int32_t step = PickTimeStep(static_cast<int>(std::ceil(right / (label.cx * 1.5))), tViewStart, tViewEnd);
    EXPECT_EQ(86400 % step, 0);
    // The loop leaves out both ends of the day and looks at the ticks between them. For a tick it
    // expects dark pixels within half a label width on either side, and a blank column of 3 pixels
    // half a step earlier, which fails if labels run into each other.
    for (int64_t t = kMonday + step; t < kMonday + 86400; t += step) {
        const int x = Where(t, 0).x;
        EXPECT_TRUE(AnyNear(g_XAxisWindow, x - label.cx / 2, 0, x + label.cx / 2, 34, RGB(0, 0, 0), 200)) << t;
        const int mid = Where(t - step / 2, 0).x;
        EXPECT_FALSE(AnyNear(g_XAxisWindow, mid - 1, 0, mid + 1, 34, RGB(0, 0, 0), 200)) << t;
    }
    // The legend band above the graph writes each curve in its colour.
    RECT gr{};
    GetWindowRect(g_GraphWindow, &gr);
    POINT origin{gr.left, gr.top};
    ScreenToClient(main_, &origin);
    // The graph window's top edge in main window coordinates is the height of the legend band. At
    // 0 there would be no band to search, so the test stops here.
    ASSERT_GT(origin.y, 0);
    EXPECT_TRUE(AnyNear(main_, PlotRect.left, 0, 600, origin.y - 1, blue));
    EXPECT_TRUE(AnyNear(main_, PlotRect.left, 0, 600, origin.y - 1, red));
    (void)g;
}

TEST_F(GraphTest, ManualRangeAndBandsChangeThePicture) {
    // Not shown yet, because the infinity has to be among the samples before the window is created
    // and painted for the first time.
    GraphData* g = Known(false);
    // +infinity with the automatic scale: a band at the top, the sample on its edge.
    (*SampleBlocks::Lock(g->hSamples))[144].flValue[0] = INFINITY;
    handle_ = RegisterGraphBlock(g);
    HWND w = CreateGraphWindow(g, LOAD_DRAWABLE, SW_SHOW);
    ShowGraphBlock(w, handle_);
    Paint();
    Save(g_GraphWindow, "graph_band.png");
    EXPECT_TRUE(bHighBand);
    // The plot's top edge moves from 1 to 26, and the 25 pixels gained hold the band.
    EXPECT_EQ(PlotRect.top, 1 + 25);
    EXPECT_TRUE(AnyNear(g_GraphWindow, 0, 0, PlotRect.left, 40, RGB(0, 0, 0), 200)) << "the band's stars";

    // A manual range of 0 to 200: the band is gone and 100 lies half-way up.
    g->dwOption |= OPT_MANUAL_SCALE;
    // The infinity is replaced by a finite 100 before the repaint. Where reads the new range after
    // that paint, so the value 50 is now looked for a quarter of the way up instead of half-way.
    g->flManScaleMin = 0;
    g->flManScaleMax = 200;
    (*SampleBlocks::Lock(g->hSamples))[144].flValue[0] = 100.0f;
    Paint();
    Save(g_GraphWindow, "graph_manual.png");
    EXPECT_FALSE(bHighBand);
    EXPECT_DOUBLE_EQ(dViewMax, 200.0);
    EXPECT_TRUE(CurveAt(kMonday + 72 * 600, 50, CurveColors[0][1]));
    EXPECT_TRUE(CurveAt(kMonday + 30 * 600, 50, CurveColors[0][2]));
}

// Walks through the values of ZoomState: 0 is no zoom, 1 is armed by the button, 2 means the first
// corner is set and 3 is zoomed in. The corners are set by two presses of the left button with
// moves in between, not by a press and a release.
TEST_F(GraphTest, RubberBandZoomAndReadOut) {
    Known();
    // Puts the pointer away from the middle of the window, so that finding it there after the
    // click shows that the view moved it.
    ASSERT_TRUE(SetCursorPos(1, 1));
    ASSERT_TRUE(drv::click(main_, IDC_GV_ZOOM));
    EXPECT_EQ(ZoomState, 1);
    // The pointer is put in the middle of the main window.
    RECT frame{};
    GetWindowRect(main_, &frame);
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, (frame.left + frame.right) / 2);
    EXPECT_EQ(pointer.y, (frame.top + frame.bottom) / 2);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_PRINT)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_CANCEL)));
    // The first half of the day, values 0 to 50 (window y down).
    const POINT a = Where(kMonday, 50), b = Where(kMonday + 43200, 0);
    Mouse(WM_LBUTTONDOWN, a.x, a.y);
    EXPECT_EQ(ZoomState, 2);
    // Another window taken into use cancels the drag; the zoom starts again.
    HWND other = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
    // The main window is made active first, so that activating the other one really takes the
    // activation from it. Losing it in state 2 drops the corner already set and goes back to 1,
    // not to 0.
    SetActiveWindow(main_);
    SetActiveWindow(other);
    drv::pump();
    EXPECT_EQ(ZoomState, 1);
    DestroyWindow(other);
    SetActiveWindow(main_);
    Mouse(WM_LBUTTONDOWN, a.x, a.y);
    EXPECT_EQ(ZoomState, 2);
    Mouse(WM_MOUSEMOVE, (a.x + b.x) / 2, (a.y + b.y) / 2);
    Mouse(WM_MOUSEMOVE, b.x, b.y);
    Mouse(WM_LBUTTONDOWN, b.x, b.y);
    EXPECT_EQ(ZoomState, 3);
    // The plot is narrower than the 900 pixel window, so one pixel is at least 96 seconds of the
    // day and a corner cannot hit noon exactly. The 300 seconds allow for a few pixels of that.
    EXPECT_NEAR(tViewStart, kMonday, 300);
    EXPECT_NEAR(tViewEnd, kMonday + 43200, 300);
    EXPECT_NEAR(dViewMin, 0, 0.5);
    EXPECT_NEAR(dViewMax, 50, 0.5);
    char text[32] = {};
    GetWindowText(GetDlgItem(main_, IDC_GV_ZOOM), text, sizeof text);
    EXPECT_STREQ(text, "&Zoom out");
    Paint();
    Save(g_GraphWindow, "graph_zoomed.png");
    // One decimal for the zoomed range; the curve is drawn on the new scale.
    EXPECT_EQ(dViewMin, std::round(dViewMin * 10) / 10);
    // 06:00 and 25 are the middle of the zoomed rectangle in both directions, so the curve must
    // pass close to the centre of the plot.
    EXPECT_TRUE(CurveAt(kMonday + 36 * 600, 25, CurveColors[0][1]));

    // The read-out follows the cursor while the left button is held.
    const POINT p = Where(kMonday + 21600, 25);
    Mouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
    EXPECT_TRUE(IsWindowVisible(g_DataPointWindow));
    char time[64], value[64];
    FormatTimeAtX(MAKELPARAM(p.x, p.y), time);
    // The two functions expect different origins: the time is read from the window's x, while the
    // value needs y counted from the top of the plot.
    FormatValueAtY(MAKELPARAM(p.x, p.y - PlotRect.top), value);
    // Where cuts the point to a whole pixel, so the time read back falls just before 06:00 and the
    // hour shown is 05.
    EXPECT_EQ(std::string(time).substr(0, 15), "2014.02.10  05:") << time;
    EXPECT_NEAR(std::atof(value), 25.0, 0.6) << value;
    Mouse(WM_LBUTTONUP, p.x, p.y);
    EXPECT_FALSE(IsWindowVisible(g_DataPointWindow));
    // With Shift held the read-out stays away.
    Mouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON | MK_SHIFT);
    EXPECT_FALSE(IsWindowVisible(g_DataPointWindow));

    // Zoom out: the next paint takes the view from the period again.
    ASSERT_TRUE(drv::click(main_, IDC_GV_ZOOM));
    EXPECT_EQ(ZoomState, 0);
    // Leaving the zoom changes only the state at first. The view range is taken from the period
    // during this paint, so checking tViewEnd earlier would not be meaningful.
    Paint();
    EXPECT_EQ(tViewEnd, kMonday + 86400);

    // A rectangle over less than 0.1 of value is refused and the zoom stays armed.
    std::vector<std::string> boxes;
    // The handler answers the message box, which would otherwise wait for a user, and keeps its
    // text. An empty list therefore proves that no box came up.
    zrm::ScopedMessageBoxHandler box([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_ZOOM));
    const POINT c = Where(kMonday, 50);
    Mouse(WM_LBUTTONDOWN, c.x, c.y);
    Mouse(WM_LBUTTONDOWN, c.x + 100, c.y);
    EXPECT_EQ(ZoomState, 0) << "equal heights end the zoom without a message";
    EXPECT_TRUE(boxes.empty());
    // On a scale of 0 to 10 three units are less than 0.1.
    ShownGraph()->dwOption |= OPT_MANUAL_SCALE;
    ShownGraph()->flManScaleMin = 0;
    ShownGraph()->flManScaleMax = 10;
    // The new scale takes effect with this paint. The point c was worked out on the old scale but
    // serves here merely as a pixel position: on a plot 500 pixels high, 3 pixels of a range of 10
    // are 0.06, which is below 0.1.
    Paint();
    ASSERT_TRUE(drv::click(main_, IDC_GV_ZOOM));
    Mouse(WM_LBUTTONDOWN, c.x, c.y);
    Mouse(WM_LBUTTONDOWN, c.x + 100, c.y + 3);
    EXPECT_EQ(ZoomState, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Selected zoom area is to small ! Resize the area"});
}

TEST_F(GraphTest, ReadOutOverANarrowPlot) {
    // ReadoutPlace works from PlotRect, so setting it by hand is enough and no graph is shown.
    PlotRect = RECT{40, 1, 140, 300};
    const POINT p = ReadoutPlace(140, 100);
    // The read-out is 150 wide and this plot only 100, so it cannot fit. The place must still lie
    // between -10 and 140, and a plot of no width must not cause a division by 0.
    EXPECT_LE(p.x, 140);
    EXPECT_GE(p.x, 140 - 150);
    PlotRect = RECT{40, 1, 40, 300};
    EXPECT_EQ(ReadoutPlace(40, 10).x, 40);
    PlotRect = RECT{40, 1, 640, 300};
    // On a plot wider than the read-out the window starts at the left edge for x = 40 and ends at
    // the right edge for x = 640, at 490 + 150, so it stays inside at both extremes.
    EXPECT_EQ(ReadoutPlace(40, 100).x, 40);
    EXPECT_EQ(ReadoutPlace(640, 100).x, 640 - 150);
}

TEST_F(GraphTest, SetupOptionsChangeThePicture) {
    Known();
    // At 80000 seconds (22:13) curve 1 is near 92.6 and curve 2 at 25, so 80 lies on plain
    // background and 50 on nothing but the grid line.
    const POINT empty = Where(kMonday + 80000, 80);  // no curve there
    const POINT grid50 = Where(kMonday + 80000, 50);
    // The act sets controls in the open setup dialog, and the check runs after OK and a repaint.
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        std::function<void()> check;
    };
    const COLORREF blue = CurveColors[0][1];
    // The cases build on one another and must stay in this order: the second puts the background
    // back, and the third expects black curves because the second switched the colours off.
    const Case cases[] = {
        {"black background",
         [](HWND d) { drv::choose(GetDlgItem(d, 102), 2); },
         [&] {
             EXPECT_EQ(HistviewText("iBackgroundColor", ""), "2");
             EXPECT_TRUE(Near(Pixel(g_GraphWindow, empty.x, empty.y), RGB(0, 0, 0), 30));
             // Curve 8 would be white now; curve 1 keeps its colour of the second set.
             EXPECT_TRUE(CurveAt(kMonday + 36 * 600, 25, CurveColors[1][1]));
         }},
        {"single colour with numbers",
         [](HWND d) {
             drv::choose(GetDlgItem(d, 102), 0);
             drv::click(d, 708);
         },
         [&] {
             EXPECT_FALSE(ShownGraph()->dwOption & OPT_COLOUR);
             EXPECT_FALSE(CurveAt(kMonday + 36 * 600, 25, blue));
             EXPECT_TRUE(CurveAt(kMonday + 36 * 600, 25, RGB(0, 0, 0)));
         }},
        {"manual scale 0 to 200",
         [](HWND d) {
             drv::click(d, 709);
             drv::set_field(d, 201, "200");
             drv::set_field(d, 202, "0");
         },
         [&] {
             EXPECT_DOUBLE_EQ(dViewMax, 200.0);
             EXPECT_EQ(HistviewText("ManScaleMax", ""), "200");
             EXPECT_TRUE(CurveAt(kMonday + 72 * 600, 50, RGB(0, 0, 0)));
         }},
    };
    // The horizontal grid first: its line at 50 goes away when it is switched off.
    EXPECT_TRUE(AnyNear(g_GraphWindow, grid50.x - 2, grid50.y - 1, grid50.x + 2, grid50.y + 1, RGB(0, 0, 0), 200));
    {
        // The handler has to exist before the button is clicked, since the modal dialog runs
        // inside that click and returns when the handler has closed it. The enclosing block ends
        // the handler's life, so the cases that follow open the same dialog with their own.
        drv::OnDialog d(IDD_GRAPHSETUP, [](const drv::OpenedDialog& o) {
            drv::click(o.dialog, 702);
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(main_, IDC_GV_SETUP));
        EXPECT_EQ(d.count(), 1);
    }
    Paint();
    EXPECT_FALSE(ShownGraph()->dwOption & OPT_HGRID);
    EXPECT_FALSE(AnyNear(g_GraphWindow, grid50.x - 2, grid50.y - 1, grid50.x + 2, grid50.y + 1, RGB(0, 0, 0), 200));
    for (const Case& c : cases) {
        drv::OnDialog d(IDD_GRAPHSETUP, [&](const drv::OpenedDialog& o) {
            c.act(o.dialog);
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(main_, IDC_GV_SETUP)) << c.what;
        Paint();
        // The difference of the two addresses is the index of the case, which gives the pictures
        // the endings 0 to 2.
        Save(g_GraphWindow, std::string("graph_setup_") + std::to_string(&c - cases) + ".png");
        c.check();
    }
    // Minimum above maximum: message 431, the dialog stays open and nothing is stored.
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler box([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Field 201 is the maximum and 202 the minimum, so this asks for 10 to 5. OK is refused and
    // leaves the dialog open, so the handler must end it with Cancel or the click on Setup would
    // not return. The stored maximum is still the 200 of the third case.
    drv::OnDialog d(IDD_GRAPHSETUP, [](const drv::OpenedDialog& o) {
        drv::set_field(o.dialog, 201, "5");
        drv::set_field(o.dialog, 202, "10");
        drv::click(o.dialog, IDOK);
        EXPECT_TRUE(IsWindow(o.dialog));
        // The spin runs from 0.1 up and down.
        SetDlgItemText(o.dialog, 205, "0.9");
        drv::scroll(GetDlgItem(o.dialog, 206), SB_CTL, SB_LINEDOWN);
        drv::click(o.dialog, IDCANCEL);
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_SETUP));
    EXPECT_EQ(boxes, std::vector<std::string>{"Max scale must be greater than min scale"});
    EXPECT_EQ(HistviewText("ManScaleMax", ""), "200");
}

// "Color.." opens the colour dialog on the chosen curve's colour; the colour
// taken is the curve's from OK on, and kept in the settings.
TEST_F(GraphTest, ACurveColourChosenInTheColourDialog) {
    Known();
    // The index in CurveColors starts at 1 for the first curve, while combo entries start at 0.
    // Entry 2, chosen in the setup dialog below, is therefore the colour at index 3.
    const COLORREF before = CurveColors[0][3];
    std::string shown;
    // The colour dialog opens from within the setup dialog's handler, so both handlers are in
    // place before the click on Setup. This one first notes the values shown, then overwrites
    // them.
    drv::OnDialog colour(zrm::kColorDialogTemplate, [&](const drv::OpenedDialog& o) {
        for (int id : {zrm::kColorRedEdit, zrm::kColorGreenEdit, zrm::kColorBlueEdit}) {
            char t[8] = {};
            GetDlgItemText(o.dialog, id, t, sizeof t);
            shown += std::string(t) + " ";
        }
        drv::set_field(o.dialog, zrm::kColorRedEdit, "10");
        drv::set_field(o.dialog, zrm::kColorGreenEdit, "20");
        drv::set_field(o.dialog, zrm::kColorBlueEdit, "30");
        drv::click(o.dialog, IDOK);
    });
    drv::OnDialog setup(IDD_GRAPHSETUP, [&](const drv::OpenedDialog& o) {
        drv::choose(GetDlgItem(o.dialog, 103), 2);
        drv::click(o.dialog, 14);
        drv::click(o.dialog, IDOK);
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_SETUP));
    EXPECT_EQ(shown, std::to_string(GetRValue(before)) + " " + std::to_string(GetGValue(before)) + " " +
                         std::to_string(GetBValue(before)) + " ");
    // Reading the colours again before the comparison makes it test the stored colour rather than
    // the one the dialog left in memory.
    ReadCurveColors(0);
    EXPECT_EQ(CurveColors[0][3], RGB(10, 20, 30));
    ReadCurveColors(1);
    WriteCurveColors();
}

TEST_F(GraphTest, TheMinimumResolutionSpin) {
    Known();
    std::vector<std::string> seen;
    drv::OnDialog d(IDD_GRAPHSETUP, [&](const drv::OpenedDialog& o) {
        HWND spin = GetDlgItem(o.dialog, 206);
        auto read = [&] {
            char t[8] = {};
            GetDlgItemText(o.dialog, 205, t, sizeof t);
            seen.emplace_back(t);
        };
        // The spin steps from the graph's own value, which is why the test sets flMinRes and not
        // the edit field. Down from 0.1 stays at 0.1, the lower limit. Up from 0.9 gives 1, and
        // the following press, with nothing set in between, goes from 1 to 2: below 1 the step is
        // 0.1, from there on it is 1. Up from 99 stays at the upper limit. Whole numbers are
        // padded to three characters.
        ShownGraph()->flMinRes = 0.1f;
        SendMessage(o.dialog, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(spin));
        read();
        ShownGraph()->flMinRes = 0.9f;
        SendMessage(o.dialog, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(spin));
        read();
        SendMessage(o.dialog, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(spin));
        read();
        ShownGraph()->flMinRes = 99.0f;
        SendMessage(o.dialog, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(spin));
        read();
        drv::click(o.dialog, IDCANCEL);
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_SETUP));
    EXPECT_EQ(seen, (std::vector<std::string>{"0.1", "  1", "  2", " 99"}));
}

// The program's message loop gives the graph view's buttons the dialog keys:
// Tab moves from the last button round to the first.
TEST_F(GraphTest, TheMessageLoopMovesBetweenTheButtonsWithTab) {
    Known();
    HWND cancel = GetDlgItem(main_, IDC_GV_CANCEL), print = GetDlgItem(main_, IDC_GV_PRINT);
    SetFocus(cancel);
    ASSERT_EQ(GetFocus(), cancel);
    // The keys and the quit request are queued before the loop starts. WM_QUIT is delivered after
    // the posted messages, so the loop handles Tab first and then returns the exit code 7.
    PostMessage(cancel, WM_KEYDOWN, VK_TAB, 0);
    PostMessage(cancel, WM_KEYUP, VK_TAB, 0);
    PostQuitMessage(7);
    EXPECT_EQ(RunMessageLoop(), 7);
    EXPECT_EQ(GetFocus(), print) << "focus on " << GetDlgCtrlID(GetFocus());
}

TEST_F(GraphTest, PagingAndTheButtons) {
    Known();
    // Known reports earlier data but no later data, so just the one direction can be paged.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_PREV)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_NEXT)));
    // Paging back loads the day before (no log rows here: nothing drawable).
    ASSERT_TRUE(drv::click(main_, IDC_GV_PREV));
    EXPECT_EQ(PeriodStart, kMonday - 86400);
    EXPECT_EQ(PeriodEnd, kMonday);
    // Without a drawable graph Zoom is disabled, but Cancel must stay available, or the user could
    // not leave the empty view.
    EXPECT_FALSE(LastLoadFlags & LOAD_DRAWABLE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_ZOOM)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main_, IDC_GV_CANCEL)));
    ASSERT_TRUE(drv::click(main_, IDC_GV_CANCEL));
    // Closing the view removes its buttons along with the graph window, so their ids are no longer
    // found in the main window.
    EXPECT_EQ(g_GraphWindow, nullptr);
    EXPECT_EQ(GetDlgItem(main_, IDC_GV_ZOOM), nullptr);
}

TEST_F(GraphTest, GraphPrintedAsPdf) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    // The printer must be listed under Devices before CreateDC can open it by name.
    WriteProfileString("Devices", "Curve printer", "winspool,LPT1:");
    // Printing needs no graph window: PaintGraph works from the data passed in and from the period
    // globals. The block was never registered, so the test frees it itself.
    GraphData* g = Known(false);
    HDC dc = CreateDC("winspool", "Curve printer", "LPT1:", nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Graph";
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    uint8_t none = 0;
    EXPECT_EQ(PaintGraph(main_, dc, g, 1, &none), 1);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    FreeGraphData(g);
    // The job list is read after EndDoc, when the document is complete. A job holds the text lines
    // of its pages beside the PDF, so the wording can be checked without reading the PDF.
    auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_TRUE(std::filesystem::exists(job.pdf));
    EXPECT_GT(std::filesystem::file_size(job.pdf), 1000u);
    ASSERT_EQ(job.pages.size(), 1u);
    std::string all;
    for (const auto& line : job.pages[0]) all += line + "\n";
    for (const char* want : {"Cold room", "[01] ,Store,", "Room 2:Air temp", "2014.02.10", "Monday", "100",
                             "Period: Daily 2014-02-10 00:00:00 -> 2014-02-11 00:00:00", "Page    1"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    unsetenv("ZRM_SPOOL_DIR");
}

namespace {
// Prints one page and returns its text, a line feed after each line, so that a search for a number
// between two line feeds finds a line holding just that number. A missing printer or page gives a
// marker text, because ASSERT cannot be used in a function that returns a string. Searches that
// expect nothing would accept the marker too, so pair them with one that expects a text.
std::string PrintedText(GraphData* g, HWND owner) {
    HDC dc = CreateDC("winspool", "Curve printer", "LPT1:", nullptr);
    if (!dc) return "<no printer>";
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Graph";
    StartDoc(dc, &di);
    StartPage(dc);
    uint8_t none = 0;
    PaintGraph(owner, dc, g, 1, &none);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    std::string all;
    auto jobs = zrm::print::jobs();
    if (jobs.empty() || jobs.back().pages.empty()) return "<no page>";
    for (const auto& line : jobs.back().pages[0]) all += line + "\n";
    return all;
}
}  // namespace

TEST_F(GraphTest, PrintedNumbersCutMarkAndTheSecondGenerationLegend) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    WriteProfileString("Devices", "Curve printer", "winspool,LPT1:");
    GraphData* g = Known();
    // A third curve entirely above a manual range of 0 to 40, cut at the sample limit.
    auto& rows = *SampleBlocks::Lock(g->hSamples);
    // The third curve has 145 samples 300 seconds apart: 144 * 300 = 43200, so it ends at noon,
    // well before the right edge, where the cut mark can be drawn.
    for (int i = 0; i < 145; ++i) {
        rows[i].tTime[2] = kMonday + i * 300;
        rows[i].flValue[2] = 500;
    }
    g->Curve[2] = g->Curve[1];
    std::snprintf(g->Curve[2].szAddress, sizeof g->Curve[2].szAddress, "001:003");
    g->Curve[2].byFlags = 1;
    // Curves carry numbers when colour is off. With 0 to 40, curve 1 is in range until it passes
    // 40, curve 2 only from noon on at 25, and curve 3 at 500 not at all, so 01 and 02 get a
    // number and 03 does not.
    g->dwOption = (g->dwOption & ~OPT_COLOUR) | OPT_MANUAL_SCALE;
    g->flManScaleMin = 0;
    g->flManScaleMax = 40;
    // The screen paint marks the curve that has no point in the band.
    Paint();
    EXPECT_TRUE(CurveLabelPending[2]);
    EXPECT_FALSE(CurveLabelPending[0]);
    std::string text = PrintedText(g, main_);
    EXPECT_NE(text.find("\n01\n"), std::string::npos) << text;
    EXPECT_NE(text.find("->"), std::string::npos) << "the cut curve ends before the right edge\n" << text;
    // The curve above the band carries no number: "03" stands only in its legend line.
    EXPECT_NE(text.find("\n02\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n03\n"), std::string::npos) << text;
    // The second generation's legend line has no name column.
    WriteHistviewText("DbSelect", "2");
    text = PrintedText(g, main_);
    EXPECT_EQ(text.find("Store,"), std::string::npos) << text;
    EXPECT_NE(text.find("Room 1:Air temp"), std::string::npos) << text;
    unsetenv("ZRM_SPOOL_DIR");
}

TEST_F(GraphTest, PrintedCurveIsClippedToTheBand) {
    // Samples at 5, 20 and 5 over a manual range of 0 to 10: up to the top
    // edge, nothing above it and along it, and back down from it.
    GraphData g{};
    // The GraphData lives on the stack and is not registered, so nothing else releases the sample
    // block and the test frees it at the end.
    g.dwOption = OPT_MANUAL_SCALE | OPT_COLOUR;
    g.hSamples = SampleBlocks::Allocate(3);
    auto& rows = *SampleBlocks::Lock(g.hSamples);
    const float values[3] = {5, 20, 5};
    for (int i = 0; i < 3; ++i) {
        rows[i].tTime[0] = 100 * (i + 1);
        rows[i].flValue[0] = values[i];
    }
    g.Curve[0].wCount = 3;
    ReadCurveColors(0);
    HDC dc = zrm::gdi::create_surface_dc(400, 300);
    RECT all{0, 0, 400, 300};
    // Filled white first, so that a pixel near the curve's colour can come only from the drawing.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const CurveArea area{390, 200, 200, 10, 10, 10};
    // On this surface x is 10 + 0.95 * t and y is 10 + 19 * v. The first sample (100, 5) lands at
    // 105, 105 and the limit 10 at y = 200. Greater values have a greater y here, so beyond the
    // edge means below it in the picture.
    DrawCurvesPrint(dc, area, 0, 400, 0.0, 10.0, &g, &rows, &tm, 1);
    EXPECT_TRUE(zrm::gdi::write_png(dc, program_file("printed_clip.png")));
    if (getenv("ZRM_TEST_PNG_DIR")) zrm::gdi::write_png(dc, std::string(getenv("ZRM_TEST_PNG_DIR")) + "/printed_clip.png");
    const COLORREF colour = CurveColors[0][1];
    auto any = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Near(GetPixel(dc, x, y), colour)) return true;
        return false;
    };
    EXPECT_TRUE(any(100, 100, 110, 110)) << "the first sample";
    // The line from 5 to 20 reaches 10 after a third of its 100 seconds, at t = 133.3 and x =
    // 136.7. On the way back it crosses at t = 266.7 and x = 263.3. Between the two nothing may be
    // drawn along y = 200.
    EXPECT_TRUE(any(132, 196, 140, 202)) << "entering the edge";
    EXPECT_FALSE(any(0, 204, 399, 299)) << "nothing beyond the edge";
    EXPECT_FALSE(any(150, 196, 250, 202)) << "nothing along the edge";
    EXPECT_TRUE(any(259, 196, 267, 202)) << "leaving the edge";
    EXPECT_TRUE(any(290, 100, 300, 110)) << "the last sample";
    DeleteDC(dc);
    SampleBlocks::Free(g.hSamples);
}

TEST_F(GraphTest, PopupMenuGreysWhatTheStateForbids) {
    Known();
    std::vector<std::pair<std::string, bool>> items;
    // The handler receives its list through the context pointer because a lambda with captures
    // cannot become a plain function pointer. It returns 0, so no entry is chosen and opening the
    // menu changes nothing in the view.
    zrm::set_popup_menu_handler({[](HMENU menu, HWND, UINT, void* ctx) -> UINT {
                                     auto* out = static_cast<std::vector<std::pair<std::string, bool>>*>(ctx);
                                     out->clear();
                                     for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                                         char t[64] = {};
                                         GetMenuString(menu, i, t, sizeof t, MF_BYPOSITION);
                                         out->emplace_back(t, (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0);
                                     }
                                     return 0;
                                 },
                                 &items});
    Mouse(WM_RBUTTONDOWN, 100, 100);
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(items, (Items{{"&Print..", false}, {"&Setup..", false}, {"&Zoom in", false}, {"Cancel", false},
                            {"<- Prev.", false}, {"Next ->", true}}));
    ASSERT_TRUE(drv::click(main_, IDC_GV_ZOOM));
    Mouse(WM_RBUTTONDOWN, 100, 100);
    // With the zoom armed, Cancel is the one entry left. The zoom entry already reads "Zoom out"
    // in this state, although it is greyed.
    EXPECT_EQ(items, (Items{{"&Print..", true}, {"&Setup..", true}, {"&Zoom out", true}, {"Cancel", false},
                            {"<- Prev.", true}, {"Next ->", true}}));
    // Removes the handler before the list that it points to goes out of scope.
    zrm::set_popup_menu_handler({});
}

TEST_F(GraphTest, PickersTreeChecksAndTheMouseHook) {
    InitCommonControls();
    CreatePeriodPickers(main_, GetModuleHandle(nullptr), 10, 10, WS_VISIBLE);
    for (HWND p : PeriodPickers) ASSERT_NE(p, nullptr);
    ShowPeriodInPickers(At(2014, 2, 10, 6, 30), At(2014, 2, 17, 18, 45));
    int64_t s = 0, e = 0;
    ReadPeriodFromPickers(&s, &e);
    EXPECT_EQ(s, At(2014, 2, 10, 6, 30));
    EXPECT_EQ(e, At(2014, 2, 17, 18, 45));
    SYSTEMTIME when{};
    when.wYear = 2015;
    when.wMonth = 3;
    when.wDay = 4;
    // Picker 2 holds the end date. The new date must leave the end time of 18:45 alone, since the
    // time has a picker of its own.
    ASSERT_TRUE(drv::choose_date(PeriodPickers[2], when));
    ReadPeriodFromPickers(&s, &e);
    EXPECT_EQ(e, At(2015, 3, 4, 18, 45));
    EnablePeriodPickers(FALSE);
    EXPECT_FALSE(IsWindowEnabled(PeriodPickers[3]));

    // Three levels of check boxes.
    HWND tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | TVS_CHECKBOXES, 0, 0, 200, 200, main_, nullptr, nullptr,
                               nullptr);
    auto add = [&](HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    HTREEITEM unit = add(TVI_ROOT, "Unit"), log = add(unit, "Log"), column = add(log, "Column");
    EXPECT_EQ(AnyChildChecked(tree, log), 0);
    SetTreeItemCheck(tree, column, 1);
    // The unit is ticked as well, to show that an item's own tick does not count. AnyChildChecked
    // looks at the direct children: the log has a ticked column, but the unit's one child, the
    // log, is not ticked itself.
    SetTreeItemCheck(tree, unit, 1);
    EXPECT_EQ(AnyChildChecked(tree, log), 1);
    EXPECT_EQ(AnyChildChecked(tree, unit), 0);
    // A tree view keeps the tick as the state image number in the bits from 12 up, where 1 is an
    // empty box and 2 a ticked one.
    UncheckAllTreeItems(tree);
    for (HTREEITEM i : {unit, log, column})
        EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(i), TVIS_STATEIMAGEMASK) >> 12, 1);

    // The hook keeps the last left-button press on the program's windows.
    ClearMouseClick();
    g_MouseClickHook = SetWindowsHookEx(WH_MOUSE, MouseClickHookProc, nullptr, 0);
    ASSERT_NE(g_MouseClickHook, nullptr);
    HWND button = CreateWindowEx(0, "BUTTON", "x", WS_CHILD | WS_VISIBLE, 50, 60, 40, 20, main_, (HMENU)900, nullptr, nullptr);
    ASSERT_TRUE(drv::click(button));
    UnhookWindowsHookEx(g_MouseClickHook);
    g_MouseClickHook = nullptr;
    RECT r{};
    GetWindowRect(button, &r);
    // The position kept is in screen coordinates, like the result of GetWindowRect. The right and
    // bottom edges lie just outside the button, hence the strict comparison.
    EXPECT_GE(LastMouseClick.pt.x, r.left);
    EXPECT_LT(LastMouseClick.pt.x, r.right);
    EXPECT_GE(LastMouseClick.pt.y, r.top);
    EXPECT_LT(LastMouseClick.pt.y, r.bottom);
    ClearMouseClick();
    EXPECT_EQ(LastMouseClick.pt.x, 0);
}

namespace {
// CB_GETLBTEXT takes no buffer size, so the 128 characters must be enough for the longest entry.
std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> out;
    for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
        char t[128] = {};
        SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
        out.emplace_back(t);
    }
    return out;
}
}  // namespace

TEST_F(GraphTest, PrinterChoiceAndGraphPrintThroughTheView) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    // A device with two ports gives two entries in the dialog, so these two lines make three
    // choices. The printer stored as "Gone" is in neither and must not be selected.
    WriteProfileString("Devices", "Office Laser", "winspool,LPT1:,LPT2:");
    WriteProfileString("Devices", "Curve printer", "winspool,LPT3:");
    WritePrivateProfileString("Printers", "CurvePrinter", "Gone,winspool,LPT9:", TeskIniFile());
    Known();
    // A curve printer that no longer exists: nothing chosen, OK and Setup disabled until one is.
    {
        drv::OnDialog d(IDD_PRINT, [](const drv::OpenedDialog& o) {
            EXPECT_EQ(ComboItems(GetDlgItem(o.dialog, 101)),
                      (std::vector<std::string>{"Office Laser on LPT1:", "Office Laser on LPT2:", "Curve printer on LPT3:"}));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o.dialog, IDOK)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o.dialog, 3)));
            drv::choose(GetDlgItem(o.dialog, 101), 2);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(o.dialog, IDOK)));
            drv::choose(GetDlgItem(o.dialog, 104), 1);
            drv::click(o.dialog, IDCANCEL);
        });
        ASSERT_TRUE(drv::click(main_, IDC_GV_PRINT));
        EXPECT_EQ(d.count(), 1);
    }
    char entry[128] = {};
    GetPrivateProfileString("Printers", "CurvePrinter", "", entry, sizeof entry, TeskIniFile());
    EXPECT_STREQ(entry, "Gone,winspool,LPT9:") << "Cancel keeps the printer";
    // OK with the curve: the printer is kept and the graph printed on it.
    const size_t before = zrm::print::jobs().size();
    {
        drv::OnDialog d(IDD_PRINT, [](const drv::OpenedDialog& o) {
            drv::choose(GetDlgItem(o.dialog, 101), 2);
            // A click toggles a check box, so it is clicked only if its state differs from the one
            // wanted. Box 701 stands for the curve and 702 for the table.
            if (IsDlgButtonChecked(o.dialog, 701) != BST_CHECKED) drv::click(o.dialog, 701);
            if (IsDlgButtonChecked(o.dialog, 702) == BST_CHECKED) drv::click(o.dialog, 702);
            drv::choose(GetDlgItem(o.dialog, 104), 1);
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(main_, IDC_GV_PRINT));
    }
    GetPrivateProfileString("Printers", "CurvePrinter", "", entry, sizeof entry, TeskIniFile());
    // The entry is stored as name, driver and port, the form in which WIN.INI lists devices,
    // without "on" as in the dialog's text.
    EXPECT_STREQ(entry, "Curve printer,winspool,LPT3:");
    EXPECT_EQ(HistviewText("PrintOption", ""), "1");
    EXPECT_EQ(HistviewText("Option", ""), std::to_string(ShownGraph()->dwOption));
    EXPECT_TRUE(ShownGraph()->dwOption & OPT_PRINT_GRAPH);
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().document, "Printing Log graph");
    EXPECT_EQ(jobs.back().printer, "Curve printer");
    ASSERT_EQ(jobs.back().pages.size(), 1u);
    bool title = false;
    for (const auto& line : jobs.back().pages[0]) title = title || line == "Cold room";
    EXPECT_TRUE(title);
    // The main window must be usable again and the progress dialog gone once the job is done.
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(g_PrintProgressDialog, nullptr);

    // While zoomed only the curve can be chosen.
    ZoomState = 3;
    // ZoomState was set directly; no real zoom is needed, since the dialog looks at the state when
    // it opens.
    drv::OnDialog z(IDD_PRINT, [](const drv::OpenedDialog& o) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o.dialog, 702)));
        drv::click(o.dialog, IDCANCEL);
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_PRINT));
    ZoomState = 0;
    unsetenv("ZRM_SPOOL_DIR");
}

TEST_F(GraphTest, NoPrinterCancelAndTheLandscapeSwitch) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler box([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // This must come before the test registers a printer. With none, the dialog reports it and
    // returns 0.
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PRINT), main_, PrintDlgProc, 0), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"There is no PRINTER installed"});

    // The progress dialog's Cancel stops the abort procedure.
    g_PrintCancelled = false;
    // The abort procedure returns TRUE to go on printing and FALSE to stop. It reads the same flag
    // that the progress dialog's Cancel sets, so the flag is cleared before this check and again
    // at the end for whatever prints next.
    EXPECT_TRUE(PrintAbortProc(nullptr, 0));
    HWND progress = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), main_, PrintProgressDlgProc, 0);
    ASSERT_NE(progress, nullptr);
    char text[128] = {};
    GetDlgItemText(progress, 201, text, sizeof text);
    EXPECT_STREQ(text, "Printing Log table on");
    ASSERT_TRUE(drv::click(progress, IDCANCEL));
    EXPECT_TRUE(g_PrintCancelled);
    // Cancel is disabled once pressed, which shows the user that the request was taken.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(progress, IDCANCEL)));
    EXPECT_FALSE(PrintAbortProc(nullptr, 0));
    DestroyWindow(progress);
    g_PrintCancelled = false;

    // A portrait page of fewer than 14 columns of 9 characters turns landscape for tables.
    WriteProfileString("Devices", "Curve printer", "winspool,LPT3:");
    WritePrivateProfileString("Printers", "CurvePrinter", "Curve printer,winspool,LPT3:", TeskIniFile());
    HDC before = CreateCurvePrinterDC();
    ASSERT_NE(before, nullptr);
    const bool portrait = GetDeviceCaps(before, HORZRES) < GetDeviceCaps(before, VERTRES);
    DeleteDC(before);
    // Stops the test if the page is not portrait to begin with, because the switch to landscape
    // would then prove nothing. The device context has been released by this point.
    ASSERT_TRUE(portrait);
    PrepareCurvePrinter(nullptr);
    ASSERT_NE(KeptDeviceMode(), nullptr);
    EXPECT_EQ(KeptDeviceMode()->dmOrientation, DMORIENT_LANDSCAPE);
    // The device context opened before keeps its old orientation, so a new one is created to show
    // that the kept device mode is used.
    HDC after = CreateCurvePrinterDC();
    ASSERT_NE(after, nullptr);
    EXPECT_GT(GetDeviceCaps(after, HORZRES), GetDeviceCaps(after, VERTRES));
    DeleteDC(after);
    unsetenv("ZRM_SPOOL_DIR");
}

TEST_F(GraphTest, ThePrintDialogOffersTheCupsQueuesAndTheGraphReachesTheChosenOne) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    // WIN.INI's printers, which CUPS's queues replace for the while.
    std::vector<char> devices(4096), device(256);
    // The returned length leaves out the final zero. Two more characters keep the double zero that
    // ends a section, without which WriteProfileSection could read past the end when the section
    // is put back.
    devices.resize(GetProfileSection("Devices", devices.data(), static_cast<DWORD>(devices.size())) + 2);
    GetProfileString("windows", "device", "", device.data(), static_cast<DWORD>(device.size()));
    zrtest::CupsServer cups;
    ASSERT_TRUE(cups.start(program_file("cups"))) << cups.error;
    // The default queue is deliberately not the one chosen below. The graph arriving at "Curves"
    // while "Office" stays empty proves that the choice decides and not the default.
    ASSERT_TRUE(cups.add_queue("Curves") && cups.add_queue("Office") && cups.set_default("Office")) << cups.log();
    Known();
    const size_t before = zrm::print::jobs().size();
    {
        drv::OnDialog d(IDD_PRINT, [](const drv::OpenedDialog& o) {
            EXPECT_EQ(ComboItems(GetDlgItem(o.dialog, 101)), (std::vector<std::string>{"Curves on CUPS:", "Office on CUPS:"}));
            drv::choose(GetDlgItem(o.dialog, 101), 0);
            if (IsDlgButtonChecked(o.dialog, 701) != BST_CHECKED) drv::click(o.dialog, 701);
            if (IsDlgButtonChecked(o.dialog, 702) == BST_CHECKED) drv::click(o.dialog, 702);
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(main_, IDC_GV_PRINT));
        EXPECT_EQ(d.count(), 1);
    }
    char entry[128] = {};
    GetPrivateProfileString("Printers", "CurvePrinter", "", entry, sizeof entry, TeskIniFile());
    EXPECT_STREQ(entry, "Curves,CUPS,CUPS:");
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_TRUE(jobs.back().handed_to_lp) << jobs.back().error;
    const auto got = cups.jobs("Curves", 1);
    ASSERT_EQ(got.size(), 1u) << cups.log();
    std::ifstream pdf(got[0], std::ios::binary);
    std::string head(5, '\0');
    pdf.read(head.data(), 5);
    // A PDF begins with these five characters, so this shows that the queue received the document
    // itself.
    EXPECT_EQ(head, "%PDF-");
    EXPECT_TRUE(cups.jobs("Office").empty());
    cups.stop();
    // Puts back the printers and the default device saved at the start, now that the server has
    // stopped.
    WriteProfileSection("Devices", devices.data());
    WriteProfileString("windows", "device", device.data());
    unsetenv("ZRM_SPOOL_DIR");
}

TEST_F(GraphTest, AutoPrintSchedule) {
    // The print state is spread over two files: List1 is in TASKRUN.INI, and the time of the last
    // print is in the file that TeskIniFile names. The helper kept joins both with a bar, so "|"
    // means that both are gone.
    const std::string taskrun = GetINIFullPath("TASKRUN.INI");
    auto prime = [&] {
        WritePrivateProfileString("TASKRUN", "List1", "printed", taskrun.c_str());
        WritePrivateProfileString("TASKRUN", "szLastPrintTime", "2014-02-10 07:05", TeskIniFile());
    };
    auto kept = [&] {
        char a[32] = {}, b[32] = {};
        GetPrivateProfileString("TASKRUN", "List1", "", a, sizeof a, taskrun.c_str());
        GetPrivateProfileString("TASKRUN", "szLastPrintTime", "", b, sizeof b, TeskIniFile());
        return std::string(a) + "|" + b;
    };
    prime();
    {
        drv::OnDialog d(IDD_AUTOPRINT, [](const drv::OpenedDialog& o) {
            // No schedule: only the minutes can be typed.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o.dialog, 202)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(o.dialog, 203)));
            drv::choose(GetDlgItem(o.dialog, 111), 1);  // weekly
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(o.dialog, 103)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(o.dialog, 201)));
            drv::choose(GetDlgItem(o.dialog, 103), 3);
            drv::set_field(o.dialog, 202, "07");
            drv::set_field(o.dialog, 203, "05");
            drv::click(o.dialog, IDOK);
        });
        EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_AUTOPRINT), main_, AutoPrintSetupDlgProc, 0), 1);
    }
    EXPECT_EQ(HistviewText("iFrequency", ""), "2");
    EXPECT_EQ(HistviewText("iDay", ""), "3");
    // 07:05 is stored as minutes since midnight, 7 * 60 + 5 = 425. The frequency is stored as the
    // entry's position plus 1, so weekly at position 1 gives 2, whereas the day is stored as
    // chosen.
    EXPECT_EQ(HistviewText("iTime", ""), "425");
    EXPECT_EQ(kept(), "|") << "a new schedule drops the print state";
    // OK without changes, and a change of the report type only, keep it.
    prime();
    for (int type : {0, 1}) {
        drv::OnDialog d(IDD_AUTOPRINT, [type](const drv::OpenedDialog& o) {
            char t[8] = {};
            GetDlgItemText(o.dialog, 202, t, sizeof t);
            // The dialog turns the stored 425 back into hours and minutes, so this OK writes the
            // same schedule and must not count as a change.
            EXPECT_STREQ(t, "07");
            drv::choose(GetDlgItem(o.dialog, 104), type);
            drv::click(o.dialog, IDOK);
        });
        EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_AUTOPRINT), main_, AutoPrintSetupDlgProc, 0), 1);
        EXPECT_EQ(kept(), "printed|2014-02-10 07:05") << type;
    }
    // The default of -1 tells a missing key from a stored value.
    EXPECT_EQ(GetPrivateProfileInt("TASKRUN", "PrintOption", -1, TeskIniFile()), 1);
    drv::OnDialog d(IDD_AUTOPRINT, [](const drv::OpenedDialog& o) { drv::click(o.dialog, IDCANCEL); });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_AUTOPRINT), main_, AutoPrintSetupDlgProc, 0), 0);
}

TEST_F(GraphTest, TableOfTheGraphInColumnGroups) {
    setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
    WriteProfileString("Devices", "Curve printer", "winspool,LPT3:");
    WritePrivateProfileString("Printers", "CurvePrinter", "Curve printer,winspool,LPT3:", TeskIniFile());
    GraphData* g = Known(false);
    // Curve 13 as well, with a sample of its own between the others' and one out of range.
    auto& rows = *SampleBlocks::Lock(g->hSamples);
    g->Curve[12] = g->Curve[0];
    std::snprintf(g->Curve[12].szAddress, sizeof g->Curve[12].szAddress, "001:013");
    for (int i = 0; i < 145; ++i) {
        // The times of curve 13 lie 5 minutes after those of the others, so no row of the table is
        // shared. Its first value of 2e7 does not fit the cell and is printed as asterisks, the
        // later ones as 7.0.
        rows[i].tTime[12] = kMonday + i * 600 + 300;
        rows[i].flValue[12] = i == 0 ? 2e7f : 7.0f;
    }
    handle_ = RegisterGraphBlock(g);
    HWND w = CreateGraphWindow(g, LOAD_DRAWABLE, SW_SHOW);
    ShowGraphBlock(w, handle_);
    Paint();
    const size_t before = zrm::print::jobs().size();
    drv::OnDialog d(IDD_PRINT, [](const drv::OpenedDialog& o) {
        drv::choose(GetDlgItem(o.dialog, 101), 0);
        if (IsDlgButtonChecked(o.dialog, 701) == BST_CHECKED) drv::click(o.dialog, 701);
        if (IsDlgButtonChecked(o.dialog, 702) != BST_CHECKED) drv::click(o.dialog, 702);
        drv::choose(GetDlgItem(o.dialog, 104), 0);
        drv::click(o.dialog, IDOK);
    });
    ASSERT_TRUE(drv::click(main_, IDC_GV_PRINT));
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1) << "the table only";
    EXPECT_EQ(jobs.back().document, "Printing Log table");
    // The portrait page is too narrow for 14 columns: the table is printed landscape.
    const auto page = PdfPageSize(jobs.back().pdf);
    EXPECT_GT(page.first, page.second) << page.first << " x " << page.second;
    const std::string text = program_file("table.txt");
    // This needs pdftotext to be installed. The layout option keeps the cells of a row on one
    // line, padded with blanks.
    ASSERT_EQ(std::system(("pdftotext -layout '" + jobs.back().pdf + "' '" + text + "'").c_str()), 0);
    std::ifstream in(text);
    // The PDF's text with runs of blanks as one blank.
    std::string all;
    // A blank that follows a blank is dropped, while line feeds are kept, so the expected texts
    // can be written with single blanks whatever the column widths are.
    for (char ch; in.get(ch);)
        if (ch != ' ' || all.empty() || all.back() != ' ') all += ch;
    for (const char* want : {"ZR Logs Printed by", "Period: 2014-02-10 00:00:00 -> 2014-02-11 00:00:00", "Cold room",
                             "[01] 001:001 Store Air temp", "[02] 001:002 Store", "Date/Time [01] [02]",
                             "2014-02-10 00:00:00 0.0 50.0", "2014-02-10 12:00:00 50.0 25.0", "[13] 001:013",
                             "2014-02-10 00:05:00 ********", "2014-02-10 00:15:00 7.0"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all.substr(0, 2000);
    // Curve 13 stands in a second group of its own: a line of its carries no cell of the first group.
    EXPECT_EQ(all.find("2014-02-10 00:05:00 0.0"), std::string::npos);
    // A header block opens each group and each further page of a group.
    size_t headers = 0;
    for (size_t at = all.find("ZR Logs Printed by"); at != std::string::npos; at = all.find("ZR Logs Printed by", at + 1))
        ++headers;
    // The first group's 145 lines fill two landscape pages and part of a third, where the second group follows.
    EXPECT_EQ(jobs.back().pages.size(), 3u);
    // The first group has a header on each of its three pages, and the second group opens with its
    // own on the third page: 3 + 1 = 4. The number after "Page" counts these blocks and not the
    // sheets, which is how "Page 4" appears in a job of three pages.
    EXPECT_EQ(headers, 4u);
    EXPECT_NE(all.find("Page 4"), std::string::npos);
    unsetenv("ZRM_SPOOL_DIR");
}
