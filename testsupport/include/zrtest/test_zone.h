// The time zone a test runs in: the TZ the test program was started with
// (CTest runs the time-sensitive tests again under other zones), UTC when
// none. It is read when the program loads, since the suite's code may clear
// TZ later (a program takes the system's zone).
#pragma once

#include <cstdlib>
#include <string>

#include <zrplatform/tz.h>

namespace zrtest {

inline const std::string kStartZone = [] {
    const char* tz = std::getenv("TZ");
    return std::string(tz && *tz ? tz : "UTC");
}();

inline void UseTestZone() {
    setenv("TZ", kStartZone.c_str(), 1);
    _tzset();
}

// Seconds of a calendar time on the log tables' scale: the local wall
// clock's fields counted as if they were UTC.
inline time_t WallSeconds(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return _mkgmtime(&t);
}

}  // namespace zrtest
