// The second-generation log collector: its application, hidden main frame,
// the collector windows of each unit family, the worker thread of system
// managers and the routines they share.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DbTypes.h"
#include "GlobalStruct.h"
#include "LogCollection.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZR2LOGCL.h"
#include "ZR2LOGDF.h"
#include "ZR2LogCRecords.h"
#include "ZRLogOn.h"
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

// Seconds until a unit that failed (or reports no log period) is tried again,
// before its failure series makes the delay longer.
constexpr int32_t kRetryDelay = 1200;

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
int32_t LocalWallClockSeconds(const struct tm& t);

int ShowTextMessage(int textId);
void ShowDatabaseError(const char* table, short status);
std::string FormatVirtualAddress(uint32_t address);
void PumpWaitingMessages();
// A text of the program by id.
std::string CollectorText(int id);
// The nine texts of the log-on dialogs, slot by slot.
void LoadLogOnTexts(LogOnTexts& texts);
// The log-on block of a unit from its collection request.
UnitLogOnBlock LogOnBlockOf(const UnitCollectRequest& unit);
// "<text>  Group: <g>,  Probe: <p>" of a progress line while points are collected.
std::string CollectingLine(const std::string& text, int group, int probe);
// The standard asctime text (with its line end) of a time broken down as UTC.
std::string UtcAscTime(time_t when);
// The start time of the page a system manager's collection is at (asctime
// form, from [ZRSC_LOG_FLAG] SC_LOG_STARTTIME); empty when none is known.
std::string SCPageStartText();
// Section ZR2LOGC of TESK.INI, key LogCollectionOn.
std::string LogCollectionOn();
void SetLogCollectionOn(const char* value);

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
// The stream ends after kMaxAnswerSamples samples, and before a sample later
// than `periodEnd` (the collection's start: the unit's log holds nothing newer).
inline constexpr int32_t kMaxAnswerSamples = 65535;
PageOutcome DecodeLogPageAnswer(const uint8_t* answer, size_t length, int family, bool hasPoint, int32_t pageStart,
                                LogPageInfo& page, const std::function<void(const LogPageInfo&, int)>& handOver,
                                int32_t periodEnd = INT32_MAX);

// ============================================================ description model and check lists
struct DeviceComponent {
    std::string name, className;
    int32_t cid = 0;
};
struct GroupParameter {
    std::string text, address, dbid;
};
struct ParameterGroup {
    std::string name;
    std::vector<GroupParameter> parameters;
};

// What the job learned from a unit's description files.
class CompContainer {
public:
    virtual ~CompContainer() = default;
    void ClearComponents();
    // The n-th component of class "cLogGroup" (n from 0).
    bool GetLogGroup(int n, DeviceComponent& component) const;
    uint16_t CountLogGroups() const;
    // The display name of the parameter whose address is zr2.0.<first>.<second>.
    bool FindParameterName(uint16_t first, uint16_t second, std::string& text) const;

    std::vector<DeviceComponent> components;
    std::vector<ParameterGroup> groups;
};

// The log groups to ask a unit about, and what it answered.
class cConsCheckInfo {
public:
    virtual ~cConsCheckInfo() = default;
    void ResetCheck();
    void AddAsk(const ConsCheckItem& item);
    void AddStored(const ConsCheckItem& item);
    // The id at the read position (the position moves on); false at the end.
    bool NextItem(uint16_t& id);
    // As NextItem; kind 30 when the stored list has the id, else 2.
    bool NextItemWithKind(uint16_t& id, uint16_t& kind);
    // Reads a check answer; the flags are raised (set to 1), never cleared, except `complete`.
    bool ReadCheckAnswer(const uint8_t* answer, size_t length, uint8_t* complete, uint8_t* checksumDiffers,
                         uint8_t* flagSeen);
    bool ReadFlagAnswer(const uint8_t* answer, size_t length);
    bool IsChanged(uint16_t id) const;
    bool IsFlagged(uint16_t id) const;
    int CountFlagged() const;
    uint16_t GetHeldCount() const { return heldCount; }
    void SetHeldCount(uint16_t n) { heldCount = n; }

