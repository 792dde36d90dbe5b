// Loading curves of both generations from filled log tables of the real
// server, compared with the rows stored.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "HistviewDbTest.h"
#include "LogLoader.h"
#include "NETCNF.h"
#include "ZR2LOG.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

namespace {

// The sample times of this file are counted from here, so slot k of a curve is expected at kT0 + k
// * kInterval.
constexpr int32_t kT0 = 1400000000;  // 2014-05-13 16:53:20
constexpr int kInterval = 60;

// The results are multiples of one half and small enough for a float to hold exactly, so the tests
// may compare them with != after the way through the database. Sample(1, 3) is 501.5.
float Sample(int curve, int k) { return static_cast<float>(curve * 1000 + k) * 0.5f; }

// Fills the fields that identify a curve, with the same values SelectFirstGen puts into the
// selection; a change in one needs the same change in the other. Record type 0 is the head of a
// log. Type 1 with start 0 holds the texts of a parameter, and type 1 with a start time holds its
// samples.
ZRLOG FirstGenRow(uint8_t recType, int16_t parNo, int32_t start) {
    ZRLOG r{};
    r.byRecType = recType;
    Put(r.szZRASysAdr, "001:125");
    Put(r.szZRCSysAdr, "001:007");
    r.wLogNo = 4;
    r.byLogType = 2;
    r.iBlockType = 3;
    r.iBlockNo = 1;
    r.iParNo = parNo;
    r.lStartTime = start;
    return r;
}

// Stores one head, then for each curve a text row and rowsPerCurve full rows of 100 samples. With
// 0 rows only the head and texts are stored, for tests that add their own samples. It returns void
// because ASSERT_EQ leaves the function by a plain return.
void InsertFirstGenLog(int curves, int rowsPerCurve) {
    ZRLOG head = FirstGenRow(0, 0, 0);
    // The head belongs to the whole log, so its block and parameter numbers are zero.
    head.iBlockType = head.iBlockNo = 0;
    Put(head.u_LogStmDat.szZRAIdCode, "GW NORTH");
    Put(head.u_LogStmDat.szZRCIdCode, "COLD ROOM 7");
    Put(head.u_LogStmDat.szLogName, "Service");
    ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
    for (int v = 0; v < curves; ++v) {
        ZRLOG line = FirstGenRow(1, static_cast<int16_t>(v + 1), 0);
        char text[32];
        std::snprintf(text, sizeof text, "Probe %d", v + 1);
        Put(line.u_ParStmDat.szParText, text);
        ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        for (int r = 0; r < rowsPerCurve; ++r) {
            // A row covers 100 * 60 = 6000 seconds, so row 1 starts at kT0 + 6000, one interval
            // after slot 99 of row 0, and the curve has no gap.
            ZRLOG d = FirstGenRow(1, static_cast<int16_t>(v + 1), kT0 + r * 100 * kInterval);
            d.lDelTime = d.lStartTime + 86400 * 365;
            // This is the number of slots in use and not the highest index: 100 for slots 0 to 99.
            d.u_LogDat.byMaxIdxUsed = 100;
            d.u_LogDat.wLogInterval = kInterval;
            for (int j = 0; j < 100; ++j) d.u_LogDat.flDataTab[j] = Sample(v, r * 100 + j);
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
        }
    }
}

// Writes only the first entries and leaves the others as they are, so a test that selects again
// has to clear the selection before.
void SelectFirstGen(int curves) {
    for (int v = 0; v < curves; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        Put(s.szZRASysAdr, "001:125");
        Put(s.szZRCSysAdr, "001:007");
        s.wLogNo = 4;
        s.byLogType = 2;
        s.iBlockType = 3;
        s.iBlockNo = 1;
        s.iParNo = static_cast<int16_t>(v + 1);
    }
}

// Owns the graph data for one load, so a test can run several loads in scopes of their own, each
// starting from new data.
struct Graph {
    GraphData* g = CreateGraphData();
    ~Graph() { FreeGraphData(g); }
    // Looks the handle up at each call, so it is meant for use after the load.
    std::vector<SampleRow>& rows() { return *SampleBlocks::Lock(g->hSamples); }
};

class LogLoad : public HistviewDbTest {};

TEST_F(LogLoad, FirstGenThirteenFullCurvesMatchTheRowsAndAreCutAtTheLimit) {
    InsertFirstGenLog(13, 62);  // 6200 samples per curve
    // The definition text is found in two steps: the unit address 001:007 leads to the id AK-CC
    // 550 here, and that id with block type, block and parameter number leads to the ZRCDES record
    // below.
    NETCNF unit{};
    Put(unit.szSysAdr, "001:007");
    Put(unit.szIdCode, "COLD ROOM 7");
    Put(unit.szZRCId, "AK-CC 550");
    Put(unit.DomainAdr, "00");
    Put(unit.SubNetAdr, "000");
    ASSERT_EQ(DbInsertC("NETCNF", 0, &unit, sizeof unit), 0);
    ZRCDES des{};
    Put(des.szDesId, "AK-CC 550");
    des.iBlockType = 3;
    des.iBlockNo = 1;
    // Parameter 2 is the curve at index 1, so only that curve gets the definition text.
    des.iParNo = 2;
    Put(des.szParDefText, "Air temperature");
    ASSERT_EQ(DbInsertC("ZRCDES", 0, &des, sizeof des), 0);
    SelectFirstGen(13);
    Graph graph;
    // The LL makes the sum 64 bits wide like the period. The end lies one interval after the last
    // stored sample, at slot 6199.
    int64_t start = kT0, end = kT0 + 6200LL * kInterval;
    int16_t flags = LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end);
    EXPECT_EQ(flags & (LOAD_TRUNCATED | LOAD_DRAWABLE), LOAD_TRUNCATED | LOAD_DRAWABLE);
    // No sample is stored after the period; the flag is set because the cut at MAX_SAMPLES leaves
    // samples out at the end.
    EXPECT_TRUE(flags & LOAD_MORE_AFTER);
    EXPECT_FALSE(flags & LOAD_MORE_BEFORE);
    EXPECT_EQ(graph.g->wSampleCapacity, MAX_SAMPLES);
    EXPECT_STREQ(graph.g->szTitle, "GW NORTH");
    EXPECT_EQ(graph.g->byLogGeneration, 0);
    auto& rows = graph.rows();
    for (int v = 0; v < 13; ++v) {
        SCOPED_TRACE(v);
        const CurveInfo& c = graph.g->Curve[v];
        // The plus makes a value of the field. EXPECT_EQ and ASSERT_EQ bind references to their
        // arguments, which the packed fields of these records do not allow.
        ASSERT_EQ(+c.wCount, MAX_SAMPLES);
        EXPECT_EQ(c.byFlags, 1);
        EXPECT_EQ(+c.wCurveNo, v + 1);
        EXPECT_STREQ(c.szUnitName, "COLD ROOM 7");
        EXPECT_STREQ(c.szAddress, "001:007");
        EXPECT_EQ(std::string(c.szParText), "Probe " + std::to_string(v + 1));
        EXPECT_STREQ(c.szParDefText, v == 1 ? "Air temperature" : "");
        for (int k = 0; k < MAX_SAMPLES; ++k) {
            // Stops at the first sample that differs, which avoids thousands of messages when one
            // slot is shifted.
            if (rows[k].tTime[v] != kT0 + k * kInterval || rows[k].flValue[v] != Sample(v, k)) {
                FAIL() << "sample " << k << ": " << rows[k].tTime[v] << " " << rows[k].flValue[v];
            }
        }
        // The values rise with the slot, so the smallest is the first sample and the largest the
        // last one kept, not the last one stored.
        EXPECT_FLOAT_EQ(c.flMin, Sample(v, 0));
        EXPECT_FLOAT_EQ(c.flMax, Sample(v, MAX_SAMPLES - 1));
    }
    // The database holds what was compared.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRLOG_001 WHERE lStartTime > 0"), "806");
}

