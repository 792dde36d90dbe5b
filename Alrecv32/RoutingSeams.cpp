// What intake and the tick hand to the external alarm client.
#include "Alrecv32.h"
#include "Routing.h"

void SendToExternalClient(const alrecv::ExternalAlarmRecord&) {}
void ExternalClientEvent(int) {}
bool ConnectExternalClient(HWND, LPARAM) { return false; }
void CheckExternalAck() {}
