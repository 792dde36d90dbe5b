// A stand-in for the programs the menu starts: it notes its command line in
// the session's standin.log, registers its window in the running-program
// table under its own file name (or FD_STANDIN_TASK), and notes the
// messages 1398 and WM_CLOSE it gets. With FD_STANDIN_RESIDENT=1 it stays
// after WM_CLOSE, as a resident program that is ended by name. With
// FD_STANDIN_MODAL=1 it shows a modal dialog over its window, in front.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>

#include <windows.h>
#include <zrplatform/session.h>

#include "CommonHelpers.h"
#include "ZR32.h"

namespace {

std::string g_task;

void Note(const std::string& line) {
    std::ofstream(zrm::session_dir() + "/standin.log", std::ios::app) << g_task << " " << line << "\n";
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 1398) {
        Note("release");
        return 0;
    }
    if (msg == WM_CLOSE) {
        Note("close");
        const char* resident = std::getenv("FD_STANDIN_RESIDENT");
        if (resident && std::string(resident) == "1") return 0;
        UnregisterApplication(g_task.c_str());
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK ModalProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetForegroundWindow(dialog);
        Note("modal");
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    // A stand-in left behind by a test must not outlive the test process:
    // ctest would wait for it on the output pipe until its time-out.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 1;
    // The file it runs from names it (the command line may say "NAME.EXE").
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);
    g_task = self.substr(self.find_last_of('/') + 1);
    if (const char* t = std::getenv("FD_STANDIN_TASK")) g_task = t;
    std::string line = "started";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    // FD_STANDIN_CLOCK=1: the moment of the start too (milliseconds of the wall clock).
    if (const char* clock = std::getenv("FD_STANDIN_CLOCK"); clock && std::string(clock) == "1") {
        struct timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        line += " at " + std::to_string(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
    }
    if (ZRServerInitC() != 0) {
        Note("no server");
        return 1;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "STANDIN";
    RegisterClass(&wc);
    const std::string title = "Stand-in " + g_task;
    HWND w = CreateWindowEx(0, "STANDIN", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    const char* type = std::getenv("FD_STANDIN_TYPE");
    RegisterApplication(g_task.c_str(), w, type ? std::atoi(type) : 0, title.c_str());
    Note(line);
    if (const char* modal = std::getenv("FD_STANDIN_MODAL"); modal && std::string(modal) == "1") {
        ShowWindow(w, SW_SHOW);
        DLGTEMPLATE t(1, "Stand-in dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 80, 40,
                      {{IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 10, 40, 14}});
        DialogBoxIndirectParam(nullptr, &t, w, ModalProc, 0);
    }
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    Note("ended");
    ZRServerUnInitC();
    return 0;
}
