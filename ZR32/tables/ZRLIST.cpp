/*
 * Stores a log list as one row in a main table and thirteen entry rows in a side table, numbered
 * by loop_index. A read copies the main row into the record first, then uses the name and mode
 * found there to select the side rows. The mode byte decides whether an entry starts with an
 * address text or a 32-bit number. RelGet steps through the result that an earlier read opened,
 * while the side rows come through a separate child select. Insert writes the main row first;
 * Update and Delete handle the side rows first and return the main statement's result.
 */
#include "ZRLIST.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRLOGLST);

namespace {

std::string AutoPrintLiteral(const Column& c, const uint8_t* record) {
    // The record arrives as plain bytes, so the value is copied out and no alignment is assumed.
    int32_t v;
    std::memcpy(&v, record + c.offset, 4);
    return std::to_string(v);
}
// Only the low 8 bits of the column come back.
void AutoPrintDecode(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    uint8_t low = 0;
    DecodeField(NumCol(c.name, 0, Kind::UInt8), text, len, &low);
    // Widening first means all four bytes of the field are written, so nothing old stays in the
    // upper three.
    const int32_t v = low;
    std::memcpy(record + c.offset, &v, 4);
}
const ColumnHooks kAutoPrint{&AutoPrintLiteral, &AutoPrintDecode};
// The main table's seventh column: written as 0, never read.
std::string Zero(const Column&, const uint8_t*) { return "0"; }
// The column still needs an encoder, because rows are inserted by position and a gap would shift
// bAutoPrint into the wrong column.
const ColumnHooks kUnused{&Zero, nullptr};

// The mode word at offset 17 covers the same two bytes as byMode and byDbIdx at 17 and 18. On a
// little-endian machine byMode 2 with byDbIdx 1 reads as the word 258.
constexpr Column kColumns[] = {
    TextCol("szLogLstName", 0, 17),
    NumCol("u_iMode", 17, Kind::Int16),
    NumCol("u_dbMode_byMode", 17, Kind::UInt8),
    NumCol("u_dbMode_byDbIdx", 18, Kind::UInt8),
    TextCol("szLogLstTitle", 19, 31),
    NumCol("byCnt", 50, Kind::UInt8),
    CustomCol("lReserved", 0, 0, &kUnused),
    CustomCol("bAutoPrint", 428, 4, &kAutoPrint),
};
// Key 0: name, mode word and its two bytes; key 1: name and the two bytes.
constexpr Key kKeys[] = {{{0, 1, 2, 3}, 4}, {{0, 2, 3}, 3}};
const Layout kLayout{kColumns, sizeof(ZRLIST), kKeys};

// The columns of one entry in the side table, at their offsets in the entry.
constexpr Column kEntryAddress = TextCol("u_szZRASysAdr", 0, 8);
// The number lies over the first four bytes of the address text, so an entry can hold just one of
// the two.
constexpr Column kEntryVirAddr = NumCol("u_uVirAddr", 0, Kind::UInt32);
constexpr Column kEntryRest[] = {
    NumCol("byLogType", 8, Kind::UInt8),   NumCol("wLogNo", 9, Kind::UInt16),   TextCol("szZRCSysAdr", 11, 8),
    NumCol("iBlockType", 19, Kind::Int16), NumCol("iBlockNo", 21, Kind::Int16), NumCol("iParNo", 23, Kind::Int16),
    NumCol("flOffset", 25, Kind::Float),
};
// Column numbers of the side table.
enum { kSideAddress = 5, kSideVirAddr = 6, kSideRest = 7 };

// For a mode other than 2, 3 or 4, neither form of address is read or updated, and Insert refuses
// the list.
bool ByAddress(uint8_t mode) { return mode == 2; }
bool ByVirtualAddress(uint8_t mode) { return mode == 3 || mode == 4; }

std::string Str(const Column& c, const void* p) { return Literal(c, p); }

// The mode of a list as it is compared: the two bytes when the list has
// entries, the mode word when it has none.
std::string ModeCondition(const ZRLIST& r) {
    if (r.byCnt > 0) {
        return "u_dbMode_byMode = " + std::to_string(r.u_dbMode.byMode) +
               " AND u_dbMode_byDbIdx = " + std::to_string(r.u_dbMode.byDbIdx);
    }
    return "u_iMode = " + std::to_string(r.u_iMode);
}

// Main and side table both carry the name and the mode columns, so one condition serves for
// either.
std::string ListCondition(const ZRLIST& r) {
    return "szLogLstName = " + Str(kColumns[0], r.szLogLstName) + " AND " + ModeCondition(r);
}

const char* Direction(const char* cmp) {
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) return "DESC";
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) return "ASC";
    // Equality and an empty comparator end here, and Get then adds no ORDER BY.
    return nullptr;
}

