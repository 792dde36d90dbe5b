// The standard controls as Qt widgets on a real (virtual) X screen: the
// program's changes reach them, and a user's real clicks and keys on them
// reach the program as the model's own messages and notifications.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qtdesktop.h"
#include "screen_picture.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace {

using zrtest::Desktop;

// Filled by the dialog procedure while the test's own thread runs messages, so it needs no lock.
// Tests with setup that may itself notify clear it again just before the user's action, and what
// they compare is then that action's doing alone.
std::vector<std::pair<int, int>> g_notes;  // WM_COMMAND id, code
std::vector<int> g_scrolls;                // WM_VSCROLL codes

// The result is null while the control has no widget, and also when its widget is of another
// class, because a dynamic_cast of null or of the wrong type gives null. Tests therefore wait for
// a non-null result before they use the pointer.
template <class W>
W* widget_of(HWND dlg, int id) {
    return dynamic_cast<W*>(zrm::qtdesktop::native_widget(GetDlgItem(dlg, id)));
}

// Both records are cleared before the window is created, since creating and showing a dialog
// already sends messages to its procedure. The dialog is modeless, so control returns to the test,
// which runs messages through loop_until. The check is an EXPECT because an ASSERT cannot stand in
// a function that returns a value.
HWND open_dialog(const DLGTEMPLATE& t, DLGPROC proc) {
    g_notes.clear();
    g_scrolls.clear();
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, proc, 0);
    EXPECT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    return d;
}

// The dialog procedure shared by most of the tests. It answers TRUE to WM_INITDIALOG, which leaves
// the first focus to the dialog manager, and the focus tests build on that.
INT_PTR CALLBACK recording(HWND, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            // The low word is the control's id and the high word its notification code, so opening
            // combo box 30 is kept as {30, CBN_DROPDOWN}. The search from -1 covers the whole
            // list, and CB_ERR means the item is not there yet, so a second opening does not add
            // it twice.
            g_notes.emplace_back(LOWORD(wp), HIWORD(wp));
            // A list filled when it opens.
            if (HIWORD(wp) == CBN_DROPDOWN &&
                SendMessage(reinterpret_cast<HWND>(lp), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>("Added on drop")) == CB_ERR)
                SendMessage(reinterpret_cast<HWND>(lp), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Added on drop"));
            return TRUE;
        // A scroll bar control does not move its own thumb: it asks its owner, which has to set
        // the position. Here a line down moves it by one and the other codes are just recorded, so
        // one click on the arrow leaves the position at 1 although SB_ENDSCROLL follows.
        case WM_VSCROLL: {
            g_scrolls.push_back(LOWORD(wp));
            auto bar = reinterpret_cast<HWND>(lp);
            if (LOWORD(wp) == SB_LINEDOWN) SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 1, TRUE);
            return TRUE;
        }
        default: return FALSE;
    }
}

// A screen point of a control, `dy` pixels below its top (the middle for -1).
POINT point_in(HWND control, int dy = -1) {
    // For a rectangle from (10, 100) to (60, 120) the result is (35, 110), or (35, 108) with dy =
    // 8. Combo box callers pass 8 to hit the field near the top, whatever height the rectangle
    // has.
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy};
}

// ---- the program's changes reach the screen ----

constexpr int kName = 10, kRaw = 11, kEdit = 12, kCheck = 13, kList = 14, kApply = 15, kPassword = 16, kSwatch = 17;

// Every change is made through the Win32 calls a program would use and is then read back from the
// Qt widgets. The changes come after the widgets exist, so the test covers the updating of a live
// widget and not just its first filling.
TEST_F(Desktop, ProgramChangesReachTheWidgets) {
    DLGTEMPLATE t(20, "Changes", WS_POPUP | WS_CAPTION, 0, 40, 40, 200, 120,
                  {{kName, "STATIC", "&Name:", SS_LEFT, 0, 6, 6, 40, 10},
                   {kRaw, "STATIC", "A&B", SS_LEFT | SS_NOPREFIX, 0, 50, 6, 40, 10},
                   {kEdit, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 6, 20, 120, 14},
                   {kCheck, "BUTTON", "Defrost", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 38, 100, 12},
                   {kList, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 0, 6, 54, 120, 40},
                   {kApply, "BUTTON", "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 98, 50, 14},
                   {kPassword, "EDIT", "", WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0, 140, 20, 50, 14},
                   {kSwatch, "STATIC", "", SS_BLACKRECT, 0, 140, 44, 30, 20}});
    HWND d = open_dialog(t, recording);
    // An ASSERT, because the lines below use the widget pointers without a check for null.
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kEdit) != nullptr; }));
    // '&' marks a mnemonic, unless the static says otherwise.
    EXPECT_EQ(widget_of<QLabel>(d, kName)->text(), "Name:");
    EXPECT_EQ(widget_of<QLabel>(d, kRaw)->text(), "A&B");
    EXPECT_EQ(widget_of<QPushButton>(d, kApply)->text(), "&Apply");  // Qt's mark of the underlined letter
    // A picture static is no widget: the picture under the widgets has it, as the headless one.
    EXPECT_EQ(zrm::qtdesktop::native_widget(GetDlgItem(d, kSwatch)), nullptr);
    // The same dialog is pictured twice, once from the screen and once by the headless renderer,
    // so that one pixel can be compared in both.
    std::string shot = zrtest::g_session->root() + "/changes.png", model = zrtest::g_session->root() + "/changes_headless.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    ASSERT_TRUE(zrm::gdi::render_window_png(d, model));
    POINT c = point_in(GetDlgItem(d, kSwatch));
    // The pictures hold the client area, so the screen point has to become a client point before
    // it can index them.
    ScreenToClient(d, &c);
    EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(c.x, c.y), QColor(0, 0, 0));
    EXPECT_EQ(QImage(QString::fromStdString(model)).pixelColor(c.x, c.y), QColor(0, 0, 0));

    // The hex escape ends at the 'h' because that is no hex digit. A word with a letter from a to
    // f, or a digit, right after the escape would be read as a longer escape and would need its
    // string split there.
    SetDlgItemText(d, kEdit, "K\xfchlraum");  // Windows-1252
    SetDlgItemText(d, kPassword, "secret");
    CheckDlgButton(d, kCheck, BST_CHECKED);
    for (const char* s : {"Evaporator", "Condenser"}) SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(d, kList, LB_SETCURSEL, 1, 0);
    EnableWindow(GetDlgItem(d, kApply), FALSE);
    ShowWindow(GetDlgItem(d, kName), SW_HIDE);
    // The result of this wait is not checked on purpose of detail: if it runs out, the
    // expectations below tell which of the changes did not arrive.
    zrtest::loop_until(d, [&] {
        auto* list = widget_of<QListWidget>(d, kList);
        return list && list->count() == 2 && !zrm::qtdesktop::native_widget(GetDlgItem(d, kName));
    });
    EXPECT_EQ(widget_of<QLineEdit>(d, kEdit)->text(), QString::fromUtf8("K\xc3\xbchlraum"));
    EXPECT_EQ(widget_of<QLineEdit>(d, kPassword)->text(), "******");  // never the password itself
    EXPECT_TRUE(widget_of<QCheckBox>(d, kCheck)->isChecked());
    auto* list = widget_of<QListWidget>(d, kList);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Condenser");
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().front()), 1);
    EXPECT_FALSE(widget_of<QPushButton>(d, kApply)->isEnabled());
    // Hiding a control takes its widget away, so a hidden control is looked up as null and not as
    // an invisible widget.
    EXPECT_EQ(zrm::qtdesktop::native_widget(GetDlgItem(d, kName)), nullptr);
    DestroyWindow(d);
}

// ---- colours the program gives, a list scrolled on the screen ----

constexpr int kWarning = 50, kValue = 51, kPoints = 52;
// Created by the test and handed out by the dialog procedure for as long as the dialog lives, so
// it is deleted only after the window is destroyed.
HBRUSH g_yellow = nullptr;

// The WM_CTLCOLOR messages are an exception among dialog messages: the procedure's return value is
// itself the brush for the background. FALSE leaves the control with its default colours.
INT_PTR CALLBACK colouring(HWND, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_CTLCOLORSTATIC:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lp)) != kWarning) return FALSE;
            // The text colour travels through the device context passed in wp, the background
            // through the returned brush. The widget's palette has to pick up both.
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(200, 0, 0));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
            return reinterpret_cast<INT_PTR>(g_yellow);
        default: return FALSE;
    }
}

