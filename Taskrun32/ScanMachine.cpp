// The scan window: a table-driven machine that connects to one due unit at
// a time, scans it, asks dial-up units to call back, releases it and keeps
// the books. Every waiting state has a limit of ticks; running out of it
// counts as a failure of the unit. A refused connect (the dispatcher is busy)
// ends the unit without bookkeeping: it is still due and is tried again.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "FieldbusRequest.h"
#include "ModelCheck.h"
#include "NETCNF.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "Taskrun32.h"
#include "ZR32.h"

namespace {

// Ticks a waiting state takes before its answer counts as lost (the
// thirteenth tick, as long as the callback wait).
constexpr int kWaitTicks = 12;

// Actions beyond those of the plain table: the waits of states 4, 5 and 6.
enum : uint8_t { kActReleaseWait = 32, kActScanWait = 33, kActCallbackWait = 34 };

unsigned Me() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(Tr().scanWindow)); }

void PostSelf(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { PostMessage(Tr().scanWindow, msg, wParam, lParam); }
void PostNext() { PostSelf(TR_SCAN_NEXT); }
void PostOwnAnswer(WORD code) {
    PostMsgLong(Tr().scanWindow, WM_SVC_ANSWER, Me(), SvcHalves(FB_ACCEPTED, code));
}

void ToDispatcher(UINT msg, GlobalStructHandle h, WORD code) {
    if (Tr().dispatcher) PostMsgLong(Tr().dispatcher, msg, Me(), SvcHalves(h, code));
}

void Forget(GlobalStructHandle& h) {
    if (h) ZRGlobalDeleteStructC(h);
    h = 0;
}

void SetIconText(const std::string& text) {
    if (Tr().scanIcon) SetWindowText(Tr().scanIcon, text.substr(0, 39).c_str());
}

std::string AddressText(const ScanUnit& u) {
    char t[64];
    if (u.kind == kKindGateway)
        std::snprintf(t, sizeof t, "%s %2s:%3s:%3s", TrText(303, 40).c_str(), u.domain, u.subnet, u.sysAdr);
    else
        std::snprintf(t, sizeof t, "%s %02u:%03u:%03u", TrText(303, 40).c_str(), u.address >> 26,
                      (u.address >> 18) & 0xFF, (u.address >> 10) & 0xFF);
    return t;
}

void StartTimer(unsigned seconds) {
    KillTimer(Tr().scanWindow, kScanTimer);
    SetTimer(Tr().scanWindow, kScanTimer, seconds * Tr().msPerSecond, nullptr);
}

// Releases the connection of the unit in work: a system manager holds none.
void Release() {
    TaskrunState& g = Tr();
    if (g.work.kind == kKindManager) {
        PostOwnAnswer(kCodeRelease);
        return;
    }
    if (!g.connectRequest) {
        const ScanConnectRequest c = ConnectRequestOf(g.work);
        g.connectRequest = ZRGlobalAddStructC(&c, sizeof c);
    }
    ToDispatcher(WM_SVC_REQUEST, g.connectRequest, kCodeRelease);
}

// ---- actions ----

void FindDispatcher(HWND w) {
    Tr().dispatcher = w;
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Me(), SvcHalves(0, SVC_ALARMRECV));
}

void StartScan() {
    TaskrunState& g = Tr();
    g.busyDelay = 0;
    const ScanSettings s = ReadScanSettings();
    if (g.listEdited || s.scanDisabled || SearchNextUnit(g.next) == 0) {
        PostNext();
        return;
    }
    g.work = g.next;
    if (g.work.kind == kKindManager) {
        if (IsIPAddressForSM463_C(g.work.ip.c_str())) {
            PostNext();  // a blocked model: the tick's table check removes its row
            return;
        }
        std::string ip = g.work.ip;
        ConnectZRSC(g.scanWindow, ip.data());
    } else {
        const ScanConnectRequest c = ConnectRequestOf(g.work);
        Forget(g.connectRequest);
        g.connectRequest = ZRGlobalAddStructC(&c, sizeof c);
        ToDispatcher(WM_SVC_REQUEST, g.connectRequest, kCodeConnect);
    }
    ShowNextUnit(g.work, false);
    g.unitInWork = g.work.address ? g.work.address : 0xFFFFFFFFu;
}

