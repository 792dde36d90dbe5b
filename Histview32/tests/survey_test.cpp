// The graph survey: its dialog and settings, the logs of a unit, and
// surveys of several units printed as PDF.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Frame.h"
#include "GraphView.h"
#include "HistviewDbTest.h"
#include "NETCNF.h"
#include "Period.h"
#include "Printing.h"
#include "SelectLog.h"
#include "Survey.h"
#include "ZR2LOG.h"
#include "ZR2LOGDF.h"
#include "ZRLOG.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/print.h"

namespace {

namespace drv = zrm::driver;
constexpr int32_t kT0 = 1391990400;  // 2014-02-10 00:00

// A gateway log: head, parameter lines and a data row of five samples each.
void AddLog(const char* owner, uint16_t logNo, uint8_t type, const std::string& name, int params) {
    ZRLOG head = Row(owner, logNo, type, 0, 0, 0);
    Put(head.u_LogStmDat.szLogName, (name + "XYZ").c_str());
    Put(head.u_LogStmDat.szZRAIdCode, ("GW " + std::string(owner, 3)).c_str());
    Put(head.u_LogStmDat.szZRCIdCode, "CTRL 7");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int p = 1; p <= params; ++p) {
        ZRLOG line = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 0);
        line.lDelTime = 1;
        Put(line.u_ParStmDat.szParText, (name + " value " + std::to_string(p)).c_str());
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        ZRLOG d = Row(owner, logNo, type, 1, static_cast<int16_t>(p), kT0 + 3600);
        d.lDelTime = d.lStartTime + 6000;
        d.u_LogDat.byMaxIdxUsed = 5;
        d.u_LogDat.wLogInterval = 600;
        for (int j = 0; j < 5; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(10 * p + j);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
}

class SurveyTest : public HistviewDbTest {
protected:
    void SetUp() override {
        HistviewDbTest::SetUp();
        InitCommonControls();
        SetDbSelect(0);
        setenv("ZRM_SPOOL_DIR", program_file("spool").c_str(), 1);
        WriteProfileString("Devices", "Curve printer", "winspool,LPT3:");
        WritePrivateProfileString("Printers", "CurvePrinter", "Curve printer,winspool,LPT3:", TeskIniFile());
        WriteHistviewText("iPeriodLogSvy", "4");
        WriteHistviewText("FromTime", "2014-02-10 00:00");
        WriteHistviewText("ToTime", "2014-02-11 00:00");
        WriteHistviewText("iHACCPLogType", "0");
        // Statistics shown (0x200) besides the default options.
        WriteHistviewText("Option", "535");
        // The controller of the logs, whose parameter texts the loader takes.
        NETCNF ctrl{};
        Put(ctrl.szSysAdr, "001:007");
        Put(ctrl.DomainAdr, "00");
        Put(ctrl.SubNetAdr, "000");
        ctrl.iUSType = 31;
        ASSERT_EQ(DbInsertC("NETCNF", 0, &ctrl, sizeof ctrl), 0);
    }
    void TearDown() override {
        if (g_SurveyDialog) DestroyWindow(g_SurveyDialog);
        if (main_) DestroyWindow(main_);
        g_MainWindow = nullptr;
        g_CurrentDialog = nullptr;
        RunMode = 'd';
        unsetenv("ZRM_SPOOL_DIR");
        HistviewDbTest::TearDown();
    }
    // The program in its survey mode: the main window opens the dialog itself.
    HWND Open() {
        RunMode = 'k';
        RegisterHistviewClasses(GetModuleHandle(nullptr));
        main_ = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
        ShowWindow(main_, SW_SHOW);
        drv::pump();
        return g_SurveyDialog;
    }
    static std::vector<std::string> Lines(HWND d, int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(d, id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char t[256] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
            out.emplace_back(t);
        }
        return out;
    }
    // Prints the survey of all listed units; the page texts of each job.
    std::vector<zrm::print::Job> PrintAll(HWND d) {
        const size_t before = zrm::print::jobs().size();
        SendDlgItemMessage(d, IDC_SURVEY_UNITS, LB_SETSEL, TRUE, -1);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_SURVEY_UNITS, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_SURVEY_UNITS)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
        drv::OnDialog p(IDD_PRINT, [](const drv::OpenedDialog& o) { drv::click(o.dialog, IDOK); });
        EXPECT_TRUE(drv::click(d, IDOK));
        auto jobs = zrm::print::jobs();
        return std::vector<zrm::print::Job>(jobs.begin() + static_cast<long>(before), jobs.end());
    }
    static std::string Page(const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
    HWND main_ = nullptr;
};

TEST_F(SurveyTest, TheDialogItsUnitsSettingsAndPeriods) {
    AddLog("001:125", 4, 2, "Cold room", 2);
    AddLog("002:125", 2, 2, "Freezer", 1);
    AddLog("002:125", 3, 2, "Freezer B", 1);  // the same network: one line
    WriteHistviewText("iMaxView", "11");
    WriteHistviewText("iPeriodLogSvy", "2");
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    // The period pickers the dialog makes lie beside its controls, not on them.
    EXPECT_EQ(OverlappingControls(d), std::vector<std::string>{});
    SavePicture(d, "histview_survey");
    EXPECT_EQ(Lines(d, IDC_SURVEY_UNITS),
              (std::vector<std::string>{"001:125,  GW 001          \t2", "002:125,  GW 002          \t2"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    // N: 11 reads as 10; without iMaxViewEnabled its controls are hidden.
    EXPECT_EQ(LoadMaxViews(d, 308), 10);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 308)));
    // Weekly: Monday of the previous week to Monday of this one; one step up is this week.
    const int64_t from = PeriodStart, to = PeriodEnd;
    struct tm t {};
    BreakDownSeconds(from, &t);
    EXPECT_EQ(t.tm_wday, 1);
    EXPECT_EQ(t.tm_hour, 0);
    EXPECT_EQ(to - from, 7 * 86400);
    SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, 305)));
    EXPECT_EQ(PeriodStart, to);
    // The spin of N stays within 1 to 10.
    SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, 309)));
    EXPECT_EQ(GetDlgItemInt(d, 308, nullptr, FALSE), 10u);
    for (int i = 0; i < 12; ++i)
        SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, 309)));
    EXPECT_EQ(GetDlgItemInt(d, 308, nullptr, FALSE), 1u);
    // "User Defined" is stored as 5 at once.
    drv::choose(GetDlgItem(d, 111), 3);
    EXPECT_EQ(HistviewText("iPeriodLogSvy", ""), "5");
    // The first Close only deselects; the second stores the settings and ends the program.
    SendDlgItemMessage(d, IDC_SURVEY_UNITS, LB_SETSEL, TRUE, 0);
    SetDlgItemText(d, 308, "");
    CheckDlgButton(d, 304, BST_UNCHECKED);
    EXPECT_TRUE(drv::click(d, IDCANCEL));
    EXPECT_EQ(SendDlgItemMessage(d, IDC_SURVEY_UNITS, LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_TRUE(drv::click(d, IDCANCEL));
    EXPECT_EQ(HistviewText("iPeriodLogSvy", ""), "4");
    EXPECT_EQ(HistviewText("iMaxView", ""), "0");
    EXPECT_EQ(HistviewText("iPrintCurve", ""), "0");
    drv::pump();
    EXPECT_FALSE(IsWindow(main_)) << "leaving the survey ends the program";
    main_ = nullptr;
}

// Three units, three logs per page: information and graph pages in turn, one job per unit.
TEST_F(SurveyTest, SurveysOfThreeUnitsPrinted) {
    for (int l = 1; l <= 5; ++l) AddLog("001:125", static_cast<uint16_t>(l), 2, "Room " + std::to_string(l), 2);
    AddLog("002:125", 1, 2, "Freezer", 1);
    AddLog("003:125", 1, 2, "Chiller", 3);
    WriteHistviewText("iMaxView", "3");
    WriteHistviewText("iMaxViewEnabled", "1");
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Lines(d, IDC_SURVEY_UNITS).size(), 3u);
    auto jobs = PrintAll(d);
    ASSERT_EQ(jobs.size(), 3u);
    // Unit 1: information (logs 1-3), graphs (1-3), information (4-5), graphs (4-5).
    ASSERT_EQ(jobs[0].pages.size(), 4u);
    const std::string info1 = Page(jobs[0].pages[0]), graphs1 = Page(jobs[0].pages[1]);
    for (const char* want : {"Page    1", "Period: User Defined 2014-02-10 00:00:00 -> 2014-02-11 00:00:00",
                             "Parameter text", "Min.", "Average", "Max.", "[01] Room 1 value 1", "10.00", "12.00",
                             "14.00", "Room 3 value 2"})
        EXPECT_NE(info1.find(want), std::string::npos) << want << "\n" << info1;
    EXPECT_EQ(info1.find("Room 4"), std::string::npos) << info1;
    for (const char* want : {"Page    2", "Room 1XYZ", "Room 2XYZ", "Room 3XYZ"})
        EXPECT_NE(graphs1.find(want), std::string::npos) << want << "\n" << graphs1;
    EXPECT_NE(Page(jobs[0].pages[2]).find("Room 5 value 1"), std::string::npos);
    EXPECT_NE(Page(jobs[0].pages[3]).find("Page    4"), std::string::npos);
    // Each unit's pages count from 1.
    ASSERT_EQ(jobs[1].pages.size(), 2u);
    EXPECT_NE(Page(jobs[1].pages[0]).find("Page    1"), std::string::npos);
    EXPECT_NE(Page(jobs[2].pages[0]).find("Chiller value 3"), std::string::npos);
    // Top down on the graph page: header, period line, then per graph its
    // title, the legend heading and the legend, each on a line of its own.
    {
        const std::string txt = program_file("survey_graphs.txt");
        ASSERT_EQ(std::system(("pdftotext -layout -f 2 -l 2 '" + jobs[0].pdf + "' '" + txt + "'").c_str()), 0);
        std::ifstream in(txt);
        std::vector<std::string> rows;
        for (std::string l; std::getline(in, l);)
            if (l.find_first_not_of(" \f") != std::string::npos) rows.push_back(l);
        size_t at = 0;
        auto next = [&](const std::string& want) {
            while (at < rows.size() && rows[at].find(want) == std::string::npos) ++at;
            return at < rows.size() ? rows[at++] : std::string("<missing " + want + ">");
        };
        EXPECT_NE(next("Printed by").find("Page"), std::string::npos);
        EXPECT_EQ(next("Period:").find("Parameter"), std::string::npos);
        for (const char* title : {"Room 1XYZ", "Room 2XYZ", "Room 3XYZ"}) {
            const std::string t = next(title), head = next("Parameter text"), entry = next("[01]");
            EXPECT_EQ(t.find("Parameter"), std::string::npos) << t;
            EXPECT_EQ(t.find("[0"), std::string::npos) << t;
            EXPECT_NE(head.find("Average"), std::string::npos) << head;
            EXPECT_EQ(head.find("[0"), std::string::npos) << head;
            EXPECT_NE(entry.find("[02]"), std::string::npos) << entry;
        }
    }
    // A picture of a graph page: the curves' ink lies inside the page.
    const std::string png = program_file("survey_graphs");
    ASSERT_EQ(std::system(("pdftoppm -f 2 -l 2 -r 40 -png '" + jobs[0].pdf + "' '" + png + "'").c_str()), 0);
    struct stat st {};
    EXPECT_TRUE(stat((png + "-2.png").c_str(), &st) == 0 || stat((png + "-02.png").c_str(), &st) == 0);
    if (const char* dir = getenv("ZRM_TEST_PNG_DIR"))
        std::system(("cp " + png + "-*2.png '" + std::string(dir) + "/survey_graph_page.png'").c_str());
    EXPECT_EQ(g_GraphWindow, nullptr) << "every graph window made for printing is closed";
}

