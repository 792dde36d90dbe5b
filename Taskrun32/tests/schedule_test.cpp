// The scan's arithmetic and records without a database: the next scan time
// of each frequency, the dial-up test of the router lines and the bytes of
// the second-generation requests.
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <zrplatform/tz.h>

#include "FieldbusRequest.h"
#include "Taskrun32.h"
#include "ZR32.h"
#include "zrtest/session_fixture.h"
#include "zrtest/test_zone.h"

namespace {

// Turns a local calendar time into time_t, taking the full year and a month counted from 1, unlike
// struct tm. tm_isdst is -1 so that zrm_mktime decides itself whether summer time holds on that
// date; a fixed 0 or 1 could move the result by an hour.
time_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return zrm_mktime(&t);
}

// One row of the table: the settings, the clock and the expected time. time is in minutes, so 600
// is 10:00; day counts from Monday as 1 and matters to the weekly rows, date to the monthly ones,
// userDefine to frequency 4.
struct Case {
    const char* name;
    int frequency, time, day, date, userDefine;
    time_t now, next;
};

// The rows sit on the edges. Hourly uses only the minute within the hour: 75 gives minute 15. A
// clock at 10:15:30 is already past 10:15, so the next scan is 11:15. Day 31 in April runs over
// into 1 May, and 90 minutes from 10:00:30 give 11:30:00, the seconds dropped.
TEST(NextScanTime, FollowsEachFrequency) {
    // 2026-03-04 is a Wednesday.
    const Case cases[] = {
        {"hourly after the minute", 0, 75, 0, 1, 0, Local(2026, 3, 4, 10, 20), Local(2026, 3, 4, 11, 15)},
        {"hourly before the minute", 0, 75, 0, 1, 0, Local(2026, 3, 4, 10, 10), Local(2026, 3, 4, 10, 15)},
        {"hourly in the minute", 0, 75, 0, 1, 0, Local(2026, 3, 4, 10, 15, 30), Local(2026, 3, 4, 11, 15)},
        {"daily later today", 1, 600, 0, 1, 0, Local(2026, 3, 4, 9, 0), Local(2026, 3, 4, 10, 0)},
        {"daily tomorrow", 1, 600, 0, 1, 0, Local(2026, 3, 4, 11, 0), Local(2026, 3, 5, 10, 0)},
        {"weekly Monday from Wednesday", 2, 600, 1, 1, 0, Local(2026, 3, 4, 9, 0), Local(2026, 3, 9, 10, 0)},
        {"weekly Friday from Wednesday", 2, 600, 5, 1, 0, Local(2026, 3, 4, 9, 0), Local(2026, 3, 6, 10, 0)},
        {"weekly Wednesday later today", 2, 600, 3, 1, 0, Local(2026, 3, 4, 9, 0), Local(2026, 3, 4, 10, 0)},
        {"weekly Wednesday past", 2, 600, 3, 1, 0, Local(2026, 3, 4, 11, 0), Local(2026, 3, 11, 10, 0)},
        {"monthly this month", 3, 600, 0, 15, 0, Local(2026, 3, 4, 9, 0), Local(2026, 3, 15, 10, 0)},
        {"monthly next month", 3, 600, 0, 15, 0, Local(2026, 3, 20, 9, 0), Local(2026, 4, 15, 10, 0)},
        {"monthly beyond the month's end", 3, 600, 0, 31, 0, Local(2026, 4, 5, 9, 0), Local(2026, 5, 1, 10, 0)},
        {"monthly into next year", 3, 600, 0, 15, 0, Local(2026, 12, 20, 9, 0), Local(2027, 1, 15, 10, 0)},
        {"every 90 minutes", 4, 0, 0, 1, 90, Local(2026, 3, 4, 10, 0, 30), Local(2026, 3, 4, 11, 30)},
    };
    // Fresh settings for each row, so that no value of one row reaches the next.
    for (const Case& c : cases) {
        ScanSettings s;
        s.frequency = c.frequency;
        s.time = c.time;
        s.day = c.day;
        s.date = c.date;
        s.userDefine = c.userDefine;
        EXPECT_EQ(NextScanTime(s, c.now), c.next) << c.name;
    }
}

