// The second-generation log collector: its application, hidden main frame,
// the collector windows of each unit family, the worker thread of system
// managers and the routines they share.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DbTypes.h"
#include "LogCollection.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZR2LOGCL.h"
#include "ZR2LOGDF.h"
#include "ZR2LogCRecords.h"
#include "zrplatform/tz.h"

// ---- resources ----
#define IDI_ZR2LOGC 128
#define IDI_ZR2LOGC_WAIT 156
#define IDD_PROGRESS 2
#define IDC_PROGRESS_TEXT1 1001
#define IDC_PROGRESS_TEXT2 1002
#define IDC_PROGRESS_BAR 1003
#define IDS_OLE_INIT_FAILED 102
#define IDS_SERVER_OBJECT_FAILED 103
#define IDS_TITLE 104
#define IDS_RUN_TIMEOUT 105
#define IDS_COMMUNICATION_FAILURE 106
#define IDS_DB_OPEN_ERROR 107
#define IDS_CANNOT_CLOSE 108
#define IDS_INFORMATION 109
#define IDS_APP_NAME 128
#define IDS_VERSION 129
#define IDS_NO_MEMORY 130
#define IDS_DB_ERROR 131
#define IDS_RETURN_CODE 132
#define IDS_INITIALIZING 139
#define IDS_COLLECTING 141
#define IDS_STOPPING 143
#define IDS_COLLECT_FROM_NETWORK 144
#define IDS_MENU_SM_COLLECT 145
#define IDS_GROUP 149
#define IDS_PROBE 150
#define IDS_MENU_SM_CANCEL 151
#define IDS_DEFINITION_CONFLICT 201
#define IDS_ERROR 210
#define IDS_COLLECT_ERROR 211
#define IDS_TRY_AGAIN 219
#define IDS_MENU_SC_COLLECT 1057
#define IDS_MENU_SC_CANCEL 1058
#define IDS_REQUEST_FROM_HISTVIEW 1063

// ---- menu commands ----
#define ID_ZRSC_CANCEL_AUTO 30
#define ID_ZRSC_COLLECT 31
#define ID_ZRSM_CANCEL_AUTO 14
#define ID_ZRSM_COLLECT 15

constexpr const char* kCollectorClass = "ZR2LOGC";
constexpr const char* kCollectorTask = "ZR2LOGC";

// ============================================================ clock
// The collector's clock: the system clock, or a test's.
using CollectorClock = time_t (*)();
void SetCollectorClock(CollectorClock clock);
time_t CollectorNow();
// Local wall-clock seconds of a moment of the collector's clock.
int32_t LocalWallSeconds(time_t moment);
// "Now" in the time base of a family: local wall-clock seconds for 35, UTC for 37.
int32_t FamilyNow(int family);

// ============================================================ byte codec, time, messages
const uint8_t* ReadByte(const uint8_t* p, uint8_t* value);
const uint8_t* ReadWord(const uint8_t* p, uint16_t* value);
const uint8_t* ReadLong(const uint8_t* p, uint32_t* value);
const uint8_t* ReadBytes(const uint8_t* p, void* dest, size_t count);
// A 32-bit value and two single bytes into a 6-byte block (or skipped).
const uint8_t* ReadAddressBlock(const uint8_t* p, uint8_t* block6);
// Bytes up to a zero byte; at most max - 2 kept and a terminating zero.
const uint8_t* ReadText(const uint8_t* p, char* dest, size_t max);
// 16-bit characters up to and including a zero, at most max + 1 of them.
const uint8_t* ReadWideText(const uint8_t* p, char16_t* dest, size_t max);
uint8_t* WriteByte(uint8_t* p, uint8_t value);
uint8_t* WriteWord(uint8_t* p, uint16_t value);
uint8_t* WriteLong(uint8_t* p, uint32_t value);
uint8_t* WriteText(uint8_t* p, const char* text, size_t max);
int ValueSize(int valueType);
// 32 hexadecimal characters into 16 bytes; false (nothing written) at a non-hexadecimal character.
bool HexToBytes(const char* hex, uint8_t* bytes16);

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
int32_t LocalWallClockSeconds(const struct tm& t);