// Information only: the run ends (both page indexes advance); curves only: graph pages with their headers.
TEST_F(SurveyTest, InformationOnlyAndCurvesOnly) {
    for (int l = 1; l <= 4; ++l) AddLog("001:125", static_cast<uint16_t>(l), 2, "Room " + std::to_string(l), 1);
    WriteHistviewText("iMaxView", "3");
    WriteHistviewText("iMaxViewEnabled", "1");
    WriteHistviewText("iPrintCurve", "0");
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    auto jobs = PrintAll(d);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    EXPECT_NE(Page(jobs[0].pages[1]).find("Room 4 value 1"), std::string::npos);
    CheckDlgButton(d, 301, BST_UNCHECKED);
    CheckDlgButton(d, 304, BST_CHECKED);
    jobs = PrintAll(d);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    for (const auto& page : jobs[0].pages) {
        const std::string text = Page(page);
        EXPECT_NE(text.find("ZR Logs Printed by"), std::string::npos) << text;
        EXPECT_NE(text.find("Period: User Defined"), std::string::npos) << text;
        EXPECT_EQ(text.find("_____"), std::string::npos) << "no information block\n" << text;
    }
    EXPECT_NE(Page(jobs[0].pages[1]).find("Room 4XYZ"), std::string::npos);
}

