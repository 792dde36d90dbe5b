// What the modem lines and the TCP line share: their queue, their frame
// sender and receiver, the timers of their window, and the hand-over of what
// a reader thread read to the line's own window thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "DriverText.h"
#include "FrameQueue.h"
#include "LinkFrame.h"
#include "Routing.h"

namespace ipdrv2 {

// Posted by a reader thread: the line's inbox holds something.
constexpr UINT WM_LINE_INBOX = 1040;

// Chunks read by a reader thread, taken by the line's window thread. Each
// chunk carries the generation of the connection it was read on, so what an
// earlier connection left behind is dropped.
class LineInbox {
public:
    struct Chunk {
        unsigned generation = 0;
        int kind = 0;  // 0 bytes, 1 modem status, 2 connection ended, 3 connected
        uint32_t value = 0;
        std::vector<uint8_t> bytes;
    };
    void Put(HWND window, Chunk c);
    bool Take(Chunk& c);
    void Clear();

private:
    std::mutex m_;
    std::deque<Chunk> chunks_;
};

class LineBase : public LinkHooks {
public:
    LineBase(FrameQueues& q, Router& r, int line, bool tcp, uint32_t baud);

    int line() const { return line_; }
    HWND window() const { return window_; }

    // LinkHooks shared by every line
    uintptr_t TakeNext(uint8_t* area) override;
    void FreeElement(uintptr_t element) override { queues_.Free(static_cast<Element>(element)); }
    void DropUnit() override { DropUnitOf(currentUnit_); }
    void StartAckTimer(uint8_t seconds) override { StartTimer(20, seconds * 1000u); }
    void CancelAckTimer() override { StopTimer(20); }
    void StartBusyTimer() override { StartTimer(21, 500); }
    bool Deliver(const uint8_t* area, size_t count) override { return DeliverFrom(area, count, LinkConnection()); }

    // The communication trace: the line's channel is announced at start,
    // its state (the call's times) whenever the line opens, and its texts.
    void TraceNewChannel();
    void TraceState();
    void TraceText(const std::string& text);
    // The call's start is marked the first time the line dials or answers
    // after the times were cleared, its connection the first time it is
    // connected; the idle line clears both.
    void MarkCallStart();
    void MarkConnect();
    void ClearTraceTimes();

    // The messages every line window takes: events, commands, timers, queue
    // notices, "connected" and the inbox. False for any other message.
    bool HandleLineMessage(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // The line may send data frames now.
    virtual bool MaySend() = 0;
    // The connection logic with an event code and sub-code, and for event 0
    // the bytes received.
    virtual void Run(uint16_t event, uint16_t sub, const uint8_t* data = nullptr, size_t count = 0) = 0;
    // What a reader thread handed over.
    virtual void TakeInbox() = 0;
    // The call phase of the line (of its current direction).
    virtual uint8_t Phase() const = 0;
    // The direction of the current connection (0 dialled, 1 answered).
    virtual uint8_t Direction() const { return 0; }
    // The current call's requests (or the element) get a reason.
    virtual void GiveReason(int reason, Element e = 0) = 0;
    // Before a call is made: 1 make it, 0 the user refused it, -1 the line
    // moved on meanwhile.
    virtual int AskToDial(Element /*head*/) { return 1; }
    // A telegram that closes the connection was received on a connection
    // (el::kConnection; 0 on lines with one connection).
    virtual void ClosingTelegram(uint8_t connection) = 0;
    // The connection that the line's own link serves, and the one of its
    // current direction: lines with one connection have only 0.
    virtual uint8_t LinkConnection() const { return 0; }
    virtual uint8_t CurrentConnection() const { return 0; }
    // Whether an element queued on the line may go on a connection.
    virtual bool TakesElement(const uint8_t* /*element*/, uint8_t /*connection*/) const { return true; }
    // The senders of the line run (lines with two links run both).
    virtual void StepSenders() { link_.SenderStep(); }
    // Takes the next element the connection may carry into the frame area;
    // its unit into *unit.
    uintptr_t TakeElement(uint8_t* area, uint8_t connection, uint32_t* unit);
    void DropUnitOf(uint32_t unit);
    // A good, new data frame received on a connection becomes an element and is routed.
    bool DeliverFrom(const uint8_t* area, size_t count, uint8_t connection);
    // A received connect telegram named the unit on the line's far side:
    // its router entry gives the call its number and string, so the unit's
    // requests may go on this call.
    void LearnedUnit(uint32_t key);

    // The line window's machine (0 idle, 1 call requested, 2 connected) on
    // its events: 0 element queued or timers 21, 30, 31; 1 connected; 2 data
    // received; 3 acknowledgement time-out.
    void WindowEvent(int event);
    bool CallCheck();
    void ReceiveStep();
    void Dispatch(uint16_t event, uint16_t sub);
    void NotifyQueue(WORD code);
    // Line state 5 (connected): the frame receiver takes the bytes of event
    // 0; true when the event ends the connection instead.
    bool ConnectedStep(uint16_t event, const uint8_t* data, size_t count);
    // Whether a call that ends with the event in the phase counts as failed.
    static bool CallFailed(uint16_t event, uint8_t phase);
    // The failure answers of the reason tables: the unit of an element (of
    // the current call for none), one element answered and removed.
    uint32_t UnitOf(Element e) const;
    void AnswerElement(Element e, int reason);

    // The line's notification icon, owned by the main window: added with its
    // tip when the line opens, its two images swapped by traffic.
    void AddIcon(const std::string& text, const char* word, unsigned port, const std::string& baud, int iconA,
                 int iconB);
    void SwapIcon();
    void RemoveIcon();


    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    // Every timer of the line except those whose id has the bit 0x100.
    void StopAllTimers();
    // Frees the element being sent and starts the link again.
    void ResetLink() { ResetLinkOf(link_); }
    void ResetLinkOf(LinkProtocol& link);

    FrameQueues& queues_;
    Router& router_;
    LinkProtocol link_;
    LineInbox inbox_;
    HWND window_ = nullptr;
    int line_;
    uint32_t currentUnit_ = 0;  // of the element being sent
    uint8_t windowState_ = 0;
    uint32_t blockSeconds_ = 10;
    uint32_t idleTimeout_ = 10;
    uint32_t callUnit_ = 0;             // unit key of the current call
    std::string number_, routerInit_;  // of the current call
    Element current_ = 0;              // the element that caused the current call
    HICON icons_[2] = {};
    bool iconShown_ = false;
    int iconImage_ = 0;
    int64_t callStart_ = 0, connectTime_ = 0;
    bool callStartSet_ = false, connectSet_ = false;

private:
    void SendTrace(ULONG_PTR code, HWND sender, const char* text);
};

// The system event of a driver text, the first "#" replaced by what.
void ReportEvent(int text, const std::string& what);

}  // namespace ipdrv2
