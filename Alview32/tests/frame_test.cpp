// The hidden frame and the alarm list dialog in this process: start modes,
// one instance, the requests of the receiver, the running-program rows, the
// reading with its counter and notes, live copies and their queues.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AlarmRows.h"
#include "AlviewFixture.h"

namespace {

using avtest::Rx;
using avtest::WaitFor;

HWND g_found = nullptr;
LRESULT CALLBACK AskerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SVC_ANSWER && HIWORD(l) == SVC_ALARMVIEW) g_found = reinterpret_cast<HWND>(w);
    return DefWindowProc(h, m, w, l);
}

class Frame : public avtest::Alview {
protected:
    int ApplRows(int type) {
        return static_cast<int>(
            db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn = 'ALVIEW32' AND iApplType = " + std::to_string(type))
                .size());
    }
};

TEST_F(Frame, HistoryOpensOnceAnswersItsServiceAndRegisters) {
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    HWND frame = Av().frame;
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_EQ(ApplRows(0), 1);
    EXPECT_EQ(ApplRows(1), 0);
    EXPECT_EQ(db().rows("SELECT szApplTitel FROM ZRTAPPL")[0][0], "Alarm History, Version 2,1,3");
    // Registered with the receiver for copies (1282 with 61).
    ASSERT_EQ(Rx().registrations.size(), 1u);
    EXPECT_EQ(Rx().registrations[0].second, 61);

    // A second start hands the request over and changes nothing visible.
    CAlarmHistoryDlg* first = History();
    bool run = true;
    EXPECT_EQ(AlviewStart(nullptr, "ALARMLIST", &run), 0);
    EXPECT_FALSE(run);
    avtest::Serve(200);
    EXPECT_EQ(History(), first);
    EXPECT_EQ(ApplRows(0), 1);

    // The receiver's search for service 43 is answered before the broadcast returns.
    WNDCLASS wc{};
    wc.lpfnWndProc = AskerProc;
    wc.lpszClassName = "AskerStandIn";
    RegisterClass(&wc);
    HWND asker = CreateWindowEx(0, "AskerStandIn", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(asker), MAKELONG(0, SVC_ALARMVIEW));
    EXPECT_EQ(g_found, frame);

    // 105 opens the unaccepted list once; its row is type 1.
    PostMessage(frame, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(asker), MAKELONG(0, REQ_SHOW_UNACCEPTED));
    PostMessage(frame, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(asker), MAKELONG(0, REQ_SHOW_UNACCEPTED));
    ASSERT_TRUE(Read(&Av().unacceptedDlg));
    // The second request served too, and the opening it may post.
    ASSERT_TRUE(WaitFor([&] {
        MSG m;
        return !PeekMessage(&m, frame, WM_SVC_REQUEST, WM_SVC_REQUEST, PM_NOREMOVE) &&
               !PeekMessage(&m, frame, AV_OPEN_UNACCEPTED, AV_OPEN_UNACCEPTED, PM_NOREMOVE);
    })) << "the second request not served";
    EXPECT_EQ(ApplRows(1), 1);
    EXPECT_EQ(ApplRows(0), 1);
    EXPECT_EQ(Caption(Unaccepted()->hwnd), "ZRM Unaccepted Alarms");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Unaccepted()->hwnd, IDC_VIEWS)));
    // 211 opens the system alarms beside it; the type-1 row stays one row.
    PostMessage(frame, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(asker), MAKELONG(0, REQ_SHOW_SYSTEM_ALARMS));
    ASSERT_TRUE(WaitFor([] { return Av().systemDlg != nullptr; }));
    EXPECT_EQ(ApplRows(1), 1);

    // Closing the unaccepted list keeps the row while the system alarms stay
    // open; the history row stays in any case.
    SendMessage(Unaccepted()->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().unacceptedDlg == nullptr; }));
    EXPECT_EQ(ApplRows(1), 1);
    EXPECT_EQ(ApplRows(0), 1);
    SendMessage(Av().systemDlg->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().systemDlg == nullptr; }));
    EXPECT_EQ(ApplRows(1), 0);
    EXPECT_EQ(ApplRows(0), 1);
    // The history closes: unregistered with the receiver, the program ends.
    SendMessage(History()->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().frame == nullptr; }));
    // The history's unregistration is posted to the receiver as it goes, and
    // the program's end posts its quit.
    ASSERT_TRUE(WaitFor([] {
        MSG m;
        return Rx().unregistrations.size() >= 3 && !PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
    })) << "unregistrations " << Rx().unregistrations.size();
    EXPECT_EQ(ApplRows(0), 0);
    EXPECT_EQ(Rx().unregistrations, (std::vector<int>{70, 66, 63}));
    DestroyWindow(asker);
}