    uint16_t heldCount = 0, deviceNumber = 0, askCount = 0, requestCount = 0, storedCount = 0, readPosition = 0;
    std::vector<ConsCheckItem> askList, storedList;
};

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
    // Up to 45 (id, kind) pairs from the list's read position; kind 30 when the
    // id is in the stored list too, else 2. The list's request count is set.
    static void BuildCheckedParameterRequest(uint8_t* record, const UnitCollectRequest& unit, uint16_t device,
                                             cConsCheckInfo& list);
    // Up to 45 (id, 2) pairs from the list's read position.
    static void BuildListedParameterRequest(uint8_t* record, const UnitCollectRequest& unit, uint16_t device,
                                            cConsCheckInfo& list);
    // The record head of every request; `data` bytes follow from offset 33.
    static void Head(uint8_t* record, uint32_t unit, uint8_t object1, uint8_t object2, uint16_t device,
                     uint8_t service1, uint8_t service2, uint8_t service3, uint8_t code, size_t data);
};

// Stores a 573-byte request and posts it to the dispatcher with `code`; false
// (nothing left in the store) when it could not go out. *posted (when given)
// is the handle of the stored request, which the dispatcher's answer or
// refusal carries.
bool PostUnitRequest(HWND dispatcher, HWND from, const uint8_t* record, WORD code,
                     GlobalStructHandle* posted = nullptr);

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
// The name of the file asked for last.
std::string FileFetchName();
void EndFileFetch();
// The job operation after the last block: 7 (device.xml), 6 (pview.xml), 61 failed, 0 other files.
int UnpackUnitArchive(const std::string& folder, const std::string& fileName);
// Declares the encoding iso-8859-1 in the XML declaration of a pview.xml; true when rewritten.
bool FixXmlDeclaration(const char* path, bool anyFile = false);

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
    // The model of a system manager from its network row, asked from the unit when unknown.
    void LoadSystemManagerVersion(uint32_t address);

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

class ZR2MsgServer;
class DBZR2LogBackup;

// How a job ends a unit it cannot go on with: the connections closed, the
// unit's next collection pushed back, its failure event raised once.
class AlarmFunc {
public:
    explicit AlarmFunc(ZR2MsgServer* job) : m_job(job) {}
    virtual ~AlarmFunc() = default;
    void SetScheduler(ZR2LOGSCH* schedule) { m_schedule = schedule; }
    void EndConnectionOnFailure(uint16_t step);
    void ReportRequestFailure(uint16_t operation);
    void EndCollectionOnFailure(uint16_t step);
    void EndLogOn(uint16_t code);
    // The retry back-off; the row is rewritten.
    void ScheduleRetry(ZR2LOGCL& record);
    // Raises the event when the failures of the series call for it (true then).
    static bool RaiseOnce(ZR2LOGCL& record);
    void CreateTransferMarker();
    void RemoveTransferMarker();
    static void RemoveDescriptionFiles(const std::string& folder);

private:
    void CloseScheduleLine();
    ZR2MsgServer* m_job;
    ZR2LOGSCH* m_schedule = nullptr;
};

// The state of a collection job, read by the dialogs.
struct JobStatus {
    int32_t state = 0;
    uint16_t done = 0, total = 0, number = 0;
    char text[40] = {};
    std::string statusText;
};

class ZR2MsgServer : public CWnd {
public:
    ZR2MsgServer() : m_alarm(this) {}
    ~ZR2MsgServer() override;

