// The schedule windows of both families against the real database: the
// queue of due groups, a simulated week of collections, a run that stops
// answering, a missing dispatcher, the blocked model, collection requests,
// the table routines and the system events.
#include <algorithm>
#include <map>

#include "CollectorDbTest.h"

namespace {

using namespace collectortest;

// The parts are not masked, so each must fit its field: d stays below 1024, b and c below 256, a
// below 64. Address(1, 1, 1, 2) is 67372034. The three units sort as A, B, C by number, which the
// queue test relies on.
constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 26 | b << 18 | c << 10 | d; }
const uint32_t kUnitA = Address(1, 1, 1, 1), kUnitB = Address(1, 1, 1, 2), kUnitC = Address(1, 1, 2, 7);

// One entry for each group collected; a system manager is entered as a whole, with group 0.
struct Collected {
    uint32_t unit;
    int group;
    time_t at;
    int32_t due;  // the group's time before it was collected
};

// Starts and ends the collection runs the way a job would: a system
// manager's run is over when it starts; a unit's groups are collected when
// the test says so, each with its next collection time, then step 23.
struct FakeRunner : CollectionRunner {
    struct Call {
        int mode;
        uint32_t unit;
    };
    std::vector<Call> calls;
    std::vector<Collected> collected;
    // The three flags steer a run: refuse makes Start fail, lose accepts the run but leaves
    // nothing for Finish to do, and pending marks a unit's run that Finish still has to complete.
    bool refuse = false, lose = false, pending = false;

    // Every call is recorded before anything is decided, so refused starts and mode 2 calls can be
    // counted too. A system manager is completed here in one go. For a unit, only the run result 1
    // is set, and the groups stay in the queue until Finish.
    bool Start(ZR2LOGSCH& s, int mode, const UnitCollectRequest& u) override {
        calls.push_back({mode, u.uVirAddr});
        if (refuse) return false;
        if (mode == 2) {
            s.SetRunResult(0);
            return true;
        }
        if (s.Family() == kFamilySC) {
            // This is a reference to the schedule's own row, so the changes reach the schedule as
            // well as the table. The due time is noted before the next line overwrites it.
            ZR2LOGCL& row = s.CurrentCollectRow();
            collected.push_back({row.uVirAddr, 0, g_now, row.lNextTimeToCollect});
            row.lNextTimeToCollect = ZR2LOGSCH::NextDailyCollectTime();
            row.fColRetryCnt = 0;
            EXPECT_EQ(DbUpdateC("ZR2LOGCL", 0, &row, sizeof row), 0);
            s.SetRunResult(0);
            return true;
        }
        s.SetRunResult(1);
        pending = !lose;
        return true;
    }
    // Completes a pending run and does nothing otherwise, so the tests may call it after every
    // tick. It empties the schedule's queue from the back, stores the new times of the groups and
    // of the unit, and then reports the end of the pass to the schedule's window.
    void Finish(ZR2LOGSCH& s) {
        if (!pending) return;
        pending = false;
        ZR2LOGCL& row = s.CurrentCollectRow();
        ZR2LogCol g;
        while (s.TakeLastGroup(g)) {
            const int group = g.GetHead().wLogGrp;
            // Groups are numbered from 1 and their slots from 0, so group 1 has its time in slot
            // 0. The old time must be read before ComputeNextCollectTime gets the row.
            collected.push_back({row.uVirAddr, group, g_now, row.lTimeToCollect[group - 1]});
            EXPECT_TRUE(g.ComputeNextCollectTime(row));
            // The head is copied after the computation, so that the new time is in the record
            // written to ZR2LOGDF.
            ZR2LOGDF head = g.GetHead();
            EXPECT_EQ(DbUpdateC("ZR2LOGDF", 0, &head, sizeof head), 0);
        }
        // The unit's next time depends on the slots of its groups, so it is computed once all of
        // them are done, and the row is stored after that.
        RecomputeNextCollection(row);
        EXPECT_EQ(DbUpdateC("ZR2LOGCL", 0, &row, sizeof row), 0);
        ::SendMessage(s.GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, kStepPassEnded));
        s.Job()->RunJobOperation(16);  // the unit is done: the job is free
    }
};

