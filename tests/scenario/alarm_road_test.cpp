// The alarm road of a plant of system managers only, as a new installation
// runs it: the suite started with the auto-start list the set-up script
// writes and no field-bus line at all. Every alarm a unit pushes and is told
// is received is stored once, mailed once and texted at least once (a text
// at the modem when the receiver is killed may go twice), and each routing
// row is booked once, whatever fails meanwhile: the database server, the
// alarm receiver, the mail server.
#include <map>
#include <set>

#include "Suite.h"

namespace {

using namespace scenario;

int Db(const char* what) { return zrtest::test_server_command(what, ZRM_TEST_DEFAULT_DB_INI); }

class AlarmRoad : public Suite {
protected:
    void TearDown() override {
        // Whatever happened, the server runs again for the suites after this one.
        Db("start");
        db().connect(server());
        Suite::TearDown();
    }
    // The plant without a line: no gateway, no first-generation units, the
    // dispatcher's settings as the set-up script leaves them.
    void StartPlantWithoutLine() {
        StartMailServer();
        StartSuite();
        SignOn("OPR", "cold42");
        ASSERT_TRUE(WaitFor([&] { return Registered("ALRECV32"); }, 30000)) << Boxes();
    }
    // The subjects and bodies of every mail server's mails so far, each
    // mail decoded once.
    const std::vector<std::string>& MailTexts() {
        if (smtp_) {
            const auto mails = smtp_->mails();
            for (size_t i = seen_; i < mails.size(); ++i) {
                const auto d = smtp_->decode(mails[i]);
                texts_.push_back(d.subject + "\n" + d.body);
                // The soak's alarm names the mail holds, each once.
                std::set<std::string> in;
                const std::string& t = texts_.back();
                for (size_t p = t.find("Soak u"); p != std::string::npos; p = t.find("Soak u", p + 1))
                    in.insert(t.substr(p, 13));
                soakNames_.insert(in.begin(), in.end());
            }
            seen_ = mails.size();
        }
        return texts_;
    }
    // The receiver killed and started again as the auto-start list starts it.
    void KillReceiver() {
        for (pid_t p : SessionProcesses("Alrecv32")) kill(p, SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return !Running("Alrecv32"); }, 10000));
    }
    void StartReceiver() {
        ASSERT_GT(zrtest::SpawnProgram(prog_ + "/Alrecv32", {}), 0);
        ASSERT_TRUE(WaitFor([&] { return Running("Alrecv32"); }, 10000));
    }
    // The receiver's writes of the routing buffer that wait at the server:
    // a new routing row, or the update or delete of the row under way (a
    // mail that failed while the mail server is away is booked again).
    std::vector<std::string> WaitingRoutingWrites() {
        std::vector<std::string> ids;
        for (auto& r : db().rows("SELECT ID FROM information_schema.PROCESSLIST WHERE (INFO LIKE 'INSERT INTO ARUTEBUF%' "
                                 "OR INFO LIKE 'UPDATE ARUTEBUF%' OR INFO LIKE 'DELETE FROM ARUTEBUF%') "
                                 "AND DB = DATABASE()"))
            ids.push_back(r[0]);
        return ids;
    }
    // The mail server stops; what it received up to then is kept for the
    // counts (read once it has stopped: it takes mails while they are read).
    void MailServerDown() {
        smtp_->Stop();
        MailTexts();
        smtp_.reset();
        seen_ = 0;
    }
    // The mails of every mail server of the test that hold the text.
    size_t AllMails(const std::string& part) {
        size_t n = 0;
        for (const std::string& m : MailTexts()) n += m.find(part) != std::string::npos;
        return n;
    }
    // The mails that name a soak alarm (its name is 13 characters long).
    size_t MailsNaming(const std::string& name) {
        MailTexts();
        return soakNames_.count(name);
    }
    size_t SoakAlarmsMailed() {
        MailTexts();
        return std::set<std::string>(soakNames_.begin(), soakNames_.end()).size();
    }
    std::vector<std::string> texts_;
    std::multiset<std::string> soakNames_;
    size_t seen_ = 0;
};

TEST_F(AlarmRoad, WithoutAnyLineAPushedAlarmIsStoredAndMailedOnce) {
    AddMailAndSmsSchedule(false);
    StartPlantWithoutLine();
    const std::string report = ManagerAlarm(5, 7101, "No line alarm");
    ASSERT_TRUE(PushDocument(5, 7101, report));
    ASSERT_TRUE(WaitFor([&] { return Mails("No line alarm") >= 1; }, 60000))
        << "waited for the mail of the pushed alarm; " << Count("ALARLIST") << " alarms stored, "
        << Count("ARUTEBUF") << " routing rows due\n" << Boxes();
    // The unit sends the same report again (its receipt was lost): nothing new.
    ASSERT_TRUE(PushDocument(5, 7101, report));
    ASSERT_EQ(Push(5, 7102, "Second alarm"), 7102);
    ASSERT_TRUE(WaitFor([&] { return Mails("Second alarm") >= 1; }, 60000)) << Boxes();
    WaitFor([] { return false; }, 2000);
    EXPECT_EQ(Count("ALARLIST", "szAlarmTxt = 'No line alarm'"), 1);
    EXPECT_EQ(Mails("No line alarm"), 1u);
    EXPECT_EQ(Mails(), 2u);
    ShutDown();
}

