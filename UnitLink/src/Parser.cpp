// Reply parsing: one SAX2 handler for every kind of unit reply. The reply
// names its operation in the action attribute of its top-level resp element,
// which switches the handler into a reply mode; the parse routine then copies
// what the handler collected into the caller's response.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "UnitLink/Transform.h"
#include "UnitLink/Transport.h"

using namespace xercesc;

namespace Transform {

// ---------------------------------------------------------------- texts

namespace {

// The length of the word that begins at p (left characters on), its
// character into with; 0 when none begins there.
inline size_t WordAt(const char* p, size_t left, char& with) {
    // The remaining length is tested before the bytes are compared, so a word cut off by the end
    // of the text is not taken. The character is stored just on a match.
    const auto is = [&](const char* word, size_t n, char c) {
        if (left < n || std::memcmp(p, word, n) != 0) return false;
        with = c;
        return true;
    };
    // Both p[0] and p[1] are read without a length test here, so a caller must have at least two
    // characters left; ReplaceWords looks with at least four.
    switch (p[0]) {
        case 'a': return p[1] == 'p' ? (is("aprsd", 5, '&') ? 5 : 0) : p[1] == 'g' ? (is("agrv", 4, '\xE0') ? 4 : 0) : 0;
        // The space at the end belongs to the word and goes with it: "x lthn 5" becomes "x ", the
        // less-than sign and "5", with no space before the 5.
        case 'l': return p[1] == 't' && is("lthn ", 5, '<') ? 5 : 0;
        case 'g': return p[1] == 't' && is("gthn ", 5, '>') ? 5 : 0;
        default: return 0;
    }
}

// Replaces in place the words that stand for reserved characters (each is
// longer than its character); high tells whether one brought a character
// above 0x7F. No word overlaps another and no character put in helps form
// one, so one pass from the left replaces what replacing each word in turn
// everywhere would.
void ReplaceWords(std::string& s, bool& high) {
    char* t = s.data();
    const size_t n = s.size();
    char with = 0;
    // Most texts hold no word: those are left as they are. No word is
    // shorter than four characters.
    size_t i = 0, len = 0;
    while (i + 4 <= n && !(len = WordAt(t + i, n - i, with))) ++i;
    // Leaving here keeps both the text and the caller's flag untouched.
    if (!len) return;
    // The part before the first word is already in place, so writing starts at that word. In
    // "agthn b" the try at "ag" fails, the try at index 1 matches five characters, and the result
    // is "a", the greater-than sign and "b".
    size_t w = i;
    while (i < n) {
        if (i + 4 <= n && (len = WordAt(t + i, n - i, with))) {
            t[w++] = with;  // w <= i: nothing not yet read is written
            i += len;
            high = high || static_cast<unsigned char>(with) >= 0x80;
        } else {
            t[w++] = t[i++];
        }
    }
    s.resize(w);
}

}  // namespace

// Works on a copy, so the argument stays as it was. The flag for a character above 0x7F is dropped
// here: no conversion follows, and such a character stays the single byte that was put in.
std::string UnescapeWords(const std::string& text) {
    std::string s = text;
    bool high = false;
    ReplaceWords(s, high);
    return s;
}

namespace {

// Unicode code points of the bytes 0x80..0x9F of Windows-1252 (0 = unused).
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points equal to their Windows-1252 byte pass straight through. Others are sought in the
// table, where the position gives the byte: 0x20AC stands at index 0 and becomes 0x80, 0x2122
// stands at index 25 and becomes 0x99. What the table does not hold, the code points 0x80 to 0x9F
// included, becomes a question mark.
char AnsiOf(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

// Decodes sequence by sequence and falls back to single bytes, so a text that mixes UTF-8 and ANSI
// still comes through: valid sequences are converted, other bytes are kept. A valid character
// without an ANSI counterpart becomes a question mark.
std::string Utf8ToAnsi(const std::string& text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return text;
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        // The top bits of the lead byte give the length of the sequence. A continuation byte
        // standing alone, or a lead byte of no known form, gives 0 and is treated as not valid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= n;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // The bytes E2 82 AC show the steps: the lead byte leaves 2, the second makes 0x82, the
        // third makes 0x20AC, which AnsiOf turns into 0x80. The loop stops at the first byte that
        // is no continuation byte.
        for (int k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses a character written with more bytes than it needs: C0 80 decodes to 0, which is
        // below the 0x80 that two bytes must reach, so both bytes are kept as they stand.
        if (valid && len > 1 && (cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u))) valid = false;
        if (!valid) {
            // Not UTF-8: the byte is taken as the ANSI character it already is.
            out += static_cast<char>(c);
            // Moves on by one byte and not by the assumed length, because the bytes that follow
            // may begin a valid character of their own.
            ++i;
            continue;
        }
        out += AnsiOf(cp);
        i += len;
    }
    return out;
}

namespace {

// The text of a library string into `out` (its storage kept): the words
// that stand for reserved characters replaced, UTF-8 read as ANSI.
void TextInto(std::string& out, const XMLCh* x, size_t len = std::string::npos) {
    // The end is the given length or an earlier terminator. A null pointer counts as an empty
    // text, which clears out.
    size_t n = 0;
    while (x && n < len && x[n]) ++n;
    out.resize(n);
    char* to = out.data();
    bool ascii = true;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = x[i];
        if (c < 0x80) {
            to[i] = static_cast<char>(c);
            continue;
        }
        // Characters below 256 keep their value as a byte, because they may be pieces of a UTF-8
        // sequence that the last step puts together. Above that AnsiOf decides. A character
        // outside the basic plane arrives as two surrogates and so gives two question marks.
        const char b = c < 256 ? static_cast<char>(c) : AnsiOf(c);
        ascii = ascii && static_cast<unsigned char>(b) < 0x80;
        to[i] = b;
    }
    // No word is shorter than four characters.
    if (n >= 4) {
        // A word can bring in a high byte even when the text itself was pure ASCII, so the flag
        // has to be looked at before the UTF-8 step is skipped.
        bool high = false;
        ReplaceWords(out, high);
        ascii = ascii && !high;
    }
    if (!ascii) out = Utf8ToAnsi(out);
}

// The decimal number a text begins with (after white space), as strtoll
// reads it in base 10, saturated at 64 bits, then cut to its low 32 bits.
// Characters outside ASCII are none of white space, signs and digits.
template <typename C>
int32_t IntOf(const C* p) {
    auto is = [](C c, char a) { return c == static_cast<C>(a); };
    while (is(*p, ' ') || is(*p, '\t') || is(*p, '\n') || is(*p, '\v') || is(*p, '\f') || is(*p, '\r')) ++p;
    bool negative = false;
    if (is(*p, '+') || is(*p, '-')) negative = is(*p++, '-');
    // The negative side reaches one further than the positive one, as in a 64-bit two's complement
    // number.
    const uint64_t limit = negative ? uint64_t{1} << 63 : INT64_MAX;
    uint64_t v = 0;
    bool over = false;
    for (; *p >= static_cast<C>('0') && *p <= static_cast<C>('9'); ++p) {
        const uint64_t d = static_cast<uint64_t>(*p - static_cast<C>('0'));
        // The test is made before multiplying, so v itself cannot overflow. Once over is set, the
        // remaining digits are just skipped.
        if (over || v > (limit - d) / 10) over = true;
        else v = v * 10 + d;
    }
    if (over) v = limit;
    // The cut keeps the low half: "4294967295" gives -1. A saturated positive number also gives
    // -1, since the low 32 bits of the 64-bit maximum are all ones, while a saturated negative
    // number gives 0. Negating as unsigned avoids signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - v : v));
}

int32_t Int(const std::string& t) { return IntOf(t.c_str()); }

// Whether the decimal number Int reads from the text fits its 32 bits.
bool FitsInt32(const std::string& t) {
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    // strtoll sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for one.
    errno = 0;
    const long long v = std::strtoll(p, nullptr, 10);
    return errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
}

// from_chars reads a decimal point whatever the locale, but accepts neither leading white space
// nor a plus sign, so both are skipped by hand. It stops at the first character that does not fit,
// so "12.5abc" gives 12.5. When nothing can be read, or the number is out of range, v keeps its 0.
double Real(const std::string& t) {
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '+') ++p;
    double v = 0;
    std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    // "nan", "inf" and "infinity" are no numbers to a unit's reply either.
    return std::isfinite(v) ? v : 0;
}

template <size_t N>
void CopyCut(char (&dst)[N], const std::string& src) {
    size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// The decimal digits of v, at least width of them ("%0*d"), cut to the
// field.
template <size_t N>
void Digits(char (&dst)[N], int v, int width) {
    char buf[16];
    // These limits keep the result within four digits, which the buffer holds with room to spare.
    // Negative numbers and longer ones take the slower way below.
    if (v >= 0 && v <= 9999 && width <= 4) {
        // The common case without the formatter: dates of the epochs.
        char* p = buf + sizeof buf;
        *--p = 0;
        int n = 0;
        // The loop body runs at least once, so 0 gives a digit even when width is 0.
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
            ++n;
        } while (v || n < width);
        const size_t len = static_cast<size_t>(buf + sizeof buf - 1 - p);
        const size_t cut = std::min(len, N - 1);
        std::memcpy(dst, p, cut);
        dst[cut] = 0;
        return;
    }
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    CopyCut(dst, buf);
}

template <size_t N>
void Two(char (&dst)[N], int v) { Digits(dst, v, 2); }

// UTC date of an epoch into a date text; negative epochs leave it as it is.
void EpochToDate(int32_t epoch, DateText& d) {
    if (epoch < 0) return;
    time_t t = epoch;
    struct tm tm;
    if (!gmtime_r(&t, &tm)) return;
    // tm counts years from 1900 and months from 0. Epoch 0 therefore gives year "1970", month
    // "01", day "01" and zeros for the time.
    Digits(d.year, tm.tm_year + 1900, 4);
    Two(d.month, tm.tm_mon + 1);
    Two(d.day, tm.tm_mday);
    Two(d.hour, tm.tm_hour);
    Two(d.minute, tm.tm_min);
    Two(d.second, tm.tm_sec);
}

// A time of day, two hour characters, ':' and two minute characters, with
// "AM" or "PM" after it, into the hour and minute of a date text. A text
// without either is a 24-hour time where that is allowed (schedules and
// holidays), else read as an afternoon time (meters).
void ClockText(const std::string& t, DateText& d, bool allow24h) {
    size_t colon = t.find(':');
    if (colon == std::string::npos) return;
    // Takes up to two characters before the colon, so "9:05" gives "9" and does not reach in front
    // of the text.
    std::string hh = t.substr(colon >= 2 ? colon - 2 : 0, std::min<size_t>(colon, 2));
    std::string mm = t.substr(colon + 1, 2);
    // The search starts at index 1, so a text that begins with the letters is not matched there.
    // When both marks occur, AM wins.
    bool am = t.find("AM", 1) != std::string::npos, pm = !am && t.find("PM", 1) != std::string::npos;
    if (am) {
        // Midnight is the one AM hour that changes: "12:30AM" becomes hour "00", minute "30".
        // Other hours are copied as characters and get no leading zero.
        CopyCut(d.hour, hh == "12" ? std::string("00") : hh);
    } else if (pm || !allow24h) {
        // "01:15PM" gives 13. Noon comes out as 24 and is put back to 12. A meter time without a
        // mark takes the same way, so "03:20" reads as hour 15.
        int h = Int(t.substr(0, colon)) + 12;
        Two(d.hour, h == 24 ? 12 : h);
    } else {
        CopyCut(d.hour, hh == "24" ? std::string("00") : hh);
    }
    CopyCut(d.minute, mm);
}

// A decimal number with its fraction cut off toward zero.
int32_t Whole(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Stands for "no value" in samples, point values and input or relay slots, so that a missing
// reading can be told from a true 0.
const float kNoValue = FLT_MAX;

// Device address number of an addr text: the number before its last '-'
// when that '-' is not the first character, else the number of the whole
// text; low 8 bits.
uint8_t AddrNumber(const std::string& t) {
    size_t dash = t.rfind('-');
    return static_cast<uint8_t>((dash != std::string::npos && dash > 0) ? Int(t.substr(0, dash)) : Int(t));
}

// Date text of a pushed epoch; the year reads 1990 when the alarm's own epoch
// is 0 at that point of the document.
void PushedDate(int32_t value, DateText& d, bool year1990) {
    // EpochToDate would leave a negative epoch's date alone too, but without this test the year
    // below would still be overwritten.
    if (value < 0) return;
    EpochToDate(value, d);
    // Comes after the full date, as it replaces the year alone: epoch 0 then reads as the first of
    // January 1990 at midnight, not 1970.
    if (year1990) CopyCut(d.year, std::string("1990"));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Widths of the texts of a pushed alarm: those of the alarm record that the
// core library builds from it, less the terminator; texts that record does
// not carry are held to its widest text field.
struct PushedTextRow { std::string_view element; std::string ulk::AlarmDetailResponse::*field; size_t width; };
// PushedText looks an element up here and cuts its text to the width of the row. To take in
// another text element, a row is enough. The "addr" row has a second effect there: it also sets
// the address number.
const PushedTextRow kPushedTexts[] = {
    {"storeName", &ulk::AlarmDetailResponse::storeName, 19},
    {"unitName", &ulk::AlarmDetailResponse::unitName, 19},
    {"deviceName", &ulk::AlarmDetailResponse::deviceName, 19},
    {"deviceModel", &ulk::AlarmDetailResponse::deviceModel, 19},
    {"class", &ulk::AlarmDetailResponse::class_, 49},
    {"name", &ulk::AlarmDetailResponse::name, 30},
    {"action", &ulk::AlarmDetailResponse::action, 19},
    {"value", &ulk::AlarmDetailResponse::value, 19},
    {"setting", &ulk::AlarmDetailResponse::setting, 49},
    {"ipAddr", &ulk::AlarmDetailResponse::ipAddr, 24},
    {"severity", &ulk::AlarmDetailResponse::severity, 49},
    {"storeId1", &ulk::AlarmDetailResponse::storeId1, 49},
    {"storeId2", &ulk::AlarmDetailResponse::storeId2, 49},
    {"ackUserAcct", &ulk::AlarmDetailResponse::ackUserAcct, 19},
    {"clearUserAcct", &ulk::AlarmDetailResponse::clearUserAcct, 19},
    {"addr", &ulk::AlarmDetailResponse::addr_text, 19},
};

// Numbers of a pushed alarm: 32-bit fields, and 8-bit fields (low 8 bits).
struct PushedIntRow { std::string_view element; int32_t ulk::AlarmDetailResponse::*field; };
// Int keeps the low 32 bits for these rows. The "ref" row is checked for its range as well,
// because a cut reference would name another alarm.
const PushedIntRow kPushedInts[] = {
    {"ref", &ulk::AlarmDetailResponse::ref}, {"nodetype", &ulk::AlarmDetailResponse::nodetype},
    {"name_id", &ulk::AlarmDetailResponse::name_id}, {"xmitNum", &ulk::AlarmDetailResponse::xmitNum},
    {"routingAction", &ulk::AlarmDetailResponse::routingAction}, {"listed_as", &ulk::AlarmDetailResponse::listed_as},
};
struct PushedByteRow { std::string_view element; uint8_t ulk::AlarmDetailResponse::*field; };
const PushedByteRow kPushedBytes[] = {
    {"unitNumber", &ulk::AlarmDetailResponse::unitNumber},
    {"acked_clearable", &ulk::AlarmDetailResponse::acked_clearable},
    {"active_state", &ulk::AlarmDetailResponse::active_state},
    {"acked_state", &ulk::AlarmDetailResponse::acked_state},
    {"cleared_state", &ulk::AlarmDetailResponse::cleared_state},
};

// ---------------------------------------------------------------- handler

enum Mode {
    M_MONITOR_DETAIL, M_ALARM_SUMMARY, M_ACK, M_IO_LIST, M_MENU_GROUPS, M_GENERIC_ALARMS, M_ALARM_RELAYS,
    M_SINGLE_IO, M_SET_INHIBIT, M_UNITS, M_START_HISTORY, M_QUERY_STATUS, M_DATE_TIME, M_SCHEDULE_SUMMARY,
    M_HOLIDAYS, M_SCHEDULE_DETAIL, M_HOLIDAY_WRITE, M_DEVICE_ALARMS, M_ALARM_DETAIL, M_MONITOR_SUMMARY,
    M_SET_MONITOR_POINT, M_DIGI_OP, M_METERS, M_COUNT
};

// A row with always set switches its mode on whatever error the resp element states, so a refusal
// still reaches the mode's own code. The other rows need error="0". Several actions may share one
// mode, and the handler then keeps respAction or a kind to tell them apart where that matters.
struct ModeRow { const char* action; Mode mode; bool always; };
const ModeRow kModes[] = {
    {"read_monitor_detail", M_MONITOR_DETAIL, false}, {"alarm_summary", M_ALARM_SUMMARY, true},
    {"write_alarm_ack", M_ACK, false}, {"write_alarm_clear", M_ACK, false},
    {"read_inputs", M_IO_LIST, false}, {"read_relays", M_IO_LIST, false},
    {"read_sensors", M_IO_LIST, false}, {"read_var_outs", M_IO_LIST, false},
    {"read_menu_groups", M_MENU_GROUPS, false}, {"read_generic_alarms", M_GENERIC_ALARMS, false},
    {"read_alarm_relays", M_ALARM_RELAYS, true}, {"read_input", M_SINGLE_IO, true},
    {"read_relay", M_SINGLE_IO, true}, {"read_sensor", M_SINGLE_IO, true}, {"read_var_out", M_SINGLE_IO, true},
    {"set_inhibit", M_SET_INHIBIT, true}, {"read_units", M_UNITS, false},
    {"start_history_query", M_START_HISTORY, true}, {"read_query_status", M_QUERY_STATUS, true},
    {"read_date_time", M_DATE_TIME, true}, {"schedule_summary", M_SCHEDULE_SUMMARY, false},
    {"read_holidays", M_HOLIDAYS, false}, {"schedule_detail", M_SCHEDULE_DETAIL, false},
    {"write_holiday_sch", M_HOLIDAY_WRITE, true}, {"read_device_alarms", M_DEVICE_ALARMS, true},
    {"alarm_detail", M_ALARM_DETAIL, false}, {"read_monitor_summary", M_MONITOR_SUMMARY, false},
    {"set_monitor_point", M_SET_MONITOR_POINT, false}, {"write_digi_op", M_DIGI_OP, false},
    {"read_meters", M_METERS, false},
};

// Gives the first action listed for a mode, so M_ACK reads "write_alarm_ack" even when the reply
// was to "write_alarm_clear".
const char* ModeName(int m) {
    for (const ModeRow& r : kModes)
        if (r.mode == m) return r.action;
    return "";
}

// Collects one document into member records, from which the parse routines copy what their caller
// asked for. A start tag reads attributes and opens sections, text is gathered until the next tag,
// and an end tag closes records and files them. Because Flush runs first at either tag, a record
// is complete when its end tag files it. A handler serves one document.
class xmlParserDeviceFile : public DefaultHandler {
public:
    // For replies whose action has no mode of its own this tells which elements to expect. It has
    // to be set before the parse starts, and it stays empty for routines that rely on modes or on
    // pushed documents.
    std::string_view kindText;  // a text of the program's own

    // Reply state.
    bool mode[M_COUNT] = {};
    // Remembers modes after they have been switched off again, as the alarm summary mode is at the
    // end of its resp element. ModesOf and the menu group reply ask this and not mode.
    bool everMode[M_COUNT] = {};
    bool pushDocument = false;
    std::string current;
    // True from a start tag to the next end tag. Text that follows a child's end tag is therefore
    // dropped, even though its parent is still open.
    bool inside = false;
    std::u16string pending;
    std::string errorText;
    // Holds the error of the open monitor element until its end tag writes it into the record.
    int16_t monitorErrorCode = 0;

    // Sections.
    enum Section { S_NONE, S_ACTIVE, S_ACKED, S_CLEARED } summarySection = S_NONE, deviceSection = S_NONE;
    bool oldest = false, newest = false, relayGroup = true, relaysSection = false, inputsSection = false;

    // Accumulators and working records.
    ulk::AlarmSummaryResponse summary;
    int32_t summaryRef = 0;
    ulk::AlarmDetailResponse detail;
    ulk::AlarmDetailResponse pushed;
    // Set during the parse and judged after it by TakePushed, which then refuses the whole record.
    bool pushedRefTooLarge = false;  // a reference number no 32-bit field holds
    // Set by a status of "ACTIVE". From then on a cleared time in the same document is ignored.
    bool pushActive = false;
    ulk::AcknowledgeAlarmsResponse ack;
    ulk::ReadGenericAlarmsResponse generic;
    int32_t genericTotal = 0;
    ulk::ReadAlarmRelaysResponse relays;
    ulk::ReadAlarmRelays_Data relay;
    DeviceAlarmLists deviceAlarms;
    // Indexed by Section, so the slot for S_NONE stays unused. Slots are not reset between
    // entries: a ref element without a name attribute repeats the name before it in the same
    // section.
    DeviceAlarmEntry deviceEntry[4];
    ulk::ReadDevicesResponse devices;
    ulk::ReadDevices_Data device;
    ulk::ReadValResponse values;
    ulk::ReadVal_Data value;
    int32_t writeValStatus = 0;
    ulk::ReadUnitsResponse units;
    ulk::ReadDateTimeResponse dateTime;
    ulk::StartHistoryResponse startHistory;
    ulk::ReadQueryStatusResponse queryStatus;
    ulk::SetInhibitResponse inhibit;
    // -1 means that the reply stated no error for a setting. ParseMonitorReply relies on this when
    // it decides whether to look at the first line.
    int32_t setMonitorError = -1;
    // Starts as failed and turns 0 once Resp sees the matching action with error="0", so a reply
    // of another kind is not taken for a success. The schedule status below works the same way.
    int32_t holidayWriteStatus = 1;
    int32_t scheduleWriteStatus = 1;
    ulk::ReadIOResponse ioList;
    ulk::ReadIO_Data ioPoint;
    ulk::ReadIOValueResponse ioValues;
    std::list<DigiOpResult> digiRelays, digiInputs;
    DigiOpResult digi;
    std::list<ulk::ReadMeters_Data> meters;
    std::string respAction;

    // History configuration and samples.
    ulk::ReadHistoryConfigResponse historyCfg;
    HistoryCfgRecord historyRecord;
    ulk::ReadHistoryResponse history;
    float sample = kNoValue;
    enum TimeSection { T_NONE, T_START, T_STOP } timeSection = T_NONE;
    // Parameter descriptions and menu groups.
    ulk::ReadParamInfoResponse parms;
    ulk::ReadParamInfo_Data parm;
    ulk::ReadMenuGroupsResponse groups;
    ulk::ReadMenuGroups_Data group;
    // Schedules and holidays.
    std::list<ulk::ReadSchedule_Data> schedules;
    int32_t schCount = 0;
    ulk::ReadSchedule_Data schedule;
    ulk::ReadScheduleDetailResponse schDetail;
    ulk::ReadSch_Data schEntry;
    std::list<ulk::ReadHolidays_Data> holidays;
    int32_t holidayCount = 0;
    ulk::ReadHolidays_Data holiday;
    // Monitor points.
    std::list<ulk::ReadMonitorSummary_Data> monInputs;
    ulk::ReadMonitorSummary_Data monInput;
    int32_t monInputCount = 0, monMonitorCount = 0;
    std::string monUnitName, monSoftware;
    std::list<ulk::ReadMonitorDetail_Data> monRecords;
    ulk::ReadMonitorDetail_Data monRecord;
    bool monOpen = false;
    ulk::SetMonitorPointResponse setMon;
    // Single-point reads: one slot per point asked for (or per reply element
    // when the points are not known), matched by the point an element names.
    const std::list<IOPoint>* ioAsked = nullptr;
    // Slots and claims run parallel to the asked points, index by index. ParseIOReply sizes both
    // before the parse when points are given; otherwise IOPointStart appends to them.
    std::vector<float> ioSlots;
    std::vector<bool> ioClaimed;
    // -1 means that no slot is open, in which case IOPointText drops the text.
    int ioCurrent = -1;
    bool ioCurrentError = false;
    bool ioCurrentSet = false;

    // Resets the switches that steer the parse but not the collected records. That is why the
    // parse routines make a new handler for each reply.
    void startDocument() override {
        for (bool& m : mode) m = false;
        summarySection = deviceSection = S_NONE;
        oldest = newest = relaysSection = inputsSection = false;
        relayGroup = true;
        pushDocument = false;
        timeSection = T_NONE;
        monOpen = false;
        ioCurrent = -1;
    }

    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        // Has to come before current changes: the gathered text belongs to the element named
        // there, and would otherwise be credited to the tag that is just starting.
        Flush();
        TextInto(current, localname);
        inside = true;
        // A view into current, good as long as nothing in this call assigns current again.
        const std::string_view e = current;
        // The attributes' texts are converted where this tag asks for them.
        const XMLSize_t count = attrs.getLength();
        attr_.resize(count);
        for (XMLSize_t i = 0; i < count; ++i) attr_[i] = {attrs.getQName(i), attrs.getValue(i)};
        // Clears the list on each way out, the early return for resp included. The pointers in it
        // must not be used by a later call.
        struct Tag {
            std::vector<std::pair<const XMLCh*, const XMLCh*>>& at;
            ~Tag() { at.clear(); }  // the library's texts last as long as the call
        } tag{attr_};

        if (kindText == "ReadHistory") {
            // The sample rates, on whatever element they stand.
            std::string v;
            IntAttr("real_sample_rate", history.real_sample_rate);
            IntAttr("actual_sample_rate", history.actual_sample_rate);
        }
        // Nothing below runs for the resp tag itself. The modes it switches on take effect from
        // the next tag.
        if (e == "resp") return Resp();
        // An alarm or ref element met while none of these modes is on marks the document as a
        // pushed alarm. Texts then go to PushedText. Texts before that tag reach ElementText,
        // which ignores them because kindText is empty for pushed alarms.
        if ((e == "alarm" || e == "ref") && !mode[M_ACK] && !mode[M_DEVICE_ALARMS] && !mode[M_ALARM_DETAIL] &&
            !mode[M_ALARM_SUMMARY] && !mode[M_GENERIC_ALARMS])
            pushDocument = true;
        if (e == "alarm" && mode[M_ACK]) {
            std::string r;
            if (Attr("ref", r)) ack.ref = Int(r);
        }
        if (e == "alarm" && mode[M_GENERIC_ALARMS]) {
            std::string id;
            // The id is filed at the start tag and the alarm's text later by Text. The two lists
            // are paired by position when they are copied, so their order must not be changed.
            if (Attr("alarm_id", id)) generic.alarm_ids.push_back(static_cast<int16_t>(Int(id)));
        }
        if (e == "starttime") timeSection = T_START;
        else if (e == "stoptime") timeSection = T_STOP;
        if (kindText == "ReadHistory" && e == "y") sample = kNoValue;
        if (kindText == "ReadParmInfo") ParmStart(e);
        if (e == "monitor" && mode[M_MONITOR_DETAIL]) {
            // The error is taken from the last attribute of that name, and just 14 is kept. The
            // record starts afresh here, so a monitor point inherits nothing from the one before.
            monitorErrorCode = 0;
            std::string v;
            if (Attr("error", v, true)) monitorErrorCode = v == "14" ? 14 : 0;
            monRecord = ulk::ReadMonitorDetail_Data{};
            monOpen = true;
        } else if (monOpen && mode[M_MONITOR_DETAIL]) {
            MonitorAttributes(e);
        }
        if (mode[M_SET_MONITOR_POINT] && IsSetting(e)) {
            std::string v;
            // An error of 0 does not erase one found earlier. If several settings state an error,
            // the last one that is not 0 stays.
            if (Attr("error", v) && Int(v) != 0) setMonitorError = Int(v);
        }
        if (mode[M_SET_INHIBIT] && e != "resp") {
            std::string v;
            // Just 15 keeps its own number; other errors are reported as 1. An error on an inner
            // element overrides the result that Resp derived from the resp element.
            if (Attr("error", v) && Int(v) != 0) inhibit.result = Int(v) == 15 ? 15 : 1;
        }
        if (mode[M_ALARM_SUMMARY]) {
            if (e == "active") summarySection = S_ACTIVE;
            else if (e == "acked") summarySection = S_ACKED;
            else if (e == "cleared") summarySection = S_CLEARED;
            else if (e == "oldest") oldest = true, newest = false;
            else if (e == "newest") newest = true, oldest = false;
        }
        if (mode[M_DEVICE_ALARMS]) {
            if (e == "active") deviceSection = S_ACTIVE;
            else if (e == "acked") deviceSection = S_ACKED;
            else if (e == "cleared") deviceSection = S_CLEARED;
            else if (e == "ref" && deviceSection != S_NONE) {
                std::string n;
                // Stored in the section's working entry; the entry is filed later, when the text
                // of the ref element arrives with its number.
                if (Attr("name", n)) deviceEntry[deviceSection].name = n;
            }
        }
        // The elements of a relay and of its enabling input have the same names. This switch tells
        // RelayText which half of the record they belong to.
        if (mode[M_ALARM_RELAYS]) {
            if (e == "enable_input") relayGroup = false;
            else if (e == "relay_output") relayGroup = true;
        }
        if (mode[M_DIGI_OP]) {
            if (e == "relays") relaysSection = true;
            else if (e == "inputs") inputsSection = true;
            else if ((e == "relay" && relaysSection) || (e == "input" && inputsSection)) {
                // Starts clean for each point, unlike devices or parameters, so an attribute left
                // out does not repeat the value of the point before.
                digi = DigiOpResult{};
                std::string v;
                IntAttr("op_mode", digi.op_mode);
                IntAttr("node", digi.node);
                IntAttr("mod", digi.mod);
                IntAttr("point", digi.point);
                IntAttr("error", digi.error);
            }
        }
        if (mode[M_SINGLE_IO] && (e == "relay" || e == "sensor" || e == "input" || e == "output")) IOPointStart();
        if (kindText == "ReadDevices" && e == "device") {
            // Attributes a device leaves out keep the device before's values.
            std::string v;
            IntAttr("host", device.host);
            IntAttr("filext", device.filext);
            IntAttr("nodetype", device.nodetype);
            if (Attr("addr", v)) device.addr = v;
            IntAttr("node", device.node);
            IntAttr("mod", device.mod);
            IntAttr("point", device.point);
            IntAttr("multi", device.multi);
            IntAttr("sect", device.sect);
        }
        if (kindText == "ReadVal" && e == "val") {
            value = ulk::ReadVal_Data{};
            std::string v;
            IntAttr("nodetype", value.nodetype);
            IntAttr("node", value.node);
            IntAttr("cid", value.cid);
            IntAttr("vid", value.vid);
            IntAttr("statcode", value.statcode);
            Attr("display", value.display);
            Attr("name", value.name);
        }
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        // Pieces of one text are joined and handled once, at the next tag.
        pending.append(reinterpret_cast<const char16_t*>(chars), length);
    }

    void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override {
        Flush();
        TextInto(current, localname);
        inside = false;
        const std::string_view e = current;
        // Schedules and holidays use element names that also occur in other replies, so the
        // general end tag handling is closed to them.
        bool notSchedule = !mode[M_HOLIDAYS] && !mode[M_SCHEDULE_DETAIL];
        // Flush has already handed over the point's text, so its slot can be closed. Text that
        // comes after this end tag finds no slot.
        ioCurrent = -1;

        if (e == "monitor" && mode[M_MONITOR_DETAIL] && monOpen) {
            // Written at the end tag, after the elements inside the monitor have been read.
            if (monitorErrorCode == 14) monRecord.status = 14;
            monitorErrorCode = 0;
            monRecords.push_back(monRecord);
            monOpen = false;
        }
        if (notSchedule) {
            if (e == "history_cfg" && kindText == "ReadHistoryCfg") {
                historyCfg.records.push_back(historyRecord);
                // The names are each entry's own; numbers it leaves out are
                // those of the entry before.
                historyRecord.devicename.clear();
                historyRecord.name.clear();
            } else if (e == "y" && kindText == "ReadHistory") {
                // Flush has just put the text of the element into sample. Without text it is still
                // kNoValue, so an empty sample takes its place in the list and the later ones keep
                // their distance in time.
                history.values.push_back(sample);
                sample = kNoValue;
            } else if (e == "parm" && kindText == "ReadParmInfo") {
                // The working record is not reset after filing, since ParmStart lets a parameter
                // keep what the one before it set.
                parms.parms.push_back(parm);
            }
        }
        if (mode[M_MONITOR_SUMMARY]) {
            if (e == "input") {
                monInputs.push_back(monInput);
                ++monInputCount;
            } else if (e == "monitor") {
                // Counted at the end tag, so inputs inside the first monitor see 0 and those
                // inside the second see 1. MonitorSummaryText stores that number as the monitor
                // index.
                ++monMonitorCount;
            }
        }
        if (mode[M_SCHEDULE_DETAIL] && e == "holidays") {
            // The holidays element closes an entry, so the type, times and weekdays of that entry
            // have to come before it in the reply.
            schDetail.entries.push_back(schEntry);
        }
        if (mode[M_HOLIDAYS] && e == "close") {
            // The close element is the last of a holiday. ClockText has already been given its
            // text by Flush.
            holidays.push_back(holiday);
        }

        if (e == "device" && notSchedule && kindText == "ReadDevices") {
            devices.devices.push_back(device);
            // The id alone is cleared; the other fields stay, so a device that leaves one out
            // repeats the value of the device before.
            device.device_id.clear();
        } else if (e == "val" && notSchedule && kindText == "ReadVal") {
            values.values.push_back(std::move(value));  // the next val starts afresh
        }
        if (mode[M_DIGI_OP]) {
            if (e == "relay" && relaysSection) digiRelays.push_back(digi);
            else if (e == "relays") relaysSection = false;
            else if (e == "input" && inputsSection) digiInputs.push_back(digi);
            else if (e == "inputs") inputsSection = false;
        }
        // The record is not reset, so a relay that leaves out an element keeps the value of the
        // relay before.
        if (e == "alarm_relay" && mode[M_ALARM_RELAYS]) relays.relays.push_back(relay);
        if (mode[M_ALARM_SUMMARY]) {
            if (e == "resp") mode[M_ALARM_SUMMARY] = false;
            else if (e == "active" || e == "acked" || e == "cleared") summarySection = S_NONE;
            else if (e == "oldest") oldest = false;
            else if (e == "newest") newest = false;
            else if (e == "ref" && !oldest && !newest) {
                if (summarySection == S_ACTIVE) summary.active.push_back(summaryRef);
                else if (summarySection == S_ACKED) summary.acked.push_back(summaryRef);
                else if (summarySection == S_CLEARED) summary.cleared.push_back(summaryRef);
            }
        }
    }

    void endDocument() override {}

private:
    // The number of the first attribute with this name, where it has one:
    // as Int reads its text (the words and UTF-8 bring no digits, signs or
    // white space, so the library's text is read as it stands).
    template <typename T>
    void IntAttr(const char* name, T& out) const {
        // The result is written just when the attribute exists, so out keeps its earlier value
        // otherwise. Callers use this to carry values over from one element to the next.
        if (const XMLCh* v = Value(name)) out = static_cast<T>(IntOf(v));
    }

    // The library's text of the first (or the last) attribute of the current
    // start tag with this name, or null. The names asked for are ASCII, which
    // a name matches only as the same characters.
    const XMLCh* Value(const char* name, bool last = false) const {
        const size_t count = attr_.size();
        for (size_t k = 0; k < count; ++k) {
            // Counts from the back when the last match is wanted, so one loop serves both
            // directions.
            const auto& [n, v] = attr_[last ? count - 1 - k : k];
            size_t j = 0;
            while (name[j] && n[j] == static_cast<unsigned char>(name[j])) ++j;
            // Both names must end at the same place: asking for "node" does not match "nodetype".
            if (!name[j] && !n[j]) return v;
        }
        return nullptr;
    }

    // Names and values of the start tag being handled.
    std::vector<std::pair<const XMLCh*, const XMLCh*>> attr_;
    // The text being handed to its element.
    std::string text_;

    // The text of that attribute into out, where there is one.
    bool Attr(const char* name, std::string& out, bool last = false) const {
        // The pointer is the library's and lasts no longer than the tag, so the text is converted
        // at once. Without the attribute, out is left as it was.
        const XMLCh* v = Value(name, last);
        if (v) TextInto(out, v);
        return v != nullptr;
    }

    // Turns the resp element into modes and status values. The error is judged first because its
    // text and number apply to replies with or without an action.
    void Resp() {
        std::string action, error;
        bool hasAction = Attr("action", action);
        if (hasAction) respAction = action;
        bool hasError = Attr("error", error);
        // A resp element without an error attribute does not count as a success, so the modes that
        // need one stay off.
        bool ok = hasError && error == "0";
        if (hasError) {
            // Known numbers get a fixed text, another number that is not "0" clears the text, and
            // "0" and "63" leave the text as it is. 15 is noted for monitor writes and inhibit
            // writes as well, since their replies share this element.
            if (error == "63") setMonitorError = 63;
            else if (error == "10") errorText = "Error in Data Access";
            else if (error == "15") {
                errorText = "Error in User Authorization";
                setMonitorError = 15;
                inhibit.result = 15;
            } else if (error == "12") errorText = "Invalid Alarm Reference Number";
            else if (error == "59") errorText = "Alarm Cannot be Cleared";
            else if (error != "0") errorText.clear();
        }
        CopyCut(ack.error_text, errorText);
        if (!hasAction) return;
        for (const ModeRow& r : kModes)
            if (action == r.action && (r.always || ok)) {
                mode[r.mode] = everMode[r.mode] = true;
                // The row alone does not tell which of the four lists arrived, so the kind is
                // taken from the action: 19 for inputs, 20 for relays, 21 for sensors and 22 for
                // outputs.
                if (r.mode == M_IO_LIST)
                    ioList.kind = action == "read_inputs" ? 19 : action == "read_relays" ? 20
                                : action == "read_sensors" ? 21 : 22;
                if (r.mode == M_ALARM_RELAYS) relayGroup = true;
            }
        if (action == "write_val" && !ok) writeValStatus = 2;
        // Replaces what the error chain above set, so for this action the result is 0, 15 or 1.
        if (action == "set_inhibit") inhibit.result = ok ? 0 : (error == "15" ? 15 : 1);
        if (action == "write_holiday_sch" && ok) holidayWriteStatus = 0;
        if (action == "write_schedule_times" && ok) scheduleWriteStatus = 0;
    }

    // Hands the joined text to its element. A text counts only while its
    // element is open, and white space between tags is no text.
    void Flush() {
        if (pending.empty()) return;
        // Both buffers keep their storage from one text to the next.
        const bool blank = !inside || pending.find_first_not_of(u" \t\r\n") == std::u16string::npos;
        if (!blank) TextInto(text_, reinterpret_cast<const XMLCh*>(pending.c_str()), pending.size());
        // Cleared after TextInto has read from it, and in the blank case too, or the remains would
        // be joined to the next element's text.
        pending.clear();
        if (!blank) Text(current, text_);
    }

    // True when the expected kind, and no mode, decides what a text means. Modes missing from the
    // list, such as the date reply or the alarm summary, are handled by Text before it asks here.
    // A new mode has to be added in one of the two places, or its texts go to ElementText.
    bool ElementBranchOpen() const {
        static const Mode blocked[] = {M_ACK, M_SCHEDULE_SUMMARY, M_HOLIDAYS, M_SCHEDULE_DETAIL, M_HOLIDAY_WRITE,
                                       M_DEVICE_ALARMS, M_IO_LIST, M_MENU_GROUPS, M_GENERIC_ALARMS,
                                       M_ALARM_RELAYS, M_MONITOR_SUMMARY, M_SET_INHIBIT, M_SET_MONITOR_POINT,
                                       M_METERS, M_SINGLE_IO, M_DIGI_OP, M_ALARM_DETAIL, M_UNITS};
        for (Mode m : blocked)
            if (mode[m]) return false;
        return !pushDocument;
    }

    // Hands a text to the branch of the active mode. The order sets the priority when more than
    // one mode is on. Most branches end the call even when they do not know the element, so its
    // text is not read by a second branch.
    void Text(std::string_view e, const std::string& t) {
        if (mode[M_MONITOR_DETAIL]) {
            if (monOpen) MonitorDetailText(e, t);
            return;
        }
        if (mode[M_ALARM_SUMMARY]) return SummaryText(e, t);
        if (mode[M_START_HISTORY]) {
            if (e == "query_id") startHistory.query_id = Int(t);
            return;
        }
        if (mode[M_QUERY_STATUS]) {
            if (e == "actual_sample_rate") queryStatus.actual_sample_rate = Int(t);
            return;
        }
        if (mode[M_DATE_TIME]) return DateTimeText(e, t);
        if (ElementBranchOpen()) return ElementText(e, t);
        if (pushDocument) return PushedText(e, t);
        if (mode[M_ACK]) {
            if (e == "alarm") CopyCut(ack.status, t);
            return;
        }
        if (mode[M_SCHEDULE_SUMMARY]) return ScheduleSummaryText(e, t);
        if (mode[M_HOLIDAYS]) return HolidayText(e, t);
        if (mode[M_SCHEDULE_DETAIL]) return ScheduleDetailText(e, t);
        if (mode[M_DEVICE_ALARMS]) return DeviceAlarmText(e, t);
        if (mode[M_MONITOR_SUMMARY]) return MonitorSummaryText(e, t);
        if (mode[M_SET_INHIBIT]) {
            if (e == "operation" && t == "Success") inhibit.operation_ok = 1;
            return;
        }
        if (mode[M_SET_MONITOR_POINT]) return SetMonitorText(e, t);
        if (mode[M_MENU_GROUPS]) return MenuGroupText(e, t);
        if (mode[M_GENERIC_ALARMS]) {
            if (e == "count") genericTotal = Int(t);
            else if (e == "alarm") generic.alarms.push_back(t);
            return;
        }
        if (mode[M_IO_LIST]) return IOListText(e, t);
        if (!mode[M_METERS]) {
            // The modes inside this block are tried after the meters mode is ruled out. A reply
            // whose mode has no text of its own, such as a holiday write, ends at the plain
            // return.
            if (mode[M_DIGI_OP]) {
                if ((e == "relay" && relaysSection) || (e == "input" && inputsSection)) digi.text = t;
                return;
            }
            if (mode[M_SINGLE_IO]) return IOPointText(e, t);
            if (mode[M_UNITS]) {
                if (e == "macAddr") CopyCut(units.macAddr, t);
                else if (e == "software")
                    units.software_type = t.empty() ? 2 : t[0] == 'E' ? 1 : t[0] == 'G' ? 3 : 2;
                return;
            }
            if (mode[M_ALARM_DETAIL]) return DetailText(e, t);
            if (mode[M_ALARM_RELAYS]) return RelayText(e, t);
            return;
        }
        MeterText(e, t);
    }

    // One element of a pushed alarm document.
    void PushedText(std::string_view e, const std::string& t) {
        ulk::AlarmDetailResponse& r = pushed;
        // Tries the three tables in turn, then the elements that need more than a plain copy. An
        // element that none of them knows is ignored.
        for (const PushedTextRow& row : kPushedTexts)
            if (e == row.element) {
                (r.*row.field).assign(t, 0, row.width);
                if (e == "addr") r.addr = AddrNumber(t);
                return;
            }
        for (const PushedIntRow& row : kPushedInts)
            if (e == row.element) {
                // Tested before the number is cut, since the stored value no longer shows whether
                // it had been too large.
                if (row.field == &ulk::AlarmDetailResponse::ref && !FitsInt32(t)) pushedRefTooLarge = true;
                r.*row.field = Int(t);
                return;
            }
        for (const PushedByteRow& row : kPushedBytes)
            if (e == row.element) {
                r.*row.field = static_cast<uint8_t>(Int(t));
                return;
            }
        if (e == "status") {
            if (strcasecmp(t.c_str(), "ACTIVE") == 0) pushActive = true;
        } else if (e == "acknowledgement") {
            // Just the exact text "No" counts as not acknowledged; other texts count as 1.
            r.acknowledgement_no = t == "No" ? 0 : 1;
        } else if (e == "epoch") {
            r.epoch = Int(t);
            PushedDate(r.epoch, r.epoch_text, false);
            // The two date texts differ for epoch 0: the first reads 1970 and the second 1990. For
            // other epochs they are the same.
            PushedDate(r.epoch, r.epoch_text2, r.epoch == 0);
        } else if (e == "epoch_cleared") {
            // The status element has to come first in the document for this to hold back the
            // cleared time.
            if (pushActive) return;
            r.epoch_cleared = Int(t);
            PushedDate(r.epoch_cleared, r.epoch_cleared_text, r.epoch == 0);
        } else if (e == "epoch_acked") {
            r.epoch_acked = Int(t);
            PushedDate(r.epoch_acked, r.epoch_acked_text, r.epoch == 0);
        } else if (e == "epoch_inactive") {
            r.epoch_inactive = Int(t);
            PushedDate(r.epoch_inactive, r.epoch_inactive_text, r.epoch == 0);
        } else if (e == "macAddr") {
            // Six pairs of hexadecimal digits, one every three characters.
            for (size_t i = 0; i < 6; ++i) {
                // A short address ends the loop and leaves the remaining bytes as they were.
                if (3 * i + 1 >= t.size()) break;
                int hi = HexDigit(t[3 * i]), lo = HexDigit(t[3 * i + 1]);
                // In "00:1A" the second pair stands at index 3 and gives 1 * 16 + 10 = 26. A pair
                // with a character that is no hexadecimal digit gives 0, and the pairs after it
                // are still read.
                r.macAddr[i] = hi < 0 || lo < 0 ? 0 : static_cast<uint8_t>(hi * 16 + lo);
            }
        }
    }

    void SummaryText(std::string_view e, const std::string& t) {
        // Comes before the sections, because oldest and newest hold a ref of their own that must
        // not replace summaryRef.
        if (oldest || newest) {
            if (e == "time") (oldest ? summary.oldest_time : summary.newest_time) = t;
            else if (e == "ref") (oldest ? summary.oldest_ref : summary.newest_ref) = Int(t);
            return;
        }
        switch (summarySection) {
            case S_ACTIVE:
                // Kept until the ref end tag, where endElement files it under the open section.
                if (e == "ref") summaryRef = Int(t);
                else if (e == "unacknowledged") summary.unacknowledged = Int(t);
                else if (e == "total_active") summary.total_active = Int(t);
                break;
            case S_ACKED:
                if (e == "ref") summaryRef = Int(t);
                else if (e == "total_acked") summary.total_acked = Int(t);
                break;
            case S_CLEARED:
                if (e == "ref") summaryRef = Int(t);
                else if (e == "total_cleared") summary.total_cleared = Int(t);
                break;
            default:
                if (e == "total") summary.total = Int(t);
        }
    }

    // The response is a packed record: its fields are set by name, not through pointers.
    void DateTimeText(std::string_view e, const std::string& t) {
        ulk::ReadDateTimeResponse& d = dateTime;
        if (e == "year") d.year = Int(t);
        else if (e == "month") d.month = Int(t);
        else if (e == "day") d.day = Int(t);
        else if (e == "hour") d.hour = Int(t);
        else if (e == "minute") d.minute = Int(t);
        else if (e == "second") d.second = Int(t);
        else if (e == "timezone") d.timezone = Int(t);
        else if (e == "daylightsavings") d.daylightsavings = Int(t);
        else if (e == "epoch") d.epoch = Int(t);
    }

    void ElementText(std::string_view e, const std::string& t) {
        if (kindText == "ReadDevices") {
            if (e == "unit_name") devices.unit_name = t;
            else if (e == "software") devices.software = t;
            else if (e == "total") devices.total = Int(t);
            else if (e == "name") device.name = t;
            else if (e == "device_id") device.device_id = t;
            else if (e == "type") device.type = t;
        } else if (kindText == "ReadVal" && e == "val") {
            // Real turns "nan" into 0, which would look like a true reading, so the word is caught
            // first and stored as kNoValue.
            value.value = strcasecmp(t.c_str(), "nan") == 0 ? kNoValue : static_cast<float>(Real(t));
        } else if (kindText == "ReadHistoryCfg") {
            HistoryCfgText(e, t);
        } else if (kindText == "ReadHistory") {
            HistoryText(e, t);
        }
    }

    void HistoryCfgText(std::string_view e, const std::string& t) {
        HistoryCfgRecord& r = historyRecord;
        if (e == "devicename") r.devicename += t;
        else if (e == "name") {
            // The device name of the entry is needed to strip the prefix, so it has to come before
            // the name in the reply. A name that does not match it is stored unchanged.
            std::string n = t;
            StripNamePrefix(n, r.devicename);
            r.name = n;
        }
        else if (e == "nodetype") r.nodetype = Int(t);
        else if (e == "node") r.node = Int(t);
        else if (e == "mod") r.mod = Int(t);
        else if (e == "point") r.point = Int(t);
        else if (e == "cid") r.cid = Int(t);
        else if (e == "vid") r.vid = Int(t);
        else if (e == "hist_index") r.hist_index = Int(t);
        else if (e == "pnum") r.pnum = Int(t);
        else if (e == "total_list") historyCfg.total_list = Int(t);
        else if (e == "total_points") historyCfg.total_points = Int(t);
        else if (e == "unit_addr") historyCfg.unit_addr = Int(t);
        else if (e == "unit_name") historyCfg.unit_name = t;
        else if (e == "timezone") historyCfg.timezone = Int(t);
        else if (e == "daylightsavings") historyCfg.daylightsavings = Int(t);
        else if (e == "current_secs") historyCfg.current_secs = Int(t);
    }

    void HistoryText(std::string_view e, const std::string& t) {
        ulk::ReadHistoryResponse& h = history;
        // The start section is closed by its epoch, so a later epoch elsewhere is not taken for
        // the start.
        if (timeSection == T_START && e == "epoch") {
            h.start_epoch = Int(t);
            timeSection = T_NONE;
            return;
        }
        // The date parts count just until the epoch closes the section. An element that is neither
        // a part nor the epoch falls through to the general names below.
        if (timeSection == T_STOP) {
            int32_t* stop[] = {&h.stop_year, &h.stop_month, &h.stop_day, &h.stop_hour, &h.stop_minute, &h.stop_second};
            const char* names[] = {"year", "month", "day", "hour", "minute", "second"};
            for (int i = 0; i < 6; ++i)
                if (e == names[i]) {
                    *stop[i] = Int(t);
                    return;
                }
            if (e == "epoch") {
                h.stop_epoch = Int(t);
                timeSection = T_NONE;
                return;
            }
        }
        // Two dashes or an asterisk in the text mean a sample without a value. A single dash is
        // allowed, as it may be the sign of a negative number.
        if (e == "y") sample = t.find("--") != std::string::npos || t.find('*') != std::string::npos
                                   ? kNoValue : static_cast<float>(Real(t));
        else if (e == "name") h.name = t;
        else if (e == "daylightsavings") h.daylightsavings = Int(t);
        else if (e == "total_number") h.total_number = Int(t);
    }

    // A parameter element: its attributes go into the working record, which
    // keeps what the parameter before set where this one leaves it out.
    void ParmStart(std::string_view e) {
        std::string v;
        if (e == "parms") {
            IntAttr("count", parms.count);
            return;
        }
        // Attributes with the same names on other elements must not change the working record.
        if (e != "parm") return;
        ulk::ReadParamInfo_Data& p = parm;
        struct TextRow { const char* name; std::string ulk::ReadParamInfo_Data::*field; };
        static const TextRow texts[] = {
            {"dyn_list_name", &ulk::ReadParamInfo_Data::dyn_list_name}, {"tag", &ulk::ReadParamInfo_Data::tag},
            {"unit", &ulk::ReadParamInfo_Data::unit}, {"name", &ulk::ReadParamInfo_Data::name},
            {"rw", &ulk::ReadParamInfo_Data::rw}, {"meas", &ulk::ReadParamInfo_Data::meas},
            {"setting", &ulk::ReadParamInfo_Data::setting}, {"type", &ulk::ReadParamInfo_Data::type}};
        for (const TextRow& r : texts)
            if (Attr(r.name, v)) p.*r.field = v;
        IntAttr("cid", p.cid);
        IntAttr("vid", p.vid);
        if (Attr("min", v)) p.min = static_cast<float>(Real(v));
        if (Attr("max", v)) p.max = static_cast<float>(Real(v));
        if (Attr("default", v)) p.default_ = static_cast<float>(Real(v));
        // Read as a real number first, so a text such as "3.0" gives 3; Whole then cuts the
        // fraction and clamps what is too large.
        if (Attr("group", v)) p.group = Whole(Real(v));
        if (Attr("exp", v)) p.exp = Whole(Real(v));
    }

    void MenuGroupText(std::string_view e, const std::string& t) {
        if (e == "count") groups.count = Int(t);
        else if (e == "number") group.number = Int(t);
        else if (e == "text") {
            // A group without a number repeats the number before.
            group.text = t;
            groups.groups.push_back(group);
        }
    }

    void ScheduleSummaryText(std::string_view e, const std::string& t) {
        if (e == "sch_count") schCount = Int(t);
        else if (e == "id") {
            // An id begins a schedule and the status files it, so a description has to stand
            // between the two to reach the right record.
            schedule = ulk::ReadSchedule_Data{};
            schedule.id = Int(t);
        } else if (e == "desc") schedule.desc = t;
        else if (e == "status") {
            schedule.status = t;
            schedules.push_back(schedule);
        }
    }

    void HolidayText(std::string_view e, const std::string& t) {
        if (e == "holiday_count") holidayCount = Int(t);
        else if (e == "id") {
            // The id begins a holiday. Date and time come from separate elements: start and open
            // share one date text, end and close the other. ClockText leaves the day and month
            // alone, so either may come first.
            holiday = ulk::ReadHolidays_Data{};
            holiday.id = Int(t);
        } else if (e == "desc") holiday.desc = t;
        else if (e == "start") DayMonthText(t, holiday.start);
        else if (e == "end") DayMonthText(t, holiday.end);
        else if (e == "open") ClockText(t, holiday.start, true);
        else if (e == "close") ClockText(t, holiday.end, true);
    }

    void ScheduleDetailText(std::string_view e, const std::string& t) {
        ulk::ReadScheduleDetailResponse& d = schDetail;
        if (e == "id") d.id = Int(t);
        else if (e == "desc") d.desc = t;
        else if (e == "usage") d.usage = t;
        else if (e == "schedType") d.schedType = static_cast<int16_t>(Int(t));
        else if (e == "def_interval") d.def_interval = Int(t);
        else if (e == "status") d.status = t;
        else if (e == "sch_number") d.sch_number = Int(t);
        else if (e == "stagger" || e == "enable") {
            // Both flags take "yes" and "no" in upper or lower case. Other texts leave the flag at
            // its earlier value.
            int16_t& f = e == "stagger" ? d.stagger : d.enable;
            if (strcasecmp(t.c_str(), "yes") == 0) f = 1;
            else if (strcasecmp(t.c_str(), "no") == 0) f = 0;
        } else if (e == "def_start_time") {
            // month/day/year hour:minute, two characters each
            std::memset(&d.def_start_time, 0, sizeof d.def_start_time);
            // Holds where a part starts, where it goes and how large the field is. "03/15/24
            // 08:30" gives month "03", day "15", year "24", hour "08" and minute "30".
            struct { size_t at; char* to; size_t room; } parts[] = {
                {0, d.def_start_time.month, 3}, {3, d.def_start_time.day, 3}, {6, d.def_start_time.year, 5},
                {9, d.def_start_time.hour, 3}, {12, d.def_start_time.minute, 3}};
            // A part that begins behind the end of a short text stays empty. The copy is held to
            // two characters, to what the text still has and to the room before the terminator,
            // which the clearing above has set.
            for (auto& p : parts)
                if (p.at < t.size()) std::memcpy(p.to, t.data() + p.at, std::min<size_t>({2, t.size() - p.at, p.room - 1}));
        } else if (e == "type") {
            // A type begins an entry, so the fields of the entry before do not carry over.
            schEntry = ulk::ReadSch_Data{};
            schEntry.type = t;
        } else if (e == "on_time") ClockText(t, schEntry.on_time, true);
        else if (e == "off_time") ClockText(t, schEntry.off_time, true);
        else if (e == "weekdays") schEntry.weekdays = t;
        else if (e == "holidays") schEntry.holidays = t;
    }

    void MonitorSummaryText(std::string_view e, const std::string& t) {
        ulk::ReadMonitorSummary_Data& r = monInput;
        if (e == "unit_name") monUnitName = t;
        else if (e == "software") monSoftware = t;
        else if (e == "name") {
            // A name starts the next input.
            r = ulk::ReadMonitorSummary_Data{};
            r.name = t;
        } else if (e == "type") r.type = t;
        else if (e == "nodetype") r.nodetype = Int(t);
        else if (e == "node") r.node = Int(t);
        else if (e == "mod") r.mod = Int(t);
        else if (e == "point") {
            r.point = Int(t);
            // Taken while the surrounding monitor is still open, so the number of monitors
            // finished so far is the zero-based index of this one.
            r.monitor_index = monMonitorCount;
        }
    }

    // Units and state codes that the elements of a monitor point carry.
    void MonitorAttributes(std::string_view e) {
        ulk::ReadMonitorDetail_Data& r = monRecord;
        struct UnitsRow { const char* element; std::string ulk::ReadMonitorDetail_Data::*field; };
        static const UnitsRow units[] = {
            {"temp_value", &ulk::ReadMonitorDetail_Data::temp_value_units},
            {"almhi_limit", &ulk::ReadMonitorDetail_Data::almhi_limit_units},
            {"almhi_dur", &ulk::ReadMonitorDetail_Data::almhi_dur_units},
            {"almlo_limit", &ulk::ReadMonitorDetail_Data::almlo_limit_units},
            {"almlo_dur", &ulk::ReadMonitorDetail_Data::almlo_dur_units},
            {"dig_alm_dur", &ulk::ReadMonitorDetail_Data::dig_alm_dur_units},
            {"def_alm_dur", &ulk::ReadMonitorDetail_Data::def_alm_dur_units},
            {"defrost_delay", &ulk::ReadMonitorDetail_Data::defrost_delay_units},
            {"clean_delay", &ulk::ReadMonitorDetail_Data::clean_delay_units}};
        std::string v;
        // Remembered because the status code of a temperature counts just when the same tag also
        // gave its units.
        bool hadUnits = false;
        for (const UnitsRow& row : units)
            if (e == row.element && Attr("units", v)) {
                r.*row.field = v;
                hadUnits = true;
            }
        // The buffer is used again here: from this point v holds the status code and not the
        // units.
        if (!Attr("statcode", v)) return;
        if (e == "dig_value") r.dig_value_statcode = Int(v);
        else if (e == "def_value") r.def_value_statcode = Int(v);
        else if (e == "clean_value") r.clean_value_statcode = Int(v);
        else if (e == "temp_value" && hadUnits) r.temp_value_statcode = Int(v);
    }

    void MonitorDetailText(std::string_view e, const std::string& t) {
        ulk::ReadMonitorDetail_Data& r = monRecord;
        // Marks a value as received, so that a 0 the unit sent can be told from a value it left
        // out. The number picks word and bit: 16 falls into word 0 as 65536. The shift is made
        // unsigned so that bit 31 would be well defined.
        auto bit = [&r](int b) { r.value_mask[b / 32] |= static_cast<int32_t>(1u << (b % 32)); };
        // Readings and states are stored as float; limits keep the double that Real returns until
        // it is assigned to the field.
        auto real = [&t] { return static_cast<float>(Real(t)); };
        auto whole = [&t] { return static_cast<float>(Int(t)); };
        if (e == "temp_name") r.temp_name = t;
        else if (e == "temp_value") r.temp_value = real(), bit(0);
        else if (e == "temp_alm_state") r.temp_alm_state = whole(), bit(1);
        else if (e == "almhi_limit") r.almhi_limit = Real(t), bit(2);
        else if (e == "almhi_dur") r.almhi_dur = Int(t), bit(3);
        else if (e == "almlo_limit") r.almlo_limit = Real(t), bit(4);
        else if (e == "almlo_dur") r.almlo_dur = Int(t), bit(5);
        else if (e == "dig_name") r.dig_name = t;
        else if (e == "dig_value") r.dig_value = real(), bit(6);
        else if (e == "dig_alm_state") r.dig_alm_state = whole(), bit(6);
        else if (e == "dig_alm_cond") r.dig_alm_cond = Int(t), bit(7);
        else if (e == "dig_alm_dur") r.dig_alm_dur = Int(t), bit(8);
        else if (e == "def_name") r.def_name = t;
        else if (e == "def_value") r.def_value = real(), bit(9);
        else if (e == "def_alm_state") r.def_alm_state = whole(), bit(10);
        else if (e == "def_alm_cond") r.def_alm_cond = Int(t), bit(11);
        else if (e == "def_alm_dur") r.def_alm_dur = Int(t), bit(12);
        else if (e == "defrost_delay") r.defrost_delay = Int(t), bit(13);
        else if (e == "clean_name") r.clean_name = t;
        else if (e == "clean_value") r.clean_value = real(), bit(14);
        else if (e == "clean_delay") r.clean_delay = Int(t), bit(15);
        else if (e == "inhibit") {
            // Whole words are compared before parts of words. "Pre" is sought before "Alarm", so a
            // text holding both gives 1 and not 4. An unknown text leaves the state as it was, but
            // bit 16 is still set.
            if (t == "N/A") r.inhibit = 0;
            else if (t == "Wait") r.inhibit = 2;
            else if (t == "Active") r.inhibit = 3;
            else if (t.find("Pre") != std::string::npos) r.inhibit = 1;
            else if (t.find("Alarm") != std::string::npos) r.inhibit = 4;
            bit(16);
        }
    }

    // Names the elements whose error attribute counts as the answer to a monitor write.
    // startElement ignores an error on other elements in that mode.
    static bool IsSetting(std::string_view e) {
        static const char* names[] = {"almhi_limit", "almhi_dur", "almlo_limit", "almlo_dur", "def_alm_cond",
                                      "def_alm_dur", "def_delay", "dig_alm_cond", "dig_alm_dur", "clean_delay"};
        for (const char* n : names)
            if (e == n) return true;
        return false;
    }

    void SetMonitorText(std::string_view e, const std::string& t) {
        ulk::SetMonitorPointResponse& r = setMon;
        // Stores whatever settings the reply carries; ParseMonitorReply later copies the one that
        // the caller wrote.
        if (e == "delay_units") r.delay_units = Int(t);
        else if (e == "almhi_limit") r.almhi_limit = static_cast<float>(Real(t));
        else if (e == "almhi_dur") r.almhi_dur = Int(t);
        else if (e == "almlo_limit") r.almlo_limit = static_cast<float>(Real(t));
        else if (e == "almlo_dur") r.almlo_dur = Int(t);
        else if (e == "dig_alm_cond") r.dig_alm_cond = Int(t);
        else if (e == "dig_alm_dur") r.dig_alm_dur = Int(t);
        else if (e == "def_alm_cond") r.def_alm_cond = Int(t);
        else if (e == "def_alm_dur") r.def_alm_dur = Int(t);
        else if (e == "def_delay") r.def_delay = Int(t);
        else if (e == "clean_delay") r.clean_delay = Int(t);
    }

    // The slot of a point element: the asked point it names (node, mod and
    // point attributes), else the next point not yet answered; without the
    // asked points, a slot of its own in reply order.
    void IOPointStart() {
        ioCurrent = -1;
        ioCurrentSet = false;
        std::string v;
        // The presence of the attribute is enough, whatever its number. The element still claims
        // its slot, but its text is not read, so the slot keeps kNoValue.
        ioCurrentError = Attr("error", v);
        if (!ioAsked) {
            ioSlots.push_back(kNoValue);
            ioClaimed.push_back(true);
            ioCurrent = static_cast<int>(ioSlots.size()) - 1;
            return;
        }
        std::string n, m, p;
        // A point counts as named just with all three attributes. With one missing, the element is
        // treated as having no name.
        bool named = Attr("node", n) && Attr("mod", m) && Attr("point", p);
        int i = 0;
        for (const IOPoint& asked : *ioAsked) {
            // With points (1, 2, 3) and (1, 2, 4) asked for, an element naming (1, 2, 4) claims
            // slot 1, and a nameless one after it gets slot 0. A point asked for twice is answered
            // slot by slot. If nothing matches, ioCurrent stays -1 and the text is dropped.
            if (!ioClaimed[i] && (!named || (asked.node == Int(n) && asked.mod == Int(m) && asked.point == Int(p)))) {
                ioCurrent = i;
                ioClaimed[i] = true;
                return;
            }
            ++i;
        }
    }

    void IOPointText(std::string_view e, const std::string& t) {
        // The first text of a point is final; a nested element cannot overwrite it.
        if (ioCurrent < 0 || ioCurrentError || ioCurrentSet) return;
        if (e != "relay" && e != "sensor" && e != "input" && e != "output") return;
        // "On" and "Off" are compared with exact case. Another text is read as a number, which
        // gives 0 when it holds none.
        ioSlots[ioCurrent] = t == "On" ? 1.0f : t == "Off" ? 0.0f : static_cast<float>(Real(t));
        ioCurrentSet = true;
    }

    static void DayMonthText(const std::string& t, DateTextBlock& d) {
        // day/month: the two characters before the '/' and the two after it
        std::memset(d.day, 0, sizeof d.day);
        std::memset(d.month, 0, sizeof d.month);
        // "25/12" gives day "25" and month "12"; "5/12" gives day "5". Without a slash both fields
        // stay empty, as they were cleared before. The clearing also supplies the terminators,
        // which the copies below do not write.
        size_t slash = t.find('/');
        if (slash == std::string::npos) return;
        size_t from = slash >= 2 ? slash - 2 : 0;
        std::memcpy(d.day, t.data() + from, slash - from);
        std::string after = t.substr(slash + 1, 2);
        std::memcpy(d.month, after.data(), after.size());
    }

    void DeviceAlarmText(std::string_view e, const std::string& t) {
        if (deviceSection == S_NONE) return;
        if (e == "ref") {
            DeviceAlarmEntry& w = deviceEntry[deviceSection];
            // The ref text completes the entry, which is copied into the list of its section. The
            // working entry stays in use for the next one.
            w.ref = Int(t);
            (deviceSection == S_ACTIVE ? deviceAlarms.active
             : deviceSection == S_ACKED ? deviceAlarms.acked : deviceAlarms.cleared).push_back(w);
        } else if (e == "total_active" && deviceSection == S_ACTIVE) deviceAlarms.total_active = Int(t);
        else if (e == "total_acked" && deviceSection == S_ACKED) deviceAlarms.total_acked = Int(t);
        else if (e == "total_cleared" && deviceSection == S_CLEARED) deviceAlarms.total_cleared = Int(t);
    }

    void IOListText(std::string_view e, const std::string& t) {
        if (e == "total_count") ioList.count = Int(t);
        else if (e == "host") ioPoint.host = Int(t);
        else if (e == "legacy") ioPoint.legacy = Int(t);
        else if (e == "node") ioPoint.node = Int(t);
        else if (e == "mod") ioPoint.mod = Int(t);
        else if (e == "name") ioPoint.name = t;
        else if (e == "address") ioPoint.address = t;
        else if (e == "point") {
            ioPoint.point = Int(t);
            // The point element is the last of an entry, so host, node, mod and the names have to
            // come before it. The record is then reset and hands nothing on.
            ioList.points.push_back(ioPoint);
            ioPoint = ulk::ReadIO_Data{};
        }
    }

    void DetailText(std::string_view e, const std::string& t) {
        // Fills just the fields that the detail reply hands over or needs to work out whether the
        // alarm stands; other elements are ignored.
        if (e == "ref") detail.ref = Int(t);
        else if (e == "deviceName") detail.deviceName = t;
        else if (e == "name") detail.name = t;
        else if (e == "acknowledgement") detail.acknowledgement = t;
        else if (e == "addr") detail.addr = AddrNumber(t);
        else if (e == "epoch") detail.epoch = Int(t);
        else if (e == "epoch_cleared") detail.epoch_cleared = Int(t);
        else if (e == "epoch_acked") detail.epoch_acked = Int(t);
        else if (e == "active_state") detail.active_state = static_cast<uint8_t>(Int(t));
        else if (e == "acked_state") detail.acked_state = static_cast<uint8_t>(Int(t));
        else if (e == "cleared_state") detail.cleared_state = static_cast<uint8_t>(Int(t));
    }

    void RelayText(std::string_view e, const std::string& t) {
        if (e == "count") relays.count = Int(t);
        else if (e == "host") relay.host = Int(t);
        else if (e == "name") relay.name = t;
        else if (e == "number") relay.number = Int(t);
        else if (relayGroup) {
            if (e == "addr") relay.relay_addr = t;
            else if (e == "nodetype") relay.relay_nodetype = Int(t);
            else if (e == "node") relay.relay_node = Int(t);
            else if (e == "mod") relay.relay_mod = Int(t);
            else if (e == "point") relay.relay_point = Int(t);
            else if (e == "value") relay.relay_value = t;
        } else {
            if (e == "addr") relay.input_addr = t;
            else if (e == "nodetype") relay.input_nodetype = Int(t);
            else if (e == "node") relay.input_node = Int(t);
            else if (e == "mod") relay.input_mod = Int(t);
            else if (e == "point") relay.input_point = Int(t);
            else if (e == "value") relay.input_value = t;
        }
    }

    void MeterText(std::string_view e, const std::string& t) {
        if (e == "name") {
            // A name begins the next meter, and the elements after it fill the last one in the
            // list.
            meters.emplace_back();
            meters.back().name = t;
            return;
        }
        // Values that come before the first name have no meter to go to.
        if (meters.empty()) return;
        ulk::ReadMeters_Data& m = meters.back();
        if (e == "kwh") m.kwh = static_cast<float>(Real(t));
        else if (e == "kw") m.kw = static_cast<float>(Real(t));
        else if (e == "pk") m.pk = static_cast<float>(Real(t));
        else if (e == "pk_epoch") EpochToDate(m.pk_epoch = Int(t), m.pk_date);
        else if (e == "pk_reset_epoch") EpochToDate(m.pk_reset_epoch = Int(t), m.pk_reset_date);
        else if (e == "kwh_reset_epoch") EpochToDate(m.kwh_reset_epoch = Int(t), m.kwh_reset_date);
        else if (e == "pktm") ClockText(t, m.pk_tm, false);
        else if (e == "pk_reset_tm") ClockText(t, m.pk_reset_tm, false);
        else if (e == "kwh_reset_tm") ClockText(t, m.kwh_reset_tm, false);
    }
};

// ---------------------------------------------------------------- library set-up

std::mutex gInitLock;
// Read without the lock once set (every parse asks for it).
std::atomic<XmlTransform*> gInstance{nullptr};

// Readers per thread, kept between parses (creating a reader costs more
// than parsing a short document): the full reader, and one that checks
// only that a document is well-formed XML. The second reads a document
// without a document type declaration, in UTF-8, as the first does, with
// no grammar built and torn down again for each document. All of them go
// before the XML library is terminated; a thread's own go when the thread
// ends.
enum ReaderKind { kFullReader, kWellFormedReader, kReaderKinds };

// Guards the set of threads and the making and deleting of readers. Release takes it while holding
// gInitLock, so code that holds this lock must not call Instance or the two could wait for each
// other.
std::mutex gReaderLock;
struct ThreadReader;
// The pointers are not owned; a thread's entry is put in and taken out by its own constructor and
// destructor.
std::set<ThreadReader*> gThreadReaders;

// Registered by address, which is why it lives as a thread_local object and stays where it is. The
// pointers are atomic because Release may drop them from another thread.
struct ThreadReader {
    // Set and dropped under the lock; read by the own thread without it.
    std::atomic<SAX2XMLReader*> readers[kReaderKinds] = {};
    ThreadReader() {
        std::lock_guard<std::mutex> g(gReaderLock);
        gThreadReaders.insert(this);
    }
    ~ThreadReader() {
        // Held over both steps, so that Release cannot walk the set while this entry is going
        // away, nor delete the same reader a second time.
        std::lock_guard<std::mutex> g(gReaderLock);
        for (int k = 0; k < kReaderKinds; ++k) Drop(static_cast<ReaderKind>(k));
        gThreadReaders.erase(this);
    }
    // The exchange leaves null behind, so a second call deletes nothing and ReaderOfThread makes a
    // new reader when it is next asked. Callers hold gReaderLock.
    void Drop(ReaderKind kind) { delete readers[kind].exchange(nullptr); }
};
thread_local ThreadReader tReader;

// Gives the calling thread its reader of that kind and makes it on first use. The XML library must
// be initialised by then, which ParseWith sees to by calling Instance first.
SAX2XMLReader* ReaderOfThread(ReaderKind kind) {
    ThreadReader& mine = tReader;  // constructed (and registered) before the lock is taken
    if (SAX2XMLReader* kept = mine.readers[kind].load(std::memory_order_acquire)) return kept;
    std::lock_guard<std::mutex> g(gReaderLock);
    if (!mine.readers[kind].load()) {
        // Held by a unique_ptr while it is being set up, because the calls below can throw; the
        // plain pointer is stored once the reader is ready.
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        // Validation is off, external document type definitions are not loaded and the library's
        // own entity resolution is disabled, so a parse does not fetch further resources that a
        // document names.
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        if (kind == kWellFormedReader)
            reader->setProperty(XMLUni::fgXercesScannerName, const_cast<XMLCh*>(XMLUni::fgWFXMLScanner));
        mine.readers[kind].store(reader.release(), std::memory_order_release);
    }
    return mine.readers[kind].load();
}

// Whether the well-formedness reader reads a document in memory as the
// full reader does: it begins with its first tag (after a UTF-8 byte order
// mark at most), so that it is read as UTF-8, names no other encoding, has
// no document type declaration (whose declarations only the full reader
// takes in) and declares no namespace (whose rules only the full reader
// holds whole).
bool WellFormedReaderFits(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.empty() || text[0] != '<') return false;
    // The marks are sought in the whole text, so one that occurs in plain content also sends the
    // document to the full reader. That costs time but does not change the result.
    for (std::string_view mark : {"<!DOCTYPE", "encoding", "xmlns"})
        if (text.find(mark) != std::string_view::npos) return false;
    return true;
}

// Whether a document's XML declaration names another version than 1.0. A
// reader that has read such a document keeps its version's rules for the
// documents after it, so it is not used again.
bool DeclaresOtherVersion(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Without a declaration, XML 1.0 applies.
    if (text.substr(0, 5) != "<?xml") return false;
    const size_t end = text.find("?>");
    const size_t at = text.substr(0, end).find("version");
    if (at == std::string_view::npos) return false;
    const size_t quote = text.find_first_of("'\"", at);
    // The quote has to lie inside the declaration; one found further on belongs to the content.
    if (quote == std::string_view::npos || quote >= end) return false;
    // Compares four characters so that the closing quote is included: version="1.0" matches, while
    // "1.1" and also "1.05" count as another version.
    return text.substr(quote + 1, 4) != "1.0" + std::string(1, text[quote]);
}

// The first bytes of a file, for its XML declaration.
std::string FileHead(const std::string& path) {
    char buf[256];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Parses a file, or a document in memory (named by path when it was read
// from a file); false when the XML library could not read it whole.
bool ParseWith(xmlParserDeviceFile& h, const std::string* path, const std::string* text,
               ReaderKind kind = kFullReader) {
    // Called for its effect: it initialises the XML library before a reader is made.
    XmlTransform::Instance();
    try {
        SAX2XMLReader* reader = ReaderOfThread(kind);
        reader->setContentHandler(&h);
        reader->setErrorHandler(&h);  // fatal errors end the parse with an exception
        if (!text) {
            reader->parse(path->c_str());
        } else {
            // A document of a unit is named without a conversion of the name.
            static const XMLCh kPushedName[] = u"pushed alarm";
            const auto* bytes = reinterpret_cast<const XMLByte*>(text->data());
            // The input source is built in place by one of two constructors. It refers to the
            // bytes of text without copying them, so text has to live until the parse is over.
            std::optional<MemBufInputSource> source;
            if (path) source.emplace(bytes, text->size(), path->c_str());
            else source.emplace(bytes, text->size(), kPushedName);
            reader->parse(*source);
        }
        // The reader outlives this call but the handler belongs to the caller, so the pointers are
        // taken back before the handler goes away.
        reader->setContentHandler(nullptr);
        reader->setErrorHandler(nullptr);
        if (DeclaresOtherVersion(text ? std::string_view(*text) : std::string_view(FileHead(*path)))) {
            std::lock_guard<std::mutex> g(gReaderLock);
            tReader.Drop(kind);
        }
        return true;
    } catch (...) {
        // A reader that failed is not used again.
        std::lock_guard<std::mutex> g(gReaderLock);
        tReader.Drop(kind);
        return false;
    }
}

bool ParseFile(xmlParserDeviceFile& h, const std::string& path) { return ParseWith(h, &path, nullptr); }

// The quick read of pushed alarms. Units push plain documents: one root
// element, elements without attributes, printable ASCII texts (the reply
// escapes have already turned every '&' into a word). The quick reader
// takes only such documents and hands the handler the calls the XML
// library would make for them; whatever it is not sure of (any other
// prolog, attributes, comments, processing instructions, sections,
// declarations, namespaces, other characters, a tag it cannot match) goes
// to the library, which reads and refuses it by the rules of XML.

// The attributes of the start tags the quick reader takes: none.
class NoAttributes : public Attributes {
public:
    // Zero attributes, null texts, -1 and false are the answers for "not there". The handler asks
    // for the length first and so does not get as far as the others.
    XMLSize_t getLength() const override { return 0; }
    const XMLCh* getURI(const XMLSize_t) const override { return nullptr; }
    const XMLCh* getLocalName(const XMLSize_t) const override { return nullptr; }
    const XMLCh* getQName(const XMLSize_t) const override { return nullptr; }
    const XMLCh* getType(const XMLSize_t) const override { return nullptr; }
    const XMLCh* getValue(const XMLSize_t) const override { return nullptr; }
    bool getIndex(const XMLCh* const, const XMLCh* const, XMLSize_t&) const override { return false; }
    int getIndex(const XMLCh* const, const XMLCh* const) const override { return -1; }
    bool getIndex(const XMLCh* const, XMLSize_t&) const override { return false; }
    int getIndex(const XMLCh* const) const override { return -1; }
    const XMLCh* getType(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
    const XMLCh* getType(const XMLCh* const) const override { return nullptr; }
    const XMLCh* getValue(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
    const XMLCh* getValue(const XMLCh* const) const override { return nullptr; }
};

inline bool QuickSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A colon is left out, so a name with a namespace prefix is passed to the library. So are names
// with characters outside ASCII.
inline bool QuickNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool QuickNameChar(char c) {
    return QuickNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// Text characters: printable ASCII and the three white space controls; not
// the markup characters ('>' only to leave "]]>" out).
inline bool QuickTextChar(char c) {
    return (c >= 0x20 && c < 0x7F && c != '<' && c != '&' && c != '>') || c == '\t' || c == '\n' || c == '\r';
}

// Tells the callback what the view beside it holds: the name for a tag, the characters for a text.
enum QuickCall { kQuickStart, kQuickEnd, kQuickText };
constexpr size_t kQuickDepth = 32;  // deeper documents go to the library

// Walks a plain pushed document, handing `call` each start tag, end tag and
// text of the root element (names and texts as they stand in the
// document); false, part way, for any other document.
template <typename Call>
bool QuickWalk(std::string_view d, Call&& call) {
    // The names of the open elements, as views into the document, so nothing is copied. The
    // document must outlive the walk.
    std::string_view open[kQuickDepth];
    size_t depth = 0;
    const size_t n = d.size();
    size_t i = 0;
    // Just these two spellings are accepted. Another declaration leaves i at 0, where the question
    // mark after the bracket fails as the start of a name.
    for (std::string_view declaration : {"<?xml version=\"1.0\"?>", "<?xml version='1.0'?>"})
        if (d.substr(0, declaration.size()) == declaration) {
            i = declaration.size();
            break;
        }
    bool rootClosed = false;
    while (i < n) {
        if (d[i] != '<') {
            const size_t from = i;
            while (i < n && QuickTextChar(d[i])) ++i;
            // The text ended at a character that is neither plain text nor the start of a tag,
            // such as an ampersand or a control character.
            if (i < n && d[i] != '<') return false;
            if (depth) {
                call(kQuickText, d.substr(from, i - from));
            } else {
                // Outside the root element only white space.
                for (size_t k = from; k < i; ++k)
                    if (!QuickSpace(d[k])) return false;
            }
            continue;
        }
        // A second root element, or a tag of another kind after the root, is not plain.
        if (rootClosed) return false;
        ++i;
        const bool endTag = i < n && d[i] == '/';
        if (endTag) ++i;
        const size_t from = i;
        if (i >= n || !QuickNameStart(d[i])) return false;
        while (i < n && QuickNameChar(d[i])) ++i;
        const std::string_view name = d.substr(from, i - from);
        // Compared without regard to case, so a name such as "XmlData" goes to the library too.
        if (name.size() >= 3 && strncasecmp(name.data(), "xml", 3) == 0) return false;  // reserved names
        while (i < n && QuickSpace(d[i])) ++i;
        if (endTag) {
            // The name has to match the innermost open element. This also refuses an end tag with
            // no element open.
            if (i >= n || d[i] != '>' || !depth || open[depth - 1] != name) return false;
            ++i;
            --depth;
            call(kQuickEnd, name);
        } else {
            // An empty element is handed on as a start and an end and does not go on the stack. An
            // attribute shows up here as a character that is neither a slash nor the closing
            // bracket, and ends the walk.
            const bool emptyTag = i < n && d[i] == '/';
            if (emptyTag) ++i;
            if (i >= n || d[i] != '>' || depth == kQuickDepth) return false;
            ++i;
            call(kQuickStart, name);
            if (emptyTag) call(kQuickEnd, name);
            else open[depth++] = name;
        }
        // Depth falls back to 0 at the root's end tag, or at once when the root is an empty
        // element.
        rootClosed = depth == 0;
    }
    // An empty document, or one cut off before its root closes, has not set this.
    return rootClosed;
}

// Whether the quick reader took the document (escaped as replies are):
// the handler is then given the calls the library would give it, line ends
// read as XML reads them ("\r\n" and a lone "\r" as "\n"), and *ok tells
// whether it read the document whole. A document not taken leaves the
// handler as it was.
bool QuickRead(const std::string& text, xmlParserDeviceFile& h, bool& ok) {
    // Walks the document twice: this pass calls nothing and just finds out whether the document is
    // plain to its end. A document refused halfway would otherwise have left its first elements in
    // the handler.
    if (!QuickWalk(text, [](QuickCall, std::string_view) {})) return false;
    static const NoAttributes kNone;
    static const XMLCh kNoUri[] = {0};
    char16_t small[256];
    std::u16string large;
    const auto feed = [&](QuickCall kind, std::string_view t) {
        char16_t* buf = small;
        // The buffer on the stack holds 255 characters and the terminator. Longer texts use the
        // string, whose storage serves later long texts again.
        if (t.size() >= std::size(small)) {
            large.resize(t.size() + 1);
            buf = large.data();
        }
        size_t len = 0;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] != '\r') {
                buf[len++] = static_cast<char16_t>(t[k]);
                continue;
            }
            buf[len++] = u'\n';
            // Skips the line feed of a pair, so "a\r\nb" is handed over as three characters.
            if (k + 1 < t.size() && t[k + 1] == '\n') ++k;
        }
        buf[len] = 0;
        const auto* x = reinterpret_cast<const XMLCh*>(buf);
        // A name is passed both as local and as qualified name, since names with a prefix are not
        // taken here. The terminator set above is needed for these calls, which give no length.
        if (kind == kQuickText) h.characters(x, len);
        else if (kind == kQuickStart) h.startElement(kNoUri, x, x, kNone);
        else h.endElement(kNoUri, x, x);
    };
    try {
        h.startDocument();
        QuickWalk(text, feed);
        h.endDocument();
        ok = true;
    } catch (...) {
        // Still counts as taken, so the caller does not read the document again with a handler
        // that is already partly filled.
        ok = false;  // as the library's parse fails when its handler throws
    }
    return true;
}

// The record of a pushed document the handler read; false when it is
// refused: a unit's reference number is kept whole or not at all.
bool TakePushed(xmlParserDeviceFile& h, ulk::AlarmDetailResponse& record) {
    if (h.pushedRefTooLarge) return false;
    // Moves the record out, so the handler must not be asked for it again.
    record = std::move(h.pushed);
    // Derived from the active state alone; for a standing alarm the second date text is cleared as
    // well.
    record.standing = record.active_state == 1 ? 1 : 0;
    if (record.standing) std::memset(&record.epoch_text2, 0, sizeof record.epoch_text2);
    return true;
}

bool ReadPushedByLibrary(const std::string& text, xmlParserDeviceFile& h, ulk::AlarmDetailResponse& record) {
    // The quicker scanner is chosen just when it reads the document as the full one would.
    // TakePushed runs after a complete parse, so a partly read alarm does not reach the record.
    const ReaderKind kind = WellFormedReaderFits(text) ? kWellFormedReader : kFullReader;
    return ParseWith(h, nullptr, &text, kind) && TakePushed(h, record);
}

// The whole file; false when it cannot be opened.
bool ReadWhole(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    ssize_t n;
    // A read interrupted by a signal is tried again and not taken for the end of the file.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return true;
}

// Whether a reply's first line states error 0; code receives the number it
// states (-1 without one).
bool LineOk(std::string_view line, int32_t* code) {
    if (code) *code = -1;
    size_t at = line.find("error=");
    // The attribute name with its equals sign takes six characters and the quote one, so the
    // number begins at offset 7. A line that ends there states no number.
    if (at == std::string::npos || at + 7 >= line.size()) return false;
    if (code) {
        std::string digits;
        // Nine digits at most fit into 32 bits, so the number is not cut. For error="14" the code
        // is 14 and the result false.
        for (size_t i = at + 7; i < line.size() && line[i] != '"' && digits.size() < 9; ++i) digits += line[i];
        *code = Int(digits);
    }
    return line[at + 7] == '0';
}

// Chooses the reply file by the kind of request. The two flags exist because kinds 0 and 5 have a
// file of their own for some callers, while for the others they fall through to the last one.
std::string PathForKind(int32_t kind, bool zeroIsResponse, bool fiveIsSetMon) {
    if (kind == 0 && zeroIsResponse) return Transport::ReplyFilePath("Response.xml");
    if (kind == 1 || kind == 4) return Transport::ReplyFilePath("VUVUDResponse.xml");
    if (kind == 5 && fiveIsSetMon) return Transport::ReplyFilePath("SetMonResponse.xml");
    return Transport::ReplyFilePath("ZRCBResponse.xml");
}

// Runs the handler over a reply file: with the first-line check (tolerating
// the given codes), or, without it, when the file exists. False when nothing
// may be copied; refused (when given) receives the error number of a first
// line that failed the check, or -1 when the reply could not be read.
bool Run(xmlParserDeviceFile& h, const std::string& path, bool check, std::initializer_list<int32_t> tolerated = {},
         int32_t* refused = nullptr) {
    // Set at the start, so the paths that fail without an error number report -1.
    if (refused) *refused = -1;
    // One read serves the check and the parse.
    std::string text;
    if (!ReadWhole(path, text)) return false;
    if (check) {
        int32_t code = -1;
        // A text without a line end is checked as a whole, because the length is then taken as
        // unlimited. A tolerated code lets the parse go on, and the handler picks up the error
        // from the elements.
        if (!LineOk(std::string_view(text).substr(0, text.find('\n')), &code)) {
            bool tol = false;
            for (int32_t t : tolerated) tol = tol || t == code;
            if (!tol) {
                // Just a positive number counts as an answer of the unit. This is how
                // ParseMonitorReply tells a refusal from a reply it could not read.
                if (refused && code > 0) *refused = code;
                return false;
            }
        }
    }
    // The path is passed along with the text to name the document; the bytes parsed are the ones
    // that were checked.
    return ParseWith(h, &path, &text);
}

// The first n entries (fewer when fewer arrived); n stays as stated.
template <typename L>
void CopyUpTo(const L& from, int32_t n, L& to) {
    to.clear();
    for (const auto& x : from) {
        // With n at 5 and three entries, three are copied and n still reads 5. The signed
        // comparison makes a count of 0 or less copy nothing.
        if (static_cast<int32_t>(to.size()) >= n) break;
        to.push_back(x);
    }
}

template <typename T, typename L>
void CopyFirst(const L& from, int32_t& total, L& to) {
    (void)sizeof(T);
    to.clear();
    for (const auto& x : from) {
        if (static_cast<int32_t>(to.size()) >= total) break;
        to.push_back(x);
    }
    if (static_cast<int32_t>(to.size()) < total) total = static_cast<int32_t>(to.size());
}

}  // namespace

// ---------------------------------------------------------------- public

bool StripNamePrefix(std::string& text, const std::string& reference) {
    // Strips when the first four characters agree, and keeps what stands between the first and the
    // second colon. With the reference "PUMP1", the text "PUMP:Flow:2" becomes "Flow". Shorter
    // texts, or a text without a colon, stay as they are and give false.
    if (text.size() < 4 || reference.size() < 4 || text.compare(0, 4, reference, 0, 4) != 0) return false;
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    size_t next = text.find(':', colon + 1);
    text = text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    return true;
}

bool FirstLineOk(const std::string& path, int32_t* code) {
    if (code) *code = -1;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The bytes up to the first line end.
    std::string line;
    char* read = nullptr;
    size_t size = 0;
    const ssize_t n = ::getline(&read, &size, f);
    if (n > 0) line.assign(read, static_cast<size_t>(read[n - 1] == '\n' ? n - 1 : n));
    // getline allocates the buffer itself and may do so even when it fails, so it is freed on both
    // ways.
    std::free(read);
    std::fclose(f);
    return LineOk(line, code);
}

// Makes the instance once per process and initialises the XML library with it. Later calls just
// read the pointer and take no lock.
XmlTransform* XmlTransform::Instance() {
    if (XmlTransform* set = gInstance.load(std::memory_order_acquire)) return set;
    std::lock_guard<std::mutex> g(gInitLock);
    // Looked at again under the lock, since another thread may have been faster between the first
    // look and the lock.
    if (!gInstance.load()) {
        try {
            XMLPlatformUtils::Initialize();
        } catch (...) {
        }
        // Stored after the library has been initialised, so a thread that sees the pointer without
        // the lock can use the library at once.
        gInstance.store(new XmlTransform, std::memory_order_release);
    }
    return gInstance.load();
}

// Has an effect once per instance; without one it does nothing. Readers of all registered threads
// are deleted, and threads fetch theirs without the lock, so no parse may be running during this
// call.
void XmlTransform::Release() {
    std::lock_guard<std::mutex> g(gInitLock);
    if (XmlTransform* set = gInstance.exchange(nullptr)) {
        delete set;
        {
            std::lock_guard<std::mutex> r(gReaderLock);
            for (ThreadReader* t : gThreadReaders)
                for (int k = 0; k < kReaderKinds; ++k) t->Drop(static_cast<ReaderKind>(k));
        }
        // Has to come last: deleting a reader still needs the library.
        XMLPlatformUtils::Terminate();
    }
}

// Lists the modes a reply file switched on, by action name, in the order of the Mode values and
// separated by spaces. An unreadable file gives an empty text.
std::string XmlTransform::ModesOf(const std::string& path) {
    xmlParserDeviceFile h;
    std::string out;
    if (!ParseFile(h, path)) return out;
    for (int m = 0; m < M_COUNT; ++m)
        if (h.everMode[m]) out += std::string(out.empty() ? "" : " ") + ModeName(m);
    return out;
}

bool XmlTransform::ParsePushedAlarm(const char* document, ulk::AlarmDetailResponse& record) {
    // A null document is passed on as an empty text. The escaping has to come first, as the quick
    // reader refuses a document that still holds an ampersand.
    const std::string text = Transport::EscapeReply(document ? document : "");
    xmlParserDeviceFile h;
    bool ok = false;
    // Once the quick reader has taken a document its answer is final, also when it is a refusal.
    if (QuickRead(text, h, ok)) return ok && TakePushed(h, record);
    return ReadPushedByLibrary(text, h, record);  // the quick reader left the handler as it was
}

// Reports through taken whether the quick reader accepted the document, and does not fall back to
// the library. A false result with taken set means that the record was refused or the handler
// failed.
bool XmlTransform::ParsePushedAlarmQuickly(const char* document, ulk::AlarmDetailResponse& record, bool* taken) {
    const std::string text = Transport::EscapeReply(document ? document : "");
    xmlParserDeviceFile h;
    bool ok = false;
    *taken = QuickRead(text, h, ok);
    return *taken && ok && TakePushed(h, record);
}

// Takes the library's way even for documents that the quick reader would accept.
bool XmlTransform::ParsePushedAlarmByLibrary(const char* document, ulk::AlarmDetailResponse& record) {
    const std::string text = Transport::EscapeReply(document ? document : "");
    xmlParserDeviceFile h;
    return ReadPushedByLibrary(text, h, record);
}

// Parses the reply file for the given kind and copies what belongs to the type. The response
// pointer has to be of the class that the type stands for, since it is cast without a check.
// Except for a value write, a false result leaves the response untouched.
bool XmlTransform::ParseReply(void* response, int32_t type, int32_t kind) {
    xmlParserDeviceFile h;
    // Set before the parse, because the handler consults it at each tag. Types not named here are
    // recognised by the action of the reply.
    h.kindText = type == 3 ? "ReadHistoryCfg" : type == 4 ? "ReadHistory" : type == 7 ? "ReadDevices"
               : type == 8 ? "ReadParmInfo" : type == 9 ? "ReadVal" : type == 25 ? "ReadMenuGroups" : "";
    if (!Run(h, PathForKind(kind, true, false), true)) {
        // A write whose reply fails the first-line check or cannot be read reports 1 and not the
        // default of the handler.
        if (type == 10) static_cast<ulk::WriteValResponse*>(response)->status = 1;
        return false;
    }
    switch (type) {
        case 3: {
            auto* r = static_cast<ulk::ReadHistoryConfigResponse*>(response);
            const ulk::ReadHistoryConfigResponse& a = h.historyCfg;
            r->total_list = a.total_list;
            r->total_points = a.total_points;
            r->unit_addr = a.unit_addr;
            r->unit_name = a.unit_name;
            r->timezone = a.timezone;
            r->daylightsavings = a.daylightsavings;
            r->current_secs = a.current_secs;
            // Copies no more than the unit announced, but leaves total_list as stated. A paged
            // read needs the stated totals to know when it is done.
            CopyUpTo(a.records, a.total_list, r->records);
            break;
        }
        case 4: {
            auto* r = static_cast<ulk::ReadHistoryResponse*>(response);
            const ulk::ReadHistoryResponse& a = h.history;
            r->real_sample_rate = a.real_sample_rate;
            r->actual_sample_rate = a.actual_sample_rate;
            r->start_epoch = a.start_epoch;
            r->name = a.name;
            r->daylightsavings = a.daylightsavings;
            r->total_number = a.total_number;
            r->stop_year = a.stop_year;
            r->stop_month = a.stop_month;
            r->stop_day = a.stop_day;
            r->stop_hour = a.stop_hour;
            r->stop_minute = a.stop_minute;
            r->stop_second = a.stop_second;
            r->stop_epoch = a.stop_epoch;
            CopyUpTo(a.values, a.total_number, r->values);
            break;
        }
        case 7: {
            auto* r = static_cast<ulk::ReadDevicesResponse*>(response);
            r->unit_name = h.devices.unit_name;
            r->software = h.devices.software;
            r->total = h.devices.total;
            // Lowers total to the number of devices copied, so a caller can rely on it as the
            // length of the list.
            CopyFirst<int>(h.devices.devices, r->total, r->devices);
            break;
        }
        case 8: {
            auto* r = static_cast<ulk::ReadParamInfoResponse*>(response);
            r->count = h.parms.count;
            CopyFirst<int>(h.parms.parms, r->count, r->parms);
            break;
        }
        case 9: static_cast<ulk::ReadValResponse*>(response)->values = std::move(h.values.values); break;
        case 10: static_cast<ulk::WriteValResponse*>(response)->status = h.writeValStatus; break;
        case 25: {
            auto* r = static_cast<ulk::ReadMenuGroupsResponse*>(response);
            // Without the menu group mode the response stays as the caller made it, though the
            // call still returns true.
            if (!h.everMode[M_MENU_GROUPS]) break;
            r->count = h.groups.count;
            CopyFirst<int>(h.groups.groups, r->count, r->groups);
            break;
        }
        case 32: *static_cast<ulk::ReadDateTimeResponse*>(response) = h.dateTime; break;
        case 33: static_cast<ulk::StartHistoryResponse*>(response)->query_id = h.startHistory.query_id; break;
        case 34:
            static_cast<ulk::ReadQueryStatusResponse*>(response)->actual_sample_rate =
                h.queryStatus.actual_sample_rate;
            break;
        default: break;  // the abort reply is not read
    }
    return true;
}

void XmlTransform::ParseDeviceAlarmsReply(void* response, int32_t type) {
    xmlParserDeviceFile h;
    // No first-line check is made for this file, and a failed read leaves the response as it was.
    if (!Run(h, Transport::ReplyFilePath("DeviceResponse.xml"), false)) return;
    switch (type) {
        case 1: {
            auto* r = static_cast<ulk::AlarmSummaryResponse*>(response);
            r->unacknowledged = h.summary.unacknowledged;
            r->total_active = h.summary.total_active;
            r->total_acked = h.summary.total_acked;
            r->total_cleared = h.summary.total_cleared;
            // Copies of the totals, because CopyFirst may lower its count and the response should
            // keep what the unit stated.
            int32_t a = r->total_active, k = r->total_acked, c = r->total_cleared;
            CopyFirst<int>(h.summary.active, a, r->active);
            CopyFirst<int>(h.summary.acked, k, r->acked);
            CopyFirst<int>(h.summary.cleared, c, r->cleared);
            break;
        }
        case 2: {
            auto* r = static_cast<ulk::AlarmDetailResponse*>(response);
            r->ref = h.detail.ref;
            r->deviceName = h.detail.deviceName;
            r->name = h.detail.name;
            r->acknowledgement = h.detail.acknowledgement;
            r->addr = h.detail.addr;
            r->epoch = h.detail.epoch;
            r->epoch_cleared = h.detail.epoch_cleared;
            r->epoch_acked = h.detail.epoch_acked;
            r->active_state = h.detail.active_state;
            // An active alarm stands whatever else is set. Otherwise cleared decides before
            // acknowledged: with both set the alarm does not stand, with acknowledged alone it
            // does.
            r->standing = h.detail.active_state == 1 ? 1 : h.detail.cleared_state == 1 ? 0
                        : h.detail.acked_state == 1 ? 1 : 0;
            break;
        }
        case 23: {
            auto* r = static_cast<ulk::ReadGenericAlarmsResponse*>(response);
            if (h.genericTotal < 1) break;
            r->count = h.genericTotal;
            auto t = h.generic.alarms.begin();
            auto id = h.generic.alarm_ids.begin();
            // Texts and ids were collected separately, one from the element and one from its
            // attribute. The shorter list ends the loop, so a pair is not made up from halves.
            for (int32_t i = 0; i < h.genericTotal && t != h.generic.alarms.end() && id != h.generic.alarm_ids.end();
                 ++i, ++t, ++id) {
                r->alarms.push_back(*t);
                r->alarm_ids.push_back(*id);
            }
            break;
        }
        case 24: {
            // The count stays as the unit states it, also when fewer records came.
            auto* r = static_cast<ulk::ReadAlarmRelaysResponse*>(response);
            r->count = h.relays.count;
            int32_t n = r->count;
            CopyFirst<int>(h.relays.relays, n, r->relays);
            break;
        }
        case 26: {
            auto* r = static_cast<DeviceAlarmLists*>(response);
            r->total_active = h.deviceAlarms.total_active;
            r->total_acked = h.deviceAlarms.total_acked;
            r->total_cleared = h.deviceAlarms.total_cleared;
            int32_t a = r->total_active, k = r->total_acked, c = r->total_cleared;
            CopyFirst<int>(h.deviceAlarms.active, a, r->active);
            CopyFirst<int>(h.deviceAlarms.acked, k, r->acked);
            CopyFirst<int>(h.deviceAlarms.cleared, c, r->cleared);
            break;
        }
        default: break;
    }
}

// Mode 1 reads the answer to an acknowledgement and mode 2 the unit data. Another mode does
// nothing, and a file that cannot be read leaves the response unchanged.
void XmlTransform::ParseAlarmsOrUnitsReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    if (mode == 1) {
        if (!Run(h, Transport::ReplyFilePath("AlarmsResponse.xml"), false)) return;
        auto* r = static_cast<ulk::AcknowledgeAlarmsResponse*>(response);
        // Both sides are the same type, so the sizes agree, and the terminator written by CopyCut
        // is copied along.
        std::memcpy(r->status, h.ack.status, sizeof r->status);
        r->ref = h.ack.ref;
        std::memcpy(r->error_text, h.ack.error_text, sizeof r->error_text);
    } else if (mode == 2) {
        if (!Run(h, Transport::ReplyFilePath("ReadUnitsResponse.xml"), false)) return;
        auto* r = static_cast<ulk::ReadUnitsResponse*>(response);
        std::memcpy(r->macAddr, h.units.macAddr, sizeof r->macAddr);
        r->software_type = h.units.software_type;
    }
}

bool XmlTransform::ParseScheduleReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    // Success here means that the file could be parsed. Whether a write was accepted is told by
    // the status in the response.
    if (!Run(h, Transport::ReplyFilePath("ScheduleResponse.xml"), false)) return false;
    switch (mode) {
        case 1: {
            // Records are handed over: the caller destroys each one.
            auto* r = static_cast<ulk::ReadScheduleSummaryResponse*>(response);
            r->sch_count = h.schCount;
            for (const ulk::ReadSchedule_Data& d : h.schedules) {
                if (static_cast<int32_t>(r->schedules.size()) >= r->sch_count) break;
                r->schedules.push_back(new ulk::ReadSchedule_Data(d));
            }
            // Set to the number of records handed over, which may be lower than the count the unit
            // stated.
            r->sch_count = static_cast<int32_t>(r->schedules.size());
            break;
        }
        case 2: {
            auto* r = static_cast<ulk::ReadScheduleDetailResponse*>(response);
            const ulk::ReadScheduleDetailResponse& a = h.schDetail;
            r->id = a.id;
            r->desc = a.desc;
            r->usage = a.usage;
            r->stagger = a.stagger;
            r->enable = a.enable;
            r->def_start_time = a.def_start_time;
            r->def_interval = a.def_interval;
            r->status = a.status;
            r->schedType = a.schedType;
            r->sch_number = a.sch_number;
            CopyFirst<int>(a.entries, r->sch_number, r->entries);
            break;
        }
        case 3: {
            auto* r = static_cast<ulk::ReadHolidaysResponse*>(response);
            r->holiday_count = h.holidayCount;
            CopyFirst<int>(h.holidays, r->holiday_count, r->holidays);
            break;
        }
        // Still 1 unless the reply named this action with error="0".
        case 4: static_cast<ulk::WriteHolidayResponse*>(response)->status = h.holidayWriteStatus; break;
        case 5: static_cast<WriteScheduleResult*>(response)->status = h.scheduleWriteStatus; break;
        default: break;
    }
    return true;
}