// The colours are read back from the widgets' palettes, not from pixels. The scrolling is checked
// in both directions: first the program sets the top index and the widget follows, then a real
// wheel click moves the widget and the model follows.
TEST_F(Desktop, ColoursAndScrollingStayInStepWithTheModel) {
    g_yellow = CreateSolidBrush(RGB(255, 255, 0));
    DLGTEMPLATE t(25, "Colours", WS_POPUP | WS_CAPTION, 0, 140, 140, 160, 110,
                  {{kWarning, "STATIC", "Alarm", SS_LEFT, 0, 6, 6, 60, 10},
                   {kValue, "EDIT", "4.5", WS_BORDER | ES_AUTOHSCROLL, 0, 6, 20, 60, 14},
                   {kPoints, "LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 6, 40, 100, 50}});
    HWND d = open_dialog(t, colouring);
    HWND list = GetDlgItem(d, kPoints);
    for (int i = 0; i < 40; ++i) {
        std::string s = "Point " + std::to_string(i);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    // Forty items are far more than the list's 50 dialog units of height can show, so there is
    // room to scroll to item 10 and beyond.
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        auto* l = widget_of<QListWidget>(d, kPoints);
        return l && l->count() == 40;
    }));
    EXPECT_EQ(widget_of<QLabel>(d, kWarning)->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    EXPECT_EQ(widget_of<QLineEdit>(d, kValue)->palette().color(QPalette::Base), QColor(255, 255, 0));

    // The program scrolls: the screen follows. The user scrolls: the model follows.
    SendMessage(list, LB_SETTOPINDEX, 10, 0);
    auto* l = widget_of<QListWidget>(d, kPoints);
    // The bar's value is compared with an item index, so this relies on the widget scrolling by
    // whole items and not by pixels.
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return l->verticalScrollBar()->value() == 10; }));
    ASSERT_TRUE(on_screen("^Colours$", "windowfocus --sync"));
    POINT p = point_in(list);
    // The input is sent from a second thread because the test's thread has to keep running
    // messages meanwhile; otherwise nobody would handle the click. The thread is joined only after
    // the wait for the same reason. Button 5 is the wheel turned towards the user.
    std::thread user([&] { xdo("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 5"); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(list, LB_GETTOPINDEX, 0, 0) > 10; }));
    user.join();
    // How many items a notch scrolls is left open: what counts is that the model and the widget
    // agree on the top item.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), l->verticalScrollBar()->value());
    DestroyWindow(d);
    DeleteObject(g_yellow);
}

// ---- lists: typed letters choose, tab stops make columns ----

constexpr int kTyped = 60, kColumns = 61;

// The items stand at 0 to 3 in the order added. A 'd' alone would choose "Display case" at 1, so
// reaching "Dry cooler" at 2 shows that the second letter was joined to the first. The second list
// is checked by its pixels, since a tab stop leaves no trace in the item's text.
TEST_F(Desktop, TypedLettersChooseAListItemAndTabStopsMakeColumns) {
    DLGTEMPLATE t(26, "Typed", WS_POPUP | WS_CAPTION, 0, 100, 100, 220, 130,
                  {{kTyped, "LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 0, 6, 6, 100, 50},
                   {kColumns, "LISTBOX", "", WS_BORDER | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 0, 6, 60, 200, 60}});
    HWND d = open_dialog(t, recording);
    HWND typed = GetDlgItem(d, kTyped), cols = GetDlgItem(d, kColumns);
    for (const char* s : {"Condenser", "Display case", "Dry cooler", "Evaporator"})
        SendMessage(typed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The stops are dialog units, and the count passed with the message must match the array's
    // length.
    int stops[] = {60, 100};
    SendMessage(cols, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    // The texts before the first tab differ much in width. If the columns followed the text and
    // not the stops, the two rows would not line up.
    for (const char* s : {"A\tK\tK", "Cold room\tK\tK"}) SendMessage(cols, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        auto* a = widget_of<QListWidget>(d, kTyped);
        auto* b = widget_of<QListWidget>(d, kColumns);
        return a && a->count() == 4 && b && b->count() == 2;
    }));
    // Two kinds of focus are needed: the model's focus picks the control within the dialog, and
    // the X focus below makes the keys reach this window at all.
    SetFocus(typed);
    ASSERT_TRUE(on_screen("^Typed$", "windowfocus --sync"));
    std::thread keys([&] { xdo("type --delay 40 dr"); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(typed, LB_GETCURSEL, 0, 0) == 2; }))
        << "the list chose " << SendMessage(typed, LB_GETCURSEL, 0, 0);
    keys.join();
    auto* shown = widget_of<QListWidget>(d, kTyped);
    // The model changes first and the widget follows a little later, so the widget's selection
    // gets its own wait.
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return shown->selectedItems().size() == 1 && shown->row(shown->selectedItems().front()) == 2; }));

    // The columns on the screen: where the stops (dialog units of the list's font) are, in every row.
    RECT units{60, 0, 100, 0};
    // The call converts the rectangle in place, and its left and right now hold the two stops in
    // pixels. Horizontally four units make one average character width, so with a width of 8
    // pixels the 60 becomes 120 and the 100 becomes 200.
    MapDialogRect(d, &units);
    std::string shot = zrtest::g_session->root() + "/columns.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    zrtest::ScreenPicture img(shot);
    ASSERT_TRUE(img.read);
    auto* w = widget_of<QListWidget>(d, kColumns);
    // First the list's viewport in its Qt window, then, below, that window against the dialog's
    // client area. With the viewport at (10, 80), the window at (200, 150) on the screen and the
    // client area at (200, 170), the origin in the picture is (10, 60).
    QPoint origin = w->viewport()->mapTo(w->window(), QPoint(0, 0));
    POINT client{0, 0};
    ClientToScreen(d, &client);
    QPoint window_at = w->window()->mapToGlobal(QPoint(0, 0));
    origin += QPoint(window_at.x() - client.x, window_at.y() - client.y);  // the picture shows the client area
    // The background is sampled near the right end of the first row, beyond the last column's
    // text.
    uint32_t bg = img.at(origin.x() + w->viewport()->width() - 3, origin.y() + 2);
    std::vector<int> col1, col2;
    for (int row = 0; row < 2; ++row) {
        QRect r = w->visualItemRect(w->item(row)).translated(origin);
        // A fifth of the height is left out above and below, so that lines at the edge of a row
        // are not taken for letters. For a row 15 pixels high that is 3 pixels at each end.
        int top = r.top() + r.height() / 5, bottom = r.bottom() - r.height() / 5;
        // The search starts one pixel before the stop, with 2 pixels allowed for the text's
        // margin, so the text of the columns before it is not met. The result is counted from the
        // item's left edge, which makes the rows comparable.
        col1.push_back(img.first_ink(r.left() + 2 + units.left - 1, r.right(), top, bottom, bg) - r.left());
        col2.push_back(img.first_ink(r.left() + 2 + units.right - 1, r.right(), top, bottom, bg) - r.left());
    }
    EXPECT_EQ(col1[0], col1[1]) << "the first column lines up";
    EXPECT_EQ(col2[0], col2[1]) << "the second column lines up";
    // The letter's own left bearing adds a little to the stop, hence the tolerance of 2. The
    // distance between the columns cancels margin and bearing, so it may differ by no more than 1.
    EXPECT_NEAR(col1[0], 2 + units.left, 2);
    EXPECT_NEAR(col2[0] - col1[0], units.right - units.left, 1);
    DestroyWindow(d);
}

// A disabled check box on the light grey background the programs give their
// dialogs: its label stays readable.
INT_PTR CALLBACK light_grey(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORDLG) {
        // The grey is given twice, as the background colour behind the text and as the brush for
        // the rest of the surface. A stock brush belongs to the system, so nobody has to delete
        // it.
        SetBkColor(reinterpret_cast<HDC>(wp), RGB(192, 192, 192));
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    }
    return FALSE;
}

TEST_F(Desktop, TheLabelOfADisabledCheckBoxIsReadableOnALightGreyDialog) {
    constexpr int kOff = 60;
    DLGTEMPLATE t(26, "Grey", WS_POPUP | WS_CAPTION, 0, 140, 140, 160, 60,
                  {{kOff, "BUTTON", "Use callback", BS_AUTOCHECKBOX | WS_DISABLED, 0, 6, 6, 100, 10}});
    HWND d = open_dialog(t, light_grey);
    QWidget* box = nullptr;
    // The condition also stores the widget, so once the wait succeeds the pointer is set for the
    // checks below.
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return (box = widget_of<QCheckBox>(d, kOff)) != nullptr; }));
    EXPECT_FALSE(box->isEnabled());
    const QColor back(192, 192, 192);
    // A style may draw the label with either of these roles, so both have to stand out from the
    // grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        const QColor text = box->palette().color(QPalette::Disabled, role);
        // Lightness runs from 0 to 255 and this grey has 192, so the text passes at 132 or darker,
        // or at 252 or lighter. The usual mid-grey of disabled text at 160, for example, would be
        // 32 away and fail.
        EXPECT_GE(std::abs(back.lightness() - text.lightness()), 60) << text.name().toStdString();
    }
    DestroyWindow(d);
}

