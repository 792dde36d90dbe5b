// 100 000 ZRASCAN rows inserted and read back (get first, then get next)
// through the record exports of the library (server mode 0: dispatcher,
// table class, row codec) against the same statements through plain MariaDB Connector/C,
// in the same run, on the test server.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TableBench.h"
#include "ZRASCAN.h"

namespace {

// The two insert benchmarks build their rows with RowOf, so both paths store the same data. All
// four share one table through g_db, which main sets before the run. The inserts empty the table
// outside the timed part, while the reads call Fill, which loads rows only when the row count is
// not kRows. Pass objects time the named passes, and main looks the same names up in
// zrbench::Best() to print rates and a ratio.
constexpr int kRows = 100000;
constexpr const char* kCreate =
    "CREATE TABLE ZRASCAN (szZRASysAdr VARCHAR(7) NOT NULL, lTimeToScan INT NOT NULL, "
    "byScanRetryCnt TINYINT UNSIGNED NOT NULL, fAlarmTrn TINYINT UNSIGNED NOT NULL, "
    "fReserved TINYINT UNSIGNED NOT NULL, byReserved TINYINT UNSIGNED NOT NULL, PRIMARY KEY (szZRASysAdr)) "
    "ENGINE=MyISAM";

// The key splits i into two three-digit groups, so keys are unique for the whole range and sort as
// text in number order. Row 12345 gets "012:345", lTimeToScan 1012345, byScanRetryCnt 57 (12345
// mod 256), fAlarmTrn 1, fReserved 28 and byReserved 7.
ZRASCAN RowOf(int i) {
    ZRASCAN r{};
    char adr[16];
    std::snprintf(adr, sizeof adr, "%03d:%03d", (i / 1000) % 1000, i % 1000);
    // Copies the seven characters without the terminator; the zero-initialised record supplies
    // what follows them.
    std::memcpy(r.szZRASysAdr, adr, 7);
    r.lTimeToScan = 1000000 + i;
    r.byScanRetryCnt = static_cast<uint8_t>(i);
    r.fAlarmTrn = i & 1;
    r.fReserved = static_cast<uint8_t>(i >> 1);
    r.byReserved = static_cast<uint8_t>(i >> 3);
    return r;
}

// A private database with the table, and the record interface on it.
struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_zrascan", [](zrtest::DbClient& c) { return c.exec(kCreate); }) {}
    void Empty() { admin.exec("TRUNCATE TABLE ZRASCAN"); }
    // The rows the reads walk, when the inserts did not run before them.
    void Fill() {
        auto n = admin.rows("SELECT COUNT(*) FROM ZRASCAN");
        // The count comes back as text, hence the string comparison. An empty result falls through
        // to a full reload.
        if (!n.empty() && n[0][0] == std::to_string(kRows)) return;
        Empty();
        // The inner loop advances i, so the outer one has no step of its own. 100000 rows go out
        // as 100 statements of 1000 rows each.
        for (int i = 0; i < kRows;) {
            std::string sql = "INSERT INTO ZRASCAN VALUES ";
            for (int j = 0; j < 1000 && i < kRows; ++j, ++i) {
                ZRASCAN r = RowOf(i);
                char v[96];
                std::snprintf(v, sizeof v, "%s('%s',%d,%d,%d,%d,%d)", j ? "," : "", r.szZRASysAdr, r.lTimeToScan,
                              r.byScanRetryCnt, r.fAlarmTrn, r.fReserved, r.byReserved);
                sql += v;
            }
            admin.exec(sql);
        }
    }
};

// Points at main's local BenchDb. The benchmarks use it without a null check, so it must be set
// before they run.
BenchDb* g_db = nullptr;
using zrbench::Pass;

