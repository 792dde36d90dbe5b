/*
 * Keeps one collection record per unit in two places: the single fields in the named table, and
 * the 500 group times as one row each in a side table. Reads fetch the main row and then fill the
 * time array from a second select. Insert writes the main row first and takes it back if the group
 * times fail, while Update passes the times through a temporary work table that is joined to the
 * side table. Delete and stepping reads use rows kept by an earlier select under the same key
 * number.
 */
#include "ZR2LOGCL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR2LOGRows.h"
#include "TableSteps.h"
#include "ZR32.h"

using namespace zrtab;
using zr2log::KeyFields;

ZR32_TABLE_CLASS(CMySQLZR2LOGCL);

namespace {

// The gap between wSMDid, which ends at offset 6, and offset 2006 is the time array: 500 values of
// 4 bytes. It has no column here, so the layout helpers do not carry it and the group methods
// below do.
constexpr Column kColumns[] = {
    NumCol("uVirAddr", 0, Kind::UInt32),
    NumCol("wSMDid", 4, Kind::UInt16),
    NumCol("lNextTimeToCollect", 2006, Kind::Int32),
    BitsCol("fColRetryCnt", 2010, 0, 7),
    BitsCol("fAlarmReported", 2010, 7, 1),
    NumCol("lCheckTime", 2011, Kind::Int32),
    NumCol("UniqueId", 2015, Kind::Int32),
    BytesCol("byReserved", 2019, 16),
};
// Key 0 uVirAddr; key 1 lNextTimeToCollect, uVirAddr (the collection queue).
constexpr Key kKeys[] = {{{0}, 1}, {{2, 0}, 2}};
const Layout kLayout{kColumns, sizeof(ZR2LOGCL), kKeys};
// The same keys as in kKeys, for the zr2log helpers; the zrtab helpers use the ones in the layout.
// Both sets must be changed together.
constexpr uint8_t kKey0[] = {0};
constexpr uint8_t kKey1[] = {2, 0};

KeyFields KeyOf(int keyNo) {
    if (keyNo == 0) return kKey0;
    if (keyNo == 1) return kKey1;
    // No fields for any other key number, so a select under it has no key to compare or sort by.
    return {};
}

// The side table keeps the 500 group times of every unit; the work table
// holds one unit's values during an update. The work table is a temporary
// table: every connection has its own, so processes that update at the same
// time never see each other's rows.
std::string SideTable(const char* table) { return std::string(table) + "_ltimetocollect"; }
std::string WorkTable(const char* table) { return std::string(table) + "_ltimetocollect_tm"; }

// The primary key of unit and group allows one time per group and unit, and it is what makes the
// ON DUPLICATE KEY clause in InsertGroups take effect.
std::string CreateSide(const char* table) {
    return "CREATE TABLE IF NOT EXISTS `" + SideTable(table) +
           "` ( `uVirAddr` bigint(20) unsigned NOT NULL, `wLogGrp` smallint(6) unsigned NOT NULL default '0', "
           "`lTimeToCollect` bigint(20) default '0', PRIMARY KEY (`uVirAddr`,`wLogGrp`), KEY `index0` "
           "(`uVirAddr`) ) ENGINE=InnoDB DEFAULT CHARSET=latin1 ";
}

// The primary key is the group alone, since the table holds one unit at a time; rows left from
// another unit would collide with the next fill. The table lasts as long as the connection, so IF
// NOT EXISTS lets later updates reuse it.
std::string CreateWork(const char* table) {
    return "CREATE TEMPORARY TABLE IF NOT EXISTS `" + WorkTable(table) +
           "` ( `uVirAddr` bigint(20) unsigned NOT NULL, `wLogGrp` smallint(6) unsigned NOT NULL default '0', "
           "`lTimeToCollect` bigint(20) default '0', PRIMARY KEY (`wLogGrp`) ) ENGINE=InnoDB DEFAULT "
           "CHARSET=latin1 ";
}

// Resets the group times of every unit of one message-type family.
constexpr const char kResetFamily2[] =
    "update zr2logcl_ltimetocollect, vnetcnf set lTimeToCollect = 0 where lTimeToCollect > 0 and vn_MsgType in "
    "(34, 35) and uVirAddr = vn_u_vna_uVirAddr";
// vnetcnf only supplies the message type of each unit; the times are changed in the side table
// alone, and only where they are above 0.
constexpr const char kResetFamily3[] =
    "update zr2logcl_ltimetocollect, vnetcnf set lTimeToCollect = 0 where lTimeToCollect > 0 and vn_MsgType in "
    "(36, 37) and uVirAddr = vn_u_vna_uVirAddr";

// A statement of 500 tuples is traced by its beginning.
void TraceStatement(const std::string& sql) { ZRTrace("\n Query is %.900s\n", sql.c_str()); }

}  // namespace

