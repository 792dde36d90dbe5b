// What the dispatcher does for and with the units themselves: network scans,
// description uploads, alarms of both generations for the alarm receiver,
// the address book, remote connections, connect notices and the start of
// the log collectors. The dispatcher, the first-generation line-driver
// stand-in and the alarm-receiver stand-in run as programs of their own; the
// test plays the clients and the second-generation line driver.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "DispatcherFixture.h"

using namespace zrcdtest;

namespace {

constexpr WORD kScanCode = 2000, kDescriptionCode = 2001, kCodeConnectNoticeTest = 2066;
constexpr uint8_t kOriginClientTest = 2;

constexpr uint16_t Unit(int network, int address) { return static_cast<uint16_t>(network * 128 + address); }

std::string Text(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

std::string TimeText(const DateTimeText& t) {
    return Text(t.szYear, 5) + Text(t.szMonth, 3) + Text(t.szDay, 3) + Text(t.szHour, 3) + Text(t.szMinute, 3) +
           Text(t.szSecond, 3);
}

AlarmRecord AsAlarm(const std::vector<uint8_t>& b) {
    AlarmRecord a{};
    EXPECT_EQ(b.size(), sizeof a);
    std::memcpy(&a, b.data(), std::min(b.size(), sizeof a));
    return a;
}

// A first-generation telegram from a unit.
FieldbusRequest FromUnit(uint16_t unit, uint8_t command, uint8_t type, std::vector<uint8_t> data, uint8_t sub = 0) {
    FieldbusRequest r{};
    r.h.kind = FB_KIND_FROM_UNIT;
    r.h.marker = 0;
    r.h.source = unit;
    r.h.dest = unit;
    r.h.command = command;
    r.h.typeSub = static_cast<uint8_t>(type | sub << 2);
    r.h.length = static_cast<uint32_t>(data.size());
    std::memcpy(r.data, data.data(), data.size());
    return r;
}

void Append(std::vector<uint8_t>& d, const std::string& text) {
    d.insert(d.end(), text.begin(), text.end());
    d.push_back(0);
}

// A unit's extended alarm telegram (command '!'): block 2.1, alarm 7, active,
// its own text, site and unit names and time.
FieldbusRequest ExtendedAlarm(uint16_t unit, uint32_t time) {
    std::vector<uint8_t> d = {250, 0, 0, 0, 0, static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8), 0,
                              2, 1, 7, 1};
    Append(d, "Temp  high");
    Append(d, "Site A");
    Append(d, "Cab 9");
    d.insert(d.end(), reinterpret_cast<const uint8_t*>(&time), reinterpret_cast<const uint8_t*>(&time) + 4);
    return FromUnit(unit, '!', FB_TYPE_NONE, d);
}

void AppendWide(std::vector<uint8_t>& d, const std::u16string& text) {
    for (char16_t c : text) d.insert(d.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)});
    d.insert(d.end(), {0, 0});
}

void AppendBe(std::vector<uint8_t>& d, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendFloatBe(std::vector<uint8_t>& d, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    AppendBe(d, v, 4);
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) std::snprintf(b, sizeof b, "%02x", p[i]), s += b;
    return s;
}

// Every insert into the table fails while it lives: a column the table class does not write.
struct RefusedInserts {
    RefusedInserts(zrtest::DbClient& db, const std::string& table)
        : db(db), table(table), ok(db.exec("ALTER TABLE " + table + " ADD COLUMN refuse_rows INT NOT NULL")) {}
    ~RefusedInserts() { db.exec("ALTER TABLE " + table + " DROP COLUMN refuse_rows"); }
    zrtest::DbClient& db;
    std::string table;
    bool ok;
};

