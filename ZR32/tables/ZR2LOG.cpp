/*
 * Stores and reads log records whose bytes from offset 30 on are laid out differently for head,
 * parameter and data lines. Calls that name ZR2LOG are routed by content: keyed reads choose
 * between ZR2LOG and the unit's own table, and inserts and updates go to the unit's table and,
 * when lStartTime is 0, to ZR2LOG as well. Get and GetEx run a select whose rows stay with the
 * object under the key number. Stepping reads and Delete work on those kept rows, so a select
 * under the same key number has to come first.
 */
#include "ZR2LOG.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableList.h"
#include "ZR2LOGRows.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;
using zr2log::KeyFields;

ZR32_TABLE_CLASS(CMySQLZR2LOG);

namespace {

// kCommon marks columns that every line has; the other values mark columns whose bytes overlay
// each other. PartOfRecord also returns 0, for a record that is none of the three kinds.
enum Part : uint8_t { kCommon = 0, kHead = 1, kParam = 2, kData = 3 };

// The position of an entry matters as much as its offset: kPartOf, the key arrays and the literal
// column numbers 1 and 9 in Delete all count from the top of this table. The INSERT statements
// name no columns, so the order also has to match the database table. That is why flDataTab stands
// last although its 400 bytes (35 to 434) lie before the flag byte at 435.
constexpr Column kColumns[] = {
    NumCol("byRecType", 0, Kind::UInt8),
    NumCol("uVirAddr", 1, Kind::UInt32),
    NumCol("wSMDid", 5, Kind::UInt16),
    NumCol("wLogGrp", 7, Kind::UInt16),
    NumCol("wLogProbe", 9, Kind::UInt16),
    NumCol("wLogDid", 11, Kind::UInt16),
    NumCol("wCid", 13, Kind::UInt16),
    NumCol("wVid", 15, Kind::UInt16),
    NumCol("byLogType", 17, Kind::UInt8),
    NumCol("lStartTime", 18, Kind::Int32),
    NumCol("lDelTime", 22, Kind::Int32),
    NumCol("UniqueId", 26, Kind::Int32),
    WideCol("u_LogStmDat_szSiteName", 30, 33),
    WideCol("u_LogStmDat_szDeviceName", 96, 17),
    WideCol("u_LogStmDat_szLogGrpName", 130, 33),
    NumCol("u_ParStmDat_byParType", 30, Kind::UInt8),
    WideCol("u_ParStmDat_szParText", 31, 33),
    WideCol("u_ParStmDat_szParDefText", 97, 33),
    NumCol("u_LogDat_byMaxIdxUsed", 30, Kind::UInt8),
    NumCol("u_LogDat_wLogInterval", 31, Kind::Int32),
    BitsCol("u_LogDat_fReserved", 435, 0, 6),
    BitsCol("u_LogDat_fDST", 435, 6, 1),
    BitsCol("u_LogDat_fFoodSafety", 435, 7, 1),
    NumCol("u_LogDat_byReserved_1", 436, Kind::UInt8),
    NumCol("u_LogDat_byReserved_2", 437, Kind::UInt8),
    NumCol("u_LogDat_byReserved_3", 438, Kind::UInt8),
    NumCol("u_LogDat_byReserved_4", 439, Kind::UInt8),
    BytesCol("u_LogDat_flDataTab", 35, 400),
};
// One entry per column, in the same order: 12 common, 3 head, 3 parameter and 10 data columns, 28
// in all.
constexpr uint8_t kPartOf[] = {
    kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon, kCommon,
    kCommon, kCommon, kHead,   kHead,   kHead,   kParam,  kParam,  kParam,  kData,   kData,
    kData,   kData,   kData,   kData,   kData,   kData,   kData,   kData,
};
// Catches a column added without its part, but not two entries in the wrong order.
static_assert(std::size(kPartOf) == std::size(kColumns));

// The codec's keys are not used: the keys of this table have more fields.
const Layout kLayout{kColumns, sizeof(ZR2LOG), {}};

// Both byRecType and lStartTime decide. With byRecType 1, a start of 0 gives a parameter line and
// a start of 1000 a data line; byRecType 0 with a start of 1000, or any negative start, gives 0.
int PartOfRecord(const uint8_t* r) {
    int32_t start;
    // Copied bytewise because offset 18 in the packed record is not aligned for a 4-byte integer.
    std::memcpy(&start, r + 18, 4);
    if (r[0] == 0 && start == 0) return kHead;
    if (r[0] == 1 && start == 0) return kParam;
    if (r[0] == 1 && start > 0) return kData;
    return 0;
}
const zr2log::UnionRow kUnion{kLayout, kPartOf, &PartOfRecord};

// uVirAddr, byLogType, wLogGrp, wLogProbe, wLogDid, lStartTime, byRecType.
constexpr uint8_t kKey0[] = {1, 8, 3, 4, 5, 9, 0};
// uVirAddr, wLogGrp, wLogProbe, lStartTime, byRecType.
constexpr uint8_t kKey1[] = {1, 3, 4, 9, 0};
// The update of one logged value: uVirAddr, byRecType, wLogGrp, wCid, wVid.
constexpr uint8_t kKey4[] = {1, 0, 3, 6, 7};

// The fields of the conditions of Get and Delete (keys 0 and 1).
KeyFields ReadKey(int keyNo) {
    if (keyNo == 0) return kKey0;
    if (keyNo == 1) return kKey1;
    // An empty list stands for a key number without fields; Update checks for it and gives up with
    // 1.
    return {};
}

KeyFields UpdateKey(int keyNo) {
    // Key 4 exists for updates only; reads and deletes under it find no key fields.
    if (keyNo == 4) return kKey4;
    return ReadKey(keyNo);
}

// The key buffer a get fills: the key-0 layout for keys 0 and 3.
KeyFields FilledKey(int keyNo) {
    // Key 3 has no fields in ReadKey, so it selects without a key condition, yet it still reports
    // the found row's position to the caller.
    if (keyNo == 0 || keyNo == 3) return kKey0;
    if (keyNo == 1) return kKey1;
    return {};
}

// Case is ignored, so "zr2log" is routed too. A null name is not the main name.
bool IsMainName(const char* table) { return table && strcasecmp(table, "ZR2LOG") == 0; }

bool ContainsTemplate(const char* table) {
    for (const char* p = table; p && *p; ++p) {
        // Tried at each position, so the marker may stand anywhere in the name and in either case,
        // as in "zr2log_xxx".
        if (strncasecmp(p, "_XXX", 4) == 0) return true;
    }
    return false;
}

// The table names that may enter a statement as they stand.
bool UsableName(const char* table) {
    if (table && IsPlainTableName(table)) return true;
    // A null name ends up here as well, and "(none)" keeps a null pointer away from %s.
    ZRTrace("\n Table name refused: %s\n", table ? table : "(none)");
    return false;
}

const TableList& UnitTables() {
    // Built at the first call and then shared by all objects of the class in the process.
    static const TableList list("Zr2logTableExist");
    return list;
}

// The unit number a DeleteEx tail begins with: the first token from its
// 17th character on, tokens separated by blanks and "=".
bool UnitOfTail(const std::string& tail, uint32_t& unit) {
    // In "where uVirAddr = 305 and wLogGrp = 2" index 16 is the blank after "=", the search moves
    // on to index 17 and the token ends at the next blank, giving 305. The number must not begin
    // before index 16. A number that ends the tail is taken up to the end of the string.
    if (tail.size() <= 16) return false;
    size_t b = tail.find_first_not_of(" \t=", 16);
    if (b == std::string::npos) return false;
    size_t e = tail.find_first_of(" \t=", b);
    std::string token = tail.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (!zr2log::IsUnitNumber(token)) return false;
    unit = static_cast<uint32_t>(std::strtoul(token.c_str(), nullptr, 10));
    return true;
}

}  // namespace

