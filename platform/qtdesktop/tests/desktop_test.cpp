// The windows of the model on a real (virtual) X screen: Xvfb, driven by
// xdotool with real input events.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "paint_bar.h"
#include "xvfb.h"
#include "qtdesktop.h"
#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"
#include "zrtest/session_fixture.h"

namespace {

using zrtest::Desktop;
using zrtest::g_session;
using zrtest::run;

// ---- a dialog typed into and clicked through ----

constexpr int kEdit = 10, kCheck = 11, kList = 12;
// Where recording_dialog notes every WM_COMMAND as a pair of control id and notification code. It
// has to point at a live vector before a dialog with that procedure runs, because the procedure
// writes through it directly. Tests that set it to null give their dialogs another procedure.
std::vector<std::pair<int, int>>* g_notes = nullptr;

// Notes each notification and, when OK is clicked, ends the dialog with a result that tells which
// of the three inputs arrived.
INT_PTR CALLBACK recording_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        HWND list = GetDlgItem(dlg, kList);
        for (const char* s : {"Compressor 1", "Compressor 2", "Condenser"})
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        // Noted before the OK test below, so the click that ends the dialog is in the list too.
        g_notes->emplace_back(LOWORD(wp), HIWORD(wp));
        if (LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED) {
            char text[64] = {};
            GetDlgItemText(dlg, kEdit, text, sizeof text);
            bool checked = IsDlgButtonChecked(dlg, kCheck) == BST_CHECKED;
            int sel = static_cast<int>(SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0));
            // One bit for each input: 1 for the text, 2 for the check mark, 4 for the second list
            // entry (index 1). All three give 1 + 2 + 4 = 7; a missed check box would give 5, so a
            // wrong result names the input that was lost.
            EndDialog(dlg, (std::string(text) == "Cold Room" ? 1 : 0) + (checked ? 2 : 0) + (sel == 1 ? 4 : 0));
        }
        return TRUE;
    }
    return FALSE;
}

// Positions and sizes here are dialog units, not pixels. Tests that need a control's place on the
// screen ask the created window for it instead of computing it from these numbers.
DLGTEMPLATE point_dialog(const char* caption) {
    return DLGTEMPLATE(1, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 40, 40, 180, 110,
                       {{kEdit, "EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 120, 14},
                        {kCheck, "BUTTON", "Alarm active", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 30, 100, 12},
                        {kList, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 10, 46, 120, 36},
                        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 130, 88, 44, 16}});
}

