// The routing executor's cycle: the router window takes the first due row of
// the routing buffer, hands it to its sender, and on the answer finishes the
// row or books a failed try (later time, the alternative entry, or given up
// after the configured passes). An answer that does not come within the
// guard time counts as a failed try.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ARUTEBUF.h"
#include "Alrecv32.h"
#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "Routing.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR32.h"

namespace {

constexpr const char kModule[] = ".\\alrecv041s";
constexpr int kDefaultAnswerGuard = 120;  // seconds

// The answer the executor waits for (0 none): stray or late answers of
// another exchange are not taken for the row under work.
int g_expect = 0;

std::string Field(const char* t, int offset, int width) { return std::string(t + offset, strnlen(t + offset, width)); }

void Refresh() {
    UpdateRouteIcon();
    RefreshRouteList();
}

bool FromDispatcher(WPARAM wParam) { return reinterpret_cast<HWND>(wParam) == Ar().dispatcher && Ar().dispatcher; }


// A station row: hold the line; a row of the other kinds: send its text.
void TakeAndSend(bool bookTextFailure) {
    RouteState& r = Rt();
    const int rc = TakeDueRoute(r.lastDest);
    if (rc == 0) {
        if (HoldNetwork()) ExpectAnswer(RT_HOLD);
        else BookFailedTry(0);
    } else if (rc == 1) {
        if (!SendTextRoute() && bookTextFailure) BookFailedTry(0);
    } else if (rc == 3) {
        r.bufferEmpty = true;
    }
}

// An exchange whose answer did not come within the guard time.
// A text given up: the driver is found again, which makes it forget the
// answers it owes for what it was handed before; the answers that come
// before its answer to this hand-shake are passed over.
void FindSmsDriverAgain() {
    RouteState& r = Rt();
    if (!r.sms || !IsWindow(r.sms)) return;
    r.smsHandshake = true;
    PostMessage(r.sms, WM_SVC_FIND, reinterpret_cast<WPARAM>(Ar().routerWindow), MAKELONG(0, RT_SMS_FIND));
}

void GuardExpired() {
    RouteState& r = Rt();
    if (!r.busy) return;
    if (GetTickCount() - r.busySince < static_cast<DWORD>(r.answerGuard) * 1000u) return;
    if (g_expect == RT_SMS_TEXT) FindSmsDriverAgain();
    if (g_expect != RT_RELEASE) {
        BookFailedTry(0);
        if (r.hold && g_expect != RT_HOLD) {
            ReleaseNetwork();  // waits for its own answer, within a guard time of its own
            return;
        }
    }
    g_expect = 0;
    DropStoredRecords();
    SetBusy(false);
}

void Tick() {
    RouteState& r = Rt();
    GuardExpired();
    if (r.busy || r.bufferEmpty || !Ar().dispatcher) return;
    TakeAndSend(true);
    Refresh();
}

void Changed() {
    RouteState& r = Rt();
    RefreshRouteList();
    r.bufferEmpty = false;
    if (r.busy || !Ar().dispatcher) return;
    TakeAndSend(false);
    if (r.busy) Refresh();
}

// The line is released: the next row may go.
void LineFree() {
    g_expect = 0;
    DropStoredRecords();
    SetBusy(false);
    UpdateRouteIcon();
    PostMessage(Ar().routerWindow, AR_INTERNAL, 0, MAKELONG(0, AR_ROUTE));
}

void Answer(WPARAM wParam, LPARAM lParam) {
    RouteState& r = Rt();
    const int code = HIWORD(lParam);
    const bool accepted = LOWORD(lParam) == FB_ACCEPTED;
    if (code == RT_SMS_FIND) {
        if (IsWindow(reinterpret_cast<HWND>(wParam))) {
            SetSmsDriver(reinterpret_cast<HWND>(wParam));
            r.smsHandshake = false;  // what the driver answers from now on was handed over since
        }
        return;
    }
    if (code == RT_SMS_TEXT) {
        if (reinterpret_cast<HWND>(wParam) != r.sms) return;
        // The late answer of a message given up earlier: not this row's.
        if (r.smsHandshake) return;
        if (!r.busy || g_expect != RT_SMS_TEXT) return;
        g_expect = 0;
        if (LOWORD(lParam) == 0) BookFailedTry(0);
        else if (accepted) FinishTextRoute();
        if (r.text) ZRGlobalDeleteStructC(r.text);
        r.text = 0;
        SetBusy(false);
        Refresh();
        if (accepted) PostMessage(Ar().routerWindow, AR_INTERNAL, 0, MAKELONG(0, AR_ROUTE));
        return;
    }
    if (!FromDispatcher(wParam) || !r.busy || code != g_expect) return;
    switch (code) {
    case RT_HOLD:
        if (!accepted) {
            g_expect = 0;
            BookFailedTry(0);
            DropStoredRecords();
            SetBusy(false);
            UpdateRouteIcon();
        } else if (!QueryStation()) {
            ReleaseNetwork();
        }
        return;
    case RT_QUERY:  // the dispatcher could not ask the station
        BookFailedTry(0);
        ReleaseNetwork();
        return;
    case RT_ALARM:
    case RT_PRINT:
        if (accepted) {
            FinishStationRoute();
            RefreshRouteList();
            uint8_t next[2] = {};
            const int rc = TakeDueRoute(next);
            if (rc != 0 || next[0] != r.lastDest[0] || next[1] != r.lastDest[1] || !QueryStation()) ReleaseNetwork();
        } else {
            BookFailedTry(0);
            ReleaseNetwork();
        }
        return;
    case RT_RELEASE: LineFree(); return;
    default: return;
    }
}

uint16_t ParseRetryCycle(const char* text, uint16_t* table) {
    int n = 0;
    const char* p = text;
    while (*p && n < 10) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        table[n++] = static_cast<uint16_t>(v < 0 ? 0 : v > 200 ? 200 : v);
        p = end;
        while (*p == ' ' || *p == ',') ++p;
    }
    return static_cast<uint16_t>(n);
}

}  // namespace

