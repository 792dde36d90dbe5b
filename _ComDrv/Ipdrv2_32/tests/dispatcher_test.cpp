// Client requests of the second generation through the real field-bus
// dispatcher ZRCD32, the line driver and its TCP line to the gateway
// stand-in; the test process plays the client and the alarm receiver.
#include "ThroughTheDispatcher.h"
#include "ZR2LOGC.h"
#include "ZR2LogCRecords.h"

TEST_F(ThroughTheDispatcher, ARequestIsAnsweredThroughTheLineDriverAndTheGateway) {
    Start({"noack:1"});
    Request(300, 80, 1);  // the connect that makes the call
    Request(300, 81);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2500) != nullptr; }, 15000)) << GatewayLog();
    std::vector<uint8_t> r(kFieldbusGen2Size);
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, 2500)->lParam), r.data(), static_cast<WORD>(r.size())));
    EXPECT_EQ(FB_KIND_FROM_UNIT, r[0]);
    uint32_t unit;
    std::memcpy(&unit, r.data() + 19, 4);
    EXPECT_EQ(300u, unit);
    EXPECT_EQ(2, r[32]);     // the reply
    EXPECT_EQ(0, r[33]);     // its status from the gateway
    EXPECT_EQ(81, r[31]);    // the request's tag
    EXPECT_EQ(0xA2, r[35]);  // and the data behind it
    // the lost acknowledgement made the driver send the telegram again; the
    // gateway took it once
    std::string log = GatewayLog();
    EXPECT_EQ(1, Count(log, "fault noack"));
    EXPECT_EQ(1, Count(log, "rx seq="));
}

// Three clients with four requests of one function class in flight to one
// unit; the gateway holds the answers back and returns them out of order.
// Each answer names its request by the tag it echoes, so every client gets
// the answer to its own request. A fifth request with the tag of one in
// flight waits for it and gets its own answer as well.
TEST_F(ThroughTheDispatcher, EveryClientGetsTheAnswerToItsOwnRequestWhenAnswersComeOutOfOrder) {
    Start({}, "", {"--reorder", "4", "--answer-function", "5=6"});
    HWND other[2] = {zrtest::MakeHarnessWindow("Ipdrv2Client2", ClientProc),
                     zrtest::MakeHarnessWindow("Ipdrv2Client3", ClientProc)};
    ASSERT_TRUE(other[0] && other[1]);
    Request(300, 80, 1);  // the connect that makes the call
    struct Sent {
        HWND client;
        uint8_t tag, mark;
        GlobalStructHandle h;
    } sent[] = {{me_, 0x51, 0x11, 0}, {other[0], 0x52, 0x22, 0}, {other[1], 0x53, 0x33, 0}, {me_, 0x54, 0x44, 0},
                {other[0], 0x51, 0x55, 0}};
    for (auto& q : sent) q.h = Request(300, q.tag, 5, q.client, q.mark);
    auto outcome = [&](const Sent& q) -> const MSG* {
        for (const auto& m : g_got)
            if (m.hwnd == q.client && HIWORD(m.lParam) == 2500 && LOWORD(m.lParam) == q.h &&
                (m.message == WM_SVC_DATA || m.message == WM_SVC_ANSWER))
                return &m;
        return nullptr;
    };
    ASSERT_TRUE(zrtest::PumpUntil([&] {
        for (const auto& q : sent)
            if (!outcome(q)) return false;
        return true;
    }, 30000)) << GatewayLog() << [&] {
        std::string t;
        for (const auto& q : sent) t += std::to_string(q.mark) + (outcome(q) ? " answered " : " open ");
        return t;
    }();
    for (const auto& q : sent) {
        SCOPED_TRACE(q.mark);
        ASSERT_EQ(outcome(q)->message, static_cast<UINT>(WM_SVC_DATA)) << GatewayLog();
        std::vector<uint8_t> r(kFieldbusGen2Size);
        ASSERT_EQ(0, ZRGlobalGetStructC(q.h, r.data(), static_cast<WORD>(r.size())));
        EXPECT_EQ(r[32], 6);
        EXPECT_EQ(r[31], q.tag);
        EXPECT_EQ(r[35], q.mark) << "the answer to this client's own request";
    }
    const std::string log = GatewayLog();
    EXPECT_EQ(1, Count(log, "reordered 4")) << log;
    EXPECT_EQ(5, Count(log, "rx seq=")) << log;  // each request went out once
    // the fifth went out only after the answer to the first of its tag
    EXPECT_LT(log.find("reordered 4"), log.find("tag=81 count", log.find("tag=84"))) << log;
    for (HWND w : other) DestroyWindow(w);
}

