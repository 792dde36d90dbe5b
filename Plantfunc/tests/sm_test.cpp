// The system-manager variant against the unit stand-in and the database: the
// picker uploads a unit whose schedule ids are not 1, 2, 3, the overview
// lists them, the editors send one changed schedule and one changed holiday
// under the unit's own ids, and the report prints; the editors' checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "ModelCheck.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "PlantfuncTest.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "VNETCNF.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/print.h"
#include "zrplatform/profile.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"
#include "zrtest/unit_peer.h"

namespace {

using zrm::driver::OpenedDialog;
using plantfunctest::Lines;
using plantfunctest::Put;

constexpr uint32_t kVirtual = (1u << 26) | (2u << 18) | (5u << 10);

class PlantfuncSm : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The tests count rows exactly, for example four after an upload, so leftovers in these
        // tables would break them.
        for (const char* t : {"NETCNF", "VNETCNF", "ZRSCMCDEF"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // A non-empty Network makes the picker list its units and wait for OK. With an empty one
        // it starts uploading by itself, which a later test sets up by rewriting this file.
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n[Connection]\r\nNetwork=005\r\n";
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
        // Zero and negative results both pass here; a positive one ends the set-up with the
        // table's name.
        for (const char* t : {"NETCNF", "VNETCNF", "ZRSCMCDEF"}) ASSERT_LE(DbOpenC(t, 0), 0) << t;
        // Answers message boxes with OK at once, so no test hangs on one, and keeps the text for
        // comparison. The lambda writes to this fixture's boxes_, so TearDown releases the handler
        // while the fixture still exists.
        handler_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return IDOK;
        });
        LinkPlantfuncResources();
        // The ids are 12, 1 and 7 in that order, while the overview numbers the same schedules 1,
        // 2 and 3. Code that confused the running number with the unit's id would therefore write
        // to the wrong schedule.
        peer_ = std::make_unique<zrtest::UnitPeer>();
        // Three schedules (defrost, night set-back, case lighting) and three holidays.
        peer_->set("schedules=12:4:DefrostA,1:2:Night,7:1:Lights&holidays=3");
    }
    void TearDown() override {
        peer_.reset();
        handler_.reset();
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // The unit as the network upload stored it.
    void Unit(uint8_t macModelByte = 5) {
        NETCNF n{};
        Put(n.szSysAdr, "005:000");
        Put(n.szIdCode, "Store 5");
        n.iUSType = 37;
        n.uVirAddr = kVirtual;
        Put(n.DomainAdr, "01");
        Put(n.SubNetAdr, "002");
        Put(n.IpAdress, peer_->host());
        ASSERT_EQ(DbInsertC("NETCNF", 0, &n, sizeof n), 0);
        VNETCNF v{};
        v.vn_u_vna_uVirAddr = kVirtual;
        v.vn_MsgType = 37;
        Put(v.ro_szNo, peer_->host());
        // The fourth byte decides whether the unit is served: 5 is accepted and 8 refused. It is
        // stored in column byMAC_3, which a later test updates to turn a refused unit into a
        // served one.
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, macModelByte, 1, 2};
        std::memcpy(v.byMAC, mac, 6);
        v.ro_sid_u_uPW = 4711;
        // sizeof counts bytes and includes the terminator, so these are the 16 bytes of eight
        // UTF-16 units. The password below takes 14.
        std::memcpy(v.ro_sid_szDestName, u"manager", sizeof u"manager");
        std::memcpy(v.ro_szRNN, u"secret", sizeof u"secret");
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &v, sizeof v), 0);
    }
    // Reads the table from the first row until a read returns non-zero, so an empty table gives an
    // empty vector. The upload test relies on the order of index 0: positions 0 to 3 are the
    // records numbered 1 to 4.
    std::vector<ZRSCMCDEF> Stored() {
        std::vector<ZRSCMCDEF> rows;
        ZRSCMCDEF r{};
        for (short op = DbOpGetFirst; DbRelGetC("ZRSCMCDEF", 0, &r, sizeof r, op, 0) == 0; op = DbOpGetNext)
            rows.push_back(r);
        return rows;
    }
    // Returns the requests containing the text, oldest first. A caller that noted the request
    // count earlier passes it as `from` to ignore everything sent before that point.
    std::vector<std::string> Requests(const char* action, size_t from = 0) {
        std::vector<std::string> out;
        auto all = peer_->requests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].find(action) != std::string::npos) out.push_back(all[i]);
        return out;
    }
    // Runs the picker: `picker` acts on it when it opens, `overview` on the
    // overview the upload opens (the picker is closed after it).
    // With `closeByOverview` the overview's end closes the picker.
    void RunPicker(const std::function<void(HWND)>& picker, const std::function<void(HWND)>& overview,
                   bool closeByOverview = false) {
        // Filled when the picker opens and read by the overview's callback, which has no other way
        // to reach the picker.
        HWND pickerWindow = nullptr;
        zrm::driver::OnDialog onPicker(IDD_SELECTNETWORK, [&](const OpenedDialog& d) {
            pickerWindow = d.dialog;
            picker(d.dialog);
            // The cancel is posted, not sent, so it is handled after this callback has returned.
            // When the upload starts by itself it is left to the overview, since a cancel queued
            // here could close the picker too early.
            if (!closeByOverview) PostMessage(d.dialog, WM_COMMAND, IDCANCEL, 0);
        });
        // Both callbacks must stay registered until RunSelectSystemManager returns, because the
        // overview opens while the picker is still running.
        zrm::driver::OnDialog onOverview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
            // Counted before the optional callback, so runs that pass nullptr still show whether
            // an overview appeared.
            ++overviews_;
            if (overview) overview(d.dialog);
            zrm::driver::click(d.dialog, IDCANCEL);
            if (closeByOverview) PostMessage(pickerWindow, WM_COMMAND, IDCANCEL, 0);
        });
        RunSelectSystemManager(nullptr);
    }
    // The lines clicked, the first alone, the others with Ctrl.
    static void Choose(HWND list, std::initializer_list<int> lines) {
        bool first = true;
        for (int i : lines) {
            plantfunctest::Choose(list, i, first ? 0 : MK_CONTROL);
            first = false;
        }
    }
    static SYSTEMTIME Clock(int hour, int minute) {
        SYSTEMTIME s{};
        // A SYSTEMTIME needs a valid date even when just the time matters, so a fixed day is
        // filled in.
        s.wYear = 2000, s.wMonth = 1, s.wDay = 1, s.wHour = static_cast<WORD>(hour), s.wMinute = static_cast<WORD>(minute);
        return s;
    }

    // The schedule editor opened on a stored night set-back schedule (limit 8)
    // or defrost schedule (limit 12) that is the stand-in's schedule 1.
    ZRSCMCDEF Record(uint8_t kind, int rows) {
        // The number is fixed at 2 and the unit's id at 1, so a write that used the record number
        // as id would be noticed.
        ZRSCMCDEF r{};
        r.byMCFNo = 2;
        r.byMCFType = kind;
        r.lSchId = 1;
        Put(r.szSchName, "Night");
        Put(r.szSchDesc, "Night");
        r.iEnable = 1;
        // The start time is a raw field in the record; it is filled through its text layout, with
        // digits as characters and not as numbers.
        auto* start = reinterpret_cast<DateTextBlock*>(r.dtDefStartTime);
        Put(start->year, "2010"), Put(start->month, "03"), Put(start->day, "07"), Put(start->hour, "08");
        Put(start->minute, "05"), Put(start->second, "00");
        auto* e = reinterpret_cast<ZrscScheduleRow*>(r.aSchRows);
        for (int i = 0; i < rows; ++i) {
            e[i] = DefaultScheduleRow("Standard");
            // Rows differ in their on hour, so two rows read 20:00 and 21:00 and a test can tell
            // which one was deleted or copied.
            Put(e[i].onTime.hour, TwoDigits(20 + i));
        }
        // The count tells how many entries of the row array are in use, so it has to match the
        // rows filled above.
        r.lSchCount = rows;
        return r;
    }
    // Stores the record, opens the editor on it and returns the editor's result. The insert must
    // succeed and Record uses the same number every time, so a test calling this repeatedly
    // deletes the previous record first.
    int Edit(const ZRSCMCDEF& stored, const std::function<void(HWND)>& act) {
        ZRSCMCDEF copy = stored;
        EXPECT_EQ(DbInsertC("ZRSCMCDEF", 0, &copy, sizeof copy), 0);
        ZrscScheduleContext c;
        c.kind = stored.byMCFType;
        c.number = stored.byMCFNo;
        // The editor gets the record and the login directly, so neither Unit() nor an upload is
        // needed. The login values are the ones Unit() stores.
        c.loaded = stored;
        c.access.host = peer_->host();
        c.access.account = u"manager";
        c.access.password = u"secret";
        c.access.authorization = 4711;
        // `act` ends the editor.
        zrm::driver::OnDialog editor(IDD_ZRSC_SCHEDULE, [&](const OpenedDialog& d) { act(d.dialog); });
        return RunZrscScheduleEditor(nullptr, c);
    }
    static int Rows(HWND d) { return ListView_GetItemCount(GetDlgItem(d, IDC_ZS_LIST)); }
    static std::string Count(HWND d) {
        char t[8] = {};
        GetDlgItemText(d, IDC_ZS_COUNT, t, sizeof t);
        return t;
    }

    std::vector<std::string> boxes_;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> handler_;
    std::unique_ptr<zrtest::UnitPeer> peer_;
    // Never reset, so it is the total over all picker runs of a test.
    int overviews_ = 0;
};

