// Pushed alarms while the receiver starts and after it was killed: a unit
// gets its receipt only for an alarm the receiver keeps, and an alarm whose
// row was stored by a receiver killed before it wrote the routing rows is
// routed by the next one, once, also when the killed receiver's routing row
// reaches the table after all.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "AlarmTextMessage.h"
#include "SpawnedReceiver.h"
#include "UnitDocuments.h"

using namespace artest;

namespace {

// While set, the test's main thread (where the receiver of this process
// runs) is held up this long right after it starts a thread, as a loaded
// machine may hold it up.
std::atomic<int> g_holdAfterThreadStart{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int rc = real(thread, attr, start, arg);
    if (rc == 0 && gettid() == getpid() && g_holdAfterThreadStart > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_holdAfterThreadStart.load()));
    return rc;
}

namespace {

using Restart = SpawnedReceiver;

TEST_F(Restart, AUnitPushingWhileTheReceiverStartsGetsItsReceiptOnlyForAKeptAlarm) {
    Listen(Net(42) + ".1");
    std::string receipt;
    std::atomic<bool> done{false};
    std::thread unit([&] {
        // From before the start on, again until the receipt comes.
        for (int t = 0; t < 3000 && receipt.empty(); ++t) {
            zrtest::PushClient c(UnitAddress(1), listen_, ZRSC_ALARM_PORT);
            if (c.connected() && c.Send(ActiveAlarm(71, UnitAddress(1)))) receipt = c.Receipt();
            if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    g_holdAfterThreadStart = 1500;
    Start();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 40000)) << "the unit's pushes";
    g_holdAfterThreadStart = 0;
    unit.join();
    ASSERT_EQ(receipt, zrtest::ReceiptFor(71));
    EXPECT_TRUE(WaitRows("ALARLIST", 1)) << "the receipted alarm in the alarm list";
    EXPECT_EQ(Count("ALARLIST", "szFill = '71'"), 1);
}

TEST_F(Restart, AnAlarmStoredByAReceiverKilledBeforeItsRoutingRowsIsRoutedOnceByTheNext) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    std::strcpy(s.szRoutingActionSC, "1111111111111111");  // every routing action of the units
    AddSchedule(s);
    Listen(Net(44) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();

    // The routing buffer read-locked: the receiver stores the alarm row and
    // then waits to write the routing row.
    zrtest::DbClient locker;
    ASSERT_TRUE(locker.connect(server())) << locker.error();
    ASSERT_TRUE(locker.exec("LOCK TABLES ARUTEBUF READ")) << locker.error();
    const std::string doc = ActiveAlarm(72, UnitAddress(1));
    ASSERT_EQ(Push(doc), zrtest::ReceiptFor(72));
    ASSERT_TRUE(WaitRows("ALARLIST", 1)) << "the alarm row";
    std::string waiting;
    ASSERT_TRUE(WaitFor([&] {
        auto rows = db().rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO ARUTEBUF%' AND DB = '" +
                              database() + "'");
        if (!rows.empty()) waiting = rows[0][0];
        return !rows.empty();
    })) << "the receiver's routing row waiting for the lock" << ProcessList();
    // Killed there; its statement goes with its connection.
    Kill();
    ASSERT_TRUE(db().exec("KILL " + waiting)) << db().error();
    ASSERT_TRUE(locker.exec("UNLOCK TABLES")) << locker.error();
    EXPECT_EQ(Count("ARUTEBUF"), 0);

    // The next receiver takes the report again from its spool and routes the stored row.
    Spawn();
    EXPECT_TRUE(WaitRows("ARUTEBUF", 1)) << "the stored alarm's routing row";
    Serve(1000);
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("ARUTEBUF", "szAlarmTxt = 'High Temp' AND iARouteGroup = 1"), 1);
    // As the killed receiver would have written it: received when the row was stored.
    EXPECT_EQ(Count("ARUTEBUF b JOIN ALARLIST a ON b.AModTid = a.dtAModTid AND b.TidStemp = a.dtAOpsTid"), 1);

    // A real repeat of the report afterwards is still taken for one.
    ASSERT_EQ(Push(doc), zrtest::ReceiptFor(72));
    Serve(1500);
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("ARUTEBUF"), 1);
}

