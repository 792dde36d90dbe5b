// Gatelink as a program of its own against a dial-in gateway with its modem
// on a pseudo-terminal; the test process plays the alarm receiver and the
// field-bus dispatcher's broadcast.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AlrecvRecords.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "zrtest/peer_log.h"
#include "zrtest/program_harness.h"
#include "zrtest/session_fixture.h"
#include "zrtest/spawn.h"

namespace {

std::vector<alrecv::AlarmRecord> g_alarms;
std::vector<std::string> g_events;

LRESULT CALLBACK HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_ALARMRECV) {
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me, SvcHalves(0, SVC_ALARMRECV));
        return 0;
    }
    if (msg == WM_SVC_DATA) {
        if (HIWORD(lParam) == 2051) {
            alrecv::AlarmRecord r{};
            EXPECT_EQ(0, ZRGlobalGetStructC(LOWORD(lParam), &r, sizeof r));
            ZRGlobalDeleteStructC(LOWORD(lParam));
            g_alarms.push_back(r);
        } else if (HIWORD(lParam) == SYSEVENT_CODE_RECORD) {
            SystemEventRecord r{};
            EXPECT_EQ(0, ZRGlobalGetStructC(LOWORD(lParam), &r, sizeof r));
            g_events.push_back(r.text);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string Alarm(int node, const char* text, int month = 12) {
    char line[64];
    std::snprintf(line, sizeof line, "%-4.4s %02d:%02d %02d/%02d %03d%-16.16s   %-21.21s", "A7", 10, 30, 24, month,
                  node, "COLDROOM", text);
    return line;
}

class GatewayCalls : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        me_ = zrtest::MakeHarnessWindow("GatelinkHarness", HarnessProc);
        ASSERT_NE(me_, nullptr);
        g_alarms.clear();
        g_events.clear();
    }
    void TearDown() override {
        if (HWND frame = FindWindow("Gatelink", nullptr)) PostMessage(frame, WM_CLOSE, 0, 0);
        if (peer_) kill(peer_, SIGTERM);
        zrtest::EndPrograms(pids_);
        DestroyWindow(me_);
        ZRServerUnInitC();
        SessionTest::TearDown();
    }
    std::string Dir() { return session().program_dir(); }
    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        pid_t pid = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(pid, 0) << exe;
        if (pid) pids_.push_back(pid);
        return pid;
    }
    std::string Log() { return zrtest::ReadPeerLog(Dir() + "/dialin.log"); }
    static int Occurs(const std::string& text, const std::string& what) { return zrtest::CountIn(text, what); }
    bool LogHas(const std::string& what, int count, DWORD ms) {
        return zrtest::PumpUntil([&] { return Occurs(Log(), what) >= count; }, ms);
    }

    // The gateway, the driver, the dispatcher's broadcast, and the modem initiated.
    void Start(std::vector<std::string> options, const char* initiated = "cmd ATE0S0=1&D2V1\n") {
        std::vector<std::string> args = {"--pty-file", Dir() + "/dialin.pty", "--log", Dir() + "/dialin.log",
                                         "--name", "GATEWAY-07"};
        args.insert(args.end(), options.begin(), options.end());
        peer_ = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/dialin_peer", args);
        std::string pty;
        for (int i = 0; i < 500 && pty.empty(); ++i) {
            std::ifstream(Dir() + "/dialin.pty") >> pty;
            if (pty.empty()) Sleep(10);
        }
        ASSERT_FALSE(pty.empty());
        std::ofstream(Dir() + "/MLNK.INI") << "[J5]\nPort=6\nSpeed=9600\nNetAddr=3\n[ComDevices]\nCOM6=" << pty
                                           << (status_.empty() ? "" : "," + status_) << "\n";
        Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Gatelink", {});
        HWND frame = nullptr;
        for (int k = 0; k < 1000 && !(frame = FindWindow("Gatelink", nullptr)); ++k) Sleep(10);
        ASSERT_NE(frame, nullptr);
        const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_));
        // the other line driver's broadcast (low word 1) is not for Gatelink
        for (int k = 0; k < 100 && Occurs(Log(), "cmd AT&F") == 0; ++k) {
            PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me, SvcHalves(k == 0 ? 1 : 0, SVC_LINEDRIVER));
            zrtest::PumpUntil([] { return false; }, 100);
        }
        ASSERT_TRUE(LogHas(initiated, 1, 5000)) << Log();
        zrtest::PumpUntil([] { return false; }, 500);
    }

    HWND me_ = nullptr;
    std::string status_;  // the modem lines' socket, when the test uses them
    pid_t peer_ = 0;
    std::vector<pid_t> pids_;
};

