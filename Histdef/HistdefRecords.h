// The records of the log definition program: what its dialogs hand each
// other, the set-up of one gateway log and the records it exchanges with the
// field-bus dispatcher and the log collector.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Where a log list's logs are kept.
enum GatewayKind : uint8_t {
    kKindPc = 0,           // the monitoring PC's own service logs ("255:255" in the log tables)
    kKindZra61 = 2,        // a first-generation gateway
    kKindLogDataOnly = 12  // a gateway known only from its log data
};

constexpr int kMaxGatewayLogs = 170;  // logs of one gateway, numbered from 1
constexpr int kMaxPcLogs = 999;
constexpr int kMaxStartedPcLogs = 120;
constexpr int kLogsPerStartTelegram = 109;

// Commands of the log telegrams (data byte 0).
constexpr uint8_t kTgStart = 0x3F, kTgStop = 0x5F, kTgRead = 0x7F, kTgSetup = 0x9F, kTgDelete = 0xBF;
constexpr WORD kReqGatewayLog = 2072, kReqGatewayLogRead = 2071;
constexpr WORD kReqNetConnect = 118, kReqNetDisconnect = 119;
constexpr WORD kSvcLogCollect = 42;
constexpr WORD kReqCollectBeforeChange = 2074;

// Private messages of the dialogs.
constexpr UINT kMsgConnected = 1026;    // line open: check access and upload
constexpr UINT kMsgEndDialog = 1028;    // end when no reply is open
constexpr UINT kMsgDeleteAll = 1030;    // offer to delete a data-only gateway's logs
constexpr UINT kMsgOpenLogList = 1031;  // the log selection list
constexpr UINT kMsgDatabaseStep = 1036; // start/stop: change the rows

// The flag word of a log list line (the high word of its item data).
constexpr DWORD kLineStarted = 0x100, kLineError = 0x200, kLineCollect = 0x400, kLineFoodSafety = 0x800;

#pragma pack(push, 1)
// Handed by the gateway list to the log selection list.
struct LogListContext {
    uint8_t kind;
    char address[8];
    char idCode[17];
    int32_t editFlag;         // 1: logs may be created, edited and started
    int32_t totalMemory;      // bytes
    int32_t availableMemory;  // bytes
    uint32_t checkValue;      // the gateway's set-up check value
    int32_t insertFlag;       // create the ZRLOGCOL row when it is missing
};
static_assert(sizeof(LogListContext) == 46);

// One gateway log as the set-up telegram is built from it.
struct GatewayLogSetup {
    char gateway[8];
    uint16_t logNo;
    char controller[8];
    uint8_t kind;
    int32_t foodSafety;
    uint16_t interval;      // seconds, or minutes for a food-safety log
    int32_t gatewayPeriod;  // minutes
    int32_t diskPeriod;     // minutes
    char name[17];
    char controllerId[14];  // code (8) and version (5)
    uint8_t paramCount;
    int16_t params[13][4];  // block type, block number, parameter number, parameter type
};
static_assert(sizeof(GatewayLogSetup) == 169);

// The upload's results for the log list.
struct UploadContext {
    char address[8];
    int32_t editFlag;
    int32_t totalMemory;
    int32_t availableMemory;
    uint32_t checkValue;
    int32_t insertFlag;
};
static_assert(sizeof(UploadContext) == 28);

// REQ_NET_CONNECT / REQ_NET_DISCONNECT: unit type 33 and the network only.
struct NetworkConnectRecord {
    int16_t unitType;
    char domain[3];
    char network[4];
    char node[4];
};
static_assert(sizeof(NetworkConnectRecord) == 13);

// REQ_COLLECT_BEFORE_CHANGE to the log collector.
struct CollectBeforeChange {
    uint8_t network;
    uint16_t logNo;
};
static_assert(sizeof(CollectBeforeChange) == 3);
#pragma pack(pop)

// The start/stop dialog's context.
struct StartStopContext {
    char address[8];
    uint8_t kind;
    HWND logList;
    int16_t command;  // 105 start, 106 stop
    int32_t keep;     // 0: the log list closes and is loaded again
};

// What a log list hands its sub-dialogs.
struct SubDialogContext {
    char address[8];
    char idCode[17];
    uint8_t kind;
    HWND logList;
    int32_t keep;
    int32_t totalMemory;
    int32_t availableMemory;
    uint32_t checkValue;
};

// What the log list and the controller list hand the log definition dialog.
struct LogEditContext {
    char address[8];
    char idCode[17];
    uint16_t logNo;
    char controller[8];
    uint8_t kind;  // 0 or 2
    HWND logList;  // the log list dialog
    int32_t keep;
    int32_t browseOnly;
    int32_t totalMemory;
    int32_t availableMemory;
    uint32_t checkValue;
};

// What the log definition dialog hands the save.
struct LogSaveContext {
    char address[8];
    char idCode[17];
    uint16_t logNo;
    char name[17];
    char controller[8];
    uint8_t kind;        // 0 or 2
    int32_t keep;        // 0: the log list must be loaded again
    HWND logList;        // the log list dialog (may be null)
    HWND editDialog;
    uint32_t checkValue;  // the gateway's new value after success
    char controllerIdCode[17];
    char controllerId[14];
    char descriptionId[14];
    int16_t controllerUnitType;
    uint16_t interval;      // stored units
    int32_t diskPeriod;     // minutes
    int32_t gatewayPeriod;  // minutes
    int32_t foodSafety;
    uint8_t paramCount;
    int16_t params[13][4];  // block type, block number, parameter number, parameter type
};

// The first-generation log set-up file beside the gateway's logs.
constexpr uint16_t kLogSetupFileType = 31;
