// The upload on a real (virtual) X screen, started as the main menu's
// Configuration > Upload starts it, while no field-bus dispatcher answers
// (no line set up): its maximised main window shows its background and not
// a blank white area, and the window's Close (Alt+F4 on the screen) ends
// the program while it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Cfgload.h"
#include "ZR32.h"
#include "screen_picture.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

zrtest::Xvfb* g_screen = nullptr;

class CfgloadOnScreen : public zrtest::SchemaTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        g_screen = zrtest::StartScreen("1280x1024x24");
        ASSERT_NE(g_screen, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete g_screen;
        g_screen = nullptr;
        SchemaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SchemaTest::SetUp();
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[Upload]\r\nDeviceType=0\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        LinkCfgloadResources();
    }
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
};

struct Look {
    std::string picture;
    bool shot = false, closing = false;
    std::atomic<int> keyed{-1};
    std::thread keys;
    DWORD started = 0;
};
Look* g_look = nullptr;

// Runs inside the program's own message loop: once its window is on the
// screen, a picture of it; then Alt+F4 typed on the screen.
void CALLBACK Watch(HWND, UINT, UINT_PTR id, DWORD) {
    Look& l = *g_look;
    HWND main = FindWindow("CFGLOAD", nullptr);
    if (GetTickCount() - l.started > 60000) {  // the program never got this far, or did not end
        KillTimer(nullptr, id);
        if (main) DestroyWindow(main);
        else PostQuitMessage(0);
        return;
    }
    if (!main || !IsWindowVisible(main)) return;
    if (!l.shot) {
        // The search for the dispatcher has gone out and found nobody.
        if (GetTickCount() - l.started < 1500) return;
        l.shot = zrm::screenshot_png(main, l.picture);
        return;
    }
    if (!l.closing) {
        l.closing = true;
        char title[64] = {};
        GetWindowText(main, title, sizeof title);
        const std::string display = g_screen->display();
        l.keys = std::thread([&l, display, t = std::string(title)] {
            int rc = -1;
            zrtest::run("DISPLAY=" + display + " xdotool search --onlyvisible --name '^" + t +
                            "$' windowfocus --sync key --clearmodifiers alt+F4 2>&1",
                        &rc);
            l.keyed = rc;
        });
    }
}

TEST_F(CfgloadOnScreen, TheUploadWaitingForTheDispatcherShowsItsWindowAndClosesByAltF4) {
    Look look;
    look.picture = std::string(ZRM_TEST_TESTS_DIR) + "/pictures/cfgload_waiting.png";
    std::filesystem::create_directories(std::filesystem::path(look.picture).parent_path());
    std::filesystem::remove(look.picture);
    look.started = GetTickCount();
    g_look = &look;
    const UINT_PTR watch = SetTimer(nullptr, 0, 100, Watch);
    // Mode 1 as the menu's Configuration > Upload gives it; nobody answers
    // the search for the dispatcher.
    CfgloadMain(nullptr, "1");
    KillTimer(nullptr, watch);
    if (look.keys.joinable()) look.keys.join();
    g_look = nullptr;

    ASSERT_TRUE(look.shot) << "no picture of the waiting window";
    EXPECT_EQ(look.keyed, 0) << "Alt+F4 could not be typed on the window";
    EXPECT_EQ(FindWindow("CFGLOAD", nullptr), nullptr) << "the window is still there";
    EXPECT_LT(GetTickCount() - look.started, 60000u) << "the program did not end on Alt+F4";
    const zrtest::ScreenPicture shown(look.picture);
    ASSERT_TRUE(shown.read);
    // Its client area in the application workspace colour, as its class
    // asks, all over; not the white of a window never erased.
    const COLORREF c = GetSysColor(COLOR_APPWORKSPACE);
    const uint32_t workspace = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    ASSERT_NE(workspace, 0xFFFFFFu);
    const size_t all = static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height);
    EXPECT_GT(shown.count(workspace), all * 9 / 10)
        << "the waiting window shows " << std::hex << shown.at(shown.width / 2, shown.height / 2)
        << " in its middle, not the workspace colour " << workspace;
    EXPECT_LT(shown.count(0xFFFFFF), all / 10);
}

}  // namespace
