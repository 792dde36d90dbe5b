// Window messages between two processes against a plain Unix-domain socket
// between the same two kinds of processes:
//   - the round trip of a SendMessage against a 48-byte ping-pong;
//   - PostMessage throughput against 48-byte writes, one per message.
// After the run, the ratios are printed.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "windows.h"

namespace {

// Two forked children act as peers: one runs a window message loop, the other answers frames on a
// socket pair. Each benchmark calls start_peers first, and once g_peer is set further calls return
// at once. Round trips wait for an answer to every message, while the throughput runs send a batch
// and wait for a single acknowledgement. Reporter stores the medians as results come in, and main
// divides them into ratios and then ends both children.
constexpr UINT kEcho = WM_USER + 1;   // answers wParam + 1
constexpr UINT kCount = WM_USER + 2;  // posted; the last of a batch (lParam 1) is acknowledged
constexpr UINT kAck = WM_USER + 3;
constexpr int kBatch = 1000;
constexpr size_t kFrame = 48;  // the size of a message frame between queues

// ---- the peer process ----

HWND g_asker = nullptr;

LRESULT CALLBACK peer_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kEcho:
            // The added 1 lets the asker tell an answer from the 0 of a failed send: for wParam 0
            // it expects 1.
            return static_cast<LRESULT>(wp + 1);
        case kCount:
            // wParam carries the asker's window handle. In a batch of 1000 only the last message
            // has a nonzero lParam, so one acknowledgement goes back.
            if (lp) PostMessage(reinterpret_cast<HWND>(wp), kAck, 0, 0);
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

int run_window_peer(int ready_fd) {
    WNDCLASS wc{};
    wc.lpfnWndProc = peer_proc;
    wc.lpszClassName = "ZrmBenchPeer";
    RegisterClass(&wc);
    HWND h = CreateWindow("ZrmBenchPeer", "bench peer", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // The handle goes to the parent as a plain integer. It is written only after CreateWindow has
    // returned, so its arrival also tells the parent that the window exists.
    if (write(ready_fd, &v, sizeof v) != sizeof v) return 1;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    return 0;
}

// Byte 0 of a frame: 'p' ping (echoed), 'c' counted, 'l' last of a batch (acknowledged).
int run_socket_peer(int fd) {
    char buf[65536];
    // A stream socket keeps no frame boundaries, so one recv may bring part of a frame or many.
    // The rest waits here: of 100 bytes, two frames are handled, off ends at 96 and 4 bytes stay
    // for the next round.
    std::string in;
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // recv returns 0 once the parent has closed its end; main relies on this to end the peer.
        if (n <= 0) return 0;
        in.append(buf, static_cast<size_t>(n));
        size_t off = 0;
        for (; in.size() - off >= kFrame; off += kFrame) {
            char kind = in[off];
            if ((kind == 'p' || kind == 'l') && send(fd, in.data() + off, kFrame, MSG_NOSIGNAL) != static_cast<ssize_t>(kFrame))
                return 0;
        }
        in.erase(0, off);
    }
}

pid_t g_window_peer = -1, g_socket_peer = -1;
HWND g_peer = nullptr;
int g_sock = -1;

void start_peers() {
    if (g_peer) return;
    int p[2];
    if (pipe(p) != 0) return;
    g_window_peer = fork();
    if (g_window_peer == 0) {
        close(p[0]);
        // _exit keeps the child from running the parent's exit handlers and from flushing its
        // inherited stdio buffers a second time.
        _exit(run_window_peer(p[1]));
    }
    // With the parent's copy of the write end closed, the read below sees end of file if the child
    // dies before writing, instead of blocking forever.
    close(p[1]);
    uintptr_t v = 0;
    if (read(p[0], &v, sizeof v) == sizeof v) g_peer = reinterpret_cast<HWND>(v);
    close(p[0]);

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
    g_socket_peer = fork();
    if (g_socket_peer == 0) {
        // If the child kept this end open, its own copy would hold the connection up and its recv
        // would never see the parent close.
        close(sv[0]);
        _exit(run_socket_peer(sv[1]));
    }
    close(sv[1]);
    g_sock = sv[0];

    WNDCLASS wc{};
    // No procedure of its own is needed: BM_PostMessage picks kAck out of the message loop itself.
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ZrmBenchAsker";
    RegisterClass(&wc);
    g_asker = CreateWindow("ZrmBenchAsker", "bench asker", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Sends one frame with the kind in byte 0 and zeros after it, then reads until a whole frame has
// come back, since recv may deliver it in pieces. MSG_NOSIGNAL turns a vanished peer into a false
// result rather than a SIGPIPE.
bool exchange(char kind) {
    char f[kFrame] = {kind};
    if (send(g_sock, f, kFrame, MSG_NOSIGNAL) != static_cast<ssize_t>(kFrame)) return false;
    size_t got = 0;
    while (got < kFrame) {
        ssize_t n = recv(g_sock, f + got, kFrame - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

void BM_SocketRoundTrip(benchmark::State& state) {
    start_peers();
    for (auto _ : state) {
        if (!exchange('p')) {
            state.SkipWithError("socket peer gone");
            break;
        }
    }
}

void BM_SendMessageRoundTrip(benchmark::State& state) {
    start_peers();
    WPARAM i = 0;
    for (auto _ : state) {
        if (SendMessage(g_peer, kEcho, i, 0) != static_cast<LRESULT>(i + 1)) {
            state.SkipWithError("window peer gone");
            break;
        }
        ++i;
    }
}

void BM_SocketWrites(benchmark::State& state) {
    start_peers();
    char f[kFrame] = {'c'};
    for (auto _ : state) {
        // 999 counted frames and one 'l' make up the batch. The stream keeps their order, so the
        // answer to 'l' shows that the peer has read all those before it.
        for (int i = 0; i < kBatch - 1; ++i) send(g_sock, f, kFrame, MSG_NOSIGNAL);
        if (!exchange('l')) {
            state.SkipWithError("socket peer gone");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PostMessage(benchmark::State& state) {
    start_peers();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            PostMessage(g_peer, kCount, reinterpret_cast<WPARAM>(g_asker), i == kBatch - 1 ? 1 : 0);
        // Waiting for kAck makes the measured time include the peer's handling of the batch, not
        // just the posting. Other messages that arrive meanwhile are dispatched as usual.
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0 && m.message != kAck) DispatchMessage(&m);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Other work on the machine comes and goes: each side is measured five
// times alike and the ratios are taken of the medians.
constexpr int kRepetitions = 5;
BENCHMARK(BM_SocketRoundTrip)->MinTime(1.0)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SendMessageRoundTrip)->MinTime(1.0)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SocketWrites)->MinTime(1.0)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_PostMessage)->MinTime(1.0)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Keeps the median time per iteration of each benchmark for the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // Of the aggregates only the median passes; mean and deviation would otherwise
            // overwrite it under the same name.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            // function_name leaves out suffixes such as the minimum time and the repeats, so main
            // can look results up by the plain function name.
            const std::string& name = r.run_name.function_name;
            ns[name] = r.GetAdjustedRealTime();
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) rate[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns, rate;
};

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/zrm-winbench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // This must be set before start_peers forks, so that the children inherit the same session
    // directory as this process.
    setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    Reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    auto ratio = [&](const char* a, const char* b) {
        // A benchmark left out by a command-line filter has no entry; the ratio is then printed as
        // 0.00 instead of dividing by zero.
        return rep.ns.count(a) && rep.ns.count(b) && rep.ns[b] > 0 ? rep.ns[a] / rep.ns[b] : 0.0;
    };
    std::printf("SendMessage round trip / socket round trip: %.2f\n",
                ratio("BM_SendMessageRoundTrip", "BM_SocketRoundTrip"));
    std::printf("PostMessage time per batch / socket writes per batch: %.2f\n",
                ratio("BM_PostMessage", "BM_SocketWrites"));
    if (rep.rate.count("BM_PostMessage"))
        std::printf("posted messages per second: %.0f\n", rep.rate["BM_PostMessage"]);
    // Nothing posts WM_QUIT to the window peer, so it is killed. The pid check matters, because
    // kill with -1 would signal every process this user may signal.
    if (g_window_peer > 0) kill(g_window_peer, SIGKILL), waitpid(g_window_peer, nullptr, 0);
    // Closing the socket must come before the wait: it is what makes the peer's recv return 0 and
    // the child exit.
    if (g_socket_peer > 0) close(g_sock), waitpid(g_socket_peer, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
