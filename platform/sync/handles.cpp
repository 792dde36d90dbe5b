// The handle table and the waits on kernel objects.
#include "kobject.h"
#include "zrplatform/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

namespace zrm::kobj {

namespace {

// Maps HANDLE values to shared objects and implements the waits on them. The table is read and
// changed under table_lock, which is not held during a wait. A wait first collects references to
// its objects, so closing a handle meanwhile does not destroy them. It then repeats one cycle:
// snapshot the futex words, try to take the objects, and sleep until a word changes or the
// deadline passes.
std::mutex table_lock;
std::vector<Ptr>& table() {
    static auto* t = new std::vector<Ptr>();  // outlives static destructors of other modules
    return *t;
}

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

HANDLE add(Ptr obj) {
    std::lock_guard<std::mutex> g(table_lock);
    auto& t = table();
    // The lowest empty slot is reused, so the value of a closed handle can come back for another
    // object.
    size_t i = 0;
    while (i < t.size() && t[i]) ++i;
    if (i == t.size()) t.push_back(nullptr);
    t[i] = std::move(obj);
    // Slot 0 becomes handle 4 and slot 1 becomes 8, which leaves 0 free to mean no handle.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((i + 1) * 4));
}

// The table slot of a handle value, or nullptr.
Ptr* slot(HANDLE h) {
    // The caller holds table_lock while it uses the returned pointer, since add may grow the
    // vector and move the slots. Handle 12 gives index 2; a slot in range can still be empty.
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || v % 4 != 0) return nullptr;
    auto& t = table();
    size_t i = v / 4 - 1;
    return i < t.size() ? &t[i] : nullptr;
}

Ptr get(HANDLE h) {
    std::lock_guard<std::mutex> g(table_lock);
    Ptr* p = slot(h);
    return p ? *p : nullptr;
}

Ptr remove(HANDLE h) {
    std::lock_guard<std::mutex> g(table_lock);
    Ptr* p = slot(h);
    // The move empties the slot for reuse and hands the reference to the caller, so a last
    // reference is destroyed after table_lock is released.
    return p ? std::move(*p) : nullptr;
}

// The private futex flag is not set, so sleepers in other processes that share the word are woken
// too.
void wake_all(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

void DoneFlag::set() {
    // done is stored before seq changes, so a waiter that sees the new seq also sees done. One
    // that read the old seq finds the word changed and does not sleep through the end.
    done.store(true);
    seq.fetch_add(1);
    wake_all(reinterpret_cast<uint32_t*>(&seq));
}

void DoneFlag::watch(std::vector<std::pair<uint32_t*, uint32_t>>& words) {
    words.emplace_back(reinterpret_cast<uint32_t*>(&seq), seq.load());
}

int64_t deadline_after(DWORD ms) { return ms == INFINITE ? -1 : now_ns() + int64_t(ms) * 1000000; }

bool sleep_on(const std::vector<std::pair<uint32_t*, uint32_t>>& words, int64_t deadline_ns) {
    // A wait of 0 ms has already reached its deadline here, so it polls once without sleeping.
    if (deadline_ns >= 0 && now_ns() >= deadline_ns) return false;
    std::vector<futex_waitv> v(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        v[i] = futex_waitv{};
        v[i].val = words[i].second;
        v[i].uaddr = reinterpret_cast<uintptr_t>(words[i].first);
        v[i].flags = FUTEX_32;
    }
    timespec ts{};
    if (deadline_ns >= 0) {
        // A deadline of 2500000000 ns becomes 2 s and 500000000 ns. The kernel takes it as an
        // absolute time, so sleeping again after an early wake-up does not lengthen the wait.
        ts.tv_sec = deadline_ns / 1000000000;
        ts.tv_nsec = deadline_ns % 1000000000;
    }
    long r = syscall(SYS_futex_waitv, v.data(), static_cast<unsigned>(v.size()), 0u,
                     deadline_ns >= 0 ? &ts : nullptr, CLOCK_MONOTONIC);
    if (r < 0 && errno == ETIMEDOUT) return false;
    return true;  // woken, a value differed (EAGAIN) or a signal: the caller looks again
}

namespace {

// Registers the wait with each object and undoes that on every return path. It must exist before
// the first try_take: an event records its pulse generation in the cookie, and a later pulse is
// recognised by the difference. It refers to the caller's vector, which must outlive it.
struct WaitScope {
    const std::vector<Ptr>& objs;
    std::vector<uint32_t> cookies;
    explicit WaitScope(const std::vector<Ptr>& o) : objs(o), cookies(o.size()) {
        for (size_t i = 0; i < objs.size(); ++i) objs[i]->begin_wait(cookies[i]);
    }
    ~WaitScope() {
        for (auto& o : objs) o->end_wait();
    }
};

DWORD wait_objects(const std::vector<Ptr>& objs, bool all, DWORD ms) {
    int64_t deadline = deadline_after(ms);
    WaitScope scope(objs);
    std::vector<std::pair<uint32_t*, uint32_t>> words;
    size_t first[MAXIMUM_WAIT_OBJECTS];  // each object's first entry in words
    for (;;) {
        words.clear();
        for (size_t i = 0; i < objs.size(); ++i) {
            first[i] = words.size();
            // The words are read before try_take, so a change between the failed take and the
            // sleep makes the value differ and the sleep returns at once.
            objs[i]->watch(words);
        }
        bool again = false;  // an object may be taken now: no sleep
        if (!all) {
            // The lowest index that can be taken wins, and the objects after it are not tried.
            for (size_t i = 0; i < objs.size(); ++i) {
                Take t = objs[i]->try_take(scope.cookies[i]);
                if (t == Take::No) {
                    if (!objs[i]->rewatch(&words[first[i]])) again = true;
                    continue;
                }
                // A wake-up meant for the untried objects may have gone to this thread, so it is
                // passed on to their other waiters.
                for (size_t j = i + 1; j < objs.size(); ++j) objs[j]->pass_wake();
                return t == Take::Yes ? WAIT_OBJECT_0 + DWORD(i) : WAIT_ABANDONED_0 + DWORD(i);
            }
        } else {
            size_t taken = 0;
            long abandoned = -1;
            // Takes in order and stops at the first refusal. If the third of three objects
            // refuses, taken is 2 and objects 1 and 0 are given back below, so nothing is held
            // while sleeping.
            for (; taken < objs.size(); ++taken) {
                Take t = objs[taken]->try_take(scope.cookies[taken]);
                if (t == Take::No) break;
                // Only the first abandoned index is kept for the result.
                if (t == Take::Abandoned && abandoned < 0) abandoned = long(taken);
            }
            if (taken == objs.size())
                return abandoned < 0 ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + DWORD(abandoned);
            if (!objs[taken]->rewatch(&words[first[taken]])) again = true;
            // Giving back changes the objects given back; their words are read
            // again, or that change alone would end every sleep at once.
            std::vector<std::pair<uint32_t*, uint32_t>> now;
            while (taken > 0) {
                const Ptr& o = objs[--taken];
                o->untake();
                now.clear();
                o->watch(now);
                std::copy(now.begin(), now.end(), words.begin() + ptrdiff_t(first[taken]));
            }
        }
        // A retry skips the sleep but still checks the deadline, so a contended object cannot keep
        // a finite wait going past its time-out.
        bool timed_out = again ? deadline >= 0 && now_ns() >= deadline : !sleep_on(words, deadline);
        if (timed_out) {
            for (auto& o : objs) o->pass_wake();
            return WAIT_TIMEOUT;
        }
    }
}

}  // namespace

}  // namespace zrm::kobj

using namespace zrm::kobj;

extern "C" {

BOOL CloseHandle(HANDLE hObject) {
    Ptr p = remove(hObject);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(intptr_t(-1)); }

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
    if (hSourceProcessHandle != GetCurrentProcess() || hTargetProcessHandle != GetCurrentProcess()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Closing the source empties its slot before add runs, so the new handle may have the same
    // value as the old one.
    Ptr p = (dwOptions & DUPLICATE_CLOSE_SOURCE) ? remove(hSourceHandle) : get(hSourceHandle);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE h = add(std::move(p));
    if (lpTargetHandle) *lpTargetHandle = h;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<Ptr> objs;
    for (DWORD i = 0; i < nCount; ++i) {
        Ptr p = get(lpHandles[i]);
        // Handles are all checked before the wait starts, so a bad one fails the call with no
        // object taken.
        if (!p || !p->waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Objects are compared, not handle values, so two handles made by DuplicateHandle for one
        // object are refused as well. A wait for any object accepts repeats.
        if (bWaitAll) {
            for (auto& q : objs) {
                if (q == p) {  // the same object twice cannot be waited for all at once
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
        objs.push_back(std::move(p));
    }
    return wait_objects(objs, bWaitAll != FALSE, dwMilliseconds);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

}  // extern "C"
