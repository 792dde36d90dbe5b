// Live data of plant pictures: the picture's points grouped into one read
// per unit, kept between calls, read live or replayed from the buffers, and
// the results posted to the picture's window.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LiveState.h"
#include "SCCommands.h"
#include "SCLiveData.h"

namespace zr32::live {
namespace {

using zr32::sclink::MakeCommand;
using zr32::sclink::MonitorKindOf;
using zr32::sclink::PostHalves;
using zr32::sclink::PostPointers;
using zr32::sclink::SetText;

std::atomic<bool> g_collectionOn{false};
std::atomic<bool> g_stopping{false};
std::atomic<HWND> g_target{nullptr};
std::atomic<short> g_state{1};
bool g_mappingUnpublished = true;
HANDLE g_mapping = nullptr;

// The request lists, kept between calls.
std::vector<ulk::ReadValCommand*> g_generic;
std::vector<ulk::ReadMetersCommand*> g_meters;
std::vector<ulk::ReadIOValueCommand*> g_io[4];  // relays, sensors, inputs, outputs
std::vector<ulk::ReadMonitorDetail*> g_monDisplay, g_monRequest;

constexpr const char* kMapping = "VUVUD_COLL_STATE";

// I/O kinds: the buffer's kind number and the action of the read.
struct IOKind {
    int number;
    const char* action;
};
constexpr IOKind kIOKinds[4] = {{1, "read_relay"}, {2, "read_sensor"}, {3, "read_input"}, {4, "read_var_out"}};

template <typename T>
void Release(std::vector<T*>& list) {
    if (list.empty()) return;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!*it) continue;
        if constexpr (requires(T t) { t.points; }) (*it)->points.clear();
        if constexpr (requires(T t) { t.meters; }) (*it)->meters.clear();
        if constexpr (requires(T t) { t.items; }) (*it)->items.clear();
        delete *it;
        *it = nullptr;
    }
    list.clear();
}

// The request lists of a process that ends without stopping its collection
// are freed with the lists.
struct ReleaseAtExit {
    ~ReleaseAtExit() {
        Release(g_generic);
        Release(g_meters);
        for (auto& l : g_io) Release(l);
        Release(g_monDisplay);
        Release(g_monRequest);
    }
} g_releaseAtExit;

size_t ItemCount(const std::vector<ulk::ReadValCommand*>& l) {
    size_t n = 0;
    for (auto* c : l) n += c->points.size();
    return n;
}
size_t ItemCount(const std::vector<ulk::ReadMetersCommand*>& l) {
    size_t n = 0;
    for (auto* c : l) n += c->meters.size();
    return n;
}
size_t ItemCount(const std::vector<ulk::ReadIOValueCommand*>& l) {
    size_t n = 0;
    for (auto* c : l) n += c->points.size();
    return n;
}
size_t ItemCount(const std::vector<ulk::ReadMonitorDetail*>& l) {
    size_t n = 0;
    for (auto* c : l) n += c->items.size();
    return n;
}

bool Included(const VuvudPointRecord& p, const VuvudUnitMap& units) {
    auto it = units.find(std::string(p.szHost, strnlen(p.szHost, sizeof p.szHost)));
    return it != units.end() && it->second.state == kVuvudUnitReachable;
}

std::string HostOf(const char* host, size_t width) { return std::string(host, strnlen(host, width)); }

// How one kind of read fills its commands and its buffer.
struct GenericKind {
    using Command = ulk::ReadValCommand;
    using Response = ulk::ReadValResponse;
    static constexpr Buffer kBuffer = Buffer::Generic;
    static constexpr ulk::CommandType kType = ulk::ReadVal;
    static constexpr UINT kLive = WM_VUVUD_GENERIC_LIVE, kBuffered = WM_VUVUD_GENERIC_BUFFERED;
    static void Start(Command* c, const VuvudPointRecord&) {
        SetText(c->action, "read_val");
        c->num_only = 1;
    }
    static void Add(Command* c, const VuvudPointRecord& p) {
        ReadValPoint& v = c->point;
        v = ReadValPoint{};
        v.nodetype = p.lWord[0];
        v.node = p.lWord[1];
        v.cid = p.lWord[2];
        v.vid = p.lWord[3];
        v.user_word = p.lWord[4];
        v.format = p.lWord[5];
        v.net_word = p.lWord[6];
        std::memcpy(v.host, p.szHost, sizeof v.host);
        v.host[sizeof v.host - 1] = 0;
        c->points.push_back(v);
    }
    static std::string Host(const Command* c) {
        return c->points.empty() ? std::string() : HostOf(c->points.front().host, sizeof c->points.front().host);
    }
    static bool HasValues(const Response* r) { return r && !r->values.empty(); }
    static int File(const std::string& key, const Response* r) { return FileGeneric(key, r); }
    static const void* Buffered(void* slot) { return slot; }
};

