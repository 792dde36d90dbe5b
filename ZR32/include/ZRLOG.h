// The first-generation log samples: head rows and parameter lines in ZRLOG,
// data rows of 100 samples in one split table ZRLOG_<network> per gateway
// network (which keeps copies of that network's heads and parameter lines),
// and the work tables of the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRLOG_LOGSTMDAT {  // head row: byRecType 0, lStartTime 0
    char szZRAIdCode[17];
    char szZRCIdCode[17];
    char szLogName[21];
};
struct ZRLOG_PARSTMDAT {  // parameter line: byRecType 1, lStartTime 0
    uint8_t byParType;
    char szParText[32];
    char szParDefText[32];
};
struct ZRLOG_LOGDAT {  // data row: byRecType 1, lStartTime above 0
    uint8_t byMaxIdxUsed;
    uint16_t wLogInterval;  // seconds, or minutes for a food-safety log
    float flDataTab[100];
    uint8_t fFoodSafety : 1;
    uint8_t fReserved : 7;
    uint8_t byReserved_0;
    uint8_t byReserved_1;
};
struct ZRLOG {
    uint8_t byRecType;
    char szZRASysAdr[8];  // nnn:nnn; the network names the split table
    uint16_t wLogNo;
    char szZRCSysAdr[8];
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    uint8_t byLogType;
    int32_t lStartTime;
    int32_t lDelTime;
    union {
        ZRLOG_LOGSTMDAT u_LogStmDat;
        ZRLOG_PARSTMDAT u_ParStmDat;
        ZRLOG_LOGDAT u_LogDat;
    };
};

// Key 0 (30 bytes).
struct ZRLOG_KEY0 {
    char szZRASysAdr[8];
    uint8_t byLogType;
    uint16_t wLogNo;
    char szZRCSysAdr[8];
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    int32_t lStartTime;
    uint8_t byRecType;
};
// Key 1 (18 bytes).
struct ZRLOG_KEY1 {
    char szZRAIdCode[17];
    uint8_t byRecType;
};
// Key 2 (9 bytes).
struct ZRLOG_KEY2 {
    char szZRASysAdr[8];
    uint8_t byRecType;
};
#pragma pack(pop)

static_assert(sizeof(ZRLOG_LOGDAT) == 406);
static_assert(sizeof(ZRLOG) == 440);
static_assert(offsetof(ZRLOG, wLogNo) == 9);
static_assert(offsetof(ZRLOG, szZRCSysAdr) == 11);
static_assert(offsetof(ZRLOG, iBlockType) == 19);
static_assert(offsetof(ZRLOG, byLogType) == 25);
static_assert(offsetof(ZRLOG, lStartTime) == 26);
static_assert(offsetof(ZRLOG, lDelTime) == 30);
static_assert(offsetof(ZRLOG, u_LogStmDat.szZRCIdCode) == 51);
static_assert(offsetof(ZRLOG, u_LogStmDat.szLogName) == 68);
static_assert(offsetof(ZRLOG, u_ParStmDat.szParText) == 35);
static_assert(offsetof(ZRLOG, u_ParStmDat.szParDefText) == 67);
static_assert(offsetof(ZRLOG, u_LogDat.wLogInterval) == 35);
static_assert(offsetof(ZRLOG, u_LogDat.flDataTab) == 37);
static_assert(offsetof(ZRLOG, u_LogDat.byReserved_0) == 438);
static_assert(sizeof(ZRLOG_KEY0) == 30);
static_assert(offsetof(ZRLOG_KEY0, lStartTime) == 25);
static_assert(sizeof(ZRLOG_KEY1) == 18);
static_assert(sizeof(ZRLOG_KEY2) == 9);

// Tables ZRLOG, ZRLOG_<nnn>, ZRZRALOG, ZRLOGXP, ZRBUFLOG, ZRTMPLOG: its own
// cursor mode, neighbour reads, no-row status 9.
class CMySQLZRLOG : public CMySQLTableClass<CMySQLZRLOG> {
public:
    short CopyFrom(const char* sourceTable, const char* targetTable) override;
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();
    // The key of DATABASE.INI [TableInfo] that lists the split tables.
    static constexpr const char* kTableListKey = "ZrlogTableExist";
    // The split table of a gateway address ("ZRLOG_" and its first three
    // characters); empty when those are not letters, digits or '_'.
    static std::string SplitTableOf(const char* address);
    // The where text of one log's rows: gateway address, log number and log type.
    static std::string LogRowsWhere(const char* gateway, uint16_t logNo, int logType);
    // Deletes the rows of a where text from a table through the record
    // interface; no rows to delete is no error. The status otherwise.
    static short DeleteRowsWhere(const char* table, const std::string& tail);
    // The data rows of one curve, for a caller that walks their samples: the
    // rows of `table` (a name with "_XXX" stands for the split table of the
    // curve's address) with row type 1 and the address, log type, log
    // number, controller, block type, block number and parameter of `curve`,
    // and `more` after those conditions (the caller's start-time conditions,
    // ORDER BY and LIMIT). Only the columns the samples need are read: row
    // type, start and delete time and, for a row that starts above 0, the
    // samples used, the interval, the food-safety flag and the samples. Each
    // row is appended to `rows` as a record with the curve's key fields and
    // every other field 0. 0: read (none found is no error); 1: not read
    // here (another server mode, a table of another class, no server, a
    // statement the server rejects), so the caller reads them through the
    // record interface.
    static short ReadCurveRows(const char* table, const ZRLOG_KEY0& curve, const std::string& more,
                               std::vector<ZRLOG>& rows);
    // The start times of several curves' data rows in one read, from the
    // key alone: for curve i the rows that more[i] picks after the curve's
    // conditions, as ReadCurveRows reads them; starts[i] gets them in the
    // order read (an ORDER BY holds with a LIMIT only, each part being one
    // of a UNION). The curves' rows lie in one table. 0 and 1 as there.
    static short ReadCurveStarts(const char* table, const std::vector<ZRLOG_KEY0>& curves,
                                 const std::vector<std::string>& more, std::vector<std::vector<int64_t>>& starts);

private:
    short ReadCurve(const char* table, const ZRLOG_KEY0& curve, const std::string& more, std::vector<ZRLOG>& rows);
    short ReadStarts(const char* table, const std::vector<ZRLOG_KEY0>& curves, const std::vector<std::string>& more,
                     std::vector<std::vector<int64_t>>& starts);
    short GetFrom(const char* table, short keyNo, void* key, void* record, short recordLen, const std::string& sql);
    void CopyLog(DbRow row, void* record, short recordLen);
    short Finish(DbRow row, short keyNo, void* key, void* record, short recordLen);
    short CreateSplitTable(const char* table, const std::string& split);

    int32_t m_ownCursorMode = -1;
};
