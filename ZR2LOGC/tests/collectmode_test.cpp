// Switching a unit's log groups between manual and automatic collection:
// the per-group times and the due time of the unit's collection row, the
// head rows, a unit without a collection row, and the schedule told.
#include <climits>

#include "CollectorDbTest.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

using namespace collectortest;

// The address packs four fields at bits 26, 18, 10 and 0. Adding 1 changes only the lowest, so kSM
// + 1 is a neighbour that shares the upper fields, which the deletion test relies on.
constexpr uint32_t kSM = (3u << 26) | (1u << 18) | (2u << 10) | 4u;
constexpr uint32_t kSC = (5u << 26) | (1u << 18) | (7u << 10) | 9u;

class CollectMode : public CollectorDbTest {
protected:
    // Builds the request that SetCollectMode takes from what is stored for the address, so AddUnit
    // has to run before it. EXPECT is used because an ASSERT cannot leave a function that returns
    // a value; after a failed read the test goes on with whatever the request holds.
    static UnitCollectRequest Unit(uint32_t address) {
        UnitCollectRequest u{};
        EXPECT_TRUE(ReadUnitRequest(address, u, nullptr));
        return u;
    }
    // Joins the head rows into one text, "group:time " for each, in group order and with a
    // trailing blank. One comparison then covers which heads exist and the time each holds: "3:1
    // 7:1 9:0 " also proves that group 9 was left alone.
    static std::string Heads(uint32_t address) {
        std::string t;
        for (auto& r : db().rows("SELECT wLogGrp, u_StmDat_lTimeToCollect FROM ZR2LOGDF WHERE byRecType = 0 AND uVirAddr = " +
                                 std::to_string(address) + " ORDER BY wLogGrp"))
            t += r[0] + ":" + r[1] + " ";
        return t;
    }
};

TEST_F(CollectMode, AutomaticAndManualForASecondGenerationUnit) {
    AddUnit(kSM, kFamilySM);
    // The last argument becomes the head's time to collect, so all three groups start at 0, as
    // manual ones.
    for (int g : {3, 7, 9}) AddGroup(kSM, g, 24, kFamilySM, 2, 0);
    AddCollectRow(kSM, {}, 0);
    Collector c(kFamilySM);
    // The first number of each entry is the group, and false asks for automatic collection. Group
    // 9 is not listed and must stay as it is. This call passes the schedule's window; the later
    // ones pass null and must still succeed.
    ASSERT_TRUE(SetCollectMode(kFamilySM, Unit(kSM), {{3, 1, 0}, {7, 1, 0}}, false, c.schedule->GetSafeHwnd(), nullptr));
    auto row = CollectRow(kSM);
    ASSERT_TRUE(row);
    // Group g has its time at index g - 1, so group 3 is at 2 and group 9 at 8. The unary plus
    // hands EXPECT_EQ a temporary, since the macro binds its arguments by reference.
    EXPECT_EQ(+row->lTimeToCollect[2], 1);
    EXPECT_EQ(+row->lTimeToCollect[6], 1);
    EXPECT_EQ(+row->lTimeToCollect[8], 0);
    // The due time is 1 although group 9's slot holds 0: a zero means manual and must not win as
    // the earliest time.
    EXPECT_EQ(+row->lNextTimeToCollect, 1);
    EXPECT_EQ(Heads(kSM), "3:1 7:1 9:0 ");

    // The same two groups go back to manual. Group 9 was manual all along, so no time is left to
    // choose from and the row is parked at INT_MAX, which no clock value can pass.
    ASSERT_TRUE(SetCollectMode(kFamilySM, Unit(kSM), {{3, 1, 0}, {7, 1, 0}}, true, nullptr, nullptr));
    row = CollectRow(kSM);
    EXPECT_EQ(+row->lTimeToCollect[2], 0);
    EXPECT_EQ(+row->lNextTimeToCollect, INT_MAX) << "no automatic group is left";
    EXPECT_EQ(Heads(kSM), "3:0 7:0 9:0 ");
}

