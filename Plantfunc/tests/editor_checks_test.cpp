// The editors' checks on OK, the view-only and started rules, the defrost
// schedule and the manual-mode rows, on MCDEF alone: every case here ends
// before anything would be sent.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "EditorDbTest.h"
#include "McfEditor.h"
#include "PlantfuncTest.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;

// Scripted handlers play the user: each test registers an OnDialog callback for a dialog, then
// starts the modal editor, which runs the callback while it is open and returns when the callback
// has closed it. Header, RefRow and Settings store the function's rows in MCDEF beforehand, and
// Context names the function and the type to open. The inherited fixture notes each message box in
// boxes_ and answers questions No, so tests compare that list, the editor's return value and the
// rows left in the tables. The last tests call the manual-mode and defrost helpers directly.
class PlantfuncEditorChecks : public EditorDbTest {
protected:
    // The picker hook is a global, so one set by a test is cleared here and cannot reach the next
    // test.
    void TearDown() override {
        g_ReferencePicker = nullptr;
        EditorDbTest::TearDown();
    }
    // Bytes go to the start of byContent and the rest of the row stays zero. The copy is not
    // bounded, so the vector must not be longer than byContent.
    static void Settings(uint8_t number, uint8_t slot, std::vector<uint8_t> bytes) {
        McfRow r{};
        r.byMCFNo = number;
        r.bySlotType = kSlotSettings;
        r.bySlotNo = slot;
        std::memcpy(r.byContent, bytes.data(), bytes.size());
        Insert(r);
    }
    static McfEditContext Context(uint8_t number, uint8_t type, int viewOnly = 0) {
        McfEditContext c{};
        std::strcpy(c.gateway, "012:125");
        c.type = type;
        c.number = number;
        c.viewOnly = viewOnly;
        return c;
    }
    // Runs the editor: `act` on the open dialog, then Cancel; the messages shown.
    std::vector<std::string> OkMessages(int dialog, const McfEditContext& c, const std::function<void(HWND)>& act) {
        // Messages of an earlier run are dropped, so the returned list belongs to this run alone.
        // The handler must exist before the editor starts, because the modal call returns only
        // once the dialog is closed.
        boxes_.clear();
        zrm::driver::OnDialog editor(dialog, [&](const OpenedDialog& d) {
            act(d.dialog);
            zrm::driver::click(d.dialog, IDOK);
            // A refused OK leaves the dialog open, and this click ends it. If the run altered
            // anything, Cancel first asks kChanged, which the fixture answers No.
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        result_ = RunFunctionEditor(nullptr, c);
        return boxes_;
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    // What the editor returned in the last OkMessages call.
    int result_ = 0;
};

// Comes last in an expected list when the run altered a field, and is absent when the dialog was
// left as loaded.
const std::string kChanged = "The data has been changed. Do you want to save the changes ?";

TEST_F(PlantfuncEditorChecks, AlarmLimitBandsAndTheOutdoorList) {
    Header(2, 5, "Limits");
    Insert(RefRow(2, kSlotInputs, 1, 1));
    Insert(RefRow(2, kSlotOutputs, 1, 1));
    Settings(2, 1, {0});
    // Words, low byte first, sit at offsets 1, 3 and 5: outdoor reference 25, start 25, stop 30.
    // Byte 7 is the limit. The closing query reads offsets 3 to 6, so 19001E00 is 25 and 30, still
    // as stored here.
    Settings(2, 2, {0, 25, 0, 25, 0, 30, 0, 0, 0});
    struct Case {
        const char *start, *stop;
        bool outdoor;
        std::vector<std::string> boxes;
    };
    // 30-30 is refused because equal is not greater, and 20-31 because the band is 11. 20-30 is
    // exactly 10, so it passes both temperature checks and gets as far as the empty outdoor list.
    const Case cases[] = {
        // The message says what is wrong: the stop temperature is not above the start.
        {"30", "30", false, {"Stop temperature must be greater than Start temperature.", kChanged}},
        {"20", "31", false, {"The temperature band must not exceed 10.", kChanged}},
        {"20", "30", true, {"Please specify at least one ZRC or parameter reference.", kChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.stop);
        EXPECT_EQ(OkMessages(IDD_ALARMLIMIT, Context(2, 5), [&](HWND d) {
                      // Function 2 has references for input slot 1 and output slot 1 only, so
                      // switching to the outdoor reference leaves its list empty.
                      if (c.outdoor) zrm::driver::click(d, 23);
                      zrm::driver::set_field(d, 26, c.start);
                      zrm::driver::set_field(d, 27, c.stop);
                  }),
                  c.boxes);
        EXPECT_EQ(result_, IDCANCEL);
    }
    // The top value: limit plus stop minus start (type 5), stop minus start (type 2).
    std::string top;
    // One handler serves both runs below and overwrites top each time.
    zrm::driver::OnDialog editor(IDD_ALARMLIMIT, [&](const OpenedDialog& d) {
        char t[16] = {};
        GetDlgItemText(d.dialog, 55, t, sizeof t);
        top = t;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    McfRow r{};
    // The whole row is read, one byte changed and the row written back, so the temperatures stay.
    // With limit 4 the top value is 4 + 30 - 25 = 9.
    ASSERT_EQ(ReadMcfRow(2, kSlotSettings, 2, 0, r, DbOpGetEqual), 0);
    r.byContent[7] = 4;
    ASSERT_EQ(DbUpdateC("MCDEF", 0, &r, sizeof r), 0);
    RunFunctionEditor(nullptr, Context(2, 5));
    EXPECT_EQ(top, "9");
    // The stored header still says type 5. The type in the context decides the calculation, and
    // type 2 leaves the limit out: 30 - 25 = 5.
    RunFunctionEditor(nullptr, Context(2, 2));
    EXPECT_EQ(top, "5");
    // Nothing was saved by any of the refused attempts.
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 4, 4)) FROM MCDEF WHERE bySlotType = 4 AND bySlotNo = 2"), "19001E00");
}

TEST_F(PlantfuncEditorChecks, DayNightNeedsAScheduleUnlessTheExternalSignalServes) {
    Header(3, 3, "Night");
    Insert(RefRow(3, kSlotOutputs, 1, 1));
    Settings(3, 1, {0});
    // Nothing is altered in the dialog, so the refusal is the only box and Cancel asks nothing.
    EXPECT_EQ(OkMessages(IDD_DAYNIGHT, Context(3, 3), [](HWND) {}),
              std::vector<std::string>{"Please specify a schedule reference."});
    Header(6, 6, "Night ext");
    Insert(RefRow(6, kSlotOutputs, 1, 1));
    Settings(6, 1, {0});
    // Byte 0 of settings slot 2 switches the external signal on. Function 6 has neither an
    // external reference nor a schedule, so the single message shows which check comes first.
    Settings(6, 2, {1});
    // The external list is checked before the schedule.
    EXPECT_EQ(OkMessages(IDD_DAYNIGHT, Context(6, 6), [](HWND) {}),
              std::vector<std::string>{"Please specify at least one ZRC or parameter reference."});
    // A schedule reference whose function is missing carries a conflict mark.
    Insert(RefRow(3, kSlotSchedules, 1, 9, kRefScheduleMissing));
    // The list now has a row, so the message about a missing schedule gives way to the one about
    // the mark in its flags.
    EXPECT_EQ(OkMessages(IDD_DAYNIGHT, Context(3, 3), [](HWND) {}),
              std::vector<std::string>{"There are schedules with conflict mark in list 'Schedule'."});
}

TEST_F(PlantfuncEditorChecks, ViewOnlyAndStartedFunctionsLockTheirControls) {
    Header(1, 1, "Cabinets", kHeaderStarted);
    Insert(RefRow(1, kSlotInputs, 1, 1, kRefUnitMissing));  // a missing unit alone is no conflict
    Insert(RefRow(1, kSlotOutputs, 1, 1));
    Settings(1, 1, {0});
    for (int viewOnly : {0, 1}) {
        SCOPED_TRACE(viewOnly);
        std::vector<bool> enabled;
        boxes_.clear();
        zrm::driver::OnDialog editor(IDD_ZRCON, [&](const OpenedDialog& d) {
            for (int id : {int(IDC_ED_NAME), 16, 18, int(IDC_ED_MANUAL), IDOK})
                enabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, id)) != FALSE);
            // In view-only mode OK is disabled and the click fails, so Cancel has to close the
            // dialog or the modal call would not return.
            if (!zrm::driver::click(d.dialog, IDOK)) zrm::driver::click(d.dialog, IDCANCEL);
        });
        EXPECT_EQ(RunFunctionEditor(nullptr, Context(1, 1, viewOnly)), viewOnly ? IDCANCEL : IDOK);
        // The started state locks the name and both list buttons in either run. Manual mode and OK
        // stay usable until view-only locks them too.
        EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, !viewOnly, !viewOnly}));
        // Unchanged: nothing is asked, written or sent.
        EXPECT_EQ(boxes_, std::vector<std::string>{});
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
}

