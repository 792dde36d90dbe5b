// The gateway scan tables served end to end through the record exports in
// server mode 0, against the real server.
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRASCAN.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace {

constexpr int kCallerLen = 106;

// Copies at most 7 characters of a text into a zeroed 8-byte field.
void Put(void* field, const char* text) { std::memcpy(field, text, strnlen(text, 7)); }  // what the programs pass

// A caller's 106-byte buffer, filled with a marker so that untouched bytes show.
struct Buffer {
    unsigned char bytes[kCallerLen];
    Buffer() { std::memset(bytes, 0xEE, sizeof bytes); }
    template <class R>
    const R& As() const {
        return *reinterpret_cast<const R*>(bytes);
    }
};

ZRASCAN ScanRow(const char* adr, int32_t t, uint8_t retry = 0) {
    ZRASCAN r{};
    Put(r.szZRASysAdr, adr);
    r.lTimeToScan = t;
    r.byScanRetryCnt = retry;
    return r;
}

ZRASCANNEXT NextRow(const char* adr, int32_t t, const char* dom, const char* sub) {
    ZRASCANNEXT r{};
    Put(r.szZRASysAdr, adr);
    Put(r.szDomainAdr, dom);
    Put(r.szSubNetAdr, sub);
    r.lTimeToScan = t;
    r.tScanTimeTrn = 1000000 + t;
    r.tScanTimeRcv = 2000000 + t;
    return r;
}

struct Key8 {
    char text[8] = {};
    explicit Key8(const char* s) { Put(text, s); }
};

struct GetCase;

class ScanTables : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The suite's schema holds both tables; each test starts with them empty.
        for (const char* sql : {"DELETE FROM ZRASCAN", "DELETE FROM ZRASCANNEXT"}) {
            ASSERT_TRUE(db().exec(sql)) << db().error();
        }
        // The record interface in server mode 0, as a program starts it.
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n";
        ASSERT_EQ(ZRServerInitC(), 0);
        old_sink_ = zr32::SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        ASSERT_EQ(DbOpenC("ZRASCAN", 0), 0);
        ASSERT_EQ(DbOpenC("ZRASCANNEXT", 0), 0);
    }
    void TearDown() override {
        while (CMySQLZRASCAN::Existing()) DbCloseC("ZRASCAN");
        while (CMySQLZRASCANEX::Existing()) DbCloseC("ZRASCANNEXT");
        zr32::SetTraceSink(std::move(old_sink_));
        ZRServerUnInitC();
        DbTest::TearDown();
    }

public:
    // Addresses 001:001 .. 001:005 with scan times 500 .. 100: the two keys run opposite ways.
    void FillScan() {
        for (int i = 1; i <= 5; ++i) {
            ZRASCAN r = ScanRow(("001:00" + std::to_string(i)).c_str(), 600 - 100 * i, static_cast<uint8_t>(i));
            ASSERT_EQ(DbInsertC("ZRASCAN", 0, &r, sizeof r), 0);
        }
    }
    void FillNext() {
        const char* doms[] = {"D1", "D1", "D1", "D2", "D2"};
        const char* subs[] = {"S1", "S1", "S2", "S1", "S2"};
        for (int i = 1; i <= 5; ++i) {
            ZRASCANNEXT r = NextRow(("001:00" + std::to_string(i)).c_str(), 600 - 100 * i, doms[i - 1], subs[i - 1]);
            ASSERT_EQ(DbInsertC("ZRASCANNEXT", 0, &r, sizeof r), 0);
        }
    }

protected:
    // The statement of the last SELECT traced.
    std::string LastSelect() const {
        static const std::string tag = "\n Select Query is ";
        for (auto it = trace_.rbegin(); it != trace_.rend(); ++it) {
            if (it->rfind(tag, 0) == 0) return it->substr(tag.size(), it->size() - tag.size() - 1);
        }
        return std::string();
    }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) { return db().rows(sql); }
    void RunGetCases(const char* table, std::span<const GetCase> cases, void (ScanTables::*fill)(),
                     bool viaBoth);

    std::vector<std::string> trace_;
    zr32::TraceSink old_sink_;
};

