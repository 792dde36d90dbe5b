// The automatic log jobs through the record exports, against the real server.
#include <cstring>
#include <memory>
#include <string>

#include "AUTOLOGD.h"
#include "RecordInterfaceTest.h"

namespace {

constexpr short kTaskrunLen = 15011;  // the length Taskrun32 passes with its full-size buffer

std::unique_ptr<AUTOLOGD> Job(uint8_t rowType, const char* name = "Daily export") {
    auto r = std::make_unique<AUTOLOGD>();
    std::memset(r.get(), 0, sizeof *r);
    Put(r->szAutoLogName, name);
    r->byALDRType = rowType;
    return r;
}

std::unique_ptr<AUTOLOGD> LogReference(int count, uint8_t net) {
    auto r = Job(2);
    r->u_ZRLOGREFDAT.byNetAddr = net;
    r->u_ZRLOGREFDAT.byCnt = count;
    for (int i = 0; i < count; ++i) {
        for (int b = 0; b < 161; ++b) r->u_ZRLOGREFDAT.LogDatTbl[i][b] = static_cast<uint8_t>(i * 31 + b * 7);
    }
    r->byReserved_1 = 1;
    r->byReserved_5 = 0x5C;
    r->uVirAddr = 4000000001u;
    return r;
}

AUTOLOGD_KEY KeyOf(const AUTOLOGD& r) {
    AUTOLOGD_KEY k{};
    k.byAutoLogType = r.byAutoLogType;
    std::memcpy(k.szAutoLogName, r.szAutoLogName, sizeof k.szAutoLogName);
    k.byALDRType = r.byALDRType;
    k.byRef = reinterpret_cast<const uint8_t*>(&r)[33];
    k.uVirAddr = r.byReserved_1 ? r.uVirAddr : 0;
    return k;
}

class AutoLogJobs : public RecordInterfaceTest {
protected:
    void SetUp() override {
        RecordInterfaceTest::SetUp();
        Empty({"AUTOLOGD"});
        ASSERT_EQ(DbOpenC("AUTOLOGD", 0), 0);
        got_ = std::make_unique<AUTOLOGD>();
    }
    void TearDown() override {
        while (CMySQLAUTOLOGD::Existing()) DbCloseC("AUTOLOGD");
        RecordInterfaceTest::TearDown();
    }
    // Reads the row of the record's key into got_ (filled with 0xEE first).
    short ReadBack(const AUTOLOGD& r, const char* table = "AUTOLOGD") {
        std::memset(got_.get(), 0xEE, sizeof *got_);
        AUTOLOGD_KEY k = KeyOf(r);
        return DbGetC(table, 0, &k, sizeof k, got_.get(), kTaskrunLen, 5, 0);
    }
    std::unique_ptr<AUTOLOGD> got_;
};

TEST_F(AutoLogJobs, TheWholeRecordWithFiveHundredEntriesComesBackByteExact) {
    auto r = LogReference(500, 7);
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, r.get(), kTaskrunLen), 0);
    EXPECT_EQ(One("SELECT LENGTH(u_ZRLOGREFDAT_LogDatTbl) FROM AUTOLOGD"), "82000");
    ASSERT_EQ(ReadBack(*r), 0);
    EXPECT_EQ(std::memcmp(got_.get(), r.get(), sizeof(AUTOLOGD)), 0);
    // The other name of the table reaches the same rows.
    ASSERT_EQ(ReadBack(*r, "ZR2LOGD"), 0);
    EXPECT_EQ(std::memcmp(got_.get(), r.get(), sizeof(AUTOLOGD)), 0);
    // An update of the same size, read back.
    r->u_ZRLOGREFDAT.LogDatTbl[499][160] ^= 0xFF;
    ASSERT_EQ(DbUpdateC("AUTOLOGD", 0, r.get(), kTaskrunLen), 0);
    ASSERT_EQ(ReadBack(*r), 0);
    EXPECT_EQ(std::memcmp(got_.get(), r.get(), sizeof(AUTOLOGD)), 0);
    // More entries than the record holds are refused.
    auto big = LogReference(0, 8);
    big->u_ZRLOGREFDAT.byCnt = 501;
    EXPECT_EQ(DbInsertC("AUTOLOGD", 0, big.get(), kTaskrunLen), 1);
}

