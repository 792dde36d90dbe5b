/*
 * Reads and saves user records that are spread over two tables: one main row per user, and one
 * side row per right, tied to it by the user's initials and a running index. Get and RelGet copy
 * the main row first and then fill the rights array from the side table, using the initials just
 * copied. Insert, Update and Delete likewise touch both tables. The rights helpers take the side
 * table's name as a parameter so that both user tables can use them. Delete works on the rows kept
 * by an earlier read under key 0.
 */
#include "BRUGER.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "SqlText.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLBRUGER);

namespace {

// The 180 bytes from 37 to 217 have no column here: they are the room for 90 two-byte rights,
// which come from the side table. The number fields start at odd offsets, so the record has no
// padding and these offsets must match it byte for byte.
constexpr Column kColumns[] = {
    TextCol("szBrugNavn", 0, 21),
    TextCol("szBrugInit", 21, 9),
    TextCol("szNglOrd", 30, 7, kSecret),
    NumCol("iOpstart", 217, Kind::Int16),
    NumCol("iUserLevel", 219, Kind::Int16),
    TextCol("szStartParm", 221, 17),
    TextCol("szDummy", 238, 18),
};
// The only key is key 0, made of column 1, szBrugInit.
constexpr Key kKeys[] = {{{1}, 1}};
const Layout kLayout{kColumns, sizeof(BRUGER), kKeys};
constexpr const char kSideTable[] = "BRUGER_iFktAuttb";

uint8_t* RightsOf(void* record) { return static_cast<uint8_t*>(record) + offsetof(BRUGER, iFktAutTb); }

// Reads the rights of the user just copied into the record: 1 when the side
// select failed.
short ReadRightsOf(CMySQLDataBase& db, const char* table, void* record) {
    const auto* r = static_cast<const BRUGER*>(record);
    // The length is bounded by the field, which may be full and have no closing zero.
    const std::string initials(r->szBrugInit, strnlen(r->szBrugInit, sizeof r->szBrugInit));
    return ReadRights(db, table, kSideTable, initials.c_str(), RightsOf(record)) == RightsRead::Failed ? 1 : 0;
}

}  // namespace

// ---- the rights rows of both user tables ----

namespace zrtab {

RightsRead ReadRights(CMySQLDataBase& db, const char* table, const char* sideTable, const char* initials,
                      uint8_t* rights) {
    const std::string sql = std::string("SELECT iFktAutTb FROM ") + sideTable +
                            " where szBrugInit = " + zrsql::QuoteText(initials ? initials : "") +
                            " ORDER BY loop_index";
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    // The child select is kept apart from the main rows, which RelGet must still be able to step
    // through afterwards.
    if (db.ExecuteChildSelect(table, sql.c_str()) != 0) return RightsRead::Failed;
    for (int i = 0; i < kUserRightCount; ++i) {
        DbRow row = db.FetchChildRow();
        // With too few rows the rights already read are stored, and the rest of the array keeps
        // what it held before.
        if (!row) return RightsRead::Missing;
        const auto v = static_cast<int16_t>(std::atoi(row[0] ? row[0] : "0"));
        // Copied as bytes because the rights can start at an odd address.
        std::memcpy(rights + 2 * i, &v, 2);
    }
    // Rows beyond the 90th are read and dropped.
    while (db.FetchChildRow()) {
    }
    return RightsRead::Done;
}

// Writes one row per right as initials, index, value, for instance ('AB',0,1). The index is what
// ReadRights sorts by, so it must equal the position in the array. A failing insert does not stop
// the others but makes the status 1.
short InsertRights(CMySQLDataBase& db, const char* table, const char* sideTable, const char* initials,
                   const uint8_t* rights) {
    const std::string head = std::string("INSERT INTO ") + sideTable + " VALUES (" +
                             zrsql::QuoteText(initials ? initials : "") + ",";
    short status = 0;
    for (int i = 0; i < kUserRightCount; ++i) {
        int16_t v;
        std::memcpy(&v, rights + 2 * i, 2);
        const std::string sql = head + std::to_string(i) + "," + std::to_string(v) + ")";
        if (db.ExecuteInsert(table, sql.c_str()) != 0) status = 1;
    }
    return status;
}

// The user to delete is the first row kept under the key number, not a key passed in, so a read
// under key 0 must come first. With no such row nothing is deleted and the answer is 1.
short DeleteUser(CMySQLDataBase& db, const char* table, int keyNo, const char* sideTable, const char* mainTable) {
    DbRow row = db.FetchFirstRow(keyNo);
    if (!row) return 1;
    // Only key 0 names the user.
    if (keyNo != 0 || !row[1]) return 1;
    // The initials are copied into the condition before the deletes run, so the texts no longer
    // depend on the fetched row.
    const std::string cond = std::string(" WHERE szBrugInit = ") + zrsql::QuoteText(row[1]);
    const std::string side = std::string("DELETE FROM ") + sideTable + cond;
    const std::string main = std::string("DELETE FROM ") + mainTable + cond;
    ZRTrace("\n Query is %s\n%s\n", side.c_str(), main.c_str());
    db.ExecuteDelete(table, side.c_str());
    const short status = static_cast<short>(db.ExecuteDelete(table, main.c_str()));
    return TraceUpdateStatus(status, "Delete Querry performed succefully!");
}

}  // namespace zrtab

