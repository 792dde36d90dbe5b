// DDE between two processes of the session: data blocks made with
// GMEM_DDESHARE reach the other process's window and are freed by the DDE
// rules; packed long parameters and global atoms mean the same on both sides.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "windows.h"
#include "zrplatform/dde.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace {

// Runs a DDE conversation between this process and a forked peer, then checks parameter packing,
// atoms and global memory in a second test. ServerProc appends each DDE message it gets to g_got,
// and the test reads the list back through Count and Last. Posted messages arrive only while Until
// pumps, so each step posts, waits for the answer and then looks at it. The list is global, so the
// conversation test clears it before the peer starts.
std::vector<MSG> g_got;

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) {
        MSG m{};
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        g_got.push_back(m);
        // The low word holds the application atom, the high word the topic atom. The answer is
        // sent with the same lParam to the peer's window, so it does not show up in this side's
        // WM_DDE_ACK count.
        if (msg == WM_DDE_INITIATE && LOWORD(lParam) == GlobalFindAtom("testserver"))
            SendMessage(reinterpret_cast<HWND>(wParam), WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Dde : public zrtest::SessionTest {
protected:
    void TearDown() override {
        // pid_ is positive only while a started peer has not been reaped. The test sets it back to
        // 0 after its own waitpid, so a number the system may have reused is not killed here.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        SessionTest::TearDown();
    }
    // Serves messages until `done` holds; false after 15 seconds.
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The condition is tested before the clock, so one that already holds costs no wait. It is
        // not called again once true, which matters for the condition that reaps the child.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            zrm::driver::pump();
            usleep(2000);
        }
        return true;
    }
    // Searches from the newest message back; null when there is none, so callers wait on Count
    // first. The pointer goes into g_got and may dangle after the next pump, when a push_back can
    // move the elements.
    const MSG* Last(UINT msg) {
        for (auto it = g_got.rbegin(); it != g_got.rend(); ++it)
            if (it->message == msg) return &*it;
        return nullptr;
    }
    int Count(UINT msg) {
        int n = 0;
        for (const MSG& m : g_got) n += m.message == msg;
        return n;
    }
    HGLOBAL Data(const char* text) {
        // The Value member of DDEDATA already leaves room for the NUL, so only strlen is added: 11
        // characters for "first alarm" give the 17 bytes expected in the peer's output.
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEDATA) + std::strlen(text));
        auto* data = static_cast<DDEDATA*>(GlobalLock(mem));
        EXPECT_NE(data, nullptr);
        if (!data) return mem;
        data->fAckReq = 1;
        data->fRelease = 1;
        data->cfFormat = CF_TEXT;
        std::strcpy(reinterpret_cast<char*>(data->Value), text);
        GlobalUnlock(mem);
        return mem;
    }
    std::string PeerOutput() {
        std::ifstream in(out_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    pid_t pid_ = 0;
    std::string out_;
};

TEST_F(Dde, DataBlocksCrossToTheOtherProcessAndAreFreedByTheRules) {
    g_got.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "DdeServer";
    RegisterClass(&wc);
    HWND server = CreateWindowEx(0, "DdeServer", "server", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(server, nullptr);
    out_ = session().root() + "/peer.out";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
        // Only the child gets here. Its stdout stays redirected across execl, and _exit ends a
        // failed start without running the exit handlers inherited from the test process.
        if (!freopen(out_.c_str(), "w", stdout)) _exit(126);
        const std::string num = std::to_string(reinterpret_cast<uintptr_t>(server));
        execl(ZRM_TEST_TESTS_DIR "/dde_peer", "dde_peer", num.c_str(), nullptr);
        _exit(127);
    }
    ASSERT_TRUE(Until([&] { return Count(WM_DDE_INITIATE) == 1; })) << "the peer's initiate";
    const HWND peer = reinterpret_cast<HWND>(Last(WM_DDE_INITIATE)->wParam);
    char name[32] = {};
    EXPECT_EQ(GlobalGetAtomName(HIWORD(Last(WM_DDE_INITIATE)->lParam), name, sizeof name), 5u);
    EXPECT_STREQ(name, "Topic");

    // Taken and released by the receiver: acknowledged, and no block is left.
    const ATOM item = GlobalAddAtom("ZRM_ITEM");
    HGLOBAL first = Data("first alarm");
    ASSERT_EQ(zrm::dde::shared_blocks(), 1);
    ASSERT_TRUE(PostMessage(peer, WM_DDE_DATA, reinterpret_cast<WPARAM>(server),
                            PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(first), item)));
    ASSERT_TRUE(Until([&] { return Count(WM_DDE_ACK) == 1; })) << "the acknowledgement of the first block";
    UINT_PTR status = 0, atom = 0;
    ASSERT_TRUE(UnpackDDElParam(WM_DDE_ACK, Last(WM_DDE_ACK)->lParam, &status, &atom));
    FreeDDElParam(WM_DDE_ACK, Last(WM_DDE_ACK)->lParam);
    // 0x8000 is the fAck bit: the peer took the block. With fRelease set the receiver frees it, so
    // the count is 0 and the handle is dead here too; GlobalFree reports failure by returning the
    // handle.
    EXPECT_EQ(status, 0x8000u);
    EXPECT_EQ(atom, item);
    EXPECT_EQ(zrm::dde::shared_blocks(), 0);
    EXPECT_EQ(GlobalLock(first), nullptr);  // gone for the sender too
    EXPECT_EQ(GlobalFree(first), first);

    // Refused: the sender still has it and frees it.
    HGLOBAL second = Data("second alarm");
    ASSERT_TRUE(PostMessage(peer, WM_DDE_DATA, reinterpret_cast<WPARAM>(server),
                            PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(second), item)));
    ASSERT_TRUE(Until([&] { return Count(WM_DDE_ACK) == 2 && Count(WM_DDE_POKE) == 1; }))
        << "the refusal of the second block and the peer's poke";
    ASSERT_TRUE(UnpackDDElParam(WM_DDE_ACK, Last(WM_DDE_ACK)->lParam, &status, &atom));
    EXPECT_EQ(status, 0u);
    // Two blocks exist now: the refused one, still this side's to free, and the one that came with
    // the peer's poke. Waiting for both messages first makes the number certain.
    EXPECT_EQ(zrm::dde::shared_blocks(), 2);
    EXPECT_EQ(GlobalFree(second), nullptr);
    EXPECT_EQ(zrm::dde::shared_blocks(), 1);

    // The peer's block outlives the peer.
    PostMessage(peer, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(server), 0);
    int status_code = -1;
    ASSERT_TRUE(Until([&] { return waitpid(pid_, &status_code, WNOHANG) == pid_; })) << "the peer's end";
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(status_code) && WEXITSTATUS(status_code) == 0) << PeerOutput();
    UINT_PTR mem = 0;
    ASSERT_TRUE(UnpackDDElParam(WM_DDE_POKE, Last(WM_DDE_POKE)->lParam, &mem, &atom));
    GlobalGetAtomName(static_cast<ATOM>(atom), name, sizeof name);
    EXPECT_STREQ(name, "Reply");
    auto* poke = static_cast<DDEPOKE*>(GlobalLock(reinterpret_cast<HGLOBAL>(mem)));
    ASSERT_NE(poke, nullptr);
    EXPECT_EQ(poke->fRelease, 1);
    EXPECT_EQ(poke->cfFormat, CF_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(poke->Value), "from peer");
    GlobalUnlock(reinterpret_cast<HGLOBAL>(mem));
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(mem)), nullptr);
    EXPECT_EQ(zrm::dde::shared_blocks(), 0);

    // Read only after the peer has exited, when its buffered output has reached the file.
    EXPECT_EQ(PeerOutput(),
              "initiate acknowledged by server\n"
              "data ZRM_ITEM: first alarm (17 bytes) ack 1 release 1\n"
              "data ZRM_ITEM: second alarm (18 bytes) ack 1 release 1\n");
    EXPECT_TRUE(Until([&] { return Count(WM_DDE_TERMINATE) == 1; })) << "the peer's terminate";
    DestroyWindow(server);
}

