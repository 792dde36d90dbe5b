// Activity hooks, the desktop procedure, the tray icon and picture buttons,
// headless.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZRWindowServices.h"
#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/session_fixture.h"

namespace {

std::string PictureDir() {
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

// A window that keeps system keys to itself (Alt+F4 closes nothing).
LRESULT CALLBACK Plain(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_SYSCOMMAND) return 0;
    return DefWindowProc(h, msg, wp, lp);
}

HWND MakeWindow() {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, "ServicesTest", &wc)) {
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "ServicesTest";
        RegisterClass(&wc);
    }
    return CreateWindowEx(0, "ServicesTest", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

class ActivityHooks : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        window = MakeWindow();
        ASSERT_NE(TeskInstallKeyMouseHooks(), nullptr);
        SetFocus(window);
        TeskResetMouseHook();
        TeskResetKeyboardHook();
    }
    void TearDown() override {
        EXPECT_TRUE(TeskUninstallKeyMouseHooks());
        DestroyWindow(window);
        SessionTest::TearDown();
    }
    HWND window = nullptr;
};

TEST_F(ActivityHooks, KeysSetTheirBits) {
    struct Case {
        UINT key;
        bool alt;
        BYTE bits;
    };
    const Case cases[] = {
        {VK_ESCAPE, false, 0},
        {'A', false, TESK_ACTIVITY_KEY},
        {VK_F1, false, TESK_ACTIVITY_KEY | TESK_ACTIVITY_F1},
        {VK_F4, false, TESK_ACTIVITY_KEY | TESK_ACTIVITY_F4},
        {VK_F4, true, TESK_ACTIVITY_KEY},  // Alt+F4
        {VK_F1, true, TESK_ACTIVITY_KEY},
    };
    for (const Case& c : cases) {
        TeskResetKeyboardHook();
        if (c.alt) {
            // A system key as the keyboard gives it with Alt held.
            SendMessage(window, WM_SYSKEYDOWN, c.key, 1 | (1 << 29));
            SendMessage(window, WM_SYSKEYUP, c.key, static_cast<LPARAM>(0xC0000001u | (1u << 29)));
        } else {
            zrm::driver::key(c.key);
        }
        EXPECT_EQ(TeskHookState(), c.bits) << "key " << c.key << (c.alt ? " with Alt" : "");
    }
}

TEST_F(ActivityHooks, MouseBitsAndTheirResetLeaveTheKeyBits) {
    zrm::driver::key(VK_F1);
    PostMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(TeskHookState(), TESK_ACTIVITY_KEY | TESK_ACTIVITY_F1 | TESK_ACTIVITY_MOUSE_MOVE);
    TeskResetMouseHook();
    EXPECT_EQ(TeskHookState(), TESK_ACTIVITY_KEY | TESK_ACTIVITY_F1);
    for (UINT button : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
        TeskResetMouseHook();
        SendMessage(window, button, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(TeskHookState() & 3, TESK_ACTIVITY_MOUSE_BUTTON) << button;
    }
    TeskResetKeyboardHook();
    EXPECT_EQ(TeskHookState(), TESK_ACTIVITY_MOUSE_BUTTON);
}

TEST_F(ActivityHooks, NothingIsSetOnceTheHooksAreRemoved) {
    ASSERT_TRUE(TeskUninstallKeyMouseHooks());
    zrm::driver::key('A');
    SendMessage(window, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(TeskHookState(), 0);
    EXPECT_FALSE(TeskUninstallKeyMouseHooks()) << "nothing left to remove";
    ASSERT_NE(TeskInstallKeyMouseHooks(), nullptr);
}

std::vector<UINT> g_previous;
LRESULT CALLBACK PreviousDesktop(HWND, UINT msg, WPARAM wp, LPARAM) {
    g_previous.push_back(msg);
    return static_cast<LRESULT>(wp) + 1;
}

TEST(DesktopProc, SwallowsDoubleClicksAndPassesTheRestUnchanged) {
    EXPECT_EQ(TeskInitDeskTopProc(PreviousDesktop), PreviousDesktop);
    EXPECT_EQ(TeskDeskTopProc(nullptr, WM_LBUTTONDBLCLK, 0, 0), 0);
    EXPECT_TRUE(g_previous.empty());
    EXPECT_EQ(TeskDeskTopProc(nullptr, WM_COMMAND, MAKEWPARAM(100, 1), 0), MAKEWPARAM(100, 1) + 1);
    EXPECT_EQ(g_previous, std::vector<UINT>{WM_COMMAND});
    TeskInitDeskTopProc(nullptr);
}

class TrayIcon : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        owner = MakeWindow();
    }
    void TearDown() override {
        DestroyWindow(owner);
        SessionTest::TearDown();
    }
    HWND owner = nullptr;
};

