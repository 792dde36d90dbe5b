// The trace window on the screen (Qt's offscreen platform): its dialog with
// the channel buttons, a modem line's list and its statistics line.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "CommspyTest.h"

#include "Commspy32.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrplatform/presentation.h"
#include "zrtest/db_fixture.h"

namespace {

using namespace commspy;

// Feeds the trace window hand-made records for one modem line and checks the call counts and the
// picture that result. The environment is set in a static initializer, so it is in place before
// any test body creates a window. The records go straight to the main window as WM_COPYDATA,
// without a driver process.
const bool kScreen = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZRM_PRESENTATION", "desktop", 1);
    return true;
}();

class OnScreen : public zrtest::SchemaTest {};

TEST_F(OnScreen, TheTraceDialogWithItsChannels) {
    ASSERT_TRUE(kScreen);
    commspy_test::StartRecordInterface();
    const char* ini = MlnkIni();
    // The settings are written before the main window is created, so that the dialog finds them
    // when it reads its options and position.
    WritePrivateProfileString("Advanced", "ComWinOption", "8", ini);
    WritePrivateProfileString("Advanced", "ComWinPos", "20,20,520,360", ini);
    HWND main = CreateMainWindow(nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(zrm::presentation(), nullptr);
    // SendMessage returns only after the record has been handled, so the record may live on this
    // stack. A start of 0 also leaves bCallStartSet false.
    auto send = [&](ULONG_PTR code, uint8_t byte, const char* text, int64_t start = 0, int64_t connect = 0) {
        CommTraceRecord r{};
        r.byChannel = byte;
        r.tCallStart = start;
        r.bCallStartSet = start != 0;
        r.tConnect = connect;
        commtrace::SetText(r, text);
        COPYDATASTRUCT cds{code, sizeof r, &r};
        SendMessage(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    for (uint8_t b : {5, 8, 51, 50}) send(CD_COMMSPY_NEWCHANNEL, b, "");
    const time_t now = time(nullptr);
    // The first call starts 75 s ago and connects 60 s ago, which makes 15 s of setup.
    send(CD_COMMSPY_LINE, 50, "ATZ", now - 75);
    send(CD_COMMSPY_LINE, 50, "OK", now - 75);
    send(CD_COMMSPY_LINE, 50, "ATDT 0451234567", now - 75);
    send(CD_COMMSPY_LINE, 50, "CONNECT 9600", now - 75, now - 60);
    send(CD_COMMSPY_STATE, 50, "", now - 75, now - 60);
    // The second call never gets a connect time, so its closing state record counts as a failed
    // call.
    send(CD_COMMSPY_LINE, 50, "ATDT 0451234567", now - 10);
    send(CD_COMMSPY_LINE, 50, "NO CARRIER", now - 10);
    send(CD_COMMSPY_STATE, 50, "", now - 10);
    // A driver's search shows the dialog.
    SendMessage(main, WM_SVC_FIND, reinterpret_cast<WPARAM>(main), MAKELONG(0, SVC_COMMTRACE));
    HWND dialog = TraceDialog();
    ASSERT_TRUE(IsWindowVisible(dialog));
    MSG m;
    // About 300 ms of message handling lets the dialog paint before its picture is taken.
    for (int i = 0; i < 30; ++i) {
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        Sleep(10);
    }
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    EXPECT_TRUE(zrm::screenshot_png(dialog, dir + "/commspy_screen_mdm1.png"));
    // Byte 50 lands in channel 30, with one connected and one failed call.
    EXPECT_EQ(Lists().Get(30).connections, 1u);
    EXPECT_EQ(Lists().Get(30).failedCalls, 1u);
    DestroyWindow(main);
    DbCloseAllC();
    ZRServerUnInitC();
}

}  // namespace
