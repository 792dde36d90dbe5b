// Top-level windows on a real (virtual) X screen: those of threads other
// than the GUI thread, their message boxes, owned windows and sizes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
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

std::atomic<LPARAM> g_clicked_at{-1};
std::atomic<int> g_paints{0};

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
    UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    KillTimer(nullptr, tick);
}

// The GUI thread is the one that shows the first window.
HWND gui_window() {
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
    std::thread worker([&] {
        HWND w = CreateWindowEx(0, "WorkerGauge", "Worker gauge", WS_OVERLAPPED | WS_CAPTION, 400, 300, 160, 120,
                                nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        made = w;
        MSG m;
        UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
        while (GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.wParam == bound) break;
            DispatchMessage(&m);
        }
        DestroyWindow(w);
        done = true;
    });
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
    loop_until(done);
    user.join();
    worker.join();
    EXPECT_EQ(g_clicked_at.load(), MAKELPARAM(25, 17));

    // Destroyed at its thread's end, it leaves the screen.
    auto visible = [] {
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^Worker gauge$'");
    };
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
    loop_until(done);
    worker.join();
    if (user.joinable()) user.join();
    zrm::qtdesktop::set_box_listener(nullptr);
    EXPECT_EQ(answer.load(), IDNO);
}

// ---- owned windows and sizes ----

QWindow* shown_as(const char* title) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->title() == QString::fromUtf8(title) && w->isVisible()) return w;
    return nullptr;
}

std::atomic<LPARAM> g_sized{-1};

LRESULT CALLBACK frame_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE) g_sized = lp;
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, OwnedWindowStaysAboveItsOwnerAndASizingBorderTakesTheUsersSize) {
    WNDCLASS wc{};
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = "DesktopFrame";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND frame = CreateWindowEx(0, "DesktopFrame", "Overview", WS_OVERLAPPEDWINDOW, 100, 120, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    HWND owned = CreateWindowEx(0, "DesktopFrame", "Owned", WS_POPUP | WS_CAPTION, 150, 150, 120, 80, frame, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(frame && owned);
    ShowWindow(frame, SW_SHOW);
    ShowWindow(owned, SW_SHOW);
    std::string dir = g_session->root();
    ASSERT_TRUE(zrm::screenshot_png(owned, dir + "/owned.png"));
    QWindow *a = shown_as("Overview"), *b = shown_as("Owned");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->transientParent(), a);

    // The user drags the frame to another size: the model's client area follows, with WM_SIZE.
    g_sized = -1;
    std::thread user([] { Desktop::on_screen("^Overview$", "windowsize --sync 340 230"); });
    MSG m;
    UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
    for (int ticks = 0; ticks < 250 && g_sized.load() != MAKELPARAM(340, 230) && GetMessage(&m, nullptr, 0, 0);) {
        DispatchMessage(&m);
        if (m.message == WM_TIMER) ++ticks;
    }
    KillTimer(nullptr, tick);
    user.join();
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 340);
    EXPECT_EQ(client.bottom, 230);
    EXPECT_EQ(g_sized.load(), MAKELPARAM(340, 230));
    DestroyWindow(owned);
    DestroyWindow(frame);
}

}  // namespace
