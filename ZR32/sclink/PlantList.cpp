// The plant list of a system-manager unit: every section read in turn into
// one list of entries, stopped by the view's buttons; and the small probes
// of the automatic program server and the log collectors.
//
// The reads hand the caller's records to its window by pointer; the caller's
// refresh thread fills the same records again at its next pass and frees
// them when the view closes, so the window reads each before the read goes
// on (the messages are sent, see PointersSent).
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "../core/CodePage.h"
#include "ServiceReads.h"
#include "ZR32Internal.h"

namespace {

using namespace zr32::service;
using namespace zr32::sclink;

std::atomic<int> g_serviceButton{0}, g_dialogButton{0}, g_closeButton{0}, g_liveData{0};

bool AnyButton() { return g_serviceButton || g_dialogButton || g_closeButton; }

}  // namespace

extern "C" int ZRSCReadIOsForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count,
                                       const char* action) {
    const PointersSent sent;
    auto c = IOCommand(entries, count, action);
    if (!c) return 1;
    if (c->points.empty()) return 0;
    auto r = Run<ulk::ReadIOValueResponse>(c.get(), host);
    if (!r) {
        Report(window, kServiceNoAnswer);
        return 1;
    }
    WriteIOValues(window, entries, count, *r, false);
    return 0;
}

extern "C" int ZRSCServiceForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count) {
    const PointersSent sent;
    auto c = ValueCommand(entries, count);
    if (!c) return 1;
    auto r = Run<ulk::ReadValResponse>(c.get(), host);
    if (!r) {
        Report(window, kServiceNoAnswer);
        return 1;
    }
    if (r->values.empty()) return 0;
    int k = 0;
    for (const ulk::ReadVal_Data& d : r->values) {
        if (k >= count) break;
        if (VuvudPointRecord* e = entries[k]) {
            if (d.statcode != 1) e->flValue = d.value;
            e->lStatus = d.statcode;
        }
        ++k;
    }
    PostPointers(window, WM_ZRSC_SERVICE_VALUES, entries, nullptr);
    return 0;
}

extern "C" int ZRSCReadMetersForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count) {
    const PointersSent sent;
    Owned<ulk::ReadMetersCommand> c{MakeCommand<ulk::ReadMetersCommand>(ulk::ReadMeters)};
    if (!c) return 1;
    c->action = "read_meters";
    auto r = Run<ulk::ReadMetersResponse>(c.get(), host);
    if (!r) {
        Report(window, kServiceNoAnswer);
        return 1;
    }
    std::vector<const ulk::ReadMeters_Data*> meters(r->meters.begin(), r->meters.end());
    for (int i = 0; i < count; ++i) {
        VuvudPointRecord* e = entries[i];
        if (!e) continue;
        const int64_t index = static_cast<int64_t>(e->lWord[2]) - 1000;
        if (index < 0 || index >= static_cast<int64_t>(meters.size()) || !meters[index]) continue;
        e->flValue = meters[index]->kwh;
        PostPointers(window, WM_ZRSC_METER_VALUE, e, nullptr);
    }
    return 0;
}

extern "C" int ZRSCReadMonitorsForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count) {
    const PointersSent sent;
    Owned<ulk::ReadMonitorDetail> c{MakeCommand<ulk::ReadMonitorDetail>(ulk::ReadMonitorDetailType)};
    if (!c) return 1;
    c->action = "read_monitor_detail";
    SetText(c->host, HostText(host).c_str());
    for (int i = 0; i < count; ++i)
        if (entries[i]) {
            c->item = MonitorItemOf(*entries[i]);
            c->items.push_back(c->item);
        }
    int result = 0;
    if (!c->items.empty() && host && *host) {
        auto r = RunFor<ulk::ReadMonitorDetailResponse>(c.get(), host, 3);
        if (!r) {
            Report(window, kServiceNoAnswer);
            result = 1;
        } else {
            // Record h belongs to the h-th present entry.
            auto record = r->records.begin();
            for (int i = 0; i < count && record != r->records.end(); ++i) {
                VuvudPointRecord* e = entries[i];
                if (!e) continue;
                const ulk::ReadMonitorDetail_Data* d = *record++;
                if (!d) continue;
                if (d->status == 14)
                    e->flValue = kNoValue;
                else if (MonitorValueEnabled(*d, e->byMonKind))
                    e->flValue = MonitorValue(*d, e->byMonKind);
            }
        }
    }
    PostPointers(window, WM_ZRSC_MONITOR_VALUE, entries, nullptr);
    return result;
}

