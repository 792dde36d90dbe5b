// The first-generation log samples through the record exports, against the
// real server: heads and parameter lines in ZRLOG, data rows in the split
// table of their network, made on demand and listed in DATABASE.INI.
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "RecordInterfaceTest.h"
#include "TableList.h"
#include "ZRLOG.h"
#include "zrplatform/profile.h"
#include "zrtest/child.h"

namespace {

ZRLOG Head(const char* adr, uint16_t logNo, const char* name) {
    ZRLOG r{};
    r.byRecType = 0;
    Put(r.szZRASysAdr, adr);
    Put(r.szZRCSysAdr, "C01");
    r.wLogNo = logNo;
    r.byLogType = 2;
    Put(r.u_LogStmDat.szZRAIdCode, "GATEWAY-ID");
    Put(r.u_LogStmDat.szZRCIdCode, "CTRL\"ID");
    Put(r.u_LogStmDat.szLogName, name);
    return r;
}

ZRLOG Parameter(const char* adr, uint16_t logNo, int16_t parNo) {
    ZRLOG r{};
    r.byRecType = 1;
    Put(r.szZRASysAdr, adr);
    Put(r.szZRCSysAdr, "C01");
    r.wLogNo = logNo;
    r.byLogType = 2;
    r.iBlockType = 3;
    r.iBlockNo = 4;
    r.iParNo = parNo;
    r.u_ParStmDat.byParType = 7;
    Put(r.u_ParStmDat.szParText, "Room 'A' temp");
    Put(r.u_ParStmDat.szParDefText, "degC\\");
    return r;
}

ZRLOG Data(const char* adr, uint16_t logNo, int16_t parNo, int32_t start) {
    ZRLOG r = Parameter(adr, logNo, parNo);
    std::memset(&r.u_LogDat, 0, sizeof r.u_LogDat);
    r.lStartTime = start;
    r.lDelTime = start + 86400;
    r.u_LogDat.byMaxIdxUsed = 100;
    r.u_LogDat.wLogInterval = 60;
    r.u_LogDat.fFoodSafety = 1;
    r.u_LogDat.fReserved = 0x55;
    r.u_LogDat.byReserved_0 = 0xA1;
    r.u_LogDat.byReserved_1 = 0x27;
    for (int i = 0; i < 100; ++i) r.u_LogDat.flDataTab[i] = static_cast<float>(start % 1000) + i * 0.25f;
    return r;
}

ZRLOG_KEY0 Key0(const ZRLOG& r) {
    ZRLOG_KEY0 k{};
    std::memcpy(k.szZRASysAdr, r.szZRASysAdr, 8);
    k.byLogType = r.byLogType;
    k.wLogNo = r.wLogNo;
    std::memcpy(k.szZRCSysAdr, r.szZRCSysAdr, 8);
    k.iBlockType = r.iBlockType;
    k.iBlockNo = r.iBlockNo;
    k.iParNo = r.iParNo;
    k.lStartTime = r.lStartTime;
    k.byRecType = r.byRecType;
    return k;
}

class LogSamples : public RecordInterfaceTest {
protected:
    void SetUp() override {
        RecordInterfaceTest::SetUp();
        for (auto& row : Rows("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                              "AND table_name LIKE 'zrlog\\_%'")) {
            ASSERT_TRUE(db().exec("DROP TABLE `" + row[0] + "`"));
        }
        Empty({"ZRLOG", "ZRLOGXP"});
        ASSERT_EQ(DbOpenC("ZRLOG", 0), 0);
    }
    void TearDown() override {
        while (CMySQLZRLOG::Existing()) DbCloseC("ZRLOG");
        RecordInterfaceTest::TearDown();
    }
    std::string List() {
        char buf[4096] = {};
        GetPrivateProfileString("TableInfo", "ZrlogTableExist", "<none>", buf, sizeof buf,
                                program_file("DATABASE.INI").c_str());
        return buf;
    }
    std::string Count(const char* table) { return One(std::string("SELECT COUNT(*) FROM ") + table); }
    // One log of 001:005: a head, two parameter lines and three data rows of each.
    void FillLog() {
        ZRLOG rows[] = {Head("001:005", 1, "Cold room"), Parameter("001:005", 1, 1), Parameter("001:005", 1, 2),
                        Data("001:005", 1, 1, 1000), Data("001:005", 1, 1, 2000), Data("001:005", 1, 1, 3000),
                        Data("001:005", 1, 2, 1000), Data("001:005", 1, 2, 2000), Data("001:005", 1, 2, 3000)};
        for (ZRLOG& r : rows) ASSERT_EQ(DbInsertC("ZRLOG", 0, &r, sizeof r), 0);
    }
};

TEST_F(LogSamples, InsertMakesTheSplitTableListsItAndPlacesEachKindOfRow) {
    ASSERT_EQ(List(), "<none>");
    ZRLOG d = Data("001:005", 1, 1, 1000);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    EXPECT_EQ(List(), "0ZRLOG_001,");
    EXPECT_EQ(Count("ZRLOG_001"), "1");
    EXPECT_EQ(Count("ZRLOG"), "0");
    // A head row lives in ZRLOG and in the split table.
    ZRLOG h = Head("001:005", 1, "Cold room");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &h, sizeof h), 0);
    EXPECT_EQ(Count("ZRLOG"), "1");
    EXPECT_EQ(Count("ZRLOG_001"), "2");
    // An existing primary key changes nothing and is no failure.
    Put(h.u_LogStmDat.szLogName, "Other name");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &h, sizeof h), 0);
    EXPECT_EQ(One("SELECT u_LogStmDat_szLogName FROM ZRLOG"), "Cold room");
    // A second network gets its own table, listed behind the first.
    ZRLOG d2 = Data("002:010", 1, 1, 1000);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &d2, sizeof d2), 0);
    EXPECT_EQ(List(), "0ZRLOG_001,ZRLOG_002,");
    // The work tables take the rows as they are, without splitting.
    ASSERT_EQ(DbInsertC("ZRLOGXP", 0, &d, sizeof d), 0);
    EXPECT_EQ(Count("ZRLOGXP"), "1");
    EXPECT_EQ(List(), "0ZRLOG_001,ZRLOG_002,");
}

