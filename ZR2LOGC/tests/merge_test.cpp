// Pages of samples into the sample rows against the real database: new rows
// of 100, a page that continues, replaces, overlaps or follows a gap, pages
// that are ignored, future samples, and rows taken over from the unit's table.
#include "CollectorDbTest.h"

namespace {

using namespace collectortest;

constexpr uint32_t kUnit = (2u << 26) | (1u << 18) | (1u << 10) | 3u;
const std::string kSplit = "ZR2LOG_" + std::to_string(kUnit);
constexpr int32_t kT0 = 1276164000;  // wall-clock seconds of the first sample

class Merge : public CollectorDbTest {
protected:
    void SetUp() override {
        CollectorDbTest::SetUp();
        g_now = 1893456000;  // 2030: every page lies in the past
        g_InsertedRows = 0;
        point_.uVirAddr = kUnit;
        point_.wLogGrp = 2;
        point_.wLogProb = 3;
        point_.byLogType = 1;
        point_.byRecType = 1;
        point_.wCid = 5;
        point_.wVid = 6;
        head_ = point_;
        head_.byRecType = 0;
        head_.wLogProb = 0;
        head_.u_StmDat.wLogDid = 16;
        // The point's parameter line, still without its type.
        ZR2LOG par{};
        par.uVirAddr = kUnit;
        par.byLogType = 1;
        par.wLogGrp = 2;
        par.wLogProbe = 3;
        par.wLogDid = 16;
        par.byRecType = 1;
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &par, sizeof par), 0);
    }
    static LogPageInfo Page(int32_t start, int n, int32_t interval = 60, float base = 0) {
        LogPageInfo p;
        p.firstTime = start;
        p.interval = interval;
        p.valueType = 2;
        p.pageUnit = kUnit;
        p.pagePoint = 13;  // (2 - 1) x 10 + 3
        for (int i = 0; i < n; ++i) p.Add(base + static_cast<float>(i));
        return p;
    }
    void Put(const LogPageInfo& p) { EXPECT_TRUE(MergePageRows(p, point_, head_, nullptr)); }
    // "start:count" of every sample row of a table.
    static std::string List(const std::string& table) {
        std::string out;
        for (auto& r : db().rows("SELECT lStartTime, u_LogDat_byMaxIdxUsed, lDelTime FROM " + table +
                                 " WHERE lStartTime > 0 ORDER BY lStartTime"))
            out += (out.empty() ? "" : " ") + std::to_string(std::stol(r[0]) - kT0) + ":" + r[1];
        return out;
    }
    // The sample rows of the working table and the unit's table (which must agree).
    static std::string Rows() {
        const std::string work = List("ZR2LOGTM");
        EXPECT_EQ(List(kSplit), work);
        return work;
    }
    // Sample i of the working table's only sample row.
    static float Sample(int i) {
        const std::string hex = One("SELECT HEX(SUBSTRING(u_LogDat_flDataTab, " + std::to_string(1 + 4 * i) +
                                    ", 4)) FROM ZR2LOGTM WHERE lStartTime > 0");
        uint8_t b[4] = {};
        for (int k = 0; k < 4 && hex.size() >= 8; ++k) b[k] = static_cast<uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    // Every column of the sample rows of a table, the samples as their bytes.
    static std::vector<std::string> WholeRows(const std::string& table) {
        std::vector<std::string> out;
        for (auto& r : db().rows(
                 "SELECT CONCAT_WS('|', byRecType, uVirAddr, IFNULL(wSMDid, '-'), wLogGrp, wLogProbe, wLogDid, "
                 "IFNULL(wCid, '-'), IFNULL(wVid, '-'), byLogType, lStartTime - " + std::to_string(kT0) +
                 ", IFNULL(lDelTime - " + std::to_string(kT0) + ", '-'), IFNULL(UniqueId, '-'), "
                 "HEX(IFNULL(u_LogStmDat_szSiteName, '-')), HEX(IFNULL(u_LogStmDat_szDeviceName, '-')), "
                 "HEX(IFNULL(u_LogStmDat_szLogGrpName, '-')), IFNULL(u_ParStmDat_byParType, '-'), "
                 "HEX(IFNULL(u_ParStmDat_szParText, '-')), HEX(IFNULL(u_ParStmDat_szParDefText, '-')), "
                 "IFNULL(u_LogDat_byMaxIdxUsed, '-'), IFNULL(u_LogDat_wLogInterval, '-'), "
                 "IFNULL(u_LogDat_fReserved, '-'), IFNULL(u_LogDat_fDST, '-'), IFNULL(u_LogDat_fFoodSafety, '-'), "
                 "IFNULL(u_LogDat_byReserved_1, '-'), IFNULL(u_LogDat_byReserved_2, '-'), "
                 "IFNULL(u_LogDat_byReserved_3, '-'), IFNULL(u_LogDat_byReserved_4, '-'), "
                 "HEX(IFNULL(u_LogDat_flDataTab, '-'))) FROM " + table + " WHERE lStartTime > 0 ORDER BY lStartTime"))
            out.push_back(r.at(0));
        return out;
    }

    // A sample row of the point as WholeRows shows it: the samples in their
    // places, the places after them as a new row leaves them (all bits set).
    static std::string WholeRow(int32_t start, int32_t last, const std::vector<float>& samples) {
        std::string hex;
        char b[3];
        for (size_t i = 0; i < 100; ++i) {
            uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            if (i < samples.size()) std::memcpy(bytes, &samples[i], 4);
            for (uint8_t x : bytes) {
                std::snprintf(b, sizeof b, "%02X", x);
                hex += b;
            }
        }
        return "1|" + std::to_string(kUnit) + "|0|2|3|16|5|6|1|" + std::to_string(start) + "|" + std::to_string(last) +
               "|0||||0|||" + std::to_string(samples.size()) + "|60|0|0|0|0|0|0|0|" + hex;
    }

    static std::vector<float> Counting(float from, int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back(from + static_cast<float>(i));
        return v;
    }
    ZR2LOGDF point_{}, head_{};
};

