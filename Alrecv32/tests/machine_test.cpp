// The receiver's state machine and main-window messages, its start-up
// tables and its house-keeping.
#include "EVENTTYP.h"
#include "ReceiverFixture.h"

namespace {

using artest::Alarm;
using artest::Disp;
using artest::Schedule;
using artest::ThePeer;
using artest::WaitFor;

class Machine : public artest::Receiver {
protected:
    // Only message and lParam are kept. The window handle in wParam differs from run to run and
    // would make the expected list impossible to write down.
    std::vector<std::pair<UINT, LPARAM>> Got() {
        std::vector<std::pair<UINT, LPARAM>> out;
        for (const MSG& m : ThePeer().got) out.emplace_back(m.message, m.lParam);
        return out;
    }
    // The peer's window goes in wParam, which is where the receiver learns whom to answer. The
    // message is posted, so the call returns before it is handled, and several calls are handled
    // in the order they were made.
    void FromPeer(UINT msg, LPARAM lParam) {
        PostMessage(Main(), msg, reinterpret_cast<WPARAM>(ThePeer().window), lParam);
    }
};

TEST_F(Machine, LookUpsRegistrationsAndConversationEndsAreAnswered) {
    Start();
    EXPECT_EQ(Disp().registrations, 1);
    // A second dispatcher answer in the running state does nothing.
    PostMessage(Main(), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
    FromPeer(WM_SVC_FIND, MAKELONG(0, SVC_ALARMRECV));
    FromPeer(WM_SVC_REQUEST3, MAKELONG(0, 64));
    FromPeer(WM_SVC_REQUEST3, MAKELONG(0, 99));  // unknown: no answer
    FromPeer(WM_SVC_REQUEST4, MAKELONG(0, 66));
    FromPeer(WM_SVC_END, MAKELONG(7, SVC_ALARMRECV));
    // Five messages are sent but four replies are expected, because 99 gets none. Serving on for a
    // moment lets a wrong fifth reply or a second registration show up before the exact
    // comparison.
    ASSERT_TRUE(WaitFor([&] { return ThePeer().got.size() >= 4; }));
    artest::Serve(200);
    EXPECT_EQ(Disp().registrations, 1);
    EXPECT_EQ(Got(), (std::vector<std::pair<UINT, LPARAM>>{{WM_SVC_ANSWER, MAKELONG(FB_ACCEPTED, SVC_ALARMRECV)},
                                                           {WM_SVC_ANSWER, MAKELONG(0, 64)},
                                                           {WM_SVC_ANSWER, MAKELONG(0, 66)},
                                                           {WM_SVC_END, MAKELONG(7, SVC_ALARMRECV)}}));
    // Number 64 was registered above, but after the conversation has ended no window may be left
    // in win64.
    EXPECT_EQ(Ar().win64, nullptr);
}

// A driver that posts its last alarm or its failure and ends at once: the
// records are taken all the same, and their blocks leave the store.
TEST_F(Machine, RecordsOfASenderThatHasEndedAreTakenAndTheirBlocksFreed) {
    Start();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "EndedDriver";
    RegisterClass(&wc);
    HWND ended = CreateWindowEx(0, "EndedDriver", "Gatelink", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(ended, nullptr);
    const alrecv::AlarmRecord a = Alarm(12, 34, 5, 1, 2);
    const GlobalStructHandle alarm = ZRGlobalAddStructC(&a, sizeof a);
    SystemEventRecord e{};
    // The record was zeroed, so this one character is already a terminated string. The same goes
    // for the time below, where 19 characters are copied without a terminator.
    e.number[0] = '5';
    std::memcpy(&e.time, "2026-12-24 11:00:00", 19);
    std::strcpy(e.text, "Communication port no.4 for GSM support could not be opened !");
    const GlobalStructHandle event = ZRGlobalAddStructC(&e, sizeof e);
    // Handle 0 means that the store did not take the record; posting it would test nothing.
    ASSERT_NE(alarm, 0);
    ASSERT_NE(event, 0);
    // Posting only queues the two messages. The window is destroyed before the test serves them,
    // so the receiver finds a handle in wParam that no longer names a window.
    PostMessage(Main(), WM_SVC_DATA, reinterpret_cast<WPARAM>(ended), MAKELONG(alarm, ALARM_CODE_RECORD));
    PostMessage(Main(), WM_SVC_DATA, reinterpret_cast<WPARAM>(ended), MAKELONG(event, SYSEVENT_CODE_RECORD));
    DestroyWindow(ended);
    EXPECT_TRUE(WaitRows("ALARLIST", 1)) << "the ended driver's alarm";
    EXPECT_TRUE(WaitRows("SYSTALAR", 1)) << "the ended driver's failure";
    char block[512];
    // A row can be in its table before the block is released, so this waits until neither handle
    // can be read any more.
    EXPECT_TRUE(WaitFor([&] {
        return ZRGlobalGetStructC(alarm, block, sizeof block) != 0 && ZRGlobalGetStructC(event, block, sizeof block) != 0;
    })) << "both blocks freed";
}

// A server mode that the record layer does not know is no reason to end at
// once: the start goes on, and the tables that cannot be opened are reported.
TEST_F(Machine, AnUnknownServerModeEndsTheStartWithTheTableReport) {
    Setting("Systeminfo", "ZRServerMode", "7");
    // The program's entry function is called directly because this start is expected to fail and
    // return, with a result other than 0.
    const int rc = AlrecvWinMain(nullptr, "");
    // The valid mode is restored and the record layer initialised again before anything about the
    // failed start is checked, so that later tests have a working database layer even if a check
    // fails.
    Setting("Systeminfo", "ZRServerMode", "0");
    ASSERT_EQ(ZRServerInitC(), 0);
    EXPECT_NE(rc, 0);
    bool reported = false;
    for (const std::string& b : boxes) reported |= b.find("Database error") != std::string::npos;
    EXPECT_TRUE(reported) << ::testing::PrintToString(boxes);
}

TEST_F(Machine, StartUpKeepsTheEventTypesAndCountsWhatWaits) {
    ASSERT_TRUE(db().exec("INSERT INTO SYSTALAR (dtAOpsTid, szEventNo, szEventTxt) VALUES ('2026-12-01 10:00:00', '05', 'x')"));
    // Two of the three alarms have the zero date as acknowledgement time and count as waiting; the
    // third was accepted at 11:00:00. That gives the 2 expected in unaccepted.
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (dtAOpsTid, dtAKvitTid) VALUES ('2026-12-01 10:00:00', "
                          "'0000-00-00 00:00:00'), ('2026-12-01 10:00:01', '0000-00-00 00:00:00'), "
                          "('2026-12-01 10:00:02', '2026-12-01 11:00:00')"));
    Start();
    EXPECT_EQ(Ar().systemAlarms, 1);
    EXPECT_EQ(Ar().unaccepted, 2);
    auto rows = db().rows("SELECT byEventType, szEventTypeTxt FROM EVENTTYP ORDER BY byEventType");
    ASSERT_EQ(rows.size(), 16u);  // type 0 has no text, so no row
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Logon / Logoff"}));
    EXPECT_EQ(rows[15], (std::vector<std::string>{"16", "Control fct. Change"}));
    EXPECT_EQ(db().rows("SELECT hWnd FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'").size(), 1u);
    // WM_CLOSE closes the tables and removes the running-program row; the window stays.
    SendMessage(Main(), WM_CLOSE, 0, 0);
    // WM_CLOSE was sent and not posted, so its effects can be checked without waiting.
    EXPECT_TRUE(Ar().closed);
    EXPECT_TRUE(IsWindow(Main()));
    EXPECT_TRUE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn = 'ALRECV32'").empty());
}

TEST_F(Machine, AlarmsOfTheSystemManagerPathAreStoredAndAcceptedLocallyWithoutAnAddress) {
    ARUTEDEF s = Schedule();
    s.bAutoAcce = 1;
    std::strcpy(s.szRoutingActionSC, "0100");
    AddSchedule(s);
    Start();
    // The record is created with new and not deleted here, because it passes to the receiver's
    // window with the message. A local variable must not be handed over this way.
    auto* none = new alrecv::AlarmRecord(Alarm(3, 4, 1, 1, 1));
    // With address 0 the record must leave no row, so the single row found below has alarm number
    // 2 and not 1.
    none->uVirAddr = 0;  // no alarm to store
    SendMessage(Main(), AR_SM_ALARM, 0, reinterpret_cast<LPARAM>(none));
    auto* sm = new alrecv::AlarmRecord(Alarm(3, 4, 2, 1, 1));
    sm->byDeviceType = alrecv::kKindSystemManager;
    sm->ActionCode = 1;
    std::strcpy(sm->szFill, "117");
    std::strcpy(sm->Setting, "Temperature > 8");
    SendMessage(Main(), AR_SM_ALARM, reinterpret_cast<WPARAM>(Main()), reinterpret_cast<LPARAM>(sm));
    ASSERT_TRUE(WaitRows("ALARLIST", 1));
    artest::Serve(100);
    auto rows = db().rows("SELECT byAlarmNo, AckState, BrugInit, szFill, Setting FROM ALARLIST");
    ASSERT_EQ(rows.size(), 1u);
    // The automatic acceptance of the schedule reaches this path too: AckState is 1, the user is
    // 24 asterisks and the alarm is not counted as waiting. szFill and Setting must be stored as
    // given.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2", "1", std::string(24, '*'), "117", "Temperature > 8"}));
    EXPECT_EQ(Ar().unaccepted, 0);
}

// While alarms wait the icon window flashes every second; its pop-up menu
// opens where the mouse pointer is.
TEST_F(Machine, TheIconFlashesWhileAlarmsWaitAndItsMenuOpensAtThePointer) {
    // The waiting alarm is put in before the start, so the receiver counts it while starting and
    // has a reason to flash without any new alarm.
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (dtAOpsTid, dtAKvitTid) VALUES ('2026-12-01 10:00:00', "
                          "'0000-00-00 00:00:00')"));
    Start();
    ASSERT_EQ(Ar().unaccepted, 1);
    {
        // The recorder lives only in this block and notes where pop-up menus open. The list size
        // is asserted before its first point is read.
        artest::PopupPoints menus;
        ASSERT_TRUE(SetCursorPos(321, 123));
        SendMessage(Ar().iconWindow, WM_RBUTTONDOWN, 0, 0);
        ASSERT_EQ(menus.points.size(), 1u);
        EXPECT_EQ(menus.points[0].x, 321);
        EXPECT_EQ(menus.points[0].y, 123);
    }
    // Two flashes are asked for because a single one would not show that the flashing repeats.
    EXPECT_TRUE(WaitFor([] { return zrm::flash_state(Ar().iconWindow).flashes >= 2; }, 5000))
        << "the icon window did not flash twice within five seconds";
}

TEST_F(Machine, CleanUpRemovesOldAcceptedAlarmsOnlyAndStartsTheOptimisation) {
    Setting("alarm", "HistoricalData", "0");
    // With 0 as the time of the last optimisation, a new one is due as soon as the clean-up runs.
    Setting("alarm", "LastOptmzTime", "0");
    Start();
    // Both alarms were raised at the same moment and differ only in the acknowledgement time, so
    // it alone decides which one may be removed.
    ASSERT_TRUE(db().exec(
        "INSERT INTO ALARLIST (dtAOpsTid, dtAKvitTid, szAlarmTxt) VALUES ('2026-01-01 10:00:00', "
        "'2026-01-01 11:00:00', 'old accepted'), ('2026-01-01 10:00:00', '0000-00-00 00:00:00', 'old waiting')"));
    CleanUp();
    EXPECT_EQ(db().rows("SELECT szAlarmTxt FROM ALARLIST"), (std::vector<std::vector<std::string>>{{"old waiting"}}));
    // The optimisation is waited for before the ini entry is read, since CleanUp may return before
    // it has finished.
    WaitForOptimisation();
    char last[40] = {};
    GetPrivateProfileString("alarm", "LastOptmzTime", "0", last, sizeof last, TeskIniFile());
    // The entry started at 0; a number this large can only be a time in seconds written by the
    // optimisation.
    EXPECT_GT(std::atoll(last), 1700000000LL);
}

// The alarm presentation program's stand-in: it answers the look-up for
// service 43 and keeps the requests it gets.
std::vector<LPARAM> g_viewRequests;
LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The answer is sent back while the look-up is still being handled, so the asking window has
    // this window's handle before its call returns. Look-ups for other services fall through to
    // DefWindowProc and get no answer.
    if (msg == WM_SVC_FIND && HIWORD(lParam) == SVC_ALARMVIEW) {
        SendMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd),
                    MAKELONG(FB_ACCEPTED, SVC_ALARMVIEW));
        return 0;
    }
    if (msg == WM_SVC_REQUEST) {
        g_viewRequests.push_back(lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Machine, TheIconsListCommandAsksTheRunningAlarmListWithoutStartingAnother) {
    Start();
    WNDCLASS wc{};
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = "AlarmViewStandIn";
    RegisterClass(&wc);
    HWND view = CreateWindowEx(0, "AlarmViewStandIn", "Alarms", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr);
    // The list is global because the window procedure has no object to keep it in, so it is
    // emptied before use in case the test runs more than once in a process.
    g_viewRequests.clear();
    SendMessage(Ar().iconWindow, WM_COMMAND, IDM_LIST_ALARMS, 0);
    SendMessage(Ar().iconWindow, WM_COMMAND, IDM_LIST_SYSTEM, 0);
    ASSERT_TRUE(WaitFor([] { return g_viewRequests.size() == 2; }));
    // The request number in the high word tells the lists apart: 105 asks for the alarms and 211
    // for the system alarms.
    EXPECT_EQ(HIWORD(g_viewRequests[0]), 105);
    EXPECT_EQ(HIWORD(g_viewRequests[1]), 211);
    char cmd[20] = {};
    GetPrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", "", cmd, sizeof cmd, TeskIniFile());
    EXPECT_STREQ(cmd, "NOACTION");
    EXPECT_TRUE(boxes.empty());
    DestroyWindow(view);
}

}  // namespace
