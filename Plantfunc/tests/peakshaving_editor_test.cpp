// The peak shaving editor on MCDEF: what a new and a stored function show,
// the range checks of OK, and the saved settings row. Nobody is signed on,
// so every save ends at the download's refusal.
#include <gtest/gtest.h>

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

class PlantfuncPeakShaving : public EditorDbTest {
protected:
    static McfEditContext Context(uint8_t number) {
        McfEditContext c{};
        std::strcpy(c.gateway, "012:125");
        c.type = 4;
        c.number = number;
        return c;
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

    int result_ = 0;
};

TEST_F(PlantfuncPeakShaving, NewAndStoredFunctionsShowTheirValues) {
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
    const PeakShavSettings saved = Saved(2);
    EXPECT_EQ(saved.peakLimit, 120);
    EXPECT_FLOAT_EQ(saved.thermostatOffset, 2.25f);
    EXPECT_EQ(saved.impulsesPerKwh, 200);
    EXPECT_EQ(saved.maxShaveTime, 45);
    EXPECT_FLOAT_EQ(saved.offsetStep, 0.4f);
    EXPECT_EQ(saved.useTariff, 1);
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM EVENTLOG")[0][0], "0");
}

}  // namespace
