// The log export of the core library: log data of both generations into
// checksummed CSV files, asked for by the log presentation program (the
// manual export, in a worker thread) and by the automatic program server.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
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

#ifdef __cplusplus
}
#endif

class CLogExporter;

namespace zrexport {

// The process-wide export state: one export at a time per process.
struct ExportState {
    std::atomic<int32_t> exportFinished{1};
    std::atomic<int16_t> exportStatus{2};  // 0 running, 1 stop requested, 2 ended
    std::atomic<int32_t> exportStart{0};
    std::atomic<int32_t> exportEnd{0};
    std::atomic<int16_t> exportPeriodKind{0};
    std::atomic<int16_t> lastResult{kLogExportSucceeded};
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
    // The sample lines of a log; an empty text for no query.
    std::string SampleText(CLogQuery* query, int columnCount, int countMode);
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

private:
    // The unit's message type (VNETCNF) and the gateway's unit type (NETCNF).
    int MessageTypeOf(uint32_t unitAddress);
    int UnitTypeOf(const char* gatewayAddress, bool* found);
    // Writes a block's text to the work file, checking the room left first.
    LogExportResult Emit(const std::string& text);
    LogExportResult FlushChecked();
    LogExportResult WriteLog(CLogQuery& query);
    void FinishFile(bool keep);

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
