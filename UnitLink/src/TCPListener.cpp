// Listener and conversation threads of the alarm push.
#include "UnitLink/TCPListener.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Transport {

namespace {

struct ErrorRow { int32_t code; const char* text; };
const ErrorRow kErrorTexts[] = {
        {10013, "Attempt to connect datagram socket to broadcast address failed because                setsockopt option SO_BROADCAST is not enabled."},
        {10014, "The name or namelen parameter is not a valid part of the user                 address space, the namelen parameter is too small, the name parameter                 contains an incorrect address format for the associated address family,                or the first two bytes of the memory block specified by name does not                 match the address family associated with the socket descriptor s"},
        {10022, "The socket is already bound to an address."},
        {10036, "A blocking Windows Sockets 1.1 call is in progress, or the service                 provider is still processing a callback function."},
        {10038, "The descriptor is not a socket."},
        {10048, "A process on the computer is already bound to the same fully-qualified                 address and the socket has not been marked to allow address reuse with                 SO_REUSEADDR."},
        {10049, "The specified address is not a valid address for this computer."},
        {10050, "The network subsystem has failed."},
        {10053, "The virtual circuit was terminated due to a time-out or other failure.                 The application should close the socket as it is no longer usable"},
        {10054, "The virtual circuit was reset by the remote side executing a hard                 or abortive close. The application should close the socket as it                 is no longer usable. On a UPD-datagram socket this error would                 indicate that a previous send operation resulted in an                 ICMP Port Unreachable message."},
        {10055, "Not enough buffers available, too many connections."},
        {10060, "The connection has been dropped because of a network failure or                 because the peer system failed to respond."},
        {10093, "A successful WSAStartup call must occur before using this function."},
        {0, "An unknown error occured"},
};

// A failed socket operation, carrying its Winsock error number.
struct SocketFailure {
    int32_t code;
};

[[noreturn]] void Fail() { throw SocketFailure{WinsockErrorOf(errno)}; }

// Waits until fd is readable or the wake descriptor fires; ms < 0 waits
// without end. 1 readable, 0 time-out, -1 woken (stop requested).
int WaitReadable(int fd, int wakeFd, int ms) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        int n = poll(p, 2, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail();
        if (p[1].revents) return -1;
        return n > 0 ? 1 : 0;
    }
}

void SendAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail();
        data += n;
        len -= static_cast<size_t>(n);
    }
}

// A time of the steady clock as the conversations keep it (never 0).
int64_t Stamp(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() + 1;
}

}  // namespace

const char* SocketErrorText(int32_t code) {
    for (const ErrorRow& r : kErrorTexts)
        if (r.code == code) return r.text;
    return kErrorTexts[sizeof kErrorTexts / sizeof kErrorTexts[0] - 1].text;
}

int32_t WinsockErrorOf(int e) {
    switch (e) {
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EINPROGRESS: case EALREADY: return 10036;
        case EBADF: case ENOTSOCK: return 10038;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ECONNABORTED: return 10053;
        case ECONNRESET: case EPIPE: return 10054;
        case ENOBUFS: case ENOMEM: case EMFILE: case ENFILE: return 10055;
        case ENOTCONN: return 10057;
        case ETIMEDOUT: return 10060;
        default: return 0;
    }
}

// ---------------------------------------------------------------- Thread

Thread::Thread() { wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

Thread::~Thread() {
    StopAndJoin();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool Thread::Start() {
    if (thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> g(endLock_);
        ended_ = false;
    }
    // An object started again (a conversation reused after it was asked to
    // end) forgets the earlier stop request.
    stopRequested_ = 0;
    if (wakeFd_ >= 0) {
        uint64_t count = 0;
        ssize_t n = read(wakeFd_, &count, sizeof count);
        (void)n;
    }
    try {
        thread_ = std::thread(&Thread::Entry, this);
    } catch (...) {
        return false;
    }
    return true;
}

void Thread::Entry() {
    running_ = 1;
    try {
        Run();
    } catch (...) {
    }
    running_ = 0;
    std::lock_guard<std::mutex> g(endLock_);
    ended_ = true;
    endSignal_.notify_all();
}

void Thread::Stop() {
    stopRequested_ = 1;
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        ssize_t n = write(wakeFd_, &one, sizeof one);
        (void)n;
    }
}

bool Thread::HasEnded() {
    if (!thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> g(endLock_);
        if (!ended_) return false;
    }
    thread_.join();
    return true;
}

bool Thread::WaitEnded(int ms) {
    if (!thread_.joinable()) return true;
    std::unique_lock<std::mutex> g(endLock_);
    return endSignal_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ended_; });
}