TEST_F(Merge, ANewPageGivesRowsOfAHundred) {
    Put(Page(kT0, 250));
    EXPECT_EQ(Rows(), "0:100 6000:100 12000:50");
    EXPECT_EQ(g_InsertedRows.load(), 3);
    EXPECT_EQ(One("SELECT u_ParStmDat_byParType FROM ZR2LOG WHERE lStartTime = 0 AND byRecType = 1"), "252");
    EXPECT_EQ(One("SELECT CONCAT(wLogDid, ',', wCid, ',', wVid, ',', u_LogDat_wLogInterval, ',', lDelTime - " +
                  std::to_string(kT0) + ") FROM ZR2LOGTM ORDER BY lStartTime DESC LIMIT 1"),
              "16,5,6,60,14940");
}

TEST_F(Merge, APageThatFollowsContinuesTheRowAndOneSecondMoreStartsANewOne) {
    Put(Page(kT0, 50));
    Put(Page(kT0 + 50 * 60, 10, 60, 50));
    EXPECT_EQ(Rows(), "0:60");
    Put(Page(kT0 + 60 * 60 + 1, 5));
    EXPECT_EQ(Rows(), "0:60 3601:5");
    EXPECT_EQ(g_InsertedRows.load(), 2);
}

TEST_F(Merge, SameStartReplacesWhenItHoldsAtLeastAsMuch) {
    Put(Page(kT0, 30));
    Put(Page(kT0, 20));
    EXPECT_EQ(Rows(), "0:30") << "fewer samples: ignored";
    Put(Page(kT0, 40, 60, 1000));
    EXPECT_EQ(Rows(), "0:40");
    EXPECT_EQ(Sample(0), 1000.0f);
}

TEST_F(Merge, AnOverlapReplacesTheOverlappedSamplesOnlyWhenThePageHoldsMore) {
    Put(Page(kT0, 50));
    Put(Page(kT0 + 45 * 60, 3));  // overlaps 5 samples with 3: ignored
    EXPECT_EQ(Rows(), "0:50");
    Put(Page(kT0 + 45 * 60, 10, 60, 500));  // overlaps 5 with 10: 45 kept, 10 added
    EXPECT_EQ(Rows(), "0:55");
    EXPECT_EQ(Sample(44), 44.0f);
    EXPECT_EQ(Sample(45), 500.0f) << "the page's samples from the overlap on";
    EXPECT_EQ(Sample(54), 509.0f);
}

TEST_F(Merge, IgnoredPages) {
    Put(Page(kT0 + 6000, 10));
    Put(Page(kT0, 10));  // older than what is stored
    LogPageInfo other = Page(kT0 + 7000, 10);
    other.pagePoint = 14;  // another point of the unit
    Put(other);
    Put(Page(kT0 + 7000, 10, 0));  // no interval
    Put(Page(kT0 + 7000, 0));      // no samples
    EXPECT_EQ(Rows(), "6000:10");
    // A different interval always starts a new row.
    Put(Page(kT0 + 6000 + 600, 3, 30));
    EXPECT_EQ(Rows(), "6000:10 6600:3");
    // Only the unit's own answer word with another point number marks a page
    // of another point: a page with another word is the point's.
    LogPageInfo word = Page(kT0 + 9000, 10);
    word.pageUnit = kUnit + 1;
    Put(word);
    EXPECT_EQ(Rows(), "6000:10 6600:3 9000:10");
    // A newer row of the unit's table alone (the working table emptied) also
    // makes a page old; the newest working row before the page does not.
    ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGTM WHERE lStartTime > " + std::to_string(kT0 + 6000)));
    Put(Page(kT0 + 6000 + 600, 5, 30));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOGTM WHERE lStartTime > 0"), "1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + kSplit + " WHERE lStartTime > 0"), "3");
}

