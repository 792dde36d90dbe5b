// Modem lines: the serial port and its reader, the AT command writer, the
// connection logic with its four modem machines, and the line window.
#include "ModemLine.h"

#include <cstdio>
#include <cstring>

#include "Ipdrv2_32.h"
#include "ServiceMessage.h"

namespace ipdrv2 {

namespace {

// Answer of a modem machine to an event that means nothing in its substate. Logic compares the
// answer with 4 (go to hang-up) and 15 (done), so this value, like 0 and -2, leaves the line where
// it is.
constexpr uint16_t kIgnored = 0xFFFD;

// Timer ids of a modem line (the low byte is the sub-code of its event).
constexpr UINT_PTR kTFirstCommand = 257, kTResponse = 7, kTReinit = 8, kTDialAgain = 9, kTLookAtQueue = 31,
                   kTConnect = 2, kTUsable = 5, kTIdle = 10, kTDropDtr = 14, kTReopen = 268;

bool In(uint16_t v, uint16_t lo, uint16_t hi) { return v >= lo && v <= hi; }

}  // namespace

ModemLine::ModemLine(FrameQueues& q, Router& r, int index, const ModemConfig& c)
    : LineBase(q, r, kFirstModemLine + index, false, c.baud), index_(index), config_(c) {
    idleTimeout_ = config_.lifetime;
    blockSeconds_ = config_.blockSeconds;
}

// A reader still in WaitEvent must be woken before the join: run_ goes false first, then the event
// mask is cleared, which ends the pending wait. Destroying a std::thread that is still joinable
// would terminate the program.
ModemLine::~ModemLine() {
    run_ = false;
    port_.SetEventMask(0);
    if (reader_.joinable()) reader_.join();
}

void ModemLine::Create(HWND window) {
    window_ = window;
    windowState_ = 0;
    ResetLink();
}

bool ModemLine::Start() {
    lineState_ = 0;
    // Event 11 in state 0 makes InitMachine open the port. Run gives no result back, so success is
    // read from the port itself; a configured port of 0 also ends in false here.
    Run(11, 0);
    if (!port_.IsOpen()) return false;
    char text[24];
    std::snprintf(text, sizeof text, "ZR2.MDM ch.%d", index_ + 1);
    AddIcon(text, "Com", config_.port, std::to_string(config_.baud), 105, 106);
    return true;
}

void ModemLine::Shutdown() {
    shutdown_ = true;
    StopAllTimers();
    // StopAllTimers leaves timers 257 and 268 running, so both are stopped by name; otherwise the
    // reopen timer could fire into a line that is being taken down.
    StopTimer(kTFirstCommand);
    StopTimer(kTReopen);
    if (port_.IsOpen()) ClosePort(true);
    RemoveIcon();
    ResetLink();
    queues_.EmptyLine(line_);
}

// Returns true while a call is still being ended, so the caller has to let timers and messages run
// on. States 0 and 1 have no call. Once hang-up is through, lineState_ is 0, and shutdown_ keeps
// Logic from initializing the modem again.
bool ModemLine::HangUpForShutdown() {
    shutdown_ = true;
    if (lineState_ <= 1) return false;
    if (lineState_ != 4) Run(4, 0);
    return lineState_ > 1;
}

// ---- serial port ----

int ModemLine::OpenPort() {
    if (!port_.IsOpen()) {
        char name[16];
        std::snprintf(name, sizeof name, "\\\\.\\COM%d", config_.port);
        if (!port_.Open(name)) return -1;
    }
    zrplat::SerialSettings s;
    s.baud = config_.baud;
    s.eventChar = kEtb;
    if (!port_.Configure(s)) {
        port_.Close();
        return -1;
    }
    // An earlier reader must have ended before reader_ is assigned, since assigning over a
    // joinable std::thread terminates the program. The new generation number then marks whatever
    // that reader queued as stale.
    run_ = false;
    port_.SetEventMask(0);
    if (reader_.joinable()) reader_.join();
    ++generation_;
    inbox_.Clear();
    carrier_ = false;
    text_.clear();
    // run_ has to be true before the thread starts, or ReaderLoop would leave at its first test.
    run_ = true;
    port_.SetEventMask(zrplat::kEvRxChar | zrplat::kEvRxFlag | zrplat::kEvRlsd);
    reader_ = std::thread(&ModemLine::ReaderLoop, this, generation_);
    port_.Purge();
    port_.SetDtr(true);
    port_.SetRts(true);
    return 0;
}

// With release false the handle stays open and only DTR drops, the usual sign for a modem to hang
// up; OpenPort raises it again. The reader is joined before the generation moves on, so nothing of
// the old call is queued after the inbox is cleared.
void ModemLine::ClosePort(bool release) {
    port_.Purge();
    port_.SetDtr(false);
    run_ = false;
    port_.SetEventMask(0);
    if (reader_.joinable()) reader_.join();
    ++generation_;
    inbox_.Clear();
    carrier_ = false;
    if (release) port_.Close();
}

// Runs on the reader thread and hands everything to the window's thread through inbox_, so the
// line's state is not touched here. The generation comes in as an argument: each chunk carries the
// number of the port opening it was read under, whatever generation_ has become since.
void ModemLine::ReaderLoop(unsigned generation) {
    uint8_t buf[1024];
    while (run_) {
        uint32_t ev = port_.WaitEvent();
        if (!ev) break;
        // Kind 1 is a modem status, kind 0 received bytes. When one wake-up brings both, the
        // status is queued first, so a lost carrier is handled before the bytes read with it.
        if (ev & zrplat::kEvRlsd) inbox_.Put(window_, {generation, 1, port_.ModemStatus(), {}});
        if (ev & (zrplat::kEvRxChar | zrplat::kEvRxFlag)) {
            long n = port_.Read(buf, sizeof buf, 0);
            if (n > 0) inbox_.Put(window_, {generation, 0, 0, std::vector<uint8_t>(buf, buf + n)});
        }
    }
}

void ModemLine::TraceAt(const std::string& text) {
    suppressTrace_ = false;
    const std::string t = AtTraceText(text);
    if (!t.empty()) TraceText(t);
}

void ModemLine::WritePort(const std::string& text) {
    if (config_.traceAt && lineState_ < 5) {
        // The flag holds back the trace of one command only: the write that finds it set clears
        // it, and the next one is traced again.
        if (suppressTrace_) suppressTrace_ = false;
        else TraceAt(text);
    }
    port_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 500);
}

