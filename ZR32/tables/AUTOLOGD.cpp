#include "AUTOLOGD.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLAUTOLOGD);

namespace {

constexpr int kListEntry = 21;
constexpr int kListMax = static_cast<int>(sizeof(AUTOLOGD_LOGLISTREFDAT::LogListTbl) / kListEntry);  // 3833
constexpr int kLogEntry = 161;
constexpr int kLogStored = 164;  // an entry as the table column holds it: 161 bytes, 3 zeros after all of them
constexpr int kLogMax = 500;

const AUTOLOGD& Rec(const uint8_t* record) { return *reinterpret_cast<const AUTOLOGD*>(record); }

int ListCount(const AUTOLOGD& r) { return r.u_LOGLISTREFDAT.nCnt; }
int LogCount(const AUTOLOGD& r) { return r.u_ZRLOGREFDAT.byCnt; }

// The log-list table: nCnt entries of 21 bytes.
std::string ListLiteral(const Column&, const uint8_t* record) {
    const AUTOLOGD& r = Rec(record);
    return "'" + CMySQLDataBase::EscapeBytes(r.u_LOGLISTREFDAT.LogListTbl, ListCount(r) * kListEntry) + "'";
}
void ListDecode(const Column&, const char* text, unsigned long len, uint8_t* record) {
    auto& r = *reinterpret_cast<AUTOLOGD*>(record);
    const int n = std::clamp(ListCount(r), 0, kListMax) * kListEntry;
    if (text) std::memcpy(r.u_LOGLISTREFDAT.LogListTbl, text, std::min<size_t>(len, n));
}

// The log table: byCnt entries packed at 161 bytes and 3 zero bytes per
// entry after them; a single blank when there is none (unless byReserved_1
// is 2, which writes the empty table).
std::string LogLiteral(const Column&, const uint8_t* record) {
    const AUTOLOGD& r = Rec(record);
    const int n = LogCount(r);
    if (n == 0 && r.byReserved_1 != 2) return "' '";
    std::string packed(static_cast<size_t>(n) * kLogStored, '\0');
    for (int i = 0; i < n; ++i) std::memcpy(&packed[static_cast<size_t>(i) * kLogEntry], r.u_ZRLOGREFDAT.LogDatTbl[i], kLogEntry);
    return "'" + CMySQLDataBase::EscapeBytes(packed.data(), packed.size()) + "'";
}
void LogDecode(const Column&, const char* text, unsigned long len, uint8_t* record) {
    auto& r = *reinterpret_cast<AUTOLOGD*>(record);
    const int n = std::clamp(LogCount(r), 0, kLogMax);
    for (int i = 0; text && i < n && static_cast<unsigned long>(i + 1) * kLogEntry <= len; ++i) {
        std::memcpy(r.u_ZRLOGREFDAT.LogDatTbl[i], text + static_cast<size_t>(i) * kLogEntry, kLogEntry);
    }
}

// uVirAddr is stored only when byReserved_1 says it is valid.
std::string VirAddrLiteral(const Column&, const uint8_t* record) {
    const AUTOLOGD& r = Rec(record);
    return std::to_string(r.byReserved_1 ? r.uVirAddr : 0u);
}
void VirAddrDecode(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    DecodeField(NumCol(c.name, c.offset, Kind::UInt32), text, len, record + c.offset);
}

const ColumnHooks kListTable{&ListLiteral, &ListDecode};
const ColumnHooks kLogTable{&LogLiteral, &LogDecode};
const ColumnHooks kVirAddr{&VirAddrLiteral, &VirAddrDecode};

// Groups of columns: those of every basis row, of an export job, of a
// print job, of a list reference and of a log reference.
enum Group : uint8_t { kBasis = 1, kExport = 2, kPrint = 3, kList = 4, kLog = 5 };

constexpr Column kColumns[] = {
    NumCol("byAutoLogType", 0, Kind::UInt8),                                   // 0
    TextCol("szAutoLogName", 1, 31),                                           // 1
    NumCol("byALDRType", 32, Kind::UInt8),                                     // 2
    NumCol("u_AUTOLOGBASISDAT_byDummy", 33, Kind::UInt8),                      // 3
    NumCol("u_AUTOLOGBASISDAT_byLogType", 34, Kind::UInt8),                    // 4
    NumCol("u_AUTOLOGBASISDAT_nLogPeriod", 35, Kind::Int16),                   // 5
    TextCol("u_AUTOLOGBASISDAT_u_Export_szMainFolder", 37, 256),               // 6
    NumCol("u_AUTOLOGBASISDAT_u_Export_nSubFolder", 293, Kind::Int16),         // 7
    NumCol("u_AUTOLOGBASISDAT_u_Export_nFileName", 295, Kind::Int16),          // 8
    TextCol("u_AUTOLOGBASISDAT_u_Print_szDummy", 37, 256),                     // 9
    NumCol("u_AUTOLOGBASISDAT_byReserved_0", 297, Kind::UInt8),                // 10
    NumCol("u_AUTOLOGBASISDAT_byReserved_1", 298, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_2", 299, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_3", 300, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_4", 301, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_5", 302, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_6", 303, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_7", 304, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_8", 305, Kind::UInt8),
    NumCol("u_AUTOLOGBASISDAT_byReserved_9", 306, Kind::UInt8),                // 19
    NumCol("u_LOGLISTREFDAT_byRecNo", 33, Kind::UInt8),                        // 20
    NumCol("u_LOGLISTREFDAT_nCnt", 34, Kind::Int16),                           // 21
    CustomCol("u_LOGLISTREFDAT_LogListTbl", 36, 0, &kListTable),               // 22
    NumCol("u_ZRLOGREFDAT_byNetAddr", 33, Kind::UInt8),                        // 23
    NumCol("u_ZRLOGREFDAT_byCnt", 34, Kind::Int32),                            // 24
    CustomCol("u_ZRLOGREFDAT_LogDatTbl", 38, 0, &kLogTable),                   // 25
    NumCol("byReserved_1", 80538, Kind::UInt8),                                // 26
    NumCol("byReserved_2", 80539, Kind::UInt8),
    NumCol("byReserved_3", 80540, Kind::UInt8),
    NumCol("byReserved_4", 80541, Kind::UInt8),
    NumCol("byReserved_5", 80542, Kind::UInt8),
    CustomCol("uVirAddr", 80543, 4, &kVirAddr),                                // 31
};
constexpr uint8_t kGroups[] = {0,      0,      0,      kBasis, kBasis, kBasis, kExport, kExport,
                               kExport, kPrint, kBasis, kBasis, kBasis, kBasis, kBasis, kBasis,
                               kBasis, kBasis, kBasis, kBasis, kList,  kList,  kList,   kLog,
                               kLog,   kLog,   0,      0,      0,      0,      0,       0};
static_assert(std::size(kGroups) == std::size(kColumns));
const Layout kLayout{kColumns, sizeof(AUTOLOGD), {}};
constexpr unsigned kVirAddrColumn = 31;

uint32_t GroupsOf(const uint8_t* record) {
    const AUTOLOGD& r = Rec(record);
    switch (r.byALDRType) {
    case 0: return Groups({kBasis, r.byAutoLogType == 1 ? kPrint : kExport});
    case 1: return Groups({kList});
    case 2: case 3: case 4: return Groups({kLog});
    default: return 0;
    }
}

// The column of the reference byte of a row type.
const Column& RefColumn(uint8_t rowType) {
    if (rowType == 1) return kColumns[20];
    if (rowType >= 2 && rowType <= 4) return kColumns[23];
    return kColumns[3];
}

// "byAutoLogType <cmp> v AND ... AND uVirAddr <cmp> v" of the five key values.
std::string KeyWhere(const char* cmp, uint8_t type, const char* name, uint8_t rowType, uint8_t ref, uint32_t virAddr) {
    const Column& refCol = RefColumn(rowType);
    return std::string(" where byAutoLogType ") + cmp + " " + std::to_string(type) + " AND szAutoLogName " + cmp +
           " " + Literal(kColumns[1], name) + " AND byALDRType " + cmp + " " + std::to_string(rowType) + " AND " +
           refCol.name + " " + cmp + " " + std::to_string(ref) + " AND uVirAddr " + cmp + " " +
           std::to_string(virAddr);
}

const char* Order(const char* cmp) {
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) {
        return " ORDER BY byAutoLogType ASC,  szAutoLogName ASC, byALDRType ASC, u_LOGLISTREFDAT_byRecNo ASC";
    }
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) {
        return " ORDER BY byAutoLogType DESC,  szAutoLogName DESC, byALDRType DESC, u_LOGLISTREFDAT_byRecNo DESC";
    }
    return "";
}

