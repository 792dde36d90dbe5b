// Schedules and holidays between a system-manager unit and the master
// control program: the upload of all of them as ZRSCMCDEF rows, and the
// writes of one schedule or one holiday.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "SCCommands.h"
#include "SCSchedules.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace zr32::sclink {
std::string LibraryText(int id);
}

namespace {

using namespace zr32::sclink;

std::atomic<bool> g_stop{false};

constexpr const char* kTable = "ZRSCMCDEF";

template <size_t N>
void CutInto(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// The row kind of a schedule.
void SetKind(ZRSCMCDEF& row, int16_t schedType, const std::string& usage) {
    static const uint8_t kByType[6] = {6, 4, 1, 3, 0, 2};
    if (schedType >= 0 && schedType <= 5) {
        row.byMCFType = kByType[schedType];
        return;
    }
    struct Rule { const char* start; uint8_t kind; };
    static const Rule kByUsage[] = {{"Defrost", 0}, {"Night SetBack", 1}, {"Coord Defrost", 2},
                                    {"Shutdown", 3}, {"Case Lighting", 4}, {"Misc.", 6}};
    // The last match wins; with none the kind stays as it was.
    for (const Rule& r : kByUsage)
        if (strncasecmp(usage.c_str(), r.start, std::strlen(r.start)) == 0) row.byMCFType = r.kind;
}

void FillSchedule(ZRSCMCDEF& row, const ulk::ReadScheduleDetailResponse& d) {
    SetKind(row, d.schedType, d.usage);
    row.lSchCount = d.sch_number;
    CutInto(row.szSchName, d.usage);
    row.iStagger = d.stagger;
    row.iEnable = d.enable;
    row.lSchId = d.id;
    row.lDefInterval = d.def_interval;
    CutInto(row.szSchText, d.status);
    CutInto(row.szSchDesc, d.desc);
    std::memcpy(row.dtDefStartTime, &d.def_start_time, sizeof row.dtDefStartTime);
    auto* entries = reinterpret_cast<ZrscTimeEntry*>(row.aSchRows);
    int i = 0;
    for (const ulk::ReadSch_Data& e : d.entries) {
        if (i >= d.sch_number || i >= 12) break;  // more than 12 do not fit the row
        ZrscTimeEntry& t = entries[i++];
        CutInto(t.szWeekdays, WithoutBlanks(e.weekdays));
        CutInto(t.szHolidays, WithoutBlanks(e.holidays));
        CutInto(t.szType, e.type);
        t.onTime = e.on_time;
        t.offTime = e.off_time;
    }
}

void FillHolidays(ZRSCMCDEF& row, const ulk::ReadHolidaysResponse& h) {
    row.byMCFType = kMcfHolidays;
    CutInto(row.szSchName, LibraryText(2555).substr(0, 16));
    row.lSchCount = h.holiday_count;
    auto* days = reinterpret_cast<ZrscHoliday*>(row.aHolidays);
    int i = 0;
    for (const ulk::ReadHolidays_Data& d : h.holidays) {
        if (i >= 8) break;  // more than 8 do not fit the row
        ZrscHoliday& out = days[i++];
        out.lId = d.id;
        CutInto(out.szDesc, d.desc);
        out.start = d.start;
        out.end = d.end;
        CutInto(out.start.year, "1990");
        CutInto(out.end.year, "1990");
    }
}

void Progress(HWND window, int i, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "[%d/%d]", i, n);
    SendMessage(window, WM_ZRSC_UPLOAD_PROGRESS, 0, reinterpret_cast<LPARAM>(text));
}

// The rows read so far; they reach the window only when every schedule and
// the holidays were read, so a failed upload leaves the stored ones alone.
using Rows = std::vector<std::unique_ptr<ZRSCMCDEF>>;

bool ReadAll(const char* host, HWND window, Rows& rows) {
    Owned<ulk::ReadScheduleSummary> summary{MakeCommand<ulk::ReadScheduleSummary>(ulk::ReadScheduleSummaryType)};
    if (!summary) return false;
    auto list = Run<ulk::ReadScheduleSummaryResponse>(summary.get(), host);
    if (!list) return false;
    std::vector<std::unique_ptr<ulk::ReadSchedule_Data>> schedules;
    for (ulk::ReadSchedule_Data* s : list->schedules) schedules.emplace_back(s);
    list->schedules.clear();
    const int n = static_cast<int>(schedules.size()) + 1;
    int number = 0;
    for (const auto& s : schedules) {
        if (g_stop) return false;
        Progress(window, number + 1, n);
        Owned<ulk::ReadScheduleDetail> detail{MakeCommand<ulk::ReadScheduleDetail>(ulk::ReadScheduleDetailType)};
        if (!detail) return false;
        detail->id = s ? s->id : 0;
        auto d = Run<ulk::ReadScheduleDetailResponse>(detail.get(), host);
        if (!d) return false;
        auto row = std::make_unique<ZRSCMCDEF>();
        std::memset(row.get(), 0, sizeof *row);
        row->byMCFNo = static_cast<uint8_t>(++number);
        FillSchedule(*row, *d);
        rows.push_back(std::move(row));
    }
    if (g_stop) return false;
    Owned<ulk::ReadHolidaysCommand> holidays{MakeCommand<ulk::ReadHolidaysCommand>(ulk::ReadHolidays)};
    if (!holidays) return false;
    Progress(window, n, n);
    auto h = Run<ulk::ReadHolidaysResponse>(holidays.get(), host);
    if (!h) return false;
    auto row = std::make_unique<ZRSCMCDEF>();
    std::memset(row.get(), 0, sizeof *row);
    row->byMCFNo = static_cast<uint8_t>(++number);
    FillHolidays(*row, *h);
    rows.push_back(std::move(row));
    return true;
}

// "HH" and "MM" of a date text, as the write takes them.
template <size_t N>
void CopyField(char (&out)[N], const char (&in)[3]) {
    std::memset(out, 0, N);
    std::memcpy(out, in, std::min<size_t>(N - 1, strnlen(in, 3)));
}

}  // namespace

