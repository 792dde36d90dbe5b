// Command lines split into program, options, values and items.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A line without arguments fails at FirstPair and gives an empty list. FirstPair has already
// filled o and v, so the loop stores them before it asks NextPair for more.
Pairs AllPairs(CCommandLine& c) {
    Pairs out;
    std::string o, v;
    if (!c.FirstPair(o, v)) return out;
    do out.emplace_back(o, v);
    while (c.NextPair(o, v));
    return out;
}

TEST(CommandLine, ItemsPairsAndTheClassLibrarysParameters) {
    // A value straight after the program leaves Item(1) empty: "ZRCB.EXE 2 117 -x" has "" and
    // "117" as items 1 and 2, and its 2 comes back as the first pair. A blank splits even inside
    // quotes, so the quoted path falls into two items.
    struct Case {
        const char* line;
        std::string program, item0, item1, item2;
        bool firstIsValue;
        Pairs pairs;  // FirstPair, then NextPair until 0
        std::string fileName;
    } cases[] = {
        {"PROG.EXE /db SUITE extra", "PROG.EXE", "PROG.EXE", "/db", "SUITE", false, {{"db", "SUITE"}, {"", "extra"}},
         "SUITE"},
        {"PROG.EXE 3", "PROG.EXE", "PROG.EXE", "", "", true, {{"", "3"}}, "3"},
        {"  ZRCB.EXE 2 117 -x  ", "ZRCB.EXE", "ZRCB.EXE", "", "117", true, {{"", "2"}, {"", "117"}, {"x", ""}}, "2"},
        {"\"C:\\Program Files\\ZRM\\PROG.EXE\" -m 5", "C:\\Program", "\"C:\\Program", "", "-m",
         true, {{"", "Files\\ZRM\\PROG.EXE\""}, {"m", "5"}}, "Files\\ZRM\\PROG.EXE\""},
        {"\"PROG.EXE\" /a", "PROG.EXE", "\"PROG.EXE\"", "/a", "", false, {{"a", ""}}, ""},
        {"", "", "", "", "", true, {}, ""},
        {"   ", "", "", "", "", true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCommandLine cl(c.line);
        EXPECT_EQ(cl.GetProgram(), c.program);
        EXPECT_EQ(cl.Item(0), c.item0);
        EXPECT_EQ(cl.Item(1), c.item1);
        EXPECT_EQ(cl.Item(2), c.item2);
        // The longest row has four items, so index 7 lies past the end in each case and must give
        // an empty text.
        EXPECT_EQ(cl.Item(7), "");
        EXPECT_EQ(cl.FirstIsValue(), c.firstIsValue);
        EXPECT_EQ(AllPairs(cl), c.pairs);
        // The file name is the first argument that is no flag, so SUITE counts here although the
        // pairs treat it as the value of db.
        EXPECT_EQ(std::string(cl.m_strFileName), c.fileName);
    }
}

TEST(CommandLine, StandardFlagsReachTheClassLibrary) {
    CCommandLine print("APP.EXE /p report.txt");
    EXPECT_EQ(print.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_STREQ(print.m_strFileName, "report.txt");
    CCommandLine automated("APP.EXE -Automation x");
    EXPECT_TRUE(automated.m_bRunAutomated);
    EXPECT_FALSE(automated.m_bShowSplash);
    CCommandLine plain("APP.EXE");
    EXPECT_EQ(plain.m_nShellCommand, CCommandLineInfo::FileNew);
}

TEST(CommandLine, TheRunningProgramsOwnLine) {
    // Without an argument the object takes the process's own line, so the expected name depends on
    // what the test executable is called.
    CCommandLine own;
    EXPECT_FALSE(own.GetProgram().empty());
    EXPECT_EQ(own.GetAppName(), "zr32_command_line_test");
}

}  // namespace
