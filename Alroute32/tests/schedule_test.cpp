// The routing schedule editor: lines typed through the dialogs, the save
// that replaces the stored rows, and what the alarm receiver makes of them;
// the text forms of a row (list line, address ranges, old layout).
#include <fstream>

#include "AlrouteFixture.h"
#include "zrplatform/print.h"

using namespace aotest;

namespace {

// Types routing lines into the schedule editor, saves them and checks the stored rows, the event
// log, the printout and the stations a running receiver sends to. AddLine fills the editor and
// answers the destination dialog, which works on the shared WorkingRow and reports through
// RowAccepted; OK then replaces the stored rows of one route type as a whole. Edit runs the
// program around this, and its action must close the editor or Run does not return. Other tests
// call the text functions for list lines, address ranges and the old row layout directly.
const LineInput kWeekdays{"Weekdays", "Mon", "00", "00", "Fri", "23", "59", "*", "2", "5", "3", "9", "", ""};
// The ranges are left empty here and "*" in the other two lines; both are stored as the whole
// range. Together the three lines cover the week from Monday 00:00 to Sunday 23:59.
const LineInput kSaturday{"Saturday", "Sat", "00", "00", "Sat", "23", "59", "", "2", "5", "3", "9", "", ""};
const LineInput kSunday{"Sunday", "Sun", "00", "00", "Sun", "23", "59", "*", "2", "5", "3", "9", "", ""};

// Runs the editor as a whole program by its command line: mode 3 is the weekly schedule, mode 4
// the holiday schedule.
class Schedule : public Alroute {
protected:
    // Runs the editor of the mode with an action on its dialog.
    void Edit(const char* line, const std::function<void(HWND)>& act) {
        // Registered before Run, which returns only after the program has ended.
        drv::OnDialog editor(IDD_SCHEDULE, [&](const drv::OpenedDialog& d) { act(d.dialog); });
        EXPECT_EQ(Run(line), 0);
        EXPECT_EQ(editor.count(), 1);
    }
    // Type 0 is the weekly schedule, type 1 the holiday schedule. Tests compare whole rows and
    // also index them, column 1 being the start day and column 3 the stop day, so the column order
    // matters. Sunday is day 0 and sorts first.
    std::vector<std::vector<std::string>> Stored(int type = 0) {
        return db().rows("SELECT szARouteName, towStart_day, towStart_hrs, towStop_day, towStop_hrs, fLayoutMark, "
                         "saPrimaryDest_byNetAdr, saPrimaryDest_byBusAdr, saCopyDest_byNetAdr, saCopyDest_byBusAdr, "
                         "sa0_uLo, sa0_uHi, fAPrio1, fStatus1, szRoutingActionSC FROM arutedef_extended_struct "
                         "WHERE iARouteType = " +
                         std::to_string(type) + " ORDER BY towStart_day, szARouteName");
    }
};

TEST_F(Schedule, WeekdayTextsOfFourCharactersAreShownAndReadBackWhole) {
    // The installation's language names the weekdays with four characters.
    ASSERT_TRUE(db().exec("DELETE FROM tesktext_English WHERE szTaskName = 'ALROUTE' AND iIndex BETWEEN 300 AND 306"));
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText) VALUES "
                          "('ALROUTE', 3, 300, 0, 'Mand'), ('ALROUTE', 3, 301, 0, 'Tirs'), ('ALROUTE', 3, 302, 0, 'Onsd'), "
                          "('ALROUTE', 3, 303, 0, 'Tors'), ('ALROUTE', 3, 304, 0, 'Fred'), ('ALROUTE', 3, 305, 0, 'Lord'), "
                          "('ALROUTE', 3, 306, 0, 'Sond')"));
    // The stream closes with the statement, so the file is complete before the program reads its
    // language.
    std::ofstream(program_file("CurrentLanguage.dat")) << "English";
    SignOnWith(true);
    LineInput line = kWeekdays;
    // AddLine chooses the day by its text, so the line needs the names the combo box now shows.
    line.startDay = "Tors";
    line.stopDay = "Fred";
    std::vector<std::string> lines, days;
    Edit("3", [&](HWND dlg) {
        HWND combo = GetDlgItem(dlg, IDC_START_DAY);
        for (int i = 0; i < 7; ++i) {
            char t[16] = {};
            SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
            days.push_back(t);
        }
        AddLine(dlg, line);
        lines = Lines(GetDlgItem(dlg, IDC_LIST));
        drv::click(dlg, IDOK);
    });
    EXPECT_EQ(days, (std::vector<std::string>{"Mand", "Tirs", "Onsd", "Tors", "Fred", "Lord", "Sond"}));
    ASSERT_EQ(lines.size(), 1u);
    // One blank, the name padded to 16 and the two days and the time between tabs make 33
    // characters; a day cut to three letters would break the match.
    EXPECT_EQ(lines[0].substr(0, 33), " Weekdays        \tTors\t00:00\tFred") << lines[0];
    // Thursday to Friday as the row stores them (Sunday 0).
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // Tors is the fourth entry in a list that starts with Monday and is stored as 4, Fred as 5.
    EXPECT_EQ(stored[0][1], "4");
    EXPECT_EQ(stored[0][3], "5");
}

