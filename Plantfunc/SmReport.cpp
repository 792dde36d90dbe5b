// The printed report of a system-manager unit's schedules: the list of all
// schedules, then each chosen schedule with its times or its holidays, on
// the pages, fonts and page header of the function report.
#include <cstdio>
#include <cstring>

#include "FunctionReport.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "ZR32.h"
#include "zrplatform/profile.h"

namespace {

using mcfreport::Format;
using mcfreport::Pad;
std::string KindName(int kind) { return LoadMcfText(5001 + kind); }

class ScheduleReport {
public:
    McfReport report;

    void Build(const char* address, const char* idCode, const std::vector<uint8_t>& numbers) {
        report.lines.clear();
        bool printed = false;
        for (uint8_t n : numbers) {
            ZRSCMCDEF r{};
            const short st = DbGetC("ZRSCMCDEF", 2, &n, sizeof n, &r, sizeof r, DbOpGetEqual, 0);
            if (st != 0) {
                ReportDbError("ZRSCMCDEF", st);
                continue;
            }
            if (!printed) Overview(address, idCode);
            Schedule(r, printed);
            printed = true;
        }
    }

private:
    void Line(const std::string& text, int style = 0) { report.lines.push_back({text, style}); }

    void Overview(const char* address, const char* idCode) {
        Line(Format("%s: %s, %s ", LoadDialogItemText(IDD_OVERVIEW, 302, "Network").c_str(), address, idCode),
             McfReport::kBold);
        Line("");
        Line(Pad(Format("%-20s %-20s %-10s ", LoadMcfText(300).c_str(), LoadMcfText(301).c_str(), LoadMcfText(305).c_str())),
             McfReport::kBold | McfReport::kUnderline);
        ZRSCMCDEF r{};
        for (int k = 1; k <= 255; k = r.byMCFNo + 1) {
            uint8_t key[2] = {static_cast<uint8_t>(k), 0};
            if (DbGetC("ZRSCMCDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetGreaterOrEqual, 0) != 0) break;
            Line(Format("%-20s %-20s %-10d", KindName(r.byMCFType).c_str(), ZrscField(r.szSchDesc).c_str(), r.byMCFNo));
        }
        Line(Pad(""), McfReport::kBold | McfReport::kUnderline);
    }

    void Schedule(const ZRSCMCDEF& r, bool later) {
        // A later schedule starts a page with the page break, or when few lines are left.
        Line("", later ? McfReport::kNewFunction : McfReport::kNewFunction | McfReport::kFirstFunction);
        Line(std::string(60, '*'), McfReport::kBold);
        Line("", McfReport::kBold);
        Line(Format("%s: %-3d %s: %s  %s: %s", LoadMcfText(305).c_str(), r.byMCFNo, LoadMcfText(301).c_str(),
                    ZrscField(r.szSchDesc).c_str(), LoadMcfText(300).c_str(), KindName(r.byMCFType).c_str()),
             McfReport::kBold);
        Line("", McfReport::kBold);
        const int kind = r.byMCFType;
        if (kind == kZrscHolidays)
            Line(Format("%s     %s      %s      %s     %s     %s", "ScheduleId", "Schedule Name", "Start", "End", "Open",
                        "Close"),
                 McfReport::kBold);
        else if (IsDefrostKind(kind))
            Line(Format("%s   %s      %s", "OnTime", "OffTime", "Type"), McfReport::kBold);
        else
            Line(Format("%s   %s      %s    %s     %s", "OnTime", "OffTime", "WeekDays", "Holidays", "Type"),
                 McfReport::kBold);
        Line("");
        if (kind == kZrscHolidays) {
            const ZrscHolidayRow* h = RecordHolidays(r);
            for (int i = 0; i < r.lSchCount && i < kZrscMaxHolidays; ++i) {
                Line(Format("%8d   %18s     %2s/%2s      %2s/%2s   %2s:%2s    %2s:%2s", h[i].lId,
                            ZrscField(h[i].szDesc).c_str(), ZrscField(h[i].start.day).c_str(), ZrscField(h[i].start.month).c_str(), ZrscField(h[i].end.day).c_str(),
                            ZrscField(h[i].end.month).c_str(), ZrscField(h[i].start.hour).c_str(), ZrscField(h[i].start.minute).c_str(), ZrscField(h[i].end.hour).c_str(), ZrscField(h[i].end.minute).c_str()));
                Line("");
            }
            return;
        }
        for (const ZrscScheduleRow& e : RecordRows(r)) {
            if (IsDefrostKind(kind))
                Line(Format("%2s:%2s     %2s:%2s     %8s", ZrscField(e.onTime.hour).c_str(), ZrscField(e.onTime.minute).c_str(), ZrscField(e.offTime.hour).c_str(),
                            ZrscField(e.offTime.minute).c_str(), ZrscField(e.szType).c_str()));
            else
                Line(Format("%2s:%2s     %2s:%2s     %8s     %8s     %8s", ZrscField(e.onTime.hour).c_str(), ZrscField(e.onTime.minute).c_str(),
                            ZrscField(e.offTime.hour).c_str(), ZrscField(e.offTime.minute).c_str(), ZrscField(e.szWeekdays).c_str(),
                            ZrscField(e.szHolidays).c_str(), ZrscField(e.szType).c_str()));
            Line("");
        }
    }
};

}  // namespace

bool PrintZrscScheduleReport(const char* address, const char* idCode, const std::vector<uint8_t>& numbers, HWND owner) {
    if (numbers.empty()) return false;
    ScheduleReport report;
    report.Build(address, idCode, numbers);
    if (report.report.lines.empty()) return false;
    const bool pageBreak = GetPrivateProfileInt("PLANTFUNC", "PageBreak", 0, TeskIniFile()) != 0;
    return RunReportPrint(owner, report.report, pageBreak);
}
