// The database check of the start against a private server of its own: a
// private server that is down is started once and answers; another server
// that does not answer is reported.
#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/msgbox.h>

#include <string>
#include <vector>

#include "Frontdesk.h"
#include "FrontdeskTest.h"
#include "zrtest/session_fixture.h"

namespace {

class DatabaseCheck : public zrtest::SessionTest {
protected:
    int Db(const std::string& command) {
        const std::string script = std::string(ZRM_TEST_SOURCE_DIR) + "/../../scripts/db.sh";
        return std::system(("bash '" + script + "' " + command + " >/dev/null 2>&1").c_str());
    }
    std::string Dir() const { return session().root() + "/db"; }
    void TearDown() override {
        Db("stop '" + Dir() + "'");
        SessionTest::TearDown();
    }
};

TEST_F(DatabaseCheck, APrivateServerThatIsDownIsStartedAndAnotherIsReported) {
    ASSERT_EQ(Db("start '" + Dir() + "' --ini-dir '" + session().program_dir() + "'"), 0);
    const std::string ini = session().program_dir() + "/DATABASE.INI";
    const unsigned port = GetPrivateProfileInt("MYSQL", "PortNo", 0, ini.c_str());
    ASSERT_TRUE(FrontdeskDatabaseAnswers("127.0.0.1", port, 2000));
    ASSERT_EQ(Db("stop '" + Dir() + "'"), 0);
    ASSERT_FALSE(FrontdeskDatabaseAnswers("127.0.0.1", port, 500));

    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    EXPECT_TRUE(FrontdeskEnsureDatabase());
    EXPECT_TRUE(FrontdeskDatabaseAnswers("127.0.0.1", port, 2000));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Db("status '" + Dir() + "'"), 0);

    // Not the suite's private server: nothing is started, the user is told.
    ASSERT_EQ(Db("stop '" + Dir() + "'"), 0);
    WritePrivateProfileString("Database", "PrivateServer", nullptr, ini.c_str());
    EXPECT_FALSE(FrontdeskEnsureDatabase());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The database server 127.0.0.1:" + std::to_string(port) + " does not answer.");
    EXPECT_FALSE(FrontdeskDatabaseAnswers("127.0.0.1", port, 500));
}

}  // namespace
