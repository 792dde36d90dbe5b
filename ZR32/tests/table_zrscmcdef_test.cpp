// The system-manager schedule table ZRSCMCDEF through the record exports,
// against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "RecordTest.h"
#include "ZRSCMCDEF.h"
#include "zrplatform/msgbox.h"

namespace {

using zrtest::Put;

// Runs the schedule table through the exported insert, get, update and delete calls and checks the
// answers against what the server then holds. Schedule builds a record whose content follows from
// its number and type; Upload empties the table and stores schedules 1 to n. A get positions the
// read, and DbRelGetC with DbOp 6 continues from there, so the two belong together in that order.
// In these tests status 0 is success, 9 means that no row was found or is left, and 1 is a call
// that was refused or failed.
void PutDate(char* dt, const char* y, const char* mo, const char* d, const char* h, const char* mi, const char* s) {
    // The zeros left at offsets 4, 7, 10, 13, 16 and 19 end the six parts, so each can be read as
    // a text of its own: dt + 17 gives "07".
    std::memset(dt, 0, 20);
    std::memcpy(dt, y, 4);
    std::memcpy(dt + 5, mo, 2);
    std::memcpy(dt + 8, d, 2);
    std::memcpy(dt + 11, h, 2);
    std::memcpy(dt + 14, mi, 2);
    std::memcpy(dt + 17, s, 2);
}

ZRSCMCDEF Schedule(uint8_t no, uint8_t type) {
    ZRSCMCDEF r{};
    r.byMCFNo = no;
    r.byMCFType = type;
    r.lSchCount = 3;
    Put(r.szSchName, "defrost 'a'");
    r.iStagger = -5;
    r.iEnable = 1;
    r.lSchId = 100000 + no;
    r.lDefInterval = -77;
    Put(r.szSchText, "text \\ 1");
    Put(r.szSchDesc, "second");
    PutDate(r.dtDefStartTime, "2012", "03", "04", "05", "06", "07");
    if (type == 5) {
        for (size_t i = 0; i < sizeof r.aHolidays; ++i) r.aHolidays[i] = static_cast<uint8_t>(i * 3);
        // NUL, apostrophe and backslash are the bytes that break a binary value pasted unescaped
        // into an SQL text, so both array patterns begin with them.
        r.aHolidays[0] = 0;
        r.aHolidays[1] = 0x27;
        r.aHolidays[2] = 0x5C;
        // A holiday list uses its two texts to the last byte.
        std::memset(r.szSchName, 'H', sizeof r.szSchName);
        std::memcpy(r.aSchRows, r.aHolidays, sizeof r.aHolidays);  // what a read gives back there
    } else {
        auto* e = reinterpret_cast<uint8_t*>(r.aSchRows);
        // aHolidays stays all zero for these types, and the comparison after a read expects it to
        // come back that way.
        for (size_t i = 0; i < sizeof r.aSchRows; ++i) e[i] = static_cast<uint8_t>(i + no);
        e[0] = 0;
        e[1] = 0x27;
        e[2] = 0x5C;
    }
    return r;
}

class Schedules : public zrtest::RecordTest {
protected:
    Schedules() : RecordTest({"ZRSCMCDEF"}) {}
    void Upload(int n) {
        ASSERT_EQ(DbDeleteC("ZRSCMCDEF", 0), 0);
        for (int i = 1; i <= n; ++i) {
            // The type is i % 3, so Upload(3) stores the pairs (1, 1), (2, 2) and (3, 0); the
            // reads by type depend on this.
            ZRSCMCDEF r = Schedule(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 3));
            ASSERT_EQ(DbInsertC("ZRSCMCDEF", 0, &r, sizeof r), 0);
        }
    }
};

TEST_F(Schedules, RecordsSurviveByteForByte) {
    for (uint8_t type : {0, 5, 6}) {
        SCOPED_TRACE(int(type));
        ZRSCMCDEF r = Schedule(static_cast<uint8_t>(10 + type), type);
        ASSERT_EQ(DbInsertC("ZRSCMCDEF", 0, &r, sizeof r), 0);
        ZRSCMCDEF back;
        // Zeroed first, so that a byte the read leaves alone compares as 0 and not as leftover
        // stack content.
        std::memset(&back, 0, sizeof back);
        unsigned char key[2] = {static_cast<unsigned char>(10 + type), type};
        // The whole record is filled, whatever length above 0 is passed.
        ASSERT_EQ(DbGetC("ZRSCMCDEF", 0, key, 2, &back, 110, 5, 0), 0);
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
        EXPECT_EQ(std::string(back.dtDefStartTime, 4), "2012");
        EXPECT_EQ(std::string(back.dtDefStartTime + 17), "07");
    }
    // A type above 6 is not stored; a stored row of such a type is not read.
    ZRSCMCDEF bad = Schedule(20, 7);
    EXPECT_EQ(DbInsertC("ZRSCMCDEF", 0, &bad, sizeof bad), 1);
    // Goes past the exports, since an insert refuses such a type. Number 16 is the type 6 record
    // stored by the loop (10 + 6).
    ASSERT_TRUE(Exec("UPDATE ZRSCMCDEF SET byMCFType = 9 WHERE byMCFNo = 16"));
    ZRSCMCDEF r{};
    unsigned char key[2] = {16, 9};
    EXPECT_EQ(DbGetC("ZRSCMCDEF", 0, key, 2, &r, sizeof r, 5, 0), 1);
    // The type has reached the record although the call answered 1, so a caller must go by the
    // status and not by the record.
    EXPECT_EQ(r.byMCFType, 9);
    // Numbers 10, 15 and 16; the refused number 20 left no row.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRSCMCDEF")[0][0], "3");
}

