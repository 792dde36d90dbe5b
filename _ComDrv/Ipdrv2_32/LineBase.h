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
    void DropUnit() override;
    void StartAckTimer(uint8_t seconds) override { StartTimer(20, seconds * 1000u); }
    void CancelAckTimer() override { StopTimer(20); }
    void StartBusyTimer() override { StartTimer(21, 500); }
    bool Deliver(const uint8_t* area, size_t count) override;

protected:
    // The line may send data frames now.
    virtual bool MaySend() = 0;
    // A telegram that closes the connection was sent or received.
    virtual void ClosingTelegram() = 0;
    // A received connect telegram named the unit on the line's far side.
    virtual void LearnedUnit(uint32_t /*key*/) {}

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
    void ResetLink();

    FrameQueues& queues_;
    Router& router_;
    LinkProtocol link_;
    LineInbox inbox_;
    HWND window_ = nullptr;
    int line_;
    uint32_t currentUnit_ = 0;
    HICON icons_[2] = {};
    bool iconShown_ = false;
    int iconImage_ = 0;
};

// The system event of a driver text, the first "#" replaced by what.
void ReportEvent(int text, const std::string& what);
// The driver's own texts by number ("" for an unknown number).
const char* DriverText(int number);

}  // namespace ipdrv2
