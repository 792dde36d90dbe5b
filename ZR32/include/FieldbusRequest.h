// The field-bus records that client programs, the field-bus dispatcher and
// the line drivers hand each other in the global-structure store: the
// request record of both unit generations, the structures some request
// codes carry instead, and the records the dispatcher hands back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ServiceMessage.h"
#include "ZRCommon.h"

// ---- record kinds in the high word of lParam ----
// FB_RECORD_GEN1 (134-byte FieldbusRequest) and FB_RECORD_GEN2 (573 bytes): ServiceMessage.h.
#define ALARM_CODE_RECORD 2051       // AlarmRecord
#define SYSEVENT_CODE_RECORD 130     // SystemEventRecord

// ---- FieldbusRequest kinds (byte 0) ----
enum FieldbusRequestKind : uint8_t {
    FB_KIND_PORT_SETUP = 1,
    FB_KIND_LINE_START = 4,
    FB_KIND_TO_UNIT = 16,
    FB_KIND_LINE_STATUS = 17,
    FB_KIND_FROM_UNIT = 18,
};

// Telegram types (bits 0-1 of byte 9).
enum FieldbusTelegramType : uint8_t {
    FB_TYPE_NONE = 0,     // no answer expected, or unsolicited
    FB_TYPE_REQUEST = 1,
    FB_TYPE_REMOTE = 2,   // remote-connection record
    FB_TYPE_ANSWER = 3,   // answer or acknowledgement
};

constexpr size_t kFieldbusHeaderSize = 19;
constexpr size_t kFieldbusGen1Size = 134;
constexpr size_t kFieldbusGen2Size = 573;
constexpr size_t kFieldbusGen1Data = kFieldbusGen1Size - kFieldbusHeaderSize;  // 115
// Where the data length of a second-generation record counts from: towards a
// unit from byte 33, in a record the line driver delivers from byte 23.
constexpr size_t kGen2LengthBaseToUnit = 33;
constexpr size_t kGen2LengthBaseDelivered = 23;
// Second-generation fields.
constexpr size_t kGen2UnitAddress = 19;  // u32 virtual address of the unit
constexpr size_t kGen2Function = 32;
constexpr size_t kGen2Status = 33;
constexpr size_t kGen2Error = 34;

#pragma pack(push, 1)

struct FieldbusHeader {
    uint8_t kind;        // 0 FieldbusRequestKind
    uint8_t flags;       // 1 bits 0-1 origin, bit 5 first-generation record of the dispatcher
    uint8_t marker;      // 2 255 when the dispatcher sends; from the line driver: 0 = from a unit, else returned
    uint16_t source;     // 3 SystemAddress (network * 128 + address)
    uint16_t dest;       // 5 SystemAddress of the unit
    uint8_t zero;        // 7
    uint8_t command;     // 8 35 ('#') = second generation
    uint8_t typeSub;     // 9 bits 0-1 telegram type, bits 2-7 sub-code
    uint8_t sequence;    // 10 1..254, 0 = none
    uint32_t length;     // 11 data bytes used
    uint8_t reserved[4];  // 15 passed on unchanged
};

// The first-generation record (134 bytes); a second-generation record has
// the same header and 554 bytes after it.
struct FieldbusRequest {
    FieldbusHeader h;
    uint8_t data[kFieldbusGen1Data];
};

// The unit address of a point or request.
struct PointDescriptor {
    uint16_t command;     // 0
    char zeros[2];        // 2 "00"
    uint8_t unit[6];      // 4 u32 when the command is 35, else char[3] network and char[3] address
    uint8_t one;          // 10
    uint16_t point1;      // 11 first point byte (cyclic item: u8)
    uint16_t point2;      // 13 second point byte
    uint8_t group;        // 15 cyclic item: 0 = text point
    uint8_t decimals;     // 16 cyclic item: 2 = two decimals
    char text[4];         // 17 "000"
    uint16_t point3;      // 21 third point byte (cyclic item: u8)
    uint8_t spare;        // 23
};

// The search key of a queued request.
struct RequestNameKey {
    char name[17];        // 0 empty, or "CHK_CON %u" for a connection check
    uint16_t command;     // 17 command (or the client's kind)
    uint8_t address[4];   // 19 u32 when the command is 35, else the address as "%03d" text
};

// WM_SVC_REQUEST3 codes 100 and 310.
struct CyclicReadItem {
    PointDescriptor point;
    uint8_t unused[2];
};
constexpr int kCyclicMaxItems = 512;
struct CyclicReadRegistration {
    uint8_t reserved[4];
    RequestNameKey key;   // 4; its command (byte 21) is the unit command
    int16_t count;        // 27
    CyclicReadItem items[kCyclicMaxItems];  // 29
};

