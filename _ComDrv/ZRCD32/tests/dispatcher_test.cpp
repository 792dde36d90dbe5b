// The dispatcher program between client programs and the first-generation
// line-driver stand-in, each a process of its own.
#include <cstring>
#include <set>

#include "DispatcherFixture.h"

using namespace zrcdtest;

namespace {

constexpr uint16_t Unit(int network, int address) { return static_cast<uint16_t>(network * 128 + address); }

}  // namespace

TEST_F(DispatcherTest, StartsThroughThePortSetUpRegistersAndAnswersFinds) {
    WriteIni("TESK.INI", "[SetUp]\nPCSysAdr=002:017\nPCport=2\n");
    WriteIni("WIN.INI", "[ports]\nCOM2:=4800,n,8,1\n");
    Start();
    // The start-up records in their order: port set-up with the forced baud
    // index, line start, five status queries, then the configured baud.
    std::vector<std::string> kinds;
    for (const LogLine& l : Log("rx")) kinds.push_back(l.get("kind") + ":" + l.get("data").substr(0, 20));
    ASSERT_EQ(kinds.size(), 8u);
    EXPECT_EQ(kinds[0].substr(0, 2), "1:");
    EXPECT_EQ(Log("rx")[0].get("data"), "0a0016002d00420c0300020100");
    EXPECT_EQ(kinds[1].substr(0, 2), "4:");
    // Line start: the first unit and the master of the own network 2 (2 * 128 + 17 = 273).
    EXPECT_EQ(Log("rx")[1].get("data"), "070201017d010000000000ff7f010000");
    for (int i = 2; i < 7; ++i) EXPECT_EQ(kinds[static_cast<size_t>(i)].substr(0, 3), "17:") << i;
    EXPECT_EQ(Log("rx")[7].get("data"), "0a0016002d00420c0303020100");  // 4800 baud: index 3
    EXPECT_EQ(Log("registered").size(), 1u);

    // Running: a find for the service is answered at once, one for another service is no event.
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(0, SVC_FIELDBUS));
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, SVC_FIELDBUS) != nullptr; }, 5000));
    EXPECT_EQ(reinterpret_cast<HWND>(Find(WM_SVC_ANSWER, SVC_FIELDBUS)->wParam), dispatcher_);
    // The end of a conversation comes back as it went.
    PostMessage(dispatcher_, WM_SVC_END, reinterpret_cast<WPARAM>(me_), MAKELONG(7, 99));
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_END, 99) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_END, 99)->lParam), 7);

    auto rows = db().rows("SELECT szApplNavn, iApplType, szApplTitel FROM ZRTAPPL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ZRCD32");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][2], "ZRC Driver version 3.2.0.1");
    char caption[64] = {};
    GetWindowText(dispatcher_, caption, sizeof caption);
    EXPECT_STREQ(caption, "ZRC Driver");
    EXPECT_FALSE(IsWindowVisible(dispatcher_));
}

// Other programs look for the dispatcher while it starts (the automatic
// program server, the log collectors): the alarm receiver, which says so in
// its find, stays the receiver, and with no line driver at all the
// dispatcher still ends its hand-shake with it.
LRESULT CALLBACK QuietFinder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_SVC_REQUEST && msg <= WM_SVC_FIND2 && msg != WM_SVC_FIND) {
        Received().push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(DispatcherTest, WithoutALineTheReceiverIsAnsweredAndOtherFindersDoNotTakeItsPlace) {
    // No line driver answers the dispatcher's search.
    DestroyWindow(me_);
    me_ = nullptr;
    HWND receiver = zrtest::MakeHarnessWindow("ZrcdReceiver", QuietFinder);
    HWND other = zrtest::MakeHarnessWindow("ZrcdOtherFinder", QuietFinder);
    Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {});
    dispatcher_ = WaitWindow("ZRCD");
    ASSERT_NE(dispatcher_, nullptr);
    auto answers = [&](HWND w, WORD code) {
        int n = 0;
        for (const MSG& m : Received())
            if (m.hwnd == w && m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == code && LOWORD(m.lParam) == FB_ACCEPTED) ++n;
        return n;
    };
    PostMsgLong(dispatcher_, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(receiver)), SvcHalves(108, SVC_FIELDBUS));
    Pump(300);
    PostMsgLong(dispatcher_, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(other)), SvcHalves(0, SVC_FIELDBUS));
    ASSERT_TRUE(PumpUntil([&] { return answers(receiver, SVC_FIELDBUS) == 1; }, 20000)) << "the receiver's answer";
    EXPECT_EQ(answers(other, SVC_FIELDBUS), 0) << "answered before the dispatcher runs";
    PostMsgLong(dispatcher_, WM_SVC_REQUEST3, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(receiver)), SvcHalves(0, 108));
    ASSERT_TRUE(PumpUntil([&] { return answers(receiver, 108) == 1 && answers(other, SVC_FIELDBUS) == 1; }, 5000));
    // A finder that comes once it runs is answered at once.
    PostMsgLong(dispatcher_, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(other)), SvcHalves(0, SVC_FIELDBUS));
    EXPECT_TRUE(PumpUntil([&] { return answers(other, SVC_FIELDBUS) == 2; }, 5000));
    EXPECT_EQ(answers(receiver, SVC_FIELDBUS), 1);
    DestroyWindow(receiver);
    DestroyWindow(other);
}

