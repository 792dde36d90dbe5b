// Starting and stopping a gateway's logs through the real field-bus
// dispatcher ZRCD32 and the first-generation line-driver stand-in, whose
// gateway keeps the logs it is given.
#include <cstring>
#include <string>

#include "DispatcherFixture.h"
#include "Frame.h"
#include "HistdefTestSupport.h"
#include "LogList.h"
#include "NETCNF.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOGDEF.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

namespace {

class HistdefThroughDispatcher : public zrcdtest::DispatcherTest {
protected:
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        DispatcherTest::TearDown();
    }
    // The answer of the gateway to one telegram the test sends through the dispatcher.
    GatewayRecord Send(const GatewayRecord& r, WORD code) {
        zrcdtest::Received().clear();
        const GlobalStructHandle h = Post(WM_SVC_REQUEST2, code, r.data(), r.size());
        EXPECT_TRUE(PumpUntil([&] { return Find(WM_SVC_DATA, code) || Find(WM_SVC_ANSWER, code); }, 10000));
        GatewayRecord answer{};
        EXPECT_NE(Find(WM_SVC_DATA, code), nullptr);
        ZRGlobalGetStructC(h, answer.data(), static_cast<WORD>(answer.size()));
        ZRGlobalDeleteStructC(h);
        return answer;
    }
};

TEST_F(HistdefThroughDispatcher, ALogDefinedStartedAndStoppedByTelegram) {
    // The set-up file written when the list closes goes to the program folder.
    WriteIni("TESK.INI", "[ZRCDrv]\nMLNKInterface=1\n[Systeminfo]\nZRServerMode=0\n[Install]\nZRADir=" +
                             session().program_dir() + "/\n");
    const uint16_t gateway = 2 * 128 + 125;
    Start({"--unit", std::to_string(gateway) + "=gateway:4.00"});
    ASSERT_EQ(ZRServerInitC(), 0);
    ASSERT_TRUE(OpenHistdefTables());

    // The gateway learns a set-up and reports it in its status.
    GatewayLogSetup s{};
    Put(s.controller, "002:017");
    s.logNo = 1;
    s.interval = 300;
    s.gatewayPeriod = 1440;
    s.diskPeriod = 2880;
    Put(s.name, "Cold room");
    GatewayRecord a = Send(MakeGatewayRecord("002:125", SetupData(s), false), kReqGatewayLog);
    EXPECT_EQ(a[19], 0x9F);
    EXPECT_EQ(a[19 + 5], 0);
    uint32_t check = 0;
    std::memcpy(&check, &a[19 + 6], 4);
    a = Send(MakeGatewayRecord("002:125", StatusReadData(), true), kReqGatewayLogRead);
    uint32_t status = 0;
    std::memcpy(&status, &a[19 + 52], 4);
    EXPECT_EQ(status, check);
    EXPECT_EQ(a[19 + 9], 0x80);  // log 1 defined, not started

    // The log in the scratch table as the upload leaves it, with a known controller.
    NETCNF u{};
    Put(u.szSysAdr, "002:017");
    Put(u.szIdCode, "COLD-17");
    std::memcpy(u.szZRCId, "ZRC03001" "1.20 ", 13);
    Put(u.szDesId, "ZRC03001.12");
    u.iUSType = 32;
    Put(u.DomainAdr, "00");
    Put(u.SubNetAdr, "000");
    ASSERT_EQ(DbInsertC("NETCNF", 0, &u, sizeof u), 0);
    ZRCDES d{};
    Put(d.szDesId, "ZRC03001.12");
    d.iGrp = 1;
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &d, sizeof d), 0);
    ZRLOGDEF h{};
    Put(h.szZRASysAdr, "002:125");
    h.wLogNo = 1;
    h.byLogType = 2;
    Put(h.u_StmDat.szZRCSysAdr, "002:017");
    std::memcpy(h.u_StmDat.szZRCId, "ZRC03001" "1.20 ", 13);
    Put(h.u_StmDat.szLogName, "Cold room        001");
    h.u_StmDat.wLogInterval = 300;
    ASSERT_EQ(DbInsertC("ZRA61LOG", 0, &h, sizeof h), 0);

    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    g_FieldbusWindow = dispatcher_;
    DWORD afterStart = 0, afterStop = 0;
    zrm::driver::OnDialog logList(IDD_LOGLIST, [&](const zrm::driver::OpenedDialog& dlg) {
        HWND list = GetDlgItem(dlg.dialog, IDC_LL_LIST);
        SendMessage(list, LB_SETSEL, TRUE, 0);
        SendMessage(dlg.dialog, WM_COMMAND, MAKEWPARAM(IDC_LL_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        zrm::driver::click(dlg.dialog, IDC_LL_START);
        afterStart = HIWORD(SendMessage(list, LB_GETITEMDATA, 0, 0));
        zrm::driver::click(dlg.dialog, IDC_LL_STOP);
        afterStop = HIWORD(SendMessage(list, LB_GETITEMDATA, 0, 0));
        zrm::driver::click(dlg.dialog, IDCANCEL);
    });
    RunLogList(kKindZra61, "002:125", 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(afterStart & kLineStarted, kLineStarted);
    EXPECT_EQ(afterStop & kLineStarted, 0u);
    // The telegrams reached the gateway as command 33 through the dispatcher.
    std::vector<std::string> sent;
    for (const zrcdtest::LogLine& l : Log("rx"))
        if (l.get("cmd") == "33") sent.push_back(l.get("data"));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], "3f8000ffff0101");
    EXPECT_EQ(sent[3], "5f8000ffff0101");
    EXPECT_TRUE(std::ifstream(program_file("002_125.LOG")).good());
    // And the gateway tells the last state in its status: defined, stopped.
    a = Send(MakeGatewayRecord("002:125", StatusReadData(), true), kReqGatewayLogRead);
    EXPECT_EQ(a[19 + 9], 0x80);
}

}  // namespace