TEST_F(ThroughTheDispatcher, AGatewayThatNeverAcknowledgesFailsTheRequestForTheClient) {
    Start({"silent"}, "[Setup]\nTORLINKTimeOut=0\nMessageRetry=1\n");
    Request(300, 80, 1);
    GlobalStructHandle h = Request(300, 82);
    // the client gets its request back (the connect's own time-out may come first)
    auto failed = [&] {
        for (const auto& m : g_got)
            if (m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == 2500 && LOWORD(m.lParam) == h) return true;
        return false;
    };
    ASSERT_TRUE(zrtest::PumpUntil(failed, 30000)) << GatewayLog();
    // the driver sent it four times, then dropped it
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(GatewayLog(), "fault lost") >= 4; }, 15000)) << GatewayLog();
    zrtest::PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(4, Count(GatewayLog(), "tag=82"));
    EXPECT_EQ(nullptr, Find(WM_SVC_DATA, 2500));
}

TEST_F(ThroughTheDispatcher, AModemCallIsDialledAnsweredAndHungUpWhenIdle) {
    StartModemLine();
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    Request(300, 83, 1);  // the connect that makes the call
    Request(300, 84);
    ASSERT_TRUE(zrtest::PumpUntil([&] {
        for (const auto& m : g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == 2500) {
                std::vector<uint8_t> r(kFieldbusGen2Size);
                if (ZRGlobalGetStructC(LOWORD(m.lParam), r.data(), static_cast<WORD>(r.size())) == 0 && r[31] == 84)
                    return r[32] == 2 && r[33] == 0;
            }
        return false;
    }, 20000)) << modemLog() << GatewayLog();
    EXPECT_EQ(1, Count(modemLog(), "dial 111"));
    EXPECT_EQ(1, Count(GatewayLog(), "tag=84"));
    // two idle seconds later the modem line hangs up
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "hangup dtr") == 1; }, 10000)) << modemLog();
}

// A call that takes longer to connect than the dispatcher waits for an
// answer: the dispatcher sends the request again meanwhile, but the copies
// still waiting on the line are not queued, so the unit gets it once.
TEST_F(ThroughTheDispatcher, ASlowCallCarriesARequestSentAgainOnlyOnce) {
    StartModemLine({"--dial-delay", "15000"}, "[Setup]\nTORLINKTimeOut=0\n", 30);
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    Request(300, 83, 1);  // the connect that makes the call
    GlobalStructHandle h = Request(300, 84);
    // sent at 0, about 6.7 and 13.3 s; the call is up after 15 s
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "connect 111") == 1; }, 25000)) << modemLog();
    ASSERT_TRUE(zrtest::PumpUntil([&] {
        for (const auto& m : g_got)
            if (HIWORD(m.lParam) == 2500 && LOWORD(m.lParam) == h) return true;
        return false;
    }, 15000)) << GatewayLog();
    zrtest::PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(1, Count(GatewayLog(), "tag=84")) << GatewayLog();
    EXPECT_EQ(1, Count(modemLog(), "dial 111")) << modemLog();
}

TEST_F(ThroughTheDispatcher, ABusyNumberFailsTheClientsRequestAfterTheSecondCall) {
    StartModemLine();
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    Request(301, 85, 1);
    GlobalStructHandle h = Request(301, 86);
    // the driver's failure answer (code 27) ends the request at once, not the
    // dispatcher's time-out
    auto failed = [&] {
        for (const auto& m : g_got)
            if (m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == 2500 && LOWORD(m.lParam) == h) return true;
        return false;
    };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "dial 222") == 2; }, 25000)) << modemLog();
    EXPECT_FALSE(failed());
    ASSERT_TRUE(zrtest::PumpUntil(failed, 3000)) << modemLog();
    EXPECT_EQ(nullptr, Find(WM_SVC_DATA, 2500));
}

