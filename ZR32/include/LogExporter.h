// The log export of the core library: log data of both generations into
// checksummed CSV files, asked for by the log presentation program (the
// manual export, in a worker thread) and by the automatic program server.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LogQuery.h"
#include "MySQLDirect.h"

// How an export ended.
enum LogExportResult : int16_t {
    kLogExportRunning = -1,
    kLogExportSucceeded = 0,  // the file is written with its checksum header
    kLogExportNoData = 1,     // nothing selected, or no log family: no file
    kLogExportDiskFull = 2,   // the drive had no room: no file
    kLogExportStopped = 3,    // stopped on request: no file
    kLogExportFailed = 4,     // the file could not be written: no file
};

#ifdef __cplusplus
extern "C" {
#endif

// Starts a manual export of the logs ticked in the tree 1001 of callerWindow
// and returns at once: 0 when the worker started, 1 when it could not (an
// export still runs in this process, or no thread could be had). The caller
// sees the end when its progress window closes and its window is enabled
// again; ZRMGetExportLOGResult then tells how it ended.
int16_t ZRMExportLOG(const char* outputPath, HWND mainWindow, HWND callerWindow, HWND progressWindow,
                     int32_t startLow, int32_t startHigh, int32_t endLow, int32_t endHigh, int16_t titleMode,
                     int16_t logFamily, int16_t periodKind, HINSTANCE callerInstance);
// Asks the running export to stop; always 0.
int16_t ZRMTerminateExportLOG(void);
// The result of the last export of this process (LogExportResult);
// kLogExportRunning while one runs.
int16_t ZRMGetExportLOGResult(void);

#pragma pack(push, 1)
// The request of an automatic export: the definition's name, a status text
// the caller carries along, and the result written back.
struct AutoLogExportRequest {
    char szAutoLogName[31];
    char text[256];
    int16_t result;
};
#pragma pack(pop)

// Runs the automatic export definition of the request (all AUTOLOGD rows
// of its name) in a worker thread and returns when it has ended; always 0.
// The request's result: 14 when the last file of the definition was
// written, 0 when the definition has no rows, -1 when the last file could
// not be written or the export could not run (another export runs in this
// process, or no worker could be had). While it waits, the calling thread
// answers the messages sent to its windows.
int16_t ZRMExportAutoLOG(AutoLogExportRequest* request, HWND ownerWindow, HINSTANCE textInstance, HWND exportWindow,
                         HINSTANCE iconInstance, HWND requesterWindow);

#ifdef __cplusplus
}
#endif

class CLogExporter;
class CLogList;

namespace zrexport {

// The process-wide export state: one export at a time per process.
struct ExportState {
    std::atomic<int32_t> exportFinished{1};
    std::atomic<int16_t> exportStatus{2};  // 0 running, 1 stop requested, 2 ended
    std::atomic<int32_t> exportStart{0};
    std::atomic<int32_t> exportEnd{0};
    std::atomic<int16_t> exportPeriodKind{0};
    std::atomic<int16_t> lastResult{kLogExportSucceeded};
    // An automatic export runs (its caller serves messages while it waits,
    // so a manual request can come in meanwhile).
    std::atomic<bool> automaticRunning{false};
    // Guards currentExporter: the worker creates and destroys it while the
    // caller's thread may ask it to stop.
    std::mutex lock;
    CLogExporter* currentExporter = nullptr;
};
ExportState& State();
inline bool StopRequested() { return State().exportStatus.load(std::memory_order_relaxed) == 1; }

// The export file.
class ExportOutputFile {
public:
    enum Mode { kCreate, kWrite };
    ExportOutputFile() = default;
    ~ExportOutputFile() { Close(); }
    ExportOutputFile(const ExportOutputFile&) = delete;
    ExportOutputFile& operator=(const ExportOutputFile&) = delete;

    // At most `maximum` characters of a non-empty text.
    void SetPath(const char* text, size_t maximum = 249);
    const char* GetPath() const { return path.c_str(); }
    // Opens the file when it is not open (creating missing folders when the
    // first open fails), then writes the text at the current position.
    // The bytes written, -1 when the file could not be opened or written.
    int64_t Write(const std::string& text, Mode mode);
    // Appends through a buffer of 64 KiB; Flush writes it out. False once
    // a write failed (errno of the failure in LastError).
    bool Append(const char* data, size_t len);
    bool Append(const std::string& text) { return Append(text.data(), text.size()); }
    bool Flush();
    size_t Buffered() const { return buffer_.size(); }
    int LastError() const { return error_; }
    // For each backslash (or slash) after the first, the folder before it;
    // 1 when at least one folder was made.
    static int CreateDirectories(const char* path);
    void Close();
    bool Exists() const;
    bool IsOpen() const { return handle > 0; }

private:
    bool Open(Mode mode);
    bool WriteAll(const char* data, size_t len);