TEST_F(LogLoad, FirstGenGapsAreSkippedAndThePeriodIsClamped) {
    InsertFirstGenLog(1, 2);
    // Slots that hold no value: NaN of either sign, 2^32, -32768 and -32768.5.
    ZRLOG d = FirstGenRow(1, 1, kT0);
    // A read by equal key needs every part of the key to match, so these values repeat those of
    // FirstGenRow, with the start time of the first row.
    ZRLOG_KEY0 key{};
    std::memcpy(key.szZRASysAdr, d.szZRASysAdr, 8);
    key.byLogType = 2;
    key.wLogNo = 4;
    std::memcpy(key.szZRCSysAdr, d.szZRCSysAdr, 8);
    key.iBlockType = 3;
    key.iBlockNo = 1;
    key.iParNo = 1;
    key.lStartTime = kT0;
    key.byRecType = 1;
    // Reads the whole row first, so that the update changes slots 1 to 6 and keeps the other
    // samples.
    ASSERT_EQ(DbGetC("ZRLOG", 0, &key, sizeof key, &d, sizeof d, DbOpGetEqual, 0), 0);
    d.u_LogDat.flDataTab[1] = std::numeric_limits<float>::quiet_NaN();
    d.u_LogDat.flDataTab[2] = -std::numeric_limits<float>::quiet_NaN();
    d.u_LogDat.flDataTab[3] = NO_VALUE;
    d.u_LogDat.flDataTab[4] = -32768.0f;
    d.u_LogDat.flDataTab[5] = -32768.5f;
    // Just above the limit: -32768 and anything below it count as empty, while this one is a real
    // sample and becomes the minimum of the curve.
    d.u_LogDat.flDataTab[6] = -32767.9f;
    ASSERT_EQ(DbUpdateC("ZRLOG", 0, &d, sizeof d), 0);
    SelectFirstGen(1);
    {
        Graph graph;
        // The end belongs to the period, so slot 10 at kT0 + 600 is still loaded.
        int64_t start = kT0, end = kT0 + 10 * kInterval;
        int16_t flags = LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end);
        EXPECT_EQ(flags, LOAD_DRAWABLE | LOAD_MORE_AFTER);
        const CurveInfo& c = graph.g->Curve[0];
        ASSERT_EQ(c.wCount, 6);  // slots 0, 6, 7, 8, 9, 10
        // Samples are stored without holes: the second entry is slot 6, and its own time shows the
        // gap.
        EXPECT_EQ(+graph.rows()[1].tTime[0], kT0 + 6 * kInterval);
        EXPECT_FLOAT_EQ(graph.rows()[1].flValue[0], -32767.9f);
        EXPECT_FLOAT_EQ(c.flMin, -32767.9f);
    }
    {
        // A period from before 1990 loads nothing and comes back as the first week of 1990.
        Graph graph;
        // One second before 1990 began. The call writes the period it settled on back through both
        // pointers, which is why they are plain variables here.
        int64_t start = 631151999, end = kT0;
        EXPECT_EQ(LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end), 0);
        EXPECT_EQ(start, 631152000);
        EXPECT_EQ(end, 631756800);
        EXPECT_EQ(+graph.g->hSamples, 0u);
    }
    {
        // An end after 2037 is cut there; data before the period is reported.
        Graph graph;
        // Slot 150 is in the middle of the second row, so the load has to skip the first half of
        // it: 200 stored samples less 150 leaves 50. The end is beyond what 32 bits with a sign
        // can hold and is cut to the last minute of 2037.
        int64_t start = kT0 + 150 * kInterval, end = 2200000000LL;
        int16_t flags = LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end);
        EXPECT_EQ(end, 2145916740);
        EXPECT_TRUE(flags & LOAD_MORE_BEFORE);
        EXPECT_FALSE(flags & LOAD_MORE_AFTER);
        EXPECT_EQ(graph.g->Curve[0].wCount, 50);
    }
}

