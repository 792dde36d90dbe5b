// The peak shaving graph and the optimiser history on MCDEF: what the charts
// show (and pictures of them), the exports against expected files, the
// month ends, the separators, the checksum line, the time zone left alone,
// and the choice of the critical cases.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "BarChart.h"
#include "EditorDbTest.h"
#include "McfEditor.h"
#include "NETCNF.h"
#include "OptimiserHistory.h"
#include "PeakGraph.h"
#include "PeakShaving.h"
#include "PlantfuncTest.h"
#include "ZR32.h"
#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/profile.h"
#include "zrplatform/tz.h"

namespace {

using namespace plantfunctest;
using zrm::driver::OpenedDialog;

// The result of mkdir is ignored on purpose: a folder left by an earlier run makes it fail, and
// the path is returned either way.
std::string Pictures() {
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

// Opened in binary so that line ends stay \r\n; the exports are compared byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives each test one gateway row and the means to build graph and history rows in MCDEF. The
// functions themselves are inserted by the tests, so a test sees just the numbers it made.
class PlantfuncGraphs : public EditorDbTest {
protected:
    // The base fixture is set up first, then the gateway is inserted. A failed ASSERT here makes
    // gtest skip the test body.
    void SetUp() override {
        EditorDbTest::SetUp();
        NETCNF gw{};
        Put(gw.szSysAdr, "012:125");
        // GatewayIdCode reads this text back for the address 012:125, and it ends the log line of
        // the export.
        Put(gw.szIdCode, "Store 12");
        gw.iUSType = 33;
        Put(gw.DomainAdr, "00");
        Put(gw.SubNetAdr, "000");
        ASSERT_EQ(DbInsertC("NETCNF", 0, &gw, sizeof gw), 0);
    }
    // The two graph rows of a peak-shaving function: slot 3 consumption, slot 4 load.
    static void GraphRows(uint8_t number, bool load) {
        // One header of type 4, then one row per table. A table is two runs of 13 floats, the
        // second starting at byte 52 (13 x 4). Index 0 is January and index 12 the current month.
        Header(number, 4, "Peak");
        float low[13], high[13];
        // Whole and half numbers are exact in a float, so the tests may compare them with
        // EXPECT_EQ. Here low is the low tariff and high the normal tariff: January has 0.5 and
        // 112.5, the current month 12.5 and 232.5.
        for (int i = 0; i < 13; ++i) low[i] = 0.5f + i, high[i] = 112.5f + 10 * i;
        McfRow r = RefRow(number, kSlotSettings, 3, 0);
        std::memcpy(r.byContent, low, sizeof low);
        std::memcpy(r.byContent + 52, high, sizeof high);
        Insert(r);
        // Without the second row the function has consumption but no load, which is the case that
        // must end in "Graph data not found".
        if (!load) return;
        // For the load table the first run is the normal load and the second the peak load: 20.0
        // and 30.5 in January, 32.0 and 42.5 for the current month.
        for (int i = 0; i < 13; ++i) low[i] = 20.0f + i, high[i] = 30.5f + i;
        // The same row is used again; the slot number and the 104 bytes of the two runs are all
        // that differ from the consumption row.
        r.bySlotNo = 4;
        std::memcpy(r.byContent, low, sizeof low);
        std::memcpy(r.byContent + 52, high, sizeof high);
        Insert(r);
    }
    static struct tm Date(int year, int month) {
        struct tm t {};
        // struct tm counts years from 1900 and months from 0, so Date(2026, 3) holds 126 and 2.
        // The 15th is no month start or end, so neither can come from the date by chance.
        t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = 15;
        return t;
    }
    static PeakGraphExport Export(uint8_t number, char list, char decimal) {
        PeakGraphExport e;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Both tables
        // must exist, so a caller first needs GraphRows with load set.
        EXPECT_TRUE(ReadGraphTables(number, kGraphConsumption, e.consumption));
        EXPECT_TRUE(ReadGraphTables(number, kGraphLoad, e.load));
        e.functionName = "Peak";
        e.number = number;
        e.gateway = "012:125";
        e.idCode = GatewayIdCode("012:125");
        e.list = list, e.decimal = decimal;
        return e;
    }
    static void HistoryRows(uint8_t number, uint8_t slot, const std::vector<int>& minutes) {
        // An MCDEF row takes 20 entries and rows count from 1. The test for row 1 lets an empty
        // list still insert one row without entries; 23 minutes give rows of 20 and 3.
        for (size_t first = 0, row = 1; first < minutes.size() || row == 1; first += 20, ++row) {
            McfRow r = RefRow(number, kSlotSettings, slot, static_cast<uint8_t>(row));
            std::vector<LoadEntry> e;
            // Entry i gets position i, address 10 + i and section i % 2, so entry 1 is shown as
            // "011 B" and entry 22 as case 23 at address 032, section A.
            for (size_t i = first; i < minutes.size() && i < first + 20; ++i)
                e.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(10 + i), static_cast<uint8_t>(i % 2),
                             static_cast<uint16_t>(minutes[i])});
            PutRowEntries(r, e.data(), static_cast<int>(e.size()));
            Insert(r);
            // A row that is not full is the last one. With exactly 20 entries the loop condition
            // ends it instead, and no empty second row is written.
            if (e.size() < 20) break;
        }
    }
    // The data lines (after "Date/Time") of an export body.
    static std::vector<std::string> DataLines(const std::string& body) {
        std::vector<std::string> out;
        // A body without the "Date/Time" heading makes substr throw, so the test fails here rather
        // than going on with no lines.
        std::istringstream in(body.substr(body.find("Date/Time")));
        std::string line;
        // Drops the heading line itself. The loop then ends at the blank line, which getline
        // returns as a single \r, and cuts that \r off each line it keeps.
        std::getline(in, line);
        while (std::getline(in, line) && line != "\r") out.push_back(line.substr(0, line.size() - 1));
        return out;
    }
};

