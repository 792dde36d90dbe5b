// The parameter description tables ZRCDES, ZRC47DES and TMPDES through the
// record exports, against the real server.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DBMySQL.h"
#include "RecordTest.h"
#include "TMPDES.h"
#include "ZRCDES.h"

namespace {

using zrtest::Put;

ZRCDES Des(const char* id, int16_t bt, int16_t bn, int16_t pn, int16_t grp, uint8_t type = 249, int32_t v = 0) {
    ZRCDES r{};
    Put(r.szDesId, id);
    r.iBlockType = bt;
    r.iBlockNo = bn;
    r.iParNo = pn;
    r.iGrp = grp;
    r.byParType = type;
    r.Data.iVal = static_cast<int16_t>(v);
    Put(r.szParText, std::string("par ") + id + " " + std::to_string(pn));
    return r;
}

// A key buffer: the description id and the numbers that follow it.
struct DesKey {
    unsigned char bytes[22] = {};
    DesKey(const char* id, std::initializer_list<int16_t> numbers) {
        std::memcpy(bytes, id, strnlen(id, 13));
        size_t at = 14;
        for (int16_t n : numbers) {
            std::memcpy(bytes + at, &n, 2);
            at += 2;
        }
    }
};

std::string Name(const ZRCDES& r) {
    return std::string(r.szDesId) + "/" + std::to_string(r.iBlockType) + "." + std::to_string(r.iBlockNo) + "." +
           std::to_string(r.iParNo) + "g" + std::to_string(r.iGrp);
}

class Descriptions : public zrtest::RecordTest {
protected:
    Descriptions() : RecordTest({"ZRCDES", "ZRC47DES", "TMPDES"}) {}

