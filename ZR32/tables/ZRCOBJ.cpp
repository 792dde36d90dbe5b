/*
 * Turns ZRCOBJ records into SQL text and rows of the view table back into records, with the
 * byViewType byte deciding which part of the union a row carries. One column table with its hooks
 * drives both directions. The functions in zrzrc build and run the statements; CMySQLZRCOBJ calls
 * them with its own table names and its own cursor mode. A read turns the operation code into a
 * comparator and a mode, then either steps through the open result or runs a new SELECT, and
 * Deliver fills the record and key. Delete takes its condition from a fetched row, not from a
 * record.
 */
#include "ZRCOBJ.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableParts.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRCOBJ);

namespace {

// The hooks see a record only as raw bytes, so they reach the view type and the union through
// these offsets.
constexpr size_t kViewTypeAt = offsetof(ZRCOBJ, byViewType);
constexpr size_t kUnionAt = offsetof(ZRCOBJ, u);
constexpr size_t kUnionBytes = sizeof(ZRCOBJ::u);

// The value columns of a view with texts (view type 1); other views store " " and 0.
std::string EncodeValue(const Column& c, const uint8_t* r) {
    // The width tells the two kinds apart: the value texts are 33 bytes wide, the font size and
    // colour 4.
    const bool text = c.width > 4;
    // In other views the same union bytes hold a background or symbols, so a constant is written
    // in place of reading them as value fields.
    if (r[kViewTypeAt] != 1) return text ? std::string("' '") : std::string("0");
    return Literal(text ? TextCol("", 0, c.width) : NumCol("", 0, Kind::Int32), r + c.offset);
}
void DecodeValue(const Column& c, const char* text, unsigned long len, uint8_t* r) {
    // This tests the record that is being filled, so byViewType has to be decoded before the value
    // columns. It stands ahead of them in kColumns, and must stay there.
    if (r[kViewTypeAt] != 1) return;
    DecodeField(c.width > 4 ? TextCol("", 0, c.width) : NumCol("", 0, Kind::Int32), text, len, r + c.offset);
}
// The background of an application view (type 3); other views store 0.
std::string EncodeBackground(const Column& c, const uint8_t* r) {
    return r[kViewTypeAt] == 3 ? Literal(TextCol("", 0, c.width), r + c.offset) : std::string("0");
}
void DecodeBackground(const Column& c, const char* text, unsigned long len, uint8_t* r) {
    if (r[kViewTypeAt] == 3) DecodeField(TextCol("", 0, c.width), text, len, r + c.offset);
}
// The eight symbols of a symbol view (type 0), byte for byte; other views store ''.
std::string EncodeSymbols(const Column&, const uint8_t* r) {
    if (r[kViewTypeAt] != 0) return "''";
    // The length is passed along because symbol data may contain zero bytes, which would end an
    // ordinary C string early.
    return "'" + CMySQLDataBase::EscapeBytes(r + kUnionAt, kUnionBytes) + "'";
}
void DecodeSymbols(const Column&, const char* text, unsigned long len, uint8_t* r) {
    // A null column leaves the union as it was.
    if (r[kViewTypeAt] != 0 || !text) return;
    // Starting from zeroes, a short column leaves the remaining symbols empty, and one longer than
    // the eight symbols is cut at the size of the array.
    ZrcSymbol s[8] = {};
    std::memcpy(s, text, std::min<size_t>(len, sizeof s));
    for (ZrcSymbol& e : s) e.szName[sizeof e.szName - 1] = 0;  // each name with its terminator
    std::memcpy(r + kUnionAt, s, sizeof s);
}
constexpr ColumnHooks kValue{&EncodeValue, &DecodeValue};
constexpr ColumnHooks kBackground{&EncodeBackground, &DecodeBackground};
constexpr ColumnHooks kSymbols{&EncodeSymbols, &DecodeSymbols};

#define AT(f) static_cast<uint16_t>(offsetof(ZRCOBJ, f))
// The order is that of the table's columns: rows are read with SELECT * and inserted without a
// column list, so both directions work by position. Moving or adding an entry needs the same
// change in the table and in the index enum below.
constexpr Column kColumns[] = {
    TextCol("szZRCId", 0, 14),
    TextCol("szZrcAppl", 14, 17, kBackQuotes),
    NumCol("byViewIdx", AT(byViewIdx), Kind::UInt8),
    NumCol("wObjVerNo", AT(wObjVerNo), Kind::UInt16),
    NumCol("byBlockType", AT(byBlockType), Kind::UInt16),
    NumCol("byBlockNo", AT(byBlockNo), Kind::UInt16),
    NumCol("byParNo", AT(byParNo), Kind::UInt16),
    NumCol("byGrp", AT(byGrp), Kind::UInt16),
    NumCol("byParType", AT(byParType), Kind::UInt8),
    NumCol("wViewX", AT(wViewX), Kind::UInt16),
    NumCol("wViewY", AT(wViewY), Kind::UInt16),
    NumCol("byViewType", AT(byViewType), Kind::UInt8),
    CustomCol("u_value_szPreText", AT(u.value.szPreText), 33, &kValue),
    CustomCol("u_value_szPostText", AT(u.value.szPostText), 33, &kValue),
    CustomCol("u_value_szFontName", AT(u.value.szFontName), 33, &kValue),
    CustomCol("u_value_iFontSize", AT(u.value.iFontSize), 4, &kValue),
    CustomCol("u_value_crColor", AT(u.value.crColor), 4, &kValue),
    CustomCol("u_appl_szApplBkGnd", AT(u.szApplBkGnd), 136, &kBackground),
    CustomCol("Symbol", AT(u), 136, &kSymbols),
};
#undef AT
// The layout carries no key list. Keys of this table are resolved by KeyColumns and Parts instead.
const Layout kLayout{kColumns, sizeof(ZRCOBJ), {}};
// Indexes into kColumns, one for each entry in the same order; cView is 11 because byViewType is
// the twelfth column.
enum : uint8_t { cId, cAppl, cIdx, cVer, cBt, cBn, cPn, cGrp, cPt, cX, cY, cView, cPre, cPost, cFont, cSize, cColor,
                 cBk, cSym };

// Key buffers: the two texts, then one byte each.
constexpr Column kKeyParts[] = {TextCol("szZRCId", 0, 14),          TextCol("szZrcAppl", 14, 17, kBackQuotes),
                                NumCol("byViewIdx", 31, Kind::UInt8), NumCol("byBlockType", 32, Kind::UInt8),
                                NumCol("byBlockNo", 33, Kind::UInt8), NumCol("byParNo", 34, Kind::UInt8)};
// Byte 31 of the key buffer has two uses: key 1 keeps byViewIdx there, key 2 keeps byViewType.
// That is why this part stands outside kKeyParts.
constexpr Column kViewTypePart = NumCol("byViewType", 31, Kind::UInt8);
// The columns of each key, in key order.
constexpr uint8_t kKey0[] = {cId, cAppl};
// Each list must name the same columns in the same order as Parts gives for that key number,
// because Deliver pairs the two by index.
constexpr uint8_t kKey1[] = {cId, cAppl, cIdx, cBt, cBn, cPn};
constexpr uint8_t kKey2[] = {cId, cAppl, cView};
constexpr const char* kGroup0 = "szZRCId, szZrcAppl";
constexpr const char* kGroup1 = "szZRCId, szZrcAppl, byViewIdx";
constexpr const char* kGroup2 = "szZRCId, szZrcAppl, byViewType";

// An empty span marks an unknown key number, and the callers use it as their test before they
// build a condition.
std::span<const uint8_t> KeyColumns(int keyNo) {
    switch (keyNo) {
    case 0: return kKey0;
    case 1: return kKey1;
    case 2: return kKey2;
    default: return {};
    }
}

// The key buffer's parts of a key number.
std::vector<Column> Parts(int keyNo) {
    switch (keyNo) {
    case 0: return {kKeyParts[0], kKeyParts[1]};
    case 1: return {std::begin(kKeyParts), std::end(kKeyParts)};
    case 2: return {kKeyParts[0], kKeyParts[1], kViewTypePart};
    default: return {};
    }
}

// Every number other than 0 and 1 gets the list of key 2, so the key number has to be checked
// before this is called.
const char* Group(int keyNo) { return keyNo == 0 ? kGroup0 : keyNo == 1 ? kGroup1 : kGroup2; }

std::string Cond(const std::vector<Column>& parts, const void* key, const char* cmp, const char* joiner) {
    return PartsCondition(parts, key, cmp, joiner);
}

// The columns of a key, in key order, with their names and the direction.
std::string OrderBy(int keyNo, const char* dir) {
    std::vector<const char*> cols;
    for (uint8_t c : KeyColumns(keyNo)) cols.push_back(kColumns[c].name);
    return OrderByColumns(cols, dir);
}

// Sorts operation codes by the way they use the cursor: 2 takes the next row of the open result, 3
// looks for a neighbouring group, 0 and 1 start a new SELECT. With -1 the remembered mode stays as
// it is. Operation 7, for example, gives 2, so Get goes straight to FetchNextRow.
int ZrcCursorMode(int op) {
    switch (op) {
    case 6: case 7: case 60: return 2;
    case 8: case 58: return 3;
    case 9: case 12: case 13: return 0;
    case 55: case 59: return 1;
    default: return -1;
    }
}

// The key-only head of DbOp 59.
std::string KeyOnlyHead(const char* name, int keyNo) {
    // For key 2 this gives "SELECT szZRCId, szZrcAppl, byViewType FROM zrcobj ".
    std::string cols;
    for (uint8_t c : KeyColumns(keyNo)) cols += std::string(cols.empty() ? "" : ", ") + kColumns[c].name;
    return "SELECT " + cols + " FROM " + name + " ";
}

// The neighbour read: the groups after the key buffer's, in the order of
// the groups (an archive: the first of them only).
std::string Neighbour(bool archive, const char* table, int keyNo, const void* key) {
    // The inner condition keeps rows at or after the key, the outer one drops the group equal to
    // it by asking for at least one greater part. With key 0 and the key ("A", "M"), the inner
    // test is szZRCId >= 'A' alone. ("A", "P") and ("B", "C") then pass the outer test, ("A", "B")
    // does not. Comparing szZrcAppl in the inner test too would lose ("B", "C").
    std::vector<Column> inner = Parts(keyNo);
    if (keyNo == 0) inner.resize(1);  // the object types from the controller type on
    if (keyNo == 1) inner.resize(5);  // the parameter number is compared by the outer condition only
    std::vector<Column> outer = Parts(keyNo);
    // Key 1 has six parts and both lists keep five, so byParNo takes no part in either condition.
    if (keyNo == 1) outer.resize(5);
    std::string sql = std::string("Select * from (SELECT * FROM ") + table + " where " + Cond(inner, key, ">=", "AND") +
                      " GROUP BY " + (archive ? kGroup0 : Group(keyNo)) + " ) AS QUERY  where " +
                      Cond(outer, key, ">", "OR");
    // The groups in ascending order, stated rather than left to the server.
    sql += OrderByColumns(std::vector<const char*>{"szZRCId", "szZrcAppl"}, "ASC");
    // The view table's order names the same columns as its GROUP BY, so groups that differ only in
    // the third column also come in a fixed order.
    if (keyNo == 1 && !archive) sql += ", byViewIdx ASC";
    if (keyNo == 2 && !archive) sql += ", byViewType ASC";
    if (archive) sql += " LIMIT 1 ";
    return sql;
}

}  // namespace

