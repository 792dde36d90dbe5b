// List views, tree views and date-time pickers as Qt widgets on a real
// (virtual) X screen: the program's changes reach them, and a user's real
// clicks on them reach the program as the model's notifications, in a user's order.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "commctrl.h"
#include "qtdesktop.h"
#include "windows.h"
#include "screen_picture.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace {

using zrtest::Desktop;

// Drives common controls from both sides: the tests change them through Win32 calls and look at
// the Qt widgets, then click or type on the X screen and look at the model's state. The window
// procedures append notifications to this one log, which a test clears before the input it wants
// to judge. Input comes from a second thread while the test thread waits in loop_until, and that
// thread is joined before the log is compared. Pictures of the window show what was really
// painted, with widget coordinates translated into the picture's.
std::vector<std::string> g_log;

// Codes not listed give an empty string, which host_proc drops, so other notifications do not
// disturb the exact comparisons of the log. A code a test wants to see must be added here first.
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
            // Every WM_NOTIFY structure begins with an NMHDR, so this cast holds whatever the
            // code. An entry reads like "30 NM_CLICK", the control's id and then the name.
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            std::string n = name_of(hdr->code);
            if (!n.empty()) g_log.push_back(std::to_string(hdr->idFrom) + " " + n);
            // Zero lets the change go ahead. A nonzero answer to LVN_ITEMCHANGING,
            // TVN_ITEMEXPANDING or TVN_SELCHANGING would forbid it.
            return 0;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            // The owner-drawn list's rows become plain dark blue, the colour the first test looks
            // for in its picture.
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 160));
            FillRect(d->hDC, &d->rcItem, b);
            DeleteObject(b);
            return TRUE;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// These ids open each log entry, so changing one means changing the expected strings in the tests.
constexpr int kList = 30, kTree = 31, kDate = 32, kOwner = 33;

// The host window, its controls and the two tree items the tests refer to: plant is the root
// "Network 1" and unit its child "Unit 12". Destroying top destroys the controls with it.
struct Window {
    HWND top = nullptr, list = nullptr, tree = nullptr, date = nullptr, owner = nullptr;
    HTREEITEM plant = nullptr, unit = nullptr;
};

// The rectangle is in the parent's client coordinates with right and bottom exclusive: {10, 10,
// 330, 200} makes a control 320 by 190. For a child window the menu argument carries the control's
// id.
HWND child(HWND top, const char* cls, DWORD style, int id, RECT r) {
    return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top, top,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Builds the same known content for each test that uses it: four rows starting with "Cold room",
// two tree roots of which the first has a collapsed child, and the date 4 March 2012. Nothing is
// selected, and the tests count on that.
Window make_window() {
    InitCommonControls();
    Window w;
    w.top = zrtest::test_window("CcDesktopHost", host_proc, "Common controls on screen", RECT{30, 30, 690, 430});
    w.list = child(w.top, WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, kList, RECT{10, 10, 330, 200});
    LVCOLUMN c{};
    // The one column structure is filled again for each insertion, so a field not set anew keeps
    // its last value. The mask set here also serves the owner-drawn list's column.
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
    // The values 1, 2 and 3 identify the items. The typing test reads them back, and can take 0 to
    // mean no selection because no item has it.
    is.item.lParam = 1;
    w.plant = TreeView_InsertItem(w.tree, &is);
    is.hParent = w.plant;
    is.item.pszText = const_cast<char*>("Unit 12");
    is.item.lParam = 2;
    w.unit = TreeView_InsertItem(w.tree, &is);
    // The parent must go back to the root here, or "Network 2" would become a second child of
    // "Network 1".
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
    // The owner-draw style makes the list ask its parent to paint each row by WM_DRAWITEM, which
    // host_proc answers.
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

// Null when the control has no widget and also when its widget is of another class, so the result
// can serve directly as a condition to wait for.
template <class W>
W* native(HWND h) {
    return dynamic_cast<W*>(zrm::qtdesktop::native_widget(h));
}

TEST_F(Desktop, ListsTreesAndPickersAreWidgetsInStepWithTheModel) {
    Window w = make_window();
    // The widgets are waited for, not assumed to exist as soon as the window is shown. An ASSERT
    // is needed because the lines below use the pointers.
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QTreeWidget>(w.list) && native<QTreeWidget>(w.tree) && native<QDateTimeEdit>(w.date); }));
    auto* list = native<QTreeWidget>(w.list);
    EXPECT_EQ(list->headerItem()->text(0), "Unit");
    EXPECT_EQ(list->header()->sectionSize(0), 150);
    // Stops the test on a wrong count, as topLevelItem(2) gives null when there is no such row.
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
    // Index 4 comes right after rows 0 to 3, so the new row is the fifth and row 3 keeps its
    // place.
    ListView_InsertItem(w.list, &it);
    ListView_SetItemState(w.list, 3, LVIS_SELECTED, LVIS_SELECTED);
    TreeView_Expand(w.tree, w.plant, TVE_EXPAND);
    SYSTEMTIME st{};
    st.wYear = 2020;
    st.wMonth = 6;
    st.wDay = 7;
    DateTime_SetSystemtime(w.date, GDT_VALID, &st);
    // Each pass looks the widgets up again by handle, so the check does not depend on a pointer
    // taken before the changes.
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
    // Twenty pixels in and thirty down lies below the header, inside the only row. The point is
    // then turned into client coordinates, by which the picture is read.
    POINT p{orc.left + 20, orc.top + 30};
    ScreenToClient(w.top, &p);
    EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(p.x, p.y), QColor(0, 0, 160)) << "the owner's row";
    DestroyWindow(w.top);
}

