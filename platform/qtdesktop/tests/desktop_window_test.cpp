// Top-level windows on a real (virtual) X screen: those of threads other
// than the GUI thread, their message boxes, owned windows and sizes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "paint_bar.h"
#include "qtdesktop.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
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

bool register_class(const char* name, WNDPROC proc, HBRUSH background = nullptr) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    return RegisterClass(&wc) != 0;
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
    ASSERT_TRUE(register_class("WorkerGauge", worker_proc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));

    std::atomic<HWND> made{nullptr};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HWND w = CreateWindowEx(0, "WorkerGauge", "Worker gauge", WS_OVERLAPPED | WS_CAPTION, 400, 300, 160, 120,
                                nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        made = w;
        zrtest::message_loop();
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
    zrtest::loop_until(nullptr, [&] { return done.load(); });
    user.join();
    worker.join();
    EXPECT_EQ(g_clicked_at.load(), MAKELPARAM(25, 17));

    // Destroyed at its thread's end, it leaves the screen.
    auto visible = [] {
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^Worker gauge$'");
    };
    zrtest::loop_until(nullptr, [&] { return visible().empty(); });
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
    zrtest::loop_until(nullptr, [&] { return done.load(); });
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
    ASSERT_TRUE(register_class("DesktopFrame", frame_proc));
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
    zrtest::loop_until(nullptr, [] { return g_sized.load() == MAKELPARAM(340, 230); });
    user.join();
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 340);
    EXPECT_EQ(client.bottom, 230);
    EXPECT_EQ(g_sized.load(), MAKELPARAM(340, 230));
    DestroyWindow(owned);
    DestroyWindow(frame);
}

// The place of a window's client area among the screen's top-level windows
// (the root's children, bottom first); -1 when the screen shows none there.
int stack_place(HWND h) {
    const RECT client = zrtest::client_on_screen(h);
    const std::vector<zrtest::StackedWindow> all = zrtest::stacked_windows(zrtest::g_x->display());
    for (size_t i = 0; i < all.size(); ++i)
        if (zrtest::same_rect(all[i].at, client)) return static_cast<int>(i);
    return -1;
}

// A window owned by a topmost window is above it on the screen, and topmost
// as well: a plain window brought to the front later stays under both. It
// holds for a window shown over its owner and for a modal dialog's road.
TEST_F(Desktop, WindowOwnedByATopmostWindowIsTopmostToo) {
    ASSERT_TRUE(register_class("DesktopTopmost", frame_proc));
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal dialog" : "owned window");
        HWND frame = CreateWindowEx(WS_EX_TOPMOST, "DesktopTopmost", "Selection", WS_POPUP | WS_CAPTION, 100, 120,
                                    300, 200, nullptr, nullptr, nullptr, nullptr);
        HWND plain = CreateWindowEx(0, "DesktopTopmost", "Plain", WS_POPUP | WS_CAPTION, 80, 100, 400, 300, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_TRUE(frame && plain);
        ShowWindow(frame, SW_SHOW);
        ASSERT_TRUE(zrm::screenshot_png(frame, g_session->root() + "/selection.png"));
        // Below the owner, over it, and over it once a plain window came to the front.
        std::vector<int> owner_at, owned_at, plain_at;
        const auto look = [&](HWND owned) {
            if (!zrtest::loop_until(nullptr, [&] { return stack_place(owned) > stack_place(frame); }, 3000))
                ADD_FAILURE() << "the owned window lies under its topmost owner on the screen";
            ShowWindow(plain, SW_SHOW);
            SetForegroundWindow(plain);
            zrtest::loop_until(nullptr, [&] {
                const int p = stack_place(plain);
                return p >= 0 && stack_place(frame) > p && stack_place(owned) > stack_place(frame);
            }, 3000);
            owner_at.push_back(stack_place(frame));
            owned_at.push_back(stack_place(owned));
            plain_at.push_back(stack_place(plain));
        };
        if (!modal) {
            HWND owned = CreateWindowEx(0, "DesktopTopmost", "Export", WS_POPUP | WS_CAPTION, 150, 150, 120, 80, frame,
                                        nullptr, nullptr, nullptr);
            ShowWindow(owned, SW_SHOW);
            ASSERT_TRUE(zrm::screenshot_png(owned, g_session->root() + "/export.png"));
            look(owned);
            DestroyWindow(owned);
        } else {
            DLGTEMPLATE t(4, "Report views", WS_POPUP | WS_CAPTION, 0, 60, 60, 100, 50,
                          {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 30, 20, 40, 14}});
            std::function<void(HWND)> in_dialog = look;
            DialogBoxIndirectParam(nullptr, &t, frame, [](HWND dlg, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
                if (msg == WM_INITDIALOG) {
                    SetWindowLongPtr(dlg, DWLP_USER, lp);
                    PostMessage(dlg, WM_APP, 0, 0);  // looked at from the dialog's own loop, once it is shown
                    return TRUE;
                }
                if (msg != WM_APP) return FALSE;
                (*reinterpret_cast<std::function<void(HWND)>*>(GetWindowLongPtr(dlg, DWLP_USER)))(dlg);
                EndDialog(dlg, 1);
                return TRUE;
            }, reinterpret_cast<LPARAM>(&in_dialog));
        }
        ASSERT_EQ(owned_at.size(), 1u);
        EXPECT_GE(owner_at[0], 0);
        EXPECT_GT(owned_at[0], owner_at[0]) << "the owned window went under its owner";
        EXPECT_GT(owner_at[0], plain_at[0]) << "a plain window came over the topmost one";
        DestroyWindow(plain);
        DestroyWindow(frame);
    }
}

