#include "ZRCDES.h"

#include <cstring>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "TableParts.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLZRCDES);

namespace {

// The value columns of each slot, in table order: bVal, iVal, flVal, tVal, wVal, lVal, dwVal.
enum Form { kB, kI, kFl, kT, kW, kL, kDw, kNoForm };

Form FormOfType(uint8_t type) {
    switch (type) {
    case 248: return kB;
    case 0: case 249: return kI;
    case 250: case 253: return kFl;
    case 251: return kT;
    case 252: return kW;
    case 246: return kL;
    case 247: return kDw;
    default: return kNoForm;
    }
}

constexpr size_t kTypeOffset = offsetof(ZRCDES, byParType);

Form RecordForm(const uint8_t* record) { return FormOfType(record[kTypeOffset]); }

// The field of a form at a slot, as the codec reads and writes it.
Column FormField(Form f, uint16_t offset) {
    switch (f) {
    case kW: return NumCol("", offset, Kind::UInt16);
    case kL: return NumCol("", offset, Kind::Int32);
    case kDw: return NumCol("", offset, Kind::UInt32);
    case kFl: return NumCol("", offset, Kind::Float);
    default: return NumCol("", offset, Kind::Int16);
    }
}

std::string FormLiteral(Form f, const uint8_t* slot) {
    if (f == kFl) {
        float v;
        std::memcpy(&v, slot, sizeof v);
        return FloatText(v);
    }
    return Literal(FormField(f, 0), slot);
}

// A value column that carries the value only when the row is of its type.
template <Form F>
std::string EncodeTyped(const Column& c, const uint8_t* record) {
    return RecordForm(record) == F ? FormLiteral(F, record + c.offset) : std::string("0");
}
// A value column written from the slot's bytes read in its own form, whatever the type.
template <Form F>
std::string EncodeEveryForm(const Column& c, const uint8_t* record) {
    return FormLiteral(F, record + c.offset);
}
template <Form F>
void DecodeTyped(const Column& c, const char* text, unsigned long len, uint8_t* record) {
    if (RecordForm(record) != F) return;
    DecodeField(FormField(F, 0), text, len, record + c.offset);
}

template <Form F>
constexpr ColumnHooks kTyped{&EncodeTyped<F>, &DecodeTyped<F>};
template <Form F>
constexpr ColumnHooks kEveryForm{&EncodeEveryForm<F>, &DecodeTyped<F>};

#define ZRCDES_VALUE_COLUMNS(prefix, offset, hooks)                                                    \
    CustomCol(prefix "_bVal", offset, 4, &hooks<kB>), CustomCol(prefix "_iVal", offset, 4, &hooks<kI>), \
        CustomCol(prefix "_flVal", offset, 4, &hooks<kFl>), CustomCol(prefix "_tVal", offset, 4, &hooks<kT>), \
        CustomCol(prefix "_wVal", offset, 4, &hooks<kW>), CustomCol(prefix "_lVal", offset, 4, &hooks<kL>),   \
        CustomCol(prefix "_dwVal", offset, 4, &hooks<kDw>)

constexpr int kFirstValueColumn = 6;
constexpr int kValueColumns = 21;
constexpr int kReserved1Column = 41;

const Column kColumns[] = {
    TextCol("szDesId", 0, 14),
    NumCol("iBlockType", 14, Kind::Int16),
    NumCol("iBlockNo", 16, Kind::Int16),
    NumCol("iParNo", 18, Kind::Int16),
    NumCol("iGrp", 20, Kind::Int16),
    NumCol("byParType", 22, Kind::UInt8),
    ZRCDES_VALUE_COLUMNS("Data", 23, kTyped),
    ZRCDES_VALUE_COLUMNS("Min", 27, kTyped),
    ZRCDES_VALUE_COLUMNS("Max", 31, kTyped),
    BitsCol("fAtt", 35, 0, 2),
    BitsCol("fDec", 35, 2, 2),
    BitsCol("fEEprom", 35, 4, 1),
    BitsCol("fReserved", 35, 5, 3),
    NumCol("iUSType", 36, Kind::Int16),
    TextCol("szParText", 38, 32),
    TextCol("szParDefText", 70, 32),
    TextCol("szGrpText", 102, 32),
    TextCol("szGrpDefText", 134, 32),
    TextCol("szZRCId", 166, 14),
    NumCol("iGrpAut", 180, Kind::Int16),
    BitsCol("fAPrio", 182, 0, 2),
    BitsCol("fCustom1", 182, 2, 1),
    BitsCol("fCustom2", 182, 3, 1),
    BitsCol("fReserved1", 182, 4, 4),
    NumCol("byReserved_0", 183, Kind::UInt8),
    NumCol("byReserved_1", 184, Kind::UInt8),
    NumCol("byReserved_2", 185, Kind::UInt8),
};
static_assert(sizeof kColumns / sizeof kColumns[0] == 45);

// The value columns written from every form (the work table's update).
const Column kEveryFormColumns[] = {
    ZRCDES_VALUE_COLUMNS("Data", 23, kEveryForm),
    ZRCDES_VALUE_COLUMNS("Min", 27, kEveryForm),
    ZRCDES_VALUE_COLUMNS("Max", 31, kEveryForm),
};
#undef ZRCDES_VALUE_COLUMNS

const Layout kLayout{kColumns, sizeof(ZRCDES), {}};

// Key buffers: the description id, then the key's numbers at their widths.
const Column kKey0[] = {TextCol("szDesId", 0, 14), NumCol("iGrp", 14, Kind::Int16)};
const Column kKey1[] = {TextCol("szDesId", 0, 14), NumCol("iBlockType", 14, Kind::Int16),
                        NumCol("iBlockNo", 16, Kind::Int16), NumCol("iParNo", 18, Kind::Int16),
                        NumCol("iGrp", 20, Kind::Int16)};
// The flag byte of key 2 lies as at offset 182 of the record.
const Column kKey2[] = {TextCol("szDesId", 0, 14), BitsCol("fAPrio", 14, 0, 2), BitsCol("fCustom1", 14, 2, 1),
                        BitsCol("fCustom2", 14, 3, 1), BitsCol("fReserved1", 14, 4, 4)};
// The record's columns of each key (for conditions from a record).
constexpr uint8_t kKey0Columns[] = {0, 4};
constexpr uint8_t kKey1Columns[] = {0, 1, 2, 3, 4};
constexpr uint8_t kKey2Columns[] = {0, 38, 39, 40, 41};

KeyParts PartsOf(int keyNo) {
    switch (keyNo) {
    case 0: return kKey0;
    case 1: return kKey1;
    case 2: return kKey2;
    default: return {};
    }
}

std::span<const uint8_t> ColumnsOf(int keyNo) {
    switch (keyNo) {
    case 0: return kKey0Columns;
    case 1: return kKey1Columns;
    case 2: return kKey2Columns;
    default: return {};
    }
}

// Key 0 with the group 32767 reads every group: its parts are joined with OR.
const char* Joiner(int keyNo, const void* key) {
    if (keyNo != 0 || !key) return "AND";
    int16_t grp;
    std::memcpy(&grp, static_cast<const uint8_t*>(key) + 14, sizeof grp);
    return grp == 32767 ? "OR" : "AND";
}

std::string Condition(int keyNo, const void* key, const char* cmp, const char* joiner) {
    KeyParts parts = PartsOf(keyNo);
    if (parts.empty() || !key) return std::string();
    return "where " + PartsCondition(parts, key, cmp, joiner);
}

std::string OrderBy(int keyNo) {
    KeyParts parts = PartsOf(keyNo);
    std::string out;
    for (const Column& c : parts) {
        out += out.empty() ? " ORDER BY " : ", ";
        out += c.name;
        out += " ASC";
    }
    return out;
}

std::string Head(const char* table) { return std::string("SELECT * FROM ") + table + " "; }

// Copies the row taken last: the record when one is given with a length,
// then the key. Answers the status of the read.
short Deliver(CMySQLDataBase& db, DbRow row, int keyNo, void* key, void* record, short recordLen) {
    short status = 1;
    if (record && recordLen > 0) {
        CopyRow(db, kLayout, row, record, recordLen);
        status = 0;
    }
    if (!key) return status;
    KeyParts parts = PartsOf(keyNo);
    if (parts.empty()) return 1;
    RowView v(db, row);
    if (keyNo == 2) static_cast<uint8_t*>(key)[14] = 0;  // the flag byte is built anew
    for (const Column& p : parts) DecodeInto(p, v, ColumnIndex(kLayout, p.name), key);
    return 0;
}

// A SET list of every column but fReserved1, the value columns chosen by `value`.
std::string SetList(const void* record, bool everyForm) {
    const auto* r = static_cast<const uint8_t*>(record);
    const Form form = RecordForm(r);
    std::string out;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        if (i == kReserved1Column) continue;
        const Column* c = &kColumns[i];
        const bool isValue = i >= kFirstValueColumn && i < kFirstValueColumn + kValueColumns;
        if (isValue && everyForm) {
            c = &kEveryFormColumns[i - kFirstValueColumn];
        } else if (isValue && (i - kFirstValueColumn) % 7 != form) {
            continue;  // only the columns of the row's type
        }
        if (!out.empty()) out += ", ";
        out += c->name;
        out += " = ";
        out += ColumnLiteral(*c, r);
    }
    return out;
}

}  // namespace