TEST_F(LogSamples, RowsComeBackByteExact) {
    ZRLOG d = Data("001:005", 1, 1, 1000);
    // Samples whose bytes hold a quote, a backslash and a zero, and floats of every kind.
    const uint32_t patterns[] = {0x00000000u, 0x80000000u, 0x7FC00001u, 0xFFFFFFFFu, 0x00000001u,
                                 0x7F800000u, 0x27275C5Cu, 0x5C00275Cu, 0x3F800000u, 0x00270000u};
    for (int i = 0; i < 10; ++i) std::memcpy(&d.u_LogDat.flDataTab[i * 7], &patterns[i], 4);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    ZRLOG h = Head("001:005", 1, "It's \"cold\" \\ here");
    ZRLOG p = Parameter("001:005", 1, 1);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &h, sizeof h), 0);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &p, sizeof p), 0);
    EXPECT_EQ(One("SELECT LENGTH(u_LogDat_flDataTab) FROM ZRLOG_001 WHERE lStartTime = 1000"), "400");
    for (const ZRLOG* want : {&d, &h, &p}) {
        ZRLOG_KEY0 k = Key0(*want);
        ZRLOG got;
        std::memset(&got, 0, sizeof got);
        ASSERT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
        EXPECT_EQ(std::memcmp(&got, want, sizeof got), 0) << "row type " << int(want->byRecType);
        // The key buffer gets the row's key.
        const ZRLOG_KEY0 expect = Key0(*want);
        EXPECT_EQ(std::memcmp(&k, &expect, sizeof k), 0);
    }
    // A shorter caller buffer gets its bytes and no more.
    ZRLOG_KEY0 k = Key0(d);
    unsigned char small[50];
    std::memset(small, 0xEE, sizeof small);
    ASSERT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, small, 40, 5, 0), 0);
    EXPECT_EQ(std::memcmp(small, &d, 40), 0);
    EXPECT_EQ(small[40], 0xEE);
}

struct GetCase {
    const char* table;
    short keyNo;
    short op;
    int16_t parNo;
    int32_t start;
    uint8_t recType;
    short status;
    // (parameter, start time) of the row read and of each next row.
    std::vector<std::pair<int, int>> walk;
};

