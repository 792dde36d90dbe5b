// The log tree of the first generation against filled log tables: units,
// lazy logs and parameters, checks at every level, the selection collected
// from it and handed to the graph, and a selection checked back in.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Frame.h"
#include "GraphView.h"
#include "HistviewDbTest.h"
#include "LogExporter.h"
#include "LogTree.h"
#include "Printing.h"
#include "zrplatform/print.h"
#include "ExportFile.h"
#include "ExtLogSelection.h"
#include "zrplatform/msgbox.h"
#include "NETCNF.h"
#include "Period.h"
#include "SelectLog.h"
#include "ZR2LOG.h"
#include "ZR2LOGDF.h"
#include "ZRLOG.h"
#include "zrplatform/dialog_driver.h"

namespace {

namespace drv = zrm::driver;

// Turns a PDF into text that can be searched. Runs of spaces shrink to one, so "10.0     20.0" is
// found as "10.0 20.0" whatever the column widths; line breaks stay, which lets a test look for
// "\nCabinets\n" as a line of its own.
std::string PdfText(const std::string& pdf, const std::string& txt) {
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return "<pdftotext failed>";
    std::ifstream in(txt);
    std::string all;
    // get() also delivers spaces and line breaks, which the >> operator would skip.
    for (char ch; in.get(ch);)
        if (ch != ' ' || all.empty() || all.back() != ' ') all += ch;
    return all;
}

// A log with its head, parameter lines and one data row of five samples per parameter.
void AddLog(const char* owner, const char* site, uint16_t logNo, uint8_t type, const char* name, int params) {
    // The head row, with record type 0 and parameter 0, carries the log's name, its site and the
    // controller's text "CTRL 7" that the printed legends repeat.
    ZRLOG head = Row(owner, logNo, type, 0, 0, 0);
    Put(head.u_LogStmDat.szLogName, name);
    Put(head.u_LogStmDat.szZRAIdCode, site);
    Put(head.u_LogStmDat.szZRCIdCode, "CTRL 7");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int p = 1; p <= params; ++p) {
        ZRLOG line = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 0);
        line.lDelTime = 1;
        Put(line.u_ParStmDat.szParText, ("Value " + std::to_string(p)).c_str());
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        // 1391990400 is 2014-02-10 00:00 UTC, so the samples start at 01:00 and, one minute apart,
        // end at 01:04.
        ZRLOG d = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 1391990400 + 3600);
        d.lDelTime = d.lStartTime + 6000;
        d.u_LogDat.byMaxIdxUsed = 5;
        d.u_LogDat.wLogInterval = 60;
        // The value tells parameter and sample apart: parameter 3 gets 30 to 34, so a mixed-up
        // column or row shows in the expected text.
        for (int j = 0; j < 5; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(p * 10 + j);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
}

// Fixture with a bare window in place of the selection dialog, holding a tree of its own. Tests
// that call the tree functions directly use dialog_ and tree_; tests that go through a start mode
// take the real dialog from g_ExtLogSelection and leave these two alone.
class LogTreeTest : public HistviewDbTest {
protected:
    void SetUp() override {
        HistviewDbTest::SetUp();
        InitCommonControls();
        // The database index is global and outlives a test, so every test begins at 0, the first
        // generation.
        SetDbSelect(0);
        dialog_ = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 400, 500, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument is its control id. The fill functions get just the
        // dialog, so the tree must carry IDC_LOGTREE to be found in it.
        tree_ = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES | TVS_HASBUTTONS, 0, 0, 380,
                               480, dialog_, reinterpret_cast<HMENU>(IDC_LOGTREE), nullptr, nullptr);
    }
    void TearDown() override {
        // Destroying the parent also destroys the tree, its child window.
        DestroyWindow(dialog_);
        HistviewDbTest::TearDown();
    }
    // Labels of the direct children of an item in display order, or of the top level for a null
    // parent. An item without children gives an empty list.
    std::vector<std::string> Texts(HTREEITEM parent) {
        std::vector<std::string> out;
        HTREEITEM i = parent ? TreeView_GetChild(tree_, parent) : TreeView_GetRoot(tree_);
        for (; i; i = TreeView_GetNextSibling(tree_, i)) {
            char t[128] = {};
            TVITEMA it{};
            it.mask = TVIF_TEXT;
            it.hItem = i;
            it.pszText = t;
            it.cchTextMax = sizeof t;
            TreeView_GetItem(tree_, &it);
            out.emplace_back(t);
        }
        return out;
    }
    // Counts from zero and gives null past the end. A null parent means the top level, so in
    // nested calls an inner null makes the outer call count among the units.
    HTREEITEM Nth(HTREEITEM parent, int n) {
        HTREEITEM i = parent ? TreeView_GetChild(tree_, parent) : TreeView_GetRoot(tree_);
        while (i && n-- > 0) i = TreeView_GetNextSibling(tree_, i);
        return i;
    }
    // Ticking takes two steps: the first sets the item's own box, the second carries the change
    // down to its children and up to its log and unit.
    void Check(HTREEITEM item, bool on) {
        SetTreeItemCheck(tree_, item, on);
        PropagateTreeCheck(tree_, item);
    }
    // The state image index is in bits 12 to 15, where 1 is an empty box and 2 a ticked one.
    int StateOf(HTREEITEM item) {
        return static_cast<int>(TreeView_GetItemState(tree_, item, TVIS_STATEIMAGEMASK) >> 12);
    }
    // Two gateways' logs, a user period of 2014-02-10 and the main window of a start mode.
    HWND StartInMode(char mode) {
        // Logs and period are stored before the window exists, because the dialog that the start
        // mode opens shows them. The window is returned before that dialog is there: it opens when
        // the caller pumps messages, so g_ExtLogSelection may be read only after drv::pump().
        AddLog("001:125", "GW NORTH", 4, 2, "Cold roomXYZ", 3);
        AddLog("002:010", "GW SOUTH", 2, 2, "FreezerXYZ", 2);
        WriteHistviewText("iPeriodLogLst", "5");
        WriteHistviewText("FromTime", "2014-02-10 00:00");
        WriteHistviewText("ToTime", "2014-02-11 00:00");
        RunMode = mode;
        RegisterHistviewClasses(GetModuleHandle(nullptr));
        HWND main = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                                   GetModuleHandle(nullptr), nullptr);
        ShowWindow(main, SW_SHOW);
        return main;
    }
    // Sends print jobs to a spool folder under the test's program directory and names the printer
    // both in the system's device list and as the program's curve printer. A test that calls this
    // unsets ZRM_SPOOL_DIR at its end.
    void UseCurvePrinter() {
        setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
        WriteProfileString("Devices", "Curve printer", "winspool,LPT3:");
        WritePrivateProfileString("Printers", "CurvePrinter", "Curve printer,winspool,LPT3:", TeskIniFile());
    }
    HWND dialog_ = nullptr, tree_ = nullptr;
};

}  // namespace