TEST_F(Frame, RequestDuringStartUpIsKeptAndOtherModes) {
    Start("NOACTION");
    EXPECT_EQ(History(), nullptr);
    // A request before start-up is complete waits for it.
    Av().startupComplete = false;
    SendMessage(Av().frame, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(0, REQ_SHOW_UNACCEPTED));
    avtest::Serve(100);
    EXPECT_EQ(Unaccepted(), nullptr);
    CompleteStartup();
    ASSERT_TRUE(Read(&Av().unacceptedDlg));
    AlviewExit();

    // Unit mode: the address text and the unit's filter.
    Start("1 015:003");
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_EQ(History()->mode, kUnitMode);
    EXPECT_STREQ(History()->unitAddress, "015:003");
    EXPECT_EQ(History()->section, "KritAlarmService");
    EXPECT_STREQ(History()->views.krit.szNetAdr, "015");
    AlviewExit();

    // 7: nothing opens, the program ends.
    Start("7");
    ASSERT_TRUE(WaitFor([] { return Av().frame == nullptr; }));
    EXPECT_EQ(History(), nullptr);
}

TEST_F(Frame, TwentyFiveThousandAlarmsWithTheirCounter) {
    AddAlarms(25000, 0);
    WritePrivateProfileString("MaxLines", "Alarm", "30000", AlviewIni().c_str());
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_EQ(History()->list.GetItemCount(), 25000);
    EXPECT_EQ(Text(History()->hwnd, IDC_COUNTER), "25000 [25000]");
    EXPECT_EQ(Caption(History()->hwnd), "ZRM Alarm History");
    EXPECT_TRUE(boxes.empty());
    // Newest first.
    EXPECT_EQ(DateTimeSql(History()->list.items[0].active.dtAOpsTid), avtest::At(2 * 24999));
}

TEST_F(Frame, ACountBeyondSixteenBitsAndAFullList) {
    AddAlarms(40000, 0);
    WritePrivateProfileString("MaxLines", "Alarm", "50", AlviewIni().c_str());
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_EQ(History()->list.GetItemCount(), 50);
    EXPECT_EQ(Text(History()->hwnd, IDC_COUNTER), "40000 [50]");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "List full. Alarm list not complete.");
    EXPECT_EQ(Caption(History()->hwnd), "ZRM Alarm History - Reduced list");
}

// The reading's statement at the server, while it is sending its rows: its
// connection id, or "" when there is none.
std::string ReadingAtServer(zrtest::DbClient& c, const std::string& database, const std::string& state = "") {
    auto rows = c.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT * FROM ALARLIST WHERE "
                       "APrio%' AND DB = '" + database + "'" +
                       (state.empty() ? "" : " AND STATE = '" + state + "'"));
    return rows.empty() ? "" : rows[0][0];
}

// The connection of the reading is killed while the server sends its rows:
// the list still holds every alarm, with no note that it is reduced.
TEST_F(Frame, AReadingWhoseConnectionIsKilledHalfWayKeepsEveryRow) {
    AddAlarms(20000, 1);
    WritePrivateProfileString("MaxLines", "Alarm", "30000", AlviewIni().c_str());
    zrtest::DbClient killer;
    ASSERT_TRUE(killer.connect(server())) << killer.error();
    std::atomic<bool> killed{false};
    std::thread watch([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!killed && std::chrono::steady_clock::now() < until) {
            // Writing to the network: the first rows have gone out, the rest wait.
            const std::string id = ReadingAtServer(killer, database(), "Writing to net");
            if (!id.empty() && killer.exec("KILL CONNECTION " + id)) killed = true;
        }
    });
    Start("ALARMLIST");
    const bool read = Read(&Av().historyDlg);
    watch.join();
    ASSERT_TRUE(killed) << "the reading sending its rows";
    ASSERT_TRUE(read);
    EXPECT_EQ(History()->list.GetItemCount(), 20000);
    EXPECT_EQ(History()->list.eventCount, 40000);
    EXPECT_EQ(Caption(History()->hwnd), "ZRM Alarm History");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The connection of the reading is killed while the server sends its rows,
