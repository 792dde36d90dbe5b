// Steps shared by the table classes whose key buffers do not lie like their
// records (fields narrowed to one byte, bit groups of one flag byte, parts of
// a text): a key is described as columns whose offsets are places in the key
// buffer, and kept rows are read column by column.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"
#include "RowTable.h"

namespace zrtab {

// The fields of a key buffer: each Column's offset is the field's place in
// the key buffer, its kind and width the form it has there.
using KeyParts = std::span<const Column>;

// "a <cmp> v <joiner> b <cmp> v ..." of the parts, the values from the key buffer.
std::string PartsCondition(KeyParts parts, const void* key, const char* cmp, const char* joiner = "AND");

// "a = v <joiner> b = v ..." of layout columns (by index), the values from the record.
std::string RecordEquals(const Layout& layout, std::span<const uint8_t> columns, const void* record,
                         const char* joiner = "AND");

// The index of a named column in the layout, -1 when it has none.
int ColumnIndex(const Layout& layout, const char* name);

// One row of a kept result, with the lengths and the column count of the
// result it was read from.
struct RowView {
    RowView(const CMySQLDataBase& db, DbRow row);
    bool Has(int i) const { return row && i >= 0 && static_cast<unsigned>(i) < count; }
    const char* Text(int i) const { return Has(i) ? row[i] : nullptr; }
    unsigned long Length(int i) const;

    DbRow row;
    const unsigned long* lengths;
    unsigned count;
};

// "name = <literal of the row's column i>"; "" when the row has no column i.
std::string RowEquals(const Column& c, const RowView& v, int i);
// "a = v AND b = v ..." of layout columns (by index) from the texts of a
// kept row whose columns are the layout's; "" when the row lacks one.
std::string RowCondition(const Layout& layout, std::span<const uint8_t> columns, const RowView& v);
// Decodes column i of the row into the field of `part` in `buffer`; a
// column the row lacks leaves the field as it was.
void DecodeInto(const Column& part, const RowView& v, int i, void* buffer);


// " ORDER BY a <dir>, b <dir> ..." of the columns.
std::string OrderByColumns(std::span<const char* const> columns, const char* dir, const char* separator = ", ");

// Replaces a row: `remove` and then `insert` run in one transaction, which
// is committed only when both succeeded, so a failed delete or insert leaves
// the old row. Answers the insert's status; 1 when no transaction could
// begin, the delete failed or the COMMIT did not succeed (the connection went
// before it: nothing of the transaction stayed).
short DeleteThenInsert(CMySQLDataBase& db, const char* table, const std::string& remove,
                       const std::function<short()>& insert);

// Every apostrophe of a fixed-width text field becomes a back-quote, in the caller's buffer.
void ApostrophesToBackQuotes(char* field, size_t width);

// The statement that begins 1024 bytes into the request's tail.
std::string SecondStatement(const DbExRequest& request);
// The request's tail, up to its NUL.
std::string Tail(const DbExRequest& request);

// A float as the statements write it: "%f", and -1 for a value that is not a finite number.
std::string FloatText(float v);

}  // namespace zrtab
