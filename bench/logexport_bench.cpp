// One year of minute samples of a second-generation log with 13 columns,
// exported to a CSV file by the manual log export (the log view's windows
// from the stand-in, the worker thread, the file with its checksum header)
// and by the automatic export (a definition of last year's logs of the
// unit, run as the automatic program server runs it), against a plain
// Connector/C program that reads the same rows and prints the same cells
// with the same formats. The year is filled in three steps, so each road
// runs at three file sizes. Each road runs in a child process of its own,
// so its peak memory is its own.
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "LogExporter.h"
#include "zrtest/db_fixture.h"
#include "zrtest/log_view.h"

namespace {

// Builds a database of its own, fills it with a year of samples in three steps and times three
// ways of writing them to a CSV file at each step. Run starts a road through InChild, which forks,
// lets the child time itself and reads time and result back through a pipe, while the kernel
// reports the child's peak memory. g_best gathers the results across iterations for the summary in
// main, which also compares the sample lines of the three files. The table only grows, so the
// steps have to run in rising order.
constexpr uint32_t kUnit = (1u << 26) | (2u << 18) | (3u << 10) | 4u;
constexpr int kColumns = 13;
// One table row holds 100 samples of one column, so 365 days of minutes (525600) make 5256 rows
// per column.
constexpr int kRowsPerColumn = 525600 / 100;
constexpr int kSteps = 3;

// Last year's first second as the log tables count it (the local calendar
// read as universal time), the period the automatic export's year code takes.
int32_t LastYear() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    struct tm t {};
    // Month stays 0 from the initialiser, so with day 1 this is 1 January, 00:00:00. In 2025 the
    // field gets 124, which stands for 2024.
    t.tm_year = now.wYear - 1 - 1900;
    t.tm_mday = 1;
    return static_cast<int32_t>(timegm(&t));
}
const int32_t kYear = LastYear();
// The time of the last sample, not the end of the year: 525600 samples, 60 seconds apart, end 60
// seconds before the full span. It uses kYear and so must be defined after it.
const int32_t kEnd = kYear + 525600 * 60 - 60;

// Lives in main for the whole run. The roads reach it through g_db, and a forked child sees the
// parent's copy as it was at the fork.
struct Db {
    zrtest::ScopedSession session;
    zrtest::DbServer server;
    zrtest::DbClient admin;
    std::string out;
    std::string autoOut;  // the automatic export's file
    int filled = 0;       // steps of the year in the table
};

Db* g_db = nullptr;

// Climbs by 0.1 per sample and starts again after 1000 samples, shifted by the column number. Row
// 3, sample 7, column 2 gives 307 * 0.1 + 2 = 32.7. The largest value is 99.9 + 13 = 112.9.
float Value(int row, int i, int probe) { return static_cast<float>((row * 100 + i) % 1000) * 0.1f + probe; }