// ---- activation both ways ----

std::vector<std::pair<HWND, WPARAM>> g_activations;

LRESULT CALLBACK activation_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ACTIVATE) g_activations.emplace_back(h, wp);
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, WindowBroughtToTheFrontByTheProgramOrTheUserIsActiveOnBothSides) {
    ASSERT_TRUE(register_class("DesktopActivation", activation_proc));
    HWND alarms = CreateWindowEx(0, "DesktopActivation", "Alarm list", WS_OVERLAPPED | WS_CAPTION, 60, 500, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND plant = CreateWindowEx(0, "DesktopActivation", "Plant view", WS_OVERLAPPED | WS_CAPTION, 300, 500, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ShowWindow(alarms, SW_SHOW);
    ShowWindow(plant, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(plant, g_session->root() + "/plant.png"));
    auto focused = [] {
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool getwindowfocus getwindowname 2>/dev/null");
    };

    // The program brings the alarm list to the front: it has the screen's keyboard focus.
    SetForegroundWindow(alarms);
    zrtest::loop_until(nullptr, [&] { return focused() == "Alarm list\n"; });
    EXPECT_EQ(focused(), "Alarm list\n");

    // The user gives the plant view the focus: the model makes it the active window.
    g_activations.clear();
    std::thread user([] { Desktop::on_screen("^Plant view$", "windowfocus --sync"); });
    zrtest::loop_until(nullptr, [&] { return GetActiveWindow() == plant; });
    user.join();
    EXPECT_EQ(GetActiveWindow(), plant);
    EXPECT_EQ(g_activations, (std::vector<std::pair<HWND, WPARAM>>{{alarms, WA_INACTIVE}, {plant, WA_ACTIVE}}));
    DestroyWindow(plant);
    DestroyWindow(alarms);
}

// ---- a modal dialog over its disabled owner ----

std::atomic<int> g_owner_clicks{0};

LRESULT CALLBACK owner_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) ++g_owner_clicks;
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, ClickIntoTheDisabledOwnerBringsItsModalDialogForward) {
    ASSERT_TRUE(register_class("DesktopOwner", owner_proc));
    HWND main = CreateWindowEx(0, "DesktopOwner", "Cold rooms", WS_OVERLAPPED | WS_CAPTION, 600, 100, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    ShowWindow(main, SW_SHOW);
    DLGTEMPLATE t(4, "Defrost", WS_POPUP | WS_CAPTION, 0, 20, 20, 100, 50,
                  {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 30, 20, 40, 14}});
    std::atomic<HWND> dialog{nullptr};
    std::string focus_after;
    std::thread user([&] {
        if (!Desktop::on_screen("^Defrost$")) return;
        Desktop::on_screen("^Cold rooms$", "windowfocus --sync");
        POINT p{250, 150};
        ClientToScreen(main, &p);
        Desktop::click_at(p);
        for (int i = 0; i < 100; ++i) {
            focus_after = zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool getwindowfocus getwindowname");
            if (focus_after == "Defrost\n") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int i = 0; i < 200 && !dialog.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (HWND d = dialog.load()) {
            RECT r{};
            GetWindowRect(GetDlgItem(d, IDOK), &r);
            Desktop::click_at(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
    });
    INT_PTR r;
    {
        zrm::driver::OnDialog seen(4, [&](const zrm::driver::OpenedDialog& d) { dialog = d.dialog; });
        r = DialogBoxIndirectParam(nullptr, &t, main, [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
            if (msg == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(dlg, 3);
            return msg == WM_INITDIALOG || msg == WM_COMMAND;
        }, 0);
    }
    user.join();
    EXPECT_EQ(r, 3);
    EXPECT_EQ(focus_after, "Defrost\n");
    EXPECT_EQ(g_owner_clicks.load(), 0);
    DestroyWindow(main);
}

// ---- the stacking of windows without a window manager ----

// Whether the window's client area is on top at its middle on the screen.
bool on_top(HWND h) {
    const RECT client = zrtest::client_on_screen(h);
    const POINT mid{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    const RECT top = zrtest::top_window_at(zrtest::g_x->display(), mid);
    return zrtest::same_rect(top, client);
}

TEST_F(Desktop, AnOwnedWindowStaysAboveItsOwnerWhenTheOwnerIsBroughtToTheFront) {
    ASSERT_TRUE(register_class("DesktopStack", frame_proc));
    HWND main = CreateWindowEx(0, "DesktopStack", "Log selection", WS_OVERLAPPEDWINDOW, 100, 100, 500, 350, nullptr,
                               nullptr, nullptr, nullptr);
    HWND owned = CreateWindowEx(0, "DesktopStack", "Export", WS_POPUP | WS_CAPTION, 200, 180, 200, 120, main, nullptr,
                                nullptr, nullptr);
    HWND other = CreateWindowEx(0, "DesktopStack", "Alarm view", WS_OVERLAPPEDWINDOW, 150, 150, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && owned && other);
    ShowWindow(main, SW_SHOW);
    ShowWindow(owned, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(owned, g_session->root() + "/stack_owned.png"));
    ShowWindow(other, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(other, g_session->root() + "/stack_other.png"));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return on_top(other); }, 5000)) << "a window shown last is not on top";
    // The owner comes to the front: its owned window with it, above it.
    SetForegroundWindow(main);
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return on_top(owned); }, 5000)) << "the owned window lies under another";
    EXPECT_FALSE(on_top(other));
    DestroyWindow(other);
    DestroyWindow(owned);
    DestroyWindow(main);
}

