#include "ARUTEBUF.h"

#include <cstring>
#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLARUTEBUF);

namespace {

constexpr unsigned char kSystemManager = '%';
constexpr uint16_t kDevType = offsetof(ARUTEBUF, byDevType);

// The value and setting texts of a system-manager alarm; other rows store 0 and '0'.
std::string EncodeManagerText(const Column& c, const uint8_t* record) {
    if (record[kDevType] == kSystemManager) return Literal(TextCol(c.name, c.offset, c.width), record + c.offset);
    return c.offset == offsetof(ARUTEBUF, szSetting) ? "0" : "'0'";
}
void DecodeManagerText(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    if (record[kDevType] == kSystemManager) DecodeField(TextCol(c.name, c.offset, c.width), text, len, record + c.offset);
}
const ColumnHooks kManagerText{&EncodeManagerText, &DecodeManagerText};

#define ROUTE_COLUMNS(n, base)                                         \
    DateTimeCol("struct_RouteTab" #n "_dtTimeToSend", (base)),         \
    NumCol("struct_RouteTab" #n "_saDestAdr_byNetAdr", (base) + 20, Kind::UInt8), \
    NumCol("struct_RouteTab" #n "_saDestAdr_byBusAdr", (base) + 21, Kind::UInt8), \
    TextCol("struct_RouteTab" #n "_szPhoneNo", (base) + 22, 31),       \
    BitsCol("struct_RouteTab" #n "_fOptions1", (base) + 53, 0, 1),     \
    BitsCol("struct_RouteTab" #n "_fOptions2", (base) + 53, 1, 1),     \
    BitsCol("struct_RouteTab" #n "_fOptions3", (base) + 53, 2, 1),     \
    BitsCol("struct_RouteTab" #n "_fOptions4", (base) + 53, 3, 1),     \
    BitsCol("struct_RouteTab" #n "_fOptions5", (base) + 53, 4, 1),     \
    BitsCol("struct_RouteTab" #n "_fAlmFrm", (base) + 53, 5, 2),       \
    WordBitsCol("struct_RouteTab" #n "_fReserved", (base) + 155, 0, 9)

constexpr Column kColumns[] = {
    DateTimeCol("TimeToSend", 0),
    NumCol("iARouteGroup", 20, Kind::Int16),
    NumCol("saSysAdr_byNetAdr", 22, Kind::UInt8),
    NumCol("saSysAdr_byBusAdr", 23, Kind::UInt8),
    NumCol("byBlockType", 24, Kind::UInt8),
    NumCol("byBlockNo", 25, Kind::UInt8),
    NumCol("byAlarmNo", 26, Kind::UInt8),
    NumCol("byAlarmStat", 27, Kind::UInt8),
    DateTimeCol("TidStemp", 28),
    TextCol("szIdCodeZRC", 48, 17),
    TextCol("szIdCodeZRA", 65, 17),
    TextCol("szAlarmTxt", 82, 31),
    TextCol("szUserTxt", 113, 31),
    DateTimeCol("AModTid", 144),
    NumCol("iNoOfEntries", 164, Kind::Int16),
    NumCol("iRetryTabIdx", 166, Kind::Int16),
    NumCol("iActRouteTabIdx", 168, Kind::Int16),
    ROUTE_COLUMNS(0, 170),  // 17-27
    ROUTE_COLUMNS(1, 327),  // 28-38
    NumCol("uVirAddr", 484, Kind::UInt32),
    NumCol("byDevType", 488, Kind::UInt8),
    NumCol("byReserved_0", 489, Kind::UInt8),
    NumCol("byReserved_1", 490, Kind::UInt8),
    NumCol("byReserved_2", 491, Kind::UInt8),
    NumCol("byReserved_3", 492, Kind::UInt8),
    NumCol("byReserved_4", 493, Kind::UInt8),
    NumCol("byReserved_5", 494, Kind::UInt8),
    NumCol("byReserved_6", 495, Kind::UInt8),
    NumCol("byReserved_7", 496, Kind::UInt8),
    NumCol("byReserved_8", 497, Kind::UInt8),
    NumCol("byReserved_9", 498, Kind::UInt8),
    NumCol("byReserved_10", 499, Kind::UInt8),
    NumCol("byReserved_11", 500, Kind::UInt8),
    NumCol("byReserved_12", 501, Kind::UInt8),
    NumCol("byReserved_13", 502, Kind::UInt8),
    NumCol("byReserved_14", 503, Kind::UInt8),
    TextCol("struct_RouteTab0_szEmailId", 170 + 55, 100),  // 56
    TextCol("struct_RouteTab1_szEmailId", 327 + 55, 100),  // 57
    NumCol("byMAC_0", 504, Kind::UInt8),
    NumCol("byMAC_1", 505, Kind::UInt8),
    NumCol("byMAC_2", 506, Kind::UInt8),
    NumCol("byMAC_3", 507, Kind::UInt8),
    NumCol("byMAC_4", 508, Kind::UInt8),
    NumCol("byMAC_5", 509, Kind::UInt8),
    NumCol("APrio", 510, Kind::Int16),
    CustomCol("szSetting", 532, 50, &kManagerText),
    CustomCol("szValue", 512, 20, &kManagerText),
};
#undef ROUTE_COLUMNS
static_assert(std::size(kColumns) == 67);

constexpr Key kKeys[] = {{{0, 1, 2, 3}, 4}};
const Layout kLayout{kColumns, sizeof(ARUTEBUF), kKeys};
// Update finds the first row of the group and unit, whatever its due time.
constexpr Key kUpdateKeys[] = {{{1, 2, 3}, 3}};
const Layout kUpdateLayout{kColumns, sizeof(ARUTEBUF), kUpdateKeys};

int CursorMode(int op) {
    switch (op) {
    case 12: case 13: return 0;
    case 55: case 59: return 1;
    case 6: case 7: case 8: case 58: case 60: return 2;
    default: return -1;
    }
}

// The group sorts descending both ways.
std::string Order(const char* cmp) {
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) {
        return " ORDER BY TimeToSend DESC, iARouteGroup DESC, saSysAdr_byNetAdr DESC, saSysAdr_byBusAdr DESC ";
    }
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) {
        return " ORDER BY TimeToSend ASC, iARouteGroup DESC, saSysAdr_byNetAdr ASC, saSysAdr_byBusAdr ASC ";
    }
    return std::string();
}

// The SET list: every column up to the second route entry's reserved bits,
// each route entry followed by its e-mail identity, then the unit's address,
// kind and reserved bytes. MAC, priority and the system-manager texts stay.
std::string SetColumns(const void* record) {
    return Assignments(kLayout, {{0, 28}, {56, 57}, {28, 39}, {57, 58}, {39, 56}}, record);
}

}  // namespace

const Layout& CMySQLARUTEBUF::RowLayout() { return kLayout; }

short CMySQLARUTEBUF::FirstRow(int keyNo, void* record) {
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (record) CopyWholeRow(*this, kLayout, row, record);
    return 0;
}

short CMySQLARUTEBUF::Get(const char* table, short keyNo, void* key, void* record, short, short op) {
    m_ownCursorMode = CursorMode(op);
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql = "SELECT * FROM ARUTEBUF ";
    if (key && m_ownCursorMode != 0) sql += "where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp, "AND");
    sql += Order(cmp);
    if (!SelectKept(*this, table, sql, keyNo)) return 1;
    return FirstRow(keyNo, record);
}

short CMySQLARUTEBUF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = CursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    return FirstRow(keyNo, record);
}

short CMySQLARUTEBUF::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, "ARUTEBUF", record);
}

short CMySQLARUTEBUF::Update(const char* table, short keyNo, void* record) {
    if (!record || keyNo != 0) return 1;
    std::string sql = "UPDATE ARUTEBUF SET " + SetColumns(record) + " WHERE " +
                      KeyCondition(kUpdateLayout, 0, From::Record, record, "=", "AND") + " LIMIT 1";
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLARUTEBUF::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, "ARUTEBUF", keyNo, kLayout.KeyOf(keyNo), " LIMIT 1");
}

short CMySQLARUTEBUF::GetEx(const char* table, short keyNo, void*, void* record, short, short,
                            DbExRequest* request) {
    if (!request || request->iSqlMode != 1) {
        // Nothing to select: the rows kept under the key number end.
        FreeResult(keyNo);
        return 9;
    }
    if (!SelectKept(*this, table, "SELECT * FROM ARUTEBUF " + SqlTail(*request), keyNo)) return 1;
    return FirstRow(keyNo, record);
}

short CMySQLARUTEBUF::UpdateEx(const char* table, short, void* record, DbExRequest* request) {
    if (!request) return 1;
    request->iSqlMode = 1;
    if (!record) return 1;
    std::string sql = "UPDATE ARUTEBUF SET " + SetColumns(record) + " WHERE " + SqlTail(*request) + " LIMIT 1";
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLARUTEBUF::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    request->iSqlMode = 1;
    std::string sql = std::string("DELETE FROM ") + (table ? table : "ARUTEBUF") + " " + SqlTail(*request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}
