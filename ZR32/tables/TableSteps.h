// Steps shared by the log, list and event table classes, on top of the row
// codec: rows whose columns belong to one of several record variants, the
// ORDER BY over every field of a key, and the first row of a kept SELECT.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "DbTypes.h"
#include "MySQLDataBase.h"
#include "RowCodec.h"

namespace zrtab {

// Runs a SELECT kept under the key number and takes its first row. A
// statement that cannot reach the server answers false; one the server
// rejects keeps no rows, so `row` is then null.
bool SelectFirstRow(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, DbRow& row);

// " ORDER BY c1 <dir>, c2 <dir> ..." over the fields of a key; `dir` may be
// empty (no direction word). "" for an unknown key.
std::string OrderByKey(const Layout& layout, int keyNo, const char* dir);

// The ORDER BY direction of the log classes: DbOp 13 and 63 "DESC", 12 and
// 62 "ASC", otherwise ">=" and ">" "ASC", "<=" and "<" "DESC", and no
// direction word ("") for "=" and no comparator.
const char* LogDirection(int op, const char* cmp);

// The SQL tail of an Ex request, bounded by its field.
std::string SqlTail(const DbExRequest* request);

// The column count of the result the last fetch read from.
unsigned CurrentColumnCount(const CMySQLDataBase& db);

// Columns of a record with variants: `group[i]` names the variant column i
// belongs to (0: every row). Columns of other variants are written as their
// empty value ('' or 0), left out of a SET list and not read back.
std::string VariantValueList(const Layout& layout, std::span<const uint8_t> group, uint8_t active,
                             const void* record);
std::string VariantSetList(const Layout& layout, std::span<const uint8_t> group, uint8_t active,
                           const void* record);
// Reads the columns of the row that belong to every row into `record` (the
// whole record), then asks `variantOf` which variant the record is, and
// reads that variant's columns.
void VariantRowToRecord(const Layout& layout, std::span<const uint8_t> group, uint8_t (*variantOf)(const uint8_t*),
                        DbRow row, const unsigned long* lengths, unsigned columnCount, uint8_t* record);

// Copies a kept row into the caller's record of `recordLen` bytes through a
// work copy of the whole record, so that a short buffer is never written
// past its end; `decode` fills the work copy.
template <class Decode>
void CopyThroughWork(void* record, int recordLen, size_t recordSize, Decode decode);

// A byte array column that copies at most the bytes the column holds and
// leaves the rest of the array as it was.
extern const ColumnHooks kBytesKeepRest;

}  // namespace zrtab

#include <cstring>
#include <vector>

template <class Decode>
void zrtab::CopyThroughWork(void* record, int recordLen, size_t recordSize, Decode decode) {
    if (!record || recordLen <= 0) return;
    const size_t n = std::min(static_cast<size_t>(recordLen), recordSize);
    std::vector<uint8_t> work(recordSize, 0);
    std::memcpy(work.data(), record, n);
    decode(work.data());
    std::memcpy(record, work.data(), n);
}
