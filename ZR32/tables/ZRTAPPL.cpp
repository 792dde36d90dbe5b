#include "ZRTAPPL.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRTAPPL);

namespace {

constexpr Column kColumns[] = {
    TextCol("szApplNavn", 0, 9),
    NumCol("hWnd", 9, Kind::UInt16),
    NumCol("iApplType", 11, Kind::Int16),
    TextCol("szApplTitel", 13, 100),
};
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(ZRTAPPL), kKeys};
constexpr OrderRule kOrder{"DESC", "DESC", "ASC", "ASC", nullptr};
constexpr uint8_t kUpdateColumns[] = {1, 2, 3};

// A record given without a length takes the whole record.
int LengthFor(short recordLen) { return recordLen > 0 ? recordLen : static_cast<int>(sizeof(ZRTAPPL)); }

}  // namespace

const Layout& CMySQLZRTAPPL::RowLayout() { return kLayout; }

short CMySQLZRTAPPL::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // Every key number selects by the task name.
    std::string sql = "SELECT * FROM ZRTAPPL ";
    if (key) sql += "where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp);
    sql += OrderBy("szApplNavn", kOrder, cmp);
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    ZRTrace("SelectQuerry performed succefully!");
    if (record) CopyRow(*this, kLayout, row, record, LengthFor(recordLen));
    return 0;
}

short CMySQLZRTAPPL::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, 0, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) {
        m_walkState = 0;
        return DbStatusNoFurtherRow;
    }
    if (record) CopyRow(*this, kLayout, row, record, LengthFor(recordLen));
    return 0;
}

short CMySQLZRTAPPL::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "zrtappl", record);
}

short CMySQLZRTAPPL::Update(const char* table, short, void* record) {
    if (!record) return DbStatusNoFurtherRow;
    // Run as a plain statement: a task name without a row still answers 0.
    std::string sql = "UPDATE zrtappl SET " + SetListOf(kLayout, kUpdateColumns, record) + " WHERE " +
                      KeyCondition(kLayout, 0, From::Record, record, "=");
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQLZRTAPPL::Delete(const char* table, short keyNo, short) {
    std::string sql = "DELETE FROM ZRTAPPL WHERE ";
    // Without a kept row the statement has no condition: the server rejects it.
    if (DbRow row = FetchFirstRow(keyNo)) {
        const unsigned long* len = GetRowLengths();
        sql += "szApplNavn = " + RowLiteral(kColumns[0], row[0], row[0] ? (len ? len[0] : std::strlen(row[0])) : 0);
    }
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQLZRTAPPL::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}
