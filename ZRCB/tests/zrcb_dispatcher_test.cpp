// The program driven through its dialogs: against the real field-bus
// dispatcher with the first-generation line-driver stand-in playing the
// controllers, and against a dispatcher played by this test where a case
// needs scripted answers (refused lists, write statuses, no dispatcher) or
// where the plant pictures wait for the result of start mode 6.
#include "ZrcbProgramTest.h"

namespace {

using namespace zrcbtest;

// The program runs from the unit list through the groups to the parameter view, each dialog played
// by its own handler. The handlers nest: the view opens from the groups and the groups from the
// list, so each one collects what it sees in locals that are checked after RunZrcb has returned.
TEST_F(ZrcbProgram, PicksAUnitOpensItsGroupsAndReadsSixHundredParametersThroughTheDispatcher) {
    // With the network set here the list opens without the network choice. Of the four units two
    // are listed: 013:001 belongs to another network and 012:125 is a gateway, type 33.
    Tesk("[Connection]\r\nNetwork=012\r\n");
    Unit("012:001", 32, "Cabinet 1", "DES-600");
    Unit("012:002", 32, "Cabinet 2", "DES-600");
    Unit("012:125", 33, "Gateway 12", "");
    Unit("013:001", 32, "Cabinet 13", "DES-600");
    SixHundred("DES-600");
    User(1, {kRightAlarms, kRightLogs});
    StartDispatcher();

    std::vector<std::string> units, groups, measurements;
    int settings = 0, registered = 0;
    bool viewed = false, functions = false;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        // 600 rows in two lists of 512 and 88, every value read from the unit.
        EXPECT_TRUE(PumpUntil([] { return g_View.rows == 600 && Received(0, 600) == 600; }, 60000))
            << Received(0, 600) << " of " << g_View.rows;
        // 600 rows do not fit into one list of 512, so a second one carries the remaining 88.
        EXPECT_EQ(g_Reading.lists, 2);
        EXPECT_EQ(g_Reading.slots[0].count, 512);
        EXPECT_EQ(g_Reading.slots[1].count, 88);
        measurements = Lines(GetDlgItem(d.dialog, IDC_LIST));
        settings = static_cast<int>(Lines(GetDlgItem(d.dialog, IDC_LIST2)).size());
        viewed = true;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog groupsDlg(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
        // Set first, because the loop in the unit list's handler presses OK again until it sees
        // this flag.
        functions = true;
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        groups = Lines(list);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_LOGS)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_ALARMS)));
        char unit[64] = {};
        GetDlgItemText(d.dialog, IDC_UNITTEXT, unit, sizeof unit);
        EXPECT_STREQ(unit, "012:002  Cabinet 2");
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, Pictures() + "/zrcb_functions.png"));
        zrm::driver::choose(list, 1);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog unitList(IDD_UNITLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        EXPECT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 2; }));
        units = Lines(list);
        // Read while the program is running: its row in ZRTAPPL is there now and must be gone
        // after the end.
        registered = std::atoi(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ZRCB'").c_str());
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, Pictures() + "/zrcb_unit_list.png"));
        zrm::driver::choose(list, 1);
        // The dispatcher of this build refuses network connections; the list then
        // takes the network as connected when OK is pressed again.
        for (DWORD start = GetTickCount(); !functions && GetTickCount() - start < 20000;) {
            // OK is pressed about every 500 ms until the groups have opened, for 20 seconds at
            // most. The unsigned difference of the tick counts stays right when the counter wraps.
            zrm::driver::click(d.dialog, IDOK);
            PumpUntil([&] { return functions; }, 500);
        }
        // The list is hidden while the groups are open. Waiting for it to be visible again makes
        // sure that the inner dialogs have closed before the list is cancelled.
        EXPECT_TRUE(PumpUntil([&] { return viewed && IsWindowVisible(d.dialog); }, 90000));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunZrcb(nullptr, "0");

    EXPECT_EQ(units, (std::vector<std::string>{"012:001   Cabinet 1          08412345  V1.02",
                                               "012:002   Cabinet 2          08412345  V1.02"}));
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn = 'ZRCB'"), "0");
    // The level-1 user sees neither the level-5 group nor the unused one.
    EXPECT_EQ(groups, (std::vector<std::string>{"Alarms", "Thermostat"}));
    ASSERT_EQ(measurements.size(), 540u);
    // The 540 measurements and 60 settings add up to the 600 rows.
    EXPECT_EQ(settings, 60);
    EXPECT_EQ(measurements[0].substr(0, 28), "Parameter 001               ");
    // A line is 27 columns of name and 10 of value, 37 in all.
    EXPECT_EQ(measurements[0].size(), 37u);
    // Every parameter was asked of unit 012:002 (12 * 128 + 2).
    const auto triples = ReadTriples(12 * 128 + 2);
    EXPECT_EQ(triples.size(), 600u);
    // Block 3 number 199 is the last row: with 200 numbers to a block it is 2 * 200 + 199 = 599.
    EXPECT_TRUE(triples.count({3, 199, 1}));
}

