// The trend program: live curves of up to eight controller values handed in
// by a client program through the structure store, drawn in the trend window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "GlobalStruct.h"

constexpr WORD kSvcTrend = 23;
constexpr WORD kTrendCurve = 400, kTrendValue = 401, kTrendClose = 402, kTrendTitle = 403, kTrendSource = 404;
constexpr int kCurves = 8, kSamples = 150, kScrollBy = 25;
constexpr float kNoValue = -1000000.0f;

#pragma pack(push, 1)
struct TrendCurveRecord {
    char name[21];
    char valueText[9];
    float value;
    int16_t curveIndex;  // 0 starts the display, 1..7 further curves, 255 to the front
};
struct TrendTitleRecord {
    char text[133];
};
struct TrendCurveSource {
    char gateway[10];
    char controller[8];
    int16_t blockType;
    int16_t blockNo;
    int16_t parNo;
    uint8_t unused[17];
    char idCode[17];
    uint8_t parType;
    char parText[32];
    char parDefText[32];
};
#pragma pack(pop)
static_assert(sizeof(TrendCurveRecord) == 36 && sizeof(TrendTitleRecord) == 133 && sizeof(TrendCurveSource) == 123);

struct CurveSlot {
    char name[21] = {};
    float value = 0;
    char valueText[9] = {};
    float samples[kSamples];
};

// The chart of the trend window: sample buffers, time axis and value scale.
struct Chart {
    int16_t interval = 5;   // minutes across the plot
    int16_t count = 0;      // valid samples, 2..150
    int32_t start = 0;      // time of sample 0
    int64_t leftEdge = 0;   // time at the left edge
    float scaleMin = 1000000.0f, scaleMax = -1000000.0f;
    int16_t startIndex = 0; // first sample the next paint draws
    int16_t saveCountdown = 125;
};

// The trend log that records the curves (state 0 none, 1 waiting for its
// start time, 2 logging, 3 stop time reached).
struct TrendLog {
    int16_t state = 0;
    uint16_t number = 0;
    uint16_t diskPeriod = 336;
    uint16_t sampleInterval = 0;
    uint16_t stopAfter = 0;
    int32_t startHours = 0, startMinutes = 0;
    int64_t startTime = 0, stopTime = 0;
    uint8_t parRows = 0;
    int16_t countdownBefore = 0;
    bool saving = false;
    int failedInserts = 0;
};

struct Curveplot {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    HWND client = nullptr;
    HWND trend = nullptr;
    HWND logDialog = nullptr;
    int16_t lastCurve = 0;
    uint8_t entry = 0;
    bool redraw = false;
    bool paintAll = false;
    bool closing = false;
    CurveSlot curves[kCurves];
    TrendCurveSource sources[kCurves] = {};
    COLORREF colours[16] = {};
    Chart chart;
    TrendLog log;
    GlobalStructHandle startRecord = 0;
    std::string mainTitle;  // the main window's title (at most 15 characters)
    std::string title;      // the trend window's caption
    // The clock of the chart; tests set their own.
    std::function<time_t()> now = [] { return time(nullptr); };
};
Curveplot& Cp();

// ---- frame and intake ----
bool CurveplotStart(HINSTANCE instance);
void CurveplotEnd();
LRESULT CALLBACK ProtoWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The value of a record into a slot: its current value and value text.
void ValueIntake(CurveSlot& slot, const TrendCurveRecord& record);
void ReadCurveColours();

// ---- the trend window ----
INT_PTR CALLBACK DlgVisTrend(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
int SecondsPerSample(int interval);
void RestartChart(Chart& c, time_t now);
// One timer tick: scrolling and appending; true when samples were appended.
bool TickChart(Chart& c, time_t now);
// New limits; true when the scale changed.
bool Autoscale(Chart& c);
std::string TimeText(int64_t t);
void AddSourceLine(const TrendCurveSource& source, const char* curveName);

// ---- trend logs ----
INT_PTR CALLBACK Curveplot011DefineLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Fills the log list of the dialog (none: only counts); the first free number, 100 when none.
int FillTrendLogList(HWND dialog);
// The start time of a log started at hours:minutes on a plot whose left edge is leftEdge.
int64_t TrendLogStartTime(int64_t leftEdge, int hours, int minutes);
int StartTrendLog(HWND dialog);
void StopTrendLog();
void SaveTrendSamples();
// The steps "save" and "end" of a timer tick.
void TrendLogTick();
bool DeleteTrendLog(uint16_t number, const char* gateway);

// ---- resources ----
#define IDD_TREND_LOG 2
#define IDD_TREND 1
#define IDC_SCALE 701
#define IDC_GRID 704
#define IDC_COLOR 705
#define IDC_INVERT 706
#define IDC_LOGS 3
#define IDC_FRAME 105
#define IDC_LEGEND 211
#define IDC_VALUE 221
#define IDC_MAX 229
#define IDC_MIN 230
#define IDC_LEFT_TIME 231
#define IDC_RIGHT_TIME 232
#define IDC_READOUT 233
#define IDC_LOG_STATE 502
#define IDC_SOURCES 101
#define IDI_CURVEPLOT 1
#define IDC_TREND_CROSS 1
