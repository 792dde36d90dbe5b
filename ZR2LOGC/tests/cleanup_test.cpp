// The daily clean-up against the real database: samples older than the keep
// time leave the unit's table, the rest stays, the table is optimised at its
// interval on a connection of its own, and the run waits for an idle job.
#include <mutex>

#include "CollectorDbTest.h"
#include "ZR32Internal.h"

namespace {

using namespace collectortest;

// The parts add up to 67899401, so the unit's samples are expected in the table ZR2LOG_67899401.
constexpr uint32_t kUnit = (1u << 26) | (3u << 18) | (4u << 10) | 9u;
const std::string kTable = "ZR2LOG_" + std::to_string(kUnit);

class CleanUp : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        // This global outlives the test, so TearDown sets it back to 0.
        g_FamilyCreated35 = 1;
        // Trace lines can come from the optimisation's thread while the test reads them, hence the
        // lock. The sink captures this fixture, so TearDown puts the old sink back before the
        // fixture is destroyed.
        old_ = zr32::SetTraceSink([this](const std::string& line) {
            std::lock_guard<std::mutex> hold(traceLock_);
            trace_.push_back(line);
        });
        g_now = Local(2026, 6, 10, 3, 0);
        // One unit with two groups of one point each gives four definition rows, the count the
        // first test expects to find unchanged.
        AddUnit(kUnit, kFamilySM);
        AddGroup(kUnit, 1, 48, kFamilySM, 1, 0);
        AddGroup(kUnit, 2, 48, kFamilySM, 1, 0);
        AddCollectRow(kUnit, {{1, 1}}, 0);
    }
    void TearDown() override {
        zr32::SetTraceSink(std::move(old_));
        g_FamilyCreated35 = 0;
        CollectorDbTest::TearDown();
    }
    // A sample row of the unit whose last sample is at `last`.
    static void AddSamples(int group, int32_t start, int32_t last) {
        ZR2LOG row{};
        row.uVirAddr = kUnit;
        row.wLogGrp = static_cast<uint16_t>(group);
        row.wLogProbe = 1;
        row.byRecType = 1;
        row.lStartTime = start;
        row.lDelTime = last;
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &row, sizeof row), 0);
    }
    static std::string Starts() {
        std::string out;
        for (auto& r : db().rows("SELECT lStartTime FROM " + kTable + " ORDER BY lStartTime"))
            out += (out.empty() ? "" : ",") + r[0];
        return out;
    }
    // Only lines with result=0 count, so a failed optimisation is not taken for a finished one.
    // Call it after WaitForOptimisation, or the line may not be there yet.
    int Optimised() {
        std::lock_guard<std::mutex> hold(traceLock_);
        int n = 0;
        for (const std::string& l : trace_)
            if (l.find("OPTIMIZE TABLE " + kTable + " result=0") != std::string::npos) ++n;
        return n;
    }

private:
    std::mutex traceLock_;
    std::vector<std::string> trace_;
    std::function<void(const std::string&)> old_;
};

TEST_F(CleanUp, OldSamplesGoAtTheKeepTimeAndTheRestStays) {
    Ini("ZRLog", "ZRMKeepTime", 30);
    // Sample times are in the wall-clock base, so the limit is computed there too: 30 days are
    // 2592000 seconds before now.
    const int32_t cutoff = LocalWallSeconds(g_now) - 30 * 86400;
    AddSamples(1, cutoff - 5000, cutoff - 1);  // goes
    AddSamples(1, cutoff - 4000, cutoff);      // exactly at the cutoff: stays
    AddSamples(2, cutoff - 3000, cutoff - 10); // goes, other group
    AddSamples(2, cutoff + 10, cutoff + 500);  // stays
    ASSERT_EQ(One("SELECT COUNT(*) FROM " + kTable), "4");

    ZR2MsgServer job;
    job.SetUnitKind(kFamilySM);
    DBCleanUp cleanUp(&job);
    cleanUp.DailyCleanUp();
    // Both remaining rows are named by their start. The one starting 4000 seconds before the limit
    // stays because its last sample lies exactly on it.
    EXPECT_EQ(Starts(), std::to_string(cutoff - 4000) + "," + std::to_string(cutoff + 10));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGDF WHERE uVirAddr = " + std::to_string(kUnit)), "4")
        << "definitions stay";

    // SelClrZRAPer keeps a year whatever ZRMKeepTime says.
    AddSamples(1, cutoff - 90000, cutoff - 86400);
    Ini("ZRLog", "SelClrZRAPer", 1);
    cleanUp.DailyCleanUp();
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + kTable), "3");
    cleanUp.WaitForOptimisation();
}

