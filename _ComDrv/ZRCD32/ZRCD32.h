// The field-bus dispatcher: takes field-bus requests from the programs of the
// suite, queues them, sends them through the line drivers to the units and
// answers the clients. Everything runs in the thread of its hidden window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "RequestQueue.h"
#include "SCLink.h"
#include "ServiceMessage.h"

// ---- own messages ----
#define WM_DISPATCH_STEP 1026      // LOWORD(lParam) = key, HIWORD 0 = send, 1 = deliver
#define WM_ZRCD_LAUNCH_LOG1 1364   // start the first-generation log collector
#define WM_ZRCD_LAUNCH_LOG2 1365   // start the second-generation log collector

// ---- texts ----
#define IDS_NETWORK 399
#define IDS_VERSION 400
#define IDS_ZRC_DRIVER 401
#define IDS_FATAL_ERROR 403
#define IDS_COMM_RECORD 404
#define IDS_MEMORY_ACCESS 405
#define IDS_WINDOW_NOT_CREATED 913
#define IDS_CANNOT_CLOSE 203
#define IDS_INFORMATION 204
#define IDS_BLOCK_TEXTS 700        // 700..715
#define IDS_LOG_OUT_OF_MEMORY 800
#define IDS_LOG_NOT_FOUND 801
#define IDS_LOG_NOT_STARTED 802

