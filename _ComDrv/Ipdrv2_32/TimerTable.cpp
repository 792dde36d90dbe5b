/*
 * Runs timers in one fixed array on the caller's clock, so nothing fires unless Tick is called.
 * Start reuses the entry with the same id and line, even a cancelled one, which revives it.
 * Cancelling only marks entries; Tick frees them and posts those that are due.
 */
#include "TimerTable.h"

namespace ipdrv2 {

bool TimerTable::Start(HWND window, uint16_t id, uint32_t ms, int line, uint32_t now) {
    Entry* free = nullptr;
    for (auto& e : entries_) {
        if (e.used && e.id == id && e.line == line) {
            free = &e;
            break;
        }
        if (!e.used && !free) free = &e;
    }
    if (!free) return false;
    *free = Entry{window, true, false, id, now + (ms ? ms : 250), line};
    return true;
}

void TimerTable::Cancel(uint16_t id, int line) {
    for (auto& e : entries_)
        if (e.used && e.id == id && e.line == line) e.cancelled = true;
}

void TimerTable::CancelLine(int line) {
    for (auto& e : entries_)
        if (e.used && e.line == line && !(e.id & kKeepBit)) e.cancelled = true;
}

bool TimerTable::Running(uint16_t id, int line) const {
    for (const auto& e : entries_)
        if (e.used && !e.cancelled && e.id == id && e.line == line) return true;
    return false;
}

void TimerTable::Tick(uint32_t now) {
    if (inTick_) return;
    inTick_ = true;
    for (auto& e : entries_) {
        if (!e.used) continue;
        if (e.cancelled) {
            e = Entry{};
            continue;
        }
        // The signed difference survives a wrap of the clock: due at 0x10 and looked at 0xFFFFFFF0
        // gives -32, not yet due.
        if (static_cast<int32_t>(now - e.due) < 0) continue;
        Entry fired = e;
        // Freed before posting and put back if the post fails, so the next Tick tries again.
        e = Entry{};
        if (!post_(fired.window, fired.id, fired.line)) e = fired;  // next look
    }
    inTick_ = false;
}

}  // namespace ipdrv2
