// Alarm intake in the receiver's own process: records of both unit
// generations stored and routed, alarms that come before the registration,
// records from outside the session, and the routing-buffer rows per
// destination group of every matching schedule row.
#include <cstdio>

#include "ARUTEBUF.h"
#include "DELAYLST.h"
#include "ReceiverFixture.h"

namespace {

using artest::Alarm;
using artest::Disp;
using artest::Schedule;
using artest::ThePeer;
using artest::WaitFor;

class Intake : public artest::Receiver {};

// Two records that differ in address, device type and time format are followed through table,
// counter, print queue and copies. The Alarm arguments are, as the expected row shows, network,
// bus address, alarm number, state and priority: 12, 34, 5, 1, 2.
TEST_F(Intake, AlarmsOfBothGenerationsAreStoredCountedPrintedAndCopied) {
    Setting("alarm", "AlarmPrint", "YES");
    Start();
    // A presentation program registers for the copies.
    PostMessage(Main(), WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(0, 61));
    // Waiting for the answer makes got[0] valid and makes sure window 61 is registered before the
    // first alarm is posted; an alarm stored earlier could miss its copy.
    ASSERT_TRUE(WaitFor([] { return !ThePeer().got.empty(); }));
    EXPECT_EQ(ThePeer().got[0].message, WM_SVC_ANSWER);
    EXPECT_EQ(HIWORD(ThePeer().got[0].lParam), 61);

    alrecv::AlarmRecord gen1 = Alarm(12, 34, 5, 1, 2);
    // The time is written as separate literals because "\012" in one literal would be read as a
    // single octal escape instead of a NUL followed by 12.
    alrecv::AlarmRecord gen2 = Alarm(3, 7, 9, 0, 3, "2026\0" "12\0" "24\0" "10\0" "11\0" "13", "Sensor error");
    // The address is packed by shifts of 26, 18, 10 and 0 bits. The record of the first generation
    // is expected with an address made from its network and bus address, (12 << 10) | 34 = 12322;
    // this one must reach the table unchanged.
    gen2.uVirAddr = (1u << 26) | (2u << 18) | (3u << 10) | 7u;
    gen2.byDeviceType = 0x24;
    // The copy takes 20 bytes: 5 for the year, 3 for each of the four middle parts, 2 for the
    // seconds and the closing NUL. A string copy would stop after the year.
    std::memcpy(gen2.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "11\0" "13", 20);
    Post(gen1);
    Post(gen2);
    ASSERT_TRUE(WaitRows("ALARLIST", 2));
    // Sorting by alarm time fixes which row is which: gen1 is at 10:11:12 and gen2 one second
    // later.
    auto rows = db().rows(
        "SELECT saSysAdr_byNetAdr, saSysAdr_byBusAdr, byAlarmNo, byAlarmStat, dtAOpsTid, dtAKvitTid, szAlarmTxt, APrio, "
        "uVirAddr, byDeviceType, szIdCodeZRA FROM ALARLIST ORDER BY dtAOpsTid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"12", "34", "5", "1", "2026-12-24 10:11:12", "0000-00-00 00:00:00",
                                                 "High temperature", "2", std::to_string((12u << 10) | 34u), "32",
                                                 "Gateway 12"}));
    EXPECT_EQ(rows[1][4], "2026-12-24 10:11:13");  // the NUL-separated time reads the same
    EXPECT_EQ(rows[1][8], std::to_string(gen2.uVirAddr));
    EXPECT_EQ(rows[1][9], "36");
    // Counted; one print request each; a copy to window 61.
    EXPECT_EQ(Ar().unaccepted, 2);
    // A request may have left the queue for the printer by the time the table is read, so queued
    // rows and printing are added up; the sum is 2 either way.
    EXPECT_EQ(Count("PRINTQUE", "u_ARappData_iARappType = 203") + int(Ar().printing), 2);
    ASSERT_TRUE(WaitFor([] {
        int copies = 0;
        for (const MSG& m : ThePeer().got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == AR_KIND_ALARM_ROW) ++copies;
        return copies == 2;
    }));
    // Besides the copies the peer holds the registration answer, which is skipped. The low word of
    // a copy's lParam is the handle of a block in the global store. The test reads the block and
    // then deletes it, in the role of the program that received it.
    for (const MSG& m : ThePeer().got) {
        if (m.message != WM_SVC_DATA) continue;
        ALARLIST copy{};
        ASSERT_EQ(ZRGlobalGetStructC(LOWORD(m.lParam), &copy, sizeof copy), 0);
        EXPECT_TRUE(copy.byAlarmNo == 5 || copy.byAlarmNo == 9);
        ZRGlobalDeleteStructC(LOWORD(m.lParam));
    }
}