// and the first alarm is deleted before the reading could be taken up
// again: the rows cannot be had as they were, so the list says that it is
// reduced.
TEST_F(Frame, AReadingThatCannotBeTakenUpAgainIsAReducedList) {
    AddAlarms(20000, 1);
    WritePrivateProfileString("MaxLines", "Alarm", "30000", AlviewIni().c_str());
    zrtest::DbClient killer, locker;
    ASSERT_TRUE(killer.connect(server()) && locker.connect(server())) << killer.error() << locker.error();
    std::atomic<bool> killed{false}, changed{false};
    std::thread lock;
    std::thread watch([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string id;
        while (id.empty() && std::chrono::steady_clock::now() < until)
            id = ReadingAtServer(killer, database(), "Writing to net");
        if (id.empty()) return;
        // The lock waits behind the reading; once it is killed, the lock
        // holds the reading's next statement until the table has changed.
        lock = std::thread([&] {
            if (!locker.exec("LOCK TABLES ALARLIST WRITE")) return;
            changed = locker.exec("DELETE FROM ALARLIST WHERE byAlarmNo = 0 AND byAlarmStat = 1 ORDER BY dtAOpsTid "
                                  "LIMIT 1");
            locker.exec("UNLOCK TABLES");
        });
        while (std::chrono::steady_clock::now() < until &&
               killer.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'LOCK TABLES%' AND "
                           "STATE LIKE '%lock%'").empty()) {
        }
        killed = killer.exec("KILL CONNECTION " + id);
    });
    Start("ALARMLIST");
    const bool read = Read(&Av().historyDlg);
    watch.join();
    if (lock.joinable()) lock.join();
    ASSERT_TRUE(killed) << "the reading sending its rows, behind a waiting lock";
    ASSERT_TRUE(changed) << locker.error();
    ASSERT_TRUE(read);
    EXPECT_LT(History()->list.GetItemCount(), 19999);
    EXPECT_EQ(Caption(History()->hwnd), "ZRM Alarm History - Reduced list");
    EXPECT_EQ(boxes.size(), 1u);
}

