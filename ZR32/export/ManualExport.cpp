// The manual export: the request of the log presentation program, its
// worker thread, and the run that writes the selected logs into the file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "ExportText.h"
#include "LogExportFile.h"
#include "LogExporter.h"
#include "Trace.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

using zrexport::Fmt;

namespace {

// Runs one log export at a time on a worker thread and writes the chosen logs into a text file.
// ZRMExportLOG copies its arguments into a request and starts RunWorker, which builds a
// CLogExporter, publishes it in the shared state and calls Run. Run leads to RunManualExport,
// where WriteLog turns each selected query into headings and sample lines and sends them through
// Emit into a work file that CompleteWorkFile renames to the target. ZRMTerminateExportLOG and
// ZRMGetExportLOGResult reach the run through the shared state alone.
constexpr int kMaxColumns = zrlogfile::kMaxColumns;
// Emit lets text gather in memory up to this size, so the disk is not touched for each sample
// line.
constexpr size_t kFlushBytes = 64 * 1024;
constexpr const char* kNoSamplesText = "The chosen logs have no samples in this period.";

// ---- the request and its worker ----

struct ManualExportRequest {
    // Zero-filled, so the copy of at most 292 characters in ZRMExportLOG stays terminated even
    // when the caller's path is longer.
    char path[293] = {};
    HWND mainWindow = nullptr;
    HWND callerWindow = nullptr;
    HWND progressWindow = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int16_t titleMode = 0;
    int16_t logFamily = 0;
    int16_t periodKind = 0;
    HINSTANCE callerInstance = nullptr;
};

// The worker thread of the last manual export. The request's thread joins
// a finished worker before it starts the next one; at exit a worker still
// running is asked to stop and left to end with the process.
struct WorkerSlot {
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> windowsDone{false};  // the worker has handed the caller's windows back
    ~WorkerSlot() {
        ZRMTerminateExportLOG();
        if (thread.joinable()) {
            // A std::thread destroyed while still joinable ends the process through
            // std::terminate, so it has to be detached or joined here.
            if (running.load())
                thread.detach();
            else
                thread.join();
        }
    }
};

WorkerSlot& Worker() {
    static WorkerSlot slot;
    return slot;
}

// The request comes by value, so the worker does not depend on the caller's path buffer. The
// closing steps also run when no exporter could be made; the result is then still
// kLogExportFailed.
void RunWorker(ManualExportRequest request) {
    auto& state = zrexport::State();
    LogExportResult result = kLogExportFailed;
    CLogExporter* exporter = nullptr;
    {
        // ZRMTerminateExportLOG uses currentExporter under this same lock. The pointer is
        // therefore swapped under it here and cleared under it after the run, and the object is
        // deleted once it can no longer be found there.
        std::lock_guard<std::mutex> lk(state.lock);
        delete state.currentExporter;
        state.currentExporter = nullptr;
        try {
            exporter = new CLogExporter();
        } catch (...) {
            exporter = nullptr;
        }
        state.currentExporter = exporter;
    }
    if (exporter) {
        const size_t n = std::min(std::strlen(request.path), sizeof exporter->outputPath - 1);
        std::memcpy(exporter->outputPath, request.path, n);
        exporter->outputPath[n] = 0;
        exporter->logFamily = request.logFamily;
        exporter->mainWindow = request.mainWindow;
        exporter->callerWindow = request.callerWindow;
        exporter->progressWindow = request.progressWindow;
        exporter->startTime = request.start;
        exporter->endTime = request.end;
        exporter->titleMode = request.titleMode;
        exporter->periodKind = request.periodKind;
        exporter->callerInstance = request.callerInstance;
        state.exportStart = request.start;
        state.exportEnd = request.end;
        state.exportPeriodKind = request.periodKind;
        // A stop asked for before the worker got here stands.
        int16_t expected = 2;
        // The status changes to 0 only if it is still 2. After a stop it is 1, the exchange fails
        // and the 1 is kept, where a plain store of 0 would wipe the request out.
        state.exportStatus.compare_exchange_strong(expected, 0);
        // Run sets exportFinished before it returns, so the body runs once.
        while (state.exportFinished.load() == 0) {
            if (request.callerWindow) EnableWindow(request.callerWindow, FALSE);
            result = exporter->Run();
        }
        std::lock_guard<std::mutex> lk(state.lock);
        state.currentExporter = nullptr;
    }
    delete exporter;
    if (request.progressWindow && IsWindow(request.progressWindow)) {
        ShowWindow(request.progressWindow, SW_HIDE);
        // Only its own thread can destroy it.
        SendMessage(request.progressWindow, WM_CLOSE, 0, 0);
    }
    state.lastResult = result;
    if (request.callerWindow) EnableWindow(request.callerWindow, TRUE);
    // Set only after the last window call: from here on ZRMExportLOG may join this thread while
    // holding up the window's thread, because nothing below needs that thread or the slot's lock.
    Worker().windowsDone = true;
    state.exportFinished = 1;
    std::memset(request.path, 0, sizeof request.path);
    state.exportStatus = 2;
    Worker().running = false;
}

}  // namespace