    void Fill(const char* table = "ZRCDES") {
        const ZRCDES rows[] = {Des("A", 1, 1, 1, 0), Des("A", 1, 1, 2, 0), Des("A", 1, 2, 1, 1), Des("A", 2, 1, 1, 1),
                               Des("A", 2, 1, 2, 2), Des("B", 1, 1, 1, 0), Des("B", 1, 1, 1, 1)};
        for (ZRCDES r : rows) ASSERT_EQ(DbInsertC(table, 0, &r, sizeof r), 0);
    }
    // The read, then DbOp 6 to the end: the rows it visits and the end status.
    std::pair<std::vector<std::string>, short> Walk(int keyNo, const DesKey* key, short op,
                                                    const char* table = "ZRCDES") {
        ZRCDES r{};
        DesKey k = key ? *key : DesKey("", {});
        std::vector<std::string> got;
        short st = key ? DbGetC(table, keyNo, k.bytes, 22, &r, sizeof r, op, 0)
                       : DbRelGetC(table, keyNo, &r, sizeof r, op, 0);
        while (st == 0) {
            got.push_back(Name(r));
            st = DbRelGetC(table, keyNo, &r, sizeof r, 6, 0);
        }
        return {got, st};
    }
};

TEST_F(Descriptions, ReadsByKeyAndOperation) {
    Fill();
    const DesKey a0("A", {0}), a1("A", {1}), all("A", {32767}), k1("A", {1, 1, 1, 0}), k1b("A", {1, 2, 0, 0}), missing("C", {0});
    struct Case {
        int keyNo;
        const DesKey* key;
        short op;
        std::vector<std::string> rows;
        short end;
    };
    const Case cases[] = {
        // Equal on id and group, then the other parameters of that group.
        {0, &a0, 5, {"A/1.1.1g0", "A/1.1.2g0"}, 9},
        // At or above id and group, column by column, ascending.
        {0, &a1, 9, {"A/1.2.1g1", "A/2.1.1g1", "A/2.1.2g2", "B/1.1.1g1"}, 9},
        // Group 32767 joins the parts with OR: every row of the id and every id above.
        {0, &all, 9, {"A/1.1.1g0", "A/1.1.2g0", "A/1.2.1g1", "A/2.1.1g1", "A/2.1.2g2", "B/1.1.1g0", "B/1.1.1g1"}, 9},
        // The neighbour row: all five at or above, one of them above, the first ascending.
        {1, &k1, 8, {"A/1.1.2g0"}, 9},
        {1, &k1b, 8, {"A/1.2.1g1"}, 9},
        // Below or equal, still in ascending order.
        {0, &a1, 11, {"A/1.1.1g0", "A/1.1.2g0", "A/1.2.1g1", "A/2.1.1g1"}, 9},
        // First and last both read the whole table ascending.
        {0, nullptr, 12, {"A/1.1.1g0", "A/1.1.2g0", "A/1.2.1g1", "A/2.1.1g1", "A/2.1.2g2", "B/1.1.1g0", "B/1.1.1g1"}, 9},
        {1, nullptr, 13, {"A/1.1.1g0", "A/1.1.2g0", "A/1.2.1g1", "A/2.1.1g1", "A/2.1.2g2", "B/1.1.1g0", "B/1.1.1g1"}, 9},
        {0, &missing, 5, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyNo << " op " << c.op);
        auto [rows, end] = Walk(c.keyNo, c.key, c.op);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(Descriptions, KeysComeBackAndKeyOnlyReads) {
    ZRCDES r = Des("K", 3, 4, 5, 6);
    r.fAPrio = 2;
    r.fCustom2 = 1;
    r.fReserved1 = 9;
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    // Key 2: the flag byte as at offset 182 of the record.
    DesKey k2("K", {});
    k2.bytes[14] = 0;
    EXPECT_EQ(DbGetC("ZRCDES", 2, k2.bytes, 15, nullptr, 0, 59, 0), 0);
    EXPECT_EQ(k2.bytes[14], reinterpret_cast<const unsigned char*>(&r)[182]);
    // Key 1 gives back the four numbers after the id.
    DesKey k1("K", {0, 0, 0, 0});
    EXPECT_EQ(DbGetC("ZRCDES", 1, k1.bytes, 22, nullptr, 0, 59, 0), 0);
    EXPECT_EQ(std::memcmp(k1.bytes, &r, 22), 0);
    // DbOp 55 answers 9 for a missing key and leaves the buffer.
    DesKey missing("Z", {1});
    EXPECT_EQ(DbGetC("ZRCDES", 0, missing.bytes, 16, nullptr, 0, 55, 0), 9);
    EXPECT_EQ(missing.bytes[0], 'Z');
    // With neither record nor a known key there is nothing to fill.
    EXPECT_EQ(DbGetC("ZRCDES", 3, nullptr, 0, nullptr, 0, 12, 0), 1);
    DesKey k0("K", {6});
    EXPECT_EQ(DbGetC("ZRCDES", 0, k0.bytes, 16, nullptr, 0, 5, 0), 0);
    EXPECT_EQ(DbGetC("ZRCDES", 0, nullptr, 16, nullptr, 0, 5, 0), 1);
}

TEST_F(Descriptions, RecordsSurviveByteForByte) {
    struct Case {
        uint8_t type;
        DesValue data, min, max;
        std::vector<std::string> columns;  // Data, Min, Max of the type's columns as stored
    };
    auto i16 = [](int16_t v) { DesValue d{}; d.iVal = v; return d; };
    auto u16 = [](uint16_t v) { DesValue d{}; d.wVal = v; return d; };
    auto f = [](float v) { DesValue d{}; d.flVal = v; return d; };
    auto i32 = [](int32_t v) { DesValue d{}; d.lVal = v; return d; };
    auto u32 = [](uint32_t v) { DesValue d{}; d.dwVal = v; return d; };
    const Case cases[] = {
        {248, i16(-7), i16(-32768), i16(32767), {"-7", "-32768", "32767"}},
        {0, i16(3), i16(0), i16(100), {"3", "0", "100"}},
        {249, i16(-3), i16(-10), i16(10), {"-3", "-10", "10"}},
        {250, f(1.5f), f(-0.25f), f(1000.125f), {"1.5", "-0.25", "1000.125"}},
        {253, f(0.1f), f(-2.0f), f(2.0f), {"0.1", "-2", "2"}},
        {251, i16(1234), i16(-1), i16(9999), {"1234", "-1", "9999"}},
        {252, u16(65535), u16(0), u16(40000), {"65535", "0", "40000"}},
        {246, i32(-5), i32(-2147483647 - 1), i32(2147483647), {"-5", "-2147483648", "2147483647"}},
        {247, u32(4294967295u), u32(0), u32(3000000000u), {"4294967295", "0", "3000000000"}},
    };
    const char* suffix[] = {"bVal", "iVal", "flVal", "tVal", "wVal", "lVal", "dwVal"};
    auto suffixOf = [&](uint8_t t) {
        switch (t) {
        case 248: return suffix[0];
        case 0: case 249: return suffix[1];
        case 250: case 253: return suffix[2];
        case 251: return suffix[3];
        case 252: return suffix[4];
        case 246: return suffix[5];
        default: return suffix[6];
        }
    };
    int16_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type));
        ZRCDES r = Des("V", 1, 1, ++n, 0, c.type);
        r.Data = c.data;
        r.Min = c.min;
        r.Max = c.max;
        // Values of two bytes leave the upper half of the slot as zero.
        r.fAtt = 3;
        r.fDec = 2;
        r.fEEprom = 1;
        r.fReserved = 5;
        r.iUSType = -2;
        Put(r.szParText, "it's a \\ text");
        Put(r.szParDefText, std::string(31, 'x'));
        Put(r.szGrpText, "\xE6\xF8\xE5 group");
        Put(r.szGrpDefText, "\"q\"");
        Put(r.szZRCId, "ZRC.100");
        r.iGrpAut = 321;
        r.fAPrio = 3;
        r.fCustom1 = 1;
        r.fReserved1 = 15;
        r.byReserved[0] = 1;
        r.byReserved[1] = 254;
        r.byReserved[2] = 7;
        ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
        const std::string s = suffixOf(c.type);
        EXPECT_EQ(Rows("SELECT Data_" + s + ", Min_" + s + ", Max_" + s + " FROM ZRCDES WHERE iParNo = " +
                       std::to_string(n))[0],
                  c.columns);
        // Every other value column holds 0.
        EXPECT_EQ(Rows("SELECT (Data_bVal <> 0) + (Data_iVal <> 0) + (Data_flVal <> 0) + (Data_tVal <> 0) + "
                       "(Data_wVal <> 0) + (Data_lVal <> 0) + (Data_dwVal <> 0) FROM ZRCDES WHERE iParNo = " +
                       std::to_string(n))[0][0],
                  "1");
        DesKey k("V", {1, 1, n, 0});
        ZRCDES back;
        std::memset(&back, 0, sizeof back);
        ASSERT_EQ(DbGetC("ZRCDES", 1, k.bytes, 22, &back, sizeof back, 5, 0), 0);
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
}

TEST_F(Descriptions, UnfitValuesAndTypes) {
    ZRCDES r = Des("N", 1, 1, 1, 0, 250);
    r.Data.flVal = std::numeric_limits<float>::quiet_NaN();
    r.Min.flVal = std::numeric_limits<float>::infinity();
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT Data_flVal, Min_flVal FROM ZRCDES")[0], (std::vector<std::string>{"-1", "-1"}));
    // A value type the table has no column for is not stored.
    ZRCDES bad = Des("N", 1, 1, 2, 0, 17);
    EXPECT_NE(DbInsertC("ZRCDES", 0, &bad, sizeof bad), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "1");
    EXPECT_EQ(DbInsertC("ZRCDES", 0, nullptr, 0), 1);
    // A repeated parameter is refused by the key.
    EXPECT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 17);
}