// ---- the keyboard focus and the default push button, as the classic dialogs show them ----

// A control's rectangle in its dialog's client coordinates.
RECT client_rect(HWND dlg, int id) {
    // The two corners are converted one by one. As in any window rectangle, the right and bottom
    // edges lie just outside the control, and the loops over pixels below stop before them.
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// The longest run, along a row inside `r`, of pixels dark and light by turns:
// the edge of a dotted focus rectangle (black, or inverted on a grey face).
int dotted_run(const zrtest::ScreenPicture& pic, RECT r) {
    // A pixel counts as dark when each of its three channels is below 0x60. That takes in black
    // and also a light grey turned over, since 0xC0 inverted is 0x3F.
    auto dark = [&](int x, int y) {
        const uint32_t p = pic.at(x, y);
        return p != 0xFFFFFFFFu && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    };
    // What is counted is the changes between neighbouring pixels, not the pixels: dark, light,
    // dark, light, dark gives 4. A solid line gives one change at its end and then falls back to
    // 0, so ordinary frames never grow into a long run.
    int best = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        int run = 0;
        for (int x = r.left; x + 1 < r.right; ++x) {
            bool a = dark(x, y), b = dark(x + 1, y);
            run = a != b ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// Whether the top edge of `r` is black from end to end: the default button's dark frame.
bool black_top_edge(const zrtest::ScreenPicture& pic, RECT r) {
    // The corner pixels are left out at both ends, as a frame may be drawn without them. One pixel
    // that is not pure black ends the search with false.
    for (int x = r.left + 1; x < r.right - 1; ++x)
        if (pic.at(x, r.top) != 0) return false;
    return true;
}

// The focus walks from the check box to the combo box to the push button, and each stop is looked
// at in a screen picture and in a headless one. The default frame should stay on OK for the first
// two and move with the focus only when a push button gets it.
TEST_F(Desktop, TheFocusIsDottedAndTheDefaultFrameMovesToAFocusedPushButton) {
    constexpr int kCooling = 70, kMode = 71, kOther = 72;
    DLGTEMPLATE t(27, "Focus", WS_POPUP | WS_CAPTION, 0, 160, 160, 170, 90,
                  {{kCooling, "BUTTON", "Cooling on", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 6, 6, 100, 12},
                   {kMode, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 6, 24, 100, 60},
                   {kOther, "BUTTON", "Other", BS_PUSHBUTTON | WS_TABSTOP, 0, 6, 66, 50, 14},
                   {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 110, 66, 50, 14}});
    HWND d = open_dialog(t, recording);
    SendDlgItemMessage(d, kMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Automatic"));
    SendDlgItemMessage(d, kMode, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QPushButton>(d, IDOK) != nullptr; }));
    // The check box has the focus without any key pressed, because it is the first control with
    // WS_TABSTOP and the procedure returned TRUE to WM_INITDIALOG.
    ASSERT_EQ(GetFocus(), GetDlgItem(d, kCooling));
    const std::string shot = zrtest::g_session->root() + "/focus.png", headless = zrtest::g_session->root() + "/focus_headless.png";
    // Takes and judges one pair of pictures. An ASSERT that fails in here leaves just the lambda,
    // so the walk goes on, and the trace tells which stop the failure belongs to.
    auto look = [&](int focus, int default_button) {
        SCOPED_TRACE("focus on " + std::to_string(focus));
        ASSERT_TRUE(zrm::screenshot_png(d, shot));
        zrtest::ScreenPicture pic(shot);
        ASSERT_TRUE(pic.read);
        for (int id : {kCooling, kMode, kOther, IDOK}) {
            // Letters also make short runs of dark and light, so the limits leave a gap: 16 or
            // more is a focus rectangle, below 10 is none, and a run of 10 to 15 fails for either
            // kind of control.
            const int dots = dotted_run(pic, client_rect(d, id));
            if (id == focus) EXPECT_GE(dots, 16) << "control " << id << " shows no focus rectangle";
            else EXPECT_LT(dots, 10) << "control " << id << " shows a focus rectangle";
        }
        for (int id : {kOther, IDOK})
            EXPECT_EQ(black_top_edge(pic, client_rect(d, id)), id == default_button) << "default frame of " << id;
        // The headless picture shows the same.
        ASSERT_TRUE(zrm::gdi::render_window_png(d, headless));
        zrtest::ScreenPicture model(headless);
        for (int id : {kCooling, kMode, kOther, IDOK})
            EXPECT_EQ(dotted_run(model, client_rect(d, id)) >= 16, id == focus) << "headless focus of " << id;
        for (int id : {kOther, IDOK})
            EXPECT_EQ(black_top_edge(model, client_rect(d, id)), id == default_button) << "headless default frame of " << id;
    };
    look(kCooling, IDOK);
    ASSERT_TRUE(on_screen("^Focus$", "windowfocus --sync"));
    // The order is that of the template, which is the Tab order. On the combo box the frame is
    // expected on OK, on the other push button it is expected there and no longer on OK.
    for (int next : {kMode, kOther}) {
        std::thread tab([] { xdo("key Tab"); });
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return GetFocus() == GetDlgItem(d, next); })) << "Tab to " << next;
        tab.join();
        // A focused push button is the one Enter presses: it has the frame.
        look(next, next == kOther ? kOther : IDOK);
    }
    DestroyWindow(d);
}

// Tab from a clicked edit enters the radio group at the button the program
// checked; Ctrl+Z in the edit takes back the whole word typed.
TEST_F(Desktop, TabEntersTheCheckedRadioButtonAndCtrlZTakesBackTheTypedWord) {
    // The radio buttons form one group, from the WS_GROUP of the first to the WS_GROUP of OK. Ids
    // and template order run in step, which CheckRadioButton needs for its range from first to
    // last.
    constexpr int kWord = 80, kLow = 81, kMid = 82, kHigh = 83;
    DLGTEMPLATE t(28, "Radios", WS_POPUP | WS_CAPTION, 0, 160, 160, 170, 90,
                  {{kWord, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 6, 6, 100, 14},
                   {kLow, "BUTTON", "Low", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 6, 26, 60, 10},
                   {kMid, "BUTTON", "Middle", BS_AUTORADIOBUTTON, 0, 6, 38, 60, 10},
                   {kHigh, "BUTTON", "High", BS_AUTORADIOBUTTON, 0, 6, 50, 60, 10},
                   {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 110, 66, 50, 14}});
    HWND d = open_dialog(t, recording);
    // The last button is checked while WS_TABSTOP stands on the first. Only a Tab that looks for
    // the checked button ends at 83; one that goes by the template's styles would stop at 81.
    CheckRadioButton(d, kLow, kHigh, kHigh);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kWord) != nullptr; }));
    ASSERT_TRUE(on_screen("^Radios$"));
    const POINT p = point_in(GetDlgItem(d, kWord));
    std::thread user([&] {
        click_at(p);
        xdo("type --delay 30 cold");
    });
    // The whole word must have arrived before Ctrl+Z is sent. Otherwise the undo could fall
    // between two letters, and the rest typed after it would stay.
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kWord)->text() == "cold"; }))
        << "the typed word is not on the screen";
    user.join();
    std::thread undo([] { xdo("key ctrl+z"); });
    // A single Ctrl+Z has to empty the field. An undo of one letter at a time would leave "col".
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kWord)->text().isEmpty(); }))
        << "Ctrl+Z left " << widget_of<QLineEdit>(d, kWord)->text().toStdString();
    undo.join();
    std::thread tab([] { xdo("key Tab"); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return GetFocus() == GetDlgItem(d, kHigh); }))
        << "Tab went to " << GetDlgCtrlID(GetFocus());
    tab.join();
    DestroyWindow(d);
}

// ---- a combo box chosen with real clicks ----

constexpr int kCombo = 30;

// ---- mnemonics: the letter after '&' is underlined ----

// Where two equal rectangles of a picture differ: the pixels of the first that the second lacks.
std::vector<POINT> differences(const zrtest::ScreenPicture& pic, RECT a, RECT b) {
    // The points are offsets from the rectangles' own corners, listed row by row from the top. The
    // size is taken from the first rectangle, so the second must be at least as large.
    std::vector<POINT> out;
    for (int y = 0; y < a.bottom - a.top; ++y)
        for (int x = 0; x < a.right - a.left; ++x)
            if (pic.at(a.left + x, a.top + y) != pic.at(b.left + x, b.top + y)) out.push_back(POINT{x, y});
    return out;
}