// Covers the path from upload to print in one run. The edits are made inside the overview's
// callback, and the later parts print again from the records those edits left behind.
TEST_F(PlantfuncSm, SchedulesUploadedChangedAndSentUnderTheUnitsIds) {
    Unit();
    setenv("ZRM_SPOOL_DIR", (session().program_dir() + "/spool").c_str(), 1);
    // Windows describes a printer as driver and port under Devices, and as name, driver and port
    // for the default device. Both entries must name the same printer.
    WriteProfileString("Devices", "Report printer", "winspool,LPT1:");
    WriteProfileString("windows", "device", "Report printer,winspool,LPT1:");
    const std::string before = peer_->schedules();
    std::vector<std::string> lines, schedule, holiday, progressTexts;
    bool editOff = false, printOff = false;
    // Jobs are counted relative to this value, because the list may already hold some.
    size_t printed = zrm::print::jobs().size();
    RunPicker(
        [&](HWND picker) {
            EXPECT_EQ(Lines(GetDlgItem(picker, IDC_NETLIST)), std::vector<std::string>{" 01.002.005\tStore 5"});
            zrm::driver::click(picker, IDOK);
        },
        [&](HWND overview) {
            // The progress window is still up, with the last step of the upload.
            if (HWND progress = zrm::driver::find_dialog(IDD_ZRSC_PROGRESS)) {
                // If no progress window is found, progressTexts stays empty and the comparison
                // after the run fails.
                char caption[80] = {}, label[80] = {};
                GetWindowText(progress, caption, sizeof caption);
                GetDlgItemText(progress, IDC_LABEL, label, sizeof label);
                progressTexts = {caption, label};
            }
            HWND list = GetDlgItem(overview, IDC_FUNCTIONS);
            lines = Lines(list);
            // Read before any line is chosen: with no selection neither editing nor printing is
            // offered.
            editOff = !IsWindowEnabled(GetDlgItem(overview, IDOK));
            printOff = !IsWindowEnabled(GetDlgItem(overview, IDC_PRINT));
            // The defrost schedule, the first of the unit: its on time changed.
            zrm::driver::OnDialog editor(IDD_ZRSC_SCHEDULE, [&](const OpenedDialog& d) {
                HWND rows = GetDlgItem(d.dialog, IDC_ZS_LIST);
                // The rows are copied before the change, so they show what the upload delivered.
                for (int i = 0; i < ListView_GetItemCount(rows); ++i)
                    schedule.push_back(ZrscCellText(rows, i, 0) + "|" + ZrscCellText(rows, i, 1) + "|" +
                                       ZrscCellText(rows, i, 2));
                zrm::driver::click_item(rows, 0);
                zrm::driver::choose_date(GetDlgItem(d.dialog, IDC_ZS_ONTIME), Clock(5, 45));
                // Update moves the edited time from the input field into the chosen row; OK then
                // sends the schedule.
                zrm::driver::click(d.dialog, IDC_ZS_UPDATE);
                zrm::driver::click(d.dialog, IDOK);
            });
            Choose(list, {0});
            zrm::driver::click(overview, IDOK);
            // Holiday 2: its close time changed.
            zrm::driver::OnDialog holidays(IDD_ZRSC_HOLIDAYS, [&](const OpenedDialog& d) {
                HWND rows = GetDlgItem(d.dialog, IDC_ZH_LIST);
                // List row 1 is the second holiday, the one with the unit's id 22.
                for (int c = 0; c < 6; ++c) holiday.push_back(ZrscCellText(rows, 1, c));
                zrm::driver::click_item(rows, 1);
                zrm::driver::choose_date(GetDlgItem(d.dialog, IDC_ZH_CLOSE), Clock(13, 15));
                zrm::driver::click(d.dialog, IDC_ZH_UPDATE);
                zrm::driver::click(d.dialog, IDOK);
            });
            Choose(list, {3});
            // A double click is the second way into an editor; the defrost schedule above was
            // opened with the button.
            plantfunctest::DoubleClick(list, 3);
            Choose(list, {0, 1, 3});
            zrm::driver::click(overview, IDC_PRINT);
        });
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(overviews_, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Defrost\tDefrostA\t001", "Night SetBack\tNight\t002",
                                               "Case Lighting\tLights\t003", "Holiday Schedule\t\t004"}));
    EXPECT_TRUE(editOff && printOff);
    EXPECT_EQ(progressTexts,
              (std::vector<std::string>{"Uploading ZR-SC Control Function Setup", "Uploading setup [4/4] ....."}));
    // A defrost list shows type, on and off time.
    EXPECT_EQ(schedule, (std::vector<std::string>{"Standard|06:00|22:00", "Standard|07:00|21:30"}));
    EXPECT_EQ(holiday, (std::vector<std::string>{"22", "Holiday 2", "21/12", "22/12", "08:00", "12:30"}));

    // One write for each, under the unit's ids 12 and 22.
    auto writes = Requests("write_schedule_times");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NE(writes[0].find("id=\"12\""), std::string::npos) << writes[0];
    auto holidayWrites = Requests("write_holiday_sch");
    ASSERT_EQ(holidayWrites.size(), 1u);
    EXPECT_NE(holidayWrites[0].find("id=\"22\""), std::string::npos);
    // On the unit only schedule 12 and holiday 22 changed.
    EXPECT_EQ(peer_->schedules(),
              "schedule 12 DefrostA: 05:45-22:00/SMTWRFA/12345678 07:00-21:30/SA/12\n"
              "schedule 1 Night: 06:10-22:00/MTWRF/1 07:10-21:30/SA/12\n"
              "schedule 7 Lights: 06:20-22:00/MTWRF/1 07:20-21:30/SA/12\n"
              "holiday 21 Holiday 1: 20/12-21/12 08:00-12:30\n"
              "holiday 22 Holiday 2: 21/12-22/12 08:00-13:15\n"
              "holiday 23 Holiday 3: 22/12-23/12 08:00-12:30\n")
        << "before: " << before;
    // The local copy follows what the unit accepted.
    auto rows = Stored();
    // Three schedules and one record that holds all the holidays together.
    ASSERT_EQ(rows.size(), 4u);
    // The unary plus makes a temporary value, so the macro does not bind a reference to the field
    // inside the record.
    EXPECT_EQ(+rows[0].lSchId, 12);
    EXPECT_STREQ(RecordRows(rows[0])[0].onTime.hour, "05");
    EXPECT_STREQ(RecordRows(rows[0])[0].onTime.minute, "45");
    EXPECT_STREQ(rows[0].szSchName, "DefrostA");
    EXPECT_EQ(rows[3].byMCFType, kZrscHolidays);
    // The changed second holiday now closes at 13:15, while the first, in the same record, keeps
    // 12:30.
    EXPECT_STREQ(RecordHolidays(rows[3])[1].end.hour, "13");
    EXPECT_STREQ(RecordHolidays(rows[3])[0].end.minute, "30");

    // The report of schedules 1, 2 and 4.
    auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), printed + 1);
    const std::string all = plantfunctest::PdfText(jobs.back().pdf, session().program_dir() + "/sm_report.txt");
    // The line break after "OnTime OffTime Type" matters: it shows that the defrost heading has no
    // weekday or holiday columns, unlike the night set-back heading.
    for (const char* want :
         {"MCF Report printed by", "Network: 005:000, Store 5", "Type Name No.", "Defrost DefrostA 1",
          "Night SetBack Night 2", "Case Lighting Lights 3", "Holiday Schedule 4",
          "No.: 1 Name: DefrostA Type: Defrost", "OnTime OffTime Type\n", "05:45 22:00 Standard",
          "No.: 2 Name: Night Type: Night SetBack", "OnTime OffTime WeekDays Holidays Type",
          "06:10 22:00 MTWRF 1 Standard", "ScheduleId Schedule Name Start End Open Close",
          "22 Holiday 2 21/12 22/12 08:00 13:15"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    // "Lights" followed by "Type" would come from a detail heading. In the overview table the name
    // is followed by its number, so its absence shows that record 3 was not detailed.
    EXPECT_EQ(all.find("Lights Type"), std::string::npos);

    // With the page break each chosen schedule has its own page, the first one
    // sharing the overview's.
    WritePrivateProfileString("PLANTFUNC", "PageBreak", "1", TeskIniFile());
    plantfunctest::ExpectReportPrinterChoice([] { return PrintZrscScheduleReport("005:000", "Store 5", {1, 2, 4}); });
    ASSERT_TRUE(PrintZrscScheduleReport("005:000", "Store 5", {1, 2, 4}));
    // Page one holds the overview and record 1, page two record 2 and page three record 4.
    EXPECT_EQ(plantfunctest::PdfPages(zrm::print::jobs().back().pdf, session().program_dir() + "/sm_info.txt"), 3);

    // In the installation's language: the overview's caption from the text table.
    ASSERT_TRUE(db().exec("CREATE TABLE IF NOT EXISTS tesktext_Deutsch LIKE tesktext_English"));
    // The copied table starts without rows, so this is its one text; it replaces the caption
    // "Network".
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_Deutsch VALUES ('PLANTFUN',1,3,302,'Netz',4)"));
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("Deutsch"));
    ASSERT_TRUE(PrintZrscScheduleReport("005:000", "Store 5", {1}));
    const std::string german = plantfunctest::PdfText(zrm::print::jobs().back().pdf, session().program_dir() + "/sm_de.txt");
    EXPECT_NE(german.find("Netz: 005:000, Store 5"), std::string::npos) << german;
    ASSERT_TRUE(db().exec("DROP TABLE tesktext_Deutsch"));

    // A holiday whose closing minute fills its field: the line stops at the field's end.
    ZRSCMCDEF odd{};
    odd.byMCFType = kZrscHolidays;
    odd.byMCFNo = 9;
    odd.lSchCount = 1;
    // A reference into the record itself, so the assignments below change `odd` directly.
    ZrscHolidayRow& h = RecordHolidays(odd)[0];
    h.lId = 31;
    std::memcpy(h.szDesc, "Odd", 3);
    // Three characters leave no room for a terminator, and the seconds follow. A reader that
    // looked for the terminator would print "30559", which the last check excludes.
    std::memcpy(h.end.minute, "305", 3);
    std::memcpy(h.end.second, "59", 3);
    ASSERT_EQ(DbInsertC("ZRSCMCDEF", 0, &odd, sizeof odd), 0);
    ASSERT_TRUE(PrintZrscScheduleReport("005:000", "Store 5", {9}));
    const std::string oddText = plantfunctest::PdfText(zrm::print::jobs().back().pdf, session().program_dir() + "/sm_odd.txt");
    EXPECT_NE(oddText.find("31 Odd"), std::string::npos) << oddText;
    EXPECT_NE(oddText.find(":305"), std::string::npos) << oddText;
    EXPECT_EQ(oddText.find("30559"), std::string::npos) << oddText;
}

