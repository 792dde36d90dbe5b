// Alarms of system managers: the intake of pushed alarms for the alarm
// receiver, the upload, acknowledgement and clearing of a unit's alarms, and
// alarm mail through the local mail interface.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One pushed alarm as the alarm receiver reads it, by position. Every text
// is zero-terminated within its field; a date block is year char[5], then
// month, day, hour, minute and second char[3] each.
struct ZRSCAlarmDate {
    char year[5];
    char month[3];
    char day[3];
    char hour[3];
    char minute[3];
    char second[3];
};
struct ZRSCAlarmRecord {
    int32_t ref;
    char storeName[20];
    uint8_t unitNumber;
    char unitName[20];
    char deviceName[20];
    char deviceModel[20];
    int32_t nodetype;
    uint8_t addr;
    char name[31];
    uint8_t standing;
    char action[20];
    uint8_t acked_clearable;
    char value[20];
    char setting[50];
    char reserved[50];
    uint8_t acknowledgement_no;
    char acknowledgement[40];
    ZRSCAlarmDate alarmTime;
    ZRSCAlarmDate endTime;
    int32_t xmitNum;
    int32_t routingAction;
    uint8_t active_state;
    uint8_t acked_state;
    uint8_t cleared_state;
    ZRSCAlarmDate epoch_text2;
    ZRSCAlarmDate epoch_acked_text;
    int32_t epoch_acked;
    int32_t epoch;
    int32_t epoch_cleared;
    char ipAddr[25];
    uint8_t macAddr[6];
    ZRSCAlarmDate epoch_inactive_text;
    int32_t epoch_inactive;
    int32_t listed_as;
    char ackUserAcct[20];
    char clearUserAcct[20];
    char addr_text[20];
    int32_t name_id;
};

// One alarm of a unit's alarm list, handed to the uploading window.
struct ZrscAlarmRow {
    int32_t ref;
    uint8_t list;  // 2 acknowledged, 1 active, 0 cleared
    uint8_t addr;
    char time[30];
    char device[50];
    char name[50];
};

// One alarm mail of the alarm receiver.
struct MailRequestRecord {
    char recipient[110];
    char body[255];
    char subject[255];
};
#pragma pack(pop)
static_assert(sizeof(ZRSCAlarmDate) == 20);
static_assert(sizeof(ZRSCAlarmRecord) == 530);
static_assert(offsetof(ZRSCAlarmRecord, unitNumber) == 24 && offsetof(ZRSCAlarmRecord, nodetype) == 85 &&
              offsetof(ZRSCAlarmRecord, addr) == 89 && offsetof(ZRSCAlarmRecord, standing) == 121 &&
              offsetof(ZRSCAlarmRecord, value) == 143 && offsetof(ZRSCAlarmRecord, acknowledgement_no) == 263 &&
              offsetof(ZRSCAlarmRecord, alarmTime) == 304 && offsetof(ZRSCAlarmRecord, xmitNum) == 344 &&
              offsetof(ZRSCAlarmRecord, active_state) == 352 && offsetof(ZRSCAlarmRecord, epoch_text2) == 355 &&
              offsetof(ZRSCAlarmRecord, epoch_acked) == 395 && offsetof(ZRSCAlarmRecord, ipAddr) == 407 &&
              offsetof(ZRSCAlarmRecord, macAddr) == 432 && offsetof(ZRSCAlarmRecord, epoch_inactive_text) == 438 &&
              offsetof(ZRSCAlarmRecord, listed_as) == 462 && offsetof(ZRSCAlarmRecord, addr_text) == 506 &&
              offsetof(ZRSCAlarmRecord, name_id) == 526);
static_assert(sizeof(ZrscAlarmRow) == 136 && offsetof(ZrscAlarmRow, device) == 36 &&
              offsetof(ZrscAlarmRow, name) == 86);
static_assert(sizeof(MailRequestRecord) == 620 && offsetof(MailRequestRecord, subject) == 365);

// The fixed alarm port of the units.
#define ZRSC_ALARM_PORT 3001
// To the alarm receiver: lParam a new ZRSCAlarmRecord it frees with FreeZR32Memory.
#define WM_ZRSC_ALARM 1409
// To the alarm receiver: a push from an address that is no known unit was
// refused; lParam the IPv4 address (network byte order).
#define WM_ZRSC_PEER_REFUSED 1406
// To the alarm receiver: a pushed alarm got no receipt because the intake
// spool could not keep it; wParam the error number.
#define WM_ZRSC_SPOOL_FAILED 1408
// To the uploading window: one row (lParam, the window frees it with
// FreeZR32Memory), a step or the end text (lParam), the start.
#define WM_ZRSC_ALARM_ROW 1397
#define WM_ZRSC_UPLOAD_STEP 1402
#define WM_ZRSC_UPLOAD_START 1407
// To the window of GetActiveAlarms when the unit's alarms could not be read.
#define WM_ZRSC_READ_FAILED 1514
#define ZRSC_READ_FAILED_CODE 2616
// The width of one row of GetActiveAlarms.
#define ZRSC_ACTIVE_ROW 32

#ifdef __cplusplus
extern "C" {
#endif

// ---- intake of pushed alarms, in the alarm receiver's process ----
int16_t ZRSCAlarmUpLoadFromAlrecv(HWND receiver);
void DeleteOldPorts(int port);
void FreeUnitLink(void);
void FreeZR32Memory(void* block);
// The intake spool: a pushed alarm kept on the disk before its receipt (its
// id, 0 when it could not be kept; the receiver gets it as wParam of
// WM_ZRSC_ALARM), marked done once its rows are stored, and the open
// entries posted to the receiver again as at their arrival (their number).
uint64_t ZRSCSpoolAlarm(const ZRSCAlarmRecord* record);
void ZRSCSpoolDone(uint64_t id);
// The stage of an open entry: 1 taken in; 2 + s from the moment the insert
// of the alarm row of state s (0 or 1) it led to is sent until the row's
// routing rows are written, so that an entry taken again routes that row,
// when it finds it, instead of taking it for a repeat. ZRSCSpoolStage
// answers 0 for an entry that is done or unknown.
void ZRSCSpoolMark(uint64_t id, uint32_t stage);
uint32_t ZRSCSpoolStage(uint64_t id);
int ZRSCSpoolTakeAgain(HWND receiver);

// ---- a unit's alarms ----
void UploadDeviceAlarmsFromZRSC(HWND window, const char* host);
void StopUploadingAlarms(void);
int AcknowledgeAlarm(const char* host, const char* user, int auth, int ref, const char* password);
int ClearAlarm(const char* host, const char* user, int auth, int ref, const char* password);
int SendAlarmsAcptAcknowledge(uint8_t mode, const int* ref, const char* host, const char* user, uint16_t auth,
                              uint8_t passwordKind, const char* password);
// Writes at most rowCapacity rows of ZRSC_ACTIVE_ROW bytes, from row firstRow
// of rows on; the result is the row number after the last alarm the unit
// listed, so a result above rowCapacity says rows were left out. rowCapacity
// counts the rows of the whole buffer, firstRow included.
int16_t GetActiveAlarms(HWND window, const char* host, int nodetype, int node, int mod, int point, int16_t firstRow,
                        char* rows, int rowCapacity);

// ---- alarm mail ----
int InitialiseMapiComponents(void);
int AlrouteDataAccept(const MailRequestRecord* request);
int UnInitialiseMapiComponents(void);
void FreeMemory(void* block);

#ifdef __cplusplus
}
#endif