void ModemLine::SendNextCommand() {
    std::string send;
    // With no command left, event 15 tells the running machine that its sequence is through:
    // InitMachine then finishes, DialMachine dials. It is posted, not run directly, because this
    // method is called from inside Logic, which still works on event_ and sub_.
    if (!NextAtCommand(command_, send)) {
        PostMessage(window_, WM_LINE_EVENT, 15, 0);
        return;
    }
    WritePort(send);
}

void ModemLine::WriteFrame(const uint8_t* bytes, size_t count) {
    // Frames go out in state 5 only; in any other state the modem would take the bytes as command
    // text, so they are dropped.
    if (lineState_ == 5) port_.Write(bytes, count, 500);
}

// Returning false means the element has been freed here and its handle must not be used again.
// Phase 5 is set before event 4 is posted: GiveReason would answer the unit's waiting requests
// with 103 for event 4 in phase 4, but stays silent in phase 5.
bool ModemLine::AfterSend(uintptr_t element) {
    uint8_t* d = queues_.Data(static_cast<Element>(element));
    if (!d || d[el::kFunction] != 3) return true;
    // A telegram that closes the connection.
    phase_ = 5;
    idleTimeout_ = config_.lifetime;
    queues_.Free(static_cast<Element>(element));
    PostMessage(window_, WM_LINE_EVENT, 4, 0);
    return false;
}

void ModemLine::ClosingTelegram(uint8_t) {
    if (phase_ != 1) PostMessage(window_, WM_LINE_EVENT, 4, 0);
}

// ---- connection logic ----