// A program started from another one (as the main menu starts its programs)
// comes up in front of it, with the keyboard.
TEST_F(Desktop, TheFirstWindowOfAStartedProgramComesUpInFrontOfItsStarter) {
    ASSERT_TRUE(register_class("DesktopStarter", frame_proc));
    HWND menu = CreateWindowEx(0, "DesktopStarter", "Main menu", WS_OVERLAPPEDWINDOW, 80, 80, 700, 500, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(menu, nullptr);
    ShowWindow(menu, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(menu, g_session->root() + "/starter.png"));
    ASSERT_TRUE(on_screen("^Main menu$", "windowfocus --sync"));
    const std::string line = std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer --window \"Print log data\" 200 200 300 200";
    ASSERT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
    HWND started = nullptr;
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        started = FindWindow("PeerWindow", "Print log data");
        return started && IsWindowVisible(started) && on_top(started);
    }, 10000)) << "the started program's window is not in front of the menu";
    auto focused = [] {
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool getwindowfocus getwindowname 2>/dev/null");
    };
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return focused() == "Print log data\n"; }, 5000)) << focused();
    // Shown over it later, the menu brings the program to the front again (as
    // from its list of running programs): the program's window is on top, with the keyboard.
    HWND cover = CreateWindowEx(0, "DesktopStarter", "Cover", WS_OVERLAPPED | WS_CAPTION, 150, 150, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
    ShowWindow(cover, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(cover, g_session->root() + "/cover.png"));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return on_top(cover); }, 5000));
    ASSERT_TRUE(started && SetForegroundWindow(started));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return on_top(started); }, 5000))
        << "the program brought to the front lies under the menu's window";
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return focused() == "Print log data\n"; }, 5000)) << focused();
    if (started) PostMessage(started, WM_CLOSE, 0, 0);
    DestroyWindow(cover);
    DestroyWindow(menu);
}

// ---- the keys after a message box ----

// A shown modeless dialog of edit fields 80, 81, ... (one under the other) at 400,300.
HWND shown_fields_dialog(const char* title, int fields) {
    std::vector<zrm::DialogItemTemplate> items;
    for (int i = 0; i < fields; ++i)
        items.push_back({80 + i, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 6, 6 + 20 * i, 100, 14});
    DLGTEMPLATE t(5, title, WS_POPUP | WS_CAPTION, 0, 400, 300, 160, 20 + 20 * fields, items);
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr,
                                       [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; }, 0);
    if (d) ShowWindow(d, SW_SHOW);
    return d;
}

TEST_F(Desktop, AClosedMessageBoxGivesTheKeysBackToTheControlThatHadThem) {
    // Another window of the program lies under the mouse when the box closes.
    HWND beside = CreateWindowEx(0, "STATIC", "Beside", WS_OVERLAPPED | WS_CAPTION, 60, 700, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ShowWindow(beside, SW_SHOW);
    HWND d = shown_fields_dialog("Set points", 2);
    ASSERT_NE(d, nullptr);
    HWND second = GetDlgItem(d, 81);
    SetFocus(second);
    ASSERT_TRUE(zrm::screenshot_png(beside, g_session->root() + "/beside.png"));
    ASSERT_TRUE(zrm::screenshot_png(d, g_session->root() + "/setpoints.png"));
    ASSERT_TRUE(Desktop::on_screen("^Set points$", "windowfocus --sync"));
    std::thread user;
    zrm::qtdesktop::set_box_listener([&](const std::string&, const std::vector<zrm::qtdesktop::BoxButton>&) {
        user = std::thread([beside] {
            Desktop::on_screen("^Check$", "windowfocus --sync");
            Desktop::xdo("mousemove --sync " + std::to_string(Desktop::centre(beside).x) + " " +
                         std::to_string(Desktop::centre(beside).y));
            Desktop::xdo("key Return");
        });
    });
    EXPECT_EQ(MessageBox(d, "Store the set points?", "Check", MB_OKCANCEL), IDOK);
    if (user.joinable()) user.join();
    zrm::qtdesktop::set_box_listener(nullptr);
    EXPECT_EQ(GetActiveWindow(), d);
    EXPECT_EQ(GetFocus(), second);
    // What the user types next goes into the field that had the keys.
    std::thread keys([] { Desktop::xdo("type --delay 40 7"); });
    char text[16] = {};
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return GetWindowText(second, text, sizeof text) > 0; }, 5000))
        << "the typed key reached no field of the dialog";
    keys.join();
    EXPECT_STREQ(text, "7");
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(d);
    DestroyWindow(beside);
}

