// A unit's collection run from the schedule's tick to the disconnection,
// against the second-generation unit stand-in and the real database: the
// connection, the log-on, the description steps (a small parser stand-in),
// the check of the queued groups, the pages of every point, the merge, the
// disconnection and the end of the job; a lost page answer that ends the
// job and the next run that resumes; refused connections and log-ons.
#include <cstring>
#include <map>

#include "CollectorDbTest.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrtest/zr2_unit.h"

#include <sys/stat.h>

namespace {

using namespace collectortest;

constexpr uint32_t kUnit = (3u << 26) | (1u << 18) | (2u << 10) | 4u;
const std::string kSplit = "ZR2LOG_" + std::to_string(kUnit);

// The description parser's part: device.xml read (7 -> 8), the log groups
// checked (48 -> 50).
struct Parser {
    static Parser*& Current() {
        static Parser* p = nullptr;
        return p;
    }
    HWND window = nullptr;
    ZR2MsgServer* job = nullptr;
    std::vector<int> orders;
    Parser() {
        Current() = this;
        window = zrtest::MakeHarnessWindow("CollectorTestParser", Proc);
    }
    ~Parser() {
        DestroyWindow(window);
        Current() = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        Parser* p = Current();
        if (p && msg == WM_ZR2_STEP) {
            const WORD code = HIWORD(lParam);
            p->orders.push_back(code);
            const HWND job = reinterpret_cast<HWND>(wParam);
            if (code == 7) SendMessage(job, WM_ZR2_STEP, reinterpret_cast<WPARAM>(h), MAKELONG(0, 8));
            if (code == 48) {
                // The unit logs both groups (components 101 and 102).
                CompContainer& model = p->job->Components();
                model.components = {{"Temperatures", "cLogGroup", 101}, {"Pressures", "cLogGroup", 102}};
                cConsCheckInfo& list = p->job->DeviceGroups();
                list.ResetCheck();
                for (uint16_t g = 1; g <= 2; ++g) list.AddAsk(ConsCheckItem{g, static_cast<uint16_t>(100 + g), 0, 0, 2});
                SendMessage(job, WM_ZR2_STEP, reinterpret_cast<WPARAM>(h), MAKELONG(0, 50));
            }
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

class Run : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        // The stand-ins' windows belong to the test's own session: made
        // before it, they would live in the default session of the machine,
        // which every other run may use.
        unit_ = std::make_unique<zrtest::Zr2UnitStandIn>();
        parser_ = std::make_unique<Parser>();
        WritePrivateProfileString("ZR2LOGC", "LogCollectionOn", nullptr, TeskIniFile());
        ZRSMAutoCollectRunning = 0;
        g_now = Local(2026, 6, 10, 10, 0);
        now_ = LocalWallSeconds(g_now);
        c_ = std::make_unique<Collector>(kFamilySM);
        auto make = [](CWnd& w) {
            return w.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
        };
        retrieval_ = std::make_unique<ZR2LogRetrieve>(c_->job.get());
        store_ = std::make_unique<DBZR2LogBackup>(c_->job.get());
        ASSERT_TRUE(make(*retrieval_));
        ASSERT_TRUE(make(*store_));
        group_.job = c_->job.get();
        group_.schedule = c_->schedule.get();
        group_.retrieval = retrieval_.get();
        group_.store = store_.get();
        WireCollectorGroup(group_);
        c_->job->SetParser(parser_->window);
        parser_->job = c_->job.get();
        c_->job->SearchServices();
        Pump();
        ASSERT_EQ(c_->job->Dispatcher(), unit_->window());

        AddUnit(kUnit, kFamilySM);
        // Two groups of ten points, a week of five-minute samples each.
        for (int g = 1; g <= 2; ++g) {
            AddGroup(kUnit, g, 168, kFamilySM, 10, now_ - 60);
            ASSERT_TRUE(db().exec("UPDATE ZR2LOGDF SET wGrpCid = " + std::to_string(100 + g) +
                                  " WHERE wLogGrp = " + std::to_string(g)));
        }
        AddCollectRow(kUnit, {{1, now_ - 60}, {2, now_ - 60}}, now_ - 60);
        for (uint16_t ch = 1; ch <= 20; ++ch) {
            zrtest::Zr2Series s;
            s.base = now_ - 7 * 86400;
            s.interval = 300;
            s.end = now_ - 300;
            s.value = [ch](int64_t i) { return static_cast<uint32_t>((i * 13 + ch * 101) % 5000); };
            series_[ch] = s;
            unit_->series(ch, s);
        }
    }
    void TearDown() override {
        retrieval_->DestroyWindow();
        store_->DestroyWindow();
        retrieval_.reset();
        store_.reset();
        c_.reset();
        parser_.reset();
        unit_.reset();
        ZRSMAutoCollectRunning = 0;
        CollectorDbTest::TearDown();
    }
    size_t Count(int code) const {
        return c_->job->StepCount(code);
    }
    // What the run has come to, for a wait that ran out.
    std::string State() const {
        std::string t = "op " + std::to_string(c_->job->JobOperation()) + " step " +
                        std::to_string(c_->job->CollectionStep()) + " logons " + std::to_string(unit_->logOns) +
                        " pages " + std::to_string(unit_->starts().size()) + " line";
        for (auto& l : unit_->line()) t += " " + std::to_string(l.code);
        t += " steps";
        for (int s : c_->job->StepsReceived()) t += " " + std::to_string(s);
        return t;
    }
    // One tick of the schedule; pumps until the job has ended the unit (43).
    testing::AssertionResult Tick() {
        const size_t ended = Count(43);
        c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
        if (zrtest::PumpUntil([&] { return Count(43) > ended; }, 60000)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the unit's run did not end within 60 s: " << State();
    }
    // Every stored sample of a channel compared with the series: the rows
    // follow each other from sample `from` on; the count.
    int Compare(uint16_t channel, int64_t from = 0) {
        const zrtest::Zr2Series& s = series_[channel];
        const int group = (channel - 1) / 10 + 1, point = (channel - 1) % 10 + 1;
        int checked = 0;
        int64_t expected = from;
        for (auto& row : db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, HEX(u_LogDat_flDataTab) FROM " + kSplit +
                                   " WHERE lStartTime > 0 AND wLogGrp = " + std::to_string(group) +
                                   " AND wLogProbe = " + std::to_string(point) + " ORDER BY lStartTime")) {
            const int64_t first = (std::stol(row[0]) - s.base) / s.interval;
            EXPECT_EQ(first, expected) << "channel " << channel << ": rows follow each other";
            const int count = std::stoi(row[1]);
            for (int k = 0; k < count; ++k) {
                uint8_t b[4];
                for (int j = 0; j < 4; ++j)
                    b[j] = static_cast<uint8_t>(std::stoi(row[2].substr(8 * k + 2 * j, 2), nullptr, 16));
                float f;
                std::memcpy(&f, b, 4);
                EXPECT_EQ(f, static_cast<float>(s.value(first + k))) << "channel " << channel << " sample " << first + k;
                ++checked;
            }
            expected = first + count;
        }
        return checked;
    }
    void Extend(int32_t end) {
        for (auto& [ch, s] : series_) {
            s.end = end;
            unit_->series(ch, s);
        }
    }

    std::unique_ptr<zrtest::Zr2UnitStandIn> unit_;
    std::unique_ptr<Parser> parser_;
    std::unique_ptr<Collector> c_;
    std::unique_ptr<ZR2LogRetrieve> retrieval_;
    std::unique_ptr<DBZR2LogBackup> store_;
    CollectorGroup group_;
    std::map<uint16_t, zrtest::Zr2Series> series_;
    int32_t now_ = 0;
};

TEST_F(Run, AWeekOfTwentyPointsArrivesEqualToTheUnitsSeriesAndTheNextRunAddsOnlyTheNew) {
    ASSERT_TRUE(db().exec("UPDATE VNETCNF SET szGrp3 = 'Bob''s cold room'"));
    ASSERT_TRUE(Tick());
    // The consistency pass wrote the unit's current name into its head rows.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE byRecType = 0 AND u_StmDat_szSiteName = 'Bob''s cold room'"),
              "2");
    const int week = 7 * 86400 / 300 - 1 + 1;  // base .. now - 300
    for (uint16_t ch = 1; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), week) << "channel " << ch;

