// The peak shaving graph (dialog 146): the monthly energy figures a
// peak-shaving function keeps in the gateway, as two bar series over the
// twelve months and the current month, and their export in the log export
// format (kind 21).
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "FunctionReport.h"
#include "Plantfunc.h"
#include "zrplatform/resource.h"

constexpr int IDD_PEAKGRAPH = 146;
enum PeakGraphMode : int { kGraphConsumption = 65, kGraphLoad = 1117 };


struct GraphPair {
    float first, second;
};
// The 13 value pairs of a mode (consumption: normal, low tariff; load:
// normal, peak); false after the message of a missing or unreadable row.
bool ReadGraphTables(uint8_t number, int mode, GraphPair pairs[13]);
// The gateway's ID code from NETCNF ("" when it has none).
std::string GatewayIdCode(const char* gateway);
// The last day of a month (1-12) of a year.
int LastDayOfMonth(int year, int month);

struct PeakGraphExport {
    std::string functionName;
    uint8_t number = 0;
    std::string gateway, idCode;
    GraphPair consumption[13]{}, load[13]{};
    char list = ',', decimal = '.';
};
// What follows the first line of the file, for the local date given.
std::string PeakGraphExportBody(const PeakGraphExport& e, const struct tm& now);
// The first line: "21 " and the sum of the body's bytes in 11 digits.
std::string PeakGraphExportHeader(const std::string& body);
// The proposed file name "MCyymm01.csv" of a local date.
std::string PeakGraphFileName(const struct tm& now);
// Writes the file (placeholder first, the header at the end); false after the message of text 204.
bool WritePeakGraphFile(HWND owner, const std::string& path, const std::string& body);
// The whole export of button 1121: separators, file dialog, tables, file.
bool ExportGraphCsv(HWND owner, const char* gateway, uint8_t number, const std::string& name);

// IDCANCEL when closed, -1 when the table row is missing or unreadable.
int RunPeakShavingGraph(HWND owner, const char* gateway, uint8_t number, uint8_t type, const std::string& name,
                        int mode);
void AddPeakGraphResources(zrm::Resources& r);
