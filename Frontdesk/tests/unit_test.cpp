// The main menu's rules that need no window: the mode of the command line,
// the password time-out table, the state machine's table, the command
// tables and the menu text tables.
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "Frontdesk.h"

namespace {

// The expected mode -1 stands for a refusal. The word must match as a whole but in either letter
// case: "ZrMm" gives mode 1, while "ZRM " with a trailing blank is refused. The change number has
// an upper limit as well: 31999 still passes, 32000 does not.
TEST(StartUp, ModeWordAndChange) {
    struct Case {
        const char* line;
        int change, mode;
    } cases[] = {
        {"ZRM", 1, 0},      {"zrmm", 1, 1},   {"ZrMm", 0, 1},   {"ZRM ", 1, -1},   {"ZRM ZRMM", 1, -1},
        {"", 1, -1},        {"ZRMMM", 1, -1}, {"ZRM", 31999, 0}, {"ZRM", 32000, -1}, {"ZRM", 32001, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FrontdeskChooseMode(c.line, c.change), c.mode) << c.line << " " << c.change;
}

// Settings of 0 and below share the 300 second entry. From 1 to 4 the time doubles from 900 to
// 7200, and 5 drops to 60, which 7, past the end of the listed settings, gets too.
TEST(StartUp, PasswordTimeOutTable) {
    const std::pair<int, int> cases[] = {{-3, 300}, {0, 300}, {1, 900}, {2, 1800}, {3, 3600}, {4, 7200}, {5, 60}, {7, 60}};
    for (auto [setting, seconds] : cases) EXPECT_EQ(FrontdeskPasswordSeconds(setting), seconds) << setting;
}

// Each row reads state, event, next state, action. Event 14 keeps the state in the four states
// tried here, yet in state 3 it still yields action 23, so an unchanged state does not mean that
// nothing is to be done. State 0 answers with next 0 and action 0.
TEST(StateMachine, Transitions) {
    struct Case {
        int state, event, next, action;
    } cases[] = {
        {1, 1, 2, 1},   {1, 16, 4, 9},  {1, 14, 1, 0},  {2, 4, 4, 2},   {2, 10, 3, 3},  {2, 14, 2, 0},
        {3, 14, 3, 23}, {3, 3, 4, 20},  {3, 18, 5, 6},  {3, 2, 2, 4},   {4, 6, 3, 5},   {4, 7, 2, 21},
        {4, 12, 1, 22}, {4, 9, 2, 0},   {5, 20, 3, 11}, {5, 19, 5, 13}, {5, 14, 5, 0},  {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const FrontdeskTransition t = FrontdeskLookupTransition(c.state, c.event);
        EXPECT_EQ(t.next, c.next) << c.state << "/" << c.event;
        EXPECT_EQ(t.action, c.action) << c.state << "/" << c.event;
    }
}

// For FD_DIALOG_NOTIFY the event depends on both parameters: wParam 2 gives 5 with lParam 3 but 10
// with lParam 4. The high word of wParam counts too: 7 with lParam 6 is event 19, and the same
// pair with LBN_DBLCLK is event 20.
TEST(StateMachine, MessagesToEvents) {
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        int event;
    } cases[] = {
        {FD_DIALOG_NOTIFY, 1, 3, 4},   {FD_DIALOG_NOTIFY, 2, 3, 5},   {FD_DIALOG_NOTIFY, 2, 6, 5},
        {FD_DIALOG_NOTIFY, 2, 4, 10},  {FD_DIALOG_NOTIFY, 5, 9, 11},  {FD_DIALOG_NOTIFY, 7, 6, 19},
        {FD_DIALOG_NOTIFY, MAKEWPARAM(7, LBN_DBLCLK), 6, 20},         {FD_DIALOG_NOTIFY, 2, 5, -1},
        {FD_CHECK_RESULT, 900, 0, 6},  {FD_CHECK_RESULT, 903, 0, 9},  {FD_CHECK_RESULT, 904, 0, 13},
        {FD_CHECK_RESULT, 905, 0, 12}, {FD_CHECK_RESULT, 906, 0, -1}, {WM_COMMAND, 151, 0, 1},
        {WM_COMMAND, 152, 0, 3},       {WM_COMMAND, 153, 0, 2},       {WM_COMMAND, 154, 0, 18},
        {WM_COMMAND, 126, 0, 16},      {WM_COMMAND, 202, 0, 14},      {WM_COMMAND, 132, 0, 14},
        {WM_COMMAND, 135, 0, -1},      {WM_TIMER, 30, 0, -1},
    };
    for (const Case& c : cases) {
        int event = -1;
        const int rc = FrontdeskMenuCommand(nullptr, c.msg, c.wParam, c.lParam, &event);
        // A nonzero return counts as no event, whatever the call left in the variable, so it
        // compares equal to the -1 of the rows that expect none.
        EXPECT_EQ(rc == 0 ? event : -1, c.event) << c.msg << " " << c.wParam << " " << c.lParam;
    }
}

// Both modes must keep the same table rules: at most 49 rows with the end row counted, and the
// command -1 in the last one.
TEST(Menus, CommandTablesFitTheirMenusAndEnd) {
    for (int mode : {0, 1}) {
        const auto& table = FrontdeskCommandTable(mode);
        ASSERT_LE(table.size(), 49u);
        EXPECT_EQ(table.back().command, -1);
        std::set<int> seen;
        for (const FrontdeskCommandRow& r : table) {
            // The end row carries no real command, so it stays out of the duplicate and range
            // checks.
            if (r.command == -1) break;
            // The second member of what insert returns is false when the command is already in the
            // set, so a repeated command fails here.
            EXPECT_TRUE(seen.insert(r.command).second) << r.command;
            EXPECT_GE(r.right, 0) << r.command;
        }
        EXPECT_TRUE(seen.count(126) && seen.count(132));
    }
    // One command can have a different title text in each mode, here 170 in mode 0 and 168 in mode
    // 1. A command that the mode's table lacks gives a null pointer, as the 318 and 53 lookups
    // show.
    EXPECT_EQ(FrontdeskFindCommandRow(0, 126)->titleText, 170);
    EXPECT_EQ(FrontdeskFindCommandRow(1, 126)->titleText, 168);
    EXPECT_EQ(FrontdeskFindCommandRow(1, 318), nullptr);
    EXPECT_EQ(FrontdeskFindCommandRow(0, 53), nullptr);
    EXPECT_EQ(FrontdeskFindCommandRow(1, 6)->titleText, 252);
    EXPECT_EQ(FrontdeskFindCommandRow(0, 8)->notStartModule, 0);
    EXPECT_EQ(FrontdeskFindCommandRow(0, 4)->notStartModule, 1);
}

TEST(Menus, TextRowsOfModeZeroNameEveryEntry) {
    const auto& rows = FrontdeskMenuTexts(0);
    EXPECT_EQ(rows.size(), 64u);
    int inactive = 0, top = 0;
    for (const FrontdeskMenuTextRow& r : rows) {
        if (!r.active) ++inactive;
        // An inactive top-level row is not counted, so the 7 below are the active ones.
        if (r.topLevel && r.active) ++top;
    }
    EXPECT_EQ(inactive, 2);  // 331 and 330, pruned from the menu
    EXPECT_EQ(top, 7);
    // The Print logs pop-up of History has its two commands as children.
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are stored parent first, with the children right behind it, so they are found at i
        // + 1 and i + 2. subPos counts from 0, which gives the second child 1.
        if (rows[i].barPos == 1 && !rows[i].topLevel && rows[i].children == 2) {
            EXPECT_EQ(rows[i + 1].key, 7);
            EXPECT_EQ(rows[i + 2].key, 308);
            EXPECT_EQ(rows[i + 2].subPos, 1);
        }
    }
    // The task name is compared with its letter case.
    EXPECT_TRUE(FrontdeskKnownTask("Bellboard"));
    EXPECT_FALSE(FrontdeskKnownTask("BELLBOARD"));
}

}  // namespace

