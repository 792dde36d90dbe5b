// The second-generation log sample tables through the record exports in
// server mode 0, against the real server: ZR2LOG, the per-unit tables made
// on demand and their list in DATABASE.INI.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TableList.h"
#include "ZR2LOG.h"
#include "Zr2LogTest.h"

namespace {

using namespace zr2logtest;

constexpr int kLen = sizeof(ZR2LOG);

ZR2LOG Head(uint32_t unit, uint16_t grp, const char* site) {
    ZR2LOG r{};
    r.byRecType = 0;
    r.uVirAddr = unit;
    r.wSMDid = 3;
    r.wLogGrp = grp;
    r.wLogDid = 7;
    r.byLogType = 2;
    r.UniqueId = 11;
    PutWide(r.u_LogStmDat.szSiteName, 33, site);
    PutWide(r.u_LogStmDat.szDeviceName, 17, "Device-O'Brien\\x");
    PutWide(r.u_LogStmDat.szLogGrpName, 33, "Group");
    return r;
}

ZR2LOG Param(uint32_t unit, uint16_t grp, uint16_t probe) {
    ZR2LOG r{};
    r.byRecType = 1;
    r.uVirAddr = unit;
    r.wLogGrp = grp;
    r.wLogProbe = probe;
    r.wLogDid = 7;
    r.wCid = 100 + probe;
    r.wVid = 200 + probe;
    r.byLogType = 2;
    r.u_ParStmDat.byParType = 4;
    PutWide(r.u_ParStmDat.szParText, 33, "Air temp");
    PutWide(r.u_ParStmDat.szParDefText, 33, "deg C");
    return r;
}

ZR2LOG Data(uint32_t unit, uint16_t grp, uint16_t probe, int32_t start) {
    ZR2LOG r{};
    r.byRecType = 1;
    r.uVirAddr = unit;
    r.wLogGrp = grp;
    r.wLogProbe = probe;
    r.wLogDid = 7;
    r.byLogType = 2;
    r.lStartTime = start;
    r.lDelTime = start + 86400;
    r.u_LogDat.byMaxIdxUsed = 100;
    r.u_LogDat.wLogInterval = 60;
    for (int i = 0; i < 100; ++i) r.u_LogDat.flDataTab[i] = static_cast<float>(i) * 0.5f - 20.0f + start % 7;
    return r;
}

ZR2LOG_KEY0 Key0(const ZR2LOG& r) {
    return {r.uVirAddr, r.byLogType, r.wLogGrp, r.wLogProbe, r.wLogDid, r.lStartTime, r.byRecType};
}

class Zr2LogTable : public Zr2LogTest {
protected:
    std::vector<const char*> Tables() const override { return {"ZR2LOG", "ZR2LOGTM"}; }
    void CloseAll() override {
        while (CMySQLZR2LOG::Existing()) DbCloseC("ZR2LOG");
    }
    void SetUp() override {
        // The per-unit tables of earlier tests.
        for (const auto& row : Query("SELECT table_name FROM information_schema.tables WHERE table_schema = '" +
                                     database() + "' AND table_name REGEXP '^zr2log_[0-9]+$'")) {
            ASSERT_TRUE(db().exec("DROP TABLE `" + row[0] + "`")) << db().error();
        }
        Zr2LogTest::SetUp();
    }
    static std::string ListText() { return zrtab::TableList("Zr2logTableExist").Text(); }
    static std::string Count(const std::string& table, const std::string& where = "") {
        return Value("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
    }
    static bool Exists(const std::string& table) {
        return Value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + database() +
                     "' AND table_name = '" + table + "'") == "1";
    }
};

TEST_F(Zr2LogTable, DataRowGoesToItsUnitTableMadeAndListedOnce) {
    ZR2LOG r = Data(12, 1, 1, 1000);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    EXPECT_TRUE(Exists("zr2log_12"));
    EXPECT_EQ(Count("ZR2LOG_12"), "1");
    EXPECT_EQ(Count("ZR2LOG"), "0");
    EXPECT_EQ(ListText(), "0ZR2LOG_12,");
    // The same key again is skipped without error and lists nothing twice.
    r.u_LogDat.flDataTab[0] = 99.0f;
    EXPECT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    EXPECT_EQ(Count("ZR2LOG_12"), "1");
    EXPECT_EQ(ListText(), "0ZR2LOG_12,");

    // Heads and parameter lines are kept in ZR2LOG and in the unit's table.
    ZR2LOG h = Head(12, 1, "Site");
    ZR2LOG p = Param(12, 1, 1);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &h, kLen), 0);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &p, kLen), 0);
    EXPECT_EQ(Count("ZR2LOG"), "2");
    EXPECT_EQ(Count("ZR2LOG_12"), "3");

    // Units 2 and 12 get tables of their own beside the listed 123 and 1.
    const std::string ini = zrtab::TableList::IniPath();
    ASSERT_TRUE(WritePrivateProfileString("TableInfo", "Zr2logTableExist", "0ZR2LOG_123,ZR2LOG_1,", ini.c_str()));
    for (uint32_t unit : {2u, 12u}) {
        ZR2LOG d = Data(unit, 1, 1, 5000);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, kLen), 0);
    }
    EXPECT_EQ(ListText(), "0ZR2LOG_123,ZR2LOG_1,ZR2LOG_2,ZR2LOG_12,");
    EXPECT_EQ(Count("ZR2LOG_2"), "1");
    EXPECT_EQ(Count("ZR2LOG_12"), "4");

    // Named directly, a table is written as named, without the unit rule.
    ZR2LOG x = Data(12, 9, 9, 7000);
    EXPECT_EQ(DbInsertC("ZR2LOGTM", 0, &x, kLen), 0);
    EXPECT_EQ(Count("ZR2LOGTM"), "1");
    EXPECT_EQ(Count("ZR2LOG_12"), "4");
    EXPECT_EQ(DbInsertC("ZR2LOG", 0, nullptr, 0), 1);
}

