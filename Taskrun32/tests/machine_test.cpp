// The frame's ticks and the scan machine against stand-in windows of the
// dispatcher and the alarm receiver: the start-up order, the bookkeeping of
// every kind of failure up to the alarm and back, the callback and the
// windows that must stay.
#include "TaskrunFixture.h"

using namespace trtest;

namespace {

std::string Text(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

class Machine : public Server {};

TEST_F(Machine, FirstTicksCreateTheWindowsThenTheIconThenScan) {
    Gateway(1, 125, "North");
    ScanRowFor("001:125", g_now - 60);
    Start();
    SendMessage(Tr().mainWindow, WM_SVC_FIND, 0, MAKELONG(0, SVC_LINEDRIVER));
    KillTimer(Tr().mainWindow, kServiceTimer);
    EXPECT_EQ(Tr().scanWindow, nullptr);

    Tick();  // the windows and the hand-shake, nothing else
    ASSERT_NE(Tr().scanWindow, nullptr);
    EXPECT_EQ(Tr().state, 2);
    EXPECT_EQ(Tr().dispatcher, Disp().window);
    EXPECT_EQ(Tr().receiver, Recv().window);
    EXPECT_EQ(Tr().scanIcon, nullptr);
    Tick();  // the icon; still no scan
    ASSERT_NE(Tr().scanIcon, nullptr);
    EXPECT_TRUE(Disp().got.empty());

    Tick();  // the first scan
    EXPECT_EQ(Disp().Count(kCodeConnect), 1u);
    EXPECT_EQ(Disp().Count(kCodeScanGen1), 1u);
    EXPECT_EQ(Disp().Count(kCodeRelease), 1u);
    EXPECT_EQ(Num("001:125", "tScanTimeTrn"), g_now);
    EXPECT_EQ(Num("001:125", "lTimeToScan"), g_now + 120 * 60);
    // The connect record and the scan request as the dispatcher reads them.
    const Request& c = Disp().got[0];
    ASSERT_EQ(c.bytes.size(), 13u);
    EXPECT_EQ(c.bytes[0], 33);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.bytes[2])), "00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.bytes[5])), "001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.bytes[9])), "125");
    const Request& s = Disp().got[1];
    ASSERT_EQ(s.bytes.size(), kFieldbusGen1Size);
    EXPECT_EQ(s.bytes[1], 0x22);
    EXPECT_EQ(s.bytes[5] | s.bytes[6] << 8, 1 * 128 + 125);
    EXPECT_EQ(s.bytes[8], 254);
    EXPECT_EQ(s.bytes[9], 1);

    // An empty table takes the icon away; a new row brings it back.
    ASSERT_TRUE(db().exec("DELETE FROM ZRASCANNEXT"));
    Tick();
    EXPECT_EQ(Tr().scanIcon, nullptr);
    EXPECT_TRUE(Tr().closing);
    ScanRowFor("001:125", g_now + 3600);
    Tick();
    EXPECT_NE(Tr().scanIcon, nullptr);
    EXPECT_FALSE(Tr().closing);
}

TEST_F(Machine, ASecondGenerationUnitIsScannedByItsVirtualAddress) {
    const VNETCNF u = UnitRow(1, 2, 3, 35);
    ScanRowFor("003", g_now - 60, "01", "002");
    Run();
    Tick();
    ASSERT_EQ(Disp().got.size(), 3u);
    EXPECT_EQ(Disp().got[0].code, kCodeConnect);
    EXPECT_EQ(Disp().got[0].bytes[0], 35);
    uint32_t a;
    std::memcpy(&a, &Disp().got[0].bytes[2], 4);
    EXPECT_EQ(a, u.vn_u_vna_uVirAddr);
    EXPECT_EQ(Disp().got[1].code, kCodeGen2);
    EXPECT_EQ(Disp().got[1].bytes.size(), kFieldbusGen2Size);
    EXPECT_EQ(Disp().got[2].code, kCodeRelease);
    EXPECT_EQ(Num("003", "tScanTimeTrn"), g_now);
}

