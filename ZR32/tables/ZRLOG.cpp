/*
 * Reads and writes log rows that are spread over the table ZRLOG and split tables named after the
 * first three characters of the gateway address. Insert and Update through ZRLOG put rows with
 * start time 0 in both places and other rows in the split table alone, and Get picks the table
 * from the key. Row type and start time select a variant, which decides which of the overlapping
 * columns are used. The static curve reads find the table object through the dispatcher and hold
 * its lock while they use the object's result.
 */
#include "ZRLOG.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "SqlText.h"
#include "TableList.h"
#include "TableSteps.h"
#include "ServerModes.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRLOG);

namespace {

// kNone marks the columns that all rows share; the other values name the three uses of the bytes
// from offset 34 on.
enum Variant : uint8_t { kNone = 0, kHead = 1, kParameter = 2, kData = 3 };

constexpr Column kColumns[] = {
    NumCol("byRecType", 0, Kind::UInt8),                 // 0
    TextCol("szZRASysAdr", 1, 8),                        // 1
    NumCol("wLogNo", 9, Kind::UInt16),                   // 2
    TextCol("szZRCSysAdr", 11, 8),                       // 3
    NumCol("iBlockType", 19, Kind::Int16),               // 4
    NumCol("iBlockNo", 21, Kind::Int16),                 // 5
    NumCol("iParNo", 23, Kind::Int16),                   // 6
    NumCol("byLogType", 25, Kind::UInt8),                // 7
    NumCol("lStartTime", 26, Kind::Int32),               // 8
    NumCol("lDelTime", 30, Kind::Int32),                 // 9
    TextCol("u_LogStmDat_szZRAIdCode", 34, 17),          // 10
    TextCol("u_LogStmDat_szZRCIdCode", 51, 17),          // 11
    TextCol("u_LogStmDat_szLogName", 68, 21),            // 12
    NumCol("u_ParStmDat_byParType", 34, Kind::UInt8),    // 13
    TextCol("u_ParStmDat_szParText", 35, 32),            // 14
    TextCol("u_ParStmDat_szParDefText", 67, 32),         // 15
    NumCol("u_LogDat_byMaxIdxUsed", 34, Kind::UInt8),    // 16
    NumCol("u_LogDat_wLogInterval", 35, Kind::UInt16),   // 17
    BitsCol("u_LogDat_fFoodSafety", 437, 0, 1),          // 18
    BitsCol("u_LogDat_fReserved", 437, 1, 7),            // 19
    NumCol("u_LogDat_byReserved_0", 438, Kind::UInt8),   // 20
    NumCol("u_LogDat_byReserved_1", 439, Kind::UInt8),   // 21
    CustomCol("u_LogDat_flDataTab", 37, 400, &kBytesKeepRest),  // 22: the 100 floats as they lie
};
// One entry for each column, in the order of kColumns. The variants overlap: byte 34 is the start
// of the gateway code, the parameter type or the highest used index. Decoding a column of the
// wrong variant would overwrite the right one.
constexpr uint8_t kGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kHead, kHead, kHead, kParameter, kParameter,
                               kParameter, kData, kData, kData, kData, kData, kData, kData};
// This catches a missing entry but not a wrong order, so a new column needs its group at the same
// position.
static_assert(std::size(kGroups) == std::size(kColumns));
// The numbers are indexes into kColumns. Key 0 has the same columns in the same order as the
// primary key of the split tables.
constexpr Key kKeys[] = {
    {{1, 7, 2, 3, 4, 5, 6, 8, 0}, 9},  // address, log type, log, controller, parameter, start time, row type
    {{10, 0}, 2},                      // gateway identity code, row type
    {{1, 0}, 2},                       // address, row type
};
const Layout kLayout{kColumns, sizeof(ZRLOG), kKeys};

// The columns of a curve read (ReadCurveRows): row type and times, then the
// data row's sample columns.
constexpr Column kCurveColumns[] = {kColumns[0], kColumns[8], kColumns[9]};
// ReadCurve decodes by position, so the two lists together must follow the seven columns of
// kCurveSelect one for one.
constexpr Column kCurveDataColumns[] = {kColumns[16], kColumns[17], kColumns[18], kColumns[22]};
constexpr const char kCurveSelect[] =
    "SELECT byRecType, lStartTime, lDelTime, u_LogDat_byMaxIdxUsed, u_LogDat_wLogInterval, u_LogDat_fFoodSafety, "
    "u_LogDat_flDataTab FROM ";

