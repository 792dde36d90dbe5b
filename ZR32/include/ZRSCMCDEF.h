// The working table of the schedules of one IP system manager: emptied and
// filled by the upload of the system-manager link, edited by the master
// control program and written back to the unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"

#pragma pack(push, 1)
// One entry of a schedule.
struct ZrscScheduleEntry {
    char szText1[10];
    char szText2[10];
    char szText3[20];
    int32_t lValues1[5];
    int32_t lValues2[5];
};

struct ZRSCMCDEF {
    uint8_t byMCFType;  // 0 to 6; type 5 keeps its content in aHolidays
    uint8_t byMCFNo;    // counted from 1 in upload order
    int32_t lSchCount;  // entries in use
    char szSchName[20];
    int16_t iStagger;
    int16_t iEnable;
    int32_t lSchId;
    int32_t lDefInterval;
    char szSchText[17];
    char szSchDesc[20];
    char dtDefStartTime[20];  // DateTimeText
    ZrscScheduleEntry aSchRows[12];
    uint8_t aHolidays[512];
};
#pragma pack(pop)

static_assert(sizeof(ZrscScheduleEntry) == 80);
static_assert(sizeof(ZRSCMCDEF) == 1567);
static_assert(offsetof(ZRSCMCDEF, lSchCount) == 2);
static_assert(offsetof(ZRSCMCDEF, szSchName) == 6);
static_assert(offsetof(ZRSCMCDEF, iStagger) == 26);
static_assert(offsetof(ZRSCMCDEF, iEnable) == 28);
static_assert(offsetof(ZRSCMCDEF, lSchId) == 30);
static_assert(offsetof(ZRSCMCDEF, lDefInterval) == 34);
static_assert(offsetof(ZRSCMCDEF, szSchText) == 38);
static_assert(offsetof(ZRSCMCDEF, szSchDesc) == 55);
static_assert(offsetof(ZRSCMCDEF, dtDefStartTime) == 75);
static_assert(offsetof(ZRSCMCDEF, aSchRows) == 95);
static_assert(offsetof(ZRSCMCDEF, aHolidays) == 1055);

class CMySQLMCDEFZRSC : public CMySQLTableClass<CMySQLMCDEFZRSC> {
public:
    short Insert(const char* table, void* record) override;
    // Empties the table, whatever the key number.
    short Delete(const char* table, short keyNo, short ignored) override;
    // Replaces the schedule of the record's number and type, in one transaction.
    short Update(const char* table, short keyNo, void* record) override;
    // A read fills the whole record whenever a length above 0 is passed.
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
};
