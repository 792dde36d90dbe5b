// The private database server stopped for 30 seconds while a thousand alarms
// arrive: every alarm is kept and stored once the server is back, each
// exactly once and in the order it came. Reports and acknowledgements that
// units push while the server is away are applied once it is back.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ReceiverFixture.h"
#include "VNETCNF.h"
#include "SmIntake.h"
#include "zrtest/push_client.h"
#include "zrtest/run_net.h"

namespace {

using artest::Alarm;
using artest::Schedule;
using artest::WaitFor;

int Db(const char* what) { return zrtest::test_server_command(what, ZRM_TEST_DEFAULT_DB_INI); }

// The test server's port as it is now: a restarted server may have had to
// take another one.
unsigned ServerPort() {
    return zrtest::read_database_ini(zrtest::test_database_ini(ZRM_TEST_DEFAULT_DB_INI)).port;
}

std::string Net(int second) { return zrtest::RunNet(second); }
std::string ListenAddress() { return Net(36) + ".1"; }
std::string UnitAddress(int i) { return Net(37) + "." + std::to_string(i); }


class Outage : public artest::Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        // The push listener starts once per process.
        WritePrivateProfileString("UnitLink", "AlarmListenAddress", ListenAddress().c_str(), TeskIniFile());
    }
    // The test's own connection again, after the server was restarted.
    bool Reconnect() {
        zrtest::DbServer now = server();
        now.port = ServerPort();
        return db().connect(now);
    }
    void TearDown() override {
        // Whatever happened, the server runs again for the suites after this one.
        Db("start");
        Reconnect();
        Receiver::TearDown();
    }
};

// A unit's report and the unit's acknowledgement of it pushed while the
// server is away, the report sent twice: one row, accepted with the unit's
// user, once the server is back. First of the suite: the push listener of
// the process is started by the first receiver.
TEST_F(Outage, ReportsAndAcknowledgementsPushedDuringAnOutageAreAppliedOnceInOrder) {
    const std::string unit = UnitAddress(1);
    VNETCNF sm{};
    sm.vn_u_vna_uVirAddr = (3u << 26) | (7u << 18) | (9u << 10) | 1u;
    sm.vn_u_Did_u_wDid = 11265;
    sm.vn_MsgType = 37;
    std::snprintf(sm.ro_szNo, sizeof sm.ro_szNo, "%s", unit.c_str());
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x34, 0x56};
    std::memcpy(sm.byMAC, mac, 6);
    WideText("Store 12", sm.szGrp3, 33);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &sm, sizeof sm), 0);
    Start();
    auto doc = [&](const char* acked) {
        return zrtest::AlarmDocument({{"ref", "31"},
                                      {"storeName", "Store 12"},
                                      {"unitName", "Store 12"},
                                      {"deviceName", "Case 1"},
                                      {"nodetype", "1"},
                                      {"name", "High Temp"},
                                      {"epoch", "1262304000"},
                                      {"epoch_acked", "1262305000"},
                                      {"macAddr", "00:D0:EA:12:34:56"},
                                      {"ipAddr", unit},
                                      {"routingAction", "1"},
                                      {"active_state", "1"},
                                      {"acked_state", acked},
                                      {"cleared_state", "0"},
                                      {"ackUserAcct", "jb"}});
    };
    auto push = [&](const std::string& d) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread client([&] {
            for (int t = 0; t < 100 && receipt.empty(); ++t) {
                zrtest::PushClient c(unit, ListenAddress(), ZRSC_ALARM_PORT);
                if (c.connected() && c.Send(d)) receipt = c.Receipt();
                if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done.load(); })) << "a receipt for the pushed report";
        client.join();
        EXPECT_EQ(receipt, zrtest::ReceiptFor(31));
    };
    ASSERT_EQ(Db("stop"), 0);
    push(doc("0"));
    push(doc("0"));  // sent again: its receipt was lost
    push(doc("1"));  // acknowledged on the unit
    artest::Serve(2000);
    ASSERT_EQ(Db("start"), 0);
    ASSERT_TRUE(Reconnect()) << db().error();
    ASSERT_TRUE(WaitFor([&] { return Ar().pending.empty(); }, 60000)) << Ar().pending.size();
    auto rows = db().rows("SELECT byAlarmStat, AckState, BrugInit, dtAKvitTid FROM ALARLIST WHERE szFill = '31'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][2], "ZR-SC (jb)");
    EXPECT_NE(rows[0][3], "0000-00-00 00:00:00");
    EXPECT_EQ(Ar().unaccepted, 0);
}

TEST_F(Outage, AThousandAlarmsDuringThirtySecondsWithoutTheDatabaseAreAllStoredOnceInOrder) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    AddSchedule(s);
    Start();
    ASSERT_EQ(Db("stop"), 0);
    const DWORD start = GetTickCount();
    for (int i = 0; i < 1000; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Outage %04d", i);
        Post(Alarm(7, static_cast<uint8_t>(i % 100 + 1), static_cast<uint8_t>(i % 7), 1, 2, "2026-12-24 09:00:00", text));
        // 1000 alarms spread over the 30 seconds.
        if (i % 34 == 33) artest::WaitFor([&] { return GetTickCount() - start >= static_cast<DWORD>((i + 1) * 30); });
    }
    artest::WaitFor([&] { return GetTickCount() - start >= 30000; }, 35000);
    EXPECT_EQ(Ar().pending.size(), 1000u);
    ASSERT_EQ(Db("start"), 0);
    ASSERT_TRUE(Reconnect()) << db().error();
    ASSERT_TRUE(WaitFor([&] { return Ar().pending.empty(); }, 120000)) << Ar().pending.size();
    auto rows = db().rows("SELECT szAlarmTxt FROM ALARLIST");
    ASSERT_EQ(rows.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Outage %04d", i);
        ASSERT_EQ(rows[i][0], text) << "row " << i;
    }
    EXPECT_EQ(Count("ARUTEBUF", "iARouteGroup = 1"), 1000);
    EXPECT_EQ(Count("(SELECT szAlarmTxt FROM ARUTEBUF GROUP BY szAlarmTxt HAVING COUNT(*) > 1) AS twice"), 0);
    EXPECT_EQ(Ar().unaccepted, 1000);
}

}  // namespace
