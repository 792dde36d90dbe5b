// The trace window fed by real programs at once: a line driver with a TCP
// line and two modem lines, the GSM driver and the core library's
// system-manager traffic; and programs that open the system-manager line
// against the unit stand-in, one after the other, seeing each other's line
// state. The window's pictures land in build/tests/pictures.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommspyTest.h"
#include "SCLink.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRCommon.h"
#include "zrplatform/automation.h"
#include "zrplatform/gdi.h"
#include "zrtest/db_fixture.h"
#include "zrtest/unit_peer.h"

extern char** environ;

namespace {

using namespace commspy;
using commspy_test::Lines;

const std::string kSeparator(40, '=');
const std::string kSender = std::string(ZRM_TEST_TESTS_DIR) + "/trace_sender";

class Senders : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        commspy_test::StartRecordInterface();
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
        const char* ini = MlnkIni();
        WritePrivateProfileString("Advanced", "DisplayComWindow", "1", ini);
        WritePrivateProfileString("Advanced", "ComWinJob", "3", ini);
        WritePrivateProfileString("Advanced", "ComWinOption", "8", ini);
        WritePrivateProfileString("Advanced", "ComWinPos", "20,20,640,460", ini);
        main_ = CreateMainWindow(nullptr);
        ASSERT_NE(main_, nullptr);
        ASSERT_EQ(ZRInsertApplHandle(kTaskName, main_, 1, "Communication Trace"), 0);
    }
    void TearDown() override {
        for (pid_t p : running_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        if (IsWindow(main_)) DestroyWindow(main_);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    pid_t Start(std::vector<std::string> args) {
        args.insert(args.begin(), kSender);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, kSender.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        running_.push_back(pid);
        return pid;
    }
    // Serves the trace window until every started program has ended; their exit codes.
    std::vector<int> ServeUntilDone() {
        std::vector<int> codes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!running_.empty() && std::chrono::steady_clock::now() < deadline) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            for (size_t i = 0; i < running_.size();) {
                int st = 0;
                if (waitpid(running_[i], &st, WNOHANG) == running_[i]) {
                    codes.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : -1);
                    running_.erase(running_.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
            Sleep(2);
        }
        EXPECT_TRUE(running_.empty());
        return codes;
    }
    int Run(std::vector<std::string> args) {
        Start(std::move(args));
        auto codes = ServeUntilDone();
        return codes.size() == 1 ? codes[0] : -1;
    }
    // The picture of the trace dialog showing one channel.
    void Picture(int channel, const std::string& name) {
        Lists().Show(channel);
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        ::mkdir(dir.c_str(), 0755);
        EXPECT_TRUE(zrm::gdi::render_window_png(TraceDialog(), dir + "/" + name));
    }
    static std::string HostLine() {
        std::string name, address;
        zr32::HostNameAndAddress(name, address, false);
        return name + "," + address;
    }
    static std::string LocalLine() {
        char local[160] = {};
        ZRpas11HostnameIPAddressGet(local);
        return local;
    }
    // The lines of one call of a line driver: its lines in order, then its
    // duration when it connected, then the separator.
    static std::vector<std::string> Call(int byte, int job, int lines) {
        std::vector<std::string> out;
        for (int k = 0; k < lines; ++k)
            out.push_back("ch " + std::to_string(byte) + " job " + std::to_string(job) + " line " + std::to_string(k));
        if (job % 3 != 0) out.push_back("(duration)");
        out.push_back(kSeparator);
        return out;
    }
    static void ExpectCalls(int channel, int byte, int firstJob, int lastJob, int lines) {
        std::vector<std::string> expected;
        for (int job = firstJob; job <= lastJob; ++job) {
            auto call = Call(byte, job, lines);
            expected.insert(expected.end(), call.begin(), call.end());
        }
        auto got = Lines(channel);
        ASSERT_EQ(got.size(), expected.size()) << "channel " << channel;
        const std::regex duration("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d, <-> 00:01:4\\d");
        for (size_t i = 0; i < got.size(); ++i) {
            if (expected[i] == "(duration)") {
                EXPECT_TRUE(std::regex_match(got[i], duration)) << channel << " " << i << ": " << got[i];
            } else {
                EXPECT_EQ(got[i], expected[i]) << channel << " " << i;
            }
        }
    }
    // Six calls, every third one never connected: 4 connections of 100 s
    // after 30 s of setup each, 2 failed calls.
    static void ExpectStatistics(int channel) {
        const Channel& ch = Lists().Get(channel);
        EXPECT_EQ(ch.connections, 4u) << channel;
        EXPECT_EQ(ch.failedCalls, 2u) << channel;
        EXPECT_GE(ch.connectedTotal, 400) << channel;
        EXPECT_LE(ch.connectedTotal, 440) << channel;
        EXPECT_EQ(ch.setupTotal, 120) << channel;
    }

    HWND main_ = nullptr;
    std::vector<pid_t> running_;
};

TEST_F(Senders, ThreeProgramsFeedTheWindowAtOnce) {
    Start({"line", "6", "4"});
    Start({"gsm", "6", "3"});
    Start({"sc", "5", "127.0.0.9"});
    EXPECT_EQ(ServeUntilDone(), (std::vector<int>{0, 0, 0}));
    // The search of the drivers showed the dialog.
    EXPECT_TRUE(IsWindowVisible(TraceDialog()));

    // The line driver's TCP line (byte 5) and modem lines 50 and 51 (MDM-1 and
    // MDM-2), the GSM line: with a limit of three jobs, calls 4 to 6 remain.
    ExpectCalls(5, 5, 4, 6, 4);
    ExpectCalls(30, 50, 4, 6, 4);
    ExpectCalls(31, 51, 4, 6, 4);
    ExpectCalls(4, 4, 4, 6, 3);
    for (int channel : {5, 30, 31, 4}) ExpectStatistics(channel);

    // The system-manager channel keeps every exchange.
    auto sc = Lines(8);
    ASSERT_EQ(sc.size(), 2u + 5 * 5);
    EXPECT_EQ(sc[0], kSeparator);
    EXPECT_EQ(sc[1], HostLine());
    const std::regex start("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    const std::regex end("->: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d, <-> 00:00:0\\d");
    for (int job = 0; job < 5; ++job) {
        const size_t at = 2 + 5 * static_cast<size_t>(job);
        EXPECT_EQ(sc[at], "======================================= ");
        EXPECT_TRUE(std::regex_match(sc[at + 1], start)) << sc[at + 1];
        EXPECT_EQ(sc[at + 2], LocalLine());
        EXPECT_EQ(sc[at + 3], "Connection to : 127.0.0.9");
        EXPECT_TRUE(std::regex_match(sc[at + 4], end)) << sc[at + 4];
    }

    // The shown channel's statistics line.
    Lists().Show(30);
    char text[128] = {};
    GetDlgItemText(TraceDialog(), IDC_COMM_STATISTICS, text, sizeof text);
    EXPECT_TRUE(std::regex_match(text, std::regex("  0:02:00  /    0:0[67]:\\d\\d  /  4  /  2"))) << text;
    Picture(30, "commspy_three_senders_mdm1.png");
    Picture(8, "commspy_three_senders_sc.png");
}

TEST_F(Senders, LogOnToTheSystemManagerLineSeenByASecondProgram) {
    zrtest::UnitPeer peer({"127.0.0.2", "127.0.0.3"});
    for (int i = 0; i < 2; ++i) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = (1u << 26) | (2u << 18) | (static_cast<uint32_t>(3 + i) << 10) | 4u;
        row.vn_MsgType = 37;
        row.ro_byCh = 8;
        row.tUnique = 100 + i;
        std::strncpy(row.ro_szNo, peer.host(static_cast<size_t>(i)).c_str(), sizeof row.ro_szNo - 1);
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    const std::string unitA = std::to_string((1u << 26) | (2u << 18) | (3u << 10) | 4u);
    const std::string unitB = std::to_string((1u << 26) | (2u << 18) | (4u << 10) | 4u);
    auto seen = [&](const char* file) {
        std::ifstream f(program_file(file));
        std::string line;
        std::getline(f, line);
        return line;
    };
    // The line driver opens the system-manager channel.
    SCComTrace(nullptr, main_, MAKELONG(0, SC_EVENT_CHANNEL_OPEN));

    // The first program opens the line and holds it.
    Start({"logon", unitA, peer.host(0), program_file("a.txt"), program_file("go")});
    for (int i = 0; i < 3000 && seen("a.txt").empty(); ++i) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        Sleep(5);
    }
    EXPECT_EQ(seen("a.txt"), "1 1 0 01.002.003");
    // A second program finds the line held and is refused without traffic.
    const pid_t holder = running_.front();
    running_.clear();
    ASSERT_EQ(Run({"logon", unitB, peer.host(1), program_file("b.txt")}), 0);
    EXPECT_EQ(seen("b.txt").substr(0, 4), "0 1 ");
    EXPECT_TRUE(peer.requests(1).empty());
    // The first program closes the line: it is free for the second.
    running_.push_back(holder);
    std::ofstream(program_file("go")) << "go\n";
    EXPECT_EQ(ServeUntilDone(), std::vector<int>{0});
    char busy[8] = {};
    GetPrivateProfileString("ZRSC_WINSOCK", "BUSY", "", busy, sizeof busy, TeskIniFile());
    EXPECT_STREQ(busy, "0");
    ASSERT_EQ(Run({"logon", unitB, peer.host(1), program_file("b.txt")}), 0);
    EXPECT_EQ(seen("b.txt"), "1 1 0 01.002.004");
    EXPECT_EQ(peer.requests(0).size(), 1u);
    EXPECT_EQ(peer.requests(1).size(), 1u);

    // The traffic in the trace window.
    std::vector<std::string> expected = {kSeparator, HostLine()};
    for (const std::string& host : {peer.host(0), std::string("(close)"), peer.host(1)}) {
        if (host == "(close)") {
            // The close: how long the unit was connected, the end of the job.
            expected.insert(expected.end(), {"(stamp)", kSeparator, HostLine()});
            continue;
        }
        expected.insert(expected.end(), {"Connection to : " + host, "======================================= ",
                                         "(stamp)", LocalLine(), "Connection to : " + host, "(stamp)"});
    }
    auto got = Lines(8);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (expected[i] == "(stamp)") {
            EXPECT_TRUE(std::regex_match(got[i], std::regex("->: [0-9. :]+( |, <-> 00:00:0\\d)"))) << got[i];
        } else {
            EXPECT_EQ(got[i], expected[i]) << i;
        }
    }
    Picture(8, "commspy_system_manager_line.png");
}

}  // namespace