TEST_F(Restart, ARoutingRowThatLandsAfterItsReceiverWasKilledIsNotWrittenAgainByTheNext) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    std::strcpy(s.szRoutingActionSC, "1111111111111111");
    AddSchedule(s);
    Listen(Net(45) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();

    zrtest::DbClient locker;
    ASSERT_TRUE(locker.connect(server())) << locker.error();
    ASSERT_TRUE(locker.exec("LOCK TABLES ARUTEBUF READ")) << locker.error();
    const std::string doc = ActiveAlarm(73, UnitAddress(1));
    ASSERT_EQ(Push(doc), zrtest::ReceiptFor(73));
    ASSERT_TRUE(WaitRows("ALARLIST", 1)) << "the alarm row";
    ASSERT_TRUE(WaitFor([&] {
        return !db().rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO ARUTEBUF%' AND DB = '" +
                              database() + "'")
                    .empty();
    })) << "the receiver's routing row waiting for the lock" << ProcessList();
    // Killed while its insert waits at the server, which carries it out
    // once the lock is gone.
    Kill();
    ASSERT_TRUE(locker.exec("UNLOCK TABLES")) << locker.error();
    ASSERT_TRUE(WaitRows("ARUTEBUF", 1)) << "the killed receiver's routing row" << ProcessList();

    // The next receiver takes the report again and finds the row written:
    // its spool is emptied once nothing it holds is left open.
    ASSERT_GT(SpoolSize(), 0) << "the killed receiver's open spool entry";
    Spawn();
    ASSERT_TRUE(WaitFor([&] { return SpoolSize() == 0; })) << "the spool's entry done";
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("ARUTEBUF"), 1) << ProcessList();
}

// A receiver killed while a text is at the modem: the modem confirms that
// text only after the next receiver has handed the driver the same row
// again. The late confirmation is not booked on the next receiver's rows:
// the text that the modem refuses is not logged as sent.
TEST_F(Restart, ATextAnswerOwedToAKilledReceiverIsNotBookedOnTheNextOnesRows) {
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG")) << db().error();
    Setting("alarm", "LogEvents", "1");
    Setting("Alarmrouting", "RetryCycle", "0");
    Setting("Alarmrouting", "MaxRetries", "1");
    ARUTEDEF s = Schedule();
    std::strcpy(s.u_sms_zPhoneNo1, "+4512345678");
    AddSchedule(s);
    StartGsmChannel({"--refuse-text", "Bravo"});
    setenv("ZRM_PRESENTATION", "headless", 1);
    Listen(Net(49) + ".1");
    Spawn();

    // With one try for each text, the driver must be ready for the
    // receiver before the texts are due: a text through it shows that the
    // receiver has found it and its modem is set up. A text tried before
    // that is given up; another one follows.
    ASSERT_TRUE(WaitFor(
        [&] {
            if (GsmLog().find("Ready check") != std::string::npos) return true;
            if (Count("ARUTEBUF") == 0) PostToReceiver(Alarm(1, 4, 7, 1, 2, "2026-12-24 10:11:12", "Ready check"));
            return WaitFor([&] { return Count("ARUTEBUF") == 1; }, 15000) &&
                   WaitFor([&] { return Count("ARUTEBUF") == 0; }, 60000) &&
                   GsmLog().find("Ready check") != std::string::npos;
        },
        180000))
        << "a text through the driver\n" << GsmLog();
    ASSERT_TRUE(WaitFor([&] { return Count("ARUTEBUF") == 0; })) << "the text booked";
    ASSERT_EQ(kill(modem_, SIGUSR2), 0);  // the modem holds the answer to the next text
    ASSERT_TRUE(WaitFor([&] { return GsmLog().find("hold next") != std::string::npos; })) << GsmLog();

    // Two alarms due together: the first one's text goes first, the
    // second waits behind it.
    PostToReceiver(Alarm(1, 5, 7, 1, 2, "2026-12-24 10:11:12", "Alpha"));
    PostToReceiver(Alarm(1, 6, 7, 1, 2, "2026-12-24 10:11:12", "Bravo"));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2)) << "both texts' routing rows";
    ASSERT_TRUE(WaitFor([&] { return GsmLog().find("held") != std::string::npos; }, 90000))
        << "the first text at the modem\n" << GsmLog();
    ASSERT_EQ(Count("ARUTEBUF"), 2);
    Kill();

    // The next receiver finds the driver and hands it the row of the text
    // at the modem again (at its start and at its first routing tick);
    // then the modem confirms the first text.
    Spawn();
    Serve(7000);
    ASSERT_EQ(kill(modem_, SIGUSR2), 0);
    ASSERT_TRUE(WaitFor([&] { return Count("ARUTEBUF") == 0; }, 240000))
        << Count("ARUTEBUF") << " rows left\n" << GsmLog();
    std::string events;
    for (auto& r : db().rows("SELECT szEventTxt FROM EVENTLOG WHERE byEventType = 8 ORDER BY dtTidStemp"))
        events += r[0] + "\n--\n";
    SCOPED_TRACE(events + GsmLog());
    EXPECT_EQ(Logged("Alpha", "Alarm sent to"), 1);
    EXPECT_EQ(Logged("Bravo", "Alarm sent to"), 0) << "a refused text logged as sent";
    EXPECT_EQ(Logged("Bravo", "Error sending alarm"), 1);
    EXPECT_NE(GsmLog().find("refused +4512345678"), std::string::npos) << GsmLog();
}

