// The routing executor against stand-ins: the field-bus dispatcher with its
// stations, the GSM driver's window, and the SMTP server through the mail
// library; retries, giving up, the delay list.
#include <deque>
#include <set>

#include "ALARLIST.h"
#include "ARUTEBUF.h"
#include "DELAYLST.h"
#include "FieldbusRequest.h"
#include "ReceiverFixture.h"
#include "Routing.h"
#include "zrtest/smtp_peer.h"

using namespace artest;

namespace {

// The stations behind the dispatcher stand-in: what they got, which refuse.
struct Stations {
    // StationRequests appends here in order of arrival. Releases are counted but not recorded, and
    // a query is recorded as it came in, before the station's type is written into it.
    std::vector<std::pair<int, std::vector<uint8_t>>> got;  // code, record
    // The key for station 3:7 is 3*128+7 = 391. Refusing covers alarm and print telegrams; a hold
    // for such a station is still accepted.
    std::set<int> refusing;                                 // destination net*128+node
    // Looked up with operator[], so a station that a test did not enter answers type 0.
    std::map<int, uint8_t> type;                            // station type by destination
    int holds = 0, releases = 0;
    bool silent = false;                                    // answers nothing
};
Stations& St() {
    static Stations s;
    return s;
}

// Copies n bytes out of the global record behind the handle. The vector is empty when the get
// reports an error, so its size tells the two cases apart.
std::vector<uint8_t> Read(uint16_t h, size_t n) {
    std::vector<uint8_t> b(n);
    if (ZRGlobalGetStructC(h, b.data(), static_cast<short>(n)) != 0) b.clear();
    return b;
}

void StationRequests(UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND router = reinterpret_cast<HWND>(wParam);
    const uint16_t h = LOWORD(lParam);
    const int code = HIWORD(lParam);
    Stations& s = St();
    // Leaves before anything is recorded or counted: with silent set, got, holds and releases stay
    // as they were.
    if (s.silent) return;
    // Posted, not sent, so the router meets the answer in its message loop after this handler has
    // returned. The high word repeats the request code, which tells the router what is being
    // answered.
    auto answer = [&](bool ok) {
        PostMessage(router, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(ok ? FB_ACCEPTED : 0, code));
    };
    if (msg == WM_SVC_REQUEST2 && code == RT_QUERY) {
        FieldbusRequest q{};
        ZRGlobalGetStructC(h, &q, sizeof q);
        s.got.push_back({code, Read(h, 134)});
        // The station's type goes into the record that the router sent, and the same handle
        // travels back below. The update must come before the post, or the router would read the
        // record without the type.
        q.data[5] = s.type[q.h.dest];
        ZRGlobalUpdateStructC(h, &q, sizeof q);
        PostMessage(router, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, RT_QUERY));
        return;
    }
    if (code == RT_HOLD) {
        ++s.holds;
        s.got.push_back({code, Read(h, 13)});
        answer(true);
    } else if (code == RT_RELEASE) {
        ++s.releases;
        answer(true);
    } else if (code == RT_ALARM || code == RT_PRINT) {
        std::vector<uint8_t> b = Read(h, code == RT_ALARM ? 134 : 560);
        s.got.push_back({code, b});
        // The two records hold the destination differently. For station 2:5 (2*128+5 = 261) an
        // alarm telegram has the bytes 5 and 1 at offsets 5 and 6, 5 + 1*256 = 261; a print record
        // starts with the bytes 2 and 5. Both must give the key used in refusing.
        int dest = 0;
        if (code == RT_ALARM) dest = b[5] | (b[6] << 8);
        else dest = b[0] * 128 + b[1];
        answer(!s.refusing.count(dest));
    }
}

