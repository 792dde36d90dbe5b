#include "LISTKRIT.h"

#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLLISTKRIT);

namespace {

constexpr Column kColumns[] = {
    TextCol("Navn", 0, 17),
    TextCol("Titel", 17, 41),
    DateTimeCol("dtFraTid", 58),
    DateTimeCol("dtTilTid", 78),
    NumCol("bUseSysAdr", 98, Kind::Int16),
    NumCol("bUseIDKodeNet", 100, Kind::Int16),
    NumCol("bUseIDKodeBus", 102, Kind::Int16),
    TextCol("szDomAdr", 104, 3),
    TextCol("szSubAdr", 107, 4),
    TextCol("szNetAdr", 111, 4),
    TextCol("szBusAdr", 115, 5),
    TextCol("IdKodeNet", 120, 17),
    TextCol("IdKodeBus", 137, 17),
    NumCol("bKvtAlarmer", 154, Kind::Int16),
    NumCol("bUkvtAlarmer", 156, Kind::Int16),
    NumCol("bActiveAlarms", 158, Kind::Int16),
    NumCol("nPeriodType", 160, Kind::Int16),
    NumCol("bUseAlarmText", 162, Kind::Int16),
    NumCol("bUseCustomText", 164, Kind::Int16),
    TextCol("szAlarmText", 166, 32),
    TextCol("szCustomText", 198, 32),
    NumCol("nSuppressedAlarms", 230, Kind::Int16),
    TextCol("Fill", 232, 26),
};
static_assert(std::size(kColumns) == 23);
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(LISTKRIT), kKeys};
// At-or-after reads the names from the last one down; first reads them alphabetically.
constexpr OrderRule kOrder{"DESC", "DESC", "ASC", "ASC", nullptr};

}  // namespace

const Layout& CMySQLLISTKRIT::RowLayout() { return kLayout; }

short CMySQLLISTKRIT::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    DbRow row = nullptr;
    if (!SelectFirstByKey(*this, table, "SELECT * FROM LISTKRIT ", kLayout, keyNo, key, op,
                          KeyOrder(kLayout, kOrder, op), row)) {
        return 1;
    }
    // Without a record length the get is a test for the name.
    if (!row) return recordLen == 0 ? 4 : 9;
    if (record && recordLen != 0) CopyWholeRow(*this, kLayout, row, record);
    return 0;
}

short CMySQLLISTKRIT::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    return RelGetByCursorMode(*this, kLayout, table, keyNo, record, recordLen, op, 1);
}

short CMySQLLISTKRIT::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "LISTKRIT", record);
}

short CMySQLLISTKRIT::Update(const char* table, short keyNo, void* record) {
    return UpdateRecord(*this, kLayout, table, "LISTKRIT", keyNo, record);
}

short CMySQLLISTKRIT::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, "listkrit", keyNo, kLayout.KeyOf(keyNo));
}
