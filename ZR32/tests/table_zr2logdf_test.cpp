// The second-generation log definition table through the record exports in
// server mode 0, against the real server.
#include <cstring>
#include <string>
#include <vector>

#include "ZR2LOGDF.h"
#include "Zr2LogTest.h"

namespace {

using namespace zr2logtest;

constexpr int kLen = sizeof(ZR2LOGDF);
const uint8_t kHostile[] = {0x00, 0x27, 0x5C, 0x22, 0x1A, 0x0A, 0x0D, 0xFF, 0x00, 0x27};

ZR2LOGDF Head(uint32_t unit, uint16_t grp, int16_t usType = 36) {
    ZR2LOGDF r{};
    r.byRecType = 0;
    r.uVirAddr = unit;
    r.wSMDid = 4;
    r.wLogGrp = grp;
    r.wGrpCid = 77;
    r.byLogType = 2;
    r.UniqueId = -5;
    r.u_StmDat.wLogDid = 9;
    r.u_StmDat.lTimeToCollect = 500 + grp;
    PutWide(r.u_StmDat.szSiteName, 33, "Site 'north'");
    PutWide(r.u_StmDat.szDeviceName, 17, "Device name 16 c");
    PutWide(r.u_StmDat.szLogGrpName, 33, "Cabinet\\1");
    std::memcpy(r.u_StmDat.szZRCId, "ZRC-13-chars!", 13);
    r.u_StmDat.iUSType = usType;
    r.u_StmDat.lLogInterval = 300;
    r.u_StmDat.wLogPeriod = 48;
    r.u_StmDat.lDiskPeriod = 90;
    r.u_StmDat.bFoodSafety = 1;
    r.u_StmDat.fReserved = 0x55;
    r.u_StmDat.fStarted = 1;
    r.u_StmDat.lCheckSum = -123456789;
    std::memcpy(r.byReserved, kHostile, sizeof kHostile);
    return r;
}

ZR2LOGDF Point(uint32_t unit, uint16_t grp, uint16_t prob) {
    ZR2LOGDF r{};
    r.byRecType = 1;
    r.uVirAddr = unit;
    r.wLogGrp = grp;
    r.wLogProb = prob;
    r.wCid = 100 + prob;
    r.wVid = 200 + prob;
    r.byLogType = 2;
    for (int i = 0; i < 60; ++i) r.byTBD[i] = static_cast<uint8_t>(i * 7 + prob);
    std::memcpy(r.byTBD + 20, kHostile, sizeof kHostile);
    r.byReserved[26] = 0x5C;
    return r;
}

class Zr2LogDfTable : public Zr2LogTest {
protected:
    std::vector<const char*> Tables() const override { return {"ZR2LOGDF"}; }
    void CloseAll() override {
        while (CMySQLZR2LOGDF::Existing()) DbCloseC("ZR2LOGDF");
    }
    // Unit 12: heads of groups 1 and 2, points 1 and 2 of group 1, point 1
    // of group 2; unit 13: the head of group 1 and its point 1.
    void Fill() {
        std::vector<ZR2LOGDF> rows = {Head(13, 1, 20), Point(13, 1, 1), Point(12, 2, 1), Head(12, 2),
                                      Point(12, 1, 2), Point(12, 1, 1), Head(12, 1)};
        for (ZR2LOGDF& r : rows) ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &r, kLen), 0);
    }
    // "unit.group.point.rectype" of a record.
    static std::string Id(const ZR2LOGDF& r) {
        return std::to_string(r.uVirAddr) + "." + std::to_string(r.wLogGrp) + "." + std::to_string(r.wLogProb) + "." +
               std::to_string(r.byRecType);
    }
    std::vector<std::string> Walk(short st, ZR2LOGDF& got, int keyNo) {
        std::vector<std::string> seen;
        while (st == 0) {
            seen.push_back(Id(got));
            st = DbRelGetC("ZR2LOGDF", keyNo, &got, kLen, 6, 0);
        }
        last_status_ = st;
        return seen;
    }
    short last_status_ = 0;
};

