// The log presentation loading 13 first-generation curves of 6 144 samples
// for a period (head, parameter texts, positioning reads and the row walk
// through the record interface) against the same data rows read with plain
// MariaDB Connector/C into arrays, in the same run, on the test server.
// Figures are samples per second. Beside it one day of a curve of 20 000
// rows, loaded at the curve's start and at its end: the cost follows the
// period, not the length of the log.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CurveData.h"
#include "LogLoader.h"
#include "Settings.h"
#include "TableBench.h"
#include "ZRLOG.h"

namespace {

constexpr int kCurves = 13;
constexpr int kRows = 62;  // 6 200 samples per curve, 6 144 loaded
constexpr int32_t kT0 = 1400000000;
constexpr int kInterval = 60;
constexpr int64_t kEnd = kT0 + 6200LL * kInterval;
// The long curve: parameter 14, rows of 100 samples a minute apart.
constexpr int16_t kLongPar = 14;
constexpr int kLongRows = 20000;
constexpr int64_t kLongEnd = kT0 + int64_t(kLongRows) * 100 * kInterval;
constexpr int64_t kDay = 86400;

ZRLOG RowOf(uint8_t recType, int16_t parNo, int32_t start) {
    ZRLOG r{};
    r.byRecType = recType;
    std::memcpy(r.szZRASysAdr, "001:125", 7);
    std::memcpy(r.szZRCSysAdr, "001:007", 7);
    r.wLogNo = 4;
    r.byLogType = 2;
    r.iBlockType = recType ? 3 : 0;
    r.iBlockNo = recType ? 1 : 0;
    r.iParNo = parNo;
    r.lStartTime = start;
    return r;
}

struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_histview", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        SetLogTableList("ZRLOG,ZR2LOG");
        for (const char* t : {"ZRLOG", "NETCNF", "ZRCDES"}) DbOpenC(t, 0);
        bool ok = true;
        ZRLOG head = RowOf(0, 0, 0);
        std::memcpy(head.u_LogStmDat.szZRAIdCode, "GW NORTH", 8);
        ok = ok && DbInsertC("ZRLOG", 0, &head, sizeof head) == 0;
        for (int v = 0; v < kCurves; ++v) {
            ZRLOG line = RowOf(1, static_cast<int16_t>(v + 1), 0);
            ok = ok && DbInsertC("ZRLOG", 0, &line, sizeof line) == 0;
            for (int r = 0; r < kRows; ++r) {
                ZRLOG d = RowOf(1, static_cast<int16_t>(v + 1), kT0 + r * 100 * kInterval);
                d.u_LogDat.byMaxIdxUsed = 100;
                d.u_LogDat.wLogInterval = kInterval;
                for (int j = 0; j < 100; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(v * 10000 + r * 100 + j);
                ok = ok && DbInsertC("ZRLOG", 0, &d, sizeof d) == 0;
            }
        }
        ZRLOG line = RowOf(1, kLongPar, 0);
        ok = ok && DbInsertC("ZRLOG", 0, &line, sizeof line) == 0;
        if (!ok || !StoreLongCurve()) {
            std::fprintf(stderr, "the log rows could not be stored\n");
            std::exit(1);
        }
    }
    // The long curve's rows, many to a statement.
    bool StoreLongCurve() {
        MYSQL* m = zrbench::PlainConnect(server);
        std::string values(800, '0');
        for (int j = 0; j < 100; ++j) {
            const float f = static_cast<float>(j);
            unsigned char b[4];
            std::memcpy(b, &f, 4);
            for (int i = 0; i < 4; ++i) std::snprintf(&values[static_cast<size_t>(8 * j + 2 * i)], 3, "%02X", b[i]);
        }
        values.resize(800);
        bool ok = true;
        for (int first = 0; first < kLongRows && ok; first += 500) {
            std::string sql =
                "INSERT INTO ZRLOG_001 (byRecType, szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, "
                "byLogType, lStartTime, lDelTime, u_LogStmDat_szZRAIdCode, u_LogDat_byMaxIdxUsed, "
                "u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES ";
            for (int r = first; r < first + 500 && r < kLongRows; ++r) {
                const int64_t start = kT0 + int64_t(r) * 100 * kInterval;
                if (r != first) sql += ",";
                sql += "(1,'001:125',4,'001:007',3,1," + std::to_string(kLongPar) + ",2," + std::to_string(start) + "," +
                       std::to_string(start + 99 * kInterval) + ",'',100," + std::to_string(kInterval) + ",X'" + values +
                       "')";
            }
            ok = mysql_real_query(m, sql.c_str(), static_cast<unsigned long>(sql.size())) == 0;
            if (!ok) std::fprintf(stderr, "long curve: %s\n", mysql_error(m));
        }
        mysql_close(m);
        return ok;
    }
};

BenchDb* g_db = nullptr;
using zrbench::Pass;

