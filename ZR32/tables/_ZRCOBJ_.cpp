#include "_ZRCOBJ_.h"

#include <string>

#include "ArchiveDump.h"
#include "DBMySQL.h"
#include "SqlText.h"
#include "TableParts.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQL_ZRCOBJ_);

short CMySQL_ZRCOBJ_::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    return zrzrc::Get(*this, true, m_ownCursorMode, table, keyNo, key, record, recordLen, op);
}

short CMySQL_ZRCOBJ_::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return zrzrc::RelGet(*this, true, m_ownCursorMode, table, keyNo, record, recordLen, op);
}

short CMySQL_ZRCOBJ_::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                            DbExRequest* request) {
    if (!request) return 1;
    if (request->iSqlMode == 0) return RunArchiveStatement(*this, table, SecondStatement(*request));
    std::string sql = "SELECT * FROM ";
    const auto* k = static_cast<const char*>(key);
    switch (op) {
    case 9:  // the rows of one archive; the tail holds its file name
        sql += std::string(" ") + table + " where szArqFileName = " + zrsql::QuoteText(Tail(*request)) + " ";
        break;
    case 8:  // the object types after the key's
        if (!k) return 9;
        sql += std::string(" (SELECT * FROM ") + table + " where szZRCId >= " + zrsql::QuoteField(k, 13) +
               " GROUP BY szZRCId, szZrcAppl) AS QUERY \t\t\t\t\t\t\t where szZRCId > " + zrsql::QuoteField(k, 13) +
               " OR szZrcAppl > " + zrsql::QuoteField(k + 14, 16);
        break;
    case 15:  // the whole table
        sql += std::string(" ") + table + " ";
        break;
    default:
        FreeResult(keyNo);  // a read of no kind: nothing is kept
        return 9;
    }
    sql += " ORDER BY szZRCId, szZrcAppl";
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (record && recordLen != 0) zrzrc::Deliver(*this, true, row, keyNo, key, record, recordLen);
    return 0;
}

short CMySQL_ZRCOBJ_::Insert(const char* table, void* record) {
    return zrzrc::Insert(*this, table, std::string("INSERT INTO ") + table, "", static_cast<ZRCOBJ*>(record));
}

short CMySQL_ZRCOBJ_::InsertEx(const char* table, void* record, DbExRequest* request) {
    if (!request) return 1;
    return zrzrc::Insert(*this, table, std::string("INSERT INTO ") + table, zrsql::QuoteText(Tail(*request)) + " ,",
                         static_cast<ZRCOBJ*>(record));
}

short CMySQL_ZRCOBJ_::Update(const char* table, short keyNo, void* record) {
    return zrzrc::Update(*this, table, std::string("UPDATE ") + table, keyNo, static_cast<const ZRCOBJ*>(record));
}

short CMySQL_ZRCOBJ_::Delete(const char* table, short keyNo, short) {
    if (keyNo != 0) return 1;  // no condition: nothing may go
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    RowView v(*this, row);
    const std::string a = RowEquals(TextCol("szZRCId", 0, 14), v, 1);
    const std::string b = RowEquals(TextCol("szZrcAppl", 0, 17), v, 2);
    if (a.empty() || b.empty()) return 1;
    std::string sql = "DELETE FROM _zrcobj_ WHERE " + a + " AND " + b;
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQL_ZRCOBJ_::DeleteEx(const char* table, short, short, DbExRequest* request) {
    // Without a request every row goes: an import empties the archive so.
    std::string sql = std::string("DELETE FROM ") + table + " " + (request ? Tail(*request) : std::string());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}