TEST_F(PlantfuncGraphs, PeakGraphExportMatchesTheExpectedFileAndKeepsTheChosenPathWhole) {
    GraphRows(7, true);
    const std::string body = PeakGraphExportBody(Export(7, ';', ','), Date(2026, 3));
    const std::string header = PeakGraphExportHeader(body);
    ASSERT_EQ(header.size(), 14u);
    // The sum covers every byte after the first line, line ends included.
    int32_t sum = 0;
    // Read as unsigned char, so that a byte above 127 adds its full value instead of a negative
    // one.
    for (unsigned char c : body) sum += c;
    // The sum is padded with zeros to 11 digits, which with "21 " makes the 14 characters checked
    // above: a sum of 12345 gives "21 00000012345".
    EXPECT_EQ(header, "21 " + std::string(11 - std::to_string(sum).size(), '0') + std::to_string(sum));
    // A folder with a dot: the file keeps its name and extension.
    const std::string dir = program_file("exp.dir");
    ::mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + PeakGraphFileName(Date(2026, 3));
    // Two digits each for year and month, then 01: the date passed in is the 15th, so the day in
    // the name does not come from it.
    EXPECT_EQ(PeakGraphFileName(Date(2026, 3)), "MC260301.csv");
    ASSERT_TRUE(WritePeakGraphFile(nullptr, path, body));
    // Compares the whole file, checksum line included. If the path were cut at the dot of
    // "exp.dir", nothing would be found under this name.
    EXPECT_EQ(ReadAll(path), ReadAll(std::string(PLANTFUNC_TEST_DATA) + "/peakgraph_MC260301.csv"));
    EXPECT_TRUE(boxes_.empty());
}

// The table is kept by calendar month, so the year of each line depends on the current month:
// months before it belong to this year, the current one and those after it to last year. In May
// 2024 the lines run from May 2023 to April 2024.
TEST_F(PlantfuncGraphs, PeakGraphExportWritesTheLastTwelveMonthsWithRealMonthEnds) {
    GraphRows(7, true);
    struct Case {
        int year, month;
        const char* first;
        const char* last;
        const char* february;
    } cases[] = {
        {2026, 1, "2025-01-31", "2025-12-31", "2025-02-28"},
        {2026, 12, "2025-12-31", "2026-11-30", "2026-02-28"},
        {2024, 5, "2023-05-31", "2024-04-30", "2024-02-29"},  // a leap year's February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<std::string> lines = DataLines(PeakGraphExportBody(Export(7, ',', '.'), Date(c.year, c.month)));
        // An ASSERT, because front() and back() below are undefined on an empty list.
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines.front().substr(0, 10), c.first);
        EXPECT_EQ(lines.back().substr(0, 10), c.last);
        // February has no fixed place in the list: it is the second line in January, the third in
        // December and the tenth in May, so it is searched for.
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.substr(0, 10) == c.february; });
        EXPECT_TRUE(found);
    }
    // January's element: normal and low tariff, normal and peak load; the current month is left out.
    const std::vector<std::string> jan = DataLines(PeakGraphExportBody(Export(7, ',', '.'), Date(2026, 1)));
    // The normal tariff comes before the low one, the reverse of the stored order, while the two
    // loads keep theirs. Values have one decimal, and a list separator also follows the last
    // value.
    EXPECT_EQ(jan[0], "2025-01-31 00:00:00,112.5,0.5,20.0,30.5,");
}

