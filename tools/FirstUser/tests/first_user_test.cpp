// The first user of a fresh installation: made once, in the form the main
// menu's sign-on reads, and never over a user that is there.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "BRUGER.h"
#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrtest/db_fixture.h"
#include "zrtest/spawn.h"

namespace {

class FirstUserTest : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The structure server registers itself in the session, as the suite script runs it first.
        const pid_t serv = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32", {});
        ASSERT_GT(serv, 0);
        waitpid(serv, nullptr, 0);
        ASSERT_EQ(ZRServerInitC(), 0);
        ASSERT_TRUE(db().exec("DELETE FROM BRUGER"));
        ASSERT_TRUE(db().exec("DELETE FROM BRUGER_iFktAuttb"));
    }
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // Runs the tool with these lines on its standard input; its exit code.
    static int Run(const std::string& args, const std::string& input = "") {
        const std::string cmd = std::string("'") + ZRM_TEST_BIN_DIR + "/FirstUser' " + args + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "w");
        if (!p) return -1;
        std::fputs(input.c_str(), p);
        const int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Runs the suite script's first-user step on the test's program folder
    // without a terminal, with these variables; its exit code and output.
    int Step(const std::string& vars, std::string* out) {
        const std::string prog = session().program_dir();
        if (!std::filesystem::exists(prog + "/FirstUser"))
            std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/FirstUser", prog + "/FirstUser");
        const std::string cmd = "env -u ZRM_FIRST_USER -u ZRM_FIRST_NAME -u ZRM_FIRST_PASSWORD " + vars + " bash '" +
                                ZRM_TEST_SOURCE_DIR + "/../../scripts/suite-user.sh' '" + prog + "' </dev/null 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[512];
        out->clear();
        while (std::fgets(buf, sizeof buf, p)) *out += buf;
        const int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    int Users() { return std::stoi(db().rows("SELECT COUNT(*) FROM BRUGER")[0][0]); }
};

TEST_F(FirstUserTest, StoresTheUserAsTheSignOnReadsItAndOnlyOnce) {
    EXPECT_EQ(Run("--check"), 0);
    ASSERT_EQ(Run("", "OPR\nOperator One\ncold42\n"), 0);
    EXPECT_EQ(Run("--check"), 3);

    // Read back the way the sign-on reads it: get-equal by the initials.
    const short opened = DbOpenC("BRUGER", 0);
    ASSERT_TRUE(opened == 0 || opened == -1) << opened;
    char key[25] = "OPR";
    BRUGER u{};
    ASSERT_EQ(DbGetC("BRUGER", 0, key, sizeof key, &u, sizeof u, DbOpGetEqual, 0), 0);
    EXPECT_STREQ(u.szBrugNavn, "Operator One");
    char stored[kUserPasswordMax + 1] = {}, plain[kUserPasswordMax + 1] = {};
    std::memcpy(stored, u.szNglOrd, kUserPasswordMax);
    EXPECT_STRNE(stored, "cold42");  // never kept in the clear
    UnscrambleUserPassword(stored, plain);
    EXPECT_STREQ(plain, "cold42");
    for (int r = 0; r < kUserRightCount; ++r) EXPECT_EQ(+u.iFktAutTb[r], 1) << "right " << r;
    EXPECT_EQ(+u.iUserLevel, 99);
    EXPECT_EQ(+u.iOpstart, 0);

    // A second run changes nothing, whoever it names.
    EXPECT_EQ(Run("", "OPR\nSomebody Else\nabc\n"), 3);
    EXPECT_EQ(Run("", "NEW\nNew User\nabc\n"), 3);
    EXPECT_EQ(Users(), 1);
    BRUGER again{};
    ASSERT_EQ(DbGetC("BRUGER", 0, key, sizeof key, &again, sizeof again, DbOpGetEqual, 0), 0);
    EXPECT_STREQ(again.szBrugNavn, "Operator One");
}

TEST_F(FirstUserTest, RefusesWhatTheSignOnCouldNotTake) {
    struct Case {
        const char* input;
        const char* why;
    } const cases[] = {
        {"OPR\nOperator\nab\n", "password of two characters"},
        {"OPR\nOperator\nabcdefg\n", "password of seven characters"},
        {"OPR\nOperator\nab cd\n", "blank in the password"},
        {"OPR\nOperator\n", "no password"},
        {"\nOperator\ncold42\n", "no initials"},
        {"O R\nOperator\ncold42\n", "blank in the initials"},
        {"ABCDEFGHI\nOperator\ncold42\n", "initials of nine characters"},
        {"OPR\n\ncold42\n", "no name"},
        {"OPR\nABCDEFGHIJKLMNOPQRSTU\ncold42\n", "name of 21 characters"},
        {"OPR\nOperator\nk\xc3\xb8l\n", "password not plain ASCII"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run("", c.input), 1) << c.why;
    EXPECT_EQ(Users(), 0);
    EXPECT_EQ(Run("--bogus"), 1);
    // Longest accepted: eight initials, twenty name characters, six password characters.
    EXPECT_EQ(Run("", "ABCDEFGH\nA name of twenty ch.\nAb1!x~\r\n"), 0);
    EXPECT_EQ(Users(), 1);
}

TEST_F(FirstUserTest, TheSuiteScriptMakesTheFirstUserOnlyWhenAskedAndOnlyOnce) {
    std::string out;
    // No terminal and no variables: it says how, and goes on.
    EXPECT_EQ(Step("", &out), 0);
    EXPECT_NE(out.find("nobody can sign on"), std::string::npos) << out;
    EXPECT_NE(out.find("ZRM_FIRST_PASSWORD"), std::string::npos) << out;
    // Part of the variables, or a password the sign-on could not take: the set-up fails.
    EXPECT_EQ(Step("ZRM_FIRST_USER=OPR", &out), 1) << out;
    EXPECT_EQ(Step("ZRM_FIRST_USER=OPR ZRM_FIRST_NAME=Op ZRM_FIRST_PASSWORD=ab", &out), 1) << out;
    EXPECT_EQ(Users(), 0);
    ASSERT_EQ(Step("ZRM_FIRST_USER=OPR ZRM_FIRST_NAME=Operator ZRM_FIRST_PASSWORD=cold42", &out), 0) << out;
    EXPECT_EQ(out.find("cold42"), std::string::npos) << out;  // the password is not shown
    // With a user there, the step does nothing, whatever it is given.
    EXPECT_EQ(Step("ZRM_FIRST_USER=NEW ZRM_FIRST_NAME=Other ZRM_FIRST_PASSWORD=xyz", &out), 0) << out;
    EXPECT_EQ(Step("", &out), 0);
    EXPECT_TRUE(out.empty()) << out;
    ASSERT_EQ(Users(), 1);
    EXPECT_EQ(db().rows("SELECT szBrugInit, szBrugNavn FROM BRUGER")[0], (std::vector<std::string>{"OPR", "Operator"}));
}

}  // namespace
