// Date-time texts: now, differences, the day before; and the version
// strings of a program file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "zrplatform/tz.h"

namespace {

// Converts between the fixed-field DateTimeText layout and struct tm, and does the calendar
// arithmetic on the latter without the C library's time conversions. Differences go through
// SecondsSince1970, and stepping back a day through DaysInMonth, before the date fields are
// written back into the same text. The version lookup is separate and reads a named string from a
// program file's version resource.
struct tm FromText(const char* text) {
    const DateTimeText* d = reinterpret_cast<const DateTimeText*>(text);
    struct tm t {};
    t.tm_year = std::atoi(d->szYear) - 1900;
    t.tm_mon = std::atoi(d->szMonth) - 1;
    t.tm_mday = std::atoi(d->szDay);
    t.tm_hour = std::atoi(d->szHour);
    t.tm_min = std::atoi(d->szMinute);
    t.tm_sec = std::atoi(d->szSecond);
    return t;
}

// Needs room for three bytes. Only the last two digits are kept, so 7 becomes "07" and 123 becomes
// "23".
void PutTwo(char* field, int value) {
    field[0] = static_cast<char>('0' + (value / 10) % 10);
    field[1] = static_cast<char>('0' + value % 10);
    field[2] = 0;
}

// The order is the index GetVersionInfoString takes; it also treats 3 (FileVersion) and 10
// (ProductVersion) specially, so entries must not move.
const char* const kVersionNames[] = {"Comments",        "CompanyName",  "FileDescription", "FileVersion",
                                     "InternalName",    "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                     "PrivateBuild",    "ProductName",  "ProductVersion",  "SpecialBuild"};

}  // namespace

// The time-zone setting is cleared first: the local time is the system zone's.
void GetNowText(char* dateTimeText) {
    _putenv("TZ=");
    _tzset();
    GetTimeStamp(dateTimeText);
}

int IsLeapYear(const struct tm* t) {
    const int y = t->tm_year + 1900;
    return (y % 400 == 0 || (y % 4 == 0 && y % 100 != 0)) ? 1 : 0;
}

int DaysInYear(const struct tm* t) { return IsLeapYear(t) ? 366 : 365; }

int DaysInMonth(const struct tm* t) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 0 to 11 yields 0 days, which also keeps the table index in range.
    if (t->tm_mon < 0 || t->tm_mon > 11) return 0;
    if (t->tm_mon == 1) return IsLeapYear(t) ? 29 : 28;
    return days[t->tm_mon];
}

int32_t SecondsSince1970(const struct tm* t) {
    // The whole years from 1970 (none before it) by their leap days, then
    // the whole months of the year.
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    auto leapsThrough = [](int64_t year) { return year / 4 - year / 100 + year / 400; };
    int64_t days = 0;
    if (t->tm_year > 70) {
        const int64_t last = t->tm_year + 1900 - 1;
        // For 1 March 2000 this gives 30 * 365 + 484 - 477 = 10957 days. The months add 59 + 1 for
        // the leap day, so 11017 days make 951868800 seconds.
        days = (last + 1 - 1970) * 365 + leapsThrough(last) - leapsThrough(1969);
    }
    if (t->tm_mon > 0) {
        const int months = t->tm_mon < 12 ? t->tm_mon : 12;
        days += before[months] + (months > 1 && IsLeapYear(t) ? 1 : 0);
    }
    days += t->tm_mday - 1;
    return static_cast<int32_t>(((days * 24 + t->tm_hour) * 60 + t->tm_min) * 60 + t->tm_sec);
}

double DiffTimeText(const char* first, const char* second) {
    const struct tm a = FromText(first), b = FromText(second);
    // Positive when the first time is the later one. Converting before the subtraction keeps the
    // difference from overflowing 32 bits.
    return static_cast<double>(SecondsSince1970(&a)) - static_cast<double>(SecondsSince1970(&b));
}

void StepDayBack(char* dateTimeText) {
    DateTimeText* d = reinterpret_cast<DateTimeText*>(dateTimeText);
    struct tm t = FromText(dateTimeText);
    if (t.tm_mday > 1) {
        --t.tm_mday;
    } else if (t.tm_mon == 0) {
        t.tm_mon = 11;
        t.tm_mday = 31;
        --t.tm_year;
    } else {
        --t.tm_mon;
        // The month has already been stepped back, so this is the length of the previous one: 1
        // March 2024 becomes 29 February. The time of day in the text is left as it was.
        t.tm_mday = DaysInMonth(&t);
    }
    std::snprintf(d->szYear, sizeof d->szYear, "%04d", (t.tm_year + 1900) % 10000 < 0 ? 0 : (t.tm_year + 1900) % 10000);
    PutTwo(d->szMonth, t.tm_mon + 1);
    PutTwo(d->szDay, t.tm_mday);
}

void GetYesterdayText(char* dateTimeText) {
    GetNowText(dateTimeText);
    StepDayBack(dateTimeText);
}

int GetVersionInfoString(const char* file, int index, int commaFlag, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (index < 0 || index > 11 || !file) return 0;
    DWORD handle = 0;
    const DWORD n = GetFileVersionInfoSize(file, &handle);
    if (n == 0) return 0;
    std::string block(n, '\0');
    if (!GetFileVersionInfo(file, 0, n, block.data())) return 0;
    void* trans = nullptr;
    UINT transLen = 0;
    // Four bytes are one language and code page pair; a file listing several translations gets 0
    // here.
    if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &trans, &transLen) || transLen != 4) return 0;
    WORD lang[2];
    std::memcpy(lang, trans, sizeof lang);
    char path[80];
    // With language 0409 and code page 04b0, index 3 asks for
    // \StringFileInfo\040904b0\FileVersion.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", lang[0], lang[1], kVersionNames[index]);
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), path, &value, &len) || !value) return 0;
    // A value that does not fit is not cut short: the buffer stays empty and the result is still
    // 1.
    if (len < static_cast<UINT>(size)) {
        const char* v = static_cast<const char*>(value);
        int o = 0;
        for (UINT i = 0; i < len && v[i] && o < size - 1; ++i) {
            char c = v[i];
            if ((index == 3 || index == 10) && c == ' ') continue;
            if (commaFlag && c == ',') c = '.';
            buffer[o++] = c;
        }
    }
    return 1;
}
