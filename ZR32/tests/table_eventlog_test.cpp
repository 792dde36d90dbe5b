// The event journal and the event types through the record exports, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "EVENTLOG.h"
#include "EVENTTYP.h"
#include "RecordInterfaceTest.h"

namespace {

// A DateTimeText of 2024-05-06 and the given time of day.
void When(char* dt, int h, int m, int s = 0) {
    std::memset(dt, 0, 20);
    std::memcpy(dt, "2024", 4);
    std::memcpy(dt + 5, "05", 2);
    std::memcpy(dt + 8, "06", 2);
    std::snprintf(dt + 11, 3, "%02d", h);
    std::snprintf(dt + 14, 3, "%02d", m);
    std::snprintf(dt + 17, 3, "%02d", s);
}

EVENTLOG Event(int h, int m, const char* text, uint8_t type = 1) {
    EVENTLOG e{};
    e.byEventType = type;
    When(e.dtTidStemp, h, m);
    Put(e.szEventTxt, text);
    Put(e.szBrugInit, "JD");
    for (int i = 0; i < 9; ++i) e.byReserved[i] = static_cast<uint8_t>(i + 1);
    return e;
}

class Events : public RecordInterfaceTest {
protected:
    void SetUp() override {
        RecordInterfaceTest::SetUp();
        Empty({"EVENTLOG", "EVENTTYP"});
    }
    void TearDown() override {
        while (CMySQLEVENTLOG::Existing()) DbCloseC("EVENTLOG");
        while (CMySQLEVENTTYP::Existing()) DbCloseC("EVENTTYP");
        RecordInterfaceTest::TearDown();
    }
    // Texts of the get from the key time and every relative get after it.
    std::vector<std::string> ReadBack(int h, int m, short op, short* end) {
        char key[20];
        When(key, h, m);
        EVENTLOG e{};
        std::vector<std::string> got;
        for (short st = DbGetC("EVENTLOG", 0, key, 20, &e, sizeof e, op, 0); ; st = DbRelGetC("EVENTLOG", 0, &e, sizeof e, 6, 0)) {
            if (st != 0) {
                *end = st;
                return got;
            }
            got.push_back(std::string(e.dtTidStemp + 11) + " " + e.szEventTxt);
        }
    }
};

TEST_F(Events, ReadNewestFirstFromTheKeyTime) {
    // Programs open the journal, write one event and close it.
    for (EVENTLOG e : {Event(10, 0, "ten"), Event(12, 0, "twelve"), Event(11, 0, "eleven")}) {
        ASSERT_EQ(DbOpenC("EVENTLOG", 0), 0);
        ASSERT_EQ(DbInsertC("EVENTLOG", 0, &e, sizeof e), 0);
        ASSERT_EQ(DbCloseC("EVENTLOG"), 0);
    }
    ASSERT_EQ(DbOpenC("EVENTLOG", 0), 0);
    short end = 0;
    // The DbOp does not matter: 5 and 9 read alike.
    for (short op : {5, 9, 12}) {
        EXPECT_EQ(ReadBack(11, 30, op, &end), (std::vector<std::string>{"11 eleven", "10 ten"})) << op;
        EXPECT_EQ(end, 1);
    }
    EXPECT_EQ(ReadBack(9, 0, 5, &end), std::vector<std::string>{});
    EXPECT_EQ(end, 1);
    // The whole record comes back but for the reserved bytes, which are not read.
    char key[20];
    When(key, 12, 0);
    EVENTLOG e;
    std::memset(&e, 0, sizeof e);
    ASSERT_EQ(DbGetC("EVENTLOG", 0, key, 20, &e, sizeof e, 5, 0), 0);
    EVENTLOG want = Event(12, 0, "twelve");
    std::memset(want.byReserved, 0, sizeof want.byReserved);
    EXPECT_EQ(std::memcmp(&e, &want, sizeof e), 0);
    EXPECT_EQ(One("SELECT byReserved_8 FROM EVENTLOG WHERE szEventTxt = 'twelve'"), "9");
}

TEST_F(Events, EventsOfOneTimeStampGoTogether) {
    ASSERT_EQ(DbOpenC("EVENTLOG", 0), 0);
    EVENTLOG a = Event(10, 0, "It's \\ alpha"), b = Event(10, 0, "beta"), c = Event(9, 0, "older");
    const EVENTLOG before = a;
    for (EVENTLOG* e : {&a, &b, &c}) ASSERT_EQ(DbInsertC("EVENTLOG", 0, e, sizeof *e), 0);
    // The caller's record still holds the text it passed.
    EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
    short end = 0;
    EXPECT_EQ(ReadBack(10, 0, 5, &end), (std::vector<std::string>{"10 It's \\ alpha", "10 beta", "09 older"}));
    // An update rewrites every event of its time stamp (so the journal was built).
    EVENTLOG u = Event(10, 0, "changed", 7);
    ASSERT_EQ(DbUpdateC("EVENTLOG", 0, &u, sizeof u), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE szEventTxt = 'changed' AND byEventType = 7"), "2");
    EXPECT_EQ(DbUpdateC("EVENTLOG", 1, &u, sizeof u), 1);  // no condition: refused
    // Removing old events: a get, then a delete of the time stamp read.
    char key[20];
    When(key, 10, 30);
    EVENTLOG e{};
    ASSERT_EQ(DbGetC("EVENTLOG", 0, key, 20, &e, sizeof e, 11, 0), 0);
    ASSERT_EQ(DbDeleteC("EVENTLOG", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "1");
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "older");
}

TEST_F(Events, EventTypes) {
    ASSERT_EQ(DbOpenC("EVENTTYP", 0), 0);
    for (uint8_t t : {3, 1, 2}) {
        EVENTTYP r{};
        r.byEventType = t;
        std::snprintf(r.szEventTypeTxt, sizeof r.szEventTypeTxt, "Type '%d'", t);
        r.byReserved[5] = t;
        ASSERT_EQ(DbInsertC("EVENTTYP", 0, &r, sizeof r), 0);
    }
    EVENTTYP r{};
    uint8_t key = 9;
    EXPECT_EQ(DbGetC("EVENTTYP", 0, &key, 1, &r, sizeof r, 5, 0), 4);
    key = 2;
    ASSERT_EQ(DbGetC("EVENTTYP", 0, &key, 1, &r, sizeof r, 5, 0), 0);
    EXPECT_STREQ(r.szEventTypeTxt, "Type '2'");
    EXPECT_EQ(r.byReserved[5], 2);
    // First then next: from the highest type down.
    std::string seen;
    for (short st = DbRelGetC("EVENTTYP", 0, &r, sizeof r, 12, 0); st == 0; st = DbRelGetC("EVENTTYP", 0, &r, sizeof r, 6, 0)) {
        seen += std::to_string(r.byEventType);
    }
    EXPECT_EQ(seen, "321");
    EXPECT_EQ(DbRelGetC("EVENTTYP", 0, &r, sizeof r, 6, 0), 9);
    // Next with a key has no comparator: nothing is read.
    EXPECT_EQ(DbGetC("EVENTTYP", 0, &key, 1, &r, sizeof r, 6, 0), 4);
    // Update and delete by the type.
    ASSERT_EQ(DbGetC("EVENTTYP", 0, &key, 1, &r, sizeof r, 5, 0), 0);
    Put(r.szEventTypeTxt, "Renamed");
    ASSERT_EQ(DbUpdateC("EVENTTYP", 0, &r, sizeof r), 0);
    EXPECT_EQ(One("SELECT szEventTypeTxt FROM EVENTTYP WHERE byEventType = 2"), "Renamed");
    ASSERT_EQ(DbDeleteC("EVENTTYP", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTTYP"), "2");
    EXPECT_EQ(DbUpdateC("EVENTTYP", 1, &r, sizeof r), 1);
}

}  // namespace
