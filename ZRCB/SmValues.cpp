// Units behind system managers: the worker that reads their values every ten
// seconds through the core library's readers, inside the named mutex the
// system-manager programs share; the values handed to the parameter view as
// the dispatcher's value records; the four writers; the active alarms of a
// type-36 unit.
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
#include "SCAlarms.h"
#include "SCPointWrites.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "Zrcb.h"

unsigned g_SmPauseMs = 9000;

namespace {

constexpr float kNoValue = 3.4028235e38f;

struct Worker {
    HWND view = nullptr;
    std::vector<VuvudPointRecord> points;
    std::vector<VuvudPointRecord*> array;
    char host[42] = {};
    short group = 0;
    int reader = -1;
    std::thread thread;
    std::atomic<bool> run{false}, ended{true}, inRead{false};
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<int> passes{0};
};
Worker W;

// The reader of a unit type and group, -1 for none.
int ReaderOf(int unitType, int group) {
    if (unitType == 36) return 0;
    if (group == 6) return 1;
    if (group == 5) return 2;
    if (group >= 1 && group <= 4) return 3;
    if (group == 7) return 4;
    return -1;
}

void FillPoint(VuvudPointRecord& p, const ParamEntry& row, const VNETCNF& unit, int reader, int network) {
    p = VuvudPointRecord{};
    const int reserved = row.trend >> 5;
    if (reader == 1) return;  // meters: the reader fills its own
    p.lWord[2] = row.blockType;
    p.lWord[3] = row.blockNo;
    p.lWord[4] = row.parNo;
    p.lWord[5] = row.byParType;
    p.lWord[6] = network;
    switch (reader) {
    case 0:
        p.lWord[0] = unit.byMCBVersNo;
        p.lWord[1] = unit.wNetCnfCheckSum;
        break;
    case 2: {
        p.lWord[0] = reserved == 2 ? 2 : 0;
        p.lWord[1] = reserved;
        p.lWord[6] = row.byReserved0;
        auto* bytes = reinterpret_cast<uint8_t*>(&p);
        bytes[77] = row.byReserved1;
        const int16_t r0 = row.byReserved0;
        std::memcpy(bytes + 82, &r0, 2);
        break;
    }
    case 4: p.lWord[0] = reserved; break;
    default: break;
    }
}

bool ReadUnitRow(VNETCNF* unit) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where vn_u_vna_uVirAddr=%u", g_Unit.uVirAddr);
    uint32_t key = g_Unit.uVirAddr;
    return DbGetEx("VNETCNF", 0, &key, sizeof key, unit, sizeof *unit, DbOpGetLessOrEqual, 0, 0, &req) == 0 &&
           unit->vn_u_vna_uVirAddr == g_Unit.uVirAddr;
}

// The field may stand at an odd address inside a packed record: read it bytewise.
void Narrow(const char16_t* wide, size_t width, char* out, size_t size) {
    size_t n = 0;
    char16_t c;
    for (size_t i = 0; i < width && (std::memcpy(&c, wide + i, sizeof c), c) && n + 1 < size; ++i)
        out[n++] = c < 0x100 ? static_cast<char>(c) : '?';
    out[n] = 0;
}

void ReadOnce() {
    short reported = 0;
    const int n = static_cast<int>(W.array.size());
    switch (W.reader) {
    case 0: ZrscService(W.view, W.array.data(), W.host, n); break;
    case 1: ZRSCReadMeters(W.view, W.array.data(), W.host, n, &reported); break;
    case 2: ZRSCReadMonitors(W.view, W.array.data(), W.host, n, &reported); break;
    case 3: ZRSCReadIOs(W.view, W.array.data(), W.host, n, W.group, &reported); break;
    case 4: ZRSCReadAlarmRelays(W.view, W.array.data(), W.host, n, &reported); break;
    default: break;
    }
}

