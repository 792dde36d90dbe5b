// The alarm receiver (service 50) for tests: it finds the field-bus
// dispatcher, tells it that it is ready, and records every alarm record and
// system event it is handed.
//
//   alrecv_peer --log FILE
//
// Log lines:
//   ready WINDOW
//   found DISPATCHER           the dispatcher answered the search, ready
//   registered LOW             the answer to request 108
//   alarm from=W hex=...       an AlarmRecord (325 bytes) read and deleted
//   event from=W hex=...       a SystemEventRecord (156 bytes) read and deleted
//   unreadable code=C          a record that could not be read
//   found-by W                 a search for service 50 answered
#include <cstdio>
#include <cstring>
#include <string>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "zrtest/peer_log.h"
#include "zrtest/stand_in.h"

namespace {

zrtest::PeerLog g_log;
HWND g_me = nullptr;
HWND g_dispatcher = nullptr;
constexpr UINT_PTR kFindTimer = 1;


unsigned me() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(g_me)); }

void take(WPARAM from, LPARAM lParam, const char* what, size_t size) {
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t r[512] = {};
    const int32_t stored = ZRGlobalReadStructC(h, r, static_cast<WORD>(size));
    if (stored < static_cast<int32_t>(size)) {
        g_log.Line("unreadable code=%u stored=%d", HIWORD(lParam), stored);
        if (stored >= 0) ZRGlobalDeleteStructC(h);
        return;
    }
    ZRGlobalDeleteStructC(h);
    g_log.Line("%s from=%lu hex=%s", what, static_cast<unsigned long>(from), zrtest::HexBytes(r, size).c_str());
}

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SVC_FIND:
        if (HIWORD(lParam) == SVC_ALARMRECV && reinterpret_cast<HWND>(wParam) != hwnd) {
            PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, me(), SvcHalves(FB_ACCEPTED, SVC_ALARMRECV));
            g_log.Line("found-by %lu", static_cast<unsigned long>(wParam));
        }
        return 0;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) == SVC_FIELDBUS && LOWORD(lParam) == FB_ACCEPTED && !g_dispatcher) {
            g_dispatcher = reinterpret_cast<HWND>(wParam);
            KillTimer(hwnd, kFindTimer);
            g_log.Line("found %lu", static_cast<unsigned long>(wParam));
            PostMsgLong(g_dispatcher, WM_SVC_REQUEST3, me(), SvcHalves(0, 108));
        } else if (HIWORD(lParam) == 108) {
            g_log.Line("registered %u", LOWORD(lParam));
        }
        return 0;
    case WM_SVC_DATA:
        if (HIWORD(lParam) == ALARM_CODE_RECORD)
            take(wParam, lParam, "alarm", sizeof(AlarmRecord));
        else if (HIWORD(lParam) == SYSEVENT_CODE_RECORD)
            take(wParam, lParam, "event", sizeof(SystemEventRecord));
        return 0;
    case WM_TIMER:
        // The dispatcher answers once it is ready; until then it is asked again.
        if (!g_dispatcher) TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(108, SVC_FIELDBUS));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--log") == 0) g_log.Open(argv[i + 1]);
    if (ZRServerInit() != 0) return 3;
    WNDCLASS wc{};
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "Alrecv32";
    RegisterClass(&wc);
    g_me = CreateWindowEx(0, "Alrecv32", "Alrecv32", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!g_me) return 4;
    g_log.Line("ready %u", me());
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, me(), MAKELONG(108, SVC_FIELDBUS));
    SetTimer(g_me, kFindTimer, 1000, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    ZRServerUnInitC();
    g_log.Close();
    return 0;
}
