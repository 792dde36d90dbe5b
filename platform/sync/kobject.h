// Kernel objects behind HANDLE values: the process-local handle table and the
// wait machinery shared by the sync and proc modules (internal header).
//
// Every waitable object exposes one or more 32-bit futex words whose value
// changes whenever the object may have become signalled. A waiter snapshots
// the words, tries to take the objects, and when that fails sleeps on all the
// words at once (futex_waitv), so a wait on any mix of objects never spins.
#pragma once

#include "zrplatform/base.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zrm::kobj {

enum class Kind { Mutex, Event, Semaphore, Mapping, Process, Thread, Snapshot };

// Result of an attempt to take an object.
enum class Take { No, Yes, Abandoned };

class Object {
public:
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;

    virtual bool waitable() const { return false; }
    // Appends the futex words to sleep on (with the values expected while the
    // object stays unsignalled). Called before try_take.
    virtual void watch(std::vector<std::pair<uint32_t*, uint32_t>>& /*words*/) {}
    // A wait begins and ends; cookie is the waiter's own word for this object.
    virtual void begin_wait(uint32_t& /*cookie*/) {}
    virtual void end_wait() {}
    // Takes the object when it is signalled (consumes it for auto-reset events,
    // semaphores and mutexes).
    virtual Take try_take(uint32_t /*cookie*/) { return Take::No; }
    // Called right after try_take failed, with the words this object appended
    // in watch. An object whose words are its state itself (a mutex) puts the
    // values of that moment there. Returns false when the object may be
    // taken now, so the caller tries again instead of sleeping.
    virtual bool rewatch(std::pair<uint32_t*, uint32_t>* /*words*/) { return true; }
    // Gives back what try_take took (a wait for all objects that did not
    // complete).
    virtual void untake() {}
    // Called when a wait ends without taking the object, so wake-ups the
    // waiter swallowed reach the other waiters.
    virtual void pass_wake() {}
};

using Ptr = std::shared_ptr<Object>;

// The handle table. Handles are small multiples of 4, never 0 or -1.
HANDLE add(Ptr obj);
Ptr get(HANDLE h);
template <class T>
std::shared_ptr<T> get_as(HANDLE h, Kind k) {
    Ptr p = get(h);
    if (!p || p->kind != k) return nullptr;
    return std::static_pointer_cast<T>(p);
}

// A futex word that changes and wakes all sleepers when a local object
// (thread or process) ends.
struct DoneFlag {
    std::atomic<uint32_t> seq{0};
    std::atomic<bool> done{false};
    void set();
    void watch(std::vector<std::pair<uint32_t*, uint32_t>>& words);
};

// Sleeps until one of the words differs from its value or is woken, or the
// monotonic deadline (nanoseconds, -1 for none) passes. Returns false on
// time-out.
bool sleep_on(const std::vector<std::pair<uint32_t*, uint32_t>>& words, int64_t deadline_ns);
int64_t deadline_after(DWORD ms);
void wake_all(uint32_t* word);

}  // namespace zrm::kobj
