// First-generation log samples stored into a split table: data rows of 100
// samples inserted through the record exports (server mode 0: dispatcher,
// table class with its split-table list, row codec) against the same
// statements through plain MariaDB Connector/C, in the same run, on the
// test server. Figures are samples per second.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TableBench.h"
#include "ZRLOG.h"

namespace {

constexpr int kRows = 20000;
constexpr int kSamples = 100;

ZRLOG RowOf(int i) {
    ZRLOG r{};
    r.byRecType = 1;
    std::memcpy(r.szZRASysAdr, "001:005", 7);
    std::memcpy(r.szZRCSysAdr, "C01", 3);
    r.wLogNo = 1;
    r.iBlockType = 3;
    r.iBlockNo = 4;
    r.iParNo = static_cast<int16_t>(i % 50);
    r.byLogType = 2;
    r.lStartTime = 1000000 + i;
    r.lDelTime = r.lStartTime + 86400;
    r.u_LogDat.byMaxIdxUsed = kSamples;
    r.u_LogDat.wLogInterval = 60;
    r.u_LogDat.fFoodSafety = 1;
    for (int s = 0; s < kSamples; ++s) r.u_LogDat.flDataTab[s] = static_cast<float>(i) * 0.01f + s;
    return r;
}

// The suite's schema, and the split table made (and listed) by a first row before anything is timed.
struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_zrlog", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        DbOpenC("ZRLOG", 0);
        ZRLOG r = RowOf(-1);
        if (DbInsertC("ZRLOG", 0, &r, sizeof r) != 0) {
            std::fprintf(stderr, "the split table could not be made\n");
            std::exit(1);
        }
        DbCloseC("ZRLOG");
    }
    void Empty() { admin.exec("TRUNCATE TABLE ZRLOG_001"); }
};

BenchDb* g_db = nullptr;
using zrbench::Pass;

void BM_StoreZR32(benchmark::State& state) {
    DbOpenC("ZRLOG", 0);
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        Pass p("zr32");
        for (int i = 0; i < kRows; ++i) {
            ZRLOG r = RowOf(i);
            if (DbInsertC("ZRLOG", 0, &r, sizeof r) != 0) state.SkipWithError("insert failed");
        }
    }
    DbCloseC("ZRLOG");
    state.SetItemsProcessed(state.iterations() * kRows * kSamples);
}

// The statement the table class writes for a data row, built by hand.
void BM_StorePlain(benchmark::State& state) {
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    char adr[17], zrc[17], samples[2 * sizeof(ZRLOG_LOGDAT::flDataTab) + 1], sql[1400];
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        Pass p("plain");
        for (int i = 0; i < kRows; ++i) {
            ZRLOG r = RowOf(i);
            mysql_real_escape_string(m, adr, r.szZRASysAdr, strnlen(r.szZRASysAdr, 7));
            mysql_real_escape_string(m, zrc, r.szZRCSysAdr, strnlen(r.szZRCSysAdr, 7));
            mysql_real_escape_string(m, samples, reinterpret_cast<const char*>(r.u_LogDat.flDataTab),
                                     sizeof r.u_LogDat.flDataTab);
            const ZRLOG_LOGDAT& d = r.u_LogDat;
            int n = std::snprintf(sql, sizeof sql,
                                  "INSERT IGNORE INTO `ZRLOG_001` VALUES (%d,'%s',%d,'%s',%d,%d,%d,%d,%d,%d,'','','',0,"
                                  "'','',%d,%d,%d,%d,%d,%d,'%s')",
                                  r.byRecType, adr, r.wLogNo, zrc, r.iBlockType, r.iBlockNo, r.iParNo, r.byLogType,
                                  r.lStartTime, r.lDelTime, d.byMaxIdxUsed, d.wLogInterval, d.fFoodSafety,
                                  d.fReserved, d.byReserved_0, d.byReserved_1, samples);
            if (mysql_real_query(m, sql, static_cast<unsigned long>(n)) != 0) state.SkipWithError("insert failed");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows * kSamples);
}

BENCHMARK(BM_StoreZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorePlain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchDb db;
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto zr = zrbench::Best().find("zr32");
    auto plain = zrbench::Best().find("plain");
    if (zr != zrbench::Best().end() && plain != zrbench::Best().end()) {
        std::printf("samples stored  zr32 %10.0f /s  plain %10.0f /s  ratio %.2f\n", kRows * kSamples / zr->second,
                    kRows * kSamples / plain->second, zr->second / plain->second);
    }
    return 0;
}
