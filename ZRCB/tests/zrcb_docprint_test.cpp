// The documentation of controllers (dialog 31) against controllers played by
// this test's dispatcher window: a standard report of units on two networks
// printed as one PDF job, read back through pdftotext; the settings of one
// unit shown group by group in both layouts.
#include <filesystem>

#include "ControllersPeer.h"
#include "ZrcbFilesTest.h"
#include "zrplatform/print.h"

namespace {

using namespace zrcbtest;
namespace fs = std::filesystem;

// Fixture for the documentation dialog. A test writes the options and the selection, registers a
// handler that plays the user, and only then opens the dialog. DialogBoxParam does not return
// until the dialog closes, so the handler has to be in place beforehand and must end by closing
// it.
class ZrcbDocPrint : public ZrcbTransfer {
protected:
    void SetUp() override {
        // The base goes first because the printer is built from the session's root and program
        // directory; TearDown releases them in the reverse order.
        ZrcbTransfer::SetUp();
        printer_ = std::make_unique<SessionPrinter>(session().root(), session().program_dir());
        Units();
        User(2, {});
    }
    void TearDown() override {
        printer_.reset();
        ZrcbTransfer::TearDown();
    }
    // Sets the two choices the dialog starts with. The tests use select 0 and 1 for printing and 2
    // for showing on screen; print 0 is the standard layout and 1 the compressed one.
    void Options(int select, int print) {
        Tesk("[Install]\r\nZRCDIR=" + dir_ + "/\r\n[ZRCCtrl]\r\nSelectOption=" + std::to_string(select) +
             "\r\nPrintOption=" + std::to_string(print) + "\r\n");
    }
    // Fills the global selection in slots of 8 bytes: 7 characters of address and a zero left by
    // the memset. With two units the second address starts at byte 8 and byte 15 ends it. Each
    // text must have at least 7 characters, since exactly 7 are copied.
    static void Select(std::vector<const char*> units) {
        std::memset(g_Selection, 0, sizeof g_Selection);
        for (size_t i = 0; i < units.size(); ++i) std::memcpy(g_Selection + 8 * i, units[i], 7);
    }
    // The value text a unit's setting has.
    static std::string ValueOf(uint16_t unit, const ZRCDES& d) {
        // Builds by hand a reply holding one setting: the four identifying bytes at 2 to 5, the
        // value the played controller holds from 6 on. A two-byte value thus gives a length of 8.
        // FindFileParamValue then makes the text, so the expectations follow the held values and
        // no literals have to be kept up to date.
        FieldbusRequest r{};
        r.data[1] = 1;
        r.h.length = 2;
        const auto& v = Held(unit, {d.iBlockType, d.iBlockNo, d.iParNo});
        const uint8_t head[4] = {static_cast<uint8_t>(d.iBlockType), static_cast<uint8_t>(d.iBlockNo),
                                 static_cast<uint8_t>(d.iParNo), d.byParType};
        std::memcpy(r.data + 2, head, 4);
        std::memcpy(r.data + 6, v.data(), v.size());
        r.h.length = static_cast<uint32_t>(6 + v.size());
        return FindFileParamValue(&r, 1, d);
    }
    // Collects the rows of one group whose fAtt is 1, in the order they are visited. The expected
    // lines depend on that order.
    static std::vector<ZRCDES> GroupRows(int group) {
        std::vector<ZRCDES> rows;
        ForEachDescriptionRow("DES-A", 0, static_cast<int16_t>(group), [&](const ZRCDES& d) {
            if (d.fAtt == 1) rows.push_back(d);
            return true;
        });
        return rows;
    }
    std::unique_ptr<SessionPrinter> printer_;
};

TEST_F(ZrcbDocPrint, AStandardReportOfUnitsOnTwoNetworksIsOneJob) {
    Settings("DES-A", 6);
    Options(0, 0);
    Select({"012:002", "013:001"});
    // Counted before the dialog opens, so that the checks below concern only the job this test
    // adds.
    const size_t jobsBefore = zrm::print::jobs().size();
    zrm::driver::OnDialog doc(IDD_DOCPRINT, [&](const OpenedDialog& d) {
        // The names are padded to 16 characters, hence the trailing blanks.
        EXPECT_EQ(Lines(GetDlgItem(d.dialog, 101)),
                  (std::vector<std::string>{"012:002   Cabinet 2       ", "013:001   Cabinet 13      "}));
        ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d.dialog, IDOK)) && g_Dispatcher; }));
        zrm::driver::click(d.dialog, IDOK);
        // Two units with two connections each make 4. The count is reached as soon as the last
        // connection is made, so the handler also waits for Cancel to be enabled before it closes
        // the dialog.
        EXPECT_TRUE(PumpUntil([] { return g_ctl.connects.size() == 4 && IsWindowEnabled(GetDlgItem(zrm::driver::find_dialog(IDD_DOCPRINT), IDCANCEL)); }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_DOCPRINT), nullptr, ZRCB031PrintZRCDocProc, 0), 1);
    // The units are handled one after the other: both connections of the first come before any of
    // the second.
    EXPECT_EQ(g_ctl.connects, (std::vector<std::string>{"118 012:002", "119 012:002", "118 013:001", "119 013:001"}));
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];

    const auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), jobsBefore + 1);
    EXPECT_EQ(jobs.back().document, "ZRC Documentation report");
    ASSERT_EQ(jobs.back().pages.size(), 2u);  // a new page for the second unit
    std::vector<std::string> want;
    // Appends the lines expected for one unit: six of heading, then a rule, a title and the
    // settings for each of the two groups, and a closing rule. With n settings that is 11 + n
    // lines.
    auto unit = [&](const char* adr, const char* name, const char* gateway, uint16_t a) {
        want.push_back("ZRC documentation report");
        want.push_back("Printed by : Service [SRV]");  // then the time and the page
        want.push_back("Code No 08412345 Prog. Ver. V1.02");
        want.push_back(Collapse(std::string("System address ") + adr + " " + gateway + " " + name));
        want.push_back("Par. name User defined text Value");
        want.push_back(std::string(52, '='));
        for (int group : {1, 2}) {
            want.push_back(std::string(52, '-'));
            want.push_back(group == 1 ? "Thermostat" : "Defrost");
            for (const ZRCDES& d : GroupRows(group))
                want.push_back(Collapse(Field(d.szParText) + " " + ValueOf(a, d)));
        }
        want.push_back(std::string(52, '-'));
    };
    unit("012:002", "Cabinet 2", "Gateway 12", Adr(12, 2));
    unit("013:001", "Cabinet 13", "Gateway 13", Adr(13, 1));
    std::vector<std::string> got = PdfLines(jobs.back().pdf);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) {
        // The time in this line differs from run to run, so only its start and end are compared.
        // Both units have such a line and both must end in "Page 1": the page number starts again
        // with each unit.
        if (want[i].rfind("Printed by", 0) == 0) {
            EXPECT_EQ(got[i].substr(0, want[i].size()), want[i]);
            EXPECT_EQ(got[i].substr(got[i].size() - 6), "Page 1") << got[i];
        } else {
            EXPECT_EQ(got[i], want[i]) << i;
        }
    }
}

