// The printed report of a gateway's control functions.
#pragma once

#include <string>
#include <vector>

#include "Plantfunc.h"
#include "YearlySchedule.h"

// The text of a report line, and a line padded to the report's 110 characters.
namespace mcfreport {
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Pad(const std::string& s);
}  // namespace mcfreport

// The report's lines, built from MCDEF and then laid out on pages.
class McfReport {
public:
    // kNewFunction: a function starts (a page with the page break, or when few
    // lines are left); with kFirstFunction only when few lines are left.
    enum Style { kBold = 1, kUnderline = 2, kItalic = 4, kNewFunction = 8, kFirstFunction = 16 };
    struct ReportLine {
        std::string text;
        int style = 0;
    };
    std::vector<ReportLine> lines;

    // The overview of all functions, then each function that has a header row.
    void Build(const char* gateway, const char* idCode, const std::vector<uint8_t>& numbers);
    // Pages with the page header; a function starts a page when pageBreak is
    // set or fewer than 15 lines are left.
    bool Print(HDC dc, bool pageBreak);

private:
    void Line(const std::string& text, int style = 0);
    void Overview(const char* gateway, const char* idCode);
    void Function(const char* gateway, const McfRow& header, bool first);
    void DataSection(const McfRow& header, const uint8_t* slots, const char* caption);
    void Weekly(uint8_t number, const McfRow& first);
    void AlarmSettings(uint8_t type, const McfRow& settings);
    void DefrostSchedules(const McfRow& schedules);
    void Exceptions(uint8_t number);
    void References(const char* gateway, uint8_t number, uint8_t slotType, const uint8_t* slots, const char* caption);
    bool ReferenceLine(const char* gateway, const McfRow& row);
};

// The "Printing MCF blocks" dialog (one Cancel button): while it is open it
// asks for the printer with the print dialog and prints the report, then
// closes itself. False when nothing was printed (the printer choice
// cancelled, or the document not started).
constexpr int IDD_PRINTMCF = 168;
bool RunReportPrint(HWND owner, McfReport& report, bool pageBreak);

// Prints the report on the printer the user chooses; false when nothing was printed.
bool PrintFunctionReport(const char* gateway, const char* idCode, const std::vector<uint8_t>& numbers,
                         HWND owner = nullptr);
