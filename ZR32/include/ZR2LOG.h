// The second-generation log sample tables: ZR2LOG (head and parameter rows
// of every unit), the per-unit tables ZR2LOG_<n> (every row of unit n), the
// collector's work table ZR2LOGTM and the export read-back table ZR2LOGXP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZR2LOG_LogStmDat {  // head
    char16_t szSiteName[33];
    char16_t szDeviceName[17];
    char16_t szLogGrpName[33];
};

struct ZR2LOG_ParStmDat {  // parameter line
    uint8_t byParType;
    char16_t szParText[33];
    char16_t szParDefText[33];
};

struct ZR2LOG_LogDat {  // data row
    uint8_t byMaxIdxUsed;
    int32_t wLogInterval;  // four bytes, not two
    float flDataTab[100];
    uint8_t fReserved : 6;
    uint8_t fDST : 1;
    uint8_t fFoodSafety : 1;
    uint8_t byReserved_1;
    uint8_t byReserved_2;
    uint8_t byReserved_3;
    uint8_t byReserved_4;
};

struct ZR2LOG {
    uint8_t byRecType;  // 0 head, 1 parameter line or data row
    uint32_t uVirAddr;  // selects the per-unit table
    uint16_t wSMDid;
    uint16_t wLogGrp;
    uint16_t wLogProbe;
    uint16_t wLogDid;
    uint16_t wCid;
    uint16_t wVid;
    uint8_t byLogType;
    int32_t lStartTime;  // 0 for head and parameter lines
    int32_t lDelTime;
    int32_t UniqueId;
    union {
        ZR2LOG_LogStmDat u_LogStmDat;
        ZR2LOG_ParStmDat u_ParStmDat;
        ZR2LOG_LogDat u_LogDat;
    };
};

// Key 0 and key 3.
struct ZR2LOG_KEY0 {
    uint32_t uVirAddr;
    uint8_t byLogType;
    uint16_t wLogGrp;
    uint16_t wLogProbe;
    uint16_t wLogDid;
    int32_t lStartTime;
    uint8_t byRecType;
};

struct ZR2LOG_KEY1 {
    uint32_t uVirAddr;
    uint16_t wLogGrp;
    uint16_t wLogProbe;
    int32_t lStartTime;
    uint8_t byRecType;
};
#pragma pack(pop)

static_assert(sizeof(ZR2LOG) == 440);
static_assert(offsetof(ZR2LOG, uVirAddr) == 1);
static_assert(offsetof(ZR2LOG, wSMDid) == 5);
static_assert(offsetof(ZR2LOG, wLogGrp) == 7);
static_assert(offsetof(ZR2LOG, wLogProbe) == 9);
static_assert(offsetof(ZR2LOG, wLogDid) == 11);
static_assert(offsetof(ZR2LOG, wCid) == 13);
static_assert(offsetof(ZR2LOG, wVid) == 15);
static_assert(offsetof(ZR2LOG, byLogType) == 17);
static_assert(offsetof(ZR2LOG, lStartTime) == 18);
static_assert(offsetof(ZR2LOG, lDelTime) == 22);
static_assert(offsetof(ZR2LOG, UniqueId) == 26);
static_assert(offsetof(ZR2LOG, u_LogStmDat.szSiteName) == 30);
static_assert(offsetof(ZR2LOG, u_LogStmDat.szDeviceName) == 96);
static_assert(offsetof(ZR2LOG, u_LogStmDat.szLogGrpName) == 130);
static_assert(offsetof(ZR2LOG, u_ParStmDat.szParText) == 31);
static_assert(offsetof(ZR2LOG, u_ParStmDat.szParDefText) == 97);
static_assert(offsetof(ZR2LOG, u_LogDat.wLogInterval) == 31);
static_assert(offsetof(ZR2LOG, u_LogDat.flDataTab) == 35);
static_assert(offsetof(ZR2LOG, u_LogDat.byReserved_1) == 436);
static_assert(offsetof(ZR2LOG, u_LogDat.byReserved_4) == 439);
static_assert(sizeof(ZR2LOG_KEY0) == 16);
static_assert(offsetof(ZR2LOG_KEY0, lStartTime) == 11);
static_assert(offsetof(ZR2LOG_KEY0, byRecType) == 15);
static_assert(sizeof(ZR2LOG_KEY1) == 13);
static_assert(offsetof(ZR2LOG_KEY1, lStartTime) == 8);

// All four kinds of table, with the same columns.
class CMySQLZR2LOG : public CMySQLTableClass<CMySQLZR2LOG> {
public:
    short CopyFrom(const char* sourceTable, const char* targetTable) override;
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

    // "ZR2LOG_<n>", n in decimal without leading zeros.
    static std::string UnitTable(uint32_t uVirAddr);
    // The physical table a read goes to, from the name passed in, the key
    // number and the key buffer.
    static std::string ReadTable(const char* table, int keyNo, const void* key);

private:
    short Finish(short keyNo, DbRow row, void* key, void* record, short recordLen);
    short EnsureUnitTable(const char* table, uint32_t uVirAddr);

    int32_t m_ownCursorMode = -1;
    // The values of the row an insert writes (kept for their buffers).
    std::vector<zrsql::Param> m_rowValues;
};
