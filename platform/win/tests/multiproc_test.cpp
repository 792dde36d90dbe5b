// Windows of several processes in one session: broadcasts, re-entrant sends,
// copied data, posts from other threads, processes that die, sessions apart.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../desktop/desktop_proto.h"
#include "test_msgs.h"
#include "zrplatform/presentation.h"
#include "zrplatform/session.h"
#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

namespace {

using namespace std::chrono_literals;

// One running win_test_helper.
class Helper {
public:
    Helper(const std::string& mode, const std::string& arg1, const std::string& arg2 = "",
           const std::string& session = "") {
        int p[2];
        if (pipe(p) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(p[1], 1);
            close(p[0]);
            close(p[1]);
            if (!session.empty()) setenv("ZRM_SESSION_DIR", session.c_str(), 1);
            // The helper starts with the signals' own actions, as from a
            // desktop session, whatever this test was started under (nohup
            // ignores SIGHUP, and a program leaves an ignored signal alone).
            signal(SIGTERM, SIG_DFL);
            signal(SIGHUP, SIG_DFL);
            std::string exe = std::string(ZRM_TEST_TESTS_DIR) + "/win_test_helper";
            if (arg2.empty())
                execl(exe.c_str(), exe.c_str(), mode.c_str(), arg1.c_str(), static_cast<char*>(nullptr));
            else
                execl(exe.c_str(), exe.c_str(), mode.c_str(), arg1.c_str(), arg2.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(p[1]);
        out_ = p[0];
    }
    ~Helper() { kill_now(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Reads one line of output, waiting at most 10 seconds.
    std::string line() {
        std::string s;
        char c;
        pollfd pf{out_, POLLIN, 0};
        while (poll(&pf, 1, 10000) == 1 && read(out_, &c, 1) == 1 && c != '\n') s += c;
        return s;
    }
    // A line the helper has written already (empty when there is none yet).
    std::string line_now() {
        pollfd pf{out_, POLLIN, 0};
        return poll(&pf, 1, 0) == 1 ? line() : std::string();
    }
    // For "serve": waits for the windows.
    bool ready() {
        std::istringstream in(line());
        std::string word;
        in >> word >> tid_;
        uintptr_t h;
        while (in >> h) windows_.push_back(reinterpret_cast<HWND>(h));
        return word == "ready" && !windows_.empty();
    }
    void kill_now() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }
    int wait_exit() {
        const int st = zrtest::WaitChild(pid_, "the helper's end");
        pid_ = -1;
        return st;
    }
    pid_t pid() const { return pid_; }
    DWORD tid() const { return tid_; }
    const std::vector<HWND>& windows() const { return windows_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    DWORD tid_ = 0;
    std::vector<HWND> windows_;
};

// Whether `sig` waits to be taken by the process (for it or one of its threads).
bool SignalPending(pid_t pid, int sig) {
    const unsigned long long bit = 1ull << (sig - 1);
    const auto pending = [&](const std::filesystem::path& status) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
                if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
        return false;
    };
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        if (pending(task.path() / "status")) return true;
    return pending("/proc/" + std::to_string(pid) + "/status");
}

std::atomic<long> g_answers{0};
std::set<HWND> g_answered_by;
long g_counted = 0;
bool g_out_of_order = false;

LRESULT CALLBACK self_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kAnswer:
            ++g_answers;
            g_answered_by.insert(reinterpret_cast<HWND>(wp));
            EXPECT_EQ(LOWORD(lp), 0x8000);
            return 0;
        case kPing:
            if (lp <= 0) return 1;
            return SendMessage(reinterpret_cast<HWND>(wp), kPing, reinterpret_cast<WPARAM>(h), lp - 1) + 1;
        case kCounted:
            if (static_cast<long>(wp) != g_counted) g_out_of_order = true;
            ++g_counted;
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

class MultiProcess : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = self_proc;
        wc.lpszClassName = "ZrmTestSelf";
        UnregisterClass("ZrmTestSelf", nullptr);
        ASSERT_NE(RegisterClass(&wc), 0);
        me_ = CreateWindow("ZrmTestSelf", "tester", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(me_, nullptr);
        g_answers = 0;
        g_answered_by.clear();
        g_counted = 0;
        g_out_of_order = false;
    }
    void TearDown() override {
        DestroyWindow(me_);
        drain();
        UnregisterClass("ZrmTestSelf", nullptr);
        SessionTest::TearDown();
    }
    void drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // Runs this thread's messages until `cond` holds or 10 seconds pass.
    template <class F>
    bool pump_until(F cond) {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MSG m;
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
            else
                Sleep(1);
        }
        return true;
    }
    std::vector<HWND> top_level() {
        std::vector<HWND> v;
        EnumWindows([](HWND h, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&v));
        return v;
    }
    HWND me_ = nullptr;
};

TEST_F(MultiProcess, SentBroadcastIsAnsweredByEveryWindowOfFourProcesses) {
    std::vector<std::unique_ptr<Helper>> helpers;
    std::set<HWND> expected;
    for (int i = 0; i < 4; ++i) {
        helpers.push_back(std::make_unique<Helper>("serve", "server" + std::to_string(i), "3"));
        ASSERT_TRUE(helpers.back()->ready());
        for (HWND h : helpers.back()->windows()) expected.insert(h);
    }
    ASSERT_EQ(expected.size(), 12u);  // handles are unique across the session

    // The find: each window answers before the broadcast returns.
    SendMessage(HWND_BROADCAST, kFind, reinterpret_cast<WPARAM>(me_), MAKELONG(0, 40));
    drain();
    EXPECT_EQ(g_answers.load(), 12);
    EXPECT_EQ(g_answered_by, expected);
    // Posted to each window in turn: the suite's other broadcasts.
    EXPECT_EQ(zrm::broadcast_message(kFind, reinterpret_cast<WPARAM>(me_), MAKELONG(0, 40), false), 13);

    // All four broadcast at once, to each other and to us: nobody deadlocks.
    std::vector<std::thread> askers;
    std::atomic<int> done{0};
    for (auto& h : helpers) {
        HWND w = h->windows()[0];
        askers.emplace_back([w, &done] {
            EXPECT_EQ(SendMessage(w, kBroadcastFind, 0, 0), 1);
            ++done;
        });
    }
    EXPECT_TRUE(pump_until([&] { return done == 4; }));
    for (auto& t : askers) t.join();
    for (auto& h : helpers) EXPECT_EQ(SendMessage(h->windows()[0], kAnswersSeen, 0, 0), 12);
}

TEST_F(MultiProcess, BroadcastWithTimeOutWaitsForEachWindowInTurn) {
    // One window busy far past the time-out, three that each need less than
    // it but together more: each must be waited for on its own.
    std::vector<std::unique_ptr<Helper>> helpers;
    helpers.push_back(std::make_unique<Helper>("serve", "busy", "1"));
    for (int i = 1; i < 4; ++i) helpers.push_back(std::make_unique<Helper>("serve", "quick" + std::to_string(i), "1"));
    for (auto& h : helpers) ASSERT_TRUE(h->ready());

    DWORD_PTR result = 7;
    EXPECT_NE(SendMessageTimeout(HWND_BROADCAST, kSlow, 3000, 450, SMTO_NORMAL, 1000, &result), 0);
    // Every quick window had handled it when the call returned.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(helpers[static_cast<size_t>(i)]->line_now(), "handled quick" + std::to_string(i) + "#0");
    EXPECT_EQ(helpers[0]->line_now(), "");  // the busy one was given up on
    EXPECT_EQ(result, 0u);
}

TEST_F(MultiProcess, ReentrantPingPongThousandDeepAndThousandWide) {
    Helper peer("serve", "pinger", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    // Its message loop waiting for the first time marks the process as ready for input.
    EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(zrm::input_idle_marker(static_cast<unsigned>(peer.pid()))); }));
    EXPECT_EQ(SendMessage(w, kPing, reinterpret_cast<WPARAM>(me_), 1000), 1001);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(SendMessage(w, kPing, reinterpret_cast<WPARAM>(me_), 1), 2);
}

