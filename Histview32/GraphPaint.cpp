/*
 * Paints the history graph with its axes, curves and legend, on the screen or on a printed page.
 * PaintGraph sets a coordinate system with y growing upwards, then finds the range, rounds it,
 * lays out the plot area and draws, in that order, as the steps build on each other's numbers. The
 * view limits persist between calls, so a zoomed view keeps them. The band flags are reset for
 * each paint and reserve strips for values without a finite place on the scale. The last screen
 * time axis is remembered, so RedrawTimeLabels can refresh the label strip alone.
 */
#include "GraphPaint.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "LogLoader.h"
#include "Period.h"

int32_t tViewStart = 0, tViewEnd = 0;
double dViewMin = 0, dViewMax = 1;
bool bHighBand = false, bLowBand = false;
int16_t wBandHeight = 25;
RECT PlotRect = {};
int16_t PrintTextLines = 3;
// While this is 0 the paint takes the period and the value limits afresh; with another value it
// keeps the limits already in the view variables.
uint16_t ZoomState = 0;
bool g_GraphPainted = false;
HWND g_XAxisWindow = nullptr;

// Tick distances in seconds. They must stay in ascending order, because PickTimeStep takes the
// first one that fits.
const int32_t TIME_STEPS[kTimeStepCount] = {
    1,      2,      5,       10,      30,      60,       120,      300,      600,      900,
    1800,   3600,   7200,    10800,   14400,   21600,    43200,    86400,    172800,   604800,
    1209600, 2419200, 4838400, 9676800, 19699200, 31536000, 63072000, 126144000, 252288000};

namespace {

// The arguments of the last time axis painted on the screen. The graph data is held as a copy, so
// a later redraw does not need the caller's pointer.
struct AxisCall {
    bool valid;
    int32_t start, end;
    int right, top, left, bottom, labelFlags;
    GraphData graph;
} g_lastAxis = {};

// Start value of the range search. If both limits still hold it afterwards, no finite sample was
// found.
constexpr double kSentinel = static_cast<double>(999999.9f);

HPEN MakePen(const GraphData* g, int print, int style) {
    return CreatePen(style, 1, print ? RGB(0, 0, 0) : g->crForeground);
}

int TextHeight(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return tm.tmHeight;
}

std::string Weekday(int wday) {
    char text[16] = {};
    LoadTextString(g_MainWindow, nullptr, 70 + wday, text, 11);
    return text;
}

bool Manual(const GraphData* g) { return (g->dwOption & OPT_MANUAL_SCALE) != 0; }

// Rounds down to a multiple of the step, so ticks fall on even clock times: 1000 with a step of
// 300 gives 900. Steps longer than a day leave the time as it is.
int64_t AlignedTick(int64_t t, int32_t step) { return step <= 86400 ? t / step * step : t; }

}  // namespace

// Returns the font that was selected before. The caller has to select it back and delete the new
// one, as PointFont does. The negative height asks for a character height without internal
// leading; 8 points at 96 dpi give -11.
HFONT SelectPointFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face) {
    HFONT f = CreateFont(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET,
                         0, 0, 0, static_cast<BYTE>(pitchAndFamily), face);
    return static_cast<HFONT>(SelectObject(dc, f));
}

PointFont::PointFont(HDC d) : dc(d), old(SelectPointFont(d, 8, 400, 2, g_DefaultFontFace)) {}
// Selecting the old font returns the one made by the constructor, which may be deleted only once
// it is out of the device context. The context must therefore outlive this object.
PointFont::~PointFont() { DeleteObject(SelectObject(dc, old)); }

// Packs the width into the low word and the height into the high word, each cut to 16 bits.
DWORD GetTextSize(HDC dc, const char* text, int length) {
    SIZE s{};
    GetTextExtentPoint32(dc, text, length, &s);
    return static_cast<DWORD>((s.cx & 0xFFFF) | (static_cast<DWORD>(s.cy & 0xFFFF) << 16));
}

static int TextWidth(HDC dc, const char* text) { return LOWORD(GetTextSize(dc, text, static_cast<int>(std::strlen(text)))); }

