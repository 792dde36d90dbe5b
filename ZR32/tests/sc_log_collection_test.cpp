// Log collection from the system-manager stand-in into the unit's log table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <string>
#include <thread>

#include "LogCollection.h"
#include "SCUnitTest.h"
#include "UnitLink/Commands.h"
#include "ZR2LOG.h"

using namespace zrtest;

namespace {

constexpr uint32_t kVa = (1u << 26) | (2u << 18) | (3u << 10) | 5;
constexpr int kWeek = 7 * 86400;
constexpr int kRate = 30;

class LogCollectionTest : public SCUnitTest {
protected:
    void SetUp() override {
        SCUnitTest::SetUp();
        StartWith({"ZR2LOG", "ZR2LOGDF", "ZR2LOGCL", "VNETCNF", "ZRTAPPL"});
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS ZR2LOG_" + std::to_string(kVa)));
        StopSCManualLogCollection(0);
        SCCancelAutoCollect(0);
        StopSCUpload(0);
    }
    // A unit whose clock stands at `clock` and whose log runs from `from` to the clock.
    void UnitLog(int64_t from, int64_t clock, int gapEvery = 1000000) {
        peer().set("clock=" + std::to_string(clock) + "&hist_base=" + std::to_string(from) + "&hist_end=" +
                   std::to_string(clock) + "&hist_page=100&stall=0&hist_gap_every=" + std::to_string(gapEvery));
    }
    static SCLogPoint Point(int group = 1, int probe = 2) {
        SCLogPoint p{};
        p.uVirAddr = kVa;
        p.nodetype = 16;
        p.wLogGrp = group;
        p.cid16 = 0;
        p.vid16 = 2;
        p.wLogProbe = probe;
        p.byLogType = 1;
        p.hist_index = 1;
        return p;
    }
    void Collect(std::list<SCLogPoint> points, int refresh = 0) {
        SCLogCollectionDynamic(window_, &points, peer().host().c_str(), refresh);
    }
    // The rows stored: count, samples, first start, last end.
    RowTexts Stored(const std::string& where = "") {
        return Rows("SELECT COUNT(*), SUM(u_LogDat_byMaxIdxUsed), MIN(lStartTime), MAX(lDelTime) FROM ZR2LOG_" +
                    std::to_string(kVa) + where);
    }
    // The 2605 posted at the end of a collection.
    Posted Result() {
        for (const Posted& p : TakePosted())
            if (p.message == WM_SC_LOG_RESULT) return p;
        return {0, 0, 0};
    }
    // Another thread can take the unit-traffic mutex at once.
    static bool MutexFree() {
        bool free = false;
        std::thread other([&] {
            HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
            free = WaitForSingleObject(m, 0) == WAIT_OBJECT_0;
            if (free) ReleaseMutex(m);
            CloseHandle(m);
        });
        other.join();
        return free;
    }
};

TEST_F(LogCollectionTest, OneWeekOfSamplesInPagesIntoTheUnitsTable) {
    const int64_t clock = 1267949100;  // 2010-03-07 08:05 UTC
    UnitLog(clock - kWeek, clock);
    Collect({Point()});
    const Posted r = Result();
    EXPECT_EQ(r.message, static_cast<UINT>(WM_SC_LOG_RESULT));
    EXPECT_EQ(r.wParam, 1u);
    EXPECT_EQ(r.lParam, SC_LOG_DONE);
    // A point without stored rows starts seven days before the unit's clock.
    const int samples = kWeek / kRate + 1;
    EXPECT_EQ(Stored(), (RowTexts{{std::to_string((samples + 99) / 100), std::to_string(samples),
                                   std::to_string(clock - kWeek), std::to_string(clock)}}));
    // Every row as the collector reads it back.
    const RowTexts head = Rows("SELECT byRecType, wSMDid, wLogGrp, wLogProbe, wLogDid, wCid, wVid, byLogType, "
                               "UniqueId, u_LogDat_wLogInterval, u_LogDat_byReserved_1, u_LogDat_byReserved_4 FROM "
                               "ZR2LOG_" + std::to_string(kVa) + " ORDER BY lStartTime LIMIT 1");
    EXPECT_EQ(head, (RowTexts{{"1", "11265", "1", "2", "16", "0", "2", "1", "0", "30", "233", "233"}}));
    // Rows follow each other without a gap.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOG_" + std::to_string(kVa) + " a JOIN ZR2LOG_" + std::to_string(kVa) +
                    " b ON b.lStartTime = a.lDelTime + 30"),
              std::to_string((samples + 99) / 100 - 1));
    // The progress keys are reset at the end, the mutex is free.
    EXPECT_EQ(GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_CURRENTPOS", -1, TeskIniFile()), 0);
    EXPECT_TRUE(MutexFree());

    // The next collection goes on after the newest stored sample.
    const size_t before = peer().requests().size();
    UnitLog(clock - kWeek, clock + 3000);
    Collect({Point()});
    EXPECT_EQ(Stored()[0][1], std::to_string(samples + 100));
    EXPECT_EQ(Stored()[0][3], std::to_string(clock + 3000));
    std::string firstRead;
    for (size_t i = before; i < peer().requests().size() && firstRead.empty(); ++i)
        if (peer().requests()[i].find("read_history") != std::string::npos) firstRead = peer().requests()[i];
    EXPECT_NE(firstRead.find("<hour>08</hour><minute>05</minute><second>30</second>"), std::string::npos)
        << firstRead;
}

