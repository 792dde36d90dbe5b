// The line driver's modem line on a pseudo-terminal: the modem stand-in
// dials into the gateway stand-in, which speaks CRC link frames; the test
// process plays the field-bus dispatcher.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>

#include "Blacklist.h"
#include "DriverFixture.h"

using namespace ipdrv2;

namespace {

class ModemLines : public ipdrv2test::LineDriver {
protected:
    void TearDown() override {
        if (modem_) kill(modem_, SIGTERM);
        LineDriver::TearDown();
    }

    std::string Dir() { return session().program_dir(); }
    std::string ModemLog() { return ipdrv2test::GatewayLog(Dir(), "-modem"); }
    std::string Log(const std::string& name) { return ipdrv2test::GatewayLog(Dir(), name); }

    // Gateways for number 111 and for incoming calls, the modem on COM5, the
    // driver with line 50 on it; waits until the modem is initialised.
    void StartModem(std::vector<std::string> modemArgs = {}, const std::string& tcpHost = "",
                    const std::string& advanced = "") {
        const std::string dir = Dir();
        pid_t g1 = 0, g2 = 0;
        unsigned dialled = ipdrv2test::StartGateway(dir, {}, &g1, "-dialled", {"--serial"});
        unsigned caller =
            ipdrv2test::StartGateway(dir, {}, &g2, "-caller", {"--serial", "--hello", "--hello-unit", "300"});
        if (g1) pids_.push_back(g1);
        if (g2) pids_.push_back(g2);
        ASSERT_NE(0u, dialled);
        ASSERT_NE(0u, caller);
        std::string pty = ipdrv2test::StartModem(dir, dialled, caller, modemArgs, &modem_);
        if (modem_) pids_.push_back(modem_);
        ASSERT_FALSE(pty.empty());
        ipdrv2test::WriteModemConfig(dir, pty, tcpHost, advanced);
        Launch();
        ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "cmd ATS0=1") >= 1; }, 20000)) << ModemLog();
        PumpUntil([] { return false; }, 300);
    }

    // Failure answers of the driver: function 2, status 254, the code; of one
    // request's tag only when given.
    int Failures(uint8_t code, int tag = -1) {
        int n = 0;
        for (const auto& r : Answers()) n += r[32] == 2 && r[33] == 254 && r[34] == code && (tag < 0 || r[31] == tag);
        return n;
    }
    const std::vector<uint8_t>* AnswerOf(uint8_t function) {
        for (const auto& r : Answers())
            if (r[32] == function && r[33] == 0) return &r;
        return nullptr;
    }

    pid_t modem_ = 0;
};

TEST_F(ModemLines, ACallIsDialledAnsweredAndHungUpWhenIdle) {
    StartModem();
    // the initialisation string is sent command by command, each after an OK
    std::string log = ModemLog();
    EXPECT_LT(log.find("cmd AT&F&C1"), log.find("cmd ATS0=1")) << log;
    EXPECT_NE(std::string::npos, log.find("dtr 1"));

    Post(300, 1, 60, 80);  // connect
    Post(300, 5, 61, 81);
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 15000)) << ModemLog() << Log("-dialled");
    log = ModemLog();
    EXPECT_NE(std::string::npos, log.find("cmd ATE0V1")) << log;  // the router entry's own string
    EXPECT_NE(std::string::npos, log.find("dial 111"));
    EXPECT_EQ(1, Failures(22));  // the call is being made
    EXPECT_EQ(300u, GetU32(AnswerOf(5)->data() + 19));
    EXPECT_EQ(81, (*AnswerOf(5))[31]);
    // the connect request never goes to the gateway
    EXPECT_EQ(1, Count(Log("-dialled"), "rx seq="));

    // two idle seconds later the line hangs up (DTR drops) and initialises again
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "hangup dtr") == 1; }, 8000)) << ModemLog();
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "cmd ATS0=1") == 2; }, 8000)) << ModemLog();
    log = ModemLog();
    EXPECT_LT(log.find("hangup dtr"), log.find("dtr 1", log.find("hangup dtr"))) << log;
    EXPECT_EQ(0, Failures(28));
}