bool XmlTransform::ParseIOReply(void* response, int32_t type, int32_t kind, const std::list<IOPoint>* points) {
    xmlParserDeviceFile h;
    // Prepared before the parse, since the handler indexes the claims by the position of the asked
    // point. The list belongs to the caller and has to stay unchanged until Run returns.
    if (points) {
        h.ioAsked = points;
        h.ioSlots.assign(points->size(), kNoValue);
        h.ioClaimed.assign(points->size(), false);
    }
    if (!Run(h, PathForKind(kind, false, false), true)) return false;
    if (type == 15) {
        auto* r = static_cast<ulk::ReadIOResponse*>(response);
        r->kind = h.ioList.kind;
        r->count = h.ioList.count;
        CopyFirst<int>(h.ioList.points, r->count, r->points);
    } else if (type >= 19 && type <= 22) {
        auto& values = static_cast<ulk::ReadIOValueResponse*>(response)->values;
        // With points given, the values stand in the order of the points asked for. A point the
        // unit did not answer, or answered with an error, holds kNoValue.
        values.assign(h.ioSlots.begin(), h.ioSlots.end());
    }
    return true;
}

bool XmlTransform::ParseMonitorReply(void* response, int32_t type, int32_t kind) {
    xmlParserDeviceFile h;
    int32_t refused = -1;
    // Replies with these three codes are parsed all the same. Another code ends here: with 12 on
    // the first line a set-point write gets error_code 12, an inhibit write gets result 1, and a
    // read returns false.
    if (!Run(h, PathForKind(kind, false, true), true, {14, 15, 63}, &refused)) {
        // A refusal on the first line is the answer of a write.
        if (refused < 0) return false;
        if (type == 36) static_cast<ulk::SetInhibitResponse*>(response)->result = refused == 15 ? 15 : 1;
        else if (type == 37) static_cast<ulk::SetMonitorPointResponse*>(response)->error_code = refused;
        return type == 36 || type == 37;
    }
    switch (type) {
        case 27: {
            auto* r = static_cast<ulk::ReadMonitorSummaryResponse*>(response);
            r->input_count = h.monInputCount;
            r->monitor_count = h.monMonitorCount;
            CopyUpTo(h.monInputs, r->input_count, r->inputs);
            break;
        }
        case 28: {
            auto* r = static_cast<ulk::ReadMonitorDetailResponse*>(response);
            // Each record is copied to the heap and its pointer goes into the response, as the
            // handler and its list end with this call.
            for (const ulk::ReadMonitorDetail_Data& d : h.monRecords) r->records.push_back(new ulk::ReadMonitorDetail_Data(d));
            r->count = static_cast<int32_t>(r->records.size());
            break;
        }
        case 36: {
            if (h.respAction != "set_inhibit") return false;  // not the answer to this write
            auto* r = static_cast<ulk::SetInhibitResponse*>(response);
            r->result = h.inhibit.result;
            r->operation_ok = h.inhibit.operation_ok;
            break;
        }
        case 37: {
            if (h.respAction != "set_monitor_point") return false;
            auto* r = static_cast<ulk::SetMonitorPointResponse*>(response);
            const ulk::SetMonitorPointResponse& a = h.setMon;
            // The caller sets setting_kind before the write; it picks the one value taken from the
            // reply. The other fields of the response keep what they held.
            switch (r->setting_kind) {
                case 8: r->almhi_limit = a.almhi_limit; break;
                case 9: r->almhi_dur = a.almhi_dur; break;
                case 10: r->almlo_limit = a.almlo_limit; break;
                case 11: r->almlo_dur = a.almlo_dur; break;
                case 12: r->def_alm_cond = a.def_alm_cond; break;
                case 13: r->def_alm_dur = a.def_alm_dur; break;
                case 14: r->def_delay = a.def_delay; break;
                case 15: r->dig_alm_cond = a.dig_alm_cond; break;
                case 16: r->dig_alm_dur = a.dig_alm_dur; break;
                case 17: r->clean_delay = a.clean_delay; break;
                default: break;
            }
            // Still -1 when no setting or resp error was noted, which is what the test below looks
            // for.
            r->error_code = h.setMonitorError;
            // A tolerated error of the first line that no setting carries
            // (14) is the unit's refusal of the write all the same.
            if (int32_t first = -1; r->error_code < 0 && !FirstLineOk(PathForKind(kind, false, true), &first) &&
                                    first > 0)
                r->error_code = first;
            break;
        }
        default: break;
    }
    return true;
}

void XmlTransform::ParseDigiOpReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    // The reply is read in any mode, but just mode 1 copies from it.
    if (!Run(h, Transport::ReplyFilePath("Response.xml"), false) || mode != 1) return;
    auto* r = static_cast<ulk::WriteDigiOpResponse*>(response);
    r->relays = h.digiRelays;
    r->inputs = h.digiInputs;
    // The counts are taken from the lists, since the handler does not read a stated count for this
    // reply.
    r->relay_count = static_cast<int32_t>(r->relays.size());
    r->input_count = static_cast<int32_t>(r->inputs.size());
}

void XmlTransform::ParseMetersReply(void* response, int32_t mode, int32_t kind) {
    xmlParserDeviceFile h;
    if (!Run(h, PathForKind(kind, false, false), true) || mode != 1) return;
    auto* r = static_cast<ulk::ReadMetersResponse*>(response);
    // The meters are copied to the heap one by one, and count is then taken from the list, so the
    // two agree.
    for (const ulk::ReadMeters_Data& m : h.meters) r->meters.push_back(new ulk::ReadMeters_Data(m));
    r->count = static_cast<int32_t>(r->meters.size());
}

}  // namespace Transform
