// The main menu on a private X screen: started the way the suite script
// starts it, its main window appears with its menu; and pictures of the
// main window with its menu, greyed before a sign-on and enabled by rights.
#include <sys/stat.h>

#include "../../platform/qtdesktop/tests/xvfb.h"
#include <zrplatform/presentation.h>

#include "DialogManager.h"
#include "Frontdesk.h"
#include "FrontdeskTest.h"

namespace {

using fdtest::WaitFor;

zrtest::Xvfb* g_screen = nullptr;

class OnScreen : public zrtest::SchemaTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        g_screen = new zrtest::Xvfb;
        ASSERT_TRUE(g_screen->start()) << "Xvfb did not start";
        setenv("DISPLAY", g_screen->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZRM_PRESENTATION", "desktop", 1);
    }
    static void TearDownTestSuite() {
        delete g_screen;
        g_screen = nullptr;
        SchemaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SchemaTest::SetUp();
        fdtest::RegisterStructServer();
        ASSERT_EQ(fdtest::WriteSuiteIni(session().program_dir(), session().root() + "/data"), 0);
        ASSERT_EQ(ZRServerInitC(), 0);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
    }
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static bool Visible(const std::string& title) {
        int rc = 0;
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool search --onlyvisible --name \"" + title +
                        "\" >/dev/null 2>&1",
                    &rc);
        return rc == 0;
    }
};

TEST_F(OnScreen, TheSuiteScriptsStartShowsTheMainMenu) {
    const std::string prog = session().program_dir();
    std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/Frontdesk", prog + "/Frontdesk");
    // As scripts/suite.sh: from the program folder, in a session of its own, with the word ZRM.
    const pid_t menu = fork();
    if (menu == 0) {
        if (chdir(prog.c_str()) != 0) _exit(126);
        setsid();
        execl("./Frontdesk", "./Frontdesk", "ZRM", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(menu, 0);
    EXPECT_TRUE(WaitFor([] { return Visible("ZRM Menu version"); }, 60000)) << "no main menu on the screen";
    EXPECT_FALSE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='FRONTDES' AND iApplType=1").empty());
    HWND main = FindWindow("FRONTDESK", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(fdtest::WaitChild(menu, 30000), 0);
}

TEST_F(OnScreen, PicturesOfTheMainWindowWithItsMenu) {
    Fd() = FrontdeskState{};
    Fd().mode = 0;
    Fd().modeWord = " ZRM";
    Fd().iniPath = TeskIniFile();
    ASSERT_TRUE(FrontdeskPrepareEnvironment());
    FrontdeskRegisterClasses(nullptr);
    HWND main = FrontdeskCreateMainWindow(nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(FrontdeskPrepareDatabase(main), 0);
    DlgSetModuleProc(FrontdeskModuleDialogProc);
    EnableWindow(main, TRUE);
    SetWindowText(main, "ZRM Menu version 4.0.0.1");
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 900, 600, TRUE);
    SendMessage(main, FD_WINDOW_READY, 0, 0);
    // The screen's events are served by this thread's GetMessage.
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return Fd().state == 2; }));
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return Visible("ZRM Menu version"); }, 30000));
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    std::filesystem::create_directories(dir);
    auto picture = [&](const std::string& name) {
        const std::string path = dir + "/" + name;
        std::filesystem::remove(path);
        zrtest::loop_until(nullptr, [] { return false; }, 500);  // the screen catches up
        EXPECT_TRUE(zrm::screenshot_png(main, path, true)) << name;
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_GT(st.st_size, 1000) << path;
    };
    picture("frontdesk_main_signed_off.png");

    ASSERT_EQ(fdtest::SignOn({0, 2, 6, 7, 60, 34, 66, 72}), 0);
    Fd().state = 3;
    FrontdeskEnableMenu(main);
    DrawMenuBar(main);
    picture("frontdesk_main.png");
    DestroyWindow(main);
    FrontdeskCloseWorkingTables();
    Fd() = FrontdeskState{};
}

}  // namespace