// Walks one selection through its whole life: fill, tick, collect, draw, collect beyond the limit
// and tick back from the list. The steps build on each other, as the ticks left by one part are
// counted in the next.
TEST_F(LogTreeTest, UnitsLogsAndParametersCheckedCollectedAndShown) {
    AddLog("001:125", "GW NORTH", 4, 2, "Cold roomXYZ", 3);
    AddLog("001:125", "GW NORTH", 5, 3, "Food lineABC", 14);
    AddLog("001:126", "GW NORTH 2", 1, 2, "Same netXYZ", 1);  // same network: no new unit
    AddLog("002:010", "GW SOUTH", 2, 2, "FreezerXYZ", 2);
    AddLog("255:255", "PC", 1, 0, "Service logXYZ", 1);
    // A null item with code 1 fills the units; an item with code 6 fills the logs and parameters
    // of that unit.
    FillFirstGenLogTree(dialog_, nullptr, 1);
    // Five logs give three units. The PC's logs are stored under 255:255 but their unit is
    // labelled 255:124.
    EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"001:125, GW NORTH", "002:010, GW SOUTH", "255:124, PC"}));
    HTREEITEM north = Nth(nullptr, 0);
    EXPECT_EQ(TreeView_GetChild(tree_, north), nullptr) << "filled only when clicked";
    FillFirstGenLogTree(dialog_, north, 6);
    // The label drops the last three characters of the stored name, so "Cold roomXYZ" reads "Cold
    // room". The log of type 3 is marked with "~", the one of type 2 with a blank.
    EXPECT_EQ(Texts(north), (std::vector<std::string>{"  001:007, Cold room  {004}", "~ 001:007, Food line  {005}"}));
    FillFirstGenLogTree(dialog_, north, 6);
    EXPECT_EQ(Texts(north).size(), 2u) << "an expanded unit gets nothing more";
    HTREEITEM cold = Nth(north, 0), food = Nth(north, 1);
    EXPECT_EQ(Texts(cold), (std::vector<std::string>{"01, 001:007, Value 1", "02, 001:007, Value 2", "03, 001:007, Value 3"}));
    // The log number is read back from the braces at the end of the label; a text without them
    // gives -1.
    EXPECT_EQ(LogNoFromItemText("~ 001:007, Food line  {005}"), 5);
    EXPECT_EQ(LogNoFromItemText(""), -1);
    HTREEITEM pc = Nth(nullptr, 2);
    FillFirstGenLogTree(dialog_, pc, 6);
    EXPECT_EQ(Texts(pc), (std::vector<std::string>{"  001:007, Service log  {001}"}));

    // A log checks its parameters; one parameter back recomputes the log.
    Check(cold, true);
    // Ticking the log has to reach all three of its parameters.
    for (HTREEITEM p = TreeView_GetChild(tree_, cold); p; p = TreeView_GetNextSibling(tree_, p)) EXPECT_EQ(StateOf(p), 2);
    Check(Nth(cold, 1), false);
    // The log keeps its tick while one parameter is still on. Parameter 2 is off here, 1 and 3
    // follow, and only then do log and unit fall back to 1; parameter 3 alone brings both back to
    // 2.
    EXPECT_EQ(StateOf(cold), 2);
    Check(Nth(cold, 0), false);
    Check(Nth(cold, 2), false);
    EXPECT_EQ(StateOf(cold), 1);
    EXPECT_EQ(StateOf(north), 1);
    Check(Nth(cold, 2), true);
    EXPECT_EQ(StateOf(cold), 2);
    EXPECT_EQ(StateOf(north), 2);
    Check(Nth(pc, 0), true);
    Check(Nth(Nth(pc, 0), 0), true);
    // Logs are counted, not parameters: "Cold room" through its parameter 3 and the PC's "Service
    // log".
    EXPECT_EQ(CountCheckedLogs(tree_), 2);

    uint32_t r = CollectCheckedParameters(tree_, 1 | 4);
    // The low 16 bits are the number of curves filled: parameter 3 of "Cold room" at index 0 and
    // the PC's parameter at index 1, in tree order.
    EXPECT_EQ(r & 0xFFFF, 2u);
    EXPECT_STREQ(g_CurveSelection[0].szZRASysAdr, "001:125");
    EXPECT_STREQ(g_CurveSelection[0].szZRCSysAdr, "001:007");
    EXPECT_EQ(+g_CurveSelection[0].wLogNo, 4);
    EXPECT_EQ(g_CurveSelection[0].byLogType, 2);
    EXPECT_EQ(+g_CurveSelection[0].iBlockType, 3);
    EXPECT_EQ(+g_CurveSelection[0].iBlockNo, 1);
    EXPECT_EQ(+g_CurveSelection[0].iParNo, 3);
    EXPECT_STREQ(g_CurveSelection[1].szZRASysAdr, "255:255") << "the PC's logs are read under 255:255";
    EXPECT_EQ(g_CurveSelection[1].byLogType, 0);

    // Handed to the graph: the loader reads the chosen parameters.
    RegisterHistviewClasses(GetModuleHandle(nullptr));
    // The graph needs a main window to appear in, and the fixture has none of its own.
    HWND main = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
    ShowWindow(main, SW_SHOW);
    OpenGraphFromSelection(dialog_, 0, 1391990400, 1391990400 + 86400, IDC_LOGTREE);
    ASSERT_NE(ShownGraph(), nullptr);
    EXPECT_EQ(ShownGraph()->Curve[0].wCount, 5);
    // Curve 0 is parameter 3, whose samples run from 30 to 34.
    EXPECT_FLOAT_EQ(ShownGraph()->Curve[0].flMax, 34.0f);
    EXPECT_EQ(+ShownGraph()->Curve[1].wCount, 5);
    CloseGraphView(main);
    DestroyWindow(main);
    // The window is gone, so the global handle must not keep pointing to it.
    g_MainWindow = nullptr;

    // Fourteen parameters checked: the first 13 in tree order.
    Check(food, true);
    // Two parameters are still ticked, so the fourteen of "Food line" make sixteen, more than a
    // selection can hold.
    r = CountCheckedParameters(tree_, 1);
    EXPECT_GT(r & 0xFFFF, 13u);
    r = CollectCheckedParameters(tree_, 1 | 4);
    EXPECT_EQ(r & 0xFFFF, 13u);
    // Index 0 holds parameter 3 of "Cold room", so "Food line" fills 1 to 12 and its parameter 12
    // comes last. The PC's parameter, ticked earlier but lower in the tree, no longer fits.
    EXPECT_EQ(+g_CurveSelection[12].wLogNo, 5);
    EXPECT_EQ(+g_CurveSelection[12].iParNo, 12);

    // A selection checks its parameters back in, expanding only their units.
    UncheckAllTreeItems(tree_);
    // Boxes and list are both emptied first, so that whatever is ticked afterwards can come only
    // from the entry written below.
    ClearCurveSelection();
    Put(g_CurveSelection[0].szZRASysAdr, "002:010");
    Put(g_CurveSelection[0].szZRCSysAdr, "001:007");
    g_CurveSelection[0].wLogNo = 2;
    g_CurveSelection[0].byLogType = 2;
    g_CurveSelection[0].iBlockType = 3;
    g_CurveSelection[0].iBlockNo = 1;
    g_CurveSelection[0].iParNo = 2;
    // The unit 002:010 has not been filled so far, so the call must load its logs before it can
    // find parameter 2.
    CheckListEntriesInTree(tree_);
    HTREEITEM south = Nth(nullptr, 1);
    ASSERT_NE(TreeView_GetChild(tree_, south), nullptr);
    EXPECT_EQ(StateOf(Nth(Nth(south, 0), 1)), 2);
    EXPECT_EQ(StateOf(Nth(Nth(south, 0), 0)), 1);
    EXPECT_EQ(StateOf(Nth(south, 0)), 2);
    EXPECT_EQ(StateOf(cold), 1);
    // One log is counted, as the ticks of "Cold room" and "Food line" are gone.
    EXPECT_EQ(CountCheckedLogs(tree_), 1);
}

