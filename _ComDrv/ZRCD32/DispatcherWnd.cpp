// The hidden window of the dispatcher: messages become events, and a fixed
// state table turns each event into an action.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "SCLink.h"
#include "ZR32.h"
#include "ZRCD32.h"
#include "ZRTexts.h"

namespace zrcd {

Dispatcher& D() {
    static Dispatcher d;
    return d;
}

namespace {
TickSource g_ticks = nullptr;
}  // namespace

// Also on WM_QUERYENDSESSION; a second call finds everything released.
void ShutDownDispatcher() {
    static bool done = false;
    if (done) return;
    done = true;
    D().queue.Free();
    UnregisterApplication("ZRCD32");
    DbCloseAllC();
    HandleCriticalSectionsForAlarms(0);
}

void SetTickSource(TickSource source) { g_ticks = source; }
DWORD Now() { return g_ticks ? g_ticks() : GetTickCount(); }

void AnswerClient(WPARAM client, WORD low, WORD code) {
    PostMsgLong(reinterpret_cast<HWND>(client), WM_SVC_ANSWER,
                static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)), SvcHalves(low, code));
}

int MapMessageToEvent(UINT msg, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    switch (msg) {
    case WM_SVC_FIND:
    case WM_SVC_FIND2: return code == SVC_FIELDBUS ? 1 : 0;
    case WM_SVC_NOTIFY: return code == 70 ? 2 : 0;
    case WM_SVC_ANSWER:
    case WM_SVC_DDE_ACK: return 3;
    case WM_SVC_REQUEST3: return 4;
    case WM_TIMER: return wParam == kTimerHandshake ? 4 : (wParam == kTimerScan ? 9 : 0);
    case WM_SVC_REQUEST4: return code == kCodeCyclicStop || code == kCodeCyclicPacedStop ? 5 : 0;
    case WM_SVC_DATA: return code == FB_RECORD_GEN1 || code == FB_RECORD_GEN2 ? 6 : 0;
    case WM_SVC_REQUEST: return 7;
    case WM_SVC_REQUEST2: return 8;
    case WM_DISPATCH_STEP: return 10;
    case WM_SVC_END:
    case WM_SVC_DDE_TERMINATE: return 11;
    }
    return 0;
}

namespace {

UINT g_message = 0;  // the message the state table runs for

// ---- the actions ----
// Each returns true when the state must stay as it is (only the end of the
// hand-shake does, while line drivers are still to register).
using Action = bool (*)(HWND, WPARAM, LPARAM);

bool LookForLineDrivers(HWND hwnd, WPARAM, LPARAM) {
    const WPARAM me = reinterpret_cast<WPARAM>(hwnd);
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_LINEDRIVER));
    SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(1, SVC_LINEDRIVER));
    D().pendingAnswers = static_cast<uint8_t>(D().pendingAnswers + 2);
    SetTimer(hwnd, kTimerHandshake, 5000, nullptr);
    return false;
}

// A finder before the dispatcher runs. The receiver's own find (marked by
// its registration code) makes it the alarm receiver; a plain finder does so
// only while no marked receiver is known. Every other finder waits for its
// answer until the dispatcher runs.
void TakeFinder(WPARAM wParam, LPARAM lParam) {
    Dispatcher& d = D();
    const HWND finder = reinterpret_cast<HWND>(wParam);
    const bool marked = LOWORD(lParam) == kCodeAlarmReceiverReady;
    auto wait = [&](HWND w) {
        if (w && std::find(d.waitingFinders.begin(), d.waitingFinders.end(), w) == d.waitingFinders.end())
            d.waitingFinders.push_back(w);
    };
    if (d.receiverMarked && !marked) {
        if (finder != d.alarmReceiver) wait(finder);
        return;
    }
    if (d.alarmReceiver && d.alarmReceiver != finder) wait(d.alarmReceiver);
    d.waitingFinders.erase(std::remove(d.waitingFinders.begin(), d.waitingFinders.end(), finder), d.waitingFinders.end());
    d.alarmReceiver = finder;
    d.receiverMarked = marked;
}

// The finders that waited get their answer once the dispatcher runs.
void AnswerWaitingFinders() {
    std::vector<HWND> waiting;
    waiting.swap(D().waitingFinders);
    for (HWND w : waiting)
        if (w != D().alarmReceiver) AnswerClient(reinterpret_cast<WPARAM>(w), FB_ACCEPTED, SVC_FIELDBUS);
}

