// The main window: the event mapper, the state table and its actions, and
// the messages the window handles outside the table.
#include <cstring>

#include "Alrecv32.h"
#include "GlobalStruct.h"
#include "PictureLibrary.h"
#include "SCAlarms.h"
#include "ServiceMessage.h"
#include "SmIntake.h"
#include "ZR32.h"

namespace {

struct Cell {
    // The state entered after the action has run, not before it.
    int16_t next;
    // A case number of the switch in Execute; 0 does nothing.
    int16_t action;
};

// Next state and action per state (0-5) and event (0-15).
constexpr Cell S(int16_t n, int16_t a) { return {n, a}; }
// Counted in calls of Tick, not in seconds.
constexpr unsigned kDispatcherSearchTicks = 10;
// Read as kTable[state][event]. Event 1 in state 1 gives S(3, 2): run action 2, then enter state
// 3. Event 2 means a different step in each state: S(4, 3) in state 3, S(5, 12) in state 4, and
// nothing in state 5. Row 0 leads only back to itself.
constexpr Cell kTable[6][16] = {
    // 0: not used
    {S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0),
     S(0, 0), S(0, 0), S(0, 0), S(0, 0)},
    // 1: started, waiting for the start signal
    {S(0, 0), S(3, 2), S(1, 0), S(1, 0), S(1, 0), S(1, 0), S(1, 0), S(1, 0), S(1, 0), S(1, 10), S(1, 11), S(1, 0),
     S(1, 0), S(1, 0), S(1, 0), S(1, 0)},
    // 2: not used
    {S(0, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0), S(2, 0),
     S(2, 0), S(2, 0), S(2, 0), S(2, 0)},
    // 3: looking for the field-bus dispatcher
    {S(0, 0), S(3, 0), S(4, 3), S(3, 0), S(3, 0), S(3, 0), S(3, 0), S(3, 0), S(3, 0), S(3, 10), S(3, 11), S(3, 0),
     S(3, 0), S(3, 0), S(3, 0), S(3, 0)},
    // 4: registering with the dispatcher
    {S(0, 0), S(4, 0), S(5, 12), S(4, 0), S(4, 0), S(4, 0), S(4, 0), S(4, 0), S(4, 0), S(4, 10), S(4, 11), S(4, 0),
     S(4, 0), S(4, 0), S(4, 0), S(4, 0)},
    // 5: running
    {S(0, 0), S(5, 0), S(5, 0), S(5, 4), S(5, 5), S(5, 6), S(5, 7), S(5, 8), S(5, 9), S(5, 10), S(5, 11), S(5, 13),
     S(5, 14), S(5, 15), S(5, 16), S(5, 0)},
};

// A request that is answered comes only from a live window of this session.
bool FromSessionWindow(WPARAM sender) { return sender && IsWindow(reinterpret_cast<HWND>(sender)); }

// WM_SVC_REQUEST3 fills a window slot and the other message empties it: 61 pairs with 63, 69 with
// 70, and 64 with 66. An unknown code returns before the answer, so the sender hears nothing. The
// answer goes to the sender itself, which is why it still works after the slot was cleared.
void Register(UINT msg, HWND sender, int code) {
    AlrecvState& a = Ar();
    const bool hide = a.settings.hidePopUp != 0;
    int refresh = 0;
    if (msg == WM_SVC_REQUEST3) {
        switch (code) {
        case 61: a.win61 = sender; break;
        case 69: a.win69 = sender; refresh = hide ? AR_REFRESH_ALARM : 0; break;
        case 64: a.win64 = sender; refresh = hide ? AR_REFRESH_SYSTEM : 0; break;
        default: return;
        }
    } else {
        switch (code) {
        case 63: a.win61 = nullptr; break;
        case 70: a.win69 = nullptr; refresh = hide ? AR_REFRESH_ALARM : 0; break;
        case 66: a.win64 = nullptr; refresh = hide ? AR_REFRESH_SYSTEM : 0; break;
        default: return;
        }
    }
    AlrecvPost(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(a.mainWindow), MAKELONG(0, code));
    // Posted, so the refresh runs after this registration is finished. AR_REFRESH_ALARM maps to
    // event 4 and action 5, where the 1 in the high word becomes the argument of
    // RefreshAlarmWindow.
    if (refresh) PostMessage(a.mainWindow, AR_INTERNAL, refresh, MAKELONG(0, 1));
}

