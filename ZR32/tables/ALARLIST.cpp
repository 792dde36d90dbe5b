#include "ALARLIST.h"

#include <cstring>
#include <string>

#include "AlarmTableSupport.h"
#include "DBMySQL.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLALARLIST);

namespace {

// The columns in table order, as Insert writes them.
constexpr Column kColumns[] = {
    NumCol("saSysAdr_byNetAdr", 0, Kind::UInt8),
    NumCol("saSysAdr_byBusAdr", 1, Kind::UInt8),
    NumCol("byBlockType", 2, Kind::UInt8),
    NumCol("byBlockNo", 3, Kind::UInt8),
    NumCol("byAlarmNo", 4, Kind::UInt8),
    NumCol("byAlarmStat", 5, Kind::UInt8),
    DateTimeCol("dtAOpsTid", 6),
    DateTimeCol("dtAModTid", 26),
    DateTimeCol("dtAKvitTid", 46),
    TextCol("szIdCodeZRC", 66, 17, kBackQuotes),
    TextCol("szIdCodeZRA", 83, 17, kBackQuotes),
    TextCol("szAlarmTxt", 100, 31, kBackQuotes),
    TextCol("szUserTxt", 131, 31),
    TextCol("BrugInit", 162, 25),
    NumCol("APrio", 187, Kind::Int16),
    NumCol("byDeviceType", 189, Kind::UInt8),
    NumCol("bAlarmSuppressed", 190, Kind::Int16),
    NumCol("uVirAddr", 192, Kind::UInt32),
    TextCol("szFill", 196, 20),
    // 19: the columns of IP system-manager alarms
    TextCol("ipAddr", 216, 41),
    NumCol("tUnique", 257, Kind::Int64),
    TextCol("CancelledBy", 297, 20),
    NumCol("ActiveState", 272, Kind::UInt8),
    NumCol("AckState", 273, Kind::UInt8),
    NumCol("ClearState", 274, Kind::UInt8),
    NumCol("ActionCode", 271, Kind::UInt8),
    NumCol("byMAC_0", 265, Kind::UInt8),
    NumCol("byMAC_1", 266, Kind::UInt8),
    NumCol("byMAC_2", 267, Kind::UInt8),
    NumCol("byMAC_3", 268, Kind::UInt8),
    NumCol("byMAC_4", 269, Kind::UInt8),
    NumCol("byMAC_5", 270, Kind::UInt8),
    TextCol("Value", 371, 20),
    TextCol("Setting", 317, 50),
    NumCol("AlarmId", 367, Kind::Int32),
};
constexpr int kFirstSystemManagerColumn = 19;
constexpr int kCancelledByColumn = 21;
constexpr int kSettingColumn = 33;
constexpr unsigned char kSystemManager = '%';

// What a read copies for every row, and what it copies on for the rows of an
// IP system manager (column CancelledBy goes to the text at 277).
constexpr std::span<const Column> kCommonRead{kColumns, kFirstSystemManagerColumn};
constexpr Column kSystemManagerRead[] = {
    kColumns[19], kColumns[20], TextCol("CancelledBy", 277, 20),
    kColumns[22], kColumns[23], kColumns[24], kColumns[25], kColumns[26], kColumns[27], kColumns[28],
    kColumns[29], kColumns[30], kColumns[31], kColumns[32], kColumns[33], kColumns[34],
};
static_assert(std::size(kSystemManagerRead) + kFirstSystemManagerColumn == std::size(kColumns));

// Key buffers and the order of each key.
constexpr Key kKeys[] = {
    {{8, 14, 6, 0, 1, 3, 4, 5}, 8},  // acknowledged, priority, occurred, net, bus, block, alarm, state
    {{14, 6, 0, 1, 3, 4, 5}, 7},     // priority, occurred, net, bus, block, alarm, state
    {{6, 8}, 2},                     // buffer: occurred, acknowledged
    {{0, 1, 3, 4, 5, 6}, 6},         // net, bus, block, alarm, state, occurred
};
constexpr Key kKey2Order = {{8, 6}, 2};  // acknowledged, then occurred
const Layout kLayout{kColumns, sizeof(ALARLIST), kKeys};

std::string Name(const char* table) { return table ? table : "ALARLIST"; }

// The WHERE condition of a key buffer, or "" for a key number without one.
// Key 2 is fixed: acknowledged rows that occurred before the key's time.
std::string Condition(int keyNo, const void* key, const char* cmp, const char* joiner) {
    if (!key) return std::string();
    std::string cond;
    if (keyNo == 2) {
        cond = std::string("dtAKvitTid != '0000-00-00 00:00:00' ") + joiner + " dtAOpsTid < " +
               Literal(kColumns[6], key);
    } else {
        cond = KeyCondition(kLayout, keyNo, From::KeyBuffer, key, cmp, joiner);
    }
    return cond.empty() ? cond : "WHERE " + cond;
}

// One direction for all columns of the key: first reads ascending, last
// descending, a search towards smaller keys gives the nearest row first.
const char* Direction(int op, const char* cmp) {
    if (op == 12 || op == 62) return "ASC";
    if (op == 13) return "DESC";
    if (std::strcmp(cmp, "<") == 0 || std::strcmp(cmp, "<=") == 0) return "DESC";
    return "ASC";
}

std::string Order(int keyNo, int op, const char* cmp) {
    if (keyNo < 0 || keyNo > 3) return std::string();
    return OrderByKey(kLayout, keyNo == 2 ? kKey2Order : kKeys[keyNo], Direction(op, cmp));
}

// Stored rows keep back-quotes for the apostrophes of the identity codes and
// the alarm text; the caller's record holds them afterwards too.
void BackQuoteTexts(ALARLIST* r) {
    for (auto [text, width] : {std::pair{r->szIdCodeZRC, sizeof r->szIdCodeZRC},
                               std::pair{r->szIdCodeZRA, sizeof r->szIdCodeZRA},
                               std::pair{r->szAlarmTxt, sizeof r->szAlarmTxt}}) {
        for (size_t i = 0; i < width && text[i]; ++i) {
            if (text[i] == '\'') text[i] = '`';
        }
    }
}

// A row into the whole record: the fields from ipAddr on only for an alarm
// of an IP system manager (the others keep what the caller's buffer held).
void CopyAlarm(CMySQLDataBase& db, DbRow row, void* record) {
    CopyColumns(db, kCommonRead, 0, row, record);
    if (static_cast<ALARLIST*>(record)->byDeviceType == kSystemManager) {
        CopyColumns(db, kSystemManagerRead, kFirstSystemManagerColumn, row, record);
    }
}

}  // namespace

