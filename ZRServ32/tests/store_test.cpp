#include <gtest/gtest.h>

#include <vector>

#include "GlobalStructStore.h"

namespace {
std::vector<uint8_t> bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(first + k);
    return v;
}
}  // namespace

TEST(GlobalStructStore, HandlesStartAtOneAndFreedOnesAreReused) {
    GlobalStructStore s;
    auto d = bytes(3);
    EXPECT_EQ(s.Add(d.data(), d.size()), 1);
    EXPECT_EQ(s.Add(d.data(), d.size()), 2);
    EXPECT_EQ(s.Delete(1), 0);
    EXPECT_EQ(s.Add(d.data(), d.size()), 1);
    EXPECT_EQ(s.CountAllocated(), 2u);
}

TEST(GlobalStructStore, ArrayGrowsByHundredPastTwoThousand) {
    GlobalStructStore s;
    uint8_t b = 7;
    for (int k = 1; k <= 1999; ++k) ASSERT_EQ(s.Add(&b, 1), k);
    EXPECT_EQ(s.SlotCount(), 2000u);
    EXPECT_EQ(s.Add(&b, 1), 2000);
    EXPECT_EQ(s.SlotCount(), 2100u);
}

TEST(GlobalStructStore, NoHandleAbove65535) {
    GlobalStructStore s;
    for (int k = 1; k <= 65535; ++k) ASSERT_EQ(s.Add(nullptr, 0), k);
    EXPECT_EQ(s.Add(nullptr, 0), 0);
    EXPECT_EQ(s.Delete(65535), 0);
    EXPECT_EQ(s.Add(nullptr, 0), 65535);
}

TEST(GlobalStructStore, ReadsCopyTheSmallerLengthAndLeaveTheRest) {
    GlobalStructStore s;
    auto d = bytes(10);
    GlobalStructHandle h = s.Add(d.data(), d.size());
    std::vector<uint8_t> small(4, 0xEE), big(20, 0xEE);
    EXPECT_EQ(s.Get(h, small.data(), small.size()), 0);
    EXPECT_EQ(small, bytes(4));
    EXPECT_EQ(s.Get(h, big.data(), big.size()), 0);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), big.begin()));
    for (size_t k = 10; k < 20; ++k) EXPECT_EQ(big[k], 0xEE);

    GlobalStructHandle empty = s.Add(nullptr, 0);
    EXPECT_NE(empty, 0);
    std::vector<uint8_t> buf(4, 0xEE);
    EXPECT_EQ(s.Get(empty, buf.data(), buf.size()), 0);
    EXPECT_EQ(buf, std::vector<uint8_t>(4, 0xEE));
}

TEST(GlobalStructStore, UpdatesGrowButNeverShrink) {
    GlobalStructStore s;
    auto d = bytes(4);
    GlobalStructHandle h = s.Add(d.data(), d.size());
    auto longer = bytes(8, 100);
    EXPECT_EQ(s.Update(h, longer.data(), longer.size()), 0);
    EXPECT_EQ(s.BlockLength(h), 8);
    uint8_t two[2] = {9, 9};
    EXPECT_EQ(s.Update(h, two, 2), 0);
    EXPECT_EQ(s.BlockLength(h), 8);
    std::vector<uint8_t> out(8);
    s.Get(h, out.data(), out.size());
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9, 102, 103, 104, 105, 106, 107}));
}

TEST(GlobalStructStore, MissingHandlesAndOversizedBlocks) {
    GlobalStructStore s;
    uint8_t b[4] = {};
    for (GlobalStructHandle h : {0, 1, 2000, 65535}) {
        EXPECT_EQ(s.Get(h, b, 4), 1) << h;
        EXPECT_EQ(s.Update(h, b, 4), 1) << h;
        EXPECT_EQ(s.Delete(h), 1) << h;
    }
    std::vector<uint8_t> max(32767, 1), over(32768, 2);
    GlobalStructHandle h = s.Add(max.data(), max.size());
    EXPECT_NE(h, 0);
    EXPECT_EQ(s.Add(over.data(), over.size()), 0);
    // An update that cannot be taken leaves the block as it was.
    EXPECT_EQ(s.Update(h, over.data(), over.size()), 1);
    EXPECT_EQ(s.BlockLength(h), 32767);
    std::vector<uint8_t> out(32767);
    EXPECT_EQ(s.Get(h, out.data(), out.size()), 0);
    EXPECT_EQ(out, max);
    EXPECT_EQ(s.Delete(h), 0);
    EXPECT_EQ(s.Delete(h), 1);
}
