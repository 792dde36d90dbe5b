// Trend logs: the plotted curves recorded as a first-generation log of the
// PC's own gateway "255:255" in ZRLOG, with the dialog that lists, starts,
// stops and deletes them, and the saving driven by the trend window's timer.
#include <zrplatform/tz.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Curveplot.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRLOG.h"
#include "Trace.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

namespace {

constexpr const char* kGateway = "255:255";

template <size_t N>
void Put(char (&to)[N], const char* from) {
    // The precision limits the read as well as the write: at most N-1 characters are taken, so a
    // longer source is cut and the result is terminated.
    std::snprintf(to, N, "%.*s", static_cast<int>(N - 1), from);
}

std::string Text(int n) {
    char buf[256] = {};
    LoadTextString(Cp().logDialog, Cp().instance, n, buf, sizeof buf);
    return buf;
}

HWND Item(int id) { return GetDlgItem(Cp().logDialog, id); }

// Dispatches what is waiting between two row writes, so the windows stay alive during a save. A
// timer tick or a button click can thus run in the middle of SaveTrendSamples.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Local time of t counted as the helper module counts it.
int32_t LocalSeconds(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm lt{};
    zrm_localtime(&tt, &lt);
    return SecondsSince1970(&lt);
}

// Fields common to all rows of a log. The rest stays zero; in particular lStartTime 0 is what
// separates head and parameter rows from data rows when a log is deleted. A source without a
// gateway is stored under the PC's own.
ZRLOG Base(const TrendCurveSource& s) {
    ZRLOG r{};
    Put(r.szZRASysAdr, s.gateway[0] ? s.gateway : kGateway);
    r.wLogNo = Cp().log.number;
    r.byLogType = 1;
    return r;
}

bool Insert(ZRLOG& r) {
    if (DbInsertC("ZRLOG", 0, &r, sizeof r) == 0) return true;
    // A lost row is said: the log goes on with the next rows.
    ZRTrace("\n Trend log %u: a row could not be stored\n", r.wLogNo);
    // Only the first failure opens a box; later ones are only traced and counted, so that a
    // lasting database error does not stop every save with a message.
    if (Cp().log.failedInserts++ == 0) {
        char text[256] = {}, caption[256] = {};
        LoadTextString(Cp().trend, Cp().instance, 582, text, sizeof text);
        LoadTextString(Cp().trend, Cp().instance, 576, caption, sizeof caption);
        MessageBox(Cp().logDialog ? Cp().logDialog : Cp().trend, text, caption, MB_OK | MB_ICONWARNING);
    }
    return false;
}

void WriteParameterRow(int i) {
    const TrendCurveSource& s = Cp().sources[i];
    ZRLOG r = Base(s);
    r.byRecType = 1;
    Put(r.szZRCSysAdr, s.controller);
    r.iBlockType = s.blockType;
    r.iBlockNo = s.blockNo;
    r.iParNo = s.parNo;
    r.u_ParStmDat.byParType = s.parType;
    Put(r.u_ParStmDat.szParText, s.parText);
    Put(r.u_ParStmDat.szParDefText, s.parDefText);
    // The disk period is entered in hours and stored in seconds: 336 becomes 1209600.
    // ShowSelectedLog divides it back.
    r.lDelTime = static_cast<int32_t>(Cp().log.diskPeriod) * 3600;
    Insert(r);
}

// Stores one block of samples starting at index first. valid is recorded as the used length, while
// copied limits how many values are transferred; the two may differ.
void WriteDataRow(int curve, int first, int valid, int copied) {
    Curveplot& cp = Cp();
    const TrendCurveSource& s = cp.sources[curve];
    ZRLOG r = Base(s);
    r.byRecType = 1;
    Put(r.szZRCSysAdr, s.controller);
    r.iBlockType = s.blockType;
    r.iBlockNo = s.blockNo;
    r.iParNo = s.parNo;
    // The row's time is that of its first sample: with 2 seconds per sample, a row from sample 100
    // starts 200 seconds after the left edge.
    r.lStartTime = LocalSeconds(cp.chart.leftEdge + static_cast<int64_t>(cp.log.sampleInterval) * first);
    if (valid < 0) valid = 0;
    r.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(valid);
    r.u_LogDat.wLogInterval = cp.log.sampleInterval;
    // Bytes of 0xFF make each float a NaN, so entries without a sample cannot be taken for a
    // measured zero.
    std::memset(r.u_LogDat.flDataTab, 0xFF, sizeof r.u_LogDat.flDataTab);
    for (int k = 0; k < copied && first + k < kSamples && k < 100; ++k) {
        const float v = cp.curves[curve].samples[first + k];
        if (v != kNoValue) r.u_LogDat.flDataTab[k] = v;
    }
    Insert(r);
    Pump();
}

// Both formats put seven characters between name and number, so the digits start at column 28 with
// or without the star. The readers scan from column 27 and expect three digits of number, three of
// type and then the gateway: "007001255:255" is log 7, type 1, gateway 255:255. Change the layout
// and those scans together.
std::string Line(const ZRLOG& head, bool marked) {
    char line[96];
    std::snprintf(line, sizeof line, marked ? "%-21s *     %03u%03u%-7s%-7s" : "%-21s       %03u%03u%-7s%-7s",
                  head.u_LogStmDat.szLogName, head.wLogNo, head.byLogType, head.szZRASysAdr, head.szZRCSysAdr);
    return line;
}

// The characters come from DATABASE.INI as a list separated by commas, so a comma itself cannot be
// forbidden this way. An empty list allows every name.
bool ForbiddenName(const char* name) {
    char list[100] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", list, sizeof list, GetINIFullPath("DATABASE.INI"));
    for (const char* p = list; *p; ++p)
        if (*p != ',' && std::strchr(name, *p)) {
            char text[256] = {}, caption[256] = {};
            ZRGetStringTxtTaskName("CURVEPLOT", 581, text, 255);
            ZRGetStringTxtTaskName("CURVEPLOT", 576, caption, 255);
            MessageBox(Cp().logDialog, (std::string(text) + list).c_str(), caption, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
            return true;
        }
    return false;
}

void EnableInputs(bool on) {
    for (int id : {101, 202, 203, 204, 206, 207}) EnableWindow(Item(id), on);
}

// States 0 and 3 leave the text empty, which clears an earlier message.
void ShowState() {
    if (!Cp().trend) return;
    const int16_t st = Cp().log.state;
    char text[64] = {};
    if (st == 1) LoadTextString(Cp().trend, Cp().instance, 111, text, sizeof text);
    if (st == 2) LoadTextString(Cp().trend, Cp().instance, 110, text, sizeof text);
    SetDlgItemText(Cp().trend, IDC_LOG_STATE, text);
}

// Reloads the list and prepares the next log. With all numbers 1 to 99 in use the number field is
// emptied and the start button disabled.
void TakeFreeNumber() {
    const int free = FillTrendLogList(Cp().logDialog);
    if (free > 99) {
        SetDlgItemText(Cp().logDialog, 201, "");
        EnableWindow(Item(4), FALSE);
    } else {
        Cp().log.number = static_cast<uint16_t>(free);
        SetDlgItemText(Cp().logDialog, 201, std::to_string(free).c_str());
        EnableWindow(Item(4), TRUE);
    }
}

}  // namespace

int FillTrendLogList(HWND dialog) {
    std::set<int> used;
    HWND list = dialog ? GetDlgItem(dialog, 101) : nullptr;
    if (list) SendMessage(list, LB_RESETCONTENT, 0, 0);
    ZRLOG_KEY0 key{};
    Put(key.szZRASysAdr, kGateway);
    key.byLogType = 1;
    ZRLOG row{};
    std::string marked;
    // The search returns the next greater row when there is no exact match, so the row itself must
    // be checked for type and gateway to notice the end of the PC's own logs.
    while (DbGetC("ZRLOG", 0, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0) == 0 &&
           row.byLogType == 1 && std::strncmp(row.szZRASysAdr, kGateway, 7) == 0) {
        used.insert(row.wLogNo);
        const bool mark = Cp().log.state != 0 && row.wLogNo == Cp().log.number;
        if (list) {
            const std::string line = Line(row, mark);
            if (SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())) < 0) break;
            if (mark) marked = line;
        }
        // Asking for the following number with the other key fields at zero skips the remaining
        // rows of this log, so each log costs one read. With logs 1, 2 and 4 the keys run 1, 2, 3,
        // 5 and the first free number is 3.
        key = ZRLOG_KEY0{};
        Put(key.szZRASysAdr, kGateway);
        key.byLogType = 1;
        key.wLogNo = static_cast<uint16_t>(row.wLogNo + 1);
    }
    if (list && !marked.empty())
        SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(marked.c_str()));
    for (int n = 1; n <= 99; ++n)
        if (!used.count(n)) return n;
    return 100;
}