TEST_F(MultiProcess, CopiedDataAndTextsArriveIntact) {
    Helper peer("serve", "copier", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    std::mt19937 rng(7);
    for (size_t n : {0u, 1u, 255u, 4096u, 65535u, 65536u}) {
        std::vector<unsigned char> data(n);
        for (auto& b : data) b = static_cast<unsigned char>(rng());
        ULONG_PTR tag = 'z' | ('r' << 8) | ('t' << 16) | ('m' << 24);
        COPYDATASTRUCT cds{tag, static_cast<DWORD>(n), n ? data.data() : nullptr};
        EXPECT_EQ(static_cast<uint32_t>(SendMessage(w, WM_COPYDATA, reinterpret_cast<WPARAM>(me_), reinterpret_cast<LPARAM>(&cds))),
                  copydata_digest(data.data(), n, tag))
            << n << " bytes";
    }

    ASSERT_TRUE(SetWindowText(w, "Neu K\xFChlraum"));
    char buf[64];
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "Neu K\xFChlraum");
    EXPECT_EQ(SendMessage(w, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(buf)), 5);
    EXPECT_STREQ(buf, "Neu K");
    EXPECT_EQ(FindWindow("ZrmTestWindow", "neu k\xDChlraum"), w);

    SendMessage(w, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("COMM-INIT"));
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 13);
    EXPECT_STREQ(buf, "ini:COMM-INIT");
    // Posted, the section text is copied too.
    char section[] = "LOAD-ROUTER";
    ASSERT_TRUE(PostMessage(w, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(section)));
    std::strcpy(section, "overwritten");
    EXPECT_TRUE(pump_until([&] {
        GetWindowText(w, buf, sizeof buf);
        return std::string(buf) == "ini:LOAD-ROUTER";
    }));

    // State changes on another process's window are carried out by its thread.
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(w));
    EnableWindow(w, FALSE);
    EXPECT_FALSE(IsWindowEnabled(w));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(w, &pid), peer.tid());
    EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));
}

