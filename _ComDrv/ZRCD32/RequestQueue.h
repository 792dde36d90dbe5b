// The request queue of the dispatcher: up to 255 entries in three orderings,
// the sequence numbers, the destinations in flight and the list of requests
// parked because their unit or network was busy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "FieldbusRequest.h"

namespace zrcd {

enum EntryState : uint16_t {
    kSent = 1,        // waiting for the answer
    kToSend = 2,      // new, send at once
    kResend = 3,      // timed out, send again
    kAnswered = 4,
    kFailed = 6,      // no answer after the allowed sends, or the line driver returned it
    kCancelled = 7,
    kCyclicWait = 8,  // a cyclic reading waiting for the next pass
};

#pragma pack(push, 1)
struct QueueEntry {
    uint8_t generation;       // 0 134-byte records, 1 573-byte records
    uint16_t key;             // sequence number in the low byte, telegram type above
    uint16_t state;           // EntryState
    uint32_t clientLow;       // low word of the client's lParam (its structure)
    uint32_t clientWindow;
    uint16_t code;            // request code (high word of the client's lParam)
    PointDescriptor point;
    RequestNameKey name;
    uint8_t answerArea[573];  // the answer (134 or 573 bytes); a first-generation request follows its 134 bytes
    uint8_t requestGen2[573];
    uint32_t lastSend;        // tick count of the last send
    uint32_t timeout;         // ms
    uint8_t sends;
    uint16_t decimalsMask;    // bit k: item k of an 'x' reading has two decimals

    size_t RecordSize() const { return generation ? kFieldbusGen2Size : kFieldbusGen1Size; }
    uint8_t* Answer() { return answerArea; }
    const uint8_t* Answer() const { return answerArea; }
    uint8_t* Request() { return generation ? requestGen2 : answerArea + kFieldbusGen1Size; }
    const uint8_t* Request() const { return generation ? requestGen2 : answerArea + kFieldbusGen1Size; }
    uint8_t Sequence() const { return static_cast<uint8_t>(key & 0xFF); }
};
#pragma pack(pop)
static_assert(sizeof(QueueEntry) == 1219);
static_assert(offsetof(QueueEntry, key) == 1 && offsetof(QueueEntry, state) == 3 &&
              offsetof(QueueEntry, clientLow) == 5 && offsetof(QueueEntry, clientWindow) == 9 &&
              offsetof(QueueEntry, code) == 13 && offsetof(QueueEntry, point) == 15 &&
              offsetof(QueueEntry, name) == 39 && offsetof(QueueEntry, answerArea) == 62 &&
              offsetof(QueueEntry, answerArea) + kFieldbusGen1Size == 196 && offsetof(QueueEntry, requestGen2) == 635 &&
              offsetof(QueueEntry, lastSend) == 1208 && offsetof(QueueEntry, timeout) == 1212 &&
              offsetof(QueueEntry, sends) == 1216 && offsetof(QueueEntry, decimalsMask) == 1217);

// Results of the queue operations.
enum QueueResult : int {
    kQueueOk = 0,
    kQueueNotLocked = 2,
    kQueueNone = 4,
    kQueueFull = 5,
    kQueueNotFound = 7,
    kQueueNoCurrent = 81,
};
// Orderings and find modes.
enum QueueOrdering : int { kBySequence = 0, kByState = 1, kByName = 3 };
enum QueueFindMode : int { kFindEqual = 5, kFindNext = 6, kFindFirst = 12 };

// Name keys in their order: the text, then the command, then the 4 address bytes.
int CompareNameKeys(const RequestNameKey& a, const RequestNameKey& b);

class RequestQueue {
public:
    static constexpr int kSlots = 256;  // slot 0 is never used
    static constexpr int kMaxEntries = 255;

    // The block of the entries; false when it cannot be had.
    bool Allocate();
    void Free();
    bool Allocated() const { return !slots_.empty(); }

    // key: a uint16_t (sequence or state) or a RequestNameKey, by ordering.
    int Find(int ordering, const void* key, int mode, QueueEntry& out);
    int Insert(const QueueEntry& entry);
    int Delete(uint16_t key);
    int Update(const QueueEntry& entry);
    int Count() const { return count_; }
    // Whether an entry passes the test; the current entry stays as it is.
    bool Any(const std::function<bool(const QueueEntry&)>& test) const;

private:
    int index_of(int ordering, int slot) const;
    void remove_from(int ordering, int slot);
    void insert_into(int ordering, int slot);
    bool before(int ordering, int a, int b) const;  // whether slot a goes before slot b

    std::vector<QueueEntry> slots_;
    std::array<std::array<uint8_t, kMaxEntries>, 3> order_{};
    int count_ = 0;
    int current_ = 0;  // slot of the entry the last find returned
};

// Sequence numbers 1..254, one per queued request.
class SequenceTable {
public:
    // The next free number after the last one given; 0 when none is free.
    uint8_t Allocate();
    void Release(uint8_t n) { inUse_[n] = false; }
    void ReleaseAll() { inUse_.fill(false); }
    bool InUse(uint8_t n) const { return inUse_[n]; }
    // A number kept back from new requests while a late answer may still
    // come under it (released or not, it is not given out).
    void KeepBack(uint8_t n, bool keep) { keptBack_[n] = keep; }
    bool KeptBack(uint8_t n) const { return keptBack_[n]; }
    uint8_t Last() const { return last_; }
    void SetLast(uint8_t n) { last_ = n; }

private:
    uint8_t last_ = 0;
    std::array<bool, 256> inUse_{};
    std::array<bool, 256> keptBack_{};
};

// The destination in flight under each sequence number (0 = none).
class UnitBusyTable {
public:
    void Set(uint8_t seq, uint32_t unit) { busy_[seq] = unit; }
    void Clear(uint8_t seq) { busy_[seq] = 0; }
    // Clears the slot only while it still holds that unit.
    void ClearFor(uint8_t seq, uint32_t unit) {
        if (busy_[seq] == unit) busy_[seq] = 0;
    }
    uint32_t Get(uint8_t seq) const { return busy_[seq]; }
    // Requests in flight to the unit and to its network (network masters not counted).
    void Count(uint32_t unit, int& sameUnit, int& sameNetwork) const;

private:
    std::array<uint32_t, 256> busy_{};
};

// Keys of requests parked until a unit or network has room, first in first out.
class WaitList {
public:
    static constexpr size_t kNodes = 256;
    // False when the list is full; a key already parked is not parked twice.
    bool Append(uint16_t key);
    // The first key; false when the list is empty.
    bool TakeFirst(uint16_t& key);
    // Removes the key of that sequence number.
    void Remove(uint16_t key);
    void Reset() { keys_.clear(); }
    size_t Size() const { return keys_.size(); }

private:
    std::vector<uint16_t> keys_;
};

}  // namespace zrcd
