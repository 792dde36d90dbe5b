#include "EVENTTYP.h"

#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLEVENTTYP);

namespace {

constexpr Column kColumns[] = {
    NumCol("byEventType", 0, Kind::UInt8),   TextCol("szEventTypeTxt", 1, 50),
    NumCol("byReserved_1", 51, Kind::UInt8), NumCol("byReserved_2", 52, Kind::UInt8),
    NumCol("byReserved_3", 53, Kind::UInt8), NumCol("byReserved_4", 54, Kind::UInt8),
    NumCol("byReserved_5", 55, Kind::UInt8), NumCol("byReserved_6", 56, Kind::UInt8),
};
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(EVENTTYP), kKeys};
constexpr OrderRule kOrder{"ASC", "ASC", "DESC", "DESC", "ASC"};

}  // namespace

const Layout& CMySQLEVENTTYP::RowLayout() { return kLayout; }

short CMySQLEVENTTYP::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "eventtyp", record);
}

short CMySQLEVENTTYP::Update(const char* table, short keyNo, void* record) {
    return UpdateRecord(*this, kLayout, table, "EVENTTYP", keyNo, record);
}

short CMySQLEVENTTYP::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, "EVENTTYP", keyNo, kLayout.KeyOf(0));
}

short CMySQLEVENTTYP::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // A key with no comparator makes no condition: nothing is read.
    if (key && !*cmp) return 4;
    std::string sql = "SELECT * FROM EVENTTYP ";
    if (key) sql += "where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp);
    sql += OrderBy("byEventType", kOrder, cmp);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    if (!row) return 4;
    CopyRow(*this, kLayout, row, record, recordLen);
    return 0;
}

short CMySQLEVENTTYP::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    CopyRow(*this, kLayout, row, record, recordLen);
    return 0;
}
