// The lists of tables created on demand in DATABASE.INI [TableInfo].
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TableList.h"
#include "zrplatform/profile.h"
#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

namespace {

using zrtab::TableList;

// Checks how TableList keeps the names of tables made on demand as one comma-separated text under
// a key of [TableInfo]. Ensure calls the given maker for a name that is not listed and adds the
// name when the maker answers 0. The INI file is the shared state: lists in other objects, threads
// and processes work on the same text, so the tests read it back directly or through a fresh
// TableList. The name checks at the end need no file.
class TableLists : public zrtest::SessionTest {
protected:
    std::string Ini() const { return program_file("DATABASE.INI"); }
    // Reads the file without TableList. The buffer suits the short lists; the long-list test uses
    // Text() instead.
    std::string Value(const char* key) const {
        char buf[4096] = {};
        GetPrivateProfileString("TableInfo", key, "", buf, sizeof buf, Ini().c_str());
        return buf;
    }
};

TEST_F(TableLists, FirstNameKeepsTheDefaultInFrontAndOnlyMadeTablesAreListed) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // list reads it. It has no [TableInfo] section yet.
    std::ofstream(Ini()) << "[MYSQL]\r\nDataBaseName=x\r\n";
    TableList list("ZrlogTableExist");
    int made = 0;
    // The comma expression counts the call and yields 0, the status for a table that was made.
    EXPECT_EQ(list.Ensure("ZRLOG_001", [&] { return static_cast<short>(++made, 0); }), 0);
    EXPECT_EQ(Value("ZrlogTableExist"), "0ZRLOG_001,");
    // Listed: nothing is made again, whatever the case of the name.
    EXPECT_EQ(list.Ensure("zrlog_001", [&] { return static_cast<short>(++made, 0); }), 0);
    EXPECT_EQ(made, 1);
    // A table that could not be made is not listed, and its status comes back.
    EXPECT_EQ(list.Ensure("ZRLOG_002", [] { return static_cast<short>(17); }), 17);
    EXPECT_EQ(Value("ZrlogTableExist"), "0ZRLOG_001,");
    // A failed attempt is not remembered: the same name is made and listed on the next call.
    EXPECT_EQ(list.Ensure("ZRLOG_002", [] { return static_cast<short>(0); }), 0);
    // The leading 0 and the last comma are not part of any name.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"ZRLOG_001", "ZRLOG_002"}));
    // The other keys of the file stay.
    char buf[16] = {};
    GetPrivateProfileString("MYSQL", "DataBaseName", "", buf, sizeof buf, Ini().c_str());
    EXPECT_STREQ(buf, "x");
    // Another family's list is its own.
    EXPECT_FALSE(TableList("Zr2logTableExist").Contains("ZRLOG_001"));
}

TEST_F(TableLists, NamesAreWholeItemsNotParts) {
    // "001" is part of ZRLOG_0012 but the table ZRLOG_001 is not listed.
    EXPECT_FALSE(TableList::Lists("0ZRLOG_0012,ZRLOG_100,", "ZRLOG_001"));
    EXPECT_TRUE(TableList::Lists("0ZRLOG_0012,ZRLOG_100,", "ZRLOG_100"));
    // The first name follows the 0 directly, so the 0 has to be dropped before comparing.
    EXPECT_TRUE(TableList::Lists("0ZRLOG_001,", "ZRLOG_001"));
    EXPECT_FALSE(TableList::Lists("0", "ZRLOG_001"));
    // The closing comma leaves an empty piece behind it, which must not count as a name.
    EXPECT_FALSE(TableList::Lists("0ZRLOG_001,", ""));
    EXPECT_EQ(TableList::Parse("0"), std::vector<std::string>{});
}

TEST_F(TableLists, ChangesByOthersAreSeen) {
    TableList list("ZrlogTableExist");
    EXPECT_FALSE(list.Contains("ZRLOG_007"));
    // Written behind the back of the list object, which has already answered once; a copy of the
    // text kept from then would fail the next check.
    WritePrivateProfileString("TableInfo", "ZrlogTableExist", "0ZRLOG_007,", Ini().c_str());
    EXPECT_TRUE(list.Contains("ZRLOG_007"));
}

TEST_F(TableLists, AListLongerThanAnyBufferIsKeptWhole) {
    TableList list("ZrlogTableExist");
    std::string all = "0";
    // About 22,900 characters, far more than a fixed buffer such as the 4096 bytes in Value would
    // hold.
    for (int i = 0; i < 2000; ++i) all += "ZRLOG_T" + std::to_string(i) + ",";
    WritePrivateProfileString("TableInfo", "ZrlogTableExist", all.c_str(), Ini().c_str());
    EXPECT_EQ(list.Ensure("ZRLOG_LAST", [] { return static_cast<short>(0); }), 0);
    EXPECT_EQ(list.Text(), all + "ZRLOG_LAST,");
    EXPECT_EQ(list.Names().size(), 2001u);
}

// Two processes and two threads of each list names at the same time; none is lost.
TEST_F(TableLists, WritersInSeveralProcessesLoseNoName) {
    constexpr int kNames = 25;
    // Each call has its own TableList, so the writers share nothing but the file.
    auto work = [](int who) {
        TableList list("ZrlogTableExist");
        for (int i = 0; i < kNames; ++i) {
            list.Ensure("ZRLOG_" + std::to_string(who) + "_" + std::to_string(i), [] {
                // Keeps the maker busy for a while, so that the writers overlap between looking up
                // a name and listing it.
                std::this_thread::sleep_for(std::chrono::microseconds(200));  // the CREATE TABLE
                return static_cast<short>(0);
            });
        }
    };
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            // The writers are 0, 1, 10 and 11, which keeps all their names distinct.
            std::thread t([&] { work(10 * k + 1); });
            work(10 * k);
            t.join();
            // Leaves without returning into the test body, so the child runs neither the fixture's
            // TearDown nor the test program's exit handlers.
            _exit(0);
        }
    }
    for (pid_t p : kids) {
        const int st = zrtest::WaitChild(p, "a process adding tables", 120000);
        ASSERT_NE(st, -1);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::vector<std::string> names = TableList("ZrlogTableExist").Names();
    std::set<std::string> unique(names.begin(), names.end());
    // A lost name lowers both counts, while a name listed twice raises this one alone.
    EXPECT_EQ(names.size(), 4u * kNames);
    EXPECT_EQ(unique.size(), 4u * kNames);
}

TEST(TableNames, OnlyLettersDigitsAndUnderscore) {
    EXPECT_TRUE(zrtab::IsPlainTableName("ZRLOG_001"));
    EXPECT_TRUE(zrtab::IsPlainTableName("zr2log_4294967295"));
    // The byte \xe6 is a letter in Latin-1 but is refused like the punctuation: letters here means
    // ASCII.
    for (const char* bad : {"", "ZRLOG_0`1", "ZRLOG_a b", "ZRLOG_1;", "ZRLOG_'1", "ZRLOG_\xe6", "a/b"}) {
        EXPECT_FALSE(zrtab::IsPlainTableName(bad)) << bad;
    }
    // MySQL allows 64 characters in a table name.
    EXPECT_FALSE(zrtab::IsPlainTableName(std::string(65, 'a')));
}

}  // namespace
