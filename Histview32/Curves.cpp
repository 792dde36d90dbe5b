// The curves, their point markers and numbers, and the legend of a graph.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GlobalStruct.h"
#include "GraphPaint.h"
#include "LogLoader.h"
#include "Period.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZRTBRUG.h"

// Carries a result from screen to print: the screen drawing sets a curve's entry and clears it
// once the curve has a usable point inside the band. Printing skips the number of a curve whose
// entry is still set.
bool CurveLabelPending[MAX_CURVES] = {};
int g_PrintMargins[4] = {};

namespace {

int Width(HDC dc, const char* text) { return LOWORD(GetTextSize(dc, text, static_cast<int>(std::strlen(text)))); }

// The buffer has one byte more than size for the terminator, and the string is then cut to the
// text really loaded.
std::string Txt(int id, int size = 64) {
    std::string s(static_cast<size_t>(size) + 1, '\0');
    LoadTextString(g_MainWindow, nullptr, id, s.data(), size + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The custom text wins if it is not empty and the option asks for it; with orMode a nonzero
// TeskZRMmMode is enough as well. Otherwise szParText is used.
const char* ParameterText(const GraphData* g, const CurveInfo& c, bool orMode) {
    const bool custom = (g->dwOption & OPT_TEXT_CUSTOM) || (orMode && TeskZRMmMode() != 0);
    return c.szParDefText[0] && custom ? c.szParDefText : c.szParText;
}

// Limits far-off points. With yHigh 400, a y of 12000 becomes 400 when autoScale is set and 9999
// when it is not; values within 9999 either way pass unchanged, even outside the band.
int ClampY(int y, int yHigh, int yLow, bool autoScale) {
    if (y > 9999) return autoScale ? yHigh : 9999;
    if (y < -9999) return autoScale ? yLow : -9999;
    return y;
}

// The collected points of one curve and what the screen drawing needs of them.
struct Geometry {
    float timeScale, valueScale;
    bool autoScale;
};

// Callers must rule out end == start and maximum == minimum first, as both differences are
// divisors here.
Geometry GeometryOf(const CurveArea& a, int32_t start, int32_t end, double minimum, double maximum,
                    const GraphData* g) {
    Geometry r{};
    // The subtraction is widened to 64 bits so that distant 32-bit times cannot overflow. An area
    // 900 wide over 3600 seconds gives 0.25 a second, so a sample 1800 seconds after the start
    // lies 450 right of the left edge.
    r.timeScale = static_cast<float>(a.right - a.left) / static_cast<float>(static_cast<int64_t>(end) - start);
    r.valueScale = static_cast<float>(a.top - a.bandBottom) / static_cast<float>(maximum - minimum);
    r.autoScale = ZoomState == 0 && !(g->dwOption & OPT_MANUAL_SCALE);
    return r;
}

}  // namespace

// Curve c uses palette entry c + 1. On the screen the second palette goes with background setting
// 2, the black one. Print uses the first palette, and print mode 2 makes the curves black while
// the legend keeps its colours.
COLORREF CurveColour(const GraphData* g, int c, int print, bool legend) {
    const bool colour = (g->dwOption & OPT_COLOUR) != 0;
    if (!print) {
        if (!colour) return g->crForeground;
        return CurveColors[HistviewInt("iBackgroundColor", 0) == 2 ? 1 : 0][c + 1];
    }
    if (legend) return colour ? CurveColors[0][c + 1] : RGB(0, 0, 0);
    return colour && print != 2 ? CurveColors[0][c + 1] : RGB(0, 0, 0);
}

// Marks a curve that stops short of the right edge. The text alignment is restored, but the text
// colour is left black, so callers set their own before writing.
void DrawCutMark(HDC dc, int x, int y, int c, const GraphData* g, int print) {
    SetTextColor(dc, CurveColour(g, c, print, false));
    UINT old = SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOut(dc, x, y, "->", 2);
    SetTextAlign(dc, old);
    SetTextColor(dc, RGB(0, 0, 0));
}

void DrawPointMarkers(HDC dc, const POINT* points, int count, const GraphData* g) {
    if (g->wPointStyle == 0) return;
    // Filling with the background colour makes the circles look hollow where they cover the curve.
    HBRUSH brush = CreateSolidBrush(g->crBackground);
    HGDIOBJ old = SelectObject(dc, brush);
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x, y = points[i].y;
        if (g->wPointStyle == 1) {
            MoveToEx(dc, x, y - 3, nullptr);
            // LineTo leaves out its end pixel, so y + 4 draws down to y + 3 and the stroke is even
            // around the point.
            LineTo(dc, x, y + 4);
            MoveToEx(dc, x, y, nullptr);
        } else if (g->wPointStyle == 2) {
            Ellipse(dc, x - 2, y - 3, x + 2, y + 2);
        }
    }
    // SelectObject puts the old brush back and returns ours, which must not be deleted while it is
    // still selected.
    DeleteObject(SelectObject(dc, old));
}

void DrawPrintMarker(HDC dc, int x, int y, const GraphData* g) {
    // The integer division comes first: 600 dots per inch give 12, 300 give 6, and anything below
    // 100 gives 0.
    const int s = (GetDeviceCaps(dc, LOGPIXELSY) / 100) * 2;
    if (g->wPointStyle == 1) {
        MoveToEx(dc, x, y - s, nullptr);
        LineTo(dc, x, y + s);
        // DrawCurvesPrint goes on with LineTo from the current position, so the marker must leave
        // it on the sample. Ellipse does not move it.
        MoveToEx(dc, x, y, nullptr);
    } else if (g->wPointStyle == 2) {
        Ellipse(dc, x - s, y - s, x + s, y + s);
    }
}

// Writes the two-digit number of curve c on its line, at or after *labelX. That position is passed
// on from curve to curve, which spreads the numbers along the graph. It is put back to its entry
// value when no suitable segment is found.
void DrawCurveNumbers(HDC dc, int c, int right, int yHigh, int yLow, int left, int* labelX, int count,
                      const POINT* pts, const TEXTMETRIC* tm, int print) {
    UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    auto inBand = [&](int i) { return pts[i].y >= yLow && pts[i].y <= yHigh; };
    if (!print) CurveLabelPending[c] = true;
    const int entry = *labelX;
    // The lambda lets the search give up early while the alignment is still restored afterwards.
    [&] {
        if (print && CurveLabelPending[c]) return;
        int first = -1;
        for (int i = 0; i < count; ++i)
            if (inBand(i)) {
                first = i;
                break;
            }
        // A segment needs two points, so a curve with no point in the band, or just its last one,
        // gets no number.
        if (first < 0 || first == count - 1) return;
        if (!print) CurveLabelPending[c] = false;
        if (*labelX < pts[first].x) *labelX = pts[first].x;
        // Finds the segment whose x range contains the wanted position; from there the search
        // moves on to a point inside the band.
        int seg = 0;
        while (seg < count - 2 && !(pts[seg].x <= *labelX && *labelX <= pts[seg + 1].x)) ++seg;
        int from = seg;
        while (from < count - 1 && !inBand(from)) ++from;
        if (from >= count - 1) {
            *labelX = entry;
            return;
        }
        if (from != seg) *labelX = pts[from].x;
        const POINT a = pts[from], b = pts[from + 1];
        // A segment reaching outside the frame is not labelled, and the next curve starts from the
        // same position.
        if (a.x < left || b.x > right) {
            *labelX = entry;
            return;
        }
        if (*labelX > pts[count - 1].x) *labelX = pts[count - 1].x;
        // Interpolates on the segment. From (100, 50) to (200, 90) with *labelX 125, y is 50 + 40
        // * 25 / 100 = 60. A vertical segment takes its first y, which avoids dividing by zero.
        int y = b.x == a.x ? a.y : a.y + static_cast<int>(static_cast<int64_t>(b.y - a.y) * (*labelX - a.x) / (b.x - a.x));
        // Leaves room for the text height at yHigh. The yLow limit comes second and wins if the
        // band is lower than the text.
        if (y > yHigh - tm->tmHeight) y = yHigh - tm->tmHeight;
        if (y < yLow) y = yLow;
        char text[16];
        std::snprintf(text, sizeof text, "%02i", c + 1);
        const int w = LOWORD(GetTextSize(dc, "00000", 5));
        // Five digits' width is kept free at the right edge. The same width is the step to the
        // next curve's number, halved in print.
        if (*labelX > right - w) *labelX = right - w;
        TextOut(dc, *labelX, y, text, 2);
        *labelX += print ? w / 2 : w;
    }();
    SetTextAlign(dc, oldAlign);
}

// Turns each curve's samples into points, draws them as one polyline and adds number, cut mark and
// markers. While zoomed it also refills the zoom minimum, maximum and average that DrawLegend
// shows, so the legend must be drawn afterwards to match.
void DrawCurvesScreen(HDC dc, const CurveArea& a, int32_t start, int32_t end, double minimum, double maximum,
                      GraphData* g, const std::vector<SampleRow>* samples, const TEXTMETRIC* tm) {
    // Either equality would make GeometryOf divide by zero.
    if (end == start || maximum == minimum) return;
    HWND focus = GetFocus();
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    std::unique_ptr<POINT[]> points(new (std::nothrow) POINT[MAX_SAMPLES]);
    if (!points) return;
    const Geometry geo = GeometryOf(a, start, end, minimum, maximum, g);
    int labelX = a.left;
    for (int c = 0; c < MAX_CURVES; ++c) {
        CurveInfo& info = g->Curve[c];
        // Extreme start values, so that the first counted sample replaces both.
        info.flZoomMin = FLT_MAX;
        info.flZoomMax = -FLT_MAX;
        info.flZoomAvg = 0;
        if (info.wCount == 0) continue;
        HPEN pen = CreatePen(PenStyles[c + 1], 1, CurveColour(g, c, 0, false));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        int n = 0, zoomCount = 0;
        double sum = 0;
        for (int i = 0; i < info.wCount && i < static_cast<int>(samples->size()) && n < MAX_SAMPLES; ++i) {
            const SampleRow& r = (*samples)[i];
            const int x = a.left + static_cast<int>((r.tTime[c] - start) * geo.timeScale);
            // The conversion to int cuts toward zero, so a sample less than one unit before the
            // left edge still counts as lying on it.
            if (x < a.left) continue;
            // Stopping here relies on the sample times of a curve ascending.
            if (x > a.right) break;
            const int raw = ValueToY(r.flValue[c], minimum, geo.valueScale, a.yHigh, a.yLow, a.bandBottom, g->dwOption);
            // The unclamped y decides, so a sample outside the visible band does not enter the
            // zoom figures even if clamping moves it to the edge.
            if (ZoomState != 0 && raw >= a.yLow && raw <= a.yHigh) {
                const float v = r.flValue[c];
                if (v < info.flZoomMin) info.flZoomMin = v;
                if (v > info.flZoomMax) info.flZoomMax = v;
                sum += v;
                ++zoomCount;
            }
            points[n++] = POINT{x, ClampY(raw, a.yHigh, a.yLow, geo.autoScale)};
        }
        if (n > 0) Polyline(dc, points.get(), n);
        if (ZoomState != 0) {
            // A start value still in place means no sample fell inside the band; the legend then
            // gets 0.
            if (info.flZoomMin == FLT_MAX) info.flZoomMin = 0;
            if (info.flZoomMax == -FLT_MAX) info.flZoomMax = 0;
            // With no sample the sum is 0 and with one it is the value itself, so the division is
            // needed from two samples on.
            info.flZoomAvg = static_cast<float>(zoomCount > 1 ? sum / zoomCount : sum);
        }
        // Without colours the curves are told apart by their numbers.
        if (!(g->dwOption & OPT_COLOUR)) DrawCurveNumbers(dc, c, a.right, a.yHigh, a.yLow, a.left, &labelX, n, points.get(), tm, 0);
        if ((info.byFlags & 1) && n > 0 && points[n - 1].x < a.right)
            DrawCutMark(dc, points[n - 1].x, points[n - 1].y, c, g, 0);
        // Comes after the polyline so that the filled circles lie on top of it.
        DrawPointMarkers(dc, points.get(), n, g);
        DeleteObject(SelectObject(dc, oldPen));
    }
    SetCursor(cursor);
    if (focus) SetFocus(focus);
}

// Prints each curve segment by segment and cuts it at the band edges itself, instead of using one
// polyline as the screen does. The device's current position carries the line from one sample to
// the next, so the order of MoveToEx, LineTo and marker calls matters. The points array is kept
// for the number and the cut mark.
void DrawCurvesPrint(HDC dc, const CurveArea& a, int32_t start, int32_t end, double minimum, double maximum,
                     GraphData* g, const std::vector<SampleRow>* samples, const TEXTMETRIC* tm, int print) {
    if (end == start || maximum == minimum) return;
    std::unique_ptr<POINT[]> points(new (std::nothrow) POINT[MAX_SAMPLES]);
    if (!points) return;
    const Geometry geo = GeometryOf(a, start, end, minimum, maximum, g);
    const int penWidth = HistviewInt("PenWidth", 2);
    int labelX = a.left;
    auto inBand = [&](int y) { return y >= a.yLow && y <= a.yHigh; };
    // The limit values from ClampY pass through unchanged; other points outside the band are moved
    // to the nearer edge.
    auto clampEdge = [&](int y) {
        if (y == 9999 || y == -9999) return y;
        return y < a.yLow ? a.yLow : y > a.yHigh ? a.yHigh : y;
    };
    for (int c = 0; c < MAX_CURVES; ++c) {
        const CurveInfo& info = g->Curve[c];
        if (info.wCount == 0) continue;
        HPEN pen = CreatePen(PenStyles[c + 1], penWidth, CurveColour(g, c, print, false));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int total = info.wCount < static_cast<int>(samples->size()) ? info.wCount : static_cast<int>(samples->size());
        auto pointOf = [&](int i) {
            const SampleRow& r = (*samples)[i];
            const int x = a.left + static_cast<int>((r.tTime[c] - start) * geo.timeScale);
            const int y = ClampY(ValueToY(r.flValue[c], minimum, geo.valueScale, a.yHigh, a.yLow, a.bandBottom, g->dwOption),
                                 a.yHigh, a.yLow, geo.autoScale);
            return POINT{x, y};
        };
        int n = 0;
        bool havePrevious = false;
        POINT previous{};
        for (int i = 0; i < total && n < MAX_SAMPLES; ++i) {
            POINT p = pointOf(i);
            if (p.x < a.left) continue;
            if (p.x > a.right) break;
            if (n == 0) {
                // The first point has no line leading to it, so it is simply pulled to the band
                // edge and the drawing starts there.
                p.y = clampEdge(p.y);
                if (inBand(p.y)) DrawPrintMarker(dc, p.x, p.y, g);
                MoveToEx(dc, p.x, p.y, nullptr);
                points[n++] = p;
            } else if (inBand(p.y) || !havePrevious) {
                // After a sample outside the band the line starts at the re-entry point that the
                // previous round moved to.
                LineTo(dc, p.x, p.y);
                DrawPrintMarker(dc, p.x, p.y, g);
                points[n++] = p;
            } else {
                const POINT prev{previous.x, clampEdge(previous.y)};
                const POINT cur = p;  // the crossing is found from where the sample really lies
                // The sample lies outside the band here, and this is the edge it lies beyond.
                const int edge = p.y >= a.yHigh ? a.yHigh : a.yLow;
                // The x where the line from the previous point meets the edge. From (100, 300) to
                // (200, 500) with the edge at 400 it is 100 + 100 * 100 / 200 = 150. Equal y
                // values would divide by zero and take the sample's own x.
                const int enter =
                    cur.y != prev.y ? prev.x + static_cast<int>(static_cast<int64_t>(edge - prev.y) * (cur.x - prev.x) /
                                                                (cur.y - prev.y))
                                    : cur.x;
                const bool prevInside = inBand(previous.y);
                // Two neighbouring samples on opposite sides of the band still need a line right
                // across it; two on the same side draw nothing.
                const bool jump = (previous.y < a.yLow && p.y > a.yHigh) || (previous.y > a.yHigh && p.y < a.yLow);
                if ((prevInside || jump) && enter >= a.left && enter <= a.right) LineTo(dc, enter, edge);
                // Looks one sample ahead and moves to where the line comes back over the edge.
                // From (200, 500) to (300, 300) with the edge at 400 that is x = 250. The last
                // sample has no successor, so nothing is prepared.
                if (i + 1 < total) {
                    const POINT next = pointOf(i + 1);
                    const POINT nx{next.x, clampEdge(next.y)};
                    const int leave = nx.y != cur.y ? cur.x + static_cast<int>(static_cast<int64_t>(edge - cur.y) *
                                                                               (nx.x - cur.x) / (nx.y - cur.y))
                                                    : cur.x;
                    MoveToEx(dc, leave, edge, nullptr);
                }
                // Stores the crossing instead of the sample, so number and cut mark stay on the
                // visible line.
                points[n++] = POINT{enter, edge};
            }
            // Keeps the real y, not the edge, as the next round must know on which side the curve
            // was.
            previous = p;
            havePrevious = true;
        }
        if ((info.byFlags & 1) && n > 0 && points[n - 1].x < a.right)
            DrawCutMark(dc, points[n - 1].x, points[n - 1].y, c, g, print);
        if (!(g->dwOption & OPT_COLOUR))
            DrawCurveNumbers(dc, c, a.right, a.yHigh, a.yLow, a.left, &labelX, n, points.get(), tm, 1);
        DeleteObject(SelectObject(dc, oldPen));
    }
}

// Returns the number of curves with an address and fills w with the widest text of each column
// plus 1; w[5] is a text height. A column without text therefore has width 1. Unless print is set
// and dc is given, it measures on the main window's device context.
int MeasureLegend(HDC dc, const GraphData* g, uint16_t w[6], int print) {
    HDC use = dc;
    bool release = false;
    if (!print || !use) {
        use = GetDC(g_MainWindow);
        release = true;
    }
    int n = 0;
    {
        PointFont font(use);
        int m[6] = {};
        char text[256];
        auto take = [&](int i, const char* t) {
            const int x = Width(use, t);
            if (x > m[i]) m[i] = x;
        };
        for (const CurveInfo& c : g->Curve) {
            if (!c.szAddress[0]) continue;
            ++n;
            // The number is written with or without the address.
            std::snprintf(text, sizeof text, "[01] %s,", (g->dwOption & OPT_ADDRESS) ? c.szAddress : "");
            take(0, text);
            std::snprintf(text, sizeof text, "%-s,", c.szUnitName[0] ? c.szUnitName : c.szAddress);
            take(1, text);
            std::snprintf(text, sizeof text, "%s:%s,", c.szGroupName, ParameterText(g, c, true));
            take(2, text);
            // The widest number is measured instead of the real one, so the width does not depend
            // on the values. Without any offset the column stays at 1, which DrawLegend tests for.
            if (c.flOffset != 0) std::snprintf(text, sizeof text, "%11.1f,", 9999999.9);
            else text[0] = 0;
            take(3, text);
            if (g->dwOption & OPT_EXTENDED) {
                std::snprintf(text, sizeof text, "%11.1f,", 9999999.9);
                take(4, text);
            }
        }
        const std::string reduced = Txt(950, 21);
        m[5] = HIWORD(GetTextSize(use, reduced.c_str(), static_cast<int>(reduced.size())));
        for (int i = 0; i < 6; ++i) w[i] = static_cast<uint16_t>(m[i] + 1);
    }
    if (release) ReleaseDC(g_MainWindow, use);
    return n;
}

void DrawLegendHeading(HDC dc, int x, int textEnd, int y, int columnWidth, uint32_t option) {
    UINT old = SetTextAlign(dc, TA_LEFT | TA_TOP);
    std::string t = Txt(940);
    TextOut(dc, x, y, t.c_str(), static_cast<int>(t.size()));
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    // Counts the number columns used so far: the offset heading stands in the fourth column after
    // the three extended ones, or in the first without them.
    int k = 1;
    if (option & OPT_EXTENDED) {
        for (int id : {941, 942, 943}) {
            t = Txt(id);
            TextOut(dc, textEnd + k++ * columnWidth, y, t.c_str(), static_cast<int>(t.size()));
        }
    }
    if (option & OPT_OFFSET_COLUMN) {
        t = Txt(944);
        TextOut(dc, textEnd + k * columnWidth, y, t.c_str(), static_cast<int>(t.size()));
    }
    SetTextAlign(dc, old);
}

// With entries 300 wide and a width of 1000, three fit in a row, so 7 entries need 7 / 3 = 2 rows
// and one more for the rest.
int LegendRowCount(int entries, const uint16_t w[6], int width) {
    const int entry = w[0] + w[1] + w[2] + w[3] + 3 * w[4];
    if (entry > 0 && width > entry) {
        const int perRow = width / entry;
        return entries / perRow + (entries % perRow ? 1 : 0);
    }
    return entries;  // one entry per row when one is wider than the page
}

int PrintedLegendRows(HDC dc, const GraphData* g, int width, int* lineHeight) {
    uint16_t w[6] = {};
    const int n = MeasureLegend(dc, g, w, 1);
    PointFont font(dc);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    *lineHeight = tm.tmHeight;
    const int rows = LegendRowCount(n, w, width);
    // Even a graph without curves takes up one row, as in DrawLegend.
    return rows < 1 ? 1 : rows;
}

// Lays the entries out in columns of equal row count. On the screen the heading is at y0 and the
// entries follow at growing y. In print y runs the other way: with 3 rows the title is at y0 + 5 *
// h, the heading at y0 + 4 * h and the entries at 3, 2 and 1 * h.
void DrawLegend(HDC dc, HWND owner, int width, int y0, int x0, GraphData* g, int print, bool withTitle) {
    HDC use = dc;
    bool release = false;
    if (!print || !use) {
        use = GetDC(g_MainWindow);
        release = true;
    }
    // Created with new so that it can be deleted before the device context is released at the end.
    PointFont* font = new PointFont(use);
    TEXTMETRIC tm{};
    GetTextMetrics(use, &tm);
    const int h = tm.tmHeight;
    COLORREF oldBk = SetBkColor(use, g->crBackground);
    int oldMode = SetBkMode(use, print ? TRANSPARENT : OPAQUE);
    uint16_t w[6] = {};
    // Print is passed as 1 to measure on this very device context.
    const int n = MeasureLegend(use, g, w, 1);
    // Width 1 means no curve has an offset. The change is made in the graph block itself and
    // outlasts this call.
    if (w[3] <= 1) g->dwOption &= ~OPT_OFFSET_COLUMN;
    const int t = w[0] + w[1] + w[2], l = t + w[3], u = w[4];
    int rows = LegendRowCount(n, w, width);
    if (rows < 1) rows = 1;
    int line = print ? rows : 1;
    UINT oldAlign = SetTextAlign(use, TA_LEFT | TA_TOP);
    if (print && withTitle) TextOut(use, x0, y0 + (rows + 2) * h, g->szTitle, static_cast<int>(strnlen(g->szTitle, sizeof g->szTitle)));
    int x = x0, inColumn = 0;
    const bool zrsc = HistviewInt("DbSelect", 0) == 2;
    for (int c = 0; c < MAX_CURVES; ++c) {
        const CurveInfo& info = g->Curve[c];
        if (!info.szAddress[0]) continue;
        // The column is full: the next one starts to the right with its own heading.
        if (inColumn == rows) {
            x += l + 3 * u + 10;
            line = print ? rows : 1;
            inColumn = 0;
        }
        if (inColumn == 0) {
            SetTextColor(use, print ? RGB(0, 0, 0) : g->crForeground);
            DrawLegendHeading(use, x, x + t, print ? y0 + (rows + 1) * h : y0, u ? u : w[3], g->dwOption);
        }
        ++inColumn;
        char text[512];
        const char* address = (g->dwOption & OPT_ADDRESS) ? info.szAddress : "";
        const char* par = info.szParDefText[0] && (g->dwOption & OPT_TEXT_CUSTOM) ? info.szParDefText : info.szParText;
        if (zrsc)
            std::snprintf(text, sizeof text, "[%02d] %s,\t%-s:%-s", c + 1, address, info.szGroupName, par);
        else
            std::snprintf(text, sizeof text, "[%02d] %s,%s,\t%-s:%-s", c + 1, address,
                          info.szUnitName[0] ? info.szUnitName : info.szAddress, info.szGroupName, par);
        const int tabs[2] = {w[0], w[0] + w[1]};
        const int len = static_cast<int>(std::strlen(text));
        // An entry wider than the page ends the list with a message; the entries before it stay
        // drawn.
        if (LOWORD(GetTabbedTextExtent(use, text, len, 2, tabs)) > width) {
            ShowTextMessageCaption(owner, 911, 576, MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        SetTextColor(use, CurveColour(g, c, print, true));
        const int y = y0 + line * h;
        TabbedTextOut(use, x, y, text, len, 2, tabs, x);
        // Numbers are aligned by their right end; the alignment goes back to left below for the
        // next entry's text.
        SetTextAlign(use, TA_RIGHT | TA_TOP);
        if (g->dwOption & OPT_EXTENDED) {
            const bool zoomed = ZoomState != 0;
            const float v[3] = {zoomed ? info.flZoomMin : info.flMin, zoomed ? info.flZoomAvg : info.flAvg,
                                zoomed ? info.flZoomMax : info.flMax};
            bool big = false;
            // One value too large for the measured width switches all three to the short form:
            // 12345678 is written as 1e+07.
            for (float f : v) big = big || std::fabs(f) > 9999999.9;
            for (int k = 0; k < 3; ++k) {
                std::snprintf(text, sizeof text, big ? "%11.1g" : "%11.1f", static_cast<double>(v[k]));
                TextOut(use, x + t + (k + 1) * u, y, text, static_cast<int>(std::strlen(text)));
            }
        }
        if (info.flOffset != 0) {
            std::snprintf(text, sizeof text, "%11.1f", static_cast<double>(info.flOffset));
            TextOut(use, x + l + 3 * u, y, text, static_cast<int>(std::strlen(text)));
        }
        SetTextAlign(use, TA_LEFT | TA_TOP);
        line += print ? -1 : 1;
    }
    SetTextAlign(use, oldAlign);
    if (!print) {
        // Clears the strip left of the legend, as high as the heading and all rows.
        RECT r{0, 0, x0, (rows + 1) * h};
        HBRUSH b = CreateSolidBrush(g->crBackground);
        FillRect(use, &r, b);
        DeleteObject(b);
    }
    SetBkMode(use, oldMode);
    SetBkColor(use, oldBk);
    delete font;
    if (release) ReleaseDC(g_MainWindow, use);
}

// Writes the period to the minute; the seconds are always printed as 00. The kind picks one of the
// texts from number 81 on.
void PrintPeriodLine(HDC dc, int x, int y, int64_t start, int64_t end, int kind) {
    struct tm a {}, b {};
    BreakDownSeconds(start, &a);
    BreakDownSeconds(end, &b);
    char line[256];
    // struct tm counts years from 1900 and months from 0, hence the additions.
    std::snprintf(line, sizeof line, "%s: %s %04i-%02i-%02i %02i:%02i:00 -> %04i-%02i-%02i %02i:%02i:00",
                  Txt(80).c_str(), Txt(81 + kind).c_str(), a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour,
                  a.tm_min, b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min);
    UINT old = SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOut(dc, x, y, line, static_cast<int>(std::strlen(line)));
    SetTextAlign(dc, old);
}