TEST_F(Descriptions, UpdateWritesTheTypesColumnsAndTheWorkTableEveryForm) {
    ZRCDES r = Des("U", 1, 1, 1, 0, 250);
    r.Data.flVal = 2.5f;
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &r, sizeof r), 0);
    ASSERT_EQ(DbInsertC("TMPDES", 0, &r, sizeof r), 0);
    ASSERT_TRUE(Exec("UPDATE ZRCDES SET Data_iVal = 77"));
    r.Data.flVal = -4.0f;
    Put(r.szParDefText, "new'text");
    EXPECT_EQ(DbUpdateC("ZRCDES", 2, &r, sizeof r), 0);
    r.fReserved1 = 5;  // not written by an update, but part of the key-2 condition
    for (int keyNo : {0, 1}) {
        SCOPED_TRACE(keyNo);
        EXPECT_EQ(DbUpdateC("ZRCDES", static_cast<short>(keyNo), &r, sizeof r), 0);
    }
    EXPECT_EQ(DbUpdateC("ZRCDES", 2, &r, sizeof r), 9);
    EXPECT_EQ(Rows("SELECT Data_flVal, Data_iVal, szParDefText, fReserved1 FROM ZRCDES")[0],
              (std::vector<std::string>{"-4", "77", "new'text", "0"}));
    // The work table sets every value column from the same four bytes.
    EXPECT_EQ(DbUpdateC("TMPDES", 1, &r, sizeof r), 0);
    int32_t asInt;
    std::memcpy(&asInt, &r.Data, 4);
    EXPECT_EQ(Rows("SELECT Data_flVal, Data_lVal, Data_dwVal, Data_iVal, Data_wVal FROM TMPDES")[0],
              (std::vector<std::string>{"-4", std::to_string(asInt), std::to_string(static_cast<uint32_t>(asInt)),
                                        std::to_string(static_cast<int16_t>(asInt)),
                                        std::to_string(static_cast<uint16_t>(asInt))}));
    // No such row: 9; a key without a condition changes nothing.
    ZRCDES other = Des("X", 1, 1, 1, 0);
    EXPECT_EQ(DbUpdateC("ZRCDES", 0, &other, sizeof other), 9);
    EXPECT_EQ(DbUpdateC("ZRCDES", 3, &other, sizeof other), 1);
    EXPECT_EQ(DbUpdateC("TMPDES", 3, &other, sizeof other), 1);
    EXPECT_EQ(Rows("SELECT szDesId FROM ZRCDES")[0][0], "U");
}

