// Windows and message boxes of threads other than the GUI thread on a real
// (virtual) X screen.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "paint_bar.h"
#include "qtdesktop.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace {

using zrtest::Desktop;
using zrtest::g_session;

// Written on the worker thread and read on the GUI thread, hence atomic; -1 means no click yet.
std::atomic<LPARAM> g_clicked_at{-1};
std::atomic<int> g_paints{0};

// Runs on the thread that made the window. A click is kept and then ends that thread's message
// loop, since PostQuitMessage acts on the calling thread only.
LRESULT CALLBACK worker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT:
            ++g_paints;
            paint_bar(h, RGB(0, 0, 190), RECT{10, 10, 70, 40});
            return 0;
        case WM_LBUTTONUP:
            g_clicked_at = lp;
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// Runs the GUI thread's loop until `done` (or ten seconds pass).
void loop_until(const std::atomic<bool>& done) {
    MSG m;
    // The tick wakes GetMessage every 20 ms, so the flag and the clock are looked at again even
    // when no other message comes.
    UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    KillTimer(nullptr, tick);
}

// The GUI thread is the one that shows the first window.
HWND gui_window() {
    // Made on the first call and kept for later tests. Each test calls this before it starts its
    // worker, so that the worker's window is not the first one shown.
    static HWND main = [] {
        HWND w = CreateWindowEx(0, "STATIC", "GUI thread", WS_OVERLAPPED | WS_CAPTION, 20, 20, 120, 60, nullptr,
                                nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        return w;
    }();
    return main;
}

TEST_F(Desktop, WindowOfAWorkerThreadShowsItsPaintingAndTakesClicks) {
    ASSERT_NE(gui_window(), nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = worker_proc;
    wc.lpszClassName = "WorkerGauge";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(RegisterClass(&wc), 0);

    std::atomic<HWND> made{nullptr};
    std::atomic<bool> done{false};
    // A window's messages go to the thread that made it, and only that thread may destroy it.
    // Creation, loop and DestroyWindow therefore all stay in here.
    std::thread worker([&] {
        HWND w = CreateWindowEx(0, "WorkerGauge", "Worker gauge", WS_OVERLAPPED | WS_CAPTION, 400, 300, 160, 120,
                                nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        // Published only after ShowWindow, so whoever sees the handle has a window that was
        // already shown.
        made = w;
        MSG m;
        UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
        while (GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.wParam == bound) break;
            DispatchMessage(&m);
        }
        DestroyWindow(w);
        // Set last, so the GUI thread's loop runs on until the window is destroyed.
        done = true;
    });
    // Waits up to 500 times 5 ms, 2.5 seconds, without handling messages: the worker has to create
    // and show its window without the GUI thread's loop.
    for (int i = 0; i < 500 && !made.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    HWND w = made.load();
    ASSERT_NE(w, nullptr);

    // Its painting is on the screen, drawn by its own thread.
    std::string shot = g_session->root() + "/worker.png";
    ASSERT_TRUE(zrm::screenshot_png(w, shot));
    EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(40, 25), QColor(0, 0, 190));
    EXPECT_GT(g_paints.load(), 0);

    std::thread user([&] {
        if (!Desktop::on_screen("^Worker gauge$")) return;
        POINT p{25, 17};
        ClientToScreen(w, &p);
        Desktop::click_at(p);
    });
    // Handles the GUI thread's messages while the click makes its way to the worker.
    loop_until(done);
    user.join();
    worker.join();
    EXPECT_EQ(g_clicked_at.load(), MAKELPARAM(25, 17));

    // Destroyed at its thread's end, it leaves the screen.
    auto visible = [] {
        // Prints the ids of the visible windows with this title; empty output means that none is
        // left.
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^Worker gauge$'");
    };
    // Each round handles messages for about 30 ms before the screen is asked again, for at most
    // 100 rounds.
    for (int i = 0; i < 100 && !visible().empty(); ++i) {
        MSG m;
        UINT_PTR t = SetTimer(nullptr, 0, 30, nullptr);
        while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_TIMER) DispatchMessage(&m);
        KillTimer(nullptr, t);
    }
    EXPECT_EQ(visible(), "");
}

TEST_F(Desktop, MessageBoxOfAWorkerThreadIsOnTheScreenAndAnsweredByClick) {
    ASSERT_NE(gui_window(), nullptr);
    std::thread user;
    zrm::qtdesktop::set_box_listener([&](const std::string& caption, const std::vector<zrm::qtdesktop::BoxButton>& b) {
        EXPECT_EQ(caption, "Alarm");
        RECT no{};
        for (auto& x : b)
            if (x.id == IDNO) no = x.screen;
        // The rectangle is copied, as it ends with the listener's call while the thread goes on.
        user = std::thread([no] {
            Desktop::on_screen("^Alarm$");
            Desktop::click_at(POINT{(no.left + no.right) / 2, (no.top + no.bottom) / 2});
        });
    });
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = MessageBox(nullptr, "Defrost now?", "Alarm", MB_YESNO);
        done = true;
    });
    // MessageBox holds the worker, not this thread, which keeps handling messages until the answer
    // is in.
    loop_until(done);
    worker.join();
    if (user.joinable()) user.join();
    // Removed only after both threads are joined and before the locals it refers to go out of
    // scope.
    zrm::qtdesktop::set_box_listener(nullptr);
    EXPECT_EQ(answer.load(), IDNO);
}

}  // namespace
