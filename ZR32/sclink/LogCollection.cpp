// Log collection from system managers: the history configuration for the
// collector, the samples of its logged points into the unit's log table,
// the stop flags, the progress keys and the stop of the automatic collection.
#include "LogCollection.h"

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SCLink.h"
#include "SCLinkState.h"
#include "SCTableAccess.h"
#include "SqlText.h"
#include "UnitLink/HistoryPaging.h"
#include "UnitLink/UnitLink.h"
#include "ZR2LOG.h"
#include "ZR2LOGDF.h"
#include "ZR32Internal.h"
#include "zrplatform/profile.h"

namespace zr32::sclink {
namespace {

constexpr uint16_t kUnitDeviceId = 11265;
constexpr int kFirstSampleRate = 30;
constexpr int kDefaultDaysToCollect = 7;
constexpr uint8_t kDataReserved = 233;
constexpr size_t kStatementLimit = 800;

// The stop flags are set by the collector's window thread and read here
// between the pages.
int Flag(int& f) { return std::atomic_ref<int>(f).load(); }
void SetFlag(int& f, int v) { std::atomic_ref<int>(f).store(v); }
intptr_t Flag(intptr_t& f) { return std::atomic_ref<intptr_t>(f).load(); }
void SetFlag(intptr_t& f, intptr_t v) { std::atomic_ref<intptr_t>(f).store(v); }

bool CollectionStopped() {
    LinkState& s = State();
    return Flag(s.auto_cancel) != 0 || Flag(s.manual_stop) != 0;
}

void Disconnect() {
    SCComTrace(nullptr, State().trace_window, MAKELONG(1, SC_EVENT_DISCONNECT));
}

void DisconnectWhenAlone() {
    if (State().connected_count == 0) Disconnect();
}

// The line's icon switches between busy and idle while data flows.
void FlipTrayIcon() {
    LinkState& s = State();
    s.tray_icon = s.tray_icon == kTrayBusy ? kTrayIdle : kTrayBusy;
    LineTrayIcon(TrayAction::Modify, s.line_window);
}

// The mutex held round every exchange of a history read, released on every
// path out of it.
class UnitTrafficLock {
public:
    UnitTrafficLock() : mutex_(CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX)) {
        if (mutex_) held_ = WaitForSingleObject(mutex_, INFINITE) != WAIT_FAILED;
    }
    ~UnitTrafficLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    UnitTrafficLock(const UnitTrafficLock&) = delete;
    UnitTrafficLock& operator=(const UnitTrafficLock&) = delete;

private:
    HANDLE mutex_;
    bool held_ = false;
};

// One handle on the unit-traffic mutex held for a whole collection run: the
// per-page opens and closes then join the same object instead of making it
// anew each time its last handle goes.
class UnitTrafficMutexKept {
public:
    UnitTrafficMutexKept() : mutex_(CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX)) {}
    ~UnitTrafficMutexKept() {
        if (mutex_) CloseHandle(mutex_);
    }
    UnitTrafficMutexKept(const UnitTrafficMutexKept&) = delete;
    UnitTrafficMutexKept& operator=(const UnitTrafficMutexKept&) = delete;

private:
    HANDLE mutex_;
};

// A history read whose every exchange probes the unit and reads the page
// under the unit-traffic mutex.
class GuardedHistoryRead : public ulk::ReadHistoryCommand {
public:
    explicit GuardedHistoryRead(const char* host) { std::strncpy(host_, host, sizeof host_ - 1); }
    void* Execute(ulk::ICommand* command, char* host) override {
        UnitTrafficLock lock;
        connectResult = CommandUnitLink().Connect(host_, Transport::CONN_VUVUD);
        return ulk::ReadHistoryCommand::Execute(command, host);
    }
    uint32_t connectResult = 0;

private:
    char host_[sizeof VNETCNF{}.ro_szNo + 1] = {};
};

// The unit's clock in seconds since 1970; false when it cannot be read.
bool UnitClock(int64_t& epoch) {
    std::unique_ptr<ulk::ICommand> command(CommandUnitLink().CreateCommand(ulk::ReadDateTime));
    if (!command) return false;
    CopyText(static_cast<ulk::ReadDateTimeCommand*>(command.get())->action, "read_date_time");
    std::unique_ptr<ulk::ReadDateTimeResponse> clock;
    {
        UnitTrafficLock lock;
        clock.reset(static_cast<ulk::ReadDateTimeResponse*>(command->Execute(command.get(), nullptr)));
    }
    if (!clock || clock->epoch <= 0) return false;
    epoch = clock->epoch;
    return true;
}