TEST_F(Schedule, ThreeLinesWithTwoDestinationsAreStoredAndTheReceiverRoutesByThem) {
    SignOnWith(true);
    std::vector<std::string> lines;
    Edit("3", [&](HWND dlg) {
        for (const LineInput* in : {&kWeekdays, &kSaturday, &kSunday}) AddLine(dlg, *in);
        // Read before OK closes the dialog. Weekdays was typed first but is expected at index 2,
        // so the list does not keep the order of entry.
        lines = Lines(GetDlgItem(dlg, IDC_LIST));
        drv::click(dlg, IDOK);
    });
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 31), " Weekdays        \tMon\t00:00\tFri");
    // The save keeps both destinations, 2:5 and 3:9. The range is 1 to 4294967295 in each row,
    // whether "*" or nothing was typed, and the sixteen state marks are all set by default.
    EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{
                            {"Sunday", "0", "0", "0", "23", "1", "2", "5", "3", "9", "1", "4294967295", "1", "1",
                             "1111111111111111"},
                            {"Weekdays", "1", "0", "5", "23", "1", "2", "5", "3", "9", "1", "4294967295", "1", "1",
                             "1111111111111111"},
                            {"Saturday", "6", "0", "6", "23", "1", "2", "5", "3", "9", "1", "4294967295", "1", "1",
                             "1111111111111111"}}));
    // One event for the whole save, not one for each line.
    EXPECT_EQ(EventTexts(), (std::vector<std::string>{"Define Alarm schedule (Weekly) changed by: Operator - OPR"}));
    EXPECT_EQ(db().rows("SELECT szBrugInit, byEventType FROM EVENTLOG")[0], (std::vector<std::string>{"OPR", "7"}));

    // Whatever the day, one of the lines holds now: the receiver sends to both stations.
    Start();
    Post(artest::Alarm(12, 34, 5, 1, 1));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    // Serves the receiver a little longer, so that a row for a further station would have time to
    // appear before the query.
    artest::Serve(100);
    EXPECT_EQ(db().rows("SELECT DISTINCT struct_RouteTab0_saDestAdr_byNetAdr, struct_RouteTab0_saDestAdr_byBusAdr "
                        "FROM ARUTEBUF ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"2", "5"}, {"3", "9"}}));
    // Priority 2 is not routed by any line.
    Post(artest::Alarm(12, 34, 6, 1, 2));
    // The alarm must have reached the list first; otherwise the missing ARUTEBUF row would prove
    // nothing. An absence cannot be waited for, hence the extra 300 served before counting.
    ASSERT_TRUE(WaitRows("ALARLIST", 2));
    artest::Serve(300);
    EXPECT_EQ(Count("ARUTEBUF", "byAlarmNo = 6"), 0);
}

// The save is all or nothing, unlike the delay list: one refused row must bring back the old rows
// and leave no event.
TEST_F(Schedule, AFailedInsertKeepsTheStoredScheduleReportsItAndLogsNothing) {
    SignOnWith(true);
    ARUTEDEF old1 = artest::Schedule(1, 2), old2 = artest::Schedule(3, 4);
    Put(old1.szARouteName, "Old1");
    Put(old2.szARouteName, "Old2");
    // Stored() does not select the phone, so it is checked on its own below, to show that the old
    // rows come back with their other columns too.
    std::strcpy(old2.u_sms_zPhoneNo1, "4511223344");
    AddSchedule(old1);
    AddSchedule(old2);
    // The server refuses one row: a check of this test's table.
    ASSERT_TRUE(db().exec("ALTER TABLE arutedef_extended_struct ADD CONSTRAINT refuse_row CHECK (szARouteName <> "
                          "'Refused')"))
        << db().error();
    const auto before = Stored();
    LineInput fine = kSaturday, refused = kSunday;
    fine.name = "Fine";
    refused.name = "Refused";
    bool stillOpen = false;
    Edit("3", [&](HWND dlg) {
        EXPECT_EQ(Lines(GetDlgItem(dlg, IDC_LIST)).size(), 2u);
        AddLine(dlg, fine);
        AddLine(dlg, refused);
        boxes.clear();
        drv::click(dlg, IDOK);  // "Fine" and the two old rows go in before "Refused" fails
        // Checked inside the action while the editor is still up: two old and two new lines must
        // remain, so that nothing typed is lost.
        stillOpen = drv::find_dialog(IDD_SCHEDULE) != nullptr && Lines(GetDlgItem(dlg, IDC_LIST)).size() == 4;
        // The failed OK left the editor open, and Run would not return without this.
        drv::click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 tests the beginning only; what follows the sentence is not compared.
    EXPECT_EQ(boxes[0].rfind("The schedule could not be saved; the stored schedule is unchanged.", 0), 0u) << boxes[0];
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(db().rows("SELECT u_sms_zPhoneNo1 FROM arutedef_extended_struct WHERE szARouteName = 'Old2'")[0][0],
              "4511223344");
    EXPECT_TRUE(EventTexts().empty());
}

TEST_F(Schedule, TwoLinesWithOneStartAreRefusedBeforeTheTableIsTouched) {
    SignOnWith(true);
    ARUTEDEF old = artest::Schedule(1, 2);
    Put(old.szARouteName, "Old");
    AddSchedule(old);
    // Both lines start Saturday 00:00 and differ only in name and stop time, so the start alone
    // causes the refusal.
    LineInput a = kSaturday, b = kSaturday;
    a.name = "First";
    b.name = "Second";
    b.stopHrs = "12";
    Edit("4", [&](HWND dlg) {  // the holiday schedule: its own route type
        AddLine(dlg, a);
        AddLine(dlg, b);
        boxes.clear();
        drv::click(dlg, IDOK);
        drv::click(dlg, IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 1u);
    // The message names the later of the two lines.
    EXPECT_EQ(boxes[0], "Two lines start at the same time: Second");
    EXPECT_TRUE(Stored(1).empty());
    // The weekly row belongs to the other route type and must survive a save attempt in mode 4.
    EXPECT_EQ(Stored(0).size(), 1u);
    EXPECT_TRUE(EventTexts().empty());
}

TEST_F(Schedule, TheEditorsChecksAndTheZrmModeWord) {
    SignOnWith(true);
    struct Case {
        LineInput in;
        std::string message;  // "" accepted
    };
    LineInput overWeekend = kWeekdays, same = kWeekdays, noPrio = kSunday, equal = kSunday, late = kSunday;
    // Saturday 22:00 to Monday 06:00 runs over the end of the week and is refused; such a period
    // needs two lines.
    overWeekend.name = "Weekend";
    overWeekend.startDay = "Sat";
    overWeekend.startHrs = "22";
    overWeekend.stopDay = "Mon";
    overWeekend.stopHrs = "06";
    // A line may stop at the minute it starts: Sunday 00:00 to 00:00 is accepted.
    equal.name = "Instant";
    equal.stopHrs = "00";
    equal.stopMin = "00";
    late.name = "Late";
    late.startHrs = "023";  // read from its first two characters: 02
    // The order matters: the repeated name is refused only because the first case has already put
    // Weekdays in the list. The accepted lines start at Monday 00:00, Sunday 00:00 and Sunday
    // 02:00, so OK finds no two equal starts.
    const std::vector<Case> cases = {
        {kWeekdays, ""},
        {overWeekend, "Start time before Stop time !"},
        {same, "Routername allready exist !"},
        {equal, ""},
        {late, ""},
    };
    std::vector<std::string> got;
    std::vector<std::string> lines;
    bool prioEnabled = true;
    Edit("3 ZRMm", [&](HWND dlg) {
        // PRIO1 + 1 is the box for priority 2, which the ZRMm mode word must lock.
        prioEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_PRIO1 + 1));
        for (const Case& c : cases) {
            boxes.clear();
            AddLine(dlg, c.in);
            got.push_back(boxes.empty() ? "" : boxes[0]);
        }
        lines = Lines(GetDlgItem(dlg, IDC_LIST));
        drv::click(dlg, IDOK);
    });
    EXPECT_FALSE(prioEnabled);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].message) << cases[i].in.name;
    // Weekdays, Instant and Late; the two refused lines left no entry.
    EXPECT_EQ(lines.size(), 3u);
    // Every row of the ZRMm mode routes priority 1 only.
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM arutedef_extended_struct WHERE fAPrio1 = 1 AND fAPrio2 + fAPrio3 + "
                        "fAPrio4 = 0")[0][0],
              "3");
    EXPECT_EQ(db().rows("SELECT towStart_hrs FROM arutedef_extended_struct WHERE szARouteName = 'Late'")[0][0], "2");
    (void)noPrio;
}

