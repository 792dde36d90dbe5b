// Alarms per second through the alarm receiver's intake, from the alarm
// record in the structure store to the stored alarm-list row and its two
// routing-buffer rows (a schedule with the local gateway and a primary
// station), against the same inserts through plain MariaDB Connector/C and
// against the same statements (the two schedule reads included), in the
// same run, on the test server.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ARUTEDEF.h"
#include "AlrecvBench.h"
#include "Alrecv32.h"
#include "GlobalStruct.h"
#include "TableBench.h"
#include "ZR32.h"

namespace {

// Each pass sends 2000 made-up alarms through the intake, by one of two roads, or writes matching
// rows with hand-built SQL over a plain connection. Both sides take their records from AlarmOf,
// start from tables cleared by Empty outside the timed part, and leave their fastest time in
// zrbench::Best under a name. main looks those names up again to form the ratios, so the names
// there and in the passes must agree.
constexpr int kAlarms = 2000;

// The database is made at the first call and dropped by the static's destructor when the process
// ends.
zrbench::TableBenchDb& Db() {
    static zrbench::TableBenchDb db("alrecvbench", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); });
    return db;
}

// The same i gives the same record, so both sides store like rows. For i = 130 the net address is
// 31, the bus address 11, uVirAddr 31 * 1024 + 11 = 31755, the alarm number 4 and the time
// 10:02:10. The time repeats only after 3600 alarms, so it differs between all records of a pass.
alrecv::AlarmRecord AlarmOf(int i) {
    alrecv::AlarmRecord r{};
    r.byNetAdr = static_cast<uint8_t>(i % 100 + 1);
    r.byBusAdr = static_cast<uint8_t>(i % 120 + 1);
    r.uVirAddr = (static_cast<uint32_t>(r.byNetAdr) << 10) | r.byBusAdr;
    r.byBlockType = 1;
    r.byBlockNo = 2;
    r.byAlarmNo = static_cast<uint8_t>(i % 7);
    r.byAlarmStat = 1;
    std::snprintf(r.dtAOpsTid, sizeof r.dtAOpsTid, "2026-12-24 10:%02d:%02d", (i / 60) % 60, i % 60);
    std::strcpy(r.szIdCodeZRC, "AK-CC 550");
    std::strcpy(r.szIdCodeZRA, "Gateway 12");
    std::snprintf(r.szAlarmTxt, sizeof r.szAlarmTxt, "High temperature %d", i);
    std::strcpy(r.szUserTxt, "Cold room 3");
    r.APrio = 2;
    r.byDeviceType = 0x20;
    return r;
}

// ARUTEDEF is left alone, because the schedule that Started inserts once has to serve all passes.
void Empty() {
    Db().admin.exec("DELETE FROM ALARLIST");
    Db().admin.exec("DELETE FROM ARUTEBUF");
}

// The static runs the start once and keeps its result, so after a failure later calls return false
// without a new try. Db() must come first: its constructor writes the program folder's settings
// and starts the record interface that the rest uses.
bool Started() {
    static bool started = [] {
        Db();
        if (!zrbench::StartReceiver()) return false;
        ARUTEDEF s{};
        // The start of the window stays zero from the braces, so it reaches from there to day 6,
        // 23:59.
        s.towStop_day = 6;
        s.towStop_hrs = 23;
        s.towStop_min = 59;
        s.fAPrio1 = s.fAPrio2 = s.fAPrio3 = s.fAPrio4 = 1;
        s.fStatus0 = s.fStatus1 = s.fStatus2 = s.fStatus3 = 1;
        s.sa[0].uHi = 0xFFFFFFFFu;
        // These two destinations lead to the two routing rows per alarm. Plain writes the same
        // pair by hand, so a change here must be made there too.
        s.bLocalZRA = 1;
        s.saPrimaryDest_byNetAdr = 1;
        s.saPrimaryDest_byBusAdr = 5;
        s.fLayoutMark = 1;
        return DbInsertC("ARUTEDEF", 0, &s, sizeof s) == 0;
    }();
    return started;
}

// viaStore: each record handed over in the structure store as the drivers
// do (three calls to the structure server per alarm); else handed in process
// as the system-manager path does.
void Intake(benchmark::State& state, bool viaStore) {
    if (!Started()) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Empty();
        state.ResumeTiming();
        // Made after the tables are cleared, so its clock covers the alarms alone. Its destructor
        // records the time as the iteration ends.
        zrbench::Pass pass(viaStore ? "receiver (store)" : "receiver (in process)");
        for (int i = 0; i < kAlarms; ++i) {
            // The record is built inside the timed loop here and in Plain, so its cost weighs on
            // both sides alike.
            const alrecv::AlarmRecord r = AlarmOf(i);
            if (!viaStore) {
                AlarmIntakeRecord(r, 0, Ar().mainWindow);
                continue;
            }
            // Only the handle goes to the intake on this road, while the other passes the record
            // itself.
            const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
            AlarmIntake(h, Ar().mainWindow);
        }
    }
}

void BM_IntakeViaStore(benchmark::State& state) { Intake(state, true); }
void BM_IntakeInProcess(benchmark::State& state) { Intake(state, false); }

