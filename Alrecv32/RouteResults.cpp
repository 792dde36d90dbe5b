// How a routing-buffer row ended, in the event log (delivered, given up,
// dropped by the delay list), the system alarm of a row given up, and the
// store-failure line.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Alrecv32.h"
#include "EVENTLOG.h"
#include "PlaceholderMessages.h"
#include "Routing.h"
#include "ZR32.h"

namespace {

// Turns the end of a routing-buffer row into a multi-line EVENTLOG entry and, for a row given up,
// also into a one-line report. LogRouteResult drives this: it takes the route kind from
// RouteKindText, builds the text according to its kind argument, inserts the entry and then stores
// the report. Labels come through RouteLabel, which shortens and caches them, and RefreshRouteList
// uses RouteKindText too. ReportStoreFailure stands apart and stores a report naming a module and
// line.
constexpr const char kModule[] = ".\\alrecv041s";

// The width counts a terminator, so a label keeps at most width - 1 characters: 16 for text 602
// leaves 15, which matches the %-15.15s columns of the log.
struct Width {
    int text, width;
};
constexpr Width kWidths[] = {{602, 16}, {603, 16}, {605, 7},  {608, 31}, {609, 21}, {610, 21}, {611, 21},
                             {612, 7},  {613, 26}, {614, 13}, {615, 13}, {616, 13}, {617, 13}, {618, 9},
                             {619, 9},  {620, 10}, {621, 16}, {622, 16}, {623, 31}};

std::string F(const char* t, int offset, int width) { return std::string(t + offset, strnlen(t + offset, width)); }

template <size_t N>
std::string T(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// State 0 takes text 621, states 1 to 3 take 622, and higher ones give an empty string. The
// reference stays valid because it points to a static or to the label cache.
const std::string& StateLabel(uint8_t state) {
    static const std::string none;
    return state == 0 ? RouteLabel(621) : state <= 3 ? RouteLabel(622) : none;
}

// A station counts as present if either number is nonzero. With 0:0 the callers print the phone
// number instead.
bool HasStation(const ARUTEBUF_ROUTE& e) { return e.saDestAdr_byNetAdr || e.saDestAdr_byBusAdr; }

// "<label> nnn:nnn (<kind>).  <Time>: yyyy.mm.dd  hh:mm:ss" or the phone form.
std::string SentLine(const ARUTEBUF& row, const char* label, const std::string& kind, const char* now) {
    ARUTEBUF copy = row;
    const ARUTEBUF_ROUTE& e = ActiveEntry(copy);
    char buf[512];
    const std::string n0 = F(now, 0, 4), n1 = F(now, 5, 2), n2 = F(now, 8, 2), n3 = F(now, 11, 2), n4 = F(now, 14, 2),
                      n5 = F(now, 17, 2);
    if (HasStation(e))
        std::snprintf(buf, sizeof buf, "%s %3.3u:%3.3u (%s).  %s: %s.%s.%s  %s:%s:%s\n", label, e.saDestAdr_byNetAdr,
                      e.saDestAdr_byBusAdr, kind.c_str(), RouteLabel(612).c_str(), n0.c_str(), n1.c_str(), n2.c_str(),
                      n3.c_str(), n4.c_str(), n5.c_str());
    else
        std::snprintf(buf, sizeof buf, "%s %s (%s).  %s: %s.%s.%s  %s:%s:%s\n", label, T(e.szPhoneNo).c_str(),
                      kind.c_str(), RouteLabel(612).c_str(), n0.c_str(), n1.c_str(), n2.c_str(), n3.c_str(),
                      n4.c_str(), n5.c_str());
    return buf;
}

}  // namespace

// Fetches and shortens a label on first use and then answers from the cache, so a later change of
// the text is not picked up. Inserting into a std::map leaves existing references valid;
// RouteKindText relies on this when it holds one label while fetching others. Numbers not in
// kWidths are kept at full length.
const std::string& RouteLabel(int number) {
    static std::map<int, std::string> cut;
    auto it = cut.find(number);
    if (it != cut.end()) return it->second;
    std::string s = AlrecvText(number);
    for (const Width& w : kWidths)
        if (w.text == number && static_cast<int>(s.size()) > w.width - 1) s.resize(w.width - 1);
    return cut[number] = s;
}

void RouteKindText(const ARUTEBUF& row, std::string& label, std::string& second) {
    second.clear();
    // The active table index picks the label shared by groups 2, 4 and 6: text 616 for index 1,
    // otherwise 615.
    const std::string& entry = RouteLabel(row.iActRouteTabIdx == 1 ? 616 : 615);
    switch (row.iARouteGroup) {
    case 1: label = RouteLabel(614); break;
    case 2:
        label = entry;
        second = RouteLabel(616);
        break;
    case 3: label = RouteLabel(617); break;
    case 4: label = entry + "-SMS"; break;
    case 5: label = RouteLabel(617) + "-SMS"; break;
    case 6: label = entry + "-EMAIL"; break;
    case 7: label = "COPY1-EMAIL"; break;
    case 8: label = "COPY2-EMAIL"; break;
    case 9: label = "COPY3-EMAIL"; break;
    default: label = "???"; break;
    }
}

// kind 0 is a row given up, 2 a row dropped because of other, and any other value a delivered row.
// Returns the insert's result code, or 0 when event logging is off; in that case the report for
// kind 0 is not stored either.
int LogRouteResult(const ARUTEBUF& row, const ARUTEBUF* other, int kind) {
    if (!Ar().settings.logEvents) return 0;
    RouteState& r = Rt();
    std::string label, second;
    RouteKindText(row, label, second);
    char now[20];
    // The time is taken once, so the time inside the text and the entry's own timestamp agree.
    AddSecondsText(now, 0);
    const std::string n0 = F(now, 0, 4), n1 = F(now, 5, 2), n2 = F(now, 8, 2), n3 = F(now, 11, 2), n4 = F(now, 14, 2),
                      n5 = F(now, 17, 2);
    const char* t = row.TidStemp;
    char buf[512];
    std::string text;
    std::snprintf(buf, sizeof buf, "%-15.15s %3.3u:%3.3u       %-27s%s\n", RouteLabel(602).c_str(),
                  row.saSysAdr_byNetAdr, row.saSysAdr_byBusAdr, T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str());
    text += buf;
    std::snprintf(buf, sizeof buf, "%-15.15s %s.%s.%s  %s:%s:%-11s%-16.16s (%u)\n", RouteLabel(603).c_str(),
                  F(t, 0, 4).c_str(), F(t, 5, 2).c_str(), F(t, 8, 2).c_str(), F(t, 11, 2).c_str(), F(t, 14, 2).c_str(),
                  F(t, 17, 2).c_str(), StateLabel(row.byAlarmStat).c_str(), row.byAlarmStat);
    text += buf;
    ARUTEBUF copy = row;
    const ARUTEBUF_ROUTE& e0 = row.struct_RouteTab0;
    const ARUTEBUF_ROUTE& e1 = row.struct_RouteTab1;
    if (kind == 2) {
        const char* o = other ? other->TidStemp : "";
        // Stands in when other is null. The slices below reach offset 17 plus 2 characters, so
        // they need a buffer of 20 zero bytes; the one-byte "" would be read past its end.
        static const char empty[20] = {};
        if (!other) o = empty;
        std::snprintf(buf, sizeof buf, "%-15.15s %-4.4s.%-2.2s.%-2.2s  %-2.2s:%-2.2s:%-11s%-16.16s (%u)\n", "",
                      F(o, 0, 4).c_str(), F(o, 5, 2).c_str(), F(o, 8, 2).c_str(), F(o, 11, 2).c_str(),
                      F(o, 14, 2).c_str(), F(o, 17, 2).c_str(), StateLabel(other ? other->byAlarmStat : 0).c_str(),
                      other ? other->byAlarmStat : 0);
        text += buf;
        text += T(row.szAlarmTxt) + "\n";
        text += SentLine(row, RouteLabel(623).c_str(), label, now);
    } else {
        text += T(row.szAlarmTxt) + "\n";
        if (kind == 0) {
            std::snprintf(buf, sizeof buf, "%s.  %s: %s.%s.%s  %s:%s:%s\n", RouteLabel(608).c_str(),
                          RouteLabel(612).c_str(), n0.c_str(), n1.c_str(), n2.c_str(), n3.c_str(), n4.c_str(),
                          n5.c_str());
            text += buf;
            // A station in the second table entry means both are named, each with its own label.
            // Otherwise the first station is named, and without any station the phone number of
            // the active entry.
            if (HasStation(e1))
                std::snprintf(buf, sizeof buf, "%s: %s %3.3u:%3.3u. %s %3.3u:%3.3u.", RouteLabel(613).c_str(),
                              label.c_str(), e0.saDestAdr_byNetAdr, e0.saDestAdr_byBusAdr, second.c_str(),
                              e1.saDestAdr_byNetAdr, e1.saDestAdr_byBusAdr);
            else if (HasStation(e0))
                std::snprintf(buf, sizeof buf, "%s: %s %3.3u:%3.3u.", RouteLabel(613).c_str(), label.c_str(),
                              e0.saDestAdr_byNetAdr, e0.saDestAdr_byBusAdr);
            else
                std::snprintf(buf, sizeof buf, "%s: %s %s", RouteLabel(613).c_str(), label.c_str(),
                              T(ActiveEntry(copy).szPhoneNo).c_str());
            text += buf;
        } else {
            // Changes the shared sendCode, and the new value remains after the return. It must
            // come before the type is chosen below, which reads it.
            if (!HasStation(ActiveEntry(copy))) r.sendCode = RT_TEXT_DEST;
            text += SentLine(row, RouteLabel(609).c_str(), label, now);
            const std::string type = r.sendCode == RT_ALARM ? RouteLabel(619)
                                     : r.sendCode == RT_PRINT ? RouteLabel(618)
                                                              : std::string("SMS");
            // The stored count is printed plus one, so a row with 0 shows 1.
            std::snprintf(buf, sizeof buf, "%s: %s. %s: %d.", RouteLabel(610).c_str(), type.c_str(),
                          RouteLabel(611).c_str(), row.iNoOfEntries + 1);
            text += buf;
        }
    }
    EVENTLOG ev{};
    ev.byEventType = 8;
    std::memcpy(ev.dtTidStemp, now, 20);
    // The text is cut to the size of the field if it is longer.
    std::snprintf(ev.szEventTxt, sizeof ev.szEventTxt, "%s", text.c_str());
    const short rc = DbInsertC("EVENTLOG", 0, &ev, sizeof ev);
    // A failed insert is reported but does not end the function, so a row given up still gets its
    // report below.
    if (rc != 0) ReportTableError("EVENTLOG", rc, kModule);
    if (kind == 0) {
        // Unpacks 6, 8, 8 and 10 bits: 0x08040801 gives 02.001.002:0001.
        unsigned a[4] = {row.uVirAddr >> 26, (row.uVirAddr >> 18) & 0xFF, (row.uVirAddr >> 10) & 0xFF,
                         row.uVirAddr & 0x3FF};
        std::snprintf(buf, sizeof buf, "%.2d.%.3d.%.3d:%.4d  %-30.30s  %s.%s.%s %s:%s:%s.  %s: ", a[0], a[1], a[2],
                      a[3], T(row.szAlarmTxt).c_str(), F(t, 0, 4).c_str(), F(t, 5, 2).c_str(), F(t, 8, 2).c_str(),
                      F(t, 11, 2).c_str(), F(t, 14, 2).c_str(), F(t, 17, 2).c_str(), RouteLabel(613).c_str());
        std::string line = buf;
        if (HasStation(e1))
            std::snprintf(buf, sizeof buf, "%3.3u:%3.3u/%3.3u:%3.3u", e0.saDestAdr_byNetAdr, e0.saDestAdr_byBusAdr,
                          e1.saDestAdr_byNetAdr, e1.saDestAdr_byBusAdr);
        else if (HasStation(e0))
            std::snprintf(buf, sizeof buf, "%3.3u:%3.3u", e0.saDestAdr_byNetAdr, e0.saDestAdr_byBusAdr);
        else
            std::snprintf(buf, sizeof buf, "%s %s", label.c_str(), T(ActiveEntry(copy).szPhoneNo).c_str());
        line += buf;
        // The destination stands last, so it is what gets cut. The part before it takes at most 98
        // characters, and a station pair such as 001:012/001:013 adds 15, which makes 113 and
        // fits.
        if (line.size() > 132) line.resize(132);
        StoreReport("13", line);
    }
    return rc;
}

// The line number is turned into text because it fills the second placeholder of text 414; the
// module name fills the first.
void ReportStoreFailure(const char* module, int line) {
    const std::string n = std::to_string(line);
    StoreReport("12", FormatPlaceholderText(414, 2, module, n.c_str()));
}
