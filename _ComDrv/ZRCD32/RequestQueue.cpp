#include "RequestQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zrcd {

int CompareNameKeys(const RequestNameKey& a, const RequestNameKey& b) {
    int c = std::strncmp(a.name, b.name, sizeof a.name);
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.command != b.command) return a.command < b.command ? -1 : 1;
    c = std::memcmp(a.address, b.address, sizeof a.address);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
int ordering_index(int ordering) { return ordering == kByName ? 2 : ordering; }
}  // namespace

bool RequestQueue::Allocate() {
    try {
        slots_.assign(kSlots, QueueEntry{});
    } catch (const std::bad_alloc&) {
        slots_.clear();
        return false;
    }
    count_ = 0;
    current_ = 0;
    return true;
}

void RequestQueue::Free() {
    std::vector<QueueEntry>().swap(slots_);
    count_ = 0;
    current_ = 0;
}

bool RequestQueue::Any(const std::function<bool(const QueueEntry&)>& test) const {
    for (int i = 0; i < count_; ++i)
        if (test(slots_[order_[0][i]])) return true;
    return false;
}

bool RequestQueue::before(int ordering, int a, int b) const {
    const QueueEntry& x = slots_[a];
    const QueueEntry& y = slots_[b];
    switch (ordering) {
    case 0: return x.Sequence() < y.Sequence();
    case 1: return x.state < y.state;
    default: return CompareNameKeys(x.name, y.name) < 0;
    }
}

int RequestQueue::index_of(int ordering, int slot) const {
    const auto& o = order_[ordering];
    for (int i = 0; i < count_; ++i)
        if (o[i] == slot) return i;
    return -1;
}

void RequestQueue::remove_from(int ordering, int slot) {
    auto& o = order_[ordering];
    int i = index_of(ordering, slot);
    if (i < 0) return;
    std::copy(o.begin() + i + 1, o.begin() + count_, o.begin() + i);
}

// Inserts after the entries that do not go after it (equal keys keep their order).
// The ordering holds count_ - 1 entries when this is called.
void RequestQueue::insert_into(int ordering, int slot) {
    auto& o = order_[ordering];
    const int n = count_ - 1;
    int i = 0;
    while (i < n && !before(ordering, slot, o[i])) ++i;
    std::copy_backward(o.begin() + i, o.begin() + n, o.begin() + n + 1);
    o[i] = static_cast<uint8_t>(slot);
}

int RequestQueue::Find(int ordering, const void* key, int mode, QueueEntry& out) {
    if (!Allocated()) return kQueueNotLocked;
    const int oi = ordering_index(ordering);
    if (oi < 0 || oi > 2) return kQueueNone;
    const auto& o = order_[oi];
    int found = -1;
    if (mode == kFindFirst) {
        if (count_ > 0) found = 0;
    } else if (mode == kFindNext) {
        int i = current_ ? index_of(oi, current_) : -1;
        if (i >= 0 && i + 1 < count_) found = i + 1;
    } else if (mode == kFindEqual && key) {
        for (int i = 0; i < count_ && found < 0; ++i) {
            const QueueEntry& e = slots_[o[i]];
            if (oi == 0) {
                uint16_t k;
                std::memcpy(&k, key, sizeof k);
                if (e.Sequence() == (k & 0xFF)) found = i;
            } else if (oi == 1) {
                uint16_t k;
                std::memcpy(&k, key, sizeof k);
                if (e.state == k) found = i;
            } else if (CompareNameKeys(e.name, *static_cast<const RequestNameKey*>(key)) == 0) {
                found = i;
            }
        }
    }
    if (found < 0) {
        current_ = 0;
        return kQueueNone;
    }
    current_ = o[found];
    out = slots_[current_];
    return kQueueOk;
}

int RequestQueue::Insert(const QueueEntry& entry) {
    if (!Allocated()) return kQueueNotLocked;
    const uint8_t seq = entry.Sequence();
    if (seq == 0 || count_ >= kMaxEntries) return kQueueFull;
    int free_slot = 0;
    for (int s = 1; s < kSlots; ++s) {
        if (slots_[s].Sequence() == seq) return kQueueFull;
        if (!free_slot && slots_[s].Sequence() == 0) free_slot = s;
    }
    if (!free_slot) return kQueueFull;
    slots_[free_slot] = entry;
    ++count_;
    for (int oi = 0; oi < 3; ++oi) insert_into(oi, free_slot);
    return kQueueOk;
}

int RequestQueue::Delete(uint16_t key) {
    if (!Allocated()) return kQueueNotLocked;
    const uint8_t seq = static_cast<uint8_t>(key & 0xFF);
    int slot = 0;
    for (int i = 0; i < count_ && !slot; ++i)
        if (slots_[order_[0][i]].Sequence() == seq) slot = order_[0][i];
    if (!slot || seq == 0) return kQueueNotFound;
    for (int oi = 0; oi < 3; ++oi) remove_from(oi, slot);
    --count_;
    slots_[slot] = QueueEntry{};
    if (current_ == slot) current_ = 0;
    return kQueueOk;
}

int RequestQueue::Update(const QueueEntry& entry) {
    if (!Allocated()) return kQueueNotLocked;
    if (!current_) return kQueueNoCurrent;
    QueueEntry& slot = slots_[current_];
    const bool seqChanged = slot.Sequence() != entry.Sequence();
    const bool stateChanged = slot.state != entry.state;
    const bool nameChanged = CompareNameKeys(slot.name, entry.name) != 0;
    if (seqChanged) {
        if (entry.Sequence() == 0) return kQueueFull;
        for (int s = 1; s < kSlots; ++s)
            if (s != current_ && slots_[s].Sequence() == entry.Sequence()) return kQueueFull;
    }
    const bool changed[3] = {seqChanged, stateChanged, nameChanged};
    for (int oi = 0; oi < 3; ++oi)
        if (changed[oi]) remove_from(oi, current_);
    slot = entry;
    for (int oi = 0; oi < 3; ++oi)
        if (changed[oi]) insert_into(oi, current_);
    return kQueueOk;
}

uint8_t SequenceTable::Allocate() {
    uint8_t n = last_;
    for (int tries = 0; tries < 256; ++tries) {
        n = n >= 254 ? 1 : static_cast<uint8_t>(n + 1);
        if (!inUse_[n] && !keptBack_[n]) {
            inUse_[n] = true;
            last_ = n;
            return n;
        }
    }
    return 0;
}

void UnitBusyTable::Count(uint32_t unit, int& sameUnit, int& sameNetwork) const {
    sameUnit = sameNetwork = 0;
    for (uint32_t v : busy_) {
        if (v == 0 || (v & 0x7F) == 125) continue;
        if (v == unit) ++sameUnit;
        if ((v >> 7) == (unit >> 7)) ++sameNetwork;
    }
}

bool WaitList::Append(uint16_t key) {
    for (uint16_t k : keys_)
        if ((k & 0xFF) == (key & 0xFF)) return true;
    if (keys_.size() >= kNodes) return false;
    keys_.push_back(key);
    return true;
}

bool WaitList::TakeFirst(uint16_t& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.erase(keys_.begin());
    return true;
}

void WaitList::Remove(uint16_t key) {
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [key](uint16_t k) { return (k & 0xFF) == (key & 0xFF); }),
                keys_.end());
}

}  // namespace zrcd
