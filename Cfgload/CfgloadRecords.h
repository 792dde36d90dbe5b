// The records the configuration upload program builds and exchanges with the
// field-bus dispatcher, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NETCNF.h"

#pragma pack(push, 1)
// The connection of the dispatcher to a field-bus network (13 bytes).
struct NetworkRequest {
    int16_t kind;      // 33: a field-bus network
    char zeros[3];     // "00"
    char network[4];   // the network number as three digits
    char empty[4];
};

// One node of a network configuration as the dispatcher fills it (34 bytes).
struct NetworkNode {
    uint8_t node;
    char szZRCId[14];  // empty: no unit
    char szIdCode[17];
    int16_t iUSType;   // 255: no unit
};

// The network configuration read by request 2000 (4251 bytes).
struct NetworkConfigRecord {
    uint8_t network;
    NetworkNode nodes[125];
};
#pragma pack(pop)

static_assert(sizeof(NetworkRequest) == 13);
static_assert(offsetof(NetworkRequest, network) == 5);
static_assert(sizeof(NetworkNode) == 34);
static_assert(offsetof(NetworkNode, szIdCode) == 15);
static_assert(offsetof(NetworkNode, iUSType) == 32);
static_assert(sizeof(NetworkConfigRecord) == 4251);
static_assert(offsetof(NetworkConfigRecord, nodes) + offsetof(NetworkNode, szZRCId) == 2);
static_assert(offsetof(NetworkConfigRecord, nodes) + offsetof(NetworkNode, szIdCode) == 16);
static_assert(offsetof(NetworkConfigRecord, nodes) + offsetof(NetworkNode, iUSType) == 33);

// What an upload found: node n in row n - 1 (field bus), or the reported
// units in their order of arrival (system manager).
struct UploadResult {
    int network = 256;
    NETCNF rows[125] = {};
};
