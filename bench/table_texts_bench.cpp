// Text lookups per second: ZRGetStringTxt (a table object per call over the
// process's cached connection) against a table object with a connection of
// its own per lookup (connect, log on, select, quit) and against a plain
// prepared SELECT through MariaDB Connector/C, in one run.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "TESKTEXT.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "TableBench.h"

namespace {

constexpr int kLookups = 2000;
constexpr int kTexts = 500;

zrbench::TableBenchDb* g_db = nullptr;
using zrbench::Pass;

bool FillTexts(zrtest::DbClient& admin) {
    std::string failed;
    if (!zrtest::apply_schema(admin, &failed)) return false;
    std::string sql = "INSERT INTO tesktext_English VALUES ";
    for (int i = 0; i < kTexts; ++i) {
        sql += (i ? ",('BENCHAPP',3," : "('BENCHAPP',3,") + std::to_string(i) + ",0,'Text number " +
               std::to_string(i) + "',14)";
    }
    return admin.exec(sql);
}

MYSQL* PlainConnect() { return zrbench::PlainConnect(g_db->server); }

void BM_LookupZR32(benchmark::State& state) {
    char buf[255];
    for (auto _ : state) {
        Pass p("cached");
        for (int i = 0; i < kLookups; ++i) {
            if (ZRGetStringTxtTaskName("BENCHAPP", i % kTexts, buf, sizeof buf) != 0 || buf[0] != 'T') {
                state.SkipWithError("lookup failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// What a lookup cost when each table object logged on by itself: a
// connection made, used for the one SELECT and closed.
void BM_LookupConnectionPerCall(benchmark::State& state) {
    char sql[200];
    for (auto _ : state) {
        Pass p("connection per lookup");
        for (int i = 0; i < kLookups / 10; ++i) {
            MYSQL* m = PlainConnect();
            mysql_query(m, "SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'");
            int n = std::snprintf(sql, sizeof sql,
                                  "SELECT * FROM TESKTEXT_English where szTaskName = 'BENCHAPP' AND iTextType = 3 "
                                  "AND iIndex = %d AND iSubIndex = 0",
                                  i % kTexts);
            mysql_real_query(m, sql, static_cast<unsigned long>(n));
            MYSQL_RES* r = mysql_store_result(m);
            benchmark::DoNotOptimize(mysql_fetch_row(r));
            mysql_free_result(r);
            mysql_close(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups / 10);
}

void BM_LookupPlainPrepared(benchmark::State& state) {
    MYSQL* m = PlainConnect();
    MYSQL_STMT* st = mysql_stmt_init(m);
    const char sql[] = "SELECT szText FROM TESKTEXT_English WHERE szTaskName = ? AND iTextType = 3 AND iIndex = ? "
                       "AND iSubIndex = 0";
    if (mysql_stmt_prepare(st, sql, sizeof sql - 1) != 0) {
        state.SkipWithError(mysql_stmt_error(st));
        return;
    }
    char task[] = "BENCHAPP";
    unsigned long taskLen = 8;
    int index = 0;
    MYSQL_BIND in[2]{};
    in[0].buffer_type = MYSQL_TYPE_STRING;
    in[0].buffer = task;
    in[0].length = &taskLen;
    in[1].buffer_type = MYSQL_TYPE_LONG;
    in[1].buffer = &index;
    mysql_stmt_bind_param(st, in);
    char text[256];
    unsigned long textLen = 0;
    MYSQL_BIND out[1]{};
    out[0].buffer_type = MYSQL_TYPE_STRING;
    out[0].buffer = text;
    out[0].buffer_length = sizeof text;
    out[0].length = &textLen;
    mysql_stmt_bind_result(st, out);
    for (auto _ : state) {
        Pass p("prepared");
        for (int i = 0; i < kLookups; ++i) {
            index = i % kTexts;
            mysql_stmt_execute(st);
            mysql_stmt_store_result(st);
            if (mysql_stmt_fetch(st) != 0) {
                state.SkipWithError("fetch failed");
                break;
            }
            mysql_stmt_free_result(st);
        }
    }
    mysql_stmt_close(st);
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kLookups);
}

BENCHMARK(BM_LookupZR32)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupConnectionPerCall)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupPlainPrepared)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zrbench::TableBenchDb db("bench_texts", FillTexts);
    std::ofstream(db.session.program_dir() + "/CurrentLanguage.dat") << "English";
    // As at a running site, TESK.INI and the language file were written well
    // before the look-ups: a language read from files changed within the
    // file system's clock step is read again at the next opening.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double cached = kLookups / zrbench::Best()["cached"];
    const double perCall = (kLookups / 10) / zrbench::Best()["connection per lookup"];
    const double prepared = kLookups / zrbench::Best()["prepared"];
    std::printf("ZRGetStringTxt %8.0f lookups/s\nconnection per lookup %8.0f lookups/s\nprepared SELECT %8.0f "
                "lookups/s\nprepared / ZRGetStringTxt %.2f   ZRGetStringTxt / connection per lookup %.1f\n",
                cached, perCall, prepared, prepared / cached, cached / perCall);
    return 0;
}
