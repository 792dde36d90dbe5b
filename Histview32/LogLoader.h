// Loading the samples of the selected curves for one period into a graph
// block: first-generation logs (ZRLOG family) and second-generation logs
// (ZR2LOG family).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "CurveData.h"

constexpr int64_t kEarliestPeriodStart = 631152000;  // 1990-01-01 00:00:00
constexpr int64_t kLatestPeriodEnd = 2145916740;     // 2037-12-31 23:59:00

// Both take the owner of message boxes (its check box 701 switches the
// curve offsets on), the graph block, the paging direction and the period,
// which they may clamp; the result is a set of LOAD_* bits, or -1.
int16_t LoadFirstGenCurves(HWND owner, GraphData* graph, uint8_t direction, int64_t* start, int64_t* end);
int16_t LoadSecondGenCurves(HWND owner, GraphData* graph, uint8_t direction, int64_t* start, int64_t* end);

struct ZRLOG;
// The parameter line (start time 0) of a first-generation curve.
bool ReadFirstGenParameterLine(const char* table, const CurveSelection& s, ZRLOG* line);
// Takes and dispatches every waiting message of the thread.
void PumpMessages();
// A message box with text and caption numbers of the program's texts.
int ShowTextMessageCaption(HWND owner, int textNo, int captionNo, UINT style);
// One read through the record interface with a where-tail; both table
// names of the request are the table named in the call.
short ReadWhere(const char* table, void* key, short keyLen, void* record, short recordLen, short op,
                const std::string& tail);
