// Message queues: one per thread that owns windows or calls the message
// functions.
//
// A queue has one epoll descriptor the thread sleeps on. It watches an
// eventfd (threads of this process put messages into the queue's memory and
// ring it), a listening socket in the session folder (t/<pid>.<tid>) that
// threads of other processes connect to, and those connections. Each
// connection carries frames one way (posted and sent messages) and the
// replies to the sent ones back. Everything a queue receives is read by its
// own thread, so a cross-process round trip wakes two threads, like a plain
// socket ping-pong.
//
// A thread that waits for the answer to a sent message keeps serving the
// messages sent to it meanwhile; posted messages wait for GetMessage or
// PeekMessage. Writing never blocks the thread for good: while a peer's
// socket is full, the writer keeps reading its own inbound traffic into
// memory, so two threads flooding each other both progress.
//
// SIGTERM and SIGHUP end the session for the program, as a log-off does on
// Windows: the signal only writes a byte into a pipe the main thread's queue
// watches; that thread's message loop then sends WM_QUERYENDSESSION to its
// top-level windows, lets the messages they posted meanwhile be served, sends
// WM_ENDSESSION, destroys the windows that are left and posts WM_QUIT, so the
// program leaves its loop and ends as it normally does (its rows in the
// running-program table removed, its files closed). A signal cannot be
// refused: the answers to WM_QUERYENDSESSION are not asked. A second signal
// while the first is served ends the program at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "internal.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/presentation.h"
#include "zrplatform/session.h"

namespace zrm::win {

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kMaxPayload = 64u << 20;

// This process's id, asked of the system once and again after a fork.
std::atomic<uint32_t> g_self_pid{0};
uint32_t self_pid() {
    uint32_t p = g_self_pid.load(std::memory_order_relaxed);
    if (!p) {
        static const int registered = pthread_atfork(nullptr, nullptr, [] { g_self_pid.store(0); });
        (void)registered;
        p = static_cast<uint32_t>(getpid());
        g_self_pid.store(p, std::memory_order_relaxed);
    }
    return p;
}

struct Conn {
    int fd = -1;
    uint64_t peer = 0;  // for outbound connections: pid << 32 | tid of the target thread
    std::string in;
    bool dead = false;
};

struct ThreadQueue;

struct Sent {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    bool notify = false;
    bool replied = false;
    // Work run on the window's thread in place of a message (same process only).
    const std::function<void()>* call = nullptr;
    // From a thread of this process.
    std::shared_ptr<ThreadQueue> from;
    std::atomic<int> state{0};  // 0 waiting, 1 answered, 2 not delivered
    LRESULT result = 0;
    // From another process.
    std::shared_ptr<Conn> conn;
    uint32_t seq = 0;
    uint16_t marshal = desk::MA_NONE;
    uint64_t extra = 0;
    std::string payload;
    std::string back;  // what goes back with the reply (WM_GETTEXT)
};

struct Posted {
    MSG m{};
    std::shared_ptr<std::string> data;  // a copied string lParam points into
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    Clock::time_point due;
};

// A socket whose events go to a window as messages (WSAAsyncSelect).
struct SocketWatch {
    HWND hwnd = nullptr;
    UINT msg = 0;
    long events = 0;
    bool notice_out = false;  // a notice is posted and not yet handed to the window
    bool closed = false;      // FD_CLOSE went: no further notice
};

struct Reply {
    uint32_t status = 0;
    LRESULT result = 0;
    std::string payload;
};

struct ThreadQueue {
    DWORD tid = 0;
    int ep = -1;
    int ev = -1;
    int lfd = -1;
    std::string lpath;
    uint64_t lsession = 0;  // the session number lpath was made in

    std::mutex mu;  // guards posted, sent, timers, dead and sockets
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<Sent>> sent;
    std::vector<Timer> timers;
    bool dead = false;
    std::unordered_map<int, SocketWatch> sockets;

    // Touched by the owning thread only.
    std::unordered_map<int, std::shared_ptr<Conn>> conns;
    std::unordered_map<uint64_t, std::shared_ptr<Conn>> out;
    std::unordered_map<uint32_t, Reply> replies;
    std::unordered_set<uint32_t> awaiting;
    uint32_t next_seq = 0;
    bool quit = false;
    int quit_code = 0;
    bool end_asked = false;  // SIGTERM/SIGHUP came (the main thread's queue only)
    bool ending = false;
    std::vector<Sent*> serving;  // innermost last; nullptr while a posted message is dispatched
    std::shared_ptr<std::string> current_data;
    LONG msg_time = 0;
    POINT msg_pos{0, 0};  // MSG.pt of the last message retrieved (GetMessagePos)
    std::vector<char> rbuf = std::vector<char>(65536);
    bool pumped = false;  // the last look at the descriptors found nothing left unread

    void wake() {
        uint64_t one = 1;
        ssize_t k = write(ev, &one, sizeof one);
        (void)k;
    }
};

std::mutex g_qmu;
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> g_queues;

void shutdown_queue(const std::shared_ptr<ThreadQueue>& q);

struct Holder {
    std::shared_ptr<ThreadQueue> q;
    ~Holder() {
        if (q) shutdown_queue(q);
    }
};
thread_local Holder t_holder;

void add_fd(ThreadQueue& q, int fd) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    epoll_ctl(q.ep, EPOLL_CTL_ADD, fd, &e);
}

