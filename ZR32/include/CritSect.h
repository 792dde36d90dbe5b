// The library's critical section and its scoped lock.
#pragma once

#include <windows.h>

class CCritSect {
public:
    CCritSect() { InitializeCriticalSection(&cs_); }
    ~CCritSect() { DeleteCriticalSection(&cs_); }
    CCritSect(const CCritSect&) = delete;
    CCritSect& operator=(const CCritSect&) = delete;

    CCritSect& Get() { return *this; }
    void Enter() { EnterCriticalSection(&cs_); }
    void Leave() { LeaveCriticalSection(&cs_); }

private:
    CRITICAL_SECTION cs_;
};

// Enters the critical section for its lifetime; re-entrant for the holding thread.
class CCritSectLock {
public:
    explicit CCritSectLock(CCritSect& cs) : cs_(cs) { cs_.Enter(); }
    ~CCritSectLock() { cs_.Leave(); }
    CCritSectLock(const CCritSectLock&) = delete;
    CCritSectLock& operator=(const CCritSectLock&) = delete;

private:
    CCritSect& cs_;
};