// A window that has the keyboard on the screen leaves (destroyed or hidden) at the
// user's first key, and the program's dialog is active again: nothing typed on is
// lost, though the screen gave the keys to the window that left until the keyboard
// moved. What the program had already read for that window it passes on itself.
TEST_F(Desktop, KeysTypedAsTheFocusedWindowLeavesReachTheWindowActiveNext) {
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        HWND d = shown_fields_dialog("Initials", 1);
        ASSERT_NE(d, nullptr);
        HWND field = GetDlgItem(d, 80);
        SetFocus(field);
        HWND notice = CreateWindowEx(0, "STATIC", "Notice", WS_POPUP | WS_CAPTION, 380, 280, 360, 160, nullptr,
                                     nullptr, nullptr, nullptr);
        ShowWindow(notice, SW_SHOW);
        ASSERT_TRUE(zrm::screenshot_png(notice, g_session->root() + "/notice.png"));
        ASSERT_TRUE(Desktop::on_screen("^Notice$", "windowfocus --sync"));
        std::thread keys([] { Desktop::xdo("type --delay 15 k1234567890"); });
        char text[32] = {};
        bool gone = false;
        MSG m;
        UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
        while (GetWindowText(field, text, sizeof text) < 11 && GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.wParam == bound) break;
            if (!gone && m.hwnd == notice && m.message == WM_KEYDOWN) {
                std::vector<MSG> read{m};
                for (MSG p; PeekMessage(&p, notice, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);) read.push_back(p);
                if (destroy) DestroyWindow(notice);
                else ShowWindow(notice, SW_HIDE);
                SetActiveWindow(d);
                SetFocus(field);
                for (const MSG& p : read) PostMessage(field, p.message, p.wParam, p.lParam);
                Sleep(200);  // busy a moment: the user types on at the window that left
                gone = true;
                continue;
            }
            if (!IsDialogMessage(d, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        KillTimer(nullptr, bound);
        keys.join();
        EXPECT_TRUE(gone) << "no key reached the notice";
        EXPECT_STREQ(text, "k1234567890");
        if (!destroy) DestroyWindow(notice);
        DestroyWindow(d);
    }
}

// Typed ahead while the program is busy, a Tab moves the focus as the program
// reads it, and the keys typed after it go to the field that has the focus then.
TEST_F(Desktop, KeysTypedAheadGoToTheFocusOfTheMomentTheyAreRead) {
    HWND d = shown_fields_dialog("Sign on", 2);
    ASSERT_NE(d, nullptr);
    HWND first = GetDlgItem(d, 80), second = GetDlgItem(d, 81);
    SetFocus(first);
    ASSERT_TRUE(zrm::screenshot_png(d, g_session->root() + "/signon.png"));
    ASSERT_TRUE(Desktop::on_screen("^Sign on$", "windowfocus --sync"));
    // Busy while the user types: all of it is on the screen's side before the first key is read.
    Desktop::xdo("type --delay 20 TST");
    Desktop::xdo("key Tab");
    Desktop::xdo("type --delay 20 abc12");
    Sleep(300);
    char one[16] = {}, two[16] = {};
    MSG m;
    UINT_PTR bound = SetTimer(nullptr, 0, 5000, nullptr);
    while (GetWindowText(second, two, sizeof two) < 5 && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        if (!IsDialogMessage(d, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    KillTimer(nullptr, bound);
    GetWindowText(first, one, sizeof one);
    EXPECT_STREQ(one, "TST");
    EXPECT_STREQ(two, "abc12");
    DestroyWindow(d);
}

// ---- the keyboard after the active window leaves ----

std::string g_typed;  // the characters that reached a key taker's window
bool g_cancelled = false;

LRESULT CALLBACK key_taker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR) g_typed += static_cast<char>(wp);
    return DefWindowProc(h, msg, wp, lp);
}

// The name of the window that has the screen's keyboard focus (the input focus
// of the X server, or the nearest window above it with a name), with a newline.
std::string x_focus() {
    xcb_connection_t* c = xcb_connect(zrtest::g_x->display().c_str(), nullptr);
    std::string name;
    if (c && !xcb_connection_has_error(c)) {
        xcb_window_t w = XCB_NONE;
        if (auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
            w = f->focus;
            free(f);
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        while (w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root && name.empty()) {
            auto* r = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            if (r) {
                name.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
                free(r);
            }
            if (!name.empty()) break;
            auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            w = t ? t->parent : XCB_NONE;
            free(t);
        }
    }
    if (c) xcb_disconnect(c);
    return name.empty() ? name : name + "\n";
}
// From the user's thread: waits (at most five seconds) until the screen gives the keyboard to that window.
bool focus_comes_to(const std::string& name) {
    for (int i = 0; i < 250; ++i) {
        if (x_focus() == name + "\n") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string now = x_focus();
    if (!now.empty()) now.pop_back();
    ADD_FAILURE() << "the keyboard did not come to \"" << name << "\" but to \"" << now << "\"";
    return false;
}

HWND key_taker(const char* title, RECT at) {
    static const bool registered = register_class("DesktopKeyTaker", key_taker_proc,
                                                  static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(registered);
    HWND w = CreateWindowEx(0, "DesktopKeyTaker", title, WS_OVERLAPPED | WS_CAPTION, at.left, at.top,
                            at.right - at.left, at.bottom - at.top, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
}

// A dialog whose Cancel (Escape) destroys it, or ends it when it is modal (its
// parameter 1, or 2 for a modal dialog that makes itself topmost).
INT_PTR CALLBACK closing_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        if (lp == 2) SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        g_cancelled = true;
        if (GetWindowLongPtr(dlg, DWLP_USER)) EndDialog(dlg, IDCANCEL);
        else DestroyWindow(dlg);
        return TRUE;
    }
    return FALSE;
}
DLGTEMPLATE closing_template(const char* title, int x) {
    return DLGTEMPLATE(6, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, x, 60, 140, 60,
                       {{80, "LISTBOX", "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 0, 6, 6, 100, 30},
                        {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 90, 40, 44, 14}});
}

// A modeless dialog closed with Escape: its owner is active again and takes the
// keys (as the main menu's shortcuts after its start-module dialog).
TEST_F(Desktop, AClosedModelessDialogHandsTheKeysToItsOwner) {
    g_typed.clear();
    HWND main = key_taker("Main menu", RECT{40, 40, 640, 440});
    DLGTEMPLATE t = closing_template("Start module", 120);
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, main, closing_dialog, 0);
    ASSERT_TRUE(main && dlg);
    ShowWindow(dlg, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(dlg, g_session->root() + "/startmodule.png"));
    std::thread user([] {
        if (!focus_comes_to("Start module")) return;
        Desktop::xdo("key Escape");
        focus_comes_to("Main menu");
        Desktop::xdo("type q");
    });
    EXPECT_TRUE(zrtest::loop_until(dlg, [] { return g_typed == "q"; }, 10000)) << "typed after the dialog: " << g_typed;
    user.join();
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    DestroyWindow(main);
}

// The owner is disabled under a modeless dialog that opens a modal one: when the
// modal dialog ends, the modeless one under it is active and takes the keys.
TEST_F(Desktop, AModalDialogOfADisabledOwnerLeavesTheKeysWithTheWindowUnderIt) {
    g_cancelled = false;
    HWND main = key_taker("Service kit", RECT{40, 40, 640, 440});
    DLGTEMPLATE units = closing_template("Select unit", 100), networks = closing_template("Select network", 140);
    HWND unit = CreateDialogIndirectParam(nullptr, &units, main, closing_dialog, 0);
    ASSERT_TRUE(main && unit);
    EnableWindow(main, FALSE);
    ShowWindow(unit, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(unit, g_session->root() + "/selectunit.png"));
    std::thread user([] {
        if (!focus_comes_to("Select network")) return;
        Desktop::xdo("key Escape");
        if (!focus_comes_to("Select unit")) return;
        Desktop::xdo("key Escape");
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &networks, main, closing_dialog, 1), IDCANCEL);
    EXPECT_EQ(GetActiveWindow(), unit);
    g_cancelled = false;
    SetFocus(GetDlgItem(unit, 80));
    EXPECT_TRUE(zrtest::loop_until(unit, [] { return g_cancelled; }, 10000)) << "Escape did not reach \"Select unit\"";
    user.join();
    EXPECT_FALSE(IsWindow(unit));
    EnableWindow(main, TRUE);
    DestroyWindow(main);
}

// A program's window closes (the program ends): the window of another program
// next in the session's order is active and takes the keys, without a click.
TEST_F(Desktop, WhenAnotherProgramsWindowClosesTheNextWindowTakesTheKeys) {
    g_typed.clear();
    Desktop::xdo("mousemove --sync 1270 1010");  // over no window: the keys never go to one for lying under it
    HWND main = key_taker("Main menu", RECT{40, 40, 640, 440});
    ASSERT_TRUE(zrm::screenshot_png(main, g_session->root() + "/mainmenu.png"));
    const std::string line = std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer --window \"Alarm history\" 100 100 400 300";
    ASSERT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
    std::thread user([] {
        if (!focus_comes_to("Alarm history")) return;
        Desktop::xdo("key Escape");  // the program closes its window and ends
        focus_comes_to("Main menu");
        Desktop::xdo("type q");
    });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return g_typed == "q"; }, 15000)) << "typed after it: " << g_typed;
    user.join();
    EXPECT_EQ(FindWindow("PeerWindow", "Alarm history"), nullptr);
    EXPECT_EQ(GetActiveWindow(), main);
    DestroyWindow(main);
}

// Another program's topmost window (as the alarm receiver's), up and on top of the screen.
HWND shown_topmost_alarm() {
    const std::string line = std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer --window Alarm 800 640 300 200 topmost";
    if (WinExec(line.c_str(), SW_SHOWNORMAL) <= 31) return nullptr;
    HWND alarm = nullptr;
    zrtest::loop_until(nullptr, [&] {
        alarm = FindWindow("PeerWindow", "Alarm");
        return alarm && IsWindowVisible(alarm) && on_top(alarm) && x_focus() == "Alarm\n";
    }, 10000);
    return alarm && IsWindowVisible(alarm) ? alarm : nullptr;
}

// The active window leaves and its owner cannot take the keys: they go to the other
// window of that owner, not to another program's topmost window above them.
TEST_F(Desktop, AModalDialogOfADisabledOwnerHandsTheKeysDownPastATopmostWindow) {
    HWND alarm = shown_topmost_alarm();
    ASSERT_NE(alarm, nullptr) << "the other program's topmost window did not come up";
    g_cancelled = false;
    HWND main = key_taker("Service kit", RECT{40, 40, 640, 440});
    DLGTEMPLATE units = closing_template("Select unit", 100), networks = closing_template("Select network", 140);
    HWND unit = CreateDialogIndirectParam(nullptr, &units, main, closing_dialog, 0);
    ASSERT_TRUE(main && unit);
    EnableWindow(main, FALSE);
    ShowWindow(unit, SW_SHOW);
    ASSERT_TRUE(zrm::screenshot_png(unit, g_session->root() + "/selectunit.png"));
    std::thread user([] {
        if (!focus_comes_to("Select network")) return;
        Desktop::xdo("key Escape");
        if (!focus_comes_to("Select unit")) return;
        Desktop::xdo("key Escape");
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &networks, main, closing_dialog, 1), IDCANCEL);
    g_cancelled = false;
    EXPECT_TRUE(zrtest::loop_until(unit, [] { return g_cancelled; }, 10000)) << "Escape did not reach \"Select unit\"";
    user.join();
    EXPECT_FALSE(IsWindow(unit));
    EXPECT_TRUE(IsWindow(alarm)) << "the keys went to the other program's window";
    EnableWindow(main, TRUE);
    DestroyWindow(main);
    PostMessage(alarm, WM_CLOSE, 0, 0);
}

// A program hides its topmost window for a sub dialog (the keys go to another
// program's topmost window under it meanwhile, as nothing of the program can take
// them, and again as the sub dialog ends) and shows it again: shown, it is active
// with the keyboard.
TEST_F(Desktop, AWindowShownAgainAfterItsSubDialogTakesTheKeysBackFromATopmostWindow) {
    HWND alarm = shown_topmost_alarm();
    ASSERT_NE(alarm, nullptr) << "the other program's topmost window did not come up";
    for (const bool topmost : {true, false}) {
        const char* title = topmost ? "Advanced" : "Port";
        SCOPED_TRACE(title);
        g_typed.clear();
        HWND setup = key_taker("Setup", RECT{40, 40, 640, 440});
        SetWindowPos(setup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ASSERT_TRUE(zrm::screenshot_png(setup, g_session->root() + "/setup.png"));
        std::thread user([title] {
            if (!focus_comes_to(title)) return;
            Desktop::xdo("key Escape");
            if (!focus_comes_to("Setup")) return;
            Desktop::xdo("type q");
        });
        ShowWindow(setup, SW_HIDE);
        DLGTEMPLATE sub = closing_template(title, 140);
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &sub, setup, closing_dialog, topmost ? 2 : 1), IDCANCEL);
        ShowWindow(setup, SW_SHOW);
        EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return g_typed == "q"; }, 10000)) << "typed after it: " << g_typed;
        user.join();
        EXPECT_EQ(GetActiveWindow(), setup);
        DestroyWindow(setup);
        ASSERT_TRUE(IsWindow(alarm)) << "the keys went to the other program's window";
    }
    PostMessage(alarm, WM_CLOSE, 0, 0);
}