// The cid and vid a point is stored under.
void PointIds(const SCLogPoint& p, uint16_t& cid, uint16_t& vid) {
    if (p.nodetype == 16) {
        cid = static_cast<uint16_t>(p.cid16);
        vid = static_cast<uint16_t>(p.vid16);
    } else if (p.nodetype == 6) {
        cid = static_cast<uint16_t>(p.cid6);
        vid = static_cast<uint16_t>(p.wVid);
    } else {
        cid = static_cast<uint16_t>(p.wCid);
        vid = static_cast<uint16_t>(p.wVid);
    }
}

// The end and the interval of the newest stored data row of the point;
// false without one.
bool NewestStoredRow(const SCLogPoint& p, uint16_t cid, uint16_t vid, int32_t& end, int32_t& interval) {
    char statement[320];
    std::snprintf(statement, sizeof statement,
                  "select * from ZR2LOG_%u where byRecType= %d AND wLogGrp = %d AND wLogProbe = %d AND wCid = %d AND "
                  "wVid = %d order by lDeltime desc limit 1",
                  p.uVirAddr, 1, p.wLogGrp, p.wLogProbe, cid, vid);
    const std::string physical = CMySQLZR2LOG::UnitTable(p.uVirAddr);
    ZR2LOG row{};
    if (!ReadRowWhere("ZR2LOG", 2, &row, sizeof row, statement, physical.c_str())) return false;
    // An end time of 0 or 1 marks a row without samples.
    if (row.lDelTime == 0 || row.lDelTime == 1) return false;
    end = row.lDelTime;
    interval = row.u_LogDat.wLogInterval;
    return true;
}

// The samples of one point into data rows of at most 100 samples; a sample
// without a value ends the row and leaves its time out.
class RowWriter {
public:
    RowWriter(const SCLogPoint& p, uint16_t cid, uint16_t vid, int32_t interval, int32_t firstStart) {
        row_.byRecType = 1;
        row_.uVirAddr = p.uVirAddr;
        row_.wSMDid = kUnitDeviceId;
        row_.wLogGrp = static_cast<uint16_t>(p.wLogGrp);
        row_.wLogProbe = static_cast<uint16_t>(p.wLogProbe);
        row_.wLogDid = static_cast<uint16_t>(p.nodetype);
        row_.wCid = cid;
        row_.wVid = vid;
        row_.byLogType = static_cast<uint8_t>(p.byLogType);
        row_.lStartTime = firstStart;
        row_.u_LogDat.wLogInterval = interval;
        ZR2LOG_LogDat& d = row_.u_LogDat;
        d.byReserved_1 = d.byReserved_2 = d.byReserved_3 = d.byReserved_4 = kDataReserved;
    }
    void Add(float value) {
        ZR2LOG_LogDat& d = row_.u_LogDat;
        if (value == FLT_MAX) {
            if (d.byMaxIdxUsed) Flush();
            row_.lStartTime += d.wLogInterval;
            return;
        }
        d.flDataTab[d.byMaxIdxUsed++] = value;
        if (d.byMaxIdxUsed == 100) Flush();
    }
    void End() {
        if (row_.u_LogDat.byMaxIdxUsed) Flush();
    }
    int failures = 0;

private:
    void Flush() {
        ZR2LOG_LogDat& d = row_.u_LogDat;
        row_.lDelTime = (d.byMaxIdxUsed - 1) * d.wLogInterval + row_.lStartTime;
        if (DbInsertC("ZR2LOG", 0, &row_, sizeof row_) != 0) ++failures;
        d.byMaxIdxUsed = 0;
        row_.lStartTime = row_.lDelTime + d.wLogInterval;
        std::memset(d.flDataTab, 0, sizeof d.flDataTab);
    }
    ZR2LOG row_{};
};

