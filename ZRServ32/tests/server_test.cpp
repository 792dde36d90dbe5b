// The real server program with clients over automation.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "zrplatform/automation.h"
#include "zrtest/child.h"
#include <windows.h>

// Must equal ID_ANALYZE_ALLOCATED in ZRServ32.h, which this test does not include.
constexpr WPARAM ID_ANALYZE_ALLOCATED_CMD = 32771;

using namespace zrm::automation;
namespace fs = std::filesystem;

namespace {
// Gives each test a session directory of its own, so that registration file, message log and
// server of one test stay apart from those of another.
class ZRServ32Server : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it can't be a string constant.
        char tmpl[] = "/tmp/zrm-srv-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Set before any client or program starts, because child processes inherit the
        // environment.
        setenv("ZRM_SESSION_DIR", dir_.c_str(), 1);
        setenv("ZRM_PROGRAM_DIR", ZRM_TEST_BIN_DIR, 1);
    }
    void TearDown() override {
        // The server ends by itself once its last client has gone.
        std::error_code ec;  // the server may still be removing its socket
        // The error_code form does not throw when a file disappears during the removal.
        fs::remove_all(dir_, ec);
    }
    // Invoke writes filled buffers back into args. As args is a copy, a caller that wants those
    // bytes has to pass back.
    static short call(Client& c, int dispid, std::vector<Variant> args, std::vector<Variant>* back = nullptr) {
        Variant r;
        HRESULT hr = c.Invoke(dispid, args, &r);
        EXPECT_EQ(hr, S_OK);
        if (back) *back = args;
        return static_cast<short>(r.i);
    }
    std::string dir_;
};
}  // namespace

// Client a stays connected throughout, which keeps the server and its store alive while the second
// client comes and goes.
TEST_F(ZRServ32Server, StartedByTheFirstClientAndSharedByTheOthers) {
    Client a;
    ASSERT_EQ(a.Create("ZRServ32.Document"), S_OK);
    short h = call(a, 1, {Variant::Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true)});
    // The store is new and handle 0 is never given out, so the first block gets 1.
    EXPECT_EQ(h, 1);

    // Another process reads and deletes it under its own registration name.
    pid_t pid = fork();
    // The child leaves through _exit, so it never runs on into the parent's test code. Codes 10 to
    // 13 tell which step failed.
    if (pid == 0) {
        Client b;
        if (b.Create("ZRServer32.data.1") != S_OK) _exit(10);
        std::vector<Variant> args{Variant::I2(h), Variant::Bytes(std::vector<uint8_t>(4), true)};
        Variant r;
        if (b.Invoke(2, args, &r) != S_OK || r.i != 0) _exit(11);
        // A 4-byte buffer receives just the first 4 of the 10 bytes, and that is no error.
        if (args[1].bytes != std::vector<uint8_t>{1, 2, 3, 4}) _exit(12);
        std::vector<Variant> del{Variant::I2(h)};
        if (b.Invoke(4, del, &r) != S_OK || r.i != 0) _exit(13);
        _exit(0);
    }
    const int st = zrtest::WaitChild(pid, "the second client");
    ASSERT_NE(st, -1);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);

    // Gone for everybody now.
    EXPECT_EQ(call(a, 2, {Variant::I2(h), Variant::Bytes(std::vector<uint8_t>(4), true)}), 1);
    EXPECT_EQ(call(a, 4, {Variant::I2(h)}), 1);
}

