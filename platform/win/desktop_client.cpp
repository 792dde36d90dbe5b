// The connection of a process to its session's desktop server.
//
// One stream connection per process carries requests and their answers, one
// at a time. The first program that needs the server starts it; the lock file
// makes two programs starting at once share one server. A watcher thread
// sleeps on the connection and, should the server end, connects again (the
// next program that needs a server starts one) and registers this process's
// live windows under their old handles.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "internal.h"
#include "zrplatform/session.h"

namespace zrm::win {

namespace {

std::mutex g_mu;  // one request at a time; guards everything below
int g_fd = -1;
std::string g_session;
unsigned g_server_pid = 0;
const uint64_t* g_slots = nullptr;
std::atomic<const uint64_t*> g_fast_slots{nullptr};
std::atomic<const char*> g_fast_env[2];
ino_t g_table_ino = 0;
bool g_watcher = false;

// What is owed on a connection: replies of requests whose wait ran out
// (the server answers them late, before the answer of the next request) and
// the start of a reply read so far. The connection is kept over a late
// server, so the windows it holds for this process stay registered.
struct Pending {
    unsigned stale = 0;
    std::string in;
};
Pending g_pending;  // of g_fd

bool g_timed_out = false;  // the last exchange ran out of time (under g_mu)

using Tick = std::chrono::steady_clock;

// Waits for the connection to be ready until the deadline.
bool wait_fd(int fd, short events, Tick::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Tick::now()).count();
        if (left <= 0) return false;
        pollfd pf{fd, events, 0};
        const int r = poll(&pf, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;  // the send or receive reports it
    }
}

// Sends a whole frame. A frame not begun when the time runs out leaves the
// connection as it was; one cut in the middle cannot be finished, so the
// connection is lost (`cut`).
bool send_all(int fd, const char* p, size_t n, Tick::time_point deadline, bool& cut) {
    const size_t total = n;
    cut = false;
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_fd(fd, POLLOUT, deadline)) continue;
            g_timed_out = true;
            cut = n != total;
            return false;
        }
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Reads the next whole reply frame into `reply`.
bool recv_frame(int fd, Pending& pend, std::string& reply, Tick::time_point deadline) {
    for (;;) {
        if (pend.in.size() >= 4) {
            uint32_t n;
            std::memcpy(&n, pend.in.data(), 4);
            if (n < 4) return false;
            if (pend.in.size() >= 4 + static_cast<size_t>(n)) {
                reply = pend.in.substr(4, n);
                pend.in.erase(0, 4 + static_cast<size_t>(n));
                return true;
            }
        }
        char buf[4096];
        ssize_t k = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_fd(fd, POLLIN, deadline)) continue;
            g_timed_out = true;
            return false;
        }
        if (k <= 0) return false;
        pend.in.append(buf, static_cast<size_t>(k));
    }
}

unsigned reply_timeout_ms() { return zrm::server_reply_timeout_ms(); }

// One request and its answer, within the servers' reply time. False when the
// connection is lost, or (g_timed_out) when the server did not answer in time:
// then the connection stays, owing the answer.
bool exchange(int fd, Pending& pend, const std::string& req, int32_t& status, std::string& body) {
    g_timed_out = false;
    const auto deadline = Tick::now() + std::chrono::milliseconds(reply_timeout_ms());
    std::string reply;
    // The answers the server still owed from requests that ran out of time.
    while (pend.stale) {
        if (!recv_frame(fd, pend, reply, deadline)) return false;
        --pend.stale;
    }
    uint32_t n = static_cast<uint32_t>(req.size());
    std::string frame(reinterpret_cast<const char*>(&n), 4);
    frame += req;
    bool cut = false;
    if (!send_all(fd, frame.data(), frame.size(), deadline, cut)) {
        if (cut) g_timed_out = false;  // lost: the caller drops the connection
        return false;
    }
    if (!recv_frame(fd, pend, reply, deadline)) {
        if (g_timed_out) ++pend.stale;
        return false;
    }
    if (reply.size() < 4) return false;
    std::memcpy(&status, reply.data(), 4);
    body = reply.substr(4);
    return true;
}

// Says which server kept a program waiting.
void trace_no_answer(unsigned pid, const std::string& session) {
    std::fprintf(stderr, "zrm: the desktop server (pid %u) of %s did not answer within %u ms\n", pid, session.c_str(),
                 reply_timeout_ms());
}