TEST_F(LogCollectionTest, PagesCrossAMonthEnd) {
    // Two days round the end of February 2010.
    const int64_t clock = 1267488000 + 86400;  // 2010-03-02 00:00 UTC
    UnitLog(clock - 2 * 86400, clock, 50);
    Collect({Point()});
    // Every 50th sample has no value: rows of 49 samples, and the gap's time left out.
    const int slots = 2 * 86400 / kRate + 1;
    // The stand-in leaves out the 50th and the 100th sample of each page of 100.
    const int gaps = 2 * (slots / 100) + (slots % 100 >= 50 ? 1 : 0);
    EXPECT_EQ(Stored()[0][1], std::to_string(slots - gaps));
    EXPECT_EQ(Stored()[0][3], std::to_string(clock));
    const std::string march = std::to_string(1267401600 + 86400);  // 2010-03-01 00:00
    // A page starting in March was asked for as March, not as day 29 of February.
    bool marchAsked = false;
    for (const std::string& req : peer().requests())
        if (req.find("<year>10</year><month>03</month><day>01</day>") != std::string::npos) marchAsked = true;
    EXPECT_TRUE(marchAsked);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOG_" + std::to_string(kVa) + " WHERE lStartTime <= " + march +
                    " AND lDelTime >= " + march),
              "1");
}