// One setting is changed by a start in mode 6, and both ends are checked: the bytes of the write
// to the unit and the result record for the starter. On the way the input limit is exceeded once
// to see the message and the correction.
TEST_F(ZrcbProgram, ModeSixChangesOneParameterAndAnswersTheResult) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    ZRCDES row = Row("DES-A", 4, 1, 5, 7, 250, 1, "Cut in", "Thermostat");
    row.Min.flVal = -10;
    row.Max.flVal = 40;
    Description(row);
    User(2, {});
    StartPeer();
    auto passwords = TypePasswords();
    bool hidden = false;
    std::string shown, cut;
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        // Taken while the change dialog is open, since in this mode the main window stays out of
        // sight.
        hidden = !IsWindowVisible(g_MainWindow);
        char b[32] = {};
        GetDlgItemText(d.dialog, IDC_NEWVALUE, b, sizeof b);
        shown = b;
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "55");  // beyond the maximum: told and cut back
        // 55 exceeds the maximum of 40, so after the message the last digit is taken away and 5
        // remains, which lies within -10 to 40.
        GetDlgItemText(d.dialog, IDC_NEWVALUE, b, sizeof b);
        cut = b;
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "20.5");
        zrm::driver::click(d.dialog, IDOK);
    });
    // The value on the command line has leading blanks; the dialog shows it without them.
    EXPECT_EQ(RunZrcb(nullptr, "6,012:002,0,0,1,5,7,  12.5"), 0);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(shown, "12.5");
    // The limits in the message have one decimal, as many as the row's fDec.
    EXPECT_EQ(boxes_, std::vector<std::string>{"Input must be in the range -10.0 - 40.0"});
    EXPECT_EQ(cut, "5");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL"), "0");
    ASSERT_EQ(g_peer.writes.size(), 1u);
    const std::vector<uint8_t>& w = g_peer.writes[0];
    EXPECT_EQ(w[0], 1);
    // The address in the write is a run of digits without separators: 00, then 012 for the network
    // and 002 for the unit.
    EXPECT_EQ(std::string(w.begin() + 3, w.begin() + 11), "00012002");
    EXPECT_EQ(w[12], 1);
    EXPECT_EQ(w[16], 250);
    float f;
    std::memcpy(&f, &w[25], 4);
    // 20.5 has an exact binary form, so a plain comparison is enough; a value such as 12.6 would
    // need the tolerant one.
    EXPECT_EQ(f, 20.5f);
    ASSERT_EQ(g_peer.results, 1);
    ParameterChangeResult r;
    std::memcpy(&r, g_peer.result.data(), sizeof r);
    EXPECT_STREQ(r.szDesId, "DES-A");
    EXPECT_EQ(r.network, 12);
    EXPECT_EQ(r.node, 2);
    EXPECT_EQ(r.blockType, 1);
    EXPECT_EQ(r.blockNo, 5);
    EXPECT_EQ(r.parNo, 7);
    // The group is not on the command line. It comes from the description row that the lookup
    // found.
    EXPECT_EQ(r.iGrp, 4);
    EXPECT_STREQ(r.newValue, "20.5");
    EXPECT_EQ(prompts_, 1);
}

