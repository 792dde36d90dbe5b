// The second-generation log definitions: per unit and log a head row with
// the names, unit type, intervals, collection time and started flag, and a
// row of point data per logged point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZR2LOGDF_StmDat {  // unit head (byRecType 0)
    uint16_t wLogDid;
    int32_t lTimeToCollect;  // 0 = not scheduled
    char16_t szSiteName[33];
    char16_t szDeviceName[17];
    char16_t szLogGrpName[33];
    char szZRCId[14];
    int16_t iUSType;
    int32_t lLogInterval;
    uint16_t wLogPeriod;
    int32_t lDiskPeriod;
    int32_t bFoodSafety;
    uint8_t fReserved : 7;
    uint8_t fStarted : 1;
    int32_t lCheckSum;
};

struct ZR2LOGDF {
    uint8_t byRecType;  // 0 unit head, any other value a point row
    uint32_t uVirAddr;
    uint16_t wSMDid;
    uint16_t wLogGrp;
    uint16_t wLogProb;
    uint16_t wGrpCid;
    uint16_t wCid;
    uint16_t wVid;
    uint8_t byLogType;
    int32_t UniqueId;
    union {
        ZR2LOGDF_StmDat u_StmDat;
        uint8_t byTBD[60];  // point row
    };
    uint8_t byReserved[27];
};

struct ZR2LOGDF_KEY0 {
    uint32_t uVirAddr;
    uint8_t byLogType;
    uint16_t wLogGrp;
    uint16_t wLogProb;
    uint8_t byRecType;
};

struct ZR2LOGDF_KEY1 {
    uint32_t uVirAddr;
    uint16_t wLogGrp;
    uint16_t wLogProb;
    uint8_t byRecType;
};

struct ZR2LOGDF_KEY2 {
    uint32_t uVirAddr;
    uint8_t byRecType;
};
#pragma pack(pop)

static_assert(sizeof(ZR2LOGDF) == 256);
static_assert(offsetof(ZR2LOGDF, wSMDid) == 5);
static_assert(offsetof(ZR2LOGDF, wGrpCid) == 11);
static_assert(offsetof(ZR2LOGDF, byLogType) == 17);
static_assert(offsetof(ZR2LOGDF, UniqueId) == 18);
static_assert(offsetof(ZR2LOGDF, u_StmDat.wLogDid) == 22);
static_assert(offsetof(ZR2LOGDF, u_StmDat.lTimeToCollect) == 24);
static_assert(offsetof(ZR2LOGDF, u_StmDat.szSiteName) == 28);
static_assert(offsetof(ZR2LOGDF, u_StmDat.szDeviceName) == 94);
static_assert(offsetof(ZR2LOGDF, u_StmDat.szLogGrpName) == 128);
static_assert(offsetof(ZR2LOGDF, u_StmDat.szZRCId) == 194);
static_assert(offsetof(ZR2LOGDF, u_StmDat.iUSType) == 208);
static_assert(offsetof(ZR2LOGDF, u_StmDat.lLogInterval) == 210);
static_assert(offsetof(ZR2LOGDF, u_StmDat.wLogPeriod) == 214);
static_assert(offsetof(ZR2LOGDF, u_StmDat.lDiskPeriod) == 216);
static_assert(offsetof(ZR2LOGDF, u_StmDat.bFoodSafety) == 220);
static_assert(offsetof(ZR2LOGDF, u_StmDat.lCheckSum) == 225);
static_assert(offsetof(ZR2LOGDF, byReserved) == 229);
static_assert(sizeof(ZR2LOGDF_KEY0) == 10);
static_assert(sizeof(ZR2LOGDF_KEY1) == 9);
static_assert(sizeof(ZR2LOGDF_KEY2) == 5);

class CMySQLZR2LOGDF : public CMySQLTableClass<CMySQLZR2LOGDF> {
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

    // The class's own cursor mode: 0 new SELECT (5, 9, 12, 13), 1 the same
    // (55, 59, 61, 62), 2 next kept row (6, 7), 3 neighbour row (8, 10, 58,
    // 60), -1 any other code.
    static int CursorModeOf(int op);
    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    int32_t m_ownCursorMode = -1;
};