// Goes back from the left edge to local midnight and adds the entered time; a time of day before
// the left edge means the next day. With the left edge at 23:50:20, an entry of 0:10 first gives
// 00:10 of the same day and then, as 1430 minutes exceed 10, one day is added. The same minute
// stays on the same day: 14:05 on an edge of 14:05:40 gives 14:05:00.
int64_t TrendLogStartTime(int64_t leftEdge, int hours, int minutes) {
    const int64_t minute = leftEdge - leftEdge % 60;
    const time_t tt = static_cast<time_t>(minute);
    struct tm lt{};
    zrm_localtime(&tt, &lt);
    int64_t start = minute - (lt.tm_hour * 3600 + lt.tm_min * 60) + hours * 3600 + minutes * 60;
    if (lt.tm_hour * 60 + lt.tm_min > hours * 60 + minutes) start += 86400;
    return start;
}

void SaveTrendSamples() {
    Curveplot& cp = Cp();
    TrendLog& log = cp.log;
    // WriteDataRow pumps messages, and a timer tick handled there would otherwise start a second
    // save.
    log.saving = true;
    // State 3 is set before the rows are written, so this save is the last one and TrendLogTick
    // can end the log right after it.
    if (cp.now() >= log.stopTime) log.state = 3;
    const int n = cp.chart.count, c = log.countdownBefore;
    for (int i = 0; i <= cp.entry && i < kCurves; ++i) {
        // A curve that joined after the log began has no parameter row yet; it gets one before its
        // first data row.
        if (i >= log.parRows) {
            WriteParameterRow(i);
            log.parRows = static_cast<uint8_t>(i + 1);
        }
        if (n <= 100) {
            WriteDataRow(i, 0, n, 100);
        } else if (n <= 125) {
            // For 120 samples this writes a full row of 0 to 99 and a second row from 100 with 20
            // valid values.
            WriteDataRow(i, 0, 100, 100);
            WriteDataRow(i, 100, n - 100, 50);
        } else if (c <= 0) {
            WriteDataRow(i, 0, 100, 100);
        } else if (c >= 77) {
            WriteDataRow(i, 100, n - 100, 50);
        } else if (c >= 52) {
            WriteDataRow(i, 75, n - 75, 75);
        } else if (c >= 27) {
            WriteDataRow(i, 50, n - 50, 100);
        } else {
            WriteDataRow(i, 25, 100, 100);
            WriteDataRow(i, 125, n - 125, 25);
        }
    }
    log.saving = false;
}

