// System-manager alarms: pushed by a unit with the push client through the
// core library's listener into the receiver's alarm list, the state classes
// against what the list holds, and the unit-table rows for unlisted units.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ReceiverFixture.h"
#include "UnitDocuments.h"
#include "SmIntake.h"
#include "NETCNF.h"
#include "VNETCNF.h"
#include "ZRCDES.h"
#include "zrtest/push_client.h"
#include "zrtest/unit_peer.h"
#include "zrtest/run_net.h"

using namespace artest;

namespace {

std::string Net(int second) { return zrtest::RunNet(second); }
std::string ListenAddress() { return Net(38) + ".1"; }
std::string UnitAddress(int i) { return Net(39) + "." + std::to_string(i); }

// A report of a unit as the core library hands it over.
ZRSCAlarmRecord Report(int ref, int kind, uint8_t standing, uint8_t active, uint8_t acked, uint8_t cleared,
                       const char* ip = "10.1.2.3") {
    ZRSCAlarmRecord r{};
    r.ref = ref;
    std::strcpy(r.unitName, "Store O'Neil");
    std::strcpy(r.deviceName, "Case 1");
    r.nodetype = 1;
    r.unitNumber = 4;
    std::strcpy(r.name, "High Temp");
    r.standing = standing;
    std::strcpy(r.value, "12.5");
    std::strcpy(r.setting, "10.0");
    std::strcpy(r.addr_text, "3-12");
    std::memcpy(&r.alarmTime, "2026\00012\00024\00010\00011\00012", 20);
    std::memcpy(&r.epoch_text2, "2026-12-24 09:00:00", 20);
    std::memcpy(&r.epoch_inactive_text, "2026-12-24 10:30:00", 20);
    std::memcpy(&r.epoch_acked_text, "2026-12-24 10:15:00", 20);
    r.routingAction = kind;
    r.active_state = active;
    r.acked_state = acked;
    r.cleared_state = cleared;
    std::strcpy(r.ipAddr, ip);
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};
    std::memcpy(r.macAddr, mac, 6);
    std::strcpy(r.ackUserAcct, "jb");
    return r;
}

class SmIntake : public Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        WritePrivateProfileString("UnitLink", "AlarmListenAddress", ListenAddress().c_str(), TeskIniFile());
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
    }
    // A manager's own row of the site "Store O'Neil".
    static VNETCNF Manager(const char* ip, const uint8_t* mac) {
        VNETCNF sm{};
        sm.vn_u_vna_uVirAddr = (3u << 26) | (7u << 18) | (9u << 10) | 1u;
        sm.vn_u_Did_u_wDid = 11265;
        sm.vn_MsgType = 37;
        std::strcpy(sm.ro_szNo, ip);
        std::memcpy(sm.byMAC, mac, 6);
        WideText("Store O'Neil", sm.szGrp3, 33);
        return sm;
    }
    // A unit's connection to the push listener, which starts on a thread of
    // its own after the receiver: retried until the listener accepts it.
    static std::unique_ptr<zrtest::PushClient> Connect(const std::string& from) {
        std::unique_ptr<zrtest::PushClient> client;
        EXPECT_TRUE(WaitFor([&] {
            client = std::make_unique<zrtest::PushClient>(from, ListenAddress(), ZRSC_ALARM_PORT);
            return client->connected();
        })) << "the push listener accepting " << from;
        return client;
    }
    // Two managers of the unit table, no address allowed by the settings:
    // the sender "Unit A" (MAC ..:34:56) and "Unit V" (MAC ..:00:02).
    void TwoManagers(const std::string& sender, const std::string& victim) {
        WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", "", TeskIniFile());
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};
        const uint8_t victimMac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x00, 0x02};
        VNETCNF own = Manager(sender.c_str(), mac);
        own.VersionInfo = 2;
        WideText("Unit A", own.szGrp3, 33);
        VNETCNF other = Manager(victim.c_str(), victimMac);
        other.VersionInfo = 2;
        other.vn_u_vna_uVirAddr += 1;
        WideText("Unit V", other.szGrp3, 33);
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &own, sizeof own), 0);
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &other, sizeof other), 0);
    }
    // The receipt the listener sends on the connection ("" for none), the
    // receiver's windows served meanwhile. A receipt owed is waited for as
    // long as a loaded machine may take; one not owed is looked for a while.
    static constexpr int kReceiptOwed = 30000, kReceiptNotOwed = 1500;
    static std::string ReceiptOn(zrtest::PushClient& c, int ms) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread t([&] {
            receipt = c.Receipt(ms);
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); }, ms + 10000)) << "the unit's wait for its receipt";
        t.join();
        return receipt;
    }
    // An active alarm of the site pushed from `from` with the MAC and unit
    // address given; the receipt it got within ms ("" for none).
    std::string PushDocument(const std::string& from, int ref, const std::string& site, const std::string& macText,
                             const std::string& ip, int ms) {
        auto client = Connect(from);
        zrtest::PushClient& c = *client;
        EXPECT_TRUE(c.Send(zrtest::AlarmDocument({{"ref", std::to_string(ref)}, {"unitName", site},
                                                  {"name", "High Temp"}, {"epoch", "1262304000"},
                                                  {"macAddr", macText}, {"ipAddr", ip}, {"routingAction", "1"},
                                                  {"active_state", "1"}})));
        return ReceiptOn(c, ms);
    }
    // The report taken in as message 1409 does, and what it posts served.
    void Take(const ZRSCAlarmRecord& r) {
        ZRSCAlarmIntake(&r);
        Serve(300);
    }
};