TEST_F(Desktop, AUsersClicksOnListTreeAndHeaderGiveTheModelsNotifications) {
    Window w = make_window();
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QTreeWidget>(w.list) && native<QTreeWidget>(w.tree); }));
    // The window gets the X focus before the log is cleared, so whatever this step causes is not
    // counted with the click.
    ASSERT_TRUE(on_screen("^Common controls on screen$", "windowfocus --sync"));
    g_log.clear();
    auto* list = native<QTreeWidget>(w.list);
    // Item rectangles are relative to the viewport, not to the widget with its header and border,
    // so the viewport must do the mapping to the screen.
    QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(2)).center());
    // The click needs its own thread because this one has to go on handling events for the click
    // to arrive. The lambda holds row by reference, so the thread must be joined while row exists.
    std::thread user([&] { click_at(POINT{row.x(), row.y()}); });
    // EXPECT and not ASSERT: returning early with the thread unjoined would end the whole process
    // in std::terminate.
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return ListView_GetNextItem(w.list, -1, LVNI_SELECTED) == 2 && !g_log.empty() && g_log.back() == "30 NM_CLICK"; }));
    user.join();
    // The whole log is compared, so an extra notification fails as well as a missing one. No row
    // was selected before, hence a single changing and changed pair.
    EXPECT_EQ(g_log, (std::vector<std::string>{"30 NM_SETFOCUS", "30 LVN_ITEMCHANGING", "30 LVN_ITEMCHANGED", "30 NM_CLICK"}));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* l = native<QTreeWidget>(w.list);
        return l && l->selectedItems().size() == 1 && l->indexOfTopLevelItem(l->selectedItems().front()) == 2;
    }));

    // The header's second column.
    g_log.clear();
    list = native<QTreeWidget>(w.list);
    QHeaderView* hv = list->header();
    // The middle of the second column: with widths 150 and 100 and no scrolling it is 150 + 50 =
    // 200 pixels in.
    QPoint col = hv->viewport()->mapToGlobal(QPoint(hv->sectionViewportPosition(1) + hv->sectionSize(1) / 2, hv->height() / 2));
    std::thread header([&] { click_at(POINT{col.x(), col.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !g_log.empty() && g_log.back() == "30 LVN_COLUMNCLICK"; }));
    header.join();

    // The tree: the expand button opens the item, a click on a label selects it after NM_CLICK.
    g_log.clear();
    auto* tree = native<QTreeWidget>(w.tree);
    QRect r = tree->visualItemRect(tree->topLevelItem(0));
    // An item's rectangle starts after its indentation, and the expand button sits in the middle
    // of that: with an indentation of 20 it is 10 pixels to the left.
    QPoint button = tree->viewport()->mapToGlobal(QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    std::thread expand([&] { click_at(POINT{button.x(), button.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return TreeView_GetItemState(w.tree, w.plant, TVIS_EXPANDED) != 0; }));
    expand.join();
    // The model's state can change before the widget's does. The child's rectangle is needed next,
    // and it is empty until the parent is open in the widget.
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        auto* t = native<QTreeWidget>(w.tree);
        return t && t->topLevelItemCount() == 2 && t->topLevelItem(0)->childCount() == 1 && t->topLevelItem(0)->isExpanded();
    }));
    tree = native<QTreeWidget>(w.tree);
    QPoint label = tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
    std::thread select([&] { click_at(POINT{label.x(), label.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return TreeView_GetSelection(w.tree) == w.unit; }));
    select.join();
    // Two gestures in one log. The first click moves the focus from list to tree and expands
    // without selecting, and its NM_CLICK comes after the expansion. The second gives NM_CLICK
    // before the selection changes, whereas in the list above the click came last.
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
    // All the rows start with C, so the first letter chooses row 0 and the second row 1. Were the
    // two taken together as the prefix "cc", no row would match.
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
    // Gives the selected item's lParam, or 0 when nothing is selected or the item cannot be read.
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
    // One change for each letter: "Network 1", then "Network 2". The waits above see only where
    // the selection ends, so this count is what shows the step between.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "31 TVN_SELCHANGED"), 2);
    DestroyWindow(w.top);
}