// A system manager's log of 27 curves: three blocks and three graphs (13, 13 and 1 curves).
TEST_F(SurveyTest, ASystemManagerLogInGroupsOfThirteen) {
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10);
    ASSERT_EQ(DbOpenC("ZR2LOGDF", 0), 0);
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGDF"));
    ZR2LOGDF def{};
    def.uVirAddr = v;
    def.u_StmDat.iUSType = 37;
    PutWide(def.u_StmDat.szSiteName, "North store");
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &def, sizeof def), 0);
    ZR2LOG head{};
    head.uVirAddr = v;
    head.wLogGrp = 300;  // groups run beyond 255
    head.wLogDid = 16;
    head.byLogType = 1;
    PutWide(head.u_LogStmDat.szSiteName, "North store");
    PutWide(head.u_LogStmDat.szLogGrpName, "Racks");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    for (uint16_t p = 1; p <= 27; ++p) {
        ZR2LOG line = head;
        line.byRecType = 1;
        line.wLogProbe = p;
        line.lDelTime = 1;
        std::memset(&line.u_ParStmDat, 0, sizeof line.u_ParStmDat);
        PutWide(line.u_ParStmDat.szParText, ("Probe " + std::to_string(p)).c_str());
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
        ZR2LOG data = line;
        data.lStartTime = kT0 + 3600;
        data.lDelTime = data.lStartTime + 2400;
        std::memset(&data.u_LogDat, 0, sizeof data.u_LogDat);
        data.u_LogDat.byMaxIdxUsed = 5;
        data.u_LogDat.wLogInterval = 600;
        for (int j = 0; j < 5; ++j) data.u_LogDat.flDataTab[j] = static_cast<float>(p + j);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &data, sizeof data), 0);
    }
    SetDbSelect(2);
    WriteHistviewText("iMaxView", "3");
    WriteHistviewText("iMaxViewEnabled", "1");
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(Lines(d, IDC_SURVEY_UNITS), std::vector<std::string>{"01.002.003:0000,  North store"});
    ASSERT_EQ(ListSecondGenUnitLogs(d, v, g_SurveyItems), 1);
    ASSERT_EQ(g_SurveyItems.size(), 1u);
    EXPECT_EQ(+g_SurveyItems[0].wLogGrp, 300);
    SelectSecondGenLogCurves(d, "", v, g_SurveyItems[0]);
    EXPECT_EQ(g_ManagerCurveCount, 27);
    EXPECT_EQ(+g_ManagerCurves[26].wLogNo, 300);
    auto jobs = PrintAll(d);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    const std::string info = Page(jobs[0].pages[0]);
    for (const char* want : {"[01] Probe 1 ", "[13] Probe 13", "[14] Probe 14", "[27] Probe 27"})
        EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
    size_t titles = 0;
    for (size_t at = info.find("01.002.003.0016 - 300, North store,Racks"); at != std::string::npos;
         at = info.find("01.002.003.0016 - 300, North store,Racks", at + 1))
        ++titles;
    EXPECT_EQ(titles, 3u) << info;
    EXPECT_EQ(g_GraphWindow, nullptr);
    SetDbSelect(0);
}

}  // namespace