struct MetersKind {
    using Command = ulk::ReadMetersCommand;
    using Response = ulk::ReadMetersResponse;
    static constexpr Buffer kBuffer = Buffer::Meters;
    static constexpr ulk::CommandType kType = ulk::ReadMeters;
    static constexpr UINT kLive = WM_VUVUD_METERS_LIVE, kBuffered = WM_VUVUD_METERS_BUFFERED;
    static void Start(Command* c, const VuvudPointRecord& p) {
        c->action = "read_meters";
        std::memcpy(c->host, p.szHost, sizeof c->host);
        c->host[sizeof c->host - 1] = 0;
    }
    static void Add(Command* c, const VuvudPointRecord& p) {
        c->meter = MeterPoint{{p.lWord[2], p.lWord[2], p.lWord[2], p.lWord[6]}};
        c->meters.push_back(c->meter);
    }
    static std::string Host(const Command* c) { return HostOf(c->host, sizeof c->host); }
    static bool HasValues(const Response* r) { return r && !r->meters.empty(); }
    static int File(const std::string& key, const Response* r) { return FileMeters(key, r); }
    static const void* Buffered(void* slot) { return slot; }
};

struct IOKindRead {
    using Command = ulk::ReadIOValueCommand;
    using Response = ulk::ReadIOValueResponse;
    static constexpr Buffer kBuffer = Buffer::IO;
    static constexpr ulk::CommandType kType = ulk::ReadIOValue;
    static constexpr UINT kLive = WM_VUVUD_IO_LIVE, kBuffered = WM_VUVUD_IO_BUFFERED;
    static void Add(Command* c, const VuvudPointRecord& p) {
        c->point = IOPoint{};
        c->point.node = p.lWord[1];
        c->point.mod = p.lWord[2];
        c->point.point = p.lWord[3];
        c->point.net_word = p.lWord[6];
        c->point.kind_word = p.lWord[0];
        c->points.push_back(c->point);
    }
    static std::string Host(const Command* c) { return HostOf(c->host, sizeof c->host); }
    static bool HasValues(const Response* r) { return r && !r->values.empty(); }
    static int File(const std::string& key, const Response* r) { return FileIO(key, r); }
    // The first value list stored in the slot.
    static const void* Buffered(void* slot) { return static_cast<IOSlot*>(slot)->front(); }
};