// ---- check boxes, lines and images of trees and list views ----

constexpr int kCheckTree = 41, kCheckList = 42;

// The tree's NM_CLICK with what its hit test finds where the click was, found
// as the programs find it: by GetMessagePos.
LRESULT CALLBACK check_host_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Only clicks are logged here, so the tests using this procedure can compare the log without
    // focus or selection entries.
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == NM_CLICK) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        std::string where;
        if (hdr->idFrom == kCheckTree) {
            TVHITTESTINFO ht{};
            const DWORD pos = GetMessagePos();
            // The position packs two signed 16-bit screen coordinates. Without the casts to short,
            // a point left of or above the origin would come out wrong: 0xFFFF must be read as -1,
            // not 65535.
            ht.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
            // The hit test takes a point in the tree's own client coordinates, and GetMessagePos
            // gives screen ones.
            ScreenToClient(hdr->hwndFrom, &ht.pt);
            TreeView_HitTest(hdr->hwndFrom, &ht);
            where = (ht.flags & TVHT_ONITEMSTATEICON) ? " state icon" : " elsewhere";
        }
        g_log.push_back(std::to_string(hdr->idFrom) + " NM_CLICK" + where);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Adds an item as its parent's last child with its box already set: state 1 is clear and 2 is
// checked. The macro shifts the number into bits 12 to 15, so 2 becomes 0x2000, and the mask
// leaves the other state bits alone.
HTREEITEM add_checked(HWND tree, HTREEITEM parent, const char* text, int state) {
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_STATE;
    is.item.pszText = const_cast<char*>(text);
    is.item.state = INDEXTOSTATEIMAGEMASK(state);
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    return TreeView_InsertItem(tree, &is);
}

// The reverse of the shift in add_checked: 0x2000 gives 2.
int check_state(HWND tree, HTREEITEM item) { return static_cast<int>(TreeView_GetItemState(tree, item, TVIS_STATEIMAGEMASK) >> 12); }

// The mean of red, green and blue is below 100. Pure red passes too, as 255 / 3 is 85, while a
// middle grey of 128 does not.
bool dark(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 100; }

// Counts the pixels of a rectangle of the picture that pass a test.
template <class Test>
int pixels_in(const zrtest::ScreenPicture& pic, QRect r, Test test) {
    // QRect's right and bottom are the last pixels inside, hence the <= in both loops. An empty
    // rectangle counts 0.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(pic.at(x, y));
    return n;
}

// The window's client area on the screen, and where a widget's viewport lies in it.
QPoint viewport_in_client(HWND top, QAbstractItemView* v) {
    // Both origins are taken on the screen and subtracted. Adding the result to an item's
    // rectangle gives its place in a picture of the window.
    POINT client{0, 0};
    ClientToScreen(top, &client);
    QPoint at = v->viewport()->mapToGlobal(QPoint(0, 0));
    return QPoint(at.x() - client.x, at.y() - client.y);
}