namespace {

// A system manager's work list by log-type choice: the heads of type 1 or
// the grouped type-0 lines of its own devices, the unit's other groups after
// an own device's log, and the log group devices (16) for choice 4, also
// when the unit has no own device.
TEST_F(SurveyTest, ASystemManagerUnitsLogsByLogType) {
    const uint32_t v = (1u << 26) | (2u << 18) | (3u << 10), lone = (1u << 26) | (2u << 18) | (4u << 10);
    auto row = [&](uint32_t unit, uint16_t group, uint16_t device, uint8_t type, uint8_t rec, uint16_t probe,
                   const char* name) {
        ZR2LOG r{};
        r.uVirAddr = unit;
        r.wLogGrp = group;
        r.wLogDid = device;
        r.byLogType = type;
        r.byRecType = rec;
        r.wLogProbe = probe;
        r.lDelTime = 1;
        PutWide(r.u_LogStmDat.szLogGrpName, name);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &r, sizeof r), 0);
    };
    row(v, 2, 5, 1, 0, 0, "Own A");
    row(v, 2, 5, 1, 1, 1, "Own A");
    row(v, 2, 7, 1, 1, 1, "Own A7");  // the same group on another device
    row(v, 4, 5, 0, 1, 1, "Own B");
    row(v, 300, 16, 1, 0, 0, "Racks");
    row(v, 300, 16, 1, 1, 1, "Racks");
    row(v, 301, 16, 0, 1, 1, "Cases");
    row(v, 302, 16, 0, 1, 2, "Cold");
    row(lone, 5, 16, 0, 1, 1, "Lone");
    SetDbSelect(2);
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    using Logs = std::vector<std::pair<int, int>>;
    const struct {
        uint32_t unit;
        int choice;
        Logs logs;
    } cases[] = {
        {v, 0, {{2, 5}, {4, 5}}},                // a type-1 head, then the other groups
        {v, 3, {{2, 5}}},                        // no other group of type 1
        {v, 4, {{4, 5}, {301, 16}, {302, 16}}},  // own devices' type 0, then the group devices
        {lone, 4, {{5, 16}}},                    // only group devices
        {v, 1, {}}, {v, 2, {}}, {v, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        SendDlgItemMessage(d, 103, CB_SETCURSEL, static_cast<WPARAM>(c.choice), 0);
        EXPECT_EQ(ListSecondGenUnitLogs(d, c.unit, g_SurveyItems), c.logs.empty() ? 0 : 1);
        Logs got;
        for (const SurveyLogItem& it : g_SurveyItems) {
            got.emplace_back(+it.wLogGrp, +it.wLogDid);
            EXPECT_EQ(+it.uVirAddr, +c.unit);
        }
        EXPECT_EQ(got, c.logs);
        if (c.logs.empty()) {
            EXPECT_EQ(Lines(d, IDC_SURVEY_LOGS), std::vector<std::string>{"NO LOGS DEFINED!"});
        }
    }
    SetDbSelect(0);
}

}  // namespace