TEST_F(ModemLines, BusyAndNoAnswerFailTheUnitAfterTheSecondCall) {
    struct Case {
        uint32_t unit;
        const char* number;
        uint8_t code;
    } cases[] = {{301, "dial 222", 27}, {302, "dial 333", 26}};
    StartModem();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Post(c.unit, 1, 62, 82);
        Post(c.unit, 5, 63, 83);
        // one call, a hang-up, the line initialised again, and after ten
        // seconds the second call; then the unit's request is answered failed
        ASSERT_TRUE(PumpUntil([&] { return Failures(c.code, 83) == 1; }, 30000)) << ModemLog();
        std::string log = ModemLog();
        EXPECT_EQ(2, Count(log, c.number)) << log;
        PumpUntil([] { return false; }, 500);
        EXPECT_EQ(1, Failures(c.code, 83));
        EXPECT_EQ(nullptr, AnswerOf(5));
    }
}

// A modem that refuses its initialisation: two more attempts, each after a
// hang-up; then the request waiting for the line is answered failed (code
// 28) and the alarm receiver told once, and nothing is dialled.
TEST_F(ModemLines, AnInitialisationThatFailsAnswersTheWaitingRequestAndIsReportedOnce) {
    ipdrv2test::g_answerAlarmFind = true;
    StartModem({"--refuse", "S0=1"});
    Post(300, 1, 60, 80);  // a connect waiting for the line
    ASSERT_TRUE(PumpUntil([&] { return Failures(28, 80) == 1; }, 20000)) << ModemLog();
    auto reports = [&] {
        int n = 0;
        for (const auto& m : ipdrv2test::g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == SYSEVENT_CODE_RECORD) {
                SystemEventRecord r{};
                if (ZRGlobalGetStructC(LOWORD(m.lParam), &r, sizeof r) == 0 &&
                    std::string(r.text) == "Not possible to initiate ZR2.MDM ch.1 for incomming calls!")
                    ++n;
            }
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return reports() == 1; }, 5000)) << ModemLog();
    EXPECT_EQ(3, Count(ModemLog(), "cmd ATS0=1")) << ModemLog();
    PumpUntil([] { return false; }, 3000);
    EXPECT_EQ(1, Failures(28, 80));
    EXPECT_EQ(1, reports());
    EXPECT_EQ(0, Count(ModemLog(), "dial")) << ModemLog();
}

TEST_F(ModemLines, ACarrierLossHangsTheLineUp) {
    StartModem();
    Post(300, 1, 64, 84);
    Post(300, 5, 65, 85);
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 15000)) << ModemLog();
    const int inits = Count(ModemLog(), "cmd ATS0=1");
    kill(modem_, SIGUSR2);
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "dtr 0") >= 1; }, 3000)) << ModemLog();
    std::string log = ModemLog();
    EXPECT_LT(log.find("carrier lost"), log.find("dtr 0")) << log;
    // the line comes back and a new request dials again
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "cmd ATS0=1") > inits; }, 8000)) << ModemLog();
    Post(300, 1, 66, 86);
    Post(300, 5, 67, 87);
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "dial 111") == 2; }, 10000)) << ModemLog();
    ASSERT_TRUE(PumpUntil([&] {
        int n = 0;
        for (const auto& r : Answers()) n += r[32] == 5;
        return n == 2;
    }, 10000)) << ModemLog() << Log("-dialled");
}

TEST_F(ModemLines, AnIncomingCallIsAnswered) {
    StartModem();
    kill(modem_, SIGUSR1);
    // the modem answers on the first ring; the caller's telegram reaches the dispatcher
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(1) != nullptr; }, 10000)) << ModemLog() << Log("-caller");
    std::string log = ModemLog();
    EXPECT_NE(std::string::npos, log.find("answer connected")) << log;
    EXPECT_EQ(0, Count(log, "dial"));
    EXPECT_NE(std::string::npos, Log("-caller").find("hello"));
    // the caller named itself (unit 300): the unit's requests go on this call
    Post(300, 5, 78, 98);
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 8000)) << ModemLog() << Log("-caller");
    EXPECT_EQ(1, Count(Log("-caller"), "rx seq="));
    EXPECT_EQ(0, Count(ModemLog(), "dial"));
}

