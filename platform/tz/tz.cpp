// The run time's TZ semantics: the active zone, the conversions on it, the
// zone globals, the environment calls, and the Windows local-time calls.
#include "zrplatform/tz.h"

#include <errno.h>
#include <time.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zone.h"

namespace zrm::tz {

namespace {

// "name[offset[dstname]]" with daylight time on the US dates.
class CrtZone final : public Zone {
public:
    CrtZone(const std::string& std_name, int32_t west, const std::string& dst_name)
        : west_(west), dst_(!dst_name.empty()) {
        timezone = west;
        daylight = dst_;
        dstbias = -3600;
        names[0] = intern(std_name);
        names[1] = intern(dst_name);
    }

    Offset at(int64_t utc) const override {
        const int64_t standard = utc - west_;
        if (dst_) {
            const Window w = window(year_of(standard));
            if (standard >= w.start && standard < w.end) return {-west_ + 3600, true, names[1]};
        }
        return {-west_, false, names[0]};
    }

    // As the run time does: the fields are standard time unless tm_isdst
    // says daylight time, or it is negative and the wall clock lies inside
    // the daylight period.
    int64_t to_utc(int64_t local, int hint) const override {
        int64_t t = local + west_;
        if (hint > 0 || (hint < 0 && dst_ && in_daylight_wall_clock(local))) t -= 3600;
        return t;
    }

private:
    // Daylight period of a year in local standard time: [start, end).
    struct Window {
        int64_t start, end;
    };
    static Window window(int64_t year) {
        int64_t start_day, end_day;
        if (year >= 2007) {
            start_day = nth_weekday(year, 3, 0, 2);  // second Sunday in March
            end_day = nth_weekday(year, 11, 0, 1);   // first Sunday in November
        } else {
            start_day = nth_weekday(year, 4, 0, 1);  // first Sunday in April
            end_day = nth_weekday(year, 10, 0, 5);   // last Sunday in October
        }
        // 2:00 standard time; back at 2:00 daylight time, which is 1:00 standard.
        return {start_day * kDay + 7200, end_day * kDay + 3600};
    }
    static bool in_daylight_wall_clock(int64_t local) {
        const Window w = window(year_of(local));
        return local >= w.start && local < w.end + 3600;
    }