TEST_F(Zr2LogDfTable, HeadAndPointRowsSurviveByteForByte) {
    ZR2LOGDF h = Head(12, 1);
    ZR2LOGDF p = Point(12, 1, 1);
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &h, kLen), 0);
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &p, kLen), 0);
    for (const ZR2LOGDF* r : {&h, &p}) {
        SCOPED_TRACE(r->byRecType ? "point" : "head");
        ZR2LOGDF_KEY0 k{r->uVirAddr, r->byLogType, r->wLogGrp, r->wLogProb, r->byRecType};
        ZR2LOGDF got;
        std::memset(&got, 0xEE, sizeof got);
        ASSERT_EQ(DbGetC("ZR2LOGDF", 0, &k, 10, &got, kLen, 5, 0), 0);
        if (r->byRecType) {
            // The point data and the reserved bytes; the head's other bytes are not the row's.
            EXPECT_EQ(std::memcmp(&got, r, 82), 0);
            EXPECT_EQ(std::memcmp(got.byReserved, r->byReserved, 27), 0);
        } else {
            EXPECT_EQ(std::memcmp(&got, r, sizeof got), 0);
            EXPECT_EQ(Narrow(got.u_StmDat.szDeviceName, 17), "Device name 16 c");
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(&got)[224], 0xD5);
        }
    }
    // A point row carries zeros and blanks in the head's columns.
    EXPECT_EQ(Query("SELECT u_StmDat_wLogDid, u_StmDat_szSiteName, u_StmDat_iUSType, u_StmDat_fStarted FROM ZR2LOGDF "
                    "WHERE byRecType = 1"),
              (Rows{{"0", " ", "0", "0"}}));
    EXPECT_EQ(Value("SELECT LENGTH(byTBD) FROM ZR2LOGDF WHERE byRecType = 0"), "0");

    // An update of the point data.
    for (int i = 0; i < 60; ++i) p.byTBD[i] = static_cast<uint8_t>(255 - i);
    std::memcpy(p.byTBD, kHostile, sizeof kHostile);
    ASSERT_EQ(DbUpdateC("ZR2LOGDF", 0, &p, kLen), 0);
    ZR2LOGDF_KEY1 k1{12, 1, 1, 1};
    ZR2LOGDF got{};
    ASSERT_EQ(DbGetC("ZR2LOGDF", 1, &k1, 9, &got, kLen, 5, 0), 0);
    EXPECT_EQ(std::memcmp(got.byTBD, p.byTBD, 60), 0);
    // The head by key 2 and by key 4.
    h.u_StmDat.fStarted = 0;
    PutWide(h.u_StmDat.szSiteName, 33, "Renamed");
    ASSERT_EQ(DbUpdateC("ZR2LOGDF", 2, &h, kLen), 0);
    p.wSMDid = 99;
    ASSERT_EQ(DbUpdateC("ZR2LOGDF", 4, &p, kLen), 0);
    EXPECT_EQ(Query("SELECT byRecType, u_StmDat_szSiteName, u_StmDat_fStarted, wSMDid FROM ZR2LOGDF ORDER BY byRecType"),
              (Rows{{"0", "Renamed", "0", "4"}, {"1", " ", "0", "99"}}));

    // A key that exists, a key number without a condition, no record.
    EXPECT_EQ(DbInsertC("ZR2LOGDF", 0, &h, kLen), 1);
    EXPECT_EQ(DbUpdateC("ZR2LOGDF", 3, &h, kLen), 1);
    EXPECT_EQ(DbUpdateC("ZR2LOGDF", 0, nullptr, 0), 1);
    ZR2LOGDF absent = Point(40, 1, 1);
    EXPECT_EQ(DbUpdateC("ZR2LOGDF", 0, &absent, kLen), 9);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGDF"), "2");
}

