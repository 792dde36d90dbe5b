// The byte layouts the automatic program server exchanges: the connect
// record of a scan, the scan row as the server passes it to the table and
// the texts of its settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZRASCAN.h"

#pragma pack(push, 1)

// The dispatcher's connect record (requests 118 and 119).
struct ScanConnectRequest {
    int16_t kind;  // 33 first-generation gateway, 35 second-generation unit
    union {
        struct {
            char domain[3];   // "00"
            char network[4];  // "%0003d"
            char node[4];     // "%0003d"
        } gen1;
        struct {
            uint32_t address;
            uint8_t zero[7];
        } gen2;
    };
};

// A scan row as the server hands it to the table: the stored fields and 18
// bytes the table does not keep.
struct ScanRow {
    ZRASCANNEXT r;
    uint8_t unused[18];
};

#pragma pack(pop)

static_assert(sizeof(ScanConnectRequest) == 13);
static_assert(offsetof(ScanConnectRequest, gen1.network) == 5);
static_assert(offsetof(ScanConnectRequest, gen1.node) == 9);
static_assert(offsetof(ScanConnectRequest, gen2.address) == 2);
static_assert(sizeof(ScanRow) == 106);