void EndOfUnit() {
    TaskrunState& g = Tr();
    RefreshScanList();
    g.connectTicks = 0;
    Forget(g.connectRequest);
    Forget(g.scanRequest);
    g.unitInWork = 0;
    if (SearchNextUnit(g.next) != 0) {
        StartTimer(static_cast<unsigned>(g.busyDelay) + 5);
    } else {
        SetIconText(TrText(303, 40));
        PostNext();
    }
}

void Connected() {
    TaskrunState& g = Tr();
    g.connectTicks = 0;
    ShowNextUnit(g.work, false);
    if (g.work.cbRetry) {
        PostOwnAnswer(kCodeCallbackGen1);  // the scan is skipped: the callback follows at once
        return;
    }
    SetIconText(AddressText(g.work));
    if (g.work.kind == kKindManager) {
        std::string ip = g.work.ip;
        checkConnection(g.scanWindow, ip.data());
        return;
    }
    uint8_t r[kFieldbusGen2Size];
    if (g.work.kind == kKindUnit) {
        BuildGen2Scan(g.work, r);
        g.scanRequest = ZRGlobalAddStructC(r, kFieldbusGen2Size);
        ToDispatcher(WM_SVC_REQUEST, g.scanRequest, kCodeGen2);
    } else {
        BuildGen1Scan(g.work, r);
        g.scanRequest = ZRGlobalAddStructC(r, kFieldbusGen1Size);
        ToDispatcher(WM_SVC_REQUEST, g.scanRequest, kCodeScanGen1);
    }
}

void ScanFailed() {
    TaskrunState& g = Tr();
    Forget(g.scanRequest);
    ScanFailure(g.work, false, 423);
    RefreshScanList();
    g.busyDelay = ReadScanSettings().busyDelay;
    Release();
}

void ScanSucceeded() {
    TaskrunState& g = Tr();
    if (g.work.kind == kKindManager) {
        ScanSuccess(g.work, false);
    } else if (g.scanRequest) {
        Forget(g.scanRequest);
        ScanSuccess(g.work, false);
    }
    RefreshScanList();
    ShowNextUnit(g.work, false);
    if (g.work.cbRetry == 0) {
        ScanUnit shown;
        SearchNextUnit(shown);
        g.next = shown;
    }
    PostNext();
}

// Whether a first-generation gateway can call back: a dial-up network, node
// 125 and a software version above 2.
bool GatewayCanCallBack(const ScanUnit& u) {
    if (u.Node() != 125 || !IsDialUpNetwork(u.Network())) return false;
    NETCNF gw{};
    char key[8] = {};
    std::snprintf(key, sizeof key, "%03d:%03d", u.Network(), u.Node());
    if (DbGetC("NETCNF", 0, key, sizeof key, &gw, sizeof gw, DbOpGetEqual, 0) != DbStatusOk) return false;
    // The type id's first eight characters, then the version ("5.02").
    char version[8] = {};
    std::memcpy(version, gw.szZRCId + 8, std::min(sizeof version - 1, sizeof gw.szZRCId - 8));
    return std::atoi(version) > 2;
}

void CallbackSetup() {
    TaskrunState& g = Tr();
    ScanUnit u;
    VNETCNF net{};
    ZRASCANNEXT row{};
    std::memcpy(row.szZRASysAdr, g.work.sysAdr, 8);
    std::memcpy(row.szDomainAdr, g.work.domain, 8);
    std::memcpy(row.szSubNetAdr, g.work.subnet, 8);
    UnitOfRow(row, u, &net);
    if (ReadScanSettings().useCallBack) {
        uint8_t r[kFieldbusGen2Size];
        if (g.work.kind == kKindUnit && net.ro_byCh >= 50 && net.ro_byCh <= 59) {
            BuildGen2Callback(g.work, net, g.scanWindow, r);
            g.scanRequest = ZRGlobalAddStructC(r, kFieldbusGen2Size);
            ToDispatcher(WM_SVC_REQUEST2, g.scanRequest, kCodeGen2);
        } else if (g.work.kind == kKindGateway && GatewayCanCallBack(g.work)) {
            BuildGen1Callback(g.work, g.scanWindow, r);
            g.scanRequest = ZRGlobalAddStructC(r, kFieldbusGen1Size);
            ToDispatcher(WM_SVC_REQUEST, g.scanRequest, kCodeCallbackGen1);
        } else {
            if (g.work.cbRetry) CallbackNotPossible(g.work);
            PostNext();
            return;
        }
        SetIconText(AddressText(g.work));
        ShowNextUnit(g.work, true);
        return;
    }
    if (g.work.cbRetry) CallbackNotPossible(g.work);
    PostNext();
}