TEST_F(Schedule, OkWithoutChangesWritesNothingAndAChangedListIsStoredWhole) {
    SignOnWith(true);
    ARUTEDEF kept = artest::Schedule(2, 3);
    Put(kept.szARouteName, "Kept");
    kept.bLocalZRA = 1;
    kept.fLayoutMark = 1;
    // An address keeps its node in the low 10 bits and the network above them, so this is 12 *
    // 1024 + 1 = 12289 up to 12308, shown as 00.000.012.0001 and 00.000.012.0020.
    kept.sa[0] = {(12u << 10) | 1, (12u << 10) | 20};
    std::strcpy(kept.u_sms_zPhoneNo1, "4512345678");
    AddSchedule(kept);
    std::string shownRanges;
    Edit("3", [&](HWND dlg) {
        // Choosing a line fills the editor's fields from it but does not count as a change, so the
        // OK that follows writes no event.
        drv::choose(GetDlgItem(dlg, IDC_LIST), 0);
        shownRanges = Text(dlg, IDC_RANGES);
        drv::click(dlg, IDOK);
    });
    EXPECT_EQ(shownRanges, "00.000.012.0001 -> 00.000.012.0020\r\n");
    EXPECT_TRUE(EventTexts().empty());

    // The line changed through the destinations without new values: stored again as it was.
    Edit("3", [&](HWND dlg) {
        drv::choose(GetDlgItem(dlg, IDC_LIST), 0);
        // Must be registered before Change is clicked, since that click opens the destination
        // dialog.
        drv::OnDialog dest(IDD_DESTINATION, [](const drv::OpenedDialog& d) { drv::click(d.dialog, IDOK); });
        drv::click(dlg, IDC_CHANGE);
        drv::click(dlg, IDOK);
    });
    // The row has been through the list and back into the table; days, phone, range and the local
    // mark must come out as they went in.
    EXPECT_EQ(db().rows("SELECT towStart_day, towStop_day, u_sms_zPhoneNo1, sa0_uLo, sa0_uHi, bLocalZRA FROM "
                        "arutedef_extended_struct"),
              (std::vector<std::vector<std::string>>{
                  {"2", "3", "4512345678", std::to_string(12 * 1024 + 1), std::to_string(12 * 1024 + 20), "1"}}));
    // Change counts as an edit even with equal values, so this second OK logs one event; the first
    // OK logged none.
    EXPECT_EQ(EventTexts().size(), 1u);
}