TEST_F(AutoLogJobs, StoredFormsOfTheVariants) {
    // A basis row of an export job with a folder holding an apostrophe and a backslash.
    auto basis = Job(0);
    Put(basis->u_AUTOLOGBASISDAT.u_Export.szMainFolder, "C:\\ZRM\\Export's");
    basis->u_AUTOLOGBASISDAT.nLogPeriod = 24;
    basis->u_AUTOLOGBASISDAT.u_Export.nSubFolder = 2;
    basis->u_AUTOLOGBASISDAT.byReserved[9] = 9;
    basis->uVirAddr = 1234;  // not valid: stored as 0
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, basis.get(), kTaskrunLen), 0);
    EXPECT_EQ(One("SELECT uVirAddr FROM AUTOLOGD WHERE byALDRType = 0"), "0");
    EXPECT_EQ(One("SELECT u_AUTOLOGBASISDAT_u_Print_szDummy FROM AUTOLOGD WHERE byALDRType = 0"), " ");
    basis->uVirAddr = 0;
    ASSERT_EQ(ReadBack(*basis), 0);
    EXPECT_STREQ(got_->u_AUTOLOGBASISDAT.u_Export.szMainFolder, "C:\\ZRM\\Export's");
    EXPECT_EQ(got_->u_AUTOLOGBASISDAT.byReserved[9], 9);
    // A log reference of 3 entries: 492 bytes, the last 9 zero.
    auto three = LogReference(3, 1);
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, three.get(), kTaskrunLen), 0);
    EXPECT_EQ(One("SELECT CONCAT(LENGTH(u_ZRLOGREFDAT_LogDatTbl), ',', HEX(RIGHT(u_ZRLOGREFDAT_LogDatTbl, 9))) "
                  "FROM AUTOLOGD WHERE u_ZRLOGREFDAT_byNetAddr = 1"),
              "492,000000000000000000");
    ASSERT_EQ(ReadBack(*three), 0);
    EXPECT_EQ(std::memcmp(got_->u_ZRLOGREFDAT.LogDatTbl, three->u_ZRLOGREFDAT.LogDatTbl, 3 * 161), 0);
    // No entries: a blank, or with byReserved_1 2 the empty table.
    auto none = LogReference(0, 2);
    none->byReserved_1 = 0;
    auto empty = LogReference(0, 3);
    empty->byReserved_1 = 2;
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, none.get(), kTaskrunLen), 0);
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, empty.get(), kTaskrunLen), 0);
    EXPECT_EQ(One("SELECT CONCAT('[', u_ZRLOGREFDAT_LogDatTbl, ']') FROM AUTOLOGD WHERE u_ZRLOGREFDAT_byNetAddr = 2"),
              "[ ]");
    EXPECT_EQ(One("SELECT CONCAT('[', u_ZRLOGREFDAT_LogDatTbl, ']') FROM AUTOLOGD WHERE u_ZRLOGREFDAT_byNetAddr = 3"),
              "[]");
    // An update with byReserved_1 0 keeps the stored uVirAddr.
    three->byReserved_1 = 0;
    three->uVirAddr = 4000000001u;  // the condition still names the row's address
    three->byReserved_2 = 42;
    ASSERT_EQ(DbUpdateC("AUTOLOGD", 0, three.get(), kTaskrunLen), 0);
    EXPECT_EQ(One("SELECT CONCAT(uVirAddr, ',', byReserved_2) FROM AUTOLOGD WHERE u_ZRLOGREFDAT_byNetAddr = 1"),
              "4000000001,42");
    // A log-list reference, found only with its reference byte and address.
    auto list = Job(1);
    list->u_LOGLISTREFDAT.byRecNo = 4;
    list->u_LOGLISTREFDAT.nCnt = 2;
    const char lists[2][21] = {"List one", "List 'two'\\"};
    std::memcpy(list->u_LOGLISTREFDAT.LogListTbl, lists, sizeof lists);
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, list.get(), kTaskrunLen), 0);
    ASSERT_EQ(ReadBack(*list), 0);
    EXPECT_EQ(std::memcmp(got_->u_LOGLISTREFDAT.LogListTbl, list->u_LOGLISTREFDAT.LogListTbl, 42), 0);
    list->u_LOGLISTREFDAT.byRecNo = 5;
    EXPECT_EQ(ReadBack(*list), 9);
}

TEST_F(AutoLogJobs, TaskrunReadsAJobWithAnExTailAndGoesOnWithNext) {
    auto basis = Job(0, "Job A");
    auto ref1 = LogReference(1, 1);
    auto ref2 = LogReference(2, 2);
    auto other = Job(0, "Job B");
    Put(ref1->szAutoLogName, "Job A");
    Put(ref2->szAutoLogName, "Job A");
    for (auto* r : {basis.get(), ref1.get(), ref2.get(), other.get()}) ASSERT_EQ(DbInsertC("AUTOLOGD", 0, r, kTaskrunLen), 0);
    // An existing row is skipped without an error.
    ASSERT_EQ(DbInsertC("AUTOLOGD", 0, basis.get(), kTaskrunLen), 0);
    DbExRequest req{};
    std::strcpy(req.szSqlTail, " WHERE szAutoLogName = 'Job A' ");
    EXPECT_EQ(DbGetCEx("AUTOLOGD", 0, nullptr, 0, got_.get(), kTaskrunLen, 9, 0, &req), 9);  // no tail flag
    req.iSqlMode = 1;
    ASSERT_EQ(DbGetCEx("AUTOLOGD", 0, nullptr, 0, got_.get(), kTaskrunLen, 9, 0, &req), 0);
    EXPECT_EQ(got_->byALDRType, 0);
    std::string types;
    AUTOLOGD_KEY k{};
    while (DbGetC("AUTOLOGD", 0, &k, sizeof k, got_.get(), kTaskrunLen, 6, 0) == 0) {
        types += std::to_string(got_->byALDRType);
        EXPECT_EQ(k.byALDRType, got_->byALDRType);
        EXPECT_EQ(k.byRef, got_->u_ZRLOGREFDAT.byNetAddr);
    }
    EXPECT_EQ(types, "22");
    // Delete of the row read under key 0; Ex delete with a tail only.
    AUTOLOGD_KEY bk = KeyOf(*other);
    ASSERT_EQ(DbGetC("AUTOLOGD", 0, &bk, sizeof bk, got_.get(), kTaskrunLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("AUTOLOGD", 0), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOLOGD"), "3");
    DbExRequest del{};
    del.iSqlMode = 1;
    EXPECT_EQ(DbDeleteCEx("AUTOLOGD", 0, &del), 1);  // no tail: nothing deleted
    std::strcpy(del.szSqlTail, " where szAutoLogName = 'Job A' AND byALDRType = 2");
    ASSERT_EQ(DbDeleteCEx("AUTOLOGD", 0, &del), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOLOGD"), "1");
    EXPECT_EQ(DbUpdateC("AUTOLOGD", 1, basis.get(), kTaskrunLen), 1);
}

}  // namespace
