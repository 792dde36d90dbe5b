#include "MCDEF.h"

#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"
#include "ZR32Internal.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLMCDEF);

namespace {

constexpr Column kColumns[] = {
    NumCol("byMCFNo", 0, Kind::UInt8),   NumCol("bySlotType", 1, Kind::UInt8), NumCol("bySlotNo", 2, Kind::UInt8),
    NumCol("byIORef", 3, Kind::UInt8),   NumCol("wValue", 4, Kind::UInt16),    BytesCol("byContent", 6, 104),
};
const Layout kLayout{kColumns, sizeof(MCDEF), {}};

// Key 0 lies as the record's first four bytes; key 1 is slot type and reference.
constexpr Column kKey0[] = {NumCol("byMCFNo", 0, Kind::UInt8), NumCol("bySlotType", 1, Kind::UInt8),
                            NumCol("bySlotNo", 2, Kind::UInt8), NumCol("byIORef", 3, Kind::UInt8)};
constexpr Column kKey1[] = {NumCol("bySlotType", 0, Kind::UInt8), NumCol("byIORef", 1, Kind::UInt8)};
constexpr const char* kOrder0[] = {"byMCFNo", "bySlotType", "bySlotNo", "byIORef"};
constexpr const char* kOrder1[] = {"bySlotType", "byIORef"};
const zrmc::KeyDef kKeys[] = {{kKey0, kOrder0}, {kKey1, kOrder1}};
// The record's columns of each key.
constexpr uint8_t kKey0Columns[] = {0, 1, 2, 3};
constexpr uint8_t kKey1Columns[] = {1, 3};

std::span<const uint8_t> ColumnsOf(int keyNo) {
    if (keyNo == 0) return kKey0Columns;
    if (keyNo == 1) return kKey1Columns;
    return {};
}

constexpr unsigned kMbOk = 0;

}  // namespace

namespace zrmc {

short Read(CMySQLDataBase& db, std::span<const KeyDef> keys, const char* table, short keyNo, const void* key,
           short op, DbRow& row) {
    row = nullptr;
    const int mode = OwnCursorMode(op);
    if (mode != 2) {
        char cmp[3] = "";
        char dir[5] = "ASC";
        CMySQLDataBase::DbComparatorForOp(cmp, op);
        CMySQLDataBase::SortDirectionForOp(cmp, op, dir);
        const KeyDef* k = keyNo >= 0 && static_cast<size_t>(keyNo) < keys.size() ? &keys[keyNo] : nullptr;
        auto cond = [&](const char* c, const char* joiner) {
            return k && key ? "where " + PartsCondition(k->parts, key, c, joiner) + "  " : std::string();
        };
        const std::string head = std::string("SELECT * FROM ") + table + " ";
        std::string sql;
        if (mode == 3) {
            const bool upward = op == 8 || op == 58;
            sql = "Select * from (" + head + cond(upward ? ">=" : "<=", "AND") + ") AS QUERY " + cond(cmp, "OR");
        } else {
            sql = head + (mode == 0 ? std::string() : cond(cmp, "AND"));
        }
        if (k) sql += OrderByColumns(k->orderBy, dir);
        if (mode == 3) sql += " LIMIT 1 ";
        if (!RunSelect(db, table, sql, keyNo)) return 1;
    }
    row = db.FetchNextRow(keyNo);
    return 0;
}

bool StartsAnew(short op) {
    const int mode = OwnCursorMode(op);
    return mode == 0 || mode == 1 || mode == 3;
}

short NextKept(CMySQLDataBase& db, const Layout& layout, short keyNo, void* record, short recordLen) {
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    if (recordLen > 0) CopyRow(db, layout, row, record, recordLen);
    return 0;
}

short RunDelete(CMySQLDataBase& db, const char* table, const std::string& sql) {
    ZRTrace("\n Query is %s\n", sql.c_str());
    if (db.ExecuteDelete(table, sql.c_str()) == 0) return 0;
    zr32::ShowMessage("Error in MCDEF select used in delete", "plantfunc", kMbOk);
    ZRTrace("Error in sql server connection!");
    return 1;
}

short DeleteEx(CMySQLDataBase& db, const char* table, short keyNo, const DbExRequest* request) {
    std::string sql = std::string("DELETE FROM ") + table + " ";
    // Without the tail every row goes: the upload empties the table so.
    if ((keyNo == 0 || keyNo == 1) && request && request->iSqlMode == 1) sql += Tail(*request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

}  // namespace zrmc

short CMySQLMCDEF::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    DbRow row = nullptr;
    if (zrmc::Read(*this, kKeys, table, keyNo, key, op, row) != 0) return 1;
    if (!row) return 9;
    short status = 0;
    if (record) {
        if (recordLen > 0) {
            CopyRow(*this, kLayout, row, record, recordLen);
        } else {
            status = 1;
        }
    }
    if (!key) return status;
    if (ColumnsOf(keyNo).empty()) return 1;
    RowView v(*this, row);
    const KeyParts parts = kKeys[keyNo].parts;
    for (size_t i = 0; i < parts.size(); ++i) DecodeInto(parts[i], v, ColumnsOf(keyNo)[i], key);
    return 0;
}

short CMySQLMCDEF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    if (zrmc::StartsAnew(op)) return Get(table, keyNo, nullptr, record, recordLen, op);
    return zrmc::NextKept(*this, kLayout, keyNo, record, recordLen);
}

short CMySQLMCDEF::Insert(const char*, void* record) {
    if (!record) return 1;
    std::string sql = "INSERT INTO MCDEF VALUES (" + ValueList(kLayout, record) + ")";
    if (ExecuteInsert("MCDEF", sql.c_str()) == 0) return 0;
    ZRTrace("Error in sql server connection!");
    return 1;
}

short CMySQLMCDEF::Update(const char* table, short keyNo, void* record) {
    // Under another key number the delete would remove every row.
    if (!record || ColumnsOf(keyNo).empty()) return 1;
    const std::string remove =
        std::string("Delete from ") + table + " where " + RecordEquals(kLayout, ColumnsOf(keyNo), record);
    return DeleteThenInsert(*this, table, remove, [&] { return Insert(table, record); });
}

short CMySQLMCDEF::Delete(const char* table, short keyNo, short) {
    if (ColumnsOf(keyNo).empty()) return 1;
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    const std::string cond = RowCondition(kLayout, ColumnsOf(keyNo), RowView(*this, row));
    if (cond.empty()) return 1;
    return zrmc::RunDelete(*this, table, std::string("DELETE FROM ") + table + " WHERE " + cond);
}

short CMySQLMCDEF::DeleteEx(const char* table, short keyNo, short, DbExRequest* request) {
    return zrmc::DeleteEx(*this, table, keyNo, request);
}