TEST_F(DispatcherTest, AnswersReachTheirOwnClients) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    const uint16_t returned = Unit(3, 9), broken = Unit(3, 10);
    Start({"--delay", "3", "--unit", std::to_string(returned) + "=return", "--unit",
           std::to_string(broken) + "=error:25"});
    const std::string units = std::to_string(Unit(1, 1)) + "," + std::to_string(Unit(1, 2)) + "," +
                              std::to_string(Unit(2, 1)) + "," + std::to_string(Unit(2, 7));
    std::vector<std::vector<std::string>> clients;
    for (int c = 0; c < 3; ++c)
        clients.push_back({"--tag", std::to_string(100 + c), "--units", units, "--count", "60", "--window", "6"});
    // A fourth client whose requests go to units that return or refuse them.
    clients.push_back({"--tag", "200", "--units", std::to_string(returned) + "," + std::to_string(broken), "--count",
                       "10", "--window", "4"});
    auto lines = RunClients(clients);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(SummaryValue(lines[static_cast<size_t>(c)], "ok"), 60) << lines[static_cast<size_t>(c)];
        EXPECT_EQ(SummaryValue(lines[static_cast<size_t>(c)], "wrong"), 0) << lines[static_cast<size_t>(c)];
    }
    EXPECT_EQ(SummaryValue(lines[3], "failed"), 10) << lines[3];
    EXPECT_EQ(SummaryValue(lines[3], "ok"), 0) << lines[3];
    // Every request went out once, with its own sequence number while in flight.
    EXPECT_EQ(Log("rx").size(), 190u);
}

TEST_F(DispatcherTest, AnAnswerThatMatchesNoRequestIsDroppedAndAStrayOneIsNotHandedOn) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    const uint16_t slow = Unit(1, 5), other = Unit(1, 6);
    Start({"--unit", std::to_string(slow) + "=silent"});
    FieldbusRequest r = Gen1Request(slow);
    r.data[0] = 'A';
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, 2002, &r, sizeof r);
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() == 1; }, 5000));
    const long seq = Log("rx")[0].num("seq");
    // An answer with the request's sequence number from another unit, and one with a number nobody uses.
    FieldbusRequest stray = Gen1Request(other);
    stray.h.kind = FB_KIND_FROM_UNIT;
    stray.h.marker = 0;
    stray.h.typeSub = FB_TYPE_ANSWER;
    stray.h.sequence = static_cast<uint8_t>(seq);
    stray.data[0] = 'S';
    Inject(&stray, sizeof stray);
    stray.h.sequence = static_cast<uint8_t>(seq + 7);
    stray.h.dest = slow;
    Inject(&stray, sizeof stray);
    // Both are acknowledged and nothing reaches the client.
    ASSERT_TRUE(PumpUntil([&] { return Log("ack").size() == 2; }, 5000));
    Pump(300);
    EXPECT_EQ(Find(WM_SVC_DATA, 2002), nullptr);
    EXPECT_EQ(Find(WM_SVC_ANSWER, 2002), nullptr);
    // The real answer still finds its request.
    FieldbusRequest real = stray;
    real.h.dest = slow;
    real.h.sequence = static_cast<uint8_t>(seq);
    real.data[0] = 'R';
    Inject(&real, sizeof real);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, 2002) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_DATA, 2002)->lParam), h);
    FieldbusRequest got{};
    ASSERT_EQ(ZRGlobalGetStructC(h, &got, sizeof got), 0);
    EXPECT_EQ(got.data[0], 'R');
}

TEST_F(DispatcherTest, AUnitThatNeverAnswersTimesOutAfterTheConfiguredSends) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Setup]\nTORLINKTimeOut=0\nMessageRetry=2\n");
    const uint16_t mute = Unit(4, 4);
    Start({"--unit", std::to_string(mute) + "=silent"});
    FieldbusRequest r = Gen1Request(mute);
    const DWORD start = GetTickCount();
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, 2002, &r, sizeof r);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 2002) != nullptr; }, 60000));
    const DWORD elapsed = GetTickCount() - start;
    // Two sends 20 s apart, the failure 20 s after the second (each plus up to a second of scan delay).
    EXPECT_GE(elapsed, 40000u);
    EXPECT_LE(elapsed, 44000u);
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, 2002)->lParam), h);
    auto sends = Log("rx");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].get("seq"), sends[1].get("seq"));
    const long gap = sends[1].num("t") - sends[0].num("t");
    EXPECT_GE(gap, 20000);
    EXPECT_LE(gap, 22000);
}