// A reading that ends before the rows of its statement do (the list is
// full, the export is cancelled) lets the statement go at once: the table
// is free for the next writer, with no further statement of the program.
TEST_F(Frame, AReadingThatEndsEarlyLeavesNoStatementHoldingTheTable) {
    AddAlarms(40000, 0);
    WritePrivateProfileString("MaxLines", "Alarm", "50", AlviewIni().c_str());
    zrtest::DbClient writer, watcher;
    ASSERT_TRUE(writer.connect(server()) && watcher.connect(server())) << writer.error() << watcher.error();
    auto expectTableFree = [&](const char* what) {
        EXPECT_EQ(ReadingAtServer(watcher, database()), "") << what << ": the statement still sends its rows";
        // An acceptance's update needs the table to itself.
        std::atomic<bool> updated{false};
        std::thread update([&] { updated = writer.exec("UPDATE ALARLIST SET BrugInit = 'OPR' WHERE byAlarmNo = 3"); });
        const bool done = WaitFor([&] { return updated.load(); }, 5000);
        if (!done) {
            const std::string id = ReadingAtServer(watcher, database());
            if (!id.empty()) watcher.exec("KILL CONNECTION " + id);  // frees the writer
        }
        update.join();
        EXPECT_TRUE(done) << what << ": the update waited for the ended reading";
    };
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    ASSERT_EQ(History()->list.GetItemCount(), 50);
    expectTableFree("the list is full");

    const LISTKRIT k = All();
    // Cancel, queued behind the start of the export's first pass.
    zrm::driver::OnDialog exporting(IDD_EXPORTING, [](const zrm::driver::OpenedDialog& d) {
        PostMessage(d.dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(RunAlarmExport(nullptr, k, session().root() + "/alarms.csv"), 0);
    expectTableFree("the export is cancelled");
}

TEST_F(Frame, CopiesMergeLiveAndWaitWhileBusy) {
    AddAlarms(3, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* d = History();
    ASSERT_EQ(d->list.GetItemCount(), 3);

    // A new alarm and then its cancel arrive as row copies.
    ALARLIST row{};
    row.saSysAdr_byNetAdr = 12;
    row.saSysAdr_byBusAdr = 34;
    row.byBlockType = 1;
    row.byBlockNo = 2;
    row.byAlarmNo = 77;
    row.byAlarmStat = 1;
    row.APrio = 2;
    row.byDeviceType = 32;
    std::memcpy(row.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "00\0" "00", 20);
    std::memcpy(row.dtAKvitTid, "0000\0" "00\0" "00\0" "00\0" "00\0" "00", 20);
    std::strcpy(row.szAlarmTxt, "Door open");
    GlobalStructHandle h = ZRGlobalAddStructC(&row, sizeof row);
    PostMessage(d->hwnd, WM_SVC_DATA, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(h, AV_KIND_ROW));
    ASSERT_TRUE(WaitFor([&] { return d->list.GetItemCount() == 4; }));
    const int i = d->list.GetItemCount() - 1;
    EXPECT_EQ(d->list.items[i].active.dtAKvitTid[0], 0);  // the zero date shows empty
    EXPECT_NE(ZRGlobalGetStructC(h, &row, sizeof row), 0);  // the block was deleted
    ALARLIST cancel = row;
    cancel.byAlarmStat = 0;
    std::memcpy(cancel.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "05\0" "00", 20);
    h = ZRGlobalAddStructC(&cancel, sizeof cancel);
    PostMessage(d->hwnd, WM_SVC_DATA, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(h, AV_KIND_ROW));
    ASSERT_TRUE(WaitFor([&] { return d->list.GetItemFlags(i) & ITEM_CANCELLED; }));
    EXPECT_EQ(d->list.GetItemCount(), 4);

    // While busy both kinds of acceptance copy (67 too) wait in the queue.
    alrecv::AlarmCopy c{};
    ASSERT_TRUE(d->list.GetAcceptCopy(i, false, &c));
    std::memcpy(c.dtAKvitTid, "2026\0" "12\0" "24\0" "11\0" "00\0" "00", 20);
    std::strcpy(c.BrugInit, "XY");
    alrecv::AlarmCopy c2{};
    ASSERT_TRUE(d->list.GetAcceptCopy(i, true, &c2));
    std::memcpy(c2.dtAKvitTid, c.dtAKvitTid, 20);
    d->busy = true;
    h = ZRGlobalAddStructC(&c, sizeof c);
    SendMessage(d->hwnd, WM_SVC_DATA, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(h, AV_KIND_ACCEPTED));
    COPYDATASTRUCT cds{0, sizeof c2, &c2};
    SendMessage(d->hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(Rx().window), reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(d->list.GetItemFlags(i) & ITEM_ACTIVE_ACCEPTED, 0u);
    EXPECT_EQ(Av().queues[0].accepts.size(), 2u);
    d->busy = false;
    d->ApplyQueues();
    EXPECT_EQ(d->list.GetItemFlags(i) & (ITEM_ACTIVE_ACCEPTED | ITEM_CANCEL_ACCEPTED),
              ITEM_ACTIVE_ACCEPTED | ITEM_CANCEL_ACCEPTED);
    EXPECT_TRUE(Av().queues[0].accepts.empty());
}

TEST_F(Frame, CloseStopsAReadingAndTheUnitListEndsItsConversationFirst) {
    AddAlarms(3000, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(WaitFor([] { return Av().historyDlg && Av().historyDlg->hwnd; }));
    // Close reaches the dialog inside its reading.
    PostMessage(History()->hwnd, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_LT(History()->list.GetItemCount(), 3000);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Search stopped by user !"}));
    EXPECT_EQ(Caption(History()->hwnd), "ZRM Alarm History - Reduced list");
    EXPECT_TRUE(Av().userStoppedReading);
    AlviewExit();

    // Unit mode: ZRCB's main window answers 113 and ends the conversation.
    static HWND partnerGot = nullptr;
    static int ends = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SVC_FIND && HIWORD(l) == SVC_ZRCB_ALARMS)
            SendMessage(reinterpret_cast<HWND>(w), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hw), l);
        if (m == WM_SVC_END) {
            ++ends;
            partnerGot = reinterpret_cast<HWND>(w);
            PostMessage(reinterpret_cast<HWND>(w), WM_SVC_END, reinterpret_cast<WPARAM>(hw), l);
        }
        return DefWindowProc(hw, m, w, l);
    };
    wc.lpszClassName = "ZrcbStandIn";
    RegisterClass(&wc);
    HWND zrcb = CreateWindowEx(0, "ZrcbStandIn", "ZRCB", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Rx().unregistrations.clear();
    Start("1 012:034");
    ASSERT_TRUE(Read(&Av().historyDlg));
    HWND dlg = History()->hwnd;
    EXPECT_EQ(History()->partner, zrcb);
    EXPECT_EQ(History()->list.GetItemCount(), 3000);  // every row is of that unit
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([] { return Av().frame == nullptr; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(partnerGot, dlg);
    EXPECT_EQ(Rx().unregistrations, (std::vector<int>{63}));
    DestroyWindow(zrcb);
}

TEST_F(Frame, CancelLookupQuotesTheUnitsText) {
    ALARLIST a{};
    a.saSysAdr_byNetAdr = 1;
    a.byDeviceType = 37;
    a.APrio = 1;
    std::memcpy(a.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "00\0" "00", 20);
    std::strcpy(a.szFill, "x' OR '1'='1");
    const std::string clause = CancelLookupClause(a);
    EXPECT_NE(clause.find("szFill = 'x\\' OR \\'1\\'=\\'1'"), std::string::npos) << clause;
    Start("NOACTION");
    // A stored cancel row is found; the quote in the text changes nothing.
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (saSysAdr_byNetAdr, byAlarmStat, dtAOpsTid, APrio, byDeviceType, "
                          "szFill) VALUES (1, 0, '2026-12-24 10:01:00', 1, 37, 'x'' OR ''1''=''1')"));
    EXPECT_TRUE(CancelRowStored(a));
    std::strcpy(a.szFill, "other' OR '1'='1");
    EXPECT_FALSE(CancelRowStored(a));
    // Nor does a quote and a comment sign in a time field: the time goes by its numbers.
    std::strcpy(a.szFill, "other");
    std::memcpy(a.dtAOpsTid + 14, "'#", 2);
    EXPECT_NE(CancelLookupClause(a).find("dtAOpsTid >= '2026-12-24 10:00:00'"), std::string::npos)
            << CancelLookupClause(a);
    EXPECT_FALSE(CancelRowStored(a));
}

}  // namespace

namespace {

// A row chosen with the mouse stays chosen whatever the dialog answered
// before: a paint of the empty list (its prepaint stage answered 32) and an
// acceptance copy by WM_COPYDATA (answered TRUE) left no answer behind for
// the selection change that follows.
TEST_F(Frame, RowsCanBeChosenAfterACustomDrawnPaintAndACopy) {
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* d = History();
    ASSERT_EQ(d->list.GetItemCount(), 0);
    HWND list = GetDlgItem(d->hwnd, IDC_ALARMS);
    zrm::driver::paint(list);
    for (int n = 0; n < 2; ++n) {
        ALARLIST row = avtest::Event(40 + n, 1, "");
        std::memcpy(row.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "00\0" "00", 20);
        row.dtAOpsTid[18] = static_cast<char>('0' + n);
        std::memset(row.dtAKvitTid, 0, sizeof row.dtAKvitTid);
        const GlobalStructHandle h = ZRGlobalAddStructC(&row, sizeof row);
        SendMessage(d->hwnd, WM_SVC_DATA, reinterpret_cast<WPARAM>(Rx().window), MAKELONG(h, AV_KIND_ROW));
    }
    ASSERT_EQ(d->list.GetItemCount(), 2);
    ASSERT_TRUE(zrm::driver::click_item(list, 0));
    EXPECT_EQ(d->list.Selected(), std::vector<int>{0}) << "the click's selection was refused";
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(d->hwnd, IDC_ACCEPT)) != FALSE; }));

    alrecv::AlarmCopy c{};
    COPYDATASTRUCT cds{0, sizeof c, &c};
    SendMessage(d->hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(Rx().window), reinterpret_cast<LPARAM>(&cds));
    ASSERT_TRUE(zrm::driver::click_item(list, 1));
    EXPECT_EQ(d->list.Selected(), std::vector<int>{1}) << "the click's selection was refused";
}

}  // namespace

namespace {

// SIGTERM while the list is still being read: the session's end comes
// through the loop, the dialogs go and their rows with them.
TEST_F(Frame, SigtermDuringTheFirstReadingEndsTheLoopAndLeavesNoRow) {
    AddAlarms(3000, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(WaitFor([] { return Av().historyDlg && Av().historyDlg->hwnd; }));
    ASSERT_EQ(ApplRows(0), 1);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(AlviewRunLoop(), 0);
    EXPECT_EQ(Av().historyDlg, nullptr);
    EXPECT_EQ(ApplRows(0), 0);
}

}  // namespace
