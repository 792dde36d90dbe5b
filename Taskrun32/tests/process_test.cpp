// The scan against the real field-bus dispatcher, both line drivers (the
// first-generation one a stand-in playing the gateways), the alarm-receiver
// stand-in and the system-manager stand-in, each a process of its own; the
// server's windows run in the test on its clock. Five units: one stops
// answering, one refuses the connection; both raise their alarm at the
// receiver after the set tries, the others are scanned on time.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "GatewayHelpers.h"
#include "TaskrunFixture.h"
#include "zrtest/spawn.h"
#include "zrtest/unit_peer.h"

using namespace trtest;

namespace {

constexpr int kUnit(int net, int node) { return net * 128 + node; }

class Plant : public Server {
protected:
    Plant() { standIns_ = false; }
    void TearDown() override {
        Stop();
        for (const char* cls : {"ZRCD", "Brenlow", "Ipdrv1_32"})
            if (HWND w = FindWindow(cls, nullptr)) PostMessage(w, WM_CLOSE, 0, 0);
        for (pid_t p : pids_) kill(p, SIGTERM);
        zrtest::EndPrograms(pids_);
        if (hadConfig_)
            setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
        Server::TearDown();
    }
    pid_t Spawn(const std::string& exe, std::vector<std::string> args) {
        const pid_t p = zrtest::SpawnProgram(exe, std::move(args));
        EXPECT_NE(p, 0) << exe;
        if (p) pids_.push_back(p);
        return p;
    }
    static HWND WaitWindow(const char* cls) {
        HWND w = nullptr;
        for (int k = 0; k < 1000 && !(w = FindWindow(cls, nullptr)); ++k) Sleep(10);
        return w;
    }

    // The alarm records the receiver stand-in was handed, as bytes.
    std::vector<AlarmRecord> ReceiverAlarms() const {
        std::vector<AlarmRecord> out;
        std::ifstream in(receiverLog_);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("alarm ", 0) != 0) continue;
            const size_t at = line.find("hex=");
            if (at == std::string::npos) continue;
            const std::string hex = line.substr(at + 4);
            AlarmRecord a{};
            auto* b = reinterpret_cast<uint8_t*>(&a);
            for (size_t i = 0; i + 1 < hex.size() && i / 2 < sizeof a; i += 2)
                b[i / 2] = static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
            out.push_back(a);
        }
        return out;
    }

    // One tick, then serves until the pass is over (a silent unit takes the
    // dispatcher's time-out): the scan idle, no unit in work and none due.
    // Between two units the scan may rest idle too, with the next one due.
    void Pass() {
        Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);
        ScanUnit due;
        ASSERT_TRUE(WaitFor([&] { return Tr().state == 2 && Tr().unitInWork == 0 && SearchNextUnit(due) == 0; },
                            120000))
                << "the pass over: state " << Tr().state << ", unit in work " << Tr().unitInWork << ", due "
                << due.sysAdr;
    }

    std::vector<pid_t> pids_;
    std::string receiverLog_, oldConfig_;
    bool hadConfig_ = false;
};