TEST_F(DispatcherTest, LimitsPerUnitAndPerNetworkHoldWith300RequestsQueued) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    Start({"--delay", "40"});
    // One unit of network 1 and three units of network 2.
    const std::string units = std::to_string(Unit(1, 1)) + "," + std::to_string(Unit(2, 1)) + "," +
                              std::to_string(Unit(2, 2)) + "," + std::to_string(Unit(2, 3));
    auto lines = RunClients({{"--tag", "1", "--units", units, "--count", "300", "--window", "300"}});
    const long ok = SummaryValue(lines[0], "ok"), refused = SummaryValue(lines[0], "refused");
    EXPECT_EQ(SummaryValue(lines[0], "wrong"), 0) << lines[0];
    EXPECT_EQ(SummaryValue(lines[0], "failed"), 0) << lines[0];
    EXPECT_EQ(ok + refused, 300) << lines[0];
    EXPECT_GE(ok, 240) << lines[0];
    EXPECT_GE(refused, 1) << lines[0];
    long maxUnit = 0, maxNet2 = 0;
    for (const LogLine& l : Log("rx")) {
        const long unit = l.num("unit");
        if (unit == Unit(1, 1)) maxUnit = std::max(maxUnit, l.num("inflight_unit"));
        if ((unit >> 7) == 2) maxNet2 = std::max(maxNet2, l.num("inflight_net"));
        EXPECT_LE(l.num("inflight_unit"), 5) << unit;
        EXPECT_LE(l.num("inflight_net"), 10) << unit;
    }
    EXPECT_EQ(maxUnit, 5);
    EXPECT_EQ(maxNet2, 10);
    EXPECT_EQ(static_cast<long>(Log("rx").size()), ok);
}

namespace {
CyclicReadRegistration* CyclicRegistration(uint16_t network, uint16_t address, int typed, int text) {
    static CyclicReadRegistration reg;
    std::memset(&reg, 0, sizeof reg);
    std::snprintf(reg.key.name, sizeof reg.key.name, "READING");
    reg.key.command = 33;
    std::memcpy(reg.key.address, "005", 4);
    reg.count = static_cast<int16_t>(typed + text);
    for (int i = 0; i < typed + text; ++i) {
        PointDescriptor& p = reg.items[i].point;
        char t[8];
        std::snprintf(t, sizeof t, "%03u%03u", network, address);
        std::memcpy(p.unit, t, 6);
        p.point1 = static_cast<uint16_t>(10 + i);
        p.point2 = 1;
        p.point3 = i == 1 ? 253 : 250;
        p.group = i < typed ? 1 : 0;
        p.decimals = i == 0 ? 2 : 1;
    }
    return &reg;
}
}  // namespace

TEST_F(DispatcherTest, ACyclicReadingRunsAtItsPaceUntilItIsStopped) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Setup]\nCyclicDelay=1\n");
    Start();
    CyclicReadRegistration* reg = CyclicRegistration(1, 5, 2, 1);
    const GlobalStructHandle h = Post(WM_SVC_REQUEST3, 310, reg, sizeof *reg);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 310) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, 310)->lParam), FB_ACCEPTED);
    // One 'x' request for the typed items, one 'z' request for the text point,
    // sent at once and then on every fifth scan tick.
    Pump(12500);
    auto sends = Log("rx");
    std::vector<long> xTimes;
    for (const LogLine& l : sends)
        if (l.get("data").substr(0, 2) == "78") xTimes.push_back(l.num("t"));
    ASSERT_GE(xTimes.size(), 3u);
    EXPECT_LE(xTimes.size(), 4u);
    // The first pass comes at the first fifth tick more than a second after the answer, the next five ticks later.
    EXPECT_GE(xTimes[1] - xTimes[0], 1000);
    for (size_t i = 1; i < xTimes.size(); ++i) EXPECT_LE(xTimes[i] - xTimes[i - 1], 6500) << i;
    for (size_t i = 2; i < xTimes.size(); ++i) EXPECT_GE(xTimes[i] - xTimes[i - 1], 4000) << i;
    // The values of the first answer: item 0 with two decimals, item 1 a fixed-point value, item 2 a text point.
    auto values = All(WM_SVC_DATA, 311);
    ASSERT_GE(values.size(), 3u);
    ValueRecord v[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ZRGlobalGetStructC(LOWORD(values[static_cast<size_t>(i)].lParam), &v[i], sizeof v[i]), 0);
        ZRGlobalDeleteStructC(LOWORD(values[static_cast<size_t>(i)].lParam));
    }
    std::set<std::string> texts;
    for (const ValueRecord& r : v) {
        if (r.form == 2) texts.insert(std::string(r.value.text));
        if (r.form == 1) {
            EXPECT_EQ(+r.point.point1, 12);
        }
    }
    // Item 0 is 10 plus a quarter per answer of the unit, shown with two decimals.
    bool twoDecimals = false;
    for (const std::string& t : texts) twoDecimals |= t.size() == 9 && t.rfind("    10.", 0) == 0;
    EXPECT_TRUE(twoDecimals) << *texts.begin();
    EXPECT_TRUE(texts.count("11.5"));
    // Stopped: answered at once, and nothing is sent any more.
    RequestNameKey key = reg->key;
    Post(WM_SVC_REQUEST4, 312, &key, sizeof key);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 312) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, 312)->lParam), FB_ACCEPTED);
    Pump(500);
    const size_t after = Log("rx").size();
    Pump(6000);
    EXPECT_EQ(Log("rx").size(), after);
    ZRGlobalDeleteStructC(h);
}