// Divides the range by the slots, scales the result down by tens to at most 0.1 and rounds it up
// to 0.02, 0.05 or 0.1 of that power. A range of 120 in 8 slots gives 15, scaled to 0.015 with k =
// 3, and so a step of 20. Small quotients are not scaled up, so the step is at least 0.02.
double PickValueStep(int slots, double minimum, double maximum, const GraphData* graph) {
    if (slots < 1) slots = 1;
    double d = (maximum - minimum) / slots;
    int k = 0;
    // The bound on k ends the loop even for an infinite range.
    while (d > 0.1 && k < 400) {
        d /= 10;
        ++k;
    }
    const double scale = std::pow(10.0, k);
    double step = d > 0.05 ? scale * 0.1 : d > 0.02 ? scale * 0.05 : scale * 0.02;
    // The step does not go below the graph's own resolution.
    if (graph && static_cast<double>(graph->flMinRes) > step) step = graph->flMinRes;
    return step;
}

const char* ValueLabelFormat(double step) {
    // The float constant widens to slightly more than 0.1, so a step of 0.1 still gets two
    // decimals.
    if (step <= static_cast<double>(0.1f)) return "%.2f";
    if (step <= 1) return "%.1f";
    return "%.7g";
}

void ComputeViewRange(int32_t* start, int32_t* end, double* minimum, double* maximum, const GraphData* graph,
                      const std::vector<SampleRow>* samples) {
    // A zoomed view keeps its limits and its time span.
    if (ZoomState != 0) return;
    // With manual scaling PaintGraph has already stored the limits, so the samples are not scanned
    // and the band flags stay off.
    if (!Manual(graph)) {
        *minimum = kSentinel;
        *maximum = -kSentinel;
        for (int c = 0; c < MAX_CURVES; ++c) {
            const int n = graph->Curve[c].wCount;
            for (int i = 0; i < n && i < static_cast<int>(samples->size()); ++i) {
                const double v = (*samples)[i].flValue[c];
                // Values at or beyond the float limits switch on a band and are kept out of the
                // range, which they would otherwise stretch until the other values became a flat
                // line.
                if (v >= FLT_MAX) bHighBand = true;
                if (v <= -FLT_MAX) bLowBand = true;
                if (std::fabs(v) < FLT_MAX) {
                    if (v < *minimum) *minimum = v;
                    if (v > *maximum) *maximum = v;
                }
            }
        }
    }
    if (*minimum == kSentinel && *maximum == -kSentinel) {
        *minimum = 0;
        *maximum = 1;
    }
    *start = static_cast<int32_t>(PeriodStart);
    *end = static_cast<int32_t>(PeriodEnd);
}

// Widens an automatic range to whole steps so that the axis ends on round numbers. With 10 slots,
// 3 to 97 gives a step of 10 and becomes 0 to 100. Manual limits are left as they were entered.
void RoundValueRange(double* minimum, double* maximum, int height, const TEXTMETRIC* tm, const GraphData* graph) {
    const int h = tm->tmHeight > 0 ? tm->tmHeight : 1;
    const double step = PickValueStep((height / h) / 2, *minimum, *maximum, graph);
    if (!Manual(graph) && ZoomState == 0) {
        *maximum = std::ceil(*maximum / step) * step;
        *minimum = std::floor(*minimum / step) * step;
    }
    // Zoom limits are cut to one decimal by way of their text.
    if (ZoomState != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", *minimum);
        *minimum = std::atof(text);
        std::snprintf(text, sizeof text, "%.1f", *maximum);
        *maximum = std::atof(text);
    }
    // Equal limits would make the scale divide by zero; a flat curve at 5 is shown from 4.5 to
    // 5.5.
    if (*maximum == *minimum) {
        *minimum -= 0.5;
        *maximum += 0.5;
    }
}