TEST_F(Zr2LogTable, UnitTableListedOnlyOnceItExists) {
    // Without ZR2LOG to copy, the unit's table cannot be made.
    ASSERT_TRUE(db().exec("RENAME TABLE ZR2LOG TO ZR2LOG_AWAY"));
    ZR2LOG r = Data(31, 1, 1, 1000);
    EXPECT_NE(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    ASSERT_TRUE(db().exec("RENAME TABLE ZR2LOG_AWAY TO ZR2LOG"));
    EXPECT_EQ(ListText(), "0");
    // So the next insert makes it, lists it and stores the row.
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    EXPECT_EQ(ListText(), "0ZR2LOG_31,");
    EXPECT_EQ(Count("ZR2LOG_31"), "1");
}

TEST_F(Zr2LogTable, RecordsSurviveInsertUpdateAndGetByteForByte) {
    ZR2LOG d = Data(12, 1, 1, 1000);
    const float specials[] = {0.0f, -0.0f, -1.5f, 1e-38f, 3.4e38f, std::nanf("")};
    for (size_t i = 0; i < std::size(specials); ++i) d.u_LogDat.flDataTab[i] = specials[i];
    // Samples whose bytes hold NUL, apostrophe and backslash.
    const uint8_t hostile[] = {0x00, 0x27, 0x5C, 0x27, 0x5C, 0x00, 0x22, 0x1A};
    std::memcpy(&d.u_LogDat.flDataTab[10], hostile, sizeof hostile);
    d.u_LogDat.fReserved = 0x2A;
    d.u_LogDat.fDST = 1;
    d.u_LogDat.fFoodSafety = 1;
    d.u_LogDat.byReserved_1 = 1;
    d.u_LogDat.byReserved_2 = 0x27;
    d.u_LogDat.byReserved_3 = 0x5C;
    d.u_LogDat.byReserved_4 = 255;
    ZR2LOG h = Head(12, 1, "Site of 32 characters, all kept.");
    ZR2LOG p = Param(12, 1, 1);
    for (ZR2LOG* r : {&d, &h, &p}) ASSERT_EQ(DbInsertC("ZR2LOG", 0, r, kLen), 0);

    for (const ZR2LOG* r : {&d, &h, &p}) {
        SCOPED_TRACE(r->lStartTime ? "data" : r->byRecType ? "parameter" : "head");
        ZR2LOG_KEY0 k = Key0(*r);
        ZR2LOG got;
        std::memset(&got, 0xEE, sizeof got);
        ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, sizeof k, &got, kLen, 5, 0), 0);
        // The bytes of the record that the layout in force covers come back as written.
        const size_t end = r->lStartTime ? 440 : r->byRecType ? 163 : 196;
        EXPECT_EQ(std::memcmp(&got, r, end), 0);
        EXPECT_EQ(LastSelect().rfind(r->lStartTime ? "SELECT * FROM ZR2LOG_12 " : "SELECT * FROM ZR2LOG ", 0), 0u)
            << LastSelect();
    }
    EXPECT_EQ(Narrow(h.u_LogStmDat.szSiteName, 33).size(), 32u);

    // Update by key 0 rewrites the samples and the reserved bytes.
    for (int i = 0; i < 100; ++i) d.u_LogDat.flDataTab[i] = -static_cast<float>(i);
    std::memcpy(&d.u_LogDat.flDataTab[50], hostile, sizeof hostile);
    d.u_LogDat.byReserved_1 = 9;
    d.u_LogDat.byReserved_4 = 0x5C;
    ASSERT_EQ(DbUpdateC("ZR2LOG", 0, &d, kLen), 0);
    ZR2LOG_KEY0 k = Key0(d);
    ZR2LOG got{};
    ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, sizeof k, &got, kLen, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0);

    // A head's new names reach both of its copies.
    PutWide(h.u_LogStmDat.szSiteName, 33, "Renamed 'site'");
    ASSERT_EQ(DbUpdateC("ZR2LOG", 1, &h, kLen), 0);
    EXPECT_EQ(Value("SELECT u_LogStmDat_szSiteName FROM ZR2LOG"), "Renamed 'site'");
    EXPECT_EQ(Value("SELECT u_LogStmDat_szSiteName FROM ZR2LOG_12 WHERE byRecType = 0"), "Renamed 'site'");
    // Key 4 names one logged value.
    p.u_ParStmDat.byParType = 8;
    ASSERT_EQ(DbUpdateC("ZR2LOG", 4, &p, kLen), 0);
    EXPECT_EQ(Value("SELECT u_ParStmDat_byParType FROM ZR2LOG_12 WHERE wCid = 101"), "8");
    // An update that matches nothing, a key without a condition, no record.
    ZR2LOG absent = Data(12, 5, 5, 1);
    EXPECT_EQ(DbUpdateC("ZR2LOG", 0, &absent, kLen), 9);
    EXPECT_EQ(DbUpdateC("ZR2LOG", 2, &d, kLen), 1);
    EXPECT_EQ(DbUpdateC("ZR2LOG", 0, nullptr, 0), 1);
    // The unit's table gives the answer: a head missing from ZR2LOG but in
    // its unit's table is updated there, one missing from its unit's table is
    // not reported as updated.
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOG WHERE byRecType = 0"));
    PutWide(h.u_LogStmDat.szSiteName, 33, "Unit only");
    EXPECT_EQ(DbUpdateC("ZR2LOG", 1, &h, kLen), 0);
    EXPECT_EQ(Value("SELECT u_LogStmDat_szSiteName FROM ZR2LOG_12 WHERE byRecType = 0"), "Unit only");
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOG_12 WHERE byRecType = 0"));
    EXPECT_EQ(DbUpdateC("ZR2LOG", 1, &h, kLen), 9);
}

