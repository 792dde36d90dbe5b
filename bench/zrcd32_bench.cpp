// Field-bus requests answered per second: ten client programs reading from
// fifty units through the dispatcher ZRCD32 and the first-generation
// line-driver stand-in (no line delay), against the same clients exchanging
// the same records with the stand-in directly, in one run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "TableBench.h"
#include "zrtest/spawn.h"

namespace {

constexpr int kClients = 10;
constexpr int kUnits = 50;         // five networks of ten units
constexpr int kPerClient = 300;
constexpr int kWindow = 5;         // requests each client keeps open

// Answers a search for line driver 1 by posting both an answer and a request back to the window
// named in wParam. Answers to the harness itself are recorded in the window's user data, 1 for the
// field-bus service and 2 for service 108, which the Suite constructor polls.
LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_LINEDRIVER && LOWORD(lParam) == 1) {
        const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me, SvcHalves(1, SVC_LINEDRIVER));
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_REQUEST3, me, SvcHalves(1, SVC_LINEDRIVER));
        return 0;
    }
    if (msg == WM_SVC_ANSWER) {
        if (HIWORD(lParam) == SVC_FIELDBUS) SetWindowLongPtr(hwnd, GWLP_USERDATA, 1);
        if (HIWORD(lParam) == 108) SetWindowLongPtr(hwnd, GWLP_USERDATA, 2);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG m;
    // The unsigned difference stays right when the tick counter wraps around.
    while (GetTickCount() - start < ms) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            Sleep(1);
    }
}

pid_t Spawn(const std::string& exe, std::vector<std::string> args) { return zrtest::SpawnProgram(exe, std::move(args)); }

HWND WaitWindow(const char* cls, const char* title = nullptr) {
    HWND w = nullptr;
    // Up to 2000 tries of about 5 ms, so it gives up after roughly 10 seconds and returns null.
    for (int k = 0; k < 2000 && !(w = FindWindow(cls, title)); ++k) Pump(5);
    return w;
}