bool Thread::Idle() {
    if (!thread_.joinable()) return true;
    return HasEnded();
}

void Thread::StopAndJoin() {
    if (!thread_.joinable()) return;
    Stop();
    thread_.join();
}

// ---------------------------------------------------------------- listener

TCPListener::TCPListener(TCPListenerCallback* callback, ITracer* tracer, uint16_t port, std::string bindAddress)
    : tracer_(tracer), port_(port), bindAddress_(std::move(bindAddress)), callback_(callback) {}

TCPListener::~TCPListener() {
    StopAndJoin();
    StopConversations();
}

void TCPListener::Trace(const std::string& text) {
    if (tracer_) tracer_->Trace("%s", text.c_str());
}

void TCPListener::HandOver(char* document, char* reply, char* peer, const char* remote) {
    if (callback_) callback_->OnDocument(port_, document, reply, peer, remote);
}

size_t TCPListener::ConversationCount() {
    std::lock_guard<std::mutex> g(lock_);
    return conversations_.size();
}

bool TCPListener::LocalAddress(uint32_t& address) {
    if (bindAddress_ == "*") {
        address = htonl(INADDR_ANY);
        return true;
    }
    if (!bindAddress_.empty()) {
        in_addr a{};
        if (inet_pton(AF_INET, bindAddress_.c_str(), &a) != 1) {
            errno = EADDRNOTAVAIL;
            Fail();
        }
        address = a.s_addr;
        return true;
    }
    // The host's first address that is not a loopback address (the host
    // name may name 127.0.1.1, which no unit reaches), looked for again once
    // a second until there is one or a stop request.
    for (bool told = false;; told = true) {
        ifaddrs* list = nullptr;
        uint32_t found = 0;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                    (i->ifa_flags & IFF_LOOPBACK))
                    continue;
                const uint32_t a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
                if ((ntohl(a) >> 24) != 127) found = a;
            }
            freeifaddrs(list);
        }
        if (found) {
            address = found;
            return true;
        }
        if (!told)
            Trace("TCP Listener : the host has no address but loopback ones; waiting (AlarmListenAddress "
                  "in [UnitLink] of TESK.INI names the address to listen on, \"*\" every address)");
        if (WaitReadable(-1, WakeFd(), 1000) < 0 || StopRequested()) return false;
    }
}

