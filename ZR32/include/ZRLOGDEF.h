// The first-generation log definitions (ZRLOGDEF, and ZRA61LOG for the ZRA61
// gateways): one head row per log and one row per logged parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRLOGDEF_STMDAT {  // head row: byRecType 0
    char szZRCSysAdr[8];
    int32_t lTimeToCollect;  // 0 while the log is not collected
    char szZRAIdCode[17];
    char szLogName[21];
    char szZRCId[14];
    int16_t iUSType;
    uint16_t wLogInterval;
    int32_t lZRALogPeriod;
    int32_t lDiskPeriod;
    int32_t bFoodSafety;
    uint8_t fDummy : 1;
    uint8_t fStarted : 1;
    uint8_t fReserved : 6;
};
struct ZRLOGDEF_PARDAT {  // parameter row: byRecType not 0
    int16_t iParType;
    uint8_t unused[79];
};
struct ZRLOGDEF {
    uint8_t byRecType;
    char szZRASysAdr[8];
    uint16_t wLogNo;
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    uint8_t byLogType;
    union {
        ZRLOGDEF_STMDAT u_StmDat;
        ZRLOGDEF_PARDAT u_ParDat;
    };
    uint8_t byReserved1;
    uint8_t byReserved2;
    uint8_t byReserved3;
};

struct ZRLOGDEF_KEY0 {  // 18 bytes
    char szZRASysAdr[8];
    uint8_t byLogType;
    uint16_t wLogNo;
    int16_t iBlockType;
    int16_t iBlockNo;
    int16_t iParNo;
    uint8_t byRecType;
};
struct ZRLOGDEF_KEY3 {  // 6 bytes
    uint8_t byLogType;
    int32_t lTimeToCollect;
    uint8_t byRecType;
};
#pragma pack(pop)

static_assert(sizeof(ZRLOGDEF_STMDAT) == 81);
static_assert(sizeof(ZRLOGDEF) == 102);
static_assert(offsetof(ZRLOGDEF, u_StmDat.lTimeToCollect) == 26);
static_assert(offsetof(ZRLOGDEF, u_StmDat.szZRAIdCode) == 30);
static_assert(offsetof(ZRLOGDEF, u_StmDat.szLogName) == 47);
static_assert(offsetof(ZRLOGDEF, u_StmDat.szZRCId) == 68);
static_assert(offsetof(ZRLOGDEF, u_StmDat.iUSType) == 82);
static_assert(offsetof(ZRLOGDEF, u_StmDat.lZRALogPeriod) == 86);
static_assert(offsetof(ZRLOGDEF, u_StmDat.bFoodSafety) == 94);
static_assert(offsetof(ZRLOGDEF, byReserved1) == 99);
static_assert(sizeof(ZRLOGDEF_KEY0) == 18);
static_assert(sizeof(ZRLOGDEF_KEY3) == 6);

// Tables ZRLOGDEF and ZRA61LOG: own cursor mode; "<" for DbOp 12 reads
// descending; no row answers 4 for DbOp 5 and 9 otherwise.
class CMYSQLZRLOGDEF : public CMySQLTableClass<CMYSQLZRLOGDEF> {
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
    // The class's own cursor mode of a DbOp (-1: none).
    static int CursorModeOf(int op);

private:
    short Finish(DbRow row, short keyNo, void* key, void* record, short recordLen, short op);

    int32_t m_ownCursorMode = -1;
};
