// The window model and the message queue inside one process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/presentation.h"
#include "zrtest/session_fixture.h"

namespace {

using Log = std::vector<std::pair<HWND, UINT>>;
// Checks the windowing calls from one process, first on one thread, then between its threads. The
// Windows fixture registers a class whose procedure writes selected messages to the log behind
// t_log and takes its creation replies from the two switches below; tests set these, act, and
// compare handles, results, last errors and message order. Threads adds a second class and a
// message loop, which the test's thread must run while others send to its windows. The tests at
// the end install their own Presentation and put the former one back.
thread_local Log* t_log = nullptr;
// The answer to WM_CREATE: 0 lets creation go on, -1 has the new window destroyed and the creating
// call return null.
thread_local LRESULT t_create_result = 0;
// FALSE refuses the window at WM_NCCREATE, before WM_CREATE. The initial values of these
// thread-locals count too: a second thread that never ran SetUp creates its windows with them.
thread_local BOOL t_nccreate_result = TRUE;

// Tests compare whole logs for equality, so adding a message here changes what they must expect.
bool logged(UINT m) {
    return m == WM_NCCREATE || m == WM_CREATE || m == WM_SIZE || m == WM_MOVE || m == WM_SHOWWINDOW ||
           m == WM_DESTROY || m == WM_NCDESTROY || m == WM_PARENTNOTIFY || m == WM_ENABLE;
}

// Logging comes before the refusals, so even a window that is refused leaves its handle in the
// log. WM_USER answers wParam + 1 (41 gives 42), which shows that this procedure was reached, for
// instance through a subclass.
LRESULT CALLBACK logging_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (t_log && logged(m)) t_log->push_back({h, m});
    if (m == WM_NCCREATE && !t_nccreate_result) return FALSE;
    if (m == WM_CREATE) return t_create_result;
    if (m == WM_USER) return static_cast<LRESULT>(wp + 1);
    return DefWindowProc(h, m, wp, lp);
}

// Windows, queue and class outlast a test body, so each test starts from a newly registered class
// with creation allowed and no log, and ends by clearing away what it made.
class Windows : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = logging_proc;
        // With 16 extra bytes the last valid offset is 12 for a 4-byte value and 8 for an 8-byte
        // one.
        wc.cbWndExtra = 16;
        wc.lpszClassName = "ZrmUnitWindow";
        // A class of this name that is still registered would make RegisterClassEx return 0. The
        // result is ignored, since normally there is none.
        UnregisterClass("ZrmUnitWindow", nullptr);
        ASSERT_NE(RegisterClassEx(&wc), 0);
        t_log = nullptr;
        t_create_result = 0;
        t_nccreate_result = TRUE;
    }
    void TearDown() override {
        // The log is a local of the test body and is gone by now, while DestroyWindow below still
        // sends messages that would be written to it.
        t_log = nullptr;
        // Children go with their parent and some tests destroy windows themselves, so a recorded
        // handle may already be dead.
        for (HWND h : made_) if (IsWindow(h)) DestroyWindow(h);
        // Empties the thread's queue, so that leftover posts or a pending quit do not turn up in
        // the next test.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Comes after the windows are destroyed, because a class that still has windows cannot be
        // unregistered.
        UnregisterClass("ZrmUnitWindow", nullptr);
        SessionTest::TearDown();
    }
    // Every window starts at (10, 20) with 300 x 200, which gives the right edge 310 and the
    // bottom 220 that tests expect. For a WS_CHILD window the menu argument carries the control
    // id. Windows made here are destroyed by TearDown; those made by calling CreateWindow directly
    // are not, unless added to made_.
    HWND make(const char* title = "w", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, int id = 0) {
        HWND h = CreateWindowEx(0, "ZrmUnitWindow", title, style, 10, 20, 300, 200, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        if (h) made_.push_back(h);
        return h;
    }
    std::vector<HWND> made_;
};

