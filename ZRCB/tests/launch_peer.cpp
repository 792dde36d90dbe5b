// A log or alarm view as the controller-parameter program starts it, for the
// tests: it writes its command line to launch_peer.log in the program folder,
// finds its starter through service 114 (start mode 5) or 113 (others) twice,
// notes how many answers came, then ends the conversation and waits for the
// end to come back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ServiceMessage.h"

namespace {

HWND g_starter = nullptr;
int g_answers = 0;
bool g_ended = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER) {
        g_starter = reinterpret_cast<HWND>(wParam);
        ++g_answers;
        return 0;
    }
    if (msg == WM_SVC_END) {
        g_ended = true;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PumpFor(DWORD ms, bool (*done)()) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms && !(done && done());) {
        MSG m;
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            Sleep(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("ZRM_PROGRAM_DIR");
    FILE* log = std::fopen((std::string(dir ? dir : ".") + "/launch_peer.log").c_str(), "a");
    if (!log) return 2;
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? "|" : "") + argv[i];
    std::fprintf(log, "args %s\n", line.c_str());
    std::fflush(log);
    const WORD service = argc > 1 && argv[1][0] == '5' ? 114 : 113;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "LaunchPeer";
    RegisterClass(&wc);
    HWND me = CreateWindowEx(0, "LaunchPeer", "peer", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const unsigned w = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me));
    for (int k = 0; k < 2; ++k) TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, w, MAKELONG(0, service));
    PumpFor(10000, [] { return g_starter != nullptr; });
    PumpFor(500, nullptr);
    std::fprintf(log, "answers %d\n", g_answers);
    std::fflush(log);
    if (g_starter) {
        PostMessage(g_starter, WM_SVC_END, reinterpret_cast<WPARAM>(me), MAKELONG(0, service));
        PumpFor(5000, [] { return g_ended; });
    }
    std::fprintf(log, "end %d\n", g_ended ? 1 : 0);
    std::fclose(log);
    return 0;
}
