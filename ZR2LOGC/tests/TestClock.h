// The test clock of the collector's tests and calendar times in both of its
// time bases.
#pragma once

#include <ctime>

#include "ZR2LOGC.h"

namespace collectortest {

inline time_t g_now = 0;
inline time_t TestClock() { return g_now; }

inline struct tm Calendar(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

// The moment whose local calendar time is the given one.
inline time_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm t = Calendar(year, month, day, hour, minute, second);
    return zrm_mktime(&t);
}

// The same calendar time in the collector's wall-clock base.
inline int32_t Wall(int year, int month, int day, int hour, int minute, int second = 0) {
    return LocalWallClockSeconds(Calendar(year, month, day, hour, minute, second));
}

}  // namespace collectortest
