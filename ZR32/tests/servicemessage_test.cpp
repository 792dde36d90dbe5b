// The service-message protocol between real processes: packing, the find
// broadcast, and records handed over in the global-structure store.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrplatform/automation.h"
#include "zrtest/session_fixture.h"

// A window in the test's own process talks to svc_peer child processes, each of which answers for
// one service number. The window's procedure appends the protocol messages it gets to g_received,
// and the tests check that vector. Posted messages reach it only while the test pumps its queue; a
// message sent from the same thread is recorded before the send returns. The fixture registers the
// server, creates the window and, at the end, closes and reaps the peers a test started.
extern char** environ;

namespace {

std::vector<MSG> g_received;

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_SVC_FIND is not recorded, so a broadcast find that also reaches this window does not
    // disturb the exact counts the tests expect.
    if (msg == WM_SVC_ANSWER || msg == WM_SVC_DATA || msg == WM_SVC_NOTIFY || msg == WM_COMMAND ||
        msg == WM_SVC_REQUEST) {
        g_received.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Serves the queue until `n` messages have arrived or a few seconds pass.
void pump_until(size_t n) {
    DWORD start = GetTickCount();
    MSG m;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 0x200, 512 ms. Running out of time is not reported here, so callers check the size
    // afterwards.
    while (g_received.size() < n && GetTickCount() - start < 5000) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            Sleep(1);
    }
}

class ServiceMessages : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        WNDCLASS wc{};
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = "SvcClient";
        RegisterClass(&wc);
        me_ = CreateWindowEx(0, "SvcClient", "client", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(me_, nullptr);
        // The vector is global and outlives a test, so entries of an earlier one are dropped here.
        g_received.clear();
    }
    void TearDown() override {
        // The peer leaves WM_CLOSE to DefWindowProc, which destroys the window; its WM_DESTROY
        // then ends the message loop, and the peer signs off from the server itself.
        for (HWND w : peers_) PostMessage(w, WM_CLOSE, 0, 0);
        for (pid_t p : pids_) {
            int st;
            // Up to 200 polls of 10 ms give a peer about two seconds to exit.
            for (int k = 0; k < 200 && waitpid(p, &st, WNOHANG) == 0; ++k) Sleep(10);
            kill(p, SIGKILL);
            waitpid(p, &st, 0);
        }
        DestroyWindow(me_);
        ZRServerUnInitC();
        SessionTest::TearDown();
    }
    // Starts a peer and polls up to 500 times, 10 ms apart, for its window. The title carries the
    // number, "SvcPeer 4711" for service 4711, which tells several peers apart. The peer creates
    // the window only after its ZRServerInit succeeded, so a window found means a connected peer.
    // Null comes back when none appears.
    HWND start_peer(unsigned service) {
        std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/svc_peer", arg = std::to_string(service);
        char* argv[] = {exe.data(), arg.data(), nullptr};
        pid_t pid;
        EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        pids_.push_back(pid);
        std::string title = "SvcPeer " + arg;
        HWND w = nullptr;
        for (int k = 0; k < 500 && !(w = FindWindow("SvcPeer", title.c_str())); ++k) Sleep(10);
        peers_.push_back(w);
        return w;
    }
    // The packing helpers take wParam as a 32-bit number; the peer casts it back to a window
    // handle to know where to answer.
    unsigned me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }
    HWND me_ = nullptr;
    std::vector<HWND> peers_;
    std::vector<pid_t> pids_;
};

}  // namespace

TEST_F(ServiceMessages, PackingOfTheLongParameter) {
    // For WM_COMMAND the second half moves into the high word of wParam: 1 and 5 become
    // 0x00050001, and lParam holds only the first half, 0x4321.
    struct Case {
        unsigned msg, wParam;
        uint64_t halves;
        WPARAM want_w;
        LPARAM want_l;
    } cases[] = {
        {WM_SVC_REQUEST, 7, SvcHalves(17, 104), 7, MAKELPARAM(17, 104)},
        {WM_SVC_REQUEST, 7, SvcHalves(0x12345, 104), 7, 0x12345},  // a full handle: the high half dropped
        {WM_SVC_DATA, 7, SvcHalves(0xFFFF, 0x18000), 7, MAKELPARAM(0xFFFF, 0x8000)},
        {WM_COMMAND, 1, SvcHalves(0, 0), 1, 0},
        {WM_COMMAND, 1, SvcHalves(0x4321, 5), MAKEWPARAM(1, 5), 0x4321},  // control and notification code
    };
    for (const auto& c : cases) {
        g_received.clear();
        ASSERT_TRUE(PostMsgLong(me_, c.msg, c.wParam, c.halves));
        pump_until(1);
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].wParam, c.want_w) << c.msg;
        EXPECT_EQ(g_received[0].lParam, c.want_l) << c.msg;
    }
    g_received.clear();
    // No pumping is needed: the window belongs to this thread, so ClientProc runs inside the call
    // and its 0 is the result.
    EXPECT_EQ(SendMsgLong(me_, WM_SVC_NOTIFY, 3, SvcHalves(1, 2066)), 0);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].lParam, MAKELPARAM(1, 2066));
}

