// The system alarms: events of the suite itself, such as communication faults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct SYSTALAR {
    char dtAOpsTid[20];       // DateTimeText: time of the event; key 0
    char szEventNo[3];        // number of the event text, two digits
    char szEventTxt[133];
    char szEventTypeTxt[21];
    char szReserved[23];
};
#pragma pack(pop)
static_assert(sizeof(SYSTALAR) == 200);
static_assert(offsetof(SYSTALAR, szEventNo) == 20);
static_assert(offsetof(SYSTALAR, szEventTxt) == 23);
static_assert(offsetof(SYSTALAR, szEventTypeTxt) == 156);
static_assert(offsetof(SYSTALAR, szReserved) == 177);

class CMySQLSYSTALAR : public CMySQLTableClass<CMySQLSYSTALAR> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    static const zrtab::Layout& RowLayout();
};
