// The records and message numbers of the second-generation log collector:
// what it keeps in the global structure store, what it exchanges with the
// log presentation, the core library and its own windows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "LogCollection.h"

// ---- messages ----
#define WM_ZR2_STEP 1291             // wParam the sender, HIWORD(lParam) the step code
#define WM_ZR2_COLLECT_REQUEST 1515  // HIWORD(lParam) 2700, 2701, 2702 (2066 back to the requester)
#define WM_ZR2_ICON 1516             // HIWORD(lParam) 0 or 1
#define WM_ZR2_LOGON_ENDED 1517
#define WM_ZR2_TRACE 2600
#define WM_ZR2_SC_DONE WM_SC_LOG_RESULT        // 2605
#define WM_ZR2_SC_LOGCONFIG WM_SC_LOG_PAGE     // 1397
#define WM_ZR2_SC_LOGCONFIG_END WM_SC_LOG_CONFIG_DONE  // 2606
#define WM_ZR2_SC_ABORT WM_SC_LOG_STOPPED     // 2609
#define WM_ZR2_SC_REQUEST 2612       // HIWORD(lParam) 2613, LOWORD the handle of an SCLogRequest
#define WM_ZR2_MENU_COMMAND WM_SC_AUTO_STOPPED  // 2615
#define WM_ZR2_SC_CANCEL (WM_APP + 1)

constexpr WORD kSCRequestCode = 2613;
constexpr WORD kSCAnswerCode = 2074;

// ---- unit families ----
constexpr int kFamilySM = 35;  // second-generation units over the field-bus dispatcher
constexpr int kFamilySC = 37;  // system managers over IP

// ---- schedule steps ----
enum ScheduleStep : int32_t {
    kStepIdle = 14,
    kStepRetryLater = 22,
    kStepPassEnded = 23,
    kStepManual = 24,
    kStepPassEnded2 = 30,
    kStepFailureReported = 62,
    kStepLogOnEnded = 66,
    kStepConsistencyCheck = 67,
};

#pragma pack(push, 1)

// A second-generation unit named for connection and log-on, from its VNETCNF row.
struct UnitCollectRequest {
    uint32_t uVirAddr;      // VNETCNF bytes 0-3
    uint16_t wDid;          // VNETCNF bytes 4-5
    uint16_t wMsgType;      // VNETCNF bytes 6-7
    uint8_t logOn[76];      // VNETCNF bytes 855-930: destination-name flag, name, password
    uint8_t byAfterLogOn;   // VNETCNF byte 931
    uint16_t wCallBack;     // 255 the unit calls back, 0 not
    char16_t szName[33];    // VNETCNF bytes 140-205
};

// One point of a collection request from the log presentation.
struct SCLogRequestEntry {
    uint32_t uVirAddr;  // 0 = unused entry
    uint16_t wLogGrp;
    uint16_t wLogProb;
    uint16_t wGrpCid;
    uint16_t wCid;
    uint16_t wVid;
    uint8_t byLogType;
    uint8_t unused[4];
};

struct SCLogRequest {
    SCLogRequestEntry entries[13];
};

// The connection of a unit through the dispatcher (requests 118 and 119).
struct ConnectRecord {
    uint8_t bytes[13];
};

// One log group of a check list.
struct ConsCheckItem {
    uint16_t number;    // log-group number
    uint16_t id;        // the log group's component id: the key of every lookup
    uint8_t started;    // the stored definition's started bit
    int32_t checksum;   // the stored definition's checksum
    int32_t state;      // 0 checksum equal, 1 checksum differs, 2 flag set, 4 flag clear
};

#pragma pack(pop)

static_assert(sizeof(ConnectRecord) == 13);
static_assert(sizeof(ConsCheckItem) == 13 && offsetof(ConsCheckItem, checksum) == 5);
static_assert(sizeof(UnitCollectRequest) == 153);
static_assert(offsetof(UnitCollectRequest, logOn) == 8 && offsetof(UnitCollectRequest, byAfterLogOn) == 84 &&
              offsetof(UnitCollectRequest, wCallBack) == 85 && offsetof(UnitCollectRequest, szName) == 87);
static_assert(sizeof(SCLogRequestEntry) == 19 && offsetof(SCLogRequestEntry, byLogType) == 14);
static_assert(sizeof(SCLogRequest) == 247);