// A key value: an address text for keys 0 and 2 (domain, subnet and
// address for key 2), a number for key 1.
struct KeyValue {
    unsigned char bytes[24] = {};
    KeyValue(int keyNo, const char* a, int32_t n = 0, const char* b = "", const char* c = "") {
        if (keyNo == 1) {
            std::memcpy(bytes, &n, 4);
        } else if (keyNo == 2) {
            Put(reinterpret_cast<char*>(bytes), a);
            Put(reinterpret_cast<char*>(bytes) + 8, b);
            Put(reinterpret_cast<char*>(bytes) + 16, c);
        } else {
            Put(reinterpret_cast<char*>(bytes), a);
        }
    }
};

struct GetCase {
    int keyNo;
    short op;
    const char* text;  // key text (keys 0, 2: domain)
    int32_t number;    // key 1
    const char* sub;   // key 2
    const char* adr;   // key 2
    bool rows;         // rows present
    short status;
    // Addresses returned by the get and by the reads that follow it with DbOp 6, until the end.
    std::vector<std::string> walk;
    short endStatus;
};

// Runs each case on a table filled by `fill` (or empty): the get, then
// DbOp 6 until the end (with `viaBoth`, DbOp 6 through Get and DbOp 7
// through RelGet in turn), then one more read that finds nothing kept.
void ScanTables::RunGetCases(const char* table, std::span<const GetCase> cases, void (ScanTables::*fill)(),
                             bool viaBoth) {
    for (const GetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << table << " key " << c.keyNo << " op " << c.op << " " << c.text
                                        << c.number << (c.rows ? "" : " empty"));
        ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + table));
        if (c.rows) (this->*fill)();
        KeyValue key(c.keyNo, c.text, c.number, c.sub, c.adr);
        Buffer rec;
        ASSERT_EQ(DbGetC(table, c.keyNo, key.bytes, 8, rec.bytes, kCallerLen, c.op, 0), c.status);
        std::vector<std::string> got;
        short st = c.status;
        while (st == 0) {
            got.push_back(rec.As<ZRASCAN>().szZRASysAdr);  // the address leads both records
            st = viaBoth && got.size() % 2 ? DbGetC(table, c.keyNo, nullptr, 8, rec.bytes, kCallerLen, 6, 0)
                                           : DbRelGetC(table, c.keyNo, rec.bytes, kCallerLen, viaBoth ? 7 : 6, 0);
        }
        EXPECT_EQ(got, c.walk);
        EXPECT_EQ(st, c.endStatus);
        EXPECT_EQ(DbRelGetC(table, c.keyNo, rec.bytes, kCallerLen, 6, 0), c.endStatus);
        // Only the table's record is written into the caller's buffer.
        const size_t size = viaBoth ? sizeof(ZRASCANNEXT) : sizeof(ZRASCAN);
        EXPECT_EQ(rec.bytes[size], 0xEE);
    }
}

// ---- ZRASCAN ----

TEST_F(ScanTables, ScanGetCases) {
    const GetCase cases[] = {
        {0, 5, "001:003", 0, "", "", true, 0, {"001:003"}, 1},
        {0, 5, "009:999", 0, "", "", true, 1, {}, 1},
        {0, 5, "001:003", 0, "", "", false, 1, {}, 1},
        // ">=" and ">" read descending, "<" and "<=" ascending.
        {0, 9, "001:003", 0, "", "", true, 0, {"001:005", "001:004", "001:003"}, 1},
        {0, 8, "001:003", 0, "", "", true, 0, {"001:005", "001:004"}, 1},
        {0, 10, "001:003", 0, "", "", true, 0, {"001:001", "001:002"}, 1},
        {0, 11, "001:003", 0, "", "", true, 0, {"001:001", "001:002", "001:003"}, 1},
        {0, 12, "001:003", 0, "", "", true, 0, {"001:001", "001:002"}, 1},
        {0, 13, "001:003", 0, "", "", true, 0, {"001:005", "001:004"}, 1},
        {0, 9, "001:009", 0, "", "", true, 1, {}, 1},
        // Next has no comparator: the statement fails in the server and keeps no rows.
        {0, 6, "001:003", 0, "", "", true, 1, {}, 1},
        {1, 5, "", 300, "", "", true, 0, {"001:003"}, 1},
        {1, 9, "", 300, "", "", true, 0, {"001:001", "001:002", "001:003"}, 1},
        {1, 11, "", 300, "", "", true, 0, {"001:005", "001:004", "001:003"}, 1},
        {1, 8, "", 300, "", "", true, 0, {"001:001", "001:002"}, 1},
        {1, 5, "", 301, "", "", true, 1, {}, 1},
        // The key-only codes with a record read whole rows like their base codes.
        {0, 59, "001:003", 0, "", "", true, 0, {"001:005", "001:004", "001:003"}, 1},
        {1, 60, "", 300, "", "", true, 0, {"001:005", "001:004"}, 1},
    };
    RunGetCases("ZRASCAN", cases, &ScanTables::FillScan, false);
}