// Another program's pop-up takes the keys from this program's topmost saver and,
// as it goes, gives them back to it; then the saver is hidden: the main window
// under it takes the keys.
TEST_F(Desktop, AWindowGivenTheKeysByAnotherProgramHandsThemOnWhenItGoes) {
    g_typed.clear();
    Desktop::xdo("mousemove --sync 1270 1010");  // over no window: the keys never go to one for lying under it
    HWND main = key_taker("Main menu", RECT{40, 40, 640, 440});
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return x_focus() == "Main menu\n"; }, 5000)) << "the window has not the keys";
    HWND saver = key_taker("Saver", RECT{0, 0, 400, 300});
    SetWindowPos(saver, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(main && saver);
    ASSERT_TRUE(zrm::screenshot_png(saver, g_session->root() + "/saver.png"));
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return x_focus() == "Saver\n"; }, 5000)) << "the saver has not the keys";
    const std::string line = std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer --window Alarm 700 500 300 200";
    ASSERT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
    std::atomic<int> step{0};
    std::thread user([&] {
        if (!focus_comes_to("Alarm")) return;
        Desktop::xdo("key Escape");  // the other program closes its pop-up and ends
        if (!focus_comes_to("Saver")) return;
        step = 1;
        for (int i = 0; i < 500 && step < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!focus_comes_to("Main menu")) return;
        Desktop::xdo("type q");
    });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return step == 1; }, 15000)) << "the saver did not get the keys back";
    ShowWindow(saver, SW_HIDE);
    step = 2;
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return g_typed == "q"; }, 10000)) << "typed after it: " << g_typed;
    user.join();
    EXPECT_EQ(GetActiveWindow(), main);
    DestroyWindow(saver);
    DestroyWindow(main);
}

