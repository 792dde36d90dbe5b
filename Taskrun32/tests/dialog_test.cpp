// The scan settings dialog, headless, over the real tables: the lists it
// offers and shows, what OK and Cancel do to the scan rows and settings,
// the options written at once and the scan report as a PDF.
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "TaskrunFixture.h"

#include <zrplatform/print.h>

using namespace trtest;
namespace fs = std::filesystem;

namespace {

class Dialog : public Server {
protected:
    void Open() {
        Run();
        SendMessage(Tr().mainWindow, WM_COMMAND, 1, 0);
        ASSERT_NE(Tr().settingsDialog, nullptr);
        // It loads the settings on a command it posts itself.
        const auto loaded = [this] {
            MSG m;
            return !PeekMessage(&m, D(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
        };
        ASSERT_TRUE(WaitFor(loaded)) << "the dialog's own load command not served in 15 s";
    }
    HWND D() const { return Tr().settingsDialog; }
    std::vector<std::string> List(int id) {
        std::vector<std::string> out;
        const int n = static_cast<int>(SendDlgItemMessage(D(), id, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[300] = {};
            SendDlgItemMessage(D(), id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    int IndexOf(int id, const std::string& part) {
        const auto l = List(id);
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    void Move(int list, const std::string& part, int button) {
        const int i = IndexOf(list, part);
        ASSERT_GE(i, 0) << part;
        SendDlgItemMessage(D(), list, LB_SETSEL, TRUE, i);
        SendMessage(D(), WM_COMMAND, static_cast<WPARAM>(button), 0);
    }
    void Press(int id) { SendMessage(D(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
    static std::string Ini(const char* key) {
        char buf[128] = {};
        GetPrivateProfileString("TASKRUN", key, "<none>", buf, sizeof buf, TeskIniFile());
        return buf;
    }

    // Three gateways: one scanned with a raised alarm and a retry under way,
    // one scanned quietly, one offered.
    void Plant() {
        Gateway(11, 125, "Store");
        Gateway(12, 125, "Cold room");
        Gateway(13, 125, "Depot");
        ScanRowFor("011:125", g_now + 60, "00", "000", 1, 0, true);
        ScanRowFor("012:125", g_now + 3600);
    }
};

TEST_F(Dialog, ListsShowTheOfferedAndTheScannedUnits) {
    Plant();
    Open();
    // The menu's command opens it where the operator sees it.
    EXPECT_TRUE(IsWindowVisible(D()));
    EXPECT_EQ(List(IDC_AVAILABLE), (std::vector<std::string>{"00:000:013:125  Depot           \t "}));
    const auto on = List(IDC_SCANON);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0], "00:000:011:125  Store           \t????.??.?? ??:??\t\t--\t/  ");
    EXPECT_EQ(on[1], "00:000:012:125  Cold room       \t????.??.?? ??:??\t\t \t/  ");
    char counts[32] = {};
    GetDlgItemText(D(), IDC_COUNTS, counts, sizeof counts);
    EXPECT_STREQ(counts, "2, 0 / 1");
}

// OK starts every unit of the list afresh on the new schedule: a row that
// was there keeps its place, with its counts, flags and times reset.
TEST_F(Dialog, SavingResetsTheCountsAndAlarmFlagsOfExistingRows) {
    Plant();
    Open();
    // The scanned gateway with the alarm goes out and comes back; the
    // offered one is added, the quiet one removed.
    Move(IDC_SCANON, "011:125", IDC_REMOVE);
    Move(IDC_AVAILABLE, "011:125", IDC_ADD);
    Move(IDC_AVAILABLE, "013:125", IDC_ADD);
    Move(IDC_SCANON, "012:125", IDC_REMOVE);
    EXPECT_TRUE(Tr().listEdited);
    Press(IDOK);
    EXPECT_EQ(Tr().settingsDialog, nullptr);
    EXPECT_FALSE(Tr().listEdited);

    EXPECT_EQ(Num("011:125", "fAlarmTrn"), 0);
    EXPECT_EQ(Num("011:125", "byScanRetryCnt"), 0);
    EXPECT_EQ(Num("011:125", "tScanTimeTrn"), -1);
    EXPECT_EQ(Num("011:125", "lTimeToScan"), g_now + 120 * 60);
    EXPECT_EQ(Num("013:125", "byScanRetryCnt"), 0);
    EXPECT_EQ(Num("013:125", "tScanTimeTrn"), -1);
    EXPECT_EQ(Num("013:125", "lTimeToScan"), g_now + 120 * 60);
    EXPECT_EQ(Col("012:125", "szZRASysAdr"), "<none>");
    EXPECT_EQ(Ini("Retries"), "2,4,6,6,1");
    EXPECT_EQ(Ini("RetryCycle"), "15,60,240,480,1");
    EXPECT_EQ(Ini("Frequency"), "4");
}

TEST_F(Dialog, CancelAfterAddAndRemoveLeavesTheTableAsItWas) {
    Plant();
    Open();
    Move(IDC_AVAILABLE, "013:125", IDC_ADD);
    Move(IDC_SCANON, "012:125", IDC_REMOVE);
    Press(IDCANCEL);
    EXPECT_EQ(db().rows("SELECT szZRASysAdr FROM ZRASCANNEXT ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"011:125"}, {"012:125"}}));
    EXPECT_FALSE(Tr().dialogOpen);
}

TEST_F(Dialog, OptionsAreWrittenAtOnce) {
    UnitRow(1, 2, 3, 37, u"Hall");
    ScanRowFor("001:125", g_now + 3600);
    Open();
    CheckDlgButton(D(), IDC_DISABLED, BST_CHECKED);
    Press(IDC_DISABLED);
    EXPECT_EQ(Ini("ScanDisabled"), "1");
    CheckRadioButton(D(), IDC_FE_ZRA, IDC_FE_SC, IDC_FE_SC);
    Press(IDC_FE_SC);
    EXPECT_EQ(Ini("FrontEnd"), "2");
    EXPECT_EQ(List(IDC_AVAILABLE), (std::vector<std::string>{"01:002:003  Hall             \t"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(D(), IDC_CALLBACK)));
    // With the scan disabled a due unit is not connected.
    Press(IDCANCEL);
    g_now += 7200;
    Tick();
    EXPECT_EQ(Disp().Count(kCodeConnect), 0u);
}

TEST_F(Dialog, TheReportIsPrintedAsAPdf) {
    UsePrinter();
    Plant();
    Open();
    Press(IDC_PRINT);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(D(), IDC_PRINT)));
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Scan Report");
    ASSERT_FALSE(job.pages.empty());
    const auto& lines = job.pages[0];
    ASSERT_EQ(lines.size(), 3u);  // the header's empty line holds no text
    EXPECT_EQ(lines[0].rfind("Network Scan Report", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Page     1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "00:000:011:125  Store             ????.??.?? ??:??    --  /  ");
    // The PDF holds the same text.
    const std::string out = session().root() + "/report.txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + job.pdf + "' '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Network Scan Report"), std::string::npos);
    EXPECT_NE(text.str().find("00:000:012:125"), std::string::npos);
    EXPECT_NE(text.str().find("Cold room"), std::string::npos);
}

}  // namespace
