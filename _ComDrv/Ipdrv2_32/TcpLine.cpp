// Line 7: link frames over TCP, out to the gateway that the router names and
// in from the gateways of the router's hosts.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Ipdrv2_32.h"

namespace ipdrv2 {

namespace {

// Inbox chunks of the TCP line.
enum ChunkKind { kBytes = 0, kOutEnded = 2, kOutConnected = 3, kInAccepted = 4, kInEnded = 5, kInRefused = 6 };

constexpr UINT_PTR kTimerConnectFailed = 2;
constexpr UINT_PTR kTimerConnectAgain = 9;
constexpr UINT_PTR kTimerListenAgain = 26;
constexpr UINT_PTR kTimerFirstFrame = 32;

void Trace(const char* fmt, const std::string& what) {
    std::fprintf(stderr, "Ipdrv2_32 line 7: ");
    std::fprintf(stderr, fmt, what.c_str());
    std::fputc('\n', stderr);
}

void CloseSocket(int s) {
    if (s == 0 || s == -1) return;
    linger l{1, 5};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(s);
}

bool EndsFrame(const std::vector<uint8_t>& held) {
    return held.size() >= 2 && held[held.size() - 2] == kDle && held.back() == kEtb;
}

}  // namespace

TcpLine::TcpLine(FrameQueues& q, Router& r) : LineBase(q, r, kTcpLine, true, 19200) {}

TcpLine::~TcpLine() { Close(); }

std::vector<std::string> TcpLine::LocalAddresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i && out.size() < 10; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[16];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

int TcpLine::Listen() {
    auto addresses = LocalAddresses();
    size_t choice = config_.port == 255 || addresses.size() == 1 ? 0 : config_.port - 1u;
    if (choice >= addresses.size() || !config_.listenPort) return -2;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int one = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        close(s);
        return -3;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(config_.listenPort);
    inet_pton(AF_INET, addresses[choice].c_str(), &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) {
        close(s);
        return -5;
    }
    {
        const char* mlnk = D().mlnk.c_str();
        char host[80] = {};
        gethostname(host, sizeof host - 1);
        std::string id = std::string(host) + "," + addresses[choice];
        WritePrivateProfileString("WinSock-B", "HostID", id.c_str(), mlnk);
        WritePrivateProfileString("Host", "Cnt", std::to_string(addresses.size()).c_str(), mlnk);
        Trace("%s", std::string(host) + " , " + addresses[choice] + " : " + std::to_string(config_.listenPort));
    }
    return s;
}

bool TcpLine::Open(HWND window) {
    window_ = window;
    ResetLink();
    int s = Listen();
    if (s < 0) {
        const int err = errno;
        // Two more tries, five seconds apart; then the failure is reported.
        if (listenTries_ < 2) {
            ++listenTries_;
            StartTimer(kTimerListenAgain, 5000);
            return false;
        }
        char what[40];
        std::snprintf(what, sizeof what, "ZR2.WinSock [Err:%5d]", err);
        ReportEvent(s == -2 ? 101 : s == -3 ? 102 : 100, what);
        return false;
    }
    listenTries_ = 0;
    listen_ = s;
    accepting_ = true;
    acceptThread_ = std::thread(&TcpLine::AcceptLoop, this, s);
    AddIcon("ZR2.WinSock ch.", "Host", config_.port, "", 109, 110);
    return true;
}

void TcpLine::Close() {
    accepting_ = false;
    DisconnectIn();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
    DisconnectOut();
    StopAllTimers();
    RemoveIcon();
    ResetLink();
    queues_.EmptyLine(kTcpLine);
}

bool TcpLine::Allowed(const std::string& address) const {
    std::string host;
    uint16_t port = 0;
    ParseHostText(config_.defaultHost, 0, &host, &port);
    if (!host.empty() && host == address) return true;
    for (const auto& e : router_.Entries()) {
        if (e.line != kTcpLine || e.number.empty()) continue;
        ParseHostText(e.number, 0, &host, &port);
        if (host == address) return true;
    }
    return false;
}

// ---- the threads ----

void TcpLine::AcceptLoop(int ls) {
    while (accepting_) {
        pollfd p{ls, POLLIN, 0};
        if (poll(&p, 1, 250) <= 0) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int s = accept4(ls, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (s < 0) continue;
        char text[16];
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        std::vector<uint8_t> address(text, text + std::strlen(text));
        if (!Allowed(text)) {
            // Only the gateways of the router's hosts may call in.
            close(s);
            inbox_.Put(window_, {0, kInRefused, 0, address});
            continue;
        }
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> g(inMutex_);
            in_ = s;
        }
        inbox_.Put(window_, {0, kInAccepted, 0, address});
        ServeIncoming(s);
    }
}

void TcpLine::ServeIncoming(int s) {
    std::vector<uint8_t> held;
    uint8_t buf[1024];
    uint32_t overflow = 0;
    while (accepting_) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        held.insert(held.end(), buf, buf + n);
        if (EndsFrame(held)) {
            inbox_.Put(window_, {0, kBytes, 1, std::move(held)});
            held.clear();
        } else if (held.size() > kHoldLimit) {
            overflow = 1;  // no frame ends here: the peer is cut off
            break;
        }
    }
    {
        std::lock_guard<std::mutex> g(inMutex_);
        in_ = -1;
        shutdown(s, SHUT_RDWR);
        CloseSocket(s);
    }
    inbox_.Put(window_, {0, kInEnded, overflow, {}});
}

