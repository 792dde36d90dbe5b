// The system-manager road of the live-value collector: point records from
// the placed parameters, the collection thread with its passes, and the
// link's answers turned into value records.
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CommTrace.h"
#include "Collector.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "ModelCheck.h"
#include "NETCNF.h"
#include "SCPointWrites.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "UnitLink/Commands.h"
#include "VNETCNF.h"
#include "VuvudView.h"
#include "ZR32.h"
#include "SCLink.h"
#include "ZRCDES.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {

// Text of a fixed-width column, which may fill its field without a terminating zero; the length is
// therefore bounded by the field size.
std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// One collection at a time in this process, and one talk to the units in the system.
CRITICAL_SECTION& CollectionSection() {
    static CRITICAL_SECTION cs;
    // The initialiser of a local static runs once even when two threads arrive together, so the
    // section is set up exactly once. The handler's constructor calls this function early, which
    // does it before the thread starts.
    static const bool made = (InitializeCriticalSection(&cs), true);
    (void)made;
    return cs;
}

const char kUnitMutex[] = "Global\\VERERIZO.exe";
const char kTraceTask[] = "COMMSPY32";
// A trace line waits at most this long for the trace program, so that a
// hung trace window cannot hold the collection (and its stop) for ever.
const UINT kTraceWaitMs = 2000;

// The trace texts of the process: "Connection To : " and "Disconnected From : ".
std::string g_connectText, g_disconnectText;

// Finds a row by the SQL tail; the key buffer stays empty. Callers take 0 as "row found" and
// anything else as a miss. Texts put into the tail must have been through zrsql::EscapeText, as
// AddPoint does, because the tail is used as it is.
DbStatus ReadRow(const char* table, void* row, short size, const std::string& tail) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    char key[16] = {};
    return DbGetEx(table, 0, key, sizeof key, row, size, DbOpGetEqual, 0, 0, &req);
}

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// FLT_MAX is the mark for "no value", and infinity is caught with it. The value functions show
// such a reading as "*****", and the meter handlers put FLT_MAX in themselves for a missing meter.
bool IsMaxFloat(double v) { return v >= FLT_MAX; }

std::string Decimal3(double v) {
    if (IsMaxFloat(v)) return "*****";
    std::string t = static_cast<const char*>(ftoa(v, 3));
    return t;
}

}  // namespace

// This table and the next one belong to the process and not to one thread object, so a new
// collection thread still knows which units failed and when. They are emptied in the handler's
// destructor if m_clearConnections is set.
VuvudUnitMap& UnitConnectionStates() {
    static VuvudUnitMap m;
    return m;
}
std::map<std::string, UnitConnection>& UnitConnections() {
    static std::map<std::string, UnitConnection> m;
    return m;
}

// ---- point records ----

