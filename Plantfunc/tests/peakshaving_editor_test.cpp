// The peak shaving editor on MCDEF: what a new and a stored function show,
// the range checks of OK, the saved settings row, and the advanced dialog
// (shown over the disabled editor, committed on its OK, locked when only
// viewing). Nobody is signed on, so every save ends at the download's refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "EditorDbTest.h"
#include "McfEditor.h"
#include "PeakShaving.h"
#include "PlantfuncTest.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using zrm::driver::OpenedDialog;
using namespace plantfunctest;

// The schedule picker as a user leaves it: the list holds these rows; the
// memory it was told of is noted.
std::vector<McfRow> g_schedules;
std::vector<int> g_pending;
void PickSchedules(HWND, const std::string&, int, const char*, McfRefList& list, uint8_t, uint8_t pending, int) {
    g_pending.push_back(pending);
    list.Replace(g_schedules);
}

std::string Text(HWND dialog, int id) {
    char t[120] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
}
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

class PlantfuncPeakShaving : public EditorDbTest {
protected:
    void SetUp() override {
        EditorDbTest::SetUp();
        g_SchedulePickerEx = PickSchedules;
        g_schedules.clear();
        g_pending.clear();
    }
    void TearDown() override {
        g_SchedulePickerEx = nullptr;
        EditorDbTest::TearDown();
    }
    McfEditContext Context(uint8_t number) const {
        McfEditContext c{};
        std::strcpy(c.gateway, "012:125");
        c.type = 4;
        c.number = number;
        c.viewOnly = viewOnly_;
        return c;
    }
    // The advanced dialog, opened with button 64 of the editor.
    static HWND Advanced(HWND editor) {
        HWND a = zrm::driver::find_dialog(IDD_PEAKSHAVING_ADVANCED);
        EXPECT_TRUE(a && !IsWindowVisible(a));
        EXPECT_TRUE(zrm::driver::click(editor, 64));
        EXPECT_TRUE(a && IsWindowVisible(a));
        EXPECT_FALSE(IsWindowEnabled(editor));
        return a;
    }
    std::vector<std::string> ScheduleRows(uint8_t number) {
        std::vector<std::string> out;
        for (const auto& r : db().rows("SELECT bySlotNo, byIORef FROM MCDEF WHERE byMCFNo = " + std::to_string(number) +
                                       " AND bySlotType = 3 ORDER BY bySlotNo, byIORef"))
            out.push_back(r[0] + ":" + r[1]);
        return out;
    }
    // A stored function: header, both settings rows and one thermostat controller.
    static void Stored(uint8_t number, PeakShavSettings s, bool graph) {
        Header(number, 4, "Peak");
        McfRow one{};
        one.byMCFNo = number, one.bySlotType = kSlotSettings, one.bySlotNo = 1;
        const float meter = 1234.5f;
        std::memcpy(one.byContent + 1, &meter, 4);
        Insert(one);
        McfRow two = one;
        two.bySlotNo = 2;
        std::memset(two.byContent, 0, sizeof two.byContent);
        PutPeakShavSettings(two, s);
        Insert(two);
        if (graph) {
            McfRow three = two;
            three.bySlotNo = 3;
            Insert(three);
        }
        Insert(RefRow(number, kSlotOutputs, 1, 3));
    }
    struct Shown {
        std::vector<std::string> texts;
        bool graph = false, load = false, peakMeter = false;
    };
    // Opens the editor, reads what it shows, runs `act`, then OK and Cancel.
    Shown Run(uint8_t number, const std::function<void(HWND)>& act) {
        Shown s;
        boxes_.clear();
        zrm::driver::OnDialog editor(IDD_PEAKSHAVING, [&](const OpenedDialog& d) {
            for (int id : {15, 69, 70, 71, 72, 73, 67, 68}) {
                char t[64] = {};
                GetDlgItemText(d.dialog, id, t, sizeof t);
                s.texts.push_back(t);
            }
            s.graph = IsWindowEnabled(GetDlgItem(d.dialog, 65));
            s.load = IsWindowEnabled(GetDlgItem(d.dialog, 1117));
            s.peakMeter = IsWindowVisible(GetDlgItem(d.dialog, 68));
            if (act) {
                act(d.dialog);
                zrm::driver::click(d.dialog, IDOK);
            }
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        result_ = RunFunctionEditor(nullptr, Context(number));
        return s;
    }
    PeakShavSettings Saved(uint8_t number) {
        McfRow r{};
        EXPECT_EQ(ReadMcfRow(number, kSlotSettings, 2, 0, r, DbOpGetEqual), 0);
        return PeakShavSettingsOfRow(r);
    }
    // The stored settings in row order: impulses, load period, internal load
    // period, peak limit, shave time, offset, step, the three switches.
    std::string SavedText(uint8_t number) {
        const PeakShavSettings v = Saved(number);
        char t[120];
        std::snprintf(t, sizeof t, "%d %d %d %d %d %.2f %.2f %d %d %d", v.impulsesPerKwh, v.loadPeriod,
                      v.internalLoadPeriod, v.peakLimit, v.maxShaveTime, v.thermostatOffset, v.offsetStep, v.useTariff,
                      v.useColdAccumulation, v.usePeakMeter);
        return t;
    }

    int result_ = 0;
    bool viewOnly_ = false;
};

TEST_F(PlantfuncPeakShaving, NewAndStoredFunctionsShowTheirValues) {
    // The function table tells a missing row with status 9: that is a new function here.
    McfRow header{};
    EXPECT_EQ(ReadMcfRow(5, 0, 0, 0, header, DbOpGetEqual), 9);
    Shown fresh = Run(5, nullptr);
    EXPECT_EQ(fresh.texts,
              (std::vector<std::string>{"Peak Shaving", "200", "15", "0", "1.50", "0.00", "0.00", "0.00"}));
    EXPECT_FALSE(fresh.graph);
    EXPECT_FALSE(fresh.load);
    EXPECT_FALSE(fresh.peakMeter);
    EXPECT_EQ(result_, IDCANCEL);

    PeakShavSettings s = DefaultPeakShavSettings();
    s.peakLimit = 80;
    s.usePeakMeter = 1;
    s.calculatedOffset = 0.75f;
    s.peakMeterReading = 42.25f;
    Stored(2, s, true);
    Shown stored = Run(2, nullptr);
    EXPECT_EQ(stored.texts,
              (std::vector<std::string>{"Peak", "200", "15", "80", "1.50", "1234.50", "0.75", "42.25"}));
    EXPECT_TRUE(stored.graph);
    EXPECT_TRUE(stored.load);
    EXPECT_TRUE(stored.peakMeter);

    Stored(3, s, false);  // no graph tables: both graph buttons off
    Shown bare = Run(3, nullptr);
    EXPECT_FALSE(bare.graph);
    EXPECT_FALSE(bare.load);
}

TEST_F(PlantfuncPeakShaving, OkChecksRangesThenSavesTheSettingsKeepingTheAdvancedOnes) {
    PeakShavSettings s = DefaultPeakShavSettings();
    s.maxShaveTime = 45;
    s.offsetStep = 0.4f;
    s.useTariff = 1;
    Stored(2, s, false);
    struct Case {
        int edit;
        const char* text;
        const char* message;
    } refused[] = {
        {69, "19", "Input must a numeric value  in the range 20 - 10000"},
        {70, "61", "Input must a numeric value  in the range 5 - 60"},
        {71, "", "Please fill in a value."},
        {72, "5.5", "Input must a numeric value  in the range 0.000000 - 5.000000"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.edit);
        Run(2, [&](HWND d) { zrm::driver::set_field(d, c.edit, c.text); });
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_[0], c.message);
        EXPECT_EQ(Saved(2).impulsesPerKwh, 200);
        EXPECT_EQ(result_, IDCANCEL);
    }

    Run(2, [](HWND d) {
        zrm::driver::set_field(d, 71, "120");
        zrm::driver::set_field(d, 72, "2.25");
    });
    // Saved, then refused by the download (nobody signed on): closing gives -1.
    EXPECT_EQ(result_, kEditorRefused);
    EXPECT_EQ(SavedText(2), "200 15 60 120 45 2.25 0.40 1 0 0");
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM EVENTLOG")[0][0], "0");
}

// Shown twice: the first time its values change, a tariff schedule is
// demanded and then picked, and OK commits; the second time it shows what was
// committed, and a change answered No is dropped. The editor saves both.
TEST_F(PlantfuncPeakShaving, TheAdvancedDialogCommitsOnOkAndTheEditorSavesWhatWasCommitted) {
    Stored(2, DefaultPeakShavSettings(), false);
    std::string caption;
    std::vector<std::string> first, second;
    bool afterOk[2] = {}, afterCancel = true, blocked = false;
    Run(2, [&](HWND d) {
        HWND a = Advanced(d);
        ASSERT_TRUE(a);
        char t[120] = {};
        GetWindowText(a, t, sizeof t);
        caption = t;
        first = {Text(a, 77), Text(a, 79), std::to_string(Selection(a, 78)), std::to_string(Checked(a, 81)),
                 std::to_string(Checked(a, 82)), std::to_string(Checked(a, 83))};
        zrm::driver::set_field(a, 77, "45");
        zrm::driver::choose(GetDlgItem(a, 78), "0.5");
        zrm::driver::click(a, 81);
        zrm::driver::click(a, IDOK);  // tariffs used, none chosen
        blocked = IsWindowVisible(a);
        g_schedules = {RefRow(0, kSlotSchedules, 1, 7)};
        zrm::driver::click(a, 16);
        g_schedules = {RefRow(0, kSlotSchedules, 1, 8)};  // the picker gives slot 1 to every row
        zrm::driver::click(a, 17);
        zrm::driver::click(a, IDOK);
        afterOk[0] = !IsWindowVisible(a);
        afterOk[1] = IsWindowEnabled(d);

        ASSERT_EQ(Advanced(d), a);
        second = {Text(a, 77), Text(a, 79), std::to_string(Selection(a, 78)), std::to_string(Checked(a, 81)),
                  std::to_string(SendDlgItemMessage(a, 22, LB_GETCOUNT, 0, 0))};
        zrm::driver::set_field(a, 79, "120");
        zrm::driver::click(a, IDCANCEL);  // the question answered No
        afterCancel = IsWindowVisible(a);
    });
    EXPECT_TRUE(caption.ends_with(" - Peak Shaving, Advanced")) << caption;
    EXPECT_EQ(first, (std::vector<std::string>{"90", "60", "1", "0", "0", "0"}));
    ASSERT_GE(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "Please specify a schedule reference.");
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(afterOk[0]);
    EXPECT_TRUE(afterOk[1]);
    EXPECT_EQ(second, (std::vector<std::string>{"45", "60", "4", "1", "1"}));
    EXPECT_FALSE(afterCancel);
    EXPECT_EQ(g_pending, (std::vector<int>{0, 0}));  // an existing function takes no more memory

    EXPECT_EQ(result_, kEditorRefused);
    EXPECT_EQ(SavedText(2), "200 15 60 0 45 1.50 0.50 1 0 0");  // the internal period's change dropped
    EXPECT_EQ(ScheduleRows(2), (std::vector<std::string>{"1:7", "2:8"}));  // each group in its own slot
}

// A stored step none of the list texts match leaves the list without a
// selection and is saved as 0.0; a new function shows the defaults and tells
// the picker the memory it will take; a marked schedule keeps the dialog open.
TEST_F(PlantfuncPeakShaving, AnUnlistedStepIsSavedAsZeroAndANewFunctionTellsThePickerItsMemory) {
    PeakShavSettings s = DefaultPeakShavSettings();
    s.offsetStep = 0.7f;
    Stored(3, s, false);
    int selection = 0;
    Run(3, [&](HWND d) {
        HWND a = Advanced(d);
        ASSERT_TRUE(a);
        selection = Selection(a, 78);
        zrm::driver::set_field(a, 77, "30");
        zrm::driver::click(a, IDOK);
    });
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(SavedText(3), "200 15 60 0 30 1.50 0.00 0 0 0");

    std::vector<std::string> shown;
    bool conflictKept = false;
    Run(5, [&](HWND d) {
        HWND a = Advanced(d);
        ASSERT_TRUE(a);
        shown = {Text(a, 77), Text(a, 79), std::to_string(Selection(a, 78)), std::to_string(Checked(a, 81)),
                 std::to_string(Checked(a, 82)), std::to_string(Checked(a, 83))};
        g_schedules = {RefRow(0, kSlotSchedules, 2, 9, kRefScheduleMissing)};
        zrm::driver::click(a, 17);
        boxes_.clear();
        zrm::driver::click(a, IDOK);  // a reference with a conflict mark: refused
        conflictKept = IsWindowVisible(a);
        zrm::driver::click(a, IDCANCEL);  // changed: asked, answered No
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"90", "60", "1", "0", "0", "0"}));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], "There are schedules with conflict mark in list 'Cold accumulation'.");
    EXPECT_TRUE(conflictKept);
    EXPECT_EQ(g_pending, std::vector<int>{GetMcfTypeSetupSize(4) & 0xFF});
    EXPECT_NE(g_pending[0], 0);
}

TEST_F(PlantfuncPeakShaving, ViewingOnlyLocksTheAdvancedSettings) {
    Stored(2, DefaultPeakShavSettings(), false);
    viewOnly_ = true;
    std::vector<int> enabled;
    bool hidden = false;
    Run(2, [&](HWND d) {
        HWND a = Advanced(d);
        ASSERT_TRUE(a);
        for (int id : {77, 79, 78, 81, 82, 83, IDOK, 16, 17, 80, IDCANCEL})
            enabled.push_back(IsWindowEnabled(GetDlgItem(a, id)) ? 1 : 0);
        zrm::driver::click(a, IDCANCEL);
        hidden = !IsWindowVisible(a);
    });
    EXPECT_EQ(enabled, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(result_, IDCANCEL);
    EXPECT_TRUE(g_pending.empty());
}

}  // namespace
