// The other side of the DDE test: a client window in a process of its own.
// It initiates a conversation with the window named on its command line,
// takes the data blocks posted to it by the DDE rules (the first it frees and
// acknowledges, the second it refuses), then pokes a block of its own and
// ends when the conversation is terminated.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "windows.h"
#include "zrplatform/dde.h"

namespace {

HWND g_server = nullptr;
int g_data = 0;
bool g_done = false;

void Poke(HWND self) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEPOKE) + 16);
    auto* poke = static_cast<DDEPOKE*>(GlobalLock(mem));
    poke->fRelease = 1;
    poke->cfFormat = CF_TEXT;
    std::strcpy(reinterpret_cast<char*>(poke->Value), "from peer");
    GlobalUnlock(mem);
    const LPARAM lp = PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(mem), GlobalAddAtom("Reply"));
    if (!PostMessage(g_server, WM_DDE_POKE, reinterpret_cast<WPARAM>(self), lp)) {
        FreeDDElParam(WM_DDE_POKE, lp);
        GlobalFree(mem);
    }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DDE_ACK:
        std::printf("initiate acknowledged by %s\n", reinterpret_cast<HWND>(wParam) == g_server ? "server" : "other");
        return 0;
    case WM_DDE_DATA: {
        UINT_PTR mem = 0, item = 0;
        UnpackDDElParam(WM_DDE_DATA, lParam, &mem, &item);
        FreeDDElParam(WM_DDE_DATA, lParam);
        auto* data = static_cast<DDEDATA*>(GlobalLock(reinterpret_cast<HGLOBAL>(mem)));
        if (!data) {
            std::printf("data block not readable\n");
            return 0;
        }
        char name[64] = {};
        GlobalGetAtomName(static_cast<ATOM>(item), name, sizeof name);
        std::printf("data %s: %s (%zu bytes) ack %d release %d\n", name, reinterpret_cast<const char*>(data->Value),
                    static_cast<size_t>(GlobalSize(reinterpret_cast<HGLOBAL>(mem))), data->fAckReq, data->fRelease);
        const bool release = data->fRelease;
        GlobalUnlock(reinterpret_cast<HGLOBAL>(mem));
        if (++g_data == 1) {
            if (release) GlobalFree(reinterpret_cast<HGLOBAL>(mem));
            PostMessage(g_server, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), PackDDElParam(WM_DDE_ACK, 0x8000, item));
        } else {
            // Refused: the block stays the sender's.
            PostMessage(g_server, WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), PackDDElParam(WM_DDE_ACK, 0, item));
            Poke(hwnd);
        }
        std::fflush(stdout);
        return 0;
    }
    case WM_DDE_TERMINATE:
        PostMessage(g_server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
        g_done = true;
        return 0;
    case WM_TIMER:
        std::printf("timed out\n");
        std::exit(2);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    g_server = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(argv[1], nullptr, 10)));
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DdePeer";
    RegisterClass(&wc);
    HWND self = CreateWindowEx(0, "DdePeer", "peer", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetTimer(self, 1, 20000, nullptr);
    SendMessage(g_server, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(self),
                MAKELPARAM(GlobalAddAtom("TestServer"), GlobalAddAtom("Topic")));
    std::fflush(stdout);
    MSG m;
    while (!g_done && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    std::fflush(stdout);
    return 0;
}
