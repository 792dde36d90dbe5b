// The character conversion of text messages.
#include <gtest/gtest.h>

#include "Phonelink.h"

using phonelink::ConvertText;

TEST(ConvertText, ListedCharactersBecomeTheirFieldsOthersAQuestionMark) {
    const std::string src = "\xC6,\xD8,\xC5,";  // the three letters, each with a separator
    const std::string dst = "AE,0x4F,AA";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"K\xD8L\x1A", "KOL\x1A"},// a hexadecimal field gives one byte
        {"\xC5" "RHUS", "AARHUS"},// a field of letters may be longer
        {"\xC6" "ble", "AEble"},
        {"caf\xE9!", "caf?!"},// not listed
        {"plain 7-bit text", "plain 7-bit text"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, ConvertText(c.in, src, dst)) << c.in;
    // a field that does not exist gives '?'
    EXPECT_EQ("?", ConvertText("\xC5", src, "AE"));
    // no source list: unchanged
    EXPECT_EQ("\xC5\x1A", ConvertText("\xC5\x1A", "", dst));
}

TEST(ConvertText, ALongTextIsCutAndKeepsItsEndMark) {
    std::string in = std::string(160, '\xC5') + "\x1A";  // each becomes two letters
    std::string out = ConvertText(in, "\xC5,", "AA");
    EXPECT_EQ(254u, out.size());
    EXPECT_EQ('\x1A', out.back());
}
