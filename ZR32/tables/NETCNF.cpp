#include "NETCNF.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "SqlText.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLNETCNF);

namespace {

const NETCNF& Rec(const uint8_t* record) { return *reinterpret_cast<const NETCNF*>(record); }

bool IsIpUnit(const uint8_t* record) {
    const int16_t type = Rec(record).iUSType;
    return type == CMySQLNETCNF::kUnitTypeIpGateway || type == CMySQLNETCNF::kUnitTypeIpUnit;
}

// The text of a field, at least `minWidth` characters wide, padded on the
// left with "0"; `otherwise` for units that are not IP units.
std::string IpText(const Column& c, const uint8_t* record, size_t minWidth, const char* otherwise) {
    if (!IsIpUnit(record)) return zrsql::QuoteText(otherwise);
    std::string s(reinterpret_cast<const char*>(record + c.offset),
                  strnlen(reinterpret_cast<const char*>(record + c.offset), c.width - 1u));
    if (s.size() < minWidth) s.insert(0, minWidth - s.size(), '0');
    return zrsql::QuoteText(s);
}

// The first blank-free word of a column into a text field; a column
// without one leaves the field as it was.
void FirstWord(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    if (!text) return;
    const char* end = text + len;
    const char* p = text;
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v'; };
    while (p < end && blank(*p)) ++p;
    const char* q = p;
    while (q < end && !blank(*q) && *q) ++q;
    if (q == p) return;
    uint8_t* f = record + c.offset;
    std::memset(f, 0, c.width);
    std::memcpy(f, p, std::min<size_t>(static_cast<size_t>(q - p), c.width - 1u));
}

const ColumnHooks kVirAddrHooks{
    [](const Column& c, const uint8_t* r) {
        uint32_t v = 0;
        if (IsIpUnit(r)) std::memcpy(&v, r + c.offset, 4);
        return std::to_string(v);
    },
    [](const Column& c, const char* text, unsigned long len, uint8_t* r) {
        DecodeField(NumCol(c.name, c.offset, Kind::UInt32), text, len, r + c.offset);
    },
};
const ColumnHooks kDomainHooks{[](const Column& c, const uint8_t* r) { return IpText(c, r, 2, "00"); }, FirstWord};
const ColumnHooks kSubNetHooks{[](const Column& c, const uint8_t* r) { return IpText(c, r, 3, "000"); }, FirstWord};
const ColumnHooks kIpHooks{[](const Column& c, const uint8_t* r) { return IpText(c, r, 0, " "); }, FirstWord};

constexpr Column kColumns[] = {
    TextCol("szSysAdr", 0, 8),
    TextCol("szIdCode", 8, 17, kBackQuotes),
    TextCol("szZRCId", 25, 14, kBackQuotes),
    TextCol("szDesId", 39, 14),
    NumCol("iUSType", 53, Kind::Int16),
    NumCol("byMCBVersNo", 55, Kind::UInt8),
    NumCol("wNetCnfCheckSum", 56, Kind::UInt16),
    CustomCol("uVirAddr", 58, 4, &kVirAddrHooks),
    CustomCol("DomainAdr", 62, 8, &kDomainHooks),
    CustomCol("SubNetAdr", 70, 8, &kSubNetHooks),
    CustomCol("IpAdress", 78, 41, &kIpHooks),
};
constexpr Key kKeys[] = {{{0}, 1}, {{1}, 1}, {{2}, 1}};
const Layout kLayout{kColumns, sizeof(NETCNF), kKeys};
// An update finds its row by address and controller type id, and a kept row
// is deleted by those and its id code; both also name the row's place (its
// system manager's virtual address, domain and subnet: 0, "00" and "000" on
// the field bus), as one address can stand for a unit in several subnets.
constexpr Key kUpdateKeys[] = {{{0, 2, 7, 8, 9}, 5}};
const Layout kUpdateLayout{kColumns, sizeof(NETCNF), kUpdateKeys};
constexpr Key kDeleteKey = {{0, 2, 1, 7, 8, 9}, 6};
constexpr OrderRule kOrder{"ASC", "ASC", "DESC", "DESC", nullptr};
// The ORDER BY column of each key number.
constexpr const char* kOrderColumns[] = {"szSysAdr", "szIdCode", "szZRCId", "iUSType", "iUSType", "wNetCnfCheckSum"};
constexpr size_t kRecordSize = sizeof(NETCNF);
// Key 5 and the SQL tails are texts of at most this length.
constexpr size_t kConditionMax = sizeof(DbExRequest::szSqlTail);

const char* Text(const char* s) { return s ? s : ""; }

// The condition of a key number from the key buffer ("" for none).
std::string KeyWhere(int keyNo, const void* key, const char* cmp) {
    if (!key) return std::string();
    switch (keyNo) {
    case 0: case 1: case 2:
        return "where " + KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp);
    case 3:
        return "where iUSType =37";
    case 4: {
        uint32_t v;
        std::memcpy(&v, key, 4);
        return std::string("where uVirAddr ") + cmp + " " + std::to_string(v);
    }
    case 5:
        return std::string(static_cast<const char*>(key), strnlen(static_cast<const char*>(key), kConditionMax));
    default:
        return std::string();
    }
}

