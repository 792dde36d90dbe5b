// Log collection from a system manager: one week of a point's samples (30 s
// apart, pages of 100) read from the system-manager stand-in and stored in
// the unit's log table, through the library's export (probe and history
// read per page under the unit-traffic mutex, progress keys, rows of 100
// samples through the record interface) against the same HTTP reads with
// plain libcurl and the same rows inserted with plain Connector/C, in one run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <mysql.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "LogCollection.h"
#include "TableBench.h"
#include "ZR2LOG.h"
#include "zrtest/unit_peer.h"

namespace {

constexpr uint32_t kUnit = (1u << 26) | (2u << 18) | (3u << 10) | 5;
constexpr int64_t kClock = 1267949100;
constexpr int kWeek = 7 * 86400;
constexpr int kRate = 30;
constexpr int kSamples = kWeek / kRate + 1;

struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_sclogcollect", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        // The reply files go into the program folder.
        std::ofstream(session.program_dir() + "/TESK.INI")
            << "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nDefaultDir=" << session.program_dir() << "\r\n";
    }
    void EmptyUnit() {
        admin.exec("CREATE TABLE IF NOT EXISTS ZR2LOG_" + std::to_string(kUnit) + " LIKE ZR2LOG");
        admin.exec("TRUNCATE TABLE ZR2LOG_" + std::to_string(kUnit));
    }
    long Stored() {
        auto r = admin.rows("SELECT SUM(u_LogDat_byMaxIdxUsed) FROM ZR2LOG_" + std::to_string(kUnit));
        return r.empty() || r[0].empty() ? 0 : std::atol(r[0][0].c_str());
    }
};

BenchDb* g_db = nullptr;
zrtest::UnitPeer* g_peer = nullptr;
using zrbench::Best;
using zrbench::Pass;

SCLogPoint Point() {
    SCLogPoint p{};
    p.uVirAddr = kUnit;
    p.nodetype = 16;
    p.wLogGrp = 1;
    p.vid16 = 2;
    p.wLogProbe = 2;
    p.byLogType = 1;
    p.hist_index = 1;
    return p;
}

void BM_CollectZR32(benchmark::State& state) {
    DbOpenC("ZR2LOG", 0);
    DbOpenC("ZRTAPPL", 0);
    std::list<SCLogPoint> points{Point()};
    const std::string host = g_peer->host();
    for (auto _ : state) {
        state.PauseTiming();
        g_db->EmptyUnit();
        state.ResumeTiming();
        {
            Pass p("collect zr32");
            SCLogCollectionDynamic(nullptr, &points, host.c_str(), 0);
        }
        state.PauseTiming();
        if (g_db->Stored() != kSamples) state.SkipWithError("samples missing");
        state.ResumeTiming();
    }
    DbCloseC("ZRTAPPL");
    DbCloseC("ZR2LOG");
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// ---- the same reads and inserts done plainly ----

size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// The number inside the first <tag>...</tag> from `from` on.
long long Element(const std::string& text, const char* tag, size_t from = 0) {
    const std::string open = std::string("<") + tag + ">";
    const size_t at = text.find(open, from);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + open.size());
}