// The dispatcher is kept silent, so the receiver stays in state 3 while 200 alarms arrive. A late
// answer then takes it to state 5, and the alarms that waited must all appear in the table.
TEST_F(Intake, AlarmsBeforeTheRegistrationWaitAndAreAllStoredInOrder) {
    Disp().answerFind = false;
    Start(false);
    std::vector<GlobalStructHandle> handles;
    for (int i = 0; i < 200; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Early %03d", i);
        // The bus address stays within 1 to 120: i = 119 gives 120 and i = 120 gives 1 again.
        // Addresses therefore repeat and the time is the same throughout, which leaves the text as
        // the one thing that tells all the alarms apart.
        handles.push_back(Post(Alarm(1, static_cast<uint8_t>(i % 120 + 1), 1, 1, 1, "2026-12-24 08:00:00", text)));
    }
    artest::Serve(500);
    EXPECT_EQ(Ar().state, 3);
    EXPECT_EQ(Count("ALARLIST"), 0);
    // The dispatcher answers late; the registration completes.
    PostMessage(Main(), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
    ASSERT_TRUE(WaitRows("ALARLIST", 200, 30000)) << Count("ALARLIST");
    EXPECT_EQ(Ar().state, 5);
    auto rows = db().rows("SELECT szAlarmTxt FROM ALARLIST");
    ASSERT_EQ(rows.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        char text[31];
        std::snprintf(text, sizeof text, "Early %03d", i);
        EXPECT_EQ(rows[i][0], text);
    }
    alrecv::AlarmRecord back{};
    // A result other than 0 means that the handle no longer leads to a block, so the receiver has
    // released what it took.
    for (GlobalStructHandle h : handles) EXPECT_NE(ZRGlobalGetStructC(h, &back, sizeof back), 0);
}

// The record in the store is what counts, not the window that posted it:
// one whose sender is no window (any more) is taken like the others, and
// its block leaves the store.
TEST_F(Intake, RecordsAreTakenWhateverWindowPostedThem) {
    Start();
    // The sender is a bare number cast to a window handle, not a window that the test created. The
    // second record has the default sender for comparison.
    const GlobalStructHandle h = Post(Alarm(1, 2, 3, 1, 1), reinterpret_cast<HWND>(0x7FF1));
    const GlobalStructHandle ok = Post(Alarm(1, 2, 4, 1, 1));
    ASSERT_TRUE(WaitRows("ALARLIST", 2));
    // Serving messages a little longer gives an unexpected extra row time to appear before the
    // count is checked.
    artest::Serve(200);
    EXPECT_EQ(Count("ALARLIST"), 2);
    EXPECT_EQ(Count("ALARLIST", "byAlarmNo = 3"), 1);
    alrecv::AlarmRecord back{};
    EXPECT_NE(ZRGlobalGetStructC(h, &back, sizeof back), 0);
    EXPECT_NE(ZRGlobalGetStructC(ok, &back, sizeof back), 0);
}

TEST_F(Intake, ARowTheServerRefusesIsTriedABoundedNumberOfTimesAndDoesNotBlockTheOthers) {
    Start();
    // Renaming the table makes the insert fail while the connection itself stays up, so this is a
    // refusal by the server and not an outage.
    ASSERT_TRUE(db().exec("RENAME TABLE ALARLIST TO ALARLIST_AWAY"));
    Post(Alarm(1, 2, 3, 1, 1, "2026-12-24 10:00:00", "Refused"));
    artest::Serve(300);
    EXPECT_EQ(Ar().pending.size(), 1u);  // waits, tried again once a second
    // The queue empties here although the table is still away, which shows that the alarm was
    // given up. The table comes back only afterwards; otherwise "Refused" could still be stored by
    // a late attempt.
    ASSERT_TRUE(WaitFor([] { return Ar().pending.empty(); }, 10000));
    ASSERT_TRUE(db().exec("RENAME TABLE ALARLIST_AWAY TO ALARLIST"));
    Post(Alarm(1, 2, 4, 1, 1, "2026-12-24 10:00:01", "Stored"));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    EXPECT_EQ(db().rows("SELECT szAlarmTxt FROM ALARLIST"), (std::vector<std::vector<std::string>>{{"Stored"}}));
    // Reported once, as a table error.
    auto reports = db().rows("SELECT szEventTxt FROM SYSTALAR WHERE szEventNo = '06'");
    // The insert was tried more than once, yet one report is expected for the alarm.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0].rfind("Database error ", 0), 0u) << reports[0][0];
    EXPECT_NE(reports[0][0].find("in ALARLIST database. Module alrecv004s - "), std::string::npos) << reports[0][0];
}

// Seconds from the alarm's reception to a send time.
int After(const std::string& from, const std::string& to) {
    // Both structures start zeroed because strptime fills in only what the format names. timegm
    // reads both times as UTC, so a change to summer time cannot distort the difference: 10:11:12
    // to 10:11:42 gives 30, and an earlier second time gives a negative number.
    struct tm a {}, b {};
    strptime(from.c_str(), "%Y-%m-%d %H:%M:%S", &a);
    strptime(to.c_str(), "%Y-%m-%d %H:%M:%S", &b);
    return static_cast<int>(timegm(&b) - timegm(&a));
}

// One schedule with all its destinations filled in is turned into rows of groups 1 to 9. Send
// times are checked as distances from AModTid, so the test does not depend on when it runs.
TEST_F(Intake, EveryDestinationGroupOfAMatchingScheduleGetsItsRow) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    s.saPrimaryDest_byNetAdr = 12;  // the alarm's own network: sent at once
    s.saPrimaryDest_byBusAdr = 5;
    s.saAlternateDest_byNetAdr = 14;  // another network: 30 s later
    s.saAlternateDest_byBusAdr = 6;
    s.saCopyDest_byNetAdr = 12;
    s.saCopyDest_byBusAdr = 7;
    // The three choices come back in fAlmFrm: 1 in the first entry of group 2, 2 in its second
    // entry, and 3 in group 3.
    s.fPrimaryChoice = 1;
    s.fAlternateChoice = 2;
    s.fCopyChoice = 3;
    std::strcpy(s.u_sms_zPhoneNo1, "+4511111111");
    std::strcpy(s.u_sms_zPhoneNo2, "+4522222222");
    std::strcpy(s.u_sms_zPhoneNo3, "+4533333333");
    std::strcpy(s.u_sms_zPhoneNo4, "+4544444444");
    s.u_sms_Options2 = 1;  // phone 2 gets a row of its own
    s.u_sms_Options4 = 1;  // phone 4 too; phone 3 does not
    s.u_sms_Options5 = 1;
    // The four mail addresses lead to groups 6 to 9. The second one is used twice: as entry 1 of
    // group 6 and as entry 0 of its own row in group 7.
    std::strcpy(s.u_sms_zEmailID0, "a@plant.example");
    std::strcpy(s.u_sms_zEmailID1, "b@plant.example");
    std::strcpy(s.u_sms_zEmailID2, "c@plant.example");
    std::strcpy(s.u_sms_zEmailID3, "d@plant.example");
    AddSchedule(s);
    Start();
    Post(Alarm(12, 34, 5, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 9));
    artest::Serve(100);
    auto rows = db().rows(
        "SELECT iARouteGroup, AModTid, TimeToSend, struct_RouteTab0_dtTimeToSend, struct_RouteTab0_saDestAdr_byNetAdr, "
        "struct_RouteTab0_saDestAdr_byBusAdr, struct_RouteTab0_szPhoneNo, struct_RouteTab0_szEmailId, "
        "struct_RouteTab0_fAlmFrm, struct_RouteTab0_fOptions5, struct_RouteTab1_dtTimeToSend, "
        "struct_RouteTab1_saDestAdr_byNetAdr, struct_RouteTab1_szPhoneNo, struct_RouteTab1_szEmailId, "
        "struct_RouteTab1_fAlmFrm, uVirAddr, APrio FROM ARUTEBUF ORDER BY iARouteGroup, TimeToSend");
    struct Want {
        std::string group;
        int entry0After;
        std::string dest0, phone0, mail0, form0, opt5;
        int entry1After;  // -1: entry 1 empty
        std::string dest1, phone1, mail1, form1;
    };
    // The alternate destination shares the primary's row as entry 1, 30 seconds later. In group 5,
    // phone 2 is due after 15 seconds and phone 4 after 45: the phone left out between them gets
    // no row, but the later one does not move up.
    const Want want[] = {
        {"1", 0, "12:125", "", "", "0", "0", -1, "0", "", "", "0"},
        {"2", 0, "12:5", "", "", "1", "0", 30, "14", "", "", "2"},
        {"3", 0, "12:7", "", "", "3", "0", -1, "0", "", "", "0"},
        {"4", 15, "0:0", "+4511111111", "", "0", "1", -1, "0", "", "", "0"},
        {"5", 15, "0:0", "+4522222222", "", "0", "1", -1, "0", "", "", "0"},
        {"5", 45, "0:0", "+4544444444", "", "0", "1", -1, "0", "", "", "0"},
        {"6", 15, "0:0", "", "a@plant.example", "0", "0", 15, "0", "", "b@plant.example", "0"},
        {"7", 15, "0:0", "", "b@plant.example", "0", "0", -1, "0", "", "", "0"},
        {"8", 30, "0:0", "", "c@plant.example", "0", "0", -1, "0", "", "", "0"},
        {"9", 45, "0:0", "", "d@plant.example", "0", "1", -1, "0", "", "", "0"},
    };
    // This has to be an ASSERT, because the loop uses the row number as an index into want.
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const Want& w = want[i];
        SCOPED_TRACE("row " + std::to_string(i) + " group " + r[0]);
        EXPECT_EQ(r[0], w.group);
        EXPECT_EQ(After(r[1], r[3]), w.entry0After);
        EXPECT_EQ(r[2], r[3]);  // TimeToSend follows entry 0
        EXPECT_EQ(r[4] + ":" + r[5], w.dest0);
        EXPECT_EQ(r[6], w.phone0);
        EXPECT_EQ(r[7], w.mail0);
        EXPECT_EQ(r[8], w.form0);
        EXPECT_EQ(r[9], w.opt5);
        // An unused entry holds the zero date, which is compared as text since it is no time to
        // measure a distance from.
        if (w.entry1After < 0)
            EXPECT_EQ(r[10], "0000-00-00 00:00:00");
        else
            EXPECT_EQ(After(r[1], r[10]), w.entry1After);
        EXPECT_EQ(r[11], w.dest1);
        EXPECT_EQ(r[12], w.phone1);
        EXPECT_EQ(r[13], w.mail1);
        EXPECT_EQ(r[14], w.form1);
        EXPECT_EQ(r[15], std::to_string((12u << 10) | 34u));
        EXPECT_EQ(r[16], "2");
    }
}