// Creates the database under a unique name and then everything the exports look up: the INI files,
// the unit, the log, its 13 columns and the automatic export's definition. The sample table is
// still empty when this returns; Fill adds the rows. A failed statement ends the program.
void Prepare(Db& db) {
    db.server = zrtest::read_database_ini(zrtest::test_database_ini(ZRM_BENCH_DB_INI));
    db.server.database = zrtest::unique_database_name("logexport_bench");
    auto need = [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "bench database: %s\n", db.admin.error().c_str());
            std::exit(1);
        }
    };
    need(db.admin.connect(db.server, false));
    need(db.admin.exec("CREATE DATABASE `" + db.server.database + "` CHARACTER SET latin1"));
    need(db.admin.exec("USE `" + db.server.database + "`"));
    need(zrtest::apply_schema(db.admin));
    // Written only after the database name has been replaced by the unique one, so that programs
    // reading this file reach the new database.
    zrtest::write_database_ini(db.session.program_dir() + "/DATABASE.INI", db.server);
    FILE* f = std::fopen((db.session.program_dir() + "/TESK.INI").c_str(), "w");
    std::fprintf(f, "[Systeminfo]\r\nZRServerMode=0\r\n[HISTVIEW]\r\nDbSelect=1\r\nExpDecimal=1\r\n");
    std::fclose(f);
    const std::string u = std::to_string(kUnit), table = "ZR2LOG_" + u;
    need(db.admin.exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (" + u + ", 34)"));
    need(db.admin.exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_szSiteName, u_StmDat_szDeviceName, "
                       "u_StmDat_szLogGrpName, u_StmDat_lLogInterval) VALUES (0, " + u + ", 1, 'Site', 'Case', 'Year', 60)"));
    // LIKE copies the columns and indexes but no rows. The column descriptions below go into
    // ZR2LOG itself, the samples later into this table of the unit.
    need(db.admin.exec("CREATE TABLE " + table + " LIKE ZR2LOG"));
    for (int p = 1; p <= kColumns; ++p)
        need(db.admin.exec("INSERT INTO ZR2LOG (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, lDelTime, "
                           "u_ParStmDat_szParText) VALUES (1, " + u + ", 1, " + std::to_string(p) + ", 1, 0, 1, 'Probe " +
                           std::to_string(p) + "')"));
    // The automatic export's definition: last year's logs of the unit, all
    // its logs (no references), each file named by the unit's address.
    db.autoOut = db.session.root() + "/auto";
    need(db.admin.exec("INSERT INTO AUTOLOGD VALUES (0, 'YEAR', 0, 0, 13, 4, '" + db.autoOut +
                       "', 0, 1, '', 0,0,0,0,0,0,0,0,0,0, 0, 0, '', 0, 0, '', 0, 0, 0, 0, 0, 0)"));
    need(db.admin.exec("INSERT INTO AUTOLOGD VALUES (0, 'YEAR', 2, 1, 0, 0, '', 0, 0, '', 0,0,0,0,0,0,0,0,0,0, 0, 0, "
                       "'', 0, 0, '', 1, 0, 0, 0, 0, " + u + ")"));
    // Until here autoOut is the directory, which the definition above has already stored. From
    // here on it is the path of the file expected there, so this line must stay below the first
    // AUTOLOGD insert.
    db.autoOut += "/01-002-003.csv";
    db.out = db.session.root() + "/year.csv";
}

// Adds the rows of the next step of the year.
void Fill(Db& db) {
    auto need = [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "bench database: %s\n", db.admin.error().c_str());
            std::exit(1);
        }
    };
    const std::string u = std::to_string(kUnit), table = "ZR2LOG_" + u;
    // The end of one step is the start of the next, computed by the same formula, so no row is
    // missed or added twice. With 5256 rows the bounds are 0, 1752, 3504 and 5256, which gives
    // 1752 * 13 = 22776 table rows per step.
    const int from = kRowsPerColumn * db.filled / kSteps, to = kRowsPerColumn * (db.filled + 1) / kSteps;
    std::fprintf(stderr, "filling %d rows of 100 samples ...\n", (to - from) * kColumns);
    std::string sql;
    int batch = 0;
    char hex[3];
    for (int r = from; r < to; ++r) {
        for (int p = 1; p <= kColumns; ++p) {
            // The samples are written as one hexadecimal literal, four bytes per float with the
            // lowest byte first. 1.5 has the bits 3FC00000 and becomes 0000C03F. ExportPlain
            // copies these bytes straight back into floats, which fits a little-endian machine.
            std::string blob = "0x";
            for (int i = 0; i < 100; ++i) {
                float v = Value(r, i, p);
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                for (int b = 0; b < 4; ++b) {
                    std::snprintf(hex, sizeof hex, "%02X", (bits >> (8 * b)) & 0xFF);
                    blob += hex;
                }
            }
            // Each row starts 100 * 60 = 6000 seconds after the one before. The end time below is
            // that of its last sample, 5940 seconds after the start, so the next row follows one
            // minute later.
            const int32_t s = kYear + r * 6000;
            sql += std::string(sql.empty() ? "" : ",") + "(1," + u + ",1," + std::to_string(p) + ",1," + std::to_string(s) +
                   "," + std::to_string(s + 99 * 60) + ",100,60," + blob + ")";
            // 300 rows share one INSERT, which saves round trips. Each row carries 800 hex digits,
            // so a statement is roughly a quarter of a megabyte and has to fit the server's packet
            // limit.
            if (++batch == 300) {
                need(db.admin.exec("INSERT INTO " + table + " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, "
                                   "lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, "
                                   "u_LogDat_flDataTab) VALUES " + sql));
                sql.clear();
                batch = 0;
            }
        }
    }
    // The last batch is rarely full: 22776 rows make 75 batches of 300 and leave 276 for this
    // statement.
    if (!sql.empty())
        need(db.admin.exec("INSERT INTO " + table + " (byRecType, uVirAddr, wLogGrp, wLogProbe, byLogType, lStartTime, "
                           "lDelTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_flDataTab) VALUES " + sql));
    // Counted only when all rows are in, because FillTo and the bounds above rely on it.
    ++db.filled;
}

