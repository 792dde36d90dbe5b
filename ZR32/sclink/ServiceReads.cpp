// Service reads for the controller parameter program: one read of a unit,
// its values written into the caller's entries, the window told which
// entries changed, and the caller's count checked once against the unit's.
//
// The entries reach the caller's window by pointer while the caller's worker
// fills the same entries again at its next pass and frees them when its view
// closes, so the messages that name them are sent (PointersSent): the window
// has read each entry when the read goes on. The failure reports stay posted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ServiceReads.h"
#include "VNETCNF.h"
#include "ZR32Internal.h"

namespace zr32::sclink {
std::string LibraryText(int id);
}

namespace zr32::service {

using namespace zr32::sclink;

Owned<ulk::ReadValCommand> ValueCommand(VuvudPointRecord** entries, int count) {
    Owned<ulk::ReadValCommand> c{MakeCommand<ulk::ReadValCommand>(ulk::ReadVal)};
    if (!c) return c;
    SetText(c->action, "read_val");
    c->num_only = 1;
    for (int i = 0; i < count; ++i) {
        const VuvudPointRecord* e = entries[i];
        if (!e) continue;
        ReadValPoint& p = c->point;
        p = ReadValPoint{};
        p.nodetype = e->lWord[0];
        p.node = e->lWord[1];
        p.cid = e->lWord[2];
        p.vid = e->lWord[3];
        p.user_word = e->lWord[4];
        p.format = e->lWord[5];
        p.net_word = e->lWord[6];
        c->points.push_back(p);
    }
    return c;
}

Owned<ulk::ReadIOValueCommand> IOCommand(VuvudPointRecord** entries, int count, const char* action) {
    Owned<ulk::ReadIOValueCommand> c{MakeCommand<ulk::ReadIOValueCommand>(ulk::ReadIOValue)};
    if (!c) return c;
    if (action) SetText(c->action, action);
    for (int i = 0; i < count; ++i) {
        const VuvudPointRecord* e = entries[i];
        if (!e) continue;
        c->point = IOPoint{};
        c->point.mod = e->lWord[2];
        c->point.point = e->lWord[3];
        c->point.node = e->lWord[4];
        c->point.net_word = e->lWord[6];
        c->points.push_back(c->point);
    }
    return c;
}

MonitorItem MonitorItemOf(const VuvudPointRecord& e) {
    const int offset = MonitorKindOf(e.byMonKind).offset;
    MonitorItem item{};
    item.nodetype = e.lWord[0];
    item.kind = e.byMonKind;
    item.node = e.lWord[4] - offset;
    item.mod = e.lWord[2] - offset;
    item.point = e.lWord[3] - offset;
    std::memcpy(item.host, e.szHost, sizeof item.host);
    item.host[sizeof item.host - 1] = 0;
    return item;
}

void WriteIOValues(HWND window, VuvudPointRecord** entries, int count, const ulk::ReadIOValueResponse& response,
                   bool markBeyond) {
    auto value = response.values.begin();
    for (int i = 0; i < count; ++i) {
        const bool have = value != response.values.end();
        if (!have && !markBeyond) break;
        if (VuvudPointRecord* e = entries[i]) {
            e->flValue = have ? *value : kNoValue;
            PostPointers(window, WM_ZRSC_IO_VALUE, e, nullptr);
        }
        if (have) ++value;
    }
}

void Report(HWND window, unsigned code) { PostHalves(window, WM_ZRSC_SERVICE_ERROR, 0, code, 0); }

namespace {

// The unit's configured counts.
int16_t ConfiguredIOCount(const char* host, int kind) {
    static const char* const kActions[5] = {"", "read_inputs", "read_relays", "read_sensors", "read_var_outs"};
    Owned<ulk::ReadIOCommand> c{MakeCommand<ulk::ReadIOCommand>(ulk::ReadIO)};
    if (!c || kind < 1 || kind > 4) return 0;
    SetText(c->action, kActions[kind]);
    auto r = Run<ulk::ReadIOResponse>(c.get(), host);
    return r ? static_cast<int16_t>(r->count) : 0;
}

int16_t ConfiguredMonitorCount(const char* host) {
    Owned<ulk::ReadMonitorSummaryCommand> c{MakeCommand<ulk::ReadMonitorSummaryCommand>(ulk::ReadMonitorSummary)};
    if (!c) return 0;
    c->action = "read_monitor_summary";
    auto r = Run<ulk::ReadMonitorSummaryResponse>(c.get(), host);
    return r ? static_cast<int16_t>(r->monitor_count) : 0;
}

int16_t ConfiguredAlarmRelayCount(const char* host) {
    Owned<ulk::ReadAlarmRelaysCommand> c{MakeCommand<ulk::ReadAlarmRelaysCommand>(ulk::ReadAlarmRelays)};
    if (!c) return 0;
    SetText(c->action, LibraryText(2526).c_str());
    auto r = Run<ulk::ReadAlarmRelaysResponse>(c.get(), host);
    if (!r) return 0;
    int16_t n = 0;
    for (const ulk::ReadAlarmRelays_Data& d : r->relays)
        if (d.relay_mod != 0 && d.relay_point != 0) ++n;
    return n;
}

// The conflict is told once per flag.
void CheckCount(HWND window, short* reported, int callerCount, int unitCount) {
    if (reported && *reported == 0 && callerCount != unitCount) {
        Report(window, kServiceCountConflict);
        *reported = 1;
    }
}

// The entries of one command of the alarm relay read, by array place.
struct Sorted {
    Owned<ulk::ReadIOValueCommand> command;
    std::vector<int> places;
};

}  // namespace

int ReadAlarmRelays(HWND window, VuvudPointRecord** entries, const char* host, int count, bool service,
                    short* reported) {
    Sorted inputs{IOCommand(nullptr, 0, nullptr), {}}, relays{IOCommand(nullptr, 0, nullptr), {}};
    if (!inputs.command || !relays.command) return 1;
    if (service) SCTraceStart(host);
    for (int i = 0; i < count; ++i) {
        VuvudPointRecord* e = entries[i];
        if (!e || (e->lWord[0] != 0 && e->lWord[0] != 1)) continue;
        Sorted& s = e->lWord[0] == 0 ? inputs : relays;
        IOPoint p{};
        p.mod = e->lWord[2];
        p.point = e->lWord[3];
        p.node = e->lWord[4];
        p.net_word = e->lWord[6];
        s.command->points.push_back(p);
        s.places.push_back(i);
    }
    // Without an entry in the first place no action is named, so nothing
    // goes out and each command with items ends without an answer.
    if (count > 0 && entries[0]) {
        if (!inputs.places.empty()) SetText(inputs.command->action, "read_input");
        if (!relays.places.empty()) SetText(relays.command->action, "read_relay");
    }
    int result = 0;
    for (Sorted* s : {&inputs, &relays}) {
        if (s->places.empty()) continue;
        auto r = Run<ulk::ReadIOValueResponse>(s->command.get(), host);
        if (!r) {
            Report(window, kServiceNoAnswer);
            result = 1;
            continue;
        }
        if (!r->values.empty()) {
            auto value = r->values.begin();
            for (int place : s->places) {
                VuvudPointRecord* e = entries[place];
                e->flValue = value != r->values.end() ? *value++ : kNoValue;
                PostPointers(window, WM_ZRSC_IO_VALUE, e, nullptr);
            }
        }
        if (s == &relays && service)
            CheckCount(window, reported, static_cast<int>(relays.places.size()), ConfiguredAlarmRelayCount(host));
    }
    if (service) SCTraceEnd();
    return result;
}

}  // namespace zr32::service