void TcpLine::OutLoop(int s, unsigned generation, uint32_t timeoutMs) {
    pollfd p{s, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, static_cast<int>(timeoutMs)) <= 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
        inbox_.Put(window_, {generation, kOutEnded, 0, {}});
        return;
    }
    inbox_.Put(window_, {generation, kOutConnected, 0, {}});
    uint8_t buf[1024];
    for (;;) {
        pollfd r{s, POLLIN, 0};
        if (poll(&r, 1, -1) < 0 && errno != EINTR) break;
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (n > 0) inbox_.Put(window_, {generation, kBytes, 0, std::vector<uint8_t>(buf, buf + n)});
    }
    inbox_.Put(window_, {generation, kOutEnded, 1, {}});
}

// ---- the window thread ----

void TcpLine::ConnectFor(Element e) {
    uint8_t* d = queues_.Data(e);
    if (!d) return;
    connectUnit_ = GetU32(d + el::kUnitKey);
    int entry = router_.FindEntry(connectUnit_);
    std::string text = entry >= 0 ? router_.Entries()[entry].number : std::string();
    std::string host;
    uint16_t port = 0;
    ParseHostText(text, config_.defaultPeerPort, &host, &port);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    int s = -1;
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1)
        s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s >= 0) {
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            close(s);
            s = -1;
        }
    }
    if (s < 0) {
        StartTimer(kTimerConnectFailed, 2000);
        return;
    }
    Trace("Connection to : %s", host);
    if (outThread_.joinable()) outThread_.join();
    out_ = s;
    outState_ = 1;
    // The connect runs on a thread of its own, so a slow gateway holds up no
    // other line.
    outThread_ = std::thread(&TcpLine::OutLoop, this, s, ++generation_, config_.connectTimeout * 1000u);
}

void TcpLine::DisconnectOut() {
    int s = out_.exchange(-1);
    if (s >= 0) shutdown(s, SHUT_RDWR);
    if (outThread_.joinable()) outThread_.join();
    if (s >= 0) CloseSocket(s);
    ++generation_;
    if (outState_ == 2 && in_ < 0) {
        StopTimer(20);
        ResetLink();
    }
    outState_ = 0;
    StopTimer(kTimerIdle);
}

void TcpLine::DisconnectIn() {
    std::lock_guard<std::mutex> g(inMutex_);
    if (in_ >= 0) shutdown(in_, SHUT_RDWR);
}

void TcpLine::OnQueue() {
    if (!MaySend() && outState_ == 0) {
        // A failed connect is tried again only after its pause.
        if (D().timers.Running(kTimerConnectFailed, line_) || D().timers.Running(kTimerConnectAgain, line_)) return;
        while (Element next = queues_.Peek(kTcpLine)) {
            if (router_.MayGo(next, false, {}, GetTickCount(), config_.blockSeconds, nullptr, nullptr)) {
                ConnectFor(next);
                return;
            }
            router_.AnswerOne(next, kTcpLine, 103);  // its router entry is blocked
        }
        return;
    }
    link_.SenderStep();
}

// A connect that failed or timed out: two seconds later the attempt ends.
// After the first the line tries again in ten seconds; after the second the
// router entry is blocked and the unit's requests are answered.
void TcpLine::ConnectFailed() {
    const bool second = failedCalls_ == 1;
    ++failedCalls_;
    if (second) {
        router_.Block(router_.FindEntry(connectUnit_), GetTickCount());
        router_.AnswerAll(kTcpLine, connectUnit_, 5);
        failedCalls_ = 0;
        if (queues_.Count(kTcpLine)) OnQueue();
        return;
    }
    StartTimer(kTimerConnectAgain, 10000);
}