// Drives the real dialog through its controls, from the stored period to the closing of the
// program. Fields 201 and 202 take the list's name and title, button 5 saves it, and OK opens the
// graph.
TEST_F(LogTreeTest, ExtendedSelectionShowsSavesAndChecksPeriods) {
    HWND main = StartInMode('e');
    drv::pump();  // the start mode's command opens the dialog
    HWND d = g_CurrentDialog;
    EXPECT_EQ(d, g_ExtLogSelection);
    ASSERT_NE(d, nullptr);
    ShowWindow(d, SW_SHOW);
    // The period pickers the dialog makes lie beside the tree and the other controls.
    EXPECT_EQ(OverlappingControls(d), std::vector<std::string>{});
    SavePicture(d, "histview_extended_selection");
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    // Two units and nothing below them: the logs are not read until a unit is clicked.
    ASSERT_EQ(TreeView_GetCount(tree), 2u);
    EXPECT_EQ(PeriodKind, PERIOD_USER);
    // The pickers can be used because the stored period kind is the user's own.
    EXPECT_TRUE(IsWindowEnabled(PeriodPickers[0]));
    // A click on a unit fills it.
    HTREEITEM north = TreeView_GetRoot(tree);
    ASSERT_TRUE(drv::click_tree_item(tree, north));
    drv::pump();
    ASSERT_NE(TreeView_GetChild(tree, north), nullptr);
    HTREEITEM cold = TreeView_GetChild(tree, north);
    // One tick on the log takes its three parameters, which is the count stored with the list and
    // the number of curves in the graph.
    SetTreeItemCheck(tree, cold, 1);
    PropagateTreeCheck(tree, cold);

    // Save the checked parameters as a user list.
    drv::set_field(d, 201, "North room");
    drv::set_field(d, 202, "Cold room curves");
    // Button 5 stores the list under the name and title set just before, so both fields have to be
    // filled first.
    ASSERT_TRUE(drv::click(d, 5));
    ASSERT_EQ(SendDlgItemMessage(d, 101, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(One("SELECT byCnt FROM ZRLIST_ZRLOGLST"), "3");

    // The graph of the checked parameters for the user period.
    ASSERT_TRUE(drv::click(d, IDOK));
    drv::pump();
    ASSERT_NE(ShownGraph(), nullptr);
    // The dialog is hidden, not destroyed, while the graph is shown; cancelling the graph brings
    // it back with its handle still valid.
    EXPECT_FALSE(IsWindowVisible(d));
    // The stored text 2014-02-10 00:00 has to come back as exactly this number of seconds.
    EXPECT_EQ(PeriodStart, 1391990400);
    EXPECT_EQ(ShownGraph()->Curve[2].wCount, 5);
    ASSERT_TRUE(drv::click(main, IDC_GV_CANCEL));
    EXPECT_TRUE(IsWindowVisible(d));

    // From equal to To is refused and both become the present time.
    std::vector<std::string> boxes;
    // Answers the program's message boxes in place of a user and keeps their texts. It stays in
    // force to the end of the test, as it lives as long as the variable.
    zrm::ScopedMessageBoxHandler box([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    ShowPeriodInPickers(1391990400, 1391990400);
    ASSERT_TRUE(drv::click(d, IDOK));
    EXPECT_EQ(boxes, std::vector<std::string>{"To time should be greater than From time"});
    EXPECT_EQ(ShownGraph(), nullptr);
    // The exact present time is not known to the test, so it checks that both ends are equal and
    // later than the refused value.
    EXPECT_EQ(PeriodStart, PeriodEnd);
    EXPECT_GT(PeriodStart, 1391990400);

    // Close keeps the pickers' user period and ends the program.
    ShowPeriodInPickers(1391990400 + 600, 1391990400 + 7200);
    ASSERT_TRUE(drv::click(d, IDCANCEL));
    // 600 seconds after midnight is 00:10 and 7200 seconds is 02:00; the times are stored to the
    // minute.
    EXPECT_EQ(HistviewText("FromTime", ""), "2014-02-10 00:10");
    EXPECT_EQ(HistviewText("ToTime", ""), "2014-02-10 02:00");
    drv::pump();
    EXPECT_FALSE(IsWindow(main));
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
}

// Follows a second-generation log from its rows to the tree, the selection, back into the tree and
// onto paper. Here the log group plays the part of the log number and the probe that of the
// parameter.
TEST_F(LogTreeTest, SecondGenerationUnitsLogsAndProbes) {
    // The address packs its parts into one number: 1 from bit 26, 2 from bit 18 and 3 from bit 10,
    // with the low ten bits zero. The tree shows it as 01.002.003:0000.
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10);
    ZR2LOGDF def{};
    def.uVirAddr = v;
    def.wLogGrp = 1;
    def.u_StmDat.iUSType = 35;
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    def.wLogGrp = 2;  // a second log of the same unit
    // Two definitions with the same address must still give a single unit in the tree.
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    ZR2LOG head{};
    head.uVirAddr = v;
    head.wLogGrp = 1;
    // 11270 is 11 * 1024 + 6, which the log's label shows as 11:006.
    head.wLogDid = 11265 + 5;
    head.byLogType = 1;
    PutWide(head.u_LogStmDat.szSiteName, "North store");
    PutWide(head.u_LogStmDat.szLogGrpName, "Cabinets");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    for (uint16_t p = 1; p <= 2; ++p) {
        // The line starts as a copy of the head, so address, group, device and type match it;
        // without that match it would belong to another log.
        ZR2LOG line = head;
        line.byRecType = 1;
        line.wLogProbe = p;
        line.lDelTime = 1;
        PutWide(line.u_ParStmDat.szParText, p == 1 ? "Air" : "Defrost");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
    }
    // Index 1 has to be set before the tree is filled, as the database is chosen through this
    // global and not by an argument.
    SetDbSelect(1);
    FillSecondGenLogTree(dialog_, nullptr, 1);
    EXPECT_EQ(Texts(nullptr), std::vector<std::string>{"01.002.003:0000, North store"});
    HTREEITEM unit = Nth(nullptr, 0);
    FillSecondGenLogTree(dialog_, unit, 6);
    EXPECT_EQ(Texts(unit), std::vector<std::string>{"  11:006 Cabinets  {001}"});
    HTREEITEM log = Nth(unit, 0);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"01, Air, ", "02, Defrost, "}));
    Check(Nth(log, 1), true);
    EXPECT_EQ(StateOf(log), 2);
    EXPECT_EQ(CollectCheckedParameters(tree_, 1 | 4) & 0xFFFF, 1u);
    EXPECT_EQ(g_CurveSelection[0].v2.uVirAddr, v);
    EXPECT_EQ(+g_CurveSelection[0].wLogNo, 1);
    EXPECT_EQ(+g_CurveSelection[0].iParNo, 2);
    EXPECT_EQ(g_CurveSelection[0].byLogType, 1);
    // The selection checks its probe back in.
    UncheckAllTreeItems(tree_);
    // The list is not cleared here, unlike the boxes: it still holds the probe collected above,
    // and that entry has to find its box again.
    CheckListEntriesInTree(tree_);
    EXPECT_EQ(StateOf(Nth(log, 1)), 2);
    EXPECT_EQ(StateOf(Nth(log, 0)), 1);
    EXPECT_EQ(StateOf(log), 2);

    // Its table, read and queued by the worker while this thread serves its messages.
    ZR2LOG data = head;
    data.byRecType = 1;
    // Probe 2 is the one ticked, so the printed table must take its samples from this row.
    data.wLogProbe = 2;
    data.lStartTime = 1391990400 + 3600;
    data.lDelTime = data.lStartTime + 86400;
    data.u_LogDat.byMaxIdxUsed = 3;
    data.u_LogDat.wLogInterval = 600;
    // With 600 seconds between samples, -3.5 falls on 01:00 and is printed, NO_VALUE on 01:10
    // gives no line, and 2e7 on 01:20 is printed as asterisks.
    const float values[3] = {-3.5f, NO_VALUE, 2e7f};
    std::memcpy(data.u_LogDat.flDataTab, values, sizeof values);
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &data, sizeof data), 0);
    UseCurvePrinter();
    RunMode = 'f';
    // The job list keeps the jobs of earlier tests, so the new one is counted from here.
    const size_t before = zrm::print::jobs().size();
    EXPECT_EQ(PrintLogTables(dialog_, 1391990400, 1391990400 + 86400), 0);
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    std::string text = PdfText(jobs.back().pdf, program_file("zr2.txt"));
    for (const char* want : {"\nCabinets\n", "[01] 01.002.003.0000 Cabinets: Defrost", "2014-02-10 01:00:00 -3.5",
                             "2014-02-10 01:20:00 ********"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find("2014-02-10 01:10:00"), std::string::npos) << "a missing value makes no line";
    RunMode = 'd';
    unsetenv("ZRM_SPOOL_DIR");
    SetDbSelect(0);
}