int ShowTextMessage(int textId);
void ShowDatabaseError(const char* table, short status);
std::string FormatVirtualAddress(uint32_t address);
void PumpWaitingMessages();
// A text of the program by id.
std::string CollectorText(int id);

// ============================================================ value page
class LogPageInfo {
public:
    static constexpr int kMaxValues = 2000;
    virtual ~LogPageInfo() = default;

    bool Add(float value);
    void Clear();
    bool DropLast();
    uint16_t Count() const { return m_count; }
    float Value(int i) const { return m_values[i]; }

    // The header of a page and the state of its decoder (filled by the retrieval).
    uint16_t rawSize = 0;        // bytes of one raw value: 1, 2 or 4 (0 unknown)
    int32_t interval = 0;        // seconds between two samples, all 32 bits
    int32_t firstTime = 0;       // time of the first sample stored in the page
    uint16_t timeExtra = 0;      // the two bytes after the seconds of the unit's time
    uint16_t tokenLength = 0;    // bytes of the last token
    int32_t lastTime = 0;        // time of the last decoded sample
    uint8_t dstMarker = 0;       // marker byte of the last daylight-saving marker
    uint32_t rawValue = 0;       // current raw value
    uint8_t dstSeen = 0;         // the last token was a daylight-saving marker
    uint8_t gap = 0;             // the last sample is missing
    uint16_t repeat = 0;         // samples of the current value still to come
    uint8_t lastDelta = 0;
    uint16_t typeWord = 0;       // data-type word of the answer
    uint8_t valueType = 0;       // 1..8
    uint8_t endedBeforeStart = 0;  // the header byte that clearing resets
    uint32_t pageUnit = 0;       // bytes 19-22 of the answer
    uint16_t pagePoint = 0;      // the value after the status byte

    // The whole record as it travels to the store window (8045 bytes). The
    // interval's low 16 bits stand at offset 6, its high 16 bits at 14.
    static constexpr size_t kRecordSize = 8045;
    void ToRecord(uint8_t* record) const;
    bool FromRecord(const uint8_t* record, size_t size);

private:
    uint16_t m_count = 0;
    float m_values[kMaxValues] = {};
};

float RawToFloat(uint32_t raw, int valueType);
float NoValueMarker(int valueType);

// ---- decoding a log page answer ----
enum class PageOutcome {
    NoPoint,        // no current point: nothing done
    PointFinished,  // the unit's status ends the point (step 33)
    NoSamples,      // the answer carries no samples
    BadInterval,    // an interval of 0: refused, nothing stored (the point ends)
    Decoded,        // the samples went out in pages (38 at the end, 39 for each full page)
};
// Decodes a 573-byte log page answer into pages of samples not earlier than
// `pageStart`; `handOver(page, code)` receives each page (code 39 full, 38 last).
PageOutcome DecodeLogPageAnswer(const uint8_t* answer, size_t length, int family, bool hasPoint, int32_t pageStart,
                                LogPageInfo& page, const std::function<void(const LogPageInfo&, int)>& handOver);

// ============================================================ request telegrams
constexpr size_t kGen2RecordSize = 573;

// The builder of the second-generation requests: each fills a 573-byte record.
class MessageGen {
public:
    virtual ~MessageGen() = default;
    static void BuildUnitInfoRequest(uint8_t* record, const UnitCollectRequest& unit, uint16_t device);
    // 30 pairs of the component's cid (low 16 bits) and the numbers 1..30.
    static void BuildParameterListRequest(uint8_t* record, const UnitCollectRequest& unit, uint16_t device,
                                          uint32_t componentCid);
    static void BuildLogPageRequest(uint8_t* record, const UnitCollectRequest& unit, const ZR2LOGDF& point,
                                    int32_t pageStart);
    // The record head of every request; `data` bytes follow from offset 33.
    static void Head(uint8_t* record, uint32_t unit, uint8_t object1, uint8_t object2, uint16_t device,
                     uint8_t service1, uint8_t service2, uint8_t service3, uint8_t code, size_t data);
};

// ---- the file transfer of description archives (one per process) ----
enum class FileBlock {
    Ignored,   // not a data answer: nothing to send
    Ack,       // acknowledge the block (record built)
    Last,      // acknowledge; the file is complete and closed
    Failed,    // the output file could not be made: the transfer is over (job operation 61)
    Error,     // the unit answered with an error (104): the transfer is over
};
// A transfer not heard of for this long is over; a new one may start.
constexpr int kFileFetchTimeoutSeconds = 60;
// A read request for `name` into `folder`; false (no record) while another transfer runs.
bool StartFileFetch(const char* name, const char* folder, const UnitCollectRequest& unit, uint16_t device,
                    uint8_t* record);
