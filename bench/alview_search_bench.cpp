// The alarm list's history search: 200 000 alarm rows of one day read by the
// search through the record interface, paired into occurrences and added to
// the list, against the same SELECT read with plain MariaDB Connector/C into
// records, in the same run, on the test server. Figures are rows per second.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Alview32.h"
#include "TableBench.h"

namespace {

constexpr int kOccurrences = 100000;  // each an active and a cancel row
constexpr int kRows = 2 * kOccurrences;

std::string Clock(int second) {
    char t[32];
    std::snprintf(t, sizeof t, "2026-12-01 %02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
    return t;
}

struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_alview", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {
        std::string sql;
        bool ok = true;
        for (int i = 0; i < kOccurrences && ok; ++i) {
            for (int stat : {1, 0}) {
                char v[300];
                std::snprintf(v, sizeof v,
                              "%s(%d,%d,1,2,%d,%d,'%s','0000-00-00 00:00:00','AK-CC 550','Gateway %d',"
                              "'High temperature','Cold room',' ',2,32)",
                              sql.empty() ? "" : ",", 1 + i % 120, i % 125, i % 200, stat,
                              Clock(i * 86399LL / kOccurrences + (stat == 0)).c_str(), i % 120);
                sql += v;
            }
            if (sql.size() > 200000 || i + 1 == kOccurrences) {
                ok = admin.exec("INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, "
                                "byAlarmNo, byAlarmStat, dtAOpsTid, dtAKvitTid, szIdCodeZRC, szIdCodeZRA, szAlarmTxt, "
                                "szUserTxt, BrugInit, APrio, byDeviceType) VALUES " +
                                sql);
                sql.clear();
            }
        }
        if (!ok || DbOpenC("ALARLIST", 0) != 0) {
            std::fprintf(stderr, "the alarm rows could not be stored: %s\n", admin.error().c_str());
            std::exit(1);
        }
    }
};

BenchDb* g_db = nullptr;
using zrbench::Pass;

LISTKRIT Day() {
    LISTKRIT k{};
    AllUnits(&k);
    k.bKvtAlarmer = k.bUkvtAlarmer = 1;
    k.nPeriodType = 6;
    const char* from = "2026\0" "12\0" "01\0" "00\0" "00\0" "00";
    const char* to = "2026\0" "12\0" "01\0" "23\0" "59\0" "59";
    std::memcpy(k.dtFraTid, from, 20);
    std::memcpy(k.dtTilTid, to, 20);
    return k;
}

void BM_SearchIntoList(benchmark::State& state) {
    const LISTKRIT k = Day();
    for (auto _ : state) {
        CAlarmHistoryList list;
        list.bulk = true;
        {
            Pass p("alview");
            CAlarmSearch search;
            search.PrepareSearch(k, 0, nullptr);
            ALARLIST active{}, cancel{};
            for (bool next = false; !search.FetchNext(&active, &cancel, next); next = true)
                list.AddAlarm(active.dtAOpsTid[0] ? &active : nullptr, cancel.dtAOpsTid[0] ? &cancel : nullptr, 1);
        }
        if (list.GetItemCount() != kOccurrences) state.SkipWithError("occurrences missing");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows: one ordered SELECT, each row's columns into a record.
void BM_Plain(benchmark::State& state) {
    MYSQL* m = zrbench::PlainConnect(g_db->server);
    std::vector<ALARLIST> rows;
    rows.reserve(kRows);
    for (auto _ : state) {
        Pass p("plain");
        rows.clear();
        // The statement the search runs for this view.
        const std::string select = "SELECT * FROM ALARLIST " + CAlarmSearch::QueryText(Day());
        const char* sql = select.c_str();
        if (mysql_query(m, sql) != 0) state.SkipWithError("query failed");
        MYSQL_RES* res = mysql_use_result(m);
        while (MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr) {
            ALARLIST r{};
            r.saSysAdr_byNetAdr = static_cast<uint8_t>(std::atoi(row[0]));
            r.saSysAdr_byBusAdr = static_cast<uint8_t>(std::atoi(row[1]));
            r.byBlockType = static_cast<uint8_t>(std::atoi(row[2]));
            r.byBlockNo = static_cast<uint8_t>(std::atoi(row[3]));
            r.byAlarmNo = static_cast<uint8_t>(std::atoi(row[4]));
            r.byAlarmStat = static_cast<uint8_t>(std::atoi(row[5]));
            std::snprintf(r.dtAOpsTid, sizeof r.dtAOpsTid, "%s", row[6] ? row[6] : "");
            std::snprintf(r.szIdCodeZRC, sizeof r.szIdCodeZRC, "%s", row[9] ? row[9] : "");
            std::snprintf(r.szIdCodeZRA, sizeof r.szIdCodeZRA, "%s", row[10] ? row[10] : "");
            std::snprintf(r.szAlarmTxt, sizeof r.szAlarmTxt, "%s", row[11] ? row[11] : "");
            std::snprintf(r.szUserTxt, sizeof r.szUserTxt, "%s", row[12] ? row[12] : "");
            rows.push_back(r);
        }
        if (res) mysql_free_result(res);
        if (rows.size() != static_cast<size_t>(kRows)) state.SkipWithError("rows missing");
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_SearchIntoList)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zrbench::RunAgainstPlain(argc, argv, g_db, "alarm rows read", "alview", kRows);
}