void ModemLine::Run(uint16_t event, uint16_t sub, const uint8_t* data, size_t count) {
    event_ = event;
    sub_ = sub;
    Logic(data, count);
}

// A continue hands the same event to the new state at once; a return waits for the next event.
// Example: event 4 while dialling makes DialMachine return 4, state 4 follows, and HangUpMachine
// sees the same event 4 and starts its 250 ms timer, all in one call.
void ModemLine::Logic(const uint8_t* data, size_t count) {
    for (;;) {
        switch (lineState_) {
            case 0: {
                answered_ = false;
                if (event_ == 0) return;
                int r = InitMachine();
                if (r == 4) {
                    lineState_ = 4;
                    subState_ = 0;
                    continue;
                }
                if (r == 15) {
                    lineState_ = 1;
                    continue;
                }
                return;
            }
            case 1:
                ClearTraceTimes();
                // Sub-code 8 is the kTReinit timer. The posted event 8 reaches InitMachine, which
                // returns 4 while attempts_ is below 2, so the line passes through hang-up and
                // opens the port afresh.
                if (sub_ == 8) {
                    PostMessage(window_, WM_LINE_EVENT, 8, 0);
                    lineState_ = 0;
                    continue;
                }
                if (sub_ == 9) {
                    phase_ = 1;
                    PostMessage(window_, WM_LINE_DIAL, 0, 0);
                }
                if (event_ == 2 || event_ == 3) {
                    lineState_ = 3;
                    subState_ = 0;
                    continue;
                }
                if (event_ == 13) {
                    lineState_ = 2;
                    subState_ = 0;
                    continue;
                }
                return;
            case 2: {
                MarkCallStart();
                int r = DialMachine();
                if (r == 4) {
                    lineState_ = 4;
                    subState_ = 0;
                    continue;
                }
                if (r == 15) {
                    UnblacklistNumber(number_);
                    lineState_ = 5;
                }
                return;
            }
            case 3: {
                // Tells HangUpMachine that this was an incoming call, which clears the count of
                // failed calls instead of adding to it.
                answered_ = true;
                MarkCallStart();
                int r = AnswerMachine();
                if (r == 4) {
                    lineState_ = 4;
                    subState_ = 0;
                    continue;
                }
                if (r == 15) lineState_ = 5;
                return;
            }
            case 4:
                if (HangUpMachine() == 15) {
                    // The call is over: the line window waits for the next one.
                    lineState_ = 0;
                    windowState_ = 0;
                    // On shutdown the line stays in state 0 with its port left closed down;
                    // otherwise event 11 begins the next initialization in this same pass.
                    if (shutdown_) return;
                    event_ = 11;
                    sub_ = 0;
                    continue;
                }
                return;
            case 5:
                if (ConnectedStep(event_, data, count)) {
                    lineState_ = 4;
                    subState_ = 0;
                    continue;
                }
                return;
            default: return;
        }
    }
}