const Layout& CMySQLZR2LOG::RowLayout() { return kLayout; }

std::string CMySQLZR2LOG::UnitTable(uint32_t uVirAddr) { return "ZR2LOG_" + std::to_string(uVirAddr); }

// Routes a keyed read. For uVirAddr 305, "ZR2LOG" stays as it is when lStartTime is 0 and becomes
// ZR2LOG_305 when it is 1000; a name with the _XXX marker becomes ZR2LOG_305 whatever the start
// time. Without a key, or under a key number other than 0 and 1, the name is returned unchanged,
// as is any other table name.
std::string CMySQLZR2LOG::ReadTable(const char* table, int keyNo, const void* key) {
    std::string name = table ? table : "";
    if (!key || (keyNo != 0 && keyNo != 1)) return name;
    const auto* k = static_cast<const uint8_t*>(key);
    uint32_t addr;
    int32_t start;
    std::memcpy(&addr, k, 4);
    // lStartTime lies at a different offset in each key layout, because key 0 also carries
    // byLogType and wLogDid; uVirAddr comes first in both.
    std::memcpy(&start, k + (keyNo == 0 ? offsetof(ZR2LOG_KEY0, lStartTime) : offsetof(ZR2LOG_KEY1, lStartTime)), 4);
    if (IsMainName(table)) {
        if (start == 0) return name;
    } else if (!ContainsTemplate(table)) {
        return name;
    }
    // Address 0 has no unit table and falls back to ZR2LOG.
    return addr ? UnitTable(addr) : std::string("ZR2LOG");
}

