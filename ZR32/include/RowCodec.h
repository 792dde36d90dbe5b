// The one row codec of the table classes.
//
// A table class describes its row record once: one Column per SQL column,
// in the order of the table, each with the offset, width and kind of the
// record field it is stored from, and the fields of each key number. From
// that description the codec writes the SQL values of a record (texts
// escaped on a copy, never in the caller's record), the SET list of an
// UPDATE, the key condition of a SELECT, UPDATE or DELETE from a key buffer,
// a record or a kept row, and copies a row's column texts back into the
// caller's fixed record or key buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MySQLDataBase.h"

namespace zrtab {

enum class Kind : uint8_t {
    Text,      // char[width], NUL-terminated, Windows-1252
    WideText,  // char16_t[width / 2] in the record, narrow text in SQL
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    Time64,    // 64-bit seconds in the record, stored as their 32-bit value
    Float,     // written as "%f"
    Double,    // written as "%f"
    DateTime,  // 20-byte DateTimeText in the record, an SQL date-time
    Bytes,     // uint8[width], stored as one escaped byte string
    Bits,      // a bit group of the byte at offset (bitShift, bitCount)
    Custom,    // written and read by the class's hooks (never a key field)
};

struct Column;

// A class's own rule for one column, for quirks that no kind covers (a
// column whose meaning depends on another field, a union read one way or
// another). Both see the whole record.
struct ColumnHooks {
    std::string (*encode)(const Column& c, const uint8_t* record);
    void (*decode)(const Column& c, const char* text, unsigned long len, uint8_t* record);
};

enum ColumnFlag : uint8_t {
    kNoFlags = 0,
    // Apostrophes become back-quotes on the way in and back-quotes become
    // apostrophes on the way out, so that stored rows keep back-quotes
    // (narrow and wide texts).
    kBackQuotes = 1,
    // A password: statements as traced show a mask in place of its value.
    kSecret = 2,
};

struct Column {
    const char* name;
    uint32_t offset;
    uint32_t width;  // bytes of the field in the record (1 for Bits)
    Kind kind;
    uint8_t bitShift = 0;
    uint8_t bitCount = 0;
    uint8_t flags = kNoFlags;
    const ColumnHooks* hooks = nullptr;  // Kind::Custom
};

constexpr Column TextCol(const char* name, uint32_t offset, uint16_t width, uint8_t flags = kNoFlags) {
    return {name, offset, width, Kind::Text, 0, 0, flags};
}
constexpr Column WideCol(const char* name, uint32_t offset, uint16_t chars, uint8_t flags = kNoFlags) {
    return {name, offset, static_cast<uint16_t>(chars * 2), Kind::WideText, 0, 0, flags};
}
constexpr Column NumCol(const char* name, uint32_t offset, Kind kind, uint8_t flags = kNoFlags) {
    uint16_t w = 1;
    switch (kind) {
    case Kind::Int16: case Kind::UInt16: w = 2; break;
    case Kind::Int32: case Kind::UInt32: case Kind::Float: w = 4; break;
    case Kind::Int64: case Kind::Time64: case Kind::Double: w = 8; break;
    default: break;
    }
    return {name, offset, w, kind, 0, 0, flags};
}
constexpr Column BitsCol(const char* name, uint32_t offset, uint8_t shift, uint8_t count) {
    return {name, offset, 1, Kind::Bits, shift, count};
}
constexpr Column BytesCol(const char* name, uint32_t offset, uint16_t width) {
    return {name, offset, width, Kind::Bytes};
}
constexpr Column DateTimeCol(const char* name, uint32_t offset) { return {name, offset, 20, Kind::DateTime}; }
constexpr Column CustomCol(const char* name, uint32_t offset, uint16_t width, const ColumnHooks* hooks,
                           uint8_t flags = kNoFlags) {
    return {name, offset, width, Kind::Custom, 0, 0, flags, hooks};
}

// The fields of a key number, as indexes into the columns. A key buffer
// holds them one after the other at their record widths.
struct Key {
    uint8_t columns[12];
    uint8_t count;
};

struct Layout {
    std::span<const Column> columns;
    size_t recordSize;
    std::span<const Key> keys;  // index = key number