    // The road of the run.
    ASSERT_GE(unit_->line().size(), 2u);
    EXPECT_EQ(unit_->line()[0].code, 118);
    EXPECT_EQ(unit_->line()[1].code, 119);
    EXPECT_EQ(unit_->line()[0].handle, unit_->line()[1].handle);
    EXPECT_EQ(unit_->logOns, 1);
    EXPECT_EQ(unit_->checks, 2) << "the stored definitions, then the queued groups";
    EXPECT_EQ(parser_->orders, (std::vector<int>{7, 48}));
    EXPECT_EQ(c_->job->JobOperation(), 0);
    EXPECT_EQ(c_->job->CollectionStep(), 0);
    EXPECT_EQ(c_->job->Status().state, 6);
    EXPECT_EQ(c_->schedule->ConnectHandle(), 0);
    EXPECT_EQ(ZRSMAutoCollectRunning.load(), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGTM"), "0") << "the working table is emptied at the end";
    // The unit's next collection lies ahead, its retry count cleared.
    auto row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_GT(+row->lNextTimeToCollect, now_);
    EXPECT_EQ(row->fColRetryCnt, 0);

    // A disconnect asked again names no freed record.
    EXPECT_EQ(c_->schedule->StartCollectionRun(UnitCollectRequest{}, 2), 0);
    Pump();
    EXPECT_EQ(unit_->line().size(), 2u);

    // The next run, when it is due, adds only what is new up to its start.
    const size_t requests = unit_->starts().size();
    g_now += row->lNextTimeToCollect - now_ + 60;
    const int32_t later = LocalWallSeconds(g_now);
    Extend(later + 3000);  // the unit's clock runs a little ahead: nothing after the run's start is stored
    ASSERT_TRUE(Tick());
    const int total = static_cast<int>((later - 1 - series_[1].base) / 300) + 1;
    for (uint16_t ch = 1; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), total) << "channel " << ch;
    // The first page of every point started right after its last stored sample.
    EXPECT_EQ(unit_->starts()[requests], now_ - 300 + 300);
}