// Returns 0 when the worker has been started and 1 when the request is turned down; the outcome of
// the export itself comes later through ZRMGetExportLOGResult. The two unnamed integers are
// ignored.
extern "C" int16_t ZRMExportLOG(const char* outputPath, HWND mainWindow, HWND callerWindow, HWND progressWindow,
                                int32_t startLow, int32_t, int32_t endLow, int32_t, int16_t titleMode,
                                int16_t logFamily, int16_t periodKind, HINSTANCE callerInstance) {
    auto& slot = Worker();
    auto& state = zrexport::State();
    std::lock_guard<std::mutex> lk(slot.lock);
    // One export at a time in a process. A worker that has handed the windows
    // back only ends its thread: waiting for it cannot block it.
    if (slot.running.load() && !slot.windowsDone.load()) return 1;
    if (state.automaticRunning.load()) return 1;
    // The join must come before the state is reset below. The old worker may still be about to
    // store 1 in exportFinished, and a new worker that found it there would skip its run.
    if (slot.thread.joinable()) slot.thread.join();
    ManualExportRequest r;
    if (outputPath) std::strncpy(r.path, outputPath, sizeof r.path - 1);
    r.mainWindow = mainWindow;
    r.callerWindow = callerWindow;
    r.progressWindow = progressWindow;
    r.start = startLow;
    r.end = endLow;
    r.titleMode = titleMode;
    r.logFamily = logFamily;
    r.periodKind = periodKind;
    r.callerInstance = callerInstance;
    // Everything up to windowsDone is set before the thread exists, since the worker reads and
    // changes these fields as soon as it runs.
    state.exportFinished = 0;
    state.exportStatus = 2;
    state.lastResult = kLogExportRunning;
    slot.running = true;
    slot.windowsDone = false;
    try {
        slot.thread = std::thread(RunWorker, r);
    } catch (...) {
        // No worker will come to clear these, so it is done here; with running left true and
        // windowsDone false, later requests would be turned down.
        slot.running = false;
        state.exportFinished = 1;
        state.lastResult = kLogExportFailed;
        return 1;
    }
    return 0;
}

// The lock keeps the exporter alive during the call. With no exporter published nothing changes,
// and the return value is 0 either way.
extern "C" int16_t ZRMTerminateExportLOG(void) {
    auto& state = zrexport::State();
    std::lock_guard<std::mutex> lk(state.lock);
    if (state.currentExporter) {
        state.currentExporter->RequestStop(1);
        state.exportStatus = 1;
    }
    return 0;
}

// ZRMExportLOG stores kLogExportRunning before the thread starts and RunWorker replaces it with
// the outcome, so a caller can poll this.
extern "C" int16_t ZRMGetExportLOGResult(void) { return zrexport::State().lastResult.load(); }

// ---- the run ----

LogExportResult CLogExporter::Run() {
    outputFile.SetPath(outputPath);
    LogExportResult r = kLogExportNoData;
    // A log family outside 0 to 2 writes no file and is reported as kLogExportNoData.
    if (logFamily >= 0 && logFamily <= 2) r = RunManualExport();
    // This ends the loop in RunWorker; without it the export would start over.
    zrexport::State().exportFinished = 1;
    return r;
}

// Joins 13 titles, so firstId 1100 takes the texts 1100 to 1112, matching the 13 values in a line
// of GatewayFormLine or UnitFormLine. The last title has a separator after it too, which those
// lines do not.
std::string CLogExporter::ColumnTitleLine(int firstId) {
    std::string line;
    for (int id = firstId; id <= firstId + 12; ++id) {
        line += LookupText(id, 21);
        line += listSeparator;
    }
    return line + zrlogfile::kLineEnd;
}

