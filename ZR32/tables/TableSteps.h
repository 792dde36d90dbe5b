// Steps shared by the log, list and event table classes, on top of the row
// codec: rows whose columns belong to one of several record variants, the
// ORDER BY over every field of a key, and the first row of a kept SELECT.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "DbTypes.h"
#include "MySQLDataBase.h"
#include "RowCodec.h"
#include "RowTable.h"

namespace zrtab {

// Runs a SELECT kept under the key number and takes its first row. A read
// the server cannot carry out answers false; a statement the server refuses
// keeps no rows, so `row` is then null.
bool SelectFirstRow(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, DbRow& row);

// " ORDER BY c1 <dir>, c2 <dir> ..." over the fields of a key; `dir` may be
// empty (no direction word). "" for an unknown key.
std::string OrderByKey(const Layout& layout, int keyNo, const char* dir);

// The ORDER BY direction of the log classes: DbOp 13 and 63 "DESC", 12 and
// 62 "ASC", otherwise ">=" and ">" "ASC", "<=" and "<" "DESC", and no
// direction word ("") for "=" and no comparator.
const char* LogDirection(int op, const char* cmp);

// The column count of the result the last fetch read from.
unsigned CurrentColumnCount(const CMySQLDataBase& db);

// Columns of a record with variants: `group[i]` names the group of fields
// column i belongs to (0: every row); a row uses the groups of its variant,
// a mask with bit g for group g (Groups(...)). Columns of unused groups are
// written as their empty value (`emptyText` or 0), left out of a SET list
// and not read back.
constexpr uint32_t Groups(std::initializer_list<uint8_t> groups) {
    uint32_t m = 0;
    for (uint8_t g : groups) m |= 1u << g;
    return m;
}
std::string VariantValueList(const Layout& layout, std::span<const uint8_t> group, uint32_t active,
                             const void* record, const char* emptyText = "''");
std::string VariantSetList(const Layout& layout, std::span<const uint8_t> group, uint32_t active,
                           const void* record);
// Reads the columns of the row that belong to every row into `record` (the
// whole record), then asks `variantOf` which groups the record uses, and
// reads those groups' columns.
void VariantRowToRecord(const Layout& layout, std::span<const uint8_t> group, uint32_t (*variantOf)(const uint8_t*),
                        DbRow row, const unsigned long* lengths, unsigned columnCount, uint8_t* record);

// Copies a kept row into the caller's record of `recordLen` bytes through a
// work copy of the whole record, so that a short buffer is never written
// past its end; `decode` fills the work copy.
template <class Decode>
void CopyThroughWork(void* record, int recordLen, size_t recordSize, Decode decode);

// The end of a get of the log classes: the row goes into the record when a
// record and a length above 0 are given (status 0, else 1); with a key
// buffer the key is copied and `copyKey`'s status is the answer; with
// neither a record nor a length the answer is 0 (a row is there).
template <class CopyRecord, class CopyKey>
short FinishGet(void* key, void* record, int recordLen, CopyRecord copyRecord, CopyKey copyKey) {
    short status = 1;
    if (record && recordLen > 0) {
        copyRecord();
        status = 0;
    }
    if (key) return copyKey();
    if (!record && recordLen <= 0) return 0;
    return status;
}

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
