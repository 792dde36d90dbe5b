#include "ZRASCAN.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRASCAN);
ZR32_TABLE_CLASS(CMySQLZRASCANEX);

namespace {

// ---- ZRASCAN ----

constexpr Column kScanColumns[] = {
    TextCol("szZRASysAdr", 0, 8),
    NumCol("lTimeToScan", 8, Kind::Int32),
    NumCol("byScanRetryCnt", 12, Kind::UInt8),
    BitsCol("fAlarmTrn", 13, 0, 1),
    BitsCol("fReserved", 13, 1, 7),
    NumCol("byReserved", 14, Kind::UInt8),
};
constexpr Key kScanKeys[] = {{{0}, 1}, {{1}, 1}};
// A kept row is deleted by its address and scan time.
constexpr Key kScanDeleteKey = {{0, 1}, 2};
const Layout kScanLayout{kScanColumns, sizeof(ZRASCAN), kScanKeys};
constexpr OrderRule kScanOrder{"DESC", "DESC", "ASC", "ASC", nullptr};

const char* Text(const char* s) { return s ? s : ""; }

// ---- ZRASCANNEXT ----

constexpr Column kNextColumns[] = {
    TextCol("szZRASysAdr", 0, 8),
    NumCol("lTimeToScan", 8, Kind::Int32),
    NumCol("byScanRetryCnt", 12, Kind::UInt8),
    NumCol("byCbRetryCnt", 13, Kind::UInt8),
    BitsCol("fAlarmTrn", 14, 0, 1),
    BitsCol("fCbAlarmTrn", 14, 1, 1),
    BitsCol("fReserved", 14, 2, 6),
    NumCol("tScanTimeTrn", 15, Kind::Time64),
    NumCol("tScanTimeRcv", 23, Kind::Time64),
    TextCol("szDomainAdr", 72, 8),
    TextCol("szSubNetAdr", 80, 8),
    BytesCol("byReserved", 31, 41),
};
// Key 2: domain, subnet, system address.
constexpr Key kNextKeys[] = {{{0}, 1}, {{1}, 1}, {{9, 10, 0}, 3}};
const Layout kNextLayout{kNextColumns, sizeof(ZRASCANNEXT), kNextKeys};
constexpr OrderRule kNextOrder{"DESC", "ASC", "ASC", "DESC", nullptr};
// The class writes its name in upper case in INSERT, lower case in UPDATE and DELETE.
constexpr const char kNextInsertName[] = "ZRASCANNEXT";
constexpr const char kNextWriteName[] = "zrascannext";

// The columns an update sets, in the order it sets them: the domain and
// subnet address are not among them.
constexpr uint8_t kNextUpdateColumns[] = {8, 0, 1, 2, 3, 4, 5, 6, 7, 11};

// Runs a SELECT kept under the key number and takes its first row. False
// when the server cannot be reached or fails to read; a statement the
// server refuses keeps no rows, so `row` is then null.
bool SelectFirst(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, DbRow& row) {
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(db, table, sql, keyNo)) {
        ZRTrace("Error in sql server connection!");
        return false;
    }
    row = db.FetchNextRow(keyNo);
    return true;
}

}  // namespace

// ======== CMySQLZRASCAN ========

const Layout& CMySQLZRASCAN::RowLayout() { return kScanLayout; }

short CMySQLZRASCAN::Insert(const char* table, void* record) {
    return InsertRecord(*this, kScanLayout, table, "ZRASCAN", record);
}

short CMySQLZRASCAN::Update(const char* table, short keyNo, void* record) {
    return TraceUpdateStatus(UpdateRecord(*this, kScanLayout, table, "ZRASCAN", keyNo, record));
}

short CMySQLZRASCAN::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kScanLayout, table, "ZRASCAN", keyNo, &kScanDeleteKey);
}