TEST_F(ScanTables, ScanStatementsAsBuilt) {
    FillScan();
    Key8 key("001:002");
    ZRASCAN r{};
    ASSERT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, &r, sizeof r, 9, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT * FROM ZRASCAN where szZRASysAdr >= '001:002' ORDER BY szZRASysAdr DESC");
    int32_t t = 300;
    ASSERT_EQ(DbGetC("ZRASCAN", 1, &t, 8, &r, sizeof r, 12, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT * FROM ZRASCAN where lTimeToScan < 300 ORDER BY lTimeToScan ASC");
    ASSERT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, &r, sizeof r, 5, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT * FROM ZRASCAN where szZRASysAdr = '001:002'");
    // A key text cannot leave its quotes.
    Key8 hostile("x' OR '");
    EXPECT_EQ(DbGetC("ZRASCAN", 0, hostile.text, 8, &r, sizeof r, 5, 0), 1);
    EXPECT_EQ(LastSelect(), "SELECT * FROM ZRASCAN where szZRASysAdr = 'x\\' OR \\''");
}

TEST_F(ScanTables, ScanRelativeWalksAndKeptResults) {
    FillScan();
    Buffer rec;
    // First then next visits every row once, ascending; last reads descending.
    for (auto [first, expect] : {std::pair<short, const char*>{12, "001:001 001:002 001:003 001:004 001:005"},
                                 {13, "001:005 001:004 001:003 001:002 001:001"}}) {
        std::string seen;
        short st = DbRelGetC("ZRASCAN", 0, rec.bytes, kCallerLen, first, 0);
        while (st == 0) {
            if (!seen.empty()) seen += ' ';
            seen.append(rec.As<ZRASCAN>().szZRASysAdr);
            st = DbRelGetC("ZRASCAN", 0, rec.bytes, kCallerLen, 6, 0);
        }
        EXPECT_EQ(seen, expect);
        EXPECT_EQ(st, 1);
    }
    // The 106-byte buffer gets the 15 bytes of the record and nothing more.
    ASSERT_EQ(DbRelGetC("ZRASCAN", 0, rec.bytes, kCallerLen, 12, 0), 0);
    EXPECT_EQ(rec.bytes[15], 0xEE);
    EXPECT_EQ(rec.bytes[kCallerLen - 1], 0xEE);
    EXPECT_EQ(rec.As<ZRASCAN>().byScanRetryCnt, 1);

    // A get under key 1 leaves the rows kept for key 0; previous reads on like next.
    int32_t t = 500;
    ASSERT_EQ(DbGetC("ZRASCAN", 1, &t, 8, rec.bytes, kCallerLen, 11, 0), 0);
    EXPECT_STREQ(rec.As<ZRASCAN>().szZRASysAdr, "001:005");
    ASSERT_EQ(DbRelGetC("ZRASCAN", 0, rec.bytes, kCallerLen, 7, 0), 0);
    EXPECT_STREQ(rec.As<ZRASCAN>().szZRASysAdr, "001:002");
    ASSERT_EQ(DbRelGetC("ZRASCAN", 1, rec.bytes, kCallerLen, 6, 0), 0);
    EXPECT_STREQ(rec.As<ZRASCAN>().szZRASysAdr, "001:004");

    // After the last Close the object and its kept rows are gone.
    DbCloseC("ZRASCAN");
    EXPECT_EQ(CMySQLZRASCAN::Existing(), nullptr);
    EXPECT_EQ(DbRelGetC("ZRASCAN", 0, rec.bytes, kCallerLen, 6, 0), 1);
}

TEST_F(ScanTables, ScanKeyOnlyReads) {
    FillScan();
    Key8 key("001:003");
    ASSERT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, nullptr, 0, 55, 0), 0);
    EXPECT_EQ(LastSelect(), "SELECT szZRASysAdr FROM ZRASCAN where szZRASysAdr = '001:003'");
    EXPECT_STREQ(key.text, "001:003");
    int32_t t = 200;
    ASSERT_EQ(DbGetC("ZRASCAN", 1, &t, 8, nullptr, 0, 55, 0), 0);
    EXPECT_EQ(t, 200);
    Key8 absent("007:007");
    EXPECT_EQ(DbGetC("ZRASCAN", 0, absent.text, 8, nullptr, 0, 55, 0), 1);
    EXPECT_STREQ(absent.text, "007:007");
    // With a record, 55 reads the whole row.
    ZRASCAN r{};
    ASSERT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, &r, sizeof r, 55, 0), 0);
    EXPECT_EQ(r.lTimeToScan, 300);
    // A relative key-only read has no key buffer: it reads, and writes nowhere.
    EXPECT_EQ(DbRelGetC("ZRASCAN", 0, nullptr, 0, 55, 0), 0);
}

