// System managers' alarms per second through the alarm receiver's intake
// (the unit's report classified against the alarm list, then stored) with
// an alarm list of 0, 100 000 and 1 000 000 rows, against the same look-up
// and insert through plain MariaDB Connector/C on the same table, in the
// same run. The rate on a full table should stay within 1.5 times the rate
// on an empty one.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AlrecvBench.h"
#include "Alrecv32.h"
#include "SCAlarms.h"
#include "TableBench.h"
#include "VNETCNF.h"
#include "ZR32.h"

namespace {

// Shows how the time per report changes with the length of the alarm list. For each size Fill
// loads alarms of other units, the rows of kUnit are deleted, and 500 new reports go through
// ZRSCAlarmIntake or, on the plain side, through a select and an insert each. Passes are stored
// under a name made of road and row count, from which main pairs the two sides and sets each size
// against the empty list.
constexpr int kAlarms = 500;
// The 0 has to stay in the list, because main takes the receiver's time at 0 rows as its base.
constexpr int kSizes[] = {0, 100000, 1000000};
// BM_Plain writes the same six bytes in decimal into its SQL, so both places must change together.
const uint8_t kMac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x40, 0x01};
// Works out to 203170817, far from the 1000000 to 1000999 that Fill gives to other units, so
// deleting by this address leaves the filled rows in place.
constexpr uint32_t kUnit = (3u << 26) | (7u << 18) | (9u << 10) | 1u;

zrbench::TableBenchDb& Db() {
    static zrbench::TableBenchDb db("smintakebench", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); });
    return db;
}

// A failed statement would leave a list of the wrong size, so the process ends. std::exit still
// destroys the static in Db, which drops the database.
void Exec(const std::string& sql) {
    if (!Db().admin.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), Db().admin.error().c_str());
        std::exit(1);
    }
}

// The alarm list with `rows` alarms of other units: 1 000 units, running
// reference numbers, both states.
void Fill(int rows) {
    // Keeps the size last loaded, so three passes in a row load a million rows only once. It
    // starts at -1 so that even a first call with 0 clears the list.
    static int filled = -1;
    if (filled == rows) return;
    Exec("DELETE FROM ALARLIST");
    if (rows > 0) {
        // Switching the keys off lets an engine that supports it build the indexes once after the
        // bulk insert instead of row by row.
        Exec("ALTER TABLE ALARLIST DISABLE KEYS");
        // The rows come from MariaDB's sequence table. Row 1001 gets state 1, address 1000001 and
        // reference 500. References end at 500000, far below those the benchmarks use, so no new
        // report matches a filled row.
        Exec("INSERT INTO ALARLIST (byAlarmStat, dtAOpsTid, dtAModTid, szIdCodeZRC, szIdCodeZRA, szAlarmTxt, APrio, "
             "byDeviceType, uVirAddr, szFill, ipAddr, byMAC_0, byMAC_1, byMAC_2, byMAC_3, byMAC_4, byMAC_5, ActionCode, "
             "ActiveState) SELECT seq % 2, '2026-12-24 10:00:00' - INTERVAL seq SECOND, '2026-12-24 10:00:00', 'Case', "
             "'Store', CONCAT('Old alarm ', seq), 1, 37, 1000000 + seq % 1000, seq DIV 2, '10.9.0.1', 0, 208, 234, 18, "
             "seq % 1000 DIV 256, seq % 256, 1, 1 FROM seq_1_to_" +
             std::to_string(rows));
        Exec("ALTER TABLE ALARLIST ENABLE KEYS");
    }
    filled = rows;
}

ZRSCAlarmRecord Report(int ref) {
    ZRSCAlarmRecord r{};
    r.ref = ref;
    std::strcpy(r.unitName, "Store 40");
    std::strcpy(r.deviceName, "Case 1");
    r.nodetype = 1;
    r.unitNumber = 4;
    std::snprintf(r.name, sizeof r.name, "Bench alarm %d", ref);
    r.standing = 1;
    std::strcpy(r.value, "12.5");
    std::strcpy(r.setting, "10.0");
    std::strcpy(r.addr_text, "3-12");
    // The value is six zero-ended texts in a row, 5 + 5 * 3 = 20 bytes with the literal's own
    // final zero; strcpy would stop after the year. An octal escape takes at most three digits, so
    // the digits after each \000 are characters of their own.
    std::memcpy(&r.alarmTime, "2026\00012\00024\00010\00011\00012", 20);
    r.routingAction = 1;
    r.active_state = 1;
    std::strcpy(r.ipAddr, "10.40.0.1");
    std::memcpy(r.macAddr, kMac, 6);
    return r;
}