const Layout& CMySQLALARLIST::RowLayout() { return kLayout; }

short CMySQLALARLIST::CopyFound(DbRow row, int keyNo, void* key, void* record, short recordLen) {
    if (record && recordLen > 0) CopyAlarm(*this, row, record);
    if (key) {
        if (!kLayout.KeyOf(keyNo)) return static_cast<short>(keyNo);
        CopyKey(*this, kLayout, keyNo, row, key);
        return 0;
    }
    return record && recordLen <= 0 ? 1 : 0;
}

short CMySQLALARLIST::FirstRow(int keyNo, void* key, void* record, short recordLen, short noRow) {
    DbRow row = FetchNextRow(keyNo);
    if (!row) return GetReadFailure() ? static_cast<short>(GetReadFailure()) : noRow;
    return CopyFound(row, keyNo, key, record, recordLen);
}

short CMySQLALARLIST::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const int mode = m_ownCursorMode = zrtab::OwnCursorMode(op);
    if (mode == 2) {
        DbRow row = FetchNextRow(keyNo);
        if (!row) return GetReadFailure() ? static_cast<short>(GetReadFailure()) : 9;
        return CopyFound(row, keyNo, key, record, recordLen);
    }
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    std::string sql;
    if (mode == 3) {
        // The nearest row beyond the key: inside the rows at or beyond it, those
        // that differ from it in any column in the direction asked.
        const char* wide = (op == 8 || op == 58) ? ">=" : "<=";
        sql = "Select * from (SELECT * FROM " + Name(table) + " " + Condition(keyNo, key, wide, "AND") +
              ") AS QUERY " + Condition(keyNo, key, cmp, "OR");
    } else {
        sql = "SELECT * FROM " + Name(table) + " ";
        if (mode != 0) sql += Condition(keyNo, key, cmp, "AND");
    }
    sql += Order(keyNo, op, cmp);
    if (mode == 3) sql += " LIMIT 1 ";
    if (!SelectKept(*this, table, sql, keyNo)) return 1;
    return FirstRow(keyNo, key, record, recordLen, op == 5 ? 4 : 9);
}

short CMySQLALARLIST::RelGet(const char* table, short keyNo, void* record, short recordLen, short op) {
    const int mode = m_ownCursorMode = zrtab::OwnCursorMode(op);
    if (mode == 0 || mode == 1) return Get(table, keyNo, nullptr, record, recordLen, op);
    DbRow row = FetchNextRow(keyNo);
    // The rows of a forward reading whose connection failed on the way.
    if (!row) return GetReadFailure() ? static_cast<short>(GetReadFailure()) : 9;
    if (record && recordLen != 0) CopyAlarm(*this, row, record);
    return 0;
}

short CMySQLALARLIST::Insert(const char* table, void* record) {
    if (!record) return 1;
    BackQuoteTexts(static_cast<ALARLIST*>(record));
    return InsertRecord(*this, kLayout, table, "ALARLIST", record);
}

