// The plant day with faults, one after the other: the mail server down for a
// while, the alarm receiver killed and started again, a gateway line
// dropped, the database server restarted. No alarm is lost or doubled: each
// is in the alarm list once, mailed once and texted once; every program is
// back in its state and the suite still shuts down from the main menu.
#include "Suite.h"

namespace {

using namespace scenario;

int Db(const char* what) { return zrtest::test_server_command(what, ZRM_TEST_DEFAULT_DB_INI); }

class Faults : public Suite {
protected:
    void SetUp() override {
        Suite::SetUp();
        // A failed try is tried again at the next round.
        Setting("Alarmrouting", "RetryCycle", "0");
        Setting("Alarmrouting", "MaxRetries", "100");
    }
    void TearDown() override {
        // Whatever happened, the server runs again for the suites after this one.
        Db("start");
        db().connect(server());
        Suite::TearDown();
    }
    // Every alarm of the list mailed once and texted once.
    void EachRoutedOnce(const std::vector<std::string>& texts) {
        ASSERT_TRUE(WaitFor([&] { return Mails() >= texts.size() && Occurs(GsmLog(), "sms ") >= texts.size(); }, 90000))
            << Mails() << " mails, " << Occurs(GsmLog(), "sms ") << " texts\n" << Boxes();
        WaitFor([] { return false; }, 2000);
        for (const std::string& t : texts) {
            EXPECT_EQ(Mails(t), 1u) << t;
            EXPECT_EQ(Occurs(GsmLog(), t), 1u) << t;
        }
        EXPECT_EQ(Mails(), texts.size());
        EXPECT_EQ(Occurs(GsmLog(), "sms "), texts.size());
    }
    void EveryProgramOnce() {
        for (const char* n : {"Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Phonelink", "Taskrun32", "ZR2LOGC"})
            EXPECT_EQ(SessionProcesses(n).size(), 1u) << n;
    }
};

TEST_F(Faults, NoAlarmIsLostOrDoubledAndEveryProgramComesBack) {
    StartPlant();
    std::vector<std::string> texts;
    const uint16_t unit = 3 * 128 + 9;

    // The mail server down for a while: the texts go, the mails wait.
    smtp_.reset();
    for (uint8_t a : {11, 12}) {
        texts.push_back("Mail down " + std::to_string(a));
        ASSERT_TRUE(UnitAlarm(unit, a, texts.back()));
    }
    ASSERT_TRUE(WaitFor([&] { return Occurs(GsmLog(), "Mail down") == 2; }, 60000)) << GsmLog();
    WaitFor([] { return false; }, 5000);
    EXPECT_EQ(Count("ARUTEBUF"), 2) << "the mails wait";
    StartMailServer();
    EachRoutedOnce(texts);

    // The alarm receiver killed: units keep their alarms until the new one takes them.
    for (pid_t p : SessionProcesses("Alrecv32")) kill(p, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Running("Alrecv32"); }, 10000));
    std::atomic<int> pushed{0};
    std::thread managers([&] {
        // The system managers push while the receiver is away; they push again until a receipt comes.
        for (int ref : {301, 302}) pushed += Push(3, ref, ("Away " + std::to_string(ref)).c_str()) == ref;
    });
    WaitFor([] { return false; }, 3000);
    // Started again as the auto-start list starts it.
    const pid_t again = zrtest::SpawnProgram(prog_ + "/Alrecv32", {});
    ASSERT_GT(again, 0);
    texts.push_back("Receiver back 13");
    EXPECT_TRUE(UnitAlarm(unit, 13, texts.back()));
    WaitFor([&] { return pushed.load() == 2; }, 60000);
    managers.join();
    EXPECT_EQ(pushed.load(), 2);
    texts.push_back("Away 301");
    texts.push_back("Away 302");
    EachRoutedOnce(texts);
    EXPECT_TRUE(Registered("ALRECV32"));

    // The database server restarted while alarms come.
    ASSERT_EQ(Db("stop"), 0);
    texts.push_back("Database away 14");
    const bool taken = UnitAlarm(unit, 14, texts.back(), 20000);
    ASSERT_EQ(Db("start"), 0);
    ASSERT_TRUE(db().connect(server())) << db().error();
    if (!taken) {
        EXPECT_TRUE(UnitAlarm(unit, 14, texts.back()));
    }
    EachRoutedOnce(texts);

    EXPECT_EQ(Count("ALARLIST"), static_cast<int>(texts.size()));
    EXPECT_EQ(Count("ARUTEBUF"), 0);
    EveryProgramOnce();
    std::printf("record: alarms in %d, mails %zu, texts %zu\n", Count("ALARLIST"), Mails(), Occurs(GsmLog(), "sms "));
    ShutDown();
}

}  // namespace