void CZRCParDatColl::AddPoint(const ZRCPARID& id, uint32_t& lastVirAddr) {
    // Turns one placed parameter into a point record and files it in the list of its kind. An
    // address ending in ":000" is looked up as type 37 and sorted by its ZRCDES row; any other
    // address is read as type 36 and goes to the generic list with a different meaning of the
    // words lWord[0] to lWord[5].
    const std::string address = Field(id.szSysAdr, sizeof id.szSysAdr);
    const std::string adr = zrsql::EscapeText(address);
    char net[4] = {};
    std::memcpy(net, id.szSysAdr, 3);
    NETCNF unit{};
    VuvudPointRecord p{};
    // Only the three digits before the colon count: "012:000" gives network 12.
    p.lWord[6] = std::atoi(net);
    const bool typed = address.size() == 7 && address.compare(3, 4, ":000") == 0;
    bool keep = true;
    int list = VuvudCollectionHandler::kGeneric;
    if (typed) {
        // Starts as a miss, so that an identifier without domain and subnet goes straight to the
        // lookup by address alone. The same lookup is the second try when the exact one finds
        // nothing.
        DbStatus st = 1;
        if (id.byDomainAdr || id.bySubNetAdr)
            st = ReadRow("NETCNF", &unit, sizeof unit,
                         Fmt("where szSysAdr='%s' AND iUSType =%d AND DomainAdr = '%02d' AND SubNetAdr='%03d'", adr.c_str(),
                             37, id.byDomainAdr, id.bySubNetAdr));
        if (st != 0) {
            // Cleared again so that nothing of the failed first read can mix with the row of the
            // second.
            unit = NETCNF{};
            ReadRow("NETCNF", &unit, sizeof unit, Fmt("where szSysAdr='%s' AND iUSType =%d", adr.c_str(), 37));
        }
        ZRCDES des{};
        const std::string desId = zrsql::EscapeText(Field(unit.szDesId, sizeof unit.szDesId));
        const DbStatus ds = ReadRow("ZRCDES", &des, sizeof des,
                                    Fmt("where szDesId = '%s'AND iUSType =%d AND iBlockType = %d AND iBlockNo = %d AND iParNo = %d",
                                        desId.c_str(), 37, id.wBlockType, id.wBlockNo, id.wParNo));
        if (ds != 0) {
            keep = false;
        } else {
            const uint8_t sub = des.byReserved[1];
            // For group 5 the real group stands in fReserved, and that is what the record carries;
            // the switch below still works on iGrp itself.
            p.lWord[0] = des.iGrp == 5 ? des.fReserved : des.iGrp;
            p.lWord[1] = id.wParNo;
            p.lWord[2] = id.wBlockType;
            p.lWord[3] = id.wBlockNo;
            p.lWord[5] = 37;
            p.byMonKind = sub;
            switch (des.iGrp) {
            case 6: list = VuvudCollectionHandler::kMeters; break;
            case 2: list = VuvudCollectionHandler::kRelays; break;
            case 3: list = VuvudCollectionHandler::kSensors; break;
            case 1: list = VuvudCollectionHandler::kInputs; break;
            case 4: list = VuvudCollectionHandler::kOutputs; break;
            case 5:
                // Within group 5 a sub-kind from 5 up is a monitor reading, the range
                // MonitorReading knows. Below that fReserved decides: sub-kind 3 with fReserved 2
                // goes to the sensors, with any other value to the inputs.
                list = sub >= 5 ? VuvudCollectionHandler::kMonitors
                                : (des.fReserved == 2 ? VuvudCollectionHandler::kSensors : VuvudCollectionHandler::kInputs);
                break;
            default: keep = false;
            }
        }
    } else {
        ReadRow("NETCNF", &unit, sizeof unit, Fmt("where szSysAdr='%s' AND iUSType =%d", adr.c_str(), 36));
        p.lWord[0] = unit.byMCBVersNo;
        p.lWord[1] = unit.wNetCnfCheckSum;
        p.lWord[2] = id.wBlockType;
        p.lWord[3] = id.wBlockNo;
        p.lWord[4] = id.wParNo;
        p.lWord[5] = id.byParType;
    }
    p.lWord[7] = static_cast<int32_t>(unit.uVirAddr);
    std::snprintf(p.szHost, sizeof p.szHost, "%s", Field(unit.IpAdress, sizeof unit.IpAdress).c_str());
    if (keep) m_points[static_cast<size_t>(list)].push_back(p);
    // Compared with the previous point only, so the caller should bring the points grouped by
    // unit: virtual addresses 5, 5, 7 give two keys, but 5, 7, 5 give three. lastVirAddr is the
    // caller's and has to be kept from one call to the next.
    if (unit.uVirAddr != lastVirAddr) {
        m_unitKeys.push_back(Field(unit.IpAdress, sizeof unit.IpAdress));
        lastVirAddr = unit.uVirAddr;
    }
}

// ---- the thread ----

bool CZRCParDatColl::StartThread() {
    if (m_pFrame) m_pFrame->m_nCollectDeviceType = m_nDeviceType;
    // A network that is already connected wins over one that is only wanted, and within each the
    // lowest number wins. 255 means that neither was found.
    int n = 0;
    while (n < 255 && m_NetState[n] != kNetConnected) ++n;
    if (n >= 255) {
        n = 0;
        while (n < 255 && m_NetState[n] != kNetWanted) ++n;
    }
    m_nCurrentNet = n;
    if (m_pFrame) std::memset(m_pFrame->m_collectState, 0, sizeof m_pFrame->m_collectState);
    NETCNF unit{};
    // The percent sign comes in as an argument because it would otherwise be read as a format:
    // network 7 gives the pattern '007:%'.
    ReadRow("NETCNF", &unit, sizeof unit, Fmt("where iUSType = %d AND szSysAdr like '%03u:%s'", 37, static_cast<unsigned>(n), "%"));
    VNETCNF vn{};
    {
        DbExRequest req{};
        req.iSqlMode = 1;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where vn_u_vna_uVirAddr = %lu", static_cast<unsigned long>(unit.uVirAddr));
        char key[16] = {};
        DbGetEx("VNETCNF", 0, key, sizeof key, &vn, sizeof vn, DbOpGetLessOrEqual, 0, 0, &req);
    }
    NetworkRequest r{};
    r.kind = 37;
    std::snprintf(r.network, sizeof r.network, "%03u", static_cast<unsigned>(n));
    // Both refusals, here and on the empty ro_szNo, come before a thread is made, so false means
    // that this call started nothing.
    if (!m_hNetReq || ZRGlobalUpdateStructC(m_hNetReq, &r, sizeof r) != 0) return false;
    if (!vn.ro_szNo[0]) return false;
    // The stop reasons 2 and 5 to 8 make the new thread export the buffered values first in its
    // passes, provided Is_Buffer_Period_Within_Valid_Range accepts the picture.
    const bool buffered = m_nStopReason == 2 || (m_nStopReason >= 5 && m_nStopReason <= 8);
    const uint16_t picture = m_pFrame ? static_cast<uint16_t>(m_pFrame->m_nPicture) : 0;
    // A running thread is left alone and counts as success. It works on the lists handed over when
    // it was built, so points added since then reach the link only after StopThread and a new
    // start.
    if (m_pThread && m_pThread->Running()) {
        PumpMessages();
        return true;
    }
    // The old handler has to be gone before the new one is built: its destructor joins the thread
    // and may empty the connection tables. Assigning directly would construct the new handler
    // first.
    m_pThread.reset();
    m_pThread = std::make_unique<VuvudCollectionHandler>(m_hWnd, m_points, m_unitKeys, picture, buffered);
    if (m_pFrame) m_pFrame->m_nCollectBusy = 1;
    m_pThread->Start();
    PumpMessages();
    return true;
}

