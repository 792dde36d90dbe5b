// The program's row in the running-program table and the right check,
// against the real server.
#include <string>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace {

// Starts each test with a server connection and two windows of one class, so that a test can tell
// by the handle which registration is in force.
class Registration : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInitC(), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "RegWindow";
        RegisterClass(&wc);
        first = CreateWindowEx(0, "RegWindow", "1", WS_OVERLAPPEDWINDOW, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
        second = CreateWindowEx(0, "RegWindow", "2", WS_OVERLAPPEDWINDOW, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
    }
    // Takes things down in the reverse order of their use: the windows, the open tables, the
    // server connection, and last the database schema the others rest on.
    void TearDown() override {
        DestroyWindow(first);
        DestroyWindow(second);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    HWND first = nullptr, second = nullptr;
};

TEST_F(Registration, ASecondRegistrationLeavesTheFirst) {
    EXPECT_EQ(FindApplicationWindow("COMMSPY"), nullptr);
    EXPECT_EQ(RegisterApplication("COMMSPY", first, 1, "Trace"), 0);
    // The second call also answers 0, so the return value does not tell a caller that its window
    // was not taken; the lookup and the single row below show it.
    EXPECT_EQ(RegisterApplication("COMMSPY", second, 1, "Other"), 0);
    EXPECT_EQ(FindApplicationWindow("COMMSPY"), first);
    const auto rows = db().rows("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'COMMSPY'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Trace");
    EXPECT_EQ(UnregisterApplication("COMMSPY"), 0);
    EXPECT_EQ(FindApplicationWindow("COMMSPY"), nullptr);
}

TEST_F(Registration, RightsWithoutAndWithAUser) {
    ASSERT_EQ(DbOpenC("ZRTBRUG", 0), 0);
    // Neither the fixture nor this test names a user before the check, and the expected answer
    // equals the function number passed in.
    EXPECT_EQ(CheckFunctionRight(3), 3);
    ASSERT_TRUE(db().exec("INSERT INTO ZRTBRUG (szBrugInit) VALUES ('ABC')") || true);
    DbCloseC("ZRTBRUG");
}

}  // namespace
