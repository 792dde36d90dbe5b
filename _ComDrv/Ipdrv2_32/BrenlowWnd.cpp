// The Brenlow window: the hand-shake with the field-bus dispatcher, its
// records in and the telegrams of line 0 out.
#include <cstring>

#include "FieldbusRequest.h"
#include "FunctionClass.h"
#include "Ipdrv2_32.h"
#include "ServiceMessage.h"

namespace ipdrv2 {

namespace {

// Names the work of one hand-shake step. BrenlowProc runs it after the new state has been stored.
enum Action : uint8_t { kNothing, kAnswer, kStart, kAnswerHandling, kRecordHandling };

// One cell of the table below: what to do, and the state to go on in. A find in state 0 is
// answered and the state stays 0. The first answer starts the lines and gives state 1, and the
// next answer gives state 2. Records are handled in state 2 only; in states 0 and 1 they change
// nothing.
struct Transition {
    Action action;
    uint8_t next;
};

// state x event (0 find, 1 answer, 2 record)
constexpr Transition kHandshake[3][3] = {
    {{kAnswer, 0}, {kStart, 1}, {kNothing, 0}},
    {{kNothing, 1}, {kNothing, 2}, {kNothing, 1}},
    {{kNothing, 2}, {kAnswerHandling, 2}, {kRecordHandling, 2}},
};

// The sender of the find becomes the dispatcher that later telegrams go to. The table allows this
// in state 0 only, so a find that comes after the start does not replace it.
void Answer(HWND from) {
    Driver& d = D();
    d.dispatcher = from;
    PostMsgLong(from, WM_SVC_ANSWER, WindowWord(d.brenlow), SvcHalves(1, SVC_LINEDRIVER));
    // The replies to these two searches come back as WM_SVC_ANSWER. The trace window's reply is
    // only noted, while the alarm receiver's also counts as an answer in the hand-shake.
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, WindowWord(d.brenlow), SvcHalves(0, SVC_COMMTRACE));
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, WindowWord(d.brenlow), SvcHalves(0, SVC_ALARMRECV));
}

void RecordHandling(WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    const GlobalStructHandle h = LOWORD(lParam);
    if (HIWORD(lParam) != FB_RECORD_GEN2) {
        // 517 on line 0: a new element to deliver
        DeliverNextToDispatcher();
        return;
    }
    HWND from = reinterpret_cast<HWND>(wParam);
    uint8_t r[kFieldbusGen2Size] = {};
    // A full driver hands the record back before the router sees it: with 255 elements queued,
    // byte 2 becomes 4 and the sender gets its own lParam again. The answer goes out even if the
    // record could not be read.
    if (d.queues.Total() >= kQueueLimit) {
        if (ZRGlobalGetStructC(h, r, sizeof r) == 0) {
            r[2] = 4;
            ZRGlobalUpdateStructC(h, r, sizeof r);
        }
        PostMessage(from, WM_SVC_ANSWER, WindowWord(d.brenlow), lParam);
        d.queues.Purge(GetTickCount());
        return;
    }
    if (ZRGlobalGetStructC(h, r, sizeof r) != 0 || !d.dispatcher || !IsWindow(d.dispatcher)) return;
    switch (d.router.AcceptRequest(r)) {
        // The stored record is not written back here, so the sender finds it as it was.
        case RequestOutcome::ReturnUnchanged:
            PostMessage(from, WM_SVC_ANSWER, WindowWord(d.brenlow), lParam);
            return;
        case RequestOutcome::QueuesFull:
            ZRGlobalUpdateStructC(h, r, sizeof r);
            PostMessage(from, WM_SVC_ANSWER, WindowWord(d.brenlow), lParam);
            d.queues.Purge(GetTickCount());
            return;
        // A refusal goes to the dispatcher's window, not to the sender's, and carries the record
        // as the router left it in r.
        case RequestOutcome::Refused:
            ZRGlobalUpdateStructC(h, r, sizeof r);
            PostMsgLong(d.dispatcher, WM_SVC_ANSWER, WindowWord(d.brenlow), SvcHalves(h, FB_RECORD_GEN2));
            return;
        case RequestOutcome::Accepted:
            PostMsgLong(d.dispatcher, WM_SVC_ANSWER, WindowWord(d.brenlow), SvcHalves(h, FB_RECORD_GEN2));
            break;
    }
    DeliverNextToDispatcher();
}

// The dispatcher is done with a request: it does not go out any more. The
// record's byte 2 tells the dispatcher how many copies were taken off, its
// bytes 15-18 how many went out to the unit (and may still be answered).
void Withdraw(WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    uint8_t r[kFieldbusGen2Size] = {};
    if (ZRGlobalGetStructC(LOWORD(lParam), r, sizeof r) == 0) {
        uint32_t sent = 0;
        // Outside state 2 the router is not asked, so both numbers are reported as 0.
        const int taken = d.state == 2 ? d.router.Withdraw(r, &sent) : 0;
        // The count has one byte: 300 copies taken off are reported as 255, not as the 44 a plain
        // cast would leave.
        r[2] = static_cast<uint8_t>(taken > 255 ? 255 : taken);
        std::memcpy(r + 15, &sent, 4);
        ZRGlobalUpdateStructC(LOWORD(lParam), r, sizeof r);
    }
    // Posted even when the record could not be read, so that the sender gets an answer in either
    // case.
    PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, WindowWord(d.brenlow), lParam);
}