void TCPListener::Run() {
    Trace("Enter TCPListener::Run()");
    // A listener whose socket fails after it listened sets up again: alarm
    // intake must not end for good on one failure. One that cannot bind at
    // all ends (its settings name no usable address).
    for (;;) {
        bool listened = false;
        try {
            uint32_t address = 0;
            if (LocalAddress(address)) {
                listenSocket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
                if (listenSocket_ < 0) Fail();
                int on = 1;
                setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                sockaddr_in local{};
                local.sin_family = AF_INET;
                local.sin_port = htons(port_);
                local.sin_addr.s_addr = address;
                if (bind(listenSocket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Fail();
                char shown[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &address, shown, sizeof shown);
                Trace("Socket bound to port " + std::to_string(port_) + ": listening on " + shown + ":" +
                      std::to_string(port_));
                if (listen(listenSocket_, SOMAXCONN) != 0) Fail();
                listened = true;
                Accept();
                if (shutdown(listenSocket_, SHUT_RDWR) != 0) {
                    int32_t code = WinsockErrorOf(errno);
                    if (code == 10057)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                    else
                        Trace("TCP Listener Shutdown Faiure: " + std::to_string(code));
                }
                close(listenSocket_);
                listenSocket_ = -1;
            }
        } catch (const SocketFailure& f) {
            Trace(std::string("TCP Listener : ") + SocketErrorText(f.code));
        } catch (...) {
            Trace("TCP Listener : Unknown exception");
        }
        if (listenSocket_ >= 0) {
            close(listenSocket_);
            listenSocket_ = -1;
        }
        if (!listened || StopRequested()) break;
        Trace("TCP Listener : listening again on port " + std::to_string(port_) + " in a second");
        try {
            if (WaitReadable(-1, WakeFd(), 1000) < 0 || StopRequested()) break;
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    try {
        if (callback_) callback_->OnListenerEnd();
    } catch (...) {
        Trace("TCP Listener : Unknown exception");
    }
}

void TCPListener::Accept() {
    bool short_of_resources = false;
    while (!StopRequested()) {
        if (WaitReadable(listenSocket_, WakeFd(), -1) < 0) break;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int s = accept4(listenSocket_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (s < 0) {
            // A connection that went away before it was taken is no
            // failure of the listener.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED || errno == EPROTO) continue;
            // Out of descriptors or memory: the connections wait in the
            // queue until some are free again.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                if (!short_of_resources)
                    Trace(std::string("TCP Listener : ") + SocketErrorText(WinsockErrorOf(errno)) +
                          " Taking connections again shortly.");
                short_of_resources = true;
                if (WaitReadable(-1, WakeFd(), 200) < 0) break;
                continue;
            }
            Fail();
        }
        short_of_resources = false;
        if (StopRequested()) {
            close(s);
            break;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        NewConversation(s, text);
    }
}

void TCPListener::NewConversation(int socket, const std::string& remote) {
    std::lock_guard<std::mutex> g(lock_);
    if (StopRequested()) {
        close(socket);
        return;
    }
    TCPConversator* free = nullptr;
    size_t busy = 0, fromPeer = 0;
    // Conversations asked to end (to make room) no longer count.
    TCPConversator* oldestIdleOfPeer = nullptr;
    // The conversations that count, each with since when it is idle (0: not).
    std::vector<std::pair<TCPConversator*, int64_t>> live;
    for (TCPConversator* c : conversations_) {
        if (c->Idle()) {
            if (!free) free = c;
            continue;
        }
        if (c->StopRequested()) continue;
        ++busy;
        const int64_t since = c->IdleSince() && !c->HasUnreadInput() ? c->IdleSince() : 0;
        live.emplace_back(c, since);
        const bool samePeer = c->Remote() == remote;
        if (samePeer) ++fromPeer;
        if (since && samePeer && (!oldestIdleOfPeer || since < oldestIdleOfPeer->IdleSince())) oldestIdleOfPeer = c;
    }
    const bool peerCap = fromPeer >= limits_.perPeer, totalCap = busy >= limits_.total;
    if (peerCap || totalCap) {
        // The conversation idle longest makes room: one of this address at
        // its cap, any at the cap of all (one of this address first).
        TCPConversator* room = oldestIdleOfPeer;
        const char* why = "idle longest";
        if (!room && !peerCap) {
            // At the cap of all the address that holds most conversations
            // gives up the one idle longest, else the one whose document
            // began longest ago: no address (nor a few) keeps the others
            // out, neither by connections that wait nor by documents it
            // begins and never ends, and a unit that has just connected is
            // not the one to go.
            bool idle = false;
            room = LongestOfFullest(live, idle);
            why = idle ? "of the address holding most, idle longest" : "of the address holding most, its document begun longest";
        }
        if (room) {
            Trace("Conversation with " + room->Remote() + " " + why + ": closed to make room for " + remote);
            room->Stop();
            free = nullptr;
            for (TCPConversator* c : conversations_)
                if (c->Idle()) {
                    free = c;
                    break;
                }
        } else {
            // Nothing to give up: the connection is closed at once and the
            // units already talking go on. Said for the first refusal after
            // a connection was taken, then for every hundredth.
            if (refusedConnections_++ % 100 == 0 || !refusing_)
                Trace("Connection from " + remote + " closed: " +
                      (peerCap ? std::to_string(fromPeer) + " conversations with this address"
                               : std::to_string(busy) + " conversations in all") +
                      " (" + std::to_string(refusedConnections_) + " closed so)");
            refusing_ = true;
            close(socket);
            // The client hears of an address once a minute at most.
            const auto now = std::chrono::steady_clock::now();
            if (capReported_.size() > 1024)
                for (auto it = capReported_.begin(); it != capReported_.end();)
                    it = now - it->second >= std::chrono::minutes(1) ? capReported_.erase(it) : std::next(it);
            auto told = capReported_.find(remote);
            if (capReported_.size() <= 1024 && (told == capReported_.end() || now - told->second >= std::chrono::minutes(1))) {
                capReported_[remote] = now;
                if (callback_) callback_->OnConversationRefused(port_, remote.c_str(), peerCap);
            }
            return;
        }
    }
    refusing_ = false;
    bool reused = free != nullptr;
    if (reused) free->SetSocket(socket, remote);
    else free = new TCPConversator(this, socket, remote);
    if (free->Start()) {
        if (!reused) conversations_.push_back(free);
        return;
    }
    // The object owns the socket now and closes it.
    if (reused) conversations_.remove(free);
    delete free;
}

TCPConversator* TCPListener::LongestOfFullest(const std::vector<std::pair<TCPConversator*, int64_t>>& live,
                                              bool& idle) {
    std::map<std::string, size_t> held;
    for (const auto& [c, idleSince] : live) ++held[c->Remote()];
    TCPConversator* room = nullptr;
    int64_t roomSince = 0;
    size_t most = 0;
    for (const auto& [c, idleSince] : live) {
        const int64_t since = idleSince ? idleSince : c->BegunSince();
        if (!since) continue;
        const size_t n = held[c->Remote()];
        // The most conversations first, then idle before begun, then the longest.
        const bool better = !room || n > most ||
                            (n == most && (idleSince && !idle ? true : !idleSince && idle ? false : since < roomSince));
        if (better) {
            room = c;
            roomSince = since;
            most = n;
            idle = idleSince != 0;
        }
    }
    return room;
}

bool TCPListener::DocumentBegun(const std::string& remote) {
    std::lock_guard<std::mutex> g(begunLock_);
    size_t& n = begun_[remote];
    if (n >= std::max<size_t>(limits_.perPeerBegun, 1)) {
        if (n == 0) begun_.erase(remote);
        return false;
    }
    ++n;
    return true;
}

void TCPListener::DocumentEnded(const std::string& remote) {
    std::lock_guard<std::mutex> g(begunLock_);
    auto it = begun_.find(remote);
    if (it != begun_.end() && --it->second == 0) begun_.erase(it);
}

void TCPListener::StopConversations() {
    std::lock_guard<std::mutex> g(lock_);
    for (TCPConversator* c : conversations_) {
        c->StopAndJoin();
        delete c;
    }
    conversations_.clear();
}

// ---------------------------------------------------------------- conversation

TCPConversator::TCPConversator(TCPListener* listener, int socket, const std::string& remote)
    : listener_(listener), socket_(socket), remote_(remote) {}

TCPConversator::~TCPConversator() {
    StopAndJoin();
    if (socket_ >= 0) close(socket_);
}

bool TCPConversator::HasUnreadInput() const {
    pollfd p{socket_, POLLIN, 0};
    return socket_ >= 0 && poll(&p, 1, 0) > 0;
}

void TCPConversator::SetSocket(int socket, const std::string& remote) {
    socket_ = socket;
    remote_ = remote;
    // A conversation taken again is idle from now, not from its last one.
    idleSince_ = Stamp(std::chrono::steady_clock::now());
}

bool TCPConversator::Pass(std::string& document, char* peer, bool& first, bool& handed, int waitMs) {
    handed = false;
    int ready = WaitReadable(socket_, WakeFd(), waitMs);
    if (ready < 0) return false;
    if (listener_->Tracing()) listener_->Trace("select() returned " + std::to_string(ready));
    char buf[kDocumentSize];
    // Not idle from the moment a piece is taken off the connection: a
    // document may begin with it, and a conversation in the middle of one
    // is not the one to make room. Idle as before if none begins.
    const int64_t idle = ready > 0 ? idleSince_.exchange(0) : 0;
    if (ready > 0) {
        ssize_t n = recv(socket_, buf, kDocumentSize - 1, 0);
        if (n < 0 && errno != EINTR && errno != EAGAIN) Fail();
        if (n > 0) {
            // The piece is read as text: it ends at its first zero byte.
            std::string piece(buf, strnlen(buf, static_cast<size_t>(n)));
            // A zero byte inside an alarm document (before its end) makes it
            // malformed: refused, the connection closed. A terminator after
            // the document is no fault.
            if (piece.size() < static_cast<size_t>(n)) {
                const std::string text = (piece.find("<alarm>") != std::string::npos ? "" : document) + piece;
                if (text.find("<alarm>") != std::string::npos && text.find("</alarm>") == std::string::npos) {
                    listener_->Trace("Document with a zero byte from " + remote_ + " refused");
                    return false;
                }
            }
            if (piece.find("<alarm>") != std::string::npos) {
                document = piece;
            } else if (document.find("<alarm>") != std::string::npos) {
                if (document.size() + piece.size() > kDocumentSize - 1) {
                    listener_->Trace("Document longer than " + std::to_string(kDocumentSize - 1) +
                                     " characters from " + remote_ + " dropped");
                    return false;
                }
                document += piece;
            } else {
                document.clear();
            }
        }
    }
    size_t open = document.find("<alarm>");
    size_t end = document.find("</alarm>");
    if (open != std::string::npos && end != std::string::npos) {
        // A Latin-1 degree sign becomes a blank; the UTF-8 form stays.
        for (size_t i = 0; i < end; ++i)
            if (static_cast<unsigned char>(document[i]) == 0xB0 &&
                (i == 0 || static_cast<unsigned char>(document[i - 1]) != 0xC2))
                document[i] = ' ';
        document.resize(end + std::strlen("</alarm>"));
        char text[kDocumentSize];
        std::memcpy(text, document.c_str(), document.size() + 1);
        char reply[kReplySize] = {};
        document.clear();
        handed = true;
        listener_->HandOver(text, reply, peer, remote_.c_str());
        if (!first) {
            first = true;
            if (peer[0] && listener_->Callback()) listener_->Callback()->OnPeerKnown(listener_->Port(), peer);
        }
        // Idle from before its receipt goes: the unit may connect again the
        // moment it has the receipt, and this conversation must count as
        // idle longer than any the unit opens after it.
        idleSince_ = Stamp(std::chrono::steady_clock::now());
        SendAll(socket_, reply, strnlen(reply, kReplySize));
    }
    if (idle && !handed && document.find("<alarm>") == std::string::npos) idleSince_ = idle;
    ssize_t n = recv(socket_, buf, kDocumentSize, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) {
        listener_->Trace("Connection terminated by Client");
        return false;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        listener_->Trace("Connection to client lost abruptly");
        return false;
    }
    return true;
}

void TCPConversator::Run() {
    std::string document;
    document.reserve(kDocumentSize);
    char peer[kPeerSize] = {};
    bool first = false;
    using Clock = std::chrono::steady_clock;
    // Each phase has its deadline: the first document's start, a begun
    // document's end, the next document after a receipt.
    const ConversationLimits& limits = listener_->Limits();
    auto phaseStart = Clock::now();
    int phaseMs = limits.firstDocumentMs;
    const char* phase = "No document";
    idleSince_ = Stamp(phaseStart);
    try {
        for (;;) {
            const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(phaseStart + std::chrono::milliseconds(phaseMs) - Clock::now());
            const int waitMs = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, 5000));
            const bool wasOpen = document.find("<alarm>") != std::string::npos;
            bool handed = false;
            if (StopRequested() || listener_->StopRequested()) break;
            if (!Pass(document, peer, first, handed, waitMs)) break;
            const auto now = Clock::now();
            if (handed) {
                EndBegun();
                phaseStart = now;
                phaseMs = limits.idleMs;
                phase = "No further document";
            } else if (!wasOpen && document.find("<alarm>") != std::string::npos) {
                if (!listener_->DocumentBegun(remote_)) {
                    listener_->Trace("Document begun from " + remote_ + " while " +
                                     std::to_string(limits.perPeerBegun) +
                                     " documents of this address are begun: connection closed");
                    break;
                }
                begunSince_ = Stamp(now);
                phaseStart = now;
                phaseMs = limits.documentMs;
                phase = "No whole document";
                idleSince_ = 0;
            }
            if (now - phaseStart >= std::chrono::milliseconds(phaseMs)) {
                listener_->Trace(std::string(phase) + " from " + remote_ + " within " + std::to_string(phaseMs / 1000) +
                                 " s: connection closed");
                break;
            }
        }
        if (peer[0] && listener_->Callback()) listener_->Callback()->OnPeerGone(listener_->Port(), peer);
        shutdown(socket_, SHUT_RDWR);
    } catch (const SocketFailure& f) {
        listener_->Trace(std::string("Socket exception : ") + SocketErrorText(f.code));
    } catch (...) {
        listener_->Trace("TCP Listener Exception : Unknown exception");
    }
    EndBegun();
    close(socket_);
    socket_ = -1;
}

void TCPConversator::EndBegun() {
    if (begunSince_.exchange(0)) listener_->DocumentEnded(remote_);
}

}  // namespace Transport