// Progress of the pages of a point in [ZRSC_LOG_FLAG], in one update of the
// file. Its folder is not synced page by page: after a crash the file may show
// an earlier page, which only the progress display reads.
void PublishPage(const SCLogPoint& p, const ulk::ReadHistoryResponse& page, int& counter) {
    const int shown = static_cast<int>(GetPrivateProfileInt(kLogFlagSection, "SC_LOG_CURRENTPOS", 0, TeskIniFile()));
    if (page.total_number < shown) counter = 0;
    zrm::WritePrivateProfileValues(kLogFlagSection,
                                   {{"SC_TOTAL_NUMBER", std::to_string(page.total_number)},
                                    {"SC_LOG_GROUP", std::to_string(p.wLogGrp)},
                                    {"SC_LOG_PROBE", std::to_string(p.wLogProbe)},
                                    {"SC_LOG_CURRENTPOS", std::to_string(counter + 1)},
                                    {"SC_LOG_STARTTIME", std::to_string(page.start_epoch)}},
                                   TeskIniFile(), false);
    ++counter;
}

// One point: its samples since the newest stored row up to the unit's clock
// (unitEpoch 0: the clock could not be read; the pages then run until the
// unit's log ends). False when the point was not read: without stored rows
// and without the clock no start time can be worked out.
bool CollectPoint(GuardedHistoryRead& command, const SCLogPoint& p, int64_t unitEpoch, int daysToCollect) {
    uint16_t cid = 0, vid = 0;
    PointIds(p, cid, vid);
    int32_t storedEnd = 0, storedInterval = 0;
    const bool stored = NewestStoredRow(p, cid, vid, storedEnd, storedInterval);
    if (!stored && unitEpoch <= 0) return false;
    const int64_t start = stored ? static_cast<int64_t>(storedEnd) + storedInterval
                                 : unitEpoch - static_cast<int64_t>(daysToCollect) * 86400;
    command.hist_index = p.hist_index;
    command.cid = cid;
    command.vid = vid;
    command.caller_word1 = static_cast<int32_t>(p.uVirAddr);
    command.caller_word2 = p.nodetype;
    command.caller_word3 = p.wLogGrp;
    command.caller_word4 = p.wLogProbe;
    command.caller_word5 = p.byLogType;
    ulk::SetHistoryStart(command, start);

    // The rate the unit logs the point at.
    command.sample_rate = kFirstSampleRate;
    {
        std::unique_ptr<ulk::ReadHistoryResponse> probe(
            static_cast<ulk::ReadHistoryResponse*>(command.Execute(&command, nullptr)));
        if (probe && probe->actual_sample_rate > 0) command.sample_rate = probe->actual_sample_rate;
    }
    const int32_t interval = command.sample_rate;

    std::vector<float> values;
    bool haveFirst = false;
    int32_t firstStart = 0;
    int counter = 0;
    ulk::ReadHistoryPages(
        command, unitEpoch > 0 ? static_cast<int32_t>(unitEpoch) : INT32_MAX,
        [&](ulk::ReadHistoryResponse* page) {
            std::unique_ptr<ulk::ReadHistoryResponse> owned(page);
            if (!haveFirst) {
                firstStart = page->start_epoch;
                haveFirst = true;
            }
            PublishPage(p, *page, counter);
            values.insert(values.end(), page->values.begin(), page->values.end());
            FlipTrayIcon();
        },
        CollectionStopped);
    if (!haveFirst) return true;
    RowWriter writer(p, cid, vid, interval, firstStart);
    for (float v : values) writer.Add(v);
    writer.End();
    if (writer.failures) ZRTrace("\n %d log rows of unit %u not stored\n", writer.failures, p.uVirAddr);
    return true;
}

// ---- text refresh ----