// The connection to the session's server: a descriptor, -1 when no server
// listens, kNoAnswer when one does but did not answer in time.
constexpr int kNoAnswer = -2;

int try_connect() {
    std::string path = desk::socket_path(g_session);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return -1;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A server that takes no connections (its queue of them full) is not waited for beyond the reply time.
    const unsigned ms = reply_timeout_ms();
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        const bool hung = errno == EAGAIN || errno == ETIMEDOUT;
        close(fd);
        if (hung) trace_no_answer(0, g_session);
        return hung ? kNoAnswer : -1;
    }
    ucred cr{};
    socklen_t len = sizeof cr;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) != 0 || cr.uid != getuid()) {
        close(fd);
        return -1;
    }
    desk::Writer hello;
    hello.put<uint16_t>(desk::OP_HELLO);
    hello.put<uint32_t>(static_cast<uint32_t>(getpid()));
    int32_t st = 0;
    std::string body;
    Pending fresh;
    if (!exchange(fd, fresh, hello.buf, st, body) || st != desk::ST_OK || body.size() < 4) {
        close(fd);
        if (g_timed_out) {
            trace_no_answer(static_cast<unsigned>(cr.pid), g_session);
            return kNoAnswer;
        }
        return -1;
    }
    std::memcpy(&g_server_pid, body.data(), 4);
    return fd;
}

// The server program sits beside the platform library.
std::string server_program() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&try_connect), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        auto slash = lib.rfind('/');
        std::string exe = (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/zrdesktop";
        if (access(exe.c_str(), X_OK) == 0) return exe;
    }
    return zrm::program_dir() + "/zrdesktop";
}