// One collection call for generic values, meters or one I/O kind.
template <typename K>
void Collect(std::vector<typename K::Command*>& list, HWND window, VuvudPointList& points, VuvudUnitMap& units,
             int picture, int buffered, int ioKind = 0, const char* ioAction = nullptr) {
    using Command = typename K::Command;
    SetTargetWindow(window);
    g_state = 1;
    if (points.empty() || units.empty()) return;
    const auto pic = static_cast<unsigned short>(picture & 0xFFFF);
    if (!g_stopping) {
        // The list is built again when the number of points changed.
        const size_t count = ItemCount(list);
        if (count != points.size()) {
            if (count > 0) Release(list);
            list.clear();
            Command* open = nullptr;
            bool first = true;
            int32_t key = 0;
            auto close = [&] {
                if (!open) return;
                list.push_back(open);
                CreateSlot(K::kBuffer, pic, SlotKey(pic, K::Host(open).c_str(), ioKind));
                open = nullptr;
            };
            for (const VuvudPointRecord& p : points) {
                if (!Included(p, units)) continue;
                if (first || p.lWord[7] != key) {
                    close();
                    open = MakeCommand<Command>(K::kType);
                    if (open) {
                        if constexpr (requires { K::Start(open, p); }) {
                            K::Start(open, p);
                        } else {
                            SetText(open->action, ioAction);
                            std::memcpy(open->host, p.szHost, sizeof open->host);
                            open->host[sizeof open->host - 1] = 0;
                        }
                    }
                    key = p.lWord[7];
                    first = false;
                }
                // Without a command the run's points are left out until
                // the list is built again.
                if (open) K::Add(open, p);
            }
            close();
        }
        if (!list.empty()) {
            SetFlag(Flag::PassRunning, true);
            if (buffered & 0xFF) {
                for (Command* c : list) {
                    if (!g_collectionOn) break;
                    const std::string slotKey = SlotKey(pic, K::Host(c).c_str(), ioKind);
                    if (SlotHasValues(K::kBuffer, slotKey))
                        PostPointers(window, K::kBuffered, c, K::Buffered(Slot(K::kBuffer, slotKey)));
                }
                if constexpr (K::kBuffer == Buffer::Generic) {
                    SetFlag(Flag::PassRunning, false);
                    PostMessage(window, WM_VUVUD_PASS_END, 0, 0);
                } else {
                    PostMessage(window, WM_VUVUD_PASS_END, 0, 0);
                    SetFlag(Flag::PassRunning, false);
                }
            } else {
                for (Command* c : list) {
                    if (!g_collectionOn) break;
                    const std::string host = K::Host(c);
                    auto response = zr32::sclink::RunFor<typename K::Response>(c, host.c_str(), 1);
                    K::File(SlotKey(pic, host.c_str(), ioKind), response.get());
                    if (K::HasValues(response.get()) && g_collectionOn)
                        PostPointers(window, K::kLive, c, response.release());
                }
                PostMessage(window, WM_VUVUD_PASS_END, 0, 0);
                SetFlag(Flag::PassRunning, false);
            }
        }
    }
    PostHalves(window, WM_SVC_ANSWER, 0, 0x8000, kVuvudCallEnd);
}

std::string AddressKey(const MonitorItem& item) {
    char key[64];
    std::snprintf(key, sizeof key, "%d-%d-%d-%d", item.nodetype, item.node, item.mod, item.point);
    return key;
}

MonitorPointValue* ValueOf(const ulk::ReadMonitorDetail_Data& d) {
    auto* v = new MonitorPointValue{};
    v->status = static_cast<int16_t>(d.status);
    v->almhi_dur = d.almhi_dur;
    v->almlo_dur = d.almlo_dur;
    v->def_alm_cond = d.def_alm_cond;
    v->def_alm_dur = d.def_alm_dur;
    v->defrost_delay = d.defrost_delay;
    v->dig_alm_cond = d.dig_alm_cond;
    v->dig_alm_dur = d.dig_alm_dur;
    v->clean_delay = d.clean_delay;
    v->inhibit = d.inhibit;
    v->temp_alm_state = d.temp_alm_state;
    v->def_alm_state = d.def_alm_state;
    v->dig_alm_state = d.dig_alm_state;
    v->almhi_limit = d.almhi_limit;
    v->almlo_limit = d.almlo_limit;
    return v;
}

ulk::ReadMonitorDetail* NewMonitorCommand(const VuvudPointRecord& p) {
    auto* c = MakeCommand<ulk::ReadMonitorDetail>(ulk::ReadMonitorDetailType);
    if (!c) return nullptr;
    c->action = "read_monitor_detail";
    std::memcpy(c->host, p.szHost, sizeof c->host);
    c->host[sizeof c->host - 1] = 0;
    return c;
}

