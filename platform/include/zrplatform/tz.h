// Time zones with the Windows C run-time's meaning of TZ, thread-safe.
//
// _tzset() reads TZ once and makes the zone it names the process's active
// zone; the conversions below use the active zone and never look at TZ
// themselves, so worker threads converting times never race with a thread
// that sets TZ. The zone is an immutable object replaced as a whole.
//
// What TZ means:
//   - unset or empty: the system's zone (on Linux the zone of /etc/localtime,
//     what the C library uses when TZ is unset; ZRM_SYSTEM_ZONE, a zoneinfo
//     name or file, stands in for the machine's setting where it is set);
//   - "name[offset[dstname]]", e.g. "EST", "ESTDST", "EST5EDT", "CET-1CEST":
//     the run time's own syntax. The name is the first three characters; the offset
//     is [+|-]hh[:mm[:ss]] hours WEST of Greenwich (EST5EDT is UTC-5), 0 when
//     none is written, so "EST" alone is UTC+0 all year. A daylight name
//     switches on daylight saving one hour ahead, always on the US dates:
//     from 2007 the second Sunday in March 2:00 to the first Sunday in
//     November 2:00, before 2007 the first Sunday in April to the last Sunday
//     in October. The zoneinfo zones of the same names are NOT used, and
//     anything after the daylight name (POSIX rules) is ignored, as the run
//     time ignores it;
//   - a name with a '/' or a leading ':' ("Europe/Copenhagen",
//     ":America/New_York", ":/path/to/tzfile"): that zoneinfo zone, read from
//     $TZDIR or /usr/share/zoneinfo. A zone that cannot be read gives UTC
//     and a line on stderr.
// Conversions before the first _tzset() call it once themselves.
//
// The suite's code converts with zrm_localtime, zrm_mktime, zrm_gmtime and
// _mkgmtime; the C library's localtime and mktime read TZ their own way
// (glibc takes "EST" as the zoneinfo zone, UTC-5) and are not used.
#pragma once

#include <stddef.h>
#include <time.h>

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int errno_t;

// Re-reads TZ and replaces the active zone.
void _tzset(void);

// "NAME=value" sets a variable of the process environment, "NAME=" removes
// it; 0 on success, -1 for text without a name or '='. A change of TZ takes
// effect at the next _tzset(), as in the run time.
int _putenv(const char* envstring);
// The same with name and value apart; an empty value removes. 0 or EINVAL.
errno_t _putenv_s(const char* name, const char* value);

// The run time's zone globals of the active zone: seconds WEST of UTC of
// standard time; 1 when the zone has daylight saving; the daylight bias in
// seconds (-3600 for one hour ahead). 0 or EINVAL for a null pointer.
errno_t _get_timezone(long* seconds);
errno_t _get_daylight(int* hours);
errno_t _get_dstbias(long* seconds);
// Name of standard (index 0) or daylight (index 1) time. *returned gets the
// size with the terminating NUL; a null buffer asks for the size only.
// EINVAL for a bad index or null `returned`, ERANGE for a buffer too small.
errno_t _get_tzname(size_t* returned, char* buffer, size_t size, int index);

// Reentrant conversions in the active zone. Each uses one zone throughout,
// even when another thread replaces it meanwhile.
// Local time of *t into *out; returns out, or NULL when the year does not fit.
struct tm* zrm_localtime(const time_t* t, struct tm* out);
// UTC fields of *t into *out; returns out, or NULL when the year does not fit.
struct tm* zrm_gmtime(const time_t* t, struct tm* out);
// Local fields (normalised, out of range values carried) to a time. A
// positive tm_isdst reads them as daylight time, zero as standard time, a
// negative one lets the zone decide. *tm is rewritten with the normalised
// fields. -1 when the fields cannot be represented.
time_t zrm_mktime(struct tm* tm);
// UTC fields to a time, without any zone (normalises *tm as well).
time_t _mkgmtime(struct tm* tm);

// ---- the system's zone (what Windows calls the time-zone information) ----
typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;  // minutes: UTC = local + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;  // wYear 0: month, wDay = week (5 = last), wDayOfWeek, time
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

// The system's zone, whatever TZ says (GetLocalTime uses it too). Returns
// TIME_ZONE_ID_UNKNOWN for a zone without daylight saving, else whether
// daylight time is in force now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi);

#ifdef __cplusplus
}
#endif