RouteState& Rt() {
    static RouteState s;
    return s;
}

void SetSmsDriver(HWND window) {
    Rt().sms = window;
}

void ExpectAnswer(int code) {
    g_expect = code;
    SetBusy(code != 0);  // the guard time counts from each request
}

bool ExpectingAnswer(int code) { return g_expect == code; }

void SetBusy(bool busy) {
    RouteState& r = Rt();
    r.busy = busy;
    r.busySince = GetTickCount();
}

ARUTEBUF_ROUTE& ActiveEntry(ARUTEBUF& row) {
    return row.iActRouteTabIdx == 1 ? row.struct_RouteTab1 : row.struct_RouteTab0;
}

bool EntryInUse(const ARUTEBUF& row, int i) {
    if (i == 0) return true;
    const ARUTEBUF_ROUTE& e = row.struct_RouteTab1;
    return ((e.saDestAdr_byNetAdr || e.saDestAdr_byBusAdr) && row.iARouteGroup >= 1 && row.iARouteGroup <= 3) ||
           e.szPhoneNo[0];
}

std::string RouteKeyTail(const ARUTEBUF& row) {
    const char* t = row.TimeToSend;
    char tail[400];
    std::snprintf(tail, sizeof tail,
                  "TimeToSend = '%s-%s-%s %s-%s-%s' AND \t\t\t\t\t\t\t   iARouteGroup = %d AND \t\t\t\t\t\t\t   "
                  "saSysAdr_byNetAdr = %d AND saSysAdr_byBusAdr = %d",
                  Field(t, 0, 4).c_str(), Field(t, 5, 2).c_str(), Field(t, 8, 2).c_str(), Field(t, 11, 2).c_str(),
                  Field(t, 14, 2).c_str(), Field(t, 17, 2).c_str(), row.iARouteGroup, row.saSysAdr_byNetAdr,
                  row.saSysAdr_byBusAdr);
    return tail;
}

