// The cross cursor with its read-out of time and value, and the zoom
// rectangle chosen with two clicks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"

int GraphLegendBand();
// The cursor ZoomMouse puts back outside the plot and when zooming ends.
HCURSOR g_GraphNormalCursor = nullptr;

namespace {

// Last mouse position over the graph. It is kept because DataPointWndProc has no mouse coordinates
// when Windows asks for a repaint.
POINT g_cross = {};
// Zoom corners, graph-window coordinates (y down).
int g_firstX = 0, g_firstYRaw = 0, g_firstY = 0, g_secondX = 0, g_secondY = 0;

struct RubberBand {
    HDC dc = nullptr;
    HWND window = nullptr;
    HBRUSH brush = nullptr;
    HGDIOBJ previous = nullptr;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // True while no frame is on the screen, which makes MoveRubberBand and EndRubberBand do
    // nothing.
    bool removed = true;
} g_band;

bool InPlot(int x, int y) {
    return x >= PlotRect.left && x < PlotRect.right && y >= PlotRect.top && y < PlotRect.bottom;
}

HCURSOR Named(const char* name, LPCSTR fallback) {
    HCURSOR c = LoadCursor(GetModuleHandle(nullptr), name);
    return c ? c : LoadCursor(nullptr, fallback);
}

// Set in the window class, because Windows puts the class cursor back at mouse moves and a plain
// SetCursor would not last.
void SetGraphCursor(HWND graph, HCURSOR c) { SetClassLongPtr(graph, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(c)); }

int AdjustedY(int y) { return bHighBand ? y - 25 : y; }

HWND MainButton(int id) { return GetDlgItem(g_MainWindow, id); }

}  // namespace

// In a plot 600 wide, a cursor 300 from its left edge gives a shift of 300 / 4 = 75. The read-out
// is 30 high: above the cursor it ends 5 short of it, and for y up to 35 it goes 15 below instead.
POINT ReadoutPlace(int x, int y) {
    const int width = PlotRect.right - PlotRect.left;
    // The read-out slides from right of the cursor at the left edge to its
    // left at the right edge; a plot narrower than 150 slides it in proportion.
    int shift = 0;
    if (width >= 150) shift = (x - PlotRect.left) / (width / 150);
    else if (width > 0) shift = (x - PlotRect.left) * 150 / width;
    const int band = GraphLegendBand();
    return POINT{x - shift, y <= 35 ? band + y + 15 : band + y - 35};
}

void CrossCursorMouse(HWND graph, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEMOVE) g_cross = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (msg == WM_LBUTTONUP) {
        if (g_DataPointWindow) ShowWindow(g_DataPointWindow, SW_HIDE);
        return;
    }
    const int x = g_cross.x, y = g_cross.y;
    if (!InPlot(x, y)) {
        SetGraphCursor(graph, LoadCursor(nullptr, IDC_ARROW));
        return;
    }
    if (msg == WM_MOUSEMOVE) SetGraphCursor(graph, Named("cross", IDC_CROSS));
    // An exact comparison: with Shift, Ctrl or a second button held as well, the read-out is not
    // moved.
    if (wParam == MK_LBUTTON && g_DataPointWindow) {
        const POINT p = ReadoutPlace(x, y);
        MoveWindow(g_DataPointWindow, p.x, p.y, 140, 30, TRUE);
        ShowWindow(g_DataPointWindow, SW_SHOWNA);
        // Painted directly, with the position in lParam, so the text follows the mouse without
        // waiting for a paint message.
        PaintDataPoint(g_DataPointWindow, WM_PAINT, 0, MAKELPARAM(x, y));
    }
}

void FormatValueAtY(LPARAM lParam, char* text) {
    double y = static_cast<short>(HIWORD(lParam));
    if (bHighBand) y -= 25.0;
    const int h = PlotRect.bottom - PlotRect.top;
    // The top of the plot is dViewMax and y counts downwards. With a view of -10 to 10 over 200
    // pixels, y = 50 gives 10 - 50 * 20 / 200 = 5.0. A plot without height gives dViewMax instead
    // of dividing by zero.
    const double v = h ? dViewMax - y * (dViewMax - dViewMin) / h : dViewMax;
    if (v > 9999999.9 || v < -9999999.9) std::strcpy(text, "********");
    else std::sprintf(text, "%.1f", v);
}