TEST_F(PlantfuncSm, WithoutANetworkThePickerUploadsTheLastUnitAtOnce) {
    Unit();
    // Opening the stream empties the file, so the server mode has to be written again along with
    // the connection settings.
    std::ofstream(program_file("TESK.INI"))
        << "[Systeminfo]\r\nZRServerMode=0\r\n[Connection]\r\nNetwork=\r\nLastNetworkVirAddr=" << kVirtual << "\r\n";
    std::vector<std::string> lines, after;
    // Stays "?" if the editor never opens, which keeps that case apart from an editor showing "0".
    std::string count = "?";
    RunPicker([](HWND) {},
              [&](HWND overview) {
                  HWND list = GetDlgItem(overview, IDC_FUNCTIONS);
                  lines = Lines(list);
                  // A record gone from the table: its editor opens empty, and OK
                  // sends nothing and leaves the line as it was.
                  ASSERT_TRUE(db().exec("DELETE FROM ZRSCMCDEF WHERE byMCFNo = 2"));
                  zrm::driver::OnDialog editor(IDD_ZRSC_SCHEDULE, [&](const OpenedDialog& d) {
                      count = Count(d.dialog);
                      zrm::driver::click(d.dialog, IDOK);
                  });
                  plantfunctest::DoubleClick(list, 1);
                  after = Lines(list);
              },
              true);
    EXPECT_EQ(overviews_, 1);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(after, lines);
    EXPECT_EQ(count, "0");
    EXPECT_TRUE(Requests("write_schedule_times").empty());
    // Four records were uploaded and one deleted, so three means that OK did not create the
    // missing one again.
    EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(PlantfuncSm, RefusedModelUnlistedUnitsCancelAndAFailedInsert) {
    // A unit without its VNETCNF row is not listed.
    NETCNF other{};
    Put(other.szSysAdr, "006:000");
    other.iUSType = 37;
    // One step in the lowest of the three address parts: 5 becomes 6, so the two units do not
    // share an address.
    other.uVirAddr = kVirtual + (1u << 10);
    ASSERT_EQ(DbInsertC("NETCNF", 0, &other, sizeof other), 0);
    Unit(8);  // the model the suite does not serve
    // Taken before the picker opens, so the later check covers just what this run asked for.
    const size_t asked = peer_->requests().size();
    RunPicker(
        [&](HWND picker) {
            EXPECT_EQ(Lines(GetDlgItem(picker, IDC_NETLIST)).size(), 1u);
            zrm::driver::click(picker, IDOK);
        },
        nullptr);
    EXPECT_EQ(overviews_, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Requests("schedule_summary", asked).empty());

    // A unit that is served: the upload cancelled in its progress window.
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET byMAC_3 = 5"));
    boxes_.clear();
    {
        // The inner block removes this callback before the next run, whose progress window must
        // not be cancelled.
        zrm::driver::OnDialog progress(IDD_ZRSC_PROGRESS, [](const OpenedDialog& d) { zrm::driver::click(d.dialog, IDCANCEL); });
        RunPicker([&](HWND picker) { zrm::driver::click(picker, IDOK); }, nullptr);
    }
    EXPECT_EQ(overviews_, 0);
    // A cancelled upload leaves no records behind.
    EXPECT_TRUE(Stored().empty());

    // A unit that does not answer the upload.
    peer_->set("down=1");
    RunPicker([&](HWND picker) { zrm::driver::click(picker, IDOK); }, nullptr);
    EXPECT_EQ(overviews_, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"ZR-SC Connection not established!"});
    boxes_.clear();

    // A row the table refuses is reported.
    RunPicker(
        [&](HWND picker) {
            // The row is created with new and not deleted here, because it is handed over with the
            // message.
            auto* row = new ZRSCMCDEF{};
            row->byMCFType = 9;
            row->byMCFNo = 1;
            // SendMessage returns after the picker has handled the row, so the error box is
            // recorded before the cancel is posted.
            SendMessage(picker, WM_ZRSC_UPLOAD_ROW, 0, reinterpret_cast<LPARAM>(row));
        },
        nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("ZRSCMCDEF"), std::string::npos) << boxes_[0];
}

