// The plant overview of system-manager lists: one point per row handed to
// the core library's plant-list read, a worker that runs it about every ten
// seconds inside the shared traffic mutex, and the values it reports turned
// into the overview's value records.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GlobalStruct.h"
#include "LogCollection.h"
#include "ModelCheck.h"
#include "SCLiveData.h"
#include "SCPointWrites.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "Zrcb.h"

unsigned g_PlantListPauseMs = 9000;

namespace {

constexpr float kNoValue = 3.4028235e38f;

// A number as the three digits of a fixed text field, which holds no terminator.
void PutDigits(char (&field)[3], unsigned number) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", number % 1000);
    std::memcpy(field, digits, sizeof field);
}

struct Worker {
    std::vector<VuvudPointRecord> points;
    std::vector<VuvudPointRecord*> array;
    std::vector<int> rowOf;  // the overview row of each point
    PlantListCounts counts{};
    char host[42] = {};
    HWND overview = nullptr;
    std::thread thread;
    std::atomic<bool> run{false}, ended{true};
    std::atomic<int> passes{0};
    std::mutex lock;
    std::condition_variable wake;
} P;

bool AnyFlag() {
    return Get_PlantListCloseButtonPressed() || Get_PlantListDialogButtonPressed() || Get_PlantListServiceButtonPressed();
}

void WorkerLoop() {
    while (P.run && !AnyFlag()) {
        HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
        if (m) {
            DWORD got = WAIT_TIMEOUT;
            while (P.run && (got = WaitForSingleObject(m, 100)) == WAIT_TIMEOUT) {
            }
            if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
                if (P.run && !P.array.empty())
                    ZrscViewPlantList(P.overview, P.array.data(), P.host, static_cast<int>(P.array.size()), &P.counts);
                ++P.passes;
                ReleaseMutex(m);
            }
            CloseHandle(m);
        }
        std::unique_lock<std::mutex> l(P.lock);
        P.wake.wait_for(l, std::chrono::milliseconds(g_PlantListPauseMs), [] { return !P.run || AnyFlag(); });
    }
    P.run = false;
    P.ended = true;
}

// The order in which the core library reads the kinds: groups 1 to 7 of
// type-37 units, then the service points of type-36 units.
int KindOf(const ParamEntry& r) {
    if (r.unitType == 36) return 8;
    return r.iGrp >= 1 && r.iGrp <= 7 ? r.iGrp : -1;
}

bool ReadConnection(const ParamEntry& r, NETCNF* unit, VNETCNF* connection) {
    char adr[8];
    std::snprintf(adr, sizeof adr, "%03u:%03u", r.network, r.node);
    ZRCDES d{};
    if (LookupParamDescription(unit, &d, adr, static_cast<int16_t>(r.blockType), static_cast<int16_t>(r.blockNo), r.parNo,
                               r.iGrp) != 0)
        return false;
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where vn_u_vna_uVirAddr=%u", unit->uVirAddr);
    uint32_t key = unit->uVirAddr;
    return DbGetEx("VNETCNF", 0, &key, sizeof key, connection, sizeof *connection, DbOpGetLessOrEqual, 0, 0, &req) == 0 &&
           connection->vn_u_vna_uVirAddr == unit->uVirAddr;
}

void FillPoint(VuvudPointRecord& p, const ParamEntry& r, const NETCNF& unit, const ZRCDES& d) {
    p = VuvudPointRecord{};
    const int fReserved = r.trend >> 5;
    if (r.unitType == 36) {
        p.lWord[0] = unit.byMCBVersNo;
        p.lWord[1] = unit.wNetCnfCheckSum;
    } else if (r.iGrp == 5) {
        p.lWord[0] = ProcessMonitorPointNodeType(d.byReserved[1]);
        p.lWord[1] = d.byReserved[1];
        p.byMonKind = d.byReserved[1];
        std::memcpy(p.byReserved, &r.byReserved0, 2);
    } else if (r.iGrp == 7) {
        p.lWord[0] = fReserved;
    }
    p.lWord[2] = r.blockType;
    p.lWord[3] = r.blockNo;
    p.lWord[4] = r.parNo;
    p.lWord[5] = r.byParType;
    p.lWord[6] = std::atoi(std::string(unit.szSysAdr, 3).c_str());
    if (r.unitType != 36) p.byReserved[2] = static_cast<uint8_t>(r.iGrp);
}