// Runs the same template and procedure twice, once by the driver and once by real input, and
// compares both lists of notifications. Equal results are not enough: the order and the codes of
// the notifications must agree as well.
TEST_F(Desktop, DialogTypedAndClickedOnScreenNotifiesAsTheDriver) {
    std::vector<std::pair<int, int>> headless, screen;

    // The test driver's run.
    g_notes = &headless;
    DLGTEMPLATE t = point_dialog("Point settings");
    INT_PTR driven;
    {
        // The handler must be in place before the dialog opens, since DialogBoxIndirectParam
        // returns only after the dialog has ended. The braces limit the handler to this one run.
        zrm::driver::OnDialog act(1, [](const zrm::driver::OpenedDialog& d) {
            zrm::driver::type(GetDlgItem(d.dialog, kEdit), "Cold Room");
            zrm::driver::click(d.dialog, kCheck);
            zrm::driver::choose(GetDlgItem(d.dialog, kList), 1);
            zrm::driver::click(d.dialog, IDOK);
        });
        driven = DialogBoxIndirectParam(nullptr, &t, nullptr, recording_dialog, 0);
    }
    EXPECT_EQ(driven, 7);

    // The same through the screen: real clicks and key presses.
    g_notes = &screen;
    std::atomic<HWND> dialog{nullptr};
    // The input comes from a second thread because this one is held in the dialog's modal loop
    // until OK is clicked.
    std::thread user([&] {
        on_screen("^Point settings$", "windowfocus --sync");
        HWND d = nullptr;
        // The handle arrives through the OnDialog callback further down, perhaps later than the
        // window is found on the screen. The wait is at most 200 times 10 ms, two seconds.
        for (int i = 0; i < 200 && !(d = dialog.load()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!d) return;
        click_at(centre(GetDlgItem(d, kEdit)));
        xdo("type --delay 20 \"Cold Room\"");
        click_at(centre(GetDlgItem(d, kCheck)));
        RECT lr{};
        GetWindowRect(GetDlgItem(d, kList), &lr);
        int item = static_cast<int>(SendMessage(GetDlgItem(d, kList), LB_GETITEMHEIGHT, 0, 0));
        // The middle of the second row: 2 pixels down from the top edge, one whole row, then half
        // a row. With a row height of 16 that is top + 2 + 16 + 8 = top + 26. This selects index
        // 1, the entry the driver chose.
        click_at(POINT{lr.left + 20, lr.top + 2 + item + item / 2});
        click_at(centre(GetDlgItem(d, IDOK)));
    });
    INT_PTR shown;
    {
        // This handler only hands the window to the user thread and leaves the dialog open, so
        // that the clicks on the screen are what end it.
        zrm::driver::OnDialog seen(1, [&](const zrm::driver::OpenedDialog& d) { dialog = d.dialog; });
        shown = DialogBoxIndirectParam(nullptr, &t, nullptr, recording_dialog, 0);
    }
    // The thread uses locals of this test by reference, so it has to end before they go out of
    // scope.
    user.join();
    EXPECT_EQ(shown, 7);
    EXPECT_EQ(screen, headless);
}

// ---- the screen shows what the GDI paints ----

TEST_F(Desktop, ScreenshotShowsControlsWhereTheHeadlessPictureHasThem) {
    g_notes = nullptr;
    DLGTEMPLATE t = point_dialog("Pictured");
    // A modeless dialog with its own procedure: the call returns at once, the test can take
    // pictures while the window stands, and g_notes is not touched.
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            SetDlgItemText(dlg, kEdit, "K\xfchlraum 3");  // Windows-1252
            SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Condenser"));
        }
        // Only WM_INITDIALOG is reported as handled; everything else is left to the default
        // handling of dialogs.
        return msg == WM_INITDIALOG;
    }, 0);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    std::string dir = g_session->root();
    ASSERT_TRUE(zrm::gdi::render_window_png(d, dir + "/headless.png"));
    ASSERT_TRUE(zrm::screenshot_png(d, dir + "/screen.png"));
    // The title on the screen is UTF-8.
    EXPECT_TRUE(on_screen("^Pictured$"));

    QImage a(QString::fromStdString(dir + "/headless.png")), b(QString::fromStdString(dir + "/screen.png"));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // The loops below take their bounds from one picture and read both, so the sizes must agree
    // first.
    ASSERT_EQ(a.size(), b.size());
    // Both pictures are brought to one format without transparency, so that comparing raw pixel
    // values compares colours only.
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    std::vector<RECT> rects;
    for (int id : {kEdit, kCheck, kList, IDOK}) {
        RECT r{};
        HWND c = GetDlgItem(d, id);
        GetWindowRect(c, &r);
        // A RECT is laid out as two POINTs, hence the count of 2. The corners go from screen
        // coordinates to the dialog's client coordinates, which are also the coordinates used to
        // index the pictures.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        rects.push_back(r);
        // The widget showing the control lies where the model has the control.
        QWidget* w = zrm::qtdesktop::native_widget(c);
        ASSERT_NE(w, nullptr) << "control " << id << " has no widget";
        // The widget's place inside its top-level widget is compared with the control's place in
        // the client area, so the check also needs both to count from the same origin.
        QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        EXPECT_EQ(QRect(at, w->size()), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) << "control " << id;
        int inked_a = 0, inked_b = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // Inside a control the two pictures need not match pixel by pixel. It is enough
                // that each has something darker than mid-gray there; each comparison adds 0 or 1.
                inked_a += qGray(a.pixel(x, y)) < 128;
                inked_b += qGray(b.pixel(x, y)) < 128;
            }
        EXPECT_GT(inked_a, 0) << "control " << id << " not in the headless picture";
        EXPECT_GT(inked_b, 0) << "control " << id << " not on the screen";
    }
    // Around the controls the screen is the headless picture.
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool inside = false;
            // The right and bottom edges do not belong to a rectangle: one from 10 to 130 covers
            // the pixels 10 to 129.
            for (const RECT& r : rects) inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            // Counts a pixel only when it lies in none of the control rectangles and the pictures
            // disagree on it. A single such pixel fails the test.
            differ += !inside && a.pixel(x, y) != b.pixel(x, y);
        }
    EXPECT_EQ(differ, 0);
    DestroyWindow(d);
}