TEST_F(CollectMode, AUnitWithoutCollectionRowGetsOne) {
    AddUnit(kSM, kFamilySM);
    AddGroup(kSM, 2, 24, kFamilySM, 1, 0);
    // No AddCollectRow came before, so the call itself has to insert the row, with the unit's
    // address and the time of group 2 at index 1.
    ASSERT_TRUE(SetCollectMode(kFamilySM, Unit(kSM), {{2, 1, 0}}, false, nullptr, nullptr));
    auto row = CollectRow(kSM);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->uVirAddr, kSM);
    EXPECT_EQ(+row->lTimeToCollect[1], 1);
}

TEST_F(CollectMode, ManualForTheLastAutomaticGroupsOfASystemManager) {
    AddUnit(kSC, kFamilySC, "127.0.0.1");
    // Both heads start with the time 5 and so count as automatic, while the collection row made
    // below is due at 77. The different numbers show which of the two a later check reads.
    AddGroup(kSC, 1, 24, kFamilySC, 1, 5);
    AddGroup(kSC, 2, 24, kFamilySC, 1, 5);
    AddCollectRow(kSC, {{1, 77}}, 77);
    // Only group 1 turns manual. Group 2's head still holds 5, so the due time of 77 must survive.
    ASSERT_TRUE(SetCollectMode(kFamilySC, Unit(kSC), {{1, 1, 6}}, true, nullptr, nullptr));
    EXPECT_EQ(+CollectRow(kSC)->lNextTimeToCollect, 77) << "one automatic group is left";
    EXPECT_EQ(Heads(kSC), "1:0 2:5 ");
    // With the last automatic group gone the due time becomes 0 for this family, where the second
    // generation unit above gets INT_MAX. The two families need separate handling of the empty
    // case.
    ASSERT_TRUE(SetCollectMode(kFamilySC, Unit(kSC), {{2, 1, 6}}, true, nullptr, nullptr));
    EXPECT_EQ(+CollectRow(kSC)->lNextTimeToCollect, 0) << "none is left";
    // Going back to automatic writes 1 to the head and to the due time; the earlier 5 and 77 are
    // not restored.
    ASSERT_TRUE(SetCollectMode(kFamilySC, Unit(kSC), {{1, 1, 6}}, false, nullptr, nullptr));
    EXPECT_EQ(+CollectRow(kSC)->lNextTimeToCollect, 1);
    EXPECT_EQ(Heads(kSC), "1:1 2:0 ");
}