extern "C" void StopUploadingSchedules(void) { g_stop = true; }

extern "C" void StartUploadSchedules(char* host, HWND window, int, int) {
    g_stop = false;
    SCTraceStart(host);
    Rows rows;
    if (!ReadAll(host, window, rows)) {
        // A stop ends the upload quietly; a failure says so.
        if (!g_stop) PostMessage(window, WM_ZRSC_UPLOAD_END, 1, 0);
        return;
    }
    // The new rows replace the stored ones.
    DbDeleteC(kTable, 0);
    for (auto& row : rows) PostMessage(window, WM_ZRSC_UPLOAD_ROW, 0, reinterpret_cast<LPARAM>(row.release()));
    PostMessage(window, WM_ZRSC_UPLOAD_END, 0, 0);
    SCTraceEnd();
}

extern "C" short SendPlantfuncDataToHardware(char* host, ZRSCMCDEF row, const WCHAR* account, int authorization, int,
                                             const WCHAR* password) {
    SCTraceStart(host);
    if (row.byMCFType == kMcfHolidays || row.byMCFType > 6) {
        zr32::ShowMessage(LibraryText(253).c_str(), LibraryText(2551).c_str(), MB_OK);
        SCTraceEnd();
        return 2;  // nothing was written
    }
    Owned<ulk::WriteTimeScheduleCommand> write{MakeCommand<ulk::WriteTimeScheduleCommand>(ulk::WriteTimeSchedule)};
    if (!write) return 1;
    write->sch_number = row.lSchCount;
    write->id = row.lSchId;
    const auto* entries = reinterpret_cast<const ZrscTimeEntry*>(row.aSchRows);
    std::vector<std::unique_ptr<ulk::WriteSch_Data>> data;
    for (int i = 0; i < row.lSchCount && i < 12; ++i) {
        Owned<ulk::WriteSch_Data> e{MakeCommand<ulk::WriteSch_Data>(ulk::WriteSchData)};
        if (!e) continue;
        std::memset(&e->on_time, 0, sizeof e->on_time);
        std::memset(&e->off_time, 0, sizeof e->off_time);
        CopyField(e->on_time.hour, entries[i].onTime.hour);
        CopyField(e->on_time.minute, entries[i].onTime.minute);
        CopyField(e->off_time.hour, entries[i].offTime.hour);
        CopyField(e->off_time.minute, entries[i].offTime.minute);
        std::memcpy(e->weekdays, entries[i].szWeekdays, sizeof e->weekdays);
        std::memcpy(e->holidays, entries[i].szHolidays, sizeof e->holidays);
        e->weekdays[sizeof e->weekdays - 1] = e->holidays[sizeof e->holidays - 1] = 0;
        write->entries.push_back(e.get());
        data.push_back(std::move(e));
    }
    SetText(write->user, reinterpret_cast<const char16_t*>(account));
    SetText(write->password, reinterpret_cast<const char16_t*>(password));
    SetText(write->auth, std::to_string(authorization).c_str());
    auto result = Run<WriteScheduleResult>(write.get(), host);
    write->entries.clear();
    if (!result) return 1;
    return result->status != 0 ? 2 : 0;
}

extern "C" int SendHolidayDataToHardware(char* host, ZrscHoliday holiday, const WCHAR* account, int authorization,
                                         const WCHAR* password) {
    SCTraceStart(host);
    Owned<ulk::WriteHolidayCommand> write{MakeCommand<ulk::WriteHolidayCommand>(ulk::WriteHoliday)};
    if (!write) return 1;
    SetText(write->action, "write_holiday_sch");
    SetText(write->desc, std::string(holiday.szDesc, strnlen(holiday.szDesc, sizeof holiday.szDesc)).c_str());
    write->id = holiday.lId;
    CopyField(write->start_day, holiday.start.day);
    CopyField(write->start_month, holiday.start.month);
    CopyField(write->end_day, holiday.end.day);
    CopyField(write->end_month, holiday.end.month);
    CopyField(write->open_hour, holiday.start.hour);
    CopyField(write->open_minute, holiday.start.minute);
    CopyField(write->close_hour, holiday.end.hour);
    CopyField(write->close_minute, holiday.end.minute);
    SetText(write->user, reinterpret_cast<const char16_t*>(account));
    SetText(write->password, reinterpret_cast<const char16_t*>(password));
    SetText(write->auth, std::to_string(authorization).c_str());
    auto result = Run<ulk::WriteHolidayResponse>(write.get(), host);
    SCTraceEnd();
    if (!result) return 1;
    return result->status != 0 ? 2 : 0;
}
