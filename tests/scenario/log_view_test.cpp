// The log view in the plant day: with the suite up and a system manager's
// log collected, the operator opens the log curves from the main menu,
// chooses the system managers' logs, clicks the unit open in the log tree,
// ticks its point, takes today as the period and shows the graph; the
// graph's table is printed, and the printout holds the collected samples.
// The suite is then shut down from the main menu, which ends the log view.
#include <cmath>
#include <regex>

#include "PlantLogs.h"
#include "zrplatform/commctrl.h"

namespace {

using namespace scenario;

// The main menu's "Log Curves".
constexpr UINT kMenuLogCurves = 6;
// The log selection's controls.
constexpr int kLogTree = 1001, kDatabase = 110, kPeriod = 111;
// The system managers' logs in the database choice, "Daily" in the period choice.
constexpr int kSystemManagerLogs = 2, kDaily = 1;
// The graph view's print command; the print dialog's printer, curve and table.
constexpr int kGraphPrint = 5, kPrinter = 101, kPrintCurve = 701, kPrintTable = 702;

class LogView : public LoggedPlant {
protected:
    // A visible top-level window of the log view's process that holds the control.
    HWND DialogWith(int control) {
        return ProcessWindow(viewPid_, [control](HWND w) { return GetDlgItem(w, control) != nullptr; });
    }
    // The choice of a drop-down list, as the user picks it.
    static void Choose(HWND dialog, int id, int item) {
        HWND combo = GetDlgItem(dialog, id);
        SendMessage(combo, CB_SETCURSEL, item, 0);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    // A click of the left mouse button at a point of a window's client area.
    static void Click(HWND w, int x, int y) {
        PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // The tree's rows: the item shown in a row, and where its check box and text are.
    struct Row {
        int checkX, textX, y;
    };
    static Row RowOf(HWND tree, int shown, int depth) {
        const int height = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
        const int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
        // The lines at the root take one indent; the check box is 16 wide.
        const int box = (depth + 1) * indent + 2;
        return {box + 8, box + 16 + 12, shown * height + height / 2};
    }
    static HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    static int CheckState(HWND tree, HTREEITEM item) {
        return static_cast<int>(
            (SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
    }
    static std::string Text(HWND w) {
        char text[256] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    // The job records of the printouts in the session's spool folder.
    std::vector<std::string> PrintRecords() {
        std::vector<std::string> out;
        const std::string dir = session().session_dir() + "/spool";
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".txt") out.push_back(ReadFile(e.path().string()));
        return out;
    }

    // The log table's heads and parameter lines, for a failure's message.
    std::string LogRows() {
        std::string out;
        for (auto& r : db().rows("SELECT byRecType, uVirAddr, wLogGrp, wLogDid, wLogProbe, lStartTime, lDelTime, byLogType "
                                 "FROM ZR2LOG ORDER BY uVirAddr, wLogGrp, byRecType")) {
            for (auto& f : r) out += f + " ";
            out += "\n";
        }
        for (auto& r : db().rows("SELECT byRecType, uVirAddr, wLogGrp, wLogDid, wLogProbe, lStartTime, lDelTime, byLogType, "
                                 "u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval FROM " + SplitTable() +
                                 " ORDER BY lStartTime")) {
            out += "split: ";
            for (auto& f : r) out += f + " ";
            out += "\n";
        }
        return out;
    }

    DWORD viewPid_ = 0;
};

TEST_F(LogView, TheOperatorShowsTheCollectedLogAndPrintsItsTable) {
    PrepareLoggedPlant();
    // The plant PC's printer.
    std::ofstream(std::string(std::getenv("ZRM_CONFIG_DIR")) + "/WIN.INI", std::ios::app)
        << "[Devices]\r\nLog printer=winspool,LPT1:\r\n[windows]\r\ndevice=Log printer,winspool,LPT1:\r\n";
    StartPlant();
    ASSERT_TRUE(WaitForCollection()) << Boxes();
    const long samples = SamplesStored();
    ASSERT_GE(samples, 200) << SampleRows() << " rows";

    // The log curves from the main menu.
    PostMessage(menu_, WM_COMMAND, kMenuLogCurves, 0);
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = Window("HISTVIEW")) != nullptr; }, 20000)) << Boxes() << MenuWindows();
    GetWindowThreadProcessId(main, &viewPid_);
    EXPECT_TRUE(WaitFor([&] { return One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn LIKE 'HISTVIEW%'") == "1"; }, 10000)) << Boxes();
    HWND selection = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (selection = DialogWith(kLogTree)) != nullptr; }, 20000)) << Boxes();
    EXPECT_EQ(Text(selection), "Extended Log Selection");
    HWND tree = GetDlgItem(selection, kLogTree);

