#include "ZRLOGDEF.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMYSQLZRLOGDEF);

namespace {

enum Variant : uint8_t { kHead = 1, kParameter = 2 };

constexpr Column kColumns[] = {
    NumCol("byRecType", 0, Kind::UInt8),                   // 0
    TextCol("szZRASysAdr", 1, 8),                          // 1
    NumCol("wLogNo", 9, Kind::UInt16),                     // 2
    NumCol("iBlockType", 11, Kind::Int16),                 // 3
    NumCol("iBlockNo", 13, Kind::Int16),                   // 4
    NumCol("iParNo", 15, Kind::Int16),                     // 5
    NumCol("byLogType", 17, Kind::UInt8),                  // 6
    TextCol("u_StmDat_szZRCSysAdr", 18, 8),                // 7
    NumCol("u_StmDat_lTimeToCollect", 26, Kind::Int32),    // 8
    TextCol("u_StmDat_szZRAIdCode", 30, 17),               // 9
    TextCol("u_StmDat_szLogName", 47, 21),                 // 10
    TextCol("u_StmDat_szZRCId", 68, 14),                   // 11
    NumCol("u_StmDat_iUSType", 82, Kind::Int16),           // 12
    NumCol("u_StmDat_wLogInterval", 84, Kind::UInt16),     // 13
    NumCol("u_StmDat_lZRALogPeriod", 86, Kind::Int32),     // 14
    NumCol("u_StmDat_lDiskPeriod", 90, Kind::Int32),       // 15
    NumCol("u_StmDat_bFoodSafety", 94, Kind::Int32),       // 16
    BitsCol("u_StmDat_fDummy", 98, 0, 1),                  // 17
    BitsCol("u_StmDat_fStarted", 98, 1, 1),                // 18
    BitsCol("u_StmDat_fReserved", 98, 2, 6),               // 19
    NumCol("u_ParDat_iParType", 18, Kind::Int16),          // 20
    NumCol("byReserved1", 99, Kind::UInt8),                // 21
    NumCol("byReserved2", 100, Kind::UInt8),               // 22
    NumCol("byReserved3", 101, Kind::UInt8),               // 23
};
constexpr uint8_t kGroups[] = {0,     0,     0,     0,     0,     0,     0,     kHead, kHead, kHead, kHead, kHead,
                               kHead, kHead, kHead, kHead, kHead, kHead, kHead, kHead, kParameter, 0, 0, 0};
static_assert(std::size(kGroups) == std::size(kColumns));
constexpr Key kKeys[] = {
    {{1, 6, 2, 3, 4, 5, 0}, 7},  // address, log type, log, parameter, row type
    {{9, 0}, 2},                 // gateway identity code, row type
    {{1, 0}, 2},                 // address, row type
    {{6, 8, 0}, 3},              // log type, collection time, row type
};
const Layout kLayout{kColumns, sizeof(ZRLOGDEF), kKeys};
// What a get copies back into the key buffer: key 3 leaves its row type.
constexpr Key kCopiedKeys[] = {kKeys[0], kKeys[1], kKeys[2], {{6, 8}, 2}};
const Layout kCopyLayout{kColumns, sizeof(ZRLOGDEF), kCopiedKeys};

uint32_t VariantOf(const uint8_t* record) { return Groups({record[0] == 0 ? kHead : kParameter}); }

std::string Q(const char* name) { return CMySQLDataBase::QuoteIdentifier(name); }

const char* Direction(const char* cmp) {
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) return "ASC";
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) return "DESC";
    return nullptr;
}

}  // namespace

const Layout& CMYSQLZRLOGDEF::RowLayout() { return kLayout; }

int CMYSQLZRLOGDEF::CursorModeOf(int op) {
    switch (op) {
    case 5: case 9: case 12: case 13: return 0;
    case 55: case 59: case 61: case 62: return 1;
    case 6: case 7: return 2;
    case 8: case 10: case 58: case 60: return 3;
    default: return -1;
    }
}

