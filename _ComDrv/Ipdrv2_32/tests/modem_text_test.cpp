// The modem's response table and the AT command writer's split.
#include <gtest/gtest.h>

#include "ModemLine.h"

using namespace ipdrv2;

// Code 0 stands for no match, so an echoed command such as "ATE0V1" is not taken for a response.
// Text after a response word does no harm: "CONNECT 9600" still gives 2.
TEST(ModemText, ResponsesAreMatchedFromTheHighestCodeDown) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"OK", 1},           {"CONNECT 9600", 2}, {"\x01\xFF", 2},        {"RING", 3},
        {"NO CARRIER", 4},   {"ERROR", 5},        {"%Error: Unknown", 5}, {"NO DIAL TONE", 6},
        {"NO DIALTONE", 6},  {"BUSY", 7},         {"Local", 7},           {"NO ANSWER", 8},
        {"DELAYED", 9},      {"BLACKLISTED", 10}, {"ATE0V1", 0},          {"IGNORE", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, ModemResponse(c.line)) << c.line;
}

// Each call moves the first command from the buffer to send and ends it with CR LF, though the
// buffer holds a CR alone. Only a further "AT" starts a new command, so "&C1" stays with "AT&F".
TEST(ModemText, CommandsWrittenTogetherAreSentOneByOne) {
    std::string buffer = "AT&F&C1ATS0=1\r", send;
    ASSERT_TRUE(NextAtCommand(buffer, send));
    EXPECT_EQ("AT&F&C1\r\n", send);
    ASSERT_TRUE(NextAtCommand(buffer, send));
    EXPECT_EQ("ATS0=1\r\n", send);
    EXPECT_EQ("", buffer);
    EXPECT_FALSE(NextAtCommand(buffer, send));  // every command sent

    // the default string: AT&F, then the rest
    buffer = "AT&FATE0S0=1&D2V1\r";
    ASSERT_TRUE(NextAtCommand(buffer, send));
    EXPECT_EQ("AT&F\r\n", send);
    ASSERT_TRUE(NextAtCommand(buffer, send));
    EXPECT_EQ("ATE0S0=1&D2V1\r\n", send);
    EXPECT_FALSE(NextAtCommand(buffer, send));

    buffer = "\r";  // an empty router string: nothing to send
    EXPECT_FALSE(NextAtCommand(buffer, send));
}

TEST(ModemText, TheDialogShowsTheUnitKeyInItsFourGroups) {
    // The groups take 6, 8, 8 and 10 bits from the top, so 300 fits in the last group alone and
    // all bits set give 63, 255, 255 and 1023.
    EXPECT_EQ("00.000.000:0300", UnitAddressText(300));
    EXPECT_EQ("63.255.255:1023", UnitAddressText(0xFFFFFFFFu));
    EXPECT_EQ("01.002.003:0004", UnitAddressText((1u << 26) | (2u << 18) | (3u << 10) | 4u));
}

TEST(ModemText, TracedTextKeepsTheCommandCharactersOnly) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"AT&F&C1\r\n", "AT&F&C1  "},
        {"ATS0=1%C0\\N3*)-+,:>/", "ATS0=1%C0\\N3*)-+,:>/"},
        {"CONNECT 9600/V42", "CONNECT 9600/V42"},
        {"A\"B;C~D\x01", "A B C D "},
        {std::string("x\x04y", 3), std::string("x\x04y", 3)},
        {std::string("\x10\xFF", 2), "  "},
        {"K", ""},  // shorter than two characters: not traced
        {"", ""},
    };
    // Characters that are not kept become one blank each, so the length stays the same; the byte
    // 0x04 passes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(c.out, AtTraceText(c.in)) << c.in;
}
