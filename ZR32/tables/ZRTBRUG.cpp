#include "ZRTBRUG.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "SqlText.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRTBRUG);

namespace {

constexpr Column kColumns[] = {
    TextCol("szBrugNavn", 0, 21),
    TextCol("szBrugInit", 21, 9),
    DateTimeCol("dtLogon", 30),
    NumCol("iOpstart", 230, Kind::Int16),
    NumCol("iUserLevel", 232, Kind::Int16),
    TextCol("szStartParm", 234, 17),
    TextCol("szDummy", 251, 5),
};
constexpr Key kKeys[] = {{{1}, 1}};
const Layout kLayout{kColumns, sizeof(ZRTBRUG), kKeys};
constexpr OrderRule kOrder{"DESC", "DESC", "ASC", "ASC", nullptr};
constexpr const char kSideTable[] = "ZRTBRUG_iFktAutTb";

uint8_t* RightsOf(void* record) { return static_cast<uint8_t*>(record) + offsetof(ZRTBRUG, iFktAutTb); }

std::string InitialsOf(const void* record) {
    const auto* r = static_cast<const ZRTBRUG*>(record);
    return std::string(r->szBrugInit, strnlen(r->szBrugInit, sizeof r->szBrugInit));
}

}  // namespace

const Layout& CMySQLZRTBRUG::RowLayout() { return kLayout; }

void CMySQLZRTBRUG::CopyRecord(DbRow row, void* record, short recordLen) {
    const unsigned long* len = GetRowLengths();
    if (!row[2] || (len ? len[2] : std::strlen(row[2])) < 19) ZRTrace("\nError in convering datetime\n");
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(ZRTBRUG)));
}

short CMySQLZRTBRUG::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql = "SELECT * FROM ZRTBRUG";
    if (key) sql += " where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp);
    sql += OrderBy("szBrugInit", kOrder, cmp);
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (!RunSelect(*this, table, sql, keyNo)) {
        ZRTrace("Error in sql server connection!");
        return 1;
    }
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    ZRTrace("SelectQuerry performed succefully!");
    if (!record) return 0;
    if (recordLen != 0) CopyRecord(row, record, recordLen);
    // The rights of the row's own initials; a missing rights row fails the get.
    const char* initials = row[1] ? row[1] : "";
    if (recordLen > 0 && static_cast<size_t>(recordLen) < sizeof(ZRTBRUG)) return 0;  // no room for the rights
    return ReadRights(*this, table, kSideTable, initials, RightsOf(record)) == RightsRead::Missing ? 1 : 0;
}

short CMySQLZRTBRUG::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    if (!record || recordLen == 0) {
        // Is anybody signed on?
        const char* sql = "SELECT * FROM ZRTBRUG";
        ZRTrace("\n Select Query is %s\n", sql);
        if (int rc = ExecuteSelect(table, sql, keyNo); rc != 0) return static_cast<short>(rc);
        return FetchNextRow(keyNo) ? 0 : 1;
    }
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    CopyRecord(row, record, recordLen);
    if (recordLen > 0 && static_cast<size_t>(recordLen) < sizeof(ZRTBRUG)) return 0;
    if (ReadRights(*this, table, kSideTable, InitialsOf(record).c_str(), RightsOf(record)) == RightsRead::Failed) {
        ZRTrace("Error in sql server connection for child table!");
        return 1;
    }
    return 0;
}

short CMySQLZRTBRUG::Insert(const char* table, void* record) {
    if (!record) return 1;
    const short row = InsertRecord(*this, kLayout, table, "ZRTBRUG", record);
    const short rights = InsertRights(*this, table, kSideTable, InitialsOf(record).c_str(), RightsOf(record));
    return row == 0 && rights == 0 ? 0 : 1;
}

short CMySQLZRTBRUG::Delete(const char* table, short keyNo, short) {
    return DeleteUser(*this, table, keyNo, "zrtbrug_ifktauttb", "zrtbrug");
}
