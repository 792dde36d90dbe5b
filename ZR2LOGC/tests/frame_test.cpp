// The main frame in the test process against the real database and the
// system-manager stand-in: the collection the log presentation asks for and
// its answer, refusals, the refused close, the menu and the task-bar button;
// and the worker thread with the core library's calls replaced.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <thread>

#include "CollectorDbTest.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/presentation.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace collectortest;

// Packed like the address in the description tests, here from 1, 2, 3 and 5. The decimal value
// 67636229 ends the name of this unit's sample table.
constexpr uint32_t kUnit = (1u << 26) | (2u << 18) | (3u << 10) | 5u;

// The window of the log presentation: it keeps the answers 2074.
struct Requester {
    // The window procedure is static and has no object to write to, so the list is static too.
    // Every Requester shares it, and the constructor empties it.
    static std::vector<WORD>& Answers() {
        static std::vector<WORD> a;
        return a;
    }
    HWND window = zrtest::MakeHarnessWindow("CollectorTestRequester", Proc);
    Requester() { Answers().clear(); }
    ~Requester() { DestroyWindow(window); }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        // An answer has its code in the high word of lParam and the result in the low word: 1 for
        // a finished collection, 0 for a refused or failed one.
        if (msg == WM_SVC_ANSWER && HIWORD(lParam) == kSCAnswerCode) {
            Answers().push_back(LOWORD(lParam));
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

class Frame : public CollectorDbTest {
public:
    static void SetUpTestSuite() {
        CollectorDbTest::SetUpTestSuite();
        peer_ = new zrtest::UnitPeer({"127.0.0.2"});
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        CollectorDbTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        // The real time and not a fixed one, because AddLoggedUnit places the unit's log relative
        // to the current time as well.
        g_now = time(nullptr);
        SetCollectorClock(nullptr);
        StopSCManualLogCollection(0);
        WNDCLASS wc{};
        // The class stays registered in the process after the first test, and registering the same
        // name again would fail. So it is registered only if it is not found.
        if (!GetClassInfo(nullptr, kCollectorClass, &wc)) {
            wc.lpfnWndProc = AfxWndProc;
            wc.lpszClassName = kCollectorClass;
            ASSERT_TRUE(RegisterClass(&wc));
        }
        // Made with new and without an owner because a frame window deletes itself when its window
        // is destroyed. Deleting it here as well would free it twice.
        frame_ = new CMainFrame;
        ASSERT_TRUE(frame_->Create(kCollectorClass, "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, nullptr));
    }
    void TearDown() override {
        // The check covers a SetUp that stopped before the frame was made.
        if (frame_) frame_->DestroyWindow();  // deletes the frame
        Pump();
        // VisibilityCheck sets these to 1; as globals they would carry over into the next test.
        g_FamilyCreated35 = g_FamilyCreated37 = 0;
        CollectorDbTest::TearDown();
    }
    static zrtest::UnitPeer& Peer() { return *peer_; }
    CMainFrame& F() { return *frame_; }

    // The unit with one logged point, whose log covers the last `hours`.
    static void AddLoggedUnit(const std::string& host, int hours = 2) {
        const int64_t clock = time(nullptr);
        // The log ends now and starts the given number of hours earlier; with the default of 2
        // that is 7200 seconds before the end.
        Peer().set("clock=" + std::to_string(clock) + "&hist_base=" + std::to_string(clock - hours * 3600) +
                   "&hist_end=" + std::to_string(clock) + "&hist_page=100&stall=0");
        AddUnit(kUnit, kFamilySC, host.c_str());
        ZR2LOGDF point{};
        point.uVirAddr = kUnit;
        point.wLogGrp = 1;
        point.wLogProb = 2;
        point.wGrpCid = 16;
        point.wVid = 2;
        point.byLogType = 1;
        // Type 1 is the row of a point. No head row is written here; the test of the schedule adds
        // its own.
        point.byRecType = 1;
        point.UniqueId = 1;
        ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &point, sizeof point), 0);
    }
    // Asks for a collection of the unit's point as the log presentation does.
    void Ask(HWND requester, WORD code = kSCRequestCode, uint32_t unit = kUnit) {
        SCLogRequest r{};
        // The numbers match the point row stored by AddLoggedUnit, so request and database mean
        // the same point. The other entries of the request stay zero.
        r.entries[0] = {unit, 1, 2, 16, 0, 2, 1, {}};
        // The handle goes into the low word of lParam and the code into the high word, while
        // wParam names the window that gets the answer.
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        ASSERT_NE(h, 0);
        ::SendMessage(F().GetSafeHwnd(), WM_ZR2_SC_REQUEST, reinterpret_cast<WPARAM>(requester), MAKELONG(h, code));
    }
    // n is the total number of answers since the Requester was made, not the number of further
    // ones.
    static bool WaitForAnswer(size_t n) {
        return zrtest::PumpUntil([&] { return Requester::Answers().size() >= n; }, 30000);
    }

private:
    static zrtest::UnitPeer* peer_;
    CMainFrame* frame_ = nullptr;
};
zrtest::UnitPeer* Frame::peer_ = nullptr;

TEST_F(Frame, TheLogViewsRequestIsCollectedAndAnswered) {
    AddLoggedUnit(Peer().host());
    // A value other than the 7 expected at the end, so the last check shows that the collection
    // wrote it.
    WritePrivateProfileString("ZRSC_LOG_FLAG", "TimeCollect", "30", TeskIniFile());
    Requester requester;
    Ask(requester.window);
    // The request was sent, not posted, so state and reservation can be read right away, before
    // messages are pumped and the collection can finish.
    EXPECT_EQ(F().ManualSCState(), 3);
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 25) << "the system managers' collector is reserved";
    ASSERT_TRUE(WaitForAnswer(1));
    EXPECT_EQ(Requester::Answers()[0], 1);
    EXPECT_EQ(F().ManualSCState(), 6);
    // The reservation, step 25, has to be given back, or the next request would be refused as
    // busy.
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 0);
    EXPECT_GT(std::stoi(One("SELECT COUNT(*) FROM ZR2LOG_" + std::to_string(kUnit))), 0);
    char days[8] = {};
    GetPrivateProfileString("ZRSC_LOG_FLAG", "TimeCollect", "", days, sizeof days, TeskIniFile());
    EXPECT_STREQ(days, "7");
    EXPECT_EQ(F().ProgressDialog().GetSafeHwnd(), nullptr) << "the progress dialog is closed";
}


