#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "zrplatform/automation.h"
#include "zrplatform/session.h"

using namespace zrm::automation;
namespace fs = std::filesystem;

namespace {
class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zrm-auto-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("ZRM_SESSION_DIR", dir_.c_str(), 1);
        ASSERT_TRUE(Server::Register({"ZrTest.Object", "ZrTest.Object.1"},
                                     std::string(ZRM_TEST_TESTS_DIR) + "/automation_test_server"));
    }
    void TearDown() override {
        // End any server still running for this session.
        Client c;
        if (c.Create("ZrTest.Object", 0) == S_OK) {
            std::vector<Variant> none;
            Variant pid;
            if (c.Invoke(4, none, &pid) == S_OK) kill(static_cast<pid_t>(pid.i), SIGKILL);
        }
        std::error_code ec;  // the server may still be removing its socket
        fs::remove_all(dir_, ec);
    }
    static int32_t server_pid(Client& c) {
        std::vector<Variant> none;
        Variant pid;
        EXPECT_EQ(c.Invoke(4, none, &pid), S_OK);
        return static_cast<int32_t>(pid.i);
    }
    std::string dir_;
};
}  // namespace

TEST_F(Automation, ServerStartsOnDemandAndServesAllClientsOfTheSession) {
    Client a, b;
    ASSERT_EQ(a.Create("ZrTest.Object"), S_OK);
    ASSERT_EQ(b.Create("ZrTest.Object.1"), S_OK);  // the second name of the same server
    EXPECT_EQ(server_pid(a), server_pid(b));
    EXPECT_NE(server_pid(a), static_cast<int32_t>(getpid()));

    std::vector<Variant> args{Variant::Str(std::string("caf\xE9\0x", 6))};
    Variant r;
    ASSERT_EQ(a.Invoke(1, args, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(r.str, std::string("caf\xE9\0x", 6));

    // Each connection is an object of its own.
    std::vector<Variant> none;
    Variant n;
    ASSERT_EQ(a.Invoke(5, none, &n), S_OK);
    EXPECT_EQ(n.i, 4);
    ASSERT_EQ(b.Invoke(5, none, &n), S_OK);
    EXPECT_EQ(n.i, 2);
}

TEST_F(Automation, ByReferenceArraysComeBackChangedAndByValueOnesDoNot) {
    Client c;
    ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
    for (size_t len : {size_t{0}, size_t{1}, size_t{32767}, size_t{70000}}) {
        std::vector<Variant> args{Variant::Bytes(std::vector<uint8_t>(len, 1), true)};
        Variant r;
        ASSERT_EQ(c.Invoke(2, args, &r), S_OK) << len;
        ASSERT_EQ(args[0].bytes.size(), len);
        for (uint8_t b : args[0].bytes) ASSERT_EQ(b, 0x5A);
    }
    std::vector<Variant> byval{Variant::Bytes({1, 2, 3}, false)};
    Exception e;
    EXPECT_EQ(c.Invoke(2, byval, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.code, 131);
    EXPECT_EQ(byval[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Automation, ExceptionsAndUnknownMembersReachTheClient) {
    Client c;
    ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
    std::vector<Variant> none;
    Exception e;
    EXPECT_EQ(c.Invoke(3, none, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.code, 131);
    EXPECT_EQ(e.source, "ZrTest");
    EXPECT_EQ(e.description, "raised on purpose");
    EXPECT_EQ(c.Invoke(99, none, nullptr), DISP_E_MEMBERNOTFOUND);
    // The connection survives both.
    EXPECT_GT(server_pid(c), 0);
}

// ---- the frames on the wire: a length word, then the call or the answer ----
namespace wire {
template <class T>
void put(std::string& o, T v) { o.append(reinterpret_cast<const char*>(&v), sizeof v); }

std::string framed(const std::string& payload) {
    std::string f;
    put<uint32_t>(f, static_cast<uint32_t>(payload.size()));
    return f + payload;
}
// Echo (1) of a 4-byte integer, and its answer.
std::string echo_call(int32_t v) {
    std::string p;
    put<uint8_t>(p, 1);
    put<int32_t>(p, 1);
    put<uint16_t>(p, 1);
    put<uint16_t>(p, VT_I4);
    put<int64_t>(p, v);
    return framed(p);
}
std::string int_answer(int32_t v) {
    std::string p;
    put<uint8_t>(p, 2);
    put<int32_t>(p, S_OK);
    put<uint16_t>(p, VT_I4);
    put<int64_t>(p, v);
    put<uint16_t>(p, 1);  // the argument goes back with it
    put<uint16_t>(p, VT_I4);
    put<int64_t>(p, v);
    return framed(p);
}
// Reads exactly n bytes within five seconds; the text says what was waited for.
std::string read_n(int fd, size_t n, const char* what) {
    std::string got;
    const DWORD start = GetTickCount();
    while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        const int left = 5000 - static_cast<int>(GetTickCount() - start);
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            ADD_FAILURE() << "no " << what << " within 5 s (" << got.size() << " of " << n << " bytes)";
            return got;
        }
        char b[4096];
        ssize_t r = recv(fd, b, std::min(sizeof b, n - got.size()), 0);
        if (r <= 0) {
            ADD_FAILURE() << "connection ended waiting for " << what;
            return got;
        }
        got.append(b, static_cast<size_t>(r));
    }
    return got;
}
int connect_unix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
}  // namespace wire

// A client may send more than one call before the server reads (its wait for
// an answer ran out and it goes on), so one read can bring two calls, or a
// call and the start of the next: every call is answered, in order.
TEST_F(Automation, ServerAnswersEveryCallOfOneReadInOrder) {
    Client starter;  // starts the server and keeps it running
    ASSERT_EQ(starter.Create("ZrTest.Object"), S_OK);
    int fd = wire::connect_unix(zrm::session_dir() + "/automation/ZrTest.Object.sock");
    ASSERT_GE(fd, 0);
    const std::string third = wire::echo_call(9);
    // Two calls and the length word's first bytes of a third in one segment.
    std::string burst = wire::echo_call(7) + wire::echo_call(8) + third.substr(0, 2);
    ASSERT_EQ(send(fd, burst.data(), burst.size(), 0), static_cast<ssize_t>(burst.size()));
    EXPECT_EQ(wire::read_n(fd, wire::int_answer(7).size(), "answer to the first call"), wire::int_answer(7));
    EXPECT_EQ(wire::read_n(fd, wire::int_answer(8).size(), "answer to the second call"), wire::int_answer(8));
    // The rest of the third call, then a fourth whole one in the same segment.
    std::string rest = third.substr(2) + wire::echo_call(10);
    ASSERT_EQ(send(fd, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
    EXPECT_EQ(wire::read_n(fd, wire::int_answer(9).size(), "answer to the third call"), wire::int_answer(9));
    EXPECT_EQ(wire::read_n(fd, wire::int_answer(10).size(), "answer to the fourth call"), wire::int_answer(10));
    close(fd);
    EXPECT_GT(server_pid(starter), 0);
}

// A server whose answer comes late, and then with the next answer in the same
// write: the client drops the late one and takes the next from what it read.
TEST_F(Automation, LateAnswerAndTheNextInOneWrite) {
    mkdir((zrm::session_dir() + "/automation").c_str(), 0700);
    const std::string path = zrm::session_dir() + "/automation/ZrTest.Late.sock";
    int ls = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(ls, 1), 0);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::thread peer([&] {
        int s = accept(ls, nullptr, nullptr);
        if (s < 0) return;
        wire::read_n(s, wire::echo_call(1).size(), "first call");
        // Answers only once the client has given up on it, then together
        // with the answer to the call after it.
        char c;
        if (read(go[0], &c, 1) == 1) {
            std::string both = wire::int_answer(1) + wire::int_answer(2);
            (void)!send(s, both.data(), both.size(), 0);
        }
        wire::read_n(s, wire::echo_call(2).size(), "second call");
        wire::read_n(s, wire::echo_call(3).size(), "third call");
        std::string third = wire::int_answer(3);
        (void)!send(s, third.data(), third.size(), 0);
        char end;
        (void)!recv(s, &end, 1, 0);  // until the client lets go
        close(s);
    });
    Client c;
    ASSERT_EQ(c.Create("ZrTest.Late", 0), S_OK);
    setenv("ZRM_SERVER_TIMEOUT_MS", "300", 1);
    std::vector<Variant> one{Variant::I4(1)};
    Variant r;
    EXPECT_EQ(c.Invoke(1, one, &r), RPC_E_TIMEOUT);
    setenv("ZRM_SERVER_TIMEOUT_MS", "5000", 1);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    std::vector<Variant> two{Variant::I4(2)};
    EXPECT_EQ(c.Invoke(1, two, &r), S_OK);
    EXPECT_EQ(r.i, 2);
    std::vector<Variant> three{Variant::I4(3)};
    EXPECT_EQ(c.Invoke(1, three, &r), S_OK);
    EXPECT_EQ(r.i, 3);
    unsetenv("ZRM_SERVER_TIMEOUT_MS");
    c.Release();
    peer.join();
    close(ls);
    close(go[0]);
    close(go[1]);
}

TEST_F(Automation, ClientsStartingAtOnceGetOneServer) {
    std::vector<std::thread> ts;
    std::vector<int32_t> pids(8);
    std::atomic<int> asked{0};
    for (int k = 0; k < 8; ++k)
        ts.emplace_back([&, k] {
            Client c;
            if (c.Create("ZrTest.Object") == S_OK) pids[k] = server_pid(c);
            ++asked;
            // Keep the connection until all have asked.
            for (DWORD start = GetTickCount(); asked < 8 && GetTickCount() - start < 15000;) Sleep(5);
        });
    for (auto& t : ts) t.join();
    for (int k = 0; k < 8; ++k) {
        EXPECT_GT(pids[k], 0);
        EXPECT_EQ(pids[k], pids[0]);
    }
}

TEST_F(Automation, ServerStartedForClientsEndsWithTheLastOne) {
    int32_t pid;
    {
        Client c;
        ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
        pid = server_pid(c);
    }
    for (int k = 0; k < 300 && kill(pid, 0) == 0; ++k) Sleep(10);
    EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(Automation, FailuresAreReported) {
    Client c;
    EXPECT_EQ(c.Create("Nobody.Serves"), REGDB_E_CLASSNOTREG);
    std::vector<Variant> none;
    EXPECT_EQ(c.Invoke(1, none, nullptr), RPC_E_DISCONNECTED);

    ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
    kill(server_pid(c), SIGKILL);
    Sleep(50);
    EXPECT_EQ(c.Invoke(4, none, nullptr), RPC_E_DISCONNECTED);
    // A new server is started on the next request.
    ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
    EXPECT_GT(server_pid(c), 0);
}

TEST_F(Automation, SecondInstanceCannotClaimTheProgId) {
    Client c;
    ASSERT_EQ(c.Create("ZrTest.Object"), S_OK);
    Server other([] { return std::unique_ptr<Object>(); });
    EXPECT_FALSE(other.Listen({"ZrTest.Object"}));
    EXPECT_GT(server_pid(c), 0);
}

namespace {
// A folder of the test's own; the session variable is put back at the end.
struct Scratch {
    Scratch() {
        char tmpl[] = "/tmp/zrm-auto-XXXXXX";
        root = mkdtemp(tmpl);
        if (const char* s = getenv("ZRM_SESSION_DIR")) old = s;
    }
    ~Scratch() {
        std::error_code ec;
        if (!old.empty()) setenv("ZRM_SESSION_DIR", old.c_str(), 1);
        else unsetenv("ZRM_SESSION_DIR");
        for (const auto& d : made) fs::remove_all(d, ec);
        fs::remove_all(root, ec);
    }
    std::string root, old;
    std::vector<std::string> made;
};
}  // namespace

// Another local user who made the session folder (or can write into it)
// could name the programs started for a ProgID: such a folder is not used.
TEST(AutomationSession, FolderOthersCanReachIsReplacedAndItsProgramsNeverRun) {
    Scratch t;
    const std::string marker = t.root + "/foreign-ran";
    const std::string foreign = t.root + "/foreign";
    std::ofstream(foreign) << "#!/bin/sh\ntouch " << marker << "\n";
    fs::permissions(foreign, fs::perms::owner_all);
    struct Case {
        const char* name;
        void (*prepare)(const std::string& dir);
    } cases[] = {
        {"open to everybody", [](const std::string& d) { chmod(d.c_str(), 0777); }},
        {"writable by the group", [](const std::string& d) { chmod(d.c_str(), 0770); }},
        {"owned by another user", [](const std::string& d) { ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0); }},
        {"a symbolic link", [](const std::string& d) {
             fs::rename(d, d + ".real");
             fs::create_directory_symlink(d + ".real", d);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = t.root + "/session-" + std::to_string(&c - cases);
        fs::create_directory(dir);
        chmod(dir.c_str(), 0700);
        std::ofstream(dir + "/automation.reg") << "Evil.Object=" << foreign << "\n";
        c.prepare(dir);
        setenv("ZRM_SESSION_DIR", dir.c_str(), 1);

        const std::string used = zrm::session_dir();
        t.made.push_back(used);
        EXPECT_NE(used, dir);
        EXPECT_EQ(getenv("ZRM_SESSION_DIR"), used) << "programs started from here join the new folder";
        struct stat st {};
        ASSERT_EQ(lstat(used.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
        EXPECT_EQ(st.st_uid, geteuid());

        Client cl;
        EXPECT_NE(cl.Create("Evil.Object", 300), S_OK);
        EXPECT_FALSE(fs::exists(marker));
    }
}

// A folder of this user that others could read but never write is closed
// and kept: nothing in it can be anybody else's.
TEST(AutomationSession, AReadableFolderOfTheUserIsClosedAndKept) {
    Scratch t;
    const std::string dir = t.root + "/session";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0755);
    setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
    EXPECT_EQ(zrm::session_dir(), dir);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A socket put in the session by a process of another user is never spoken to.
TEST(AutomationSession, ServerOfAnotherUserIsRefused) {
    Scratch t;
    const std::string dir = t.root + "/session";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0700);
    fs::create_directory(dir + "/automation");
    chmod((dir + "/automation").c_str(), 0700);
    setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
    const std::string path = dir + "/automation/Foreign.Object.sock";

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
        // The listening side's credentials are taken when it starts to listen.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        if (listen(fd, 4) != 0) _exit(4);
        (void)!write(ready[1], "x", 1);
        for (;;) {
            int c = accept(fd, nullptr, nullptr);
            if (c >= 0) close(c);
        }
    }
    close(ready[1]);
    char x = 0;
    ASSERT_EQ(read(ready[0], &x, 1), 1) << "the foreign server did not start";
    close(ready[0]);

    Client cl;
    EXPECT_NE(cl.Create("Foreign.Object", 0), S_OK);
    EXPECT_FALSE(cl.connected());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
