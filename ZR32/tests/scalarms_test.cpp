// System-manager alarms: pushed alarms of units reaching an alarm-receiver
// stand-in window through the ports that the units' rows name, the upload,
// acknowledgement and clearing of a unit's alarms against the unit
// stand-in, and alarm mail captured by a stand-in mail program.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CommTrace.h"
#include "SCAlarms.h"
#include "SCAlarmsInternal.h"
#include "SCLinkState.h"
#include "UnitLink/UnitLink.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"
#include "zrtest/push_client.h"
#include "zrtest/unit_peer.h"
#include "zrtest/run_net.h"

namespace {

using namespace std::chrono_literals;

// What the stand-in windows received.
struct Received {
    HWND window;
    UINT msg;
    LPARAM lParam;
    ZRSCAlarmRecord alarm;   // WM_ZRSC_ALARM
    ZrscAlarmRow row;        // WM_ZRSC_ALARM_ROW
    std::string text;        // WM_COPYDATA line, or the upload's end text
};
std::vector<Received> g_received;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Received r{hwnd, msg, lParam, {}, {}, {}};
    switch (msg) {
    case WM_ZRSC_ALARM:
        std::memcpy(&r.alarm, reinterpret_cast<void*>(lParam), sizeof r.alarm);
        FreeZR32Memory(reinterpret_cast<void*>(lParam));
        break;
    case WM_ZRSC_ALARM_ROW:
        std::memcpy(&r.row, reinterpret_cast<void*>(lParam), sizeof r.row);
        FreeZR32Memory(reinterpret_cast<void*>(lParam));
        break;
    case WM_ZRSC_UPLOAD_STEP:
        if (lParam) r.text = reinterpret_cast<const char*>(lParam);
        break;
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CommTraceRecord rec{};
        std::memcpy(&rec, cds->lpData, sizeof rec);
        EXPECT_EQ(rec.byChannel, 8);
        r.text = rec.szText;
        break;
    }
    case WM_ZRSC_UPLOAD_START:
    case WM_ZRSC_READ_FAILED:
        break;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    g_received.push_back(r);
    return TRUE;
}

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

std::vector<Received> To(HWND w, UINT msg) {
    Pump();
    std::vector<Received> out;
    for (const auto& r : g_received)
        if (r.window == w && r.msg == msg) out.push_back(r);
    return out;
}

