// The routing executor: the row under work, the send state shared by the
// cycle and the senders, the result texts and the delay list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ARUTEBUF.h"
#include "AlrecvRecords.h"

#pragma pack(push, 1)
// The text of one SMS for the GSM driver (222 bytes).
struct AlarmTextMessage {
    char destination[61];
    char text[161];
};
// Hold or release of the line to a destination network (13 bytes).
struct NetworkHoldRecord {
    uint16_t kind;  // 32
    uint8_t zero[3];
    char network[8];
};
// A printout for the printer of another station (560 bytes).
struct RemotePrintRecord {
    uint8_t dest[2];
    uint16_t kind;  // 253
    uint8_t lines;
    struct {
        char text[110];
        uint8_t length;
    } line[5];
};
#pragma pack(pop)
static_assert(sizeof(AlarmTextMessage) == 222 && offsetof(AlarmTextMessage, text) == 61);
static_assert(sizeof(NetworkHoldRecord) == 13 && offsetof(NetworkHoldRecord, network) == 5);
static_assert(sizeof(RemotePrintRecord) == 560 && offsetof(RemotePrintRecord, line[1]) == 116 &&
              offsetof(RemotePrintRecord, line[0].length) == 115);

// Request codes of the routing executor.
#define RT_HOLD 118
#define RT_RELEASE 119
#define RT_ALARM 2052
#define RT_PRINT 2053
#define RT_QUERY 2054
#define RT_TEXT_DEST 2056
#define RT_SMS_FIND 2200
#define RT_SMS_READY 2201
#define RT_SMS_TEXT 2202

struct RouteState {
    ARUTEBUF current{};        // the row under work
    bool busy = false;
    bool bufferEmpty = false;
    DWORD busySince = 0;       // tick count when the exchange started
    HWND sms = nullptr;
    bool smsReady = false;
    uint8_t lastDest[2] = {};
    uint16_t hold = 0, print = 0, station = 0, text = 0;  // stored records
    int sendCode = RT_PRINT;
    uint16_t retryCycle[10] = {1, 5};
    int retryLast = 1;
    int maxRetries = 2;
    int answerGuard = 120;      // seconds an exchange may wait for its answer
    // The GSM driver was found again: until it answers that hand-shake, a
    // text answer it posts belongs to a message handed over before it (the
    // driver forgets those at a hand-shake), not to the row under work.
    bool smsHandshake = false;
    uint16_t mailExchange = 0;  // the mail exchange under way; 0 none
    DWORD smsLookedFor = 0;     // tick count of the last search for the GSM driver; 0 none
    bool smtpWarned = false, mapiWarned = false;
    int mapiAvailable = -1;     // -1 not asked yet
    bool otherMailReported = false;
};
RouteState& Rt();

// ---- cycle (RouteExecutor.cpp) ----
void ReadRetrySettings();
int TakeDueRoute(uint8_t* dest);
void BookFailedTry(int reason);
void FinishStationRoute();
void FinishTextRoute();
void DropStoredRecords();
void SetBusy(bool busy);
// The GSM driver's window, found or announced.
void SetSmsDriver(HWND window);
// The answer the exchange under way waits for; sets busy.
void ExpectAnswer(int code);
bool ExpectingAnswer(int code);
// The entry of the row that is active, and whether entry i is in use.
ARUTEBUF_ROUTE& ActiveEntry(ARUTEBUF& row);
bool EntryInUse(const ARUTEBUF& row, int i);
// The key-0 condition of a row (TimeToSend, group, network, node) as SQL.
std::string RouteKeyTail(const ARUTEBUF& row);

// ---- mail worker (MailWorker.cpp) ----
struct MailRequest;
using MailSender = int32_t (*)(const MailRequest*);
// Runs one mail exchange on a worker thread, which posts AR_MAIL_DONE with
// the exchange's number (low word) and 1 or 0 (wParam) to the router
// window; the number, 0 when no thread could be started.
uint16_t StartMailExchange(const MailRequest& request, MailSender send);
// Joins the worker of an exchange whose result came.
void EndMailExchange(uint16_t number);
// Waits for every worker still running (at the end of the program).
void StopMailExchanges();
// The result of a mail exchange, posted by its worker.
void MailExchangeDone(uint16_t number, bool sent);

// ---- senders (RouteSenders.cpp) ----
int HoldNetwork();
int QueryStation();
int ChooseStationFrame(uint16_t handle);
void ReleaseNetwork();
int SendTextRoute();
// The network and node an alarm's source is shown with.
void DisplayAddress(const ARUTEBUF& row, unsigned& net, unsigned& node);
// Seconds since 1970 of a DateTimeText read as local standard time.
int64_t AlarmTimeSeconds(const char* t);

// ---- result texts (RouteResults.cpp) ----
void RouteKindText(const ARUTEBUF& row, std::string& label, std::string& second);
int LogRouteResult(const ARUTEBUF& row, const ARUTEBUF* other, int kind);
void ReportStoreFailure(const char* module, int line);
const std::string& RouteLabel(int number);

// ---- delay list (DelayList.cpp) ----
int DropDelayedPair();
int FindCounterpart(const ARUTEBUF& row, ARUTEBUF& other);

// ---- route list and icon (RouteList.cpp) ----
void RefreshRouteList();
// The routing icon window; null while none is shown.
HWND RouteIconWindow();
extern "C" INT_PTR CALLBACK ALRECV060ShowRouteListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
