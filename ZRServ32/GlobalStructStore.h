// The global-structure store: byte blocks under 16-bit handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

typedef uint16_t GlobalStructHandle;

class GlobalStructStore {
public:
    static constexpr size_t kInitialSlots = 2000;
    static constexpr size_t kGrowBy = 100;
    static constexpr size_t kMaxHandle = 65535;
    // Lengths travel as 16-bit signed values.
    static constexpr size_t kMaxBlock = 32767;

    GlobalStructStore();

    // Handle of the new block; 0 when it cannot be stored.
    GlobalStructHandle Add(const uint8_t* data, size_t len);
    // 0 done (the smaller of `len` and the block's length copied); 1 no such block.
    int Get(GlobalStructHandle h, uint8_t* buf, size_t len) const;
    // 0 done; 1 no such block or the block cannot take the data (it stays as it was).
    int Update(GlobalStructHandle h, const uint8_t* data, size_t len);
    // 0 done; 1 no such block.
    int Delete(GlobalStructHandle h);

    size_t CountAllocated() const;
    size_t SlotCount() const { return slots_.size(); }
    // Length of a stored block, or -1.
    long BlockLength(GlobalStructHandle h) const;

private:
    const std::vector<uint8_t>* find(GlobalStructHandle h) const;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> slots_;
    size_t first_free_ = 1;
};