// A button with BS_OWNERDRAW has its parent draw it through WM_DRAWITEM. The colour is therefore
// looked for in both the screen picture and the headless one, to show that the parent's drawing
// reaches each.
TEST_F(Desktop, OwnerDrawnButtonShowsItsOwnersDrawing) {
    constexpr int kSwatch = 20;
    DLGTEMPLATE t(3, "Swatch", WS_POPUP | WS_CAPTION, 0, 80, 80, 100, 50,
                  {{kSwatch, "BUTTON", "", BS_OWNERDRAW | WS_TABSTOP, 0, 10, 10, 60, 20}});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, [](HWND, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
            FillRect(dis->hDC, &dis->rcItem, green);
            // A new brush is made for every drawing request, so it is deleted each time; otherwise
            // every repaint would leave one behind.
            DeleteObject(green);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    }, 0);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    std::string shot = g_session->root() + "/swatch.png", model = g_session->root() + "/swatch_headless.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    ASSERT_TRUE(zrm::gdi::render_window_png(d, model));
    RECT r{};
    GetWindowRect(GetDlgItem(d, kSwatch), &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    // The middle of the button, in client coordinates, is well away from its edges.
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    EXPECT_EQ(QImage(QString::fromStdString(model)).pixelColor(x, y), QColor(0, 160, 0));
    EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(x, y), QColor(0, 160, 0));
    DestroyWindow(d);
}

// ---- a window that paints itself, and the mouse in it ----

std::atomic<LPARAM> g_clicked_at{-1};