short CMySQLZR2LOG::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}

// Common end of Get and GetEx. Without a row both buffers stay untouched. A null record or a
// length of 0 or less skips the record copy and still returns 0; the test also keeps a negative
// length from turning into a huge size_t.
short CMySQLZR2LOG::Finish(short keyNo, DbRow row, void* key, void* record, short recordLen) {
    if (!row) return DbStatusNoFurtherRow;
    if (record && recordLen > 0) zr2log::UnionCopyRow(*this, kUnion, row, record, static_cast<size_t>(recordLen));
    if (key) zr2log::RowToKey(*this, kLayout, FilledKey(keyNo), row, key);
    return 0;
}

// Mode 2 takes the next kept row and ignores the table name; every other mode runs a new select.
// The key buffer is read while the statement is built and overwritten with the found row's key
// afterwards.
short CMySQLZR2LOG::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    m_ownCursorMode = zrtab::OwnCursorMode(op);
    const int mode = m_ownCursorMode;
    DbRow row = nullptr;
    if (mode == 2) {
        row = FetchNextRow(keyNo);
    } else {
        const std::string phys = ReadTable(table, keyNo, key);
        if (!UsableName(phys.c_str())) return 1;
        const std::string sql = zr2log::OwnModeSelect(kLayout, phys, ReadKey(keyNo), key, op, "OR");
        if (!SelectFirstRow(*this, phys.c_str(), sql, keyNo, row)) return 1;
    }
    return Finish(keyNo, row, key, record, recordLen);
}

short CMySQLZR2LOG::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    // Modes 0 and 1 start a new select without a key, so the table name is not routed; the
    // remaining modes move on through the rows already kept.
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    if (recordLen > 0) zr2log::UnionCopyRow(*this, kUnion, row, record, static_cast<size_t>(recordLen));
    return 0;
}

short CMySQLZR2LOG::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                          DbExRequest* request) {
    if (!request || request->iSqlMode != 1) return DbStatusNoFurtherRow;
    const std::string phys = ReadTable(table, keyNo, key);
    // The caller's tail (or, under key 2, its whole statement) is run as given.
    std::string sql = zr2log::TailOf(request);
    // Under key 2 the routed name is not written into the statement, so it is not checked either.
    // Under the other keys the tail "order by wCid" becomes, for instance, "SELECT * FROM
    // ZR2LOG_305 order by wCid".
    if (keyNo != 2) {
        if (!UsableName(phys.c_str())) return 1;
        sql = "SELECT * FROM " + phys + " " + sql;
    }
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, phys.c_str(), sql, keyNo, row)) return 1;
    return Finish(keyNo, row, key, record, recordLen);
}

short CMySQLZR2LOG::EnsureUnitTable(const char* table, uint32_t uVirAddr) {
    const std::string unit = UnitTable(uVirAddr);
    // The creation is handed over as a callback. A non-zero answer from Ensure makes Insert stop
    // before it writes a row.
    return UnitTables().Ensure(unit, [&]() -> short {
        // The unit's table has the columns, keys and engine of ZR2LOG.
        const std::string sql = "create table if not exists " + unit + " LIKE ZR2LOG";
        return static_cast<short>(ExecuteDelete(table, sql.c_str()));
    });
}

// A record for unit 305 with lStartTime 0 goes into ZR2LOG and ZR2LOG_305, one with lStartTime
// 1000 into ZR2LOG_305 only. Under any other table name there is a single insert into that table.
short CMySQLZR2LOG::Insert(const char* table, void* record) {
    if (!record) return 1;
    const auto* r = static_cast<const ZR2LOG*>(record);
    // Each row runs as an INSERT the connection keeps prepared for its table,
    // with the values as they are; a statement that cannot be prepared runs
    // as text, with the values as literals.
    std::vector<zrsql::Param>& params = m_rowValues;
    const bool prepared = zr2log::UnionParams(kUnion, record, params);
    std::string values;
    auto textValues = [&]() -> const std::string& {
        // Built at most once, when first asked for, and shared by both inserts. An empty string
        // can serve as the "not built yet" mark because the finished text starts with " VALUES (".
        if (values.empty()) values = " VALUES (" + zr2log::UnionValues(kUnion, record) + ")";
        return values;
    };
    auto run = [&](const std::string& name) {
        // With IGNORE, MySQL skips a row that would duplicate a unique key and leaves the stored
        // one as it is.
        const std::string head = "INSERT IGNORE INTO " + name;
        if (prepared) {
            static const std::string marks = " VALUES (" + zr2log::UnionPlaceholders(kUnion) + ")";
            const int rc = ExecutePreparedInsert(table, head + marks, params, [&] { return head + textValues(); });
            // Zero or a positive code is final; only a negative one lets the row go on as literal
            // text.
            if (rc >= 0) return rc;
        }
        const std::string sql = head + textValues();
        return ExecuteInsert(table, sql.c_str());
    };
    if (!IsMainName(table)) {
        if (!UsableName(table)) return 1;
        return run(table) == 0 ? 0 : 1;
    }
    // The unit's table has to exist before the inserts below.
    if (short rc = EnsureUnitTable(table, r->uVirAddr); rc != 0) return rc;
    bool mainDone = false;
    if (r->lStartTime == 0) mainDone = run("ZR2LOG") == 0;
    const bool unitDone = run(UnitTable(r->uVirAddr)) == 0;
    return unitDone || mainDone ? 0 : 1;
}