// Waits for the thread in slices of one second and handles window messages in between, so the
// window stays alive however long a step of the pass takes. Does nothing when there is no thread.
void CZRCParDatColl::StopThread() {
    if (!m_pThread) return;
    // The passes check the stop flag between steps and the link ends its
    // loops on the abort; the thread is waited for, never killed.
    while (!m_pThread->Stop(1000)) PumpMessages();
    // Comes after the join, when no pass of this thread can still be using the link.
    DeleteHTTPConnectionInstances();
    if (m_pFrame) m_pFrame->m_nCollectBusy = -1;
    m_pThread.reset();
}

VuvudCollectionHandler::VuvudCollectionHandler(HWND collector, std::vector<VuvudPointList> lists,
                                               std::vector<std::string> unitKeys, uint16_t picture, bool buffered)
    : m_collector(collector), m_lists(std::move(lists)), m_unitKeys(std::move(unitKeys)), m_picture(picture),
      m_buffered(buffered) {
    (void)CollectionSection();
    // Looked up here, on the window thread, once for the thread object's life.
    m_trace = ZRGetApplHandle(kTraceTask);
    auto load = [](std::string& text, int id) {
        // Loaded once per process, and here rather than in the thread, so both texts are complete
        // before Start and the thread only reads them.
        if (!text.empty()) return;
        char buf[256] = {};
        ZRGetStringTxtTaskName("VUVUD", id, buf, sizeof buf);
        text = buf;
    };
    load(g_connectText, 5026);
    load(g_disconnectText, 5027);
}

VuvudCollectionHandler::~VuvudCollectionHandler() {
    // Sets the stop flag without waiting; the join below then waits without a time limit if the
    // thread is still busy. The tables are cleared only after that, when this thread can no longer
    // touch them.
    Stop(0);
    if (m_thread.joinable()) m_thread.join();
    if (m_clearConnections) {
        UnitConnections().clear();
        UnitConnectionStates().clear();
    }
}

void VuvudCollectionHandler::Start() {
    if (m_thread.joinable()) return;
    // Set before the thread exists. Otherwise a Stop that follows at once could take the thread
    // for one that has ended and go into the join without its time limit.
    m_running = true;
    m_thread = std::thread([this] {
        // An exception that left the thread function would end the whole program. It is dropped
        // here, and m_running is cleared on this path too, so Stop does not wait for a thread that
        // has given up.
        try {
            Run();
        } catch (...) {
        }
        m_running = false;
        m_wake.notify_all();
    });
}