class Schedule : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        // CollectTime counts minutes after midnight: 120 is the 02:00 that the daily groups are
        // expected to keep.
        Ini("ZRLOG", "CollectTime", 120);
    }
    // The two families keep their due times on different clocks: kFamilySM rows hold local wall
    // seconds, kFamilySC rows the plain time_t value. Mixing them would shift a due time by the
    // offset from UTC.
    static int32_t Wall(time_t t) { return LocalWallSeconds(t); }
};

// The clock is g_now, moved by the test itself, so seven days pass without waiting. Both schedules
// share it and one runner, and each is ticked by hand when its own timer period has run out.
TEST_F(Schedule, BothFamiliesAreCollectedOnScheduleThroughASimulatedWeek) {
    const time_t start = Local(2026, 6, 8, 0, 0);  // a Monday
    g_now = start;
    AddUnit(kUnitA, kFamilySM);
    AddUnit(kUnitB, kFamilySM);
    AddUnit(kUnitC, kFamilySC, "127.0.0.9");
    AddGroup(kUnitA, 1, 24, kFamilySM, 2, Wall(start) - 60);  // short rule: 80 % of a day
    AddGroup(kUnitA, 2, 48, kFamilySM, 1, Wall(start) - 60);  // daily at 02:00
    AddGroup(kUnitB, 1, 48, kFamilySM, 3, Wall(start) - 60);
    AddGroup(kUnitC, 1, 48, kFamilySC, 1, 0);
    AddCollectRow(kUnitA, {{1, Wall(start) - 60}, {2, Wall(start) - 60}}, Wall(start) - 60);
    AddCollectRow(kUnitB, {{1, Wall(start) - 60}}, Wall(start) - 60);
    AddCollectRow(kUnitC, {{1, 1}}, static_cast<int32_t>(start) - 60);

    Collector sm(kFamilySM), sc(kFamilySC);
    FakeRunner runner;
    sm.schedule->SetRunner(&runner);
    sc.schedule->SetRunner(&runner);
    time_t nextSM = start, nextSC = start;
    const time_t end = start + 7 * 86400;
    while (g_now < end) {
        if (g_now >= nextSM) {
            sm.schedule->OnTimer(ZR2LOGSCH::kTimer);
            runner.Finish(*sm.schedule);
            ASSERT_TRUE(sm.schedule->TimerRunning());
            // TimerPeriod is in milliseconds and g_now in seconds. The period is read after
            // Finish, because the step message sent there can set the timer anew.
            nextSM = g_now + sm.schedule->TimerPeriod() / 1000;
        }
        if (g_now >= nextSC) {
            sc.schedule->OnTimer(ZR2LOGSCH::kTimer);
            ASSERT_TRUE(sc.schedule->TimerRunning());
            nextSC = g_now + sc.schedule->TimerPeriod() / 1000;
        }
        ASSERT_EQ(sm.job->CollectionStep(), 0) << "the job is released after every tick";
        // Time jumps straight to the earlier of the two next ticks. The loop moves on only because
        // the periods are at least a second long.
        g_now = std::min(nextSM, nextSC);
    }

    std::map<std::pair<uint32_t, int>, std::vector<Collected>> by;
    for (const Collected& c : runner.collected) by[{c.unit, c.group}].push_back(c);
    // Every collection came after its group was due and at most an hour later.
    for (const Collected& c : runner.collected) {
        // Group 0 marks the system manager, whose due time is a time_t value; a unit's group is
        // compared in wall seconds.
        const int32_t now = c.group ? Wall(c.at) : static_cast<int32_t>(c.at);
        EXPECT_LE(c.due, now) << c.unit << "/" << c.group;
        if (c.at > start) {
            EXPECT_LE(now - c.due, 3600) << c.unit << "/" << c.group;
        }
    }
    // The daily groups and the system manager: once at the start, then every day at 02:00 (within the pass pauses).
    for (auto key : {std::pair<uint32_t, int>{kUnitA, 2}, {kUnitB, 1}, {kUnitC, 0}}) {
        const auto& list = by[key];
        // Eight is the collection at the start on the 8th at 00:00 plus one at 02:00 on each day
        // from the 8th to the 14th; the loop ends before 02:00 on the 15th.
        ASSERT_EQ(list.size(), 8u) << key.first << "/" << key.second;
        for (size_t day = 1; day < list.size(); ++day) {
            struct tm t {};
            zrm_localtime(&list[day].at, &t);
            // Index 1 is the 8th, the same day as the start, and index 7 is the 14th.
            EXPECT_EQ(t.tm_mday, 7 + static_cast<int>(day));
            EXPECT_EQ(t.tm_hour, 2) << key.first << "/" << key.second << " day " << day;
        }
    }
    // The short group: every 19.2 hours or at the next 02:00 that comes first.
    const size_t shortCount = by[std::make_pair(kUnitA, 1)].size();
    // By that rule a collection at 02:00 is followed by one near 21:12, and the next 02:00 comes
    // before another 19.2 hours are over. That makes about two a day, or 15 with the one at the
    // start, and the limits leave room for the pauses.
    EXPECT_GE(shortCount, 8u);
    EXPECT_LE(shortCount, 16u);
    // The next times stored at the end.
    EXPECT_EQ(+CollectRow(kUnitC)->lNextTimeToCollect, static_cast<int32_t>(Local(2026, 6, 15, 2, 0)));
    EXPECT_EQ(+CollectRow(kUnitB)->lTimeToCollect[0], Wall(Local(2026, 6, 15, 2, 0)));
    EXPECT_EQ(One("SELECT u_StmDat_lTimeToCollect FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kUnitB) +
                  " AND byRecType = 0"),
              std::to_string(Wall(Local(2026, 6, 15, 2, 0))));
}

