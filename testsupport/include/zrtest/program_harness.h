// What a test needs to run suite programs as processes beside its own
// window: the suite's structure server, a window of the test's own, a message
// pump with a deadline and the end of the programs it started.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ServerModes.h"
#include "zrplatform/automation.h"

namespace zrtest {

// Registers the structure server of the build and connects to it; 0 done.
inline int StartStructureServer() {
    zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                      std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
    return ZRServerInit();
}

// A top-level window of the test's own class.
inline HWND MakeHarnessWindow(const char* cls, WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(0, cls, "harness", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches messages until done() holds; false when ms passed first.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    MSG m;
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            Sleep(1);
    }
    return true;
}

// Waits up to 3 s for each program to end, then kills it.
inline void EndPrograms(std::vector<pid_t>& pids) {
    for (pid_t p : pids) {
        int st;
        for (int k = 0; k < 300 && waitpid(p, &st, WNOHANG) == 0; ++k) Sleep(10);
        if (waitpid(p, &st, WNOHANG) == 0) {
            kill(p, SIGKILL);
            waitpid(p, &st, 0);
        }
    }
    pids.clear();
}

}  // namespace zrtest