TEST_F(LogLoad, FirstGenAMissingHeadLeavesNoLabelOfTheCurveBefore) {
    InsertFirstGenLog(1, 1);
    SelectFirstGen(2);
    // Only the log number differs from what is stored, so anything left over from curve 0 would
    // show up in the labels of this one.
    g_CurveSelection[1].wLogNo = 9;  // no such log
    Graph graph;
    int64_t start = kT0, end = kT0 + 3600;
    LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end);
    EXPECT_STREQ(graph.g->Curve[0].szUnitName, "COLD ROOM 7");
    EXPECT_STREQ(graph.g->Curve[1].szUnitName, "");
    EXPECT_STREQ(g_CurveSelection[1].szSiteName, "");
    EXPECT_EQ(+graph.g->Curve[1].wCount, 0);
    EXPECT_EQ(+graph.g->Curve[1].flMin, 0.0f);
    EXPECT_EQ(+graph.g->Curve[1].flMax, 0.0f);
    // The title names the gateway once and then its address for the unknown log.
    EXPECT_STREQ(graph.g->szTitle, "GW NORTH, 001:125");
}

// ---- second generation ----

constexpr uint32_t kUnit = (1u << 26) | (2u << 18) | (3u << 10) | 1001u;

// The counterpart of FirstGenRow for the second generation, with the same three uses of the record
// type and start time. The unit is one number here, and group, probe and device number take the
// place of the log, parameter and controller.
ZR2LOG SecondGenRow(uint8_t recType, uint16_t probe, int32_t start) {
    ZR2LOG r{};
    r.byRecType = recType;
    r.uVirAddr = kUnit;
    r.wLogGrp = 5;
    r.wLogProbe = probe;
    r.wLogDid = 16;
    r.byLogType = 1;
    r.lStartTime = start;
    return r;
}

