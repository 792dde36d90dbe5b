// Acceptance: the accept window and its Accept button, which alarm it
// shows, accept requests of other programs, system events and their
// acceptance, and the print queue with and without a printer.
#include "ReceiverFixture.h"
#include "SYSTALAR.h"

#include <zrplatform/print.h>

namespace {

using artest::Alarm;
using artest::ThePeer;
using artest::WaitFor;

// Adds to the receiver fixture what these tests share: reading the open windows, finding the
// receiver's answers among the messages the peer got, and building the blocks that are sent. The
// peer's list keeps growing during a test, so a test that repeats a request clears it first.
class Accept : public artest::Receiver {
protected:
    // A closed window gives nullptr, which the tests use as the condition to wait for when a
    // window has to disappear.
    HWND Dialog(int id) { return DlgWindowOfTemplateOpen(id) ? DlgWindowOfTemplate(static_cast<short>(id)) : nullptr; }
    // The buffer starts zeroed and holds up to 199 characters. Callers that wait for a text test
    // Dialog first, so that the item is read from an open window.
    std::string Text(int dialog, int item) {
        char buf[200] = {};
        GetDlgItemText(Dialog(dialog), item, buf, sizeof buf);
        return buf;
    }
    // The answer of the receiver to the peer's request with this code.
    const MSG* Answer(int code) {
        // Takes the first match in order of arrival: the high word of lParam is the request's
        // code, the low word the result. An earlier answer with the same code would hide a later
        // one. The pointer leads into the peer's list, so callers read it at once and do not keep
        // it.
        for (const MSG& m : ThePeer().got)
            if (m.message == WM_SVC_ANSWER && HIWORD(m.lParam) == code) return &m;
        return nullptr;
    }
    // Returns once the receiver has answered with the same code, so what follows can count on the
    // registration. A failed ASSERT here leaves just this helper; the test itself runs on with the
    // failure recorded.
    void Register(int code) {
        PostMessage(Main(), WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(0, code));
        ASSERT_TRUE(WaitFor([&] { return Answer(code) != nullptr; }));
    }
    // Builds the block of an accept request from the alarm that was posted. Opening time,
    // addresses, block and alarm number are taken over unchanged, so that the request speaks of
    // the same alarm as the stored row.
    alrecv::AlarmCopy CopyOf(const alrecv::AlarmRecord& r) {
        alrecv::AlarmCopy c{};
        c.APrio = r.APrio;
        // Twenty bytes are the 19 characters of a time such as 2026-12-24 10:00:00 and its closing
        // null.
        std::memcpy(c.dtAOpsTid, r.dtAOpsTid, 20);
        TerminateFields(c.dtAOpsTid);
        c.byNetAdr = r.byNetAdr;
        c.byBusAdr = r.byBusAdr;
        c.byBlockNo = r.byBlockNo;
        c.byAlarmNo = r.byAlarmNo;
        c.byAlarmStat = r.byAlarmStat;
        c.byDeviceType = r.byDeviceType;
        AddSecondsText(c.dtAKvitTid, 0);
        return c;
    }
    // The time must point to at least 20 readable bytes, which a 19-character literal with its
    // null just meets. A longer event text is cut to the field's size.
    void PostSystemEvent(const std::string& type, const char* time, const char* text) {
        SystemEventRecord e{};
        // At most three bytes are copied, embedded nulls included, and unused ones stay zero from
        // the initialisation. A type of three bytes fills the field without a terminator.
        std::memcpy(e.number, type.data(), std::min<size_t>(3, type.size()));
        std::memcpy(&e.time, time, 20);
        std::snprintf(e.text, sizeof e.text, "%s", text);
        const GlobalStructHandle h = ZRGlobalAddStructC(&e, sizeof e);
        // The handle travels in the low word of lParam and the kind of record in the high word;
        // this helper does not touch the block again after posting.
        PostMessage(Main(), WM_SVC_NOTIFY, reinterpret_cast<WPARAM>(artest::Disp().window),
                    MAKELONG(h, SYSEVENT_CODE_RECORD));
    }
};

// Follows one alarm from its arrival through the button to its effects: the row, the counter, the
// closed window, the notice to the peer and the queued report.
TEST_F(Accept, TheAcceptButtonAcceptsTheShownAlarmForTheSignedOnUser) {
    Setting("alarm", "AlarmAcknoPrint", "yes");
    SignOn("OPR");
    Start();
    // The peer registers before the alarm is posted, so it is already known when the acceptance is
    // announced.
    Register(69);
    Post(Alarm(12, 34, 5, 1, 2));
    // Waits for the text as well as the window, because the checks below read the other items
    // without waiting.
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) != nullptr && Text(IDD_ALARM, 11) == "High temperature"; }));
    // Net 12 and bus 34 are shown with three digits each.
    EXPECT_EQ(Text(IDD_ALARM, 3), "012:034");
    EXPECT_EQ(Text(IDD_ALARM, 6), "2026.12.24");
    EXPECT_EQ(Text(IDD_ALARM, 7), "10:11:12");
    EXPECT_EQ(Text(IDD_ALARM, 10), "ACTIVE           (1)");
    EXPECT_EQ(Text(IDD_ALARM, 15), "1");
    EXPECT_TRUE(IsWindowVisible(Ar().iconWindow));
    // The operator presses Accept.
    SendMessage(Dialog(IDD_ALARM), WM_COMMAND, MAKEWPARAM(2, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(Dialog(IDD_ALARM), 2)));
    // An all-zero acceptance time marks a row as not accepted, so this counts the accepted ones.
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", "dtAKvitTid != '0000-00-00 00:00:00'") == 1; }));
    EXPECT_EQ(db().rows("SELECT BrugInit FROM ALARLIST")[0][0], "OPR");
    EXPECT_EQ(Ar().unaccepted, 0);
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) == nullptr; }));
    ASSERT_TRUE(WaitFor([&] {
        for (const MSG& m : ThePeer().got)
            if (m.message == WM_SVC_DATA && HIWORD(m.lParam) == AR_KIND_ALARM_ACCEPTED) return true;
        return false;
    }));
    // With AlarmAcknoPrint on, the acceptance has queued one report. It is counted without a wait,
    // so it must be there by the time the peer has its notice.
    EXPECT_EQ(Count("PRINTQUE", "u_ARappData_iARappType = 205"), 1);
}

