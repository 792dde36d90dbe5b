// The frame: which editor a command line opens, the registration row while
// it runs, the user's right; the holiday period editor and the receiver
// that routes by it.
#include <sys/wait.h>

#include "AlrouteFixture.h"
#include "zrtest/spawn.h"

using namespace aotest;

namespace {

// Checks which dialog each command line opens, what a user without rights can do in it, and how
// the holiday period is edited, stored and followed by a running receiver. Opened takes the whole
// program through Run with handlers waiting for each of the three editors, whereas Edit shows the
// holiday dialog alone and prepares the shared Rs() state by hand. Results come from dialog fields
// read inside the action and from tables, INI keys and boxes read afterwards. One test starts the
// real executable, and the last one calls HolidayStep directly without a dialog.
class Frame : public Alroute {
protected:
    // Runs the program; which dialog opened (0 none) and whether it was registered meanwhile.
    int Opened(const char* line, bool* registered = nullptr, const std::function<void(HWND)>& act = nullptr) {
        // Stays 0 when no editor opens, which is what modes 1 and 2 are expected to give.
        int opened = 0;
        std::vector<std::unique_ptr<drv::OnDialog>> on;
        // Which editor will open is not known yet, so a handler for each id must be in place
        // before Run. The id is captured by value because the loop variable is gone by the time
        // the handler runs.
        for (int id : {IDD_SCHEDULE, IDD_HOLIDAY, IDD_DELAYLIST})
            on.push_back(std::make_unique<drv::OnDialog>(id, [&, id](const drv::OpenedDialog& d) {
                opened = id;
                // Read while the dialog is open, since the row is gone again once the program
                // ends. The two counts are added, so a row under both names would fail too.
                if (registered) *registered = Count("ZRTAPPL", "szApplNavn = 'ALROUTE3'") + Count("ZRTAPPL", "szApplNavn = 'ALROUTE32'") == 1;
                if (act) act(d.dialog);
                // The action may already have closed the dialog. If it has not, Cancel is what
                // lets Run return.
                if (IsWindow(d.dialog)) drv::click(d.dialog, IDCANCEL);
            }));
        EXPECT_EQ(Run(line), 0);
        return opened;
    }
    // The holiday dialog on its own (the receiver keeps its tables open beside it).
    void Edit(const std::function<void(HWND)>& act) {
        // AlrouteStart does not run on this path, so the state starts fresh here and the message
        // texts are filled in by hand; the month 00 case expects "Illegal input" word for word.
        Rs() = AlrouteState{};
        std::strcpy(Rs().illegalInput, "Illegal input");
        std::strcpy(Rs().rangeLabel, "Input must be in the range");
        drv::OnDialog on(IDD_HOLIDAY, [&](const drv::OpenedDialog& d) {
            act(d.dialog);
            if (IsWindow(d.dialog)) drv::click(d.dialog, IDCANCEL);
        });
        // Modal: the call returns after the dialog has ended, so the handler above must already be
        // registered.
        DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_HOLIDAY), nullptr, ALROUTE003HolidayPerProc, 0);
        EXPECT_EQ(on.count(), 1);
    }
    // The five fields have consecutive ids in the order year, month, day, hour, minute, so value k
    // goes to first + k.
    static void SetDate(HWND dlg, int first, const std::vector<std::string>& v) {
        for (size_t k = 0; k < v.size(); ++k) drv::set_field(dlg, first + static_cast<int>(k), v[k]);
    }
};

