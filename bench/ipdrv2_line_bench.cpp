// Requests answered per second through the line driver Ipdrv2_32 and its TCP
// line to the gateway stand-in (one request at a time, a 16-byte telegram),
// against a plain TCP ping-pong of a frame of the same size on loopback, in
// one run. The ratio is BM_LineRequest time / BM_TcpPingPong time;
// BM_BusReturn gives the share of the hand-over between the programs (the
// message bus and the structure store, without the line).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "LinkFrame.h"
#include "ServiceMessage.h"
#include "zrtest/program_harness.h"
#include "zrtest/session_fixture.h"
#include "zrtest/spawn.h"

namespace {

constexpr uint32_t kData = 6;  // telegram = 10 + 6 bytes

int g_answers = 0;
int g_returned = 0;
bool g_registered = false;
HWND g_brenlow = nullptr;

LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_DATA && HIWORD(lParam) == FB_RECORD_GEN2) {
        ++g_answers;
        PostMsgLong(g_brenlow, WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                    SvcHalves(LOWORD(lParam), FB_RECORD_GEN2));
        return 0;
    }
    if (msg == WM_SVC_REQUEST3) g_registered = true;
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == FB_RECORD_GEN2) {
        ZRGlobalDeleteStructC(LOWORD(lParam));  // our accepted or returned request
        ++g_returned;
        return 0;
    }
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Waits for done while handling messages. It sleeps in GetMessage until a
// message comes (a timer on the harness window ends the wait in time), so the
// harness answers the driver as soon as the driver posts; a poll with
// Sleep(1) would add a millisecond to every hand-over.
HWND g_me = nullptr;
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    constexpr UINT_PTR kWake = 77;
    const DWORD start = GetTickCount();
    SetTimer(g_me, kWake, ms, nullptr);
    MSG m;
    while (!done() && GetTickCount() - start <= ms && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    KillTimer(g_me, kWake);
    return done();
}

struct Suite {
    zrtest::ScopedSession session;
    std::vector<pid_t> pids;
    HWND me = nullptr, driver = nullptr;
    bool ready = false;

    Suite() {
        std::string dir = session.program_dir();
        g_registered = false;
        if (zrtest::StartStructureServer() != 0) return;
        me = g_me = zrtest::MakeHarnessWindow("Ipdrv2BenchHarness", HarnessProc);
        pids.push_back(zrtest::SpawnProgram(std::string(ZRM_BENCH_TESTS_DIR) + "/gateway_peer",
                                            {"--log", "/dev/null", "--port-file", dir + "/gw.port"}));
        unsigned port = 0;
        for (int k = 0; k < 500 && !port; ++k) {
            std::ifstream(dir + "/gw.port") >> port;
            if (!port) Sleep(10);
        }
        std::ofstream(dir + "/MLNK.INI") << "[PC]\nPCSysAdr=001:125\n[WinSock-B]\nPort=1\nLifetime=600\nIPaddr=127.0.0.1:"
                                         << port << "\n";
        pids.push_back(zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32", {}));
        for (int k = 0; k < 1000 && !(g_brenlow = FindWindow("Brenlow", nullptr)); ++k) Sleep(10);
        driver = FindWindow("Ipdrv2", nullptr);
        unsigned w = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me));
        PostMsgLong(g_brenlow, WM_SVC_FIND, w, SvcHalves(1, SVC_LINEDRIVER));
        zrtest::PumpUntil([] { return false; }, 200);
        PostMsgLong(g_brenlow, WM_SVC_ANSWER, w, SvcHalves(1, SVC_LINEDRIVER));
        zrtest::PumpUntil([] { return g_registered; }, 5000);
        PostMsgLong(g_brenlow, WM_SVC_ANSWER, w, SvcHalves(1, SVC_LINEDRIVER));
        // The connect that makes the call; its status reply comes back at once
        // and the connection is usable a second later.
        ready = g_registered && Send(1, 1, g_answers);
        zrtest::PumpUntil([] { return false; }, 1500);
    }
    ~Suite() {
        if (driver) PostMessage(driver, WM_CLOSE, 0, 0);
        if (pids.size() > 0 && pids[0]) kill(pids[0], SIGTERM);
        zrtest::EndPrograms(pids);
        DestroyWindow(me);
        ZRServerUnInitC();
    }

    // A record of a kind the driver returns at once: the message bus and the
    // structure store without the line.
    bool Returned() {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        r[0] = 40;
        GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        int before = g_returned;
        PostMsgLong(g_brenlow, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me)),
                    SvcHalves(h, FB_RECORD_GEN2));
        return WaitFor([&] { return g_returned > before; }, 5000);
    }

    bool Request(uint8_t seq) { return Send(5, seq, g_answers); }

    // A request with a function for unit 300; true when its answer came.
    bool Send(uint8_t function, uint8_t seq, const int& counter) {
        std::vector<uint8_t> r(kFieldbusGen2Size);
        r[0] = FB_KIND_TO_UNIT;
        r[1] = 0x20 | 2;
        r[8] = 35;
        r[9] = FB_TYPE_REQUEST;
        r[10] = seq;
        uint32_t length = kData, unit = 300;
        std::memcpy(r.data() + 11, &length, 4);
        std::memcpy(r.data() + 19, &unit, 4);
        r[32] = function;
        GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
        int before = counter;
        PostMsgLong(g_brenlow, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me)),
                    SvcHalves(h, FB_RECORD_GEN2));
        return WaitFor([&] { return counter > before; }, 5000);
    }
};

