#include "LineBase.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "zrplatform/shell.h"

#include "CommTrace.h"
#include "ServiceMessage.h"
#include "Ipdrv2_32.h"

namespace ipdrv2 {

void LineInbox::Put(HWND window, Chunk c) {
    {
        std::lock_guard<std::mutex> g(m_);
        chunks_.push_back(std::move(c));
    }
    PostMessage(window, WM_LINE_INBOX, 0, 0);
}

bool LineInbox::Take(Chunk& c) {
    std::lock_guard<std::mutex> g(m_);
    if (chunks_.empty()) return false;
    c = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
}

void LineInbox::Clear() {
    std::lock_guard<std::mutex> g(m_);
    chunks_.clear();
}

LineBase::LineBase(FrameQueues& q, Router& r, int line, bool tcp, uint32_t baud)
    : queues_(q), router_(r), link_(*this, tcp, baud), line_(line) {}

uintptr_t LineBase::TakeNext(uint8_t* area) {
    if (!MaySend()) return 0;
    return TakeElement(area, LinkConnection(), &currentUnit_);
}

uintptr_t LineBase::TakeElement(uint8_t* area, uint8_t connection, uint32_t* unit) {
    Element e = queues_.DequeueIf(line_, [&](const uint8_t* d) { return TakesElement(d, connection); });
    uint8_t* d = queues_.Data(e);
    if (!d) return 0;
    router_.CountSent(d, line_);
    *unit = GetU32(d + el::kUnitKey);
    std::memcpy(area, d + el::kFrame, kFrameArea);
    return e;
}

void LineBase::DropUnitOf(uint32_t unit) {
    for (int p = 0; p < kPriorities; ++p)
        while (Element e = queues_.RemoveByUnitKey(unit, line_, p)) queues_.Free(e);
}

bool LineBase::DeliverFrom(const uint8_t* area, size_t count, uint8_t connection) {
    if (queues_.Total() >= kQueueLimit) return false;
    Element e = queues_.Allocate();
    uint8_t* d = queues_.Data(e);
    if (!d) return false;
    std::memcpy(d + el::kFrame, area, count);
    d[el::kFlags] |= el::kRouteFlag;
    d[el::kLine] = static_cast<uint8_t>(line_);
    d[el::kConnection] = connection;
    PutU16(d + el::kSource, router_.pcAddress());
    const bool closing = d[el::kFunction] == 3;
    uint32_t learned = 0;
    const bool learnt = LearnUnitKey(d, &learned);
    bool kept = false;
    router_.Route(e, 2, &kept);
    if (kept) {
        queues_.Free(e);
        return false;
    }
    // A unit calling in on a second connection names no unit of the current call.
    if (learnt && connection == CurrentConnection()) LearnedUnit(learned);
    if (closing) ClosingTelegram(connection);
    return true;
}

void LineBase::LearnedUnit(uint32_t key) {
    callUnit_ = key;
    int entry = router_.FindEntry(key);
    if (entry < 0) return;
    const RouterEntry e = router_.Entries()[entry];
    number_ = e.number;
    routerInit_ = e.initString;
    router_.SetDirection(entry, Direction());
}

// ---- the line window ----

void LineBase::NotifyQueue(WORD code) { PostMessage(window_, WM_LINE_QUEUE, 0, MAKELONG(line_, code)); }

bool LineBase::CallCheck() {
    Element head = 0;
    uint8_t* d = nullptr;
    const uint8_t phase = Phase();
    for (;;) {
        head = queues_.Peek(line_);
        d = queues_.Data(head);
        if (!d) return false;
        const uint8_t fn = d[el::kFunction], st = d[el::kStatus];
        auto drop = [&] {
            queues_.RemoveElement(head, line_, d[el::kFlags] & 3);
            queues_.Free(head);
        };
        if (phase == 2 && fn == 1) {
            drop();
            continue;
        }
        if ((phase == 3 || phase == 4) && fn == 2 && (st == 254 || st == 255)) {
            if (st == 255) idleTimeout_ = d[el::kStatus + 1] * 60u;
            drop();
            continue;
        }
        if (phase <= 1 || phase == 5 || phase == 6) {
            if (fn == 2 && (st == 254 || st == 255)) {
                drop();
                continue;
            }
            if (fn != 1) {
                router_.AnswerOne(head, line_, 5);
                continue;
            }
        }
        break;
    }
    const uint32_t now = GetTickCount();
    switch (phase) {
        case 1:
            current_ = head;
            callUnit_ = GetU32(d + el::kUnitKey);
            if (router_.MayGo(head, false, {}, now, blockSeconds_, &number_, &routerInit_)) {
                const int ask = AskToDial(head);
                if (ask < 0) return true;
                if (ask == 0) {
                    GiveReason(103, head);
                    return true;
                }
                Run(13, 0);
                GiveReason(101, head);
            } else {
                GiveReason(103, head);
            }
            return true;
        case 2:
        case 3:
        case 4:
            if (router_.MayGo(head, true, number_, now, blockSeconds_, nullptr, nullptr)) return true;
            GiveReason(102, head);
            return false;
        case 5: return false;
        default:
            if (router_.MayGo(head, false, {}, now, blockSeconds_, nullptr, nullptr)) return true;
            GiveReason(103, head);
            return false;
    }
}

bool LineBase::ConnectedStep(uint16_t event, const uint8_t* data, size_t count) {
    MarkConnect();
    if (event != 0) return true;
    if (data && count && link_.Receive(data, count)) StartTimer(10, idleTimeout_ * 1000u);
    NotifyQueue(LQ_DATA_RECEIVED);
    return false;
}

bool LineBase::CallFailed(uint16_t event, uint8_t phase) {
    return ((event == 0 || event == 5 || event == 8) && phase >= 2 && phase <= 4) || phase == 2;
}

uint32_t LineBase::UnitOf(Element e) const {
    if (const uint8_t* d = queues_.Data(e)) return GetU32(d + el::kUnitKey);
    return callUnit_;
}

void LineBase::AnswerElement(Element e, int reason) {
    if (!queues_.Data(e)) return;
    if (e == current_) current_ = 0;
    router_.AnswerOne(e, line_, reason);
}

void LineBase::ReceiveStep() {
    if (!queues_.Count(line_)) {
        StepSenders();
        return;
    }
    if (CallCheck()) StepSenders();
}

void LineBase::WindowEvent(int event) {
    switch (windowState_) {
        case 0:
        case 1:
            if (event == 0) {
                if (CallCheck()) windowState_ = 1;
            } else if (event == 1) {
                // The call is up: the line is connected whether or not
                // anything waits for it (what it waited for may have been
                // taken off meanwhile), so what is queued later is sent.
                if (CallCheck()) StepSenders();
                windowState_ = 2;
            } else if (event == 2) {
                ReceiveStep();
                if (windowState_ == 0) windowState_ = 2;
            }
            return;
        case 2:
            if (event == 0) {
                if (CallCheck()) StepSenders();
            } else if (event == 2) {
                ReceiveStep();
            } else if (event == 3 && (Phase() == 3 || Phase() == 4)) {
                link_.AckTimeout();
            }
            return;
    }
}

void LineBase::Dispatch(uint16_t event, uint16_t sub) {
    if (sub == 20) WindowEvent(3);
    else if (sub == 21 || sub == 30 || sub == 31) WindowEvent(0);
    else Run(event, sub);
}

bool LineBase::HandleLineMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LINE_EVENT: Dispatch(static_cast<uint16_t>(wParam), 0); return true;
        case WM_LINE_COMMAND: Dispatch(static_cast<uint16_t>(wParam), LOWORD(lParam)); return true;
        case WM_LINE_TIMER: Dispatch(static_cast<uint16_t>(wParam), LOWORD(lParam) & 0xFF); return true;
        case WM_LINE_DIAL: Run(13, 0); return true;
        case WM_LINE_QUEUE:
            if (HIWORD(lParam) == LQ_NEW_ELEMENT) WindowEvent(0);
            else if (HIWORD(lParam) == LQ_DATA_RECEIVED) WindowEvent(2);
            return true;
        case WM_SVC_ANSWER: WindowEvent(1); return true;
        case WM_LINE_INBOX: TakeInbox(); return true;
    }
    return false;
}