const Layout& CMySQLZR2LOGCL::RowLayout() { return kLayout; }

// For unit 305 with times 0 and 1000 in the first two groups the text begins "(305, 0, 0),(305, 1,
// 1000)". The order of the three values is that of the columns in CreateSide and CreateWork, as
// the inserts name no columns. Groups with time 0 are written too, so each unit gets its full set
// of rows.
std::string CMySQLZR2LOGCL::GroupTuples(const ZR2LOGCL& r) {
    std::string out;
    // Room for 24 characters a tuple avoids most regrowth; longer tuples still fit because the
    // string can grow.
    out.reserve(kZR2LogGroups * 24);
    const std::string addr = std::to_string(r.uVirAddr);
    char buf[48];
    for (int i = 0; i < kZR2LogGroups; ++i) {
        int32_t t;
        // Group i lies 4 * i bytes into the array; the packed record does not align it, hence the
        // bytewise copy.
        std::memcpy(&t, reinterpret_cast<const uint8_t*>(&r) + offsetof(ZR2LOGCL, lTimeToCollect) + 4 * i, 4);
        if (i) out += ',';
        out += '(';
        out += addr;
        std::snprintf(buf, sizeof buf, ", %d, %d)", i, t);
        out += buf;
    }
    return out;
}

// ---- reads ----

short CMySQLZR2LOGCL::CopyRow(DbRow row, void* record, short recordLen) {
    // Fills the single fields first, then places the group times. The second select must leave the
    // main rows alone, because Get and RelGet go on stepping through them.
    zrtab::CopyRow(*this, kLayout, row, record, recordLen);
    // The group times, each placed by its group number.
    const std::string addr = zr2log::ColumnText(*this, row, 0);
    // The address text goes into the statement below, so anything but a unit number ends the copy
    // with 1.
    if (!zr2log::IsUnitNumber(addr)) return 1;
    const std::string sql = "SELECT wLogGrp, lTimeToCollect FROM ZR2LOGCL_lTimeToCollect WHERE uVirAddr = " + addr +
                            " AND wLogGrp >= 0 ORDER BY wLogGrp";
    if (ExecuteChildSelect("ZR2LOGCL_lTimeToCollect", sql.c_str()) != 0) return 1;
    auto* out = static_cast<uint8_t*>(record);
    while (DbRow side = FetchChildRow()) {
        // A null pointer here is an SQL NULL; that group's slot in the record is not written.
        if (!side[0] || !side[1]) continue;
        const long group = std::strtol(side[0], nullptr, 10);
        const size_t at = offsetof(ZR2LOGCL, lTimeToCollect) + 4 * static_cast<size_t>(group);
        // The group must be in range and its 4 bytes must end within the caller's length. With a
        // length of 100, group 22 (bytes 94 to 97) is stored and group 23 (98 to 101) is skipped.
        if (group < 0 || group >= kZR2LogGroups || at + 4 > static_cast<size_t>(recordLen)) continue;
        const auto t = static_cast<int32_t>(std::strtod(side[1], nullptr));
        std::memcpy(out + at, &t, 4);
    }
    return 0;
}

short CMySQLZR2LOGCL::Finish(short keyNo, DbRow row, void* key, void* record, short recordLen) {
    if (!row) return DbStatusNoFurtherRow;
    short status = 0;
    // The key is filled before the record, so it is set even when a record length of 0 or less
    // makes the result 1.
    if (key) zrtab::CopyKey(*this, kLayout, keyNo, row, key);
    if (record) status = recordLen > 0 ? CopyRow(row, record, recordLen) : 1;
    return status;
}