// The same rows written by the same INSERT texts, built from the same record.
std::string AlarmInsert(MYSQL* m, const alrecv::AlarmRecord& r, const char* now) {
    // Escaping may double a text and adds a zero, so a buffer needs twice the length plus one. The
    // longest alarm text, with i = 1999, has 21 characters and needs at most 43 of the 70 bytes.
    char t[64], z[40], a[40], x[70], u[70];
    mysql_real_escape_string(m, z, r.szIdCodeZRC, strlen(r.szIdCodeZRC));
    mysql_real_escape_string(m, a, r.szIdCodeZRA, strlen(r.szIdCodeZRA));
    mysql_real_escape_string(m, x, r.szAlarmTxt, strlen(r.szAlarmTxt));
    mysql_real_escape_string(m, u, r.szUserTxt, strlen(r.szUserTxt));
    std::snprintf(t, sizeof t, "%s", r.dtAOpsTid);
    char sql[2048];
    // The statement names no columns, so the values must stand in the table's own column order.
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO ALARLIST VALUES (%u,%u,%u,%u,%u,%u,'%s','%s','0000-00-00 00:00:00','%s','%s','%s','%s',"
                  "'',%d,%u,0,%u,'','',0,'',0,0,0,0,0,0,0,0,0,0,'','',0)",
                  r.byNetAdr, r.byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byAlarmStat, t, now, z, a, x, u,
                  r.APrio, r.byDeviceType, r.uVirAddr);
    return sql;
}

// Here `now` fills three columns: TimeToSend, AModTid and the destination's send time. The two id
// codes are written as fixed text equal to those of AlarmOf, so both places must change together.
std::string RouteInsert(MYSQL* m, const alrecv::AlarmRecord& r, const char* now, int group, int net, int node) {
    char x[70], u[70];
    mysql_real_escape_string(m, x, r.szAlarmTxt, strlen(r.szAlarmTxt));
    mysql_real_escape_string(m, u, r.szUserTxt, strlen(r.szUserTxt));
    std::string sql = "INSERT INTO ARUTEBUF (TimeToSend, iARouteGroup, saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, "
                      "byBlockNo, byAlarmNo, byAlarmStat, TidStemp, szIdCodeZRC, szIdCodeZRA, szAlarmTxt, szUserTxt, "
                      "AModTid, struct_RouteTab0_dtTimeToSend, struct_RouteTab0_saDestAdr_byNetAdr, "
                      "struct_RouteTab0_saDestAdr_byBusAdr, uVirAddr, byDevType, APrio) VALUES ('";
    char rest[1024];
    std::snprintf(rest, sizeof rest, "%s',%d,%u,%u,%u,%u,%u,%u,'%s','AK-CC 550','Gateway 12','%s','%s','%s','%s',%d,%d,%u,%u,%d)",
                  now, group, r.byNetAdr, r.byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byAlarmStat,
                  r.dtAOpsTid, x, u, now, now, net, node, r.uVirAddr, r.byDeviceType, r.APrio);
    return sql + rest;
}

void Plain(benchmark::State& state, bool withReads) {
    // One connection serves all passes and is opened before the first, so connecting is not timed.
    MYSQL* m = zrbench::PlainConnect(Db().server);
    for (auto _ : state) {
        state.PauseTiming();
        Empty();
        state.ResumeTiming();
        zrbench::Pass pass(withReads ? "plain statements" : "plain inserts");
        for (int i = 0; i < kAlarms; ++i) {
            const alrecv::AlarmRecord r = AlarmOf(i);
            char now[20];
            AddSecondsText(now, 0);
            const std::string n = SqlTime(now);
            // A result set has to be fetched and freed before the connection can take the next
            // statement, so reading the rows is part of the time. An insert has no result set and
            // mysql_store_result returns null.
            auto run = [&](const std::string& sql) {
                if (mysql_real_query(m, sql.data(), sql.size()) != 0) std::fprintf(stderr, "%s\n", mysql_error(m));
                if (MYSQL_RES* res = mysql_store_result(m)) mysql_free_result(res);
            };
            // Without the reads a pass sends three statements per alarm, 6000 in all; with them it
            // sends five, 10000 in all.
            if (withReads)
                run("SELECT * FROM arutedef_extended_struct WHERE iARouteType >= 0 ORDER BY iARouteType, towStart_day, "
                    "towStart_hrs, towStart_min");
            run(AlarmInsert(m, r, n.c_str()));
            if (withReads)
                run("SELECT * FROM arutedef_extended_struct WHERE iARouteType >= 0 ORDER BY iARouteType, towStart_day, "
                    "towStart_hrs, towStart_min");
            // The first row goes to node 125 on the alarm's own network, the second to 1, 5, the
            // primary station in the schedule from Started.
            run(RouteInsert(m, r, n.c_str(), 1, r.byNetAdr, 125));
            run(RouteInsert(m, r, n.c_str(), 2, 1, 5));
        }
    }
    mysql_close(m);
}

void BM_PlainInserts(benchmark::State& state) { Plain(state, false); }
void BM_PlainStatements(benchmark::State& state) { Plain(state, true); }

BENCHMARK(BM_IntakeViaStore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeInProcess)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStatements)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& best = zrbench::Best();
    for (const char* rx : {"receiver (store)", "receiver (in process)"})
        for (const char* plain : {"plain inserts", "plain statements"}) {
            // A filtered run leaves names out. They are checked with count first, since operator[]
            // would insert a time of zero.
            if (!best.count(plain) || !best.count(rx)) continue;
            // A ratio above 1 means the receiver is slower: 2 s against 1 s prints 1000 and 2000
            // alarms/s and a ratio of 2.00.
            std::printf("%-21s %7.0f alarms/s  %-16s %7.0f alarms/s  ratio (time receiver / plain) %.2f\n", rx,
                        kAlarms / best[rx], plain, kAlarms / best[plain], best[rx] / best[plain]);
        }
    benchmark::Shutdown();
    return 0;
}