// The schedule of the system managers collects a due unit on its own: the
// link's log-on to the stand-in, the worker, the samples stored, the job
// released and the unit's next time planned.
TEST_F(Frame, TheScheduleCollectsADueSystemManagerOnItsOwn) {
    AddLoggedUnit(Peer().host());
    ZR2LOGDF head{};
    head.uVirAddr = kUnit;
    head.wLogGrp = 1;
    head.wGrpCid = 16;
    head.byLogType = 1;
    head.u_StmDat.iUSType = kFamilySC;
    // The head row makes the group one for the schedule: it names the family and holds a
    // collection time of 1, which lies far in the past, so the group is due at once.
    head.u_StmDat.lTimeToCollect = 1;
    head.u_StmDat.wLogPeriod = 2;
    ASSERT_EQ(DbInsertC("ZR2LOGDF", 0, &head, sizeof head), 0);
    AddCollectRow(kUnit, {{1, 1}}, 1);
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET ro_byCh = 8"));  // the system managers' channel
    WritePrivateProfileString("WinSock-C", "Port", "1", GetINIFullPath("MLNK.INI"));
    ZR2LOGSCH& schedule = *F().Group(kFamilySC).schedule;
    ZR2MsgServer& job = *F().Group(kFamilySC).job;
    // Taken before the start, so the next time found in the row can only be later if it was
    // planned anew.
    const time_t started = time(nullptr);
    // Calls the timer's handler directly instead of waiting for the timer to fire.
    schedule.OnTimer(ZR2LOGSCH::kTimer);
    const std::string split = "ZR2LOG_" + std::to_string(kUnit);
    // The unit's table need not exist yet while the wait is running, and counting in a missing
    // table would fail. So the schema is asked first, and a missing table counts as 0 samples.
    auto samples = [&] {
        return One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND LOWER(table_name) "
                   "= LOWER('" + split + "')") == "1"
                   ? std::stoi(One("SELECT COUNT(*) FROM " + split + " WHERE lStartTime > 0"))
                   : 0;
    };
    // Samples alone are not enough: they can be there while the job is still reserved. The wait
    // also needs step and operation back at 0.
    ASSERT_TRUE(zrtest::PumpUntil([&] { return samples() > 0 && job.CollectionStep() == 0 && job.JobOperation() == 0; },
                                  60000))
        << "step " << job.CollectionStep() << " operation " << job.JobOperation();
    auto row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_GT(+row->lNextTimeToCollect, started) << "planned ahead";
}

