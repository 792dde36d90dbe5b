/*
 * Runs the graph view inside the main window: the graph, its buttons, the time strip below it and
 * the legend band above. Graph data lives in a table under numeric handles. CreateGraphWindow
 * builds the windows from the data, and ShowGraphBlock must then hand the handle over, since
 * painting and commands find the graph through it. Button and menu commands reach
 * GraphViewCommand, which pages, zooms, prints, opens the setup or closes the view. LastLoadFlags
 * and ZoomState decide between them which commands are available. Destroying the graph window
 * frees its block.
 */
#include "GraphView.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "LogLoader.h"
#include "Period.h"
#include "Printing.h"
#include "SelectLog.h"
#include "ZRWindowServices.h"

HWND g_GraphWindow = nullptr, g_DataPointWindow = nullptr;
// The result of the latest load, with LOAD_ZOOMING added by ToggleZoom while a zoom is active. The
// enabling of buttons and menu entries is derived from it.
int16_t LastLoadFlags = 0;

namespace {

std::map<uint32_t, GraphData*> g_blocks;
// Counting starts at 1 because 0 stands for no block, both as a result and in the window's
// storage.
uint32_t g_nextBlock = 1;
uint32_t g_shown = 0;  // the graph block of the view
// One brush is shared by the window classes of the view. It may be deleted only after those
// classes have been given another one.
HBRUSH g_graphBrush = nullptr;
LONG_PTR g_previousMainBrush = 0;
int g_band = 0;
HWND g_buttons[6] = {};  // ids 5, 4, 3, 2, 6, 7

std::string Text(int id) {
    char buf[256] = {};
    LoadTextString(g_MainWindow, nullptr, id, buf, sizeof buf);
    return buf;
}

HWND Button(HWND main, int id) { return GetDlgItem(main, id); }

// The brush belongs to the window class, not to the single window, so it outlasts the window and
// CloseGraphView has to replace it.
void SetBrush(HWND w, HBRUSH brush) {
    if (w) SetClassLongPtr(w, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
}

}  // namespace

// The table takes the data over: FreeGraphBlock later releases it, so the caller must not free it
// as well. Null gives handle 0.
uint32_t RegisterGraphBlock(GraphData* data) {
    if (!data) return 0;
    const uint32_t h = g_nextBlock++;
    g_blocks[h] = data;
    return h;
}

// Despite the name nothing is counted or locked, and no unlock is needed. The pointer is borrowed
// and ends with FreeGraphBlock; an unknown handle gives null.
GraphData* LockGraphBlock(uint32_t handle) {
    auto it = g_blocks.find(handle);
    return it == g_blocks.end() ? nullptr : it->second;
}

void FreeGraphBlock(uint32_t handle) {
    auto it = g_blocks.find(handle);
    if (it == g_blocks.end()) return;
    FreeGraphData(it->second);
    g_blocks.erase(it);
}

GraphData* ShownGraph() { return g_GraphWindow ? LockGraphBlock(g_shown) : nullptr; }

// Works out how many legend columns fit beside each other and rounds the rows up, with one more
// line for the heading. With 10 entries, a column of 200 and a width of 835, four fit on a line,
// giving 3 rows and a band of 4 line heights. Without entries the band is 0.
int GetLegendBandHeight(GraphData* data, int clientWidth) {
    uint16_t w[6] = {};
    const int n = MeasureLegend(nullptr, data, w, 0);
    if (n == 0) return 0;
    const int column = w[0] + w[1] + w[2] + w[3] + 3 * w[4];
    int rows = n;
    // If not even one column fits, each entry keeps its own row, which also avoids dividing by 0.
    if (column > 0 && clientWidth - 35 > column) {
        const int perLine = (clientWidth - 35) / column;
        rows = (n + perLine - 1) / perLine;
    }
    return (rows + 1) * w[5];
}

// Places everything from the bottom up: 24 pixels of buttons, a gap of 2, the strip of 35, another
// gap of 2, then the graph up to the legend band. That makes the 61 and 63 below.
// CreateGraphWindow uses the same numbers, so a change has to be made in both.
void LayoutGraphView(HWND main) {
    GraphData* g = ShownGraph();
    if (!g) return;
    RECT rc{};
    GetClientRect(main, &rc);
    const int width = rc.right - rc.left;
    g_band = GetLegendBandHeight(g, width);
    MoveWindow(g_GraphWindow, rc.left, rc.top + g_band, width, rc.bottom - g_band - 63, TRUE);
    const int ids[4] = {IDC_GV_PRINT, IDC_GV_SETUP, IDC_GV_ZOOM, IDC_GV_CANCEL};
    for (int i = 0; i < 4; ++i) MoveWindow(Button(main, ids[i]), rc.left + 88 * i, rc.bottom - 24, 88, 24, TRUE);
    MoveWindow(Button(main, IDC_GV_PREV), rc.left + 352, rc.bottom - 24, 48, 24, TRUE);
    MoveWindow(Button(main, IDC_GV_NEXT), rc.left + 400, rc.bottom - 24, 48, 24, TRUE);
    MoveWindow(g_XAxisWindow, rc.left, rc.bottom - 61, width, 35, TRUE);
}

// Returns null without data, main window or graph window. The data still belongs to the caller
// afterwards; it passes to the window with ShowGraphBlock.
HWND CreateGraphWindow(GraphData* data, int16_t loadFlags, int show) {
    HWND main = g_MainWindow;
    if (!data || !main) return nullptr;
    LastLoadFlags = loadFlags;
    if (data->szTitle[0]) {
        // The title may fill its field without a closing zero, so its length is bounded by the
        // field. The run mode picks the caption text: 'd' gives text 2, 'e' text 3.
        std::string caption = Text(RunMode - 'd' + 2) + "  -  " + std::string(data->szTitle, strnlen(data->szTitle, sizeof data->szTitle));
        SetWindowText(main, caption.c_str());
    }
    g_graphBrush = CreateSolidBrush(data->crBackground);
    // Must be read before SetBrush replaces it, as CloseGraphView puts it back.
    g_previousMainBrush = static_cast<LONG_PTR>(GetClassLongPtr(main, GCLP_HBRBACKGROUND));
    SetBrush(main, g_graphBrush);
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(main, GWLP_HINSTANCE));
    RECT rc{};
    GetClientRect(main, &rc);
    const int width = rc.right - rc.left;
    g_band = GetLegendBandHeight(data, width);
    // Created hidden; ShowWindow at the end shows it in the way the caller asked for.
    g_GraphWindow = CreateWindowEx(0, "GraphWindow", "", WS_CHILD | WS_CLIPSIBLINGS, rc.left, rc.top + g_band, width,
                                   rc.bottom - g_band - 63, main, nullptr, inst, nullptr);
    if (!g_GraphWindow) return nullptr;
    SetBrush(g_GraphWindow, g_graphBrush);
    // The order is tied to the texts 100 to 103, which the loop takes by index and the context
    // menu uses too.
    const int ids[4] = {IDC_GV_PRINT, IDC_GV_SETUP, IDC_GV_ZOOM, IDC_GV_CANCEL};
    for (int i = 0; i < 4; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (ids[i] == IDC_GV_CANCEL ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        g_buttons[i] = CreateWindowEx(0, "BUTTON", Text(100 + i).c_str(), style, rc.left + 88 * i, rc.bottom - 24, 88,
                                      24, main, reinterpret_cast<HMENU>(static_cast<intptr_t>(ids[i])), inst, nullptr);
        SendMessage(g_buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), 0);
    }
    g_buttons[4] = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc.left + 352, rc.bottom - 24,
                                  48, 24, main, reinterpret_cast<HMENU>(IDC_GV_PREV), inst, nullptr);
    g_buttons[5] = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc.left + 400, rc.bottom - 24,
                                  48, 24, main, reinterpret_cast<HMENU>(IDC_GV_NEXT), inst, nullptr);
    EnableWindow(g_buttons[4], (loadFlags & LOAD_MORE_BEFORE) != 0);
    EnableWindow(g_buttons[5], (loadFlags & LOAD_MORE_AFTER) != 0);
    g_XAxisWindow = CreateWindowEx(0, "xAxis", "", WS_CHILD | WS_VISIBLE, rc.left, rc.bottom - 61, width, 35, main,
                                   reinterpret_cast<HMENU>(103), inst, nullptr);
    SetBrush(g_XAxisWindow, g_graphBrush);
    g_DataPointWindow = CreateWindowEx(0, "DataPoint", "", WS_CHILD | WS_THICKFRAME, 0, 0, 150, 20, main,
                                       reinterpret_cast<HMENU>(102), inst, nullptr);
    ShowWindow(g_GraphWindow, show);
    InvalidateRect(main, nullptr, TRUE);
    return g_GraphWindow;
}

