// Texts on a real (virtual) X screen take the room the window model gives
// them: what the model measures as fitting shows whole on the screen, and
// the text checks of the tests measure on the presented widget.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>

#include <string>
#include <vector>

#include "commctrl.h"
#include "qtdesktop.h"
#include "screen_picture.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"
#include "zrtest/text_fit.h"

namespace {

using zrtest::Desktop;

INT_PTR CALLBACK plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

HWND open_dialog(const DLGTEMPLATE& t) {
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, plain, 0);
    EXPECT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    return d;
}

// A control's rectangle in its dialog's client coordinates.
RECT client_rect(HWND dlg, HWND c) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool dark(uint32_t p) { return p != 0xFFFFFFFFu && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

// Dark (text) pixels in the columns [x0, x1) between rows top and bottom.
int ink(const zrtest::ScreenPicture& pic, int x0, int x1, int top, int bottom) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = top; y < bottom; ++y) n += dark(pic.at(x, y));
    return n;
}

// ZRM Setup's print group as its dialog has it: the model measures each label inside its box.
constexpr int kGroup = 321, kAlarm = 304, kAcceptance = 305, kSetpoint = 310, kLogon = 325;
DLGTEMPLATE print_group() {
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    return DLGTEMPLATE(40, "Print group", WS_POPUP | WS_CAPTION, 0, 30, 30, 170, 90,
                       {{kGroup, "BUTTON", "Print", BS_GROUPBOX, 0, 6, 4, 156, 78},
                        {kAlarm, "BUTTON", "Alarm", check, 0, 12, 16, 70, 10},
                        {kAcceptance, "BUTTON", "Alarm acceptance", check, 0, 84, 16, 76, 10},
                        {kSetpoint, "BUTTON", "Setpoint changes", check, 0, 12, 28, 72, 10},
                        {kLogon, "BUTTON", "Logon / Logoff", check, 0, 84, 28, 76, 10}});
}

TEST_F(Desktop, CheckBoxLabelsTheModelFitsShowWholeOnTheScreen) {
    HWND d = open_dialog(print_group());
    const std::vector<int> boxes = {kAlarm, kAcceptance, kSetpoint, kLogon};
    // The programs' dialogs give their controls the variable-pitch font.
    for (int id : boxes) SendDlgItemMessage(d, id, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), TRUE);
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        for (int id : boxes)
            if (!zrm::qtdesktop::native_widget(GetDlgItem(d, id))) return false;
        return true;
    })) << "the check boxes on the screen";
    const std::string shot = zrtest::g_session->root() + "/print_group.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    const zrtest::ScreenPicture pic(shot);
    ASSERT_TRUE(pic.read);
    for (int id : boxes) {
        HWND c = GetDlgItem(d, id);
        SCOPED_TRACE(std::to_string(id));
        ASSERT_EQ(zrtest::ModelTextCut(c), "") << "the model lays the label out inside its box";
        // The widget's own layout gives the label the room it needs.
        auto* box = dynamic_cast<QCheckBox*>(zrm::qtdesktop::native_widget(c));
        ASSERT_NE(box, nullptr);
        QStyleOptionButton o;
        o.initFrom(box);
        o.text = box->text();
        const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, box);
        EXPECT_GE(label.width(), box->fontMetrics().size(Qt::TextShowMnemonic, box->text()).width());
        // On the screen: no letter runs into the box's last columns, where the widget cuts it.
        const RECT r = client_rect(d, c);
        EXPECT_EQ(ink(pic, r.right - 2, r.right, r.top, r.bottom), 0) << "text pixels at the right edge";
        // The presented measure says the same (the screen is this thread's: no waiting for it).
        EXPECT_EQ(zrtest::TextCut(c, 0), "");
    }
    // A label too long for its box is cut on the screen, and the presented measure says so.
    SetDlgItemText(d, kLogon, "Logon / Logoff of every operator");
    EXPECT_NE(zrtest::ModelTextCut(GetDlgItem(d, kLogon)), "");
    std::string cut;
    EXPECT_TRUE(zrtest::loop_until(
        d, [&] { return (cut = zrtest::TextCut(GetDlgItem(d, kLogon), 0)).find("on the screen") != std::string::npos; }, 5000))
        << "the presented measure of the lengthened label: " << cut;
    DestroyWindow(d);
}

