/*
 * Keeps byte blocks in a table of owning pointers in which the index is the handle, so handles
 * stay valid while the table grows. Index 0 is never given out, because Add answers 0 on failure.
 * Add and Delete share first_free_, which lets Add skip the taken slots at the front.
 */
#include "GlobalStructStore.h"

#include <algorithm>
#include <cstring>
#include <new>

GlobalStructStore::GlobalStructStore() : slots_(kInitialSlots) {}

const std::vector<uint8_t>* GlobalStructStore::find(GlobalStructHandle h) const {
    if (h == 0 || h >= slots_.size()) return nullptr;
    return slots_[h].get();
}

GlobalStructHandle GlobalStructStore::Add(const uint8_t* data, size_t len) {
    if (len > kMaxBlock) return 0;
    // Every slot below first_free_ is taken, so the scan for the first empty
    // one starts there.
    size_t h = first_free_;
    while (h < slots_.size() && slots_[h]) ++h;
    if (h > kMaxHandle) return 0;
    try {
        auto block = std::make_unique<std::vector<uint8_t>>(data, data + len);
        // Growth is capped at 65536 slots, so that 65535 remains usable as a handle. first_free_
        // moves last, so a failed allocation leaves it unchanged.
        if (h >= slots_.size()) slots_.resize(std::min(slots_.size() + kGrowBy, kMaxHandle + 1));
        slots_[h] = std::move(block);
        first_free_ = h + 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<GlobalStructHandle>(h);
}

int GlobalStructStore::Get(GlobalStructHandle h, uint8_t* buf, size_t len) const {
    const auto* b = find(h);
    if (!b) return 1;
    // With a 3-byte block and a 6-byte buffer, the last 3 buffer bytes stay untouched.
    size_t n = std::min(len, b->size());
    if (n) std::memcpy(buf, b->data(), n);
    return 0;
}

int GlobalStructStore::Update(GlobalStructHandle h, const uint8_t* data, size_t len) {
    if (!find(h)) return 1;
    if (len > kMaxBlock) return 1;
    auto& b = *slots_[h];
    // A block grows to take longer data and never shrinks; when it cannot
    // grow, it keeps what it had.
    if (b.size() < len) {
        try {
            b.resize(len);
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    if (len) std::memcpy(b.data(), data, len);
    return 0;
}

int GlobalStructStore::Delete(GlobalStructHandle h) {
    if (!find(h)) return 1;
    slots_[h].reset();
    // Deleting 3 while first_free_ is 8 sets it to 3, so the next Add reuses handle 3.
    if (h < first_free_) first_free_ = h;
    return 0;
}

size_t GlobalStructStore::CountAllocated() const {
    size_t n = 0;
    for (size_t h = 1; h < slots_.size(); ++h) n += slots_[h] ? 1 : 0;
    return n;
}

long GlobalStructStore::BlockLength(GlobalStructHandle h) const {
    const auto* b = find(h);
    return b ? static_cast<long>(b->size()) : -1;
}