TEST_F(PlantfuncEditorChecks, DefrostScheduleAutoSetAndItsChecks) {
    int16_t slots[8];
    // Four defrosts span 720 minutes in three steps of 240: 360, 600, 840, 1080. Unused slots are
    // set to -1.
    AutoSetDefrosts(slots, 4, 6 * 60, 18 * 60);
    EXPECT_EQ(std::vector<int16_t>(slots, slots + 8), (std::vector<int16_t>{360, 600, 840, 1080, -1, -1, -1, -1}));
    // Half of 1439 is 719.5 and the fraction is dropped, yet the last start is exactly 1439.
    // Adding a rounded step of 719 twice would end at 1438.
    AutoSetDefrosts(slots, 3, 0, 23 * 60 + 59);
    EXPECT_EQ(std::vector<int16_t>(slots, slots + 3), (std::vector<int16_t>{0, 719, 1439}));

    // A new defrost function: no start time and no external start is refused.
    EXPECT_EQ(OkMessages(IDD_DEFROST, Context(7, 7), [](HWND) {}),
              std::vector<std::string>{"Please specify a schedule reference."});
    // An hour without its minute is refused in the schedule dialog, the minute focused.
    std::vector<std::string> shown;
    bool minuteFocused = false;
    std::vector<std::string> labels;
    // Registered before the editor runs, because button 17 opens the schedule from inside the
    // editor's own handler.
    zrm::driver::OnDialog schedule(IDD_DEFROSTSCHEDULE, [&](const OpenedDialog& s) {
        // The auto settings' fields carry their labels.
        for (int id : {3001, 3002, 3003}) {
            char t[32] = {};
            GetDlgItemText(s.dialog, id, t, sizeof t);
            // A hidden label is recorded as such, so correct text on an invisible control does not
            // pass.
            labels.push_back(IsWindowVisible(GetDlgItem(s.dialog, id)) ? t : "(hidden)");
        }
        // Four defrosts from 06:00 to 18:00 are entered, and 1141 fills the start times. Fields
        // 1016 to 1025 are five hour and minute pairs, the fifth of which stays empty.
        zrm::driver::set_field(s.dialog, 1129, "4");
        zrm::driver::set_field(s.dialog, 1130, "06");
        zrm::driver::set_field(s.dialog, 1131, "00");
        zrm::driver::set_field(s.dialog, 1132, "18");
        zrm::driver::set_field(s.dialog, 1133, "00");
        zrm::driver::click(s.dialog, 1141);
        for (int id = 1016; id < 1026; ++id) {
            char t[8] = {};
            GetDlgItemText(s.dialog, id, t, sizeof t);
            shown.push_back(t);
        }
        zrm::driver::set_field(s.dialog, 1000, "05");
        zrm::driver::click(s.dialog, IDOK);
        minuteFocused = GetFocus() == GetDlgItem(s.dialog, 1001);
        // With the lone hour removed the pair is empty again, which is allowed, so the second OK
        // closes the dialog without another message.
        zrm::driver::set_field(s.dialog, 1000, "");
        zrm::driver::click(s.dialog, IDOK);
    });
    boxes_.clear();
    std::vector<uint8_t> stored;
    zrm::driver::OnDialog editor(IDD_DEFROST, [&](const OpenedDialog& d) {
        // Stands in for the reference picker behind button 18 by putting one row straight into the
        // editor's list.
        g_ReferencePicker = [](HWND, const std::string&, const char*, int, EditorListBinding& b) {
            b.list->Replace({RefRow(0, 0, 1, 2)});
        };
        zrm::driver::click(d.dialog, 18);
        zrm::driver::click(d.dialog, 17);
        zrm::driver::click(d.dialog, IDCANCEL);  // the question is answered No
    });
    EXPECT_EQ(RunFunctionEditor(nullptr, Context(7, 7)), IDCANCEL);
    EXPECT_EQ(labels, (std::vector<std::string>{"No of Def.", "First Def.", "Last Def."}));
    EXPECT_EQ(shown, (std::vector<std::string>{"06", "00", "10", "00", "14", "00", "18", "00", "", ""}));
    EXPECT_TRUE(minuteFocused);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Please fill in a value.", kChanged}));
    // Function 7 was never stored. The picked reference and the schedule existed in the editor
    // only and went with the answer No.
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF"), "0");
}