int RowOfPoint(const VuvudPointRecord* p) {
    if (P.points.empty() || p < P.points.data() || p >= P.points.data() + P.points.size()) return -1;
    return P.rowOf[static_cast<size_t>(p - P.points.data())];
}

// A value of a point goes to the overview as its own row's value record.
void SendValue(HWND overview, const VuvudPointRecord& p, const char* format, bool asInt) {
    const int row = RowOfPoint(&p);
    if (row < 0 || row >= g_Ov.count) return;
    const ParamEntry& r = g_Ov.rows[static_cast<size_t>(row)];
    ParameterValueRecord v{};
    PutDigits(v.network, r.network);
    PutDigits(v.node, r.node);
    v.unitType = r.unitType;
    v.blockType = r.blockType;
    v.blockNo = r.blockNo;
    v.parNo = static_cast<uint16_t>(r.parNo);
    v.byParType = r.byParType;
    v.group = static_cast<uint8_t>(r.iGrp);
    v.digital = 2;
    if (p.flValue == kNoValue)
        std::snprintf(v.value.text, sizeof v.value.text, "*****");
    else if (asInt)
        std::snprintf(v.value.text, sizeof v.value.text, format, static_cast<int16_t>(p.flValue));
    else
        std::snprintf(v.value.text, sizeof v.value.text, format, static_cast<double>(p.flValue));
    const GlobalStructHandle h = ZRGlobalAddStructC(&v, sizeof v);
    if (!h) return;
    g_Ov.state = 2;
    SendMessage(overview, WM_SVC_DATA, 0, MAKELPARAM(h, kDataListValue));
}

bool g_errorShown = false;

}  // namespace

void StartPlantListWorkers(HWND overview) {
    if (!P.ended || P.thread.joinable()) return;  // one worker at a time
    P.points.clear();
    P.array.clear();
    P.rowOf.clear();
    P.counts = PlantListCounts{};
    std::memset(P.host, 0, sizeof P.host);
    NETCNF unit{};
    VNETCNF connection{};
    bool found = false;
    // The points in the order the core library reads the kinds.
    std::vector<int> order;
    for (int i = 0; i < g_Ov.count && i < 50; ++i)
        if (KindOf(g_Ov.rows[static_cast<size_t>(i)]) > 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        return KindOf(g_Ov.rows[static_cast<size_t>(a)]) < KindOf(g_Ov.rows[static_cast<size_t>(b)]);
    });
    P.points.reserve(order.size());
    for (int i : order) {
        const ParamEntry& r = g_Ov.rows[static_cast<size_t>(i)];
        NETCNF u{};
        VNETCNF c{};
        char adr[8];
        std::snprintf(adr, sizeof adr, "%03u:%03u", r.network, r.node);
        ZRCDES d{};
        if (LookupParamDescription(&u, &d, adr, static_cast<int16_t>(r.blockType), static_cast<int16_t>(r.blockNo), r.parNo,
                                   r.iGrp) != 0)
            continue;
        if (!found && ReadConnection(r, &u, &c)) {
            unit = u;
            connection = c;
            found = true;
        }
        VuvudPointRecord p;
        FillPoint(p, r, u, d);
        P.points.push_back(p);
        P.rowOf.push_back(i);
        int32_t* slot[] = {nullptr, &P.counts.inputs, &P.counts.relays, &P.counts.sensors, &P.counts.outputs,
                           &P.counts.monitors, &P.counts.meters, &P.counts.alarmRelays, &P.counts.service};
        ++*slot[KindOf(r)];
    }
    if (!found || P.points.empty() || IsTheUnitSM463(connection)) {
        P.points.clear();
        P.rowOf.clear();
        return;
    }
    for (VuvudPointRecord& p : P.points) P.array.push_back(&p);
    std::memcpy(P.host, connection.ro_szNo, std::min(sizeof P.host - 1, sizeof connection.ro_szNo));
    P.overview = overview;
    P.passes = 0;
    P.ended = false;
    P.run = true;
    P.thread = std::thread(WorkerLoop);
}