// Reached only through action 15, which stands in row 5 alone, so none of this runs before the
// registration. The slower jobs hang on multiples of the tick count: tick 30 does the jobs of 5
// and 10, tick 600 does all of them.
void Tick() {
    AlrecvState& a = Ar();
    ++a.ticks;
    // Holds the number of beeps still to sound, one for each tick.
    if (a.beep > 0) {
        --a.beep;
        MessageBeep(0xFFFFFFFF);
    }
    DrawAttention();
    // A dispatcher that ended (killed, or ended and started again) leaves
    // the field-bus alarms without a receiver: the one that runs now is
    // looked for as at the start, until it answers. Not more often than
    // every ten ticks: each find that reaches a dispatcher still starting
    // begins its line-driver search and its five-second wait anew, so finds
    // five seconds apart could keep it from ever ending its start.
    if (a.dispatcher && !IsWindow(a.dispatcher)) {
        // While this is null the router window takes no new row from the routing buffer.
        a.dispatcher = nullptr;
        a.dispatcherLost = true;
        a.dispatcherSearchTicks = 0;
    }
    // The old value is tested before it is raised, so searches go out at counts 0, 10, 20 and so
    // on, the first in the very tick that noticed the loss.
    if (a.dispatcherLost && a.dispatcherSearchTicks++ % kDispatcherSearchTicks == 0)
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(a.mainWindow),
                    MAKELONG(AR_REG_DISPATCHER, SVC_FIELDBUS));
    if (!a.pending.empty()) AlrecvWorkPending();
    if (a.ticks % 10 == 0) CleanUp();
    if (a.ticks % 5 == 0) {
        // Passes the beat on to the two hidden windows: there WM_TIMER checks the answer guard and
        // takes the next due route, or tries another print run.
        PostMessage(a.routerWindow, WM_TIMER, 0, 0);
        PostMessage(a.printWindow, WM_TIMER, 0, 0);
    }
    if (a.ticks % 10 == 0) UpdateRouteIcon();
    if (a.ticks % 60 == 0) ReportRefusedPeersOfTheHour();
    if (a.ticks % 600 == 0) {
        DiskCheck();
        CheckExternalAck();
    }
}

// Everything is posted because the state is still 4 while this runs; a refresh handled now would
// meet S(4, 0) and be lost.
void ActionStart() {
    AlrecvState& a = Ar();
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, MAKELONG(0, 1));
    PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, MAKELONG(0, 0));
    PostMessage(a.routerWindow, AR_INTERNAL, reinterpret_cast<WPARAM>(a.routerWindow), MAKELONG(0, AR_ROUTE));
    PostMessage(a.printWindow, AR_INTERNAL, reinterpret_cast<WPARAM>(a.printWindow), MAKELONG(0, AR_PRINT));
}

// What came before the registration is taken once the machine runs, in the
// order it came.
void TakeEarlyMessages() {
    std::deque<EarlyMessage> early;
    // The list is emptied before the loop, so a message parked again meanwhile goes into a new
    // list and does not disturb the one being walked.
    early.swap(Ar().early);
    for (const EarlyMessage& m : early) {
        const int event = AlrecvMapEvent(m.msg, m.wParam, m.lParam);
        if (event > 0) AlrecvRunEvent(event, m.msg, m.wParam, m.lParam);
    }
}