// B's rows are inserted before A's, so taking A first cannot come from the order of insertion. A
// has one group for each case: due exactly now, due later, and overdue without points.
TEST_F(Schedule, QueueTakesDueGroupsWithTheirPointsInAddressOrder) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddUnit(kUnitB, kFamilySM);
    AddGroup(kUnitB, 1, 24, kFamilySM, 2, now - 10);
    AddGroup(kUnitA, 1, 24, kFamilySM, 3, now);       // a slot equal to now is due
    AddGroup(kUnitA, 2, 24, kFamilySM, 1, now + 10);  // not yet
    AddGroup(kUnitA, 3, 24, kFamilySM, 0, now - 10);  // no points: switched off
    AddCollectRow(kUnitB, {{1, now - 10}}, now - 10);
    AddCollectRow(kUnitA, {{1, now}, {2, now + 10}, {3, now - 10}}, now - 10);

    Collector sm(kFamilySM);
    // Both due at the same second: the lower address first.
    ASSERT_TRUE(sm.schedule->BuildCollectionQueue());
    EXPECT_EQ(sm.schedule->CurrentUnit(), kUnitA);
    // Group 2 is ten seconds early and group 3 has no points, which leaves group 1 alone in the
    // queue.
    ASSERT_EQ(sm.schedule->QueueCount(), 1);
    const ZR2LogCol& g = sm.schedule->Queue().front();
    EXPECT_EQ(+g.GetHead().wLogGrp, 1);
    ASSERT_EQ(g.PointCount(), 3);
    ZR2LOGDF p{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g.GetPoint(i, p));
        EXPECT_EQ(+p.wLogProb, i + 1);
    }
    auto row = CollectRow(kUnitA);
    EXPECT_EQ(+row->lTimeToCollect[2], 0) << "the group without points is switched off";
    // The stored value was now - 10. With slot 3 cleared, the earliest of now and now + 10 is now.
    EXPECT_EQ(+row->lNextTimeToCollect, now) << "recomputed from the defined groups";

    // A unit due exactly now is read but not collected in this pass.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = " + std::to_string(now) +
                          " WHERE uVirAddr = " + std::to_string(kUnitA)));
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = " + std::to_string(now + 5) +
                          " WHERE uVirAddr = " + std::to_string(kUnitB)));
    // Group 1's slot still equals now and would be due, so it is the unit's own time that holds it
    // back: that one must lie before now, while a slot may be equal to it. B is five seconds in
    // the future.
    EXPECT_FALSE(sm.schedule->BuildCollectionQueue());
}

// A has the earlier unit time and is looked at first in the first pass. That pass finds nothing to
// collect but corrects A's stored time, and without this correction A would come first every time
// and B would never be reached.
TEST_F(Schedule, AStaleDueTimeDoesNotStarveTheOtherUnits) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddUnit(kUnitB, kFamilySM);
    // A is marked due long ago, but none of its groups is due.
    AddGroup(kUnitA, 1, 48, kFamilySM, 1, now + 7200);
    AddCollectRow(kUnitA, {{1, now + 7200}}, now - 86400);
    AddGroup(kUnitB, 4, 48, kFamilySM, 1, now - 60);
    AddCollectRow(kUnitB, {{4, now - 60}}, now - 60);

    Collector sm(kFamilySM);
    EXPECT_FALSE(sm.schedule->BuildCollectionQueue());
    EXPECT_EQ(+CollectRow(kUnitA)->lNextTimeToCollect, now + 7200);
    ASSERT_TRUE(sm.schedule->BuildCollectionQueue());
    EXPECT_EQ(sm.schedule->CurrentUnit(), kUnitB);
}

