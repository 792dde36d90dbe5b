// The curve printer: the Print dialog, the printer's settings kept for the
// program, the progress dialog with its Cancel, the abort procedure, graph
// printing; and the Auto Print Setup dialog.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "zrplatform/print.h"

constexpr int IDD_AUTOPRINT = 3;
constexpr int IDD_PRINT = 7;
constexpr int IDD_PRINTPROGRESS = 8;

// Set by the progress dialog's Cancel; cleared before each job.
extern std::atomic<bool> g_PrintCancelled;
extern HWND g_PrintProgressDialog;
// The curve printer of [Printers] CurvePrinter, split.
extern char g_CurveDevice[161], g_CurveDriver[64], g_CurvePort[64];

INT_PTR CALLBACK PrintDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int FillPrinterCombo(HWND dialog);
void SaveCurvePrinter(HWND dialog);
void SetupSelectedPrinter(HWND dialog);
int CurvePrinterProperties(HWND window);
void ReadCurvePrinter();
HDC CreateCurvePrinterDC();
void PrepareCurvePrinter(HWND dialog);
INT_PTR CALLBACK PrintProgressDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK PrintAbortProc(HDC dc, int code);
// 0 printed, 1 failed or cancelled.
int PrintGraph(HWND window);
struct GraphData;
// The open graph's samples of the period as a table on the curve printer.
void PrintGraphTable(HWND window, const GraphData* graph, int64_t from, int64_t to);
// One table per selected user list or checked log of the selection dialog;
// 0 done, 1 failed, 2 cancelled.
int PrintLogTables(HWND dialog, int64_t from, int64_t to);
// The kept device mode (null while none is kept).
const DEVMODEA* KeptDeviceMode();

// ---- shared with the table print and the automatic print schedule ----
HFONT SelectTableFont(HDC dc, int points, int weight, int pitch, const char* face);
int FillReportTypeCombo(HWND dialog, const char* section);
void FillAutoPrintSchedule(HWND dialog);
void StoreAutoPrintSchedule(HWND dialog);
void EnableAutoPrintControls(HWND dialog);
INT_PTR CALLBACK AutoPrintSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