TEST_F(CollectMode, DeletingOneUnitsLogsKeepsTheOthers) {
    const uint32_t other = kSM + 1;
    for (uint32_t unit : {kSM, other}) {
        AddUnit(unit, kFamilySM);
        AddGroup(unit, 1, 24, kFamilySM, 2, 0);
        AddCollectRow(unit, {{1, 5}}, 5);
        // Probe 0 gives the head, one row. Probes 1 and 2 give a line with start time 0 and then a
        // sample with a start time, two rows each: 1 + 2 + 2 = 5 for each unit.
        for (uint16_t probe = 0; probe <= 2; ++probe) {
            ZR2LOG row{};
            row.byRecType = probe == 0 ? 0 : 1;
            row.uVirAddr = unit;
            row.wLogGrp = 1;
            row.wLogProbe = probe;
            row.byLogType = 1;
            // The insert names ZR2LOG, yet the count below finds the rows in the unit's own table
            // ZR2LOG_<address> too, so one insert serves both.
            ASSERT_EQ(DBZR2Log().Insert("ZR2LOG", 0, &row, sizeof row, nullptr), 0);
            if (probe == 0) continue;
            row.lStartTime = 1000 + probe;
            row.u_LogDat.byMaxIdxUsed = 1;
            ASSERT_EQ(DBZR2Log().Insert("ZR2LOG", 0, &row, sizeof row, nullptr), 0);
        }
    }
    auto count = [](const std::string& table, uint32_t unit) {
        return One("SELECT COUNT(*) FROM " + table + " WHERE uVirAddr = " + std::to_string(unit));
    };
    // Checked before the deletion, so that the zeros afterwards cannot come from tables that were
    // empty from the start.
    ASSERT_EQ(count("ZR2LOG_" + std::to_string(kSM), kSM), "5") << "head, two lines, two samples";
    Collector c(kFamilySM);
    DBCleanUp cleanUp(c.job.get());
    // DBCleanUp is a window and is created before it is used. It has no size and no WS_VISIBLE
    // style, so nothing appears on the screen.
    ASSERT_TRUE(cleanUp.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_GT(cleanUp.DeleteUnitLogs(kSM, {{1, 1}}), 0);
    // The unit's own table is counted as well. A count on a dropped table would fail rather than
    // give 0, so the table must remain and only its rows go.
    for (const std::string& table : std::vector<std::string>{"ZR2LOG", "ZR2LOGDF", "ZR2LOGCL", "ZR2LOG_" + std::to_string(kSM)})
        EXPECT_EQ(count(table, kSM), "0") << table;
    EXPECT_EQ(count("ZR2LOG_" + std::to_string(other), other), "5") << "the other unit keeps its rows";
    // The other unit's definitions are its head and two points, hence 3, and its single collection
    // row stays too.
    EXPECT_EQ(count("ZR2LOGDF", other), "3");
    EXPECT_EQ(count("ZR2LOGCL", other), "1");
    cleanUp.DestroyWindow();
}

// A system manager with group 5 (points 1 and 2) and its rows in both tables.
void AddSystemManager(uint32_t unit) {
    // Probe 0 becomes the head and 1 and 2 the points. A failed ASSERT in here leaves only this
    // helper; the calling test carries on.
    for (uint16_t probe = 0; probe <= 2; ++probe) {
        ZR2LOGDF def{};
        def.byRecType = probe == 0 ? 0 : 1;
        def.uVirAddr = unit;
        def.wLogGrp = 5;
        def.wLogProb = probe;
        def.wGrpCid = 16;
        def.byLogType = 1;
        ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
        ZR2LOG row{};
        row.byRecType = def.byRecType;
        row.uVirAddr = unit;
        row.wLogGrp = 5;
        row.wLogProbe = probe;
        row.wLogDid = 16;
        row.byLogType = 1;
        const std::string text = "Probe " + std::to_string(probe);
        // The text field holds 16-bit characters, so each char is widened on its own. No
        // terminator is written, because row{} has already zeroed the rest of the field.
        for (size_t i = 0; i < text.size(); ++i) row.u_ParStmDat.szParText[i] = static_cast<char16_t>(text[i]);
        ASSERT_EQ(DBZR2Log().Insert("ZR2LOG", 0, &row, sizeof row, nullptr), 0);
    }
}

TEST_F(CollectMode, FoodSafetyAndDeletionOfASystemManagersPoints) {
    AddUnit(kSC, kFamilySC, "127.0.0.1");
    AddSystemManager(kSC);
    const std::string split = "ZR2LOG_" + std::to_string(kSC);
    // The point's column is wLogProb in ZR2LOGDF and wLogProbe in the other tables, so the caller
    // names it. The query does not filter by unit and relies on this test storing just one.
    auto type = [&](const std::string& table, const char* probeColumn) {
        return One("SELECT byLogType FROM " + table + " WHERE byRecType = 1 AND " + probeColumn + " = 2");
    };
    // Food safety is kept as log type 0 on the point's rows, and switching it off puts back 1. The
    // definition, the common table and the unit's own table must agree, so each is read.
    ASSERT_TRUE(SetFoodSafety(kSC, 5, 2, true));
    EXPECT_EQ(type("ZR2LOGDF", "wLogProb"), "0");
    EXPECT_EQ(type("ZR2LOG", "wLogProbe"), "0");
    EXPECT_EQ(type(split, "wLogProbe"), "0");
    ASSERT_TRUE(SetFoodSafety(kSC, 5, 2, false));
    EXPECT_EQ(type("ZR2LOGDF", "wLogProb"), "1");
    EXPECT_EQ(type(split, "wLogProbe"), "1");
    // Both refusals need a return of false: first a unit for which AddUnit was never called, then
    // a known unit and group with a point number beyond the two stored.
    EXPECT_FALSE(SetFoodSafety(kSC + 1, 5, 2, true)) << "a unit without a network entry";
    EXPECT_FALSE(SetFoodSafety(kSC, 5, 9, true)) << "a point that is not stored";

    // One chosen point of a partly chosen group: only its rows go.
    DeleteSystemManagerLogs(kSC, false, {SCDeleteGroup{5, false, false, {2}}}, nullptr);
    // Three definition rows were stored, the head and two points. Taking point 2 away leaves 2, so
    // the head stays while a point of its group remains.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kSC)), "2");
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + split + " WHERE wLogProbe = 2"), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + split + " WHERE wLogProbe = 1"), "1");
    // The whole unit.
    AddCollectRow(kSC, {}, 0);
    // With true the group list may be empty, as the whole unit goes. The collection row was added
    // just before to give the ZR2LOGCL check something to delete.
    DeleteSystemManagerLogs(kSC, true, {}, nullptr);
    for (const std::string& table : std::vector<std::string>{"ZR2LOG", "ZR2LOGDF", "ZR2LOGCL", split})
        EXPECT_EQ(One("SELECT COUNT(*) FROM " + table + " WHERE uVirAddr = " + std::to_string(kSC)), "0") << table;
}