short CMySQLZR2LOG::Update(const char* table, short keyNo, void* record) {
    if (!record) return 1;
    const KeyFields fields = UpdateKey(keyNo);
    // Without a condition the statement would rewrite every row.
    if (fields.empty()) return 1;
    const auto* r = static_cast<const ZR2LOG*>(record);
    // The condition takes its values from the same record as the SET list, so an update cannot
    // move a row to another key.
    const std::string tail = " SET " + zr2log::UnionSetList(kUnion, record) + " WHERE " +
                             zr2log::Condition(kLayout, fields, From::Record, record, "=");
    auto run = [&](const std::string& name) {
        const std::string sql = "UPDATE " + name + tail;
        ZRTrace("\n Query is %s\n", sql.c_str());
        return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
    };
    if (!IsMainName(table)) return UsableName(table) ? run(table) : 1;
    // A head or parameter line lives in ZR2LOG and in its unit's table; the
    // unit's table gives the answer.
    if (r->lStartTime == 0) run("ZR2LOG");
    return run(UnitTable(r->uVirAddr));
}

// The row to delete is the first kept row of this key number, not one passed in. Its key values
// become the condition, which both deletes share.
short CMySQLZR2LOG::Delete(const char* table, short keyNo, short) {
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    const std::string cond = zr2log::RowCondition(*this, kLayout, ReadKey(keyNo), row);
    if (cond.empty()) return 1;
    auto run = [&](const std::string& name) {
        const std::string sql = "DELETE FROM " + name + " WHERE " + cond;
        ZRTrace("\n Query is %s\n", sql.c_str());
        return static_cast<short>(ExecuteDelete(table, sql.c_str()));
    };
    if (!IsMainName(table)) return UsableName(table) ? run(table) : 1;
    // Columns 1 and 9 are uVirAddr and lStartTime. The address becomes part of a table name, hence
    // the number check.
    const std::string addr = zr2log::ColumnText(*this, row, 1);
    if (!zr2log::IsUnitNumber(addr)) return 1;
    // The unit's table gives the answer.
    if (std::atoi(zr2log::ColumnText(*this, row, 9).c_str()) == 0) run("ZR2LOG");
    return run(UnitTable(static_cast<uint32_t>(std::strtoul(addr.c_str(), nullptr, 10))));
}

short CMySQLZR2LOG::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    const std::string tail = zr2log::TailOf(request);
    // A whole statement of the caller's, run as given.
    if (request->iSqlMode == 2) return static_cast<short>(ExecuteDelete(table, tail.c_str()));
    if (!UsableName(table)) return 1;
    uint32_t unit = 0;
    const bool main = IsMainName(table);
    // The unit's table is named only by a number; any other tail deletes nothing.
    if (main && !UnitOfTail(tail, unit)) {
        ZRTrace("\n No unit number in the condition: %s\n", tail.c_str());
        return 1;
    }
    auto run = [&](const std::string& name) {
        const std::string sql = "DELETE FROM " + name + " " + tail;
        ZRTrace("\n Query is %s\n", sql.c_str());
        return static_cast<short>(ExecuteDelete(table, sql.c_str()));
    };
    const short named = run(table);
    if (!main) return named;
    // The unit's table gives the answer.
    return run(UnitTable(unit));
}

short CMySQLZR2LOG::UpdateEx(const char* table, short, void*, DbExRequest* request) {
    if (!request) return 1;
    // A whole statement of the caller's, run as given.
    const std::string sql = zr2log::TailOf(request);
    // No routing happens here: the statement itself names the table it changes.
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}