TEST_F(CleanUp, TheTableIsOptimisedOncePerIntervalOnItsOwnConnection) {
    AddSamples(1, 1000, 2000);
    ZR2MsgServer job;
    job.SetUnitKind(kFamilySM);
    DBCleanUp cleanUp(&job);
    // The result 0 means that an optimisation was started, and 1 that none was, because it is not
    // due or the unit has no collection row.
    EXPECT_EQ(cleanUp.OptimizeUnitTable(kUnit), 0);
    cleanUp.WaitForOptimisation();
    EXPECT_EQ(Optimised(), 1);
    auto row = CollectRow(kUnit);
    // The time of the last optimisation is kept as decimal text in the row's reserved bytes. The
    // explicit length of 10 reads it without relying on a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row->byReserved), 10), std::to_string(LocalWallSeconds(g_now)));
    EXPECT_EQ(+row->lTimeToCollect[0], 1) << "the rest of the row is kept";

    g_now += 7 * 86400;  // one week exactly: not yet
    EXPECT_EQ(cleanUp.OptimizeUnitTable(kUnit), 1);
    // 604800 seconds were not enough; one second more makes the table due.
    g_now += 1;
    EXPECT_EQ(cleanUp.OptimizeUnitTable(kUnit), 0);
    cleanUp.WaitForOptimisation();
    EXPECT_EQ(Optimised(), 2);
    EXPECT_EQ(cleanUp.OptimizeUnitTable(kUnit + 1), 1) << "no row";
}

TEST_F(CleanUp, TheDailyRunWaitsForAnIdleJobAndIsPlannedForTomorrow) {
    Ini("ZRLog", "ZRMKeepTime", 1);
    AddSamples(1, 1000, 2000);
    g_now = Local(2026, 6, 10, 2, 0);
    // At 02:00 the next 03:00 is an hour away, yet the run is planned for the following day. That
    // is why the timer below is set to 25 hours.
    EXPECT_EQ(DBCleanUp::NextRunTime(g_now, 3), Local(2026, 6, 11, 3, 0));

    Collector sm(kFamilySM);
    DBCleanUp cleanUp(sm.job.get());
    ASSERT_TRUE(cleanUp.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(cleanUp.TimerPeriodMs(), 25u * 3600 * 1000);
    char planned[40] = {};
    GetPrivateProfileString("ZRLOG", "DeleteTimeToCall", "", planned, sizeof planned, TeskIniFile());
    EXPECT_STREQ(planned, "2026-06-11 03:00");

    // A job that holds an operation, even without a collection step, is busy.
    ASSERT_TRUE(sm.job->RunJobOperation(45));
    EXPECT_EQ(sm.job->CollectionStep(), 0);
    // The clean-up finds the job busy, leaves the sample alone and tries again in an hour.
    cleanUp.OnTimer(DBCleanUp::kTimer);
    EXPECT_EQ(cleanUp.TimerPeriodMs(), 3600000u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + kTable), "1");
    ASSERT_TRUE(sm.job->RunJobOperation(46));
    // So is a job in a collection.
    ASSERT_TRUE(sm.job->RunJobOperation(15));
    cleanUp.OnTimer(DBCleanUp::kTimer);
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + kTable), "1");
    ASSERT_TRUE(sm.job->RunJobOperation(16));

    // The job is idle now, so the run takes place: the old sample goes, the job is released again
    // and the next run is a full day away.
    g_now = Local(2026, 6, 11, 3, 0);
    cleanUp.OnTimer(DBCleanUp::kTimer);
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + kTable), "0");
    EXPECT_EQ(sm.job->JobOperation(), 0) << "step 46 ended the clean-up's operation";
    EXPECT_EQ(cleanUp.TimerPeriodMs(), 24u * 3600 * 1000);
    // The optimisation must have ended before the window and the objects it works for go away.
    cleanUp.WaitForOptimisation();
    cleanUp.DestroyWindow();
}

}  // namespace
