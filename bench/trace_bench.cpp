// The debug trace against what lies under it: a call with tracing off
// against an empty call of the same shape, and a traced line against the
// bare WM_COPYDATA send to the same viewer window.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Trace.h"
#include "ZR32.h"

namespace {

std::string g_root;
std::atomic<HWND> g_viewer{nullptr};
// The viewer's thread, kept from its start: the closed viewer may be gone
// before its thread is asked to quit.
std::atomic<DWORD> g_viewer_tid{0};
std::atomic<bool> g_viewer_tried{false};
std::thread g_viewer_thread;

__attribute__((noinline)) void EmptyCall(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    benchmark::DoNotOptimize(format);
    va_end(ap);
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Stop() {
    if (g_viewer.load()) PostMessage(g_viewer.load(), WM_CLOSE, 0, 0);
    PostThreadMessage(g_viewer_tid.load(), WM_QUIT, 0, 0);
    g_viewer_thread.join();
    std::filesystem::remove_all(g_root);
}

bool Setup() {
    char tmpl[] = "/tmp/zrm-trace-bench-XXXXXX";
    g_root = mkdtemp(tmpl);
    std::filesystem::create_directories(g_root + "/session");
    setenv("ZRM_SESSION_DIR", (g_root + "/session").c_str(), 1);
    setenv("ZRM_PROGRAM_DIR", g_root.c_str(), 1);
    g_viewer_thread = std::thread([] {
        g_viewer_tid = GetCurrentThreadId();
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the viewer is counted
        WNDCLASS wc{};
        wc.lpfnWndProc = ViewerProc;
        wc.lpszClassName = zr32::kTraceViewerClass;
        RegisterClass(&wc);
        g_viewer = CreateWindowEx(0, zr32::kTraceViewerClass, "viewer", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
        g_viewer_tried = true;
        if (g_viewer.load())
            while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    });
    while (!g_viewer_tried.load()) std::this_thread::yield();
    if (!g_viewer.load()) {
        std::fprintf(stderr, "trace_bench: the viewer window could not be made (no desktop server?)\n");
        return false;
    }
    return true;
}

void BM_EmptyCall(benchmark::State& state) {
    for (auto _ : state) EmptyCall("x=%d", 5);
}
BENCHMARK(BM_EmptyCall);

void BM_TraceOff(benchmark::State& state) {
    ZRTraceSetOptions(0, 0, 0);
    for (auto _ : state) ZRTrace("x=%d", 5);
}
BENCHMARK(BM_TraceOff);

void BM_BareCopyData(benchmark::State& state) {
    char record[] = "PROG\0x=5";
    COPYDATASTRUCT cds{zr32::kTraceCopyDataCode, sizeof record, record};
    for (auto _ : state) SendMessage(g_viewer.load(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}
BENCHMARK(BM_BareCopyData);

void BM_TraceOn(benchmark::State& state) {
    ZRTraceSetOptions(1, 0, 0);
    for (auto _ : state) ZRTrace("x=%d", 5);
    ZRTraceSetOptions(0, 0, 0);
}
BENCHMARK(BM_TraceOn);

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
