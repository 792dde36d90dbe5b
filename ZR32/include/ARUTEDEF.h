// The alarm routing schedule in its extended layout: for each time-of-week
// window of a route type, which alarms go to which destinations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ARUTEDEF_RANGE {
    uint32_t uLo;  // virtual unit addresses, both bounds included
    uint32_t uHi;
};

struct ARUTEDEF {
    int16_t iARouteType;  // 0 normal schedule, 1 holiday schedule
    int16_t towStart_day;
    int16_t towStart_hrs;
    int16_t towStart_min;
    int16_t towStop_day;
    int16_t towStop_hrs;
    int16_t towStop_min;
    char szARouteName[17];
    uint16_t fAPrio1 : 1;
    uint16_t fAPrio2 : 1;
    uint16_t fAPrio3 : 1;
    uint16_t fAPrio4 : 1;
    uint16_t fReserved : 12;
    uint8_t saPrimaryDest_byNetAdr;
    uint8_t saPrimaryDest_byBusAdr;
    uint8_t saAlternateDest_byNetAdr;
    uint8_t saAlternateDest_byBusAdr;
    uint8_t saCopyDest_byNetAdr;
    uint8_t saCopyDest_byBusAdr;
    int16_t bLocalZRA;
    int16_t bAutoAcce;
    uint16_t fStatus0 : 1;
    uint16_t fStatus1 : 1;
    uint16_t fStatus2 : 1;
    uint16_t fStatus3 : 1;
    uint16_t fPrimaryChoice : 2;
    uint16_t fAlternateChoice : 2;
    uint16_t fCopyChoice : 2;
    uint16_t fReserved1 : 3;
    uint16_t fLayoutMark : 3;  // 1 in rows of this layout, 0 in rows of an earlier one
    uint8_t byReserved[5];
    char u_sms_zPhoneNo1[31];
    char u_sms_zPhoneNo2[31];
    char u_sms_zPhoneNo3[31];
    char u_sms_zPhoneNo4[31];
    uint16_t u_sms_Options1 : 1;
    uint16_t u_sms_Options2 : 1;
    uint16_t u_sms_Options3 : 1;
    uint16_t u_sms_Options4 : 1;
    uint16_t u_sms_Options5 : 1;
    uint16_t u_sms_fReserved1 : 11;
    uint8_t u_sms_byInterval;
    uint8_t u_sms_byRetries;
    uint8_t u_sms_byRetryCnt;
    char u_sms_szInfo[25];
    char u_sms_zEmailID0[63];
    char u_sms_zEmailID1[63];
    char u_sms_zEmailID2[63];
    char u_sms_zEmailID3[63];
    ARUTEDEF_RANGE sa[5];
    uint8_t byReserved2[6];
    char szRoutingActionSC[30];  // "0"/"1" per alarm state 0..15 of a system-manager alarm
};

// Key 0: route type and start of the window.
struct ARUTEDEF_KEY0 {
    int16_t iARouteType;
    int16_t towStart_day;
    int16_t towStart_hrs;
    int16_t towStart_min;
};
#pragma pack(pop)

static_assert(sizeof(ARUTEDEF) == 532);
static_assert(offsetof(ARUTEDEF, szARouteName) == 14);
static_assert(offsetof(ARUTEDEF, saPrimaryDest_byNetAdr) == 33);
static_assert(offsetof(ARUTEDEF, bLocalZRA) == 39);
static_assert(offsetof(ARUTEDEF, byReserved) == 45);
static_assert(offsetof(ARUTEDEF, u_sms_zPhoneNo1) == 50);
static_assert(offsetof(ARUTEDEF, u_sms_zPhoneNo4) == 143);
static_assert(offsetof(ARUTEDEF, u_sms_byInterval) == 176);
static_assert(offsetof(ARUTEDEF, u_sms_szInfo) == 179);
static_assert(offsetof(ARUTEDEF, u_sms_zEmailID0) == 204);
static_assert(offsetof(ARUTEDEF, u_sms_zEmailID3) == 393);
static_assert(offsetof(ARUTEDEF, sa) == 456);
static_assert(offsetof(ARUTEDEF, byReserved2) == 496);
static_assert(offsetof(ARUTEDEF, szRoutingActionSC) == 502);
static_assert(sizeof(ARUTEDEF_KEY0) == 8);

// Served under the table name ARUTEDEF; its SQL table is arutedef_extended_struct.
class CMySQLARUTEDEFEXTEND : public CMySQLTableClass<CMySQLARUTEDEFEXTEND> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    int32_t m_ownCursorMode = -1;
};