// With no group left that has points there is no time to compute. The unit gets now plus 86400
// seconds, so it is looked at again a day later.
TEST_F(Schedule, AUnitWithoutPointRowsIsPushedBackADay) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddGroup(kUnitA, 1, 48, kFamilySM, 0, now - 60);
    AddCollectRow(kUnitA, {{1, now - 60}}, now - 60);
    Collector sm(kFamilySM);
    EXPECT_FALSE(sm.schedule->BuildCollectionQueue());
    EXPECT_EQ(+CollectRow(kUnitA)->lNextTimeToCollect, now + 86400);
}

TEST_F(Schedule, ARunThatStopsAnsweringEndsAndTheNextUnitIsCollected) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddUnit(kUnitB, kFamilySM);
    AddGroup(kUnitA, 1, 48, kFamilySM, 1, now - 60);
    AddGroup(kUnitB, 1, 48, kFamilySM, 1, now - 30);
    AddCollectRow(kUnitA, {{1, now - 60}}, now - 60);
    AddCollectRow(kUnitB, {{1, now - 30}}, now - 30);

    Collector sm(kFamilySM);
    // The schedule's failure events go to the receiver found by this search, so the answer must be
    // handled before the check below.
    Pump();  // the answer to the search
    ASSERT_EQ(sm.job->AlarmReceiver(), Receiver().window);
    FakeRunner runner;
    // Start accepts the run and sets its result to 1, but no collected group and no end of pass
    // will ever be reported.
    runner.lose = true;
    sm.schedule->SetRunner(&runner);
    sm.schedule->OnTimer(ZR2LOGSCH::kTimer);
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].unit, kUnitA);
    EXPECT_EQ(sm.job->CollectionStep(), 15);
    // While a run is open the watch timer takes the place of the schedule timer; after the failure
    // the two checks below are the other way round.
    EXPECT_TRUE(sm.schedule->WatchArmed());
    EXPECT_FALSE(sm.schedule->TimerRunning());

    // No answer comes: the watch ends the run by the failure road, which
    // counts the failure once (the event waits for the fifth).
    const int searches = Receiver().dispatcherSearches;
    // The watch timer is fired by hand. The messages it posts are handled by Pump, and the checks
    // hold only after that.
    sm.schedule->OnTimer(ZR2LOGSCH::kRunWatchTimer);
    Pump();
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[1].mode, 2) << "the line is closed";
    EXPECT_EQ(sm.schedule->RunResult(), 0);
    EXPECT_EQ(sm.job->CollectionStep(), 0);
    EXPECT_FALSE(sm.schedule->WatchArmed());
    EXPECT_TRUE(sm.schedule->TimerRunning());
    EXPECT_EQ(sm.schedule->TimerPeriod(), 300000u) << "tried again after TrigDelay";
    EXPECT_GT(Receiver().dispatcherSearches, searches) << "the dispatcher is looked for again";
    auto a = CollectRow(kUnitA);
    // A first failure pushes the unit back by 1200 seconds, or 20 minutes, so it is out of the way
    // for the next tick.
    EXPECT_EQ(+a->lNextTimeToCollect, now + 1200);
    EXPECT_EQ(a->fColRetryCnt, 1);
    EXPECT_EQ(a->fAlarmReported, 0);
    EXPECT_TRUE(Receiver().events.empty());

    // The next tick collects the other unit.
    runner.lose = false;
    // Thirty seconds later A is still 1170 seconds from due, and B, due since now - 30, is the one
    // to be taken.
    g_now += 30;
    sm.schedule->OnTimer(ZR2LOGSCH::kTimer);
    runner.Finish(*sm.schedule);
    ASSERT_EQ(runner.collected.size(), 1u);
    EXPECT_EQ(runner.collected[0].unit, kUnitB);
    // A run that ends well also closes the line with a mode 2 call. The timer then waits 1800000
    // ms, half an hour, and not the five minutes used after a failure.
    EXPECT_EQ(runner.calls.back().mode, 2);
    EXPECT_EQ(sm.schedule->TimerPeriod(), 1800000u);
}

