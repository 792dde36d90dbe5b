// Restoring a table from its backup table, through the dispatcher's table copy.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DBMySQL.h"
#include "RowTable.h"
#include "zrtest/db_fixture.h"

namespace {

// A class that restores its table from the backup, as the description tables do.
class CRestoringTable : public CMySQLTableClass<CRestoringTable> {
public:
    short CopyFrom(const char* source, const char* target) override {
        return zrtab::RestoreFromBackup(*this, source, target);
    }
};

// Puts the class behind the name TMPDES for the test's lifetime.
struct ScopedClass {
    ScopedClass() : previous(CDBMYSQL::RegisterTableClass("CMySQLTMPDES", &CRestoringTable::GetInstance)) {}
    ~ScopedClass() { CDBMYSQL::RegisterTableClass("CMySQLTMPDES", previous); }
    TableInstanceFn previous;
};

class Restore : public zrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        for (const char* sql : {"DROP TABLE IF EXISTS TMPDES", "DROP TABLE IF EXISTS TMPDES_BAK",
                                "CREATE TABLE TMPDES (szDesId VARCHAR(13) NOT NULL PRIMARY KEY, iNo INT NOT NULL)",
                                "INSERT INTO TMPDES VALUES ('live1', 1), ('live2', 2)"}) {
            ASSERT_TRUE(db().exec(sql)) << db().error();
        }
    }
    void TearDown() override {
        while (CRestoringTable::Existing()) CRestoringTable::Existing()->Close();
        DbTest::TearDown();
    }
    short Copy() {
        char source[] = "C:\\ZRM\\DATA\\TMPDES.BAK";
        char target[] = "C:\\ZRM\\DATA\\TMPDES.DAT";
        return CDBMYSQLGetInstance(0)->CopyTable(source, target);
    }
    std::vector<std::vector<std::string>> Live() { return db().rows("SELECT szDesId, iNo FROM TMPDES ORDER BY 1"); }
    ScopedClass cls_;
};

TEST_F(Restore, TheBackupReplacesTheLiveRows) {
    ASSERT_TRUE(db().exec("CREATE TABLE TMPDES_BAK LIKE TMPDES"));
    ASSERT_TRUE(db().exec("INSERT INTO TMPDES_BAK VALUES ('bak1', 10), ('bak2', 20), ('bak3', 30)"));
    EXPECT_EQ(Copy(), 0);
    EXPECT_EQ(Live(), (std::vector<std::vector<std::string>>{{"bak1", "10"}, {"bak2", "20"}, {"bak3", "30"}}));
    // The live table keeps its definition, and no work table is left behind.
    EXPECT_EQ(db().rows("SHOW KEYS FROM TMPDES").size(), 1u);
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'tmpdes\\_%'"), (std::vector<std::vector<std::string>>{{"tmpdes_bak"}}));
}

TEST_F(Restore, AMissingOrUnfitBackupLeavesTheLiveTable) {
    EXPECT_NE(Copy(), 0);
    EXPECT_EQ(Live(), (std::vector<std::vector<std::string>>{{"live1", "1"}, {"live2", "2"}}));
    // A backup whose rows do not fit the table.
    ASSERT_TRUE(db().exec("CREATE TABLE TMPDES_BAK (a INT)"));
    ASSERT_TRUE(db().exec("INSERT INTO TMPDES_BAK VALUES (1)"));
    EXPECT_NE(Copy(), 0);
    EXPECT_EQ(Live(), (std::vector<std::vector<std::string>>{{"live1", "1"}, {"live2", "2"}}));
    EXPECT_EQ(db().rows("SHOW TABLES LIKE 'tmpdes\\_%'"), (std::vector<std::vector<std::string>>{{"tmpdes_bak"}}));
}

}  // namespace