// The manual collection dialog of the system managers, driven as a user
// drives it: the tree with a unit the network does not know, a point checked
// with the space bar, the food-safety box on and off, one point deleted, and
// Collect without the link's port.
TEST_F(CollectMode, TheSystemManagersDialogMarksFoodSafetyDeletesOnePointAndReportsNoLink) {
    // The stranger gets log rows below but no AddUnit, which is what makes it unknown to the
    // network.
    const uint32_t unit = (5u << 26) | (1u << 18) | (7u << 10) | 1009u, stranger = unit + 1;
    AddUnit(unit, kFamilySC, "127.0.0.1");
    AddSystemManager(unit);
    AddSystemManager(stranger);
    // Two more groups of the unit: 12 collected automatically, 100 not.
    for (uint16_t group : {100, 12}) {
        // Group 100 is inserted before 12, so the ascending order checked at the end has to come
        // from the tree's sorting and not from the order of insertion.
        ZR2LOGDF head{};
        head.uVirAddr = unit;
        head.wLogGrp = group;
        head.wGrpCid = 6;
        head.byLogType = 1;
        head.u_StmDat.lTimeToCollect = group == 12 ? 1 : 0;
        ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &head, sizeof head), 0);
    }
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGDF SET u_StmDat_iUSType = 37 WHERE byRecType = 0"));
    // Joins the point's log type from the three tables into one text: "111" is an ordinary point,
    // "000" one marked for food safety, and a mix shows that a table was missed. GROUP_CONCAT
    // would also reveal a duplicate definition, as "1,1".
    auto type = [](uint32_t u, int probe) {
        return One("SELECT GROUP_CONCAT(byLogType) FROM ZR2LOGDF WHERE byRecType = 1 AND uVirAddr = " +
                   std::to_string(u) + " AND wLogProb = " + std::to_string(probe)) +
               One("SELECT byLogType FROM ZR2LOG WHERE byRecType = 1 AND uVirAddr = " + std::to_string(u) +
                   " AND wLogProbe = " + std::to_string(probe)) +
               One("SELECT byLogType FROM ZR2LOG_" + std::to_string(u) + " WHERE byRecType = 1 AND wLogProbe = " +
                   std::to_string(probe));
    };
    std::vector<std::string> boxes;
    // Answers each message box with OK and keeps its text, so the modal dialog is never left
    // waiting for a user. The handler works only while h lives and therefore has to outlast
    // DoModal.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    Collector c(kFamilySC);
    CLogCollectionDlg dialog(c.job.get(), c.schedule.get());
    // The dialog's handler fills these and most are compared after DoModal has returned, because a
    // failing ASSERT inside the lambda leaves only the lambda.
    std::vector<std::string> points, groups;
    int groupState = 0, unitState = 0;
    bool strangerRed = false, foodShown = false;
    std::string typesOn, strangerOn, typesOff, markOn, markOff;
    // Registered before DoModal, which does not return until the dialog closes. The count of 1
    // checked afterwards proves that the handler really ran.
    zrm::driver::OnDialog run(IDD_LOG_COLLECTION, [&](const zrm::driver::OpenedDialog& d) {
        CLogSelList& tree = dialog.Tree();
        HWND tv = tree.GetSafeHwnd();
        foodShown = IsWindowVisible(GetDlgItem(d.dialog, IDC_LC_FOODSAFETY));
        strangerRed = tree.Node(tree.FindUnitItem(stranger, false))->red != 0;
        HTREEITEM u = tree.FindUnitItem(unit, false);
        ASSERT_TRUE(zrm::driver::click_tree_button(tv, u));
        for (HTREEITEM k = tree.GetChildItem(u); k; k = tree.GetNextSiblingItem(k)) groups.push_back(tree.Node(k)->text);
        HTREEITEM g = tree.GetChildItem(u);
        ASSERT_TRUE(g);
        for (HTREEITEM p = tree.GetChildItem(g); p; p = tree.GetNextSiblingItem(p)) points.push_back(tree.Node(p)->text);
        ASSERT_EQ(points.size(), 2u);
        HTREEITEM second = tree.GetNextSiblingItem(tree.GetChildItem(g));
        ASSERT_TRUE(zrm::driver::click_tree_item(tv, second));
        // The key goes to the item clicked just before, so each click has to come directly ahead
        // of its space. A space toggles the check, which is why a second one on the stranger later
        // removes it again.
        zrm::driver::key(VK_SPACE);
        // One of the group's two points is checked, so the group is partly checked, and the unit
        // above it takes the same state.
        groupState = tree.CheckState(g);
        unitState = tree.CheckState(u);
        // The stranger checked as well: it has no network entry and is left alone.
        ASSERT_TRUE(zrm::driver::click_tree_item(tv, tree.FindUnitItem(stranger, false)));
        zrm::driver::key(VK_SPACE);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_FOODSAFETY));
        // Point 2 must change in all three tables while its unchecked neighbour, point 1, keeps
        // its type: "000/111".
        typesOn = type(unit, 2) + "/" + type(unit, 1);
        strangerOn = type(stranger, 2);
        markOn = tree.Node(second)->text;
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_FOODSAFETY));
        typesOff = type(unit, 2);
        markOff = tree.Node(second)->text;
        // The stranger is unchecked before Delete, so that the question names one point and the
        // deletion concerns that point alone.
        ASSERT_TRUE(zrm::driver::click_tree_item(tv, tree.FindUnitItem(stranger, false)));
        zrm::driver::key(VK_SPACE);

        // Delete: the one checked point only.
        boxes.clear();
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_DELETE));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "ZR-SC Log Collection: Do You really want to delete historical LogData for :\n\n" +
                                FormatVirtualAddress(unit) + " - Cold room");
        // Five definition rows existed: three of group 5 and the heads of 12 and 100. One point
        // gone leaves 4.
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(unit)), "4")
            << "group 5's head and point 1, and the two other heads";
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(stranger)), "3");

        // Collect without the link's port: "Communication Error", the job released.
        u = tree.FindUnitItem(unit, false);
        ASSERT_TRUE(zrm::driver::click_tree_button(tv, u));
        ASSERT_TRUE(zrm::driver::click_tree_item(tv, tree.GetChildItem(tree.GetChildItem(u))));
        zrm::driver::key(VK_SPACE);
        // Emptied so that the failure message is the only box left when the list is checked after
        // DoModal.
        boxes.clear();
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_COLLECT));
        // The failure arrives through the message loop, so messages are pumped until a box
        // appears, with a limit that keeps a lost message from hanging the test.
        EXPECT_TRUE(zrtest::PumpUntil([&] { return !boxes.empty(); }, 10000));
        EXPECT_EQ(c.job->CollectionStep(), 0);
        EXPECT_FALSE(dialog.Progress());
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(run.count(), 1);
    EXPECT_TRUE(foodShown);
    EXPECT_TRUE(strangerRed);
    EXPECT_EQ(points, (std::vector<std::string>{" 001 Probe 1", " 002 Probe 2"}));
    // Group 12 carries a plus because its head has a time. Compared as plain text, "   100" would
    // come before " + 012", since a blank sorts below a plus; the order 5, 12, 100 shows that the
    // marks are left out of the comparison.
    EXPECT_EQ(groups, (std::vector<std::string>{"   005 - ", " + 012 - ", "   100 - "})) << "sorted after the marks";
    // The mark in front and the leading zero must not disturb the number, as a marked point still
    // has to lead back to its rows.
    EXPECT_EQ(ProbeFromPointText("~012 Probe"), 12);
    EXPECT_EQ(groupState, CLogSelList::kPartly);
    EXPECT_EQ(unitState, CLogSelList::kPartly);
    EXPECT_EQ(typesOn, "000/111");
    EXPECT_EQ(strangerOn, "111");
    EXPECT_EQ(markOn, "~002 Probe 2");
    EXPECT_EQ(typesOff, "111");
    EXPECT_EQ(markOff, " 002 Probe 2");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Communication Error");
}