TEST_F(Schedule, NoDispatcherReleasesTheJobAndSearchesAgain) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddGroup(kUnitA, 1, 48, kFamilySM, 1, now - 60);
    AddCollectRow(kUnitA, {{1, now - 60}}, now - 60);
    Collector sm(kFamilySM);
    FakeRunner runner;
    // A refused Start stands for the missing dispatcher: the queue was already built and the job
    // claimed, and both have to be given back.
    runner.refuse = true;
    sm.schedule->SetRunner(&runner);
    const int searches = Receiver().dispatcherSearches;
    sm.schedule->OnTimer(ZR2LOGSCH::kTimer);
    EXPECT_EQ(sm.job->CollectionStep(), 0);
    EXPECT_EQ(sm.schedule->QueueCount(), 0);
    EXPECT_TRUE(sm.schedule->TimerRunning());
    EXPECT_EQ(sm.schedule->TimerPeriod(), 300000u);
    EXPECT_GT(Receiver().dispatcherSearches, searches);
    // A busy job is not claimed: the tick waits five minutes.
    ASSERT_TRUE(sm.job->RunJobOperation(25));
    runner.calls.clear();
    sm.schedule->OnTimer(ZR2LOGSCH::kTimer);
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_EQ(sm.schedule->TimerPeriod(), 300000u);
}

// Both units are system managers here, although kUnitB belongs to the other family in the other
// tests. The due times are therefore plain time_t values.
TEST_F(Schedule, TheBlockedModelIsSwitchedOffAndNothingIsStarted) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t utc = static_cast<int32_t>(g_now);
    AddUnit(kUnitC, kFamilySC, "127.0.0.9", 8);  // the model this program does not collect
    AddUnit(kUnitB, kFamilySC, "127.0.0.8", 1);
    AddGroup(kUnitC, 1, 48, kFamilySC, 1, 12345);
    AddGroup(kUnitB, 1, 48, kFamilySC, 1, 0);
    AddCollectRow(kUnitC, {{1, 1}}, utc - 60);
    AddCollectRow(kUnitB, {{1, 1}}, utc + 3600);

    Collector sc(kFamilySC);
    FakeRunner runner;
    sc.schedule->SetRunner(&runner);
    // First a normal system manager becomes the unit handled before.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = " + std::to_string(utc - 120) +
                          " WHERE uVirAddr = " + std::to_string(kUnitB)));
    sc.schedule->OnTimer(ZR2LOGSCH::kTimer);
    ASSERT_EQ(runner.collected.size(), 1u);
    EXPECT_EQ(runner.collected[0].unit, kUnitB);
    runner.calls.clear();
    g_now += 300;
    sc.schedule->OnTimer(ZR2LOGSCH::kTimer);
    EXPECT_TRUE(runner.calls.empty()) << "the unit handled before is not started again";
    EXPECT_EQ(sc.job->CollectionStep(), 0);
    // A time of 0 means switched off. It is written to the unit's row and also to the group's
    // head, where 12345 stood before.
    EXPECT_EQ(+CollectRow(kUnitC)->lNextTimeToCollect, 0);
    EXPECT_EQ(One("SELECT u_StmDat_lTimeToCollect FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kUnitC) +
                  " AND byRecType = 0"),
              "0");
}

TEST_F(Schedule, StepMessagesSetTheTimer) {
    struct Case {
        int trigDelay;
        WORD step;
        UINT period;
    };
    // The retry period is TrigDelay in minutes: 3 gives 180000 ms. A value of 6 gives the same
    // 300000 ms as 5, and 0 gives a period of 0 with the timer still running. The idle step takes
    // 30000 ms whatever the setting.
    const Case cases[] = {{5, kStepIdle, 30000}, {5, kStepRetryLater, 300000}, {0, kStepRetryLater, 0},
                          {3, kStepRetryLater, 180000}, {6, kStepRetryLater, 300000}};
    for (const Case& c : cases) {
        Ini("ZRLog", "TrigDelay", c.trigDelay);
        Collector sm(kFamilySM);  // reads TrigDelay at creation
        ::SendMessage(sm.schedule->GetSafeHwnd(), WM_ZR2_STEP, 0, MAKELONG(0, c.step));
        EXPECT_EQ(sm.schedule->TimerPeriod(), c.period) << c.trigDelay << " step " << c.step;
        EXPECT_TRUE(sm.schedule->TimerRunning());
    }
}

