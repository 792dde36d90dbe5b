// The identity list of second-generation units: unit name, site name and
// hardware address, learnt from their connect telegrams, kept in memory for
// the life of the process and looked up by site name.
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "SCLink.h"
#include "Trace.h"

namespace {

std::vector<std::unique_ptr<LidRecord>> g_list;
std::atomic<bool> g_inProgress{false};
CRITICAL_SECTION g_lock;
std::atomic<bool> g_lockInUse{false};

// The 16-bit units of a name field up to the first 16-bit zero.
size_t WideLength(const uint8_t* field, size_t size) {
    size_t n = 0;
    while (n + 1 < size && (field[n] | field[n + 1]) != 0) n += 2;
    return n;
}

bool SameName(const uint8_t* a, const uint8_t* b, size_t size) {
    const size_t n = WideLength(a, size);
    return n == WideLength(b, size) && std::memcmp(a, b, n) == 0;
}

void CopyName(uint8_t* dest, const uint8_t* src, size_t size) {
    std::memset(dest, 0, size);
    std::memcpy(dest, src, WideLength(src, size));
}

void Step(const char* text) { ZRTrace("Inside CheckAndAddLIDRecords:- %s \n", text); }

}  // namespace

extern "C" int CheckAndAddLIDRecords(LidRecord record, LidRecord* out, int getRecord) {
    Step("Start function");
    const bool locked = g_lockInUse.load();
    if (locked) {
        Step("EnterCriticalSection");
        EnterCriticalSection(&g_lock);
    }
    bool expected = false;
    while (!g_inProgress.compare_exchange_weak(expected, true)) {
        expected = false;
        std::this_thread::yield();
    }

    auto copy = std::make_unique<LidRecord>();
    if (!getRecord) std::memcpy(copy->byMAC, record.byMAC, sizeof copy->byMAC);
    copy->uConnectValue = record.uConnectValue;
    CopyName(copy->szUnitName, record.szUnitName, sizeof copy->szUnitName);
    CopyName(copy->szSiteName, record.szSiteName, sizeof copy->szSiteName);
    Step("Copied the record");

    const LidRecord* found = nullptr;
    for (const auto& entry : g_list) {
        if (SameName(entry->szSiteName, copy->szSiteName, sizeof copy->szSiteName)) {
            found = entry.get();
            break;
        }
    }
    if (found && getRecord && out) {
        Step("Found the site name");
        std::memcpy(out->byMAC, found->byMAC, sizeof out->byMAC);
        out->uConnectValue = found->uConnectValue;
        CopyName(out->szUnitName, found->szUnitName, sizeof out->szUnitName);
        CopyName(out->szSiteName, found->szSiteName, sizeof out->szSiteName);
    } else if (!found && !getRecord) {
        Step("Added the record");
        g_list.push_back(std::move(copy));
    }

    g_inProgress.store(false);
    if (locked) {
        Step("LeaveCriticalSection");
        LeaveCriticalSection(&g_lock);
    }
    Step("return");
    return found ? 1 : 0;
}

extern "C" void HandleCriticalSectionsForAlarms(int create) {
    if (create) {
        if (g_lockInUse.load()) return;
        InitializeCriticalSection(&g_lock);
        g_lockInUse.store(true);
        ZRTrace("Inside HandleCriticalSectionsForAlarms:- InitializeCriticalSection \n");
    } else {
        if (!g_lockInUse.load()) return;
        ZRTrace("Inside HandleCriticalSectionsForAlarms:- DeleteCriticalSection \n");
        g_lockInUse.store(false);
        DeleteCriticalSection(&g_lock);
    }
}
