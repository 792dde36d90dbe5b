// The second-generation log sample tables through the record exports in
// server mode 0, against the real server: ZR2LOG, the per-unit tables made
// on demand and their list in DATABASE.INI.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../core/CodePage.h"
#include "KillConnection.h"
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
    r.lDelTime = static_cast<int32_t>(static_cast<uint32_t>(start) + 86400u);  // the widest start wraps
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

// ---- rows written as statements kept prepared ----

// The columns of the table in order, each as the hex text of its value.
std::string HexColumns() {
    static const char* const names[] = {
        "byRecType", "uVirAddr", "wSMDid", "wLogGrp", "wLogProbe", "wLogDid", "wCid", "wVid", "byLogType",
        "lStartTime", "lDelTime", "UniqueId", "u_LogStmDat_szSiteName", "u_LogStmDat_szDeviceName",
        "u_LogStmDat_szLogGrpName", "u_ParStmDat_byParType", "u_ParStmDat_szParText", "u_ParStmDat_szParDefText",
        "u_LogDat_byMaxIdxUsed", "u_LogDat_wLogInterval", "u_LogDat_fReserved", "u_LogDat_fDST",
        "u_LogDat_fFoodSafety", "u_LogDat_byReserved_1", "u_LogDat_byReserved_2", "u_LogDat_byReserved_3",
        "u_LogDat_byReserved_4", "u_LogDat_flDataTab"};
    std::string out;
    for (const char* n : names) out += std::string(out.empty() ? "" : ", ") + "IFNULL(HEX(" + n + "), 'null')";
    return out;
}

// A plain text INSERT of a record: numbers in decimal, texts and byte
// strings escaped between apostrophes, the columns of a union layout not in
// force as blanks.
std::string TextInsert(const std::string& table, const ZR2LOG& r) {
    auto text = [](const std::string& bytes) {
        return "'" + zrsql::Connection::escape(bytes.data(), bytes.size()) + "'";
    };
    auto wide = [&](const char16_t* field, size_t chars) {
        std::string s;
        for (size_t i = 0; i + 1 < chars; ++i) {
            char16_t u;
            std::memcpy(&u, field + i, sizeof u);
            if (!u) break;
            s += static_cast<char>(zr32::WideToAnsi(u));
        }
        return text(s);
    };
    const bool head = r.byRecType == 0 && r.lStartTime == 0;
    const bool param = r.byRecType == 1 && r.lStartTime == 0;
    const bool data = r.byRecType == 1 && r.lStartTime > 0;
    auto n = [](int64_t v) { return std::to_string(v); };
    std::string v = n(r.byRecType) + "," + n(r.uVirAddr) + "," + n(r.wSMDid) + "," + n(r.wLogGrp) + "," +
                    n(r.wLogProbe) + "," + n(r.wLogDid) + "," + n(r.wCid) + "," + n(r.wVid) + "," + n(r.byLogType) +
                    "," + n(r.lStartTime) + "," + n(r.lDelTime) + "," + n(r.UniqueId);
    if (head) {
        v += "," + wide(r.u_LogStmDat.szSiteName, 33) + "," + wide(r.u_LogStmDat.szDeviceName, 17) + "," +
             wide(r.u_LogStmDat.szLogGrpName, 33);
    } else {
        v += ",' ',' ',' '";
    }
    if (param) {
        v += "," + n(r.u_ParStmDat.byParType) + "," + wide(r.u_ParStmDat.szParText, 33) + "," +
             wide(r.u_ParStmDat.szParDefText, 33);
    } else {
        v += ",0,' ',' '";
    }
    if (data) {
        const ZR2LOG_LogDat& d = r.u_LogDat;
        v += "," + n(d.byMaxIdxUsed) + "," + n(d.wLogInterval) + "," + n(d.fReserved) + "," + n(d.fDST) + "," +
             n(d.fFoodSafety) + "," + n(d.byReserved_1) + "," + n(d.byReserved_2) + "," + n(d.byReserved_3) + "," +
             n(d.byReserved_4) + "," + text(std::string(reinterpret_cast<const char*>(d.flDataTab), 400));
    } else {
        v += ",0,0,0,0,0,0,0,0,0,''";
    }
    return "INSERT IGNORE INTO " + table + " VALUES (" + v + ")";
}