short CMySQLZR2LOGCL::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    m_ownCursorMode = zrtab::OwnCursorMode(op);
    const int mode = m_ownCursorMode;
    DbRow row = nullptr;
    if (mode == 2) {
        row = FetchNextRow(keyNo);
    } else {
        // Both conditions of the neighbour read join their parts with AND.
        const std::string sql = zr2log::OwnModeSelect(kLayout, table, KeyOf(keyNo), key, op, "AND");
        // 1 means the select failed; a select that finds nothing goes on to Finish and gives
        // DbStatusNoFurtherRow.
        if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    }
    return Finish(keyNo, row, key, record, recordLen);
}

short CMySQLZR2LOGCL::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = zrtab::OwnCursorMode(op);
    // Modes 0, 1 and 3 run a new select with no key buffer; the rest take the next kept row.
    if (mode == 0 || mode == 1 || mode == 3) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    return recordLen > 0 ? CopyRow(row, record, recordLen) : 0;
}

short CMySQLZR2LOGCL::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short,
                            DbExRequest* request) {
    // Under keys 2 and 3 this read entry writes instead.
    if (keyNo == 2) {
        // The collector's CREATE TABLE of the queue, run as given; then the
        // side table and the record's row with its group times.
        const std::string sql = zr2log::TailOf(request);
        // Only this one status stops the sequence; with any other result the side table and the
        // record still follow.
        if (ExecuteInsert(table, sql.c_str()) == DbStatusNoFurtherRow) return DbStatusNoFurtherRow;
        ExecuteInsert(table, CreateSide(table).c_str());
        return Insert(table, record);
    }
    // Writes the main row alone, without group times.
    if (keyNo == 3) return InsertRow(table, record);
    if (!request || request->iSqlMode != 1) return DbStatusNoFurtherRow;
    // The caller's tail is run as given.
    const std::string sql = std::string("SELECT * FROM ") + table + " " + zr2log::TailOf(request);
    DbRow row = nullptr;
    if (!SelectFirstRow(*this, table, sql, keyNo, row)) return 1;
    return Finish(keyNo, row, key, record, recordLen);
}

// ---- writes ----

short CMySQLZR2LOGCL::InsertRow(const char* table, const void* record) {
    if (!record) return 1;
    return InsertRecord(*this, kLayout, table, table, record) == 0 ? 0 : 1;
}

