// The system-manager line: log-on to the shared line, its state across the
// programs, its traffic in the communication trace window; and the unit
// identity list of the field-bus dispatcher.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ZRLogOn.h"

#pragma pack(push, 1)
// The identity of a second-generation unit; both names are compared as
// 16-bit strings up to the first 16-bit zero.
struct LidRecord {
    uint8_t szUnitName[34];
    uint8_t szSiteName[66];   // the key of the list
    uint32_t uConnectValue;   // carried from the connect telegram
    uint8_t byMAC[6];
};
#pragma pack(pop)
static_assert(sizeof(LidRecord) == 110 && offsetof(LidRecord, szSiteName) == 34 &&
              offsetof(LidRecord, uConnectValue) == 100 && offsetof(LidRecord, byMAC) == 104);

// Messages of the system-manager line.
#define WM_SC_LINE_FREE 2607       // to the line driver's status window: the line is closed
#define WM_SC_LINE_CONNECTED 2608  // to the line driver's status window: a unit is connected
#define WM_SC_FIRST_USER 2610      // to the main menu: first user of a network that holds the line
#define WM_SC_DISCONNECTED 2611    // to the main menu: the line was closed

// Events of SCComTrace: MAKELONG(sub-code, kind).
#define SC_EVENT_CONNECT 2601
#define SC_EVENT_DISCONNECT 2602
#define SC_EVENT_CHANNEL_OPEN 2604

#ifdef __cplusplus
extern "C" {
#endif

// Opens the shared line for the request's unit: 1 when it is open for it.
int SCLogConnection(ZR2LogOnRequest request, const char* host);
// The wait dialog (template 1120) of an interactive log-on.
INT_PTR CALLBACK SCLogOnProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// One line event into the trace window; answers whether a unit is connected.
int SCComTrace(HWND sender, HWND traceWindow, uint32_t event);

BOOL WriteHandleToMemory(HWND hwnd);
HWND ReadHandleFromMemory(void);
// The window registered under the task name (its first 8 characters,
// without regard to case) while it exists, else 0.
HWND GetHandle(const char* taskName);
// "host name, address" of this computer; empty when it cannot be found.
void ZRpas11HostnameIPAddressGet(char* out);
HWND SendZrcdHandle(HWND hwnd);

// 1 when a unit of the record's site name is in the list.
int CheckAndAddLIDRecords(LidRecord record, LidRecord* out, int getRecord);
void HandleCriticalSectionsForAlarms(int create);

#ifdef __cplusplus
}
#endif