// The accept priority is 2. Alarms 1 and 2 carry the same second, so priority 1 wins over 3 and
// alarm 2 is shown. Alarm 3 is five seconds newer and its priority 3 lies above 2, so the window
// closes.
TEST_F(Accept, TheWindowShowsTheNewestAlarmAndWithinOneSecondTheSmallestPriority) {
    Setting("alarm", "AlarmAcknoPrio", "2");
    Start();
    Post(Alarm(1, 1, 1, 1, 3, "2026-12-24 10:00:00"));
    Post(Alarm(1, 1, 2, 1, 1, "2026-12-24 10:00:00"));
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) != nullptr && Ar().shown.APrio == 1; }));
    EXPECT_EQ(Ar().shown.byAlarmNo, 2);
    // A newer alarm above the accept priority closes the window though older ones wait.
    Post(Alarm(1, 1, 3, 1, 3, "2026-12-24 10:00:05"));
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) == nullptr; }));
    // Closing the window accepts nothing: all three alarms still count as waiting.
    EXPECT_EQ(Ar().unaccepted, 3);
}

TEST_F(Accept, AnAcceptRequestCarriesTheSignedOnUserNotTheCallersChoice) {
    Start();
    // The record is kept, since the request below has to carry the same opening time and addresses
    // as the stored row.
    const alrecv::AlarmRecord r = Alarm(12, 34, 5, 1, 2);
    Post(r);
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    alrecv::AlarmCopy c = CopyOf(r);
    std::strcpy(c.BrugInit, "INTRUDER");
    c.unitAcked = 1;
    // A request without an acceptance time is accepted now (it would otherwise leave the row as it was).
    std::memset(c.dtAKvitTid, 0, sizeof c.dtAKvitTid);
    // One block serves all three requests. The receiver writes the outcome into it, which is why
    // it is read back after the second and third answer and deleted at the end.
    GlobalStructHandle h = ZRGlobalAddStructC(&c, sizeof c);
    // Nobody signed on: refused, the operator told.
    PostMessage(Main(), WM_SVC_REQUEST, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(h, AR_ACCEPT_ALARM));
    ASSERT_TRUE(WaitFor([&] { return Answer(AR_ACCEPT_ALARM) != nullptr; }));
    // A refusal is answered too, with 0 in the low word, and the row keeps its zero acceptance
    // time.
    EXPECT_EQ(LOWORD(Answer(AR_ACCEPT_ALARM)->lParam), 0);
    EXPECT_NE(Dialog(IDD_MESSAGE), nullptr);
    EXPECT_EQ(Count("ALARLIST", "dtAKvitTid = '0000-00-00 00:00:00'"), 1);

    SignOn("OPR");
    // Without this, Answer would find the refusal again and the wait below would end before the
    // new reply.
    ThePeer().got.clear();
    PostMessage(Main(), WM_SVC_REQUEST, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(h, AR_ACCEPT_ALARM));
    ASSERT_TRUE(WaitFor([&] { return Answer(AR_ACCEPT_ALARM) != nullptr; }));
    EXPECT_EQ(LOWORD(Answer(AR_ACCEPT_ALARM)->lParam), FB_ACCEPTED);
    EXPECT_EQ(db().rows("SELECT BrugInit FROM ALARLIST")[0][0], "OPR");
    EXPECT_EQ(Count("ALARLIST", "dtAKvitTid = '0000-00-00 00:00:00'"), 0);
    EXPECT_EQ(Ar().unaccepted, 0);
    alrecv::AlarmCopy back{};
    ASSERT_EQ(ZRGlobalGetStructC(h, &back, sizeof back), 0);
    // The receiver has replaced the name the caller put in with that of the signed-on user.
    EXPECT_STREQ(back.BrugInit, "OPR");

    // A row that no longer exists: accepted, with question marks.
    ASSERT_TRUE(db().exec("DELETE FROM ALARLIST"));
    ThePeer().got.clear();
    PostMessage(Main(), WM_SVC_REQUEST, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(h, AR_ACCEPT_ALARM));
    ASSERT_TRUE(WaitFor([&] { return Answer(AR_ACCEPT_ALARM) != nullptr; }));
    EXPECT_EQ(LOWORD(Answer(AR_ACCEPT_ALARM)->lParam), FB_ACCEPTED);
    ASSERT_EQ(ZRGlobalGetStructC(h, &back, sizeof back), 0);
    EXPECT_STREQ(back.BrugInit, "????");
    EXPECT_STREQ(back.dtAKvitTid, "????");
    // The time's parts are each closed by a null: four question marks for the year and its null
    // take bytes 0 to 4, so the month starts at byte 5.
    EXPECT_STREQ(back.dtAKvitTid + 5, "??");
    ZRGlobalDeleteStructC(h);
}