TEST_F(LogCollectionTest, StoppedHalfWayKeepsWhatCameAndFreesTheMutex) {
    const int64_t clock = 1267949100;
    UnitLog(clock - kWeek, clock);
    std::atomic<bool> running{true};
    std::thread stopper([&] {
        while (running && GetPrivateProfileInt("ZRSC_LOG_FLAG", "SC_LOG_CURRENTPOS", 0, TeskIniFile()) < 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        StopSCManualLogCollection(1);
    });
    Collect({Point(1), Point(2)});
    running = false;
    stopper.join();
    const int all = kWeek / kRate + 1;
    const int stored = std::stoi(Stored()[0][1]);
    EXPECT_GE(stored, 3900);
    EXPECT_LT(stored, all);
    EXPECT_EQ(Stored(" WHERE wLogGrp = 2")[0][0], "0") << "the walk ends with the stopped point";
    EXPECT_TRUE(MutexFree());
    // The flag is one-shot: the next run collects the rest.
    UnitLog(clock - kWeek, clock);
    Collect({Point(1)});
    EXPECT_EQ(Stored()[0][1], std::to_string(all));
}

TEST_F(LogCollectionTest, NoAnswerForAPageEndsThePointAndReleasesTheMutex) {
    const int64_t clock = 1267949100;
    UnitLog(clock - 86400, clock);
    // The clock, the rate read and two pages (each a probe and a read), the
    // probe of the third page, then no answer to any try of its read.
    std::string modes = "ok,ok,ok,ok,ok,ok,ok,ok";
    for (int i = 0; i < 11; ++i) modes += ",close";
    peer().faults(modes);
    Collect({Point()});
    peer().faults("");
    EXPECT_TRUE(MutexFree());
    EXPECT_EQ(Stored()[0][1], "200") << "the two pages that came";
    EXPECT_NE(Result().message, 0u);
}

TEST_F(LogCollectionTest, AnotherHolderOfTheMutexHoldsTheCollectionBack) {
    const int64_t clock = 1267949100;
    UnitLog(clock - 3600, clock);
    std::atomic<bool> held{false};
    std::thread holder([&] {
        HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
        WaitForSingleObject(m, INFINITE);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ReleaseMutex(m);
        CloseHandle(m);
    });
    while (!held) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    Collect({Point()});
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.join();
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_EQ(Stored()[0][1], std::to_string(3600 / kRate + 1));
}

TEST_F(LogCollectionTest, FailedClockReadFailsTheCollection) {
    UnitLog(1267949100 - 3600, 1267949100);
    peer().faults("error:3");
    Collect({Point()});
    const Posted r = Result();
    EXPECT_EQ(r.wParam, 0u);
    EXPECT_EQ(r.lParam, SC_LOG_NOT_PROBED);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
                    "table_name = 'zr2log_" + std::to_string(kVa) + "'"),
              "0")
        << "nothing read from before 1970";
}

// Without the unit's clock a point with stored rows still goes on after its
// newest sample; a point without stored rows has no start time and is not read.
TEST_F(LogCollectionTest, WithoutTheUnitsClockAPointWithStoredRowsGoesOn) {
    const int64_t clock = 1267949100;
    UnitLog(clock - 3600, clock);
    Collect({Point()});
    ASSERT_EQ(Stored()[0][3], std::to_string(clock));
    UnitLog(clock - 3600, clock + 3000);
    peer().faults("error:1");  // the clock read fails
    Collect({Point(), Point(1, 3)});
    EXPECT_EQ(Stored()[0][3], std::to_string(clock + 3000));
    EXPECT_EQ(Stored(" WHERE wLogProbe = 3")[0][0], "0");
}

TEST_F(LogCollectionTest, ConfigurationPagesGoToTheCollector) {
    peer().set("cfg_points=5&cfg_page=2&stall=0");
    SCLogUpLoad(peer().host().c_str(), window_);
    int pages = 0, points = 0;
    bool complete = false;
    for (const Posted& p : TakePosted()) {
        if (p.message == WM_SC_LOG_PAGE) {
            auto* page = reinterpret_cast<ulk::ReadHistoryConfigResponse*>(p.lParam);
            ++pages;
            points += static_cast<int>(page->records.size());
            delete page;
        }
        if (p.message == WM_SC_LOG_CONFIG_DONE) complete = true;
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(points, 5);
    EXPECT_TRUE(complete);

    // A unit that repeats its first page: the upload ends as stopped.
    peer().set("stall=1");
    SCLogUpLoad(peer().host().c_str(), window_);
    bool stopped = false;
    for (const Posted& p : TakePosted()) {
        if (p.message == WM_SC_LOG_PAGE) delete reinterpret_cast<ulk::ReadHistoryConfigResponse*>(p.lParam);
        if (p.message == WM_SC_LOG_STOPPED) stopped = true;
        EXPECT_NE(p.message, static_cast<UINT>(WM_SC_LOG_CONFIG_DONE));
    }
    EXPECT_TRUE(stopped);
    peer().set("stall=0");

    // Stopped before the first page.
    StopSCUpload(1);
    SCLogUpLoad(peer().host().c_str(), window_);
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_SC_LOG_STOPPED));
    // The stop is one-shot.
    SCLogUpLoad(peer().host().c_str(), window_);
    bool again = false;
    for (const Posted& p : TakePosted()) {
        if (p.message == WM_SC_LOG_PAGE) delete reinterpret_cast<ulk::ReadHistoryConfigResponse*>(p.lParam);
        if (p.message == WM_SC_LOG_CONFIG_DONE) again = true;
    }
    EXPECT_TRUE(again);
}