// An alarm that cannot be kept on the disk gets no receipt: the unit sends
// it again, and a system alarm says why. Once the data folder can be
// written again, the next push is taken.
TEST_F(Restart, AnAlarmThatCannotBeSpooledGetsNoReceiptAndASystemAlarm) {
    const std::string blocked = session().root() + "/blocked";
    { std::ofstream(blocked) << "a file where the data folder should be"; }
    WritePrivateProfileString("Install", "DATADir", (blocked + "/").c_str(), TeskIniFile());
    Listen(Net(46) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();

    const std::string doc = ActiveAlarm(74, UnitAddress(1));
    for (int i = 0; i < 2; ++i) {
        zrtest::PushClient c(UnitAddress(1), listen_, ZRSC_ALARM_PORT);
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.Send(doc));
        EXPECT_EQ(c.Receipt(2000), "") << "push " << i;
    }
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 1; })) << "the spool's system alarm";
    Serve(500);
    auto rows = db().rows("SELECT szEventTxt FROM SYSTALAR");
    ASSERT_EQ(rows.size(), 1u) << "one system alarm for both pushes";
    EXPECT_NE(rows[0][0].find("ALRECV.SPL"), std::string::npos) << rows[0][0];
    // The reason kept in the event text: the data folder is a file.
    EXPECT_NE(rows[0][0].find(std::strerror(ENOTDIR)), std::string::npos) << rows[0][0];
    EXPECT_EQ(Count("ALARLIST"), 0);

    ASSERT_EQ(std::remove(blocked.c_str()), 0);
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    ASSERT_EQ(Push(doc), zrtest::ReceiptFor(74));
    EXPECT_TRUE(WaitRows("ALARLIST", 1)) << "the alarm taken once the spool can be written";
}

// Refusals of many addresses at once raise a bounded number of system
// alarms: one each for the first addresses of the hour, none for the rest.
TEST_F(Restart, PushesFromManyUnknownAddressesRaiseABoundedNumberOfSystemAlarms) {
    Listen(Net(48) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();
    int closed = 0;
    for (int i = 1; i <= 30; ++i) {
        const std::string from = Net(47) + "." + std::to_string(i);  // outside the allowed network
        zrtest::PushClient c(from, listen_, ZRSC_ALARM_PORT);
        if (c.connected() && c.Send(zrtest::UnitAlarm(from, 600 + i)) && c.ClosedByPeer(3000)) ++closed;
    }
    EXPECT_EQ(closed, 30) << "every stranger refused";
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR") >= 10; })) << "the first strangers' system alarms";
    Serve(500);
    EXPECT_EQ(Count("SYSTALAR"), 10);
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%" + Net(47) + ".1 refused%'"), 1);
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE '%" + Net(47) + ".30 refused%'"), 0);
}

// An address at its cap of conversations, none of them idle: the next
// connection is refused, and a system alarm names the address.
TEST_F(Restart, AConnectionRefusedForTheCapOfItsAddressRaisesASystemAlarm) {
    WritePrivateProfileString("UnitLink", "AlarmPeerConversations", "2", TeskIniFile());
    Listen(Net(50) + ".1");
    setenv("ZRM_PRESENTATION", "headless", 1);
    Spawn();
    std::vector<std::unique_ptr<zrtest::PushClient>> halves(2);
    // Refused at once while both documents are open (each has 30 s to end);
    // a half not read yet still counts as idle and may be closed to make
    // room: it begins again.
    ASSERT_TRUE(WaitFor([&] {
        for (auto& h : halves) {
            if (h && !h->ClosedByPeer(0)) continue;
            h = std::make_unique<zrtest::PushClient>(UnitAddress(7), listen_, ZRSC_ALARM_PORT);
            h->Send("<alarm><ref>80</ref>");
        }
        zrtest::PushClient third(UnitAddress(7), listen_, ZRSC_ALARM_PORT);
        third.ClosedByPeer(500);
        return Count("SYSTALAR") >= 1;
    })) << "the cap's system alarm";
    auto rows = db().rows("SELECT szEventTxt FROM SYSTALAR");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].find("Connections of " + UnitAddress(7) + " refused"), std::string::npos) << rows[0][0];
    EXPECT_NE(rows[0][0].find("(AlarmPeerConversations in [UnitLink] of TESK.INI)"), std::string::npos) << rows[0][0];
}

}  // namespace