class UnitsTest : public DispatcherTest {
protected:
    // The dispatcher with its stand-ins, the alarm receiver registered.
    void StartAll(std::vector<std::string> standinArgs = {}) {
        for (const char* t : {"VNETCNF", "NETCNF", "ZRCDES", "ZRC47DES"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        Start(std::move(standinArgs), false);
        StartReceiver();
        Received().clear();
    }

    // A second-generation telegram delivered as line driver 1 (the test's window).
    void DeliverGen2(const std::vector<uint8_t>& record) {
        std::vector<uint8_t> r = record;
        r.resize(kFieldbusGen2Size);
        Post(WM_SVC_DATA, FB_RECORD_GEN2, r.data(), r.size());
    }

    // The 573-byte records the dispatcher handed to the test as line driver 1.
    std::vector<std::vector<uint8_t>> ToLineDriver2() {
        std::vector<std::vector<uint8_t>> out;
        for (const MSG& m : All(WM_SVC_DATA, FB_RECORD_GEN2)) {
            std::vector<uint8_t> r(kFieldbusGen2Size);
            if (ZRGlobalGetStructC(LOWORD(m.lParam), r.data(), static_cast<WORD>(r.size())) == 0) out.push_back(r);
        }
        return out;
    }

    void UnitRow(const std::string& address, const std::string& name, const std::string& des) {
        ASSERT_TRUE(db().exec("INSERT INTO NETCNF VALUES ('" + address + "','" + name + "','AKC','" + des +
                              "',32,0,0,0,'00','000','')"));
    }

    HWND MakeClient(const char* cls) { return zrtest::MakeHarnessWindow(cls, HarnessProc); }
};

// A second-generation alarm telegram (function 170).
std::vector<uint8_t> Gen2Alarm(uint16_t word, uint8_t subFunction, uint8_t state, uint16_t severity, float x, float y,
                               float z, const std::u16string& unit, const std::u16string& site) {
    std::vector<uint8_t> r(66, 0);
    r[0] = FB_KIND_FROM_UNIT;
    r[8] = '#';
    r[9] = FB_TYPE_NONE;
    const uint32_t va = 0x1234;
    std::memcpy(&r[19], &va, 4);
    r[24] = 0x11, r[25] = 0x22, r[26] = 0x33, r[27] = 0x44;
    r[29] = 7, r[30] = 8, r[31] = 9;
    r[32] = 170;
    r[33] = subFunction;
    for (int i = 34; i <= 44; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    r[37] = 4;   // block number
    r[38] = 12;  // alarm number
    r[45] = state;
    const uint32_t seconds = 1000000000;
    r[46] = seconds >> 24, r[47] = (seconds >> 16) & 0xFF, r[48] = (seconds >> 8) & 0xFF, r[49] = seconds & 0xFF;
    r[51] = 1;  // daylight saving: one hour on
    r[56] = static_cast<uint8_t>(word >> 8), r[57] = static_cast<uint8_t>(word & 0xFF);
    AppendWide(r, u"Pressure  low");
    r.push_back(0);
    AppendBe(r, severity, 2);
    r.insert(r.end(), 5, 0);
    AppendFloatBe(r, x), AppendFloatBe(r, y), AppendFloatBe(r, z);
    r.insert(r.end(), 4, 0);
    AppendWide(r, u"skipped");
    AppendWide(r, unit);
    AppendWide(r, site);
    const uint32_t length = static_cast<uint32_t>(r.size() - kGen2LengthBaseDelivered);
    std::memcpy(&r[11], &length, 4);
    return r;
}

}  // namespace

TEST_F(UnitsTest, ScansANetworkInPassesUntilTheLastAddress) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    // Network 3 lists every unit, network 4 only two and never the end marker.
    StartAll({"--unit", std::to_string(Unit(3, 125)) + "=scan:all", "--unit", std::to_string(Unit(4, 125)) + "=scan:2,7"});
    UnitScanRequest scan{};
    scan.network = 3;
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, kScanCode, &scan, sizeof scan);
    // A second scan while one runs is refused at once.
    UnitScanRequest other{};
    other.network = 4;
    const GlobalStructHandle h2 = Post(WM_SVC_REQUEST2, kScanCode, &other, sizeof other);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, kScanCode) != nullptr; }, 30000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_DATA, kScanCode)->lParam), h);
    ASSERT_EQ(All(WM_SVC_ANSWER, kScanCode).size(), 1u);
    EXPECT_EQ(LOWORD(All(WM_SVC_ANSWER, kScanCode)[0].lParam), h2);

    // 125 addresses, three a request: 42 requests to the master, never more than a pass of 5 at once.
    auto sent = Log("rx");
    ASSERT_EQ(sent.size(), 42u);
    EXPECT_EQ(sent[0].get("data"), "7c8000ffff03010203");
    EXPECT_EQ(sent[41].get("data"), "7c8000ffff027c7d");
    for (const LogLine& l : sent) {
        EXPECT_EQ(l.num("unit"), Unit(3, 125));
        EXPECT_LE(l.num("inflight_unit"), 5);
    }
    UnitScanRequest got{};
    ASSERT_EQ(ZRGlobalGetStructC(h, &got, sizeof got), 0);
    for (int a : {1, 64, 125}) {
        const uint8_t* e = got.units[a - 1];
        EXPECT_EQ(e[0], a);
        char type[16], name[16];
        std::snprintf(type, sizeof type, "TYPE%04dV1.00", a);
        std::snprintf(name, sizeof name, "UNIT%03d", a);
        EXPECT_EQ(Text(reinterpret_cast<const char*>(e + 1), 14), type);
        EXPECT_EQ(Text(reinterpret_cast<const char*>(e + 15), 17), name);
    }

    // Network 4: the scan ends once the cursor has passed address 125, without the end marker.
    Received().clear();
    const GlobalStructHandle h4 = Post(WM_SVC_REQUEST2, kScanCode, &other, sizeof other);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, kScanCode) != nullptr; }, 30000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_DATA, kScanCode)->lParam), h4);
    EXPECT_EQ(Log("rx").size(), 84u);
    ASSERT_EQ(ZRGlobalGetStructC(h4, &got, sizeof got), 0);
    for (int a = 1; a <= 125; ++a) EXPECT_EQ(got.units[a - 1][0], (a == 2 || a == 7) ? a : 0) << a;
}

TEST_F(UnitsTest, AScanWhoseRequestComesBackFails) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll({"--unit", std::to_string(Unit(5, 125)) + "=return"});
    UnitScanRequest scan{};
    scan.network = 5;
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, kScanCode, &scan, sizeof scan);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, kScanCode) != nullptr; }, 10000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, kScanCode)->lParam), h);
    EXPECT_EQ(Log("rx").size(), 5u);  // one pass, then the end
}

