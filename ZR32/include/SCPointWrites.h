// Changes of values in system-manager units: a set point, the alarm inhibit
// and one alarm setting of a monitor point, a relay output; and the table of
// monitor value kinds that the live data and the service reads share.
#pragma once

#include <windows.h>

#include <cstdint>

struct ZRCDES;

// Every answer is 1286 with wParam 0 and lParam MAKELONG(code, 2011).
constexpr unsigned kWriteAnswer = 2011;
constexpr unsigned kWriteDone = 0x8000;
constexpr unsigned kWriteAuthorization = 11111;  // the unit refused the request (authorisation)
constexpr unsigned kWriteOffline = 11112;        // the point cannot be changed now
constexpr unsigned kWriteNotPossible = 11113;    // the change is not possible, or the unit refused the value
constexpr unsigned kWriteNoAnswer = 0;           // the unit did not answer the write

extern "C" {

void ZRSCChangeSetupPoints(HWND window, int32_t nodeType, int32_t node, int32_t cid, int32_t vid, float value,
                           int32_t unused1, int32_t valueType, int32_t unused2, int32_t unused3, int32_t unused4,
                           int32_t unused5, int32_t unused6, int32_t unused7, int32_t unused8, const char* host,
                           const char* account, int32_t authorization, int32_t softwareType, const char* password);
void ZRSCSetInhibit(HWND window, int32_t nodeType, int32_t node, int32_t module, int32_t point, int32_t operation,
                    const char* host, void* unused, const char* account, int32_t authorization, int32_t softwareType,
                    const char* password);
void ZRSCSetMonitorPoint(HWND window, int32_t nodeType, int32_t unused1, int32_t unused2, int32_t unused3,
                         int32_t unused4, int32_t unused5, const char* host, const char* account,
                         int32_t authorization, const ZRCDES* description, const void* newValue,
                         int32_t softwareType, const char* password);
void ZRSCChangeRelayPoints(HWND window, int32_t unused1, int32_t node, int32_t module, int32_t point, float state,
                           int32_t unused2, int32_t unused3, int32_t unused4, int32_t unused5, int32_t unused6,
                           int32_t unused7, int32_t unused8, int32_t unused9, int32_t unused10, const char* host,
                           const char* account, int32_t authorization, int32_t softwareType, const char* password);

uint16_t ProcessOffsetForMonitorParameter(int kind);
uint16_t ProcessMonitorPointNodeType(int kind);

}  // extern "C"

// The same set-point write for callers that hand over the parameter's user
// text in the first of the spare arguments. The text names the value for the
// caller only; nothing of it goes to the unit.
void ZRSCChangeSetupPoints(HWND window, int32_t nodeType, int32_t node, int32_t cid, int32_t vid, float value,
                           int32_t unused1, int32_t valueType, const char* userText, int32_t unused3,
                           int32_t unused4, int32_t unused5, int32_t unused6, int32_t unused7, int32_t unused8,
                           const char* host, const char* account, int32_t authorization, int32_t softwareType,
                           const char* password);