    int handle = 0;
    std::string path;
    std::string buffer_;
    int error_ = 0;
};

// The text of an automatic export row while it is made: kept in an
// unnamed file (not in memory) until the row's file is named and written.
class SpoolFile {
public:
    SpoolFile() = default;
    ~SpoolFile() { Reset(); }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    // Appends the text; false once the spool could not be made or written.
    bool Add(const std::string& text);
    uint64_t Size() const { return size_; }
    bool Failed() const { return failed_; }
    // Writes what it holds after the file's current contents.
    bool CopyTo(ExportOutputFile& out);
    // Empty again, for the next row.
    void Reset();

private:
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    bool failed_ = false;
};

// One log reference of an automatic export definition row: a log of a
// gateway's controller (first generation) or a log group of a unit.
struct LogRefEntry {
    static constexpr int kTriples = 13;
    uint16_t wUnitAddr = 0;  // controller system address, or the unit number
    uint16_t wLogNo = 0;     // log number, or log group
    uint8_t byParCnt = 0;    // triples in use, 0 to 13
    int32_t par[kTriples][3] = {};
    std::set<int32_t> parNos;  // the third values of the triples
};

// One AUTOLOGD row as the automatic run reads it.
struct AutoLogDefRow {
    static constexpr int kMaxLists = 348;
    static constexpr int kMaxRefs = 500;
    static constexpr size_t kListNameBytes = 21;
    static constexpr size_t kRefBytes = 161;

    uint8_t byAutoLogType = 0;
    std::string szAutoLogName;
    uint8_t byALDRType = 0;
    // basis row
    uint8_t byDummy = 0;
    uint8_t byLogType = 0;
    int16_t nLogPeriod = 0;
    std::string szMainFolder;
    int16_t nSubFolder = 0;
    int16_t nFileName = 0;
    std::string szPrintDummy;
    uint8_t basisReserved[10] = {};
    // log-list row
    uint8_t byRecNo = 0;
    int16_t nCnt = 0;
    std::map<int32_t, std::string> lists;
    // log-reference row
    uint8_t byNetAddr = 0;
    int32_t byCnt = 0;
    std::vector<LogRefEntry> refs;
    std::set<int32_t> logNos;

    uint8_t byDbIdx = 0;
    uint8_t reserved[4] = {};
    uint32_t uVirAddr = 0;
};

// A data row of a first-generation log held for one column of an export
// block, with the sample index the merge stands at.
struct GatewaySlot {
    bool assigned = false;  // the column exists
    bool hasRow = false;
    std::string zra, zrc;
    int32_t wLogNo = 0, iBlockType = 0, iBlockNo = 0, iParNo = 0;
    CLogSample row;
    unsigned index = 0;  // 100: finished
    uint64_t Interval() const { return uint64_t(uint32_t(row.lLogInterval)) * (row.fFoodSafety ? 60u : 1u); }
    unsigned MaxIndex() const { return row.byMaxIdxUsed > 100 ? 100u : row.byMaxIdxUsed; }
};

// The work record of one exported first-generation log.
struct GatewayLogRef {
    int32_t wLogNo = 0;
    int16_t logType = 0;
    std::string zrc;  // controller address "nnn:nnn"
    std::string zra;  // gateway address "nnn:nnn"
    int parCnt = 0;
    int32_t par[LogRefEntry::kTriples][3] = {};
    bool lined[LogRefEntry::kTriples] = {};  // the triple got a column line
    std::string zraId, zrcId, logName;
    int32_t interval = 0;
    int lines = 0;
};

}  // namespace zrexport

class CLogExporter {
public:
    CLogExporter();
    ~CLogExporter();
    CLogExporter(const CLogExporter&) = delete;
    CLogExporter& operator=(const CLogExporter&) = delete;

    void SetLanguage(const std::string& text) { language = text; }
    const std::string& GetLanguage() const { return language; }
    void RequestStop(int16_t value) { stopRequest.store(value); }
    bool Stopping() const { return stopRequest.load(std::memory_order_relaxed) == 1; }

    // ---- output primitives ----
    void CountBytes(int32_t count, int mode);
    // Ends the throttled progress display with the count as it stands.
    void ShowCount();
    void LookupText(int id, char* destination, int maximum);
    std::string LookupText(int id, int maximum);
    static uint64_t FreeSpace(const char* path);
    int32_t ComputeChecksum();
    bool WriteHeader(unsigned kind, int32_t checksum);
    // The header kind from [HISTVIEW] DbSelect: 25, 23 or 21.
    static unsigned HeaderKind();