TEST_F(PlantfuncGraphs, TheExportLeavesTheTimeZoneAndStopsWithoutLoadData) {
    GraphRows(7, true);
    GraphRows(8, false);
    // A zone with summer time is set, so that both a lost zone and a lost summer rule would change
    // the hour of the fixed time below.
    ASSERT_EQ(_putenv("TZ=CET-1CEST"), 0);
    _tzset();
    const time_t fixed = 1782900000;  // a summer day
    struct tm before {}, after {};
    zrm_localtime(&fixed, &before);
    const std::string dir = program_file("export");
    ::mkdir(dir.c_str(), 0755);
    auto save = [&](const std::string& name) {
        // Name and folder are captured by value: the handler runs after save has returned, when a
        // reference to its argument would no longer be valid.
        return [name, dir](const OpenedDialog& d) {
            zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, dir + "/" + name);
            zrm::driver::click(d.dialog, IDOK);
        };
    };
    {
        // The handler lives in a block of its own, so it is gone before the one for none.csv is
        // made for the same dialog template.
        zrm::driver::OnDialog file(zrm::kFileDialogTemplate, save("whole.csv"));
        EXPECT_TRUE(ExportGraphCsv(nullptr, "012:125", 7, "Peak"));
    }
    EXPECT_STREQ(std::getenv("TZ"), "CET-1CEST");
    // The variable alone is not enough: the runtime keeps its own zone state, set by _tzset, so
    // the same time is converted once more and the hours are compared.
    zrm_localtime(&fixed, &after);
    EXPECT_EQ(after.tm_hour, before.tm_hour);
    const std::string written = ReadAll(dir + "/whole.csv");
    EXPECT_EQ(written.substr(0, 3), "21 ");
    EXPECT_NE(written.find("Peak Shaving\r\n\r\nLog name,"), std::string::npos);
    // The function number is padded to three digits, 7 becoming 007, and the gateway's id code
    // closes the line.
    EXPECT_NE(written.find("[01] Peak 007,012:125,012:125,Store 12"), std::string::npos);
    {
        // Function 8 has no load table: the export stops after the file dialog, no file.
        zrm::driver::OnDialog file(zrm::kFileDialogTemplate, save("none.csv"));
        // The file dialog is still answered with OK, so the false result comes from the missing
        // table and not from a cancelled dialog.
        EXPECT_FALSE(ExportGraphCsv(nullptr, "012:125", 8, "Peak"));
    }
    struct stat st {};
    EXPECT_NE(::stat((dir + "/none.csv").c_str(), &st), 0);
    EXPECT_EQ(boxes_.back(), "Graph data not found");
    // A file that cannot be created, and separators that are the same: messages, no file.
    EXPECT_FALSE(WritePeakGraphFile(nullptr, dir + "/missing/x.csv", "body"));
    EXPECT_EQ(boxes_.back(), "Cannot write to file " + dir + "/missing/x.csv");
    // Makes the list separator equal to the decimal point. Function 7 has both tables, so the
    // separators are what stops this export.
    WriteProfileString("intl", "sList", ".");
    EXPECT_FALSE(ExportGraphCsv(nullptr, "012:125", 7, "Peak"));
    EXPECT_EQ(boxes_.back(), "The list and decimal separators specified by the system are identical. "
                             "Replace the list or decimal separator.");
    // The profile entry and the time zone outlast this step, so both are put back for whatever
    // runs next in the process.
    WriteProfileString("intl", "sList", ",");
    _putenv("TZ=");
    _tzset();
}