FileBlock HandleFileBlock(const uint8_t* answer, size_t length, uint8_t* ack);
bool FileFetchActive();
void EndFileFetch();
// The job operation after the last block: 7 (device.xml), 6 (pview.xml), 61 failed, 0 other files.
int UnpackUnitArchive(const std::string& folder, const std::string& fileName);
// Declares the encoding iso-8859-1 in the XML declaration of a pview.xml; true when rewritten.
bool FixXmlDeclaration(const char* path);

// The unit description record of a job.
class UploadingInfo {
public:
    virtual ~UploadingInfo() = default;
    bool ReadUnitInformation(const uint8_t* answer, size_t length);
    bool GetSubDevice(int n, uint16_t& first, uint16_t& second) const;
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetFolder() const { return m_folder; }
    void Reset() { componentIndex = componentCount = thirdCounter = 0; }
    uint16_t GetVersionWord() const { return versionWord; }

    char16_t deviceName[33] = {};
    uint8_t extendedInfo = 0, infoByte = 0;
    uint32_t value1 = 0, value2 = 0;
    uint16_t value3 = 0, value4 = 0;
    uint16_t subDevices[10][2] = {};
    uint32_t value5 = 0, value6 = 0, value7 = 0;
    uint16_t componentIndex = 0, componentCount = 0, thirdCounter = 0;
    uint16_t versionWord = 0xFFFF;

private:
    std::string m_folder;
};

// ============================================================ collection group
class ZR2LogCol {
public:
    virtual ~ZR2LogCol() = default;

    void SetHead(const ZR2LOGDF& head) { m_head = head; }
    ZR2LOGDF GetHead() const { return m_head; }
    void AddPoint(const ZR2LOGDF& point) { m_points.push_back(point); }
    int PointCount() const { return static_cast<int>(m_points.size()); }
    bool GetPoint(int n, ZR2LOGDF& point) const;
    bool SetPointIndex(uint16_t index);
    uint16_t GetPointIndex() const { return m_pointIndex; }
    bool GetCurrentPoint(ZR2LOGDF& point) const { return GetPoint(m_pointIndex, point); }
    void SetPageStart(int32_t t) { m_pageStart = t; }
    int32_t GetPageStart() const { return m_pageStart; }
    void SetSummerTime(bool on) { m_summerTime = on ? 1 : 0; }
    bool GetSummerTime() const { return m_summerTime != 0; }
    void Clear();
    // The group's next collection time into its slot of the record and into the head.
    bool ComputeNextCollectTime(ZR2LOGCL& record);

private:
    std::vector<ZR2LOGDF> m_points;
    uint16_t m_pointIndex = 0;
    int32_t m_pageStart = 0;
    ZR2LOGDF m_head{};
    uint16_t m_logPer = 80;
    int32_t m_collectTime = 0;
    int32_t m_collectDay = 0;
    uint8_t m_weekly = 0;
    uint8_t m_summerTime = 0;
};

// ============================================================ per-unit job (frame)
class ZR2LOGSCH;
class DBCleanUp;

// The state of a collection job, read by the dialogs.
struct JobStatus {
    int32_t state = 0;
    uint16_t done = 0, total = 0, number = 0;
    char text[40] = {};
    std::string statusText;
};

class ZR2MsgServer : public CWnd {
public:
    ZR2MsgServer() = default;

    void SetUnitKind(int kind) { m_kind = kind; }
    int UnitKind() const { return m_kind; }
    int32_t JobOperation() const { return m_jobOperation; }
    int32_t CollectionStep() const { return m_collectionStep; }
    void SetCollectionStep(int32_t step) { m_collectionStep = step; }
    bool StopFlag() const { return m_stop; }
    HWND Dispatcher() const { return m_dispatcher; }
    HWND AlarmReceiver() const { return m_alarmReceiver; }
    void SetSchedule(ZR2LOGSCH* schedule) { m_schedule = schedule; }
    ZR2LOGSCH* Schedule() const { return m_schedule; }
    // The log group being collected.
    ZR2LogCol& CurrentGroup() { return m_current; }
    // The step codes the job's windows sent it, last one last (the step routine's input).
    const std::vector<int>& StepsReceived() const { return m_steps; }

