// Log-on dialogs of remote units: first-generation units (network:node),
// second-generation units (domain.subnet.node:port) and system managers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The unit to log on to, passed by value.
struct UnitLogOnBlock {
    uint32_t address;              // second generation: domain 26-31, subnet 18-25, node 10-17, port 0-9;
                                   // first generation: network in bits 10-17
    uint16_t device;               // device number, sent in the identity request
    int16_t kind;                  // '#' second-generation unit, '%' system manager
    int32_t noCallerName;          // non-zero: the log-on carries an empty caller name
    char16_t accountName[33];      // account (user) name
    int32_t authorizationCode;
    uint8_t reserved1[3];
    int16_t callBack;              // 255: the unit calls the PC back after the log-on
    char16_t callerName[33];       // the PC's name
    uint8_t reserved2[3];
};

// Texts of the log-on dialogs: nine slots of 255 bytes; an empty slot takes
// the library's default.
struct LogOnTexts {
    char slot[9][255];
};
enum LogOnTextSlot {
    kLogOnTitle = 0,
    kAuthorizationTitle = 1,
    kConnectingLabel = 2,
    kCallBackLabel = 3,
    kLoggedOnText = 4,
    kAuthorizationCodeLabel = 5,
    kAccountNameLabel = 6,
    kOkCaption = 7,
    kCancelCaption = 8,
};

// What a second-generation log-on found out.
struct LogOnResult {
    char deviceId[9];  // the unit's identity text, empty until known
    int32_t status;    // -1 until the identity reply arrives; 0 or more: logged on
    uint8_t extra;
};
#pragma pack(pop)
static_assert(sizeof(UnitLogOnBlock) == 156);
static_assert(offsetof(UnitLogOnBlock, device) == 4 && offsetof(UnitLogOnBlock, kind) == 6 &&
              offsetof(UnitLogOnBlock, noCallerName) == 8 && offsetof(UnitLogOnBlock, accountName) == 12 &&
              offsetof(UnitLogOnBlock, authorizationCode) == 78 && offsetof(UnitLogOnBlock, callBack) == 85 &&
              offsetof(UnitLogOnBlock, callerName) == 87);
static_assert(sizeof(LogOnTexts) == 9 * 255);
static_assert(sizeof(LogOnResult) == 14 && offsetof(LogOnResult, status) == 9 && offsetof(LogOnResult, extra) == 13);

// Notifications to the owner of a second-generation log-on.
#define WM_ZR2_CALLBACK_WAIT 1516     // sent: lParam MAKELONG(0, 1) the call-back wait starts, MAKELONG(0, 0) it ends
#define WM_ZR2_AUTHORIZATION 1517     // posted: the unit wants the authorization code while the dialog runs hidden
#define WM_ZR2_CALLBACK_MISSED 1515   // posted: lParam MAKELONG(0, 2701), the call-back wait ran out
#define ZR2_CALLBACK_MISSED_CODE 2701

// A log-on request of the system-manager line, passed by value inside one
// process (so its pointers keep their natural width).
struct ZR2LogOnRequest {
    HWND hParent;
    UnitLogOnBlock unit;
    const char* pszTitle;     // empty or null: text 66 of task ZR32
    LogOnResult* pResult;     // the caller's mode in the low half of `status` before the call
    int32_t iLogOnKind;
};
// The caller's mode of a silent collection.
constexpr int16_t kLogOnSilentMode = 555;

// The parameter of the system-manager log-on procedure.
struct SystemManagerLogOnParam {
    HWND owner;
    UnitLogOnBlock* block;
    int code;  // 2081
};

#ifdef __cplusplus
extern "C" {
#endif

// 1 with *level = the unit's access level; 0 when the log-on was refused
// (*level -1) or cancelled (*level -2).
int ZR1LogOn(HWND owner, UnitLogOnBlock block, LogOnTexts* texts, int* level);
INT_PTR CALLBACK ZR1LogOnProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Second-generation unit ('#') or system manager ('%'): 1 when result->status
// is 0 or more, else 0.
int ZR2LogOn(HWND owner, UnitLogOnBlock block, LogOnTexts* texts, LogOnResult* result, int showState);
// Only the unit's identity, without showing a window.
int ZR2GetDevId(HWND owner, UnitLogOnBlock block, LogOnResult* result);
// Ends the second-generation dialog (null: the current one) with the result.
void ZR2LogOnEnd(HWND dialog, int result);
INT_PTR CALLBACK ZR2LogOnProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}

namespace zr32 {
// The result of the log-on dialog running now; the system-manager link's
// dialog (SCLogOnProc) fills it and ends itself.
LogOnResult& LibraryLogOnResult();
}  // namespace zr32
#endif