struct GetCase {
    const char* table;
    int keyNo;
    short op;
    int32_t start;   // key's lStartTime
    uint16_t probe;  // key's wLogProbe
    std::vector<int32_t> walk;  // lStartTime of the rows read, then DbOp 6 to the end
};

TEST_F(Zr2LogTable, GetCases) {
    // Unit 12, group 1: a head, a parameter line, probes 1 and 2 with data
    // rows at 1000, 2000 and 3000; unit 13 one data row at 4000.
    ZR2LOG h = Head(12, 1, "Site");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &h, kLen), 0);
    ZR2LOG p = Param(12, 1, 1);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &p, kLen), 0);
    for (uint16_t probe : {1, 2}) {
        for (int32_t t : {1000, 2000, 3000}) {
            ZR2LOG d = Data(12, 1, probe, t);
            ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, kLen), 0);
        }
    }
    ZR2LOG other = Data(13, 1, 1, 4000);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &other, kLen), 0);

    const GetCase cases[] = {
        // lStartTime 0 in the key reads ZR2LOG: heads and parameter lines of every unit.
        {"ZR2LOG", 0, 9, 0, 0, {0, 0}},
        {"ZR2LOG", 0, 5, 0, 1, {}},
        // A start time reads the unit's own table.
        {"ZR2LOG", 0, 5, 2000, 1, {2000}},
        {"ZR2LOG", 0, 9, 2000, 1, {2000, 3000, 2000, 3000}},
        {"ZR2LOG", 0, 11, 2000, 2, {2000, 1000, 2000, 1000, 0, 0}},
        // The single neighbour row beyond the key, and nothing kept after it.
        {"ZR2LOG", 0, 8, 1000, 1, {2000}},
        {"ZR2LOG", 0, 10, 3000, 2, {2000}},
        {"ZR2LOG", 0, 8, 3000, 2, {}},
        {"ZR2LOG", 1, 9, 2000, 2, {2000, 3000}},
        {"ZR2LOG", 1, 5, 3000, 2, {3000}},
        // A template name reads the unit's table of the key, whatever its start time.
        {"ZR2LOG_XXX", 0, 12, 0, 0, {0, 0, 1000, 2000, 3000, 1000, 2000, 3000}},
        {"ZR2LOG_12", 0, 13, 1, 0, {3000, 2000, 1000, 3000, 2000, 1000, 0, 0}},
        // Key 2 reads the named table as the server gives it.
        {"ZR2LOG_13", 2, 12, 0, 0, {4000}},
        {"ZR2LOG", 0, 5, 9999, 1, {}},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " key " << c.keyNo << " op " << c.op << " start " << c.start
                                        << " probe " << c.probe);
        ZR2LOG_KEY0 k0{12, 2, 1, c.probe, 7, c.start, static_cast<uint8_t>(c.start ? 1 : 0)};
        ZR2LOG_KEY1 k1{12, 1, c.probe, c.start, 1};
        void* key = c.keyNo == 1 ? static_cast<void*>(&k1) : static_cast<void*>(&k0);
        ZR2LOG got{};
        short st = DbGetC(c.table, c.keyNo, key, 16, &got, kLen, c.op, 0);
        std::vector<int32_t> seen;
        while (st == 0) {
            seen.push_back(+got.lStartTime);
            st = DbRelGetC(c.table, c.keyNo, &got, kLen, 6, 0);
        }
        EXPECT_EQ(seen, c.walk) << LastSelect();
        EXPECT_EQ(st, 9);
        EXPECT_EQ(DbRelGetC(c.table, c.keyNo, &got, kLen, 7, 0), 9);
    }

    // The key buffer gets the row's key: the key-0 layout under keys 0 and 3.
    ZR2LOG_KEY0 k0{12, 2, 1, 1, 7, 1500, 1};
    ZR2LOG got{};
    ASSERT_EQ(DbGetC("ZR2LOG", 0, &k0, 16, &got, kLen, 8, 0), 0);
    EXPECT_EQ(+k0.lStartTime, 2000);
    ZR2LOG_KEY0 k3{};
    ASSERT_EQ(DbGetC("ZR2LOG_13", 3, &k3, 16, nullptr, 0, 12, 0), 0);
    EXPECT_EQ(k3.uVirAddr, 13u);
    EXPECT_EQ(+k3.lStartTime, 4000);
    ZR2LOG_KEY1 k1{12, 1, 2, 2500, 1};
    ASSERT_EQ(DbGetC("ZR2LOG", 1, &k1, 13, nullptr, 0, 9, 0), 0);
    EXPECT_EQ(k1.lStartTime, 3000);

    // First and last of ZR2LOG by the relative get.
    ASSERT_EQ(DbRelGetC("ZR2LOG", 0, &got, kLen, 12, 0), 0);
    EXPECT_EQ(got.byRecType, 0);
    ASSERT_EQ(DbRelGetC("ZR2LOG", 0, &got, kLen, 13, 0), 0);
    EXPECT_EQ(got.byRecType, 1);
    // A name that cannot be a table name is refused before it reaches a statement.
    EXPECT_EQ(DbGetC("ZR2LOG_1 WHERE 1", 2, nullptr, 0, &got, kLen, 12, 0), 1);
}