// Event 11 opens the port, each event 1 or timer sends the next command, and event 15 ends the
// sequence. An error or five seconds of silence returns 4, so the retry goes through hang-up and a
// fresh event 11. Starting with attempts_ at 0, the first and second failure retry and the third
// calls FailureStep.
int ModemLine::InitMachine() {
    switch (event_) {
        case 11:
            idleTimeout_ = config_.lifetime;
            phase_ = 0;
            // Two failed calls end the dialling. After the first, failedCalls_ is 1 and event 15
            // below sets phase 6 and dials again in 10 seconds. After the second it is 2,
            // GiveReason has answered the waiting requests, and the reset here lets the line go
            // idle.
            if (failedCalls_ >= 2) failedCalls_ = 0;
            if (config_.port == 0) return -2;
            if (OpenPort() < 0) {
                ReportEvent(100, "MODEM");
                return -2;
            }
            TraceState();
            ResetLink();
            suppressTrace_ = false;
            command_ = config_.init + "\r";
            StartTimer(kTFirstCommand, 500);
            // If initialization fails for good, this timer keeps running in state 1 and brings the
            // next try after two minutes. A successful initialization replaces it by one of 30
            // minutes.
            StartTimer(kTReinit, 120000);
            return 0;
        case 1:
        case 14:
            if (sub_ == kTResponse) {
                if (attempts_ < 2) {
                    ++attempts_;
                    return 4;
                }
                FailureStep();
                return 0;
            }
            StartTimer(kTResponse, 5000);
            SendNextCommand();
            return 0;
        case 5:
        case 8:
            StopTimer(kTResponse);
            if (attempts_ < 2) {
                ++attempts_;
                return 4;
            }
            FailureStep();
            return 0;
        case 15:
            StopTimer(kTResponse);
            StartTimer(kTReinit, 1800000);
            if (failedCalls_) {
                StartTimer(kTDialAgain, 10000);
                phase_ = 6;
            } else {
                number_.clear();
                routerInit_.clear();
                phase_ = 1;
                current_ = 0;
                if (queues_.Count(line_)) StartTimer(kTLookAtQueue, 1000);
            }
            reported110_ = false;
            attempts_ = 0;
            return 15;
        case 12:
            // Event 12 comes from FailureStep. The failure is reported once until an
            // initialization succeeds, although the line is tried again periodically. Returning 15
            // moves the line to state 1 even though the modem did not answer.
            if (!reported110_) {
                char what[24];
                std::snprintf(what, sizeof what, "ZR2.MDM ch.%d", index_ + 1);
                ReportEvent(110, what);
                reported110_ = true;
            }
            phase_ = 1;
            return 15;
        default: return kIgnored;
    }
}

void ModemLine::FailureStep() {
    // The modem cannot be used: the requests waiting for the line are
    // answered now, not sent with some later call.
    router_.AnswerLine(line_, 5);
    current_ = 0;
    PostMessage(window_, WM_LINE_EVENT, 12, 0);
    // Leaves the next initialization one retry instead of two.
    attempts_ = 1;
}

void ModemLine::Dial() {
    StopTimer(kTResponse);
    StopTimer(kTReinit);
    StopTimer(kTDialAgain);
    WritePort(config_.dialCommand + number_ + "\r");
    // connectTimeout is in seconds, the timer in milliseconds: 60 gives 60000.
    StartTimer(kTConnect, config_.connectTimeout * 1000u);
}

int ModemLine::TimerStep() {
    if (sub_ == kTConnect) {
        // The first timeout posts 8, which GiveReason passes over until failedCalls_ exceeds 1, so
        // the call can be repeated. With a failed call already counted it posts 5, which in phase
        // 2 blocks the unit and answers its requests at once.
        PostMessage(window_, WM_LINE_EVENT, failedCalls_ != 0 ? 5 : 8, 0);
        return 0;
    }
    if (sub_ == kTUsable) {
        phase_ = 4;
        // The count is cleared only when the connection has stood for the 500 ms of kTUsable; a
        // call lost before that leaves it as it was.
        failedCalls_ = 0;
        ResetLink();
        PostMessage(window_, WM_SVC_ANSWER, 0, MAKELONG(line_, LQ_DATA_RECEIVED));
        StartTimer(kTIdle, 30000);
        return 15;
    }
    return 0;
}