TEST_F(PlantfuncGraphs, PeakGraphShowsThirteenMonthsOfTwoSeriesFromTheEditorButtons) {
    GraphRows(7, true);
    GraphRows(8, false);
    std::string caption;
    BarChartModel shown;
    bool swatch = false;
    int opened = 0;
    // This handler stays in place to the end of the test and serves every graph opened in it, also
    // those opened from the editor. What it records is therefore that of the last graph shown.
    zrm::driver::OnDialog graph(IDD_PEAKGRAPH, [&](const OpenedDialog& d) {
        ++opened;
        char t[120] = {};
        GetWindowText(d.dialog, t, sizeof t);
        caption = t;
        HWND chart = GetDlgItem(d.dialog, 1120);
        // The model is copied, because the checks run after the dialog and its chart are closed.
        shown = *BarChartOf(chart);
        // The legend's swatches are painted with the series' brushes.
        swatch = reinterpret_cast<HBRUSH>(SendMessage(d.dialog, WM_CTLCOLORSTATIC, 0,
                                                      reinterpret_cast<LPARAM>(GetDlgItem(d.dialog, 1123)))) !=
                 GetSysColorBrush(COLOR_BTNFACE);
        // The axis title picks the file name, so the consumption and the load picture do not
        // overwrite each other.
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, Pictures() + "/plantfunc_peakgraph_" +
                                                              (shown.axis[1].title == "kW" ? "load" : "consumption") +
                                                              ".png"));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunPeakShavingGraph(nullptr, "012:125", 7, 4, "Peak", kGraphConsumption), IDCANCEL);
    EXPECT_EQ(caption, "ZRA control function - Peak Shaving, Consumption");
    EXPECT_TRUE(swatch);
    // These two are ASSERTs because the rows and columns are indexed below.
    ASSERT_EQ(shown.rows, 13);
    ASSERT_EQ(shown.columns, 2);
    EXPECT_EQ(shown.rowLabels[0], "Jan.");
    EXPECT_EQ(shown.rowLabels[12], "Cur. month");
    // The chart swaps the two stored runs for consumption: column 0 is the run at byte 52.
    EXPECT_EQ(shown.values[0][0], 112.5);  // normal tariff first
    EXPECT_EQ(shown.values[0][1], 0.5);
    EXPECT_EQ(shown.seriesColours[0], RGB(255, 255, 0));
    EXPECT_EQ(shown.seriesColours[1], RGB(0, 0, 255));
    EXPECT_EQ(shown.axis[1].title, "kWh");

    EXPECT_EQ(RunPeakShavingGraph(nullptr, "012:125", 7, 4, "Peak", kGraphLoad), IDCANCEL);
    EXPECT_EQ(caption, "ZRA control function - Peak Shaving, Load");
    // The load keeps the stored order. Row 12 is the current month, and its second value is 30.5 +
    // 12 = 42.5.
    EXPECT_EQ(shown.values[12][1], 42.5);
    EXPECT_EQ(shown.seriesColours[0], RGB(0, 255, 0));

    // A missing load table: text 359 and no dialog.
    opened = 0;
    boxes_.clear();
    EXPECT_EQ(RunPeakShavingGraph(nullptr, "012:125", 8, 4, "Peak", kGraphLoad), -1);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Graph data not found"}));

    // The editor's buttons open the graph of their mode.
    PeakShavSettings s = DefaultPeakShavSettings();
    // Function 7 already has its header and graph rows; these add settings slots 1 and 2 and an
    // output reference to node 3 for the editor to load.
    McfRow one = RefRow(7, kSlotSettings, 1, 0), two = RefRow(7, kSlotSettings, 2, 0);
    PutPeakShavSettings(two, s);
    Insert(one);
    Insert(two);
    Insert(RefRow(7, kSlotOutputs, 1, 3));
    zrm::driver::OnDialog editor(IDD_PEAKSHAVING, [&](const OpenedDialog& d) {
        // Each click runs a graph as a modal dialog, which the handler above closes before the
        // next click. Button 1117 comes last, so the caption checked at the end is that of its
        // graph; the one of button 65 is counted.
        zrm::driver::click(d.dialog, 65);
        zrm::driver::click(d.dialog, 1117);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    McfEditContext c{};
    std::strcpy(c.gateway, "012:125");
    c.type = 4;
    c.number = 7;
    opened = 0;
    RunFunctionEditor(nullptr, c);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(caption, "ZRA control function - Peak Shaving, Load");
}

// ---- optimiser history ----

std::vector<LoadEntry> Cases(const std::vector<int>& minutes) {
    // The position is the index in the input, so that a case can still be recognised after a
    // selection has shortened the list.
    std::vector<LoadEntry> out;
    for (size_t i = 0; i < minutes.size(); ++i)
        out.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), 0, static_cast<uint16_t>(minutes[i])});
    return out;
}
std::vector<int> Positions(const std::vector<LoadEntry>& a) {
    std::vector<int> out;
    for (const LoadEntry& e : a) out.push_back(e.position);
    return out;
}