TEST_F(LogSamples, GetsByKeyAndDbOp) {
    FillLog();
    const GetCase cases[] = {
        // Heads and parameter lines from ZRLOG, ascending from the key.
        {"ZRLOG", 0, 9, 0, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"ZRLOG", 0, 9, 1, 0, 1, 0, {{1, 0}, {2, 0}}},
        {"ZRLOG", 0, 11, 2, 0, 1, 0, {{2, 0}, {1, 0}, {0, 0}}},
        {"ZRLOG", 0, 5, 2, 0, 1, 0, {{2, 0}}},
        {"ZRLOG", 0, 5, 3, 0, 1, 9, {}},
        // With a start time the same names read the split table.
        // (every key field at or above its value)
        {"ZRLOG", 0, 9, 1, 2000, 1, 0, {{1, 2000}, {1, 3000}, {2, 2000}, {2, 3000}}},
        {"ZRLOG", 0, 5, 2, 2000, 1, 0, {{2, 2000}}},
        // Neighbours: one row at most.
        {"ZRLOG", 0, 8, 1, 2000, 1, 0, {{1, 3000}}},
        {"ZRLOG", 0, 10, 1, 2000, 1, 0, {{1, 1000}}},
        // Whole table: 12 first in key order, 13 last first.
        {"ZRLOG", 0, 12, 0, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"ZRLOG", 0, 13, 0, 0, 0, 0, {{2, 0}, {1, 0}, {0, 0}}},
        // The Ex name stands for the split table of the key.
        {"ZRLOG_XXX", 0, 9, 2, 2000, 1, 0, {{2, 2000}, {2, 3000}}},
        // Key 2 on the split table's own name: its copy of the head.
        {"ZRLOG_001", 2, 5, 0, 0, 0, 0, {{0, 0}}},
        // No comparator: nothing is read.
        {"ZRLOG", 0, 61, 1, 0, 1, 9, {}},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " key " << c.keyNo << " op " << c.op << " par " << c.parNo
                                        << " start " << c.start);
        ZRLOG probe = c.recType ? Parameter("001:005", 1, c.parNo) : Head("001:005", 1, "");
        probe.lStartTime = c.start;
        ZRLOG_KEY0 k0 = Key0(probe);
        ZRLOG_KEY2 k2{};
        Put(k2.szZRASysAdr, "001:005");
        k2.byRecType = c.recType;
        void* key = c.keyNo == 2 ? static_cast<void*>(&k2) : static_cast<void*>(&k0);
        ZRLOG rec{};
        short st = DbGetC(c.table, c.keyNo, key, 30, &rec, sizeof rec, c.op, 0);
        EXPECT_EQ(st, c.status);
        std::vector<std::pair<int, int>> got;
        while (st == 0) {
            got.emplace_back(+rec.iParNo, +rec.lStartTime);
            st = DbRelGetC(c.table, c.keyNo, &rec, sizeof rec, 6, 0);
        }
        EXPECT_EQ(got, c.walk);
        EXPECT_EQ(st, 9);
    }
}

TEST_F(LogSamples, ExReadsAndDeletes) {
    FillLog();
    DbExRequest req{};
    std::strcpy(req.szPhysTable, "ZRLOG_XXX");
    std::strcpy(req.szTable, "ZRLOG");
    std::strcpy(req.szSqlTail, "WHERE iParNo = 2 ORDER BY lStartTime DESC LIMIT 1");
    ZRLOG_KEY0 k{};
    Put(k.szZRASysAdr, "001:005");
    ZRLOG rec{};
    ASSERT_EQ(DbGetCEx("ZRLOG", 0, &k, sizeof k, &rec, sizeof rec, 5, 0, &req), 0);
    EXPECT_EQ(+rec.lStartTime, 3000);
    EXPECT_EQ(+rec.iParNo, 2);
    EXPECT_EQ(req.iSqlMode, 1);
    // Histdef removes a log: one delete on ZRLOG, one on its split table.
    DbExRequest del{};
    std::strcpy(del.szPhysTable, "ZRLOG_001");
    std::strcpy(del.szTable, "ZRLOG");
    std::strcpy(del.szSqlTail, "WHERE szZRASysAdr = '001:005' AND wLogNo = 1");
    ASSERT_EQ(DbDeleteCEx("ZRLOG", 0, &del), 0);
    EXPECT_EQ(Count("ZRLOG_001"), "0");
    EXPECT_EQ(Count("ZRLOG"), "3");
}