// Pumps until what(received) holds or five seconds passed.
template <typename F>
bool PumpUntil(F what) {
    for (int i = 0; i < 500; ++i) {
        Pump();
        if (what()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Loopback addresses of this test process, apart from other processes'.
std::string Net(int second) { return zrtest::RunNet(second); }
std::string ListenAddress() { return Net(36) + ".1"; }
std::string Unit(int i) { return Net(37) + "." + std::to_string(i); }

bool Listening(int port) { return zrtest::PushClient(Unit(250), ListenAddress(), port).connected(); }
bool WaitListening(int port, bool listening) {
    for (int i = 0; i < 250; ++i) {
        if (Listening(port) == listening) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class ScAlarms : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ASSERT_EQ(ZRServerInit(), 0);
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        WritePrivateProfileString("UnitLink", "AlarmListenAddress", ListenAddress().c_str(), TeskIniFile());
        // The storm's units are no rows of the unit table: their network is allowed.
        WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", (Net(37) + ".96/27").c_str(), TeskIniFile());
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
        zr32::sclink::State() = zr32::sclink::LinkState{};
        g_received.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = StandInProc;
        wc.lpszClassName = "ScAlarmStandIn";
        RegisterClass(&wc);
        receiver_ = Window("Alrecv32");
        trace_ = Window("Commspy32");
        ASSERT_EQ(ZRInsertApplHandle("COMMSPY32", trace_, 1, "trace"), 0);
    }
    void TearDown() override {
        Pump();
        for (HWND w : {receiver_, trace_}) DestroyWindow(w);
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    static HWND Window(const char* title) {
        return CreateWindowEx(0, "ScAlarmStandIn", title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    }
    void AddUnit(uint32_t va, const std::string& host, const char* reserved) {
        VNETCNF row{};
        row.vn_u_vna_uVirAddr = va;
        row.vn_MsgType = 37;
        row.ro_byCh = 8;
        std::strncpy(row.ro_szNo, host.c_str(), sizeof row.ro_szNo - 1);
        std::strncpy(reinterpret_cast<char*>(row.Reserved), reserved, sizeof row.Reserved - 1);
        row.tUnique = 1000 + va;
        ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    }
    std::vector<std::string> TraceLines() {
        std::vector<std::string> out;
        for (const auto& r : To(trace_, WM_COPYDATA)) out.push_back(r.text);
        return out;
    }
    // One alarm pushed from unit on its own thread while this thread serves
    // the windows (the trace lines are sent to them); the receipt.
    static std::string Push(const std::string& unit, int port, const std::string& document) {
        std::string receipt;
        std::atomic<bool> done{false};
        std::thread client([&] {
            zrtest::PushClient c(unit, ListenAddress(), port);
            if (c.connected() && c.Send(document)) receipt = c.Receipt();
            c.Close();
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        client.join();
        return receipt;
    }
    HWND receiver_ = nullptr, trace_ = nullptr;
};

// Two free ports in a row on the listen address, apart from 3001.
int FreePortPair() {
    for (int base = 20000 + (getpid() % 400) * 50;; base += 2) {
        if (!Listening(base) && !Listening(base + 1)) return base;
    }
}

TEST_F(ScAlarms, PushedAlarmsOfUnitsOnTheirOwnPortsReachTheReceiver) {
    const int portA = FreePortPair(), portB = portA + 1;
    const std::string a = Unit(1), b = Unit(2);
    AddUnit(0x04081001, a, std::to_string(portA).c_str());
    AddUnit(0x04081002, b, (std::to_string(portB) + " (alarms)").c_str());
    AddUnit(0x04081003, Unit(3), std::to_string(portA).c_str());  // the same port: opened once
    AddUnit(0x04081004, Unit(4), "3001");                         // the fixed port: nothing new
    AddUnit(0x04081005, Unit(5), "port 12");                      // no number: skipped
    AddUnit(0x04081006, Unit(6), "");

    EXPECT_EQ(ZRSCAlarmUpLoadFromAlrecv(receiver_), 9);
    ASSERT_TRUE(WaitListening(ZRSC_ALARM_PORT, true));
    ASSERT_TRUE(WaitListening(portA, true));
    ASSERT_TRUE(WaitListening(portB, true));
    EXPECT_FALSE(Listening(12));
    // A second call (a port inserted) opens nothing twice and keeps every port.
    EXPECT_EQ(ZRSCAlarmUpLoadFromAlrecv(receiver_), 9);
    EXPECT_TRUE(Listening(portA));

    // An inactive alarm with a degree sign in its value (two UTF-8 bytes in
    // a document declared Latin-1, which the unit link decodes) and a lone
    // 0xC2 in its setting, every text at the most the unit sends, and an
    // end time by the routing action.
    const std::string documentB =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
        zrtest::AlarmDocument({{"ref", "22"},
                               {"storeName", std::string(40, 's')},
                               {"unitNumber", "3"},
                               {"unitName", "Unit B"},
                               {"deviceName", "Case 2"},
                               {"nodetype", "16"},
                               {"addr", "7-4"},
                               {"name", std::string(60, 'n')},
                               {"value", "-18.5\xC2\xB0"},
                               {"setting", "\xC2" "C \xC2"},
                               {"epoch", "1262304000"},
                               {"epoch_acked", "1262307600"},
                               {"epoch_inactive", "1262311200"},
                               {"routingAction", "10"},
                               {"ipAddr", b},
                               {"active_state", "0"},
                               {"acked_state", "1"},
                               {"ackUserAcct", "Auto"},
                               {"name_id", "77"}});
    EXPECT_EQ(Push(a, portA, zrtest::UnitAlarm(a, 11, "High Temp")), zrtest::ReceiptFor(11));
    EXPECT_EQ(Push(b, portB, documentB), zrtest::ReceiptFor(22));
    ASSERT_TRUE(PumpUntil([&] { return To(receiver_, WM_ZRSC_ALARM).size() == 2; }));
    auto alarms = To(receiver_, WM_ZRSC_ALARM);
    std::sort(alarms.begin(), alarms.end(), [](const Received& x, const Received& y) { return x.alarm.ref < y.alarm.ref; });
    const ZRSCAlarmRecord& ra = alarms[0].alarm;
    EXPECT_EQ(ra.ref, 11);
    EXPECT_STREQ(ra.name, "High Temp");
    EXPECT_STREQ(ra.storeName, "Store 12");
    EXPECT_STREQ(ra.deviceName, "Case 1");
    EXPECT_EQ(+ra.nodetype, 16);
    EXPECT_EQ(ra.addr, 3);
    EXPECT_STREQ(ra.addr_text, "3-12");
    EXPECT_STREQ(ra.ipAddr, a.c_str());
    EXPECT_EQ(ra.standing, 1);
    EXPECT_EQ(+ra.epoch, 1262304000);
    EXPECT_EQ(ra.acknowledgement_no, 0);
    // 2010-01-01 00:00:00 UTC, at the digits' positions.
    EXPECT_STREQ(ra.alarmTime.year, "2010");
    EXPECT_STREQ(ra.alarmTime.month, "01");
    EXPECT_STREQ(ra.alarmTime.hour, "00");
    EXPECT_EQ(ra.epoch_text2.year[0], 0);  // active: no second copy
    EXPECT_EQ(std::memcmp(ra.macAddr, "\x00\xD0\xEA\x12\x34\x56", 6), 0);

    const ZRSCAlarmRecord& rb = alarms[1].alarm;
    EXPECT_EQ(rb.ref, 22);
    EXPECT_EQ(rb.unitNumber, 3);
    EXPECT_STREQ(rb.unitName, "Unit B");
    EXPECT_EQ(rb.addr, 7);
    EXPECT_EQ(rb.standing, 0);
    EXPECT_STREQ(rb.value, "-18.5\xB0");
    EXPECT_STREQ(rb.setting, " C \xC2");  // the first 0xC2 only
    EXPECT_EQ(std::strlen(rb.storeName), sizeof rb.storeName - 1);
    EXPECT_EQ(std::strlen(rb.name), sizeof rb.name - 1);
    // Inactive: the inactive time at 304 (02:00); acknowledged with routing
    // action 10 and inactive after the acknowledgement: the end time too.
    EXPECT_STREQ(rb.alarmTime.hour, "02");
    EXPECT_STREQ(rb.endTime.hour, "02");
    EXPECT_STREQ(rb.epoch_acked_text.hour, "01");
    EXPECT_STREQ(rb.epoch_text2.year, "2010");
    EXPECT_STREQ(rb.ackUserAcct, "Auto");
    EXPECT_EQ(+rb.name_id, 77);

    // The connection and disconnection lines of both units.
    ASSERT_TRUE(PumpUntil([&] { return TraceLines().size() == 12; }));
    const auto lines = TraceLines();
    int connects = 0, disconnects = 0;
    for (size_t i = 0; i < lines.size(); i += 3) {
        EXPECT_EQ(lines[i], "======================================= ");
        if (lines[i + 1] == "Connection From : " + a + ": " + std::to_string(portA) ||
            lines[i + 1] == "Connection From : " + b + ": " + std::to_string(portB))
            ++connects;
        if (lines[i + 1] == "Disconnected From : " + a + ": " + std::to_string(portA) ||
            lines[i + 1] == "Disconnected From : " + b + ": " + std::to_string(portB))
            ++disconnects;
        EXPECT_TRUE(std::regex_match(lines[i + 2], std::regex(R"( \d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d )"))) << lines[i + 2];
    }
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 2);

    // Unit B removed from the units: its port closes, the others stay.
    ASSERT_TRUE(db().exec("DELETE FROM VNETCNF WHERE vn_u_vna_uVirAddr=" + std::to_string(0x04081002)));
    DeleteOldPorts(portB);
    EXPECT_TRUE(WaitListening(portB, false));
    EXPECT_TRUE(Listening(portA));
    DeleteOldPorts(ZRSC_ALARM_PORT);
    DeleteOldPorts(0);
    EXPECT_TRUE(Listening(ZRSC_ALARM_PORT));
    // A unit that names the port again opens it again.
    AddUnit(0x04081007, Unit(7), std::to_string(portB).c_str());
    EXPECT_EQ(ZRSCAlarmUpLoadFromAlrecv(receiver_), 9);
    EXPECT_TRUE(WaitListening(portB, true));

    // On the fixed port too.
    EXPECT_EQ(Push(Unit(4), ZRSC_ALARM_PORT, zrtest::UnitAlarm(Unit(4), 44)), zrtest::ReceiptFor(44));
    ASSERT_TRUE(PumpUntil([&] { return To(receiver_, WM_ZRSC_ALARM).size() == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return TraceLines().size() == 18; }));

    // Several units at once on two ports: every alarm arrives once.
    const auto units = zrtest::UnitAddresses(Net(37) + ".100", 6);
    zrtest::PushStormResult storm;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        storm = zrtest::PushStorm(units, ListenAddress(), {portA, ZRSC_ALARM_PORT}, 5);
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    pusher.join();
    EXPECT_TRUE(storm.errors.empty() || std::all_of(storm.errors.begin(), storm.errors.end(),
                                                    [](const std::string& e) { return e.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return To(receiver_, WM_ZRSC_ALARM).size() == 33; }));
    std::set<int> refs;
    for (const auto& r : To(receiver_, WM_ZRSC_ALARM)) refs.insert(r.alarm.ref);
    for (int ref = 1; ref <= 30; ++ref) EXPECT_TRUE(refs.count(ref)) << ref;
    ASSERT_TRUE(PumpUntil([&] { return TraceLines().size() == 18 + 6 * 6; }));

    FreeUnitLink();
    EXPECT_TRUE(WaitListening(ZRSC_ALARM_PORT, false));
    EXPECT_FALSE(Listening(portA));
    EXPECT_FALSE(Listening(portB));
}

TEST(ScAlarmRecord, EndTimeByAcknowledgementAndRoutingAction) {
    auto date = [](int hour) {
        DateTextBlock d{};
        std::snprintf(d.year, sizeof d.year, "2010");
        std::snprintf(d.hour, sizeof d.hour, "%02d", hour);
        return d;
    };
    struct Case {
        int acked, routing, inactive, acked_at;
        const char* endHour;
    };
    // cleared 3, acknowledged 1 (or its epoch), inactive 2 (or its epoch).
    const Case cases[] = {
        {1, 9, 200, 100, "02"},  {1, 11, 100, 200, "01"}, {1, 12, 100, 200, "02"}, {1, 14, 100, 200, "02"},
        {1, 8, 200, 100, "03"},  {0, 10, 200, 100, "03"}, {1, 15, 200, 100, "03"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.routing);
        ulk::AlarmDetailResponse a;
        a.epoch_acked_text = date(1);
        a.epoch_inactive_text = date(2);
        a.epoch_cleared_text = date(3);
        a.acked_state = static_cast<uint8_t>(k.acked);
        a.routingAction = k.routing;
        a.epoch_inactive = k.inactive;
        a.epoch_acked = k.acked_at;
        ZRSCAlarmRecord r;
        zr32::sclink::FillAlarmRecord(a, r);
        EXPECT_STREQ(r.endTime.hour, k.endHour);
    }
}

// ---- a unit's alarm list ----

class ScAlarmList : public ScAlarms {
public:
    static void SetUpTestSuite() {
        ScAlarms::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.2"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        ScAlarms::TearDownTestSuite();
    }

protected:
    std::string Host() const { return peer_->host(); }
    std::vector<std::string> Requests() const { return peer_->requests(); }
    static zrtest::UnitPeer* peer_;
};
zrtest::UnitPeer* ScAlarmList::peer_ = nullptr;

// A receiver stand-in window whose procedure acts on the upload's messages
// before the stand-in records them.
HWND UploadWindow(const char* className, WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    return CreateWindowEx(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
}

TEST_F(ScAlarmList, UploadAcknowledgeAndClearChangeTheUnitsList) {
    peer_->set("alarms_active=101,102&alarms_acked=90&alarms_cleared=");
    UploadDeviceAlarmsFromZRSC(receiver_, Host().c_str());
    EXPECT_EQ(To(receiver_, WM_ZRSC_UPLOAD_START).size(), 1u);
    auto rows = To(receiver_, WM_ZRSC_ALARM_ROW);
    ASSERT_EQ(rows.size(), 3u);
    // The acknowledged list first, then the active list.
    EXPECT_EQ(+rows[0].row.ref, 90);
    EXPECT_EQ(rows[0].row.list, 2);
    EXPECT_STREQ(rows[0].row.time, "2010-1-01 01:00");  // its acknowledgement time
    EXPECT_EQ(+rows[1].row.ref, 101);
    EXPECT_EQ(rows[1].row.list, 1);
    EXPECT_EQ(rows[1].row.addr, 3);
    EXPECT_STREQ(rows[1].row.time, "2010-1-01 01:41");
    EXPECT_STREQ(rows[1].row.device, "Case 101");
    EXPECT_STREQ(rows[1].row.name, "Alarm 101");
    EXPECT_EQ(+rows[2].row.ref, 102);
    auto steps = To(receiver_, WM_ZRSC_UPLOAD_STEP);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].lParam, 0);
    EXPECT_EQ(steps.back().text, "End Data");

    EXPECT_EQ(AcknowledgeAlarm(Host().c_str(), "operator", 3, 101, "pw"), 0);
    EXPECT_EQ(peer_->alarms(), "90=acked\n101=acked\n102=active\n");
    EXPECT_NE(Requests().back().find(R"(action="write_alarm_ack" auth="3" acct="operator")"), std::string::npos);
    EXPECT_EQ(ClearAlarm(Host().c_str(), "operator", 3, 90, "pw"), 0);
    EXPECT_EQ(peer_->alarms(), "90=cleared\n101=acked\n102=active\n");
    // An active alarm cannot be cleared; an acknowledged one can.
    EXPECT_EQ(ClearAlarm(Host().c_str(), "operator", 3, 102, "pw"), 6);
    const int ref = 102;
    EXPECT_EQ(SendAlarmsAcptAcknowledge(1, &ref, Host().c_str(), "operator", 4711, 1, "unused"), 0);
    EXPECT_NE(Requests().back().find(R"(auth="4711" acct="operator" user="operator" password="4711")"),
              std::string::npos);
    EXPECT_EQ(SendAlarmsAcptAcknowledge(0, &ref, Host().c_str(), "operator", 0, 2, "secret"), 0);
    EXPECT_NE(Requests().back().find(R"(password="secret")"), std::string::npos);
    EXPECT_EQ(peer_->alarms(), "90=cleared\n101=acked\n102=cleared\n");

    // Missing arguments: no traffic.
    const size_t before = Requests().size();
    EXPECT_EQ(AcknowledgeAlarm(Host().c_str(), "operator", 0, 101, "pw"), 2);
    EXPECT_EQ(ClearAlarm(nullptr, "operator", 3, 101, "pw"), 2);
    EXPECT_EQ(ClearAlarm(Host().c_str(), "", 3, 101, "pw"), 2);
    EXPECT_EQ(Requests().size(), before);
    // The unit refuses the user; the unit cannot be reached.
    peer_->faults("error:15");
    EXPECT_EQ(AcknowledgeAlarm(Host().c_str(), "operator", 3, 101, "pw"), 2);
    EXPECT_EQ(AcknowledgeAlarm("127.0.0.1:1", "operator", 3, 101, "pw"), 4);

    // The upload after the changes; all three lists with their times.
    g_received.clear();
    UploadDeviceAlarmsFromZRSC(receiver_, Host().c_str());
    rows = To(receiver_, WM_ZRSC_ALARM_ROW);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(+rows[0].row.ref, 101);
    EXPECT_EQ(rows[0].row.list, 2);
    EXPECT_EQ(rows[1].row.list, 0);
    EXPECT_STREQ(rows[1].row.time, "1990-1-01 00:00");  // no clearing time
}

TEST_F(ScAlarmList, UploadEndsAtAFailureAndAtTheStop) {
    peer_->set("alarms_active=&alarms_acked=&alarms_cleared=");
    UploadDeviceAlarmsFromZRSC(receiver_, Host().c_str());
    auto steps = To(receiver_, WM_ZRSC_UPLOAD_STEP);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "End Data");
    EXPECT_TRUE(To(receiver_, WM_ZRSC_ALARM_ROW).empty());

    // No unit: the error text alone.
    g_received.clear();
    UploadDeviceAlarmsFromZRSC(receiver_, "127.0.0.1:1");
    EXPECT_EQ(To(receiver_, WM_ZRSC_UPLOAD_START).size(), 1u);
    EXPECT_TRUE(To(receiver_, WM_ZRSC_ALARM_ROW).empty());
    steps = To(receiver_, WM_ZRSC_UPLOAD_STEP);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "Error");

    // Stopped from the window while the first row arrives: no further row,
    // no end text.
    g_received.clear();
    peer_->set("alarms_active=1,2,3");
    struct Stopper {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_ZRSC_ALARM_ROW) StopUploadingAlarms();
            return StandInProc(h, m, w, l);
        }
    };
    HWND stopper = UploadWindow("ScAlarmStopper", Stopper::Proc);
    UploadDeviceAlarmsFromZRSC(stopper, Host().c_str());
    EXPECT_EQ(To(stopper, WM_ZRSC_ALARM_ROW).size(), 1u);
    for (const auto& s : To(stopper, WM_ZRSC_UPLOAD_STEP)) EXPECT_TRUE(s.text.empty());
    DestroyWindow(stopper);
}

TEST_F(ScAlarmList, AUnitLostInTheMiddleOfAnUploadEndsItWithTheError) {
    // The unit goes silent while its first alarm arrives: the rows sent so far
    // stay, the upload ends with the error text and never with the end text.
    static zrtest::UnitPeer* lost = nullptr;
    zrtest::UnitPeer unit({"127.0.0.12"});
    lost = &unit;
    unit.set("alarms_active=7,8,9&alarms_acked=&alarms_cleared=");
    struct Dropper {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_ZRSC_ALARM_ROW && lost) {
                lost->set("down=1");
                lost = nullptr;
            }
            return StandInProc(h, m, w, l);
        }
    };
    HWND window = UploadWindow("ScAlarmDropper", Dropper::Proc);
    UploadDeviceAlarmsFromZRSC(window, unit.host().c_str());
    auto rows = To(window, WM_ZRSC_ALARM_ROW);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(+rows[0].row.ref, 7);
    auto steps = To(window, WM_ZRSC_UPLOAD_STEP);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].text.empty());
    EXPECT_EQ(steps[1].text, "Error");
    DestroyWindow(window);
}