// True when the thread has ended and is joined, or was never started; false when the time ran out.
// After false the stop request stays set and the caller may simply call again, as StopThread does.
bool VuvudCollectionHandler::Stop(unsigned waitMs) {
    {
        // The flag is changed under the lock because the waits in Run and AwaitWindow test it
        // under the same lock; without it a stop could fall between their test and their sleep and
        // go unnoticed.
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (!m_thread.joinable()) return true;
    {
        std::unique_lock<std::mutex> g(m_lock);
        m_wake.wait_for(g, std::chrono::milliseconds(waitMs), [this] { return !m_running.load(); });
    }
    if (m_running) return false;
    m_thread.join();
    return true;
}

void VuvudCollectionHandler::Run() {
    StartVuvudDataCollection();
    while (!m_stop) {
        Pass();
        m_busy = 0;
        // Posted, not sent: the window may be waiting for this thread to end.
        ::PostMessage(m_collector, WM_MOUSEMOVE, 0, 0);
        std::unique_lock<std::mutex> g(m_lock);
        // The pause between two passes, cut short by a stop.
        m_wake.wait_for(g, std::chrono::milliseconds(m_pauseMs), [this] { return m_stop.load(); });
    }
}

// One round: buffered values if wanted, then the connections, then the live values. The section is
// taken before the system-wide mutex and released after it; any other code that needs both must
// keep this order or the two can block each other.
void VuvudCollectionHandler::Pass() {
    ::PostMessage(m_collector, WM_MOUSEMOVE, 0, 0);
    EnterCriticalSection(&CollectionSection());
    HANDLE mutex = CreateMutex(nullptr, FALSE, kUnitMutex);
    // Waited for in steps so that a stop is not held up by another program's talk.
    bool owned = false;
    while (mutex && !m_stop) {
        const DWORD w = WaitForSingleObject(mutex, 250);
        // An abandoned mutex is owned just as well: its last holder ended without releasing it.
        // Taking it for a failure would leave it owned and never released here.
        if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) {
            owned = true;
            break;
        }
    }
    // Not owned means that a stop came during the wait or that the mutex could not be created;
    // nothing is then asked of the units in this round.
    if (owned) {
        if (m_buffered && Is_Buffer_Period_Within_Valid_Range(static_cast<short>(m_picture))) Exports(1);
        if (!m_stop) ConnectionPass();
        if (!m_stop) Exports(0);
        ReleaseMutex(mutex);
    }
    if (mutex) CloseHandle(mutex);
    LeaveCriticalSection(&CollectionSection());
    // Stands after both locks are released, so that waiting for the trace program here does not
    // hold up another program's talk.
    TraceDisconnections();
}

void VuvudCollectionHandler::TraceLine(const std::string& text) {
    CommTraceRecord r{};
    r.byChannel = commtrace::kSystemManagerChannel;
    commtrace::SetText(r, text.c_str());
    // The record may live on the stack because the call returns only when the receiver is done or
    // the wait is given up. Callers check m_trace first.
    COPYDATASTRUCT cds{CD_COMMSPY_LINE, static_cast<DWORD>(sizeof r), &r};
    DWORD_PTR result = 0;
    SendMessageTimeout(m_trace, WM_COPYDATA, reinterpret_cast<WPARAM>(m_collector), reinterpret_cast<LPARAM>(&cds),
                       SMTO_BLOCK | SMTO_ABORTIFHUNG, kTraceWaitMs, &result);
}

void VuvudCollectionHandler::TraceConnection(const std::string& key) {
    if (!m_trace) return;
    const time_t now = time(nullptr);
    m_connectTime = static_cast<int64_t>(now);
    TraceLine("======================================= ");
    TraceLine(commtrace::TimeStamp(now) + " ");
    char local[160] = {};
    ZRpas11HostnameIPAddressGet(local);
    TraceLine(local);
    TraceLine(g_connectText + key);
}

void VuvudCollectionHandler::TraceDisconnections() {
    if (!m_trace) return;
    for (const std::string& key : m_unitKeys) {
        // These units get no connection line in ConnectionPass, so they get no disconnection line
        // either.
        if (IsIPAddressForSM463(key.c_str())) continue;
        const time_t now = time(nullptr);
        TraceLine("======================================= ");
        TraceLine(g_disconnectText + key);
        TraceLine(commtrace::TimeStamp(now) + ", <-> " +
                  commtrace::Duration(static_cast<int64_t>(now) - m_connectTime.load()));
    }
}

void VuvudCollectionHandler::Exports(int buffered) {
    using Export = void (*)(HWND, VuvudPointList&, VuvudUnitMap&, int, int);
    // Indexed by the list number, so the order has to follow the constants kGeneric to kMonitors;
    // a swapped pair would hand points to the wrong export.
    static const Export exports[kListCount] = {SetupPlant_ConnectGeneric, SetupPlant_ConnectMeters,
                                               SetupPlant_ConnectRelays,  SetupPlant_ConnectSensors,
                                               SetupPlant_ConnectInputs,  SetupPlant_ConnectOutputs,
                                               SetupPlant_ConnectMonitors};
    for (int i = 0; i < kListCount && !m_stop; ++i)
        if (!m_lists[static_cast<size_t>(i)].empty())
            exports[i](m_collector, m_lists[static_cast<size_t>(i)], UnitConnectionStates(), m_picture, buffered);
    // What the exports posted names the link's commands and buffer slots,
    // which the next round refills or rebuilds: the window reads it first.
    AwaitWindow();
}