// The frequency picks the place in retryCycle: 4 reads the fifth entry, where 0 is replaced by 15,
// and 1 reads the second, whose preset is 60.
TEST(RetryCycle, AZeroInTheFifthPlaceCountsAs15) {
    ScanSettings s;
    s.frequency = 4;
    s.retryCycle[4] = 0;
    EXPECT_EQ(s.RetryMinutes(), 15);
    s.frequency = 1;
    EXPECT_EQ(s.RetryMinutes(), 60);
}

// The session gives the test a program directory of its own for MLNK.INI.
class Lines : public zrtest::SessionTest {};

TEST_F(Lines, OnlyTheUserLinesOfADialUpChannelMakeANetworkDialUp) {
    // Fields are parted by the byte A6. The first two are the ends of an address range, net * 128
    // + node: 257 is 002:001 and 381 is 002:125. The third is the channel. The literals are split
    // after each A6 because a hex escape would otherwise take the digits that follow into itself.
    std::ofstream(program_file("MLNK.INI"), std::ios::binary)
        << "[Router]\r\nLineCount=4\r\n"
        << "Line0=0\xA6" "127\xA6" "0;000:000 -> 000:127\r\n"
        << "Line1=257\xA6" "381\xA6" "20\xA6" "5551234\xA6" "1;002:001 -> 002:125\r\n"
        << "Line2=385\xA6" "509\xA6" "5\xA6" " \xA6" "1;003:001 -> 003:125\r\n"
        << "Line3=513\xA6" "32767\xA6" "21\xA6" " \xA6" "1;004:001 -> 255:127\r\n";
    EXPECT_TRUE(IsDialUpNetwork(2));
    EXPECT_FALSE(IsDialUpNetwork(3));  // channel 5
    EXPECT_FALSE(IsDialUpNetwork(4));  // the catch-all line is not examined
    EXPECT_FALSE(IsDialUpNetwork(0));  // nor the PC's own line
}

// The scan request and the callback request share the header; the callback's payload starts at
// byte 33, where the scan has a 0.
TEST(Requests, SecondGenerationScanAndCallback) {
    ScanUnit u;
    u.kind = kKindUnit;
    u.address = 0x04080C00u;
    uint8_t r[kFieldbusGen2Size];
    BuildGen2Scan(u, r);
    EXPECT_EQ(r[0], 16);
    EXPECT_EQ(r[1], 0x22);
    EXPECT_EQ(r[8], 35);
    EXPECT_EQ(r[9], 1);
    // Copied out byte by byte, since offset 19 is not aligned for a 32-bit read.
    uint32_t a;
    std::memcpy(&a, r + 19, 4);
    EXPECT_EQ(a, u.address);
    EXPECT_EQ(r[32], 1);
    EXPECT_EQ(r[33], 0);

    VNETCNF net{};
    net.ro_sid_szDestName[0] = u'A';
    net.ro_sid_szDestName[1] = u'\u20AC';
    net.ro_sid_u_uPW = 0x01020304u;
    const HWND scan = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x12345678));
    BuildGen2Callback(u, net, scan, r);
    EXPECT_EQ(r[1], 0x21);
    EXPECT_EQ(r[2], 255);
    // The payload mixes byte orders. The name and the number 0x01020304 go high byte first (20 AC
    // for U+20AC), the unit address low byte first (00 0C 08 04 for 0x04080C00). Of the window
    // handle only the low 16 bits are sent, 0x5678 as 78 56. That makes 20 bytes, the length
    // expected at offset 11.
    const uint8_t packed[] = {0, 0, 0x00, 'A', 0x20, 0xAC, 0, 0, 1, 2, 3, 4, 0, 255, 0x00, 0x0C, 0x08, 0x04, 0x78, 0x56};
    EXPECT_EQ(std::memcmp(r + 33, packed, sizeof packed), 0);
    uint32_t length;
    std::memcpy(&length, r + 11, 4);
    EXPECT_EQ(length, sizeof packed);
    EXPECT_EQ(r[33 + sizeof packed], 0);

    // The unary plus hands EXPECT_EQ a plain value, so its references do not bind to the record's
    // own fields.
    const ScanConnectRequest c = ConnectRequestOf(u);
    EXPECT_EQ(+c.kind, 35);
    EXPECT_EQ(+c.gen2.address, +u.address);
}

}  // namespace

