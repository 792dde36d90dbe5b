// The collection queue of the second-generation log collector: per unit the
// next collection time, a retry count, an alarm flag and a check time, and
// in the side table ZR2LOGCL_lTimeToCollect the next collection time of
// each of the unit's 500 log groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "MySQLDataBase.h"
#include "RowCodec.h"

constexpr int kZR2LogGroups = 500;

#pragma pack(push, 1)
struct ZR2LOGCL {
    uint32_t uVirAddr;  // key 0
    uint16_t wSMDid;
    int32_t lTimeToCollect[kZR2LogGroups];  // per log group; kept in the side table
    int32_t lNextTimeToCollect;             // 0 = not queued; key 1
    uint8_t fColRetryCnt : 7;
    uint8_t fAlarmReported : 1;
    int32_t lCheckTime;
    int32_t UniqueId;
    uint8_t byReserved[16];
};

struct ZR2LOGCL_KEY1 {
    int32_t lNextTimeToCollect;
    uint32_t uVirAddr;
};
#pragma pack(pop)

static_assert(sizeof(ZR2LOGCL) == 2035);
static_assert(offsetof(ZR2LOGCL, wSMDid) == 4);
static_assert(offsetof(ZR2LOGCL, lTimeToCollect) == 6);
static_assert(offsetof(ZR2LOGCL, lNextTimeToCollect) == 2006);
static_assert(offsetof(ZR2LOGCL, lCheckTime) == 2011);
static_assert(offsetof(ZR2LOGCL, UniqueId) == 2015);
static_assert(offsetof(ZR2LOGCL, byReserved) == 2019);
static_assert(sizeof(ZR2LOGCL_KEY1) == 8);

class CMySQLZR2LOGCL : public CMySQLTableClass<CMySQLZR2LOGCL> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();
    // "(u, 0, t0),(u, 1, t1),..." of a record's 500 group times.
    static std::string GroupTuples(const ZR2LOGCL& record);

private:
    short Finish(short keyNo, DbRow row, void* key, void* record, short recordLen);
    short CopyRow(DbRow row, void* record, short recordLen);
    short InsertRow(const char* table, const void* record);
    short InsertGroups(const char* table, const ZR2LOGCL& record);
    short UpdateGroups(const char* table, const ZR2LOGCL* record);

    int32_t m_ownCursorMode = -1;
};