// Substate 0 sends the router's own init commands, 1 waits for the connection, 2 waits out
// kTUsable. In substate 0 the response timer does not fail the call: after five seconds without an
// answer the next command is sent.
int ModemLine::DialMachine() {
    switch (subState_) {
        case 0:
            if (event_ == 13) {
                phase_ = 2;
                command_ = routerInit_ + "\r";
                SendNextCommand();
                StartTimer(kTResponse, 5000);
                return 0;
            }
            if (event_ == 1 || event_ == 14) {
                StartTimer(kTResponse, 5000);
                SendNextCommand();
                return 0;
            }
            // An error in the router's init commands is reported, once until they go through, but
            // the number is dialled all the same.
            if (event_ == 5 || event_ == 15) {
                if (event_ == 15) reported111_ = false;
                else if (!reported111_) {
                    ReportEvent(111, "MODEM");
                    reported111_ = true;
                }
                Dial();
                subState_ = 1;
                return 0;
            }
            if (event_ == 4) return 4;
            return kIgnored;
        case 1:
            if (event_ == 2) {
                phase_ = 3;
                StopTimer(kTConnect);
                StartTimer(kTUsable, 500);
                // From phase 3 on Text no longer splits the input into lines. Bytes that arrive
                // before kTUsable fires reach this machine as event 0 and are ignored, since the
                // line is not yet in state 5.
                suppressTrace_ = true;
                subState_ = 2;
                return 0;
            }
            if (In(event_, 4, 10)) {
                subState_ = 0;
                return 4;
            }
            if (event_ == 14) {
                subState_ = 2;
                return TimerStep();
            }
            return kIgnored;
        case 2:
            if (In(event_, 4, 8)) {
                subState_ = 0;
                return 4;
            }
            if (event_ == 14) {
                subState_ = 0;
                return TimerStep();
            }
            return kIgnored;
        default: return kIgnored;
    }
}

// Event 3 opens the wait for the connection and restarts the connect timer each time it comes;
// event 2 completes the call, even without an event 3 before it. While waiting, any timer event
// ends the attempt.
int ModemLine::AnswerMachine() {
    if (event_ == 3) {
        phase_ = 2;
        StopTimer(kTReinit);
        StartTimer(kTConnect, config_.connectTimeout * 1000u);
        subState_ = 1;
        return 0;
    }
    if (event_ == 2) {
        suppressTrace_ = true;
        phase_ = 4;
        StopTimer(kTConnect);
        ResetLink();
        // An answered call that never carries a frame still ends.
        StartTimer(kTIdle, 30000);
        subState_ = 0;
        return 15;
    }
    if (subState_ == 0 && event_ == 5) return 4;
    if (subState_ == 1 && (event_ == 4 || event_ == 5 || event_ == 14)) {
        subState_ = 0;
        return 4;
    }
    return kIgnored;
}

// Ends a call in two timed steps: 250 ms after the event the port is closed with DTR off, and 2000
// ms later the call counts as over. Both waits arrive here as events 5 or 14 and are told apart by
// sub_, where kTReopen (268) shows as 12.
int ModemLine::HangUpMachine() {
    if (subState_ == 0) {
        if (!(In(event_, 4, 12) || event_ == 14 || event_ == 15)) return kIgnored;
        StopAllTimers();  // 257 and 268 stay
        // The order matters: GiveReason tests failedCalls_ > 1, so this call must be counted
        // first, and it chooses by phase_, so phase 5 may be set only afterwards.
        if (answered_) failedCalls_ = 0;
        else if (CallFailed(event_, phase_)) ++failedCalls_;
        GiveReason(event_);
        phase_ = 5;
        StartTimer(kTDropDtr, 250);
        subState_ = 1;
        return 0;
    }
    if (event_ != 5 && event_ != 14) return kIgnored;
    if (sub_ == kTDropDtr) {
        suppressTrace_ = true;
        ClosePort(false);
        StartTimer(kTReopen, 2000);
    } else if (sub_ == (kTReopen & 0xFF)) {
        // The port was closed two seconds ago: nothing more of the call comes.
        router_.CallEnded(line_);
        subState_ = 0;
        return 15;
    }
    return 0;
}

