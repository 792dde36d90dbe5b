// The line driver as a program of its own, its TCP line reaching the gateway
// stand-in on loopback; the test process plays the field-bus dispatcher.
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "DriverFixture.h"
#include "LinkFrame.h"
#include "SCLink.h"

using namespace ipdrv2;

using ipdrv2test::LineDriver;
using ipdrv2test::g_got;

TEST_F(LineDriver, RequestsAreAnsweredOverTheTcpLine) {
    Start();
    Connect(300);
    for (uint8_t i = 0; i < 5; ++i) Post(300, 5, static_cast<uint8_t>(40 + i), static_cast<uint8_t>(60 + i));
    ASSERT_TRUE(PumpUntil([&] { return CountReplies() == 5; }, 10000)) << GatewayLog();
    auto answers = Replies();
    for (size_t i = 0; i < answers.size(); ++i) {
        const auto& r = answers[i];
        EXPECT_EQ(FB_KIND_FROM_UNIT, r[0]);
        EXPECT_EQ(35, r[8]);
        EXPECT_EQ(FB_TYPE_ANSWER, r[9]);
        EXPECT_EQ(300u, GetU32(r.data() + 19));
        EXPECT_EQ(5, r[32]);
        EXPECT_EQ(0, r[33]);  // status set by the gateway
        EXPECT_EQ(16u, GetU32(r.data() + 11));
        // the two 16-bit fields come back swapped
        EXPECT_EQ(0x20, r[24]);
        EXPECT_EQ(0x10, r[26]);
        EXPECT_EQ(60 + i, r[31]);
    }
    // answers take the sequence of the last request of their class on the line
    EXPECT_EQ(44, answers.back()[10]);
    // every request was accepted with its own handle
    int accepted = 0;
    for (auto& m : g_got) accepted += m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == FB_RECORD_GEN2;
    EXPECT_EQ(6, accepted);
    // the connect made the call (a status reply says so) and is not sent itself
    EXPECT_EQ(1u, CountAnswers() - CountReplies());
    EXPECT_EQ(5, Count(GatewayLog(), "rx seq="));
    EXPECT_EQ(0, Count(GatewayLog(), "fault"));
}

TEST_F(LineDriver, TheTcpLineIsTracedToTheTraceWindow) {
    ipdrv2test::g_answerTraceFind = true;
    Start();
    ASSERT_EQ(1u, Traced(5, CD_COMMSPY_NEWCHANNEL).size());  // line 7 is channel 5
    ASSERT_GE(Traced(5, CD_COMMSPY_STATE).size(), 1u);
    auto texts = TracedTexts(5);
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(".+ , [0-9.]+ : " + std::to_string(listenPort_)))) << texts[0];
    Connect(300);
    Post(300, 5, 40, 60);
    ASSERT_TRUE(PumpUntil([&] { return CountReplies() == 1; }, 10000)) << GatewayLog();
    texts = TracedTexts(5);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Connection to : 127.0.0.1"));
}