// Collect of a unit behind a call-back route: the request's call-back flag
// follows UseCallBack, and the retry after the schedule's answer 2066 sends
// 0 once. Without a dispatcher the start fails: the progress dialog goes and
// the job is released.
TEST_F(CollectMode, CollectOnACallBackRouteSetsTheFlagAndTheRetrySendsItOnceWithout) {
    const uint32_t unit = (3u << 26) | (1u << 18) | (2u << 10) | 1005u;
    AddUnit(unit, kFamilySM, "", 1, 55);
    AddGroup(unit, 1, 24, kFamilySM, 2, 0);
    Collector c(kFamilySM);
    CLogCollectionDlg dialog(c.job.get(), c.schedule.get());
    std::vector<int> flags;
    bool released = false;
    zrm::driver::OnDialog run(IDD_LOG_COLLECTION, [&](const zrm::driver::OpenedDialog& d) {
        CLogSelList& tree = dialog.Tree();
        ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), tree.FindUnitItem(unit, false)));
        zrm::driver::key(VK_SPACE);
        // The setting changes while the dialog is open, so it has to be read at each Collect. The
        // second 1 is there to show that the 0 sent by the retry does not stick to the next
        // request.
        for (int use : {1, 1, 0}) {
            Ini("ZRLog", "UseCallBack", use);
            ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_COLLECT));
            flags.push_back(c.schedule->CurrentRequest().wCallBack);
            if (flags.size() == 1) {
                // The schedule's answer is imitated with 2066 in the high word of lParam. It is
                // sent and not posted, so the retry's request can be read on the next line.
                SendMessage(d.dialog, WM_ZR2_COLLECT_REQUEST, 0, MAKELONG(0, 2066));
                flags.push_back(c.schedule->CurrentRequest().wCallBack);
            }
        }
        // Read while the dialog is still open: no progress dialog, the job at step 0, and the
        // dialog enabled again, so that a user could try once more.
        released = !dialog.Progress() && c.job->CollectionStep() == 0 && IsWindowEnabled(d.dialog);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(run.count(), 1);
    EXPECT_EQ(flags, (std::vector<int>{255, 0, 255, 0})) << "the retry's 0 holds once";
    EXPECT_TRUE(released);
}

}  // namespace

