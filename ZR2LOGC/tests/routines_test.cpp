// The collector's routines without a database: the byte codec, the wall-clock
// time base, address and version texts, the value page and the rule of the
// next collection time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ZR2LOGC.h"
#include "ZR32.h"
#include "TestClock.h"
#include "zrtest/session_fixture.h"

namespace {

using namespace collectortest;

TEST(Codec, BigEndianValuesTextsAndSizes) {
    const uint8_t in[] = {0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 'a', 'b', 0, 0xFF};
    uint16_t w = 0;
    uint32_t l = 0;
    uint8_t b = 0;
    const uint8_t* p = ReadWord(in, &w);
    EXPECT_EQ(w, 0x1234);
    p = ReadLong(p, &l);
    EXPECT_EQ(l, 16909060u);
    char text[10];
    p = ReadText(p, text, sizeof text);
    EXPECT_STREQ(text, "ab");
    p = ReadByte(p, &b);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(p, in + sizeof in);
    EXPECT_EQ(ReadWord(in, nullptr), in + 2);  // no destination: skipped

    uint8_t out[8] = {};
    EXPECT_EQ(WriteLong(out, 16909060u), out + 4);
    EXPECT_EQ(std::memcmp(out, "\x01\x02\x03\x04", 4), 0);
    WriteWord(out, 0xABCD);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);

    // A text of 60 characters read with maximum 50 keeps 48; the position
    // still moves past the whole text and its zero.
    std::string longText(60, 'x');
    std::vector<uint8_t> stream(longText.begin(), longText.end());
    stream.push_back(0);
    char kept[50];
    EXPECT_EQ(ReadText(stream.data(), kept, sizeof kept), stream.data() + 61);
    EXPECT_EQ(std::strlen(kept), 48u);
    uint8_t written[80] = {};
    EXPECT_EQ(WriteText(written, longText.c_str(), 50), written + 49);
    EXPECT_EQ(written[48], 0);

    // A wide text without a zero within m + 1 characters is cut: m + 1 elements.
    const uint8_t wide[] = {0, 'A', 0, 'B', 0, 'C', 0, 'D'};
    char16_t w3[3];
    EXPECT_EQ(ReadWideText(wide, w3, 2), wide + 6);
    EXPECT_EQ(w3[0], u'A');
    EXPECT_EQ(w3[1], u'B');
    EXPECT_EQ(w3[2], 0);

    const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 4, 1, 0};
    for (int t = 0; t <= 9; ++t) EXPECT_EQ(ValueSize(t), sizes[t]) << t;

    uint8_t bytes[16];
    ASSERT_TRUE(HexToBytes("00ff10aB9c0000000000000000000001", bytes));
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[3], 0xAB);
    EXPECT_EQ(bytes[15], 0x01);
    bytes[0] = 0x55;
    EXPECT_FALSE(HexToBytes("zz", bytes));
    EXPECT_EQ(bytes[0], 0x55);  // nothing written
}

TEST(Codec, WallClockSecondsCountCalendarTimeAsUtc) {
    EXPECT_EQ(Wall(1970, 1, 1, 0, 0), 0);
    EXPECT_EQ(Wall(2000, 3, 1, 0, 0), 951868800);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(1, 2024), 29);
    EXPECT_EQ(DaysInMonth(1, 2023), 28);
    // Against the library's own conversion of the same calendar times.
    for (int year : {1971, 1999, 2004, 2026, 2037})
        for (int month : {1, 2, 3, 12}) {
            struct tm t {};
            t.tm_year = year - 1900;
            t.tm_mon = month - 1;
            t.tm_mday = month == 2 ? 29 - (IsLeapYear(year) ? 0 : 1) : 31;
            t.tm_hour = 23;
            t.tm_min = 59;
            t.tm_sec = 58;
            struct tm copy = t;
            EXPECT_EQ(LocalWallClockSeconds(t), static_cast<int32_t>(_mkgmtime(&copy))) << year << "-" << month;
        }
}

