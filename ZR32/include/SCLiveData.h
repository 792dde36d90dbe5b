// Live data of plant pictures from system-manager units: the point records
// a picture hands over, the collection calls that read them unit by unit,
// the buffers of the last values per picture, and the collection state that
// the programs share.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One point of a picture, laid out by the picture program.
struct VuvudPointRecord {
    int32_t lWord[8];    // meaning by kind of point; word 6 the network, word 7 the unit key
    char szHost[41];     // host text of the unit
    int32_t lStatus;     // written by the plant-list read
    uint8_t byMonKind;   // monitor value kind 1 to 19
    float flValue;       // written by the service reads
    uint8_t byReserved[3];
};

// The last values of one monitor point, read in place by the picture window.
struct MonitorPointValue {
    int16_t status;  // 14: the point carries no values
    int32_t almhi_dur;
    int32_t almlo_dur;
    int32_t def_alm_cond;
    int32_t def_alm_dur;
    int32_t defrost_delay;
    int32_t dig_alm_cond;
    int32_t dig_alm_dur;
    int32_t clean_delay;
    int32_t inhibit;
    float temp_alm_state;
    float def_alm_state;
    float dig_alm_state;
    double almhi_limit;
    double almlo_limit;
};
#pragma pack(pop)
static_assert(sizeof(VuvudPointRecord) == 85);
static_assert(offsetof(VuvudPointRecord, szHost) == 32 && offsetof(VuvudPointRecord, lStatus) == 73 &&
              offsetof(VuvudPointRecord, byMonKind) == 77 && offsetof(VuvudPointRecord, flValue) == 78);
static_assert(sizeof(MonitorPointValue) == 66 && offsetof(MonitorPointValue, temp_alm_state) == 38 &&
              offsetof(MonitorPointValue, almhi_limit) == 50);

// One generic value of a unit: the unit's status code (1: no valid value)
// and its value.
struct GenericPointValue {
    int32_t status;
    float value;
};

// The picture program's entry of a unit; only the state is read here.
struct VuvudUnitEntry {
    int16_t state;  // 2: the unit answered its reachability probe
};
constexpr int16_t kVuvudUnitReachable = 2;
using VuvudUnitMap = std::map<std::string, VuvudUnitEntry>;
using VuvudPointList = std::vector<VuvudPointRecord>;

// What the buffers hold, as the picture window reads them.
using GenericSlot = std::vector<GenericPointValue*>;
using MetersSlot = std::vector<float*>;
using IOSlot = std::vector<std::vector<float>*>;
using MonitorSlot = std::map<std::string, MonitorPointValue*>;  // by "%d-%d-%d-%d" node type, node, module, point

// Messages of the collection to the picture window.
#define WM_VUVUD_GENERIC_LIVE 1397      // wParam the command, lParam its ReadValResponse (the window's)
#define WM_VUVUD_MONITOR_BUFFERED 1411  // wParam the display command, lParam its MonitorSlot
#define WM_VUVUD_MONITOR_LIVE 1412      // wParam the display command, lParam its MonitorSlot
#define WM_VUVUD_PASS_END 1413
#define WM_VUVUD_GENERIC_BUFFERED 1414  // wParam the command, lParam its GenericSlot
#define WM_VUVUD_IO_BUFFERED 1415       // wParam the command, lParam the first value list of its IOSlot
#define WM_VUVUD_METERS_BUFFERED 1416   // wParam the command, lParam its MetersSlot
#define WM_VUVUD_STOPPING 1417          // wParam 1 when a stop begins, 0 when it ended
#define WM_VUVUD_IO_LIVE 1508           // wParam the command, lParam its ReadIOValueResponse (the window's)
#define WM_VUVUD_METERS_LIVE 1512       // wParam the command, lParam its ReadMetersResponse (the window's)
constexpr unsigned kVuvudCallEnd = 310;  // 1286 with MAKELONG(0x8000, 310)

extern "C" {

void StartVuvudDataCollection(void);
LRESULT StopVuvudDataCollection(HWND window);

void SetupPlant_ConnectGeneric(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectMeters(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectRelays(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectSensors(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectInputs(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectOutputs(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);
void SetupPlant_ConnectMonitors(HWND window, VuvudPointList& points, VuvudUnitMap& units, int picture, int buffered);

// 0 when the unit answered, else the transfer's code.
int SCVuvudConnection(HWND ignored, char* host);
// 1 when the unit answered, else 0.
int SCVerErizoConnection(HWND ignored, char* host);
int DeleteHTTPConnectionInstances(void);

short SetVuvudDataCollectionState(short state);
// 0 on the first call of a process (the shared word is made), else 1.
short SaveVuvudCollectionStateInMemory(short state);
short ReadVuvudCollectionStateFromMemory(void);
short ResetVuvudCollectionStateInMemory(short state);

void Erase_MMonPointRespBuffer_On_Close_Of_Vuvud_Overview(void);
void Erase_MVuvudGenericBuffer_On_Close_Of_Vuvud_Overview(void);
void Erase_MVuvudIOBuffer_On_Close_Of_Vuvud_Overview(void);
void Erase_MVuvudMetersBuffer_On_Close_Of_Vuvud_Overview(void);
void Erase_MVuvudRespBufferTime_On_Close_Of_Vuvud_Overview(void);
// 1: the picture's time is now; 2: the picture has no time.
short Save_New_Buffer_Time(short picture);
bool Is_Buffer_Period_Within_Valid_Range(short picture);
int Set_Is_Vuvud_Data_On_Display(int flag);
// Escapes the text in place for a quoted literal; its buffer holds limit + 2
// bytes. The text is cut before escaping, so no escape is ever split.
int ReplaceEscapeCharacters(char* text, unsigned limit);

}  // extern "C"

namespace zr32::live {
// The collection state word of this process.
short CollectionState();
// What the buffers hold, for a look from the picture window or a test:
// none when the key is absent.
const GenericSlot* GenericSlotOf(unsigned short picture, const std::string& host);
const MetersSlot* MetersSlotOf(unsigned short picture, const std::string& host);
const IOSlot* IOSlotOf(unsigned short picture, const std::string& host, int ioKind);
const MonitorSlot* MonitorSlotOf(unsigned short picture, const std::string& host);
// Sets the time of the picture's last refresh (seconds since 1970).
void SetBufferTime(unsigned short picture, int64_t time);
}  // namespace zr32::live