// Each case breaks one condition of a change in mode 6 and states how far the run may get: whether
// the dialog opens, whether a write is sent and which message appears. Whatever the reason, the
// starter must get one result with an empty value.
TEST_F(ZrcbProgram, ModeSixRefusesWithoutTheRightAndEndsWithoutADispatcher) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Description(Row("DES-A", 4, 1, 5, 7, 250, 1, "Cut in", "Thermostat"));
    // The last number before the name marks a parameter as settable. It is 0 here, so the start
    // for parameter 9 must end without a dialog.
    Description(Row("DES-A", 4, 1, 5, 9, 250, 0, "Measured", "Thermostat"));
    StartPeer();
    auto passwords = TypePasswords();
    int dialogs = 0;
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        ++dialogs;
        zrm::driver::click(d.dialog, IDOK);
    });
    // Of these fields, rights, signedOn, fieldbus and status set up the run, and dialogs, writes
    // and boxes are the outcome expected. status is the peer's answer to a write.
    struct Case {
        const char* what;
        std::vector<int> rights;
        bool signedOn, fieldbus;
        const char* line;
        UINT status;
        int dialogs, writes;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"barred by right 76", {kRightBarChanges}, true, true, "6,012:002,0,0,1,5,7,1.0", FB_ACCEPTED, 0, 0,
         {"No authorization to this ZRC"}},
        {"nobody signed on", {}, false, true, "6,012:002,0,0,1,5,7,1.0", FB_ACCEPTED, 0, 0,
         {"No authorization to this ZRC"}},
        {"no such parameter", {}, true, true, "6,012:002,0,0,1,5,8,1.0", FB_ACCEPTED, 0, 0, {}},
        {"not settable", {}, true, true, "6,012:002,0,0,1,5,9,1.0", FB_ACCEPTED, 0, 0, {}},
        // The wrong area password first: a right one is not asked again for a while.
        {"area password refused", {}, true, true, "6,012:002,0,0,1,5,7,1.0", FB_ACCEPTED, 1, 0, {}},
        {"refused by the unit", {}, true, true, "6,012:002,0,0,1,5,7,1.0", 11111, 1, 1, {"Error in authorization"}},
        {"no dispatcher", {}, true, false, "6,012:002,0,0,1,5,7,1.0", FB_ACCEPTED, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user and the rights of the case before are removed, so the case with nobody signed
        // on really has no user row.
        db().exec("DELETE FROM ZRTBRUG");
        db().exec("DELETE FROM ZRTBRUG_iFktAutTb");
        if (c.signedOn) User(2, c.rights);
        g_peer = Peer{};
        g_peer.fieldbus = c.fieldbus;
        g_peer.writeStatus = c.status;
        // The label decides which password is typed. Rewording it in the table without changing
        // this comparison would send the right password and turn the refusal into a write.
        typed_ = std::string(c.what) == "area password refused" ? "WRONG1" : "GATE01";
        // The case without a dispatcher runs into the time limit, so it is cut to 300 ms; the 30
        // seconds are put back after the loop.
        g_Mode6TimeoutMs = 300;
        boxes_.clear();
        dialogs = 0;
        RunZrcb(nullptr, c.line);
        // A refused area password still counts one dialog and no write, because the password is
        // asked after the new value has been confirmed. A refusal by the unit counts one of each,
        // as the status follows the write.
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(static_cast<int>(g_peer.writes.size()), c.writes);
        EXPECT_EQ(boxes_, c.boxes);
        // The caller always hears the result: nothing changed.
        ASSERT_EQ(g_peer.results, 1);
        EXPECT_EQ(g_peer.result[24], 0);
    }
    g_Mode6TimeoutMs = 30000;
}

