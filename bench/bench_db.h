// What the database benchmarks share: a private database on the test server
// with a program folder whose DATABASE.INI names it and the record
// interface started, the best time of each measured pass, and a plain
// Connector/C connection to the same database.
#pragma once

#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace zrbench {

class BenchDb {
public:
    // `setup` runs on the new database before the record interface starts
    // (create tables, fill rows); false ends the program.
    template <class Setup>
    BenchDb(const char* name, const char* iniDefault, const char* binDir, Setup setup) {
        server = zrtest::read_database_ini(zrtest::test_database_ini(iniDefault));
        server.database = zrtest::unique_database_name(name);
        if (!admin.connect(server, false) ||
            !admin.exec("CREATE DATABASE `" + server.database + "` CHARACTER SET latin1") ||
            !admin.exec("USE `" + server.database + "`") || !setup(admin)) {
            std::fprintf(stderr, "bench database: %s\n", admin.error().c_str());
            std::exit(1);
        }
        zrtest::write_database_ini(session.program_dir() + "/DATABASE.INI", server);
        std::ofstream(session.program_dir() + "/TESK.INI") << "[Systeminfo]\r\nZRServerMode=0\r\n";
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(binDir) + "/ZRServ32");
        if (ZRServerInitC() != 0) {
            std::fprintf(stderr, "the record interface did not start\n");
            std::exit(1);
        }
    }
    ~BenchDb() {
        ZRServerUnInitC();
        admin.exec("DROP DATABASE `" + server.database + "`");
    }
    BenchDb(const BenchDb&) = delete;
    BenchDb& operator=(const BenchDb&) = delete;

    // A plain connection to the benchmark's database.
    MYSQL* PlainConnect() const {
        MYSQL* m = mysql_init(nullptr);
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
        if (!mysql_real_connect(m, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                                server.database.c_str(), server.port, nullptr, 0)) {
            std::fprintf(stderr, "connect: %s\n", mysql_error(m));
            std::exit(1);
        }
        return m;
    }

    zrtest::ScopedSession session;
    zrtest::DbServer server;
    zrtest::DbClient admin;
};

// The fastest pass of each named measurement, in seconds.
inline std::map<std::string, double>& Best() {
    static std::map<std::string, double> best;
    return best;
}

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

}  // namespace zrbench