TEST_F(MultiProcess, ControlIdsAreKnownToOtherProcesses) {
    Helper peer("serve", "dialog", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    HWND c = reinterpret_cast<HWND>(SendMessage(w, kMakeChild, 1234, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetDlgCtrlID(c), 1234);
    EXPECT_EQ(GetWindowLongPtr(c, GWLP_ID), 1234);
    EXPECT_EQ(GetDlgItem(w, 1234), c);
    EXPECT_EQ(GetDlgItem(w, 99), nullptr);
    EXPECT_EQ(GetDlgCtrlID(w), 0);  // a top-level window has none
    // A changed id is seen at once.
    SendMessage(w, kSetChildId, reinterpret_cast<WPARAM>(c), 4321);
    EXPECT_EQ(GetDlgCtrlID(c), 4321);
    EXPECT_EQ(GetDlgItem(w, 4321), c);
    EXPECT_EQ(GetDlgItem(w, 1234), nullptr);
    char text[16] = {};
    EXPECT_EQ(GetDlgItemText(w, 4321, text, sizeof text), 5u);
    EXPECT_STREQ(text, "child");
}

TEST_F(MultiProcess, PostsFromOtherThreadsArriveInOrder) {
    Helper peer("serve", "poster", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    // A worker thread of the helper posts to us.
    ASSERT_EQ(SendMessage(w, kPostBurst, reinterpret_cast<WPARAM>(me_), 1000), 1);
    EXPECT_TRUE(pump_until([&] { return g_counted == 1000; }));
    EXPECT_FALSE(g_out_of_order);

    // A thread of ours that owns no window posts to the helper's window and thread.
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(PostMessage(w, kCounted, static_cast<WPARAM>(i), 0));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostThreadMessage(peer.tid(), kThreadMsg, 0, 0));
    });
    t.join();
    EXPECT_TRUE(pump_until([&] { return SendMessage(w, kCountedSeen, 0, 0) == 1000; }));
    EXPECT_TRUE(pump_until([&] { return SendMessage(w, kThreadMsgsSeen, 0, 0) == 5; }));
}