void AnswerHandling(LPARAM lParam) {
    Driver& d = D();
    if (HIWORD(lParam) != FB_RECORD_GEN2) return;
    GlobalStructHandle h = LOWORD(lParam);
    // Only handles that DeliverNextToDispatcher entered are deleted, and each entry once. A record
    // the dispatcher made itself, or a second answer for the same handle, deletes nothing.
    if (d.delivered.erase(h)) ZRGlobalDeleteStructC(h);
    DeliverNextToDispatcher();
}

}  // namespace

void DeliverNextToDispatcher() {
    Driver& d = D();
    if (!d.dispatcher) return;
    uint8_t r[kFieldbusGen2Size];
    if (!d.router.NextForDispatcher(r)) return;
    GlobalStructHandle h = ZRGlobalAddStructC(r, sizeof r);
    if (!h) return;
    if (!PostMsgLong(d.dispatcher, WM_SVC_DATA, WindowWord(d.brenlow), SvcHalves(h, FB_RECORD_GEN2))) {
        ZRGlobalDeleteStructC(h);
        return;
    }
    // Entered only after the post succeeded. From here on AnswerHandling deletes the record.
    d.delivered.insert(h);
}

LRESULT CALLBACK BrenlowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Driver& d = D();
    // Stays -1 for messages that are no hand-shake event; the table must not be indexed with it.
    int event = -1;
    WORD hi = HIWORD(lParam);
    switch (msg) {
        case WM_SVC_FIND:
            if (hi == SVC_LINEDRIVER && LOWORD(lParam) == 1) event = 0;
            break;
        case WM_SVC_ANSWER:
            if (hi == SVC_COMMTRACE) {
                d.traceWindow = reinterpret_cast<HWND>(wParam);
                return 0;
            }
            if (hi == SVC_ALARMRECV) d.alarmReceiver = reinterpret_cast<HWND>(wParam);
            if (hi == SVC_LINEDRIVER || hi == SVC_ALARMRECV || hi == FB_RECORD_GEN2) event = 1;
            break;
        case WM_SVC_DATA:
            // Withdrawals bypass the table and are answered in every state.
            if (hi == comdrv::kWithdrawRecord) {
                Withdraw(wParam, lParam);
                return 0;
            }
            [[fallthrough]];
        case WM_LINE_QUEUE:
            if (hi == FB_RECORD_GEN2 || hi == LQ_NEW_ELEMENT) event = 2;
            break;
        case WM_LINE_EVENT:
        case WM_LINE_TIMER:
        case WM_LINE_COMMAND:
            if (LOWORD(lParam) == 30) DeliverNextToDispatcher();
            return 0;
        case WM_WININICHANGE:
            if (lParam) {
                char name[21] = {};
                // At most 20 characters are copied into 21 zeroed bytes, so the name is terminated
                // however long the text is.
                std::strncpy(name, reinterpret_cast<const char*>(lParam), 20);
                if (std::strcmp(name, "LOAD-ROUTER") == 0) PostMessage(hwnd, WM_CONFIG_CHANGED, 1, 0);
                if (std::strcmp(name, "COMM-INIT") == 0) PostMessage(hwnd, WM_CONFIG_CHANGED, 2, 0);
            }
            return 0;
        case WM_CONFIG_CHANGED:
            if (wParam == 1) LoadRouter();
            // Setup changed the lines: modem line 1 initialises again.
            if (wParam == 2 && !d.modems.empty() && d.modems[0]->window())
                PostMessage(d.modems[0]->window(), WM_LINE_COMMAND, 14, MAKELONG(8, 0));
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (event < 0) return 0;
    const Transition t = kHandshake[d.state][event];
    // Must be stored before the action runs. StartLines can show a message box, which goes on
    // dispatching messages to this procedure; a further answer arriving then finds state 1 and
    // does not start the lines again.
    d.state = t.next;
    switch (t.action) {
        case kNothing: break;
        case kAnswer: Answer(reinterpret_cast<HWND>(wParam)); break;
        case kStart:
            StartLines();
            PostMsgLong(d.dispatcher, WM_SVC_REQUEST3, WindowWord(d.brenlow), SvcHalves(1, SVC_LINEDRIVER));
            break;
        case kAnswerHandling: AnswerHandling(lParam); break;
        case kRecordHandling: RecordHandling(wParam, lParam); break;
    }
    return 0;
}

}  // namespace ipdrv2