// 10 units push 100 alarms each, again until each gets its receipt, and
// acknowledge every tenth on the unit; meanwhile the database server stops
// for 30 s, the receiver is killed during the outage and started again, the
// mail server is away for 30 s, and meanwhile the receiver is killed while
// its routing row waits at the server (the row lands after the kill); then
// it is killed while a text is at the modem, which confirms the text once
// the next receiver runs.
TEST_F(AlarmRoad, ABurstThroughFaultsAndKillsIsStoredAndMailedOnceTextedAndEachRowBookedOnce) {
    constexpr int kUnits = 10, kEach = 100;
    // Every alarm mailed; those of routing action 2 (every tenth) texted too.
    AddSchedule("Mail", "1111111111", "", "ops@example.com");
    AddSchedule("Texts", "0010000000", "4512345678", "");
    StartGsmModem();
    StartPlantWithoutLine();
    Setting("Alarmrouting", "RetryCycle", "0");
    Setting("Alarmrouting", "MaxRetries", "1000");
    auto name = [](int u, int i) {
        char t[32];
        std::snprintf(t, sizeof t, "Soak u%02d a%03d", u, i);
        return std::string(t);
    };
    auto ref = [](int u, int i) { return u * 1000 + i; };

    std::atomic<int> receipted{0}, acked{0}, givenUp{0};
    std::atomic<bool> stop{false};
    // One unit: each alarm pushed again until its receipt comes (a unit
    // re-sends what was not receipted), one alarm every 0.6 s.
    auto push = [&](int u, int r, const std::string& doc) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        while (!stop && std::chrono::steady_clock::now() < end) {
            zrtest::PushClient c(UnitAddress(u), ListenAddress(), ZRSC_ALARM_PORT);
            if (c.connected() && c.Send(doc) && c.Receipt() == zrtest::ReceiptFor(r)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    };
    std::vector<std::thread> units;
    for (int u = 1; u <= kUnits; ++u)
        units.emplace_back([&, u] {
            for (int i = 0; i < kEach && !stop; ++i) {
                std::string doc = ManagerAlarm(u, ref(u, i), name(u, i).c_str());
                if (i % 10 == 5) {
                    const std::string one = "<routingAction>1</routingAction>";
                    doc.replace(doc.find(one), one.size(), "<routingAction>2</routingAction>");
                }
                if (push(u, ref(u, i), doc)) ++receipted;
                else ++givenUp;
                if (i % 10 == 0) {
                    // The acknowledgement names the alarm's own time, as a unit's does.
                    if (push(u, ref(u, i), AckedOnTheUnit(doc, "Tech"))) ++acked;
                    else ++givenUp;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
        });
    // The units stop and are waited for however the test ends.
    struct Units {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Units() {
            stop = true;
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joinUnits{stop, units};
    auto pause = [&](int s) { WaitFor([] { return false; }, s * 1000); };

    // The database server away for 30 s; in the middle of it the receiver
    // is killed with what it took in meanwhile, and started again as the
    // auto-start list starts it once the server is back.
    pause(5);
    ASSERT_EQ(Db("stop"), 0);
    pause(15);
    for (pid_t p : SessionProcesses("Alrecv32")) kill(p, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !Running("Alrecv32"); }, 10000));
    pause(15);
    ASSERT_EQ(Db("start"), 0);
    ASSERT_TRUE(db().connect(server())) << db().error();
    pause(2);
    ASSERT_GT(zrtest::SpawnProgram(prog_ + "/Alrecv32", {}), 0);
    // The mail server away for 30 s (no mail is under way at the kills of
    // this time: a mail accepted just before a kill goes again).
    pause(5);
    MailServerDown();
    pause(5);
    {
        // The routing buffer locked by another connection: the receiver's
        // write of a routing row waits; it is killed there, and the write
        // lands after it.
        zrtest::DbClient locker;
        ASSERT_TRUE(locker.connect(server())) << locker.error();
        ASSERT_TRUE(locker.exec("LOCK TABLES ARUTEBUF READ")) << locker.error();
        std::vector<std::string> waiting;
        const bool held = WaitFor([&] { return !(waiting = WaitingRoutingWrites()).empty(); }, 30000);
        KillReceiver();
        ASSERT_TRUE(locker.exec("UNLOCK TABLES")) << locker.error();
        ASSERT_TRUE(held) << "a routing write of the receiver waiting for the lock";
        ASSERT_TRUE(WaitFor([&] { return WaitingRoutingWrites().empty(); }, 30000)) << "the killed receiver's write landed";
    }
    StartReceiver();
    pause(20);
    StartMailServer();
    // A text held at the modem, the receiver killed meanwhile; the modem
    // confirms it once the next receiver has handed the driver its row again.
    const size_t heldBefore = Occurs(GsmLog(), "\nheld");
    ASSERT_EQ(kill(gsm_, SIGUSR2), 0);
    ASSERT_TRUE(WaitFor([&] { return Occurs(GsmLog(), "\nheld") > heldBefore; }, 120000)) << "a text at the modem";
    KillReceiver();
    StartReceiver();
    pause(10);
    ASSERT_EQ(kill(gsm_, SIGUSR2), 0);

    WaitFor([&] { return receipted + givenUp == kUnits * kEach; }, 150000);
    stop = true;
    for (std::thread& t : units) t.join();
    ASSERT_EQ(givenUp.load(), 0) << "alarms without a receipt";
    ASSERT_EQ(receipted.load(), kUnits * kEach);
    ASSERT_EQ(acked.load(), kUnits * kEach / 10);

    const int texts = kUnits * kEach / 10;
    const DWORD routing = GetTickCount();
    // Done when every alarm is mailed and texted and the routing buffer is
    // empty: a text whose answer was owed to a killed receiver keeps its row
    // until the router's guard time has run out and it has gone again.
    const bool all = WaitFor(
        [&] {
            return SoakAlarmsMailed() >= kUnits * kEach && Occurs(GsmLog(), "sms ") >= static_cast<size_t>(texts) &&
                   Count("ARUTEBUF") == 0;
        },
        600000);
    const double waited = (GetTickCount() - routing) / 1000.0;
    WaitFor([] { return false; }, 3000);
    int stored = 0, doubled = 0, lost = 0, mailedTwice = 0, unmailed = 0, textedTwice = 0, untexted = 0;
    const std::string gsm = GsmLog();
    for (int u = 1; u <= kUnits; ++u)
        for (int i = 0; i < kEach; ++i) {
            const int n = Count("ALARLIST", "szAlarmTxt = '" + name(u, i) + "'");
            stored += n;
            lost += n == 0;
            doubled += n > 1;
            const size_t m = MailsNaming(name(u, i));
            unmailed += m == 0;
            mailedTwice += m > 1;
            if (i % 10 == 5) {
                const size_t t = Occurs(gsm, name(u, i));
                untexted += t == 0;
                textedTwice += t > 1;
            }
        }
    const int ackedRows = Count("ALARLIST", "szAlarmTxt LIKE 'Soak %' AND AckState = 1 AND BrugInit = 'ZR-SC (Tech)'");
    // Each routing row booked once: one result for the mail of every alarm,
    // a second for the text of the texted ones, and none of them failed.
    std::map<std::string, int> booked;
    int failedBookings = 0;
    for (auto& r : db().rows("SELECT szEventTxt FROM EVENTLOG WHERE byEventType = 8 AND szEventTxt LIKE '%Soak u%'")) {
        const std::string& t = r[0];
        const size_t at = t.find("Soak u");
        if (t.find("Alarm sent to") != std::string::npos) ++booked[t.substr(at, 13)];
        else ++failedBookings;
    }
    int misbooked = 0;
    std::string misbookedNames;
    for (int u = 1; u <= kUnits; ++u)
        for (int i = 0; i < kEach; ++i)
            if (booked[name(u, i)] != (i % 10 == 5 ? 2 : 1)) {
                ++misbooked;
                misbookedNames += " " + name(u, i) + " (" + std::to_string(booked[name(u, i)]) + " bookings, texted " +
                                  std::to_string(Occurs(gsm, name(u, i))) + " times)";
            }
    std::printf("record: receipted %d, stored %d, lost %d, doubled %d, mails %zu (unmailed %d, twice %d), "
                "texts %zu (untexted %d, twice %d), acknowledgements applied %d of %d, alarms not booked once a "
                "row %d, failed bookings %d, routing done %.0f s after the burst\n",
                receipted.load(), stored, lost, doubled, AllMails("Soak "), unmailed, mailedTwice,
                Occurs(gsm, "sms "), untexted, textedTwice, ackedRows, acked.load(), misbooked, failedBookings, waited);
    EXPECT_TRUE(all) << "waited for " << kUnits * kEach << " mails and " << texts << " texts and no routing row left ("
                     << Count("ARUTEBUF") << " left)\n"
                     << Boxes();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(stored, kUnits * kEach);
    EXPECT_EQ(unmailed, 0);
    EXPECT_EQ(mailedTwice, 0);
    EXPECT_EQ(untexted, 0);
    EXPECT_EQ(ackedRows, kUnits * kEach / 10);
    EXPECT_EQ(misbooked, 0) << misbookedNames;
    EXPECT_EQ(failedBookings, 0);
    ShutDown();
}

}  // namespace
