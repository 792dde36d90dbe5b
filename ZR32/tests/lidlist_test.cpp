// The identity list of second-generation units: look-up by site name, the
// first identity kept, with and without the lock, from several threads.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SCLink.h"

namespace {

// A record with narrow texts padded with zeros, as the dispatcher fills it.
LidRecord Narrow(const std::string& unit, const std::string& site, uint8_t macLast, uint32_t value = 7) {
    LidRecord r{};
    std::strncpy(reinterpret_cast<char*>(r.szUnitName), unit.c_str(), sizeof r.szUnitName - 2);
    std::strncpy(reinterpret_cast<char*>(r.szSiteName), site.c_str(), sizeof r.szSiteName - 2);
    const uint8_t mac[6] = {0, 0xD0, 0x5A, 1, 2, macLast};
    std::memcpy(r.byMAC, mac, sizeof mac);
    r.uConnectValue = value;
    return r;
}

// The same texts as 16-bit characters.
LidRecord Wide(const std::string& unit, const std::string& site, uint8_t macLast) {
    LidRecord r = Narrow("", "", macLast);
    for (size_t i = 0; i < unit.size(); ++i) r.szUnitName[2 * i] = static_cast<uint8_t>(unit[i]);
    for (size_t i = 0; i < site.size(); ++i) r.szSiteName[2 * i] = static_cast<uint8_t>(site[i]);
    return r;
}

TEST(LidList, LookUpByTheSiteNameKeepsTheFirstIdentity) {
    LidRecord out = Narrow("untouched", "untouched", 0xEE);
    const LidRecord before = out;
    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("", "Plant A", 0), &out, 1), 0);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);  // not found: out stays as it was

    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("Case 1", "Plant A", 0x11, 42), &out, 0), 0);  // added
    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("Case 2", "Plant A", 0x22, 43), &out, 0), 1);  // known, not updated
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);

    LidRecord found{};
    ASSERT_EQ(CheckAndAddLIDRecords(Narrow("", "Plant A", 0), &found, 1), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(found.szUnitName), "Case 1");
    EXPECT_STREQ(reinterpret_cast<const char*>(found.szSiteName), "Plant A");
    EXPECT_EQ(found.byMAC[5], 0x11);
    EXPECT_EQ(found.uConnectValue, 42u);
    // A look-up adds nothing.
    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("", "Plant B", 0), &found, 1), 0);
    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("", "Plant B", 0), &found, 1), 0);
}

TEST(LidList, NamesCompareAsSixteenBitTexts) {
    // Wide and narrow forms are different texts; each matches its own form.
    ASSERT_EQ(CheckAndAddLIDRecords(Wide("Wide unit", "Wide site", 0x33), nullptr, 0), 0);
    LidRecord found{};
    EXPECT_EQ(CheckAndAddLIDRecords(Narrow("", "Wide site", 0), &found, 1), 0);
    ASSERT_EQ(CheckAndAddLIDRecords(Wide("", "Wide site", 0), &found, 1), 1);
    EXPECT_EQ(found.byMAC[5], 0x33);
    EXPECT_EQ(found.szUnitName[0], 'W');
    EXPECT_EQ(found.szUnitName[1], 0);
    // Bytes after the first 16-bit zero do not count.
    LidRecord tail = Wide("", "Wide site", 0);
    tail.szSiteName[40] = 'x';
    EXPECT_EQ(CheckAndAddLIDRecords(tail, &found, 1), 1);
}

TEST(LidList, ThreadsAddingAtOnceWithAndWithoutTheLock) {
    for (int locked : {1, 0}) {
        HandleCriticalSectionsForAlarms(locked);
        const std::string prefix = locked ? "L" : "U";
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                // Every thread adds the same 50 sites.
                for (int i = 0; i < 50; ++i)
                    CheckAndAddLIDRecords(Narrow("u", prefix + std::to_string(i), static_cast<uint8_t>(t)), nullptr, 0);
            });
        }
        for (auto& th : threads) th.join();
        for (int i = 0; i < 50; ++i) {
            LidRecord found{};
            EXPECT_EQ(CheckAndAddLIDRecords(Narrow("", prefix + std::to_string(i), 0), &found, 1), 1);
        }
        if (locked) HandleCriticalSectionsForAlarms(0);
    }
}

}  // namespace
