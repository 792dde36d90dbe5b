// The debug trace, the program starter it uses, and the library's hidden
// status window.
#pragma once

#include <windows.h>

#include "ServiceMessage.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes a formatted line to the debug trace: while tracing is on, the line
// goes as one WM_COPYDATA record ('zrtm': module name, NUL, text, NUL; at most
// 1024 bytes) to the trace viewer's window "ZRTrace Main Window", which is
// started on demand. A text that does not fit arrives empty.
void ZRTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the trace options shared by every process of the session and writes
// them to TESK.INI [ZRTrace] Options ("on,level,debug"); returns the result of
// that write (0 when the file cannot be written).
int ZRTraceSetOptions(int on, int level, int debugOutput);
// Copies on, level and debug output into options[0..2].
void ZRTraceGetOptions(int options[3]);

// Starts a program by its command line with the show state and waits until it
// is ready for input. 1000 started; 2 file not found; 3 path not found;
// 0 any other failure.
int TeskWinExec(char* commandLine, int showState);

// Creates the library's hidden status window (class "ZR32"). 1 on success,
// also when only the window could not be created; 0 when the class could not
// be registered.
int InitZR32First(HINSTANCE instance);

#ifdef __cplusplus
}

#include <cstddef>

namespace zr32 {

// dwData of a trace record.
constexpr ULONG_PTR kTraceCopyDataCode = CD_ZRTRACE;
constexpr size_t kTraceRecordMax = 1024;
constexpr const char* kTraceViewerClass = "ZRTrace Main Window";

// The main window of the program: trace records carry it as wParam (0 when
// none was named).
void SetMainWindow(HWND hwnd);
HWND MainWindow();

// The name trace records carry for this program: its executable's file name
// without folder and last extension.
const char* ModuleName();

// How long TeskWinExec waits for a started program to become ready for input
// (milliseconds); returns the previous bound.
DWORD SetWinExecIdleWait(DWORD ms);

// The status window's title text buffer (what message 4092 shows); the
// system-manager link writes its connection text there.
constexpr size_t kStatusTextSize = 256;
char* StatusText();
// The status window, or null before InitZR32First.
HWND StatusWindow();

// Messages of the status window.
constexpr UINT kStatusHide = 4091;  // empties the text and hides the window
constexpr UINT kStatusShow = 4092;  // shows the window titled with the text

}  // namespace zr32
#endif