    const Key* KeyOf(int keyNo) const {
        return keyNo >= 0 && static_cast<size_t>(keyNo) < keys.size() && keys[keyNo].count ? &keys[keyNo] : nullptr;
    }
    // Bytes of the key buffer of a key number (0 for an unknown key).
    size_t KeySize(int keyNo) const;
};

// Where the values of a condition come from.
enum class From { KeyBuffer, Record };

// The SQL literal of one field: texts in single quotes and escaped, numbers
// in decimal. `field` points at the field's bytes (in a record or a key buffer).
std::string Literal(const Column& c, const void* field);
// The SQL literal of a column of a record (a Custom column through its hook).
std::string ColumnLiteral(const Column& c, const void* record);
// The value of a column of a record as a placeholder's value that stores
// what ColumnLiteral's literal stores: texts and byte strings as their
// bytes, integers and bit groups as numbers. False for a kind that has no
// such value (floating point, date-time, Custom): its statement is run as text.
bool ColumnParam(const Column& c, const void* record, zrsql::Param& out);
// The SQL literal of a column text of a row (texts quoted and escaped;
// numbers checked to be numbers, 0 when not).
std::string RowLiteral(const Column& c, const char* text, unsigned long len);

// The mask that traced statements show in place of a secret column's value.
inline constexpr const char kSecretMask[] = "'*****'";

// A statement or a caller's tail as the trace shows it: the value after each
// secret column's name and its comparison or assignment masked.
std::string MaskSecrets(const Layout& layout, std::string_view sql);

// "v1,v2,..." of every column, in column order. `forTrace`: the text for
// the trace, with the values of secret columns masked.
std::string ValueList(const Layout& layout, const void* record, bool forTrace = false);
// "c1 = v1, c2 = v2, ..." of every column, or of the columns listed by
// index (in the order listed).
std::string SetList(const Layout& layout, const void* record, bool forTrace = false);
std::string SetListOf(const Layout& layout, std::span<const uint8_t> columns, const void* record,
                      bool forTrace = false);
// "c1 <cmp> v1 <joiner> c2 <cmp> v2 ..." of the key's fields; empty for an unknown key.
std::string KeyCondition(const Layout& layout, int keyNo, From from, const void* source, const char* cmp,
                         const char* joiner = "AND");
// The same condition with a placeholder for each value, and the values in
// order (texts as their bytes, numbers as numbers). False, and nothing
// given, for an unknown key or a field that is neither text nor integer.
bool KeyPlaceholders(const Layout& layout, int keyNo, const void* keyBuffer, const char* cmp, std::string& condition,
                     std::vector<zrsql::Param>& values, const char* joiner = "AND");
// "c1 = v1 <joiner> c2 = v2 ..." of the fields of `key` from the column texts of a kept row.
std::string RowKeyCondition(const Layout& layout, const Key* key, DbRow row, const unsigned long* lengths,
                            unsigned columnCount, const char* joiner = "AND");
// The first column of a key ("" for an unknown key).
const char* KeyColumnName(const Layout& layout, int keyNo);

// Copies a row into the caller's record of `recordLen` bytes: fields that
// lie beyond recordLen are not written, bits outside a bit group are kept,
// a column the row lacks leaves its field as it was.
void RowToRecord(const Layout& layout, DbRow row, const unsigned long* lengths, unsigned columnCount, void* record,
                 size_t recordLen);
// Copies the key fields of a row whose columns are those of the layout (or,
// with `keyColumnsOnly`, just the key's columns in key order) into a key buffer.
void RowToKey(const Layout& layout, int keyNo, DbRow row, const unsigned long* lengths, unsigned columnCount,
              void* key, bool keyColumnsOnly = false);

// One field from one column text; `field` points at the field's bytes.
void DecodeField(const Column& c, const char* text, unsigned long len, uint8_t* field);

}  // namespace zrtab
