// The area password prompt and the log-on dialogs of both unit generations
// on a private X screen, against the dispatcher stand-in in its own
// process: each dialog comes on the screen under its title, a picture of it
// is taken and looked at, and the dialog then ends as it does headless.
#include <sys/stat.h>

#include <filesystem>

#include "../../platform/qtdesktop/tests/screen_picture.h"
#include "../../platform/qtdesktop/tests/xvfb.h"
#include "FieldbusPeerTest.h"
#include "LogOnBlock.h"
#include "ZRLogOn.h"
#include "ZRPassword.h"
#include <zrplatform/presentation.h>

using zrtest::FieldbusPeerTest;

namespace {

constexpr int kPrompt = 1110, kAuthorization = 1115, kProgress = 1120;

zrtest::Xvfb* g_screen = nullptr;

class LogOnOnScreen : public FieldbusPeerTest {
public:
    static void SetUpTestSuite() {
        g_screen = zrtest::StartScreen("1920x1080x24");
        ASSERT_NE(g_screen, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete g_screen;
        g_screen = nullptr;
    }

    // Whether a window of that title (a pattern) is on the screen, served
    // meanwhile by this thread.
    static bool OnScreen(const std::string& title) {
        for (int i = 0; i < 200; ++i) {
            int rc = 0;
            zrtest::run("DISPLAY=" + g_screen->display() + " xdotool search --onlyvisible --name \"" + title +
                            "\" >/dev/null 2>&1",
                        &rc);
            if (rc == 0) return true;
            for (int k = 0; k < 5; ++k) {
                zrm::driver::pump();
                Sleep(10);
            }
        }
        return false;
    }
    // A picture of the dialog as the screen shows it, looked at: the size of
    // the dialog, more than a plain area, and dark pixels of its texts.
    static void Picture(HWND dialog, const std::string& title, const std::string& name) {
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + name;
        std::filesystem::remove(path);
        ASSERT_TRUE(zrm::screenshot_png(dialog, path)) << name;
        EXPECT_TRUE(OnScreen(title)) << "no window \"" << title << "\" on the screen";
        std::filesystem::remove(path);
        ASSERT_TRUE(zrm::screenshot_png(dialog, path)) << name;  // as it is now shown
        const zrtest::ScreenPicture shot(path);
        ASSERT_TRUE(shot.read) << path;
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(shot.width, client.right) << name;
        EXPECT_EQ(shot.height, client.bottom) << name;
        EXPECT_GT(shot.colours(), 3u) << name << ": hardly more than a plain area";
        size_t dark = 0;
        for (uint32_t p : shot.pixels) dark += ((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
        EXPECT_GT(dark, 50u) << name << ": no texts";
        EXPECT_LT(dark, shot.pixels.size() / 2) << name << ": mostly dark";
    }

protected:
    void SetUp() override {
        FieldbusPeerTest::SetUp();
        owner_ = CreateWindowEx(0, "STATIC", "Log-on owner", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        FieldbusPeerTest::TearDown();
    }
    HWND owner_ = nullptr;
};

UnitLogOnBlock Block(int16_t kind, int16_t callBack = 0) { return zrtest::LogOnBlock(kind, callBack); }

}  // namespace

TEST_F(LogOnOnScreen, ThePasswordPrompt) {
    start_peer({"password=SECRET"});
    zrm::driver::OnDialog prompt(kPrompt, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return visible(d.dialog, 100); }));
        Picture(d.dialog, "^Enter ZRA Password$", "zr32_password_prompt.png");
        zrm::driver::set_field(d.dialog, 100, "SECRET");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(ZRPasCheckPassword(owner_, 3, nullptr), 1);
    EXPECT_EQ(prompt.count(), 1);
}

TEST_F(LogOnOnScreen, TheFirstGenerationLogOnWaitingForItsCallBack) {
    start_peer({"level=3.10"});
    zrm::driver::OnDialog wait(kProgress, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return visible(d.dialog, 1002); }));
        EXPECT_EQ(item_text(d.dialog, 1002), "12:00");
        Picture(d.dialog, text_of(d.dialog), "zr32_logon1_callback.png");
        // The call-back never comes: the count-down runs out.
        for (int i = 0; i < 720 && !ended(d.dialog); ++i) SendMessage(d.dialog, WM_TIMER, 1, 0);
    });
    int level = 0;
    EXPECT_EQ(ZR1LogOn(owner_, Block('1', 255), nullptr, &level), 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(wait.count(), 1);
}

TEST_F(LogOnOnScreen, TheSecondGenerationLogOnAndItsAuthorization) {
    start_peer({"logon=2,0"});
    LogOnTexts texts{};
    strcpy(texts.slot[kLogOnTitle], "Unit log-on");
    int progress = 0;
    zrm::driver::OnDialog watch(kProgress, [&](const zrm::driver::OpenedDialog& d) {
        ++progress;
        EXPECT_EQ(item_text(d.dialog, 202), "03.034.131:0005");
        Picture(d.dialog, "^Unit log-on$", "zr32_logon2.png");
    });
    zrm::driver::OnDialog ask(kAuthorization, [](const zrm::driver::OpenedDialog& d) {
        Picture(d.dialog, text_of(d.dialog), "zr32_logon2_authorization.png");
        EXPECT_TRUE(GetWindowLong(GetDlgItem(d.dialog, 100), GWL_STYLE) & ES_PASSWORD);
        zrm::driver::set_field(d.dialog, 100, "4711");
        zrm::driver::click(d.dialog, IDOK);
    });
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#'), &texts, &result, SW_SHOW), 1);
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(ask.count(), 1);
    EXPECT_STREQ(result.deviceId, "080A12");
}

TEST_F(LogOnOnScreen, TheSecondGenerationCallBackWaitCancelled) {
    start_peer({"logon=1"});
    zrm::driver::OnDialog cancel(kProgress, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return visible(d.dialog, 1002); }));
        Picture(d.dialog, text_of(d.dialog), "zr32_logon2_callback.png");
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    LogOnResult result{};
    EXPECT_EQ(ZR2LogOn(owner_, Block('#', 255), nullptr, &result, SW_SHOW), 0);
    EXPECT_EQ(cancel.count(), 1);
}
