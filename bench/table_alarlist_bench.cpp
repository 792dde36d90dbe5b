// 100 000 alarms inserted, counted and acknowledged through the record
// exports of the library (server mode 0: dispatcher, table class, row codec)
// against the same statements through plain MariaDB Connector/C, in the same
// run, on the test server.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "ALARLIST.h"
#include "ZR32.h"
#include "TableBench.h"

namespace {

// Builds the same 100 000 synthetic alarms for two routes into one table, times each route, and
// prints both rates with their ratio. AlarmOf turns an index into a record, which goes either to
// the library's Db...C calls or, as SQL text from PlainInsert and PlainAck, to the connector. The
// benchmarks reach the database through g_db, so main sets that pointer before it runs them. The
// insert passes start from an emptied table, the count and acknowledge passes from one refilled by
// Fill. The label given to each Pass is the key main later looks up in Best().
constexpr int kRows = 100000;
// The zero date must stay the one AlarmOf stores in dtAKvitTid, since this text selects the rows
// not yet acknowledged. It carries its own "where", so callers append it straight after the table
// name and a space.
constexpr const char* kUnacked = "where dtakvitTid = '0000-00-00 00:00:00'";

// Copies at most width - 1 bytes into a zeroed field, so the text always ends in a null and the
// bytes after it are zero too. Longer text is cut.
void PutField(char* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    std::memcpy(field, text, strnlen(text, width - 1));
}

// A DateTimeText of base + i seconds.
void PutTime(char* dt, long i) {
    std::time_t t = 1704067200 + i;  // 2024-01-01 00:00:00 UTC
    std::tm tm{};
    // UTC conversion keeps the rows the same whatever the machine's time zone: i = 3661 gives
    // 2024-01-01 01:01:01, and the last row, i = 99999, gives 2024-01-02 03:46:39.
    gmtime_r(&t, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    CMySQLDataBase::SplitDateTime(text, dt);
}

// Rebuilds a quoted SQL literal from the split form, where year, month, day, hour, minute and
// second are separate null-terminated strings at offsets 0, 5, 8, 11, 14 and 17. The quotes are
// part of the result, so the statements below insert it with a bare %s.
std::string TimeLiteral(const char* dt) {
    char text[40];
    std::snprintf(text, sizeof text, "'%s-%s-%s %s:%s:%s'", dt, dt + 5, dt + 8, dt + 11, dt + 14, dt + 17);
    return text;
}

// The record depends on i alone, so the acknowledge passes can rebuild row i without reading it
// back, and both routes send equal data.
ALARLIST AlarmOf(int i) {
    ALARLIST r{};
    // Net, bus and block number are the three low bytes of i, so no two rows of a pass share all
    // three. For i = 70000 they are 112, 17 and 1, because 70000 = 1 * 65536 + 17 * 256 + 112.
    r.saSysAdr_byNetAdr = static_cast<uint8_t>(i % 256);
    r.saSysAdr_byBusAdr = static_cast<uint8_t>((i / 256) % 256);
    r.byBlockType = 1;
    r.byBlockNo = static_cast<uint8_t>(i / 65536);
    r.byAlarmNo = static_cast<uint8_t>(i % 7);
    r.byAlarmStat = 1;
    PutTime(r.dtAOpsTid, i);
    PutTime(r.dtAModTid, i);
    CMySQLDataBase::SplitDateTime("0000-00-00 00:00:00", r.dtAKvitTid);
    PutField(r.szIdCodeZRC, sizeof r.szIdCodeZRC, "ZRC-0042");
    PutField(r.szIdCodeZRA, sizeof r.szIdCodeZRA, "ZRA-0007");
    PutField(r.szAlarmTxt, sizeof r.szAlarmTxt, "High temperature");
    PutField(r.szUserTxt, sizeof r.szUserTxt, "Cold room 2");
    r.APrio = static_cast<int16_t>(1 + i % 4);
    r.byDeviceType = 33;
    r.uVirAddr = 0x04000000u + static_cast<uint32_t>(i);
    PutField(r.szFill, sizeof r.szFill, "0");
    return r;
}

// The condition the alarm receiver acknowledges a row with.
std::string AckCondition(const ALARLIST& r) {
    // Uses only fields that Acknowledge leaves alone, so the condition still finds the stored row
    // when it is built from the changed record. The three address bytes already single out one row
    // of the set.
    char c[256];
    std::snprintf(c, sizeof c,
                  "WHERE saSysAdr_byNetAdr = %d AND saSysAdr_byBusAdr = %d AND byBlockNo = %d AND byAlarmNo = %d "
                  "AND byAlarmStat = %d AND dtAOpsTid = %s",
                  r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockNo, r.byAlarmNo, r.byAlarmStat,
                  TimeLiteral(r.dtAOpsTid).c_str());
    return c;
}

// Sets the acknowledge time one hour after the alarm was raised. Being no longer the zero date, it
// takes the row out of the kUnacked selection.
void Acknowledge(ALARLIST& r, int i) {
    PutTime(r.dtAKvitTid, i + 3600);
    PutField(r.BrugInit, sizeof r.BrugInit, "JD");
}

struct BenchDb : zrbench::TableBenchDb {
    BenchDb() : TableBenchDb("bench_alarlist", [](zrtest::DbClient& c) { return zrtest::apply_schema(c); }) {}
    void Empty() { admin.exec("TRUNCATE TABLE ALARLIST"); }
    int Count(const char* where) {
        auto r = admin.rows(std::string("SELECT COUNT(*) FROM ALARLIST ") + where);
        // A query that yields no row gives -1, which cannot pass for the count of 0 that the
        // acknowledge benchmarks check for.
        return r.empty() ? -1 : std::stoi(r[0][0]);
    }
    // The rows the count and acknowledge passes work on, all unacknowledged,
    // copied afresh from one seed table, so that every pass starts from the
    // same table (acknowledging grows the rows, which moves them in the file).
    void Fill() {
        // Only the first call pays for 100 000 single inserts. Later calls, from whichever
        // benchmark, copy the seed table inside the server.
        if (!seeded) {
            Empty();
            MYSQL* m = Connect();
            for (int i = 0; i < kRows; ++i) {
                std::string sql = PlainInsert(m, AlarmOf(i));
                mysql_real_query(m, sql.data(), sql.size());
            }
            mysql_close(m);
            admin.exec("DROP TABLE IF EXISTS ALARLIST_SEED");
            // LIKE takes over the column definitions and indexes, so SELECT * fits in both
            // directions without a column list.
            admin.exec("CREATE TABLE ALARLIST_SEED LIKE ALARLIST");
            admin.exec("INSERT INTO ALARLIST_SEED SELECT * FROM ALARLIST");
            seeded = true;
        }
        Empty();
        admin.exec("INSERT INTO ALARLIST SELECT * FROM ALARLIST_SEED");
        // Closes the freshly filled table, so that the pass that follows has to open it again.
        admin.exec("FLUSH TABLES ALARLIST");
    }
    bool seeded = false;

    MYSQL* Connect() { return zrbench::PlainConnect(server); }

    static std::string Esc(MYSQL* m, const char* field, size_t width) {
        // Escaping can double each byte and adds a null, so this buffer serves widths up to 65.
        // The widest field passed is 50, which needs at most 2 * 49 + 1 = 99 bytes.
        char out[2 * 64 + 1];
        unsigned long n = mysql_real_escape_string(m, out, field, strnlen(field, width - 1));
        return std::string(out, n);
    }
    // The statement the table class writes, built directly.
    static std::string PlainInsert(MYSQL* m, const ALARLIST& r) {
        // There is no column list, so the values must stay in the table's column order. The
        // strings made by TimeLiteral and Esc are temporaries that live until snprintf returns,
        // which is long enough for their c_str() pointers.
        char sql[2048];
        std::snprintf(
            sql, sizeof sql,
            "INSERT INTO ALARLIST VALUES (%d,%d,%d,%d,%d,%d,%s,%s,%s,'%s','%s','%s','%s','%s',%d,%d,%d,%u,'%s','%s',"
            "%lld,'%s',%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,'%s','%s',%d)",
            r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byAlarmStat,
            TimeLiteral(r.dtAOpsTid).c_str(), TimeLiteral(r.dtAModTid).c_str(), TimeLiteral(r.dtAKvitTid).c_str(),
            Esc(m, r.szIdCodeZRC, 17).c_str(), Esc(m, r.szIdCodeZRA, 17).c_str(), Esc(m, r.szAlarmTxt, 31).c_str(),
            Esc(m, r.szUserTxt, 31).c_str(), Esc(m, r.BrugInit, 25).c_str(), r.APrio, r.byDeviceType,
            r.bAlarmSuppressed, r.uVirAddr, Esc(m, r.szFill, 20).c_str(), Esc(m, r.ipAddr, 41).c_str(),
            static_cast<long long>(r.tUnique), Esc(m, r.CancelledBy, 20).c_str(), r.ActiveState, r.AckState,
            r.ClearState, r.ActionCode, r.byMAC_0, r.byMAC_1, r.byMAC_2, r.byMAC_3, r.byMAC_4, r.byMAC_5,
            Esc(m, r.Value, 20).c_str(), Esc(m, r.Setting, 50).c_str(), r.AlarmId);
        return sql;
    }
    static std::string PlainAck(MYSQL* m, const ALARLIST& r) {
        char sql[2048];
        // Writes the key columns back with their old values along with the acknowledgement, as the
        // whole record is sent. The last %s takes AckCondition, which brings its own WHERE, and
        // LIMIT 1 has to follow it.
        std::snprintf(
            sql, sizeof sql,
            "UPDATE ALARLIST SET saSysAdr_byNetAdr = %d, saSysAdr_byBusAdr = %d, byBlockType = %d, byBlockNo = %d, "
            "byAlarmNo = %d, byAlarmStat = %d, dtAOpsTid = %s, dtAModTid = %s, dtAKvitTid = %s, szIdCodeZRC = '%s', "
            "szIdCodeZRA = '%s', szAlarmTxt = '%s', szUserTxt = '%s', BrugInit = '%s', APrio = %d, byDeviceType = %d, "
            "bAlarmSuppressed = %d, uVirAddr = %u, szFill = '%s', ipAddr = '%s', tUnique = %lld %s LIMIT 1",
            r.saSysAdr_byNetAdr, r.saSysAdr_byBusAdr, r.byBlockType, r.byBlockNo, r.byAlarmNo, r.byAlarmStat,
            TimeLiteral(r.dtAOpsTid).c_str(), TimeLiteral(r.dtAModTid).c_str(), TimeLiteral(r.dtAKvitTid).c_str(),
            Esc(m, r.szIdCodeZRC, 17).c_str(), Esc(m, r.szIdCodeZRA, 17).c_str(), Esc(m, r.szAlarmTxt, 31).c_str(),
            Esc(m, r.szUserTxt, 31).c_str(), Esc(m, r.BrugInit, 25).c_str(), r.APrio, r.byDeviceType,
            r.bAlarmSuppressed, r.uVirAddr, Esc(m, r.szFill, 20).c_str(), Esc(m, r.ipAddr, 41).c_str(),
            static_cast<long long>(r.tUnique), AckCondition(r).c_str());
        return sql;
    }

};

BenchDb* g_db = nullptr;
using zrbench::Best;
using zrbench::Pass;

DbExRequest Request(int16_t mode, const std::string& tail) {
    DbExRequest r{};
    r.iSqlMode = mode;
    // Copies at most one byte less than the field holds. The zero-initialised request supplies the
    // terminating null.
    std::memcpy(r.szSqlTail, tail.data(), std::min(tail.size(), sizeof r.szSqlTail - 1));
    return r;
}

void BM_InsertZR32(benchmark::State& state) {
    DbOpenC("ALARLIST", 0);
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        Pass p("insert zr32");
        for (int i = 0; i < kRows; ++i) {
            // The record is built inside the timed loop here and in BM_InsertPlain, so its cost
            // weighs on both sides alike.
            ALARLIST r = AlarmOf(i);
            if (DbInsertC("ALARLIST", 0, &r, sizeof r) != 0) state.SkipWithError("insert failed");
        }
    }
    DbCloseC("ALARLIST");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertPlain(benchmark::State& state) {
    MYSQL* m = g_db->Connect();
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Empty();
        state.ResumeTiming();
        Pass p("insert plain");
        for (int i = 0; i < kRows; ++i) {
            std::string sql = BenchDb::PlainInsert(m, AlarmOf(i));
            if (mysql_real_query(m, sql.data(), sql.size()) != 0) state.SkipWithError("insert failed");
        }
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_CountZR32(benchmark::State& state) {
    // One fill is enough for all iterations, because counting leaves the rows as they are.
    g_db->Fill();
    DbOpenC("ALARLIST", 0);
    DbExRequest req = Request(AlarListExCount, kUnacked);
    for (auto _ : state) {
        Pass p("count zr32");
        // The count travels as a 16-bit status: at most 32767.
        if (DbGetCEx("ALARLIST", 13, nullptr, 0, nullptr, 0, 11, 0, &req) != 32767) state.SkipWithError("count");
    }
    DbCloseC("ALARLIST");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_CountPlain(benchmark::State& state) {
    g_db->Fill();
    MYSQL* m = g_db->Connect();
    const std::string sql = std::string("SELECT * FROM ALARLIST ") + kUnacked;
    for (auto _ : state) {
        Pass p("count plain");
        mysql_real_query(m, sql.data(), sql.size());
        // Fetches every matching row to the client. Only after mysql_store_result is
        // mysql_num_rows the full count, so the time includes the transfer of 100 000 rows.
        MYSQL_RES* res = mysql_store_result(m);
        if (!res || mysql_num_rows(res) != kRows) state.SkipWithError("count");
        mysql_free_result(res);
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AcknowledgeZR32(benchmark::State& state) {
    DbOpenC("ALARLIST", 0);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new fill, since the previous one left no unacknowledged rows. The
        // Pass is opened after it, so its scope holds only the updates.
        g_db->Fill();
        state.ResumeTiming();
        Pass p("acknowledge zr32");
        for (int i = 0; i < kRows; ++i) {
            ALARLIST r = AlarmOf(i);
            Acknowledge(r, i);
            DbExRequest req = Request(1, AckCondition(r));
            if (DbUpdateCEx("ALARLIST", 0, &r, sizeof r, &req) != 0) state.SkipWithError("acknowledge failed");
        }
    }
    DbCloseC("ALARLIST");
    // An update that matches no row is not an error in SQL, so the return codes alone do not prove
    // the work was done. This count does.
    if (g_db->Count(kUnacked) != 0) state.SkipWithError("rows left unacknowledged");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AcknowledgePlain(benchmark::State& state) {
    MYSQL* m = g_db->Connect();
    for (auto _ : state) {
        state.PauseTiming();
        g_db->Fill();
        state.ResumeTiming();
        Pass p("acknowledge plain");
        for (int i = 0; i < kRows; ++i) {
            ALARLIST r = AlarmOf(i);
            Acknowledge(r, i);
            std::string sql = BenchDb::PlainAck(m, r);
            if (mysql_real_query(m, sql.data(), sql.size()) != 0) state.SkipWithError("acknowledge failed");
        }
    }
    mysql_close(m);
    if (g_db->Count(kUnacked) != 0) state.SkipWithError("rows left unacknowledged");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Fixed iteration counts stop the framework from choosing its own, which bounds how often the
// large table is rebuilt.
BENCHMARK(BM_InsertZR32)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertPlain)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountZR32)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPlain)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcknowledgeZR32)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcknowledgePlain)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must outlive RunSpecifiedBenchmarks, as the benchmarks use it through g_db. They are
    // registered before main starts, but their bodies run only in that call.
    BenchDb db;
    g_db = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* what : {"insert", "count", "acknowledge"}) {
        auto zr = Best().find(std::string(what) + " zr32");
        auto plain = Best().find(std::string(what) + " plain");
        // A benchmark left out by a command-line filter has no entry, and its pair is then not
        // printed.
        if (zr == Best().end() || plain == Best().end()) continue;
        // The ratio divides times, not rates: 20 s against 10 s prints 5000 and 10000 rows/s and a
        // ratio of 2.00, so above 1 the library is the slower one.
        std::printf("%-11s  zr32 %9.0f rows/s  plain %9.0f rows/s  ratio %.2f\n", what, kRows / zr->second,
                    kRows / plain->second, zr->second / plain->second);
    }
    return 0;
}