    void SetUnitKind(int kind) { m_kind = kind; }
    int UnitKind() const { return m_kind; }
    int32_t JobOperation() const { return m_jobOperation; }
    int32_t PreviousOperation() const { return m_previousOperation; }
    int32_t CollectionStep() const { return m_collectionStep; }
    void SetCollectionStep(int32_t step) { m_collectionStep = step; }
    bool StopFlag() const { return m_stop; }
    HWND Dispatcher() const { return m_dispatcher; }
    HWND AlarmReceiver() const { return m_alarmReceiver; }
    void SetSchedule(ZR2LOGSCH* schedule) {
        m_schedule = schedule;
        m_alarm.SetScheduler(schedule);
    }
    ZR2LOGSCH* Schedule() const { return m_schedule; }
    void SetParser(HWND parser) { m_parser = parser; }
    void SetRetrieval(HWND retrieval) { m_retrieval = retrieval; }
    void SetStore(DBZR2LogBackup* store) { m_storeWindow = store; }
    DBZR2LogBackup* StoreWindow() const { return m_storeWindow; }
    AlarmFunc& Alarm() { return m_alarm; }
    // The log group being collected.
    ZR2LogCol& CurrentGroup() { return m_current; }
    // The latest step codes the job's windows sent it (at most kStepsKept),
    // last one last, and how many of one code it received since it was made.
    static constexpr size_t kStepsKept = 64;
    const std::deque<int>& StepsReceived() const { return m_steps; }
    uint32_t StepCount(int code) const {
        auto i = m_stepCounts.find(code);
        return i == m_stepCounts.end() ? 0 : i->second;
    }
    // Signs of life of the unit's run: the step messages the job received,
    // the page answers of its retrieval window and the blocks of a file
    // transfer. A run that goes on moves it.
    uint32_t Activity() const { return m_activity; }
    void NoteActivity() { ++m_activity; }
    const UnitCollectRequest& CurrentUnit() const { return m_unit; }
    int32_t LogOnHandle() const { return m_logOnHandle; }
    // The unit the schedule window logged on to, with what the log-on found out.
    void AdoptUnit(const UnitCollectRequest& unit, const LogOnResult& result);
    const LogOnResult& LogOnIdent() const { return m_logOnIdent; }
    void SetLogOnHandle(int32_t handle) { m_logOnHandle = handle; }
    UploadingInfo& Uploading() { return m_uploading; }
    CompContainer& Components() { return m_components; }
    DeviceComponent& CurrentComponent() { return m_component; }
    cConsCheckInfo& DeviceGroups() { return m_deviceGroups; }
    cConsCheckInfo& StoredGroups() { return m_storedGroups; }
    bool UpdateConfirmed() const { return m_updateConfirmed != 0; }
    uint8_t ConflictFlag(int n) const { return m_conflict[n - 1]; }
    void ClearConflictFlags() { std::memset(m_conflict, 0, sizeof m_conflict); }
    // The results of the store window's consistency pass (conflict flags 3 and 4).
    void SetCheckResults(uint8_t checksumDiffers, uint8_t flagSeen) {
        if (checksumDiffers) m_conflict[2] = 1;
        if (flagSeen) m_conflict[3] = 1;
    }
    // The unit's collection row as the schedule window has it.
    ZR2LOGCL& CollectRowCopy() { return m_collectRow; }

    // 0 reset the progress, 1 start a unit, 2 cancel.
    bool JobCommand(uint16_t command, const UnitCollectRequest& unit);
    bool RunJobOperation(uint16_t operation);
    // 0 connect request, 1 log-on, 2 disconnect request.
    int StartUnitConnection(const UnitCollectRequest& unit, int mode);
    // The start of a point's collection: right after its newest stored sample,
    // or the log period back from now when it has none.
    int32_t LastStoredTime(int pointIndex);

    void UpdateJobStatus(uint16_t total, uint16_t number, bool done, const char* text);
    void GetJobStatus(int32_t& state, uint16_t& done, uint16_t& total, uint16_t& number, char* text) const;
    void SetJobState(int32_t state);
    void CountProgress();
    void SetProgressTotal(uint16_t total);
    void ClearProgressTotal() { m_status.total = 0; }
    const JobStatus& Status() const { return m_status; }
    // Asks every top-level window for the dispatcher (service 40) and the alarm receiver (50).
    void SearchServices();