// Each marked control and its twin have the same style, size and height in the dialog, so their
// pixels can be compared place by place and whatever differs is the underline. The checks then ask
// for a line that is thin, begins where the text begins and is shorter than the text.
TEST_F(Desktop, TheMnemonicLetterOfEachKindOfControlIsUnderlined) {
    // Each control beside its twin without the '&': the two differ only by the underline.
    struct Pair {
        // The kind names the pair in a failure's trace. The ids and styles of the two templates
        // are used again after the dialog is open, to find the rectangles in the picture.
        const char* kind;
        zrm::DialogItemTemplate marked, plain;
    };
    const Pair pairs[] = {
        {"label", {80, "STATIC", "&Name here", SS_LEFT, 0, 6, 6, 60, 10}, {81, "STATIC", "Name here", SS_LEFT, 0, 90, 6, 60, 10}},
        {"push button", {82, "BUTTON", "&Apply", BS_PUSHBUTTON, 0, 6, 20, 60, 14}, {83, "BUTTON", "Apply", BS_PUSHBUTTON, 0, 90, 20, 60, 14}},
        {"check box", {84, "BUTTON", "&Defrost", BS_AUTOCHECKBOX, 0, 6, 40, 60, 12}, {85, "BUTTON", "Defrost", BS_AUTOCHECKBOX, 0, 90, 40, 60, 12}},
        {"radio button", {86, "BUTTON", "&Heat", BS_AUTORADIOBUTTON, 0, 6, 56, 60, 12}, {87, "BUTTON", "Heat", BS_AUTORADIOBUTTON, 0, 90, 56, 60, 12}},
        {"group box", {88, "BUTTON", "&Group", BS_GROUPBOX, 0, 6, 72, 60, 24}, {89, "BUTTON", "Group", BS_GROUPBOX, 0, 90, 72, 60, 24}},
    };
    std::vector<zrm::DialogItemTemplate> items;
    for (const Pair& p : pairs) items.insert(items.end(), {p.marked, p.plain});
    items.push_back({90, "STATIC", "A&&B", SS_LEFT, 0, 6, 100, 60, 10});  // "&&" is a plain '&'
    items.push_back({91, "STATIC", "A&B", SS_LEFT | SS_NOPREFIX, 0, 90, 100, 60, 10});
    DLGTEMPLATE t(28, "Underlines", WS_POPUP | WS_CAPTION, 0, 200, 120, 160, 116, items);
    HWND d = open_dialog(t, recording);
    // The control waited for is the last one in the template.
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLabel>(d, 91) != nullptr; }));
    const std::string shot = zrtest::g_session->root() + "/underlines.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    zrtest::ScreenPicture pic(shot);
    ASSERT_TRUE(pic.read);
    // The dialog's plain face, sampled in the corner above and to the left of all controls, which
    // start at 6 dialog units.
    const uint32_t face = pic.at(2, 2);
    auto underlined = [&](const Pair& p) {
        SCOPED_TRACE(p.kind);
        RECT a = client_rect(d, p.marked.id), b = client_rect(d, p.plain.id);
        // Where the twin's text begins and ends: its first and last columns of text colour.
        auto dark = [&](int x, int y) { return (pic.at(x, y) & 0xFF) < 0x60 && ((pic.at(x, y) >> 8) & 0xFF) < 0x60; };
        int first = -1, last = -1;
        // A group box has its caption in the top edge of a frame, so just its first 12 rows are
        // searched for text. The frame's sides further down would otherwise count as letters.
        const bool group = p.marked.id == 88;
        for (int x = b.left; x < b.right; ++x)
            for (int y = b.top; y < (group ? b.top + 12 : b.bottom); ++y)
                if (dark(x, y) && pic.at(x, y) != face) {
                    // Columns are scanned from left to right, so the first hit is the text's left
                    // end. The two leftmost columns do not count except for the group box, because
                    // a push button may have its dark edge there.
                    if (first < 0 && (group || x > b.left + 1)) first = x;
                    last = x;
                }
        ASSERT_GE(first, 0) << "no text seen";
        const std::vector<POINT> diff = differences(pic, a, b);
        ASSERT_FALSE(diff.empty()) << "no underline";
        int left = diff.front().x, right = left, top = diff.front().y, bottom = top;
        for (POINT q : diff) {
            left = std::min<int>(left, q.x), right = std::max<int>(right, q.x);
            top = std::min<int>(top, q.y), bottom = std::max<int>(bottom, q.y);
        }
        // A difference of 1 allows a line two pixels thick.
        EXPECT_LE(bottom - top, 1) << "not one line: rows " << top << ".." << bottom;
        // Under the first letter only: from about where the text begins, much shorter than the text.
        const int text_left = first - b.left, text_width = last - first + 1;
        EXPECT_LE(std::abs(left - text_left), 2) << "begins at " << left << ", the text at " << text_left;
        // For a text 40 pixels wide the underline must be shorter than 20, which rules out a line
        // under the whole label. The lower limit of 3 below rules out stray pixels.
        EXPECT_LT(right - left + 1, text_width / 2) << "as long as the text";
        EXPECT_GE(right - left + 1, 3);
    };
    for (const Pair& p : pairs) underlined(p);
    EXPECT_EQ(widget_of<QLabel>(d, 91)->text(), "A&B");
    EXPECT_EQ(widget_of<QLabel>(d, 90)->text(), "A&B");
    DestroyWindow(d);
}

// The list is opened three times: closed with Escape, chosen from with a click, and chosen from
// with the keys. All notifications are collected in one list and compared at the end, so their
// order across the three rounds counts too.
TEST_F(Desktop, ComboOpenedAndChosenWithClicksNotifiesAsTheDriver) {
    DLGTEMPLATE t(21, "Combo", WS_POPUP | WS_CAPTION, 0, 60, 60, 160, 100,
                  {{kCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 10, 10, 120, 70}});
    HWND d = open_dialog(t, recording);
    HWND combo = GetDlgItem(d, kCombo);
    for (const char* s : {"R404A", "R134a", "CO2"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QComboBox>(d, kCombo) != nullptr; }));
    ASSERT_TRUE(on_screen("^Combo$", "windowfocus --sync"));
    POINT field = point_in(combo, 8);
    g_notes.clear();
    // The widget is looked up anew on each call, so the condition also holds its answer to false
    // while there is no widget.
    auto popup_open = [&] {
        auto* c = widget_of<QComboBox>(d, kCombo);
        return c && c->view()->isVisible();
    };

    // Opened and closed without a choice.
    std::thread first([&] { click_at(field); });
    EXPECT_TRUE(zrtest::loop_until(d, popup_open));
    first.join();
    std::thread escape([&] { xdo("key Escape"); });
    // The popup on the screen and the model's dropped state are two separate things, and the next
    // click must not come before both are closed.
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return !popup_open() && !SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0); }));
    escape.join();

    // Opened again and the item the program added on opening clicked.
    std::atomic<long> item_x{-1}, item_y{-1};
    // This thread opens the list but cannot know where the item is until the popup is laid out. It
    // therefore waits up to 5 seconds (500 times 10 ms) for the test's thread to publish the
    // place, and without one it clicks nothing.
    std::thread second([&] {
        click_at(POINT{field.x + 5, field.y});  // (a move: xdotool waits for one)
        for (int i = 0; i < 500 && item_y.load() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (item_y.load() >= 0) click_at(POINT{static_cast<LONG>(item_x.load()), static_cast<LONG>(item_y.load())});
    });
    EXPECT_TRUE(zrtest::loop_until(d, popup_open));
    auto* c = widget_of<QComboBox>(d, kCombo);
    ASSERT_NE(c, nullptr);
    // Three items from the setup and one added by the procedure at the first opening. The second
    // opening found it there and added none.
    EXPECT_EQ(c->count(), 4);
    QAbstractItemView* v = c->view();
    // The row is the new item's index, 3. Its rectangle is in the viewport's coordinates, so it is
    // mapped to the screen for the click.
    QPoint at = v->viewport()->mapToGlobal(v->visualRect(v->model()->index(3, 0)).center());
    // The order matters: the waiting thread looks at item_y alone, so item_x has to be stored
    // first. The other way round it could click with an x of -1.
    item_x = at.x();
    item_y = at.y();
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(combo, CB_GETCURSEL, 0, 0) == 3 && !popup_open(); }));
    second.join();
    zrtest::loop_until(d, [&] { return c->currentText() == "Added on drop"; });
    EXPECT_EQ(c->currentText(), "Added on drop");

    // Opened once more, an arrow moves the selection and Enter takes it.
    std::thread third([&] { click_at(field); });
    EXPECT_TRUE(zrtest::loop_until(d, popup_open));
    third.join();
    // The selection stands at 3, so one step up makes it 2, the "CO2" of the setup. The delay
    // keeps the two keys apart.
    std::thread keys([&] { xdo("key --delay 100 Up Return"); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return !popup_open() && !SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0); }));
    keys.join();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    zrtest::loop_until(d, [&] { return c->currentIndex() == 2; });
    EXPECT_EQ(c->currentText(), "CO2");

    // Escape gives CBN_SELENDCANCEL and no change of selection. Both ways of choosing give
    // CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP in this order, whether made with the mouse or
    // with the keyboard.
    std::vector<std::pair<int, int>> want{{kCombo, CBN_DROPDOWN},  {kCombo, CBN_SELENDCANCEL}, {kCombo, CBN_CLOSEUP},
                                          {kCombo, CBN_DROPDOWN},  {kCombo, CBN_SELCHANGE},    {kCombo, CBN_SELENDOK},
                                          {kCombo, CBN_CLOSEUP},   {kCombo, CBN_DROPDOWN},     {kCombo, CBN_SELCHANGE},
                                          {kCombo, CBN_SELENDOK},  {kCombo, CBN_CLOSEUP}};
    EXPECT_EQ(g_notes, want);
    DestroyWindow(d);
}

