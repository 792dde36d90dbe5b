// Log collection from system managers for the second-generation log
// collector: the unit's history configuration, its samples into the unit's
// log table ZR2LOG_<n>, the stop flags and the progress in TESK.INI.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <list>

// Posted to the collector's window.
#define WM_SC_LOG_PAGE 1397      // lParam a ulk::ReadHistoryConfigResponse page (the window deletes it)
#define WM_SC_LOG_RESULT 2605    // the end of a collection: wParam and lParam as below
#define WM_SC_LOG_CONFIG_DONE 2606
#define WM_SC_LOG_STOPPED 2609   // the configuration upload was stopped or failed
#define WM_SC_AUTO_STOPPED 2615  // wParam 30 (IP units) or 14 (second-generation field-bus units)

// Results of a collection in lParam of 2605.
#define SC_LOG_DONE 0
#define SC_LOG_NOT_PROBED 2
#define SC_LOG_PROBE_FAILED 3
#define SC_LOG_DEFINITIONS_CHANGED 17

// The mutex that keeps log pages and the live data of the plant pictures apart.
#define SC_UNIT_TRAFFIC_MUTEX "Global\\VERERIZO.exe"

#pragma pack(push, 1)
// One logged point as the collector lists it from its log definitions.
struct SCLogPoint {
    uint32_t uVirAddr;
    int32_t nodetype;
    int32_t wLogGrp;
    int32_t cid16;      // nodetype-16 point
    int32_t vid16;
    int32_t unused;
    int32_t wLogProbe;
    int32_t byLogType;  // a byte in a 32-bit slot
    int32_t cid6;       // nodetype-6 point
    int16_t wCid;
    int16_t wVid;
    int16_t hist_index;
};
#pragma pack(pop)
static_assert(sizeof(SCLogPoint) == 42 && offsetof(SCLogPoint, cid6) == 32 && offsetof(SCLogPoint, hist_index) == 40);

#ifdef __cplusplus
extern "C" {
#endif

// The history configuration of the unit, page by page (1397), then 2606;
// 2609 when it was stopped or could not be read.
void SCLogUpLoad(const char* host, HWND window);
// One history read from time 0, sent (1397) with wParam the value list.
void SCLogCollection(const char* host, HWND window);
// The samples of each point since its newest stored row into ZR2LOG_<n>;
// with refreshTexts the stored parameter texts first. Posts 2605 at the end.
void SCLogCollectionDynamic(HWND window, std::list<SCLogPoint>* points, const char* host, int refreshTexts);
// The stop flags: each sets its flag and returns it.
int StopSCUpload(int value);
int StopSCManualLogCollection(int value);
intptr_t SCCancelAutoCollect(intptr_t value);
// "0" into each progress key of [ZRSC_LOG_FLAG].
void ResetSCProgressBarEntries(void);
// The collector's window into [ZR2LOGC_HANDLE] g_hWndZR2LogCol.
void SetZR2LogCApplHandle(HWND window);
// Stops the automatic collection of a unit family (3 IP units, 2
// second-generation field-bus units): the family when done, 0 when an update
// failed or the collector's window is not known.
int16_t SC_SMStopAutoCollect(int16_t family);

#ifdef __cplusplus
}
#endif
