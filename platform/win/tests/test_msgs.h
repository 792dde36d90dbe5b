// Messages the multi-process tests and their helper program exchange.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

constexpr UINT kFind = 992;           // the suite's find broadcast
constexpr UINT kAnswer = 1286;        // its answer
constexpr UINT kPing = WM_USER + 1;   // wParam: peer window, lParam: depth; answers depth + 1
constexpr UINT kHang = WM_USER + 2;   // never returns
constexpr UINT kCounted = WM_USER + 4;     // posted with wParam 0, 1, 2, ...
constexpr UINT kCountedSeen = WM_USER + 5; // -> how many arrived in order (-1: out of order)
constexpr UINT kPostBurst = WM_USER + 6;   // a worker thread posts lParam kCounted messages to wParam
constexpr UINT kBroadcastFind = WM_USER + 9;  // the helper broadcasts a find itself
constexpr UINT kAnswersSeen = WM_USER + 10;   // -> answers the helper received
constexpr UINT kThreadMsg = WM_USER + 11;     // posted to the helper's thread
constexpr UINT kThreadMsgsSeen = WM_USER + 12;
// Takes wParam ms in a window titled "busy...", lParam ms in the others, then
// prints "handled <title>".
constexpr UINT kSlow = WM_USER + 13;
// Makes a child window with the control id wParam; -> its handle.
constexpr UINT kMakeChild = WM_USER + 14;
// Gives the child window wParam the control id lParam.
constexpr UINT kSetChildId = WM_USER + 15;
// Posted by a window to itself when the session's end is asked; prints "posted <title>".
constexpr UINT kEndNote = WM_USER + 16;
// -> the helper's GetMessagePos (the position of the last message it read).
constexpr UINT kMessagePos = WM_USER + 17;

inline uint32_t copydata_digest(const void* data, size_t n, ULONG_PTR tag) {
    uint32_t h = 2166136261u;
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h ^ static_cast<uint32_t>(n * 2654435761u) ^ static_cast<uint32_t>(tag);
}
