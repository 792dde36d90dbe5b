// The server drops the connection a table object of the record interface
// runs its statements on, and the test waits until it has gone.
#pragma once

#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "MySQLDataBase.h"
#include "zrtest/db_fixture.h"

inline ::testing::AssertionResult KillRecordConnection(CMySQLDataBase* t, const char* table, zrtest::DbClient& admin) {
    if (t->ExecuteSelect(table, "SELECT CONNECTION_ID()", 11) != 0)
        return ::testing::AssertionFailure() << "the connection's id not read";
    const std::string id = t->FetchNextRow(11)[0];
    if (!admin.exec("KILL " + id)) return ::testing::AssertionFailure() << admin.error();
    auto gone = [&] {
        auto r = admin.rows("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id);
        return !r.empty() && r[0][0] == "0";
    };
    for (int i = 0; i < 500 && !gone(); ++i) usleep(10 * 1000);
    if (!gone()) return ::testing::AssertionFailure() << "the killed connection did not end";
    return ::testing::AssertionSuccess();
}