TEST_F(PlantfuncSm, RowLimitsAndTheCountField) {
    int rows = 0, afterLetter = 0, raised = 0, lowered = 0;
    std::string count;
    // Night set-back allows eight rows: the first Add goes from seven to eight, the second brings
    // the message and changes nothing.
    Edit(Record(kZrscNightSetBack, 7), [&](HWND d) {
        zrm::driver::click(d, IDC_ZS_ADD);
        zrm::driver::click(d, IDC_ZS_ADD);  // the ninth is refused
        rows = Rows(d);
        zrm::driver::click(d, IDCANCEL);
    });
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot Add Schedule! Max Schedule Count is !! 8"});
    ASSERT_EQ(DbDeleteC("ZRSCMCDEF", 0), 0);
    boxes_.clear();
    Edit(Record(kZrscDefrost, 2), [&](HWND d) {
        zrm::driver::set_field(d, IDC_ZS_COUNT, "x");
        // The count is checked when its field loses the focus, so moving to the list triggers it.
        // The letter is refused and the count returns to 2.
        zrm::driver::focus(GetDlgItem(d, IDC_ZS_LIST));
        afterLetter = Rows(d);
        count = Count(d);
        zrm::driver::set_field(d, IDC_ZS_COUNT, "5");
        zrm::driver::focus(GetDlgItem(d, IDC_ZS_LIST));
        raised = Rows(d);
        // Lowering the count removes rows: five become one.
        zrm::driver::set_field(d, IDC_ZS_COUNT, "1");
        zrm::driver::focus(GetDlgItem(d, IDC_ZS_LIST));
        lowered = Rows(d);
        zrm::driver::set_field(d, IDC_ZS_COUNT, "13");
        zrm::driver::focus(GetDlgItem(d, IDC_ZS_LIST));
        zrm::driver::click(d, IDCANCEL);
    });
    // A staggered defrost schedule shows its interval and keeps its rows.
    ASSERT_EQ(DbDeleteC("ZRSCMCDEF", 0), 0);
    ZRSCMCDEF staggered = Record(kZrscCoordDefrost, 2);
    staggered.iStagger = 1;
    staggered.lDefInterval = 45;
    std::vector<bool> state;
    std::string interval;
    Edit(staggered, [&](HWND d) {
        // A row is chosen first, so Update and Delete are disabled because of the staggering and
        // not for lack of a selection.
        zrm::driver::click_item(GetDlgItem(d, IDC_ZS_LIST), 0);
        for (int id : std::vector<int>{IDC_ZS_INTERVAL, IDC_ZS_INTERVALLABEL, IDC_ZS_WEEKDAY1, IDC_ZS_HOLIDAYLABEL})
            state.push_back(IsWindowVisible(GetDlgItem(d, id)));
        for (int id : std::vector<int>{IDC_ZS_ADD, IDC_ZS_COUNT, IDC_ZS_UPDATE, IDC_ZS_DELETE, IDC_ZS_ONTIME, IDC_ZS_AUTO})
            state.push_back(IsWindowEnabled(GetDlgItem(d, id)));
        char t[16] = {};
        GetDlgItemText(d, IDC_ZS_INTERVAL, t, sizeof t);
        interval = t;
        zrm::driver::click(d, IDCANCEL);
    });
    // The first four values are visibility: interval and its label are shown, weekdays and
    // holidays hidden. The other six are the controls for changing rows, all disabled.
    EXPECT_EQ(state, (std::vector<bool>{true, true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(interval, "45");
    EXPECT_EQ(afterLetter, 2);
    EXPECT_EQ(count, "2");
    EXPECT_EQ(raised, 5);
    EXPECT_EQ(lowered, 1);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Please enter digits between 0 - 12",
                                                "Cannot Add Schedule! Max Schedule Count is !! 12"}));
}