// The caller hands the block over: it is kept with the window.
static void KeepGraphBlock(HWND graph, uint32_t handle) {
    // The window's own slot serves painting and destruction, g_shown the commands and the layout.
    // The two must name the same block.
    SetWindowLong(graph, 0, static_cast<LONG>(handle));
    g_shown = handle;
}

void EnableGraphButtons(HWND main, int enable, int focusId) {
    if (!enable) {
        for (int id : {IDC_GV_SETUP, IDC_GV_CANCEL, IDC_GV_ZOOM, IDC_GV_PRINT, IDC_GV_PREV, IDC_GV_NEXT})
            EnableWindow(Button(main, id), FALSE);
    } else {
        EnableWindow(Button(main, IDC_GV_SETUP), TRUE);
        EnableWindow(Button(main, IDC_GV_CANCEL), TRUE);
        const bool drawable = (LastLoadFlags & LOAD_DRAWABLE) != 0, zooming = (LastLoadFlags & LOAD_ZOOMING) != 0;
        EnableWindow(Button(main, IDC_GV_ZOOM), drawable);
        EnableWindow(Button(main, IDC_GV_PRINT), drawable);
        // Paging stays off during a zoom even if more data exists.
        EnableWindow(Button(main, IDC_GV_PREV), (LastLoadFlags & LOAD_MORE_BEFORE) && !zooming);
        EnableWindow(Button(main, IDC_GV_NEXT), (LastLoadFlags & LOAD_MORE_AFTER) && !zooming);
    }
    if (HWND f = Button(main, focusId)) SetFocus(f);
}

