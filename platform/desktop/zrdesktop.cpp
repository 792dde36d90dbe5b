// zrdesktop: the desktop server of one session.
//
// Usage: zrdesktop <session folder> [<ready fd>]
// It allocates window handles, keeps the table of windows and their owners,
// and answers lookups. Messages themselves travel between the programs'
// queue sockets; the server only says where a window lives. A program that
// ends (or dies) loses its windows the moment its connection closes.
//
// The owner table (desktop.tab) and the registered names (desktop.atoms)
// outlive the server: a server that is started again after one has ended
// keeps the handles of windows whose processes still live, until they
// reconnect and re-register them, and gives every name its old number.
// The server ends by itself two seconds after its last program left.
#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "desktop_proto.h"

using namespace zrm::desk;

namespace {

// Runs one single-threaded epoll loop over the listening socket, the client connections and the
// pidfds of processes that have yet to reconnect. Bytes from a client collect in its buffer until
// serve_client can cut out whole requests; handle changes the shared Server state and queues a
// reply, and flush sends it. The window map, the two order lists and the mapped owner table
// describe the same windows, so add_window and remove_window change them together. When the last
// connection of a process closes, drop_client has forget_pid clear what it owned. The table must
// be open and the atoms loaded before the first client is accepted, because handles and atom
// numbers continue from them.
constexpr uint32_t kTopmost = 0x00000008;  // WS_EX_TOPMOST

// One connection, owned by Server::clients under its fd. `in` may end in the middle of a request
// and `out` holds replies the socket has not taken yet. want_out mirrors whether EPOLLOUT is
// registered, so flush calls epoll_ctl only on a change.
struct Client {
    int fd = -1;
    uint32_t pid = 0;
    std::string in;
    std::string out;
    bool want_out = false;
};

// Each window in wins is once in order, and also in ztop exactly when it is top-level. A slot may
// be set without an entry in wins: that handle was given out under an earlier server and waits for
// its process to adopt it.
struct Server {
    std::string session;
    int ep = -1;
    int lfd = -1;
    // Inode of the socket file this server bound; try_exit compares it so as not to unlink a
    // successor's socket.
    ino_t sock_ino = 0;
    TableHeader* hdr = nullptr;
    uint64_t* slots = nullptr;
    std::unordered_map<int, std::unique_ptr<Client>> clients;
    // Open connections per process, which may hold several. The entry is erased at zero, so its
    // mere presence means the process is connected.
    std::unordered_map<uint32_t, int> conns_of_pid;
    std::unordered_map<int, uint32_t> pidfds;  // fd -> pid of a process whose windows wait for re-registration
    std::unordered_map<uint16_t, WindowInfo> wins;
    std::vector<uint16_t> ztop;   // top-level windows, topmost first
    std::vector<uint16_t> order;  // every window, oldest first
    uint16_t foreground = 0;
    std::map<std::string, uint16_t> atoms;  // upper-case name -> number
    // The next number to give out, 0xC000 to 0xFFFF; 0 means the range is used up.
    uint16_t next_atom = 0xC000;
    FILE* atoms_file = nullptr;
    std::chrono::steady_clock::time_point idle_since = std::chrono::steady_clock::now();

