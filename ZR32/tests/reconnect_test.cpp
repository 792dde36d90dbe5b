// A table object outlives an outage of its server: while the server is down
// every call answers an error status, and the first call after the server is
// back works again, without a new object or process.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "KillConnection.h"
#include "TestTable.h"
#include "zrtest/db_fixture.h"

namespace {

class PrivateServer {
public:
    PrivateServer() {
        char tmpl[] = "/tmp/zrmre-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
    }
    ~PrivateServer() {
        if (dir_.empty()) return;
        Run("stop");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool Run(const char* cmd) {
        std::string line = std::string("bash '") + ZRM_TOP_SOURCE_DIR + "/scripts/db.sh' " + cmd + " '" + dir_ +
                           "' >>'" + dir_ + "/script.log' 2>&1";
        if (std::system(line.c_str()) == 0) return true;
        // The folder goes with the test: show what the script said.
        std::system(("cat '" + dir_ + "/script.log' '" + dir_ + "/mysqld.err' >&2").c_str());
        return false;
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

class Reconnect : public zrtest::SessionTest {};

ZTEST Row(const char* key, int32_t value) {
    ZTEST r{};
    std::strcpy(r.szKey, key);
    r.lValue = value;
    std::strcpy(r.szText, "t");
    return r;
}

TEST_F(Reconnect, CallsAfterARestartWorkAgain) {
    PrivateServer server;
    ASSERT_FALSE(server.dir().empty());
    ASSERT_TRUE(server.Run("start")) << "see " << server.dir() << "/script.log";
    zrtest::DbServer s = zrtest::read_database_ini(server.dir() + "/DATABASE.INI");
    s.database = zrtest::unique_database_name("reconnect");
    {
        zrtest::DbClient c;
        ASSERT_TRUE(c.connect(s, false)) << c.error();
        ASSERT_TRUE(c.exec("CREATE DATABASE " + s.database)) << c.error();
        ASSERT_TRUE(c.exec("USE " + s.database));
        ASSERT_TRUE(c.exec(CTestTable::kCreate)) << c.error();
    }
    zrtest::write_database_ini(program_file("DATABASE.INI"), s);

    auto* t = static_cast<CTestTable*>(CTestTable::GetInstance());
    t->Open();
    ZTEST r = Row("a", 1);
    ASSERT_EQ(t->Insert("ztest", &r), 0);
    char key[12] = "a";
    ZTEST back{};
    ASSERT_EQ(t->Get("ztest", 0, key, &back, sizeof back, 5), 0);

    // The server is stopped: errors, never "no row".
    ASSERT_TRUE(server.Run("stop"));
    EXPECT_EQ(t->Get("ztest", 0, key, &back, sizeof back, 5), 1);
    EXPECT_NE(t->GetStatus(), 0);
    EXPECT_NE(t->GetStatus(), 9);
    ZTEST r2 = Row("b", 2);
    const int insert = t->Insert("ztest", &r2);
    EXPECT_TRUE(insert == zrsql::kCouldNotConnect || insert == zrsql::kLostConnection) << insert;
    EXPECT_EQ(t->ExecuteSelect("ztest", "SELECT * FROM ztest", 13), 0);

    // Back again: the next call works.
    ASSERT_TRUE(server.Run("start"));
    ASSERT_EQ(t->Get("ztest", 0, key, &back, sizeof back, 5), 0);
    EXPECT_STREQ(back.szKey, "a");

    // Stopped and started with no call in between: the first call works.
    ASSERT_TRUE(server.Run("stop"));
    ASSERT_TRUE(server.Run("start"));
    EXPECT_EQ(t->Insert("ztest", &r2), 0);

    // A connection the server drops while it stays up: the next call comes
    // once it has gone.
    {
        zrtest::DbClient c;
        ASSERT_TRUE(c.connect(s)) << c.error();
        ASSERT_TRUE(KillRecordConnection(t, "ztest", c));
    }
    ASSERT_EQ(t->Get("ztest", 0, key, &back, sizeof back, 5), 0);
    EXPECT_EQ(t->ExecuteSelect("ztest", "SELECT COUNT(*) FROM ztest", 13), 1);
    EXPECT_STREQ(t->FetchNextRow(13)[0], "2");
    t->Close();
}

}  // namespace