void FormatTimeAtX(LPARAM lParam, char* text) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int w = PlotRect.right - PlotRect.left;
    const float perUnit = w ? static_cast<float>(tViewEnd - tViewStart) / static_cast<float>(w) : 0.0f;
    // A day over 600 pixels is 144 s per pixel, so the 300th pixel reads 12:00. ApplyZoom adds the
    // same 1 to x.
    const int64_t t = tViewStart + static_cast<int64_t>((x + 1 - PlotRect.left) * perUnit);
    struct tm b {};
    BreakDownSeconds(t, &b);
    std::sprintf(text, "%04d.%02d.%02d  %02d:%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min);
}

void PaintDataPoint(HWND readout, UINT, WPARAM, LPARAM lParam) {
    // CrossCursorMouse calls this outside a paint message; without an invalid area BeginPaint
    // would clip all the drawing away.
    InvalidateRect(readout, nullptr, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(readout, &ps);
    SetBkMode(dc, TRANSPARENT);
    const GraphData* g = ShownGraph();
    SetTextColor(dc, g ? g->crForeground : RGB(0, 0, 0));
    char time[64], value[64], text[140];
    FormatTimeAtX(lParam, time);
    FormatValueAtY(lParam, value);
    std::snprintf(text, sizeof text, "%s,  %s", time, value);
    HFONT font = CreateFont(14, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, 0, PROOF_QUALITY,
                            VARIABLE_PITCH | FF_ROMAN, "Roman");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOut(dc, 0, 0, text, static_cast<int>(std::strlen(text)));
    // The old font is selected back first, as a font still selected in a DC must not be deleted.
    DeleteObject(SelectObject(dc, old));
    EndPaint(readout, &ps);
}

LRESULT CALLBACK DataPointWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintDataPoint(window, msg, wParam, MAKELPARAM(g_cross.x, g_cross.y));
        return 0;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

// Inverting the same frame twice restores the pixels, which is how the band is erased. The lengths
// are signed, so the second corner may lie on any side of the first: (10,10) to (60,40) gives 50,
// 30, -50 and -30.
void InvertFrame(HDC dc, int x1, int y1, int x2, int y2) {
    PatBlt(dc, x1, y1, x2 - x1, 1, DSTINVERT);
    PatBlt(dc, x2, y1, 1, y2 - y1, DSTINVERT);
    PatBlt(dc, x2, y2, x1 - x2, 1, DSTINVERT);
    PatBlt(dc, x1, y2, 1, y1 - y2, DSTINVERT);
}

// The DC and the brush stay held between mouse messages until EndRubberBand frees them, so each
// start needs its end.
void OpenRubberBandDC(HWND window) {
    g_band.removed = false;
    g_band.window = window;
    g_band.dc = GetDC(window);
    g_band.brush = CreateSolidBrush(RGB(0, 0, 0));
    g_band.previous = SelectObject(g_band.dc, g_band.brush);
}

void StartRubberBand(HWND window, int x1, int y1, int x2, int y2) {
    OpenRubberBandDC(window);
    g_band.x1 = x1;
    g_band.y1 = y1;
    g_band.x2 = x2;
    g_band.y2 = y2;
    InvertFrame(g_band.dc, x1, y1, x2, y2);
}

void MoveRubberBand(int x1, int y1, int x2, int y2) {
    if (g_band.removed || !g_band.dc) return;
    // The old frame must be inverted at its stored corners before they are overwritten, or it
    // would stay on the screen.
    InvertFrame(g_band.dc, g_band.x1, g_band.y1, g_band.x2, g_band.y2);
    g_band.x1 = x1;
    g_band.y1 = y1;
    g_band.x2 = x2;
    g_band.y2 = y2;
    InvertFrame(g_band.dc, x1, y1, x2, y2);
}

void EndRubberBand(HWND window) {
    if (g_band.removed || !g_band.dc) return;
    InvertFrame(g_band.dc, g_band.x1, g_band.y1, g_band.x2, g_band.y2);
    g_band.removed = true;
    SelectObject(g_band.dc, g_band.previous);
    DeleteObject(g_band.brush);
    ReleaseDC(window ? window : g_band.window, g_band.dc);
    g_band.dc = nullptr;
}

// Returns 1 when the view was changed, 0 when the corners span no area and 2 when the value range
// would be under 0.1; 0 and 2 leave the view alone. Sorting the corners allows any diagonal. With
// values 0 to 100 over 200 pixels, corners at y 40 and 100 give 50 to 80.
int16_t ApplyZoom(HWND graph) {
    if (g_firstX == g_secondX || g_firstY == g_secondY) return 0;
    const double s = static_cast<double>(tViewEnd - tViewStart) / (PlotRect.right - PlotRect.left);
    const int xa = (g_firstX < g_secondX ? g_firstX : g_secondX) + 1;
    const int xb = (g_firstX < g_secondX ? g_secondX : g_firstX) + 1;
    const int32_t tA = static_cast<int32_t>(tViewStart + (xa - PlotRect.left) * s);
    const int32_t tB = static_cast<int32_t>(tViewStart + (xb - PlotRect.left) * s);
    const double u = (dViewMax - dViewMin) / (PlotRect.bottom - PlotRect.top);
    const int ya = g_firstY < g_secondY ? g_firstY : g_secondY, yb = g_firstY < g_secondY ? g_secondY : g_firstY;
    const double newMin = dViewMax - yb * u, newMax = dViewMax - ya * u;
    if (std::fabs(newMax - newMin) < 0.1) {
        ShowTextMessageCaption(graph, 930, 576, MB_OK | MB_ICONEXCLAMATION);
        return 2;
    }
    tViewStart = tA;
    tViewEnd = tB;
    dViewMin = newMin;
    dViewMax = newMax;
    return 1;
}

// ZoomState 1 waits for the first corner and 2 for the second. After that it is 3 when zoomed, 0
// when the corners span no area, or 1 again when the range was too small.
void ZoomMouse(HWND graph, UINT msg, WPARAM, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    if (msg == WM_MOUSEMOVE) {
        if (!InPlot(x, y)) {
            SetGraphCursor(graph, g_GraphNormalCursor);
            return;
        }
        SetGraphCursor(graph, Named("zoom", IDC_CROSS));
        if (ZoomState == 2) MoveRubberBand(g_firstX, g_firstYRaw, x, y);
        return;
    }
    if (msg != WM_LBUTTONDOWN || !InPlot(x, y)) return;
    if (ZoomState == 1) {
        g_firstX = x;
        g_firstYRaw = y;
        g_firstY = AdjustedY(y);
        StartRubberBand(graph, x, y, x, y);
        ZoomState = 2;
        return;
    }
    if (ZoomState != 2) return;
    // The added 1 keeps two clicks at the same x one pixel apart; the same y twice still makes
    // ApplyZoom return 0.
    g_secondX = x + 1;
    g_secondY = AdjustedY(y);
    // Erased before ApplyZoom can show a message or a repaint is asked for: inverting over freshly
    // painted pixels would draw a frame instead of removing one.
    EndRubberBand(graph);
    switch (ApplyZoom(graph)) {
    case 0:
        ZoomState = 0;
        if (LastLoadFlags & LOAD_MORE_BEFORE) EnableWindow(MainButton(IDC_GV_PREV), TRUE);
        if (LastLoadFlags & LOAD_MORE_AFTER) EnableWindow(MainButton(IDC_GV_NEXT), TRUE);
        LastLoadFlags &= ~LOAD_ZOOMING;
        break;
    case 1: {
        InvalidateRect(g_MainWindow, nullptr, TRUE);
        InvalidateRect(graph, nullptr, TRUE);
        char text[64] = {};
        LoadTextString(g_MainWindow, nullptr, 112, text, sizeof text);
        SetWindowText(MainButton(IDC_GV_ZOOM), text);
        ZoomState = 3;
        break;
    }
    default:
        ZoomState = 1;
        SetGraphCursor(graph, Named("zoom", IDC_CROSS));
        // Leaves before the buttons are enabled, since the user is still choosing corners.
        return;
    }
    for (int id : {IDC_GV_ZOOM, IDC_GV_SETUP, IDC_GV_PRINT}) EnableWindow(MainButton(id), TRUE);
    SetFocus(MainButton(IDC_GV_ZOOM));
    SetGraphCursor(graph, g_GraphNormalCursor);
}
