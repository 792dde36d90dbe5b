// The list of alarms waiting for routing on a real (virtual) X screen: its
// tab stops make columns, the same in every row, in a picture of the screen.
#include <QListWidget>

#include "ARUTEBUF.h"
#include "ReceiverFixture.h"
#include "Routing.h"
#include "qtdesktop.h"
#include "screen_picture.h"
#include "xvfb.h"
#include "zrplatform/presentation.h"

using namespace artest;

namespace {

class RouteListOnScreen : public Receiver {
protected:
    static void SetUpTestSuite() {
        Receiver::SetUpTestSuite();
        x_ = zrtest::StartScreen();
        ASSERT_NE(x_, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
        Receiver::TearDownTestSuite();
    }
    static inline zrtest::Xvfb* x_ = nullptr;
};

TEST_F(RouteListOnScreen, TheColumnsOfTheWaitingAlarmsLineUp) {
    Start();
    // Names of very different widths before the first stop.
    for (const char* gateway : {"WW", "ii"}) {
        ARUTEBUF r{};
        std::strcpy(r.TimeToSend, "2026-12-28 10:00:00");
        std::strcpy(r.AModTid, "2026-12-28 09:59:00");
        r.iARouteGroup = 4;
        r.saSysAdr_byNetAdr = 1;
        r.uVirAddr = (1u << 10) | 5;
        std::strcpy(r.szIdCodeZRA, gateway);
        std::strcpy(r.szIdCodeZRC, "Cold room");
        std::strcpy(r.szAlarmTxt, "High temperature");
        std::strcpy(r.struct_RouteTab0.szPhoneNo, "+4512345678");
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, sizeof r), 0);
    }
    HWND dlg = CreateDialogParam(Ar().instance, MAKEINTRESOURCE(IDD_ROUTE_LIST), nullptr, ALRECV060ShowRouteListProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    HWND list = GetDlgItem(dlg, 100);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 6);
    ASSERT_TRUE(zrtest::loop_until(dlg, [&] {
        auto* w = dynamic_cast<QListWidget*>(zrm::qtdesktop::native_widget(list));
        return w && w->count() == 6;
    }));
    int stops[8];
    ASSERT_EQ(SendMessage(list, ZRM_LB_GETTABSTOPS, 8, reinterpret_cast<LPARAM>(stops)), 3);
    RECT units{120, 0, 240, 0};
    MapDialogRect(dlg, &units);
    EXPECT_EQ(stops[0], units.left);  // dialog units of the list's font
    EXPECT_EQ(stops[1], units.right);

    std::string shot = session().root() + "/route_list.png";
    ASSERT_TRUE(zrm::screenshot_png(dlg, shot));
    zrtest::ScreenPicture img(shot);
    ASSERT_TRUE(img.read);
    auto* w = dynamic_cast<QListWidget*>(zrm::qtdesktop::native_widget(list));
    ASSERT_NE(w, nullptr);
    // Widget coordinates to the picture's (the dialog's client area).
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    QPoint viewport = w->viewport()->mapToGlobal(QPoint(0, 0)) - QPoint(client.x, client.y);
    uint32_t bg = img.at(viewport.x() + w->viewport()->width() - 3, viewport.y() + 1);
    // The first lines of the two alarms (rows 0 and 3): each column in sight begins at its stop.
    int shown = 0;
    while (shown < 3 && stops[shown] + 20 < w->viewport()->width()) ++shown;
    ASSERT_GE(shown, 2);
    std::vector<std::vector<int>> columns;
    for (int row : {0, 3}) {
        QRect r = w->visualItemRect(w->item(row)).translated(viewport);
        int top = r.top() + r.height() / 5, bottom = r.bottom() - r.height() / 5;
        std::vector<int> at;
        for (int k = 0; k < shown; ++k)
            at.push_back(img.first_ink(r.left() + 2 + stops[k] - 1, img.width, top, bottom, bg) - r.left() - 2);
        columns.push_back(at);
    }
    EXPECT_EQ(columns[0], columns[1]) << "the columns line up";
    for (int k = 0; k < shown; ++k) {
        EXPECT_GE(columns[0][k], stops[k]) << "column " << k;
        EXPECT_LE(columns[0][k], stops[k] + 3) << "column " << k;
    }
    DestroyWindow(dlg);
}

}  // namespace