TEST_F(ScanTables, ScanWrites) {
    FillScan();
    ZRASCAN dup = ScanRow("001:002", 1);
    EXPECT_EQ(DbInsertC("ZRASCAN", 0, &dup, sizeof dup), 17);
    EXPECT_EQ(DbInsertC("ZRASCAN", 0, nullptr, 0), 1);

    // Update by key 0 rewrites the row of the record's address.
    ZRASCAN r = ScanRow("001:002", 777, 9);
    r.fAlarmTrn = 1;
    ASSERT_EQ(DbUpdateC("ZRASCAN", 0, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT lTimeToScan, byScanRetryCnt, fAlarmTrn FROM ZRASCAN WHERE szZRASysAdr='001:002'"),
              (std::vector<std::vector<std::string>>{{"777", "9", "1"}}));
    // By key 1 it rewrites the row of the record's time.
    r = ScanRow("001:009", 777);
    ASSERT_EQ(DbUpdateC("ZRASCAN", 1, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT szZRASysAdr FROM ZRASCAN WHERE lTimeToScan=777").at(0).at(0), "001:009");
    r = ScanRow("009:009", 1);
    EXPECT_EQ(DbUpdateC("ZRASCAN", 0, &r, sizeof r), 9);
    // A key number without a condition changes nothing.
    EXPECT_EQ(DbUpdateC("ZRASCAN", 4, &r, sizeof r), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCAN WHERE lTimeToScan=1").at(0).at(0), "0");
    EXPECT_EQ(DbUpdateC("ZRASCAN", 0, nullptr, 0), 1);
    // An update that changes no value still found its row.
    r = ScanRow("001:009", 777);
    EXPECT_EQ(DbUpdateC("ZRASCAN", 0, &r, sizeof r), 0);

    // Delete after a get-equal removes the row read.
    ZRASCAN got{};
    Key8 key("001:003");
    ASSERT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, &got, sizeof got, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZRASCAN", 0), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCAN WHERE szZRASysAdr='001:003'").at(0).at(0), "0");
    // Delete after first-then-next removes the walk's first row; next then reads its second.
    ASSERT_EQ(DbRelGetC("ZRASCAN", 0, &got, sizeof got, 12, 0), 0);
    ASSERT_EQ(DbRelGetC("ZRASCAN", 0, &got, sizeof got, 6, 0), 0);
    EXPECT_STREQ(got.szZRASysAdr, "001:004");
    ASSERT_EQ(DbDeleteC("ZRASCAN", 0), 0);
    EXPECT_EQ(Rows("SELECT szZRASysAdr FROM ZRASCAN ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"001:004"}, {"001:005"}, {"001:009"}}));
    ASSERT_EQ(DbRelGetC("ZRASCAN", 0, &got, sizeof got, 6, 0), 0);
    EXPECT_STREQ(got.szZRASysAdr, "001:004");
    // Nothing kept under a key number: no statement.
    EXPECT_EQ(DbDeleteC("ZRASCAN", 3), 1);
}

// The update of a table with no rows, under its indexed keys: the server
// sends no "Rows matched" text for it, and the update must still say that
// no row was there.
TEST_F(ScanTables, UpdateOfAnEmptyTableAnswers9) {
    ASSERT_EQ(Rows("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                   "TABLE_NAME = 'zrascan'")
                  .at(0)
                  .at(0),
              "MyISAM");
    ZRASCAN r = ScanRow("001:001", 100);
    for (short keyNo : {0, 1}) EXPECT_EQ(DbUpdateC("ZRASCAN", keyNo, &r, sizeof r), 9) << keyNo;
    ZRASCANNEXT n = NextRow("001:001", 100, "D1", "S1");
    for (short keyNo : {0, 1, 2}) EXPECT_EQ(DbUpdateC("ZRASCANNEXT", keyNo, &n, sizeof n), 9) << keyNo;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCAN").at(0).at(0), "0");
}

TEST_F(ScanTables, ScanRoundTripAtLimits) {
    const ZRASCAN limits[] = {
        [] {
            ZRASCAN r = ScanRow("'\\\"%_;\xFF", INT32_MIN, 255);
            r.fAlarmTrn = 1;
            r.fReserved = 127;
            r.byReserved = 255;
            return r;
        }(),
        ScanRow("", INT32_MAX, 0),
    };
    for (const ZRASCAN& in : limits) {
        ASSERT_EQ(DbInsertC("ZRASCAN", 0, const_cast<ZRASCAN*>(&in), sizeof in), 0);
        Buffer out;
        ASSERT_EQ(DbGetC("ZRASCAN", 0, const_cast<char*>(in.szZRASysAdr), 8, out.bytes, kCallerLen, 5, 0), 0);
        EXPECT_EQ(std::memcmp(out.bytes, &in, sizeof in), 0);
        EXPECT_EQ(out.bytes[sizeof in], 0xEE);
    }
    // Operations the class lacks answer 0 and leave the record alone.
    DbExRequest req{};
    Buffer rec;
    Key8 key("");
    EXPECT_EQ(DbGetCEx("ZRASCAN", 0, key.text, 8, rec.bytes, kCallerLen, 5, 0, &req), 0);
    EXPECT_EQ(rec.bytes[0], 0xEE);
    // Table names match whatever their case.
    EXPECT_EQ(DbGetC("zRaScAn", 1, const_cast<int32_t*>(&limits[1].lTimeToScan), 8, rec.bytes, kCallerLen, 5, 0), 0);
}

// ---- ZRASCANNEXT ----

TEST_F(ScanTables, NextGetCases) {
    const GetCase cases[] = {
        {0, 5, "001:003", 0, "", "", true, 0, {"001:003"}, 9},
        {0, 5, "009:999", 0, "", "", true, 9, {}, 9},
        {0, 9, "001:003", 0, "", "", false, 9, {}, 9},
        // ">=" ascending, "<=" descending.
        {0, 9, "001:003", 0, "", "", true, 0, {"001:003", "001:004", "001:005"}, 9},
        {0, 11, "001:003", 0, "", "", true, 0, {"001:003", "001:002", "001:001"}, 9},
        // Neighbour reads: one row; "greater" is the largest address above.
        {0, 8, "001:003", 0, "", "", true, 0, {"001:005"}, 9},
        {0, 10, "001:003", 0, "", "", true, 0, {"001:001"}, 9},
        {0, 8, "001:005", 0, "", "", true, 9, {}, 9},
        // First and last read the whole table.
        {0, 12, "009:999", 0, "", "", true, 0, {"001:001", "001:002", "001:003", "001:004", "001:005"}, 9},
        {0, 13, "", 0, "", "", true, 0, {"001:005", "001:004", "001:003", "001:002", "001:001"}, 9},
        {1, 9, "", 300, "", "", true, 0, {"001:003", "001:002", "001:001"}, 9},
        {1, 8, "", 300, "", "", true, 0, {"001:001"}, 9},
        {1, 5, "", 301, "", "", true, 9, {}, 9},
        {2, 5, "D1", 0, "S2", "001:003", true, 0, {"001:003"}, 9},
        {2, 5, "D1", 0, "S1", "001:003", true, 9, {}, 9},
        {2, 9, "D2", 0, "S1", "001:004", true, 0, {"001:004", "001:005"}, 9},
        {0, 58, "001:003", 0, "", "", true, 0, {"001:005"}, 9},
        {0, 60, "001:003", 0, "", "", true, 0, {"001:001"}, 9},
        {0, 62, "001:003", 0, "", "", true, 0, {"001:001", "001:002", "001:003", "001:004", "001:005"}, 9},
        // 61 has no comparator: the statement fails in the server.
        {0, 61, "001:003", 0, "", "", true, 9, {}, 9},
    };
    RunGetCases("ZRASCANNEXT", cases, &ScanTables::FillNext, true);
}

TEST_F(ScanTables, NextStatementsAsBuilt) {
    FillNext();
    Key8 key("001:003");
    Buffer rec;
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 0, key.text, 8, rec.bytes, kCallerLen, 8, 0), 0);
    EXPECT_EQ(LastSelect(),
              "Select * from (SELECT * FROM ZRASCANNEXT where szZRASysAdr >= '001:003') AS QUERY "
              "where szZRASysAdr > '001:003' ORDER BY szZRASysAdr DESC LIMIT 1 ");
    EXPECT_EQ(CMySQLZRASCANEX::Existing()->OwnCursorMode(), 3);
    // Key 2: the inner condition joins with AND, the outer with OR; no ORDER BY.
    KeyValue k2(2, "D2", 0, "S2", "001:005");
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 2, k2.bytes, 8, rec.bytes, kCallerLen, 10, 0), 0);
    EXPECT_EQ(LastSelect(),
              "Select * from (SELECT * FROM ZRASCANNEXT where szDomainAdr <= 'D2' AND szSubNetAdr <= 'S2' AND "
              "szZRASysAdr <= '001:005') AS QUERY where szDomainAdr < 'D2' OR szSubNetAdr < 'S2' OR "
              "szZRASysAdr < '001:005' LIMIT 1 ");
    KeyValue lowest(2, "D1", 0, "S1", "001:001");
    EXPECT_EQ(DbGetC("ZRASCANNEXT", 2, lowest.bytes, 8, rec.bytes, kCallerLen, 10, 0), 9);
}

TEST_F(ScanTables, NextKeyOnlyAndBufferRules) {
    FillNext();
    Key8 key("001:002");
    // The scheduler's test whether a unit is in the schedule.
    EXPECT_EQ(DbGetC("ZRASCANNEXT", 0, key.text, 8, nullptr, 0, 55, 0), 0);
    EXPECT_STREQ(key.text, "001:002");
    Key8 absent("007:007");
    EXPECT_EQ(DbGetC("ZRASCANNEXT", 0, absent.text, 8, nullptr, 0, 55, 0), 9);
    EXPECT_STREQ(absent.text, "007:007");
    // The key is copied back: the address found, or the scan time.
    Key8 from("001:0");
    Buffer rec;
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 0, from.text, 8, rec.bytes, kCallerLen, 9, 0), 0);
    EXPECT_STREQ(from.text, "001:001");
    int32_t t = 250;
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 1, &t, 8, nullptr, 0, 59, 0), 0);
    EXPECT_EQ(t, 300);
    // A record buffer with length 0 answers 1.
    EXPECT_EQ(DbGetC("ZRASCANNEXT", 0, key.text, 8, rec.bytes, 0, 5, 0), 1);
    // Neither record nor key: 0.
    EXPECT_EQ(DbRelGetC("ZRASCANNEXT", 0, nullptr, 0, 12, 0), 0);
}