void InsertSecondGenLog(int curves, int rowsPerCurve, int interval = kInterval) {
    ZR2LOG head = SecondGenRow(0, 0, 0);
    PutWide(head.u_LogStmDat.szSiteName, "Store 12");
    PutWide(head.u_LogStmDat.szDeviceName, "Case 4");
    PutWide(head.u_LogStmDat.szLogGrpName, "Dairy");
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
    for (int v = 0; v < curves; ++v) {
        ZR2LOG line = SecondGenRow(1, static_cast<uint16_t>(v + 1), 0);
        // The texts of this generation are stored wide; the byte E9 has to come back as the same
        // single byte in the curve's label.
        PutWide(line.u_ParStmDat.szParText, "Temp\xE9rature");
        PutWide(line.u_ParStmDat.szParDefText, "T air");
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &line, sizeof line), 0);
        for (int r = 0; r < rowsPerCurve; ++r) {
            ZR2LOG d = SecondGenRow(1, static_cast<uint16_t>(v + 1), kT0 + r * 100 * interval);
            d.lDelTime = d.lStartTime + 86400 * 365;
            d.u_LogDat.byMaxIdxUsed = 100;
            d.u_LogDat.wLogInterval = interval;
            for (int j = 0; j < 100; ++j) d.u_LogDat.flDataTab[j] = Sample(v, r * 100 + j);
            ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, sizeof d), 0);
        }
    }
}

// The selection has no fields of its own for group and probe: wLogNo takes the group 5 and iParNo
// the probe, while unit and device number go into v2. They have to agree with SecondGenRow.
void SelectSecondGen(int curves) {
    for (int v = 0; v < curves; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        s.v2.uVirAddr = kUnit;
        s.v2.wLogDid = 16;
        s.wLogNo = 5;
        s.iParNo = static_cast<int16_t>(v + 1);
        s.byLogType = 1;
    }
}