TEST_F(Machine, WithoutTheReceiverNothingIsScanned) {
    Gateway(1, 125, "North");
    ScanRowFor("001:125", g_now - 60);
    Recv().answerFind = false;
    Start();
    SendMessage(Tr().mainWindow, WM_SVC_FIND, 0, MAKELONG(0, SVC_LINEDRIVER));
    KillTimer(Tr().mainWindow, kServiceTimer);
    for (int i = 0; i < 4; ++i) WaitingTick();
    EXPECT_EQ(Tr().state, 1);
    EXPECT_TRUE(Disp().got.empty());
}

TEST_F(Machine, TheScanWindowRefusingToCloseKeepsItsHandleAndOneDialogOpens) {
    ScanRowFor("001:125", g_now + 3600);
    Run();
    const HWND scan = Tr().scanWindow;
    SendMessage(scan, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(scan));
    EXPECT_EQ(Tr().scanWindow, scan);
    EXPECT_TRUE(Tr().windowsCreated);

    SendMessage(Tr().mainWindow, WM_COMMAND, 1, 0);
    const HWND dialog = Tr().settingsDialog;
    ASSERT_NE(dialog, nullptr);
    SendMessage(Tr().mainWindow, WM_COMMAND, 1, 0);
    EXPECT_EQ(Tr().settingsDialog, dialog);
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ZRAS'").size(), 1u);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(Tr().dialogOpen);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='ZRAS'").empty());

    // The icon refuses the system close with a box.
    SendMessage(Tr().scanIcon, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(Tr().scanIcon));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This application(Network Scan) cannot be closed."), std::string::npos);
}

// A refused connect (the dispatcher is busy) is no failure of the unit: its
// row is left as it is, and the unit, still due, is connected again after
// five seconds until the dispatcher accepts.
TEST_F(Machine, ARefusedConnectKeepsTheBooksAndIsTriedAgain) {
    Disp().answers[kCodeConnect] = 0;
    Gateway(1, 125, "North");
    const time_t due = g_now - 60;
    ScanRowFor("001:125", due);
    Run();
    Tick();
    EXPECT_GE(Disp().Count(kCodeConnect), 1u);
    EXPECT_EQ(Num("001:125", "byScanRetryCnt"), 0);
    EXPECT_EQ(Num("001:125", "lTimeToScan"), due);
    EXPECT_TRUE(Recv().alarms.empty());
    EXPECT_EQ(Disp().Count(kCodeScanGen1), 0u);
    Disp().answers = Dispatcher{}.answers;
    ASSERT_TRUE(WaitFor([] { return Disp().Count(kCodeScanGen1) == 1; }, 15000))
        << "the unit connected again and scanned by itself";
    ASSERT_TRUE(WaitFor([] { return Tr().state <= 2 && Tr().unitInWork == 0; }, 5000)) << "state " << Tr().state;
    EXPECT_EQ(Num("001:125", "byScanRetryCnt"), 0);
    EXPECT_GT(Num("001:125", "lTimeToScan"), g_now);
    EXPECT_TRUE(Recv().alarms.empty());
}

// Every kind of failure: a connect never answered, a failed scan and a
// scan never answered.
struct FailureCase {
    const char* name;
    WORD code;      // the request that fails
    bool answered;  // refused (true) or never answered
    int waits;      // further ticks the failure takes
};

constexpr FailureCase kFailures[] = {
    {"connect unanswered", kCodeConnect, false, 4},
    {"scan failed", kCodeScanGen1, true, 0},
    {"scan unanswered", kCodeScanGen1, false, 13},
};