// For most messages wParam is the sender's window, the low word of lParam a handle and the high
// word a code. Returns 1 only for an action number without a case.
int Execute(int action, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrecvState& a = Ar();
    const HWND sender = reinterpret_cast<HWND>(wParam);
    const uint16_t low = LOWORD(lParam), high = HIWORD(lParam);
    switch (action) {
    case 0: return 0;
    case 2:
        // The registration code in the low word tells the dispatcher that
        // this finder is its alarm receiver.
        SendMessage(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<WPARAM>(a.mainWindow),
                    MAKELONG(AR_REG_DISPATCHER, SVC_FIELDBUS));
        if (a.smPath) ZRSCAlarmUpLoadFromAlrecv(a.mainWindow);
        return 0;
    case 3:
        a.dispatcher = sender;
        // An answer with AR_REG_DISPATCHER maps to event 2 once more: in state 4 it starts the
        // run, in state 5, after a renewed search, the table ignores it.
        PostMessage(sender, WM_SVC_REQUEST3, reinterpret_cast<WPARAM>(a.mainWindow), MAKELONG(0, AR_REG_DISPATCHER));
        return 0;
    case 4:
        // The record is in the store whatever became of its sender since:
        // a driver may post its last alarm and end.
        AlarmIntake(low, sender);
        return 0;
    case 5: RefreshAlarmWindow(high); return 0;
    case 6: AcceptShownAlarm(); return 0;
    case 7: RefreshSystemWindow(high); return 0;
    case 8: AcceptShownSystemAlarm(); return 0;
    case 9:
        SystemEventIntake(low);  // as an alarm: a driver reports its failure and ends
        return 0;
    case 10: {
        // The code that was asked for goes back in the high word, so the asker can match the
        // answer to its question.
        const LPARAM answer = MAKELONG(FB_ACCEPTED, high);
        // The view codes are answered with SendMessage, which returns only after the asker has
        // handled the answer.
        if (high == SVC_ALARMRECV)
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(a.mainWindow), answer);
        else
            SendMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(a.mainWindow), answer);
        return 0;
    }
    case 11: PostMessage(sender, msg, reinterpret_cast<WPARAM>(a.mainWindow), lParam); return 0;
    case 12: ActionStart(); return 0;
    case 13:
    case 14: Register(msg, sender, high); return 0;
    case 15: Tick(); return 0;
    case 16:
        if (!FromSessionWindow(wParam)) return 0;
        if (high == AR_ACCEPT_ALARM)
            AcceptRequest(wParam, low);
        else
            AcceptSystemRequest(wParam, low);
        return 0;
    default: return 1;
    }
}

// The message hands over a record made with new, and it is deleted here whether or not it was
// taken in. AlarmIntake works on a handle, hence the copy in the global store. With smPath other
// than 1, or with address 0, the record is dropped.
void Handle1397(WPARAM wParam, LPARAM lParam) {
    auto* rec = reinterpret_cast<alrecv::AlarmRecord*>(lParam);
    if (!rec) return;
    if (Ar().smPath == 1 && rec->uVirAddr != 0) {
        if (GlobalStructHandle h = ZRGlobalAddStructC(rec, sizeof *rec)) {
            AlarmIntake(h, reinterpret_cast<HWND>(wParam));
            RefreshAlarmWindow(1);
        }
    }
    delete rec;
}

// Owns the copy in lParam, as Handle1397 does its record; QueueUnitAcknowledgement gets it by
// reference before the delete.
void Handle1405(LPARAM lParam) {
    auto* copy = reinterpret_cast<alrecv::AlarmCopy*>(lParam);
    if (!copy) return;
    QueueUnitAcknowledgement(*copy);
    delete copy;
}

