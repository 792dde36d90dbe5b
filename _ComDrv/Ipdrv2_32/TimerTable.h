// The line driver's timer table: thirty timers of the lines, looked at every
// 250 ms by the main window. A due timer reaches its line's window as
// WM_LINE_TIMER with the low byte of its id.
#pragma once

#include <cstdint>
#include <functional>

#include <windows.h>

namespace ipdrv2 {

class TimerTable {
public:
    static constexpr int kEntries = 30;
    static constexpr uint16_t kKeepBit = 0x100;  // survives cancelling all of a line

    // Posts the expiry of a timer to a window; false when it could not be
    // posted (the entry stays for the next look).
    using Post = std::function<bool(HWND window, uint16_t id, int line)>;
    explicit TimerTable(Post post) : post_(std::move(post)) {}

    // Starts (or restarts) the timer id of a line; 0 ms counts as 250 ms.
    // False when all entries are in use.
    bool Start(HWND window, uint16_t id, uint32_t ms, int line, uint32_t now);
    void Cancel(uint16_t id, int line);
    // Every timer of the line except those with the keep bit.
    void CancelLine(int line);
    bool Running(uint16_t id, int line) const;
    // The 250 ms look: clears cancelled entries and posts the due ones.
    void Tick(uint32_t now);

private:
    struct Entry {
        HWND window = nullptr;
        bool used = false;
        bool cancelled = false;
        uint16_t id = 0;
        uint32_t due = 0;
        int line = 0;
    };
    Entry entries_[kEntries];
    Post post_;
    bool inTick_ = false;
};

}  // namespace ipdrv2