TEST_F(Zr2LogTable, DeletesAfterGetAndByTail) {
    ZR2LOG h = Head(12, 1, "Site");
    ZR2LOG d = Data(12, 1, 1, 1000);
    ZR2LOG d2 = Data(12, 2, 1, 1000);
    ZR2LOG h13 = Head(13, 1, "Other");
    for (ZR2LOG* r : {&h, &d, &d2, &h13}) ASSERT_EQ(DbInsertC("ZR2LOG", 0, r, kLen), 0);

    // A data row read through ZR2LOG is removed from its unit's table only.
    ZR2LOG_KEY0 k = Key0(d);
    ZR2LOG got{};
    ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, 16, &got, kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZR2LOG", 0), 0);
    EXPECT_EQ(Count("ZR2LOG_12"), "2");
    EXPECT_EQ(Count("ZR2LOG"), "2");
    // A head from both.
    k = Key0(h);
    ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, 16, &got, kLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZR2LOG", 0), 0);
    EXPECT_EQ(Count("ZR2LOG_12"), "1");
    EXPECT_EQ(Count("ZR2LOG"), "1");
    // Nothing kept, or a key without a condition: nothing deleted.
    EXPECT_EQ(DbDeleteC("ZR2LOG", 1), 1);
    ASSERT_EQ(DbGetC("ZR2LOG", 2, nullptr, 0, &got, kLen, 12, 0), 0);
    EXPECT_EQ(DbDeleteC("ZR2LOG", 2), 1);

    // The tail names the unit whose table is cleaned too.
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &h, kLen), 0);
    DbExRequest rq = Request("WHERE uVirAddr = 12 AND byRectype = 0 ", 1);
    ASSERT_EQ(DbDeleteCEx("ZR2LOG", 0, &rq), 0);
    EXPECT_EQ(Count("ZR2LOG", "uVirAddr = 12"), "0");
    EXPECT_EQ(Count("ZR2LOG_12"), "1");
    EXPECT_EQ(Count("ZR2LOG"), "1");
    // A tail whose unit is not a number names no table and deletes nothing.
    for (const char* tail : {"WHERE uVirAddr = x OR 1=1", "WHERE uVirAddr = 12;x", "WHERE uVirAddr = 99999999999",
                             "WHERE 1"}) {
        SCOPED_TRACE(tail);
        rq = Request(tail, 1);
        EXPECT_EQ(DbDeleteCEx("ZR2LOG", 0, &rq), 1);
        EXPECT_EQ(Count("ZR2LOG"), "1");
        EXPECT_EQ(Count("ZR2LOG_12"), "1");
    }
    // A unit's own table is cleaned by its own name; a whole statement runs as given.
    rq = Request("WHERE wLogGrp = 2", 1);
    ASSERT_EQ(DbDeleteCEx("ZR2LOG_12", 0, &rq), 0);
    EXPECT_EQ(Count("ZR2LOG_12"), "0");
    rq = Request("DELETE FROM ZR2LOG_13", 2);
    ASSERT_EQ(DbDeleteCEx("ZR2LOG", 0, &rq), 0);
    EXPECT_EQ(Count("ZR2LOG_13"), "0");
}