// fresh: each page over new connections with a probe before it, as the
// collection's exchanges go; otherwise one kept connection for every page.
void CollectPlain(benchmark::State& state, bool fresh) {
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    CURL* h = curl_easy_init();
    const std::string probe = g_peer->host();
    const std::string url = "http://" + g_peer->host() + "/html/xml.cgi";
    std::string reply, body, sql;
    char head[256], tail[160], blob[2 * 400 + 1];
    for (auto _ : state) {
        state.PauseTiming();
        g_db->EmptyUnit();
        state.ResumeTiming();
        Pass p(fresh ? "collect plain fresh" : "collect plain");
        std::vector<float> values;
        int64_t start = kClock - kWeek, first = 0;
        for (bool more = true; more;) {
            struct tm t {};
            const time_t at = static_cast<time_t>(start);
            gmtime_r(&at, &t);
            char doc[256];
            std::snprintf(doc, sizeof doc,
                          "<cmd action=\"read_history\" hist_index=\"1\" sample_rate=\"30\"><starttime><year>%02d</year>"
                          "<month>%02d</month><day>%02d</day><hour>%02d</hour><minute>%02d</minute><second>%02d</second>"
                          "</starttime></cmd>",
                          t.tm_year - 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
            body = doc;
            reply.clear();
            if (fresh) {
                curl_easy_cleanup(h);
                h = curl_easy_init();
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_POSTFIELDS, probe.c_str());
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
                curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
                curl_easy_perform(h);
                curl_easy_cleanup(h);
                h = curl_easy_init();
                reply.clear();
            }
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
            if (curl_easy_perform(h) != CURLE_OK) {
                state.SkipWithError("read failed");
                break;
            }
            const size_t stop = reply.find("<stoptime>");
            const int64_t pageStart = Element(reply, "epoch"), pageStop = Element(reply, "epoch", stop);
            if (first == 0) first = pageStart;
            size_t n = 0;
            for (size_t at = reply.find("<y>"); at != std::string::npos; at = reply.find("<y>", at + 3), ++n) {
                const char* v = reply.c_str() + at + 3;
                values.push_back(std::strncmp(v, "--", 2) == 0 ? FLT_MAX : std::strtof(v, nullptr));
            }
            start = pageStop + kRate;
            more = n > 0 && pageStart != pageStop && start <= kClock;
        }
        // Rows of 100 samples.
        ZR2LOG r{};
        r.byRecType = 1;
        r.uVirAddr = kUnit;
        r.wSMDid = 11265;
        r.wLogGrp = 1;
        r.wLogProbe = 2;
        r.wLogDid = 16;
        r.wVid = 2;
        r.byLogType = 1;
        for (size_t i = 0; i < values.size(); i += 100) {
            const size_t count = std::min<size_t>(100, values.size() - i);
            std::memset(r.u_LogDat.flDataTab, 0, sizeof r.u_LogDat.flDataTab);
            std::memcpy(r.u_LogDat.flDataTab, values.data() + i, count * sizeof(float));
            r.lStartTime = static_cast<int32_t>(first + static_cast<int64_t>(i) * kRate);
            r.lDelTime = static_cast<int32_t>(r.lStartTime + (count - 1) * kRate);
            std::snprintf(head, sizeof head, "INSERT IGNORE INTO ZR2LOG_%u VALUES (%d,%u,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,",
                          r.uVirAddr, r.byRecType, r.uVirAddr, r.wSMDid, r.wLogGrp, r.wLogProbe, r.wLogDid, r.wCid,
                          r.wVid, r.byLogType, r.lStartTime, r.lDelTime, r.UniqueId);
            std::snprintf(tail, sizeof tail, "' ',' ',' ',0,' ',' ',%d,%d,0,0,0,233,233,233,233,'",
                          static_cast<int>(count), kRate);
            const unsigned long len =
                mysql_real_escape_string(m, blob, reinterpret_cast<const char*>(r.u_LogDat.flDataTab), 400);
            sql.assign(head).append(tail).append(blob, len).append("')");
            if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
                state.SkipWithError("insert failed");
        }
        state.PauseTiming();
        if (g_db->Stored() != kSamples) state.SkipWithError("samples missing");
        state.ResumeTiming();
    }
    curl_easy_cleanup(h);
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_CollectPlain(benchmark::State& state) { CollectPlain(state, false); }
void BM_CollectPlainFresh(benchmark::State& state) { CollectPlain(state, true); }

BENCHMARK(BM_CollectZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectPlain)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectPlainFresh)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    BenchDb db;
    g_db = &db;
    zrtest::UnitPeer peer;
    g_peer = &peer;
    peer.set("clock=" + std::to_string(kClock) + "&hist_base=" + std::to_string(kClock - kWeek) +
             "&hist_end=" + std::to_string(kClock) + "&hist_page=100&hist_gap_every=1000000");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto zr = Best().find("collect zr32");
    for (const char* road : {"collect plain", "collect plain fresh"}) {
        auto plain = Best().find(road);
        if (zr == Best().end() || plain == Best().end()) continue;
        std::printf("zr32 %10.0f samples/s  %-20s %10.0f samples/s  ratio %.2f\n", kSamples / zr->second, road,
                    kSamples / plain->second, zr->second / plain->second);
    }
    return 0;
}
