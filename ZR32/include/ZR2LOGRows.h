// What the second-generation log tables share beside the row codec: rows
// whose record is a union chosen by the record's own fields, keys of more
// fields than the codec's keys hold, and the ORDER BY of such keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "MySQLDataBase.h"
#include "RowCodec.h"

namespace zr2log {

// A row record with a union: every column belongs to part 0 (outside the
// union, always in force) or to one layout of the union (1, 2, ...). The
// layout in force follows from the record's own fields; 0 when none is.
struct UnionRow {
    const zrtab::Layout& layout;
    std::span<const uint8_t> partOf;  // per column
    int (*partOfRecord)(const uint8_t* record);
};

// "v1,v2,..." of every column; the columns of a layout that is not in force
// get blanks (texts), an empty string (byte strings) or 0 (numbers).
std::string UnionValues(const UnionRow& u, const void* record);
// The same values as placeholder values, in column order (the blanks of a
// layout not in force as their texts or 0). False when a column has no
// placeholder value (zrtab::ColumnParam): the row is then written as text.
bool UnionParams(const UnionRow& u, const void* record, std::vector<zrsql::Param>& out);
// "?,?,..." with a placeholder for every column.
std::string UnionPlaceholders(const UnionRow& u);
// "c1 = v1, ..." of the columns outside the union and of the layout in force.
std::string UnionSetList(const UnionRow& u, const void* record);
// Copies a row into the caller's record of `recordLen` bytes: the columns
// outside the union always, the union's columns only for the layout that the
// row's own fields choose; every other byte of the record stays.
void UnionCopyRow(CMySQLDataBase& db, const UnionRow& u, DbRow row, void* record, size_t recordLen);

// The fields of a key, as column indexes, in key-buffer order.
using KeyFields = std::span<const uint8_t>;

// "c1 <cmp> v1 <joiner> c2 <cmp> v2 ..." with the values from a packed key
// buffer or from a record.
std::string Condition(const zrtab::Layout& layout, KeyFields key, zrtab::From from, const void* source,
                      const char* cmp, const char* joiner = "AND");
// "c1 = v1 AND ..." with the values from the column texts of the row last fetched.
std::string RowCondition(CMySQLDataBase& db, const zrtab::Layout& layout, KeyFields key, DbRow row);
// Copies the key fields of the row last fetched into a packed key buffer;
// `skipLast` leaves the bytes of the key's last field as they were.
void RowToKey(CMySQLDataBase& db, const zrtab::Layout& layout, KeyFields key, DbRow row, void* keyBuffer,
              bool skipLast = false);
// The neighbour read: "Select * from (SELECT * FROM <name> where <inner>)
// AS QUERY where <outer>", the inner condition with `innerCmp` joined by AND,
// the outer one with `outerCmp` joined by `outerJoiner`. Without a key
// buffer neither condition is written.
std::string NeighbourSelect(const zrtab::Layout& layout, const std::string& name, KeyFields key, const void* keyBuffer,
                            const char* innerCmp, const char* outerCmp, const char* outerJoiner);
// The SELECT of a get under the own cursor mode of the classes that keep their own
// (zrtab::OwnCursorMode; not mode 2, which reads the kept rows): the
// neighbour read for mode 3 (its outer condition joined by `outerJoiner`,
// " LIMIT 1 " at the end), the key condition for modes 1, 4 and -1, none for
// mode 0; then the ORDER BY of the key with the direction of
// FirstLastDirection. Without a key buffer there is no condition.
std::string OwnModeSelect(const zrtab::Layout& layout, const std::string& name, KeyFields key, const void* keyBuffer,
                          int op, const char* outerJoiner);
// " ORDER BY c1 D,c2 D,..." with the direction word D (which may be empty).
std::string OrderBy(const zrtab::Layout& layout, KeyFields key, const char* direction);

// The direction word of the classes whose first and last read ascending and
// descending: DbOp 12 and 62 "ASC", 13 and 63 "DESC", otherwise ">" and ">="
// "ASC", "<" and "<=" "DESC", any other comparator none ("").
const char* FirstLastDirection(const char* cmp, int op);

// The text of a column of a row (its bytes up to the column's length) as a
// string; empty for SQL NULL or a column the row lacks.
std::string ColumnText(CMySQLDataBase& db, DbRow row, unsigned column);

// The text of a request's SQL tail ("" without a request).
std::string TailOf(const DbExRequest* request);

// Whether the text is a decimal number of at most ten digits that fits in 32 bits.
bool IsUnitNumber(const std::string& text);

}  // namespace zr2log
