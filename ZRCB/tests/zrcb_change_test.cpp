// Changing a parameter: the analogue scroll steps and ranges, the time
// dialog's wrap, each of the four change dialogs writing its value through
// the dispatcher (played by this test, with the gateway's password replies),
// and the event-log row and printout of every confirmed change.
#include <filesystem>

#include "EVENTLOG.h"
#include "ZrcbProgramTest.h"
#include "zrplatform/print.h"

namespace {

using namespace zrcbtest;
namespace fs = std::filesystem;

// The scale and its two conversions are checked together: a row gets its limits,
// ComputeAnalogScale derives step, factor and range, and AnalogPosition and AnalogValueAt must
// then map both ends of the bar to the limits and back. The single values after the loop check a
// middle position and the size of one step.
TEST(ZrcbChangeScale, StepsRangesAndPositions) {
    // In the rows of this table range = (max - min) * factor / step. For type 247 that is 4000000
    // / 128 = 31250, where a step of 64 would give 62500. The float range 0 to 10000 with two
    // decimals gets a factor below 1 per decimal instead: 100 halved five times is 3.125, and
    // 10000 * 3.125 = 31250.
    struct Case {
        uint8_t type, dec;
        double min, max;
        bool sm;
        int step;
        double factor;
        int range;
    };
    const Case cases[] = {
        {246, 0, 0, 100000, false, 4, 1, 25000},
        {249, 0, -100, 100, false, 1, 1, 200},
        {247, 0, 0, 4000000, false, 128, 1, 31250},
        {250, 1, -50, 50, false, 1, 10, 1000},
        {250, 2, 0, 10000, false, 1, 3.125, 31250},
        {253, 0, 0, 100, false, 1, 1, 100},
        {253, 0, 0, 100, true, 1, 10, 1000},  // system managers use one decimal
    };
    for (const Case& c : cases) {
        ZRCDES row{};
        row.byParType = c.type;
        row.fDec = c.dec;
        // The limits go into the member that belongs to the type: float for 250 and 253, 16 bits
        // for 249, 32 bits for 246 and 247. A new type in the table needs its branch here, or its
        // limits land in lVal.
        if (c.type == 250 || c.type == 253) {
            row.Min.flVal = static_cast<float>(c.min);
            row.Max.flVal = static_cast<float>(c.max);
        } else if (c.type == 249) {
            row.Min.iVal = static_cast<int16_t>(c.min);
            row.Max.iVal = static_cast<int16_t>(c.max);
        } else {
            row.Min.lVal = static_cast<int32_t>(c.min);
            row.Max.lVal = static_cast<int32_t>(c.max);
        }
        const AnalogScale s = ComputeAnalogScale(row, c.sm);
        // The type is cast to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.min << ".." << c.max);
        EXPECT_EQ(s.step, c.step);
        EXPECT_DOUBLE_EQ(s.factor, c.factor);
        EXPECT_EQ(s.range, c.range);
        // The top of the bar is the maximum, the bottom the minimum.
        EXPECT_EQ(AnalogPosition(s, c.max), 0);
        // Positions count downwards from the maximum, so the minimum sits at the full range and a
        // higher value has a lower position.
        EXPECT_EQ(AnalogPosition(s, c.min), c.range);
        EXPECT_DOUBLE_EQ(AnalogValueAt(s, 0), c.max);
        EXPECT_DOUBLE_EQ(AnalogValueAt(s, c.range), c.min);
    }
    ZRCDES real{};
    real.byParType = 250;
    real.fDec = 1;
    real.Min.flVal = -50;
    real.Max.flVal = 50;
    const AnalogScale s = ComputeAnalogScale(real, false);
    // With one decimal the factor is 10: (50 - 0) * 10 = 500, and back from position 374, 50 - 374
    // / 10 = 12.6.
    EXPECT_EQ(AnalogPosition(s, 0), 500);
    EXPECT_DOUBLE_EQ(AnalogValueAt(s, 374), 12.6);
    ZRCDES big{};
    big.byParType = 246;
    big.Max.lVal = 100000;
    const AnalogScale b = ComputeAnalogScale(big, false);
    // Min stays 0 from the value initialisation, so the range 0 to 100000 has a step of 4 and one
    // position below the top is 100000 - 4 = 99996.
    EXPECT_DOUBLE_EQ(AnalogValueAt(b, 1), 99996);
}

// Times are minutes since midnight, and the hours and minutes wrap separately without a carry.
// From 10:59 one minute up gives 600, which is 10:00 and not 11:00; from 0 one minute down gives
// 59, which stays in hour 0; from 00:10 one hour down gives 23:10.
TEST(ZrcbChangeTime, TheScrollBarWrapsHoursAndMinutes) {
    struct Case {
        uint32_t from;
        bool hours, up;
        uint32_t to;
    };
    const Case cases[] = {
        {23 * 60 + 30, true, true, 30},      {0, false, false, 59},       {10 * 60 + 59, false, true, 600},
        {10, true, false, 23 * 60 + 10},     {125, true, true, 185},      {125, false, false, 124},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeStep(c.from, c.hours, c.up), c.to) << c.from;
}

// Four settings of types 250, 248, 251 and 0 are changed by one start in mode 6 each. The order of
// the starts matters: the results, the writes and the print jobs are later picked by that index, 0
// for Cut in up to 3 for High alarm.
TEST_F(ZrcbProgram, EachChangeDialogWritesItsValueAndLogsTheChange) {
    // SystemPrinter hands back the former PATH, which is restored after the last run, before the
    // checks.
    const std::string oldPath = SystemPrinter();
    Tesk("[ZRCCtrl]\r\nPrnSpChanges=1\r\n");
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Unit("012:125", 33, "Gateway 12", "");
    // The four rows differ in block number, type and name. They share the group name Thermostat
    // and the user text Custom, which return side by side in the third line of each event-log
    // text.
    auto row = [](int16_t bn, uint8_t type, const char* name) {
        ZRCDES d = Row("DES-A", 4, 1, bn, 1, type, 1, name, "Thermostat");
        Put(d.szGrpDefText, "Custom");
        return d;
    };
    ZRCDES cutIn = row(5, 250, "Cut in");
    cutIn.Min.flVal = -50;
    cutIn.Max.flVal = 50;
    Description(cutIn);
    Description(row(6, 248, "Defrost stop"));
    Description(row(7, 251, "Night start"));
    Description(row(8, 0, "High alarm"));
    User(2, {});
    StartPeer();
    auto passwords = TypePasswords();
    std::string analog;
    // The field is read before OK, while the dialog still exists. In the range -50 to 50 with
    // factor 10 the old value 12.5 is at position (50 - 12.5) * 10 = 375; a line up goes to 374,
    // which is 12.6.
    zrm::driver::OnDialog a(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::scroll(GetDlgItem(d.dialog, IDC_SCROLL), SB_CTL, SB_LINEUP);
        char b[16] = {};
        GetDlgItemText(d.dialog, IDC_NEWVALUE, b, sizeof b);
        analog = b;
        zrm::driver::click(d.dialog, IDOK);
    });
    // The run starts with the value 1, so OFF has to be chosen before OK for the value to change
    // to 0.
    zrm::driver::OnDialog o(IDD_SETBOOL, [&](const OpenedDialog& d) {
        zrm::driver::click(d.dialog, IDC_OFF);
        zrm::driver::click(d.dialog, IDOK);
    });
    std::string time;
    // The scroll bar acts on the hours here without a field being chosen first: 23:30 one line up
    // becomes 00:30, with the minutes untouched.
    zrm::driver::OnDialog t(IDD_SETTIME, [&](const OpenedDialog& d) {
        zrm::driver::scroll(GetDlgItem(d.dialog, IDC_SCROLL), SB_CTL, SB_LINEUP);
        char h[4] = {}, m[4] = {};
        GetDlgItemText(d.dialog, IDC_HOURS, h, sizeof h);
        GetDlgItemText(d.dialog, IDC_MINUTES, m, sizeof m);
        time = std::string(h) + ":" + m;
        zrm::driver::click(d.dialog, IDOK);
    });
    // The alarm dialog needs no choice: OK by itself turns the state 1 of the command line into 0.
    zrm::driver::OnDialog r(IDD_SETALARM, [&](const OpenedDialog& d) { zrm::driver::click(d.dialog, IDOK); });