TEST_F(ZrcbProgram, ARefusedListShowsItsRowsAsRefusedAndAFailedListEndsTheView) {
    SixHundred("DES-600");
    User(1, {});
    StartPeer();
    CurrentUnit("DES-600");
    // The answers are used in the order of the lists: 0 refuses the first, rows 0 to 511, and
    // FB_ACCEPTED lets the second run, rows 512 to 599.
    g_peer.listAnswers = {0, FB_ACCEPTED};
    auto deliver = [&](HWND to, int bt, int bn, int pn, const char* text) { return Deliver(to, bt, bn, pn, text); };
    std::vector<std::string> lines;
    GlobalStructHandle unknown = 0;
    int rounds = 0;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        // Counts how often the view opens. The failure of a list must close it by itself; if it
        // were opened again, the other branch cancels it and the check for one round fails.
        ++rounds;
        ASSERT_TRUE(PumpUntil([] { return g_peer.lists.size() == 2; }));
        if (rounds == 1) {
            // The first list was refused: its rows say so though the second runs.
            ASSERT_TRUE(PumpUntil([] { return std::strcmp(g_View.table[0].valueText, "Refused") == 0; }, 5000));
            // Refused rows count as received, so the view does not wait for values that will not
            // come.
            EXPECT_EQ(Received(0, 512), 512);
            // This text must appear as nine asterisks and not as a number.
            deliver(d.dialog, 3, 199, 1, "    -1.$");    // row 599, in the second list
            deliver(d.dialog, 3, 101, 1, "   21.5");     // row 501 of the first list
            unknown = deliver(d.dialog, 7, 7, 7, "  1.0");  // no such row
            // The comparison is limited to the nine characters of the value column.
            PumpUntil([] { return std::strncmp(g_View.table[599].valueText, "*********", 9) == 0; }, 5000);
            lines = Lines(GetDlgItem(d.dialog, IDC_LIST));
            // A running list that fails ends the view with its message.
            const GlobalStructHandle n = ZRGlobalAddStructC("notice", 7);
            // The test posts the notice in the dispatcher's place, with 301 as the status that
            // makes the running list fail.
            PostMsgLong(d.dialog, WM_SVC_NOTIFY, 0, SvcHalves(n, 301));
            EXPECT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
        } else {
            zrm::driver::click(d.dialog, IDCANCEL);
        }
    });
    OpenGroups({1});
    ASSERT_EQ(rounds, 1);
    EXPECT_EQ(g_View.table, nullptr);  // freed with the dialog
    ASSERT_EQ(lines.size(), 540u);
    EXPECT_EQ(lines[0], "Parameter 001                 Refused");
    EXPECT_EQ(lines[450], "Parameter 501                    21.5");
    EXPECT_EQ(lines.back(), "Parameter 599               *********");
    EXPECT_NE(ZRGlobalGetStructC(unknown, nullptr, 0), 0);  // deleted unread
    EXPECT_EQ(g_peer.stops, 2);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Communication error"});
}

// The two views are played by a small program that logs its arguments, the answers it gets and its
// end. The groups dialog must hide while a view runs and come back after it, and the settings for
// the alarm view must be in the INI files.
TEST_F(ZrcbProgram, LogsAndAlarmsStartTheirViewsWhichHandControlBack) {
    // The views by their default names in the program folder.
    const std::string peer = std::string(ZRM_TEST_TESTS_DIR) + "/zrcb_launch_peer";
    for (const char* name : {"HISTVIEW.EXE", "ALVIEW.EXE"}) ASSERT_EQ(symlink(peer.c_str(), program_file(name).c_str()), 0);
    Description(Row("DES-A", 1, 1, 1, 1, 250, 0, "Temp", "Thermostat"));
    User(1, {kRightAlarms, kRightLogs});
    // No unit list runs here, so the fields that it would have filled are set by hand: address,
    // name, description and the two address parts for the INI entries.
    std::memset(&g_Unit, 0, sizeof g_Unit);
    Put(g_Unit.szSysAdr, "012:002");
    Put(g_Unit.szIdCode, "Cabinet 2");
    Put(g_Unit.szDesId, "DES-A");
    Put(g_Unit.DomainAdr, "01");
    Put(g_Unit.SubNetAdr, "002");
    g_Unit.iUSType = 32;
    ASSERT_TRUE(RegisterZrcbClasses(nullptr));
    ASSERT_NE(CreateZrcbMainWindow(nullptr), nullptr);
    const std::string log = program_file("launch_peer.log");
    // Counts the views that have ended by reading the whole log again; the peer writes it from its
    // own process, so the file is the place to see the progress.
    auto ends = [&] {
        std::ifstream in(log);
        int n = 0;
        for (std::string l; std::getline(in, l);) n += l == "end 1";
        return n;
    };
    bool enabled = true;
    zrm::driver::OnDialog groups(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
        // The handler serves both openings of the dialog. The start mode tells them apart: the
        // first time both buttons are pressed, the second time the state of the Alarms button is
        // just read.
        if (g_Start.mode == kModeAlarmUnit) {
            enabled = IsWindowEnabled(GetDlgItem(d.dialog, IDC_ALARMS));
        } else {
            int k = 0;
            for (int button : {static_cast<int>(IDC_LOGS), static_cast<int>(IDC_ALARMS)}) {
                ++k;
                zrm::driver::click(d.dialog, button);
                EXPECT_FALSE(IsWindowVisible(d.dialog));  // hidden while the view runs
                // After the first button one end must be in the log and after the second two, so k
                // is both the number of the button and the count to wait for.
                EXPECT_TRUE(PumpUntil([&] { return ends() == k && IsWindowVisible(d.dialog); }));
            }
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_FUNCTIONS), g_MainWindow, ZRCB001CmdZRCCtrlProc, 0);
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The second search of each view finds no answer: the program answers once per start.
    EXPECT_EQ(lines, (std::vector<std::string>{"args 5|012:002|1|2", "answers 1", "end 1", "args 1|012:002|Cabinet|2",
                                                "answers 1", "end 1"}));
    char b[128] = {};
    GetPrivateProfileString("KritAlarmService", "SysAdr", "", b, sizeof b, program_file("ALVIEW.INI").c_str());
    EXPECT_STREQ(b, "012:002");
    GetPrivateProfileString("KritAlarmService", "IdCodeSubnet", "", b, sizeof b, program_file("ALVIEW.INI").c_str());
    // The entry takes the subnet part of the address, 002, and not the unit's name.
    EXPECT_STREQ(b, "002");
    GetPrivateProfileString("ALARM_LIST_CONFIG", "DISABLE_ALARM", "", b, sizeof b, TeskIniFile());
    EXPECT_STREQ(b, "1");
    GetPrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", "", b, sizeof b, TeskIniFile());
    EXPECT_STREQ(b, "ALVIEW.EXE 1 012:002 Cabinet 2");  // INI values lose their trailing blanks
    // Opened from the alarm list (start mode 7), the groups offer no Alarms button.
    g_Start.mode = kModeAlarmUnit;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_FUNCTIONS), g_MainWindow, ZRCB001CmdZRCCtrlProc, 0);
    // enabled starts as true, so a false here also proves that the handler was called the second
    // time.
    EXPECT_FALSE(enabled);
    DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
}