TEST(DdeParams, PackedPairsAndAtoms) {
    zrtest::ScopedSession s;
    // The first value needs more than 16 bits, so a plain MAKELPARAM pair would cut it; it must
    // come back whole.
    const LPARAM lp = PackDDElParam(WM_DDE_DATA, 0x4abcdef1u, 0xC123);
    UINT_PTR lo = 0, hi = 0;
    ASSERT_TRUE(UnpackDDElParam(WM_DDE_DATA, lp, &lo, &hi));
    EXPECT_EQ(lo, 0x4abcdef1u);
    EXPECT_EQ(hi, 0xC123u);
    EXPECT_EQ(LOWORD(PackDDElParam(WM_DDE_ACK, 0x8000, 0xC001)), 0x8000);
    // Unpacked messages keep the plain halves.
    EXPECT_EQ(PackDDElParam(WM_DDE_REQUEST, 1, 0xC002), MAKELPARAM(1, 0xC002));
    EXPECT_EQ(PackDDElParam(WM_DDE_EXECUTE, 0, 0x40000007u), 0x40000007);

    const ATOM a = GlobalAddAtom("Ext_Alarm_Server");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(GlobalFindAtom("EXT_ALARM_SERVER"), a);
    EXPECT_EQ(RegisterWindowMessage("ext_alarm_server"), a);
    EXPECT_EQ(GlobalFindAtom("never added"), 0);
    // A name of the form #number is an integer atom and yields its own value, below 0xC000, where
    // string atoms begin.
    EXPECT_EQ(GlobalAddAtom("#42"), 42);
    char name[8] = {};
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 7u);  // cut to the buffer
    EXPECT_STREQ(name, "Ext_Ala");
    EXPECT_EQ(GlobalGetAtomName(42, name, sizeof name), 3u);
    EXPECT_STREQ(name, "#42");
    EXPECT_EQ(GlobalDeleteAtom(a), 0);

    // Plain blocks stay this process's; shared ones are files of the session.
    HGLOBAL plain = GlobalAlloc(GHND, 10);
    HGLOBAL shared = GlobalAlloc(GHND | GMEM_DDESHARE, 10);
    EXPECT_GT(reinterpret_cast<uintptr_t>(plain), 0xffffffffu);
    EXPECT_LE(reinterpret_cast<uintptr_t>(shared), 0xffffffffu);
    EXPECT_EQ(GlobalSize(shared), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(shared));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0);
    EXPECT_TRUE(GlobalUnlock(shared));
    EXPECT_FALSE(GlobalUnlock(shared));  // not locked any more
    EXPECT_EQ(GlobalFree(shared), nullptr);
    EXPECT_EQ(GlobalFree(shared), shared);
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(0x40001234u)), nullptr);
    EXPECT_EQ(GlobalFree(plain), nullptr);
}

}  // namespace
