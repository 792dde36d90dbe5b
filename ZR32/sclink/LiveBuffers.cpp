// The buffers of the live data: the last values each picture read from each
// unit, how old they may be, and how the picture program empties them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "LiveState.h"
#include "SqlText.h"
#include "UnitLink/UnitLink.h"
#include "ZR32.h"

namespace zr32::live {
namespace {

// ---- the shared flags ----
std::mutex g_flagLock;
std::condition_variable g_flagChanged;
bool g_flags[2] = {};

// ---- the buffers (filled on the collection thread, read and emptied on
// the window thread; the flags above keep them apart) ----
std::map<std::string, GenericSlot> g_generic;
std::map<std::string, MetersSlot> g_meters;
std::map<std::string, IOSlot> g_io;
std::map<std::string, MonitorSlot> g_monitor;
std::map<unsigned short, int64_t> g_times;

void Clear(GenericSlot& s) {
    for (GenericPointValue* v : s) delete v;
    s.clear();
}
void Clear(MetersSlot& s) {
    for (float* v : s) delete v;
    s.clear();
}
void Clear(IOSlot& s) {
    for (std::vector<float>* v : s) delete v;
    s.clear();
}
void Clear(MonitorSlot& s) {
    for (auto& [key, v] : s) delete v;
    s.clear();
}

template <typename Map>
void EraseAll(Map& map) {
    if (map.empty()) return;
    for (auto& [key, slot] : map) Clear(slot);
    map.clear();
}

// What a process still buffers when it ends (its picture program did not
// close the overview) is freed with the buffers.
struct EraseAtExit {
    ~EraseAtExit() {
        EraseAll(g_generic);
        EraseAll(g_meters);
        EraseAll(g_io);
        EraseAll(g_monitor);
    }
} g_eraseAtExit;

template <typename Map>
auto* Find(Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

bool MonitorReadBusy() { return ulk::UnitLink::GetMonitorDetailStopFlag() != 0; }

}  // namespace

void SetFlag(Flag flag, bool on) {
    {
        std::lock_guard<std::mutex> g(g_flagLock);
        g_flags[static_cast<int>(flag)] = on;
    }
    g_flagChanged.notify_all();
}

bool FlagSet(Flag flag) {
    std::lock_guard<std::mutex> g(g_flagLock);
    return g_flags[static_cast<int>(flag)];
}

void WaitClear(std::initializer_list<Flag> flags, bool (*extra)()) {
    std::unique_lock<std::mutex> g(g_flagLock);
    auto clear = [&] {
        for (Flag f : flags)
            if (g_flags[static_cast<int>(f)]) return false;
        return true;
    };
    for (;;) {
        g_flagChanged.wait(g, clear);
        if (!extra || !extra()) return;
        // A flag of the unit link: looked at again shortly.
        g_flagChanged.wait_for(g, std::chrono::milliseconds(20));
    }
}

std::string SlotKey(unsigned short picture, const char* host, int ioKind) {
    char key[50];
    if (ioKind)
        std::snprintf(key, sizeof key, "%d-%s-%d", picture, host ? host : "", ioKind);
    else
        std::snprintf(key, sizeof key, "%d-%s", picture, host ? host : "");
    return key;
}

void CreateSlot(Buffer buffer, unsigned short picture, const std::string& key) {
    switch (buffer) {
        case Buffer::Generic: g_generic.try_emplace(key); break;
        case Buffer::Meters: g_meters.try_emplace(key); break;
        case Buffer::IO: g_io.try_emplace(key); break;
        case Buffer::Monitor: g_monitor.try_emplace(key); break;
    }
    g_times.try_emplace(picture, static_cast<int64_t>(time(nullptr)));
}

void* Slot(Buffer buffer, const std::string& key) {
    switch (buffer) {
        case Buffer::Generic: return Find(g_generic, key);
        case Buffer::Meters: return Find(g_meters, key);
        case Buffer::IO: return Find(g_io, key);
        case Buffer::Monitor: return Find(g_monitor, key);
    }
    return nullptr;
}

bool SlotHasValues(Buffer buffer, const std::string& key) {
    switch (buffer) {
        case Buffer::Generic: { auto* s = Find(g_generic, key); return s && !s->empty(); }
        case Buffer::Meters: { auto* s = Find(g_meters, key); return s && !s->empty(); }
        case Buffer::IO: { auto* s = Find(g_io, key); return s && !s->empty(); }
        case Buffer::Monitor: { auto* s = Find(g_monitor, key); return s && !s->empty(); }
    }
    return false;
}

int FileGeneric(const std::string& key, const ulk::ReadValResponse* response) {
    GenericSlot* slot = Find(g_generic, key);
    if (!slot) return 2;
    Clear(*slot);
    if (!response) return 1;
    for (const ulk::ReadVal_Data& d : response->values) slot->push_back(new GenericPointValue{d.statcode, d.value});
    return 1;
}

int FileMeters(const std::string& key, const ulk::ReadMetersResponse* response) {
    MetersSlot* slot = Find(g_meters, key);
    if (!slot) return 2;
    Clear(*slot);
    if (!response) return 1;
    for (const ulk::ReadMeters_Data* m : response->meters)
        if (m) slot->push_back(new float(m->kwh));
    return 1;
}

int FileIO(const std::string& key, const ulk::ReadIOValueResponse* response) {
    IOSlot* slot = Find(g_io, key);
    if (!slot) return 2;
    Clear(*slot);
    if (!response) return 1;
    slot->push_back(new std::vector<float>(response->values.begin(), response->values.end()));
    return 1;
}

int FileMonitor(const std::string& key, std::vector<std::pair<std::string, MonitorPointValue*>>& entries) {
    MonitorSlot* slot = Find(g_monitor, key);
    if (!slot) {
        for (auto& [k, v] : entries) delete v;
        entries.clear();
        return 2;
    }
    Clear(*slot);
    for (auto& [k, v] : entries) {
        auto [it, added] = slot->emplace(k, v);
        if (!added) {
            // The same address twice in one read: the later record holds.
            delete it->second;
            it->second = v;
        }
    }
    entries.clear();
    return 1;
}

const GenericSlot* GenericSlotOf(unsigned short picture, const std::string& host) {
    return Find(g_generic, SlotKey(picture, host.c_str()));
}
const MetersSlot* MetersSlotOf(unsigned short picture, const std::string& host) {
    return Find(g_meters, SlotKey(picture, host.c_str()));
}
const IOSlot* IOSlotOf(unsigned short picture, const std::string& host, int ioKind) {
    return Find(g_io, SlotKey(picture, host.c_str(), ioKind));
}
const MonitorSlot* MonitorSlotOf(unsigned short picture, const std::string& host) {
    return Find(g_monitor, SlotKey(picture, host.c_str()));
}
void SetBufferTime(unsigned short picture, int64_t t) { g_times[picture] = t; }

}  // namespace zr32::live

using namespace zr32::live;

extern "C" void Erase_MMonPointRespBuffer_On_Close_Of_Vuvud_Overview(void) {
    WaitClear({Flag::PassRunning, Flag::DataOnDisplay}, MonitorReadBusy);
    EraseAll(g_monitor);
}

extern "C" void Erase_MVuvudGenericBuffer_On_Close_Of_Vuvud_Overview(void) {
    WaitClear({Flag::PassRunning, Flag::DataOnDisplay});
    EraseAll(g_generic);
}

extern "C" void Erase_MVuvudIOBuffer_On_Close_Of_Vuvud_Overview(void) {
    WaitClear({Flag::PassRunning});
    EraseAll(g_io);
}

extern "C" void Erase_MVuvudMetersBuffer_On_Close_Of_Vuvud_Overview(void) {
    WaitClear({Flag::PassRunning});
    EraseAll(g_meters);
}

extern "C" void Erase_MVuvudRespBufferTime_On_Close_Of_Vuvud_Overview(void) { g_times.clear(); }

extern "C" short Save_New_Buffer_Time(short picture) {
    auto it = g_times.find(static_cast<unsigned short>(picture));
    if (it == g_times.end()) return 2;
    it->second = static_cast<int64_t>(time(nullptr));
    return 1;
}

extern "C" bool Is_Buffer_Period_Within_Valid_Range(short picture) {
    const int period = static_cast<int>(GetPrivateProfileInt("Vuvud", "BufferPeriod", 10, TeskIniFile()));
    if (period > 15 || period <= 0) return false;
    auto it = g_times.find(static_cast<unsigned short>(picture));
    if (it == g_times.end()) return false;
    const int64_t age = static_cast<int64_t>(time(nullptr)) - it->second;
    return age < static_cast<int64_t>(period) * 60;
}

extern "C" int Set_Is_Vuvud_Data_On_Display(int flag) {
    SetFlag(Flag::DataOnDisplay, flag != 0);
    return flag;
}

extern "C" int ReplaceEscapeCharacters(char* text, unsigned limit) {
    if (!text) return 0;
    const size_t length = std::strlen(text);
    if (length == 0) return 0;
    // The raw text is cut first, to as many characters as fit limit + 1
    // once escaped, so the result never ends in half an escape.
    auto escapedWidth = [](unsigned char c) {
        return c == 0 || c == '\n' || c == '\r' || c == 26 || c == '"' || c == '\'' || c == '\\' ? 2u : 1u;
    };
    size_t take = 0, width = 0;
    while (take < length && width + escapedWidth(static_cast<unsigned char>(text[take])) <= limit + 1u)
        width += escapedWidth(static_cast<unsigned char>(text[take++]));
    const std::string escaped = zrsql::EscapeText(std::string_view(text, take));
    std::memcpy(text, escaped.c_str(), escaped.size() + 1);
    return 0;
}
