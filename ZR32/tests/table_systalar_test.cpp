// The system alarms served through the record exports in server mode 0,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AlarmTableTest.h"
#include "SYSTALAR.h"

using namespace alarmtest;

namespace {

constexpr short kLen = sizeof(SYSTALAR);

SYSTALAR Make(const char* when, const char* no, const std::string& text) {
    SYSTALAR r{};
    PutTime(r.dtAOpsTid, when);
    Put(r.szEventNo, no);
    Put(r.szEventTxt, text);
    Put(r.szEventTypeTxt, std::string(20, '?'));
    return r;
}

class SystAlar : public RecordTableTest {
protected:
    std::vector<const char*> RecordNames() const override { return {"SYSTALAR"}; }
    std::vector<const char*> SqlTables() const override { return {"SYSTALAR"}; }
    void Fill() {
        for (SYSTALAR r : {Make("2024-05-01 10:00:00", "02", "b"), Make("2024-05-01 09:00:00", "01", "a"),
                           Make("2024-05-01 11:00:00", "03", "c"), Make("2024-05-01 10:00:00", "04", "d")}) {
            ASSERT_EQ(DbInsertC("SYSTALAR", 0, &r, kLen), 0);
        }
    }
    std::string Walk(short first, short then) {
        SYSTALAR r{};
        std::string seen;
        short st = DbRelGetC("SYSTALAR", 0, &r, kLen, first, 0);
        for (; st == 0; st = DbRelGetC("SYSTALAR", 0, &r, kLen, then, 0)) seen += r.szEventNo + std::string(" ");
        EXPECT_EQ(st, 9);
        return seen;
    }
};

TEST_F(SystAlar, ListsAndAccepts) {
    Fill();
    EXPECT_EQ(Walk(13, 7), "03 02 04 01 ");  // newest first
    EXPECT_EQ(Walk(12, 6).substr(0, 3), "01 ");  // oldest first
    EXPECT_EQ(Walk(12, 6).substr(9), "03 ");
    // Counting at start: first then next without a record.
    short st = DbRelGetC("SYSTALAR", 0, nullptr, 0, 12, 0);
    int n = 0;
    for (; st == 0; st = DbRelGetC("SYSTALAR", 0, nullptr, 0, 6, 0)) ++n;
    EXPECT_EQ(n, 4);
    // Get-equal of an absent time: 4; at or after it: 9.
    SYSTALAR r{};
    char key[20];
    PutTime(key, "2024-05-02 00:00:00");
    EXPECT_EQ(DbGetC("SYSTALAR", 0, key, 20, &r, kLen, 5, 0), 4);
    EXPECT_EQ(DbGetC("SYSTALAR", 0, key, 20, &r, kLen, 9, 0), 9);
    // Before the key: the oldest row first.
    EXPECT_EQ(DbGetC("SYSTALAR", 0, key, 20, &r, kLen, 10, 0), 0);
    EXPECT_STREQ(r.szEventNo, "01");
    // Accepting one of two events of the same time deletes one of them.
    PutTime(key, "2024-05-01 10:00:00");
    ASSERT_EQ(DbGetC("SYSTALAR", 0, key, 20, &r, kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("SYSTALAR", 0), 0);
    EXPECT_EQ(Count("SYSTALAR", "WHERE dtAOpsTid = '2024-05-01 10:00:00'"), 1);
    EXPECT_NE(DbDeleteC("SYSTALAR", 3), 0);  // nothing kept: nothing deleted
    EXPECT_EQ(Count("SYSTALAR"), 3);
    // Update is not the table's: nothing changes.
    SYSTALAR changed = Make("2024-05-01 09:00:00", "99", "changed");
    EXPECT_EQ(DbUpdateC("SYSTALAR", 0, &changed, kLen), 0);
    EXPECT_EQ(Count("SYSTALAR", "WHERE szEventNo = '99'"), 0);
}

TEST_F(SystAlar, EventTextsRoundTrip) {
    std::string longText(132, 'x');
    longText.replace(0, 11, "it's a \\ 'x");
    std::vector<std::string> texts = HostileTexts();
    texts.push_back(longText);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(db().exec("DELETE FROM SYSTALAR"));
        SYSTALAR in = Make("2024-05-01 10:00:00", "07", text);
        Put(in.szReserved, text);
        SYSTALAR sent = in;
        ASSERT_EQ(DbInsertC("SYSTALAR", 0, &sent, kLen), 0);
        Marked<SYSTALAR> out;
        ASSERT_EQ(DbGetC("SYSTALAR", 0, in.dtAOpsTid, 20, out.bytes, kLen, 5, 0), 0);
        EXPECT_EQ(std::memcmp(out.bytes, &in, kLen), 0);
    }
}

}  // namespace
