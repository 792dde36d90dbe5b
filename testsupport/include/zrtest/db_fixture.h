// One private database per test suite on the test server.
//
// SetUpTestSuite reads the server's connection settings from the DATABASE.INI
// named by ZRM_TEST_DB_INI (else the build's test server), creates a database
// zrmtest_<suite>_<pid>_<random> and TearDownTestSuite drops it. Each test
// also gets a fresh session and program folder whose DATABASE.INI names that
// database, so the code under test connects to it. A suite that cannot reach
// the server fails every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zrtest/session_fixture.h"

struct st_mysql;

// Test programs get the build's test server as a compile definition.
#ifndef ZRM_TEST_DEFAULT_DB_INI
#define ZRM_TEST_DEFAULT_DB_INI ""
#endif

namespace zrtest {

struct DbServer {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user, password, database;
    std::string db_type = "MYSQL";
    int timeout_ms = 30000;
};

// Reads a DATABASE.INI (the keys the suite reads).
DbServer read_database_ini(const std::string& path);
// Writes a DATABASE.INI with mode 0600.
void write_database_ini(const std::string& path, const DbServer& server);
// The DATABASE.INI of the test server.
std::string test_database_ini(const char* built_in_default);
// Runs scripts/db.sh with a command (start, stop) on the test server's
// folder, as a test that restarts the server does; the script's exit status.
int test_server_command(const std::string& command, const char* built_in_default);

// A plain client connection for tests: runs statements and reads rows.
class DbClient {
public:
    DbClient() = default;
    ~DbClient();
    DbClient(const DbClient&) = delete;
    DbClient& operator=(const DbClient&) = delete;

    // Connects; false with error() set when the server cannot be reached.
    bool connect(const DbServer& server, bool select_database = true);
    bool exec(const std::string& sql);
    // Rows of a SELECT as texts ("NULL" texts stay null-free: empty strings).
    std::vector<std::vector<std::string>> rows(const std::string& sql);
    const std::string& error() const { return error_; }

private:
    st_mysql* mysql_ = nullptr;
    std::string error_;
};

class DbTest : public SessionTest {
public:
    static void SetUpTestSuite() { set_up_suite(ZRM_TEST_DEFAULT_DB_INI); }
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    // The suite's database and its connection settings.
    static const DbServer& server() { return state().server; }
    static const std::string& database() { return state().server.database; }
    // A connection to the suite's database for setting up and checking.
    static DbClient& db() { return *state().client; }

    static void set_up_suite(const char* built_in_default);

    static void apply_suite_schema();

private:
    struct State {
        DbServer server;
        std::unique_ptr<DbClient> client;
        std::string error;
    };
    static State& state();
};

// A DbTest whose database holds the suite's schema (every file of the
// schema folder, in name order) before the first test of the suite runs.
class SchemaTest : public DbTest {
public:
    static void SetUpTestSuite() {
        set_up_suite(ZRM_TEST_DEFAULT_DB_INI);
        apply_suite_schema();
    }
};

// The statements of the suite's table files, in the order they are applied.
std::vector<std::string> schema_statements();
// An upgrade step of the schema: its number, file name and statements.
struct UpgradeStep {
    int number = 0;
    std::string name;
    std::vector<std::string> statements;
};
// The upgrade steps in the order of their numbers.
std::vector<UpgradeStep> upgrade_steps();
// Applies the suite's schema to the database the client is connected to: the
// table files, then each upgrade step the database has not received (recorded
// in SCHEMA_UPGRADE); false with the client's error when a statement fails.
bool apply_schema(DbClient& client, std::string* failed_statement = nullptr);

// The database name for a suite: zrmtest_<suite>_<pid>_<random>, lower case,
// at most 64 characters.
std::string unique_database_name(const std::string& suite);

}  // namespace zrtest