// The GSM driver's window: found by the router, ready, and it sends.
struct Sms {
    HWND window = nullptr;
    std::vector<AlarmTextMessage> got;
    // Fails every text, while firstFails below fails the first one alone.
    bool fail = false;
    // The first message is answered this late, with failure when set; like
    // the driver, later answers wait behind it.
    int firstDelayMs = 0;
    bool firstFails = false;
    // Kept in order of arrival. An answer that is already due still waits while the one at the
    // front is not.
    std::deque<std::pair<DWORD, LPARAM>> owed;  // due tick count, answer
    // The sender of the last delayed text, kept because the WM_TIMER that pays the answers out
    // does not name a receiver for them.
    HWND router = nullptr;
};
Sms& TheSms() {
    static Sms s;
    return s;
}
// Stands in for the driver's side of the hand-shake, the texts and, through a timer, the late
// answers. All replies are posted, so the router takes them in the order in which they are posted
// here.
LRESULT CALLBACK SmsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    if (msg == WM_SVC_FIND && HIWORD(lParam) == RT_SMS_FIND) {
        // Found again: like the driver, it owes no answer for what it was
        // handed before. The answers it still holds cross the router's
        // hand-shake (posted just before it took the find).
        for (const auto& o : TheSms().owed)
            PostMessage(TheSms().router, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), o.second);
        // Without this the timer would post the same answers a second time, after the new
        // hand-shake.
        TheSms().owed.clear();
        // Two messages complete the hand-shake: the answer shows the router which window the
        // driver has, the notification that it is ready for texts. Tests wait for both, as
        // Rt().sms and Rt().smsReady.
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, RT_SMS_FIND));
        PostMessage(sender, WM_SVC_NOTIFY, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, RT_SMS_READY));
        return 0;
    }
    if (msg == WM_SVC_REQUEST && HIWORD(lParam) == RT_SMS_TEXT) {
        AlarmTextMessage m{};
        ZRGlobalGetStructC(LOWORD(lParam), &m, sizeof m);
        Sms& sms = TheSms();
        sms.got.push_back(m);
        // Counted after the push, so it is true for the first text since SetUp replaced the state.
        // Being found again does not start the count anew.
        const bool first = sms.got.size() == 1;
        // The conditional binds last, so the whole "or" expression chooses between 0 (failure) and
        // FB_ACCEPTED.
        const LPARAM answer = MAKELONG(sms.fail || (first && sms.firstFails) ? 0 : FB_ACCEPTED, RT_SMS_TEXT);
        if (!sms.firstDelayMs) {
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), answer);
            return 0;
        }
        sms.router = sender;
        // With a delay of 3000, a first text at 0 ms is due at 3000. A second one at 2000 ms is
        // due at once but stands behind it, so both answers leave at about 3000, the first text's
        // first.
        sms.owed.push_back({GetTickCount() + (first ? sms.firstDelayMs : 0), answer});
        // Setting timer 1 again for the same window replaces it, so several delayed texts share
        // one 50 ms tick. With nothing owed a tick does nothing.
        SetTimer(hwnd, 1, 50, nullptr);
        return 0;
    }
    if (msg == WM_TIMER) {
        Sms& sms = TheSms();
        // The signed difference keeps the comparison right when the tick count wraps: due at
        // 0xFFFFFFF0 and now 0x10 gives 32, which is due, while the reverse gives -32, which is
        // not.
        while (!sms.owed.empty() && static_cast<int>(GetTickCount() - sms.owed.front().first) >= 0) {
            PostMessage(sms.router, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), sms.owed.front().second);
            sms.owed.pop_front();
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Routing : public Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        St() = Stations{};
        Disp().requests = StationRequests;
        TheSms() = Sms{};
        WNDCLASS wc{};
        wc.lpfnWndProc = SmsProc;
        wc.lpszClassName = "SmsStandIn";
        // The result is not looked at: where the class is still registered from an earlier test in
        // this process, that registration serves.
        RegisterClass(&wc);
        // The window exists before a test calls Start, so the router can find the driver right
        // away. The test of a driver started later destroys it first.
        TheSms().window =
            CreateWindowEx(0, "SmsStandIn", "Phonelink", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // Events() and the counts on EVENTLOG take the whole table, so events of an earlier test
        // would be counted too.
        ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG")) << db().error();
        Setting("alarm", "LogEvents", "1");
        // Minutes to wait after the first and the second failed try. With two retries a row gets
        // three tries at most: at once, after 1 minute and after 5 more; the third failure gives
        // it up.
        Setting("Alarmrouting", "RetryCycle", "1,5");
        Setting("Alarmrouting", "MaxRetries", "2");
    }
    void TearDown() override {
        // The receiver goes first, so it does not lose its GSM driver while still running. The
        // window may be null when a test has destroyed it and left before making another.
        Receiver::TearDown();
        if (TheSms().window) DestroyWindow(TheSms().window);
    }
    // The receiver's wall clock now (plus seconds) as an SQL literal: its
    // times are those of the installation's zone, which need not be the
    // database server's (NOW() there).
    static std::string WallNow(int seconds = 0) {
        // Holds one time field of 20 bytes, the size that the routing rows use as well. SqlTime
        // turns it into text, and the quotes make it ready to be put into a statement.
        char now[20];
        AddSecondsText(now, seconds);
        return "'" + SqlTime(now) + "'";
    }
    // Every waiting row due now (as if their time had come).
    void AllDue(const std::string& where = "") {
        // One second back, so that the rows are past due and not merely due in this very second.
        // The row's own time and the one stored for its first destination are moved together. A
        // failed ASSERT leaves just this helper; the calling test goes on.
        const std::string t = WallNow(-1);
        ASSERT_TRUE(db().exec("UPDATE ARUTEBUF SET TimeToSend = " + t + ", struct_RouteTab0_dtTimeToSend = " + t +
                              (where.empty() ? "" : " WHERE " + where)))
            << db().error();
    }
    // Cycle ticks until the condition holds.
    bool Route(const std::function<bool()>& done, int ms = 20000) {
        // Posts the router's timer message itself instead of waiting for the real cycle, then
        // serves messages for 20 ms so that the tick and the answers to it are handled before the
        // condition is looked at. A condition that stays false runs the cycle for the whole time
        // given.
        return WaitFor(
            [&] {
                PostMessage(Ar().routerWindow, WM_TIMER, 0, 0);
                Serve(20);
                return done();
            },
            ms);
    }
    // Events with the same time have no fixed order among themselves, so the tests search the list
    // with Contains or count matches and do not rely on positions.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (auto& r : db().rows("SELECT szEventTxt FROM EVENTLOG WHERE byEventType = 8 ORDER BY dtTidStemp"))
            out.push_back(r[0]);
        return out;
    }
    // Network 1 delays by 2 minutes; a schedule with SMS and mail.
    void StartWithDelayList() {
        // The schedule has two destinations, so one alarm makes two routing rows; the tests below
        // expect 2 rows for an alarm and 4 for an alarm with its return.
        Setting("Alarmrouting", "DelayEnabled", "1");
        ASSERT_TRUE(db().exec("INSERT INTO delaylist VALUES ('001', 2)")) << db().error();
        ARUTEDEF s = Schedule();
        std::strcpy(s.u_sms_zPhoneNo1, "+4512345678");
        std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
        AddSchedule(s);
        Start();
    }
    // Text for failure messages: the request codes in order of arrival, then the counts of holds
    // and releases.
    static std::string Codes() {
        std::string out;
        for (auto& [c, b] : St().got) out += std::to_string(c) + " ";
        return out + "holds " + std::to_string(St().holds) + " releases " + std::to_string(St().releases);
    }
    // Gives the last record with this code, not all of them. Tests also use an empty result to see
    // that no such telegram has come yet.
    static std::vector<uint8_t> Telegrams(int code) {
        std::vector<uint8_t> last;
        for (auto& [c, b] : St().got)
            if (c == code) last = b;
        return last;
    }
};

