// The index rebuilder run as its own process against the real server: fifty
// per-unit log tables revised by their units' types, tables set aside only
// for what the database says about them, and the list in DATABASE.INI.
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "Keybuild.h"
#include "ToolProcess.h"
#include "zrtest/db_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int kUnits = 50;

class Keybuild : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        for (const char* t : {"VNETCNF", "ZR2LOGDF"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        Rows old = db().rows("SELECT table_name FROM information_schema.tables WHERE table_schema='" + database() +
                             "' AND (table_name REGEXP '^zr2log_[0-9]+$' OR table_name LIKE 'tmp1\\_%')");
        for (const auto& r : old) ASSERT_TRUE(db().exec("DROP TABLE `" + r[0] + "`"));
        // Units 1-47 are of the types whose tables are revised, 48 of the
        // type left alone, 49 unknown, 50 of another type (known only by
        // its log definitions).
        for (int u = 1; u <= kUnits; ++u) {
            const std::string t = "ZR2LOG_" + std::to_string(u);
            ASSERT_TRUE(db().exec("CREATE TABLE " + t + " LIKE ZR2LOG")) << db().error();
            ASSERT_TRUE(db().exec("ALTER TABLE " + t + " DROP INDEX index0, ADD INDEX index1 (uVirAddr, wLogGrp)"));
            ASSERT_TRUE(db().exec("INSERT INTO " + t + " (byRecType, uVirAddr, wLogGrp, byLogType, lStartTime) VALUES (1," +
                                  std::to_string(u) + ", 3, 1, 1000)"));
            if (u <= 47) {
                ASSERT_TRUE(db().exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (" +
                                      std::to_string(u) + "," + (u % 2 ? "36" : "37") + ")"));
            }
        }
        ASSERT_TRUE(db().exec("INSERT INTO VNETCNF (vn_u_vna_uVirAddr, vn_MsgType) VALUES (48, 35)"));
        ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGDF (uVirAddr, u_StmDat_iUSType) VALUES (50, 34)"));
        // index0 already right; right in its first column only; wrong.
        ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOG_1 ADD INDEX index0 (wLogGrp, wLogProbe, wLogDid, lStartTime)"));
        ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOG_2 ADD INDEX index0 (wLogGrp, lStartTime)"));
        ASSERT_TRUE(db().exec("ALTER TABLE ZR2LOG_3 ADD INDEX index0 (lStartTime, wLogGrp)"));
        // A table whose name ends in a number but is not a unit's.
        ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS ZR2LOGCL_ltimetocollect_500 LIKE ZR2LOGCL_lTimeToCollect"));

        // A list of split tables far longer than any fixed buffer: other
        // programs' units before and after ours.
        list_ = "0";
        for (int u = 100000; u < 101500; ++u) list_ += "ZR2LOG_" + std::to_string(u) + ",";
        for (int u = 1; u <= kUnits; ++u) list_ += "ZR2LOG_" + std::to_string(u) + ",";
        list_ += "ZR2LOG_200000,";
        WritePrivateProfileString("TableInfo", "Zr2logTableExist", list_.c_str(),
                                  program_file("DATABASE.INI").c_str());
    }
    std::set<std::string> Tables() {
        std::set<std::string> out;
        for (const auto& r : db().rows("SELECT table_name FROM information_schema.tables WHERE table_schema='" +
                                       database() + "'"))
            out.insert(r[0]);
        return out;
    }
    std::string Index(const std::string& table, const std::string& index) {
        std::string cols;
        for (const auto& r : db().rows("SELECT column_name FROM information_schema.STATISTICS WHERE table_schema='" +
                                       database() + "' AND table_name='" + table + "' AND index_name='" + index +
                                       "' ORDER BY seq_in_index")) {
            cols += (cols.empty() ? "" : ",") + r[0];
        }
        return cols;
    }
    std::string List() {
        return dbtool::ReadProfileWhole("TableInfo", "Zr2logTableExist", "0", program_file("DATABASE.INI"));
    }
    std::string Status() { return ReadFile(program_file("Modify_ZR2LOG_Index_Status.txt")); }

    std::string list_;
};