// Decides by the phase reached who is told about a failure: one element, all requests of the unit
// on this line, or nobody yet. Without an element of its own it uses current_. Reasons that allow
// another try stay silent until failedCalls_ is above 1, so with 1 the requests remain queued for
// the repeated call.
void ModemLine::GiveReason(int reason, Element e) {
    const Element el = e ? e : current_;
    const uint32_t unit = UnitOf(el);
    auto block = [&] { router_.Block(router_.FindEntry(unit), GetTickCount()); };
    auto answerOne = [&] { AnswerElement(el, reason); };
    switch (phase_) {
        case 1:
            if (reason == 103) answerOne();
            return;
        case 2:
            switch (reason) {
                case 0: case 4: case 6: case 7: case 8: case 14:
                    if (failedCalls_ > 1) {
                        block();
                        router_.AnswerAll(line_, unit, reason);
                    }
                    return;
                case 5: block(); router_.AnswerAll(line_, unit, 5); return;
                case 9: block(); router_.AnswerAll(line_, unit, 103); return;
                case 10: PostMessage(window_, WM_LINE_BLACKLIST, 10, 0); return;
                case 101: if (queues_.Data(el)) router_.StatusReply(el, 101); return;
                case 102: answerOne(); return;
                default: return;
            }
        case 3:
        case 4:
            if ((reason == 0 || reason == 5 || reason == 8) && failedCalls_ > 1) router_.AnswerAll(line_, unit, 103);
            else if (reason == 4) router_.AnswerAll(line_, unit, 103);
            else if (reason == 102 || reason == 103) answerOne();
            return;
        default:  // 0, 5, 6
            if (reason == 102 || reason == 103) answerOne();
            return;
    }
}

// ---- line window ----

int ModemLine::AskToDial(Element head) {
    if (!config_.displayPhoneNo) return 1;
    if (dialogOpen_) return -1;
    const bool dial = ReadyToDial();
    // The modal dialog runs its own message loop, so timers and modem events go on meanwhile; the
    // element may be gone or an incoming call may have begun.
    if (!queues_.Data(head) || phase_ != 1) return -1;  // the line moved on meanwhile
    if (dial) return 1;
    phase_ = 1;
    return 0;
}

bool ModemLine::ReadyToDial() {
    dialogOpen_ = true;
    INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kReadyToDialDialog), nullptr, ReadyToDialProc,
                               reinterpret_cast<LPARAM>(this));
    dialogOpen_ = false;
    return r == IDOK;
}

INT_PTR CALLBACK ModemLine::ReadyToDialProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    constexpr UINT_PTR kCountDownTimer = 15;
    auto* self = reinterpret_cast<ModemLine*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    auto dial = [&] {
        // 40 characters, the limit set on the edit field, plus the terminating zero.
        char number[41] = {};
        GetDlgItemText(dialog, kReadyNumber, number, sizeof number);
        self->number_ = number;
        KillTimer(dialog, kCountDownTimer);
        EndDialog(dialog, IDOK);
    };
    switch (msg) {
        case WM_INITDIALOG: {
            self = reinterpret_cast<ModemLine*>(lParam);
            SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
            RECT rc{}, screen{};
            GetWindowRect(dialog, &rc);
            GetWindowRect(GetDesktopWindow(), &screen);
            const int w = rc.right - rc.left, h = rc.bottom - rc.top;
            SetWindowPos(dialog, HWND_TOPMOST, (screen.right - screen.left - w) / 2, (screen.bottom - screen.top - h) / 2,
                         0, 0, SWP_NOSIZE);
            self->phase_ = 1;
            SetDlgItemText(dialog, kReadyUnit, ReadyToDialUnitText(self->callUnit_).c_str());
            SetDlgItemText(dialog, kReadyNumber, self->number_.c_str());
            SendDlgItemMessage(dialog, kReadyNumber, EM_LIMITTEXT, 40, 0);
            // Set after the number is filled in, because filling the field sends change notices
            // through WM_COMMAND, and with the count already running they would be taken for the
            // user's editing and stop it.
            self->countDown_ = 20;
            SetDlgItemText(dialog, kReadyCountDown, "20");
            SetTimer(dialog, kCountDownTimer, 1000, nullptr);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != kCountDownTimer || !self) return FALSE;
            if (--self->countDown_ <= 0) {
                dial();  // nobody acted: the call is made as it stands
                return TRUE;
            }
            SetDlgItemText(dialog, kReadyCountDown, std::to_string(self->countDown_).c_str());
            return TRUE;
        case WM_COMMAND:
            if (!self) return FALSE;
            if (LOWORD(wParam) == IDOK) {
                dial();
            } else if (LOWORD(wParam) == IDCANCEL) {
                KillTimer(dialog, kCountDownTimer);
                EndDialog(dialog, IDCANCEL);
            } else if (LOWORD(wParam) == kReadyNumber && self->countDown_ > 0 && HIWORD(wParam) != EN_SETFOCUS &&
                       HIWORD(wParam) != EN_KILLFOCUS) {
                // the user is editing the number: no dialling by itself
                KillTimer(dialog, kCountDownTimer);
                self->countDown_ = 0;
                SetDlgItemText(dialog, kReadyCountDown, "");
            }
            return TRUE;
    }
    return FALSE;
}

