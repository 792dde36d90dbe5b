// The Extended Log Selection dialog (template 200): the log tree, the user
// lists, the database and the period, and the action of the start mode.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int IDD_EXTLOGSEL = 200;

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