TEST_F(PlantfuncEditorChecks, TheOverviewOpensTheEditorOfTheType) {
    Header(1, 7, "Defrost");
    Settings(1, 1, {0});
    Settings(1, 2, {0, 0});
    // 48 bytes of FF are 24 words of -1, the value AutoSetDefrosts gives an unused start, so the
    // function has no start times.
    Settings(1, 3, std::vector<uint8_t>(48, 0xFF));
    std::string title;
    zrm::driver::OnDialog editor(IDD_DEFROST, [&](const OpenedDialog& d) {
        char t[120] = {};
        GetWindowText(d.dialog, t, sizeof t);
        title = t;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        Choose(GetDlgItem(d.dialog, IDC_FUNCTIONS), 0);
        zrm::driver::click(d.dialog, IDOK);
        // OK may already have closed the overview, so Cancel is sent only if its window still
        // exists.
        if (IsWindow(d.dialog)) zrm::driver::click(d.dialog, IDCANCEL);
    });
    // With no hook set the overview opens the real editor, whose window title is checked below.
    g_EditorHook = nullptr;
    RunOverview(nullptr, "012:125", "Gateway 12", false);
    EXPECT_EQ(title, "ZRA control function - Central Defrost");
    EXPECT_EQ(boxes_, std::vector<std::string>{});
}

