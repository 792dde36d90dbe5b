// The Select Log dialog of one unit through the headless driver, against
// filled log tables and a stand-in of the log collectors.
#include <zrplatform/tz.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Frame.h"
#include "GraphView.h"
#include "HistviewDbTest.h"
#include "Period.h"
#include "HistviewRecords.h"
#include "LogLoader.h"
#include "NETCNF.h"
#include "SelectLog.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZRLOG.h"
#include "ZRTAPPL.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"
#include "zrtest/log_collector.h"

namespace {

namespace drv = zrm::driver;

// Stores a log as the dialog expects to find it: a head with the name, and for each parameter a
// text row and one row of five samples. The owner is the gateway, and ctrl the unit for which the
// dialog lists the log.
void AddFirstGenLog(const char* owner, uint16_t logNo, uint8_t type, const char* name, int params,
                    const char* ctrl = "001:007") {
    ZRLOG head = Row(owner, logNo, type, 0, 0, 0, ctrl);
    Put(head.u_LogStmDat.szLogName, name);
    Put(head.u_LogStmDat.szZRCIdCode, "ROOM");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int p = 1; p <= params; ++p) {
        ZRLOG line = Row(owner, logNo, type, 1, static_cast<int16_t>(p), 0, ctrl);
        std::string text = "Value " + std::to_string(p);
        Put(line.u_ParStmDat.szParText, text.c_str());
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        // Samples of ten minutes ago, but never before today's midnight: the
        // presented period is today's. The log tables count the wall clock's
        // fields as if they were UTC.
        const time_t clock = time(nullptr);
        struct tm wall {};
        zrm_localtime(&clock, &wall);
        const int32_t now = static_cast<int32_t>(_mkgmtime(&wall));
        // As the fields count as UTC, now % 86400 is the time since midnight of the wall clock. At
        // 00:04 it is 240, so the row starts at midnight and not at 23:54 of the day before.
        const int32_t start = std::max(now - 600, now - now % 86400);
        ZRLOG d = Row(owner, logNo, type, 1, static_cast<int16_t>(p), start, ctrl);
        d.u_LogDat.byMaxIdxUsed = 5;
        d.u_LogDat.wLogInterval = 60;
        // Parameter 3 gets 30 to 34, from which a test can tell the curves apart by their maximum.
        for (int j = 0; j < 5; ++j) d.u_LogDat.flDataTab[j] = static_cast<float>(p * 10 + j);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
    }
}

