// The CSV export of the selected alarms (file kind 71): its lines, the file
// through the save dialog, and what stops it.
#include "AlviewFixture.h"

#include <filesystem>

#include "zrtest/db_fault.h"

#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"

namespace {

void SetTime(char* field, const char* text) {  // "yyyy mm dd hh mm ss"
    std::memset(field, 0, 20);
    std::sscanf(text, "%4s %2s %2s %2s %2s %2s", field, field + 5, field + 8, field + 11, field + 14, field + 17);
}

ALARLIST Row(uint8_t net, uint8_t node, const char* text, const char* when, uint8_t stat = 1) {
    ALARLIST r{};
    r.saSysAdr_byNetAdr = net;
    r.saSysAdr_byBusAdr = node;
    r.byAlarmStat = stat;
    std::snprintf(r.szAlarmTxt, sizeof r.szAlarmTxt, "%s", text);
    std::snprintf(r.szUserTxt, sizeof r.szUserTxt, "Cold room 3");
    std::snprintf(r.szIdCodeZRA, sizeof r.szIdCodeZRA, "Gateway 12");
    std::snprintf(r.szIdCodeZRC, sizeof r.szIdCodeZRC, "AK-CC 550");
    SetTime(r.dtAOpsTid, when);
    SetTime(r.dtAModTid, when);
    SetTime(r.dtAKvitTid, "0000 00 00 00 00 00");
    r.APrio = 2;
    return r;
}

class Export : public avtest::Alview {
protected:
    // Every alarm of every unit on 2026-12-01.
    static LISTKRIT FirstOfDecember() {
        LISTKRIT k{};
        AllUnits(&k);
        k.bKvtAlarmer = k.bUkvtAlarmer = 1;
        k.nPeriodType = 6;
        SetTime(k.dtFraTid, "2026 12 01 00 00 00");
        SetTime(k.dtTilTid, "2026 12 01 23 59 59");
        return k;
    }
};

// The line's parts for the cases that matter: the two address forms, the "---"
// text, an acknowledgement on the day of the alarm, a semicolon as the
// separator throughout, and unit texts that would start a formula.
TEST_F(Export, LinesOfTheFile) {
    Start("ALARMLIST");  // texts and settings as the running program has them
    const ALARLIST bus = Row(1, 25, "High temperature", "2026 12 01 10 20 30");
    EXPECT_EQ(AlarmExportLine(bus, ','),
              " 00.000.001:_025 ,2026.12.01 10:20:30, 2026.12.01 10:20:30,\"High temperature              \","
              "\"Cold room 3\",\"Gateway 12       - AK-CC 550        \",ACTIVE           [1],2,\"" +
                  std::string(80, ' ') + "\",\n");

    ALARLIST sm = bus;
    sm.byDeviceType = '%';
    sm.uVirAddr = (1u << 26) | (2u << 18) | (4u << 10) | 4u;
    EXPECT_EQ(ExportAddressText(sm), "01.002.004:0004");

    ALARLIST dashes = Row(1, 25, "---Door open", "2026 12 01 10 20 30", 0);
    std::memset(dashes.szIdCodeZRC, 0, sizeof dashes.szIdCodeZRC);
    const std::string semi = AlarmExportLine(dashes, ';');
    EXPECT_NE(semi.find(";\" --Door open                  \";"), std::string::npos) << semi;
    EXPECT_NE(semi.find("\"Gateway 12" + std::string(7 + 2 + 17, ' ') + "\""), std::string::npos) << semi;
    EXPECT_NE(semi.find(";CANCELLED        [0];2;"), std::string::npos) << semi;
    EXPECT_EQ(semi.find(','), std::string::npos);
    EXPECT_EQ(semi.substr(semi.size() - 2), ";\n");

    ALARLIST acc = bus;
    SetTime(acc.dtAKvitTid, "2026 12 01 11 02 03");
    std::strcpy(acc.BrugInit, "OPR");
    EXPECT_EQ(FormatAcceptColumn(acc), " Accepted" + std::string(14, ' ') + "11:02:03 (OPR)" + std::string(80 - 37, ' '));
    SetTime(acc.dtAKvitTid, "2026 12 02 08 00 00");
    EXPECT_EQ(FormatAcceptColumn(acc).substr(0, 37), " Accepted   2026.12.02 08:00:00 (OPR)");

    // Unit texts cannot become formulas or further cells.
    ALARLIST evil = Row(1, 25, "=HYPERLINK(\"x\")", "2026 12 01 10 20 30");
    std::snprintf(evil.szUserTxt, sizeof evil.szUserTxt, "@SUM(1,2)");
    std::snprintf(evil.szIdCodeZRA, sizeof evil.szIdCodeZRA, "+Gateway");
    const std::string line = AlarmExportLine(evil, ',');
    EXPECT_NE(line.find(",\"'=HYPERLINK(\"\"x\"\")               \","), std::string::npos) << line;
    EXPECT_NE(line.find(",\"'@SUM(1,2)\","), std::string::npos) << line;
    EXPECT_NE(line.find(",\"'+Gateway "), std::string::npos) << line;
    // Nor texts that start with a tab or a carriage return, nor the initials
    // of whoever accepted (a unit's user can send them).
    for (const char* lead : {"\t", "\r"}) {
        ALARLIST t = Row(1, 25, "x", "2026 12 01 10 20 30");
        std::snprintf(t.szUserTxt, sizeof t.szUserTxt, "%s=1+2", lead);
        EXPECT_NE(AlarmExportLine(t, ',').find(std::string(",\"'") + lead + "=1+2\","), std::string::npos)
            << AlarmExportLine(t, ',');
    }
    ALARLIST who = bus;
    SetTime(who.dtAKvitTid, "2026 12 01 11 02 03");
    std::strcpy(who.BrugInit, "=cmd|,");
    const std::string accepted = AlarmExportLine(who, ',');
    EXPECT_NE(accepted.find(",\" Accepted" + std::string(14, ' ') + "11:02:03 (=cmd|,)"), std::string::npos) << accepted;
    EXPECT_EQ(accepted.substr(accepted.size() - 3), "\",\n");
}

// Through "Export...": the file asked for in the save dialog, written with
// its header and checksum; the same period with no alarm gives the header
// alone; equal separators stop before the file dialog.
TEST_F(Export, TheFileAsTheSearchDeliversIt) {
    AddAlarms(2, 1);  // two occurrences, both cancelled: four rows
    Start("ALARMLIST");  // the program's tables open, as when its view options export
    ASSERT_TRUE(Read(&Av().historyDlg));
    const std::string file = session().root() + "/alarms.csv";
    LISTKRIT k = FirstOfDecember();
    int asked = 0;
    zrm::driver::OnDialog save(zrm::kFileDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
        ++asked;
        zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, file);
        zrm::driver::click(d.dialog, IDOK);
    });
    ASSERT_EQ(StartAlarmExport(nullptr, k), IDOK);
    EXPECT_EQ(asked, 1);
    std::ifstream in(file, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string body;
    for (int i = 0; i < 4; ++i) {
        const int second = i / 2 * 2 + i % 2;
        const std::string t = avtest::At(second);  // "yyyy-mm-dd hh:mm:ss"
        const std::string x = t.substr(0, 4) + "." + t.substr(5, 2) + "." + t.substr(8, 2) + " " + t.substr(11, 8);
        body += " 00.000.012:_034 ," + x + ", 0000.00.00 00:00:00,\"High temperature              \",\"Cold room 3\","
                "\"Gateway 12       - AK-CC 550        \"," +
                std::string(i % 2 ? "CANCELLED        [0]" : "ACTIVE           [1]") + ",2,\"" + std::string(80, ' ') +
                "\",\n";
    }
    int32_t sum = 0;
    for (unsigned char c : body) sum += c;
    char header[20];
    std::snprintf(header, sizeof header, "71 %011ld\r\n", static_cast<long>(sum));
    EXPECT_EQ(got, header + body);

    SetTime(k.dtFraTid, "2027 01 01 00 00 00");
    SetTime(k.dtTilTid, "2027 01 01 23 59 59");
    ASSERT_EQ(RunAlarmExport(nullptr, k, file), IDOK);
    std::ifstream empty(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(empty)), std::istreambuf_iterator<char>()),
              "71 00000000000\r\n");

    WriteProfileString("intl", "sList", ".");
    boxes.clear();
    EXPECT_EQ(StartAlarmExport(nullptr, k), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"The list and decimal separators specified by the system are identical. "
                                              "Replace the list or decimal separator."});
}