TEST_F(SmIntake, APushedAlarmOfAnUnlistedUnitReachesTheAlarmListOnce) {
    // The units' network is allowed by the set-up.
    WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", (Net(39) + ".0/24").c_str(), TeskIniFile());
    Start();
    const std::string unit = UnitAddress(1);
    const std::string doc = ActiveAlarm(101, unit, "Cut-out 10.0 degrees, 2 K hysteresis", "3-12");
    for (int i = 0; i < 2; ++i) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread client([&] {
            for (int t = 0; t < 100 && receipt.empty(); ++t) {
                zrtest::PushClient c(unit, ListenAddress(), ZRSC_ALARM_PORT);
                if (c.connected() && c.Send(doc)) receipt = c.Receipt();
                if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            done = true;
        });
        ASSERT_TRUE(WaitFor([&] { return done.load(); }));
        client.join();
        ASSERT_EQ(receipt, zrtest::ReceiptFor(101));
        ASSERT_TRUE(WaitRows("ALARLIST", 1));
        Serve(500);
    }
    EXPECT_EQ(Count("ALARLIST"), 1);
    auto rows = db().rows("SELECT szFill, byDeviceType, uVirAddr, szIdCodeZRA, szIdCodeZRC, ipAddr, byMAC_3 FROM ALARLIST");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "101");
    EXPECT_EQ(rows[0][1], "37");
    EXPECT_EQ(rows[0][3], "Unit A");
    EXPECT_EQ(rows[0][4], "Case 1");
    EXPECT_EQ(rows[0][5], unit);
    EXPECT_EQ(rows[0][6], "18");
    // The setting and the point's address whole, as far as the column holds.
    EXPECT_EQ(db().rows("SELECT Setting FROM ALARLIST").at(0).at(0), "Cut-out 10.0 degrees, 2 K hysteresis (3-12)");
    // The unlisted unit got a row of its own, without any password.
    auto units = db().rows("SELECT vn_u_vna_uVirAddr, szGrp1, szGrp2, szGrp3, ro_szNo, ro_sid_u_uPW, "
                           "ro_sid_szDestName, vn_u_Did_u_wDid FROM VNETCNF");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0][0], rows[0][2]);
    EXPECT_EQ(units[0][1], "ZR Default");
    EXPECT_EQ(units[0][2], "ZRSC Unknown");
    EXPECT_EQ(units[0][3], "Unit A");
    EXPECT_EQ(units[0][4], unit);
    EXPECT_EQ(units[0][5], "0");
    EXPECT_EQ(units[0][6], "");
    EXPECT_EQ(units[0][7], "11265");
}

