/*
 * Reads and writes log definition records, which are either a head or a point; both share the
 * leading fields and overlay their bytes from offset 22 on. Selects go to the table the caller
 * names, while Insert, Update and Delete work on ZR2LOGDF whatever name is passed. Get and GetEx
 * leave their rows with the object under the key number. Stepping reads and Delete depend on those
 * rows, so a select with the same key number must come first.
 */
#include "ZR2LOGDF.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR2LOGRows.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;
using zr2log::KeyFields;

ZR32_TABLE_CLASS(CMySQLZR2LOGDF);

namespace {

enum Part : uint8_t { kCommon = 0, kHead = 1, kPoint = 2 };

// Entries are addressed by position from kPartOf and the key arrays, and INSERT relies on their
// order matching the table's columns. byTBD starts at 22 like the first head field because it
// covers the same bytes in a point record.
constexpr Column kColumns[] = {
    NumCol("byRecType", 0, Kind::UInt8),
    NumCol("uVirAddr", 1, Kind::UInt32),
    NumCol("wSMDid", 5, Kind::UInt16),
    NumCol("wLogGrp", 7, Kind::UInt16),
    NumCol("wLogProb", 9, Kind::UInt16),
    NumCol("wGrpCid", 11, Kind::UInt16),
    NumCol("wCid", 13, Kind::UInt16),
    NumCol("wVid", 15, Kind::UInt16),
    NumCol("byLogType", 17, Kind::UInt8),
    NumCol("UniqueId", 18, Kind::Int32),
    NumCol("u_StmDat_wLogDid", 22, Kind::UInt16),
    NumCol("u_StmDat_lTimeToCollect", 24, Kind::Int32),
    WideCol("u_StmDat_szSiteName", 28, 33),
    WideCol("u_StmDat_szDeviceName", 94, 17),
    WideCol("u_StmDat_szLogGrpName", 128, 33),
    TextCol("u_StmDat_szZRCId", 194, 14),
    NumCol("u_StmDat_iUSType", 208, Kind::Int16),
    NumCol("u_StmDat_lLogInterval", 210, Kind::Int32),
    NumCol("u_StmDat_wLogPeriod", 214, Kind::UInt16),
    NumCol("u_StmDat_lDiskPeriod", 216, Kind::Int32),
    NumCol("u_StmDat_bFoodSafety", 220, Kind::Int32),
    BitsCol("u_StmDat_fReserved", 224, 0, 7),
    BitsCol("u_StmDat_fStarted", 224, 7, 1),
    NumCol("u_StmDat_lCheckSum", 225, Kind::Int32),
    BytesCol("byTBD", 22, 60),
    BytesCol("byReserved", 229, 27),
};
// 10 common, 14 head and 1 point column, then one more common one: byReserved starts at 229,
// behind the last head field, so both kinds have it.
constexpr uint8_t kPartOf[] = {
    kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon,
    kCommon, kHead,   kHead,   kHead,   kHead,   kHead,   kHead,   kHead,   kHead,
    kHead,   kHead,   kHead,   kHead,   kHead,   kHead,   kPoint,  kCommon,
};
// Checks the number of entries only; their order has to be kept by hand.
static_assert(std::size(kPartOf) == std::size(kColumns));

const Layout kLayout{kColumns, sizeof(ZR2LOGDF), {}};

// Any byRecType other than 0 counts as a point, so each record belongs to one of the two parts.
int PartOfRecord(const uint8_t* r) { return r[0] == 0 ? kHead : kPoint; }
const zr2log::UnionRow kUnion{kLayout, kPartOf, &PartOfRecord};

// uVirAddr, byLogType, wLogGrp, wLogProb, byRecType.
constexpr uint8_t kKey0[] = {1, 8, 3, 4, 0};
// uVirAddr, wLogGrp, wLogProb, byRecType.
constexpr uint8_t kKey1[] = {1, 3, 4, 0};
// uVirAddr, byRecType.
constexpr uint8_t kKey2[] = {1, 0};
// The update of one logged value: uVirAddr, byRecType, wLogGrp, wCid, wVid.
constexpr uint8_t kKey4[] = {1, 0, 3, 6, 7};

KeyFields ReadKey(int keyNo) {
    switch (keyNo) {
    case 0: return kKey0;
    case 1: return kKey1;
    case 2: return kKey2;
    // No fields: a select under such a key has no condition, and Update refuses it.
    default: return {};
    }
}

KeyFields UpdateKey(int keyNo) { return keyNo == 4 ? KeyFields(kKey4) : ReadKey(keyNo); }

// ">=" and "<" read ascending, "<=" and ">" descending, "=" and none unordered.
const char* Direction(const char* cmp) {
    static constexpr OrderRule kRule{"DESC", "ASC", "ASC", "DESC", nullptr};
    return kRule.Direction(cmp);
}

// The key columns a get copies back: under key 0 the key's byRecType byte stays.
void CopyKey(CMySQLZR2LOGDF& db, int keyNo, DbRow row, void* key) {
    if (key) zr2log::RowToKey(db, kLayout, ReadKey(keyNo), row, key, keyNo == 0);
}

}  // namespace

const Layout& CMySQLZR2LOGDF::RowLayout() { return kLayout; }

