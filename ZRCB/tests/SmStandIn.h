// Helpers of the tests against the system-manager stand-in.
#pragma once

#include <string>

#include "LogCollection.h"
#include "zrtest/unit_peer.h"

namespace zrcbtest {

// How many requests of an action the stand-in got.
inline size_t PeerRequests(const zrtest::UnitPeer& peer, const char* action) {
    size_t n = 0;
    for (const std::string& r : peer.requests()) n += r.find(action) != std::string::npos;
    return n;
}

// Whether nobody holds the shared unit-traffic mutex.
inline bool TrafficMutexFree() {
    HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
    const DWORD got = WaitForSingleObject(m, 0);
    if (got == WAIT_OBJECT_0) ReleaseMutex(m);
    CloseHandle(m);
    return got == WAIT_OBJECT_0;
}

}  // namespace zrcbtest