std::string CLogExporter::SampleTitleLine(const std::string& date, const std::string& time, int columns) const {
    return zrlogfile::TableHeaderLine(date.c_str(), time.c_str(), columns, listSeparator);
}

// Changes commas to colons in the first 34 characters, so that "a,b" becomes "a:b"; a comma at
// index 34 or later stays. A null text gives an empty string.
std::string CLogExporter::ColonText(const char* text) {
    std::string par = text ? text : "";
    for (size_t i = 0; i < par.size() && i < 34; ++i)
        if (par[i] == ',') par[i] = ':';
    return par;
}

// Used for a column whose virtual address is 0, with the two system addresses as ready text. The
// widths are minimums: shorter text is padded, longer text is not cut and shifts the rest of the
// line.
std::string CLogExporter::GatewayFormLine(int n, const std::string& name, const char* zra, const char* zrc,
                                          const std::string& site, const std::string& device, const char* parText,
                                          const char* defText, unsigned logNo, unsigned logType, unsigned blockType,
                                          unsigned blockNo, unsigned parNo, unsigned parType) const {
    const char* LS = listSeparator;
    return Fmt("[%02d] %-s%s%s%s%s%s%-17s%s%-17s%s%-20s%s%-20s%s%u%s%u%s%u%s%u%s%u%s%u\r\n", n, name.c_str(), LS, zra, LS,
               zrc, LS, site.c_str(), LS, device.c_str(), LS, parText, LS, defText, LS, logNo, LS, logType, LS,
               blockType, LS, blockNo, LS, parNo, LS, parType);
}

// Writes the same 13 values as GatewayFormLine, but builds both address texts from the column's
// virtual address.
std::string CLogExporter::UnitFormLine(int n, const std::string& name, const CLogColumn& c, const std::string& site,
                                       const std::string& second, const std::string& par, bool listForm,
                                       bool deviceForType) const {
    const char* LS = listSeparator;
    const uint32_t U = c.GetVirtualAddress();
    // The 32 bits split into 6, 8, 8 and 10 from the top. For example 0x04080C05 gives 1, 2, 3 and
    // 5, printed as 01.002.003.0005.
    const int a = static_cast<int>(U >> 26), b = static_cast<int>((U >> 18) & 255), d = static_cast<int>((U >> 10) & 255),
              e = static_cast<int>(U & 1023);
    // Takes the place of the last part in the second address only: with point 7 the example above
    // ends in .0007 there.
    const int point = listForm ? c.GetLogId() : c.GetPointNo();
    return Fmt("[%02d] %-s%s%02d.%03d.%03d.%04d%s%02d.%03d.%03d.%04d%s%-17s%s%-17s%s%-20s%s%-20s%s%u%s%u%s%u%s%u%s%"
               "u%s%u\r\n",
               n, name.c_str(), LS, a, b, d, e, LS, a, b, d, point, LS, site.c_str(), LS, second.c_str(), LS,
               par.c_str(), LS, c.GetParDefText(), LS, unsigned(c.GetLogId()), LS,
               deviceForType ? unsigned(c.GetDeviceId()) : unsigned(c.GetLogType()), LS, unsigned(c.GetBlockType()),
               LS, unsigned(c.GetBlockNo()), LS, unsigned(c.GetParNo()), LS, unsigned(c.GetParType()));
}

