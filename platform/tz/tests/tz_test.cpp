/*
 * Checks conversions between UTC seconds and local fields, the zone globals and the Windows time
 * calls in many zones. A test typically puts a zone in force with use_tz, converts, and compares
 * the fields as text with a table, with the C library's answer, or with results computed earlier
 * on a single thread. TZ and the active zone belong to the whole process, so a test that depends
 * on them sets its own zone first. Expected instants come from utc(), which ignores the active
 * zone and so can be used at any point.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../zone.h"
#include "windows.h"

namespace {

// Both steps are needed: _putenv changes just the environment, and conversions keep the zone
// already loaded until _tzset stores a new one. A failed ASSERT returns from this helper, not from
// the calling test.
void use_tz(const std::string& value) {
    ASSERT_EQ(_putenv(("TZ=" + value).c_str()), 0);
    _tzset();
}

// Takes calendar numbers and shifts them to struct tm's bases: March 2024 becomes tm_year 124,
// tm_mon 2. Nothing is range-checked, so callers can pass month 13 or second -1 to test carrying.
struct tm make_tm(int y, int mo, int d, int h, int mi, int s, int isdst = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = isdst;
    return t;
}

time_t utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = make_tm(y, mo, d, h, mi, s);
    return _mkgmtime(&t);
}

// Seconds from 1970 of a SYSTEMTIME's fields, without any zone.
time_t fields_seconds(const SYSTEMTIME& st) {
    // wMilliseconds is left out, so the result is cut down to the whole second.
    return utc(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Text lets one comparison cover all the fields and prints readably on failure. The dst flag is
// part of it because the two passes of a repeated hour differ in nothing else here.
std::string fields(const struct tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d dst=%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, t.tm_isdst);
    return buf;
}

// The word returned on failure matches no formatted time, so a refused conversion shows up as a
// mismatch.
std::string local(time_t t) {
    struct tm out {};
    if (!zrm_localtime(&t, &out)) return "fails";
    return fields(out);
}

// Everything the C library's conversion tells, to compare ours with it.
std::string full(const struct tm& t) {
    // tm_zone may be null, and building a string from a null pointer is undefined, hence the
    // substitute text.
    return fields(t) + " wday=" + std::to_string(t.tm_wday) + " yday=" + std::to_string(t.tm_yday) +
           " off=" + std::to_string(t.tm_gmtoff) + " " + (t.tm_zone ? t.tm_zone : "(null)");
}

// Sweeps 1900..2200 and compares our local time with the C library's in the
// zone TZ names now; where the offset changes between two samples, the exact
// second of the change is found and both sides of it compared too.
void expect_same_as_c_library(const std::string& what) {
    // _tzset replaces our zone but not the C library's, and localtime_r need not reread TZ by
    // itself, so the library has to be told here.
    tzset();
    int mismatches = 0;
    // An ASSERT inside the lambda leaves the lambda alone; the sweep goes on with the next time.
    auto compare = [&](time_t t) {
        struct tm ours {}, theirs {};
        ASSERT_NE(zrm_localtime(&t, &ours), nullptr);
        ASSERT_NE(localtime_r(&t, &theirs), nullptr);
        // The count goes up for every difference, but the first five, shared between both checks,
        // are the ones printed. This keeps a wholly wrong zone from flooding the output.
        if (full(ours) != full(theirs) && ++mismatches <= 5)
            ADD_FAILURE() << what << " at " << t << ": ours " << full(ours) << ", C library " << full(theirs);
        // Our own fields come back to the same second, or, where the zone
        // repeats an hour without a change of tm_isdst, to a second with the
        // same fields.
        struct tm back = ours;
        // zrm_mktime rewrites its argument, so it gets a copy and `ours` stays intact for the
        // comparison. The copy carries tm_isdst, which tells the two passes of a repeated hour
        // apart.
        const time_t t2 = zrm_mktime(&back);
        struct tm again {};
        if (t2 != t && (!zrm_localtime(&t2, &again) || fields(again) != fields(ours)) && ++mismatches <= 5)
            ADD_FAILURE() << what << ": mktime of " << full(ours) << " gives " << t2;
    };
    const time_t from = utc(1900, 1, 1, 0, 0, 0), to = utc(2200, 1, 1, 0, 0, 0);
    struct tm prev {};
    time_t prev_t = from;
    localtime_r(&prev_t, &prev);
    // The step is a day plus 3607 seconds, so the time of day moves on with each sample and goes
    // round the clock in about 24 steps. That makes roughly 105,000 samples.
    for (time_t t = from; t < to; t += 90007) {
        struct tm now {};
        localtime_r(&t, &now);
        if (now.tm_gmtoff != prev.tm_gmtoff || now.tm_isdst != prev.tm_isdst) {
            time_t lo = prev_t, hi = t;  // the change lies in (lo, hi]
            // Bisection: lo keeps the old offset and flag, hi differs from them. While the gap is
            // at least 2, mid lies strictly between, so the loop ends, after at most 17 halvings
            // of a 90007-second gap. Then hi is the first second after the change and hi - 1 the
            // last before it.
            while (hi - lo > 1) {
                time_t mid = lo + (hi - lo) / 2;
                struct tm m {};
                localtime_r(&mid, &m);
                (m.tm_gmtoff == prev.tm_gmtoff && m.tm_isdst == prev.tm_isdst ? lo : hi) = mid;
            }
            compare(hi - 1);
            compare(hi);
        }
        compare(t);
        prev = now;
        prev_t = t;
    }
    // Differences beyond the five printed ones still count here.
    EXPECT_EQ(mismatches, 0) << what;
}

TEST(TimeZone, RunTimeSyntaxAroundTheChangesOfDaylightTime) {
    // `at` is an instant in UTC seconds; `local` is the text that local() must give for it.
    struct Case {
        const char* tz;
        time_t at;
        const char* local;
    };
    // Pairs one second apart pin down each end of the daylight period. For EST5EDT, 07:00:00 UTC
    // on 2024-03-10 is 02:00:00 standard time, where the period starts, so the clock shows
    // 03:00:00; one second earlier it shows 01:59:59. In autumn the period ends at 01:00 standard
    // time, which is 02:00 on the daylight clock.
    const Case cases[] = {
        // No offset written: UTC+0, daylight time one hour ahead on the US dates.
        {"ESTDST", utc(2024, 1, 15, 12, 0, 0), "2024-01-15 12:00:00 dst=0"},
        {"ESTDST", utc(2024, 3, 10, 1, 59, 59), "2024-03-10 01:59:59 dst=0"},
        {"ESTDST", utc(2024, 3, 10, 2, 0, 0), "2024-03-10 03:00:00 dst=1"},
        {"ESTDST", utc(2024, 10, 30, 12, 0, 0), "2024-10-30 13:00:00 dst=1"},
        {"ESTDST", utc(2024, 11, 3, 0, 59, 59), "2024-11-03 01:59:59 dst=1"},
        {"ESTDST", utc(2024, 11, 3, 1, 0, 0), "2024-11-03 01:00:00 dst=0"},
        {"ESTDST", utc(2006, 3, 12, 12, 0, 0), "2006-03-12 12:00:00 dst=0"},  // a 2007-rule date
        {"ESTDST", utc(2006, 4, 2, 1, 59, 59), "2006-04-02 01:59:59 dst=0"},
        {"ESTDST", utc(2006, 4, 2, 2, 0, 0), "2006-04-02 03:00:00 dst=1"},
        {"ESTDST", utc(2006, 10, 29, 0, 59, 59), "2006-10-29 01:59:59 dst=1"},
        {"ESTDST", utc(2006, 10, 29, 1, 0, 0), "2006-10-29 01:00:00 dst=0"},
        {"ESTDST", utc(2006, 11, 1, 12, 0, 0), "2006-11-01 12:00:00 dst=0"},
        // West of Greenwich is positive.
        {"EST5EDT", utc(2024, 3, 10, 6, 59, 59), "2024-03-10 01:59:59 dst=0"},
        {"EST5EDT", utc(2024, 3, 10, 7, 0, 0), "2024-03-10 03:00:00 dst=1"},
        {"EST5EDT", utc(2024, 11, 3, 5, 59, 59), "2024-11-03 01:59:59 dst=1"},
        {"EST5EDT", utc(2024, 11, 3, 6, 0, 0), "2024-11-03 01:00:00 dst=0"},
        {"EST5EDT", utc(2006, 4, 2, 6, 59, 59), "2006-04-02 01:59:59 dst=0"},
        {"EST5EDT", utc(2006, 4, 2, 7, 0, 0), "2006-04-02 03:00:00 dst=1"},
        {"EST5EDT", utc(2006, 10, 29, 5, 59, 59), "2006-10-29 01:59:59 dst=1"},
        {"EST5EDT", utc(2006, 10, 29, 6, 0, 0), "2006-10-29 01:00:00 dst=0"},
        // Without a daylight name: one offset all year, not the zoneinfo zone "EST".
        {"EST", utc(2024, 7, 1, 12, 0, 0), "2024-07-01 12:00:00 dst=0"},
        {"EST", utc(2024, 1, 1, 0, 0, 0), "2024-01-01 00:00:00 dst=0"},
        {"CET-1", utc(2024, 7, 1, 12, 0, 0), "2024-07-01 13:00:00 dst=0"},
        {"CET-1", utc(2024, 12, 31, 23, 30, 0), "2025-01-01 00:30:00 dst=0"},
        // A daylight name means the US dates, whatever the zone.
        {"CET-1CEST", utc(2024, 3, 10, 0, 59, 59), "2024-03-10 01:59:59 dst=0"},
        {"CET-1CEST", utc(2024, 3, 10, 1, 0, 0), "2024-03-10 03:00:00 dst=1"},
        {"IST-5:30", utc(2024, 1, 1, 0, 0, 0), "2024-01-01 05:30:00 dst=0"},
        {"GMT+2", utc(2024, 1, 1, 0, 0, 0), "2023-12-31 22:00:00 dst=0"},
        {"ABC-1:30:15", utc(2024, 1, 1, 0, 0, 0), "2024-01-01 01:30:15 dst=0"},
    };
    for (const Case& c : cases) {
        use_tz(c.tz);
        EXPECT_EQ(local(c.at), c.local) << c.tz;
    }
}

// The timezone value counts seconds west of Greenwich: EST5EDT gives 5 * 3600 = 18000 and IST-5:30
// gives -(5 * 3600 + 30 * 60) = -19800. A slash or a leading colon in TZ selects a zoneinfo file
// instead of the short syntax.
TEST(TimeZone, ZoneGlobals) {
    struct Case {
        const char* tz;
        long timezone;
        int daylight;
        const char* std_name;
        const char* dst_name;
    };
    const Case cases[] = {
        {"EST", 0, 0, "EST", ""},
        {"ESTDST", 0, 1, "EST", "DST"},
        {"EST5EDT", 18000, 1, "EST", "EDT"},
        {"CET-1CEST", -3600, 1, "CET", "CEST"},
        {"IST-5:30", -19800, 0, "IST", ""},
        {"Europe/Copenhagen", -3600, 1, "CET", "CEST"},
        {":America/New_York", 18000, 1, "EST", "EDT"},
        {"Nowhere/Land", 0, 0, "UTC", ""},  // unreadable zone: UTC
    };
    for (const Case& c : cases) {
        use_tz(c.tz);
        // The starting values are ones that no row expects, so a getter that returns 0 without
        // writing its result is caught.
        long tz = 1, bias = 0;
        int dl = -1;
        EXPECT_EQ(_get_timezone(&tz), 0);
        EXPECT_EQ(_get_daylight(&dl), 0);
        EXPECT_EQ(_get_dstbias(&bias), 0);
        EXPECT_EQ(tz, c.timezone) << c.tz;
        EXPECT_EQ(dl, c.daylight) << c.tz;
        // The bias is -3600 even for zones without daylight time; whether it applies is told by
        // the daylight value.
        EXPECT_EQ(bias, -3600) << c.tz;
        char name[16];
        size_t n = 0;
        EXPECT_EQ(_get_tzname(&n, name, sizeof name, 0), 0);
        EXPECT_STREQ(name, c.std_name) << c.tz;
        // The reported size includes the terminating null: 4 for "EST", 1 for an empty daylight
        // name.
        EXPECT_EQ(n, std::strlen(c.std_name) + 1);
        EXPECT_EQ(_get_tzname(&n, name, sizeof name, 1), 0);
        EXPECT_STREQ(name, c.dst_name) << c.tz;
    }
    use_tz("EST5EDT");
    size_t n = 0;
    char small[3];
    // A null buffer of size 0 asks for the needed size alone. The three-byte buffer below is one
    // short for "EDT" and its null, which gives ERANGE, and an index other than 0 or 1 gives
    // EINVAL.
    EXPECT_EQ(_get_tzname(&n, nullptr, 0, 1), 0);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(_get_tzname(&n, small, sizeof small, 1), ERANGE);
    EXPECT_EQ(_get_tzname(&n, small, sizeof small, 2), EINVAL);
    EXPECT_EQ(_get_timezone(nullptr), EINVAL);
}

TEST(TimeZone, MktimeReadsFieldsAsTheRunTimeDoes) {
    // `expected` is the returned instant, `normalised` the fields that zrm_mktime writes back into
    // its argument.
    struct Case {
        const char* tz;
        int y, mo, d, h, mi, s, isdst;
        time_t expected;
        const char* normalised;
    };
    // For 01:30 on 2024-11-03 in EST5EDT, adding the offset gives 06:30 UTC. With tm_isdst -1 the
    // wall clock still lies in the daylight period, which runs to 02:00, so an hour comes off and
    // the result is 05:30. With tm_isdst 0 it stays 06:30. In the carrying row, month 13 leads to
    // January 2025, day 32 to 1 February, and the hours, minutes and seconds to 02:02:01 on the
    // 2nd.
    const Case cases[] = {
        {"ESTDST", 2024, 7, 1, 12, 0, 0, -1, utc(2024, 7, 1, 11, 0, 0), "2024-07-01 12:00:00 dst=1"},
        // tm_isdst 0 reads the fields as standard time, even in summer.
        {"ESTDST", 2024, 7, 1, 12, 0, 0, 0, utc(2024, 7, 1, 12, 0, 0), "2024-07-01 13:00:00 dst=1"},
        {"ESTDST", 2024, 1, 15, 12, 0, 0, 1, utc(2024, 1, 15, 11, 0, 0), "2024-01-15 11:00:00 dst=0"},
        {"ESTDST", 2006, 4, 2, 3, 0, 0, -1, utc(2006, 4, 2, 2, 0, 0), "2006-04-02 03:00:00 dst=1"},
        // The repeated hour: the first (daylight) one unless tm_isdst says otherwise.
        {"EST5EDT", 2024, 11, 3, 1, 30, 0, -1, utc(2024, 11, 3, 5, 30, 0), "2024-11-03 01:30:00 dst=1"},
        {"EST5EDT", 2024, 11, 3, 1, 30, 0, 0, utc(2024, 11, 3, 6, 30, 0), "2024-11-03 01:30:00 dst=0"},
        {"EST5EDT", 2024, 11, 3, 2, 0, 0, -1, utc(2024, 11, 3, 7, 0, 0), "2024-11-03 02:00:00 dst=0"},
        // Out-of-range fields carry.
        {"EST", 2024, 13, 32, 25, 61, 61, 0, utc(2025, 2, 2, 2, 2, 1), "2025-02-02 02:02:01 dst=0"},
        {"EST", 2024, 0, 1, 0, 0, -1, 0, utc(2023, 11, 30, 23, 59, 59), "2023-11-30 23:59:59 dst=0"},
        {"CET-1", 1970, 1, 1, 0, 0, 0, -1, -3600, "1970-01-01 00:00:00 dst=0"},
        // Zoneinfo: the gap reads the fields with the offset before it.
        {"Europe/Copenhagen", 2024, 3, 31, 2, 30, 0, -1, utc(2024, 3, 31, 1, 30, 0), "2024-03-31 03:30:00 dst=1"},
        {"Europe/Copenhagen", 2024, 10, 27, 2, 30, 0, 0, utc(2024, 10, 27, 1, 30, 0), "2024-10-27 02:30:00 dst=0"},
        {"Europe/Copenhagen", 2024, 10, 27, 2, 30, 0, 1, utc(2024, 10, 27, 0, 30, 0), "2024-10-27 02:30:00 dst=1"},
    };
    for (const Case& c : cases) {
        use_tz(c.tz);
        struct tm t = make_tm(c.y, c.mo, c.d, c.h, c.mi, c.s, c.isdst);
        EXPECT_EQ(zrm_mktime(&t), c.expected) << c.tz << " " << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
        // Must follow the call above, which replaces the fields in t with the normalised ones.
        EXPECT_EQ(fields(t), c.normalised) << c.tz;
    }
    // Week and year days of the normalised fields.
    use_tz("EST");
    // tm_wday and tm_yday are results, not input: the zeros here are ignored and overwritten.
    // January's 31 days and February's 29 come before 1 March, which gives the zero-based day 60.
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 1;
    t.tm_mday = 30;  // 2024-03-01, a Friday; day 60 of a leap year
    ASSERT_NE(zrm_mktime(&t), -1);
    EXPECT_EQ(t.tm_wday, 5);
    EXPECT_EQ(t.tm_yday, 60);
    EXPECT_EQ(zrm_mktime(nullptr), -1);
}

TEST(TimeZone, TimesBeyondTheCalendarFailCleanly) {
    use_tz("EST5EDT");
    struct tm out {};
    // Instants of 2^56 seconds or more either side of 1970 are refused before the zone or the
    // calendar is consulted, so no arithmetic overflows. 2^60 tests that limit away from the ends
    // of the type.
    for (time_t t : {std::numeric_limits<time_t>::max(), std::numeric_limits<time_t>::min(), time_t{1} << 60}) {
        EXPECT_EQ(zrm_localtime(&t, &out), nullptr) << t;
        EXPECT_EQ(zrm_gmtime(&t, &out), nullptr) << t;
    }
    struct tm big = make_tm(2024, 12, 31, 23, 59, 59);
    big.tm_year = std::numeric_limits<int>::max();
    // Month index 12 carries into January of the next year. The sum is done in 64 bits and refused
    // when the year no longer fits tm_year.
    big.tm_mon = 12;  // a year after the last one tm_year holds
    EXPECT_EQ(zrm_mktime(&big), -1);
    // The same struct serves again because a failed call returns before writing to it.
    EXPECT_EQ(_mkgmtime(&big), -1);
    // Far but representable years still convert.
    const time_t far = utc(9999, 12, 31, 23, 59, 59);
    ASSERT_NE(zrm_localtime(&far, &out), nullptr);
    EXPECT_EQ(fields(out), "9999-12-31 18:59:59 dst=0");
    const time_t early = utc(1601, 1, 1, 0, 0, 0);
    // Seconds before 1970 are negative, so the day number must round down, not towards zero, for
    // the time of day to come out as 00:00:00.
    ASSERT_NE(zrm_gmtime(&early, &out), nullptr);
    EXPECT_EQ(fields(out), "1601-01-01 00:00:00 dst=0");
    EXPECT_EQ(out.tm_wday, 1);
}

// With TZ unset, our side reads the machine's zone and so does the C library. ZRM_SYSTEM_ZONE
// would steer our side alone, so the comparison presumes it is not set to another zone.
TEST(TimeZone, EmptyTzIsTheSystemZone) {
    ASSERT_EQ(_putenv("TZ="), 0);
    EXPECT_EQ(std::getenv("TZ"), nullptr) << "an empty value removes the variable";
    _tzset();
    expect_same_as_c_library("system zone");
    // Another zone in between keeps the second comparison from passing on what the first one left
    // loaded.
    ASSERT_EQ(_putenv_s("TZ", "EST5EDT"), 0);
    _tzset();
    ASSERT_EQ(_putenv_s("TZ", ""), 0);
    EXPECT_EQ(std::getenv("TZ"), nullptr);
    _tzset();
    expect_same_as_c_library("system zone after _putenv_s");
}

TEST(TimeZone, ZoneinfoNamesAgreeWithTheCLibrary) {
    // The list mixes both hemispheres, offsets that are not whole hours (Kolkata, St Johns,
    // Chatham), a leading colon before a name, and a colon before an absolute path.
    for (const char* zone : {"Europe/Copenhagen", "America/New_York", "Australia/Sydney", "Asia/Kolkata",
                             "America/St_Johns", "Pacific/Chatham", "Europe/Dublin", "Africa/Casablanca",
                             ":Europe/Copenhagen", ":/usr/share/zoneinfo/America/Sao_Paulo"}) {
        use_tz(zone);
        expect_same_as_c_library(zone);
    }
}

TEST(TimeZone, BrokenZoneFilesGiveUtc) {
    std::ifstream f("/usr/share/zoneinfo/Europe/Copenhagen", std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string good((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Stops the test if the file is missing, and makes sure that the cut at 1000 bytes below
    // really shortens it.
    ASSERT_GT(good.size(), 1000u);
    // A transition's type index far beyond the types, in the 64-bit data.
    auto count = [&](size_t header, int i) {
        // Reads the i-th of the six big-endian 32-bit counts that start 20 bytes into a TZif
        // header. Without the unsigned cast, bytes from 0x80 up would be sign-extended and spoil
        // the sum.
        size_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(good[header + 20 + 4 * i + k]);
        return v;
    };
    // Length of the 32-bit data block: 5 bytes per transition (a time and a type index), 6 per
    // type, the abbreviation characters, 8 per leap second, and one byte for each of the two kinds
    // of indicator. The second header follows it, after the first header's 44 bytes.
    const size_t v1_size = count(0, 3) * 5 + count(0, 4) * 6 + count(0, 5) + count(0, 2) * 8 + count(0, 1) + count(0, 0);
    const size_t v2_header = 44 + v1_size;
    // Finding the magic here confirms the size sum; the next check makes sure an eleventh
    // transition exists to be damaged.
    ASSERT_EQ(good.substr(v2_header, 4), "TZif");
    ASSERT_GT(count(v2_header, 3), 10u);
    std::string bad_index = good;
    // In the second block times take 8 bytes each and the type indexes come after them, so this is
    // the index of the eleventh transition.
    bad_index[v2_header + 44 + 8 * count(v2_header, 3) + 10] = '\x7f';
    // In order: cut inside the header, cut in the data, no magic, a bad type index, and an empty
    // file.
    const std::string contents[] = {good.substr(0, 30), good.substr(0, 1000), "not a zone file at all", bad_index, ""};
    char tmpl[] = "/tmp/zrm-tz-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/zone";
    for (const std::string& c : contents) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before use_tz reads it.
        std::ofstream(path, std::ios::binary) << c;
        use_tz(":" + path);
        // Copenhagen would show 14:00 with dst=1 here, so a damaged file accepted as that zone
        // cannot pass for UTC.
        EXPECT_EQ(local(utc(2024, 7, 1, 12, 0, 0)), "2024-07-01 12:00:00 dst=0") << c.size();
    }
    // The file goes first, since rmdir removes just empty directories.
    std::remove(path.c_str());
    rmdir(tmpl);
}

TEST(TimeZone, PutenvTakesEffectAtTheNextTzset) {
    use_tz("CET-1");
    ASSERT_EQ(_putenv("TZ=EST"), 0);
    EXPECT_STREQ(std::getenv("TZ"), "EST");
    // 13:00 is still the CET-1 reading, although getenv already returns the new value.
    EXPECT_EQ(local(utc(2024, 7, 1, 12, 0, 0)), "2024-07-01 13:00:00 dst=0") << "not before _tzset";
    _tzset();
    EXPECT_EQ(local(utc(2024, 7, 1, 12, 0, 0)), "2024-07-01 12:00:00 dst=0");

    // _putenv reports bad input as -1, while _putenv_s returns the error code itself. An equals
    // sign is refused in a name but allowed in a value.
    EXPECT_EQ(_putenv("NOEQUALS"), -1);
    EXPECT_EQ(_putenv("=value"), -1);
    EXPECT_EQ(_putenv(nullptr), -1);
    EXPECT_EQ(_putenv_s("A=B", "x"), EINVAL);
    EXPECT_EQ(_putenv_s(nullptr, "x"), EINVAL);
    EXPECT_EQ(_putenv_s("ZRM_TZ_TEST", "a=b"), 0);
    EXPECT_STREQ(std::getenv("ZRM_TZ_TEST"), "a=b");
    EXPECT_EQ(_putenv("ZRM_TZ_TEST="), 0);
    EXPECT_EQ(std::getenv("ZRM_TZ_TEST"), nullptr);
}

std::vector<time_t> sample_times() {
    std::vector<time_t> ts;
    // The step is three days and 3599 seconds, so times of day vary. The range takes in years on
    // both sides of the 2007 change of the US dates, and the two times added after it straddle a
    // change in EST5EDT.
    for (time_t t = utc(2005, 1, 1, 0, 0, 0); t < utc(2026, 1, 1, 0, 0, 0); t += 86400 * 3 + 3599) ts.push_back(t);
    ts.push_back(utc(2024, 3, 10, 6, 59, 59));
    ts.push_back(utc(2024, 3, 10, 7, 0, 0));
    return ts;
}

// Two threads run `convert` at once while a third repeats `meanwhile`.
void convert_in_two_threads(const std::function<void()>& meanwhile, const std::function<void()>& convert) {
    std::atomic<bool> stop{false};
    std::thread background([&] {
        while (!stop) meanwhile();
    });
    // Both converters are joined before `stop` is set, so the background work can overlap them to
    // their end. All three threads are joined before returning because they use this function's
    // and the caller's locals by reference.
    std::thread a(convert), b(convert);
    a.join();
    b.join();
    stop = true;
    background.join();
}

TEST(TimeZone, ThreadsConvertingAtOnceAgreeWithOneThread) {
    use_tz("EST5EDT");
    const std::vector<time_t> ts = sample_times();
    std::vector<std::string> expected;
    for (time_t t : ts) expected.push_back(local(t));

    // Atomic because both converting threads add to it; it is checked after they have been joined.
    std::atomic<int> wrong{0};
    // Another thread keeps setting the same zone again meanwhile.
    convert_in_two_threads(
        [] {
            // The value stays the same, but _tzset builds and installs a new zone object each
            // time, so conversions meet the replacement while their right answers stay fixed.
            _putenv("TZ=EST5EDT");
            _tzset();
        },
        [&] {
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < ts.size(); ++i) {
                    struct tm out {};
                    zrm_localtime(&ts[i], &out);
                    if (fields(out) != expected[i]) ++wrong;
                    // Runs after the field check because it rewrites `out`.
                    if (zrm_mktime(&out) != ts[i]) ++wrong;
                }
            }
        });
    EXPECT_EQ(wrong, 0);
}

TEST(TimeZone, ZoneReplacedDuringConversionsIsNeverSeenHalfWay) {
    const std::vector<time_t> ts = sample_times();
    // The two zones share offsets but not dates: at 12:00 UTC on 2024-03-15, CET-1CEST follows the
    // US dates and gives 14:00 dst=1, Copenhagen 13:00 dst=0. A mixture of the two could therefore
    // match neither list.
    std::vector<std::string> in_cet, in_copenhagen;
    use_tz("CET-1CEST");
    for (time_t t : ts) in_cet.push_back(local(t));
    use_tz("Europe/Copenhagen");
    for (time_t t : ts) in_copenhagen.push_back(local(t));

    std::atomic<int> wrong{0};
    // Needs no atomic: the background thread alone reads and flips it.
    bool cet = true;
    convert_in_two_threads(
        [&] {
            _putenv(cet ? "TZ=CET-1CEST" : "TZ=Europe/Copenhagen");
            _tzset();
            cet = !cet;
        },
        [&] {
            for (int round = 0; round < 10; ++round) {
                for (size_t i = 0; i < ts.size(); ++i) {
                    // One conversion takes a single copy of the zone pointer and so must match one
                    // list entirely. There is no round trip through zrm_mktime here, since the
                    // zone may change between the two calls.
                    const std::string got = local(ts[i]);
                    if (got != in_cet[i] && got != in_copenhagen[i]) ++wrong;
                }
            }
        });
    EXPECT_EQ(wrong, 0);
}

TEST(TimeZone, WindowsLocalTimeIsTheSystemZone) {
    use_tz("EST5EDT");  // steers the run time only
    // unsetenv without _tzset leaves EST5EDT active for the run time, while tzset below moves the
    // C library to the system zone and sets the globals compared at the end.
    ASSERT_EQ(unsetenv("TZ"), 0);
    tzset();
    SYSTEMTIME st{}, ut{};
    const time_t before = time(nullptr);
    GetLocalTime(&st);
    GetSystemTime(&ut);
    struct tm sys {};
    localtime_r(&before, &sys);
    const time_t sys_seconds = utc(sys.tm_year + 1900, sys.tm_mon + 1, sys.tm_mday, sys.tm_hour, sys.tm_min, sys.tm_sec);
    EXPECT_LE(fields_seconds(st) - sys_seconds, 2);
    // If midnight passes between the two readings, the days of the month differ and the weekday is
    // one further; the remainder turns 7 back into Sunday's 0.
    EXPECT_EQ(st.wDayOfWeek, (sys.tm_wday + (st.wDay != sys.tm_mday)) % 7);
    EXPECT_LE(fields_seconds(ut) - before, 2);
    EXPECT_LT(ut.wMilliseconds, 1000);

    TIME_ZONE_INFORMATION tzi;
    DWORD id = GetTimeZoneInformation(&tzi);
    // Bias is in minutes and the C library's global in seconds, both positive west of Greenwich.
    EXPECT_EQ(tzi.Bias * 60L, timezone);
    EXPECT_EQ(id == TIME_ZONE_ID_UNKNOWN, daylight == 0);
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(TimeZone, WindowsDescriptionOfAZone) {
    std::string error;
    // Loading the file directly makes the result independent of TZ and of the machine's zone.
    auto copenhagen = zrm::tz::load_zoneinfo("/usr/share/zoneinfo/Europe/Copenhagen", error);
    ASSERT_TRUE(copenhagen) << error;
    TIME_ZONE_INFORMATION tzi;
    // The instant passed decides the return value alone; the biases, names and dates describe the
    // zone as a whole.
    EXPECT_EQ(zrm::tz::time_zone_information(*copenhagen, utc(2024, 7, 1, 0, 0, 0), tzi), TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(tzi.Bias, -60);
    EXPECT_EQ(tzi.StandardBias, 0);
    EXPECT_EQ(tzi.DaylightBias, -60);
    EXPECT_EQ(std::u16string(tzi.StandardName), u"CET");
    EXPECT_EQ(std::u16string(tzi.DaylightName), u"CEST");
    // Last Sunday in March 2:00, last Sunday in October 3:00 (daylight time).
    EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
    // In a recurring rule wDay is the week of the month, with 5 for the last, and wYear stays 0.
    // Hours are on the clock in force before the change: both changes come at 01:00 UTC, which is
    // 2:00 in March and 3:00 in October.
    EXPECT_EQ(tzi.DaylightDate.wDay, 5);
    EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0);
    EXPECT_EQ(tzi.DaylightDate.wHour, 2);
    EXPECT_EQ(tzi.StandardDate.wMonth, 10);
    EXPECT_EQ(tzi.StandardDate.wDay, 5);
    EXPECT_EQ(tzi.StandardDate.wHour, 3);
    EXPECT_EQ(tzi.StandardDate.wYear, 0);
    EXPECT_EQ(zrm::tz::time_zone_information(*copenhagen, utc(2024, 1, 1, 0, 0, 0), tzi), TIME_ZONE_ID_STANDARD);

    auto kolkata = zrm::tz::load_zoneinfo("/usr/share/zoneinfo/Asia/Kolkata", error);
    ASSERT_TRUE(kolkata) << error;
    EXPECT_EQ(zrm::tz::time_zone_information(*kolkata, utc(2024, 7, 1, 0, 0, 0), tzi), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tzi.Bias, -330);
    // Month 0 marks a zone without daylight dates. The struct is cleared at the start of each
    // call, so Copenhagen's dates do not linger.
    EXPECT_EQ(tzi.DaylightDate.wMonth, 0);
}

}  // namespace
