// The alarm list program as its own process: it registers itself with its
// frame, waits in the unit selection dialog, and at Cancel removes its row
// and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

// Handed to posix_spawn, which gives the child only the environment it is passed. The setenv in
// the test must therefore come before the spawn.
extern char** environ;

namespace {

// Polls every 20 ms and looks once more after the last pause, so a change during that pause still
// counts. Time spent inside `what` is not counted against `ms`.
bool WaitFor(const std::function<bool()>& what, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (what()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return what();
}

class AlarmListProcess : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
    }
    void TearDown() override {
        // Ends a child that an early failure left running. The test on > 0 matters: kill with -1
        // would signal every process the user may signal.
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        SchemaTest::TearDown();
    }
    std::string Row() {
        auto r = db().rows("SELECT iApplType, szApplTitel FROM ZRTAPPL WHERE szApplNavn='Bellboar'");
        return r.empty() ? "<none>" : r[0][0] + "," + r[0][1];
    }
    pid_t child_ = -1;
};

TEST_F(AlarmListProcess, RegistersWaitsForTheUserAndEndsAtCancel) {
    std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/Bellboard";
    char* argv[] = {exe.data(), const_cast<char*>("2"), const_cast<char*>("ZRSC"), nullptr};
    setenv("ZRM_PRESENTATION", "headless", 1);
    ASSERT_EQ(posix_spawn(&child_, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(WaitFor([&] { return Row() != "<none>"; }, 20000));
    EXPECT_EQ(Row(), "0,SC Alarm List Version 6.2.5");
    // Looked up once without waiting, so the frame has to exist by the time the row appears.
    HWND frame = FindWindow("Bellboard", nullptr);
    ASSERT_NE(frame, nullptr);
    char title[64] = "";
    GetWindowText(frame, title, sizeof title);
    EXPECT_STREQ(title, "Bellboard");
    HWND select = nullptr;
    // The dialog may open later than the row is written, so it is polled for.
    ASSERT_TRUE(WaitFor([&] { return (select = FindWindow(nullptr, "ZRSC - Select Network")) != nullptr; }, 10000));
    PostMessage(select, WM_COMMAND, IDCANCEL, 0);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(child_, &status, WNOHANG) == child_; }, 10000));
    // The child has been reaped and its number may be reused; TearDown must not signal it.
    child_ = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Row(), "<none>");
}

}  // namespace
