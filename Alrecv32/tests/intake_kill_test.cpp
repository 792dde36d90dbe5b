// A receiver killed at any step of a pushed alarm's intake: the unit has its
// receipt, so the next receiver stores the alarm once and mails it once,
// whether the statement the killed one was waiting for reaches the table
// after the kill or goes with its connection.
#include <gtest/gtest.h>

#include <string>

#include "SpawnedReceiver.h"
#include "UnitDocuments.h"
#include "zrtest/smtp_peer.h"

using namespace artest;

namespace {

struct KillCase {
    const char* name;
    // The table another client locks, and how, so that the step waits at the server.
    const char* lock;
    // The waiting statement (LIKE pattern); the receiver is killed while it waits.
    const char* statement;
    // The table of an insert that the server carries out after the kill;
    // nullptr: the statement goes with the killed receiver's connection.
    const char* landsIn;
    int net;  // the listen address's network
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) { return out << c.name; }

// The steps after the receipt, in order. The unit's address is looked up
// before the receipt already, so the first step held is the new unit's row.
const KillCase kCases[] = {
    {"UnitRowInsertLandingAfterTheKill", "VNETCNF READ", "INSERT INTO VNETCNF%", "VNETCNF", 60},
    {"UnitRowInsertGoingWithTheReceiver", "VNETCNF READ", "INSERT INTO VNETCNF%", nullptr, 61},
    {"AlarmListLookUp", "ALARLIST WRITE", "SELECT * FROM ALARLIST where  szFill=%", nullptr, 62},
    {"ScheduleMatch", "arutedef_extended_struct WRITE", "SELECT * FROM ARUTEDEF_EXTENDED_STRUCT%", nullptr, 63},
    {"AlarmRowInsertLandingAfterTheKill", "ALARLIST READ", "INSERT INTO ALARLIST%", "ALARLIST", 64},
    {"AlarmRowInsertGoingWithTheReceiver", "ALARLIST READ", "INSERT INTO ALARLIST%", nullptr, 65},
    {"RoutingRowInsertLandingAfterTheKill", "ARUTEBUF READ", "INSERT INTO ARUTEBUF%", "ARUTEBUF", 66},
    {"RoutingRowInsertGoingWithTheReceiver", "ARUTEBUF READ", "INSERT INTO ARUTEBUF%", nullptr, 67},
    // No statement held: killed once the routing row is written, before its mail is due.
    {"RoutingRowWritten", nullptr, nullptr, nullptr, 68},
};

class IntakeKill : public SpawnedReceiver, public ::testing::WithParamInterface<KillCase> {
protected:
    // The id of a statement of the receiver that waits for a table lock.
    std::string WaitingStatement(const std::string& like) {
        std::string id;
        const bool seen = WaitFor([&] {
            auto rows = db().rows(
                "SELECT ID FROM information_schema.PROCESSLIST WHERE STATE LIKE 'Waiting for table%' AND INFO LIKE '" +
                like + "' AND DB = '" + database() + "'");
            if (!rows.empty()) id = rows[0][0];
            return !rows.empty();
        });
        EXPECT_TRUE(seen) << "the receiver's statement " << like << " waiting for the lock\n" << ProcessList();
        return id;
    }
};

TEST_P(IntakeKill, TheReceiptedAlarmIsStoredAndMailedOnceByTheNextReceiver) {
    const KillCase& c = GetParam();
    zrtest::SmtpPeer peer("ok", "alarms", "Fr0st-Pa55", zrtest::SmtpPeer::OwnAddress(), true);
    MailThrough(peer);
    ARUTEDEF s = Schedule();
    std::strcpy(s.szRoutingActionSC, "1111111111111111");  // every routing action of the units
    std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
    AddSchedule(s);
    Listen(Net(c.net) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();

    zrtest::DbClient locker;
    ASSERT_TRUE(locker.connect(server())) << locker.error();
    if (c.lock) {
        ASSERT_TRUE(locker.exec(std::string("LOCK TABLES ") + c.lock)) << locker.error();
    }
    const std::string doc = ActiveAlarm(90, UnitAddress(1));
    ASSERT_EQ(Push(doc), zrtest::ReceiptFor(90));
    std::string waiting;
    if (c.statement) {
        waiting = WaitingStatement(c.statement);
        ASSERT_FALSE(waiting.empty());
    } else {
        ASSERT_TRUE(WaitRows("ARUTEBUF", 1)) << "the routing row" << ProcessList();
    }
    Kill();
    if (c.statement && !c.landsIn) {
        ASSERT_TRUE(db().exec("KILL " + waiting)) << db().error();
    }
    ASSERT_TRUE(locker.exec("UNLOCK TABLES")) << locker.error();
    if (c.landsIn) {
        ASSERT_TRUE(WaitRows(c.landsIn, 1)) << "the killed receiver's insert into " << c.landsIn << ProcessList();
    }
    ASSERT_TRUE(peer.mails().empty()) << "mailed before the kill";

    Spawn();
    ASSERT_TRUE(WaitFor([&] { return !peer.mails().empty(); }, 90000))
        << "the alarm's mail; alarm rows " << Count("ALARLIST") << ", spool " << SpoolSize() << "\n" << ProcessList();
    // Every routing row of the alarm is written before its spool entry is
    // done, and a row leaves the buffer only once its mail is booked.
    ASSERT_TRUE(WaitFor([&] { return SpoolSize() == 0 && Count("ARUTEBUF") == 0; }, 90000))
        << "spool " << SpoolSize() << "\n" << ProcessList();
    EXPECT_EQ(Count("ALARLIST"), 1);
    ASSERT_EQ(peer.mails().size(), 1u);
    EXPECT_NE(peer.decode(peer.mails()[0]).subject.find("High Temp"), std::string::npos)
        << peer.decode(peer.mails()[0]).subject;
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, IntakeKill, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.name); });

}  // namespace