// A message posted to another process carries where the poster saw the pointer.
TEST_F(MultiProcess, APostedMessageTakesThePostersPointerAcross) {
    Helper peer("serve", "pointer", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    zrm::pointer_seen(POINT{321, -4});
    ASSERT_TRUE(PostMessage(w, kCounted, 0, 0));
    const auto expected = static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(321, static_cast<WORD>(-4))));
    EXPECT_TRUE(pump_until([&] { return SendMessage(w, kMessagePos, 0, 0) == expected; }))
        << "the helper's GetMessagePos after reading the post: " << SendMessage(w, kMessagePos, 0, 0);
}

TEST_F(MultiProcess, KilledProcessLosesItsWindowsAndItsSendersReturn) {
    Helper victim("serve", "victim", "2");
    ASSERT_TRUE(victim.ready());
    HWND w0 = victim.windows()[0], w1 = victim.windows()[1];
    EXPECT_EQ(FindWindow(nullptr, "victim#1"), w1);

    std::atomic<bool> returned{false};
    LRESULT r = 1;
    DWORD err = 0;
    std::thread sender([&] {
        r = SendMessage(w0, kHang, 0, 0);  // the helper never answers
        err = GetLastError();
        returned = true;
    });
    ASSERT_EQ(victim.line(), "hanging") << "the helper did not take the message it hangs on";
    DWORD_PTR result = 9;
    EXPECT_EQ(SendMessageTimeout(w1, kCountedSeen, 0, 0, SMTO_NORMAL, 200, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_FALSE(returned.load());

    victim.kill_now();
    sender.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(pump_until([&] { return !IsWindow(w0) && !IsWindow(w1); }));
    EXPECT_EQ(FindWindow(nullptr, "victim#0"), nullptr);
    EXPECT_EQ(FindWindow("ZrmTestWindow", nullptr), nullptr);
    for (HWND h : top_level()) EXPECT_TRUE(h != w0 && h != w1);
    EXPECT_EQ(SendMessage(w1, kCountedSeen, 0, 0), 0);
    EXPECT_FALSE(PostMessage(w1, kCounted, 0, 0));
}

// SIGTERM and SIGHUP end the session for a program: its windows are asked,
// what they posted meanwhile is served, they are told the session ends and
// are destroyed, and the program leaves its message loop and ends normally.
TEST_F(MultiProcess, TermAndHangUpEndTheSessionThroughTheMessageLoop) {
    for (int sig : {SIGTERM, SIGHUP}) {
        Helper h("serve", "ending", "2");
        ASSERT_TRUE(h.ready());
        const HWND w0 = h.windows()[0], w1 = h.windows()[1];
        ASSERT_EQ(kill(h.pid(), sig), 0);
        // The steps in their order, each for both windows (in the windows' order).
        std::vector<std::string> steps;
        std::set<std::string> seen;
        for (std::string l = h.line(); !l.empty(); l = h.line()) {
            const size_t at = l.find(" ending#");
            steps.push_back(at == std::string::npos ? l : l.substr(0, at) + l.substr(at + 9));
            seen.insert(l);
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"query 0", "query 0", "posted 0", "posted 0", "end 1", "end 1",
                                                   "destroyed", "destroyed", "loop ended"}))
            << "signal " << sig;
        for (const char* l : {"query ending#0 0", "query ending#1 0", "end ending#0 1", "end ending#1 1",
                              "destroyed ending#0", "destroyed ending#1"})
            EXPECT_TRUE(seen.count(l)) << l << ", signal " << sig;
        const int st = h.wait_exit();
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "signal " << sig << ": status " << st;
        EXPECT_TRUE(pump_until([&] { return !IsWindow(w0) && !IsWindow(w1); }));
    }
    // A second signal while the first is served ends it at once.
    Helper stuck("serve", "stuck", "1");
    ASSERT_TRUE(stuck.ready());
    std::thread hang([w = stuck.windows()[0]] { SendMessage(w, kHang, 0, 0); });
    ASSERT_EQ(stuck.line(), "hanging") << "the helper did not take the message it hangs on";
    ASSERT_EQ(kill(stuck.pid(), SIGTERM), 0);
    // Two signals sent before the first is taken would be one.
    EXPECT_TRUE(pump_until([&] { return !SignalPending(stuck.pid(), SIGTERM); })) << "the first signal never taken";
    ASSERT_EQ(kill(stuck.pid(), SIGTERM), 0);
    const int st = stuck.wait_exit();
    hang.join();
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
}