// List boxes and combo boxes have different messages for the same questions, so the caller says
// which kind the control is; the wrong one would not give the lines.
std::vector<std::string> Items(HWND dialog, int id, bool combo) {
    std::vector<std::string> out;
    HWND c = GetDlgItem(dialog, id);
    int n = static_cast<int>(SendMessage(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendMessage(c, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        out.emplace_back(buf);
    }
    return out;
}

// A control that does not exist counts as disabled, since IsWindowEnabled returns FALSE for a null
// window.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// For checking that nothing happens: there is no condition to wait for, so messages are served for
// a fixed time. Where something is expected, PumpUntil ends sooner.
void PumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        drv::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Serves this thread's messages until `done` holds; false after 15 s.
bool PumpUntil(const std::function<bool()>& done) {
    // The condition is tested before the clock and before pumping, so one that holds already
    // returns at once without serving a message.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15); !done();) {
        if (std::chrono::steady_clock::now() > end) return false;
        drv::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A collection is over when the dialog has given its controls back and has
// nothing waiting (the presentation it posts itself after a "yes" included).
bool CollectOver(HWND dialog) {
    MSG m;
    // The button alone is not enough, since a message posted by the dialog may still wait.
    // PM_NOREMOVE only looks, so that message stays for the next pump.
    return Enabled(dialog, IDC_SL_COLLECT) && !PeekMessage(&m, dialog, 0, 0, PM_NOREMOVE);
}

class SelectLogTest : public HistviewDbTest {
protected:
    // To be called before the dialog is created. The tests use 0 for a fieldbus unit and 1 for a
    // system manager.
    void SetDeviceType(int type) {
        WritePrivateProfileString("ZRCCtrl", "DeviceType", std::to_string(type).c_str(), TeskIniFile());
    }
};

TEST_F(SelectLogTest, LineLayoutsAndTheirNumbers) {
    ZRLOG head = Row("001:125", 7, 3, 0, 0, 0);
    Put(head.u_LogStmDat.szLogName, "Food safety");
    std::string l = FirstGenLogComboLine(head);
    // The last four digits are the type and the log number in three places: 3 and 007. The leading
    // sign marks a food safety log; other logs have a blank there.
    EXPECT_EQ(l, "~Food safety              001:125 3007");
    EXPECT_EQ(l.size(), 38u);
    ZRLOG par = Row("001:125", 7, 3, 1, 12, 0);
    std::string p = FirstGenParameterLine(par, "Air temperature in the cold room");
    // The text is cut to 30 characters, so the tab and the numbers behind it stay in fixed columns
    // however long the name is.
    EXPECT_EQ(p, "Air temperature in the cold ro \t  007 003 001 012 3 001:007");
    EXPECT_EQ(p.size(), 59u);
    // Column 46 has 012, which has to be read as decimal: taken as octal it would be 10.
    EXPECT_EQ(LineNumber(p.c_str(), 46), 12);

    ZR2LOG h2{};
    h2.uVirAddr = (1u << 26) | (2u << 18) | (3u << 10);
    h2.wLogGrp = 4;
    h2.wLogDid = 16;
    h2.byLogType = 0;
    std::string l2 = SecondGenLogComboLine(h2, "Case 4");
    EXPECT_EQ(l2, "~Case 4                   01:002:003:004      0016");
    EXPECT_EQ(l2.size(), 50u);
    ZR2LOG p2 = h2;
    p2.wLogProbe = 9;
    p2.wCid = 120;
    p2.wVid = 33;
    p2.byLogType = 2;
    // Copies the five letters without a closing zero; the record was zeroed at the start, so the
    // text ends there all the same.
    for (size_t i = 0; i < 5; ++i) p2.u_ParStmDat.szParText[i] = u"Temp\u00e9"[i];
    std::string q = SecondGenParameterLine(p2);
    EXPECT_EQ(q, "Temp\xE9                          \t    004  16 00120 00033 2 009 0000067636224");
    EXPECT_EQ(q.size(), 75u);
    // The number at column 62 is the unit address in 13 digits: 2^26 + 2 * 2^18 + 3 * 2^10 =
    // 67636224.
    EXPECT_EQ(static_cast<uint32_t>(LineNumber(q.c_str(), 62)), +h2.uVirAddr);
}

TEST_F(SelectLogTest, FieldbusUnitListsLogsAndCollectsThroughTheCollector) {
    SetDeviceType(0);
    AddFirstGenLog("001:125", 4, 2, "Service", 3);
    AddFirstGenLog("001:125", 5, 3, "Food safety", 1);
    AddFirstGenLog("255:255", 2, 0, "PC log", 2);
    // Same gateway but another controller, so the dialog for 001:007 has to leave this log out.
    AddFirstGenLog("001:125", 6, 2, "Other unit", 2, "001:009");
    zrtest::LogCollectorStandIn collector;
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDYES;
    });
    HWND dialog = CreateSelectLogDialog(nullptr, "001:007", 0, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Items(dialog, IDC_SL_TYPE, true).size(), 6u);
    std::vector<std::string> logs = Items(dialog, IDC_SL_LOGS, true);
    ASSERT_EQ(logs.size(), 3u);  // the other unit's log is not listed
    EXPECT_EQ(logs[0], " PC log                   255:255 0002");
    EXPECT_EQ(logs[1], " Service                  001:125 2004");
    EXPECT_EQ(logs[2], "~Food safety              001:125 3005");
    // The first log is chosen from the start, with both its parameters selected, so OK is
    // available without any further choice.
    ASSERT_EQ(Items(dialog, IDC_SL_PARAMS, false).size(), 2u);
    EXPECT_EQ(SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));

    // The gateway's service log: three parameters, collected on request.
    ASSERT_TRUE(drv::choose(GetDlgItem(dialog, IDC_SL_LOGS), 1));
    ASSERT_EQ(Items(dialog, IDC_SL_PARAMS, false).size(), 3u);
    EXPECT_EQ(Items(dialog, IDC_SL_PARAMS, false)[2], "Value 3                        \t  004 003 001 003 2 001:007");
    ASSERT_TRUE(drv::click(dialog, IDC_SL_COLLECT));
    ASSERT_TRUE(PumpUntil([&] { return CollectOver(dialog); })) << "the collection not over in 15 s";
    // The collector was looked for, got one request and was then told that the collection had
    // ended, in this order.
    EXPECT_EQ(collector.events(), (std::vector<std::string>{"find", "request", "end"}));
    ASSERT_EQ(collector.requests().size(), 1u);
    FirstGenCollectRequest req{};
    // The request was kept as bytes; copying them into a record avoids reading it through a
    // pointer of another type.
    std::memcpy(&req, collector.requests()[0].data(), sizeof req);
    EXPECT_EQ(req.byNetwork, 1);
    EXPECT_EQ(+req.wLogNo, 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Log data will be saved in a moment. Please wait!\n\nDo You want to present log data?");
    // Yes presented the three parameters.
    EXPECT_TRUE(Enabled(dialog, IDC_SL_COLLECT));
    ASSERT_NE(LastGraph(), nullptr);
    EXPECT_EQ(HistviewText("DbSelect", ""), "0");
    EXPECT_STREQ(g_CurveSelection[2].szZRASysAdr, "001:125");
    EXPECT_EQ(+g_CurveSelection[2].iParNo, 3);
    // An empty address ends the selection, so index 3 shows that exactly three parameters were
    // taken over.
    EXPECT_EQ(g_CurveSelection[3].szZRASysAdr[0], 0);
    EXPECT_EQ(LastGraph()->Curve[0].wCount, 5);
    EXPECT_FLOAT_EQ(LastGraph()->Curve[2].flMax, 34.0f);

    // Close without a starter ends the dialog through its own end message.
    ASSERT_TRUE(drv::click(dialog, IDCANCEL));
    // The click only posts the end message, so the window goes when messages are served and not
    // within the click.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); })) << "the dialog not ended in 15 s";
    EXPECT_EQ(g_SelectLog.dialog, nullptr);
}

TEST_F(SelectLogTest, ACollectorThatNeverAnswersGivesTheControlsBack) {
    SetDeviceType(0);
    AddFirstGenLog("001:125", 4, 2, "Service", 1);
    zrtest::LogCollectorStandIn collector(zrtest::LogCollectorStandIn::Mode::Silent);
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Set before the collection starts, so the wait for an answer ends after a tenth of a second,
    // well within the 15 seconds of PumpUntil.
    g_CollectTimeoutMs = 100;
    HWND dialog = CreateSelectLogDialog(nullptr, "001:007", 0, 0);
    ASSERT_TRUE(drv::click(dialog, IDC_SL_COLLECT));
    // Checked before any message is served: the controls are locked from the click on, so a second
    // collection cannot start while the first one waits.
    EXPECT_FALSE(Enabled(dialog, IDC_SL_COLLECT));
    EXPECT_FALSE(Enabled(dialog, IDC_SL_PARAMS));
    ASSERT_TRUE(PumpUntil([&] { return CollectOver(dialog); })) << "the collection's time-out not over in 15 s";
    EXPECT_EQ(collector.events(), std::vector<std::string>{"find"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "It was not possible to collect log data!");
    EXPECT_TRUE(Enabled(dialog, IDC_SL_COLLECT));
    EXPECT_TRUE(Enabled(dialog, IDC_SL_PARAMS));
    EXPECT_TRUE(Enabled(dialog, IDCANCEL));
    // The time is a global, so the tests after this one would otherwise run with the short one.
    g_CollectTimeoutMs = 30000;
    DestroyWindow(dialog);
}

// The parts agree with the unit record below: 1 with domain 01, 2 with subnet 002 and 3 with the
// address 003:000.
constexpr uint32_t v = (1u << 26) | (2u << 18) | (3u << 10);
// System manager 003:000 with one ZR-SC log of two parameters.
void AddSystemManager() {
    WritePrivateProfileString("ZRCCtrl", "DeviceType", "1", TeskIniFile());
    NETCNF unit{};
    Put(unit.szSysAdr, "003:000");
    Put(unit.szIdCode, "Store & Co");
    unit.iUSType = 36;
    unit.uVirAddr = v;
    Put(unit.DomainAdr, "01");
    Put(unit.SubNetAdr, "002");
    ASSERT_EQ(DbInsertC("NETCNF", 0, &unit, sizeof unit), 0);
    ZR2LOG head{};
    head.uVirAddr = v;
    head.wLogGrp = 0;
    head.wLogDid = 3;
    head.byLogType = 1;
    PutWide(head.u_LogStmDat.szDeviceName, "Store & Co");
    PutWide(head.u_LogStmDat.szLogGrpName, "SC617");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    for (uint16_t p = 1; p <= 2; ++p) {
        // A copy of the head, so address, group, device number and type agree with it and the
        // dialog finds the parameters under that log.
        ZR2LOG line = head;
        line.byRecType = 1;
        line.wLogProbe = p;
        line.wCid = 100;
        line.wVid = static_cast<uint16_t>(200 + p);
        PutWide(line.u_ParStmDat.szParText, "Suction");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
    }
}

TEST_F(SelectLogTest, SystemManagerCollectsThroughTheSecondGenerationCollector) {
    AddSystemManager();
    zrtest::LogCollectorStandIn collector;
    ZRTAPPL appl{};
    Put(appl.szApplNavn, "ZR2LOGC");
    // The dialog finds the collector through this record, entered under the name ZR2LOGC. The
    // field has 16 bits, so the window handle is narrowed to fit.
    appl.hWnd = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(collector.window()));
    ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &appl, sizeof appl), 0);
    // No is the answer to the question about presenting the data, so the collection opens no graph
    // and the later click on OK is what sets the selection.
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) { return IDNO; });

    HWND dialog = CreateSelectLogDialog(nullptr, "003:000", 1, 2);
    ASSERT_NE(dialog, nullptr);
    char title[64] = {};
    GetDlgItemText(dialog, IDC_SL_TITLE, title, sizeof title);
    // A single ampersand in a static text marks an access key and is not drawn, so the dialog
    // doubles the one in the name.
    EXPECT_STREQ(title, "003:000 Store && Co");
    EXPECT_EQ(g_SelectLog.virtualAddress, v);
    EXPECT_EQ(Items(dialog, IDC_SL_TYPE, true).size(), 5u);
    ASSERT_EQ(Items(dialog, IDC_SL_LOGS, true).size(), 1u);
    ASSERT_EQ(Items(dialog, IDC_SL_PARAMS, false).size(), 2u);
    ASSERT_TRUE(drv::click(dialog, IDC_SL_COLLECT));
    ASSERT_TRUE(PumpUntil([&] { return CollectOver(dialog); })) << "the collection not over in 15 s";
    EXPECT_EQ(collector.events(), std::vector<std::string>{"collect-now"});
    ASSERT_EQ(collector.requests().size(), 1u);
    SecondGenCollectRequest req{};
    std::memcpy(&req, collector.requests()[0].data(), sizeof req);
    EXPECT_EQ(req.entries[0].uVirAddr, v);
    EXPECT_EQ(+req.entries[1].wLogProbe, 2);
    EXPECT_EQ(+req.entries[1].wVid, 202);
    EXPECT_EQ(+req.entries[1].wCid, 100);
    EXPECT_EQ(+req.entries[1].wLogDid, 3);
    EXPECT_EQ(req.entries[1].byLogType, 1);
    // An address of 0 ends the entries: two parameters were selected, so index 2 is the first
    // empty one.
    EXPECT_EQ(+req.entries[2].uVirAddr, 0u);
    EXPECT_TRUE(Enabled(dialog, IDC_SL_COLLECT));
    // OK for a system manager chooses the ZR-SC logs.
    ASSERT_TRUE(drv::click(dialog, IDOK));
    EXPECT_EQ(HistviewText("DbSelect", ""), "2");
    EXPECT_EQ(g_CurveSelection[1].v2.uVirAddr, v);
    EXPECT_EQ(+g_CurveSelection[1].iParNo, 2);
    DestroyWindow(dialog);
}