TEST_F(Windows, ClassesRegisterOnceAndMustExist) {
    WNDCLASS wc{};
    wc.lpfnWndProc = logging_proc;
    wc.lpszClassName = "zrmunitWINDOW";  // names compare without regard to case
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    EXPECT_EQ(CreateWindow("NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    HWND h = make();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(UnregisterClass("ZrmUnitWindow", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    char name[8];
    // The size counts the terminator, so 8 bytes leave room for 7 characters of the name.
    EXPECT_EQ(GetClassName(h, name, sizeof name), 7);  // truncated like Windows
    EXPECT_STREQ(name, "ZrmUnit");
    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(nullptr, "ZRMUNITWINDOW", &info));
    EXPECT_EQ(info.cbWndExtra, 16);
    EXPECT_EQ(info.lpfnWndProc, &logging_proc);
}

TEST_F(Windows, CreationSendsItsMessagesAndCanBeRefused) {
    Log log;
    t_log = &log;
    // WS_VISIBLE is what adds the WM_SHOWWINDOW at the end of the expected log.
    HWND h = make("shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(log, (Log{{h, WM_NCCREATE}, {h, WM_CREATE}, {h, WM_SIZE}, {h, WM_MOVE}, {h, WM_SHOWWINDOW}}));
    EXPECT_TRUE(IsWindowVisible(h));

    log.clear();
    t_create_result = -1;
    EXPECT_EQ(make("refused"), nullptr);
    ASSERT_GE(log.size(), 3u);
    // The refused call returned null, so the handle the window had for a moment can only be read
    // from the log.
    HWND gone = log[0].first;
    EXPECT_EQ(log.back(), (std::pair<HWND, UINT>{gone, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(gone));

    // WM_CREATE would accept again, so the refusal below can come only from WM_NCCREATE.
    t_create_result = 0;
    t_nccreate_result = FALSE;
    EXPECT_EQ(make("refused too"), nullptr);
}

// The tree is top with children a and b, a1 under a, and a pop-up owned by top. WM_DESTROY runs
// from parent to child, WM_NCDESTROY from child to parent, and the owned pop-up goes before its
// owner in both.
TEST_F(Windows, DestroyGoesParentFirstThenFinalisesChildrenFirst) {
    HWND top = make("top");
    HWND a = make("a", WS_CHILD, top, 1);
    HWND b = make("b", WS_CHILD, top, 2);
    HWND a1 = make("a1", WS_CHILD, a, 3);
    HWND popup = make("owned", WS_POPUP, a);  // owned by a's top-level window
    ASSERT_TRUE(top && a && b && a1 && popup);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    EXPECT_EQ(GetParent(popup), top);  // a pop-up's parent is its owner

    Log log;
    t_log = &log;
    ASSERT_TRUE(DestroyWindow(top));
    // Split into two lists, so each order is checked by itself and not how the two kinds
    // interleave.
    Log destroys, finals;
    for (auto& e : log) {
        if (e.second == WM_DESTROY) destroys.push_back(e);
        if (e.second == WM_NCDESTROY) finals.push_back(e);
    }
    EXPECT_EQ(destroys, (Log{{popup, WM_DESTROY}, {top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY}, {b, WM_DESTROY}}));
    EXPECT_EQ(finals, (Log{{popup, WM_NCDESTROY}, {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    for (HWND h : {top, a, b, a1, popup}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, TextsAreWindows1252BytesAndFoundWithoutRegardToCase) {
    // Each accented letter is one byte, so the title has 8 bytes for its 8 characters; in UTF-8 it
    // would have 10.
    HWND h = make("Caf\xE9 K\xF8l");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowTextLength(h), 8);
    // Room for three characters and the terminator.
    char buf[4];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Caf");
    // C9 and D8 are the capitals of E9 and F8 in this code page, so case folding has to go beyond
    // ASCII.
    EXPECT_EQ(FindWindow("zrmunitwindow", "CAF\xC9 k\xD8L"), h);
    EXPECT_EQ(FindWindow(nullptr, "Caf\xE9 K\xF8l"), h);
    EXPECT_EQ(FindWindow("ZrmUnitWindow", "Cafe"), nullptr);

    ASSERT_TRUE(SetWindowText(h, "Renamed"));
    char all[32];
    EXPECT_EQ(GetWindowText(h, all, sizeof all), 7);
    EXPECT_STREQ(all, "Renamed");
    EXPECT_EQ(FindWindow(nullptr, "renamed"), h);
    EXPECT_EQ(FindWindow(nullptr, "Caf\xE9 K\xF8l"), nullptr);
}

LRESULT CALLBACK sub_proc(HWND h, UINT m, WPARAM wp, LPARAM lp);
// Has to hold the replaced procedure before sub_proc sees a message it does not answer itself,
// since it is called for all of those.
LONG_PTR g_prev_proc = 0;
// Answers one message with a number that logging_proc would not give, so a test can tell which of
// the two procedures ran.
LRESULT CALLBACK sub_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 1) return 4242;
    return CallWindowProc(reinterpret_cast<WNDPROC>(g_prev_proc), h, m, wp, lp);
}

TEST_F(Windows, WindowLongsExtraBytesAndSubclassing) {
    HWND top = make("top");
    HWND child = make("child", WS_CHILD, top, 77);
    ASSERT_TRUE(top && child);
    EXPECT_EQ(GetWindowLong(child, GWL_ID), 77);
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    // WS_CAPTION is made of two bits (WS_BORDER and WS_DLGFRAME), so the masked value is compared
    // with the whole constant; a plain non-zero test would pass with just one of them.
    EXPECT_EQ(GetWindowLong(top, GWL_STYLE) & WS_CAPTION, WS_CAPTION);

    // Extra bytes: 16 of them, read and written in place, bounds checked.
    EXPECT_EQ(SetWindowLong(top, 0, 0x11223344), 0);
    // Offset 12 is the last one that fits: 12 + 4 = 16.
    EXPECT_EQ(SetWindowLong(top, 12, -5), 0);
    EXPECT_EQ(GetWindowLong(top, 0), 0x11223344);
    // The word at offset 0 is the low half of 0x11223344, as the bytes are stored lowest first.
    EXPECT_EQ(GetWindowWord(top, 0), 0x3344);
    EXPECT_EQ(GetWindowLong(top, 12), -5);
    // The old value covers offsets 8 to 15: the untouched zero at 8 is its low half and the -5
    // stored at 12, 0xFFFFFFFB, its high half.
    EXPECT_EQ(SetWindowLongPtr(top, 8, 0x0102030405060708LL), static_cast<LONG_PTR>(0xFFFFFFFB00000000ull));  // overlaps offset 12
    EXPECT_EQ(GetWindowLongPtr(top, 8), 0x0102030405060708LL);
    // A stored 0 and a failure return the same value, so only the last error tells them apart; it
    // is cleared first. Offset 13 would need 17 bytes, and so would the pointer-sized read at 9.
    SetLastError(0);
    EXPECT_EQ(GetWindowLong(top, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongPtr(top, 9), 0);

    SetWindowLongPtr(top, GWLP_USERDATA, 0x7777);
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 0x7777);

    // Pointer-sized subclassing.
    g_prev_proc = SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub_proc));
    EXPECT_EQ(g_prev_proc, reinterpret_cast<LONG_PTR>(logging_proc));
    EXPECT_EQ(SendMessage(top, WM_USER + 1, 0, 0), 4242);
    EXPECT_EQ(SendMessage(top, WM_USER, 41, 0), 42);  // passed on to the class procedure
    SetWindowLongPtr(top, GWLP_WNDPROC, g_prev_proc);

    // The 32-bit form: the value it hands out works with CallWindowProc and can be put back.
    LONG old32 = SetWindowLong(child, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(sub_proc)));
    // Widened with its sign and kept for sub_proc, which passes on what it does not handle.
    g_prev_proc = static_cast<LONG_PTR>(old32);
    // If the program is loaded above 2 GB the cast to LONG has cut the address of sub_proc, so the
    // message is sent only when the address fits. The checks on the old value hold in both cases.
    if (reinterpret_cast<uintptr_t>(&sub_proc) <= 0x7fffffffu) {
        EXPECT_EQ(SendMessage(child, WM_USER + 1, 0, 0), 4242);
    }
    EXPECT_EQ(CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(old32)), child, WM_USER, 1, 0), 2);
    // Putting the 32-bit value back has to restore the full pointer, which the next line reads in
    // its pointer-sized form.
    SetWindowLong(child, GWL_WNDPROC, old32);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(logging_proc));
}