using namespace zr32::service;
using namespace zr32::sclink;

extern "C" short ZrscService(HWND window, VuvudPointRecord** entries, const char* host, int count) {
    const PointersSent sent;
    auto c = ValueCommand(entries, count);
    if (!c) return 0;
    SCTraceStart(host);
    if (!c->points.empty()) {
        auto r = Run<ulk::ReadValResponse>(c.get(), host);
        if (!r) {
            Report(window, kServiceNoAnswer);
        } else if (!r->values.empty() && r->values.front().statcode != 1) {
            int k = 0;
            for (const ulk::ReadVal_Data& d : r->values) {
                if (k >= count) break;
                if (VuvudPointRecord* e = entries[k]) e->flValue = d.value;
                ++k;
            }
            PostPointers(window, WM_ZRSC_SERVICE_VALUES, entries, nullptr);
        }
    }
    return static_cast<short>(SCTraceEnd());
}

extern "C" void ZRSCReadMeters(HWND window, VuvudPointRecord** entries, const char* host, int count,
                               short* reported) {
    const PointersSent sent;
    Owned<ulk::ReadMetersCommand> c{MakeCommand<ulk::ReadMetersCommand>(ulk::ReadMeters)};
    if (!c) return;
    c->action = "read_meters";
    SCTraceStart(host);
    auto r = Run<ulk::ReadMetersResponse>(c.get(), host);
    if (!r) {
        Report(window, kServiceNoAnswer);
        SCTraceEnd();
        return;
    }
    std::vector<const ulk::ReadMeters_Data*> meters(r->meters.begin(), r->meters.end());
    for (int i = 0; i < count; ++i) {
        VuvudPointRecord* e = entries[i];
        if (!e) continue;
        e->lWord[2] = e->lWord[3] = e->lWord[4] = 1000 + i;
        e->lWord[5] = 250;
        e->flValue = static_cast<size_t>(i) < meters.size() && meters[i] ? meters[i]->kwh : kNoValue;
        PostPointers(window, WM_ZRSC_METER_VALUE, e, nullptr);
    }
    CheckCount(window, reported, count, static_cast<int>(meters.size()));
    SCTraceEnd();
}