// The dispatcher and the stand-in, started once for the whole run.
struct Suite {
    Suite() : db("zrcd32", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        dir = db.session.program_dir();
        // Written before the programs are started, so the settings are in place when they come up.
        std::ofstream(dir + "/TESK.INI") << "[Systeminfo]\r\nZRServerMode=0\r\n[ZRCDrv]\r\nMLNKInterface=1\r\n";
        WNDCLASS wc{};
        wc.lpfnWndProc = HarnessProc;
        wc.lpszClassName = "ZrcdBenchHarness";
        RegisterClass(&wc);
        me = CreateWindowEx(0, "ZrcdBenchHarness", "harness", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
        pids.push_back(Spawn(std::string(ZRM_BENCH_TESTS_DIR) + "/Ipdrv1_32", {"--log", "/dev/null"}));
        standin = WaitWindow("Ipdrv1_32");
        pids.push_back(Spawn(std::string(ZRM_BENCH_BIN_DIR) + "/ZRCD32", {}));
        dispatcher = WaitWindow("ZRCD");
        const unsigned w = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me));
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, w, MAKELONG(0, SVC_FIELDBUS));
        // The request for service 108 goes out after the field-bus answer has set the mark to 1,
        // or after about 2 seconds without it. The second wait needs mark 2, without which ready
        // stays false.
        for (int k = 0; k < 400 && GetWindowLongPtr(me, GWLP_USERDATA) != 1; ++k) Pump(5);
        PostMsgLong(dispatcher, WM_SVC_REQUEST3, w, SvcHalves(0, 108));
        for (int k = 0; k < 400 && GetWindowLongPtr(me, GWLP_USERDATA) != 2; ++k) Pump(5);
        ready = standin && dispatcher && GetWindowLongPtr(me, GWLP_USERDATA) == 2;
    }
    ~Suite() {
        for (HWND h : {dispatcher, standin})
            if (h) PostMessage(h, WM_CLOSE, 0, 0);
        for (pid_t p : pids) {
            int st;
            // Gives each program about 3 seconds to end. If the loop has already collected it, the
            // next waitpid returns -1 and not 0, so only a process that is still running is
            // killed.
            for (int k = 0; k < 300 && waitpid(p, &st, WNOHANG) == 0; ++k) Sleep(10);
            if (waitpid(p, &st, WNOHANG) == 0) kill(p, SIGKILL), waitpid(p, &st, 0);
        }
        DestroyWindow(me);
    }

    // One run of all clients; the slowest client's time from its start, in
    // seconds, and the answers that came back right.
    bool Run(bool direct, double& seconds, long& ok) {
        std::string units;
        for (int n = 0; n < kUnits; ++n)
            units += (n ? "," : "") + std::to_string((1 + n / 10) * 128 + 1 + n % 10);
        std::vector<pid_t> clients;
        for (int c = 0; c < kClients; ++c) {
            std::vector<std::string> args{"--tag", std::to_string(c + 1), "--units", units, "--count",
                                          std::to_string(kPerClient), "--window", std::to_string(kWindow), "--go",
                                          "--out", dir + "/client" + std::to_string(c) + ".out"};
            if (direct) args.push_back("--direct");
            clients.push_back(Spawn(std::string(ZRM_BENCH_TESTS_DIR) + "/fieldbus_client", args));
        }
        std::vector<HWND> windows;
        for (int c = 0; c < kClients; ++c) {
            const std::string title = "FieldbusClient " + std::to_string(c + 1);
            // The tag passed to a client is the number looked for in its window title, which tells
            // the ten windows apart.
            windows.push_back(WaitWindow("FieldbusClient", title.c_str()));
        }
        Pump(200);  // each has found its partner by now
        // The start message is posted only once all the clients have been waited for, so their
        // measured times overlap and process start-up is left out.
        for (HWND w : windows) PostMessage(w, WM_USER + 1, 0, 0);
        for (pid_t p : clients) {
            int st = 0;
            while (waitpid(p, &st, WNOHANG) == 0) Pump(1);
        }
        seconds = 0;
        ok = 0;
        for (int c = 0; c < kClients; ++c) {
            std::ifstream in(dir + "/client" + std::to_string(c) + ".out");
            std::string k;
            long v;
            // The files hold pairs of a word and a number. The "ok" counts are added up, while for
            // "ms" the largest wins, so 1500 and 1200 give 1.5 seconds.
            while (in >> k >> v) {
                if (k == "ok") ok += v;
                if (k == "ms") seconds = std::max(seconds, v / 1000.0);
            }
        }
        // Succeeds only with all answers right: 10 clients times 300 requests, 3000 in total.
        return ok == static_cast<long>(kClients) * kPerClient;
    }

    // Declared first and so destroyed last: its session directory is still there while the
    // destructor body ends the programs.
    zrbench::TableBenchDb db;
    std::string dir;
    HWND me = nullptr, standin = nullptr, dispatcher = nullptr;
    std::vector<pid_t> pids;
    bool ready = false;
};

Suite& TheSuite() {
    // Built on first use and shared by both benchmarks, so the programs start once, before the
    // timed loop.
    static Suite s;
    return s;
}

// Indexed by the direct flag: 0 is the way through the dispatcher, 1 the straight one.
double g_rate[2] = {0, 0};

void Exchange(benchmark::State& state, bool direct) {
    Suite& s = TheSuite();
    if (!s.ready) {
        state.SkipWithError("the dispatcher or the stand-in did not start");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        long ok = 0;
        if (!s.Run(direct, seconds, ok)) {
            state.SkipWithError("not every request was answered right");
            return;
        }
        // Reports the slowest client's own time, which UseManualTime below makes the measured one,
        // so spawning and waiting for windows do not count.
        state.SetIterationTime(seconds);
        g_rate[direct] = std::max(g_rate[direct], ok / seconds);
    }
    state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
}

void BM_ClientsThroughTheDispatcher(benchmark::State& state) { Exchange(state, false); }
void BM_ClientsStraightToTheLineDriver(benchmark::State& state) { Exchange(state, true); }

BENCHMARK(BM_ClientsStraightToTheLineDriver)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsThroughTheDispatcher)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_rate[0] > 0 && g_rate[1] > 0)
        std::printf("requests answered per second: through the dispatcher %.0f, straight %.0f, ratio %.2f\n", g_rate[0],
                    g_rate[1], g_rate[1] / g_rate[0]);
    benchmark::Shutdown();
    return 0;
}