TEST_F(Schedules, UploadReadsAndTheEmptyingDelete) {
    Upload(3);
    ZRSCMCDEF r{};
    EXPECT_EQ(DbRelGetC("ZRSCMCDEF", 0, &r, sizeof r, 13, 0), 0);
    EXPECT_EQ(r.byMCFNo, 3);
    EXPECT_EQ(DbRelGetC("ZRSCMCDEF", 0, &r, sizeof r, 12, 0), 0);
    EXPECT_EQ(r.byMCFNo, 1);
    // Get greater-or-equal on key 0 from (n, 0) walks in ascending number.
    unsigned char key[2] = {2, 0};
    std::vector<int> seen;
    // Type 0 is the lowest second key part, so no row of number 2 is skipped: (2, 2) comes first,
    // then (3, 0).
    short st = DbGetC("ZRSCMCDEF", 0, key, 2, &r, sizeof r, 9, 0);
    while (st == 0) {
        seen.push_back(r.byMCFNo);
        st = DbRelGetC("ZRSCMCDEF", 0, &r, sizeof r, 6, 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(st, 9);
    // Key 1 by type, key 2 by number; the neighbour of key 2.
    unsigned char type0[1] = {0}, no1[1] = {1};
    // Schedule 3 is the one row of type 0, because 3 % 3 is 0.
    EXPECT_EQ(DbGetC("ZRSCMCDEF", 1, type0, 1, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(r.byMCFNo, 3);
    EXPECT_EQ(DbGetC("ZRSCMCDEF", 2, no1, 1, &r, sizeof r, 8, 0), 0);
    EXPECT_EQ(r.byMCFNo, 2);
    // A neighbour read yields a single row: the next step answers 9 although schedule 3 exists.
    EXPECT_EQ(DbRelGetC("ZRSCMCDEF", 2, &r, sizeof r, 6, 0), 9);
    // The key buffer is never written; without a record a key answers 1.
    EXPECT_EQ(DbGetC("ZRSCMCDEF", 2, no1, 1, nullptr, 0, 9, 0), 1);
    EXPECT_EQ(no1[0], 1);
    // With neither key nor record, DbOp 12 just tells whether the table has rows.
    EXPECT_EQ(DbGetC("ZRSCMCDEF", 2, nullptr, 0, nullptr, 0, 12, 0), 0);
    // Delete with any key number empties the table.
    EXPECT_EQ(DbDeleteC("ZRSCMCDEF", 2), 0);
    EXPECT_EQ(DbRelGetC("ZRSCMCDEF", 0, &r, sizeof r, 12, 0), 9);
}

TEST_F(Schedules, UpdateReplacesOneScheduleOrKeepsIt) {
    Upload(3);
    ZRSCMCDEF r = Schedule(2, 2);
    Put(r.szSchName, "changed");
    EXPECT_EQ(DbUpdateC("ZRSCMCDEF", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT byMCFNo, szSchName FROM ZRSCMCDEF ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1", "defrost 'a'"}, {"2", "changed"}, {"3", "defrost 'a'"}}));
    // An insert that fails leaves the old row.
    ASSERT_TRUE(Exec("ALTER TABLE ZRSCMCDEF ADD CONSTRAINT no_big_count CHECK (lSchCount < 1000)"));
    // Breaks the constraint that the stored rows, with a count of 3, satisfy. The update has to
    // answer 1, and the count of 3 read below shows that the old row survived.
    r.lSchCount = 5000;
    EXPECT_EQ(DbUpdateC("ZRSCMCDEF", 0, &r, sizeof r), 1);
    // r still holds 5000, so the constraint must go before the next update; otherwise that one
    // could fail for the count instead of the key number.
    ASSERT_TRUE(Exec("ALTER TABLE ZRSCMCDEF DROP CONSTRAINT no_big_count"));
    EXPECT_EQ(Rows("SELECT lSchCount, szSchName FROM ZRSCMCDEF WHERE byMCFNo = 2"),
              (std::vector<std::vector<std::string>>{{"3", "changed"}}));
    // Only key 0 names one schedule.
    EXPECT_EQ(DbUpdateC("ZRSCMCDEF", 1, &r, sizeof r), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRSCMCDEF")[0][0], "3");
}

TEST_F(Schedules, DeleteExAndAFailedDelete) {
    Upload(3);
    // The tail picks the row here, unlike the plain delete, which empties the table whatever the
    // key number.
    DbExRequest tail = Request("", "", 1, "where byMCFNo = 1");
    EXPECT_EQ(DbDeleteCEx("ZRSCMCDEF", 1, &tail), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRSCMCDEF")[0][0], "2");
    std::vector<std::string> boxes;
    // Collects the message box and answers IDOK in its place, so the failing delete can finish
    // without a user.
    auto old = zrm::set_message_box_handler([&](const zrm::MessageBoxRequest& m) {
        boxes.push_back(m.caption + ": " + m.text);
        return IDOK;
    });
    // With the table renamed away, the delete's statement fails on the server while the rows stay
    // intact for the count at the end.
    ASSERT_TRUE(Exec("RENAME TABLE ZRSCMCDEF TO ZRSCMCDEF_AWAY"));
    EXPECT_EQ(DbDeleteC("ZRSCMCDEF", 0), 1);
    ASSERT_TRUE(Exec("RENAME TABLE ZRSCMCDEF_AWAY TO ZRSCMCDEF"));
    // The handler refers to the local boxes and must not stay installed after this test returns.
    zrm::set_message_box_handler(std::move(old));
    EXPECT_EQ(boxes, (std::vector<std::string>{"plantfunc: Error in MCDEF select used in delete"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRSCMCDEF")[0][0], "2");
}

}  // namespace