void RebuildMonitors(VuvudPointList& points, VuvudUnitMap& units, unsigned short pic) {
    if (ItemCount(g_monDisplay) > 0) Release(g_monDisplay);
    if (ItemCount(g_monRequest) > 0) Release(g_monRequest);
    g_monDisplay.clear();
    g_monRequest.clear();
    ulk::ReadMonitorDetail *display = nullptr, *request = nullptr;
    // Addresses already asked for. It belongs to one unit's run: the same
    // address on another unit is another point and is read there too.
    std::set<std::string> asked;
    bool first = true;
    int32_t key = 0;
    auto close = [&] {
        if (display && request) {
            g_monDisplay.push_back(display);
            g_monRequest.push_back(request);
            CreateSlot(Buffer::Monitor, pic, SlotKey(pic, HostOf(request->host, sizeof request->host).c_str()));
        } else {
            delete display;
            delete request;
        }
        display = request = nullptr;
    };
    for (const VuvudPointRecord& p : points) {
        if (!Included(p, units)) continue;
        if (first || p.lWord[7] != key) {
            close();
            display = NewMonitorCommand(p);
            request = NewMonitorCommand(p);
            asked.clear();
            key = p.lWord[7];
            first = false;
        }
        if (!display || !request) continue;
        const zr32::sclink::MonitorKind& kind = MonitorKindOf(p.byMonKind);
        MonitorItem& item = display->item;
        item = MonitorItem{};
        item.nodetype = kind.nodeType;
        item.kind = p.byMonKind;
        item.node = p.lWord[1] - kind.offset;
        item.mod = p.lWord[2] - kind.offset;
        item.point = p.lWord[3] - kind.offset;
        item.network = p.lWord[6];
        std::memcpy(item.host, p.szHost, sizeof item.host);
        item.host[sizeof item.host - 1] = 0;
        display->items.push_back(item);
        if (asked.insert(AddressKey(item)).second) {
            request->item = item;
            request->items.push_back(item);
        }
    }
    if (display && !display->items.empty())
        close();
    else {
        delete display;
        delete request;
    }
}

void CollectMonitors(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered) {
    SetTargetWindow(window);
    g_state = 1;
    if (points.empty() || units.empty() || g_stopping) return;
    const auto pic = static_cast<unsigned short>(picture & 0xFFFF);
    if (ItemCount(g_monDisplay) != points.size()) RebuildMonitors(points, units, pic);
    if (!g_monDisplay.empty() && !g_monRequest.empty()) {
        if (buffered & 0xFF) {
            SetFlag(Flag::PassRunning, true);
            for (ulk::ReadMonitorDetail* d : g_monDisplay) {
                if (!g_collectionOn) break;
                const std::string slotKey = SlotKey(pic, HostOf(d->host, sizeof d->host).c_str());
                if (SlotHasValues(Buffer::Monitor, slotKey))
                    PostPointers(window, WM_VUVUD_MONITOR_BUFFERED, d, Slot(Buffer::Monitor, slotKey));
            }
            PostMessage(window, WM_VUVUD_PASS_END, 0, 0);
            SetFlag(Flag::PassRunning, false);
        } else {
            for (size_t k = 0; k < g_monRequest.size(); ++k) {
                if (!g_collectionOn) break;
                if (ulk::UnitLink::Get_m_nLiveDataInAbort()) break;
                SetFlag(Flag::PassRunning, true);
                if (!g_monDisplay.empty() && !g_monRequest.empty()) {
                    ulk::ReadMonitorDetail* request = g_monRequest[k];
                    const std::string host = zr32::sclink::HostText(request->host);
                    auto response = zr32::sclink::RunFor<ulk::ReadMonitorDetailResponse>(request, host.c_str(), 1);
                    std::vector<std::pair<std::string, MonitorPointValue*>> entries;
                    if (response) {
                        auto item = request->items.begin();
                        for (const ulk::ReadMonitorDetail_Data* d : response->records) {
                            if (item == request->items.end()) break;
                            if (d) entries.emplace_back(AddressKey(*item), ValueOf(*d));
                            ++item;
                        }
                    }
                    response.reset();
                    const std::string slotKey = SlotKey(pic, host.c_str());
                    FileMonitor(slotKey, entries);
                    if (void* slot = Slot(Buffer::Monitor, slotKey); slot && g_collectionOn)
                        PostPointers(window, WM_VUVUD_MONITOR_LIVE, g_monDisplay[k], slot);
                }
                SetFlag(Flag::PassRunning, false);
            }
        }
    }
    PostMessage(window, WM_VUVUD_PASS_END, 0, 0);
}