TEST(PlantfuncHistorySelection, CriticalCasesOfBothPeriods) {
    // The rank of a case is the number of cases with a strictly larger value: 5 has the two nines
    // above it, a nine has none, and 0 has three. Index 4 is past the end and gives -1.
    const std::vector<LoadEntry> ranked = Cases({5, 9, 9, 0});
    EXPECT_EQ(CountLargerEntries(0, ranked), 2);
    EXPECT_EQ(CountLargerEntries(1, ranked), 0);  // equal values share a rank
    EXPECT_EQ(CountLargerEntries(3, ranked), 3);
    EXPECT_EQ(CountLargerEntries(4, ranked), -1);

    struct Case {
        const char* name;
        std::vector<int> a, b;
        std::vector<int> kept;  // empty: unchanged
    } cases[] = {
        {"different lengths", {1, 2, 3}, {1, 2}, {}},
        {"fewer than ten", {5, 1, 7}, {0, 3, 2}, {0, 1, 2}},
        {"twelve cases", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies are made for each case, because the selection changes both lists in place.
        std::vector<LoadEntry> a = Cases(c.a), b = Cases(c.b);
        SelectCriticalCases(a, b);
        if (c.kept.empty()) {
            EXPECT_EQ(a.size(), c.a.size());
            EXPECT_EQ(b.size(), c.b.size());
            continue;
        }
        // Both periods must keep the same cases. For the twelve falling values the ranks equal the
        // positions, so positions 10 and 11 drop out.
        EXPECT_EQ(Positions(a), c.kept);
        EXPECT_EQ(Positions(b), c.kept);
    }
    // Twenty cases with other leaders in each period: more than ten, at most fourteen, in case order.
    std::vector<int> day(20), week(20);
    // The two periods rank the cases in opposite order: day falls from 100 to 81 while week rises
    // from 10 to 29.
    for (int i = 0; i < 20; ++i) day[i] = 100 - i, week[i] = 10 + i;
    std::vector<LoadEntry> a = Cases(day), b = Cases(week);
    SelectCriticalCases(a, b);
    EXPECT_GT(a.size(), 10u);
    EXPECT_LE(a.size(), 14u);
    const std::vector<int> order = Positions(a);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(a.front().position, 0);  // the day's leader
    // Case 19 has the smallest day value, 81, so it can only have been kept for its week value,
    // the largest with 29.
    EXPECT_EQ(a.back().position, 19);  // the week's leader
}

TEST_F(PlantfuncGraphs, HistoryChartsShowTheCriticalCasesWithScaledAxes) {
    Header(105, 8, "Po 105");
    // Minutes are stored and hours are shown. With four cases, fewer than ten, nothing is left
    // out, not even the one with 0 minutes.
    HistoryRows(105, kHistory24h, {120, 30, 60, 0});
    HistoryRows(105, kHistory7d, {600, 900, 30, 60});
    std::string group;
    BarChartModel day, week;
    zrm::driver::OnDialog history(IDD_OPTIMISER_HISTORY, [&](const OpenedDialog& d) {
        char t[120] = {};
        GetDlgItemText(d.dialog, 1161, t, sizeof t);
        group = t;
        // Control 1159 is the chart of the day and 1158 that of the week. Both models are copied
        // before the click closes the dialog.
        day = *BarChartOf(GetDlgItem(d.dialog, 1159));
        week = *BarChartOf(GetDlgItem(d.dialog, 1158));
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, Pictures() + "/plantfunc_optimiser_history.png"));
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunOptimiserHistory(nullptr, "012:125", 105), IDOK);
    EXPECT_EQ(group, "Critical case, 24 Hour period");
    ASSERT_EQ(day.rows, 4);
    EXPECT_EQ(day.rowLabels[1], "011 B");
    EXPECT_DOUBLE_EQ(day.values[0][0], 2.0);
    // 2.0 hours: the axis goes to 3 hours, 13 % of the day (12.5 rounded half up).
    EXPECT_EQ(day.axis[1].maximum, 3.0);
    // Axis 2 is the hour axis as a share of the period: 3 x 100 / 24 = 12.5.
    EXPECT_EQ(day.axis[2].maximum, 13.0);
    EXPECT_EQ(week.axis[1].maximum, 16.0);  // 15 hours whole: one more
    EXPECT_EQ(week.axis[2].maximum, 10.0);  // 16 x 100 / 168 = 9.5, rounded half up

    // No history at all: text 426 and the dialog closes.
    Header(6, 8, "Empty");
    boxes_.clear();
    // The handler above clicks OK, so IDCANCEL comes from the dialog closing by itself. Function 6
    // has a header but no history row.
    EXPECT_EQ(RunOptimiserHistory(nullptr, "012:125", 6), IDCANCEL);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"'Empty': There are no historical data available"}));
}