void BM_LineRequest(benchmark::State& st) {
    Suite s;
    if (!s.ready) {
        st.SkipWithError("line driver did not start");
        return;
    }
    uint8_t seq = 1;
    for (auto _ : st) {
        if (!s.Request(seq)) {
            st.SkipWithError("no answer");
            break;
        }
        seq = static_cast<uint8_t>(seq % 254 + 1);
    }
    st.SetItemsProcessed(st.iterations());
}

// The hand-over to the driver and back alone, for the share of the bus.
void BM_BusReturn(benchmark::State& st) {
    Suite s;
    if (!s.ready) {
        st.SkipWithError("line driver did not start");
        return;
    }
    for (auto _ : st)
        if (!s.Returned()) {
            st.SkipWithError("not returned");
            break;
        }
    st.SetItemsProcessed(st.iterations());
}

// The same exchange as plain TCP: a data frame out, acknowledgement and
// answer frame back, acknowledgement out.
void BM_TcpPingPong(benchmark::State& st) {
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(ls, 1);
    socklen_t len = sizeof a;
    getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
    uint8_t tele[2 + 16] = {0, 16};
    uint8_t frame[ipdrv2::kSendBufferSize];
    size_t fn = ipdrv2::EncodeFrame(ipdrv2::kFrameData, 17, tele, true, frame);
    size_t ackn = 8;
    std::thread peer([&] {
        int s = accept(ls, nullptr, nullptr);
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<uint8_t> buf(4096);
        size_t want = fn, got = 0;
        for (;;) {
            ssize_t n = recv(s, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got >= want) {
                got -= want;
                std::vector<uint8_t> out(ackn + fn, 0x41);
                send(s, out.data(), out.size(), 0);
                want = ackn + fn;  // then the acknowledgement with the next frame
            }
        }
        close(s);
    });
    int c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<uint8_t> in(4096);
    bool first = true;
    for (auto _ : st) {
        // the previous acknowledgement goes out with the next frame
        std::vector<uint8_t> out(frame, frame + fn);
        if (!first) out.insert(out.begin(), ackn, 0x42);
        first = false;
        send(c, out.data(), out.size(), 0);
        size_t got = 0;
        while (got < ackn + fn) {
            ssize_t n = recv(c, in.data(), in.size(), 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    st.SetItemsProcessed(st.iterations());
    shutdown(c, SHUT_RDWR);
    close(c);
    peer.join();
    close(ls);
}

}  // namespace

BENCHMARK(BM_LineRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BusReturn)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TcpPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