// A save is due when the countdown has run out or the stop time is reached, but only in state 2; a
// log still waiting for its start passes through untouched. The end step comes second, so a save
// that sets state 3 is followed by the end in the same tick.
void TrendLogTick() {
    Curveplot& cp = Cp();
    TrendLog& log = cp.log;
    // Save.
    if ((cp.chart.saveCountdown <= 0 || cp.now() >= log.stopTime) && log.state == 2 && !log.saving) {
        // The old countdown must be kept before it is reset, because SaveTrendSamples picks its
        // rows by it.
        log.countdownBefore = cp.chart.saveCountdown;
        cp.chart.saveCountdown = 100;
        SaveTrendSamples();
    }
    // End.
    if (log.state == 3 && !log.saving) {
        WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
        // The state is cleared before TakeFreeNumber, which would otherwise mark a finished log as
        // running in the refilled list.
        log.state = 0;
        log.number = 0;
        ShowState();
        if (cp.trend) EnableWindow(GetDlgItem(cp.trend, IDC_SCALE), TRUE);
        if (cp.logDialog) {
            SetDlgItemText(cp.logDialog, 4, Text(100).c_str());
            TakeFreeNumber();
            SetDlgItemText(cp.logDialog, 206, "");
            SetDlgItemText(cp.logDialog, 207, "");
            EnableInputs(true);
        }
    }
}