// Prints twice from the same dialog: first the ticked logs, one table for each, then a saved list
// that joins both logs in one table.
TEST_F(LogTreeTest, TablesOfCheckedLogsPrintedForBothGenerations) {
    UseCurvePrinter();
    HWND main = StartInMode('f');
    // The parameters' own texts, for the legends.
    for (const char* t : {"ZRLOG", "ZRLOG_001", "ZRLOG_002"})
        ASSERT_TRUE(db().exec(std::string("UPDATE ") + t +
                              " SET u_ParStmDat_szParDefText = CONCAT('Own ', iParNo) WHERE lStartTime = 0 AND byRecType = 1"));
    // The dialog opens only now, after the parameter rows have got their own texts.
    drv::pump();
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    // Both units' logs checked: one table each, on pages of their own.
    for (HTREEITEM u = TreeView_GetRoot(tree); u; u = TreeView_GetNextSibling(tree, u)) {
        // A unit has no log item until it is filled, so this comes before the tick.
        FillFirstGenLogTree(d, u, 6);
        HTREEITEM log = TreeView_GetChild(tree, u);
        SetTreeItemCheck(tree, log, 1);
        PropagateTreeCheck(tree, log);
    }
    const size_t before = zrm::print::jobs().size();
    {
        // The handler is set up before OK is pressed, because dialog 7 has to be answered while
        // that click is still being handled. It is dropped at the end of the block.
        drv::OnDialog p(7, [](const drv::OpenedDialog& o) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(o.dialog, 701)));
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(d, IDOK));
    }
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    // One page for each of the two tables, since both are short and neither shares a page.
    EXPECT_EQ(jobs.back().pages.size(), 2u);
    // Fewer than 14 columns fit across the portrait page: the tables go landscape.
    const auto page = PdfPageSize(jobs.back().pdf);
    EXPECT_GT(page.first, page.second) << page.first << " x " << page.second;
    std::string text = PdfText(jobs.back().pdf, program_file("tables.txt"));
    // Each table under its log's name, its legend with the controller, the parameter and its own text.
    for (const char* want : {"Date/Time [01] [02] [03]", "2014-02-10 01:00:00 10.0 20.0 30.0",
                             "2014-02-10 01:04:00 14.0 24.0 34.0", "\nCold roomXYZ\n", "[01] 001:007 CTRL 7 Value 1 Own 1",
                             "[03] 001:007 CTRL 7 Value 3 Own 3", "\nFreezerXYZ\n", "[02] 001:007 CTRL 7 Value 2 Own 2",
                             "Date/Time [01] [02]", "2014-02-10 01:01:00 11.0 21.0"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text.substr(0, 3000);
    // The five samples end at 01:04, so a line for 01:05 would mean reading past the used part of
    // the row.
    EXPECT_EQ(text.find("2014-02-10 01:05:00"), std::string::npos) << "five samples a row";

    // The checked parameters of both logs saved as a user list, and the list printed:
    // one table under the list's name and title, with the legend of every curve.
    drv::set_field(d, 201, "Both");
    drv::set_field(d, 202, "Cold and frozen");
    ASSERT_TRUE(drv::click(d, 5));
    // In this start mode the saved lists appear in box 102, while mode 'e' shows them in 101.
    HWND lists = GetDlgItem(d, 102);
    ASSERT_EQ(SendMessage(lists, LB_GETCOUNT, 0, 0), 1);
    // With a list chosen, the same OK button prints the list and not the ticked logs.
    ASSERT_TRUE(drv::choose(lists, 0));
    {
        drv::OnDialog p(7, [](const drv::OpenedDialog& o) { drv::click(o.dialog, IDOK); });
        ASSERT_TRUE(drv::click(d, IDOK));
    }
    jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 2);
    text = PdfText(jobs.back().pdf, program_file("list.txt"));
    // The curve numbers run on through the list: the three of "Cold room" are 01 to 03 and the two
    // of "Freezer" 04 and 05, so one line reads 10.0 20.0 30.0 10.0 20.0.
    for (const char* want : {"\nBoth , Cold and frozen\n", "[01] 001:007 CTRL 7 Value 1 Own 1", "[03] 001:007 CTRL 7 Value 3 Own 3",
                             "[04] 001:007 CTRL 7 Value 1 Own 1", "[05] 001:007 CTRL 7 Value 2 Own 2",
                             "2014-02-10 01:00:00 10.0 20.0 30.0 10.0 20.0"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text.substr(0, 3000);
    DestroyWindow(d);
    DestroyWindow(main);
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
    unsetenv("ZRM_SPOOL_DIR");
}

// Runs the export from the ticked log to the written file. The export dialog is answered by a
// handler and the file is written by a worker, so the test has to wait before it reads the result.
TEST_F(LogTreeTest, ExportOfTheCheckedLogThroughTheExporter) {
    // The exporter takes the sample times of a gateway's log from the gateway's unit type.
    NETCNF gateway{};
    Put(gateway.szSysAdr, "001:125");
    Put(gateway.szIdCode, "GW NORTH");
    gateway.iUSType = 33;
    // The gateway's row is stored before the export starts, under the same address as the log that
    // is exported.
    ASSERT_EQ(DbInsertC("NETCNF", 0, &gateway, sizeof gateway), 0);
    HWND main = StartInMode('g');
    drv::pump();
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    char text[32] = {};
    GetDlgItemText(d, IDOK, text, sizeof text);
    // The same dialog serves several start modes, and its OK button is named after what it does in
    // this one.
    EXPECT_STREQ(text, "&Export");
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    HTREEITEM north = TreeView_GetRoot(tree);
    FillFirstGenLogTree(d, north, 6);
    HTREEITEM cold = TreeView_GetChild(tree, north);
    SetTreeItemCheck(tree, cold, 1);
    PropagateTreeCheck(tree, cold);
    // Drive letters are looked up as folders below this root, so C:\W140210.csv ends up in
    // drives/c/W140210.csv.
    setenv("ZRM_DRIVE_ROOT", program_file("drives").c_str(), 1);
    // mkdir makes one level at a time, so the root comes before the folder of the drive.
    mkdir(program_file("drives").c_str(), 0700);
    mkdir(program_file("drives/c").c_str(), 0700);
    const std::string file = program_file("drives/c/W140210.csv");
    {
        drv::OnDialog e(IDD_EXPORT, [&](const drv::OpenedDialog& o) {
            char proposed[256] = {};
            GetDlgItemText(o.dialog, 201, proposed, sizeof proposed);
            // The digits of the proposed name are the first day of the period, 2014-02-10, as two
            // digits each for year, month and day.
            EXPECT_STREQ(proposed, "U140210.csv");
            // Another name than the proposed one shows that the file follows the field and not the
            // default.
            drv::set_field(o.dialog, 201, "C:\\W140210.csv");
            drv::click(o.dialog, IDOK);
        });
        ASSERT_TRUE(drv::click(d, IDOK));
    }
    // The exporter's worker enables the dialog again when it is done.
    for (int i = 0; i < 3000 && !IsWindowEnabled(d); ++i) {
        // Messages are served between the waits, so the dialog can react while the worker runs.
        // After 3000 rounds of 10 ms, about half a minute, the loop gives up and the next check
        // fails.
        drv::pump();
        Sleep(10);
    }
    EXPECT_TRUE(IsWindowEnabled(d));
    EXPECT_EQ(ZRMGetExportLOGResult(), kLogExportSucceeded);
    std::ifstream in(file);
    // The stream is read whole and unformatted, so the \r\n line ends can be compared.
    std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file names the checked parameters of the log.
    for (const char* want : {"Cold roomXYZ", "[01] Cold roomXYZ", "Value 1", "Value 3",
                             "Log name,ZRA system addr.,", "Par. type,\r\n", "      Date/Time    ,[01],[02],[03],\r\n",
                             "2014-02-10 01:00:00,10.0,20.0,30.0,\r\n", "2014-02-10 01:04:00,14.0,24.0,34.0,\r\n"})
        EXPECT_NE(csv.find(want), std::string::npos) << want << "\n" << csv;
    // The samples of the row end at 01:04, so the file must have no line for 01:05.
    EXPECT_EQ(csv.find("2014-02-10 01:05:00"), std::string::npos) << csv;
    DestroyWindow(d);
    DestroyWindow(main);
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
    unsetenv("ZRM_DRIVE_ROOT");
}

// A user list of each database is saved under its database, chosen again
// (which switches the dialog to its database and checks its curve) and deleted.
TEST_F(LogTreeTest, UserListsOfEveryDatabaseSavedChosenAndDeleted) {
    // A second-generation unit (database 1) and a system manager (database 2), one log each.
    const uint32_t unit = (1u << 26) | (2u << 18) | (3u << 10), manager = (1u << 26) | (2u << 18) | (4u << 10);
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    // Units left by other tests would also appear in the tree, and the test takes the first root
    // it finds.
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGDF"));
    for (uint32_t v : {unit, manager}) {
        ZR2LOGDF def{};
        def.uVirAddr = v;
        def.wLogGrp = 1;
        // The unit type decides which database shows the address: 35 appears under index 1 and 37
        // under index 2.
        def.u_StmDat.iUSType = v == unit ? 35 : 37;
        ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
        ZR2LOG head{};
        head.uVirAddr = v;
        head.wLogGrp = 1;
        head.wLogDid = v == unit ? 11265 + 5 : 16;
        head.byLogType = 1;
        PutWide(head.u_LogStmDat.szSiteName, v == unit ? "North store" : "Store");
        PutWide(head.u_LogStmDat.szLogGrpName, "Cabinets");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
        ZR2LOG line = head;
        line.byRecType = 1;
        line.wLogProbe = 1;
        line.lDelTime = 1;
        PutWide(line.u_ParStmDat.szParText, "Air");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
    }
    std::vector<std::string> asked;
    // Answers yes to every question, which the deletion below needs, and keeps the texts so that
    // the test can see what was asked.
    zrm::ScopedMessageBoxHandler box([&](const zrm::MessageBoxRequest& r) {
        asked.push_back(r.text);
        return IDYES;
    });
    HWND main = StartInMode('e');
    drv::pump();
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    HWND tree = GetDlgItem(d, IDC_LOGTREE), lists = GetDlgItem(d, 101);
    const struct {
        int database;
        uint32_t address;
        const char* stored;  // mode and database index of the stored list
    } cases[] = {{1, unit, "3,1"}, {2, manager, "4,2"}, {0, 0, "2,0"}};
    // Each round deletes the list it saved, which is why the box holds exactly one entry in every
    // round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        // Box 110 chooses the database and refills the tree, so the root is fetched after it and
        // not kept from the round before.
        ASSERT_TRUE(drv::choose(GetDlgItem(d, 110), c.database));
        HTREEITEM u = TreeView_GetRoot(tree);
        ASSERT_NE(u, nullptr);
        ASSERT_TRUE(drv::click_tree_item(tree, u));
        drv::pump();
        HTREEITEM log = TreeView_GetChild(tree, u);
        ASSERT_NE(log, nullptr);
        SetTreeItemCheck(tree, log, 1);
        PropagateTreeCheck(tree, log);
        const std::string name = "List " + std::to_string(c.database);
        drv::set_field(d, 201, name);
        drv::set_field(d, 202, "Of database " + std::to_string(c.database));
        ASSERT_TRUE(drv::click(d, 5));
        // The stored pair differs for each database; it is what later leads the dialog back to the
        // right one.
        EXPECT_EQ(One("SELECT CONCAT(u_dbMode_byMode, ',', u_dbMode_byDbIdx) FROM ZRLIST_ZRLOGLST WHERE szLogLstName = '" +
                      name + "'"),
                  c.stored);
        ASSERT_EQ(SendMessage(lists, LB_GETCOUNT, 0, 0), 1);

        // Chosen from another database: the list's own comes back with its curve.
        ASSERT_TRUE(drv::choose(GetDlgItem(d, 110), c.database == 0 ? 1 : 0));
        // With no box ticked and no curve listed, the tick and the curve found below can come only
        // from the chosen list.
        UncheckAllTreeItems(tree);
        ClearCurveSelection();
        ASSERT_TRUE(drv::choose(lists, 0));
        EXPECT_EQ(SendDlgItemMessage(d, 110, CB_GETCURSEL, 0, 0), c.database);
        EXPECT_EQ(g_DbSelect, c.database);
        EXPECT_STREQ(g_SelectionTitle, (name + " , Of database " + std::to_string(c.database)).c_str());
        // Address 0 stands for the first generation, whose curves are known by the text of their
        // gateway address and not by a number.
        if (c.address) {
            EXPECT_EQ(g_CurveSelection[0].v2.uVirAddr, c.address);
        } else {
            EXPECT_STREQ(g_CurveSelection[0].szZRASysAdr, "001:125");
        }
        EXPECT_EQ(CountCheckedLogs(tree), 1) << "the list's curves checked in its database's tree";

        // Deleted after the question.
        asked.clear();
        // Button 3 deletes the chosen list after one question, which has to contain the list's
        // name.
        ASSERT_TRUE(drv::click(d, 3));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(name), std::string::npos);
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLIST_ZRLOGLST"), "0");
        EXPECT_EQ(SendMessage(lists, LB_GETCOUNT, 0, 0), 0);
    }
    DestroyWindow(d);
    DestroyWindow(main);
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
    // The last round leaves index 0 already, but the reset keeps the end of the test independent
    // of the order of the cases.
    SetDbSelect(0);
}