// A null column counts as length 0. Without a length array the text is measured up to its NUL,
// which would be too short for binary data.
unsigned long LengthOf(DbRow row, const unsigned long* lengths, unsigned i) {
    return row[i] ? (lengths ? lengths[i] : std::strlen(row[i])) : 0;
}

}  // namespace

const Layout& CMySQLZRLOGLST::RowLayout() { return kLayout; }

void CMySQLZRLOGLST::CopyList(DbRow row, ZRLIST* record, short recordLen) {
    CopyRow(*this, kLayout, row, record, recordLen);
}

void CMySQLZRLOGLST::CopyListKey(DbRow row, void* key) {
    const unsigned long* len = GetRowLengths();
    auto* k = static_cast<uint8_t*>(key);
    // The first four columns are the same in a whole row and in a key-only row, so both kinds can
    // be passed in. The key buffer needs room for 19 bytes: 17 for the name and 2 for the mode.
    for (int i = 0; i < 4; ++i) DecodeField(kColumns[i], row[i], LengthOf(row, len, i), k + kColumns[i].offset);
}

// Fills at most count entries from the side rows and reports through read how many were filled.
// False means that the select itself failed.
bool CMySQLZRLOGLST::ReadEntries(const char* table, const std::string& sql, ZRLIST* r, int count, bool skipEmptyZrc,
                                 int* read) {
    if (ExecuteChildSelect(table, sql.c_str()) != 0) return false;
    int n = 0;
    // The mode comes from the record, so the main row must have been copied into it before this
    // call.
    const uint8_t mode = r->u_dbMode.byMode;
    while (DbRow row = FetchChildRow()) {
        if (n >= count) continue;  // read the rest, so the side result ends
        auto* e = reinterpret_cast<uint8_t*>(&r->entries[n]);
        // Side rows hold texts and numbers only: their lengths are their NULs.
        const unsigned long* len = nullptr;
        if (ByAddress(mode)) DecodeField(kEntryAddress, row[kSideAddress], LengthOf(row, len, kSideAddress), e);
        if (ByVirtualAddress(mode)) DecodeField(kEntryVirAddr, row[kSideVirAddr], LengthOf(row, len, kSideVirAddr), e);
        for (unsigned i = 0; i < std::size(kEntryRest); ++i) {
            const Column& c = kEntryRest[i];
            const unsigned col = kSideRest + i;
            // With skipEmptyZrc set, an empty controller address leaves the bytes already in the
            // entry untouched.
            if (skipEmptyZrc && c.kind == Kind::Text && LengthOf(row, len, col) == 0) continue;
            DecodeField(c, row[col], LengthOf(row, len, col), e + c.offset);
        }
        // Slots are filled in the order the rows arrive and loop_index is not looked at, so the
        // ORDER BY of the caller decides which entry lands where.
        ++n;
    }
    if (read) *read = n;
    return true;
}

short CMySQLZRLOGLST::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    const bool keyed = key && kLayout.KeyOf(keyNo);
    std::string sql;
    // A zero length asks for the key alone, which only operations 58 and 59 can do.
    if (recordLen != 0) {
        sql = "SELECT * FROM zrlist_zrloglst ";
    } else if (op == 58 || op == 59) {
        if (!key) return 1;  // the key alone, and no buffer for it
        // Operation 58 runs no statement of its own; it takes the next row of the result that is
        // already open for this key number.
        if (op == 58) {
            DbRow row = FetchNextRow(keyNo);
            if (!row) return 9;
            if (keyNo == 0 || keyNo == 1) CopyListKey(row, key);
            return 0;
        }
        sql = "SELECT szLogLstName , u_iMode ,u_dbMode_byMode, u_dbMode_byDbIdx FROM zrlist_zrloglst ";
    } else {
        return 9;  // no statement reads a list without a record or a key
    }
    if (keyed) {
        if (!*cmp) return 9;  // no comparator: no condition the server could read
        // The key buffer holds the name and the mode word where the record holds them.
        sql += "where " + KeyCondition(kLayout, keyNo, From::Record, key, cmp);
    }
    if (const char* dir = Direction(cmp)) sql += OrderByKey(kLayout, keyNo, dir);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    if (!row) return 9;
    if (recordLen == 0) {
        CopyListKey(row, key);
        return 0;
    }
    // A row was found, so a call without a usable record still returns 0 and can serve to test
    // whether a list exists.
    if (!record || recordLen < 0) return 0;
    auto* r = static_cast<ZRLIST*>(record);
    CopyList(row, r, recordLen);
    // A shorter buffer gets only the part of the main row that fits. This must come before the
    // entries are cleared, as that would write past its end.
    if (recordLen < static_cast<short>(sizeof(ZRLIST))) return 0;
    // There may be fewer side rows than slots, and the unused slots should read as zero.
    std::memset(r->entries, 0, sizeof r->entries);
    std::string side = "SELECT * FROM zrlist_zrloglst_paradr ";
    if (keyNo == 0 || keyNo == 1) side += "where " + ListCondition(*r);
    side += " ORDER BY loop_index";
    // The entries array has 13 slots, so a stored count of 20 still reads 13.
    if (!ReadEntries(table, side, r, std::min<int>(r->byCnt, 13), false)) return 1;
    return 0;
}

