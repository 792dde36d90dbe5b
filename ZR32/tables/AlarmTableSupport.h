// What the alarm table classes share on top of the row codec: bit groups of
// 16-bit words, the SELECT that keeps its rows, the whole-record copy, SET
// lists over column ranges, the empty value of an unused union member.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "RowTable.h"

namespace zrtab {

// A bit group of the 16-bit word at `offset` (for groups that cross a byte).
extern const ColumnHooks kWordBitsHooks;
constexpr Column WordBitsCol(const char* name, uint16_t offset, uint8_t shift, uint8_t count) {
    return {name, offset, 2, Kind::Custom, shift, count, kNoFlags, &kWordBitsHooks};
}

// Runs a SELECT and keeps its rows under the key number (RunSelect): false
// when the server cannot be reached or fails to carry it out. With
// `forwardOnly` the rows are read forward once; with `tableMustExist` a
// missing table fails the read.
bool SelectKept(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, bool forwardOnly = false,
                bool tableMustExist = false);

// The get of the one-key tables: runs "<head>where <the key buffer's
// condition with the DbOp's comparator><order>" (no condition without a key
// buffer) under the key number and takes its first row into `row` (null when
// there is none). False when the server cannot be reached or fails to read.
bool SelectFirstByKey(CMySQLDataBase& db, const char* table, const std::string& head, const Layout& layout,
                      int keyNo, const void* key, int op, const std::string& order, DbRow& row);
// " ORDER BY <the key's column> <the rule's direction for the DbOp's comparator>".
std::string KeyOrder(const Layout& layout, const OrderRule& rule, int op);

// The next row kept under the key number into the whole record: 9 when none
// is left; `noRecordStatus`, without copying, for a length of 0 or less.
short NextKept(CMySQLDataBase& db, const Layout& layout, int keyNo, void* record, int recordLen,
               short noRecordStatus);
// The relative get of the tables that follow the base's cursor rule: first,
// last and the key-only codes run the class's Get without a key buffer, the
// other codes go on in the rows kept (NextKept).
short RelGetByCursorMode(CMySQLDataBase& db, const Layout& layout, const char* table, int keyNo, void* record,
                         short recordLen, short op, short noRecordStatus);

// Copies a row into the whole record (callers pass buffers of the record's
// size whatever length they name). A date-time column shorter than a full
// date-time text leaves its field as it was and is traced.
void CopyWholeRow(CMySQLDataBase& db, const Layout& layout, DbRow row, void* record);
// Copies the row's columns first .. first + columns.size() - 1, described by
// `columns`, into the record (the same rules as CopyWholeRow).
void CopyColumns(CMySQLDataBase& db, std::span<const Column> columns, unsigned first, DbRow row, void* record);

// "c = v, c = v, ..." of the columns of the ranges [begin, end), in order.
std::string Assignments(const Layout& layout, std::initializer_list<std::pair<int, int>> ranges,
                        const void* record);

// " ORDER BY c1 dir, c2 dir, ..." over the columns of a key.
std::string OrderByKey(const Layout& layout, const Key& key, const char* dir);

// The value a column holds while its member of a union is not in use: 0,
// an empty text or the zero date-time.
std::string EmptyLiteral(const Column& c);

// The caller's SQL tail, bounded by its field.
std::string SqlTail(const DbExRequest& request);

}  // namespace zrtab
