// What the table benchmarks share: a private database on the test server
// with the record interface started on it in server mode 0, a plain
// Connector/C connection to the same database, and the fastest pass of
// each measured road.
#pragma once

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace zrbench {

// A database zrmtest_<name>_..., its tables made by `prepare`, and a
// program folder whose DATABASE.INI names it. Ends the process when any of
// it cannot be had.
struct TableBenchDb {
    TableBenchDb(const char* name, const std::function<bool(zrtest::DbClient&)>& prepare) {
        server = zrtest::read_database_ini(zrtest::test_database_ini(ZRM_BENCH_DB_INI));
        server.database = zrtest::unique_database_name(name);
        if (!admin.connect(server, false) ||
            !admin.exec("CREATE DATABASE `" + server.database + "` CHARACTER SET latin1") ||
            !admin.exec("USE `" + server.database + "`") || !prepare(admin)) {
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
    }
    ~TableBenchDb() {
        ZRServerUnInitC();
        admin.exec("DROP DATABASE `" + server.database + "`");
    }

    zrtest::ScopedSession session;
    zrtest::DbServer server;
    zrtest::DbClient admin;
};

inline MYSQL* PlainConnect(const zrtest::DbServer& s) {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port,
                            nullptr, 0)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

// The fastest pass of each benchmark, in seconds.
inline std::map<std::string, double>& Best() {
    static std::map<std::string, double> best;
    return best;
}

// Times one pass under a name.
struct Pass {
    explicit Pass(const char* name) : name(name), start(std::chrono::steady_clock::now()) {}
    ~Pass() {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto [it, fresh] = Best().emplace(name, s);
        if (!fresh && s < it->second) it->second = s;
    }
    std::string name;
    std::chrono::steady_clock::time_point start;
};

// Runs the registered benchmarks over a database set up by Db, then prints
// "<what>  <ours> n /s  plain n /s  ratio r" from the fastest passes named
// `ours` and "plain" (items per pass).
template <class Db>
int RunAgainstPlain(int argc, char** argv, Db*& global, const char* what, const char* ours, double items) {
    benchmark::Initialize(&argc, argv);
    Db db;
    global = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto a = Best().find(ours);
    auto plain = Best().find("plain");
    if (a != Best().end() && plain != Best().end())
        std::printf("%s  %s %10.0f /s  plain %10.0f /s  ratio %.2f\n", what, ours, items / a->second,
                    items / plain->second, a->second / plain->second);
    global = nullptr;
    return 0;
}

}  // namespace zrbench