TEST_F(Run, ALostPageAnswerEndsTheJobAndTheNextRunResumes) {
    unit_->faults("ok,ok,lose");
    c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return retrieval_->Waiting() && unit_->starts().size() == 3; }, 30000))
        << "the third page was not asked for: " << State();
    Pump();
    ASSERT_TRUE(retrieval_->Waiting()) << "the third answer is lost";
    const size_t ended = Count(43);
    retrieval_->OnTimer(ZR2LogRetrieve::kAnswerTimer);  // its time has run out
    // Asked to close again before the dispatcher answered: nothing more goes out.
    EXPECT_EQ(c_->schedule->StartCollectionRun(UnitCollectRequest{}, 2), 1);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(43) > ended; }, 30000)) << "the job did not end: " << State();
    EXPECT_EQ(c_->job->JobOperation(), 0);
    EXPECT_EQ(c_->job->CollectionStep(), 0);
    ASSERT_EQ(unit_->line().size(), 2u);
    EXPECT_EQ(unit_->line()[1].code, 119) << "the line is closed";
    auto row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fColRetryCnt, 1);
    EXPECT_EQ(+row->lNextTimeToCollect, now_ + 1200) << "tried again in 20 minutes";
    EXPECT_EQ(Compare(11), 600) << "the two pages that came are stored";
    EXPECT_EQ(Compare(1), 0) << "the other group was dropped from the run";

    // Twenty minutes later the unit is collected. The point that had its first
    // pages goes on after its last sample; the others start a log period
    // (a week) back from the new time.
    g_now += 1260;
    ASSERT_TRUE(Tick());
    const int week = 7 * 86400 / 300;
    const int64_t moved = (1260 + 299) / 300;
    for (uint16_t ch = 1; ch <= 20; ++ch) {
        const int64_t from = ch == 11 ? 0 : moved;
        EXPECT_EQ(Compare(ch, from), week - from) << "channel " << ch;
    }
    row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fColRetryCnt, 0);
    EXPECT_GT(+row->lNextTimeToCollect, LocalWallSeconds(g_now));
}

// A unit that reports a log period of 0 gets a next time a retry delay
// ahead, so the unit due after it is collected in the next pass instead of
// the first unit again and again.
TEST_F(Run, AUnitWithoutALogPeriodDoesNotStarveTheOthers) {
    const uint32_t other = (3u << 26) | (1u << 18) | (2u << 10) | 9u;
    AddUnit(other, kFamilySM);
    AddGroup(other, 1, 0, kFamilySM, 10, now_ - 600);
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGDF SET wGrpCid = 101 WHERE uVirAddr = " + std::to_string(other)));
    AddCollectRow(other, {{1, now_ - 600}}, now_ - 600);  // due before the fixture's unit

    ASSERT_TRUE(Tick());
    EXPECT_EQ(unit_->logOns, 1);
    auto row = CollectRow(other);
    ASSERT_TRUE(row);
    EXPECT_EQ(+row->lTimeToCollect[0], now_ + 1200) << "tried again after the retry delay";
    EXPECT_EQ(+row->lNextTimeToCollect, now_ + 1200);

    ASSERT_TRUE(Tick());
    EXPECT_EQ(unit_->logOns, 2);
    for (uint16_t ch = 1; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), 7 * 86400 / 300) << "channel " << ch;
    row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_GT(+row->lNextTimeToCollect, now_);
}

TEST_F(Run, ARefusedConnectionOrLogOnCollectsNothingAndReleasesTheJob) {
    unit_->refuseConnect = true;
    c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
    Pump();
    ASSERT_EQ(unit_->line().size(), 1u);
    EXPECT_EQ(c_->schedule->ConnectHandle(), 0) << "the connect record is given back";
    EXPECT_EQ(unit_->logOns, 0);
    EXPECT_TRUE(unit_->starts().empty());

    auto row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fColRetryCnt, 1);
    EXPECT_EQ(+row->lNextTimeToCollect, now_ + 1200);
    EXPECT_EQ(c_->job->CollectionStep(), 0) << "the job is free";
    EXPECT_TRUE(c_->schedule->TimerRunning()) << "the schedule tries again after TrigDelay";
    EXPECT_EQ(c_->schedule->TimerPeriod(), 5u * 60000);
    EXPECT_FALSE(c_->schedule->WatchArmed()) << "no run to watch";
    // A watch that fired all the same counts nothing and raises nothing.
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);
    Pump();
    row = CollectRow(kUnit);
    EXPECT_EQ(row->fColRetryCnt, 1);
    EXPECT_EQ(row->fAlarmReported, 0);
    EXPECT_EQ(+row->lNextTimeToCollect, now_ + 1200);
    EXPECT_TRUE(Receiver().events.empty());

    // A unit that refuses the log-on: the line is closed, the unit tried again later.
    unit_->refuseConnect = false;
    unit_->refuseLogOn = true;
    g_now += 1260;
    ASSERT_TRUE(Tick());
    EXPECT_EQ(unit_->logOns, 1);
    ASSERT_EQ(unit_->line().size(), 3u);
    EXPECT_EQ(unit_->line()[2].code, 119);
    EXPECT_TRUE(unit_->starts().empty());
    row = CollectRow(kUnit);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fColRetryCnt, 2);
    EXPECT_EQ(+row->lNextTimeToCollect, LocalWallSeconds(g_now) + 1200);
    EXPECT_EQ(c_->job->CollectionStep(), 0);
    EXPECT_EQ(c_->job->JobOperation(), 0);
}