bool Contains(const std::vector<std::string>& v, const std::string& part) {
    for (const std::string& s : v)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

// One alarm with four destinations (primary station, copy station, text, mail) makes four routing
// rows, and one event for each when they are sent. The two stations differ in their choice value:
// 2 sends the alarm telegram directly, 0 asks the station for its type first.
TEST_F(Routing, AnAlarmReachesItsStationsTheGsmDriverAndTheMailServer) {
    zrtest::SmtpPeer peer("ok", "alarms", "Fr0st-Pa55", zrtest::SmtpPeer::OwnAddress(), true);
    MailThrough(peer);
    St().type[3 * 128 + 9] = 3;  // the copy station is asked and answers type 3
    ARUTEDEF s = Schedule();
    s.saPrimaryDest_byNetAdr = 2;
    s.saPrimaryDest_byBusAdr = 5;
    s.fPrimaryChoice = 2;  // alarm telegram
    s.saCopyDest_byNetAdr = 3;
    s.saCopyDest_byBusAdr = 9;
    s.fCopyChoice = 0;  // ask the station
    std::strcpy(s.u_sms_zPhoneNo1, "+4512345678");
    std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
    AddSchedule(s);
    Start();
    // The hand-shake must be complete before the text is due. A text that finds no ready driver
    // costs a try, and the event expected below says "No. of tries: 1".
    ASSERT_TRUE(WaitFor([] { return TheSms().window && Rt().sms == TheSms().window && Rt().smsReady; }));
    Post(Alarm(1, 5, 7, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 4));
    AllDue();
    // An empty buffer alone does not show that the last exchange is over, so busy must have ended
    // too before holds and releases are compared.
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }))
        << Count("ARUTEBUF") << " rows, busy " << Rt().busy << ", sms " << TheSms().got.size() << ", mails "
        << peer.mails().size() << ", requests " << Codes() << ", left "
        << (db().rows("SELECT iARouteGroup, iNoOfEntries FROM ARUTEBUF").empty()
                ? ""
                : db().rows("SELECT iARouteGroup, iNoOfEntries FROM ARUTEBUF")[0][0]);

    // The primary: a telegram from 1:5 (1*128+5, little-endian) with the point and the texts.
    std::vector<uint8_t> t;
    // The copy station gets a telegram with the same code, so the destination picks the primary's:
    // 2*128+5 = 261, stored as the bytes 5 and 1.
    for (auto& [c, b] : St().got)
        if (c == RT_ALARM && (b[5] | b[6] << 8) == 2 * 128 + 5) t = b;
    // Must end the test on a mismatch: t is still empty when no telegram matched, and the lines
    // below index into it.
    ASSERT_EQ(t.size(), 134u);
    EXPECT_EQ(t[1], 0x20);
    EXPECT_EQ(t[8], 33);
    const uint8_t head[] = {0xFA, 0x80, 0x00, 0xFF, 0xFF, 1 * 128 + 5, 0, 0x21, 1, 2, 7, 1};
    EXPECT_EQ(0, std::memcmp(t.data() + 19, head, sizeof head));
    // The text follows directly on the 12 head bytes compared above, at offset 19 + 12 = 31, and
    // is closed by a null within the record.
    EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + 19 + 12), "High temperature");
    // The copy: asked first, then the extended telegram for a station of type 3.
    std::vector<uint8_t> q = Telegrams(RT_QUERY);
    ASSERT_EQ(q.size(), 134u);
    EXPECT_EQ(q[8], 253);
    // 3*128+9 = 393, stored as 0x89 and 0x01: 137 + 1*256.
    EXPECT_EQ(q[5] | q[6] << 8, 3 * 128 + 9);
    const uint8_t query[] = {0x73, 0x80, 0x05, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(q.data() + 19, query, 5));
    // As many releases as holds means that no station is left held. Two stations were served, so
    // there are at least two holds.
    EXPECT_EQ(St().holds, St().releases);
    EXPECT_GE(St().holds, 2);

    ASSERT_EQ(TheSms().got.size(), 1u);
    EXPECT_STREQ(TheSms().got[0].destination, "+4512345678");
    EXPECT_STREQ(TheSms().got[0].text, "12/24 10:11:12 00.000.001:0005 Gateway 12 - AK-CC 550 High temperature (1)");

    ASSERT_EQ(peer.mails().size(), 1u);
    const auto mail = peer.mails()[0];
    ASSERT_EQ(mail.recipients.size(), 1u);
    EXPECT_EQ(mail.recipients[0], "ops@example.com");
    const auto d = peer.decode(mail);
    EXPECT_NE(d.subject.find("ZRA Gateway 12 AK-CC 550 Alarm text : High temperature"), std::string::npos) << d.subject;
    EXPECT_NE(d.body.find("Custom Text: 'Cold room 3'"), std::string::npos) << d.body;
    EXPECT_NE(d.body.find("Alarm State: ACTIVE"), std::string::npos) << d.body;

    const auto ev = Events();
    EXPECT_EQ(ev.size(), 4u);
    EXPECT_TRUE(Contains(ev, "Alarm sent to 002:005 (Primary)")) << (ev.empty() ? "" : ev[0]);
    EXPECT_TRUE(Contains(ev, "Alarm sent to +4512345678 (Primary-SMS)"));
    EXPECT_TRUE(Contains(ev, "Receiver type: ZRM. No. of tries: 1."));
    EXPECT_TRUE(Contains(ev, "Receiver type: SMS. No. of tries: 1."));
}