TEST_F(Windows, TreeEnumerationAndLookup) {
    HWND top = make("top");
    HWND c1 = make("one", WS_CHILD, top, 1);
    HWND c2 = make("two", WS_CHILD, top, 2);
    HWND c11 = make("one-one", WS_CHILD, c1, 3);
    // A window under HWND_MESSAGE is not a top-level window: the checks below find it only when
    // that parent is named, and neither FindWindow nor EnumWindows meets it.
    HWND msgonly = make("message only", 0, HWND_MESSAGE);
    ASSERT_TRUE(top && c1 && c2 && c11 && msgonly);

    EXPECT_EQ(GetParent(c11), c1);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetAncestor(c11, GA_ROOT), top);
    EXPECT_TRUE(IsChild(top, c11));
    EXPECT_FALSE(IsChild(c2, c11));
    EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
    EXPECT_EQ(FindWindowEx(top, nullptr, "ZrmUnitWindow", nullptr), c1);
    // The second argument is the child to start after, so passing the last hit steps on to the
    // next match.
    EXPECT_EQ(FindWindowEx(top, c1, "ZrmUnitWindow", nullptr), c2);
    EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, "one-one"), nullptr);  // only direct children
    EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, nullptr, "message only"), msgonly);
    EXPECT_EQ(FindWindow(nullptr, "message only"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, "one"), nullptr);  // children are not top-level

    std::vector<HWND> seen;
    // Captures nothing, so it converts to the plain callback pointer; the vector travels through
    // LPARAM instead. Returning TRUE keeps the enumeration going.
    auto collect = [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    };
    EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&seen));
    // Each child is followed by its own children before its next sibling: c1, c11, c2.
    EXPECT_EQ(seen, (std::vector<HWND>{c1, c11, c2}));
    seen.clear();
    EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
    // An exact list, so it holds only while the session has no other top-level window.
    EXPECT_EQ(seen, (std::vector<HWND>{top}));

    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(c11, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());

    // Moving a child under another parent.
    EXPECT_EQ(SetParent(c11, c2), c1);
    EXPECT_EQ(GetParent(c11), c2);
    EXPECT_EQ(GetWindow(c1, GW_CHILD), nullptr);
}

TEST_F(Windows, VisibilityEnablingAndPlacementAsState) {
    HWND top = make("top", WS_OVERLAPPEDWINDOW);
    HWND child = make("child", WS_CHILD | WS_VISIBLE, top, 1);
    ASSERT_TRUE(top && child);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    // ShowWindow returns whether the window was visible before, not whether the call worked, so
    // FALSE is the right answer for the first show.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));  // was visible already

    Log log;
    t_log = &log;
    // The result is whether the window was disabled before the call, hence FALSE here and TRUE for
    // the call that enables it again.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));  // it was disabled
    EXPECT_EQ(log, (Log{{child, WM_ENABLE}, {child, WM_ENABLE}}));
    t_log = nullptr;

    RECT r;
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    ASSERT_TRUE(GetClientRect(top, &r));
    // A thick frame of 4 and a caption of 19.
    EXPECT_EQ(r.right, 300 - 8);
    EXPECT_EQ(r.bottom, 200 - 8 - 19);
    POINT p{0, 0};
    ASSERT_TRUE(ClientToScreen(child, &p));
    // Across: window 10, frame 4, child 10 gives 24. Down: window 20, frame 4, caption 19, child
    // 20 gives 63. The child has no border, so its client area starts at its own corner.
    EXPECT_EQ(p.x, 10 + 4 + 10);  // the child sits at (10, 20) in its parent's client area
    EXPECT_EQ(p.y, 20 + 4 + 19 + 20);
    ASSERT_TRUE(ScreenToClient(child, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    WINDOWPLACEMENT wp{};
    // The structure's size has to be filled in before the call; it stays set for
    // SetWindowPlacement further down.
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximised the placement still holds the normal rectangle, which is what a later
    // restore goes back to.
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    EXPECT_EQ(wp.rcNormalPosition.right, 310);
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    EXPECT_FALSE(IsZoomed(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);

    wp.showCmd = SW_SHOWNORMAL;
    // These are edges, not a size: the window becomes 100 x 50, which is why its right edge is 150
    // after the move to x = 50 below.
    wp.rcNormalPosition = RECT{5, 6, 105, 56};
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 56);

    // SWP_NOSIZE makes the two zeros after the position meaningless, so the size stays.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 150);
    ASSERT_TRUE(MoveWindow(top, 1, 2, 3, 4, TRUE));
    ASSERT_TRUE(GetWindowRect(top, &r));
    // MoveWindow takes a position and a size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 6);

    ASSERT_TRUE(SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    HWND later = make("later");
    EXPECT_EQ(GetTopWindow(nullptr), top);  // a topmost window stays above newer ones
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), later);
    ASSERT_TRUE(SetForegroundWindow(later));
    EXPECT_EQ(GetForegroundWindow(), later);
}

TEST_F(Windows, PeekTakesRangesAndQuitComesAfterPostedMessages) {
    HWND h = make();
    ASSERT_NE(h, nullptr);
    // The queue now gets WM_USER + 5, WM_USER + 1 and a thread message, in that order; the peeks
    // below take them out of order by filter.
    ASSERT_TRUE(PostMessage(h, WM_USER + 5, 1, 0));
    ASSERT_TRUE(PostMessage(h, WM_USER + 1, 2, 0));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 9, 3, 0));  // a thread message
    MSG m;
    // The range skips the older WM_USER + 5. PM_NOREMOVE leaves the message in the queue, so the
    // next peek finds it again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 1, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER + 1, WM_USER + 2, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.hwnd, nullptr);

    // Posted while WM_USER + 5 still waits. The quit is handed out only when no posted message is
    // left, so GetMessage returns that one first and then FALSE.
    PostQuitMessage(7);
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    // The quit is reported once and then gone.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// The halves are signed 16-bit numbers: x = -20 is packed as 0xFFEC and would read as 65516
// without the cast to short.
POINT pos_point(DWORD pos) { return POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))}; }
bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Each message carries where the pointer was when it was posted (the screen's
// mouse input: where it happened); GetMessagePos is the last retrieved one's,
// also while a later sent message is handled.
TEST_F(Windows, MessagesCarryThePointerAndGetMessagePosIsTheLastRetrieved) {
    HWND h = make();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(SetCursorPos(100, 50));
    ASSERT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    zrm::pointer_seen(POINT{300, 200});  // the screen: a right click there
    // The coordinates in lParam differ from the pointer's on purpose: pt has to be the pointer's
    // (300, 200), not (290, 180).
    ASSERT_TRUE(PostMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(290, 180)));
    zrm::pointer_seen(POINT{-20, 30});  // moved on, onto a screen left of the first
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 2, 0, 0));

    const struct {
        UINT message;
        POINT pt;
    } expected[] = {{WM_USER + 1, {100, 50}}, {WM_RBUTTONDOWN, {300, 200}}, {WM_USER + 2, {-20, 30}}};
    // Retrieval comes after all three pointer moves, so each message must have kept the position
    // from its posting; reading the current pointer would give (-20, 30) for all of them.
    for (const auto& e : expected) {
        MSG m{};
        ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), TRUE);
        EXPECT_EQ(m.message, e.message);
        EXPECT_TRUE(same(m.pt, e.pt)) << e.message << ": " << m.pt.x << "," << m.pt.y;
        EXPECT_TRUE(same(pos_point(GetMessagePos()), e.pt)) << e.message;
        // A sent message changes nothing.
        SendMessage(h, WM_USER, 0, 0);
        EXPECT_TRUE(same(pos_point(GetMessagePos()), e.pt)) << e.message;
    }
    // A message made by the queue (a timer) carries the pointer of its moment.
    zrm::pointer_seen(POINT{7, 8});
    // The pointer was moved to (7, 8) before the timer is set, so that is the position its message
    // has to carry.
    ASSERT_TRUE(SetTimer(h, 1, USER_TIMER_MINIMUM, nullptr));
    MSG m{};
    ASSERT_EQ(GetMessage(&m, h, WM_TIMER, WM_TIMER), TRUE);
    KillTimer(h, 1);
    EXPECT_TRUE(same(m.pt, POINT{7, 8}));
    EXPECT_TRUE(same(pos_point(GetMessagePos()), POINT{7, 8}));
}