namespace zrzrc {

void Deliver(CMySQLDataBase& db, bool archive, DbRow row, short keyNo, void* key, void* record, short recordLen) {
    RowView v(db, row);
    // An archive row has one more column in front, so every index into it moves up by one.
    const unsigned shift = archive ? 1 : 0;
    // A row with at least all 19 columns (20 in an archive) is whole. A narrower one comes from a
    // key-only read and fills just the key.
    const bool whole = v.count >= std::size(kColumns) + shift;
    if (whole && record && recordLen > 0) {
        // Row, lengths and count all move by the same shift, so kColumns[0] meets the second
        // column of an archive row.
        RowToRecord(kLayout, row + shift, v.lengths ? v.lengths + shift : nullptr, v.count - shift, record,
                    static_cast<size_t>(recordLen));
    }
    if (!key) return;
    // Key 3 gives the object type, in the view table only.
    const int k = keyNo == 3 && !archive ? 0 : keyNo;
    const std::vector<Column> parts = Parts(k);
    const auto cols = KeyColumns(k);
    for (size_t i = 0; i < parts.size(); ++i) {
        // In a whole row a key column stands at its table index, in a key-only row at its place in
        // the key. For byViewType in key 2 that is 11, or 12 in an archive, against 2.
        const int at = whole ? static_cast<int>(cols[i] + shift) : static_cast<int>(i);
        DecodeInto(parts[i], v, at, key);
    }
}

// Returns 0 when a row was delivered, 9 when there is none, and 1 when the statement failed or the
// caller gave no buffer to fill.
short Get(CMySQLDataBase& db, bool archive, int32_t& mode, const char* table, short keyNo, void* key, void* record,
          short recordLen, short op) {
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    // Only operations with a mode of their own change the remembered one; the local m stays -1 for
    // the others.
    if (int m = ZrcCursorMode(op); m != -1) mode = m;
    const int m = ZrcCursorMode(op);
    const bool known = !KeyColumns(keyNo).empty();
    if (m == 2) {
        // The row is fetched before the buffers are checked, so a call without buffers still moves
        // the cursor on by one row.
        DbRow row = db.FetchNextRow(keyNo);
        if (!row) return 9;
        if (!(record && recordLen > 0) && !key) return 1;
        Deliver(db, archive, row, keyNo, key, record, recordLen);
        return 0;
    }
    // Changes the caller's key buffer in place. Offset 14 and width 17 are those of szZrcAppl, and
    // Insert turns the quotes the same way, so the key compares equal to what was stored.
    if (!archive && key && known) ApostrophesToBackQuotes(static_cast<char*>(key) + 14, 17);
    std::string sql;
    bool keyOnly = false;
    // Without a record or a usable key, a neighbour operation falls through to the plain SELECT
    // below.
    if (m == 3 && record && known && key) {
        sql = Neighbour(archive, table, keyNo, key);
    } else {
        sql = std::string("SELECT * FROM ") + table + " ";
        // No record and a zero length ask for the key alone: 58 takes the next row of the open
        // result, 59 selects just the key columns.
        if (!record && recordLen == 0) {
            if (op == 58) {
                DbRow row = db.FetchNextRow(keyNo);
                if (!row) return 9;
                Deliver(db, archive, row, keyNo, key, nullptr, 0);
                return 0;
            }
            if (op == 59 && known) {
                sql = KeyOnlyHead(archive ? table : "zrcobj", keyNo);
                keyOnly = true;
            }
        }
        if (key && known && *cmp) {
            sql += "where " + Cond(Parts(keyNo), key, cmp, "AND");
            // The view table gives one row for each group, so a list of views does not repeat for
            // every block. An archive returns each matching row.
            if (!archive) sql += std::string(" Group by ") + Group(keyNo);
        }
        // Lesser comparators read downward and greater ones upward, so the nearest row to the key
        // comes first. A strict comparator in mode 3 gets no order here.
        const bool desc = !std::strcmp(cmp, "<=") || (!std::strcmp(cmp, "<") && m != 3);
        const bool asc = !std::strcmp(cmp, ">=") || (!std::strcmp(cmp, ">") && m != 3);
        if (known && (desc || asc)) sql += OrderBy(keyNo, desc ? "DESC" : "ASC");
    }
    if (!RunSelect(db, table, sql, keyNo)) return 1;
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    Deliver(db, archive, row, keyNo, key, keyOnly ? nullptr : record, keyOnly ? 0 : recordLen);
    return 0;
}

short RelGet(CMySQLDataBase& db, bool archive, int32_t& mode, const char* table, short keyNo, void* record,
             short recordLen, short op) {
    const int m = ZrcCursorMode(op);
    // These modes open a new result without a key buffer, so the statement has no condition. All
    // other codes just take the next row.
    if (m == 0 || m == 1) return Get(db, archive, mode, table, keyNo, nullptr, record, recordLen, op);
    if (m != -1) mode = m;
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    if (recordLen == 0) return 1;
    Deliver(db, archive, row, keyNo, nullptr, record, recordLen);
    return 0;
}

short Insert(CMySQLDataBase& db, const char* table, const std::string& head, const std::string& prefix,
             ZRCOBJ* r) {
    if (!r) return 1;
    if (r->byViewType != 0 && r->byViewType != 1 && r->byViewType != 3) return 0;  // no form to store
    // The caller's record is changed here, not a copy.
    ApostrophesToBackQuotes(r->szZrcAppl, sizeof r->szZrcAppl);
    // The prefix is SQL text put in front of the record's values, so one that holds values must
    // end with a comma.
    std::string sql = head + " VALUES (" + prefix + ValueList(kLayout, r) + ")";
    return static_cast<short>(db.ExecuteInsert(table, sql.c_str()));
}

short Update(CMySQLDataBase& db, const char* table, const std::string& head, short keyNo, const ZRCOBJ* r) {
    if (!r || KeyColumns(keyNo).empty()) return 1;  // another key has no condition
    // These columns are written for each view type. After them comes only the part that belongs to
    // the record's own type: type 1 sets the five value columns and leaves Symbol and the
    // background as they are in the row.
    static constexpr uint8_t kLeading[] = {cId, cAppl, cIdx, cVer, cBt, cBn, cPn, cGrp, cPt, cX, cY, cView};
    static constexpr uint8_t kSymbolPart[] = {cSym};
    static constexpr uint8_t kValuePart[] = {cPre, cPost, cFont, cSize, cColor};
    static constexpr uint8_t kBackgroundPart[] = {cBk};
    std::string set = RecordEquals(kLayout, kLeading, r, ",");
    std::span<const uint8_t> part;
    if (r->byViewType == 0) part = kSymbolPart;
    if (r->byViewType == 1) part = kValuePart;
    if (r->byViewType == 3) part = kBackgroundPart;
    // With an unknown view type the part is empty, and only the leading columns are set.
    if (!part.empty()) set += ", " + RecordEquals(kLayout, part, r, ",");
    std::string sql = head + " SET " + set + " WHERE " + RecordEquals(kLayout, KeyColumns(keyNo), r);
    ZRTrace("\n Query is %s\n", sql.c_str());
    const short rc = static_cast<short>(db.ExecuteUpdate(table, sql.c_str()));
    if (rc == 0) ZRTrace("InsertQuerry performed succefully!");
    if (rc == 1) ZRTrace("Error in sql server connection!");
    return rc;
}

}  // namespace zrzrc

