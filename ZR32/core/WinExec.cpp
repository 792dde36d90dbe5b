// TeskWinExec: starts a program and waits until it is ready for input.
#include <atomic>

#include "Trace.h"

namespace {
// A program that never reaches its message loop must not hold the caller for
// ever: the wait for input idle is bounded.
std::atomic<DWORD> g_idle_wait{60000};
}  // namespace

DWORD zr32::SetWinExecIdleWait(DWORD ms) { return g_idle_wait.exchange(ms); }

extern "C" int TeskWinExec(char* commandLine, int showState) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showState);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        switch (GetLastError()) {
        case 0: return 1000;
        case ERROR_FILE_NOT_FOUND: return 2;
        case ERROR_PATH_NOT_FOUND: return 3;
        default: return 0;
        }
    }
    WaitForInputIdle(pi.hProcess, g_idle_wait.load());
    if (pi.hThread) CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 1000;
}