    std::vector<std::string> results;
    // The command line holds the start mode 6, the unit address, two zeros, then block type, block
    // number and parameter number, and last the old value as text. The block number 5 to 8 selects
    // the row and through its type the dialog that opens.
    for (const char* line : {"6,012:002,0,0,1,5,1,12.5", "6,012:002,0,0,1,6,1,1", "6,012:002,0,0,1,7,1,23:30",
                             "6,012:002,0,0,1,8,1,1"}) {
        // Emptied before each start, so that a run which sends no result fails at the size check
        // instead of passing with the bytes of the run before.
        g_peer.result.clear();
        RunZrcb(nullptr, line);
        ASSERT_EQ(g_peer.result.size(), 39u) << line;
        // The new value stands as text from byte 24 of the result record, in the form of its type:
        // 12.6, 0 or 00:30.
        results.push_back(reinterpret_cast<const char*>(&g_peer.result[24]));
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(analog, "12.6");  // one line up from 12.5 at one decimal
    EXPECT_EQ(time, "00:30");   // the hours wrap from 23
    EXPECT_EQ(results, (std::vector<std::string>{"12.6", "0", "00:30", "0"}));
    EXPECT_EQ(prompts_, 1);     // the area password is asked once for the network

    // The written values by type.
    ASSERT_EQ(g_peer.writes.size(), 4u);
    // The value starts at byte 25 of the write record, an odd offset, so the four bytes are copied
    // out instead of being read through a float pointer.
    float f;
    std::memcpy(&f, &g_peer.writes[0][25], 4);
    EXPECT_FLOAT_EQ(f, 12.6f);
    // Byte 16 holds the parameter type. The values of the types 248, 251 and 0 are read here as 16
    // bits with the low byte first; the shift binds tighter than the bitwise or.
    EXPECT_EQ(g_peer.writes[1][16], 248);
    EXPECT_EQ(g_peer.writes[1][25] | g_peer.writes[1][26] << 8, 0);
    // A time is written in minutes since midnight, so 00:30 is 30.
    EXPECT_EQ(g_peer.writes[2][25] | g_peer.writes[2][26] << 8, 30);
    EXPECT_EQ(g_peer.writes[3][16], 0);
    EXPECT_EQ(g_peer.writes[3][25] | g_peer.writes[3][26] << 8, 0);

    // One event-log row of type 2 per change, with the user and the change.
    auto rows = db().rows("SELECT byEventType, szBrugInit, szEventTxt FROM EVENTLOG ORDER BY szEventTxt");
    ASSERT_EQ(rows.size(), 4u);
    // The rows come sorted by text and not by change, so the fourth lines are filed under their
    // first 12 characters, the name padded with blanks. The keys used below need the same padding;
    // a wrong key yields an empty string and fails the comparison.
    std::map<std::string, std::string> texts;
    for (const auto& rw : rows) {
        EXPECT_EQ(rw[0], "2");
        EXPECT_EQ(rw[1], "SRV");
        std::istringstream in(rw[2]);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 4u) << rw[2];
        // The name takes 25 columns and the initials 8, together the 33 compared; what follows in
        // that line is not checked.
        EXPECT_EQ(lines[0].substr(0, 33), "Service                  SRV     ");
        EXPECT_EQ(lines[1], "System address  012:002           Gateway 12            Cabinet 2");
        EXPECT_EQ(lines[2].substr(0, 36), "Thermostat                          ");
        EXPECT_EQ(lines[2].substr(36), "Custom");
        texts[lines[3].substr(0, 12)] = lines[3];
    }
    // Name and user text in 20 columns each, the old value in 8, then the new value's column.
    EXPECT_EQ(texts["Cut in      "], "Cut in" + std::string(47, ' ') + "12.50    -> 12.60   ");
    // Counted from 0, the old value starts at column 53 for Cut in (6 + 47) and for Defrost stop
    // (12 + 41), at 56 for the time (11 + 45) and at 62 for the alarm (10 + 52).
    EXPECT_EQ(texts["Defrost stop"], "Defrost stop" + std::string(41, ' ') + "ON       -> OFF     ");
    EXPECT_EQ(texts["Night start "], "Night start" + std::string(45, ' ') + "23:30 -> 00:30");
    // An alarm: 30 columns each and the state's one character.
    EXPECT_EQ(texts["High alarm  "], "High alarm" + std::string(52, ' ') + "1 -> 0");