TEST(Codec, AddressAndVersionTexts) {
    const uint32_t a = (1u << 26) | (2u << 18) | (3u << 10) | 5u;
    EXPECT_EQ(FormatVirtualAddress(a), "01.002.003:0005");
    EXPECT_EQ(FormatPointAddress(a), "01.002.003:0005");
    EXPECT_EQ(FormatVirtualAddress(0xFFFFFFFFu), "63.255.255:1023");

    struct Case {
        char suffix;
        const char* text;
    };
    for (const Case& c : {Case{'b', "2.2xb"}, Case{0, "2.2x"}, Case{':', "2.2x:"}, Case{'Z', "2.2xZ"}, Case{'[', "2.2x"}}) {
        char text[20];
        FormatUnitVersion(text, sizeof text, c.suffix, 0x1402);
        EXPECT_STREQ(text, c.text) << static_cast<int>(c.suffix);
    }
}

TEST(ValuePage, HoldsAtMost2000ValuesAndConvertsRawValues) {
    LogPageInfo page;
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(page.Add(static_cast<float>(i)));
    EXPECT_FALSE(page.Add(1.0f));
    EXPECT_EQ(page.Count(), 2000);
    EXPECT_TRUE(page.DropLast());
    EXPECT_EQ(page.Count(), 1999);
    page.endedBeforeStart = 1;
    page.Clear();
    EXPECT_EQ(page.Count(), 0);
    EXPECT_EQ(page.endedBeforeStart, 0);
    EXPECT_EQ(page.Value(0), 0.0f);
    EXPECT_FALSE(page.DropLast());

    struct Case {
        uint32_t raw;
        int type;
        float value;
    };
    const Case cases[] = {
        {0xFF, 1, -1.0f},        {0xFF, 2, 255.0f},           {0xFF, 4, 255.0f},          {0xFF, 8, 255.0f},
        {0xFFFF, 3, -1.0f},      {0x1FFFF, 4, 65535.0f},      {0xFFFFFFFF, 5, -1.0f},     {0xFFFFFFFF, 6, 4294967296.0f},
        {0x80000000, 6, 2147483648.0f}, {0x3FC00000, 7, 1.5f}, {5, 0, 4294967296.0f},     {5, 9, 4294967296.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(RawToFloat(c.raw, c.type), c.value) << c.raw << " type " << c.type;
    EXPECT_EQ(NoValueMarker(3), -32768.0f);
    EXPECT_EQ(NoValueMarker(4), -32768.0f);
    EXPECT_EQ(NoValueMarker(0), 4294967296.0f);
    EXPECT_EQ(NoValueMarker(6), RawToFloat(0xFFFFFFFF, 6));
}

class NextTime : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetCollectorClock(TestClock);
    }
    void TearDown() override {
        SetCollectorClock(nullptr);
        SessionTest::TearDown();
    }
    static void Set(const char* key, int value) {
        WritePrivateProfileString("ZRLOG", key, std::to_string(value).c_str(), TeskIniFile());
    }
    // A group with one point of group g and the log period P; its slot holds `slot`.
    static ZR2LogCol Group(int g, int period) {
        ZR2LogCol col;
        ZR2LOGDF head{};
        head.wLogGrp = static_cast<uint16_t>(g);
        head.u_StmDat.wLogPeriod = static_cast<uint16_t>(period);
        col.SetHead(head);
        ZR2LOGDF point{};
        point.wLogGrp = static_cast<uint16_t>(g);
        point.byRecType = 1;
        col.AddPoint(point);
        return col;
    }
    static int32_t Next(int period, int32_t slot, int g = 7) {
        ZR2LogCol col = Group(g, period);
        ZR2LOGCL row{};
        if (g < 1 || g > 500) return col.ComputeNextCollectTime(row) ? 0 : -1;  // a group of no slot
        row.lTimeToCollect[g - 1] = slot;
        if (!col.ComputeNextCollectTime(row)) return -1;
        EXPECT_EQ(+col.GetHead().u_StmDat.lTimeToCollect, +row.lTimeToCollect[g - 1]);
        return row.lTimeToCollect[g - 1];
    }
};