// Follows one row through its tries: refused at once, again after 1 minute, again after 5, then
// given up with a system alarm. Each alarm has a station row (iARouteGroup 2) and a mail row
// (iARouteGroup 6), so the test can make one kind due and leave the other waiting.
TEST_F(Routing, AFailingStationIsRetriedThenGivenUpWhileLaterAlarmsGoOutOnTime) {
    zrtest::SmtpPeer peer("ok", "alarms", "Fr0st-Pa55", zrtest::SmtpPeer::OwnAddress(), true);
    MailThrough(peer);
    St().refusing.insert(3 * 128 + 7);
    ARUTEDEF s = Schedule();
    s.saPrimaryDest_byNetAdr = 3;
    s.saPrimaryDest_byBusAdr = 7;
    s.fPrimaryChoice = 2;
    std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
    AddSchedule(s);
    Start();
    Post(Alarm(1, 5, 7, 1, 2, "2026-12-24 10:00:00", "First alarm"));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    AllDue("iARouteGroup = 2");
    // First try refused: next pass in 1 minute.
    ASSERT_TRUE(Route([] { return !Rt().busy && !Telegrams(RT_ALARM).empty(); }))
        << "busy " << Rt().busy << " empty " << Rt().bufferEmpty << " requests " << St().got.size() << " rows "
        << Count("ARUTEBUF", "TimeToSend <= " + WallNow());
    // The difference is taken from WallNow and not from the server's NOW(), which may be in
    // another zone. The 5 seconds allowed cover the time between the booking and this query.
    auto rows = db().rows("SELECT iNoOfEntries, iRetryTabIdx, TIMESTAMPDIFF(SECOND, " + WallNow() + ", TimeToSend) FROM ARUTEBUF "
                          "WHERE iARouteGroup = 2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_NEAR(std::stoi(rows[0][2]), 60, 5);

    // A later alarm goes out while the failed row waits.
    Post(Alarm(1, 6, 8, 1, 2, "2026-12-24 10:00:30", "Second alarm"));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 4));
    // Making just the mail rows due leaves the station rows alone. Two mails then show that the
    // refused station does not hold up other destinations.
    AllDue("iARouteGroup = 6");
    ASSERT_TRUE(Route([&] { return peer.mails().size() == 2; }));
    // The first alarm's row waiting for its retry and the second alarm's, which is not due yet.
    EXPECT_EQ(Count("ARUTEBUF", "iARouteGroup = 2"), 2);

    // Second try for the first alarm: 5 minutes; the third gives it up.
    const size_t before = St().got.size();
    AllDue("iARouteGroup = 2 AND szAlarmTxt = 'First alarm'");
    ASSERT_TRUE(Route([&] { return St().got.size() > before && !Rt().busy; }));
    rows = db().rows("SELECT iNoOfEntries, TIMESTAMPDIFF(SECOND, " + WallNow() + ", TimeToSend) FROM ARUTEBUF "
                     "WHERE szAlarmTxt = 'First alarm'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "2");
    EXPECT_NEAR(std::stoi(rows[0][1]), 300, 5);
    // The third refusal. MaxRetries is 2, so the row is deleted now instead of getting another
    // time.
    AllDue("szAlarmTxt = 'First alarm'");
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF", "szAlarmTxt = 'First alarm'") == 0 && !Rt().busy; }));
    // A refused telegram must also be followed by a release; otherwise the three failed tries
    // would leave more holds than releases.
    EXPECT_EQ(St().holds, St().releases) << Codes();

    auto alarms = db().rows("SELECT szEventNo, szEventTxt FROM SYSTALAR WHERE szEventNo = '13'");
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_NE(alarms[0][1].find("First alarm"), std::string::npos) << alarms[0][1];
    EXPECT_NE(alarms[0][1].find("Failed destination(s): 003:007"), std::string::npos) << alarms[0][1];
    const auto ev = Events();
    EXPECT_TRUE(Contains(ev, "Error sending alarm"));
    EXPECT_TRUE(Contains(ev, "Failed destination(s): Primary 003:007."));
}

// Three rows fail for three reasons: a station that never answers, a mail path that cannot send,
// and a row with no destination. With MaxRetries 0 the first failure is final, so each row leaves
// the buffer with one system alarm of number 13, three in all.
TEST_F(Routing, MissingAnswersRowsWithoutDestinationAndFailedMailAreFailedTries) {
    Setting("Alarmrouting", "RetryCycle", "0");
    Setting("Alarmrouting", "MaxRetries", "0");
    Setting("Alarmrouting", "AnswerTimeout", "1");
    Setting("SMTP", "COMM", "1");
    Setting("SMTP", "CONNTYPE", "0");
    St().silent = true;
    ARUTEDEF s = Schedule();
    s.saPrimaryDest_byNetAdr = 2;
    s.saPrimaryDest_byBusAdr = 5;
    s.fPrimaryChoice = 2;
    std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
    AddSchedule(s);
    Start();
    Post(Alarm(1, 5, 7, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    // A row with no destination at all stays no longer than one try.
    ARUTEBUF empty{};
    // Already due when inserted, which is why the AllDue below can leave this row out. Both time
    // fields get the same value, as AllDue gives them too.
    AddSecondsText(empty.TimeToSend, -5);
    std::memcpy(empty.struct_RouteTab0.dtTimeToSend, empty.TimeToSend, 20);
    empty.iARouteGroup = 6;
    empty.saSysAdr_byNetAdr = 9;
    std::strcpy(empty.szAlarmTxt, "Nowhere");
    ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &empty, sizeof empty), 0);
    AllDue("szAlarmTxt <> 'Nowhere'");
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }, 30000));
    EXPECT_EQ(St().holds, 0);  // nobody answered the hold: given up after the guard time
    // The mail path that cannot send warns once.
    int warnings = 0;
    for (const std::string& b : boxes) warnings += b == "SMTP service is not available on your system";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Count("SYSTALAR", "szEventNo = '13'"), 3);
}

