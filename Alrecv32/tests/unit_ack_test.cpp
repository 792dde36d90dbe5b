// System-manager alarms reached over IP: the acceptance in the dialog is
// acknowledged on the unit (the system-manager stand-in), and an
// auto-accepting schedule acknowledges at arrival; a unit that cannot be
// reached leaves the alarm unaccepted and counted.
#include "ReceiverFixture.h"
#include "VNETCNF.h"
#include "zrtest/unit_peer.h"

#include <zrplatform/dialog_driver.h>

namespace {

using artest::Alarm;
using artest::Schedule;
using artest::WaitFor;

// One peer serves the whole suite, so its alarm lists outlive a single test; each test therefore
// calls peer_->set() before it posts anything.
class UnitAck : public artest::Receiver {
protected:
    // Hides the static function of the same name in the base class, so the base set-up must be
    // called by hand. The tear-down runs in the opposite order.
    static void SetUpTestSuite() {
        Receiver::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.2"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        Receiver::TearDownTestSuite();
    }
    // The unique number and host given here must also be given to SmAlarm, so that the alarm names
    // this unit. ASSERT_EQ leaves only this helper when the insert fails; the test itself runs on.
    void AddUnit(int64_t unique, const std::string& host, uint32_t va = 0x04081002) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = va;
        row.vn_MsgType = 37;
        std::snprintf(row.ro_szNo, sizeof row.ro_szNo, "%s", host.c_str());
        const char16_t dest[] = u"operator";
        std::memcpy(row.ro_sid_szDestName, dest, sizeof dest);
        row.ro_sid_u_uPW = 4711;
        row.tUnique = unique;
        const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x01, 0x44, 0x55};
        std::memcpy(row.byMAC, mac, 6);
        row.VersionInfo = 1;  // the kind of authorisation: the number
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    // `ref` is the alarm's number in the peer's lists and is stored as text in szFill. The modulo
    // keeps the numeric form within a byte: "117" gives 117.
    alrecv::AlarmRecord SmAlarm(const char* ref, const std::string& host, int64_t unique) {
        alrecv::AlarmRecord r = Alarm(4, 2, static_cast<uint8_t>(std::atoi(ref) % 200), 1, 1);
        r.uVirAddr = 0x04081002;
        r.byDeviceType = alrecv::kKindSystemManager;
        std::snprintf(r.szFill, sizeof r.szFill, "%s", ref);
        std::snprintf(r.ipAddr, sizeof r.ipAddr, "%s", host.c_str());
        r.tUnique = unique;
        r.ActiveState = 1;
        r.ActionCode = 1;
        return r;
    }
    static zrtest::UnitPeer* peer_;
};
zrtest::UnitPeer* UnitAck::peer_ = nullptr;

TEST_F(UnitAck, TheAcceptedAlarmIsAcknowledgedOnTheUnit) {
    // Two alarms are active but only 117 is posted, so 118 shows that the acknowledgement touches
    // no other alarm.
    peer_->set("alarms_active=117,118&alarms_acked=&alarms_cleared=");
    AddUnit(5001, peer_->host());
    SignOn("OPR");
    Start();
    Post(SmAlarm("117", peer_->host(), 5001));
    ASSERT_TRUE(WaitFor([&] { return DlgWindowOfTemplateOpen(IDD_ALARM); }));
    EXPECT_EQ(Ar().unaccepted, 1);
    HWND dlg = DlgWindowOfTemplate(IDD_ALARM);
    // The accepting button has id 2, the value Windows also uses for IDCANCEL. The row changes
    // some time after the click, hence the wait that follows.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 2)));
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", "AckState = 1") == 1; }, 20000)) << peer_->alarms();
    EXPECT_EQ(peer_->alarms(), "117=acked\n118=active\n");
    auto rows = db().rows("SELECT BrugInit, ActiveState, ClearState FROM ALARLIST");
    EXPECT_EQ(rows[0], (std::vector<std::string>{"OPR", "1", "0"}));
    EXPECT_EQ(Ar().unaccepted, 0);
}

