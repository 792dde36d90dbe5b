// Shared by the command exports of the system-manager link: commands made
// on the process's unit link, texts into their fixed fields, the monitor
// value kinds, and the messages to the caller's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ServiceMessage.h"
#include "UnitLink/UnitLink.h"

namespace zr32::sclink {

ulk::UnitLink& CommandUnitLink();

// A command of the given class made by the unit link; none when it could
// not be made.
template <typename T>
T* MakeCommand(ulk::CommandType type) {
    return static_cast<T*>(CommandUnitLink().CreateCommand(type));
}
// A command or response destroyed when it goes out of scope.
template <typename T>
using Owned = std::unique_ptr<T>;

// Executes the command for the host and takes its response over.
template <typename Resp>
Owned<Resp> Run(ulk::ICommand* command, const char* host) {
    std::string h = host ? host : "";
    return Owned<Resp>(static_cast<Resp*>(command->Execute(command, h.data())));
}
template <typename Resp>
Owned<Resp> RunFor(ulk::ICommand* command, const char* host, int32_t kind) {
    std::string h = host ? host : "";
    return Owned<Resp>(static_cast<Resp*>(command->ExecuteFor(command, h.data(), kind)));
}

// A text into a fixed field, cut to it, the rest zeroed.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (text) std::strncpy(field, text, N - 1);
}
template <size_t N>
void SetText(char16_t (&field)[N], const char16_t* text) {
    std::memset(field, 0, sizeof field);
    for (size_t i = 0; text && text[i] && i < N - 1; ++i) field[i] = text[i];
}
// Host texts are at most 40 characters.
inline std::string HostText(const char* host) { return host ? std::string(host, strnlen(host, 40)) : std::string(); }

// While one of these lives on a thread, the messages that name the caller's
// records by pointer are sent, not posted: the window has read the records
// when the message returns, so the caller may refill or free them at once.
inline thread_local int t_pointersSent = 0;
struct PointersSent {
    PointersSent() { ++t_pointersSent; }
    ~PointersSent() { --t_pointersSent; }
    PointersSent(const PointersSent&) = delete;
    PointersSent& operator=(const PointersSent&) = delete;
};

// Posts a message whose parameters are pointers (they pass as they are);
// sends it under PointersSent.
inline BOOL PostPointers(HWND window, UINT msg, const void* wParam, const void* lParam) {
    if (t_pointersSent) {
        SendMessage(window, msg, reinterpret_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(lParam));
        return TRUE;
    }
    return PostMessage(window, msg, reinterpret_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(lParam));
}
// Posts the message with wParam 0 and lParam MAKELONG(low, high).
inline BOOL PostHalves(HWND window, UINT msg, unsigned wParam, unsigned low, unsigned high) {
    return PostMsgLong(window, msg, wParam, SvcHalves(low, high));
}

// ---- the monitor value kinds 1 to 19 ----
struct MonitorKind {
    uint16_t offset;      // the caller's parameter offset
    uint16_t nodeType;    // 0xFFFF outside 1 to 19
    int enableBit;        // bit of the record's value mask; -1: none
    const char* element;  // what a set_monitor_point writes; none for the kinds it cannot set
};
const MonitorKind& MonitorKindOf(int kind);
// Whether the record's mask holds the kind's value.
bool MonitorValueEnabled(const ulk::ReadMonitorDetail_Data& record, int kind);
// The kind's value of the record as a float.
float MonitorValue(const ulk::ReadMonitorDetail_Data& record, int kind);

// The no-value mark of values read from units: the largest finite float.
constexpr float kNoValue = 3.4028235e38f;

}  // namespace zr32::sclink