    // Printed on the system printer, one job per change.
    const auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].document, "SetPointChanges");
    ASSERT_FALSE(jobs[0].pages.empty());
    const auto& page = jobs[0].pages[0];
    std::string all;
    // The whole page is joined into one string so that a wrong line count shows which lines were
    // printed.
    for (const auto& l : page) all += "[" + l + "]";
    // The page record keeps the text lines (the empty ones between them leave no text).
    ASSERT_EQ(page.size(), 9u) << all;
    EXPECT_EQ(page[0], "ZRC setpoint changed by");
    EXPECT_EQ(page[2], "Code No 08412345 Prog. Ver. V1.02");
    EXPECT_EQ(page[3], "System address  012:002           Gateway 12            Cabinet 2");
    EXPECT_EQ(page[5], "Old value");
    EXPECT_EQ(page[6], "     Cut in" + std::string(42, ' ') + "12.50   ");
    EXPECT_EQ(page[7], "New value");
    EXPECT_EQ(page[8], "     Cut in" + std::string(42, ' ') + "12.60   ");
}

// Cancel ends the run without a write or a log row, but the starter still gets its one result,
// with an empty value text that means no change.
TEST_F(ZrcbProgram, ACancelledChangeWritesAndLogsNothing) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Description(Row("DES-A", 4, 1, 5, 1, 249, 1, "Offset", "Thermostat"));
    User(2, {});
    StartPeer();
    zrm::driver::OnDialog a(IDD_SETANALOG, [&](const OpenedDialog& d) { zrm::driver::click(d.dialog, IDCANCEL); });
    RunZrcb(nullptr, "6,012:002,0,0,1,5,1,3");
    EXPECT_TRUE(g_peer.writes.empty());
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
    ASSERT_EQ(g_peer.results, 1);
    EXPECT_EQ(g_peer.result[24], 0);
}

