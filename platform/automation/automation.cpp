// Automation over Unix-domain sockets in the session folder.
#include "zrplatform/automation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "zrplatform/session.h"

namespace zrm::automation {

namespace {

constexpr uint8_t kCall = 1;
constexpr uint8_t kReply = 2;
constexpr uint32_t kMaxFrame = 64u * 1024u * 1024u;

std::string dir() {
    std::string d = session_dir() + "/automation";
    mkdir(d.c_str(), 0700);
    return d;
}

// ProgIDs become file names; anything outside a safe set is replaced.
std::string file_stem(const std::string& progid) {
    std::string s;
    for (char c : progid) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        s += ok ? c : '_';
    }
    return s;
}

std::string socket_path(const std::string& progid) { return dir() + "/" + file_stem(progid) + ".sock"; }

bool fill_addr(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peer_is_same_user(int fd) {
    ucred cr{};
    socklen_t len = sizeof cr;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) != 0) return false;
    return cr.uid == getuid();
}

// A server of another user is never spoken to, whatever socket it put in our way.
int connect_to(const std::string& path) {
    sockaddr_un a;
    if (!fill_addr(path, a)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !peer_is_same_user(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A client's wait for its server: until `deadline` (a tick count) when one
// is given. False when the time ran out, with `timed_out` set.
struct Deadline {
    bool set = false;
    DWORD end = 0;
    bool timed_out = false;
    bool wait(int fd, short events) {
        if (!set) return true;
        for (;;) {
            const int32_t left = static_cast<int32_t>(end - GetTickCount());
            if (left <= 0) return !(timed_out = true);
            pollfd pf{fd, events, 0};
            const int r = poll(&pf, 1, left);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return true;  // the send or receive reports it
        }
    }
};

// With a deadline the socket is written without blocking and waited for only
// while it is full: a call mostly fits at once, so no wait is asked first.
bool write_all(int fd, const void* p, size_t n, Deadline* dl = nullptr) {
    auto* b = static_cast<const char*>(p);
    while (n) {
        ssize_t w = send(fd, b, n, MSG_NOSIGNAL | (dl ? MSG_DONTWAIT : 0));
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && dl) {
            if (!dl->wait(fd, POLLOUT)) return false;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool read_all(int fd, void* p, size_t n, Deadline* dl = nullptr) {
    auto* b = static_cast<char*>(p);
    while (n) {
        if (dl && !dl->wait(fd, POLLIN)) return false;
        ssize_t r = recv(fd, b, n, dl ? MSG_DONTWAIT : 0);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && dl) continue;
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool send_frame(int fd, const std::string& payload, Deadline* dl = nullptr) {
    uint32_t n = static_cast<uint32_t>(payload.size());
    std::string frame(reinterpret_cast<const char*>(&n), 4);
    frame += payload;
    return write_all(fd, frame.data(), frame.size(), dl);
}

// A client's read of the next reply into `in`, which keeps what came of a
// reply whose wait ran out, so a late reply is read whole by the next call.
bool recv_frame_into(int fd, std::string& in, std::string& payload, Deadline& dl) {
    for (;;) {
        if (in.size() >= 4) {
            uint32_t n;
            std::memcpy(&n, in.data(), 4);
            if (n > kMaxFrame) return false;
            if (in.size() >= 4 + static_cast<size_t>(n)) {
                payload = in.substr(4, n);
                in.erase(0, 4 + static_cast<size_t>(n));
                return true;
            }
        }
        if (!dl.wait(fd, POLLIN)) return false;
        char buf[65536];
        ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) return false;
        in.append(buf, static_cast<size_t>(r));
    }
}

unsigned peer_pid(int fd) {
    ucred cr{};
    socklen_t len = sizeof cr;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0 ? static_cast<unsigned>(cr.pid) : 0;
}

// ---- encoding ----
struct Writer {
    std::string out;
    template <class T>
    void put(T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void blob(const void* p, size_t n) {
        put<uint32_t>(static_cast<uint32_t>(n));
        out.append(static_cast<const char*>(p), n);
    }
    void variant(const Variant& v) {
        put<uint16_t>(v.vt);
        if (v.vt & VT_ARRAY) blob(v.bytes.data(), v.bytes.size());
        else if ((v.vt & 0xFFF) == VT_BSTR) blob(v.str.data(), v.str.size());
        else put<int64_t>(v.i);
    }
};

struct Reader {
    const std::string& in;
    size_t pos = 0;
    bool ok = true;
    template <class T>
    T get() {
        T v{};
        if (pos + sizeof v > in.size()) { ok = false; return v; }
        std::memcpy(&v, in.data() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    bool blob(std::string& s) {
        uint32_t n = get<uint32_t>();
        if (!ok || pos + n > in.size()) return ok = false;
        s.assign(in.data() + pos, n);
        pos += n;
        return true;
    }
    bool variant(Variant& v) {
        v.vt = get<uint16_t>();
        if (!ok) return false;
        if (v.vt & VT_ARRAY) {
            std::string s;
            if (!blob(s)) return false;
            v.bytes.assign(s.begin(), s.end());
        } else if ((v.vt & 0xFFF) == VT_BSTR) {
            if (!blob(v.str)) return false;
        } else {
            v.i = get<int64_t>();
        }
        return ok;
    }
};

std::string registration_file() { return session_dir() + "/automation.reg"; }

std::string registered_executable(const std::string& progid) {
    std::ifstream f(registration_file());
    std::string line, found;
    while (std::getline(f, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos && line.compare(0, eq, progid) == 0) found = line.substr(eq + 1);
    }
    if (!found.empty()) return found;
    std::string first = progid.substr(0, progid.find('.'));
    std::string exe = program_dir() + "/" + first;
    if (access(exe.c_str(), X_OK) == 0) return exe;
    return {};
}

// Starts the server detached from the caller, so it outlives it and leaves no zombie.
bool spawn_server(const std::string& exe) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (fork() == 0) {
            setsid();
            int null = open("/dev/null", O_RDWR);
            // A server outlives the client that started it: it keeps none of
            // the client's descriptors, so nobody waits on its output.
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execl(exe.c_str(), exe.c_str(), "-Embedding", static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace

bool IsEmbeddingSwitch(const char* arg) {
    if (!arg) return false;
    if (*arg == '-' || *arg == '/') ++arg;
    return strcasecmp(arg, "Embedding") == 0 || strcasecmp(arg, "Automation") == 0;
}

// ---- client ----
Client::Client() = default;
Client::~Client() { Release(); }

// A server that has ended shows as a hang-up of the connection.
bool Client::connected() const {
    if (fd_ < 0) return false;
    pollfd pf{fd_, POLLRDHUP, 0};
    return !(poll(&pf, 1, 0) == 1 && (pf.revents & (POLLRDHUP | POLLHUP | POLLERR)));
}

void Client::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    stale_ = 0;
    in_.clear();
}

HRESULT Client::Create(const std::string& progid, DWORD start_timeout_ms) {
    Release();
    progid_ = progid;
    std::string sock = socket_path(progid);
    if ((fd_ = connect_to(sock)) >= 0) return S_OK;
    if (start_timeout_ms == 0) return CO_E_SERVER_EXEC_FAILURE;

    // One client at a time starts the server; the others wait on the lock and
    // then find it running.
    std::string lock = dir() + "/" + file_stem(progid) + ".lock";
    int lfd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lfd < 0) return CO_E_SERVER_EXEC_FAILURE;
    while (flock(lfd, LOCK_EX) != 0 && errno == EINTR) {
    }
    HRESULT hr = S_OK;
    if ((fd_ = connect_to(sock)) < 0) {
        std::string exe = registered_executable(progid);
        if (exe.empty()) {
            hr = REGDB_E_CLASSNOTREG;
        } else if (!spawn_server(exe)) {
            hr = CO_E_SERVER_EXEC_FAILURE;
        } else {
            DWORD start = GetTickCount();
            while ((fd_ = connect_to(sock)) < 0) {
                if (GetTickCount() - start > start_timeout_ms) {
                    hr = CO_E_SERVER_EXEC_FAILURE;
                    break;
                }
                Sleep(10);
            }
        }
    }
    flock(lfd, LOCK_UN);
    close(lfd);
    return hr;
}

HRESULT Client::Invoke(int32_t dispid, std::vector<Variant>& args, Variant* result, Exception* exc) {
    if (fd_ < 0) return RPC_E_DISCONNECTED;
    Writer w;
    w.put<uint8_t>(kCall);
    w.put<int32_t>(dispid);
    w.put<uint16_t>(static_cast<uint16_t>(args.size()));
    for (const auto& a : args) w.variant(a);
    std::string reply;
    Deadline dl;
    dl.set = true;
    const unsigned limit = server_reply_timeout_ms();
    dl.end = GetTickCount() + limit;
    auto no_answer = [&] {
        std::fprintf(stderr, "zrm: the automation server of %s (pid %u) did not answer call %d within %u ms\n",
                     progid_.c_str(), peer_pid(fd_), dispid, limit);
        return RPC_E_TIMEOUT;
    };
    // First the answers still owed to calls whose wait ran out.
    while (stale_) {
        if (!recv_frame_into(fd_, in_, reply, dl)) {
            if (dl.timed_out) return no_answer();
            Release();
            return RPC_E_DISCONNECTED;
        }
        --stale_;
    }
    if (!send_frame(fd_, w.out, &dl)) {
        // A call cut in the middle cannot be finished: the connection goes.
        Release();
        return dl.timed_out ? no_answer() : RPC_E_DISCONNECTED;
    }
    if (!recv_frame_into(fd_, in_, reply, dl)) {
        if (dl.timed_out) {
            // The connection stays, owing this answer: the server's clients
            // (and the store it keeps for them) are not lost to a slow moment.
            ++stale_;
            return no_answer();
        }
        Release();
        return RPC_E_DISCONNECTED;
    }
    Reader r{reply};
    if (r.get<uint8_t>() != kReply) {
        Release();
        return RPC_E_DISCONNECTED;
    }
    HRESULT hr = r.get<int32_t>();
    if (hr == DISP_E_EXCEPTION) {
        Exception e;
        e.code = r.get<uint16_t>();
        r.blob(e.source);
        r.blob(e.description);
        if (exc) *exc = e;
    }
    Variant res;
    r.variant(res);
    uint16_t n = r.get<uint16_t>();
    std::vector<Variant> back(n);
    for (auto& v : back) r.variant(v);
    if (!r.ok) {
        Release();
        return RPC_E_DISCONNECTED;
    }
    if (result) *result = res;
    for (size_t k = 0; k < args.size() && k < back.size(); ++k)
        if (args[k].is_byref()) args[k] = back[k];
    return hr;
}

// ---- server ----
struct Server::Impl {
    std::function<std::unique_ptr<Object>()> factory;
    std::vector<int> listeners;
    std::vector<std::string> paths;
    std::vector<int> instance_locks;
    std::map<int, std::unique_ptr<Object>> clients;
    // What has come from each client and is not served yet: a read takes
    // whatever the client sent, which may be more than one call (a client
    // whose wait for an answer ran out sends its next call while that answer
    // is still on its way) or the start of the next one.
    std::map<int, std::string> pending;
    int wake[2] = {-1, -1};
    int ep = -1;  // every listener, client and the wake pipe
    bool stop = false;
    bool had_client = false;

    void watch(int fd) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }

    void accept_from(int lfd) {
        int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        if (!peer_is_same_user(c)) {
            close(c);
            return;
        }
        timeval tv{5, 0};  // a client that stalls mid-frame is dropped
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        clients[c] = factory();
        watch(c);
        had_client = true;
    }

    // Reads what the client sent and answers every whole call in it, in
    // order. A call that has only begun is waited for (within the socket's
    // receive time-out: a client that stalls mid-frame is dropped).
    void serve(int c) {
        char buf[65536];
        ssize_t got;
        do {
            got = recv(c, buf, sizeof buf, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {
            drop(c);
            return;
        }
        std::string& in = pending[c];
        in.append(buf, static_cast<size_t>(got));
        std::string req;
        while (!in.empty()) {
            const size_t have = in.size();
            if (have < 4) {
                in.resize(4);
                if (!read_all(c, in.data() + have, 4 - have)) {
                    drop(c);
                    return;
                }
            }
            uint32_t n = 0;
            std::memcpy(&n, in.data(), 4);
            if (n > kMaxFrame) {
                drop(c);
                return;
            }
            const size_t whole = 4 + static_cast<size_t>(n);
            if (in.size() < whole) {
                const size_t had = in.size();
                in.resize(whole);
                if (!read_all(c, in.data() + had, whole - had)) {
                    drop(c);
                    return;
                }
            }
            req.assign(in, 4, n);
            in.erase(0, whole);
            if (!answer(c, req)) return;  // dropped
        }
    }

    // Runs one call and sends its answer; false when the client was dropped.
    bool answer(int c, const std::string& req) {
        Reader r{req};
        uint8_t kind = r.get<uint8_t>();
        int32_t dispid = r.get<int32_t>();
        uint16_t n = r.get<uint16_t>();
        std::vector<Variant> args(n);
        for (auto& a : args) r.variant(a);
        if (!r.ok || kind != kCall) {
            drop(c);
            return false;
        }
        Variant result;
        Exception exc;
        HRESULT hr = clients[c]->Invoke(dispid, args, result, exc);
        Writer w;
        w.put<uint8_t>(kReply);
        w.put<int32_t>(hr);
        if (hr == DISP_E_EXCEPTION) {
            w.put<uint16_t>(exc.code);
            w.blob(exc.source.data(), exc.source.size());
            w.blob(exc.description.data(), exc.description.size());
        }
        w.variant(result);
        w.put<uint16_t>(static_cast<uint16_t>(args.size()));
        for (const auto& a : args) w.variant(a);
        if (!send_frame(c, w.out)) {
            drop(c);
            return false;
        }
        return true;
    }

    void drop(int c) {
        epoll_ctl(ep, EPOLL_CTL_DEL, c, nullptr);
        clients.erase(c);
        pending.erase(c);
        close(c);
    }
};

Server::Server(std::function<std::unique_ptr<Object>()> factory) : impl_(new Impl) {
    impl_->factory = std::move(factory);
    impl_->ep = epoll_create1(EPOLL_CLOEXEC);
    if (pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0) impl_->wake[0] = impl_->wake[1] = -1;
    if (impl_->wake[0] >= 0) impl_->watch(impl_->wake[0]);
}

Server::~Server() {
    for (auto& [c, obj] : impl_->clients) close(c);
    impl_->clients.clear();
    for (size_t k = 0; k < impl_->listeners.size(); ++k) {
        close(impl_->listeners[k]);
        unlink(impl_->paths[k].c_str());
    }
    for (int l : impl_->instance_locks) close(l);
    if (impl_->wake[0] >= 0) close(impl_->wake[0]);
    if (impl_->wake[1] >= 0) close(impl_->wake[1]);
    if (impl_->ep >= 0) close(impl_->ep);
}

bool Server::Listen(const std::vector<std::string>& progids) {
    for (const auto& id : progids) {
        // The instance lock is held for the server's life: a second instance
        // fails here instead of taking over the socket.
        std::string inst = dir() + "/" + file_stem(id) + ".instance";
        int lk = open(inst.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lk < 0 || flock(lk, LOCK_EX | LOCK_NB) != 0) {
            if (lk >= 0) close(lk);
            return false;
        }
        impl_->instance_locks.push_back(lk);
        std::string path = socket_path(id);
        sockaddr_un a;
        if (!fill_addr(path, a)) return false;
        unlink(path.c_str());
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // Bind under a temporary name and rename, so a client never connects
        // to a socket that is not yet listening.
        std::string tmp = path + ".tmp";
        sockaddr_un t;
        fill_addr(tmp, t);
        unlink(tmp.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0 || listen(fd, 64) != 0 ||
            rename(tmp.c_str(), path.c_str()) != 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        impl_->listeners.push_back(fd);
        impl_->paths.push_back(path);
        impl_->watch(fd);
    }
    return true;
}

bool Server::Register(const std::vector<std::string>& progids, const std::string& executable) {
    std::string file = registration_file();
    std::ifstream in(file);
    std::stringstream keep;
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        bool replaced = false;
        for (const auto& id : progids)
            if (eq != std::string::npos && line.compare(0, eq, id) == 0) replaced = true;
        if (!replaced && !line.empty()) keep << line << '\n';
    }
    for (const auto& id : progids) keep << id << '=' << executable << '\n';
    std::string tmp = file + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << keep.str();
        if (!out) return false;
    }
    return rename(tmp.c_str(), file.c_str()) == 0;
}

int Server::fd() const { return impl_->ep; }

size_t Server::client_count() const { return impl_->clients.size(); }

void Server::Poll(int timeout_ms) {
    epoll_event evs[32];
    int n = epoll_wait(impl_->ep, evs, 32, timeout_ms);
    for (int k = 0; k < n; ++k) {
        int fd = evs[k].data.fd;
        bool listener = false;
        for (int l : impl_->listeners) listener = listener || l == fd;
        if (listener) {
            impl_->accept_from(fd);
        } else if (fd == impl_->wake[0]) {
            char buf[64];
            while (read(impl_->wake[0], buf, sizeof buf) > 0) {
            }
        } else if (impl_->clients.count(fd)) {
            impl_->serve(fd);
        }
    }
}

void Server::Run(bool exit_when_unused) {
    impl_->stop = false;
    DWORD start = GetTickCount();
    while (!impl_->stop) {
        Poll(exit_when_unused ? 1000 : -1);
        if (exit_when_unused && impl_->clients.empty()) {
            // Started for clients: end when the last one has gone, or when
            // none came at all.
            if (impl_->had_client || GetTickCount() - start > 30000) break;
        }
    }
}

void Server::Stop() {
    impl_->stop = true;
    if (impl_->wake[1] >= 0) {
        char c = 1;
        (void)!write(impl_->wake[1], &c, 1);
    }
}

}  // namespace zrm::automation