// Posts a numbered mark behind the messages of the exports and sleeps until the window has come to
// it. Posted messages are handled in order, so by then the earlier ones have been read. There is
// no time limit; only the mark or a stop ends the wait.
void VuvudCollectionHandler::AwaitWindow() {
    // Numbered for the process, so that a mark of an ended thread read late
    // never counts for the next one.
    static std::atomic<uint32_t> marks{0};
    std::unique_lock<std::mutex> g(m_lock);
    const uint32_t mark = ++marks;
    // If the mark cannot be posted, no answer will ever come, so there is nothing to wait for.
    if (!::PostMessage(m_collector, WM_VUVUD_PASS_READ, mark, 0)) return;
    m_awaiting = true;
    // The unsigned difference accepts this mark or a later one, even when the counter wraps: mark
    // 5 with 4 read gives 0xFFFFFFFF and waits on, while mark 0xFFFFFFFF with 1 read gives 2 and
    // passes.
    m_wake.wait(g, [&] { return m_stop.load() || m_readMark - mark < 0x80000000u; });
    m_awaiting = false;
}

void VuvudCollectionHandler::WindowRead(uint32_t mark) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_readMark = mark;
    }
    m_wake.notify_all();
}

// Brings the state of each unit up to date before the live export uses it. State 2 is connected, 1
// is a unit refused with code 6 or 7 or one that IsIPAddressForSM463 picks out, which is never
// connected here, and 3 is any other failure.
void VuvudCollectionHandler::ConnectionPass() {
    const unsigned me = 0;
    if (m_unitKeys.empty()) PostMsgLong(m_collector, WM_SVC_ANSWER, me, SvcHalves(0x8000, 310));
    auto& table = UnitConnections();
    auto& states = UnitConnectionStates();
    for (const std::string& key : m_unitKeys) {
        if (m_stop) return;
        auto connect = [&](UnitConnection& c, bool post) {
            // A copy, because the call takes a writable buffer and the key must stay as it is for
            // both tables.
            std::string host = key;
            const int rc = SCVuvudConnection(m_collector, host.data());
            if (rc != 0) {
                c.time = GetTickCount();
                c.state = rc == 6 || rc == 7 ? 1 : 3;
                if (post) PostMsgLong(m_collector, WM_SVC_ANSWER, me, SvcHalves(0, 312));
            } else {
                c.state = 2;
                c.time = 0;
                if (post) PostMsgLong(m_collector, WM_SVC_ANSWER, me, SvcHalves(0x8000, 310));
            }
        };
        auto it = table.find(key);
        if (it == table.end()) {
            UnitConnection c{};
            if (IsIPAddressForSM463(key.c_str())) {
                c.state = 1;
                c.time = GetTickCount();
                PostMsgLong(m_collector, WM_SVC_ANSWER, me, SvcHalves(0, 312));
            } else {
                TraceConnection(key);
                connect(c, true);
            }
            it = table.emplace(key, c).first;
        } else if (IsIPAddressForSM463(key.c_str())) {
            it->second.state = 1;
            PostMsgLong(m_collector, WM_SVC_ANSWER, me, SvcHalves(0, 312));
        } else {
            TraceConnection(key);
            UnitConnection& c = it->second;
            // After a failure of state 3 the unit is left alone for two minutes: failed at tick
            // 1000000, it is tried again only after tick 1120000. This keeps a dead unit from
            // costing each pass a connection attempt. State 1 has no such pause.
            if (c.state == 3 && GetTickCount() - c.time <= 120000) {
            } else {
                // The old state is read before the attempt changes it: a unit that had already
                // failed is tried without a new message to the window, so a lasting fault is not
                // reported on every pass.
                connect(c, c.state != 1 && c.state != 3);
            }
        }
        // The exports are handed this second table and not the first, so each unit's state is
        // copied over once it is settled, also when no attempt was made.
        states[key].state = static_cast<int16_t>(it->second.state);
    }
}

// ---- the link's answers ----

void CZRCParDatColl::SendOwnValue(ParamValueRecord& r) {
    // The record travels as a global structure, its handle in the low word of lParam and 101 in
    // the high word. It is sent and not posted, so the value has been handled when this returns;
    // without a handle it is dropped.
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (h) SendMessage(WM_SVC_DATA, 0, static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(h, 101))));
}