TEST_F(Schedule, ACollectionRequestMakesTheCurrentUnitDueAtOnce) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(g_now);
    AddUnit(kUnitA, kFamilySM);
    AddGroup(kUnitA, 1, 48, kFamilySM, 1, now - 60);
    AddCollectRow(kUnitA, {{1, now + 5000}}, now + 5000);
    Collector sm(kFamilySM);
    // Without a current unit (no row for address 0) nothing changes.
    ::SendMessage(sm.schedule->GetSafeHwnd(), WM_ZR2_COLLECT_REQUEST, 0, MAKELONG(0, 2701));
    EXPECT_EQ(+CollectRow(kUnitA)->lNextTimeToCollect, now + 5000);
    // With one: due at once.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = " + std::to_string(now - 1) +
                          " WHERE uVirAddr = " + std::to_string(kUnitA)));
    // This table counts its slots from 0, so wLogGrp 0 is the slot of group 1. Both the unit and
    // the slot must be overdue, or the queue stays empty and no unit becomes the current one.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL_lTimeToCollect SET lTimeToCollect = " + std::to_string(now - 1) +
                          " WHERE uVirAddr = " + std::to_string(kUnitA) + " AND wLogGrp = 0"));
    ASSERT_TRUE(sm.schedule->BuildCollectionQueue());
    // The unit is moved into the future again, so that the value found afterwards can come from
    // the request alone.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = " + std::to_string(now + 5000) +
                          " WHERE uVirAddr = " + std::to_string(kUnitA)));
    ::SendMessage(sm.schedule->GetSafeHwnd(), WM_ZR2_COLLECT_REQUEST, 0, MAKELONG(0, 2701));
    // The value 1 lies before any current time, so the unit is due at the next pass; 0 would
    // switch it off.
    EXPECT_EQ(+CollectRow(kUnitA)->lNextTimeToCollect, 1);
}

TEST_F(Schedule, CurrentRequestCarriesTheUnitsRowAndItsCallBack) {
    AddUnit(kUnitA, kFamilySM, "", 1, 52);
    AddUnit(kUnitB, kFamilySM, "", 1, 12);
    Collector sm(kFamilySM);
    UnitCollectRequest r = sm.schedule->BuildCurrentRequest(kUnitA);
    EXPECT_EQ(r.uVirAddr, kUnitA);
    EXPECT_EQ(r.wMsgType, kFamilySM);
    EXPECT_EQ(+r.szName[0], u'C');
    EXPECT_EQ(+r.wCallBack, 0);
    // The collector already exists at this point, so the setting is read for each request and not
    // once at creation, as TrigDelay is.
    WritePrivateProfileString("ZRLog", "UseCallBack", "1", GetINIFullPath("tesk.ini"));
    EXPECT_EQ(+sm.schedule->BuildCurrentRequest(kUnitA).wCallBack, 255);
    EXPECT_EQ(+sm.schedule->BuildCurrentRequest(kUnitB).wCallBack, 0) << "not a route channel 50..59";
    // An address without a row gives a request with address 0, which is how a caller can tell that
    // nothing was found.
    UnitCollectRequest none = sm.schedule->BuildCurrentRequest(Address(9, 9, 9, 9));
    EXPECT_EQ(none.uVirAddr, 0u);
}

TEST_F(Schedule, RetryBackOffGrowsWithTheFailures) {
    g_now = Local(2026, 6, 10, 10, 0);
    AddCollectRow(kUnitC, {{1, 1}}, 0);
    Collector sc(kFamilySC);
    auto row = CollectRow(kUnitC);
    struct Step {
        int count;
        int factor;
    };
    // The wait is 1200 seconds times the factor: 1200 for the first failure, 3600 at count 15 and
    // 10800 at count 31. At 127 the count wraps to 0 and the factor is 1 again.
    for (const Step& s : {Step{0, 1}, Step{15, 3}, Step{31, 9}, Step{127, 1}}) {
        row->fColRetryCnt = static_cast<uint8_t>(s.count);
        row->fAlarmReported = 1;
        sc.schedule->RetryBackoff(*row);
        auto stored = CollectRow(kUnitC);
        EXPECT_EQ(+stored->lNextTimeToCollect, static_cast<int32_t>(g_now) + 1200 * s.factor) << s.count;
        EXPECT_EQ(stored->fColRetryCnt, (s.count + 1) % 128);
        // The wrap from 127 to 0 must leave the alarm flag as it was.
        EXPECT_EQ(stored->fAlarmReported, 1);
    }
}

