// Log pages of a second-generation unit decoded and merged into the working
// table and the unit's table by the collector, against decoding alone plus
// plain Connector/C inserts of the same rows into the same two tables.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "TableBench.h"
#include "ZR2LOGC.h"
#include "zrtest/zr2_unit.h"

namespace {

// A week of samples is encoded into page answers once, and both benchmarks decode those same
// answers with DecodeLogPageAnswer. The collector run hands each page to MergePageRows; the plain
// run gathers the samples and inserts them itself in rows of 100. Clear empties both tables before
// each pass, outside the measured time. Each pass is timed under a name, "collector" or "plain",
// which main looks up for the closing comparison.
constexpr uint32_t kUnit = (4u << 26) | (1u << 18) | (1u << 10) | 1u;
// The number is the packed address in decimal, which gives ZR2LOG_268698625.
const std::string kSplit = "ZR2LOG_" + std::to_string(kUnit);

zrbench::TableBenchDb& Db() {
    static zrbench::TableBenchDb db("zr2logc_merge", [](zrtest::DbClient& c) {
        std::string failed;
        // The schema must be applied first, because LIKE copies the definition of the existing
        // ZR2LOG table.
        return zrtest::apply_schema(c, &failed) && c.exec("CREATE TABLE " + kSplit + " LIKE ZR2LOG");
    });
    // A second static runs the opening once, and only after db above has been constructed.
    static bool opened = [] {
        for (const char* t : {"ZR2LOG", "ZR2LOGTM", "ZR2LOGDF"}) DbOpenC(t, 0);
        return true;
    }();
    (void)opened;
    return db;
}

// One week of 30-second samples of one point, as the unit answers it.
struct Day {
    std::vector<std::vector<uint8_t>> answers;
    size_t samples = 0;
    Day() {
        zrtest::Zr2Series s;
        const int32_t now = FamilyNow(kFamilySM);
        s.interval = 30;
        s.base = now - 8 * 86400;
        // The end is inclusive: 7 * 86400 / 30 gives 20160 samples, the last one 30 seconds short
        // of a full week after base.
        s.end = s.base + 7 * 86400 - 30;
        // The values run from 200 to 287 in steps of 3 and repeat every 30 samples.
        s.value = [](int64_t i) { return static_cast<uint32_t>(200 + (i * 3) % 90); };
        for (int32_t from = s.base; from <= s.end;) {
            answers.push_back(zrtest::Zr2UnitStandIn::EncodePage(s, kUnit, 1, from, 300));
            // The answer is decoded at once to learn where the page ended; the next request starts
            // one interval after its last sample. The callback counts the samples actually
            // delivered.
            LogPageInfo page;
            DecodeLogPageAnswer(answers.back().data(), answers.back().size(), kFamilySM, true, from, page,
                                [&](const LogPageInfo& p, int) { samples += p.Count(); });
            from = page.lastTime + s.interval;
        }
    }
};

const Day& TheDay() {
    static Day d;
    return d;
}

// Without this, every pass after the first would meet the rows of the one before, and INSERT
// IGNORE would skip duplicates instead of writing them.
void Clear() {
    Db().admin.exec("DELETE FROM ZR2LOGTM");
    Db().admin.exec("DELETE FROM " + kSplit);
}

void BM_CollectorDecodeAndMerge(benchmark::State& state) {
    Db();
    ZR2LOGDF point{};
    point.uVirAddr = kUnit;
    point.wLogGrp = 1;
    point.wLogProb = 1;
    point.byLogType = 1;
    point.byRecType = 1;
    // The same key as point, differing only in record type 0; MergePageRows takes both.
    ZR2LOGDF head = point;
    head.byRecType = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
        zrbench::Pass pass("collector");
        int32_t start = 0;
        for (const auto& a : TheDay().answers) {
            LogPageInfo page;
            DecodeLogPageAnswer(a.data(), a.size(), kFamilySM, true, start, page,
                                [&](const LogPageInfo& p, int) { MergePageRows(p, point, head, nullptr); });
        }
    }
    // The count is for one pass; this flag multiplies it by the iterations before dividing by the
    // time, so 20160 samples in a 2-second pass show as 10080 per second.
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(TheDay().samples), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainDecodeAndInsert(benchmark::State& state) {
    Db();
    MYSQL* m = zrbench::PlainConnect(Db().server);
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
        zrbench::Pass pass("plain");
        std::vector<float> samples;
        int32_t first = 0, interval = 0;
        for (const auto& a : TheDay().answers) {
            LogPageInfo page;
            DecodeLogPageAnswer(a.data(), a.size(), kFamilySM, true, 0, page, [&](const LogPageInfo& p, int) {
                // Only the first page sets the start. Row times are later worked out from a
                // sample's position alone, which needs one interval and no gaps across the pages,
                // as in the generated series.
                if (samples.empty()) first = p.firstTime;
                interval = p.interval;
                for (int i = 0; i < p.Count(); ++i) samples.push_back(p.Value(i));
            });
        }
        // 20160 samples make 202 rows: 201 full ones and a last one of 60.
        for (size_t at = 0; at < samples.size(); at += 100) {
            const size_t n = std::min<size_t>(100, samples.size() - at);
            float tab[100];
            // All bits set reads as NaN in a float, so the 40 unused places of the last row cannot
            // pass for samples of 0.
            std::memset(tab, 0xFF, sizeof tab);
            std::memcpy(tab, &samples[at], n * 4);
            static const char* hex = "0123456789ABCDEF";
            std::string blob;
            // The table's bytes become a hex literal in memory order, high digit first: 400 bytes
            // give 800 digits.
            for (size_t b = 0; b < sizeof tab; ++b) {
                const uint8_t v = reinterpret_cast<const uint8_t*>(tab)[b];
                blob += hex[v >> 4];
                blob += hex[v & 15];
            }
            // With a 30-second interval the second row starts at first + 3000, and its lDelTime,
            // the time of its last sample, is 2970 later.
            const int32_t t0 = first + static_cast<int32_t>(at) * interval;
            const std::string values = " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, lDelTime, "
                                       "u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES (1, " +
                                       std::to_string(kUnit) + ", 1, 1, 1, " + std::to_string(t0) + ", " +
                                       std::to_string(t0 + static_cast<int32_t>(n - 1) * interval) + ", " +
                                       std::to_string(n) + ", " + std::to_string(interval) + ", X'" + blob + "')";
            for (const std::string& table : {std::string("ZR2LOGTM"), kSplit}) {
                const std::string sql = "INSERT IGNORE INTO " + table + values;
                if (mysql_real_query(m, sql.c_str(), sql.size()) != 0) state.SkipWithError(mysql_error(m));
            }
        }
    }
    mysql_close(m);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(TheDay().samples), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_CollectorDecodeAndMerge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainDecodeAndInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& best = zrbench::Best();
    // A filter may have left one side out, so both are checked before the ratio is taken. Above 1
    // means the collector was slower.
    if (best.count("collector") && best.count("plain"))
        std::printf("one week, %zu samples: collector %.1f ms, plain %.1f ms, ratio %.2f\n", TheDay().samples,
                    best["collector"] * 1000, best["plain"] * 1000, best["collector"] / best["plain"]);
    benchmark::Shutdown();
    return 0;
}