TEST_F(DispatcherTest, AReadingOfCode100IsReadAgainAsSoonAsEachAnswerIsIn) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    Start();
    CyclicReadRegistration* reg = CyclicRegistration(1, 6, 1, 0);
    Post(WM_SVC_REQUEST3, 100, reg, sizeof *reg);
    // Three readings in turn (a loaded machine may take a while for them).
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() >= 3 && All(WM_SVC_DATA, 101).size() >= 3; }, 30000));
    auto sends = Log("rx");
    for (size_t i = 1; i < sends.size(); ++i) EXPECT_GE(sends[i].num("t") - sends[i - 1].num("t"), 350) << i;
    EXPECT_GE(All(WM_SVC_DATA, 101).size(), 3u);
}

TEST_F(DispatcherTest, MalformedRecordsAreRefusedWithAnAnswer) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    Start();
    struct Case {
        const char* what;
        UINT msg;
        WORD code;
        std::vector<uint8_t> bytes;
        bool ownLParam;  // refused with the request's own lParam, else with MAKELONG(0, code)
    };
    FieldbusRequest tooLong = Gen1Request(Unit(1, 1), 116);
    FieldbusRequest fine = Gen1Request(Unit(1, 1), 10);
    MultiPartRequest parts{};
    parts.count = 6;
    MultiPartRequest partTooLong{};
    partTooLong.count = 1;
    partTooLong.parts[0].length = 111;
    WriteValuesRequest write{};
    write.count = 2;
    write.items[1].type = 253;
    CyclicReadRegistration* reg = CyclicRegistration(1, 1, 50, 0);
    auto bytes = [](const void* p, size_t n) {
        return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    std::vector<Case> cases = {
        {"block shorter than a header", WM_SVC_REQUEST2, 2002, bytes(&fine, 10), false},
        {"data length beyond the record", WM_SVC_REQUEST2, 2002, bytes(&tooLong, sizeof tooLong), false},
        {"data length beyond the block", WM_SVC_REQUEST, 2010, bytes(&fine, 25), false},
        {"six parts", WM_SVC_REQUEST, 2053, bytes(&parts, sizeof parts), false},
        {"a part of 111 bytes", WM_SVC_REQUEST, 2053, bytes(&partTooLong, sizeof partTooLong), false},
        {"a fixed-point value after a one-byte value", WM_SVC_REQUEST, 2011, bytes(&write, sizeof write), false},
        {"50 items in a block of 200 bytes", WM_SVC_REQUEST3, 310, bytes(reg, 200), false},
        {"a code of neither list", WM_SVC_REQUEST2, 4711, bytes(&fine, sizeof fine), true},
        {"a code outside the table", WM_SVC_REQUEST, 4711, bytes(&fine, sizeof fine), false},
    };
    for (const Case& c : cases) {
        Received().clear();
        const GlobalStructHandle h = Post(c.msg, c.code, c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, c.code) != nullptr; }, 5000)) << c.what;
        EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, c.code)->lParam), c.ownLParam ? h : 0) << c.what;
        ZRGlobalDeleteStructC(h);
    }
    // A record from the line driver whose data length lies past its end is acknowledged and not used.
    FieldbusRequest bad = Gen1Request(Unit(1, 1), 200);
    bad.h.kind = FB_KIND_FROM_UNIT;
    bad.h.marker = 0;
    bad.h.typeSub = FB_TYPE_ANSWER;
    bad.h.sequence = 1;
    Inject(&bad, sizeof bad);
    ASSERT_TRUE(PumpUntil([&] { return Log("ack").size() == 1; }, 5000));
    EXPECT_TRUE(Log("rx").empty());
}
