/*
 * Builds SQL text for table classes from a column layout and a record or key buffer, runs it
 * through the CMySQLDataBase passed in, and copies fetched rows back into records and keys. The
 * functions hold no state of their own; the current result, its row lengths and the kept rows live
 * in the database object. Selects and copies are therefore separate steps, and a copy must follow
 * the fetch that produced its row. The short results use 0 for success and 1 for a missing
 * argument, row or condition.
 */
#include "RowTable.h"

#include <cstring>

#include "ZR32.h"

namespace zrtab {

const char* OrderRule::Direction(const char* cmp) const {
    if (!cmp) return nullptr;
    if (std::strcmp(cmp, ">") == 0) return greater;
    if (std::strcmp(cmp, ">=") == 0) return greaterOrEqual;
    if (std::strcmp(cmp, "<") == 0) return less;
    if (std::strcmp(cmp, "<=") == 0) return lessOrEqual;
    if (std::strcmp(cmp, "=") == 0) return equal;
    return nullptr;
}

// An unlisted comparator, a null one or a missing column gives an empty string, so the caller can
// append the result unchecked. With column "c" and a rule whose greater is "ASC", ">" gives "
// ORDER BY c ASC"; the leading space separates it from the text before.
std::string OrderBy(const char* column, const OrderRule& rule, const char* cmp) {
    const char* dir = rule.Direction(cmp);
    if (!column || !*column || !dir) return std::string();
    return std::string(" ORDER BY ") + column + " " + dir;
}

int OwnCursorMode(int op) {
    switch (op) {
    case 5: case 9: case 11: return 4;
    case 6: case 7: return 2;
    case 8: case 10: case 58: case 60: return 3;
    case 12: case 13: case 62: return 0;
    case 55: case 59: case 61: return 1;
    default: return -1;
    }
}

// The inner select joins its key tests with AND and an inclusive comparator, >= for op 8 or 58 and
// <= otherwise; the outer one filters those rows with the op's own comparator joined by OR. No
// ORDER BY is added here.
std::string NeighbourSelect(const Layout& layout, const char* name, int keyNo, const void* key, int op) {
    const bool upward = op == 8 || op == 58;
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    std::string inner = KeyCondition(layout, keyNo, From::KeyBuffer, key, upward ? ">=" : "<=", "AND");
    std::string outer = KeyCondition(layout, keyNo, From::KeyBuffer, key, cmp, "OR");
    std::string sql = std::string("Select * from (SELECT * FROM ") + name + " ";
    if (!inner.empty()) sql += "where " + inner;
    sql += ") AS QUERY ";
    if (!outer.empty()) sql += "where " + outer;
    return sql;
}

namespace {

unsigned ColumnCount(const CMySQLDataBase& db) {
    return db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0;
}

}  // namespace

void CopyRow(CMySQLDataBase& db, const Layout& layout, DbRow row, void* record, int recordLen) {
    if (!record || recordLen <= 0) return;
    RowToRecord(layout, row, db.GetRowLengths(), ColumnCount(db), record, static_cast<size_t>(recordLen));
}

void CopyKey(CMySQLDataBase& db, const Layout& layout, int keyNo, DbRow row, void* key, bool keyColumnsOnly) {
    RowToKey(layout, keyNo, row, db.GetRowLengths(), ColumnCount(db), key, keyColumnsOnly);
}

short InsertRecord(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name,
                   const void* record) {
    if (!record) return 1;
    const std::string head = std::string("INSERT INTO ") + name + " VALUES (";
    const std::string sql = head + ValueList(layout, record) + ")";
    // Same statement with the value list's trace flag set; it travels beside the real one and must
    // stay in step with it.
    const std::string traced = head + ValueList(layout, record, true) + ")";
    return static_cast<short>(db.ExecuteInsert(table, sql.c_str(), traced.c_str()));
}

bool RefusedStatement(CMySQLDataBase& db, int rc, bool tableMustExist) {
    // A statement the server refuses keeps no rows; a server that could not
    // read is a failure, never an empty result.
    const zrsql::Connection* con = db.GetConnection();
    if (rc != zrsql::kErrorCode || !con || !zrsql::refuses_statement(con->error_code())) return false;
    return !tableMustExist || !zrsql::names_missing_table(con->error_code());
}

// True does not promise rows: a statement the server refuses also counts as run, so the caller has
// to fetch to learn whether anything was found. With tableMustExist, a missing table turns into
// false.
bool RunSelect(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo, const char* traced,
               bool forwardOnly, bool tableMustExist) {
    const int rc = db.ExecuteSelect(table, sql.c_str(), keyNo, traced, forwardOnly);
    return rc == 0 || RefusedStatement(db, rc, tableMustExist);
}

short UpdateRecord(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name, int keyNo,
                   const void* record, std::span<const uint8_t> setColumns) {
    if (!record) return 1;
    // Without a condition the statement would rewrite every row.
    std::string cond = KeyCondition(layout, keyNo, From::Record, record, "=", "AND");
    if (cond.empty()) return 1;
    // One choice serves both the executed and the traced text, so they name the same columns; an
    // empty setColumns means the layout's full list.
    auto set = [&](bool forTrace) {
        return setColumns.empty() ? SetList(layout, record, forTrace) : SetListOf(layout, setColumns, record, forTrace);
    };
    const std::string head = std::string("UPDATE ") + name + " SET ";
    const std::string sql = head + set(false) + " WHERE " + cond;
    const std::string traced = head + set(true) + " WHERE " + cond;
    ZRTrace("\n Query is %s\n", traced.c_str());
    return static_cast<short>(db.ExecuteUpdate(table, sql.c_str(), traced.c_str()));
}

// Needs an earlier select that kept rows under keyNo. That number only picks the kept rows, while
// condKey decides which columns of the fetched row form the condition; an empty condition stops
// here, before a DELETE without WHERE could be built.
short DeleteFirstKept(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name, int keyNo,
                      const Key* condKey, const char* tail) {
    DbRow row = db.FetchFirstRow(keyNo);
    if (!row) return 1;
    std::string cond = RowKeyCondition(layout, condKey, row, db.GetRowLengths(), ColumnCount(db), "AND");
    if (cond.empty()) return 1;
    std::string sql = std::string("DELETE FROM ") + name + " WHERE " + cond;
    if (tail) sql += tail;
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

std::string SqlTail(const DbExRequest* request) {
    if (!request) return std::string();
    // The length is bounded by the array, so a tail that fills szSqlTail without a terminator is
    // still read within it.
    return std::string(request->szSqlTail, strnlen(request->szSqlTail, sizeof request->szSqlTail));
}

short DeleteByTail(CMySQLDataBase& db, const char* table, const DbExRequest* request, const Layout* layout) {
    std::string sql = std::string("DELETE FROM ") + table + " " + SqlTail(request);
    const std::string shown = layout ? MaskSecrets(*layout, sql) : sql;
    ZRTrace("\n Query is %s\n", shown.c_str());
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str(), shown.c_str()));
}

