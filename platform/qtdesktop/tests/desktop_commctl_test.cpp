// List views, tree views and date-time pickers as Qt widgets on a real
// (virtual) X screen: the program's changes reach them, and a user's real
// clicks on them reach the program as the model's notifications, in a user's order.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "commctrl.h"
#include "qtdesktop.h"
#include "windows.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace {

using zrtest::Desktop;

std::vector<std::string> g_log;

std::string name_of(UINT code) {
    switch (code) {
        case NM_CLICK: return "NM_CLICK";
        case NM_SETFOCUS: return "NM_SETFOCUS";
        case NM_KILLFOCUS: return "NM_KILLFOCUS";
        case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
        case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
        case LVN_COLUMNCLICK: return "LVN_COLUMNCLICK";
        case TVN_SELCHANGINGA: return "TVN_SELCHANGING";
        case TVN_SELCHANGEDA: return "TVN_SELCHANGED";
        case TVN_ITEMEXPANDINGA: return "TVN_ITEMEXPANDING";
        case TVN_ITEMEXPANDEDA: return "TVN_ITEMEXPANDED";
        case DTN_DATETIMECHANGE: return "DTN_DATETIMECHANGE";
        case DTN_DROPDOWN: return "DTN_DROPDOWN";
        case DTN_CLOSEUP: return "DTN_CLOSEUP";
        default: return {};
    }
}

LRESULT CALLBACK host_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            std::string n = name_of(hdr->code);
            if (!n.empty()) g_log.push_back(std::to_string(hdr->idFrom) + " " + n);
            return 0;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 160));
            FillRect(d->hDC, &d->rcItem, b);
            DeleteObject(b);
            return TRUE;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

constexpr int kList = 30, kTree = 31, kDate = 32, kOwner = 33;

struct Window {
    HWND top = nullptr, list = nullptr, tree = nullptr, date = nullptr, owner = nullptr;
    HTREEITEM plant = nullptr, unit = nullptr;
};

HWND child(HWND top, const char* cls, DWORD style, int id, RECT r) {
    return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top, top,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

Window make_window() {
    InitCommonControls();
    Window w;
    w.top = zrtest::test_window("CcDesktopHost", host_proc, "Common controls on screen", RECT{30, 30, 690, 430});
    w.list = child(w.top, WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, kList, RECT{10, 10, 330, 200});
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = 150;
    c.pszText = const_cast<char*>("Unit");
    ListView_InsertColumn(w.list, 0, &c);
    c.cx = 100;
    c.pszText = const_cast<char*>("State");
    ListView_InsertColumn(w.list, 1, &c);
    const char* states[] = {"Alarm", "Normal", "Off", "Normal"};
    for (int i = 0; i < 4; ++i) {
        std::string t = "Cold room " + std::to_string(i + 1);
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = t.data();
        it.lParam = i;
        ListView_InsertItem(w.list, &it);
        ListView_SetItemText(w.list, i, 1, const_cast<char*>(states[i]));
    }
    w.tree = child(w.top, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER, kTree, RECT{340, 10, 650, 200});
    TVINSERTSTRUCT is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<char*>("Network 1");
    is.item.lParam = 1;
    w.plant = TreeView_InsertItem(w.tree, &is);
    is.hParent = w.plant;
    is.item.pszText = const_cast<char*>("Unit 12");
    is.item.lParam = 2;
    w.unit = TreeView_InsertItem(w.tree, &is);
    is.hParent = TVI_ROOT;
    is.item.pszText = const_cast<char*>("Network 2");
    is.item.lParam = 3;
    TreeView_InsertItem(w.tree, &is);
    w.date = child(w.top, DATETIMEPICK_CLASS, DTS_SHORTDATEFORMAT, kDate, RECT{10, 210, 160, 234});
    DateTime_SetFormat(w.date, "yyyy-MM-dd");
    SYSTEMTIME st{};
    st.wYear = 2012;
    st.wMonth = 3;
    st.wDay = 4;
    DateTime_SetSystemtime(w.date, GDT_VALID, &st);
    w.owner = child(w.top, WC_LISTVIEW, LVS_REPORT | LVS_OWNERDRAWFIXED, kOwner, RECT{340, 210, 650, 380});
    c.cx = 200;
    c.pszText = const_cast<char*>("Drawn");
    ListView_InsertColumn(w.owner, 0, &c);
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<char*>("row");
    ListView_InsertItem(w.owner, &it);
    ShowWindow(w.top, SW_SHOW);
    return w;
}

template <class W>
W* native(HWND h) {
    return dynamic_cast<W*>(zrm::qtdesktop::native_widget(h));
}

TEST_F(Desktop, ListsTreesAndPickersAreWidgetsInStepWithTheModel) {
    Window w = make_window();
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QTreeWidget>(w.list) && native<QTreeWidget>(w.tree) && native<QDateTimeEdit>(w.date); }));
    auto* list = native<QTreeWidget>(w.list);
    EXPECT_EQ(list->headerItem()->text(0), "Unit");
    EXPECT_EQ(list->header()->sectionSize(0), 150);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "Off");
    EXPECT_EQ(native<QDateTimeEdit>(w.date)->date(), QDate(2012, 3, 4));
    EXPECT_EQ(native<QTreeWidget>(w.tree)->topLevelItemCount(), 2);
    // The owner-drawn list is drawn through the GDI, under the widgets.
    EXPECT_EQ(zrm::qtdesktop::native_widget(w.owner), nullptr);

    // The program's changes: a row, a selection, an expanded item, a new date.
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = 4;
    it.pszText = const_cast<char*>("Freezer");
    ListView_InsertItem(w.list, &it);
    ListView_SetItemState(w.list, 3, LVIS_SELECTED, LVIS_SELECTED);
    TreeView_Expand(w.tree, w.plant, TVE_EXPAND);
    SYSTEMTIME st{};
    st.wYear = 2020;
    st.wMonth = 6;
    st.wDay = 7;
    DateTime_SetSystemtime(w.date, GDT_VALID, &st);
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* l = native<QTreeWidget>(w.list);
        auto* t = native<QTreeWidget>(w.tree);
        return l && l->topLevelItemCount() == 5 && l->selectedItems().size() == 1 && t && t->topLevelItemCount() == 2 &&
               t->topLevelItem(0)->childCount() == 1 && native<QDateTimeEdit>(w.date)->date() == QDate(2020, 6, 7);
    }));
    list = native<QTreeWidget>(w.list);
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().front()), 3);
    EXPECT_TRUE(native<QTreeWidget>(w.tree)->topLevelItem(0)->isExpanded());

    std::string shot = zrtest::g_session->root() + "/commctl.png";
    ASSERT_TRUE(zrm::screenshot_png(w.top, shot));
    RECT orc{};
    GetWindowRect(w.owner, &orc);
    POINT p{orc.left + 20, orc.top + 30};
    ScreenToClient(w.top, &p);
    EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(p.x, p.y), QColor(0, 0, 160)) << "the owner's row";
    DestroyWindow(w.top);
}