// Paints a fixed bar and keeps the raw LPARAM of a released left button, which holds the client x
// in the low word and y in the high word.
LRESULT CALLBACK gauge_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT:
            // The literal is split after the degree sign because a hex escape takes in all hex
            // digits that follow, and C is one of them.
            paint_bar(h, RGB(200, 0, 0), RECT{10, 10, 60, 40}, "7.5 \xb0" "C");  // Windows-1252 degree sign
            return 0;
        case WM_LBUTTONUP:
            g_clicked_at = lp;
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// Checks three things on one window in turn: its picture, the coordinates of a click, and its
// position after the screen has moved it. The window must stay alive until both helper threads are
// joined, since they or the loops use it.
TEST_F(Desktop, PaintingWindowShowsItsDrawingAndGetsClicksInClientCoordinates) {
    WNDCLASS wc{};
    wc.lpfnWndProc = gauge_proc;
    wc.lpszClassName = "DesktopGauge";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The class stays registered when the test ends, so its name must not be used for another
    // RegisterClass in this program.
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND g = CreateWindowEx(0, "DesktopGauge", "Gauge", WS_OVERLAPPED | WS_CAPTION, 300, 200, 160, 120, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    ShowWindow(g, SW_SHOW);
    std::string dir = g_session->root();
    ASSERT_TRUE(zrm::screenshot_png(g, dir + "/gauge.png"));
    ASSERT_TRUE(zrm::gdi::render_window_png(g, dir + "/gauge_headless.png"));
    QImage shot(QString::fromStdString(dir + "/gauge.png")), model(QString::fromStdString(dir + "/gauge_headless.png"));
    ASSERT_EQ(shot.size(), model.size());
    // The point (30, 25) lies inside the bar, which spans 10 to 60 across and 10 to 40 down.
    EXPECT_EQ(shot.pixelColor(30, 25), QColor(200, 0, 0));
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), model.convertToFormat(QImage::Format_RGB32));

    // -1 stands for no click yet. It is set before the thread starts, so a click cannot be
    // overwritten by the reset.
    g_clicked_at = -1;
    std::thread user([&] {
        on_screen("^Gauge$");
        POINT p{33, 21};
        // The real mouse needs screen coordinates, while the window should report the client
        // point. The test thus covers the conversion in both directions.
        ClientToScreen(g, &p);
        click_at(p);
    });
    MSG m;
    // A timer without a window posts WM_TIMER to this thread's queue. It ends the wait after ten
    // seconds and also wakes GetMessage, which would otherwise block for good if the click never
    // came.
    UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
    while (g_clicked_at == -1 && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        DispatchMessage(&m);
    }
    KillTimer(nullptr, bound);
    user.join();
    // MAKELPARAM(33, 21) is 21 * 65536 + 33 = 1376289; swapped or shifted coordinates give another
    // number.
    EXPECT_EQ(g_clicked_at.load(), MAKELPARAM(33, 21));

    // Moved on the screen, the model's window follows: its client area is where the screen shows it.
    std::thread mover([&] { on_screen("^Gauge$", "windowmove --sync 500 400"); });
    POINT origin{0, 0};
    UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);  // the loop looks again at each tick
    // Only the loop's own timer messages are counted, so a burst of other messages does not use up
    // the wait. 250 ticks of 20 ms are about five seconds.
    for (int ticks = 0; ticks < 250 && GetMessage(&m, nullptr, 0, 0);) {
        // Set back to zero on each pass because ClientToScreen changes the point in place; without
        // this the offsets would add up.
        origin = POINT{0, 0};
        ClientToScreen(g, &origin);
        if (origin.x == 500 && origin.y == 400) break;
        if (m.message == WM_TIMER && m.wParam == tick) ++ticks;
        DispatchMessage(&m);
    }
    bound = tick;
    KillTimer(nullptr, bound);
    mover.join();
    EXPECT_EQ(origin.x, 500);
    EXPECT_EQ(origin.y, 400);
    DestroyWindow(g);
}

// ---- accelerators: the modifiers as they were when the key came ----

std::atomic<int> g_command{0};

// Keeps the id of the last command, whoever sent it, and passes the message on.
LRESULT CALLBACK command_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) g_command = LOWORD(wp);
    return DefWindowProc(h, msg, wp, lp);
}

// Typed while the program waits for messages, and while it is busy (the screen
// then has the whole Ctrl+S, Ctrl let go too, before the program reads the S).
TEST_F(Desktop, ControlKeyOnTheScreenTriggersTheAccelerator) {
    WNDCLASS wc{};
    wc.lpfnWndProc = command_proc;
    wc.lpszClassName = "DesktopAccel";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(0, "DesktopAccel", "Accelerated", WS_OVERLAPPED | WS_CAPTION, 200, 300, 200, 100, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    // The same key is bound twice so that a lost modifier shows: 101 means Ctrl was seen with the
    // S, 102 means the S came alone, and 0 means that no command came.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 101}, {FVIRTKEY, 'S', 102}};
    HACCEL acc = CreateAcceleratorTable(keys, 2);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "waiting");
        g_command = 0;
        MSG m;
        std::atomic<bool> focused{false};
        std::thread user([&] {
            on_screen("^Accelerated$", busy ? "windowfocus --sync" : "windowfocus --sync key ctrl+s");
            focused = true;
        });
        if (busy) {
            // Messages have to be handled here while the window gets the focus. The thread is
            // joined next, so that the keys are sent only after it has finished.
            EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return focused.load(); })) << "the window did not get the keyboard";
            user.join();
            // Sent from this very thread, which handles no messages during the call or the sleep
            // after it. Press and release of both keys are then already past when the loop below
            // reads the first of them.
            xdo("key ctrl+s");
            Sleep(200);
        }
        UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
        while (g_command == 0 && GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.wParam == bound) break;
            // TranslateAccelerator sends WM_COMMAND straight to the window procedure, so g_command
            // is set before it returns. A message it has used must not be dispatched as well.
            if (!TranslateAccelerator(w, acc, &m)) DispatchMessage(&m);
        }
        KillTimer(nullptr, bound);
        // In the busy case the thread was joined above, and joining it a second time would throw.
        if (user.joinable()) user.join();
        EXPECT_EQ(g_command.load(), 101);
        // GetKeyState is negative while a key is down. The release of Ctrl may still be unread
        // when the command comes, so messages are handled until the state changes.
        EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return GetKeyState(VK_CONTROL) >= 0; }, 2000))
            << "Ctrl still reads down once its release is read";
    }
    DestroyAcceleratorTable(acc);
    DestroyWindow(w);
}

// ---- menus on the screen ----

constexpr UINT kOpen = 201, kExit = 202;
// The menu messages in the order they came. Window procedure and tests use it on the GUI thread
// only; the user threads must keep away from it, as nothing locks it.
std::vector<std::string> g_menu_log;

// Logs the menu messages and enables the first item whenever a pop-up is about to open. The low
// word of lp is the pop-up's position in its parent menu.
LRESULT CALLBACK menu_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITMENU: g_menu_log.push_back("initmenu"); return 0;
        case WM_INITMENUPOPUP:
            // "Open" is grayed until the program is asked: the screen must show the state after the ask.
            g_menu_log.push_back("initmenupopup " + std::to_string(LOWORD(lp)));
            // A grayed item cannot be chosen, so a logged or returned 201 shows that this change
            // took effect before the click.
            EnableMenuItem(reinterpret_cast<HMENU>(wp), kOpen, MF_BYCOMMAND | MF_ENABLED);
            return 0;
        case WM_COMMAND: g_menu_log.push_back("command " + std::to_string(LOWORD(wp))); return 0;
        default: return DefWindowProc(h, msg, wp, lp);
    }
}

// The caller takes over the menu. Hung into a window's menu bar it goes with the window; used by
// itself it needs DestroyMenu. The text after the tab is the shortcut shown at the right.
HMENU file_menu() {
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING | MF_GRAYED, kOpen, "&Open...\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit");
    return file;
}

// The log is cleared after the window is made, so messages from its creation do not count.
HWND menu_window(const char* title) {
    HWND w = zrtest::test_window("DesktopMenus", menu_proc, title, RECT{240, 260, 500, 420});
    g_menu_log.clear();
    return w;
}

// Runs the GUI thread's loop until the window logs a command (or ten seconds pass).
void loop_until_command() {
    zrtest::loop_until(nullptr, [] {
        // Searching backwards from position 0 finds the word only at the very start of an entry,
        // so this is a test for a prefix.
        for (auto& e : g_menu_log)
            if (e.rfind("command", 0) == 0) return true;
        return false;
    });
}

TEST_F(Desktop, MenuBarItemClickedOnTheScreenPostsItsCommand) {
    HWND w = menu_window("Menus");
    HMENU bar = CreateMenu();
    // With MF_POPUP the id parameter carries the handle of the submenu, hence the cast.
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file_menu()), "&K\xfchlung");  // Windows-1252
    SetMenu(w, bar);
    ShowWindow(w, SW_SHOW);

    // The bar sits above the client area: the client still shows what the GDI paints, where the model has it.
    std::string dir = g_session->root();
    ASSERT_TRUE(zrm::screenshot_png(w, dir + "/menus.png"));
    ASSERT_TRUE(zrm::gdi::render_window_png(w, dir + "/menus_headless.png"));
    QImage shot(QString::fromStdString(dir + "/menus.png")), model(QString::fromStdString(dir + "/menus_headless.png"));
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), model.convertToFormat(QImage::Format_RGB32));
    QStringList titles;
    QPoint title;  // where the bar shows the pop-up's title (after the system menu's button)
    // Looks through all widgets of the program, so a titled menu bar left over from another window
    // would make the comparison of titles fail. The position is worked out here, before the user
    // thread starts, because widgets may be used only on the GUI thread.
    for (QWidget* x : QApplication::allWidgets())
        if (auto* b = qobject_cast<QMenuBar*>(x))
            for (QAction* a : b->actions()) {
                titles << a->text();
                title = b->mapToGlobal(b->actionGeometry(a).center());
            }
    // The byte FC of Windows-1252 has become C3 BC in UTF-8, and the mnemonic's & is kept.
    EXPECT_EQ(titles, QStringList{QString::fromUtf8("&K\xc3\xbchlung")});

    std::thread user([&] {
        if (!on_screen("^Menus$")) return;
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        click_at(POINT{title.x(), title.y()});
        // Gives the pop-up time to open; the second click would otherwise land on the window below
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        click_at(POINT{origin.x + 30, origin.y + 12});  // its first item, just below the bar
    });
    loop_until_command();
    user.join();
    // The whole log is compared, so a message that is missing, doubled or out of order fails the
    // test. The pop-up is number 0 in the bar.
    EXPECT_EQ(g_menu_log, (std::vector<std::string>{"initmenu", "initmenupopup 0", "command 201"}));
    DestroyWindow(w);
}

TEST_F(Desktop, PopupMenuTrackedOnTheScreenReturnsTheClickedItem) {
    HWND w = menu_window("Context");
    ShowWindow(w, SW_SHOW);
    HMENU pop = file_menu();
    POINT at{40, 30};
    // Converted before the thread starts, as the thread reads this point by reference and
    // TrackPopupMenu takes it in screen coordinates.
    ClientToScreen(w, &at);
    std::thread user([&] {
        if (!on_screen("^Context$")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        click_at(POINT{at.x + 30, at.y + 10});  // the first item, right under the point asked for
    });
    // Holds this thread until the menu closes, which is why the click comes from another one.
    // TPM_RETURNCMD makes the chosen id the return value instead of a WM_COMMAND, so the log below
    // has no command entry.
    BOOL chosen = TrackPopupMenu(pop, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, w, nullptr);
    user.join();
    EXPECT_EQ(chosen, static_cast<BOOL>(kOpen));
    EXPECT_EQ(g_menu_log, (std::vector<std::string>{"initmenupopup 0"}));
    // This menu belongs to no window, so DestroyWindow would not free it.
    DestroyMenu(pop);
    DestroyWindow(w);
}

// ---- message boxes on the screen; the program stays answerable ----

constexpr UINT kAsk = WM_USER + 51, kTold = WM_USER + 52;
// Counts broadcasts that arrive while a modal window is open; others are answered but not counted.
std::atomic<int> g_told{0};
// Set by a test just before its modal call and cleared right after, so the counters tell whether a
// message was handled during that call.
std::atomic<bool> g_modal_open{false};
std::atomic<int> g_asked_while_open{0};

// Answers kAsk with six times wp. The peer program sends 7, so it prints 42 when the answer made
// its way back.
LRESULT CALLBACK target_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kAsk) {
        if (g_modal_open) ++g_asked_while_open;
        return static_cast<LRESULT>(wp * 6);
    }
    if (msg == kTold) {
        if (g_modal_open) ++g_told;
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Makes the window the peer program looks up by its title and sets the counters to zero, so each
// test starts fresh. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
HWND plant_window() {
    // The class is registered once, however often the function is called, since a second
    // RegisterClass with the same name would fail.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = target_proc;
        wc.lpszClassName = "DesktopTarget";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND main = CreateWindowEx(0, "DesktopTarget", "Plant overview", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(main, nullptr);
    ShowWindow(main, SW_SHOW);
    g_asked_while_open = 0;
    g_told = 0;
    return main;
}

// Starts the peer with the title and both message numbers, here 1024 + 51 = 1075 and 1076, and
// gives back what it printed. Call it from a helper thread: the GUI thread must be free to answer
// the peer.
std::string ask_from_other_program() {
    return run(std::string(ZRM_TEST_TESTS_DIR) + "/desktop_peer \"Plant overview\" " + std::to_string(kAsk) + " " +
               std::to_string(kTold));
}

TEST_F(Desktop, OpenDialogStaysAnswerableToOtherPrograms) {
    HWND main = plant_window();
    g_notes = nullptr;
    DLGTEMPLATE t(2, "Set point", WS_POPUP | WS_CAPTION, 0, 60, 60, 120, 50,
                  {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 20, 40, 14}});
    std::atomic<HWND> dialog{nullptr};
    std::string peer_out;
    // The peer is run to its end before OK is clicked, so its question and its broadcast both fall
    // into the time the dialog is open.
    std::thread user([&] {
        on_screen("^Set point$");
        peer_out = ask_from_other_program();
        for (int i = 0; i < 200 && !dialog.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (HWND d = dialog.load()) click_at(centre(GetDlgItem(d, IDOK)));
    });
    g_modal_open = true;
    INT_PTR r;
    {
        zrm::driver::OnDialog seen(2, [&](const zrm::driver::OpenedDialog& d) { dialog = d.dialog; });
        r = DialogBoxIndirectParam(nullptr, &t, main, [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
            if (msg == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(dlg, 5);
            return msg == WM_INITDIALOG || msg == WM_COMMAND;
        }, 0);
    }
    g_modal_open = false;
    // peer_out is a plain string; it may be read only once the thread that writes it has been
    // joined.
    user.join();
    EXPECT_EQ(r, 5);
    // The owner (disabled under the dialog) answered; the broadcast reached it and the dialog.
    EXPECT_EQ(peer_out, "answer=42 reached=2\n");
    EXPECT_EQ(g_asked_while_open.load(), 1);
    EXPECT_EQ(g_told.load(), 1);
    DestroyWindow(main);
}

TEST_F(Desktop, MessageBoxAnsweredByClickWhileOtherProgramsSendAndBroadcast) {
    HWND main = plant_window();

    std::string peer_out;
    std::thread user;
    // Must be set before MessageBox, which does not return until a button is chosen. The listener
    // gets the buttons' screen rectangles, and so the thread can click without having a window
    // handle.
    zrm::qtdesktop::set_box_listener([&](const std::string& caption, const std::vector<zrm::qtdesktop::BoxButton>& b) {
        EXPECT_EQ(caption, "K\xfchlraum");
        RECT no{};
        for (auto& x : b)
            if (x.id == IDNO) no = x.screen;
        // The rectangle is captured by copy because it is a local of the listener, which returns
        // while the thread still needs it.
        user = std::thread([&, no] {
            on_screen("^K\xc3\xbchlraum$");  // UTF-8 on the screen
            peer_out = ask_from_other_program();
            click_at(POINT{(no.left + no.right) / 2, (no.top + no.bottom) / 2});
        });
    });
    g_modal_open = true;
    int answer = MessageBox(main, "Acknowledge the alarm?", "K\xfchlraum", MB_YESNO | MB_ICONQUESTION);
    g_modal_open = false;
    // If the listener was never called there is no thread to join, and join would throw.
    if (user.joinable()) user.join();
    // The listener refers to locals of this test, so it is taken out before they are gone.
    zrm::qtdesktop::set_box_listener(nullptr);

    EXPECT_EQ(answer, IDNO);
    // Only the owner is reached here, whereas in the test before the dialog counts as a second
    // window.
    EXPECT_EQ(peer_out, "answer=42 reached=1\n");
    EXPECT_EQ(g_asked_while_open.load(), 1);
    EXPECT_EQ(g_told.load(), 1);
    DestroyWindow(main);
}

}  // namespace