TEST_F(ServiceMessages, FindBroadcastReachesTheServerOfTheServiceOnly) {
    HWND fieldbus = start_peer(SVC_FIELDBUS);
    // The second peer gets the same find but must stay silent, since the service number in the
    // high word is not its own.
    HWND alarms = start_peer(SVC_ALARMRECV);
    ASSERT_NE(fieldbus, nullptr);
    ASSERT_NE(alarms, nullptr);
    for (HWND target : {HWND_BROADCAST, reinterpret_cast<HWND>(-1)}) {
        g_received.clear();
        // Sent to each window in turn: the answer is queued when the call returns.
        EXPECT_EQ(TeskPostMessage(target, WM_SVC_FIND, me(), MAKELONG(0, SVC_FIELDBUS)), 0);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].message, static_cast<UINT>(WM_SVC_ANSWER));
        EXPECT_EQ(reinterpret_cast<HWND>(g_received[0].wParam), fieldbus);
        EXPECT_EQ(LOWORD(g_received[0].lParam), FB_ACCEPTED);
        EXPECT_EQ(HIWORD(g_received[0].lParam), SVC_FIELDBUS);
    }
    // The same through the packing helper, for the alarm receiver.
    g_received.clear();
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me(), SvcHalves(0, SVC_ALARMRECV));
    pump_until(1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(g_received[0].wParam), alarms);
    // A service nobody serves: no answer, no error.
    g_received.clear();
    EXPECT_EQ(TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(0, 4711)), 0);
    // Silence cannot be waited for, so a stray answer gets 50 ms to arrive.
    Sleep(50);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_TRUE(g_received.empty());
    // Anything else broadcast is posted to every top-level window, ours included.
    EXPECT_EQ(TeskPostMessage(HWND_BROADCAST, WM_SVC_NOTIFY, me(), MAKELONG(0, 2066)), 0);
    pump_until(1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].message, static_cast<UINT>(WM_SVC_NOTIFY));
}

TEST_F(ServiceMessages, RecordsTravelByHandleAndTheReaderDeletesThem) {
    // ZRServ32 is not running yet: the first client starts it.
    zrm::automation::Client probe;
    // The probe must fail first, so that the success of ZRServerInit cannot come from a server
    // already running.
    ASSERT_NE(probe.Create("ZRServ32.Document", 0), S_OK);
    ASSERT_EQ(ZRServerInit(), 0);
    HWND fieldbus = start_peer(SVC_FIELDBUS);
    ASSERT_NE(fieldbus, nullptr);

    // The lengths count the closing zero, 5 + 1 for "first", so each block reads back as a
    // complete string.
    GlobalStructHandle h1 = ZRGlobalAddStructC("first", 6);
    GlobalStructHandle h2 = ZRGlobalAddStructC("second", 7);
    GlobalStructHandle h3 = ZRGlobalAddStructC("third", 6);
    ASSERT_TRUE(h1 && h2 && h3);
    // Only the handle of the middle block travels, with the record kind in the high word. The peer
    // reads and deletes that block, stores "got:second" and posts the new handle back under the
    // same kind.
    ASSERT_TRUE(PostMsgLong(fieldbus, WM_SVC_DATA, me(), SvcHalves(h2, FB_RECORD_GEN1)));
    pump_until(1);
    ASSERT_EQ(g_received.size(), 1u);
    // This refers into g_received, so nothing may be pumped or cleared while it is in use.
    const MSG& reply = g_received[0];
    EXPECT_EQ(reinterpret_cast<HWND>(reply.wParam), fieldbus);
    EXPECT_EQ(HIWORD(reply.lParam), FB_RECORD_GEN1);
    GlobalStructHandle r = LOWORD(reply.lParam);
    // The reader deleted h2, and its own reply took the freed handle.
    EXPECT_EQ(r, h2);
    char text[32] = {};
    ASSERT_EQ(ZRGlobalGetStructC(r, text, sizeof text), 0);
    EXPECT_STREQ(text, "got:second");
    ASSERT_EQ(ZRGlobalDeleteStructC(r), 0);
    // Here the test is the reader and deletes the reply; 1 shows that the handle no longer yields
    // a block.
    EXPECT_EQ(ZRGlobalGetStructC(r, text, sizeof text), 1);
    // The other blocks are untouched.
    ASSERT_EQ(ZRGlobalGetStructC(h1, text, sizeof text), 0);
    EXPECT_STREQ(text, "first");
    ASSERT_EQ(ZRGlobalGetStructC(h3, text, sizeof text), 0);
    EXPECT_STREQ(text, "third");
}