namespace {

// The owner of a progress dialog: counts the stop requests it is sent.
int g_stops = 0;
// A window procedure cannot capture test variables, so the count lives in a global that the test
// resets before use.
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_APP + 1) ++g_stops;
    return DefWindowProc(h, msg, w, l);
}

TEST_F(CollectMode, TheProgressDialogHandsStopToItsOwnerWhichStaysDisabledMeanwhile) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "ProgressTestOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "ProgressTestOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    // FromHandle only wraps the handle and does not own the window, so the test destroys the owner
    // itself at the end.
    CWnd* parent = CWnd::FromHandle(owner);
    g_stops = 0;
    {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(parent));
        EXPECT_FALSE(IsWindowEnabled(owner));
        dlg.OnCancel();
        dlg.OnCancel();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        EXPECT_EQ(g_stops, 2);
        EXPECT_TRUE(dlg.Cancelled());
        EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd())) << "the dialog stays until its client ends it";
        dlg.DestroyWindow();
        EXPECT_TRUE(IsWindowEnabled(owner));
        // The same object is used for a second window. Its stop flag must be cleared by Create, or
        // the next collection would begin as cancelled.
        ASSERT_TRUE(dlg.Create(parent));
        EXPECT_FALSE(dlg.Cancelled()) << "a new window starts without a stop";
        dlg.DestroyWindow();
    }
    // An owner that was disabled already stays so.
    EnableWindow(owner, FALSE);
    {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(parent));
        dlg.DestroyWindow();
    }
    // The dialog may enable an owner again only if it disabled it itself; otherwise closing it
    // would unlock a window that someone else had locked.
    EXPECT_FALSE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

}  // namespace