// "Export..." in the view options: the separators are checked before the
// settings, so equal separators are reported even when the settings would
// be refused too; no file dialog opens.
TEST_F(Export, TheSeparatorsAreCheckedBeforeTheSettings) {
    AddAlarms(1);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    WriteProfileString("intl", "sList", ".");
    int asked = 0;
    zrm::driver::OnDialog save(zrm::kFileDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
        ++asked;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    std::vector<std::string> shown;
    zrm::driver::OnDialog options(IDD_VIEW_OPTIONS, [&](const zrm::driver::OpenedDialog& d) {
        zrm::driver::click(d.dialog, 20);  // neither accepted nor unaccepted: settings the check refuses
        zrm::driver::click(d.dialog, 21);
        boxes.clear();
        zrm::driver::click(d.dialog, 13);
        zrm::driver::pump();
        shown = boxes;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    SendMessage(History()->hwnd, WM_COMMAND, IDC_VIEWS, 0);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(shown, std::vector<std::string>{"The list and decimal separators specified by the system are identical. "
                                              "Replace the list or decimal separator."});
}

}  // namespace

namespace {

// The database fails the alarm reading of the counting pass or of the writing
// pass (its statement killed, or its connection): the export closes with 0,
// the error is shown and no file is left, not even its header.
TEST_F(Export, ADatabaseErrorInAPassWritesNoFile) {
    AddAlarms(2, 1);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    LISTKRIT k = FirstOfDecember();
    using Kill = zrtest::DbFault::Kill;
    struct Case {
        const char* what;
        int pass;
        Kill kill;
    };
    for (const Case& c : {Case{"counting pass", 0, Kill::Query}, Case{"writing pass", 1, Kill::Query},
                          Case{"writing pass, connection lost", 1, Kill::Connection}}) {
        SCOPED_TRACE(c.what);
        const std::string file = session().root() + "/failed" + std::to_string(c.pass) + ".csv";
        boxes.clear();
        zrtest::DbFault fault(server());
        ASSERT_TRUE(fault.arm({"SELECT %ALARLIST%", "ALARLIST", c.kill, c.pass})) << fault.error();
        EXPECT_EQ(RunAlarmExport(nullptr, k, file), 0);
        ASSERT_TRUE(fault.wait_fired(std::chrono::seconds(30))) << fault.error();
        fault.release();
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_FALSE(boxes.empty());
    }
    // Unharmed, the same export is whole.
    const std::string file = session().root() + "/whole.csv";
    ASSERT_EQ(RunAlarmExport(nullptr, k, file), IDOK);
    EXPECT_GT(std::filesystem::file_size(file), 16u);
}

}  // namespace
