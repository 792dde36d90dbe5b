// Peak shaving settings: the row layout and its defaults, the ranges of the
// editable values, the offset-step list and the change-log lines.
#include <gtest/gtest.h>

#include <cstring>

#include "PeakShaving.h"

namespace {

// Each test hands literal values to a settings function and compares the outcome with fixed
// numbers or text. The defaults are the common start: they are written into a row and read back,
// and a copy with a few fields altered is compared against them for the log lines. The resources
// are linked before any log text is asked for.
TEST(PeakShaving, DefaultsAndRowLayout) {
    McfRow row{};
    PutPeakShavSettings(row, DefaultPeakShavSettings());
    // 200, 15, 60, 0, 90 as int16, 1.5 and 0.2 as float, then zeros.
    const uint8_t head[10] = {200, 0, 15, 0, 60, 0, 0, 0, 90, 0};
    EXPECT_EQ(std::memcmp(row.byContent, head, sizeof head), 0);
    float offset = 0, step = 0;
    // The two floats begin at bytes 10 and 14, which are not multiples of four, so they are copied
    // out rather than read through a float pointer. They end at byte 17, which is why the zero
    // check starts at 18.
    std::memcpy(&offset, row.byContent + 10, 4);
    std::memcpy(&step, row.byContent + 14, 4);
    EXPECT_FLOAT_EQ(offset, 1.5f);
    EXPECT_FLOAT_EQ(step, 0.2f);
    for (int i = 18; i < 29; ++i) EXPECT_EQ(row.byContent[i], 0) << i;
    EXPECT_EQ(PeakShavSettingsOfRow(row).maxShaveTime, 90);
}

TEST(PeakShaving, RangesRequireAValue) {
    struct Case {
        PeakShavField field;
        const char* text;
        bool ok;
    } cases[] = {
        {kPsImpulses, "20", true},       {kPsImpulses, "19", false},     {kPsImpulses, "10001", false},
        {kPsLoadPeriod, "60", true},     {kPsLoadPeriod, "4", false},    {kPsInternalPeriod, "300", true},
        {kPsInternalPeriod, "29", false}, {kPsPeakLimit, "0", true},     {kPsPeakLimit, "", false},
        {kPsMaxShave, "91", false},      {kPsOffset, "5.0", true},       {kPsOffset, "5.01", false},
        {kPsOffset, "1.5x", false},      {kPsImpulses, "2.5", false},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(ParsePeakShavValue(c.field, c.text, v), c.ok) << c.field << " '" << c.text << "'";
    }
}

TEST(PeakShaving, OffsetSteps) {
    EXPECT_EQ(PeakShavStepIndex(0.2f), 1);
    EXPECT_EQ(PeakShavStepIndex(0.5f), 4);
    // 0.25 is an exact tie between two one-decimal texts; it is formatted as "0.2" and so finds
    // the same entry as 0.2.
    EXPECT_EQ(PeakShavStepIndex(0.25f), 1);  // the "%.1f" text is compared
    EXPECT_EQ(PeakShavStepIndex(0.7f), -1);
    EXPECT_EQ(PeakShavStepIndex(0.0f), -1);
    EXPECT_FLOAT_EQ(PeakShavStepOfIndex(-1), 0.0f);  // nothing selected stores 0.0
    EXPECT_FLOAT_EQ(PeakShavStepOfIndex(2), 0.3f);
}

TEST(PeakShaving, LogLinesOnlyForChangedValues) {
    LinkPlantfuncResources();
    const PeakShavSettings a = DefaultPeakShavSettings();
    EXPECT_TRUE(PeakShavLogLines("Peak", "Peak", a, a).empty());
    PeakShavSettings b = a;
    b.peakLimit = 120;
    b.offsetStep = 0.4f;
    b.usePeakMeter = 1;
    b.calculatedOffset = 3.0f;  // a gateway reading: not logged
    // The vectors must match in count and order, so an extra line for calculatedOffset would fail
    // here too.
    EXPECT_EQ(PeakShavLogLines("Peak", "Peak 2", a, b), (std::vector<std::string>{
                                                             "Name  Peak -> Peak 2",
                                                             "Peak limit  0 -> 120",
                                                             "Offset steps  0.20 -> 0.40",
                                                             "Use peak meter Sched.  OFF -> ON",
                                                         }));
    // With old and new swapped, the flag goes from 1 to 0 and its line is still the last.
    EXPECT_EQ(PeakShavLogLines("P", "P", b, a).back(), "Use peak meter Sched.  ON -> OFF");
}

}  // namespace