TEST_F(UnitsTest, UploadsAUnitTypesDescriptionsAndRefusesATypeItAlreadyHas) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    const uint16_t unit = Unit(2, 9), other = Unit(2, 10);
    StartAll({"--unit", std::to_string(unit) + "=describe:AK-CC550V1.20", "--unit",
              std::to_string(other) + "=describe:080A1234V2.00"});
    DescriptionRequest d{2, 9, "AK-CC550V1.20", 32};
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, kDescriptionCode, &d, sizeof d);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, kDescriptionCode) != nullptr; }, 30000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_DATA, kDescriptionCode)->lParam), h);
    // Identity, 15 block-type texts, two parameter blocks, two alarm-text blocks.
    auto sent = Log("rx");
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(sent[0].get("data"), "7effffffff");
    EXPECT_EQ(sent[1].get("data"), "7b03000001");
    EXPECT_EQ(sent[15].get("data"), "7b0300000f");
    EXPECT_EQ(sent[16].get("data"), "79030000" "00");
    EXPECT_EQ(sent[17].get("data"), "79030001" "00");
    EXPECT_EQ(sent[18].get("data"), "7a030000" "00");
    EXPECT_EQ(sent[19].get("data"), "7a030001" "00");

    auto rows = db().rows(
        "SELECT iBlockType, iBlockNo, iParNo, byParType, Min_flVal, Max_flVal, Data_flVal, Max_iVal, Data_bVal, fAtt, "
        "fDec, fEEprom, iUSType, szParText, szGrpText, fAPrio FROM ZRCDES WHERE szDesId = 'AK-CC550V1.20' "
        "ORDER BY iBlockType, iBlockNo, iParNo");
    ASSERT_EQ(rows.size(), 5u);
    using Row = std::vector<std::string>;
    // Alarm texts: class 51, the blank runs collapsed and a blank at position 16, 0xDF as the degree sign.
    EXPECT_EQ(rows[0], (Row{"0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "51",
                            "High temperatur e alarm", "", "2"}));
    EXPECT_EQ(rows[1][13], "Door\xb0 open");
    EXPECT_EQ(rows[1][15], "1");
    // Parameters: values by type, the decimals mark, the block-type texts the unit replaced.
    EXPECT_EQ(rows[2][3], "250");
    EXPECT_DOUBLE_EQ(std::stod(rows[2][4]), -10.0);
    EXPECT_DOUBLE_EQ(std::stod(rows[2][5]), 30.5);
    EXPECT_DOUBLE_EQ(std::stod(rows[2][6]), 4.5);
    EXPECT_EQ(rows[2][9] + rows[2][10] + rows[2][11] + "/" + rows[2][12], "120/75");
    EXPECT_EQ(rows[2][13], "Setpoint");
    EXPECT_EQ(rows[2][14], "Unit block 2");
    EXPECT_EQ(rows[3][7], "600");
    EXPECT_EQ(rows[3][10] + rows[3][11] + "/" + rows[3][12], "01/99");
    EXPECT_EQ(rows[3][14], "Unit block 14");
    EXPECT_EQ(rows[4][3] + "/" + rows[4][8] + "/" + rows[4][12] + "/" + rows[4][14], "248/1/51/Unit block 15");

    // The same type again: refused at once, the rows stay as they are.
    Received().clear();
    const GlobalStructHandle again = Post(WM_SVC_REQUEST2, kDescriptionCode, &d, sizeof d);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, kDescriptionCode) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, kDescriptionCode)->lParam), again);
    EXPECT_EQ(Log("rx").size(), 20u);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "5");

    // Command 31: alarm texts only, then the type's rows of ZRC47DES; a type "080..." keeps its texts whole.
    ASSERT_TRUE(db().exec("INSERT INTO ZRC47DES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szParText) "
                          "VALUES ('080A1234V2.00', 9, 9, 9, 0, 0, 'copied'), ('OTHER', 9, 9, 9, 0, 0, 'not')"));
    Received().clear();
    DescriptionRequest d31{2, 10, "080A1234V2.00", 31};
    Post(WM_SVC_REQUEST2, kDescriptionCode, &d31, sizeof d31);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, kDescriptionCode) != nullptr; }, 30000));
    rows = db().rows("SELECT iBlockType, szParText FROM ZRCDES WHERE szDesId = '080A1234V2.00' ORDER BY iBlockType, iBlockNo");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "High  temperature alarm");
    EXPECT_EQ(rows[2], (Row{"9", "copied"}));
}

TEST_F(UnitsTest, AnUploadOfAnotherTypeFailsAndLeavesNoRows) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    const uint16_t unit = Unit(2, 9);
    StartAll({"--unit", std::to_string(unit) + "=describe:AK-CC550V1.20"});
    DescriptionRequest wrong{2, 9, "AK-CC450V1.00", 32};
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, kDescriptionCode, &wrong, sizeof wrong);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, kDescriptionCode) != nullptr; }, 10000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, kDescriptionCode)->lParam), h);
    EXPECT_EQ(Log("rx").size(), 1u);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "0");
    // A command other than 31 and 32 is refused without a request.
    Received().clear();
    DescriptionRequest bad{2, 9, "AK-CC550V1.20", 33};
    Post(WM_SVC_REQUEST2, kDescriptionCode, &bad, sizeof bad);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, kDescriptionCode) != nullptr; }, 5000));
    EXPECT_EQ(Log("rx").size(), 1u);
}