// ---- a minimised window ----

// Whether a window of this title is mapped on the screen.
bool mapped(const std::string& title) {
    int rc = 0;
    zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1", &rc);
    return rc == 0;
}

// Without a window manager a minimised window is off the screen, as the model
// places it; restored, it is back where it was.
TEST_F(Desktop, AMinimisedWindowLeavesTheScreenAndComesBackRestored) {
    HWND w = key_taker("Iconic", RECT{300, 300, 700, 600});
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return mapped("Iconic"); }, 5000)) << "not on the screen";
    const RECT client = zrtest::client_on_screen(w);
    const size_t shown = zrtest::stacked_windows(zrtest::g_x->display()).size();
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(w));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return !mapped("Iconic"); }, 5000)) << "the minimised window is on the screen";
    for (const zrtest::StackedWindow& s : zrtest::stacked_windows(zrtest::g_x->display()))
        EXPECT_FALSE(s.at.left == 0 && s.at.top == 0 && s.at.right == 640 && s.at.bottom == 480) << "a blank box at 0,0";
    EXPECT_EQ(zrtest::stacked_windows(zrtest::g_x->display()).size(), shown - 1);
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        return mapped("Iconic") && zrtest::same_rect(zrtest::top_window_at(zrtest::g_x->display(),
                                                                            POINT{client.left + 5, client.bottom - 5}), client);
    }, 5000)) << "the restored window is not back on the screen";
    DestroyWindow(w);
}