// ---- the two roads, each run in a child ----

int ExportZR32() {
    // The tree texts have to match the database: the address spells out the four parts of kUnit,
    // and each column starts with its number. The return values 1 to 3 tell which stage failed:
    // the start, the wait or the export's result.
    zrtest::LogViewStandIn view;
    HTREEITEM log = view.AddLog(view.AddUnit("01.002.003.0004 Site"), "Year {1");
    for (int p = 1; p <= kColumns; ++p) view.AddColumn(log, std::to_string(p) + " Probe");
    if (view.StartExport(g_db->out, kYear, kEnd, 1001, 1) != 0) return 1;
    if (!view.WaitForEnd(600000)) return 2;
    return ZRMGetExportLOGResult() == kLogExportSucceeded ? 0 : 3;
}

int ExportAuto() {
    // Removes the file of the previous iteration or step, so a size read afterwards can't come
    // from an old file.
    std::remove(g_db->autoOut.c_str());
    AutoLogExportRequest request{};
    std::snprintf(request.szAutoLogName, sizeof request.szAutoLogName, "YEAR");
    ZRMExportAutoLOG(&request, nullptr, nullptr, nullptr, nullptr, nullptr);
    return request.result == 14 ? 0 : 4;
}

int ExportPlain() {
    const zrtest::DbServer& s = g_db->server;
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port, nullptr,
                            0))
        return 1;
    // The order by start time is what lets the loop below work with one group in memory: all
    // columns of a start time arrive together.
    const std::string sql = "SELECT wLogProbe, lStartTime, lDelTime, u_LogDat_wLogInterval, u_LogDat_flDataTab FROM ZR2LOG_" +
                            std::to_string(kUnit) + " WHERE uVirAddr = " + std::to_string(kUnit) +
                            " AND wLogGrp = 1 AND byRecType = 1 AND lStartTime BETWEEN " + std::to_string(kYear) +
                            " AND " + std::to_string(kEnd) + " ORDER BY lStartTime, wLogProbe";
    if (mysql_query(m, sql.c_str()) != 0) return 2;
    // Rows are fetched from the server one by one instead of being stored in the client first, so
    // this road's memory does not grow with the table.
    MYSQL_RES* res = mysql_use_result(m);
    FILE* f = std::fopen((g_db->out + ".plain").c_str(), "wb");
    if (!res || !f) return 3;
    // The rows of one start time, one per column, make 100 lines.
    float values[kColumns + 1][100];
    bool have[kColumns + 1] = {};
    long start = -1, step = 60;
    // Writes the 100 lines of the group held in values. Before the first row start is still -1 and
    // nothing is written, so an empty result gives an empty file.
    auto flush = [&]() {
        if (start < 0) return;
        // Room is ample: 20 characters for the time, at most 6 for each of the 13 cells with its
        // comma and 2 for the line end make 100.
        char line[512];
        for (int i = 0; i < 100; ++i) {
            const time_t t = start + step * i;
            struct tm tm;
            // Reads the time as universal time, the same way LastYear built it, so the first line
            // shows 00:00:00 in any time zone.
            gmtime_r(&t, &tm);
            int n = std::snprintf(line, sizeof line, "%d-%02d-%02d %02d:%02d:%02d,", tm.tm_year + 1900, tm.tm_mon + 1,
                                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
            for (int p = 1; p <= kColumns; ++p) {
                if (have[p]) n += std::snprintf(line + n, sizeof line - n, "%.*f", 1, values[p][i]);
                // The comma is written even when the column has no data, so later cells keep their
                // position.
                line[n++] = ',';
            }
            line[n++] = '\r';
            line[n++] = '\n';
            std::fwrite(line, 1, static_cast<size_t>(n), f);
        }
        // Without this reset a column missing from the next group would print the values of the
        // last one.
        for (bool& h : have) h = false;
    };
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        const long s0 = std::atol(row[1]);
        // A new start time means the group before is complete. It has to be written before start
        // and step change, since flush computes its times from them.
        if (s0 != start) {
            flush();
            start = s0;
            step = std::atol(row[3]);
        }
        const int p = std::atoi(row[0]);
        // Skips unknown columns and rows whose data is NULL or shorter than 100 floats; the copy
        // below reads 400 bytes.
        if (p < 1 || p > kColumns || !row[4] || len[4] < 400) continue;
        std::memcpy(values[p], row[4], 400);
        have[p] = true;
    }
    // No further start time follows the last group, so it is written here.
    flush();
    mysql_free_result(res);
    std::fclose(f);
    mysql_close(m);
    return 0;
}