// Modes 0 and 1 select with the comparator of the operation, 2 steps through kept rows and 3 looks
// for the nearest row beyond the key. For an unlisted operation, -1 makes Get run a comparator
// select and RelGet take a step.
int CMySQLZR2LOGDF::CursorModeOf(int op) {
    switch (op) {
    case 5: case 9: case 12: case 13: return 0;
    case 55: case 59: case 61: case 62: return 1;
    case 6: case 7: return 2;
    case 8: case 10: case 58: case 60: return 3;
    default: return -1;
    }
}

short CMySQLZR2LOGDF::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}

short CMySQLZR2LOGDF::Get(const char* table, short keyNo, void* key, void* record, short, short op) {
    m_ownCursorMode = CursorModeOf(op);
    DbRow row = nullptr;
    if (m_ownCursorMode == 2) {
        row = FetchNextRow(keyNo);
        // A step fills the record but leaves the key buffer as it was, unlike the select path
        // below.
        if (!row) return DbStatusNoFurtherRow;
        // The record length is not consulted: callers pass the whole record.
        zr2log::UnionCopyRow(*this, kUnion, row, record, sizeof(ZR2LOGDF));
        return 0;
    }
    const KeyFields fields = ReadKey(keyNo);
    std::string sql;
    if (m_ownCursorMode == 3) {
        // The rows beyond the key in every key column, the nearest first.
        sql = zr2log::NeighbourSelect(kLayout, table, fields, key, ">=", ">", "AND");
        // With LIMIT 1 the kept result holds a single row, so a step after it finds no other.
        sql += zr2log::OrderBy(kLayout, fields, "ASC") + " LIMIT 1 ";
    } else {
        // Room for a two-character comparator such as ">=" and its terminator.
        char cmp[3] = "";
        DbComparatorForOp(cmp, op);
        sql = std::string("SELECT * FROM ") + table + " ";
        // A null key, as RelGet passes it, leaves out the WHERE, and the whole table is read in
        // the order that belongs to the comparator.
        if (key && !fields.empty()) sql += "where " + zr2log::Condition(kLayout, fields, From::KeyBuffer, key, cmp);
        if (const char* dir = Direction(cmp)) sql += zr2log::OrderBy(kLayout, fields, dir);
    }
    // A failed select gives 1, an empty result DbStatusNoFurtherRow.
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    if (!row) return DbStatusNoFurtherRow;
    zr2log::UnionCopyRow(*this, kUnion, row, record, sizeof(ZR2LOGDF));
    CopyKey(*this, keyNo, row, key);
    return 0;
}

short CMySQLZR2LOGDF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = CursorModeOf(op);
    // Modes 0 and 1 begin a new select without a key; the others continue in the kept rows and
    // report their end as DbStatusNoRow.
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoRow;
    zr2log::UnionCopyRow(*this, kUnion, row, record, sizeof(ZR2LOGDF));
    return 0;
}

short CMySQLZR2LOGDF::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                            DbExRequest* request) {
    // The caller's tail is run as given.
    const std::string sql = std::string("SELECT * FROM ") + table + " " + zr2log::TailOf(request);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    // The operation plays no part in the select; it only picks the status for an empty result.
    if (!row) return op == 5 ? DbStatusNoRow : DbStatusNoFurtherRow;
    short status = 0;
    if (record) {
        if (recordLen > 0) {
            zr2log::UnionCopyRow(*this, kUnion, row, record, static_cast<size_t>(recordLen));
        } else {
            // A record with a length of 0 or less gives 1, but the key is still copied. A null
            // record is accepted and gives 0.
            status = 1;
        }
    }
    CopyKey(*this, keyNo, row, key);
    return status;
}

short CMySQLZR2LOGDF::Insert(const char*, void* record) {
    if (!record) return 1;
    // A plain INSERT without IGNORE: a row that breaks a unique key is an error and gives 1.
    const std::string sql = "INSERT INTO ZR2LOGDF VALUES (" + zr2log::UnionValues(kUnion, record) + ")";
    return ExecuteInsert("ZR2LOGDF", sql.c_str()) == 0 ? 0 : 1;
}

short CMySQLZR2LOGDF::Update(const char*, short keyNo, void* record) {
    if (!record) return 1;
    const KeyFields fields = UpdateKey(keyNo);
    // Without a condition the statement would rewrite every row.
    if (fields.empty()) return 1;
    // SET list and condition come from the same record, so its key fields must already hold the
    // values of the stored row. Under key 4 the rows are matched by unit, record type, group, wCid
    // and wVid.
    const std::string sql = "UPDATE ZR2LOGDF SET " + zr2log::UnionSetList(kUnion, record) + " WHERE " +
                            zr2log::Condition(kLayout, fields, From::Record, record, "=");
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate("ZR2LOGDF", sql.c_str()));
}

short CMySQLZR2LOGDF::Delete(const char*, short keyNo, short) {
    // The condition is made from the first kept row's key columns; without such a row nothing is
    // deleted.
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    const std::string cond = zr2log::RowCondition(*this, kLayout, ReadKey(keyNo), row);
    if (cond.empty()) return 1;
    const std::string sql = "DELETE FROM ZR2LOGDF WHERE " + cond;
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete("ZR2LOGDF", sql.c_str()));
}

short CMySQLZR2LOGDF::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    // The caller's tail is run as given.
    const std::string sql = std::string("DELETE FROM ") + table + " " + zr2log::TailOf(request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQLZR2LOGDF::UpdateEx(const char* table, short, void*, DbExRequest* request) {
    if (!request) return 1;
    // A whole statement of the caller's, run as given.
    const std::string sql = zr2log::TailOf(request);
    // The table changed is the one named in the statement; the parameter is only passed along.
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}
