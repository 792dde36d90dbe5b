#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LegacyStore.h"

namespace {
struct Rec {
    char k0[20];
    char k1[20];
    char body[8];
};

class Store : public ::testing::Test {
protected:
    int16_t call(int16_t op, Rec* r, int16_t key_no = 0, const char* key = nullptr) {
        uint16_t len = r ? sizeof(Rec) : 0;
        std::memset(keybuf, 0, sizeof keybuf);
        if (key) std::strncpy(keybuf, key, sizeof keybuf - 1);
        return store.Call(op, pos, reinterpret_cast<uint8_t*>(r ? r : &scratch), &len, r ? sizeof(Rec) : 0,
                          reinterpret_cast<uint8_t*>(keybuf), 20, key_no);
    }
    void open() {
        uint16_t len = 0;
        char path[260] = "/data/TEST.dat";
        ASSERT_EQ(store.Call(0, pos, nullptr, &len, 0, reinterpret_cast<uint8_t*>(path), 260, 0), 0);
    }
    static Rec make(const char* a, const char* b) {
        Rec r{};
        std::strncpy(r.k0, a, 19);
        std::strncpy(r.k1, b, 19);
        return r;
    }
    LegacyStore store;
    uint8_t pos[128] = {};
    char keybuf[21] = {};
    Rec scratch{};
};
}  // namespace

TEST_F(Store, CallsBeforeOpenAnswerNotOpen) {
    Rec r{};
    EXPECT_EQ(call(12, &r), 3);
}

TEST_F(Store, KeyOrderWalksAndPositionedChanges) {
    open();
    for (auto [a, b] : {std::pair{"XBZ", "2"}, {"XAA", "3"}, {"XCC", "1"}}) {
        Rec r = make(a, b);
        ASSERT_EQ(call(2, &r), 0);
    }
    Rec dup = make("XAA", "9");
    EXPECT_EQ(call(2, &dup), 5);

    Rec r{};
    ASSERT_EQ(call(12, &r), 0);
    EXPECT_STREQ(r.k0, "XAA");
    ASSERT_EQ(call(6, &r), 0);
    EXPECT_STREQ(r.k0, "XBZ");
    ASSERT_EQ(call(6, &r), 0);
    EXPECT_EQ(call(6, &r), 9);
    // Key 1 orders by the second field.
    ASSERT_EQ(call(12, &r, 1), 0);
    EXPECT_STREQ(r.k0, "XCC");
    ASSERT_EQ(call(13, &r, 1), 0);
    EXPECT_STREQ(r.k0, "XAA");
    ASSERT_EQ(call(7, &r, 1), 0);
    EXPECT_STREQ(r.k0, "XBZ");

    // Key-only reads position and return the key, not the record.
    Rec untouched = make("keep", "keep");
    ASSERT_EQ(call(59, &untouched, 0, "XAZ"), 0);
    EXPECT_STREQ(keybuf, "XBZ");
    EXPECT_STREQ(untouched.k0, "keep");
    EXPECT_EQ(call(5, &r, 0, "XQQ"), 4);
    EXPECT_EQ(call(8, &r, 0, "XCC"), 9);

    // Update and delete act on the record last read; lock biases are accepted.
    ASSERT_EQ(call(205, &r, 0, "XBZ"), 0);
    std::strcpy(r.body, "changed");
    ASSERT_EQ(call(3, &r), 0);
    Rec back{};
    ASSERT_EQ(call(5, &back, 0, "XBZ"), 0);
    EXPECT_STREQ(back.body, "changed");
    ASSERT_EQ(call(4, nullptr), 0);
    EXPECT_EQ(call(5, &back, 0, "XBZ"), 4);
    EXPECT_EQ(call(4, nullptr), 8);
}