TEST_F(LineDriver, FaultsAreRecoveredByRepetition) {
    struct Case {
        const char* fault;
        const char* seen;
        int rx;  // telegrams the gateway took
    } cases[] = {
        {"lost:1", "fault lost", 1},    {"noack:1", "fault noack", 1}, {"repeat:1", "fault repeat", 1},
        {"split:1", "fault split", 1},  {"corrupt:1", "fault corrupt", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Start({c.fault});
        Connect(300);
        Post(300, 5, 50, 70);
        ASSERT_TRUE(PumpUntil([&] { return CountReplies() >= 1; }, 15000)) << GatewayLog();
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(1u, CountReplies());
        std::string log = GatewayLog();
        EXPECT_EQ(1, Count(log, c.seen)) << log;
        EXPECT_EQ(c.rx, Count(log, "rx seq=")) << log;
        TearDown();
        driver_ = nullptr;
        gateway_ = 0;
        answers_.clear();
        SetUp();
    }
}

TEST_F(LineDriver, AnUnacknowledgedTelegramIsSentFourTimesThenTheUnitIsDropped) {
    Start({"silent"});
    Connect(300);
    Post(300, 5, 51, 71);
    Post(300, 5, 52, 72);
    Post(301, 5, 53, 73);
    // four sends of the first, two seconds apart; then 300's queue is gone
    ASSERT_TRUE(PumpUntil([&] { return Count(GatewayLog(), "fault lost") >= 5; }, 15000)) << GatewayLog();
    PumpUntil([] { return false; }, 500);
    std::string log = GatewayLog();
    EXPECT_EQ(0, Count(log, "rx seq="));
    EXPECT_EQ(0u, CountReplies());
    // 4 sends of the first telegram, then the next one is unit 301's
    size_t fifth = 0;
    for (int i = 0; i < 5; ++i) fifth = log.find("fault lost", fifth + 1);
    EXPECT_NE(std::string::npos, fifth);
    EXPECT_EQ(log.find("fault lost seq=17"), log.find("fault lost"));
    EXPECT_EQ(4, Count(log, "fault lost seq=17"));
    // the next telegram is unit 301's, with the next sequence; 300's second never goes
    EXPECT_NE(std::string::npos, log.find("fault lost seq=18 tag=73"));
    EXPECT_EQ(0, Count(log, "tag=72"));
}

TEST_F(LineDriver, AResetConnectionIsMadeAgainForTheNextRequest) {
    Start({"reset:1"});
    Connect(300);
    Post(300, 5, 54, 74);
    ASSERT_TRUE(PumpUntil([&] { return Count(GatewayLog(), "reset") >= 2; }, 5000)) << GatewayLog();
    // the lost connection ended the call: the next request comes with a new connect
    PumpUntil([] { return false; }, 1500);
    Connect(300);
    Post(300, 5, 55, 75);
    ASSERT_TRUE(PumpUntil([&] { return CountReplies() >= 1; }, 10000)) << GatewayLog();
    EXPECT_EQ(55, Replies()[0][10]);
    EXPECT_EQ(2, Count(GatewayLog(), "connected"));
}

TEST_F(LineDriver, RefusedAndReturnedRecords) {
    Start();
    GlobalStructHandle longOne = Post(300, 5, 56, 76, 561);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, FB_RECORD_GEN2) != nullptr; }, 5000));
    EXPECT_EQ(longOne, LOWORD(Find(WM_SVC_ANSWER, FB_RECORD_GEN2)->lParam));
    std::vector<uint8_t> r(kFieldbusGen2Size);
    ZRGlobalGetStructC(longOne, r.data(), static_cast<WORD>(r.size()));
    EXPECT_EQ(4, r[2]);
    // a request while the line has no call (no connect before it) fails at once
    Post(300, 5, 57, 77);
    ASSERT_TRUE(PumpUntil([&] { return CountAnswers() == 1; }, 3000));
    EXPECT_EQ(2, Answers()[0][32]);
    EXPECT_EQ(254, Answers()[0][33]);
    EXPECT_EQ(28, Answers()[0][34]);
    EXPECT_EQ(77, Answers()[0][31]);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(0, Count(GatewayLog(), "rx seq="));
    EXPECT_EQ(0, Count(GatewayLog(), "connected"));
}

// The listening port is taken: the line tries twice more, five seconds apart,
// then reports the failure to the alarm receiver.
TEST_F(LineDriver, AListenPortInUseIsTriedThreeTimesThenReported) {
    ipdrv2test::g_answerAlarmFind = true;
    sockaddr_in a{};
    int taken = ipdrv2test::BoundSocket(INADDR_ANY, 1, &a);
    ASSERT_GE(taken, 0);
    std::ofstream(program_file("MLNK.INI")) << "[PC]\nPCSysAdr=001:125\n[WinSock-B]\nPort=1\nIPPServer="
                                            << ntohs(a.sin_port) << "\n";
    const DWORD start = GetTickCount();
    Launch();
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, SYSEVENT_CODE_RECORD) != nullptr; }, 25000));
    EXPECT_GE(GetTickCount() - start, 14000u);  // three tries, each failure told five seconds later
    SystemEventRecord r{};
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, SYSEVENT_CODE_RECORD)->lParam), &r, sizeof r));
    EXPECT_STREQ("Error opening ZR2.WinSock [Err:   98] ", r.text);
    // once only
    PumpUntil([] { return false; }, 6000);
    int reports = 0;
    for (const auto& m : g_got) reports += m.message == WM_SVC_DATA && HIWORD(m.lParam) == SYSEVENT_CODE_RECORD;
    EXPECT_EQ(1, reports);
    close(taken);
}