short CMySQLALARLIST::Update(const char* table, short keyNo, void* record) {
    // Without a key condition the statement would rewrite every row.
    if (!record || !kLayout.KeyOf(keyNo)) return 1;
    auto* r = static_cast<ALARLIST*>(record);
    BackQuoteTexts(r);
    std::string sql = "UPDATE ALARLIST SET " + Assignments(kLayout, {{0, kCancelledByColumn}}, r) + " WHERE " +
                      KeyCondition(kLayout, keyNo, From::Record, r, "=", "AND");
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLALARLIST::Delete(const char* table, short keyNo, short) {
    return DeleteFirstKept(*this, kLayout, table, "alarlist", keyNo, kLayout.KeyOf(keyNo));
}

short CMySQLALARLIST::UpdateEx(const char* table, short, void* record, DbExRequest* request) {
    if (!request) return 9;
    if (request->iSqlMode == 2) {
        // A whole statement of the calling program, run as given.
        const std::string sql = SqlTail(*request);
        return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
    }
    if (request->iSqlMode != 1) return 9;
    if (!record) return 1;
    auto* r = static_cast<ALARLIST*>(record);
    BackQuoteTexts(r);
    // A system-manager alarm also changes its states, MAC and value; CancelledBy,
    // Setting and AlarmId are never changed here.
    std::string set = r->byDeviceType == kSystemManager
                          ? Assignments(kLayout, {{0, kCancelledByColumn}, {kCancelledByColumn + 1, kSettingColumn}}, r)
                          : Assignments(kLayout, {{0, kCancelledByColumn}}, r);
    std::string sql = "UPDATE ALARLIST SET " + set + " " + SqlTail(*request) + " LIMIT 1";
    return static_cast<short>(ExecuteUpdate(table, sql.c_str()));
}

short CMySQLALARLIST::DeleteEx(const char* table, short, short, DbExRequest* request) {
    if (!request || (request->iSqlMode != 1 && request->iSqlMode != 2)) return 1;
    std::string sql = request->iSqlMode == 1 ? "DELETE FROM " + Name(table) + " " + SqlTail(*request)
                                             : SqlTail(*request);
    ZRTrace("\n Query is %s\n", sql.c_str());
    return static_cast<short>(ExecuteDelete(table, sql.c_str()));
}

short CMySQLALARLIST::GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                            DbExRequest* request) {
    if (!request) return 1;
    auto* req = reinterpret_cast<unsigned char*>(request);
    switch (request->iSqlMode) {
    case AlarListExWhole:
    case AlarListExSelect:
    case AlarListExTail:
    case AlarListExTailForward:
    case AlarListExWholeForward: {
        const int16_t mode = request->iSqlMode;
        const bool tail = mode == AlarListExTail || mode == AlarListExTailForward;
        std::string sql = tail ? "SELECT * FROM " + Name(table) + " " + SqlTail(*request) : SqlTail(*request);
        const bool forward = mode == AlarListExTailForward || mode == AlarListExWholeForward;
        if (!SelectKept(*this, table, sql, keyNo, forward)) return 1;
        return FirstRow(keyNo, key, record, recordLen, op == 5 ? 4 : 9);
    }
    case AlarListExStatement: {
        const std::string sql = SqlTail(*request);
        ZRTrace("\n Select Query is %s\n", sql.c_str());
        return static_cast<short>(ExecuteSelect(table, sql.c_str(), keyNo));
    }
    case AlarListExBookmark: {
        // The reading position and a checked reference to the result it
        // belongs to (never the result's address).
        const int32_t offset = static_cast<int32_t>(GetRowOffset());
        const uint32_t token = GetCurrentResultToken();
        std::memcpy(req + kAlarListBookmarkOffset, &offset, 4);
        std::memcpy(req + kAlarListBookmarkResult, &token, 4);
        return 1;
    }
    case AlarListExRestore: {
        int32_t offset;
        uint32_t token;
        std::memcpy(&offset, req + kAlarListBookmarkOffset, 4);
        std::memcpy(&token, req + kAlarListBookmarkResult, 4);
        // A result that has ended or been replaced since is not touched.
        if (!SetCurrentResultToken(token)) return 9;
        SetRowOffset(static_cast<uint64_t>(static_cast<int64_t>(offset)));
        SeekRow();
        return 1;
    }
    case AlarListExHoldResults:
        SetFetchSuppression(true);
        return 1;
    case AlarListExEndResults:
        SetFetchSuppression(false);
        return 1;
    case AlarListExRelease:
        FreeResult(keyNo);
        return 0;
    case AlarListExCount: {
        std::string sql = "SELECT * FROM " + Name(table) + " " + SqlTail(*request);
        ZRTrace("\n Select Query is %s\n", sql.c_str());
        int rc = ExecuteSelect(table, sql.c_str(), keyNo);
        // The count travels as a 16-bit status: more rows than it holds answer its largest value.
        if (keyNo == kKeyTypeCountRows && GetRowCount(keyNo) > 32767) return 32767;
        return static_cast<short>(rc);
    }
    default:
        return 1;
    }
}