void LineBase::AddIcon(const std::string& text, const char* word, unsigned port, const std::string& baud, int iconA,
                       int iconB) {
    HWND owner = D().main;
    if (!owner || iconShown_) return;
    icons_[0] = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconA));
    icons_[1] = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconB));
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = owner;
    n.uID = static_cast<UINT>(line_);
    n.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    n.uCallbackMessage = WM_CONFIG_CHANGED;  // 1034, which the main window leaves alone
    n.hIcon = icons_[0];
    std::snprintf(n.szTip, sizeof n.szTip, "%s\n%s %u,%s", text.c_str(), word, port == 255 ? 1u : port, baud.c_str());
    iconShown_ = Shell_NotifyIcon(NIM_ADD, &n) != 0;
    iconImage_ = 0;
}

void LineBase::SwapIcon() {
    if (!iconShown_) return;
    iconImage_ ^= 1;
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = D().main;
    n.uID = static_cast<UINT>(line_);
    n.uFlags = NIF_ICON;
    n.hIcon = icons_[iconImage_];
    Shell_NotifyIcon(NIM_MODIFY, &n);
}

void LineBase::RemoveIcon() {
    if (!iconShown_) return;
    NOTIFYICONDATA n{};
    n.cbSize = sizeof n;
    n.hWnd = D().main;
    n.uID = static_cast<UINT>(line_);
    Shell_NotifyIcon(NIM_DELETE, &n);
    for (HICON& i : icons_) {
        if (i) DestroyIcon(i);
        i = nullptr;
    }
    iconShown_ = false;
}