namespace {
// The row under work itself: rows of one unit routed in the same second
// share the key, so the alarm the row carries is named too.
std::string RowCondition(const ARUTEBUF& row) {
    char tail[2000];
    std::snprintf(tail, sizeof tail,
                  "%s AND TidStemp = '%s' AND byBlockType = %d AND byBlockNo = %d AND byAlarmNo = %d AND "
                  "byAlarmStat = %d AND uVirAddr = %u AND szIdCodeZRC = %s AND szAlarmTxt = %s",
                  RouteKeyTail(row).c_str(), SqlTime(row.TidStemp).c_str(), row.byBlockType, row.byBlockNo,
                  row.byAlarmNo, row.byAlarmStat, row.uVirAddr,
                  zrsql::QuoteText(std::string(row.szIdCodeZRC, strnlen(row.szIdCodeZRC, sizeof row.szIdCodeZRC))).c_str(),
                  zrsql::QuoteText(std::string(row.szAlarmTxt, strnlen(row.szAlarmTxt, sizeof row.szAlarmTxt))).c_str());
    return tail;
}

// Reads the row under work; 0 when found.
short GetCurrentRow(ARUTEBUF& row) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "WHERE %s LIMIT 1", RowCondition(Rt().current).c_str());
    char key[64] = {};
    return DbGetCEx("ARUTEBUF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, &req);
}

// Deletes the row under work (read by GetCurrentRow).
short DeleteCurrentRow(const ARUTEBUF& row) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "WHERE %s LIMIT 1", RowCondition(row).c_str());
    return DbDeleteCEx("ARUTEBUF", 0, &req);
}
}  // namespace

void ReadRetrySettings() {
    RouteState& r = Rt();
    const char* ini = TeskIniFile();
    char text[128] = {};
    GetPrivateProfileString("Alarmrouting", "RetryCycle", "1,5", text, sizeof text, ini);
    uint16_t table[10] = {};
    if (const uint16_t n = ParseRetryCycle(text, table); n > 0) {
        std::memcpy(r.retryCycle, table, sizeof table);
        r.retryLast = n - 1;
    }
    const int max = static_cast<int>(GetPrivateProfileInt("Alarmrouting", "MaxRetries", 2, ini));
    r.maxRetries = max < 0 ? 0 : max > 100 ? 100 : max;
    // Two minutes by default. A text whose answer takes longer counts a
    // failed try and goes again on its retry: the driver is found again and
    // forgets the answer it owed, so that answer is not booked on another row.
    const int guard = static_cast<int>(GetPrivateProfileInt("Alarmrouting", "AnswerTimeout", kDefaultAnswerGuard, ini));
    r.answerGuard = guard < 1 ? 1 : guard;
}

int TakeDueRoute(uint8_t* dest) {
    RouteState& r = Rt();
    for (;;) {
        dest[0] = dest[1] = 0;
        ARUTEBUF row{};
        const short rc = DbRelGetC("ARUTEBUF", 0, &row, sizeof row, DbOpGetFirst, 0);
        if (rc == 9) return 3;
        if (rc != 0) {
            ReportTableError("ARUTEBUF", rc, kModule);
            return 4;
        }
        char now[20];
        AddSecondsText(now, 0);
        if (std::memcmp(now, row.TimeToSend, 20) < 0) return 2;
        r.current = row;
        const ARUTEBUF_ROUTE& e = ActiveEntry(r.current);
        dest[0] = e.saDestAdr_byNetAdr;
        dest[1] = e.saDestAdr_byBusAdr;
        if (CheckDelayList(&r.current) == 0 && DropDelayedPair()) {
            RefreshRouteList();
            continue;
        }
        return dest[0] == 0 && dest[1] == 0 ? 1 : 0;
    }
}

void BookFailedTry(int) {
    RouteState& r = Rt();
    ARUTEBUF row{};
    if (GetCurrentRow(row) != 0) return;
    ARUTEBUF kept = row;
    if (row.iNoOfEntries >= r.maxRetries) {
        // Booked before the row goes: a delete still waiting at the server
        // when the receiver is killed lands after it, and the booking with it.
        LogRouteResult(row, nullptr, 0);
        if (short rc = DeleteCurrentRow(kept); rc != 0) ReportTableError("ARUTEBUF", rc, kModule);
        DropStoredRecords();
        return;
    }
    const int n = EntryInUse(row, 1) ? 1 : 0;
    const int idx = row.iRetryTabIdx < 0 || row.iRetryTabIdx > r.retryLast ? 0 : row.iRetryTabIdx;
    AddSecondsText(ActiveEntry(row).dtTimeToSend, r.retryCycle[idx] * 60);
    if (row.iActRouteTabIdx >= n) {
        ++row.iNoOfEntries;
        row.iActRouteTabIdx = 0;
        row.iRetryTabIdx = static_cast<int16_t>(idx + 1 > r.retryLast ? 0 : idx + 1);
    } else {
        ++row.iActRouteTabIdx;
    }
    std::memcpy(row.TimeToSend, ActiveEntry(row).dtTimeToSend, 20);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", RowCondition(kept).c_str());
    if (short rc = DbUpdateCEx("ARUTEBUF", 0, &row, sizeof row, &req); rc != 0) {
        ReportTableError("ARUTEBUF", rc, kModule);
        return;
    }
    DropStoredRecords();
}