// One read per cycle inside the shared mutex; the wait for the mutex and the
// pause between reads end early when a stop is asked for.
void WorkerLoop() {
    while (W.run) {
        HANDLE m = CreateMutex(nullptr, FALSE, SC_UNIT_TRAFFIC_MUTEX);
        if (m) {
            DWORD got = WAIT_TIMEOUT;
            while (W.run && (got = WaitForSingleObject(m, 100)) == WAIT_TIMEOUT) {
            }
            if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
                if (W.run) {
                    W.inRead = true;
                    ReadOnce();
                    W.inRead = false;
                    ++W.passes;
                }
                ReleaseMutex(m);
            }
            CloseHandle(m);
        }
        std::unique_lock<std::mutex> l(W.lock);
        W.wake.wait_for(l, std::chrono::milliseconds(g_SmPauseMs),
                        [] { return !W.run; });
    }
    W.ended = true;
}

void SendValue(HWND view, int index, const char* format) {
    const VuvudPointRecord& p = W.points[static_cast<size_t>(index)];
    const ParamEntry& row = g_View.table[index];
    ParameterValueRecord v{};
    v.blockType = row.blockType;
    v.blockNo = row.blockNo;
    v.parNo = static_cast<uint16_t>(row.parNo);
    v.byParType = row.byParType;
    v.digital = 2;
    if (p.flValue == kNoValue)
        std::snprintf(v.value.text, sizeof v.value.text, "*****");
    else if (format[1] == '8' && format[2] == 'd')
        std::snprintf(v.value.text, sizeof v.value.text, format, static_cast<int>(p.flValue));
    else
        std::snprintf(v.value.text, sizeof v.value.text, format, static_cast<double>(p.flValue));
    const GlobalStructHandle h = ZRGlobalAddStructC(&v, sizeof v);
    if (h) SendMessage(view, WM_SVC_DATA, 0, MAKELPARAM(h, kDataListValue));
}

// The row of a point the worker owns, -1 for a pointer that is not one.
int RowOfPoint(WPARAM wParam) {
    auto* p = reinterpret_cast<VuvudPointRecord*>(wParam);
    if (W.points.empty() || p < W.points.data() || p >= W.points.data() + W.points.size()) return -1;
    const int i = static_cast<int>(p - W.points.data());
    return i < g_View.rows ? i : -1;
}

bool g_errorShown = false;

}  // namespace

bool IsSystemManagerUnit() { return g_Unit.iUSType == 36 || g_Unit.iUSType == 37; }

int SmReaderOf(int unitType, int group) { return ReaderOf(unitType, group); }

bool StartValueWorker(HWND view) {
    if (!W.ended || W.thread.joinable()) return false;  // one worker at a time
    const int reader = ReaderOf(g_Unit.iUSType, g_View.group);
    if (reader < 0) return false;
    VNETCNF unit{};
    if (!ReadUnitRow(&unit) || IsTheUnitSM463(unit)) return false;
    const int network = std::atoi(std::string(g_Unit.szSysAdr, 3).c_str());
    W.points.assign(static_cast<size_t>(g_View.rows), VuvudPointRecord{});
    W.array.clear();
    for (int i = 0; i < g_View.rows; ++i) {
        FillPoint(W.points[static_cast<size_t>(i)], g_View.table[i], unit, reader, network);
        W.array.push_back(&W.points[static_cast<size_t>(i)]);
    }
    std::memset(W.host, 0, sizeof W.host);
    std::memcpy(W.host, unit.ro_szNo, sizeof unit.ro_szNo);
    W.view = view;
    W.group = static_cast<short>(g_View.group);
    W.reader = reader;
    W.passes = 0;
    W.ended = false;
    W.run = true;
    W.thread = std::thread(WorkerLoop);
    return true;
}

// Asks the worker to stop and waits for it while this thread keeps serving
// its messages; the worker is never ended from outside, so it cannot leave the
// shared mutex or the library's lock held. A read under way ends by itself.
void StopValueWorker() {
    if (W.thread.joinable()) {
        {
            std::lock_guard<std::mutex> l(W.lock);
            W.run = false;
        }
        W.wake.notify_all();
        while (!W.ended) {
            PumpMessages();
            Sleep(10);
        }
        W.thread.join();
    }
    W.points.clear();
    W.array.clear();
    W.view = nullptr;
}

bool ValueWorkerRunning() { return W.thread.joinable() && !W.ended; }
bool ValueWorkerInRead() { return W.inRead; }
int ValueWorkerPasses() { return W.passes; }