// ---- every window painted ----

// A program's modal dialog with one button, of sizes that were shown black: on
// the screen it shows its face and its button, not the black of a window never
// painted.
TEST_F(Desktop, AModalDialogOfEverySizeIsPaintedOnTheScreen) {
    Desktop::xdo("mousemove --sync 1270 1010");
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{180, 80}, {150, 80}, {180, 84}, {180, 90}, {180, 96}, {220, 80}}) {
        const std::string title = "Probe " + std::to_string(cx) + "x" + std::to_string(cy);
        SCOPED_TRACE(title);
        const std::string line = std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer --dialog \"" + title + "\" " +
                                 std::to_string(cx) + " " + std::to_string(cy);
        ASSERT_GT(WinExec(line.c_str(), SW_SHOWNORMAL), 31u);
        if (!focus_comes_to(title)) continue;
        HWND dlg = FindWindow(nullptr, title.c_str());
        ASSERT_NE(dlg, nullptr);
        const RECT at = zrtest::client_on_screen(dlg);
        // Painted once the screen shows the same twice in a row, or after two seconds.
        std::vector<uint32_t> last, now = zrtest::screen_pixels(zrtest::g_x->display(), at);
        for (int i = 0; i < 40 && now != last; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = std::move(now);
            now = zrtest::screen_pixels(zrtest::g_x->display(), at);
        }
        const COLORREF f = GetSysColor(COLOR_BTNFACE);
        EXPECT_LT(zrtest::share_of(now, 0x000000), 0.05) << "black on the screen at " << at.left << "," << at.top << " "
                                                         << at.right - at.left << "x" << at.bottom - at.top;
        EXPECT_GT(zrtest::share_of(now, static_cast<uint32_t>(GetRValue(f)) << 16 | GetGValue(f) << 8 | GetBValue(f)), 0.5)
            << "the dialog's face on the screen";
        Desktop::xdo("key Escape");
        EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !IsWindow(dlg); }, 10000)) << "the dialog did not close";
    }
}

// ---- a child window's screenshot ----

