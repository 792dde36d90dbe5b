// The small shared functions: file names, blanks, the units' byte order and
// wide strings, the date-time text, files and disks.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ZR32.h"
#include "ZRCommon.h"
#include "zrplatform/tz.h"
#include "zrtest/session_fixture.h"

namespace {

TEST(CommonFunctions, ShortFileNames) {
    // Eight characters, one point and three characters are the limits: NAMENAME passes, NAMENAME9
    // and NAME.TEXT do not. An empty name, an empty stem and an empty extension pass.
    struct {
        const char* name;
        int valid;
    } cases[] = {
        {"REPORT.TXT", 1}, {"REPORT12.TXT", 1}, {"REPORT123.TXT", 0}, {"X.Y.Z", 0},   {"A:B.TXT", 0},
        {"NAME", 1},       {"NAME.TEXT", 0},    {"NAMENAME9", 0},     {"NAMENAME", 1}, {"A*.TXT", 0},
        {"A\"B", 0},       {"A,B", 0},          {"A|B", 0},           {"A=B", 0},     {".TXT", 1},
        {"", 1},           {"NAME.", 1},        {"NAMENAME9.T", 0},   {"A<B", 0},     {"A\\B", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
}

TEST(CommonFunctions, RemoveSpaces) {
    CString t = "a b  c";
    // The result is a flag and not a count: three blanks go and it is still 1. A tab is no blank
    // here.
    EXPECT_EQ(RemoveSpaces(t), 1);
    EXPECT_STREQ(t, "abc");
    CString u = "abc\tdef";
    EXPECT_EQ(RemoveSpaces(u), 0);
    EXPECT_STREQ(u, "abc\tdef");
}

TEST(CommonFunctions, ByteOrderAndWideStringsOfTheUnits) {
    EXPECT_EQ(ZRwSwabByte(0x1234), 0x3412);
    EXPECT_EQ(ZRdwSwabByte(0x11223344u), 0x44332211u);
    const float f = 1234.5f;
    EXPECT_EQ(ZRflSwabByte(ZRflSwabByte(f)), f);
    uint32_t bits;
    // The bits are compared through memcpy, because the swapped value is no longer a meaningful
    // number: 1234.5f is 0x449A5000 and becomes 0x00509A44.
    const float swapped = ZRflSwabByte(f);
    std::memcpy(&bits, &swapped, 4);
    uint32_t orig;
    std::memcpy(&orig, &f, 4);
    EXPECT_EQ(bits, ZRdwSwabByte(orig));

    const char wide[] = {0, 'A', 0, 'B', 0, 0};
    // The length is in bytes and includes the two zeros at the end: two letters and the end make
    // 6.
    EXPECT_EQ(ZRwStrLen(wide), 6);
    char none[300];
    std::memset(none, 'x', sizeof none);
    // No zero occurs in the 300 bytes, so the search has to stop at its own limit, inside the
    // buffer.
    EXPECT_EQ(ZRwStrLen(none), 257);

    // Either byte order gives the same narrow text.
    char high[] = {0, 'H', 0, 'i', 0, '!', 0, 0, 'z', 'z'};
    // The text is converted in place, so the array must be writable. The result is the length in
    // bytes through the first two zeros in a row: 8 here, and 5 for the low-byte-first text, where
    // the zero after 'k' already counts as the first.
    EXPECT_EQ(ZRUnic2Ansi(high, sizeof high), 8);
    EXPECT_STREQ(high, "Hi!");
    char low[] = {'O', 0, 'k', 0, 0, 0, 'z'};
    EXPECT_EQ(ZRUnic2Ansi(low, sizeof low), 5);
    EXPECT_STREQ(low, "Ok");

    WCHAR out[8];
    EXPECT_EQ(ZRAnsi2Unic("K\xF8l\x80", out), 0);
    EXPECT_EQ(out[0], u'K');
    EXPECT_EQ(out[1], u'\u00F8');
    EXPECT_EQ(out[3], u'\u20AC');  // Windows-1252 0x80 is the euro sign
    EXPECT_EQ(out[4], 0);
    // Null gives 0 just as a successful conversion does, so the result does not tell them apart.
    EXPECT_EQ(ZRAnsi2Unic(nullptr, out), 0);
}

TEST(CommonFunctions, WindowsVersionCode) { EXPECT_EQ(ZRGetWinVer(), 512); }

// The time stamp is local time in the process's time zone: a zone the
// program set stays in force.
TEST(CommonFunctions, TimeStampInTheProcesssZone) {
    // EST5 is five hours behind UTC and has no summer time, which keeps the hour check at the end
    // valid all year.
    _putenv("TZ=EST5");
    _tzset();
    char stamp[20];
    struct tm before {};
    time_t t0, t1;
    // Repeated until the clock shows the same second before and after, so the stamp must belong to
    // t0.
    do {
        t0 = time(nullptr);
        GetTimeStamp(stamp);
        t1 = time(nullptr);
    } while (t0 != t1);
    // The expected local time has to be taken before TZ is cleared below.
    zrm_localtime(&t0, &before);
    _putenv("TZ=");
    _tzset();
    // Each strftime call ends its part with a zero, so the 20 bytes are year, month, day, hour,
    // minute and second as separate strings at 0, 5, 8, 11, 14 and 17. The comparison covers the
    // zeros too.
    char expect[20] = {};
    std::strftime(expect + 0, 5, "%Y", &before);
    std::strftime(expect + 5, 3, "%m", &before);
    std::strftime(expect + 8, 3, "%d", &before);
    std::strftime(expect + 11, 3, "%H", &before);
    std::strftime(expect + 14, 3, "%M", &before);
    std::strftime(expect + 17, 3, "%S", &before);
    EXPECT_EQ(std::memcmp(stamp, expect, 20), 0) << stamp + 11;
    struct tm utc {};
    zrm_gmtime(&t0, &utc);
    // Adding 24 covers midnight: 2 UTC and 21 local give (2 - 21 + 24) % 24 = 5.
    EXPECT_EQ((utc.tm_hour - before.tm_hour + 24) % 24, 5);
}

class CommonFiles : public zrtest::SessionTest {};

TEST_F(CommonFiles, FileSizeAndFreeSpace) {
    const std::string file = program_file("DATA.BIN");
    std::ofstream(file, std::ios::binary) << std::string(10000, 'x');
    // The second argument is the unit: 10000 bytes in units of 1000 are 10, while 0 asks for plain
    // bytes. A missing file has size 0.
    EXPECT_EQ(ZRGetFileSize(file.c_str(), 1000), 10u);
    EXPECT_EQ(ZRGetFileSize(file.c_str(), 0), 10000u);
    EXPECT_EQ(ZRGetFileSize((file + ".missing").c_str(), 1), 0u);

    std::string dir = session().program_dir();
    EXPECT_GT(ZRGetFreeDiskSpaceEx(dir.data()), 0);
    char missing[] = "/no/such/folder/at/all";
    EXPECT_EQ(ZRGetFreeDiskSpaceEx(missing), -1);

    EXPECT_EQ(TeskFreeSpaceOnZRMDisk(), -1);  // no [Install] DefaultDir
    const std::string drives = session().root() + "/drives";
    ASSERT_EQ(::mkdir(drives.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((drives + "/c").c_str(), 0700), 0);
    // Folders below this root stand for the drives, so C exists and Q does not. The variable holds
    // for the whole process and is therefore removed at the end.
    setenv("ZRM_DRIVE_ROOT", drives.c_str(), 1);
    WritePrivateProfileString("Install", "DefaultDir", "Q:\\ZRM", TeskIniFile());
    EXPECT_EQ(TeskFreeSpaceOnZRMDisk(), -2);  // no such drive
    WritePrivateProfileString("Install", "DefaultDir", "C:\\ZRM", TeskIniFile());
    EXPECT_GT(TeskFreeSpaceOnZRMDisk(), 0);
    unsetenv("ZRM_DRIVE_ROOT");
}

}  // namespace