struct Outcome {
    double seconds = 0;
    long peakKb = 0;
    long bytes = 0;
    int status = -1;
};

// Runs one road in a forked child and returns its time, result and peak memory; bytes is left to
// the caller. The time is taken inside the child, so the fork and the wait are not part of it.
Outcome InChild(int (*road)()) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = road();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Two doubles, 16 bytes, fit the pipe's buffer, so the child does not have to wait for the
        // parent to read.
        double msg[2] = {s, static_cast<double>(rc)};
        (void)!write(fds[1], msg, sizeof msg);
        // Leaves without running destructors or exit handlers; the session and the database
        // connection copied by the fork still belong to the parent.
        _exit(0);
    }
    // Once the parent has closed its write end, a child that dies early makes the read return with
    // nothing. msg then keeps its -1, which Run treats as a failure. With this end open the read
    // would block.
    close(fds[1]);
    double msg[2] = {0, -1};
    (void)!read(fds[0], msg, sizeof msg);
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    // Waits for this one child and gets its own resource usage, not a total over all children. On
    // Linux ru_maxrss is in kilobytes.
    wait4(pid, &status, 0, &ru);
    Outcome o;
    o.seconds = msg[0];
    o.status = static_cast<int>(msg[1]);
    o.peakKb = ru.ru_maxrss;
    return o;
}

std::map<std::string, Outcome> g_best;

// Runs the road once per iteration and merges the results under name. The entry ends up with the
// shortest time and the highest peak, which may come from different iterations, and with the file
// size of the first.
void Run(benchmark::State& state, const char* name, int (*road)(), const std::string& file) {
    for (auto _ : state) {
        Outcome o = InChild(road);
        if (o.status != 0) {
            state.SkipWithError("the road failed");
            return;
        }
        FILE* f = std::fopen(file.c_str(), "rb");
        if (f) {
            std::fseek(f, 0, SEEK_END);
            o.bytes = std::ftell(f);
            std::fclose(f);
        }
        // The registrations use manual time, so the library reports the child's own seconds.
        state.SetIterationTime(o.seconds);
        // emplace leaves an existing entry alone; fresh is false from the second iteration on, and
        // the two values are then merged by hand.
        auto [it, fresh] = g_best.emplace(name, o);
        if (!fresh) {
            if (o.seconds < it->second.seconds) it->second.seconds = o.seconds;
            if (o.peakKb > it->second.peakKb) it->second.peakKb = o.peakKb;
        }
        state.counters["peak_MiB"] = o.peakKb / 1024.0;
        state.counters["file_MiB"] = o.bytes / 1048576.0;
    }
}

// The year filled up to the step before a road runs.
void FillTo(int step) {
    while (g_db->filled < step) Fill(*g_db);
}
std::string Key(const char* road, int step) { return std::string(road) + std::to_string(step); }

