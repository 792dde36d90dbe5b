// The automatic export: the request of the automatic program server, its
// worker thread, and the run of one export definition (its AUTOLOGD rows)
// into one file per export row.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../core/DialogSupport.h"
#include "ExportText.h"
#include "LogExportFile.h"
#include "LogExporter.h"
#include "Trace.h"
#include "SqlText.h"
#include "ZR32.h"
#include "zrplatform/presentation.h"

using zrexport::AutoLogDefRow;
using zrexport::Fmt;
using zrexport::LogRefEntry;

namespace {


// ---- the request and its worker ----

// What the call keeps for its worker: the name buffer (the worker writes
// its result into bytes 287 and 288), the handles and the icon phase.
struct AutoRequestState {
    char nameBuffer[309] = {};
    HWND owner = nullptr;
    HWND exportWindow = nullptr;
    HWND requester = nullptr;
    HINSTANCE textInstance = nullptr;
    HINSTANCE iconInstance = nullptr;
    int16_t lastResult = 0;
    bool iconPhase = false;
    std::atomic<bool> running{false};
};

AutoRequestState& Auto() {
    static AutoRequestState state;
    return state;
}

// The next picture of the owner's small class icon: "TASKRUN1" while a run
// works, "TASKRUN2" after it.
void FlipIcon(AutoRequestState& a) {
    // The phase turns first and then picks the picture: starting from false, the first call of a
    // run loads TASKRUN1 and the second TASKRUN2.
    a.iconPhase = !a.iconPhase;
    HICON icon = LoadIcon(a.iconInstance, a.iconPhase ? "TASKRUN1" : "TASKRUN2");
    if (a.owner && icon) SetClassLongPtr(a.owner, GCL_HICONSM, reinterpret_cast<LONG_PTR>(icon));
}

// Runs on the worker thread. The exporter is published under state.lock, and ZRMExportAutoLOG
// deletes it under the same lock after the join, so it outlives the run.
int32_t RunWorker(AutoRequestState& a) {
    auto& state = zrexport::State();
    CLogExporter* exporter = nullptr;
    {
        std::lock_guard<std::mutex> lk(state.lock);
        delete state.currentExporter;
        state.currentExporter = nullptr;
        exporter = new CLogExporter();
        state.currentExporter = exporter;
    }
    // Copies a fixed number of bytes and relies on the zeroed tail of nameBuffer to end the name.
    // autoName must not grow beyond 310 bytes, or the copy would read past the 309-byte buffer.
    std::memcpy(exporter->autoName, a.nameBuffer, sizeof exporter->autoName - 1);
    exporter->autoName[sizeof exporter->autoName - 1] = 0;
    exporter->mainWindow = a.owner;
    exporter->callerWindow = a.owner;
    exporter->callerInstance = a.textInstance;
    exporter->progressWindow = a.exportWindow;
    exporter->iconInstance = a.iconInstance;
    FlipIcon(a);
    const int32_t result = exporter->RunAutomatic();
    a.lastResult = static_cast<int16_t>(result);
    std::memcpy(a.nameBuffer + 287, &a.lastResult, 2);
    if (a.owner) EnableWindow(a.owner, TRUE);
    FlipIcon(a);
    return result;
}

}  // namespace

