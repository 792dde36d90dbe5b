#include "DELAYLST.h"

#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLDELAYLST);

namespace {

constexpr Column kColumns[] = {
    TextCol("szNetWork", 0, 4),
    NumCol("byDelay", 4, Kind::UInt8),
};
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(DELAYLST), kKeys};
// So first lists the networks from the highest number down, last upwards.
constexpr OrderRule kOrder{"ASC", "DESC", "DESC", "ASC", nullptr};

}  // namespace

const Layout& CMySQLDELAYLST::RowLayout() { return kLayout; }

short CMySQLDELAYLST::Get(const char* table, short keyNo, void* key, void* record, short, short op) {
    DbRow row = nullptr;
    if (!SelectFirstByKey(*this, table, "SELECT * FROM DELAYLIST ", kLayout, keyNo, key, op,
                          KeyOrder(kLayout, kOrder, op), row)) {
        return 1;
    }
    if (!row) return 9;
    if (record) CopyWholeRow(*this, kLayout, row, record);
    return 0;
}

short CMySQLDELAYLST::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return RelGetByCursorMode(*this, kLayout, table, keyNo, record, recordLen, op, 1);
}

short CMySQLDELAYLST::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "delaylist", record);
}

short CMySQLDELAYLST::Update(const char* table, short keyNo, void* record) {
    return UpdateRecord(*this, kLayout, table, "DELAYLIST", keyNo, record);
}

short CMySQLDELAYLST::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, "delaylist", keyNo, kLayout.KeyOf(keyNo));
}