extern "C" short ZRSCReadIOs(HWND window, VuvudPointRecord** entries, const char* host, int count, short kind,
                             short* reported) {
    const PointersSent sent;
    static const char* const kActions[5] = {"", "read_input", "read_relay", "read_sensor", "read_var_out"};
    auto c = IOCommand(entries, count, kind >= 1 && kind <= 4 ? kActions[kind] : "");
    if (!c) return 0;
    SCTraceStart(host);
    const int configured = reported && *reported == 0 ? ConfiguredIOCount(host, kind) : 0;
    if (!c->points.empty()) {
        auto r = Run<ulk::ReadIOValueResponse>(c.get(), host);
        if (!r) {
            Report(window, kServiceNoAnswer);
        } else {
            if (!r->values.empty()) WriteIOValues(window, entries, count, *r, true);
            CheckCount(window, reported, count, configured);
        }
    }
    return static_cast<short>(SCTraceEnd());
}

extern "C" short ZRSCReadMonitors(HWND window, VuvudPointRecord** entries, const char* host, int count,
                                  short* reported) {
    const PointersSent sent;
    SCTraceStart(host);
    Owned<ulk::ReadMonitorDetail> c{MakeCommand<ulk::ReadMonitorDetail>(ulk::ReadMonitorDetailType)};
    if (!c) return static_cast<short>(SCTraceEnd());
    c->action = "read_monitor_detail";
    // Consecutive entries of one network word are one monitor point.
    int groups = 0;
    bool first = true;
    int32_t word6 = 0;
    for (int i = 0; i < count; ++i) {
        const VuvudPointRecord* e = entries[i];
        if (!e) continue;
        if (first || e->lWord[6] != word6) {
            c->item = MonitorItemOf(*e);
            c->items.push_back(c->item);
            ++groups;
            word6 = e->lWord[6];
            first = false;
        }
    }
    auto r = RunFor<ulk::ReadMonitorDetailResponse>(c.get(), host, 3);
    if (!r) {
        Report(window, kServiceNoAnswer);
        return static_cast<short>(SCTraceEnd());
    }
    if (!r->records.empty()) {
        auto next = r->records.begin();
        const ulk::ReadMonitorDetail_Data* record = nullptr;
        bool noValues = false;
        first = true;
        for (int i = 0; i < count; ++i) {
            VuvudPointRecord* e = entries[i];
            if (!e) continue;
            if (first || e->lWord[6] != word6) {
                // A group after the last record keeps the last record.
                if (next != r->records.end()) {
                    record = *next++;
                    noValues = !record || record->status == 14;
                }
                word6 = e->lWord[6];
                first = false;
            }
            const bool have = !noValues && record && MonitorValueEnabled(*record, e->byMonKind);
            e->flValue = have ? MonitorValue(*record, e->byMonKind) : kNoValue;
            PostPointers(window, WM_ZRSC_MONITOR_VALUE, e, nullptr);
        }
    }
    if (reported && *reported == 0) CheckCount(window, reported, groups, ConfiguredMonitorCount(host));
    return static_cast<short>(SCTraceEnd());
}

extern "C" void ZRSCReadAlarmRelays(HWND window, VuvudPointRecord** entries, const char* host, int count,
                                    short* reported) {
    const PointersSent sent;
    ReadAlarmRelays(window, entries, host, count, true, reported);
}

extern "C" short ChangeAmpersandForDialog(const char* text, char* out) {
    if (!text || !out) return 0;
    const size_t n = std::strlen(text);
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        out[o++] = text[i];
        if (text[i] == '&') out[o++] = '&';
    }
    return static_cast<short>(n);
}

extern "C" int ReadMacAddressForSC(VNETCNF* row) {
    if (!row) return 0;
    Owned<ulk::ReadUnitsCommand> c{MakeCommand<ulk::ReadUnitsCommand>(ulk::ReadUnits)};
    if (!c) return 0;
    SetText(c->action, "read_units");
    const std::string host(row->ro_szNo, strnlen(row->ro_szNo, sizeof row->ro_szNo));
    auto r = Run<ulk::ReadUnitsResponse>(c.get(), host.c_str());
    if (!r) return 0;
    // Six pairs of hexadecimal digits, each followed by one separator.
    for (int i = 0; i < 6; ++i) {
        char pair[3] = {r->macAddr[3 * i], r->macAddr[3 * i + 1], 0};
        row->byMAC[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
    row->VersionInfo = r->software_type;
    return 1;
}