void BM_InsertZR32(benchmark::State& state) {
    DbOpenC("ZRASCAN", 0);
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        // Created after the table is emptied and the timer resumed, so the pass covers the inserts
        // alone.
        Pass p("insert zr32");
        for (int i = 0; i < kRows; ++i) {
            ZRASCAN r = RowOf(i);
            if (DbInsertC("ZRASCAN", 0, &r, sizeof r) != 0) state.SkipWithError("insert failed");
        }
    }
    DbCloseC("ZRASCAN");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertPlain(benchmark::State& state) {
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    // Escaping can double each character and adds a terminator, so the buffer needs twice the
    // field size plus one.
    char sql[256], adr[2 * sizeof(ZRASCAN::szZRASysAdr) + 1];
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        Pass p("insert plain");
        for (int i = 0; i < kRows; ++i) {
            ZRASCAN r = RowOf(i);
            mysql_real_escape_string(m, adr, r.szZRASysAdr, strnlen(r.szZRASysAdr, sizeof r.szZRASysAdr - 1));
            int n = std::snprintf(sql, sizeof sql, "INSERT INTO ZRASCAN VALUES ('%s',%d,%d,%d,%d,%d)", adr,
                                  r.lTimeToScan, r.byScanRetryCnt, r.fAlarmTrn, r.fReserved, r.byReserved);
            if (mysql_real_query(m, sql, static_cast<unsigned long>(n)) != 0) state.SkipWithError("insert failed");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadZR32(benchmark::State& state) {
    g_db->Fill();
    DbOpenC("ZRASCAN", 0);
    unsigned char rec[106];
    for (auto _ : state) {
        Pass p("read zr32");
        int n = 0;
        // Get first reads the whole table in key order; next goes on in the kept rows.
        for (short st = DbGetC("ZRASCAN", 0, nullptr, 0, rec, sizeof rec, 12, 0); st == 0;
             st = DbRelGetC("ZRASCAN", 0, rec, sizeof rec, 6, 0)) {
            ++n;
        }
        if (n != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rec);
    }
    DbCloseC("ZRASCAN");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadPlain(benchmark::State& state) {
    g_db->Fill();
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    const char sql[] = "SELECT * FROM ZRASCAN  ORDER BY szZRASysAdr ASC";
    for (auto _ : state) {
        Pass p("read plain");
        mysql_real_query(m, sql, sizeof sql - 1);
        // Brings the whole result to the client before the first row is fetched, so the transfer
        // is part of the timed pass.
        MYSQL_RES* res = mysql_store_result(m);
        int n = 0;
        ZRASCAN r{};
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            unsigned long* len = mysql_fetch_lengths(res);
            // The record is reused from row to row, so the field is cleared first; a shorter key
            // would otherwise keep the tail of the one before.
            std::memset(r.szZRASysAdr, 0, sizeof r.szZRASysAdr);
            std::memcpy(r.szZRASysAdr, row[0], std::min<unsigned long>(len[0], sizeof r.szZRASysAdr - 1));
            r.lTimeToScan = std::atoi(row[1]);
            r.byScanRetryCnt = static_cast<uint8_t>(std::atoi(row[2]));
            r.fAlarmTrn = std::atoi(row[3]) & 1;
            r.fReserved = std::atoi(row[4]) & 0x7F;
            r.byReserved = static_cast<uint8_t>(std::atoi(row[5]));
            benchmark::DoNotOptimize(r);
            ++n;
        }
        mysql_free_result(res);
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The inserts are registered before the reads, so in a full run Fill finds the table already
// loaded. With a filter that leaves the inserts out, it loads the rows itself.
BENCHMARK(BM_InsertZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadZR32)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchDb db;
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* what : {"insert", "read"}) {
        auto zr = zrbench::Best().find(std::string(what) + " zr32");
        auto plain = zrbench::Best().find(std::string(what) + " plain");
        // A filter can leave out one side of a pair; without both times there is nothing to
        // compare.
        if (zr == zrbench::Best().end() || plain == zrbench::Best().end()) continue;
        // The stored values are seconds, so the ratio is library time over plain time. With 2 s
        // against 1 s it prints 50000 and 100000 rows/s and ratio 2.00, so above 1 the library is
        // slower.
        std::printf("%-6s  zr32 %9.0f rows/s  plain %9.0f rows/s  ratio %.2f\n", what, kRows / zr->second,
                    kRows / plain->second, zr->second / plain->second);
    }
    return 0;
}