    // The system managers' logs: the tree lists the one unit with a log.
    Choose(selection, kDatabase, kSystemManagerLogs);
    ASSERT_TRUE(WaitFor([&] { return SendMessage(tree, TVM_GETCOUNT, 0, 0) == 1; }, 10000))
        << SendMessage(tree, TVM_GETCOUNT, 0, 0) << " items\n" << Boxes();
    HTREEITEM unitItem = Next(tree, nullptr, TVGN_ROOT);
    ASSERT_NE(unitItem, nullptr);
    // A click on the unit reads its logs and points; it is opened, then its log.
    const Row unitRow = RowOf(tree, 0, 0);
    Click(tree, unitRow.textX, unitRow.y);
    ASSERT_TRUE(WaitFor([&] { return SendMessage(tree, TVM_GETCOUNT, 0, 0) == 3; }, 10000))
        << SendMessage(tree, TVM_GETCOUNT, 0, 0) << " items\n" << LogRows() << Boxes();
    HTREEITEM logItem = Next(tree, unitItem, TVGN_CHILD);
    ASSERT_NE(logItem, nullptr);
    HTREEITEM pointItem = Next(tree, logItem, TVGN_CHILD);
    ASSERT_NE(pointItem, nullptr);
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(unitItem));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(logItem));
    // The point is ticked in its check box.
    EXPECT_EQ(CheckState(tree, pointItem), 1);
    const Row pointRow = RowOf(tree, 2, 2);
    Click(tree, pointRow.checkX, pointRow.y);
    ASSERT_TRUE(WaitFor([&] { return CheckState(tree, pointItem) == 2; }, 10000)) << Boxes();

    // Today, and the graph.
    Choose(selection, kPeriod, kDaily);
    PostMessage(selection, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(selection, IDOK)));
    HWND graph = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (graph = FindWindowEx(main, nullptr, "GraphWindow", nullptr)) != nullptr; }, 20000))
        << Boxes();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(selection); }, 5000));
    // The caption names the curve's device.
    EXPECT_TRUE(WaitFor([&] { return Text(main).find("  -  ") != std::string::npos; }, 5000)) << Text(main);
    const std::string caption = Text(main);
    EXPECT_NE(caption.find("Case 7"), std::string::npos) << caption;
    // The graph can be printed.
    HWND print = GetDlgItem(main, kGraphPrint);
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(print) != FALSE; }, 5000)) << "no drawable curve\n" << LogRows() << Boxes();

    // The graph's table on the plant's printer.
    PostMessage(main, WM_COMMAND, kGraphPrint, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = DialogWith(kPrintTable)) != nullptr; }, 10000)) << Boxes();
    Choose(dialog, kPrinter, 0);
    if (IsDlgButtonChecked(dialog, kPrintCurve) == BST_CHECKED) SendMessage(GetDlgItem(dialog, kPrintCurve), BM_CLICK, 0, 0);
    if (IsDlgButtonChecked(dialog, kPrintTable) != BST_CHECKED) SendMessage(GetDlgItem(dialog, kPrintTable), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kPrintTable), BST_CHECKED);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    std::vector<std::string> records;
    ASSERT_TRUE(WaitFor([&] {
        records = PrintRecords();
        return records.size() == 1 && records[0].find("status: ") != std::string::npos;
    }, 30000)) << records.size() << " printouts\n" << Boxes();
    const std::string& record = records[0];
    EXPECT_NE(record.find("printer: Log printer"), std::string::npos) << record;

    // A line per sample of today, each the unit's value at its time (the
    // unit logs 1.5 + 0.5 x the sample number every 30 s from two hours back,
    // and leaves its second sample out as a gap).
    const int64_t base = logEnd_ - 2 * 3600;
    const std::regex line(R"(^page \d+: (\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) +(-?\d+\.\d+) *$)");
    std::vector<std::pair<int64_t, double>> series;
    std::istringstream in(record);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        struct tm t {};
        t.tm_year = std::stoi(m[1]) - 1900;
        t.tm_mon = std::stoi(m[2]) - 1;
        t.tm_mday = std::stoi(m[3]);
        t.tm_hour = std::stoi(m[4]);
        t.tm_min = std::stoi(m[5]);
        t.tm_sec = std::stoi(m[6]);
        series.emplace_back(timegm(&t), std::stod(m[7]));
    }
    // Today began at midnight: the samples of the two hours before that are not in the period.
    const int64_t midnight = logEnd_ - logEnd_ % 86400;
    long expected = 0;
    for (int64_t i = 0; base + i * 30 <= logEnd_; ++i) expected += i != 1 && base + i * 30 >= midnight;
    EXPECT_EQ(static_cast<long>(series.size()), expected) << record;
    for (size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        const int64_t k = (series[i].first - base) / 30;
        EXPECT_EQ((series[i].first - base) % 30, 0);
        EXPECT_NE(k, 1) << "the gap is shown as no sample";
        EXPECT_NEAR(series[i].second, 1.5 + 0.5 * static_cast<double>(k), 1e-6);
        if (i) {
            EXPECT_GT(series[i].first, series[i - 1].first);
        }
    }
    if (!series.empty()) {
        EXPECT_EQ(series.back().first, logEnd_) << "the unit's last sample";
    }

    // The operator closes the graph and the log view; the menu's exit needs that.
    PostMessage(main, WM_COMMAND, 2, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(selection) != FALSE; }, 10000)) << Boxes();
    EXPECT_EQ(FindWindowEx(main, nullptr, "GraphWindow", nullptr), nullptr);
    PostMessage(selection, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(selection, IDCANCEL)));
    EXPECT_TRUE(WaitFor([&] { return Window("HISTVIEW") == nullptr && !Running("HISTVIEW"); }, 20000)) << Boxes();
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRTAPPL WHERE szApplNavn LIKE 'HISTVIEW%'"), "0");

    std::printf("record: samples stored %ld; log view opened from the main menu, 1 unit, 1 log, 1 point ticked, "
                "today's graph shown (\"%s\"), its table printed: %zu sample lines (%ld of today expected), "
                "log view closed\n",
                samples, caption.c_str(), series.size(), expected);

    ShutDown();
}

}  // namespace
