// The user tables BRUGER and ZRTBRUG with their rights rows, through the
// record exports against the real server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BRUGER.h"
#include "TableFixture.h"
#include "ZRTBRUG.h"

namespace {

using zrtest::Marked;
using zrtest::Put;
using zrtest::RowTexts;

BRUGER User(const char* init, const char* name, const char* password, int16_t rightBase = 0) {
    BRUGER r{};
    Put(r.szBrugNavn, name, sizeof r.szBrugNavn);
    Put(r.szBrugInit, init, sizeof r.szBrugInit);
    Put(r.szNglOrd, password, sizeof r.szNglOrd);
    for (int i = 0; i < kUserRightCount; ++i) r.iFktAutTb[i] = static_cast<int16_t>(rightBase + i % 2);
    r.iOpstart = 12;
    r.iUserLevel = 3;
    Put(r.szStartParm, "/auto", sizeof r.szStartParm);
    return r;
}

ZRTBRUG SignedOn(const BRUGER& u, const char* when) {
    ZRTBRUG r{};
    std::memcpy(r.szBrugNavn, u.szBrugNavn, sizeof r.szBrugNavn);
    std::memcpy(r.szBrugInit, u.szBrugInit, sizeof r.szBrugInit);
    // DateTimeText: year[5], then month, day, hour, minute, second [3] each.
    std::memcpy(r.dtLogon, when, 4);
    for (int f = 0; f < 5; ++f) std::memcpy(r.dtLogon + 5 + 3 * f, when + 5 + 3 * f, 2);
    std::memcpy(r.iFktAutTb, u.iFktAutTb, sizeof r.iFktAutTb);
    r.iOpstart = u.iOpstart;
    r.iUserLevel = u.iUserLevel;
    std::memcpy(r.szStartParm, u.szStartParm, sizeof r.szStartParm);
    return r;
}

class UserTables : public zrtest::TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        for (const char* side : {"BRUGER_iFktAuttb", "ZRTBRUG_iFktAutTb"}) {
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + side)) << db().error();
        }
        SetUpTables({"BRUGER", "ZRTBRUG"});
    }
    void Fill() {
        for (BRUGER u : {User("ab", "Anne B", "s3cr'1"), User("AB", "Arne B", "pw\\2", 10), User("cd", "Carl", "x")}) {
            ASSERT_EQ(DbInsertC("BRUGER", 0, &u, sizeof u), 0);
        }
    }
};

TEST_F(UserTables, BrugerGetCases) {
    Fill();
    struct Case {
        short op;
        const char* key;
        short status;
        const char* name;
        int16_t rightBase;
    };
    const Case cases[] = {
        {5, "ab", 0, "Anne B", 0},
        {5, "AB", 0, "Arne B", 10},  // initials differ by case only: two users
        {5, "Ab", 4, nullptr, 0},
        {5, "zz", 4, nullptr, 0},
        {9, "c", 0, "Carl", 0},  // the first row at or above the initials, with its own rights
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.key);
        char key[25] = {};
        Put(key, c.key, sizeof key);
        Marked<sizeof(BRUGER)> rec;
        ASSERT_EQ(DbGetC("BRUGER", 0, key, 25, rec.bytes, sizeof(BRUGER), c.op, 0), c.status);
        if (!c.name) {
            EXPECT_EQ(rec.bytes[0], 0xEE);
            continue;
        }
        const BRUGER& r = rec.As<BRUGER>();
        EXPECT_STREQ(r.szBrugNavn, c.name);
        for (int i = 0; i < kUserRightCount; ++i) ASSERT_EQ(+r.iFktAutTb[i], c.rightBase + i % 2) << i;
        EXPECT_EQ(+r.iOpstart, 12);
        EXPECT_STREQ(r.szStartParm, "/auto");
    }
    // A walk visits every user once.
    BRUGER r{};
    int n = 0;
    for (short st = DbRelGetC("BRUGER", 0, &r, sizeof r, 12, 0); st == 0; st = DbRelGetC("BRUGER", 0, &r, sizeof r, 6, 0)) {
        ++n;
        EXPECT_EQ(+r.iFktAutTb[1], std::string(r.szBrugInit) == "AB" ? 11 : 1);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(DbRelGetC("BRUGER", 0, &r, sizeof r, 6, 0), 9);
}