// The driver answers the first message only after the guard time, with a
// failure: that answer is not taken for the next message, which is sent
// once, and the first alarm is sent again on its own retry.
TEST_F(Routing, ALateTextAnswerIsNotTakenForTheNextRow) {
    // The first answer comes a second after the first guard time ran out
    // and a second before the second one would.
    Setting("Alarmrouting", "AnswerTimeout", "2");
    // One retry, at once: enough for Alpha's second try, while Bravo must not need its own.
    Setting("Alarmrouting", "RetryCycle", "0");
    Setting("Alarmrouting", "MaxRetries", "1");
    TheSms().firstDelayMs = 3000;
    TheSms().firstFails = true;
    ARUTEDEF s = Schedule();
    std::strcpy(s.u_sms_zPhoneNo1, "+4512345678");
    AddSchedule(s);
    Start();
    ASSERT_TRUE(WaitFor([] { return Rt().sms == TheSms().window && Rt().smsReady; }));
    Post(Alarm(1, 5, 7, 1, 2, "2026-12-24 10:11:12", "Alpha"));
    Post(Alarm(1, 6, 7, 1, 2, "2026-12-24 10:11:12", "Bravo"));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    AllDue();
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy && TheSms().owed.empty(); }, 30000))
        << Count("ARUTEBUF") << " rows, " << TheSms().got.size() << " messages";
    int alpha = 0, bravo = 0;
    for (const AlarmTextMessage& m : TheSms().got) {
        alpha += std::strstr(m.text, "Alpha") != nullptr;
        bravo += std::strstr(m.text, "Bravo") != nullptr;
    }
    EXPECT_EQ(alpha, 2);  // the failed first try and its retry
    EXPECT_EQ(bravo, 1);
    // Nothing was given up: Alpha succeeded on its retry, the last try it had.
    EXPECT_EQ(Count("SYSTALAR", "szEventNo = '13'"), 0);
    const auto ev = Events();
    int sent = 0;
    for (const std::string& e : ev) sent += e.find("Alarm sent to") != std::string::npos;
    // One sent event for Alpha and one for Bravo. A late answer booked on the wrong row would
    // change this number or the message counts above.
    EXPECT_EQ(sent, 2) << ::testing::PrintToString(ev);
}

// A mail server that says nothing: alarms are stored meanwhile, and the try
// is booked as failed when it ends, also when a new alarm started it.
TEST_F(Routing, AMailServerThatDoesNotAnswerHoldsUpNoIntakeAndItsTryIsBooked) {
    zrtest::SmtpPeer peer("silent", "alarms", "Fr0st-Pa55", zrtest::SmtpPeer::OwnAddress(), true);
    MailThrough(peer);
    // Ends the exchange with the silent server, so that the test can see the failed try booked.
    Setting("SMTP", "TimeOut", "3");
    ARUTEDEF s = Schedule();
    std::strcpy(s.u_sms_zEmailID0, "ops@example.com");
    AddSchedule(s);
    Start();
    Post(Alarm(1, 5, 7, 1, 2, "2026-12-24 10:11:12", "First"));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 1));
    AllDue();
    // A new alarm's arrival starts the exchange.
    Post(Alarm(1, 6, 7, 1, 2, "2026-12-24 10:11:13", "Second"));
    ASSERT_TRUE(WaitFor([] { return Rt().busy; }, 5000)) << "the mail exchange under way";
    Post(Alarm(1, 7, 7, 1, 2, "2026-12-24 10:11:14", "Third"));
    ASSERT_TRUE(WaitRows("ALARLIST", 3, 2000)) << "alarms stored while the server is silent";
    // Still busy after the third alarm is in the list: it was stored during the mail exchange and
    // not after it.
    EXPECT_TRUE(Rt().busy);
    ASSERT_TRUE(WaitFor([] { return !Rt().busy; }, 15000)) << "the exchange ending";
    auto rows = db().rows("SELECT iNoOfEntries, TimeToSend > " + WallNow() + " FROM ARUTEBUF WHERE szAlarmTxt = 'First'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "1") << "the failed try moves the row to its next time";
    EXPECT_TRUE(peer.mails().empty());
}

// The GSM driver started after the receiver: a due text finds no driver,
// the router looks for it again and the next try sends.
TEST_F(Routing, AGsmDriverStartedLaterIsFoundWhenATextIsDue) {
    Setting("Alarmrouting", "RetryCycle", "0");
    Setting("Alarmrouting", "MaxRetries", "2");
    // Takes away the window from SetUp, so that the router's search at its start finds no driver.
    // The pointer is cleared with it, as TearDown destroys whatever it holds.
    DestroyWindow(TheSms().window);
    TheSms().window = nullptr;
    ARUTEDEF s = Schedule();
    std::strcpy(s.u_sms_zPhoneNo1, "+4512345678");
    AddSchedule(s);
    Start();
    // Time for the router to look for the driver, so that the null below means not found and not
    // merely not looked for yet.
    Serve(300);
    ASSERT_EQ(Rt().sms, nullptr);
    // Same class and title as in SetUp, but nothing tells the router about it. It must search
    // again by itself when the text is due.
    TheSms().window =
        CreateWindowEx(0, "SmsStandIn", "Phonelink", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Post(Alarm(1, 5, 7, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 1));
    AllDue();
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }, 20000))
        << Count("ARUTEBUF") << " rows, " << TheSms().got.size() << " messages";
    EXPECT_EQ(Rt().sms, TheSms().window);
    ASSERT_EQ(TheSms().got.size(), 1u);
    // The tries spent before the driver was found stay within MaxRetries, so the alarm is not
    // given up.
    EXPECT_EQ(Count("SYSTALAR", "szEventNo = '13'"), 0);
}