void TcpLine::TakeInbox() {
    LineInbox::Chunk c;
    while (inbox_.Take(c)) {
        const bool outgoing = c.kind == kOutEnded || c.kind == kOutConnected || (c.kind == kBytes && c.value == 0);
        if (outgoing && c.generation != generation_) continue;  // of an earlier connection
        switch (c.kind) {
            case kBytes:
                SwapIcon();
                if (c.value == 1) StopTimer(kTimerFirstFrame);
                if (link_.Receive(c.bytes.data(), c.bytes.size())) StartTimer(kTimerIdle, config_.lifetime * 1000u);
                link_.SenderStep();
                break;
            case kOutConnected:
                outState_ = 2;
                failedCalls_ = 0;
                ResetLink();
                StartTimer(kTimerIdle, config_.lifetime * 1000u);
                link_.SenderStep();
                break;
            case kOutEnded: {
                const bool wasConnecting = outState_ == 1;
                DisconnectOut();
                if (wasConnecting) StartTimer(kTimerConnectFailed, 2000);
                else if (queues_.Count(kTcpLine)) OnQueue();
                break;
            }
            case kInAccepted:
                Trace("Connection from : %s", std::string(c.bytes.begin(), c.bytes.end()));
                if (outState_ != 2) ResetLink();
                StartTimer(kTimerFirstFrame, 10000);
                StartTimer(kTimerIdle, config_.lifetime * 1000u);
                break;
            case kInEnded:
                if (c.value) Trace("%s", "incoming connection cut off: no frame end within the hold buffer");
                StopTimer(kTimerFirstFrame);
                if (outState_ != 2) {
                    StopTimer(20);
                    StopTimer(kTimerIdle);
                    ResetLink();
                }
                break;
            case kInRefused:
                Trace("Connection refused from : %s", std::string(c.bytes.begin(), c.bytes.end()));
                break;
        }
    }
}

void TcpLine::OnTimer(UINT_PTR id) {
    if (id == 20) {
        if (MaySend()) link_.AckTimeout();
    } else if (id == kTimerIdle) {
        if (link_.senderState() == SenderState::Ready && !queues_.Count(kTcpLine)) {
            DisconnectOut();
            DisconnectIn();
        } else {
            StartTimer(kTimerIdle, config_.lifetime * 1000u);
        }
    } else if (id == kTimerFirstFrame) {
        DisconnectIn();  // an incoming connection that never sent a frame
    } else if (id == kTimerConnectFailed) {
        ConnectFailed();
    } else if (id == kTimerConnectAgain) {
        OnQueue();
    } else if (id == kTimerListenAgain) {
        Open(window_);
    }
}

void TcpLine::WriteFrame(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> g(inMutex_);
    int s = SendSocket();
    if (s < 0) return;
    while (count) {
        ssize_t n = send(s, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{s, POLLOUT, 0};
            if (poll(&p, 1, 500) > 0) continue;
        }
        if (n <= 0) return;  // the reader sees the connection end
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    StartTimer(kTimerIdle, config_.lifetime * 1000u);
}

bool TcpLine::AfterSend(uintptr_t element) {
    uint8_t* d = queues_.Data(static_cast<Element>(element));
    if (d && d[el::kFunction] == 3) {
        // A telegram that closes the connection.
        queues_.Free(static_cast<Element>(element));
        PostMessage(window_, WM_LINE_EVENT, 4, 0);
        return false;
    }
    return true;
}

void TcpLine::ClosingTelegram() { PostMessage(window_, WM_LINE_EVENT, 4, 0); }

LRESULT TcpLine::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LINE_QUEUE: OnQueue(); return 0;
        case WM_LINE_TIMER: OnTimer(LOWORD(lParam)); return 0;
        case WM_LINE_INBOX: TakeInbox(); return 0;
        case WM_LINE_EVENT:
            if (wParam == 4) {
                DisconnectOut();
                DisconnectIn();
            }
            return 0;
    }
    return DefWindowProc(window_, msg, wParam, lParam);
}

LRESULT CALLBACK TcpLineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TcpLine* line = D().tcp.get();
    if (!line) return DefWindowProc(hwnd, msg, wParam, lParam);
    return line->Handle(msg, wParam, lParam);
}

}  // namespace ipdrv2