TEST_F(ZrcbProgram, ADirectUnitStartOpensTheGroupsAtOnceAndEndsThroughTheDispatcher) {
    Unit("012:001", 32, "Cabinet 1", "DES-A");
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Description(Row("DES-A", 1, 1, 1, 1, 250, 0, "Temp", "Thermostat"));
    User(1, {kRightAlarms});
    StartPeer();
    // Both flags start with the opposite of what is expected, so a dialog that does not open
    // cannot pass the test.
    bool listHidden = false, alarms = true;
    std::string unit;
    zrm::driver::OnDialog groups(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
        HWND list = zrm::driver::find_dialog(IDD_UNITLIST);
        // The unit list must exist behind the groups but be invisible, and so must the main
        // window.
        listHidden = list && !IsWindowVisible(list) && !IsWindowVisible(g_MainWindow);
        alarms = IsWindowEnabled(GetDlgItem(d.dialog, IDC_ALARMS));
        char b[64] = {};
        GetDlgItemText(d.dialog, IDC_UNITTEXT, b, sizeof b);
        unit = b;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunZrcb(nullptr, "7,012:002,00,000,ALARMLIST");
    EXPECT_TRUE(listHidden);
    // The user has the right to the alarms; the button is off because of start mode 7.
    EXPECT_FALSE(alarms);
    EXPECT_EQ(unit, "012:002  Cabinet 2");
    // Connected to the unit's network and released again, with the unit's type.
    const std::string record("00\0" "012\0" "002\0", 11);
    // The record is three strings with their end marks, 3 + 4 + 4 = 11 bytes. The length is given
    // because the string would otherwise stop at the first zero, and the literals are split so
    // that a zero escape does not swallow the digits after it. 118 connects and 119 releases, with
    // the same record.
    EXPECT_EQ(g_peer.connects, (std::vector<std::string>{"118 " + record, "119 " + record}));
    EXPECT_EQ(g_peer.connectTypes, (std::vector<int>{32, 32}));
    // The end of the conversation and the end for the starter, both to the dispatcher here.
    EXPECT_EQ(g_peer.ends, 2);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL"), "0");
}

// No dispatcher answers (no line set up): the unit list still closes by its
// Close button, by Escape and by the system menu's Close (Alt+F4).
HWND g_stuckList = nullptr;
// Set by the timer when it had to end the list, which means that the way of closing under test did
// not work.
bool g_forced = false;
// The timer belongs to no window, so it is stopped by its id, and first of all, to make it fire
// once. By then the list has normally closed, hence the checks before EndDialog.
void CALLBACK ForceEnd(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (g_stuckList && IsWindow(g_stuckList)) {
        g_forced = true;
        EndDialog(g_stuckList, 0);
    }
}

TEST_F(ZrcbProgram, TheUnitListClosesWhileNoDispatcherAnswers) {
    Unit("012:001", 32, "Cabinet 1", "DES-A");
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Tesk("[Connection]\r\nNetwork=012\r\n");
    StartPeer();
    // The peer window exists but gives no field-bus answers, so a list that waited for one before
    // closing would stay open.
    g_peer.fieldbus = false;
    // The ways are functions on the dialog, so the same run can be repeated for each. Escape needs
    // the focus in the list first, as the key goes to the focused window.
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Close", [](HWND d) { zrm::driver::click(d, IDCANCEL); }},
        {"Escape", [](HWND d) {
             zrm::driver::focus(GetDlgItem(d, IDC_LIST));
             zrm::driver::key(VK_ESCAPE);
         }},
        {"Alt+F4", [](HWND d) { zrm::driver::system_command(d, SC_CLOSE); }},
    };
    for (const auto& [what, close] : ways) {
        SCOPED_TRACE(what);
        g_forced = false;
        bool opened = false;
        zrm::driver::OnDialog list(IDD_UNITLIST, [&](const OpenedDialog& d) {
            opened = true;
            g_stuckList = d.dialog;
            // Closing is tried as soon as the list has opened, while the program is still without
            // an answer.
            close(d.dialog);
            // Should the list stay open, the test ends it after a while.
            SetTimer(nullptr, 0, 3000, ForceEnd);
        });
        RunZrcb(nullptr, "0");
        EXPECT_TRUE(opened);
        EXPECT_FALSE(g_forced) << "the list stayed open";
        // Cleared so that a timer still pending finds no window to end before the next list has
        // opened.
        g_stuckList = nullptr;
    }
}