// ======== CMySQLZRCOBJ ========

short CMySQLZRCOBJ::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    return zrzrc::Get(*this, false, m_ownCursorMode, table, keyNo, key, record, recordLen, op);
}

short CMySQLZRCOBJ::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return zrzrc::RelGet(*this, false, m_ownCursorMode, table, keyNo, record, recordLen, op);
}

short CMySQLZRCOBJ::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                          DbExRequest* request) {
    // The operation code plays no role here. Without a request, or with iSqlMode 0, the whole
    // table is read.
    std::string sql = std::string("SELECT * FROM ") + table + " ";
    // The caller's tail (with its own GROUP BY and ORDER BY) is run as given.
    if (request && request->iSqlMode != 0) sql += Tail(*request);
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (!(record && recordLen > 0) && !key) return 1;
    zrzrc::Deliver(*this, false, row, keyNo, key, record, recordLen);
    return 0;
}

short CMySQLZRCOBJ::Insert(const char*, void* record) {
    return zrzrc::Insert(*this, "ZRCOBJ", "INSERT IGNORE INTO zrcobj", "", static_cast<ZRCOBJ*>(record));
}

short CMySQLZRCOBJ::Update(const char*, short keyNo, void* record) {
    if (record) {
        auto* r = static_cast<ZRCOBJ*>(record);
        // The shared Update takes a const record, so the quotes are turned here first. The WHERE
        // text then matches the stored form.
        ApostrophesToBackQuotes(r->szZrcAppl, sizeof r->szZrcAppl);
    }
    return zrzrc::Update(*this, "ZRCOBJ", "UPDATE ZRCOBJ", keyNo, static_cast<const ZRCOBJ*>(record));
}

short CMySQLZRCOBJ::Delete(const char*, short keyNo, short) {
    if (KeyColumns(keyNo).empty()) return 1;
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    RowView v(*this, row);
    // As in Deliver, this decides whether a key column is found at its table index or at its place
    // in the key.
    const bool whole = v.count >= std::size(kColumns);
    std::string cond;
    const auto cols = KeyColumns(keyNo);
    for (size_t i = 0; i < cols.size(); ++i) {
        std::string eq = RowEquals(kColumns[cols[i]], v, whole ? cols[i] : static_cast<int>(i));
        // A key column that gives no comparison stops the delete. Leaving it out would widen the
        // condition to rows outside the key.
        if (eq.empty()) return 1;
        cond += cond.empty() ? eq : " AND " + eq;
    }
    std::string sql = "DELETE FROM zrcobj WHERE " + cond;
    const short rc = static_cast<short>(ExecuteDelete("ZRCOBJ", sql.c_str()));
    if (rc == 0) ZRTrace("Delete Querry performed succefully!");
    if (rc == 1) ZRTrace("Error in sql server connection!");
    return rc;
}
