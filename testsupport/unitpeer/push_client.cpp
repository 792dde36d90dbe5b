/*
 * Plays the units that push alarm documents over TCP and wait for a receipt to each. A PushClient
 * holds one connection: Send writes to it, and Fill is the one place that reads, adding to a
 * buffer from which Receipt cuts whole answers and noting the end of the stream for ClosedByPeer.
 * PushStorm runs one such client per unit, each in its own thread, and lets them all start sending
 * together.
 */
#include "zrtest/push_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <latch>
#include <thread>

namespace zrtest {

// Elements keep their order and may repeat. Names and texts go in as they are, so a caller must
// escape markup characters itself, or can leave them in to build a malformed document.
std::string AlarmDocument(const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string d = "<alarm>";
    for (const auto& [name, text] : elements) d += "<" + name + ">" + text + "</" + name + ">";
    return d + "</alarm>";
}

std::string UnitAlarm(const std::string& unitAddress, int ref, const std::string& name) {
    return AlarmDocument({{"ref", std::to_string(ref)},
                          {"storeName", "Store 12"},
                          {"unitName", "Unit A"},
                          {"deviceName", "Case 1"},
                          {"nodetype", "16"},
                          {"addr", "3-12"},
                          {"name", name},
                          {"status", "ACTIVE"},
                          {"value", "12.5"},
                          {"setting", "10.0"},
                          {"acknowledgement", "No"},
                          {"epoch", "1262304000"},
                          {"macAddr", "00:D0:EA:12:34:56"},
                          {"ipAddr", unitAddress},
                          {"severity", "2"},
                          {"active_state", "1"},
                          {"acked_state", "0"},
                          {"cleared_state", "0"}});
}

std::string ReceiptFor(int ref) { return "<ack ref=\"" + std::to_string(ref) + "\"/>"; }

PushClient::PushClient(const std::string& unitAddress, const std::string& host, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in src{}, dst{};
    src.sin_family = dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(port));
    // The source address has to be bound before connecting, so that the server sees the connection
    // come from the unit's address. The source port stays 0, which lets the kernel choose one.
    // After any failure fd_ is not set, and Send then returns false.
    if (inet_pton(AF_INET, unitAddress.c_str(), &src.sin_addr) != 1 ||
        inet_pton(AF_INET, host.c_str(), &dst.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

PushClient::~PushClient() { Close(); }

void PushClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void PushClient::Abort() {
    if (fd_ < 0) return;
    // Lingering switched on with a time of zero makes close drop unsent data and reset the
    // connection instead of ending it in the normal way.
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

bool PushClient::Send(const std::string& bytes) {
    size_t done = 0;
    // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns a
    // connection closed by the peer into an error return instead of a SIGPIPE that would end the
    // test.
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

bool PushClient::SendPieces(const std::vector<std::string>& pieces, int pauseMs) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The pause falls between pieces only: three pieces at 50 ms wait 100 ms in total.
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (!Send(pieces[i])) return false;
    }
    return true;
}

bool PushClient::Fill(int ms) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, ms);
    // Running out of time also returns true; false means that nothing more can arrive. Callers
    // therefore have to check the buffer and their own deadline after each call.
    if (r <= 0) return true;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    return true;
}

std::string PushClient::Receipt(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the clock, so a receipt that has already arrived is
        // returned even with a timeout of 0. With <ack ref="1"/><ack buffered, the match is at 12,
        // 14 characters are returned and <ack stays for the next call.
        size_t end = in_.find("/>");
        if (end != std::string::npos) {
            std::string r = in_.substr(0, end + 2);
            in_.erase(0, end + 2);
            return r;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(static_cast<int>(left.count()))) return "";
    }
}

bool PushClient::ClosedByPeer(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // One look at the connection at least, also with no time to wait.
    for (;;) {
        if (eof_) return true;
        if (fd_ < 0) return false;
        const auto left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        // Data that arrives during the wait is kept in the buffer for a later Receipt; only the
        // end of the stream or a read error sets eof_.
        Fill(static_cast<int>(left));
        if (eof_) return true;
        if (left == 0) return false;
    }
}

PushStormResult PushStorm(const std::vector<std::string>& units, const std::string& host, const std::vector<int>& ports,
                          int alarmsPerUnit, std::string (*documentFor)(const std::string&, int)) {
    PushStormResult result;
    result.receipted.assign(units.size(), 0);
    std::vector<std::string> errors(units.size());
    // The extra count is for the calling thread: three units give a count of 4.
    std::latch connected(static_cast<std::ptrdiff_t>(units.size()) + 1), go(1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < units.size(); ++i) {
        threads.emplace_back([&, i] {
            PushClient c(units[i], host, ports[i % ports.size()]);
            // Counted down after a failed connection too, or the calling thread would wait for
            // ever.
            connected.count_down();
            go.wait();
            if (!c.connected()) {
                errors[i] = units[i] + ": no connection";
                return;
            }
            for (int k = 0; k < alarmsPerUnit; ++k) {
                // Gives each unit its own range of numbers: with 10 alarms per unit, unit 0 uses 1
                // to 10 and unit 1 uses 11 to 20.
                int ref = static_cast<int>(i) * alarmsPerUnit + k + 1;
                std::string doc = documentFor ? documentFor(units[i], ref) : UnitAlarm(units[i], ref);
                std::string r;
                if (c.Send(doc)) r = c.Receipt(10000);
                // If Send fails, r is still empty and cannot match, so one check covers failed
                // sends, timeouts and wrong answers.
                if (r != ReceiptFor(ref)) {
                    errors[i] = units[i] + ": alarm " + std::to_string(ref) + " answered \"" + r + "\"";
                    return;
                }
                // Each thread writes only the slots of its own index, so no lock is needed; the
                // calling thread reads them after the joins.
                ++result.receipted[i];
            }
        });
    }
    connected.arrive_and_wait();
    // The clock starts once every connection attempt is over and before the threads are released,
    // so connecting is not part of the measured time.
    auto start = std::chrono::steady_clock::now();
    go.count_down();
    for (auto& t : threads) t.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& e : errors)
        if (!e.empty()) result.errors.push_back(e);
    return result;
}

std::vector<std::string> UnitAddresses(const std::string& base, int n) {
    in_addr a{};
    inet_pton(AF_INET, base.c_str(), &a);
    uint32_t first = ntohl(a.s_addr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        // Counting is done in host byte order, so it carries over: a last octet of 255 is followed
        // by 0 with the third octet one higher.
        in_addr x{htonl(first + static_cast<uint32_t>(i))};
        char buf[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &x, buf, sizeof buf);
        out.push_back(buf);
    }
    return out;
}

}  // namespace zrtest