TEST_F(PlantfuncEditorChecks, DefrostDelayTakesMinutesUpTo255) {
    int minutes = 10;
    zrm::driver::OnDialog delay(IDD_DEFROSTDELAY, [](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 1129, "300");
        zrm::driver::click(d.dialog, IDOK);  // refused, the dialog stays
        zrm::driver::set_field(d.dialog, 1129, "45");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_TRUE(RunDefrostDelay(nullptr, minutes));
    EXPECT_EQ(minutes, 45);
    // 7 would be a valid entry, so the unchanged 45 is due to Cancel alone. The earlier handler
    // still exists here, and the expected result needs the newer one to be served.
    zrm::driver::OnDialog cancel(IDD_DEFROSTDELAY, [](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 1129, "7");
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_FALSE(RunDefrostDelay(nullptr, minutes));
    EXPECT_EQ(minutes, 45);
}

TEST_F(PlantfuncEditorChecks, AManualValueEnteredUnderAutoIsStoredWithFlag0) {
    Header(2, 5, "Limits");
    // Byte 0 is the manual flag and bytes 1 and 2 are the signed value, low byte first. -12 is
    // FFF4, hence 00F4FF after the dialog.
    Settings(2, 1, {0, 0, 0});
    std::vector<bool> editEnabled;
    zrm::driver::OnDialog dialog(IDD_MANUAL_VALUE, [&](const OpenedDialog& d) {
        editEnabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, 29)) != FALSE);
        zrm::driver::click(d.dialog, 52);
        editEnabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, 29)) != FALSE);
        zrm::driver::set_field(d.dialog, 29, "99");
        zrm::driver::click(d.dialog, IDOK);  // outside -50..50: the dialog stays
        zrm::driver::set_field(d.dialog, 29, "-12");
        // Going back to Auto locks the field but does not discard the -12 typed while it was open.
        zrm::driver::click(d.dialog, 48);
        editEnabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, 29)) != FALSE);
        zrm::driver::click(d.dialog, IDOK);
    });
    ManualModeState s;
    s.number = 2;
    s.low = -50, s.high = 50;
    EXPECT_EQ(RunManualModeDialog(nullptr, kManualValue, s), IDOK);
    EXPECT_EQ(editEnabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 3)) FROM MCDEF WHERE bySlotType = 4"), "00F4FF");
    // The flag was 0 before and after, so there is a line for the value and none for the state.
    EXPECT_EQ(ManualModeLogLines(kManualValue, s), std::vector<std::string>{"Manual mode value  0 -> -12"});
}

