// The collection state of the first-generation gateways: one row per gateway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The collection-time slot of a gateway log: logs 1 to 169 keep entry n, log
// 170 (gateways number their logs from 1, so entry 0 is free) keeps entry 0;
// -1 for a number without a slot. The log definition, the collector and the
// automatic programs read and write the entries through these.
inline int ZrlogcolSlot(int logNo) {
    if (logNo == 170) return 0;
    return logNo >= 1 && logNo < 170 ? logNo : -1;
}
inline int32_t ZrlogcolTime(const ZRLOGCOL& row, int logNo) {
    const int slot = ZrlogcolSlot(logNo);
    int32_t t = 0;
    if (slot >= 0) std::memcpy(&t, row.lTimeToCollect + 4 * slot, 4);
    return t;
}
// False (and nothing changed) for a number without a slot.
inline bool ZrlogcolSetTime(ZRLOGCOL& row, int logNo, int32_t time) {
    const int slot = ZrlogcolSlot(logNo);
    if (slot < 0) return false;
    std::memcpy(row.lTimeToCollect + 4 * slot, &time, 4);
    return true;
}
// The smallest entry that is not 0, or 0.
inline int32_t ZrlogcolNextTime(const ZRLOGCOL& row) {
    int32_t next = 0;
    for (int slot = 0; slot < 170; ++slot) {
        int32_t t;
        std::memcpy(&t, row.lTimeToCollect + 4 * slot, 4);
        if (t != 0 && (next == 0 || t < next)) next = t;
    }
    return next;
}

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