    // ---- description folders ----
    // <working directory>/ZR2DesFile/Data, created when missing.
    void SetDescriptionBase();
    const std::string& DescriptionBase() const { return m_baseDir; }
    // "%d.%dx%c" of the version's low byte, second byte / 10 and a letter or digit.
    static std::string VersionText(uint32_t version, uint8_t letter);
    // The folder of a unit's version; the unit's text keeps only letters and digits.
    std::string VersionFolder(const char* unitText, uint32_t version, uint8_t letter) const;
    void FetchDeviceDescription();
    void FetchArchive(const char* name, uint16_t device);
    // The next logged component of the device from the walk's position; false when none is left.
    bool NextLoggedComponent();
    // How the store window treats the current component's definition: 0 nothing
    // known, 1 compare and write, 2 write new, 3 update, 4 unchanged.
    int ComponentCheckState() const;
    // The unit-information identity and name (the answer to 2502).
    const LogOnResult& InfoIdent() const { return m_infoIdent; }
    const char16_t* UnitName() const { return m_unitName; }
    uint16_t DeviceNumber() const { return m_deviceNumber; }
    static constexpr size_t kDefinitionRecordSize = 483;
    void BuildDefinitionRecord(uint8_t* record) const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStepMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTraceAnswer(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

public:
    // ---- a system manager's log configuration (upload pages) ----
    afx_msg LRESULT OnScConfigPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScConfigEnd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScUploadAbort(WPARAM wParam, LPARAM lParam);
    const std::vector<ZR2LOGDF>& NewDefinitions() const { return m_newDefinitions; }

private:
    void InsertNewDefinitions();
    void MergeDefinitions();
    void EndUpload();
    uint16_t NumberPoint(bool controller, uint16_t key, bool& appendHeads);
    std::vector<ZR2LOGDF> m_newDefinitions;
    std::vector<ZR2LOG> m_newLogRows;
    std::vector<ZR2LOGDF> m_storedDefinitions;
    std::vector<ZR2LOG> m_storedLogRows;
    std::map<int32_t, ZR2LOG> m_parameterIndex;
    std::map<uint16_t, uint16_t> m_controllerPoints, m_otherPoints;
    bool m_firstGroupSeen = false;
    uint16_t m_otherKey = 0;

    void SetOperation(int32_t operation);
    void SetStep(int32_t step);
    void SendStep(HWND to, WORD code);
    HWND StoreHwnd() const;
    void AutomaticCollection();
    void NextAutomaticPoint();
    void ManualCollection();
    void NextManualPoint();
    void StartPoint(int index, WORD code);
    void EndOfUnit();
    void UnitAlarmRule();
    void ConflictRule();
    void ConflictQuestion2();
    void ReportCannotConnect(int kind);
    void PviewRoad();
    void OnComponentDone();
    bool ReadUnitInfoAnswer(const uint8_t* answer, size_t length);

    std::recursive_mutex m_lock;
    AlarmFunc m_alarm;
    int m_kind = 0;
    int32_t m_jobOperation = 0, m_previousOperation = 0;
    int32_t m_collectionStep = 0, m_previousStep = 0;
    int32_t m_prepared = 0;
    bool m_stop = false;
    uint8_t m_updateConfirmed = 0;
    uint8_t m_conflict[4] = {};
    uint16_t m_lastCommand = 0;
    uint32_t m_activity = 0;
    HWND m_dispatcher = nullptr;
    HWND m_alarmReceiver = nullptr;
    HWND m_parser = nullptr, m_retrieval = nullptr;
    DBZR2LogBackup* m_storeWindow = nullptr;
    ZR2LOGSCH* m_schedule = nullptr;
    GlobalStructHandle m_connectHandle = 0;
    UnitCollectRequest m_pendingUnit{};
    UnitCollectRequest m_unit{};
    uint16_t m_deviceNumber = 0;
    int32_t m_logOnHandle = 0;
    LogOnResult m_logOnIdent{};
    LogOnResult m_infoIdent{};
    char16_t m_unitName[18] = {};
    UploadingInfo m_uploading;
    CompContainer m_components;
    DeviceComponent m_component;
    cConsCheckInfo m_deviceGroups, m_storedGroups;
    ZR2LOGCL m_collectRow{};
    JobStatus m_status;
    ZR2LogCol m_current;
    std::deque<int> m_steps;
    std::map<int, uint32_t> m_stepCounts;
    std::string m_baseDir;
};

// ============================================================ description files
// Reads a unit's description files into its job's model (and writes
// groups.xml while pview.xml is read). The readers keep their state between
// documents of the same kind.
class xmlParserClass {
public:
    explicit xmlParserClass(ZR2MsgServer* job);
    virtual ~xmlParserClass();
    // kind: "device.xml", "pview.xml" or "groups.xml"; 0 when read without errors.
    int32_t ParseDescriptionFile(const std::string& kind, const std::string& path);

private:
    struct Handlers;
    ZR2MsgServer* m_job;
    std::unique_ptr<Handlers> m_handlers;
};

// The parser window of a collector group: the job's work orders on the
// description files and the unit's log groups.
class ZR2XmlParser : public CWnd {
public:
    explicit ZR2XmlParser(ZR2MsgServer* job) : m_job(job), m_parser(job) {}
    xmlParserClass& Parser() { return m_parser; }
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::string PathOf(const char* file) const;
    bool Post(const uint8_t* record);
    void TellJob(WORD code);
    ZR2MsgServer* m_job;
    xmlParserClass m_parser;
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
// printf into a string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A read through a statement tail (kind 1).
DbStatus ReadByTail(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen, short op,
                    const std::string& tail);
// One point of a system manager for its collection worker.
SCLogPoint MakeSCLogPoint(uint32_t address, uint16_t grpCid, uint16_t group, uint16_t probe, uint8_t logType,
                          uint16_t cid, uint16_t vid);
// The log-on of a system manager at `host` on behalf of `owner`.
int32_t ConnectSystemManager(HWND owner, const UnitCollectRequest& unit, const char* host);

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
// The request of a unit from its network row (call-back flag 0).
UnitCollectRequest RequestFromNetworkRow(const VNETCNF& row);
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
    // One step of a unit's collection run: 0 connect, 1 log on and start, 2 disconnect.
    int32_t StartCollectionRun(const UnitCollectRequest& unit, int mode);
    // A collection asked for by the manual dialog: groups as (group, log type).
    bool QueueManualCollection(const UnitCollectRequest& unit, uint32_t address,
                               const std::vector<std::pair<uint16_t, uint8_t>>& groups);
    // The last queued group and whether its definitions differ from the unit's.
    bool TakeLastGroup(ZR2LogCol& group, bool& changed);
    // The last queued group whose definitions agree with the unit's (the others are dropped).
    bool TakeNextUnchanged(ZR2LogCol& group);
    // The consistency check of the queued groups (job operation 20 or 26).
    void ConsistencyCheck(uint16_t operation);
    cConsCheckInfo& CheckList() { return m_check; }
    GlobalStructHandle ConnectHandle() const { return m_connectHandle; }
    void SetStep(int32_t step) { m_step = step; }
    void SetStore(HWND store) { m_store = store; }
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
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSCDone(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    int32_t LogOnUnit(const UnitCollectRequest& unit);
    int32_t LogOnSystemManager(const UnitCollectRequest& unit);
    bool SendCheckRequest();
    void TellJob(WORD code);
    void SetTimerPeriod(UINT ms);
    void StopTimer();
    void ArmRunWatch();
    void DisarmRunWatch();
    // The run watch's time is up: a run that goes on is watched again, one
    // that stopped answering is ended.
    void OnRunWatch();
    // The end of a run whose failure was reported (step 62).
    void EndFailedRun();
    // Timer 100's period after a failed connection: TrigDelay minutes, at most 5.
    UINT RetryPeriod() const;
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
    uint32_t m_watchActivity = 0;
    HWND m_store = nullptr;
    GlobalStructHandle m_connectHandle = 0;
    ConnectRecord m_connect{};
    bool m_logOnInProgress = false;
    bool m_disconnectPending = false;
    uint8_t m_consistent = 0;
    uint16_t m_checkOperation = 0;
    uint16_t m_checkDevice = 0;
    cConsCheckInfo m_check;
    uint32_t m_scUnit = 0;
    std::list<SCLogPoint> m_scPoints;
};

// ============================================================ store window
class DBZR2LogBackup : public CWnd {
public:
    explicit DBZR2LogBackup(ZR2MsgServer* job) : m_job(job) {}
    void SetPageReceiver(HWND receiver) { m_pageReceiver = receiver; }
    int32_t KeepMinutes() const { return m_keepMinutes; }
    // The unit's next collection time from its groups' times, stored with the row.
    void ScheduleNextCollection(short keyNo, ZR2LOGCL& row);
    void Answer(WORD code);