TEST_F(TrayIcon, AddModifyDeleteWithIdEightAndTheLinkIconNumber) {
    ASSERT_TRUE(ZR32AddTrayIcon(owner, 0));
    zrm::TrayIcon t;
    ASSERT_TRUE(zrm::find_tray_icon(owner, ZR32_TRAY_ICON_ID, t));
    EXPECT_EQ(t.callback_message, static_cast<UINT>(1044));
    EXPECT_EQ(t.flags, static_cast<UINT>(NIF_ICON | NIF_MESSAGE | NIF_TIP));
    EXPECT_EQ(zrm::icon_resource_id(t.icon), 138);
    EXPECT_EQ(t.tip, "ZRM system manager link");
    // The system-manager link connected: the next change shows 137.
    zr32::SetTrayIconNumber(137);
    ASSERT_TRUE(ZR32ModifyTrayIcon(owner, 0));
    ASSERT_TRUE(zrm::find_tray_icon(owner, ZR32_TRAY_ICON_ID, t));
    EXPECT_EQ(zrm::icon_resource_id(t.icon), 137);
    // A click comes back as 1044 with the id and the mouse message.
    ASSERT_TRUE(zrm::tray_icon_clicked(owner, ZR32_TRAY_ICON_ID, {WM_LBUTTONUP}));
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, owner, 1044, 1044, PM_REMOVE));
    EXPECT_EQ(m.wParam, 8u);
    EXPECT_EQ(m.lParam, WM_LBUTTONUP);
    // Add starts again from 138.
    ASSERT_TRUE(ZR32DeleteTrayIcon(owner, ZR32_TRAY_ICON_ID));
    EXPECT_TRUE(zrm::tray_icons().empty());
    EXPECT_FALSE(ZR32DeleteTrayIcon(owner, ZR32_TRAY_ICON_ID));
    ASSERT_TRUE(ZR32AddTrayIcon(owner, 0));
    ASSERT_TRUE(zrm::find_tray_icon(owner, ZR32_TRAY_ICON_ID, t));
    EXPECT_EQ(zrm::icon_resource_id(t.icon), 138);
    EXPECT_EQ(zr32::TrayIconNumber(), 138);
    ASSERT_TRUE(ZR32DeleteTrayIcon(owner, ZR32_TRAY_ICON_ID));
    // The plain call with a long tip keeps 127 characters.
    ASSERT_TRUE(ZR32TrayMessage(owner, NIM_ADD, 3, nullptr, std::string(300, 't').c_str()));
    ASSERT_TRUE(zrm::find_tray_icon(owner, 3, t));
    EXPECT_EQ(t.tip.size(), 127u);
    ASSERT_TRUE(ZR32TrayMessage(owner, NIM_DELETE, 3, nullptr, nullptr));
}

// ---- picture buttons ----

constexpr UINT kOwnStrip = 4100;
const COLORREF kBands[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};

// A strip of four bands of 24 rows, 16 wide, one colour each.
std::vector<unsigned char> BandStrip() {
    const int w = 16, h = 96, row = w * 3;
    BITMAPFILEHEADER f{};
    BITMAPINFOHEADER i{};
    i.biSize = sizeof i;
    i.biWidth = w;
    i.biHeight = h;
    i.biPlanes = 1;
    i.biBitCount = 24;
    f.bfType = 0x4D42;
    f.bfOffBits = sizeof f + sizeof i;
    f.bfSize = f.bfOffBits + row * h;
    std::vector<unsigned char> out(f.bfSize);
    std::memcpy(out.data(), &f, sizeof f);
    std::memcpy(out.data() + sizeof f, &i, sizeof i);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = kBands[y / 24];
            unsigned char* p = out.data() + f.bfOffBits + (h - 1 - y) * row + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return out;
}