TEST_F(ScAlarmList, ActiveAlarmsStayInsideTheCallersRows) {
    peer_->set("device_alarms=40");
    std::vector<char> rows(32 * ZRSC_ACTIVE_ROW + 64, '#');
    EXPECT_EQ(GetActiveAlarms(receiver_, Host().c_str(), 16, 3, 0, 0, 0, rows.data(), 32), 40);
    EXPECT_STREQ(rows.data(), "1000,Alarm 0,1");
    EXPECT_STREQ(rows.data() + 31 * ZRSC_ACTIVE_ROW, "1031,Alarm 31,1");
    for (size_t i = 32 * ZRSC_ACTIVE_ROW; i < rows.size(); ++i) ASSERT_EQ(rows[i], '#') << i;
    EXPECT_NE(Requests().back().find(R"(action="read_device_alarms")"), std::string::npos);

    // From row 5 on: rows 5 and 6 of two alarms; a long name is cut.
    peer_->set("device_alarms=2");
    std::vector<char> few(10 * ZRSC_ACTIVE_ROW, 0);
    EXPECT_EQ(GetActiveAlarms(receiver_, Host().c_str(), 16, 3, 0, 0, 5, few.data(), 10), 7);
    EXPECT_STREQ(few.data() + 5 * ZRSC_ACTIVE_ROW, "1000,Alarm 0,1");
    EXPECT_STREQ(few.data() + 6 * ZRSC_ACTIVE_ROW, "1001,Alarm 1,1");
    EXPECT_EQ(few[4 * ZRSC_ACTIVE_ROW], 0);

    // No answer: the window hears of it and nothing is written.
    EXPECT_EQ(GetActiveAlarms(receiver_, "127.0.0.1:1", 16, 3, 0, 0, 2, few.data(), 10), 2);
    auto failed = To(receiver_, WM_ZRSC_READ_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].lParam, ZRSC_READ_FAILED_CODE);
}