TEST_F(PlantfuncGraphs, HistoryExportHoldsEveryEntryWithDotsAndSemicolons) {
    Header(105, 8, "Po 105");
    std::vector<int> many(23, 60);
    // 720 minutes are 12.0 hours, 50.0 % of a day. The other 22 entries are one hour each, 4.2 %.
    many[0] = 720;
    HistoryRows(105, kHistory24h, many);
    // 1008 minutes are 16.8 hours, 10.0 % of the 168 hours of a week.
    HistoryRows(105, kHistory7d, {1008});
    // The decimal comma is set to show that the export does not follow it: the values below still
    // have dots.
    WriteProfileString("intl", "sDecimal", ",");
    WriteProfileString("intl", "sList", ";");
    struct tm now {};
    // Month and day differ (March, the 4th), so 03/04/26 proves that the month comes first.
    now.tm_year = 126, now.tm_mon = 2, now.tm_mday = 4, now.tm_hour = 9, now.tm_min = 5, now.tm_sec = 7;
    const std::string text = HistoryExportText(105, "012:125", "Po 105", now);
    // Takes everything before the first data line, so the title, the address line, the blank line
    // and the headings are compared as one piece.
    EXPECT_EQ(text.substr(0, text.find("1;010")),
              "Po Optimizer 'Po 105'\r\nNet address 012, MCF number 105, 03/04/26 09:05:07\r\n\r\n"
              "24 Hour period\r\nCase no.;Addr.;Sect.;Hours in %;Hours of selection;\r\n");
    EXPECT_NE(text.find("1;010;A;50.0;12.0\r\n"), std::string::npos);
    EXPECT_NE(text.find("23;032;A;4.2;1.0\r\n"), std::string::npos);  // the second row is read too
    EXPECT_NE(text.find("7 day period\r\nCase no.;"), std::string::npos);
    EXPECT_NE(text.find("1;010;A;10.0;16.8\r\n\r\n"), std::string::npos);
    // Only the network part of the address goes into the name, and the function number is not
    // padded: 5 and not 005.
    EXPECT_EQ(HistoryExportName("/x/exp", "012:125", 5), "/x/exp/012_MCF_5.csv");

    // Function 105 is exported like any other.
    const std::string dir = program_file("hist");
    ::mkdir(dir.c_str(), 0755);
    // From the dialog's Export button; the proposed name is the network's and the function's.
    std::string proposed;
    zrm::driver::OnDialog history(IDD_OPTIMISER_HISTORY, [&](const OpenedDialog& d) {
        // Button 10 opens the file dialog inside this click; its handler below finishes it before
        // OK closes the history.
        zrm::driver::click(d.dialog, 10);
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog file(zrm::kFileDialogTemplate, [&](const OpenedDialog& d) {
        char t[MAX_PATH] = {};
        GetDlgItemText(d.dialog, zrm::kFileNameEdit, t, sizeof t);
        // The proposed name is read first, because the next step overwrites the field.
        proposed = t;
        zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, dir + "/h105.csv");
        zrm::driver::click(d.dialog, IDOK);
    });
    EXPECT_EQ(RunOptimiserHistory(nullptr, "012:125", 105), IDOK);
    EXPECT_NE(proposed.find("012_MCF_105.csv"), std::string::npos) << proposed;
    EXPECT_NE(ReadAll(dir + "/h105.csv").find("1;010;A;50.0;12.0\r\n"), std::string::npos);
    EXPECT_EQ(boxes_.back(), "Po optimizer was exported to data file\n'" + dir + "/h105.csv'");
    // Neither a header nor history rows were inserted for function 106, so there is nothing to
    // export.
    EXPECT_FALSE(ExportHistoryCsv(nullptr, 106, "012:125", "x"));
}

}  // namespace