TEST_F(Frame, TheCommandLinePicksTheEditor) {
    SignOnWith(true);
    struct Case {
        const char* line;
        int dialog;
        int mode;
        std::string word;
    };
    // Only the first three lines of mode 3 and 4 open the schedule; "x" and an empty line fall
    // back to mode 0, the holiday period. "3 ZRMm" keeps the blank in front of its mode word, and
    // a plain "3" gives the word "3".
    const std::vector<Case> cases = {
        {"3 ZRMm", IDD_SCHEDULE, 3, " ZRMm"}, {"3", IDD_SCHEDULE, 3, "3"},   {"4", IDD_SCHEDULE, 4, ""},
        {"5", IDD_DELAYLIST, 5, ""},        {"0", IDD_HOLIDAY, 0, ""},     {"x", IDD_HOLIDAY, 0, ""},
        {"", IDD_HOLIDAY, 0, ""},           {"1", 0, 1, ""},               {"2", 0, 2, ""},
    };
    for (const Case& c : cases) {
        bool registered = false;
        std::string title;
        const int opened = Opened(c.line, &registered, [&](HWND) {
            char t[128] = {};
            // The main window exists only while the program runs, so its title is copied here and
            // compared later.
            GetWindowText(Rs().mainWindow, t, sizeof t);
            title = t;
        });
        EXPECT_EQ(opened, c.dialog) << c.line;
        EXPECT_EQ(Rs().mode, c.mode) << c.line;
        EXPECT_EQ(Rs().modeWord, c.word) << c.line;
        // Without a dialog the handler never ran and registered is still false, so there is
        // nothing to compare for modes 1 and 2.
        if (c.dialog) {
            EXPECT_TRUE(registered) << c.line;
        }
        if (c.dialog == IDD_DELAYLIST) {
            EXPECT_EQ(title, "Alarm schedule Delay List");
        }
        if (c.dialog == IDD_HOLIDAY) {
            EXPECT_EQ(title, "Alarm schedule");
        }
        EXPECT_EQ(Count("ZRTAPPL"), 0) << c.line;  // removed on the way out
    }
    EXPECT_EQ(Count("EVENTLOG"), 0);
    EXPECT_TRUE(boxes.empty());
}

// No signed-on user and a signed-on user without the routing right must end alike: the dialogs
// open, but OK is disabled, and in the schedule Add as well.
TEST_F(Frame, WithoutTheRightTheEditorOnlyShows) {
    for (bool signedOn : {false, true}) {
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        if (signedOn) SignOnWith(false);
        boxes.clear();
        // Both start as true, so a dialog that never opened cannot pass as one with disabled
        // buttons.
        bool okEnabled = true, addEnabled = true;
        EXPECT_EQ(Opened("3", nullptr,
                         [&](HWND dlg) {
                             okEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
                             addEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_ADD));
                         }),
                  IDD_SCHEDULE);
        EXPECT_FALSE(okEnabled);
        EXPECT_FALSE(addEnabled);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "You are not allowed to change the alarm routing. The editor only shows it.");
        bool holidayOk = true;
        EXPECT_EQ(Opened("0", nullptr, [&](HWND dlg) { holidayOk = IsWindowEnabled(GetDlgItem(dlg, IDOK)); }),
                  IDD_HOLIDAY);
        EXPECT_FALSE(holidayOk);
    }
    EXPECT_EQ(Count("EVENTLOG"), 0);
}

TEST_F(Frame, HolidayTheManualSwitchMakesTheReceiverRouteByTheHolidaySchedule) {
    SignOnWith(true);
    // The two schedules differ only in route type and primary destination, so the network in
    // ARUTEBUF tells which of them routed an alarm: 2 for weekly, 4 for holiday.
    ARUTEDEF weekly = artest::Schedule(), holiday = artest::Schedule();
    weekly.saPrimaryDest_byNetAdr = 2;
    weekly.saPrimaryDest_byBusAdr = 5;
    holiday.iARouteType = 1;
    holiday.saPrimaryDest_byNetAdr = 4;
    holiday.saPrimaryDest_byBusAdr = 7;
    AddSchedule(weekly);
    AddSchedule(holiday);
    Start();
    Post(artest::Alarm(12, 34, 5, 1, 1));
    // Alarm 5 must be routed before the switch is thrown, or it could go out by the holiday
    // schedule as well.
    ASSERT_TRUE(WaitRows("ARUTEBUF", 1));
    std::vector<std::string> shown;
    bool checked = true;
    Edit([&](HWND dlg) {
        for (int id = IDC_HSTART_YEAR; id < IDC_HSTART_YEAR + 5; ++id) shown.push_back(Text(dlg, id));
        checked = IsDlgButtonChecked(dlg, IDC_HMANUAL) == BST_CHECKED;
        drv::click(dlg, IDC_HMANUAL);
        drv::click(dlg, IDOK);
    });
    // No keys yet: 1995-01-01 00:00, the switch off.
    EXPECT_EQ(shown, (std::vector<std::string>{"1995", "01", "01", "00", "00"}));
    EXPECT_FALSE(checked);
    EXPECT_EQ(Ini("Alarmrouting", "HolidayAlways"), "1");
    // Year, month, day, hour and minute in twelve digits. OK writes the period too, although only
    // the switch was changed.
    EXPECT_EQ(Ini("Alarmrouting", "HolidayStart"), "199501010000");
    // The period reads the same under old and new value because the first line of the text carries
    // the only change, OFF to ON.
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{"Holiday period changed by: Operator - OPR\nHoliday Manual: OFF -> "
                                                      "ON\nOld value: 1995-01-01 00:00 -> 1995-01-01 00:00\nNew Value: "
                                                      "1995-01-01 00:00 -> 1995-01-01 00:00"}));
    // The running receiver read the section again: the next alarm goes to the holiday destination.
    Post(artest::Alarm(12, 34, 6, 1, 1));
    ASSERT_TRUE(artest::WaitFor([&] { return Count("ARUTEBUF", "byAlarmNo = 6") >= 1; }));
    EXPECT_EQ(db().rows("SELECT byAlarmNo, struct_RouteTab0_saDestAdr_byNetAdr FROM ARUTEBUF ORDER BY byAlarmNo"),
              (std::vector<std::vector<std::string>>{{"5", "2"}, {"6", "4"}}));
}