TEST_F(ThroughTheDispatcher, AGatewaysAlarmReachesTheReceiverAndIsAcknowledgedOnItsLine) {
    Start({}, "", {"--alarm", "5@1000000000:Suction  high", "--alarm-repeat", "2"});
    Request(300, 80, 1);  // the call on which the gateway sends its alarm
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(GatewayLog(), "alarm acknowledged no=5") == 1; }, 20000))
        << GatewayLog();
    // Once acknowledged the gateway sends it no more; it came once.
    zrtest::PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(1, Count(GatewayLog(), "alarm sent no=5"));
    auto alarms = AlarmsReceived();
    ASSERT_EQ(alarms.size(), 1u);
    const AlarmRecord& a = alarms[0];
    EXPECT_EQ(a.byNetAdr, 0x2C);
    EXPECT_EQ(a.byBusAdr, 0x05);
    EXPECT_NE(+a.uVirAddr, 0u);
    EXPECT_EQ(a.byBlockNo, 1);
    EXPECT_EQ(a.byAlarmNo, 5);
    EXPECT_EQ(a.byAlarmStat, 2);     // severity 100
    EXPECT_EQ(a.APrio, 3);
    EXPECT_EQ(a.byDeviceType, '#');
    EXPECT_EQ(std::string(a.szAlarmTxt), "Suction  high");
    EXPECT_EQ(std::string(a.szIdCodeZRC), "Rack 81");
    EXPECT_EQ(std::string(a.szIdCodeZRA), "Store 81");
    EXPECT_EQ(std::string(a.szUserTxt), "5.0< {9.5} >0.0");
}

TEST_F(ThroughTheDispatcher, AGatewayThatCallsInWithAnAlarmGetsItsAcknowledgementOnItsCall) {
    Start();
    const std::string dir = session().program_dir();
    Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gateway_peer",
          {"--log", dir + "/gateway-caller.log", "--connect", std::to_string(listenPort_), "--hello", "--alarm",
           "7@1000000000:Oil  low", "--alarm-repeat", "2"});
    auto callerLog = [&] { return ipdrv2test::GatewayLog(dir, "-caller"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(callerLog(), "alarm acknowledged no=7") == 1; }, 20000))
        << callerLog();
    zrtest::PumpUntil([] { return false; }, 1000);
    ASSERT_EQ(AlarmsReceived().size(), 1u);
    EXPECT_EQ(std::string(AlarmsReceived()[0].szAlarmTxt), "Oil  low");
}

// The driver is connected out to gateway A when gateway B calls in with an
// alarm: each connection keeps its own link, so B's frames are acknowledged
// on B's connection and the dispatcher's acknowledgement of the alarm goes
// to B; A sees nothing of it.
TEST_F(ThroughTheDispatcher, AGatewayCallingInWhileConnectedOutToAnotherIsAnsweredOnItsOwnConnection) {
    Start();
    const std::string dir = session().program_dir();
    Request(300, 80, 1);  // the call out to A
    Request(300, 81);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2500) != nullptr; }, 15000)) << GatewayLog();
    const pid_t caller = Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gateway_peer",
                               {"--log", dir + "/gateway-caller.log", "--connect", std::to_string(listenPort_),
                                "--hello", "--alarm", "7@1000000000:Oil  low", "--alarm-repeat", "2"});
    auto callerLog = [&] { return ipdrv2test::GatewayLog(dir, "-caller"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(callerLog(), "alarm acknowledged no=7") == 1; }, 20000))
        << callerLog() << GatewayLog();
    zrtest::PumpUntil([] { return false; }, 1000);
    const auto alarms = AlarmsReceived();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(std::string(alarms[0].szAlarmTxt), "Oil  low");
    // A is still connected: a request of its unit goes out on the same call,
    // before and after B hung up
    for (uint8_t tag : {82, 83}) {
        g_got.clear();
        Request(300, tag);
        ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2500) != nullptr; }, 10000)) << GatewayLog();
        if (tag == 82) kill(caller, SIGKILL);
        zrtest::PumpUntil([] { return false; }, 1000);
    }
    const std::string a = GatewayLog(), b = callerLog();
    EXPECT_EQ(1, Count(a, "connected")) << a;
    EXPECT_EQ(0, Count(a, "foreign ack")) << a;
    EXPECT_EQ(0, Count(a, "acknowledgement of no alarm")) << a;
    EXPECT_EQ(3, Count(a, "rx seq=")) << a;
    EXPECT_EQ(0, Count(b, "foreign ack")) << b;
    EXPECT_EQ(0, Count(b, "dropped answer")) << b;  // its frames were acknowledged
    EXPECT_EQ(1, Count(b, "alarm acknowledged")) << b;
}

