// The number fields of the yearly schedule editor: only digits, the ranges
// checked when a field is left and before a period or the week is taken,
// and no date beyond what the stored seconds can hold.
#include <gtest/gtest.h>

#include "EditorDbTest.h"
#include "YearlySchedule.h"
#include "zrplatform/dialog_driver.h"

namespace {

using namespace plantfunctest;
using zrm::driver::OpenedDialog;

class PlantfuncYearlyFields : public EditorDbTest {};

bool Contains(const std::vector<std::string>& boxes, const std::string& part) {
    for (const std::string& b : boxes)
        if (b.find(part) != std::string::npos) return true;
    return false;
}

TEST(YearlyScheduleTimes, TheLastStorableMinute) {
    EXPECT_TRUE(FitsStoredTime({2038, 1, 19, 3, 14}));
    EXPECT_FALSE(FitsStoredTime({2038, 1, 19, 3, 15}));
    EXPECT_FALSE(FitsStoredTime({2038, 12, 31, 23, 59}));
    EXPECT_TRUE(FitsStoredTime({1997, 1, 1, 0, 0}));
}

TEST_F(PlantfuncYearlyFields, RangesWhileTypingAndDatesBeyond2038) {
    std::string typed;
    std::vector<std::string> afterLeaving, afterYear, after2038;
    int linesAfter2038 = -1, linesAtEnd = -1;
    zrm::driver::OnDialog editor(IDD_YEARLY, [&](const OpenedDialog& d) {
        HWND hour = GetDlgItem(d.dialog, IDC_YS_GRID);  // Monday, first period, On hour
        zrm::driver::focus(hour);
        zrm::driver::type(hour, "2x5");
        char text[8] = {};
        GetWindowText(hour, text, sizeof text);
        typed = text;
        zrm::driver::focus(GetDlgItem(d.dialog, IDC_YS_GRID + 1));  // leaving it
        afterLeaving = boxes_;
        boxes_.clear();
        zrm::driver::set_field(d.dialog, IDC_YS_GRID, "08");  // until then nothing else is taken

        const char* period[10] = {"", "01", "01", "00", "00", "2038", "01", "19", "03", "15"};
        for (int k = 1; k < 10; ++k) zrm::driver::set_field(d.dialog, IDC_YS_FROM + k, period[k]);
        zrm::driver::set_field(d.dialog, IDC_YS_FROM, "1996");
        zrm::driver::click(d.dialog, IDC_YS_ADD);  // leaving the year refuses it
        afterYear = boxes_;
        boxes_.clear();
        zrm::driver::set_field(d.dialog, IDC_YS_FROM, "2037");
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        after2038 = boxes_;
        boxes_.clear();
        linesAfter2038 = static_cast<int>(SendDlgItemMessage(d.dialog, IDC_YS_LIST, LB_GETCOUNT, 0, 0));
        zrm::driver::set_field(d.dialog, IDC_YS_FROM + 9, "14");
        zrm::driver::click(d.dialog, IDC_YS_ADD);
        linesAtEnd = static_cast<int>(SendDlgItemMessage(d.dialog, IDC_YS_LIST, LB_GETCOUNT, 0, 0));

        // The week is checked on OK as well: 25 is no hour.
        zrm::driver::set_field(d.dialog, IDC_YS_NAME, "Winter");
        for (int k = 1; k < 4; ++k) zrm::driver::set_field(d.dialog, IDC_YS_GRID + k, "10");
        zrm::driver::set_field(d.dialog, IDC_YS_GRID + 2, "11");
        zrm::driver::set_field(d.dialog, IDC_YS_GRID, "25");
        boxes_.clear();
        zrm::driver::click(d.dialog, IDOK);
        EXPECT_TRUE(Contains(boxes_, "0 - 23"));
        EXPECT_TRUE(IsWindow(d.dialog));  // still open
        zrm::driver::click(d.dialog, IDCANCEL);  // the question answered No
    });
    McfEditContext c{};
    std::snprintf(c.gateway, sizeof c.gateway, "012:125");
    c.type = 0;
    c.number = 4;
    EXPECT_EQ(RunYearlySchedule(nullptr, c), 2);
    EXPECT_EQ(typed, "25");  // the letter was refused
    EXPECT_TRUE(Contains(afterLeaving, "0 - 23"));
    EXPECT_TRUE(Contains(afterYear, "1997 - 2038"));
    EXPECT_EQ(after2038, std::vector<std::string>{"Dates after 2038.01.19 03:14 cannot be stored."});
    EXPECT_EQ(linesAfter2038, 0);
    EXPECT_EQ(linesAtEnd, 1);
    McfRow h{};
    EXPECT_NE(ReadMcfRow(4, 0, 0, 0, h, DbOpGetEqual), 0);  // nothing saved
}

}  // namespace
