// The extended log selection on a real (virtual) X screen: a user's clicks on
// the log tree open a gateway and tick a parameter's box; the log's box
// follows and the selection collects the parameter.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <string>
#include <thread>

#include "ExtLogSelection.h"
#include "Frame.h"
#include "HistviewDbTest.h"
#include "LogTree.h"
#include "Period.h"
#include "ZRLOG.h"
#include "qtdesktop.h"
#include "xvfb.h"
#include "zrplatform/dialog_driver.h"

namespace {

// Fixture with one virtual screen for the whole suite: it starts after the database set-up of the
// base class and is deleted before the base class is torn down. Clicks reach the tree through the
// X server, so they take the same path as a user's mouse.
class LogTreeOnScreen : public HistviewDbTest {
protected:
    static void SetUpTestSuite() {
        HistviewDbTest::SetUpTestSuite();
        x_ = zrtest::StartScreen();
        ASSERT_NE(x_, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
        HistviewDbTest::TearDownTestSuite();
    }
    static void Click(QPoint at) {
        int rc = 0;
        // --sync makes xdotool wait for the pointer to arrive before it presses button 1, and 2>&1
        // puts its error text into the failure message.
        std::string out = zrtest::run("DISPLAY=" + x_->display() + " xdotool mousemove --sync " + std::to_string(at.x()) + " " +
                                          std::to_string(at.y()) + " click 1 2>&1",
                                      &rc);
        EXPECT_EQ(rc, 0) << out;
    }
    static inline zrtest::Xvfb* x_ = nullptr;
};

// A gateway's log: its head and parameter lines.
void AddLog(const char* owner, const char* site, uint16_t logNo, const char* name, int params) {
    // The head is the row of record type 0 and parameter 0; the lines below use record type 1 and
    // count from parameter 1.
    ZRLOG head = Row(owner, logNo, 2, 0, 0, 0);
    Put(head.u_LogStmDat.szLogName, name);
    Put(head.u_LogStmDat.szZRAIdCode, site);
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int p = 1; p <= params; ++p) {
        ZRLOG line = Row(owner, logNo, 2, 1, static_cast<int16_t>(p), 0);
        line.lDelTime = 1;
        Put(line.u_ParStmDat.szParText, ("Value " + std::to_string(p)).c_str());
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
    }
}

// The state image index sits in bits 12 to 15 of the item state: 0x2000 >> 12 gives 2, a ticked
// box, and 1 is an empty one.
int StateOf(HWND tree, HTREEITEM item) { return static_cast<int>(TreeView_GetItemState(tree, item, TVIS_STATEIMAGEMASK) >> 12); }

// Gives null as long as the tree has no QTreeWidget behind it, so waiting code tests the result
// before using it.
QTreeWidget* Shown(HWND tree) { return dynamic_cast<QTreeWidget*>(zrm::qtdesktop::native_widget(tree)); }

TEST_F(LogTreeOnScreen, AClickOnAParametersBoxTicksItAndTheSelectionCollectsIt) {
    AddLog("001:125", "GW NORTH", 4, "Cold roomXYZ", 2);
    SetDbSelect(0);
    RunMode = 'e';
    RegisterHistviewClasses(GetModuleHandle(nullptr));
    HWND main = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ShowWindow(main, SW_SHOW);
    zrm::driver::pump();
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    HTREEITEM unit = TreeView_GetRoot(tree);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return Shown(tree) && Shown(tree)->topLevelItemCount() == 1; }));

    // The unit's label opens it.
    QTreeWidget* t = Shown(tree);
    QPoint label = t->viewport()->mapToGlobal(t->visualItemRect(t->topLevelItem(0)).center());
    // The click runs in its own thread because Click blocks until xdotool ends, while this thread
    // has to keep serving messages for the tree to react. The join comes before label goes out of
    // use, as the thread holds it by reference.
    std::thread open([&] { Click(label); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return TreeView_GetChild(tree, unit) != nullptr; }));
    open.join();
    HTREEITEM log = TreeView_GetChild(tree, unit);
    // A parameter has a rectangle on the screen only when its unit and its log are both expanded.
    TreeView_Expand(tree, unit, TVE_EXPAND);
    TreeView_Expand(tree, log, TVE_EXPAND);
    HTREEITEM second = TreeView_GetNextSibling(tree, TreeView_GetChild(tree, log));
    ASSERT_NE(second, nullptr);
    // Gives the second parameter's widget item once the Qt tree shows one unit with one expanded
    // log of two parameters, and null until then. The widget is looked up afresh on each call.
    auto shown_param = [&]() -> QTreeWidgetItem* {
        QTreeWidget* s = Shown(tree);
        if (!s || s->topLevelItemCount() != 1 || s->topLevelItem(0)->childCount() != 1) return nullptr;
        QTreeWidgetItem* l = s->topLevelItem(0)->child(0);
        return l->isExpanded() && l->childCount() == 2 ? l->child(1) : nullptr;
    };
    ASSERT_TRUE(zrtest::loop_until(d, [&] { return shown_param() != nullptr; }));

    // The second parameter's box, where it is on the screen.
    t = Shown(tree);
    QRect r = t->visualItemRect(shown_param());
    // Seven pixels in from the row's left edge, at half its height, falls on the check box and not
    // on the label.
    QPoint box = t->viewport()->mapToGlobal(QPoint(r.left() + 7, r.center().y()));
    std::thread tick([&] { Click(box); });
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return StateOf(tree, second) == 2; })) << "the parameter is not ticked";
    tick.join();
    // The log's box follows its parameters (one of two: the log counts as checked).
    EXPECT_TRUE(zrtest::loop_until(d, [&] { return StateOf(tree, log) == 2; })) << "the log's state is " << StateOf(tree, log);
    EXPECT_EQ(StateOf(tree, TreeView_GetChild(tree, log)), 1);
    // The low 16 bits of the result are the number of parameters collected, here the one that was
    // clicked.
    uint32_t got = CollectCheckedParameters(tree, 1 | 4);
    EXPECT_EQ(got & 0xFFFF, 1u);
    EXPECT_STREQ(g_CurveSelection[0].szZRASysAdr, "001:125");
    EXPECT_EQ(+g_CurveSelection[0].wLogNo, 4);
    DestroyWindow(main);
    zrm::driver::pump();
    // These globals outlive the test, so they go back to their idle values here.
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
}

}  // namespace
