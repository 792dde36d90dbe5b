// Queue elements of the line driver and the four-priority queues of its 60
// lines. Enqueue, dequeue, removals and the counters change only while the
// named mutex "DgQLock" is held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <windows.h>

namespace ipdrv2 {

constexpr size_t kElementSize = 577;
constexpr int kLines = 60;
constexpr int kPriorities = 4;
constexpr unsigned kQueueLimit = 255;      // elements of all lines together
constexpr unsigned kPurgeLineLimit = 254;  // a line above this is purged ...
constexpr uint32_t kPurgeDelayMs = 20000;  // ... when it stays so this long
constexpr DWORD kQueueLockWaitMs = 1000;
inline constexpr const char* kQueueLockName = "DgQLock";

// Offsets within an element.
namespace el {
constexpr size_t kCommand = 0;      // 35 for second-generation telegrams
constexpr size_t kFlags = 1;        // bits 0-1 priority, bit 2 copied through, bit 7 route by router
constexpr size_t kSequence = 2;     // sequence number of the request
constexpr size_t kLine = 3;         // origin or target line
constexpr size_t kSource = 4;       // u16 the PC's SystemAddress
constexpr size_t kUnitKey = 6;      // u32 the unit's address
constexpr size_t kTypeSub = 10;     // bits 0-1 telegram type, bits 2-7 sub-code
constexpr size_t kConnection = 11;  // TCP line: 0 any, 1 the outgoing connection, 2 the incoming one
constexpr size_t kDestKey = 19;     // u32 destination key of the router
constexpr size_t kFrame = 23;       // unstuffed frame from its type byte on
constexpr size_t kFrameType = 23;
constexpr size_t kFrameSeq = 24;
constexpr size_t kLength = 25;      // u16 telegram length
constexpr size_t kTelegram = 27;    // class byte
constexpr size_t kTag = 35;         // request tag
constexpr size_t kFunction = 36;    // function code
constexpr size_t kStatus = 37;      // sub-function or status
constexpr uint8_t kRouteFlag = 0x80;
constexpr uint8_t kCopyFlag = 0x04;
}  // namespace el

uint32_t GetU32(const uint8_t* p);
void PutU32(uint8_t* p, uint32_t v);
uint16_t GetU16(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);

using Element = uint32_t;  // handle of a queue element, 0 = none

class FrameQueues {
public:
    FrameQueues();
    ~FrameQueues();
    FrameQueues(const FrameQueues&) = delete;
    FrameQueues& operator=(const FrameQueues&) = delete;

    // Creates (or opens) the lock and empties every queue.
    bool Open(const char* lockName = kQueueLockName);

    // A new zero-initialised element, or 0 when none can be had.
    Element Allocate();
    // The bytes of a live element, or nullptr.
    uint8_t* Data(Element e);
    // Frees a live element; anything else is left alone.
    void Free(Element e);
    size_t LiveElements() const;

    // Appends at the tail of the line's list of that priority. False when
    // the lock could not be had or the line or priority is out of range: the
    // element then still belongs to the caller.
    bool Enqueue(int line, int priority, Element e);
    // Takes the head of the first non-empty list, priority 0 first.
    Element Dequeue(int line);
    Element Peek(int line);
    // The first element of the line, in the order Dequeue takes them, for
    // which the test holds: found, or taken off the queue.
    Element FindIf(int line, const std::function<bool(const uint8_t*)>& test) { return Search(line, test, false); }
    Element DequeueIf(int line, const std::function<bool(const uint8_t*)>& test) { return Search(line, test, true); }
    // Unlinks the first element of the list whose unit key is key.
    Element RemoveByUnitKey(uint32_t key, int line, int priority);
    bool RemoveElement(Element e, int line, int priority);
    // Frees every element of the line.
    void EmptyLine(int line);

    unsigned Count(int line) const;
    unsigned Total() const;

    // Empties a line that held more than 254 elements for more than 20 s.
    void Purge(uint32_t nowTicks);

private:
    Element Search(int line, const std::function<bool(const uint8_t*)>& test, bool take);
    bool Wait() const;
    void Release() const;

    HANDLE lock_ = nullptr;
    std::deque<Element> lists_[kLines][kPriorities];
    std::atomic<uint16_t> counters_[kLines][kPriorities];

    mutable std::mutex storeMutex_;  // guards the element store only
    std::unordered_map<Element, std::unique_ptr<uint8_t[]>> store_;
    Element nextHandle_ = 1;

    uint32_t purgeSince_ = 0;
    bool purgeSeen_ = false;
};

}  // namespace ipdrv2