LRESULT CALLBACK swatch_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        paint_bar(h, RGB(0, 150, 70), RECT{4, 4, 40, 20}, "2");
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, ScreenshotOfAChildWindowIsItsClientAreaAsTheHeadlessPicture) {
    ASSERT_TRUE(register_class("DesktopSwatch", swatch_proc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    HWND panel = CreateWindowEx(0, "STATIC", "Panel", WS_OVERLAPPED | WS_CAPTION, 700, 400, 220, 160, nullptr,
                                nullptr, nullptr, nullptr);
    HWND swatch = CreateWindowEx(0, "DesktopSwatch", "", WS_CHILD | WS_VISIBLE, 30, 25, 90, 60, panel, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(panel && swatch);
    ShowWindow(panel, SW_SHOW);
    std::string dir = g_session->root();
    ASSERT_TRUE(zrm::screenshot_png(swatch, dir + "/swatch.png"));
    ASSERT_TRUE(zrm::gdi::render_window_png(swatch, dir + "/swatch_headless.png"));
    QImage shot(QString::fromStdString(dir + "/swatch.png")), model(QString::fromStdString(dir + "/swatch_headless.png"));
    EXPECT_EQ(shot.size(), QSize(90, 60));
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), model.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(0, 150, 70));
    DestroyWindow(panel);
}

}  // namespace

namespace {

// The urgency flag of the WM_HINTS of the screen's window with this title.
bool urgent_on_screen(const char* title) {
    const std::string id = zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^" +
                                       std::string(title) + "$' 2>/dev/null");
    if (id.empty()) return false;
    xcb_connection_t* c = xcb_connect(zrtest::g_x->display().c_str(), nullptr);
    bool urgent = false;
    if (c && !xcb_connection_has_error(c)) {
        const auto w = static_cast<xcb_window_t>(std::stoul(id));
        if (auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
                                             nullptr)) {
            if (r->format == 32 && xcb_get_property_value_length(r) >= 4)
                urgent = (*static_cast<const uint32_t*>(xcb_get_property_value(r)) & (1u << 8)) != 0;
            free(r);
        }
    }
    if (c) xcb_disconnect(c);
    return urgent;
}

// The program's pointer is the screen's, both ways; a flashed window is
// urgent on the screen while its caption is inverted.
TEST_F(Desktop, ThePointerIsTheScreensAndAFlashedWindowCallsForAttention) {
    gui_window();
    ASSERT_TRUE(SetCursorPos(333, 222));
    auto screen_pointer = [] {
        return zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool getmouselocation 2>/dev/null");
    };
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return screen_pointer().rfind("x:333 y:222 ", 0) == 0; }, 5000))
        << "the screen's pointer is at " << screen_pointer();
    zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool mousemove 100 150");
    POINT p{};
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return GetCursorPos(&p) && p.x == 100 && p.y == 150; }, 5000))
        << "the program reads the pointer at " << p.x << "," << p.y;

    HWND w = zrtest::test_window("FlashedWindow", DefWindowProc, "Flashed window", RECT{300, 300, 500, 400});
    ShowWindow(w, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] {
        return !zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool search --onlyvisible --name '^Flashed window$'").empty();
    }, 5000)) << "the window did not come on the screen";
    EXPECT_FALSE(urgent_on_screen("Flashed window"));
    FlashWindow(w, TRUE);
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return urgent_on_screen("Flashed window"); }, 5000))
        << "the flashed window is not urgent";
    FlashWindow(w, FALSE);
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return !urgent_on_screen("Flashed window"); }, 5000))
        << "the window back to normal is still urgent";
    DestroyWindow(w);
}

// Whether a window of this screen covers exactly this rectangle.
bool mapped_at(const RECT& r) {
    for (const zrtest::StackedWindow& w : zrtest::stacked_windows(zrtest::g_x->display()))
        if (zrtest::same_rect(w.at, r)) return true;
    return false;
}

// A thread whose timer is due again each time it has handled it never
// waits for a message; what its windows do still reaches the screen, as
// paints come before timers.
TEST_F(Desktop, AWindowHiddenWhileTheThreadsTimerIsAlwaysDueLeavesTheScreen) {
    gui_window();
    HWND w = CreateWindowEx(0, "STATIC", "Always due", WS_POPUP | WS_BORDER, 300, 200, 240, 120, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    const RECT at = zrtest::client_on_screen(w);
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return mapped_at(at); })) << "the window never came on the screen";
    const UINT_PTR tick = SetTimer(nullptr, 0, 5, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // due from the start
    ShowWindow(w, SW_HIDE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool gone = false;
    MSG m;
    while (!gone && std::chrono::steady_clock::now() < until && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // longer than the timer's period
            gone = !mapped_at(at);
            continue;
        }
        DispatchMessage(&m);
    }
    KillTimer(nullptr, tick);
    EXPECT_TRUE(gone) << "the hidden window stayed on the screen while the thread's timer was always due";
    DestroyWindow(w);
}

}  // namespace