TEST_F(ZrcbDocPrint, OneUnitsSettingsAreShownGroupByGroupInBothLayouts) {
    Settings("DES-A", 14);  // 7 settings in each of groups 1 and 2
    Options(2, 0);
    Select({"012:002"});
    std::vector<std::string> first, second, compressed;
    size_t readsAfterUpload = 0;
    const size_t jobs = zrm::print::jobs().size();
    zrm::driver::OnDialog doc(IDD_DOCPRINT, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([&] { return g_Dispatcher != nullptr; }));
        EXPECT_EQ(Text(d.dialog, IDOK), "Show");
        zrm::driver::click(d.dialog, IDOK);
        EXPECT_TRUE(PumpUntil([] { return g_ctl.connects.size() == 2; }));
        // The condition can't come true, so this simply handles messages until the timeout of 100
        // has passed. Work still under way after the second connection gets done before the reads
        // are counted.
        PumpUntil([] { return false; }, 100);
        readsAfterUpload = g_ctl.reads.size();
        first = Lines(GetDlgItem(d.dialog, 103));
        // The first group was on show without any choice; index 1 here picks the second. The
        // layout is switched afterwards, so the compressed lines also belong to the second group.
        zrm::driver::choose(GetDlgItem(d.dialog, 102), 1);
        second = Lines(GetDlgItem(d.dialog, 103));
        zrm::driver::choose(GetDlgItem(d.dialog, 34), 1);
        compressed = Lines(GetDlgItem(d.dialog, 103));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_DOCPRINT), nullptr, ZRCB031PrintZRCDocProc, 0), 1);
    EXPECT_EQ(g_ctl.reads.size(), readsAfterUpload);  // the other group from the same file
    EXPECT_EQ(readsAfterUpload, 2u);
    // A name in 20 places, a blank, the value right-aligned in 9 and 8 blanks make a cell of 38
    // characters. The compressed layout sets these cells side by side unchanged.
    auto cell = [](const ZRCDES& d) {
        char c[80];
        std::snprintf(c, sizeof c, "%-20s %9s        ", Field(d.szParText).c_str(), ValueOf(Adr(12, 2), d).c_str());
        return std::string(c);
    };
    const auto g1 = GroupRows(1), g2 = GroupRows(2);
    ASSERT_EQ(g1.size(), 7u);
    std::vector<std::string> want1, want2;
    for (const auto& d : g1) want1.push_back(cell(d));
    for (const auto& d : g2) want2.push_back(cell(d));
    EXPECT_EQ(first, want1);
    EXPECT_EQ(second, want2);
    // Three settings a line: 3, 3 and 1.
    EXPECT_EQ(compressed, (std::vector<std::string>{cell(g2[0]) + cell(g2[1]) + cell(g2[2]),
                                                    cell(g2[3]) + cell(g2[4]) + cell(g2[5]), cell(g2[6])}));
    // Options wrote 0, so the 1 shows that choosing the layout in the dialog stored it.
    EXPECT_EQ(GetPrivateProfileInt("ZRCCtrl", "PrintOption", 0, TeskIniFile()), 1);
    EXPECT_EQ(zrm::print::jobs().size(), jobs);  // shown, not printed
}

}  // namespace