void IniChange(LPARAM lParam) {
    AlrecvState& a = Ar();
    // The old value is kept across the reading, so that the windows are refreshed only when the
    // setting really changed.
    const int hide = a.settings.hidePopUp;
    AlrecvReadSettings();
    if (hide != a.settings.hidePopUp) {
        PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_ALARM, MAKELONG(0, 1));
        PostMessage(a.mainWindow, AR_INTERNAL, AR_REFRESH_SYSTEM, MAKELONG(0, 1));
    }
    // A notification without a section name changes no listener.
    if (!lParam) return;
    // Only the first 15 characters of the section name are kept.
    a.lastIniSection.assign(reinterpret_cast<const char*>(lParam), 0,
                            strnlen(reinterpret_cast<const char*>(lParam), 15));
    const std::string& s = a.lastIniSection;
    // The three prefixes are six letters long, so the number starts at offset 6: "Update7" uploads
    // and then calls DeleteOldPorts(7), "Delete12" only calls DeleteOldPorts(12).
    if (s.rfind("Update", 0) == 0) {
        ZRSCAlarmUpLoadFromAlrecv(a.mainWindow);
        DeleteOldPorts(std::atoi(s.c_str() + 6));
    } else if (s.rfind("Insert", 0) == 0) {
        ZRSCAlarmUpLoadFromAlrecv(a.mainWindow);
    } else if (s.rfind("Delete", 0) == 0) {
        DeleteOldPorts(std::atoi(s.c_str() + 6));
    }
}

}  // namespace

void AlrecvPost(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // PostMessage with a null window would put the message in the calling thread's own queue
    // instead of failing.
    if (window) PostMessage(window, msg, wParam, lParam);
}

// The receiver gets a handle to a copy in the low word, so the caller's data may go away at once.
// The length must fit in a WORD. If the post fails, the copy is deleted here and the caller's
// window variable is cleared through the reference, which makes later calls return at once.
void AlrecvSendCopy(HWND& window, const void* data, int length, int kind) {
    if (!window) return;
    const GlobalStructHandle h = ZRGlobalAddStructC(data, static_cast<WORD>(length));
    if (!h) return;
    if (!PostMessage(window, WM_SVC_DATA, reinterpret_cast<WPARAM>(Ar().mainWindow), MAKELONG(h, kind))) {
        ZRGlobalDeleteStructC(h);
        window = nullptr;
    }
}

// Not a pure lookup: AR_EXT_CONNECTED and WM_SVC_FIND act while being mapped, so a message should
// be mapped once. The parked messages that TakeEarlyMessages maps a second time are of events 3
// and 8, which have no such effect.
int AlrecvMapEvent(UINT msg, WPARAM wParam, LPARAM lParam) {
    const uint16_t low = LOWORD(lParam), high = HIWORD(lParam);
    switch (msg) {
    case AR_INTERNAL:
        switch (wParam) {
        case AR_START: return 1;
        case AR_REFRESH_ALARM: return 4;
        case AR_REFRESH_SYSTEM: return 6;
        case AR_EXT_CONNECTED: ExternalClientEvent(AR_EXT_CONNECTED); return 0;
        default: return 0;
        }
    // Answers to the search and to the registration share event 2; the state tells which one was
    // awaited.
    case WM_SVC_ANSWER: return high == SVC_FIELDBUS || high == AR_REG_DISPATCHER ? 2 : 0;
    case WM_SVC_DATA:
        if (high == ALARM_CODE_RECORD) return 3;
        if (high == SYSEVENT_CODE_RECORD) return 8;
        return 0;
    case WM_SVC_NOTIFY: return high == SYSEVENT_CODE_RECORD ? 8 : 0;
    case WM_USER:
        if (low == IDD_ALARM) return 5;
        if (low == IDD_SYSTEM_ALARM) return 7;
        return 0;
    case WM_SVC_FIND:
        if (high == SVC_ALARMRECV || high == SVC_ALARMRECV_VIEW || high == SVC_ALARMRECV_VIEW2) return 9;
        // The connection is announced by a posted message, so ExternalClientEvent runs after this
        // find has returned to its sender.
        if (ConnectExternalClient(reinterpret_cast<HWND>(wParam), lParam))
            PostMessage(Ar().mainWindow, AR_INTERNAL, AR_EXT_CONNECTED, 0);
        return 0;
    case WM_SVC_DDE_TERMINATE:
    case WM_SVC_END: return 10;
    case WM_SVC_REQUEST3: return 11;
    case WM_SVC_REQUEST4: return 12;
    case WM_TIMER: return 13;
    case WM_SVC_REQUEST: return high == AR_ACCEPT_ALARM || high == AR_ACCEPT_SYSTEM ? 14 : 0;
    default: return 0;
    }
}