TEST_F(LogLoad, SecondGenThirteenFullCurvesFromTheUnitTable) {
    SetDbSelect(1);
    InsertSecondGenLog(13, 62);
    SelectSecondGen(13);
    Graph graph;
    int64_t start = kT0, end = kT0 + 6200LL * kInterval;
    int16_t flags = LoadSecondGenCurves(nullptr, graph.g, 1, &start, &end);
    EXPECT_EQ(flags & (LOAD_TRUNCATED | LOAD_DRAWABLE | LOAD_MORE_AFTER),
              LOAD_TRUNCATED | LOAD_DRAWABLE | LOAD_MORE_AFTER);
    EXPECT_EQ(graph.g->byLogGeneration, 1);
    EXPECT_STREQ(graph.g->szTitle, "Store 12");
    auto& rows = graph.rows();
    for (int v = 0; v < 13; ++v) {
        SCOPED_TRACE(v);
        const CurveInfo& c = graph.g->Curve[v];
        ASSERT_EQ(+c.wCount, MAX_SAMPLES);
        EXPECT_EQ(+c.wCurveNo, v + 1);
        EXPECT_STREQ(c.szUnitName, "Case 4");
        EXPECT_STREQ(c.szGroupName, "Dairy");
        // Three parts are the numbers shifted into kUnit, 1, 2 and 3, and the last is wLogDid 16;
        // the low part 1001 does not appear.
        EXPECT_STREQ(c.szAddress, "01.002.003:016");
        EXPECT_STREQ(c.szParText, "Temp\xE9rature");
        EXPECT_STREQ(c.szParDefText, "T air");
        for (int k = 0; k < MAX_SAMPLES; ++k) {
            if (rows[k].tTime[v] != kT0 + k * kInterval || rows[k].flValue[v] != Sample(v, k))
                FAIL() << "sample " << k;
        }
    }
    // The rows of a unit are in a table named after its address as a decimal number, here
    // 67637225.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZR2LOG_" + std::to_string(kUnit) + " WHERE lStartTime > 0"), "806");
}

// Thirteen units of a system manager, each named by its site: the title
// takes the names while they fit, "+" for each unit after, and never grows
// past its buffer.
TEST_F(LogLoad, SecondGenTheTitleOfThirteenUnitsStaysInItsBuffer) {
    SetDbSelect(1);
    std::string expected;
    for (int v = 0; v < 13; ++v) {
        // Only the low part changes with v, so the thirteen heads belong to thirteen units and
        // none of their names can be left out as a repeat.
        const uint32_t unit = (1u << 26) | (2u << 18) | (3u << 10) | static_cast<uint32_t>(1001 + v);
        ZR2LOG head = SecondGenRow(0, 0, 0);
        head.uVirAddr = unit;
        // Seven names of 16 characters and one of 14 fill the 140 characters.
        char site[20];
        std::snprintf(site, sizeof site, v == 7 ? "Site %02d ABCDEF" : "Site %02d ABCDEFGH", v);
        PutWide(head.u_LogStmDat.szSiteName, site);
        ASSERT_EQ(DbInsertC("ZR2LOG", 0, &head, sizeof head), 0);
        CurveSelection& s = g_CurveSelection[v];
        s.v2.uVirAddr = unit;
        s.v2.wLogDid = 16;
        s.wLogNo = 5;
        s.iParNo = 1;
        s.byLogType = 1;
        // The eight names are 7 * 16 + 14 = 126 characters and the seven separators 14, together
        // 140. Units 8, 9 and 10 add three characters each, which makes 149; the last two units
        // add nothing.
        expected += v == 0 ? site : v <= 7 ? std::string(", ") + site : v <= 10 ? ", +" : "";
    }
    ASSERT_EQ(expected.size(), 149u);
    Graph graph;
    int64_t start = kT0, end = kT0 + 3600;
    LoadSecondGenCurves(nullptr, graph.g, 1, &start, &end);
    // strnlen stops at the end of the buffer, so a title without its closing zero fails the check
    // and is not read beyond it.
    EXPECT_LT(strnlen(g_SelectionTitle, sizeof g_SelectionTitle), sizeof g_SelectionTitle);
    EXPECT_EQ(std::string(g_SelectionTitle, strnlen(g_SelectionTitle, sizeof g_SelectionTitle)), expected);
    // The graph's own title is shorter and takes the first 127 characters.
    EXPECT_EQ(std::string(graph.g->szTitle), expected.substr(0, 127));
}