TEST(OldLayout, RangesAndTheBlockFromPhoneOneMoveToTheirNewPlaces) {
    ARUTEDEF old{};
    // The old layout keeps its data at other offsets than the struct's fields, so the test writes
    // raw bytes into the row.
    uint8_t* b = reinterpret_cast<uint8_t*>(&old);
    const uint8_t ranges[8] = {0, 1, 255, 125, 12, 1, 12, 20};
    std::memcpy(b + 50, ranges, sizeof ranges);
    // Copied without a terminating zero; the zeroed row supplies it. The mail address lies 154
    // bytes after the first phone.
    std::memcpy(b + 70, "4512345678", 10);
    std::memcpy(b + 70 + 154, "ops@example.com", 15);
    ConvertOldRanges(old);
    EXPECT_STREQ(old.u_sms_zPhoneNo1, "4512345678");
    EXPECT_STREQ(old.u_sms_zEmailID0, "ops@example.com");
    EXPECT_EQ(old.sa[0].uLo, 1u);
    // The first four bytes, 0, 1, 255, 125, become the whole range, and the next four, 12, 1, 12,
    // 20, become 12289 to 12308.
    EXPECT_EQ(old.sa[0].uHi, kWholeRange);
    EXPECT_EQ(old.sa[1].uLo, 12u * 1024 + 1);
    EXPECT_EQ(old.sa[1].uHi, 12u * 1024 + 20);
    EXPECT_EQ(old.sa[2].uLo, 0u);
    // A whole range makes the text "*" even though a second range is stored beside it.
    EXPECT_EQ(RangesText(old), "*");
}

