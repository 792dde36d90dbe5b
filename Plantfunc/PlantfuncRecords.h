// The byte-exact layouts of the master control program: the built-in type
// table, the gateway command table, the rows of one function in MCDEF, the
// configuration block of a function and the gateway backup file.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One input or output of a function type.
struct McfIoDescriptor {
    uint8_t byKind;       // 0 automatic, 1 parameter, 2 extended reference
    uint8_t byMCParType;  // byMCParType of MCPARDEF, 0 when not bound
    uint8_t byParType;    // 248, 249 or 250; 0 when not bound
    uint8_t byScope;      // 2: every controller of the type ("255:255"); else per controller
    uint8_t byAutoLimit;  // automatic references: the lowest unit software version
    uint8_t byMaxRefs;    // 1 or 120
    uint8_t byExclusive;  // automatic and parameter references of the pair exclude each other
};

struct McfTypeRecord {
    uint8_t byType;
    uint16_t wMemSize;    // gateway memory of one function, bytes
    uint8_t byNoRunState;  // 1: never started or stopped (the yearly schedule)
    uint8_t byInputMask;
    McfIoDescriptor inputs[8];
    uint8_t byOutputMask;
    McfIoDescriptor outputs[8];
    uint8_t byScheduleMask;
    uint8_t byScheduleRefs[4];
    uint8_t byDataSlotMask;
    uint8_t byDataSlotKind[4];  // 1 kept by the gateway and read back; 2 also written on save
};

// One gateway command: how its telegram is addressed and recognised.
struct McfCommandRow {
    int32_t command;
    uint8_t kind;          // record byte 9 bits 0-1: 1 read, 0 write
    uint8_t functionCode;  // d[0]
    uint8_t marker;        // d[1]
    uint8_t blockType;     // d[2]
    uint8_t valueCheck;    // 255 none; else d[3] must be a known type
    uint8_t indexBase;     // 255 for commands without index
    uint8_t indexCount;
    uint16_t requestCode;  // high word of the request message
};

// The body of command 11 after the function number.
struct McfConfigBlock {
    char name[16];
    uint8_t inputMask;
    uint8_t inputs[8][2];  // form, reference count
    uint8_t outputMask;
    uint8_t outputs[8][2];
    uint8_t scheduleMask;
    uint8_t scheduleCounts[4];
    uint8_t settingsMask;
};

// The fixed part of the gateway backup file; the records follow.
struct McfBackupHeader {
    int16_t fileType;  // 72
    int32_t checksum;  // unsigned sum of every byte from offset 6 to the end
    char gateway[8];
    int32_t stamps[105];
    uint16_t firstRecord[105];
    uint8_t recordCount[105];
};
#pragma pack(pop)

static_assert(sizeof(McfIoDescriptor) == 7);
static_assert(sizeof(McfTypeRecord) == 128);
static_assert(offsetof(McfTypeRecord, inputs) == 5 && offsetof(McfTypeRecord, byOutputMask) == 61);
static_assert(offsetof(McfTypeRecord, outputs) == 62 && offsetof(McfTypeRecord, byScheduleMask) == 118);
static_assert(offsetof(McfTypeRecord, byDataSlotMask) == 123 && offsetof(McfTypeRecord, byDataSlotKind) == 124);
static_assert(sizeof(McfCommandRow) == 13);
static_assert(sizeof(McfConfigBlock) == 56);
static_assert(offsetof(McfConfigBlock, outputMask) == 33 && offsetof(McfConfigBlock, scheduleMask) == 50);
static_assert(sizeof(McfBackupHeader) == 749);
static_assert(offsetof(McfBackupHeader, stamps) == 14 && offsetof(McfBackupHeader, firstRecord) == 434 &&
              offsetof(McfBackupHeader, recordCount) == 644);

// The kinds of MCDEF rows of one function (bySlotType).
enum McfSlotType : uint8_t {
    kSlotHeader = 0,
    kSlotInputs = 1,
    kSlotOutputs = 2,
    kSlotSchedules = 3,
    kSlotSettings = 4,
};

// Offsets in an MCDEF row (110 bytes): the header row of a function.
constexpr size_t kRowStamp = 6;    // int32, the gateway's stamp
constexpr size_t kRowType = 10;    // the function type
constexpr size_t kRowName = 11;    // 16 characters
constexpr size_t kRowStatus = 28;  // McfHeaderStatus
// A reference row: data bytes from 6, the identity check at data offset 4,
// the extended value at data offset 32.
constexpr size_t kRowData = 6;

// McfHeaderStatus bits.
constexpr uint8_t kHeaderManual = 0x01, kHeaderError = 0x02, kHeaderStarted = 0x04, kHeaderConflict = 0x08;

// McfReferenceFlags (the flags word of a reference row).
constexpr uint16_t kRefUnitMissing = 0x01, kRefNoDescription = 0x02, kRefOldVersion = 0x04,
                   kRefNoParameter = 0x08, kRefNeedsApproval = 0x10, kRefScheduleMissing = 0x20,
                   kRefCommError = 0x100, kRefTypeConflict = 0x200;

constexpr int kMaxFunctions = 105;
constexpr int kBackupFileType = 72;
constexpr size_t kMcfRecordSize = 134;