// ---- buttons: the model decides their state ----

TEST_F(Desktop, PlainCheckBoxStaysUncheckedWhenTheProgramLeavesIt) {
    // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, leaves the check mark to the program, and the procedure
    // here does not set it. A Qt check box toggles itself when clicked, so the widget has to be
    // brought back to the model's state.
    DLGTEMPLATE t(22, "Plain check", WS_POPUP | WS_CAPTION, 0, 80, 80, 140, 50,
                  {{kCheck, "BUTTON", "Compressor on", BS_CHECKBOX | WS_TABSTOP, 0, 10, 10, 100, 14}});
    HWND d = open_dialog(t, recording);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QCheckBox>(d, kCheck) != nullptr; }));
    ASSERT_TRUE(on_screen("^Plain check$", "windowfocus --sync"));
    POINT p = point_in(GetDlgItem(d, kCheck));
    std::thread user([&] { click_at(POINT{p.x - 40, p.y}); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return !g_notes.empty(); }));
    user.join();
    // A condition that is never true keeps the messages running for the whole time limit. A second
    // notification or a late toggle would show up in this time.
    zrtest::loop_until(d, [] { return false; }, 300);  // what else the click brings
    EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{kCheck, BN_CLICKED}}));
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_FALSE(widget_of<QCheckBox>(d, kCheck)->isChecked());
    DestroyWindow(d);
}

// ---- typing: through the model's edit, seen by its subclass ----

WNDPROC g_edit_proc = nullptr;
// The characters in the model's 8-bit code page, one byte for each WM_CHAR.
std::string g_chars;

// Notes the character and passes the message on to the procedure it replaced. Without that call
// the edit would get nothing, neither typed text nor painting.
LRESULT CALLBACK counting_edit(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR) g_chars += static_cast<char>(wp);
    return CallWindowProc(g_edit_proc, h, msg, wp, lp);
}

// Typing and pasting are followed down two paths: what the subclass sees as WM_CHAR, and what ends
// up in the model and on the screen. The typed "K\xfchl" and the pasted rest join into one word,
// which shows that the paste went in at the caret.
TEST_F(Desktop, TypedTextReachesASubclassedEditAndPasteGoesThroughTheModel) {
    DLGTEMPLATE t(23, "Typing", WS_POPUP | WS_CAPTION, 0, 100, 100, 160, 50,
                  {{kEdit, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 130, 14}});
    HWND d = open_dialog(t, recording);
    HWND edit = GetDlgItem(d, kEdit);
    g_chars.clear();
    // The call returns the procedure that was in place, and counting_edit forwards to it. It has
    // to be stored before any message is run.
    g_edit_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_edit)));
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kEdit) != nullptr; }));
    ASSERT_TRUE(on_screen("^Typing$", "windowfocus --sync"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8("raum \xc3\xa9t\xc3\xa9"));
    // A keyboard that has the letter: xdotool would lend a key to it for a moment, and a
    // busy program may read that key after it was given back.
    zrtest::run("DISPLAY=" + zrtest::g_x->display() + " setxkbmap de");
    // Gives the program time to take in the new keyboard layout before the first key arrives.
    zrtest::loop_until(d, [] { return false; }, 200);
    POINT p = point_in(edit);
    std::thread user([&] {
        click_at(p);
        xdo("type --delay 30 \"K\xc3\xbchl\"");  // UTF-8 on the screen
        xdo("key ctrl+v");
    });
    std::string want = "K\xfchlraum \xe9t\xe9";  // Windows-1252 in the model
    EXPECT_TRUE(zrtest::loop_until(d, [&] {
        char buf[64] = {};
        GetWindowText(edit, buf, sizeof buf);
        return buf == want;
    }));
    user.join();
    zrtest::loop_until(d, [&] { return widget_of<QLineEdit>(d, kEdit)->text() == QString::fromUtf8("K\xc3\xbchlraum \xc3\xa9t\xc3\xa9"); });
    // 0x16 is the control character of Ctrl+V, V being the 22nd letter. The pasted text itself is
    // missing here, as it does not arrive as typed characters.
    EXPECT_EQ(g_chars, "K\xfchl\x16");  // typed characters through the subclass, and Ctrl+V's own
    EXPECT_EQ(widget_of<QLineEdit>(d, kEdit)->text(), QString::fromUtf8("K\xc3\xbchlraum \xc3\xa9t\xc3\xa9"));
    // The paste changed the text once, as Windows notifies it.
    int changes = 0;
    // A true comparison adds 1. Four typed letters and one paste make 5; a paste put in letter by
    // letter would give more.
    for (auto& [id, code] : g_notes) changes += id == kEdit && code == EN_CHANGE;
    EXPECT_EQ(changes, 5);
    // The layout belongs to the whole X display and not to this window, so it is set back for
    // whatever types next.
    zrtest::run("DISPLAY=" + zrtest::g_x->display() + " setxkbmap us");
    DestroyWindow(d);
}

// ---- a scroll bar clicked ----

constexpr int kBar = 40;

// A click on the bar goes to the owner as WM_VSCROLL, the owner sets the new position in the
// model, and the widget takes its value from there. The final value of 1 thus shows the whole
// round trip.
TEST_F(Desktop, ScrollBarArrowClickedScrollsThroughTheOwner) {
    DLGTEMPLATE t(24, "Scrolling", WS_POPUP | WS_CAPTION, 0, 120, 120, 80, 90,
                  {{kBar, "SCROLLBAR", "", SBS_VERT, 0, 30, 5, 12, 70}});
    HWND d = open_dialog(t, recording);
    HWND bar = GetDlgItem(d, kBar);
    SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return widget_of<QScrollBar>(d, kBar) != nullptr; }));
    ASSERT_TRUE(on_screen("^Scrolling$", "windowfocus --sync"));
    RECT r{};
    GetWindowRect(bar, &r);
    // Four pixels above the lower end lies the down arrow.
    std::thread user([&] { click_at(POINT{(r.left + r.right) / 2, r.bottom - 4}); });
    // One click makes two messages, the step and the end of scrolling, so the wait goes on until
    // both are in.
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return g_scrolls.size() >= 2; }));
    user.join();
    EXPECT_EQ(g_scrolls, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    zrtest::loop_until(d, [&] { return widget_of<QScrollBar>(d, kBar)->value() == 1; });
    EXPECT_EQ(widget_of<QScrollBar>(d, kBar)->value(), 1);
    DestroyWindow(d);
}

// ---- the mouse wheel on scroll bar controls and combo boxes ----

std::vector<std::pair<UINT, int>> g_wheel_scrolls;  // WM_VSCROLL or WM_HSCROLL, code

// Scroll messages are recorded here and do not reach recording(), so the bar's position is not
// moved by the owner and the codes can be compared as they come. Everything else is passed on,
// which keeps the combo boxes' notifications in g_notes.
INT_PTR CALLBACK wheel_recording(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        g_wheel_scrolls.emplace_back(msg, LOWORD(wp));
        return TRUE;
    }
    return recording(d, msg, wp, lp);
}