namespace {
void PutText(ParamValueRecord& r, const std::string& text) {
    // Short texts are padded with zeros, longer ones cut at the field size. A text that fills the
    // field has no terminating zero.
    std::memset(r.value, 0, sizeof r.value);
    std::memcpy(r.value, text.data(), std::min(text.size(), sizeof r.value));
}
// Writes both numbers as exactly three digits without a terminator: 7 becomes "007", and 1012 is
// reduced to "012" so that it cannot run over the field.
void PutAddress(ParamValueRecord& r, int network, int node) {
    char t[8];
    std::snprintf(t, sizeof t, "%3.3d", network % 1000);
    std::memcpy(r.network, t, 3);
    std::snprintf(t, sizeof t, "%3.3d", node % 1000);
    std::memcpy(r.node, t, 3);
}
// A value of a system manager's own point: node "000", parameter type 250.
void SendTypedValue(CZRCParDatColl& c, int network, int blockType, int blockNo, int parNo, const std::string& text) {
    ParamValueRecord r{};
    PutAddress(r, network, 0);
    r.blockType = static_cast<uint16_t>(blockType);
    r.blockNo = static_cast<uint16_t>(blockNo);
    r.parNo = static_cast<uint16_t>(parNo);
    r.parType = 250;
    PutText(r, text);
    c.SendOwnValue(r);
}
}  // namespace

static void GenericValues(CZRCParDatColl& c, const std::list<ReadValPoint>& points,
                          const std::vector<std::pair<int32_t, float>>& values) {
    // Points and values are matched by position alone. With different counts the values could land
    // on the wrong points, so the whole answer is left out.
    if (points.empty() || values.empty() || points.size() != values.size()) return;
    Set_Is_Vuvud_Data_On_Display(1);
    auto p = points.begin();
    for (size_t i = 0; i < values.size() && !c.m_abort; ++i, ++p) {
        ParamValueRecord r{};
        PutAddress(r, p->net_word, p->node);
        r.blockType = static_cast<uint16_t>(p->cid);
        r.blockNo = static_cast<uint16_t>(p->vid);
        r.parNo = static_cast<uint16_t>(p->user_word);
        r.parType = static_cast<uint8_t>(p->format & 0xFF);
        const float v = values[i].second;
        std::string text;
        if (IsMaxFloat(v)) text = "*****";
        else if (r.parType == 250) {
            text = static_cast<const char*>(ftoa(v, 3));
            // Replaced and not cut: a shortened number would still look like a valid one.
            if (text.size() > 12) text = "*****";
        } else {
            // Types other than 250 are shown as whole numbers with the fraction dropped, so 21.9
            // becomes "21".
            text = std::to_string(static_cast<long>(v));
        }
        PutText(r, text);
        ZRCPARID id{};
        // The precision of three is needed because network and node in the record have no
        // terminating zero. The result, such as "012:005", is the form in which the parameter is
        // addressed.
        std::snprintf(id.szSysAdr, sizeof id.szSysAdr, "%3.3s:%3.3s", r.network, r.node);
        id.wBlockType = r.blockType;
        id.wBlockNo = r.blockNo;
        id.wParNo = r.parNo;
        id.byParType = r.parType;
        c.SendOwnValue(r);
        // Status 1 marks the parameter as stale on the picture. This follows the sending of the
        // value, and only the area the object reports as invalid is redrawn.
        if (values[i].first == 1 && c.m_pZrcObj) {
            c.m_pZrcObj->SetParmFlags(&id, kParStale);
            CRect rect;
            c.m_pZrcObj->GetInvalidRect(&rect);
            if (c.m_pView && c.m_pView->m_hWnd) {
                if (!rect.IsRectEmpty()) c.m_pView->UpdateView(rect, false);
                c.m_pView->RefreshView(false);
            }
        }
    }
    Set_Is_Vuvud_Data_On_Display(0);
}

LRESULT CZRCParDatColl::OnGenericValues(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadValCommand*>(wParam);
    // Taken over before any check, so the answer is freed on the early return too.
    // DropQueuedPassMessages depends on this. The request is only read.
    std::unique_ptr<ulk::ReadValResponse> answer(reinterpret_cast<ulk::ReadValResponse*>(lParam));
    if (!request || !answer || m_passMessagesStale) return 0;
    std::vector<std::pair<int32_t, float>> values;
    for (const ulk::ReadVal_Data& d : answer->values) values.push_back({d.statcode, d.value});
    GenericValues(*this, request->points, values);
    return 0;
}