short CMySQLZRASCAN::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    const char* keyColumn = KeyColumnName(kScanLayout, keyNo);
    // DbOp 55 without a record reads the key column alone.
    const bool keyOnly = op == 55 && (!record || recordLen == 0) && *keyColumn;
    std::string sql = keyOnly ? std::string("SELECT ") + keyColumn + " FROM ZRASCAN " : "SELECT * FROM ZRASCAN ";
    if (key && kScanLayout.KeyOf(keyNo)) sql += "where " + KeyCondition(kScanLayout, keyNo, From::KeyBuffer, key, cmp);
    sql += OrderBy(keyColumn, kScanOrder, cmp);

    DbRow row = nullptr;
    if (!SelectFirst(*this, table, sql, keyNo, row) || !row) return 1;
    if (keyOnly) {
        CopyKey(*this, kScanLayout, keyNo, row, key, true);
        return 0;
    }
    ZRTrace("\n szZRASysAdr : %s, lTimeToScan : %s byScanRetryCnt : %s, fAlarmTrn : %s, fReserved : %s, "
            "byReserved : %s\n",
            Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]), Text(row[5]));
    ZRTrace("SelectQuerry performed succefully!");
    CopyRow(*this, kScanLayout, row, record, recordLen);
    return 0;
}

short CMySQLZRASCAN::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 1;
    CopyRow(*this, kScanLayout, row, record, recordLen);
    return 0;
}

// ======== CMySQLZRASCANEX ========

const Layout& CMySQLZRASCANEX::RowLayout() { return kNextLayout; }

short CMySQLZRASCANEX::Insert(const char* table, void* record) {
    return InsertRecord(*this, kNextLayout, table, kNextInsertName, record);
}

short CMySQLZRASCANEX::Update(const char* table, short keyNo, void* record) {
    return TraceUpdateStatus(UpdateRecord(*this, kNextLayout, table, kNextWriteName, keyNo, record, kNextUpdateColumns),
                             "Delete Querry performed succefully!");
}

short CMySQLZRASCANEX::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kNextLayout, table, kNextWriteName, keyNo, kNextLayout.KeyOf(keyNo));
}

short CMySQLZRASCANEX::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    m_ownCursorMode = zrtab::OwnCursorMode(op);
    const int mode = m_ownCursorMode;
    DbRow row = nullptr;
    if (mode == 2) {
        row = FetchNextRow(keyNo);
    } else {
        char cmp[3] = "";
        DbComparatorForOp(cmp, op);
        std::string sql;
        if (mode == 3) {
            sql = NeighbourSelect(kNextLayout, table, keyNo, key, op);
        } else {
            sql = std::string("SELECT * FROM ") + table + " ";
            if (mode != 0 && key && kNextLayout.KeyOf(keyNo)) {
                sql += "where " + KeyCondition(kNextLayout, keyNo, From::KeyBuffer, key, cmp);
            }
        }
        // Key 2 is read in the server's order.
        sql += OrderBy(keyNo == 2 ? nullptr : KeyColumnName(kNextLayout, keyNo), kNextOrder, cmp);
        if (mode == 3) sql += " LIMIT 1 ";
        if (!SelectFirst(*this, table, sql, keyNo, row)) return 1;
    }
    if (!row) return 9;
    short status = 0;
    if (record) {
        if (recordLen > 0) {
            CopyRow(*this, kNextLayout, row, record, recordLen);
        } else {
            status = 1;
        }
    }
    if (key && (keyNo == 0 || keyNo == 1)) CopyKey(*this, kNextLayout, keyNo, row, key);
    return status;
}

short CMySQLZRASCANEX::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    CopyRow(*this, kNextLayout, row, record, recordLen);
    return 0;
}

short CMySQLZRASCANEX::InsertEx(const char* table, void* record, DbExRequest*) { return Insert(table, record); }

short CMySQLZRASCANEX::UpdateEx(const char* table, short keyNo, void* record, DbExRequest*) {
    return Update(table, keyNo, record);
}

short CMySQLZRASCANEX::DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) {
    if (!request || request->iSqlMode != 1) return Delete(table, keyNo, ignored);
    return DeleteByTail(*this, table, request);
}

short CMySQLZRASCANEX::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                             DbExRequest*) {
    return Get(table, keyNo, key, record, recordLen, op);
}

short CMySQLZRASCANEX::RelGetEx(const char* table, short keyNo, void* record, short recordLen, short op,
                                DbExRequest*) {
    return RelGet(table, keyNo, record, recordLen, op);
}