// Returns the title line and one line for each column of the query, passing each part's length to
// CountBytes on the way.
std::string CLogExporter::ColumnTable(CLogQuery& q) {
    std::string out = ColumnTitleLine(1100);
    CountBytes(static_cast<int32_t>(out.size()), 0);

    const std::string site = Fmt("%-16s", q.GetSiteText().c_str());
    const std::string device = Fmt("%-16s", q.GetDeviceText().c_str());
    const std::string name = Fmt("%-20s", q.GetNameText().c_str());
    const bool listBase = LogFamily(static_cast<int>(GetPrivateProfileInt("HISTVIEW", "DbSelect", 0, TeskIniFile()))) == 2;
    const int count = std::min<int>(q.GetColumnCount(), kMaxColumns);
    int n = 0;
    // Columns are numbered from 1. A null one is skipped before n is raised, so the numbers in the
    // file have no gaps.
    for (int j = 1; j <= count; ++j) {
        CLogColumn* c = q.GetColumn(j);
        if (!c) continue;
        ++n;
        const std::string par = ColonText(c->GetParText());
        const std::string line =
            c->GetVirtualAddress() == 0
                ? GatewayFormLine(n, name, c->GetZRASysAdr(), c->GetZRCSysAdr(), site, device, par.c_str(),
                                  c->GetParDefText(), c->GetLogId(), c->GetLogType(), unsigned(c->GetBlockType()),
                                  unsigned(c->GetBlockNo()), unsigned(c->GetParNo()), c->GetParType())
                : UnitFormLine(n, name, *c, site, logFamily == 2 ? name : device, par, logFamily == 2, listBase);
        CountBytes(static_cast<int32_t>(line.size()), 0);
        out += line;
    }
    return out;
}

// Writes out what is buffered after comparing it with the free space, so a full disk is normally
// noticed before the write. ENOSPC from the write itself gives the same result, for space that
// went in between. An empty buffer counts as success.
LogExportResult CLogExporter::FlushChecked() {
    const size_t pending = outputFile.Buffered();
    if (pending == 0) return kLogExportSucceeded;
    if (FreeSpace(outputFile.GetPath()) < pending) return kLogExportDiskFull;
    if (!outputFile.Flush()) return outputFile.LastError() == ENOSPC ? kLogExportDiskFull : kLogExportFailed;
    return kLogExportSucceeded;
}

// Success may only mean that the text is in memory; below kFlushBytes nothing is forced out, so
// the run has to end with FlushChecked.
LogExportResult CLogExporter::Emit(const std::string& text) {
    if (!outputFile.Append(text)) return outputFile.LastError() == ENOSPC ? kLogExportDiskFull : kLogExportFailed;
    if (outputFile.Buffered() >= kFlushBytes) return FlushChecked();
    return kLogExportSucceeded;
}

// Reads one log and writes its title, column table, sample heading, samples and a closing blank
// line. Nothing of the log is emitted before the read has succeeded.
LogExportResult CLogExporter::WriteLog(CLogQuery& q) {
    q.SetOwnerWindow(callerWindow);
    q.SetTitleMode(titleMode);
    if (logFamily == 0)
        q.ReadGen1Log(q.GetLogType());
    else
        q.ReadGen2Log(logFamily == 2 ? 2 : 1);
    if (q.ReadFailed()) {
        // A log read cut by the database is no log: no file, as after a failed write.
        ZRTrace("Log export: the database failed while log %d was read", static_cast<int>(q.GetLogId()));
        return kLogExportFailed;
    }

    std::string head = zrlogfile::TitleLine(q.GetTitle().c_str());
    CountBytes(static_cast<int32_t>(head.size()), 0);
    head += zrlogfile::kLineEnd;
    CountBytes(2, 0);
    head += ColumnTable(q);
    head += zrlogfile::kLineEnd;
    CountBytes(2, 0);
    const std::string title = SampleTitleLine(LookupText(1014, 10), LookupText(1015, 9), q.GetColumnCount());
    CountBytes(static_cast<int32_t>(title.size()), 0);
    head += title;
    if (LogExportResult r = Emit(head); r != kLogExportSucceeded) return r;
    if (Stopping()) return kLogExportStopped;

    // SampleLines only learns from the callback whether to go on, so the reason for a refusal is
    // kept here and returned for kLinesRefused.
    LogExportResult failure = kLogExportSucceeded;
    const LinesOutcome lines = SampleLines(q, 0, q.GetColumnCount(), [&](const std::string& line) {
        failure = Emit(line);
        return failure == kLogExportSucceeded;
    });
    if (lines == kLinesStopped) return kLogExportStopped;
    if (lines == kLinesRefused) return failure;
    if (Stopping()) return kLogExportStopped;
    CountBytes(2, 0);
    return Emit(zrlogfile::kLineEnd);
}