// Local to the thread, so it also shows where the procedure ran: a click handled on the driver's
// thread would leave the test thread's list empty.
thread_local std::vector<std::pair<UINT, POINT>> t_clicks;
// Asks for the position while the click is being handled, which is when a control would use it.
LRESULT CALLBACK click_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) t_clicks.push_back({m, pos_point(GetMessagePos())});
    return DefWindowProc(h, m, wp, lp);
}

// A click the driver (or the screen) gives a control straight away is seen as
// one that came through the queue: during its handling and after, from the
// window's own thread even when another thread drives it.
TEST_F(Windows, ADriversClickLeavesItsPositionForGetMessagePos) {
    HWND top = make();
    HWND child = make("c", WS_CHILD | WS_VISIBLE, top);
    ASSERT_NE(child, nullptr);
    // Replaces the class procedure outright: click_proc goes on to DefWindowProc and not to
    // logging_proc.
    SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(click_proc));
    POINT screen{5, 6};
    // The driver takes client coordinates while GetMessagePos gives screen ones, so the expected
    // point has to be converted.
    ClientToScreen(child, &screen);
    t_clicks.clear();
    zrm::driver::mouse_input(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    zrm::driver::mouse_input(child, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    ASSERT_EQ(t_clicks.size(), 2u);
    for (auto& [msg, at] : t_clicks) EXPECT_TRUE(same(at, screen)) << msg << ": " << at.x << "," << at.y;
    EXPECT_TRUE(same(pos_point(GetMessagePos()), screen));
    // The pointer is where the click was: a message posted now carries it.
    ASSERT_TRUE(PostMessage(top, WM_USER + 3, 0, 0));
    MSG m{};
    // Read from top, not from the child that was clicked: the position belongs to the pointer and
    // not to one window.
    ASSERT_TRUE(PeekMessage(&m, top, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_TRUE(same(m.pt, screen));

    // Driven from another thread: the window's thread has the position.
    t_clicks.clear();
    std::atomic<bool> done{false};
    std::thread driver([&] {
        zrm::driver::mouse_input(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, 1));
        done = true;
    });
    // Bounds the wait, so a click that is not delivered does not keep this loop going for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        MSG any;
        // The driver waits until this thread handles its click. Peeking lets that happen even
        // though PM_NOREMOVE takes nothing out of the queue.
        PeekMessage(&any, nullptr, 0, 0, PM_NOREMOVE);  // serves the sent work
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    driver.join();
    ASSERT_TRUE(done) << "the driver's thread never got its click delivered";
    POINT other{9, 1};
    ClientToScreen(child, &other);
    ASSERT_EQ(t_clicks.size(), 1u);
    EXPECT_TRUE(same(t_clicks[0].second, other));
    EXPECT_TRUE(same(pos_point(GetMessagePos()), other));
}

TEST_F(Windows, BadTargetsAndSyncOnlyMessagesFail) {
    HWND h = make();
    COPYDATASTRUCT cds{1, 0, nullptr};
    // The structure and its data belong to the sender and are only good during the call, so this
    // message can be sent but not posted.
    EXPECT_FALSE(PostMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    HWND none = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xfff0));
    EXPECT_FALSE(PostMessage(none, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // SendMessage returns 0 for a failure and for a handler that answers 0, so the last error has
    // to be cleared and then checked.
    SetLastError(0);
    EXPECT_EQ(SendMessage(none, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(none));
    EXPECT_FALSE(PostThreadMessage(0x7ffffff0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

std::atomic<int> g_timer_calls{0};
// Runs from DispatchMessage when the thread timer's WM_TIMER is dispatched, so it counts only
// while the loop turns.
void CALLBACK count_timer(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_calls; }
void CALLBACK not_a_timer(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a forged timer message ran code"; }

TEST_F(Windows, TimersFireAsMessagesAndProcedures) {
    HWND h = make();
    ASSERT_EQ(SetTimer(h, 5, 10, nullptr), 5u);
    // Without a window the id passed in is not used; the returned one is needed for KillTimer.
    UINT_PTR thread_timer = SetTimer(nullptr, 0, 10, count_timer);
    ASSERT_NE(thread_timer, 0u);
    int window_ticks = 0;
    g_timer_calls = 0;
    MSG m;
    auto start = std::chrono::steady_clock::now();
    // Waits for three ticks of each kind but gives up after five seconds. GetMessage itself has no
    // limit; the running timers are what wakes it.
    while ((window_ticks < 3 || g_timer_calls < 3) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        if (m.message == WM_TIMER && m.hwnd == h) {
            EXPECT_EQ(m.wParam, 5u);
            ++window_ticks;
        }
        DispatchMessage(&m);
    }
    EXPECT_GE(window_ticks, 3);
    EXPECT_GE(g_timer_calls.load(), 3);
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    EXPECT_TRUE(KillTimer(nullptr, thread_timer));
    // Three periods of 10 ms, long enough for a timer that was still alive to show a tick.
    Sleep(30);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

    // A posted WM_TIMER carrying a procedure that no timer set is not called.
    PostMessage(h, WM_TIMER, 9, reinterpret_cast<LPARAM>(not_a_timer));
    ASSERT_TRUE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessage(&m);

    // A destroyed window's timers go with it.
    SetTimer(h, 6, 10, nullptr);
    DestroyWindow(h);
    Sleep(30);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// ---- socket events as messages ----

constexpr UINT kSocketMsg = WM_USER + 40;
// Filled by socket_proc on the window's thread. empty_reads counts notices for which recv did not
// yield a byte, so it has to stay 0; socket is the wParam of the last notice.
struct SocketLog {
    std::string read;
    int reads = 0, closes = 0, empty_reads = 0;
    WPARAM socket = 0;
};
// Null unless a test is listening; notices then fall through to DefWindowProc.
SocketLog* g_socket_log = nullptr;

// Takes one byte per read notice, as a window that reads little at a time,
// and gives itself other work each time.
LRESULT CALLBACK socket_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kSocketMsg && g_socket_log) {
        g_socket_log->socket = wp;
        // The low word of lParam is the event, the high word an error code.
        if (WSAGETSELECTEVENT(lp) == FD_READ) {
            ++g_socket_log->reads;
            PostMessage(h, WM_USER + 42, 0, 0);  // other work between the notices
            char c;
            if (recv(static_cast<int>(wp), &c, 1, 0) == 1) g_socket_log->read += c;
            else ++g_socket_log->empty_reads;
        } else if (WSAGETSELECTEVENT(lp) == FD_CLOSE) {
            ++g_socket_log->closes;
        }
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

TEST_F(Windows, SocketEventsComeAsMessagesOneAtATimeAndTheCloseOnce) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = socket_proc;
    wc.lpszClassName = "ZrmSocketWindow";
    UnregisterClass("ZrmSocketWindow", nullptr);
    ASSERT_NE(RegisterClassEx(&wc), 0);
    HWND h = CreateWindowEx(0, "ZrmSocketWindow", "s", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(ls, 1), 0);
    // The address was bound with port 0, which lets the system pick a free one; it has to be read
    // back before the peer can connect.
    socklen_t len = sizeof a;
    getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
    int peer = socket(AF_INET, SOCK_STREAM, 0);
    // One thread can do both ends, since the connection completes in the listen backlog before
    // accept is called.
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int s = accept(ls, nullptr, nullptr);
    ASSERT_GE(s, 0);
    SocketLog log;
    g_socket_log = &log;
    ASSERT_EQ(WSAAsyncSelect(s, h, kSocketMsg, FD_READ | FD_CLOSE), 0);
    // Without these ticks a missing notice would leave the loop blocked in GetMessage and the
    // five-second check would not be reached.
    SetTimer(h, 1, 50, nullptr);  // the loop looks at its deadline now and then
    // Runs the message loop until done holds. On a time-out it records a failure and returns, so
    // the test goes on to its later checks.
    auto serve_until = [&](const std::function<bool()>& done, const char* what) {
        auto start = std::chrono::steady_clock::now();
        MSG m;
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                ADD_FAILURE() << "waited 5 s for " << what;
                return;
            }
            ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
            DispatchMessage(&m);
        }
    };
    // Three bytes in one segment: a notice for each byte the window left,
    // and none while a notice is out.
    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    serve_until([&] { return log.read.size() == 3; }, "three bytes");
    EXPECT_EQ(log.read, "abc");
    EXPECT_EQ(log.socket, static_cast<WPARAM>(s));
    ASSERT_EQ(send(peer, "d", 1, 0), 1);
    serve_until([&] { return log.read.size() == 4; }, "the fourth byte");
    // The peer sends its last byte and closes: the byte is read before the close.
    ASSERT_EQ(send(peer, "e", 1, 0), 1);
    close(peer);
    serve_until([&] { return log.closes > 0; }, "the close");
    EXPECT_EQ(log.read, "abcde");
    // One notice for each of the five bytes: none lost, none doubled.
    EXPECT_EQ(log.reads, 5);
    EXPECT_EQ(log.empty_reads, 0);
    // The close comes once; a post after it finds no further notice before it.
    PostMessage(h, WM_USER + 41, 0, 0);
    MSG m;
    bool marker = false;
    // Messages are handled up to and including the marker, so a second close queued ahead of it
    // would have been counted.
    while (!marker && GetMessage(&m, nullptr, 0, 0)) {
        marker = m.message == WM_USER + 41;
        DispatchMessage(&m);
    }
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.empty_reads, 0);
    // An event mask of 0 ends the notices for the socket.
    EXPECT_EQ(WSAAsyncSelect(s, h, 0, 0), 0);
    EXPECT_EQ(WSAAsyncSelect(s, nullptr, kSocketMsg, FD_READ), SOCKET_ERROR);
    // The log is a local of this test, so the pointer is cleared before it goes out of scope.
    g_socket_log = nullptr;
    KillTimer(h, 1);
    // This window was not made through make, so TearDown does not know it.
    DestroyWindow(h);
    close(s);
    close(ls);
}

// ---- other threads of the process ----

std::atomic<DWORD> g_handler_thread{0};
std::atomic<BOOL> g_in_send{FALSE};
LRESULT CALLBACK cross_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_USER + 1:
            g_handler_thread = GetCurrentThreadId();
            // True only while handling a message that another thread sent.
            g_in_send = InSendMessage();
            return 99;
        case WM_USER + 2:  // answer early, then keep working
            // Releases the sender with 1234 at once; the 0 returned later no longer reaches it.
            ReplyMessage(1234);
            Sleep(300);
            return 0;
        case WM_USER + 3:  // ping back to the window in wParam while handling
            // Each window names itself as the next peer. Depth 0 answers 1 and every level adds 1,
            // so depth 200 comes back as 201.
            return lp <= 0 ? 1 : SendMessage(reinterpret_cast<HWND>(wp), WM_USER + 3, reinterpret_cast<WPARAM>(h), lp - 1) + 1;
        default:
            return DefWindowProc(h, m, wp, lp);
    }
}

// Adds a window that belongs to the test's thread, main_, for other threads to send to. Their
// SendMessage returns only when this thread serves its messages, so a test has to pump before it
// joins a sender.
class Threads : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = cross_proc;
        wc.lpszClassName = "ZrmCrossThread";
        UnregisterClass("ZrmCrossThread", nullptr);
        ASSERT_NE(RegisterClass(&wc), 0);
        main_ = CreateWindow("ZrmCrossThread", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        // Hands the window over to Windows::TearDown.
        made_.push_back(main_);
    }
    void TearDown() override {
        // The base goes first because it destroys main_; the class cannot be unregistered while
        // that window lives.
        Windows::TearDown();
        UnregisterClass("ZrmCrossThread", nullptr);
    }
    // Runs the message loop of this thread until done.
    void pump_until(const std::atomic<bool>& done) {
        MSG m;
        while (!done) {
            // Peeks instead of waiting in GetMessage: done is set by another thread that posts
            // nothing, so a blocked loop might not wake to see it. The peek also serves messages
            // sent from other threads.
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&m);
            } else {
                Sleep(1);
            }
        }
    }
    HWND main_ = nullptr;
};