// The columns as the split tables are made with them (the schema's ZRLOG has the same).
constexpr const char kColumnsDdl[] =
    "byRecType tinyint(4) unsigned NOT NULL default '0', szZRASysAdr char(8) NOT NULL default '', "
    "wLogNo smallint(6) unsigned NOT NULL default '0', szZRCSysAdr char(8) NOT NULL default '', "
    "iBlockType smallint(6) NOT NULL default '0', iBlockNo smallint(6) NOT NULL default '0', "
    "iParNo smallint(6) NOT NULL default '0', byLogType tinyint(4) unsigned NOT NULL default '0', "
    "lStartTime bigint(20) NOT NULL default '0', lDelTime bigint(20) default '0', "
    "u_LogStmDat_szZRAIdCode char(17) NOT NULL, u_LogStmDat_szZRCIdCode char(17) default NULL, "
    "u_LogStmDat_szLogName char(21) default NULL, u_ParStmDat_byParType tinyint(4) unsigned default '0', "
    "u_ParStmDat_szParText char(32) default NULL, u_ParStmDat_szParDefText char(32) default NULL, "
    "u_LogDat_byMaxIdxUsed tinyint(4) unsigned default '0', u_LogDat_wLogInterval smallint(6) unsigned default '0', "
    "u_LogDat_fFoodSafety tinyint(4) unsigned default '0', u_LogDat_fReserved tinyint(4) unsigned default '0', "
    "u_LogDat_byReserved_0 tinyint(4) unsigned default '0', u_LogDat_byReserved_1 tinyint(4) unsigned default '0', "
    "u_LogDat_flDataTab blob, "
    "PRIMARY KEY (szZRASysAdr, byLogType, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo, lStartTime, byRecType)"
    ") ENGINE=MyISAM DEFAULT CHARSET=latin1";

// Looks at byRecType and lStartTime only, so these two have to be in the record before the variant
// is asked for.
uint32_t VariantOf(const uint8_t* record) {
    const auto* r = reinterpret_cast<const ZRLOG*>(record);
    uint8_t v = kNone;
    // With start time 0, row type 0 is a head and 1 a parameter row; row type 1 with a positive
    // time is a data row. Anything else, such as row type 1 with a negative time, has no variant
    // and uses only the shared columns.
    if (r->lStartTime == 0) {
        v = r->byRecType == 0 ? kHead : r->byRecType == 1 ? kParameter : kNone;
    } else if (r->byRecType == 1 && r->lStartTime > 0) {
        v = kData;
    }
    return v == kNone ? 0u : Groups({v});
}

bool IsZrlog(const char* table) { return table && strcasecmp(table, "ZRLOG") == 0; }

std::string Q(const std::string& name) { return CMySQLDataBase::QuoteIdentifier(name.c_str()); }

// The table a get reads: data rows asked for through ZRLOG come from the
// split table of the key's address, and a name with "_XXX" stands for the
// split table of the key (the Ex read knows only the second rule). Empty
// when the key names no plain table.
std::string TableOfGet(const char* table, short keyNo, const void* key, bool dataThroughZrlog) {
    // Without a key there is nothing to pick a split table by, so the name stands as given.
    if (!key) return table;
    if (IsZrlog(table)) {
        const auto* k = static_cast<const ZRLOG_KEY0*>(key);
        // The key number is tested before lStartTime is read, because the buffers of the other
        // keys are laid out differently and have no start time at that place.
        if (dataThroughZrlog && keyNo == 0 && k->lStartTime != 0) return CMySQLZRLOG::SplitTableOf(k->szZRASysAdr);
        return table;
    }
    // The split name is taken from the first bytes of the key, so the key must begin with the
    // gateway address.
    if (strcasestr(table, "_XXX")) return CMySQLZRLOG::SplitTableOf(static_cast<const char*>(key));
    return table;
}

}  // namespace

