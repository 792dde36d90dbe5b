// The gateway dialogue's block handling: checks, repeats, alarm lines over
// block ends and lines longer than their room.
#include <gtest/gtest.h>

#include <cstring>

#include "Gatelink.h"

using namespace gatelink;

namespace {

// Feeds hand-made 132-byte blocks straight into the dialogue, with no modem or timers, and
// compares what reaches this recording host with the alarms put in. Blocks and Alarm build the
// input, and the fixture joins line, host and dialogue. The host copies line and name with a
// bounded length, since a full field has no closing zero.
struct Host : GatewayHost {
    std::vector<std::string> lines;
    std::string name;
    void HandOver(const GatewayAlarmBlock& b) override {
        lines.emplace_back(b.line, strnlen(b.line, sizeof b.line));
        name.assign(b.name, strnlen(b.name, sizeof b.name));
    }
    std::string Initiate() override { return "Default,AT&FATE0S0=1&D2V1"; }
    void Trace(const std::string&) override {}
};

// The blocks of an alarm list as the gateways send it.
std::vector<std::string> Blocks(const std::vector<std::string>& alarms) {
    // These four lines take 15 + 18 + 10 + 2 = 45 bytes, so the first alarm starts at data byte
    // 45, which is block offset 48.
    std::string data = "J5 ALARM LIST\r\nGATEWAY-07      \r\n--------\r\n\r\n";
    for (const auto& a : alarms) data += a + "\r\n";
    data += "  \x1A\n";
    while (data.size() % 128) data += '\x1A';
    std::vector<std::string> blocks;
    for (size_t at = 0, n = 1; at < data.size(); at += 128, ++n) {
        std::string b(132, '\0');
        b[0] = 0x01;
        b[1] = static_cast<char>(n);
        b[2] = static_cast<char>(~n);
        std::memcpy(&b[3], data.data() + at, 128);
        b[131] = static_cast<char>(BlockSum(reinterpret_cast<const uint8_t*>(b.data())));
        blocks.push_back(b);
    }
    return blocks;
}

// The fields add up to 60 characters, the full room of a line; with CR LF an alarm takes 62 bytes.
std::string Alarm(int node, const char* text) {
    char line[64];
    std::snprintf(line, sizeof line, "%-4.4s %02d:%02d %02d/%02d %03d%-16.16s   %-21.21s", "A1", 10, 30, 24, 12, node,
                  "COLDROOM", text);
    return line;
}

class GatewayBlocks : public ::testing::Test {
protected:
    // Starts where the first block is expected, as if the caller had already been identified.
    void SetUp() override { line.phase = 20; }
    void Feed(const std::string& b) { dialogue.Event(11, b); }
    // Declared before dialogue, which keeps references to line and host and so must be built after
    // them.
    comdrv::SerialLine line{comdrv::Flavour::Gatelink};
    Host host;
    GatewayDialogue dialogue{line, host};
};

TEST(BlockSum, IsTheDataSumModulo256) {
    uint8_t b[132] = {0x01, 0x01, 0xFE};
    b[3] = 0xFA, b[4] = 0xFA;  // 0x1F4
    EXPECT_EQ(0xF4, BlockSum(b));
    b[131] = 0xF4;
    EXPECT_TRUE(BlockValid(b));
    b[2] = 0xFD;
    EXPECT_FALSE(BlockValid(b));
}

TEST(ScanCentalm, FindsTheWordAnywhereAndItsLettersInPlace) {
    EXPECT_EQ(127, ScanCentalm("\r\nxxCENTALM GW1\r\n"));
    EXPECT_EQ(0, ScanCentalm("zzzz"));
    EXPECT_EQ(0b11, ScanCentalm("CE"));  // a beginning: kept for the next read
}

// 45 + 5 * 62 + 4 = 359 bytes fill three blocks. The second alarm starts at byte 107, so 21 of its
// characters lie in block 1 and 39 in block 2.
TEST_F(GatewayBlocks, EveryAlarmLineIsHandedOverOnceAcrossBlockEnds) {
    std::vector<std::string> alarms;
    for (int i = 0; i < 5; ++i) alarms.push_back(Alarm(10 + i, i == 2 ? "ok High temp." : "High temperature"));
    auto blocks = Blocks(alarms);
    ASSERT_EQ(3u, blocks.size());
    for (const auto& b : blocks) Feed(b);
    EXPECT_EQ(alarms, host.lines);
    EXPECT_EQ("GATEWAY-07      ", host.name);
    EXPECT_EQ(21, dialogue.phase());
}

// The second alarm is half read when block 1 is repeated; taking the block again would add its
// bytes twice. The bad copies must leave the block number unchanged, or the good block 2 would be
// refused as a repeat.
TEST_F(GatewayBlocks, ABadBlockIsNotUsedAndARepeatedOneNotStoredAgain) {
    std::vector<std::string> alarms = {Alarm(1, "one"), Alarm(2, "two"), Alarm(3, "three")};
    auto blocks = Blocks(alarms);
    ASSERT_EQ(2u, blocks.size());
    std::string bad = blocks[1];
    bad[131] = static_cast<char>(bad[131] + 1);
    std::string badHeader = blocks[1];
    badHeader[2] = 0;
    Feed(blocks[0]);
    Feed(blocks[0]);  // the gateway did not see our ACK
    Feed(bad);
    Feed(badHeader);
    Feed(blocks[1]);
    Feed(blocks[1]);
    EXPECT_EQ(alarms, host.lines);
}

TEST_F(GatewayBlocks, ALineLongerThanItsRoomIsCut) {
    // 83 characters: 21 end block 1, the next 39 fill the room, and the last 23 must not leak into
    // the following alarm.
    std::string longLine = Alarm(4, "too long") + "EXTRA TEXT BEYOND SIXTY";
    std::vector<std::string> alarms = {Alarm(1, "one"), longLine, Alarm(5, "five")};
    for (const auto& b : Blocks(alarms)) Feed(b);
    ASSERT_EQ(3u, host.lines.size()) << ::testing::PrintToString(host.lines);
    EXPECT_EQ(longLine.substr(0, 60), host.lines[1]);
    EXPECT_EQ(alarms[2], host.lines[2]);
}

}  // namespace