// Delay list: network 1 delays by 2 minutes.
TEST_F(Routing, AnAlarmAndItsReturnWithinTheDelaySendNothing) {
    StartWithDelayList();
    alrecv::AlarmRecord on = Alarm(1, 5, 7, 1, 1, "2026-12-24 10:00:00");
    // A gateway id that needs escaping must still pair.
    std::strcpy(on.szIdCodeZRA, "O'Neil\\gw 'x'");
    Post(on);
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    // Delayed by 2 minutes.
    auto rows = db().rows("SELECT TIMESTAMPDIFF(SECOND, " + WallNow() + ", TimeToSend) FROM ARUTEBUF");
    // The list's 2 minutes are 120 seconds; the rows lie 130 to 140 seconds ahead, so some seconds
    // come on top of the delay itself.
    for (auto& r : rows) EXPECT_NEAR(std::stoi(r[0]), 135, 5);
    // The return is the same alarm with state 0. It comes at 10:01:30, 90 seconds after 10:00:00
    // and so within the 120 seconds of the delay.
    alrecv::AlarmRecord off = on;
    off.byAlarmStat = 0;
    std::memcpy(off.dtAOpsTid, "2026-12-24 10:01:30", 19);
    Post(off);
    ASSERT_TRUE(WaitRows("ALARLIST", 2));
    Serve(300);
    // The return removed the alarm's two waiting rows and added none of its own.
    EXPECT_EQ(Count("ARUTEBUF"), 0);
    AllDue();
    // Runs the cycle for 1.5 seconds with a condition that is never met, to give a text the chance
    // to go out. The result is meant to be false and is not looked at.
    Route([] { return false; }, 1500);
    EXPECT_TRUE(TheSms().got.empty());
}

// A driver's alarm with quote and comment characters in its time fields pairs
// with nothing: its time is taken by its numbers, and the other points' waiting
// notifications stay.
TEST_F(Routing, AnAlarmTimeOfOtherCharactersChangesNoDelayListCondition) {
    StartWithDelayList();
    alrecv::AlarmRecord on = Alarm(1, 5, 7, 1, 1, "2026-12-24 10:00:00");
    Post(on);
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    // Another point (1:6, alarm number 9) than the waiting one, so whatever its time field holds
    // it must not pair with alarm 7 of 1:5.
    alrecv::AlarmRecord forged = Alarm(1, 6, 9, 1, 1, "2026-12-24 10:'#:00");
    Post(forged);
    // Waits for a fixed time and not for a row count, since the proof is that nothing happens to
    // the rows already there.
    Serve(1500);
    EXPECT_EQ(Count("ARUTEBUF", "saSysAdr_byBusAdr = 5 AND byAlarmNo = 7"), 2)
            << "the waiting notifications of the other point were deleted";
}

// First a pair too far apart, which stays in the buffer complete, then a close pair that the
// intake lets through and the executor drops when it is due.
TEST_F(Routing, AReturnAfterTheDelaySendsBothAndAPairFoundWhenDueIsDroppedAndLogged) {
    StartWithDelayList();
    alrecv::AlarmRecord on = Alarm(1, 5, 7, 1, 1, "2026-12-24 10:00:00");
    std::strcpy(on.szIdCodeZRA, "O'Neil\\gw");
    Post(on);
    ASSERT_TRUE(WaitRows("ARUTEBUF", 2));
    alrecv::AlarmRecord late = on;
    late.byAlarmStat = 0;
    // 121 seconds after the alarm, one more than the delay of 120, so the return no longer cancels
    // it.
    std::memcpy(late.dtAOpsTid, "2026-12-24 10:02:01", 19);
    Post(late);
    ASSERT_TRUE(WaitRows("ARUTEBUF", 4));
    Serve(300);
    // Counted again after some time served: the two rows of the alarm and the two of its return
    // must still be there.
    EXPECT_EQ(Count("ARUTEBUF"), 4);

    // The executor finds a pair that the intake did not see (delay list off then).
    ASSERT_TRUE(db().exec("DELETE FROM ARUTEBUF"));
    // Changed while the receiver runs; the test needs the new value to count for the next alarm
    // without a restart. With the list off the intake stores both halves of the pair.
    Setting("Alarmrouting", "DelayEnabled", "0");
    alrecv::AlarmRecord on2 = Alarm(1, 5, 9, 1, 1, "2026-12-24 11:00:00");
    std::strcpy(on2.szIdCodeZRA, "O'Neil\\gw");
    Post(on2);
    alrecv::AlarmRecord off2 = on2;
    off2.byAlarmStat = 0;
    std::memcpy(off2.dtAOpsTid, "2026-12-24 11:00:40", 19);
    Post(off2);
    ASSERT_TRUE(WaitRows("ARUTEBUF", 4));
    // On again before the rows become due, so that the executor compares them: 40 seconds apart,
    // inside the 2 minutes.
    Setting("Alarmrouting", "DelayEnabled", "1");
    AllDue();
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }));
    EXPECT_TRUE(TheSms().got.empty());
    const auto ev = Events();
    int dropped = 0;
    for (const std::string& e : ev) dropped += e.find("Alarm is not sent to") != std::string::npos;
    // Four rows disappear but two events are logged, as the alarm and its return form one pair for
    // the text and one for the mail.
    EXPECT_EQ(dropped, 2) << (ev.empty() ? "" : ev[0]);
}

}  // namespace