TEST_F(Zr2LogDfTable, ReadsInKeyOrder) {
    Fill();
    ZR2LOGDF got{};
    // First then next on key 1 walks every row ascending; the end is 4.
    EXPECT_EQ(Walk(DbRelGetC("ZR2LOGDF", 1, &got, kLen, 12, 0), got, 1),
              (std::vector<std::string>{"12.1.0.0", "12.1.1.1", "12.1.2.1", "12.2.0.0", "12.2.1.1", "13.1.0.0",
                                        "13.1.1.1"}));
    EXPECT_EQ(last_status_, 4);
    EXPECT_EQ(Walk(DbRelGetC("ZR2LOGDF", 2, &got, kLen, 13, 0), got, 2).front(), "13.1.1.1");

    // Greater-or-equal reads up from the key ascending, less-or-equal down from it descending.
    ZR2LOGDF_KEY0 k{12, 2, 1, 1, 1};
    EXPECT_EQ(Walk(DbGetC("ZR2LOGDF", 0, &k, 10, &got, kLen, 9, 0), got, 0),
              (std::vector<std::string>{"12.1.1.1", "12.1.2.1", "12.2.1.1", "13.1.1.1"}));
    EXPECT_EQ(last_status_, 4);
    k = {12, 2, 2, 1, 1};
    EXPECT_EQ(Walk(DbGetC("ZR2LOGDF", 0, &k, 10, &got, kLen, 11, 0), got, 0),
              (std::vector<std::string>{"12.2.1.1", "12.2.0.0", "12.1.1.1", "12.1.0.0"}));
    ZR2LOGDF_KEY2 k2{12, 0};
    EXPECT_EQ(Walk(DbGetC("ZR2LOGDF", 2, &k2, 5, &got, kLen, 5, 0), got, 2),
              (std::vector<std::string>{"12.1.0.0", "12.2.0.0"}));
    k2 = {99, 0};
    EXPECT_EQ(DbGetC("ZR2LOGDF", 2, &k2, 5, &got, kLen, 5, 0), 9);

    // The neighbour beyond the key in every key column, the nearest of them.
    k = {11, 1, 0, 0, 0};
    ASSERT_EQ(DbGetC("ZR2LOGDF", 0, &k, 10, &got, kLen, 8, 0), 0);
    EXPECT_EQ(Id(got), "12.1.1.1");
    EXPECT_NE(LastSelect().find("ORDER BY"), std::string::npos) << LastSelect();
    EXPECT_EQ(DbRelGetC("ZR2LOGDF", 0, &got, kLen, 6, 0), 4);
    EXPECT_EQ(k.uVirAddr, 12u);
    EXPECT_EQ(+k.wLogProb, 1);
    EXPECT_EQ(k.byRecType, 0);  // the key's last byte stays under key 0

    // Delete after a get under key 2 removes that row.
    k2 = {13, 1};
    ASSERT_EQ(DbGetC("ZR2LOGDF", 2, &k2, 5, &got, kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZR2LOGDF", 2), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = 13"), "1");
    EXPECT_EQ(DbDeleteC("ZR2LOGDF", 3), 1);
}

TEST_F(Zr2LogDfTable, RawExForms) {
    Fill();
    ZR2LOGDF got{};
    // The system-manager link's read of the heads due for collection.
    DbExRequest rq = Request("where byRecType = 0 and u_StmDat_lTimeToCollect > 0 and \t\t\t\t\t\t\t   "
                             "(u_StmDat_iUSType = 36 OR u_StmDat_iUSType = 37) group by uVirAddr",
                             1);
    ASSERT_EQ(DbGetCEx("ZR2LOGDF", 0, nullptr, 0, &got, kLen, 9, 0, &rq), 0);
    EXPECT_EQ(+got.uVirAddr, 12u);
    EXPECT_EQ(DbRelGetC("ZR2LOGDF", 0, &got, kLen, 6, 0), 4);
    // The key buffer gets the row's key; under key 0 its last byte stays.
    rq = Request("where uVirAddr = 13 and byRecType = 1", 0);
    ZR2LOGDF_KEY0 k{0, 0, 0, 0, 0xAB};
    ASSERT_EQ(DbGetCEx("ZR2LOGDF", 0, &k, 10, nullptr, 0, 5, 0, &rq), 0);
    EXPECT_EQ(k.uVirAddr, 13u);
    EXPECT_EQ(+k.wLogProb, 1);
    EXPECT_EQ(k.byRecType, 0xAB);
    EXPECT_EQ(DbGetCEx("ZR2LOGDF", 0, &k, 10, &got, 0, 5, 0, &rq), 1);
    // No row: 4 for get-equal, 9 otherwise.
    rq = Request("where uVirAddr = 77", 1);
    EXPECT_EQ(DbGetCEx("ZR2LOGDF", 0, nullptr, 0, &got, kLen, 5, 0, &rq), 4);
    EXPECT_EQ(DbGetCEx("ZR2LOGDF", 0, nullptr, 0, &got, kLen, 9, 0, &rq), 9);

    rq = Request(" UPDATE ZR2LOGDF SET u_StmDat_lTimeToCollect = 0 where uVirAddr = 12 and byRecType = 0", 2);
    ASSERT_EQ(DbUpdateCEx("ZR2LOGDF", 0, &got, kLen, &rq), 0);
    EXPECT_EQ(Value("SELECT SUM(u_StmDat_lTimeToCollect) FROM ZR2LOGDF WHERE uVirAddr = 12"), "0");
    rq = Request("where uVirAddr = 12 and wLogGrp = 2", 0);
    ASSERT_EQ(DbDeleteCEx("ZR2LOGDF", 0, &rq), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGDF"), "5");
}

}  // namespace