TEST_F(Desktop, ATreesCheckBoxesLinesAndWholeLabelsAreOnTheScreenAndAClickOnABoxChecksIt) {
    InitCommonControls();
    HWND top = zrtest::test_window("CcCheckHost", check_host_proc, "Check boxes on screen", RECT{40, 40, 560, 400});
    HWND tree = child(top, WC_TREEVIEW, TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER, kCheckTree,
                      RECT{10, 10, 260, 300});
    HTREEITEM ticked = add_checked(tree, TVI_ROOT, "Cold room", 2);
    // Much wider than the 250-pixel tree, so the label has to reach the edge and call for a scroll
    // bar.
    const char* long_text = "001:125, GW NORTH, cold stores and freezer rooms of the north hall";
    HTREEITEM wide = add_checked(tree, ticked, long_text, 1);
    add_checked(tree, ticked, "Unit 12", 1);
    add_checked(tree, ticked, "Unit 13", 1);
    // The same text as the first root, so the ink at the start of the two rows differs by the tick
    // alone.
    HTREEITEM clear = add_checked(tree, TVI_ROOT, "Cold room", 1);
    TreeView_Expand(tree, ticked, TVE_EXPAND);
    ShowWindow(top, SW_SHOW);
    // Gives the tree widget only once it holds both roots and all three children, otherwise null.
    // Callers can then index the items freely.
    auto shown = [&] {
        auto* t = native<QTreeWidget>(tree);
        return t && t->topLevelItemCount() == 2 && t->topLevelItem(0)->childCount() == 3 ? t : nullptr;
    };
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return shown() != nullptr; }));
    ASSERT_TRUE(on_screen("^Check boxes on screen$", "windowfocus --sync"));
    const std::string shot = zrtest::g_session->root() + "/check_tree.png";
    auto picture = [&] {
        // ASSERT cannot be used in a lambda that returns a value, so a failed picture is reported
        // here and the test goes on to its check of pic.read. Each call writes over the same file.
        EXPECT_TRUE(zrm::screenshot_png(top, shot));
        return zrtest::ScreenPicture(shot);
    };
    // The box at the start of an item's row: its frame always, the tick only when checked.
    auto box_ink = [&](const zrtest::ScreenPicture& pic, QTreeWidgetItem* item) {
        QTreeWidget* t = shown();
        // The strip is 16 pixels wide from the start of the item, enough for the box.
        QRect r = t->visualItemRect(item).translated(viewport_in_client(top, t));
        return pixels_in(pic, QRect(r.left(), r.top(), 16, r.height()), dark);
    };
    {
        zrtest::ScreenPicture pic = picture();
        ASSERT_TRUE(pic.read);
        QTreeWidget* t = shown();
        // The unchecked box is the measure for the checked one: the frame's ink is in both counts,
        // so the ten pixels more that are asked for can only be the tick.
        int on = box_ink(pic, t->topLevelItem(0)), off = box_ink(pic, t->topLevelItem(1));
        EXPECT_GE(off, 20) << "no box drawn for an unchecked item";
        EXPECT_GE(on, off + 10) << "no tick drawn for a checked item";
        EXPECT_GE(box_ink(pic, t->topLevelItem(0)->child(1)), 20) << "no box on a child";

        // The long label runs on to the tree's edge (not cut and ended in "..."), with a scroll bar to reach the rest.
        QPoint o = viewport_in_client(top, t);
        QRect r = t->visualItemRect(t->topLevelItem(0)->child(0)).translated(o);
        // The scan remembers the last column with dark pixels. It leaves out two rows at the top
        // and bottom, which keeps lines at the row's edges from counting as text.
        int right = o.x() + t->viewport()->width() - 1, last = -1;
        for (int x = r.left(); x <= right; ++x)
            if (pixels_in(pic, QRect(x, r.top() + 2, 1, r.height() - 4), dark)) last = x;
        EXPECT_GE(last, right - 12) << "the label ends at " << last - r.left() << " pixels";
        EXPECT_TRUE(t->horizontalScrollBar()->isVisible());

        // Dotted lines join the two roots through the children's rows, and the open root shows its "-" button.
        QRect first = t->visualItemRect(t->topLevelItem(0)).translated(o), last_child = t->visualItemRect(t->topLevelItem(0)->child(2)).translated(o);
        // The roots' line and button are centred half an indentation left of the row, the same
        // place the click on the expand button uses in the earlier test.
        int column = first.left() - t->indentation() / 2;
        int line = 0;
        // Three neighbouring columns are tried and the best is kept, so a line that falls one
        // pixel to either side is still found.
        for (int dx = -1; dx <= 1; ++dx)
            line = std::max(line, pixels_in(pic, QRect(column + dx, first.bottom() + 1, 1, last_child.bottom() - first.bottom()), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }));
        // A dotted line inks about every second row: over three child rows of 18 pixels that is
        // some 27 of 54, well above the 18 asked for.
        EXPECT_GE(line, (last_child.bottom() - first.bottom()) / 3) << "no line between the roots";
        QRect button(column - 4, first.center().y() - 4, 9, 9);
        EXPECT_GE(pixels_in(pic, button, [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }), 16) << "no button";
    }

    // A user's click on the unchecked root's box checks it; the program hears NM_CLICK on the state icon.
    g_log.clear();
    QTreeWidget* t = shown();
    QRect r = t->visualItemRect(t->topLevelItem(1));
    QPoint box = t->viewport()->mapToGlobal(QPoint(r.left() + 7, r.center().y()));
    std::thread user([&] { click_at(POINT{box.x(), box.y()}); });
    // Waits for the state and the log together, since the check and the notification need not come
    // in the same pass.
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return check_state(tree, clear) == 2 && !g_log.empty(); }));
    user.join();
    EXPECT_EQ(g_log, std::vector<std::string>{"41 NM_CLICK state icon"});
    // The other boxes must keep their states: the click changes only the item it hits.
    EXPECT_EQ(check_state(tree, ticked), 2);
    EXPECT_EQ(check_state(tree, wide), 1);
    int after = 0;
    // The model can be ahead of the screen, so new pictures are taken until the clicked box has as
    // much ink as the checked one, give or take two pixels. The last count is kept for the failure
    // message.
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        if (!shown()) return false;
        zrtest::ScreenPicture pic = picture();
        return (after = box_ink(pic, shown()->topLevelItem(1))) >= box_ink(pic, shown()->topLevelItem(0)) - 2;
    })) << "the tick is not shown after the click (" << after << " dark pixels)";
    // A double click on the checked box toggles it at each press: clear, then checked again.
    g_log.clear();
    t = shown();
    r = t->visualItemRect(t->topLevelItem(1));
    box = t->viewport()->mapToGlobal(QPoint(r.left() + 7, r.center().y()));
    std::thread twice([&] {
        // The pointer first goes far away and then back, so it reaches the box by a real move. The
        // two presses, 80 milliseconds apart, are close enough to make a double click.
        xdo("mousemove --sync 1200 900 mousemove --sync " + std::to_string(box.x()) + " " + std::to_string(box.y()) + " click --repeat 2 --delay 80 1");
    });
    // Starts with the present state and adds an entry at each change, so 2, 1, 2 is a clear and a
    // new check. The end state alone would look the same as if nothing had happened.
    std::vector<int> seen{check_state(tree, clear)};
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] {
        const int now = check_state(tree, clear);
        if (seen.back() != now) seen.push_back(now);
        return seen.size() >= 3;
    }, 5000)) << "the states seen: " << ::testing::PrintToString(seen);
    twice.join();
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 2}));
    DestroyWindow(top);
}