const Layout& CMySQLZRLOG::RowLayout() { return kLayout; }

// The address "0120034" gives "ZRLOG_012". At most three bytes are looked at, so the field needs
// no terminator.
std::string CMySQLZRLOG::SplitTableOf(const char* address) {
    const std::string network(address ? address : "", address ? strnlen(address, 3) : 0);
    // An address shorter than three characters, or one with characters that do not belong in a
    // plain table name, gives an empty string. Callers must test for it before building a
    // statement.
    if (network.size() != 3 || !IsPlainTableName(network)) return std::string();
    return "ZRLOG_" + network;
}

std::string CMySQLZRLOG::LogRowsWhere(const char* gateway, uint16_t logNo, int logType) {
    // The text begins with its own "where", so it can be used directly as a statement's tail. The
    // address is limited to the 8 bytes of its field.
    return "where szZRASysAdr = " + zrsql::QuoteField(gateway, 8) + " AND wLogNo = " + std::to_string(logNo) +
           " AND byLogType = " + std::to_string(logType);
}

short CMySQLZRLOG::DeleteRowsWhere(const char* table, const std::string& tail) {
    DbExRequest req{};
    req.iSqlMode = 1;
    // A tail as long as the buffer is refused too, since one byte must remain as the NUL. The
    // request starts zeroed, so the copy below needs no terminator of its own.
    if (tail.size() >= sizeof req.szSqlTail) return 1;
    std::memcpy(req.szSqlTail, tail.data(), tail.size());
    const short st = DbDeleteCEx(table, 0, &req);
    // Statuses 4 and 9 are reported as 0, so having found no row to delete counts as done.
    return st == 4 || st == 9 ? 0 : st;
}

short CMySQLZRLOG::CreateSplitTable(const char* table, const std::string& split) {
    // The closing parenthesis is part of kColumnsDdl; only the opening one is added here. "if not
    // exists" makes a repeated call harmless to a table that is already there.
    const std::string sql = "create table if not exists " + Q(split) + "(" + kColumnsDdl;
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQLZRLOG::Insert(const char* table, void* record) {
    if (!record) return 1;
    const auto* r = static_cast<const ZRLOG*>(record);
    // The values are built once and used for both tables, so the two rows cannot differ.
    const std::string values =
        " VALUES (" + VariantValueList(kLayout, kGroups, VariantOf(static_cast<const uint8_t*>(record)), r) + ")";
    auto insertInto = [&](const std::string& name) {
        // With IGNORE, a row whose primary key already exists is skipped without an error, and the
        // stored row stays as it is.
        const std::string sql = "INSERT IGNORE INTO " + Q(name) + values;
        return ExecuteInsert(table, sql.c_str());
    };
    // Any other table name is written to directly, without looking for a split table.
    if (!IsZrlog(table)) return static_cast<short>(insertInto(table));

    const std::string split = SplitTableOf(r->szZRASysAdr);
    if (split.empty()) {
        ZRTrace("\n No log table for the gateway address %.8s\n", r->szZRASysAdr);
        return 1;
    }
    // The split table has to be there before the first insert. If it cannot be ensured, nothing is
    // written to either table.
    if (short rc = TableList(kTableListKey).Ensure(split, [&] { return CreateSplitTable(table, split); })) return rc;
    bool failed = false;
    // A head or parameter row with start time 0 goes to ZRLOG and the split table; a data row with
    // start time 1000 goes only to the split table.
    if (r->lStartTime == 0) failed = insertInto(table) != 0;
    // The split table is tried even when the first insert failed; either failure makes the result
    // 1.
    if (insertInto(split) != 0) failed = true;
    return failed ? 1 : 0;
}

short CMySQLZRLOG::Update(const char* table, short keyNo, void* record) {
    if (!record) return 1;
    const auto* r = static_cast<const ZRLOG*>(record);
    // Without a condition the statement would rewrite every row.
    const std::string cond = KeyCondition(kLayout, keyNo, From::Record, r, "=");
    if (cond.empty()) return 1;
    // Only the columns of the record's own variant and the shared ones are meant for the SET list,
    // since the other variants' columns would read the same bytes with another meaning.
    const std::string tail =
        " SET " + VariantSetList(kLayout, kGroups, VariantOf(static_cast<const uint8_t*>(record)), r) + " WHERE " +
        cond;
    auto updateIn = [&](const std::string& name) {
        const std::string sql = "UPDATE " + Q(name) + tail;
        ZRTrace("\n Query is %s\n", sql.c_str());
        return ExecuteUpdate(table, sql.c_str());
    };
    if (!IsZrlog(table)) return static_cast<short>(updateIn(table));

    // Unlike Insert, this creates no split table.
    const std::string split = SplitTableOf(r->szZRASysAdr);
    if (split.empty()) return 1;
    bool failed = false;
    // The same rule as in Insert, so both copies of a row with start time 0 stay alike.
    if (r->lStartTime == 0) failed = updateIn(table) != 0;
    if (updateIn(split) != 0) failed = true;
    return failed ? 1 : 0;
}

short CMySQLZRLOG::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, Q(table).c_str(), keyNo, kLayout.KeyOf(keyNo));
}