TEST_F(Desktop, AUsersClicksOnListTreeAndHeaderGiveTheModelsNotifications) {
    Window w = make_window();
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QTreeWidget>(w.list) && native<QTreeWidget>(w.tree); }));
    ASSERT_TRUE(on_screen("^Common controls on screen$", "windowfocus --sync"));
    g_log.clear();
    auto* list = native<QTreeWidget>(w.list);
    QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(2)).center());
    std::thread user([&] { click_at(POINT{row.x(), row.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return ListView_GetNextItem(w.list, -1, LVNI_SELECTED) == 2 && !g_log.empty() && g_log.back() == "30 NM_CLICK"; }));
    user.join();
    EXPECT_EQ(g_log, (std::vector<std::string>{"30 NM_SETFOCUS", "30 LVN_ITEMCHANGING", "30 LVN_ITEMCHANGED", "30 NM_CLICK"}));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* l = native<QTreeWidget>(w.list);
        return l && l->selectedItems().size() == 1 && l->indexOfTopLevelItem(l->selectedItems().front()) == 2;
    }));

    // The header's second column.
    g_log.clear();
    list = native<QTreeWidget>(w.list);
    QHeaderView* hv = list->header();
    QPoint col = hv->viewport()->mapToGlobal(QPoint(hv->sectionViewportPosition(1) + hv->sectionSize(1) / 2, hv->height() / 2));
    std::thread header([&] { click_at(POINT{col.x(), col.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !g_log.empty() && g_log.back() == "30 LVN_COLUMNCLICK"; }));
    header.join();

    // The tree: the expand button opens the item, a click on a label selects it after NM_CLICK.
    g_log.clear();
    auto* tree = native<QTreeWidget>(w.tree);
    QRect r = tree->visualItemRect(tree->topLevelItem(0));
    QPoint button = tree->viewport()->mapToGlobal(QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    std::thread expand([&] { click_at(POINT{button.x(), button.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return TreeView_GetItemState(w.tree, w.plant, TVIS_EXPANDED) != 0; }));
    expand.join();
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* t = native<QTreeWidget>(w.tree);
        return t && t->topLevelItemCount() == 2 && t->topLevelItem(0)->childCount() == 1 && t->topLevelItem(0)->isExpanded();
    }));
    tree = native<QTreeWidget>(w.tree);
    QPoint label = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
    std::thread select([&] { click_at(POINT{label.x(), label.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return TreeView_GetSelection(w.tree) == w.unit; }));
    select.join();
    std::vector<std::string> want{"30 NM_KILLFOCUS",      "31 NM_SETFOCUS",    "31 TVN_ITEMEXPANDING", "31 TVN_ITEMEXPANDED",
                                  "31 NM_CLICK",          "31 NM_CLICK",       "31 TVN_SELCHANGING",   "31 TVN_SELCHANGED"};
    EXPECT_EQ(g_log, want);
    DestroyWindow(w.top);
}