// The logged points of the unit's history configuration; false when none
// was read at all.
bool LoggedPoints(const char* host, std::vector<HistoryCfgRecord>& kept) {
    std::unique_ptr<ulk::ReadHistoryConfigCommand> command(
        static_cast<ulk::ReadHistoryConfigCommand*>(CommandUnitLink().CreateCommand(ulk::ReadHistoryConfig)));
    if (!command) return false;
    char hostText[sizeof VNETCNF{}.ro_szNo + 1] = {};
    std::strncpy(hostText, host, sizeof hostText - 1);
    command->ReadRecords(hostText);
    CopyText(command->action, LibraryText(2509));
    command->start_point = 0;
    bool any = false;
    {
        UnitTrafficLock lock;
        ulk::ReadHistoryConfigPages(*command, [&](ulk::ReadHistoryConfigResponse* page) {
            std::unique_ptr<ulk::ReadHistoryConfigResponse> owned(page);
            for (HistoryCfgRecord r : page->records) {
                any = true;
                const bool logged = r.nodetype == 16 || r.nodetype == 6 || r.nodetype == 255 || r.mod != 0 || r.point != 0;
                if (!logged) continue;
                if (r.nodetype == 16) {
                    if ((r.cid != 0 || r.vid != 0) && r.node != 0) kept.push_back(r);
                } else {
                    r.node = 0;
                    kept.push_back(r);
                }
            }
        });
    }
    return any;
}

// 0, or 17 when the stored log definitions no longer match the unit's.
int RefreshTexts(uint32_t va, const char* host) {
    std::vector<HistoryCfgRecord> kept;
    if (!LoggedPoints(host, kept)) return SC_LOG_DONE;
    ZR2LOG row{};
    const std::string where = "where uVirAddr=" + std::to_string(va) + " And byRectype =1";
    const bool newest = ReadRowWhere("ZR2LOG", 0, &row, sizeof row, where + " ORDER by UniqueId DESC");
    if (kept.empty() || (newest && row.UniqueId < kept.front().hist_index)) return SC_LOG_DEFINITIONS_CHANGED;
    // The stored parameter rows in the order of the unit's points.
    bool have = ReadRowWhere("ZR2LOG", 0, &row, sizeof row, where + " AND lStartTime = 0 ORDER by UniqueId");
    for (const HistoryCfgRecord& r : kept) {
        if (!have) break;
        const bool controller = r.nodetype == 16;
        if (row.UniqueId != r.hist_index ||
            (controller ? (row.wCid != r.cid || row.wVid != r.vid)
                        : (row.wLogGrp != r.node || row.wLogDid != r.nodetype))) {
            return SC_LOG_DEFINITIONS_CHANGED;
        }
        const std::string name = r.name.substr(0, 32);
        if (name != WideFieldText(row.u_ParStmDat.szParText, 33)) {
            char match[200];
            if (controller) {
                std::snprintf(match, sizeof match, " and uVirAddr = %u and UniqueId = %u and wCid = %u and wVid = %u",
                              va, static_cast<unsigned>(row.UniqueId), row.wCid, row.wVid);
            } else {
                std::snprintf(match, sizeof match,
                              " and uVirAddr = %u and UniqueId = %u and wLogGrp = %u and wLogDid = %u", va,
                              static_cast<unsigned>(row.UniqueId), row.wLogGrp, row.wLogDid);
            }
            const std::string set = " SET  u_ParStmDat_szParText=" + zrsql::QuoteText(name) + " where byRecType = 1";
            UpdateWhere("ZR2LOG", 0, "UPDATE ZR2LOG" + set + match);
            UpdateWhere("ZR2LOG", 0, "UPDATE " + CMySQLZR2LOG::UnitTable(va) + set + match);
        }
        have = ReadNextRow("ZR2LOG", 0, &row, sizeof row);
    }
    return SC_LOG_DONE;
}

// ---- the automatic collection of a unit family ----