// The line driver's texts are those of the text table under its task name:
// a call from a host that may not call in is reported in the installation's
// own words.
TEST_F(ThroughTheDispatcher, TheLineDriversSystemEventsTakeTheirTextsFromTheTextTable) {
    std::ofstream(program_file("CurrentLanguage.dat")) << "English";
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English VALUES ('IPDRV2',3,104,0,'Anruf abgewiesen von #',22)"));
    Start();
    const std::string dir = session().program_dir();
    Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/gateway_peer",
          {"--log", dir + "/gateway-stranger.log", "--connect", std::to_string(listenPort_), "--from", "127.0.0.2"});
    std::string text;
    ASSERT_TRUE(zrtest::PumpUntil([&] {
        for (const auto& m : g_got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == SYSEVENT_CODE_RECORD) {
                SystemEventRecord r{};
                if (ZRGlobalGetStructC(LOWORD(m.lParam), &r, sizeof r) == 0) text = r.text;
            }
        return !text.empty();
    }, 10000));
    EXPECT_EQ(text, "Anruf abgewiesen von 127.0.0.2");
}

namespace {

// A log collector's request to a second-generation unit, laid out as the
// collector lays it out: function and data from byte 32 on.
GlobalStructHandle CollectorRequest(HWND zrcd, unsigned me, uint32_t unit, uint8_t service1, uint8_t tag,
                                    uint8_t function, const std::vector<uint8_t>& data, WORD code,
                                    uint8_t service2 = 0) {
    std::vector<uint8_t> r(kFieldbusGen2Size);
    r[1] = 0x20 | 2;
    r[8] = '#';
    r[9] = FB_TYPE_REQUEST;
    const uint32_t length = static_cast<uint32_t>(data.size());
    std::memcpy(r.data() + 11, &length, 4);
    std::memcpy(r.data() + 19, &unit, 4);
    r[23] = 0x38, r[24] = 0x2C, r[25] = 0x02;
    r[29] = service1;
    r[30] = service2;
    r[31] = tag;
    r[32] = function;
    std::copy(data.begin(), data.end(), r.begin() + 33);
    GlobalStructHandle h = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
    PostMsgLong(zrcd, WM_SVC_REQUEST2, me, SvcHalves(h, code));
    return h;
}

}  // namespace