TEST_F(SelectLogTest, SystemManagerTheRefusedModelIsNotCollected) {
    AddSystemManager();
    VNETCNF row{};
    // The same address as the unit stored by AddSystemManager, which ties this row to it.
    row.vn_u_vna_uVirAddr = v;
    row.vn_MsgType = 37;
    std::strncpy(row.ro_szNo, "127.0.0.1:1", sizeof row.ro_szNo - 1);
    const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 8, 0, 1};
    std::memcpy(row.byMAC, mac, sizeof mac);
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    zrtest::LogCollectorStandIn collector;
    // The collector is entered here too, so its empty list of events shows that the dialog held
    // the request back and not that it found no collector.
    ZRTAPPL appl{};
    Put(appl.szApplNavn, "ZR2LOGC");
    appl.hWnd = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(collector.window()));
    ASSERT_EQ(DbInsertC("ZRTAPPL", 0, &appl, sizeof appl), 0);
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });

    HWND dialog = CreateSelectLogDialog(nullptr, "003:000", 1, 2);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(drv::click(dialog, IDC_SL_COLLECT));
    // Gives a request sent by mistake the time to arrive before the list of events is checked.
    PumpFor(200);
    EXPECT_EQ(boxes, std::vector<std::string>{"ZR-SM 463 is not supported in ZRM!"});
    EXPECT_TRUE(collector.events().empty());
    EXPECT_TRUE(Enabled(dialog, IDC_SL_COLLECT));
    EXPECT_TRUE(Enabled(dialog, IDOK));
    DestroyWindow(dialog);
}