TEST_F(Descriptions, DeleteTakesTheRowRead) {
    Fill();
    DesKey k("A", {1, 2, 1, 1});
    ZRCDES r{};
    ASSERT_EQ(DbGetC("ZRCDES", 1, k.bytes, 22, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRCDES", 1), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCDES WHERE iBlockNo = 2")[0][0], "0");
    // A walk from the first row: the delete takes the walk's first row.
    DesKey k0("B", {0});
    ASSERT_EQ(DbGetC("ZRCDES", 0, k0.bytes, 16, &r, sizeof r, 9, 0), 0);
    ASSERT_EQ(DbRelGetC("ZRCDES", 0, &r, sizeof r, 6, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRCDES", 0), 0);
    EXPECT_EQ(Rows("SELECT iGrp FROM ZRCDES WHERE szDesId = 'B'"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(DbDeleteC("ZRCDES", 2), 1);  // nothing kept under key 2
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "5");
}

TEST_F(Descriptions, ExFormsAndTheSecondTable) {
    Fill("ZRC47DES");
    // ZRC47DES is served by the same instance as ZRCDES.
    EXPECT_EQ(CMySQLZRCDES::Existing()->GetOpenCount(), 2);
    auto [rows, end] = Walk(0, nullptr, 12, "ZRC47DES");
    EXPECT_EQ(rows.size(), 7u);
    // GetEx: the tail after the head, then RelGet 6.
    DbExRequest get = Request("", "", 1, "where szDesId = 'B' ORDER BY iGrp DESC");
    ZRCDES r{};
    ASSERT_EQ(DbGetCEx("ZRC47DES", 0, nullptr, 0, &r, sizeof r, 5, 0, &get), 0);
    EXPECT_EQ(Name(r), "B/1.1.1g1");
    ASSERT_EQ(DbRelGetC("ZRC47DES", 0, &r, sizeof r, 6, 0), 0);
    EXPECT_EQ(Name(r), "B/1.1.1g0");
    EXPECT_EQ(DbRelGetC("ZRC47DES", 0, &r, sizeof r, 6, 0), 9);
    // InsertEx runs the caller's statement: the work table is filled from a description.
    DbExRequest copy = Request("", "", 1, "INSERT IGNORE INTO TMPDES SELECT * FROM ZRC47DES WHERE szDesId = 'A'");
    EXPECT_EQ(DbInsertCEx("ZRCDES", 0, nullptr, 0, &copy), 0);
    EXPECT_EQ(DbInsertCEx("ZRCDES", 0, nullptr, 0, &copy), 0);  // duplicates ignored
    copy.iSqlMode = 0;
    EXPECT_EQ(DbInsertCEx("ZRCDES", 0, nullptr, 0, &copy), 1);
    DbExRequest bad = Request("", "", 1, "INSERT INTO no_such_table VALUES (1)");
    EXPECT_EQ(DbInsertCEx("ZRCDES", 0, nullptr, 0, &bad), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TMPDES")[0][0], "5");
    // TMPDES answers the insert id (0 for these tables), 1 for an empty tail.
    DbExRequest upd = Request("", "", 0, "UPDATE TMPDES SET szGrpText = 'g' WHERE iGrp = 1");
    EXPECT_EQ(DbInsertCEx("TMPDES", 0, nullptr, 0, &upd), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TMPDES WHERE szGrpText = 'g'")[0][0], "2");
    DbExRequest none = Request("", "", 1, "");
    EXPECT_EQ(DbInsertCEx("TMPDES", 0, nullptr, 0, &none), 1);
    // DeleteEx: the tail after "DELETE FROM <table> ", and the request's mode becomes 1.
    DbExRequest del = Request("", "", 0, "where szDesId = 'A' AND iGrp = 0");
    EXPECT_EQ(DbDeleteCEx("ZRC47DES", 0, &del), 0);
    EXPECT_EQ(del.iSqlMode, 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRC47DES")[0][0], "5");
    // TMPDES has no DeleteEx: nothing happens.
    EXPECT_EQ(DbDeleteCEx("TMPDES", 0, &del), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TMPDES")[0][0], "5");
}

TEST_F(Descriptions, CopyRestoresFromTheBackupTable) {
    Fill();
    ASSERT_TRUE(Exec("DROP TABLE IF EXISTS ZRCDES_BAK"));
    ASSERT_TRUE(Exec("CREATE TABLE ZRCDES_BAK LIKE ZRCDES"));
    ASSERT_TRUE(Exec("INSERT INTO ZRCDES_BAK SELECT * FROM ZRCDES WHERE szDesId = 'B'"));
    char source[] = "C:\\ZRM\\DATA\\ZRCDES.BAK";
    char target[] = "C:\\ZRM\\DATA\\ZRCDES.DAT";
    EXPECT_EQ(CDBMYSQLGetInstance(0)->CopyTable(source, target), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(szDesId) FROM ZRCDES")[0], (std::vector<std::string>{"2", "B"}));
    // Without a backup the live rows stay.
    ASSERT_TRUE(Exec("DROP TABLE ZRCDES_BAK"));
    char source2[] = "ZRCDES.BAK";
    char target2[] = "ZRCDES.DAT";
    EXPECT_NE(CDBMYSQLGetInstance(0)->CopyTable(source2, target2), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRCDES")[0][0], "2");
}

}  // namespace