int CursorModeOf(int op) {
    switch (op) {
    case 6: case 7: case 8: case 10: case 58: case 60: return 2;
    case 12: case 13: return 0;
    case 55: case 59: return 1;
    default: return -1;
    }
}

bool CountsFit(const AUTOLOGD& r) {
    if (r.byALDRType == 1) return ListCount(r) >= 0 && ListCount(r) <= kListMax;
    if (r.byALDRType >= 2 && r.byALDRType <= 4) return LogCount(r) >= 0 && LogCount(r) <= kLogMax;
    return true;
}

unsigned long LengthOf(DbRow row, const unsigned long* lengths, unsigned i) {
    return row[i] ? (lengths ? lengths[i] : std::strlen(row[i])) : 0;
}

}  // namespace

const Layout& CMySQLAUTOLOGD::RowLayout() { return kLayout; }

short CMySQLAUTOLOGD::Finish(DbRow row, void* key, void* record, short recordLen) {
    const unsigned long* len = GetRowLengths();
    const unsigned columns = CurrentColumnCount(*this);
    // The record is copied whole: the length only says whether it is wanted.
    if (record && recordLen != 0) {
        VariantRowToRecord(kLayout, kGroups, &GroupsOf, row, len, columns, static_cast<uint8_t*>(record));
    }
    if (key && columns >= std::size(kColumns)) {
        auto* k = static_cast<uint8_t*>(key);
        for (unsigned i : {0u, 1u, 2u}) DecodeField(kColumns[i], row[i], LengthOf(row, len, i), k + kColumns[i].offset);
        const unsigned ref = static_cast<unsigned>(&RefColumn(k[32]) - kColumns);
        DecodeField(kColumns[ref], row[ref], LengthOf(row, len, ref), k + 33);
        DecodeField(NumCol("uVirAddr", 34, Kind::UInt32), row[kVirAddrColumn], LengthOf(row, len, kVirAddrColumn),
                    k + 34);
    }
    return 0;
}