// Database index 2: system managers' logs per group and device, the probes
// marked, and the rows that give a checked probe its device and ids.
TEST_F(LogTreeTest, SystemManagerLogsGroupedByGroupAndDevice) {
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10);
    ZR2LOGDF def{};
    def.uVirAddr = v;
    def.u_StmDat.iUSType = 37;
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    // The tree is compared as a whole, so a unit from another test would break the expected texts.
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGDF"));
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    // Stores one row: record type 0 makes a log's head from the text, record type 1 a probe line
    // with its two ids. A type of 0 is what gives the probe its "~" mark in the tree.
    auto add = [&](uint8_t rec, uint16_t group, uint16_t device, uint16_t probe, const char* text, uint16_t cid = 0,
                   uint16_t vid = 0, uint8_t type = 1) {
        ZR2LOG r{};
        r.uVirAddr = v;
        r.byRecType = rec;
        r.wLogGrp = group;
        r.wLogDid = device;
        r.wLogProbe = probe;
        r.wCid = cid;
        r.wVid = vid;
        r.byLogType = type;
        r.lDelTime = rec ? 1 : 0;
        if (rec == 0) {
            PutWide(r.u_LogStmDat.szLogGrpName, text);
            PutWide(r.u_LogStmDat.szSiteName, "Store");
        } else {
            PutWide(r.u_ParStmDat.szParText, text);
        }
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, sizeof r), 0);
    };
    add(0, 1, 16, 0, "Cabinets");
    add(0, 2, 16, 0, "sc617 rack");
    add(1, 1, 16, 1, "Air", 7, 21);
    add(1, 1, 16, 2, "Defrost", 7, 22, 0);
    add(1, 2, 16, 4, "Suction");
    // This line belongs to group 9, which has no head, so it never shows as a log of its own. It
    // shares probe number 4 with the line of "sc617 rack" and differs from it in group, device and
    // ids.
    add(1, 9, 5, 4, "Suction own", 8, 40);
    SetDbSelect(2);
    FillSecondGenLogTree(dialog_, nullptr, 1);
    ASSERT_EQ(Texts(nullptr), std::vector<std::string>{"01.002.003:0000, Store"});
    HTREEITEM unit = Nth(nullptr, 0);
    FillSecondGenLogTree(dialog_, unit, 6);
    EXPECT_EQ(Texts(unit), (std::vector<std::string>{"01.002.003:001 Cabinets  {001}", "01.002.003:002 sc617 rack  {002}"}));
    HTREEITEM cabinets = Nth(unit, 0), rack = Nth(unit, 1);
    EXPECT_EQ(Texts(cabinets), (std::vector<std::string>{"  01, Air, ", "~ 02, Defrost, "}));
    // The rack lists the probe of its own group 2, "Suction", and not "Suction own" of group 9.
    EXPECT_EQ(Texts(rack), (std::vector<std::string>{"  04, Suction, "}));
    Check(Nth(cabinets, 1), true);
    Check(Nth(rack, 0), true);
    ASSERT_EQ(CollectCheckedParameters(tree_, 1 | 4) & 0xFFFF, 2u);
    // Curve 0 is probe 2 of "Cabinets", whose own line supplies everything: group 1, device 16 and
    // the ids 7 and 22 as block type and number.
    const CurveSelection& a = g_CurveSelection[0];
    EXPECT_EQ(+a.iParNo, 2);
    EXPECT_EQ(a.byLogType, 0);
    EXPECT_EQ(+a.wLogNo, 1);
    EXPECT_EQ(a.v2.wLogDid, 16);
    EXPECT_EQ(+a.iBlockType, 7);
    EXPECT_EQ(+a.iBlockNo, 22);
    // A log of a controller word takes group, device and ids from the unit's own row of the probe.
    const CurveSelection& b = g_CurveSelection[1];
    // The first word of the log's name, "sc617", is kept in capitals. Probe 4 was ticked in group
    // 2 on device 16, yet the curve carries group 9, device 5 and the ids 8 and 40.
    EXPECT_STREQ(b.szText50, "SC617");
    EXPECT_EQ(+b.wLogNo, 9);
    EXPECT_EQ(b.v2.wLogDid, 5);
    EXPECT_EQ(+b.iBlockType, 8);
    EXPECT_EQ(+b.iBlockNo, 40);
    UncheckAllTreeItems(tree_);
    // The second curve now names group 9, but it has to find its box again under the rack, which
    // is group 2.
    CheckListEntriesInTree(tree_);
    EXPECT_EQ(StateOf(Nth(cabinets, 1)), 2);
    EXPECT_EQ(StateOf(Nth(cabinets, 0)), 1);
    EXPECT_EQ(StateOf(Nth(rack, 0)), 2);

    // Its table: only the rows of the checked probe's device and ids.
    auto data = [&](uint16_t cid, uint16_t vid, int32_t start, float base) {
        // A row of three samples ten minutes apart for group 1, device 16 and probe 2, so two such
        // rows differ in ids, start and values alone.
        ZR2LOG r{};
        r.uVirAddr = v;
        r.byRecType = 1;
        r.wLogGrp = 1;
        r.wLogDid = 16;
        r.wLogProbe = 2;
        r.wCid = cid;
        r.wVid = vid;
        r.lStartTime = start;
        r.lDelTime = start + 1200;
        r.u_LogDat.byMaxIdxUsed = 3;
        r.u_LogDat.wLogInterval = 600;
        for (int j = 0; j < 3; ++j) r.u_LogDat.flDataTab[j] = base + j;
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, sizeof r), 0);
    };
    // Samples 1.5, 2.5 and 3.5 at 01:00, 01:10 and 01:20; the ids match the ticked probe.
    data(7, 22, 1391990400 + 3600, 1.5f);
    // Same group, device and probe but other ids, and inside the printed period: only the
    // comparison of the ids can keep 50.5 off the page.
    data(9, 99, 1391990400 + 7200, 50.5f);
    // The rack's probe is unticked as well, so the print holds the "Defrost" probe alone.
    UncheckAllTreeItems(tree_);
    Check(Nth(cabinets, 1), true);
    UseCurvePrinter();
    RunMode = 'f';
    const size_t before = zrm::print::jobs().size();
    EXPECT_EQ(PrintLogTables(dialog_, 1391990400, 1391990400 + 86400), 0);
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    const std::string text = PdfText(jobs.back().pdf, program_file("manager.txt"));
    EXPECT_NE(text.find("2014-02-10 01:20:00 3.5"), std::string::npos) << text;
    EXPECT_EQ(text.find("50.5"), std::string::npos) << text;
    RunMode = 'd';
    unsetenv("ZRM_SPOOL_DIR");
    SetDbSelect(0);
}