TEST_F(Frame, HolidayDatesAreCheckedAndLeapDaysOnlyInLeapYears) {
    SignOnWith(true);
    struct Case {
        std::vector<std::string> start, stop;
        std::string message, storedStart, storedStop;  // stored "" = nothing written
    };
    // A day past the end of its month is cut to the last one: 2025-02-29 is stored as 02-28 and
    // 04-31 as 04-30, while 2024-02-29 stays. A start after the stop or a month 00 is refused and
    // nothing is written; a start equal to the stop is accepted.
    const std::vector<Case> cases = {
        {{"2024", "02", "29", "08", "00"}, {"2024", "03", "01", "00", "00"}, "", "202402290800", "202403010000"},
        {{"2025", "02", "29", "08", "00"}, {"2025", "04", "31", "00", "00"}, "", "202502280800", "202504300000"},
        {{"2025", "03", "01", "00", "00"}, {"2025", "02", "01", "00", "00"}, "Start time before Stop time !", "", ""},
        {{"2025", "00", "01", "00", "00"}, {"2025", "02", "01", "00", "00"}, "Illegal input", "", ""},
        {{"2025", "05", "05", "10", "30"}, {"2025", "05", "05", "10", "30"}, "", "202505051030", "202505051030"},
    };
    for (const Case& c : cases) {
        WritePrivateProfileString("Alarmrouting", nullptr, nullptr, TeskIniFile());
        boxes.clear();
        Edit([&](HWND dlg) {
            SetDate(dlg, IDC_HSTART_YEAR, c.start);
            SetDate(dlg, IDC_HSTOP_YEAR, c.stop);
            // Typing can raise messages of its own; only those from OK count. A refused OK leaves
            // the dialog open, and Edit then cancels it.
            boxes.clear();
            drv::click(dlg, IDOK);
        });
        EXPECT_EQ(boxes.empty() ? "" : boxes.back(), c.message) << c.start[0] << c.start[1] << c.start[2];
        EXPECT_EQ(Ini("Alarmrouting", "HolidayStart"), c.storedStart.empty() ? "<none>" : c.storedStart);
        EXPECT_EQ(Ini("Alarmrouting", "HolidayStop"), c.storedStop.empty() ? "<none>" : c.storedStop);
    }
}

TEST_F(Frame, HolidayBarsStepTheKindOfTheFocusedField) {
    SignOnWith(true);
    std::vector<std::string> seen;
    Edit([&](HWND dlg) {
        HWND startBar = GetDlgItem(dlg, IDC_HSTART_BAR), stopBar = GetDlgItem(dlg, IDC_HSTOP_BAR);
        // YEAR + 2 is the day field. The bar steps whichever kind of value has the focus, and line
        // up counts upwards: 01 becomes 02.
        drv::focus(GetDlgItem(dlg, IDC_HSTART_YEAR + 2));
        drv::scroll(startBar, SB_CTL, SB_LINEUP);
        seen.push_back(Text(dlg, IDC_HSTART_YEAR + 2));
        // The start bar with a stop field focused: the start month steps unseen, the stop field shows itself.
        drv::focus(GetDlgItem(dlg, IDC_HSTOP_YEAR + 1));
        drv::scroll(startBar, SB_CTL, SB_LINEDOWN);
        seen.push_back(Text(dlg, IDC_HSTART_YEAR + 1) + "/" + Text(dlg, IDC_HSTOP_YEAR + 1));
        drv::focus(GetDlgItem(dlg, IDC_HSTOP_YEAR));
        drv::scroll(stopBar, SB_CTL, SB_LINEUP);
        seen.push_back(Text(dlg, IDC_HSTOP_YEAR));
        drv::click(dlg, IDOK);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"02", "01/01", "1996"}));
    // OK reads the fields.
    EXPECT_EQ(Ini("Alarmrouting", "HolidayStart"), "199501020000");
    EXPECT_EQ(Ini("Alarmrouting", "HolidayStop"), "199601010000");
}

