// Reply parsing: one SAX2 handler for every kind of unit reply. The reply
// names its operation in the action attribute of its top-level resp element,
// which switches the handler into a reply mode; the parse routine then copies
// what the handler collected into the caller's response.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <strings.h>
#include <vector>

#include "UnitLink/Transform.h"
#include "UnitLink/Transport.h"

using namespace xercesc;

namespace Transform {

// ---------------------------------------------------------------- texts

std::string UnescapeWords(const std::string& text) {
    static const std::pair<const char*, const char*> words[] = {
        {"aprsd", "&"}, {"lthn ", "<"}, {"gthn ", ">"}, {"agrv", "\xE0"}};
    std::string s = text;
    for (const auto& [word, with] : words) {
        size_t len = std::strlen(word);
        size_t pos;
        while ((pos = s.find(word)) != std::string::npos) s.replace(pos, len, with);
    }
    return s;
}

namespace {

// Unicode code points of the bytes 0x80..0x9F of Windows-1252 (0 = unused).
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char AnsiOf(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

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
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= n;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (valid && len > 1 && (cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u))) valid = false;
        if (!valid) {
            // Not UTF-8: the byte is taken as the ANSI character it already is.
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += AnsiOf(cp);
        i += len;
    }
    return out;
}

namespace {

std::string TextOf(const XMLCh* x, size_t len = std::string::npos) {
    std::string bytes;
    bytes.reserve(len == std::string::npos ? 16 : len);
    for (size_t i = 0; x && i < len && x[i]; ++i) {
        char16_t c = x[i];
        bytes += c < 256 ? static_cast<char>(c) : AnsiOf(c);
    }
    return Utf8ToAnsi(UnescapeWords(bytes));
}

int32_t Int(const std::string& t) {
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    return static_cast<int32_t>(std::strtoll(p, nullptr, 10));
}

double Real(const std::string& t) {
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '+') ++p;
    double v = 0;
    std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    return v;
}

template <size_t N>
void CopyCut(char (&dst)[N], const std::string& src) {
    size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

template <size_t N>
void Two(char (&dst)[N], int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    CopyCut(dst, buf);
}

// UTC date of an epoch into a date text; negative epochs leave it as it is.
void EpochToDate(int32_t epoch, DateText& d) {
    if (epoch < 0) return;
    time_t t = epoch;
    struct tm tm;
    if (!gmtime_r(&t, &tm)) return;
    char y[16];
    std::snprintf(y, sizeof y, "%04d", tm.tm_year + 1900);
    CopyCut(d.year, y);
    Two(d.month, tm.tm_mon + 1);
    Two(d.day, tm.tm_mday);
    Two(d.hour, tm.tm_hour);
    Two(d.minute, tm.tm_min);
    Two(d.second, tm.tm_sec);
}

// "hh:mmAM" / "hh:mmPM" into hour and minute.
void AmPmToTime(const std::string& t, DateText& d) {
    size_t colon = t.find(':');
    if (colon == std::string::npos || colon < 2 || colon + 3 > t.size()) return;
    std::string hh = t.substr(colon - 2, 2), mm = t.substr(colon + 1, 2);
    if (t.find("AM", 1) != std::string::npos) {
        CopyCut(d.hour, hh == "12" ? std::string("00") : hh);
    } else {
        int h = Int(t.substr(0, colon)) + 12;
        Two(d.hour, h == 24 ? 12 : h);
    }
    CopyCut(d.minute, mm);
}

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
    if (value < 0) return;
    EpochToDate(value, d);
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
struct PushedTextRow { const char* element; std::string ulk::AlarmDetailResponse::*field; size_t width; };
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
struct PushedIntRow { const char* element; int32_t ulk::AlarmDetailResponse::*field; };
const PushedIntRow kPushedInts[] = {
    {"ref", &ulk::AlarmDetailResponse::ref}, {"nodetype", &ulk::AlarmDetailResponse::nodetype},
    {"name_id", &ulk::AlarmDetailResponse::name_id}, {"xmitNum", &ulk::AlarmDetailResponse::xmitNum},
    {"routingAction", &ulk::AlarmDetailResponse::routingAction}, {"listed_as", &ulk::AlarmDetailResponse::listed_as},
};
struct PushedByteRow { const char* element; uint8_t ulk::AlarmDetailResponse::*field; };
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

const char* ModeName(int m) {
    for (const ModeRow& r : kModes)
        if (r.mode == m) return r.action;
    return "";
}

class xmlParserDeviceFile : public DefaultHandler {
public:
    std::string kindText;

    // Reply state.
    bool mode[M_COUNT] = {};
    bool everMode[M_COUNT] = {};
    bool pushDocument = false;
    std::string current;
    bool inside = false;
    std::u16string pending;
    std::string errorText;
    int16_t monitorErrorCode = 0;

    // Sections.
    enum Section { S_NONE, S_ACTIVE, S_ACKED, S_CLEARED } summarySection = S_NONE, deviceSection = S_NONE;
    bool oldest = false, newest = false, relayGroup = true, relaysSection = false, inputsSection = false;

    // Accumulators and working records.
    ulk::AlarmSummaryResponse summary;
    int32_t summaryRef = 0;
    ulk::AlarmDetailResponse detail;
    ulk::AlarmDetailResponse pushed;
    bool pushActive = false;
    ulk::AcknowledgeAlarmsResponse ack;
    ulk::ReadGenericAlarmsResponse generic;
    int32_t genericTotal = 0;
    ulk::ReadAlarmRelaysResponse relays;
    ulk::ReadAlarmRelays_Data relay;
    DeviceAlarmLists deviceAlarms;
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
    int32_t setMonitorError = -1;
    int32_t holidayWriteStatus = 1;
    int32_t scheduleWriteStatus = 1;
    ulk::ReadIOResponse ioList;
    ulk::ReadIO_Data ioPoint;
    ulk::ReadIOValueResponse ioValues;
    std::list<DigiOpResult> digiRelays, digiInputs;
    DigiOpResult digi;
    std::list<ulk::ReadMeters_Data> meters;

    void startDocument() override {
        for (bool& m : mode) m = false;
        summarySection = deviceSection = S_NONE;
        oldest = newest = relaysSection = inputsSection = false;
        relayGroup = true;
        pushDocument = false;
    }

    void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                      const Attributes& attrs) override {
        Flush();
        current = TextOf(localname);
        inside = true;
        const std::string& e = current;
        // Names and values converted once per element.
        attr_.clear();
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
            attr_.emplace_back(TextOf(attrs.getQName(i)), TextOf(attrs.getValue(i)));

        if (e == "resp") return Resp();
        if ((e == "alarm" || e == "ref") && !mode[M_ACK] && !mode[M_DEVICE_ALARMS] && !mode[M_ALARM_DETAIL] &&
            !mode[M_ALARM_SUMMARY] && !mode[M_GENERIC_ALARMS])
            pushDocument = true;
        if (e == "alarm" && mode[M_ACK]) {
            std::string r;
            if (Attr("ref", r)) ack.ref = Int(r);
        }
        if (e == "alarm" && mode[M_GENERIC_ALARMS]) {
            std::string id;
            if (Attr("alarm_id", id)) generic.alarm_ids.push_back(static_cast<int16_t>(Int(id)));
        }
        if (e == "monitor" && mode[M_MONITOR_DETAIL]) {
            monitorErrorCode = 0;
            for (size_t i = attr_.size(); i-- > 0;)
                if (attr_[i].first == "error") {
                    monitorErrorCode = attr_[i].second == "14" ? 14 : 0;
                    break;
                }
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
                if (Attr("name", n)) deviceEntry[deviceSection].name = n;
            }
        }
        if (mode[M_ALARM_RELAYS]) {
            if (e == "enable_input") relayGroup = false;
            else if (e == "relay_output") relayGroup = true;
        }
        if (mode[M_DIGI_OP]) {
            if (e == "relays") relaysSection = true;
            else if (e == "inputs") inputsSection = true;
            else if ((e == "relay" && relaysSection) || (e == "input" && inputsSection)) {
                digi = DigiOpResult{};
                std::string v;
                if (Attr("op_mode", v)) digi.op_mode = Int(v);
                if (Attr("node", v)) digi.node = Int(v);
                if (Attr("mod", v)) digi.mod = Int(v);
                if (Attr("point", v)) digi.point = Int(v);
                if (Attr("error", v)) digi.error = Int(v);
            }
        }
        if (mode[M_SINGLE_IO] && (e == "relay" || e == "sensor" || e == "input" || e == "output")) {
            std::string v;
            if (Attr("error", v)) ioValues.values.push_back(kNoValue);
        }
        if (kindText == "ReadDevices" && e == "device") {
            std::string v;
            if (Attr("host", v)) device.host = Int(v);
            if (Attr("filext", v)) device.filext = Int(v);
            if (Attr("nodetype", v)) device.nodetype = Int(v);
            if (Attr("addr", v)) device.addr = v;
            if (Attr("node", v)) device.node = Int(v);
            if (Attr("mod", v)) device.mod = Int(v);
            if (Attr("point", v)) device.point = Int(v);
            if (Attr("multi", v)) device.multi = Int(v);
            if (Attr("sect", v)) device.sect = Int(v);
        }
        if (kindText == "ReadVal" && e == "val") {
            std::string v;
            if (Attr("nodetype", v)) value.nodetype = Int(v);
            if (Attr("node", v)) value.node = Int(v);
            if (Attr("cid", v)) value.cid = Int(v);
            if (Attr("vid", v)) value.vid = Int(v);
            if (Attr("statcode", v)) value.statcode = Int(v);
            if (Attr("display", v)) value.display = v;
            if (Attr("name", v)) value.name = v;
        }
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        // Pieces of one text are joined and handled once, at the next tag.
        pending.append(reinterpret_cast<const char16_t*>(chars), length);
    }

