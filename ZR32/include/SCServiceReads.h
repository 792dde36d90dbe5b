// Service reads of a system-manager unit for the controller parameter
// program: generic values, meters, monitor points, inputs and outputs and
// alarm relays written into the caller's entries; the plant list that reads
// them section by section; and the small probes beside them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "SCLiveData.h"

struct VNETCNF;

// Messages to the caller's window.
#define WM_ZRSC_SERVICE_VALUES 1397  // wParam the entry array
#define WM_ZRSC_IO_VALUE 1509        // wParam one entry
#define WM_ZRSC_METER_VALUE 1512     // wParam one entry
#define WM_ZRSC_MONITOR_VALUE 1513   // wParam one entry (the plant list: the section's array)
#define WM_ZRSC_SERVICE_ERROR 1514   // lParam one of the two codes below
constexpr unsigned kServiceNoAnswer = 2616;
constexpr unsigned kServiceCountConflict = 2617;

// The plant list's eight section counts, in this order.
struct PlantListCounts {
    int32_t service, inputs, relays, sensors, outputs, monitors, meters, alarmRelays;
};

extern "C" {

short ZrscService(HWND window, VuvudPointRecord** entries, const char* host, int count);
void ZRSCReadMeters(HWND window, VuvudPointRecord** entries, const char* host, int count, short* reported);
short ZRSCReadMonitors(HWND window, VuvudPointRecord** entries, const char* host, int count, short* reported);
// Kind: 1 inputs, 2 relays, 3 sensors, 4 variable outputs.
short ZRSCReadIOs(HWND window, VuvudPointRecord** entries, const char* host, int count, short kind,
                  short* reported);
void ZRSCReadAlarmRelays(HWND window, VuvudPointRecord** entries, const char* host, int count, short* reported);
// Doubles every ampersand; writes no terminator; returns the text's length.
short ChangeAmpersandForDialog(const char* text, char* out);
// 1 when the unit answered: its MAC address and software family are in the row.
int ReadMacAddressForSC(VNETCNF* row);

int ZrscViewPlantList(HWND window, VuvudPointRecord** entries, const char* host, int unused,
                      const PlantListCounts* counts);
int ZRSCReadIOsForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count,
                            const char* action);
int ZRSCServiceForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count);
int ZRSCReadMetersForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count);
int ZRSCReadMonitorsForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count);
int ZRSCReadAlarmRelaysForPlantList(HWND window, VuvudPointRecord** entries, const char* host, int count);

int Set_PlantListServiceButtonPressed(int value);
int Set_PlantListDialogButtonPressed(int value);
int Set_PlantListCloseButtonPressed(int value);
int Set_PlantLiveDataCollectionIsOn(int value);
int Get_PlantListServiceButtonPressed(void);
int Get_PlantListDialogButtonPressed(void);
int Get_PlantListCloseButtonPressed(void);
int Get_PlantLiveDataCollectionIsOn(void);

void ConnectZRSC(HWND window, char* host);
void checkConnection(HWND window, char* host);
// The whole text with its terminator in the ANSI code page; 1 on success.
int UnicodeToAnsi(const WCHAR* text, char* out);

}  // extern "C"
