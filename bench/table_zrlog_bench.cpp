// First-generation log samples stored into a split table: data rows of 100
// samples inserted through the record exports (server mode 0: dispatcher,
// table class with its split-table list, row codec) against the same
// statements through plain MariaDB Connector/C, in the same run, on the
// test server. Figures are samples per second.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "ZR32.h"
#include "ZRLOG.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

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

// A private database with the suite's schema and a program folder whose DATABASE.INI names it.
struct BenchDb {
    BenchDb() {
        std::string ini = zrtest::test_database_ini(ZRM_BENCH_DB_INI);
        server = zrtest::read_database_ini(ini);
        server.database = zrtest::unique_database_name("bench_zrlog");
        if (!admin.connect(server, false) ||
            !admin.exec("CREATE DATABASE `" + server.database + "` CHARACTER SET latin1") ||
            !admin.exec("USE `" + server.database + "`") || !zrtest::apply_schema(admin)) {
            std::fprintf(stderr, "bench database: %s\n", admin.error().c_str());
            std::exit(1);
        }
        zrtest::write_database_ini(session.program_dir() + "/DATABASE.INI", server);
        std::ofstream(session.program_dir() + "/TESK.INI") << "[Systeminfo]\r\nZRServerMode=0\r\n";
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_BENCH_BIN_DIR) + "/ZRServ32");
        if (ZRServerInitC() != 0) {
            std::fprintf(stderr, "the record interface did not start\n");
            std::exit(1);
        }
        // The split table is made (and listed) by the first row, before anything is timed.
        DbOpenC("ZRLOG", 0);
        ZRLOG r = RowOf(-1);
        if (DbInsertC("ZRLOG", 0, &r, sizeof r) != 0) {
            std::fprintf(stderr, "the split table could not be made\n");
            std::exit(1);
        }
        DbCloseC("ZRLOG");
    }
    ~BenchDb() {
        ZRServerUnInitC();
        admin.exec("DROP DATABASE `" + server.database + "`");
    }
    void Empty() { admin.exec("TRUNCATE TABLE ZRLOG_001"); }

    zrtest::ScopedSession session;
    zrtest::DbServer server;
    zrtest::DbClient admin;
};

BenchDb* g_db = nullptr;
std::map<std::string, double> g_best;  // fastest pass of each benchmark, seconds

struct Pass {
    explicit Pass(const char* name) : name(name), start(std::chrono::steady_clock::now()) {}
    ~Pass() {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto [it, fresh] = g_best.emplace(name, s);
        if (!fresh && s < it->second) it->second = s;
    }
    std::string name;
    std::chrono::steady_clock::time_point start;
};

MYSQL* PlainConnect() {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
    const zrtest::DbServer& s = g_db->server;
    if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port,
                            nullptr, 0)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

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
    MYSQL* m = PlainConnect();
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
    auto zr = g_best.find("zr32");
    auto plain = g_best.find("plain");
    if (zr != g_best.end() && plain != g_best.end()) {
        std::printf("samples stored  zr32 %10.0f /s  plain %10.0f /s  ratio %.2f\n", kRows * kSamples / zr->second,
                    kRows * kSamples / plain->second, zr->second / plain->second);
    }
    return 0;
}