// Each notch (button 4 away from the user, 5 towards) reaches the program as a
// scroll bar's line steps, the wheel's three lines a notch, or as a combo box's
// arrow key: the next or previous item, with CBN_SELCHANGE.
TEST_F(Desktop, MouseWheelScrollsScrollBarsAndStepsComboBoxes) {
    // One notch on one kind of control. For the bars the expected scroll codes count and the
    // selection is an unused -1; for the combo boxes it is the other way round and the list of
    // codes stays empty.
    struct Case {
        const char* what;
        const char* cls;
        DWORD style;
        int button;
        std::vector<std::pair<UINT, int>> scrolls;
        int selected;  // a combo box's selection after the notch (it starts at 1)
    };
    const std::vector<Case> cases{
        {"vertical bar, towards", "SCROLLBAR", SBS_VERT, 5,
         {{WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_ENDSCROLL}}, -1},
        {"horizontal bar, away", "SCROLLBAR", SBS_HORZ, 4,
         {{WM_HSCROLL, SB_LINEUP}, {WM_HSCROLL, SB_LINEUP}, {WM_HSCROLL, SB_LINEUP}, {WM_HSCROLL, SB_ENDSCROLL}}, -1},
        {"drop-down list, towards", "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 5, {}, 2},
        {"drop-down with an edit, away", "COMBOBOX", CBS_DROPDOWN | WS_VSCROLL, 4, {}, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool combo = std::string(c.cls) == "COMBOBOX";
        // Each at its own place: xdotool's move waits for the pointer to move.
        const std::string title = "Wheel " + std::to_string(++k);
        // Combo boxes are 90 by 60 units, a vertical bar 12 by 70, a horizontal one 90 by 12. The
        // class has to be asked before the style: CBS_DROPDOWNLIST contains the same bit as
        // SBS_VERT, and SBS_HORZ is 0 and cannot be tested for.
        DLGTEMPLATE t(25, title.c_str(), WS_POPUP | WS_CAPTION, 0, 100 + 10 * k, 120, 120, 90,
                      {{kBar, c.cls, "", c.style, 0, 10, 5, combo ? 90 : (c.style & SBS_VERT) ? 12 : 90,
                        combo ? 60 : (c.style & SBS_VERT) ? 70 : 12}});
        HWND d = open_dialog(t, wheel_recording);
        HWND control = GetDlgItem(d, kBar);
        if (combo) {
            for (const char* s : {"R404A", "R134a", "CO2"}) SendMessage(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            // The middle one of three items, so that a notch has somewhere to go in either
            // direction: to 2 or to 0.
            SendMessage(control, CB_SETCURSEL, 1, 0);
        } else {
            SetScrollRange(control, SB_CTL, 0, 10, TRUE);
            SetScrollPos(control, SB_CTL, 5, TRUE);
        }
        ASSERT_TRUE(zrtest::loop_until(d, [&] { return zrm::qtdesktop::native_widget(control) != nullptr; }));
        ASSERT_TRUE(on_screen("^" + title + "$"));
        g_notes.clear();
        g_wheel_scrolls.clear();
        POINT at = point_in(control, combo ? 8 : -1);
        std::thread user([&] { xdo("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                                   " click " + std::to_string(c.button)); });
        if (combo) {
            EXPECT_TRUE(zrtest::loop_until(d, [&] { return !g_notes.empty(); }, 4000)) << "no notification of the wheel";
            user.join();
            // The wait above ends with the first notification, so without this pause an extra step
            // would go unseen.
            zrtest::loop_until(d, [] { return false; }, 200);  // a second notch would come now
            EXPECT_EQ(SendMessage(control, CB_GETCURSEL, 0, 0), c.selected);
            EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{kBar, CBN_SELCHANGE}}));
            auto* w = widget_of<QComboBox>(d, kBar);
            zrtest::loop_until(d, [&] { return w->currentIndex() == c.selected; }, 4000);
            EXPECT_EQ(w->currentIndex(), c.selected);
        } else {
            // The wait ends at four messages, three line steps and the end of scrolling. The
            // comparison after the join then also checks their order and that there are no more.
            EXPECT_TRUE(zrtest::loop_until(d, [&] { return g_wheel_scrolls.size() >= c.scrolls.size(); }, 4000))
                << "no scrolling of the wheel";
            user.join();
            EXPECT_EQ(g_wheel_scrolls, c.scrolls);
        }
        DestroyWindow(d);
    }
}

// ---- a multi-column list box ----

constexpr int kColumnsList = 86;

// Its items fill columns top to bottom, then left to right, each where the model
// has it: a click there chooses it. Scrolled sideways by the program or the user,
// the screen and the model show the same first column.
TEST_F(Desktop, MultiColumnListShowsItsItemsInColumns) {
    // The places to click come from the model's own item rectangles, while the click lands on the
    // Qt widget. An item is chosen only if both put it in the same place, so each click tests the
    // layout of the two against each other.
    DLGTEMPLATE t(29, "Columns", WS_POPUP | WS_CAPTION, 0, 170, 80, 160, 80,
                  {{kColumnsList, "LISTBOX", "", LBS_MULTICOLUMN | LBS_NOTIFY | WS_HSCROLL | WS_BORDER, 0, 6, 6, 140, 50}});
    HWND d = open_dialog(t, recording);
    HWND list = GetDlgItem(d, kColumnsList);
    SendMessage(list, LB_SETCOLUMNWIDTH, 70, 0);
    for (int i = 0; i < 30; ++i) {
        std::string s = "Point " + std::to_string(i);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        auto* l = widget_of<QListWidget>(d, kColumnsList);
        return l && l->count() == 30;
    }));
    ASSERT_TRUE(on_screen("^Columns$"));
    // LB_GETITEMRECT answers in the list's client coordinates and takes the current scrolling into
    // account, so the place is computed anew for each click.
    auto on_screen_at = [&](int item) {
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + 10, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    };
    RECT first{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    RECT client{};
    GetClientRect(list, &client);
    // The number of whole rows in a column. With a client height of 80 and items 13 high it is 6,
    // so items 0 to 5 fill the first column and item 6 starts the second.
    const int rows = static_cast<int>(client.bottom / (first.bottom - first.top));
    ASSERT_GT(rows, 1);
    // The wait looks at the current selection, so the item must not be the one already chosen, or
    // the wait would end before the click.
    auto click_chooses = [&](int item) {
        POINT p = on_screen_at(item);
        std::thread user([&] { click_at(p); });
        bool chosen = zrtest::loop_until(d, [&] { return SendMessage(list, LB_GETCURSEL, 0, 0) == item; });
        user.join();
        return chosen;
    };
    // The second item of the first column, then the first and the second item of the second
    // column. A list that filled rows first would put them elsewhere.
    for (int item : {1, rows, rows + 1})
        EXPECT_TRUE(click_chooses(item)) << "item " << item << ": chose " << SendMessage(list, LB_GETCURSEL, 0, 0);

    // The program shows the third column first.
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(2 * rows), 0);
    // This item is the second one of the column now shown first. The click finds it only if the
    // widget scrolled along with the model.
    EXPECT_TRUE(click_chooses(2 * rows + 1)) << "chose " << SendMessage(list, LB_GETCURSEL, 0, 0);
    // The user scrolls back to the start with the scroll bar's left arrow.
    auto* l = widget_of<QListWidget>(d, kColumnsList);
    QScrollBar* bar = l->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "no horizontal scroll bar";
    QPoint left = bar->mapToGlobal(QPoint(4, bar->height() / 2));
    std::thread user([&] {
        // The x changes by one pixel from click to click, because xdotool's move waits for the
        // pointer to really move.
        for (int i = 0; i < 12; ++i) click_at(POINT{left.x() + (i % 2), left.y()});
    });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(list, LB_GETTOPINDEX, 0, 0) == 0 && bar->value() == 0; }))
        << "the model's first item is " << SendMessage(list, LB_GETTOPINDEX, 0, 0);
    user.join();
    // After the way back, the second column has to be in its first place again, in the model and
    // on the screen.
    EXPECT_TRUE(click_chooses(rows)) << "chose " << SendMessage(list, LB_GETCURSEL, 0, 0);
    DestroyWindow(d);
}

// ---- a simple combo box ----

constexpr int kSimple = 85;

// Its list is open under its field, each item where the model has it: a click on
// the third item's place chooses it, and the field shows it.
TEST_F(Desktop, SimpleComboBoxShowsItsListUnderItsField) {
    // The place to click is worked out from the model: the bottom of its field and the height of
    // its items. The test passes only if the widget draws its open list at the same place.
    DLGTEMPLATE t(28, "Simple", WS_POPUP | WS_CAPTION, 0, 160, 90, 120, 90,
                  {{kSimple, "COMBOBOX", "", CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP, 0, 6, 6, 100, 70}});
    HWND d = open_dialog(t, recording);
    HWND combo = GetDlgItem(d, kSimple);
    for (const char* s : {"R404A", "R134a", "CO2"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return zrm::qtdesktop::native_widget(combo) != nullptr; }));
    ASSERT_TRUE(on_screen("^Simple$"));
    RECT field{}, box{};
    GetWindowRect(GetDlgItem(combo, ZRM_COMBO_EDIT_ID), &field);
    GetWindowRect(combo, &box);
    // Index 0 asks for the height of the list's items; the field has a height of its own.
    const int item = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(item, 0);
    g_notes.clear();
    // The middle of the third item: 2 pixels for the list's border, two whole items and half of
    // one. With the field ending at 130 and items 13 high, y is 130 + 2 + 26 + 6 = 164.
    std::thread user([&] { click_at(POINT{(box.left + box.right) / 2, field.bottom + 2 + 2 * item + item / 2}); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(combo, CB_GETCURSEL, 0, 0) == 2; }))
        << "the click chose " << SendMessage(combo, CB_GETCURSEL, 0, 0);
    user.join();
    // The notification is searched for and the list not compared as a whole, since the click also
    // gives the box the focus and may bring other notifications.
    EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), std::pair<int, int>{kSimple, CBN_SELCHANGE}), g_notes.end());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a list opened over it";
    char text[32] = {};
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "CO2");
    DestroyWindow(d);
}