bool fill_addr(const std::string& path, sockaddr_un& a) {
    a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool same_user(int fd) {
    ucred cr{};
    socklen_t len = sizeof cr;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0 && cr.uid == getuid();
}

void watch_end_signals(ThreadQueue& q);

// The calling thread's queue; `listen` also opens its socket for other processes.
ThreadQueue& my_queue(bool open_socket = false) {
    auto& q = t_holder.q;
    if (!q) {
        q = std::make_shared<ThreadQueue>();
        q->tid = GetCurrentThreadId();
        q->ep = epoll_create1(EPOLL_CLOEXEC);
        q->ev = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        add_fd(*q, q->ev);
        {
            std::lock_guard<std::mutex> lk(g_qmu);
            g_queues[q->tid] = q;
        }
        // From the main thread's first window or message on, the session's end
        // waits in the queue for the loop (none is lost before the loop runs).
        watch_end_signals(*q);
    }
    // The socket of a session that has not changed since it was made.
    const uint64_t number = open_socket || q->lfd >= 0 ? session_number() : 0;
    if (q->lfd >= 0 && number == q->lsession) return *q;
    std::string s = open_socket || q->lfd >= 0 ? session() : std::string();
    if (q->lfd >= 0) q->lsession = number;
    if (q->lfd >= 0 && q->lpath.compare(0, s.size() + 1, s + "/") != 0) {
        // The session changed: listen in the new one.
        epoll_ctl(q->ep, EPOLL_CTL_DEL, q->lfd, nullptr);
        close(q->lfd);
        unlink(q->lpath.c_str());
        q->lfd = -1;
    }
    if (open_socket && q->lfd < 0) {
        mkdir(desk::queue_dir(s).c_str(), 0700);
        std::string path = desk::queue_path(s, static_cast<uint32_t>(getpid()), q->tid);
        sockaddr_un a;
        int fd = fill_addr(path, a) ? socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (fd >= 0) {
            unlink(path.c_str());
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, SOMAXCONN) == 0) {
                chmod(path.c_str(), 0600);
                q->lfd = fd;
                q->lpath = path;
                q->lsession = number;
                add_fd(*q, fd);
            } else {
                close(fd);
            }
        }
    }
    return *q;
}

std::shared_ptr<ThreadQueue> queue_of(DWORD tid) {
    std::lock_guard<std::mutex> lk(g_qmu);
    auto it = g_queues.find(tid);
    return it == g_queues.end() ? nullptr : it->second;
}

void drop_conn(ThreadQueue& q, const std::shared_ptr<Conn>& c) {
    if (c->dead) return;
    c->dead = true;
    epoll_ctl(q.ep, EPOLL_CTL_DEL, c->fd, nullptr);
    close(c->fd);
    q.conns.erase(c->fd);
    if (c->peer) {
        auto it = q.out.find(c->peer);
        if (it != q.out.end() && it->second == c) q.out.erase(it);
    }
    c->fd = -1;
}

// A point in a frame's spare word: x in the low half, y in the high half.
uint64_t pack_point(POINT p) {
    return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) | static_cast<uint64_t>(static_cast<uint32_t>(p.y)) << 32;
}
POINT unpack_point(uint64_t v) {
    return POINT{static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(static_cast<uint32_t>(v >> 32))};
}

void handle_frame(ThreadQueue& q, const std::shared_ptr<Conn>& c, const desk::FrameHeader& h, const char* payload) {
    switch (h.kind) {
        case desk::FK_POST: {
            Posted p;
            p.m.hwnd = hwnd_of(h.hwnd);
            p.m.message = h.msg;
            p.m.wParam = static_cast<WPARAM>(h.wparam);
            p.m.lParam = static_cast<LPARAM>(h.lparam);
            p.m.time = GetTickCount();
            p.m.pt = unpack_point(h.extra);  // where the poster last saw the pointer
            if (h.marshal == desk::MA_STRING) {
                p.data = std::make_shared<std::string>(payload, h.payload);
                p.m.lParam = reinterpret_cast<LPARAM>(p.data->c_str());
            }
            if (p.m.hwnd && local_window_thread(p.m.hwnd) != q.tid) return;  // the window is gone
            std::lock_guard<std::mutex> lk(q.mu);
            q.posted.push_back(std::move(p));
            return;
        }
        case desk::FK_SEND:
        case desk::FK_NOTIFY: {
            auto s = std::make_shared<Sent>();
            s->hwnd = hwnd_of(h.hwnd);
            s->msg = h.msg;
            s->wp = static_cast<WPARAM>(h.wparam);
            s->lp = static_cast<LPARAM>(h.lparam);
            s->notify = h.kind == desk::FK_NOTIFY;
            s->conn = c;
            s->seq = h.seq;
            s->marshal = h.marshal;
            s->extra = h.extra;
            s->payload.assign(payload, h.payload);
            std::lock_guard<std::mutex> lk(q.mu);
            q.sent.push_back(std::move(s));
            return;
        }
        case desk::FK_REPLY: {
            if (!q.awaiting.erase(h.seq)) return;  // its sender gave up
            Reply& r = q.replies[h.seq];
            r.status = h.status;
            r.result = static_cast<LRESULT>(h.lparam);
            r.payload.assign(payload, h.payload);
            return;
        }
        default:
            return;
    }
}