void LayoutPlotArea(HDC dc, double minimum, double maximum, int* left, int* bottom, int* height, int* width,
                    const TEXTMETRIC* tm, int print, GraphData* graph) {
    PrintTextLines = 3;
    char a[512], b[512];
    std::snprintf(a, sizeof a, "%f", minimum);
    std::snprintf(b, sizeof b, "%f", maximum);
    // Compares the lengths of the printed limits, so a minus sign counts as well: of -10 and 50
    // the first is longer. Its label then sets the left margin, with the width of "2000" as the
    // least.
    const double longer = std::strlen(a) > std::strlen(b) ? minimum : maximum;
    const int h = tm->tmHeight > 0 ? tm->tmHeight : 1;
    const double step = PickValueStep((*height / h) / 2, minimum, maximum, graph);
    std::snprintf(a, sizeof a, ValueLabelFormat(step), longer);
    const int label = TextWidth(dc, a), year = TextWidth(dc, "2000");
    *left = year >= label ? year : label;
    *bottom = 1;
    // The screen needs no room for text lines within the plot, so the legend is measured for
    // printing only.
    if (!print) {
        *width -= 30;
        return;
    }
    PointFont font(dc);
    TEXTMETRIC t8{};
    GetTextMetrics(dc, &t8);
    *bottom = 4 * t8.tmHeight;
    uint16_t w[6] = {};
    const int n = MeasureLegend(dc, graph, w, print);
    const int rows = LegendRowCount(n, w, *width);
    // Five lines are added to the rows of the legend, and the plot height shrinks by them all.
    // PaintGraph later uses the count to place the header and period lines.
    PrintTextLines = static_cast<int16_t>(rows + 5);
    *height -= (t8.tmHeight + t8.tmExternalLeading) * PrintTextLines;
}

void DrawAxisLines(HDC dc, int left, int bottom, int right, int top, int print, const GraphData* graph) {
    HPEN pen = MakePen(graph, print, PS_SOLID);
    HGDIOBJ old = SelectObject(dc, pen);
    POINT line[3] = {{left, top}, {left, bottom}, {right, bottom}};
    Polyline(dc, line, 3);
    DeleteObject(SelectObject(dc, old));
}

// Picks the shortest step that divides the span into at most n parts. One day with n = 10 gives
// 10800, since 86400 / 7200 is 12 and 86400 / 10800 is 8.
int32_t PickTimeStep(int n, int32_t start, int32_t end) {
    for (int32_t s : TIME_STEPS)
        if ((end - start) / s <= n) return s;
    return TIME_STEPS[kTimeStepCount - 1];
}