// ---- a multi-line edit scrolled on the screen ----

constexpr int kNotes = 80;

// Scrolled by the user, with the wheel or its scroll bar's arrow, the edit tells
// the program (EN_VSCROLL) and its first visible line is the screen's; scrolled
// by the program (EM_LINESCROLL), the screen follows.
TEST_F(Desktop, MultiLineEditScrolledOnTheScreenTellsTheProgram) {
    // The two ways a user can scroll: wheel true turns the wheel over the text, false clicks the
    // down arrow of the scroll bar.
    struct Case {
        const char* what;
        bool wheel;
    };
    int k = 0;
    for (const Case& c : {Case{"wheel", true}, Case{"arrow", false}}) {
        SCOPED_TRACE(c.what);
        const std::string title = "Notes " + std::to_string(++k);
        DLGTEMPLATE t(27, title.c_str(), WS_POPUP | WS_CAPTION, 0, 100 + 12 * k, 100, 140, 80,
                      {{kNotes, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 0, 6, 6, 120, 60}});
        HWND d = open_dialog(t, recording);
        HWND edit = GetDlgItem(d, kNotes);
        std::string text;
        for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(i) + "\r\n";
        SetWindowText(edit, text.c_str());
        // Looks the widget up on each call, so that it can also serve as the condition while there
        // is none yet.
        auto e = [&] { return widget_of<QPlainTextEdit>(d, kNotes); };
        // A maximum above 0 means that the text has arrived and is longer than the view. Before
        // that there would be nothing to scroll.
        ASSERT_TRUE(zrtest::loop_until(d, [&] { return e() && e()->verticalScrollBar()->maximum() > 0; }));
        ASSERT_TRUE(on_screen("^" + title + "$"));
        g_notes.clear();
        QScrollBar* bar = e()->verticalScrollBar();
        QPoint at = c.wheel ? e()->viewport()->mapToGlobal(e()->viewport()->rect().center())
                            : bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() - 4));
        std::thread user([&] {
            xdo("mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click " + (c.wheel ? "5" : "1"));
        });
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0) > 0; }))
            << "the model's first visible line stays 0";
        user.join();
        zrtest::loop_until(d, [] { return false; }, 200);  // the scroll's last steps
        EXPECT_FALSE(g_notes.empty());
        // Scrolling must tell of nothing else: a change of text or focus among the notes would
        // fail here.
        for (const auto& note : g_notes) EXPECT_EQ(note, (std::pair<int, int>{kNotes, EN_VSCROLL}));
        // The block at the view's top left corner is the first line visible. Its number can be
        // compared with the model's because each line of the text is a paragraph of its own, short
        // enough not to wrap.
        EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), e()->cursorForPosition(QPoint(0, 0)).blockNumber());

        g_notes.clear();
        SendMessage(edit, EM_LINESCROLL, 0, 10);
        // The target is read from the model and not computed as ten lines further on, because how
        // far the user's part scrolled is not fixed.
        int want = static_cast<int>(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return e()->cursorForPosition(QPoint(0, 0)).blockNumber() == want; }))
            << "the screen shows line " << e()->cursorForPosition(QPoint(0, 0)).blockNumber() << ", the model " << want;
        EXPECT_TRUE(g_notes.empty()) << "the program's own scrolling is not told back";
        DestroyWindow(d);
    }
}

// ---- push-like buttons and progress bar colours ----

// Whether two rectangles of a picture, of the same size, hold the same pixels.
bool same_pixels(const zrtest::ScreenPicture& pic, RECT a, RECT b) {
    // The size is taken from the first rectangle, so both must have the same, as the buttons
    // compared here do by their templates. It stops at the first pixel that differs.
    for (int y = 0; y < a.bottom - a.top; ++y)
        for (int x = 0; x < a.right - a.left; ++x)
            if (pic.at(a.left + x, a.top + y) != pic.at(b.left + x, b.top + y)) return false;
    return true;
}

// MapWindowPoints takes the rectangle as two points, its corners, and null stands for the screen.
// It takes the control's handle where client_rect takes an id.
RECT client_rect_in(HWND d, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

constexpr int kFirst = 70, kPlain = 71, kPushCheck = 72, kPushRadio = 73, kBarColours = 74;

// A push-like check box or radio button is a push button: up like a plain one
// while unchecked, down while checked, also after the click that checked it.
TEST_F(Desktop, PushLikeButtonsStayDownWhileChecked) {
    // The buttons compared have the same label and size, so equal pixels mean that they are drawn
    // in the same state. The edit comes first to draw the focus away from them.
    DLGTEMPLATE t(26, "Push like", WS_POPUP | WS_CAPTION, 0, 150, 100, 150, 80,
                  {{kFirst, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 6, 4, 60, 12},  // takes the focus
                   {kPlain, "BUTTON", "Defrost", BS_PUSHBUTTON, 0, 6, 20, 60, 16},
                   {kPushCheck, "BUTTON", "Defrost", BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 76, 20, 60, 16},
                   {kPushRadio, "BUTTON", "Defrost", BS_AUTORADIOBUTTON | BS_PUSHLIKE, 0, 76, 44, 60, 16}});
    HWND d = open_dialog(t, recording);
    const std::string shot = zrtest::g_session->root() + "/push_like.png";
    // Each call takes a fresh picture, so it can be used inside a wait for a repaint. The same
    // path is written over each time.
    auto picture = [&] {
        EXPECT_TRUE(zrm::screenshot_png(d, shot));
        return zrtest::ScreenPicture(shot);
    };
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return zrm::qtdesktop::native_widget(GetDlgItem(d, kPushRadio)) != nullptr; }));
    ASSERT_TRUE(on_screen("^Push like$"));
    const RECT plain = client_rect_in(d, GetDlgItem(d, kPlain));
    for (int id : {kPushCheck, kPushRadio}) {
        SCOPED_TRACE(id == kPushCheck ? "check box" : "radio button");
        HWND b = GetDlgItem(d, id);
        const RECT r = client_rect_in(d, b);
        xdo("mousemove 2 2");  // hovering over neither (no wait: it may be there already)
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return same_pixels(picture(), plain, r); }))
            << "unchecked, it is not drawn as the plain push button";
        g_notes.clear();
        // The wait below needs both the check mark and this flag. With the check mark alone it
        // could end while the pointer still rests on the button, and the highlight of hovering
        // would spoil the comparison of pixels.
        std::atomic<bool> away{false};
        std::thread user([&] {
            click_at(point_in(b));
            xdo("mousemove --sync 2 2");  // not hovering over it
            away = true;
        });
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return away && SendMessage(b, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
        user.join();
        EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), std::pair<int, int>{id, BN_CLICKED}), g_notes.end());
        SetFocus(GetDlgItem(d, kFirst));  // no focus rectangle on the button
        // The plain button serves as the picture of a button that is up, so a checked one has to
        // differ from it. Focus and hovering are out of the way by now, which leaves the pressed
        // look as the reason.
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return !same_pixels(picture(), plain, r); }))
            << "checked, it is drawn as a push button that is up";
        SendMessage(b, BM_SETCHECK, BST_UNCHECKED, 0);
        EXPECT_TRUE(zrtest::loop_until(d, [&] { return same_pixels(picture(), plain, r); }))
            << "unchecked by the program, it stays down";
    }
    DestroyWindow(d);
}

TEST_F(Desktop, ProgressBarShowsTheProgramsColours) {
    // With the range at 100 and the position at 50 the left half is filled. One pixel at a quarter
    // of the width and one at three quarters then show the two colours: for a bar from 10 and 200
    // wide, at x = 60 and x = 160.
    DLGTEMPLATE t(27, "Progress", WS_POPUP | WS_CAPTION, 0, 150, 100, 150, 40,
                  {{kBarColours, PROGRESS_CLASS, "", 0, 0, 6, 6, 120, 12}});
    HWND d = open_dialog(t, recording);
    HWND bar = GetDlgItem(d, kBarColours);
    SendMessage(bar, PBM_SETRANGE32, 0, 100);
    SendMessage(bar, PBM_SETPOS, 50, 0);
    SendMessage(bar, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
    SendMessage(bar, PBM_SETBKCOLOR, 0, RGB(255, 255, 0));
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return zrm::qtdesktop::native_widget(bar) != nullptr; }));
    const RECT r = client_rect_in(d, bar);
    const int mid = (r.top + r.bottom) / 2, w = r.right - r.left;
    const std::string shot = zrtest::g_session->root() + "/progress.png";
    bool shown = zrtest::loop_until(d, [&] {
        EXPECT_TRUE(zrm::screenshot_png(d, shot));
        zrtest::ScreenPicture pic(shot);
        // The picture's pixels have red in the high byte, whereas RGB() puts it in the low one.
        // RGB(255, 255, 0) is therefore 0xFFFF00 here and not 0x00FFFF.
        return pic.at(r.left + w / 4, mid) == 0x00A000u && pic.at(r.left + 3 * w / 4, mid) == 0xFFFF00u;
    });
    zrtest::ScreenPicture pic(shot);
    EXPECT_TRUE(shown) << std::hex << "bar " << pic.at(r.left + w / 4, mid) << ", background " << pic.at(r.left + 3 * w / 4, mid);
    DestroyWindow(d);
}