bool RememberAlarmReceiver(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    TakeFinder(wParam, lParam);
    return LookForLineDrivers(hwnd, wParam, lParam);
}

// A finder while the line drivers are set up: no new search.
bool RememberFinder(HWND, WPARAM wParam, LPARAM lParam) {
    TakeFinder(wParam, lParam);
    return false;
}

bool StoreLineDriver(HWND, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) == SVC_LINEDRIVER && LOWORD(lParam) <= 1) D().lineDrivers[LOWORD(lParam)] = reinterpret_cast<HWND>(wParam);
    return false;
}

// The line drivers register; the last one (or the time-out) ends the hand-shake.
bool EndHandshake(HWND hwnd, WPARAM, LPARAM lParam) {
    Dispatcher& d = D();
    if (g_message == WM_SVC_REQUEST3 && HIWORD(lParam) == SVC_LINEDRIVER) {
        const WORD low = LOWORD(lParam);
        if (low <= 1 && d.lineDrivers[low])
            PostMsgLong(d.lineDrivers[low], WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                        SvcHalves(FB_ACCEPTED, SVC_LINEDRIVER));
        d.setupAnswers = 0;
        if (d.pendingAnswers > 0) --d.pendingAnswers;
        if (d.pendingAnswers > 0) return true;
    } else {
        d.pendingAnswers = 0;
    }
    KillTimer(hwnd, kTimerHandshake);
    if (GetPrivateProfileInt("ZRCDrv", "MLNKInterface", 0, TeskIniFile()) != 0) {
        ReadMlnkAddress();
        if (d.alarmReceiver) AnswerClient(reinterpret_cast<WPARAM>(d.alarmReceiver), FB_ACCEPTED, SVC_FIELDBUS);
    } else if (!SetupPcPort(true) && d.alarmReceiver) {
        // No line driver takes the set-up records (an installation without a
        // field-bus line): the dispatcher is ready for the receiver at once.
        AnswerClient(reinterpret_cast<WPARAM>(d.alarmReceiver), FB_ACCEPTED, SVC_FIELDBUS);
    }
    return false;
}

bool PortSetupAnswer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HandlePortSetupAnswer(hwnd, wParam, lParam);
    return false;
}

bool AlarmReceiverReady(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) != kCodeAlarmReceiverReady) {
        AnswerWaitingFinders();
        return false;
    }
    // Whoever registers as the receiver gets the alarms and system events.
    D().alarmReceiver = reinterpret_cast<HWND>(wParam);
    AnswerWaitingFinders();
    SetTimer(hwnd, kTimerScan, 1000, nullptr);
    AnswerClient(wParam, FB_ACCEPTED, kCodeAlarmReceiverReady);
    PostMessage(hwnd, WM_ZRCD_LAUNCH_LOG1, reinterpret_cast<WPARAM>(hwnd), 0);
    PostMessage(hwnd, WM_ZRCD_LAUNCH_LOG2, reinterpret_cast<WPARAM>(hwnd), 0);
    return false;
}

bool LineDriverRecord(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HandleLineDriverRecord(hwnd, wParam, lParam);
    return false;
}

bool CyclicRegistration(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code == kCodeCyclic || code == kCodeCyclicPaced) {
        RegisterCyclicReading(hwnd, wParam, lParam);
    } else if (code == kCodeAlarmReceiverReady) {
        // An alarm receiver started again while the dispatcher runs: the
        // alarms and system events go to it from now on.
        D().alarmReceiver = reinterpret_cast<HWND>(wParam);
        AnswerClient(wParam, FB_ACCEPTED, code);
    } else {
        AnswerClient(wParam, 0, code);
    }
    return false;
}

bool CyclicStop(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    CancelCyclicReading(hwnd, wParam, lParam);
    return false;
}

bool Request(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (D().queue.Count() < kRefuseAt)
        HandleRequest(hwnd, wParam, lParam);
    else
        AnswerClient(wParam, 0, HIWORD(lParam));
    return false;
}

bool Request2(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (D().queue.Count() < kRefuseAt)
        HandleRequest2(hwnd, wParam, lParam);
    else
        AnswerClient(wParam, 0, HIWORD(lParam));
    return false;
}

bool OneSecondTick(HWND, WPARAM, LPARAM) {
    ScanTimeouts();
    return false;
}

bool PortSetupRecord(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    AcknowledgeDuringPortSetup(hwnd, wParam, lParam);
    return false;
}

