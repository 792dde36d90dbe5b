// The communication trace record: what the drivers and the core library send
// the communication trace window (Commspy32) about their lines, by WM_COPYDATA
// with the codes CD_COMMSPY_NEWCHANNEL, CD_COMMSPY_STATE and CD_COMMSPY_LINE.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ServiceMessage.h"

#pragma pack(push, 1)
struct CommTraceRecord {
    uint8_t byChannel;        // the channel as the sender numbers it
    uint8_t byUnused1[4];
    int64_t tCallStart;       // seconds since 1970; 0 = none
    int64_t tConnect;         // seconds since 1970; 0 = none
    int32_t bCallStartSet;    // 1 once the call start time was set
    int32_t bConnectSet;      // 1 once the connect time was set
    uint8_t byUnused2[8];
    char szText[256];         // at most 255 characters and a NUL
};
#pragma pack(pop)
static_assert(sizeof(CommTraceRecord) == 293);
static_assert(offsetof(CommTraceRecord, tCallStart) == 5 && offsetof(CommTraceRecord, tConnect) == 13 &&
              offsetof(CommTraceRecord, bCallStartSet) == 21 && offsetof(CommTraceRecord, bConnectSet) == 25 &&
              offsetof(CommTraceRecord, szText) == 37);

namespace commtrace {

// The trace window keeps lists for the channels 0 to 49.
constexpr int kChannels = 50;
// The channel of the system-manager line (the core library's traffic).
constexpr uint8_t kSystemManagerChannel = 8;
// The text of a channel state that marks a system-manager channel.
constexpr const char* kSystemManagerState = "ZRSC";

// The trace window's channel of a record's byte 0: b - 20 from 50 on,
// b - 10 from 20 to 49, b below 20.
constexpr int ChannelOf(uint8_t b) { return b >= 50 ? b - 20 : b >= 20 ? b - 10 : b; }

// Copies a text into the record's text field, cut to 255 characters.
inline void SetText(CommTraceRecord& r, const char* text) {
    std::memset(r.szText, 0, sizeof r.szText);
    if (text) std::strncpy(r.szText, text, sizeof r.szText - 1);
}

// A time as the trace lines show it: "->: %02d.%02d.%02d %02d:%02d:%02d" of
// the local year (four digits), month, day, hour, minute and second.
inline std::string TimeStamp(time_t t) {
    struct tm lt {};
    zrm_localtime(&t, &lt);
    char text[64];
    std::snprintf(text, sizeof text, "->: %02d.%02d.%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    return text;
}

// A duration as "%02d:%02d:%02d" (hours including whole days), the hours as
// wide as given and padded with zeros or blanks; "??:??:??" when negative.
inline std::string Duration(int64_t seconds, int hourWidth = 2, bool zeroPad = true) {
    if (seconds < 0) return "??:??:??";
    char text[48];
    std::snprintf(text, sizeof text, zeroPad ? "%0*lld:%02d:%02d" : "%*lld:%02d:%02d", hourWidth,
                  static_cast<long long>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text;
}

// Sends one record (always sent, never posted): the receiver has handled it
// when the call returns, so the record may be reused at once.
inline LRESULT Send(HWND traceWindow, HWND sender, ULONG_PTR code, const CommTraceRecord& r) {
    COPYDATASTRUCT cds{code, static_cast<DWORD>(sizeof r), const_cast<CommTraceRecord*>(&r)};
    return SendMessage(traceWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
}

}  // namespace commtrace