    // ---- definition writers (a 483-byte unit definition record) ----
    void WriteNewDefinition(const uint8_t* record);
    void WriteDefinition(const uint8_t* record, bool update);
    void CompareAndWriteDefinition(const uint8_t* record);
    void RemoveGroup(uint16_t group);
    bool RemoveVanishedGroups();
    // ---- consistency pass of the stored definitions ----
    void RunConsistencyPass();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnServiceAnswer(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool ReadRecord(GlobalStructHandle h, void* record, size_t size);
    struct Definition;
    Definition Build(const uint8_t* record) const;
    void InsertLogRows(const Definition& d);
    void UpdateCollectState(const Definition& d);
    bool SendConsistencyRequest();
    ZR2MsgServer* m_job;
    uint8_t m_consistent = 0;
    HWND m_pageReceiver = nullptr;
    int32_t m_keepMinutes = 525600;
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
    bool TakeOutcome(WORD handle, const char* what);
    void TellJob(WORD code);
    void HandOver(const LogPageInfo& page, int code);

    ZR2MsgServer* m_job;
    HWND m_store = nullptr;
    int32_t m_collectionStart = 0;
    int32_t m_pageStart = 0;
    int m_progressIndex = 0;
    bool m_waiting = false;
    // The structure of the page request waited for: only its answer or
    // refusal is taken; a late one to a request given up is dropped.
    GlobalStructHandle m_request = 0;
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
    // The stored logs of the chosen groups (group, log type) of a unit, in two
    // passes (count, delete) under a progress dialog; the rows deleted.
    int DeleteUnitLogs(uint32_t uVirAddr, const std::vector<std::pair<uint16_t, uint8_t>>& groups);
    static bool UnitHasSamples(uint32_t uVirAddr);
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
    int DeleteGroupPoints(ZR2LOG_KEY0 key, int pass, class CProgressDlg& progress);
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
    ZR2XmlParser* parser = nullptr;
    ZR2LogRetrieve* retrieval = nullptr;
    DBZR2LogBackup* store = nullptr;
};

// Names the windows of a group to each other.
void WireCollectorGroup(CollectorGroup& group);

class ProgDlgForZRSC : public CDialog {
public:
    ProgDlgForZRSC() : CDialog(IDD_PROGRESS) {}
    BOOL Create(CWnd* parent) { return CDialog::Create(IDD_PROGRESS, parent); }
    void OnCancel() override;
};

// The progress of a long operation of the manual collection dialog: modeless,
// its owner disabled while it lives; Stop is handed to the parent.
class CProgressDlg : public CDialog {
public:
    CProgressDlg() : CDialog(IDD_PROGRESS) {}
    BOOL Create(CWnd* parent) { return CDialog::Create(IDD_PROGRESS, parent); }
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnDestroy();
    bool Cancelled() const { return m_cancel != 0; }
    void SetLines(const char* first, const char* second);
    void SetRange(int low, int high);
    void SetStep(int step);
    void StepIt();
    void EnableStop(bool on);

protected:
    DECLARE_MESSAGE_MAP()

private:
    HWND m_owner = nullptr;
    int32_t m_cancel = 0;
    bool m_disabledOwner = false;
};

// One chosen log group of a unit.
struct GroupSelection {
    uint16_t group;
    uint8_t logType;
    uint16_t grpCid;
};
// A unit's collection state row (zero but for the address and device number),
// the table created when missing; false when it could not be made.
bool CreateCollectStateRow(uint32_t address, uint16_t device);
// Switches the chosen groups of a unit to manual or automatic collection in
// ZR2LOGCL and in their head rows; the schedule window hears of a due unit.
// False (after the database error box) when a table call failed.
bool SetCollectMode(int family, const UnitCollectRequest& unit, const std::vector<GroupSelection>& groups, bool manual,
                    HWND schedule, CProgressDlg* progress);

// Marks a system manager's point as a food-safety log (log type 0) or an
// ordinary one (1) in its definition, its parameter line and its samples.
// False when the unit has no network entry or the point is not stored.
bool SetFoodSafety(uint32_t address, uint16_t group, uint16_t probe, bool on);

// What of a system manager is to be deleted: the whole unit, or groups
// (whole ones, or their chosen points).
struct SCDeleteGroup {
    uint16_t group = 0;
    bool whole = false;
    bool ownGroup = false;  // the system manager's own log group (its model's name)
    std::vector<uint16_t> probes;
};
void DeleteSystemManagerLogs(uint32_t address, bool wholeUnit, const std::vector<SCDeleteGroup>& groups,
                             CProgressDlg* progress);

// ============================================================ manual collection dialog
#define IDD_LOG_COLLECTION 134
#define IDC_LC_TREE 1016
#define IDC_LC_MANUAL 1020
#define IDC_LC_AUTOMATIC 1021
#define IDC_LC_COLLECT 1022
#define IDC_LC_UPLOAD 1024
#define IDC_LC_NETWORK 1025
#define IDC_LC_DELETE 1027
#define IDC_LC_FOODSAFETY 1028
#define IDC_LC_CATEGORY 1030

// One item of the unit tree: a unit (level 0), a log group (1) or a point (2).
struct LogTreeNode {
    std::string text;
    int32_t level = 0;
    uint8_t red = 0;
    uint8_t loaded = 0;
    // unit: the address; group: wLogGrp | wGrpCid << 16; point: wLogGrp | wLogDid << 16
    uint32_t key = 0;
    uint8_t logType = 0;
    uint8_t automatic = 0;
    uint16_t Group() const { return static_cast<uint16_t>(key & 0xFFFF); }
    uint16_t High() const { return static_cast<uint16_t>(key >> 16); }
};
using GroupSelectionList = std::vector<GroupSelection>;

// The probe number a point line carries after its first character.
int ProbeFromPointText(const std::string& text);

// The tree of units, log groups and points with three-state check boxes.
class CLogSelList : public CTreeCtrl {
public:
    enum { kUnchecked = 1, kChecked = 2, kPartly = 3 };
    CLogSelList() = default;
    ~CLogSelList() override;
    // Takes over the dialog's tree control and gives it the check pictures.
    BOOL Attach(CWnd* dialog, UINT id);
    void SetFamily(int family) { m_sc = family == kFamilySC; m_sm = !m_sc; }
    bool IsSC() const { return m_sc != 0; }
    void SetClosing(uint8_t on) { m_closing = on; }
    uint8_t Closing() const { return m_closing; }
    void SetGroupLevel(int on) { m_groupLevel = on; }