TEST_F(ModemLines, TheReadyToDialDialogDialsByItselfAfterTwentySeconds) {
    StartModem({}, "", "DisplayPhoneNo=1\n");
    const DWORD start = GetTickCount();
    Post(300, 1, 76, 96);
    Post(300, 5, 77, 97);
    ASSERT_TRUE(PumpUntil([&] { return FindWindow(nullptr, "Ready to dial") != nullptr; }, 5000));
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(0, Count(ModemLog(), "dial 111"));  // still counting down
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 30000)) << ModemLog();
    EXPECT_GE(GetTickCount() - start, 19000u);
    EXPECT_EQ(1, Count(ModemLog(), "dial 111"));
    EXPECT_EQ(nullptr, FindWindow(nullptr, "Ready to dial"));
}

TEST_F(ModemLines, ABlacklistedNumberFailsTheUnitAtOnceAndIsListed) {
    StartModem();
    EXPECT_EQ(nullptr, FindWindow("BLST", nullptr));
    Post(303, 1, 73, 93);
    Post(303, 5, 74, 94);
    ASSERT_TRUE(PumpUntil([&] { return Failures(28, 94) == 1; }, 10000)) << ModemLog();
    EXPECT_EQ(1, Count(ModemLog(), "dial 444"));  // no second call was needed to give up
    HWND blst = FindWindow("BLST", nullptr);
    ASSERT_NE(nullptr, blst);
    // Its system menu shows the list; "Reset" empties it and ends the window.
    PostMessage(blst, WM_SYSCOMMAND, kShowBlacklistedCommand, 0);
    HWND shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = FindWindow(nullptr, "Show Blacklisted numbers")) != nullptr; }, 5000));
    PostMessage(shown, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&] { return FindWindow("BLST", nullptr) == nullptr; }, 5000));
}

TEST_F(ModemLines, TheModemsTextsAndTheCallsTimesGoToTheTraceWindow) {
    ipdrv2test::g_answerTraceFind = true;
    StartModem({}, "", "DisplayComWindow=1\n");
    Post(300, 1, 60, 80);
    Post(300, 5, 61, 81);
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 15000)) << ModemLog();
    // after the idle time the line hangs up and opens again: its state closes the call
    ASSERT_TRUE(PumpUntil([&] { return Traced(50, CD_COMMSPY_STATE).size() >= 2; }, 10000)) << ModemLog();
    ASSERT_TRUE(PumpUntil([&] { return Count(ModemLog(), "cmd ATS0=1") == 2; }, 8000)) << ModemLog();
    PumpUntil([] { return false; }, 300);

    EXPECT_EQ(1u, Traced(50, CD_COMMSPY_NEWCHANNEL).size());
    auto states = Traced(50, CD_COMMSPY_STATE);
    EXPECT_EQ(0, +states[0].bCallStartSet);  // the port's first opening
    const CommTraceRecord& call = states[1];
    EXPECT_EQ(1, +call.bCallStartSet);
    EXPECT_EQ(1, +call.bConnectSet);
    EXPECT_GT(+call.tCallStart, 0);
    EXPECT_GE(+call.tConnect, +call.tCallStart);
    EXPECT_STREQ("", call.szText);

    // commands with their line ends as blanks, responses, the dial; nothing of the frames
    auto texts = TracedTexts(50);
    std::string all;
    for (const auto& t : texts) all += "[" + t + "]";
    auto at = [&](const std::string& t) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == t) return static_cast<int>(i);
        return -1;
    };
    const int init1 = at("AT&F&C1  "), init2 = at("ATS0=1  "), ok = at("OK"), setup = at("ATE0V1  "),
              dial = at("ATDT111 "), connect = at("CONNECT 9600");
    EXPECT_GE(init1, 0) << all;
    EXPECT_LT(init1, ok) << all;
    EXPECT_LT(ok, init2) << all;
    EXPECT_LT(init2, setup) << all;
    EXPECT_LT(setup, dial) << all;
    EXPECT_LT(dial, connect) << all;
    // after the call the line initialises again, traced as before
    EXPECT_EQ(2, static_cast<int>(std::count(texts.begin(), texts.end(), "AT&F&C1  "))) << all;
    for (const auto& t : texts) EXPECT_GE(t.size(), 2u);
}