// A routing schedule that cannot be read (its table is gone) is no
// schedule without rows: the alarm is stored, nothing is routed, and the
// failed read is reported as a table error.
TEST_F(Intake, ARoutingScheduleThatCannotBeReadIsReported) {
    AddSchedule(Schedule());
    Start();
    // The table is taken away only after the start, so it is the read for this alarm that fails
    // and not the opening of the tables.
    ASSERT_TRUE(db().exec("RENAME TABLE ARUTEDEF_EXTENDED_STRUCT TO arutedef_away")) << db().error();
    Post(Alarm(12, 34, 5, 1, 2));
    // Both results are kept in variables so that the table gets its name back before an assertion
    // can leave the test. Otherwise the tests that follow would run without it.
    const bool stored = WaitRows("ALARLIST", 1);
    const bool reported = WaitFor([&] {
        return Count("SYSTALAR", "szEventNo = '06' AND szEventTxt LIKE '%in ARUTEDEF database%'") >= 1;
    }, 5000);
    ASSERT_TRUE(db().exec("RENAME TABLE arutedef_away TO ARUTEDEF_EXTENDED_STRUCT")) << db().error();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(reported) << "the unreadable schedule passed for one without rows";
    EXPECT_EQ(Count("ARUTEBUF"), 0);
}

