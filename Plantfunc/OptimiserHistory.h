// The optimiser history (dialog 163): the critical cases of the last 24
// hours and 7 days, one bar chart each, and their export.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MultiParamList.h"
#include "zrplatform/resource.h"

constexpr int IDD_OPTIMISER_HISTORY = 163;
constexpr uint8_t kHistory24h = 3, kHistory7d = 4;

// The valid entries of the period's rows (node and section below 255); false when none.
bool LoadHistoryRows(uint8_t number, uint8_t slot, std::vector<LoadEntry>& out);
// How many other entries have more minutes; -1 beyond the array.
int CountLargerEntries(int i, const std::vector<LoadEntry>& a);
// Keeps the most critical cases of both periods (same size required), in case order.
void SelectCriticalCases(std::vector<LoadEntry>& a, std::vector<LoadEntry>& b);
// Fills the chart of a period; the axis maxima as set.
void DrawHistoryChart(HWND dialog, HWND chart, const std::vector<LoadEntry>& entries, uint8_t slot);
// The export file's text (CR LF line ends) for the function at the time given.
std::string HistoryExportText(uint8_t number, const char* gateway, const std::string& name, const struct tm& now);
// The path the export proposes in the export folder.
std::string HistoryExportName(const std::string& folder, const char* gateway, uint8_t number);
// Asks for the file and writes it: false when nothing was written.
bool ExportHistoryCsv(HWND owner, uint8_t number, const char* gateway, const std::string& name);

int RunOptimiserHistory(HWND owner, const char* gateway, uint8_t number);
void AddOptimiserHistoryResources(zrm::Resources& r);
