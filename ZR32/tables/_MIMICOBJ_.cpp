#include "_MIMICOBJ_.h"

#include <string>

#include "ArchiveDump.h"
#include "DBMySQL.h"
#include "SqlText.h"
#include "RowTable.h"
#include "TableParts.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQL_MIMICOBJ_);

namespace {
// Rows of the archive begin with the archive name.
constexpr unsigned kShift = 1;
}  // namespace

short CMySQL_MIMICOBJ_::SelectFirst(const char* table, const std::string& sql, short keyNo, void* key,
                                    void* record, short recordLen) {
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    return zrmimic::NextKept(*this, kShift, keyNo, key, record, recordLen, false);
}

short CMySQL_MIMICOBJ_::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    if (int m = zrtab::OwnCursorMode(op); m != -1) m_ownCursorMode = m;
    if (op == 6 || op == 7) return zrmimic::NextKept(*this, kShift, keyNo, key, record, recordLen, false);
    const std::string sql = std::string("SELECT * FROM ") + table + " " +
                            zrmimic::Condition(keyNo, key, cmp, false, true);
    return SelectFirst(table, sql, keyNo, key, record, recordLen);
}

short CMySQL_MIMICOBJ_::RelGet(const char*, short keyNo, void* record, short recordLen, short) {
    return zrmimic::NextKept(*this, kShift, keyNo, nullptr, record, recordLen, false);
}

short CMySQL_MIMICOBJ_::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                              DbExRequest* request) {
    if (!request) return 1;
    if (request->iSqlMode == 0) return RunArchiveStatement(*this, table, SecondStatement(*request));
    if (op == 6) return zrmimic::NextKept(*this, kShift, keyNo, nullptr, record, recordLen, false);
    // The caller's tail is run as given.
    return SelectFirst(table, std::string("SELECT * FROM ") + table + " " + Tail(*request), keyNo, key, record,
                       recordLen);
}

short CMySQL_MIMICOBJ_::Insert(const char* table, void* record) {
    if (!record) return 1;
    auto* r = static_cast<MIMICOBJ*>(record);
    zrmimic::StoreBackQuotes(*r);
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (" + zrmimic::Values(*r) + ")";
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQL_MIMICOBJ_::InsertEx(const char* table, void* record, DbExRequest* request) {
    if (!record || !request) return 1;
    const auto* r = static_cast<const MIMICOBJ*>(record);
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (" + zrsql::QuoteText(Tail(*request)) + " ," +
                      zrmimic::Values(*r) + ")";
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQL_MIMICOBJ_::Update(const char* table, short keyNo, void* record) {
    return zrmimic::Update(*this, table, keyNo, static_cast<MIMICOBJ*>(record), false);
}

short CMySQL_MIMICOBJ_::Delete(const char* table, short keyNo, short) {
    return zrmimic::Delete(*this, table, keyNo, kShift);
}

short CMySQL_MIMICOBJ_::DeleteEx(const char* table, short keyNo, short, DbExRequest* request) {
    return zrmimic::DeleteEx(*this, table, keyNo, request);
}
