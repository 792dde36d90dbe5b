/*
 * Runs the profile functions against real files in a temporary folder and checks the returned
 * values, last errors, buffer bytes and file bytes. The fixture points the configuration folder
 * and the drive root into that folder through the environment, so bare names, WIN.INI and drive
 * paths all stay inside it. Single reads and writes are rows of a table, and one loop gives each
 * row its own starting file. Separate tests cover what needs several steps: writes of many values,
 * refusals, name lookup, file modes and threads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Each test gets a new object and so a new root folder, which TearDown removes with all that was
// written.
class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be an array that can be
        // changed, not a pointer to a literal.
        char tmpl[] = "/tmp/zrm-ini-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ + "/cfg");
        // The environment outlives a test; the 1 overwrites the value left by the test before,
        // whose folder is already gone.
        setenv("ZRM_CONFIG_DIR", (root_ + "/cfg").c_str(), 1);
        setenv("ZRM_DRIVE_ROOT", (root_ + "/drives").c_str(), 1);
        // A full path, so the tests that use it do not depend on the lookup of bare names.
        file_ = root_ + "/TESK.INI";
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const std::string& text, const std::string& path = {}) {
        // Binary mode keeps CR and LF as given. The stream is a temporary and closes at the end of
        // the statement, so the bytes are there for the next call.
        std::ofstream(path.empty() ? file_ : path, std::ios::binary) << text;
    }
    // A missing file reads as empty text, just like an empty file; where the difference matters,
    // the tests ask fs::exists.
    std::string bytes(const std::string& path = {}) {
        std::ifstream f(path.empty() ? file_ : path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string get(const char* sec, const char* key, const char* def = "") {
        char buf[512];
        DWORD n = GetPrivateProfileString(sec, key, def, buf, sizeof buf, file_.c_str());
        // Built from the returned length and not up to the NUL, so a wrong count shows up as a
        // wrong string.
        return std::string(buf, n);
    }

    std::string root_;
    std::string file_;
};

TEST_F(Ini, ReadsWritesAndKeepsTheRestOfTheFile) {
    // CR LF and bare LF are mixed on purpose, with blanks round one '=', so that any tidying of
    // untouched lines would show in the byte comparison.
    put("; plant\r\n[Install]\r\nDATADir = C:\\ZRM\\DATA \r\n\r\n[Line]\nBaud=9600\n");
    EXPECT_EQ(get("install", "datadir"), "C:\\ZRM\\DATA");
    EXPECT_EQ(GetPrivateProfileInt("LINE", "baud", 5, file_.c_str()), 9600u);
    EXPECT_TRUE(WritePrivateProfileString("LINE", "BAUD", "19200", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("line", "Port", "COM2", file_.c_str()));
    // The changed line keeps its own spelling, Baud, and its LF, though the caller wrote BAUD. The
    // new Port line ends in CR LF even in a section of LF lines.
    EXPECT_EQ(bytes(), "; plant\r\n[Install]\r\nDATADir = C:\\ZRM\\DATA \r\n\r\n[Line]\nBaud=19200\nPort=COM2\r\n");
    // All three NULL asks for a flush of what would be cached: the answer is
    // FALSE, as Windows gives it, and the file stays as it is.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(bytes(), "; plant\r\n[Install]\r\nDATADir = C:\\ZRM\\DATA \r\n\r\n[Line]\nBaud=19200\nPort=COM2\r\n");
}

// One fixture file; each case reads or writes it (or a file of its own) and
// checks the returned value, the buffer bytes and, for writes, the file bytes.
const std::string kPlant =
    "; plant settings\r\n"
    "[Alpha]\r\n"
    "Key1 = one \r\n"
    "key2=\"quoted\"\r\n"
    "Single='it is'\r\n"
    "Odd=\"half'\r\n"
    ";Hidden=comment\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[beta]\r\n"
    "N=12abc\r\n"
    "Neg=-7\r\n"
    "Plus=+8\r\n"
    "Hex=0x10\r\n"
    "Empty=\r\n"
    "Num=\"42\"\r\n"
    "Sep=a\xA6" "b\xE6\xF8\xE5\r\n"
    "noequals\r\n";

// One value for each function the table calls; GetPrivateProfileString serves both single values
// and the lists it gives for a NULL section or key.
enum class Op { Str, Int, Section, Names, Write, WriteSection };

// One call with its expected outcome. Fields left off at the end of a row take their defaults, so
// a read that names no file text reads kPlant.
struct Case {
    const char* what;
    Op op;
    const char* sec;
    const char* key;
    const char* arg;  // default, value or section lines
    // The size told to the function, not that of the real buffer, which is larger; integer reads
    // and writes do not use it.
    DWORD size;
    // Wide enough on 64-bit Linux to hold a UINT without a sign change: -7 is expected as
    // 4294967289.
    long ret;             // returned length, UINT value or BOOL
    // Only as many bytes as this holds are compared, so the closing NULs have to be spelled out,
    // and an empty string checks nothing.
    std::string out = {};    // reads: the buffer's first bytes
    // A write row must set this, even when the file should stay as it was; left empty, it would
    // expect an empty file.
    std::string after = {};  // writes: the file afterwards ("-" = no file)
    std::string before = kPlant;  // "-" = no file
};

// Stands for no file at all, since an empty text already means a file without bytes.
const std::string kNoFile = "-";

// Expected buffers use the s suffix because a plain literal would end at its first NUL when made
// into a string. Section lines passed in arg are plain pointers and end at their double NUL
// instead. Literals such as "\xA6" "b" are split because a hex escape takes in every hex digit
// that follows, and b is one.
std::vector<Case> cases() {
    // Returned list lengths count the NUL of each name but not the closing one: Alpha and beta
    // give 6 + 5 = 11. With a size of 8, 6 bytes are copied and two NULs follow. In the row with a
    // size of 0, the expected "#" is the loop's fill byte, which proves that nothing was written.
    return {
        // defaults
        {"missing file", Op::Str, "Alpha", "Key1", "dflt  ", 64, 4, "dflt\0"s, {}, kNoFile},
        {"missing section", Op::Str, "Gamma", "Key1", "d \t ", 64, 1, "d\0"s},
        {"missing key", Op::Str, "Alpha", "Nope", "  lead", 64, 6, "  lead\0"s},
        {"NULL default", Op::Str, "Alpha", "Nope", nullptr, 64, 0, "\0"s},
        {"empty value is no default", Op::Str, "beta", "Empty", "d", 64, 0, "\0"s},
        {"comment is no key", Op::Str, "Alpha", ";Hidden", "d", 64, 1, "d\0"s},
        {"line without = is no key", Op::Str, "beta", "noequals", "d", 64, 1, "d\0"s},
        // names, blanks, quotes, duplicates, bytes
        {"names in any case, trimmed", Op::Str, "ALPHA", "KEY1", "", 64, 3, "one\0"s},
        {"double quotes", Op::Str, "alpha", "key2", "", 64, 6, "quoted\0"s},
        {"single quotes", Op::Str, "Alpha", "Single", "", 64, 5, "it is\0"s},
        {"unmatched quotes kept", Op::Str, "Alpha", "Odd", "", 64, 6, "\"half'\0"s},
        {"first duplicate wins", Op::Str, "Alpha", "DUP", "", 64, 5, "first\0"s},
        {"bytes 0x80-0xFF as they are", Op::Str, "beta", "Sep", "", 64, 6, "a\xA6" "b\xE6\xF8\xE5\0"s},
        {"';' inside a value is no comment", Op::Str, "Router", "Line1", "", 64, 20, "0\xA6" "9;001:002 -> 003:4\0"s, {},
         "[Router]\r\nLine1=0\xA6" "9;001:002 -> 003:4\r\n"},
        {"LF file", Op::Str, "s", "k", "", 64, 1, "v\0"s, {}, "[s]\nk=v\n"},
        {"CR-only file", Op::Str, "s", "k2", "", 64, 2, "v2\0"s, {}, "[s]\rk=v\rk2=v2"},
        // where a section and a key begin and end
        {"'[' inside a value starts no section", Op::Str, "a", "k", "d", 64, 1, "d\0"s, {}, "[b]\nx=[a]\nk=no\n"},
        {"indented header and key", Op::Str, "a", "k", "", 64, 1, "v\0"s, {}, "[b]\nk=no\n \t[ A ] x\n\t k \t= v\n"},
        {"key of a later section of that name", Op::Str, "a", "k", "", 64, 1, "v\0"s, {}, "[a]\nx=1\n[b]\nk=no\n[A]\nk=v\n"},
        {"key of the next section is not found", Op::Str, "a", "k", "d", 64, 1, "d\0"s, {}, "k=top\n[a]\nx=1\n[b]\nk=no\n"},
        {"longer key with the same start", Op::Str, "a", "key1", "d", 64, 1, "d\0"s, {}, "[a]\nKey10=no\nkey1 x=no\n"},
        {"header without ']'", Op::Str, "a b", "k", "", 64, 1, "v\0"s, {}, "[a b \r\nk=v\r\n"},
        {"empty key name", Op::Str, "a", "", "d", 64, 1, "v\0"s, {}, "[a]\n = v\n"},
        // value buffer too small
        {"value cut", Op::Str, "Alpha", "Key1", "", 3, 2, "on\0"s},
        {"value exactly fits", Op::Str, "Alpha", "Key1", "", 4, 3, "one\0"s},
        {"buffer of 1", Op::Str, "Alpha", "Key1", "", 1, 0, "\0"s},
        {"buffer of 0", Op::Str, "Alpha", "Key1", "", 0, 0, "#"s},
        // lists
        {"NULL section lists sections", Op::Str, nullptr, nullptr, "d", 64, 11, "Alpha\0beta\0\0"s},
        {"section list cut", Op::Str, nullptr, nullptr, "d", 8, 6, "Alpha\0\0\0"s},
        {"section list exactly fits", Op::Str, nullptr, nullptr, "d", 12, 11, "Alpha\0beta\0\0"s},
        {"list in buffer of 2", Op::Str, nullptr, nullptr, "d", 2, 0, "\0\0"s},
        {"list in buffer of 1", Op::Str, nullptr, nullptr, "d", 1, 0, "\0"s},
        {"no sections", Op::Names, nullptr, nullptr, nullptr, 64, 0, "\0\0"s, {}, kNoFile},
        {"section names", Op::Names, nullptr, nullptr, nullptr, 64, 11, "Alpha\0beta\0\0"s},
        {"duplicate section listed once", Op::Names, nullptr, nullptr, nullptr, 64, 4, "A\0b\0\0"s, {}, "[A]\n[b]\n[a]\n"},
        {"NULL key lists keys once each", Op::Str, "alpha", nullptr, "d", 64, 25, "Key1\0key2\0Single\0Odd\0Dup\0\0"s},
        {"key list cut", Op::Str, "alpha", nullptr, "d", 9, 7, "Key1\0ke\0\0"s},
        {"keys of missing section", Op::Str, "gamma", nullptr, "d", 64, 0, "\0\0"s},
        {"section lines", Op::Section, "BETA", nullptr, nullptr, 128, 68,
         "N=12abc\0Neg=-7\0Plus=+8\0Hex=0x10\0Empty=\0Num=\"42\"\0Sep=a\xA6" "b\xE6\xF8\xE5\0noequals\0\0"s},
        {"section lines cut", Op::Section, "beta", nullptr, nullptr, 10, 8, "N=12abc\0\0\0"s},
        {"missing section lines", Op::Section, "gamma", nullptr, nullptr, 10, 0, "\0\0"s},
        // integers: sign and leading decimal digits only
        {"int trailing text", Op::Int, "beta", "N", "5", 0, 12},
        {"int negative", Op::Int, "beta", "Neg", "5", 0, static_cast<long>(static_cast<UINT>(-7))},
        {"int plus", Op::Int, "beta", "Plus", "5", 0, 8},
        {"int 0x is not hex", Op::Int, "beta", "Hex", "5", 0, 0},
        {"int in quotes", Op::Int, "beta", "Num", "5", 0, 42},
        {"int empty gives default", Op::Int, "beta", "Empty", "5", 0, 5},
        {"int no digits", Op::Int, "Alpha", "Key1", "5", 0, 0},
        {"int missing", Op::Int, "beta", "None", "-3", 0, static_cast<long>(static_cast<UINT>(-3))},
        // writes keep every other byte
        {"replace keeps key case and line end", Op::Write, "A", "KEY1", "uno", 0, TRUE, {},
         "[a]\nx=0\nKey1=uno\n; c\n", "[a]\nx=0\n Key1 = one\n; c\n"},
        {"new key after the last entry", Op::Write, "alpha", "New", "\xA6" "x", 0, TRUE, {},
         "; c\r\n[Alpha]\r\nK=1\r\nNew=\xA6" "x\r\n; tail\r\n\r\n[b]\r\n", "; c\r\n[Alpha]\r\nK=1\r\n; tail\r\n\r\n[b]\r\n"},
        {"new key in empty section", Op::Write, "b", "k", "v", 0, TRUE, {}, "[a]\n[B]\r\nk=v\r\n", "[a]\n[B]"},
        {"new section at the end", Op::Write, "New", "k", "v", 0, TRUE, {}, "[a]\nx=1\r\n[New]\r\nk=v\r\n", "[a]\nx=1"},
        {"new file", Op::Write, "S", "k", "v", 0, TRUE, {}, "[S]\r\nk=v\r\n", kNoFile},
        {"NULL value deletes key and its duplicates", Op::Write, "a", "dup", nullptr, 0, TRUE, {},
         "[A]\nx=1\n[b]\ndup=3\n", "[A]\ndup=1\nx=1\nDUP=2\n[b]\ndup=3\n"},
        {"NULL key deletes section", Op::Write, "a", nullptr, nullptr, 0, TRUE, {}, "; top\n[b]\ny=2\n",
         "; top\n[A]\nx=1\n; c\n\n[b]\ny=2\n[a]\nz=3\n"},
        {"delete in missing file creates nothing", Op::Write, "a", "k", nullptr, 0, TRUE, {}, kNoFile, kNoFile},
        {"same value leaves the file", Op::Write, "a", "k", "v", 0, TRUE, {}, "[a]\nk = v\n", "[a]\nk = v\n"},
        {"NULL section is refused", Op::Write, nullptr, "k", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"section replaced", Op::WriteSection, "a", nullptr, "p=1\0q=2\0\0", 0, TRUE, {},
         "[A]\r\np=1\r\nq=2\r\n\r\n[b]\r\ny=2\r\n", "[A]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n[a]\r\nz=3\r\n"},
        {"section written anew", Op::WriteSection, "c", nullptr, "p=1\0\0", 0, TRUE, {}, "[a]\r\n[c]\r\np=1\r\n",
         "[a]"},
        {"NULL lines delete section", Op::WriteSection, "a", nullptr, nullptr, 0, TRUE, {}, "[b]\n", "[a]\nx=1\n[b]\n"},
        // nothing written can make a line of its own or be read back under another name
        {"CR in a value", Op::Write, "language", "Lan01", "German\r[ExtAlarmClient]\rLaunch=1", 0, FALSE, {},
         "[language]\r\nLan01=English\r\n", "[language]\r\nLan01=English\r\n"},
        {"LF in a value", Op::Write, "a", "k", "v\n[b]", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"CR LF in a new key's value", Op::Write, "a", "k", "v\r\nx=1", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"line end in a key", Op::Write, "a", "k\n[b]\nx", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"line end in a section", Op::Write, "a]\r[b", "k", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"']' in a section", Op::Write, "ExtAlarmClient] x", "Launch", "1", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"'=' in a key", Op::Write, "a", "Launch=1 x", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"key that is a header", Op::Write, "a", "[ExtAlarmClient]", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"key that is a comment", Op::Write, "a", " ;k", "v", 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"line end in a deleted key", Op::Write, "a", "k\rx", nullptr, 0, FALSE, {}, "[a]\nk\rx=1\n", "[a]\nk\rx=1\n"},
        {"line end in a section's line", Op::WriteSection, "a", nullptr, "p=1\rq=2\0\0", 0, FALSE, {}, "[a]\nx=1\n",
         "[a]\nx=1\n"},
        {"section line that is a header", Op::WriteSection, "a", nullptr, "p=1\0 [b]\0\0", 0, FALSE, {}, "[a]\nx=1\n",
         "[a]\nx=1\n"},
        {"line end in a deleted section", Op::WriteSection, "a\nb", nullptr, nullptr, 0, FALSE, {}, "[a]\n", "[a]\n"},
        {"'=' and ';' inside a value are kept", Op::Write, "a", "k", "x=1;[y]", 0, TRUE, {}, "[a]\nk=x=1;[y]\r\n", "[a]\n"},
    };
}

TEST_F(Ini, SeveralValuesInOneUpdate) {
    put("[Flags]\r\nA=1\r\nKeep=x\r\n");
    EXPECT_EQ(zrm::WritePrivateProfileValues("flags", {{"a", "2"}, {"B", "3"}}, file_.c_str()), ERROR_SUCCESS);
    // The key a finds A and changes it in place, while B is new and goes after the last entry.
    EXPECT_EQ(bytes(), "[Flags]\r\nA=2\r\nKeep=x\r\nB=3\r\n");
    // Compared as DWORD because the constant may have another integer type, which would draw a
    // warning about signs.
    EXPECT_EQ(zrm::WritePrivateProfileValues(nullptr, {{"a", "2"}}, file_.c_str()),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Unflushed, the file is still replaced whole, with its permissions.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    // The last argument is durable: false leaves out the sync of the folder, not the replacement
    // of the file.
    EXPECT_EQ(zrm::WritePrivateProfileValues("flags", {{"a", "4"}}, file_.c_str(), false), ERROR_SUCCESS);
    EXPECT_EQ(bytes(), "[Flags]\r\nA=4\r\nKeep=x\r\nB=3\r\n");
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    // A new inode number shows that another file was renamed over the name; writing into the old
    // file would have kept the number.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask drops the file type bits from st_mode. 0640 is what was set above: read and write
    // for the owner, read for the group.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// The writers of several values and of one value from the old one refuse
// what WritePrivateProfileString refuses, and leave the file as it was.
TEST_F(Ini, EveryWriterRefusesLinesOfItsOwn) {
    const std::string before = "[UnitLink]\r\nAlarmAllowedPeers=10.0.0.5\r\n";
    put(before);
    // The first pair is good and the second is not. The byte comparison at the end shows that A
    // was not written either.
    EXPECT_EQ(zrm::WritePrivateProfileValues("UnitLink", {{"A", "1"}, {"B", "x\r\nAlarmAllowedPeers=0.0.0.0/0"}},
                                             file_.c_str()),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(zrm::WritePrivateProfileValues("UnitLink", {{"A\nB", "1"}}, file_.c_str()),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // List is missing, so edit gets the empty default. The bad text exists only once edit has
    // returned, so here the refusal comes from set inside the update and not from the checks made
    // before it.
    EXPECT_EQ(zrm::UpdatePrivateProfileString("UnitLink", "List", "", file_.c_str(),
                                              [](const std::string& now) { return now + "x\rAlarmAllowedPeers=any"; }),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WriteProfileString("windows", "load", "a\r\nrun=evil"));
    // A refused write must not create the file either.
    EXPECT_FALSE(fs::exists(root_ + "/cfg/WIN.INI"));
    EXPECT_EQ(bytes(), before);
    // The line breaks tried above would each have added a second AlarmAllowedPeers line; the
    // setting still reads as it was.
    EXPECT_EQ(get("UnitLink", "AlarmAllowedPeers"), "10.0.0.5");
}

TEST_F(Ini, CaseTable) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        // Rows share one path, so each starts by removing what the last one left; a row with
        // kNoFile then truly has no file.
        fs::remove(file_);
        if (c.before != kNoFile) put(c.before);
        char buf[256];
        // Filled with a byte that no function writes by itself, so a missing NUL or an untouched
        // buffer can be seen.
        std::memset(buf, '#', sizeof buf);
        const char* f = file_.c_str();
        long ret = 0;
        switch (c.op) {
            case Op::Str: ret = GetPrivateProfileString(c.sec, c.key, c.arg, buf, c.size, f); break;
            // The default comes from arg as text, and atoi needs a real string, so integer rows
            // must not leave arg NULL.
            case Op::Int: ret = GetPrivateProfileInt(c.sec, c.key, std::atoi(c.arg), f); break;
            case Op::Section: ret = GetPrivateProfileSection(c.sec, buf, c.size, f); break;
            case Op::Names: ret = GetPrivateProfileSectionNames(buf, c.size, f); break;
            case Op::Write: ret = WritePrivateProfileString(c.sec, c.key, c.arg, f); break;
            case Op::WriteSection: ret = WritePrivateProfileSection(c.sec, c.arg, f); break;
        }
        EXPECT_EQ(ret, c.ret);
        // Rows with a NULL section are left out because the code then depends on the other
        // arguments: with all three NULL the answer is FALSE but the last error is ERROR_SUCCESS.
        if ((c.op == Op::Write || c.op == Op::WriteSection) && !ret && c.sec) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
        // The explicit length takes in the NULs inside and after the text, which a comparison as C
        // strings would stop at.
        EXPECT_EQ(std::string(buf, c.out.size()), c.out);
        if (c.op == Op::Write || c.op == Op::WriteSection) {
            // Existence is tested by itself, as bytes() would give the same empty text for a
            // missing and an empty file.
            if (c.after == kNoFile) {
                EXPECT_FALSE(fs::exists(file_));
            } else {
                EXPECT_EQ(bytes(), c.after);
            }
        }
    }
}

TEST_F(Ini, FileNamesWindowsDirectoryAndWinIni) {
    // A bare name is a file of the Windows directory; names match in any case.
    EXPECT_TRUE(WritePrivateProfileString("pwid", "3", "1,abc,5", "ZrUtilityID.zrm"));
    EXPECT_EQ(bytes(root_ + "/cfg/ZrUtilityID.zrm"), "[pwid]\r\n3=1,abc,5\r\n");
    EXPECT_TRUE(WritePrivateProfileString("pwid", "4", "x", "ZRUTILITYID.ZRM"));
    // On a file system that tells letter case apart, a second file would appear here if the lookup
    // did not find the first one under its other spelling.
    EXPECT_FALSE(fs::exists(root_ + "/cfg/ZRUTILITYID.ZRM"));
    EXPECT_EQ(bytes(root_ + "/cfg/ZrUtilityID.zrm"), "[pwid]\r\n3=1,abc,5\r\n4=x\r\n");

    EXPECT_TRUE(WriteProfileString("intl", "sList", ";"));
    EXPECT_TRUE(WriteProfileSection("ports", "COM1:=9600,n,8,1\0\0"));
    // The key of the second section is COM1: with its colon, since only '=' ends a key. The new
    // section goes after the one already there.
    EXPECT_EQ(bytes(root_ + "/cfg/WIN.INI"), "[intl]\r\nsList=;\r\n[ports]\r\nCOM1:=9600,n,8,1\r\n");
    char buf[64];
    // A value that is just ';' is read as a value; the mark makes a comment only at the start of a
    // line.
    EXPECT_EQ(GetProfileString("INTL", "slist", ",", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, ";");
    // Digits are read up to the first comma, so 9600,n,8,1 gives 9600.
    EXPECT_EQ(GetProfileInt("ports", "COM1:", 0), 9600u);
    // The line COM1:=9600,n,8,1 has 16 characters, and its own NUL makes 17; the closing NUL is
    // not counted.
    EXPECT_EQ(GetProfileSection("ports", buf, sizeof buf), 17u);
    EXPECT_EQ(GetPrivateProfileString("intl", "sList", "", buf, sizeof buf, "win.ini"), 1u);

    // Drive paths go through the path rule.
    fs::create_directories(root_ + "/drives/c/ZRM");
    put("[Install]\r\nDefaultDir=C:\\ZRM\r\n", root_ + "/drives/c/ZRM/TESK.INI");
    // Every part of the path is in another letter case than on disk. The value C:\ZRM has 6
    // characters, as each doubled backslash in the source is one.
    EXPECT_EQ(GetPrivateProfileString("install", "defaultdir", "", buf, sizeof buf, "c:\\zrm\\tesk.ini"), 6u);
    EXPECT_STREQ(buf, "C:\\ZRM");
    EXPECT_TRUE(WritePrivateProfileString("Install", "Vista", "1", "C:\\Zrm\\Tesk.Ini"));
    // The write came through a third spelling and still landed in the same file, keeping its old
    // lines.
    EXPECT_EQ(bytes(root_ + "/drives/c/ZRM/TESK.INI"), "[Install]\r\nDefaultDir=C:\\ZRM\r\nVista=1\r\n");

    // A folder that does not exist is an error, and nothing is created.
    EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", "C:\\NoSuch\\X.INI"));
    // Must follow the failed write directly, since other profile calls set the last error as well.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fs::exists(root_ + "/drives/c/NoSuch"));
}

TEST_F(Ini, RewriteKeepsModeAndLeavesNoTemporaries) {
    put("[MYSQL]\r\nPassword=secret\r\n");
    // The file is replaced rather than written in place, so its mode has to be carried over to the
    // new one; otherwise a private file could become readable to others.
    fs::permissions(file_, fs::perms(0600));
    EXPECT_TRUE(WritePrivateProfileString("MYSQL", "PortNo", "3306", file_.c_str()));
    EXPECT_EQ(fs::status(file_).permissions(), fs::perms(0600));
    // A read-only file is not replaced behind its back.
    fs::permissions(file_, fs::perms(0444));
    // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
    // read-only mode has to be checked for itself.
    EXPECT_FALSE(WritePrivateProfileString("MYSQL", "PortNo", "3307", file_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // PortNo is still 3306, from the write made before the file became read-only.
    EXPECT_EQ(bytes(), "[MYSQL]\r\nPassword=secret\r\nPortNo=3306\r\n");
    EXPECT_EQ(GetFileAttributes(file_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    for (const auto& e : fs::directory_iterator(root_)) {
        std::string n = e.path().filename();
        // The lock file, named after the file in lower case, may stay behind; any other name would
        // be a leftover of a rewrite.
        EXPECT_TRUE(n == "TESK.INI" || n == ".tesk.ini.lock" || n == "cfg") << n;
    }
}

// Each write reads the whole file, changes one key and replaces the file. Without a lock round all
// of that, two threads could start from the same text and the later one would drop the other's
// key.
TEST_F(Ini, ThreadsWritingOneFileLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                // The thread number is part of the key, so the 4 x 50 = 200 keys are all different
                // and none can hide the loss of another.
                std::string key = "T" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileString("S", key.c_str(), std::to_string(i).c_str(), file_.c_str());
            }
        });
    }
    // All writers must be done before the reads below, or a key not yet written would count as
    // lost.
    for (auto& t : threads) t.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 50; ++i) {
            std::string key = "T" + std::to_string(t) + "_" + std::to_string(i);
            // The default of -1 comes back as 4294967295, which no thread writes, so a lost key
            // cannot pass for a value; a default of 0 would hide the loss of each thread's first
            // key.
            EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), -1, file_.c_str()), static_cast<UINT>(i)) << key;
        }
    }
}

}  // namespace