// The choice is offered because TESK.INI names a last network but no fixed one. The gateways
// supply the names in the choice, while the unit list shows the types 31 and 32 of the chosen
// network and leaves the gateway out.
TEST_F(ZrcbProgram, TheNetworkChoiceFillsTheListWithTheChosenNetwork) {
    Unit("012:001", 32, "Cabinet 1", "DES-A");
    Unit("012:125", 33, "Gateway 12", "");
    Unit("013:001", 32, "Cabinet 13", "DES-A");
    Unit("013:002", 31, "ZRC47 13", "DES-A");
    Unit("013:125", 33, "Gateway 13", "");
    Tesk("[Connection]\r\nLastNetwork=013\r\n");
    StartPeer();
    std::vector<std::string> networks, units;
    bool okAtOnce = false;
    zrm::driver::OnDialog choice(IDD_NETWORKCHOICE, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        networks = Lines(list);
        // The last network is chosen already.
        okAtOnce = SendMessage(list, LB_GETCURSEL, 0, 0) == 1 && IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        // OK is pressed without selecting a line, so the units of 013 appear just because the last
        // network was preselected.
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog unitList(IDD_UNITLIST, [&](const OpenedDialog& d) {
        // No network in TESK.INI [Connection] Network: the choice is offered at once.
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        EXPECT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 2; }));
        units = Lines(list);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunZrcb(nullptr, "0");
    EXPECT_EQ(networks, (std::vector<std::string>{" 012    Gateway 12", " 013    Gateway 13"}));
    EXPECT_TRUE(okAtOnce);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].substr(0, 7), "013:001");
    EXPECT_EQ(units[1].substr(0, 7), "013:002");
    EXPECT_EQ(g_peer.ends, 1);
}