TEST_F(LogSamples, CurveReadsGiveTheSampleColumnsOfOneCurvesRows) {
    FillLog();
    ZRLOG_KEY0 curve = Key0(Parameter("001:005", 1, 1));
    std::vector<ZRLOG> rows;
    ASSERT_EQ(CMySQLZRLOG::ReadCurveRows("ZRLOG_XXX", curve, " AND lStartTime >= 0 ORDER BY lStartTime ASC", rows), 0);
    ASSERT_EQ(rows.size(), 4u);
    // The parameter line: its key, nothing of the data columns.
    ZRLOG line = Parameter("001:005", 1, 1);
    std::memset(&line.u_LogDat, 0, sizeof line.u_LogDat);
    EXPECT_EQ(std::memcmp(&rows[0], &line, sizeof line), 0);
    for (int i = 1; i <= 3; ++i) {
        ZRLOG want = Data("001:005", 1, 1, i * 1000);
        // Not read: the reserved bits and bytes.
        want.u_LogDat.fReserved = 0;
        want.u_LogDat.byReserved_0 = want.u_LogDat.byReserved_1 = 0;
        EXPECT_EQ(std::memcmp(&rows[static_cast<size_t>(i)], &want, sizeof want), 0) << "row " << i;
    }
    // The caller's conditions follow the curve's; rows are appended.
    ASSERT_EQ(CMySQLZRLOG::ReadCurveRows("ZRLOG_XXX", curve, " AND lStartTime > 1000 ORDER BY lStartTime DESC LIMIT 1",
                                         rows),
              0);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(+rows[4].lStartTime, 3000);
    // Another log number: none, and no error.
    curve.wLogNo = 2;
    ASSERT_EQ(CMySQLZRLOG::ReadCurveRows("ZRLOG_XXX", curve, "", rows), 0);
    EXPECT_EQ(rows.size(), 5u);
    // Not read here: a table of another class, an address that names no
    // table, a statement the server rejects.
    EXPECT_EQ(CMySQLZRLOG::ReadCurveRows("NETCNF", curve, "", rows), 1);
    ZRLOG_KEY0 bad = curve;
    Put(bad.szZRASysAdr, "0;1:005");
    EXPECT_EQ(CMySQLZRLOG::ReadCurveRows("ZRLOG_XXX", bad, "", rows), 1);
    EXPECT_EQ(CMySQLZRLOG::ReadCurveRows("ZRLOG_XXX", curve, " AND nosuchcolumn = 1", rows), 1);
    EXPECT_EQ(rows.size(), 5u);
}

TEST_F(LogSamples, CurveStartsOfSeveralCurvesComeInOneRead) {
    FillLog();
    const std::vector<ZRLOG_KEY0> curves = {Key0(Parameter("001:005", 1, 1)), Key0(Parameter("001:005", 1, 2)),
                                            Key0(Parameter("001:005", 1, 3))};
    const std::vector<std::string> more = {" AND lStartTime <= 2500 ORDER BY lStartTime DESC LIMIT 2",
                                           " AND lStartTime > 1000 ORDER BY lStartTime ASC LIMIT 5", ""};
    std::vector<std::vector<int64_t>> starts;
    ASSERT_EQ(CMySQLZRLOG::ReadCurveStarts("ZRLOG_XXX", curves, more, starts), 0);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], (std::vector<int64_t>{2000, 1000}));
    EXPECT_EQ(starts[1], (std::vector<int64_t>{2000, 3000}));
    EXPECT_TRUE(starts[2].empty());
    // Curves of two tables, a rejected statement: not read here, nothing given.
    std::vector<ZRLOG_KEY0> two = curves;
    Put(two[1].szZRASysAdr, "002:005");
    starts.clear();
    EXPECT_EQ(CMySQLZRLOG::ReadCurveStarts("ZRLOG_XXX", two, more, starts), 1);
    EXPECT_EQ(CMySQLZRLOG::ReadCurveStarts("ZRLOG_XXX", curves, {"", "", " AND nosuchcolumn = 1"}, starts), 1);
    EXPECT_TRUE(starts.empty());
}

TEST_F(LogSamples, UpdatesReachBothTablesAndReportAMissingCopy) {
    FillLog();
    ZRLOG d = Data("001:005", 1, 1, 2000);
    d.u_LogDat.flDataTab[99] = -1.5f;
    d.u_LogDat.byMaxIdxUsed = 42;
    ASSERT_EQ(DbUpdateC("ZRLOG", 0, &d, sizeof d), 0);
    ZRLOG_KEY0 k = Key0(d);
    ZRLOG got{};
    ASSERT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, &got, sizeof got, 5, 0), 0);
    EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0);
    EXPECT_EQ(Count("ZRLOG"), "3");  // data rows never reach ZRLOG
    // A head whose copy is missing in the split table: ZRLOG changes, the answer is 1.
    ASSERT_TRUE(db().exec("DELETE FROM ZRLOG_001 WHERE byRecType = 0"));
    ZRLOG h = Head("001:005", 1, "Renamed");
    EXPECT_EQ(DbUpdateC("ZRLOG", 0, &h, sizeof h), 1);
    EXPECT_EQ(One("SELECT u_LogStmDat_szLogName FROM ZRLOG WHERE byRecType = 0"), "Renamed");
    // A key number with no condition changes nothing.
    EXPECT_EQ(DbUpdateC("ZRLOG", 3, &h, sizeof h), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOG WHERE u_LogStmDat_szLogName = 'Renamed'"), "1");
}