int AlrecvRunEvent(int event, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrecvState& a = Ar();
    // Alarms and system events that come before the registration wait for it.
    if (a.state != 5 && (event == 3 || event == 8)) {
        a.early.push_back({msg, wParam, lParam});
        return 0;
    }
    // The dispatcher looked for again answers: the receiver registers with
    // it as at the start, and goes on running.
    if (a.state == 5 && a.dispatcherLost && event == 2 && HIWORD(lParam) == SVC_FIELDBUS && FromSessionWindow(wParam)) {
        // Cleared before registering, so a further answer to the same search falls through to the
        // table and is ignored.
        a.dispatcherLost = false;
        return Execute(3, msg, wParam, lParam);
    }
    // A state outside 0 to 5 uses row 0, and the mask keeps the column within the 16 events.
    const Cell& cell = kTable[a.state < 0 || a.state > 5 ? 0 : a.state][event & 15];
    const int rc = Execute(cell.action, msg, wParam, lParam);
    // Set after the action: a message that reaches the window while Execute is still running is
    // judged by the old state.
    a.state = cell.next;
    // Must follow the state change, or the check for state 5 above would park the same messages
    // again.
    if (cell.action == 12) TakeEarlyMessages();
    return rc;
}

LRESULT CALLBACK AlrecvMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (const int event = AlrecvMapEvent(msg, wParam, lParam); event > 0) {
        AlrecvRunEvent(event, msg, wParam, lParam);
        return 0;
    }
    AlrecvState& a = Ar();
    switch (msg) {
    case WM_CREATE: Ar().pictures = LoadPictureLibrary("ZRPICBANK.DLL"); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_PAINT: ValidatePaint(hwnd); return 0;
    case WM_ENDSESSION:
        // A zero wParam means that the session is not ending after all.
        if (!wParam) return 0;
        [[fallthrough]];
    case WM_CLOSE:
        // A close sent from another thread is posted back to this window, so the sender is
        // released at once and the closing runs outside its call.
        if (InSendMessage()) {
            PostMessage(hwnd, msg, wParam, lParam);
            return 0;
        }
        if (a.pictures) {
            FreeLibrary(a.pictures);
            a.pictures = nullptr;
        }
        AlrecvClose();
        return 0;
    // Returning 0 keeps the minimised window from being opened.
    case WM_QUERYOPEN: return 0;
    case WM_WININICHANGE: IniChange(lParam); return 0;
    case AR_COPY_REGISTER:
        switch (HIWORD(lParam)) {
        case 61: a.copy61 = reinterpret_cast<HWND>(wParam); break;
        case 69: a.copy69 = reinterpret_cast<HWND>(wParam); break;
        case 63: a.copy61 = nullptr; break;
        case 70: a.copy69 = nullptr; break;
        default: break;
        }
        return 0;
    case AR_SM_ALARM: Handle1397(wParam, lParam); return 0;
    case AR_SM_RELEASE:
        // From here on Handle1397 drops the records that still arrive.
        a.smPath = 0;
        UnInitialiseMapiComponents();
        FreeUnitLink();
        return 0;
    case AR_SM_UNIT_ACK: Handle1405(lParam); return 0;
    case AR_SM_ZRSC_ALARM:
        a.zrscWindow = hwnd;
        ZRSCAlarmIntake(reinterpret_cast<const void*>(lParam), static_cast<uint64_t>(wParam));
        // The buffer came with the message and is freed here, after the intake has finished with
        // it.
        FreeZR32Memory(reinterpret_cast<void*>(lParam));
        return 0;
    case WM_ZRSC_PEER_REFUSED: ReportRefusedPeer(static_cast<uint32_t>(lParam), static_cast<int>(wParam)); return 0;
    case WM_ZRSC_SPOOL_FAILED: ReportSpoolFailure(static_cast<int>(wParam)); return 0;
    case AR_RECOUNT:
        CountUnaccepted();
        RefreshAlarmWindow(1);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