// Before the first write to a unit its controller must identify itself as the
// type of its unit row; a second change of the same unit asks no more.
TEST_F(ZrcbProgram, TheControllerTypeIsCheckedBeforeTheFirstWriteToAUnit) {
    OffsetSetting();
    StartPeer();
    auto passwords = TypePasswords();
    CurrentUnit("DES-A");
    // The dialog handler captures this pointer by reference, so the loop in the view can set the
    // number to be typed for the next change.
    const char* value = "-4";
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, value);
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        HWND settings = GetDlgItem(d.dialog, IDC_LIST2);
        for (const char* v : {"-4", "5"}) {
            const size_t lists = g_peer.lists.size();
            ASSERT_TRUE(PumpUntil([&] { return g_peer.lists.size() >= 1; }));
            // The first change leaves -4 in the line, so the value 3 is delivered anew in each
            // round. Waiting for the character 3 then proves that the fresh reading has arrived
            // before the row is chosen.
            Deliver(d.dialog, 1, 5, 1, "        3");
            ASSERT_TRUE(PumpUntil([&] { return Lines(settings)[0].find('3') != std::string::npos; }, 5000));
            value = v;
            zrm::driver::choose(settings, 0);
            ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
            zrm::driver::click(d.dialog, IDOK);
            // A change starts the reading again, which adds one list to the count taken at the
            // beginning of the round.
            PumpUntil([&] { return g_peer.lists.size() == lists + 1; }, 5000);
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    // Two writes but one identification, for the node 12 * 128 + 2 = 1538.
    EXPECT_EQ(g_peer.identified, std::vector<int>{12 * 128 + 2});
    ASSERT_EQ(g_peer.writes.size(), 2u);
    EXPECT_EQ(g_peer.writes[1][25] | g_peer.writes[1][26] << 8, 5);

    // A controller of another type gets nothing written and nothing logged.
    g_peer = Peer{};
    g_peer.controllerType = "08499999V1.00";
    boxes_.clear();
    value = "7";
    zrm::driver::OnDialog direct(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "7");
        zrm::driver::click(d.dialog, IDOK);
    });
    RunZrcb(nullptr, "6,012:002,0,0,1,5,1,3");
    // The peer was reset, so this one identification belongs to the direct start. The controller's
    // answer does not match the unit's type, and the run ends before a write.
    EXPECT_EQ(g_peer.identified.size(), 1u);
    EXPECT_TRUE(g_peer.writes.empty());
    EXPECT_EQ(boxes_, std::vector<std::string>{"ZRC types are different"});
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE szEventTxt LIKE '%-> 7%'"), "0");
    ASSERT_EQ(g_peer.results, 1);
    EXPECT_EQ(g_peer.result[24], 0);
}

// The same change is logged twice, first with EVENTLOG closed and then with the table already
// opened by the caller. Both calls must add their row, hence the count of 2.
TEST_F(ZrcbProgram, TheEventLogRowIsWrittenWhenTheTableIsOpenAlready) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    User(2, {});
    std::memset(&g_Unit, 0, sizeof g_Unit);
    Put(g_Unit.szSysAdr, "012:002");
    g_Param = CurrentParameter{};
    g_Param.row = Row("DES-A", 4, 1, 5, 1, 249, 1, "Offset", "Thermostat");
    g_Param.oldValue = 3;
    g_Param.newValue = 4;
    for (bool openBefore : {false, true}) {
        if (openBefore) {
            ASSERT_LE(DbOpenC("EVENTLOG", 0), 0);
        }
        LogSetpointChange(nullptr);
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE byEventType = 2"), "2");
}