// ---- the controls of a window disabled under its modal dialog take no input ----

TEST_F(Desktop, ControlsOfTheOwnerOfAModalDialogTakeNoClicks) {
    // The owner's combo box is clicked while a modal dialog is open, and the test then makes sure
    // that it neither opened nor notified. The dialog is closed by a click on its OK, which shows
    // that input still reached the window that may have it.
    DLGTEMPLATE o(28, "Owner", WS_POPUP | WS_CAPTION, 0, 20, 150, 150, 80,
                  {{kCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 10, 10, 120, 60}});
    HWND owner = open_dialog(o, recording);
    HWND combo = GetDlgItem(owner, kCombo);
    for (const char* s : {"Rack A", "Rack B"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ASSERT_TRUE(zrtest::loop_until(owner, [&] { return widget_of<QComboBox>(owner, kCombo) != nullptr; }));
    POINT field = point_in(combo, 8);
    g_notes.clear();

    DLGTEMPLATE t(29, "Modal", WS_POPUP | WS_CAPTION, 0, 200, 60, 80, 40,
                  {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 20, 12, 40, 14}});
    // Carries the dialog's handle from the test's thread to the one that clicks.
    std::atomic<HWND> modal{nullptr};
    // Started before the dialog, because the call that opens it does not return until the dialog
    // has ended. It waits up to 2 seconds (200 times 10 ms) for the handle.
    std::thread user([&] {
        if (!on_screen("^Modal$")) return;
        for (int i = 0; i < 200 && !modal.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        click_at(field);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xdo("key Escape");  // closes a list that opened after all (the dialog ignores it)
        if (HWND m = modal.load()) click_at(point_in(GetDlgItem(m, IDOK)));
    });
    INT_PTR r;
    {
        // The number is the template's id, 29 in both places. The block keeps the observer alive
        // just for the one call.
        zrm::driver::OnDialog seen(29, [&](const zrm::driver::OpenedDialog& od) { modal = od.dialog; });
        // Every WM_COMMAND is answered as handled but only IDOK ends the dialog, so the Escape
        // sent above does not close it. The result of 9 could not come from a cancel or from a
        // dialog that failed to open.
        r = DialogBoxIndirectParam(nullptr, &t, owner, [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
            if (msg == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(dlg, 9);
            return msg == WM_INITDIALOG || msg == WM_COMMAND;
        }, 0);
    }
    user.join();
    EXPECT_EQ(r, 9);
    auto* c = widget_of<QComboBox>(owner, kCombo);
    EXPECT_FALSE(c && c->view()->isVisible());
    // Other notifications are allowed; only the opening of the list is refused.
    for (auto& [id, code] : g_notes) EXPECT_NE(code, CBN_DROPDOWN) << "the disabled owner's combo box was opened";
    DestroyWindow(owner);
}

// ---- a dialog of a worker thread: the user's actions run on that thread ----

std::mutex g_worker_mu;
// Written on the worker's thread and read on the test's, so each access is made under g_worker_mu.
std::vector<std::pair<int, int>> g_worker_notes;
// The thread that handled the latest notification. It is atomic and can be read without the lock.
std::atomic<DWORD> g_noted_on{0};

// Works like recording(), but with a lock, and it notes the thread it runs on, which the test
// compares with the worker's id.
INT_PTR CALLBACK worker_dialog(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    std::lock_guard<std::mutex> lk(g_worker_mu);
    g_worker_notes.emplace_back(LOWORD(wp), HIWORD(wp));
    g_noted_on = GetCurrentThreadId();
    return TRUE;
}

TEST_F(Desktop, WorkerThreadsDialogTakesClicksAndKeysOnItsOwnThread) {
    // The GUI thread is the one that showed the first window.
    DLGTEMPLATE g(26, "GUI thread", WS_POPUP | WS_CAPTION, 0, 10, 10, 60, 30, {});
    HWND gui = open_dialog(g, recording);
    ASSERT_TRUE(zrtest::loop_until(gui, [] { return true; }));
    {
        std::lock_guard<std::mutex> lk(g_worker_mu);
        g_worker_notes.clear();
    }
    // Set last by the worker, after the list is filled and worker_id is stored. Whoever sees a
    // handle here can rely on both.
    std::atomic<HWND> made{nullptr};
    std::atomic<DWORD> worker_id{0};
    std::thread worker([&] {
        DLGTEMPLATE t(27, "Worker points", WS_POPUP | WS_CAPTION, 0, 160, 60, 150, 90,
                      {{kEdit, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 120, 14},
                       {kList, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 10, 30, 120, 50}});
        HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, worker_dialog, 0);
        for (const char* s : {"Suction", "Discharge", "Oil"})
            SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        ShowWindow(d, SW_SHOW);
        worker_id = GetCurrentThreadId();
        made = d;
        MSG m;
        // A limit of 10 seconds for the loop, so that the join cannot wait forever if the test
        // gives up before it posts WM_QUIT. The timer has no window, so its message is told apart
        // by the id that SetTimer returned.
        UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
        while (GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == WM_TIMER && m.wParam == bound) break;
            // Dialog keys such as Tab are handled here; what it does not take goes the usual way,
            // where TranslateMessage makes characters of the keys.
            if (!IsDialogMessage(d, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        KillTimer(nullptr, bound);
        // A window can only be destroyed by the thread that created it, so this is done here and
        // not in the test's thread.
        DestroyWindow(d);
    });
    // The waits run the first window's thread, which has the widgets, while the worker runs the
    // messages of its own dialog. Both have to keep going for a click to get through.
    ASSERT_TRUE(zrtest::loop_until(gui, [&] { return made.load() && widget_of<QListWidget>(made.load(), kList); }));
    HWND d = made.load();
    auto* list = widget_of<QListWidget>(d, kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    QRect item = list->visualItemRect(list->item(1));
    QPoint at = list->viewport()->mapToGlobal(item.center());
    POINT edit = point_in(GetDlgItem(d, kEdit));
    ASSERT_TRUE(on_screen("^Worker points$", "windowfocus --sync"));
    std::thread user([&] {
        click_at(POINT{at.x(), at.y()});
        click_at(edit);
        xdo("type --delay 30 ab");
    });
    // Reads the text from another thread, which means a message to the worker's window. It is
    // answered because the worker is still in its message loop.
    auto text = [&] {
        char buf[16] = {};
        GetDlgItemText(d, kEdit, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_TRUE(zrtest::loop_until(gui, [&] { return text() == "ab"; }));
    user.join();
    // The model has the text already; this waits for the widgets to show the text and the chosen
    // item as well.
    EXPECT_TRUE(zrtest::loop_until(gui, [&] {
        auto* e = widget_of<QLineEdit>(d, kEdit);
        auto* l = widget_of<QListWidget>(d, kList);
        return e && e->text() == "ab" && l && l->selectedItems().size() == 1 && l->row(l->selectedItems().front()) == 1;
    }));
    EXPECT_EQ(SendMessage(GetDlgItem(d, kList), LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(g_noted_on.load(), worker_id.load());
    std::vector<std::pair<int, int>> notes;
    {
        // Copied under the lock, so that the comparison below can work on the copy without holding
        // up the worker.
        std::lock_guard<std::mutex> lk(g_worker_mu);
        notes = g_worker_notes;
    }
    // The edit has the focus from the start as the first control. The click on the list moves the
    // focus and then chooses, the click on the edit moves it back, and each of the two letters
    // brings EN_UPDATE before EN_CHANGE.
    std::vector<std::pair<int, int>> want{{kEdit, EN_SETFOCUS},  {kEdit, EN_KILLFOCUS}, {kList, LBN_SETFOCUS},
                                          {kList, LBN_SELCHANGE}, {kList, LBN_KILLFOCUS}, {kEdit, EN_SETFOCUS},
                                          {kEdit, EN_UPDATE},    {kEdit, EN_CHANGE},    {kEdit, EN_UPDATE},
                                          {kEdit, EN_CHANGE}};
    EXPECT_EQ(notes, want);
    // WM_QUIT makes GetMessage return 0, which ends the worker's loop. It has to be posted before
    // the join, which would otherwise last until the timer runs out.
    PostThreadMessage(worker_id.load(), WM_QUIT, 0, 0);
    worker.join();
    DestroyWindow(gui);
}

}  // namespace
