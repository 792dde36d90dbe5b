/*
 * Draws on white surfaces held in memory and judges the result by reading pixels back: single
 * points for edges and colours, and counts of non-white pixels for text and curves, whose exact
 * shape depends on the fonts. Text tests usually measure first and derive from the measure where
 * ink must and must not appear. Reading uses the same context as drawing, so a mapping mode has to
 * be undone before pixels are read in surface coordinates. The other tests follow object
 * lifetimes, saved state, child contexts, simple controls and PNG output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "windows.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white drawing surface of its own.
struct Canvas {
    // The surface belongs to this object and goes with it. Tests that select their own pens,
    // brushes or fonts put a stock or earlier object back before deleting them.
    HDC dc;
    int w, h;
    Canvas(int width, int height) : dc(zrm::gdi::create_surface_dc(width, height)), w(width), h(height) {}
    ~Canvas() { DeleteDC(dc); }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Count of pixels in [l,r) x [t,b) that differ from white.
    int inked(int l, int t, int r, int b) const {
        // Compares with pure white, so a faintly blended glyph edge counts as ink. It relies on
        // the surface starting out white.
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (at(x, y) != kWhite) ++n;
        return n;
    }
};

TEST(GdiDraw, FillRectCoversLeftTopButNotRightBottom) {
    Canvas c(50, 50);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{10, 10, 30, 20};
    ASSERT_TRUE(FillRect(c.dc, &r, red));
    EXPECT_EQ(c.at(10, 10), kRed);
    EXPECT_EQ(c.at(29, 19), kRed);
    EXPECT_EQ(c.at(30, 15), kWhite);
    EXPECT_EQ(c.at(20, 20), kWhite);
    EXPECT_EQ(c.at(9, 15), kWhite);
    // 20 columns by 10 rows and not a pixel more, which also rules out stray marks away from the
    // edges probed above.
    EXPECT_EQ(c.inked(0, 0, 50, 50), 20 * 10);
    // A system colour index plus one stands for its brush.
    RECT s{0, 0, 5, 5};
    // The one is added because some system colour has index 0, which on its own would look like a
    // null brush.
    FillRect(c.dc, &s, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
    EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_HIGHLIGHT));
    DeleteObject(red);
}

TEST(GdiDraw, RectangleFramesWithPenAndFillsWithBrush) {
    Canvas c(50, 50);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBRUSH br = CreateSolidBrush(kRed);
    HGDIOBJ op = SelectObject(c.dc, pen), ob = SelectObject(c.dc, br);
    // The right and bottom bounds are left out, so the frame's last column and row are 19 and the
    // fill lies inside it.
    Rectangle(c.dc, 10, 10, 20, 20);
    EXPECT_EQ(c.at(10, 10), kBlue);
    EXPECT_EQ(c.at(19, 15), kBlue);
    EXPECT_EQ(c.at(15, 19), kBlue);
    EXPECT_EQ(c.at(15, 15), kRed);
    EXPECT_EQ(c.at(20, 15), kWhite);
    EXPECT_EQ(c.at(15, 20), kWhite);
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    DeleteObject(pen);
    DeleteObject(br);
}

TEST(GdiDraw, PenWidthThreeCoversThreeRows) {
    Canvas c(100, 50);
    HPEN pen = CreatePen(PS_SOLID, 3, kBlack);
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 10, 20, nullptr);
    LineTo(c.dc, 80, 20);
    // The width is centred on row 20: one row above, one below, and nothing on rows 18 and 22.
    for (int y : {19, 20, 21}) EXPECT_EQ(c.at(45, y), kBlack) << y;
    for (int y : {18, 22}) EXPECT_EQ(c.at(45, y), kWhite) << y;
    // Back to the default thin black pen, which the next line is drawn with.
    SelectObject(c.dc, old);
    DeleteObject(pen);
    // A thin line leaves out its end point and moves the current position.
    MoveToEx(c.dc, 10, 40, nullptr);
    LineTo(c.dc, 20, 40);
    EXPECT_EQ(c.at(10, 40), kBlack);
    EXPECT_EQ(c.at(19, 40), kBlack);
    EXPECT_EQ(c.at(20, 40), kWhite);
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 40);
}

TEST(GdiDraw, StyledAndNullPens) {
    Canvas c(100, 20);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(c.dc, dot);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 5, nullptr);
    LineTo(c.dc, 100, 5);
    // Counts a single row of 100 pixels. The bounds are loose because the exact rhythm of dots is
    // not what is tested, only that there are both dots and gaps.
    int on = c.inked(0, 5, 100, 6);
    EXPECT_GT(on, 30);
    EXPECT_LT(on, 70);  // gaps stay unpainted in transparent mode
    // Draws nothing, yet it is a valid pen, so the calls below run as usual.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    MoveToEx(c.dc, 0, 10, nullptr);
    LineTo(c.dc, 100, 10);
    EXPECT_EQ(c.inked(0, 10, 100, 11), 0);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiDraw, ClippedLineStaysInsideTheClip) {
    Canvas c(100, 100);
    // Remembers the state before clipping; both clip changes below are undone together by the one
    // RestoreDC.
    int saved = SaveDC(c.dc);
    // The context had no clip yet, so the result is this single rectangle, covering columns and
    // rows 20 to 59.
    EXPECT_EQ(IntersectClipRect(c.dc, 20, 20, 60, 60), SIMPLEREGION);
    MoveToEx(c.dc, 0, 40, nullptr);
    LineTo(c.dc, 100, 40);
    EXPECT_EQ(c.at(19, 40), kWhite);
    EXPECT_EQ(c.at(20, 40), kBlack);
    EXPECT_EQ(c.at(59, 40), kBlack);
    EXPECT_EQ(c.at(60, 40), kWhite);
    // Cuts a hole out of the middle, and what remains is no longer one rectangle. The line on row
    // 45 is drawn on both sides of the hole and interrupted from column 30 to 39.
    EXPECT_EQ(ExcludeClipRect(c.dc, 30, 30, 40, 50), COMPLEXREGION);
    MoveToEx(c.dc, 0, 45, nullptr);
    LineTo(c.dc, 100, 45);
    EXPECT_EQ(c.at(25, 45), kBlack);
    EXPECT_EQ(c.at(35, 45), kWhite);
    RECT box;
    // The box encloses the whole clip, so the hole inside it doesn't change the bounds.
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.bottom, 60);
    // Restoring the saved state lifts the clip.
    ASSERT_TRUE(RestoreDC(c.dc, saved));
    MoveToEx(c.dc, 0, 80, nullptr);
    LineTo(c.dc, 100, 80);
    EXPECT_EQ(c.at(5, 80), kBlack);
    // A clip region is copied: changing the region later does not move the clip.
    HRGN rgn = CreateRectRgn(0, 0, 10, 10);
    SelectClipRgn(c.dc, rgn);
    // If the clip followed the region, (55, 55) would become visible and (5, 5) would vanish.
    SetRectRgn(rgn, 50, 50, 60, 60);
    EXPECT_FALSE(PtVisible(c.dc, 55, 55));
    EXPECT_TRUE(PtVisible(c.dc, 5, 5));
    // A null region removes the clip altogether.
    SelectClipRgn(c.dc, nullptr);
    EXPECT_TRUE(PtVisible(c.dc, 55, 55));
    DeleteObject(rgn);
}

TEST(GdiDraw, IsotropicYUpMapping) {
    Canvas c(200, 100);
    int saved = SaveDC(c.dc);
    SetMapMode(c.dc, MM_ISOTROPIC);
    // In this mode the window extent has to be set before the viewport extent, since the viewport
    // is then fitted to it.
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 200, -100, nullptr);
    // Moves logical zero to the bottom edge. With the negative y extent, logical y maps to device
    // row 100 - y.
    SetViewportOrgEx(c.dc, 0, 100, nullptr);
    SIZE vp;
    GetViewportExtEx(c.dc, &vp);
    EXPECT_EQ(vp.cx, 100);  // shrunk so both axes keep one scale
    EXPECT_EQ(vp.cy, -100);
    HBRUSH red = CreateSolidBrush(kRed);
    // Lands on device rows 70 to 89 and columns 10 to 29, 400 pixels in all.
    RECT r{10, 10, 30, 30};  // logical, y running upwards
    FillRect(c.dc, &r, red);
    // Restored before reading, since GetPixel takes logical coordinates too: under the mapping,
    // (20, 80) would be looked up at device row 20.
    RestoreDC(c.dc, saved);
    EXPECT_EQ(c.at(20, 80), kRed);
    EXPECT_EQ(c.at(20, 75), kRed);
    EXPECT_EQ(c.at(20, 20), kWhite);
    EXPECT_EQ(c.inked(0, 0, 200, 100), 20 * 20);
    // A line drawn upwards in logical units runs up the screen.
    saved = SaveDC(c.dc);
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 100, -100, nullptr);
    SetViewportOrgEx(c.dc, 0, 100, nullptr);
    MoveToEx(c.dc, 50, 0, nullptr);
    LineTo(c.dc, 50, 50);
    POINT pts[2] = {{50, 0}, {50, 50}};
    // Logical 0 becomes row 100 and logical 50 becomes row 50. The line therefore ends at row 50,
    // which explains black at row 60 and white at row 40.
    LPtoDP(c.dc, pts, 2);
    EXPECT_EQ(pts[0].y, 100);
    EXPECT_EQ(pts[1].y, 50);
    DPtoLP(c.dc, pts, 2);
    EXPECT_EQ(pts[1].y, 50);
    RestoreDC(c.dc, saved);
    EXPECT_EQ(c.at(50, 60), kBlack);
    EXPECT_EQ(c.at(50, 40), kWhite);
    DeleteObject(red);
}

TEST(GdiDraw, MetricModeUsesDeviceResolution) {
    Canvas c(400, 400);
    SetMapMode(c.dc, MM_LOMETRIC);  // 0.1 mm, y up
    POINT p{254, -254};             // one inch right, one inch down
    // 254 tenths of a millimetre are 25.4 mm, one inch, or 96 pixels at 96 per inch. Logical y
    // runs upwards, so -254 gives a positive 96.
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, 96);
}

TEST(GdiDraw, XorDrawingTwiceRestores) {
    Canvas c(40, 40);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{0, 0, 40, 20};
    FillRect(c.dc, &r, red);
    // Affects pens and filled shapes from here on. PatBlt below takes its operation from its own
    // argument.
    SetROP2(c.dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(c.dc, pen);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(c.dc, 5, 10, nullptr);
        LineTo(c.dc, 35, 10);
        if (pass == 0) {
            // (255, 0, 0) xor (255, 255, 0) is (0, 255, 0), and a second xor with the same pen
            // brings red back.
            EXPECT_EQ(c.at(10, 10), RGB(0, 255, 0));  // red xor yellow
            EXPECT_EQ(c.at(10, 11), kRed);
        }
    }
    EXPECT_EQ(c.at(10, 10), kRed);
    // DSTINVERT and InvertRect flip every bit.
    PatBlt(c.dc, 0, 30, 10, 5, DSTINVERT);
    EXPECT_EQ(c.at(2, 32), kBlack);
    RECT inv{0, 30, 10, 35};
    InvertRect(c.dc, &inv);
    EXPECT_EQ(c.at(2, 32), kWhite);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(red);
}

TEST(GdiDraw, HatchAndPatBlt) {
    Canvas c(16, 16);
    HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, kBlue);
    SelectObject(c.dc, h);
    SetBkColor(c.dc, kRed);
    PatBlt(c.dc, 0, 0, 16, 16, PATCOPY);
    // The pattern repeats every 8 rows with its line in the last one, so rows 7 and 15 are blue.
    EXPECT_EQ(c.at(3, 7), kBlue);
    EXPECT_EQ(c.at(3, 15), kBlue);
    EXPECT_EQ(c.at(3, 6), kRed);  // opaque background fills the gaps
    // These two operations ignore the brush, so the hatch doesn't show through.
    PatBlt(c.dc, 0, 0, 4, 4, BLACKNESS);
    PatBlt(c.dc, 4, 0, 4, 4, WHITENESS);
    EXPECT_EQ(c.at(1, 1), kBlack);
    EXPECT_EQ(c.at(5, 1), kWhite);
    // The hatch brush has to leave the context before it is deleted.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(h);
}

TEST(GdiDraw, FocusRectIsDottedAndUndone) {
    Canvas c(30, 30);
    RECT r{5, 5, 25, 25};
    DrawFocusRect(c.dc, &r);
    int n = c.inked(0, 0, 30, 30);
    // The outline of a 20x20 frame has 76 pixels. Roughly every second one is dotted, which comes
    // to more than 30.
    EXPECT_GT(n, 30);
    EXPECT_EQ(c.at(15, 15), kWhite);
    // The frame is drawn by xor, so drawing it again at the same place removes it.
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(c.inked(0, 0, 30, 30), 0);
}

TEST(GdiDraw, EllipseAndPolygonFillInside) {
    Canvas c(60, 60);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, 0, 0, 40, 40);
    EXPECT_EQ(c.at(20, 20), kBlack);
    // The circle has its centre at (20, 20) and radius 20; (2, 2) is about 25 away from the
    // centre.
    EXPECT_EQ(c.at(2, 2), kWhite);  // outside the curve, inside the box
    // The long side runs along x + y = 99. (55, 57) adds up to 112 and lies inside, (42, 42) to 84
    // and lies outside.
    POINT tri[3] = {{40, 59}, {59, 59}, {59, 40}};
    Polygon(c.dc, tri, 3);
    EXPECT_EQ(c.at(55, 57), kBlack);
    EXPECT_EQ(c.at(42, 42), kWhite);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

TEST(GdiDraw, PieFillsCounterClockwiseFromStartToEnd) {
    Canvas c(40, 40);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // The last four numbers are two points that give directions from the centre: (40, 20) points
    // right and (20, 0) up. Taken clockwise, the same points would fill the other three quarters.
    Pie(c.dc, 0, 0, 40, 40, 40, 20, 20, 0);  // east to north: the upper right quarter
    EXPECT_EQ(c.at(28, 12), kBlack);
    EXPECT_EQ(c.at(12, 12), kWhite);
    EXPECT_EQ(c.at(28, 28), kWhite);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

TEST(GdiText, EscapementTwoSeventyRunsDownwards) {
    Canvas c(120, 220);
    // Angles are in tenths of a degree, counted counter-clockwise, so 2700 turns the writing
    // direction to straight down.
    HFONT f = CreateFont(-20, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    const char* text = "HHHHHHHH";
    SIZE ext;
    // The extent is measured as if the text were not turned: cx runs along the line of text, which
    // is vertical here, and cy across it. The areas below swap them accordingly.
    GetTextExtentPoint32(c.dc, text, 8, &ext);
    TextOut(c.dc, 60, 10, text, 8);
    // The glyphs lie left of x = 60 (their tops face right) and below y = 10.
    int below = c.inked(60 - ext.cy - 2, 10, 62, 10 + ext.cx + 2);
    EXPECT_GT(below, 100);
    EXPECT_EQ(c.inked(0, 0, 120, 8), 0);
    EXPECT_EQ(c.inked(63, 0, 120, 220), 0);
    EXPECT_EQ(c.inked(0, 10 + ext.cx + 3, 120, 220), 0);
    // The drawn ink is taller than it is wide.
    int minx = 999, maxx = -1, miny = 999, maxy = -1;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 120; ++x)
            if (c.at(x, y) != kWhite) {
                minx = std::min(minx, x), maxx = std::max(maxx, x);
                miny = std::min(miny, y), maxy = std::max(maxy, y);
            }
    // Eight letters in one row are far longer than they are high, so text left unturned would fail
    // this clearly.
    EXPECT_GT(maxy - miny, 3 * (maxx - minx));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, AlignmentAndOpaqueBackground) {
    Canvas c(200, 60);
    HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(c.dc, f);
    SIZE ext;
    GetTextExtentPoint32(c.dc, "Test", 4, &ext);
    // x is now the right edge of the cell, which runs from 150 - cx to 150. The default opaque
    // mode fills that cell with the background colour.
    SetTextAlign(c.dc, TA_RIGHT | TA_TOP);
    SetBkColor(c.dc, kRed);
    TextOut(c.dc, 150, 10, "Test", 4);
    EXPECT_EQ(c.at(150 - ext.cx + 1, 11), kRed);  // the cell is filled
    EXPECT_EQ(c.inked(151, 0, 200, 60), 0);
    EXPECT_EQ(c.inked(0, 0, 150 - ext.cx - 1, 60), 0);
    // TA_UPDATECP moves the current position by the text's width.
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 10, 40, nullptr);
    // The coordinates passed are ignored in this mode; the text starts at (10, 40), the current
    // position.
    TextOut(c.dc, 0, 0, "Test", 4);
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 10 + ext.cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, BaselineAndBottomAlignmentPutInkAboveThePoint) {
    Canvas c(200, 100);
    HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, kRed);
    SIZE ext;
    GetTextExtentPoint32(c.dc, "HHH", 3, &ext);
    // The point is now the middle of the text horizontally and the baseline vertically.
    SetTextAlign(c.dc, TA_BASELINE | TA_CENTER);
    TextOut(c.dc, 50, 50, "HHH", 3);
    // Looks at the rows above 50 and the next check at those from 51 on. Row 50 is left out of
    // both, since blended edges may touch it.
    EXPECT_GT(c.inked(50 - ext.cx / 2, 30, 50 + ext.cx / 2, 50), 50);
    EXPECT_EQ(c.inked(0, 51, 100, 100), 0);  // capitals sit on the baseline
    EXPECT_EQ(c.inked(0, 0, 50 - ext.cx / 2 - 2, 100), 0);
    EXPECT_EQ(c.inked(50 + ext.cx / 2 + 2, 0, 100, 100), 0);
    // The ink has the text colour.
    bool red = false;
    for (int x = 35; x < 65 && !red; ++x)
        for (int y = 30; y < 50 && !red; ++y) red = c.at(x, y) == kRed;
    EXPECT_TRUE(red);
    SetTextAlign(c.dc, TA_BOTTOM | TA_LEFT);
    // The bottom of the cell, and not the baseline, sits at 90, so no ink may reach row 90 or
    // below.
    TextOut(c.dc, 120, 90, "HHH", 3);
    EXPECT_GT(c.inked(120, 60, 200, 90), 50);
    EXPECT_EQ(c.inked(100, 90, 200, 100), 0);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, ExtTextOutOpaqueAndClipped) {
    Canvas c(100, 40);
    SetBkColor(c.dc, kBlue);
    RECT r{10, 10, 30, 30};
    // The whole rectangle is filled with the background colour even where no glyph lies, and the
    // ten wide letters stop at column 30.
    ExtTextOut(c.dc, 12, 12, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWWWW", 10, nullptr);
    EXPECT_EQ(c.at(11, 11), kBlue);
    EXPECT_EQ(c.at(29, 29), kBlue);
    EXPECT_EQ(c.inked(30, 0, 100, 40), 0);  // clipped at the rectangle
    // Character cells from the spacing array.
    Canvas d(100, 30);
    SetBkMode(d.dc, TRANSPARENT);
    // Each entry is the distance to the next character's start, whatever the glyph's own width.
    // The first i starts at 0, the space at 30 and the second i at 60.
    const INT dx[3] = {30, 30, 30};
    ExtTextOut(d.dc, 0, 0, 0, nullptr, "i i", 3, dx);
    EXPECT_GT(d.inked(0, 0, 30, 30), 0);
    EXPECT_EQ(d.inked(30, 0, 60, 30), 0);
    EXPECT_GT(d.inked(60, 0, 90, 30), 0);
    // An i is narrow and isn't stretched to fill its 30 pixels.
    EXPECT_EQ(d.inked(10, 0, 60, 30), 0);
}

// A text measured or drawn before is drawn as a text shaped afresh (each
// in a thread of its own, where nothing was kept), in each font and
// spacing, even right after the same text in another one.
TEST(GdiText, TextsDrawnAgainMatchFreshOnes) {
    struct Variant {
        int height, underline, strike, extra;
    };
    const Variant variants[] = {{-13, 0, 0, 0}, {-13, 1, 0, 0}, {-13, 0, 1, 0}, {-13, 0, 0, 3}, {-16, 0, 0, 0}};
    const char* texts[] = {"12.5", "Cabinet 7 high"};
    constexpr int kW = 120, kH = 24;
    // Draws the text in variant v and returns all the pixels. With measure_others set, it first
    // measures the text in each of the variants, so that anything kept from another font or
    // spacing could be picked up by mistake.
    auto draw = [&](const Variant& v, const char* text, bool measure_others) {
        Canvas c(kW, kH);
        for (const Variant& o : variants) {  // the same text measured in every variant, then drawn elsewhere
            if (!measure_others) break;
            HFONT f = CreateFont(o.height, 0, 0, 0, FW_NORMAL, 0, o.underline, o.strike, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
            HGDIOBJ old = SelectObject(c.dc, f);
            SetTextCharacterExtra(c.dc, o.extra);
            SIZE size;
            GetTextExtentPoint32(c.dc, text, static_cast<int>(std::strlen(text)), &size);
            // Compares addresses, so v has to be an element of variants and not a copy. Its own
            // variant is also drawn once on another surface before the drawing that counts.
            if (&o == &v) {
                Canvas before(kW, kH);
                HGDIOBJ was = SelectObject(before.dc, f);
                SetTextCharacterExtra(before.dc, o.extra);
                TextOut(before.dc, 2, 2, text, static_cast<int>(std::strlen(text)));
                SelectObject(before.dc, was);
            }
            SelectObject(c.dc, old);
            DeleteObject(f);
        }
        HFONT f = CreateFont(v.height, 0, 0, 0, FW_NORMAL, 0, v.underline, v.strike, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(c.dc, f);
        SetTextCharacterExtra(c.dc, v.extra);
        SetBkMode(c.dc, TRANSPARENT);
        TextOut(c.dc, 2, 2, text, static_cast<int>(std::strlen(text)));
        SelectObject(c.dc, old);
        DeleteObject(f);
        std::vector<COLORREF> px;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px.push_back(c.at(x, y));
        return px;
    };
    std::vector<std::vector<COLORREF>> fresh;
    // Each thread is joined before the next one starts, so fresh is filled by one thread at a time
    // and in a fixed order: by text, then by variant.
    for (const char* t : texts)
        for (const Variant& v : variants) std::thread([&] { fresh.push_back(draw(v, t, false)); }).join();
    size_t i = 0;
    for (const char* t : texts)
        for (const Variant& v : variants) {
            SCOPED_TRACE(testing::Message() << t << " height " << v.height << " underline " << v.underline << " strike "
                                            << v.strike << " extra " << v.extra);
            // i counts through fresh in the order it was filled, so the loops here have to stay
            // nested the same way. Comparing as a bool keeps 2880 colours out of a failure
            // message.
            EXPECT_TRUE(draw(v, t, true) == fresh[i++]);
        }
}

TEST(GdiText, FontHeightsAndMetrics) {
    Canvas c(10, 10);
    // A negative height asks for the size of the letters without the internal leading, a positive
    // one for the height of the whole cell. Hence the two different sums checked below.
    HFONT em = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HFONT cell = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    TEXTMETRIC tm;
    SelectObject(c.dc, em);
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 20, 1);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means variable pitch
    char face[LF_FACESIZE];
    EXPECT_GT(GetTextFace(c.dc, sizeof face, face), 0);
    // The context reports the name that was asked for, even though a different installed font
    // draws the text.
    EXPECT_STREQ(face, "Times New Roman");
    SelectObject(c.dc, cell);
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    // A character width stretches the glyphs across.
    HFONT narrow = CreateFont(-20, 6, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "MS Sans Serif");
    HFONT wide = CreateFont(-20, 12, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "MS Sans Serif");
    SIZE a, b;
    SelectObject(c.dc, narrow);
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    GetTextExtentPoint32(c.dc, "Sample line", 11, &a);
    SelectObject(c.dc, wide);
    GetTextExtentPoint32(c.dc, "Sample line", 11, &b);
    // Twice the character width gives twice the text width, give or take 2 pixels of rounding,
    // while the height stays the same.
    EXPECT_NEAR(b.cx, 2 * a.cx, 2);
    EXPECT_EQ(a.cy, b.cy);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(narrow);
    DeleteObject(wide);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(em);
    DeleteObject(cell);
}

TEST(GdiText, FaceMappingPitchAndWeight) {
    Canvas c(10, 10);
    SIZE narrow, wide;
    SelectObject(c.dc, GetStockObject(ANSI_FIXED_FONT));
    GetTextExtentPoint32(c.dc, "iiii", 4, &narrow);
    GetTextExtentPoint32(c.dc, "WWWW", 4, &wide);
    // In a fixed-pitch font the narrowest and the widest letters advance equally; the variable
    // font below has to tell them apart.
    EXPECT_EQ(narrow.cx, wide.cx);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    // The flag works against its name: it is clear for a fixed pitch.
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SelectObject(c.dc, GetStockObject(ANSI_VAR_FONT));
    GetTextExtentPoint32(c.dc, "iiii", 4, &narrow);
    GetTextExtentPoint32(c.dc, "WWWW", 4, &wide);
    EXPECT_LT(narrow.cx, wide.cx);
    HFONT normal = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY,
                              FIXED_PITCH | FF_MODERN, "MS Sans Serif");
    HFONT bold = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, VARIABLE_PITCH, "MS Sans Serif");
    SIZE a, b;
    SelectObject(c.dc, normal);
    GetTextExtentPoint32(c.dc, "Refrigeration", 13, &a);
    SelectObject(c.dc, bold);
    GetTextExtentPoint32(c.dc, "Refrigeration", 13, &b);
    // Same size and face, so the difference in width comes from the weight.
    EXPECT_GT(b.cx, a.cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(normal);
    DeleteObject(bold);
    RASTERIZER_STATUS rs;
    ASSERT_TRUE(GetRasterizerCaps(&rs, sizeof rs));
    EXPECT_TRUE(rs.wFlags & TT_ENABLED);
}

TEST(GdiText, WindowsFacesMapToInstalledFonts) {
    Canvas c(10, 10);
    struct {
        // With an empty face name the pitch and family bits choose: fixed and modern give the mono
        // font, roman the serif one, and no hint at all the sans one.
        const char* face;
        int pitch;
        const char* family;
    } cases[] = {
        {"MS Sans Serif", 0, "Liberation Sans"},   {"Arial", 0, "Liberation Sans"},
        {"System", 0, "Liberation Sans"},          {"Times New Roman", 0, "Liberation Serif"},
        {"Roman", 0, "Liberation Serif"},          {"Courier New", 0, "Liberation Mono"},
        {"Courier", 0, "Liberation Mono"},         {"", FIXED_PITCH | FF_MODERN, "Liberation Mono"},
        {"", FF_ROMAN, "Liberation Serif"},        {"", 0, "Liberation Sans"},
    };
    for (const auto& t : cases) {
        HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, static_cast<DWORD>(t.pitch), t.face);
        SelectObject(c.dc, f);
        // Depends on the machine, since the Liberation and DejaVu fonts have to be installed for
        // these names to be found.
        EXPECT_EQ(zrm::gdi::resolved_family(c.dc), t.family) << t.face;
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // This stock font resolves to another mono family than the Courier names above.
    SelectObject(c.dc, GetStockObject(SYSTEM_FIXED_FONT));
    EXPECT_EQ(zrm::gdi::resolved_family(c.dc), "DejaVu Sans Mono");
    SelectObject(c.dc, GetStockObject(ANSI_VAR_FONT));
    EXPECT_EQ(zrm::gdi::resolved_family(c.dc), "Liberation Sans");
}

TEST(GdiText, Windows1252BytesReachPango) {
    // In this code page 0x80 is the euro sign, U+20AC. The three letters after it have the same
    // numbers in Unicode and only change into two bytes each.
    EXPECT_EQ(zrm::gdi::cp1252_to_utf8("\x80\xE6\xF8\xE5", 4), "\u20AC\u00E6\u00F8\u00E5");
    Canvas c(10, 10);
    SIZE euro, none;
    // A lone 0x80 is not valid UTF-8, while Pango expects UTF-8, so the byte has to be converted
    // on the way to be measured as a character.
    GetTextExtentPoint32(c.dc, "\x80", 1, &euro);
    GetTextExtentPoint32(c.dc, "", 0, &none);
    EXPECT_GT(euro.cx, 0);
    EXPECT_EQ(none.cx, 0);
}

TEST(GdiText, DrawTextLayout) {
    Canvas c(200, 100);
    HFONT f = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    SIZE ext;
    GetTextExtentPoint32(c.dc, "Compressor", 10, &ext);

    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT writes the needed size into the rectangle and returns the height. The empty
    // rectangle doesn't limit a single line.
    int h = DrawText(c.dc, "Compressor", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_NEAR(calc.right, ext.cx, 1);
    EXPECT_EQ(c.inked(0, 0, 200, 100), 0);  // measuring draws nothing

    RECT wrap{0, 0, 60, 0};
    // Five words in 60 pixels need at least three lines, and the width reported may not exceed the
    // box.
    int wh = DrawText(c.dc, "one two three four five", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(wh, 3 * tm.tmHeight);
    EXPECT_LE(wrap.right, 60);

    // Right alignment puts the ink against the right edge.
    RECT right{0, 0, 200, 20};
    DrawText(c.dc, "Compressor", -1, &right, DT_RIGHT | DT_SINGLELINE);
    // The text should start at 200 - cx; the 2 pixels are slack for blended edges.
    EXPECT_EQ(c.inked(0, 0, 200 - ext.cx - 2, 20), 0);
    EXPECT_GT(c.inked(200 - ext.cx, 0, 200, 20), 0);

    // Centred both ways, with the vertical offset reported.
    RECT mid{0, 30, 200, 70};
    int r = DrawText(c.dc, "Compressor", -1, &mid, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // With DT_VCENTER the result is measured from the top of the rectangle to the bottom of the
    // text. In a box of 40 rows, a text of 16 would give 12 + 16 = 28.
    EXPECT_NEAR(r, (40 - tm.tmHeight) / 2 + tm.tmHeight, 1);
    EXPECT_EQ(c.inked(0, 30, 100 - ext.cx / 2 - 2, 70), 0);
    EXPECT_GT(c.inked(100 - ext.cx / 2, 30, 100 + ext.cx / 2, 70), 0);

    // An ellipsis keeps a long text inside a narrow box; clipping stops the rest.
    RECT narrow{0, 80, 50, 100};
    DrawText(c.dc, "Compressor Compressor", -1, &narrow, DT_END_ELLIPSIS | DT_SINGLELINE);
    EXPECT_GT(c.inked(0, 80, 50, 100), 0);
    EXPECT_EQ(c.inked(50, 80, 200, 100), 0);

    // "&&" is one ampersand; a single "&" disappears.
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    DrawText(c.dc, "A&&B", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(c.dc, "A&B", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    // The first shows as three characters and the second as two, so the first has to be wider.
    EXPECT_GT(a.right, b.right);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// A text measured with GetTextExtentPoint32 fits a box of that width in DrawText:
// one line when wrapping, the same width from DT_CALCRECT, every word drawn.
TEST(GdiText, DrawTextFillsTheWidthTheTextMeasures) {
    struct Case {
        const char* text;
        int height;
        const char* face;
    } cases[] = {
        {"Hello World", -12, "Arial"},     {"Hello World", -13, "Arial"},    {"Hello World", -16, "Times New Roman"},
        {"Compressor 1 on", -11, "Arial"}, {"Suction pressure", -15, "MS Sans Serif"},
        {"Alarm acknowledged", -13, "Courier New"}, {"Evaporator fan", -17, "Tahoma"},
    };
    for (const Case& k : cases) {
        Canvas c(300, 80);
        HFONT f = CreateFont(k.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, k.face);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        TEXTMETRIC tm;
        GetTextMetrics(c.dc, &tm);
        SIZE ext;
        GetTextExtentPoint32(c.dc, k.text, static_cast<int>(std::strlen(k.text)), &ext);
        RECT calc{0, 0, 0, 0};
        DrawText(c.dc, k.text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
        // Both ways of measuring have to agree to the pixel; a difference of one would already
        // make the wrapping below fail.
        EXPECT_EQ(calc.right, ext.cx) << k.text << " " << k.height << " " << k.face;
        // The box is exactly as wide as the text. If DrawText thought the text any wider, the last
        // word would move to a second line and the height would double.
        RECT wrap{0, 0, ext.cx, 0};
        EXPECT_EQ(DrawText(c.dc, k.text, -1, &wrap, DT_WORDBREAK | DT_CALCRECT), tm.tmHeight) << k.text << " " << k.height;
        EXPECT_EQ(wrap.right, ext.cx) << k.text << " " << k.height << " " << k.face;
        // Drawn in the rectangle DT_CALCRECT gave: one line, ink up to its last word.
        DrawText(c.dc, k.text, -1, &wrap, DT_WORDBREAK);
        EXPECT_EQ(c.inked(0, tm.tmHeight, 300, 80), 0) << k.text << " " << k.height << " " << k.face;
        // The last quarter of the width lies within the end of the text, so ink there shows that
        // the last word wasn't dropped.
        EXPECT_GT(c.inked(ext.cx * 3 / 4, 0, ext.cx, tm.tmHeight), 0) << k.text << " " << k.height << " " << k.face;
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

// Tabs without stops of their own: every 8 average characters (tmAveCharWidth) in
// TabbedTextOut and DrawText alike; DT_TABSTOP sets another count.
TEST(GdiText, DefaultTabStopsAgreeBetweenTabbedTextOutAndDrawText) {
    for (int height : {-11, -13, -16}) {
        HFONT f = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        // Runs the drawing on a fresh canvas and returns the first column that holds ink, or -1 if
        // there is none. The font is taken out again each time, so it can be deleted after the
        // last use.
        auto first_ink = [&](const std::function<void(HDC)>& draw) {
            Canvas c(400, 30);
            SelectObject(c.dc, f);
            SetBkMode(c.dc, TRANSPARENT);
            draw(c.dc);
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
            for (int x = 0; x < 400; ++x)
                if (c.inked(x, 0, x + 1, 30)) return x;
            return -1;
        };
        Canvas m(10, 10);
        SelectObject(m.dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(m.dc, &tm);
        SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
        // An H drawn at 0 doesn't have its ink at column 0 exactly. Subtracting this column leaves
        // the pure distance of the tab.
        int plain = first_ink([](HDC dc) { TextOut(dc, 0, 0, "H", 1); });
        int tabbed = first_ink([](HDC dc) { TabbedTextOut(dc, 0, 0, "\tH", 2, 0, nullptr, 0); });
        int drawn = first_ink([](HDC dc) {
            RECT r{0, 0, 400, 30};
            DrawText(dc, "\tH", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
        });
        int four = first_ink([](HDC dc) {
            RECT r{0, 0, 400, 30};
            // DT_TABSTOP reads the number of characters per tab from bits 8 to 15 of the format,
            // which is why 4 is shifted by 8.
            DrawText(dc, "\tH", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
        });
        EXPECT_EQ(tabbed - plain, 8 * tm.tmAveCharWidth) << height;
        EXPECT_EQ(drawn, tabbed) << height;
        EXPECT_EQ(four - plain, 4 * tm.tmAveCharWidth) << height;
        DeleteObject(f);
    }
}

TEST(GdiText, TabbedTextOutUsesTabStops) {
    Canvas c(300, 30);
    SetBkMode(c.dc, TRANSPARENT);
    INT tabs[1] = {100};
    // One stop at 100: the b starts there, however wide the a is.
    LONG r = TabbedTextOut(c.dc, 0, 0, "a\tb", 3, 1, tabs, 0);
    SIZE b;
    GetTextExtentPoint32(c.dc, "b", 1, &b);
    // The low word is the width of the whole line including the gap, so 100 plus the width of the
    // b.
    EXPECT_EQ(LOWORD(r), 100 + b.cx);
    EXPECT_GT(c.inked(100, 0, 100 + b.cx + 1, 30), 0);
    EXPECT_EQ(c.inked(40, 0, 99, 30), 0);
    // Measuring without drawing has to use the same stops and give the same width.
    EXPECT_EQ(LOWORD(GetTabbedTextExtent(c.dc, "a\tb", 3, 1, tabs)), 100 + b.cx);
}

TEST(GdiObjects, StockSysColoursAndGetObject) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    // Two names for one system colour, which share a single brush handle.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_3DFACE));
    LOGBRUSH lb;
    ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
    HPEN pen = CreatePen(PS_DASH, 0, kRed);
    LOGPEN lp;
    GetObject(pen, sizeof lp, &lp);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnColor, kRed);
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfEscapement = 900;
    std::strcpy(lf.lfFaceName, "Courier New");
    HFONT f = CreateFontIndirect(&lf);
    LOGFONT back;
    GetObject(f, sizeof back, &back);
    EXPECT_EQ(back.lfEscapement, 900);
    EXPECT_STREQ(back.lfFaceName, "Courier New");
    // A deleted handle is no longer an object.
    EXPECT_TRUE(DeleteObject(pen));
    // A type of 0 means the handle is no longer known, so the second DeleteObject has to report
    // failure and not free anything twice.
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_FALSE(DeleteObject(pen));
    DeleteObject(f);
}

TEST(GdiObjects, DeletingASelectedObjectKeepsTheContextWorking) {
    Canvas c(20, 20);
    HBRUSH b = CreateSolidBrush(kRed);
    SelectObject(c.dc, b);
    // The call succeeds although the context still uses the brush. The painting after it shows
    // that the brush stays usable until another one is selected.
    EXPECT_TRUE(DeleteObject(b));
    PatBlt(c.dc, 0, 0, 5, 5, PATCOPY);
    EXPECT_EQ(c.at(1, 1), kRed);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));  // now released
}

TEST(GdiDc, DeviceCapsAndSaveRestore) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    // Displays with more than 256 colours report -1 in place of a count.
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT);
    HDC mem = CreateCompatibleDC(screen);
    EXPECT_EQ(GetObjectType(mem), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);  // its first bitmap is 1x1 monochrome
    SetTextColor(mem, kRed);
    // The first saved state holds red text and the default mapping, the second one blue text and
    // metric units.
    int one = SaveDC(mem);
    SetTextColor(mem, kBlue);
    SetMapMode(mem, MM_LOMETRIC);
    int two = SaveDC(mem);
    EXPECT_EQ(two, one + 1);
    SetTextColor(mem, kBlack);
    // A negative number counts back from the latest save, so -1 brings back the second state and
    // removes it from the stack.
    EXPECT_TRUE(RestoreDC(mem, -1));
    EXPECT_EQ(GetTextColor(mem), kBlue);
    // A positive number names a level. Restoring it discards that level too, which is why the same
    // call fails below.
    EXPECT_TRUE(RestoreDC(mem, one));
    EXPECT_EQ(GetTextColor(mem), kRed);
    EXPECT_EQ(GetMapMode(mem), MM_TEXT);
    EXPECT_FALSE(RestoreDC(mem, one));  // already popped
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(GdiDc, ChildContextDrawsInsideItsRectangle) {
    Canvas parent(100, 100);
    HDC child = zrm::gdi::create_child_dc(parent.dc, 20, 30, 40, 20);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDeviceCaps(child, HORZRES), 40);
    // Far larger than the child on every side, so the exact 40 * 20 pixels below prove the
    // clipping and not the rectangle.
    RECT all{-50, -50, 500, 500};
    FillRect(child, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(parent.inked(0, 0, 100, 100), 40 * 20);
    EXPECT_EQ(parent.at(20, 30), kBlack);
    EXPECT_EQ(parent.at(59, 49), kBlack);
    EXPECT_EQ(parent.at(60, 49), kWhite);
    SetPixel(child, 0, 0, kRed);  // child coordinates start at its corner
    EXPECT_EQ(parent.at(20, 30), kRed);
    EXPECT_EQ(GetPixel(child, 0, 0), kRed);
    // Goes before the parent, whose surface it draws on and whose canvas is released at the end of
    // the test.
    DeleteDC(child);
}

TEST(GdiDc, PlainControlsShowTheirState) {
    using zrm::gdi::PlainControl;
    Canvas c(300, 200);
    RECT all{0, 0, 300, 200};
    FillRect(c.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    auto draw = [&](PlainControl k, RECT r, zrm::gdi::PlainControlState st) { zrm::gdi::draw_plain_control(c.dc, k, r, st); };
    // Builds the state for controls with a caption; the fields it doesn't name keep their
    // defaults.
    auto st = [](const char* text, bool checked = false, bool enabled = true) {
        zrm::gdi::PlainControlState s;
        s.text = text;
        s.checked = checked;
        s.enabled = enabled;
        return s;
    };
    draw(PlainControl::GroupBox, {5, 5, 150, 110}, st("Cabinet"));
    draw(PlainControl::CheckBox, {15, 25, 140, 41}, st("Defrost", true));
    draw(PlainControl::CheckBox, {15, 45, 140, 61}, st("Alarm"));
    draw(PlainControl::RadioButton, {15, 65, 140, 81}, st("Celsius", true));
    draw(PlainControl::Edit, {15, 85, 140, 105}, st("-18,5"));
    zrm::gdi::PlainControlState list;
    list.items = {"Unit 1", "Unit 2", "Unit 3"};
    // Counts from 0, so this is the second row, Unit 2.
    list.selected = 1;
    draw(PlainControl::ListBox, {160, 5, 295, 70}, list);
    list.selected = 2;
    draw(PlainControl::ComboBox, {160, 80, 295, 100}, list);
    zrm::gdi::PlainControlState half;
    half.pos = 50;
    draw(PlainControl::Progress, {160, 110, 295, 125}, half);
    draw(PlainControl::DefaultButton, {60, 160, 135, 183}, st("OK"));
    draw(PlainControl::Button, {160, 160, 235, 183}, st("Cancel", false, false));
    // Counts pure black pixels only, which leaves out the grey and white parts of a control's
    // frame.
    auto dark = [&](int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += c.at(x, y) == kBlack;
        return n;
    };
    // The checked box holds a mark, the other one does not.
    EXPECT_GT(dark(17, 29, 26, 38), 5);
    EXPECT_EQ(dark(17, 49, 26, 58), 0);
    // The selected list row and the progress bar's first half are highlighted.
    TEXTMETRIC tm;
    // The row positions below are computed from this font's height, so it must be the font the
    // list is drawn with.
    SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetrics(c.dc, &tm);
    // Rows start at y = 7, 2 pixels inside the box, so this is the middle of the second row.
    // Column 290 lies to the right of the text, where only the row's background shows.
    EXPECT_EQ(c.at(290, 7 + tm.tmHeight + tm.tmHeight / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(c.at(290, 7 + tm.tmHeight / 2), GetSysColor(COLOR_HIGHLIGHT));
    // The bar runs from 160 to 295 with its middle near 227; column 180 lies in the filled half
    // and 280 in the empty one.
    EXPECT_EQ(c.at(180, 117), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(c.at(280, 117), GetSysColor(COLOR_BTNFACE));
    // Texts are there: the edit's value and the buttons' captions.
    EXPECT_GT(c.inked(18, 88, 60, 102), 0);
    EXPECT_GT(dark(60, 160, 135, 183), 40);  // OK: frame and caption
    char tmpl[] = "/tmp/zrm_dialogXXXXXX";
    // Only reserves a unique name. The file is closed at once, and write_png then writes to it by
    // name.
    int fd = mkstemp(tmpl);
    close(fd);
    ASSERT_TRUE(zrm::gdi::write_png(c.dc, tmpl));
    std::string out;
    // Lets the file command judge the output independently, so that command has to be installed
    // where the test runs.
    FILE* p = popen(("file -b " + std::string(tmpl)).c_str(), "r");
    char buf[256] = {};
    out.assign(buf, fread(buf, 1, sizeof buf - 1, p));
    pclose(p);
    EXPECT_NE(out.find("PNG image data, 300 x 200"), std::string::npos) << out;
    std::remove(tmpl);
}

TEST(GdiDc, MulDivRoundsAndGuards) {
    struct {
        int a, b, c, want;
    } cases[] = {
        {10, 3, 4, 8}, {-10, 3, 4, -8}, {10, -3, 4, -8}, {7, 1, 2, 4}, {8, 96, 72, 11},
        {1, 1, 0, -1}, {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {-9, 1, -2, 5},
    };
    for (const auto& t : cases) EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.want) << t.a << "*" << t.b << "/" << t.c;
}

TEST(GdiDc, PngFromMemoryDcIsReadableByFile) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made to match the screen and not mem, which would give a monochrome bitmap.
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 32);
    HGDIOBJ old = SelectObject(mem, bm);
    PatBlt(mem, 0, 0, 64, 32, WHITENESS);
    Ellipse(mem, 4, 4, 60, 28);
    char tmpl[] = "/tmp/zrm_gdi_pngXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    // mkstemp wants the X's at the very end of the name, so the extension is added afterwards by
    // renaming the file.
    std::string path = std::string(tmpl) + ".png";
    std::rename(tmpl, path.c_str());
    ASSERT_TRUE(zrm::gdi::write_png(mem, path));
    std::string cmd = "file -b '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256] = {};
    // Reads one byte less than the buffer holds, and n gives the real length of the answer.
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    std::string out(buf, n);
    EXPECT_NE(out.find("PNG image data, 64 x 32"), std::string::npos) << out;
    std::remove(path.c_str());
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace
