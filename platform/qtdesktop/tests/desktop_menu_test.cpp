// Menus on a real (virtual) X screen, driven by the keyboard and the mouse
// through xdotool: Alt keys reach the program before the menu bar, the system
// menu with the items a program adds, bitmap and owner-drawn items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"

namespace {

using zrtest::Desktop;

std::vector<std::string> g_log;
std::atomic<int> g_popups{0};  // WM_INITMENUPOPUP seen (read by the user's thread)

// What reaches a window or dialog of these tests about menus and commands.
bool log_menu_message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITMENU: g_log.push_back("initmenu"); return true;
        case WM_INITMENUPOPUP:
            g_log.push_back("initmenupopup " + std::to_string(LOWORD(lp)) + (HIWORD(lp) ? " system" : ""));
            ++g_popups;
            return true;
        case WM_COMMAND: g_log.push_back("command " + std::to_string(LOWORD(wp))); return true;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_KEYMENU) g_log.push_back("keymenu " + std::string(1, static_cast<char>(lp)));
            else g_log.push_back("syscommand " + std::to_string(wp));
            return false;  // the default handling follows
        default: return false;
    }
}

bool logged(const std::string& entry) {
    for (auto& e : g_log)
        if (e == entry) return true;
    return false;
}

void wait_for_popups(int n) {
    for (int i = 0; i < 300 && g_popups < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // on the screen, holding the keyboard
}

HMENU popup_with(std::initializer_list<std::pair<UINT, const char*>> items) {
    HMENU m = CreatePopupMenu();
    for (auto& [id, text] : items) AppendMenu(m, MF_STRING, id, text);
    return m;
}

// ---- a dialog with a menu bar: its controls' mnemonics come first ----

constexpr int kFire = 30, kGroupBox = 31, kInGroup = 32;
constexpr UINT kQuit = 401, kRefresh = 402;

INT_PTR CALLBACK bar_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kQuit, "&Quit"}})), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kRefresh, "&Refresh"}})), "&View");
        SetMenu(dlg, bar);
        return TRUE;
    }
    bool handled = log_menu_message(msg, wp, lp);
    if (msg == WM_COMMAND && LOWORD(wp) == kRefresh) EndDialog(dlg, 1);
    return handled;
}

TEST_F(Desktop, AltKeysGoToTheDialogsControlsBeforeTheMenuBar) {
    g_log.clear();
    g_popups = 0;
    DLGTEMPLATE t(1, "Mnemonics", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 40, 40, 160, 60,
                  {{kFire, "BUTTON", "&Fire", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 10, 50, 14},
                   {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 40, 50, 14},
                   {kGroupBox, "BUTTON", "&Group", BS_GROUPBOX, 0, 70, 4, 80, 30},
                   {kInGroup, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 76, 16, 60, 12}});
    std::thread user([] {
        if (!on_screen("^Mnemonics$", "windowfocus --sync")) return;
        xdo("key alt+f");  // the button's, though the bar has a "&File" too
        xdo("key alt+g");  // the group box's (shown underlined on the screen): the focus goes into the group
        xdo("key alt+v");
        wait_for_popups(1);
        xdo("key r");  // "&Refresh" in the open pop-up
    });
    INT_PTR r = DialogBoxIndirectParam(nullptr, &t, nullptr, bar_dialog, 0);
    user.join();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"command 30", "command 32", "keymenu v", "initmenu", "initmenupopup 1",
                                               "command 402"}));
}

// ---- the menu bar by the keyboard: F10, Alt alone, Alt+letter ----

constexpr UINT kOpen = 501, kClose = 502, kReload = 503;

LRESULT CALLBACK keys_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (log_menu_message(msg, wp, lp)) return 0;
    return DefWindowProc(h, msg, wp, lp);
}

std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (auto& e : g_log)
        if (e.rfind("command ", 0) == 0) out.push_back(e);
    return out;
}

TEST_F(Desktop, F10AndAltAloneEnterTheMenuBarAndAKeyboardMenuShowsItsFirstItem) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kOpen, "&Open"}, {kClose, "&Close"}})), "&File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kReload, "&Reload"}})), "&View");
    HWND w = zrtest::test_window("DesktopKeysTest", keys_proc, "Keys", RECT{260, 240, 540, 420}, bar);
    ShowWindow(w, SW_SHOW);
    g_log.clear();
    g_popups = 0;
    std::thread user([] {
        if (!on_screen("^Keys$", "windowfocus --sync")) return;
        xdo("key F10");
        wait_for_popups(1);
        xdo("key Return");  // the first item is the highlighted one
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xdo("key alt+v");
        wait_for_popups(2);
        xdo("key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xdo("key alt");
        wait_for_popups(3);
        xdo("key Return");
    });
    MSG m;
    UINT_PTR beat = SetTimer(nullptr, 0, 25, nullptr);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (commands().size() < 3 && std::chrono::steady_clock::now() < until && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == beat) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    KillTimer(nullptr, beat);
    user.join();
    EXPECT_EQ(commands(), (std::vector<std::string>{"command 501", "command 503", "command 501"}));
    DestroyWindow(w);
}

// ---- the system menu: Alt+Space and the button at the bar's corner ----

constexpr UINT kAbout = 64, kLocked = 65, kAccel = 66;

LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (log_menu_message(msg, wp, lp)) return 0;
    return DefWindowProc(h, msg, wp, lp);
}

// A window with a menu bar, shown, with the logs cleared.
HWND menu_window(const char* cls, WNDPROC proc, const char* title, HMENU bar) {
    HWND w = zrtest::test_window(cls, proc, title, RECT{260, 240, 540, 420}, bar);
    ShowWindow(w, SW_SHOW);
    g_log.clear();
    g_popups = 0;
    return w;
}

TEST_F(Desktop, SystemMenuOpensByAltSpaceAndByItsButtonAndPostsTheAddedItems) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kQuit, "&Quit"}})), "&File");
    HWND w = menu_window("DesktopMenuTest", plain_proc, "System", bar);
    HMENU sys = GetSystemMenu(w, FALSE);
    AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenu(sys, MF_STRING | MF_GRAYED, kLocked, "&Locked");
    AppendMenu(sys, MF_STRING, kAbout, "&About...");
    ACCEL keys[] = {{FVIRTKEY | FALT, 'K', kAccel}};
    HACCEL acc = CreateAcceleratorTable(keys, 1);
    ASSERT_TRUE(zrm::screenshot_png(w, zrtest::g_session->root() + "/system.png"));  // on the screen

    // The button sits at the bar's left corner.
    QPoint button;
    for (QWidget* x : QApplication::allWidgets())
        if (auto* b = qobject_cast<QMenuBar*>(x))
            if (auto* c = qobject_cast<QToolButton*>(b->cornerWidget(Qt::TopLeftCorner)); c && c->isVisible())
                button = c->mapToGlobal(c->rect().center());
    ASSERT_FALSE(button.isNull());
    POINT origin{0, 0};
    ClientToScreen(w, &origin);

    std::thread user([&] {
        if (!on_screen("^System$", "windowfocus --sync")) return;
        xdo("key alt+k");  // an Alt accelerator reaches the program
        xdo("key alt+l");  // the grayed item's mnemonic does nothing
        xdo("key alt+space");
        wait_for_popups(1);
        xdo("key l");  // grayed: nothing
        xdo("key a");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        click_at(POINT{button.x(), button.y()});
        wait_for_popups(2);
        xdo("key a");
    });
    QPoint opened_at;
    MSG m;
    UINT_PTR beat = SetTimer(nullptr, 0, 25, nullptr);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int abouts = 0;
    while (abouts < 2 && std::chrono::steady_clock::now() < until && GetMessage(&m, nullptr, 0, 0)) {
        if (QWidget* p = QApplication::activePopupWidget(); p && opened_at.isNull()) opened_at = p->pos();
        if (m.message == WM_TIMER && m.wParam == beat) continue;
        if (TranslateAccelerator(w, acc, &m)) continue;
        DispatchMessage(&m);
        abouts = 0;
        for (auto& e : g_log) abouts += e == "syscommand 64";
    }
    KillTimer(nullptr, beat);
    user.join();
    EXPECT_EQ(g_log, (std::vector<std::string>{"command 66", "keymenu l", "keymenu  ", "initmenu",
                                               "initmenupopup 0 system", "syscommand 64", "initmenu",
                                               "initmenupopup 0 system", "syscommand 64"}));
    // Alt+Space opened it at the window's top-left corner (the bar's, above the client area).
    EXPECT_EQ(opened_at.x(), origin.x);
    EXPECT_LT(opened_at.y(), origin.y);
    EXPECT_GT(opened_at.y(), origin.y - 60);
    DestroyAcceleratorTable(acc);
    DestroyWindow(w);
}

// ---- bitmap and owner-drawn items ----

constexpr UINT kGreen = 301, kPicture = 302, kGrayed = 303;
std::vector<std::string> g_draws;

LRESULT CALLBACK drawing_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mis->CtlType == ODT_MENU) {
            mis->itemWidth = 90;
            mis->itemHeight = 24;
            g_draws.push_back("measure " + std::to_string(mis->itemID) + " " + std::to_string(mis->itemData));
            return TRUE;
        }
    }
    if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (dis->CtlType == ODT_MENU) {
            g_draws.push_back("draw " + std::to_string(dis->itemID) + " a" + std::to_string(dis->itemAction) + " s" +
                              std::to_string(dis->itemState) + " " + std::to_string(dis->rcItem.right) + "x" +
                              std::to_string(dis->rcItem.bottom));
            HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(0, 160, 0));
            FillRect(dis->hDC, &dis->rcItem, b);
            DeleteObject(b);
            return TRUE;
        }
    }
    return plain_proc(h, msg, wp, lp);
}

TEST_F(Desktop, BitmapAndOwnerDrawnItemsShowTheirPictures) {
    // A red bitmap.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP red = CreateCompatibleBitmap(screen, 40, 16);
    HGDIOBJ old = SelectObject(mem, red);
    RECT all{0, 0, 40, 16};
    HBRUSH rb = CreateSolidBrush(RGB(220, 0, 0));
    FillRect(mem, &all, rb);
    DeleteObject(rb);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    HMENU colours = CreatePopupMenu();
    AppendMenu(colours, MF_OWNERDRAW, kGreen, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(7)));
    AppendMenu(colours, MF_BITMAP, kPicture, reinterpret_cast<LPCSTR>(red));
    AppendMenu(colours, MF_OWNERDRAW | MF_GRAYED, kGrayed, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(8)));
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), "&Colours");
    HWND w = menu_window("DesktopOwnerMenus", drawing_proc, "Pictures", bar);
    g_draws.clear();

    // Where an item of the open pop-up lies on the screen, and its pixel there.
    auto spot = [](UINT id) -> QPoint {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return {};
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id) return menu->mapToGlobal(menu->actionGeometry(a).topLeft() + QPoint(20, 10));
        return {};
    };
    auto shown = [&](UINT id) -> QColor {
        QPoint c = spot(id);
        if (c.isNull()) return {};
        return QGuiApplication::primaryScreen()->grabWindow(0, c.x(), c.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    // The user opens the pop-up twice: chooses the owner-drawn item by the keyboard (opened by the
    // keyboard, its first item is highlighted), then the bitmap by the mouse.
    std::atomic<int> stage{0};
    std::atomic<int> at_x{0}, at_y{0};
    auto wait_stage = [&](int n) {
        for (int i = 0; i < 500 && stage < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    std::thread user([&] {
        if (!on_screen("^Pictures$", "windowfocus --sync")) return;
        xdo("key alt+c");
        wait_stage(2);
        xdo("key Return");
        wait_stage(3);
        xdo("key alt+c");
        wait_stage(4);
        xdo("mousemove --sync " + std::to_string(at_x) + " " + std::to_string(at_y));
        wait_stage(5);
        xdo("click 1");
    });
    QColor picture, grayed, highlighted, inverted;
    int seen = 0;
    zrtest::loop_until(nullptr, [] { return logged("command 302"); }, 10000,
               [&] {
                   if (stage == 0 && shown(kGreen) == QColor(0, 0, 200) && ++seen > 2) {
                       highlighted = shown(kGreen);
                       picture = shown(kPicture);
                       grayed = shown(kGrayed);
                       stage = 2;
                   } else if (stage == 2 && logged("command 301")) {
                       stage = 3;
                   } else if (stage == 3 && shown(kPicture) == QColor(220, 0, 0)) {
                       QPoint c = spot(kPicture);
                       at_x = c.x();
                       at_y = c.y();
                       stage = 4;
                   } else if (stage == 4 && shown(kPicture) != QColor(220, 0, 0)) {
                       inverted = shown(kPicture);
                       stage = 5;
                   }
               });
    user.join();
    EXPECT_EQ(picture, QColor(220, 0, 0));
    EXPECT_EQ(grayed, QColor(0, 160, 0));
    EXPECT_EQ(highlighted, QColor(0, 0, 200));
    EXPECT_EQ(inverted, QColor(35, 255, 255));  // a bitmap under the mouse shows inverted
    EXPECT_EQ(g_log, (std::vector<std::string>{"keymenu c", "initmenu", "initmenupopup 0", "command 301", "keymenu c",
                                               "initmenu", "initmenupopup 0", "command 302"}));
    const std::string drawn = "a" + std::to_string(ODA_DRAWENTIRE) + " s";
    std::vector<std::string> once = {"measure 301 7", "draw 301 " + drawn + "0 90x24", "draw 301 " + drawn + "1 90x24",
                                     "measure 303 8", "draw 303 " + drawn + std::to_string(ODS_GRAYED) + " 90x24"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_draws, twice);  // measured and drawn afresh each time the pop-up opens
    DestroyWindow(w);
    DeleteObject(red);
}

// ---- a menu bar's mnemonics, bitmaps and owner-drawn items ----

// The screen's pixel at a point.
QColor screen_pixel(QPoint at) {
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

// The shown menu bar (of the only window with one).
QMenuBar* shown_bar() {
    for (QWidget* x : QApplication::allWidgets())
        if (auto* b = qobject_cast<QMenuBar*>(x); b && b->isVisible()) return b;
    return nullptr;
}

TEST_F(Desktop, TheMnemonicLetterOfAMenuBarItemIsUnderlined) {
    // Two items alike but for the '&': their pictures differ only by the underline.
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kQuit, "&Quit"}})), "&Window");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kRefresh, "&Refresh"}})), "Window");
    HWND w = menu_window("DesktopMnemonicBar", plain_proc, "Underlined", bar);
    const std::string shot = zrtest::g_session->root() + "/underlined.png";
    ASSERT_TRUE(zrm::screenshot_png(w, shot, true));
    QMenuBar* b = shown_bar();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->actions().size(), 2);
    const QImage pic(QString::fromStdString(shot));
    ASSERT_FALSE(pic.isNull());
    const QRect marked = b->actionGeometry(b->actions()[0]), plain = b->actionGeometry(b->actions()[1]);
    ASSERT_EQ(marked.size(), plain.size());  // the underline takes no room
    const QPoint at = b->mapTo(b->window(), QPoint(0, 0));
    // The items' dark pixels row by row: the underline is the row where the marked one has a
    // run of them that its twin lacks (its letters may lie a pixel aside).
    auto dark = [&](const QRect& item, int x, int y) {
        return pic.pixelColor(at + item.topLeft() + QPoint(x, y)).lightness() < 100;
    };
    int first = -1, last = -1;
    for (int x = 0; x < plain.width(); ++x)
        for (int y = 0; y < plain.height(); ++y)
            if (dark(plain, x, y)) {
                if (first < 0) first = x;
                last = x;
            }
    ASSERT_GE(first, 0) << "no text seen";
    std::vector<int> rows;
    int run_left = -1, run_length = 0;
    for (int y = 0; y < marked.height(); ++y) {
        int marked_dark = 0, plain_dark = 0, left = -1, length = 0, best_left = -1, best = 0;
        for (int x = 0; x < marked.width(); ++x) {
            plain_dark += dark(plain, x, y);
            if (dark(marked, x, y)) {
                ++marked_dark;
                if (length++ == 0) left = x;
                if (length > best) best = length, best_left = left;
            } else {
                length = 0;
            }
        }
        if (marked_dark >= plain_dark + 3) {
            rows.push_back(y);
            run_left = best_left;
            run_length = best;
        }
    }
    ASSERT_FALSE(rows.empty()) << "no underline";
    EXPECT_LE(rows.back() - rows.front(), 1) << "not one line";
    EXPECT_LE(std::abs(run_left - first), 2) << "not under the first letter";
    EXPECT_GE(run_length, 3);
    EXPECT_LT(run_length, (last - first + 1) / 2) << "as long as the text";
    DestroyWindow(w);
}

// A bitmap of one colour.
HBITMAP solid_bitmap(int width, int height, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The rectangle of the pixels of one colour in a picture's rows above `below`; empty for none.
QRect extent_of(const QImage& pic, QColor colour, int below) {
    QRect r;
    for (int y = 0; y < std::min(below, pic.height()); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (pic.pixelColor(x, y) == colour) r |= QRect(x, y, 1, 1);
    return r;
}

TEST_F(Desktop, BitmapAndOwnerDrawnItemsOfAMenuBarShowTheirPicturesAndAreChosenByClicks) {
    HBITMAP red = solid_bitmap(40, 16, RGB(220, 0, 0));
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kQuit, "&Quit"}})), "&File");
    AppendMenu(bar, MF_BITMAP, kPicture, reinterpret_cast<LPCSTR>(red));
    AppendMenu(bar, MF_OWNERDRAW, kGreen, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(7)));
    g_draws.clear();
    HWND w = menu_window("DesktopPictureBar", drawing_proc, "Picture bar", bar);
    const std::string shot = zrtest::g_session->root() + "/picture_bar.png";
    ASSERT_TRUE(zrm::screenshot_png(w, shot, true));
    const QImage pic(QString::fromStdString(shot));
    ASSERT_FALSE(pic.isNull());
    RECT client{};
    GetClientRect(w, &client);
    const int bar_height = pic.height() - client.bottom;
    ASSERT_GT(bar_height, 0);
    // Each picture whole on the bar, at the size its bitmap has or its owner measured.
    const QRect bitmap = extent_of(pic, QColor(220, 0, 0), bar_height);
    const QRect drawn = extent_of(pic, QColor(0, 160, 0), bar_height);
    EXPECT_EQ(bitmap.size(), QSize(40, 16));
    EXPECT_EQ(drawn.size(), QSize(90, 24));
    EXPECT_GE(bar_height, 24);
    ASSERT_FALSE(bitmap.isEmpty() || drawn.isEmpty());
    EXPECT_LT(bitmap.right(), drawn.left());  // in the menu's order
    EXPECT_EQ(g_draws.empty() ? "" : g_draws.front(), "measure 301 7");

    // Clicked where they show on the screen, they are chosen.
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    auto on_screen_at = [&](const QRect& r) {
        return POINT{origin.x + r.center().x(), origin.y - bar_height + r.center().y()};
    };
    const POINT at_bitmap = on_screen_at(bitmap), at_drawn = on_screen_at(drawn);
    std::thread user([&] {
        if (!on_screen("^Picture bar$")) return;
        click_at(at_bitmap);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        click_at(at_drawn);
    });
    zrtest::loop_until(nullptr, [] { return commands().size() >= 2; }, 10000);
    user.join();
    EXPECT_EQ(commands(), (std::vector<std::string>{"command 302", "command 301"}));
    DestroyWindow(w);
    DeleteObject(red);
}

// ---- letters typed into an open menu ----

// Which of the open menu's first three items the screen shows highlighted (the
// one row unlike the others); -1 for none, or when the open menu is another.
int highlighted_row(const QString& title) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible() || menu->title() != title || menu->actions().size() < 3) return -1;
    QColor c[3];
    for (int i = 0; i < 3; ++i) {
        QRect r = menu->actionGeometry(menu->actions()[i]);
        c[i] = screen_pixel(menu->mapToGlobal(QPoint(r.left() + 4, r.center().y())));
    }
    for (int i = 0; i < 3; ++i)
        if (c[(i + 1) % 3] == c[(i + 2) % 3] && c[i] != c[(i + 1) % 3]) return i;
    return -1;
}

// Waits until this window has the screen's keyboard focus (never setting it).
bool has_screen_focus(const std::string& title) {
    for (int i = 0; i < 300; ++i) {
        if (zrtest::run("DISPLAY=" + zrtest::g_x->display() + " xdotool getwindowfocus getwindowname 2>/dev/null") ==
            title + "\n")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "\"" << title << "\" never had the keyboard focus of the screen";
    return false;
}

constexpr UINT kMenuOpen = 601, kMenuSend = 602, kAlpha = 611, kBeta = 612;

TEST_F(Desktop, ALetterSharedByItemsMovesTheHighlightAndAUniqueOneChoosesOrOpens) {
    HMENU settings = popup_with({{kAlpha, "&Alpha"}}), extras = popup_with({{kBeta, "&Beta"}});
    HMENU tools = popup_with({{kMenuOpen, "&Open"}, {kMenuSend, "&Send"}});
    AppendMenu(tools, MF_POPUP, reinterpret_cast<UINT_PTR>(settings), "&Settings");
    AppendMenu(tools, MF_POPUP, reinterpret_cast<UINT_PTR>(extras), "&Extras");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "&Tools");
    HWND w = menu_window("DesktopSharedLetters", plain_proc, "Shared letters", bar);

    auto highlighted = [] { return highlighted_row("&Tools"); };
    std::atomic<int> stage{0};
    auto wait_stage = [&](int n) {
        for (int i = 0; i < 500 && stage < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    std::thread user([&] {
        if (!has_screen_focus("Shared letters")) return;  // typed to the screen's own focus
        xdo("key alt+t");
        for (int n = 1; n <= 3; ++n) {
            wait_stage(n);
            xdo("key s");
        }
        wait_stage(4);
        xdo("key e");  // the only "E": its submenu opens
        wait_for_popups(2);
        xdo("key b");
    });
    // Seen at each stage: the highlighted row, held for a few looks.
    const int expected[] = {0, 1, 2, 1};  // Open (opened by the keyboard), Send, Settings, Send again
    std::vector<int> seen;
    int held = 0;
    zrtest::loop_until(nullptr, [] { return !commands().empty(); }, 15000, [&] {
        if (stage >= 4) return;
        int now = highlighted();
        held = now == expected[stage] ? held + 1 : 0;
        if (held >= 5) {  // 100 ms: a submenu that opens with the highlight would be open
            seen.push_back(now);
            held = 0;
            ++stage;
        }
    });
    stage = 99;
    user.join();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1}));
    // Nothing was chosen and the shared letter's submenu never opened; the unique letters chose and opened.
    EXPECT_EQ(g_log, (std::vector<std::string>{"keymenu t", "initmenu", "initmenupopup 0", "initmenupopup 3",
                                               "command 612"}));
    DestroyWindow(w);
}

constexpr UINT kZoomIn = 701, kReloadAll = 702, kPrint = 703;

TEST_F(Desktop, AMenuOpenedByTheKeyboardHighlightsAFirstSubmenuItemWithoutOpeningIt) {
    HMENU zoom = popup_with({{kZoomIn, "&In"}});
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), "&Zoom");
    AppendMenu(view, MF_STRING, kReloadAll, "&Reload");
    AppendMenu(view, MF_STRING, kPrint, "&Print");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    HWND w = menu_window("DesktopFirstSubmenu", plain_proc, "First submenu", bar);
    std::atomic<bool> seen{false};
    std::atomic<int> popups_then{-1};
    std::thread user([&] {
        if (!has_screen_focus("First submenu")) return;
        xdo("key alt+v");
        for (int i = 0; i < 500 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        xdo("key Right");  // the highlighted submenu opens
        wait_for_popups(2);
        xdo("key i");
    });
    int held = 0;
    zrtest::loop_until(nullptr, [] { return !commands().empty(); }, 10000, [&] {
        if (seen) return;
        held = highlighted_row("&View") == 0 ? held + 1 : 0;
        if (held >= 5) {  // 100 ms: a submenu that opens with the highlight would be open
            popups_then = g_popups.load();
            seen = true;
        }
    });
    user.join();
    EXPECT_TRUE(seen) << "the first item never showed highlighted";
    EXPECT_EQ(popups_then, 1) << "the highlighted submenu opened by itself";
    EXPECT_EQ(commands(), (std::vector<std::string>{"command 701"}));
    DestroyWindow(w);
}

// ---- a window of a worker thread: its menu opens on the GUI thread ----

std::atomic<UINT> g_worker_command{0};
std::atomic<int> g_worker_keymenu{0};

LRESULT CALLBACK worker_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITMENUPOPUP) ++g_popups;
    if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) g_worker_keymenu = static_cast<int>(lp);
    if (msg == WM_COMMAND) {
        g_worker_command = LOWORD(wp);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, AltKeyOpensTheMenuOfAWorkerThreadsWindow) {
    ASSERT_NE(zrm::presentation(), nullptr);  // this thread is the GUI thread, the worker is not
    g_popups = 0;
    g_worker_command = 0;
    g_worker_keymenu = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kQuit, "&Quit"}})), "&File");
        HWND w = zrtest::test_window("DesktopWorkerMenus", worker_proc, "Worker menus", RECT{420, 200, 680, 360}, bar);
        ShowWindow(w, SW_SHOW);
        zrtest::message_loop();
        DestroyWindow(w);
        done = true;
    });
    std::thread user([] {
        if (!on_screen("^Worker menus$", "windowfocus --sync")) return;
        xdo("key alt+f");
        wait_for_popups(1);
        xdo("key q");
    });
    zrtest::loop_until(nullptr, [&] { return done.load(); });
    user.join();
    worker.join();
    EXPECT_EQ(g_worker_keymenu.load(), 'f');  // the program had the key first
    EXPECT_EQ(g_worker_command.load(), kQuit);
}

// ---- a pop-up menu where the right click was ----

std::atomic<int> g_menu_x{INT_MIN}, g_menu_y{INT_MIN};
std::atomic<UINT> g_menu_chosen{0};