// The run watch ends only a run that stopped answering: a run whose pages
// keep coming goes on past it; a run that hears nothing for a whole watch
// ends through the failure road, counted once, without the event of the
// fifth failure.
TEST_F(Run, TheRunWatchEndsOnlyARunThatStoppedAnswering) {
    c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return unit_->starts().size() >= 5; }, 30000)) << State();
    ASSERT_TRUE(c_->schedule->WatchArmed());
    const size_t ended = Count(43);
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // the watch's time is up while pages come
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(43) > ended; }, 60000)) << State();
    for (uint16_t ch = 1; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), 7 * 86400 / 300) << "channel " << ch;
    EXPECT_EQ(CollectRow(kUnit)->fColRetryCnt, 0);
    EXPECT_FALSE(c_->schedule->WatchArmed()) << "the run has ended";

    // The next run loses an answer and hears nothing more.
    g_now += CollectRow(kUnit)->lNextTimeToCollect - now_ + 60;
    const int32_t later = LocalWallSeconds(g_now);
    Extend(later);
    unit_->faults("ok,lose");
    const size_t lines = unit_->line().size(), pages = unit_->starts().size();
    c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return retrieval_->Waiting() && unit_->starts().size() == pages + 2; }, 30000))
        << State();
    Pump();
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // pages came since the run began: watched again
    Pump();
    EXPECT_EQ(unit_->line().size(), lines + 1) << "the line stays open";
    const size_t ended2 = Count(43);
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // nothing since
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(43) > ended2 && c_->job->CollectionStep() == 0; }, 30000))
        << State();
    ASSERT_EQ(unit_->line().size(), lines + 2);
    EXPECT_EQ(unit_->line().back().code, 119) << "the line is closed";
    auto row = CollectRow(kUnit);
    EXPECT_EQ(row->fColRetryCnt, 1) << "one failure";
    EXPECT_EQ(row->fAlarmReported, 0);
    EXPECT_EQ(+row->lNextTimeToCollect, later + 1200);
    EXPECT_TRUE(Receiver().events.empty()) << "the event comes with the fifth failure";
    // The lost answer's own time-out, later, finds the run ended.
    retrieval_->OnTimer(ZR2LogRetrieve::kAnswerTimer);
    Pump();
    EXPECT_EQ(CollectRow(kUnit)->fColRetryCnt, 1);
    EXPECT_EQ(unit_->line().size(), lines + 2);
}

// The pages of one point are what a first collection of a long log is made
// of, with no step between them: while they come, the watch keeps the run.
TEST_F(Run, TheRunWatchKeepsARunWhilePagesOfOnePointCome) {
    // The first point's week takes seven pages; its fifth answer is lost.
    unit_->faults("ok,ok,ok,ok,lose");
    c_->schedule->OnTimer(ZR2LOGSCH::kTimer);
    // The first page asked for, its answer not yet read.
    ASSERT_TRUE(zrtest::PumpUntil([&] { return unit_->starts().size() == 1; }, 30000)) << State();
    ASSERT_TRUE(c_->schedule->WatchArmed());
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // the run had begun: watched again
    const uint32_t finished = c_->job->StepCount(33);
    ASSERT_TRUE(zrtest::PumpUntil([&] { return retrieval_->Waiting() && unit_->starts().size() == 5; }, 30000))
        << State();
    Pump();
    ASSERT_EQ(c_->job->StepCount(33), finished) << "still the first point";
    const size_t lines = unit_->line().size();
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // four pages came since
    Pump();
    EXPECT_EQ(unit_->line().size(), lines) << "the line stays open";
    EXPECT_TRUE(c_->schedule->WatchArmed());
    EXPECT_EQ(CollectRow(kUnit)->fColRetryCnt, 0);
    c_->schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);  // nothing since: the run has stopped answering
    ASSERT_TRUE(zrtest::PumpUntil([&] { return c_->job->CollectionStep() == 0 && unit_->line().size() > lines; }, 30000))
        << State();
    EXPECT_EQ(unit_->line().back().code, 119) << "the line is closed";
    EXPECT_EQ(CollectRow(kUnit)->fColRetryCnt, 1);
}

// A resident job keeps only the latest step codes, however many it hears.
TEST_F(Run, TheJobKeepsABoundedListOfSteps) {
    for (int i = 0; i < 5000; ++i)
        ::SendMessage(c_->job->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, 999));  // a code no step answers
    EXPECT_LE(c_->job->StepsReceived().size(), 64u);
    EXPECT_EQ(c_->job->StepsReceived().back(), 999);
    EXPECT_EQ(c_->job->JobOperation(), 0);
}