TEST_F(Accept, SystemEventsAreStoredShownAndAcceptedOnRequest) {
    SignOn("OPR");
    Start();
    // The explicit length keeps the null and the x behind it in the string. The stored number must
    // still end at the null and read 7.
    PostSystemEvent(std::string("7\0x", 3), "2026-12-24 11:00:00", "Schedule changed");
    PostSystemEvent("0", "2026-12-24 11:00:01", "Without a type name");
    ASSERT_TRUE(WaitRows("SYSTALAR", 2));
    auto rows = db().rows("SELECT szEventNo, szEventTypeTxt, szEventTxt FROM SYSTALAR ORDER BY dtAOpsTid");
    EXPECT_EQ(rows[0], (std::vector<std::string>{"7", "Alarm Sched. Change", "Schedule changed"}));
    // An event number without a known name gets twenty question marks as its type text.
    EXPECT_EQ(rows[1][1], std::string(20, '?'));
    EXPECT_EQ(Ar().systemAlarms, 2);
    // The later of the two events is the one shown.
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_SYSTEM_ALARM) != nullptr && Text(IDD_SYSTEM_ALARM, 11) == "Without a type name"; }));
    EXPECT_EQ(Text(IDD_SYSTEM_ALARM, 3), "250:120");

    alrecv::SystemAlarmCopy c{};
    // The literal is split because a null escape followed directly by 12 would be read as one
    // octal escape. The pieces make 19 bytes and the final terminator the twentieth. The time
    // names the first event, 11:00:00.
    std::memcpy(c.dtAOpsTid, "2026\0" "12\0" "24\0" "11\0" "00\0" "00", 20);
    std::strcpy(c.BrugInit, "INTRUDER");
    GlobalStructHandle h = ZRGlobalAddStructC(&c, sizeof c);
    PostMessage(Main(), WM_SVC_REQUEST, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(h, AR_ACCEPT_SYSTEM));
    ASSERT_TRUE(WaitFor([&] { return Answer(AR_ACCEPT_SYSTEM) != nullptr; }));
    EXPECT_EQ(LOWORD(Answer(AR_ACCEPT_SYSTEM)->lParam), FB_ACCEPTED);
    alrecv::SystemAlarmCopy back{};
    ASSERT_EQ(ZRGlobalGetStructC(h, &back, sizeof back), 0);
    EXPECT_STREQ(back.BrugInit, "OPR");
    ZRGlobalDeleteStructC(h);
    // An accepted system event leaves its table, unlike an alarm, whose row stays with an
    // acceptance time. Rows and counter both go from 2 to 1.
    EXPECT_EQ(Count("SYSTALAR"), 1);
    EXPECT_EQ(Ar().systemAlarms, 1);
}

