// The records of the remote unit log-on: the unit block the callers pass,
// the result block the dialogs fill, and the request that the log
// collector hands to the system-manager line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The unit a log-on is for (the dialogs keep these 153 bytes).
struct UnitLogOnBlock {
    uint32_t uAddress;        // virtual address: bits 26-31, 18-25, 10-17, 0-9
    uint16_t wDevice;
    int16_t iKind;            // '#' second-generation unit, '%' system manager
    int32_t bNoCallerName;
    char16_t szAccount[33];
    int32_t lAuthCode;
    uint8_t byReserved[3];
    int16_t iCallBack;        // 255: the unit calls the PC back
    char16_t szCallerName[33];
};
// What a log-on dialog hands back; the caller's mode sits in the low half
// of the status before the call (555: a silent collection).
struct LogOnResult {
    char szDeviceId[9];
    int32_t iStatus;          // 0 or more: logged on
    uint8_t byExtra;
};
#pragma pack(pop)
static_assert(sizeof(UnitLogOnBlock) == 153);
static_assert(offsetof(UnitLogOnBlock, iKind) == 6 && offsetof(UnitLogOnBlock, szAccount) == 12 &&
              offsetof(UnitLogOnBlock, lAuthCode) == 78 && offsetof(UnitLogOnBlock, iCallBack) == 85 &&
              offsetof(UnitLogOnBlock, szCallerName) == 87);
static_assert(sizeof(LogOnResult) == 14 && offsetof(LogOnResult, iStatus) == 9);

// A log-on request, passed by value inside one process (so its pointers
// keep their natural width).
struct ZR2LogOnRequest {
    HWND hParent;
    UnitLogOnBlock unit;
    const char* pszTitle;     // empty or null: text 66 of task ZR32
    LogOnResult* pResult;
    int32_t iLogOnKind;
};

constexpr int16_t kLogOnSilentMode = 555;