TEST_F(SmIntake, TheStateClassDecidesWhatIsStoredAndAcknowledged) {
    Start();
    // Active, not acknowledged: stored once.
    Take(Report(1, 1, 1, 1, 0, 0));
    Take(Report(1, 1, 1, 1, 0, 0));
    EXPECT_EQ(Count("ALARLIST", "szFill = '1' AND AckState = 0"), 1);
    // Active and acknowledged, never seen: stored and acknowledged once.
    Take(Report(2, 1, 1, 1, 1, 0));
    EXPECT_EQ(Count("ALARLIST", "szFill = '2'"), 1);
    EXPECT_EQ(Count("ALARLIST", "szFill = '2' AND BrugInit = 'ZR-SC (jb)'"), 1);
    // Returned, activation missing: both stored, the activation with its own time.
    Take(Report(3, 1, 0, 0, 0, 0));
    EXPECT_EQ(Count("ALARLIST", "szFill = '3' AND byAlarmStat = 1 AND dtAOpsTid = '2026-12-24 09:00:00'"), 1);
    EXPECT_EQ(Count("ALARLIST", "szFill = '3' AND byAlarmStat = 0 AND dtAOpsTid = '2026-12-24 10:30:00'"), 1);
    // Class 12 (an unknown kind) changes nothing.
    const int before = Count("ALARLIST");
    Take(Report(4, 0, 1, 1, 0, 0));
    Take(Report(5, 1, 1, 0, 1, 1));
    EXPECT_EQ(Count("ALARLIST"), before);
    // An address that is not a dotted quad is refused before any statement.
    Take(Report(6, 1, 1, 1, 0, 0, "10.1.2.3' OR '1'='1"));
    Take(Report(7, 1, 1, 1, 0, 0, "10.1.2"));
    EXPECT_EQ(Count("ALARLIST"), before);
    EXPECT_EQ(Count("VNETCNF"), 1);
}

TEST_F(SmIntake, ARepeatWhoseLookUpTheServerKillsWaitsAndIsStoredOnce) {
    Start();
    Take(Report(8, 1, 1, 1, 0, 0));
    ASSERT_EQ(Count("ALARLIST", "szFill = '8'"), 1);
    // The repeat's look-up in the alarm list waits for a lock and is killed
    // in the server; the lock goes with it.
    zrtest::DbClient locker, killer;
    ASSERT_TRUE(locker.connect(server()) && killer.connect(server())) << locker.error() << killer.error();
    ASSERT_TRUE(locker.exec("LOCK TABLES ALARLIST WRITE")) << locker.error();
    std::atomic<bool> killed{false};
    std::thread watch([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!killed && std::chrono::steady_clock::now() < until) {
            auto rows = killer.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT%ALARLIST%' "
                                    "AND STATE LIKE '%lock%' AND DB = '" + database() + "'");
            if (!rows.empty() && killer.exec("KILL QUERY " + rows[0][0])) killed = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        locker.exec("UNLOCK TABLES");
    });
    const ZRSCAlarmRecord repeat = Report(8, 1, 1, 1, 0, 0);
    ZRSCAlarmIntake(&repeat);
    watch.join();
    ASSERT_TRUE(killed) << "the repeat's look-up waiting for the lock";
    // Not taken for "not found": classified again once the list can be read.
    ASSERT_TRUE(WaitFor([] { return Ar().pending.empty(); })) << Ar().pending.size();
    Serve(500);
    EXPECT_EQ(Count("ALARLIST", "szFill = '8'"), 1);
}

TEST_F(SmIntake, AcknowledgerTexts) {
    struct Case {
        uint8_t version;
        int kind, state;
        const char *acked, *cleared, *want;
    } cases[] = {
        {0, 1, 1, "99-1", "", "Auto ACK (99-1)"}, {0, 1, 1, "jb", "", "ZR-SC (jb)"},
        {0, 9, 0, "", "op", "Auto ACK (op)"},     {0, 2, 0, "", "op", "ZR-SC (op)"},
        {2, 1, 1, "AUTO", "", "Auto ACK"},       {2, 1, 1, "jb", "", "ZR-CS (jb)"},
        {2, 1, 0, "jb", "", "Auto ACK"},
    };
    for (const Case& c : cases) {
        ZRSCAlarmRecord r = Report(8, c.kind, 1, 1, 1, 0);
        std::strcpy(r.ackUserAcct, c.acked);
        std::strcpy(r.clearUserAcct, c.cleared);
        alrecv::AlarmRecord a;
        FillAlarmFromZRSC(a, r);
        a.byPathFlag = c.version;
        alrecv::AlarmCopy copy;
        BuildUnitAlarmCopy(copy, r, a, c.state);
        EXPECT_STREQ(copy.BrugInit, c.want) << int(c.version) << " " << c.kind << " " << c.state;
        EXPECT_EQ(copy.unitAcked, 1);
        EXPECT_EQ(copy.byDeviceType, '%');
    }
    EXPECT_TRUE(IsDottedQuad("192.168.0.1"));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "a.b.c.d", "1.2.3.4 "})
        EXPECT_FALSE(IsDottedQuad(bad)) << bad;
}