class PictureButtons : public zrtest::SessionTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zrm::register_bitmap_resource(Own(), kOwnStrip, BandStrip())); }
    // A module of the test's own: a handle no other table answers for.
    static HINSTANCE Own() {
        static const int anchor = 0;
        return reinterpret_cast<HINSTANCE>(const_cast<int*>(&anchor));
    }
    // Draws one state of a button 40 x 40 into a fresh picture.
    static COLORREF Drawn(HINSTANCE module, UINT id, int height, UINT state, UINT type = ODT_BUTTON,
                          const std::string& png = {}) {
        HDC dc = zrm::gdi::create_surface_dc(40, 40);
        RECT all{0, 0, 40, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DRAWITEMSTRUCT dis{};
        dis.CtlType = type;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hDC = dc;
        dis.rcItem = all;
        TeskDrawButton(&dis, module, id, height);
        COLORREF c = GetPixel(dc, 20, 20);
        if (!png.empty()) {
            EXPECT_TRUE(zrm::gdi::write_png(dc, png));
        }
        DeleteDC(dc);
        return c;
    }
};

TEST_F(PictureButtons, TheStateChoosesTheRowOfTheStrip) {
    struct Case {
        UINT state;
        int band;
    };
    // Focus, then pressed, then disabled: the later test wins.
    const Case cases[] = {{0, 0},
                          {ODS_FOCUS, 1},
                          {ODS_SELECTED, 2},
                          {ODS_SELECTED | ODS_FOCUS, 2},
                          {ODS_DISABLED, 3},
                          {ODS_DISABLED | ODS_SELECTED | ODS_FOCUS, 3}};
    for (const Case& c : cases) EXPECT_EQ(Drawn(Own(), kOwnStrip, 24, c.state), kBands[c.band]) << "state " << c.state;
    // Other items, and pictures nobody has, draw nothing.
    EXPECT_EQ(Drawn(Own(), kOwnStrip, 24, 0, ODT_LISTBOX), RGB(255, 255, 255));
    EXPECT_EQ(Drawn(Own(), 4999, 24, 0), RGB(255, 255, 255));
}

TEST_F(PictureButtons, PicturesTheModuleLacksComeFromThePictureLibraryInEachState) {
    const std::string dir = PictureDir();
    const struct {
        UINT id;
        int height;
    } pictures[] = {{2501, 24}, {2502, 24}, {2511, 48}, {2512, 48}, {2513, 48}, {2514, 42}, {2515, 42}, {2518, 42}, {2519, 48}};
    const UINT states[] = {0, ODS_FOCUS, ODS_SELECTED, ODS_DISABLED};
    const char* names[] = {"normal", "focused", "pressed", "disabled"};
    for (const auto& p : pictures)
        for (int s = 0; s < 4; ++s) {
            const std::string png = dir + "/picture_button_" + std::to_string(p.id) + "_" + names[s] + ".png";
            Drawn(Own(), p.id, p.height, states[s], ODT_BUTTON, png);
            struct stat st{};
            EXPECT_EQ(::stat(png.c_str(), &st), 0) << png;
        }
    // The library is loaded once and kept; its pictures differ by state (the
    // face stays grey, the focused frame and the pressed bevel are where they differ).
    EXPECT_NE(GetModuleHandle("PICBANK32.DLL"), nullptr);
    HMODULE bank = GetModuleHandle("PICBANK32.DLL");
    EXPECT_EQ(Drawn(bank, 2501, 24, 0), Drawn(Own(), 2501, 24, 0));
    HBITMAP strip = LoadBitmap(bank, MAKEINTRESOURCE(2501));
    ASSERT_NE(strip, nullptr);
    BITMAP bm{};
    GetObject(strip, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 24);
    EXPECT_EQ(bm.bmHeight, 96);
    DeleteObject(strip);
}

}  // namespace
