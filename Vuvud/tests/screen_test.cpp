// The picture on a real (virtual) X screen: a window painting the objects
// of a picture shows on the screen exactly what it paints headless.
#include <gtest/gtest.h>

#include <QImage>

#include "TestPictures.h"
#include "ZRCObj.h"
#include "qtdesktop.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace {

// The window procedure reaches the picture through this pointer. It does not own it: it points at
// a local of the test, set before the window exists and cleared after the window is destroyed.
CZrcObject* g_picture = nullptr;

LRESULT CALLBACK picture_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(h, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all;
    GetClientRect(h, &all);
    // The white ground is part of the result: it shows through the masked half of the symbol,
    // which is checked at (36, 20).
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CRect clip(ps.rcPaint);
    g_picture->DrawZrc(CDC::FromHandle(dc), &clip);
    // BeginPaint and EndPaint belong together. They validate the update region; without them
    // WM_PAINT would keep coming.
    EndPaint(h, &ps);
    return 0;
}

// Clears the field, then copies at most N - 1 characters, so the text is terminated even when it
// had to be cut.
template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

class Screen : public zrtest::Desktop {};

TEST_F(Screen, APictureOnTheScreenIsTheHeadlessPicture) {
    const std::string symbols = "c:\\screensym";
    WriteIconFile(symbols + "\\FANON.ico", RGB(0, 180, 0));
    CZrcObject picture(nullptr);
    g_picture = &picture;
    picture.SetSymbolPath(symbols.c_str());
    APPLKEY key{};
    Put(key.szSysAdr, "001:002");
    Put(key.szZRCId, "EKC.202");
    Put(key.szZrcAppl, "appl1");
    key.wVuvudX = 20;
    key.wVuvudY = 20;
    ASSERT_EQ(picture.CreateZrcObj(&key), 0);
    picture.SetParmCoordTitle(&key, "Room 1");
    ZRCOBJ symbol{};
    symbol.byParNo = 5;
    symbol.byBlockType = 3;
    symbol.byBlockNo = 1;
    Put(symbol.u.aSymbols[0].szName, "FANON");
    ZRCOBJ value{};
    value.byParNo = 7;
    value.byBlockType = 3;
    value.byBlockNo = 1;
    value.byParType = 250;
    value.byViewType = 1;
    // The value sits 40 to the right, away from the symbol, whose pixels are sampled at x 20 and
    // 36.
    value.wViewX = 40;
    Put(value.u.value.szPreText, "t ");
    Put(value.u.value.szPostText, " C");
    Put(value.u.value.szFontName, "Arial");
    value.u.value.iFontSize = 14;
    value.u.value.crColor = static_cast<int32_t>(RGB(0, 0, 160));
    ASSERT_GE(picture.AddNewView(&symbol, &key, 1, 1), 0);
    ASSERT_GE(picture.AddNewView(&value, &key, 1, 1), 0);
    // Address and parameter number must match the value view above. The value goes in before the
    // window is shown, so both renderings draw the same number.
    ZRCPARID temp = Par("001:002", 7);
    CRect changed;
    picture.UpdateZRCParameter(&temp, 4.25f, &changed);

    WNDCLASS wc{};
    wc.lpfnWndProc = picture_proc;
    wc.lpszClassName = "VuvudPictureScreen";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(0, "VuvudPictureScreen", "Plant picture", WS_OVERLAPPED | WS_CAPTION, 200, 150, 260, 140,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    const std::string dir = zrtest::g_session->root();
    // The first file is taken from the display, the second is rendered without it. Both come from
    // the same window in the same state.
    ASSERT_TRUE(zrm::screenshot_png(w, dir + "/picture_screen.png"));
    ASSERT_TRUE(zrm::gdi::render_window_png(w, dir + "/picture_headless.png"));
    QImage shot(QString::fromStdString(dir + "/picture_screen.png"));
    QImage model(QString::fromStdString(dir + "/picture_headless.png"));
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), model.size());
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(0, 180, 0));  // the symbol at its place
    EXPECT_EQ(shot.pixelColor(36, 20), QColor(255, 255, 255));  // its masked half
    // Both images go to one pixel format first, so that only colours count and not how each PNG
    // was stored.
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), model.convertToFormat(QImage::Format_RGB32));
    // The window goes first: a paint arriving after the pointer was cleared would dereference
    // null.
    DestroyWindow(w);
    g_picture = nullptr;
}

}  // namespace