void DrawTimeAxis(HDC dc, int32_t start, int32_t end, int right, int top, int left, int bottom, int32_t* step,
                  const GraphData* graph, int print, int labelFlags) {
    // On the screen the labels go into the time-label strip.
    HDC labels = dc;
    PAINTSTRUCT ps{};
    // Printing, or a missing strip window, puts the labels into dc itself. The tick and grid lines
    // go to dc in either case.
    const bool strip = !print && g_XAxisWindow && IsWindow(g_XAxisWindow);
    if (strip) {
        labels = GetDC(g_XAxisWindow);
        SetBkMode(labels, TRANSPARENT);
        RECT rc{};
        GetClientRect(g_XAxisWindow, &rc);
        HBRUSH bg = CreateSolidBrush(graph->crBackground);
        FillRect(labels, &rc, bg);
        DeleteObject(bg);
    }
    (void)ps;
    HPEN pen = CreatePen(graph->wGridStyle, 1, print ? RGB(0, 0, 0) : graph->crForeground);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HFONT oldFont = SelectPointFont(labels, 8, 400, 2, g_DefaultFontFace);
    UINT oldAlign = SetTextAlign(labels, TA_CENTER | TA_TOP);
    COLORREF oldColour = SetTextColor(labels, print ? RGB(0, 0, 0) : graph->crForeground);
    const int wLabel = TextWidth(labels, "XXXX-XX-XX");
    const int h = TextHeight(labels);
    const int64_t span = static_cast<int64_t>(end) - start;
    // Without a span or a label width nothing is drawn and the step stays as the caller set it.
    if (span > 0 && wLabel > 0) {
        const float scale = static_cast<float>(right - left) / static_cast<float>(span);
        // Allows one and a half label widths per tick: 900 units and a label of 60 give n = 10.
        const int n = static_cast<int>(std::ceil(right / (wLabel * 1.5)));
        *step = PickTimeStep(n, start, end);
        int64_t k = (span + *step - 1) / *step;
        if (k == 0) k = 1;
        const int64_t lastInner = AlignedTick((k - 1) * static_cast<int64_t>(*step) + start, *step);
        const int xLast = left + static_cast<int>((lastInner - start) * scale);
        // Aligning pulls the inner ticks back, which can leave a wide gap before the end; one more
        // tick then fills it. From 1000 to 4600 with a step of 600, k is 6 and the last inner tick
        // falls at 3600, so k becomes 7 and a tick at 4200 is added.
        if (right - xLast >= right / k) ++k;
        // The first and last ticks are the exact ends of the view; those between are aligned.
        auto tickTime = [&](int64_t i) -> int64_t {
            if (i == 0) return start;
            if (i == k) return end;
            return AlignedTick(start + i * static_cast<int64_t>(*step), *step);
        };
        auto xOf = [&](int64_t t) { return left + static_cast<int>((t - start) * scale); };
        for (int64_t i = 0; i <= k; ++i) {
            const int64_t t = tickTime(i);
            const int x = xOf(t);
            if (i == 0 || i == k) {
                // An end tick is left out, line and label, when its inner neighbour is closer than
                // one label width. The weekday name counts too, as it can be wider than the date.
                // With k = 1 there is no neighbour and both ends are drawn.
                const int64_t nt = i == 0 ? AlignedTick(start + static_cast<int64_t>(*step), *step)
                                          : AlignedTick(start + (k - 1) * static_cast<int64_t>(*step), *step);
                const int xn = xOf(nt);
                struct tm b {};
                BreakDownSeconds(nt, &b);
                const int ww = TextWidth(labels, Weekday(b.tm_wday).c_str());
                const int w = ww > wLabel ? ww : wLabel;
                if (k > 1 && ((i == 0 && xn - left < w) || (i == k && right - xn < w))) continue;
            }
            if (labelFlags == 0 || labelFlags == 1) {
                struct tm b {};
                BreakDownSeconds(t, &b);
                char date[32], clock[32];
                std::snprintf(date, sizeof date, "%04d.%02d.%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday);
                std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", b.tm_hour, b.tm_min, b.tm_sec);
                const std::string day = Weekday(b.tm_wday);
                // In the strip y grows downwards, on paper upwards, so the three lines are added
                // in one case and subtracted in the other.
                const int rows[3] = {strip ? bottom - 3 : bottom - h / 3, strip ? bottom - 4 + h : bottom - h - h / 3,
                                     strip ? bottom + 7 + h : bottom - 2 * h - h / 3};
                TextOut(labels, x, rows[0], date, static_cast<int>(std::strlen(date)));
                TextOut(labels, x, rows[1], clock, static_cast<int>(std::strlen(clock)));
                TextOut(labels, x, rows[2], day.c_str(), static_cast<int>(day.size()));
            }
            MoveToEx(dc, x, bottom, nullptr);
            // Flag 1 draws labels without grid lines, 2 grid lines without labels, and 0 allows
            // both.
            if ((graph->dwOption & OPT_VGRID) && (labelFlags == 0 || labelFlags == 2))
                LineTo(dc, x, top);
            else
                LineTo(dc, x, bottom + 8);
        }
    }
    SetTextColor(labels, oldColour);
    SetTextAlign(labels, oldAlign);
    // The old objects are selected back before the strip's context is released, and the font and
    // pen made here are deleted.
    DeleteObject(SelectObject(labels, oldFont));
    DeleteObject(SelectObject(dc, oldPen));
    if (strip) ReleaseDC(g_XAxisWindow, labels);
}

void DrawValueAxis(HDC dc, double* minimum, double* maximum, int top, int right, int left, int bottom,
                   const GraphData* graph, int print) {
    HPEN pen = CreatePen(graph->wGridStyle, 1, print ? RGB(0, 0, 0) : graph->crForeground);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    PointFont font(dc);
    SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, print ? RGB(0, 0, 0) : graph->crForeground);
    UINT oldAlign = SetTextAlign(dc, TA_RIGHT | TA_TOP);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int h = tm.tmHeight > 0 ? tm.tmHeight : 1;
    const double step = PickValueStep((top / h) >> 1, *minimum, *maximum, graph);
    const float scale = static_cast<float>(top - bottom) / static_cast<float>(*maximum - *minimum);
    // Ticks lie on multiples of the step, except the first, which is at the exact minimum, and the
    // last, which is clipped to the maximum.
    const double base = std::floor(*minimum / step) * step;
    const char* format = ValueLabelFormat(step);
    int previousRow = 0;
    bool stop = false;
    for (int i = 0; !stop && i < 10000; ++i) {
        double v = i == 0 ? *minimum : base + i * step;
        if (v > *maximum) v = *maximum;
        double w = base + (i + 1) * step;
        if (w > *maximum) w = *maximum;
        const int y = bottom + static_cast<int>(scale * (v - *minimum));
        // The centre of the label, while y stays the place of the tick. The two differ at the ends
        // of the axis, where the label is shifted to stay inside the area.
        int row = y;
        if (!print && y == bottom && !bLowBand) row = h >> 1;
        if (print && y <= bottom && !bLowBand) row = bottom + h / 2;
        bool above = false;
        // The first label that would reach over the top ends the loop. Without a high band it is
        // moved down by half a line; with one it is dropped if its centre lies above the top.
        if (row > top - h / 2) {
            if (!bHighBand) row = top - h / 2;
            else above = row > top;
            stop = true;
        }
        // Labels closer than one text height are left out, though their ticks stay. The lowest
        // gives way to the second, and later ones are measured against the row before, whether or
        // not that row was written.
        bool leaveOut = false;
        if (i == 0) leaveOut = bottom + static_cast<int>(scale * (w - *minimum)) - row < h;
        else if (i > 1) leaveOut = row - previousRow < h;
        previousRow = row;
        MoveToEx(dc, left - (print ? 8 : 4), y, nullptr);
        LineTo(dc, left + 4, y);
        if (graph->dwOption & OPT_HGRID) LineTo(dc, right, y);
        if (!leaveOut && !above) {
            char text[64];
            std::snprintf(text, sizeof text, format, v);
            TextOut(dc, left - tm.tmAveCharWidth, row + h / 2, text, static_cast<int>(std::strlen(text)));
        }
    }
    const char* stars = "**********";
    if (bHighBand) TextOut(dc, left - tm.tmAveCharWidth, top + wBandHeight, stars, 10);
    if (bLowBand) TextOut(dc, left - tm.tmAveCharWidth, bottom - wBandHeight / 2, stars, 10);
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColour);
    DeleteObject(SelectObject(dc, oldPen));
}

