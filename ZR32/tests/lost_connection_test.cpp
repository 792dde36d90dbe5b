// A connection that goes in the middle of a job: the job can see that its
// connection was made again, a transaction split by the new connection fails
// up to its end, and the test server's fault fixture fails the chosen
// statement through each road (direct SQL access and the table classes).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MySQLDirect.h"
#include "TestTable.h"
#include "zrtest/db_fault.h"
#include "zrtest/db_fixture.h"

namespace {

class LostConnection : public zrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS ztx")) << db().error();
        ASSERT_TRUE(db().exec("CREATE TABLE ztx (k INT NOT NULL PRIMARY KEY) ENGINE=InnoDB")) << db().error();
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS zother")) << db().error();
        ASSERT_TRUE(db().exec("CREATE TABLE zother (k INT NOT NULL PRIMARY KEY) ENGINE=InnoDB")) << db().error();
    }
    std::string Keys() {
        std::string out;
        for (auto& r : db().rows("SELECT k FROM ztx ORDER BY k")) out += r[0] + " ";
        return out;
    }
};

// One road to the server: runs a statement (0 done), reads the connection's
// id and the number of the connection it stands on.
struct Road {
    const char* name;
    std::function<int(const std::string&)> run;
    std::function<std::string()> id;
    std::function<uint64_t()> generation;
};

Road DirectRoad(CMySQLDirect& d) {
    return {"direct",
            [&d](const std::string& s) { return static_cast<int>(d.Execute(s, 0)); },
            [&d] {
                if (d.Execute("SELECT CONNECTION_ID()", 0) != 0) return std::string();
                zrsql::Row r = d.FetchRow();
                std::string id = r ? r[0] : "";
                d.FreeResult();
                return id;
            },
            [&d] { return d.ConnectionGeneration(0); }};
}

Road TableRoad(CTestTable& t) {
    return {"table class",
            [&t](const std::string& s) { return t.ExecuteSelect("ztx", s.c_str(), CMySQLDataBase::kKeyTypeTest); },
            [&t] {
                if (t.ExecuteSelect("ztx", "SELECT CONNECTION_ID()", 11) != 0) return std::string();
                DbRow r = t.FetchNextRow(11);
                return std::string(r ? r[0] : "");
            },
            [&t] { return t.GetConnection() ? t.GetConnection()->generation() : 0; }};
}

TEST_F(LostConnection, ATransactionWhoseConnectionWasMadeAgainFailsToItsEnd) {
    CMySQLDirect direct;
    auto* table = static_cast<CTestTable*>(CTestTable::GetInstance());
    for (const Road& road : {DirectRoad(direct), TableRoad(*table)}) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(db().exec("DELETE FROM ztx"));
        ASSERT_EQ(road.run("START TRANSACTION"), 0);
        ASSERT_EQ(road.run("INSERT INTO ztx VALUES (1)"), 0);
        const uint64_t began = road.generation();
        const std::string id = road.id();
        ASSERT_FALSE(id.empty());
        // The connection goes between two statements of the transaction.
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.kill_connection(id)) << fault.error();
        EXPECT_NE(road.run("INSERT INTO ztx VALUES (2)"), 0) << "a statement after the new connection";
        EXPECT_NE(road.run("COMMIT"), 0) << "the COMMIT of a split transaction";
        EXPECT_EQ(Keys(), "") << "nothing of the transaction is kept";
        EXPECT_NE(road.generation(), began);
        // Ended by its COMMIT: the connection serves the next job as ever.
        EXPECT_EQ(road.run("INSERT INTO ztx VALUES (3)"), 0);
        // A transaction ended by ROLLBACK after the loss, then a whole one.
        ASSERT_EQ(road.run("BEGIN"), 0);
        ASSERT_TRUE(fault.kill_connection(road.id())) << fault.error();
        EXPECT_NE(road.run("INSERT INTO ztx VALUES (4)"), 0);
        EXPECT_EQ(road.run("ROLLBACK"), 0);
        ASSERT_EQ(road.run("START TRANSACTION"), 0);
        EXPECT_EQ(road.run("INSERT INTO ztx VALUES (5)"), 0);
        EXPECT_EQ(road.run("COMMIT"), 0);
        EXPECT_EQ(Keys(), "3 5 ");
    }
}

// Outside a transaction the new connection stays silent: the statement runs,
// and only the connection's number tells.
TEST_F(LostConnection, OutsideATransactionTheNextStatementConnectsAgain) {
    CMySQLDirect direct;
    auto* table = static_cast<CTestTable*>(CTestTable::GetInstance());
    for (const Road& road : {DirectRoad(direct), TableRoad(*table)}) {
        SCOPED_TRACE(road.name);
        const std::string id = road.id();
        const uint64_t began = road.generation();
        ASSERT_NE(began, 0u);
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.kill_connection(id)) << fault.error();
        EXPECT_EQ(road.run("SELECT 1"), 0);
        EXPECT_NE(road.generation(), began);
        EXPECT_NE(road.id(), id);
    }
}

// The fixture: a statement waiting on the held table is killed (its query
// or its connection), a chosen number of matching statements pass first,
// and a held statement goes on when released.
TEST_F(LostConnection, TheFaultFixtureFailsTheChosenStatement) {
    ASSERT_TRUE(db().exec("INSERT INTO ztx VALUES (1), (2), (3)"));
    CMySQLDirect direct;
    struct Case {
        const char* what;
        zrtest::DbFault::Kill kill;
        int pass;
        int expectRun;       // the Execute result of the killed statement
        bool newConnection;  // the next statement connects again
    };
    const Case cases[] = {
        {"query killed", zrtest::DbFault::Kill::Query, 0, 4, false},
        {"connection killed", zrtest::DbFault::Kill::Connection, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.arm({"SELECT % FROM ztx WHERE k >= %", "ztx", c.kill, c.pass})) << fault.error();
        int passed = 0;
        int rc = 0;
        for (int k = 1; k <= c.pass + 1; ++k) {
            rc = direct.Execute("SELECT k FROM ztx WHERE k >= " + std::to_string(k), 0);
            if (k <= c.pass) {
                EXPECT_EQ(rc, 0) << "statement " << k << " passes";
                passed += direct.GetRowCount() == 4 - k;
            }
        }
        EXPECT_EQ(passed, c.pass);
        ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(20))) << fault.error();
        EXPECT_EQ(rc, c.expectRun);
        EXPECT_EQ(fault.killed_statement(), "SELECT k FROM ztx WHERE k >= " + std::to_string(c.pass + 1));
        const uint64_t before = direct.ConnectionGeneration();
        EXPECT_EQ(direct.Execute("SELECT k FROM ztx", 0), 0) << "the lock is released after the kill";
        EXPECT_EQ(direct.GetRowCount(), 3);
        EXPECT_EQ(direct.ConnectionGeneration() != before, c.newConnection);
    }
    // Held: the statement waits until released, then runs.
    zrtest::DbFault hold(server());
    ASSERT_TRUE(hold.arm({"SELECT COUNT(*) FROM ztx", "ztx", zrtest::DbFault::Kill::Hold})) << hold.error();
    std::thread release([&] {
        if (hold.wait_fired(std::chrono::seconds(20))) hold.release();
    });
    EXPECT_EQ(direct.Execute("SELECT COUNT(*) FROM ztx", 0), 0);
    release.join();
    EXPECT_TRUE(hold.fired()) << hold.error();
    zrsql::Row r = direct.FetchRow();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r[0], "3");
}

}  // namespace