namespace {

TEST_F(Routing, TheRouteListShowsTheWaitingRowsAndClearsTheBuffer) {
    Start();
    for (int i = 0; i < 3; ++i) {
        ARUTEBUF r{};
        // A minute and more ahead, so the router leaves the rows alone and they stay for the list.
        AddSecondsText(r.TimeToSend, 60 + i);
        std::memcpy(r.AModTid, r.TimeToSend, 20);
        r.iARouteGroup = 4;
        r.saSysAdr_byNetAdr = 1;
        // 1024 + 5 = 1029: the network in the bits from 10 up, the node below. The list shows it
        // as 00.000.001:_005.
        r.uVirAddr = (1u << 10) | 5;
        std::strcpy(r.szAlarmTxt, "High temperature");
        std::strcpy(r.struct_RouteTab0.szPhoneNo, "+4512345678");
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, sizeof r), 0);
    }
    // No schedule: no routing icon, whatever waits.
    UpdateRouteIcon();
    EXPECT_EQ(RouteIconWindow(), nullptr);
    AddSchedule(Schedule());
    UpdateRouteIcon();
    ASSERT_NE(RouteIconWindow(), nullptr);
    // Busy and idle show different icons.
    const ULONG_PTR idle = GetClassLongPtr(RouteIconWindow(), GCLP_HICON);
    SetBusy(true);
    UpdateRouteIcon();
    const ULONG_PTR busy = GetClassLongPtr(RouteIconWindow(), GCLP_HICON);
    SetBusy(false);
    UpdateRouteIcon();
    EXPECT_NE(idle, 0u);
    EXPECT_NE(busy, 0u);
    EXPECT_NE(idle, busy);
    EXPECT_EQ(GetClassLongPtr(RouteIconWindow(), GCLP_HICON), idle);
    EXPECT_EQ(zrm::flash_state(RouteIconWindow()).flashes, 2);  // once for each new icon
    {
        artest::PopupPoints menus;  // the icon's menu opens at the pointer
        ASSERT_TRUE(SetCursorPos(40, 700));
        SendMessage(RouteIconWindow(), WM_RBUTTONDOWN, 0, 0);
        ASSERT_EQ(menus.points.size(), 1u);
        EXPECT_EQ(menus.points[0].x, 40);
        EXPECT_EQ(menus.points[0].y, 700);
    }

    // A modeless dialog, so the test can go on serving messages and looking at its controls while
    // it is open.
    auto open = [] {
        return CreateDialogParam(Ar().instance, MAKEINTRESOURCE(IDD_ROUTE_LIST), RouteIconWindow(),
                                 ALRECV060ShowRouteListProc, 0);
    };
    HWND dlg = open();
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, 100);
    // Three list lines for each of the three waiting rows; the field checked next counts rows, not
    // lines.
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(GetDlgItemInt(dlg, 1000, nullptr, FALSE), 3u);
    char line[300] = {};
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line).rfind("00.000.001:_005  ", 0), 0u) << line;
    SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_NE(std::string(line).find("Primary-SMS --> +4512345678  <0 : 2>"), std::string::npos) << line;

    // Moving writes the position; the next opening takes it.
    SetWindowPos(dlg, nullptr, 40, 50, 500, 300, SWP_NOZORDER);
    Serve(100);
    char pos[64] = {};
    GetPrivateProfileString("Alarmrouting", "RouterListPos", "", pos, sizeof pos, TeskIniFile());
    // The order is left, right, top, bottom. At 40,50 with a size of 500 by 300 the edges are 40,
    // 540, 50 and 350.
    EXPECT_STREQ(pos, "40,540,50,350");
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dlg);
    dlg = open();
    RECT r{};
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.bottom, 350);

    // Clearing the buffer asks first.
    SendMessage(dlg, WM_SYSCOMMAND, 1234, 0);
    EXPECT_EQ(Count("ARUTEBUF"), 0);
    EXPECT_EQ(boxes.back(), "This will clear ALL outstanding\nalarms waiting for routing !!");
    EXPECT_EQ(SendMessage(GetDlgItem(dlg, 100), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(GetDlgItemInt(dlg, 1000, nullptr, FALSE), 0u);
    DestroyWindow(dlg);
}

}  // namespace

