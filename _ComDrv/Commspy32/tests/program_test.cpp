// The trace window program as the suite runs it: off by its setting, else
// registered under its task name, answering the drivers' search, taking
// their records, refusing to be closed by the user and ended by the suite.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "CommspyTest.h"

#include "CommTrace.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

extern char** environ;

namespace {

const std::string kProgram = std::string(ZRM_TEST_BIN_DIR) + "/Commspy32";

class Program : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        commspy_test::StartRecordInterface();
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        mlnk_ = GetINIFullPath("MLNK.INI");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    void Start() {
        const char* argv[] = {kProgram.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, kProgram.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    // The exit code; -1 when it did not end within the time.
    int WaitForEnd(int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
            }
            Sleep(10);
        }
        return -1;
    }
    static HWND WaitForWindow() {
        for (int i = 0; i < 1000; ++i) {
            if (HWND h = ZRGetApplHandle("COMMSPY32")) return h;
            Sleep(10);
        }
        return nullptr;
    }
    std::string mlnk_;
    pid_t pid_ = -1;
};

// Records the answers to its search.
HWND g_answeredBy = nullptr;
LPARAM g_answer = 0;
LRESULT CALLBACK FinderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_ANSWER) {
        g_answeredBy = reinterpret_cast<HWND>(wParam);
        g_answer = lParam;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Program, SwitchedOffItEndsAtOnce) {
    WritePrivateProfileString("Advanced", "DisplayComWindow", "0", mlnk_.c_str());
    Start();
    EXPECT_EQ(WaitForEnd(10000), 0);
    EXPECT_TRUE(db().rows("SELECT * FROM ZRTAPPL").empty());
}

TEST_F(Program, RunsUntilTheSuiteClosesIt) {
    WritePrivateProfileString("Advanced", "DisplayComWindow", "1", mlnk_.c_str());
    WritePrivateProfileString("Advanced", "ComWinOption", "4", mlnk_.c_str());
    WritePrivateProfileString("Advanced", "ComWinPos", "30,50,300,200", mlnk_.c_str());
    Start();
    HWND trace = WaitForWindow();
    ASSERT_NE(trace, nullptr);
    char title[128] = {};
    GetWindowText(trace, title, sizeof title);
    EXPECT_STREQ(title, "Communication Trace version 2.0.0.1");
    auto rows = db().rows("SELECT szApplNavn, iApplType, szApplTitel FROM ZRTAPPL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"COMMSPY3", "1", title}));

    // The search of a driver, to every window.
    WNDCLASS wc{};
    wc.lpfnWndProc = FinderProc;
    wc.lpszClassName = "Finder";
    RegisterClass(&wc);
    HWND finder = CreateWindowEx(0, "Finder", "", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(finder),
                     static_cast<LONG>(MAKELONG(0, SVC_COMMTRACE)));
    MSG m;
    for (int i = 0; i < 500 && !g_answeredBy; ++i) {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        Sleep(10);
    }
    EXPECT_EQ(g_answeredBy, trace);
    EXPECT_EQ(g_answer, MAKELONG(0, SVC_COMMTRACE));

    // Records are taken; a record that is not whole is not.
    CommTraceRecord r{};
    r.byChannel = 55;
    EXPECT_EQ(commtrace::Send(trace, finder, CD_COMMSPY_NEWCHANNEL, r), TRUE);
    commtrace::SetText(r, "ATZ");
    EXPECT_EQ(commtrace::Send(trace, finder, CD_COMMSPY_LINE, r), TRUE);
    COPYDATASTRUCT cds{CD_COMMSPY_LINE, 100, &r};
    EXPECT_EQ(SendMessage(trace, WM_COPYDATA, reinterpret_cast<WPARAM>(finder), reinterpret_cast<LPARAM>(&cds)), FALSE);

    // The user's close is refused (the box is logged unattended); the suite's WM_CLOSE ends it.
    PostMessage(trace, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForEnd(500), -1);
    EXPECT_TRUE(IsWindow(trace));
    PostMessage(trace, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForEnd(10000), 0);
    EXPECT_TRUE(db().rows("SELECT * FROM ZRTAPPL").empty());
    char position[64] = {};
    GetPrivateProfileString("Advanced", "ComWinPos", "", position, sizeof position, mlnk_.c_str());
    EXPECT_STREQ(position, "30,50,300,200");
    DestroyWindow(finder);
}

}  // namespace