TEST_F(ZrcbProgram, AZrc47ControllerListsTheGroupsOfItsModesAndGetsItsModeWrittenFirst) {
    Unit("012:002", 31, "ZRC47", "DES-47");
    // The numbers lie on and beside the borders of the groups shown: 4 and 5, 14 and 21, 100 and
    // 101, 110 and 111. Group number and block number are equal, so block 101 on the later command
    // line is the setting of group 101.
    for (int g : {0, 1, 4, 5, 9, 14, 21, 100, 101, 110, 111}) {
        char name[16];
        std::snprintf(name, sizeof name, "Group %d", g);
        ZRCDES d = Row("DES-47", static_cast<int16_t>(g), 1, static_cast<int16_t>(g), 1, 249, 1, name, name);
        d.Min.iVal = -100;
        d.Max.iVal = 100;
        Description(d);
    }
    User(1, {});
    StartPeer();
    auto passwords = TypePasswords();
    CurrentUnit("DES-47");
    g_Unit.iUSType = 31;
    std::vector<std::string> groups;
    {
        zrm::driver::OnDialog f(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
            groups = Lines(GetDlgItem(d.dialog, IDC_LIST));
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        // The dialog is opened directly, without the program's start, so the test's peer window
        // takes the main window's place while it runs.
        g_MainWindow = peer_;
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_FUNCTIONS), nullptr, ZRCB001CmdZRCCtrlProc, 0);
        g_MainWindow = nullptr;
    }
    // Modes 1, 3, 2: groups 0 to 4, 9 to 14 and 101 to 110.
    EXPECT_EQ(groups, (std::vector<std::string>{"Group 0", "Group 1", "Group 4", "Group 9", "Group 14", "Group 101",
                                                "Group 110"}));
    ASSERT_EQ(g_peer.telegrams.size(), 1u);
    const std::vector<uint8_t>& read = g_peer.telegrams[0];
    EXPECT_EQ(read[1], 0x22);
    // The node number goes out with the low byte first: 1538 is 0x0602, sent as 0x02 and 0x06.
    EXPECT_EQ(read[5] | read[6] << 8, 12 * 128 + 2);
    EXPECT_EQ(read[8], 31);
    // Bit 0 of byte 9 is set in this reading telegram and clear in the writing one below. Byte 11
    // is the length of the data from byte 19 on: 14 bytes here, 7 there.
    EXPECT_EQ(read[9] & 1, 1);
    EXPECT_EQ(read[11], 14);
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 19, read.begin() + 33),
              (std::vector<uint8_t>{0x78, 4, 18, 1, 20, 4, 1, 1, 12, 1, 1, 18, 1, 16}));
    // This word returns in the write telegram as its last two bytes, 0x02 and 0x01, low byte
    // first.
    EXPECT_EQ(g_Zrc47.write, 0x0102);

    // A change: the write mode word goes first, then the value.
    zrm::driver::OnDialog a(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "7");
        zrm::driver::click(d.dialog, IDOK);
    });
    RunZrcb(nullptr, "6,012:002,0,0,1,101,1,5");
    // The order is the point of this check: 2012 carries the mode word and must come before 2011
    // with the value.
    EXPECT_EQ(g_peer.order, (std::vector<int>{2012, 2011}));
    ASSERT_EQ(g_peer.telegrams.size(), 2u);
    const std::vector<uint8_t>& mode = g_peer.telegrams[1];
    EXPECT_EQ(mode[9] & 1, 0);
    EXPECT_EQ(mode[11], 7);
    EXPECT_EQ(std::vector<uint8_t>(mode.begin() + 19, mode.begin() + 26),
              (std::vector<uint8_t>{0x9C, 0, 0, 0, 0, 0x02, 0x01}));
    ASSERT_EQ(g_peer.results, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&g_peer.result[24]), "7");
}