TEST_F(Plant, ASilentAndARefusingUnitRaiseTheirAlarmsWhileTheOthersAreScannedOnTime) {
    const std::string dir = session().program_dir();
    std::ofstream(program_file("TESK.INI"), std::ios::binary)
        << "[Systeminfo]\r\nZRServerMode=0\r\n[ZRCDrv]\r\nMLNKInterface=1\r\n"
        << "[Setup]\r\nTORLINKTimeOut=0\r\nMessageRetry=1\r\n"
        << "[TASKRUN]\r\nFrequency=4\r\nUserDefine=120\r\nRetries=2,4,6,6,1\r\nRetryCycle=15,60,240,480,1\r\n"
        << "BusyDelay=0\r\niAlarmType=1\r\n";
    if (const char* c = std::getenv("ZRM_CONFIG_DIR")) oldConfig_ = c, hadConfig_ = true;

    // Four gateways and a system manager, all due.
    const char* names[] = {"Store", "Cold room", "Depot", "Bakery"};
    for (int n = 0; n < 4; ++n) {
        Gateway(11 + n, 125, names[n]);
        char adr[8];
        std::snprintf(adr, sizeof adr, "%03d:125", 11 + n);
        ScanRowFor(adr, g_now - 60);
    }
    zrtest::UnitPeer manager({"127.0.0.2", "127.0.0.3"});
    manager.set("mac=00:D0:EA:01:12:34", 0);  // the second keeps the blocked model's address
    UnitRow(1, 2, 3, 37, u"Hall", manager.host(0));
    ScanRowFor("003", g_now - 60, "01", "002");
    UnitRow(1, 2, 4, 37, u"Annex", manager.host(1));
    ScanRowFor("004", g_now - 60, "01", "002");

    // The frame waits for the dispatcher; the programs start.
    Start();
    pid_t gateway = 0;
    const unsigned port = ipdrv2test::StartGateway(dir, {}, &gateway);
    if (gateway) pids_.push_back(gateway);
    ASSERT_NE(port, 0u);
    ipdrv2test::WriteLineConfig(dir, port);
    Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/Ipdrv1_32",
          {"--log", dir + "/ipdrv1.log", "--unit", std::to_string(kUnit(13, 125)) + "=error:23"});
    const HWND standin = WaitWindow("Ipdrv1_32");
    ASSERT_NE(standin, nullptr);
    Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Ipdrv2_32", {});
    ASSERT_NE(WaitWindow("Brenlow"), nullptr);
    Spawn(std::string(ZRM_TEST_BIN_DIR) + "/ZRCD32", {});
    receiverLog_ = dir + "/alrecv.log";
    Spawn(std::string(ZRM_TEST_TESTS_DIR) + "/alrecv_peer", {"--log", receiverLog_});
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream in(receiverLog_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str().find("registered") != std::string::npos;
    }, 20000));
    // The dispatcher's search for its line drivers activates the server.
    ASSERT_TRUE(WaitFor([] { return Tr().scanClasses; }, 20000));
    KillTimer(Tr().mainWindow, kServiceTimer);  // the test gives the ticks

    Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);  // the windows find both services
    ASSERT_TRUE(WaitFor([] { return Tr().state == 2; }, 20000));
    Taskrun002TimerFunc(Tr().mainWindow, WM_TIMER, kServiceTimer, 0);  // the icon
    ASSERT_NE(Tr().scanIcon, nullptr);

    // The first pass: all but the refusing gateway answer.
    const time_t t0 = g_now;
    Pass();
    for (const char* a : {"011:125", "012:125", "014:125", "003"}) {
        EXPECT_EQ(Num(a, "tScanTimeTrn"), t0) << a;
        EXPECT_EQ(Num(a, "lTimeToScan"), t0 + 120 * 60) << a;
    }
    EXPECT_EQ(Num("013:125", "byScanRetryCnt"), 1);
    EXPECT_EQ(Col("004", "szZRASysAdr"), "<none>");  // the blocked model left the table, unscanned

    // The second gateway stops answering; the refusing one is tried again
    // after its retry cycle and raises its alarm.
    const std::string silent = std::to_string(kUnit(12, 125)) + "=silent";
    COPYDATASTRUCT cd{2, static_cast<DWORD>(silent.size()), const_cast<char*>(silent.data())};
    SendMessage(standin, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
    g_now = t0 + 61;
    Pass();
    EXPECT_EQ(Num("013:125", "fAlarmTrn"), 1);
    ASSERT_TRUE(WaitFor([&] { return ReceiverAlarms().size() == 1; }, 5000));
    EXPECT_EQ(ReceiverAlarms()[0].byNetAdr, 13);
    EXPECT_EQ(ReceiverAlarms()[0].byAlarmStat, 1);

    // At the next regular time the answering units are scanned on time; the
    // silent one fails once, and again at its retry: its alarm follows.
    g_now = t0 + 120 * 60 + 1;
    Pass();
    for (const char* a : {"011:125", "014:125", "003"}) EXPECT_EQ(Num(a, "tScanTimeTrn"), g_now) << a;
    EXPECT_EQ(Num("012:125", "byScanRetryCnt"), 1);
    EXPECT_EQ(Num("012:125", "tScanTimeTrn"), t0);
    g_now += 61;
    Pass();
    EXPECT_EQ(Num("012:125", "fAlarmTrn"), 1);
    ASSERT_TRUE(WaitFor([&] { return ReceiverAlarms().size() == 2; }, 5000));
    const AlarmRecord b = ReceiverAlarms()[1];
    EXPECT_EQ(b.byNetAdr, 12);
    EXPECT_EQ(b.byBusAdr, 125);
    EXPECT_EQ(b.byAlarmStat, 1);
    EXPECT_EQ(b.byDeviceType, 33);
    EXPECT_EQ(std::string(b.szIdCodeZRA), "Cold room");
    // The refusing gateway's alarm stays raised and is not sent again.
    EXPECT_EQ(Num("013:125", "fAlarmTrn"), 1);
    EXPECT_EQ(ReceiverAlarms().size(), 2u);
}

TEST_F(Plant, TheProgramRegistersWaitsForTheDispatcherAndEndsOnItsClose) {
    setenv("ZRM_PRESENTATION", "headless", 1);
    const pid_t pid = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Taskrun32", {});
    const HWND main = WaitWindow("TASKRUN");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn LIKE 'TASKRUN3%'").size() == 1; },
                        10000));
    EXPECT_FALSE(IsWindowVisible(main));
    char text[64] = {};
    GetWindowText(main, text, sizeof text);
    EXPECT_STREQ(text, "Automatic Program Server");
    // Before the dispatcher's search nothing but the main window exists.
    EXPECT_EQ(FindWindow("ZRAS", nullptr), nullptr);
    EXPECT_EQ(FindWindow("ALES", nullptr), nullptr);
    // The search activates it: the export service is there at once.
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, 0, MAKELONG(0, SVC_LINEDRIVER));
    ASSERT_NE(WaitWindow("ALES"), nullptr);
    // The menu's close: the program ends by itself about a second later.
    PostMessage(main, WM_CLOSE, 0, 0);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn LIKE 'TASKRUN3%'").empty());
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
}

// A dispatcher that was running before the program started: its start
// broadcast was missed, so the program asks for it and its answer activates.
LRESULT CALLBACK RunningDispatcherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_FIELDBUS && wParam) {
        SendMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                    MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Plant, StartedAfterTheDispatcherItIsActivatedByTheDispatchersAnswer) {
    setenv("ZRM_PRESENTATION", "headless", 1);
    HWND dispatcher = zrtest::MakeHarnessWindow("RunningDispatcher", RunningDispatcherProc);
    const pid_t pid = Spawn(std::string(ZRM_TEST_BIN_DIR) + "/Taskrun32", {});
    EXPECT_TRUE(WaitFor([] { return FindWindow("ALES", nullptr) != nullptr; }, 10000)) << "not activated";
    HWND main = FindWindow("TASKRUN", nullptr);
    ASSERT_NE(main, nullptr);
    PostMessage(main, WM_CLOSE, 0, 0);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
    DestroyWindow(dispatcher);
}

}  // namespace