TEST_F(NextTime, WorkedExamplesAndRuleBorders) {
    Set("CollectTime", 120);  // 02:00
    g_now = Local(2026, 6, 10, 10, 0);  // a Wednesday
    const int32_t now = Wall(2026, 6, 10, 10, 0);
    EXPECT_EQ(Next(24, now - 3600), now + 69120);                      // short rule
    EXPECT_EQ(Next(48, Wall(2026, 6, 10, 2, 0)), Wall(2026, 6, 11, 2, 0));  // daily
    EXPECT_EQ(Next(48, Wall(2026, 6, 7, 2, 0)), Wall(2026, 6, 11, 2, 0));   // collections missed
    EXPECT_EQ(Next(29, now - 3600), now + 29 * 3600 * 80 / 100);       // below 30: short
    EXPECT_EQ(Next(30, Wall(2026, 6, 10, 2, 0)), Wall(2026, 6, 11, 2, 0));  // 30: daily
    // A slot in the future would give a time more than a day ahead: today's
    // collection time instead, which is past and so due at once.
    EXPECT_EQ(Next(48, Wall(2026, 6, 11, 2, 0)), Wall(2026, 6, 10, 2, 0));

    Set("WeeklyCollect", 1);
    Set("CollectDay", 1);  // Monday
    EXPECT_EQ(Next(240, Wall(2026, 6, 8, 2, 0)), Wall(2026, 6, 15, 2, 0));
    EXPECT_EQ(Next(210, Wall(2026, 6, 8, 2, 0)), Wall(2026, 6, 15, 2, 0));  // 210 is weekly
    EXPECT_EQ(Next(209, Wall(2026, 6, 8, 2, 0)), Wall(2026, 6, 11, 2, 0));  // daily: next day is past
    EXPECT_EQ(Next(240, -5), Wall(2026, 6, 11, 2, 0));  // a negative slot is not weekly

    Set("WeeklyCollect", 0);
    Set("CollectTime", 0);
    EXPECT_EQ(Next(48, Wall(2026, 6, 10, 2, 0)), Wall(2026, 6, 11, 0, 0));  // midnight
}

TEST_F(NextTime, RefusesWhatCannotBeComputedAndRetriesAUnitWithoutAPeriod) {
    g_now = Local(2026, 6, 10, 10, 0);
    const int32_t now = Wall(2026, 6, 10, 10, 0);
    EXPECT_EQ(Next(24, 0), -1);         // not scheduled
    EXPECT_EQ(Next(0, now - 10), now + 1200);  // no log period: tried again after the retry delay
    EXPECT_EQ(Next(24, now, 0), -1);    // groups outside 1..500 name no slot
    EXPECT_EQ(Next(24, now, 501), -1);
    EXPECT_NE(Next(24, now, 500), -1);
    // A share of 0 would divide by zero: the default share holds.
    Set("LogPer", 0);
    EXPECT_EQ(Next(24, now - 3600), now + 69120);
    Set("LogPer", 50);  // read anew at every computation
    EXPECT_EQ(Next(24, now - 3600), now + 24 * 3600 / 2);

    ZR2LogCol empty;
    ZR2LOGCL row{};
    EXPECT_FALSE(empty.ComputeNextCollectTime(row));
    EXPECT_FALSE(empty.SetPointIndex(0));
    ZR2LogCol one = Group(3, 24);
    EXPECT_TRUE(one.SetPointIndex(0));
    EXPECT_FALSE(one.SetPointIndex(1));
    EXPECT_EQ(one.GetPointIndex(), 0);
}

TEST_F(NextTime, DailySystemManagerTimeComparesSecondsOfTheDay) {
    struct Case {
        int collectTime, hour, minute;
        int dayOffset;  // of the expected collection from today
    };
    const Case cases[] = {
        {630, 10, 45, 1},  // 10:30 already passed at 10:45: tomorrow
        {630, 10, 15, 0},  // still to come this hour: today
        {630, 9, 59, 0},
        {630, 10, 30, 1},  // the very second: tomorrow
        {0, 10, 45, 1},    // 0: midnight of tomorrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.collectTime) + " at " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        Set("CollectTime", c.collectTime);
        g_now = Local(2026, 6, 10, c.hour, c.minute);
        const int32_t expected = static_cast<int32_t>(Local(2026, 6, 10 + c.dayOffset, c.collectTime / 60, c.collectTime % 60));
        EXPECT_EQ(ZR2LOGSCH::NextDailyCollectTime(), expected);
    }
}

}  // namespace