    bool FillUnits();
    void ExpandUnit(HTREEITEM item, bool checked);
    HTREEITEM InsertNode(HTREEITEM parent, const LogTreeNode& node, bool sort, bool childrenButton);
    void ToggleCheck(HTREEITEM item);
    void WalkItems(HTREEITEM first, int mode);
    void PropagateUp(HTREEITEM item);
    void CollectUnits(std::vector<LogTreeNode>& list, bool checkedOnly) const;
    bool CollectSelection(uint32_t address, int mode, GroupSelectionList& list);
    bool RefreshUnit(uint32_t address);
    bool RefreshModeMarks(uint32_t address, bool manual, const GroupSelectionList& list);
    HTREEITEM FindUnitItem(uint32_t address, bool checkedOnly) const;
    bool HasUnit(uint32_t address, bool checkedOnly) const { return FindUnitItem(address, checkedOnly) != nullptr; }
    bool SelectUnit(uint32_t address);
    uint32_t GetSelectedUnit(LogTreeNode* node) const;
    void DeleteAll() { WalkItems(nullptr, 0); }

    LogTreeNode* Node(HTREEITEM item) const;
    int CheckState(HTREEITEM item) const;
    void SetCheckState(HTREEITEM item, int state);
    // Deletes an item with its subtree and their nodes.
    void DeleteSubtree(HTREEITEM item);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnDestroy();
    afx_msg void OnItemExpanding(NMHDR* hdr, LRESULT* result);
    afx_msg void OnCustomDraw(NMHDR* hdr, LRESULT* result);
    afx_msg void OnGetDispInfo(NMHDR* hdr, LRESULT* result);

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::string UnitLine(uint32_t address, const char16_t* name, bool automatic) const;
    bool UnitIsAutomatic(uint32_t address) const;
    void Redraw(HTREEITEM item);
    int32_t m_sc = 0, m_sm = 1;
    int32_t m_groupLevel = 0;
    uint8_t m_closing = 0;
    std::mutex m_mutex;
    HIMAGELIST m_states = nullptr;
};

// The manual log collection dialog of one unit family.
class CLogCollectionDlg : public CDialog {
public:
    static constexpr UINT_PTR kUploadTimer = 1, kCollectTimer = 2;
    CLogCollectionDlg(ZR2MsgServer* job, ZR2LOGSCH* schedule, CWnd* parent = nullptr);
    ~CLogCollectionDlg() override;
    int Family() const { return m_job ? m_job->UnitKind() : 0; }
    CLogSelList& Tree() { return m_tree; }
    const std::vector<LogTreeNode>& Pending() const { return m_pending; }
    CProgressDlg* Progress() const { return m_progress.get(); }
    uint32_t CurrentAddress() const { return m_address; }
    // The network entry of a unit address (none when the list has none).
    const UnitCollectRequest* FindNetworkEntry(uint32_t address) const;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    bool FillNetworkList();
    void UpdateButtons();
    void Collect();
    void Upload();
    void ChangeMode(bool manual);
    // Switches the checked groups of every checked unit; false when a table call failed.
    bool SetCollectMode(bool manual);
    void FoodSafety();
    void Delete();
    void DeleteSystemManagerLogs(uint32_t address);
    void Progress(UINT_PTR id);

