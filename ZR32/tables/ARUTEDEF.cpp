#include "ARUTEDEF.h"

#include <cstring>
#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLARUTEDEFEXTEND);

namespace {

constexpr const char kTable[] = "arutedef_extended_struct";

constexpr Column kColumns[] = {
    NumCol("iARouteType", 0, Kind::Int16),
    NumCol("towStart_day", 2, Kind::Int16),
    NumCol("towStart_hrs", 4, Kind::Int16),
    NumCol("towStart_min", 6, Kind::Int16),
    NumCol("towStop_day", 8, Kind::Int16),
    NumCol("towStop_hrs", 10, Kind::Int16),
    NumCol("towStop_min", 12, Kind::Int16),
    TextCol("szARouteName", 14, 17),
    BitsCol("fAPrio1", 31, 0, 1),
    BitsCol("fAPrio2", 31, 1, 1),
    BitsCol("fAPrio3", 31, 2, 1),
    BitsCol("fAPrio4", 31, 3, 1),
    WordBitsCol("fReserved", 31, 4, 12),
    NumCol("saPrimaryDest_byNetAdr", 33, Kind::UInt8),
    NumCol("saPrimaryDest_byBusAdr", 34, Kind::UInt8),
    NumCol("saAlternateDest_byNetAdr", 35, Kind::UInt8),
    NumCol("saAlternateDest_byBusAdr", 36, Kind::UInt8),
    NumCol("saCopyDest_byNetAdr", 37, Kind::UInt8),
    NumCol("saCopyDest_byBusAdr", 38, Kind::UInt8),
    NumCol("bLocalZRA", 39, Kind::Int16),
    NumCol("bAutoAcce", 41, Kind::Int16),
    BitsCol("fStatus0", 43, 0, 1),
    BitsCol("fStatus1", 43, 1, 1),
    BitsCol("fStatus2", 43, 2, 1),
    BitsCol("fStatus3", 43, 3, 1),
    BitsCol("fPrimaryChoice", 43, 4, 2),    // 25
    BitsCol("fAlternateChoice", 43, 6, 2),  // 26
    BitsCol("fCopyChoice", 44, 0, 2),       // 27
    BitsCol("fReserved1", 44, 2, 3),        // 28
    BitsCol("fLayoutMark", 44, 5, 3),       // 29
    NumCol("byReserved_0", 45, Kind::UInt8),
    NumCol("byReserved_1", 46, Kind::UInt8),
    NumCol("byReserved_2", 47, Kind::UInt8),
    NumCol("byReserved_3", 48, Kind::UInt8),
    NumCol("byReserved_4", 49, Kind::UInt8),
    TextCol("u_sms_zPhoneNo1", 50, 31),
    TextCol("u_sms_zPhoneNo2", 81, 31),
    TextCol("u_sms_zPhoneNo3", 112, 31),
    TextCol("u_sms_zPhoneNo4", 143, 31),
    BitsCol("u_sms_Options1", 174, 0, 1),
    BitsCol("u_sms_Options2", 174, 1, 1),
    BitsCol("u_sms_Options3", 174, 2, 1),
    BitsCol("u_sms_Options4", 174, 3, 1),
    BitsCol("u_sms_Options5", 174, 4, 1),
    WordBitsCol("u_sms_fReserved1", 174, 5, 11),
    NumCol("u_sms_byInterval", 176, Kind::UInt8),
    NumCol("u_sms_byRetries", 177, Kind::UInt8),
    NumCol("u_sms_byRetryCnt", 178, Kind::UInt8),
    TextCol("u_sms_szInfo", 179, 25),
    NumCol("sa0_uLo", 456, Kind::UInt32),
    NumCol("sa0_uHi", 460, Kind::UInt32),
    NumCol("sa1_uLo", 464, Kind::UInt32),
    NumCol("sa1_uHi", 468, Kind::UInt32),
    NumCol("sa2_uLo", 472, Kind::UInt32),
    NumCol("sa2_uHi", 476, Kind::UInt32),
    NumCol("sa3_uLo", 480, Kind::UInt32),
    NumCol("sa3_uHi", 484, Kind::UInt32),
    NumCol("sa4_uLo", 488, Kind::UInt32),
    NumCol("sa4_uHi", 492, Kind::UInt32),
    NumCol("byReserved2_0", 496, Kind::UInt8),
    NumCol("byReserved2_1", 497, Kind::UInt8),
    NumCol("byReserved2_2", 498, Kind::UInt8),
    NumCol("byReserved2_3", 499, Kind::UInt8),
    NumCol("byReserved2_4", 500, Kind::UInt8),
    NumCol("byReserved2_5", 501, Kind::UInt8),
    TextCol("u_sms_zEmailID0", 204, 63),
    TextCol("u_sms_zEmailID1", 267, 63),
    TextCol("u_sms_zEmailID2", 330, 63),
    TextCol("u_sms_zEmailID3", 393, 63),
    TextCol("szRoutingActionSC", 502, 30),
};
static_assert(std::size(kColumns) == 70);

constexpr Key kKeys[] = {{{0, 1, 2, 3}, 4}};
const Layout kLayout{kColumns, sizeof(ARUTEDEF), kKeys};

int CursorMode(int op) {
    switch (op) {
    case 5: case 12: case 13: return 0;
    case 9: case 55: case 59: return 1;
    case 6: case 7: case 8: case 58: case 60: return 2;
    default: return -1;
    }
}

// First reads the schedule in descending key order, last and at-or-above ascending.
std::string Order(const char* cmp) {
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) return OrderByKey(kLayout, kKeys[0], "DESC");
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) return OrderByKey(kLayout, kKeys[0], "ASC");
    return std::string();
}

}  // namespace

const Layout& CMySQLARUTEDEFEXTEND::RowLayout() { return kLayout; }

short CMySQLARUTEDEFEXTEND::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = m_ownCursorMode = CursorMode(op);
    DbRow row = nullptr;
    if (mode == 2) {
        row = FetchNextRow(keyNo);
        if (!row) return 9;
        if (recordLen <= 0) return 1;
    } else {
        char cmp[3] = "";
        DbComparatorForOp(cmp, op);
        std::string sql = "SELECT * FROM ARUTEDEF_EXTENDED_STRUCT ";
        if (mode != 0 && key) sql += "where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp, "AND");
        sql += Order(cmp);
        // The receiver routes by these rows: without its table the schedule
        // cannot be read, which is no schedule without rows.
        if (!SelectKept(*this, table, sql, keyNo, false, true)) return 1;
        row = FetchNextRow(keyNo);
        if (!row) return 9;
        if (recordLen <= 0) return 0;
    }
    if (record) CopyWholeRow(*this, kLayout, row, record);
    return 0;
}

short CMySQLARUTEDEFEXTEND::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = CursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    m_ownCursorMode = mode;
    return NextKept(*this, kLayout, keyNo, record, recordLen, 0);
}

short CMySQLARUTEDEFEXTEND::Insert(const char* table, void* record) {
    return InsertRecord(*this, kLayout, table, kTable, record);
}

short CMySQLARUTEDEFEXTEND::Update(const char* table, short keyNo, void* record) {
    if (!record || keyNo != 0) return 1;
    // The station choices and the layout mark stay as stored.
    std::string sql = std::string("UPDATE ") + kTable + " SET " + Assignments(kLayout, {{0, 25}, {28, 29}, {30, 70}}, record) +
                      " WHERE " + KeyCondition(kLayout, 0, From::Record, record, "=", "AND");
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLARUTEDEFEXTEND::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, kTable, keyNo, kLayout.KeyOf(keyNo));
}