// A gateway that does not take the TCP line's connection holds up no other line.
TEST_F(ModemLines, ASlowConnectDoesNotDelayTheModemLine) {
    // a listener whose backlog is full: connects to it hang
    sockaddr_in a{};
    int slow = ipdrv2test::BoundSocket(INADDR_LOOPBACK, 0, &a);
    ASSERT_GE(slow, 0);
    std::vector<int> fill;
    for (int i = 0; i < 3; ++i) {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fill.push_back(c);
    }
    StartModem({}, "127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    const DWORD start = GetTickCount();
    Connect(400, 89);
    Post(400, 5, 70, 90);
    Post(300, 1, 71, 91);
    Post(300, 5, 72, 92);
    ASSERT_TRUE(PumpUntil([&] { return AnswerOf(5) != nullptr; }, 10000)) << ModemLog();
    EXPECT_EQ(0, Failures(28, 90));  // the TCP connect is still waiting
    // its time-out of 3 s ends the attempt; a second one ten seconds later
    // fails too, and then the unit's request is answered
    ASSERT_TRUE(PumpUntil([&] { return Failures(28, 90) == 1; }, 30000));
    EXPECT_GE(GetTickCount() - start, 17000u);
    // its router entry is blocked now: once the line is idle again, the next
    // call is refused at once
    PumpUntil([] { return false; }, 2000);
    Connect(400, 94);
    EXPECT_TRUE(PumpUntil([&] { return Failures(28, 94) == 1; }, 1000));
    for (int c : fill) close(c);
    close(slow);
}

}  // namespace

namespace {

TEST_F(ModemLines, TwoConfiguredPortsGiveTwoModemLines) {
    const std::string dir = Dir();
    std::string pty[2];
    for (int k = 0; k < 2; ++k) {
        pid_t pid = zrtest::SpawnProgram(std::string(ZRM_TEST_TESTS_DIR) + "/modem_peer",
                                         {"--pty-file", dir + "/m" + std::to_string(k) + ".pty", "--status",
                                          dir + "/m" + std::to_string(k) + ".status", "--log",
                                          dir + "/gateway-m" + std::to_string(k) + ".log"});
        ASSERT_NE(0, pid);
        pids_.push_back(pid);
        for (int i = 0; i < 500 && pty[k].empty(); ++i) {
            std::ifstream(dir + "/m" + std::to_string(k) + ".pty") >> pty[k];
            if (pty[k].empty()) Sleep(10);
        }
        ASSERT_FALSE(pty[k].empty());
    }
    std::ofstream(dir + "/MLNK.INI") << "[PC]\nPCSysAdr=001:125\nPortArray=1,1,1,0,2,1\n"
                                     << "[Ipdrv2-MDM]\nPort0=3;9600;10;1;1\nPort1=4;9600;10;1;1\nPort2=5;9600;10;1;1\n"
                                     << "[ComDevices]\nCOM3=" << pty[0] << "," << dir << "/m0.status\nCOM4=" << pty[1]
                                     << "," << dir << "/m1.status\n";
    Launch();
    EXPECT_NE(nullptr, FindWindow("Ipdrv20", nullptr));
    EXPECT_NE(nullptr, FindWindow("Ipdrv21", nullptr));
    EXPECT_EQ(nullptr, FindWindow("Ipdrv22", nullptr));  // beyond the count of PortArray
    // both modems are initialised with the default string
    for (const char* name : {"-m0", "-m1"})
        EXPECT_TRUE(PumpUntil([&] { return Count(Log(name), "cmd ATE0S0=1&D2V1") == 1; }, 5000)) << Log(name);
}

}  // namespace