TEST_F(ThroughTheDispatcher, AGatewaysUnitAnswersTheLogOnAPageAndAFileTransferOfALogCollection) {
    const std::string dir = session().program_dir();
    std::string file(700, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 31 + 7);
    std::ofstream(dir + "/device.zip", std::ios::binary) << file;
    Start({}, "", {"--unit-series", "12=1000000,60,1100000", "--unit-file", "device.zip=" + dir + "/device.zip",
                   "--unit-page", "200"});
    const uint32_t unit = 300;
    // The log-on: "logged on".
    std::vector<uint8_t> logOn(20, 0);
    CollectorRequest(zrcd_, me(), unit, 0, 0x11, 1, logOn, 103);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 103) != nullptr; }, 15000)) << GatewayLog();
    std::vector<uint8_t> a(kFieldbusGen2Size);
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, 103)->lParam), a.data(), static_cast<WORD>(a.size())));
    EXPECT_EQ(a[32], 2);
    EXPECT_EQ(a[33], 0);
    EXPECT_EQ(a[31], 0x11) << "the request's tag";

    // A page of channel 12 from a time inside the series: the unit's page.
    const int32_t from = 1000000 + 60 * 50 - 10;
    std::vector<uint8_t> page = {8, 0, 0, 1, 0, 12};
    for (int k = 3; k >= 0; --k) page.push_back(static_cast<uint8_t>(static_cast<uint32_t>(from) >> (8 * k)));
    page.resize(19, 0);
    CollectorRequest(zrcd_, me(), unit, 0xD3, 0x03, 170, page, 2520);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2520) != nullptr; }, 15000)) << GatewayLog();
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, 2520)->lParam), a.data(), static_cast<WORD>(a.size())));
    zrtest::Zr2Series s;
    s.base = 1000000;
    s.end = 1100000;
    const std::vector<uint8_t> expected = zrtest::Zr2UnitContent::EncodePage(s, unit, 12, from, 200);
    uint32_t stated = 0;
    std::memcpy(&stated, expected.data() + 11, 4);
    ASSERT_LT(stated, 540u);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 32, a.begin() + 33 + stated - 14),
              std::vector<uint8_t>(expected.begin() + 32, expected.begin() + 33 + stated - 14));
    uint32_t delivered = 0;
    std::memcpy(&delivered, a.data() + 11, 4);
    EXPECT_EQ(delivered, stated) << "the length the unit states";

    // The file: a read request, the first block; its acknowledgement, the second.
    std::vector<uint8_t> read = {0, 1};
    for (char c : std::string("device.zip")) read.push_back(static_cast<uint8_t>(c));
    read.resize(read.size() + 12, 0);
    g_got.clear();
    CollectorRequest(zrcd_, me(), unit, 0x46, 0x01, 102, read, 2500, 0x45);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2500) != nullptr; }, 15000)) << GatewayLog();
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, 2500)->lParam), a.data(), static_cast<WORD>(a.size())));
    EXPECT_EQ(a[32], 101);
    EXPECT_EQ(a[29], 0x45) << "the request's pair at 29 and 30, swapped";
    EXPECT_EQ(a[30], 0x46);
    EXPECT_EQ(a[31], 0x01) << "its tag";
    EXPECT_EQ((std::vector<uint8_t>{a[33], a[34], a[35], a[36]}), (std::vector<uint8_t>{0, 3, 0, 1}));
    EXPECT_EQ(std::string(a.begin() + 37, a.begin() + 37 + 512), file.substr(0, 512));
    g_got.clear();
    CollectorRequest(zrcd_, me(), unit, 0x46, 0x01, 103, {0, 4, 0, 1}, 2500);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Find(WM_SVC_DATA, 2500) != nullptr; }, 15000)) << GatewayLog();
    ASSERT_EQ(0, ZRGlobalGetStructC(LOWORD(Find(WM_SVC_DATA, 2500)->lParam), a.data(), static_cast<WORD>(a.size())));
    EXPECT_EQ((std::vector<uint8_t>{a[33], a[34], a[35], a[36]}), (std::vector<uint8_t>{0, 3, 0, 2}));
    std::memcpy(&delivered, a.data() + 11, 4);
    EXPECT_EQ(delivered, 188u + 14u);
    EXPECT_EQ(std::string(a.begin() + 37, a.begin() + 37 + 188), file.substr(512));
}

// A client that asks again after a failure, with the tag and function of the
// request that failed, while the unit answers slower than the dispatcher
// waits: each request gets its own answer or a failure, never the late
// answer to the one before.
TEST_F(ThroughTheDispatcher, ALateAnswerToAGivenUpRequestNeverReachesTheRequestAskedAgain) {
    // the first two requests are answered ten seconds late; a request of
    // code 2500 waits 6.7 s and is sent once; the call stays up a minute
    mlnkExtra_ = "Lifetime=60\n";
    Start({}, "[Setup]\nTORLINKTimeOut=0\nMessageRetry=1\n", {"--answer-delay", "10000:2", "--answer-function", "44=45"});
    Request(300, 80, 1);  // the connect that makes the call
    uint8_t range = 3;
    std::vector<std::string> seen;
    bool own = false;
    for (int ask = 0; ask < 4 && !own; ++ask) {
        const GlobalStructHandle h = Request(300, 90, 44, nullptr, range);
        ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, h, 2500).done; }, 30000))
            << "an outcome for ask " << ask << "\n" << GatewayLog();
        const Outcome o = OutcomeOf(me_, h, 2500);
        if (o.data) {
            ASSERT_FALSE(o.record.empty());
            EXPECT_EQ(o.record[31], 90);
            EXPECT_EQ(o.record[35], range) << "ask " << ask << " got the answer to another request\n" << GatewayLog();
            own = o.record[35] == range;
        }
        seen.push_back(o.data ? "data" : "failure");
        range = 5;  // asked again with another range
    }
    EXPECT_TRUE(own) << "the client got its own answer in the end\n" << GatewayLog();
    EXPECT_EQ(seen.front(), "failure");
    EXPECT_EQ(2, Count(GatewayLog(), "answer sent late")) << GatewayLog();
    EXPECT_EQ(1, Count(GatewayLog(), "connected")) << GatewayLog();
}

