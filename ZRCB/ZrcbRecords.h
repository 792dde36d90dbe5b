// The records of the controller-parameter program: its start record, the
// result it hands back in start mode 6, the records it exchanges with the
// field-bus dispatcher (the dispatcher's own view of the same bytes is in
// FieldbusRequest.h), the parameter table row and the unit-list filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FieldbusRequest.h"

#pragma pack(push, 1)

struct ZrcbStartRecord {
    uint8_t mode;
    char sysAdr[8];
    uint8_t domain;
    uint8_t subnet;
    int16_t blockType;
    int16_t blockNo;
    int16_t parNo;
    char valueText[10];
};

struct ParameterChangeResult {
    char szDesId[14];
    uint8_t network;
    uint8_t node;
    uint16_t blockType;
    uint16_t blockNo;
    uint16_t parNo;
    uint16_t iGrp;
    char newValue[15];
};

struct ParameterListItem {
    int16_t unitType;
    char domain[2];
    char network[3];
    char node[3];
    uint8_t one;
    uint16_t blockType;
    uint16_t blockNo;
    uint8_t byParType;
    uint8_t fDec;
    uint8_t zero;
    uint8_t reserved18[3];
    uint16_t parNo;
    uint8_t reserved23[3];
};

constexpr int kMaxListItems = 512;
constexpr int kMaxParamRows = 2048;
constexpr int kMaxLists = kMaxParamRows / kMaxListItems;

struct ParameterListRequest {
    uint8_t reserved[4];
    char handleText[17];
    int16_t unitType;
    char unitTag[4];
    int16_t count;
    ParameterListItem items[kMaxListItems];
};

struct ParameterListStop {
    char handleText[17];
    int16_t unitType;
    char unitTag[4];
};

struct ParameterValueRecord {
    uint8_t reserved[4];
    int16_t unitType;
    char domain[2];
    char network[3];
    char node[3];
    uint8_t one;
    uint16_t blockType;
    uint16_t blockNo;
    uint8_t byParType;
    uint8_t fDec;
    uint8_t zero;
    uint8_t reserved22[3];
    uint16_t parNo;
    uint8_t group;
    int16_t digital;
    union {
        char text[12];
        int16_t number;
    } value;
};

// One write item: a list item whose last four bytes hold the new value.
struct ParameterWriteItem {
    ParameterListItem item;
    uint8_t pad26[2];
};
constexpr int kMaxWriteItems = 13;
struct ParameterWriteRequest {
    uint8_t count;
    ParameterWriteItem items[kMaxWriteItems];
};
constexpr size_t kWriteValueOffset = 24;  // in a write item

struct NetworkConnectRecord {
    int16_t unitType;
    char domain[3];
    char network[4];
    char node[4];
};

// One row of the parameter table.
struct ParamEntry {
    uint8_t network;
    uint8_t node;
    char valueText[9];
    uint8_t digital;      // 255 = none
    uint16_t blockType;
    uint16_t blockNo;
    uint8_t byParType;
    int16_t parNo;
    int16_t iGrp;
    uint8_t unitType;
    uint8_t flags;        // bits 0-1 fAtt, bits 2-3 fDec
    uint8_t trend;        // bits 0-3 slot (15 none), bit 4 received, bits 5-7 fReserved
    int16_t line;         // 255 = no line
    uint8_t byReserved1;
    int16_t byReserved0;
    int16_t byReserved0Again;
};

struct UnitListFilter {
    HWND dialog;
    int listId;
    char network[4];
    char nodeMask[4];
    char idCode[17];
    int16_t filter;       // 0 controllers, 1 networks
    int16_t duplicates;   // 3 = skip lines already listed
};

#pragma pack(pop)

static_assert(sizeof(ZrcbStartRecord) == 27);
static_assert(sizeof(ParameterChangeResult) == 39);
static_assert(offsetof(ParameterChangeResult, network) == 14 && offsetof(ParameterChangeResult, blockType) == 16 &&
              offsetof(ParameterChangeResult, iGrp) == 22 && offsetof(ParameterChangeResult, newValue) == 24);