TEST_F(Schedule, AddressRangeTexts) {
    struct Case {
        std::string typed, normalised;
        bool replaced;
        uint32_t lo0, hi0, lo1;
    };
    const uint32_t net12 = 12u << 10;
    // Parts that are not numbers or are too large are replaced by the highest value and reported:
    // "1x" gives 63 and 300 gives 255. An empty text, a blank, "*" and "0" all end as the whole
    // range. The first part of an address starts at bit 26, the third at bit 10.
    const std::vector<Case> cases = {
        {"*", "*", false, 1, kWholeRange, 0},
        {"", "*", false, 1, kWholeRange, 0},
        {" ", "*", false, 1, kWholeRange, 0},
        {"0", "", false, 1, kWholeRange, 0},
        {"1x.000.000.0001->1.0.0.5", "63.000.000.0001->01.000.000.005\n", true, (63u << 26) | 1, (1u << 26) | 5, 0},
        {"00.000.012.0001 -> 00.000.012.0125\n0.0.13.1->0.0.13.2", "00.000.012.0001->00.000.012.0125\n00.000.013.001->00.000.013.002\n",
         false, net12 | 1, net12 | 125, (13u << 10) | 1},
        {"0.0.12.1->0.0.12.2\r\n", "00.000.012.001->00.000.012.02\r\n", false, net12 | 1, net12 | 2, 0},
        {"0.0.300.1->0.0.12.2", "00.000.255.001->00.000.012.002\n", true, (255u << 10) | 1, net12 | 2, 0},
    };
    for (const Case& c : cases) {
        bool replaced = false;
        const std::string n = NormalizeRanges(c.typed, &replaced);
        EXPECT_EQ(n, c.normalised) << c.typed;
        EXPECT_EQ(replaced, c.replaced) << c.typed;
        ARUTEDEF r{};
        // Reads the normalised text, not the typed one, in the same order as the six-line check
        // below. An unused second range must stay 0.
        RangesFromText(n, r);
        EXPECT_EQ(r.sa[0].uLo, c.lo0) << c.typed;
        EXPECT_EQ(r.sa[0].uHi, c.hi0) << c.typed;
        EXPECT_EQ(r.sa[1].uLo, c.lo1) << c.typed;
    }
    // Six lines: the first five are kept.
    std::string six;
    for (int i = 1; i <= 6; ++i) six += "0.0.1." + std::to_string(i) + "->0.0.1." + std::to_string(i) + "\n";
    ARUTEDEF r{};
    RangesFromText(NormalizeRanges(six, nullptr), r);
    // The row has five slots, so the fifth line, 1 * 1024 + 5 = 1029, is the last one kept.
    EXPECT_EQ(r.sa[4].uLo, (1u << 10) | 5);
    EXPECT_EQ(RangesText(r).substr(0, 36), "00.000.001.0001 -> 00.000.001.0001\r\n");
}