// A group counts as defined when it has point rows. Group 2 has a head but no points and is
// treated like a group that does not exist.
TEST_F(Schedule, TableRoutines) {
    g_now = Local(2026, 6, 10, 10, 0);
    AddGroup(kUnitA, 1, 48, kFamilySM, 2, 0);
    AddGroup(kUnitA, 2, 48, kFamilySM, 0, 0);
    EXPECT_TRUE(IsGroupDefined(kUnitA, 1));
    EXPECT_FALSE(IsGroupDefined(kUnitA, 2));
    EXPECT_FALSE(IsGroupDefined(kUnitB, 1));
    // make_unique sets the whole record to zero, so all slots start as switched off, and the 99
    // must give way to 0.
    auto row = std::make_unique<ZR2LOGCL>();
    row->uVirAddr = kUnitA;
    row->lNextTimeToCollect = 99;
    RecomputeNextCollection(*row);
    EXPECT_EQ(+row->lNextTimeToCollect, 0) << "no times";
    row->lTimeToCollect[0] = 500;
    row->lTimeToCollect[1] = 100;  // no point rows: does not count
    // Slot 1 holds the earlier time, 100, but its group is not defined. The result is 500, the
    // earliest time among the defined groups.
    RecomputeNextCollection(*row);
    EXPECT_EQ(+row->lNextTimeToCollect, 500);

    ZR2LOG sample{};
    sample.uVirAddr = kUnitA;
    sample.byRecType = 1;
    sample.lStartTime = 1000;
    // The temporary table takes records of the ZR2LOG type; one row is enough to show that
    // EmptyTempTable removes something.
    ASSERT_EQ(DbInsertC("ZR2LOGTM", 0, &sample, sizeof sample), 0);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGTM"), "1");
    EXPECT_TRUE(EmptyTempTable());
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGTM"), "0");
}

TEST_F(Schedule, SystemEventsReachTheAlarmReceiver) {
    AddUnit(kUnitA, kFamilySM);
    Collector sm(kFamilySM);
    // The receiver must be known before the reports are made, and the second Pump delivers the
    // events they send.
    Pump();
    ASSERT_EQ(sm.job->AlarmReceiver(), Receiver().window);
    ReportStorageError(2, "ZR2LOG", sm.job.get());
    ReportStorageError(18, "ZR2LOG", sm.job.get());
    // Eight reports lead to seven events, because the three storage errors give only two.
    ReportStorageError(4, "ZR2LOG", sm.job.get());
    // The name "zrsc" selects the text for the ZRSC conflict; another name, such as "Group 7", is
    // added at the end of the ZR-SM text.
    ReportDefinitionConflict("zrsc", kUnitA, sm.job.get());
    ReportDefinitionConflict("Group 7", kUnitA, sm.job.get());
    // B has no network row in this test, so its events read "Unknown network", while A's carries
    // the name "Cold room" from its row.
    ReportIncompleteCollection(kUnitB, sm.job.get());
    ReportCommunicationFailure(kUnitB, sm.job.get());
    ReportIncompleteCollection(kUnitA, sm.job.get());
    Pump();
    struct Expected {
        const char* code;
        const char* text;
    };
    const Expected expected[] = {
        {"06", "I/0 Error on  ZR2LOG."},
        {"06", "Disk is full on ZR2LOG."},
        {"14", "Conflict between ZRM and ZRSC log definition. 01.001.001:0001"},
        {"14", "Conflict between ZRM and ZR-SM log definition.  01.001.001:0001 Group 7"},
        {"14", "It is not possible to retrieve all the log data from   01.001.001:0002 Unknown network "},
        {"5", " It is not possible to retrieve all the log data due to communication failure from Unknown network "
              "01.001.001:0002 "},
        {"14", "It is not possible to retrieve all the log data from   01.001.001:0001 Cold room "},
    };
    // The size is asserted before the loop, so the index stays within both lists. The events are
    // compared in the order of the reports.
    ASSERT_EQ(Receiver().events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(Receiver().events[i].number, expected[i].code) << i;
        EXPECT_STREQ(Receiver().events[i].text, expected[i].text) << i;
        // The year takes four digits, so index 4 must be the terminating zero.
        EXPECT_EQ(Receiver().events[i].time.szYear[4], 0);
    }
}

}  // namespace
