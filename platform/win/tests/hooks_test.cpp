// Keyboard and mouse hooks see the input the window model delivers.
#include <gtest/gtest.h>

#include <vector>

#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace {

// Hook procedures append what they are called with to g_seen, while the window procedure appends
// key and button presses to g_window, so a test can compare what the chain saw with what got
// through to the window. The fixture makes the window and empties both lists; each test installs
// its own hooks, and the teardown removes those still installed.
struct Seen {
    int kind;
    WPARAM wp;
    LPARAM flags;
    POINT pt;
};
std::vector<Seen> g_seen;
std::vector<UINT> g_window;
HHOOK g_key = nullptr, g_mouse = nullptr, g_first = nullptr;
// While set, KeyHook returns 1 without calling the next hook, so neither older hooks nor the
// window get the key.
bool g_swallow = false;

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
    if (code >= 0) g_seen.push_back({WH_KEYBOARD, wp, lp, {}});
    if (g_swallow) return 1;
    return CallNextHookEx(g_key, code, wp, lp);
}
LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp) {
    if (code >= 0) g_seen.push_back({WH_MOUSE, wp, 0, reinterpret_cast<MOUSEHOOKSTRUCT*>(lp)->pt});
    return CallNextHookEx(g_mouse, code, wp, lp);
}
LRESULT CALLBACK FirstKeyHook(int code, WPARAM wp, LPARAM lp) {
    // The kind -1 tells this hook's entries from KeyHook's, as both are keyboard hooks.
    if (code >= 0) g_seen.push_back({-1, wp, lp, {}});
    return CallNextHookEx(g_first, code, wp, lp);
}
LRESULT CALLBACK Target(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN) g_window.push_back(msg);
    return DefWindowProc(h, msg, wp, lp);
}

class Hooks : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = Target;
        wc.lpszClassName = "HookTarget";
        RegisterClass(&wc);
        w = CreateWindowEx(0, "HookTarget", "", WS_OVERLAPPED | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        // Cleared after the window exists, so nothing recorded during its creation counts.
        g_seen.clear();
        g_window.clear();
        g_swallow = false;
    }
    void TearDown() override {
        // Each handle is nulled as it is unhooked, so the next test's teardown cannot unhook it
        // again.
        for (HHOOK* h : {&g_key, &g_mouse, &g_first})
            if (*h) UnhookWindowsHookEx(std::exchange(*h, nullptr));
        DestroyWindow(w);
        SessionTest::TearDown();
    }
    HWND w = nullptr;
};

TEST_F(Hooks, KeysAndMouseReachTheChainBeforeTheWindow) {
    g_first = SetWindowsHookEx(WH_KEYBOARD, FirstKeyHook, nullptr, 0);
    g_key = SetWindowsHookEx(WH_KEYBOARD, KeyHook, nullptr, 0);
    g_mouse = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, 0);
    ASSERT_TRUE(g_first && g_key && g_mouse);
    SetFocus(w);
    zrm::driver::key(VK_F1);
    // The newest hook first, then the one it calls on; down and up.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].kind, WH_KEYBOARD);
    EXPECT_EQ(g_seen[1].kind, -1);
    EXPECT_EQ(g_seen[0].wp, static_cast<WPARAM>(VK_F1));
    // Bit 31 of a key's lParam is clear for a press and set for a release; entries 0 and 1 are the
    // press, 2 and 3 the release.
    EXPECT_EQ(g_seen[0].flags & (1u << 31), 0u);
    EXPECT_NE(g_seen[2].flags & (1u << 31), 0u) << "the release";
    EXPECT_EQ(g_window, std::vector<UINT>{WM_KEYDOWN});
    // A posted mouse message, as a screen delivers it: the point on the screen.
    g_seen.clear();
    PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wp, static_cast<WPARAM>(WM_LBUTTONDOWN));
    // The message carries client coordinates but the hook reports screen ones, so (5, 6) is
    // converted before comparing.
    POINT p{5, 6};
    ClientToScreen(w, &p);
    EXPECT_EQ(g_seen[0].pt.x, p.x);
    EXPECT_EQ(g_seen[0].pt.y, p.y);
}

TEST_F(Hooks, AHookThatAnswersNonzeroKeepsTheKeyAndUnhookedHooksSeeNothing) {
    g_key = SetWindowsHookEx(WH_KEYBOARD, KeyHook, nullptr, GetCurrentThreadId());
    g_swallow = true;
    SetFocus(w);
    zrm::driver::key('A');
    EXPECT_TRUE(g_window.empty());
    EXPECT_TRUE(UnhookWindowsHookEx(std::exchange(g_key, nullptr)));
    EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(static_cast<uintptr_t>(999))));
    g_seen.clear();
    // g_swallow is still true here, so the key reaching the window also shows that KeyHook no
    // longer runs.
    zrm::driver::key('A');
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(g_window, std::vector<UINT>{WM_KEYDOWN});
    EXPECT_EQ(SetWindowsHookEx(4 /* WH_CALLWNDPROC */, KeyHook, nullptr, 0), nullptr);
}

}  // namespace