LRESULT CZRCParDatColl::OnGenericBuffer(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadValCommand*>(wParam);
    // Unlike the live answer, the slot is not taken over here: it is only read, and must not be
    // freed.
    auto* slot = reinterpret_cast<const GenericSlot*>(lParam);
    if (!request || !slot || m_passMessagesStale) return 0;
    std::vector<std::pair<int32_t, float>> values;
    for (const GenericPointValue* v : *slot)
        if (v) values.push_back({v->status, v->value});
    GenericValues(*this, request->points, values);
    return 0;
}

static void IoValues(CZRCParDatColl& c, const std::list<IOPoint>& points, const std::list<float>& values) {
    // Matched by position as in GenericValues, so unequal counts show nothing.
    if (points.empty() || points.size() != values.size()) return;
    Set_Is_Vuvud_Data_On_Display(1);
    auto p = points.begin();
    for (auto v = values.begin(); v != values.end() && !c.m_abort; ++v, ++p) {
        std::string text = Decimal3(*v);
        if (text.size() > 12) text.resize(12);
        SendTypedValue(c, p->net_word, p->mod, p->point, p->node, text);
    }
    Set_Is_Vuvud_Data_On_Display(0);
}

LRESULT CZRCParDatColl::OnIoValues(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadIOValueCommand*>(wParam);
    std::unique_ptr<ulk::ReadIOValueResponse> answer(reinterpret_cast<ulk::ReadIOValueResponse*>(lParam));
    if (request && answer && !m_passMessagesStale) IoValues(*this, request->points, answer->values);
    return 0;
}

LRESULT CZRCParDatColl::OnIoBuffer(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadIOValueCommand*>(wParam);
    auto* values = reinterpret_cast<const std::vector<float>*>(lParam);
    // Copied into a list only to share IoValues with the live answer; the vector itself stays
    // untouched.
    if (request && values && !m_passMessagesStale) IoValues(*this, request->points, std::list<float>(values->begin(), values->end()));
    return 0;
}

// Meter points name their meter by the index 1000 + i in all three words;
// the answer holds every meter of the unit in order, so the index selects
// the value. An index outside the answer shows nothing.
static void MeterValues(CZRCParDatColl& c, const std::list<MeterPoint>& points, const std::vector<float>& kwh) {
    if (points.empty() || kwh.empty()) return;
    Set_Is_Vuvud_Data_On_Display(1);
    for (auto p = points.begin(); p != points.end() && !c.m_abort; ++p) {
        // A point with w[0] of 1002 takes the third value, kwh[2].
        const long index = static_cast<long>(p->w[0]) - 1000;
        if (index < 0 || index >= static_cast<long>(kwh.size())) continue;
        const float v = kwh[static_cast<size_t>(index)];
        std::string text = Fmt("%9.2f", static_cast<double>(v));
        // A text that does not fit the record would be cut into another number.
        if (IsMaxFloat(v) || text.size() > sizeof ParamValueRecord{}.value) text = "*****";
        SendTypedValue(c, p->w[3], p->w[0], p->w[1], p->w[2], text);
    }
    Set_Is_Vuvud_Data_On_Display(0);
}

LRESULT CZRCParDatColl::OnMeterValues(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadMetersCommand*>(wParam);
    // The answer is the window's to destroy (with its meter objects).
    std::unique_ptr<ulk::ReadMetersResponse> answer(reinterpret_cast<ulk::ReadMetersResponse*>(lParam));
    if (!request || !answer || m_passMessagesStale) return 0;
    std::vector<float> kwh;
    // A missing meter keeps its place as FLT_MAX. Leaving it out would move all later meters down
    // by one index and show their values at the wrong points.
    for (const ulk::ReadMeters_Data* m : answer->meters) kwh.push_back(m ? m->kwh : FLT_MAX);
    MeterValues(*this, request->meters, kwh);
    return 0;
}

LRESULT CZRCParDatColl::OnMeterBuffer(WPARAM wParam, LPARAM lParam) {
    auto* request = reinterpret_cast<ulk::ReadMetersCommand*>(wParam);
    auto* slot = reinterpret_cast<const MetersSlot*>(lParam);
    if (!request || !slot || m_passMessagesStale) return 0;
    std::vector<float> kwh;
    for (const float* v : *slot) kwh.push_back(v ? *v : FLT_MAX);
    MeterValues(*this, request->meters, kwh);
    return 0;
}