    // ---- selection from the caller's tree ----
    static int LogFamily(int index);
    static int32_t LogIdOf(std::string& text);
    static uint32_t UnitAddressOf(const char* text);
    void ReadSelection(HWND tree, int flags);
    void AddGroup(int32_t number, CLogQueryGroup* group);
    int32_t RemoveGroup(int32_t number);
    void ClearGroups();
    void CollectGroupKeys();
    CLogQueryGroup* Group(int32_t number) const;
    int32_t GetGroupCount() const { return groupCount; }
    const std::vector<int32_t>& GroupKeys() const { return groupKeys; }
    const std::set<int32_t>& SelectedLogIds() const { return selectedLogIds; }
    const std::set<int32_t>& GroupNumbers() const { return groupNumbers; }

    // ---- the manual export ----
    // The export step of the worker: the manual run for log families 0 to 2.
    LogExportResult Run();
    LogExportResult RunManualExport();
    std::string ColumnTable(CLogQuery& query);
    // The sample lines of a log as one text; empty when they were stopped.
    std::string BuildSampleLines(CLogQuery& query, int countMode, int columnCount);
    // The same lines handed to a sink as they are made (each with its
    // "\r\n"): kLinesDone, kLinesStopped when a stop request discarded them,
    // kLinesRefused when the sink refused a line.
    enum LinesOutcome { kLinesDone, kLinesStopped, kLinesRefused };
    using LineSink = std::function<bool(const std::string&)>;
    LinesOutcome SampleLines(CLogQuery& query, int countMode, int columnCount, const LineSink& sink);

    // One cell: the value formatted (or empty), its separator after it.
    // Answers whether the cell holds a value text.
    bool AppendCell(std::string& line, const zrexport::ValueStore::Value& value, bool unitColumn) const;

    // ---- lines of the column tables and sample headers ----
    // A column line of a gateway's log, its fields as given.
    std::string GatewayFormLine(int number, const std::string& name, const char* zra, const char* zrc,
                                const std::string& site, const std::string& device, const char* parText,
                                const char* defText, unsigned logNo, unsigned logType, unsigned blockType,
                                unsigned blockNo, unsigned parNo, unsigned parType) const;
    // A column line of a unit's log; `listForm` puts the log number in the
    // point address and the device number in place of the log type.
    std::string UnitFormLine(int number, const std::string& name, const CLogColumn& column, const std::string& site,
                             const std::string& second, const std::string& parText, bool listForm,
                             bool deviceForType) const;
    // The column titles of ids first..first+12, each with its separator.
    std::string ColumnTitleLine(int firstId);
    // " Date/Time" with one numbered heading per column.
    std::string SampleTitleLine(const std::string& date, const std::string& time, int columns) const;
    // The parameter text with its commas made colons (in its first 34 characters).
    static std::string ColonText(const char* text);

    // ---- the automatic export ----
    // The run of the definition in autoName; keeps its result and marks the
    // export finished.
    int32_t RunAutomatic();
    int32_t RunAutoExport();
    int32_t ReadAutoLogDefinition();
    void AddDefinitionRow(int32_t number, std::unique_ptr<zrexport::AutoLogDefRow> row);
    int32_t RunDefinitionRows();
    // The period of a period code for the given local time; false (outputs
    // untouched) for a code above 4.
    static bool ComputeExportPeriod(int code, const SYSTEMTIME& now, int64_t* start, int64_t* end);
    bool ComputeExportPeriod(int code, int64_t* start, int64_t* end);
    // The file of the current export row from the basis settings and the
    // time given; a name that exists gets "_<n>" before ".csv", n counted
    // on until the name is free.
    void NameExportFile(bool gateway, const SYSTEMTIME& now);
    void NameExportFile(bool gateway);
    // Writes the spooled text as a file of the kind of the current row: 14
    // when written, -1 when not (stopped, no room, or the file failed).
    int32_t WriteExportFile();
    static std::string LogTypeCondition(int code) { return CLogQuery::LogTypeCondition(code); }
    // Adds text of the current row's file, in file order.
    void Spool(const std::string& text) { spool.Add(text); }
    const std::string& ExportTarget() const { return exportTarget; }

