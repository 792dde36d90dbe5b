/*
 * Reads and writes parameter lists through functions in zrpar that take a ListTable, so one set of
 * statements works on whichever table that descriptor names. Get runs a new SELECT, RelGet goes on
 * through its rows, and Delete removes the row that FetchFirstRow gives, so a read has to come
 * before it. UpdateEx runs the caller's own statement and can then store the entries separately.
 * The name is the lookup key throughout.
 */
#include "PARLIST.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableParts.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLPARLIST);

namespace {

// Fields are matched to the columns of SELECT * and of the INSERT by position, so this order has
// to be that of the server's table.
constexpr Column kColumns[] = {
    TextCol("szParListName", 0, 17),
    TextCol("szParListTitle", 17, 31),
    NumCol("byCnt", 48, Kind::UInt8),
    BytesCol("pa", 49, 1000),
};
const Layout kLayout{kColumns, sizeof(PARLIST), {}};
const zrpar::ListTable kTable{"PARLIST", kLayout, 1000, false};

// The name lies at offset 0, so this column reads it from a bare key buffer and from a whole
// record alike.
constexpr Column kNameKey = TextCol("szParListName", 0, 17);
constexpr OrderRule kOrder{"ASC", "ASC", "DESC", "DESC", nullptr};

// The whole record, whatever length the caller passed.
void CopyWhole(CMySQLDataBase& db, const zrpar::ListTable& t, DbRow row, void* record) {
    CopyRow(db, t.layout, row, record, static_cast<int>(t.layout.recordSize));
}

// "UPDATE <table> set pa='<entries>' where szParListName = '<name>'": the
// entries of a list found by its (new) name.
short WriteEntries(CMySQLDataBase& db, const zrpar::ListTable& t, const char* table, const void* record) {
    const auto* r = static_cast<const uint8_t*>(record);
    // The entries start at byte 49 (17 + 31 + 1) of the record; the column's own offset is 0
    // because Literal gets a pointer to the field itself.
    std::string sql = std::string("UPDATE ") + table + " set pa=" + Literal(BytesCol("pa", 0, t.paBytes), r + 49) +
                      " where szParListName = " + Literal(kNameKey, r);
    return static_cast<short>(db.ExecuteUpdate(table, sql.c_str()));
}

}  // namespace

const zrpar::ListTable& CMySQLPARLIST::Table() { return kTable; }

namespace zrpar {

short Get(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, void* key, void* record,
          short op) {
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    std::string sql = std::string("SELECT * FROM ") + t.name + " ";
    // Without a key there is no condition, and the read starts at the first list in name order.
    if (key) sql += "where szParListName " + std::string(cmp) + " " + Literal(kNameKey, key);
    sql += OrderBy("szParListName", kOrder, cmp);
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(db, table, sql, keyNo)) return 1;
    DbRow row = db.FetchNextRow(keyNo);
    // An empty new read gives 4, while RelGet gives 9 when its rows run out.
    if (!row) return 4;
    CopyWhole(db, t, row, record);
    return 0;
}

short RelGet(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, void* record, short op) {
    const int mode = db.SetCursorMode(op);
    // Modes 0 and 1 start a new read without a key; any other mode takes the next row of the
    // current result.
    if (mode == 0 || mode == 1) return Get(db, t, table, keyNo, nullptr, record, op);
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    CopyWhole(db, t, row, record);
    return 0;
}

short Insert(CMySQLDataBase& db, const ListTable& t, const char* table, const void* record) {
    if (!record) return 1;
    // The name is unique: a list whose name exists stays as it was.
    std::string sql = std::string("INSERT IGNORE INTO ") + t.name + " VALUES (" + ValueList(t.layout, record) + ")";
    return static_cast<short>(db.ExecuteInsert(table, sql.c_str()));
}

short Update(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo, const void* record) {
    // Only the name is a key: any other key number would change every list.
    if (!record || keyNo != 0) return 1;
    // The first four columns are name, title, count and entries; any columns after them keep their
    // stored values.
    const Layout written{t.layout.columns.first(4), t.layout.recordSize, {}};
    std::string sql = std::string("UPDATE ") + t.name + " SET " + SetList(written, record) +
                      " where szParListName = " + Literal(kNameKey, record);
    return static_cast<short>(db.ExecuteUpdate(table, sql.c_str()));
}

short Delete(CMySQLDataBase& db, const ListTable& t, const char* table, short keyNo) {
    DbRow row = db.FetchFirstRow(keyNo);
    if (!row) return 1;
    // The condition comes from the row as read, not from a caller's record; an empty one must stop
    // here, since the DELETE would have no condition to limit it.
    std::string eq = RowEquals(kNameKey, RowView(db, row), 0);
    if (eq.empty()) return 1;
    std::string sql = std::string("DELETE FROM ") + t.name + " WHERE " + eq;
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

short UpdateEx(CMySQLDataBase& db, const ListTable& t, const char* table, const void* record,
               const DbExRequest* request) {
    if (!request) return 1;
    // The caller's statement (it renames the list or sets its title, count,
    // domain and subnet) runs as given, once; the entries follow it.
    const std::string tail = Tail(*request);
    const bool thenEntries = t.tailAlwaysWhole || request->iSqlMode == 1;
    short rc = static_cast<short>(db.ExecuteUpdate(table, tail.c_str()));
    // The entries are found by the name in the record, so after a rename the record must already
    // hold the new name. A failed first statement skips them and its status is returned.
    if (rc == 0 && thenEntries && record) rc = WriteEntries(db, t, table, record);
    return rc;
}

}  // namespace zrpar
