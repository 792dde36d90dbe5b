// The frame of the log definition: start-up, the tables it keeps open, the
// optional test file, the main window behind the dialogs and shut-down.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

extern HINSTANCE g_Instance;
extern HWND g_MainWindow;
extern FILE* g_TestFile;
extern char g_TeskIni[260];
extern char g_IllegalInputText[81];
extern char g_RangeText[81];

// The tables opened at start, in order, with their open modes.
struct TableOpen {
    char name[9];
    int16_t mode;
};
extern const TableOpen kHistdefTables[];

// The start command: only the first character counts, and every command
// line starts the gateway list.
char StartCommand(const char* commandLine);
BOOL RegisterHistdefClass(HINSTANCE instance, bool testFileOpen);
// HISTDEF.INI [LogDef] TestFile: opens "histdef.tst" and appends the start line.
FILE* OpenTestFile();
// Appends " %-16s Total %6ld, Available %6ld Kb, (%u)" when the test file is open.
void WriteTestLine(const char* label, long total, long available, unsigned editFlag);
// Opens the tables; the first failure is reported, every table closed and false returned.
bool OpenHistdefTables();
// Shut-down: the ZRTAPPL row, the tables, the test file.
void HistdefCleanUp();
LRESULT CALLBACK HistdefWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
int HistdefMain(HINSTANCE instance, const char* commandLine);