// Writes a row as list text and reads it back. What is lost here would be lost in the editor too,
// so a field added to one function must also be added to the other.
TEST_F(Schedule, AListLineCarriesTheWholeRow) {
    ARUTEDEF r{};
    Put(r.szARouteName, "Night shift");
    r.towStart_day = 4;
    r.towStart_hrs = 18;
    r.towStop_day = 6;
    r.towStop_hrs = 23;
    r.towStop_min = 59;
    r.fAPrio2 = r.fAPrio4 = 1;
    r.saPrimaryDest_byNetAdr = 2;
    r.saPrimaryDest_byBusAdr = 5;
    r.saCopyDest_byNetAdr = 3;
    r.saCopyDest_byBusAdr = 9;
    r.bLocalZRA = 1;
    r.fStatus1 = r.fStatus3 = 1;
    r.fPrimaryChoice = 2;
    r.fCopyChoice = 1;
    r.u_sms_Options3 = r.u_sms_Options5 = 1;
    // Lengths at the upper end: 30 digits for the phone, and 50 letters plus the 12 of
    // "@example.com" for a mail address of 62 characters, the most the destination dialog accepts.
    const std::string phone30 = "004512345678901234567890123456", mail62(50, 'a');
    Put(r.u_sms_zPhoneNo1, phone30);
    Put(r.u_sms_zPhoneNo2, "pager");  // not a number: dropped
    Put(r.u_sms_zEmailID1, mail62 + "@example.com");
    Put(r.szRoutingActionSC, "0101000000000001");
    r.sa[0] = {(12u << 10) | 1, (12u << 10) | 125};
    // Slots 1 and 2 stay empty, so the text has to keep the gap for this range to come back in
    // slot 3.
    r.sa[3] = {7, 9};
    const std::string line = FormatScheduleText(r);
    ARUTEDEF back{};
    // The route type is not taken from the text but from the argument: r has type 0 and back gets
    // 1.
    ASSERT_TRUE(ParseScheduleText(line, 1, back));
    EXPECT_EQ(back.iARouteType, 1);
    EXPECT_STREQ(back.szARouteName, "Night shift");
    // The unary plus turns the small fields into int, so they compare and print as numbers.
    EXPECT_EQ(std::make_tuple(+back.towStart_day, +back.towStart_hrs, +back.towStop_day, +back.towStop_hrs, +back.towStop_min),
              std::make_tuple(4, 18, 6, 23, 59));
    EXPECT_EQ(std::make_tuple(+back.fAPrio1, +back.fAPrio2, +back.fAPrio3, +back.fAPrio4), std::make_tuple(0, 1, 0, 1));
    EXPECT_EQ(back.saCopyDest_byBusAdr, 9);
    EXPECT_EQ(+back.bLocalZRA, 1);
    EXPECT_EQ(std::make_tuple(+back.fStatus0, +back.fStatus1, +back.fStatus3), std::make_tuple(0, 1, 1));
    EXPECT_EQ(std::make_tuple(+back.fPrimaryChoice, +back.fCopyChoice), std::make_tuple(2, 1));
    EXPECT_EQ(std::make_tuple(+back.u_sms_Options3, +back.u_sms_Options5), std::make_tuple(1, 1));
    EXPECT_EQ(std::string(back.u_sms_zPhoneNo1), phone30);
    EXPECT_STREQ(back.u_sms_zPhoneNo2, "");
    EXPECT_EQ(std::string(back.u_sms_zEmailID1), mail62 + "@example.com");
    EXPECT_STREQ(back.szRoutingActionSC, "0101000000000001");
    EXPECT_EQ(back.sa[0].uHi, (12u << 10) | 125);
    EXPECT_EQ(back.sa[3].uLo, 7u);
}

}  // namespace