TEST_F(Accept, WithHideAlarmPopUpWindowARegisteredPresentationProgramHidesTheWindows) {
    Setting("Alarm", "HideAlarmPopUpWindow", "1");
    Start();
    Post(Alarm(12, 34, 5, 1, 2));
    PostSystemEvent("5", "2026-12-24 11:00:00", "Line lost");
    // With nobody registered yet, the setting alone does not hide anything, so both windows must
    // open first.
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) != nullptr && Dialog(IDD_SYSTEM_ALARM) != nullptr; }));
    Register(69);
    Register(64);
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) == nullptr && Dialog(IDD_SYSTEM_ALARM) == nullptr; }));
    // After this request the alarm window returns, while the system alarm window stays hidden.
    PostMessage(Main(), WM_SVC_REQUEST4, reinterpret_cast<WPARAM>(ThePeer().window), MAKELONG(0, 70));
    ASSERT_TRUE(WaitFor([&] { return Dialog(IDD_ALARM) != nullptr; }));
    EXPECT_EQ(Dialog(IDD_SYSTEM_ALARM), nullptr);
}

TEST(ReportLines, ControllerAndSystemReports) {
    alrecv::PrintRecord r{};
    r.iARappType = 203;
    // The address is packed into one number: the low 10 bits hold 7, the next two groups of 8 bits
    // hold 3 and 2, and the bits from 26 up hold 1. It prints as 01.002.003:0007.
    r.uVirAddr = (1u << 26) | (2u << 18) | (3u << 10) | 7u;
    std::memcpy(r.dtTidStemp, "2026\0" "12\0" "24\0" "10\0" "11\0" "12", 20);
    r.us.byAlarmStat = 1;
    std::strcpy(r.us.szIdCodeZRA, "GW");
    std::strcpy(r.us.szIdCodeZRC, "CC");
    std::strcpy(r.us.szAlarmTxt, "High temperature");
    std::strcpy(r.us.szUserTxt, "Room 3");
    std::string lines[6];
    ASSERT_EQ(ReportLines(r, lines), 3);
    EXPECT_EQ(lines[0], "System-address  01.002.003:0007       GW                         CC");
    EXPECT_EQ(lines[1], "Received        2026.12.24 10:11:12          ACTIVE           (1)");
    EXPECT_EQ(lines[2], "High temperature                    Room 3");

    // The longest event text wraps at blanks into three lines.
    std::string words;
    while (words.size() < 200) words += "abcdefghijklmnopqrstuvwxyz0123456789abcd ";
    // Each repetition is 40 characters and a blank, so blanks fall at 40, 81 and 122. The first
    // two text lines end at such a blank and drop it; the last runs from 82 for 50 characters,
    // across the blank at 122.
    alrecv::PrintRecord s{};
    s.iARappType = 204;
    std::snprintf(s.sys.SYSLOGTX, sizeof s.sys.SYSLOGTX, "%s", words.c_str());
    std::string out[6];
    ASSERT_EQ(ReportLines(s, out), 5);
    EXPECT_EQ(out[2], words.substr(0, 40));
    EXPECT_EQ(out[3], words.substr(41, 40));
    EXPECT_EQ(out[4], words.substr(82, 50));
}