// Returns the new state, 1 or 2, or 0 when the name was refused. The new state is held in a local
// variable until the head is written, so a refusal leaves log.state as it was.
int StartTrendLog(HWND dialog) {
    Curveplot& cp = Cp();
    TrendLog& log = cp.log;
    Chart& c = cp.chart;
    if (c.count >= 126) {
        // Only the newest 125 samples are kept. With 140 samples the first 15 are dropped, samples
        // 15 to 139 move to 0 to 124 and the tail is marked empty. All eight slots move together
        // because they share one time axis.
        const int drop = c.count - 125;
        for (int i = 0; i < kCurves; ++i) {
            float* s = cp.curves[i].samples;
            std::memmove(s, s + drop, sizeof(float) * 125);
            for (int j = 125; j < kSamples; ++j) s[j] = kNoValue;
        }
        // Both times move by the dropped samples, so that each remaining sample keeps its own
        // time. The countdown of zero makes the next tick save at once if the log is in state 2.
        c.start += drop * SecondsPerSample(c.interval);
        c.leftEdge += drop * SecondsPerSample(c.interval);
        c.count = 125;
        c.saveCountdown = 0;
        cp.redraw = true;
    }
    log.parRows = 0;
    char hours[4] = {}, minutes[4] = {}, name[17] = {};
    GetDlgItemText(dialog, 206, hours, sizeof hours);
    GetDlgItemText(dialog, 207, minutes, sizeof minutes);
    int16_t state;
    // Only with both hours and minutes filled in does the log wait for a start time. Otherwise it
    // begins at the left edge, so the samples already on the plot are recorded too.
    if (hours[0] && minutes[0]) {
        log.startHours = std::atoi(hours);
        log.startMinutes = std::atoi(minutes);
        log.startTime = TrendLogStartTime(c.leftEdge, log.startHours, log.startMinutes);
        state = 1;
    } else {
        const time_t tt = static_cast<time_t>(c.leftEdge);
        struct tm lt{};
        zrm_localtime(&tt, &lt);
        log.startHours = lt.tm_hour;
        log.startMinutes = lt.tm_min;
        log.startTime = c.leftEdge;
        state = 2;
    }
    GetDlgItemText(dialog, 202, name, sizeof name);
    if (ForbiddenName(name)) {
        SetFocus(GetDlgItem(dialog, 202));
        return 0;
    }
    if (!name[0]) {
        char text[256] = {}, caption[256] = {};
        LoadTextString(dialog, cp.instance, 450, text, sizeof text);
        LoadTextString(dialog, cp.instance, 576, caption, sizeof caption);
        MessageBox(dialog, text, caption, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, 202));
        return 0;
    }
    char value[8] = {};
    GetDlgItemText(dialog, 203, value, sizeof value);
    log.diskPeriod = static_cast<uint16_t>(std::atoi(value));
    log.sampleInterval = static_cast<uint16_t>(SecondsPerSample(c.interval));
    GetDlgItemText(dialog, 204, value, sizeof value);
    log.stopAfter = static_cast<uint16_t>(std::atoi(value));
    // stopAfter is in minutes and counts from the start of the log, not from the moment the button
    // is pressed.
    log.stopTime = (state == 1 ? log.startTime : c.leftEdge) + static_cast<int64_t>(log.stopAfter) * 60;
    // The head: the lowest controller of the sources.
    int lowest = 0;
    bool same = true;
    // The head carries the alphabetically lowest controller name of the curves. Its id code is
    // filled in only if all curves come from the same controller, as it would not fit the others.
    for (int i = 1; i <= cp.lastCurve; ++i) {
        if (std::strcmp(cp.sources[i].controller, cp.sources[lowest].controller) < 0) lowest = i;
        if (std::strcmp(cp.sources[i].controller, cp.sources[0].controller) != 0) same = false;
    }
    ZRLOG head = Base(cp.sources[0]);
    head.byRecType = 0;
    Put(head.szZRCSysAdr, cp.sources[lowest].controller);
    char zra[16] = {};
    LoadTextString(dialog, cp.instance, 10, zra, sizeof zra);
    Put(head.u_LogStmDat.szZRAIdCode, zra);
    if (same) Put(head.u_LogStmDat.szZRCIdCode, cp.sources[lowest].idCode);
    // The name is padded to 16 characters before the number, so "Boiler" as log 7 gives a text of
    // 20 characters ending in " 007". ShowSelectedLog relies on this width to cut the number off
    // again.
    std::snprintf(head.u_LogStmDat.szLogName, sizeof head.u_LogStmDat.szLogName, "%-16.16s %03u", name, log.number % 1000u);
    Insert(head);
    log.state = state;
    for (int i = 0; i <= cp.entry && i < kCurves; ++i) {
        WriteParameterRow(i);
        log.parRows = static_cast<uint8_t>(i + 1);
    }
    HWND list = GetDlgItem(dialog, 101);
    // An index of -1 clears the selection of the whole list, so that only the new line ends up
    // selected.
    SendMessage(list, LB_SETSEL, FALSE, -1);
    const std::string line = Line(head, true);
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessage(list, LB_SETSEL, TRUE, at);
    return state;
}

