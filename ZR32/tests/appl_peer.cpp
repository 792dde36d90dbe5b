// A program that registers its main window under a task name.
//   appl_peer <task> [keep]
// It answers message WM_APP + 7 with twice its wParam. On WM_CLOSE it takes
// its row away again, unless "keep" was given (as a program that ends
// without deregistering).
#include <cstring>

#include "ZR32.h"
#include "ZRCommon.h"

namespace {
const char* g_task = "";
bool g_keep = false;

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_APP + 7:
        return static_cast<LRESULT>(wParam * 2);
    case WM_DESTROY:
        if (!g_keep) ZRDeleteApplHandle(g_task);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_task = argv[1];
    g_keep = argc > 2 && std::strcmp(argv[2], "keep") == 0;
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "ApplPeer";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "ApplPeer", "Appl peer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    if (!hwnd) return 4;
    if (ZRInsertApplHandle(g_task, hwnd, 1, "Appl peer") != 0) return 5;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    ZRServerUnInitC();
    return 0;
}