namespace {

// Scrambling keeps the length and must be undone exactly, also for a byte above 0x7F such as \xe6.
// The buffers of 7 hold six characters and the terminator.
TEST(Users, StoredPasswordFormTurnsBackAndKeepsTheField) {
    for (const char* plain : {"abc", "abc12", "ZZZZZZ", "~!~!~!", "a\xe6z", ""}) {
        char stored[7] = {}, back[7] = {};
        ScrambleUserPassword(plain, stored);
        EXPECT_EQ(std::strlen(stored), std::strlen(plain)) << plain;
        // An empty password has to give an empty stored form, so the two are equal and the
        // inequality check must be skipped.
        if (plain[0]) {
            EXPECT_STRNE(stored, plain) << plain;
        }
        UnscrambleUserPassword(stored, back);
        EXPECT_STREQ(back, plain);
    }
    // The two inputs differ in the last character alone: the first five stored bytes must agree,
    // so a character has no effect on the bytes before it.
    char a[7] = {}, b[7] = {};
    ScrambleUserPassword("aaaaaa", a);
    ScrambleUserPassword("aaaaab", b);
    EXPECT_EQ(std::memcmp(a, b, 5), 0);
    EXPECT_NE(a[5], b[5]);
    EXPECT_NE(a[0], a[1]);  // the position counts
}

// Missing fields come back as an empty word and delay 0. The delay takes the leading digits, so
// "12abc" gives 12, and arguments after a blank stay in the command line.
TEST(AutoStart, EntriesSystemClassesAndOsWords) {
    struct Entry {
        const char* value;
        const char *line, *os;
        long delay;
    } entries[] = {
        {"ALRECV32.EXE,ALL,5000", "ALRECV32.EXE", "ALL", 5000},
        {"ZRCD32 1,all", "ZRCD32 1", "all", 0},
        {"X,WinNT,12abc", "X", "WinNT", 12},
        {"X", "X", "", 0},
        {"", "", "", 0},
    };
    for (const Entry& e : entries) {
        const FrontdeskAutoStartEntry p = FrontdeskParseAutoStart(e.value);
        EXPECT_EQ(p.commandLine, e.line) << e.value;
        EXPECT_EQ(p.osWord, e.os) << e.value;
        EXPECT_EQ(p.delay, e.delay) << e.value;
    }
    // Version values: low word minor/major bytes, bit 14, high word with its bytes exchanged.
    EXPECT_EQ(FrontdeskSystemClass(0x00000A03), 5);        // 3.10 without bit 14
    // The low word 0x5F03 holds major 3 and minor 0x5F, which is 95. Bit 14 lies inside the minor
    // byte and is set here as part of 95.
    EXPECT_EQ(FrontdeskSystemClass(0x07005F03), 95);       // 3.95, h = 7
    // The low word is the same as in the line before, so the high word alone moves the class from
    // 95 to 98.
    EXPECT_EQ(FrontdeskSystemClass(0x070A5F03), 98);       // h = 0x0A07
    EXPECT_EQ(FrontdeskSystemClass(0x00000004), 0);        // 4.0: no class
    EXPECT_EQ(FrontdeskSystemClass(0x00004005), 2000);     // this system
    // The zeros in yes merely fill up the four places and are not classes.
    const struct {
        const char* word;
        int yes[4];
    } words[] = {
        {"ALL", {95, 98, 4, 2000}}, {"win9x", {95, 98, 0, 0}}, {"Win95", {95, 0, 0, 0}},
        {"WIN98", {98, 0, 0, 0}},  {"WinNT", {4, 2000, 0, 0}}, {"WinNT4", {4, 0, 0, 0}},
        {"Win2K", {2000, 0, 0, 0}}, {"Linux", {0, 0, 0, 0}},  {"", {0, 0, 0, 0}},
    };
    for (const auto& w : words)
        for (int cls : {95, 98, 4, 2000, 5, 0}) {
            // "ALL" also selects the classes 5 and 0, which its yes list does not name.
            bool expected = std::string(w.word) == "ALL";
            // Class 0 is among those tried, so without the y != 0 test the filler zeros would make
            // "Linux" expect a match for it.
            for (int y : w.yes) expected = expected || (y != 0 && y == cls);
            EXPECT_EQ(FrontdeskOsWordSelects(w.word, cls), expected) << w.word << " " << cls;
        }
}

}  // namespace
