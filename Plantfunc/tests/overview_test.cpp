// The overview and the new-function dialog on the functions MCDEF holds, and
// the event rows of the program; no gateway is involved.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <fstream>

#include "EVENTLOG.h"
#include "MCDEF.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "PlantfuncTest.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;

// Every test here starts from emptied tables, a freshly started structure server and one known
// user. Message boxes never wait for a person: the handler answers them and keeps their text in
// boxes_. The test bodies then call RunOverview or the logging functions directly and look at what
// the dialogs and tables hold.
class PlantfuncOverview : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // Rows left by an earlier test would change the free numbers and the row counts below, so
        // the tables are emptied before the server starts and opens them.
        for (const char* t : {"NETCNF", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "EVENTLOG", "MCDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the server is started. ZRADir names the program directory, which is
        // where the tests look for the backup file 012_125.MC.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[Install]\r\nZRADir="
                                                << session().program_dir() << "/\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // A result of zero or below is accepted as opened; a positive status stops the set-up and
        // names the table.
        for (const char* t : {"NETCNF", "ZRTBRUG", "EVENTLOG", "MCDEF"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // The lambda captures this fixture, so the handler must not outlive it; TearDown releases
        // it first.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
        // The mode, the editor hook and the memory figures are globals that live on between tests.
        // They are put back here so that no test depends on the one that ran before it.
        LinkPlantfuncResources();
        g_Mode = kModeFull;
        g_EditorHook = nullptr;
        g_Memory = GatewayMemory{};
        ZRTBRUG u{};
        std::strcpy(u.szBrugInit, "SRV");
        // The user is given this one right and the initials SRV, which the event rows are later
        // expected to carry in szBrugInit.
        u.iFktAutTb[kRightMasterControl] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    // Takes the set-up down in reverse: the message box handler goes while boxes_ still exists,
    // and the tables are closed before the server connection is ended and the base class cleans
    // up.
    void TearDown() override {
        handler_.reset();
        g_EditorHook = nullptr;
        g_Mode = kModeFull;
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
};

// Holds what the last editor call was given. Neither this nor g_editorCalls is reset by SetUp, so
// a test that checks the count has to clear it first.
McfEditContext g_context{};
int g_editorCalls = 0;
// Stands in for the function editors through g_EditorHook. It opens no dialog but notes the
// context and inserts a header row with the number and type it was given, as if the user had
// saved. A failed insert gives -1 instead of IDOK.
int CreateFunction(HWND, const McfEditContext& c) {
    g_context = c;
    ++g_editorCalls;
    McfRow r{};
    r.byMCFNo = c.number;
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    b[kRowType] = c.type;
    // Only the five letters are copied; the row was zeroed, so the byte after them ends the name.
    std::memcpy(b + kRowName, "Night", 5);
    return DbInsertC("MCDEF", 0, &r, sizeof r) == 0 ? IDOK : -1;
}

TEST_F(PlantfuncOverview, ListsFunctionsAndCreatesOneOfAnOfferedType) {
    // Numbers 1, 2 and 4 are taken, which leaves 3 as the gap the new function must fill. Type 12
    // has no name in the program and so tests the row of an unknown type.
    Header(1, 0, "Year", kHeaderStarted);
    Header(2, 1, "Cabinets", kHeaderManual | kHeaderConflict);
    Header(4, 12, "Strange", 0);
    g_Memory.total = 64 * 1024;
    // With 3000 of 65536 bytes free, 62536 are used, which is 95.4 percent; the progress bar is
    // expected at 95.
    g_Memory.free = 3000;
    for (int t = 0; t < 9; ++t) g_Memory.limits[t] = 2;
    // One function of type 1 is stored already, so a limit of 1 is used up while the other types
    // still have room for one more.
    g_Memory.limits[1] = 1;
    g_EditorHook = CreateFunction;
    std::vector<std::string> lines, offered, after;
    bool okBefore = true, editUnknown = true;
    int used = -1;
    // Both dialog handlers are registered before RunOverview, because that call does not return
    // until the overview is closed. The chooser runs nested inside the overview's click on
    // IDC_NEW.
    zrm::driver::OnDialog chooser(IDD_NEWMCF, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_TYPELIST);
        offered = Lines(list);
        // Read before a type is chosen: OK has to stay disabled until then.
        okBefore = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        zrm::driver::choose(list, std::string("Day/Night Contr."));
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        lines = Lines(list);
        used = static_cast<int>(SendDlgItemMessage(d.dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));
        // Rows are sorted by type name and '<' comes before the letters, so the unknown type is
        // row 0.
        Choose(list, 0);  // the unknown type
        editUnknown = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        zrm::driver::click(d.dialog, IDC_NEW);
        // The click returns after the chooser and the editor stub are done, so the list can be
        // read again at once.
        after = Lines(list);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    // A row is type, name, three-digit number and three state columns, parted by tabs.
    // kHeaderStarted gives "On", kHeaderManual "Manual" and kHeaderConflict "Error"; a flag that
    // is not set leaves its column empty but keeps the tab.
    EXPECT_EQ(lines, (std::vector<std::string>{"<<unknown type>>\tStrange\t004\t\t\t", "Yearly Schedule\tYear\t001\tOn\t\t",
                                               "ZRC On\tCabinets\t002\t\tManual\tError"}));
    EXPECT_EQ(used, 95);
    EXPECT_FALSE(editUnknown);
    // Type 1 has reached its limit; type 8 (5568 bytes) does not fit the 3000 left.
    EXPECT_EQ(offered, (std::vector<std::string>{"Alarm Limit Dir.", "Alarm limit Off.", "Central Defrost",
                                                 "Day/Night Contr.", "Day/Night ext.", "Peak Shaving",
                                                 "Yearly Schedule"}));
    EXPECT_FALSE(okBefore);
    EXPECT_EQ(g_context.type, 3);
    EXPECT_EQ(g_context.number, 3);  // the lowest free number
    EXPECT_EQ(g_context.viewOnly, 0);
    // The new function's 2236 bytes are taken off the free memory without asking a gateway: 3000
    // becomes 764.
    EXPECT_EQ(g_Memory.free, 3000 - 2236);
    EXPECT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1], "Day/Night Contr.\tNight\t003\t\t\t");
    // Closing in step writes the backup file without the unknown type.
    EXPECT_TRUE(std::ifstream(session().program_dir() + "/012_125.MC").good());
}

// An editor that creates a yearly schedule on the way (as its schedule
// picker does) before it saves its own function.
std::vector<int> g_numbers;
// On its first call it also stores a schedule under the next number and reports it with
// TakeCreatedFunction, so that the open overview counts it. Called with 2 it stores schedule 3 and
// then function 2. Later calls only create their own function. If the overview does not take the
// schedule, the result is -2 and nothing more is saved.
int CreateFunctionWithSchedule(HWND owner, const McfEditContext& c) {
    g_numbers.push_back(c.number);
    if (g_numbers.size() == 1) {
        Header(static_cast<uint8_t>(c.number + 1), 0, "Winter");
        if (!TakeCreatedFunction(static_cast<uint8_t>(c.number + 1))) return -2;
    }
    return CreateFunction(owner, c);
}

// The list's columns as the overview shows them, and a click on a header
// sorting by that column (again: the other way).
TEST_F(PlantfuncOverview, TheListHasItsColumnsAndAHeaderClickSorts) {
    // Two functions share type 3 and their names run against their numbers, so sorting by type,
    // number and name gives three different orders.
    Header(1, 3, "Lights", 0);
    Header(2, 1, "Cabinets", kHeaderStarted);
    Header(3, 3, "Alarms", 0);
    struct Column {
        std::string text;
        int width, format;
        // The defaulted comparison lets whole vectors of columns be compared in one expectation.
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> orders;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_FUNCTIONS);
        // The count comes from the header control, so a column too many or too few also fails the
        // comparison.
        for (int c = 0; c < Header_GetItemCount(ListView_GetHeader(list)); ++c) {
            char text[32] = {};
            LVCOLUMN col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            col.pszText = text;
            col.cchTextMax = sizeof text;
            SendMessage(list, LVM_GETCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
            // The mask keeps only the alignment; other format bits would otherwise upset the
            // comparison.
            columns.push_back({text, col.cx, col.fmt & LVCFMT_JUSTIFYMASK});
        }
        auto names = [&] {
            std::vector<std::string> out;
            // Cuts out the text between the first and the second tab, which is the name.
            for (const std::string& l : Lines(list)) out.push_back(l.substr(l.find('\t') + 1, l.find('\t', l.find('\t') + 1) - l.find('\t') - 1));
            return out;
        };
        orders.push_back(names());
        // Column 2 is clicked twice to see the order turn round; columns 1 and 3 then each start
        // ascending again.
        for (int c : {2, 2, 1, 3}) {
            zrm::driver::click_column(list, c);
            orders.push_back(names());
        }
        // The selection stays with its function through a sort.
        Choose(list, 0);
        // Row 0 is Alarms after the sort by column 3. Sorting by number moves it to row 2, and the
        // selected index must follow; it is stored as text to fit in with the other orders.
        zrm::driver::click_column(list, 2);
        orders.push_back({std::to_string(ListView_GetNextItem(list, -1, LVNI_SELECTED))});
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    EXPECT_EQ(columns, (std::vector<Column>{{"Type", 130, LVCFMT_LEFT}, {"Name", 130, LVCFMT_LEFT},
                                            {"No.", 40, LVCFMT_RIGHT}, {"", 45, LVCFMT_LEFT},
                                            {"", 65, LVCFMT_LEFT}, {"", 65, LVCFMT_LEFT}}));
    ASSERT_EQ(orders.size(), 6u);
    EXPECT_EQ(orders[0], (std::vector<std::string>{"Lights", "Alarms", "Cabinets"}));  // by type name
    EXPECT_EQ(orders[1], (std::vector<std::string>{"Lights", "Cabinets", "Alarms"}));  // by number
    EXPECT_EQ(orders[2], (std::vector<std::string>{"Alarms", "Cabinets", "Lights"}));  // by number, descending
    EXPECT_EQ(orders[3], (std::vector<std::string>{"Alarms", "Cabinets", "Lights"}));  // by name
    // Alarms and Lights have the same empty text in this column and stand in name order, as the
    // click before left them.
    EXPECT_EQ(orders[4], (std::vector<std::string>{"Alarms", "Lights", "Cabinets"}));  // the started one last
    EXPECT_EQ(orders[5], (std::vector<std::string>{"2"}));  // Alarms, number 3, last by number
}

TEST_F(PlantfuncOverview, ASchedulePickedOnTheWayTakesItsNumber) {
    Header(1, 0, "Year");
    g_Memory.total = 64 * 1024;
    // Memory and limits are set wide enough for two functions and a schedule, so only the choice
    // of number is tested.
    g_Memory.free = 30000;
    for (int t = 0; t < 9; ++t) g_Memory.limits[t] = 5;
    g_EditorHook = CreateFunctionWithSchedule;
    // The stub creates its schedule when this list has exactly one entry, so a leftover entry
    // would keep it from doing so.
    g_numbers.clear();
    zrm::driver::OnDialog chooser(IDD_NEWMCF, [&](const OpenedDialog& d) {
        zrm::driver::choose(GetDlgItem(d.dialog, IDC_TYPELIST), std::string("Day/Night Contr."));
        zrm::driver::click(d.dialog, IDOK);
    });
    std::vector<std::string> after;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        // The same chooser handler serves both clicks. The second must see 1, 2 and 3 as taken and
        // hand out 4.
        zrm::driver::click(d.dialog, IDC_NEW);
        zrm::driver::click(d.dialog, IDC_NEW);
        after = Lines(GetDlgItem(d.dialog, IDC_FUNCTIONS));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    EXPECT_EQ(g_numbers, (std::vector<int>{2, 4}));  // 3 is the schedule's
    EXPECT_EQ(after.size(), 4u);
    EXPECT_NE(std::find(after.begin(), after.end(), "Yearly Schedule\tWinter\t003\t\t\t"), after.end());
    EXPECT_TRUE(TakeCreatedFunction(9));  // no overview open: nothing to tell
}

TEST_F(PlantfuncOverview, OutOfStepAndViewOnlyOnlyBrowse) {
    Header(1, 1, "Cabinets", 0);
    g_EditorHook = CreateFunction;
    g_editorCalls = 0;
    // Each pass has one reason to forbid changes: first full rights but out of step, then in step
    // but in view mode. Either one alone must give the editor viewOnly 1.
    for (int mode : {kModeFull, kModeView}) {
        SCOPED_TRACE(mode);
        g_Mode = mode;
        const bool inStep = mode == kModeView;
        char title[200] = {}, edit[40] = {};
        // For the first pass the start values of newShown and newEnabled are the opposite of what
        // is expected, so a handler that never ran would fail.
        bool newShown = false, newEnabled = true, deleteShown = false;
        zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
            GetWindowText(d.dialog, title, sizeof title);
            GetDlgItemText(d.dialog, IDOK, edit, sizeof edit);
            newShown = IsWindowVisible(GetDlgItem(d.dialog, IDC_NEW));
            newEnabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_NEW));
            deleteShown = IsWindowVisible(GetDlgItem(d.dialog, IDC_DELETE));
            Choose(GetDlgItem(d.dialog, IDC_FUNCTIONS), 0);
            // This button opens the editor and leaves the overview open, which is why it still has
            // to be cancelled.
            zrm::driver::click(d.dialog, IDOK);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        RunOverview(nullptr, "012:125", "Gateway 12", inStep);
        if (mode == kModeFull) {
            EXPECT_STREQ(title, "ZRA control functions - ZRM Net config. not up to date");
            EXPECT_STREQ(edit, "&Browse");
            EXPECT_FALSE(newEnabled);
            EXPECT_TRUE(newShown);
            // Out of step nothing is written on closing.
            EXPECT_FALSE(std::ifstream(session().program_dir() + "/012_125.MC").good());
        } else {
            // The caption turns to "&Browse" only when out of step; in view mode it stays,
            // although the editor may only show.
            EXPECT_STREQ(edit, "&Edit");
            EXPECT_FALSE(newShown);
            EXPECT_FALSE(deleteShown);
        }
        EXPECT_EQ(g_context.viewOnly, 1);
    }
    EXPECT_EQ(g_editorCalls, 2);
}

TEST_F(PlantfuncOverview, EventRowsStayWithinTheirText) {
    // The gateway row supplies the name that follows the address in the first line of each event.
    NETCNF gw{};
    std::strcpy(gw.szSysAdr, "012:125");
    std::strcpy(gw.szIdCode, "Gateway 12");
    gw.iUSType = 33;
    ASSERT_EQ(DbInsertC("NETCNF", 0, &gw, sizeof gw), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("Function " + std::to_string(100 + i));  // 12 characters
    ASSERT_TRUE(LogMcfEvent("012:125", names, 1123));
    const auto rows = db().rows("SELECT szEventTxt, byEventType, szBrugInit FROM EVENTLOG");
    // Forty names of 12 characters are 480 characters, more than the 300 a row may hold, so the
    // text has to be split.
    ASSERT_GT(rows.size(), 1u);
    size_t listed = 0;
    for (const auto& r : rows) {
        EXPECT_LE(r[0].size(), 300u);
        EXPECT_EQ(r[0].rfind("012:125 Gateway 12\n", 0), 0u) << r[0];
        // The closing words are 15 characters long and must end every row, not just the last.
        EXPECT_EQ(r[0].substr(r[0].size() - 15), " is/are deleted");
        EXPECT_EQ(r[1], "16");
        EXPECT_EQ(r[2], "SRV");
        // Counts the names over all rows. A total of 40 shows that none was lost, repeated or cut
        // inside the searched word where one row ends and the next begins.
        for (size_t at = 0; (at = r[0].find("Function ", at)) != std::string::npos; ++at) ++listed;
    }
    EXPECT_EQ(listed, 40u);
}

TEST_F(PlantfuncOverview, EventLinesRowsEachRepeatTheFirstLine) {
    NETCNF gw{};
    std::strcpy(gw.szSysAdr, "012:125");
    std::strcpy(gw.szIdCode, "Gateway 12");
    gw.iUSType = 33;
    ASSERT_EQ(DbInsertC("NETCNF", 0, &gw, sizeof gw), 0);
    std::vector<std::string> lines = {"Function 7 Cabinets on:"};
    // Thirty lines of 19 characters make 570, so one row cannot hold them.
    for (int i = 0; i < 30; ++i) lines.push_back("Setting " + std::to_string(100 + i) + " changed");  // 19 characters
    ASSERT_TRUE(LogMcfLines("012:125", lines));
    const auto rows = db().rows("SELECT szEventTxt FROM EVENTLOG");
    ASSERT_GT(rows.size(), 1u);
    size_t listed = 0;
    for (const auto& r : rows) {
        EXPECT_LE(r[0].size(), 300u);
        // Every row repeats the gateway line and the first given line, and goes on with the start
        // of a setting line, so each can be read by itself.
        EXPECT_EQ(r[0].rfind("012:125 Gateway 12\nFunction 7 Cabinets on:\nSetting ", 0), 0u) << r[0];
        for (size_t at = 0; (at = r[0].find("Setting ", at)) != std::string::npos; ++at) ++listed;
    }
    EXPECT_EQ(listed, 30u);
}

TEST_F(PlantfuncOverview, HistoryOpensTheSelectedOptimisersHistory) {
    Header(5, 8, "Po", kHeaderStarted);
    // Two settings rows are stored, in slots 3 and 4, with the same controller in both.
    for (uint8_t slot : {3, 4}) {
        McfRow r = RefRow(5, kSlotSettings, slot, 1);
        r.byContent[0] = 1;
        r.byContent[2] = 7;  // node 7, section A, 0 minutes
        ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
    }
    g_Memory.total = 64 * 1024;
    g_Memory.free = 32 * 1024;
    std::string number;
    zrm::driver::OnDialog history(163, [&](const OpenedDialog& d) {
        char t[16] = {};
        // The history dialog shows the function's number in this field, which tells that it was
        // opened for the selected row.
        GetDlgItemText(d.dialog, 54, t, sizeof t);
        number = t;
        zrm::driver::click(d.dialog, IDOK);
    });
    bool enabled = false;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, IDC_FUNCTIONS), 0);
        enabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_HISTORY));
        zrm::driver::click(d.dialog, IDC_HISTORY);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOverview(nullptr, "012:125", "Gateway 12", true);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(number, "5");
}

}  // namespace
