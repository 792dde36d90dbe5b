#include "PRINTQUE.h"

#include <cstdlib>
#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLPRINTQUE);

namespace {

constexpr Column kColumns[] = {
    DateTimeCol("AnfordTid", 0),
    NumCol("AnfordType", 20, Kind::Int16),
    NumCol("PrinterDest", 22, Kind::Int16),
    TextCol("u_PrintFile_DokumNavn", 24, 40),
    TextCol("u_PrintFile_RappFil", 64, 171),
    NumCol("u_ARappData_iARappType", 24, Kind::Int16),
    NumCol("u_ARappData_byData0", 26, Kind::UInt8),
    NumCol("u_ARappData_byData1", 27, Kind::UInt8),
    DateTimeCol("u_ARappData_dtTidStemp", 28),
    TextCol("u_ARappData_BrugInit", 48, 25),
    NumCol("u_ARappData_u_struct_US_byAlarmStat", 73, Kind::UInt8),
    TextCol("u_ARappData_u_struct_US_szIdCodeZRC", 74, 17, kBackQuotes),
    TextCol("u_ARappData_u_struct_US_szIdCodeZRA", 91, 17, kBackQuotes),
    TextCol("u_ARappData_u_struct_US_szAlarmTxt", 108, 31, kBackQuotes),
    TextCol("u_ARappData_u_struct_US_szUserTxt", 139, 31),
    TextCol("u_ARappData_u_struct_sys_SYSLOGTP", 73, 3),
    TextCol("u_ARappData_u_struct_sys_SYSLOGTPTX", 76, 21),
    TextCol("u_ARappData_u_struct_sys_SYSLOGTX", 97, 133),
    NumCol("u_ARappData_uVirAddr", 230, Kind::UInt32),
    NumCol("byDeviceType", 234, Kind::UInt8),
    TextCol("Fill", 235, 31),
};
constexpr unsigned kColumnCount = std::size(kColumns);
static_assert(kColumnCount == 21);
constexpr Key kKeys[] = {{{0}, 1}};
const Layout kLayout{kColumns, sizeof(PRINTQUE), kKeys};

// Which columns a request fills, by the parts of its union (a bit per column).
constexpr uint32_t Bits(std::initializer_list<int> columns) {
    uint32_t m = 0;
    for (int c : columns) m |= 1u << c;
    return m;
}
constexpr uint32_t kHead = Bits({0, 1, 2});
constexpr uint32_t kFill = Bits({20});
constexpr uint32_t kFile = Bits({3, 4});
constexpr uint32_t kReport = Bits({5, 6, 7, 8, 9, 18, 19});
constexpr uint32_t kUnitAlarm = Bits({10, 11, 12, 13, 14});
constexpr uint32_t kSystemAlarm = Bits({15, 16, 17});

bool IsUnitAlarm(int reportType) { return reportType == 203 || reportType == 205; }
bool IsSystemAlarm(int reportType) { return reportType == 204 || reportType == 208; }

// The columns a request of this type carries; 0 for a request of no known kind.
uint32_t RequestColumns(int type, int reportType) {
    if (type == 0) return kHead | kFile | kFill;
    if (type != 1) return 0;
    if (IsUnitAlarm(reportType)) return kHead | kReport | kUnitAlarm | kFill;
    if (IsSystemAlarm(reportType)) return kHead | kReport | kSystemAlarm | kFill;
    return 0;
}

int IntOf(const char* text) { return text ? std::atoi(text) : 0; }

// A kept row into the record: the union members of its request type.
void CopyRequest(CMySQLDataBase& db, DbRow row, void* record) {
    if (!record) return;
    const int type = IntOf(row[1]);
    uint32_t columns = kHead | kFill;
    if (type == 0) columns |= kFile;
    if (type == 1) {
        const int reportType = IntOf(row[5]);
        columns |= kReport | (IsUnitAlarm(reportType) ? kUnitAlarm : 0) | (IsSystemAlarm(reportType) ? kSystemAlarm : 0);
    }
    for (unsigned i = 0; i < kColumnCount; ++i) {
        if (columns & (1u << i)) CopyColumns(db, std::span(&kColumns[i], 1), i, row, record);
    }
}

// Comparing the columns of the kept row selects the very request read.
uint32_t DeleteColumns(int type, int reportType) {
    if (type == 0) return kHead | kFile;
    if (type != 1) return kHead;
    return kHead | Bits({5, 8, 9, 18, 19}) | kFill | (IsUnitAlarm(reportType) ? kUnitAlarm : 0) |
           (IsSystemAlarm(reportType) ? kSystemAlarm : 0);
}

std::string RowCondition(CMySQLDataBase& db, DbRow row, uint32_t columns) {
    const unsigned count = db.GetCurrentResult() ? db.GetCurrentResult()->column_count() : 0;
    std::string cond;
    Key part{};
    auto flush = [&] {
        if (!part.count) return;
        if (!cond.empty()) cond += " AND ";
        cond += RowKeyCondition(kLayout, &part, row, db.GetRowLengths(), count, "AND");
        part = Key{};
    };
    for (unsigned i = 0; i < kColumnCount; ++i) {
        if (!(columns & (1u << i))) continue;
        part.columns[part.count++] = static_cast<uint8_t>(i);
        if (part.count == std::size(part.columns)) flush();
    }
    flush();
    return cond;
}

std::string Name(const char* table) { return table ? table : "PRINTQUE"; }

constexpr OrderRule kOrder{"ASC", "ASC", "DESC", "DESC", nullptr};

// Requests of the same time, and a read without a sort, come in the order
// they were queued.
std::string Order(int op) {
    char cmp[3] = "";
    CMySQLDataBase::DbComparatorForOp(cmp, op);
    const char* dir = kOrder.Direction(cmp);
    if (!dir) return " ORDER BY QueueSeq";
    return std::string(" ORDER BY AnfordTid ") + dir + ", QueueSeq " + dir;
}

}  // namespace

