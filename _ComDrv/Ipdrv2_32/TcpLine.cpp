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
#include "ServiceMessage.h"

namespace ipdrv2 {

namespace {

// Inbox chunks of the TCP line.
enum ChunkKind { kBytes = 0, kOutEnded = 2, kOutConnected = 3, kInAccepted = 4, kInEnded = 5, kInRefused = 6 };

// The step functions return this for an event they have no use for. Run compares their results
// only with 4 and 15, so the state stays as it is.
constexpr uint16_t kIgnored = 0xFFFD;

// Timer ids of the TCP line (the low byte is the sub-code of its event).
constexpr UINT_PTR kTConnectFailed = 2, kTUsable = 5, kTDialAgain = 9, kTIdle = 10, kTCloseSockets = 11,
                   kTCloseWait = 12, kTListenAgain = 26, kTLookAtQueue = 31, kTFirstFrame = 32,
                   kTIncomingAck = 22;  // acknowledgement time-out of the incoming connection's link

bool In(uint16_t v, uint16_t lo, uint16_t hi) { return v >= lo && v <= hi; }

// Treats 0 and -1 as no socket. With the linger option set, close may wait up to five seconds for
// unsent data.
void CloseSocket(int s) {
    if (s == 0 || s == -1) return;
    linger l{1, 5};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(s);
}

// Writes all bytes to a socket; a connection that fails is left to its reader.
void SendAll(int s, const uint8_t* bytes, size_t count) {
    while (s >= 0 && count) {
        ssize_t n = send(s, bytes, count, MSG_NOSIGNAL);
        // A full send buffer is waited for at most 500 ms at a time. If the socket does not become
        // writable by then, n is still negative, so the rest of the bytes is dropped and the
        // caller is not told.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{s, POLLOUT, 0};
            if (poll(&p, 1, 500) > 0) continue;
        }
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

// Looks at the last two bytes only, so a true result can cover several frames that arrived
// together.
bool EndsFrame(const std::vector<uint8_t>& held) {
    return held.size() >= 2 && held[held.size() - 2] == kDle && held.back() == kEtb;
}

}  // namespace

TcpLine::TcpLine(FrameQueues& q, Router& r) : LineBase(q, r, kTcpLine, true, 19200) {}

void TcpLine::Configure(const TcpConfig& c) {
    config_ = c;
    // In seconds; TakeInbox multiplies it by 1000 for the idle timer.
    idleTimeout_ = c.lifetime;
    blockSeconds_ = c.blockSeconds;
}

void TcpLine::Trace(const std::string& text) {
    std::fprintf(stderr, "Ipdrv2_32 line 7: %s\n", text.c_str());
    TraceText(text);
}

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

// Returns the listening socket, or a negative code that ErrorStep later turns into an event
// number: -2 for no usable address or port, -1 for no socket, -3 for a refused option, -5 for a
// failed bind or listen.
int TcpLine::Listen() {
    auto addresses = LocalAddresses();
    // config_.port counts addresses from 1: with three addresses, 2 picks index 1. The value 255,
    // or a single address, picks index 0. A 0 with several addresses wraps to a huge index and
    // fails the range test below.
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
        // the local host block
        const char* mlnk = D().mlnk.c_str();
        char host[80] = {};
        gethostname(host, sizeof host - 1);
        std::string id = std::string(host) + "," + addresses[choice];
        WritePrivateProfileString("WinSock-B", "HostID", id.c_str(), mlnk);
        WritePrivateProfileString("Host", "Cnt", std::to_string(addresses.size()).c_str(), mlnk);
        Trace(std::string(host) + " , " + addresses[choice] + " : " + std::to_string(config_.listenPort));
    }
    return s;
}

bool TcpLine::Open(HWND window) {
    window_ = window;
    windowState_ = 0;
    dir_ = 1;
    state_[0] = state_[1] = 0;
    // Event 11 takes state 0 through OpenMachine, which listens and starts the accept thread
    // before Run returns. That is why listen_ can be tested on the next line.
    Run(11, 0);
    if (listen_ < 0) return false;
    AddIcon("ZR2.WinSock ch.", "Host", config_.port, "", 109, 110);
    return true;
}

void TcpLine::Close() {
    // Set first, so that a close that finishes in Run does not open the line again. Both threads
    // are joined by the two calls below before the links are reset and the queue is emptied.
    shutdown_ = true;
    StopListening();
    DisconnectOut();
    StopAllTimers();
    RemoveIcon();
    ResetLink();
    ResetLinkOf(incoming_.link);
    queues_.EmptyLine(kTcpLine);
}

void TcpLine::StopListening() {
    // The order matters: the flag ends the accept loop at its next look, within 250 ms, and the
    // shutdown wakes a reader blocked in recv. The listening socket is closed only after the join,
    // since the thread still polls it until then.
    accepting_ = false;
    DisconnectIn();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
}

// Runs on the accept thread. The comparison is an exact one of strings against the dotted text
// from inet_ntop, and the parsed port plays no part.
bool TcpLine::Allowed(const std::string& address) const {
    std::string host;
    uint16_t port = 0;
    ParseHostText(config_.defaultHost, 0, &host, &port);
    if (!host.empty() && host == address) return true;
    for (const auto& a : config_.allowedCallers) {
        ParseHostText(a, 0, &host, &port);
        if (host == address) return true;
    }
    for (const auto& e : router_.Entries()) {
        if (e.line != kTcpLine || e.number.empty()) continue;
        ParseHostText(e.number, 0, &host, &port);
        if (host == address) return true;
    }
    return false;
}

void TcpLine::Refused(const std::string& address) {
    Trace("Connection refused from : " + address);
    constexpr DWORD kReportEvery = 3600u * 1000u;
    const DWORD now = GetTickCount();
    auto it = refusedAt_.find(address);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms, so nothing is reported. Calls that are held back do not renew the stored time, so a
    // host that keeps trying is reported about once an hour.
    if (it != refusedAt_.end() && now - it->second < kReportEvery) return;
    if (refusedAt_.size() >= 1024) refusedAt_.clear();  // a flood of hosts cannot grow it without end
    refusedAt_[address] = now;
    ReportEvent(kTextCallRefused, address);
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
            // in_ is set before the notice goes out, so the window thread can already write to or
            // shut down the connection when it handles kInAccepted.
            std::lock_guard<std::mutex> g(inMutex_);
            in_ = s;
        }
        inbox_.Put(window_, {0, kInAccepted, 0, address});
        // One connection is served; the line listens again after it closed.
        ServeIncoming(s);
        return;
    }
}