void ReleaseAfterCallback() {
    TaskrunState& g = Tr();
    Forget(g.scanRequest);
    g.callbackTicks = 0;
    Release();
    RefreshScanList();
}

void CallbackWaitTick() {
    TaskrunState& g = Tr();
    if (++g.callbackTicks > kWaitTicks) {
        ScanFailure(g.work, true, 431);
        PostNext();
        RefreshScanList();
    }
}

// The address a notice names, read as the unit in work's kind says; the
// notice stays stored.
uint32_t NoticeAddress(GlobalStructHandle h) {
    const TaskrunState& g = Tr();
    if (g.work.kind == kKindUnit) {
        uint8_t n[8] = {};
        if (ZRGlobalGetStructC(h, n, sizeof n) != 0) return 0;
        uint32_t a;
        std::memcpy(&a, n + 2, 4);
        return a;
    }
    if (g.work.kind == kKindGateway) {
        uint8_t r[kFieldbusGen1Size] = {};
        if (ZRGlobalGetStructC(h, r, sizeof r) != 0) return 0;
        uint16_t a;
        std::memcpy(&a, r + 19, 2);
        return a;
    }
    return 0;
}

void CallbackReceived(WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    const GlobalStructHandle h = LOWORD(lParam);
    const uint32_t from = NoticeAddress(h);
    ZRGlobalDeleteStructC(h);
    if (from != 0 && from == g.unitInWork)
        ScanSuccess(g.work, true);
    else
        ScanFailure(g.work, true, 431);
    RefreshScanList();
    PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(g.scanWindow), lParam);
    if (g.work.kind == kKindUnit || !g.connectRequest) Release();
    StartTimer(15);
}

void ConnectWaitTick() {
    TaskrunState& g = Tr();
    if (++g.connectTicks <= 3) return;
    // No answer to the connect: a failure of the unit.
    ScanFailure(g.work, false, 423);
    g.busyDelay = ReadScanSettings().busyDelay;
    EndOfUnit();
}

// Runs an action; a state to take in place of the cell's, or -1.
int RunAction(int action, bool realTick, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (action) {
    case 1: FindDispatcher(reinterpret_cast<HWND>(wParam)); break;
    case 2: g.receiver = reinterpret_cast<HWND>(wParam); break;
    case 3: StartScan(); break;
    case 4: EndOfUnit(); break;
    case 5: Connected(); break;
    case 6: ScanFailed(); break;
    case 7: ScanSucceeded(); break;
    case 8: CallbackSetup(); break;
    case 9: ScanFailure(g.work, true, 430); ReleaseAfterCallback(); break;
    case 10: ReleaseAfterCallback(); break;
    case 11: Forget(g.connectRequest); break;
    case 12: if (realTick) CallbackWaitTick(); break;
    case 13: CallbackReceived(wParam, lParam); break;
    case 31: if (realTick) ConnectWaitTick(); break;
    case kActReleaseWait:
        if (realTick && ++g.waitTicks > kWaitTicks) EndOfUnit();
        break;
    case kActScanWait:
        if (realTick && ++g.waitTicks > kWaitTicks) {
            ScanFailed();
            return 4;
        }
        break;
    case kActCallbackWait:
        if (realTick && ++g.waitTicks > kWaitTicks) {
            ScanFailure(g.work, true, 430);
            ReleaseAfterCallback();
            return 4;
        }
        break;
    default: break;
    }
    return -1;
}