    // 0 reset the progress, 1 start a unit, 2 cancel.
    bool JobCommand(uint16_t command, const UnitCollectRequest& unit);
    bool RunJobOperation(uint16_t operation);
    void SetJobState(int32_t state) { m_status.state = state; }
    const JobStatus& Status() const { return m_status; }
    // Asks every top-level window for the dispatcher (service 40) and the alarm receiver (50).
    void SearchServices();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStepMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::recursive_mutex m_lock;
    int m_kind = 0;
    int32_t m_jobOperation = 0, m_previousOperation = 0;
    int32_t m_collectionStep = 0, m_previousStep = 0;
    bool m_stop = false;
    uint16_t m_lastCommand = 0;
    HWND m_dispatcher = nullptr;
    HWND m_alarmReceiver = nullptr;
    ZR2LOGSCH* m_schedule = nullptr;
    JobStatus m_status;
    ZR2LogCol m_current;
    std::vector<int> m_steps;
};

// ============================================================ log tables
class DBZR2Log {
public:
    virtual ~DBZR2Log() = default;
    DbStatus Get(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen, short op,
                 short lockBias, const ZR2MsgServer* owner);
    DbStatus RelGet(const char* table, short keyNo, void* record, short recordLen, short op, short lockBias,
                    const ZR2MsgServer* owner);
    DbStatus Update(const char* table, short keyNo, void* record, short recordLen, const ZR2MsgServer* owner);
    DbStatus Insert(const char* table, short keyNo, void* record, short recordLen, const ZR2MsgServer* owner);
    DbStatus Delete(const char* table, short keyNo, const ZR2MsgServer* owner);
};

class DBZr2LogCol {
public:
    virtual ~DBZr2LogCol() = default;
    bool UpdateCollectRow(short keyNo, ZR2LOGCL record);
};

class DBZR2LogDef {
public:
    virtual ~DBZR2LogDef() = default;
    bool UpdateDefinitionRow(ZR2LOGDF record);
};

class DBLOGTmp {
public:
    virtual ~DBLOGTmp() = default;
};

bool EmptyTempTable();
bool IsGroupDefined(uint32_t uVirAddr, int group);
void RecomputeNextCollection(ZR2LOGCL& record);
void FormatUnitVersion(char* text, size_t size, char suffix, uint16_t version);
// A statement record of the Ex calls: kind and text, both table names empty.
DbExRequest MakeExRequest(int16_t kind, const std::string& text, const char* tableNames = nullptr);

// ---- merging a page into the sample rows ----
// Rows inserted during the collection (set to 0 by the consistency pass).
extern std::atomic<int32_t> g_InsertedRows;
// Writes a decoded page of the point `point` (head row `head`) into the
// working table and the unit's table. Always true.
bool MergePageRows(const LogPageInfo& page, const ZR2LOGDF& point, const ZR2LOGDF& head, const ZR2MsgServer* owner);
uint8_t ParTypeOfValueType(int valueType);

// ============================================================ system events
std::string FormatPointAddress(uint32_t address);
UnitCollectRequest LoadUnitRequest(uint32_t address);
// The request of a unit from its VNETCNF row (call-back flag 0); false, and
// all zero, when the row cannot be read. The row goes to `row` when given.
bool ReadUnitRequest(uint32_t address, UnitCollectRequest& unit, VNETCNF* row);
void ReportDefinitionConflict(const char* name, uint32_t address, const ZR2MsgServer* job);
void ReportIncompleteCollection(uint32_t address, const ZR2MsgServer* job);
void ReportStorageError(short status, const char* tableWord, const ZR2MsgServer* job);
void ReportCommunicationFailure(uint32_t address, const ZR2MsgServer* job);

// ============================================================ schedule
// Starts, continues and ends the collection run of one unit for a schedule
// window: mode 0 connect and start, 1 log-on (a system manager's whole run),
// 2 disconnect. True when the request went out.
class CollectionRunner {
public:
    virtual ~CollectionRunner() = default;
    virtual bool Start(ZR2LOGSCH& schedule, int mode, const UnitCollectRequest& unit) = 0;
};