// Takes the place of the real collecting call and reports failure at once: wParam 0 stands for no
// success, where FakeCollect posts 1.
void UnreachableCollect(HWND window, std::list<SCLogPoint>*, const char*, int) {
    PostMessage(window, WM_ZR2_SC_DONE, 0, 2);
}

TEST_F(Frame, ACollectionThatFailsIsAnsweredWithZero) {
    AddLoggedUnit(Peer().host());
    SCLogCollectionHandler::SetCalls(UnreachableCollect, nullptr);
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    Requester requester;
    Ask(requester.window);
    // The result is kept and the real calls are put back before the assertion. A failed
    // ASSERT_TRUE leaves the test, and the replacement would then stay for the tests that follow.
    const bool answered = WaitForAnswer(1);
    SCLogCollectionHandler::SetCalls(nullptr, nullptr);
    ASSERT_TRUE(answered);
    EXPECT_EQ(Requester::Answers()[0], 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Error detected while collecting LogData !\n\nPlease try again later...\n\n");
    // State 7 is also what a cancelled collection leaves, as the test of the menu shows.
    EXPECT_EQ(F().Group(kFamilySC).job->Status().state, 7);
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 0);
}

// Four requests in a row on the same frame. Each refusal must leave the collector as it was, or
// the next request would fail for the wrong reason.
TEST_F(Frame, RequestsThatCannotBeCarriedOutAreAnsweredWithZero) {
    Requester requester;
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Another request code: only the box.
    Ask(requester.window, 2000);
    // The request with the foreign code gets no answer at all: the next one, below, brings the
    // total to just 1.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Collection request has come from Histview");
    // A unit without its network row: refused, the collector is free again.
    Ask(requester.window);
    Pump();
    ASSERT_EQ(Requester::Answers().size(), 1u);
    EXPECT_EQ(Requester::Answers()[0], 0);
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 0);
    // A unit that does not answer.
    AddLoggedUnit("127.0.0.2:1");
    Ask(requester.window);
    Pump();
    ASSERT_EQ(Requester::Answers().size(), 2u);
    EXPECT_EQ(Requester::Answers()[1], 0);
    // Checked after each refusal, since the reservation could be made before the unit turns out to
    // be out of reach.
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 0);
    // A busy collector.
    ASSERT_TRUE(F().Group(kFamilySC).job->RunJobOperation(25));
    Ask(requester.window);
    Pump();
    ASSERT_EQ(Requester::Answers().size(), 3u);
    EXPECT_EQ(Requester::Answers()[2], 0);
    // The busy collector belongs to someone else here, so the refusal must not set its step back
    // to 0.
    EXPECT_EQ(F().Group(kFamilySC).job->CollectionStep(), 25) << "the other reservation stays";
}