bool start_server() {
    std::string exe = server_program();
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            int nul = open("/dev/null", O_RDWR);
            dup2(nul, 0);
            dup2(nul, 1);
            dup2(nul, 2);
            dup2(p[1], 3);
            close_range(4, ~0u, 0);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execl(exe.c_str(), exe.c_str(), g_session.c_str(), "3", static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    close(p[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    pollfd pf{p[0], POLLIN, 0};
    bool ok = false;
    if (poll(&pf, 1, 10000) == 1) {
        char c = 0;
        ok = read(p[0], &c, 1) == 1;
    }
    close(p[0]);
    return ok;
}

void map_table() {
    std::string path = desk::table_path(g_session);
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return;
    if (g_slots && st.st_ino == g_table_ino) return;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    void* m = mmap(nullptr, desk::kTableBytes, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return;
    // An older mapping stays valid memory; it is simply no longer consulted.
    g_slots = reinterpret_cast<const uint64_t*>(static_cast<const char*>(m) + desk::kTableSlotsOffset);
    g_fast_slots = nullptr;  // the next lookup takes the new mapping
    g_table_ino = st.st_ino;
}

void watch();

// Never destroyed: the watcher thread may still wait on it while the process exits
// (destroying a condition variable with a waiter blocks the exit for good).
std::condition_variable& g_connected = *new std::condition_variable;
int g_wake = -1;  // rouses the watcher when the connection is closed here

void drop_locked() {
    if (g_fd < 0) return;
    if (g_wake >= 0) {
        uint64_t one = 1;
        ssize_t k = write(g_wake, &one, sizeof one);
        (void)k;
    }
    close(g_fd);
    g_fd = -1;
    g_pending = Pending{};
}

std::string g_env_key;  // the environment the session folder was taken from
std::map<std::string, uint16_t> g_atoms;

// The session follows the environment (tests give each test a folder of its
// own): when it changes, the process leaves the old server and takes its
// windows to the new one.
// Counts the changes of the session folder.
std::atomic<uint64_t> g_session_number{0};
// The variables' strings the number was last taken for.
std::atomic<const char*> g_number_env[2];
std::atomic<bool> g_number_taken{false};

// The variables' strings as last seen: setenv gives a changed variable a
// new string, so the same strings are the same environment.
const char* g_env_seen[2] = {nullptr, nullptr};

// getenv for the two variables the session follows, asked for with every
// message: where a variable stood last time is looked at first. Variables
// are added at the end, changed in place (a changed one gets a new string)
// and removed by moving the later ones down, which leaves the old end where
// it was; so with the same list, its old end still an end and the same
// string at the same place, getenv would find that string. (Only clearenv
// gives a list back, and no program here calls it.)
struct EnvPlace {
    char** list = nullptr;
    size_t index = 0;             // of the variable
    size_t end = 0;               // of the list's null
    const char* entry = nullptr;  // "NAME=value", or null without the variable
};

const char* env_at(const char* name, size_t len, EnvPlace& at) {
    char** list = environ;
    if (list && list == at.list && !list[at.end] && list[at.index] == at.entry)
        return at.entry ? at.entry + len + 1 : nullptr;
    at = EnvPlace{list, 0, 0, nullptr};
    if (!list) return nullptr;
    const char* found = nullptr;
    size_t k = 0;
    for (; list[k]; ++k)
        if (!found && std::strncmp(list[k], name, len) == 0 && list[k][len] == '=') {
            at.index = k;
            at.entry = found = list[k];
        }
    at.end = k;
    if (!found) at.index = k;
    return found ? found + len + 1 : nullptr;
}

const char* session_env() {
    thread_local EnvPlace at;
    return env_at("ZRM_SESSION_DIR", 15, at);
}

const char* runtime_env() {
    thread_local EnvPlace at;
    return env_at("XDG_RUNTIME_DIR", 15, at);
}

void follow_session_locked() {
    const char* e = std::getenv("ZRM_SESSION_DIR");
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (e == g_env_seen[0] && x == g_env_seen[1] && !g_session.empty()) return;
    g_env_seen[0] = e;
    g_env_seen[1] = x;
    std::string key = std::string(e ? e : "") + '\n' + (x ? x : "");
    if (key == g_env_key && !g_session.empty()) return;
    g_env_key = key;
    std::string s = zrm::session_dir();
    if (s == g_session) return;
    drop_locked();
    g_session = s;
    g_session_number.fetch_add(1);
    g_slots = nullptr;
    g_fast_slots = nullptr;
    g_atoms.clear();
}

bool connect_locked(bool follow = true) {
    if (follow || g_session.empty()) follow_session_locked();
    if (g_fd >= 0) return true;
    // A server that is there but does not answer is not replaced: the call
    // fails, and a later one finds it again once it answers (or once it has
    // ended and another is started).
    for (int attempt = 0; attempt < 5 && g_fd < 0; ++attempt) {
        g_fd = try_connect();
        if (g_fd >= 0) break;
        if (g_fd == kNoAnswer) break;
        int lk = open(desk::lock_path(g_session).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lk < 0) return false;
        while (flock(lk, LOCK_EX) != 0 && errno == EINTR) {
        }
        g_fd = try_connect();
        if (g_fd == -1 && start_server()) g_fd = try_connect();
        close(lk);
        if (g_fd == kNoAnswer) break;
        if (g_fd < 0) usleep(20000);
    }
    if (g_fd < 0) {
        if (g_fd == kNoAnswer) g_timed_out = true;
        g_fd = -1;
        return false;
    }
    map_table();
    // A server that did not know us yet (a new one, or another session's):
    // it learns our live windows under their handles.
    for (const auto& w : local_windows_snapshot()) {
        desk::Writer req;
        req.put<uint16_t>(desk::OP_ADOPT);
        req.info(w);
        int32_t st;
        std::string body;
        if (!exchange(g_fd, g_pending, req.buf, st, body)) {
            // Not every window is known to the server: the next call starts over.
            drop_locked();
            return false;
        }
    }
    if (!g_watcher) {
        g_watcher = true;
        g_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread(watch).detach();
    }
    g_connected.notify_all();
    return true;
}

void watch() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        int fd;
        {
            // Sleeps while there is no connection: the next request makes one.
            std::unique_lock<std::mutex> lk(g_mu);
            g_connected.wait(lk, [] { return g_fd >= 0; });
            fd = g_fd;
        }
        pollfd pf[2] = {{fd, 0, 0}, {g_wake, POLLIN, 0}};
        if (poll(pf, 2, -1) < 0) continue;
        if (pf[1].revents & POLLIN) {
            uint64_t v;
            ssize_t k = read(g_wake, &v, sizeof v);
            (void)k;
        }
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_fd == fd && (pf[0].revents & (POLLHUP | POLLERR))) {
            // The server ended: back to the same session at once, so that the
            // other programs find our windows again. A changed environment is
            // followed by the next request, not by this thread.
            drop_locked();
            connect_locked(false);
        }
    }
}

}  // namespace