// VALUES() refers to the time the statement tried to insert: if group 1 of unit 305 is stored with
// 900 and the record has 1000, the row ends up with 1000.
short CMySQLZR2LOGCL::InsertGroups(const char* table, const ZR2LOGCL& r) {
    // Rows left behind by a unit that was removed before are overwritten.
    const std::string sql = "INSERT INTO " + SideTable(table) + " VALUES " + GroupTuples(r) +
                            " ON DUPLICATE KEY UPDATE lTimeToCollect = VALUES(lTimeToCollect)";
    TraceStatement(sql);
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQLZR2LOGCL::Insert(const char* table, void* record) {
    // The main row goes first, so when it is refused the side table is not touched.
    if (short rc = InsertRow(table, record); rc != 0) return rc;
    const auto* r = static_cast<const ZR2LOGCL*>(record);
    short rc = InsertGroups(table, *r);
    if (rc == 0) {
        ZRTrace("ZR2LOGCL_Insert_lTimeToCollect occurred successfully");
        return 0;
    }
    // A unit without its group times is not left behind.
    const std::string undo = std::string("DELETE FROM ") + table + " WHERE uVirAddr = " + std::to_string(r->uVirAddr);
    // The result of this delete is not used; the caller gets the code of the failed group insert.
    ExecuteDelete(table, undo.c_str());
    return rc;
}

// Loads the record's times into the work table, copies them over by a join on unit and group, and
// empties the work table again. The join changes side rows that exist and adds none: (305, 1, 900)
// becomes (305, 1, 1000) when the work table holds 1000 for that group.
short CMySQLZR2LOGCL::UpdateGroups(const char* table, const ZR2LOGCL* r) {
    if (!r) return 1;
    const std::string side = SideTable(table);
    const std::string work = WorkTable(table);
    const std::string create = CreateWork(table);
    TraceStatement(create);
    short rc = static_cast<short>(ExecuteInsert(table, create.c_str()));
    if (rc != 0) return rc;
    const std::string fill = "INSERT INTO " + work + " VALUES " + GroupTuples(*r);
    TraceStatement(fill);
    rc = static_cast<short>(ExecuteInsert(table, fill.c_str()));
    // The join runs only after a complete fill; the emptying below runs in either case.
    if (rc == 0) {
        const std::string join = "UPDATE " + side + ", " + work + " SET " + side + ".lTimeToCollect = " + work +
                                 ".lTimeToCollect WHERE " + side + ".wLogGrp = " + work + ".wLogGrp AND " + side +
                                 ".uVirAddr = " + work + ".uVirAddr";
        rc = static_cast<short>(ExecuteUpdate(table, join.c_str()));
        if (rc == 0) ZRTrace("UpdateQuerry performed successfully!");
    }
    // Emptied whatever happened before, so the next update starts clean.
    const std::string empty = "DELETE FROM " + work + "  ";
    const short emptied = static_cast<short>(ExecuteDelete(table, empty.c_str()));
    if (emptied == 0) {
        ZRTrace("Delete Querry performed successfully!");
    } else {
        ZRTrace("Error in sql server connection!");
    }
    // The emptying of the work table gives the answer.
    return emptied;
}

// The group times are touched only after the main row was updated without error.
short CMySQLZR2LOGCL::Update(const char* table, short keyNo, void* record) {
    short rc = UpdateRecord(*this, kLayout, table, table, keyNo, record);
    if (rc != 0) {
        if (rc == 1) ZRTrace("Error in sql server connection!");
        return rc;
    }
    ZRTrace("InsertQuerry performed succefully!");
    rc = UpdateGroups(table, static_cast<const ZR2LOGCL*>(record));
    if (rc == 0) ZRTrace("ZR2LOGCL_Update_lTimeToCollect performed successfully!");
    return rc;
}

short CMySQLZR2LOGCL::Delete(const char* table, short keyNo, short) {
    // Removes the main row first, by the first kept row of this key; if that fails, the group
    // times stay.
    short rc = DeleteFirstKept(*this, kLayout, table, table, keyNo, kLayout.KeyOf(keyNo));
    if (rc != 0) {
        if (rc == 1) ZRTrace("Error in sql server connection!");
        return rc;
    }
    ZRTrace("Delete Querry performed succefully!");
    // The row that was deleted is still the first kept row.
    DbRow row = FetchFirstRow(keyNo);
    // uVirAddr is column 0 of the row, so the group times can be found whichever key chose the
    // row.
    const std::string addr = zr2log::ColumnText(*this, row, 0);
    if (!zr2log::IsUnitNumber(addr)) return 1;
    const std::string sql = "DELETE FROM ZR2LOGCL_ltimetocollect  where uVirAddr = " + addr + " ";
    ZRTrace("\n Query is %s\n", sql.c_str());
    rc = static_cast<short>(ExecuteDelete(table, sql.c_str()));
    if (rc == 0) ZRTrace("Delete Querry performed succefully!");
    return rc;
}

short CMySQLZR2LOGCL::UpdateEx(const char* table, short keyNo, void*, DbExRequest* request) {
    if (!request) return 1;
    // A whole statement of the caller's, run as given.
    const std::string sql = zr2log::TailOf(request);
    const short first = static_cast<short>(ExecuteUpdate(table, sql.c_str()));
    const char* reset = keyNo == 2 ? kResetFamily2 : keyNo == 3 ? kResetFamily3 : nullptr;
    // Without a reset for the key number the caller's statement alone gives the result.
    if (!reset) return first;
    // 0 when either statement went through.
    return static_cast<short>(first & static_cast<short>(ExecuteUpdate(table, reset)));
}