namespace {

using namespace zrcbtest;

TEST_F(ZrcbDocPrint, TheCompressedReportHoldsThreeSettingsALine) {
    Settings("DES-A", 14);
    Options(1, 1);
    Select({"012:002"});
    const size_t jobsBefore = zrm::print::jobs().size();
    zrm::driver::OnDialog doc(IDD_DOCPRINT, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([&] { return g_Dispatcher != nullptr; }));
        PumpUntil([] { return false; }, 50);
        zrm::driver::click(d.dialog, IDOK);
        EXPECT_TRUE(PumpUntil([&] { return g_ctl.connects.size() == 2 && IsWindowEnabled(GetDlgItem(d.dialog, IDCANCEL)); }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_DOCPRINT), nullptr, ZRCB031PrintZRCDocProc, 0), 1);
    const auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), jobsBefore + 1);
    const auto got = PdfLines(jobs.back().pdf);
    // Against the standard layout the column titles stand three times without the user defined
    // text, the rule is 104 characters long instead of 52, and no dashed rules part the groups.
    std::vector<std::string> want = {"ZRC documentation report", "Printed by : Service [SRV]",
                                     "Code No 08412345 Prog. Ver. V1.02",
                                     "System address 012:002 Gateway 12 Cabinet 2",
                                     "Par. name Value Par. name Value Par. name Value", std::string(104, '=')};
    for (int group : {1, 2}) {
        want.push_back(group == 1 ? "Thermostat" : "Defrost");
        const auto rows = GroupRows(group);
        // Seven settings give lines starting at 0, 3 and 6, the last with a single setting; the
        // second bound on k keeps it inside the rows. With a title for each group, that makes 6 +
        // 2 * (1 + 3) = 14 lines in all.
        for (size_t i = 0; i < rows.size(); i += 3) {
            std::string line;
            for (size_t k = i; k < i + 3 && k < rows.size(); ++k)
                line += Field(rows[k].szParText) + " " + ValueOf(Adr(12, 2), rows[k]) + " ";
            want.push_back(Collapse(line));
        }
    }
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == 1) EXPECT_EQ(got[i].substr(0, want[i].size()), want[i]);
        else EXPECT_EQ(got[i], want[i]) << i;
    }
}

// In start mode 2 the unit list stays hidden while the documentation of the
// units picked is open, and shows again afterwards.
TEST_F(ZrcbDocPrint, TheUnitListHidesWhileTheDocumentationIsOpen) {
    Settings("DES-A", 2);
    g_Start.mode = kModePrint;
    g_StateTable = 1;
    g_UnitListRole = 4;
    int opened = 0;
    bool hidden = false, shownAgain = false;
    // Runs nested inside the other handler: the click on OK in the unit list opens this dialog.
    // Both handlers are therefore registered before the list is opened.
    zrm::driver::OnDialog doc(IDD_DOCPRINT, [&](const OpenedDialog& d) {
        ++opened;
        hidden = !IsWindowVisible(zrm::driver::find_dialog(IDD_UNITLIST));
        ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d.dialog, IDOK)) && g_Dispatcher; }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog units(IDD_UNITLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        // Choosing an entry needs a filled list, so wait until it has more than one.
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 1; }));
        zrm::driver::choose(list, 0);
        zrm::driver::click(d.dialog, IDOK);
        // Read straight after the click, which relies on the documentation dialog having been
        // opened and closed by the time the click returns.
        shownAgain = IsWindowVisible(d.dialog) != FALSE;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_UNITLIST), nullptr, ZRXB001CmdZRLstProc, IDD_UNITLIST);
    // The start mode is global and would otherwise carry over into the tests that follow.
    g_Start.mode = 0;
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

}  // namespace