class ZR2LOGSCH : public CWnd {
public:
    static constexpr UINT_PTR kTimer = 100;
    static constexpr UINT_PTR kRunWatchTimer = 102;
    // Time after the last sign of a running collection run at which it is ended.
    static constexpr UINT kRunTimeoutMs = 10 * 60 * 1000;

    ZR2LOGSCH(ZR2MsgServer* job) : m_job(job) {}

    int Family() const { return m_job ? m_job->UnitKind() : 0; }
    ZR2MsgServer* Job() const { return m_job; }
    void SetRunner(CollectionRunner* runner) { m_runner = runner; }

    // The queue: true when a unit is due.
    bool BuildCollectionQueue();
    UnitCollectRequest BuildCurrentRequest(uint32_t address);
    bool TakeLastGroup(ZR2LogCol& group);
    void ClearQueue() { m_queue.clear(); }
    int QueueCount() const { return static_cast<int>(m_queue.size()); }
    const std::list<ZR2LogCol>& Queue() const { return m_queue; }
    const ZR2LOGCL& CurrentCollectRow() const { return m_collectRow; }
    ZR2LOGCL& CurrentCollectRow() { return m_collectRow; }
    uint32_t CurrentUnit() const { return m_currentUnit; }
    const UnitCollectRequest& CurrentRequest() const { return m_request; }
    bool ManualCollection() const { return m_manual != 0; }
    int32_t Step() const { return m_step; }
    int32_t RunResult() const { return m_runResult; }
    void SetRunResult(int32_t result) { m_runResult = result; }
    // The period of timer 100 and whether it runs.
    UINT TimerPeriod() const { return m_timerPeriod; }
    bool TimerRunning() const { return m_timerOn; }
    bool WatchArmed() const { return m_watchArmed; }

