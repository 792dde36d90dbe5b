// The frame of the log presentation: command line, window classes, the
// main window and the start-up and shut-down of the program.
#pragma once

#include <windows.h>

#include <cstdint>

extern char RunMode;
extern char CmdUnitAddress[8];
extern uint8_t CmdDomain, CmdSubnet;
extern HWND g_MainWindow;
extern HWND g_CurrentDialog;
extern HMODULE g_PictureLibrary;
extern char g_DefaultFontFace[31];

// Fixed columns: mode digit, address at 2-8 (mode 5, "nnn:nnn" only),
// domain at 10-11, subnet at 13-15.
void ParseCommandLine(const char* commandLine);
char GetRunMode();
BOOL RegisterHistviewClasses(HINSTANCE instance);
// Opens the log tables of the mode and the side tables; reports failures.
void OpenHistviewTables();
HWND CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK HistviewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The loop until WM_QUIT; its parameter.
int RunMessageLoop();
// The whole program: start-up, loop, shut-down.
int HistviewMain(HINSTANCE instance, const char* commandLine);