// The graph survey's pickers: 80 pixels for a date, 52 for a time.
TEST_F(Desktop, DatePickersShowTheWholeDate) {
    DLGTEMPLATE t(41, "Period", WS_POPUP | WS_CAPTION, 0, 200, 30, 100, 40, {});
    HWND d = open_dialog(t);
    HWND date = CreateWindowEx(0, DATETIMEPICK_CLASSA, "DateTime", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 80, 20, d,
                               nullptr, nullptr, nullptr);
    HWND time = CreateWindowEx(0, DATETIMEPICK_CLASSA, "DateTime", WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, 84, 4,
                               52, 20, d, nullptr, nullptr, nullptr);
    SendMessage(time, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("HH:mm"));
    SYSTEMTIME st{2026, 12, 4, 24, 23, 58, 0, 0};
    SendMessage(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    SendMessage(time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    QDateTimeEdit* shown = nullptr;
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        shown = dynamic_cast<QDateTimeEdit*>(zrm::qtdesktop::native_widget(date));
        return shown && zrm::qtdesktop::native_widget(time) && shown->date() == QDate(2026, 12, 24);
    })) << "the pickers on the screen";
    for (HWND p : {date, time}) {
        auto* e = dynamic_cast<QDateTimeEdit*>(zrm::qtdesktop::native_widget(p));
        ASSERT_NE(e, nullptr);
        auto* field = e->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        const QString text = field->text();
        EXPECT_EQ(text, p == date ? "2026-12-24" : "23:58");
        // Every character lies inside the field: a point beyond the text's end is its end.
        const QRect inside = field->contentsRect();
        EXPECT_EQ(field->cursorPositionAt(QPoint(inside.right() - 2, inside.center().y())), text.size())
            << text.toStdString() << " in a field of " << inside.width();
        EXPECT_EQ(zrtest::TextCut(p, 0), "");
    }
    DestroyWindow(d);
}

// The menu's Versions list: lines padded with blanks to their full length are
// clipped at the list's edge, as the window model draws them, not ended in "...".
TEST_F(Desktop, ListLinesLongerThanTheListAreClippedNotElided) {
    constexpr int kList = 100;
    DLGTEMPLATE t(42, "Versions", WS_POPUP | WS_CAPTION, 0, 30, 160, 260, 60,
                  {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 105, 44, 50, 14},
                   {kList, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER, 0, 10, 8, 240, 32}});
    HWND d = open_dialog(t);
    // The menu gives its lists the fixed-pitch font.
    SendDlgItemMessage(d, kList, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), TRUE);
    char line[100];
    std::snprintf(line, sizeof line, "%-8.8s  %-60.60s", "ALRECV32", "Alarm receiver version 4.0.0.1");
    SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    QListWidget* list = nullptr;
    ASSERT_TRUE(zrtest::loop_until(d, [&] {
        list = dynamic_cast<QListWidget*>(zrm::qtdesktop::native_widget(GetDlgItem(d, kList)));
        return list && list->count() == 1;
    })) << "the list on the screen";
    const std::string shot = zrtest::g_session->root() + "/versions.png";
    ASSERT_TRUE(zrm::screenshot_png(d, shot));
    const zrtest::ScreenPicture pic(shot);
    ASSERT_TRUE(pic.read);
    const RECT r = client_rect(d, GetDlgItem(d, kList));
    const QRect row = list->visualItemRect(list->item(0))
                          .translated(list->viewport()->mapTo(list, QPoint(0, 0)))
                          .intersected(list->viewport()->geometry());
    ASSERT_GT(row.height(), 0);
    // The row's start shows the program's name; its end only the white of the blanks that pad it.
    auto drawn = [&](int x0, int x1) {
        int n = 0;
        for (int x = r.left + x0; x < r.left + x1; ++x)
            for (int y = r.top + row.top(); y <= r.top + row.bottom(); ++y) n += pic.at(x, y) != 0xFFFFFF;
        return n;
    };
    EXPECT_GT(drawn(row.left(), row.left() + 40), 0);
    EXPECT_EQ(drawn(row.right() - 24, row.right()), 0) << "the row ends in drawn pixels";
    DestroyWindow(d);
}

}  // namespace