// The readers' messages to the view; true when the message was one of them.
bool SmViewMessage(HWND view, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ZRSC_SERVICE_VALUES:
        if (reinterpret_cast<VuvudPointRecord**>(wParam) != W.array.data() || W.array.empty()) return true;
        for (int i = 0; i < g_View.rows && i < static_cast<int>(W.points.size()); ++i)
            SendValue(view, i, g_View.table[i].byParType == 250 ? "%8.1f" : "%8d");
        return true;
    case WM_ZRSC_IO_VALUE:
    case WM_ZRSC_METER_VALUE:
    case WM_ZRSC_MONITOR_VALUE: {
        const int i = RowOfPoint(wParam);
        if (i < 0) return true;
        const char* f = msg == WM_ZRSC_IO_VALUE      ? "%8.1f"
                        : msg == WM_ZRSC_METER_VALUE ? "%9.2f"
                        : g_View.table[i].byParType == 249 ? "%8d"
                                                           : "%8.1f";
        SendValue(view, i, f);
        return true;
    }
    case 1511:
        // A buffer of the readers, which this program does not keep.
        return true;
    case WM_ZRSC_SERVICE_ERROR:
        if (lParam == static_cast<LPARAM>(kServiceCountConflict)) {
            const std::string text = ZrcbText(519) + "\n\n" + ZrcbText(5010);
            MessageBox(view, text.c_str(), ZrcbText(53).c_str(), MB_OK | MB_TOPMOST | MB_TASKMODAL);
        } else if (lParam == static_cast<LPARAM>(kServiceNoAnswer)) {
            StopValueWorker();
            KillTimer(view, 1);
            if (!g_errorShown) {
                g_errorShown = true;
                ShowTextMessageCaption(view, 201, 53, MB_OK | MB_TOPMOST);
                g_errorShown = false;
            }
            g_View.state = 2;
            GroupViewEvent(view, 1, 0, 0);
        } else if (lParam == 901) {
            g_View.state = 3;
            GroupViewEvent(view, 6, 0, 0);
        } else if (lParam == 902) {
            ShowTextMessageCaption(view, 201, 53, MB_OK);
            g_View.state = 2;
            GroupViewEvent(view, 1, 0, 0);
        }
        return true;
    }
    return false;
}

// The address and access texts of the unit's connection row.
struct UnitAccess {
    char host[42] = {}, account[40] = {}, password[40] = {};
};
bool ReadUnitAccess(VNETCNF* unit, UnitAccess* a) {
    if (!ReadUnitRow(unit)) return false;
    std::memcpy(a->host, unit->ro_szNo, sizeof unit->ro_szNo);
    Narrow(unit->ro_sid_szDestName, 33, a->account, sizeof a->account);
    Narrow(unit->ro_szRNN, 33, a->password, sizeof a->password);
    return true;
}

// The write of one parameter of a system-manager unit; the answer arrives
// as WM_SVC_ANSWER 2011. False when nothing could be asked.
bool SendSystemManagerWrite(HWND dialog, const ZRCDES& row, uint32_t raw) {
    VNETCNF unit{};
    UnitAccess a;
    if (!ReadUnitAccess(&unit, &a)) return false;
    const char *host = a.host, *account = a.account, *password = a.password;
    const int software = unit.VersionInfo;
    const int auth = static_cast<int>(unit.ro_sid_u_uPW);
    float value = 0;
    switch (row.byParType) {
    case 0: value = 0; break;
    case 250:
    case 253: std::memcpy(&value, &raw, 4); break;
    case 246: value = static_cast<float>(static_cast<int32_t>(raw)); break;
    case 249: value = static_cast<float>(static_cast<int16_t>(raw)); break;
    default: value = static_cast<float>(raw); break;
    }
    if (g_Unit.iUSType == 36) {
        char userText[sizeof row.szParDefText + 1] = {};
        std::memcpy(userText, row.szParDefText, sizeof row.szParDefText);
        ZRSCChangeSetupPoints(dialog, unit.byMCBVersNo, unit.wNetCnfCheckSum, row.iBlockType, row.iBlockNo, value,
                              row.iParNo, row.byParType, userText, 0, 0, 0, 0, 0, 0, host, account, auth,
                              software, password);
    } else if (row.iGrp == 5 && row.byReserved[1] == 19) {
        ZRSCSetInhibit(dialog, row.fReserved, row.iParNo - 7000, row.iBlockType - 7000, row.iBlockNo - 7000,
                       static_cast<int32_t>(value), host, nullptr, account, auth, software, password);
    } else if (row.iGrp == 5) {
        ZRSCSetMonitorPoint(dialog, row.fReserved == 5 ? 2 : 0, 0, 0, 0, 0, 0, host, account, auth, &row, &value,
                            software, password);
    } else {
        ZRSCChangeRelayPoints(dialog, 1, row.iParNo, row.iBlockType, row.iBlockNo,
                              static_cast<float>(static_cast<int>(value)), 0, 0, 0, 0, 0, 0, 0, 0, 0, host, account,
                              auth, software, password);
    }
    return true;
}