// The same on a dialling modem line: the call comes up after the dispatcher
// gave the first request up. The given-up request is taken off the line and
// never reaches the gateway; the request asked again gets its own answer.
TEST_F(ThroughTheDispatcher, ARequestGivenUpWhileTheCallIsDialledNeverReachesTheGateway) {
    // the call is up after ten seconds: after the give-up of the first
    // request (6.7 s), before the give-up of the one asked again
    StartModemLine({"--dial-delay", "10000"}, "[Setup]\nTORLINKTimeOut=0\nMessageRetry=1\n", 30,
                   {"--answer-function", "44=45"});
    const std::string dir = session().program_dir();
    auto modemLog = [&] { return ipdrv2test::GatewayLog(dir, "-modem"); };
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(modemLog(), "cmd ATS0=1") >= 1; }, 8000)) << modemLog();
    Request(300, 83, 1);  // the connect that makes the call
    const GlobalStructHandle first = Request(300, 90, 44, nullptr, 3);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, first, 2500).done; }, 15000)) << modemLog();
    EXPECT_FALSE(OutcomeOf(me_, first, 2500).data);
    EXPECT_EQ(0, Count(modemLog(), "connect 111")) << "the call is still being dialled\n" << modemLog();
    const GlobalStructHandle again = Request(300, 90, 44, nullptr, 5);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, again, 2500).done; }, 30000)) << modemLog() << GatewayLog();
    const Outcome o = OutcomeOf(me_, again, 2500);
    ASSERT_TRUE(o.data) << "the request asked again is answered on the call\n" << modemLog() << GatewayLog();
    ASSERT_FALSE(o.record.empty());
    EXPECT_EQ(o.record[35], 5) << "its own answer\n" << GatewayLog();
    zrtest::PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(1, Count(GatewayLog(), "tag=90")) << "the given-up request never went out\n" << GatewayLog();
}

// A log collector's page request (function 170, its fixed tag 3) fails while
// the unit answers late; the collector asks again for another page. The
// page it stores is the page it asked for.
TEST_F(ThroughTheDispatcher, ACollectorsPageAskedAgainAfterAFailureGetsThePageItAskedFor) {
    mlnkExtra_ = "Lifetime=60\n";
    Start({}, "[Setup]\nTORLINKTimeOut=0\nMessageRetry=1\n",
          {"--unit-series", "12=1000000,60,1100000", "--unit-page", "200", "--answer-delay", "10000:2"});
    const uint32_t unit = 300;
    // the log-on that makes the call
    CollectorRequest(zrcd_, me(), unit, 0, 0x11, 1, std::vector<uint8_t>(20, 0), 103);
    UnitCollectRequest collect{};
    collect.uVirAddr = unit;
    ZR2LOGDF point{};
    point.wLogGrp = 2, point.wLogProb = 2;  // channel 12
    auto ask = [&](int32_t from) {
        uint8_t r[kFieldbusGen2Size];
        MessageGen::BuildLogPageRequest(r, collect, point, from);
        GlobalStructHandle h = ZRGlobalAddStructC(r, sizeof r);
        PostMsgLong(zrcd_, WM_SVC_REQUEST2, me(), SvcHalves(h, 2520));
        return h;
    };
    zrtest::Zr2Series series;
    series.base = 1000000;
    series.end = 1100000;
    int32_t from = 1000000 + 60 * 50;
    bool stored = false;
    for (int k = 0; k < 4 && !stored; ++k) {
        const GlobalStructHandle h = ask(from);
        ASSERT_TRUE(zrtest::PumpUntil([&] { return OutcomeOf(me_, h, 2520).done; }, 30000))
            << "an outcome for page request " << k << "\n" << GatewayLog();
        const Outcome o = OutcomeOf(me_, h, 2520);
        if (o.data) {
            ASSERT_FALSE(o.record.empty());
            const std::vector<uint8_t> expected = zrtest::Zr2UnitContent::EncodePage(series, unit, 12, from, 200);
            uint32_t stated = 0;
            std::memcpy(&stated, expected.data() + 11, 4);
            ASSERT_LT(stated, 540u);
            EXPECT_EQ(std::vector<uint8_t>(o.record.begin() + 32, o.record.begin() + 33 + stated - 14),
                      std::vector<uint8_t>(expected.begin() + 32, expected.begin() + 33 + stated - 14))
                << "page request " << k << " stored another page";
            stored = true;
        }
        from += 60 * 300;  // the next page, as after a failed one
    }
    EXPECT_TRUE(stored) << GatewayLog();
    EXPECT_EQ(1, Count(GatewayLog(), "connected")) << GatewayLog();
}