short TraceUpdateStatus(short status, const char* done) {
    if (status == 0) ZRTrace("%s", done);
    if (status == 1) ZRTrace("Error in sql server connection!");
    return status;
}

short RestoreFromBackup(CMySQLDataBase& db, const char* source, const char* target) {
    if (!source || !*source || !target || !*target) return 1;
    const std::string live = CMySQLDataBase::QuoteIdentifier(target);
    const std::string work = CMySQLDataBase::QuoteIdentifier((std::string(target) + "_RESTORE").c_str());
    const std::string old = CMySQLDataBase::QuoteIdentifier((std::string(target) + "_REPLACED").c_str());
    const std::string backup = CMySQLDataBase::QuoteIdentifier((std::string(source) + "_BAK").c_str());
    auto run = [&](const std::string& sql) { return db.RunCopyStatement(sql.c_str()); };

    // A work table left by an interrupted run would make the CREATE below fail.
    run("DROP TABLE IF EXISTS " + work);
    if (short rc = run("CREATE TABLE " + work + " LIKE " + live); rc != 0) return rc;
    // IGNORE skips rows that collide on a unique key instead of ending the copy. Until the rename,
    // the live table is untouched, so a failure here only costs the work table.
    if (short rc = run("INSERT IGNORE INTO " + work + " SELECT * FROM " + backup); rc != 0) {
        run("DROP TABLE IF EXISTS " + work);
        return rc;
    }
    run("DROP TABLE IF EXISTS " + old);
    // Both renames go in one statement, which MySQL carries out as a unit: for target "T", T
    // becomes T_REPLACED and T_RESTORE becomes T, with no moment at which T is absent.
    if (short rc = run("RENAME TABLE " + live + " TO " + old + ", " + work + " TO " + live); rc != 0) {
        run("DROP TABLE IF EXISTS " + work);
        return rc;
    }
    run("DROP TABLE IF EXISTS " + old);
    return 0;
}

}  // namespace zrtab
