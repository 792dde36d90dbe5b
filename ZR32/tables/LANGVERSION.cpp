#include "LANGVERSION.h"

#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLLANGVERSION);

namespace {

constexpr Column kColumns[] = {
    TextCol("szLangName", 0, 25),
    TextCol("szLangVersion", 25, 5),
};
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(TESKTEXT_LANGVERSION), kKeys};
constexpr OrderRule kOrder{"DESC", "DESC", "ASC", "ASC", nullptr};
constexpr uint8_t kUpdateColumns[] = {1};

}  // namespace

const Layout& CMySQLLANGVERSION::RowLayout() { return kLayout; }

short CMySQLLANGVERSION::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql = "SELECT * FROM TESKTEXT_LANGVERSION ";
    if (key) sql += " where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp);
    sql += OrderBy("szLangName", kOrder, cmp);
    if (!RunSelect(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return recordLen == 0 ? DbStatusNoRow : DbStatusNoFurtherRow;
    if (recordLen == 0) return 0;
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(TESKTEXT_LANGVERSION)));
    return 0;
}

short CMySQLLANGVERSION::Update(const char* table, short keyNo, void* record) {
    // Only key 0 names a language; any other key number would set every version (1).
    return UpdateRecord(*this, kLayout, table, "TESKTEXT_LANGVERSION", keyNo, record, kUpdateColumns);
}
