// Saving a log set-up (dialog 1000): in the gateway first (collect, delete,
// define), then in the database.
#pragma once

#include <windows.h>

constexpr int IDD_SAVE = 1000;

// lParam: LogSaveContext*; ends with 1 on success, 0 otherwise.
INT_PTR CALLBACK HISTDEF021SaveLogSetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