extern "C" int ZRSCReadAlarmRelaysForPlantList(HWND window, VuvudPointRecord** entries, const char* host,
                                               int count) {
    const PointersSent sent;
    return ReadAlarmRelays(window, entries, host, count, false, nullptr);
}

extern "C" int ZrscViewPlantList(HWND window, VuvudPointRecord** entries, const char* host, int,
                                 const PlantListCounts* counts) {
    g_liveData = 1;
    if (counts && entries) {
        // The sections in the order of the entry array.
        enum Read { IOs, Monitors, Meters, AlarmRelays, Service };
        struct Section {
            int32_t count;
            Read read;
            const char* action;
        };
        const Section sections[] = {
            {counts->inputs, IOs, "read_input"},   {counts->relays, IOs, "read_relay"},
            {counts->sensors, IOs, "read_sensor"}, {counts->outputs, IOs, "read_var_out"},
            {counts->monitors, Monitors, nullptr}, {counts->meters, Meters, nullptr},
            {counts->alarmRelays, AlarmRelays, nullptr}, {counts->service, Service, nullptr},
        };
        int position = 0, failed = 0;
        for (const Section& s : sections) {
            if (s.count == 0) continue;
            if (failed || AnyButton()) break;
            VuvudPointRecord** part = entries + position;
            switch (s.read) {
                case IOs: failed = ZRSCReadIOsForPlantList(window, part, host, s.count, s.action); break;
                case Monitors: failed = ZRSCReadMonitorsForPlantList(window, part, host, s.count); break;
                case Meters: failed = ZRSCReadMetersForPlantList(window, part, host, s.count); break;
                case AlarmRelays: failed = ZRSCReadAlarmRelaysForPlantList(window, part, host, s.count); break;
                case Service: failed = ZRSCServiceForPlantList(window, part, host, s.count); break;
            }
            position += s.count;
        }
    }
    g_liveData = 0;
    if (g_closeButton == 1) return static_cast<int>(SendMessage(window, WM_COMMAND, 2, 0));
    return g_closeButton;
}

extern "C" int Set_PlantListServiceButtonPressed(int value) { return g_serviceButton = value; }
extern "C" int Set_PlantListDialogButtonPressed(int value) { return g_dialogButton = value; }
extern "C" int Set_PlantListCloseButtonPressed(int value) { return g_closeButton = value; }
extern "C" int Set_PlantLiveDataCollectionIsOn(int value) { return g_liveData = value; }
extern "C" int Get_PlantListServiceButtonPressed(void) { return g_serviceButton; }
extern "C" int Get_PlantListDialogButtonPressed(void) { return g_dialogButton; }
extern "C" int Get_PlantListCloseButtonPressed(void) { return g_closeButton; }
extern "C" int Get_PlantLiveDataCollectionIsOn(void) { return g_liveData; }

extern "C" void ConnectZRSC(HWND window, char* host) {
    std::string h = HostText(host);
    CommandUnitLink().Connect(h.data(), Transport::CONN_RESPONSE);
    PostMessage(window, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window),
                static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(0x8000, 118))));
}

extern "C" void checkConnection(HWND window, char* host) {
    SCTraceStart(host);
    SCTraceEnd();
    std::string h = HostText(host);
    const bool answered = CommandUnitLink().Connect(h.data(), Transport::CONN_VUVUD) == 0;
    PostMessage(window, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window),
                static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(answered ? 0x8000 : 0, 2060))));
}

extern "C" int UnicodeToAnsi(const WCHAR* text, char* out) {
    if (!out) return 0;
    if (!text) {
        std::memset(out, 0, 4);
        return 0;
    }
    size_t i = 0;
    for (; text[i]; ++i) out[i] = static_cast<char>(zr32::WideToAnsi(static_cast<char16_t>(text[i])));
    out[i] = 0;
    return 1;
}