// Runs one automatic export and blocks until it is over. The return value is 0 on each path; the
// outcome goes into request->result: -1 when an export is already running or this one failed,
// otherwise what the run returned.
extern "C" int16_t ZRMExportAutoLOG(AutoLogExportRequest* request, HWND ownerWindow, HINSTANCE textInstance,
                                    HWND exportWindow, HINSTANCE iconInstance, HWND requesterWindow) {
    if (!request) return 0;
    auto& a = Auto();
    auto& state = zrexport::State();
    // One export at a time in a process: a manual one that runs, or an
    // automatic one whose caller serves a message that asks for another.
    bool idle = false;
    // The order of the two tests matters: while exportFinished is 0 the exchange is skipped,
    // because a claim taken here and left behind by the early return would turn away each later
    // request.
    if (state.exportFinished.load() == 0 || !a.running.compare_exchange_strong(idle, true)) {
        request->result = -1;
        return 0;
    }
    state.automaticRunning = true;
    std::memset(a.nameBuffer, 0, sizeof a.nameBuffer);
    const size_t n = strnlen(request->szAutoLogName, sizeof request->szAutoLogName - 1);
    std::memcpy(a.nameBuffer, request->szAutoLogName, n);
    a.owner = ownerWindow;
    a.textInstance = textInstance;
    a.exportWindow = exportWindow;
    a.iconInstance = iconInstance;
    a.requester = requesterWindow;
    a.lastResult = -1;
    state.exportFinished = 0;
    state.lastResult = kLogExportRunning;
    // Only a status of 2, which the end of this function sets, goes back to 0; another value
    // stays.
    int16_t expected = 2;
    state.exportStatus.compare_exchange_strong(expected, 0);

    // The worker sends to the caller's windows (the byte count into the
    // export window, the owner enabled at the end), so the caller answers
    // what is sent to it while it waits; posted messages stay queued.
    std::atomic<bool> done{false};
    // Lets the worker end the caller's poll at once. Should eventfd fail, wake is negative, only
    // the queue is polled, and the 100 ms timeout finds done.
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool started = false;
    try {
        // The lambda refers to done and wake on this stack, so the worker has to be joined before
        // the function returns.
        std::thread worker([&] {
            try {
                RunWorker(a);
            } catch (...) {
                // An exception that left the thread function would end the process, so it becomes
                // a failed result.
                a.lastResult = -1;
            }
            // done is set before the wake so that the caller, once woken, finds it true. A failed
            // write is let go, since the poll times out anyway.
            done = true;
            const uint64_t one = 1;
            if (wake >= 0 && ::write(wake, &one, sizeof one) < 0) {
            }
        });
        started = true;
        const int queue = zrm::thread_queue_fd();
        while (!done.load()) {
            zrm::serve_sent_messages();
            if (done.load()) break;
            pollfd fds[2] = {{queue, POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(fds, wake >= 0 ? 2 : 1, 100);
        }
        worker.join();
    } catch (...) {
        // No thread could be had: the request fails, the caller goes on.
        if (!started) a.lastResult = -1;
    }
    if (wake >= 0) ::close(wake);
    request->result = a.lastResult;
    {
        std::lock_guard<std::mutex> lk(state.lock);
        delete state.currentExporter;
        state.currentExporter = nullptr;
    }
    state.lastResult = a.lastResult >= 0 ? kLogExportSucceeded : kLogExportFailed;
    state.exportFinished = 1;
    state.exportStatus = 2;
    std::memset(a.nameBuffer, 0, sizeof a.nameBuffer);
    state.automaticRunning = false;
    // Released last. exportFinished has been 1 since the end of RunAutomatic, so until here this
    // flag alone kept a new request from filling nameBuffer while the old one was still being
    // wound up.
    a.running = false;
    return 0;
}

// ---- the run ----

int32_t CLogExporter::RunAutomatic() {
    auto& state = zrexport::State();
    state.exportPeriodKind = periodKind;
    int32_t result = -1;
    // No exception of the run gets past here: it turns into -1, and exportFinished is set to 1
    // either way.
    try {
        result = RunAutoExport();
    } catch (...) {
        result = -1;
    }
    autoResult = result;
    state.exportFinished = 1;
    return result;
}

int32_t CLogExporter::RunAutoExport() {
    // The whole definition is in memory before the first row runs, because the exports issue their
    // own queries on the same runDb that delivers the definition.
    ReadAutoLogDefinition();
    return RunDefinitionRows();
}

void CLogExporter::AddDefinitionRow(int32_t number, std::unique_ptr<AutoLogDefRow> row) {
    if (row) definition[number] = std::move(row);
}

namespace {

long Num(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }
std::string Str(const char* text) { return text ? text : ""; }

int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t Le32(const uint8_t* p) {
    // The bytes become unsigned before the shift, since 24 places would push a byte of 128 or more
    // into the sign bit of an int.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The log references of a blob: entries of 161 bytes one after the other,
// never more than the blob holds or the row can keep.
void ReadRefs(AutoLogDefRow& r, const uint8_t* blob, size_t len, long count) {
    // A piece shorter than an entry at the end of the blob is dropped: 400 bytes hold 2 entries of
    // 161, so a count of 5 still reads 2. A negative count reads none.
    const size_t fits = len / AutoLogDefRow::kRefBytes;
    const size_t n = std::min<size_t>({count > 0 ? size_t(count) : 0, fits, size_t(AutoLogDefRow::kMaxRefs)});
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = blob + i * AutoLogDefRow::kRefBytes;
        LogRefEntry e;
        e.wUnitAddr = static_cast<uint16_t>(Le16(p));
        e.wLogNo = static_cast<uint16_t>(Le16(p + 2));
        e.byParCnt = std::min<uint8_t>(p[4], LogRefEntry::kTriples);
        // Triples start at byte 5 and take 12 bytes each, so the third value of triple 2, counted
        // from 0, stands at 5 + 24 + 8 = 37. Unused triples are read too; a number that parNos
        // gets from one of them finds no match in GatewayColumnLines, which looks at the first
        // byParCnt triples.
        for (int t = 0; t < LogRefEntry::kTriples; ++t) {
            for (int k = 0; k < 3; ++k) e.par[t][k] = Le32(p + 5 + 12 * t + 4 * k);
            e.parNos.insert(e.par[t][2]);
        }
        r.logNos.insert(e.wLogNo);
        r.refs.push_back(std::move(e));
    }
    r.byCnt = static_cast<int32_t>(r.refs.size());
}

}  // namespace

// Fills definition with the rows of the named export, numbered from 1 as they arrive. Columns are
// taken by position, up to index 31, so the table's column order is part of the contract.
int32_t CLogExporter::ReadAutoLogDefinition() {
    const std::string sql =
        Fmt("SELECT  * from AUTOLOGD WHERE szAutoLogName = '%s' ", zrsql::EscapeText(autoName).c_str());
    if (runDb.Execute(sql, 0) != 0) return 0;
    int32_t number = 0;
    while (zrsql::Row row = runDb.FetchRow()) {
        if (runDb.GetColumnCount() < 32) break;
        // The blobs need their lengths, since a zero byte inside one would end a C string early.
        const unsigned long* len = runDb.GetRowLengths();
        auto r = std::make_unique<AutoLogDefRow>();
        r->byAutoLogType = static_cast<uint8_t>(Num(row[0]));
        r->szAutoLogName = Str(row[1]);
        r->byALDRType = static_cast<uint8_t>(Num(row[2]));
        const uint8_t dbIdx = static_cast<uint8_t>(Num(row[26]));
        switch (r->byALDRType) {
        case 0:
            r->byDummy = static_cast<uint8_t>(Num(row[3]));
            r->byLogType = static_cast<uint8_t>(Num(row[4]));
            r->nLogPeriod = static_cast<int16_t>(Num(row[5]));
            r->szMainFolder = Str(row[6]);
            r->nSubFolder = static_cast<int16_t>(Num(row[7]));
            r->nFileName = static_cast<int16_t>(Num(row[8]));
            r->szPrintDummy = Str(row[9]);
            for (int i = 0; i < 10; ++i) r->basisReserved[i] = static_cast<uint8_t>(Num(row[10 + i]));
            break;
        case 1: {
            r->byRecNo = static_cast<uint8_t>(Num(row[20]));
            r->nCnt = static_cast<int16_t>(Num(row[21]));
            // A count other than 0 means the names stand in the blob, in fields of fixed width; a
            // count of 0 means the lists the database holds for this dbIdx. A negative count gives
            // no list.
            if (r->nCnt != 0) {
                const char* blob = row[22];
                const size_t bytes = blob && len ? len[22] : 0;
                const size_t n = std::min<size_t>({r->nCnt > 0 ? size_t(r->nCnt) : 0,
                                                   bytes / AutoLogDefRow::kListNameBytes,
                                                   size_t(AutoLogDefRow::kMaxLists)});
                for (size_t i = 0; i < n; ++i) {
                    const char* name = blob + i * AutoLogDefRow::kListNameBytes;
                    r->lists[int32_t(i)] = std::string(name, strnlen(name, AutoLogDefRow::kListNameBytes));
                }
            } else if (runDb.Execute2(Fmt("SELECT szLoglstName FROM ZRLIST_ZRLOGLST where u_dbMode_byDbIdx = %d",
                                          dbIdx),
                                      0) == 0) {
                int32_t i = 0;
                while (zrsql::Row list = runDb.FetchRow2())
                    if (i < AutoLogDefRow::kMaxLists) r->lists[i++] = Str(list[0]);
                runDb.FreeResult2();
            }
            break;
        }
        case 2:
        case 3:
        case 4: {
            r->byNetAddr = static_cast<uint8_t>(Num(row[23]));
            const long count = Num(row[24]);
            if (count != 0) {
                const auto* blob = reinterpret_cast<const uint8_t*>(row[25]);
                ReadRefs(*r, blob, blob && len ? len[25] : 0, count);
                break;
            }
            // No references: every log of the gateway or unit.
            r->byDbIdx = dbIdx;
            // Index 0 is looked up in ZRLOG by gateway, such as '007:125' for address 7, the
            // others in ZR2LOG by column 31. Both queries give the log number first and a triple
            // in columns 2 to 4, so one loop reads either.
            const bool gen1 = dbIdx == 0;
            const uint32_t unit = static_cast<uint32_t>(std::strtoul(row[31] ? row[31] : "0", nullptr, 10));
            const std::string all =
                gen1 ? Fmt("SELECT wLogNo, szZRCSysAdr, iBlockType, iBlockno, iParNo FROM ZRLOG WHERE szZRASysAdr = "
                           "'%03d:125' and byRecType > 0 and lDelTime != 0 ",
                           r->byNetAddr)
                     : Fmt("SELECT wLogGrp, wLogDid, wCid, wVid, wLogProbe FROM ZR2LOG WHERE uVirAddr = %u  AND "
                           "byRecType > 0 ORDER BY wLogGrp ASC, wLogProbe ASc",
                           unit);
            if (runDb.Execute2(all, 0) != 0) break;
            // One entry per log number, its rows in the order they came.
            std::map<int32_t, size_t> entryOf;
            // The map holds positions and not pointers, since push_back may move the entries.
            while (zrsql::Row p = runDb.FetchRow2()) {
                const int32_t logNo = static_cast<int32_t>(Num(p[0]));
                auto it = entryOf.find(logNo);
                if (it == entryOf.end()) {
                    // With refs full a new log number is passed over, while rows of logs already
                    // held still add their triples.
                    if (r->refs.size() >= size_t(AutoLogDefRow::kMaxRefs)) continue;
                    LogRefEntry e;
                    e.wLogNo = static_cast<uint16_t>(logNo);
                    if (gen1) {
                        const std::string zrc = Str(p[1]);
                        const int net = std::atoi(zrc.substr(0, 3).c_str());
                        // Text such as "003:017" packs to 3 * 128 + 17 = 401, which
                        // ExportGatewayLogRefs splits again. The length test keeps substr from
                        // throwing on a short text.
                        const int node = zrc.size() > 4 ? std::atoi(zrc.substr(4, 3).c_str()) : 0;
                        e.wUnitAddr = static_cast<uint16_t>(net * 128 + node);
                    } else {
                        e.wUnitAddr = static_cast<uint16_t>(Num(p[1]));
                    }
                    r->logNos.insert(e.wLogNo);
                    it = entryOf.emplace(logNo, r->refs.size()).first;
                    r->refs.push_back(std::move(e));
                }
                LogRefEntry& e = r->refs[it->second];
                if (e.byParCnt >= LogRefEntry::kTriples) continue;
                for (int k = 0; k < 3; ++k) e.par[e.byParCnt][k] = static_cast<int32_t>(Num(p[2 + k]));
                if (dbIdx != 2) e.parNos.insert(e.par[e.byParCnt][2]);
                ++e.byParCnt;
            }
            r->byCnt = static_cast<int32_t>(r->refs.size());
            runDb.FreeResult2();
            break;
        }
        default:
            break;
        }
        r->byDbIdx = dbIdx;
        logFamily = dbIdx;
        for (int i = 0; i < 4; ++i) r->reserved[i] = static_cast<uint8_t>(Num(row[27 + i]));
        r->uVirAddr = static_cast<uint32_t>(std::strtoul(row[31] ? row[31] : "0", nullptr, 10));
        AddDefinitionRow(++number, std::move(r));
    }
    runDb.FreeResult();
    return 0;
}

// A type 0 row sets folder, names, log type and period, which stay in force for the rows after it
// until the next type 0 row. Types 1 to 4 fill the spool and then have WriteExportFile turn it
// into a file.
int32_t CLogExporter::RunDefinitionRows() {
    if (definition.empty()) return 0;
    // Runs on through the files of one definition: if the first clash took _1, the next one starts
    // at _2.
    collisionCounter = 0;
    int32_t result = 0;
    auto& state = zrexport::State();
    auto setPeriod = [&] {
        state.exportStart = startTime;
        state.exportEnd = endTime;
    };
    // Each row is erased as the loop moves on, continue included, so row must not be used past its
    // turn. A stop leaves the remaining rows in definition.
    for (auto it = definition.begin(); it != definition.end(); it = definition.erase(it)) {
        if (Stopping()) return 0;
        const AutoLogDefRow& row = *it->second;
        const int type = row.byALDRType;
        if (type == 0) {
            szMainFolder = row.szMainFolder;
            nSubFolder = row.nSubFolder;
            nFileName = row.nFileName;
            nLogPeriod = row.nLogPeriod;
            byLogType = row.byLogType;
            int64_t s = 0, e = 0;
            // A period code outside 0 to 4 clears basisSet, and the export rows that follow fail
            // until a good basis row comes.
            basisSet = ComputeExportPeriod(nLogPeriod, &s, &e);
            if (basisSet) {
                startTime = static_cast<int32_t>(s);
                endTime = static_cast<int32_t>(e);
            }
            continue;
        }
        if (type < 1 || type > 4) continue;
        // An export row needs the folder, names and period of a basis row.
        if (!basisSet) {
            result = -1;
            continue;
        }
        // The file's kind and the blocks' family are the row's own.
        logFamily = row.byDbIdx;
        rowFamily = row.byDbIdx;
        // WriteExportFile refuses an empty target, so a row that names no file cannot write under
        // the name of the one before.
        exportTarget.clear();
        spool.Reset();
        condition = LogTypeCondition(byLogType);
        if (type == 1) {
            if (row.lists.empty()) continue;  // nothing to export, and no file name of its own
            for (const auto& [index, name] : row.lists) {
                setPeriod();
                uUnitAddr = row.uVirAddr;
                if (row.byDbIdx == 0) {
                    ExportGatewayLogList(name);
                    // Named after the blocks, because the gateway part of the name comes from
                    // szGatewayText, which the block code fills in.
                    NameExportFile(true);
                } else {
                    ExportUnitLogList(name, row.byDbIdx, byLogType);
                }
                if (Stopping()) break;
            }
            result = WriteExportFile();
            continue;
        }
        if (type == 3 || type == 4) {
            wLogTypeOverride = type == 3 ? 0 : 1;
            uUnitAddr = 0;
        } else {
            uUnitAddr = row.uVirAddr;
        }
        szGatewayText.clear();
        setPeriod();
        if (row.byDbIdx == 0) {
            ExportGatewayLogRefs(row);
            NameExportFile(true);
        } else {
            BuildRefQueries(row);
            CollectGroupKeys();
            WriteQueryBlocks(1, type == 2 ? byLogType : wLogTypeOverride);
        }
        result = WriteExportFile();
        spool.Reset();
    }
    spool.Reset();
    return result;
}

// ---- period and file name ----

bool CLogExporter::ComputeExportPeriod(int code, const SYSTEMTIME& now, int64_t* start, int64_t* end) {
    // Codes 0 to 4 give the last full hour, day, week, month or year: code 0 at 14:25 covers 13:00
    // to 14:00. On a bad code or null pointer nothing is written.
    if (code < 0 || code > 4 || !start || !end) return false;
    int year = now.wYear, month = now.wMonth, day = now.wDay, hour = now.wHour;
    auto at = [](int y, int m, int d, int h) { return int64_t(zr32::SecondsSince1970(y, m, d, h, 0, 0)); };
    switch (code) {
    case 0:
        *end = at(year, month, day, hour);
        *start = *end - 3600;
        break;
    case 1:
        *end = at(year, month, day, 0);
        *start = *end - 86400;
        break;
    // On a Wednesday wDayOfWeek is 3, so back is 2: the period ends on this Monday at 0:00 and
    // starts seven days, 604800 seconds, earlier.
    case 2: {
        // Back to this week's Monday; a Sunday belongs to the week begun six days before.
        const int back = now.wDayOfWeek == 0 ? 6 : now.wDayOfWeek - 1;
        *end = at(year, month, day, 0) - int64_t(back) * 86400;
        *start = *end - 604800;
        break;
    }
    // Both ends are the first of a month, so its length plays no part; in January the start moves
    // to December of the year before.
    case 3:
        *end = at(year, month, 1, 0);
        *start = month == 1 ? at(year - 1, 12, 1, 0) : at(year, month - 1, 1, 0);
        break;
    case 4:
        *end = at(year, 1, 1, 0);
        *start = at(year - 1, 1, 1, 0);
        break;
    }
    return true;
}

bool CLogExporter::ComputeExportPeriod(int code, int64_t* start, int64_t* end) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return ComputeExportPeriod(code, now, start, end);
}

void CLogExporter::NameExportFile(bool gateway, const SYSTEMTIME& now) {
    const unsigned value = gateway ? static_cast<unsigned>(std::atoi(szGatewayText.c_str())) : uUnitAddr;
    auto part = [&](int code) -> std::string {
        switch (code) {
        // A unit number is cut into its top 6 bits and the two groups of 8 below them: 67636224
        // gives 01-002-003.
        case 1:
            return gateway ? Fmt("%03u", value & 0xFF)
                           : Fmt("%02u-%03u-%03u", value >> 26, (value >> 18) & 255, (value >> 10) & 255);
        case 2: return Fmt("%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
        case 3: return Fmt("%04d-%02d-%02d %02d", now.wYear, now.wMonth, now.wDay, now.wHour);
        case 4: return Fmt("%04d-%02d-%02d %02d-%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
        case 5:
            return Fmt("%04d-%02d-%02d %02d-%02d-%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                       now.wSecond);
        default: return std::string();  // 0, and codes no name part stands for
        }
    };
    // No separator is added after szMainFolder, so it has to end in one if a subfolder part
    // follows.
    const std::string base = szMainFolder + part(nSubFolder) + "\\" + part(nFileName);
    std::string path = base + ".csv";
    outputFile.SetPath(path.c_str(), path.size());
    // A name in use gets the next number; that name is tested in turn, so
    // no earlier file is written over.
    while (outputFile.Exists()) {
        path = Fmt("%s_%d.csv", base.c_str(), ++collisionCounter);
        outputFile.SetPath(path.c_str(), path.size());
    }
    exportTarget = path;
    sampleLineCount = 0;  // a new file
}

void CLogExporter::NameExportFile(bool gateway) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    NameExportFile(gateway, now);
}

// ---- the file ----

bool CLogExporter::TakeReadFailure() {
    // Compares the connection's failure count with the one seen last: 3 before and 5 now means a
    // read failed for this file. Both marks are reset, so each file answers for its own reads.
    const bool failed = readFailed || runDb.FailedStatements() != runDbFailuresSeen;
    readFailed = false;
    runDbFailuresSeen = runDb.FailedStatements();
    return failed;
}

int32_t CLogExporter::WriteExportFile() {
    headerLine = zrlogfile::kHeaderPlaceholder;
    CountBytes(16, 1);
    // A file that lacks what the database did not give is not written.
    if (TakeReadFailure()) return -1;
    if (Stopping() || exportTarget.empty()) return -1;
    if (spool.Failed()) return -1;
    if (FreeSpace(exportTarget.c_str()) < headerLine.size() + spool.Size()) return -1;

    // Written under a name of its own and given the target's name when
    // complete: a stopped or failed file leaves nothing behind.
    workPath = Fmt("%s.%d.part", exportTarget.c_str(), static_cast<int>(::getpid()));
    // The process id, as in x.csv.4321.part, keeps two processes with the same target from writing
    // into one file.
    outputFile.SetPath(workPath.c_str(), workPath.size());
    bool ok = outputFile.Write(headerLine, zrexport::ExportOutputFile::kCreate) >= 0;
    if (ok && Stopping()) ok = false;
    if (ok) ok = spool.CopyTo(outputFile);
    const unsigned kind = rowFamily == 2 ? 25 : (rowFamily != 0 ? 23 : 21);
    if (ok) ok = CompleteWorkFile(exportTarget, kind, false) == kLogExportSucceeded;
    if (ok && sampleLineCount == 0) ZRTrace("Log export %s: no samples in the period", exportTarget.c_str());
    FinishFile(false);
    ShowCount();
    return ok ? 14 : -1;
}
