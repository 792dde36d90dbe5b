// The shared routines: wildcards, address texts, the saved window state,
// free space, the count clause and the pieces of the Service command line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "zrtest/session_fixture.h"

namespace {

TEST(Wildcards, MatchAndStarExpansion) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A question mark also matches a missing character, so "ab?" fits "ab" and "?" fits the empty
    // text, but a plain letter must be there. Upper and lower case count as equal.
    for (const Case& c : {Case{"ab", "A?", true}, Case{"ab", "abc", false}, Case{"ab", "ab?", true},
                          Case{"abc", "ab", false}, Case{"Cold room", "COLD ROOM", true}, Case{"", "?", true}})
        EXPECT_EQ(MatchWildcardText(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
    // The outer spaces go first, then the star fills the field: two digits and four question marks
    // make 6.
    char t[16] = " 12* ";
    StarToQuestionMarks(t, 6);
    EXPECT_STREQ(t, "12????");
    char plain[16] = " 123 ";
    StarToQuestionMarks(plain, 6);
    EXPECT_STREQ(plain, "123");
    char late[16] = "abcdefg*";
    StarToQuestionMarks(late, 6);  // the star lies beyond the field
    EXPECT_STREQ(late, "abcdefg*");
}

TEST(Addresses, TextToSystemAddressAndCommandLine) {
    // The first number counts 128 each: 15 * 128 + 3 = 1923.
    EXPECT_EQ(AddressTextToSystemAddress("015:003"), 1923);
    // A second number above 255 keeps its low eight bits: 300 becomes 44, and 128 + 44 = 172.
    EXPECT_EQ(AddressTextToSystemAddress("001:300"), 128 + (300 & 0xFF));
    struct Case {
        const char* line;
        int mode;
        const char* address;
    };
    // A leading number is the mode, and a space, a backquote or a comma may part it from the
    // address. What follows the address is ignored.
    for (const Case& c : {Case{"", 0, ""}, Case{"ALARMLIST", 0, ""}, Case{"noaction", 2, ""},
                          Case{"1 015:003", 1, "015:003"}, Case{"1`015:003`Id`36`4`ZRCB`", 1, "015:003"},
                          Case{"99", 99, ""}, Case{"7", 7, ""}, Case{"1,012:034,x", 1, "012:034"}}) {
        const CommandLineRequest r = ParseAlviewCommandLine(c.line);
        EXPECT_EQ(r.mode, c.mode) << c.line;
        EXPECT_STREQ(r.address, c.address) << c.line;
    }
}

TEST(Service, ArgumentsFromTheAddressText) {
    std::string a;
    // The last two groups come first in the result, the node cut to three digits, and the first
    // two groups follow as arguments of their own.
    ASSERT_TRUE(ServiceArguments("01.002.003:0004", &a));
    EXPECT_EQ(a, "7,003:004,01,002,ALARMLIST");
    // Node 1001 gives 000, not its last three digits.
    ASSERT_TRUE(ServiceArguments("01.002.003:1001", &a));
    EXPECT_EQ(a, "7,003:000,01,002,ALARMLIST");
    // A two-part address lacks the leading groups and is refused.
    EXPECT_FALSE(ServiceArguments("015:003", &a));
    // Row text never becomes a further argument of the started program.
    EXPECT_EQ(QuoteArgument("7,0 3:004,\"x\" y"), "\"7,0 3:004,\\\"x\\\" y\"");
    EXPECT_EQ(QuoteArgument("plain"), "plain");
}

TEST(Counter, ClauseByAcceptedStates) {
    LISTKRIT k{};
    k.bUkvtAlarmer = 1;
    // The texts are compared exactly, so the doubled spaces in some clauses count too.
    EXPECT_EQ(CountClause(k, "A", "B"),
              "where dtAKvitTid = '0000-00-00 00:00:00' AND dtAOpsTid > 'A' AND dtAOpsTid < 'B' ");
    k.bKvtAlarmer = 1;
    EXPECT_EQ(CountClause(k, "A", "B"), "where  dtAOpsTid > 'A' AND dtAOpsTid < 'B' ");
    k.bUkvtAlarmer = 0;
    EXPECT_EQ(CountClause(k, "A", "B"),
              "where dtAKvitTid != '0000-00-00 00:00:00'  AND dtAOpsTid > 'A' AND dtAOpsTid < 'B' ");
    k.bKvtAlarmer = 0;
    // With neither state chosen the clause is empty, which by itself would restrict nothing in a
    // query.
    EXPECT_EQ(CountClause(k, "A", "B"), "");
}

TEST(FreeSpace, CappedAtFourGigabytes) {
    // The build folder's file system: either capped or the exact figure.
    const uint32_t n = FreeBytesOfPath("/");
    // The result has 32 bits, hence the cap. The true figure depends on the machine, so only a
    // value above zero can be expected.
    EXPECT_GT(n, 0u);
    EXPECT_EQ(FreeBytesOfPath("/no/such/folder"), 0u);
}

class WindowState : public zrtest::SessionTest {};

TEST_F(WindowState, SavedRestoredAndKeptOnTheScreen) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // 0 is SW_HIDE; it must come back as SW_SHOWNORMAL, or a window saved while hidden would stay
    // invisible.
    wp.showCmd = 0;
    // The window is 300 wide and 300 high, and both survive the correction: left and right become
    // -300 and 0, top and bottom 0 and 300.
    wp.rcNormalPosition = {-900, -50, -600, 250};
    SaveWindowState("Krit", &wp, 7, 1);
    WINDOWPLACEMENT back{};
    int col = 0, dir = 0;
    ASSERT_TRUE(LoadWindowState("Krit", &back, &col, &dir));
    EXPECT_EQ(col, 7);
    EXPECT_EQ(dir, 1);
    EXPECT_EQ(back.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // Left of the screen: moved to 0 minus its width; above it: top 0.
    EXPECT_EQ(back.rcNormalPosition.left, -300);
    EXPECT_EQ(back.rcNormalPosition.right, 0);
    EXPECT_EQ(back.rcNormalPosition.top, 0);
    EXPECT_EQ(back.rcNormalPosition.bottom, 300);

    // Twelve values follow the leading number, which says 11, so the entry is refused. The next
    // one says 12 but brings only four, and a section that was never saved fails as well.
    WritePrivateProfileString("Krit", "State", "11 0 1 0 0 0 0 10 10 200 200 0 0", AlviewIni().c_str());
    EXPECT_FALSE(LoadWindowState("Krit", &back, &col, &dir));
    WritePrivateProfileString("Krit", "State", "12 0 1 0 0", AlviewIni().c_str());
    EXPECT_FALSE(LoadWindowState("Krit", &back, &col, &dir));
    EXPECT_FALSE(LoadWindowState("Nothing", &back, &col, &dir));
}

}  // namespace
