// Time-zone objects of the tz module (internal). A zone is immutable once
// built; the module swaps whole zones, so a conversion that holds one sees
// one consistent set of rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrplatform/tz.h"

namespace zrm::tz {

// ---- civil calendar (proleptic Gregorian, days since 1970-01-01) ----
constexpr int64_t kDay = 86400;

inline int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

inline bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int64_t days_from_civil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

inline Civil civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// 0 = Sunday.
inline int weekday(int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

inline int64_t year_of(int64_t secs) { return civil_from_days(floor_div(secs, kDay)).year; }

// Day (since 1970) of the n-th (1..4, 5 = last) weekday `wd` of a month.
inline int64_t nth_weekday(int64_t year, int month, int wd, int n) {
    const int64_t first = days_from_civil(year, month, 1);
    int64_t day = first + (wd - weekday(first) + 7) % 7 + 7 * (n - 1);
    if (n == 5) {
        const int64_t next = month == 12 ? days_from_civil(year + 1, 1, 1) : days_from_civil(year, month + 1, 1);
        while (day >= next) day -= 7;
    }
    return day;
}

// ---- zones ----
struct Offset {
    int32_t utoff = 0;  // seconds east of UTC
    bool isdst = false;
    const char* abbr = "";
};

// A transition rule as Windows describes it: month, week (5 = last),
// weekday and the local time of the change.
struct WindowsRule {
    int month = 0, week = 0, wday = 0;
    int32_t time = 0;
};

class Zone {
public:
    virtual ~Zone() = default;
    virtual Offset at(int64_t utc) const = 0;
    // Local wall-clock seconds (as if UTC) to UTC, tm_isdst-style hint.
    virtual int64_t to_utc(int64_t local, int isdst_hint) const = 0;
    // The current yearly rule as Windows states it (start and end of daylight time).
    virtual bool windows_rule(WindowsRule& daylight_start, WindowsRule& daylight_end) const {
        (void)daylight_start;
        (void)daylight_end;
        return false;
    }

    // The run time's zone globals.
    long timezone = 0;  // seconds west of UTC, standard time
    int daylight = 0;
    long dstbias = -3600;
    const char* names[2] = {"", ""};
};

// Names live for the whole process: tm_zone may point at them after their
// zone has been replaced.
const char* intern(const std::string& s);

// A zone in the run time's own TZ syntax, daylight time on the US dates.
std::shared_ptr<const Zone> make_crt_zone(const std::string& tz);
// A zoneinfo (TZif) file; nullptr with `error` set when it cannot be read.
std::shared_ptr<const Zone> load_zoneinfo(const std::string& path, std::string& error);
// UTC, named as given.
std::shared_ptr<const Zone> make_fixed_zone(int32_t utoff, const std::string& name);

// What Windows tells of a zone, at the time `at`; returns the TIME_ZONE_ID_*.
DWORD time_zone_information(const Zone& z, int64_t at, TIME_ZONE_INFORMATION& tzi);

}  // namespace zrm::tz