// Curve v of the selection: parameter `parNo` of the log.
void Select(int v, int16_t parNo) {
    CurveSelection& s = g_CurveSelection[v];
    std::memcpy(s.szZRASysAdr, "001:125", 7);
    std::memcpy(s.szZRCSysAdr, "001:007", 7);
    s.wLogNo = 4;
    s.byLogType = 2;
    s.iBlockType = 3;
    s.iBlockNo = 1;
    s.iParNo = parNo;
}

void BM_LoadHistview(benchmark::State& state) {
    for (auto _ : state) {
        ClearCurveSelection();
        for (int v = 0; v < kCurves; ++v) Select(v, static_cast<int16_t>(v + 1));
        GraphData* g = CreateGraphData();
        int64_t start = kT0, end = kEnd;
        {
            Pass p("histview");
            LoadFirstGenCurves(nullptr, g, 1, &start, &end);
        }
        if (g->Curve[12].wCount != MAX_SAMPLES) state.SkipWithError("curves not loaded");
        FreeGraphData(g);
    }
    state.SetItemsProcessed(state.iterations() * kCurves * MAX_SAMPLES);
}

// The same samples: one ordered query per curve, the rows walked into arrays.
void BM_LoadPlain(benchmark::State& state) {
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    std::vector<int64_t> times(kCurves * MAX_SAMPLES);
    std::vector<float> values(kCurves * MAX_SAMPLES);
    for (auto _ : state) {
        Pass p("plain");
        for (int v = 0; v < kCurves; ++v) {
            char sql[512];
            int n = std::snprintf(sql, sizeof sql,
                                  "SELECT lStartTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab "
                                  "FROM ZRLOG_001 WHERE szZRASysAdr = '001:125' AND wLogNo = 4 AND byRecType = 1 AND "
                                  "byLogType = 2 AND iParNo = %d AND szZRCSysAdr = '001:007' AND iBlockType = 3 AND "
                                  "iBlockNo = 1 AND lStartTime >= %d ORDER BY lStartTime ASC",
                                  v + 1, kT0);
            if (mysql_real_query(m, sql, static_cast<unsigned long>(n)) != 0) state.SkipWithError("query failed");
            MYSQL_RES* res = mysql_store_result(m);
            int count = 0;
            while (MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr) {
                int64_t t = std::strtoll(row[0], nullptr, 10);
                if (t > kEnd) break;
                int used = std::atoi(row[1]);
                int interval = std::atoi(row[2]);
                float tab[100] = {};
                unsigned long* len = mysql_fetch_lengths(res);
                std::memcpy(tab, row[3], len[3] < sizeof tab ? len[3] : sizeof tab);
                for (int j = 0; j < used && count < MAX_SAMPLES; ++j, t += interval) {
                    if (t < kT0 || t > kEnd) continue;
                    times[v * MAX_SAMPLES + count] = t;
                    values[v * MAX_SAMPLES + count] = tab[j];
                    ++count;
                }
            }
            if (res) mysql_free_result(res);
            if (count != MAX_SAMPLES) state.SkipWithError("samples missing");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kCurves * MAX_SAMPLES);
}

// One day of the long curve, from `start` on.
void LoadDayOfLongCurve(benchmark::State& state, const char* name, int64_t from) {
    for (auto _ : state) {
        ClearCurveSelection();
        Select(0, kLongPar);
        GraphData* g = CreateGraphData();
        int64_t start = from, end = from + kDay;
        {
            Pass p(name);
            LoadFirstGenCurves(nullptr, g, 1, &start, &end);
        }
        if (g->Curve[0].wCount != kDay / kInterval + 1) state.SkipWithError("the day not loaded");
        FreeGraphData(g);
    }
    state.SetItemsProcessed(state.iterations() * (kDay / kInterval + 1));
}
void BM_DayAtTheStart(benchmark::State& state) { LoadDayOfLongCurve(state, "start", kT0); }
void BM_DayAtTheEnd(benchmark::State& state) { LoadDayOfLongCurve(state, "end", kLongEnd - kDay - kInterval); }

BENCHMARK(BM_LoadHistview)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlain)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayAtTheStart)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayAtTheEnd)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchDb db;
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto hv = zrbench::Best().find("histview");
    auto plain = zrbench::Best().find("plain");
    if (hv != zrbench::Best().end() && plain != zrbench::Best().end()) {
        const double samples = static_cast<double>(kCurves) * MAX_SAMPLES;
        std::printf("samples loaded  histview %10.0f /s  plain %10.0f /s  ratio %.2f\n", samples / hv->second,
                    samples / plain->second, hv->second / plain->second);
    }
    auto atStart = zrbench::Best().find("start");
    auto atEnd = zrbench::Best().find("end");
    if (atStart != zrbench::Best().end() && atEnd != zrbench::Best().end())
        std::printf("one day of a %d-row curve  at its start %.2f ms  at its end %.2f ms  ratio %.2f\n", kLongRows,
                    atStart->second * 1000, atEnd->second * 1000, atStart->second / atEnd->second);
    return 0;
}