TEST_F(Desktop, LettersTypedOnTheScreenChooseRowsAndTreeItems) {
    Window w = make_window();
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QTreeWidget>(w.list) && native<QTreeWidget>(w.tree); }));
    ASSERT_TRUE(on_screen("^Common controls on screen$", "windowfocus --sync"));
    // A letter typed again steps to the next row that starts with it.
    SetFocus(w.list);
    std::thread rows([&] { xdo("type --delay 40 cc"); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return ListView_GetNextItem(w.list, -1, LVNI_SELECTED) == 1; }))
        << "the list chose " << ListView_GetNextItem(w.list, -1, LVNI_SELECTED);
    rows.join();
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* l = native<QTreeWidget>(w.list);
        return l && l->selectedItems().size() == 1 && l->indexOfTopLevelItem(l->selectedItems().front()) == 1;
    }));
    // In the tree only the items shown count (the collapsed unit is passed over).
    SetFocus(w.tree);
    g_log.clear();
    std::thread items([&] { xdo("type --delay 40 nn"); });
    auto selected = [&] {
        TVITEM it{};
        it.mask = TVIF_PARAM;
        it.hItem = TreeView_GetSelection(w.tree);
        return it.hItem && TreeView_GetItem(w.tree, &it) ? it.lParam : 0;
    };
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return selected() == 3; })) << "the tree chose " << selected();
    items.join();
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* t = native<QTreeWidget>(w.tree);
        return t && t->selectedItems().size() == 1 && t->indexOfTopLevelItem(t->selectedItems().front()) == 1;
    }));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "31 TVN_SELCHANGED"), 2);
    DestroyWindow(w.top);
}

// The picker's drop-down button opens the month calendar under it, on top of
// the screen; a day clicked there is the picker's date. F4 typed to the screen
// opens it again, Escape closes it without a choice.
TEST_F(Desktop, DatePickerDropsItsMonthCalendarOnTheScreen) {
    Window w = make_window();
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QDateTimeEdit>(w.date) != nullptr; }));
    ASSERT_TRUE(on_screen("^Common controls on screen$"));
    RECT picker{};
    GetWindowRect(w.date, &picker);
    const POINT below{picker.left + 20, picker.bottom + 20};
    auto calendar_on_top = [&] {
        RECT top = zrtest::top_window_at(zrtest::g_x->display(), below);
        return top.top >= picker.bottom - 2 && top.top <= picker.bottom + 2 && top.bottom > below.y;
    };
    auto date = [&] {
        SYSTEMTIME st{};
        DateTime_GetSystemtime(w.date, &st);
        return std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay);
    };
    g_log.clear();
    std::thread open([&] { click_at(POINT{picker.right - 6, (picker.top + picker.bottom) / 2}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return SendMessage(w.date, DTM_GETMONTHCAL, 0, 0) != 0 && calendar_on_top(); }))
        << "no calendar on top of the screen under the picker";
    open.join();
    EXPECT_EQ(g_log, (std::vector<std::string>{"32 NM_SETFOCUS", "32 DTN_DROPDOWN"}));

    // The 20th of the month shown, where the screen shows it.
    auto* cal = native<QDateTimeEdit>(w.date)->findChild<QCalendarWidget*>();
    ASSERT_NE(cal, nullptr);
    auto* view = cal->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QPoint day;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->index(r, c).data().toString() == "20")
                day = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(r, c)).center());
    ASSERT_FALSE(day.isNull());
    g_log.clear();
    std::thread choose([&] { click_at(POINT{day.x(), day.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !g_log.empty() && g_log.back() == "32 DTN_CLOSEUP"; }));
    choose.join();
    EXPECT_EQ(g_log, (std::vector<std::string>{"32 DTN_DATETIMECHANGE", "32 DTN_CLOSEUP"}));
    EXPECT_EQ(date(), "2012-3-20");
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !calendar_on_top(); })) << "the calendar stays open";
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QDateTimeEdit>(w.date)->date() == QDate(2012, 3, 20); }));

    // From the keyboard.
    g_log.clear();
    std::thread f4([&] { xdo("key F4"); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return calendar_on_top(); })) << "F4 opened no calendar";
    f4.join();
    std::thread escape([&] { xdo("key Escape"); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !calendar_on_top() && !SendMessage(w.date, DTM_GETMONTHCAL, 0, 0); }));
    escape.join();
    EXPECT_EQ(g_log, (std::vector<std::string>{"32 DTN_DROPDOWN", "32 DTN_CLOSEUP"}));
    EXPECT_EQ(date(), "2012-3-20");
    DestroyWindow(w.top);
}

}  // namespace