void LineBase::SendTrace(ULONG_PTR code, HWND sender, const char* text) {
    HWND to = D().traceWindow;
    if (!to || !IsWindow(to)) return;
    CommTraceRecord r{};
    // The trace window's numbering: lines below 20 two lower, the others as they are.
    r.byChannel = static_cast<uint8_t>(line_ < 20 ? line_ - 2 : line_);
    if (code != CD_COMMSPY_NEWCHANNEL) {
        r.tCallStart = callStart_;
        r.tConnect = connectTime_;
        r.bCallStartSet = callStartSet_ ? 1 : 0;
        r.bConnectSet = connectSet_ ? 1 : 0;
    }
    commtrace::SetText(r, text);
    commtrace::Send(to, sender, code, r);
}

void LineBase::TraceNewChannel() { SendTrace(CD_COMMSPY_NEWCHANNEL, nullptr, ""); }
void LineBase::TraceState() { SendTrace(CD_COMMSPY_STATE, nullptr, ""); }
void LineBase::TraceText(const std::string& text) { SendTrace(CD_COMMSPY_LINE, D().main, text.c_str()); }

void LineBase::MarkCallStart() {
    if (callStartSet_) return;
    callStart_ = static_cast<int64_t>(std::time(nullptr));
    callStartSet_ = true;
}

void LineBase::MarkConnect() {
    if (connectSet_) return;
    connectTime_ = static_cast<int64_t>(std::time(nullptr));
    connectSet_ = true;
}

void LineBase::ClearTraceTimes() {
    callStart_ = connectTime_ = 0;
    callStartSet_ = connectSet_ = false;
}

void LineBase::StartTimer(UINT_PTR id, UINT ms) {
    if (window_) D().timers.Start(window_, static_cast<uint16_t>(id), ms, line_, GetTickCount());
}

void LineBase::StopTimer(UINT_PTR id) { D().timers.Cancel(static_cast<uint16_t>(id), line_); }

void LineBase::StopAllTimers() { D().timers.CancelLine(line_); }

void LineBase::ResetLinkOf(LinkProtocol& link) {
    if (uintptr_t cur = link.currentElement()) queues_.Free(static_cast<Element>(cur));
    link.Reset();
}

void ReportEvent(int text, const std::string& what) {
    HWND main = D().main;
    if (!main) return;
    PostMessage(main, WM_REPORT_EVENT, static_cast<WPARAM>(text), reinterpret_cast<LPARAM>(new std::string(what)));
}

}  // namespace ipdrv2