TEST_F(UnitsTest, FirstGenerationAlarmsReachTheReceiverAndAreAcknowledged) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    UnitRow("003:009", "Cabinet 9", "DES-A");
    UnitRow("003:125", "Shop North", "");
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szParText, fAPrio) "
                          "VALUES ('DES-A', 2, 1, 7, 0, 0, 'Evaporator', 2), ('DES-A', 0, 0, 3, 0, 0, 'Door', 0)"));
    const uint16_t unit = Unit(3, 9);

    // An extended telegram of command '!': its own names, time and text.
    FieldbusRequest ext = ExtendedAlarm(unit, 1000000000);
    Inject(&ext, sizeof ext);
    // A list telegram of command 32 with three entries.
    std::vector<uint8_t> l = {250, 3};
    for (uint8_t n : {3, 4, 5}) {
        l.insert(l.end(), {0, 0, n, static_cast<uint8_t>(n == 3 ? 1 : 0)});
        Append(l, "List  " + std::to_string(n));
    }
    FieldbusRequest list = FromUnit(unit, 32, FB_TYPE_NONE, l);
    Inject(&list, sizeof list);
    // The same telegram as an answer (type 1) is no alarm.
    FieldbusRequest answer = FromUnit(unit, 32, FB_TYPE_REQUEST, l);
    Inject(&answer, sizeof answer);

    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() >= 4; }, 10000));
    Pump(300);
    auto alarms = ReceiverRecords("alarm");
    ASSERT_EQ(alarms.size(), 4u);
    AlarmRecord a = AsAlarm(alarms[0]);
    EXPECT_EQ(a.byNetAdr, 3);
    EXPECT_EQ(a.byBusAdr, 9);
    EXPECT_EQ(+a.uVirAddr, 3u << 10 | 9);
    EXPECT_EQ(a.byBlockType, 2);
    EXPECT_EQ(a.byBlockNo, 1);
    EXPECT_EQ(a.byAlarmNo, 7);
    EXPECT_EQ(a.byAlarmStat, 1);
    EXPECT_EQ(TimeText(AlarmTime(a)), "20010909014640");
    EXPECT_EQ(Text(a.szAlarmTxt, 31), "Temp high");
    EXPECT_EQ(Text(a.szIdCodeZRA, 17), "Site A");
    EXPECT_EQ(Text(a.szIdCodeZRC, 17), "Cab 9");
    EXPECT_EQ(Text(a.szUserTxt, 31), "Evaporator");
    EXPECT_EQ(a.APrio, 3);
    EXPECT_EQ(a.byDeviceType, '!');
    for (int i = 0; i < 3; ++i) {
        AlarmRecord e = AsAlarm(alarms[static_cast<size_t>(1 + i)]);
        EXPECT_EQ(e.byAlarmNo, 3 + i);
        EXPECT_EQ(Text(e.szAlarmTxt, 31), "List " + std::to_string(3 + i));
        EXPECT_EQ(Text(e.szIdCodeZRC, 17), "Cabinet 9");
        EXPECT_EQ(Text(e.szIdCodeZRA, 17), "Shop North");
        EXPECT_EQ(Text(e.szUserTxt, 31), i == 0 ? "Door" : "");
        EXPECT_EQ(e.APrio, 0);
        EXPECT_EQ(e.byDeviceType, 32);
        EXPECT_EQ(TimeText(AlarmTime(e)).size(), 14u);
    }
    // One acknowledgement per alarm record: kind 16, origin 1, type 3, data[5] 0.
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() >= 4; }, 5000));
    auto acks = Log("rx");
    ASSERT_EQ(acks.size(), 4u);
    for (const LogLine& k : acks) {
        EXPECT_EQ(k.num("kind"), FB_KIND_TO_UNIT);
        EXPECT_EQ(k.num("flags") & 0x27, 0x01);
        EXPECT_EQ(k.num("type"), 3);
        EXPECT_EQ(k.num("len"), 6);
        EXPECT_EQ(k.get("data").substr(10, 2), "00");
        EXPECT_EQ(k.num("unit"), unit);
    }
}

TEST_F(UnitsTest, UnitsOfDeviceGroup11GetAnAddressOfTheirOwnAndAreFoundAgainByTheirMac) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    // Extended telegrams of kind '#' for unit 5 of group 11, then group 4 unit 5, from two MACs.
    auto alarm = [&](uint16_t word, uint8_t macLast) {
        std::vector<uint8_t> d = {250, 0, 0, 0, 0, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8),
                                  0, 0, 1, 2, 1};
        Append(d, "Alarm");
        Append(d, "Site B");
        Append(d, "Unit 5");
        d.insert(d.end(), 4, 0);
        Append(d, "second");
        d.push_back(0);
        d.insert(d.end(), {0x00, 0x11, 0x22, 0x33, 0x44, macLast});
        FieldbusRequest r = FromUnit(Unit(1, 1), '#', FB_TYPE_NONE, d);
        Inject(&r, sizeof r);
    };
    // Group 4 first: a row of device id 11 << 10 | 4 at the default address of unit number 4, then unit 5 beside it.
    alarm(4 << 10 | 5, 0x66);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 1; }, 10000));
    // Group 11 unit 5: its default address 1005 lies in the block around 1004, so one group-3 step down.
    alarm(11 << 10 | 5, 0x55);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 2; }, 10000));
    alarm(11 << 10 | 5, 0x55);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 3; }, 10000));
    auto alarms = ReceiverRecords("alarm");
    const uint32_t groupRow = 0x3FFFC00 | 1004;  // 0.255.255.1004
    const uint32_t unit5 = (groupRow & ~0x3FFu) | 5;
    const uint32_t named = (0x3FFFC00u | 1005) - 1024 - 4 + 5;
    EXPECT_EQ(+AsAlarm(alarms[0]).uVirAddr, unit5);
    EXPECT_EQ(+AsAlarm(alarms[1]).uVirAddr, named);
    EXPECT_EQ(+AsAlarm(alarms[2]).uVirAddr, named);  // found again by its MAC
    EXPECT_EQ(Text(AsAlarm(alarms[1]).szUserTxt, 31), "second");
    EXPECT_EQ(AsAlarm(alarms[1]).APrio, 1);
    EXPECT_EQ(AsAlarm(alarms[1]).byNetAdr, 5);  // the word's bytes as they stand
    EXPECT_EQ(AsAlarm(alarms[1]).byBusAdr, 44);
    auto rows = db().rows("SELECT vn_u_vna_uVirAddr, vn_u_Did_u_wDid, vn_MsgType, szGrp1, szGrp2, szGrp3, byMAC_5 "
                          "FROM VNETCNF ORDER BY vn_u_vna_uVirAddr");
    using Row = std::vector<std::string>;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Row{std::to_string(named), std::to_string(11 << 10 | 5), "35", "ZR Default", "ZR2 Unknown",
                            "Site B", "85"}));
    EXPECT_EQ(rows[1], (Row{std::to_string(unit5), std::to_string(4 << 10 | 5), "35", "ZR Default", "ZR2 Unknown",
                            "Unit 5", "102"}));
    EXPECT_EQ(rows[2], (Row{std::to_string(groupRow), std::to_string(11 << 10 | 4), "35", "ZR Default", "ZR2 Unknown",
                            "Site B", "102"}));
}

