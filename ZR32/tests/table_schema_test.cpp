// A database made the way the README sets one up (scripts/db.sh start on a
// fresh folder) holds the tables of the schema files, ready for the table
// classes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "zrtest/db_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kTop = std::string(ZRM_TEST_SOURCE_DIR) + "/../..";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The tables every schema file creates, in lower case.
std::set<std::string> SchemaTables() {
    std::set<std::string> names;
    const std::regex create(R"(create\s+table\s+if\s+not\s+exists\s+`?(\w+)`?)", std::regex::icase);
    for (const auto& e : fs::directory_iterator(kTop + "/ZR32/schema")) {
        if (e.path().extension() != ".sql") continue;
        std::ifstream in(e.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), create), end; it != end; ++it) {
            names.insert(Lower((*it)[1]));
        }
    }
    return names;
}

// A free loopback port outside the range the script searches, so that this
// server never takes the port of another test's server while that one restarts.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
}

class FreshDatabase : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        char tmpl[] = "/tmp/zrmdb-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) {
            Run("stop");
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
        SessionTest::TearDown();
    }
    bool Run(const char* cmd, int port = 0) {
        const std::string line = "bash '" + kTop + "/scripts/db.sh' " + cmd + " '" + dir_ + "'" +
                                 (port ? " --port " + std::to_string(port) : std::string()) + " >>'" + dir_ +
                                 "/script.log' 2>&1";
        if (std::system(line.c_str()) == 0) return true;
        std::system(("cat '" + dir_ + "/script.log' >&2").c_str());
        return false;
    }
    std::string dir_;
};

TEST_F(FreshDatabase, HoldsEveryTableOfTheSchema) {
    const int port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Run("start", port));
    zrtest::DbServer server = zrtest::read_database_ini(dir_ + "/DATABASE.INI");
    EXPECT_EQ(server.database, "ZRM_MIGRATION");
    zrtest::DbClient client;
    ASSERT_TRUE(client.connect(server)) << client.error();
    std::set<std::string> present;
    for (const auto& row : client.rows("SELECT TABLE_NAME, ENGINE FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = 'zrm_migration'")) {
        present.insert(Lower(row.at(0)));
    }
    // The unit, running-program, text, user, text-version and scan tables.
    const std::set<std::string> needed = {
        "zrascan", "zrascannext", "netcnf", "vnetcnf", "vnetcnf2", "zrtappl", "tesktext_english", "bruger",
        "bruger_ifktauttb", "zrtbrug", "zrtbrug_ifktauttb", "tesktext_langversion"};
    for (const std::string& t : needed) EXPECT_TRUE(present.count(t)) << t;
    for (const std::string& t : SchemaTables()) EXPECT_TRUE(present.count(t)) << t;
    // The tables take rows as the suite's account.
    EXPECT_TRUE(client.exec("INSERT INTO BRUGER_iFktAuttb VALUES ('ab', 0, 1), ('AB', 0, 1)")) << client.error();
    EXPECT_EQ(client.rows("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'zrm_migration' AND "
                          "TABLE_NAME = 'netcnf'")
                  .at(0)
                  .at(0),
              "InnoDB");
    // A second start keeps the rows and creates nothing twice.
    ASSERT_TRUE(Run("stop"));
    ASSERT_TRUE(Run("start", port));
    zrtest::DbClient again;
    ASSERT_TRUE(again.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << again.error();
    EXPECT_EQ(again.rows("SELECT COUNT(*) FROM BRUGER_iFktAuttb").at(0).at(0), "2");
}