TEST_F(SmIntake, UnitsBehindAManagerAndNewRowsGetAddressesOfTheirOwn) {
    Start();
    // The manager's row, with a password of its own.
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};
    VNETCNF sm = Manager("10.1.2.3", mac);
    sm.ro_sid_u_uPW = 4711;
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &sm, sizeof sm), 0);
    // The point's description: the network's controller type, block type = the record's value + 1.
    ASSERT_EQ(DbOpenC("NETCNF", -2), 0);
    ASSERT_EQ(DbOpenC("ZRCDES", -2), 0);
    NETCNF net{};
    std::strcpy(net.szSysAdr, "005:005");
    std::strcpy(net.szZRCId, "AK-CC 550");
    std::strcpy(net.szDesId, "D550");
    net.uVirAddr = sm.vn_u_vna_uVirAddr;
    net.iUSType = 37;
    ASSERT_EQ(DbInsertC("NETCNF", 0, &net, sizeof net), 0);
    ZRCDES des{};
    std::strcpy(des.szDesId, "D550");
    des.iBlockType = 4;
    std::strcpy(des.szZRCId, "AK-CC 550");
    std::strcpy(des.szParText, "Case temperature");
    des.fAPrio = 2;
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &des, sizeof des), 0);
    ZRSCAlarmRecord r = Report(9, 1, 1, 1, 0, 0);
    r.nodetype = 16;
    r.addr = 5;
    r.name_id = 3;
    Take(r);
    EXPECT_EQ(Count("ALARLIST", "szFill = '9' AND szUserTxt = 'Case temperature' AND APrio = 3"), 1);
    const uint32_t unit = (sm.vn_u_vna_uVirAddr & ~0x3FFu) | (5 + 1024) % 1024u;
    EXPECT_EQ(Count("ALARLIST", "szFill = '9' AND uVirAddr = " + std::to_string(unit)), 1);
    auto rows = db().rows("SELECT ro_sid_u_uPW, szGrp3, vn_u_Did_u_wDid, ro_sid_szDestName FROM VNETCNF WHERE "
                          "vn_u_vna_uVirAddr = " + std::to_string(unit));
    ASSERT_EQ(rows.size(), 1u);
    // The unit is reached through its manager: the new row gets the
    // manager's password (and its destination name, empty here).
    EXPECT_EQ(rows[0][0], "4711");
    EXPECT_EQ(rows[0][1], "Case 1");
    EXPECT_EQ(rows[0][2], "1029");
    EXPECT_EQ(rows[0][3], "");

    // Two rows added in the same second: stamps one apart. A free address
    // is looked for 1024 lower when one of the eight is used.
    SetCurrentUnitMac(mac);
    char16_t name[33] = {u'X'};
    const uint32_t a1 = AddUnlistedUnit(name, 11266, "10.9.9.1");
    const uint32_t a2 = AddUnlistedUnit(name, 11266, "10.9.9.2");
    ASSERT_NE(a1, 0u);
    ASSERT_NE(a2, 0u);
    EXPECT_EQ(a2, a1 - 1024);
    auto stamps = db().rows("SELECT tUnique FROM VNETCNF WHERE ro_szNo LIKE '10.9.9.%' ORDER BY ro_szNo");
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(std::stoll(stamps[1][0]) - std::stoll(stamps[0][0]), 1);
    // Rows added outside that look-up get no other unit's password.
    EXPECT_EQ(Count("VNETCNF", "ro_szNo LIKE '10.9.9.%' AND ro_sid_u_uPW = 0 AND ro_sid_szDestName = ''"), 2);
    EXPECT_EQ(FindFreeAddress(0x00FFFC00u, 0x2C00), 0x00FFFC00u);
}

TEST_F(SmIntake, AManagerWithANewMacIsFoundByItsSiteAndGetsTheMac) {
    Start();
    const uint8_t old[6] = {0x00, 0xD0, 0xEA, 0x99, 0x99, 0x99};
    VNETCNF sm = Manager("10.1.2.9", old);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &sm, sizeof sm), 0);
    Take(Report(11, 1, 1, 1, 0, 0));
    EXPECT_EQ(Count("ALARLIST", "szFill = '11' AND uVirAddr = " + std::to_string(sm.vn_u_vna_uVirAddr)), 1);
    EXPECT_EQ(Count("VNETCNF"), 1);
    EXPECT_EQ(Count("VNETCNF", "byMAC_3 = 18 AND byMAC_5 = 86"), 1);
}

