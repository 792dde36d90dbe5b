// What this build of the dispatcher does not serve: unit alarms and connect
// telegrams, remote connections, unit scans, description uploads, the
// connection window and the start of the log collectors. Telegrams are
// traced and acknowledged, requests refused, so nothing waits for them.
#include "ZRCD32.h"

namespace zrcd {

void HandleUnitAlarm(int generation, const uint8_t* record, HWND) {
    DispatcherTrace("ZRCD32: alarm telegram (generation %d, command %u) not handled\n", generation + 1, record[8]);
}

void HandleUnitConnect(const uint8_t* record, HWND) {
    DispatcherTrace("ZRCD32: connect telegram of unit %u not handled\n", RecordDestination(1, record));
}

void HandleConnectNotice(const uint8_t* record) {
    DispatcherTrace("ZRCD32: connect notice of unit %u not handled\n", RecordDestination(0, record));
}

void RemoteLinkConnected(int generation, const uint8_t* record) {
    DispatcherTrace("ZRCD32: remote connection report of unit %u not handled\n", RecordDestination(generation, record));
}

bool RemoteLinkOpenRequest(const RemoteLinkRequest&) { return false; }
bool RemoteLinkCloseRequest(const RemoteLinkRequest&) { return false; }
void RemoteLinkClose(uint32_t, int) {}

bool StartUnitScan(const QueueEntry&, HWND, LPARAM) { return false; }
bool StartDescriptionUpload(HWND, LPARAM) { return false; }
int DeliverUnitScan(QueueEntry& entry) { return RemoveEntry(entry); }
int DeliverDescription(QueueEntry& entry) { return RemoveEntry(entry); }

void UpdateConnectionWindow() {}

void LaunchLogCollector(int generation) {
    DispatcherTrace("ZRCD32: log collector %d not started by this build\n", generation + 1);
}

}  // namespace zrcd