bool Step(HWND hwnd, WPARAM, LPARAM lParam) {
    DispatchStep(hwnd, lParam);
    return false;
}

bool LineDriverAnswer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HandleLineDriverAnswer(hwnd, wParam, lParam);
    return false;
}

bool AnswerFind(HWND, WPARAM wParam, LPARAM) {
    AnswerClient(wParam, FB_ACCEPTED, SVC_FIELDBUS);
    return false;
}

// The end of a conversation goes back to the sender as it came.
bool EchoEnd(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    PostMessage(reinterpret_cast<HWND>(wParam), g_message, reinterpret_cast<WPARAM>(hwnd), lParam);
    return false;
}

const Action kActions[19] = {
    nullptr,              // 0 none
    RememberAlarmReceiver,  // 1
    LookForLineDrivers,   // 2
    StoreLineDriver,      // 3
    EndHandshake,         // 4
    PortSetupAnswer,      // 5
    AlarmReceiverReady,   // 6
    LineDriverRecord,     // 7
    CyclicRegistration,   // 8
    CyclicStop,           // 9
    Request,              // 10
    Request2,             // 11
    OneSecondTick,        // 12
    PortSetupRecord,      // 13
    Step,                 // 14
    LineDriverAnswer,     // 15
    AnswerFind,           // 16
    EchoEnd,              // 17
    RememberFinder,       // 18
};

struct Cell {
    uint16_t next;
    uint16_t action;
};

// States x events (event 0 is never produced).
const Cell kStateTable[3][12] = {
    // Starting
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    // PortSetup
    {{1, 0}, {1, 18}, {1, 0}, {1, 5}, {2, 6}, {1, 0}, {1, 13}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
    // Running
    {{2, 0}, {2, 16}, {2, 0}, {2, 15}, {2, 8}, {2, 9}, {2, 7}, {2, 10}, {2, 11}, {2, 12}, {2, 14}, {2, 17}},
};

}  // namespace

void RunStateTable(HWND hwnd, int event, WPARAM wParam, LPARAM lParam) {
    Dispatcher& d = D();
    if (event < 1 || event > 11 || d.state < 0 || d.state > 2) return;
    d.lastEvent = static_cast<int16_t>(event);
    const Cell& cell = kStateTable[d.state][event];
    const bool stay = cell.action && kActions[cell.action](hwnd, wParam, lParam);
    if (!stay) d.state = static_cast<int16_t>(cell.next);
}

LRESULT CALLBACK ZRCDWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (int event = MapMessageToEvent(msg, wParam, lParam)) {
        g_message = msg;
        RunStateTable(hwnd, event, wParam, lParam);
        return 0;
    }
    switch (msg) {
    case WM_DESTROY:
        KillTimer(hwnd, kTimerScan);
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_QUERYOPEN: return 0;
    case WM_WININICHANGE:
        ReadMlnkAddress();
        ReadTimingSettings(false);
        return 0;
    case WM_QUERYENDSESSION:
        ShutDownDispatcher();
        return 0;
    case WM_ZRCD_LAUNCH_LOG1:
    case WM_ZRCD_LAUNCH_LOG2:
        if (reinterpret_cast<HWND>(wParam) == hwnd && GetPrivateProfileInt("ZRLog", "ZRLogLaunch", 0, TeskIniFile()) != 0)
            LaunchLogCollector(msg == WM_ZRCD_LAUNCH_LOG1 ? 0 : 1);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The connection window: shown minimised while a unit is connected; it
// cannot be closed by the user.
LRESULT CALLBACK MODEMWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    static bool boxAllowed = true;
    if (wParam == SC_CLOSE) {
        if (boxAllowed) {
            boxAllowed = false;
            char format[256] = {}, name[64] = {}, caption[64] = {}, text[400];
            ZRGetStringTxtTaskName("ZRCD", IDS_CANNOT_CLOSE, format, sizeof format);
            ZRGetStringTxtTaskName("ZRCD", IDS_ZRC_DRIVER, name, sizeof name);
            ZRGetStringTxtTaskName("ZRCD", IDS_INFORMATION, caption, sizeof caption);
            std::snprintf(text, sizeof text, format, name);
            MessageBox(hwnd, text, caption, MB_OK | MB_ICONINFORMATION);
            boxAllowed = true;
        }
        return 0;
    }
    switch (msg) {
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_QUERYOPEN: return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        ForgetConnectionWindow(hwnd);
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace zrcd