TEST_F(UserTables, RightsComeBackInFunctionOrder) {
    // 90 rights rows inserted out of order.
    ASSERT_TRUE(db().exec("INSERT INTO BRUGER VALUES ('Out of order', 'oo', 'p', 0, 0, '', '')"));
    std::string values;
    for (int k = 0; k < kUserRightCount; ++k) {
        const int i = (k * 37) % kUserRightCount;  // a permutation of 0..89
        values += std::string(values.empty() ? "" : ",") + "('oo'," + std::to_string(i) + "," +
                  std::to_string(1000 + i) + ")";
    }
    ASSERT_TRUE(db().exec("INSERT INTO BRUGER_iFktAuttb VALUES " + values));
    char key[9] = "oo";
    BRUGER r{};
    ASSERT_EQ(DbGetC("BRUGER", 0, key, 9, &r, sizeof r, 5, 0), 0);
    for (int i = 0; i < kUserRightCount; ++i) ASSERT_EQ(+r.iFktAutTb[i], 1000 + i) << i;
    // The same through the signed-on user's table.
    ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG VALUES ('Out of order', 'oo', '2012-03-04 05:06:07', 0, 0, '', '')"));
    ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG_iFktAutTb VALUES " + values));
    ZRTBRUG z{};
    ASSERT_EQ(DbRelGetC("ZRTBRUG", 0, &z, sizeof z, 12, 0), 0);
    for (int i = 0; i < kUserRightCount; ++i) ASSERT_EQ(z.iFktAutTb[i], 1000 + i) << i;
}