short CMySQLZRLOGLST::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = SetCursorMode(op);
    // These modes start a new result, with no key and so no condition. Everything else takes the
    // next row.
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    if (!row) return 9;
    if (!record || recordLen == 0) return 0;
    auto* r = static_cast<ZRLIST*>(record);
    CopyList(row, r, recordLen);
    if (recordLen < static_cast<short>(sizeof(ZRLIST))) return 0;
    std::string side = "SELECT * FROM zrlist_zrloglst_paradr ";
    if (keyNo == 0 || keyNo == 1) side += "where " + ListCondition(*r);
    side += " ORDER BY loop_index";
    // Up to 13 side rows are taken here, whatever byCnt says.
    ReadEntries(table, side, r, 13, false);
    return 0;
}

short CMySQLZRLOGLST::GetEx(const char* table, short keyNo, void*, void* record, short recordLen, short,
                            DbExRequest* request) {
    // Only a request that brings its own SQL tail is served.
    if (!request || request->iSqlMode != 1) return 9;
    // The caller's tail is run as given.
    const std::string sql = "SELECT * FROM " + QuoteIdentifier((std::string(table) + "_ZRLOGLST").c_str()) + " " +
                            SqlTail(request);
    ZRTrace("\n Select Query is %s\n", sql.c_str());
    const int rc = ExecuteSelect(table, sql.c_str(), keyNo);
    // A statement the server refused is treated like an empty result and ends in 9; other errors
    // go back to the caller unchanged.
    if (rc != 0 && !RefusedStatement(*this, rc)) return static_cast<short>(rc);
    DbRow row = rc == 0 ? FetchNextRow(keyNo) : nullptr;
    if (!row || recordLen < 1 || !record) return 9;
    auto* r = static_cast<ZRLIST*>(record);
    CopyList(row, r, recordLen);
    if (recordLen < static_cast<short>(sizeof(ZRLIST))) return 0;
    // Both table names are built from the caller's: "ZRLIST" leads to ZRLIST_ZRLOGLST and
    // ZRLIST_ZRLOGLST_PARADR.
    std::string side = "SELECT * FROM " +
                       QuoteIdentifier((std::string(table) + "_ZRLOGLST_PARADR").c_str()) +
                       " where " + ListCondition(*r);
    // With mode word 2, rows without an address are left out and the rest is sorted by address,
    // log and parameter number. The slots then no longer follow loop_index.
    side += r->u_iMode == 2 ? " AND  u_szZRASysAdr != '' order by u_szZRASysAdr asc, wLogNo asc, iParNo asc"
                            : " ORDER BY loop_index";
    const int count = std::min<int>(r->byCnt, 13);
    int read = 0;
    // Fewer entries than the list announces give 9, although the record has been written by then.
    // Its content counts only when the result is 0.
    if (!ReadEntries(table, side, r, count, true, &read) || read < count) return 9;
    return 0;
}