TEST_F(PlantfuncSm, OkSendsOnlyAChangeAndClampsACountConfirmedWithEnter) {
    // No change: nothing goes to the unit.
    EXPECT_EQ(Edit(Record(kZrscNightSetBack, 2), [](HWND d) { zrm::driver::click(d, IDOK); }), IDOK);
    EXPECT_TRUE(Requests("write_schedule_times").empty());
    // A count above the limit typed and confirmed with Enter is refused and the editor stays.
    ASSERT_EQ(DbDeleteC("ZRSCMCDEF", 0), 0);
    bool open = false;
    std::string count;
    Edit(Record(kZrscNightSetBack, 2), [&](HWND d) {
        zrm::driver::set_field(d, IDC_ZS_COUNT, "9");
        // Enter confirms the dialog without leaving the count field first, so the limit has to be
        // checked on this path too. The 9 exceeds the limit of 8 and the count goes back to 2.
        zrm::driver::key(VK_RETURN);
        open = IsWindow(d) && IsWindowVisible(d);
        count = Count(d);
        // A count within the limit confirmed with Enter gets its rows and is sent.
        zrm::driver::set_field(d, IDC_ZS_COUNT, "3");
        zrm::driver::key(VK_RETURN);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(count, "2");
    auto writes = Requests("write_schedule_times");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_NE(writes[0].find("id=\"1\""), std::string::npos);
    // The count and its new row must reach the unit together, so the request is checked for three
    // rows and the record for the same number below.
    EXPECT_NE(writes[0].find("<sch_number>3</sch_number>"), std::string::npos) << writes[0];
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(+stored[0].lSchCount, 3);
    ASSERT_EQ(RecordRows(stored[0]).size(), 3u);
    // The third row is a new default row, not an empty one.
    EXPECT_STREQ(RecordRows(stored[0])[2].szWeekdays, "SMTWRFA");
    EXPECT_NE(writes[0].find("<weekdays>SMTWRFA</weekdays><holidays>12345678</holidays>"), std::string::npos);
    // A refused write keeps the stored schedule.
    ASSERT_EQ(DbDeleteC("ZRSCMCDEF", 0), 0);
    boxes_.clear();
    peer_->faults("error:5");
    Edit(Record(kZrscNightSetBack, 2), [&](HWND d) {
        zrm::driver::click(d, IDC_ZS_ADD);
        zrm::driver::click(d, IDOK);
    });
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error in Authorization"});
    EXPECT_EQ(+Stored()[0].lSchCount, 2);
}

TEST_F(PlantfuncSm, AddFromTheChosenRowDeleteAndSend) {
    std::vector<std::string> shown;
    std::string count;
    bool updateAfterAdd = true;
    Edit(Record(kZrscNightSetBack, 2), [&](HWND d) {
        HWND list = GetDlgItem(d, IDC_ZS_LIST);
        zrm::driver::click_item(list, 1);
        // The clicks switch off the first and seventh weekday and the eighth holiday, so SMTWRFA
        // becomes MTWRF and 12345678 becomes 1234567.
        for (int id : std::vector<int>{IDC_ZS_WEEKDAY1, IDC_ZS_WEEKDAY1 + 6, IDC_ZS_HOLIDAY1 + 7}) zrm::driver::click(d, id);
        zrm::driver::choose_date(GetDlgItem(d, IDC_ZS_ONTIME), Clock(5, 30));
        // Add builds a new row from the input fields. The row they were loaded from keeps its
        // values, so the list shows 21:00 unchanged and 05:30 below it.
        zrm::driver::click(d, IDC_ZS_ADD);
        // Update is disabled after an Add, so a second click cannot overwrite a row.
        updateAfterAdd = IsWindowEnabled(GetDlgItem(d, IDC_ZS_UPDATE));
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            std::string line;
            for (int c = 0; c < 5; ++c) line += ZrscCellText(list, i, c) + "|";
            shown.push_back(line);
        }
        zrm::driver::click_item(list, 0);
        zrm::driver::click(d, IDC_ZS_DELETE);
        count = Count(d);
        zrm::driver::click(d, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"SMTWRFA|12345678|Standard|20:00|00:00|",
                                               "SMTWRFA|12345678|Standard|21:00|00:00|",
                                               "MTWRF|1234567|Standard|05:30|00:00|"}));
    EXPECT_FALSE(updateAfterAdd);
    EXPECT_EQ(count, "2");
    auto writes = Requests("write_schedule_times");
    ASSERT_EQ(writes.size(), 1u);
    // With the 20:00 row deleted, the row starting at hour 21 comes first in the request.
    EXPECT_NE(writes[0].find("<sch_number>2</sch_number><sch_detail><on_time><hour>21</hour>"), std::string::npos)
        << writes[0];
    EXPECT_NE(writes[0].find("<weekdays>MTWRF</weekdays><holidays>1234567</holidays>"), std::string::npos);
    auto rows = RecordRows(Stored().at(0));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].onTime.hour, "05");
    EXPECT_STREQ(rows[1].szWeekdays, "MTWRF");
}