TEST_F(Machine, EveryKindOfFailureCountsAndRaisesTheAlarmOnceAfterTheSetTries) {
    for (const FailureCase& f : kFailures) {
        SCOPED_TRACE(f.name);
        Stop();
        for (const char* t : {"ZRASCANNEXT", "NETCNF"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        Disp().answers = Dispatcher{}.answers;
        Disp().got.clear();
        Recv().alarms.clear();
        g_now = Local(2026, 3, 4, 10, 0);
        if (f.answered)
            Disp().answers[f.code] = 0;
        else
            Disp().answers.erase(f.code);
        auto attempt = [&] {
            WaitingTick();
            for (int i = 0; i < f.waits; ++i) WaitingTick();
            ASSERT_TRUE(WaitFor([] { return Tr().state <= 2 && Tr().unitInWork == 0; }, 5000))
                << "state " << Tr().state;
            Serve(50);
        };
        Gateway(1, 125, "North");
        ScanRowFor("001:125", g_now - 60);
        Run();

        attempt();  // the first failure: a retry after the retry cycle
        EXPECT_EQ(Num("001:125", "byScanRetryCnt"), 1);
        EXPECT_EQ(Num("001:125", "lTimeToScan"), g_now + 60);
        EXPECT_TRUE(Recv().alarms.empty());

        g_now += 61;
        attempt();  // the second exceeds the one retry allowed
        EXPECT_EQ(Num("001:125", "byScanRetryCnt"), 0);
        EXPECT_EQ(Num("001:125", "fAlarmTrn"), 1);
        EXPECT_EQ(Num("001:125", "lTimeToScan"), g_now - g_now % 60 + 120 * 60);
        ASSERT_EQ(Recv().alarms.size(), 1u);
        const AlarmRecord& a = Recv().alarms[0];
        EXPECT_EQ(a.byAlarmStat, 1);
        EXPECT_EQ(a.byNetAdr, 1);
        EXPECT_EQ(a.byBusAdr, 125);
        EXPECT_EQ(+a.uVirAddr, (1u << 10) | 125u);
        EXPECT_EQ(a.byDeviceType, 33);
        EXPECT_EQ(a.APrio, 1);
        EXPECT_EQ(Text(a.szIdCodeZRA, 17), "North");
        EXPECT_EQ(Text(a.szAlarmTxt, 31), "Communication Error (Site)");
        EXPECT_EQ(Text(a.szUserTxt, 31), "Network Scan Alarm");

        // Two more failures: counted again, no second alarm.
        for (int i = 0; i < 2; ++i) {
            g_now = Num("001:125", "lTimeToScan") + 1;
            attempt();
        }
        EXPECT_EQ(Recv().alarms.size(), 1u);
        EXPECT_EQ(Num("001:125", "fAlarmTrn"), 1);

        // The unit answers again: the alarm is cleared.
        Disp().answers = Dispatcher{}.answers;
        g_now = Num("001:125", "lTimeToScan") + 1;
        Tick();
        EXPECT_EQ(Num("001:125", "fAlarmTrn"), 0);
        ASSERT_EQ(Recv().alarms.size(), 2u);
        EXPECT_EQ(Recv().alarms[1].byAlarmStat, 0);
        EXPECT_EQ(Text(Recv().alarms[1].szAlarmTxt, 31), "Communication Ok (Site)");
    }
}

TEST_F(Machine, WithAlarmType0OnlyARaisedFailureIsReportedAsASystemEvent) {
    Setting("iAlarmType", "0");
    Setting("Retries", "2,4,6,6,0");
    Disp().answers[kCodeScanGen1] = 0;
    Gateway(1, 125, "North");
    ScanRowFor("001:125", g_now - 60);
    Run();
    Tick();
    ASSERT_EQ(Recv().events.size(), 1u);
    EXPECT_EQ(Text(Recv().events[0].number, 3), "5");
    EXPECT_EQ(Text(Recv().events[0].text, 133), "It is not possible to connect to Netowrk.  000:000:001:125 North");
    Disp().answers = Dispatcher{}.answers;
    g_now = Num("001:125", "lTimeToScan") + 1;
    Tick();
    EXPECT_EQ(Num("001:125", "fAlarmTrn"), 0);
    EXPECT_EQ(Recv().events.size(), 1u);
    EXPECT_TRUE(Recv().alarms.empty());
}

TEST_F(Machine, AUnitThatCannotCallBackAnyMoreWaitsForItsRetryCycle) {
    Gateway(1, 125, "North");
    ScanRowFor("001:125", g_now - 60, "00", "000", 0, 1);
    Run();
    Tick();
    EXPECT_EQ(Disp().Count(kCodeConnect), 1u);
    EXPECT_EQ(Disp().Count(kCodeScanGen1), 0u);  // skipped for the callback
    EXPECT_EQ(Disp().Count(kCodeRelease), 1u);
    EXPECT_EQ(Num("001:125", "byCbRetryCnt"), 0);
    EXPECT_EQ(Num("001:125", "lTimeToScan"), g_now + 60);
    Serve(500);  // many busy delays of the test's timers
    EXPECT_EQ(Disp().Count(kCodeConnect), 1u);
    // At its retry it is scanned as usual.
    g_now += 61;
    Tick();
    EXPECT_EQ(Disp().Count(kCodeScanGen1), 1u);
    EXPECT_EQ(Num("001:125", "tScanTimeTrn"), g_now);
}

TEST_F(Machine, ADialUpGatewayIsAskedToCallBackAndItsCallbackIsBookedOrMissed) {
    std::ofstream(program_file("MLNK.INI"), std::ios::binary)
        << "[PC]\r\nPCSysAdr=255:124\r\n[Router]\r\nLineCount=3\r\n"
        << "Line1=257\xA6" "381\xA6" "20\xA6" "5551234\xA6" "1;002:001 -> 002:125\r\n";
    Setting("UseCallBack", "1");
    Gateway(2, 125, "Dial");
    Gateway(3, 125, "Fixed");
    ScanRowFor("002:125", g_now - 60);
    ScanRowFor("003:125", g_now - 30);
    Run();
    WaitingTick();
    ASSERT_TRUE(WaitFor([] { return Tr().state == 7; }, 5000));
    ASSERT_EQ(Disp().Count(kCodeCallbackGen1), 1u);
    const Request* cb = nullptr;
    for (const Request& r : Disp().got)
        if (r.code == kCodeCallbackGen1) cb = &r;
    ASSERT_EQ(cb->bytes.size(), kFieldbusGen1Size);
    EXPECT_EQ(cb->bytes[9], 0x18);
    EXPECT_EQ(cb->bytes[11], 11);
    EXPECT_EQ(cb->bytes[19], 1);
    EXPECT_EQ(cb->bytes[20], 2);
    EXPECT_EQ(cb->bytes[21], 125);
    EXPECT_EQ(cb->bytes[24] | cb->bytes[25] << 8, static_cast<int>(reinterpret_cast<UINT_PTR>(Tr().scanWindow) & 0xFFFF));

    // The gateway calls back: the notice is booked and answered.
    FieldbusRequest n{};
    n.data[0] = 2;
    n.data[1] = 125;
    const GlobalStructHandle h = ZRGlobalAddStructC(&n, sizeof n);
    PostMessage(Tr().scanWindow, WM_SVC_NOTIFY, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, 7));
    ASSERT_TRUE(WaitFor([] { return Tr().state <= 2 && Tr().unitInWork == 0; }, 5000));
    Serve(50);
    EXPECT_EQ(Num("002:125", "tScanTimeRcv"), g_now);
    EXPECT_EQ(Num("002:125", "byCbRetryCnt"), 0);
    // The other gateway is not on a dial-up line: scanned without a callback.
    EXPECT_EQ(Num("003:125", "tScanTimeTrn"), g_now);
    EXPECT_EQ(Disp().Count(kCodeCallbackGen1), 1u);

    // Next time no callback comes: after the thirteenth tick it is a failure.
    g_now = Num("002:125", "lTimeToScan") + 1;
    WaitingTick();
    ASSERT_TRUE(WaitFor([] { return Tr().state == 7; }, 5000));
    for (int i = 0; i < 13; ++i) WaitingTick();
    ASSERT_TRUE(WaitFor([] { return Tr().state <= 2; }, 5000));
    EXPECT_EQ(Num("002:125", "byCbRetryCnt"), 1);
}

}  // namespace

namespace {

TEST_F(Machine, ClosingReleasesTheOpenConnectionAndEndsAfterOneSecond) {
    Disp().answers.erase(kCodeScanGen1);
    Gateway(1, 125, "North");
    ScanRowFor("001:125", g_now - 60);
    Run();
    EXPECT_EQ(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn LIKE 'TASKRUN3%'").size(), 1u);
    WaitingTick();
    ASSERT_TRUE(WaitFor([] { return Tr().state == 5; }, 5000));
    const size_t releases = Disp().Count(kCodeRelease);
    const HWND main = Tr().mainWindow;
    SendMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(Tr().scanWindow, nullptr);
    EXPECT_EQ(Tr().scanIcon, nullptr);
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn LIKE 'TASKRUN3%'").empty());
    EXPECT_EQ(Disp().Count(kCodeRelease), releases + 1);
    EXPECT_TRUE(IsWindow(main));  // the close timer still runs
    bool quit = false;
    ASSERT_TRUE(WaitFor([&] {
        MSG m;
        if (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
        return quit;
    }, 5000));
    EXPECT_FALSE(IsWindow(main));
}

}  // namespace