short CMySQLZRLOGLST::Insert(const char* table, void* record) {
    if (!record) return 1;
    const auto* r = static_cast<const ZRLIST*>(record);
    const uint8_t mode = r->u_dbMode.byMode;
    // Entries address gateways (mode 2) or units (3, 4); a list of another
    // mode could not store its entries, so nothing of it is stored.
    if (!ByAddress(mode) && !ByVirtualAddress(mode)) return 1;
    // The mode is repeated in every side row, which is what lets ListCondition find the entries
    // again.
    const std::string modeValues = std::to_string(r->u_iMode) + "," + std::to_string(r->u_dbMode.byMode) + "," +
                                   std::to_string(r->u_dbMode.byDbIdx) + ",";
    bool failed = false;
    {
        const std::string sql = "INSERT INTO ZRLIST_zrloglst VALUES (" + ValueList(kLayout, r) + ")";
        failed = ExecuteInsert(table, sql.c_str()) != 0;
    }
    // All thirteen slots get a row, even those beyond byCnt. Update depends on this, since it only
    // changes existing rows by their loop_index.
    for (int i = 0; i < 13; ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(&r->entries[i]);
        std::string sql = "INSERT INTO ZRLIST_zrloglst_PARADR VALUES (" + Str(kColumns[0], r->szLogLstName) + "," +
                          std::to_string(i) + "," + modeValues;
        // The address form that is not used gets a constant, so the later columns keep their
        // place: mode 2 writes the text and 0, modes 3 and 4 write '' and the number.
        sql += ByAddress(mode) ? Str(kEntryAddress, e) + ",0," : "''," + Str(kEntryVirAddr, e) + ",";
        for (unsigned c = 0; c < std::size(kEntryRest); ++c) {
            if (c) sql += ',';
            sql += Str(kEntryRest[c], e + kEntryRest[c].offset);
        }
        sql += ")";
        // A failure does not stop the loop. The rows that could be written stay, and the call
        // returns 1.
        if (ExecuteInsert(table, sql.c_str()) != 0) failed = true;
    }
    return failed ? 1 : 0;
}

short CMySQLZRLOGLST::Update(const char* table, short keyNo, void* record) {
    if (!record) return 1;
    // Only key 0 has a condition; any other would rewrite every list.
    if (keyNo != 0) return 1;
    const auto* r = static_cast<const ZRLIST*>(record);
    const uint8_t mode = r->u_dbMode.byMode;
    const std::string name = Str(kColumns[0], r->szLogLstName);
    // A zero mode word means both bytes are zero too, as they share the storage; in that case the
    // bytes are compared instead of the word.
    const std::string sideMode = r->u_iMode != 0 ? " AND u_iMode = " + std::to_string(r->u_iMode)
                                                 : " AND u_dbMode_byMode = " + std::to_string(r->u_dbMode.byMode) +
                                                       " AND u_dbMode_byDbIdx = " + std::to_string(r->u_dbMode.byDbIdx);
    for (int i = 0; i < 13; ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(&r->entries[i]);
        std::string set;
        if (ByAddress(mode)) set = "u_szZRASysAdr = " + Str(kEntryAddress, e);
        if (ByVirtualAddress(mode)) set = "u_uVirAddr = " + Str(kEntryVirAddr, e);
        for (const Column& c : kEntryRest) {
            // Without an address form the list starts with byLogType, so the comma depends on
            // whether something is already there.
            if (!set.empty()) set += ", ";
            set += std::string(c.name) + " = " + Str(c, e + c.offset);
        }
        const std::string sql = "UPDATE zrlist_zrloglst_paradr SET " + set + " where szLogLstName = " + name +
                                " AND loop_index = " + std::to_string(i) + sideMode;
        ExecuteUpdate(table, sql.c_str());
    }
    // The main row comes last, and its result is the one returned.
    const std::string sql = "UPDATE zrlist_zrloglst SET " + SetList(kLayout, r) + " where " + ListCondition(*r);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLZRLOGLST::Delete(const char* table, short keyNo, short) {
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    // The condition is built from the fetched row, with key 0 whatever key number was asked for.
    // Name and mode columns exist in both tables, so the same text deletes from each.
    const std::string cond =
        RowKeyCondition(kLayout, &kKeys[0], row, GetRowLengths(), CurrentColumnCount(*this), "AND");
    // An empty condition would leave a DELETE that matches nothing in particular, so the call ends
    // before either table is touched.
    if (cond.empty()) return 1;
    const std::string side = "DELETE FROM zrlist_zrloglst_paradr WHERE " + cond;
    ExecuteDelete(table, side.c_str());
    const std::string main = "DELETE FROM zrlist_zrloglst WHERE " + cond;
    return static_cast<short>(ExecuteDelete(table, main.c_str()));
}