void read_conn(ThreadQueue& q, const std::shared_ptr<Conn>& c) {
    bool closed = false;
    for (;;) {
        ssize_t k = recv(c->fd, q.rbuf.data(), q.rbuf.size(), MSG_DONTWAIT);
        if (k > 0) {
            c->in.append(q.rbuf.data(), static_cast<size_t>(k));
            if (static_cast<size_t>(k) < q.rbuf.size()) break;
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
        break;
    }
    size_t off = 0;
    while (c->in.size() - off >= sizeof(desk::FrameHeader)) {
        desk::FrameHeader h;
        std::memcpy(&h, c->in.data() + off, sizeof h);
        if (h.payload > kMaxPayload) {
            closed = true;
            break;
        }
        if (c->in.size() - off - sizeof h < h.payload) break;
        handle_frame(q, c, h, c->in.data() + off + sizeof h);
        off += sizeof h + h.payload;
    }
    c->in.erase(0, off);
    if (closed) drop_conn(q, c);
}

// ---- the end of the session on SIGTERM and SIGHUP ----

int g_end_pipe[2] = {-1, -1};
std::atomic<bool> g_end_signalled{false};

void end_signal(int sig) {
    if (g_end_signalled.exchange(true)) {
        // Asked again while the first is served: the signal's own way, at once.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    const int saved = errno;
    const char b = 1;
    ssize_t k = write(g_end_pipe[1], &b, 1);
    (void)k;
    errno = saved;
}

// Called as the main thread's queue is made: the signals that still have
// their default action and are not blocked come to the loop.
void watch_end_signals(ThreadQueue& q) {
    static bool done = false;
    if (done || static_cast<pid_t>(syscall(SYS_gettid)) != getpid()) return;
    done = true;
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    std::vector<int> mine;
    for (int sig : {SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL ||
            sigismember(&blocked, sig))
            continue;  // the program (or whoever started it) decided for it
        mine.push_back(sig);
    }
    if (mine.empty() || pipe2(g_end_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    add_fd(q, g_end_pipe[0]);
    for (int sig : mine) {
        struct sigaction sa {};
        sa.sa_handler = end_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

UINT end_step_message() {
    static UINT m = RegisterWindowMessage("ZrmEndSessionStep");
    return m;
}

std::vector<HWND> thread_top_windows() {
    std::vector<HWND> v;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&v));
    return v;
}

// First step: every window is asked; what they post meanwhile comes before the second.
void begin_session_end() {
    for (HWND h : thread_top_windows())
        if (IsWindow(h)) SendMessage(h, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    PostThreadMessage(GetCurrentThreadId(), end_step_message(), 0, 0);
}

// Second step: the session ends; the windows left go, and the loop with them.
void finish_session_end(ThreadQueue& q) {
    std::vector<HWND> tops = thread_top_windows();
    for (HWND h : tops)
        if (IsWindow(h)) SendMessage(h, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    for (HWND h : thread_top_windows())
        if (IsWindow(h)) DestroyWindow(h);
    if (!q.quit) PostQuitMessage(0);
}

// Reads whatever arrived, waiting up to `timeout_ms` (-1: for ever) for
// something to arrive. Calls no window procedure.
// The epoll interest of a watched socket: one report, armed again when the
// window has had the notice.
uint32_t watch_interest(long events) {
    uint32_t e = EPOLLONESHOT;
    if (events & FD_READ) e |= EPOLLIN;
    if (events & FD_CLOSE) e |= EPOLLRDHUP;
    return e;
}

// A watched socket became readable or closed: its notice joins the posted
// messages.
void socket_event(ThreadQueue& q, int fd, uint32_t ev) {
    std::lock_guard<std::mutex> lk(q.mu);
    auto it = q.sockets.find(fd);
    if (it == q.sockets.end() || it->second.closed) return;
    SocketWatch& w = it->second;
    const bool ended = (ev & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0;
    // What is left to read comes first; the close when all is read.
    int unread = 0;
    if (ended && (ev & EPOLLIN) && ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
    WORD event = 0;
    if ((ev & EPOLLIN) && (w.events & FD_READ) && (!ended || unread > 0)) event = FD_READ;
    else if (ended && (w.events & FD_CLOSE)) event = FD_CLOSE;
    if (!event) return;
    int err = 0;
    socklen_t len = sizeof err;
    if (event == FD_CLOSE) {
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        w.closed = true;
    }
    w.notice_out = true;
    Posted p;
    p.m.hwnd = w.hwnd;
    p.m.message = w.msg;
    p.m.wParam = static_cast<WPARAM>(fd);
    p.m.lParam = static_cast<LPARAM>(static_cast<DWORD>(WSAMAKESELECTREPLY(event, static_cast<WORD>(err))));
    p.m.time = GetTickCount();
    q.posted.push_back(std::move(p));
}

// After the window had a FD_READ notice: the socket is watched again.
// A watch whose window is gone ends here (nobody would read the socket).
void socket_notice_handled(const MSG& m) {
    auto& q = t_holder.q;
    if (!q) return;
    const bool window_lives = IsWindow(m.hwnd);
    std::lock_guard<std::mutex> lk(q->mu);
    auto it = q->sockets.find(static_cast<int>(m.wParam));
    if (it == q->sockets.end()) return;
    SocketWatch& w = it->second;
    if (w.hwnd != m.hwnd || w.msg != m.message || !w.notice_out) return;
    w.notice_out = false;
    if (!window_lives) {
        epoll_ctl(q->ep, EPOLL_CTL_DEL, it->first, nullptr);
        q->sockets.erase(it);
        return;
    }
    if (w.closed) return;
    epoll_event e{};
    e.events = watch_interest(w.events);
    e.data.fd = it->first;
    epoll_ctl(q->ep, EPOLL_CTL_MOD, it->first, &e);
}

void pump(ThreadQueue& q, int timeout_ms) {
    epoll_event evs[64];
    int n = epoll_wait(q.ep, evs, 64, timeout_ms);
    q.pumped = n < 64;  // all that had come is read (when fewer than a full batch)
    for (int i = 0; i < n; ++i) {
        int fd = evs[i].data.fd;
        if (fd == q.ev) {
            uint64_t v;
            ssize_t k = read(q.ev, &v, sizeof v);
            (void)k;
        } else if (fd == g_end_pipe[0]) {
            char b[16];
            while (read(fd, b, sizeof b) > 0) {
            }
            q.end_asked = true;
        } else if (fd == q.lfd) {
            for (;;) {
                int cfd = accept4(q.lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (cfd < 0) break;
                if (!same_user(cfd)) {
                    close(cfd);
                    continue;
                }
                auto c = std::make_shared<Conn>();
                c->fd = cfd;
                q.conns[cfd] = c;
                add_fd(q, cfd);
            }
        } else {
            auto it = q.conns.find(fd);
            if (it != q.conns.end()) {
                auto c = it->second;
                read_conn(q, c);
            } else {
                socket_event(q, fd, evs[i].events);
            }
        }
    }
}

bool write_frame(ThreadQueue& q, const std::shared_ptr<Conn>& c, const desk::FrameHeader& h, const void* payload) {
    const size_t total = sizeof h + h.payload;
    size_t done = 0;
    // The clock is read once the receiver falls behind: until then every
    // write makes progress.
    std::optional<Clock::time_point> stalled;
    while (done < total) {
        if (c->dead) return false;
        iovec iov[2];
        int n = 0;
        if (done < sizeof h) {
            iov[n++] = {const_cast<char*>(reinterpret_cast<const char*>(&h)) + done, sizeof h - done};
            if (h.payload) iov[n++] = {const_cast<void*>(payload), h.payload};
        } else {
            iov[n++] = {const_cast<char*>(static_cast<const char*>(payload)) + (done - sizeof h), total - done};
        }
        msghdr mh{};
        mh.msg_iov = iov;
        mh.msg_iovlen = static_cast<size_t>(n);
        // One piece goes the shorter way through the kernel.
        ssize_t k = n == 1 ? send(c->fd, iov[0].iov_base, iov[0].iov_len, MSG_NOSIGNAL | MSG_DONTWAIT)
                           : sendmsg(c->fd, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            done += static_cast<size_t>(k);
            stalled.reset();
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The receiver is behind: keep taking in our own traffic meanwhile.
            if (!stalled) stalled = Clock::now();
            if (Clock::now() - *stalled > std::chrono::seconds(10)) {
                drop_conn(q, c);
                return false;
            }
            pollfd pf[2] = {{c->fd, POLLOUT, 0}, {q.ep, POLLIN, 0}};
            if (poll(pf, 2, 1000) > 0 && (pf[1].revents & POLLIN)) pump(q, 0);
            continue;
        }
        drop_conn(q, c);
        return false;
    }
    return true;
}

std::shared_ptr<Conn> conn_to(ThreadQueue& q, uint32_t pid, uint32_t tid) {
    uint64_t key = (static_cast<uint64_t>(pid) << 32) | tid;
    auto it = q.out.find(key);
    if (it != q.out.end() && !it->second->dead) return it->second;
    sockaddr_un a;
    if (!fill_addr(desk::queue_path(session(), pid, tid), a)) return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !same_user(fd)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    c->peer = key;
    q.conns[fd] = c;
    q.out[key] = c;
    add_fd(q, fd);
    return c;
}

void complete_local(Sent& s, bool ok, LRESULT r) {
    if (s.replied) return;
    s.replied = true;
    s.result = r;
    s.state.store(ok ? 1 : 2, std::memory_order_release);
    if (s.from) s.from->wake();
}

void reply_remote(ThreadQueue& q, Sent& s, bool ok, LRESULT r) {
    if (s.replied || s.notify) return;
    s.replied = true;
    desk::FrameHeader h{};
    h.kind = desk::FK_REPLY;
    h.seq = s.seq;
    h.status = ok ? 0 : 1;
    h.lparam = r;
    h.payload = static_cast<uint32_t>(s.back.size());
    if (s.conn && !s.conn->dead) write_frame(q, s.conn, h, s.back.data());
}

void handle_sent(ThreadQueue& q, const std::shared_ptr<Sent>& s) {
    q.serving.push_back(s.get());
    LRESULT r = 0;
    bool ok;
    if (s->conn) {
        LPARAM lp = s->lp;
        COPYDATASTRUCT cds{};
        std::string text;
        switch (s->marshal) {
            case desk::MA_COPYDATA:
                cds.dwData = static_cast<ULONG_PTR>(s->extra);
                cds.cbData = static_cast<DWORD>(s->payload.size());
                cds.lpData = s->payload.empty() ? nullptr : s->payload.data();
                lp = reinterpret_cast<LPARAM>(&cds);
                break;
            case desk::MA_STRING:
                if (s->payload.empty() || s->payload.back() != '\0') s->payload.push_back('\0');
                lp = reinterpret_cast<LPARAM>(s->payload.data());
                break;
            case desk::MA_GETTEXT:
                // No window text comes near a megabyte; a larger buffer size is not taken at its word.
                s->wp = std::min<WPARAM>(s->wp, 1u << 20);
                text.assign(s->wp + 1, '\0');
                lp = reinterpret_cast<LPARAM>(text.data());
                break;
            case desk::MA_BYTES:
                lp = reinterpret_cast<LPARAM>(s->payload.data());
                break;
            default:
                break;
        }
        ok = deliver(s->hwnd, s->msg, s->wp, lp, r);
        if (s->marshal == desk::MA_GETTEXT && ok && s->wp) {
            size_t n = std::min<size_t>(std::strlen(text.c_str()), s->wp - 1);
            s->back.assign(text.data(), n);
        }
        reply_remote(q, *s, ok, r);
    } else {
        if (s->call) {
            ok = IsWindow(s->hwnd);
            if (ok) (*s->call)();
        } else {
            ok = deliver(s->hwnd, s->msg, s->wp, s->lp, r);
        }
        complete_local(*s, ok, r);
    }
    q.serving.pop_back();
}

bool serve_one(ThreadQueue& q) {
    std::shared_ptr<Sent> s;
    {
        std::lock_guard<std::mutex> lk(q.mu);
        if (q.sent.empty()) return false;
        s = std::move(q.sent.front());
        q.sent.pop_front();
    }
    handle_sent(q, s);
    return true;
}

int ms_until(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    auto now = Clock::now();
    if (now >= deadline) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
}

// Waits until done(), serving sent messages unless `block`. False on time-out.
bool wait_until(ThreadQueue& q, const std::function<bool()>& done, Clock::time_point deadline, bool block) {
    for (;;) {
        if (done()) return true;
        if (!block && serve_one(q)) continue;
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return false;
        pump(q, ms_until(deadline));
    }
}

void shutdown_queue(const std::shared_ptr<ThreadQueue>& q) {
    drop_thread_windows(q->tid);
    {
        std::lock_guard<std::mutex> lk(g_qmu);
        g_queues.erase(q->tid);
    }
    if (q->lfd >= 0) {
        unlink(q->lpath.c_str());
        close(q->lfd);
        q->lfd = -1;
    }
    pump(*q, 0);
    std::deque<std::shared_ptr<Sent>> left;
    {
        std::lock_guard<std::mutex> lk(q->mu);
        q->dead = true;
        left.swap(q->sent);
    }
    for (auto& s : left) {
        if (s->conn)
            reply_remote(*q, *s, false, 0);
        else
            complete_local(*s, false, 0);
    }
    for (auto& [fd, c] : q->conns) {
        close(fd);
        c->dead = true;
    }
    q->conns.clear();
    q->out.clear();
    close(q->ep);
    close(q->ev);
}

bool sync_only(UINT msg) { return msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT || msg == kMsgGetFont; }
bool string_param(UINT msg) { return msg == WM_SETTEXT || msg == WM_WININICHANGE || msg == WM_DEVMODECHANGE; }

// Sends one message to one window. False (last error set) when it was not delivered.
bool send_to(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, Clock::time_point deadline, LRESULT& result,
             bool notify, const std::function<void()>* call = nullptr) {
    result = 0;
    if (!is_window_number(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    DWORD owner = local_window_thread(h);
    if (call && !owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (owner == GetCurrentThreadId()) {
        if (call) {
            (*call)();
            return true;
        }
        // A send of this thread to its own window is no send of another
        // thread or process, even while one of those is being served.
        my_queue().serving.push_back(nullptr);
        const bool delivered = deliver(h, msg, wp, lp, result);
        my_queue().serving.pop_back();
        if (!delivered) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        return true;
    }
    bool block = (flags & SMTO_BLOCK) != 0;
    if (owner) {
        auto tq = queue_of(owner);
        auto s = std::make_shared<Sent>();
        s->hwnd = h;
        s->msg = msg;
        s->wp = wp;
        s->lp = lp;
        s->notify = notify;
        s->call = call;
        ThreadQueue& q = my_queue();
        if (!notify) s->from = t_holder.q;
        bool queued = false;
        if (tq) {
            std::lock_guard<std::mutex> lk(tq->mu);
            if (!tq->dead) {
                tq->sent.push_back(s);
                queued = true;
            }
        }
        if (!queued) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        tq->wake();
        if (notify) return true;
        if (!wait_until(q, [&] { return s->state.load(std::memory_order_acquire) != 0; }, deadline, block)) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (s->state.load() != 1) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        result = s->result;
        return true;
    }
    uint64_t own = owner_of(hnum(h));
    uint32_t pid = static_cast<uint32_t>(own >> 32);
    if (!own || pid == self_pid()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    ThreadQueue& q = my_queue();
    auto c = conn_to(q, pid, static_cast<uint32_t>(own));
    if (!c) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    desk::FrameHeader fh{};
    fh.kind = notify ? desk::FK_NOTIFY : desk::FK_SEND;
    fh.hwnd = hnum(h);
    fh.msg = msg;
    fh.wparam = wp;
    fh.lparam = lp;
    const void* payload = nullptr;
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxPayload) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        fh.marshal = desk::MA_COPYDATA;
        fh.extra = cds->dwData;
        fh.payload = cds->cbData;
        payload = cds->lpData;
    } else if (string_param(msg) && lp) {
        fh.marshal = desk::MA_STRING;
        fh.payload = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(lp)) + 1);
        payload = reinterpret_cast<const void*>(lp);
    } else if (msg == WM_GETTEXT || msg == kMsgGetFont) {
        fh.marshal = desk::MA_GETTEXT;
    } else if (msg == kMsgSetWindowPos) {
        fh.marshal = desk::MA_BYTES;
        fh.payload = sizeof(WINDOWPOS);
        payload = reinterpret_cast<const void*>(lp);
    }
    fh.seq = ++q.next_seq;
    if (!notify) q.awaiting.insert(fh.seq);
    if (!write_frame(q, c, fh, payload)) {
        q.awaiting.erase(fh.seq);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (notify) return true;
    uint32_t seq = fh.seq;
    wait_until(q, [&] { return q.replies.count(seq) || c->dead; }, deadline, block);
    auto it = q.replies.find(seq);
    if (it == q.replies.end()) {
        q.awaiting.erase(seq);
        SetLastError(c->dead ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TIMEOUT);
        return false;
    }
    Reply rep = std::move(it->second);
    q.replies.erase(it);
    if (rep.status) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if ((msg == WM_GETTEXT || msg == kMsgGetFont) && wp && lp) {
        size_t n = std::min<size_t>(rep.payload.size(), wp - 1);
        std::memcpy(reinterpret_cast<char*>(lp), rep.payload.data(), n);
        reinterpret_cast<char*>(lp)[n] = '\0';
    }
    result = rep.result;
    return true;
}

bool post_frame(uint32_t pid, uint32_t tid, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ThreadQueue& q = my_queue();
    auto c = conn_to(q, pid, tid);
    if (!c) return false;
    desk::FrameHeader fh{};
    fh.kind = desk::FK_POST;
    fh.hwnd = hnum(h);
    fh.msg = msg;
    fh.wparam = wp;
    fh.lparam = lp;
    fh.extra = pack_point(known_pointer());
    const void* payload = nullptr;
    if (string_param(msg) && lp) {
        fh.marshal = desk::MA_STRING;
        fh.payload = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(lp)) + 1);
        payload = reinterpret_cast<const void*>(lp);
    }
    return write_frame(q, c, fh, payload);
}

bool post_local(const std::shared_ptr<ThreadQueue>& tq, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Posted p;
    p.m.hwnd = h;
    p.m.message = msg;
    p.m.wParam = wp;
    p.m.lParam = lp;
    p.m.time = GetTickCount();
    p.m.pt = known_pointer();
    {
        std::lock_guard<std::mutex> lk(tq->mu);
        if (tq->dead) return false;
        tq->posted.push_back(std::move(p));
    }
    if (tq != t_holder.q) tq->wake();
    return true;
}

bool post_to(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (sync_only(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    if (!is_window_number(h)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (DWORD owner = local_window_thread(h)) {
        auto tq = queue_of(owner);
        if (tq && post_local(tq, h, msg, wp, lp)) return true;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    uint64_t own = owner_of(hnum(h));
    uint32_t pid = static_cast<uint32_t>(own >> 32);
    if (!own || pid == self_pid() || !post_frame(pid, static_cast<uint32_t>(own), h, msg, wp, lp)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// Empty, with `listed` false, when the desktop server did not give the list.
std::vector<HWND> top_level_windows(bool* listed = nullptr) {
    std::vector<desk::WindowInfo> all;
    std::vector<HWND> out;
    const bool ok = desk_list(all);
    if (listed) *listed = ok;
    if (!ok) return out;
    for (const auto& w : all)
        if (w.top_level()) out.push_back(hwnd_of(w.handle));
    return out;
}

bool filter_match(HWND mh, UINT m, HWND h, UINT mn, UINT mx) {
    if (h == reinterpret_cast<HWND>(-1)) {
        if (mh) return false;
    } else if (h && mh != h) {
        return false;
    }
    return (mn == 0 && mx == 0) || (m >= mn && m <= mx);
}

bool is_sent_range(UINT mn, UINT mx, UINT m) { return (mn == 0 && mx == 0) || (m >= mn && m <= mx); }

std::atomic<PaintSource> g_paint_source{nullptr};
// A presentation's wait for the GUI thread (screen events served meanwhile).
thread_local zrm::QueueWait t_queue_wait = nullptr;
// True while the thread's wait hook runs (its own code may run meanwhile).
thread_local bool t_in_queue_wait = false;
// Whether the wait hook has run since the thread last took a timer's
// message: what its windows show reaches the screen before the next one,
// as paints come before timers, even when a timer is due each time the
// thread asks (it then never waits).
thread_local bool t_shown_since_timer = true;

// A key of the screen read from the queue: the key state follows it (when the
// message is taken), and the program gets the message without the marks.
void take_key_state(MSG& m, bool taken) {
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (taken && (down || up)) {
        const int vk = static_cast<int>(m.wParam & 0xFF);
        if (vk != VK_SHIFT) zrm::driver::hold_key(VK_SHIFT, (m.lParam & ZRM_KEY_WITH_SHIFT) != 0);
        if (vk != VK_CONTROL) zrm::driver::hold_key(VK_CONTROL, (m.lParam & ZRM_KEY_WITH_CONTROL) != 0);
        if (vk != VK_MENU) zrm::driver::hold_key(VK_MENU, (m.lParam & ZRM_KEY_WITH_ALT) != 0);
        zrm::driver::hold_key(vk, down);
    }
    m.lParam &= ~(ZRM_KEY_STATE | ZRM_KEY_WITH_SHIFT | ZRM_KEY_WITH_CONTROL);
    if (m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP) m.lParam &= ~ZRM_KEY_WITH_ALT;
}

// Takes the next message for GetMessage/PeekMessage. `wait` blocks until one comes.
// Whether the thread has something of its own to hand out or serve: posted
// or sent messages already in its memory, a quit, the session's end, a due
// timer, or windows that may wait to be painted.
bool local_work(ThreadQueue& q, HWND h) {
    if (PaintSource paint = g_paint_source.load(); paint && paint(h, false)) return true;
    std::lock_guard<std::mutex> lk(q.mu);
    if (!q.posted.empty() || !q.sent.empty() || q.quit || q.end_asked || q.ending) return true;
    const auto now = Clock::now();
    for (const auto& t : q.timers)
        if (t.due <= now) return true;
    return false;
}

BOOL next_message(LPMSG out, HWND h, UINT mn, UINT mx, bool remove, bool wait) {
    ThreadQueue& q = my_queue(true);
    static std::atomic<bool> idle{false};
    bool just_waited = false;
    for (;;) {
        // What came from the other threads and processes is read first, so
        // it goes before the thread's own timers and paints. A look is
        // spared when the wait that just ended read everything, and when a
        // waiting caller has nothing of its own: the wait below reads it.
        if (!(just_waited && q.pumped) && (!wait || local_work(q, h))) pump(q, 0);
        just_waited = false;
        while (serve_one(q)) {
        }
        if (q.end_asked && !q.ending) {
            q.end_asked = false;
            q.ending = true;
            begin_session_end();
            continue;
        }
        auto now = Clock::now();
        int timeout = -1;
        bool end_step = false;
        bool screen_first = false;
        const UINT step = q.ending ? end_step_message() : 0;
        {
            std::unique_lock<std::mutex> lk(q.mu);
            for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
                if (!filter_match(it->m.hwnd, it->m.message, h, mn, mx)) continue;
                if (step && !it->m.hwnd && it->m.message == step) {
                    q.posted.erase(it);
                    end_step = true;
                    break;
                }
                *out = it->m;
                const bool typed = out->message >= WM_KEYFIRST && out->message <= WM_KEYLAST &&
                                   (out->lParam & ZRM_KEY_STATE) != 0;
                if (typed) take_key_state(*out, remove);
                if (remove) {
                    q.current_data = std::move(it->data);
                    q.posted.erase(it);
                }
                q.msg_time = static_cast<LONG>(out->time);
                q.msg_pos = out->pt;
                lk.unlock();
                // Typed ahead: a key goes to the control of its window that has
                // the focus the moment it is read (a Tab read before it may have
                // moved the focus). Which window gets it is the screen's choice.
                if (typed)
                    if (HWND focus = GetFocus(); focus && focus != out->hwnd && out->hwnd &&
                                                 GetAncestor(focus, GA_ROOT) == GetAncestor(out->hwnd, GA_ROOT))
                        out->hwnd = focus;
                return TRUE;
            }
            // The session's end goes first, before the quit, paints and timers.
            if (!end_step && q.quit && is_sent_range(mn, mx, WM_QUIT)) {
                *out = MSG{};
                out->message = WM_QUIT;
                out->wParam = static_cast<WPARAM>(q.quit_code);
                out->time = GetTickCount();
                out->pt = known_pointer();
                q.msg_pos = out->pt;
                if (remove) q.quit = false;
                return TRUE;
            }
            // Windows waiting to be painted come after posted messages, before timers.
            if (PaintSource paint = g_paint_source.load(); !end_step && paint && is_sent_range(mn, mx, WM_PAINT)) {
                if (HWND w = paint(h, remove)) {
                    *out = MSG{};
                    out->hwnd = w;
                    out->message = WM_PAINT;
                    out->time = GetTickCount();
                    out->pt = known_pointer();
                    q.msg_time = static_cast<LONG>(out->time);
                    q.msg_pos = out->pt;
                    return TRUE;
                }
            }
            Timer* best = nullptr;
            for (auto& t : q.timers) {
                if (!filter_match(t.hwnd, WM_TIMER, h, mn, mx)) continue;
                if (!best || t.due < best->due) best = &t;
            }
            if (!end_step && best && best->due <= now && remove && wait && !t_shown_since_timer && t_queue_wait &&
                !t_in_queue_wait) {
                screen_first = true;
            } else if (!end_step && best && best->due <= now) {
                if (remove) t_shown_since_timer = false;
                *out = MSG{};
                out->hwnd = best->hwnd;
                out->message = WM_TIMER;
                out->wParam = best->id;
                out->lParam = reinterpret_cast<LPARAM>(best->proc);
                out->time = GetTickCount();
                out->pt = known_pointer();
                if (remove) best->due = now + std::chrono::milliseconds(best->elapse);
                q.msg_time = static_cast<LONG>(out->time);
                q.msg_pos = out->pt;
                return TRUE;
            }
            if (best) timeout = ms_until(best->due);
        }
        if (screen_first) {
            t_shown_since_timer = true;
            t_in_queue_wait = true;
            t_queue_wait(q.ep, 0);
            t_in_queue_wait = false;
            continue;
        }
        if (end_step) {
            finish_session_end(q);
            continue;
        }
        if (!wait) return FALSE;
        if (!idle.exchange(true)) zrm::input_idle_reached();
        if (zrm::QueueWait w = t_queue_wait; w && timeout != 0) {
            t_in_queue_wait = true;
            t_shown_since_timer = true;
            w(q.ep, timeout);
            t_in_queue_wait = false;
            pump(q, 0);
        } else {
            pump(q, timeout);
        }
        just_waited = true;
    }
}

}  // namespace

void attach_thread_queue() { my_queue(true); }

void set_paint_source(PaintSource source) { g_paint_source = source; }

namespace {
std::atomic<WindowGone> g_window_gone{nullptr};
}
void set_window_gone(WindowGone listener) { g_window_gone = listener; }
void window_gone(HWND hwnd) {
    if (WindowGone f = g_window_gone.load()) f(hwnd);
}

LRESULT send_internal(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    send_to(h, msg, wp, lp, SMTO_NORMAL, Clock::time_point::max(), r, false);
    return r;
}

// Windows' timers belong to the queue of the window's thread.
std::shared_ptr<ThreadQueue> timer_queue(HWND h) {
    if (!h) {
        my_queue();
        return t_holder.q;
    }
    DWORD tid = local_window_thread(h);
    return tid ? queue_of(tid) : nullptr;
}

void kill_window_timers(HWND h) {
    auto q = timer_queue(h);
    if (!q) return;
    std::lock_guard<std::mutex> lk(q->mu);
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == h; });
}

bool is_timer_proc(HWND h, UINT_PTR id, TIMERPROC p) {
    ThreadQueue& q = my_queue();
    std::lock_guard<std::mutex> lk(q.mu);
    for (auto& t : q.timers)
        if (t.hwnd == h && t.id == id && t.proc == p) return true;
    return false;
}

void begin_dispatch() { my_queue().serving.push_back(nullptr); }
void end_dispatch() { my_queue().serving.pop_back(); }

bool serving_remote_send() {
    auto& s = my_queue().serving;
    return !s.empty() && s.back() && s.back()->conn;
}

}  // namespace zrm::win

namespace zrm {
bool run_on_window_thread(HWND hwnd, const std::function<void()>& fn) {
    LRESULT r = 0;
    return win::send_to(hwnd, 0, 0, 0, SMTO_NORMAL, win::Clock::time_point::max(), r, false, &fn);
}
void set_thread_queue_wait(QueueWait wait) { win::t_queue_wait = wait; }
int thread_queue_fd() { return win::my_queue(true).ep; }
namespace driver {
LRESULT mouse_input(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (msg != WM_MOUSEWHEEL) ClientToScreen(h, &at);
    LRESULT r = 0;
    const std::function<void()> give = [&] {
        win::pointer_at(at);
        win::ThreadQueue& q = win::my_queue();
        q.msg_pos = at;
        q.msg_time = static_cast<LONG>(GetTickCount());
        r = SendMessage(h, msg, wp, lp);
    };
    // The input is the window thread's, whichever thread drives it.
    const DWORD owner = win::local_window_thread(h);
    if (owner && owner != GetCurrentThreadId()) run_on_window_thread(h, give);
    else give();
    return r;
}
}  // namespace driver
void serve_sent_messages() {
    win::ThreadQueue& q = win::my_queue(true);
    win::pump(q, 0);
    while (win::serve_one(q)) {
    }
}
}  // namespace zrm

using namespace zrm::win;
using zrm::win::Clock;

extern "C" {

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    next_message(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    return next_message(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false);
}

BOOL WaitMessage(void) {
    MSG m;
    next_message(&m, nullptr, 0, 0, false, true);
    return TRUE;
}

BOOL GetInputState(void) { return FALSE; }

DWORD GetQueueStatus(UINT) {
    MSG m;
    return PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) ? 1u : 0u;
}

LONG GetMessageTime(void) { return my_queue().msg_time; }
DWORD GetMessagePos(void) {
    const POINT p = my_queue().msg_pos;
    return static_cast<DWORD>(static_cast<uint16_t>(p.x)) | static_cast<DWORD>(static_cast<uint16_t>(p.y)) << 16;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    if (msg->lParam & ZRM_KEY_TRANSLATED) return FALSE;  // its characters are posted already
    WPARAM vk = msg->wParam;
    WPARAM ch = 0;
    if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == 0x0D || vk == 0x08 || vk == 0x09 || vk == 0x1B) ch = vk;
    else if (vk >= 'A' && vk <= 'Z') ch = vk + ('a' - 'A');
    if (!ch) return FALSE;
    PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a timer procedure this thread set is called.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!is_timer_proc(msg->hwnd, msg->wParam, proc)) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    LRESULT r = 0;
    begin_dispatch();
    deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam, r);
    end_dispatch();
    socket_notice_handled(*msg);
    return r;
}

int WSAAsyncSelect(int s, HWND hwnd, UINT msg, long events) {
    const DWORD owner = hwnd ? local_window_thread(hwnd) : 0;
    auto q = owner ? queue_of(owner) : nullptr;
    if (!q || s < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return SOCKET_ERROR;
    }
    events &= FD_READ | FD_CLOSE;
    std::lock_guard<std::mutex> lk(q->mu);
    auto old = q->sockets.find(s);
    if (old != q->sockets.end()) {
        // The former watch ends with the notices it left in the queue.
        const SocketWatch w = old->second;
        std::erase_if(q->posted, [&](const Posted& p) {
            return p.m.hwnd == w.hwnd && p.m.message == w.msg && p.m.wParam == static_cast<WPARAM>(s);
        });
        q->sockets.erase(old);
        epoll_ctl(q->ep, EPOLL_CTL_DEL, s, nullptr);
    }
    if (!events || !msg) return 0;
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return SOCKET_ERROR;
    epoll_event e{};
    e.events = watch_interest(events);
    e.data.fd = s;
    if (epoll_ctl(q->ep, EPOLL_CTL_ADD, s, &e) != 0) return SOCKET_ERROR;
    q->sockets[s] = SocketWatch{hwnd, msg, events, false, false};
    return 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        if (sync_only(msg)) {
            SetLastError(ERROR_MESSAGE_SYNC_ONLY);
            return FALSE;
        }
        for (HWND h : top_level_windows()) post_to(h, msg, wParam, lParam);
        return TRUE;
    }
    return post_to(hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (sync_only(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    if (auto tq = queue_of(threadId)) {
        if (post_local(tq, nullptr, msg, wParam, lParam)) return TRUE;
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    // A thread of another process: its process is the thread group it belongs to.
    uint32_t pid = 0;
    std::ifstream st("/proc/" + std::to_string(threadId) + "/status");
    std::string line;
    while (std::getline(st, line))
        if (line.rfind("Tgid:", 0) == 0) pid = static_cast<uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
    if (!pid || pid == self_pid() || !post_frame(pid, threadId, nullptr, msg, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        zrm::broadcast_message(msg, wParam, lParam, true);
        return 0;
    }
    LRESULT r = 0;
    send_to(hwnd, msg, wParam, lParam, SMTO_NORMAL, Clock::time_point::max(), r, false);
    return r;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           PDWORD_PTR result) {
    LRESULT r = 0;
    if (hwnd == HWND_BROADCAST) {
        // Each window gets the whole time-out: one busy window does not use
        // up the wait of the windows after it.
        bool listed = false;
        const std::vector<HWND> all = top_level_windows(&listed);
        if (result) *result = 0;
        if (!listed) {
            // Nobody said which windows there are: nothing was sent.
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        for (HWND h : all)
            send_to(h, msg, wParam, lParam, flags, Clock::now() + std::chrono::milliseconds(timeout), r, false);
        return TRUE;
    }
    bool ok = send_to(hwnd, msg, wParam, lParam, flags, Clock::now() + std::chrono::milliseconds(timeout), r, false);
    if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
    return ok ? TRUE : FALSE;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : top_level_windows()) send_to(h, msg, wParam, lParam, SMTO_NORMAL, Clock::time_point::max(), r, true);
        return TRUE;
    }
    return send_to(hwnd, msg, wParam, lParam, SMTO_NORMAL, Clock::time_point::max(), r, true) ? TRUE : FALSE;
}

BOOL InSendMessage(void) {
    auto& s = my_queue().serving;
    return !s.empty() && s.back() != nullptr;
}

DWORD InSendMessageEx(LPVOID) {
    auto& s = my_queue().serving;
    if (s.empty() || !s.back()) return ISMEX_NOSEND;
    DWORD r = s.back()->notify ? ISMEX_NOTIFY : ISMEX_SEND;
    if (s.back()->replied) r |= ISMEX_REPLIED;
    return r;
}

BOOL ReplyMessage(LRESULT result) {
    ThreadQueue& q = my_queue();
    if (q.serving.empty() || !q.serving.back() || q.serving.back()->replied) return FALSE;
    Sent& s = *q.serving.back();
    if (s.notify) return FALSE;
    if (s.conn)
        reply_remote(q, s, true, result);
    else
        complete_local(s, true, result);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    ThreadQueue& q = my_queue();
    q.quit = true;
    q.quit_code = exitCode;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT n = desk_atom(name, true);
    if (!n) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return n;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto q = timer_queue(hwnd);
    if (!q) {
        SetLastError(hwnd && IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
    auto due = Clock::now() + std::chrono::milliseconds(elapse);
    UINT_PTR result;
    {
        std::lock_guard<std::mutex> lk(q->mu);
        Timer* found = nullptr;
        for (auto& t : q->timers)
            if (t.hwnd == hwnd && t.id == id && (hwnd || id)) found = &t;
        if (!found && !hwnd) {
            // A thread timer gets a number of its own.
            id = 0x7000;
            for (bool used = true; used;) {
                ++id;
                used = false;
                for (auto& t : q->timers)
                    if (!t.hwnd && t.id == id) used = true;
            }
        }
        if (found) {
            found->elapse = elapse;
            found->proc = proc;
            found->due = due;
        } else {
            q->timers.push_back(Timer{hwnd, id, elapse, proc, due});
        }
        result = hwnd ? (id ? id : 1) : id;
    }
    // The owning thread learns of the new due time when it next waits;
    // it is woken only when it sleeps meanwhile, or when its wait hook runs
    // code (this call) in the middle of a wait whose time was already set.
    if (q != t_holder.q || t_in_queue_wait) q->wake();
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto q = timer_queue(hwnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(q->mu);
    auto n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (!n) {
        SetLastError(ERROR_TIMER_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"

namespace zrm {

int broadcast_message(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
    int n = 0;
    for (HWND h : win::top_level_windows()) {
        LRESULT r;
        bool ok = send ? win::send_to(h, msg, wParam, lParam, SMTO_NORMAL, Clock::time_point::max(), r, false)
                       : win::post_to(h, msg, wParam, lParam);
        if (ok) ++n;
    }
    return n;
}

}  // namespace zrm
