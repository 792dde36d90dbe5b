// The alarm routing buffer: alarm messages waiting to be sent, one row per
// alarm and destination group, with two route entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MySQLDataBase.h"
#include "RowCodec.h"

#pragma pack(push, 1)
// Packing matters here: the fields before the first flag word take 20 + 1 + 1 + 31 = 53 bytes, so
// normal alignment would put a pad byte there and move szEmailId from 55 to 56.
struct ARUTEBUF_ROUTE {
    char dtTimeToSend[20];  // DateTimeText
    uint8_t saDestAdr_byNetAdr;
    uint8_t saDestAdr_byBusAdr;
    char szPhoneNo[31];
    // The seven bit fields down to fNotStored share one 16-bit word (5 + 2 + 9 bits); widening one
    // without narrowing another spills into a second word and shifts the rest of the record.
    uint16_t fOptions1 : 1;
    uint16_t fOptions2 : 1;
    uint16_t fOptions3 : 1;
    uint16_t fOptions4 : 1;
    uint16_t fOptions5 : 1;
    // Two bits hold 0 to 3; a larger value loses its high bits, so 5 is kept as 1.
    uint16_t fAlmFrm : 2;
    uint16_t fNotStored : 9;
    char szEmailId[100];
    uint16_t fReserved : 9;
    uint16_t fReservedNotStored : 7;
};

struct ARUTEBUF {
    char TimeToSend[20];  // DateTimeText: when the row is next due
    int16_t iARouteGroup;
    uint8_t saSysAdr_byNetAdr;
    uint8_t saSysAdr_byBusAdr;
    uint8_t byBlockType;
    uint8_t byBlockNo;
    uint8_t byAlarmNo;
    uint8_t byAlarmStat;
    char TidStemp[20];  // DateTimeText
    char szIdCodeZRC[17];
    char szIdCodeZRA[17];
    char szAlarmTxt[31];
    char szUserTxt[31];
    char AModTid[20];  // DateTimeText
    int16_t iNoOfEntries;
    int16_t iRetryTabIdx;
    int16_t iActRouteTabIdx;
    // Two separate members, not an array: an entry has to be chosen by name. The second follows
    // directly, 170 + 157 = 327.
    ARUTEBUF_ROUTE struct_RouteTab0;
    ARUTEBUF_ROUTE struct_RouteTab1;
    uint32_t uVirAddr;
    uint8_t byDevType;  // '%': an alarm of an IP system manager
    uint8_t byReserved[15];
    uint8_t byMAC[6];
    int16_t APrio;
    char szValue[20];    // stored only for an IP system manager
    char szSetting[50];  // stored only for an IP system manager
};

// Key 0: due time, destination group, net, bus.
struct ARUTEBUF_KEY0 {
    // These four fields repeat the first 24 bytes of ARUTEBUF in order and width, so a change to
    // either struct must be made in both. Since the due time leads the key, giving a row a new due
    // time also changes its key.
    char TimeToSend[20];
    int16_t iARouteGroup;
    uint8_t saSysAdr_byNetAdr;
    uint8_t saSysAdr_byBusAdr;
};
#pragma pack(pop)

// These checks stop the build when a size or a checked offset moves. Swapping equally wide
// neighbours that have no check of their own, such as iRetryTabIdx and iActRouteTabIdx, still
// compiles.
static_assert(sizeof(ARUTEBUF_ROUTE) == 157);
static_assert(offsetof(ARUTEBUF_ROUTE, szPhoneNo) == 22);
static_assert(offsetof(ARUTEBUF_ROUTE, szEmailId) == 55);
static_assert(sizeof(ARUTEBUF) == 582);
static_assert(offsetof(ARUTEBUF, iARouteGroup) == 20);
static_assert(offsetof(ARUTEBUF, TidStemp) == 28);
static_assert(offsetof(ARUTEBUF, szIdCodeZRC) == 48);
static_assert(offsetof(ARUTEBUF, szUserTxt) == 113);
static_assert(offsetof(ARUTEBUF, AModTid) == 144);
static_assert(offsetof(ARUTEBUF, iNoOfEntries) == 164);
static_assert(offsetof(ARUTEBUF, struct_RouteTab0) == 170);
static_assert(offsetof(ARUTEBUF, struct_RouteTab1) == 327);
static_assert(offsetof(ARUTEBUF, uVirAddr) == 484);
static_assert(offsetof(ARUTEBUF, byDevType) == 488);
static_assert(offsetof(ARUTEBUF, byReserved) == 489);
static_assert(offsetof(ARUTEBUF, byMAC) == 504);
static_assert(offsetof(ARUTEBUF, APrio) == 510);
static_assert(offsetof(ARUTEBUF, szValue) == 512);
static_assert(offsetof(ARUTEBUF, szSetting) == 532);
static_assert(sizeof(ARUTEBUF_KEY0) == 24);

// Records and keys pass as untyped pointers, so the compiler cannot catch a wrong struct. The
// reads are told the record length; Insert, Update and UpdateEx are not, so their callers must
// supply a full ARUTEBUF.
class CMySQLARUTEBUF : public CMySQLTableClass<CMySQLARUTEBUF> {
public:
    short Insert(const char* table, void* record) override;
    // Takes a key number but no key value or record, so the arguments alone do not tell which row
    // is meant.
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
    // Receives neither a key buffer nor a record length, so a caller that has to fill a key or
    // honour a length must do that itself.
    short FirstRow(int keyNo, void* record);

    int32_t m_ownCursorMode = -1;
};
