// The Extended Log Selection dialog (template 200): the log tree, the user
// lists, the database and the period, and the action of the start mode.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int IDD_EXTLOGSEL = 200;
constexpr int IDD_EXPORT = 27;
constexpr int IDD_EXPORTPROGRESS = 28;
// The export file the export dialog left (the exporter's request text).
extern char g_ExportRequest[294];
// "Save Export file": the proposed name (11 characters) in the export folder; 1 on OK.
INT_PTR CALLBACK ExportDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// "Export logs": the kilobytes written (504) and Cancel; the exporter removes it.
INT_PTR CALLBACK ExportProgressDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

extern HWND g_ExtLogSelection;

INT_PTR CALLBACK ExtLogSelectionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The modeless dialog of a mode id (101, 102, 103 or 106).
HWND CreateExtLogSelection(HWND owner, int modeId);
void ReadPeriodTimes(int64_t* from, int64_t* to);
void WritePeriodTimes(int64_t from, int64_t to);
// 1001 (the tree) or the user-list box used last.
uint16_t GetSelectionSource();
void ChangeDatabaseChoice(HWND dialog, int index, int levels);
void SelectDatabaseChoice(int index);
// The action of the printing and export modes for the period.
void DispatchPrintOrExport(HWND dialog, uint16_t code, int64_t start, int64_t end);