TEST_F(Intake, SchedulesMatchByWeekTimeAddressPriorityAndState) {
    // Row A routes every state to primary 1:1; row B is for priority 1 only;
    // row C matches but routes state 1 not: it decides for nothing.
    ARUTEDEF a = Schedule();
    a.saPrimaryDest_byNetAdr = 1;
    a.saPrimaryDest_byBusAdr = 1;
    ARUTEDEF b = Schedule(0, 6);
    b.towStart_hrs = 0;
    b.towStart_min = 1;
    // With priorities 2 to 4 switched off, row B can match only the alarm of priority 1.
    b.fAPrio2 = b.fAPrio3 = b.fAPrio4 = 0;
    b.saPrimaryDest_byNetAdr = 2;
    b.saPrimaryDest_byBusAdr = 2;
    ARUTEDEF c = Schedule();
    c.towStart_min = 2;
    c.fStatus1 = 0;
    c.saPrimaryDest_byNetAdr = 3;
    c.saPrimaryDest_byBusAdr = 3;
    ARUTEDEF d = Schedule();
    d.towStart_min = 3;
    // The range starts above the alarms' address, (12 << 10) | 34 = 12322, so row D must not match
    // any of the three alarms.
    d.sa[0].uLo = 100000;  // another address range
    d.saPrimaryDest_byNetAdr = 4;
    d.saPrimaryDest_byBusAdr = 4;
    for (const ARUTEDEF& s : {a, b, c, d}) AddSchedule(s);
    Start();
    Post(Alarm(12, 34, 5, 1, 2));  // priority 2, state 1: only row A
    Post(Alarm(12, 34, 6, 1, 1));  // priority 1: rows A and B
    Post(Alarm(12, 34, 7, 0, 2));  // state 0: rows A and C
    ASSERT_TRUE(WaitRows("ALARLIST", 3));
    // The five rows are one for alarm 5 (A), two for alarm 6 (A and B) and two for alarm 7 (A and
    // C).
    ASSERT_TRUE(WaitRows("ARUTEBUF", 5));
    artest::Serve(100);
    auto rows = db().rows(
        "SELECT byAlarmNo, struct_RouteTab0_saDestAdr_byNetAdr FROM ARUTEBUF ORDER BY byAlarmNo, "
        "struct_RouteTab0_saDestAdr_byNetAdr");
    // The destination network tells which schedule made the row: 1 for A, 2 for B, 3 for C. A 4
    // would mean that the address range of D was ignored.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"5", "1"}, {"6", "1"}, {"6", "2"}, {"7", "1"}, {"7", "3"}}));
}

