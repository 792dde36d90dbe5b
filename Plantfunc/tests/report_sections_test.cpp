// The function report's sections built from MCDEF: the alarm settings of
// both alarm types, the defrost schedule table, and parameter texts from the
// controller descriptions.
#include <gtest/gtest.h>

#include "EditorDbTest.h"
#include "FunctionReport.h"
#include "NETCNF.h"
#include "PlantfuncTest.h"
#include "ZRCDES.h"

namespace {

using namespace plantfunctest;

// Each test stores function headers and slot rows, builds a report for the chosen function numbers
// and looks for finished text lines in it. Settings lays out the alarm rows, Lines runs the report
// and Has searches the result. The parameter test also fills the network and description tables
// that the report draws names from.
class PlantfuncReportSections : public EditorDbTest {
protected:
    void SetUp() override {
        EditorDbTest::SetUp();
        // Leftover descriptions could give a text to the parameter that is expected to have none.
        ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
        ASSERT_LE(DbOpenC("ZRCDES", 0), 0);
    }
    std::vector<std::string> Lines(const std::vector<uint8_t>& numbers) {
        McfReport report;
        report.Build("012:125", "GATE01", numbers);
        std::vector<std::string> out;
        for (const auto& l : report.lines) out.push_back(l.text);
        return out;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Byte 0 takes the flag and the int16 values follow without a gap, so {12, 20, 28} fills bytes
    // 1 to 6. The values lie at odd offsets, hence the memcpy.
    static McfRow Settings(uint8_t number, uint8_t slot, std::initializer_list<int16_t> values, uint8_t flag) {
        McfRow r = RefRow(number, 4, slot, 0);
        r.byContent[0] = flag;
        int at = 1;
        for (int16_t v : values) {
            std::memcpy(r.byContent + at, &v, 2);
            at += 2;
        }
        return r;
    }
};

TEST_F(PlantfuncReportSections, AlarmSettingsOfBothTypes) {
    Header(3, 2, "Offset alarm");
    Insert(Settings(3, 2, {12, 20, 28}, 1));
    Header(4, 5, "Direct alarm");
    Insert(Settings(4, 2, {-5, 18, 26, 7}, 0));
    const std::vector<std::string> lines = Lines({3, 4});
    // The literal is split after \xb0 because C is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_TRUE(Has(lines, "[X] Act. if outdoor Temp >: 12\xb0" "C, Outdoor Temp: 20\xb0" "C --> 28\xb0" "C"));
    EXPECT_TRUE(Has(lines, "[ ] Act. if outdoor Temp >: -5\xb0" "C, Outdoor Temp: 18\xb0" "C --> 26\xb0" "C, Limit: 7\xb0" "C,"));
}

TEST_F(PlantfuncReportSections, DefrostScheduleTable) {
    Header(7, 7, "Defrost");
    McfRow r = RefRow(7, 4, 3, 0);
    DefrostSchedule d{};
    // Times are minutes after midnight, eight to a schedule: 14 * 60 + 30 = 870 prints as 14:30,
    // and index 8 is the first time of the second schedule. Entries left at 0 print as a bare
    // colon.
    d.times[0] = 6 * 60;             // schedule 1, first defrost
    d.times[1] = 14 * 60 + 30;       // schedule 1, second
    d.times[8] = 22 * 60 + 5;        // schedule 2, first
    // The days start with Monday at index 0 and hold a zero-based schedule number, so a 2 at index
    // 2 prints as "Wed  : Schedule 3".
    d.weekdays[5] = d.weekdays[6] = 1;  // weekends use schedule 2
    d.weekdays[2] = 2;
    std::memcpy(r.byContent, &d, sizeof d);
    Insert(r);
    const std::vector<std::string> lines = Lines({7});
    auto at = std::find(lines.begin(), lines.end(), "Defrost Schedules");
    ASSERT_NE(at, lines.end());
    // The title, the column heads and eight defrost rows make ten lines; this guards the indexing
    // up to at[9].
    ASSERT_GE(lines.end() - at, 10);
    EXPECT_EQ(at[1], "Schedule 1     Schedule 2     Schedule 3                      ");
    EXPECT_EQ(at[2], "06:00          22:05            :            Mon  : Schedule 1");
    EXPECT_EQ(at[3], "14:30            :              :            Tue  : Schedule 1");
    EXPECT_EQ(at[4], "  :              :              :            Wed  : Schedule 3");
    EXPECT_EQ(at[8], "  :              :              :            Sun  : Schedule 2");
    EXPECT_EQ(at[9], "  :              :              :            ");  // the eighth defrost: no day
}

TEST_F(PlantfuncReportSections, ParameterTextsFromTheDescriptions) {
    NETCNF n{};
    Put(n.szSysAdr, "012:003");
    Put(n.szIdCode, "Cabinet 3");
    Put(n.szZRCId, "TYPE-B");
    Put(n.szDesId, "DES-A");
    n.iUSType = 32;
    ASSERT_EQ(DbInsertC("NETCNF", 0, &n, sizeof n), 0);
    ZRCDES des{};
    Put(des.szDesId, "DES-A");
    des.iGrp = 1, des.iBlockType = 3, des.iBlockNo = 1, des.iParNo = 7;
    Put(des.szParText, "Room temp");
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &des, sizeof des), 0);
    Header(1, 1, "Cabinets on");
    auto param = [](uint8_t slot, uint8_t par, uint16_t flags) {
        McfRow r = RefRow(1, kSlotInputs, slot, 3, flags);
        r.byContent[0] = 3, r.byContent[1] = 1, r.byContent[2] = par;
        return r;
    };
    Insert(param(1, 7, 0));                   // described
    Insert(param(2, 9, 0));                   // not described
    const std::vector<std::string> lines = Lines({1});
    auto row = [&](const char* parameter) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // The first condition is a starts-with test. The prefix is 24 characters long, so the
            // parameter text has to follow it directly.
            return l.rfind("   3   Cabinet 3        ", 0) == 0 && l.find(parameter) == 24;
        });
    };
    EXPECT_TRUE(row("Room temp"));
    EXPECT_TRUE(row("???"));
}

}  // namespace
