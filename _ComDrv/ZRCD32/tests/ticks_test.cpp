// The dispatcher's window in the test process, on a tick source that runs
// across the wrap of the 32-bit tick count, with a line driver and a client
// of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "ServerModes.h"
#include "ZRCD32.h"
#include "zrplatform/automation.h"
#include "zrtest/session_fixture.h"

using namespace zrcd;

namespace {

// Time moves only where a test changes this value. The real milliseconds that Pump sleeps do not
// count for the dispatcher.
DWORD g_now = 0;
DWORD FakeTicks() { return g_now; }

struct Sent {
    DWORD at;
    std::vector<uint8_t> record;
};
std::vector<Sent> g_sent;
std::vector<MSG> g_client;

// The line driver: takes each record, acknowledges it and keeps it.
LRESULT CALLBACK LineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_DATA && HIWORD(lParam) == FB_RECORD_GEN1) {
        std::vector<uint8_t> r(kFieldbusGen1Size);
        ZRGlobalGetStructC(LOWORD(lParam), r.data(), static_cast<WORD>(r.size()));
        g_sent.push_back({g_now, r});
        // lParam goes back unchanged, so the acknowledgement names the same structure and code;
        // wParam changes from the sender's window to this one.
        PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    }
    if (msg == WM_SVC_ANSWER && HIWORD(lParam) == FB_RECORD_GEN1) {
        ZRGlobalDeleteStructC(LOWORD(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This takes in every message number between the two constants, among them the answers and
    // data the tests look for. The client only records them; it answers nothing and frees no
    // structure.
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2) {
        g_client.push_back(MSG{hwnd, msg, wParam, lParam, g_now, {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DispatcherTicks : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before ReadTimingSettings reads it below.
        std::ofstream(program_file("TESK.INI")) << "[Setup]\nCyclicDelay=10\n";
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInit(), 0);
        // Both lists are globals and outlive a test, so the records of the one before have to go.
        g_sent.clear();
        g_client.clear();
        SetTickSource(FakeTicks);
        // The result of RegisterClass is not looked at: the class may exist already from an
        // earlier test. A window that cannot be made is caught by the ASSERT below.
        auto make = [](const char* cls, WNDPROC proc) {
            WNDCLASS wc{};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = cls;
            RegisterClass(&wc);
            return CreateWindowEx(0, cls, cls, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        };
        line_ = make("TickLine", LineProc);
        client_ = make("TickClient", ClientProc);
        zrcd_ = make("ZRCD", ZRCDWndProc);
        ASSERT_TRUE(line_ && client_ && zrcd_);
        Dispatcher& d = D();
        // Resets everything an earlier test left. It has to come before the window, queue, timing
        // and line driver are set, since it would wipe them.
        d = Dispatcher{};
        d.window = zrcd_;
        ASSERT_TRUE(d.queue.Allocate());
        ReadTimingSettings(true);
        d.state = kRunning;
        // With this entry the dispatcher's records arrive at LineProc and end up in g_sent.
        d.lineDrivers[0] = line_;
        d.alarmReceiver = client_;
    }
    void TearDown() override {
        D().queue.Free();
        SetTickSource(nullptr);
        for (HWND w : {zrcd_, client_, line_}) DestroyWindow(w);
        ZRServerUnInitC();
        SessionTest::TearDown();
    }
    // Returns only after 20 empty looks in a row, about 20 ms. Each message starts the count
    // again, so a chain of posts and answers between the three windows runs to its end.
    void Pump() {
        MSG m;
        for (int idle = 0; idle < 20;) {
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&m);
                idle = 0;
            } else {
                Sleep(1);
                ++idle;
            }
        }
    }
    // One scan tick of the dispatcher `ms` after the last one.
    void Tick(DWORD ms) {
        // The clock moves before the timer message is handled, so the scan sees the new time. The
        // addition wraps modulo 2^32 like the real count.
        g_now += ms;
        PostMessage(zrcd_, WM_TIMER, kTimerScan, 0);
        Pump();
    }
    // Sends a record as the client and pumps, so its direct effects are in g_sent and g_client on
    // return. The handle is returned because an answer names its request by it.
    GlobalStructHandle Post(UINT msg, WORD code, const void* record, size_t size) {
        GlobalStructHandle h = ZRGlobalAddStructC(record, static_cast<WORD>(size));
        PostMsgLong(zrcd_, msg, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(client_)), SvcHalves(h, code));
        Pump();
        return h;
    }
    // Gives the first match, not the latest. The pointer leads into g_client and is good only
    // until the next message is added there.
    const MSG* ClientGot(UINT msg, WORD code) const {
        for (const MSG& m : g_client)
            if (m.message == msg && HIWORD(m.lParam) == code) return &m;
        return nullptr;
    }
    HWND line_ = nullptr, client_ = nullptr, zrcd_ = nullptr;
};

FieldbusRequest Request(uint16_t unit) {
    FieldbusRequest r{};
    r.h.flags = 0x21;
    r.h.marker = 255;
    r.h.dest = unit;
    r.h.command = 33;
    r.h.typeSub = FB_TYPE_REQUEST;
    r.h.length = 4;
    return r;
}

}  // namespace