// The answer codes each state waits for; others are late answers to an
// earlier request and change nothing.
bool Expected(int state, WORD code) {
    switch (state) {
    case 0: return code == SVC_FIELDBUS;
    case 1: return code == SVC_ALARMRECV;
    case 3: return code == kCodeConnect;
    case 4: case 7: case 8: return code == kCodeRelease;
    case 5: return code == kCodeScanGen1 || code == kCodeGen2 || code == kCodeCallbackGen1;
    case 6: return code == kCodeCallbackGen1 || code == kCodeGen2;
    default: return false;
    }
}

bool IsAnswerCode(WORD code) {
    for (WORD c : {WORD(SVC_FIELDBUS), WORD(SVC_ALARMRECV), kCodeConnect, kCodeRelease, kCodeCallbackGen1,
                   kCodeScanGen1, kCodeGen2})
        if (c == code) return true;
    return false;
}

void RunEvent(int event, bool realTick, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    const int before = g.state;
    const ScanCell cell = kScanTable[before][event];
    g.state = cell.next;
    const int over = RunAction(cell.action, realTick, wParam, lParam);
    if (over >= 0) g.state = over;
    if (g.state != before) g.waitTicks = 0;
}

}  // namespace

// The state table (next state, action). Beside the plain table: the waits
// for a release, a scan and a callback set-up count their ticks (actions 32
// to 34).
const ScanCell kScanTable[9][5] = {
    /* 0 looking for the dispatcher */ {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    /* 1 looking for the receiver   */ {{1, 0}, {2, 2}, {1, 0}, {1, 0}, {1, 0}},
    /* 2 idle                       */ {{2, 0}, {2, 0}, {3, 3}, {3, 3}, {2, 0}},
    /* 3 connecting                 */ {{2, 4}, {5, 5}, {3, 31}, {2, 0}, {3, 0}},
    /* 4 releasing                  */ {{4, 4}, {4, 4}, {4, kActReleaseWait}, {3, 3}, {4, 0}},
    /* 5 scanning                   */ {{4, 6}, {5, 7}, {5, kActScanWait}, {6, 8}, {5, 0}},
    /* 6 setting up the callback    */ {{4, 9}, {7, 10}, {6, kActCallbackWait}, {4, 10}, {6, 0}},
    /* 7 waiting for the callback   */ {{7, 0}, {7, 11}, {7, 12}, {2, 0}, {8, 13}},
    /* 8 callback received          */ {{8, 0}, {8, 11}, {8, 0}, {4, 4}, {8, 0}},
};

HWND CreateScanWindow() {
    TaskrunState& g = Tr();
    g.state = 0;
    g.scanWindow = CreateHiddenWindow("ZRAS", "", WS_MINIMIZE | WS_CLIPCHILDREN, 1265);
    if (!g.scanWindow) return nullptr;
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, Me(), SvcHalves(0, SVC_FIELDBUS));
    return g.scanWindow;
}

LRESULT CALLBACK ZRA61ScanWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TaskrunState& g = Tr();
    switch (msg) {
    case WM_SVC_ANSWER: {
        const WORD code = HIWORD(lParam);
        if (!IsAnswerCode(code)) break;
        if (!Expected(g.state, code)) return 0;
        RunEvent(LOWORD(lParam) ? kEvAccepted : kEvRefused, false, wParam, lParam);
        return 0;
    }
    case TR_SCAN_TICK: RunEvent(kEvTick, true, wParam, lParam); return 0;
    case TR_SCAN_NEXT: RunEvent(kEvNext, false, wParam, lParam); return 0;
    case WM_TIMER:
        if (wParam == kScanTimer) {
            KillTimer(hwnd, kScanTimer);
            RunEvent(kEvNext, false, wParam, lParam);
        }
        return 0;
    case WM_SVC_NOTIFY: {
        if (g.state == 7 && g.unitInWork == 0) {
            RunEvent(kEvRefused, false, wParam, lParam);
            return 0;
        }
        const uint32_t a = g.unitInWork ? NoticeAddress(LOWORD(lParam)) : 0;
        RunEvent(a != 0 && a == g.unitInWork ? kEvNotice : kEvTick, false, wParam, lParam);
        return 0;
    }
    case WM_DESTROY: KillTimer(hwnd, kScanTimer); break;
    default: break;
    }
    return ServiceWindowDefault(hwnd, msg, wParam, lParam, g.scanWindow);
}
