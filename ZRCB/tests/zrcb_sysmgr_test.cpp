// The parameter view of units behind system managers against the
// system-manager stand-in: the worker reading every cycle inside the shared
// mutex, a set point changed there, the view closed while a read is under
// way, the active alarms of a type-36 unit.
#include "LogCollection.h"
#include "VNETCNF.h"
#include "SmStandIn.h"
#include "ZrcbProgramTest.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace zrcbtest;

constexpr uint32_t kVirAddr = 0x04081002;

class ZrcbSystemManager : public ZrcbProgram {
protected:
    static void SetUpTestSuite() {
        ZrcbProgram::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.12"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        ZrcbProgram::TearDownTestSuite();
    }
    void SetUp() override {
        ZrcbProgram::SetUp();
        Tesk("[Install]\r\nDefaultDir=" + program_file("") + "\r\n[ZRCCtrl]\r\nDeviceType=1\r\n");
        // The pause between read cycles is a global; TearDown restores 9000 after each test.
        g_SmPauseMs = 100;
        boxes_.clear();
    }
    void TearDown() override {
        g_SmPauseMs = 9000;
        ZrcbProgram::TearDown();
    }
    // A unit of the type behind the stand-in, with its connection row.
    void SmUnit(int16_t type) {
        Unit("012:002", type, "Store 12", "DES-SM", "00", "000", kVirAddr);
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = kVirAddr;
        row.vn_MsgType = 37;
        // The row is zeroed and one byte is left out of the copy, so the host name stays
        // terminated even if it fills the field.
        std::strncpy(row.ro_szNo, peer_->host().c_str(), sizeof row.ro_szNo - 1);
        const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x01, 0x02, 0x03};
        std::memcpy(row.byMAC, mac, 6);
        row.byMCBVersNo = 16;
        row.wNetCnfCheckSum = 3;
        row.ro_sid_u_uPW = 4711;
        row.VersionInfo = 1;
        // The account fields hold 16-bit characters, so the letters are widened one at a time; the
        // zeroed rest of the field ends the text. The write request is later expected to carry
        // this name and the number 4711.
        for (size_t i = 0; i < 7; ++i) row.ro_sid_szDestName[i] = static_cast<char16_t>("manager"[i]);
        for (size_t i = 0; i < 6; ++i) row.ro_szRNN[i] = static_cast<char16_t>("secret"[i]);
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
        CurrentUnit("DES-SM");
        // The views work on g_Unit, so type and address are set there too, to agree with the rows
        // just stored.
        g_Unit.iUSType = type;
        g_Unit.uVirAddr = kVirAddr;
    }
    void AlarmGroupOfATypeThirtySixUnit() {
        SmUnit(36);
        ZRCDES head = SmRow(0, 1, 1, "Alarms");
        // The row in group 0 with parameter type 0 only heads the alarm group; it is no value to
        // be read.
        head.byParType = 0;
        Description(head);
        User(1, {});
        StartPeer();
    }
    // Block type and number are the point's cid and vid at the unit.
    static ZRCDES SmRow(int16_t grp, int16_t vid, int att, const char* name) {
        // Block type 0 and block number vid make cid 0 and that vid at the unit: SmRow(1, 41, ...)
        // is asked as cid 0, vid 41. A test for a type-37 unit that needs matching rows has to
        // overwrite iUSType.
        ZRCDES d = Row("DES-SM", grp, 0, vid, 1, 250, att, name, "Service");
        d.Min.flVal = -50;
        d.Max.flVal = 50;
        d.iUSType = 36;
        return d;
    }
    size_t Requests(const char* action) const { return PeerRequests(*peer_, action); }
    static bool MutexFree() { return TrafficMutexFree(); }
    static zrtest::UnitPeer* peer_;
};
zrtest::UnitPeer* ZrcbSystemManager::peer_ = nullptr;