// Connections of the manual dialog that fail are shown: a Collect whose
// connection the dispatcher refuses and an Upload that cannot connect end
// with "Communication Error" instead of a progress left waiting.
TEST_F(Run, TheManualDialogShowsAConnectionThatFails) {
    const uint32_t u = (3u << 26) | (1u << 18) | (2u << 10) | 1001u;
    AddUnit(u, kFamilySM);
    AddGroup(u, 1, 168, kFamilySM, 10, now_ + 3600);
    AddCollectRow(u, {{1, now_ + 3600}}, now_ + 3600);
    unit_->refuseConnect = true;
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    CLogCollectionDlg dialog(c_->job.get(), c_->schedule.get());
    std::vector<std::string> collect, upload;
    bool collectEnded = false, uploadEnded = false;
    zrm::driver::OnDialog run(IDD_LOG_COLLECTION, [&](const zrm::driver::OpenedDialog& d) {
        CLogSelList& tree = dialog.Tree();
        ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), tree.FindUnitItem(u, false)));
        zrm::driver::key(VK_SPACE);
        ASSERT_TRUE(zrm::driver::choose(GetDlgItem(d.dialog, IDC_LC_NETWORK), 0));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_COLLECT));
        collectEnded = zrtest::PumpUntil([&] { return !dialog.Progress(); }, 10000);
        collect = boxes;
        boxes.clear();
        c_->job->RunJobOperation(0);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_UPLOAD));
        uploadEnded = zrtest::PumpUntil([&] { return !dialog.Progress(); }, 10000);
        upload = boxes;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(run.count(), 1);
    EXPECT_TRUE(collectEnded) << "the collection's progress ended: " << State();
    EXPECT_EQ(collect, std::vector<std::string>{"Error: Communication Error"});
    EXPECT_TRUE(uploadEnded) << "the upload's progress ended: " << State();
    EXPECT_EQ(upload, std::vector<std::string>{"Error: Communication Error"});
    EXPECT_EQ(unit_->line().size(), 2u) << "two connects, both refused";
    EXPECT_EQ(c_->job->CollectionStep(), 0);
}

TEST_F(Run, AGroupWhoseDefinitionTheUnitChangedIsNotCollectedAndTheConflictIsReportedOnce) {
    unit_->checksum(102, 77);  // the unit's group 2 no longer matches its stored definition
    ASSERT_TRUE(Tick());
    EXPECT_EQ(unit_->checks, 2) << "the stored definitions differ, then the queued groups";
    EXPECT_EQ(LogCollectionOn(), "0");
    for (uint16_t ch = 1; ch <= 10; ++ch) EXPECT_EQ(Compare(ch), 7 * 86400 / 300) << "channel " << ch;
    for (uint16_t ch = 11; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), 0) << "channel " << ch;
    int conflicts = 0;
    for (const SystemEventRecord& e : Receiver().events)
        conflicts += std::string(e.text).find("Conflict between ZRM and ZR-SM log definition") != std::string::npos;
    EXPECT_EQ(conflicts, 1);
    EXPECT_EQ(c_->job->CollectionStep(), 0);
}

TEST_F(Run, AManualCollectionOfOneGroupCollectsItsPointsAndEndsTheJob) {
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    ASSERT_TRUE(c_->job->RunJobOperation(25));  // claimed as the dialog claims it
    SetLogCollectionOn("1");  // as the dialog's Collect button writes it
    const size_t before = Count(57) + Count(43);
    ASSERT_TRUE(c_->schedule->QueueManualCollection(unit, kUnit, {{1, 1}}));
    EXPECT_EQ(c_->job->Status().total, 10) << "ten points to collect";
    // A second request while the run is open queues but starts nothing.
    EXPECT_FALSE(c_->schedule->QueueManualCollection(unit, kUnit, {{1, 1}}));
    // The progress the dialog shows, as the retrieval reports it: the point
    // being collected, the points done and the start of the page asked for.
    std::vector<uint16_t> numbers, done;
    std::map<uint16_t, std::string> firstPage;
    auto watch = [&] {
        const JobStatus& s = c_->job->Status();
        if (s.state != 3 || s.number == 0) return;
        if (numbers.empty() || numbers.back() != s.number) {
            numbers.push_back(s.number);
            done.push_back(s.done);
            firstPage[s.number] = s.text;
        }
    };
    ASSERT_TRUE(zrtest::PumpUntil(
        [&] {
            watch();
            return Count(57) + Count(43) > before && c_->job->CollectionStep() == 0;
        },
        60000))
        << State();
    for (uint16_t ch = 1; ch <= 10; ++ch) EXPECT_EQ(Compare(ch), 7 * 86400 / 300) << "channel " << ch;
    for (uint16_t ch = 11; ch <= 20; ++ch) EXPECT_EQ(Compare(ch), 0) << "channel " << ch;
    EXPECT_EQ(unit_->line().back().code, 119);
    EXPECT_EQ(unit_->checks, 2);
    EXPECT_EQ(c_->job->Status().state, 6);
    EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "group 1, points 1 to 10";
    EXPECT_EQ(done, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "a point counts once, however many pages";
    const time_t start = now_ - 168 * 3600;  // the first page starts a log period back
    struct tm utc {};
    gmtime_r(&start, &utc);
    char text[64] = {};
    EXPECT_EQ(firstPage[1], asctime_r(&utc, text));
}

TEST_F(Run, AManualCollectionWithAConflictAsksBeforeItGoesOn) {
    unit_->checksum(101, 77);  // group 1 differs from its stored definition
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    for (int answer : {IDNO, IDYES}) {
        std::vector<std::string> boxes;
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            return answer;
        });
        c_->job->RunJobOperation(0);
        ASSERT_TRUE(c_->job->RunJobOperation(25));
        SetLogCollectionOn("1");
        const size_t lines = unit_->line().size();
        ASSERT_TRUE(c_->schedule->QueueManualCollection(unit, kUnit, {{1, 1}, {2, 1}}));
        ASSERT_TRUE(zrtest::PumpUntil(
            [&] { return unit_->line().size() == lines + 2 && c_->job->CollectionStep() == 0; }, 60000));
        Pump();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Conflict found: Conflict between ZRM and ZR-SM log definition.\n\nDo you still want to "
                            "continue ?\n\n");
        // No: nothing is collected. Yes: the group that agrees with the unit is.
        if (answer == IDNO) {
            EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
                          "LOWER(table_name) = LOWER('" + kSplit + "')"),
                      "0");
            continue;
        }
        EXPECT_EQ(Compare(11), 7 * 86400 / 300);
        EXPECT_EQ(Compare(1), 0) << "the group that differs is not collected";
    }
}

