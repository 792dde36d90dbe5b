// The records and message numbers the log presentation exchanges with the
// log collectors.
#pragma once

#include <cstddef>
#include <cstdint>

#define WM_COLLECT_NOW 2612
#define REQ_COLLECT_NOW 2613
#define REQ_COLLECT_BEFORE_CHANGE 2074
#define SVC_ZRCB_LOGVIEW 114

#pragma pack(push, 1)
// A first-generation collection: the network and the log number.
struct FirstGenCollectRequest {
    uint8_t byNetwork;
    uint16_t wLogNo;
};
struct SecondGenCollectEntry {
    uint32_t uVirAddr;
    uint16_t wLogGrp;
    uint16_t wLogProbe;
    uint16_t wLogDid;
    uint16_t wCid;
    uint16_t wVid;
    uint8_t byLogType;
    uint8_t byReserved[4];
};
struct SecondGenCollectRequest {
    SecondGenCollectEntry entries[13];
};
#pragma pack(pop)

static_assert(sizeof(FirstGenCollectRequest) == 3);
static_assert(sizeof(SecondGenCollectEntry) == 19);
static_assert(offsetof(SecondGenCollectEntry, byLogType) == 14);
static_assert(sizeof(SecondGenCollectRequest) == 247);