// An alarm receiver started again while the dispatcher runs registers and
// gets the alarms from then on; the units' alarms are not acknowledged while
// there is no receiver to take them.
TEST_F(UnitsTest, ARestartedReceiverRegistersAndGetsTheAlarms) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    const uint16_t unit = Unit(3, 9);
    FieldbusRequest alarm = ExtendedAlarm(unit, 0);
    // The first receiver ends.
    const pid_t first = pids_.back();
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    pids_.pop_back();
    Pump(300);
    Inject(&alarm, sizeof alarm);
    Pump(1000);
    auto acks = [&] {
        size_t n = 0;
        for (const LogLine& l : Log("rx"))
            if (l.num("unit") == unit && l.num("cmd") == '!') ++n;
        return n;
    };
    EXPECT_EQ(acks(), 0u);
    // A new one registers and gets the unit's alarm when the unit sends it again.
    const std::string firstLog = receiverLog_;
    StartReceiver();
    EXPECT_NE(receiverLog_, firstLog);
    EXPECT_EQ(ReceiverLog("registered")[0].what, "registered");
    Inject(&alarm, sizeof alarm);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 1; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return acks() == 1; }, 5000));
}

TEST_F(UnitsTest, SecondGenerationAlarmsReachTheReceiverWithStateAndPriorityFromTheSeverity) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    const uint16_t word = 11 << 10 | 5;
    DeliverGen2(Gen2Alarm(word, 9, 2, 65, 5.0f, 7.5f, 3.0f, u"Rack  1", u"Store 7"));
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 1; }, 10000));
    DeliverGen2(Gen2Alarm(word, 15, 3, 200, 0, 0, 0, u"Rack  1", u"Store 7"));
    DeliverGen2(Gen2Alarm(word, 15, 2, 10, 5.0f, 0.0f, 62.9995f, u"Rack  1", u"Store 7"));
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 3; }, 10000));
    auto alarms = ReceiverRecords("alarm");
    AlarmRecord a = AsAlarm(alarms[0]);
    EXPECT_EQ(a.byNetAdr, word >> 8);
    EXPECT_EQ(a.byBusAdr, word & 0xFF);
    EXPECT_EQ(+a.uVirAddr, 0x3FFFC00u | 1005);
    EXPECT_EQ(a.byBlockType, 0);
    EXPECT_EQ(a.byBlockNo, 4);
    EXPECT_EQ(a.byAlarmNo, 12);
    EXPECT_EQ(a.byAlarmStat, 2);
    EXPECT_EQ(a.APrio, 3);
    EXPECT_EQ(a.byDeviceType, '#');
    EXPECT_EQ(TimeText(AlarmTime(a)), "20010909024640");  // one hour on
    EXPECT_EQ(Text(a.szAlarmTxt, 31), "Pressure  low");
    EXPECT_EQ(Text(a.szUserTxt, 31), "7.5> {5.0} >3.0");
    EXPECT_EQ(Text(a.szIdCodeZRC, 17), "Rack  1");
    EXPECT_EQ(Text(a.szIdCodeZRA, 17), "Store 7");
    AlarmRecord suppressed = AsAlarm(alarms[1]);
    EXPECT_EQ(suppressed.byAlarmStat, 0);
    EXPECT_EQ(suppressed.APrio, 1);
    EXPECT_EQ(Text(suppressed.szUserTxt, 31), "***  Suppressed  ***");
    AlarmRecord fine = AsAlarm(alarms[2]);
    EXPECT_EQ(fine.byAlarmStat, 1);
    EXPECT_EQ(fine.APrio, 2);
    EXPECT_EQ(Text(fine.szUserTxt, 31), "0.0< {5.000} <63.000");
    // Each acknowledged to the delivering line driver.
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 3; }, 5000));
    const auto ack = ToLineDriver2()[0];
    EXPECT_EQ(ack[0], FB_KIND_TO_UNIT);
    EXPECT_EQ(ack[1], 1);
    EXPECT_EQ(ack[2], 255);
    EXPECT_EQ(ack[8], 253);
    uint32_t length, va;
    std::memcpy(&length, &ack[11], 4);
    std::memcpy(&va, &ack[19], 4);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(va, 0x1234u);
    // '8', the two words swapped, 0, bytes 30 and 29 swapped, byte 31, function 170 / 137, bytes 34..44.
    EXPECT_EQ(Hex(&ack[23], 11), "383344112200080709aa89");
    EXPECT_EQ(Hex(&ack[34], 11), "222324040c2728292a2b2c");
}