TEST_F(LogLoad, SecondGenGapsMarkTheLoadDrawableAndFoodSafetyCountsMinutes) {
    SetDbSelect(1);
    InsertSecondGenLog(1, 0);
    ZR2LOG d = SecondGenRow(1, 1, kT0);
    d.lDelTime = kT0 + 86400 * 365;
    d.u_LogDat.byMaxIdxUsed = 100;
    for (size_t j = 0; j < sizeof d.u_LogDat.flDataTab / sizeof(float); ++j) {  // packed: written bytewise
        const float f = -32768.0f;
        std::memcpy(&d.u_LogDat.flDataTab[j], &f, sizeof f);
    }
    d.u_LogDat.flDataTab[0] = std::numeric_limits<float>::quiet_NaN();
    // With this flag the interval counts minutes: 5 means 300 seconds, so the value in slot 2 is
    // expected at kT0 + 600.
    d.u_LogDat.fFoodSafety = 1;
    d.u_LogDat.wLogInterval = 5;
    d.u_LogDat.flDataTab[2] = 7.5f;
    ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, sizeof d), 0);
    SelectSecondGen(1);
    Graph graph;
    int64_t start = kT0, end = kT0 + 86400;
    int16_t flags = LoadSecondGenCurves(nullptr, graph.g, 1, &start, &end);
    // The gaps count here: one valid sample is enough for the flag, while a curve without gaps
    // needs two.
    EXPECT_TRUE(flags & LOAD_DRAWABLE);
    ASSERT_EQ(graph.g->Curve[0].wCount, 1);
    EXPECT_EQ(graph.rows()[0].tTime[0], kT0 + 2 * 300);
    EXPECT_FLOAT_EQ(graph.rows()[0].flValue[0], 7.5f);
}

TEST_F(LogLoad, SecondGenZrscHourOfHourlyRowsGivesSeven) {
    SetDbSelect(2);
    InsertSecondGenLog(1, 1, 3600);
    SelectSecondGen(1);
    Graph graph;
    // Both ends fall on a slot, 1 and 2 of the hourly row, and there are further slots on either
    // side of the period.
    int64_t start = kT0 + 3600, end = kT0 + 7200;
    EXPECT_EQ(LoadSecondGenCurves(nullptr, graph.g, 1, &start, &end), 7);
}

}  // namespace

namespace {

// A long curve of both generations (parameter or probe `curve`): rows of 10 samples a minute apart, each
// row following on the one before (300 samples from kT0 on), then 1 100
// rows of one sample each, a minute apart.
void InsertLongCurve(bool secondGen, int curve) {
    // Stores one row for the generation chosen; first is the number of its first sample within the
    // whole curve, from which the values follow.
    auto store = [&](int32_t start, int samples, int first) {
        if (secondGen) {
            ZR2LOG d = SecondGenRow(1, static_cast<uint16_t>(curve), start);
            // In this generation the field holds the time of the row's last sample: 540 seconds
            // after the start for 10 samples, the start itself for one.
            d.lDelTime = start + (samples - 1) * kInterval;
            d.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(samples);
            d.u_LogDat.wLogInterval = kInterval;
            for (int j = 0; j < samples; ++j) d.u_LogDat.flDataTab[j] = Sample(0, first + j);
            ASSERT_EQ(DbInsertC("ZR2LOG", 0, &d, sizeof d), 0);
        } else {
            ZRLOG d = FirstGenRow(1, static_cast<int16_t>(curve), start);
            d.lDelTime = start + 86400 * 365;
            d.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(samples);
            d.u_LogDat.wLogInterval = kInterval;
            for (int j = 0; j < samples; ++j) d.u_LogDat.flDataTab[j] = Sample(0, first + j);
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &d, sizeof d), 0);
        }
    };
    for (int r = 0; r < 30; ++r) store(kT0 + r * 600, 10, r * 10);
    // The first 30 rows cover 30 * 600 = 18000 seconds and samples 0 to 299; sample 300 goes on
    // there, so the curve is even over its 1400 samples.
    for (int r = 0; r < 1100; ++r) store(kT0 + 18000 + r * kInterval, 1, 300 + r);
}

}  // namespace