short CMYSQLZRLOGDEF::Insert(const char* table, void* record) {
    if (!record) return 1;
    ZRLOGDEF r;
    std::memcpy(&r, record, sizeof r);
    if (r.byRecType == 0) {
        // A log name carries no line feed, tab or apostrophe into the table.
        for (char& c : r.u_StmDat.szLogName) {
            if (c == '\n' || c == '\t' || c == '\'') c = ' ';
        }
    }
    const std::string sql = "INSERT INTO " + Q(table) + " VALUES (" +
                            VariantValueList(kLayout, kGroups, VariantOf(&r.byRecType), &r) + ")";
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMYSQLZRLOGDEF::Update(const char* table, short keyNo, void* record) {
    if (!record) return 1;
    const std::string cond = KeyCondition(kLayout, keyNo, From::Record, record, "=");
    if (cond.empty()) return 1;  // no condition: it would rewrite every row
    const std::string sql = "UPDATE " + Q(table) + " SET " +
                            VariantSetList(kLayout, kGroups, VariantOf(static_cast<uint8_t*>(record)), record) +
                            " WHERE " + cond;
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMYSQLZRLOGDEF::Delete(const char* table, short keyNo, short) {
    if (!kLayout.KeyOf(keyNo)) return 1;  // no condition: it would delete every row
    if (GetRowCount(keyNo) == 0) return 9;
    return DeleteFirstKept(*this, kLayout, table, Q(table).c_str(), keyNo, kLayout.KeyOf(keyNo));
}

short CMYSQLZRLOGDEF::Finish(DbRow row, short keyNo, void* key, void* record, short recordLen, short op) {
    if (!row) return op == 5 ? 4 : 9;
    return FinishGet(
        key, record, recordLen,
        [&] {
            CopyThroughWork(record, recordLen, sizeof(ZRLOGDEF), [&](uint8_t* work) {
                VariantRowToRecord(kLayout, kGroups, &VariantOf, row, GetRowLengths(), CurrentColumnCount(*this),
                                   work);
            });
        },
        [&] {
            if (!kCopyLayout.KeyOf(keyNo)) return static_cast<short>(1);
            CopyKey(*this, kCopyLayout, keyNo, row, key);
            return static_cast<short>(0);
        });
}

short CMYSQLZRLOGDEF::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = CursorModeOf(op);
    if (mode != -1) m_ownCursorMode = mode;
    if (mode == 2) return Finish(FetchNextRow(keyNo), keyNo, key, record, recordLen, op);
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql;
    if (mode == 3) {
        if (!key) return 1;  // a neighbour needs the key it lies beside
        sql = NeighbourSelect(kLayout, Q(table).c_str(), keyNo, key, op);
    } else {
        // No comparator: the condition could not be read by the server.
        if (key && !*cmp && kLayout.KeyOf(keyNo)) return op == 5 ? 4 : 9;
        sql = "SELECT * FROM " + Q(table) + " ";
        if (key && kLayout.KeyOf(keyNo)) sql += "where " + KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp);
    }
    if (const char* dir = Direction(cmp)) sql += OrderByKey(kLayout, keyNo, dir);
    if (mode == 3) sql += " LIMIT 1 ";
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    return Finish(row, keyNo, key, record, recordLen, op);
}

short CMYSQLZRLOGDEF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = CursorModeOf(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    if (mode != -1) m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (record && recordLen > 0) Finish(row, keyNo, nullptr, record, recordLen, op);
    return 0;
}

short CMYSQLZRLOGDEF::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                            DbExRequest* request) {
    if (!request) return 1;
    request->iSqlMode = 1;
    // The caller's tail is run as given.
    const std::string sql = "SELECT * FROM " + Q(table) + " " + SqlTail(request);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    return Finish(row, keyNo, key, record, recordLen, op);
}

short CMYSQLZRLOGDEF::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    request->iSqlMode = 1;
    const std::string sql = "DELETE FROM " + Q(table) + " " + SqlTail(request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMYSQLZRLOGDEF::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}