    bool StartUnitCollectionRun(int mode, const UnitCollectRequest& unit);
    // The retry back-off of a system manager that could not be connected.
    void RetryBackoff(ZR2LOGCL& record);
    static int32_t NextDailyCollectTime();
    static bool CreateCollectStateTable();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCollectRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIcon(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLogOnEnded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrace(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void SetTimerPeriod(UINT ms);
    void StopTimer();
    void ArmRunWatch();
    void EndRunOnTimeout();
    bool FirstDueUnit(ZR2LOGCL& row, DbStatus& status);
    void QueueDueGroups(ZR2LOGCL& row, int32_t now);

    ZR2MsgServer* m_job = nullptr;
    CollectionRunner* m_runner = nullptr;
    int m_trigDelay = 5;
    int32_t m_runResult = 0;
    uint32_t m_currentUnit = 0;
    UnitCollectRequest m_request{};
    std::list<ZR2LogCol> m_queue;
    ZR2LOGCL m_collectRow{};
    int32_t m_step = kStepIdle;
    uint8_t m_manual = 0;
    uint8_t m_requestPending = 0, m_skipCallbackOnce = 0, m_waiting = 0;
    HWND m_requester = nullptr;
    UINT m_timerPeriod = 0;
    bool m_timerOn = false;
    bool m_watchArmed = false;
};

// ============================================================ log page retrieval
class ZR2LogRetrieve : public CWnd {
public:
    // A page request not answered within this time has failed (step 34 to the job).
    static constexpr UINT_PTR kAnswerTimer = 1;
    static constexpr UINT kAnswerTimeoutMs = 60000;

    ZR2LogRetrieve(ZR2MsgServer* job) : m_job(job) {}
    // The window that stores the pages (steps 38 and 39 with the handle of a page record).
    void SetStore(HWND store) { m_store = store; }
    const LogPageInfo& Page() const { return m_page; }
    bool Waiting() const { return m_waiting; }

    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool RequestPage();
    void TellJob(WORD code);
    void HandOver(const LogPageInfo& page, int code);

    ZR2MsgServer* m_job;
    HWND m_store = nullptr;
    int32_t m_collectionStart = 0;
    int32_t m_pageStart = 0;
    int m_progressIndex = 0;
    bool m_waiting = false;
    LogPageInfo m_page;
};

// ============================================================ clean-up
class DBCleanUp : public CWnd {
public:
    static constexpr UINT_PTR kTimer = 101;
    explicit DBCleanUp(ZR2MsgServer* job) : m_job(job) {}
    ~DBCleanUp() override;

    // The next planned run: tomorrow at the delete hour, local time.
    static time_t NextRunTime(time_t now, int deleteHour);
    void DailyCleanUp();
    void DeleteOldSamples(const ZR2LOGCL& row);
    short OptimizeUnitTable(uint32_t uVirAddr);
    // Waits for the optimisations that run in the background.
    void WaitForOptimisation();
    UINT TimerPeriodMs() const { return m_timerPeriod; }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Arm(time_t now);
    ZR2MsgServer* m_job = nullptr;
    uint8_t m_deleteHour = 3;
    uint16_t m_optimizeInterval = 1;
    UINT m_timerPeriod = 0;
    std::thread m_optimizer;
    std::mutex m_optimizeLock;
    std::list<std::string> m_optimizeQueue;
    bool m_optimizerBusy = false;
};

// Process-wide: which families have their collector windows.
extern std::atomic<int> g_FamilyCreated35, g_FamilyCreated37;
extern std::atomic<int32_t> ZRSMAutoCollectRunning, ZRSCAutoCollectRunning;

// ============================================================ worker thread
class Thread {
public:
    virtual ~Thread();
    void Start();
    bool Stop();
    bool IsRunning() const { return m_running.load() == 1; }

protected:
    virtual void run() = 0;
    // Called on the thread after run has returned.
    virtual void Finished() {}
    std::atomic<bool> m_stop{false};

private:
    static void Main(Thread* self);
    std::thread m_thread;
    std::atomic<int> m_running{0};
};

class SCLogCollectionHandler : public Thread {
public:
    // The core library's calls; a test may put its own in their place.
    using CollectCall = void (*)(HWND, std::list<SCLogPoint>*, const char*, int);
    using UploadCall = void (*)(const char*, HWND);
    static void SetCalls(CollectCall collect, UploadCall upload);

    SCLogCollectionHandler(HWND reportWindow, const std::list<SCLogPoint>& points, const char* host, int mode);
    // Starts the worker; it releases itself when its job is done.
    static void Launch(HWND reportWindow, const std::list<SCLogPoint>& points, const char* host, int mode);

protected:
    void run() override;
    void Finished() override;

private:
    HWND m_report;
    std::list<SCLogPoint> m_points;
    int m_hasPoints;
    char m_host[41] = {};
    int m_mode;
};

// ============================================================ main frame
struct CollectorGroup {
    ZR2MsgServer* job = nullptr;
    ZR2LOGSCH* schedule = nullptr;
    DBCleanUp* cleanUp = nullptr;
};

class ProgDlgForZRSC : public CDialog {
public:
    ProgDlgForZRSC() : CDialog(IDD_PROGRESS) {}
    BOOL Create(CWnd* parent) { return CDialog::Create(IDD_PROGRESS, parent); }
    void OnCancel() override;
};

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;
    CollectorGroup& Group(int family) { return family == kFamilySC ? m_sc : m_sm; }
    int ManualSCState() const { return m_manualState; }
    HWND Requester() const { return m_requester; }
    ProgDlgForZRSC& ProgressDialog() { return m_progress; }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnQueryOpen(WPARAM, LPARAM);
    afx_msg LRESULT OnTaskbarClick(WPARAM, LPARAM);
    afx_msg LRESULT OnMenuCommand(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSCRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSCDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSCCancel(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void VisibilityCheck();
    void ShowManualSCProgress(UINT_PTR timerId);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool CreateCollectorGroup(CollectorGroup& group, int family);
    void Command(UINT id);
    void ShowCollectorMenu();
    void Answer(WORD code);

    HWND m_requester = nullptr;
    ProgDlgForZRSC m_progress;
    CollectorGroup m_sm, m_sc;
    int m_manualState = 0;
    uint8_t m_closeAttempts = 0;
    int32_t m_closeGuard = 1;
    uint16_t m_lastStatusText = 0;
    std::list<SCLogPoint> m_points;
};

// ============================================================ application
class CZR2LogCApp : public CWinApp {
public:
    CZR2LogCApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    uint8_t m_serverInitialised = 0;
};