TEST_F(ZRServ32Server, ReadFillsTheBufferAndUpdateGrowsTheBlock) {
    Client c;
    ASSERT_EQ(c.Create("ZRServ32.Document"), S_OK);
    short h = call(c, 1, {Variant::Bytes({1, 2, 3}, true)});
    std::vector<Variant> back;
    EXPECT_EQ(call(c, 2, {Variant::I2(h), Variant::Bytes(std::vector<uint8_t>(6, 0), true)}, &back), 0);
    // The block has 3 bytes, so the other 3 keep the zeros the client sent.
    EXPECT_EQ(back[1].bytes, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(call(c, 3, {Variant::I2(h), Variant::Bytes({9, 9, 9, 9, 9}, true)}), 0);
    EXPECT_EQ(call(c, 2, {Variant::I2(h), Variant::Bytes(std::vector<uint8_t>(6, 0), true)}, &back), 0);
    // The 5-byte update made the block longer; only the sixth byte is still the client's zero.
    EXPECT_EQ(back[1].bytes, (std::vector<uint8_t>{9, 9, 9, 9, 9, 0}));
    // A read that tells the block's length, and -1 for a handle that names none.
    Variant len;
    std::vector<Variant> args{Variant::I2(h), Variant::Bytes(std::vector<uint8_t>(3, 0), true)};
    ASSERT_EQ(c.Invoke(5, args, &len), S_OK);
    // The full length is told although only 3 bytes fitted into the buffer.
    EXPECT_EQ(len.i, 5);
    EXPECT_EQ(args[1].bytes, (std::vector<uint8_t>{9, 9, 9}));
    // This handle lies inside the initial table but its slot is empty, while 0xFFFF below lies
    // beyond the table; both count as no such block.
    args = {Variant::I2(static_cast<int16_t>(h + 100)), Variant::Bytes(std::vector<uint8_t>(3, 0), true)};
    ASSERT_EQ(c.Invoke(5, args, &len), S_OK);
    EXPECT_EQ(len.i, -1);
    // Handles above 32767 travel as negative 16-bit values and are read unsigned.
    EXPECT_EQ(call(c, 4, {Variant::I2(static_cast<int16_t>(0xFFFF))}), 1);
}

TEST_F(ZRServ32Server, WrongArgumentKindRaisesException131) {
    Client c;
    ASSERT_EQ(c.Create("ZRServ32.Document"), S_OK);
    // An array by value, a number and a string: none has the by-reference byte array type, so each
    // ends in the same exception.
    for (Variant bad : {Variant::Bytes({1}, false), Variant::I4(5), Variant::Str("x")}) {
        std::vector<Variant> args{bad};
        Exception e;
        EXPECT_EQ(c.Invoke(1, args, nullptr, &e), DISP_E_EXCEPTION);
        EXPECT_EQ(e.code, 131);
        EXPECT_EQ(e.description, "Type Mismatch in databuf parameter. Pass a SAFEARRAY of BYTES by reference.");
    }
    // No block exists under handle 1, yet the exception comes and not the answer 1, because the
    // type is checked before the store is asked.
    std::vector<Variant> args{Variant::I2(1), Variant::Bytes({1}, false)};
    Exception e;
    EXPECT_EQ(c.Invoke(3, args, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.code, 131);
}

TEST_F(ZRServ32Server, StartedByHandItRegistersAndEnds) {
    std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32";
    // system gives 0 only if the program ended with 0, so this also proves that it doesn't stay
    // running as a server.
    ASSERT_EQ(system(exe.c_str()), 0);
    std::ifstream reg(dir_ + "/automation.reg");
    std::string all((std::istreambuf_iterator<char>(reg)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("ZRServ32.Document=" + exe), std::string::npos);
    EXPECT_NE(all.find("ZRServer32.data.1=" + exe), std::string::npos);
}

TEST_F(ZRServ32Server, DebugModeShowsItsWindowAndCountsTheHandles) {
    std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32";
    pid_t pid = fork();
    if (pid == 0) {
        // Upper case on purpose of the check: the switch is compared without regard to case. If
        // the program can't be started, the child ends with 127.
        execl(exe.c_str(), exe.c_str(), "DEBUG", static_cast<char*>(nullptr));
        _exit(127);
    }
    HWND frame = nullptr;
    // Tries up to 500 times with 10 ms between, so about 5 seconds, since the window belongs to
    // another process.
    for (int k = 0; k < 500 && !(frame = FindWindow("ZRServ32 Frame", nullptr)); ++k) Sleep(10);
    ASSERT_NE(frame, nullptr);
    // Found as soon as it exists; shown right after.
    for (int k = 0; k < 500 && !IsWindowVisible(frame); ++k) Sleep(10);
    EXPECT_TRUE(IsWindowVisible(frame));
    {
        // The inner block ends the client's connection before the later check that the server goes
        // on without one.
        Client c;
        ASSERT_EQ(c.Create("ZRServ32.Document"), S_OK);
        for (int k = 0; k < 3; ++k) call(c, 1, {Variant::Bytes({1, 2}, true)});
        // Three blocks take handles 1 to 3; deleting the middle one leaves the 2 that the box must
        // report.
        call(c, 4, {Variant::I2(2)});
    }
    // The Analyze menu's command: an unattended run logs the box.
    SendMessage(frame, WM_COMMAND, ID_ANALYZE_ALLOCATED_CMD, 0);
    // SendMessage returns only after the command has been handled, so the log can be read at once.
    std::ifstream log(dir_ + "/messagebox.log");
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("Allocated memory handles: 2"), std::string::npos) << all;
    // It keeps serving with no client left, until its window is closed.
    Client again;
    EXPECT_EQ(again.Create("ZRServ32.Document", 0), S_OK);
    // The new client is still connected, so closing the window ends the server even with a client
    // present.
    PostMessage(frame, WM_CLOSE, 0, 0);
    const int st = zrtest::WaitChild(pid, "the server's end after its window closed");
    EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0);
}