void CMySQLZRLOG::CopyLog(DbRow row, void* record, short recordLen) {
    // The row is decoded into a work buffer of full record size. The variant can then be found and
    // its columns placed even when the caller's buffer is shorter.
    CopyThroughWork(record, recordLen, sizeof(ZRLOG), [&](uint8_t* work) {
        VariantRowToRecord(kLayout, kGroups, &VariantOf, row, GetRowLengths(), CurrentColumnCount(*this), work);
    });
}

// The common end of the reads that have a row: FinishGet receives one step that copies the record
// and one that copies the key.
short CMySQLZRLOG::Finish(DbRow row, short keyNo, void* key, void* record, short recordLen) {
    return FinishGet(
        key, record, recordLen, [&] { CopyLog(row, record, recordLen); },
        [&] {
            CopyKey(*this, kLayout, keyNo, row, key);
            return static_cast<short>(0);
        });
}

namespace {

// The table class that serves a curve read of `table` under the
// dispatcher's lock, or null (another server mode, another class).
template <class Read>
short WithZrlogClass(const char* table, Read read) {
    if (!table || zr32::ServerMode() != 0) return 1;
    CDBMYSQL* dispatcher = CDBMYSQLGetInstance(0);
    if (!dispatcher) return 1;
    // Taken before the table is looked up and held until the read returns, because the read goes
    // through the table object's own result and row state.
    CCritSectLock lock(dispatcher->Lock());
    auto* t = dynamic_cast<CMySQLZRLOG*>(dispatcher->FindTable(table));
    // Null if the name belongs to another class or to none; the curve read then returns 1 without
    // running a statement.
    return t ? read(*t) : 1;
}

// " where <the curve's key fields but its start time> AND byRecType = 1".
std::string CurveWhere(const ZRLOG_KEY0& curve) {
    // Row type 1 covers parameter rows (start time 0) as well as data rows, so a caller who wants
    // one kind adds a condition on lStartTime. The text ends without a blank, so whatever follows
    // should start with one.
    return " where szZRASysAdr = " + zrsql::QuoteField(curve.szZRASysAdr, 8) +
           " AND byLogType = " + std::to_string(curve.byLogType) + " AND wLogNo = " + std::to_string(curve.wLogNo) +
           " AND szZRCSysAdr = " + zrsql::QuoteField(curve.szZRCSysAdr, 8) +
           " AND iBlockType = " + std::to_string(curve.iBlockType) +
           " AND iBlockNo = " + std::to_string(curve.iBlockNo) + " AND iParNo = " + std::to_string(curve.iParNo) +
           " AND byRecType = 1";
}

}  // namespace

short CMySQLZRLOG::ReadCurveRows(const char* table, const ZRLOG_KEY0& curve, const std::string& more,
                                 std::vector<ZRLOG>& rows) {
    return WithZrlogClass(table, [&](CMySQLZRLOG& t) { return t.ReadCurve(table, curve, more, rows); });
}

short CMySQLZRLOG::ReadCurveStarts(const char* table, const std::vector<ZRLOG_KEY0>& curves,
                                   const std::vector<std::string>& more, std::vector<std::vector<int64_t>>& starts) {
    return WithZrlogClass(table, [&](CMySQLZRLOG& t) { return t.ReadStarts(table, curves, more, starts); });
}

