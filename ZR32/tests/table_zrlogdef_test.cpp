// The first-generation log definitions and collection state through the
// record exports, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "RecordInterfaceTest.h"
#include "ZRLOGCOL.h"
#include "ZRLOGDEF.h"

namespace {

ZRLOGDEF DefHead(const char* adr, uint16_t logNo, const char* name, int32_t collect = 0) {
    ZRLOGDEF r{};
    Put(r.szZRASysAdr, adr);
    r.wLogNo = logNo;
    r.byLogType = 1;
    Put(r.u_StmDat.szZRCSysAdr, "C07");
    r.u_StmDat.lTimeToCollect = collect;
    Put(r.u_StmDat.szZRAIdCode, "GW-ID");
    Put(r.u_StmDat.szLogName, name);
    Put(r.u_StmDat.szZRCId, "CTRL");
    r.u_StmDat.iUSType = -3;
    r.u_StmDat.wLogInterval = 900;
    r.u_StmDat.lZRALogPeriod = 86400;
    r.u_StmDat.lDiskPeriod = 604800;
    r.u_StmDat.bFoodSafety = 1;
    r.u_StmDat.fDummy = 1;
    r.u_StmDat.fStarted = 1;
    r.u_StmDat.fReserved = 0x2A;
    r.byReserved1 = 1;
    r.byReserved2 = 2;
    r.byReserved3 = 3;
    return r;
}

ZRLOGDEF DefParameter(const char* adr, uint16_t logNo, int16_t parNo) {
    ZRLOGDEF r{};
    r.byRecType = 1;
    Put(r.szZRASysAdr, adr);
    r.wLogNo = logNo;
    r.byLogType = 1;
    r.iBlockType = 2;
    r.iBlockNo = 5;
    r.iParNo = parNo;
    r.u_ParDat.iParType = 11;
    r.byReserved3 = 9;
    return r;
}

ZRLOGDEF_KEY0 Key0(const ZRLOGDEF& r) {
    ZRLOGDEF_KEY0 k{};
    std::memcpy(k.szZRASysAdr, r.szZRASysAdr, 8);
    k.byLogType = r.byLogType;
    k.wLogNo = r.wLogNo;
    k.iBlockType = r.iBlockType;
    k.iBlockNo = r.iBlockNo;
    k.iParNo = r.iParNo;
    k.byRecType = r.byRecType;
    return k;
}

ZRLOGCOL Col(const char* adr, int32_t next) {
    ZRLOGCOL r{};
    Put(r.szZRASysAdr, adr);
    for (int i = 0; i < 680; ++i) r.lTimeToCollect[i] = static_cast<uint8_t>(i * 7);  // 0x00, 0x27, 0x5C among them
    r.lNextTimeToCollect = next;
    r.fColRetryCnt = 100;
    r.fAlarmReported = 1;
    r.lCheckTime = -5;
    for (int i = 0; i < 20; ++i) r.byReserved[i] = static_cast<uint8_t>(0x5C - i);
    return r;
}

class LogDefinitions : public RecordInterfaceTest {
protected:
    void SetUp() override {
        RecordInterfaceTest::SetUp();
        Empty({"ZRLOGDEF", "ZRA61LOG", "ZRLOGCOL"});
        ASSERT_EQ(DbOpenC("ZRLOGDEF", 0), 0);
        ASSERT_EQ(DbOpenC("ZRLOGCOL", 0), 0);
    }
    void TearDown() override {
        while (CMYSQLZRLOGDEF::Existing()) DbCloseC("ZRLOGDEF");
        while (CMySQLZRLOGCOL::Existing()) DbCloseC("ZRLOGCOL");
        RecordInterfaceTest::TearDown();
    }
    // Log 1 of 001:001 with parameters 1..3, log 2 of 001:002 with parameter 1.
    void Fill() {
        ZRLOGDEF rows[] = {DefHead("001:001", 1, "Freezer", 5000), DefParameter("001:001", 1, 1),
                           DefParameter("001:001", 1, 2), DefParameter("001:001", 1, 3),
                           DefHead("001:002", 2, "Chiller"), DefParameter("001:002", 2, 1)};
        for (ZRLOGDEF& r : rows) ASSERT_EQ(DbInsertC("ZRLOGDEF", 0, &r, sizeof r), 0);
    }
};

TEST_F(LogDefinitions, RowsComeBackAsWritten) {
    ZRLOGDEF h = DefHead("001:001", 1, "Cold\troom 'A'\n"), p = DefParameter("001:001", 1, 1);
    ASSERT_EQ(DbInsertC("ZRLOGDEF", 0, &h, sizeof h), 0);
    ASSERT_EQ(DbInsertC("ZRLOGDEF", 0, &p, sizeof p), 0);
    // An existing key is an error: no IGNORE here.
    EXPECT_NE(DbInsertC("ZRLOGDEF", 0, &p, sizeof p), 0);
    // The log name enters with blanks for its tab, apostrophe and line feed.
    Put(h.u_StmDat.szLogName, "Cold room  A  ");
    for (const ZRLOGDEF* want : {&h, &p}) {
        ZRLOGDEF_KEY0 k = Key0(*want);
        ZRLOGDEF got;
        std::memset(&got, 0, sizeof got);
        ASSERT_EQ(DbGetC("ZRLOGDEF", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
        EXPECT_EQ(std::memcmp(&got, want, sizeof got), 0) << int(want->byRecType);
    }
    // ZRA61LOG is served by the same class, as a table of its own.
    ASSERT_EQ(DbInsertC("ZRA61LOG", 0, &p, sizeof p), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRA61LOG"), "1");
    // A parameter row's update keeps its block number and writes the reserved bytes.
    p.byReserved1 = 77;
    ASSERT_EQ(DbUpdateC("ZRLOGDEF", 0, &p, sizeof p), 0);
    EXPECT_EQ(One("SELECT CONCAT(iBlockNo, ',', byReserved1, ',', u_ParDat_iParType) FROM ZRLOGDEF WHERE byRecType = 1"),
              "5,77,11");
    EXPECT_EQ(DbUpdateC("ZRLOGDEF", 4, &p, sizeof p), 1);
}

TEST_F(LogDefinitions, GetsByDbOp) {
    struct Case {
        short keyNo, op;
        int16_t parNo;
        short status;
        std::vector<int> walk;  // parameter numbers of log 1
        bool allBelow = false, allAbove = false;  // a key below or above every field of log 1's parameters
    };
    Fill();
    const Case cases[] = {
        {0, 5, 2, 0, {2}},
        {0, 5, 9, 4, {}},         // get equal of an absent key: 4
        {0, 9, 9, 9, {}},         // others: 9
        {0, 9, 2, 0, {2, 3}},     // ascending from the key
        {0, 11, 2, 0, {2, 1}},    // descending
        {0, 12, 0, 0, {3, 2, 1}, true},         // "<": every field below the key's, descending
        {0, 13, 0, 0, {1, 2, 3}, false, true},  // ">": every field above the key's, ascending
        {0, 8, 1, 0, {2}},        // neighbour above
        {0, 10, 3, 0, {2}},       // neighbour below
        {0, 61, 1, 9, {}},        // no comparator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " par " << c.parNo);
        ZRLOGDEF_KEY0 k = Key0(DefParameter("001:001", 1, c.parNo));
        if (c.allBelow) k = {"001:002", 2, 2, 3, 6, 9, 2};
        if (c.allAbove) k = {"001:000", 0, 0, 1, 4, 0, 0};
        ZRLOGDEF r{};
        short st = DbGetC("ZRLOGDEF", 0, &k, sizeof k, &r, sizeof r, c.op, 0);
        EXPECT_EQ(st, c.status);
        std::vector<int> got;
        while (st == 0 && r.wLogNo == 1 && r.byRecType == 1) {
            got.push_back(r.iParNo);
            if (c.op == 8 || c.op == 10) break;
            st = DbRelGetC("ZRLOGDEF", 0, &r, sizeof r, 6, 0);
        }
        EXPECT_EQ(got, c.walk);
    }
    // Histdef's test for an empty table: RelGet 12 without a record.
    EXPECT_EQ(DbRelGetC("ZRLOGDEF", 0, nullptr, 0, 12, 0), 0);
    // Key 3 gives back log type and collection time and leaves the row type.
    ZRLOGDEF_KEY3 k3{1, 6000, 0xEE};
    ZRLOGDEF r{};
    ASSERT_EQ(DbGetC("ZRLOGDEF", 3, &k3, sizeof k3, &r, sizeof r, 11, 0), 0);
    EXPECT_EQ(+k3.lTimeToCollect, 5000);
    EXPECT_EQ(k3.byRecType, 0xEE);
}

TEST_F(LogDefinitions, ZrmSetupStopsCollectionThroughExReadsAndUpdates) {
    Fill();
    DbExRequest req{};
    std::strcpy(req.szSqlTail, "where byRecType = 0 and u_StmDat_lTimeToCollect > 0");
    ZRLOGDEF r{};
    short st = DbGetCEx("ZRLOGDEF", 0, nullptr, 0, &r, sizeof r, 5, 0, &req);
    EXPECT_EQ(req.iSqlMode, 1);
    int n = 0;
    while (st == 0) {
        r.u_StmDat.lTimeToCollect = 0;
        r.u_StmDat.fStarted = 0;
        ASSERT_EQ(DbUpdateC("ZRLOGDEF", 0, &r, sizeof r), 0);
        ++n;
        st = DbRelGetC("ZRLOGDEF", 0, &r, sizeof r, 0, 0);
    }
    EXPECT_EQ(n, 1);
    EXPECT_EQ(st, 9);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOGDEF WHERE u_StmDat_lTimeToCollect > 0"), "0");
    EXPECT_EQ(One("SELECT u_StmDat_fStarted FROM ZRLOGDEF WHERE byRecType = 0 AND wLogNo = 1"), "0");
    // Delete of the row read; without a kept row 9; by a key with no condition 1.
    ZRLOGDEF_KEY0 k = Key0(DefParameter("001:002", 2, 1));
    ASSERT_EQ(DbGetC("ZRLOGDEF", 0, &k, sizeof k, &r, sizeof r, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZRLOGDEF", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOGDEF"), "5");
    EXPECT_EQ(DbDeleteC("ZRLOGDEF", 2), 9);
    EXPECT_EQ(DbDeleteC("ZRLOGDEF", 7), 1);
    DbExRequest del{};
    std::strcpy(del.szSqlTail, "where wLogNo = 1");
    ASSERT_EQ(DbDeleteCEx("ZRLOGDEF", 0, &del), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOGDEF"), "1");
}

TEST_F(LogDefinitions, CollectionState) {
    ZRLOGCOL a = Col("001:001", 300), b = Col("001:002", 200), c = Col("001:003", 300);
    for (ZRLOGCOL* r : {&a, &b, &c}) ASSERT_EQ(DbInsertC("ZRLOGCOL", 0, r, sizeof *r), 0);
    EXPECT_EQ(DbInsertC("ZRLOGCOL", 0, &a, sizeof a), 1);  // one row per gateway
    // Every byte of the two arrays comes back, and the whole address goes into the key.
    char key[8] = "001:001";
    ZRLOGCOL got;
    std::memset(&got, 0xEE, sizeof got);
    char shortKey[8] = {};
    std::memcpy(shortKey, "001:001", 7);
    ASSERT_EQ(DbGetC("ZRLOGCOL", 0, shortKey, 4, &got, sizeof got, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&got, &a, sizeof a), 0);
    EXPECT_STREQ(shortKey, key);
    // Key 1 neighbour: the first row at or beyond (300, 001:001) that differs from it.
    ZRLOGCOL_KEY1 k1{300, "001:001"};
    ASSERT_EQ(DbGetC("ZRLOGCOL", 1, &k1, sizeof k1, &got, sizeof got, 8, 0), 0);
    EXPECT_STREQ(got.szZRASysAdr, "001:003");
    EXPECT_EQ(DbRelGetC("ZRLOGCOL", 1, &got, sizeof got, 6, 0), 9);
    // An Ex read, walked with DbOp 0.
    DbExRequest req{};
    std::strcpy(req.szSqlTail, "where lNextTimeToCollect > 0 ORDER BY szZRASysAdr");
    std::string seen;
    for (short st = DbGetCEx("ZRLOGCOL", 0, nullptr, 0, &got, sizeof got, 5, 0, &req); st == 0;
         st = DbRelGetC("ZRLOGCOL", 0, &got, sizeof got, 0, 0)) {
        seen += got.szZRASysAdr[6];
    }
    EXPECT_EQ(seen, "123");
    // Update by key 1, delete of the row read.
    b.lTimeToCollect[0] = 0xFF;
    ASSERT_EQ(DbUpdateC("ZRLOGCOL", 1, &b, sizeof b), 0);
    ASSERT_EQ(DbGetC("ZRLOGCOL", 0, b.szZRASysAdr, 8, &got, sizeof got, 5, 0), 0);
    EXPECT_EQ(got.lTimeToCollect[0], 0xFF);
    ASSERT_EQ(DbDeleteC("ZRLOGCOL", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOGCOL"), "2");
    EXPECT_EQ(DbUpdateC("ZRLOGCOL", 2, &b, sizeof b), 1);
}

}  // namespace
