// The tools' connection and their dumps in the server's text form, against
// the real server: what a dump writes, LOAD DATA LOCAL reads back unchanged.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "DbToolLink.h"
#include "zrtest/db_fixture.h"

namespace {

// Binary mode and a byte-for-byte copy let the dump be compared exactly, including bytes that are
// not text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolLink : public zrtest::DbTest {};

TEST_F(ToolLink, DumpsInTheServersTextFormAndLoadsItBackUnchanged) {
    dbtool::Link link(dbtool::Settings::Read(program_file("DATABASE.INI")));
    ASSERT_TRUE(link.Connect()) << link.error();
    ASSERT_TRUE(link.Run("CREATE TABLE t (id int, txt varchar(40), b blob)").ok());
    // Holds the characters that the dump or the quoting must escape, plus a byte above 0x7F. The
    // length 12 is given because the embedded NUL would otherwise end the string after seven
    // bytes.
    const std::string odd("a\tb\nc\\d\0e'\"\xE6", 12);
    ASSERT_TRUE(link.Run("INSERT INTO t VALUES (1, " + dbtool::Quote(odd) + ", NULL), (2, '', 'x')").ok());
    const std::string path = program_file("t.txt");
    // An existing target shows that the dump replaces old content instead of adding to it.
    std::ofstream(path) << "stale";
    dbtool::Answer a = link.Dump("SELECT * FROM t ORDER BY id", path);
    ASSERT_EQ(a.kind, dbtool::Answer::kDone) << a.error;
    EXPECT_EQ(a.affected, 2u);
    // NULL is written as \N, while the empty string in row 2 leaves nothing between its two tabs.
    EXPECT_EQ(ReadFile(path), std::string("1\ta\\\tb\\\nc\\\\d\\0e'\"\xE6\t\\N\n2\t\tx\n"));
    ASSERT_TRUE(link.Run("CREATE TABLE u LIKE t").ok());
    // No statement but the load that names it may read a local file.
    const std::string other = program_file("DATABASE.INI");
    // Even the file just dumped is refused here, because plain Run leaves the permitted name
    // empty.
    for (const std::string& file : {path, other}) {
        a = link.Run("LOAD DATA LOCAL INFILE " + dbtool::Quote(file) + " INTO TABLE u");
        EXPECT_FALSE(a.ok()) << file;
    }
    // The statement names one file and the call permits another, so LocalFileInit finds a mismatch
    // and its message reaches the answer.
    a = link.LoadLocal("LOAD DATA LOCAL INFILE " + dbtool::Quote(other) + " INTO TABLE u", path);
    EXPECT_FALSE(a.ok());
    EXPECT_NE(a.error.find("does not load"), std::string::npos) << a.error;
    // Also shows that the link still serves statements after the refused loads.
    ASSERT_EQ(link.Run("SELECT COUNT(*) FROM u").Text(), "0");
    a = link.LoadLocal("LOAD DATA LOCAL INFILE " + dbtool::Quote(path) + " INTO TABLE u", path);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.affected, 2u);
    EXPECT_EQ(a.warnings, 0u);
    dbtool::Answer back = link.Run("SELECT txt, b IS NULL FROM u ORDER BY id");
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.Text(0, 0), odd);
    EXPECT_EQ(back.Text(0, 1), "1");

    // A failed statement leaves no file; the server's refusal is told apart.
    a = link.Dump("SELECT * FROM missing", program_file("m.txt"));
    EXPECT_FALSE(a.ok());
    // A missing table is an error number below 2000, hence a refusal by the server.
    EXPECT_TRUE(a.refused);
    EXPECT_FALSE(std::filesystem::exists(program_file("m.txt")));
    EXPECT_FALSE(std::filesystem::exists(program_file("m.txt.part")));
}

TEST(ToolText, LeadingNumbersAndNames) {
    EXPECT_DOUBLE_EQ(dbtool::LeadingNumber("1.10"), 1.1);
    // Values compare as decimals, not as version parts: 1.10 is 1.1 and lies below 1.9.
    EXPECT_LT(dbtool::LeadingNumber("1.10"), dbtool::LeadingNumber("1.9"));
    EXPECT_DOUBLE_EQ(dbtool::LeadingNumber("2abc"), 2.0);
    EXPECT_DOUBLE_EQ(dbtool::LeadingNumber("v2"), 0.0);
    EXPECT_DOUBLE_EQ(dbtool::LeadingNumber(""), 0.0);
    EXPECT_TRUE(dbtool::PlainName("English_2$"));
    EXPECT_FALSE(dbtool::PlainName("Eng lish"));
    EXPECT_FALSE(dbtool::PlainName("Eng`x"));
    EXPECT_FALSE(dbtool::PlainName(""));
    // The length 6 includes the trailing NUL, which must come out as a backslash and a zero.
    EXPECT_EQ(dbtool::Escape(std::string("a'b\\c\0", 6)), "a\\'b\\\\c\\0");
}

}  // namespace
