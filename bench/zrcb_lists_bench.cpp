// The cyclic parameter lists of the controller-parameter program (a table of
// 2048 rows made into four stored lists with their own handles, posted, then
// stopped and released) against the bare structure-store traffic of the same
// records (add, update, add of the stop record, delete of both) through the
// same ZRServ32.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "GlobalStruct.h"
#include "ServerModes.h"
#include "Zrcb.h"

namespace {

// Each benchmark creates a Session first, which sets up a fresh temporary directory and the
// environment before ZRServerInit is called, and shuts the server down before the Session goes out
// of scope and removes the directory. One benchmark runs parameter lists through their start, stop
// and release calls with a sink window as the target. The other sends records of the same sizes
// straight to the store.
struct Session {
    Session() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zrm-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
        setenv("ZRM_PROGRAM_DIR", ZRM_BENCH_BIN_DIR, 1);
    }
    ~Session() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

LRESULT CALLBACK Sink(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND Window() {
    WNDCLASS wc{};
    wc.lpfnWndProc = Sink;
    wc.lpszClassName = "ZrcbBenchSink";
    RegisterClass(&wc);
    return CreateWindowEx(0, "ZrcbBenchSink", "sink", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
}

void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

void BM_ZrcbListsOf2048Rows(benchmark::State& state) {
    Session s;
    if (ZRServerInit() != 0) {
        state.SkipWithError("ZRServ32 did not start");
        return;
    }
    HWND w = Window();
    g_Dispatcher = w;
    NETCNF unit{};
    std::memcpy(unit.szSysAdr, "012:002", 7);
    unit.iUSType = 32;
    std::vector<ParamEntry> rows(kMaxParamRows);
    // Gives each row its own block: the type goes up after 256 numbers, so row 0 is type 1, number
    // 0 and row 2047 is type 8, number 255.
    for (int i = 0; i < kMaxParamRows; ++i) {
        rows[i].blockType = static_cast<uint16_t>(1 + i / 256);
        rows[i].blockNo = static_cast<uint16_t>(i % 256);
        rows[i].parNo = 1;
        rows[i].byParType = 250;
    }
    for (auto _ : state) {
        StartParameterLists(w, unit, rows.data(), kMaxParamRows, "002");
        StopParameterLists(w);
        ReleaseParameterLists();
        // Removes the messages queued for this thread, inside the timed part, so they do not pile
        // up from one iteration to the next.
        Drain();
    }
    state.SetItemsProcessed(state.iterations() * kMaxParamRows);
    DestroyWindow(w);
    ZRServerUnInitC();
}

void BM_BareStoreOfTheSameRecords(benchmark::State& state) {
    Session s;
    if (ZRServerInit() != 0) {
        state.SkipWithError("ZRServ32 did not start");
        return;
    }
    std::vector<uint8_t> list(sizeof(ParameterListRequest), 0x31), stop(sizeof(ParameterListStop), 0x32);
    for (auto _ : state) {
        // The handles of both records are kept until the last loop, so all the lists and their
        // stop records are in the store together before the first delete.
        GlobalStructHandle h[kMaxLists], t[kMaxLists];
        for (int k = 0; k < kMaxLists; ++k) {
            h[k] = ZRGlobalAddStructC(list.data(), static_cast<WORD>(list.size()));
            ZRGlobalUpdateStructC(h[k], list.data(), static_cast<WORD>(list.size()));
        }
        for (int k = 0; k < kMaxLists; ++k) {
            ZRGlobalGetStructC(h[k], list.data(), 29);
            t[k] = ZRGlobalAddStructC(stop.data(), static_cast<WORD>(stop.size()));
        }
        for (int k = 0; k < kMaxLists; ++k) {
            ZRGlobalDeleteStructC(h[k]);
            ZRGlobalDeleteStructC(t[k]);
        }
    }
    // Counts the same rows per iteration as the list benchmark, though only whole records are
    // sent, so that the two item rates can be compared.
    state.SetItemsProcessed(state.iterations() * kMaxParamRows);
    ZRServerUnInitC();
}

}  // namespace

BENCHMARK(BM_ZrcbListsOf2048Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStoreOfTheSameRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