// Two views are opened one after the other, first the alarm group and then Thermostat. The first
// shows how lines come and go with the alarm numbers, the second that switching the text mode
// renames the lines without touching the running reading.
TEST_F(ZrcbProgram, TheAlarmGroupListsActiveAlarmsAndTheTextModeSwitchKeepsReading) {
    Description(Row("DES-A", 0, 9, 1, 1, 0, 1, "High temperature", "Alarms"));
    Description(Row("DES-A", 0, 9, 2, 1, 0, 1, "Low temperature", "Alarms"));
    Description(Row("DES-A", 0, 9, 3, 1, 0, 1, "Sensor error", "Alarms"));
    ZRCDES temp = Row("DES-A", 1, 1, 1, 1, 250, 0, "Air temperature", "Thermostat");
    Put(temp.szParDefText, "Cabinet air");
    Description(temp);
    Description(Row("DES-A", 1, 1, 2, 1, 250, 0, "Evaporator", "Thermostat"));  // no user text
    User(1, {});
    StartPeer();
    CurrentUnit("DES-A");
    // An alarm is delivered with a number in place of a value text. A number other than 0 is shown
    // in the line; 0 means that the alarm is not active.
    auto deliver = [&](HWND to, int bt, int bn, int16_t number) { Deliver(to, bt, bn, 1, "", true, number); };
    std::vector<std::vector<std::string>> alarms;
    int position = -1;
    std::vector<std::string> defaultNames, customNames;
    int stopsBefore = -1, stopsAfter = -1;
    zrm::driver::OnDialog alarmView(IDD_ALARMVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST2);
        ASSERT_TRUE(PumpUntil([] { return !g_peer.lists.empty(); }));
        deliver(d.dialog, 9, 1, 1);
        deliver(d.dialog, 9, 2, 2);
        deliver(d.dialog, 9, 3, 0);
        // Three alarms were delivered, but the third has the number 0, so two lines are expected.
        PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 2; }, 5000);
        alarms.push_back(Lines(list));
        // The bar counts the rows that have answered, active or not, and so reaches 3 with two
        // lines in the list.
        position = static_cast<int>(SendDlgItemMessage(d.dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));
        deliver(d.dialog, 9, 1, 0);  // gone: the line below moves up
        deliver(d.dialog, 9, 2, 3);
        // The whole list is compared, so the wait ends when both deliveries have worked: the first
        // line gone and the number of the other changed from 2 to 3.
        PumpUntil([&] { return Lines(list) == std::vector<std::string>{"Low temperature                        3"}; }, 5000);
        alarms.push_back(Lines(list));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        // The first list belonged to the alarm view; the second one is the reading of this view.
        PumpUntil([] { return g_peer.lists.size() == 2; }, 5000);
        defaultNames = Lines(list);
        stopsBefore = g_peer.stops;
        zrm::driver::click(d.dialog, IDC_DEFAULT_TEXTS);  // the user texts where there are some
        // Read directly after the click without pumping messages, so the new names must be there
        // when the click returns.
        customNames = Lines(list);
        stopsAfter = g_peer.stops;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0, 1});
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0], (std::vector<std::string>{"High temperature                       1",
                                                   "Low temperature                        2"}));
    EXPECT_EQ(position, 3);  // three of the three alarm rows counted
    // Names in 27 columns until their values come.
    EXPECT_EQ(defaultNames, (std::vector<std::string>{"Air temperature            ", "Evaporator                 "}));
    EXPECT_EQ(customNames, (std::vector<std::string>{"Cabinet air                ", "Evaporator                 "}));
    EXPECT_EQ(stopsAfter, stopsBefore);  // the reading goes on
    // Puts the text mode in the INI file back to 0, since the click on the switch is not undone in
    // the dialog.
    WritePrivateProfileString("ZRCCtrl", "TxtMode", "0", TeskIniFile());
}

// The text-mode switch rebuilds both lists: the user's selections and the
// scrolled positions of both stay.
TEST_F(ZrcbProgram, TheTextModeSwitchKeepsTheSelectionsAndTheScrolledLines) {
    // Thirty lines for each list, enough that the lines chosen later lie below the visible part
    // and both lists have to scroll.
    for (int i = 0; i < 30; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Reading %02d", i);
        Description(Row("DES-A", 1, 1, static_cast<int16_t>(i + 1), 1, 250, 0, name, "Thermostat"));
        std::snprintf(name, sizeof name, "Setting %02d", i);
        Description(Row("DES-A", 1, 2, static_cast<int16_t>(i + 1), 1, 250, 1, name, "Thermostat"));
    }
    User(1, {});
    StartPeer();
    CurrentUnit("DES-A");
    // What the user would see of both lists. The defaulted comparison covers the selected lines,
    // both top lines and the current line, so a field added here is compared as well.
    struct Look {
        std::vector<int> selected;
        int top = -1, current = -1, top2 = -1;
        bool operator==(const Look&) const = default;
    };
    auto look = [](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_LIST), list2 = GetDlgItem(dialog, IDC_LIST2);
        Look l;
        // The first list allows several selections, so it is asked for their count and then for
        // the indexes. An error comes back as a negative number, which is raised to 0 to keep the
        // resize valid.
        const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
        l.selected.resize(static_cast<size_t>(std::max(n, 0)));
        if (n > 0) SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(l.selected.data()));
        l.top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
        // The second list has a single selection, so its current line is enough.
        l.current = static_cast<int>(SendMessage(list2, LB_GETCURSEL, 0, 0));
        l.top2 = static_cast<int>(SendMessage(list2, LB_GETTOPINDEX, 0, 0));
        return l;
    };
    Look before, after;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST), list2 = GetDlgItem(d.dialog, IDC_LIST2);
        PumpUntil([] { return g_peer.lists.size() == 1; }, 5000);
        // Lines far down, scrolled to as they are clicked.
        zrm::driver::choose(list, 22);
        zrm::driver::choose(list, 27, MK_CONTROL);
        zrm::driver::choose(list2, 25);
        before = look(d.dialog);
        zrm::driver::click(d.dialog, IDC_DEFAULT_TEXTS);
        after = look(d.dialog);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_EQ(before.selected, (std::vector<int>{22, 27}));
    EXPECT_EQ(before.current, 25);
    // Without a scrolled list, equal top lines before and after would prove nothing.
    EXPECT_GT(before.top, 0);
    EXPECT_GT(before.top2, 0);
    EXPECT_TRUE(after == before) << "selected " << after.selected.size() << ", top " << after.top << ", current "
                                 << after.current << ", top " << after.top2;
    WritePrivateProfileString("ZRCCtrl", "TxtMode", "0", TeskIniFile());
}

