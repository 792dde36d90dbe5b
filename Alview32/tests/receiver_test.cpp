// Against the alarm receiver as a process of its own: a new alarm reaches
// the open lists live, an acceptance made there is stored by the receiver
// and reaches the other list, and the receiver's icon starts the program
// for the unaccepted alarms.
#include <signal.h>
#include <sys/wait.h>

#include "AlviewFixture.h"
#include "AlrecvRecords.h"
#include "FieldbusRequest.h"
#include "zrtest/spawn.h"

namespace {

using avtest::WaitFor;

// A process started from the session's program folder as "Alview32".
bool ProgramRunning() {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream f(e.path() / "cmdline");
        std::string cmd;
        std::getline(f, cmd, '\0');
        if (cmd == "Alview32") return true;
    }
    return false;
}

HWND g_dispatcher = nullptr;
int g_dispatcherRegistrations = 0;
LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND sender = reinterpret_cast<HWND>(wParam);
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_FIELDBUS) {
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
        return 0;
    }
    if (msg == WM_SVC_REQUEST3 && HIWORD(lParam) == 108) {
        ++g_dispatcherRegistrations;
        PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(FB_ACCEPTED, 108));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WithReceiver : public avtest::Alview {
protected:
    void SetUp() override {
        Alview::SetUp();
        if (HasFatalFailure()) return;
        avtest::Rx().answer = false;  // the real receiver answers
        const std::string prog = session().program_dir();
        std::filesystem::create_directories(session().root() + "/data");
        std::ofstream(prog + "/TESK.INI", std::ios::binary)
            << "[Install]\r\nDefaultDir=\r\nDATADir=" << session().root() << "/data/\r\n"
            << "[Language]\r\nCurrentLanguage=English\r\n[Systeminfo]\r\nZRServerMode=0\r\n"
            << "[TaskList]\r\nALVIEW=Alview32\r\n"
            << "[alarm]\r\nAlarmPrint=no\r\nAlarmAcknoPrint=no\r\nLastOptmzTime=" << time(nullptr) << "\r\n";
        std::ofstream(prog + "/MLNK.INI", std::ios::binary) << "[PC]\r\nPCSysAdr=250:120\r\n";
        std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/Alview32", prog + "/Alview32");
        WNDCLASS wc{};
        wc.lpfnWndProc = DispatcherProc;
        wc.lpszClassName = "DispatcherStandIn";
        RegisterClass(&wc);
        g_dispatcherRegistrations = 0;
        g_dispatcher = CreateWindowEx(0, "DispatcherStandIn", "ZRCD32", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
        setenv("ZRM_PRESENTATION", "headless", 1);
        receiver_ = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Alrecv32", {});
        ASSERT_GT(receiver_, 0);
        ASSERT_TRUE(WaitFor([] { return g_dispatcherRegistrations == 1; }, 30000));
    }
    void TearDown() override {
        if (HWND view = FindWindow(kAlviewClass, nullptr); view && view != Av().frame)
            PostMessage(view, WM_CLOSE, 0, 0);
        avtest::Serve(300);
        if (receiver_ > 0) {
            kill(receiver_, SIGKILL);
            waitpid(receiver_, nullptr, 0);
        }
        if (g_dispatcher) DestroyWindow(g_dispatcher);
        g_dispatcher = nullptr;
        Alview::TearDown();
    }
    // An alarm handed to the receiver the way the dispatcher does.
    void PostAlarm(uint8_t alarmNo, const char* time) {
        alrecv::AlarmRecord r{};
        r.byNetAdr = 12;
        r.byBusAdr = 34;
        r.uVirAddr = (12u << 10) | 34u;
        r.byBlockType = 1;
        r.byBlockNo = 2;
        r.byAlarmNo = alarmNo;
        r.byAlarmStat = 1;
        std::memcpy(r.dtAOpsTid, time, std::strlen(time));
        std::strcpy(r.szIdCodeZRC, "AK-CC 550");
        std::strcpy(r.szIdCodeZRA, "Gateway 12");
        std::strcpy(r.szAlarmTxt, "Door open");
        std::strcpy(r.szUserTxt, "Cold room 3");
        r.APrio = 1;
        r.byDeviceType = 0x20;
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        ASSERT_NE(h, 0);
        PostMessage(FindWindow("Alrecv", nullptr), WM_SVC_DATA, reinterpret_cast<WPARAM>(g_dispatcher),
                    MAKELONG(h, ALARM_CODE_RECORD));
    }
    pid_t receiver_ = 0;
};

TEST_F(WithReceiver, ANewAlarmArrivesLiveAndItsAcceptanceReachesTheTableAndTheOtherList) {
    AddAlarms(20, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    SignOn("OPR");
    CAlarmHistoryDlg* h = History();
    ASSERT_NE(h->receiver, nullptr);
    ASSERT_EQ(h->list.GetItemCount(), 20);
    // The receiver's icon finds the running program and asks for the unaccepted list.
    PostMessage(FindWindow("AlrecvIcon", nullptr), WM_COMMAND, 32, 0);
    ASSERT_TRUE(Read(&Av().unacceptedDlg));
    CAlarmHistoryDlg* u = Unaccepted();
    ASSERT_EQ(u->list.GetItemCount(), 20);

    // Both lists posted their registrations to the receiver's window from
    // this thread when they opened: the alarm posted after them is taken
    // after them.
    PostAlarm(200, "2026-12-24 10:11:12");
    ASSERT_TRUE(WaitFor([&] { return h->list.GetItemCount() == 21 && u->list.GetItemCount() == 21; }));
    int i = -1;
    for (int k = 0; k < h->list.GetItemCount(); ++k)
        if (h->list.items[k].active.byAlarmNo == 200) i = k;
    ASSERT_GE(i, 0);
    EXPECT_EQ(std::string(h->list.items[i].active.szAlarmTxt), "Door open");

    h->list.Select(i, true);
    SendMessage(h->hwnd, WM_COMMAND, IDC_ACCEPT, 0);
    ASSERT_TRUE(WaitFor([&] { return (h->list.GetItemFlags(i) & ITEM_ACTIVE_ACCEPTED) != 0; }));
    EXPECT_STREQ(h->list.items[i].active.BrugInit, "OPR");
    const auto rows = db().rows("SELECT BrugInit, dtAKvitTid FROM ALARLIST WHERE byAlarmNo = 200");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "OPR");
    EXPECT_NE(rows[0][1], "0000-00-00 00:00:00");
    // The unaccepted list let it go.
    ASSERT_TRUE(WaitFor([&] { return u->list.GetItemCount() == 20; }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WithReceiver, TheReceiversIconStartsTheProgramForTheUnacceptedAlarms) {
    AddAlarms(5, 0);
    ZRServerInitC();
    SignOn("OPR");
    PostMessage(FindWindow("AlrecvIcon", nullptr), WM_COMMAND, 32, 0);
    auto rows = [&] {
        return db().rows("SELECT iApplType FROM ZRTAPPL WHERE szApplNavn = 'ALVIEW32'");
    };
    ASSERT_TRUE(WaitFor([&] { return rows().size() == 1; }, 30000));
    EXPECT_EQ(rows()[0][0], "1");
    HWND view = FindWindow(kAlviewClass, nullptr);
    ASSERT_NE(view, nullptr);
    // The main menu's shut-down ends it and its row, also while the list is
    // still being read.
    PostMessage(view, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return rows().empty() && !FindWindow(kAlviewClass, nullptr); }, 15000));
    ASSERT_TRUE(WaitFor([] { return !ProgramRunning(); }, 15000));
    ZRServerUnInitC();
}

}  // namespace