// One change from the open view is followed through: the value 3 arrives, its row is chosen, the
// button stops the reading, the dialog writes -4 and the reading starts again. The counts of lists
// and stops show that order from outside.
TEST_F(ZrcbProgram, AChangeFromTheViewStopsTheReadingWritesLogsAndReadsAgain) {
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    ZRCDES set = Row("DES-A", 1, 1, 5, 1, 249, 1, "Offset", "Thermostat");
    set.Min.iVal = -10;
    set.Max.iVal = 10;
    Description(set);
    Description(Row("DES-A", 1, 1, 6, 1, 250, 0, "Air", "Thermostat"));
    User(1, {});
    StartPeer();
    auto passwords = TypePasswords();
    CurrentUnit("DES-A");
    std::string changedLine, shownValue;
    int startsBefore = 0;
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        char b[16] = {};
        GetDlgItemText(d.dialog, IDC_CURRENT, b, sizeof b);
        shownValue = b;
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "-4");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([] { return g_peer.lists.size() == 1; }));
        Deliver(d.dialog, 1, 5, 1, "        3");
        HWND settings = GetDlgItem(d.dialog, IDC_LIST2);
        ASSERT_TRUE(PumpUntil([&] { return Lines(settings)[0].find('3') != std::string::npos; }, 5000));
        zrm::driver::choose(settings, 0);
        ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
        startsBefore = static_cast<int>(g_peer.lists.size());
        zrm::driver::click(d.dialog, IDOK);  // Change: stop, change, read again
        PumpUntil([] { return g_peer.lists.size() == 2; }, 5000);
        // The peer has sent no new value since the 3, so a -4 in the line comes from the change
        // itself and not from the second reading.
        changedLine = Lines(settings)[0];
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_EQ(shownValue, "3");
    EXPECT_EQ(startsBefore, 1);
    EXPECT_EQ(g_peer.lists.size(), 2u);  // reading again after the change
    EXPECT_EQ(g_peer.stops, 2);          // before the change and at Close
    ASSERT_EQ(g_peer.writes.size(), 1u);
    EXPECT_EQ(g_peer.writes[0][25] | g_peer.writes[0][26] << 8, 0xFFFC);  // -4
    EXPECT_EQ(changedLine, "Offset                             -4");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE byEventType = 2"), "1");
}

// Offline programming edits the value and stores it in the description row;
// the edit-only mode changes nothing but the current parameter. Neither writes.
TEST_F(ZrcbProgram, TheEditOnlyModesWriteNothingAndOfflineStoresTheValueInTheDescription) {
    OffsetSetting();
    StartPeer();
    CurrentUnit("DES-A");
    const char* typed = "-4";
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, typed);
        zrm::driver::click(d.dialog, IDOK);
    });
    int editOnly = 0, offline = 0;
    std::string afterEdit, afterOffline;
    uint32_t editValue = 0;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([] { return g_peer.lists.size() == 1; }));
        Deliver(d.dialog, 1, 5, 1, "        3");
        HWND settings = GetDlgItem(d.dialog, IDC_LIST2);
        ASSERT_TRUE(PumpUntil([&] { return Lines(settings)[0].find('3') != std::string::npos; }, 5000));
        zrm::driver::choose(settings, 0);
        // Called directly with its caller code in place of the button. In this mode the new value
        // ends up in g_Param while the line keeps showing the 3.
        editOnly = ChangeSelectedParameter(d.dialog, kCallerEditOnly);
        editValue = g_Param.newValue;
        afterEdit = Lines(settings)[0];
        // A different number than before, so the wait cannot be satisfied by the old line, and the
        // 7 that follows must come from the offline change.
        Deliver(d.dialog, 1, 5, 1, "        2");
        ASSERT_TRUE(PumpUntil([&] { return Lines(settings)[0].find('2') != std::string::npos; }, 5000));
        typed = "7";
        offline = ChangeSelectedParameter(d.dialog, kCallerOffline);
        afterOffline = Lines(settings)[0];
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_EQ(editOnly, 1);
    // newValue holds the raw bits in 32 unsigned bits; the cast to 16 signed bits brings back the
    // -4.
    EXPECT_EQ(static_cast<int16_t>(editValue), -4);
    EXPECT_EQ(afterEdit, "Offset                              3");  // no line update
    EXPECT_EQ(offline, 1);
    EXPECT_EQ(afterOffline, "Offset                              7");
    EXPECT_TRUE(g_peer.writes.empty());
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");
    NETCNF u{};
    ZRCDES back{};
    ASSERT_EQ(LookupParamDescription(&u, &back, "012:002", 1, 5, 1, 1), 0);
    // The unary plus passes a temporary int to the macro instead of a reference to the member.
    EXPECT_EQ(+back.Data.iVal, 7);
}

}  // namespace