// Maps a value linearly to y: with y0 = 20, minimum 0 and scale 3, the value 50 lands at 170.
// Values beyond the float range go to yHigh or yLow when a band is shown in an unzoomed automatic
// view.
int32_t ValueToY(double v, double minimum, float scale, int yHigh, int yLow, int y0, uint32_t options) {
    double y;
    if ((bHighBand || bLowBand) && ZoomState == 0 && !(options & OPT_MANUAL_SCALE) && v > FLT_MAX)
        y = yHigh;
    else if ((bHighBand || bLowBand) && ZoomState == 0 && !(options & OPT_MANUAL_SCALE) && v < -FLT_MAX)
        y = yLow;
    else
        y = y0 + (v - minimum) * scale;
    // Converting a double outside the range of int32_t is undefined, so the result is limited
    // first; a NaN becomes INT32_MIN.
    if (std::isnan(y) || y < -2147483648.0) return INT32_MIN;
    if (y > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(y);
}

int16_t PaintGraph(HWND window, HDC dc, GraphData* graph, int print, uint8_t* noCurves) {
    bHighBand = bLowBand = false;
    wBandHeight = print ? 100 : 25;
    if (!graph) return 0;
    bool any = false;
    for (const CurveInfo& c : graph->Curve) any = any || c.wCount != 0;
    if (!any && noCurves) *noCurves = 1;
    // The caller's noCurves serves in both directions: it is set to 1 when no curve has samples,
    // and otherwise its incoming value chooses the labels and grid lines of the time axis.
    const uint8_t labelFlags = noCurves ? *noCurves : (any ? 0 : 1);
    int width = 0, height = 0;
    if (!print) {
        RECT rc{};
        GetClientRect(window, &rc);
        width = rc.right - rc.left;
        height = rc.bottom - rc.top;
    } else {
        SetPrintMargins(dc);
        if (GetDeviceCaps(dc, TECHNOLOGY) == DT_CHARSTREAM) {
            ShowTextMessageCaption(window, 912, 576, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        const int colours = GetDeviceCaps(dc, NUMCOLORS);
        // GetDeviceCaps gives -1 for devices of more than 8 bits per pixel, so a negative count
        // must not be taken for few colours. The value 2 is passed on to the curve and legend
        // drawing.
        if (colours >= 0 && colours < 8) print = 2;
        width = GetDeviceCaps(dc, HORZRES) - g_PrintMargins[1];
        height = GetDeviceCaps(dc, VERTRES);
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    std::vector<SampleRow>* samples = SampleBlocks::Lock(graph->hSamples);
    std::vector<SampleRow> none;
    if (!samples) {
        // Curves that have samples cannot be drawn without the block, so the paint ends with 0. A
        // graph without samples goes on with an empty list and still gets its axes.
        if (any) return 0;
        samples = &none;
    }
    SetMapMode(dc, graph->wMapMode ? graph->wMapMode : MM_ISOTROPIC);
    // The window extent has to be set before the viewport extent for MM_ISOTROPIC to work out its
    // scale. The negative height and the origin at the lower edge turn y upwards.
    SetWindowExtEx(dc, width, height, nullptr);
    SetViewportExtEx(dc, width, -height, nullptr);
    SetViewportOrgEx(dc, 0, height, nullptr);
    // Must come before ComputeViewRange, which leaves the limits alone under manual scaling.
    if (ZoomState == 0 && Manual(graph)) {
        dViewMin = graph->flManScaleMin;
        dViewMax = graph->flManScaleMax;
    }
    ComputeViewRange(&tViewStart, &tViewEnd, &dViewMin, &dViewMax, graph, samples);
    RoundValueRange(&dViewMin, &dViewMax, height, &tm, graph);
    int left = 0, bottom = 0;
    LayoutPlotArea(dc, dViewMin, dViewMax, &left, &bottom, &height, &width, &tm, print, graph);
    SetBkMode(dc, TRANSPARENT);
    DrawAxisLines(dc, left, bottom, width, height, print, graph);
    int32_t step = 0;
    DrawTimeAxis(dc, tViewStart, tViewEnd, width, height, left, bottom, &step, graph, print, labelFlags);
    if (!print) g_lastAxis = {true, tViewStart, tViewEnd, width, height, left, bottom, labelFlags, *graph};
    // The curves get the height that remains between the bands, while the axis lines keep the full
    // height.
    const int top = bHighBand ? height - wBandHeight : height;
    const int bandBottom = bLowBand ? bottom + wBandHeight : bottom;
    if (!print) {
        // Kept in client coordinates, where y grows downwards, so the high band is taken off at
        // the top: with bottom = 1 and a band of 25 the area starts at 26.
        PlotRect.left = left;
        PlotRect.top = bottom + (bHighBand ? wBandHeight : 0);
        PlotRect.right = width + 1;
        PlotRect.bottom = height - (bLowBand ? wBandHeight : 0);
    }
    if (any) {
        DrawValueAxis(dc, &dViewMin, &dViewMax, top, width, left, bandBottom, graph, print);
        const CurveArea area{width, top, height, bandBottom, bottom, left};
        if (!print) {
            DrawCurvesScreen(dc, area, tViewStart, tViewEnd, dViewMin, dViewMax, graph, samples, &tm);
        } else {
            PointFont font(dc);
            TEXTMETRIC t8{};
            GetTextMetrics(dc, &t8);
            DrawCurvesPrint(dc, area, tViewStart, tViewEnd, dViewMin, dViewMax, graph, samples, &tm, print);
            int page = 0;
            PrintPageHeaderLine(dc, left, height + (PrintTextLines - 1) * t8.tmHeight, GetDeviceCaps(dc, HORZRES), &page);
            const int kind = PeriodKind == 4 ? 5 : PeriodKind == 5 ? 4 : PeriodKind;
            PrintPeriodLine(dc, left, height + (PrintTextLines - 2) * t8.tmHeight, tViewStart, tViewEnd, kind);
        }
        DrawLegend(print ? dc : nullptr, window, width, print ? height : 0, left, graph, print);
    }
    g_GraphPainted = true;
    return 1;
}

// Does nothing until a screen paint has stored its axis.
void RedrawTimeLabels() {
    if (!g_lastAxis.valid || !g_XAxisWindow) return;
    // The tick lines of this call go to a scratch surface.
    HDC scratch = zrm::gdi::create_surface_dc(g_lastAxis.right + 1, g_lastAxis.top + 1);
    int32_t step = 0;
    // Flag 2 would suppress the text that is wanted here, so it is replaced by 0.
    const int flags = g_lastAxis.labelFlags == 2 ? 0 : g_lastAxis.labelFlags;
    DrawTimeAxis(scratch, g_lastAxis.start, g_lastAxis.end, g_lastAxis.right, g_lastAxis.top, g_lastAxis.left,
                 g_lastAxis.bottom, &step, &g_lastAxis.graph, 0, flags);
    DeleteDC(scratch);
}

// RedrawTimeLabels then has no effect until the next screen paint.
void ForgetTimeLabels() { g_lastAxis.valid = false; }
