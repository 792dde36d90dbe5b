#include "MCPARDEF.h"

#include <string>

#include "DBMySQL.h"
#include "MCDEF.h"
#include "RowTable.h"
#include "TableParts.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLMCPARDEF);

namespace {

constexpr Column kColumns[] = {
    TextCol("szZRCId", 0, 14),          TextCol("szSysAdr", 14, 8),         NumCol("byMCParType", 22, Kind::UInt8),
    NumCol("byBlockType", 23, Kind::UInt8), NumCol("byBlockNo", 24, Kind::UInt8), NumCol("byParNo", 25, Kind::UInt8),
    NumCol("byReserved1", 26, Kind::UInt8), NumCol("byReserved2", 27, Kind::UInt8),
    NumCol("byReserved3", 28, Kind::UInt8), NumCol("byReserved4", 29, Kind::UInt8),
};
const Layout kLayout{kColumns, sizeof(MCPARDEF), {}};
// Key 0 lies as the record's first 26 bytes: its first six columns.
const KeyParts kKey0{kColumns, 6};
constexpr uint8_t kKey0Columns[] = {0, 1, 2, 3, 4, 5};

bool HasRecord(const void* record, short recordLen) { return record && recordLen > 0; }

}  // namespace

short CMySQLMCPARDEF::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = OwnCursorMode(op);
    if (mode != 2) {
        char cmp[3] = "";
        char dir[5] = "ASC";
        DbComparatorForOp(cmp, op);
        SortDirectionForOp(cmp, op, dir);
        auto cond = [&](const char* c, const char* joiner) {
            return keyNo == 0 && key ? "where " + PartsCondition(kKey0, key, c, joiner) + " " : std::string();
        };
        const std::string head = std::string("SELECT * FROM ") + table + " ";
        std::string sql;
        if (mode == 3 && HasRecord(record, recordLen)) {
            // Every row beyond the key, in order: the first is the neighbour.
            const bool upward = op == 8 || op == 58;
            sql = "Select * from (" + head + cond(upward ? ">=" : "<=", "AND") + ") AS QUERY " + cond(cmp, "OR");
        } else if (mode == 3) {
            sql = std::string("Select szZRCId,szSysAdr, byMCParType, byBlockType,byBlockNo, byParNo from ") + table +
                  " " + cond(cmp, "AND");
        } else {
            sql = head + (mode == 0 ? std::string() : cond(cmp, "AND"));
        }
        if (keyNo == 0) {
            static constexpr const char* kOrder[] = {"szZRCId", "szSysAdr", "byMCParType", "byBlockType",
                                                     "byBlockNo", "byParNo"};
            sql += OrderByColumns(kOrder, dir);
        }
        if (!RunSelect(*this, table, sql, keyNo)) return 1;
    }
    DbRow row = FetchNextRow(keyNo);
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
    // The key columns lead every row, whole or key columns only.
    if (keyNo == 0) {
        RowView v(*this, row);
        for (size_t i = 0; i < kKey0.size(); ++i) DecodeInto(kKey0[i], v, static_cast<int>(i), key);
    }
    return 0;
}

short CMySQLMCPARDEF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    if (zrmc::StartsAnew(op)) return Get(table, keyNo, nullptr, record, recordLen, op);
    return zrmc::NextKept(*this, kLayout, keyNo, record, recordLen);
}

short CMySQLMCPARDEF::Insert(const char*, void* record) {
    if (!record) return 1;
    std::string sql = "INSERT INTO MCPARDEF VALUES (" + ValueList(kLayout, record) + ")";
    return static_cast<short>(ExecuteInsert("MCPARDEF", sql.c_str()));
}

short CMySQLMCPARDEF::Delete(const char*, short keyNo, short) {
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    const std::string cond = RowCondition(kLayout, kKey0Columns, RowView(*this, row));
    if (cond.empty()) return 1;
    std::string sql = "DELETE FROM mcpardef WHERE " + cond;
    return static_cast<short>(ExecuteDelete("MCPARDEF", sql.c_str()));
}