TEST_F(ZrcbSystemManager, ValuesAreReadEveryCycleUnderTheMutexAndASetPointIsChangedThere) {
    SmUnit(36);
    ZRCDES setPoint = SmRow(1, 41, 1, "Set point");
    setPoint.fDec = 0;  // a real without decimals of its own: one decimal at a system manager
    Description(setPoint);
    Description(SmRow(1, 99, 0, "Probe"));  // the unit has no value for it
    User(1, {});
    StartPeer();
    std::vector<std::string> held, first, changed, shown;
    HANDLE m = nullptr;
    size_t readsBefore = 0, readsLater = 0;
    int passesBeforeChange = 0;
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        EXPECT_FALSE(ValueWorkerRunning());  // nothing is read while the unit is written to
        auto text = [&](int id) {
            char b[32] = {};
            GetDlgItemText(d.dialog, id, b, sizeof b);
            return std::string(b);
        };
        shown = {text(IDC_NEWVALUE), text(IDC_MAXIMUM), text(IDC_MINIMUM)};
        // One line up adds a tenth, so -18.5 becomes -18.4; with whole steps the fourth text in
        // shown would differ.
        zrm::driver::scroll(GetDlgItem(d.dialog, IDC_SCROLL), SB_CTL, SB_LINEUP);
        shown.push_back(text(IDC_NEWVALUE));
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "20.5");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        HWND measurements = GetDlgItem(d.dialog, IDC_LIST), settings = GetDlgItem(d.dialog, IDC_LIST2);
        // Another program holds the unit traffic: nothing is read meanwhile.
        readsBefore = Requests("read_val");
        // The condition is never true, so this is a plain wait of 400 ms that keeps messages
        // flowing, long enough for several 100 ms cycles if the mutex did not hold them back.
        PumpUntil([] { return false; }, 400);
        held = Lines(settings);
        EXPECT_EQ(Requests("read_val"), readsBefore);
        // A mutex can be released only by the thread that owns it, so this callback has to run on
        // the thread that waited for it below.
        ReleaseMutex(m);
        // Stars are the sign of a probe without a value, so they show that readings have arrived.
        // On a timeout the view is cancelled, or OpenGroups would never return.
        if (!PumpUntil([&] { return Lines(measurements)[0].find('*') != std::string::npos; }, 10000)) {
            ADD_FAILURE() << ValueWorkerRunning() << " " << ValueWorkerPasses() << " " << Requests("read_val") << " "
                          << Lines(measurements)[0] << " state " << g_View.state;
            zrm::driver::click(d.dialog, IDCANCEL);
            return;
        }
        first = Lines(settings);
        first.push_back(Lines(measurements)[0]);
        // Every cycle asks the unit again.
        const size_t reads = Requests("read_val");
        ASSERT_TRUE(PumpUntil([&] { return Requests("read_val") >= reads + 3; }, 10000));
        passesBeforeChange = ValueWorkerPasses();
        zrm::driver::choose(settings, 0);
        ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
        zrm::driver::click(d.dialog, IDOK);
        // Read again: the unit now answers the written value.
        ASSERT_TRUE(PumpUntil([&] { return ValueWorkerPasses() >= 2; }, 10000));
        // A finished pass does not tell which value is on the screen, so the new text itself is
        // awaited before the lines are copied.
        PumpUntil([&] { return Lines(settings)[0].find("20.5") != std::string::npos; }, 5000);
        changed = Lines(settings);
        readsLater = Requests("read_val");
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // The mutex is taken before the view opens, so the worker cannot slip in a first read. It is
    // created unowned and then waited for, because the initial-owner flag has no effect on a mutex
    // that already exists.
    m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    OpenGroups({0});
    CloseHandle(m);
    EXPECT_FALSE(ValueWorkerRunning());
    EXPECT_EQ(held, (std::vector<std::string>{"Set point                  "}));
    EXPECT_EQ(first, (std::vector<std::string>{"Set point                       -18.5",
                                               "Probe                           *****"}));
    EXPECT_GE(passesBeforeChange, 3);
    // One decimal, and the scroll bar steps by a tenth.
    EXPECT_EQ(shown, (std::vector<std::string>{"-18.5", "50.0", "-50.0", "-18.4"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"Set point                        20.5"}));
    EXPECT_GT(readsLater, readsBefore);
    // The write named the point and carried the account of the unit's row.
    std::string write;
    // The last matching request wins; without one, write stays empty and both searches below fail.
    for (const std::string& r : peer_->requests())
        if (r.find("write_val") != std::string::npos) write = r;
    // Node type 16 and node 3 equal byMCBVersNo and wNetCnfCheckSum of the connection row, and the
    // typed 20.5 goes out with six decimals. The two blanks before node belong to the expected
    // text.
    EXPECT_NE(write.find(R"(nodetype="16"  node="3" cid="0" vid="41" set="20.500000")"), std::string::npos) << write;
    EXPECT_NE(write.find(R"(auth="4711" acct="manager")"), std::string::npos) << write;
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

TEST_F(ZrcbSystemManager, AViewClosedDuringAReadEndsWithItsWorkerAndLeavesTheMutexFree) {
    SmUnit(36);
    Description(SmRow(1, 42, 0, "Suction"));
    User(1, {});
    StartPeer();
    bool inRead = false;
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([] { return ValueWorkerPasses() >= 1; }, 10000));
        peer_->faults("slow,slow,slow");  // each reply takes more than a second
        // Both conditions are needed: the mutex alone could be taken without a read being in
        // progress. Only then does the cancel hit a worker waiting for a slow reply.
        inRead = PumpUntil([] { return ValueWorkerInRead() && !MutexFree(); }, 10000);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_TRUE(inRead);
    EXPECT_FALSE(ValueWorkerRunning());
    EXPECT_TRUE(MutexFree());
    // The peer outlives this test, so its normal replies are restored for the next one.
    peer_->faults("ok,ok,ok");
}

TEST_F(ZrcbSystemManager, AGroupWithoutAReaderEndsTheView) {
    // No handler is registered for the view, so nothing clicks it shut: the test gets past
    // OpenGroups only if the view ends itself.
    SmUnit(37);
    Description(SmRow(8, 1, 0, "Other"));
    User(1, {});
    StartPeer();
    // The view opens, tells and ends by itself.
    OpenGroups({0});
    EXPECT_FALSE(ValueWorkerRunning());
    EXPECT_EQ(boxes_, std::vector<std::string>{"Communication error"});
}