// A call with a corrupted block and a repeated one: every alarm is stored
// once, and the modem is initiated again after the call.
TEST_F(GatewayCalls, ACallWithABadAndARepeatedBlockStoresEachAlarmOnce) {
    std::vector<std::string> lines = {Alarm(11, "High temperature"), Alarm(12, "High temp ok"),
                                      Alarm(13, "Door open"), Alarm(14, "Sensor fault")};
    std::vector<std::string> options = {"--bad-sum", "2", "--repeat", "1"};
    for (const auto& l : lines) options.insert(options.end(), {"--alarm", l});
    Start(options);
    kill(peer_, SIGUSR1);
    ASSERT_TRUE(LogHas("hung up", 1, 20000)) << Log();
    ASSERT_TRUE(LogHas("cmd AT&F\n", 2, 10000)) << Log();  // initiated again
    zrtest::PumpUntil([] { return false; }, 500);
    std::string log = Log();
    EXPECT_EQ(1, Occurs(log, "bad 2"));
    EXPECT_EQ(1, Occurs(log, "repeat 1"));
    ASSERT_EQ(4u, g_alarms.size()) << log;
    for (size_t i = 0; i < g_alarms.size(); ++i) {
        const auto& r = g_alarms[i];
        EXPECT_EQ(3, r.byNetAdr);
        EXPECT_EQ(11 + i, r.byBusAdr);
        EXPECT_EQ(255, r.byBlockType);
        EXPECT_EQ(0x22, r.byDeviceType);
        EXPECT_EQ(1, +r.APrio);
        EXPECT_EQ(i == 1 ? 0 : 1, r.byAlarmStat);
        EXPECT_EQ(std::string("COLDROOM        "), std::string(r.szIdCodeZRC, 16));
        EXPECT_EQ(std::string("GATEWAY-07      "), std::string(r.szIdCodeZRA, 16));
        EXPECT_EQ(lines[i].substr(39, 21), std::string(r.szAlarmTxt));
        EXPECT_EQ("", std::string(r.szUserTxt));
        // month 12, day 24, 10:30 (a December alarm is of this year in December, else of last year)
        EXPECT_EQ(0, std::memcmp(r.dtAOpsTid + 5, "12", 2));
        EXPECT_EQ(0, std::memcmp(r.dtAOpsTid + 8, "24", 2));
        EXPECT_EQ(0, std::memcmp(r.dtAOpsTid + 11, "10", 2));
        EXPECT_EQ(0, std::memcmp(r.dtAOpsTid + 14, "30", 2));
    }
    EXPECT_TRUE(g_events.empty());
}

// Alarm lines whose time fields are not digits are not handed on: they would
// reach the receiver's statements as they stand.
TEST_F(GatewayCalls, AlarmLinesWithATimeThatIsNotDigitsAreDropped) {
    std::vector<std::string> lines = {Alarm(21, "Good one")};
    for (int at : {5, 8, 11, 14, 15}) {
        std::string bad = Alarm(22 + at, "Forged");
        bad[at] = at == 14 ? '\'' : '#';
        lines.push_back(bad);
    }
    std::vector<std::string> options;
    for (const auto& l : lines) options.insert(options.end(), {"--alarm", l});
    Start(options);
    kill(peer_, SIGUSR1);
    ASSERT_TRUE(LogHas("hung up", 1, 20000)) << Log();
    zrtest::PumpUntil([] { return false; }, 800);
    ASSERT_EQ(1u, g_alarms.size()) << Log();
    EXPECT_EQ(21, g_alarms[0].byBusAdr);
}

