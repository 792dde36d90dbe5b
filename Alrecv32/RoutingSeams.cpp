// What intake and the tick hand to the external alarm client and the route icon.
#include "Alrecv32.h"
#include "Routing.h"

void SendToExternalClient(const alrecv::ExternalAlarmRecord&) {}
void ExternalClientEvent(int) {}
bool ConnectExternalClient(HWND, LPARAM) { return false; }
void CheckExternalAck() {}
void UpdateRouteIcon() {}
void RefreshRouteList() {}