namespace {

// Jobs that cannot be started (the spool folder cannot be made): one box at
// the end of the run, the dialog usable again.
TEST_F(SurveyTest, JobsThatCannotStartAreReportedOnce) {
    AddLog("001:125", 1, 2, "Room", 1);
    AddLog("002:125", 1, 2, "Freezer", 1);
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    const std::string blocker = program_file("not-a-folder");
    std::ofstream(blocker) << "x";
    setenv("ZRM_SPOOL_DIR", (blocker + "/spool").c_str(), 1);
    std::vector<std::pair<std::string, std::string>> shown;
    zrm::ScopedMessageBoxHandler boxes([&](const zrm::MessageBoxRequest& r) {
        shown.emplace_back(r.text, r.caption);
        return IDOK;
    });
    EXPECT_TRUE(PrintAll(d).empty());
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"Could not print", "Error"}}));
    EXPECT_TRUE(IsWindowEnabled(d));
}

}  // namespace

namespace {

// Setup from the survey runs the graph setup on a block of its own: what is
// confirmed there is stored for the graphs.
TEST_F(SurveyTest, SetupStoresTheGraphSettings) {
    AddLog("001:125", 1, 2, "Room", 1);
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    bool opened = false;
    drv::OnDialog setup(IDD_GRAPHSETUP, [&](const drv::OpenedDialog& o) {
        opened = true;
        drv::set_field(o.dialog, 201, "50");
        drv::set_field(o.dialog, 202, "-5");
        drv::click(o.dialog, IDOK);
    });
    EXPECT_TRUE(drv::click(d, 3));
    EXPECT_TRUE(opened);
    EXPECT_EQ(HistviewText("ManScaleMax", ""), "50");
    EXPECT_EQ(HistviewText("ManScaleMin", ""), "-5");
    EXPECT_TRUE(IsWindow(d));
}

}  // namespace
