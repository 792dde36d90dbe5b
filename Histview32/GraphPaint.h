// Painting a graph on the screen and on the curve printer: the view range,
// value and time steps, plot layout, axes, over-range bands, the curves,
// their markers and numbers, and the legend.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "CurveData.h"

// The graph option word.
enum : uint32_t {
    OPT_VGRID = 0x1,
    OPT_HGRID = 0x2,
    OPT_PRINT_GRAPH = 0x4,
    OPT_PRINT_TABLE = 0x8,
    OPT_COLOUR = 0x10,
    OPT_MANUAL_SCALE = 0x20,
    OPT_OFFSET_COLUMN = 0x40,
    OPT_TEXT_DEFAULT = 0x80,
    OPT_TEXT_CUSTOM = 0x100,
    OPT_EXTENDED = 0x200,
    OPT_ADDRESS = 0x400,
};

// The view of the one graph window.
extern int32_t tViewStart, tViewEnd;
extern double dViewMin, dViewMax;
extern bool bHighBand, bLowBand;
extern int16_t wBandHeight;
extern RECT PlotRect;
extern int16_t PrintTextLines;
extern uint16_t ZoomState;
extern bool g_GraphPainted;
extern bool CurveLabelPending[MAX_CURVES];
// The time-label strip of the screen graph (its labels are drawn by the graph's paint).
extern HWND g_XAxisWindow;

constexpr int kTimeStepCount = 29;
extern const int32_t TIME_STEPS[kTimeStepCount];

int16_t PaintGraph(HWND window, HDC dc, GraphData* graph, int print, uint8_t* noCurves);
void ComputeViewRange(int32_t* start, int32_t* end, double* minimum, double* maximum, const GraphData* graph,
                      const std::vector<SampleRow>* samples);
void RoundValueRange(double* minimum, double* maximum, int height, const TEXTMETRIC* tm, const GraphData* graph);
double PickValueStep(int slots, double minimum, double maximum, const GraphData* graph);
void LayoutPlotArea(HDC dc, double minimum, double maximum, int* left, int* bottom, int* height, int* width,
                    const TEXTMETRIC* tm, int print, GraphData* graph);
void DrawAxisLines(HDC dc, int left, int bottom, int right, int top, int print, const GraphData* graph);
void DrawTimeAxis(HDC dc, int32_t start, int32_t end, int right, int top, int left, int bottom, int32_t* step,
                  const GraphData* graph, int print, int labelFlags);
int32_t PickTimeStep(int n, int32_t start, int32_t end);
void DrawValueAxis(HDC dc, double* minimum, double* maximum, int top, int right, int left, int bottom,
                   const GraphData* graph, int print);
int32_t ValueToY(double v, double minimum, float scale, int yHigh, int yLow, int y0, uint32_t options);
HFONT SelectPointFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face);
DWORD GetTextSize(HDC dc, const char* text, int length);
// The graph's 8-point font while it lives; the previous font comes back after.
struct PointFont {
    HDC dc;
    HFONT old;
    explicit PointFont(HDC d);
    ~PointFont();
    PointFont(const PointFont&) = delete;
    PointFont& operator=(const PointFont&) = delete;
};
// The time labels of the last screen paint drawn again into the strip.
void RedrawTimeLabels();
void ForgetTimeLabels();
// The label format of the value axis for a step.
const char* ValueLabelFormat(double step);

// ---- curves, markers, legend ----
struct CurveArea {
    int right, top, yHigh, bandBottom, yLow, left;
};
void DrawCurvesScreen(HDC dc, const CurveArea& a, int32_t start, int32_t end, double minimum, double maximum,
                      GraphData* graph, const std::vector<SampleRow>* samples, const TEXTMETRIC* tm);
void DrawCurvesPrint(HDC dc, const CurveArea& a, int32_t start, int32_t end, double minimum, double maximum,
                     GraphData* graph, const std::vector<SampleRow>* samples, const TEXTMETRIC* tm, int print);
void DrawCurveNumbers(HDC dc, int c, int right, int yHigh, int yLow, int left, int* labelX, int count,
                      const POINT* points, const TEXTMETRIC* tm, int print);
void DrawPointMarkers(HDC dc, const POINT* points, int count, const GraphData* graph);
void DrawPrintMarker(HDC dc, int x, int y, const GraphData* graph);
void DrawCutMark(HDC dc, int x, int y, int c, const GraphData* graph, int print);
int MeasureLegend(HDC dc, const GraphData* graph, uint16_t widths[6], int print);
// Printed: the title two lines above the heading unless withTitle is false,
// the heading at y0 + (rows + 1) lines and the entries below it down to y0.
void DrawLegend(HDC dc, HWND owner, int width, int y0, int x0, GraphData* graph, int print, bool withTitle = true);
// Rows of a legend of `entries` entries of the measured widths on `width`.
int LegendRowCount(int entries, const uint16_t w[6], int width);
// Rows of the printed legend of a graph (at least 1) and its line height.
int PrintedLegendRows(HDC dc, const GraphData* graph, int width, int* lineHeight);
// The colour of curve c by the medium's rules.
COLORREF CurveColour(const GraphData* graph, int c, int print, bool legend);

// ---- print and legend helpers shared with the printing ----
extern int g_PrintMargins[4];
void SetPrintMargins(HDC dc);
int PrintPageHeaderLine(HDC dc, int x, int y, int right, int* page);
void PrintPeriodLine(HDC dc, int x, int y, int64_t start, int64_t end, int kind);
void DrawLegendHeading(HDC dc, int x, int textEnd, int y, int columnWidth, uint32_t option);
