// Units that push alarm documents over TCP, as the alarm listener sees them:
// each connection comes from a loopback address of its own (127.x.y.z), so
// the listener sees the unit's address as the peer.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zrtest {

// A pushed alarm document with these elements in this order, without white
// space between them.
std::string AlarmDocument(const std::vector<std::pair<std::string, std::string>>& elements);
// A unit's alarm: ref, name, ipAddr, active_state 1, epoch and a MAC address
// of the units' prefix with 0x12 in its fourth byte.
std::string UnitAlarm(const std::string& unitAddress, int ref, const std::string& name = "High Temp");
// The receipt the listener answers for ref.
std::string ReceiptFor(int ref);

class PushClient {
public:
    // Connects from unitAddress to host:port; connected() tells whether it worked.
    PushClient(const std::string& unitAddress, const std::string& host, int port);
    ~PushClient();
    PushClient(const PushClient&) = delete;
    PushClient& operator=(const PushClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // One write of all bytes (no delay of small writes).
    bool Send(const std::string& bytes);
    // Each piece a write of its own, pauseMs apart.
    bool SendPieces(const std::vector<std::string>& pieces, int pauseMs);
    // The next receipt ("<ack ref="N"/>"); empty when none came within
    // timeoutMs or the listener closed the connection.
    std::string Receipt(int timeoutMs = 5000);
    // True when the listener closed the connection within timeoutMs (bytes
    // that came before are kept for Receipt).
    bool ClosedByPeer(int timeoutMs = 5000);
    void Close();
    // An abortive close (the listener sees a reset).
    void Abort();

private:
    // Reads what came within ms; false when the connection is closed.
    bool Fill(int ms);

    int fd_ = -1;
    bool eof_ = false;
    std::string in_;
};

struct PushStormResult {
    // Per unit: receipts that matched the alarm sent, in order.
    std::vector<int> receipted;
    std::vector<std::string> errors;
    double seconds = 0;  // from the common start to the last receipt
};

// Every unit connects first (unit i to ports[i % ports.size()]), then all
// push at once: alarmsPerUnit documents each, the next one after the receipt
// of the one before. The refs of unit i are i * alarmsPerUnit + 1 onwards.
// documentFor(address, ref) gives the document (UnitAlarm when empty).
PushStormResult PushStorm(const std::vector<std::string>& unitAddresses, const std::string& host,
                          const std::vector<int>& ports, int alarmsPerUnit,
                          std::string (*documentFor)(const std::string&, int) = nullptr);

// n unit addresses 127.<b>.<c>.<d> from a base such as "127.31.0.1".
std::vector<std::string> UnitAddresses(const std::string& base, int n);

}  // namespace zrtest
