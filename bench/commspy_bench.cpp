// Trace records into the communication trace window against the bare
// WM_COPYDATA send of the same 293-byte record to an empty window, both
// windows on a thread of their own and the sender on the benchmark's thread.
// The window's record: a text line of a modem line's channel; every 100th
// record ends the call, so the channel's list is cut at its job limit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "CommTrace.h"
#include "Commspy32.h"
#include "ZR32.h"
#include "zrplatform/msgbox.h"

namespace {

std::string g_root;
std::atomic<HWND> g_empty{nullptr}, g_trace{nullptr};
// The windows' threads, kept from their start: a window closed at the end
// may be gone before its thread is asked to quit.
std::atomic<DWORD> g_emptyTid{0}, g_traceTid{0};
std::atomic<int> g_started{0};
std::thread g_emptyThread, g_traceThread;

LRESULT CALLBACK EmptyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return TRUE;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Loop() {
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
}

// Each window thread ends its loop on WM_QUIT, posted to the thread itself.
void Stop() {
    for (HWND w : {g_empty.load(), g_trace.load()})
        if (w) PostMessage(w, WM_CLOSE, 0, 0);
    for (DWORD t : {g_emptyTid.load(), g_traceTid.load()}) PostThreadMessage(t, WM_QUIT, 0, 0);
    g_emptyThread.join();
    g_traceThread.join();
    std::filesystem::remove_all(g_root);
}

bool Setup() {
    char tmpl[] = "/tmp/zrm-commspy-bench-XXXXXX";
    g_root = mkdtemp(tmpl);
    std::filesystem::create_directories(g_root + "/session");
    setenv("ZRM_SESSION_DIR", (g_root + "/session").c_str(), 1);
    setenv("ZRM_PROGRAM_DIR", g_root.c_str(), 1);
    // Without the record interface the texts come from the resources; its notice is not wanted here.
    zrm::set_message_box_handler([](const zrm::MessageBoxRequest&) { return IDOK; });
    g_emptyThread = std::thread([] {
        g_emptyTid = GetCurrentThreadId();
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the thread is counted
        WNDCLASS wc{};
        wc.lpfnWndProc = EmptyProc;
        wc.lpszClassName = "EmptyReceiver";
        RegisterClass(&wc);
        g_empty = CreateWindowEx(0, "EmptyReceiver", "empty", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ++g_started;
        if (g_empty.load()) Loop();
    });
    g_traceThread = std::thread([] {
        g_traceTid = GetCurrentThreadId();
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        g_trace = commspy::CreateMainWindow(nullptr);
        ++g_started;
        if (g_trace.load()) Loop();
    });
    while (g_started.load() < 2) std::this_thread::yield();
    if (!g_empty.load() || !g_trace.load()) {
        std::fprintf(stderr, "commspy_bench: the %s window could not be made (no desktop server?)\n",
                     g_empty.load() ? "trace" : "receiver");
        return false;
    }
    CommTraceRecord r{};
    r.byChannel = 50;
    commtrace::Send(g_trace.load(), nullptr, CD_COMMSPY_NEWCHANNEL, r);
    return true;
}

CommTraceRecord LineRecord() {
    CommTraceRecord r{};
    r.byChannel = 50;
    r.tCallStart = time(nullptr) - 30;
    r.bCallStartSet = 1;
    r.tConnect = time(nullptr) - 10;
    r.bConnectSet = 1;
    commtrace::SetText(r, "RX: 10 1F 01 23 00 05 A0 11 22 33 44 55 C3 9E 10 17");
    return r;
}

void BM_PlainCopyData(benchmark::State& state) {
    CommTraceRecord r = LineRecord();
    HWND to = g_empty.load();
    for (auto _ : state) commtrace::Send(to, nullptr, CD_COMMSPY_LINE, r);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCopyData)->UseRealTime();

void BM_TraceWindow(benchmark::State& state) {
    CommTraceRecord r = LineRecord();
    HWND to = g_trace.load();
    int64_t n = 0;
    for (auto _ : state) commtrace::Send(to, nullptr, ++n % 100 == 0 ? CD_COMMSPY_STATE : CD_COMMSPY_LINE, r);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceWindow)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        Stop();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Stop();
    return 0;
}
