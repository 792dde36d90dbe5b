/*
 * Keeps telegram elements in a store under numeric handles and queues those handles per line and
 * priority. An element is allocated, filled through its data pointer and enqueued; whoever takes
 * it off a queue then owns it and has to free it. The named mutex guards the lists, a separate
 * in-process mutex the store. Where both are needed, the queue lock is taken first. Open has to
 * succeed before any queue operation can.
 */
#include "FrameQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ipdrv2 {

// Reads the lowest byte first, whatever the alignment: the bytes 1, 2, 0, 0 give 1 + 2 * 256 =
// 513. PutU32 writes the same order.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

namespace {
bool ValidLine(int line) { return line >= 0 && line < kLines; }
bool ValidPriority(int p) { return p >= 0 && p < kPriorities; }
}  // namespace

FrameQueues::FrameQueues() {
    for (auto& l : counters_)
        for (auto& c : l) c.store(0);
}

FrameQueues::~FrameQueues() {
    if (lock_) CloseHandle(lock_);
}

bool FrameQueues::Open(const char* lockName) {
    // A mutex of that name that exists already is opened instead of created. A second call keeps
    // the handle but empties the lines again.
    if (!lock_) lock_ = CreateMutexA(nullptr, FALSE, lockName);
    if (!lock_) return false;
    for (int l = 0; l < kLines; ++l) EmptyLine(l);
    return true;
}

bool FrameQueues::Wait() const {
    if (!lock_) return false;
    DWORD r = WaitForSingleObject(lock_, kQueueLockWaitMs);
    if (r == WAIT_OBJECT_0) return true;
    // An abandoned lock is ours now, but what it guarded may be half done:
    // release it and treat the wait as failed.
    if (r == WAIT_ABANDONED) ReleaseMutex(lock_);
    return false;
}

void FrameQueues::Release() const { ReleaseMutex(lock_); }

Element FrameQueues::Allocate() {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kElementSize]());
    if (!block) return 0;
    std::lock_guard<std::mutex> g(storeMutex_);
    // After the counter wraps, 0 and handles still in use are skipped, because 0 means no element.
    Element h = nextHandle_;
    while (h == 0 || store_.count(h)) ++h;
    nextHandle_ = h + 1;
    store_.emplace(h, std::move(block));
    return h;
}

uint8_t* FrameQueues::Data(Element e) {
    std::lock_guard<std::mutex> g(storeMutex_);
    auto it = store_.find(e);
    // The pointer outlives the lock and stays good while the store grows, since the map holds only
    // a pointer to the block. It ends with Free.
    return it == store_.end() ? nullptr : it->second.get();
}

void FrameQueues::Free(Element e) {
    // Declared before the guard and so destroyed after it: the memory is given back once the mutex
    // is released.
    std::unique_ptr<uint8_t[]> gone;
    std::lock_guard<std::mutex> g(storeMutex_);
    auto it = store_.find(e);
    if (it == store_.end()) return;
    gone = std::move(it->second);
    store_.erase(it);
}

size_t FrameQueues::LiveElements() const {
    std::lock_guard<std::mutex> g(storeMutex_);
    return store_.size();
}

bool FrameQueues::Enqueue(int line, int priority, Element e) {
    if (!ValidLine(line) || !ValidPriority(priority) || !e) return false;
    if (!Wait()) return false;
    lists_[line][priority].push_back(e);
    counters_[line][priority].fetch_add(1);
    Release();
    return true;
}

// The element is only unlinked and stays allocated. A result of 0 means an empty line, a bad line
// number or a lock that could not be had.
Element FrameQueues::Dequeue(int line) {
    if (!ValidLine(line) || !Wait()) return 0;
    Element e = 0;
    for (int p = 0; p < kPriorities && !e; ++p) {
        auto& l = lists_[line][p];
        if (l.empty()) continue;
        e = l.front();
        l.pop_front();
        counters_[line][p].fetch_sub(1);
    }
    Release();
    return e;
}