TEST_F(MultiProcess, TwoSessionsNeverSeeEachOther) {
    std::string other = session().root() + "/other-session";
    std::filesystem::create_directory(other);
    Helper here("serve", "same", "1");
    Helper there("serve", "same", "1", other);
    ASSERT_TRUE(here.ready());
    ASSERT_TRUE(there.ready());

    HWND found = FindWindow(nullptr, "same#0");
    ASSERT_EQ(found, here.windows()[0]);
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(here.pid()));
    SendMessage(HWND_BROADCAST, kFind, reinterpret_cast<WPARAM>(me_), MAKELONG(0, 40));
    drain();
    EXPECT_EQ(g_answers.load(), 1);

    Helper count_there("count", "ZrmTestWindow", "", other);
    EXPECT_EQ(count_there.line(), "1");
    Helper count_here("count", "ZrmTestWindow");
    EXPECT_EQ(count_here.line(), "1");
    there.kill_now();
    std::error_code ec;
    std::filesystem::remove_all(other, ec);
}

// A living process whose connection to the desktop ends (it connects again at its
// next request) keeps its queue's socket: the others can still reach it.
TEST_F(MultiProcess, AProcessWhoseDesktopConnectionEndsKeepsItsQueueSocket) {
    const std::string session = zrm::session_dir();
    ASSERT_NE(FindWindow(nullptr, "tester"), nullptr);  // the desktop server runs
    const auto unix_socket = [](const std::string& path, sockaddr_un& a) {
        a = sockaddr_un{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        return socket(AF_UNIX, SOCK_STREAM, 0);
    };
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child's queue socket, then one connection to the desktop server, ended.
        sockaddr_un a;
        const std::string queue = zrm::desk::queue_path(session, static_cast<uint32_t>(getpid()),
                                                        static_cast<uint32_t>(getpid()));
        int q = unix_socket(queue, a);
        if (q < 0 || bind(q, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(q, 4) != 0) _exit(2);
        int d = unix_socket(zrm::desk::socket_path(session), a);
        if (d < 0 || connect(d, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(3);
        close(d);
        const char one = 1;
        if (write(ready[1], &one, 1) != 1) _exit(4);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char got = 0;
    EXPECT_EQ(read(ready[0], &got, 1), 1) << "the child did not get its sockets";
    close(ready[0]);
    const std::string queue = zrm::desk::queue_path(session, static_cast<uint32_t>(child), static_cast<uint32_t>(child));
    // The server has taken the connection's end once a request of ours is answered after it.
    for (int i = 0; i < 20; ++i) {
        FindWindow(nullptr, "tester");
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(queue)) << "the living process's queue socket was removed with its connection";
    kill(child, SIGKILL);
    const int status = zrtest::WaitChild(child, "the forked child", 10000);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
}

TEST_F(MultiProcess, WindowsOutliveTheDesktopServer) {
    Helper peer("serve", "survivor", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    HWND c = reinterpret_cast<HWND>(SendMessage(w, kMakeChild, 77, 0));
    unsigned old_server = zrm::desktop_server_pid();
    ASSERT_NE(old_server, 0u);
    kill(static_cast<pid_t>(old_server), SIGKILL);

    // Every program connects again on its own and brings its windows along.
    EXPECT_TRUE(pump_until([&] { return FindWindow(nullptr, "survivor#0") == w && FindWindow(nullptr, "tester") == me_; }));
    unsigned new_server = zrm::desktop_server_pid();
    EXPECT_NE(new_server, 0u);
    EXPECT_NE(new_server, old_server);
    EXPECT_EQ(SendMessage(w, kPing, reinterpret_cast<WPARAM>(me_), 3), 4);
    EXPECT_EQ(GetDlgItem(w, 77), c);
    HWND fresh = CreateWindow("ZrmTestSelf", "fresh", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(fresh, w);
    EXPECT_NE(fresh, me_);
    DestroyWindow(fresh);
}

// The platform's trace, written to standard error, caught while `body` runs.
std::string stderr_of(const std::function<void()>& body) {
    std::fflush(stderr);
    char path[] = "/tmp/zrm-trace-XXXXXX";
    const int f = mkstemp(path);
    const int saved = dup(2);
    dup2(f, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buf[4096];
    lseek(f, 0, SEEK_SET);
    for (ssize_t n; (n = read(f, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(f);
    unlink(path);
    return text;
}

TEST_F(MultiProcess, AHungDesktopServerFailsCallsInTimeAndIsFoundAgain) {
    Helper peer("serve", "patient", "1");
    ASSERT_TRUE(peer.ready());
    HWND w = peer.windows()[0];
    ASSERT_EQ(FindWindow(nullptr, "patient#0"), w);
    setenv("ZRM_SERVER_TIMEOUT_MS", "400", 1);
    const unsigned server = zrm::desktop_server_pid();
    ASSERT_NE(server, 0u);
    // Whatever happens below, the server runs on (or is gone) at the end.
    struct Resume {
        unsigned pid;
        ~Resume() {
            if (pid) kill(static_cast<pid_t>(pid), SIGCONT);
            unsetenv("ZRM_SERVER_TIMEOUT_MS");
        }
    } resume{server};

    // The calls run on a thread of their own: a call that never returns
    // fails the test instead of stopping it.
    auto within = [](const char* what, const std::function<void()>& call) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            call();
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        if (!done) {
            ADD_FAILURE() << what << " did not return while the desktop server hung";
            t.detach();
            return false;
        }
        t.join();
        return true;
    };

    ASSERT_EQ(kill(static_cast<pid_t>(server), SIGSTOP), 0);
    HWND found = w, made = w;
    BOOL sent = TRUE;
    DWORD sendError = 0, makeError = 0;
    const std::string trace = stderr_of([&] {
        if (!within("FindWindow", [&] { found = FindWindow(nullptr, "patient#0"); })) return;
        if (!within("the broadcast", [&] {
                DWORD_PTR r = 1;
                sent = SendMessageTimeout(HWND_BROADCAST, kFind, reinterpret_cast<WPARAM>(me_), MAKELONG(0, 40),
                                          SMTO_NORMAL, 1000, &r);
                sendError = GetLastError();
            }))
            return;
        within("CreateWindow", [&] {
            made = CreateWindow("ZrmTestSelf", "late", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            makeError = GetLastError();
        });
    });
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(sent);
    EXPECT_EQ(sendError, static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(made, nullptr);
    (void)makeError;
    EXPECT_NE(trace.find("desktop server (pid " + std::to_string(server) + ")"), std::string::npos) << trace;

    // Going on, it answers the calls it owes and the next ones; nobody lost a window.
    ASSERT_EQ(kill(static_cast<pid_t>(server), SIGCONT), 0);
    EXPECT_TRUE(pump_until([&] { return FindWindow(nullptr, "patient#0") == w; }));
    EXPECT_EQ(FindWindow(nullptr, "tester"), me_);
    EXPECT_EQ(zrm::desktop_server_pid(), server);
    EXPECT_EQ(SendMessage(w, kPing, reinterpret_cast<WPARAM>(me_), 3), 4);
    HWND fresh = CreateWindow("ZrmTestSelf", "fresh", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(fresh, nullptr);
    {
        Helper counter("count", "ZrmTestSelf");
        EXPECT_EQ(counter.line(), "2") << "another program sees this one's windows";
    }
    DestroyWindow(fresh);

    // Hung again, then ended in its hang: the next call finds a new server,
    // which learns every program's windows.
    ASSERT_EQ(kill(static_cast<pid_t>(server), SIGSTOP), 0);
    within("FindWindow", [&] {
        stderr_of([&] { found = FindWindow(nullptr, "patient#0"); });
    });
    EXPECT_EQ(found, nullptr);
    kill(static_cast<pid_t>(server), SIGKILL);
    resume.pid = 0;
    EXPECT_TRUE(pump_until([&] { return FindWindow(nullptr, "patient#0") == w && FindWindow(nullptr, "tester") == me_; }));
    EXPECT_NE(zrm::desktop_server_pid(), server);
    EXPECT_EQ(SendMessage(w, kPing, reinterpret_cast<WPARAM>(me_), 3), 4);
}

}  // namespace
