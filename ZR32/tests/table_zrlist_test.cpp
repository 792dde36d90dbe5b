// The log lists and their entries through the record exports, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "RecordInterfaceTest.h"
#include "ZRLIST.h"

namespace {

// Builds a list in memory whose first count entries are filled; the rest stay zero from the
// initializer, which the whole-record comparisons rely on. Mode 2 entries carry a text address,
// other modes a number. count must not exceed the 13 entries the tests use.
ZRLIST List(const char* name, uint8_t mode, int count) {
    ZRLIST r{};
    Put(r.szLogLstName, name);
    r.u_dbMode.byMode = mode;
    r.u_dbMode.byDbIdx = mode == 2 ? 0 : 1;
    // The apostrophes check that the title survives being put into an SQL statement.
    Put(r.szLogLstTitle, "Title of 'list'");
    r.byCnt = static_cast<uint8_t>(count);
    r.bAutoPrint = 1;
    for (int i = 0; i < count; ++i) {
        ZRLIST_ENTRY& e = r.entries[i];
        if (mode == 2) {
            // Addresses fall as the index rises: three entries give 001:020, 001:019, 001:018. A
            // read that sorts by address therefore visibly reverses them.
            std::snprintf(e.u_szZRASysAdr, sizeof e.u_szZRASysAdr, "001:%03d", 20 - i);
        } else {
            // Above 2147483647, so a signed 32-bit step on the way to the table or back would
            // change the value.
            e.u_uVirAddr = 4000000000u + static_cast<uint32_t>(i);
        }
        e.byLogType = 1;
        e.wLogNo = static_cast<uint16_t>(i + 1);
        Put(e.szZRCSysAdr, "C01");
        e.iBlockType = 2;
        e.iBlockNo = 3;
        e.iParNo = static_cast<int16_t>(100 + i);
        // Steps of one from -1.25 have exact float values, so they can be compared bit for bit.
        e.flOffset = -1.25f + static_cast<float>(i);
    }
    return r;
}

class LogLists : public RecordInterfaceTest {
protected:
    void SetUp() override {
        RecordInterfaceTest::SetUp();
        Empty({"ZRLIST_ZRLOGLST", "ZRLIST_ZRLOGLST_PARADR"});
        ASSERT_EQ(DbOpenC("ZRLIST", 0), 0);
    }
    // Closes until no table object exists, so an open left over from one test cannot reach the
    // next. This runs before the base class takes down its own part.
    void TearDown() override {
        while (CMySQLZRLOGLST::Existing()) DbCloseC("ZRLIST");
        RecordInterfaceTest::TearDown();
    }
    // Takes the mode through u_iMode although List sets only u_dbMode: the two are views of the
    // same bytes, and mode 2 with index 0 reads as 2.
    ZRLIST_KEY KeyOf(const ZRLIST& r) {
        ZRLIST_KEY k{};
        std::memcpy(k.szLogLstName, r.szLogLstName, sizeof k.szLogLstName);
        k.u_iMode = r.u_iMode;
        return k;
    }
};

TEST_F(LogLists, AListAndItsThirteenSideRows) {
    ZRLIST r = List("Cold rooms", 2, 3);
    ASSERT_EQ(DbInsertC("ZRLIST", 0, &r, sizeof r), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "1");
    // Thirteen rows for a list of three entries: the insert writes a side row for unused entries
    // too.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST_PARADR"), "13");
    EXPECT_EQ(One("SELECT GROUP_CONCAT(loop_index ORDER BY loop_index) FROM ZRLIST_ZRLOGLST_PARADR"),
              "0,1,2,3,4,5,6,7,8,9,10,11,12");
    ZRLIST_KEY k = KeyOf(r);
    ZRLIST got;
    // The 0xEE fill proves that the zeros in entries 3 to 12 come from the read and not from the
    // buffer.
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(DbGetC("ZRLIST", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
    // Entries 0 to 2 as written, offsets with their fractions; the others zero.
    EXPECT_EQ(std::memcmp(&got, &r, sizeof got), 0);
    EXPECT_EQ(+got.entries[1].flOffset, -0.25f);
    // A list of a mode that addresses nothing is not stored at all.
    ZRLIST bad = List("Bad", 5, 1);
    EXPECT_EQ(DbInsertC("ZRLIST", 0, &bad, sizeof bad), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "1");
    // Delete after a get-equal removes the list and all its side rows.
    ASSERT_EQ(DbGetC("ZRLIST", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
    // No key is passed here; the get just before decides which list goes.
    ASSERT_EQ(DbDeleteC("ZRLIST", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST_PARADR"), "0");
}

TEST_F(LogLists, ThirteenEntriesComeBackInTheirOrderAfterAnUpdate) {
    ZRLIST r = List("Full", 3, 13);
    ASSERT_EQ(DbInsertC("ZRLIST", 0, &r, sizeof r), 0);
    // Rewritten from the last entry to the first, the side rows still come back by their number.
    for (int i = 0; i < 13; ++i) r.entries[i].iParNo = static_cast<int16_t>(500 - i);
    r.entries[12].flOffset = 3.5f;
    Put(r.szLogLstTitle, "New title");
    ASSERT_EQ(DbUpdateC("ZRLIST", 0, &r, sizeof r), 0);
    ZRLIST_KEY k = KeyOf(r);
    ZRLIST got{};
    ASSERT_EQ(DbGetC("ZRLIST", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
    // Parameter numbers now run from 500 down to 488, so side rows sorted by that number would
    // fail this comparison.
    EXPECT_EQ(std::memcmp(&got, &r, sizeof got), 0);
    EXPECT_EQ(+got.entries[0].u_uVirAddr, 4000000000u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST_PARADR WHERE u_szZRASysAdr <> ''"), "0");
    EXPECT_EQ(DbUpdateC("ZRLIST", 1, &r, sizeof r), 1);  // no condition: refused
}

TEST_F(LogLists, WalksAndKeyOnlyReads) {
    for (const char* name : {"Beta", "Alpha", "Gamma"}) {
        ZRLIST r = List(name, 2, 1);
        ASSERT_EQ(DbInsertC("ZRLIST", 0, &r, sizeof r), 0);
    }
    // ">=" reads descending: from the greatest name down.
    ZRLIST_KEY k{};
    ZRLIST got{};
    std::string seen;
    // The zeroed key lies below every stored name, so the walk covers all three lists and stops at
    // the first nonzero status.
    for (short st = DbGetC("ZRLIST", 0, &k, sizeof k, &got, sizeof got, 9, 0); st == 0;
         st = DbRelGetC("ZRLIST", 0, &got, sizeof got, 6, 0)) {
        seen += got.szLogLstName[0];
        EXPECT_EQ(got.byCnt, 1);
        EXPECT_STREQ(got.entries[0].u_szZRASysAdr, "001:020");
    }
    EXPECT_EQ(seen, "GBA");
    // The keys alone: 59 then 58 with no record.
    ZRLIST_KEY kk{};
    ASSERT_EQ(DbGetC("ZRLIST", 0, &kk, sizeof kk, nullptr, 0, 59, 0), 0);
    EXPECT_STREQ(kk.szLogLstName, "Gamma");
    EXPECT_EQ(+kk.u_iMode, 2);
    // Continues from the row that 59 found and overwrites the same key buffer.
    ASSERT_EQ(DbGetC("ZRLIST", 0, &kk, sizeof kk, nullptr, 0, 58, 0), 0);
    EXPECT_STREQ(kk.szLogLstName, "Beta");
}

TEST_F(LogLists, ExReadSortsTheEntriesOfAGatewayList) {
    ZRLIST r = List("Print", 2, 3);  // addresses 001:020, 001:019, 001:018
    ASSERT_EQ(DbInsertC("ZRLIST", 0, &r, sizeof r), 0);
    DbExRequest req{};
    ZRLIST got{};
    EXPECT_EQ(DbGetCEx("ZRLIST", 0, nullptr, 0, &got, sizeof got, 5, 0, &req), 9);  // no tail flag
    req.iSqlMode = 1;
    // With no key given, this tail alone picks the list; its values match what List sets for mode
    // 2.
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  " where u_iMode =%d AND u_dbMode_byMode=%d AND u_dbMode_byDbIdx=%d AND bAutoPrint = %d LIMIT 1", 2,
                  2, 0, 1);
    ASSERT_EQ(DbGetCEx("ZRLIST", 0, nullptr, 0, &got, sizeof got, 5, 0, &req), 0);
    EXPECT_STREQ(got.entries[0].u_szZRASysAdr, "001:018");
    EXPECT_STREQ(got.entries[2].u_szZRASysAdr, "001:020");
    // 102 was stored with 001:018 as the third entry, so the sort moves whole entries and not just
    // their addresses.
    EXPECT_EQ(got.entries[0].iParNo, 102);
}

}  // namespace