// Records of every layout with the bytes that literals must escape, bytes
// of 0x80-0xFF, negative numbers and the widest values of each column.
std::vector<ZR2LOG> EveryKindOfRow(uint32_t unit) {
    std::vector<ZR2LOG> rows;
    ZR2LOG h = Head(unit, 65535, "");
    const char16_t site[] = u"O'Br\\ien \u00E9\u00FF\u20AC\u0160\u00A0 \"x\" and 32 chars!!";
    static_assert(std::size(site) >= 33);
    std::memcpy(h.u_LogStmDat.szSiteName, site, 32 * 2);  // all 32 characters the field keeps
    PutWide(h.u_LogStmDat.szDeviceName, 17, "\\'\\\\''");
    PutWide(h.u_LogStmDat.szLogGrpName, 33, "trailing blanks  ");
    h.wSMDid = 65535;
    h.wCid = 65535;
    h.wVid = 65535;
    h.byLogType = 255;
    h.lDelTime = INT32_MIN;
    h.UniqueId = INT32_MAX;
    rows.push_back(h);
    ZR2LOG p = Param(unit, 1, 65535);
    const char16_t par[] = u"\u00C6\u00D8\u00C5 \u00B0C\\'";
    std::memcpy(p.u_ParStmDat.szParText, par, sizeof par);
    PutWide(p.u_ParStmDat.szParDefText, 33, "");
    p.u_ParStmDat.byParType = 255;
    p.lDelTime = -1;
    p.UniqueId = INT32_MIN;
    rows.push_back(p);
    ZR2LOG d = Data(unit, 1, 1, INT32_MAX);
    for (int i = 0; i < 400; ++i) reinterpret_cast<uint8_t*>(d.u_LogDat.flDataTab)[i] = static_cast<uint8_t>(i * 7);
    const uint8_t hostile[] = {0x00, 0x27, 0x5C, 0x27, 0x5C, 0x00, 0x22, 0x1A, 0x80, 0xFF, 0x00};
    std::memcpy(d.u_LogDat.flDataTab, hostile, sizeof hostile);
    std::memcpy(reinterpret_cast<uint8_t*>(d.u_LogDat.flDataTab) + 400 - sizeof hostile, hostile, sizeof hostile);
    d.u_LogDat.byMaxIdxUsed = 255;
    d.u_LogDat.wLogInterval = INT32_MIN;
    d.u_LogDat.fReserved = 63;
    d.u_LogDat.fDST = 1;
    d.u_LogDat.fFoodSafety = 1;
    d.u_LogDat.byReserved_1 = 0x27;
    d.u_LogDat.byReserved_2 = 0x5C;
    d.u_LogDat.byReserved_3 = 0x80;
    d.u_LogDat.byReserved_4 = 255;
    d.lDelTime = INT32_MIN;
    rows.push_back(d);
    ZR2LOG z = Data(unit, 2, 1, 1);
    std::memset(z.u_LogDat.flDataTab, 0, sizeof z.u_LogDat.flDataTab);  // samples of NUL bytes only
    z.u_LogDat.wLogInterval = -30;
    rows.push_back(z);
    // A row of no layout: a negative start.
    ZR2LOG none = Data(unit, 3, 1, -86400);
    none.byRecType = 255;
    rows.push_back(none);
    return rows;
}

TEST_F(Zr2LogTable, RowsStoreWhatTextInsertsStore) {
    const uint32_t unit = 0xFFFFFFFFu;
    const std::string split = CMySQLZR2LOG::UnitTable(unit);
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGXP"));
    CMySQLZR2LOG* t = CMySQLZR2LOG::Existing();
    ASSERT_NE(t, nullptr);
    for (const ZR2LOG& r : EveryKindOfRow(unit)) {
        ZR2LOG copy = r;
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &copy, kLen), 0);
        ASSERT_EQ(DbInsertC("ZR2LOGTM", 0, &copy, kLen), 0);
        // The same row as a plain text INSERT, on the connection of the class.
        ASSERT_EQ(t->ExecuteInsert("ZR2LOGXP", TextInsert("ZR2LOGXP", r).c_str()), 0);
    }
    const std::string cols = HexColumns();
    const std::string order = " ORDER BY wLogGrp, byRecType, lStartTime";
    const Rows text = Query("SELECT " + cols + " FROM ZR2LOGXP" + order);
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(Query("SELECT " + cols + " FROM ZR2LOGTM" + order), text);
    EXPECT_EQ(Query("SELECT " + cols + " FROM " + split + order), text);
    // Heads and parameter lines also in ZR2LOG.
    EXPECT_EQ(Query("SELECT " + cols + " FROM ZR2LOG" + order),
              Query("SELECT " + cols + " FROM ZR2LOGXP WHERE lStartTime = 0" + order));
    // The 0x80 of the euro sign and the blanks at the end as a text stores them.
    EXPECT_EQ(Value("SELECT HEX(u_LogStmDat_szSiteName) FROM ZR2LOGTM WHERE byRecType = 0").substr(0, 28),
              "4F2742725C69656E20E9FF808AA0");
}

// Rows stored after the server dropped the connection and after the unit's
// table was made again under its name.
TEST_F(Zr2LogTable, RowsLandThroughALostConnectionAndATableMadeAgain) {
    ZR2LOG r = Data(41, 1, 1, 1000);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    ASSERT_EQ(DbInsertC("ZR2LOGTM", 0, &r, kLen), 0);

    // The server drops the connection of the record interface.
    ASSERT_TRUE(KillRecordConnection(CMySQLZR2LOG::Existing(), "ZR2LOG", db()));
    r = Data(41, 1, 1, 2000);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    ASSERT_EQ(DbInsertC("ZR2LOGTM", 0, &r, kLen), 0);
    EXPECT_EQ(Count("ZR2LOG_41"), "2");
    EXPECT_EQ(Count("ZR2LOGTM"), "2");

    // Another program removes the unit's table, which the list still names:
    // the row fails as its text statement fails, and is traced as that text.
    ASSERT_TRUE(db().exec("DROP TABLE ZR2LOG_41"));
    Traced("");
    r = Data(41, 1, 1, 2500);
    EXPECT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 1);
    const std::vector<std::string> failed = Traced("Insert Query Failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("Insert Query Failed INSERT IGNORE INTO ZR2LOG_41 VALUES (1,41,0,1,1,7,0,0,2,2500,"),
              std::string::npos)
        << failed[0];
    // It makes the table again.
    ASSERT_TRUE(db().exec("CREATE TABLE ZR2LOG_41 LIKE ZR2LOG"));
    r = Data(41, 1, 1, 3000);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, kLen), 0);
    EXPECT_EQ(Count("ZR2LOG_41"), "1");
    ZR2LOG_KEY0 k = Key0(r);
    ZR2LOG got{};
    ASSERT_EQ(DbGetC("ZR2LOG", 0, &k, sizeof k, &got, kLen, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&got, &r, sizeof r), 0);
}