namespace {
void FinishRow(bool passOverMissing) {
    ARUTEBUF row{};
    const short rc = GetCurrentRow(row);
    if (rc == 0) {
        // Booked before the row goes, as for a given-up row.
        LogRouteResult(row, nullptr, 1);
        if (short d = DeleteCurrentRow(row); d != 0) ReportTableError("ARUTEBUF", d, kModule);
    } else if (!(passOverMissing && rc == 9)) {
        ReportTableError("ARUTEBUF", rc, kModule);
    }
}
}  // namespace

void FinishStationRoute() {
    RouteState& r = Rt();
    if (r.station) ZRGlobalDeleteStructC(r.station);
    if (r.print) ZRGlobalDeleteStructC(r.print);
    r.station = r.print = 0;
    FinishRow(false);
}

void FinishTextRoute() {
    RouteState& r = Rt();
    if (r.text) ZRGlobalDeleteStructC(r.text);
    r.text = 0;
    FinishRow(true);
}

void DropStoredRecords() {
    RouteState& r = Rt();
    // The hold record stays while the line is held: the release carries it.
    const bool lineHeld = r.busy && g_expect != 0 && g_expect != RT_HOLD && g_expect != RT_RELEASE;
    for (uint16_t* h : {&r.hold, &r.print, &r.station, &r.text}) {
        if (h == &r.hold && lineHeld) continue;
        if (*h) ZRGlobalDeleteStructC(*h);
        *h = 0;
    }
}

void ReleaseNetwork() {
    RouteState& r = Rt();
    if (!r.hold || !Ar().dispatcher) {
        LineFree();  // nothing held: the line is free at once
        return;
    }
    g_expect = RT_RELEASE;
    SetBusy(true);
    PostMessage(Ar().dispatcher, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(Ar().routerWindow),
                MAKELONG(r.hold, RT_RELEASE));
}

// The station's answer to the query, or the query itself for a frame chosen
// in the schedule.
static void StationData(WPARAM wParam, LPARAM lParam) {
    RouteState& r = Rt();
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (!r.busy || g_expect != RT_QUERY || (from != Ar().routerWindow && !FromDispatcher(wParam))) return;
    if (ChooseStationFrame(LOWORD(lParam)) == 0) ReleaseNetwork();
}

LRESULT CALLBACK AlrecvRouterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        Rt() = RouteState{};
        g_expect = 0;
        ReadRetrySettings();
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, RT_SMS_FIND));
        return 0;
    case WM_WININICHANGE: ReadRetrySettings(); return 0;
    case WM_PAINT: ValidatePaint(hwnd); return 0;
    case WM_QUERYENDSESSION: return 1;
    case WM_TIMER: Tick(); return 0;
    case AR_INTERNAL:
        if (HIWORD(lParam) == AR_ROUTE) Changed();
        else if (HIWORD(lParam) == AR_MAIL_DONE) MailExchangeDone(LOWORD(lParam), wParam != 0);
        return 0;
    case WM_SVC_DATA:
        if (HIWORD(lParam) == RT_QUERY) StationData(wParam, lParam);
        return 0;
    case WM_SVC_NOTIFY:
        if (HIWORD(lParam) == RT_SMS_READY && (!Rt().sms || reinterpret_cast<HWND>(wParam) == Rt().sms)) {
            if (!Rt().sms && IsWindow(reinterpret_cast<HWND>(wParam))) SetSmsDriver(reinterpret_cast<HWND>(wParam));
            Rt().smsReady = true;
        }
        return 0;
    case WM_SVC_ANSWER: Answer(wParam, lParam); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