// Collects received bytes until they end with a frame end and passes them on as one chunk, with
// value 1 marking the incoming connection. The recv blocks, so the loop is ended from outside by
// DisconnectIn, which shuts the socket down.
void TcpLine::ServeIncoming(int s) {
    std::vector<uint8_t> held;
    uint8_t buf[1024];
    uint32_t overflow = 0;
    while (accepting_) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        held.insert(held.end(), buf, buf + n);
        // Tested before the size limit, so a buffer above the limit is still delivered if a frame
        // ends exactly there.
        if (EndsFrame(held)) {
            inbox_.Put(window_, {0, kBytes, 1, std::move(held)});
            held.clear();
        } else if (held.size() > kHoldLimit) {
            overflow = 1;  // no frame ends here: the peer is cut off
            break;
        }
    }
    {
        // in_ is cleared and the socket closed under one lock. Otherwise a writer or DisconnectIn
        // could use a descriptor number that the system has already given to something else.
        std::lock_guard<std::mutex> g(inMutex_);
        in_ = -1;
        shutdown(s, SHUT_RDWR);
        CloseSocket(s);
    }
    inbox_.Put(window_, {0, kInEnded, overflow, {}});
}

// Waits for the non-blocking connect. A socket also becomes writable when the connect fails, so
// SO_ERROR decides. The generation travels with the notice, so TakeInbox can drop the result of an
// attempt that has since been ended.
void TcpLine::OutLoop(int s, unsigned generation, uint32_t timeoutMs) {
    pollfd p{s, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    if (poll(&p, 1, static_cast<int>(timeoutMs)) <= 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
        inbox_.Put(window_, {generation, kOutEnded, 0, {}});
        return;
    }
    // The window thread reads the connection from here on (its socket events).
    inbox_.Put(window_, {generation, kOutConnected, 0, {}});
}

// A socket event of the outgoing connection, on the window thread.
void TcpLine::SocketEvent(int s, WORD event) {
    if (s != out_ || outState_ != 2) return;  // of a connection already closed
    if (event == FD_READ) {
        uint8_t buf[1024];
        ssize_t n;
        do {
            n = recv(s, buf, sizeof buf, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // nothing came after all
        if (n > 0) {
            SwapIcon();
            // Bytes are passed on as event 0 only in state 5; those that come during the second
            // before kTUsable are read and dropped. The buffer is on the stack, which suffices
            // because Run uses it before returning.
            if (dir_ == 0 && state_[0] == 5) Run(0, 0, buf, static_cast<size_t>(n));
            return;
        }
    }
    // 0 bytes, an error, or the close: the connection is lost.
    DisconnectOut();
    Run(4, 0);
}

// ---- the window thread: the connection logic ----

void TcpLine::Run(uint16_t event, uint16_t sub, const uint8_t* data, size_t count) {
    event_ = event;
    sub_ = sub;
    for (;;) {
        uint8_t& state = state_[dir_];
        switch (state) {
            case 0: {
                answered_ = false;
                if (event_ == 0) return;
                const int r = OpenMachine();
                if (r == 4) {
                    state = 4;
                    subState_ = 0;
                    continue;
                }
                if (r == 15) {
                    state_[0] = state_[1] = 1;
                    continue;
                }
                return;
            }
            case 1:
                ClearTraceTimes();
                if (sub_ == kTDialAgain) {
                    phase_[dir_] = 1;
                    PostMessage(window_, WM_LINE_DIAL, 0, 0);
                }
                if (event_ == 4) {
                    state = 4;
                    subState_ = 0;
                    continue;
                }
                if (event_ == 13) {
                    // The same event 13 then reaches ConnectMachine in state 2, which places the
                    // call.
                    dir_ = 0;
                    state_[0] = 2;
                    continue;
                }
                return;
            case 2: {
                MarkCallStart();
                const int r = ConnectMachine();
                if (r == 4) {
                    state = 4;
                    subState_ = 0;
                    continue;
                }
                if (r == 15) state = 5;
                return;
            }
            case 4:
                if (CloseMachine() == 15) {
                    // The line listens again and its window waits for the next call.
                    dir_ = 1;
                    state_[1] = 0;
                    windowState_ = 0;
                    // After Close the line stays down. Otherwise event 11 is fed to state 0, just
                    // as in Open.
                    if (shutdown_) return;
                    event_ = 11;
                    sub_ = 0;
                    continue;
                }
                return;
            case 5:
                if (ConnectedStep(event_, data, count)) {
                    state = 4;
                    subState_ = 0;
                    continue;
                }
                return;
            default: return;
        }
    }
}

int TcpLine::OpenMachine() {
    if (event_ == 5 || event_ == 12 || event_ == 14) return ErrorStep();
    if (event_ != 11) return kIgnored;
    dir_ = 1;
    connFlag_ = false;
    idleTimeout_ = config_.lifetime;
    TraceState();
    // failedCalls_ steers redialling. After one failure the line reopens, keeps current_ and dials
    // again in ten seconds. After the second, GiveReason has dealt with the requests, so the count
    // starts over at 0 and the queue is looked at afresh.
    if (failedCalls_ >= 2) failedCalls_ = 0;
    if (config_.port && listen_ < 0) {
        const int s = Listen();
        if (s < 0) {
            listenResult_ = s;
            listenError_ = errno;
            StartTimer(kTListenAgain, 5000);
            return -2;
        }
        // listen_ and accepting_ must be set before the thread starts, since its loop ends at once
        // when the flag is false.
        listen_ = s;
        accepting_ = true;
        acceptThread_ = std::thread(&TcpLine::AcceptLoop, this, s);
    }
    phase_[1] = 0;
    ResetLink();
    ResetLinkOf(incoming_.link);
    if (failedCalls_ == 1) {
        StartTimer(kTDialAgain, 10000);
        phase_[1] = 6;
    } else {
        phase_[0] = phase_[1] = 1;
        current_ = 0;
        if (queues_.Count(line_)) StartTimer(kTLookAtQueue, 1000);
    }
    attempts_ = 0;
    return 15;
}

// Listening failed: two more tries, each after a close; then the failure is
// reported and the current call's requests are answered.
int TcpLine::ErrorStep() {
    if (attempts_ < 2) {
        // Returning 4 sends the line through a full close, which ends by opening it again. With
        // attempts_ at 0, the first and second failures retry and the third is reported. The count
        // is then left at 1, so a later round has one retry before the next report.
        ++attempts_;
        return 4;
    }
    // The line cannot listen or call: the requests waiting for it are answered.
    router_.AnswerLine(line_, 5);
    current_ = 0;
    char what[40];
    std::snprintf(what, sizeof what, "ZR2.WinSock [Err:%5d]", listenError_);
    ReportEvent(listenResult_ == -2 ? 101 : listenResult_ == -3 ? 102 : 100, what);
    attempts_ = 1;
    return -2;
}

int TcpLine::ConnectMachine() {
    if (event_ == 13) {
        Connect();
        return 0;
    }
    if (event_ == 14) return TimerStep();
    // These events end the attempt, among them 5 and 8, which TimerStep posts for a failed
    // connect.
    if (In(event_, 4, 10)) return 4;
    return kIgnored;
}

void TcpLine::Connect() {
    // Joins the thread of an earlier attempt. Assigning to outThread_ below while it is still
    // joinable would terminate the program.
    DisconnectOut();
    phase_[0] = 2;
    std::string host;
    uint16_t port = 0;
    ParseHostText(number_, config_.defaultPeerPort, &host, &port);
    StopTimer(kTDialAgain);
    Trace("Connection to : " + host);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    int s = -1;
    // Only dotted IPv4 text is accepted; names are not looked up. Any other text leaves s at -1
    // and takes the same two-second failure path as a refused connect.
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
        StartTimer(kTConnectFailed, 2000);
        return;
    }
    out_ = s;
    outState_ = 1;
    // The connect is waited for on a thread of its own, so a slow gateway
    // holds up no other line.
    outThread_ = std::thread(&TcpLine::OutLoop, this, s, ++generation_, config_.connectTimeout * 1000u);
}

int TcpLine::TimerStep() {
    if (sub_ == kTConnectFailed) {
        // With no failure counted yet, event 8 is posted, and GiveReason keeps the requests for a
        // redial. With one counted, event 5 makes it block the router entry and answer them all.
        PostMessage(window_, WM_LINE_EVENT, failedCalls_ == 1 ? 5 : 8, 0);
        return 0;
    }
    // Comes one second after the connect succeeded. Only now does the call count as good: the
    // failure count is cleared, the link starts fresh, and the result 15 moves Run to state 5.
    if (sub_ == kTUsable) {
        phase_[0] = 4;
        failedCalls_ = 0;
        ResetLink();
        PostMessage(window_, WM_SVC_ANSWER, 0, MAKELONG(line_, LQ_DATA_RECEIVED));
        StartTimer(kTIdle, 30000);
        return 15;
    }
    return 0;
}

// Closes in steps driven by timers. The first pass settles the call's requests, kTCloseSockets
// then closes the sockets, and kTCloseWait waits for the incoming reader's last notice. The result
// 15 tells Run that the line may open again.
int TcpLine::CloseMachine() {
    if (subState_ == 0) {
        if (event_ == 13) return kIgnored;
        closeCounter_ = 0;
        StopAllTimers();
        const uint8_t phase = phase_[dir_];
        if (answered_) failedCalls_ = 0;
        else if (CallFailed(event_, phase)) ++failedCalls_;
        // Must run before phase_ becomes 5, because it decides by the phase in which the call
        // ended, and after failedCalls_ is updated, because it tests for a second failure.
        GiveReason(event_);
        phase_[dir_] = 5;
        StartTimer(kTCloseSockets, 250);
        subState_ = 1;
        return 0;
    }
    if (event_ != 5 && event_ != 14) return kIgnored;
    if (sub_ == kTCloseSockets) {
        StopListening();
        DisconnectOut();
        StartTimer(kTCloseWait, 250);
    } else if (sub_ == kTCloseWait) {
        // connFlag_ is cleared when TakeInbox handles kInEnded. Should that notice not come, the
        // eleventh wait of 500 ms clears the flag, so the close ends after about 5.5 seconds at
        // the latest.
        if (!connFlag_) {
            // Both connections are closed: nothing more of them comes.
            router_.CallEnded(line_);
            subState_ = 0;
            return 15;
        }
        StartTimer(kTCloseWait, 500);
        if (++closeCounter_ > 10) connFlag_ = false;
    }
    return 0;
}

// Answers queued requests according to how far the call had come. Without an element given, it
// works on current_. In phase 2, reason 8 after the first failure does nothing, so the requests
// stay queued; after the second it blocks the entry and answers all of the unit's requests. In
// phase 4 nothing is answered here.
void TcpLine::GiveReason(int reason, Element e) {
    const Element el = e ? e : current_;
    const uint32_t unit = UnitOf(el);
    auto answerOne = [&] { AnswerElement(el, reason); };
    switch (phase_[dir_]) {
        case 1:
            if (reason == 103) answerOne();
            return;
        case 2:
            if (reason == 0 || reason == 4 || reason == 8) {
                if (failedCalls_ > 1) {
                    router_.Block(router_.FindEntry(unit), GetTickCount());
                    router_.AnswerAll(line_, unit, reason);
                }
            } else if (reason == 5) {
                router_.Block(router_.FindEntry(unit), GetTickCount());
                router_.AnswerAll(line_, unit, 5);
            } else if (reason == 101) {
                if (queues_.Data(el)) router_.StatusReply(el, 101);
            } else if (reason == 102) {
                answerOne();
            }
            return;
        case 3:
            if (((reason == 0 || reason == 5 || reason == 8) && failedCalls_ > 1) || reason == 4)
                router_.AnswerAll(line_, unit, 103);
            else if (reason == 102 || reason == 103)
                answerOne();
            return;
        case 4: return;
        default:  // 0, 5, 6
            if (reason == 102 || reason == 103) answerOne();
            return;
    }
}

void TcpLine::DisconnectOut() {
    // Taking the descriptor out first makes late socket events fail the comparison in SocketEvent.
    // The shutdown wakes a thread still waiting for the connect, and the close follows the join,
    // so that thread never polls a reused number. The raised generation outdates notices still in
    // the inbox.
    int s = out_.exchange(-1);
    if (s >= 0 && outState_ == 2) WSAAsyncSelect(s, window_, 0, 0);  // its notices stop
    if (s >= 0) shutdown(s, SHUT_RDWR);
    if (outThread_.joinable()) outThread_.join();
    if (s >= 0) CloseSocket(s);
    ++generation_;
    outState_ = 0;
}

// Only shuts the connection down. The reader in ServeIncoming then closes the socket and reports
// kInEnded, so the rest of the clean-up follows through the inbox.
void TcpLine::DisconnectIn() {
    std::lock_guard<std::mutex> g(inMutex_);
    if (in_ >= 0) shutdown(in_, SHUT_RDWR);
}

// Carries the threads' results over to the window thread, where states, timers and links are
// changed. Incoming chunks have generation 0 and are not checked against generation_.
void TcpLine::TakeInbox() {
    LineInbox::Chunk c;
    while (inbox_.Take(c)) {
        const bool outgoing = c.kind == kOutEnded || c.kind == kOutConnected || (c.kind == kBytes && c.value == 0);
        if (outgoing && c.generation != generation_) continue;  // of an earlier connection
        switch (c.kind) {
            case kBytes:
                SwapIcon();
                if (c.value == 1) {
                    // frames from the incoming connection, for its own link
                    if (state_[1] != 5) break;
                    StopTimer(kTFirstFrame);
                    MarkConnect();
                    if (incoming_.link.Receive(c.bytes.data(), c.bytes.size())) StartTimer(kTIdle, idleTimeout_ * 1000u);
                    NotifyQueue(LQ_DATA_RECEIVED);
                    break;
                }
                if (dir_ != 0 || state_[0] != 5) break;
                Run(0, 0, c.bytes.data(), c.bytes.size());
                break;
            case kOutConnected:
                outState_ = 2;
                WSAAsyncSelect(out_, window_, WM_LINE_SOCKET, FD_READ | FD_CLOSE);
                // The call is not yet usable here; state 2 lasts until this timer fires.
                StartTimer(kTUsable, 1000);
                break;
            case kOutEnded: {
                // Read before DisconnectOut, which sets outState_ to 0.
                const bool wasConnecting = outState_ == 1;
                DisconnectOut();
                if (wasConnecting) StartTimer(kTConnectFailed, 2000);  // the attempt ends two seconds later
                else Run(4, 0);                                         // the connection was lost
                break;
            }
            case kInAccepted:
                connFlag_ = true;
                state_[1] = 5;
                phase_[1] = 4;
                ResetLinkOf(incoming_.link);
                // The caller has ten seconds to send its first frame; the first chunk stops this
                // timer.
                StartTimer(kTFirstFrame, 10000);
                Trace("Connection from : " + std::string(c.bytes.begin(), c.bytes.end()));
                break;
            case kInEnded:
                if (c.value) Trace("incoming connection cut off: no frame end within the hold buffer");
                if (connFlag_) {
                    connFlag_ = false;
                    // With an outgoing call up, only the incoming side is reset. Otherwise event 4
                    // closes the whole line, which then listens again.
                    if (OutgoingConnected())
                        EndIncoming();
                    else
                        Run(4, 0);
                }
                break;
            case kInRefused:
                Refused(std::string(c.bytes.begin(), c.bytes.end()));
                break;
        }
    }
}

void TcpLine::WriteFrame(const uint8_t* bytes, size_t count) {
    // the line's own link: the outgoing connection
    std::lock_guard<std::mutex> g(inMutex_);
    // Without a finished connection the descriptor is -1, and SendAll then writes nothing.
    SendAll(outState_ == 2 ? out_.load() : -1, bytes, count);
}

void TcpLine::IncomingLink::WriteFrame(const uint8_t* bytes, size_t count) {
    // The lock keeps ServeIncoming from closing the socket in the middle of a frame.
    std::lock_guard<std::mutex> g(line_.inMutex_);
    SendAll(line_.in_.load(), bytes, count);
}

uintptr_t TcpLine::IncomingLink::TakeNext(uint8_t* area) {
    if (!line_.IncomingConnected()) return 0;
    return line_.TakeElement(area, kIncoming, &unit_);
}

// Function 3 is a request to close, so the element is freed here and false is returned. The
// function byte has to be read before the element is freed.
bool TcpLine::IncomingLink::AfterSend(uintptr_t element) {
    uint8_t* d = line_.queues_.Data(static_cast<Element>(element));
    if (!d || d[el::kFunction] != 3) return true;
    // A telegram that closes the incoming connection.
    line_.queues_.Free(static_cast<Element>(element));
    line_.ClosingTelegram(kIncoming);
    return false;
}

void TcpLine::IncomingLink::StartAckTimer(uint8_t seconds) { line_.StartTimer(kTIncomingAck, seconds * 1000u); }
void TcpLine::IncomingLink::CancelAckTimer() { line_.StopTimer(kTIncomingAck); }

// Splits one queue between two links. Elements marked kIncoming go only to the incoming link.
// Unmarked ones, with 0, go to it only while no outgoing connection exists, whereas the line's own
// link takes whatever is not marked kIncoming.
bool TcpLine::TakesElement(const uint8_t* d, uint8_t connection) const {
    const uint8_t mark = d[el::kConnection];
    if (connection == kIncoming) return mark == kIncoming || (mark == 0 && !OutgoingConnected());
    return mark != kIncoming;
}

void TcpLine::StepSenders() {
    link_.SenderStep();
    incoming_.link.SenderStep();
}

void TcpLine::EndIncoming() {
    state_[1] = 1;
    phase_[1] = 1;
    StopTimer(kTFirstFrame);
    StopTimer(kTIncomingAck);
    ResetLinkOf(incoming_.link);
    // What was queued for the gateway that called in cannot reach it any more.
    while (Element e = queues_.DequeueIf(line_, [](const uint8_t* d) { return d[el::kConnection] == kIncoming; }))
        queues_.Free(e);
    // The old thread has already posted kInEnded as its last act, so this join is short. It must
    // come before the assignment, which requires a thread that is not joinable.
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listen_ >= 0 && accepting_) acceptThread_ = std::thread(&TcpLine::AcceptLoop, this, listen_);
}

bool TcpLine::AfterSend(uintptr_t element) {
    uint8_t* d = queues_.Data(static_cast<Element>(element));
    if (d && d[el::kFunction] == 3) {
        // A telegram that closes the connection.
        queues_.Free(static_cast<Element>(element));
        // Posted rather than run directly, so the close starts only after this call has returned
        // to the link.
        PostMessage(window_, WM_LINE_EVENT, 4, 0);
        return false;
    }
    return true;
}

// A close meant for the incoming side leaves an outgoing call alone. In the other cases event 4
// closes the line as a whole.
void TcpLine::ClosingTelegram(uint8_t connection) {
    if (connection == kIncoming && OutgoingConnected())
        DisconnectIn();  // its reader ends it
    else
        PostMessage(window_, WM_LINE_EVENT, 4, 0);
}

LRESULT TcpLine::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LINE_TIMER) {
        // Only the low byte names the timer, so flag bits above it are cut off: 0x10A gives 10.
        const unsigned sub = LOWORD(lParam) & 0xFF;
        if (sub == kTIncomingAck) {
            if (IncomingConnected()) incoming_.link.AckTimeout();
            return 0;
        }
        // Without an outgoing connection this timer is not handled here and goes on to
        // HandleLineMessage.
        if (sub == kTFirstFrame && OutgoingConnected()) {
            // a gateway that called in and sends nothing is cut off; the outgoing call goes on
            DisconnectIn();
            return 0;
        }
    }
    if (msg == WM_LINE_SOCKET) {
        SocketEvent(static_cast<int>(wParam), WSAGETSELECTEVENT(lParam));
        return 0;
    }
    if (HandleLineMessage(msg, wParam, lParam)) return 0;
    return DefWindowProc(window_, msg, wParam, lParam);
}

LRESULT CALLBACK TcpLineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TcpLine* line = D().tcp.get();
    // Messages can reach the window while no line object exists; they get the default handling.
    if (!line) return DefWindowProc(hwnd, msg, wParam, lParam);
    return line->Handle(msg, wParam, lParam);
}

}  // namespace ipdrv2