// Asks the worker to stop and waits for it while this thread keeps serving
// the messages the core library sends it; the worker is never ended from
// outside, so it cannot leave the shared mutex held.
void StopPlantListWorkers() {
    // The core library's Close at the end of a cycle can arrive while this waits.
    static bool stopping = false;
    if (stopping) return;
    stopping = true;
    if (P.thread.joinable()) {
        {
            std::lock_guard<std::mutex> l(P.lock);
            P.run = false;
        }
        P.wake.notify_all();
        while (!P.ended) {
            PumpMessages();
            Sleep(10);
        }
        P.thread.join();
    }
    P.points.clear();
    P.array.clear();
    P.rowOf.clear();
    P.overview = nullptr;
    stopping = false;
}

bool PlantListWorkersRunning() { return P.thread.joinable() && !P.ended; }
int PlantListPasses() { return P.passes; }

bool PlantListMessage(HWND overview, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ZRSC_SERVICE_VALUES: {
        if (AnyFlag()) return true;
        auto** array = reinterpret_cast<VuvudPointRecord**>(wParam);
        if (!array || P.array.empty()) return true;
        for (int i = 0; i < P.counts.service; ++i) {
            const VuvudPointRecord* p = array[i];
            if (!p || p->lStatus == 1) continue;
            const int row = RowOfPoint(p);
            if (row < 0) continue;
            SendValue(overview, *p, g_Ov.rows[static_cast<size_t>(row)].byParType == 250 ? "%8.1f" : "%8d",
                      g_Ov.rows[static_cast<size_t>(row)].byParType != 250);
        }
        return true;
    }
    case WM_ZRSC_IO_VALUE:
    case WM_ZRSC_METER_VALUE: {
        if (Get_PlantListCloseButtonPressed()) return true;
        const auto* p = reinterpret_cast<const VuvudPointRecord*>(wParam);
        if (p && RowOfPoint(p) >= 0) SendValue(overview, *p, "%8.1f", false);
        return true;
    }
    case WM_ZRSC_MONITOR_VALUE: {
        if (Get_PlantListCloseButtonPressed()) return true;
        auto** array = reinterpret_cast<VuvudPointRecord**>(wParam);
        if (!array || P.array.empty()) return true;
        for (int i = 0; i < P.counts.monitors; ++i) {
            VuvudPointRecord* p = array[i];
            const int row = p ? RowOfPoint(p) : -1;
            if (row < 0) continue;
            if (p->lWord[0] != 16) p->lWord[1] = 0;
            const bool shortInt = g_Ov.rows[static_cast<size_t>(row)].byParType == 249;
            SendValue(overview, *p, shortInt ? "%8d" : "%8.1f", shortInt);
        }
        return true;
    }
    case WM_ZRSC_SERVICE_ERROR:
        if (lParam != 902 && lParam != static_cast<LPARAM>(kServiceNoAnswer)) return true;
        if (lParam == static_cast<LPARAM>(kServiceNoAnswer) && g_errorShown) return true;
        g_errorShown = lParam == static_cast<LPARAM>(kServiceNoAnswer);
        MessageBox(nullptr, "Communication Error", "Connection Status", MB_OK);
        g_errorShown = false;
        PostMessage(overview, WM_COMMAND, IDCANCEL, 0);
        return true;
    case 1511:
        return true;
    default: return false;
    }
}