// A database the script made before the upgrade steps (NETCNF keyed by the
// address alone, ALARLIST without the key of the units' reports, no step
// recorded) gets each step at its next start, once, with its rows.
TEST_F(FreshDatabase, StartUpgradesAnEarlierDatabaseOnceKeepingItsRows) {
    const int port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Run("start", port));
    {
        zrtest::DbClient c;
        ASSERT_TRUE(c.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << c.error();
        ASSERT_TRUE(c.exec("DROP TABLE SCHEMA_UPGRADE")) << c.error();
        ASSERT_TRUE(c.exec("ALTER TABLE NETCNF DROP PRIMARY KEY, ADD PRIMARY KEY (szSysAdr)")) << c.error();
        ASSERT_TRUE(c.exec("ALTER TABLE ALARLIST DROP KEY alarlist_unit_alarm")) << c.error();
        // AUTOLOGD as the older layout keyed it, without the unit address.
        ASSERT_TRUE(c.exec("ALTER TABLE AUTOLOGD DROP PRIMARY KEY, ADD PRIMARY KEY (byAutoLogType, szAutoLogName, "
                           "byALDRType, u_LOGLISTREFDAT_byRecNo, u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy)"))
            << c.error();
        ASSERT_TRUE(c.exec("INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, uVirAddr) "
                           "VALUES ('Daily', 2, 3, 11)"))
            << c.error();
        ASSERT_TRUE(c.exec("INSERT INTO ALARLIST (szFill, byAlarmStat, uVirAddr) VALUES ('17', 1, 5)")) << c.error();
        // The log sample tables without the key of a point's rows by time.
        for (const char* t : {"ZR2LOG", "ZR2LOGTM", "ZR2LOGXP"})
            ASSERT_TRUE(c.exec(std::string("ALTER TABLE ") + t + " DROP KEY point_time")) << c.error();
        ASSERT_TRUE(c.exec("INSERT INTO ZR2LOGTM (byRecType, uVirAddr, byLogType, lStartTime) VALUES (1, 9, 1, 60)"))
            << c.error();
        // Two units' tables made then, one of them a table of an older
        // layout without the columns of the key, and a backup beside them.
        for (const char* t : {"ZR2LOG_9", "ZR2LOG_268698625", "ZR2LOG_9_BAK"})
            ASSERT_TRUE(c.exec(std::string("CREATE TABLE ") + t + " LIKE ZR2LOG")) << c.error();
        ASSERT_TRUE(c.exec("INSERT INTO ZR2LOG_9 (byRecType, uVirAddr, byLogType, lStartTime) VALUES (1, 9, 1, 60)"))
            << c.error();
        ASSERT_TRUE(c.exec("CREATE TABLE ZR2LOG_12 (uVirAddr INT, lStartTime INT) ENGINE=MyISAM")) << c.error();
        ASSERT_TRUE(c.exec("INSERT INTO NETCNF VALUES ('003:001', 'Field bus', 'AK', 'AK', 32, 1, 0, 0, '00', '000', "
                           "' '), ('003:000', 'Store 12', 'SC', 'SC', 37, 1, 0, 7, '01', '002', '10.0.0.1')"))
            << c.error();
    }
    ASSERT_TRUE(Run("stop"));
    ASSERT_TRUE(Run("start", port));
    zrtest::DbClient c;
    ASSERT_TRUE(c.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << c.error();
    EXPECT_EQ(c.rows("SELECT iStep, szName FROM SCHEMA_UPGRADE"),
              (std::vector<std::vector<std::string>>{{"1", "01_netcnf_unit_key.sql"},
                                                     {"2", "02_alarlist_unit_alarm_key.sql"},
                                                     {"3", "03_autologd_unit_key.sql"},
                                                     {"4", "04_zr2log_point_time_key.sql"},
                                                     {"5", "05_zr2log_units_point_time_key.sql"}}));
    for (const char* t : {"zr2log", "zr2logtm", "zr2logxp", "zr2log_9", "zr2log_268698625"}) {
        EXPECT_EQ(c.rows(std::string("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
                                     "information_schema.STATISTICS WHERE TABLE_SCHEMA = 'zrm_migration' AND "
                                     "LOWER(TABLE_NAME) = '") +
                         t + "' AND INDEX_NAME = 'point_time'"),
                  (std::vector<std::vector<std::string>>{{"uVirAddr,byLogType,wLogGrp,wLogProbe,byRecType,lStartTime"}}))
            << t;
    }
    EXPECT_EQ(c.rows("SELECT uVirAddr, lStartTime FROM ZR2LOGTM"), (std::vector<std::vector<std::string>>{{"9", "60"}}));
    EXPECT_EQ(c.rows("SELECT uVirAddr, lStartTime FROM ZR2LOG_9"), (std::vector<std::vector<std::string>>{{"9", "60"}}));
    for (const char* t : {"zr2log_9_bak", "zr2log_12"})
        EXPECT_EQ(c.rows(std::string("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                     "'zrm_migration' AND LOWER(TABLE_NAME) = '") +
                         t + "' AND INDEX_NAME = 'point_time'"),
                  (std::vector<std::vector<std::string>>{{"0"}}))
            << t;
    EXPECT_EQ(c.rows("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS WHERE "
                     "TABLE_SCHEMA = 'zrm_migration' AND LOWER(TABLE_NAME) = 'autologd' AND INDEX_NAME = 'PRIMARY'"),
              (std::vector<std::vector<std::string>>{{"byAutoLogType,szAutoLogName,byALDRType,u_LOGLISTREFDAT_byRecNo,"
                                                      "u_ZRLOGREFDAT_byNetAddr,u_AUTOLOGBASISDAT_byDummy,uVirAddr"}}));
    // A second unit's reference to the same job and network is a row of its own.
    EXPECT_TRUE(c.exec("INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, uVirAddr) "
                       "VALUES ('Daily', 2, 3, 12)"))
        << c.error();
    EXPECT_EQ(c.rows("SELECT GROUP_CONCAT(uVirAddr ORDER BY uVirAddr) FROM AUTOLOGD"),
              (std::vector<std::vector<std::string>>{{"11,12"}}));
    EXPECT_EQ(c.rows("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = 'zrm_migration' AND "
                     "LOWER(TABLE_NAME) = 'alarlist' AND INDEX_NAME = 'alarlist_unit_alarm' ORDER BY SEQ_IN_INDEX"),
              (std::vector<std::vector<std::string>>{{"szFill"}, {"byAlarmStat"}, {"uVirAddr"}}));
    EXPECT_EQ(c.rows("SELECT szFill FROM ALARLIST"), (std::vector<std::vector<std::string>>{{"17"}}));
    EXPECT_EQ(c.rows("SELECT szIdCode FROM NETCNF ORDER BY szIdCode"),
              (std::vector<std::vector<std::string>>{{"Field bus"}, {"Store 12"}}));
    EXPECT_TRUE(c.exec("INSERT INTO NETCNF VALUES ('003:000', 'Store 14', 'SC', 'SC', 37, 1, 0, 8, '01', '005', "
                       "'10.0.0.2')"))
        << c.error();
    // The next start runs no step again.
    ASSERT_TRUE(c.exec("UPDATE SCHEMA_UPGRADE SET dtApplied = '2001-02-03 04:05:06'"));
    ASSERT_TRUE(Run("stop"));
    ASSERT_TRUE(Run("start", port));
    zrtest::DbClient again;
    ASSERT_TRUE(again.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << again.error();
    EXPECT_EQ(again.rows("SELECT dtApplied FROM SCHEMA_UPGRADE").at(0).at(0), "2001-02-03 04:05:06");
    EXPECT_EQ(again.rows("SELECT COUNT(*) FROM NETCNF").at(0).at(0), "3");
    std::ifstream log(dir_ + "/script.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    size_t applied = 0;
    for (size_t at = 0; (at = text.find("upgrade step 01_netcnf_unit_key.sql applied", at)) != std::string::npos; ++at)
        ++applied;
    EXPECT_EQ(applied, 2u) << "once at the first start, once after the step's record was gone";
}

// The start upgrades AUTOLOGD in each layout an older database may hold:
// before the schema upgrader gave it the unit address, with the address the
// upgrader adds (BIGINT, NULL allowed), without any key, and without a key
// with two rows that the new key would make one. The start goes through,
// every row stays, and the key is the schema's wherever the rows allow it.
TEST_F(FreshDatabase, StartUpgradesAutologdOfEveryOlderLayout) {
    const int port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Run("start", port));
    const std::string key7 =
        "byAutoLogType,szAutoLogName,byALDRType,u_LOGLISTREFDAT_byRecNo,u_ZRLOGREFDAT_byNetAddr,"
        "u_AUTOLOGBASISDAT_byDummy,uVirAddr";
    const std::string key6 = "byAutoLogType, szAutoLogName, byALDRType, u_LOGLISTREFDAT_byRecNo, "
                             "u_ZRLOGREFDAT_byNetAddr, u_AUTOLOGBASISDAT_byDummy";
    struct Layout {
        const char* what;
        std::vector<std::string> make;  // after the table is emptied and keyed as now
        const char* rows;               // the unit addresses, or the names where there is no address
        const char* key;                // the primary key after the start, "" for none
    };
    const Layout layouts[] = {
        {"before the upgrader",
         {"ALTER TABLE AUTOLOGD DROP PRIMARY KEY, DROP uVirAddr, MODIFY u_ZRLOGREFDAT_byCnt TINYINT, "
          "ADD PRIMARY KEY (" + key6 + ")",
          "INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr) VALUES ('Daily', 2, 3), "
          "('Weekly', 2, 3)"},
         "Daily,Weekly", key6.c_str()},
        {"with the upgrader's unit address",
         {"ALTER TABLE AUTOLOGD DROP PRIMARY KEY, MODIFY uVirAddr BIGINT(20) DEFAULT 0, ADD PRIMARY KEY (" + key6 + ")",
          "INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, uVirAddr) VALUES "
          "('Daily', 2, 3, 11), ('Weekly', 2, 3, NULL)"},
         "0,11", key7.c_str()},
        {"without a key",
         {"ALTER TABLE AUTOLOGD DROP PRIMARY KEY",
          "INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, uVirAddr) VALUES "
          "('Daily', 2, 3, 11), ('Daily', 2, 3, 12)"},
         "11,12", key7.c_str()},
        {"without a key, one reference twice",
         {"ALTER TABLE AUTOLOGD DROP PRIMARY KEY",
          "INSERT INTO AUTOLOGD (szAutoLogName, byALDRType, u_ZRLOGREFDAT_byNetAddr, uVirAddr, byReserved_1) "
          "VALUES ('Daily', 2, 3, 11, 0), ('Daily', 2, 3, 11, 1)"},
         "11,11", ""},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        {
            zrtest::DbClient c;
            ASSERT_TRUE(c.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << c.error();
            ASSERT_TRUE(c.exec("DROP TABLE AUTOLOGD")) << c.error();
            ASSERT_TRUE(c.exec("DELETE FROM SCHEMA_UPGRADE WHERE iStep = 3")) << c.error();
            std::ifstream in(kTop + "/ZR32/schema/07_autologd.sql");
            const std::string create((std::istreambuf_iterator<char>(in)), {});
            ASSERT_TRUE(c.exec(create.substr(create.find("CREATE TABLE"), create.rfind(';') - create.find("CREATE TABLE"))))
                << c.error();
            for (const std::string& sql : l.make) ASSERT_TRUE(c.exec(sql)) << c.error() << "\n" << sql;
        }
        // The server runs: the start applies the schema again.
        ASSERT_TRUE(Run("start", port));
        zrtest::DbClient c;
        ASSERT_TRUE(c.connect(zrtest::read_database_ini(dir_ + "/DATABASE.INI"))) << c.error();
        EXPECT_EQ(c.rows("SELECT COUNT(*) FROM SCHEMA_UPGRADE WHERE iStep = 3").at(0).at(0), "1");
        const bool unit = !c.rows("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'zrm_migration' AND "
                                  "LOWER(TABLE_NAME) = 'autologd' AND COLUMN_NAME = 'uVirAddr'")
                               .empty();
        EXPECT_EQ(c.rows(unit ? "SELECT GROUP_CONCAT(uVirAddr ORDER BY uVirAddr) FROM AUTOLOGD"
                              : "SELECT GROUP_CONCAT(szAutoLogName ORDER BY szAutoLogName) FROM AUTOLOGD"),
                  (std::vector<std::vector<std::string>>{{l.rows}}));
        std::string key = l.key;
        key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
        const auto keyRows = c.rows(
            "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS WHERE "
            "TABLE_SCHEMA = 'zrm_migration' AND LOWER(TABLE_NAME) = 'autologd' AND INDEX_NAME = 'PRIMARY'");
        EXPECT_EQ(keyRows.empty() || keyRows[0].empty() ? "" : keyRows[0][0], key);
    }
}

}  // namespace

namespace {

// A folder too deep for a socket path of its own keeps its socket in a
// private folder: not at a name that another user could foresee and take.
TEST_F(FreshDatabase, ADeepFolderGetsItsSocketInAPrivateFolder) {
    const std::string deep = dir_ + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    fs::create_directories(deep);
    const std::string top = dir_;
    dir_ = deep;
    const int port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Run("start", port));
    std::ifstream cnf(deep + "/my.cnf");
    std::string line, sock;
    while (std::getline(cnf, line))
        if (line.rfind("socket=", 0) == 0) sock = line.substr(7);
    ASSERT_FALSE(sock.empty());
    EXPECT_LT(sock.size(), 100u);
    struct stat st {};
    const std::string folder = fs::path(sock).parent_path().string();
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    EXPECT_EQ(st.st_uid, geteuid());
    // The server is reached, and a restart finds the same socket.
    zrtest::DbClient client;
    ASSERT_TRUE(client.connect(zrtest::read_database_ini(deep + "/DATABASE.INI"))) << client.error();
    ASSERT_TRUE(Run("stop"));
    ASSERT_TRUE(Run("start", port));
    EXPECT_TRUE(fs::exists(sock));
    Run("stop");
    std::error_code ec;
    fs::remove_all(folder, ec);
    dir_ = top;
}

}  // namespace
