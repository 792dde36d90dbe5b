// Second-generation logs through the record exports of the library (server
// mode 0: dispatcher, table class, row codec) against the same statements
// through plain MariaDB Connector/C, in the same run, on the test server:
//   - data rows of 100 samples stored into a unit's own table (ZR2LOG_12),
//   - the collection state of a unit with its 500 group times updated.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "ZR2LOG.h"
#include "ZR2LOGCL.h"
#include "ZR32.h"
#include "TableBench.h"

namespace {

// Times two kinds of write for one unit, rows of samples and updates of its collection state, each
// through the library's Db...C calls and through hand-built SQL. The BenchDb constructor first
// stores one row of each kind, which the passes depend on: the sample passes truncate the unit's
// table and the state passes update an existing row. DataRow and StateOf supply equal input to
// both routes. Each Pass files its time under a label, and main pairs the labels to print rates
// and ratios.
constexpr int kRows = 20000;    // data rows per pass, 100 samples each
constexpr int kUpdates = 500;   // collection-state updates per pass
// The number is also part of the table name ZR2LOG_12, which EmptyUnit spells out, so the two must
// change together.
constexpr uint32_t kUnit = 12;

ZR2LOG DataRow(int i) {
    ZR2LOG r{};
    r.byRecType = 1;
    r.uVirAddr = kUnit;
    r.wLogGrp = static_cast<uint16_t>(i % 50);
    r.wLogProbe = static_cast<uint16_t>(i % 7);
    r.wLogDid = 3;
    r.byLogType = 2;
    // Each row starts 6000 after the one before, which is 100 samples at an interval of 60, so
    // start times never repeat within a pass. The largest, for i = 19999, is 120994000 and fits in
    // 32 bits.
    r.lStartTime = 1000000 + i * 6000;
    r.lDelTime = r.lStartTime + 86400;
    r.u_LogDat.byMaxIdxUsed = 100;
    r.u_LogDat.wLogInterval = 60;
    // The values differ between neighbouring rows and rise by 1 per sample: i = 10, k = 3 gives
    // 2.5 - 30 + 3 = -24.5.
    for (int k = 0; k < 100; ++k) r.u_LogDat.flDataTab[k] = static_cast<float>(i % 100) * 0.25f - 30.0f + k;
    r.u_LogDat.fDST = i & 1;
    return r;
}

// A private database with the suite's schema and a program folder whose DATABASE.INI names it.
struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_zr2log", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        // The unit's table, made and listed through the library once.
        ZR2LOG first = DataRow(0);
        DbOpenC("ZR2LOG", 0);
        // EmptyUnit can only truncate a table that exists, so a failure here ends the program
        // before anything is timed. The row itself is gone after the first truncation.
        if (DbInsertC("ZR2LOG", 0, &first, sizeof first) != 0) {
            std::fprintf(stderr, "the unit's table was not made\n");
            std::exit(1);
        }
        DbCloseC("ZR2LOG");
        // The unit whose collection state the updates rewrite.
        static ZR2LOGCL cl{};
        cl.uVirAddr = kUnit;
        DbOpenC("ZR2LOGCL", 0);
        if (DbInsertC("ZR2LOGCL", 0, &cl, sizeof cl) != 0) {
            std::fprintf(stderr, "the unit's collection state was not stored\n");
            std::exit(1);
        }
        DbCloseC("ZR2LOGCL");
    }
    // Without this, a second pass would send the same rows again, and the plain route's INSERT
    // IGNORE would silently drop those that clash with a unique key.
    void EmptyUnit() { admin.exec("TRUNCATE TABLE ZR2LOG_12"); }

};

BenchDb* g_db = nullptr;
using zrbench::Best;
using zrbench::Pass;

// ---- the plain connector ----

MYSQL* PlainConnect() { return zrbench::PlainConnect(g_db->server); }

bool Run(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) != 0) return false;
    // A statement without a result set gives null here. A result set has to be fetched and freed
    // before the connection accepts the next statement.
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    return true;
}

// ---- samples into the unit's table ----

