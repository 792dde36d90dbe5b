// The alarm list: one row per alarm occurrence of a unit, with its times,
// acknowledgement, priority and texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
struct ALARLIST {
    uint8_t saSysAdr_byNetAdr;
    uint8_t saSysAdr_byBusAdr;
    uint8_t byBlockType;
    uint8_t byBlockNo;
    uint8_t byAlarmNo;
    uint8_t byAlarmStat;
    char dtAOpsTid[20];   // DateTimeText: occurred
    char dtAModTid[20];   // DateTimeText: second time stamp
    char dtAKvitTid[20];  // DateTimeText: acknowledged; all zero while unacknowledged
    char szIdCodeZRC[17];
    char szIdCodeZRA[17];
    char szAlarmTxt[31];
    char szUserTxt[31];
    char BrugInit[25];
    int16_t APrio;
    uint8_t byDeviceType;  // '%': an alarm of an IP system manager
    int16_t bAlarmSuppressed;
    uint32_t uVirAddr;
    char szFill[20];
    // From here on a read fills the fields only for rows of an IP system manager.
    char ipAddr[41];
    int64_t tUnique;
    uint8_t byMAC_0, byMAC_1, byMAC_2, byMAC_3, byMAC_4, byMAC_5;
    uint8_t ActionCode;
    uint8_t ActiveState;
    uint8_t AckState;
    uint8_t ClearState;
    uint8_t byExtraState;  // not stored
    uint8_t byUnused;      // not stored
    char szExtraText[20];  // a read delivers column CancelledBy here
    char CancelledBy[20];  // Insert stores this text in column CancelledBy
    char Setting[50];
    int32_t AlarmId;
    char Value[20];
};
#pragma pack(pop)

static_assert(sizeof(ALARLIST) == 391);
static_assert(offsetof(ALARLIST, dtAOpsTid) == 6);
static_assert(offsetof(ALARLIST, dtAModTid) == 26);
static_assert(offsetof(ALARLIST, dtAKvitTid) == 46);
static_assert(offsetof(ALARLIST, szIdCodeZRC) == 66);
static_assert(offsetof(ALARLIST, szIdCodeZRA) == 83);
static_assert(offsetof(ALARLIST, szAlarmTxt) == 100);
static_assert(offsetof(ALARLIST, szUserTxt) == 131);
static_assert(offsetof(ALARLIST, BrugInit) == 162);
static_assert(offsetof(ALARLIST, APrio) == 187);
static_assert(offsetof(ALARLIST, byDeviceType) == 189);
static_assert(offsetof(ALARLIST, bAlarmSuppressed) == 190);
static_assert(offsetof(ALARLIST, uVirAddr) == 192);
static_assert(offsetof(ALARLIST, szFill) == 196);
static_assert(offsetof(ALARLIST, ipAddr) == 216);
static_assert(offsetof(ALARLIST, tUnique) == 257);
static_assert(offsetof(ALARLIST, byMAC_0) == 265);
static_assert(offsetof(ALARLIST, ActionCode) == 271);
static_assert(offsetof(ALARLIST, ClearState) == 274);
static_assert(offsetof(ALARLIST, szExtraText) == 277);
static_assert(offsetof(ALARLIST, CancelledBy) == 297);
static_assert(offsetof(ALARLIST, Setting) == 317);
static_assert(offsetof(ALARLIST, AlarmId) == 367);
static_assert(offsetof(ALARLIST, Value) == 371);

// Key buffers: key 0 (47 bytes) acknowledged, priority, occurred, net, bus,
// block, alarm, state; key 1 (27) the same without the acknowledgement;
// key 2 (40) occurred, acknowledged; key 3 (25) net, bus, block, alarm,
// state, occurred.
#pragma pack(push, 1)
struct ALARLIST_KEY0 {
    char dtAKvitTid[20];
    int16_t APrio;
    char dtAOpsTid[20];
    uint8_t byNetAdr, byBusAdr, byBlockNo, byAlarmNo, byAlarmStat;
};
struct ALARLIST_KEY1 {
    int16_t APrio;
    char dtAOpsTid[20];
    uint8_t byNetAdr, byBusAdr, byBlockNo, byAlarmNo, byAlarmStat;
};
struct ALARLIST_KEY2 {
    char dtAOpsTid[20];
    char dtAKvitTid[20];
};
struct ALARLIST_KEY3 {
    uint8_t byNetAdr, byBusAdr, byBlockNo, byAlarmNo, byAlarmStat;
    char dtAOpsTid[20];
};
#pragma pack(pop)
static_assert(sizeof(ALARLIST_KEY0) == 47);
static_assert(sizeof(ALARLIST_KEY1) == 27);
static_assert(sizeof(ALARLIST_KEY2) == 40);
static_assert(sizeof(ALARLIST_KEY3) == 25);

// GetEx requests of the alarm list (iSqlMode).
enum : int16_t {
    AlarListExTail = 1,         // "SELECT * FROM <table> " + tail, first row
    AlarListExStatement = 2,    // the tail as a whole statement, no row fetched
    AlarListExSelect = 3,       // the tail as a whole SELECT, first row
    AlarListExBookmark = 5,     // keep the reading position in the request
    AlarListExRestore = 10,     // go back to a kept reading position
    AlarListExHoldResults = 15, // the end of a kept result keeps it
    AlarListExEndResults = 20,  // back to the normal end of results
    AlarListExCount = 25,       // "SELECT * FROM <table> " + tail; under key 13 the row count
    AlarListExWhole = 255,      // the tail as a whole statement, first row
    // As AlarListExTail and AlarListExWhole, for a reading that walks the
    // rows once: they are read forward from the server as they are fetched
    // (no bookmark goes back in them).
    AlarListExTailForward = 31,
    AlarListExWholeForward = 32,
    // The reading under the key number is over: its result is let go (a
    // forward one's rows not fetched are passed over at the server).
    AlarListExRelease = 33,
};
// Where the bookmark lies in the request (inside the two name fields).
constexpr size_t kAlarListBookmarkOffset = 100;
constexpr size_t kAlarListBookmarkResult = 212;

class CMySQLALARLIST : public CMySQLTableClass<CMySQLALARLIST> {
public:
    short Insert(const char* table, void* record) override;
    short Delete(const char* table, short keyNo, short ignored) override;
    short Update(const char* table, short keyNo, void* record) override;
    short Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) override;
    short RelGet(const char* table, short keyNo, void* record, short recordLen, short op) override;
    short DeleteEx(const char* table, short keyNo, short ignored, DbExRequest* request) override;
    short UpdateEx(const char* table, short keyNo, void* record, DbExRequest* request) override;
    short GetEx(const char* table, short keyNo, void* key, void* record, short recordLen, short op,
                DbExRequest* request) override;

    int OwnCursorMode() const { return m_ownCursorMode; }
    static const zrtab::Layout& RowLayout();

private:
    // The first row kept under the key number after a SELECT: 1 without a
    // connection, `noRow` without a row, else the status of the copy.
    short FirstRow(int keyNo, void* key, void* record, short recordLen, short noRow);
    short CopyFound(DbRow row, int keyNo, void* key, void* record, short recordLen);

    int32_t m_ownCursorMode = -1;
};
