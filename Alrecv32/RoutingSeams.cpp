// What intake and the tick hand to the routing executor and the external
// alarm client: the delay list test, the external copy and the routing icon.
#include <cstring>

#include "ARUTEBUF.h"
#include "Alrecv32.h"
#include "DELAYLST.h"
#include "ZR32.h"

// -1 when no delay list applies to the row's network, else 1 (the row is
// written). The search for a counterpart within the delay belongs to the
// routing executor's delay list.
int CheckDelayList(const void* routeRow) {
    if (!Ar().settings.delayEnabled) return -1;
    const auto* row = static_cast<const ARUTEBUF*>(routeRow);
    char key[4] = {};
    std::snprintf(key, sizeof key, "%03d", row->saSysAdr_byNetAdr);
    DELAYLST d{};
    return DbGetC("DELAYLST", 0, key, sizeof key, &d, sizeof d, DbOpGetEqual, 0) == 0 ? 1 : -1;
}

void SendToExternalClient(const alrecv::ExternalAlarmRecord&) {}
void ExternalClientEvent(int) {}
bool ConnectExternalClient(HWND, LPARAM) { return false; }
void CheckExternalAck() {}
void UpdateRouteIcon() {}
void ZRSCAlarmIntake(const void*) {}

LRESULT CALLBACK AlrecvRouterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        ValidatePaint(hwnd);
        return 0;
    }
    if (msg == WM_TIMER || msg == AR_INTERNAL) return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