// A listed manager whose version is not known yet is asked for it: a
// version-2 unit's acknowledgement reads "ZR-CS", and the row keeps the
// version and the MAC the unit gave.
TEST_F(SmIntake, AManagerOfUnknownVersionIsAskedForItOnce) {
    zrtest::UnitPeer peer({"127.0.0.2"});
    peer.set("software=X2.10&mac=00:D0:EA:12:34:56");
    Start();
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};
    VNETCNF sm = Manager(peer.host().c_str(), mac);
    sm.VersionInfo = 0;
    sm.tUnique = 7001;
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &sm, sizeof sm), 0);
    Take(Report(21, 1, 1, 1, 1, 0, "10.1.2.3"));
    EXPECT_EQ(Count("VNETCNF", "VersionInfo = 2 AND byMAC_3 = 18"), 1);
    EXPECT_EQ(Count("ALARLIST", "szFill = '21' AND BrugInit = 'ZR-CS (jb)'"), 1);
}

// A push from an address that is neither a known unit nor allowed gets no
// receipt, and one system alarm names the address.
TEST_F(SmIntake, APushFromAnUnknownAddressIsRefusedWithOneSystemAlarm) {
    WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", "", TeskIniFile());
    Start();
    const std::string stranger = Net(40) + ".77";  // outside the network allowed above
    for (int i = 0; i < 2; ++i) {
        auto client = Connect(stranger);
        zrtest::PushClient& c = *client;
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.Send(zrtest::UnitAlarm(stranger, 300 + i)));
        EXPECT_EQ(ReceiptOn(c, kReceiptNotOwed), "");
    }
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 1; }));
    Serve(300);
    auto rows = db().rows("SELECT szEventTxt FROM SYSTALAR");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].find(stranger), std::string::npos) << rows[0][0];
    EXPECT_EQ(Count("ALARLIST"), 0);
}

// A document whose unit address is not a dotted quad cannot name its unit:
// even from an allowed peer it gets no receipt (the unit keeps it and sends
// again), and a system alarm names the peer.
TEST_F(SmIntake, ADocumentWhoseUnitAddressIsNoDottedQuadIsRefusedBeforeItsReceipt) {
    WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", (Net(39) + ".0/24").c_str(), TeskIniFile());
    Start();
    struct Case {
        std::string from, ipAddr;
    };
    const std::vector<Case> cases = {{UnitAddress(21), "fe80::21"},
                                     {UnitAddress(22), UnitAddress(22) + ":3001"},
                                     {UnitAddress(23), "unit-23.example"}};
    int ref = 500;
    for (const Case& c : cases) {
        auto client = Connect(c.from);
        ASSERT_TRUE(client->connected()) << c.from;
        ASSERT_TRUE(client->Send(ActiveAlarm(++ref, c.ipAddr)));
        EXPECT_EQ(ReceiptOn(*client, kReceiptNotOwed), "") << c.ipAddr;
    }
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 3; })) << "a system alarm for each peer";
    for (const Case& c : cases)
        EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%" + c.from + " refused: the unit address they carry is not "
                                    "a dotted quad%'"),
                  1)
                << c.from;
    EXPECT_EQ(Count("ALARLIST"), 0);
}

// A listed unit cannot file alarms under another listed unit, nor add units
// of its own at will: with a MAC never seen it names the other unit's site
// or address, or a site of no row of its own. Refused with a system alarm;
// the other unit's row keeps its MAC. With its own MAC it is served.
TEST_F(SmIntake, AListedUnitCannotPushAsAnotherUnitWithAFreshMac) {
    const std::string sender = Net(49) + ".5", victim = Net(49) + ".6";
    ASSERT_NO_FATAL_FAILURE(TwoManagers(sender, victim));
    Start();
    auto push = [&](int ref, const std::string& site, const std::string& macText, const std::string& ip,
                    int ms = kReceiptNotOwed) { return PushDocument(sender, ref, site, macText, ip, ms); };
    struct Case {
        const char* why;
        std::string site, ip;
    };
    const std::vector<Case> cases = {{"the other unit's site", "Unit V", sender},
                                     {"the other unit's address", "Unit A", victim},
                                     {"a site of no row of the sender", "Unit N", sender}};
    int ref = 700;
    for (const Case& c : cases) EXPECT_EQ(push(++ref, c.site, "00:D0:EA:12:77:77", c.ip), "") << c.why;
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 1; })) << "the refusal's system alarm";
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%" + sender + " refused%'"), 1);
    EXPECT_EQ(Count("ALARLIST"), 0);
    EXPECT_EQ(Count("VNETCNF"), 2);
    EXPECT_EQ(Count("VNETCNF", "ro_szNo = '" + victim + "' AND byMAC_4 = 0 AND byMAC_5 = 2"), 1);

    EXPECT_EQ(push(710, "Unit A", "00:D0:EA:12:34:56", sender, kReceiptOwed), zrtest::ReceiptFor(710));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
}