TEST_F(LogSamples, DeleteRemovesTheFirstKeptRowOfTheTableNamed) {
    FillLog();
    // A data row read through ZRLOG lives in the split table: deleting through ZRLOG removes nothing.
    ZRLOG d = Data("001:005", 1, 1, 2000);
    ZRLOG_KEY0 k = Key0(d);
    ZRLOG rec{};
    ASSERT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, &rec, sizeof rec, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRLOG", 0), 0);
    EXPECT_EQ(Count("ZRLOG_001"), "9");
    // Read and deleted through the split table's own name it goes.
    ASSERT_EQ(DbGetC("ZRLOG_001", 0, &k, sizeof k, &rec, sizeof rec, 5, 0), 0);
    EXPECT_EQ(DbDeleteC("ZRLOG_001", 0), 0);
    EXPECT_EQ(Count("ZRLOG_001"), "8");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOG_001 WHERE lStartTime = 2000 AND iParNo = 1"), "0");
    // Nothing kept under key 1: nothing deleted.
    EXPECT_EQ(DbDeleteC("ZRLOG", 1), 1);
}

TEST_F(LogSamples, AddressesThatCannotNameATableAreRefused) {
    for (const char* adr : {"0`1:005", "1';:005", "0 1:005", "01"}) {
        SCOPED_TRACE(adr);
        ZRLOG d = Data(adr, 1, 1, 1000);
        EXPECT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 1);
        EXPECT_EQ(DbUpdateC("ZRLOG", 0, &d, sizeof d), 1);
        ZRLOG_KEY0 k = Key0(d);
        ZRLOG rec{};
        EXPECT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, &rec, sizeof rec, 9, 0), 9);
        EXPECT_EQ(DbGetC("ZRLOG_XXX", 0, &k, sizeof k, &rec, sizeof rec, 9, 0), 9);
    }
    EXPECT_EQ(List(), "<none>");
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
                  "table_name LIKE 'zrlog\\_%'"),
              "0");
    // A table name handed in cannot leave its back-quotes either.
    ZRLOG_KEY0 k{};
    ZRLOG rec{};
    EXPECT_EQ(DbGetC("ZRLOG_1` WHERE 1=1; --", 0, &k, sizeof k, &rec, sizeof rec, 9, 0), 9);
}

// Two programs log into new networks at the same time; some networks are new to both.
TEST_F(LogSamples, TwoProcessesMakeSplitTablesAtOnceAndLoseNoName) {
    const std::string peer = std::string(ZRM_TEST_TESTS_DIR) + "/zrlog_peer";
    std::vector<std::string> nets[2];
    for (int i = 0; i < 15; ++i) {
        nets[0].push_back(std::to_string(100 + i));
        nets[1].push_back(std::to_string(200 + i));
    }
    for (int i = 0; i < 5; ++i) {
        nets[0].push_back(std::to_string(300 + i));
        nets[1].push_back(std::to_string(300 + i));
    }
    pid_t kids[2];
    for (int p = 0; p < 2; ++p) {
        kids[p] = fork();
        ASSERT_GE(kids[p], 0);
        if (kids[p] == 0) {
            std::vector<char*> argv{const_cast<char*>(peer.c_str()), const_cast<char*>(p ? "2000" : "1000")};
            for (auto& n : nets[p]) argv.push_back(const_cast<char*>(n.c_str()));
            argv.push_back(nullptr);
            execv(peer.c_str(), argv.data());
            _exit(127);
        }
    }
    for (pid_t k : kids) {
        const int st = zrtest::WaitChild(k, "a process storing samples", 120000);
        ASSERT_NE(st, -1);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    std::vector<std::string> names = zrtab::TableList(CMySQLZRLOG::kTableListKey).Names();
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(names.size(), 35u) << List();
    EXPECT_EQ(unique.size(), 35u);
    EXPECT_EQ(List().front(), '0');
    for (const auto& list : nets) {
        for (const auto& n : list) {
            const std::string t = "ZRLOG_" + n;
            EXPECT_TRUE(unique.count(t)) << t;
            // Both processes' rows are there and readable through the record interface.
            const bool shared = n[0] == '3';
            EXPECT_EQ(Count(t.c_str()), shared ? "2" : "1") << t;
            ZRLOG_KEY0 k{};
            Put(k.szZRASysAdr, (n + ":001").c_str());
            k.lStartTime = 1;
            k.byRecType = 1;
            ZRLOG rec{};
            ASSERT_EQ(DbGetC("ZRLOG", 0, &k, sizeof k, &rec, sizeof rec, 9, 0), 0) << t;
            EXPECT_EQ(+rec.u_LogDat.flDataTab[5], 5.0f);
        }
    }
}

}  // namespace