short CMySQLAUTOLOGD::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = CursorModeOf(op);
    if (mode != -1) m_ownCursorMode = mode;
    if (mode == 2) {
        DbRow row = FetchNextRow(keyNo);
        return row ? Finish(row, key, record, recordLen) : 9;
    }
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql = "SELECT * FROM AUTOLOGD ";
    if (op == 5 || op == 9 || op == 55 || op == 59) {
        if (!key) return 1;  // these read from a key
        const auto* k = static_cast<const AUTOLOGD_KEY*>(key);
        sql += KeyWhere(cmp, k->byAutoLogType, k->szAutoLogName, k->byALDRType, k->byRef, k->uVirAddr);
    }
    sql += Order(cmp);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    if (!row) return 9;
    return Finish(row, key, record, recordLen);
}

short CMySQLAUTOLOGD::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = CursorModeOf(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    if (mode != -1) m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    return row ? Finish(row, nullptr, record, recordLen) : 9;
}

short CMySQLAUTOLOGD::GetEx(const char* table, short keyNo, void*, void* record, short recordLen, short op,
                            DbExRequest* request) {
    if (!request || request->iSqlMode != 1) return 9;
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // The caller's tail is run as given.
    const std::string sql = "SELECT * FROM AUTOLOGD " + SqlTail(request) + Order(cmp);
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    const int rc = ExecuteSelect(table, sql.c_str(), keyNo);
    if (rc != 0 && !RefusedStatement(*this, rc)) return static_cast<short>(rc);
    DbRow row = rc == 0 ? FetchNextRow(keyNo) : nullptr;
    if (!row) return 9;
    return Finish(row, nullptr, record, recordLen);
}