TEST_F(Zr2LogTable, RawGetExAndUpdateEx) {
    for (int32_t t : {1000, 2000, 3000}) {
        ZR2LOG d = Data(12, 1, 1, t);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, kLen), 0);
    }
    // The export reads a unit's latest row with a tail of its own, through the template name.
    ZR2LOG_KEY0 k{12, 2, 1, 1, 7, 1, 1};
    DbExRequest rq = Request("WHERE wLogGrp = 1 ORDER BY lStartTime DESC LIMIT 1", 1);
    ZR2LOG got{};
    ASSERT_EQ(DbGetCEx("ZR2LOG_XXX", 0, &k, 16, &got, kLen, 5, 0, &rq), 0);
    EXPECT_EQ(+got.lStartTime, 3000);
    EXPECT_EQ(+k.lStartTime, 3000);
    EXPECT_EQ(DbRelGetC("ZR2LOG_XXX", 0, &got, kLen, 6, 0), 9);
    // Key 2 runs the tail as the whole statement.
    rq = Request("SELECT * FROM ZR2LOG_12 WHERE lStartTime < 2500 ORDER BY lStartTime", 1);
    ASSERT_EQ(DbGetCEx("ZR2LOG", 2, nullptr, 0, &got, kLen, 5, 0, &rq), 0);
    EXPECT_EQ(+got.lStartTime, 1000);
    ASSERT_EQ(DbRelGetC("ZR2LOG", 2, &got, kLen, 6, 0), 0);
    EXPECT_EQ(+got.lStartTime, 2000);
    // Without the tail mode no statement runs.
    rq = Request("WHERE 1", 0);
    EXPECT_EQ(DbGetCEx("ZR2LOG_12", 2, nullptr, 0, &got, kLen, 5, 0, &rq), 9);

    rq = Request("UPDATE ZR2LOG_12 SET lDelTime = 5 WHERE lStartTime >= 2000", 0);
    ASSERT_EQ(DbUpdateCEx("ZR2LOG", 0, &got, kLen, &rq), 0);
    EXPECT_EQ(Count("ZR2LOG_12", "lDelTime = 5"), "2");
}