TEST_F(UnitAck, AnAutoAcceptingScheduleAcknowledgesAtArrivalUnlessTheUnitCannotBeReached) {
    peer_->set("alarms_active=117,118&alarms_acked=&alarms_cleared=");
    AddUnit(5001, peer_->host());
    AddUnit(5002, "127.0.0.9:1", 0x04081003);  // nobody answers there
    ARUTEDEF s = Schedule();
    s.bAutoAcce = 1;
    // Nobody signs on in this test, so an acceptance can only come from the schedule.
    std::strcpy(s.szRoutingActionSC, "01");
    AddSchedule(s);
    Start();
    Post(SmAlarm("118", peer_->host(), 5001));
    Post(SmAlarm("119", "127.0.0.9:1", 5002));
    ASSERT_TRUE(WaitRows("ALARLIST", 2, 60000));
    // Sorting by szFill fixes which row is which, whatever order the two alarms were stored in.
    auto rows = db().rows("SELECT szFill, AckState, BrugInit FROM ALARLIST ORDER BY szFill");
    // Twenty-four asterisks take the place of the initials when the schedule accepted the alarm;
    // the unreachable unit's row keeps them empty.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"118", "1", std::string(24, '*')}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"119", "0", ""}));
    EXPECT_EQ(peer_->alarms(), "117=active\n118=acked\n");
    EXPECT_EQ(Ar().unaccepted, 1);
}

// A cancelled alarm whose active alarm still waits asks first: Cancel
// leaves both, Accept Both acknowledges the active one and clears the
// cancelled one on the unit.
TEST_F(UnitAck, ACancelledAlarmWithAWaitingActiveOneAsksFirst) {
    peer_->set("alarms_active=120&alarms_acked=&alarms_cleared=");
    AddUnit(5001, peer_->host());
    SignOn("OPR");
    Start();
    alrecv::AlarmRecord active = SmAlarm("120", peer_->host(), 5001);
    // A copy keeps the same unit and reference, so both records speak of alarm 120 and differ only
    // in state and time.
    alrecv::AlarmRecord cancelled = active;
    cancelled.byAlarmStat = 0;
    cancelled.ActiveState = 0;
    std::memcpy(cancelled.dtAOpsTid, "2026-12-24 10:20:00", 19);
    Post(active);
    Post(cancelled);
    // Waiting for the dialog alone is not enough: the click must meet the cancelled alarm, or no
    // question would be asked.
    ASSERT_TRUE(WaitFor([&] { return DlgWindowOfTemplateOpen(IDD_ALARM) && Ar().shown.byAlarmStat == 0; }));
    // The order matters: 1001 leaves both alarms waiting, so 1003 can start from the same state
    // and finish them.
    for (int answer : {1001, 1003}) {
        std::string text;
        // Must exist before the click, because it answers the question that the click brings up.
        zrm::driver::OnDialog ask(IDD_ACCEPT_BOTH, [&](const zrm::driver::OpenedDialog& d) {
            char buf[400] = {};
            GetDlgItemText(d.dialog, 100, buf, sizeof buf);
            text = buf;
            zrm::driver::click(d.dialog, answer);
        });
        HWND dlg = DlgWindowOfTemplate(IDD_ALARM);
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 2)));
        ASSERT_TRUE(WaitFor([&] { return ask.count() == 1; }));
        EXPECT_NE(text.find("must be accepted before accepting cancelled alarm!"), std::string::npos) << text;
        EXPECT_NE(text.find("2026.12.24"), std::string::npos) << text;
        if (answer == 1001) {
            // Gives the program time to act wrongly before the checks that nothing has changed.
            artest::Serve(200);
            EXPECT_EQ(Count("ALARLIST", "dtAKvitTid = '0000-00-00 00:00:00'"), 2);
            EXPECT_EQ(peer_->alarms(), "120=active\n");
            ASSERT_TRUE(WaitFor([&] { return DlgWindowOfTemplateOpen(IDD_ALARM); }));
        }
    }
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", "dtAKvitTid = '0000-00-00 00:00:00'") == 0; }, 20000));
    EXPECT_EQ(peer_->alarms(), "120=cleared\n");
    EXPECT_EQ(Ar().unaccepted, 0);
}

}  // namespace
