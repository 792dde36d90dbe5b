// The service-message protocol between the suite's programs: message and
// service numbers, the packing of the two message parameters, and the
// broadcast that finds a server.
#pragma once

#include <windows.h>

#include <cstdint>

// ---- messages ----
#define WM_SVC_FIND 992          // find a server: HIWORD(lParam) = service, LOWORD = sub-code
#define WM_SVC_DDE_TERMINATE 993  // taken like WM_SVC_END by some servers
#define WM_SVC_DDE_ACK 996        // taken like WM_SVC_ANSWER by the field-bus dispatcher
#define WM_SVC_REQUEST 1280       // LOWORD(lParam) = handle of the request record, HIWORD = request code
#define WM_SVC_REQUEST2 1281
#define WM_SVC_REQUEST3 1282
#define WM_SVC_REQUEST4 1283
#define WM_SVC_DATA 1284          // LOWORD(lParam) = handle of the record, HIWORD = record kind or request code
#define WM_SVC_NOTIFY 1285        // HIWORD(lParam) = notification code
#define WM_SVC_ANSWER 1286        // HIWORD(lParam) = service or request code, LOWORD = result
#define WM_SVC_END 1287           // HIWORD(lParam) = service
#define WM_SVC_FIND2 1288         // the find sent to a known window

#define FB_ACCEPTED 0x8000        // LOWORD of an answer: accepted / ready
#define FB_RECORD_GEN1 516        // 134-byte field-bus record
#define FB_RECORD_GEN2 515        // 573-byte field-bus record

// ---- service numbers ----
#define SVC_CURVEPLOT 23
#define SVC_FIELDBUS 40
#define SVC_LOGCOLLECT 42
#define SVC_ALARMVIEW 43
#define SVC_ALARMRECV 50
#define SVC_ALARMRECV_VIEW 60
#define SVC_ALARMRECV_VIEW2 109
#define SVC_PLANTPICTURE 112
#define SVC_CONTROLLERPARAM 113
#define SVC_CONTROLLERPARAM2 114
#define SVC_FRONTDESK 115
#define SVC_FRONTDESK2 121
#define SVC_FRONTDESK_REFRESH 124
#define SVC_LINEDRIVER 1010
#define SVC_COMMTRACE 1011
#define SVC_MODEMLINE 2200
#define SVC_AUTOLOG_EXPORT_INIT 2260

// ---- WM_COPYDATA codes (COPYDATASTRUCT.dwData) ----
// 'zrtm': the letters z, r, t, m in memory order.
#define CD_ZRTRACE ((ULONG_PTR)('z' | ('r' << 8) | ('t' << 16) | ((uint32_t)'m' << 24)))
#define CD_COMMSPY_NEWCHANNEL 2250  // 293-byte line record: a new channel
#define CD_COMMSPY_STATE 2251       // a channel's state, text from byte 37
#define CD_COMMSPY_LINE 2252        // one trace line of a channel, text from byte 37

#ifdef __cplusplus
extern "C" {
#endif

// To HWND_BROADCAST or (HWND)-1: the message goes to every top-level window
// in turn, sent for WM_SVC_FIND and posted otherwise, and the answer is 0.
// To one window: the PostMessage result.
int TeskPostMessage(HWND hwnd, unsigned short msg, unsigned wParam, LONG lParam);
int TeskPostMessageC(HWND hwnd, int msg, unsigned wParam, LONG lParam);

#ifdef __cplusplus
}

// The long parameter of the packing helpers: two 32-bit halves, the low one
// in the lower 32 bits.
inline uint64_t SvcHalves(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

namespace zr32_svc {
inline bool is_broadcast(HWND hwnd) { return hwnd == HWND_BROADCAST || hwnd == reinterpret_cast<HWND>(-1); }

// wParam and lParam as the protocol packs them.
inline void pack(unsigned msg, unsigned& wParam, LPARAM& lParam, uint64_t halves) {
    uint32_t low = static_cast<uint32_t>(halves), high = static_cast<uint32_t>(halves >> 32);
    if (msg == WM_COMMAND || msg == WM_PARENTNOTIFY) {
        wParam = static_cast<uint32_t>(MAKELONG(LOWORD(wParam), LOWORD(high)));
        lParam = static_cast<LPARAM>(low);
    } else if (low >= 0x10000) {
        lParam = static_cast<LPARAM>(low);  // a full handle or pointer: the high half is dropped
    } else {
        lParam = static_cast<LPARAM>(static_cast<uint32_t>(MAKELONG(LOWORD(low), LOWORD(high))));
    }
}
}  // namespace zr32_svc

// Posts a message whose long parameter is given as two halves; a find to
// every window goes through TeskPostMessageC, so it is sent to each in turn.
inline BOOL PostMsgLong(HWND hwnd, unsigned msg, unsigned wParam, uint64_t halves) {
    LPARAM lParam = 0;
    zr32_svc::pack(msg, wParam, lParam, halves);
    if (msg == WM_SVC_FIND && zr32_svc::is_broadcast(hwnd))
        return TeskPostMessageC(hwnd, static_cast<int>(msg), wParam, static_cast<LONG>(lParam));
    return PostMessage(hwnd, msg, wParam, lParam);
}

// Sends a message whose long parameter is given as two halves.
inline LRESULT SendMsgLong(HWND hwnd, unsigned msg, unsigned wParam, uint64_t halves) {
    LPARAM lParam = 0;
    zr32_svc::pack(msg, wParam, lParam, halves);
    return SendMessage(hwnd, msg, wParam, lParam);
}
#endif