TEST_F(PlantfuncEditorChecks, ManualModeRowsAreWrittenTogether) {
    // A function without its manual row: the row is added, the header keeps its name.
    Header(1, 1, "Cabinets");
    // The arguments are number, kind, value and flag, while the row holds the flag first. Value 1
    // with flag 0 therefore reads 0001 further down.
    ASSERT_TRUE(WriteManualMode(1, kParOnOff, 1, 1));
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 2)) FROM MCDEF WHERE bySlotType = 4"), "0101");
    McfRow h{};
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderName(h), "Cabinets");
    EXPECT_EQ(HeaderStatus(h), kHeaderManual);
    // Back to Auto keeps the value; the value kind holds a signed 16-bit value.
    ASSERT_TRUE(WriteManualMode(1, kParOnOff, 1, 0));
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 2)) FROM MCDEF WHERE bySlotType = 4"), "0001");
    ASSERT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderStatus(h), 0);
    ManualModeState s;
    s.number = 1;
    // The kind must be set before reading, because it decides whether the value is taken as one
    // byte or as a signed word.
    s.parType = kParValue;
    ASSERT_TRUE(WriteManualMode(1, kParValue, -7, 1));
    ASSERT_TRUE(ReadManualMode(s));
    EXPECT_EQ(s.value, -7);
    EXPECT_EQ(s.flagAtStart, 1);
    // Only the state in memory changes here. The log lines compare it with the flag and value that
    // ReadManualMode kept as the start.
    s.flag = 0, s.value = 3;
    EXPECT_EQ(ManualModeLogLines(kManualValue, s),
              (std::vector<std::string>{"Manual mode state  Manual -> Auto", "Manual mode value  -7 -> 3"}));
    ASSERT_TRUE(RestoreManualMode(s));
    ASSERT_TRUE(ReadManualMode(s));
    // The restore wrote the start value. Had it used the edited one, this would be 3.
    EXPECT_EQ(s.value, -7);
    // No header row: nothing is written.
    boxes_.clear();
    EXPECT_FALSE(WriteManualMode(9, kParOnOff, 1, 1));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF WHERE byMCFNo = 9"), "0");
    // The log lines of the other kinds name both states.
    ManualModeState d;
    // An unchanged state still gives a line for this kind, as "Off -> Off" shows.
    d.flagAtStart = 1, d.valueAtStart = 0, d.flag = 1, d.value = 0;
    EXPECT_EQ(ManualModeLogLines(kManualOnOff, d), std::vector<std::string>{"Manual mode state  Off -> Off"});
    // Flag 0 reads as Auto whatever the value is, while the start with flag 1 and value 0 reads as
    // Day.
    d.flag = 0;
    EXPECT_EQ(ManualModeLogLines(kManualDayNight, d), std::vector<std::string>{"Manual mode state  Day -> Auto"});
    // The flag is still 0, yet the line says On: the defrost kind names its states by the value,
    // not by the flag.
    d.value = 1;
    EXPECT_EQ(ManualModeLogLines(kManualDefrost, d), std::vector<std::string>{"Manual mode state  Off -> On"});
}

}  // namespace
