// The curve data shared by every part of the log presentation: the curve
// selection, the graph block of one graph window and its sample block.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int MAX_CURVES = 13;
constexpr uint16_t SAMPLE_BLOCK_STEP = 512;
constexpr uint16_t MAX_SAMPLES = 6144;
constexpr float NO_VALUE = 4294967296.0f;  // 2^32: a missing value

enum : int16_t {
    LOAD_MORE_AFTER = 0x0001,
    LOAD_MORE_BEFORE = 0x0002,
    LOAD_DRAWABLE = 0x0004,
    LOAD_ZOOMING = 0x0080,
    LOAD_TRUNCATED = 0x0100,
};

#pragma pack(push, 1)
// One selected curve, read by the log family: first generation (text
// addresses) or second generation (32-bit unit address).
struct CurveSelection {
    union {
        char szZRASysAdr[8];
        struct {
            uint32_t uVirAddr;
            uint16_t wLogDid;
            uint16_t wPad;
        } v2;
    };
    char szZRCSysAdr[8];
    char szSiteName[17];
    char szText33[17];
    char szText50[21];
    char szText71[32];
    char szText103[32];
    uint16_t wLogNo;      // wLogGrp
    int16_t iBlockType;   // wCid
    int16_t iBlockNo;     // wVid
    int16_t iParNo;       // wLogProbe
    uint8_t byLogType;
};

struct CurveInfo {
    char szAddress[16];
    char szUnitName[17];
    char szGroupName[33];
    char szParText[32];
    char szParDefText[32];
    float flOffset;
    float flMin;
    float flMax;
    float flAvg;
    float flZoomMin;
    float flZoomMax;
    float flZoomAvg;
    uint16_t wCount;
    uint16_t wCurveNo;
    uint8_t byFlags;
};

struct GraphData {
    char szTitle[128];
    float flManScaleMin;
    float flManScaleMax;
    float flMinRes;
    CurveInfo Curve[MAX_CURVES];
    uint8_t byLogGeneration;
    uint16_t wPointStyle;
    uint16_t wGridStyle;
    uint16_t wMapMode;
    uint32_t crForeground;
    uint32_t crBackground;
    uint32_t hSamples;  // sample block handle (SampleBlocks), 0 = none
    uint16_t wSampleCapacity;
    uint32_t hGraphWnd;
    uint32_t dwOption;
};

struct SampleRow {
    int64_t tTime[MAX_CURVES];
    float flValue[MAX_CURVES];
};
#pragma pack(pop)

static_assert(sizeof(CurveSelection) == 144);
static_assert(offsetof(CurveSelection, szZRCSysAdr) == 8);
static_assert(offsetof(CurveSelection, szSiteName) == 16);
static_assert(offsetof(CurveSelection, szText33) == 33);
static_assert(offsetof(CurveSelection, szText50) == 50);
static_assert(offsetof(CurveSelection, szText71) == 71);
static_assert(offsetof(CurveSelection, szText103) == 103);
static_assert(offsetof(CurveSelection, wLogNo) == 135);
static_assert(offsetof(CurveSelection, iParNo) == 141);
static_assert(offsetof(CurveSelection, byLogType) == 143);
static_assert(sizeof(CurveInfo) == 163);
static_assert(sizeof(GraphData) == 2288);
static_assert(sizeof(SampleRow) == 156);

// The process-wide selection and the title buffer beside it.
extern CurveSelection g_CurveSelection[MAX_CURVES];
extern char g_SelectionTitle[152];

// Clears the selection and its title.
void ClearCurveSelection();

// The sample blocks of the graph blocks, by handle. A block grows in steps
// of 512 zero-filled rows; growing keeps the rows stored so far.
namespace SampleBlocks {
// A new zero-filled block of `rows` rows; 0 when it cannot be had.
uint32_t Allocate(uint16_t rows);
// Grows the block to `rows` rows; false (the block unchanged) when it cannot.
bool Grow(uint32_t handle, uint16_t rows);
// The rows of a block, nullptr for an unknown handle.
std::vector<SampleRow>* Lock(uint32_t handle);
void Free(uint32_t handle);
// Test hook: the block refuses to grow beyond this many rows (0 = no limit).
void SetGrowthLimit(uint16_t rows);
}  // namespace SampleBlocks

// A zero-filled graph block with the settings' styles, scales and colours.
GraphData* CreateGraphData();
// Frees a graph block and its samples.
void FreeGraphData(GraphData* data);