// A compressed first-generation table goes on in "MS Sans Serif" after its
// first page break; the next table starts in the table font again.
TEST_F(LogTreeTest, ACompressedTableChangesItsFaceAfterAPageBreak) {
    UseCurvePrinter();
    WriteHistviewText("PrintOption", "1");
    // The table font is a fixed-width face here, so that it can be told from "MS Sans Serif" in
    // the finished PDF.
    std::strcpy(g_DefaultFontFace, "Courier New");
    HWND main = StartInMode('f');
    drv::pump();
    // A day of minute samples: far more lines than a page holds.
    for (int r = 0; r < 3; ++r) {
        // Three rows of 100 minute samples that follow each other without a gap: they start at
        // 01:00, 02:40 and 04:20, and the last ends at 06:00.
        ZRLOG d = Row("001:125", 4, 2, 1, 1, 1391990400 + 3600 + r * 6000);
        d.lDelTime = d.lStartTime + 6000;
        d.u_LogDat.byMaxIdxUsed = 100;
        d.u_LogDat.wLogInterval = 60;
        for (int j = 0; j < 100; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(j);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
    HWND d = g_ExtLogSelection;
    ASSERT_NE(d, nullptr);
    HWND tree = GetDlgItem(d, IDC_LOGTREE);
    HTREEITEM u = TreeView_GetRoot(tree);
    FillFirstGenLogTree(d, u, 6);
    HTREEITEM log = TreeView_GetChild(tree, u);
    SetTreeItemCheck(tree, log, 1);
    PropagateTreeCheck(tree, log);
    const size_t before = zrm::print::jobs().size();
    {
        drv::OnDialog p(7, [](const drv::OpenedDialog& o) { drv::click(o.dialog, IDOK); });
        ASSERT_TRUE(drv::click(d, IDOK));
    }
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    // The face changes at a page break, so a table on a single page would prove nothing.
    ASSERT_GE(jobs.back().pages.size(), 2u);
    const std::string fonts = program_file("fonts.txt");
    ASSERT_EQ(std::system(("pdffonts '" + jobs.back().pdf + "' > '" + fonts + "'").c_str()), 0);
    std::ifstream in(fonts);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(list.find("LiberationMono"), std::string::npos) << list;
    EXPECT_NE(list.find("LiberationSans"), std::string::npos) << list;
    // Font and print option are shared with the tests that follow, so both go back to their usual
    // values.
    std::strcpy(g_DefaultFontFace, "MS Sans Serif");
    WriteHistviewText("PrintOption", "0");
    DestroyWindow(d);
    DestroyWindow(main);
    g_MainWindow = nullptr;
    g_CurrentDialog = nullptr;
    RunMode = 'd';
    unsetenv("ZRM_SPOOL_DIR");
}

// Cancel in the progress dialog while the worker reads a long second-generation table.
TEST_F(LogTreeTest, CancelDuringALongTablePrint) {
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10);
    ZR2LOGDF def{};
    def.uVirAddr = v;
    def.wLogGrp = 1;
    def.u_StmDat.iUSType = 35;
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    // Left-over units could come first in the tree, and the test ticks the first log of the first
    // unit.
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGDF"));
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    ZR2LOG head{};
    head.uVirAddr = v;
    head.wLogGrp = 1;
    head.wLogDid = 11265 + 5;
    head.byLogType = 1;
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    ZR2LOG line = head;
    line.byRecType = 1;
    line.wLogProbe = 1;
    line.lDelTime = 1;
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
    // 60 rows of 100 minute samples.
    for (int r = 0; r < 60; ++r) {
        ZR2LOG d = line;
        d.lStartTime = 1391990400 + r * 6000;
        // The last of the 100 samples lies 99 * 60 = 5940 seconds after the first, and the next
        // row starts one minute later, so the 6000 samples run on without a gap.
        d.lDelTime = d.lStartTime + 5940;
        d.u_LogDat.byMaxIdxUsed = 100;
        d.u_LogDat.wLogInterval = 60;
        // The values count on through all rows, so sample 5 of row 2 is 205 and the first line of
        // the table is 0.0.
        for (int j = 0; j < 100; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(r * 100 + j);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, sizeof d), 0);
    }
    SetDbSelect(1);
    FillSecondGenLogTree(dialog_, nullptr, 1);
    HTREEITEM unit = Nth(nullptr, 0);
    FillSecondGenLogTree(dialog_, unit, 6);
    Check(Nth(unit, 0), true);
    UseCurvePrinter();
    RunMode = 'f';
    const size_t before = zrm::print::jobs().size();
    // Starts at a value that is neither the 0 of a finished print nor the 2 of a cancelled one.
    int result = -1;
    {
        // Cancel is pressed once the dialog is up; the worker is reading by then.
        drv::OnDialog progress(IDD_PRINTPROGRESS, [](const drv::OpenedDialog& o) {
            // The message is posted, not sent, so the handler returns first and the dialog takes
            // the Cancel from its own queue.
            PostMessage(o.dialog, WM_COMMAND, IDCANCEL, 0);
        });
        result = PrintLogTables(dialog_, 1391990400, 1391990400 + 60 * 6000);
    }
    // 2 reports the cancelled print; a print that runs to its end gives 0, as in the tests above.
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(g_PrintCancelled);
    auto jobs = zrm::print::jobs();
    // A cancelled print still leaves a job in the list, holding what was written until then.
    ASSERT_EQ(jobs.size(), before + 1);
    const std::string text = PdfText(jobs.back().pdf, program_file("cancelled.txt"));
    // The worker had begun the table; the line it was at is its last.
    EXPECT_NE(text.find("2014-02-10 00:00:00 0.0"), std::string::npos) << text;
    // The second sample is already missing, so the worker stopped at the line it was on and did
    // not finish the row it had read.
    EXPECT_EQ(text.find("2014-02-10 00:01:00"), std::string::npos) << text;
    // The flag stays set after a cancelled print, so it is cleared for the tests that follow.
    g_PrintCancelled = false;
    RunMode = 'd';
    unsetenv("ZRM_SPOOL_DIR");
    SetDbSelect(0);
}
