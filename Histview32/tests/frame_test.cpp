// The frame: the command line, the main window's close and size rules and
// its registration, the Select Log dialog opened for mode 5.
#include <filesystem>
#include <string>
#include <vector>

#include "Frame.h"
#include "HistviewDbTest.h"
#include "SelectLog.h"
#include "Settings.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/paths.h"

namespace {

TEST(HistviewCommandLine, FixedColumns) {
    struct Case {
        const char* line;
        char mode;
        const char* address;
        int domain, subnet;
    };
    const Case cases[] = {
        {"5,001:125,03,010", 'i', "001:125", 3, 10},
        {"1", 'e', "", 0, 0},
        {"4", 'h', "", 0, 0},
        {"x", 'd', "", 0, 0},
        {"", 'd', "", 0, 0},
        {"7", 'k', "", 0, 0},
        {"1,001:125,03,010", 'e', "", 3, 10},        // the address only in mode 5
        {"5,01':125,03,010", 'i', "", 3, 10},        // not nnn:nnn: refused
        {"5,001:125", 'i', "001:125", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParseCommandLine(c.line);
        EXPECT_EQ(GetRunMode(), c.mode);
        EXPECT_STREQ(CmdUnitAddress, c.address);
        EXPECT_EQ(CmdDomain, c.domain);
        EXPECT_EQ(CmdSubnet, c.subnet);
    }
}

// The main menu, the parameter view and the plant pictures start the log
// view as "HISTVIEW.EXE" of the program folder.
TEST(HistviewInstall, TheSuitesProgramsFindTheLogViewByItsInstalledName) {
    namespace fs = std::filesystem;
    const std::string bin = ZRM_TEST_BIN_DIR;
    const std::string found = zrm::map_path(bin + "\\HISTVIEW.EXE");
    ASSERT_TRUE(fs::exists(found)) << found;
    EXPECT_TRUE(fs::equivalent(found, bin + "/Histview32")) << found;
}

class FrameTest : public HistviewDbTest {};

TEST_F(FrameTest, MainWindowRefusesTheUserCloseSnapsItsSizeAndOpensSelectLog) {
    ParseCommandLine("5,001:007,00,000");
    ASSERT_TRUE(RegisterHistviewClasses(nullptr));
    OpenHistviewTables();
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    // Settings of an older version: its keys go when the program's file version is newer.
    WriteHistviewText("VerUpdate", "4.10");
    WriteHistviewText("CurveColor", "0,0,0");
    HWND main = CreateMainWindow(nullptr);
    ASSERT_NE(main, nullptr);
    char caption[64] = {};
    GetWindowText(main, caption, sizeof caption);
    EXPECT_STREQ(caption, "Select Log lists");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'HISTVIEW'"), "1");
    EXPECT_EQ(One("SELECT szApplTitel FROM ZRTAPPL WHERE szApplNavn = 'HISTVIEW'"), "Select Log lists version 4.2.0.7");
    EXPECT_EQ(HistviewText("VerUpdate", ""), "4.2.0.7");
    EXPECT_EQ(HistviewText("CurveColor", "gone"), "gone");
    // The posted mode command opens the Select Log dialog for the unit.
    zrm::driver::pump();
    ASSERT_NE(g_SelectLog.dialog, nullptr);
    EXPECT_STREQ(g_SelectLog.unitAddress, "001:007");
    EXPECT_TRUE(IsWindowVisible(g_SelectLog.dialog)) << "the user sees the dialog";

    SendMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Information: This application(Histview32) cannot be closed.\nPlease exit ZRM to close the application.");
    EXPECT_TRUE(IsWindow(main));

    MoveWindow(main, 10, 10, 500, 400, TRUE);
    zrm::driver::pump();
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 573);
    EXPECT_EQ(r.bottom - r.top, 450);
    MoveWindow(main, 10, 10, 540, 460, TRUE);
    zrm::driver::pump();
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 540);
    EXPECT_EQ(r.bottom - r.top, 460);

    // The main menu's close ends everything.
    EXPECT_EQ(SendMessage(main, WM_CLOSE, 0, 0), 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(g_SelectLog.dialog, nullptr);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'HISTVIEW'"), "0");
}

// The dialog of the log curves, printing, exporting and the survey print is
// shown for the user to work in.
TEST_F(FrameTest, TheModesDialogIsShown) {
    ASSERT_TRUE(RegisterHistviewClasses(nullptr));
    OpenHistviewTables();
    zrm::ScopedMessageBoxHandler h([](const zrm::MessageBoxRequest&) { return IDOK; });
    for (const char* mode : {"1", "2", "3", "7"}) {
        SCOPED_TRACE(mode);
        ParseCommandLine(mode);
        HWND main = CreateMainWindow(nullptr);
        ASSERT_NE(main, nullptr);
        zrm::driver::pump();
        ASSERT_NE(g_CurrentDialog, nullptr);
        EXPECT_TRUE(IsWindowVisible(g_CurrentDialog));
        EXPECT_EQ(SendMessage(main, WM_CLOSE, 0, 0), 1);
        zrm::driver::pump();
    }
}

}  // namespace