// While the unit table cannot be read, a document with a MAC never seen
// cannot be checked against the listed units: it gets no receipt (the unit
// sends it again) and nothing is filed. Sent again once the table is back,
// the document that names another unit's site is refused, and that unit's
// row keeps its MAC.
TEST_F(SmIntake, AFreshMacThatCannotBeCheckedGetsNoReceipt) {
    const std::string sender = Net(50) + ".5", victim = Net(50) + ".6";
    ASSERT_NO_FATAL_FAILURE(TwoManagers(sender, victim));
    Start();
    auto push = [&](int ref, const std::string& site, const std::string& macText, int ms = kReceiptNotOwed) {
        return PushDocument(sender, ref, site, macText, sender, ms);
    };
    // The sender is a known unit, served with its own MAC.
    ASSERT_EQ(push(730, "Unit A", "00:D0:EA:12:34:56", kReceiptOwed), zrtest::ReceiptFor(730));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));

    ASSERT_TRUE(db().exec("RENAME TABLE VNETCNF TO vnetcnf_away")) << db().error();
    const std::string unchecked = push(731, "Unit V", "00:D0:EA:12:77:77");
    ASSERT_TRUE(db().exec("RENAME TABLE vnetcnf_away TO VNETCNF")) << db().error();
    EXPECT_EQ(unchecked, "") << "receipted while the unit table could not be read";
    Serve(1500);  // what the receiver has taken in is filed by now
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("VNETCNF", "ro_szNo = '" + victim + "' AND byMAC_4 = 0 AND byMAC_5 = 2"), 1);

    // Sent again with the table back: refused for naming the other unit's site.
    EXPECT_EQ(push(731, "Unit V", "00:D0:EA:12:77:77"), "");
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 1; })) << "the refusal's system alarm";
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("VNETCNF"), 2);
    EXPECT_EQ(Count("VNETCNF", "ro_szNo = '" + victim + "' AND byMAC_4 = 0 AND byMAC_5 = 2"), 1);
}

}  // namespace

namespace {

// A known unit that sends a document naming another listed unit (by its
// MAC) is refused like a stranger; the named unit itself is served.
TEST_F(SmIntake, APushNamingAnotherListedUnitIsRefused) {
    WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", "", TeskIniFile());
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};  // the MAC of the pushed documents
    const uint8_t otherMac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x00, 0x01};
    // Outside the network an earlier test's listener allows.
    const std::string unit = Net(41) + ".5", other = Net(41) + ".6";
    VNETCNF named = Manager(unit.c_str(), mac);
    named.VersionInfo = 2;
    VNETCNF impostor = Manager((other + ":4000").c_str(), otherMac);
    impostor.vn_u_vna_uVirAddr += 1;
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &named, sizeof named), 0);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &impostor, sizeof impostor), 0);
    Start();
    auto push = [&](const std::string& from, int ref, int ms) {
        auto client = Connect(from);
        EXPECT_TRUE(client->Send(ActiveAlarm(ref, unit)));
        return ReceiptOn(*client, ms);
    };
    EXPECT_EQ(push(other, 401, kReceiptNotOwed), "");
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 1; }));
    auto rows = db().rows("SELECT szEventTxt FROM SYSTALAR");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].find(other + " refused: not the address of the unit they name"), std::string::npos)
            << rows[0][0];
    EXPECT_EQ(Count("ALARLIST"), 0);

    EXPECT_EQ(push(unit, 402, kReceiptOwed), zrtest::ReceiptFor(402));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    EXPECT_EQ(Count("ALARLIST", "szFill = '402'"), 1);
}

}  // namespace
