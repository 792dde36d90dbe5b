// A program of the multi-process tests: creates windows and answers the
// messages of test_msgs.h.
//   win_test_helper serve <title> <windows>   prints "ready <thread> <handle>..." and runs its message loop
//   win_test_helper count <class>             prints how many top-level windows of the class it sees
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_msgs.h"

namespace {

// Runs as a program of its own, so that tests can reach windows in another process. In serve mode
// main creates the windows, prints their handles in one ready line and runs the message loop; proc
// then answers through return values, posted messages, window titles or lines on stdout. The
// counters need no lock because windows, loop and procedure share the main thread. Destroying the
// last counted window ends the loop. Count mode makes no window and only enumerates.
int g_windows = 0;
long g_counted = 0;
bool g_out_of_order = false;
long g_answers = 0;
long g_thread_msgs = 0;

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kFind:
            // The asker's window comes in wParam and the high word of lParam is echoed: a find
            // with MAKELONG(0, 77) is answered with MAKELONG(0x8000, 77).
            PostMessage(reinterpret_cast<HWND>(wp), kAnswer, reinterpret_cast<WPARAM>(h), MAKELONG(0x8000, HIWORD(lp)));
            return 0;
        case kAnswer:
            ++g_answers;
            return 0;
        case kPing:
            if (lp <= 0) return 1;
            // Each hop names itself as the next peer. Depth 2 goes out as 2, 1, 0 and comes back
            // as 1, 2, 3, so both sides must serve sends while waiting in their own.
            return SendMessage(reinterpret_cast<HWND>(wp), kPing, reinterpret_cast<WPARAM>(h), lp - 1) + 1;
        case WM_COPYDATA: {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            return static_cast<LRESULT>(copydata_digest(cds->lpData, cds->cbData, cds->dwData));
        }
        case kHang:
            std::printf("hanging\n");
            // The case never returns, so text left in the stdout buffer would not reach a reader
            // on a pipe.
            std::fflush(stdout);
            // pause returns after a handled signal, hence the loop.
            for (;;) pause();
        case kCounted:
            // The number must equal the count so far: after 0, 1 a 3 meets count 2 and sets the
            // flag, which stays set.
            if (static_cast<long>(wp) != g_counted) g_out_of_order = true;
            ++g_counted;
            return 0;
        case kCountedSeen:
            return g_out_of_order ? -1 : g_counted;
        case kPostBurst: {
            HWND target = reinterpret_cast<HWND>(wp);
            long n = static_cast<long>(lp);
            // The join puts all n posts before the answer 1.
            std::thread([target, n] {
                for (long i = 0; i < n; ++i) PostMessage(target, kCounted, static_cast<WPARAM>(i), 0);
            }).join();
            return 1;
        }
        case kBroadcastFind:
            SendMessage(HWND_BROADCAST, kFind, reinterpret_cast<WPARAM>(h), MAKELONG(0, 77));
            return 1;
        case kAnswersSeen: {
            // The question may be sent and so overtake answers still queued. The filter leaves
            // other posted messages in place.
            MSG m;  // answers posted to us before the question
            while (PeekMessage(&m, nullptr, kAnswer, kAnswer, PM_REMOVE)) DispatchMessage(&m);
            return g_answers;
        }
        case kThreadMsgsSeen:
            return g_thread_msgs;
        case kMessagePos:
            return static_cast<LRESULT>(GetMessagePos());
        case kSlow: {
            char title[64] = "";
            GetWindowText(h, title, sizeof title);
            // rfind from position 0 tests for a prefix: "busy#0" sleeps wp, "idle#0" sleeps lp.
            // The sleep holds up all windows of this thread.
            Sleep(static_cast<DWORD>(std::string(title).rfind("busy", 0) == 0 ? wp : lp));
            std::printf("handled %s\n", title);
            std::fflush(stdout);
            return 1;
        }
        case kMakeChild:
            return reinterpret_cast<LRESULT>(CreateWindow("ZrmTestChild", "child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h,
                                                          reinterpret_cast<HMENU>(wp), nullptr, nullptr));
        case kSetChildId:
            SetWindowLongPtr(reinterpret_cast<HWND>(wp), GWLP_ID, lp);
            return 1;
        case WM_WININICHANGE: {
            std::string t = "ini:";
            // Without a section name lp is null and the title becomes just "ini:".
            if (lp) t += reinterpret_cast<const char*>(lp);
            SetWindowText(h, t.c_str());
            return 0;
        }
        case WM_QUERYENDSESSION:
        case WM_ENDSESSION:
        case kEndNote: {
            char title[64] = "";
            GetWindowText(h, title, sizeof title);
            const char* what = msg == WM_QUERYENDSESSION ? "query" : msg == WM_ENDSESSION ? "end" : "posted";
            std::printf("%s %s %d\n", what, title, msg == WM_ENDSESSION ? static_cast<int>(wp) : 0);
            std::fflush(stdout);
            // This goes through the queue, so its line appears only once the message loop turns
            // again after the query.
            if (msg == WM_QUERYENDSESSION) PostMessage(h, kEndNote, 0, 0);
            return msg == WM_QUERYENDSESSION ? TRUE : 0;
        }
        case WM_DESTROY: {
            char title[64] = "";
            GetWindowText(h, title, sizeof title);
            std::printf("destroyed %s\n", title);
            std::fflush(stdout);
            if (--g_windows == 0) PostQuitMessage(0);
            return 0;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

BOOL CALLBACK count_one(HWND h, LPARAM lp) {
    char cls[64];
    GetClassName(h, cls, sizeof cls);
    auto* p = reinterpret_cast<std::pair<const char*, int>*>(lp);
    if (zrm::names_equal(cls, p->first)) ++p->second;
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "count") {
        // EnumWindows returns only after the last callback, so a pointer to this local pair is
        // good for LPARAM.
        std::pair<const char*, int> c{argv[2], 0};
        EnumWindows(count_one, reinterpret_cast<LPARAM>(&c));
        std::printf("%d\n", c.second);
        return 0;
    }
    if (argc < 4 || std::string(argv[1]) != "serve") {
        std::fprintf(stderr, "usage: win_test_helper serve <title> <windows> | count <class>\n");
        return 2;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ZrmTestWindow";
    if (!RegisterClass(&wc)) return 1;
    WNDCLASS child{};
    child.lpfnWndProc = DefWindowProc;
    child.lpszClassName = "ZrmTestChild";
    if (!RegisterClass(&child)) return 1;
    int n = std::atoi(argv[3]);
    // Printed only after every window exists, so a reader of the line can use all the handles at
    // once.
    std::string line = "ready " + std::to_string(GetCurrentThreadId());
    for (int i = 0; i < n; ++i) {
        std::string title = std::string(argv[2]) + "#" + std::to_string(i);
        HWND h = CreateWindow("ZrmTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
        if (!h) return 1;
        ++g_windows;
        line += " " + std::to_string(reinterpret_cast<uintptr_t>(h));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        // A thread message has no window, so DispatchMessage would reach no procedure; it has to
        // be counted here.
        if (!m.hwnd && m.message == kThreadMsg) ++g_thread_msgs;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    std::printf("loop ended\n");
    std::fflush(stdout);
    return 0;
}
