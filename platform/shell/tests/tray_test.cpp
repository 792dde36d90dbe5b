// The notification-area icons of a process, headless: the calls succeed,
// the state is kept, and a click comes back as the callback message.
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"
#include "zrtest/session_fixture.h"

namespace {

// Drives the notification-area calls against an owner window that is never shown, checking both
// the stored icon state and the messages a click produces. The fixture creates the owner for each
// test, and its window procedure records the callback message in g_calls. Tests build a record
// with data(), hand it to Shell_NotifyIcon, then read the stored icon back or simulate a click.
// Clicks are posted, so they arrive only after the test pumps its queue.
std::vector<std::pair<WPARAM, LPARAM>> g_calls;

LRESULT CALLBACK Owner(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 20) {
        g_calls.emplace_back(wp, lp);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

class Tray : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = Owner;
        wc.lpszClassName = "TrayOwner";
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "TrayOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        // The list is global and outlives each fixture, so calls recorded by an earlier test are
        // dropped here.
        g_calls.clear();
    }
    void TearDown() override {
        // tray_icons() returns a copy, so deleting inside the loop does not disturb the iteration.
        // The icon list belongs to the process and would otherwise carry over into the next test.
        for (auto& t : zrm::tray_icons()) {
            NOTIFYICONDATA d{};
            d.cbSize = sizeof d;
            d.hWnd = t.owner;
            d.uID = t.id;
            Shell_NotifyIcon(NIM_DELETE, &d);
        }
        DestroyWindow(owner);
        SessionTest::TearDown();
    }
    NOTIFYICONDATA data(UINT id, UINT flags, const char* tip = "") {
        NOTIFYICONDATA d{};
        d.cbSize = sizeof d;
        d.hWnd = owner;
        d.uID = id;
        d.uFlags = flags;
        d.uCallbackMessage = WM_USER + 20;
        d.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        std::strncpy(d.szTip, tip, sizeof d.szTip - 1);
        return d;
    }
    HWND owner = nullptr;
};

TEST_F(Tray, AddModifyDeleteKeepTheState) {
    NOTIFYICONDATA d = data(8, NIF_ICON | NIF_MESSAGE | NIF_TIP, "Connected");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d)) << "the same icon twice";
    zrm::TrayIcon t;
    ASSERT_TRUE(zrm::find_tray_icon(owner, 8, t));
    EXPECT_EQ(t.callback_message, static_cast<UINT>(WM_USER + 20));
    EXPECT_EQ(t.tip, "Connected");
    EXPECT_EQ(zrm::icon_resource_id(t.icon), 32512);
    // A change takes only what its flags name.
    NOTIFYICONDATA tip = data(8, NIF_TIP, "Not connected");
    // Cleared so that a modify which ignored the flags would overwrite the stored callback message
    // and fail the check below.
    tip.uCallbackMessage = 0;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    ASSERT_TRUE(zrm::find_tray_icon(owner, 8, t));
    EXPECT_EQ(t.tip, "Not connected");
    EXPECT_EQ(t.callback_message, static_cast<UINT>(WM_USER + 20));
    // Unknown icons, short records and records without a window are refused.
    NOTIFYICONDATA other = data(9, NIF_TIP);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &other));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &other));
    other.cbSize = 8;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &other));
    // The size is restored before the window is cleared, so each refusal has a single cause.
    other.cbSize = sizeof other;
    other.hWnd = nullptr;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &other));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_TRUE(zrm::tray_icons().empty());
}

TEST_F(Tray, TipIsCutAt127Characters) {
    NOTIFYICONDATA d = data(8, NIF_TIP);
    std::memset(d.szTip, 'x', sizeof d.szTip);  // no terminator of its own
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    zrm::TrayIcon t;
    ASSERT_TRUE(zrm::find_tray_icon(owner, 8, t));
    // The stored tip is read up to one byte short of the field, so an unterminated szTip still has
    // a fixed end.
    EXPECT_EQ(t.tip.size(), 127u);
}

TEST_F(Tray, AClickPostsTheCallbackMessageWithIdAndMouseMessage) {
    NOTIFYICONDATA d = data(8, NIF_ICON | NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    ASSERT_TRUE(zrm::tray_icon_clicked(owner, 8, {WM_LBUTTONDOWN, WM_LBUTTONUP}));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(g_calls, (std::vector<std::pair<WPARAM, LPARAM>>{{8, WM_LBUTTONDOWN}, {8, WM_LBUTTONUP}}));
    // Without a callback message nothing reaches the owner.
    NOTIFYICONDATA silent = data(9, NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &silent));
    // Icon 9 has uCallbackMessage filled in by data() but was added without NIF_MESSAGE, so the
    // value was not taken. Icon 10 was never added.
    EXPECT_FALSE(zrm::tray_icon_clicked(owner, 9, {WM_LBUTTONDOWN}));
    EXPECT_FALSE(zrm::tray_icon_clicked(owner, 10, {WM_LBUTTONDOWN}));
}

}  // namespace
