#include "EVENTLOG.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLEVENTLOG);

namespace {

constexpr Column kColumns[] = {
    NumCol("byEventType", 0, Kind::UInt8),
    DateTimeCol("dtTidStemp", 1),
    TextCol("szEventTxt", 21, 301),
    TextCol("szBrugInit", 322, 9),
    NumCol("byReserved_0", 331, Kind::UInt8),
    NumCol("byReserved_1", 332, Kind::UInt8),
    NumCol("byReserved_2", 333, Kind::UInt8),
    NumCol("byReserved_3", 334, Kind::UInt8),
    NumCol("byReserved_4", 335, Kind::UInt8),
    NumCol("byReserved_5", 336, Kind::UInt8),
    NumCol("byReserved_6", 337, Kind::UInt8),
    NumCol("byReserved_7", 338, Kind::UInt8),
    NumCol("byReserved_8", 339, Kind::UInt8),
};
// The reserved bytes are stored but not read back.
constexpr uint8_t kNotRead = 1;
constexpr uint8_t kGroups[] = {0, 0, 0, 0, kNotRead, kNotRead, kNotRead, kNotRead, kNotRead,
                               kNotRead, kNotRead, kNotRead, kNotRead};
static_assert(std::size(kGroups) == std::size(kColumns));
constexpr Key kKeys[] = {{{1}, 1}};  // the time stamp
const Layout kLayout{kColumns, sizeof(EVENTLOG), kKeys};

uint32_t NoVariant(const uint8_t*) { return 0; }

const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

const Layout& CMySQLEVENTLOG::RowLayout() { return kLayout; }

short CMySQLEVENTLOG::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "EVENTLOG", record);
}

short CMySQLEVENTLOG::Update(const char* table, short keyNo, void* record) {
    // Every event of the record's time stamp is changed.
    return UpdateRecord(*this, kLayout, table, QuoteIdentifier(table).c_str(), keyNo, record);
}

short CMySQLEVENTLOG::Delete(const char* table, short keyNo, short) {
    // Removes every event of the time stamp of the first kept row.
    return DeleteFirstKept(*this, kLayout, table, "eventlog", keyNo, kLayout.KeyOf(keyNo));
}

void CMySQLEVENTLOG::CopyEvent(DbRow row, void* record, short recordLen) {
    if (!row[1] || std::strlen(row[1]) < 19) ZRTrace("\nError in convering datetime\n");
    CopyThroughWork(record, recordLen, sizeof(EVENTLOG), [&](uint8_t* work) {
        VariantRowToRecord(kLayout, kGroups, &NoVariant, row, GetRowLengths(), CurrentColumnCount(*this), work);
    });
}

short CMySQLEVENTLOG::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short) {
    if (!key) return 1;  // the time to read back from
    const std::string sql = "SELECT * FROM EVENTLOG where dtTidStemp <= " +
                            Literal(kColumns[1], key) + " ORDER BY dtTidStemp DESC,szEventTxt DESC";
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row) || !row) return 1;
    ZRTrace("\n byEventType : %s, dtTidStemp : %s szEventTxt : %s, szBrugInit : %s\n", Text(row[0]), Text(row[1]),
            Text(row[2]), Text(row[3]));
    CopyEvent(row, record, recordLen);
    return 0;
}

short CMySQLEVENTLOG::RelGet(const char*, short keyNo, void* record, short recordLen, short) {
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 1;
    CopyEvent(row, record, recordLen);
    return 0;
}