bool Select(CMySQLDataBase& db, const char* table, const std::string& sql, int keyNo) {
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    return RunSelect(db, table, sql, keyNo);
}

// Every "?" of a wildcard pattern becomes "%".
std::string Wildcards(std::string s) {
    std::replace(s.begin(), s.end(), '?', '%');
    return s;
}

}  // namespace

const Layout& CMySQLNETCNF::RowLayout() { return kLayout; }

// The whole row into the caller's record; a record given with no length
// takes the whole record, as the callers' buffers hold it.
void CMySQLNETCNF::CopyRecord(DbRow row, void* record, short recordLen) {
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(kRecordSize));
}

short CMySQLNETCNF::ShortRead(short keyNo, void* record, short recordLen) {
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    if (recordLen == static_cast<short>(kRecordSize)) {
        CopyRecord(row, record, recordLen);
    } else if (record) {
        // The network part of the address: three characters, no terminator.
        const char* adr = Text(row[0]);
        const unsigned long* len = GetRowLengths();
        const size_t n = std::min<size_t>(3, len ? len[0] : std::strlen(adr));
        std::memcpy(record, adr, n);
    }
    return 0;
}

short CMySQLNETCNF::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    if (SetCursorMode(op) == 2) {
        DbRow row = FetchNextRow(keyNo);
        if (!row) return DbStatusNoFurtherRow;
        CopyRecord(row, record, recordLen);
        return 0;
    }
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql = std::string("SELECT * FROM ") + table + " " + KeyWhere(keyNo, key, cmp);
    if (keyNo >= 0 && static_cast<size_t>(keyNo) < std::size(kOrderColumns)) {
        sql += OrderBy(kOrderColumns[keyNo], kOrder, cmp);
    }
    if (!Select(*this, table, sql, keyNo)) return 1;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoRow;
    if (record && recordLen > 0) CopyRecord(row, record, recordLen);
    return 0;
}

short CMySQLNETCNF::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    ZRTrace("\n szSysAdr : %s, szIdCode : %s szZRCId : %s, szDesId : %s, iUSType : %s, byMCBVersNo  : %s, "
            "wNetCnfCheckSum : %s\n",
            Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]), Text(row[5]), Text(row[6]));
    ZRTrace("SelectQuerry performed succefully!");
    CopyRecord(row, record, recordLen);
    return 0;
}

short CMySQLNETCNF::WildCardGet(const char* table, short keyNo, void* pattern, void* record, short recordLen,
                                short op) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) {
        const char* p = pattern ? static_cast<const char*>(pattern) : "";
        std::string sql = std::string("SELECT * FROM ") + table + " where szSysAdr like '" +
                          Wildcards(zrsql::EscapeText(std::string_view(p, strnlen(p, kConditionMax)))) +
                          "'AND iUSType != " + std::to_string(kUnitTypeIpGateway);
        if (!Select(*this, table, sql, keyNo)) return 1;
    }
    return ShortRead(keyNo, record, recordLen);
}

short CMySQLNETCNF::GetEx(const char* table, short keyNo, void*, void* record, short recordLen, short op,
                          DbExRequest* request) {
    const int sqlMode = request ? request->iSqlMode : 0;
    if (sqlMode == 2) {
        // The tail is the whole statement: 1 when it gives a row.
        if (!Select(*this, table, SqlTail(request), keyNo)) return 1;
        return FetchNextRow(keyNo) ? 1 : 0;
    }
    if (sqlMode != 1) return DbStatusNoFurtherRow;
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) {
        if (!Select(*this, table, std::string("SELECT * FROM ") + table + " " + SqlTail(request), keyNo)) return 1;
    }
    return ShortRead(keyNo, record, recordLen);
}

short CMySQLNETCNF::WildCardGetEx(const char* table, short keyNo, void*, void* record, short recordLen, short op,
                                  DbExRequest* request) {
    const int mode = SetCursorMode(op);
    if (mode == 0 || mode == 1) {
        if (!request || request->iSqlMode == 0) return DbStatusNoFurtherRow;
        if (!Select(*this, table, std::string("SELECT * FROM ") + table + " " + Wildcards(SqlTail(request)), keyNo)) {
            return 1;
        }
    }
    return ShortRead(keyNo, record, recordLen);
}

short CMySQLNETCNF::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, table, record);
}

short CMySQLNETCNF::Update(const char* table, short keyNo, void* record) {
    // Only key 0 names the row; any other key number changes nothing (1).
    return TraceUpdateStatus(UpdateRecord(*this, kUpdateLayout, table, table, keyNo, record));
}

short CMySQLNETCNF::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, table, keyNo, &kDeleteKey);
}

short CMySQLNETCNF::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    // The tail is run whatever the mode; without one the table is emptied.
    short rc = DeleteByTail(*this, table, request);
    request->iSqlMode = 1;
    return rc;
}
