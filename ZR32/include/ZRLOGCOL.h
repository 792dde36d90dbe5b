// The collection state of the first-generation gateways: one row per gateway.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ZRLOGCOL {
    char szZRASysAdr[8];  // key 0, second part of key 1
    uint8_t lTimeToCollect[680];  // the collection times, kept as bytes
    int32_t lNextTimeToCollect;   // first part of key 1; 0 = none
    uint8_t fColRetryCnt : 7;
    uint8_t fAlarmReported : 1;
    int32_t lCheckTime;
    uint8_t byReserved[20];
};
struct ZRLOGCOL_KEY1 {  // 12 bytes
    int32_t lNextTimeToCollect;
    char szZRASysAdr[8];
};
#pragma pack(pop)

static_assert(sizeof(ZRLOGCOL) == 717);
static_assert(offsetof(ZRLOGCOL, lNextTimeToCollect) == 688);
static_assert(offsetof(ZRLOGCOL, lCheckTime) == 693);
static_assert(offsetof(ZRLOGCOL, byReserved) == 697);
static_assert(sizeof(ZRLOGCOL_KEY1) == 12);

// Table ZRLOGCOL: own cursor mode, neighbour reads, no-row status 9.
class CMySQLZRLOGCOL : public CMySQLTableClass<CMySQLZRLOGCOL> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    short Finish(DbRow row, short keyNo, void* key, void* record, short recordLen);

    int32_t m_ownCursorMode = -1;
};