// Request 2011.
struct WriteValueItem {
    uint8_t point1;       // 0
    uint8_t pad1;
    uint8_t point2;       // 2
    uint8_t pad3;
    uint8_t type;         // 4
    uint8_t pad5[5];
    uint8_t point3;       // 10
    uint8_t pad11[2];
    uint8_t value[4];     // 13 u8, i16/u16 or 4 bytes, in the PC's byte order
    uint8_t pad17[11];
};
constexpr int kWriteMaxItems = 12;
struct WriteValuesRequest {
    uint8_t count;        // 0 at most 12
    uint8_t command;      // 1 (the client's unit type, low byte)
    uint8_t pad2[3];      // 2; 3-4 "00"
    char network[3];      // 5 decimal text, as in the PointDescriptor from byte 1
    char address[3];      // 8 decimal text
    uint8_t pad11;
    WriteValueItem items[kWriteMaxItems];  // 12
    uint8_t pad348[17];
};

// Request 2053.
constexpr int kMultiPartMax = 5;
constexpr int kMultiPartData = 110;
struct MultiPartRequest {
    uint8_t network;      // 0
    uint8_t address;      // 1
    uint8_t command;      // 2
    uint8_t pad3;
    uint8_t count;        // 4 parts 1..5
    struct Part {
        uint8_t data[kMultiPartData];
        uint8_t length;
    } parts[kMultiPartMax];  // 5
};

// Requests 104, 118 and 119.
struct RemoteLinkRequest {
    int16_t kind;         // 0 35 = second-generation unit
    uint8_t rest[11];     // kind 35: u32 unit address at 2; else char[4] network at 5, char[4] address at 9
};

// Requests 2000 and 2001.
struct UnitScanRequest {
    uint8_t network;
    uint8_t units[125][34];
};
struct DescriptionRequest {
    uint8_t network;
    uint8_t address;
    char typeName[14];
    int16_t command;      // 31 or 32
};

// One value of a cyclic reading.
struct ValueRecord {
    uint8_t reserved[4];
    PointDescriptor point;  // 4
    uint16_t form;          // 28 1 = number, 2 = text
    union {
        uint16_t number;
        char text[10];
    } value;                // 30
    uint8_t pad40[2];
};

// The end of a cyclic reading.
struct ReadingEndRecord {
    RequestNameKey key;
    uint16_t code;          // 23 11
};

// A system event for the alarm receiver.
struct SystemEventRecord {
    char number[3];         // "03", "06", "5"
    DateTimeText time;      // 3
    char text[133];         // 23
};

// A unit's alarm as the drivers hand it to the alarm receiver (2051), in the
// receiver's layout. The dispatcher writes bytes 0 to 128 and, for kind '%',
// 149 (empty), 190 (the unit's VNETCNF tUnique and the four bytes after it),
// 204 (1 when the state is 1) and 207 (a byte of the telegram); 198 is a
// second-generation unit's MAC address.
struct AlarmRecord {
    uint8_t byNetAdr;        // 0 saSysAdr
    uint8_t byBusAdr;        // 1
    uint32_t uVirAddr;       // 2
    uint8_t byBlockType;     // 6
    uint8_t byBlockNo;       // 7
    uint8_t byAlarmNo;       // 8
    uint8_t byAlarmStat;     // 9
    char dtAOpsTid[20];      // 10
    char szIdCodeZRC[17];    // 30
    char szIdCodeZRA[17];    // 47
    char szAlarmTxt[31];     // 64
    char szUserTxt[31];      // 95
    int16_t APrio;           // 126
    uint8_t byDeviceType;    // 128
    char szFill[20];         // 129
    char ipAddr[41];         // 149
    int64_t tUnique;         // 190
    uint8_t byMAC[6];        // 198
    uint8_t ActiveState;     // 204
    uint8_t AckState;        // 205
    uint8_t ClearState;      // 206
    uint8_t ActionCode;      // 207
    uint8_t byExtraState;    // 208
    uint8_t byExtraKind;     // 209
    char szExtraText[20];    // 210
    char CancelledBy[20];    // 230
    char Setting[50];        // 250
    char Value[20];          // 300
    uint8_t byPathFlag;      // 320
    uint32_t AlarmId;        // 321
};

