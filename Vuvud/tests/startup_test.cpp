// The start-up: the mode of the command line, single instance, the
// registration and the frame's refused system close.
#include <signal.h>

#include <list>

#include "MainFrm.h"
#include "VuvudDbTest.h"
#include "Vuvud.h"
#include "zrplatform/dialog_driver.h"

namespace {

TEST(CommandLine, OnlyTheLeadingNumberCounts) {
    struct Case {
        const char* line;
        int mode;
    };
    const Case cases[] = {{" 2", 2}, {"2,001:002", 2}, {"1", 1}, {"5", 5}, {"0", 0}, {"", 0}, {"x3", 0}, {"  12a", 12}};
    for (const Case& c : cases) EXPECT_EQ(ReadCommandMode(c.line), c.mode) << c.line;
    EXPECT_EQ(ReadCommandMode(nullptr), 0);
}

// The program started in the test process: the fixture leaves the connection to it.
class StartUp : public VuvudDbTest {
protected:
    bool OpenTables() const override { return false; }
    void TearDown() override {
        for (auto& app : apps) {
            if (app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
            zrm::driver::pump();
            app->ExitInstance();
        }
        apps.clear();
        VuvudDbTest::TearDown();
    }
    CVuvudApp* Start(const char* line) {
        apps.push_back(std::make_unique<CVuvudApp>());
        cmdline.push_back(line);
        apps.back()->m_lpCmdLine = cmdline.back().data();
        apps.back()->m_argv = {"Vuvud"};
        return apps.back().get();
    }
    std::string Registered() {
        auto rows = db().rows("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'VUVUD'");
        return rows.empty() ? "" : rows[0][0];
    }
    std::vector<std::unique_ptr<CVuvudApp>> apps;
    std::list<std::string> cmdline;
};

TEST_F(StartUp, TheViewerRegistersBuildsItsBarAndRunsOnce) {
    CVuvudApp* app = Start(" 2");
    ASSERT_TRUE(app->InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app->RegistrationTitle(), "Graphic plant overview, Version 1.23.0");
    EXPECT_EQ(Registered(), "1");
    auto title = db().rows("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'VUVUD'");
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(title[0][0], "Graphic plant overview, Version 1.23.0");
    zrm::driver::pump();  // the posted build
    ASSERT_TRUE(frame->m_bBarBuilt);
    EXPECT_EQ(frame->m_bar.m_nTemplate, 132u);
    EXPECT_EQ(frame->m_nEditState, kEditView);
    char text[64] = {};
    GetDlgItemText(frame->m_bar.m_hWnd, 20, text, sizeof text);
    EXPECT_STREQ(text, "Zoom in");
    GetDlgItemText(frame->m_bar.m_hWnd, 16, text, sizeof text);
    EXPECT_STREQ(text, "Fit");
    GetWindowText(frame->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "Vuvud Viewer  ");

    // A second start brings the first to the front and touches nothing.
    CVuvudApp* second = Start("2");
    EXPECT_FALSE(second->InitInstance());
    EXPECT_FALSE(second->m_connected);
    EXPECT_EQ(Registered(), "1");

    // The system menu's close (or Alt+F4) never ends the program.
    Boxes boxes;
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0],
              "Information: This application(Vuvud Viewer) cannot be closed.\nPlease exit ZRM to close the application.");
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    zrm::driver::system_command(frame->m_hWnd, SC_CLOSE);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    EXPECT_TRUE(GetClassLong(frame->m_hWnd, GCL_STYLE) & CS_NOCLOSE);

    app->ExitInstance();
    EXPECT_EQ(Registered(), "0");
}

TEST_F(StartUp, ModesOutsideOneToFourRegisterNothing) {
    for (const char* line : {"", "0", "7", "5"}) {
        SCOPED_TRACE(line);
        CVuvudApp* app = Start(line);
        ASSERT_TRUE(app->InitInstance());
        HWND frame = app->m_pMainWnd->m_hWnd;
        EXPECT_EQ(Registered(), "0");
        zrm::driver::pump();  // the posted close ends the frame
        EXPECT_FALSE(IsWindow(frame));
        app->m_pMainWnd = nullptr;
        app->ExitInstance();
    }
}

}  // namespace

namespace {

// SIGTERM ends the viewer as the session's end does: through its message
// loop, its registration removed on the way out.
TEST_F(StartUp, TheViewerEndsOnSigtermThroughItsLoop) {
    CVuvudApp* app = Start(" 2");
    ASSERT_TRUE(app->InitInstance());
    zrm::driver::pump();
    ASSERT_EQ(Registered(), "1");
    ASSERT_EQ(raise(SIGTERM), 0);
    const int code = app->Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Registered(), "0");
    EXPECT_EQ(FindWindow("VUVUD", nullptr), nullptr);
}

}  // namespace