namespace {

// The external alarm client as the test plays it. Clearing answer makes it go on taking alarms
// without confirming them, which is how the missing answer is tested.
struct ExtClient {
    HWND window = nullptr;
    bool acked = false, answer = true;
    std::vector<alrecv::ExternalAlarmRecord> got;
};
ExtClient& Ext() {
    static ExtClient c;
    return c;
}
LRESULT CALLBACK ExtProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 0x03E4) Ext().acked = true;
    // A registered message name gives the same number to every process of the session, so both
    // sides can use it in the high word to say what the record is.
    if (msg == WM_SVC_DATA && HIWORD(lParam) == RegisterWindowMessage("zrm_alarm")) {
        alrecv::ExternalAlarmRecord r{};
        ZRGlobalGetStructC(LOWORD(lParam), &r, sizeof r);
        // The receiving client deletes the record once it has its own copy; in this exchange the
        // handle's ownership goes over with the message.
        ZRGlobalDeleteStructC(LOWORD(lParam));
        Ext().got.push_back(r);
        if (Ext().answer)
            PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd),
                        MAKELONG(FB_ACCEPTED, 0));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Routing, TheExternalClientIsTakenByItsRegistrationAndGetsEveryAlarm) {
    Setting("ExtAlarmClient", "DDECommMode", "2");
    Start();
    Ext() = ExtClient{};
    WNDCLASS wc{};
    wc.lpfnWndProc = ExtProc;
    wc.lpszClassName = "ExtClientStandIn";
    RegisterClass(&wc);
    Ext().window = CreateWindowEx(0, "ExtClientStandIn", "Client", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    // The low word names the server that is looked for, the high word the topic. The wrong name
    // tried below differs in the low word.
    const LPARAM initiate = MAKELONG(RegisterWindowMessage("ext_alarm_server"), RegisterWindowMessage("ZRM_ALARM"));
    auto find = [&](LPARAM lParam) {
        // The find is sent, but the acknowledgement may be posted, so messages are served for a
        // moment before acked is looked at.
        SendMessage(Main(), WM_SVC_FIND, reinterpret_cast<WPARAM>(Ext().window), lParam);
        Serve(100);
    };
    // Not registered as a running program: not taken.
    find(initiate);
    EXPECT_FALSE(Ext().acked);
    // The running-program row is what changes between the first find and the last; the message is
    // the same.
    ASSERT_EQ(ZRInsertApplHandle("EXTCLNT", Ext().window, 1, "client"), 0);
    // Another application's name: ignored.
    find(MAKELONG(RegisterWindowMessage("OTHER_SERVER"), 0));
    EXPECT_FALSE(Ext().acked);
    find(initiate);
    ASSERT_TRUE(Ext().acked);
    EXPECT_EQ(ExternalClientWindow(), Ext().window);
    EXPECT_EQ(Count("EVENTLOG", "szEventTxt LIKE 'An external Alarm handling programme has connected%'"), 1);

    Post(Alarm(1, 5, 7, 1, 2));
    ASSERT_TRUE(WaitFor([] { return Ext().got.size() == 1; }));
    // The plus turns the small field into an int, so that a failure prints it as a number and not
    // as a character.
    EXPECT_EQ(+Ext().got[0].APrio, 3);
    EXPECT_EQ(+Ext().got[0].system, 0);
    EXPECT_STREQ(Ext().got[0].us.szAlarmTxt, "High temperature");
    // A system event goes to the client in the same record type as an alarm, marked by system = 1.
    StoreReport("12", "Disk low");
    ASSERT_TRUE(WaitFor([] { return Ext().got.size() == 2; }));
    EXPECT_EQ(+Ext().got[1].APrio, 1);
    EXPECT_EQ(+Ext().got[1].system, 1);

    // Unanswered: reported once, after the second check.
    Ext().answer = false;
    Post(Alarm(1, 5, 8, 1, 2));
    ASSERT_TRUE(WaitFor([] { return Ext().got.size() == 3; }));
    // Called by hand in place of the periodic check. The first call finds the answer missing but
    // reports nothing, the second reports, the third adds no further report.
    CheckExternalAck();
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE 'The external Alarm handling programme does not respond%'"), 0);
    CheckExternalAck();
    CheckExternalAck();
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE 'The external Alarm handling programme does not respond%'"), 1);
    // A closed client is reported once as a delivery failure.
    DestroyWindow(Ext().window);
    Post(Alarm(1, 5, 9, 1, 2));
    Post(Alarm(1, 5, 10, 1, 2));
    // The alarms numbered 7 to 10 are all stored, with or without a client; the system event is
    // kept in another table. Two failed deliveries then give one report.
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST") == 4; }));
    Serve(200);
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE 'ZRM can not deliver alarms%'"), 1);
}

}  // namespace

namespace {

// The first half moves a row on to its alternative when the primary refuses, the second sends two
// rows to one station under a single hold.
TEST_F(Routing, AFailedPrimaryGoesToTheAlternativeAndOneStationTakesTwoRowsOnOneHold) {
    St().refusing.insert(3 * 128 + 7);
    ARUTEDEF s = Schedule();
    s.saPrimaryDest_byNetAdr = 3;
    s.saPrimaryDest_byBusAdr = 7;
    s.fPrimaryChoice = 2;
    s.saAlternateDest_byNetAdr = 2;
    s.saAlternateDest_byBusAdr = 5;
    s.fAlternateChoice = 2;
    AddSchedule(s);
    Start();
    Post(Alarm(1, 5, 7, 1, 2));
    ASSERT_TRUE(WaitRows("ARUTEBUF", 1));
    AllDue();
    ASSERT_TRUE(Route([] { return !Rt().busy && !Telegrams(RT_ALARM).empty(); }));
    // The alternative next, at its own stored time; no pass counted yet.
    auto rows = db().rows("SELECT iActRouteTabIdx, iNoOfEntries, TimeToSend = struct_RouteTab1_dtTimeToSend FROM ARUTEBUF");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "0");
    EXPECT_EQ(rows[0][2], "1");
    // Moves the row's own time a day back and leaves the times stored for its destinations alone.
    // AllDue would also rewrite the primary's, although the row is now at the alternative.
    ASSERT_TRUE(db().exec("UPDATE ARUTEBUF SET TimeToSend = " + WallNow(-86400)));
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }));
    EXPECT_TRUE(Contains(Events(), "Alarm sent to 002:005 (Alternative)"));

    // Two rows for the one station: one hold, both telegrams, one release.
    St() = Stations{};
    ARUTEBUF r{};
    for (int i = 0; i < 2; ++i) {
        AddSecondsText(r.TimeToSend, -10 + i);
        std::memcpy(r.struct_RouteTab0.dtTimeToSend, r.TimeToSend, 20);
        r.iARouteGroup = 3;
        r.saSysAdr_byNetAdr = 1;
        // Alarms of two different points, 1:10 and 1:11, for the same station 2:5.
        r.saSysAdr_byBusAdr = static_cast<uint8_t>(10 + i);
        r.byAlarmStat = 1;
        r.struct_RouteTab0.saDestAdr_byNetAdr = 2;
        r.struct_RouteTab0.saDestAdr_byBusAdr = 5;
        r.struct_RouteTab0.fAlmFrm = 2;
        std::strcpy(r.szAlarmTxt, "Copy");
        ASSERT_EQ(DbInsertC("ARUTEBUF", 0, &r, sizeof r), 0);
    }
    // Asks the router to start at once, as both rows are already due. Served one by one with a
    // hold of their own, they would give 2 holds and 2 releases instead of 1 and 1.
    PostMessage(Ar().routerWindow, AR_INTERNAL, 0, MAKELONG(0, AR_ROUTE));
    ASSERT_TRUE(Route([&] { return Count("ARUTEBUF") == 0 && !Rt().busy; }));
    EXPECT_EQ(St().holds, 1) << Codes();
    EXPECT_EQ(St().releases, 1);
    int telegrams = 0;
    for (auto& [c, b] : St().got) telegrams += c == RT_ALARM;
    EXPECT_EQ(telegrams, 2);
}

}  // namespace