namespace {

// One run of the destination dialog. The fields are typed in the order given, and noStates starts
// from a row without any state mark.
struct DestInput {
    std::string label;
    std::vector<std::pair<int, std::string>> fields;  // typed into the destination dialog
    bool local = false, noStates = false;
    std::string message;  // "" accepted
};

TEST_F(Schedule, DestinationChecks) {
    // 51 letters and 12 characters of domain make 63, one more than allowed.
    const std::string long63 = std::string(51, 'a') + "@example.com";
    // The local mark, a phone or a mail address is enough as a destination. A later phone or mail
    // address needs the first one, and the station's own address 250:120 is refused. A mail
    // address needs exactly one @, a dot in its domain with something after it, and no dot in
    // front.
    const std::vector<DestInput> cases = {
        {"local only", {}, true, false, ""},
        {"primary network without node, phone", {{IDC_PRIMARY_NET, "2"}, {IDC_PHONE1, "4512345678"}}, false, false, ""},
        {"alternate without primary, phone",
         {{IDC_ALTERNATE_NET, "3"}, {IDC_ALTERNATE_NODE, "9"}, {IDC_PHONE1, "4512345678"}}, false, false, ""},
        {"alternate network only beside a primary",
         {{IDC_PRIMARY_NET, "2"}, {IDC_PRIMARY_NODE, "5"}, {IDC_ALTERNATE_NET, "3"}}, false, false, ""},
        {"own address", {{IDC_PRIMARY_NET, "250"}, {IDC_PRIMARY_NODE, "120"}}, false, false,
         "Destination is own address !"},
        {"nothing", {}, false, false, "Missing destination !"},
        {"phone 2 without phone 1", {{IDC_PHONE1 + 1, "4512345678"}}, false, false, "Primary destination missing !"},
        {"mail ok", {{IDC_EMAIL1, "ops@example.com"}}, false, false, ""},
        {"mail without dot", {{IDC_EMAIL1, "ops@example"}}, false, false, "Please provide valid destination for email id"},
        {"mail with two @", {{IDC_EMAIL1, "ops@a@example.com"}}, false, false, "Multiple @ are not allowed in the Email Id"},
        {"mail without @", {{IDC_EMAIL1, "ops.example.com"}}, false, false, "Please provide destination for email id"},
        {"mail dot last", {{IDC_EMAIL1, "ops@example."}}, false, false, "Please provide valid destination for email id"},
        {"mail starting with a dot", {{IDC_EMAIL1, ".ops@example.com"}}, false, false,
         "characters between 0-9 not allowed at this position"},
        {"mail too long", {{IDC_EMAIL1, long63}}, false, false, "Email Id can not exceed 62 characters"},
        {"mail 2 without mail 1", {{IDC_EMAIL1 + 1, "ops@example.com"}}, false, false, "Primary destination missing !"},
        {"no state", {}, true, true, "At least one Status mark must be selected !"},
    };
    Rs() = AlrouteState{};
    // Mode 3 is what makes the heading below read "Weekly destination".
    Rs().mode = 3;
    std::strcpy(Rs().illegalInput, "Illegal input");
    std::strcpy(Rs().rangeLabel, "Input must be in the range");
    for (const DestInput& c : cases) {
        // The dialog works on this shared row, so each case starts from an empty one and cannot
        // inherit the fields of the case before.
        WorkingRow() = ARUTEDEF{};
        Put(WorkingRow().szARouteName, "Row");
        std::strcpy(WorkingRow().szRoutingActionSC, c.noStates ? "0000000000000000" : "1111111111111111");
        WorkingRow().fStatus0 = c.noStates ? 0 : 1;
        boxes.clear();
        std::string heading;
        drv::OnDialog on(IDD_DESTINATION, [&](const drv::OpenedDialog& d) {
            heading = Text(d.dialog, IDC_HEADING);
            for (auto& [id, text] : c.fields) drv::set_field(d.dialog, id, text);
            if (c.local) drv::click(d.dialog, IDC_LOCALZRA);
            drv::click(d.dialog, IDOK);
            // A refused OK leaves the dialog open, and DialogBoxParam would not return without
            // Cancel.
            if (!RowAccepted()) drv::click(d.dialog, IDCANCEL);
        });
        DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_DESTINATION), nullptr, ALROUTE002DestinationProc, 0);
        EXPECT_EQ(heading, "Weekly destination - Row");
        EXPECT_EQ(RowAccepted(), c.message.empty()) << c.label;
        // Only the first message is compared; an accepted case must raise none at all.
        EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.message) << c.label;
    }
    // What an accepted dialog hands back.
    WorkingRow() = ARUTEDEF{};
    std::strcpy(WorkingRow().szRoutingActionSC, "1111111111111111");
    WorkingRow().fStatus0 = WorkingRow().fStatus1 = WorkingRow().fStatus2 = WorkingRow().fStatus3 = 1;
    drv::OnDialog on(IDD_DESTINATION, [&](const drv::OpenedDialog& d) {
        drv::set_field(d.dialog, IDC_PRIMARY_NET, "2");
        drv::set_field(d.dialog, IDC_PRIMARY_NODE, "0");  // cut: nodes are 1 to 125
        drv::set_field(d.dialog, IDC_PRIMARY_NODE, "5");
        drv::set_field(d.dialog, IDC_PHONE1, "4512345678");
        // PHONE1 + 2 is the third phone; the second may stay empty as long as the first is filled.
        drv::set_field(d.dialog, IDC_PHONE1 + 2, "4587654321");
        // The last of sixteen marks. The click clears it, which gives the string that ends in 0
        // below.
        drv::click(d.dialog, IDC_STATE0 + 15);
        drv::click(d.dialog, IDC_CUSTOMTEXT);
        drv::click(d.dialog, IDOK);
    });
    boxes.clear();
    DialogBoxParam(AlrouteModule(), MAKEINTRESOURCE(IDD_DESTINATION), nullptr, ALROUTE002DestinationProc, 0);
    ASSERT_TRUE(RowAccepted());
    const ARUTEDEF& r = WorkingRow();
    EXPECT_EQ(r.saPrimaryDest_byNetAdr, 2);
    EXPECT_EQ(r.saPrimaryDest_byBusAdr, 5);
    EXPECT_STREQ(r.u_sms_zPhoneNo3, "4587654321");
    EXPECT_EQ(+r.u_sms_Options3, 1);  // phones 2 to 4 always get the role "Copy"
    EXPECT_EQ(+r.u_sms_Options5, 1);
    EXPECT_STREQ(r.szRoutingActionSC, "1111111111111110");
    // Exactly one message: the node 0 was refused while typing, and the 5 typed after it is the
    // value that was stored.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Input must be in the range 1 - 125"}));
}