TEST_F(Run, FailuresInARowRaiseTheEventOnceAndSpaceTheRetries) {
    c_->schedule->BuildCollectionQueue();
    AlarmFunc& alarm = c_->job->Alarm();
    ZR2LOGCL& row = c_->schedule->CurrentCollectRow();
    ASSERT_EQ(row.uVirAddr, kUnit);
    std::vector<int32_t> delays;
    std::vector<size_t> events;
    for (int i = 0; i < 6; ++i) {
        alarm.EndLogOn(66);
        delays.push_back(CollectRow(kUnit)->lNextTimeToCollect - now_);
        Pump();
        events.push_back(Receiver().events.size());
    }
    EXPECT_EQ(delays, (std::vector<int32_t>{1200, 1200, 1200, 1200, 10800, 10800}));
    EXPECT_EQ(events, (std::vector<size_t>{0, 0, 0, 0, 1, 1})) << "the event with the fifth failure, once";
    EXPECT_NE(std::string(Receiver().events[0].text).find(CollectorText(IDS_COMMUNICATION_FAILURE).substr(0, 40)),
              std::string::npos);
    row.fColRetryCnt = 127;
    row.fAlarmReported = 1;
    alarm.ScheduleRetry(row);
    EXPECT_EQ(CollectRow(kUnit)->fColRetryCnt, 0) << "the count wraps";
    EXPECT_EQ(CollectRow(kUnit)->fAlarmReported, 1) << "and the reported bit stays";
    EXPECT_EQ(+CollectRow(kUnit)->lNextTimeToCollect, now_ + 1200);
}

TEST_F(Run, TheNextCollectionIsTheEarliestDefinedGroupWithinTheDayOrWeek) {
    struct Case {
        int weekly;
        int32_t group1, group2, group3;  // group 3 has no definition
        int32_t expected;                // 0: the time the row came with
    };
    const int32_t h = 3600;
    for (const Case& c : std::vector<Case>{
             {0, 2 * h, 1 * h, 0, 1 * h},         // two groups: the earlier
             {0, 25 * h, 0, 0, 0},                // beyond the day
             {1, 25 * h, 0, 0, 25 * h},           // within the week
             {0, -h, 3 * h, 0, 3 * h},            // a past time never counts
             {0, 0, 0, h / 2, 0},                 // nor a group without a definition
         }) {
        Ini("ZRLOG", "WeeklyCollect", c.weekly);
        ZR2LOGCL row{};
        row.uVirAddr = kUnit;
        row.lNextTimeToCollect = 12345;
        for (auto [g, t] : {std::pair{1, c.group1}, {2, c.group2}, {3, c.group3}})
            row.lTimeToCollect[g - 1] = t ? now_ + t : 0;
        store_->ScheduleNextCollection(0, row);
        EXPECT_EQ(+CollectRow(kUnit)->lNextTimeToCollect, c.expected ? now_ + c.expected : 12345)
            << c.weekly << " " << c.group1 << " " << c.group2;
    }
    Ini("ZRLOG", "WeeklyCollect", 0);
}

TEST_F(Run, TheJobsStartCancelAndProgress) {
    ZR2MsgServer& job = *c_->job;
    UnitCollectRequest unit{};
    ASSERT_TRUE(ReadUnitRequest(kUnit, unit, nullptr));
    // Busy or of no family: refused, nothing changes.
    ASSERT_TRUE(job.RunJobOperation(15));
    EXPECT_FALSE(job.JobCommand(1, unit));
    EXPECT_EQ(job.CollectionStep(), 15);
    job.RunJobOperation(16);
    job.SetUnitKind(36);
    EXPECT_FALSE(job.JobCommand(1, unit));
    job.SetUnitKind(kFamilySM);
    // A job already logged on (by the schedule) sends no connect request.
    job.SetLogOnHandle(1);
    EXPECT_TRUE(job.JobCommand(1, unit));
    EXPECT_EQ(job.JobOperation(), 3);
    Pump();
    EXPECT_TRUE(unit_->line().empty());
    job.SetLogOnHandle(0);
    job.RunJobOperation(0);

    // The stop path of an idle job closes nothing.
    job.JobCommand(2, unit);
    EXPECT_EQ(job.Status().state, 7);
    EXPECT_FALSE(job.RunJobOperation(14));
    EXPECT_FALSE(job.StopFlag());
    EXPECT_EQ(job.JobOperation(), 0);
    Pump();
    EXPECT_TRUE(unit_->line().empty());

    // Progress: done always ends in 6, texts are cut to 39 characters.
    job.RunJobOperation(25);
    job.UpdateJobStatus(12, 3, false, nullptr);
    EXPECT_EQ(job.Status().total, 12);
    job.SetCollectionStep(29);
    job.UpdateJobStatus(1, 4, false, std::string(45, 'x').c_str());
    EXPECT_EQ(job.Status().state, 3);
    EXPECT_EQ(job.Status().done, 1);
    EXPECT_EQ(std::string(job.Status().text), std::string(39, 'x'));
    job.UpdateJobStatus(0, 4, false, nullptr);
    EXPECT_EQ(job.Status().done, 1) << "only a new point counts";
    job.UpdateJobStatus(0, 0, true, nullptr);
    EXPECT_EQ(job.Status().state, 6);
    job.RunJobOperation(16);

    // A refused connection of the job's own start ends the unit with the reason.
    unit_->refuseConnect = true;
    EXPECT_TRUE(job.JobCommand(1, unit));
    ASSERT_TRUE(zrtest::PumpUntil([&] { return Count(57) > 0; }, 30000));
    EXPECT_EQ(unit_->line().size(), 1u) << "no disconnect for a line that was never opened";
    EXPECT_EQ(job.Status().statusText.rfind("Can't not connect to ", 0), 0u);
    EXPECT_EQ(job.Status().state, 7);
    EXPECT_EQ(job.JobOperation(), 0);
}


