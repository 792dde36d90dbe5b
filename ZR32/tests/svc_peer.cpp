// A program that serves one service number for the service-message tests.
//   svc_peer <service>
// It answers the find for its service, and for each record it receives
// (WM_SVC_DATA) it reads and deletes the block, then sends back a block
// "got:<text>" of the same kind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"

namespace {
unsigned g_service = 0;

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) == g_service)
            PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                        SvcHalves(FB_ACCEPTED, g_service));
        return 0;
    case WM_SVC_DATA: {
        char text[200] = {};
        GlobalStructHandle h = LOWORD(lParam);
        if (ZRGlobalGetStructC(h, text, sizeof text - 1) != 0) return 0;
        ZRGlobalDeleteStructC(h);
        char reply[220];
        int n = std::snprintf(reply, sizeof reply, "got:%s", text);
        GlobalStructHandle r = ZRGlobalAddStructC(reply, static_cast<WORD>(n + 1));
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                    SvcHalves(r, HIWORD(lParam)));
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_service = static_cast<unsigned>(std::atoi(argv[1]));
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "SvcPeer";
    RegisterClass(&wc);
    char title[32];
    std::snprintf(title, sizeof title, "SvcPeer %u", g_service);
    HWND hwnd = CreateWindowEx(0, "SvcPeer", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 4;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    ZRServerUnInitC();
    return 0;
}