void BM_Manual(benchmark::State& state, int step) {
    // Filling happens before the timed loop. If a filter selects only step 3, all three parts of
    // the year are added here.
    FillTo(step);
    Run(state, Key("manual", step).c_str(), ExportZR32, g_db->out);
}
void BM_Automatic(benchmark::State& state, int step) {
    FillTo(step);
    Run(state, Key("auto", step).c_str(), ExportAuto, g_db->autoOut);
}
void BM_Plain(benchmark::State& state, int step) {
    FillTo(step);
    Run(state, Key("plain", step).c_str(), ExportPlain, g_db->out + ".plain");
}
// A child that does nothing: the memory every child starts with.
void BM_ChildAlone(benchmark::State& state) {
    // /dev/null has size 0, so only the peak memory of this entry is of use; the summary prints it
    // as the baseline.
    Run(state, "alone", [] { return 0; }, "/dev/null");
}

std::string Slurp(const std::string& path) {
    std::string data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
    }
    return data;
}
// The sample lines of an export file: what follows its table's heading line.
std::string SampleLinesOf(const std::string& file) {
    // The heading ends with the column count, so this text has to change together with kColumns.
    const size_t title = file.find("[13],\r\n");
    if (title == std::string::npos || file.size() < title + 7 + 2) return std::string();
    // Skips the 7 characters of the match and drops the last 2 bytes of the file. With the match
    // at 100 and a size of 1109, that is 1000 bytes from position 107. The size check above keeps
    // the subtraction from wrapping around.
    return file.substr(title + 7, file.size() - title - 7 - 2);
}

}  // namespace

int main(int argc, char** argv) {
    Db db;
    Prepare(db);
    g_db = &db;
    benchmark::Initialize(&argc, argv);
    // Registered in rising order, because a step that ran after a later one would export the
    // larger table.
    for (int step = 1; step <= kSteps; ++step) {
        const std::string n = std::to_string(step) + "_of_" + std::to_string(kSteps);
        benchmark::RegisterBenchmark(("BM_YearExportZR32/" + n).c_str(), BM_Manual, step)
            ->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_YearExportAutomatic/" + n).c_str(), BM_Automatic, step)
            ->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_YearExportPlain/" + n).c_str(), BM_Plain, step)
            ->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ChildAlone", BM_ChildAlone)->Iterations(1)->UseManualTime()->Unit(
        benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nyear of minute samples, 13 columns, filled in %d steps (%d rows in all):\n", kSteps,
                kRowsPerColumn * kColumns);
    if (g_best.count("alone")) std::printf("  empty child peak %7.1f MiB\n", g_best["alone"].peakKb / 1024.0);
    for (int step = 1; step <= kSteps; ++step) {
        const std::string m = Key("manual", step), a = Key("auto", step), p = Key("plain", step);
        // A step is printed only when all three roads have a result, since a filter or a failure
        // can leave one out.
        if (!g_best.count(m) || !g_best.count(p) || !g_best.count(a)) continue;
        const Outcome &z = g_best[m], &au = g_best[a], &pl = g_best[p];
        std::printf("  step %d, file %6.1f MiB:\n", step, z.bytes / 1048576.0);
        std::printf("    manual export     %8.3f s  peak %7.1f MiB\n", z.seconds, z.peakKb / 1024.0);
        std::printf("    automatic export  %8.3f s  peak %7.1f MiB\n", au.seconds, au.peakKb / 1024.0);
        std::printf("    plain client      %8.3f s  peak %7.1f MiB\n", pl.seconds, pl.peakKb / 1024.0);
        std::printf("    time ratio %.2f (manual), %.2f (automatic); automatic peak %.2f x the manual's\n",
                    z.seconds / pl.seconds, au.seconds / pl.seconds, double(au.peakKb) / double(z.peakKb));
    }
    // The roads printed the same cells (from the last step's files).
    const std::string plain = Slurp(db.out + ".plain");
    std::printf("  the same sample lines: manual %s, automatic %s\n",
                SampleLinesOf(Slurp(db.out)) == plain ? "yes" : "NO",
                SampleLinesOf(Slurp(db.autoOut)) == plain ? "yes" : "NO");
    // The unique name means a later run would not reuse this database, so it is dropped here.
    db.admin.exec("DROP DATABASE `" + db.server.database + "`");
    return 0;
}