// A transfer that stops without its end is ended by the driver's time-out and
// the modem is initiated again; the alarms received before stay stored.
TEST_F(GatewayCalls, ACallWithoutItsEndIsEndedByATimeOut) {
    Start({"--no-end", "--alarm", Alarm(21, "Compressor stop")});
    kill(peer_, SIGUSR1);
    ASSERT_TRUE(LogHas("silent", 1, 20000)) << Log();
    ASSERT_TRUE(zrtest::PumpUntil([] { return g_alarms.size() == 1; }, 5000));
    EXPECT_FALSE(LogHas("cmd AT&F\n", 2, 15000));  // still waiting
    ASSERT_TRUE(LogHas("cmd AT&F\n", 2, 15000)) << Log();
    ASSERT_TRUE(LogHas("cmd ATE0S0=1&D2V1\n", 2, 5000)) << Log();
    EXPECT_EQ(1u, g_alarms.size());
}

// The carrier lost in the middle of the transfer: the modem is initiated
// again at once; the alarms complete before it are stored, the rest is lost.
TEST_F(GatewayCalls, ALostCarrierEndsTheCallAtOnce) {
    status_ = Dir() + "/dialin.status";
    std::vector<std::string> options = {"--status", status_, "--drop-after", "1"};
    for (int i = 0; i < 4; ++i) options.insert(options.end(), {"--alarm", Alarm(31 + i, "Low pressure")});
    Start(options);
    kill(peer_, SIGUSR1);
    ASSERT_TRUE(LogHas("carrier lost", 1, 20000)) << Log();
    // long before the call's time-out would end it
    ASSERT_TRUE(LogHas("cmd AT&F\n", 2, 5000)) << Log();
    zrtest::PumpUntil([] { return false; }, 500);
    ASSERT_EQ(1u, g_alarms.size());  // only the first line lies whole in block 1
    EXPECT_EQ(31, g_alarms[0].byBusAdr);
}

// A modem that answers ERROR: three re-initiations, then the fourth ERROR
// leaves it and system event 130 follows 5 s later.
TEST_F(GatewayCalls, FourErrorsGiveThreeReinitiationsThenAReport) {
    Start({"--error"}, "cmd AT&F\n");
    ASSERT_TRUE(zrtest::PumpUntil([] { return !g_events.empty(); }, 15000)) << Log();
    EXPECT_EQ(std::vector<std::string>{"Not possible to initiate j5 modem for incomming calls !"}, g_events);
    EXPECT_EQ(4, Occurs(Log(), "cmd AT&F\n"));
    EXPECT_EQ(0, Occurs(Log(), "cmd ATE0"));
}

// Without the structure server the driver cannot start: it says so in its
// message box (text 501) and ends.
TEST(GatelinkStart, AStartWithoutTheStructureServerEndsWithItsMessage) {
    zrtest::ScopedSession session;
    std::ofstream(session.program_dir() + "/TESK.INI", std::ios::binary) << "[Systeminfo]\r\nZRServerMode=0\r\n";
    std::ofstream(session.program_dir() + "/MLNK.INI", std::ios::binary) << "[J5]\r\nPort=1\r\n";
    pid_t pid = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Gatelink", {});
    ASSERT_NE(pid, 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) usleep(10000);
    }
    if (!ended) kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << "the driver ending";
    std::ifstream log(session.session_dir() + "/messagebox.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("CGatelinkApp::ZRServerInit - Unable to connect"), std::string::npos) << text.str();
}

}  // namespace