TEST_F(UnitsTest, ASecondGenerationAlarmSentAgainIsAcknowledgedAgainButHandedOnOnce) {
    // A unit whose acknowledgement was lost sends the same alarm again.
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    const uint16_t word = 11 << 10 | 5;
    const auto alarm = Gen2Alarm(word, 9, 2, 65, 5.0f, 7.5f, 3.0f, u"Rack  1", u"Store 7");
    DeliverGen2(alarm);
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 1; }, 10000));
    auto again = alarm;
    again[31] = 10;  // another tag
    DeliverGen2(again);
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 2; }, 10000));
    EXPECT_EQ(ToLineDriver2()[1][31], 10);
    // Another state of the same alarm is a new alarm.
    auto cleared = alarm;
    cleared[45] = 0;
    DeliverGen2(cleared);
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 3; }, 10000));
    PumpUntil([] { return false; }, 1000);
    auto alarms = ReceiverRecords("alarm");
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(AsAlarm(alarms[0]).byAlarmStat, 2);
    EXPECT_EQ(AsAlarm(alarms[1]).byAlarmStat, 0);
}

TEST_F(UnitsTest, RemoteConnectionsAreCountedPerClientAndTheUnitIsToldOnceAtEachEnd) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Setup]\nRemoteTimeOut=2\n");
    StartAll();
    HWND b = MakeClient("ZrcdClientB");
    RemoteLinkRequest rl{};
    rl.kind = 0;
    std::memcpy(rl.rest + 3, "3", 1);
    Post(WM_SVC_REQUEST, 118, &rl, sizeof rl);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 118) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, 118)->lParam), FB_ACCEPTED);

    // The unit reports the connection: the connection window shows network 3, the unit gets its time-out.
    FieldbusRequest report = FromUnit(Unit(3, 125), 253, FB_TYPE_ANSWER, {0, 0x80, 0, 0, 0, 22});
    Inject(&report, sizeof report);
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() == 1; }, 5000));
    EXPECT_EQ(Log("rx")[0].get("data"), "348000ff0a");  // RemoteTimeOut 2: 10 minutes
    EXPECT_EQ(Log("rx")[0].num("type"), FB_TYPE_REMOTE);
    EXPECT_EQ(Log("rx")[0].num("cmd"), 253);
    HWND shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = FindWindow("ZRCDICON", nullptr)) != nullptr; }, 5000));
    char caption[32] = {};
    ASSERT_TRUE(PumpUntil([&] { return GetWindowText(shown, caption, sizeof caption) > 0 && std::string(caption) == "003"; },
                          5000))
        << caption;
    EXPECT_TRUE(IsIconic(shown));

    // B opens as well; A's close does not tell the unit, B's does.
    const GlobalStructHandle hb = ZRGlobalAddStructC(&rl, sizeof rl);
    PostMsgLong(dispatcher_, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(b)), SvcHalves(hb, 118));
    Pump(300);
    Post(WM_SVC_REQUEST, 119, &rl, sizeof rl);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 119) != nullptr; }, 5000));
    Pump(300);
    EXPECT_EQ(Log("rx").size(), 1u);
    const GlobalStructHandle hc = ZRGlobalAddStructC(&rl, sizeof rl);
    PostMsgLong(dispatcher_, WM_SVC_REQUEST, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(b)), SvcHalves(hc, 119));
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() == 2; }, 5000));
    EXPECT_EQ(Log("rx")[1].get("data"), "548001ffff");
    EXPECT_EQ(Log("rx")[1].num("unit"), Unit(3, 125));
    EXPECT_EQ(Log("rx")[1].num("type"), FB_TYPE_REMOTE);
    // No unit is connected any more: the window goes.
    EXPECT_TRUE(PumpUntil([&] { return FindWindow("ZRCDICON", nullptr) == nullptr; }, 5000));
    DestroyWindow(b);
}

TEST_F(UnitsTest, AConnectNoticeReachesOnlyAWindowThatAskedForACallBack) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll({"--unit", std::to_string(Unit(6, 125)) + "=gateway:4.00"});
    HWND stranger = MakeClient("ZrcdStranger");
    auto notice = [&](HWND to) {
        const uint16_t w = static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(to));
        FieldbusRequest n = FromUnit(Unit(6, 125), 254, FB_TYPE_NONE,
                                     {1, 2, 3, 4, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8), 0, 0, 0, 9},
                                     7);
        Inject(&n, sizeof n);
    };
    // Before any call-back was asked for, nobody gets a notice; the unit gets its answer all the same.
    notice(me_);
    ASSERT_TRUE(PumpUntil([&] { return Log("rx").size() == 1; }, 5000));
    EXPECT_EQ(Log("rx")[0].get("data"), "00");
    EXPECT_EQ(Log("rx")[0].num("type"), 3);
    Pump(200);
    EXPECT_EQ(Find(WM_SVC_NOTIFY, kCodeConnectNoticeTest), nullptr);

    // The call-back request: answered by the gateway; then the notice is handed to the asking window.
    FieldbusRequest callBack = Gen1Request(Unit(6, 125), 1, 254);
    callBack.h.typeSub = static_cast<uint8_t>(FB_TYPE_REQUEST | 24 << 2);
    Post(WM_SVC_REQUEST, 2055, &callBack, sizeof callBack);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 2055) != nullptr; }, 5000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, 2055)->lParam), FB_ACCEPTED);
    notice(me_);
    notice(stranger);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_NOTIFY, kCodeConnectNoticeTest) != nullptr; }, 5000));
    Pump(300);
    ASSERT_EQ(All(WM_SVC_NOTIFY, kCodeConnectNoticeTest).size(), 1u);
    const MSG* m = Find(WM_SVC_NOTIFY, kCodeConnectNoticeTest);
    EXPECT_EQ(m->hwnd, me_);
    EXPECT_EQ(reinterpret_cast<HWND>(m->wParam), dispatcher_);
    FieldbusRequest got{};
    ASSERT_EQ(ZRGlobalGetStructC(LOWORD(m->lParam), &got, sizeof got), 0);
    EXPECT_EQ(got.h.command, 254);
    EXPECT_EQ(got.data[9], 9);
    DestroyWindow(stranger);
}

