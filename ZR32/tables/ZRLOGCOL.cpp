#include "ZRLOGCOL.h"

#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRLOGCOL);

namespace {

constexpr Column kColumns[] = {
    TextCol("szZRASysAdr", 0, 8),
    CustomCol("lTimeToCollect", 8, 680, &kBytesKeepRest),
    NumCol("lNextTimeToCollect", 688, Kind::Int32),
    BitsCol("fColRetryCnt", 692, 0, 7),
    BitsCol("fAlarmReported", 692, 7, 1),
    NumCol("lCheckTime", 693, Kind::Int32),
    CustomCol("byReserved", 697, 20, &kBytesKeepRest),
};
constexpr Key kKeys[] = {{{0}, 1}, {{2, 0}, 2}};  // address; next collection time and address
const Layout kLayout{kColumns, sizeof(ZRLOGCOL), kKeys};

std::string Q(const char* name) { return CMySQLDataBase::QuoteIdentifier(name); }

}  // namespace

const Layout& CMySQLZRLOGCOL::RowLayout() { return kLayout; }

short CMySQLZRLOGCOL::Insert(const char* table, void* record) {
    if (!record) return 1;
    return InsertRecord(*this, kLayout, table, Q(table).c_str(), record) == 0 ? 0 : 1;
}

short CMySQLZRLOGCOL::Update(const char* table, short keyNo, void* record) {
    return UpdateRecord(*this, kLayout, table, "ZRLOGCOL", keyNo, record);
}

short CMySQLZRLOGCOL::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, Q(table).c_str(), keyNo, kLayout.KeyOf(keyNo));
}

short CMySQLZRLOGCOL::Finish(DbRow row, short keyNo, void* key, void* record, short recordLen) {
    if (!row) return 9;
    return FinishGet(
        key, record, recordLen, [&] { CopyRow(*this, kLayout, row, record, recordLen); },
        [&] {
            CopyKey(*this, kLayout, keyNo, row, key);
            return static_cast<short>(0);
        });
}

short CMySQLZRLOGCOL::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode != -1) m_ownCursorMode = mode;
    if (mode == 2) return Finish(FetchNextRow(keyNo), keyNo, key, record, recordLen);
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql;
    if (mode == 3) {
        sql = NeighbourSelect(kLayout, Q(table).c_str(), keyNo, key, op);
    } else {
        sql = "SELECT * FROM " + Q(table) + " ";
        if (mode != 0 && key && kLayout.KeyOf(keyNo)) {
            if (!*cmp) return 9;  // no comparator: no condition the server could read
            sql += "where " + KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp);
        }
    }
    sql += OrderByKey(kLayout, keyNo, LogDirection(op, cmp));
    if (mode == 3) sql += " LIMIT 1 ";
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    return Finish(row, keyNo, key, record, recordLen);
}

short CMySQLZRLOGCOL::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode == 0 || mode == 1 || mode == 3) return Get(table, keyNo, nullptr, record, recordLen, op);
    if (mode != -1) m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    CopyRow(*this, kLayout, row, record, recordLen);
    return 0;
}

short CMySQLZRLOGCOL::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                            DbExRequest* request) {
    if (!request) return 1;
    // The caller's tail is run as given.
    const std::string sql = "SELECT * FROM " + Q(table) + " " + SqlTail(request);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    return Finish(row, keyNo, key, record, recordLen);
}
