// The graph view in the main window: the graph window, its legend band,
// the time-label strip, the command and paging buttons, the read-out
// window; paging, the zoom toggle, the cross cursor, the zoom rectangle and
// the setup dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "CurveData.h"

constexpr int IDC_GV_CANCEL = 2, IDC_GV_ZOOM = 3, IDC_GV_SETUP = 4, IDC_GV_PRINT = 5, IDC_GV_PREV = 6,
              IDC_GV_NEXT = 7;
constexpr int IDD_GRAPHSETUP = 5;

extern HWND g_GraphWindow, g_DataPointWindow;
extern int16_t LastLoadFlags;

// The graph blocks by 32-bit handle (the graph window's first window long).
uint32_t RegisterGraphBlock(GraphData* data);
GraphData* LockGraphBlock(uint32_t handle);
// Frees the block, its samples and its handle.
void FreeGraphBlock(uint32_t handle);
// The block of the graph shown; null without one.
GraphData* ShownGraph();

HWND CreateGraphWindow(GraphData* data, int16_t loadFlags, int show);
// The graph window keeps the block of that handle and frees it with itself.
void ShowGraphBlock(HWND graph, uint32_t handle);
void EnableGraphButtons(HWND main, int enable, int focusId);
int GetLegendBandHeight(GraphData* data, int clientWidth);
void LayoutGraphView(HWND main);
// The main window's commands 2 to 7 while a graph is shown; false for others.
bool GraphViewCommand(HWND main, int id);
// The legend in the main window's paint.
void PaintGraphViewLegend(HWND main, HDC dc);
void CloseGraphView(HWND main);
// The owner-drawn paging buttons.
bool DrawGraphViewButton(const DRAWITEMSTRUCT* item);

LRESULT CALLBACK GraphWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK XAxisWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DataPointWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- cursor, read-out and zoom ----
void CrossCursorMouse(HWND graph, UINT msg, WPARAM wParam, LPARAM lParam);
void PaintDataPoint(HWND readout, UINT msg, WPARAM wParam, LPARAM lParam);
void FormatValueAtY(LPARAM lParam, char* text);
void FormatTimeAtX(LPARAM lParam, char* text);
void ZoomMouse(HWND graph, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t ApplyZoom(HWND graph);
void StartRubberBand(HWND window, int x1, int y1, int x2, int y2);
void MoveRubberBand(int x1, int y1, int x2, int y2);
void EndRubberBand(HWND window);
void InvertFrame(HDC dc, int x1, int y1, int x2, int y2);
void OpenRubberBandDC(HWND window);
// The read-out's place for a cursor at (x, y) over the plot.
POINT ReadoutPlace(int x, int y);
extern HCURSOR g_GraphNormalCursor;

// ---- setup dialog ----
struct GraphSetupParam {
    uint32_t hGraph;
    uint32_t reserved;
    uint16_t wMode;
};
// The option word every new graph block starts from.
extern uint32_t g_GraphOption;
// A new background brush for the main window, the graph and the time-label strip.
void SetGraphBackground(COLORREF colour);
INT_PTR CALLBACK GraphSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