    int32_t west_;
    bool dst_;
};

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::shared_ptr<const Zone> make_crt_zone(const std::string& tz) {
    size_t i = 0;
    auto letters = [&] {
        std::string s;
        while (i < tz.size() && is_letter(tz[i])) s += tz[i++];
        return s;
    };
    auto digits = [&](int max) {
        int64_t v = 0;
        for (int n = 0; n < max && i < tz.size() && is_digit(tz[i]); ++n) v = v * 10 + (tz[i++] - '0');
        while (i < tz.size() && is_digit(tz[i])) ++i;  // more digits than any zone needs
        return v;
    };
    // The standard name is the first three characters, so "ESTDST" is EST
    // and DST with no offset between them.
    const std::string std_name = tz.substr(0, 3);
    i = std_name.size();
    bool negative = false;
    if (i < tz.size() && (tz[i] == '-' || tz[i] == '+')) negative = tz[i++] == '-';
    int64_t west = digits(3) * 3600;
    if (i < tz.size() && tz[i] == ':') {
        ++i;
        west += digits(2) * 60;
        if (i < tz.size() && tz[i] == ':') {
            ++i;
            west += digits(2);
        }
    }
    if (negative) west = -west;
    const std::string dst_name = letters();
    return std::make_shared<CrtZone>(std_name, static_cast<int32_t>(west), dst_name);
}

}  // namespace zrm::tz

namespace {

using zrm::tz::Offset;
using zrm::tz::Zone;
using ZonePtr = std::shared_ptr<const Zone>;

std::mutex g_env_mutex;

// The slot holding a zone. A conversion copies the pointer out and works on
// that zone alone, so the lock is held only for the copy.
class ZoneSlot {
public:
    ZonePtr load() const {
        std::lock_guard<std::mutex> lock(m_);
        return z_;
    }
    void store(ZonePtr z) {
        std::lock_guard<std::mutex> lock(m_);
        z_.swap(z);
    }
    // Installs `z` unless a zone is there already; returns the one in force.
    ZonePtr store_if_empty(ZonePtr z) {
        std::lock_guard<std::mutex> lock(m_);
        if (!z_) z_ = std::move(z);
        return z_;
    }

private:
    mutable std::mutex m_;
    ZonePtr z_;
};

ZoneSlot g_active;
ZoneSlot g_system;

ZonePtr load_system_zone() {
    std::string error;
    // The machine's zone; ZRM_SYSTEM_ZONE (a zoneinfo name or file) stands
    // in for the machine's setting, so that tests run programs in a zone.
    std::string file = "/etc/localtime";
    {
        std::lock_guard<std::mutex> lock(g_env_mutex);
        if (const char* v = std::getenv("ZRM_SYSTEM_ZONE"); v && *v)
            file = v[0] == '/' ? std::string(v) : "/usr/share/zoneinfo/" + std::string(v);
    }
    ZonePtr z = zrm::tz::load_zoneinfo(file, error);
    // Without /etc/localtime the C library's default is UTC as well.
    return z ? z : zrm::tz::make_fixed_zone(0, "UTC");
}

template <typename Make>
ZonePtr get_or_make(ZoneSlot& slot, Make make) {
    if (ZonePtr z = slot.load()) return z;
    return slot.store_if_empty(make());
}

ZonePtr system_zone() { return get_or_make(g_system, load_system_zone); }

ZonePtr zone_from_environment() {
    std::string tz, tzdir;
    {
        std::lock_guard<std::mutex> lock(g_env_mutex);
        if (const char* v = std::getenv("TZ")) tz = v;
        if (const char* v = std::getenv("TZDIR"); v && *v) tzdir = v;
    }
    if (tz.empty() || tz == ":") {
        ZonePtr z = load_system_zone();
        g_system.store(z);
        return z;
    }
    if (tz[0] != ':' && tz.find('/') == std::string::npos) return zrm::tz::make_crt_zone(tz);

    std::string name = tz[0] == ':' ? tz.substr(1) : tz;
    std::string path = name[0] == '/' ? name : (tzdir.empty() ? "/usr/share/zoneinfo" : tzdir) + "/" + name;
    std::string error;
    if (ZonePtr z = zrm::tz::load_zoneinfo(path, error)) return z;
    std::fprintf(stderr, "time zone \"%s\" cannot be used (%s); using UTC\n", tz.c_str(), error.c_str());
    return zrm::tz::make_fixed_zone(0, "UTC");
}

ZonePtr active_zone() { return get_or_make(g_active, zone_from_environment); }

bool fill_tm(int64_t local, const Offset& o, struct tm* out) {
    using namespace zrm::tz;
    const int64_t days = floor_div(local, kDay);
    const int64_t secs = local - days * kDay;
    const Civil c = civil_from_days(days);
    if (c.year - 1900 > INT_MAX || c.year - 1900 < INT_MIN) return false;
    std::memset(out, 0, sizeof *out);
    out->tm_year = static_cast<int>(c.year - 1900);
    out->tm_mon = c.month - 1;
    out->tm_mday = c.day;
    out->tm_hour = static_cast<int>(secs / 3600);
    out->tm_min = static_cast<int>(secs / 60 % 60);
    out->tm_sec = static_cast<int>(secs % 60);
    out->tm_wday = weekday(days);
    out->tm_yday = static_cast<int>(days - days_from_civil(c.year, 1, 1));
    out->tm_isdst = o.isdst ? 1 : 0;
    out->tm_gmtoff = o.utoff;
    out->tm_zone = o.abbr;
    return true;
}

// The fields of *tm as seconds of a wall clock counted from 1970 (as if UTC),
// carrying out-of-range months, days, hours, minutes and seconds.
int64_t fields_to_local(const struct tm* tm) {
    using namespace zrm::tz;
    int64_t year = int64_t{tm->tm_year} + 1900;
    int64_t mon = tm->tm_mon;
    year += floor_div(mon, 12);
    mon -= floor_div(mon, 12) * 12;
    const int64_t days = days_from_civil(year, static_cast<int>(mon) + 1, 1) + tm->tm_mday - 1;
    return days * kDay + int64_t{tm->tm_hour} * 3600 + int64_t{tm->tm_min} * 60 + tm->tm_sec;
}

const Offset kUtc{0, false, "GMT"};

// Times far beyond any year a struct tm holds are refused before the
// calendar arithmetic could overflow.
bool within_calendar(int64_t t) { return t > -(int64_t{1} << 56) && t < (int64_t{1} << 56); }

void to_systemtime(int64_t secs, long nsec, LPSYSTEMTIME st) {
    using namespace zrm::tz;
    const int64_t days = floor_div(secs, kDay);
    const int64_t s = secs - days * kDay;
    const Civil c = civil_from_days(days);
    st->wYear = static_cast<WORD>(c.year);
    st->wMonth = static_cast<WORD>(c.month);
    st->wDayOfWeek = static_cast<WORD>(weekday(days));
    st->wDay = static_cast<WORD>(c.day);
    st->wHour = static_cast<WORD>(s / 3600);
    st->wMinute = static_cast<WORD>(s / 60 % 60);
    st->wSecond = static_cast<WORD>(s % 60);
    st->wMilliseconds = static_cast<WORD>(nsec / 1000000L);
}

timespec now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

void copy_name(WCHAR* dst, const char* src) {
    size_t i = 0;
    for (; src[i] && i < 31; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    dst[i] = 0;
}

bool rule_date(const zrm::tz::WindowsRule& r, SYSTEMTIME& st) {
    if (r.time < 0 || r.time >= 86400) return false;
    st = SYSTEMTIME{};
    st.wMonth = static_cast<WORD>(r.month);
    st.wDayOfWeek = static_cast<WORD>(r.wday);
    st.wDay = static_cast<WORD>(r.week);
    st.wHour = static_cast<WORD>(r.time / 3600);
    st.wMinute = static_cast<WORD>(r.time / 60 % 60);
    st.wSecond = static_cast<WORD>(r.time % 60);
    return true;
}

}  // namespace

DWORD zrm::tz::time_zone_information(const Zone& z, int64_t at, TIME_ZONE_INFORMATION& tzi) {
    std::memset(&tzi, 0, sizeof tzi);
    tzi.Bias = static_cast<LONG>(z.timezone / 60);
    copy_name(tzi.StandardName, z.names[0]);
    copy_name(tzi.DaylightName, z.names[1]);
    if (!z.daylight) return TIME_ZONE_ID_UNKNOWN;
    tzi.DaylightBias = static_cast<LONG>(z.dstbias / 60);
    WindowsRule start, end;
    if (!z.windows_rule(start, end) || !rule_date(start, tzi.DaylightDate) || !rule_date(end, tzi.StandardDate)) {
        tzi.DaylightDate = SYSTEMTIME{};
        tzi.StandardDate = SYSTEMTIME{};
    }
    return z.at(at).isdst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

extern "C" {

void _tzset(void) { g_active.store(zone_from_environment()); }

int _putenv(const char* envstring) {
    const char* eq = envstring ? std::strchr(envstring, '=') : nullptr;
    if (!eq || eq == envstring) {
        errno = EINVAL;
        return -1;
    }
    std::string name(envstring, static_cast<size_t>(eq - envstring));
    std::lock_guard<std::mutex> lock(g_env_mutex);
    int rc = eq[1] ? setenv(name.c_str(), eq + 1, 1) : unsetenv(name.c_str());
    return rc == 0 ? 0 : -1;
}

errno_t _putenv_s(const char* name, const char* value) {
    if (!name || !*name || std::strchr(name, '=') || !value) return EINVAL;
    std::lock_guard<std::mutex> lock(g_env_mutex);
    int rc = *value ? setenv(name, value, 1) : unsetenv(name);
    return rc == 0 ? 0 : errno;
}

errno_t _get_timezone(long* seconds) {
    if (!seconds) return EINVAL;
    *seconds = active_zone()->timezone;
    return 0;
}

errno_t _get_daylight(int* hours) {
    if (!hours) return EINVAL;
    *hours = active_zone()->daylight;
    return 0;
}

errno_t _get_dstbias(long* seconds) {
    if (!seconds) return EINVAL;
    *seconds = active_zone()->dstbias;
    return 0;
}

errno_t _get_tzname(size_t* returned, char* buffer, size_t size, int index) {
    if (!returned || index < 0 || index > 1 || (!buffer && size != 0)) return EINVAL;
    const char* name = active_zone()->names[index];
    *returned = std::strlen(name) + 1;
    if (!buffer) return 0;
    if (size < *returned) {
        buffer[0] = '\0';
        return ERANGE;
    }
    std::memcpy(buffer, name, *returned);
    return 0;
}

struct tm* zrm_localtime(const time_t* t, struct tm* out) {
    if (!t || !out || !within_calendar(*t)) return nullptr;
    const ZonePtr z = active_zone();
    const Offset o = z->at(*t);
    return fill_tm(int64_t{*t} + o.utoff, o, out) ? out : nullptr;
}

struct tm* zrm_gmtime(const time_t* t, struct tm* out) {
    if (!t || !out || !within_calendar(*t)) return nullptr;
    return fill_tm(*t, kUtc, out) ? out : nullptr;
}

time_t zrm_mktime(struct tm* tm) {
    if (!tm) return -1;
    const ZonePtr z = active_zone();
    const int64_t t = z->to_utc(fields_to_local(tm), tm->tm_isdst);
    const Offset o = z->at(t);
    struct tm result;
    if (!fill_tm(t + o.utoff, o, &result)) return -1;
    *tm = result;
    return static_cast<time_t>(t);
}

time_t _mkgmtime(struct tm* tm) {
    if (!tm) return -1;
    const int64_t t = fields_to_local(tm);
    struct tm result;
    if (!fill_tm(t, kUtc, &result)) return -1;
    *tm = result;
    return static_cast<time_t>(t);
}

void GetSystemTime(LPSYSTEMTIME st) {
    if (!st) return;
    const timespec ts = now();
    to_systemtime(ts.tv_sec, ts.tv_nsec, st);
}

// As on Windows, local time is the system's zone: TZ only steers the run
// time's conversions.
void GetLocalTime(LPSYSTEMTIME st) {
    if (!st) return;
    const timespec ts = now();
    to_systemtime(int64_t{ts.tv_sec} + system_zone()->at(ts.tv_sec).utoff, ts.tv_nsec, st);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi) {
    if (!tzi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    return zrm::tz::time_zone_information(*system_zone(), now().tv_sec, *tzi);
}

}  // extern "C"