// Acknowledges one active alarm of a type-36 unit with the access of its
// connection row; true when the unit took it.
bool AcknowledgeActiveAlarm(int ref) {
    VNETCNF unit{};
    UnitAccess a;
    if (!ReadUnitAccess(&unit, &a)) return false;
    const char *host = a.host, *account = a.account, *password = a.password;
    // The password text where the row has one, else the authorisation number.
    const uint8_t kind = password[0] ? 2 : 1;
    return SendAlarmsAcptAcknowledge(1, &ref, host, account, static_cast<uint16_t>(unit.ro_sid_u_uPW), kind,
                                     password) == 0;
}

// The active alarms of a type-36 unit, as rows "id,text,state"; -1 when
// they could not be asked for.
int ReadActiveAlarms(HWND view, std::vector<std::string>* rows) {
    rows->clear();
    VNETCNF unit{};
    if (!ReadUnitRow(&unit) || IsTheUnitSM463(unit)) return -1;
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string desId = zrsql::EscapeText(std::string(g_Unit.szDesId, strnlen(g_Unit.szDesId, 14)));
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  "where szDesId = '%s' AND iUstype =  %d  AND iGrp = 0 ORDER BY szDesId ASC ", desId.c_str(),
                  g_Unit.iUSType);
    char key[16] = {};
    std::memcpy(key, g_Unit.szDesId, 14);
    ZRCDES head{};
    if (DbGetEx("ZRCDES", 0, key, sizeof key, &head, sizeof head, DbOpGetGreaterOrEqual, 0, 0, &req) != 0) return -1;
    char host[42] = {};
    std::memcpy(host, unit.ro_szNo, sizeof unit.ro_szNo);
    constexpr int kRows = 512;
    std::vector<char> buffer(static_cast<size_t>(kRows) * ZRSC_ACTIVE_ROW, 0);
    const int n = GetActiveAlarms(view, host, 16, head.iBlockType, head.iBlockNo, head.iParNo, 0, buffer.data(), kRows);
    for (int i = 0; i < n && i < kRows; ++i) {
        const char* r = buffer.data() + static_cast<size_t>(i) * ZRSC_ACTIVE_ROW;
        rows->emplace_back(r, strnlen(r, ZRSC_ACTIVE_ROW));
    }
    return static_cast<int>(rows->size());
}

// One line per alarm: the text, 1, the id and the state; the progress bar
// advances by one per line.
void ListActiveAlarms(HWND view, const std::vector<std::string>& rows) {
    HWND list = GetDlgItem(view, IDC_LIST2);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& r : rows) {
        const size_t a = r.find(','), b = r.rfind(',');
        if (a == std::string::npos || b == a) continue;
        const std::string id = r.substr(0, a), text = r.substr(a + 1, b - a - 1);
        char line[96];
        std::snprintf(line, sizeof line, "%-30.30s %9u    ,%s,%d", text.c_str(), 1u, id.c_str(),
                      std::atoi(r.c_str() + b + 1));
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendDlgItemMessage(view, IDC_PROGRESS, PBM_DELTAPOS, 1, 0);
    }
}