short CMySQLZRLOG::ReadStarts(const char* table, const std::vector<ZRLOG_KEY0>& curves,
                              const std::vector<std::string>& more, std::vector<std::vector<int64_t>>& starts) {
    // Each curve needs its own entry in more, which may be empty.
    if (curves.empty() || more.size() != curves.size()) return 1;
    const std::string name = TableOfGet(table, 0, &curves[0], false);
    if (name.empty()) return 1;
    std::string sql;
    for (size_t i = 0; i < curves.size(); ++i) {
        // All curves are read through one table name, so a list that leads to different split
        // tables is turned down.
        if (TableOfGet(table, 0, &curves[i], false) != name) return 1;
        if (i) sql += " UNION ALL ";
        // The position of the curve is selected as a constant, so each row says where it belongs
        // whatever order the union returns. A row (1, 500) adds 500 to the second list. The
        // parentheses let each part have its own ORDER BY or LIMIT.
        sql += "(SELECT " + std::to_string(i) + ", lStartTime FROM " + Q(name) + CurveWhere(curves[i]) + more[i] + ")";
    }
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (ExecuteSelect(table, sql.c_str(), 0) != 0) return 1;
    // Collected apart from the caller's vector, so starts is unchanged after a failure.
    std::vector<std::vector<int64_t>> got(curves.size());
    while (DbRow row = FetchNextRow(0)) {
        int64_t values[2] = {};
        for (int c = 0; c < 2; ++c) {
            // An unexpected column count or a null value ends the read. The result is freed first,
            // so it does not stay open under key 0.
            if (CurrentColumnCount(*this) != 2 || !row[c]) {
                FreeResult(0);
                return 1;
            }
            DecodeField(NumCol("", 0, Kind::Int64), row[c], GetRowLengths()[c], reinterpret_cast<uint8_t*>(&values[c]));
        }
        // The index is checked before it is used to address the list.
        if (values[0] < 0 || static_cast<size_t>(values[0]) >= got.size()) continue;
        got[static_cast<size_t>(values[0])].push_back(values[1]);
    }
    FreeResult(0);
    starts = std::move(got);
    return 0;
}

short CMySQLZRLOG::ReadCurve(const char* table, const ZRLOG_KEY0& curve, const std::string& more,
                             std::vector<ZRLOG>& rows) {
    const std::string name = TableOfGet(table, 0, &curve, false);
    if (name.empty()) return 1;
    const std::string sql = kCurveSelect + Q(name) + CurveWhere(curve) + more;
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    if (ExecuteSelect(table, sql.c_str(), 0) != 0) return 1;
    // The curve's own fields are not selected, as the condition already fixes them. They are set
    // once here, and each row starts as a copy of this record.
    ZRLOG r{};
    // The texts as a read gives them: up to their NUL, zero-filled.
    std::memcpy(r.szZRASysAdr, curve.szZRASysAdr, strnlen(curve.szZRASysAdr, sizeof r.szZRASysAdr - 1));
    r.byLogType = curve.byLogType;
    r.wLogNo = curve.wLogNo;
    // At most 7 of the 8 bytes are copied, so the last one stays zero and ends the text.
    std::memcpy(r.szZRCSysAdr, curve.szZRCSysAdr, strnlen(curve.szZRCSysAdr, sizeof r.szZRCSysAdr - 1));
    r.iBlockType = curve.iBlockType;
    r.iBlockNo = curve.iBlockNo;
    r.iParNo = curve.iParNo;
    // Rows are added behind those already in the vector. On a failure it is cut back to this size,
    // and the caller's earlier rows remain.
    const size_t before = rows.size();
    rows.reserve(before + GetRowCount(0));
    while (DbRow row = FetchNextRow(0)) {
        // Three leading and four sample columns make seven; with another count the positions could
        // not be trusted.
        if (CurrentColumnCount(*this) != std::size(kCurveColumns) + std::size(kCurveDataColumns)) {
            rows.resize(before);
            FreeResult(0);
            return 1;
        }
        const unsigned long* lengths = GetRowLengths();
        ZRLOG& out = rows.emplace_back(r);
        auto* record = reinterpret_cast<uint8_t*>(&out);
        size_t i = 0;
        // Row type and start time have to be decoded first, since VariantOf reads them from the
        // record just below.
        for (const Column& c : kCurveColumns) {
            DecodeField(c, row[i], row[i] ? lengths[i] : 0, record + c.offset);
            ++i;
        }
        // As a full read does: the sample columns only for a data row.
        if (VariantOf(record) != Groups({kData})) continue;
        for (const Column& c : kCurveDataColumns) {
            const unsigned long len = row[i] ? lengths[i] : 0;
            // A hook gets the start of the record and adds the column's offset itself, while
            // DecodeField is given the address of the field.
            if (c.kind == Kind::Custom)
                c.hooks->decode(c, row[i], len, record);
            else
                DecodeField(c, row[i], len, record + c.offset);
            ++i;
        }
    }
    FreeResult(0);
    return 0;
}