bool Started() {
    static bool started = [] {
        Db();
        if (!zrbench::StartReceiver()) return false;
        Ar().smPath = 1;
        // The unit is listed with its version known: nothing is asked of it.
        VNETCNF sm{};
        // The entry has the MAC and IP text that Report puts into each alarm, and the clean-up
        // between passes deletes by kUnit, so these values must stay in step.
        sm.vn_u_vna_uVirAddr = kUnit;
        sm.vn_u_Did_u_wDid = 11265;
        sm.vn_MsgType = 37;
        sm.VersionInfo = 1;
        std::strcpy(sm.ro_szNo, "10.40.0.1");
        std::memcpy(sm.byMAC, kMac, 6);
        return DbOpenC("VNETCNF", 0) == 0 && DbInsertC("VNETCNF", 0, &sm, sizeof sm) == 0;
    }();
    return started;
}

// Used for storing and for looking up, so the two cannot drift apart: "plain" with 100000 gives
// "plain 100000".
std::string Name(const char* road, int rows) { return std::string(road) + " " + std::to_string(rows); }

void BM_Receiver(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    if (!Started()) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    // Static, so the numbers run on through all passes and sizes and each report is new to the
    // list instead of matching one stored before.
    static int next = 500000000;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(rows);
        // Removes what the pass before stored for this unit, since Fill returns at once when the
        // size has not changed.
        Exec("DELETE FROM ALARLIST WHERE uVirAddr = " + std::to_string(kUnit));
        state.ResumeTiming();
        const std::string name = Name("receiver", rows);
        zrbench::Pass pass(name.c_str());
        for (int i = 0; i < kAlarms; ++i) {
            const ZRSCAlarmRecord r = Report(++next);
            ZRSCAlarmIntake(&r);
        }
        // A report still waiting has not been stored, and the pass would look faster than the work
        // it did.
        if (!Ar().pending.empty()) state.SkipWithError("reports left waiting");
    }
}

// The receiver's statements for each report, straight: the look-up of the
// alarm in the list, then the insert.
void BM_Plain(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Db();
    MYSQL* m = zrbench::PlainConnect(Db().server);
    // Starts 200 million above the receiver's numbers, so the references of the two sides do not
    // meet.
    static int next = 700000000;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(rows);
        Exec("DELETE FROM ALARLIST WHERE uVirAddr = " + std::to_string(kUnit));
        state.ResumeTiming();
        const std::string name = Name("plain", rows);
        zrbench::Pass pass(name.c_str());
        for (int i = 0; i < kAlarms; ++i) {
            const int ref = ++next;
            char sql[1024];
            // The reference is new, so the look-up finds nothing and the time is that of a miss.
            std::snprintf(sql, sizeof sql,
                          "SELECT * FROM ALARLIST where  szFill='%d' and byAlarmStat=1 and( uVirAddr=%u or (byMAC_0=0 "
                          "and byMAC_1=208 and byMAC_2=234 and byMAC_3=18 and byMAC_4=64 and byMAC_5=1))",
                          ref, kUnit);
            if (mysql_query(m, sql) != 0) std::fprintf(stderr, "%s\n", mysql_error(m));
            if (MYSQL_RES* res = mysql_store_result(m)) mysql_free_result(res);
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO ALARLIST (byAlarmStat, dtAOpsTid, dtAModTid, szIdCodeZRC, szIdCodeZRA, "
                          "szAlarmTxt, APrio, byDeviceType, uVirAddr, szFill, ipAddr, byMAC_0, byMAC_1, byMAC_2, "
                          "byMAC_3, byMAC_4, byMAC_5, ActionCode, ActiveState) VALUES (1, '2026-12-24 10:11:12', NOW(), "
                          "'Case 1', 'Store 40', 'Bench alarm %d', 1, 37, %u, '%d', '10.40.0.1', 0, 208, 234, 18, 64, 1, "
                          "1, 1)",
                          ref, kUnit, ref);
            if (mysql_query(m, sql) != 0) std::fprintf(stderr, "%s\n", mysql_error(m));
        }
    }
    mysql_close(m);
}

// The sizes run in this order with three passes each, so Fill loads each size once per benchmark.
BENCHMARK(BM_Receiver)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& best = zrbench::Best();
    const std::string empty = Name("receiver", 0);
    for (int rows : kSizes) {
        const std::string rx = Name("receiver", rows), plain = Name("plain", rows);
        if (!best.count(rx) || !best.count(plain) || !best.count(empty)) continue;
        // The last figure is the receiver's time at this size over its time at 0 rows: 0.6 s
        // against 0.5 s prints 1.20, and the line for 0 rows shows 1.00.
        std::printf("%8d rows: receiver %7.0f alarms/s, plain %7.0f alarms/s, ratio (time receiver / plain) %.2f, "
                    "against the empty table %.2f\n",
                    rows, kAlarms / best[rx], kAlarms / best[plain], best[rx] / best[plain], best[rx] / best[empty]);
    }
    benchmark::Shutdown();
    return 0;
}