TEST_F(Intake, TwoAlarmsOfOneUnitInOneSecondBothGetTheirRows) {
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    AddSchedule(s);
    Start();
    // The two records are identical down to the second, so treating unit, alarm number and time as
    // unique would lose one of them.
    Post(Alarm(12, 34, 5, 1, 2));
    Post(Alarm(12, 34, 5, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    artest::Serve(100);
    EXPECT_EQ(Count("ALARLIST"), 2);
    EXPECT_EQ(Count("ARUTEBUF", "iARouteGroup = 1"), 2);
}

TEST_F(Intake, AnAutoAcceptingScheduleStoresTheAlarmAcceptedAndUncounted) {
    ARUTEDEF s = Schedule();
    s.bAutoAcce = 1;
    AddSchedule(s);
    Start();
    Post(Alarm(12, 34, 5, 1, 2));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    // The server does the comparison and returns 1 when the acknowledgement time equals dtAModTid.
    // The user field is filled with 24 asterisks instead of a name.
    auto rows = db().rows("SELECT BrugInit, dtAKvitTid = dtAModTid FROM ALARLIST");
    EXPECT_EQ(rows[0][0], std::string(24, '*'));
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(Ar().unaccepted, 0);
}

TEST_F(Intake, TheDelayOfTheAlarmsNetworkMovesEverySendTime) {
    Setting("Alarmrouting", "DelayEnabled", "1");
    ARUTEDEF s = Schedule();
    s.bLocalZRA = 1;
    s.saPrimaryDest_byNetAdr = 12;
    s.saPrimaryDest_byBusAdr = 5;
    AddSchedule(s);
    DELAYLST d{};
    // The network is stored as three digits with leading zeros, so 12 becomes "012"; the fourth
    // byte is the terminator.
    std::memcpy(d.szNetWork, "012", 4);
    // The delay is in minutes: 5 gives the 300 seconds expected below.
    d.byDelay = 5;
    ASSERT_EQ(DbInsertC("DELAYLST", 0, &d, sizeof d), 0);
    Start();
    Post(Alarm(12, 34, 5, 1, 2));
    // The two rows are group 1, from bLocalZRA, and group 2, from the primary destination. Without
    // the delay both would be sent at once, since the primary is in the alarm's own network.
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    auto rows =
        db().rows("SELECT iARouteGroup, AModTid, TimeToSend, struct_RouteTab0_dtTimeToSend FROM ARUTEBUF ORDER BY 1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(After(rows[0][1], rows[0][2]), 300);  // group 1: TimeToSend moves,
    EXPECT_EQ(After(rows[0][1], rows[0][3]), 0);    // its entry does not
    EXPECT_EQ(After(rows[1][1], rows[1][2]), 300);
    EXPECT_EQ(After(rows[1][1], rows[1][3]), 300);
}

}  // namespace
