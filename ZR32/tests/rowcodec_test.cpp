// The row codec on its own: record layouts, SQL values, copy back.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RowCodec.h"
#include "ZRASCAN.h"

using namespace zrtab;

namespace {

template <class R>
std::vector<uint8_t> Bytes(const R& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

TEST(RecordLayout, BitGroupsShareOneByteFirstFieldLowest) {
    ZRASCAN s{};
    s.fAlarmTrn = 1;
    s.fReserved = 0x55;
    EXPECT_EQ(Bytes(s)[13], 0xAB);
    ZRASCANNEXT n{};
    n.fAlarmTrn = 0;
    n.fCbAlarmTrn = 1;
    n.fReserved = 0x2A;
    EXPECT_EQ(Bytes(n)[14], 0xAA);
    n.tScanTimeTrn = 0x0102030405060708;
    EXPECT_EQ(Bytes(n)[15], 0x08);  // little-endian
    EXPECT_EQ(Bytes(n)[22], 0x01);
}

TEST(RowCodec, ValuesAndSetListInColumnOrder) {
    ZRASCAN r{};
    std::strcpy(r.szZRASysAdr, "001:002");
    r.lTimeToScan = -5;
    r.byScanRetryCnt = 3;
    r.fAlarmTrn = 1;
    r.fReserved = 64;
    r.byReserved = 7;
    const Layout& l = CMySQLZRASCAN::RowLayout();
    EXPECT_EQ(ValueList(l, &r), "'001:002',-5,3,1,64,7");
    EXPECT_EQ(SetList(l, &r),
              "szZRASysAdr = '001:002', lTimeToScan = -5, byScanRetryCnt = 3, fAlarmTrn = 1, fReserved = 64, "
              "byReserved = 7");
    EXPECT_EQ(KeyCondition(l, 1, From::Record, &r, "="), "lTimeToScan = -5");
    EXPECT_EQ(KeyCondition(l, 2, From::Record, &r, "="), "");
    // ZRASCANNEXT writes its columns in table order, not record order; times as 32-bit values.
    ZRASCANNEXT n{};
    n.tScanTimeTrn = 0x100000005;
    n.byReserved[0] = '\'';
    const std::string v = ValueList(CMySQLZRASCANEX::RowLayout(), &n);
    EXPECT_EQ(v.substr(0, 30), "'',0,0,0,0,0,0,5,0,'','','\\'\\0");
}

TEST(RowCodec, TextsAreEscapedOnACopyAndBoundedByTheField) {
    ZRASCAN r{};
    std::memcpy(r.szZRASysAdr, "a'b\\cdef", 8);  // no NUL inside the field
    const ZRASCAN before = r;
    const Column& c = CMySQLZRASCAN::RowLayout().columns[0];
    EXPECT_EQ(Literal(c, r.szZRASysAdr), "'a\\'b\\\\cde'");
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

struct KindCase {
    Column column;
    std::vector<uint8_t> field;
    const char* literal;
    const char* rowText;  // what the server gives back for it
};

std::vector<uint8_t> U16(std::initializer_list<char16_t> s) {
    std::vector<uint8_t> v;
    for (char16_t c : s) {
        v.push_back(static_cast<uint8_t>(c & 0xFF));
        v.push_back(static_cast<uint8_t>(c >> 8));
    }
    return v;
}

TEST(RowCodec, EveryKindBothWays) {
    static const char kByteRow[] = {0x00, 0x27, 0x5C, 0};
    char dt[20] = {};
    CMySQLDataBase::SplitDateTime("2012-03-04 05:06:07", dt);
    const KindCase cases[] = {
        {NumCol("i8", 0, Kind::Int8), {0x80}, "-128", "-128"},
        {NumCol("u8", 0, Kind::UInt8), {0xFF}, "255", "255"},
        {NumCol("i16", 0, Kind::Int16), {0x00, 0x80}, "-32768", "-32768"},
        {NumCol("u16", 0, Kind::UInt16), {0xFF, 0xFF}, "65535", "65535"},
        {NumCol("i32", 0, Kind::Int32), {0x00, 0x00, 0x00, 0x80}, "-2147483648", "-2147483648"},
        {NumCol("u32", 0, Kind::UInt32), {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295", "4294967295"},
        {NumCol("t64", 0, Kind::Time64), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-1", "-1"},
        {NumCol("f", 0, Kind::Float), {0x00, 0x00, 0xC0, 0x3F}, "1.500000", "1.500000"},
        {NumCol("d", 0, Kind::Double), {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, "-2.500000", "-2.5"},
        {TextCol("bq", 0, 5, kBackQuotes), {'i', '\'', 'd', 0, 0}, "'i`d'", "i`d"},
        {WideCol("w", 0, 4), U16({u'\u20AC', u'\'', u'x', 0}), "'\x80\\'x'", "\x80'x"},
        {DateTimeCol("dt", 0), std::vector<uint8_t>(dt, dt + 20), "'2012-03-04 05:06:07'", "2012-03-04 05:06:07"},
        {BytesCol("b", 0, 3), {0x00, 0x27, 0x5C}, "'\\0\\'\\\\'", kByteRow},
    };
    for (const KindCase& k : cases) {
        SCOPED_TRACE(k.column.name);
        EXPECT_EQ(Literal(k.column, k.field.data()), k.literal);
        std::vector<uint8_t> back(k.field.size(), 0xEE);
        const unsigned long len = k.column.kind == Kind::Bytes ? 3 : std::strlen(k.rowText);
        DecodeField(k.column, k.rowText, len, back.data());
        EXPECT_EQ(back, k.field);
    }
}

TEST(RowCodec, CopyBackKeepsTheCallersBoundsAndOtherBits) {
    const Layout& l = CMySQLZRASCAN::RowLayout();
    const char* texts[] = {"001:009", "77", "5", "1", "3", "200"};
    char* row[6];
    for (int i = 0; i < 6; ++i) row[i] = const_cast<char*>(texts[i]);
    // A buffer that ends inside lTimeToScan: nothing is written past its end.
    uint8_t shortBuf[10];
    std::memset(shortBuf, 0xEE, sizeof shortBuf);
    RowToRecord(l, row, nullptr, 6, shortBuf, 10);
    EXPECT_STREQ(reinterpret_cast<char*>(shortBuf), "001:009");
    EXPECT_EQ(shortBuf[8], 77);
    EXPECT_EQ(shortBuf[9], 0);
    // A row with fewer columns (a key-only read) leaves the other fields alone.
    ZRASCAN r{};
    r.byReserved = 9;
    RowToRecord(l, row, nullptr, 2, &r, sizeof r);
    EXPECT_EQ(+r.lTimeToScan, 77);
    EXPECT_EQ(r.byReserved, 9);
    // The flag keeps bit 0 of its value; the group is shifted into place.
    const char* odd[] = {"x", "0", "0", "3", "255", "0"};
    for (int i = 0; i < 6; ++i) row[i] = const_cast<char*>(odd[i]);
    RowToRecord(l, row, nullptr, 6, &r, sizeof r);
    EXPECT_EQ(Bytes(r)[13], 0xFF);
    // Key copy-back from a full row: the text at the key's width.
    char key[8];
    std::memset(key, 'k', sizeof key);
    RowToKey(l, 0, row, nullptr, 6, key);
    EXPECT_EQ(std::string(key, 8), std::string("x\0\0\0\0\0\0\0", 8));
}

TEST(RowCodec, RowTextsEnterConditionsOnlyAsTheirKind) {
    const Layout& l = CMySQLZRASCAN::RowLayout();
    EXPECT_EQ(RowLiteral(l.columns[1], "-12", 3), "-12");
    EXPECT_EQ(RowLiteral(l.columns[1], "1 OR 1=1", 8), "0");
    EXPECT_EQ(RowLiteral(l.columns[0], "o'k", 3), "'o\\'k'");
    EXPECT_EQ(RowLiteral(l.columns[0], nullptr, 0), "NULL");
}

}  // namespace

namespace {

// A union read by message type: a number for type 35, else bytes.
#pragma pack(push, 1)
struct UnionRec {
    int16_t type;
    uint8_t pw[4];
};
#pragma pack(pop)

bool IsNumber(const uint8_t* record) { return reinterpret_cast<const UnionRec*>(record)->type == 35; }

const ColumnHooks kNumberHooks{
    [](const Column& c, const uint8_t* r) {
        uint32_t v = 0;
        if (IsNumber(r)) std::memcpy(&v, r + c.offset, 4);
        return std::to_string(v);
    },
    [](const Column& c, const char* text, unsigned long, uint8_t* r) {
        if (!IsNumber(r)) return;
        const auto v = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
        std::memcpy(r + c.offset, &v, 4);
    },
};
const ColumnHooks kByteHooks{
    [](const Column& c, const uint8_t* r) { return std::to_string(IsNumber(r) ? 0 : r[c.offset]); },
    [](const Column& c, const char* text, unsigned long, uint8_t* r) {
        if (!IsNumber(r)) r[c.offset] = static_cast<uint8_t>(std::atoi(text));
    },
};
constexpr Column kUnionColumns[] = {
    NumCol("type", 0, Kind::Int16),
    CustomCol("uPW", 2, 4, &kNumberHooks),
    CustomCol("byPW_0", 2, 1, &kByteHooks),
};
constexpr Key kUnionKeys[] = {{{0}, 1}};
const Layout kUnionLayout{kUnionColumns, sizeof(UnionRec), kUnionKeys};

TEST(RowCodec, ClassHooksSeeTheWholeRecord) {
    UnionRec n{35, {1, 0, 0, 1}};
    EXPECT_EQ(ValueList(kUnionLayout, &n), "35,16777217,0");
    UnionRec b{7, {9, 8, 7, 6}};
    EXPECT_EQ(SetList(kUnionLayout, &b), "type = 7, uPW = 0, byPW_0 = 9");
    // Read back: the type column comes first, so each hook sees the row's type.
    const char* texts[] = {"35", "258", "99"};
    char* row[3];
    for (int i = 0; i < 3; ++i) row[i] = const_cast<char*>(texts[i]);
    UnionRec out{};
    RowToRecord(kUnionLayout, row, nullptr, 3, &out, sizeof out);
    EXPECT_EQ(out.type, 35);
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{35, 0, 2, 1, 0, 0}));
    texts[0] = "7";
    row[0] = const_cast<char*>(texts[0]);
    RowToRecord(kUnionLayout, row, nullptr, 3, &out, sizeof out);
    EXPECT_EQ(out.pw[0], 99);
}

}  // namespace