    // second generation
    void ExportUnitLogList(const std::string& listName, int dbIdx, int code);
    void BuildListQueries(const CLogList& list);
    void BuildRefQueries(const zrexport::AutoLogDefRow& row);
    void WriteQueryBlocks(int16_t readMode, int16_t code);
    std::string ColumnLines(CLogQuery& query, int* numbered);

    // first generation
    void ExportGatewayLogRefs(const zrexport::AutoLogDefRow& row);
    void ExportGatewayLogList(const std::string& listName);
    std::string ReadGatewayLogHead(zrexport::GatewayLogRef& work);
    std::string GatewayColumnLines(zrexport::GatewayLogRef& work, const std::set<int32_t>& parNos);
    // The sample lines of a log's columns, spooled as they are made.
    void FindStartRows(zrexport::GatewayLogRef& work, const std::set<int32_t>& parNos);
    std::string ListTitle(const std::string& listName);
    // Spools the tables of every log of the list; false when the list
    // cannot be read.
    bool GatewayListBlocks(const std::string& titleLine, const std::string& listName);
    void MergeSampleLines(std::vector<zrexport::GatewaySlot>& slots, const LineSink& sink);

    // ---- request fields ----
    int16_t periodKind = -1;
    int32_t startTime = -1;
    int32_t endTime = -1;
    int16_t titleMode = 0;
    int16_t logFamily = -1;
    HWND callerWindow = nullptr;
    HWND mainWindow = nullptr;
    HWND progressWindow = nullptr;
    HINSTANCE callerInstance = nullptr;
    char outputPath[255] = {};

    char listSeparator[2] = {',', 0};
    char decimalSeparator[2] = {'.', 0};
    int16_t expDecimals = 1;
    int32_t byteCount = 0;
    std::string headerLine;

    // automatic export
    char autoName[31] = {};
    HINSTANCE iconInstance = nullptr;
    std::string szMainFolder;
    int16_t nSubFolder = 0, nFileName = 0, nLogPeriod = -1, byLogType = 0;
    bool basisSet = false;  // a basis row with a known period was read
    int16_t wLogTypeOverride = 0;
    std::string szGatewayText;
    uint32_t uUnitAddr = 0;
    int32_t autoResult = 0;
    int32_t collisionCounter = 0;
    // A read of the file being built failed (the blocks' own reads, or a
    // failed statement of runDb since the last file was ended).
    bool readFailed = false;
    int32_t runDbFailuresSeen = 0;
    // Whether the file being built lost a read; the next file starts afresh.
    bool TakeReadFailure();
    // Sample lines written into the file under way: none tells the user so.
    uint32_t sampleLineCount = 0;
    // The head texts of the current first-generation log.
    std::string headLogName, headZraId, headZrcId;

private:
    // The unit's message type (VNETCNF) and the gateway's unit type (NETCNF).
    int MessageTypeOf(uint32_t unitAddress);
    int UnitTypeOf(const char* gatewayAddress, bool* found);
    // Writes a block's text to the work file, checking the room left first.
    LogExportResult Emit(const std::string& text);
    LogExportResult FlushChecked();
    LogExportResult WriteLog(CLogQuery& query);
    void FinishFile(bool keep);
    // Ends the work file: checksum, header of the kind, and the target's
    // name (replacing an older file, or refusing to when `replace` is
    // false); the work file is gone afterwards either way.
    LogExportResult CompleteWorkFile(const std::string& target, unsigned kind, bool replace);
    // First-generation rows for the blocks.
    bool ReadSlot(const std::string& sql, zrexport::GatewaySlot& slot);
    void FindCoveringRow(zrexport::GatewaySlot& slot, const std::string& zrc, const std::string& condition);
    std::string FormatGatewayValue(float v) const;

    std::map<int32_t, std::unique_ptr<zrexport::AutoLogDefRow>> definition;
    zrexport::SpoolFile spool;  // the text of the current export row's file
    std::string condition;  // the log-type condition of the current export row
    int rowFamily = -1;     // the log database index of the export row being written
    CMySQLDirect runDb;     // the automatic run's statements
    std::string exportTarget;  // the file of the current export row; empty until it is named

    CMySQLDirect textDb;
    std::map<int32_t, std::unique_ptr<CLogQueryGroup>> groups;
    int32_t groupCount = 0;
    std::vector<int32_t> groupKeys;
    std::set<int32_t> selectedLogIds;
    std::set<int32_t> groupNumbers;
    std::string language;
    std::atomic<int16_t> stopRequest{0};
    zrexport::ExportOutputFile outputFile;
    std::string workPath;  // the file being written, renamed to outputPath when complete
    uint32_t lastShownKb = 0xFFFFFFFFu;
    uint32_t lastShownTick = 0;
};