TEST_F(Frame, CloseIsRefusedWithOneBoxAndTheMenuFollowsTheFlags) {
    int boxes = 0;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        ++boxes;
        EXPECT_EQ(r.text, "This application(ZR-SM/ZR-SC log) cannot be closed.\nPlease exit ZRM to close the application.");
        EXPECT_EQ(r.caption, "Information");
        // A second close while the box is open shows nothing.
        ::SendMessage(r.owner, WM_SYSCOMMAND, SC_CLOSE, 0);
        return IDOK;
    });
    ::SendMessage(F().GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // The close sent from inside the handler would have made this 2.
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(IsWindow(F().GetSafeHwnd()));
    ::SendMessage(F().GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(boxes, 2) << "after the box the guard is open again";

    // The frame handles the menu passed in wParam by its command ids, so a bare popup with the
    // four ids is enough.
    HMENU menu = CreatePopupMenu();
    for (UINT id : {ID_ZRSM_COLLECT, ID_ZRSC_COLLECT, ID_ZRSM_CANCEL_AUTO, ID_ZRSC_CANCEL_AUTO})
        AppendMenu(menu, MF_STRING, id, "x");
    // GetMenuState returns all bits set for an id that is not in the menu, which would read as
    // grey. All four ids must therefore be present.
    auto grey = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    ::SendMessage(F().GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(grey(ID_ZRSM_COLLECT));
    EXPECT_TRUE(grey(ID_ZRSM_CANCEL_AUTO));
    EXPECT_TRUE(grey(ID_ZRSC_CANCEL_AUTO));
    ZRSMAutoCollectRunning = 1;
    ::SendMessage(F().GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(grey(ID_ZRSM_CANCEL_AUTO));
    EXPECT_TRUE(grey(ID_ZRSC_CANCEL_AUTO));
    // A global flag, so it is cleared as soon as it has been used; the next part needs it off.
    ZRSMAutoCollectRunning = 0;
    DestroyMenu(menu);

    // The cancel commands do nothing while no automatic collection runs.
    ASSERT_TRUE(F().Group(kFamilySM).job->RunJobOperation(15));
    ::SendMessage(F().GetSafeHwnd(), WM_ZR2_MENU_COMMAND, ID_ZRSM_CANCEL_AUTO, 0);
    // Step 15 is still set, so the command did not touch a reservation made by hand.
    EXPECT_EQ(F().Group(kFamilySM).job->CollectionStep(), 15);
    ZRSMAutoCollectRunning = 1;
    ::SendMessage(F().GetSafeHwnd(), WM_ZR2_MENU_COMMAND, ID_ZRSM_CANCEL_AUTO, 0);
    ZRSMAutoCollectRunning = 0;
    // With the flag on, the same command releases the collector, clears the stop flag again and
    // leaves state 7.
    EXPECT_EQ(F().Group(kFamilySM).job->CollectionStep(), 0);
    EXPECT_TRUE(F().Group(kFamilySM).job->StopFlag() == false);
    EXPECT_EQ(F().Group(kFamilySM).job->Status().state, 7);
}

// A right click into the window: the collector's menu opens where the pointer
// was when the screen gave the click, whatever the pointer did meanwhile.
TEST_F(Frame, TheCollectorsMenuOpensAtTheRightClick) {
    struct Seen {
        int menus = 0;
        // Starts outside the screen, so a handler that did not run cannot match the click.
        POINT at{-1, -1};
        std::vector<UINT> ids;
    } seen;
    // The handler has no captures and gets its data through the context pointer, here seen. It
    // returns 0, as if nothing had been chosen, so no command follows the menu.
    const zrm::PopupMenuPolicy before = zrm::set_popup_menu_handler({[](HMENU menu, HWND, UINT, void* context) -> UINT {
        auto& s = *static_cast<Seen*>(context);
        ++s.menus;
        s.at = zrm::popup_menu_point();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) s.ids.push_back(GetMenuItemID(menu, i));
        return 0;
    }, &seen});
    // Moves the window away from the screen's corner. At the origin, client and screen coordinates
    // would be nearly the same, and a mix-up of the two would hardly show.
    F().SetWindowPos(nullptr, 100, 120, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    F().ShowWindow(SW_SHOWNORMAL);
    POINT click{40, 30};
    ::ClientToScreen(F().GetSafeHwnd(), &click);
    zrm::pointer_seen(click);  // as the screen does with its mouse event
    // Posted and not sent, so the click waits in the queue while the pointer moves on. The message
    // carries client coordinates, but the menu's place is checked in screen coordinates.
    ASSERT_TRUE(::PostMessage(F().GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 30)));
    zrm::pointer_seen(POINT{5, 5});  // moved on before the program read the click
    Pump();
    // Put back before the assertions, because seen is local and the handler must not keep a
    // pointer to it.
    zrm::set_popup_menu_handler(before);
    ASSERT_EQ(seen.menus, 1);
    EXPECT_EQ(seen.at.x, click.x);
    EXPECT_EQ(seen.at.y, click.y);
    EXPECT_EQ(seen.ids, (std::vector<UINT>{ID_ZRSM_COLLECT, ID_ZRSC_COLLECT, ID_ZRSM_CANCEL_AUTO, ID_ZRSC_CANCEL_AUTO}));
}

TEST_F(Frame, TheTaskBarButtonShowsWhileSecondGenerationUnitsAreConfigured) {
    // FALSE refuses the request to open the window from its icon, so the frame stays a button.
    EXPECT_EQ(::SendMessage(F().GetSafeHwnd(), 0x0013 /* WM_QUERYOPEN */, 0, 0), FALSE);
    F().VisibilityCheck();
    // No unit has been added yet, so there is nothing to show.
    EXPECT_FALSE(F().IsWindowVisible());
    AddUnit(kUnit, kFamilySM);
    F().VisibilityCheck();
    EXPECT_TRUE(F().IsWindowVisible());
    // Visible but minimised: the button appears without a window opening.
    EXPECT_TRUE(F().IsIconic());
    // Both flags are set although the only unit added is of family SM.
    EXPECT_EQ(g_FamilyCreated35.load(), 1);
    EXPECT_EQ(g_FamilyCreated37.load(), 1);
    EXPECT_EQ(F().Group(kFamilySM).job->UnitKind(), kFamilySM);
    EXPECT_EQ(F().Group(kFamilySC).schedule->Family(), kFamilySC);
}

// ---- the worker ----

std::atomic<int> g_inside{0}, g_most{0}, g_autoSeen{-1};
// Makes FakeCollect end with an exception instead of a message, to see what the worker does then.
std::atomic<bool> g_throw{false};
std::atomic<int> g_uploads{0};

// Replaces the real collecting call and records how the worker runs it: how many calls overlap,
// and whether the automatic flag is set meanwhile.
void FakeCollect(HWND window, std::list<SCLogPoint>* points, const char*, int mode) {
    // The value is 1 for a call that runs alone and 2 if another is still inside; g_most keeps the
    // highest one seen.
    const int n = ++g_inside;
    g_most = std::max(g_most.load(), n);
    g_autoSeen = ZRSCAutoCollectRunning.load();
    // Keeps the call inside long enough for a second worker to enter if nothing held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Counted down before the exception may leave the function, so a failed call does not stay in
    // the count.
    --g_inside;
    if (g_throw) throw std::runtime_error("lost");
    // Packs the number of points and the mode into one value: 2 points in mode 1 give 21, 3 points
    // in mode 0 give 30.
    PostMessage(window, WM_ZR2_SC_DONE, 1, static_cast<LPARAM>(points->size() * 10 + mode));
}
void FakeUpload(const char*, HWND window) {
    ++g_uploads;
    PostMessage(window, WM_ZR2_SC_LOGCONFIG_END, 0, 0);
}

struct Ends {
    static std::vector<std::pair<UINT, LPARAM>>& List() {
        static std::vector<std::pair<UINT, LPARAM>> l;
        return l;
    }
    HWND window = zrtest::MakeHarnessWindow("CollectorTestWorkerEnds", Proc);
    Ends() { List().clear(); }
    ~Ends() { DestroyWindow(window); }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_ZR2_SC_DONE || msg == WM_ZR2_SC_LOGCONFIG_END) {
            // Stores wParam and lParam of a finished collection as one number, so 1 and 21 become
            // 1021 and a plain failure is 0. The end of an upload is stored with 0 too, so the
            // message has to be looked at first.
            List().push_back({msg, msg == WM_ZR2_SC_DONE ? static_cast<LPARAM>(wParam * 1000) + lParam : 0});
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

// Runs the worker alone, without frame or database, with both outside calls replaced.
class Worker : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SCLogCollectionHandler::SetCalls(FakeCollect, FakeUpload);
        g_most = 0;
        g_throw = false;
        g_uploads = 0;
    }
    void TearDown() override {
        // Restores the real calls, since the replacements are held for the whole process.
        SCLogCollectionHandler::SetCalls(nullptr, nullptr);
        ZRSCAutoCollectRunning = 0;
        SessionTest::TearDown();
    }
    // The points are empty, as the replaced call only looks at their number.
    static std::list<SCLogPoint> Points(int n) { return std::list<SCLogPoint>(static_cast<size_t>(n)); }
};

TEST_F(Worker, CollectsOrUploadsOneAtATimeAndReportsByMessage) {
    Ends ends;
    SCLogCollectionHandler::Launch(ends.window, Points(2), "127.0.0.2:80", 1);
    SCLogCollectionHandler::Launch(ends.window, Points(3), "127.0.0.2:80", 0);
    SCLogCollectionHandler::Launch(ends.window, {}, "127.0.0.2:80", 1);  // no points: the configuration
    // All three workers are started before any message is pumped, so they compete for their turn.
    ASSERT_TRUE(zrtest::PumpUntil([] { return Ends::List().size() >= 3; }, 5000));
    EXPECT_EQ(g_most.load(), 1) << "the calls run one after another";
    EXPECT_EQ(g_uploads.load(), 1);
    std::vector<LPARAM> done;
    for (auto& [msg, v] : Ends::List())
        if (msg == WM_ZR2_SC_DONE) done.push_back(v);
    // The order in which the workers get their turn is not fixed, so the results are sorted before
    // they are compared.
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<LPARAM>{1000 + 21, 1000 + 30}));
    EXPECT_EQ(ZRSCAutoCollectRunning.load(), 0);
}