// A server that does not answer in time fails the call with ERROR_TIMEOUT.
bool desk_call(const desk::Writer& req, int32_t& status, std::string& body, bool connect) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!connect && g_fd < 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        g_timed_out = false;
        if (connect ? !connect_locked() : g_fd < 0) {
            if (g_timed_out) SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (exchange(g_fd, g_pending, req.buf, status, body)) return true;
        if (g_timed_out) {
            trace_no_answer(g_server_pid, g_session);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        drop_locked();
    }
    return false;
}

bool desk_send(const desk::Writer& req, bool connect) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_timed_out = false;
    if (connect ? !connect_locked() : g_fd < 0) {
        if (g_timed_out) SetLastError(ERROR_TIMEOUT);
        return false;
    }
    uint32_t n = static_cast<uint32_t>(req.buf.size());
    std::string frame(reinterpret_cast<const char*>(&n), 4);
    frame += req.buf;
    bool cut = false;
    if (send_all(g_fd, frame.data(), frame.size(),
                 Tick::now() + std::chrono::milliseconds(reply_timeout_ms()), cut))
        return true;
    if (g_timed_out) {
        trace_no_answer(g_server_pid, g_session);
        SetLastError(ERROR_TIMEOUT);
    }
    if (!g_timed_out || cut) drop_locked();
    return false;
}

uint64_t owner_of(uint16_t h) {
    if (h < desk::kFirstHandle || h > desk::kLastHandle) return 0;
    // The table is read without the lock while the environment is the one it was found for
    // (setenv gives a changed variable a new string).
    const uint64_t* slots = g_fast_slots.load(std::memory_order_acquire);
    if (!slots || session_env() != g_fast_env[0].load() || runtime_env() != g_fast_env[1].load()) {
        std::lock_guard<std::mutex> lk(g_mu);
        follow_session_locked();
        if (!g_slots) connect_locked();
        slots = g_slots;
        g_fast_env[0] = session_env();
        g_fast_env[1] = runtime_env();
        g_fast_slots.store(slots, std::memory_order_release);
    }
    return slots ? __atomic_load_n(&slots[h], __ATOMIC_ACQUIRE) : 0;
}

uint64_t session_number() {
    const char* e = session_env();
    const char* x = runtime_env();
    if (g_number_taken.load(std::memory_order_acquire) && e == g_number_env[0].load() && x == g_number_env[1].load())
        return g_session_number.load();
    std::lock_guard<std::mutex> lk(g_mu);
    follow_session_locked();
    g_number_env[0] = e;
    g_number_env[1] = x;
    g_number_taken.store(true, std::memory_order_release);
    return g_session_number.load();
}

std::string session() {
    std::lock_guard<std::mutex> lk(g_mu);
    follow_session_locked();
    return g_session;
}

uint16_t desk_atom(const std::string& name, bool create) {
    std::string key = desk::upper_1252(name);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        follow_session_locked();
        auto it = g_atoms.find(key);
        if (it != g_atoms.end()) return it->second;
    }
    desk::Writer req;
    req.put<uint16_t>(desk::OP_ATOM);
    req.str(name);
    req.put<uint8_t>(create ? 1 : 0);
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK || body.size() < 2) return 0;
    uint16_t num;
    std::memcpy(&num, body.data(), 2);
    if (num) {
        std::lock_guard<std::mutex> lk(g_mu);
        g_atoms[key] = num;
    }
    return num;
}

unsigned server_pid() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_fd >= 0 ? g_server_pid : 0;
}

bool desk_list(std::vector<desk::WindowInfo>& out) {
    desk::Writer req;
    req.put<uint16_t>(desk::OP_LIST);
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK) return false;
    desk::Reader r(body.data(), body.size());
    uint32_t n = r.get<uint32_t>();
    out.clear();
    for (uint32_t i = 0; i < n && !r.bad(); ++i) out.push_back(r.info());
    return !r.bad();
}

bool desk_info(uint16_t h, desk::WindowInfo& out) {
    desk::Writer req;
    req.put<uint16_t>(desk::OP_INFO);
    req.put<uint16_t>(h);
    int32_t st;
    std::string body;
    if (!desk_call(req, st, body) || st != desk::ST_OK) return false;
    desk::Reader r(body.data(), body.size());
    out = r.info();
    return !r.bad();
}

}  // namespace zrm::win

namespace zrm {
unsigned desktop_server_pid() { return win::server_pid(); }
}  // namespace zrm