// ---- CMySQLBRUGER ----

const Layout& CMySQLBRUGER::RowLayout() { return kLayout; }

short CMySQLBRUGER::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // No ORDER BY: rows come in the server's order.
    std::string sql = "SELECT * FROM BRUGER ";
    if (key) {
        const char* k = static_cast<const char*>(key);
        // The case-sensitive collation keeps the initials "ab" and "AB" apart. The comparator
        // comes from the op, so the same query serves exact and range reads.
        sql += std::string("where szBrugInit COLLATE latin1_general_cs ") + cmp + " " +
               zrsql::QuoteField(k, sizeof(BRUGER::szBrugInit) - 1);
    }
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoRow;
    // Without a record the call only tells whether a matching row exists; the row is still used
    // up.
    if (!record) return 0;
    // A length of 0 or less stands for the whole record, so the rights are read in that case too.
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(BRUGER)));
    if (recordLen > 0 && static_cast<size_t>(recordLen) < sizeof(BRUGER)) return 0;  // no room for the rights
    return ReadRightsOf(*this, table, record);
}

short CMySQLBRUGER::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    // Modes 0 and 1 start over with a new select without a condition. The others take the next row
    // of the select kept under this key number, so a Get must have run before.
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    if (!record) return 0;
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(BRUGER)));
    if (recordLen > 0 && static_cast<size_t>(recordLen) < sizeof(BRUGER)) return 0;
    return ReadRightsOf(*this, table, record);
}

short CMySQLBRUGER::Insert(const char* table, void* record) {
    if (!record) return 1;
    const short row = InsertRecord(*this, kLayout, table, "bruger", record);
    const auto* r = static_cast<const BRUGER*>(record);
    const std::string initials(r->szBrugInit, strnlen(r->szBrugInit, sizeof r->szBrugInit));
    const short rights = InsertRights(*this, table, kSideTable, initials.c_str(), RightsOf(record));
    // The answer is 0 only when the main row and all the rights rows went in.
    return row == 0 && rights == 0 ? 0 : 1;
}

short CMySQLBRUGER::Update(const char* table, short keyNo, void* record) {
    if (!record || keyNo != 0) return 1;
    // The row first: when it fails, that is the status of the save.
    short status = UpdateRecord(*this, kLayout, table, "BRUGER", keyNo, record);
    if (status == 0) {
        const auto* r = static_cast<const BRUGER*>(record);
        // The condition stays the same for all rights, so it is built once and each statement adds
        // only its index.
        const std::string where =
            " WHERE szBrugInit = " + zrsql::QuoteField(r->szBrugInit, sizeof r->szBrugInit - 1) + " AND loop_index = ";
        for (int i = 0; i < kUserRightCount; ++i) {
            const std::string sql = "UPDATE BRUGER_IFKTAUTTB SET iFktAutTb = " + std::to_string(r->iFktAutTb[i]) +
                                    where + std::to_string(i);
            const short rc = static_cast<short>(ExecuteUpdate(table, sql.c_str()));
            // Keeps the first failure: later updates still run, but their success does not hide
            // it.
            if (status == 0) status = rc;
        }
    }
    return TraceUpdateStatus(status);
}

short CMySQLBRUGER::Delete(const char* table, short keyNo, short) {
    return DeleteUser(*this, table, keyNo, "bruger_ifktauttb", "bruger");
}