static_assert(sizeof(ParameterListItem) == 26);
static_assert(offsetof(ParameterListItem, network) == 4 && offsetof(ParameterListItem, node) == 7 &&
              offsetof(ParameterListItem, one) == 10 && offsetof(ParameterListItem, blockType) == 11 &&
              offsetof(ParameterListItem, blockNo) == 13 && offsetof(ParameterListItem, byParType) == 15 &&
              offsetof(ParameterListItem, fDec) == 16 && offsetof(ParameterListItem, parNo) == 21);
static_assert(sizeof(ParameterListRequest) == 13341);
static_assert(offsetof(ParameterListRequest, handleText) == 4 && offsetof(ParameterListRequest, unitType) == 21 &&
              offsetof(ParameterListRequest, unitTag) == 23 && offsetof(ParameterListRequest, count) == 27 &&
              offsetof(ParameterListRequest, items) == 29);
static_assert(sizeof(ParameterListStop) == 23 && offsetof(ParameterListStop, unitType) == 17 &&
              offsetof(ParameterListStop, unitTag) == 19);
static_assert(sizeof(ParameterValueRecord) == 42);
static_assert(offsetof(ParameterValueRecord, unitType) == 4 && offsetof(ParameterValueRecord, network) == 8 &&
              offsetof(ParameterValueRecord, one) == 14 && offsetof(ParameterValueRecord, blockType) == 15 &&
              offsetof(ParameterValueRecord, byParType) == 19 && offsetof(ParameterValueRecord, parNo) == 25 &&
              offsetof(ParameterValueRecord, group) == 27 && offsetof(ParameterValueRecord, digital) == 28 &&
              offsetof(ParameterValueRecord, value) == 30);
static_assert(sizeof(ParameterWriteItem) == 28 && sizeof(ParameterWriteRequest) == 365);
static_assert(sizeof(NetworkConnectRecord) == 13 && offsetof(NetworkConnectRecord, network) == 5 &&
              offsetof(NetworkConnectRecord, node) == 9);
// The dispatcher reads the same bytes through its own records.
static_assert(sizeof(ParameterListRequest) == sizeof(CyclicReadRegistration));
static_assert(sizeof(ParameterListStop) == sizeof(RequestNameKey));
static_assert(sizeof(ParameterValueRecord) == sizeof(ValueRecord));
static_assert(sizeof(ParameterWriteRequest) == sizeof(WriteValuesRequest));
static_assert(sizeof(NetworkConnectRecord) == sizeof(RemoteLinkRequest));

// ---- records to the trend program ----
#pragma pack(push, 1)
struct TrendValueRecord {
    char name[21];
    char valueText[9];
    float value;
    int16_t slot;  // curve 0..7; 255 in the head record
};
struct TrendInfoRecord {
    char head[10];  // "255:255"
    char sysAdr[8];
    int16_t blockType;
    int16_t blockNo;
    int16_t parNo;
    char gatewayId[17];
    char idCode[17];
    uint8_t byParType;
    char szParText[32];
    char szParDefText[32];
};
struct TrendTitle {
    char text[133];
};
#pragma pack(pop)
static_assert(sizeof(TrendValueRecord) == 36 && offsetof(TrendValueRecord, value) == 30 &&
              offsetof(TrendValueRecord, slot) == 34);
static_assert(sizeof(TrendInfoRecord) == 123 && offsetof(TrendInfoRecord, blockType) == 18 &&
              offsetof(TrendInfoRecord, gatewayId) == 24 && offsetof(TrendInfoRecord, idCode) == 41 &&
              offsetof(TrendInfoRecord, byParType) == 58 && offsetof(TrendInfoRecord, szParText) == 59 &&
              offsetof(TrendInfoRecord, szParDefText) == 91);
static_assert(sizeof(TrendTitle) == 133);