// The reading of a monitor point's kind 5 to 19 as its value text; empty
// for kinds that carry no reading.
std::string MonitorReading(const MonitorPointValue& v, int kind) {
    switch (kind) {
    case 5: return Decimal3(v.temp_alm_state);
    case 6: return Decimal3(v.def_alm_state);
    case 7: return Decimal3(v.dig_alm_state);
    case 8: return Decimal3(v.almhi_limit);
    case 9: return Decimal3(static_cast<float>(v.almhi_dur));
    case 10: return Decimal3(v.almlo_limit);
    case 11: return Decimal3(static_cast<float>(v.almlo_dur));
    case 12: return Decimal3(static_cast<float>(v.def_alm_cond));
    case 13: return Decimal3(static_cast<float>(v.def_alm_dur));
    case 14: return Decimal3(static_cast<float>(v.defrost_delay));
    case 15: return Decimal3(static_cast<float>(v.dig_alm_cond));
    case 16: return Decimal3(static_cast<float>(v.dig_alm_dur));
    case 17: return Decimal3(static_cast<float>(v.clean_delay));
    // Kinds 18 and 19 show the same flag in opposite senses: with inhibit set, 18 reads "1" and 19
    // reads "0".
    case 18: return v.inhibit != 0 ? "1" : "0";
    case 19: return v.inhibit != 0 ? "0" : "1";
    default: return std::string();
    }
}

LRESULT CZRCParDatColl::OnMonitorValues(WPARAM wParam, LPARAM lParam) {
    // Both the request and the slot belong to the link.
    auto* request = reinterpret_cast<const ulk::ReadMonitorDetail*>(wParam);
    auto* slot = reinterpret_cast<const MonitorSlot*>(lParam);
    if (!request || !slot || m_passMessagesStale) return 0;
    Set_Is_Vuvud_Data_On_Display(1);
    for (auto item = request->items.begin(); item != request->items.end() && !m_abort; ++item) {
        std::string text;
        if (slot->empty()) {
            // The unit gave nothing for this pass: the points show no value.
            text = "*****";
        } else {
            // The slot is keyed by node type, node, module and point, for example "1-4-0-12". A
            // point without an entry is passed over and nothing is sent for it, unlike the empty
            // slot above, which marks all points.
            const auto found = slot->find(Fmt("%d-%d-%d-%d", item->nodetype, item->node, item->mod, item->point));
            if (found == slot->end() || !found->second) continue;
            text = found->second->status == 14 ? std::string("*****") : MonitorReading(*found->second, item->kind);
            if (text.empty()) continue;
        }
        if (text.size() > 12) text.resize(12);
        // Several kinds can be read from one point, and without the offset they would all be sent
        // under the same address. The same offset goes on block type, block number and parameter
        // number.
        const int offset = ProcessOffsetForMonitorParameter(item->kind);
        SendTypedValue(*this, item->network, item->mod + offset, item->point + offset, item->node + offset, text);
    }
    Set_Is_Vuvud_Data_On_Display(0);
    return 0;
}

LRESULT CZRCParDatColl::OnPassDone(WPARAM, LPARAM) {
    if (m_pView && m_pView->m_hWnd) m_pView->RefreshView(false);
    return 0;
}

LRESULT CZRCParDatColl::OnThreadNudge(WPARAM, LPARAM) {
    // A nudge that arrives after StopThread finds no thread and leaves the -1 set there.
    if (m_pFrame && m_pThread) m_pFrame->m_nCollectBusy = m_pThread->m_busy;
    return 0;
}

LRESULT CZRCParDatColl::OnPassRead(WPARAM wParam, LPARAM) {
    if (m_pThread) m_pThread->WindowRead(static_cast<uint32_t>(wParam));
    return 0;
}

void CZRCParDatColl::DropQueuedPassMessages() {
    // Dispatched with the stale mark set: the handlers free what the window
    // owns and read nothing else.
    MSG msg;
    // Each message number is fetched by itself, so everything else in the queue stays where it is.
    // The caller has to set m_passMessagesStale first; otherwise the handlers would read requests
    // and slots that may no longer exist.
    for (UINT m : {WM_VUVUD_GENERIC_LIVE, WM_VUVUD_GENERIC_BUFFERED, WM_VUVUD_IO_LIVE, WM_VUVUD_IO_BUFFERED,
                   WM_VUVUD_METERS_LIVE, WM_VUVUD_METERS_BUFFERED, WM_VUVUD_MONITOR_LIVE, WM_VUVUD_MONITOR_BUFFERED})
        while (::PeekMessage(&msg, m_hWnd, m, m, PM_REMOVE)) ::DispatchMessage(&msg);
}

LRESULT CZRCParDatColl::OnAbort(WPARAM wParam, LPARAM) {
    // A nonzero value ends the value loops before their next point; zero lets them run again.
    m_abort = static_cast<int>(wParam);
    return 0;
}