TEST_F(ScanTables, NextRoundTripAtLimits) {
    ZRASCANNEXT in{};
    std::memcpy(in.szZRASysAdr, "'\\\0x\"%_", 7);  // an embedded NUL ends the text
    in.lTimeToScan = INT32_MIN;
    in.byScanRetryCnt = 255;
    in.byCbRetryCnt = 255;
    in.fAlarmTrn = 1;
    in.fCbAlarmTrn = 1;
    in.fReserved = 63;
    in.tScanTimeTrn = INT32_MAX;
    in.tScanTimeRcv = INT32_MIN;
    for (int i = 0; i < 41; ++i) in.byReserved[i] = static_cast<uint8_t>(i * 37 + 0x27);
    in.byReserved[0] = 0x00;
    in.byReserved[1] = 0x27;
    in.byReserved[2] = 0x5C;
    in.byReserved[40] = 0x00;
    std::memcpy(in.szDomainAdr, "\xFF\x80''''''", 7);
    std::memcpy(in.szSubNetAdr, "\\\\\\\\\\\\\\", 7);
    ZRASCANNEXT zero{};
    for (ZRASCANNEXT* r : {&in, &zero}) {
        ASSERT_EQ(DbInsertC("ZRASCANNEXT", 0, r, sizeof *r), 0);
        Buffer out;
        KeyValue key(2, r->szDomainAdr, 0, r->szSubNetAdr, r->szZRASysAdr);
        ASSERT_EQ(DbGetC("ZRASCANNEXT", 2, key.bytes, 8, out.bytes, kCallerLen, 5, 0), 0);
        ZRASCANNEXT expect = *r;
        std::memset(expect.szZRASysAdr + 2, 0, 6);  // the stored text ends at the NUL
        if (r == &zero) expect = zero;
        EXPECT_EQ(std::memcmp(out.bytes, &expect, sizeof expect), 0);
        for (int i = 88; i < kCallerLen; ++i) ASSERT_EQ(out.bytes[i], 0xEE) << i;
    }
}