const Layout& CMySQLPRINTQUE::RowLayout() { return kLayout; }

short CMySQLPRINTQUE::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    DbRow row = nullptr;
    if (!SelectFirstByKey(*this, table, "SELECT * FROM " + Name(table) + " ", kLayout, keyNo, key, op, Order(op),
                          row)) {
        return 1;
    }
    if (!row) return 9;
    if (recordLen > 0) CopyRequest(*this, row, record);
    return 0;
}

// The queue is served first in, first out, whatever the DbOp: the first call
// reads it afresh, the next ones go on in the rows read.
short CMySQLPRINTQUE::RelGet(const char* table, short keyNo, void* record, short recordLen, short) {
    if (!m_queueRead) {
        m_queueRead = 1;
        short st = Get(table, 0, nullptr, record, recordLen, 5);
        if (st != 0) m_queueRead = 0;
        return st;
    }
    DbRow row = FetchNextRow(keyNo);
    if (!row) {
        m_queueRead = 0;
        return 9;
    }
    if (recordLen > 0) CopyRequest(*this, row, record);
    return 0;
}

short CMySQLPRINTQUE::Insert(const char* table, void* record) {
    if (!record) return 1;
    auto* r = static_cast<PRINTQUE*>(record);
    const int reportType = r->report.u_ARappData_iARappType;
    const uint32_t columns = RequestColumns(r->AnfordType, reportType);
    if (!columns) return 1;  // neither a file nor a report of a known kind
    if (r->AnfordType == 1 && IsUnitAlarm(reportType)) {
        // Stored rows keep back-quotes for the apostrophes of these texts, and so does the caller's record.
        for (auto [text, width] : {std::pair{r->report.us.u_ARappData_u_struct_US_szIdCodeZRC, size_t{17}},
                                   std::pair{r->report.us.u_ARappData_u_struct_US_szIdCodeZRA, size_t{17}},
                                   std::pair{r->report.us.u_ARappData_u_struct_US_szAlarmTxt, size_t{31}}}) {
            for (size_t i = 0; i < width && text[i]; ++i) {
                if (text[i] == '\'') text[i] = '`';
            }
        }
    }
    std::string names, values;
    for (unsigned i = 0; i < kColumnCount; ++i) {
        if (i) {
            names += ',';
            values += ',';
        }
        names += kColumns[i].name;
        values += (columns & (1u << i)) ? ColumnLiteral(kColumns[i], r) : EmptyLiteral(kColumns[i]);
    }
    // The queue's own sequence number follows the columns and is set by the server.
    std::string sql = "INSERT INTO " + Name(table) + " (" + names + ") VALUES (" + values + ")";
    return static_cast<short>(ExecuteInsert(table, sql.c_str()));
}

short CMySQLPRINTQUE::Delete(const char* table, short keyNo, short) {
    DbRow row = FetchFirstRow(keyNo);
    if (!row) return 1;
    const int type = IntOf(row[1]);
    std::string sql = "DELETE FROM " + Name(table) + " WHERE " +
                      RowCondition(*this, row, DeleteColumns(type, IntOf(row[5])));
    if (type == 1) sql += " LIMIT 1";
    ZRTrace("\n Query is %s\n", sql.c_str());
    short st = static_cast<short>(ExecuteDelete(table, sql.c_str()));
    // The next relative get reads the queue afresh.
    if (st == 0) m_queueRead = 0;
    return st;
}

short CMySQLPRINTQUE::CopyFrom(const char* sourceTable, const char* targetTable) {
    return RestoreFromBackup(*this, sourceTable, targetTable);
}
