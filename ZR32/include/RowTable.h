// The statements every table class shares, built by the row codec from the
// class's column description, and the steps that run them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"

namespace zrtab {

// The ORDER BY direction a class gives each comparator; null: no ORDER BY.
// An empty comparator never gets one.
struct OrderRule {
    const char* greater;         // ">"
    const char* greaterOrEqual;  // ">="
    const char* less;            // "<"
    const char* lessOrEqual;     // "<="
    const char* equal;           // "="

    const char* Direction(const char* cmp) const;
};

// " ORDER BY <column> <direction>", or "" when the rule gives none or there is no column.
std::string OrderBy(const char* column, const OrderRule& rule, const char* cmp);

// The cursor mode of the classes that keep their own: 4 new SELECT with the
// key condition, 2 next kept row, 3 neighbour row, 0 whole table, 1 key
// columns only, -1 any other code.
int OwnCursorMode(int op);

// "Select * from (SELECT * FROM <name> where <cond >=|<= joined AND>) AS QUERY
// where <cond op's comparator joined OR>": the neighbour read of DbOp 8, 10,
// 58 and 60. Without a key buffer neither condition is written.
std::string NeighbourSelect(const Layout& layout, const char* name, int keyNo, const void* key, int op);

// Whether a select's non-zero answer rc is the server refusing the statement
// itself (its text, a table or column it names), which keeps no rows.
// With `tableMustExist` a table that the server does not have is a failure
// too: for the tables whose absence is no empty table.
bool RefusedStatement(CMySQLDataBase& db, int rc, bool tableMustExist = false);

// Runs a SELECT and keeps its rows under the key number (the trace shows
// `traced` when given). False when the server cannot be reached or fails to
// carry out the read; a statement the server refuses (its text, a table or
// column it names) keeps no rows and answers true. With `forwardOnly` the
// rows are read forward once (CMySQLDataBase::ExecuteSelect); with
// `tableMustExist` a missing table fails the read (RefusedStatement).
bool RunSelect(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo,
               const char* traced = nullptr, bool forwardOnly = false, bool tableMustExist = false);

// Copies the row last fetched into the caller's record (nothing without a
// record or with a length of 0).
void CopyRow(CMySQLDataBase& db, const Layout& layout, DbRow row, void* record, int recordLen);
// Copies the key fields of the row last fetched into a key buffer (the row
// holds all columns, or with `keyColumnsOnly` just the key's).
void CopyKey(CMySQLDataBase& db, const Layout& layout, int keyNo, DbRow row, void* key, bool keyColumnsOnly = false);

// "INSERT INTO <name> VALUES (<every column>)"; a null record answers 1
// and runs nothing.
short InsertRecord(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name,
                   const void* record);
// "UPDATE <name> SET <every column, or the columns listed> WHERE <key
// condition from the record>". A null record, or a key number without a
// condition, answers 1 and runs nothing.
short UpdateRecord(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name, int keyNo,
                   const void* record, std::span<const uint8_t> setColumns = {});
// Deletes the first row kept under the key number: "DELETE FROM <name> WHERE
// <the fields of `condKey` equal to that row's columns>". No kept row, or no
// condition, answers 1 and runs nothing. The kept result is rewound, so a
// following next reads its second row. `tail` (" LIMIT 1") ends the statement.
short DeleteFirstKept(CMySQLDataBase& db, const Layout& layout, const char* table, const char* name, int keyNo,
                      const Key* condKey, const char* tail = nullptr);

// The SQL tail of an Ex request (empty without a request).
std::string SqlTail(const DbExRequest* request);
// "DELETE FROM <table> <tail>": the caller's tail (a WHERE clause) run as given.
// The trace masks the secret columns of layout, when one is given.
short DeleteByTail(CMySQLDataBase& db, const char* table, const DbExRequest* request, const Layout* layout = nullptr);
// Traces the outcome of an update as the table classes do: `done` on 0,
// "Error in sql server connection!" on 1. Answers the status.
short TraceUpdateStatus(short status, const char* done = "InsertQuerry performed succefully!");

// Restores `target` from the backup table `<source>_BAK`. The backup is
// copied into a new table first and swapped in only when the copy worked,
// so a missing or unreadable backup leaves the live table as it was.
short RestoreFromBackup(CMySQLDataBase& db, const char* source, const char* target);

}  // namespace zrtab