TEST_F(Schedule, ThePrintoutOfTheStoredRowsAsPdf) {
    std::ofstream(session().root() + "/config/WIN.INI", std::ios::binary)
        << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
    Setting("Alarmrouting", "HolidayAlways", "1");
    // Only the start is set; the stop must then print as the default, 1995-01-01 00:00.
    Setting("Alarmrouting", "HolidayStart", "202612240800");
    // Days 1 and 5 print as Mon and Fri.
    ARUTEDEF week = artest::Schedule(1, 5), hol = artest::Schedule(0, 0);
    Put(week.szARouteName, "Weekdays");
    week.fAPrio3 = week.fAPrio4 = 0;
    week.saPrimaryDest_byNetAdr = 2;
    week.saPrimaryDest_byBusAdr = 5;
    week.bLocalZRA = 1;
    week.sa[0] = {(12u << 10) | 1, (12u << 10) | 20};
    week.sa[1] = {(13u << 10) | 1, (13u << 10) | 2};
    std::strcpy(week.u_sms_zPhoneNo1, "4512345678901");
    Put(hol.szARouteName, "Holidays");
    hol.iARouteType = 1;
    hol.sa[0] = {1, kWholeRange};
    std::strcpy(hol.u_sms_zPhoneNo1, "4511");
    std::strcpy(hol.u_sms_zEmailID0, "ops@example.com");
    // The holiday row is stored first, yet the weekly schedule must be printed first, so the
    // printout does not follow the order of insertion.
    AddSchedule(hol);
    AddSchedule(week);
    Edit("3", [&](HWND dlg) {
        drv::click(dlg, IDC_PRINT);
        drv::click(dlg, IDCANCEL);
    });
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Alarm schedule");
    EXPECT_TRUE(std::filesystem::exists(job.pdf));
    std::vector<std::string> all;
    for (const auto& p : job.pages) all.insert(all.end(), p.begin(), p.end());
    ASSERT_GE(all.size(), 20u);
    EXPECT_EQ(all[0], "ZRM 250:120  Alarm schedule");
    // Nobody is signed on in this test, so the name prints as 20 question marks and the initials
    // as 8.
    EXPECT_EQ(all[1].substr(0, 52), "Printed by           ???????????????????? ????????  ");
    EXPECT_NE(all[1].find("Page 1"), std::string::npos);
    // Gives the index of the first line that begins with the text, or -1.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(text, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    // The text for the holiday schedule is also the beginning of the "Holiday period" heading. It
    // finds the right one only because the schedule is printed earlier; if that part were absent,
    // both searches would meet and the check that period is greater than holiday would fail.
    const int weekly = at("ZRM Alarm schedule - Weekly"), holiday = at("ZRM Alarm schedule - Holiday");
    ASSERT_GE(weekly, 0);
    ASSERT_GT(holiday, weekly);
    EXPECT_EQ(all[weekly + 1].substr(0, 24), "  Start      Stop       ");
    EXPECT_EQ(all[weekly + 2].substr(0, 16), "Weekdays        ");
    EXPECT_EQ(all[weekly + 3], "Phone1: 4512345678901");
    // Counted from the heading: the name is at 2, the phones start at 3, the mail addresses at 7,
    // and the times and destinations follow at 11 with the ranges at 12. Destinations that are not
    // set print as 000:000.
    EXPECT_EQ(all[weekly + 11], "  Mon 00:00  Fri 23:59  1  2        002:005  000:000  000:000     ON/OFF/0-1-2-3/OFF");
    EXPECT_EQ(all[weekly + 12], "  00.000.012.0001 -> 00.000.012.0020, 00.000.013.0001 -> 00.000.013.0002");
    EXPECT_EQ(all[holiday + 3], "Phone1: 4511");
    EXPECT_EQ(all[holiday + 7], "Email Ids1: ops@example.com");
    EXPECT_EQ(all[holiday + 12], "  *");
    const int period = at("ZRM Alarm schedule - Holiday period");
    ASSERT_GT(period, holiday);
    // The period is printed along with both schedules, even though the editor was opened in the
    // weekly mode.
    EXPECT_EQ(all[period + 1], "Holiday Manual: ON");
    EXPECT_EQ(all[period + 3], "2026-12-24 08:00    1995-01-01 00:00");
}

}  // namespace