void StopTrendLog() {
    Curveplot& cp = Cp();
    WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
    // The button is disabled first because the save below pumps messages, and a second click could
    // otherwise run this function again. TakeFreeNumber enables it when a number is free.
    EnableWindow(Item(4), FALSE);
    // Only a log that is recording has samples to write; one still waiting for its start is simply
    // dropped.
    if (cp.log.state == 2 && !cp.log.saving) {
        cp.log.countdownBefore = cp.chart.saveCountdown;
        SaveTrendSamples();
    }
    // Must come before TakeFreeNumber, as a state other than 0 puts the star on the old number's
    // line.
    cp.log.state = 0;
    TakeFreeNumber();
    SetDlgItemText(cp.logDialog, 206, "");
    SetDlgItemText(cp.logDialog, 207, "");
    EnableInputs(true);
    if (cp.trend) EnableWindow(GetDlgItem(cp.trend, IDC_SCALE), TRUE);
    ShowState();
    SetDlgItemText(cp.logDialog, 4, Text(100).c_str());
    SetFocus(Item(202));
}

// The second table is tried even if the first fails; the result is true only when both deletions
// succeeded.
bool DeleteTrendLog(uint16_t number, const char* gateway) {
    const std::string where = CMySQLZRLOG::LogRowsWhere(gateway, number, 1);
    bool ok = true;
    for (const std::string& table : {CMySQLZRLOG::SplitTableOf(gateway), std::string("ZRLOG")})
        if (CMySQLZRLOG::DeleteRowsWhere(table.c_str(), where) != 0) ok = false;
    return ok;
}