TEST_F(Desktop, AListViewsRowsShowTheirImagesAndCheckBoxes) {
    InitCommonControls();
    HWND top = zrtest::test_window("CcCheckHost", check_host_proc, "Rows with images", RECT{40, 40, 560, 400});
    HWND list = child(top, WC_LISTVIEW, LVS_REPORT | WS_BORDER, kCheckList, RECT{10, 10, 330, 200});
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
    // One red image.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a bitmap made to match a new memory DC would be monochrome
    // and lose the red.
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 16, 16};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    // The bitmap has to be out of the DC before the image list reads it and before it is deleted.
    SelectObject(dc, old);
    ImageList_Add(images, bm, nullptr);
    DeleteObject(red);
    DeleteObject(bm);
    DeleteDC(dc);
    ListView_SetImageList(list, images, LVSIL_SMALL);
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = 200;
    c.pszText = const_cast<char*>("Unit");
    ListView_InsertColumn(list, 0, &c);
    for (int i = 0; i < 2; ++i) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = i;
        // Only the first row has an image, so the second is the control case: any red in it would
        // be an error.
        it.iImage = i == 0 ? 0 : I_IMAGENONE;
        it.pszText = const_cast<char*>("Cold room");
        ListView_InsertItem(list, &it);
    }
    ListView_SetCheckState(list, 0, TRUE);
    ShowWindow(top, SW_SHOW);
    auto shown = [&] {
        auto* l = native<QTreeWidget>(list);
        return l && l->topLevelItemCount() == 2 ? l : nullptr;
    };
    ASSERT_TRUE(zrtest::loop_until(nullptr, [&] { return shown() != nullptr; }));
    ASSERT_TRUE(on_screen("^Rows with images$", "windowfocus --sync"));
    const std::string shot = zrtest::g_session->root() + "/image_rows.png";
    ASSERT_TRUE(zrm::screenshot_png(top, shot));
    zrtest::ScreenPicture pic(shot);
    ASSERT_TRUE(pic.read);
    QTreeWidget* l = shown();
    QPoint o = viewport_in_client(top, l);
    QRect row0 = l->visualItemRect(l->topLevelItem(0)).translated(o), row1 = l->visualItemRect(l->topLevelItem(1)).translated(o);
    auto is_red = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFF0000; };
    // The image has 16 by 16 = 256 red pixels. Asking for 100 leaves room for a row that shows
    // only part of it.
    EXPECT_GE(pixels_in(pic, row0, is_red), 100) << "the row's image is not shown";
    EXPECT_EQ(pixels_in(pic, row1, is_red), 0);
    // The strip ends after 16 pixels to keep to the box. Pixels of the red image would pass as
    // dark and add to the count.
    int on = pixels_in(pic, QRect(row0.left(), row0.top(), 16, row0.height()), dark);
    int off = pixels_in(pic, QRect(row1.left(), row1.top(), 16, row1.height()), dark);
    EXPECT_GE(off, 20) << "no box drawn for an unchecked row";
    EXPECT_GE(on, off + 10) << "no tick drawn for a checked row";

    // A click on the second row's box checks it.
    QPoint box = l->viewport()->mapToGlobal(QPoint(row1.left() - o.x() + 7, row1.center().y() - o.y()));
    std::thread user([&] { click_at(POINT{box.x(), box.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return ListView_GetCheckState(list, 1) != 0; }));
    user.join();
    EXPECT_TRUE(ListView_GetCheckState(list, 0));
    DestroyWindow(top);
    ImageList_Destroy(images);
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
    // A point that lies inside the calendar when it is open, 20 pixels under the picker.
    const POINT below{picker.left + 20, picker.bottom + 20};
    // The topmost window at that point must start within two pixels of the picker's lower edge.
    // The host window also covers the point, but starts far above, so it is not mistaken for the
    // calendar.
    auto calendar_on_top = [&] {
        RECT top = zrtest::top_window_at(zrtest::g_x->display(), below);
        return top.top >= picker.bottom - 2 && top.top <= picker.bottom + 2 && top.bottom > below.y;
    };
    // Reads the date from the model, not from the widget. Months and days have no leading zero:
    // "2012-3-20".
    auto date = [&] {
        SYSTEMTIME st{};
        DateTime_GetSystemtime(w.date, &st);
        return std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay);
    };
    g_log.clear();
    // Six pixels from the right edge falls inside the 16-pixel drop-down button.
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
    // The grid also shows days of the neighbouring months, but those are only a month's last or
    // first days, so 20 appears once among the days.
    QPoint day;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->index(r, c).data().toString() == "20")
                day = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(r, c)).center());
    // A point still at 0, 0 means no cell read "20".
    ASSERT_FALSE(day.isNull());
    g_log.clear();
    std::thread choose([&] { click_at(POINT{day.x(), day.y()}); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !g_log.empty() && g_log.back() == "32 DTN_CLOSEUP"; }));
    choose.join();
    // The new date is announced before the calendar closes, and just once.
    EXPECT_EQ(g_log, (std::vector<std::string>{"32 DTN_DATETIMECHANGE", "32 DTN_CLOSEUP"}));
    EXPECT_EQ(date(), "2012-3-20");
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !calendar_on_top(); })) << "the calendar stays open";
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return native<QDateTimeEdit>(w.date)->date() == QDate(2012, 3, 20); }));

    // From the keyboard.
    g_log.clear();
    // The key goes to whatever has the focus. The picker still has it from the first click, so no
    // NM_SETFOCUS is expected in the log below.
    std::thread f4([&] { xdo("key F4"); });
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return calendar_on_top(); })) << "F4 opened no calendar";
    f4.join();
    std::thread escape([&] { xdo("key Escape"); });
    // The calendar must be gone both from the screen and from the model, whose DTM_GETMONTHCAL
    // then answers 0.
    EXPECT_TRUE(zrtest::loop_until(nullptr, [&] { return !calendar_on_top() && !SendMessage(w.date, DTM_GETMONTHCAL, 0, 0); }));
    escape.join();
    // Closing with Escape gives DTN_CLOSEUP without DTN_DATETIMECHANGE, and the date chosen
    // earlier stays.
    EXPECT_EQ(g_log, (std::vector<std::string>{"32 DTN_DROPDOWN", "32 DTN_CLOSEUP"}));
    EXPECT_EQ(date(), "2012-3-20");
    DestroyWindow(w.top);
}

}  // namespace