TEST(PlantfuncSmRows, AutoSpreadsTheOnTimes) {
    struct Case {
        std::vector<std::string> on, want;
    };
    // First and last time stay and the ones between are spaced evenly: 22:00 to 23:00 is 60
    // minutes over two gaps, so the middle becomes 22:30. Times out of order come back sorted,
    // equal times stay equal, and a single time has no gap to divide.
    const Case cases[] = {
        {{"22:00", "22:10", "23:00"}, {"22:00", "22:30", "23:00"}},
        {{"22:00", "21:00"}, {"21:00", "22:00"}},
        {{"06:00", "06:00", "06:00"}, {"06:00", "06:00", "06:00"}},
        {{"08:15"}, {"08:15"}},
    };
    for (const Case& c : cases) {
        std::vector<ZrscScheduleRow> rows;
        for (const std::string& t : c.on) {
            ZrscScheduleRow r = DefaultScheduleRow("Standard");
            Put(r.onTime.hour, t.substr(0, 2));
            Put(r.onTime.minute, t.substr(3, 2));
            rows.push_back(r);
        }
        SpreadOnTimes(rows);
        std::vector<std::string> got;
        for (const ZrscScheduleRow& r : rows) got.push_back(ZrscField(r.onTime.hour) + ":" + ZrscField(r.onTime.minute));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(PlantfuncSm, HolidayDescriptionsOfFifteenCharactersAtMost) {
    // No login is filled in, because the dialog is cancelled and nothing has to reach the unit.
    ZrscHolidayContext c;
    c.count = 1;
    c.holidays[0].lId = 21;
    std::vector<std::string> kept;
    zrm::driver::OnDialog dialog(IDD_ZRSC_HOLIDAYS, [&](const OpenedDialog& d) {
        // The texts have 15 and 16 characters, one on each side of the limit. The longer one is
        // cleared completely, not cut to 15.
        for (const char* text : {"Fifteen letters", "Sixteen letters!"}) {
            zrm::driver::set_field(d.dialog, IDC_ZH_DESC, text);
            zrm::driver::focus(GetDlgItem(d.dialog, IDC_ZH_LIST));
            // Larger than both texts, so a shortened result could not come from this buffer.
            char t[32] = {};
            GetDlgItemText(d.dialog, IDC_ZH_DESC, t, sizeof t);
            kept.push_back(t);
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunZrscHolidayEditor(nullptr, c), IDCANCEL);
    EXPECT_EQ(kept, (std::vector<std::string>{"Fifteen letters", ""}));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Max. Letter count for holiday description is 15"});
}

}  // namespace