TEST_F(Zr2LogTable, ThousandFiveHundredUnitsAllListedAndReadable) {
    constexpr uint32_t kBase = 1000000;
    constexpr int kUnits = 1500;
    for (int i = 0; i < kUnits; ++i) {
        ZR2LOG d = Data(kBase + i, 1, 1, 1000 + i);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, kLen), 0) << i;
    }
    // Longer than the 22000 characters a list could once be read with.
    const std::string text = ListText();
    EXPECT_GT(text.size(), 22000u);
    const std::vector<std::string> names = zrtab::TableList("Zr2logTableExist").Names();
    ASSERT_EQ(names.size(), static_cast<size_t>(kUnits));
    for (int i = 0; i < kUnits; ++i) {
        ASSERT_EQ(names[i], CMySQLZR2LOG::UnitTable(kBase + i));
        ZR2LOG_KEY0 k{kBase + static_cast<uint32_t>(i), 2, 1, 1, 7, 1000 + i, 1};
        ZR2LOG got{};
        ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, 16, &got, kLen, 5, 0), 0) << i;
        ASSERT_EQ(+got.u_LogDat.flDataTab[99], +Data(kBase + i, 1, 1, 1000 + i).u_LogDat.flDataTab[99]);
    }
    // A second pass finds every table listed and makes none.
    trace_.clear();
    ZR2LOG again = Data(kBase + 7, 1, 1, 99999);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &again, kLen), 0);
    EXPECT_TRUE(Traced("create table").empty());
}

}  // namespace