// Periods at the start, in the middle and at the end of a long curve, and
// beyond it: the samples of the period and whether there are more before and
// after, for both generations; a period of more rows than one read's page.
TEST_F(LogLoad, PeriodsAlongALongCurve) {
    constexpr int kSamples = 1400;
    const struct {
        int64_t from, to;  // seconds after kT0
        // Number of the first sample in the period, and how many there are. From 6010 to 9010 the
        // first is 101 at 6060 and the last 150 at 9000, which makes 50.
        int first, count;
        bool before, after;
    } cases[] = {
        {-3600, 1790, 0, 30, false, true},     // the start
        {6010, 9010, 101, 50, true, true},     // the middle
        {18030, 18000 + 1099 * 60 + 30, 301, 1099, true, false},  // the end, in rows of one sample
        {17010, 84000, 284, kSamples - 284, true, false},          // more rows than a page
        {18000 + 1100 * 60, 18000 + 1200 * 60, 0, 0, true, false},  // after the curve
        {-10, 18000 + 1100 * 60, 0, kSamples, false, false},        // the whole curve
    };
    for (bool secondGen : {false, true}) {
        SetDbSelect(secondGen ? 1 : 0);
        // Drops the entries of the generation tested before, as the two fill different fields of
        // the same selection.
        ClearCurveSelection();
        // Two curves alike, read together.
        if (secondGen) {
            InsertSecondGenLog(2, 0);
            SelectSecondGen(2);
        } else {
            InsertFirstGenLog(2, 0);
            SelectFirstGen(2);
        }
        InsertLongCurve(secondGen, 1);
        InsertLongCurve(secondGen, 2);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(secondGen) + ": " + std::to_string(c.from) + " to " + std::to_string(c.to));
            Graph graph;
            int64_t start = kT0 + c.from, end = kT0 + c.to;
            const int16_t flags = secondGen ? LoadSecondGenCurves(nullptr, graph.g, 1, &start, &end)
                                            : LoadFirstGenCurves(nullptr, graph.g, 1, &start, &end);
            // A negative result is an error; only from 0 up can the bits be read as flags.
            ASSERT_GE(flags, 0);
            EXPECT_EQ((flags & LOAD_MORE_BEFORE) != 0, c.before);
            EXPECT_EQ((flags & LOAD_MORE_AFTER) != 0, c.after);
            EXPECT_EQ((flags & LOAD_DRAWABLE) != 0, c.count > 1);
            auto& rows = graph.rows();
            for (int v = 0; v < 2; ++v) {
                ASSERT_EQ(+graph.g->Curve[v].wCount, +c.count) << v;
                for (int k = 0; k < c.count; ++k) {
                    const int n = c.first + k;
                    // Both branches come to kT0 + n * 60; they follow the two kinds of rows, the
                    // second starting with sample 300 at 18000 seconds.
                    const int64_t t = n < 300 ? kT0 + n * kInterval : kT0 + 18000 + (n - 300) * kInterval;
                    if (rows[k].tTime[v] != t || rows[k].flValue[v] != Sample(0, n)) FAIL() << "sample " << k << " of " << v;
                }
            }
        }
        SetDbSelect(0);
    }
}