TEST_F(Threads, PostsFromAnotherThreadArriveInOrder) {
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i) PostMessage(main_, WM_USER + 7, static_cast<WPARAM>(i), 0);
    });
    MSG m;
    // Reads while the other thread is still posting, so the order is checked on a queue that fills
    // and empties at once. GetMessage waits whenever it runs dry.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        ASSERT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
        ASSERT_EQ(m.wParam, static_cast<WPARAM>(i));
    }
    t.join();
}

TEST_F(Threads, SentMessagesRunOnTheOwningThread) {
    std::atomic<bool> done{false};
    LRESULT r = 0, early = 0;
    std::thread t([&] {
        r = SendMessage(main_, WM_USER + 1, 0, 0);
        auto start = std::chrono::steady_clock::now();
        // The handler sleeps 300 ms after ReplyMessage, so returning in less than 250 ms shows
        // that the reply, and not the handler's end, released the sender.
        early = SendMessage(main_, WM_USER + 2, 0, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
        done = true;
    });
    pump_until(done);
    // r and early are plain variables written by the other thread; they may be read only after the
    // join.
    t.join();
    EXPECT_EQ(r, 99);
    EXPECT_EQ(g_handler_thread.load(), GetCurrentThreadId());
    EXPECT_TRUE(g_in_send.load());
    EXPECT_EQ(early, 1234);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(Threads, ReentrantSendsBetweenThreadsDoNotDeadlock) {
    std::atomic<bool> done{false};
    LRESULT r = 0;
    std::thread t([&] {
        // Created on this thread and so owned by it: the two windows have different owners and
        // every hop crosses threads.
        HWND other = CreateWindow("ZrmCrossThread", "other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // 201 handlers nest, 101 on the main thread and 100 on this one. Each thread sits in its
        // own SendMessage and must still serve what comes in, or both would wait for good.
        r = SendMessage(main_, WM_USER + 3, reinterpret_cast<WPARAM>(other), 200);
        // Only the thread that made a window can destroy it, so this has to happen before the
        // thread ends.
        DestroyWindow(other);
        done = true;
    });
    pump_until(done);
    t.join();
    EXPECT_EQ(r, 201);
}

TEST_F(Threads, WorkRunsOnTheThreadThatOwnsTheWindow) {
    // At once on the window's own thread.
    DWORD ran_on = 0;
    // The work has already run when the call returns, so ran_on can be checked on the next line.
    EXPECT_TRUE(zrm::run_on_window_thread(main_, [&] { ran_on = GetCurrentThreadId(); }));
    EXPECT_EQ(ran_on, GetCurrentThreadId());

    // On the owner's thread, which may send back to the waiting caller meanwhile.
    std::atomic<bool> done{false};
    DWORD caller = GetCurrentThreadId(), owner = 0;
    LRESULT back = 0;
    bool ok = false;
    // Three threads take part: the test's owns main_, this one owns other, and asker hands over
    // the work. Both owners pump, because the work runs here and sends on to main_ while asker
    // waits.
    std::thread t([&] {
        HWND other = CreateWindow("ZrmCrossThread", "other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        owner = GetCurrentThreadId();
        std::atomic<bool> asked{false};
        std::thread asker([&] {
            ok = zrm::run_on_window_thread(other, [&] {
                ran_on = GetCurrentThreadId();
                back = SendMessage(main_, WM_USER + 1, 0, 0);
            });
            asked = true;
        });
        // Without this loop the work for other would not run and asker would not come back.
        pump_until(asked);
        asker.join();
        DestroyWindow(other);
        // A window that is gone runs nothing.
        EXPECT_FALSE(zrm::run_on_window_thread(other, [&] { ran_on = 0; }));
        // Set last: the test's thread pumps until then and afterwards reads what this thread
        // wrote. Had the work for the dead window run, ran_on would be 0 and no longer equal
        // owner.
        done = true;
    });
    pump_until(done);
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(ran_on, owner);
    EXPECT_NE(owner, caller);
    EXPECT_EQ(back, 99);
}

TEST_F(Threads, AThreadThatEndsTakesItsWindowsAlong) {
    HWND left = nullptr;
    std::thread t([&] {
        // Deliberately not destroyed: the thread ends while its window still exists.
        left = CreateWindow("ZrmCrossThread", "left behind", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    });
    t.join();
    // A null handle would satisfy the checks below just as well, so creation has to be confirmed
    // first.
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(FindWindow(nullptr, "left behind"), nullptr);
    EXPECT_EQ(SendMessage(left, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Threads, SendMessageTimeoutGivesUpOnABusyThread) {
    // Starts at 5 so that the final check shows the time-out itself wrote 0.
    DWORD_PTR result = 5;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendMessageTimeout(main_, WM_USER + 1, 0, 0, SMTO_NORMAL, 100, &result), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
        // The call must use up its 100 ms and not fail at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        done = true;
    });
    while (!done) Sleep(5);  // not pumping: the window's thread hangs
    sender.join();
    EXPECT_EQ(result, 0u);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);  // the late message is still handled
}

TEST_F(Windows, RegisteredMessagesAreSessionWideNumbers) {
    UINT a = RegisterWindowMessage("ZRM_TEST_MESSAGE");
    // Registered messages lie in 0xC000 to 0xFFFF, clear of the system's numbers and the WM_USER
    // range.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // The same name in other case gives the same number.
    EXPECT_EQ(RegisterWindowMessage("zrm_test_message"), a);
    EXPECT_NE(RegisterWindowMessage("ZRM_OTHER_MESSAGE"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(Windows, LiveHandlesStayUniqueInTheirLow16Bits) {
    // Two threads create and destroy 100 000 windows between them, 40 alive at a time.
    std::mutex mu;
    // Handles alive on either thread, guarded by mu. The window lists themselves stay per thread,
    // because a window has to be destroyed by the thread that made it.
    std::set<uintptr_t> live;
    std::atomic<int> bad{0};
    auto run = [&](int cycles) {
        std::vector<HWND> mine;
        uintptr_t last_freed = 0;
        for (int i = 0; i < cycles; ++i) {
            if (mine.size() >= 20) {
                // With 20 windows in the list this walks through its positions (i = 20 takes index
                // 0, i = 21 index 1 of the shortened and refilled list), so windows of different
                // ages are freed.
                HWND h = mine[static_cast<size_t>(i) % mine.size()];
                mine.erase(std::find(mine.begin(), mine.end(), h));
                {
                    std::lock_guard<std::mutex> lk(mu);
                    // Taken out before the window is destroyed. The other way round, the other
                    // thread could be given the freed handle while it was still listed here and
                    // count it as a duplicate.
                    live.erase(reinterpret_cast<uintptr_t>(h));
                }
                DestroyWindow(h);
                // Remembered to check that the very next window does not get the handle just
                // freed.
                last_freed = reinterpret_cast<uintptr_t>(h);
            }
            HWND h = CreateWindow("ZrmUnitWindow", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            auto v = reinterpret_cast<uintptr_t>(h);
            // The handle must lie in 1 to 0xfffe and equal its own low word, so that packing it
            // into 16 bits loses nothing.
            bool ok = h && v >= 1 && v <= 0xfffe && reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(v))) == h &&
                      v != last_freed;
            {
                std::lock_guard<std::mutex> lk(mu);
                // The insert stands on the left so that it runs even when ok is already false.
                ok = live.insert(v).second && ok;
            }
            // Counted across both threads and checked once at the end, instead of one report for
            // each window.
            if (!ok) ++bad;
            mine.push_back(h);
        }
        // Leaves no window behind, which the search for the class at the end relies on.
        for (HWND h : mine) DestroyWindow(h);
    };
    std::thread other(run, 50000);
    run(50000);
    other.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(FindWindow("ZrmUnitWindow", nullptr), nullptr);
}

}  // namespace

namespace {

// A screen of 1024 x 768 with a panel along its top 24 pixels.
struct SmallScreen : zrm::Presentation {
    // The panel leaves a work area 744 high (768 - 24), the number the metrics below are built
    // from. Returning true says that the rectangles were filled in.
    bool screen_geometry(RECT* screen, RECT* work) override {
        *screen = RECT{0, 0, 1024, 768};
        *work = RECT{0, 24, 1024, 768};
        return true;
    }
};

// The screen's size, work area and monitor follow the presentation (headless:
// 1920 x 1080, all of it work area); a maximised window fills the work area
// with its sizing border beyond it; top-level windows and dialogs that would
// leave the work area come into view inside it.
TEST_F(Windows, ScreenMetricsFollowThePresentationAndWindowsComeIntoViewInsideTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, zrm::kHeadlessScreenWidth);
    EXPECT_EQ(work.bottom, zrm::kHeadlessScreenHeight);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    SmallScreen small;
    // small is a local, so the former presentation has to be put back before the test returns.
    zrm::Presentation* before = zrm::set_presentation(&small);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 744 - GetSystemMetrics(SM_CYCAPTION));
    // The sizing border sticks out on both sides, hence twice the frame.
    EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 1024 + 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 744 + 2 * GetSystemMetrics(SM_CYFRAME));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 24);
    RECT desk{};
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(desk.right, 1024);
    EXPECT_EQ(desk.bottom, 768);

    HWND top = make("top", WS_OVERLAPPEDWINDOW);
    HMONITOR m = MonitorFromWindow(top, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, nullptr);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfo(m, &mi));
    EXPECT_EQ(mi.rcWork.top, 24);
    EXPECT_EQ(mi.rcMonitor.bottom, 768);
    // x = 5000 lies far right of a screen 1024 wide, so only the fallback to the primary monitor
    // finds one.
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 5}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 5}, MONITOR_DEFAULTTOPRIMARY), m);

    // Maximised: caption, menu and client area fill the work area.
    ShowWindow(top, SW_SHOWMAXIMIZED);
    RECT r{}, c{};
    GetWindowRect(top, &r);
    GetClientRect(top, &c);
    // The work area (0, 24, 1024, 768) grown by the frame of 4 on each side gives -4, 20, 1028 and
    // 772.
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 1028);
    EXPECT_EQ(r.bottom, 772);
    EXPECT_EQ(c.right, 1024);
    EXPECT_EQ(c.bottom, 744 - GetSystemMetrics(SM_CYCAPTION));

    // Placed off the screen while hidden, shown inside the work area with its size.
    HWND off = CreateWindowEx(0, "ZrmUnitWindow", "off", WS_OVERLAPPEDWINDOW, 900, 700, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    // Created directly for its position, so it is added by hand for TearDown to destroy.
    made_.push_back(off);
    ShowWindow(off, SW_SHOW);
    GetWindowRect(off, &r);
    // 900 + 300 would reach 1200, so the left edge moves back to 724; 700 + 200 would reach 900,
    // so the top becomes 568.
    EXPECT_EQ(r.left, 1024 - 300);
    EXPECT_EQ(r.top, 768 - 200);
    SetWindowPos(off, nullptr, -50, -50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // a visible window is moved as asked
    GetWindowRect(off, &r);
    EXPECT_EQ(r.left, -50);

    // Dialogs: centred in the work area, or kept inside it.
    zrm::DialogTemplate centred(1, "Centred", DS_CENTER | DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, {});
    HWND d = CreateDialogIndirectParam(nullptr, &centred, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_TRUE(d);
    GetWindowRect(d, &r);
    EXPECT_NEAR((r.left + r.right) / 2, 512, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (24 + 768) / 2, 1);
    DestroyWindow(d);
    // Starts beyond the lower right corner; it is pushed back just far enough for its edges to
    // meet those of the work area.
    zrm::DialogTemplate far(2, "Far", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 600, 700, 200, 100, {});
    d = CreateDialogIndirectParam(nullptr, &far, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_TRUE(d);
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
    DestroyWindow(d);
    zrm::set_presentation(before);
}

// A screen that keeps the pointer and the flashes it is given.
struct PointerScreen : SmallScreen {
    // Starts off the screen, so a position that was set can be told from the initial one.
    POINT at{-1, -1};
    std::vector<std::pair<HWND, bool>> flashed;
    bool set_cursor_position(POINT p) override {
        at = p;
        return true;
    }
    bool cursor_position(POINT* p) override {
        *p = at;
        return true;
    }
    // Keeps the calls in order with their flag, so a test can compare the whole sequence.
    void window_flashed(HWND h, bool invert) override { flashed.push_back({h, invert}); }
};

// Headless the pointer is where the program put it, kept on the screen; on a
// screen the pointer and the flashes are the screen's. A flash inverts the
// caption each time; without invert it is back to normal.
TEST_F(Windows, ThePointerAndFlashesAreStateHeadlessAndTheScreensOnOne) {
    POINT p{-1, -1};
    ASSERT_TRUE(SetCursorPos(300, 200));
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 200);
    // Each coordinate is limited on its own: -5 becomes 0 and 99999 the last row, 1079.
    ASSERT_TRUE(SetCursorPos(-5, 99999));
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, zrm::kHeadlessScreenHeight - 1);
    EXPECT_FALSE(GetCursorPos(nullptr));

    HWND w = make("flash", WS_OVERLAPPEDWINDOW);
    // The result is the state before the call. Two calls with TRUE invert the caption and turn it
    // back; the third inverts it again and FALSE clears it.
    EXPECT_FALSE(FlashWindow(w, TRUE));  // inactive before
    EXPECT_TRUE(zrm::flash_state(w).inverted);
    EXPECT_TRUE(FlashWindow(w, TRUE));  // drawn active by the last flash
    EXPECT_FALSE(zrm::flash_state(w).inverted);
    FlashWindow(w, TRUE);
    FlashWindow(w, FALSE);
    EXPECT_FALSE(zrm::flash_state(w).inverted);
    // The call with FALSE counts as well: three with TRUE and one without make four.
    EXPECT_EQ(zrm::flash_state(w).flashes, 4);
    EXPECT_EQ(zrm::flash_state(make("other", WS_OVERLAPPEDWINDOW)).flashes, 0);
    EXPECT_FALSE(FlashWindow(nullptr, TRUE));

    PointerScreen screen;
    zrm::Presentation* before = zrm::set_presentation(&screen);
    // The position is limited to the screen before the presentation gets it, so 1500 arrives as
    // 1023.
    ASSERT_TRUE(SetCursorPos(1500, 40));
    EXPECT_EQ(screen.at.x, 1023);  // on its screen
    EXPECT_EQ(screen.at.y, 40);
    // Changed behind the platform's back: GetCursorPos has to ask the screen and not return the
    // last position that was set.
    screen.at = POINT{7, 8};  // the user moved the mouse
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    FlashWindow(w, TRUE);
    FlashWindow(w, FALSE);
    // Holds just the two flashes made since this screen was installed; the four headless ones are
    // not replayed.
    EXPECT_EQ(screen.flashed, (std::vector<std::pair<HWND, bool>>{{w, true}, {w, false}}));
    zrm::set_presentation(before);
}

}  // namespace
