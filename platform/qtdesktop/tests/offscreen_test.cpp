// Screenshots where there is no X server: Qt's offscreen platform, as in CI.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "paint_bar.h"
#include "windows.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"
#include "zrtest/session_fixture.h"

namespace {

// Only WM_PAINT is handled here, everything else falls to DefWindowProc. FillRect leaves out the
// right and bottom edges, so the bar covers x 5 to 44 and y 5 to 14.
LRESULT CALLBACK bar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(h, msg, wp, lp);
    paint_bar(h, RGB(0, 0, 180), RECT{5, 5, 45, 15});
    return 0;
}

class Offscreen : public zrtest::SessionTest {};

TEST_F(Offscreen, ScreenshotOfAPaintingWindowIsItsPicture) {
    // The environment is set before the first window exists. With both display variables gone, the
    // offscreen Qt platform is what lets the desktop presentation start.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZRM_PRESENTATION", "desktop", 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = bar_proc;
    wc.lpszClassName = "OffscreenBar";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(0, "OffscreenBar", "Bar", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    ASSERT_NE(zrm::presentation(), nullptr);
    std::string shot = session().root() + "/shot.png", model = session().root() + "/model.png";
    ASSERT_TRUE(zrm::screenshot_png(w, shot));
    ASSERT_TRUE(zrm::gdi::render_window_png(w, model));
    QImage a(QString::fromStdString(shot)), b(QString::fromStdString(model));
    // An unreadable PNG gives a null QImage of size 0x0, so this stops the test before a pixel is
    // read.
    ASSERT_EQ(a.size(), QSize(50, 20));
    EXPECT_EQ(a.pixelColor(20, 10), QColor(0, 0, 180));
    // QImage counts differing pixel formats as unequal, so both pictures are brought to RGB32
    // first.
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    DestroyWindow(w);
}

}  // namespace