// The alarm time as its parts.
inline DateTimeText& AlarmTime(AlarmRecord& r) { return *reinterpret_cast<DateTimeText*>(r.dtAOpsTid); }
inline const DateTimeText& AlarmTime(const AlarmRecord& r) {
    return *reinterpret_cast<const DateTimeText*>(r.dtAOpsTid);
}

// The window a unit's connect telegram names (second generation, 2066).
struct ConnectNotice {
    uint16_t first;         // byte order swapped
    uint8_t middle[4];
    uint16_t window;        // 6
};

#pragma pack(pop)

static_assert(sizeof(FieldbusHeader) == kFieldbusHeaderSize);
static_assert(offsetof(FieldbusHeader, source) == 3 && offsetof(FieldbusHeader, dest) == 5 &&
              offsetof(FieldbusHeader, command) == 8 && offsetof(FieldbusHeader, sequence) == 10 &&
              offsetof(FieldbusHeader, length) == 11 && offsetof(FieldbusHeader, reserved) == 15);
static_assert(sizeof(FieldbusRequest) == kFieldbusGen1Size);
static_assert(sizeof(PointDescriptor) == 24);
static_assert(offsetof(PointDescriptor, unit) == 4 && offsetof(PointDescriptor, point1) == 11 &&
              offsetof(PointDescriptor, point2) == 13 && offsetof(PointDescriptor, group) == 15 &&
              offsetof(PointDescriptor, decimals) == 16 && offsetof(PointDescriptor, text) == 17 &&
              offsetof(PointDescriptor, point3) == 21);
static_assert(sizeof(RequestNameKey) == 23);
static_assert(offsetof(RequestNameKey, command) == 17 && offsetof(RequestNameKey, address) == 19);
static_assert(sizeof(CyclicReadItem) == 26);
static_assert(sizeof(CyclicReadRegistration) == 13341);
static_assert(offsetof(CyclicReadRegistration, key) == 4 && offsetof(CyclicReadRegistration, count) == 27 &&
              offsetof(CyclicReadRegistration, items) == 29);
static_assert(sizeof(WriteValueItem) == 28);
static_assert(offsetof(WriteValueItem, type) == 4 && offsetof(WriteValueItem, point3) == 10 &&
              offsetof(WriteValueItem, value) == 13);
static_assert(sizeof(WriteValuesRequest) == 365);
static_assert(offsetof(WriteValuesRequest, network) == 5 && offsetof(WriteValuesRequest, address) == 8 &&
              offsetof(WriteValuesRequest, items) == 12);
static_assert(sizeof(MultiPartRequest) == 560 && offsetof(MultiPartRequest, parts) == 5);
static_assert(sizeof(RemoteLinkRequest) == 13);
static_assert(sizeof(UnitScanRequest) == 4251);
static_assert(sizeof(DescriptionRequest) == 18 && offsetof(DescriptionRequest, command) == 16);
static_assert(sizeof(ValueRecord) == 42);
static_assert(offsetof(ValueRecord, point) == 4 && offsetof(ValueRecord, form) == 28 &&
              offsetof(ValueRecord, value) == 30);
static_assert(sizeof(ReadingEndRecord) == 25 && offsetof(ReadingEndRecord, code) == 23);
static_assert(sizeof(SystemEventRecord) == 156 && offsetof(SystemEventRecord, text) == 23);
static_assert(sizeof(AlarmRecord) == 325 && sizeof(DateTimeText) == 20 && offsetof(AlarmRecord, dtAOpsTid) == 10 &&
              offsetof(AlarmRecord, szIdCodeZRC) == 30 && offsetof(AlarmRecord, szIdCodeZRA) == 47 &&
              offsetof(AlarmRecord, szAlarmTxt) == 64 && offsetof(AlarmRecord, szUserTxt) == 95 &&
              offsetof(AlarmRecord, APrio) == 126 && offsetof(AlarmRecord, byDeviceType) == 128 &&
              offsetof(AlarmRecord, ipAddr) == 149 && offsetof(AlarmRecord, tUnique) == 190 &&
              offsetof(AlarmRecord, byMAC) == 198 && offsetof(AlarmRecord, ActiveState) == 204 &&
              offsetof(AlarmRecord, ActionCode) == 207);
static_assert(sizeof(ConnectNotice) == 8 && offsetof(ConnectNotice, window) == 6);

// The RequestKey of a record: the telegram type above the sequence number.
inline uint16_t FieldbusRequestKey(const uint8_t* record) {
    return static_cast<uint16_t>(((record[9] & 3) << 8) | record[10]);
}