TEST_F(LogCollectionTest, TextRefreshRenamesStoredTextsAndSeesChangedDefinitions) {
    // Stored parameter rows of the two points the stand-in logs.
    peer().set("cfg_points=2&cfg_page=2&stall=0");
    auto param = [](int unique, int cid, int vid, const char16_t* text) {
        ZR2LOG r{};
        r.byRecType = 1;
        r.uVirAddr = kVa;
        r.wLogGrp = static_cast<uint16_t>(unique);
        r.wLogDid = 16;
        r.wCid = static_cast<uint16_t>(cid);
        r.wVid = static_cast<uint16_t>(vid);
        r.UniqueId = unique;
        for (int i = 0; text[i]; ++i) r.u_ParStmDat.szParText[i] = text[i];
        EXPECT_EQ(DbInsertC("ZR2LOG", 0, &r, sizeof r), 0);
    };
    param(1, 0, 2, u"Old name");
    param(2, 0, 3, u"Suction");
    const int64_t clock = 1267949100;
    UnitLog(clock - 600, clock);
    Collect({Point()}, 1);
    const Posted r = Result();
    EXPECT_EQ(r.wParam, 1u);
    EXPECT_EQ(r.lParam, SC_LOG_DONE);
    EXPECT_EQ(Rows("SELECT u_ParStmDat_szParText FROM ZR2LOG WHERE byRecType = 1 ORDER BY UniqueId"),
              (RowTexts{{"Case Temp"}, {"Suction"}}));
    EXPECT_EQ(Value("SELECT u_ParStmDat_szParText FROM ZR2LOG_" + std::to_string(kVa) +
                    " WHERE UniqueId = 1 AND lStartTime = 0"),
              "Case Temp");

    // The unit now logs another point first: the definitions changed.
    ASSERT_TRUE(db().exec("UPDATE ZR2LOG SET wVid = 9 WHERE UniqueId = 1"));
    Collect({Point()}, 1);
    const Posted changed = Result();
    EXPECT_EQ(changed.wParam, 1u);
    EXPECT_EQ(changed.lParam, SC_LOG_DEFINITIONS_CHANGED);
}

TEST_F(LogCollectionTest, StopOfTheAutomaticCollectionSplitsItsStatements) {
    SetZR2LogCApplHandle(window_);
    EXPECT_EQ(SC_SMStopAutoCollect(3), 3) << "nothing to stop";
    EXPECT_TRUE(TakePosted().empty());
    for (uint32_t i = 1; i <= 200; ++i) {
        const uint32_t va = (1u << 26) | i;
        AddUnit(UnitRow(va, "10.0.0." + std::to_string(i)));
        ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_lTimeToCollect, "
                              "u_StmDat_iUSType) VALUES (0, " + std::to_string(va) + ", 1, 1000, " +
                              (i % 2 ? "37" : "36") + ")"));
        ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGCL (uVirAddr, lNextTimeToCollect) VALUES (" + std::to_string(va) +
                              ", 2000)"));
    }
    // A head of a field-bus unit stays scheduled.
    ASSERT_TRUE(db().exec("INSERT INTO ZR2LOGDF (byRecType, uVirAddr, wLogGrp, u_StmDat_lTimeToCollect, "
                          "u_StmDat_iUSType) VALUES (0, 77, 1, 1000, 35)"));
    trace_.clear();
    EXPECT_EQ(SC_SMStopAutoCollect(3), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGDF WHERE u_StmDat_lTimeToCollect > 0"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ZR2LOGCL WHERE lNextTimeToCollect > 0"), "0");
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_SC_AUTO_STOPPED));
    EXPECT_EQ(posted[0].wParam, 30u);
    int updates = 0;
    for (const std::string& line : trace_)
        if (line.find("UPDATE ZR2LOGDF") != std::string::npos) ++updates;
    EXPECT_GT(updates, 1) << "200 addresses do not fit one statement of 800 characters";
}

}  // namespace