TEST_F(UserTables, BrugerWrites) {
    Fill();
    BRUGER dup = User("cd", "Again", "x");
    EXPECT_EQ(DbInsertC("BRUGER", 0, &dup, sizeof dup), 1);
    EXPECT_EQ(DbInsertC("BRUGER", 0, nullptr, 0), 1);
    // Update writes the row and its rights.
    BRUGER u = User("ab", "Anne Berg", "n'w\\pw");
    u.iFktAutTb[89] = 7;
    ASSERT_EQ(DbUpdateC("BRUGER", 0, &u, sizeof u), 0);
    EXPECT_EQ(Rows("SELECT szBrugNavn, szNglOrd FROM BRUGER WHERE szBrugInit = 'ab'"),
              (RowTexts{{"Anne Berg", "n'w\\pw"}}));
    EXPECT_EQ(Value("SELECT iFktAutTb FROM BRUGER_iFktAuttb WHERE szBrugInit = 'ab' AND loop_index = 89"), "7");
    EXPECT_EQ(Value("SELECT szBrugNavn FROM BRUGER WHERE szBrugInit = 'AB'"), "Arne B");
    ASSERT_EQ(DbUpdateC("BRUGER", 0, &u, sizeof u), 0);  // nothing changed: still saved
    // Initials of no stored user: 9; another key number: 1.
    BRUGER none = User("zz", "Nobody", "p");
    EXPECT_EQ(DbUpdateC("BRUGER", 0, &none, sizeof none), 9);
    EXPECT_EQ(DbUpdateC("BRUGER", 1, &u, sizeof u), 1);
    // A row the server refuses is the status of the save; the rights stay as they were.
    ASSERT_TRUE(db().exec("ALTER TABLE BRUGER ADD CONSTRAINT level_limit CHECK (iUserLevel < 100)"));
    BRUGER bad = u;
    bad.iUserLevel = 100;
    bad.iFktAutTb[89] = 8;
    EXPECT_EQ(DbUpdateC("BRUGER", 0, &bad, sizeof bad), 17);
    EXPECT_EQ(Value("SELECT iFktAutTb FROM BRUGER_iFktAuttb WHERE szBrugInit = 'ab' AND loop_index = 89"), "7");
    ASSERT_TRUE(db().exec("ALTER TABLE BRUGER DROP CONSTRAINT level_limit"));
    // Delete after a get-equal removes the user and the 90 rights rows, of that user only.
    char key[9] = "AB";
    BRUGER r{};
    ASSERT_EQ(DbGetC("BRUGER", 0, key, 9, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("BRUGER", 0), 0);
    EXPECT_EQ(Rows("SELECT szBrugInit, COUNT(*) FROM BRUGER_iFktAuttb GROUP BY szBrugInit ORDER BY 1"),
              (RowTexts{{"ab", "90"}, {"cd", "90"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM BRUGER"), "2");
    EXPECT_EQ(DbDeleteC("BRUGER", 3), 1);
}

TEST_F(UserTables, PasswordsNeverTraced) {
    BRUGER u = User("pw", "Secret", "Xq7'Zk");
    ASSERT_EQ(DbInsertC("BRUGER", 0, &u, sizeof u), 0);
    EXPECT_EQ(DbInsertC("BRUGER", 0, &u, sizeof u), 1);  // the failed insert is traced
    Put(u.szNglOrd, "Yw8\\Lm", sizeof u.szNglOrd);
    ASSERT_EQ(DbUpdateC("BRUGER", 0, &u, sizeof u), 0);
    EXPECT_TRUE(Traced("szNglOrd = '*****'"));
    EXPECT_TRUE(Traced("'Secret','pw','*****',"));
    EXPECT_FALSE(Traced("Xq7"));
    EXPECT_FALSE(Traced("Yw8"));
    char key[9] = "pw";
    BRUGER r{};
    ASSERT_EQ(DbGetC("BRUGER", 0, key, 9, &r, sizeof r, 5, 0), 0);
    EXPECT_STREQ(r.szNglOrd, "Yw8\\Lm");
}

TEST_F(UserTables, SignedOnUser) {
    ZRTBRUG probe{};
    // Is anybody signed on? Not yet.
    EXPECT_EQ(DbRelGetC("ZRTBRUG", 0, nullptr, 0, 12, 0), 1);
    EXPECT_EQ(DbRelGetC("ZRTBRUG", 0, &probe, 0, 12, 0), 1);
    EXPECT_EQ(DbRelGetC("ZRTBRUG", 0, &probe, sizeof probe, 12, 0), 9);
    BRUGER u = User("ab", "Anne B", "pw", 0);
    u.iFktAutTb[42] = 1;
    u.iFktAutTb[43] = 0;
    ZRTBRUG in = SignedOn(u, "2012-03-04 05:06:07");
    std::memcpy(in.szDummy, "'\\\xFF", 4);
    ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &in, sizeof in), 0);
    EXPECT_EQ(Value("SELECT dtLogon FROM ZRTBRUG"), "2012-03-04 05:06:07");
    EXPECT_EQ(DbRelGetC("ZRTBRUG", 0, nullptr, 0, 12, 0), 0);
    // The first row is the signed-on user; the right of function n is loop_index n.
    ZRTBRUG out{};
    ASSERT_EQ(DbRelGetC("ZRTBRUG", 0, &out, sizeof out, 12, 0), 0);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    EXPECT_EQ(out.iFktAutTb[42], 1);
    EXPECT_EQ(out.iFktAutTb[43], 0);
    EXPECT_EQ(DbRelGetC("ZRTBRUG", 0, &out, sizeof out, 6, 0), 9);
    // A get with the key finds the row; without a row it answers 9, not 4.
    char key[9] = "ab";
    ASSERT_EQ(DbGetC("ZRTBRUG", 0, key, 9, &out, sizeof out, 5, 0), 0);
    char absent[9] = "zz";
    EXPECT_EQ(DbGetC("ZRTBRUG", 0, absent, 9, &out, sizeof out, 5, 0), 9);
    // Update does nothing.
    ZRTBRUG changed = in;
    changed.iUserLevel = 99;
    EXPECT_EQ(DbUpdateC("ZRTBRUG", 0, &changed, sizeof changed), 0);
    EXPECT_EQ(Value("SELECT iUserLevel FROM ZRTBRUG"), "3");
    // Fewer than 90 rights rows: the get fails (the row stays kept).
    ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb WHERE loop_index = 89"));
    EXPECT_EQ(DbGetC("ZRTBRUG", 0, key, 9, &out, sizeof out, 5, 0), 1);
    // Delete after a get removes the row and its rights rows.
    ASSERT_EQ(DbDeleteC("ZRTBRUG", 0), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTBRUG"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZRTBRUG_iFktAutTb"), "0");
    EXPECT_EQ(DbDeleteC("ZRTBRUG", 3), 1);  // nothing kept under key 3
    EXPECT_EQ(DbInsertC("ZRTBRUG", 0, nullptr, 0), 1);
}

TEST_F(UserTables, RoundTripAtLimits) {
    BRUGER in{};
    std::memcpy(in.szBrugNavn, "'\\\x80\xFF\"%_;--/*'\\\\''\xE6\xF8\xE5\\", 20);
    std::memcpy(in.szBrugInit, "'\\\xE6\xFF\\''\\", 8);
    std::memcpy(in.szNglOrd, "'\\'\\\xFF\\", 6);
    for (int i = 0; i < kUserRightCount; ++i) in.iFktAutTb[i] = static_cast<int16_t>(i % 2 ? -32768 : 32767);
    in.iOpstart = -1;
    in.iUserLevel = 32767;
    std::memset(in.szStartParm, '\'', 15);
    in.szStartParm[15] = '\\';
    std::memset(in.szDummy, '\x80', 16);
    in.szDummy[16] = '\\';
    ASSERT_EQ(DbInsertC("BRUGER", 0, &in, sizeof in), 0);
    BRUGER out{};
    char key[9];
    std::memcpy(key, in.szBrugInit, 9);
    ASSERT_EQ(DbGetC("BRUGER", 0, key, 9, &out, sizeof out, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

}  // namespace