TEST_F(Keybuild, RevisesTheTablesOfFiftyUnitsAndSetsAsideOnlyTheInvalidOnes) {
    dbtooltest::ToolRun r = dbtooltest::RunTool("Keybuild", {}, session().program_dir());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
    const std::set<std::string> tables = Tables();
    for (int u = 1; u <= 47; ++u) {
        const std::string t = "zr2log_" + std::to_string(u);
        ASSERT_TRUE(tables.count(t)) << t;
        EXPECT_EQ(Index(t, "index1"), "") << t;
        if (u != 2) {
            EXPECT_EQ(Index(t, "index0"), "wLogGrp,wLogProbe,wLogDid,lStartTime") << t;
        }
        EXPECT_EQ(db().rows("SELECT lStartTime FROM " + t).size(), 1u) << t;
    }
    // An index0 that begins with the group stays as it is.
    EXPECT_EQ(Index("zr2log_2", "index0"), "wLogGrp,lStartTime");
    // The unit of the type left alone keeps its table untouched.
    EXPECT_EQ(Index("zr2log_48", "index1"), "uVirAddr,wLogGrp");
    // Unknown unit and other type: set aside, data and all.
    EXPECT_FALSE(tables.count("zr2log_49"));
    EXPECT_FALSE(tables.count("zr2log_50"));
    EXPECT_EQ(db().rows("SELECT uVirAddr FROM TMP1_ZR2LOG_49"), (Rows{{"49"}}));
    EXPECT_TRUE(tables.count("tmp1_zr2log_50"));
    EXPECT_TRUE(tables.count("zr2logcl_ltimetocollect_500"));

    const std::string status = Status();
    EXPECT_EQ(status.rfind("Index Modification Status\n\n" + std::string(111, '_') +
                               "\n Table Name\t\tStart Time\t\t\t Status\t\t\t\t\t\tEnd Time",
                           0),
              0u);
    EXPECT_NE(status.find("\nZR2LOG_1\t\t"), std::string::npos);
    EXPECT_NE(status.find("\t\tIndex exists\t\t\t\t\t"), std::string::npos);
    EXPECT_NE(status.find("\nZR2LOG_49\t\t"), std::string::npos);
    EXPECT_NE(status.find("\t\tFAILED, not valid table,renamed to \"TMP1_ZR2LOG_49\"\t\t\t\t\t"), std::string::npos);
    EXPECT_EQ(status.find("ZR2LOG_48"), std::string::npos);
    size_t success = 0;
    for (size_t at = 0; (at = status.find("\t\tSUCCESS\t\t", at)) != std::string::npos; ++at) ++success;
    EXPECT_EQ(success, 45u);
    // Revised in unit order: 10 after 9.
    EXPECT_LT(status.find("\nZR2LOG_9\t\t"), status.find("\nZR2LOG_10\t\t"));

    // The list loses exactly the two tables set aside, nothing is cut.
    std::string expected = list_;
    for (const char* gone : {"ZR2LOG_49,", "ZR2LOG_50,"}) expected.erase(expected.find(gone), std::strlen(gone));
    EXPECT_EQ(List(), expected);
}

TEST_F(Keybuild, AFailedCheckLeavesEveryTableInPlace) {
    // The unit table cannot be read: nothing is known about the units.
    ASSERT_TRUE(db().exec("RENAME TABLE VNETCNF TO VNETCNF_away"));
    dbtooltest::ToolRun r = dbtooltest::RunTool("Keybuild", {}, session().program_dir());
    ASSERT_TRUE(db().exec("RENAME TABLE VNETCNF_away TO VNETCNF"));
    ASSERT_TRUE(r.ended);
    const std::set<std::string> tables = Tables();
    for (int u = 1; u <= kUnits; ++u) EXPECT_TRUE(tables.count("zr2log_" + std::to_string(u))) << u;
    for (const auto& t : tables) EXPECT_NE(t.rfind("tmp1_", 0), 0u) << t;
    EXPECT_EQ(List(), list_);
    EXPECT_NE(Status().find("\nZR2LOG_7\t\t"), std::string::npos);
    EXPECT_NE(Status().find("FAILED, unit type could not be read, table kept"), std::string::npos);
}

TEST(KeybuildList, RemovesOneEntryWhereverItStands) {
    struct Case {
        const char* list;
        const char* table;
        const char* result;  // null: not listed
    } cases[] = {
        {"0ZR2LOG_12,ZR2LOG_1,", "ZR2LOG_1", "0ZR2LOG_12,"},
        {"0ZR2LOG_12,ZR2LOG_1,", "zr2log_12", "0ZR2LOG_1,"},
        {"0zr2log_5,", "ZR2LOG_5", "0"},
        {"ZR2LOG_1,ZR2LOG_2", "ZR2LOG_2", "ZR2LOG_1"},
        {"ZR2LOG_1", "ZR2LOG_1", ""},
        {"0ZR2LOG_12,zr2log_3,", "ZR2LOG_1", nullptr},
        {"0", "ZR2LOG_1", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool found = RemoveTableFromList(c.list, c.table, &out);
        EXPECT_EQ(found, c.result != nullptr) << c.list << " - " << c.table;
        if (c.result) {
            EXPECT_EQ(out, c.result) << c.list << " - " << c.table;
        }
    }
}

}  // namespace
