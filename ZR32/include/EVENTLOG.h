// The event journal: one row per event, read newest first from a given time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct EVENTLOG {
    uint8_t byEventType;  // a type of EVENTTYP
    char dtTidStemp[20];  // DateTimeText; key 0
    char szEventTxt[301];
    char szBrugInit[9];  // the user's initials
    uint8_t byReserved[9];
};
#pragma pack(pop)

static_assert(sizeof(EVENTLOG) == 340);
static_assert(offsetof(EVENTLOG, dtTidStemp) == 1);
static_assert(offsetof(EVENTLOG, szEventTxt) == 21);
static_assert(offsetof(EVENTLOG, szBrugInit) == 322);
static_assert(offsetof(EVENTLOG, byReserved) == 331);

// Table EVENTLOG: every get reads the events at or before the key's time,
// newest first, whatever the DbOp; no row and no further row answer 1.
class CMySQLEVENTLOG : public CMySQLTableClass<CMySQLEVENTLOG> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();

private:
    void CopyEvent(DbRow row, void* record, short recordLen);
};