void BM_SamplesZR32(benchmark::State& state) {
    DbOpenC("ZR2LOG", 0);
    for (auto _ : state) {
        state.PauseTiming();
        g_db->EmptyUnit();
        state.ResumeTiming();
        Pass p("samples zr32");
        for (int i = 0; i < kRows; ++i) {
            ZR2LOG r = DataRow(i);
            if (DbInsertC("ZR2LOG", 0, &r, sizeof r) != 0) state.SkipWithError("insert failed");
        }
    }
    DbCloseC("ZR2LOG");
    state.SetItemsProcessed(state.iterations() * kRows * 100);
}

void BM_SamplesPlain(benchmark::State& state) {
    MYSQL* m = PlainConnect();
    std::string sql;
    // The blob buffer holds 100 floats of 4 bytes, each byte doubled at worst by escaping, plus
    // the null.
    char head[256], tail[160], blob[2 * 400 + 1];
    for (auto _ : state) {
        state.PauseTiming();
        g_db->EmptyUnit();
        state.ResumeTiming();
        Pass p("samples plain");
        for (int i = 0; i < kRows; ++i) {
            ZR2LOG r = DataRow(i);
            std::snprintf(head, sizeof head, "INSERT IGNORE INTO ZR2LOG_%u VALUES (%d,%u,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,",
                          r.uVirAddr, r.byRecType, r.uVirAddr, r.wSMDid, r.wLogGrp, r.wLogProbe, r.wLogDid, r.wCid,
                          r.wVid, r.byLogType, r.lStartTime, r.lDelTime, r.UniqueId);
            // Ends with the opening quote of the sample column. The closing quote and bracket are
            // appended after the escaped bytes.
            std::snprintf(tail, sizeof tail, "' ',' ',' ',0,' ',' ',%d,%d,%d,%d,%d,%d,%d,%d,%d,'", r.u_LogDat.byMaxIdxUsed,
                          r.u_LogDat.wLogInterval, r.u_LogDat.fReserved, r.u_LogDat.fDST, r.u_LogDat.fFoodSafety,
                          r.u_LogDat.byReserved_1, r.u_LogDat.byReserved_2, r.u_LogDat.byReserved_3,
                          r.u_LogDat.byReserved_4);
            // The floats go in as their raw memory bytes, not as text, so the length is given
            // explicitly: zero bytes are ordinary data here.
            unsigned long n = mysql_real_escape_string(m, blob, reinterpret_cast<const char*>(r.u_LogDat.flDataTab), 400);
            sql.assign(head).append(tail).append(blob, n).append("')");
            if (!Run(m, sql)) state.SkipWithError("insert failed");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows * 100);
}

// ---- the collection state of a unit ----

ZR2LOGCL& StateOf(int k) {
    // One static record is reused, so each call overwrites what earlier references point to. Use
    // the result before calling again, and from one thread only.
    static ZR2LOGCL r;
    r = ZR2LOGCL{};
    r.uVirAddr = kUnit;
    r.lNextTimeToCollect = 1000 + k;
    r.lCheckTime = k;
    // The times change with k so that each update really alters the rows, as the server skips
    // writing values that are already there. For k = 2, group 5 gets 1000000 + 1200 + 5 = 1001205.
    for (int i = 0; i < kZR2LogGroups; ++i) r.lTimeToCollect[i] = 1000000 + k * 600 + i;
    return r;
}

void BM_CollectionStateZR32(benchmark::State& state) {
    DbOpenC("ZR2LOGCL", 0);
    for (auto _ : state) {
        Pass p("state zr32");
        for (int k = 0; k < kUpdates; ++k) {
            // Nothing is reset between passes: the updates overwrite the same unit, and the step
            // from k = 499 back to 0 changes the values again.
            if (DbUpdateC("ZR2LOGCL", 0, &StateOf(k), sizeof(ZR2LOGCL)) != 0) state.SkipWithError("update failed");
        }
    }
    DbCloseC("ZR2LOGCL");
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

void BM_CollectionStatePlain(benchmark::State& state) {
    MYSQL* m = PlainConnect();
    // A temporary table belongs to its connection, so the first update creates it and IF NOT
    // EXISTS turns the later ones into no-ops. Its primary key is the group alone, so it can hold
    // one unit's times at a time.
    const std::string create =
        "CREATE TEMPORARY TABLE IF NOT EXISTS `ZR2LOGCL_ltimetocollect_tm` ( `uVirAddr` bigint(20) unsigned NOT "
        "NULL, `wLogGrp` smallint(6) unsigned NOT NULL default '0', `lTimeToCollect` bigint(20) default '0', "
        "PRIMARY KEY (`wLogGrp`) ) ENGINE=InnoDB DEFAULT CHARSET=latin1 ";
    // Copies all group times in a single statement by matching unit and group. It changes only
    // rows that already exist in the target table.
    const std::string join =
        "UPDATE ZR2LOGCL_ltimetocollect, ZR2LOGCL_ltimetocollect_tm SET ZR2LOGCL_ltimetocollect.lTimeToCollect = "
        "ZR2LOGCL_ltimetocollect_tm.lTimeToCollect WHERE ZR2LOGCL_ltimetocollect.wLogGrp = "
        "ZR2LOGCL_ltimetocollect_tm.wLogGrp AND ZR2LOGCL_ltimetocollect.uVirAddr = ZR2LOGCL_ltimetocollect_tm.uVirAddr";
    const std::string empty = "DELETE FROM ZR2LOGCL_ltimetocollect_tm  ";
    std::string row, fill;
    char buf[512], reserved[2 * 16 + 1];
    for (auto _ : state) {
        Pass p("state plain");
        for (int k = 0; k < kUpdates; ++k) {
            const ZR2LOGCL& r = StateOf(k);
            mysql_real_escape_string(m, reserved, reinterpret_cast<const char*>(r.byReserved), 16);
            std::snprintf(buf, sizeof buf,
                          "UPDATE ZR2LOGCL SET uVirAddr = %u, wSMDid = %d, lNextTimeToCollect = %d, fColRetryCnt = %d, "
                          "fAlarmReported = %d, lCheckTime = %d, UniqueId = %d, byReserved = '%s' WHERE uVirAddr = %u",
                          r.uVirAddr, r.wSMDid, r.lNextTimeToCollect, r.fColRetryCnt, r.fAlarmReported, r.lCheckTime,
                          r.UniqueId, reserved, r.uVirAddr);
            fill = "INSERT INTO ZR2LOGCL_ltimetocollect_tm VALUES ";
            for (int i = 0; i < kZR2LogGroups; ++i) {
                char t[48];
                // The comma goes before every row but the first: "(12, 0, 1000000),(12, 1,
                // 1000001)" for k = 0.
                std::snprintf(t, sizeof t, "%s(%u, %d, %d)", i ? "," : "", r.uVirAddr, i, r.lTimeToCollect[i]);
                fill += t;
            }
            // The order matters: the join needs the filled temporary table, and the final delete
            // clears it, since the next fill would otherwise hit duplicate keys. The first failure
            // stops the chain.
            bool ok = Run(m, buf) && Run(m, create) && Run(m, fill) && Run(m, join) && Run(m, empty);
            if (!ok) state.SkipWithError("update failed");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kUpdates);
}

BENCHMARK(BM_SamplesZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SamplesPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionStateZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionStatePlain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchDb db;
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    struct Line {
        const char* what;
        double items;
        const char* unit;
    };
    // Items are counted per pass, 2000000 samples or 500 updates, so a sample pass of 4 s prints
    // 500000 samples/s.
    for (const Line& l : {Line{"samples", kRows * 100.0, "samples/s"}, Line{"state", kUpdates * 1.0, "updates/s"}}) {
        auto zr = Best().find(std::string(l.what) + " zr32");
        auto plain = Best().find(std::string(l.what) + " plain");
        if (zr == Best().end() || plain == Best().end()) continue;
        // The ratio is library time over plain time, so a value below 1 means the library was
        // faster.
        std::printf("%-8s  zr32 %10.0f %s  plain %10.0f %s  ratio %.2f\n", l.what, l.items / zr->second, l.unit,
                    l.items / plain->second, l.unit, zr->second / plain->second);
    }
    return 0;
}