// ======== the description rows ========

namespace zrdes {

const Layout& RowLayout() { return kLayout; }

int CursorMode(int op) {
    switch (op) {
    case 5: case 9: return 4;
    case 6: case 7: case 56: return 2;
    case 8: case 10: case 58: case 60: return 3;
    case 12: case 13: case 62: return 0;
    case 55: case 59: case 61: return 1;
    default: return -1;
    }
}

short Get(CMySQLDataBase& db, int32_t& mode, const char* table, short keyNo, void* key, void* record,
          short recordLen, short op) {
    mode = CursorMode(op);
    DbRow row = nullptr;
    if (mode == 2) {
        row = db.FetchNextRow(keyNo);
    } else {
        char cmp[3] = "";
        CMySQLDataBase::DbComparatorForOp(cmp, op);
        std::string sql;
        if (mode == 3) {
            const bool upward = op == 8 || op == 58;
            sql = "Select * from (" + Head(table) + Condition(keyNo, key, upward ? ">=" : "<=", Joiner(keyNo, key)) +
                  ") AS QUERY " + Condition(keyNo, key, cmp, "OR");
        } else {
            sql = Head(table);
            if (mode != 0) sql += Condition(keyNo, key, cmp, Joiner(keyNo, key));
        }
        if (*cmp && std::strcmp(cmp, "=") != 0) sql += OrderBy(keyNo);
        if (mode == 3) sql += " LIMIT 1 ";
        if (!RunSelect(db, table, sql, keyNo)) return 1;
        row = db.FetchNextRow(keyNo);
    }
    if (!row) return 9;
    return Deliver(db, row, keyNo, key, record, recordLen);
}

short RelGet(CMySQLDataBase& db, int32_t& mode, const char* table, short keyNo, void* record, short recordLen,
             short op) {
    const int m = CursorMode(op);
    if (m == 0 || m == 1) return Get(db, mode, table, keyNo, nullptr, record, recordLen, op);
    mode = m;
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    if (recordLen != 0) CopyRow(db, kLayout, row, record, recordLen);
    return 0;
}

short GetEx(CMySQLDataBase& db, const char* table, short keyNo, void* key, void* record, short recordLen,
            DbExRequest* request) {
    std::string sql = Head(table);
    // The caller's tail is run as given.
    if (request && request->iSqlMode != 0) sql += Tail(*request);
    if (!RunSelect(db, table, sql, keyNo)) return 1;
    DbRow row = db.FetchNextRow(keyNo);
    if (!row) return 9;
    return Deliver(db, row, keyNo, key, record, recordLen);
}

short Insert(CMySQLDataBase& db, const char* table, const void* record) {
    if (!record) return 1;
    if (RecordForm(static_cast<const uint8_t*>(record)) == kNoForm) {
        // A value type the table has no columns for cannot be stored.
        ZRTrace("\n\n Insert Query Failed %s\n\n", "(unknown value type)");
        return zrsql::kErrorCode;
    }
    std::string sql = std::string("INSERT INTO ") + table + " VALUES (" + ValueList(kLayout, record) + ")";
    return static_cast<short>(db.ExecuteInsert(table, sql.c_str()));
}

short Update(CMySQLDataBase& db, const char* table, short keyNo, const void* record, bool everyForm) {
    if (!record) return 1;
    // Without a condition the statement would rewrite every row.
    if (ColumnsOf(keyNo).empty()) return 1;
    std::string sql = std::string("UPDATE ") + table + " SET " + SetList(record, everyForm) + " WHERE " +
                      RecordEquals(kLayout, ColumnsOf(keyNo), record);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(db.ExecuteUpdate(table, sql.c_str()));
}

short Delete(CMySQLDataBase& db, const char* table, short keyNo) {
    if (ColumnsOf(keyNo).empty()) return 1;
    DbRow row = db.FetchFirstRow(keyNo);
    if (!row) return 1;
    const std::string cond = RowCondition(kLayout, ColumnsOf(keyNo), RowView(db, row));
    if (cond.empty()) return 1;
    std::string sql = std::string("DELETE FROM ") + table + " WHERE " + cond;
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(db.ExecuteDelete(table, sql.c_str()));
}

}  // namespace zrdes

// ======== CMySQLZRCDES ========

short CMySQLZRCDES::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}

short CMySQLZRCDES::Update(const char* table, short keyNo, void* record) {
    return zrdes::Update(*this, table, keyNo, record, false);
}

short CMySQLZRCDES::InsertEx(const char* table, void*, DbExRequest* request) {
    // The tail is a whole statement of the caller's, of any kind, run as given.
    if (!request || request->iSqlMode == 0) return 1;
    const std::string sql = Tail(*request);
    return ExecuteInsert(table, sql.c_str()) == 0 ? 0 : 1;
}

short CMySQLZRCDES::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request) return 1;
    const std::string sql = std::string("DELETE FROM ") + table + " " + Tail(*request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    const short rc = static_cast<short>(ExecuteDelete(table, sql.c_str()));
    request->iSqlMode = 1;
    return rc;
}