short CMySQLAUTOLOGD::Insert(const char* table, void* record) {
    if (!record) return 1;
    const auto& r = *static_cast<const AUTOLOGD*>(record);
    if (r.byALDRType > 4) return 0;  // no row of another type is stored
    if (!CountsFit(r)) return 1;     // more entries than the record holds
    const std::string sql = "INSERT IGNORE INTO AUTOLOGD VALUES (" +
                            VariantValueList(kLayout, kGroups, GroupsOf(static_cast<const uint8_t*>(record)), record,
                                             "' '") +
                            ")";
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQLAUTOLOGD::Update(const char* table, short keyNo, void* record) {
    if (!record || keyNo != 0) return 1;  // only key 0 has a condition
    const auto& r = *static_cast<const AUTOLOGD*>(record);
    if (!CountsFit(r)) return 1;
    uint32_t groups = GroupsOf(static_cast<const uint8_t*>(record));
    std::string set = VariantSetList(kLayout, kGroups, groups, record);
    // The stored uVirAddr stays when the record says it is not valid.
    if (!r.byReserved_1) set.erase(set.rfind(", uVirAddr = "));
    const std::string sql = "UPDATE AUTOLOGD SET " + set +
                            KeyWhere("=", r.byAutoLogType, r.szAutoLogName, r.byALDRType,
                                     static_cast<const uint8_t*>(record)[33], r.uVirAddr);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLAUTOLOGD::Delete(const char* table, short keyNo, short) {
    if (keyNo != 0) return 1;  // only key 0 has a condition
    DbRow row = FetchFirstRow(keyNo);
    if (!row || CurrentColumnCount(*this) < std::size(kColumns)) return 1;
    const unsigned long* len = GetRowLengths();
    const uint8_t rowType = static_cast<uint8_t>(std::atoi(row[2] ? row[2] : "0"));
    const Column& ref = RefColumn(rowType);
    const unsigned refIdx = static_cast<unsigned>(&ref - kColumns);
    std::string sql = "DELETE FROM autologd where byAutoLogType = " + RowLiteral(kColumns[0], row[0], LengthOf(row, len, 0)) +
                      " AND szAutoLogName = " + RowLiteral(kColumns[1], row[1], LengthOf(row, len, 1)) +
                      " AND byALDRType = " + RowLiteral(kColumns[2], row[2], LengthOf(row, len, 2)) + " AND " +
                      ref.name + " = " + RowLiteral(ref, row[refIdx], LengthOf(row, len, refIdx)) +
                      " AND uVirAddr = " +
                      RowLiteral(NumCol("uVirAddr", 0, Kind::UInt32), row[kVirAddrColumn],
                                 LengthOf(row, len, kVirAddrColumn));
    ZRTrace("\n Query is %s\n", sql.c_str());
    const short rc = static_cast<short>(ExecuteDelete(table, sql.c_str()));
    if (rc == 0) ZRTrace("Delete Querry performed succefully!");
    if (rc == 1) ZRTrace("Error in sql server connection!");
    return rc;
}

short CMySQLAUTOLOGD::DeleteEx(const char* table, short keyNo, short, DbExRequest* request) {
    // Without a tail the statement would delete every job.
    const std::string tail = SqlTail(request);
    if (!request || keyNo != 0 || request->iSqlMode != 1 || tail.find_first_not_of(" \t\r\n") == std::string::npos) {
        return 1;
    }
    const std::string sql = "DELETE FROM autologd" + tail;
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}