    afx_msg void OnCollect() { Collect(); }
    afx_msg void OnUpload() { Upload(); }
    afx_msg void OnManual() { ChangeMode(true); }
    afx_msg void OnAutomatic() { ChangeMode(false); }
    afx_msg void OnDeleteButton() { Delete(); }
    afx_msg void OnFoodSafety() { FoodSafety(); }
    afx_msg void OnNetworkChanged();
    afx_msg void OnTreeSelChanged(NMHDR* hdr, LRESULT* result);
    afx_msg LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStop(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnSCDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCollectRequest(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool MakeProgress();
    // The progress dialog of a job started for `unit`; without one the job is cancelled.
    bool OpenJobProgress(const UnitCollectRequest& unit);
    void ShowBusy();
    void EndProgress();
    uint8_t RouteChannel(uint32_t address) const;
    // The box of a failed connection when the frame's flag is set (it is cleared); true when shown.
    bool ShowConnectionError();
    bool CollectSystemManager(const UnitCollectRequest& unit, const GroupSelectionList& selection);

    ZR2MsgServer* m_job;
    ZR2LOGSCH* m_schedule;
    CLogSelList m_tree;
    std::vector<LogTreeNode> m_pending;
    uint32_t m_address = 0;
    uint8_t m_skipCallBackOnce = 0;
    int32_t m_deleting = 0;
    int m_lastText = -1;
    UINT_PTR m_timer = kCollectTimer;
    std::unique_ptr<CProgressDlg> m_progress;
    char m_host[288] = {};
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
    // The connection-failure flag: set by a job that cannot connect its unit
    // and by the manual dialog, cleared by the dialog when it shows the error.
    // The frame only holds it (one frame per program).
    static void SetConnectionFailed() { s_connectionFailed = 1; }
    static bool TakeConnectionFailed() { return s_connectionFailed.exchange(0) != 0; }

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
    static inline std::atomic<uint8_t> s_connectionFailed{0};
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