TEST_F(ZrcbSystemManager, TheAlarmGroupListsTheActiveAlarmsOfTheUnit) {
    AlarmGroupOfATypeThirtySixUnit();
    std::vector<std::string> lines;
    // Both flags start at the failing value, so a view that never opens cannot pass.
    bool reset = false, workerRan = true;
    zrm::driver::OnDialog view(IDD_ALARMVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST2);
        PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 1; }, 10000);
        lines = Lines(list);
        char text[32] = {};
        GetDlgItemText(d.dialog, IDOK, text, sizeof text);
        reset = std::string(text) == "&Acknowledge";
        // Sampled while the view is still open, since after its end no worker would be running in
        // either case.
        workerRan = ValueWorkerRunning();
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_EQ(lines, (std::vector<std::string>{"Door                                   1    ,31,1"}));
    EXPECT_TRUE(reset);
    EXPECT_FALSE(workerRan);  // the alarm group of a type-36 unit reads no values
}

TEST_F(ZrcbSystemManager, AcknowledgeInTheAlarmGroupAcknowledgesTheAlarmAtTheUnit) {
    AlarmGroupOfATypeThirtySixUnit();
    // Alarm 32 is active as well and must stay so; it shows that the acknowledgement reaches the
    // chosen alarm alone.
    peer_->set("alarms_active=31,32&alarms_acked=&alarms_cleared=");
    bool enabled = false;
    zrm::driver::OnDialog view(IDD_ALARMVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST2);
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) == 1; }, 10000));
        zrm::driver::choose(list, 0);
        enabled = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        zrm::driver::click(d.dialog, IDOK);
        // Waits for the state at the unit, not for the click, so that closing the view does not
        // overtake the request.
        PumpUntil([] { return peer_->alarms().find("31=acked") != std::string::npos; }, 10000);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    EXPECT_TRUE(enabled);
    EXPECT_EQ(peer_->alarms(), "31=acked\n32=active\n");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");  // an acknowledgement is no change
}

// The monitors (group 5) of a system manager of version 9 stand in the order
// of their byReserved_0; a monitor without a value ("*****") cannot be changed.
TEST_F(ZrcbSystemManager, MonitorsOfAVersionNineManagerAreOrderedAndOneWithoutValueCannotBeChanged) {
    SmUnit(37);
    ASSERT_TRUE(db().exec("UPDATE NETCNF SET byMCBVersNo = 9"));
    // The current unit was loaded before the UPDATE, so its copy needs the same version.
    g_Unit.byMCBVersNo = 9;
    const char* names[] = {"Monitor A", "Monitor B", "Monitor C"};
    for (int i = 0; i < 3; ++i) {
        ZRCDES d = SmRow(5, static_cast<int16_t>(i + 1), 1, names[i]);
        Put(d.szGrpText, "Monitors");
        d.iUSType = 37;
        // Monitors A, B and C with keys 1, 2 and 3 get 3, 2 and 1 here, so sorting by this byte
        // gives C, B, A, while sorting by key would give A, B, C.
        d.byReserved[0] = static_cast<uint8_t>(3 - i);  // the reverse of the key order
        Description(d);
    }
    User(1, {});
    StartPeer();
    std::vector<std::string> order;
    bool withoutValue = true, withValue = false;
    // Holding the mutex keeps real readings from overwriting the values delivered by hand below.
    HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the unit is not read meanwhile
    zrm::driver::OnDialog view(IDD_PARAMVIEW, [&](const OpenedDialog& d) {
        HWND settings = GetDlgItem(d.dialog, IDC_LIST2);
        order = Lines(settings);
        Deliver(d.dialog, 0, 3, 1, "*****");
        Deliver(d.dialog, 0, 2, 1, "    5.0");
        PumpUntil([&] {
            const auto l = Lines(settings);
            return l.size() == 3 && l[0].find("*****") != std::string::npos && l[1].find("5.0") != std::string::npos;
        }, 5000);
        auto lineWith = [&](const char* text) {
            const auto l = Lines(settings);
            for (size_t i = 0; i < l.size(); ++i)
                if (l[i].find(text) != std::string::npos) return static_cast<int>(i);
            return -1;
        };
        zrm::driver::choose(settings, lineWith("*****"));
        withoutValue = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        zrm::driver::choose(settings, lineWith("5.0"));
        withValue = IsWindowEnabled(GetDlgItem(d.dialog, IDOK));
        // Given back before the cancel, so that a worker waiting for the mutex is not held up
        // while the view ends.
        ReleaseMutex(m);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    OpenGroups({0});
    CloseHandle(m);
    EXPECT_EQ(order, (std::vector<std::string>{"Monitor C                  ", "Monitor B                  ",
                                               "Monitor A                  "}));
    EXPECT_FALSE(withoutValue);
    EXPECT_TRUE(withValue);
    EXPECT_FALSE(ValueWorkerRunning());
}

}  // namespace