namespace {

// Set by the progress dialog's Cancel while logs are deleted.
bool g_deleteCancelled = false;

// Runs after each deleted row. The click on Cancel reaches the log dialog through this loop, and
// its handler sets g_deleteCancelled.
void PumpWaiting() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// A row of a log deleted by all its key fields from one table.
void DeleteLogRow(const std::string& table, const ZRLOG& r) {
    char where[400];
    // Number and type alone would match the whole log. Block, parameter and controller tell the
    // parameter rows of its curves apart, and the start time tells the data rows of one curve
    // apart.
    std::snprintf(where, sizeof where,
                  "where szZRASysAdr = %s AND wLogNo = %u AND byRecType = %u AND lStartTime = %d AND byLogType = %u "
                  "AND iParNo = %d AND szZRCSysAdr = %s AND iBlockType = %d AND iBlockNo = %d",
                  zrsql::QuoteField(r.szZRASysAdr, 8).c_str(), r.wLogNo, r.byRecType, r.lStartTime, r.byLogType,
                  r.iParNo, zrsql::QuoteField(r.szZRCSysAdr, 8).c_str(), r.iBlockType, r.iBlockNo);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", where);
    DbDeleteCEx(table.c_str(), 0, &req);
}

// Deletes one log row by row with the bar: its data rows from the split
// table, then, unless Cancel came, its head and parameter rows from the
// split table and ZRLOG.
void DeleteLogWithProgress(uint16_t number, uint8_t type, const char* gateway, const std::string& line) {
    std::vector<ZRLOG> data, heads;
    ZRLOG_KEY0 key{};
    Put(key.szZRASysAdr, gateway);
    key.byLogType = type;
    key.wLogNo = number;
    ZRLOG row{};
    auto same = [&](const ZRLOG& r) {
        return std::strncmp(r.szZRASysAdr, gateway, 7) == 0 && r.byLogType == type && r.wLogNo == number;
    };
    // Heads and parameter rows from ZRLOG; a key with a start time reads the
    // data rows from the log's split table.
    for (int32_t start : {0, 1}) {
        key.lStartTime = start;
        for (short st = DbGetC("ZRLOG", 0, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
             st == 0 && same(row); st = DbRelGetC("ZRLOG", 0, &row, sizeof row, DbOpGetNext, 0)) {
            // The two passes take disjoint rows: the first only start time 0, the second only
            // later data rows. They are collected before anything is deleted, which keeps the
            // deletions out of the running read and gives the progress bar its total.
            if (start == 0 && row.lStartTime == 0) heads.push_back(row);
            if (start == 1 && row.lStartTime > 0 && row.byRecType == 1) data.push_back(row);
        }
    }
    Pgrs000SetRangeLong(static_cast<int32_t>(data.size() + heads.size()));
    Pgrs000SetPosLong(0);
    Pgrs000SetText(101, line.substr(0, 20).c_str());
    const std::string split = CMySQLZRLOG::SplitTableOf(gateway);
    // Data rows go first and heads last. After a cancel in this loop the head is still in ZRLOG,
    // so the log stays in the list, keeps its number and can be deleted again.
    for (const ZRLOG& r : data) {
        if (g_deleteCancelled) return;
        DeleteLogRow(split, r);
        Pgrs000StepPos(1);
        PumpWaiting();
    }
    if (g_deleteCancelled) return;
    for (const ZRLOG& r : heads) {
        DeleteLogRow(split, r);
        DeleteLogRow("ZRLOG", r);
        Pgrs000StepPos(1);
        PumpWaiting();
    }
}

// Delete: the selected logs (at most 99) one after the other in the
// progress dialog, whose Cancel stops before the next row or log.
void DeleteSelectedLogs(HWND dialog) {
    HWND list = GetDlgItem(dialog, 101);
    // The progress loop dispatches messages, so the controls that could start another deletion,
    // start or stop a log, or close the dialog are locked until it is done.
    for (int id : {3, 4, static_cast<int>(IDCANCEL), 101}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    Pgrs000Open(dialog, Cp().instance);
    Pgrs000SetText(2, Text(201).c_str());
    g_deleteCancelled = false;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    std::vector<std::string> lines;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    // The lines are copied out first; the work below then no longer depends on the list or its
    // selection.
    for (int i = 0; i < n && lines.size() < 99; ++i) {
        if (SendMessage(list, LB_GETSEL, i, 0) <= 0) continue;
        char line[96] = {};
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
        lines.push_back(line);
    }
    for (size_t k = 0; k < lines.size() && !g_deleteCancelled; ++k) {
        char caption[64];
        // Counts the logs still to do, including the current one: with three selected it shows 3,
        // 2, 1.
        std::snprintf(caption, sizeof caption, "%s %i", Text(200).c_str(), static_cast<int>(lines.size() - k));
        Pgrs000SetText(102, caption);
        unsigned number = 0, type = 0;
        char gateway[8] = {};
        if (lines[k].size() > 27 && std::sscanf(lines[k].c_str() + 27, "%3u%3u%7s", &number, &type, gateway) == 3)
            DeleteLogWithProgress(static_cast<uint16_t>(number), static_cast<uint8_t>(type), gateway, lines[k]);
    }
    SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
    TakeFreeNumber();
    Pgrs000Close();
    for (int id : {101, 4, static_cast<int>(IDCANCEL)}) EnableWindow(GetDlgItem(dialog, id), TRUE);
}

// The log of the first selected line: its name in 202 and its disk period
// (from its first parameter row) in 203; without a selection the defaults.
void ShowSelectedLog(HWND dialog) {
    HWND list = GetDlgItem(dialog, 101);
    int first = -1;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n && first < 0; ++i)
        if (SendMessage(list, LB_GETSEL, i, 0) > 0) first = i;
    char line[96] = {};
    unsigned number = 0, type = 0;
    char gateway[8] = {};
    if (first >= 0) SendMessage(list, LB_GETTEXT, first, reinterpret_cast<LPARAM>(line));
    // A line too short or not in the expected layout is treated like no selection.
    if (first < 0 || std::strlen(line) <= 27 || std::sscanf(line + 27, "%3u%3u%7s", &number, &type, gateway) != 3) {
        SetDlgItemText(dialog, 202, "");
        SetDlgItemText(dialog, 203, "336");
    } else {
        ZRLOG_KEY0 key{};
        Put(key.szZRASysAdr, gateway);
        key.byLogType = static_cast<uint8_t>(type);
        key.wLogNo = static_cast<uint16_t>(number);
        ZRLOG row{};
        if (DbGetC("ZRLOG", 0, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0) == 0) {
            char name[18] = {};
            // Takes the 16 characters of the name and the blank after it, without the number; the
            // padding is then trimmed.
            std::snprintf(name, sizeof name, "%.17s", row.u_LogStmDat.szLogName);
            TrimBlanks(name);
            SetDlgItemText(dialog, 202, name);
            ZRLOG next{};
            // The relative read continues from the row just found, so no other read of ZRLOG may
            // come between the two. The following row supplies the period, in seconds: 1209600 is
            // shown as 336 hours.
            if (DbRelGetC("ZRLOG", 0, &next, sizeof next, DbOpGetNext, 0) == 0)
                SetDlgItemText(dialog, 203, std::to_string(next.lDelTime / 3600).c_str());
        }
    }
    // Deleting is offered only when no log is active and at least one line is selected.
    if (Cp().log.state == 0) EnableWindow(GetDlgItem(dialog, 3), SendMessage(list, LB_GETSELCOUNT, 0, 0) > 0);
}

// The digits-only range check of an edit as it changes.
void CheckInput(HWND dialog, int id) {
    int low = 0, high = 0, size = 3;
    switch (id) {
    case 203: low = 1, high = 800, size = 4; break;
    case 204: low = 1, high = SecondsPerSample(Cp().chart.interval) * 240, size = 5; break;
    case 206: low = 0, high = 23; break;
    case 207: low = 0, high = 59; break;
    default: return;
    }
    char buffer[8] = {};
    CheckDlgItemInput(dialog, id, Text(418).c_str(), Text(419).c_str(), buffer, size, low, high, 0, "0--9");
}

}  // namespace

INT_PTR CALLBACK Curveplot011DefineLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    Curveplot& cp = Cp();
    switch (msg) {
        case WM_INITDIALOG: {
            // Set before anything else, since TakeFreeNumber, Item and Text find the dialog
            // through it.
            cp.logDialog = dialog;
            InitDialogWindow(cp.instance, dialog, IDD_TREND_LOG, 0x11);
            SendMessage(GetDlgItem(dialog, 202), EM_LIMITTEXT, 16, 0);
            SendMessage(GetDlgItem(dialog, 203), EM_LIMITTEXT, 3, 0);
            SendMessage(GetDlgItem(dialog, 206), EM_LIMITTEXT, 2, 0);
            SendMessage(GetDlgItem(dialog, 207), EM_LIMITTEXT, 2, 0);
            SendMessage(GetDlgItem(dialog, 204), EM_LIMITTEXT, 4, 0);
            const int k = SecondsPerSample(cp.chart.interval);
            // Without an active log the fields get defaults and a free number. Otherwise they show
            // the running log with its inputs locked, and button 4 gets the other caption.
            if (cp.log.state == 0 || cp.log.state == 3) {
                TakeFreeNumber();
                SetDlgItemText(dialog, 203, "336");
                SetDlgItemText(dialog, 204, std::to_string(k * 240).c_str());
            } else {
                FillTrendLogList(dialog);
                ShowSelectedLog(dialog);
                SetDlgItemText(dialog, 201, std::to_string(cp.log.number).c_str());
                SetDlgItemText(dialog, 4, Text(101).c_str());
                EnableInputs(false);
                // ShowSelectedLog has just written to field 203, so the running log's own period
                // is set after it.
                SetDlgItemText(dialog, 203, std::to_string(cp.log.diskPeriod).c_str());
                char t[8];
                std::snprintf(t, sizeof t, "%02d", cp.log.startHours);
                SetDlgItemText(dialog, 206, t);
                std::snprintf(t, sizeof t, "%02d", cp.log.startMinutes);
                SetDlgItemText(dialog, 207, t);
                SetDlgItemText(dialog, 204, std::to_string(cp.log.stopAfter).c_str());
            }
            SetDlgItemText(dialog, 205, std::to_string(k).c_str());
            EnableWindow(GetDlgItem(dialog, 3), FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == 101 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
                ShowSelectedLog(dialog);
            } else if (code == EN_UPDATE) {
                CheckInput(dialog, id);
            } else if (id == 4) {
                // The same button starts and stops; the state decides which. Empty fields get 336
                // hours and 1 minute before StartTrendLog reads them.
                if (cp.log.state == 0) {
                    char v[8] = {};
                    GetDlgItemText(dialog, 203, v, sizeof v);
                    if (!v[0]) SetDlgItemText(dialog, 203, "336");
                    GetDlgItemText(dialog, 204, v, sizeof v);
                    if (!v[0]) SetDlgItemText(dialog, 204, "1");
                    const int state = StartTrendLog(dialog);
                    if (state == 1 || state == 2) {
                        WritePrivateProfileString("Trend", "Logging", "1", TeskIniFile());
                        char t[8];
                        // Shows the start time really used. If the fields were left empty, this is
                        // the hour and minute of the plot's left edge.
                        std::snprintf(t, sizeof t, "%02d", cp.log.startHours);
                        SetDlgItemText(dialog, 206, t);
                        std::snprintf(t, sizeof t, "%02d", cp.log.startMinutes);
                        SetDlgItemText(dialog, 207, t);
                        EnableWindow(GetDlgItem(dialog, 3), FALSE);
                        EnableInputs(false);
                        if (cp.trend) EnableWindow(GetDlgItem(cp.trend, IDC_SCALE), FALSE);
                    }
                    ShowState();
                    SetDlgItemText(dialog, 4, Text(cp.log.state ? 101 : 100).c_str());
                    SetFocus(GetDlgItem(dialog, 202));
                } else {
                    StopTrendLog();
                }
            } else if (id == 3) {
                DeleteSelectedLogs(dialog);
            } else if (id == static_cast<int>(kProgressCancelCommand)) {
                // Only the flag is set here; the deletion loops look at it before the next row or
                // log.
                g_deleteCancelled = true;
            } else if (id == IDCANCEL) {
                if (cp.trend) {
                    EnableWindow(GetDlgItem(cp.trend, IDC_LOGS), TRUE);
                    EnableWindow(GetDlgItem(cp.trend, IDCANCEL), TRUE);
                }
                // Cleared before the dialog ends, so that timer ticks no longer address its
                // controls. An active log is not stopped by closing.
                cp.logDialog = nullptr;
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}
