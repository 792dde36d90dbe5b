/*
 * Turns table rows into C records and back for tables whose fields include bit groups inside
 * 16-bit words. A select goes through SelectKept, which leaves its rows in the database object
 * under a key number. SelectFirstByKey, NextKept and RelGetByCursorMode then fetch from those
 * rows, so reading on needs an earlier select under the same key number. The copy routines read
 * the column count and lengths of the current result, which ties them to the row fetched last. The
 * remaining helpers build pieces of SQL text from the column layout.
 */
#include "AlarmTableSupport.h"

#include <charconv>
#include <cstring>

#include "ZR32.h"

namespace zrtab {

namespace {

// A group of 4 bits gives (1 << 4) - 1 = 15. The shift is done in 32 bits, so a full group of 16
// still gives 65535.
uint16_t WordMask(const Column& c) { return static_cast<uint16_t>((1u << c.bitCount) - 1u); }

std::string EncodeWordBits(const Column& c, const uint8_t* record) {
    uint16_t w;
    std::memcpy(&w, record + c.offset, 2);
    return std::to_string((w >> c.bitShift) & WordMask(c));
}

// Replaces just this column's bits, so neighbouring groups in the same word survive. With shift 6,
// count 4 and text "5", the word 0xFFFF is cleared to 0xFC3F and becomes 0xFD7F. Null or
// unreadable text stores 0, and a value too big for the group loses its upper bits: 17 in 4 bits
// becomes 1.
void DecodeWordBits(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    int64_t v = 0;
    if (text) std::from_chars(text, text + len, v);
    uint16_t w;
    std::memcpy(&w, record + c.offset, 2);
    const uint16_t mask = WordMask(c);
    w = static_cast<uint16_t>((w & ~(mask << c.bitShift)) | ((static_cast<uint16_t>(v) & mask) << c.bitShift));
    std::memcpy(record + c.offset, &w, 2);
}

unsigned ColumnCount(const CMySQLDataBase& db) {
    return db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0;
}

}  // namespace

const ColumnHooks kWordBitsHooks{&EncodeWordBits, &DecodeWordBits};

bool SelectKept(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, bool forwardOnly,
                bool tableMustExist) {
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(db, table, sql, keyNo, nullptr, forwardOnly, tableMustExist)) {
        ZRTrace("Error in sql server connection!");
        return false;
    }
    return true;
}

// A true result with a null row means the select ran but matched nothing, so callers must test
// both. The head has to end in a blank because "where" is appended directly to it.
bool SelectFirstByKey(CMySQLDataBase& db, const char* table, const std::string& head, const Layout& layout,
                      int keyNo, const void* key, int op, const std::string& order, DbRow& row) {
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    std::string sql = head;
    if (key) {
        std::string cond = KeyCondition(layout, keyNo, From::KeyBuffer, key, cmp, "AND");
        if (!cond.empty()) sql += "where " + cond;
    }
    sql += order;
    row = nullptr;
    if (!SelectKept(db, table, sql, keyNo)) return false;
    row = db.FetchNextRow(keyNo);
    return true;
}

std::string KeyOrder(const Layout& layout, const OrderRule& rule, int op) {
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    return OrderBy(KeyColumnName(layout, 0), rule, cmp);
}

// The row is taken before the length is looked at, so a call with no length still moves on by one
// row. A null record skips the row in the same way but answers 0.
short NextKept(CMySQLDataBase& db, const Layout& layout, int keyNo, void* record, int recordLen,
               short noRecordStatus) {
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    if (recordLen <= 0) return noRecordStatus;
    if (record) CopyWholeRow(db, layout, row, record);
    return 0;
}

short RelGetByCursorMode(CMySQLDataBase& db, const Layout& layout, const char* table, int keyNo, void* record,
                         short recordLen, short op, short noRecordStatus) {
    const int mode = db.SetCursorMode(op);
    if (mode == 0 || mode == 1) return db.Get(table, static_cast<short>(keyNo), nullptr, record, recordLen, op);
    return NextKept(db, layout, keyNo, record, recordLen, noRecordStatus);
}

void CopyColumns(CMySQLDataBase& db, std::span<const Column> columns, unsigned first, DbRow row, void* record) {
    if (!row || !record) return;
    const unsigned count = ColumnCount(db);
    // These lengths belong to the row fetched last, so the copy must come before the next fetch.
    const unsigned long* lengths = db.GetRowLengths();
    auto* rec = static_cast<uint8_t*>(record);
    // Stops at the shorter of the layout and the result, so a select with fewer columns leaves the
    // remaining fields untouched.
    for (unsigned i = 0; i < columns.size() && first + i < count; ++i) {
        const Column& c = columns[i];
        const unsigned idx = first + i;
        const char* text = row[idx];
        const unsigned long len = text ? (lengths ? lengths[idx] : std::strlen(text)) : 0;
        if (c.kind == Kind::DateTime && len < 19) ZRTrace("\nError in convering datetime\n");
        if (c.kind == Kind::Custom) {
            // Hooks get the start of the record because they add the column's offset themselves;
            // DecodeField gets the field's own address.
            if (c.hooks && c.hooks->decode) c.hooks->decode(c, text, len, rec);
        } else {
            DecodeField(c, text, len, rec + c.offset);
        }
    }
}

void CopyWholeRow(CMySQLDataBase& db, const Layout& layout, DbRow row, void* record) {
    CopyColumns(db, layout.columns, 0, row, record);
}

std::string Assignments(const Layout& layout, std::initializer_list<std::pair<int, int>> ranges,
                        const void* record) {
    std::string out;
    for (auto [begin, end] : ranges) {
        Layout part{layout.columns.subspan(static_cast<size_t>(begin), static_cast<size_t>(end - begin)),
                    layout.recordSize, {}};
        // The separator goes in before the next list is built, so a later range must yield at
        // least one column or a stray comma remains.
        if (!out.empty()) out += ", ";
        out += SetList(part, record);
    }
    return out;
}

// The direction is repeated for each column, as SQL applies it to one column at a time: columns a
// and b with DESC give " ORDER BY a DESC, b DESC".
std::string OrderByKey(const Layout& layout, const Key& key, const char* dir) {
    std::string out = " ORDER BY ";
    for (int i = 0; i < key.count; ++i) {
        if (i) out += ", ";
        out += layout.columns[key.columns[i]].name;
        out += ' ';
        out += dir;
    }
    return out;
}

std::string EmptyLiteral(const Column& c) {
    switch (c.kind) {
    case Kind::Text: case Kind::WideText: case Kind::Bytes: return "''";
    case Kind::DateTime: return "'0000-00-00 00:00:00'";
    default: return "0";
    }
}

std::string SqlTail(const DbExRequest& request) {
    return std::string(request.szSqlTail, strnlen(request.szSqlTail, sizeof request.szSqlTail));
}

}  // namespace zrtab
