// Controls asked by another process of the session.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace {

// Adds the text of a WM_COPYDATA to its own list box: a send of its own
// thread while it serves the other process.
INT_PTR CALLBACK quiet_dialog(HWND d, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
        SetWindowLongPtr(d, DWLP_MSGRESULT, SendDlgItemMessage(d, 12, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class ForeignSenders : public zrtest::SessionTest {};

TEST_F(ForeignSenders, GetNoPasswordAndCannotPassPointers) {
    // The first control of the process, made without any dialog call before it.
    HWND lone = CreateWindowEx(0, "Edit", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lone, nullptr);
    DestroyWindow(lone);
    DLGTEMPLATE t(1, "Login", WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 60,
                  {{10, "EDIT", "", ES_PASSWORD | WS_TABSTOP, 0, 5, 5, 80, 12},
                   {11, "EDIT", "", WS_TABSTOP, 0, 5, 20, 80, 12},
                   {12, "LISTBOX", "", 0, 0, 5, 35, 80, 20}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, quiet_dialog, 0);
    ASSERT_NE(d, nullptr);
    HWND pass = GetDlgItem(d, 10), name = GetDlgItem(d, 11), list = GetDlgItem(d, 12);
    zrm::driver::type(pass, "s3cret");
    zrm::driver::type(name, "ops");
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));

    std::string out = session().root() + "/peer.out";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        auto num = [](HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); };
        std::string a = num(pass), b = num(name), c = num(list), e = num(d);
        execl(ZRM_TEST_TESTS_DIR "/dialog_peer", "dialog_peer", a.c_str(), b.c_str(), c.c_str(), e.c_str(), nullptr);
        _exit(127);
    }
    // Serve the peer's messages until it ends.
    int status = 0;
    for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        zrm::driver::pump();
        usleep(5000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "password 0 \"\"\nname 3 \"ops\"\ngettext -1\nadd -1\ncount 1\nrelayed 1\n");
    char item[32] = {};
    SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "relayed");
    char buf[32];
    GetWindowText(name, buf, sizeof buf);
    EXPECT_STREQ(buf, "from peer");  // what is carried across works
    GetWindowText(pass, buf, sizeof buf);
    EXPECT_STREQ(buf, "s3cret");  // the program itself still reads its field
    DestroyWindow(d);
}

}  // namespace