// ---- alarm mail ----

class ScAlarmMail : public ScAlarms {
protected:
    void SetUp() override {
        ScAlarms::SetUp();
        dir_ = session().program_dir() + "/mail";
        mkdir(dir_.c_str(), 0700);
        const std::string script = dir_ + "/sendmail";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << dir_ << "/args'\ncat > '" << dir_
                              << "/message'\n";
        chmod(script.c_str(), 0700);
        WritePrivateProfileString("COMM", "SendmailPath", script.c_str(), TeskIniFile());
    }
    std::string Captured(const char* name) const {
        std::ifstream f(dir_ + "/" + name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static MailRequestRecord Request(const char* to, const char* subject, const char* body) {
        MailRequestRecord r{};
        std::strncpy(r.recipient, to, sizeof r.recipient - 1);
        std::strncpy(r.subject, subject, sizeof r.subject - 1);
        std::strncpy(r.body, body, sizeof r.body - 1);
        return r;
    }
    std::string dir_;
};

TEST_F(ScAlarmMail, TheMailProgramGetsRecipientSubjectAndBody) {
    MailRequestRecord r = Request("alarms@store12.example", "Alarm: High Temp", "Case 1 is at -10.5 C");
    EXPECT_EQ(AlrouteDataAccept(&r), 0);  // not initialised yet
    ASSERT_EQ(InitialiseMapiComponents(), 1);
    EXPECT_EQ(AlrouteDataAccept(nullptr), 1);
    EXPECT_EQ(AlrouteDataAccept(&r), 1);
    EXPECT_EQ(Captured("args"), "-i\n--\nalarms@store12.example\n");
    EXPECT_EQ(Captured("message"),
              "To: alarms@store12.example\nSubject: Alarm: High Temp\n\nCase 1 is at -10.5 C\n");

    // A line break in an alarm text folds the subject: no header of its own.
    r = Request("alarms@store12.example", "Alarm: Door\r\nBcc: all@elsewhere.example", "open\nBcc: x@y.example");
    EXPECT_EQ(AlrouteDataAccept(&r), 1);
    const std::string message = Captured("message");
    EXPECT_EQ(message, "To: alarms@store12.example\nSubject: Alarm: Door\n Bcc: all@elsewhere.example\n\n"
                       "open\nBcc: x@y.example\n");
    const std::string head = message.substr(0, message.find("\n\n") + 1);
    EXPECT_EQ(head.find("\nBcc:"), std::string::npos);

    // A recipient that the program would take for an option or two lines:
    // nothing sent.
    std::remove((dir_ + "/message").c_str());
    for (const char* to : {"-oQ/tmp/x", "a@b.example\nBcc: c@d.example", ""}) {
        r = Request(to, "Alarm", "body");
        EXPECT_EQ(AlrouteDataAccept(&r), 1);
        EXPECT_EQ(Captured("message"), "");
    }
    EXPECT_EQ(UnInitialiseMapiComponents(), 0);

    // No mail program: not ready.
    WritePrivateProfileString("COMM", "SendmailPath", (dir_ + "/none").c_str(), TeskIniFile());
    EXPECT_EQ(InitialiseMapiComponents(), 0);
    EXPECT_EQ(AlrouteDataAccept(&r), 0);
}

}  // namespace
