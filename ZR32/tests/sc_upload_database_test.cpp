// The configuration upload program's own connection against the test server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "UploadDatabase.h"
#include "zrtest/db_fixture.h"

using namespace zrtest;

namespace {

class UploadDatabaseTest : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS upload_copy"));
        ASSERT_TRUE(db().exec("CREATE TABLE upload_copy (id INT PRIMARY KEY, name VARCHAR(20) NULL)"));
    }
};

// One test: the connection is one per process, as the program has it.
TEST_F(UploadDatabaseTest, StatementsRowsAndReconnect) {
    // The program folder names a server that does not answer: the statement
    // fails with the client's number and nothing is kept.
    DbServer wrong = server();
    wrong.port = 1;
    write_database_ini(program_file("DATABASE.INI"), wrong);
    EXPECT_NE(Cfgload_1_Execute("SELECT 1"), 0);
    EXPECT_EQ(Cfgload_1_GetFirstRecord(), nullptr);

    // With the right settings the next statement connects.
    write_database_ini(program_file("DATABASE.INI"), server());
    ASSERT_EQ(Cfgload_1_Execute("INSERT INTO upload_copy VALUES (1, 'O''Brien'), (2, NULL), (3, 'c')"), 0);
    ASSERT_EQ(Cfgload_1_Execute("SELECT id, name FROM upload_copy ORDER BY id"), 0);
    char** row = Cfgload_1_GetFirstRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    EXPECT_STREQ(row[1], "O'Brien");
    row = Cfgload_1_GetNextRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[1], nullptr) << "NULL column";
    ASSERT_NE(Cfgload_1_GetNextRecord(), nullptr);
    EXPECT_EQ(Cfgload_1_GetNextRecord(), nullptr);

    // A refused statement answers the server's error; no result is kept.
    ASSERT_EQ(Cfgload_1_Execute("SELECT id FROM upload_copy"), 0);
    EXPECT_EQ(Cfgload_1_Execute("SELECT nothing FROM nowhere"), 17);
    EXPECT_EQ(Cfgload_1_GetFirstRecord(), nullptr);

    // Cleared: no rows until the next statement.
    ASSERT_EQ(Cfgload_1_Execute("SELECT id FROM upload_copy"), 0);
    Cfgload_1_ClearSQLResult();
    EXPECT_EQ(Cfgload_1_GetFirstRecord(), nullptr);

    // The account is the one of DATABASE.INI.
    ASSERT_EQ(Cfgload_1_Execute("SELECT SUBSTRING_INDEX(CURRENT_USER(), '@', 1), CONNECTION_ID()"), 0);
    row = Cfgload_1_GetFirstRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row[0]), server().user);
    const std::string id = row[1];

    // A connection the server ended is made again by the next statement.
    ASSERT_TRUE(db().exec("KILL " + id)) << db().error();
    ASSERT_EQ(Cfgload_1_Execute("SELECT COUNT(*) FROM upload_copy"), 0);
    row = Cfgload_1_GetFirstRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "3");
}

}  // namespace
