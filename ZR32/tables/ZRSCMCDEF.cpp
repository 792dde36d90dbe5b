#include "ZRSCMCDEF.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "MCDEF.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLMCDEFZRSC);

namespace {

constexpr uint8_t kHolidayType = 5;
constexpr uint8_t kLastType = 6;
constexpr size_t kEntryBytes = sizeof(ZRSCMCDEF::aSchRows);
constexpr size_t kHolidayBytes = sizeof(ZRSCMCDEF::aHolidays);

uint8_t TypeOf(const uint8_t* record) { return record[offsetof(ZRSCMCDEF, byMCFType)]; }

// The two 20-byte texts: a holiday list uses all 20 bytes, the other types
// a NUL-terminated text of at most 19 characters.
std::string EncodeName(const Column& c, const uint8_t* record) {
    const char* f = reinterpret_cast<const char*>(record + c.offset);
    const size_t max = TypeOf(record) == kHolidayType ? c.width : c.width - 1u;
    return "'" + CMySQLDataBase::EscapeBytes(f, strnlen(f, max)) + "'";
}
void DecodeName(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    uint8_t* f = record + c.offset;
    std::memset(f, 0, c.width);
    const size_t max = TypeOf(record) == kHolidayType ? c.width : c.width - 1u;
    if (text) std::memcpy(f, text, std::min<size_t>(len, max));
}
// The content: the entry area, or the holiday block of a type-5 schedule.
std::string EncodeContent(const Column&, const uint8_t* record) {
    if (TypeOf(record) == kHolidayType) {
        return "'" + CMySQLDataBase::EscapeBytes(record + offsetof(ZRSCMCDEF, aHolidays), kHolidayBytes) + "'";
    }
    return "'" + CMySQLDataBase::EscapeBytes(record + offsetof(ZRSCMCDEF, aSchRows), kEntryBytes) + "'";
}
void DecodeContent(const Column&, const char* text, unsigned long len, uint8_t* record) {
    if (!text) return;
    std::memcpy(record + offsetof(ZRSCMCDEF, aSchRows), text, std::min<size_t>(len, kEntryBytes));
    if (TypeOf(record) == kHolidayType) {
        std::memcpy(record + offsetof(ZRSCMCDEF, aHolidays), text, std::min<size_t>(len, kHolidayBytes));
    }
}
constexpr ColumnHooks kName{&EncodeName, &DecodeName};
constexpr ColumnHooks kContent{&EncodeContent, &DecodeContent};

constexpr Column kColumns[] = {
    NumCol("byMCFNo", 1, Kind::UInt8),
    NumCol("byMCFType", 0, Kind::UInt8),
    CustomCol("szSchDesc", 55, 20, &kName),
    CustomCol("szSchName", 6, 20, &kName),
    NumCol("lSchId", 30, Kind::Int32),
    NumCol("iStagger", 26, Kind::Int16),
    NumCol("iEnable", 28, Kind::Int16),
    TextCol("szSchText", 38, 17),
    DateTimeCol("dtDefStartTime", 75),
    NumCol("lDefInterval", 34, Kind::Int32),
    NumCol("lSchCount", 2, Kind::Int32),
    CustomCol("byContent", 95, kEntryBytes, &kContent),
};
const Layout kLayout{kColumns, sizeof(ZRSCMCDEF), {}};

// Key buffers: key 0 number then type, key 1 the type, key 2 the number.
constexpr Column kKey0[] = {NumCol("byMCFNo", 0, Kind::UInt8), NumCol("byMCFType", 1, Kind::UInt8)};
constexpr Column kKey1[] = {NumCol("byMCFType", 0, Kind::UInt8)};
constexpr Column kKey2[] = {NumCol("byMCFNo", 0, Kind::UInt8)};
constexpr const char* kOrderNo[] = {"byMCFNo"};
constexpr const char* kOrderType[] = {"byMCFType"};
const zrmc::KeyDef kKeys[] = {{kKey0, kOrderNo}, {kKey1, kOrderType}, {kKey2, kOrderNo}};
constexpr uint8_t kKey0Columns[] = {0, 1};

// Copies a row into the whole record; a type above 6 stops after the number and type.
short CopySchedule(CMySQLDataBase& db, DbRow row, void* record) {
    RowView v(db, row);
    auto* r = static_cast<ZRSCMCDEF*>(record);
    DecodeInto(kColumns[0], v, 0, r);
    DecodeInto(kColumns[1], v, 1, r);
    if (r->byMCFType > kLastType) return 1;
    RowToRecord(kLayout, row, v.lengths, v.count, record, sizeof(ZRSCMCDEF));
    return 0;
}

}  // namespace

short CMySQLMCDEFZRSC::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    DbRow row = nullptr;
    if (zrmc::Read(*this, kKeys, table, keyNo, key, op, row) != 0) return 1;
    if (!row) return 9;
    if (record && recordLen > 0) return CopySchedule(*this, row, record);
    return key ? 1 : 0;
}

short CMySQLMCDEFZRSC::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    if (zrmc::StartsAnew(op)) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (record && recordLen > 0) return CopySchedule(*this, row, record);
    return 0;
}

short CMySQLMCDEFZRSC::Insert(const char*, void* record) {
    if (!record) return 1;
    if (TypeOf(static_cast<const uint8_t*>(record)) > kLastType) {
        ZRTrace("Error in sql server connection!");
        return 1;
    }
    std::string sql = "INSERT INTO ZRSCMCDEF VALUES (" + ValueList(kLayout, record) + ")";
    if (ExecuteInsert("ZRSCMCDEF", sql.c_str()) == 0) return 0;
    ZRTrace("Error in sql server connection!");
    return 1;
}

short CMySQLMCDEFZRSC::Update(const char* table, short keyNo, void* record) {
    // Only key 0 names one schedule; another key number would remove others.
    if (!record || keyNo != 0) return 1;
    const std::string remove =
        std::string("Delete from ") + table + " where " + RecordEquals(kLayout, kKey0Columns, record);
    return DeleteThenInsert(*this, table, remove, [&] { return Insert(table, record); });
}

short CMySQLMCDEFZRSC::Delete(const char* table, short, short) {
    return zrmc::RunDelete(*this, table, std::string("DELETE FROM ") + table + " ");
}

short CMySQLMCDEFZRSC::DeleteEx(const char* table, short keyNo, short, DbExRequest* request) {
    return zrmc::DeleteEx(*this, table, keyNo, request);
}