TEST_F(UnitsTest, StartsTheLogCollectorsByNameAndReportsOneThatCannotBeStarted) {
    const std::string dir = program_file("collectors");
    mkdir(dir.c_str(), 0700);
    const std::string marker = program_file("collector.started");
    {
        std::ofstream s(dir + "/HISTCOLL32.EXE");
        s << "#!/bin/sh\necho \"$0\" > '" << marker << "'\n";
    }
    chmod((dir + "/HISTCOLL32.EXE").c_str(), 0700);
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Install]\nDefaultDir=" + dir +
                             "\n[ZRLog]\nZRLogLaunch=1\nZR2LaunchName=NOSUCH32.EXE\n");
    StartAll();
    ASSERT_TRUE(PumpUntil([&] { return std::ifstream(marker).good(); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !ReceiverRecords("event").empty(); }, 10000));
    auto events = ReceiverRecords("event");
    ASSERT_EQ(events.size(), 1u);
    SystemEventRecord e{};
    std::memcpy(&e, events[0].data(), sizeof e);
    EXPECT_EQ(Text(e.number, 3), "03");
    EXPECT_EQ(Text(e.text, 133), "Can not start Log Collection. File not found!");
    EXPECT_EQ(Text(e.time.szYear, 5).size(), 4u);
}

TEST_F(UnitsTest, ASecondGenerationConnectNamesItsUnitAndOpensAConnectionUntilTheUnitEndsIt) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Setup]\nRemoteTimeOut=1\n");
    StartAll();
    const uint32_t va = 0x1234;
    // A call-back asked for by this window (second generation): it is kept queued, the line driver never answers.
    std::vector<uint8_t> callBack(kFieldbusGen2Size, 0);
    callBack[1] = 0x22, callBack[2] = 255, callBack[8] = '#', callBack[9] = FB_TYPE_REQUEST | 24 << 2;
    std::memcpy(&callBack[19], &va, 4);
    Post(WM_SVC_REQUEST, 2055, callBack.data(), callBack.size());
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 1; }, 5000));

    // The unit's connect: its names, a value, the block naming this window, its MAC.
    std::vector<uint8_t> c(33, 0);
    c[0] = FB_KIND_FROM_UNIT, c[8] = '#';
    std::memcpy(&c[19], &va, 4);
    c[24] = 1, c[25] = 2, c[26] = 3, c[27] = 4, c[31] = 77;
    c[32] = 1;
    AppendWide(c, u"Rack  1");
    AppendWide(c, u"Store 7");
    AppendBe(c, 0xA0B0C0D0, 4);
    const uint16_t w = static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(me_));
    c.insert(c.end(), {0x00, 0x01, 9, 9, 9, 9, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)});
    c.insert(c.end(), {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    const uint32_t length = static_cast<uint32_t>(c.size() - kGen2LengthBaseDelivered);
    std::memcpy(&c[11], &length, 4);
    DeliverGen2(c);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_NOTIFY, kCodeConnectNoticeTest) != nullptr; }, 5000));
    ConnectNotice n{};
    ASSERT_EQ(ZRGlobalGetStructC(LOWORD(Find(WM_SVC_NOTIFY, kCodeConnectNoticeTest)->lParam), &n, sizeof n), 0);
    EXPECT_EQ(n.window, w);
    EXPECT_EQ(n.first, 0x0100);  // as the telegram carries it
    // The answer to the connect and the connection's time-out, both to the unit.
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 3; }, 5000));
    auto out = ToLineDriver2();
    const auto& answer = out[1];
    EXPECT_EQ(answer[1], kOriginClientTest);
    EXPECT_EQ(answer[8], 253);
    EXPECT_EQ(Hex(&answer[19], 15), "34120000" "00" "0304" "0102" "000000" "4d" "0200");
    const auto& timeout = out[2];
    EXPECT_EQ(timeout[9] & 3, FB_TYPE_REMOTE);
    EXPECT_EQ(Hex(&timeout[32], 3), "02ff05");  // RemoteTimeOut 1: 5 minutes
    HWND shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = FindWindow("ZRCDICON", nullptr)) != nullptr; }, 5000));
    char caption[32] = {};
    EXPECT_TRUE(PumpUntil([&] { return GetWindowText(shown, caption, sizeof caption) > 0 && std::string(caption) == "00.000.004"; },
                          5000))
        << caption;

    // An alarm of that site takes the MAC the connect brought.
    DeliverGen2(Gen2Alarm(11 << 10 | 5, 9, 1, 0, 0, 0, 0, u"Rack  1", u"Store 7"));
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 1; }, 10000));
    EXPECT_EQ(Hex(AsAlarm(ReceiverRecords("alarm")[0]).byMAC, 6), "aabbccddeeff");
    EXPECT_EQ(db().rows("SELECT byMAC_0, byMAC_5 FROM VNETCNF")[0], (std::vector<std::string>{"170", "255"}));

    // The unit ends the connection (reply status 1): it is told once, and the window goes.
    std::vector<uint8_t> end(40, 0);
    end[0] = FB_KIND_FROM_UNIT, end[8] = '#', end[9] = FB_TYPE_ANSWER;
    std::memcpy(&end[19], &va, 4);
    end[32] = 2, end[33] = 1;
    DeliverGen2(end);
    ASSERT_TRUE(PumpUntil([&] { return ToLineDriver2().size() == 5; }, 5000));
    const auto closing = ToLineDriver2()[4];
    EXPECT_EQ(closing[8], 35);
    EXPECT_EQ(closing[32], 3);
    EXPECT_EQ(Hex(&closing[19], 4), "34120000");
    EXPECT_TRUE(PumpUntil([&] { return FindWindow("ZRCDICON", nullptr) == nullptr; }, 5000));
}