    // The table is a shared mapping that other processes can read at any moment. One atomic 64-bit
    // access keeps pid and tid together, so a reader does not see half of an old owner and half of
    // a new one.
    uint64_t slot(uint16_t h) const { return __atomic_load_n(&slots[h], __ATOMIC_ACQUIRE); }
    void set_slot(uint16_t h, uint64_t v) { __atomic_store_n(&slots[h], v, __ATOMIC_RELEASE); }
};

// Signal 0 only tests for existence, and EPERM still means the process exists. Pid 0 is ruled out
// first because kill would take it as the caller's own process group.
bool pid_alive(uint32_t pid) { return pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

void ztop_remove(Server& s, uint16_t h) {
    s.ztop.erase(std::remove(s.ztop.begin(), s.ztop.end(), h), s.ztop.end());
}

// Whether a window is in the band of topmost windows: topmost itself, or
// owned by one (an owned window is above its owner, so it is topmost too).
bool in_top_band(const Server& s, uint16_t h) {
    // The owner numbers come from clients and could form a circle, so the walk up the chain stops
    // after 16 steps. An owner of 0 or one that is not in wins also ends it, with the answer no.
    for (int depth = 0; h && depth < 16; ++depth) {
        auto it = s.wins.find(h);
        if (it == s.wins.end()) return false;
        if (it->second.exstyle & kTopmost) return true;
        h = it->second.owner;
    }
    return false;
}

// Inserts a top-level window at the top of its band (topmost windows above the rest).
void ztop_insert_top(Server& s, uint16_t h) {
    if (in_top_band(s, h)) {
        s.ztop.insert(s.ztop.begin(), h);
        return;
    }
    // The new window goes in front of the first one outside the topmost band. With 5 topmost in
    // [5, 9, 7], a normal window 12 gives [5, 12, 9, 7]. The window must be in wins already, and
    // not in ztop, or it would be listed twice.
    auto it = std::find_if(s.ztop.begin(), s.ztop.end(), [&](uint16_t o) { return !in_top_band(s, o); });
    s.ztop.insert(it, h);
}

// The windows `h` owns (and theirs) go right above it, in the order they had:
// an owned window is never under its owner.
void lift_owned(Server& s, uint16_t h, int depth = 0) {
    // Bounds the recursion in case windows own each other in a circle.
    if (depth > 16) return;
    // Collected in z-order before anything is removed, which keeps their relative order. If 9 owns
    // 7 and 4 in [7, 3, 9, 4], both are taken out and put back before 9: [3, 7, 4, 9]. Each of
    // them then lifts its own windows.
    std::vector<uint16_t> owned;
    for (uint16_t o : s.ztop)
        if (o != h && s.wins[o].owner == h) owned.push_back(o);
    if (owned.empty()) return;
    for (uint16_t o : owned) ztop_remove(s, o);
    s.ztop.insert(std::find(s.ztop.begin(), s.ztop.end(), h), owned.begin(), owned.end());
    for (uint16_t o : owned) lift_owned(s, o, depth + 1);
}

// wins is filled first because ztop_insert_top looks up the style and owner there. The handle must
// not be in wins yet, or order would list it twice; allocate and the check in OP_ADOPT see to
// that. Writing the slot last makes the window visible to other processes.
void add_window(Server& s, const WindowInfo& w) {
    s.wins[w.handle] = w;
    s.order.push_back(w.handle);
    if (w.top_level()) ztop_insert_top(s, w.handle);
    s.set_slot(w.handle, (static_cast<uint64_t>(w.pid) << 32) | w.tid);
}

// Takes the window out of all lists and frees its handle by zeroing the slot. It erases from wins,
// so it must not be called from inside a loop over that map.
void remove_window(Server& s, uint16_t h) {
    s.wins.erase(h);
    s.order.erase(std::remove(s.order.begin(), s.order.end(), h), s.order.end());
    ztop_remove(s, h);
    if (s.foreground == h) s.foreground = 0;
    s.set_slot(h, 0);
}

// Searches onward from the last handle given out, so a freed number is not reused until the search
// comes round to it. From 0xfffe it wraps to 3, and a fresh table's cursor of 2 also leads to 3.
// It tests slots, not wins, which keeps handles awaiting adoption reserved. Returns 0 after a full
// circle; the slot itself is set later by add_window.
uint16_t allocate(Server& s) {
    uint32_t h = s.hdr->cursor;
    const uint32_t span = kLastHandle - kFirstHandle + 1;
    for (uint32_t n = 0; n < span; ++n) {
        h = (h < kFirstHandle || h >= kLastHandle) ? kFirstHandle : h + 1;
        if (s.slot(static_cast<uint16_t>(h)) == 0) {
            s.hdr->cursor = h;
            return static_cast<uint16_t>(h);
        }
    }
    return 0;
}

// A process without a connection loses its windows (a living one brings them
// back when it connects again). Its queue sockets are the process's own: they go
// with a process that has ended, not with a living one's connection, or a
// process that connects again could no longer be reached by any other.
void forget_pid(Server& s, uint32_t pid, bool ended) {
    // The handles are gathered first because remove_window would invalidate the iterator of a loop
    // over wins.
    std::vector<uint16_t> gone;
    for (auto& [h, w] : s.wins)
        if (w.pid == pid) gone.push_back(h);
    for (uint16_t h : gone) remove_window(s, h);
    // Clears the slots that have no entry in wins, left from an earlier server and not adopted.
    for (size_t h = 1; h < kTableSlots; ++h)
        if ((s.slot(static_cast<uint16_t>(h)) >> 32) == pid) s.set_slot(static_cast<uint16_t>(h), 0);
    if (!ended) return;
    std::string qd = queue_dir(s.session);
    // The dot belongs to the prefix: "12." must not match the sockets of process 123.
    std::string prefix = std::to_string(pid) + ".";
    if (DIR* d = opendir(qd.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name).rfind(prefix, 0) == 0) unlink((qd + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
}

void load_atoms(Server& s) {
    std::string path = atoms_path(s.session);
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned num = 0, len = 0;
        // A record is the number, the name's length in bytes, the name and a newline, such as
        // "49152 5 Hello". The length says where the name ends; a record cut short ends the
        // loading.
        while (std::fscanf(f, "%u %u ", &num, &len) == 2) {
            std::string name(len, '\0');
            if (len && std::fread(name.data(), 1, len, f) != len) break;
            std::fgetc(f);  // the newline
            if (num < 0xC000 || num > 0xFFFF) continue;
            s.atoms[upper_1252(name)] = static_cast<uint16_t>(num);
            // Numbering goes on after the loaded names. For 0xFFFF the sum wraps to 0 in 16 bits,
            // which marks the range as used up.
            if (num >= s.next_atom) s.next_atom = static_cast<uint16_t>(num + 1);
        }
        std::fclose(f);
    }
    // Opened for appending once reading is done. If this fails, atom_of still hands out numbers
    // but does not save them.
    s.atoms_file = std::fopen(path.c_str(), "ab");
}

// Looks up the upper-cased name, so "Abc" and "ABC" share one number, while the file gets the
// spelling that came first. A new name is flushed at once, so the number outlives a server that is
// killed. Returns 0 for an unknown name when not creating, for an empty name, and when no number
// is left.
uint16_t atom_of(Server& s, const std::string& name, bool create) {
    std::string key = upper_1252(name);
    auto it = s.atoms.find(key);
    if (it != s.atoms.end()) return it->second;
    if (!create || s.next_atom == 0 || name.empty()) return 0;
    uint16_t num = s.next_atom;
    s.next_atom = num == 0xFFFF ? 0 : static_cast<uint16_t>(num + 1);
    s.atoms[key] = num;
    if (s.atoms_file) {
        std::fprintf(s.atoms_file, "%u %zu ", num, name.size());
        std::fwrite(name.data(), 1, name.size(), s.atoms_file);
        std::fputc('\n', s.atoms_file);
        std::fflush(s.atoms_file);
    }
    return num;
}

// Only appends the length and the body to the buffer; flush sends them. Replies carry no request
// number, so a client can match them only by their order.
void reply(Client& c, const Writer& w) {
    uint32_t n = static_cast<uint32_t>(w.buf.size());
    c.out.append(reinterpret_cast<const char*>(&n), sizeof n);
    c.out.append(w.buf);
}

// Answers one complete request body. Each case puts the status first, and a break leads to the
// reply at the end; OP_DESTROY returns instead and so stays silent. Reader yields zeros past the
// end of the body, so a case checks bad() before it relies on the fields. `p` points into the
// client's input buffer, which must not change during the call.
void handle(Server& s, Client& c, const char* p, size_t n) {
    Reader r(p, n);
    Writer w;
    uint16_t op = r.get<uint16_t>();
    switch (op) {
        case OP_HELLO: {
            // The pid in the body is read and dropped; the one that counts comes from the socket's
            // credentials.
            r.get<uint32_t>();
            w.put<int32_t>(ST_OK);
            w.put<uint32_t>(static_cast<uint32_t>(getpid()));
            break;
        }
        case OP_CREATE: {
            WindowInfo info = r.info();
            if (r.bad()) {
                w.put<int32_t>(ST_BAD_REQUEST);
                break;
            }
            // The owner is the process at the other end of the connection, whatever pid the body
            // names.
            info.pid = c.pid;
            info.handle = allocate(s);
            if (!info.handle) {
                w.put<int32_t>(ST_FULL);
                break;
            }
            add_window(s, info);
            w.put<int32_t>(ST_OK);
            w.put<uint16_t>(info.handle);
            break;
        }
        case OP_ADOPT: {
            WindowInfo info = r.info();
            info.pid = c.pid;
            if (r.bad() || info.handle < kFirstHandle || info.handle > kLastHandle) {
                w.put<int32_t>(ST_BAD_REQUEST);
                break;
            }
            uint64_t cur = s.slot(info.handle);
            // A handle can be adopted if it is not registered now and its slot is empty or still
            // names the same process. The slot is empty when a living process lost its connection
            // to this server and forget_pid cleared its windows.
            if (s.wins.count(info.handle) || (cur != 0 && (cur >> 32) != c.pid)) {
                w.put<int32_t>(ST_TAKEN);
                break;
            }
            add_window(s, info);
            w.put<int32_t>(ST_OK);
            break;
        }
        case OP_DESTROY: {  // not answered: the program does not wait for it
            uint16_t h = r.get<uint16_t>();
            auto it = s.wins.find(h);
            if (it != s.wins.end() && it->second.pid == c.pid) remove_window(s, h);
            return;
        }
        case OP_UPDATE: {
            uint16_t h = r.get<uint16_t>();
            uint32_t mask = r.get<uint32_t>();
            // The body carries a full WindowInfo whatever the mask says; the mask only picks the
            // fields to copy.
            WindowInfo info = r.info();
            auto it = s.wins.find(h);
            if (r.bad() || it == s.wins.end() || it->second.pid != c.pid) {
                w.put<int32_t>(ST_NOT_FOUND);
                break;
            }
            WindowInfo& cur = it->second;
            bool was_top = cur.top_level();
            if (mask & UPD_TITLE) cur.title = info.title;
            if (mask & UPD_STYLE) cur.style = info.style;
            if (mask & UPD_EXSTYLE) cur.exstyle = info.exstyle;
            if (mask & UPD_OWNER) cur.owner = info.owner;
            if (mask & UPD_ID) cur.id = info.id;
            // flags travels with the parent because top_level() depends on both. A change between
            // child and top-level then moves the window out of or into ztop.
            if (mask & UPD_PARENT) {
                cur.parent = info.parent;
                cur.flags = info.flags;
            }
            if (was_top && !cur.top_level()) ztop_remove(s, h);
            if (!was_top && cur.top_level()) ztop_insert_top(s, h);
            w.put<int32_t>(ST_OK);
            break;
        }
        case OP_ZORDER: {
            uint16_t h = r.get<uint16_t>();
            uint32_t after = r.get<uint32_t>();
            auto it = s.wins.find(h);
            if (it == s.wins.end() || !it->second.top_level()) {
                w.put<int32_t>(ST_NOT_FOUND);
                break;
            }
            // Removed first so that the insertion below cannot list it twice. The topmost bit is
            // changed before ztop_insert_top, which chooses the band by it.
            ztop_remove(s, h);
            if (after == 0xffffffffu) it->second.exstyle |= kTopmost;
            if (after == 0xfffffffeu) it->second.exstyle &= ~kTopmost;
            if (after == 1) {
                s.ztop.push_back(h);
            } else if (after > 1 && after <= 0xffff) {
                // Places the window right below `after`: with [5, 9, 7] and after 9, window 12
                // gives [5, 9, 12, 7]. If `after` is not in the list, the window goes to the
                // bottom.
                auto at = std::find(s.ztop.begin(), s.ztop.end(), static_cast<uint16_t>(after));
                s.ztop.insert(at == s.ztop.end() ? at : at + 1, h);
            } else {
                ztop_insert_top(s, h);
            }
            lift_owned(s, h);
            w.put<int32_t>(ST_OK);
            break;
        }
        case OP_LIST: {
            w.put<int32_t>(ST_OK);
            // The count is written before the entries and holds because ztop and the windows in
            // order that are not top-level together name each window once.
            w.put<uint32_t>(static_cast<uint32_t>(s.wins.size()));
            for (uint16_t h : s.ztop) w.info(s.wins[h]);
            for (uint16_t h : s.order)
                if (!s.wins[h].top_level()) w.info(s.wins[h]);
            break;
        }
        case OP_INFO: {
            uint16_t h = r.get<uint16_t>();
            auto it = s.wins.find(h);
            if (it == s.wins.end()) {
                w.put<int32_t>(ST_NOT_FOUND);
                break;
            }
            w.put<int32_t>(ST_OK);
            w.info(it->second);
            break;
        }
        case OP_ATOM: {
            std::string name = r.str();
            uint8_t create = r.get<uint8_t>();
            w.put<int32_t>(r.bad() ? ST_BAD_REQUEST : ST_OK);
            // The number follows even after a bad request, as 0, so the reply has the same length
            // either way.
            w.put<uint16_t>(r.bad() ? 0 : atom_of(s, name, create != 0));
            break;
        }
        case OP_SET_FOREGROUND: {
            uint16_t h = r.get<uint16_t>();
            auto it = s.wins.find(h);
            if (it == s.wins.end()) {
                w.put<int32_t>(ST_NOT_FOUND);
                break;
            }
            s.foreground = h;
            // A child window can become the foreground window too, but it has no place in ztop to
            // move.
            if (it->second.top_level()) {
                ztop_remove(s, h);
                ztop_insert_top(s, h);
                lift_owned(s, h);
            }
            w.put<int32_t>(ST_OK);
            break;
        }
        case OP_GET_FOREGROUND: {
            w.put<int32_t>(ST_OK);
            w.put<uint16_t>(s.foreground);
            break;
        }
        default:
            w.put<int32_t>(ST_BAD_REQUEST);
    }
    reply(c, w);
}

void drop_client(Server& s, int fd) {
    auto it = s.clients.find(fd);
    if (it == s.clients.end()) return;
    // Copied because erasing the map entry destroys the Client; references to it held by callers
    // are dead after this function.
    uint32_t pid = it->second->pid;
    epoll_ctl(s.ep, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    s.clients.erase(it);
    // Only the last connection of a process takes its windows along. Whether its queue sockets go
    // too depends on whether the process still lives.
    if (--s.conns_of_pid[pid] <= 0) {
        s.conns_of_pid.erase(pid);
        forget_pid(s, pid, !pid_alive(pid));
    }
    if (s.clients.empty()) s.idle_since = std::chrono::steady_clock::now();
}

// Sends what the socket takes without blocking. If bytes are left, EPOLLOUT is requested and
// serve_client calls again when there is room; once the buffer is empty it is switched off, or
// epoll would report a writable socket endlessly.
void flush(Server& s, Client& c) {
    while (!c.out.empty()) {
        ssize_t k = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            c.out.erase(0, static_cast<size_t>(k));
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        break;
    }
    bool want = !c.out.empty();
    if (want == c.want_out) return;
    c.want_out = want;
    epoll_event ev{};
    ev.events = EPOLLIN | (want ? static_cast<uint32_t>(EPOLLOUT) : 0u);
    ev.data.fd = c.fd;
    epoll_ctl(s.ep, EPOLL_CTL_MOD, c.fd, &ev);
}

void serve_client(Server& s, int fd, uint32_t events) {
    Client& c = *s.clients[fd];
    bool closed = (events & (EPOLLHUP | EPOLLERR)) != 0;
    if (events & EPOLLIN) {
        char buf[65536];
        for (;;) {
            ssize_t k = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (k > 0) {
                c.in.append(buf, static_cast<size_t>(k));
                continue;
            }
            // End of stream only sets the flag: complete requests that came before it are still
            // handled below, such as an OP_DESTROY sent just before closing.
            if (k == 0) closed = true;
            if (k < 0 && errno == EINTR) continue;
            break;
        }
        size_t off = 0;
        // One read may bring several requests or part of one. A body of 6 bytes needs 10 in the
        // buffer, counting its length; with fewer, the rest waits for the next event. A length
        // over 64 MiB closes the connection.
        while (c.in.size() - off >= 4) {
            uint32_t n;
            std::memcpy(&n, c.in.data() + off, 4);
            if (n > (64u << 20)) {
                closed = true;
                break;
            }
            if (c.in.size() - off - 4 < n) break;
            handle(s, c, c.in.data() + off + 4, n);
            off += 4 + n;
        }
        // Erased once after the loop, since handle reads straight from this buffer.
        c.in.erase(0, off);
    }
    if (!closed) flush(s, c);
    if (closed) drop_client(s, fd);
}

void accept_clients(Server& s) {
    for (;;) {
        int fd = accept4(s.lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred cr{};
        socklen_t len = sizeof cr;
        // The kernel supplies the peer's credentials, so the pid stored below is not the client's
        // own claim. Peers of another user are turned away.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) != 0 || cr.uid != getuid()) {
            close(fd);
            continue;
        }
        auto c = std::make_unique<Client>();
        c->fd = fd;
        c->pid = static_cast<uint32_t>(cr.pid);
        s.conns_of_pid[c->pid]++;
        // A process that reconnects no longer needs its death watched.
        for (auto it = s.pidfds.begin(); it != s.pidfds.end();) {
            // From here on drop_client takes care of the process's slots when its last connection
            // closes.
            if (it->second == c->pid) {
                epoll_ctl(s.ep, EPOLL_CTL_DEL, it->first, nullptr);
                close(it->first);
                it = s.pidfds.erase(it);
            } else {
                ++it;
            }
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(s.ep, EPOLL_CTL_ADD, fd, &ev);
        s.clients[fd] = std::move(c);
    }
}

// Maps the owner table and starts watching the processes found in it, so the epoll descriptor must
// exist already. A file of the wrong size is emptied and grown again, which makes it all zeros;
// the missing magic then leads to a fresh table.
bool open_table(Server& s) {
    std::string path = table_path(s.session);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st{};
    fstat(fd, &st);
    if (static_cast<size_t>(st.st_size) != kTableBytes && ftruncate(fd, 0) != 0) return false;
    if (ftruncate(fd, static_cast<off_t>(kTableBytes)) != 0) return false;
    void* m = mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return false;
    s.hdr = static_cast<TableHeader*>(m);
    s.slots = reinterpret_cast<uint64_t*>(static_cast<char*>(m) + kTableSlotsOffset);
    if (s.hdr->magic != kTableMagic) {
        std::memset(m, 0, kTableBytes);
        s.hdr->magic = kTableMagic;
        s.hdr->cursor = kFirstHandle - 1;
        return true;
    }
    // Windows of an earlier server: keep those of living processes until they re-register.
    std::set<uint32_t> living;
    for (size_t h = 1; h < kTableSlots; ++h) {
        uint64_t v = s.slot(static_cast<uint16_t>(h));
        if (!v) continue;
        uint32_t pid = static_cast<uint32_t>(v >> 32);
        if (living.count(pid)) continue;
        if (!pid_alive(pid)) {
            s.set_slot(static_cast<uint16_t>(h), 0);
            continue;
        }
        living.insert(pid);
    }
    for (uint32_t pid : living) {
        // A pidfd becomes readable when its process ends, which wakes the main loop to clear that
        // process's slots.
        int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pfd < 0) continue;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = pfd;
        epoll_ctl(s.ep, EPOLL_CTL_ADD, pfd, &ev);
        s.pidfds[pfd] = pid;
    }
    return true;
}

bool listen_socket(Server& s) {
    std::string path = socket_path(s.session);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    s.lfd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.lfd < 0) return false;
    // bind fails on a path that exists, so a socket file left by an earlier server has to go
    // first.
    unlink(path.c_str());
    if (bind(s.lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    chmod(path.c_str(), 0600);
    if (listen(s.lfd, 256) != 0) return false;
    struct stat st{};
    stat(path.c_str(), &st);
    s.sock_ino = st.st_ino;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = s.lfd;
    epoll_ctl(s.ep, EPOLL_CTL_ADD, s.lfd, &ev);
    return true;
}

// Ends when the session has been unused for a while. Starters hold the lock
// while they look for a server, so none connects to one that is going away.
bool try_exit(Server& s) {
    int lk = open(lock_path(s.session).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Does not wait: a held lock means a program may be about to connect, so the server stays and
    // tries again later.
    if (lk >= 0 && flock(lk, LOCK_EX | LOCK_NB) != 0) {
        close(lk);
        return false;
    }
    // Picks up programs that connected since the last epoll_wait and still sit in the backlog;
    // with any of them the server stays.
    accept_clients(s);
    if (!s.clients.empty() || !s.pidfds.empty()) {
        if (lk >= 0) close(lk);
        return false;
    }
    struct stat st{};
    std::string path = socket_path(s.session);
    if (stat(path.c_str(), &st) == 0 && st.st_ino == s.sock_ino) unlink(path.c_str());
    // Closing releases the lock, and only after the socket file is gone, so the next starter finds
    // no server.
    if (lk >= 0) close(lk);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zrdesktop <session folder> [<ready fd>]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    umask(077);
    Server s;
    s.session = argv[1];
    // Failure is not checked here, as the folder normally exists; a folder that cannot be used
    // makes open_table fail.
    mkdir(s.session.c_str(), 0700);
    mkdir(queue_dir(s.session).c_str(), 0700);
    s.ep = epoll_create1(EPOLL_CLOEXEC);
    int ready = argc > 2 ? std::atoi(argv[2]) : -1;
    if (!open_table(s) || !listen_socket(s)) {
        std::fprintf(stderr, "zrdesktop: cannot serve %s: %s\n", s.session.c_str(), std::strerror(errno));
        return 1;
    }
    // The socket already listens, but clients wait in the backlog until the loop accepts them, so
    // no request sees the atoms half loaded.
    load_atoms(s);
    if (ready >= 0) {
        // The byte tells whoever started the server that it can be connected to. A failed write is
        // ignored and the server runs on.
        char one = 1;
        if (write(ready, &one, 1) != 1) {
        }
        close(ready);
    }
    for (;;) {
        epoll_event ev[64];
        // Only an unused server wakes up by itself, to see whether it may end.
        int n = epoll_wait(s.ep, ev, 64, s.clients.empty() && s.pidfds.empty() ? 500 : -1);
        for (int i = 0; i < n; ++i) {
            int fd = ev[i].data.fd;
            if (fd == s.lfd) {
                accept_clients(s);
            } else if (auto p = s.pidfds.find(fd); p != s.pidfds.end()) {
                uint32_t pid = p->second;
                epoll_ctl(s.ep, EPOLL_CTL_DEL, fd, nullptr);
                close(fd);
                s.pidfds.erase(p);
                // The process ended without reconnecting, so its remaining slots and its queue
                // sockets are cleared.
                if (!s.conns_of_pid.count(pid)) forget_pid(s, pid, true);
                if (s.clients.empty()) s.idle_since = std::chrono::steady_clock::now();
            } else if (s.clients.count(fd)) {
                serve_client(s, fd, ev[i].events);
            }
        }
        // With the wake-up every 500 ms, the check passes soon after two idle seconds. If try_exit
        // declines, the loop goes on and asks again.
        if (s.clients.empty() && s.pidfds.empty() &&
            std::chrono::steady_clock::now() - s.idle_since > std::chrono::seconds(2) && try_exit(s)) {
            return 0;
        }
    }
}