// The order counts: the file is closed and checked, then gets its header with the checksum, and
// only then takes the target's name. Without replace, MoveFileEx fails if the target exists.
LogExportResult CLogExporter::CompleteWorkFile(const std::string& target, unsigned kind, bool replace) {
    outputFile.Close();
    if (outputFile.LastError() != 0) return kLogExportFailed;
    if (!headerLine.empty() && !WriteHeader(kind, ComputeChecksum())) return kLogExportFailed;
    if (!MoveFileEx(workPath.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return kLogExportFailed;
    return kLogExportSucceeded;
}

// After a success the work file already bears the target's name, so closing is enough; otherwise
// it is removed.
void CLogExporter::FinishFile(bool keep) {
    outputFile.Close();
    if (!keep) {
        ::unlink(zrm::map_path(workPath).c_str());
        return;
    }
}

LogExportResult CLogExporter::RunManualExport() {
    ReadSelection(callerWindow ? GetDlgItem(callerWindow, 1001) : nullptr, 1);
    CollectGroupKeys();
    headerLine = zrlogfile::kHeaderPlaceholder;
    CountBytes(16, 0);
    // Leaves before the work path is set, so there is no file to remove.
    if (groups.empty()) return kLogExportNoData;
    sampleLineCount = 0;

    // The file is built under a name of its own beside the target and takes
    // the target's name only when it is complete, so a stopped or failed
    // export leaves no half file and an older file of that name as it was.
    const std::string target(outputPath, std::min<size_t>(std::strlen(outputPath), 249));
    // For target x.csv and process 42 this gives x.csv.42.part. Being in the same directory, it
    // can be renamed without copying, and two processes do not share a work file.
    workPath = Fmt("%s.%d.part", target.c_str(), static_cast<int>(::getpid()));
    outputFile.SetPath(workPath.c_str(), workPath.size());

    LogExportResult result = kLogExportSucceeded;
    if (FreeSpace(target.c_str()) < static_cast<uint64_t>(byteCount)) result = kLogExportDiskFull;
    if (result == kLogExportSucceeded && Stopping()) result = kLogExportStopped;
    // The placeholder goes in first and keeps the room at the start of the file; the real header
    // needs the checksum, which CompleteWorkFile works out at the end.
    if (result == kLogExportSucceeded && outputFile.Write(headerLine, zrexport::ExportOutputFile::kCreate) < 0)
        result = outputFile.LastError() == ENOSPC ? kLogExportDiskFull : kLogExportFailed;

    // From here the first result other than success sticks: each later step is tried only while
    // the result is still kLogExportSucceeded.
    for (size_t g = 0; result == kLogExportSucceeded && g < groupKeys.size(); ++g) {
        const int32_t key = groupKeys[g];
        if (Stopping()) {
            result = kLogExportStopped;
            break;
        }
        if (CLogQueryGroup* group = Group(key)) {
            // The selection sets the order within a group. With 7 and 3 selected and queries
            // stored as 3, 7, log 7 is written first.
            for (int32_t logId : selectedLogIds) {
                for (int32_t j = 1; result == kLogExportSucceeded && j <= group->GetCount(); ++j) {
                    if (Stopping()) {
                        result = kLogExportStopped;
                        break;
                    }
                    CLogQuery* q = group->Find(j);
                    if (!q || q->GetLogId() != logId) continue;
                    result = WriteLog(*q);
                    // Done after each log, even a failed one, so the samples of all logs are not
                    // held together.
                    group->ReleaseSamples(j);
                    if (result == kLogExportSucceeded && Stopping()) result = kLogExportStopped;
                }
                if (result != kLogExportSucceeded) break;
            }
        }
        // The group pointer must not be used after this.
        RemoveGroup(key);
    }
    // The last point where a stop still counts; once CompleteWorkFile begins, the export goes
    // through.
    if (result == kLogExportSucceeded && Stopping()) result = kLogExportStopped;
    if (result == kLogExportSucceeded) result = FlushChecked();
    ShowCount();

    if (result == kLogExportSucceeded) result = CompleteWorkFile(target, HeaderKind(), true);

    if (result == kLogExportDiskFull) {
        const std::string text = LookupText(237, 255), caption = LookupText(575, 255);
        MessageBox(callerWindow, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
    }
    FinishFile(result == kLogExportSucceeded);
    if (result == kLogExportSucceeded && sampleLineCount == 0) {
        // The file holds the logs' headings only: said, not left to be found.
        ZRTrace("Log export %s: no samples in the period", target.c_str());
        MessageBox(callerWindow, kNoSamplesText, LookupText(575, 255).c_str(), MB_ICONINFORMATION | MB_OK);
    }
    return result;
}