    void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override {
        Flush();
        current = TextOf(localname);
        inside = false;
        const std::string& e = current;
        bool notSchedule = !mode[M_HOLIDAYS] && !mode[M_SCHEDULE_DETAIL];

        if (e == "device" && notSchedule && kindText == "ReadDevices") {
            devices.devices.push_back(device);
            device.device_id.clear();
        } else if (e == "val" && notSchedule && kindText == "ReadVal") {
            values.values.push_back(value);
        }
        if (mode[M_DIGI_OP]) {
            if (e == "relay" && relaysSection) digiRelays.push_back(digi);
            else if (e == "relays") relaysSection = false;
            else if (e == "input" && inputsSection) digiInputs.push_back(digi);
            else if (e == "inputs") inputsSection = false;
        }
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
    std::vector<std::pair<std::string, std::string>> attr_;

    // The first attribute of the current start tag with this name.
    bool Attr(const char* name, std::string& out) const {
        for (const auto& [n, v] : attr_)
            if (n == name) {
                out = v;
                return true;
            }
        return false;
    }

    void Resp() {
        std::string action, error;
        bool hasAction = Attr("action", action);
        bool hasError = Attr("error", error);
        bool ok = hasError && error == "0";
        if (hasError) {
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
                if (r.mode == M_IO_LIST)
                    ioList.kind = action == "read_inputs" ? 19 : action == "read_relays" ? 20
                                : action == "read_sensors" ? 21 : 22;
                if (r.mode == M_ALARM_RELAYS) relayGroup = true;
            }
        if (action == "write_val" && !ok) writeValStatus = 2;
        if (action == "set_inhibit") inhibit.result = ok ? 0 : (error == "15" ? 15 : 1);
        if (action == "write_holiday_sch" && ok) holidayWriteStatus = 0;
        if (action == "write_schedule_times" && ok) scheduleWriteStatus = 0;
    }

    // Hands the joined text to its element. A text counts only while its
    // element is open, and white space between tags is no text.
    void Flush() {
        if (pending.empty()) return;
        std::u16string piece;
        piece.swap(pending);
        if (!inside) return;
        if (piece.find_first_not_of(u" \t\r\n") == std::u16string::npos) return;
        std::string text = TextOf(reinterpret_cast<const XMLCh*>(piece.c_str()), piece.size());
        Text(current, text);
    }

    bool ElementBranchOpen() const {
        static const Mode blocked[] = {M_ACK, M_SCHEDULE_SUMMARY, M_HOLIDAYS, M_SCHEDULE_DETAIL, M_HOLIDAY_WRITE,
                                       M_DEVICE_ALARMS, M_IO_LIST, M_MENU_GROUPS, M_GENERIC_ALARMS,
                                       M_ALARM_RELAYS, M_MONITOR_SUMMARY, M_SET_INHIBIT, M_SET_MONITOR_POINT,
                                       M_METERS, M_SINGLE_IO, M_DIGI_OP, M_ALARM_DETAIL, M_UNITS};
        for (Mode m : blocked)
            if (mode[m]) return false;
        return !pushDocument;
    }

    void Text(const std::string& e, const std::string& t) {
        if (mode[M_MONITOR_DETAIL]) return;  // monitor-detail texts: read by the monitor commands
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
        if (mode[M_SCHEDULE_SUMMARY] || mode[M_HOLIDAYS] || mode[M_SCHEDULE_DETAIL]) return;
        if (mode[M_DEVICE_ALARMS]) return DeviceAlarmText(e, t);
        if (mode[M_MONITOR_SUMMARY]) return;
        if (mode[M_SET_INHIBIT]) {
            if (e == "operation" && t == "Success") inhibit.operation_ok = 1;
            return;
        }
        if (mode[M_SET_MONITOR_POINT] || mode[M_MENU_GROUPS]) return;
        if (mode[M_GENERIC_ALARMS]) {
            if (e == "count") genericTotal = Int(t);
            else if (e == "alarm") generic.alarms.push_back(t);
            return;
        }
        if (mode[M_IO_LIST]) return IOListText(e, t);
        if (!mode[M_METERS]) {
            if (mode[M_DIGI_OP]) {
                if ((e == "relay" && relaysSection) || (e == "input" && inputsSection)) digi.text = t;
                return;
            }
            if (mode[M_SINGLE_IO]) {
                ioValues.values.push_back(t == "On" ? 1.0f : t == "Off" ? 0.0f : static_cast<float>(Real(t)));
                return;
            }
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
    void PushedText(const std::string& e, const std::string& t) {
        ulk::AlarmDetailResponse& r = pushed;
        for (const PushedTextRow& row : kPushedTexts)
            if (e == row.element) {
                r.*row.field = t.substr(0, row.width);
                if (e == "addr") r.addr = AddrNumber(t);
                return;
            }
        for (const PushedIntRow& row : kPushedInts)
            if (e == row.element) {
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
            r.acknowledgement_no = t == "No" ? 0 : 1;
        } else if (e == "epoch") {
            r.epoch = Int(t);
            PushedDate(r.epoch, r.epoch_text, false);
            PushedDate(r.epoch, r.epoch_text2, r.epoch == 0);
        } else if (e == "epoch_cleared") {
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
                if (3 * i + 1 >= t.size()) break;
                int hi = HexDigit(t[3 * i]), lo = HexDigit(t[3 * i + 1]);
                r.macAddr[i] = hi < 0 || lo < 0 ? 0 : static_cast<uint8_t>(hi * 16 + lo);
            }
        }
    }

    void SummaryText(const std::string& e, const std::string& t) {
        if (oldest || newest) {
            if (e == "time") (oldest ? summary.oldest_time : summary.newest_time) = t;
            else if (e == "ref") (oldest ? summary.oldest_ref : summary.newest_ref) = Int(t);
            return;
        }
        switch (summarySection) {
            case S_ACTIVE:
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

    void DateTimeText(const std::string& e, const std::string& t) {
        int32_t* fields[] = {&dateTime.year, &dateTime.month, &dateTime.day, &dateTime.hour, &dateTime.minute,
                             &dateTime.second, &dateTime.timezone, &dateTime.daylightsavings, &dateTime.epoch};
        const char* names[] = {"year", "month", "day", "hour", "minute", "second", "timezone",
                               "daylightsavings", "epoch"};
        for (int i = 0; i < 9; ++i)
            if (e == names[i]) *fields[i] = Int(t);
    }

    void ElementText(const std::string& e, const std::string& t) {
        if (kindText == "ReadDevices") {
            if (e == "unit_name") devices.unit_name = t;
            else if (e == "software") devices.software = t;
            else if (e == "total") devices.total = Int(t);
            else if (e == "name") device.name = t;
            else if (e == "device_id") device.device_id = t;
            else if (e == "type") device.type = t;
        } else if (kindText == "ReadVal" && e == "val") {
            value.value = strcasecmp(t.c_str(), "nan") == 0 ? kNoValue : static_cast<float>(Real(t));
        }
    }

    void DeviceAlarmText(const std::string& e, const std::string& t) {
        if (deviceSection == S_NONE) return;
        if (e == "ref") {
            DeviceAlarmEntry& w = deviceEntry[deviceSection];
            w.ref = Int(t);
            (deviceSection == S_ACTIVE ? deviceAlarms.active
             : deviceSection == S_ACKED ? deviceAlarms.acked : deviceAlarms.cleared).push_back(w);
        } else if (e == "total_active" && deviceSection == S_ACTIVE) deviceAlarms.total_active = Int(t);
        else if (e == "total_acked" && deviceSection == S_ACKED) deviceAlarms.total_acked = Int(t);
        else if (e == "total_cleared" && deviceSection == S_CLEARED) deviceAlarms.total_cleared = Int(t);
    }

    void IOListText(const std::string& e, const std::string& t) {
        if (e == "total_count") ioList.count = Int(t);
        else if (e == "host") ioPoint.host = Int(t);
        else if (e == "legacy") ioPoint.legacy = Int(t);
        else if (e == "node") ioPoint.node = Int(t);
        else if (e == "mod") ioPoint.mod = Int(t);
        else if (e == "name") ioPoint.name = t;
        else if (e == "address") ioPoint.address = t;
        else if (e == "point") {
            ioPoint.point = Int(t);
            ioList.points.push_back(ioPoint);
            ioPoint = ulk::ReadIO_Data{};
        }
    }

    void DetailText(const std::string& e, const std::string& t) {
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

    void RelayText(const std::string& e, const std::string& t) {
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

    void MeterText(const std::string& e, const std::string& t) {
        if (e == "name") {
            meters.emplace_back();
            meters.back().name = t;
            return;
        }
        if (meters.empty()) return;
        ulk::ReadMeters_Data& m = meters.back();
        if (e == "kwh") m.kwh = static_cast<float>(Real(t));
        else if (e == "kw") m.kw = static_cast<float>(Real(t));
        else if (e == "pk") m.pk = static_cast<float>(Real(t));
        else if (e == "pk_epoch") EpochToDate(m.pk_epoch = Int(t), m.pk_date);
        else if (e == "pk_reset_epoch") EpochToDate(m.pk_reset_epoch = Int(t), m.pk_reset_date);
        else if (e == "kwh_reset_epoch") EpochToDate(m.kwh_reset_epoch = Int(t), m.kwh_reset_date);
        else if (e == "pktm") AmPmToTime(t, m.pk_tm);
        else if (e == "pk_reset_tm") AmPmToTime(t, m.pk_reset_tm);
        else if (e == "kwh_reset_tm") AmPmToTime(t, m.kwh_reset_tm);
    }
};

// ---------------------------------------------------------------- library set-up

std::mutex gInitLock;
XmlTransform* gInstance = nullptr;

// One reader per thread, kept between parses (creating a reader costs more
// than parsing a short document). All of them go before the XML library is
// terminated; a thread's own goes when the thread ends.
std::mutex gReaderLock;
struct ThreadReader;
std::set<ThreadReader*> gThreadReaders;

struct ThreadReader {
    SAX2XMLReader* reader = nullptr;
    ThreadReader() {
        std::lock_guard<std::mutex> g(gReaderLock);
        gThreadReaders.insert(this);
    }
    ~ThreadReader() {
        std::lock_guard<std::mutex> g(gReaderLock);
        Drop();
        gThreadReaders.erase(this);
    }
    void Drop() {
        delete reader;
        reader = nullptr;
    }
};
thread_local ThreadReader tReader;

SAX2XMLReader* ReaderOfThread() {
    ThreadReader& mine = tReader;  // constructed (and registered) before the lock is taken
    std::lock_guard<std::mutex> g(gReaderLock);
    if (!mine.reader) {
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        mine.reader = reader.release();
    }
    return mine.reader;
}

// Parses a file, or a document in memory; false when the XML library could
// not read it whole.
bool ParseWith(xmlParserDeviceFile& h, const std::string* path, const std::string* text) {
    XmlTransform::Instance();
    try {
        SAX2XMLReader* reader = ReaderOfThread();
        reader->setContentHandler(&h);
        reader->setErrorHandler(&h);  // fatal errors end the parse with an exception
        if (path) {
            reader->parse(path->c_str());
        } else {
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(text->data()), text->size(), "pushed alarm");
            reader->parse(source);
        }
        reader->setContentHandler(nullptr);
        reader->setErrorHandler(nullptr);
        return true;
    } catch (...) {
        // A reader that failed is not used again.
        std::lock_guard<std::mutex> g(gReaderLock);
        tReader.Drop();
        return false;
    }
}

bool ParseFile(xmlParserDeviceFile& h, const std::string& path) { return ParseWith(h, &path, nullptr); }

bool FileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

std::string PathForKind(int32_t kind, bool zeroIsResponse, bool fiveIsSetMon) {
    if (kind == 0 && zeroIsResponse) return Transport::ReplyFilePath("Response.xml");
    if (kind == 1 || kind == 4) return Transport::ReplyFilePath("VUVUDResponse.xml");
    if (kind == 5 && fiveIsSetMon) return Transport::ReplyFilePath("SetMonResponse.xml");
    return Transport::ReplyFilePath("ZRCBResponse.xml");
}

// Runs the handler over a reply file: with the first-line check (tolerating
// the given codes), or, without it, when the file exists. False when nothing
// may be copied.
bool Run(xmlParserDeviceFile& h, const std::string& path, bool check, std::initializer_list<int32_t> tolerated = {}) {
    if (check) {
        int32_t code = -1;
        if (!FirstLineOk(path, &code)) {
            bool tol = false;
            for (int32_t t : tolerated) tol = tol || t == code;
            if (!tol) return false;
        }
    } else if (!FileExists(path)) {
        return false;
    }
    return ParseFile(h, path);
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

bool FirstLineOk(const std::string& path, int32_t* code) {
    if (code) *code = -1;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::string line;
    std::getline(f, line);
    size_t at = line.find("error=");
    if (at == std::string::npos || at + 7 >= line.size()) return false;
    if (code) {
        std::string digits;
        for (size_t i = at + 7; i < line.size() && line[i] != '"' && digits.size() < 9; ++i) digits += line[i];
        *code = Int(digits);
    }
    return line[at + 7] == '0';
}

XmlTransform* XmlTransform::Instance() {
    std::lock_guard<std::mutex> g(gInitLock);
    if (!gInstance) {
        try {
            XMLPlatformUtils::Initialize();
        } catch (...) {
        }
        gInstance = new XmlTransform;
    }
    return gInstance;
}

void XmlTransform::Release() {
    std::lock_guard<std::mutex> g(gInitLock);
    if (gInstance) {
        delete gInstance;
        gInstance = nullptr;
        {
            std::lock_guard<std::mutex> r(gReaderLock);
            for (ThreadReader* t : gThreadReaders) t->Drop();
        }
        XMLPlatformUtils::Terminate();
    }
}

std::string XmlTransform::ModesOf(const std::string& path) {
    xmlParserDeviceFile h;
    std::string out;
    if (!ParseFile(h, path)) return out;
    for (int m = 0; m < M_COUNT; ++m)
        if (h.everMode[m]) out += std::string(out.empty() ? "" : " ") + ModeName(m);
    return out;
}

bool XmlTransform::ParsePushedAlarm(const char* document, ulk::AlarmDetailResponse& record) {
    xmlParserDeviceFile h;
    std::string text = Transport::EscapeReply(document ? document : "");
    if (!ParseWith(h, nullptr, &text)) return false;
    record = h.pushed;
    record.standing = h.pushed.active_state == 1 ? 1 : 0;
    if (record.standing) std::memset(&record.epoch_text2, 0, sizeof record.epoch_text2);
    return true;
}

void XmlTransform::ParseReply(void* response, int32_t type, int32_t kind) {
    xmlParserDeviceFile h;
    h.kindText = type == 3 ? "ReadHistoryCfg" : type == 4 ? "ReadHistory" : type == 7 ? "ReadDevices"
               : type == 9 ? "ReadVal" : "";
    if (!Run(h, PathForKind(kind, true, false), true)) {
        if (type == 10) static_cast<ulk::WriteValResponse*>(response)->status = 1;
        return;
    }
    switch (type) {
        case 7: {
            auto* r = static_cast<ulk::ReadDevicesResponse*>(response);
            r->unit_name = h.devices.unit_name;
            r->software = h.devices.software;
            r->total = h.devices.total;
            CopyFirst<int>(h.devices.devices, r->total, r->devices);
            break;
        }
        case 9: static_cast<ulk::ReadValResponse*>(response)->values = h.values.values; break;
        case 10: static_cast<ulk::WriteValResponse*>(response)->status = h.writeValStatus; break;
        case 32: *static_cast<ulk::ReadDateTimeResponse*>(response) = h.dateTime; break;
        case 33: static_cast<ulk::StartHistoryResponse*>(response)->query_id = h.startHistory.query_id; break;
        case 34:
            static_cast<ulk::ReadQueryStatusResponse*>(response)->actual_sample_rate =
                h.queryStatus.actual_sample_rate;
            break;
        default: break;  // the history, parameter and menu-group copies belong to their commands
    }
}

void XmlTransform::ParseDeviceAlarmsReply(void* response, int32_t type) {
    xmlParserDeviceFile h;
    if (!Run(h, Transport::ReplyFilePath("DeviceResponse.xml"), false)) return;
    switch (type) {
        case 1: {
            auto* r = static_cast<ulk::AlarmSummaryResponse*>(response);
            r->unacknowledged = h.summary.unacknowledged;
            r->total_active = h.summary.total_active;
            r->total_acked = h.summary.total_acked;
            r->total_cleared = h.summary.total_cleared;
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

void XmlTransform::ParseAlarmsOrUnitsReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    if (mode == 1) {
        if (!Run(h, Transport::ReplyFilePath("AlarmsResponse.xml"), false)) return;
        auto* r = static_cast<ulk::AcknowledgeAlarmsResponse*>(response);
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

void XmlTransform::ParseScheduleReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    if (!Run(h, Transport::ReplyFilePath("ScheduleResponse.xml"), false)) return;
    if (mode == 4) static_cast<ulk::WriteHolidayResponse*>(response)->status = h.holidayWriteStatus;
    else if (mode == 5) static_cast<WriteScheduleResult*>(response)->status = h.scheduleWriteStatus;
    // Schedule summary, detail and holiday copies belong to their commands.
}

void XmlTransform::ParseIOReply(void* response, int32_t type, int32_t kind) {
    xmlParserDeviceFile h;
    if (!Run(h, PathForKind(kind, false, false), true)) return;
    if (type == 15) {
        auto* r = static_cast<ulk::ReadIOResponse*>(response);
        r->kind = h.ioList.kind;
        r->count = h.ioList.count;
        CopyFirst<int>(h.ioList.points, r->count, r->points);
    } else if (type >= 19 && type <= 22) {
        static_cast<ulk::ReadIOValueResponse*>(response)->values = h.ioValues.values;
    }
}

void XmlTransform::ParseMonitorReply(void* response, int32_t type, int32_t kind) {
    xmlParserDeviceFile h;
    if (!Run(h, PathForKind(kind, false, true), true, {14, 15, 63})) return;
    if (type == 36) {
        auto* r = static_cast<ulk::SetInhibitResponse*>(response);
        r->result = h.inhibit.result;
        r->operation_ok = h.inhibit.operation_ok;
    } else if (type == 37) {
        static_cast<ulk::SetMonitorPointResponse*>(response)->error_code = h.setMonitorError;
    }
    // Monitor summary and detail copies belong to their commands.
}

void XmlTransform::ParseDigiOpReply(void* response, int32_t mode) {
    xmlParserDeviceFile h;
    if (!Run(h, Transport::ReplyFilePath("Response.xml"), false) || mode != 1) return;
    auto* r = static_cast<ulk::WriteDigiOpResponse*>(response);
    r->relays = h.digiRelays;
    r->inputs = h.digiInputs;
    r->relay_count = static_cast<int32_t>(r->relays.size());
    r->input_count = static_cast<int32_t>(r->inputs.size());
}

void XmlTransform::ParseMetersReply(void* response, int32_t mode, int32_t kind) {
    xmlParserDeviceFile h;
    if (!Run(h, PathForKind(kind, false, false), true) || mode != 1) return;
    auto* r = static_cast<ulk::ReadMetersResponse*>(response);
    for (const ulk::ReadMeters_Data& m : h.meters) r->meters.push_back(new ulk::ReadMeters_Data(m));
    r->count = static_cast<int32_t>(r->meters.size());
}

}  // namespace Transform