namespace {

// last is the time assumed when none is stored, next the due time that follows from it.
struct PrintCase {
    const char* name;
    int frequency, time, day, date;
    time_t now, last, next;
};

class PrintSchedule : public zrtest::SessionTest {};

// Without a stored time the last print is set so far back that a print may be due at once: daily
// at 6:00, started on the 6th at 10:00, gives the 5th as last and the 6th at 6:00 as next, already
// past. The weekly row takes this week's Wednesday instead, so its next time lies ahead.
TEST_F(PrintSchedule, TheFirstLastPrintTimeAndTheNextDueTime) {
    // 2026-03-06 is a Friday; local calendar times.
    const PrintCase cases[] = {
        {"weekly Wednesday from a Friday", 2, 360, 3, 0, Local(2026, 3, 6, 10, 0), Local(2026, 3, 4, 6, 0),
         Local(2026, 3, 11, 6, 0)},
        {"daily started after the time", 1, 360, 0, 0, Local(2026, 3, 6, 10, 0), Local(2026, 3, 5, 6, 0),
         Local(2026, 3, 6, 6, 0)},
        {"monthly on the 15th started on the 20th", 3, 360, 0, 15, Local(2026, 3, 20, 10, 0), Local(2026, 2, 15, 6, 0),
         Local(2026, 3, 15, 6, 0)},
        {"hourly at minute 10", 0, 10, 0, 0, Local(2026, 3, 6, 10, 30), Local(2026, 3, 6, 9, 10),
         Local(2026, 3, 6, 10, 10)},
    };
    for (const PrintCase& c : cases) {
        const char* tesk = TeskIniFile();
        // A null value deletes the key, so each row starts with no stored time; the first
        // LastPrintTime call then stores the one it works out.
        WritePrivateProfileString("TASKRUN", "szLastPrintTime", nullptr, tesk);
        WritePrivateProfileString("Histview", "iFrequency", std::to_string(c.frequency).c_str(), tesk);
        WritePrivateProfileString("Histview", "iTime", std::to_string(c.time).c_str(), tesk);
        WritePrivateProfileString("Histview", "iDay", std::to_string(c.day).c_str(), tesk);
        WritePrivateProfileString("Histview", "iDate", std::to_string(c.date).c_str(), tesk);
        EXPECT_EQ(LastPrintTime(c.now), c.last) << c.name;
        time_t next = 0;
        EXPECT_TRUE(NextPrintTime(c.last, next)) << c.name;
        EXPECT_EQ(next, c.next) << c.name;
        // The stored text reads back as the same time.
        EXPECT_EQ(LastPrintTime(c.now + 86400 * 40), c.last) << c.name;
    }
}

// The period is the last complete one before the clock: at 10:30 the hourly one runs from 9:00 to
// 10:00. Frequency 4 is the calendar year here, not the user-defined interval of the scan.
TEST(ReportPeriod, OfEachFrequencyOnTheLocalCalendarCountedAsTheLogTablesCount) {
    // The zone must be set before Local is called, as its result depends on it.
    zrtest::UseTestZone();
    // Sunday 10:30 on the local clock; the periods on the log tables' scale.
    const time_t sunday = Local(2026, 3, 8, 10, 30);
    using zrtest::WallSeconds;
    const struct {
        int frequency;
        time_t from, to;
    } cases[] = {
        {0, WallSeconds(2026, 3, 8, 9, 0), WallSeconds(2026, 3, 8, 10, 0)},
        {1, WallSeconds(2026, 3, 7, 0, 0), WallSeconds(2026, 3, 8, 0, 0)},
        {2, WallSeconds(2026, 2, 23, 0, 0), WallSeconds(2026, 3, 2, 0, 0)},  // on a Sunday: the Monday six days before
        {3, WallSeconds(2026, 2, 1, 0, 0), WallSeconds(2026, 3, 1, 0, 0)},
        {4, WallSeconds(2025, 1, 1, 0, 0), WallSeconds(2026, 1, 1, 0, 0)},
    };
    for (const auto& c : cases) {
        int64_t from = 0, to = 0;
        ReportPeriod(sunday, c.frequency, from, to);
        EXPECT_EQ(from, c.from) << c.frequency;
        EXPECT_EQ(to, c.to) << c.frequency;
    }
}

}  // namespace