// Returns 1 when the statement failed and 9 when it gave no row.
short CMySQLZRLOG::GetFrom(const char* table, short keyNo, void* key, void* record, short recordLen,
                           const std::string& sql) {
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    if (!row) return 9;
    return Finish(row, keyNo, key, record, recordLen);
}

short CMySQLZRLOG::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode != -1) m_ownCursorMode = mode;
    // Mode 2 runs no statement; it goes on in the result that an earlier read opened for this key
    // number.
    if (mode == 2) {
        DbRow row = FetchNextRow(keyNo);
        return row ? Finish(row, keyNo, key, record, recordLen) : 9;
    }
    // Only the whole-table reads go without a key.
    if (!key && mode != 0) return -1;
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // No comparator: the statement could not be read by the server.
    if (!*cmp && mode != 0) return 9;
    const std::string name = TableOfGet(table, keyNo, key, true);
    // An empty name means the key's address leads to no split table, which is reported like a
    // missing row.
    if (name.empty()) return 9;

    std::string sql;
    if (mode == 3) {
        sql = NeighbourSelect(kLayout, Q(name).c_str(), keyNo, key, op);
    } else {
        sql = "SELECT * FROM " + Q(name) + " ";
        // A whole-table read ignores the comparator and gets no condition, though a key that was
        // passed may still have chosen the table.
        if (mode != 0 && kLayout.KeyOf(keyNo)) {
            sql += "where " + KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp);
        }
    }
    sql += OrderByKey(kLayout, keyNo, LogDirection(op, cmp));
    // Only the nearest row is wanted from a neighbour read, so the order above decides which one
    // that is.
    if (mode == 3) sql += " LIMIT 1 ";
    return GetFrom(table, keyNo, key, record, recordLen, sql);
}

short CMySQLZRLOG::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    if (mode == 0) return Get(table, keyNo, nullptr, record, recordLen, op);
    // The reads that need a key have none here.
    if (mode == 1 || mode == 3) return -1;
    // An operation without a mode of its own also takes the next row, but leaves the remembered
    // mode alone.
    if (mode != -1) m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    CopyLog(row, record, recordLen);
    return 0;
}

short CMySQLZRLOG::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                         DbExRequest* request) {
    if (!request) return 1;
    // With false, a start time in the key does not lead from ZRLOG to the split table; only a name
    // with "_XXX" does.
    const std::string name = TableOfGet(table, keyNo, key, false);
    if (name.empty()) return 9;
    // The mode is set in the caller's own request and keeps this value after the call.
    request->iSqlMode = 1;
    // The caller's tail (its WHERE, ORDER BY and LIMIT) is run as given.
    const std::string sql = "SELECT * FROM " + Q(name) + " " + SqlTail(request);
    return GetFrom(table, keyNo, key, record, recordLen, sql);
}

short CMySQLZRLOG::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    request->iSqlMode = 1;
    // The table name is used as given, with no look at split tables. The tail is the only
    // condition, so it must bring its own WHERE: a DELETE without one removes every row.
    const std::string sql = "DELETE FROM " + Q(table) + " " + SqlTail(request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQLZRLOG::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}
