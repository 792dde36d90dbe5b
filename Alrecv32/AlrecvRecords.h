// The receiver's byte-exact records: the alarm record the drivers post, the
// accept and copy records exchanged with the alarm presentation program, the
// print record of the print queue, the schedule match result and the copy
// for the external alarm client. The system event record is the field-bus
// library's (FieldbusRequest.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "FieldbusRequest.h"

namespace alrecv {

#pragma pack(push, 1)

// One alarm (325 bytes): the record of the field-bus library (FieldbusRequest.h).
using AlarmRecord = ::AlarmRecord;

// The identity of one alarm-list row (84 bytes).
struct AlarmCopy {
    int16_t APrio;          // 0 (the unit-acknowledged flag in the WM_COPYDATA copy)
    char dtAOpsTid[20];     // 2
    uint8_t byNetAdr;       // 22
    uint8_t byBusAdr;       // 23
    uint8_t byBlockNo;      // 24
    uint8_t byAlarmNo;      // 25
    uint8_t byAlarmStat;    // 26
    char dtAKvitTid[20];    // 27
    char BrugInit[25];      // 47
    char szFill[10];        // 72
    uint8_t byDeviceType;   // 82
    uint8_t unitAcked;      // 83
};

// The identity of one system alarm (65 bytes).
struct SystemAlarmCopy {
    char dtAOpsTid[20];  // 0
    char dtAKvitTid[20]; // 20
    char BrugInit[25];   // 40
};

// One alarm report line of the print queue (211 bytes).
struct PrintRecord {
    int16_t iARappType;  // 0
    uint8_t byNetAdr;    // 2
    uint8_t byBusAdr;    // 3
    char dtTidStemp[20]; // 4
    char BrugInit[25];   // 24
    union {              // 49
        struct {
            uint8_t byAlarmStat;     // 49
            char szIdCodeZRC[17];    // 50
            char szIdCodeZRA[17];    // 67
            char szAlarmTxt[31];     // 84
            char szUserTxt[31];      // 115
        } us;
        struct {
            char SYSLOGTP[3];        // 49
            char SYSLOGTPTX[21];     // 52
            char SYSLOGTX[133];      // 73
        } sys;
    };
    uint32_t uVirAddr;   // 206
    uint8_t byFill;      // 210
};

// The result of the schedule match for one schedule row (392 bytes).
struct RouteMatch {
    uint8_t primary[2];      // 0
    uint8_t alternate[2];    // 2
    uint8_t copy[2];         // 4
    int32_t localZRA;        // 6
    int32_t autoAccept;      // 10
    char phone[4][31];       // 14
    uint16_t options;        // 138
    char email[4][63];       // 140
};

// The copy for the external alarm client (184 bytes).
struct ExternalAlarmRecord {
    uint8_t byNetAdr;     // 0
    uint8_t byBusAdr;     // 1
    char dtAOpsTid[20];   // 2
    uint8_t byAlarmStat;  // 22
    int16_t APrio;        // 23
    int16_t system;       // 25
    union {               // 27
        struct {
            char szIdCodeZRC[17];  // 27
            char szIdCodeZRA[17];  // 44
            char szAlarmTxt[31];   // 61
            char szUserTxt[31];    // 92
        } us;
        struct {
            char number[3];   // 27
            char name[21];    // 30
            char text[133];   // 51
        } sys;
    };
    uint8_t pad[184 - 27 - 157];
};

#pragma pack(pop)

static_assert(sizeof(AlarmRecord) == 325);
static_assert(offsetof(AlarmRecord, uVirAddr) == 2 && offsetof(AlarmRecord, dtAOpsTid) == 10 &&
              offsetof(AlarmRecord, szIdCodeZRA) == 47 && offsetof(AlarmRecord, szAlarmTxt) == 64 &&
              offsetof(AlarmRecord, szUserTxt) == 95 && offsetof(AlarmRecord, APrio) == 126 &&
              offsetof(AlarmRecord, byDeviceType) == 128 && offsetof(AlarmRecord, szFill) == 129 &&
              offsetof(AlarmRecord, ipAddr) == 149 && offsetof(AlarmRecord, tUnique) == 190 &&
              offsetof(AlarmRecord, byMAC) == 198 && offsetof(AlarmRecord, ActiveState) == 204 &&
              offsetof(AlarmRecord, ActionCode) == 207 && offsetof(AlarmRecord, szExtraText) == 210 &&
              offsetof(AlarmRecord, CancelledBy) == 230 && offsetof(AlarmRecord, Setting) == 250 &&
              offsetof(AlarmRecord, Value) == 300 && offsetof(AlarmRecord, byPathFlag) == 320 &&
              offsetof(AlarmRecord, AlarmId) == 321);
static_assert(sizeof(AlarmCopy) == 84 && offsetof(AlarmCopy, byNetAdr) == 22 && offsetof(AlarmCopy, dtAKvitTid) == 27 &&
              offsetof(AlarmCopy, BrugInit) == 47 && offsetof(AlarmCopy, szFill) == 72 &&
              offsetof(AlarmCopy, byDeviceType) == 82 && offsetof(AlarmCopy, unitAcked) == 83);
static_assert(sizeof(SystemAlarmCopy) == 65 && offsetof(SystemAlarmCopy, BrugInit) == 40);
static_assert(sizeof(PrintRecord) == 211 && offsetof(PrintRecord, us.szIdCodeZRC) == 50 &&
              offsetof(PrintRecord, us.szIdCodeZRA) == 67 && offsetof(PrintRecord, us.szAlarmTxt) == 84 &&
              offsetof(PrintRecord, us.szUserTxt) == 115 && offsetof(PrintRecord, sys.SYSLOGTPTX) == 52 &&
              offsetof(PrintRecord, sys.SYSLOGTX) == 73 && offsetof(PrintRecord, uVirAddr) == 206);
static_assert(sizeof(RouteMatch) == 392 && offsetof(RouteMatch, phone) == 14 && offsetof(RouteMatch, options) == 138 &&
              offsetof(RouteMatch, email) == 140);
static_assert(sizeof(ExternalAlarmRecord) == 184 && offsetof(ExternalAlarmRecord, us.szIdCodeZRA) == 44 &&
              offsetof(ExternalAlarmRecord, us.szAlarmTxt) == 61 && offsetof(ExternalAlarmRecord, us.szUserTxt) == 92 &&
              offsetof(ExternalAlarmRecord, sys.name) == 30 && offsetof(ExternalAlarmRecord, sys.text) == 51);

// Kinds of source unit (AlarmRecord::byDeviceType).
constexpr uint8_t kKindFieldbusInverted = 0x21;
constexpr uint8_t kKindMac = 0x23;
constexpr uint8_t kKindSystemManager = 0x25;
constexpr uint8_t kKindScanInverted = 0xFE;

}  // namespace alrecv