TEST_F(Accept, AReportWithoutAPrinterStaysQueuedAndIsPrintedOnceThereIsOne) {
    Setting("alarm", "AlarmPrint", "yes");
    // No printer at all.
    std::ofstream(session().root() + "/config/WIN.INI") << "[windows]\r\n";
    Start();
    Post(Alarm(12, 34, 5, 1, 2));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR", "szEventNo = '12'") == 1; }));
    // Gives the receiver time for further attempts, so that a second system alarm about the
    // missing printer would show in the count below.
    artest::Serve(300);
    EXPECT_EQ(Count("PRINTQUE", "u_ARappData_iARappType = 203"), 1);
    EXPECT_EQ(Count("SYSTALAR", "szEventNo = '12'"), 1);  // reported once
    // A printer is installed; the next tick prints the waiting reports.
    std::ofstream(session().root() + "/config/WIN.INI") << "[windows]\r\ndevice=Alarm Form,winspool,LPT2:\r\n"
                                                          "[Devices]\r\nAlarm Form=winspool,LPT2:\r\n";
    // The longer limit allows for the receiver's tick, which has to come round before the queue is
    // printed.
    ASSERT_TRUE(WaitFor([&] { return Count("PRINTQUE") == 0; }, 20000));
    const auto jobs = zrm::print::jobs();
    // Has to stop the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(jobs.empty());
    bool found = false;
    for (const auto& page : jobs.back().pages)
        for (const std::string& line : page)
            if (line.find("High temperature") != std::string::npos) found = true;
    EXPECT_TRUE(found);
}

// Without a printer the queue keeps the newest reports up to its limit; the
// oldest are dropped with one system alarm saying how many.
TEST_F(Accept, AQueueWithoutAPrinterIsBoundedAndSaysWhatItDropped) {
    Setting("alarm", "AlarmPrint", "yes");
    Setting("alarm", "PrintQueueLimit", "5");
    std::ofstream(session().root() + "/config/WIN.INI") << "[windows]\r\n";
    Start();
    // Nine alarms differ in their bus address, 40 to 48, by which their reports are told apart
    // below.
    for (int i = 0; i < 9; ++i) Post(Alarm(12, static_cast<uint8_t>(40 + i), 5, 1, 2));
    ASSERT_TRUE(WaitRows("ALARLIST", 9));
    artest::Serve(500);
    // The limit of 5 covers reports of every type, so the checks below look for the newest and the
    // oldest alarm by type and address.
    EXPECT_EQ(Count("PRINTQUE"), 5);
    auto drops = db().rows("SELECT szEventTxt FROM SYSTALAR WHERE szEventTxt LIKE 'Print queue full%'");
    // Several reports were dropped, yet a single system alarm speaks for them.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_NE(drops[0][0].find("dropped"), std::string::npos) << drops[0][0];
    // The newest alarm's report is kept, the oldest one dropped.
    EXPECT_EQ(Count("PRINTQUE", "u_ARappData_iARappType = 203 AND u_ARappData_byData1 = 48"), 1);
    EXPECT_EQ(Count("PRINTQUE", "u_ARappData_iARappType = 203 AND u_ARappData_byData1 = 40"), 0);
}

}  // namespace