// The view is filled to its limit of 2048 rows: the 100 common rows and 2000 of the group make
// 2100, so 52 are left out. The test then waits for a second round of values in the very last row.
TEST_F(ZrcbProgram, AViewOf2048RowsIsRefreshedThroughTheDispatcher) {
    Tesk("[Connection]\r\nNetwork=012\r\n");
    Unit("012:002", 32, "Cabinet 2", "DES-2K");
    Description(Row("DES-2K", 0, 9, 1, 1, 0, 0, "Alarm", "Alarms"));
    for (int i = 0; i < 2100; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "P%04d", i);
        // 100 rows of group 15 come first in every group.
        const int16_t grp = i < 100 ? 15 : 1;
        // The numbers run in blocks of 250, so each row has its own block and number: row 2099 is
        // block 1 + 8 = 9, number 99. The count of distinct parameters read at the end depends on
        // this.
        Description(Row("DES-2K", grp, static_cast<int16_t>(1 + i / 250), static_cast<int16_t>(i % 250), 1, 250, 0,
                        name, grp == 15 ? "Common" : "Thermostat"));
    }
    User(1, {});
    StartDispatcher();
    std::memset(&g_Unit, 0, sizeof g_Unit);
    NETCNF u{};
    ZRCDES d{};
    // The current unit is taken from the lookup of the first row, block 1 number 0, because no
    // unit list runs here to set it.
    ASSERT_EQ(LookupParamDescription(&u, &d, "012:002", 1, 0, 1, -1), 0);
    g_Unit = u;
    g_Dispatcher = dispatcher_;
    std::string first, later;
    int lists = 0;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& dlg) {
        EXPECT_TRUE(PumpUntil([] { return g_View.rows == 2048 && Received(0, 2048) == 2048; }, 120000))
            << Received(0, 2048);
        lists = g_Reading.lists;
        // The text is measured within its nine columns, so a value that fills them without an end
        // mark is not read beyond them.
        first = std::string(g_View.table[2047].valueText, strnlen(g_View.table[2047].valueText, 9));
        // The unit reads again and again: the last row gets a new value.
        EXPECT_TRUE(PumpUntil([&] {
            later = std::string(g_View.table[2047].valueText, strnlen(g_View.table[2047].valueText, 9));
            return later != first;
        }, 60000));
        zrm::driver::click(dlg.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog groups(IDD_FUNCTIONS, [&](const OpenedDialog& dlg) {
        zrm::driver::choose(GetDlgItem(dlg.dialog, IDC_LIST), 1);
        zrm::driver::click(dlg.dialog, IDOK);
        zrm::driver::click(dlg.dialog, IDCANCEL);
    });
    g_MainWindow = harness_;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_FUNCTIONS), nullptr, ZRCB001CmdZRCCtrlProc, 0);
    g_MainWindow = nullptr;
    // 2048 rows in lists of 512 make exactly four.
    EXPECT_EQ(lists, 4);
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, later);
    // The rows beyond 2048 are not read.
    EXPECT_EQ(ReadTriples(12 * 128 + 2).size(), 2048u);
}

}  // namespace