template <size_t I>
void CollectIO(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered) {
    Collect<IOKindRead>(g_io[I], window, points, units, picture, buffered, kIOKinds[I].number, kIOKinds[I].action);
}

}  // namespace

void SetTargetWindow(HWND window) { g_target = window; }
HWND TargetWindow() { return g_target; }
short CollectionState() { return g_state; }

}  // namespace zr32::live

using namespace zr32::live;

extern "C" void StartVuvudDataCollection(void) { g_collectionOn = true; }

extern "C" LRESULT StopVuvudDataCollection(HWND window) {
    ulk::UnitLink::Abort_Monitor_Live_Data(1);
    g_stopping = true;
    PostMessage(window, WM_VUVUD_STOPPING, 1, 0);
    WaitClear({Flag::PassRunning, Flag::DataOnDisplay});
    g_collectionOn = false;
    auto release = [](auto& list) {
        WaitClear({Flag::PassRunning, Flag::DataOnDisplay});
        Release(list);
    };
    release(g_meters);
    for (auto& l : g_io) release(l);
    release(g_generic);
    // A monitor read may still be on its page.
    WaitClear({Flag::PassRunning, Flag::DataOnDisplay}, [] { return ulk::UnitLink::GetMonitorDetailStopFlag() != 0; });
    Release(g_monDisplay);
    Release(g_monRequest);
    ulk::UnitLink::Abort_Monitor_Live_Data(0);
    const BOOL posted = PostMessage(window, WM_VUVUD_STOPPING, 0, 0);
    g_stopping = false;
    return posted;
}

extern "C" void SetupPlant_ConnectGeneric(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    Collect<GenericKind>(g_generic, w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectMeters(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    Collect<MetersKind>(g_meters, w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectRelays(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    CollectIO<0>(w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectSensors(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    CollectIO<1>(w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectInputs(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    CollectIO<2>(w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectOutputs(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    CollectIO<3>(w, p, u, picture, buffered);
}
extern "C" void SetupPlant_ConnectMonitors(HWND w, VuvudPointList& p, VuvudUnitMap& u, int picture, int buffered) {
    CollectMonitors(w, p, u, picture, buffered);
}

extern "C" int SCVuvudConnection(HWND, char* host) {
    std::string h = zr32::sclink::HostText(host);
    return static_cast<int>(zr32::sclink::CommandUnitLink().Connect(h.data(), Transport::CONN_VUVUD));
}

extern "C" int SCVerErizoConnection(HWND, char* host) {
    std::string h = zr32::sclink::HostText(host);
    return zr32::sclink::CommandUnitLink().Connect(h.data(), Transport::CONN_VUVUD) == 0 ? 1 : 0;
}

extern "C" int DeleteHTTPConnectionInstances(void) {
    return zr32::sclink::CommandUnitLink().DeleteIPConnectionInstances();
}

extern "C" short SetVuvudDataCollectionState(short state) {
    g_state = state;
    return state;
}

namespace {
void WriteState(HANDLE mapping, short state) {
    if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4)) {
        std::memcpy(view, &state, sizeof state);
        UnmapViewOfFile(view);
    }
}
}  // namespace

extern "C" short SaveVuvudCollectionStateInMemory(short state) {
    if (!g_mappingUnpublished) return 1;
    g_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kMapping);
    if (g_mapping) WriteState(g_mapping, state);
    g_state = state;
    g_mappingUnpublished = false;
    return 0;
}

extern "C" short ReadVuvudCollectionStateFromMemory(void) {
    if (g_mappingUnpublished) return 0;
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, kMapping);
    if (!mapping) return 0;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4)) {
        short state = 0;
        std::memcpy(&state, view, sizeof state);
        g_state = state;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return 1;
}

extern "C" short ResetVuvudCollectionStateInMemory(short state) {
    g_state = state;
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kMapping);
    if (!mapping) return 0;
    WriteState(mapping, state);
    CloseHandle(mapping);
    return 1;
}
