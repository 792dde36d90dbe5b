/*
 * Checks the rules CMySQLDataBase follows when it prepares SQL text: comparator, cursor mode and
 * sort direction for an operation number, date-time splitting and literals, character replacement,
 * code-page conversion and escaping. Static functions are called directly, while tests that
 * construct a CMySQLDataBase do so inside a zrtest session, held by the fixture or by a local
 * object. Several output buffers are filled beforehand, so that a call that must write nothing can
 * be told from one that writes.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "MySQLDataBase.h"
#include "zrtest/session_fixture.h"

namespace {

TEST(DbOpRules, ComparatorCursorModeAndDirection) {
    struct Case {
        int op;
        const char* cmp;  // null: nothing written
        int cursor;
        const char* dir;  // of SortDirectionForOp with that comparator
    };
    // The comparator alone does not settle the direction: ops 10 and 60 pair "<" with DESC, ops 12
    // and 62 pair it with ASC.
    const Case cases[] = {
        {5, "=", 0, "ASC"},    {55, "=", 1, "ASC"},   {6, nullptr, 2, "ASC"},  {7, nullptr, 2, "ASC"},
        {8, ">", 2, "ASC"},    {58, ">", 2, "ASC"},   {9, ">=", 0, "ASC"},     {59, ">=", 1, "ASC"},
        {10, "<", -1, "DESC"}, {60, "<", 2, "DESC"},  {11, "<=", -1, "DESC"},  {12, "<", 0, "ASC"},
        {62, "<", -1, "ASC"},  {13, ">", 0, "DESC"},  {61, nullptr, -1, "ASC"}, {63, nullptr, -1, "ASC"},
        {0, nullptr, -1, "ASC"},
    };
    for (const Case& c : cases) {
        // The preset "k" must survive for ops that have no comparator, such as 6.
        char cmp[4] = "k";
        CMySQLDataBase::DbComparatorForOp(cmp, c.op);
        EXPECT_STREQ(cmp, c.cmp ? c.cmp : "k") << "op " << c.op;
        char dir[5];
        CMySQLDataBase::SortDirectionForOp(c.cmp ? c.cmp : "", c.op, dir);
        EXPECT_STREQ(dir, c.dir) << "op " << c.op;
    }
    // The direction is decided by the comparator first, then the op.
    char dir[5];
    // Op 63 gives ASC in the table, where it has no comparator, and DESC once ">" is passed.
    CMySQLDataBase::SortDirectionForOp(">", 63, dir);
    EXPECT_STREQ(dir, "DESC");
    CMySQLDataBase::SortDirectionForOp("<=", 62, dir);
    EXPECT_STREQ(dir, "ASC");
}

class Base : public zrtest::SessionTest {};

TEST_F(Base, CursorModeKeepsItsValueForUnknownOps) {
    struct Case {
        int op, result, after;
    };
    // One object runs through the rows in order, so each expected mode depends on the rows before
    // it. Op 10 returns -1 but leaves the 0 set by op 5.
    const Case cases[] = {{5, 0, 0}, {10, -1, 0}, {55, 1, 1}, {11, -1, 1}, {60, 2, 2}, {62, -1, 2}, {13, 0, 0}};
    CMySQLDataBase t;
    EXPECT_EQ(t.GetCursorMode(), -1);
    for (const Case& c : cases) {
        EXPECT_EQ(t.SetCursorMode(c.op), c.result) << c.op;
        EXPECT_EQ(t.GetCursorMode(), c.after) << c.op;
    }
}

TEST(DateTime, SplitIntoDateTimeText) {
    char out[20];
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(CMySQLDataBase::SplitDateTime("2012-03-04 05:06:07", out));
    EXPECT_STREQ(out, "2012");
    const char* fields[] = {"03", "04", "05", "06", "07"};
    // Each field is a terminated string of its own, starting at offsets 5, 8, 11, 14 and 17; the
    // last terminator fills byte 19, the end of the buffer.
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(out + 5 + 3 * i, fields[i]);
    std::memset(out, 'x', sizeof out);
    // One digit short, 18 characters instead of 19: the text is refused before the first output
    // byte is touched.
    EXPECT_FALSE(CMySQLDataBase::SplitDateTime("2012-03-04 05:06:0", out));
    EXPECT_EQ(out[0], 'x');
    EXPECT_FALSE(CMySQLDataBase::SplitDateTime(nullptr, out));
}

TEST(DateTime, LiteralForms) {
    char dt[20] = {};
    ASSERT_TRUE(CMySQLDataBase::SplitDateTime("2012-03-04 05:06:07", dt));
    EXPECT_EQ(CMySQLDataBase::FormatDateTimeLiteral(dt), "'2012-03-04 05:06:07',");
    char empty[20] = {};
    EXPECT_EQ(CMySQLDataBase::FormatDateTimeLiteral(empty), "'0000-00-00 00:00:00',");
    // A field that is not digits cannot end the literal.
    char bad[20] = {};
    std::memcpy(bad, "1'x\\", 4);
    // The quote and the backslash each gain a backslash, so the four-character year takes six;
    // with the opening quote and the dash that makes the eight compared here.
    EXPECT_EQ(CMySQLDataBase::FormatDateTimeLiteral(bad).substr(0, 8), "'1\\'x\\\\-");
}

TEST_F(Base, ReplaceCharacter) {
    CMySQLDataBase t;
    char narrow[] = "it's Bob's";
    // The third argument selects the character size: 0 for char, 1 for char16_t. Any other value
    // tested, here 2, gives -1, as does a null text.
    EXPECT_EQ(t.ReplaceCharacter("ANY", narrow, 0, 39, 96), 0);
    EXPECT_STREQ(narrow, "it`s Bob`s");
    char16_t wide[] = u"a'b\u20ac'";
    EXPECT_EQ(t.ReplaceCharacter("ANY", wide, 1, 39, 96), 0);
    EXPECT_EQ(std::u16string(wide), u"a`b\u20ac`");
    EXPECT_EQ(t.ReplaceCharacter("ANY", wide, 1, 0x20AC, 'E'), 0);
    EXPECT_EQ(std::u16string(wide), u"a`bE`");
    char high[] = "\xe9\xe9x";
    // 0xE9 is negative in a signed char, so the match has to be made on the unsigned byte value.
    EXPECT_EQ(t.ReplaceCharacter("ANY", high, 0, 0xE9, 'e'), 0);
    EXPECT_STREQ(high, "eex");
    EXPECT_EQ(t.ReplaceCharacter("ANY", narrow, 2, 39, 96), -1);
    EXPECT_EQ(t.ReplaceCharacter("ANY", nullptr, 0, 39, 96), -1);
}

TEST(Texts, WideAndNarrowInTheAnsiCodePage) {
    // Every byte of the code page goes to UTF-16 and back unchanged.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    WCHAR* w = CMySQLDataBase::ToWide(all.c_str());
    ASSERT_NE(w, nullptr);
    // Byte b sits at index b - 1, because the text starts at byte 1; zero is left out as it would
    // end the string.
    EXPECT_EQ(w[0x80 - 1], u'\u20AC');  // euro sign
    EXPECT_EQ(w[0x9F - 1], u'\u0178');
    EXPECT_EQ(w[0xE9 - 1], u'\u00E9');
    EXPECT_EQ(w[255], 0);
    EXPECT_EQ(w[256], 0);  // length + 2, zero-filled
    std::string back(2 * all.size() + 2, 'x');
    // The returned count includes the terminator: 255 characters give 256.
    EXPECT_EQ(CMySQLDataBase::ToNarrow(w, back.data()), 256);
    EXPECT_EQ(std::string(back.c_str()), all);
    // The caller owns the buffer from ToWide and releases it with free.
    std::free(w);

    char out[8] = "abcdefg";
    EXPECT_EQ(CMySQLDataBase::ToNarrow(u"\u4e2dA", out), 3);
    EXPECT_STREQ(out, "?A");  // what the code page lacks
    EXPECT_EQ(CMySQLDataBase::ToNarrow(nullptr, out), 0);
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    EXPECT_EQ(CMySQLDataBase::ToWide(nullptr), nullptr);
}

TEST(Texts, EscapingWorksOnACopy) {
    struct Case {
        std::string text;
        int width;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain", 10, "plain"},
        {"it's", 10, "it\\'s"},
        {"a\\b", 10, "a\\\\b"},
        {"abcdefghi\\", 10, "abcdefghi\\\\"},  // full width, ending in a backslash
        {"abcdefghij\\", 10, "abcdefghij"},    // cut before escaping
        {"", 10, ""},
        {"\"\n\r\x1a", 10, "\\\"\\n\\r\\Z"},
        {"\xe9\xff", 10, "\xe9\xff"},
    };
    zrtest::ScopedSession session;
    CMySQLDataBase t;
    for (const Case& c : cases) {
        std::string in = c.text;
        // The width limits the input, not the result: ten characters ending in a backslash come
        // back as eleven.
        EXPECT_EQ(t.EscapeString(in.c_str(), c.width), c.escaped) << c.text;
        EXPECT_EQ(in, c.text);  // the caller's text stays as it was
    }
    // The explicit length lets a zero byte pass as data, written as a backslash and the digit 0.
    EXPECT_EQ(CMySQLDataBase::EscapeBytes("a\0'b", 4), std::string("a\\0\\'b"));
}

}  // namespace