Element FrameQueues::Peek(int line) {
    if (!ValidLine(line) || !Wait()) return 0;
    Element e = 0;
    for (int p = 0; p < kPriorities && !e; ++p)
        if (!lists_[line][p].empty()) e = lists_[line][p].front();
    Release();
    return e;
}

// The test runs with the queue lock held, so it should be short. Handles whose element has been
// freed are passed over.
Element FrameQueues::Search(int line, const std::function<bool(const uint8_t*)>& test, bool take) {
    if (!ValidLine(line) || !Wait()) return 0;
    Element found = 0;
    for (int p = 0; p < kPriorities && !found; ++p) {
        auto& l = lists_[line][p];
        for (auto it = l.begin(); it != l.end(); ++it)
            if (const uint8_t* d = Data(*it); d && test(d)) {
                found = *it;
                if (take) {
                    l.erase(it);
                    counters_[line][p].fetch_sub(1);
                }
                break;
            }
    }
    Release();
    return found;
}

// Looks in one priority list only, unlike Search. The element found is still allocated and passes
// to the caller.
Element FrameQueues::RemoveByUnitKey(uint32_t key, int line, int priority) {
    if (!ValidLine(line) || !ValidPriority(priority) || !Wait()) return 0;
    Element found = 0;
    auto& l = lists_[line][priority];
    for (auto it = l.begin(); it != l.end(); ++it) {
        uint8_t* d = Data(*it);
        if (d && GetU32(d + el::kUnitKey) == key) {
            found = *it;
            l.erase(it);
            counters_[line][priority].fetch_sub(1);
            break;
        }
    }
    Release();
    return found;
}

bool FrameQueues::RemoveElement(Element e, int line, int priority) {
    if (!ValidLine(line) || !ValidPriority(priority) || !Wait()) return false;
    auto& l = lists_[line][priority];
    auto it = std::find(l.begin(), l.end(), e);
    bool found = it != l.end();
    if (found) {
        l.erase(it);
        counters_[line][priority].fetch_sub(1);
    }
    Release();
    return found;
}

void FrameQueues::EmptyLine(int line) {
    if (!ValidLine(line) || !Wait()) return;
    // The handles are collected under the lock and freed after it is released, which keeps the
    // time other threads wait short.
    std::deque<Element> gone;
    for (int p = 0; p < kPriorities; ++p) {
        auto& l = lists_[line][p];
        gone.insert(gone.end(), l.begin(), l.end());
        l.clear();
        counters_[line][p].store(0);
    }
    Release();
    for (Element e : gone) Free(e);
}

// Reads the atomic counters without the queue lock. It cannot fail on a timeout, but the sum may
// be out of date by the time it is used.
unsigned FrameQueues::Count(int line) const {
    if (!ValidLine(line)) return 0;
    unsigned n = 0;
    for (int p = 0; p < kPriorities; ++p) n += counters_[line][p].load();
    return n;
}

unsigned FrameQueues::Total() const {
    unsigned n = 0;
    for (int l = 0; l < kLines; ++l) n += Count(l);
    return n;
}

void FrameQueues::Purge(uint32_t now) {
    for (int line = 0; line < kLines; ++line) {
        if (!Wait()) return;
        size_t walked = 0;
        for (int p = 0; p < kPriorities; ++p) walked += lists_[line][p].size();
        // Released before EmptyLine, which takes the lock for itself.
        Release();
        if (walked <= kPurgeLineLimit) continue;
        if (!purgeSeen_) {
            purgeSeen_ = true;
            purgeSince_ = now;
        } else if (now - purgeSince_ > kPurgeDelayMs) {
            // The unsigned difference also holds when the tick counter wraps: from 0xFFFFF000 to
            // 0x5000 it is 0x6000, or 24576 ms, which is above the 20000 limit.
            EmptyLine(line);
            purgeSeen_ = false;
        }
    }
}

}  // namespace ipdrv2
