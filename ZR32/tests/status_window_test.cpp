// The library's hidden status window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Trace.h"
#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

namespace {

std::string title(HWND w) {
    char buf[256] = {};
    GetWindowText(w, buf, sizeof buf);
    return buf;
}

// Runs first, before this process registers the class.
TEST(StatusWindow, AClassThatCannotBeRegisteredAnswersZeroWithoutABox) {
    // A child whose session folder cannot exist reaches no desktop server.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("ZRM_SESSION_DIR", "/dev/null/none", 1);
        int boxes = 0;
        zrm::set_message_box_handler([&](const zrm::MessageBoxRequest&) {
            ++boxes;
            return IDOK;
        });
        int rc = InitZR32First(nullptr);
        _exit(rc == 0 && boxes == 0 && zr32::StatusWindow() == nullptr ? 0 : 10 + rc);
    }
    const int st = zrtest::WaitChild(pid, "the start-up without a session");
    ASSERT_NE(st, -1);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

class StatusWindowTest : public zrtest::SessionTest {};

TEST_F(StatusWindowTest, ShowsAndHidesTheConnectionText) {
    int boxes = 0;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    ASSERT_EQ(InitZR32First(nullptr), 1);
    HWND w = FindWindow("ZR32", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, zr32::StatusWindow());
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_MINIMIZE);
    EXPECT_EQ(title(w), "");

    std::strcpy(zr32::StatusText(), "01.002.003");
    SendMessage(w, zr32::kStatusShow, 0, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(title(w), "01.002.003");

    SendMessage(w, zr32::kStatusHide, 0, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_STREQ(zr32::StatusText(), "");
    EXPECT_EQ(title(w), "01.002.003");  // the title changes only on the next show
    SendMessage(w, zr32::kStatusShow, 0, 0);
    EXPECT_EQ(title(w), "");

    // The class exists now: a second call cannot register it.
    EXPECT_EQ(InitZR32First(nullptr), 0);
    EXPECT_EQ(boxes, 0);
}

}  // namespace