namespace {

// The period limits go in by address, so a loader can change them. The result is the new set of
// load flags.
int16_t Load(GraphData* g, uint8_t direction) {
    return g->byLogGeneration == 0 ? LoadFirstGenCurves(g_GraphWindow, g, direction, &PeriodStart, &PeriodEnd)
                                   : LoadSecondGenCurves(g_GraphWindow, g, direction, &PeriodStart, &PeriodEnd);
}

// Moves the period one window back (direction 1) or forward (2) and loads it. The buttons are off
// meanwhile, so they cannot start a second load.
void Page(HWND main, int id) {
    GraphData* g = ShownGraph();
    if (!g) return;
    const uint8_t direction = id == IDC_GV_PREV ? 1 : 2;
    EnableGraphButtons(main, 0, 0);
    // The old samples go before the new load, and the handle is cleared so that it cannot be used
    // or freed again.
    if (g->hSamples) SampleBlocks::Free(g->hSamples);
    g->hSamples = 0;
    StepPeriodWindow(PeriodKind, &PeriodStart, &PeriodEnd, direction == 1 ? 1 : 0);
    LastLoadFlags = Load(g, direction);
    // Going back may reach a window with nothing to draw although more data exists on either side.
    // The window is then set again by PeriodWindowAt and loaded once more, after releasing
    // whatever the first try left.
    if (!(LastLoadFlags & LOAD_DRAWABLE) && (LastLoadFlags & (LOAD_MORE_BEFORE | LOAD_MORE_AFTER)) && direction == 1) {
        PeriodWindowAt(PeriodKind, &PeriodStart, &PeriodEnd);
        if (g->hSamples) SampleBlocks::Free(g->hSamples);
        g->hSamples = 0;
        LastLoadFlags = Load(g, direction);
    }
    int focus = id;
    // At the end of the data the pressed button becomes disabled and could not hold the focus, so
    // the opposite one gets it.
    if (direction == 1 && !(LastLoadFlags & LOAD_MORE_BEFORE)) focus = IDC_GV_NEXT;
    if (direction == 2 && !(LastLoadFlags & LOAD_MORE_AFTER)) focus = IDC_GV_PREV;
    EnableGraphButtons(main, 1, focus);
    InvalidateRect(g_XAxisWindow, nullptr, TRUE);
    InvalidateRect(g_GraphWindow, nullptr, TRUE);
    InvalidateRect(main, nullptr, TRUE);
}

HCURSOR ZoomCursor() {
    HCURSOR c = LoadCursor(GetModuleHandle(nullptr), "zoom");
    return c ? c : LoadCursor(nullptr, IDC_CROSS);
}

// State 0 starts the choice of an area; any other state ends the zoom and returns to 0.
void ToggleZoom(HWND main) {
    if (ZoomState == 0) {
        // The cursor is a class setting, so the normal one is saved before it is replaced.
        g_GraphNormalCursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(g_GraphWindow, GCLP_HCURSOR));
        SetClassLongPtr(g_GraphWindow, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(ZoomCursor()));
        for (int id : {IDC_GV_SETUP, IDC_GV_ZOOM, IDC_GV_PRINT, IDC_GV_PREV, IDC_GV_NEXT})
            EnableWindow(Button(main, id), FALSE);
        EnableWindow(Button(main, IDC_GV_CANCEL), TRUE);
        SetFocus(Button(main, IDC_GV_CANCEL));
        RECT frame{};
        GetWindowRect(main, &frame);
        SetCursorPos((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        ZoomState = 1;
        LastLoadFlags |= LOAD_ZOOMING;
        return;
    }
    EnableWindow(Button(main, IDC_GV_PREV), (LastLoadFlags & LOAD_MORE_BEFORE) != 0);
    EnableWindow(Button(main, IDC_GV_NEXT), (LastLoadFlags & LOAD_MORE_AFTER) != 0);
    SetWindowText(Button(main, IDC_GV_ZOOM), Text(102).c_str());
    // Keeps XAxisWndProc from redrawing the labels of the zoomed range before the graph is painted
    // again.
    g_GraphPainted = false;
    InvalidateRect(main, nullptr, TRUE);
    InvalidateRect(g_GraphWindow, nullptr, TRUE);
    ZoomState = 0;
    LastLoadFlags &= ~LOAD_ZOOMING;
    SetFocus(Button(main, IDC_GV_ZOOM));
}

}  // namespace

void CloseGraphView(HWND main) {
    ZoomState = 0;
    for (HWND& b : g_buttons) {
        if (b) DestroyWindow(b);
        b = nullptr;
    }
    // Each class gets the earlier brush before its window goes, so none still refers to
    // g_graphBrush when that is deleted below. Destroying the graph window also frees its block
    // through WM_DESTROY.
    for (HWND* w : {&g_XAxisWindow, &g_DataPointWindow, &g_GraphWindow}) {
        if (*w) {
            SetClassLongPtr(*w, GCLP_HBRBACKGROUND, g_previousMainBrush);
            DestroyWindow(*w);
        }
        *w = nullptr;
    }
    SetWindowText(main, Text(RunMode - 'd' + 2).c_str());
    SetClassLongPtr(main, GCLP_HBRBACKGROUND, g_previousMainBrush);
    InvalidateRect(main, nullptr, TRUE);
    if (g_graphBrush) DeleteObject(g_graphBrush);
    g_graphBrush = nullptr;
    g_band = 0;
    ForgetTimeLabels();
    if (g_SelectLog.dialog && IsWindow(g_SelectLog.dialog)) ShowWindow(g_SelectLog.dialog, SW_RESTORE);
    else if (g_CurrentDialog && IsWindow(g_CurrentDialog)) ShowWindow(g_CurrentDialog, SW_RESTORE);
}

// False means that no view is open or the id is not one of its commands, so the caller can go on
// with it.
bool GraphViewCommand(HWND main, int id) {
    if (!g_GraphWindow) return false;
    switch (id) {
    case IDC_GV_CANCEL: CloseGraphView(main); return true;
    case IDC_GV_ZOOM: ToggleZoom(main); return true;
    case IDC_GV_SETUP: {
        EnableGraphButtons(main, 0, 0);
        GraphSetupParam p{g_shown, 0, 1};
        DialogBoxParam(reinterpret_cast<HINSTANCE>(GetWindowLongPtr(main, GWLP_HINSTANCE)), MAKEINTRESOURCE(IDD_GRAPHSETUP),
                       main, GraphSetupDlgProc, reinterpret_cast<LPARAM>(&p));
        EnableGraphButtons(main, 1, IDC_GV_SETUP);
        return true;
    }
    case IDC_GV_PRINT: {
        EnableGraphButtons(main, 0, 0);
        uint32_t handle = g_shown;
        const INT_PTR result =
            DialogBoxParam(reinterpret_cast<HINSTANCE>(GetWindowLongPtr(main, GWLP_HINSTANCE)), MAKEINTRESOURCE(IDD_PRINT),
                           main, PrintDlgProc, reinterpret_cast<LPARAM>(&handle));
        // The graph is looked up again after the dialog. The table follows only if printing the
        // graph was not cancelled and no zoom is active.
        if (result != 0 && ShownGraph()) {
            g_PrintCancelled = false;
            if (ShownGraph()->dwOption & OPT_PRINT_GRAPH) PrintGraph(main);
            if ((ShownGraph()->dwOption & OPT_PRINT_TABLE) && !g_PrintCancelled && ZoomState == 0)
                PrintGraphTable(main, ShownGraph(), PeriodStart, PeriodEnd);
        }
        EnableGraphButtons(main, 1, IDC_GV_PRINT);
        return true;
    }
    case IDC_GV_PREV:
    case IDC_GV_NEXT:
        // While the rubber band is drawn (state 2) this id drops it and returns to choosing
        // instead of paging.
        if (ZoomState == 2 && id == IDC_GV_NEXT) {
            EndRubberBand(g_GraphWindow);
            ZoomState = 1;
            return true;
        }
        Page(main, id);
        return true;
    default: return false;
    }
}

void PaintGraphViewLegend(HWND main, HDC dc) {
    GraphData* g = ShownGraph();
    if (!g || !g_band) return;
    RECT rc{};
    GetClientRect(main, &rc);
    (void)dc;
    // The legend starts at the plot's left edge. A band height of 0 has already returned above.
    DrawLegend(nullptr, main, rc.right - rc.left, 0, PlotRect.left, g, 0);
}

bool DrawGraphViewButton(const DRAWITEMSTRUCT* item) {
    if (item->CtlID != IDC_GV_PREV && item->CtlID != IDC_GV_NEXT) return false;
    TeskDrawButton(item, g_PictureLibrary, item->CtlID == IDC_GV_PREV ? 2502 : 2501, 24);
    return true;
}

LRESULT CALLBACK GraphWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        g_GraphWindow = window;
        // Clears the slot, so a paint or destruction before the hand-over finds no block.
        SetWindowLong(window, 0, 0);
        return 0;
    case WM_DESTROY: {
        const uint32_t h = static_cast<uint32_t>(GetWindowLong(window, 0));
        if (h && LockGraphBlock(h)) FreeGraphBlock(h);
        if (h == g_shown) g_shown = 0;
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a block; otherwise the area would stay invalid
        // and WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &ps);
        if (GraphData* g = LockGraphBlock(static_cast<uint32_t>(GetWindowLong(window, 0)))) {
            uint8_t none = 0;
            PaintGraph(window, dc, g, 0, &none);
        }
        EndPaint(window, &ps);
        return 0;
    }
    // Posted rather than sent, so that IDC_GV_CANCEL does not destroy this window from within its
    // own procedure.
    case WM_COMMAND: PostMessage(g_MainWindow, msg, wParam, lParam); return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (ZoomState == 1 || ZoomState == 2) ZoomMouse(window, msg, wParam, lParam);
        else CrossCursorMouse(window, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN: {
        const bool choosing = ZoomState == 1 || ZoomState == 2;
        const bool zooming = (LastLoadFlags & LOAD_ZOOMING) != 0;
        HMENU menu = CreatePopupMenu();
        auto add = [&](int text, int id, bool grey) {
            AppendMenu(menu, MF_STRING | (grey ? MF_GRAYED : 0), id, Text(text).c_str());
        };
        add(100, IDC_GV_PRINT, choosing);
        add(101, IDC_GV_SETUP, choosing);
        add(ZoomState ? 112 : 102, IDC_GV_ZOOM, !(LastLoadFlags & LOAD_DRAWABLE) || choosing);
        add(103, IDC_GV_CANCEL, false);
        add(115, IDC_GV_PREV, !((LastLoadFlags & LOAD_MORE_BEFORE) && !zooming));
        add(116, IDC_GV_NEXT, !((LastLoadFlags & LOAD_MORE_AFTER) && !zooming));
        // The casts keep the sign: 0xFFFF has to become -1, not 65535.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &pt);
        TrackPopupMenu(menu, TPM_LEFTALIGN, pt.x, pt.y, 0, window, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    default: return DefWindowProc(window, msg, wParam, lParam);
    }
}

LRESULT CALLBACK XAxisWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        // The labels come from the graph's paint: a strip uncovered alone gets
        // the graph painted again.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        if (g_GraphPainted) RedrawTimeLabels();
        return 0;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

// The helper for the main window's keeping of the block (used by the hand-over).
void ShowGraphBlock(HWND graph, uint32_t handle) { KeepGraphBlock(graph, handle); }

int GraphLegendBand() { return g_band; }

void SetGraphBackground(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // The classes receive the new brush before the old one is deleted, so they do not hold a dead
    // handle in between. The graph's own crBackground is left to the caller.
    for (HWND w : {g_MainWindow, g_GraphWindow, g_XAxisWindow}) SetBrush(w, brush);
    if (g_graphBrush) DeleteObject(g_graphBrush);
    g_graphBrush = brush;
    if (g_MainWindow) InvalidateRect(g_MainWindow, nullptr, TRUE);
}
