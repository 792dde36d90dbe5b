#include "TMPDES.h"

#include <string>

#include "DBMySQL.h"
#include "TableParts.h"

ZR32_TABLE_CLASS(CMySQLTMPDES);

short CMySQLTMPDES::Update(const char* table, short keyNo, void* record) {
    return zrdes::Update(*this, table, keyNo, record, true);
}

short CMySQLTMPDES::InsertEx(const char* table, void*, DbExRequest* request) {
    if (!request) return 1;
    // The tail is a whole statement of the caller's, run as given.
    const std::string sql = zrtab::Tail(*request);
    if (sql.empty() || ExecuteInsert(table, sql.c_str()) != 0) return 1;
    return static_cast<short>(LastInsertId());
}