TEST_F(DispatcherTicks, TimeOutsAndRetriesCountAcrossTheWrapOfTheTickCount) {
    // The start is 2^32 - 10000, so the count passes zero after 10000 ms.
    g_now = 0xFFFFFFFFu - 9999;  // ten seconds before the wrap
    FieldbusRequest r = Request(2 * 128 + 1);
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, 2002, &r, sizeof r);
    ASSERT_EQ(g_sent.size(), 1u);
    // The default answer time-out is 35 s; the count wraps 10 s in.
    Tick(20000);
    // The count now reads 24000, far below the value at the send. Only the unsigned difference
    // gives the true 34000 ms, which is under the limit.
    Tick(14000);
    EXPECT_EQ(g_sent.size(), 1u) << "34 s after the send";
    Tick(2000);
    ASSERT_EQ(g_sent.size(), 2u) << "36 s after the send";
    // A repeat keeps the sequence number of the first send.
    EXPECT_EQ(g_sent[1].record[10], g_sent[0].record[10]);
    // The time-out runs anew from the repeat, not from the first send: 34 s later nothing happens,
    // 36 s later the third send follows.
    Tick(34000);
    EXPECT_EQ(g_sent.size(), 2u);
    Tick(2000);
    EXPECT_EQ(g_sent.size(), 3u);
    Tick(36000);
    EXPECT_EQ(g_sent.size(), 3u) << "three sends in all";
    const MSG* failure = ClientGot(WM_SVC_ANSWER, 2002);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(LOWORD(failure->lParam), h);
    // Giving up also takes the entry out of the queue.
    EXPECT_EQ(D().queue.Count(), 0);
}

TEST_F(DispatcherTicks, APacedReadingAnsweredBeforeTheWrapIsReadAgainAfterItsDelay) {
    g_now = 0xFFFFFFFFu - 2999;
    CyclicReadRegistration reg{};
    std::snprintf(reg.key.name, sizeof reg.key.name, "PACED");
    reg.key.command = 33;
    reg.count = 1;
    // Six characters without a terminator: network 002, address 003.
    std::memcpy(reg.items[0].point.unit, "002003", 6);
    reg.items[0].point.group = 1;
    reg.items[0].point.point1 = 4;
    Post(WM_SVC_REQUEST3, 310, &reg, sizeof reg);
    ASSERT_NE(ClientGot(WM_SVC_ANSWER, 310), nullptr);
    EXPECT_EQ(LOWORD(ClientGot(WM_SVC_ANSWER, 310)->lParam), FB_ACCEPTED);
    ASSERT_EQ(g_sent.size(), 1u);
    // The unit answers one typed value at once, 3 s before the wrap.
    std::vector<uint8_t> a = g_sent[0].record;
    a[0] = FB_KIND_FROM_UNIT;
    a[2] = 0;
    // Only the two type bits change; the upper six stay. Byte 10 is left alone too, so the answer
    // carries the sequence number of the request it belongs to.
    a[9] = static_cast<uint8_t>((a[9] & 0xFC) | FB_TYPE_ANSWER);
    // One item for point 4, the point registered above, with type 248 and the value 42.
    const uint8_t data[] = {'x', 1, 4, 0, 0, 248, 42};
    std::memcpy(a.data() + kFieldbusHeaderSize, data, sizeof data);
    const uint32_t length = sizeof data;
    std::memcpy(a.data() + 11, &length, 4);
    GlobalStructHandle ah = ZRGlobalAddStructC(a.data(), static_cast<WORD>(a.size()));
    PostMsgLong(zrcd_, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(line_)), SvcHalves(ah, FB_RECORD_GEN1));
    Pump();
    ZRGlobalDeleteStructC(ah);
    const MSG* value = ClientGot(WM_SVC_DATA, 311);
    ASSERT_NE(value, nullptr);
    ValueRecord v{};
    ASSERT_EQ(ZRGlobalGetStructC(LOWORD(value->lParam), &v, sizeof v), 0);
    EXPECT_EQ(v.form, 1);
    EXPECT_EQ(v.value.number, 42);
    // Every fifth tick is a pass; more than 10 s after the answer it sends again.
    int sentAtTick = 0;
    for (int tick = 1; tick <= 20 && !sentAtTick; ++tick) {
        Tick(1000);
        if (g_sent.size() == 2) sentAtTick = tick;
    }
    // Passes fall on ticks 5, 10 and 15. At tick 10 exactly 10 s have gone by, which is not yet
    // more than the delay, so the reading goes out at 15. The wrap comes at tick 3.
    EXPECT_EQ(sentAtTick, 15);
}