void ModemLine::Carrier(uint32_t status) {
    if (phase_ == 0) return;
    if (status & zrplat::kMsRlsdOn) {
        carrier_ = true;
        return;
    }
    bool was = carrier_;
    carrier_ = false;
    // Only a fall from on to off in phases 3 to 5 ends the call. Repeated off reports, or one
    // before the carrier was ever seen, do nothing.
    if (was && phase_ >= 3 && phase_ <= 5) Run(4, 0);
}

void ModemLine::Text(const uint8_t* bytes, size_t count) {
    if (phase_ == 3 || phase_ == 4) {
        Run(0, 0, bytes, count);
        text_.clear();
        return;
    }
    if (phase_ == 5) return;
    // Bounds an unfinished line: text_ does not grow beyond 1024 characters, and clearing above
    // 895 leaves room for at least 129 more.
    if (text_.size() > 895) text_.clear();
    text_.append(reinterpret_cast<const char*>(bytes), std::min(count, 1024 - text_.size()));
    for (;;) {
        size_t start = text_.find_first_not_of("\r\n");
        if (start == std::string::npos) {
            text_.clear();
            return;
        }
        // A response is complete at its CR. For "\r\nCONNECT 19200\r\n" start is 2 and cr is 15,
        // the line is "CONNECT 19200", and the "\n" left over is skipped in the next round.
        // Without a CR the partial text waits for the next chunk.
        size_t cr = text_.find('\r', start);
        if (cr == std::string::npos) {
            text_.erase(0, start);
            break;
        }
        std::string line = text_.substr(start, cr - start);
        text_.erase(0, cr + 1);
        if (config_.traceAt && lineState_ < 4) TraceAt(line);
        Run(static_cast<uint16_t>(ModemResponse(line)), 0);
        if (phase_ == 3 || phase_ == 4) break;
    }
    // Run may have completed the connection with the last line. What followed it in the same chunk
    // is no longer modem text and is passed on as data, without leading line ends.
    if ((phase_ == 3 || phase_ == 4) && !text_.empty()) {
        size_t start = text_.find_first_not_of("\r\n");
        std::string rest = start == std::string::npos ? std::string() : text_.substr(start);
        text_.clear();
        if (!rest.empty()) Run(0, 0, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    }
}

void ModemLine::TakeInbox() {
    LineInbox::Chunk c;
    while (inbox_.Take(c)) {
        // Chunks queued under an earlier opening of the port belong to a call that is over; they
        // must not reach the new one.
        if (c.generation != generation_) continue;
        if (c.kind == 1) {
            Carrier(c.value);
            continue;
        }
        SwapIcon();
        // The state is looked at anew for each chunk, since the one before may have connected or
        // ended the call.
        if (lineState_ == 5) Run(0, 0, c.bytes.data(), c.bytes.size());
        else Text(c.bytes.data(), c.bytes.size());
    }
}

LRESULT ModemLine::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posted by GiveReason for reason 10, which arrives in wParam and is passed on as the answer
    // to the unit's requests. number_ is still that of the failed call, as InitMachine clears it
    // only after the hang-up delays.
    if (msg == WM_LINE_BLACKLIST) {
        BlacklistNumber(number_);
        router_.Block(router_.FindEntry(callUnit_), GetTickCount());
        router_.AnswerAll(line_, callUnit_, static_cast<int>(wParam));
        return 0;
    }
    if (HandleLineMessage(msg, wParam, lParam)) return 0;
    return DefWindowProc(window_, msg, wParam, lParam);
}

}  // namespace ipdrv2