TEST_F(ScanTables, NextWrites) {
    FillNext();
    ZRASCANNEXT r = NextRow("001:002", 42, "D1", "S1");
    EXPECT_EQ(DbInsertC("ZRASCANNEXT", 0, &r, sizeof r), 17);
    EXPECT_EQ(DbInsertC("ZRASCANNEXT", 0, nullptr, 0), 1);
    // Update by key 2 from the record's domain, subnet and address.
    r.tScanTimeRcv = 99;
    ASSERT_EQ(DbUpdateC("ZRASCANNEXT", 2, &r, sizeof r), 0);
    EXPECT_EQ(Rows("SELECT lTimeToScan, tScanTimeRcv FROM ZRASCANNEXT WHERE szZRASysAdr='001:002'"),
              (std::vector<std::vector<std::string>>{{"42", "99"}}));
    ASSERT_EQ(DbUpdateC("ZRASCANNEXT", 1, &r, sizeof r), 0);
    // The update sets the schedule's columns, not the domain and subnet of the row it finds.
    ZRASCANNEXT moved = NextRow("001:002", 42, "DX", "SX");
    moved.byReserved[0] = 7;
    ASSERT_EQ(DbUpdateC("ZRASCANNEXT", 0, &moved, sizeof moved), 0);
    EXPECT_EQ(Rows("SELECT szDomainAdr, szSubNetAdr, ASCII(byReserved) FROM ZRASCANNEXT WHERE szZRASysAdr='001:002'"),
              (std::vector<std::vector<std::string>>{{"D1", "S1", "7"}}));
    r = NextRow("009:009", 1, "D9", "S9");
    EXPECT_EQ(DbUpdateC("ZRASCANNEXT", 0, &r, sizeof r), 9);
    EXPECT_EQ(DbUpdateC("ZRASCANNEXT", 3, &r, sizeof r), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCANNEXT WHERE lTimeToScan=1").at(0).at(0), "0");

    // Delete the first kept row, by the fields of the key number it was read under.
    int32_t t = 300;
    Buffer rec;
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 1, &t, 8, rec.bytes, kCallerLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZRASCANNEXT", 1), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCANNEXT WHERE lTimeToScan=300").at(0).at(0), "0");
    KeyValue k2(2, "D2", 0, "S2", "001:005");
    ASSERT_EQ(DbGetC("ZRASCANNEXT", 2, k2.bytes, 8, rec.bytes, kCallerLen, 5, 0), 0);
    ASSERT_EQ(DbDeleteC("ZRASCANNEXT", 2), 0);
    EXPECT_EQ(Rows("SELECT szZRASysAdr FROM ZRASCANNEXT ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"001:001"}, {"001:002"}, {"001:004"}}));
}

TEST_F(ScanTables, NextExFormsThroughTheRecordTableName) {
    FillNext();
    DbExRequest req{};
    std::strcpy(req.szPhysTable, "ZRASCANNEXT");
    std::strcpy(req.szTable, "ZRASCAN");
    Buffer rec;
    // A walk started with RelGetEx goes on with a plain RelGet on ZRASCANNEXT.
    ASSERT_EQ(DbRelGetCEx("ZRASCAN", 0, rec.bytes, kCallerLen, 12, 0, &req), 0);
    EXPECT_NE(LastSelect().find("FROM ZRASCANNEXT "), std::string::npos);
    EXPECT_STREQ(rec.As<ZRASCANNEXT>().szZRASysAdr, "001:001");
    ASSERT_EQ(DbRelGetC("ZRASCANNEXT", 0, rec.bytes, kCallerLen, 6, 0), 0);
    EXPECT_STREQ(rec.As<ZRASCANNEXT>().szZRASysAdr, "001:002");

    Key8 key("001:004");
    ASSERT_EQ(DbGetCEx("ZRASCAN", 0, key.text, 8, rec.bytes, kCallerLen, 5, 0, &req), 0);
    EXPECT_EQ(+rec.As<ZRASCANNEXT>().tScanTimeTrn, 1000200);

    ZRASCANNEXT r = NextRow("002:001", 7, "D3", "S3");
    ASSERT_EQ(DbInsertCEx("ZRASCAN", 0, &r, sizeof r, &req), 0);
    r.lTimeToScan = 8;
    ASSERT_EQ(DbUpdateCEx("ZRASCAN", 0, &r, sizeof r, &req), 0);
    EXPECT_EQ(Rows("SELECT lTimeToScan FROM ZRASCANNEXT WHERE szZRASysAdr='002:001'").at(0).at(0), "8");
    // An empty physical table beside a record table finds no class.
    DbExRequest noPhys{};
    std::strcpy(noPhys.szTable, "ZRASCAN");
    EXPECT_EQ(DbUpdateCEx("ZRASCAN", 0, &r, sizeof r, &noPhys), 1);

    // DeleteEx with a tail runs it; without one it deletes the first kept row.
    req.iSqlMode = 1;
    std::strcpy(req.szSqlTail, "where szDomainAdr ='D1' AND szSubnetAdr ='S2' AND szZRASysAdr ='001:003'");
    ASSERT_EQ(DbDeleteCEx("ZRASCAN", 0, &req), 0);
    req.iSqlMode = 0;
    ASSERT_EQ(DbGetCEx("ZRASCAN", 0, key.text, 8, rec.bytes, kCallerLen, 5, 0, &req), 0);
    ASSERT_EQ(DbDeleteCEx("ZRASCAN", 0, &req), 0);
    EXPECT_EQ(Rows("SELECT szZRASysAdr FROM ZRASCANNEXT ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"001:001"}, {"001:002"}, {"001:005"}, {"002:001"}}));
    // The plain record table name in both fields stays with ZRASCAN, which lacks the Ex forms.
    std::strcpy(req.szPhysTable, "ZRASCAN");
    EXPECT_EQ(DbDeleteCEx("ZRASCAN", 0, &req), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ZRASCANNEXT").at(0).at(0), "4");
}

}  // namespace

namespace {

TEST_F(ScanTables, WithoutTheServerEveryReadAnswers1) {
    FillNext();
    // Objects built from now on connect to a port where nothing listens.
    while (CMySQLZRASCAN::Existing()) DbCloseC("ZRASCAN");
    while (CMySQLZRASCANEX::Existing()) DbCloseC("ZRASCANNEXT");
    zrtest::DbServer gone = server();
    gone.port = 1;
    zrtest::write_database_ini(program_file("DATABASE.INI"), gone);
    ASSERT_EQ(DbOpenC("ZRASCAN", 0), 0);
    ASSERT_EQ(DbOpenC("ZRASCANNEXT", 0), 0);

    Key8 key("001:001");
    Buffer rec;
    EXPECT_EQ(DbGetC("ZRASCAN", 0, key.text, 8, rec.bytes, kCallerLen, 5, 0), 1);
    // ZRASCANNEXT tells the outage from a missing row (9).
    EXPECT_EQ(DbGetC("ZRASCANNEXT", 0, key.text, 8, rec.bytes, kCallerLen, 5, 0), 1);
    EXPECT_EQ(DbRelGetC("ZRASCANNEXT", 0, rec.bytes, kCallerLen, 12, 0), 1);
    EXPECT_EQ(rec.bytes[0], 0xEE);
    EXPECT_NE(std::find(trace_.begin(), trace_.end(), "Error in sql server connection!"), trace_.end());
    // Writes answer the connection's code, which is not the server's error 17.
    ZRASCANNEXT r = NextRow("003:003", 1, "D", "S");
    const short st = DbInsertC("ZRASCANNEXT", 0, &r, sizeof r);
    EXPECT_NE(st, 0);
    EXPECT_NE(st, 17);
}

}  // namespace