// The manual collection dialog driven as a user drives it, against the unit
// stand-in: three checked units collected one after the other with progress,
// a Stop during the second that leaves the first pending for the next Collect,
// automatic collection switched off and on, one unit's logs deleted.
TEST_F(Run, TheManualDialogCollectsThreeUnitsStopsSwitchesModesAndDeletes) {
    std::vector<uint32_t> units;
    for (uint32_t n = 1001; n <= 1003; ++n) {
        const uint32_t u = (3u << 26) | (1u << 18) | (2u << 10) | n;
        units.push_back(u);
        AddUnit(u, kFamilySM);
        for (int g = 1; g <= 2; ++g) AddGroup(u, g, 168, kFamilySM, 10, now_ - 60);
        ASSERT_TRUE(db().exec("UPDATE ZR2LOGDF SET wGrpCid = 100 + wLogGrp WHERE uVirAddr = " + std::to_string(u)));
        ASSERT_TRUE(db().exec("UPDATE ZR2LOGDF SET u_StmDat_szSiteName = 'Store " + std::to_string(n) +
                              "' WHERE uVirAddr = " + std::to_string(u)));
        AddCollectRow(u, {{1, now_ - 60}, {2, now_ - 60}}, now_ - 60);
    }
    auto samples = [](uint32_t u) {
        return std::stoi(One("SELECT COUNT(*) FROM ZR2LOG_" + std::to_string(u) + " WHERE lStartTime > 0"));
    };
    auto heads = [](uint32_t u) {
        return One("SELECT GROUP_CONCAT(u_StmDat_lTimeToCollect > 0 ORDER BY wLogGrp) FROM ZR2LOGDF WHERE byRecType = 0 "
                   "AND uVirAddr = " + std::to_string(u));
    };
    std::vector<std::string> boxes;
    std::vector<int> answers;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        if (answers.empty()) return IDOK;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    CLogCollectionDlg dialog(c_->job.get(), c_->schedule.get());
    std::vector<std::string> lines, network, marks, afterManual, afterAutomatic;
    bool collectBefore = true, uploadBefore = true, deleteBefore = true;
    std::vector<uint32_t> order;
    size_t pendingAfterStop = 0;
    uint32_t pendingUnit = 0;
    zrm::driver::OnDialog run(IDD_LOG_COLLECTION, [&](const zrm::driver::OpenedDialog& d) {
        CLogSelList& tree = dialog.Tree();
        HWND combo = GetDlgItem(d.dialog, IDC_LC_NETWORK);
        for (int i = 0, n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[100] = {};
            SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            network.push_back(text);
        }
        collectBefore = IsWindowEnabled(GetDlgItem(d.dialog, IDC_LC_COLLECT));
        uploadBefore = IsWindowEnabled(GetDlgItem(d.dialog, IDC_LC_UPLOAD));
        deleteBefore = IsWindowEnabled(GetDlgItem(d.dialog, IDC_LC_DELETE));
        // Enter does nothing.
        zrm::driver::focus(GetDlgItem(d.dialog, IDC_LC_NETWORK));
        zrm::driver::key(VK_RETURN);
        for (HTREEITEM u = tree.GetRootItem(); u; u = tree.GetNextSiblingItem(u)) lines.push_back(tree.Node(u)->text);
        // The three units checked with the space bar; the first one expanded.
        for (uint32_t u : units) {
            HTREEITEM item = tree.FindUnitItem(u, false);
            ASSERT_TRUE(item);
            ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), item));
            zrm::driver::key(VK_SPACE);
            ASSERT_EQ(tree.CheckState(item), CLogSelList::kChecked);
        }
        // The fixture's own unit too: the network list does not offer it
        // (its number is not above 1000), so every command passes it over.
        ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), tree.FindUnitItem(kUnit, false)));
        zrm::driver::key(VK_SPACE);
        ASSERT_TRUE(zrm::driver::click_tree_button(tree.GetSafeHwnd(), tree.FindUnitItem(units[0], false)));
        for (HTREEITEM g = tree.GetChildItem(tree.FindUnitItem(units[0], false)); g; g = tree.GetNextSiblingItem(g)) {
            marks.push_back(tree.Node(g)->text);
            EXPECT_EQ(tree.CheckState(g), CLogSelList::kChecked);
        }
        zrm::driver::pump();
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        ::mkdir(dir.c_str(), 0755);
        EXPECT_TRUE(zrm::gdi::render_window_png(d.dialog, dir + "/zr2logc_manual_collection.png"));
        EXPECT_TRUE(zrm::gdi::render_window_png(tree.GetSafeHwnd(), dir + "/zr2logc_manual_collection_tree.png"));

        // Collect: the last checked unit first; Stop during the second.
        ASSERT_TRUE(zrm::driver::choose(combo, 2));
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_COLLECT));
        order.push_back(dialog.CurrentAddress());
        EXPECT_EQ(LogCollectionOn(), "1");
        EXPECT_FALSE(IsWindowEnabled(d.dialog)) << "the progress dialog holds the dialog";
        ASSERT_TRUE(zrtest::PumpUntil([&] { return dialog.CurrentAddress() != order.back(); }, 60000));
        order.push_back(dialog.CurrentAddress());
        ASSERT_TRUE(dialog.Progress());
        ASSERT_TRUE(zrm::driver::click(dialog.Progress()->GetSafeHwnd(), IDCANCEL));
        ASSERT_TRUE(zrtest::PumpUntil([&] { return !dialog.Progress() && c_->job->CollectionStep() == 0; }, 60000));
        pendingAfterStop = dialog.Pending().size();
        if (pendingAfterStop == 2) pendingUnit = dialog.Pending()[1].key;
        EXPECT_TRUE(IsWindowEnabled(d.dialog));
        // The next Collect goes on with the unit left pending.
        c_->job->RunJobOperation(0);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_COLLECT));
        order.push_back(dialog.CurrentAddress());
        ASSERT_TRUE(zrtest::PumpUntil([&] { return !dialog.Progress() && c_->job->CollectionStep() == 0; }, 60000));

        // Automatic collection off and on for the checked units.
        c_->job->RunJobOperation(0);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_MANUAL));
        for (uint32_t u : units) afterManual.push_back(heads(u));
        afterManual.push_back(heads(kUnit));
        marks.push_back(tree.Node(tree.GetChildItem(tree.FindUnitItem(units[0], false)))->text);
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_AUTOMATIC));
        for (uint32_t u : units) afterAutomatic.push_back(heads(u));
        marks.push_back(tree.Node(tree.GetChildItem(tree.FindUnitItem(units[0], false)))->text);

        // Delete the second unit only: the others unchecked. Cancel in the
        // first question keeps it; OK twice deletes it.
        for (uint32_t u : {units[0], units[2]}) {
            ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), tree.FindUnitItem(u, false)));
            zrm::driver::key(VK_SPACE);
        }
        boxes.clear();
        answers = {IDCANCEL};
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_DELETE));
        EXPECT_EQ(boxes.size(), 1u) << "Cancel in the first question asks nothing more";
        EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(units[1])), "22");
        ASSERT_TRUE(zrm::driver::click_tree_item(tree.GetSafeHwnd(), tree.FindUnitItem(units[1], false)));
        zrm::driver::key(VK_SPACE);
        boxes.clear();
        answers = {IDOK, IDOK};
        ASSERT_TRUE(zrm::driver::click(d.dialog, IDC_LC_DELETE));
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], "ZR-SM Log Collection: Really sure ??? You will lose all Historical LogData !!\n\n" +
                                FormatVirtualAddress(units[1]) + " - Cold room");
        EXPECT_FALSE(tree.HasUnit(units[1], false)) << "the tree is filled again";
        EXPECT_TRUE(tree.HasUnit(units[0], false));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_EQ(run.count(), 1) << (boxes.empty() ? std::string() : boxes[0]);

    ASSERT_EQ(network.size(), 3u) << "only units with a network entry of the family";
    EXPECT_EQ(network[0], FormatVirtualAddress(units[0]) + " - Cold room");
    EXPECT_FALSE(collectBefore);
    EXPECT_FALSE(uploadBefore);
    EXPECT_FALSE(deleteBefore);
    ASSERT_EQ(lines.size(), 4u) << "the fixture's own unit and the three";
    EXPECT_EQ(lines[1], FormatVirtualAddress(units[0]) + " - Store 1001  +");
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0], " + 001 - ");
    EXPECT_EQ(marks[2], "   001 - ") << "manual";
    EXPECT_EQ(marks[3], " + 001 - ") << "automatic again";
    EXPECT_EQ(order, (std::vector<uint32_t>{units[2], units[1], units[0]}));
    EXPECT_EQ(pendingAfterStop, 2u) << "the fixture's unit and the first";
    EXPECT_EQ(pendingUnit, units[0]);
    EXPECT_GT(samples(units[2]), 0);
    EXPECT_GT(samples(units[0]), 0);
    EXPECT_EQ(afterManual, (std::vector<std::string>{"0,0", "0,0", "0,0", "1,1"}));
    EXPECT_EQ(afterAutomatic, (std::vector<std::string>{"1,1", "1,1", "1,1"}));
    EXPECT_EQ(+CollectRow(units[0])->lTimeToCollect[0], 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(units[1])), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(units[0])), "22");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(units[2])), "22");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kUnit)), "22");
    EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
                  "LOWER(table_name) = LOWER('" + kSplit + "')"),
              "0")
        << "never collected";
    char frontend[10] = {};
    GetPrivateProfileString("ZR2LOGC", "szFrontend", "x", frontend, sizeof frontend, TeskIniFile());
    EXPECT_STREQ(frontend, "");
}

}  // namespace