TEST_F(UnitsTest, SystemManagerAlarmsGetAUnitRowAndFindItAgainByMac) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    auto alarm = [&](uint8_t blockType, uint8_t state, uint16_t word) {
        std::vector<uint8_t> d = {250, 0, 0, 0, 0, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8),
                                  0, blockType, 2, 3, state};
        Append(d, "SM alarm");
        Append(d, "Known");
        Append(d, "Manager");
        d.insert(d.end(), 4, 0);
        Append(d, "value");
        d.push_back(0);
        d.insert(d.end(), {1, 2, 3, 4, 5, 6});
        d.push_back(0x5A);  // the byte after the MAC
        FieldbusRequest r = FromUnit(Unit(1, 1), '%', FB_TYPE_NONE, d);
        Inject(&r, sizeof r);
    };
    // Block type 16: the address book in its system-manager form gives the unit a row.
    alarm(16, 0, 11 << 10 | 1);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 1; }, 10000));
    const uint32_t address = 0x3FBFC00u | 1001;  // 0.254.255.1001
    AlarmRecord made = AsAlarm(ReceiverRecords("alarm")[0]);
    EXPECT_EQ(made.byDeviceType, '%');
    EXPECT_EQ(+made.uVirAddr, address);
    EXPECT_EQ(made.ActiveState, 0);
    EXPECT_NE(static_cast<uint32_t>(made.tUnique), 0u);
    EXPECT_EQ(made.ActionCode, 0x5A);
    EXPECT_EQ(made.byNetAdr, 44);  // the word's two bytes swapped
    EXPECT_EQ(made.byBusAdr, 1);
    auto rows = db().rows("SELECT vn_u_vna_uVirAddr, vn_u_Did_u_wDid, vn_MsgType, szGrp2, szGrp3 FROM VNETCNF");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{std::to_string(address), "11265", "37", "ZRSC Unknown", "Known"}));

    // Another block type: the row of device id 11265 and that MAC, with its creation time.
    // The table reads its creation time back as a 32-bit value: the high half is its sign.
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET tUnique = -7"));
    alarm(1, 1, 0x0102);
    ASSERT_TRUE(PumpUntil([&] { return ReceiverRecords("alarm").size() == 2; }, 10000));
    AlarmRecord known = AsAlarm(ReceiverRecords("alarm")[1]);
    EXPECT_EQ(known.byNetAdr, 44);
    EXPECT_EQ(known.byBusAdr, 1);
    EXPECT_EQ(+known.uVirAddr, address);
    EXPECT_EQ(static_cast<uint32_t>(known.tUnique), static_cast<uint32_t>(-7));
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(known.tUnique) >> 32), 0xFFFFFFFFu);
    EXPECT_EQ(known.ActiveState, 1);
    EXPECT_EQ(known.APrio, 1);
    EXPECT_EQ(Text(known.szUserTxt, 31), "value");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM VNETCNF")[0][0], "1");
}

TEST_F(UnitsTest, ANewUnitRowThatCannotBeInsertedEndsAtTheLowestAddressWithoutAnAlarm) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    StartAll();
    RefusedInserts refused(db(), "VNETCNF");
    ASSERT_TRUE(refused.ok);
    DeliverGen2(Gen2Alarm(11 << 10 | 5, 9, 1, 0, 0, 0, 0, u"Rack  1", u"Store 9"));
    // The dispatcher gives up and goes on: the next request is served.
    RemoteLinkRequest rl{};
    std::memcpy(rl.rest + 3, "2", 1);
    Post(WM_SVC_REQUEST, 118, &rl, sizeof rl);
    EXPECT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, 118) != nullptr; }, 30000));
    Pump(200);
    EXPECT_TRUE(ReceiverRecords("alarm").empty());
    EXPECT_TRUE(ToLineDriver2().empty());  // not acknowledged: the unit sends it again
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM VNETCNF")[0][0], "0");
}

TEST_F(UnitsTest, ADescriptionRowThatCannotBeStoredFailsTheUpload) {
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n");
    const uint16_t unit = Unit(2, 9);
    StartAll({"--unit", std::to_string(unit) + "=describe:AK-CC550V1.20"});
    RefusedInserts refused(db(), "ZRCDES");
    ASSERT_TRUE(refused.ok);
    DescriptionRequest d{2, 9, "AK-CC550V1.20", 32};
    const GlobalStructHandle h = Post(WM_SVC_REQUEST2, kDescriptionCode, &d, sizeof d);
    ASSERT_TRUE(PumpUntil([&] { return Find(WM_SVC_ANSWER, kDescriptionCode) != nullptr; }, 30000));
    EXPECT_EQ(LOWORD(Find(WM_SVC_ANSWER, kDescriptionCode)->lParam), h);
    // The upload stopped at the first parameter block.
    EXPECT_EQ(Log("rx").size(), 17u);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "0");
}