TEST_F(LineDriver, WithoutAnyLineTheProgramEndsAtOnce) {
    std::ofstream(program_file("MLNK.INI")) << "[PC]\nPCSysAdr=001:125\n";
    pid_t p = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32", {});
    int st = 0;
    bool ended = false;
    for (int k = 0; k < 500 && !ended; ++k) {
        ended = waitpid(p, &st, WNOHANG) == p;
        if (!ended) Sleep(10);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(nullptr, FindWindow("Brenlow", nullptr));
    pids_.clear();
}

// A gateway that calls in: the one of a router host is served, one from a host
// the router does not know is closed at once.
TEST_F(LineDriver, GatewaysCallInOnlyFromTheRoutersHosts) {
    Start();
    const std::string dir = session().program_dir();
    const std::string tests = ZRM_TEST_TESTS_DIR;
    pid_t stranger = Spawn(tests + "/gateway_peer", {"--log", dir + "/gateway-stranger.log", "--connect",
                                                     std::to_string(listenPort_), "--from", "127.0.0.2", "--hello"});
    int st = 0;
    bool ended = false;
    for (int k = 0; k < 300 && !ended; ++k) {
        ended = waitpid(stranger, &st, WNOHANG) == stranger;
        if (!ended) PumpUntil([] { return false; }, 10);
    }
    EXPECT_TRUE(ended) << ipdrv2test::GatewayLog(dir, "-stranger");
    EXPECT_EQ(0u, CountAnswers());

    Spawn(tests + "/gateway_peer", {"--log", dir + "/gateway-caller.log", "--connect", std::to_string(listenPort_), "--hello"});
    ASSERT_TRUE(PumpUntil([&] { return CountAnswers() >= 1; }, 8000));
    PumpUntil([] { return false; }, 500);
    ASSERT_EQ(1u, CountAnswers());  // acknowledged: delivered once
    EXPECT_EQ(1, Answers()[0][32]);  // the caller's connect telegram
}

// A gateway that only calls in, with no router entry, may do so when the
// set-up names it among the allowed callers; a refused call is reported to
// the alarm receiver with its address, once per address and hour.
TEST_F(LineDriver, AllowedCallersAreServedAndARefusedCallIsReportedOnce) {
    ipdrv2test::g_answerAlarmFind = true;
    const std::string dir = session().program_dir();
    unsigned port = ipdrv2test::StartGateway(dir, {}, &gateway_);
    ASSERT_NE(port, 0u);
    listenPort_ = ipdrv2test::WriteLineConfig(dir, port, "AllowedCallers=127.0.0.3, 127.000.000.004\n");
    Launch();
    const std::string tests = ZRM_TEST_TESTS_DIR;
    auto reports = [&](const std::string& text) {
        int n = 0;
        for (const auto& m : ipdrv2test::g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == SYSEVENT_CODE_RECORD) {
                SystemEventRecord r{};
                n += ZRGlobalGetStructC(LOWORD(m.lParam), &r, sizeof r) == 0 && text == r.text;
            }
        return n;
    };
    for (int call = 0; call < 2; ++call) {
        pid_t stranger = Spawn(tests + "/gateway_peer", {"--log", dir + "/gateway-stranger.log", "--connect",
                                                         std::to_string(listenPort_), "--from", "127.0.0.2", "--hello"});
        ASSERT_TRUE(PumpUntil([&] { return waitpid(stranger, nullptr, WNOHANG) == stranger; }, 3000));
        ASSERT_TRUE(PumpUntil([&] { return reports("Call refused from 127.0.0.2 ") == 1; }, 3000));
    }
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(1, reports("Call refused from 127.0.0.2 "));  // the second call of the hour is not reported
    EXPECT_EQ(0u, CountAnswers());
    for (const char* from : {"127.0.0.3", "127.0.0.4"}) {
        const size_t before = CountAnswers();
        pid_t caller = Spawn(tests + "/gateway_peer", {"--log", dir + "/gateway-allowed.log", "--connect",
                                                       std::to_string(listenPort_), "--from", from, "--hello"});
        ASSERT_TRUE(PumpUntil([&] { return CountAnswers() > before; }, 8000)) << from;
        EXPECT_EQ(1, Answers().back()[32]) << from;  // its connect telegram
        kill(caller, SIGKILL);  // one call in at a time: the line closes and listens again
        PumpUntil([] { return false; }, 2000);
    }
}

TEST_F(LineDriver, IncomingBytesAreHeldUntilAFrameEndsAndNoLonger) {
    Start();
    auto call = [&] {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(listenPort_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
        return s;
    };
    // a frame in two pieces is delivered once its end arrives
    const uint8_t telegram[] = {0, 12, 0x21, 0x20, 0x02, 0x10, 0x01, 0, 0, 0, 0, 1, 0, 0};
    uint8_t frame[kSendBufferSize];
    size_t n = EncodeFrame(kFrameData, 17, telegram, true, frame);
    int s = call();
    ASSERT_EQ(7, send(s, frame, 7, 0));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(0u, CountAnswers());
    ASSERT_EQ(static_cast<ssize_t>(n - 7), send(s, frame + 7, n - 7, 0));
    ASSERT_TRUE(PumpUntil([&] { return CountAnswers() == 1; }, 3000));
    close(s);
    // more than the hold buffer without a frame's end: the caller is cut off
    // (the line closes and listens again after a call)
    PumpUntil([] { return false; }, 1500);
    s = call();
    std::vector<uint8_t> junk(3000, 0x41);
    send(s, junk.data(), junk.size(), MSG_NOSIGNAL);
    timeval tv{3, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t b;
    errno = 0;
    ssize_t r = recv(s, &b, 1, 0);
    EXPECT_TRUE(r == 0 || (r < 0 && errno != EAGAIN)) << r << " " << errno;  // closed, not left hanging
    close(s);
}

TEST_F(LineDriver, TheSystemManagerLineHasAStatusWindowOnly) {
    std::ofstream(program_file("MLNK.INI")) << "[PC]\nPCSysAdr=001:125\n[WinSock-C]\nPort=1\n";
    std::ofstream(program_file("TESK.INI")) << "[ZRSC_LOG_FLAG]\nVNetworkSC=North plant\n[Connection]\nVNetwork=x\n";
    Launch();
    HWND status = FindWindow("ZR32", nullptr);
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(status, ReadHandleFromMemory());
    EXPECT_FALSE(IsWindowVisible(status));
    PostMessage(status, WM_SC_LINE_CONNECTED, 0, 0);
    char title[64] = {};
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(status); }, 3000));
    GetWindowText(status, title, sizeof title);
    EXPECT_STREQ("North plant", title);
    PostMessage(status, WM_SC_LINE_FREE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(status); }, 3000));
    char v[16] = "unchanged";
    GetPrivateProfileString("Connection", "VNetwork", "unchanged", v, sizeof v, program_file("TESK.INI").c_str());
    EXPECT_STREQ("", v);
    GetPrivateProfileString("ZRSC_WINSOCK", "BUSY", "", v, sizeof v, program_file("TESK.INI").c_str());
    EXPECT_STREQ("0", v);
}

TEST_F(LineDriver, AModemPortThatCannotBeOpenedIsReported) {
    ipdrv2test::g_answerAlarmFind = true;
    std::ofstream(program_file("MLNK.INI")) << "[PC]\nPCSysAdr=001:125\nPortArray=1,1,1,0,1,1\n"
                                            << "[Ipdrv2-MDM]\nPort0=9;9600;10;1;1\n";  // COM9 has no device
    Launch();
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, SYSEVENT_CODE_RECORD) != nullptr; }, 5000));
    SystemEventRecord r{};
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, SYSEVENT_CODE_RECORD)->lParam), &r, sizeof r));
    EXPECT_STREQ("5", r.number);
    EXPECT_STREQ("Error opening MODEM ", r.text);
    // and at start a box names the line and its port
    std::ifstream f(session().session_dir() + "/messagebox.log");
    std::stringstream boxes;
    boxes << f.rdbuf();
    EXPECT_NE(std::string::npos, boxes.str().find("Error opening ZR2.MDM ch.1 on Com.9")) << boxes.str();
}