// As the programs open their context menus: at the message's position.
LRESULT CALLBACK context_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_RBUTTONDOWN) {
        const DWORD pos = GetMessagePos();
        g_menu_x = static_cast<short>(LOWORD(pos));
        g_menu_y = static_cast<short>(HIWORD(pos));
        HMENU m = popup_with({{kRefresh, "&Refresh"}, {kQuit, "&Quit"}});
        g_menu_chosen = TrackPopupMenu(m, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, g_menu_x, g_menu_y, 0, h, nullptr);
        DestroyMenu(m);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Desktop, AContextMenuOpensWhereTheRightClickWas) {
    g_menu_x = g_menu_y = INT_MIN;
    g_menu_chosen = UINT_MAX;
    HWND w = zrtest::test_window("DesktopContextMenu", context_proc, "Context menu host", RECT{100, 100, 500, 400});
    ShowWindow(w, SW_SHOW);
    POINT click{0, 0};
    ClientToScreen(w, &click);
    click.x += 150;
    click.y += 90;
    RECT shown{};
    std::thread user([&] {
        if (!on_screen("^Context menu host$")) return;
        const RECT host = zrtest::top_window_at(zrtest::g_x->display(), click);
        xdo("mousemove --sync " + std::to_string(click.x) + " " + std::to_string(click.y) + " click 3");
        // The menu: the topmost window of the screen, once it is not the host.
        for (int i = 0; i < 300; ++i) {
            auto all = zrtest::stacked_windows(zrtest::g_x->display());
            if (!all.empty() && !zrtest::same_rect(all.back().at, host)) {
                shown = all.back().at;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        xdo("key Escape");
    });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return g_menu_chosen.load() != UINT_MAX; })) << "the menu never closed";
    user.join();
    EXPECT_EQ(g_menu_x.load(), click.x);
    EXPECT_EQ(g_menu_y.load(), click.y);
    EXPECT_EQ(shown.left, click.x) << "the menu's top left on the screen: " << shown.left << "," << shown.top;
    EXPECT_EQ(shown.top, click.y);
    DestroyWindow(w);
}

// ---- keys after a menu opened with Alt and a letter ----

constexpr UINT kAutoStart = 801, kCut = 811, kFind = 812;
std::vector<std::string> g_alt_at_command;  // "command n" and whether Alt read as down then

INT_PTR CALLBACK module_dialog(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK shortcut_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        g_alt_at_command.push_back("command " + std::to_string(LOWORD(wp)) + (GetKeyState(VK_MENU) < 0 ? " alt" : ""));
        if (LOWORD(wp) == kAutoStart) {
            DLGTEMPLATE t(1, "Start module", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 60, 60, 140, 50,
                          {{IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 80, 30, 50, 14}});
            DialogBoxIndirectParam(nullptr, &t, h, module_dialog, 0);
        }
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// The Alt of Alt+E is let go while the menu it opened holds the keyboard (as a
// user lets go of it); after a command of that menu, the window's Ctrl and
// function-key shortcuts work, with Alt up.
TEST_F(Desktop, AfterAMenuOpenedWithAltAndALetterTheShortcutsWork) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_with({{kAutoStart, "Change &AutoStart..."}})), "&Edit");
    HWND w = menu_window("DesktopShortcutsAfterMenu", shortcut_proc, "Shortcuts", bar);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'X', static_cast<WORD>(kCut)}, {FVIRTKEY, VK_F3, static_cast<WORD>(kFind)}};
    HACCEL accel = CreateAcceleratorTable(keys, 2);
    g_alt_at_command.clear();
    std::thread user([] {
        if (!has_screen_focus("Shortcuts")) return;  // typed to the screen's own focus
        xdo("keydown alt");
        xdo("key e");
        wait_for_popups(1);
        xdo("keyup alt");
        xdo("key Return");
        if (!has_screen_focus("Start module")) return;
        xdo("key Escape");
        if (!has_screen_focus("Shortcuts")) return;
        xdo("key ctrl+x");
        xdo("key F3");
    });
    // The window's loop, with its shortcuts.
    MSG m;
    UINT_PTR bound = SetTimer(nullptr, 0, 15000, nullptr);
    while (g_alt_at_command.size() < 3 && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        if (TranslateAccelerator(w, accel, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    KillTimer(nullptr, bound);
    user.join();
    EXPECT_EQ(g_alt_at_command, (std::vector<std::string>{"command 801", "command 811", "command 812"}));
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt reads as held";
    DestroyAcceleratorTable(accel);
    DestroyWindow(w);
}

}  // namespace