// Updates of `head` with one condition per address joined by OR, a new
// statement whenever the text reaches the limit; true when all ran.
bool UpdateByAddresses(const char* table, const std::string& head, const std::set<uint32_t>& addresses) {
    bool ok = true;
    std::string conditions;
    auto run = [&] {
        if (conditions.empty()) return;
        if (UpdateWhere(table, 0, head + " AND (" + conditions + ")") != 0) ok = false;
        conditions.clear();
    };
    for (uint32_t va : addresses) {
        if (!conditions.empty()) conditions += " OR ";
        conditions += "uVirAddr = " + std::to_string(va);
        if (head.size() + conditions.size() >= kStatementLimit) run();
    }
    run();
    return ok;
}

}  // namespace
}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" void SCLogUpLoad(const char* host, HWND window) {
    LinkState& s = State();
    std::unique_ptr<ulk::ReadHistoryConfigCommand> command(
        static_cast<ulk::ReadHistoryConfigCommand*>(CommandUnitLink().CreateCommand(ulk::ReadHistoryConfig)));
    if (!command) {
        PostMessage(window, WM_SC_LOG_STOPPED, 0, 0);
        DisconnectWhenAlone();
        return;
    }
    char hostText[sizeof VNETCNF{}.ro_szNo + 1] = {};
    std::strncpy(hostText, host ? host : "", sizeof hostText - 1);
    command->ReadRecords(hostText);
    CopyText(command->action, LibraryText(2509));
    command->start_point = 0;

    // The line's icon blinks while the pages come in.
    SetFlag(s.upload_running, 1);
    std::thread blinker([&s] {
        while (Flag(s.upload_running) == 1) {
            FlipTrayIcon();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    ulk::PagingOutcome outcome;
    {
        UnitTrafficLock lock;
        outcome = ulk::ReadHistoryConfigPages(
            *command,
            [&](ulk::ReadHistoryConfigResponse* page) {
                PostMessage(window, WM_SC_LOG_PAGE, 0, reinterpret_cast<LPARAM>(page));
            },
            [&s] { return Flag(s.upload_stop) != 0; });
    }
    SetFlag(s.upload_running, 0);
    blinker.join();
    command->Finish();
    if (outcome.aborted) {
        SetFlag(s.upload_stop, 0);
        PostMessage(window, WM_SC_LOG_STOPPED, 0, 0);
    } else if (outcome.complete && outcome.pages == 0) {
        zr32::ShowMessage(LibraryText(2503).c_str(), LibraryText(2552).c_str(), MB_OK | MB_TOPMOST);
        PostMessage(window, WM_SC_LOG_CONFIG_DONE, 0, 0);
    } else if (outcome.complete) {
        PostMessage(window, WM_SC_LOG_CONFIG_DONE, 0, 0);
    } else {
        // A page that could not be read, or a unit that repeats a page.
        PostMessage(window, WM_SC_LOG_STOPPED, 0, 0);
    }
    DisconnectWhenAlone();
}

extern "C" void SCLogCollection(const char* host, HWND window) {
    if (!host || !*host) return;
    GuardedHistoryRead command(host);
    char hostText[sizeof VNETCNF{}.ro_szNo + 1] = {};
    std::strncpy(hostText, host, sizeof hostText - 1);
    command.ReadRecords(hostText);
    CopyText(command.action, "read_history");
    std::unique_ptr<ulk::ReadHistoryResponse> response(
        static_cast<ulk::ReadHistoryResponse*>(command.Execute(&command, nullptr)));
    if (!response) return;
    std::list<float> values = response->values;
    SendMessage(window, WM_SC_LOG_PAGE, reinterpret_cast<WPARAM>(&values), reinterpret_cast<LPARAM>(response.get()));
    command.Finish();
}

extern "C" void SCLogCollectionDynamic(HWND window, std::list<SCLogPoint>* points, const char* host, int refreshTexts) {
    LinkState& s = State();
    SetFlag(s.auto_cancel, 0);
    SetFlag(s.manual_stop, 0);
    if (!host || !*host) {
        PostMessage(window, WM_SC_LOG_RESULT, 0, 0);
        return;
    }
    const UnitTrafficMutexKept kept;
    auto command = std::make_unique<GuardedHistoryRead>(host);
    int textResult = SC_LOG_DONE;
    if (refreshTexts && points && !points->empty()) textResult = RefreshTexts(points->front().uVirAddr, host);

    char hostText[sizeof VNETCNF{}.ro_szNo + 1] = {};
    std::strncpy(hostText, host, sizeof hostText - 1);
    command->ReadRecords(hostText);
    CopyText(command->action, "read_history");
    const int days = static_cast<int>(GetPrivateProfileInt(kLogFlagSection, "TimeCollect", kDefaultDaysToCollect, TeskIniFile()));
    int64_t unitEpoch = 0;
    // Without the unit's clock only the points with stored rows are read.
    const bool clock = UnitClock(unitEpoch);
    uint32_t connectResult = clock ? 0 : 1;
    if (points) {
        for (const SCLogPoint& p : *points) {
            if (CollectPoint(*command, p, clock ? unitEpoch : 0, days)) connectResult = command->connectResult;
            if (CollectionStopped()) break;
        }
    }

    WPARAM wParam = 0;
    LPARAM lParam = SC_LOG_DONE;
    if (Flag(s.auto_cancel) != 0) {
        lParam = refreshTexts && textResult == SC_LOG_DEFINITIONS_CHANGED ? SC_LOG_DEFINITIONS_CHANGED : SC_LOG_DONE;
        SetFlag(s.auto_cancel, 0);
    } else if (refreshTexts && textResult == SC_LOG_DEFINITIONS_CHANGED) {
        wParam = 1;
        lParam = SC_LOG_DEFINITIONS_CHANGED;
    } else if (refreshTexts && connectResult != 0) {
        lParam = SC_LOG_PROBE_FAILED;
    } else if (refreshTexts || connectResult == 0) {
        wParam = 1;
    } else {
        lParam = SC_LOG_NOT_PROBED;
    }
    PostMessage(window, WM_SC_LOG_RESULT, wParam, lParam);

    SetFlag(s.manual_stop, 0);
    ResetSCProgressBarEntries();
    DisconnectWhenAlone();
    command->Finish();
    command.reset();
    if (refreshTexts == 1 && s.connected_count == 0) Disconnect();
}

extern "C" int StopSCUpload(int value) {
    SetFlag(State().upload_stop, value);
    return value;
}

extern "C" int StopSCManualLogCollection(int value) {
    SetFlag(State().manual_stop, value);
    return value;
}

extern "C" intptr_t SCCancelAutoCollect(intptr_t value) {
    SetFlag(State().auto_cancel, value);
    return value;
}

extern "C" void ResetSCProgressBarEntries(void) {
    zrm::WritePrivateProfileValues(kLogFlagSection,
                                   {{"SC_TOTAL_NUMBER", "0"},
                                    {"SC_LOG_PROBE", "0"},
                                    {"SC_LOG_CURRENTPOS", "0"},
                                    {"SC_LOG_GROUP", "0"},
                                    {"SC_LOG_STARTTIME", "0"}},
                                   TeskIniFile());
}

extern "C" void SetZR2LogCApplHandle(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
    WritePrivateProfileString("ZR2LOGC_HANDLE", "g_hWndZR2LogCol", text, TeskIniFile());
}

extern "C" int16_t SC_SMStopAutoCollect(int16_t family) {
    const char* types = family == 3 ? "(u_StmDat_iUSType = 36 OR u_StmDat_iUSType = 37)"
                                    : "(u_StmDat_iUSType = 34 OR u_StmDat_iUSType = 35)";
    const std::string scheduled = std::string("byRecType = 0 AND u_StmDat_lTimeToCollect > 0 AND ") + types;
    std::set<uint32_t> addresses;
    ZR2LOGDF head{};
    for (bool have = ReadRowWhere("ZR2LOGDF", 0, &head, sizeof head, "where " + scheduled); have;
         have = ReadNextRow("ZR2LOGDF", 0, &head, sizeof head)) {
        VNETCNF unit{};
        const uint32_t address = head.uVirAddr;
        if (!addresses.count(address) && ReadUnitRow(address, unit)) addresses.insert(address);
    }
    if (addresses.empty()) return family;
    const bool definitions =
        UpdateByAddresses("ZR2LOGDF", "UPDATE ZR2LOGDF SET u_StmDat_lTimeToCollect = 0 WHERE " + scheduled, addresses);
    const bool queue = UpdateByAddresses(
        "ZR2LOGCL",
        family == 3 ? "UPDATE ZR2LOGCL SET lNextTimeToCollect = 0 WHERE lNextTimeToCollect > 0"
                    : "UPDATE ZR2LOGCL SET lNextTimeToCollect = 0 WHERE lNextTimeToCollect > 0 AND "
                      "lNextTimeToCollect < 2147483647",
        addresses);
    char text[32] = {};
    GetPrivateProfileString("ZR2LOGC_HANDLE", "g_hWndZR2LogCol", "", text, sizeof text, TeskIniFile());
    const HWND collector = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(text, nullptr, 16)));
    if (!definitions || !queue || !collector) return 0;
    PostMessage(collector, WM_SC_AUTO_STOPPED, family == 3 ? 30 : 14, 0);
    return family;
}
