// Configuration upload from system managers: the rows of NETCNF and ZRCDES
// built from what a unit reports, handed to the caller's window one by one.
#pragma once

#include <windows.h>

#include <cstdint>

// Sent to the caller's window: wParam the row kind, lParam the row (valid
// during the call only).
#define WM_SC_UPLOAD_ROW 1397
// Sent at the end of an upload: wParam the row kind, lParam 0.
#define WM_SC_UPLOAD_DONE 2605
#define SC_ROW_NETCNF 15
#define SC_ROW_ZRCDES 16

#ifdef __cplusplus
extern "C" {
#endif

// The NETCNF row of the system manager and one per controller on its bus.
void Upload_ReadNetConfig(HWND window, uint16_t domain, uint16_t subnet, uint16_t network, uint32_t virtualAddress,
                          const char* host);
// The ZRCDES rows of one controller type: its alarms and its parameters.
void Upload_ReadGenericDescription(HWND window, uint16_t node, const char* host, const char* desId);
// The ZRCDES rows of the system manager's own points.
void Upload_ReadNonGenericDescription(HWND window, int ignored, const char* host, const char* desId);
// Sorts 19-byte controller entries by the text at byte 1 (equal texts keep
// their order); answers how many have an empty text.
int SortControllers(void* entries, int count);
// Sorts the first n entries by the signed 16-bit value at byte 9.
void SortNonGenericControllers(void* entries, int n);

#ifdef __cplusplus
}
#endif