TEST_F(SelectLogTest, PresentShowsTheGraphAndItsCloseBringsTheDialogBack) {
    SetDeviceType(0);
    AddFirstGenLog("001:125", 4, 2, "Service", 2);
    ASSERT_TRUE(RegisterHistviewClasses(GetModuleHandle(nullptr)));
    HWND main = CreateWindowEx(0, "HISTVIEW", "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 650, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_SHOW);
    HWND dialog = CreateSelectLogDialog(main, "001:007", 0, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(drv::click(dialog, IDOK));
    // Both parts are needed: the graph window exists and the dialog has hidden itself, which may
    // happen only while messages are served.
    ASSERT_TRUE(PumpUntil([&] { return g_GraphWindow && !IsWindowVisible(dialog); })) << "no graph in 15 s";
    EXPECT_FALSE(IsWindowVisible(dialog));
    ASSERT_NE(ShownGraph(), nullptr);
    EXPECT_EQ(ShownGraph()->Curve[0].wCount, 5);
    EXPECT_EQ(+ShownGraph()->Curve[1].wCount, 5);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDC_GV_ZOOM)));
    EXPECT_EQ(PeriodEnd - PeriodStart, 7 * 86400) << "the weekly period of the dialog";
    // Closing the graph view gives the dialog back.
    ASSERT_TRUE(drv::click(main, IDC_GV_CANCEL));
    // The dialog was hidden and not destroyed, so the same window comes back when the graph
    // closes.
    EXPECT_TRUE(PumpUntil([&] { return !g_GraphWindow && IsWindowVisible(dialog); })) << "the graph not closed in 15 s";
    EXPECT_TRUE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
    DestroyWindow(main);
    // The global still has the handle of the window just destroyed, so it is cleared for the tests
    // that follow; the short pump after it serves what the closing left in the queue.
    g_MainWindow = nullptr;
    PumpFor(20);
}

}  // namespace