// Between two pages another program changes the tables; the second page,
// which would start a new row after the full first one, is decided on what
// the tables hold then.
TEST_F(Merge, ThePageAfterAFullRowSeesWhatAnotherConnectionChanged) {
    const std::string newer = "(byRecType, uVirAddr, wLogGrp, wLogProbe, wLogDid, byLogType, lStartTime, lDelTime, "
                              "u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval) VALUES (1, " + std::to_string(kUnit) +
                              ", 2, 3, 16, 1, " + std::to_string(kT0 + 20000) + ", " + std::to_string(kT0 + 20000) +
                              ", 1, 60)";
    const struct {
        const char* what;
        std::string change;
        const char* work;
        const char* unit;
    } cases[] = {
        {"nothing", "", "0:100 6000:100", "0:100 6000:100"},
        {"a newer row in the unit's table", "INSERT INTO " + kSplit + " " + newer, "0:100", "0:100 20000:1"},
        {"a newer row in the working table", "INSERT INTO ZR2LOGTM " + newer, "0:100 20000:1", "0:100"},
        // Half of the row now ends where the page begins: the page continues it.
        {"the working row moved on by half",
         "UPDATE ZR2LOGTM SET lStartTime = lStartTime + 3000, u_LogDat_byMaxIdxUsed = 50 WHERE lStartTime > 0",
         "3000:100 9000:50", "0:100 9000:50"},
        // The unit's row is taken over again and the page follows it.
        {"the working table emptied", "DELETE FROM ZR2LOGTM", "0:100 6000:100", "0:100 6000:100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGTM WHERE lStartTime > 0"));
        ASSERT_TRUE(db().exec("DELETE FROM " + kSplit + " WHERE lStartTime > 0"));
        Put(Page(kT0, 100));
        ASSERT_EQ(Rows(), "0:100");
        if (!c.change.empty()) {
            ASSERT_TRUE(db().exec(c.change));
        }
        Put(Page(kT0 + 6000, 100, 60, 100));
        EXPECT_EQ(List("ZR2LOGTM"), c.work);
        EXPECT_EQ(List(kSplit), c.unit);
    }
}

// A page that begins 99 intervals after the start of a full row overlaps its
// last sample: that sample is the page's, the row is full again and the
// page goes on in a new row. One that begins 100 intervals after it follows
// the row: a new row, the full one as it was. Whole rows, both tables.
TEST_F(Merge, APageNinetyNineOrAHundredIntervalsAfterAFullRow) {
    std::vector<float> ninetyNine = Counting(0, 99);
    ninetyNine.push_back(1000);
    const struct {
        int intervals;
        std::vector<std::string> rows;
    } cases[] = {
        {99, {WholeRow(0, 99 * 60, ninetyNine), WholeRow(6000, 6000 + 3 * 60, Counting(1001, 4))}},
        {100, {WholeRow(0, 99 * 60, Counting(0, 100)), WholeRow(6000, 6000 + 4 * 60, Counting(1000, 5))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intervals);
        ASSERT_TRUE(db().exec("DELETE FROM ZR2LOGTM WHERE lStartTime > 0"));
        ASSERT_TRUE(db().exec("DELETE FROM " + kSplit + " WHERE lStartTime > 0"));
        Put(Page(kT0, 100));
        Put(Page(kT0 + c.intervals * 60, 5, 60, 1000));
        EXPECT_EQ(WholeRows("ZR2LOGTM"), c.rows);
        EXPECT_EQ(WholeRows(kSplit), c.rows);
    }
}

TEST_F(Merge, FutureSamplesAreNotStored) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = LocalWallSeconds(g_now);
    Put(Page(now - 5 * 60, 20));  // six lie at or before now
    EXPECT_EQ(Rows(), std::to_string(now - 5 * 60 - kT0) + ":6");
    EXPECT_EQ(One("SELECT lDelTime FROM ZR2LOGTM WHERE lStartTime > 0"), std::to_string(now));
}

TEST_F(Merge, AStoredRowOfTheUnitsTableIsTakenOverAndContinued) {
    Put(Page(kT0, 50));
    ASSERT_TRUE(EmptyTempTable());  // a new collection: the working table is empty
    Put(Page(kT0 + 50 * 60, 10));
    EXPECT_EQ(Rows(), "0:60");
    EXPECT_EQ(g_InsertedRows.load(), 1);
}

TEST_F(Merge, AFullRowWithoutValuesIsNeitherStoredNorCounted) {
    LogPageInfo p = Page(kT0, 0);
    for (int i = 0; i < 100; ++i) p.Add(4294967296.0f);
    p.Add(7);
    Put(p);
    EXPECT_EQ(Rows(), "6000:1");
    EXPECT_EQ(g_InsertedRows.load(), 1);
}

}  // namespace