// The program as a process of its own.
TEST_F(Frame, TheProgramRegistersWhileItsEditorIsOpenAndEndsWithIt) {
    const std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/Alroute32";
    // Polls with WNOHANG, so a hanging program fails the test instead of blocking it. A program
    // ended by a signal gives -1. After a timeout st is still 0 and reads as exit code 0, so the
    // returned bool has to be checked along with the code.
    auto ended = [](pid_t pid, int* code) {
        int st = 0;
        const bool done = artest::WaitFor([&] { return waitpid(pid, &st, WNOHANG) == pid; }, 20000);
        if (code) *code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return done;
    };
    SignOnWith(true);
    // Mode 1 has no editor: the program ends at once.
    pid_t pid = zrtest::SpawnProgram(exe, {"1"});
    ASSERT_NE(pid, 0);
    int code = -1;
    EXPECT_TRUE(ended(pid, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Count("ZRTAPPL"), 0);

    pid = zrtest::SpawnProgram(exe, {"0"});
    ASSERT_NE(pid, 0);
    HWND dialog = nullptr;
    // Rs() and boxes of the test say nothing about another process; the window title, the table
    // and the exit code are what can be observed here.
    ASSERT_TRUE(artest::WaitFor([&] { return (dialog = FindWindow(nullptr, "Holiday period")) != nullptr; }, 20000));
    ASSERT_TRUE(artest::WaitFor([&] { return Count("ZRTAPPL") == 1; }));
    EXPECT_EQ(db().rows("SELECT szApplNavn, szApplTitel FROM ZRTAPPL")[0],
              (std::vector<std::string>{"ALROUTE3", "Alarm schedule version 3.0.0.1"}));
    // Only queues the command for the other process and returns, so the end has to be awaited.
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(ended(pid, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Count("ZRTAPPL"), 0);
    EXPECT_EQ(Count("EVENTLOG"), 0);
}

// Needs neither a database nor a dialog: HolidayStep changes one of five values in place, kind 0
// being the year and kind 4 the minute.
TEST(HolidaySteps, WrapAroundTheirRanges) {
    struct Case {
        int code, kind;
        int16_t from[5];
        int16_t to;
    };
    // The top day follows month and year: from day 1 down gives 29 in February 2024 but 28 in
    // February 2025, and April 30 up gives 1. Hour 0 down gives 23, minute 59 up gives 0.
    const std::vector<Case> cases = {
        {SB_LINEDOWN, 0, {1992, 1, 1, 0, 0}, 2092}, {SB_LINEUP, 0, {2091, 1, 1, 0, 0}, 1992},
        {SB_LINEUP, 1, {2025, 12, 1, 0, 0}, 1},     {SB_LINEDOWN, 2, {2024, 2, 1, 0, 0}, 29},
        {SB_LINEDOWN, 2, {2025, 2, 1, 0, 0}, 28},   {SB_LINEUP, 2, {2025, 4, 30, 0, 0}, 1},
        {SB_LINEDOWN, 3, {2025, 1, 1, 0, 0}, 23},   {SB_LINEUP, 4, {2025, 1, 1, 0, 59}, 0},
    };
    for (const Case& c : cases) {
        // HolidayStep writes into its array, and the cases are const.
        int16_t v[5];
        std::copy(c.from, c.from + 5, v);
        HolidayStep(c.code, c.kind, v);
        EXPECT_EQ(v[c.kind], c.to) << c.kind << " from " << c.from[c.kind];
    }
}

}  // namespace
