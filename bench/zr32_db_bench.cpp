// The table base class against plain MariaDB Connector/C on the same
// server and table: a keyed read of one row, and a walk over 1000 rows.
// Needs the test server (ZRM_TEST_DB_INI, else build/testdb/DATABASE.INI).
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MySQLDataBase.h"
#include "zrtest/db_fixture.h"

namespace {

// The first call to Db builds a uniquely named database with a 1000-row table, which all four
// benchmarks read and which is dropped when the static object is destroyed at exit. PlainRun sends
// a query through Connector/C and BaseRun sends the same text through CMySQLDataBase, so the two
// differ in the access layer alone. If a step of the set-up fails, `ok` is false and both skip
// with an error.
struct BenchDb {
    BenchDb() {
        std::string ini = zrtest::test_database_ini(ZRM_BENCH_DEFAULT_DB_INI);
        server = zrtest::read_database_ini(ini);
        server.database = zrtest::unique_database_name("bench");
        ok = client.connect(server, false) && client.exec("CREATE DATABASE " + server.database) &&
             client.exec("USE " + server.database) &&
             client.exec("CREATE TABLE zbench (k VARCHAR(11) PRIMARY KEY, v INT, t VARCHAR(40))");
        std::string sql = "INSERT INTO zbench VALUES ";
        for (int i = 0; i < 1000; ++i) {
            char row[80];
            // Row 500 becomes ('k00500',500,'text of row 500'), the one kOne asks for. Zero
            // padding makes the text order of the keys match their numeric order.
            std::snprintf(row, sizeof row, "%s('k%05d',%d,'text of row %d')", i ? "," : "", i, i, i);
            sql += row;
        }
        ok = ok && client.exec(sql);
        // BaseRun passes no connection data, so the settings go into the session's program
        // directory. They must be written after server.database has received the new name.
        zrtest::write_database_ini(session.program_dir() + "/DATABASE.INI", server);
    }
    // Members are destroyed after this body, so the client is still there for the DROP.
    ~BenchDb() { client.exec("DROP DATABASE IF EXISTS " + server.database); }
    zrtest::ScopedSession session;
    zrtest::DbServer server;
    zrtest::DbClient client;
    bool ok = false;
};

BenchDb& Db() {
    static BenchDb db;
    return db;
}

MYSQL* PlainConnection() {
    const zrtest::DbServer& s = Db().server;
    MYSQL* m = mysql_init(nullptr);
    // The character set has to be chosen before connecting to take effect for the connection.
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port,
                            nullptr, 0)) {
        // A failed connect still leaves the handle to be closed. On success the caller owns the
        // connection and closes it.
        mysql_close(m);
        return nullptr;
    }
    return m;
}

const char kWalk[] = "SELECT * FROM zbench ORDER BY k";
const char kOne[] = "SELECT * FROM zbench WHERE k = 'k00500'";

void PlainRun(benchmark::State& state, const char* sql) {
    // The first use of Db does the whole set-up here, ahead of the loop, so it is not measured.
    if (!Db().ok) return state.SkipWithError("no test database");
    MYSQL* m = PlainConnection();
    if (!m) return state.SkipWithError("cannot connect");
    size_t rows = 0;
    for (auto _ : state) {
        mysql_real_query(m, sql, std::strlen(sql));
        // This fetches the complete result to the client before the first row is read, and it must
        // be freed in each pass.
        MYSQL_RES* r = mysql_store_result(m);
        while (MYSQL_ROW row = mysql_fetch_row(r)) benchmark::DoNotOptimize(row[0]), ++rows;
        mysql_free_result(r);
    }
    // rows adds up over all passes, 1000 for each walk and 1 for each keyed read, so a plain rate
    // is right here.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    mysql_close(m);
}

void BaseRun(benchmark::State& state, const char* sql) {
    if (!Db().ok) return state.SkipWithError("no test database");
    // One table object serves all passes; its construction stays outside the measured loop.
    CMySQLDataBase t;
    size_t rows = 0;
    for (auto _ : state) {
        t.ExecuteSelect("zbench", sql, 0);
        while (DbRow row = t.FetchNextRow(0)) benchmark::DoNotOptimize(row[0]), ++rows;
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_PlainWalk1000(benchmark::State& s) { PlainRun(s, kWalk); }
void BM_BaseWalk1000(benchmark::State& s) { BaseRun(s, kWalk); }
void BM_PlainGetOne(benchmark::State& s) { PlainRun(s, kOne); }
void BM_BaseGetOne(benchmark::State& s) { BaseRun(s, kOne); }

BENCHMARK(BM_PlainWalk1000);
BENCHMARK(BM_BaseWalk1000);
BENCHMARK(BM_PlainGetOne);
BENCHMARK(BM_BaseGetOne);

}  // namespace

BENCHMARK_MAIN();