namespace zrcd {

// ---- request codes ----
enum : uint16_t {
    kCodeCyclic = 100,          // cyclic reading, read again at once (queued as 101)
    kCodeCyclicQueued = 101,
    kCodeCyclicStop = 102,
    kCodeConnCheck = 103,
    kCodeConnCheckStop = 104,
    kCodeAlarmReceiverReady = 108,
    kCodeRemoteOpen = 118,
    kCodeRemoteClose = 119,
    kCodePassThrough = 120,
    kCodeCyclicPaced = 310,     // cyclic reading every CyclicDelay (queued as 311)
    kCodeCyclicPacedQueued = 311,
    kCodeCyclicPacedStop = 312,
    kCodeLogCollector = 42,
    kCodeUnitScan = 2000,
    kCodeDescription = 2001,
    kCodeWriteValues = 2011,
    kCodeMultiPart = 2053,
    kCodeCallBack = 2055,
    kCodeSameUnit = 2060,
    kCodeConnCheck2 = 2709,
    kCodeReadingEnd = 301,
    kCodeConnectNotice = 2066,
};

enum DispatcherState : int16_t { kStarting = 0, kPortSetup = 1, kRunning = 2 };

constexpr int kRefuseAt = 240;        // requests queued from which new ones are refused
constexpr int kRefuseCyclicAt = 225;  // the same for cyclic registrations
constexpr UINT_PTR kTimerScan = 10;
constexpr UINT_PTR kTimerHandshake = 11;
constexpr uint8_t kOriginSetup = 0, kOriginUnit = 1, kOriginClient = 2;

// Timing settings of TESK.INI.
struct Timing {
    uint32_t answerTimeoutMs = 35000;  // [Setup] TORLINKTimeOut
    int remoteTimeout = 2;             // [Setup] RemoteTimeOut
    uint8_t messageRetry = 3;          // [Setup] MessageRetry
    uint32_t msgDelayMs = 350;         // [Setup] MsgDelayTime
    uint32_t cyclicDelayS = 10;        // [Setup] CyclicDelay
    int timeOutMult = 2;               // [Modem] TimeOutMult
};

// Everything the window thread owns.
struct Dispatcher {
    HWND window = nullptr;
    HINSTANCE instance = nullptr;
    uint16_t ownAddress = 0;
    int16_t state = kStarting;
    int16_t lastEvent = 0;
    HWND alarmReceiver = nullptr;
    // The alarm receiver's own find carries its registration code in the low
    // word: such a finder is the receiver, and a plain finder (the program
    // server, the log collectors) never takes its place.
    bool receiverMarked = false;
    // Finders other than the receiver, answered once the dispatcher runs.
    std::vector<HWND> waitingFinders;
    HWND lineDrivers[2] = {nullptr, nullptr};
    uint8_t pendingAnswers = 0;
    uint8_t setupAnswers = 0;
    bool portSetupDone = false;
    bool mlnkInterface = false;
    Timing timing;
    RequestQueue queue;
    SequenceTable sequences;
    UnitBusyTable busy;
    WaitList waitList;
    uint32_t lastCyclicAnswer = 0;  // tick of the last delivered answer of code 311
    int scanTicks = 0;
    // Second-generation requests done while copies of them may still be
    // answered (given up by the time-out, or answered with more than one
    // copy sent): the line driver gives an answer the sequence number of the
    // last request of its tag and function class, so no other request of
    // that tag and class goes out until every copy that reached the line is
    // answered, or the call that carried them has ended, or the hold has run
    // out.
    struct TagHold {
        uint8_t tag, cls, sequence;
        uint32_t since, length;  // ticks
        uint8_t copies;          // copies that may be answered (the line driver's count once it told it)
        uint8_t answers;         // answers that came for them
    };
    std::vector<TagHold> tagHolds;
};

Dispatcher& D();

// ---- the tick source (tests put one near the 32-bit wrap) ----
using TickSource = DWORD (*)();
void SetTickSource(TickSource source);
DWORD Now();

// ---- program frame (ZRCD32.cpp, DispatcherWnd.cpp) ----
// Start-up up to the message loop; false when the program must end (exit code in *exitCode).
bool StartDispatcher(HINSTANCE instance, int* exitCode);
// The shut-down steps (a second call does nothing more).
void ShutDownDispatcher();
LRESULT CALLBACK ZRCDWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MODEMWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 for a message that is no event of the state table.
int MapMessageToEvent(UINT msg, WPARAM wParam, LPARAM lParam);
void RunStateTable(HWND hwnd, int event, WPARAM wParam, LPARAM lParam);

// ---- settings (Settings.cpp) ----
void ReadTimingSettings(bool atStart);
void ReadMlnkAddress();
uint16_t ParseSystemAddress(const char* text);

// ---- records to and from the line drivers (LineDriver.cpp) ----
// Clears bits 0-1, 2 and 3-4 of the flags, sets bit 5, marker 255, own address.
void BuildRequestHeader(uint8_t* record, uint8_t kind, uint8_t command, uint8_t type, uint8_t subCode,
                        uint8_t sequence, uint32_t length);
// Stores the record and posts it to line driver 0 (134 bytes, 516) or to the
// given window (573 bytes, 515); false when it could not be stored.
bool PostToLineDriver(int generation, const uint8_t* record, HWND to = nullptr);
// Tells the second-generation line driver that the request was given up.
void WithdrawFromLineDriver(const uint8_t* record);
// The line driver's answer to it: the record with the copies it took off.
void Withdrawn(const uint8_t* record);
// The line driver's word that the call that carried copies of a request has ended.
void CopiesEnded(uint8_t sequence, uint8_t tag);
bool IsLineDriver(WPARAM wParam);
// A record of kind 16 handed to a line driver: freed when it acknowledges it.
void FreeOnAcknowledgement(GlobalStructHandle handle);
void HandleLineDriverRecord(HWND hwnd, WPARAM wParam, LPARAM lParam);       // action 7
void AcknowledgeDuringPortSetup(HWND hwnd, WPARAM wParam, LPARAM lParam);   // action 13
void HandleLineDriverAnswer(HWND hwnd, WPARAM wParam, LPARAM lParam);       // action 15
void HandlePortSetupAnswer(HWND hwnd, WPARAM wParam, LPARAM lParam);        // action 5
// False when no line driver takes the set-up records.
bool SetupPcPort(bool force);
void SendLineStart();
void SendLineStatusQuery();
// Deletes a global structure the dispatcher must free (message box 405 when it cannot).
void FreeStructure(GlobalStructHandle handle);

// ---- the queue steps (QueueSteps.cpp) ----
int EnqueueRequest(int generation, const uint8_t* record, uint16_t state, const PointDescriptor& point,
                   const RequestNameKey& name, HWND client, LPARAM clientLParam, uint16_t decimalsMask,
                   uint16_t code);
void CompleteRequest(int generation, const uint8_t* record, uint16_t newState, uint8_t sends, bool answered);
void DispatchStep(HWND hwnd, LPARAM lParam);  // action 14
void ScanTimeouts();                          // action 12, with the cyclic pass
void StartCyclicPass();
// Deletes an entry for good: its sequence number and its busy slot are released.
int RemoveEntry(const QueueEntry& entry);
uint32_t EntryDestination(const QueueEntry& entry);
uint32_t RecordDestination(int generation, const uint8_t* record);
void PostToClient(const QueueEntry& entry, UINT msg, WORD low, WORD code);

// ---- client requests (ClientRequests.cpp) ----
void HandleRequest(HWND hwnd, WPARAM wParam, LPARAM lParam);    // action 10
void HandleRequest2(HWND hwnd, WPARAM wParam, LPARAM lParam);   // action 11
void RegisterCyclicReading(HWND hwnd, WPARAM wParam, LPARAM lParam);  // action 8
void CancelCyclicReading(HWND hwnd, WPARAM wParam, LPARAM lParam);    // action 9
void AnswerClient(WPARAM client, WORD low, WORD code);
PointDescriptor BuildPointDescriptor(uint8_t command, uint32_t unit);
RequestNameKey BuildNameKey(const char* name, uint16_t command, uint32_t unit);
// The function-152/154 telegram of a write request; false for a value the unit cannot take.
bool BuildWriteValues(const WriteValuesRequest& request, uint8_t* data, uint32_t& length);
// The last part of a multi-part request as its request record; false when malformed.
bool BuildMultiPartRequest(const MultiPartRequest& request, uint8_t* record);
// Continuation part i of n as its own record (from the queued last part).
void BuildContinuationPart(const MultiPartRequest& request, int i, uint8_t* record);

// ---- answers of cyclic readings (ValueDecoding.cpp) ----
void DeliverValues(QueueEntry& entry);

// ---- unit telegrams and alarms (UnitTelegrams.cpp) ----
// An alarm telegram of either generation: alarm records to the alarm receiver, acknowledged.
void HandleUnitAlarm(int generation, uint8_t* record, HWND from);
// A second-generation connect telegram: the unit's identity, its notice, the answer.
void HandleUnitConnect(const uint8_t* record, HWND from);
// A first-generation connect notice handed to the window it names (when that window waits for one).
void HandleConnectNotice(const uint8_t* record);
// Windows that may be handed connect notices: those that asked for a call-back or a remote connection.
void ExpectNotices(HWND window);
void ForgetNotices(HWND window);
// Copies at most `max` characters of a unit's text (blank runs collapsed,
// a blank inserted at position 16, 0xDF as the degree sign); the source characters used.
size_t CopyUnitText(char* target, const char* source, bool insert, bool collapse, size_t max = 30);
// Seconds since 1970 as the date text of a unit's record (UTC).
void FormatUnitTime(int32_t seconds, DateTimeText& to);

// ---- the unit address book in VNETCNF (AddressBook.cpp) ----
uint32_t FindOrCreateUnitAddress(const char16_t* site, const char16_t* unit, uint16_t word, const LidRecord& lid,
                                 bool systemManager);
uint32_t InsertUnitRow(const char16_t* grp1, const char16_t* grp2, const char16_t* grp3, uint32_t address,
                       uint16_t deviceId, const LidRecord& lid, bool systemManager);
void WideToAnsi(const char16_t* from, char* to, size_t size);
void AnsiToWide(const char* from, char16_t* to, size_t chars);

// ---- remote connections, connection window, log collectors (RemoteLinks.cpp) ----
void RemoteLinkOpen(uint32_t key);
void RemoteLinkConnected(int generation, const uint8_t* record);
bool RemoteLinkOpenRequest(const RemoteLinkRequest& request, HWND client);
bool RemoteLinkCloseRequest(const RemoteLinkRequest& request, HWND client);
void RemoteLinkClose(uint32_t key, int kind);
void ExtendNetworkTimeouts(uint32_t network);
void UpdateConnectionWindow();
void ForgetConnectionWindow(HWND window);
HWND ConnectionWindow();
void LaunchLogCollector(int generation);

// ---- unit scan and description upload (UnitScan.cpp) ----
bool StartUnitScan(HWND client, LPARAM lParam);
bool StartDescriptionUpload(HWND client, LPARAM lParam);
int DeliverUnitScan(QueueEntry& entry);
int DeliverDescription(QueueEntry& entry);
// Copies the ZRC47DES rows of the type into ZRCDES: 1 when any insert failed.
int CopyZrc47Descriptions(const char* type);

// ---- system events and traces (SystemEvents.cpp) ----
void PostSystemEvent(const char* number, const char* text);
void ReportInternalError(int textId, int result, const char* module, int line);
void DispatcherTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FatalBox(int textId, UINT style);

// ---- reading other programs' records ----
// Reads a client's or line driver's structure of at least `minimum` bytes
// (up to `size`); the rest of the buffer is zeros. False when the handle
// names no block or the block is shorter than `minimum`; the block's length
// in *stored (-1 for none).
bool ReadStructure(GlobalStructHandle handle, void* buffer, size_t size, size_t minimum, int32_t* stored = nullptr);

}  // namespace zrcd