TEST_F(Worker, OnlyTheAutomaticWorkerClearsItsFlagAndAFailedCallStillEnds) {
    Ends ends;
    ZRSCAutoCollectRunning = 1;  // an automatic collection runs elsewhere
    SCLogCollectionHandler::Launch(ends.window, Points(1), "h", 0);
    ASSERT_TRUE(zrtest::PumpUntil([] { return Ends::List().size() >= 1; }, 5000));
    // The worker clears its flag only after posting its end, so the message alone is too early a
    // moment. The short wait gives a wrong clearing time to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ZRSCAutoCollectRunning.load(), 1);

    // Cleared by the test, so the 1 that the next call sees can only come from the automatic
    // worker.
    ZRSCAutoCollectRunning = 0;
    g_throw = true;
    SCLogCollectionHandler::Launch(ends.window, Points(1), "h", 1);
    ASSERT_TRUE(zrtest::PumpUntil([] { return Ends::List().size() >= 2; }, 5000));
    EXPECT_EQ(g_autoSeen.load(), 1) << "set while the automatic call runs";
    // The replaced call threw before it posted anything, so this message was sent by the worker
    // itself. Without it a waiting window would not learn that the collection had ended.
    EXPECT_EQ(Ends::List()[1].second, 0) << "cancelled or not started: (0, 0)";
    // The worker clears its flag after it posted its end.
    EXPECT_TRUE(zrtest::PumpUntil([] { return ZRSCAutoCollectRunning.load() == 0; }, 5000))
        << "the automatic worker's flag still set 5 s after its end";
}

}  // namespace
