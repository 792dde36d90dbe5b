// Mutexes, events, semaphores and file mappings, named in the session folder.
//
// Each object is a small shared-memory segment: a file "kobj.<name>" of the
// session folder for a named object, an anonymous memory file otherwise.
// Every open of a named object holds a shared record lock on its file, so a
// file whose lock can be made exclusive has no other user: the last close
// removes it, and a file left by a process that crashed is taken over as new
// (CreateMutex then does not report ERROR_ALREADY_EXISTS for it). A file only
// appears under its name fully initialised (it is built under a temporary
// name and linked).
//
// A mutex is a robust process-shared pthread mutex held by the owning thread
// for as long as it owns the Windows mutex; the kernel marks it when the owner
// ends, which is how WAIT_ABANDONED is seen. Waiters sleep on its futex word.
// Events and semaphores keep their state under a robust lock and bump a
// futex word on every change.
#include "kobject.h"
#include "zrplatform/session.h"
#include "zrplatform/sync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace zrm::kobj {

namespace {

constexpr uint32_t kMagic = 0x6a424f4b;  // "KOBj"
constexpr size_t kHeaderSize = 4096;     // a mapping's data starts on the next page
constexpr DWORD ERROR_TOO_MANY_POSTS_ = 298;
constexpr DWORD ERROR_INVALID_ADDRESS_ = 487;
constexpr DWORD ERROR_MAPPED_ALIGNMENT_ = 1132;

struct SyncState {
    pthread_mutex_t own;   // mutex: held by the owning thread
    pthread_mutex_t lock;  // event and semaphore state
    uint32_t seq;          // futex word of events and semaphores
    uint32_t abandoned;    // mutex: the next owner is told WAIT_ABANDONED
    uint32_t owner_tid;
    uint32_t count;        // mutex recursion
    int32_t value;         // event signalled / semaphore count
    int32_t maximum;
    uint32_t manual;
    uint32_t waiters;      // events: threads inside a wait (for PulseEvent)
    uint32_t pulse_gen;
    uint32_t pulse_tokens;
    uint32_t sleepers;     // mutex: threads inside a wait for it
};

struct Header {
    uint32_t magic;
    uint32_t kind;
    uint64_t size;  // mapping: data bytes
    alignas(64) SyncState state;
};
static_assert(sizeof(Header) <= kHeaderSize);
static_assert(offsetof(pthread_mutex_t, __data.__lock) == 0);

std::string file_name_for(const std::string& name) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "kobj.";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The session-wide name of an object, without the name-space prefix.
std::string strip_prefix(const char* name) {
    std::string n = name;
    for (const char* p : {"Global\\", "Local\\"}) {
        if (n.compare(0, std::strlen(p), p) == 0) return n.substr(std::strlen(p));
    }
    return n;
}

bool lock_file(int fd, short type, bool block) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    while (fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void init_lock(pthread_mutex_t* m, bool errorcheck) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    if (errorcheck) pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

void init_header(Header* h, Kind kind, uint64_t size) {
    std::memset(static_cast<void*>(h), 0, sizeof(Header));
    h->kind = uint32_t(kind);
    h->size = size;
    init_lock(&h->state.own, true);
    init_lock(&h->state.lock, false);
    __atomic_store_n(&h->magic, kMagic, __ATOMIC_RELEASE);
}

// A segment of shared memory: a named file or an anonymous memory file.
struct Segment {
    int fd = -1;
    std::string path;  // empty when unnamed
    Header* hdr = nullptr;
    bool leak = false;  // kept mapped (a mutex this process still owns)

    ~Segment() {
        if (leak || fd < 0) return;
        if (!path.empty() && lock_file(fd, F_WRLCK, false)) {
            struct stat a{}, b{};
            if (fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino) unlink(path.c_str());
        }
        if (hdr) munmap(hdr, kHeaderSize);
        close(fd);
    }
};

// Opens or creates a segment. existed tells whether a live object was found;
// on failure returns nullptr with the Windows error set.
std::unique_ptr<Segment> open_segment(const char* name, Kind kind, uint64_t size, bool create, bool& existed) {
    existed = false;
    uint64_t total = kind == Kind::Mapping ? kHeaderSize + size : kHeaderSize;
    auto seg = std::make_unique<Segment>();
    if (!name || !*name) {
        if (!create) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        seg->fd = memfd_create("kobj", MFD_CLOEXEC);
        if (seg->fd < 0 || ftruncate(seg->fd, off_t(total)) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        void* p = mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, seg->fd, 0);
        if (p == MAP_FAILED) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        seg->hdr = static_cast<Header*>(p);
        init_header(seg->hdr, kind, size);
        return seg;
    }
    std::string leaf = file_name_for(strip_prefix(name));
    if (leaf.size() > 250) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::string path = zrm::session_dir() + "/" + leaf;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
            return nullptr;
        }
        if (fd < 0) {
            if (!create) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            std::string tmp = path + ".new." + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadId());
            fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || ftruncate(fd, off_t(total)) != 0 || !lock_file(fd, F_RDLCK, true)) {
                if (fd >= 0) close(fd);
                unlink(tmp.c_str());
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            void* p = mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p == MAP_FAILED) {
                close(fd);
                unlink(tmp.c_str());
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            init_header(static_cast<Header*>(p), kind, size);
            bool linked = link(tmp.c_str(), path.c_str()) == 0;
            unlink(tmp.c_str());
            if (!linked) {  // somebody else created it meanwhile: open theirs
                munmap(p, kHeaderSize);
                close(fd);
                continue;
            }
            seg->fd = fd;
            seg->path = path;
            seg->hdr = static_cast<Header*>(p);
            return seg;
        }
        // An existing file: join it, unless it was removed or replaced meanwhile.
        struct stat a{}, b{};
        if (!lock_file(fd, F_RDLCK, true) || fstat(fd, &a) != 0 || stat(path.c_str(), &b) != 0 ||
            a.st_ino != b.st_ino) {
            close(fd);
            continue;
        }
        bool alone = lock_file(fd, F_WRLCK, false);
        if (alone && !create) {  // left by a process that ended: no such object
            unlink(path.c_str());
            close(fd);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (!alone && a.st_size < off_t(kHeaderSize)) {
            close(fd);
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // Taken over as a new object: its contents start zeroed, as a new one's do.
        if (alone && (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(total)) != 0)) {
            close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        void* p = mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        seg->fd = fd;
        seg->path = path;
        seg->hdr = static_cast<Header*>(p);
        if (alone) {  // taken over as a new object
            init_header(seg->hdr, kind, size);
            lock_file(fd, F_RDLCK, true);
            return seg;
        }
        if (__atomic_load_n(&seg->hdr->magic, __ATOMIC_ACQUIRE) != kMagic || seg->hdr->kind != uint32_t(kind)) {
            SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to an object of another kind
            return nullptr;
        }
        existed = true;
        return seg;
    }
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
}

void lock_state(SyncState* s) {
    if (pthread_mutex_lock(&s->lock) == EOWNERDEAD) pthread_mutex_consistent(&s->lock);
}

// The calling thread's id, without a system call each time.
thread_local uint32_t cached_tid = 0;
uint32_t my_tid() {
    if (!cached_tid) {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(nullptr, nullptr, [] { cached_tid = 0; }); });
        cached_tid = GetCurrentThreadId();
    }
    return cached_tid;
}

// ---- mutex ----
class MutexObj : public Object {
public:
    explicit MutexObj(std::unique_ptr<Segment> s) : Object(Kind::Mutex), seg(std::move(s)), st(&seg->hdr->state) {}
    ~MutexObj() override {
        uint32_t w = __atomic_load_n(word(), __ATOMIC_ACQUIRE);
        if (w & FUTEX_TID_MASK) {
            // Still owned by a thread of this process? Its robust-list entry
            // points into the segment, which therefore must stay mapped.
            std::string task = "/proc/self/task/" + std::to_string(w & FUTEX_TID_MASK);
            if (access(task.c_str(), F_OK) == 0) seg->leak = true;
        }
    }
    bool waitable() const override { return true; }

    uint32_t* word() { return reinterpret_cast<uint32_t*>(&st->own.__data.__lock); }

    // The lock word; an owned word gets the waiters bit, so the unlock or the
    // owner's death wakes the sleepers.
    uint32_t arm() {
        uint32_t* w = word();
        uint32_t v = __atomic_load_n(w, __ATOMIC_ACQUIRE);
        while ((v & FUTEX_TID_MASK) && !(v & FUTEX_WAITERS)) {
            if (__atomic_compare_exchange_n(w, &v, v | FUTEX_WAITERS, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
                v |= FUTEX_WAITERS;
                break;
            }
        }
        return v;
    }

    void watch(std::vector<std::pair<uint32_t*, uint32_t>>& words) override { words.emplace_back(word(), arm()); }

    // The value seen before a failed take may be the free word: the mutex was
    // free, then taken by another thread, and that thread's release (and its
    // wake-up) may come before this thread sleeps. The free word is back by
    // then and a sleep on it would last past the last release. So the value
    // to sleep on is read again after the failed take, when it shows an
    // owner, whose release changes it; a free word means try again.
    bool rewatch(std::pair<uint32_t*, uint32_t>* words) override {
        uint32_t v = arm();
        if (!(v & FUTEX_TID_MASK)) return false;  // free, or its owner died
        words->second = v;
        return true;
    }

    void begin_wait(uint32_t&) override { __atomic_add_fetch(&st->sleepers, 1, __ATOMIC_SEQ_CST); }
    void end_wait() override { __atomic_sub_fetch(&st->sleepers, 1, __ATOMIC_SEQ_CST); }

    Take try_take(uint32_t) override {
        int r = pthread_mutex_trylock(&st->own);
        if (r == EDEADLK) {
            ++st->count;
            last_abandoned = false;
            return Take::Yes;
        }
        if (r != 0 && r != EOWNERDEAD) return Take::No;
        bool ab = r == EOWNERDEAD;
        if (ab) pthread_mutex_consistent(&st->own);
        if (st->abandoned) {
            ab = true;
            st->abandoned = 0;
        }
        st->owner_tid = my_tid();
        st->count = 1;
        last_abandoned = ab;
        return ab ? Take::Abandoned : Take::Yes;
    }

    void untake() override {
        if (st->count > 1) {
            --st->count;
            return;
        }
        if (last_abandoned) st->abandoned = 1;
        unlock();
    }

    void pass_wake() override {
        uint32_t v = __atomic_load_n(word(), __ATOMIC_ACQUIRE);
        if (!(v & FUTEX_TID_MASK) || (v & FUTEX_OWNER_DIED)) wake_all(word());
    }

    bool release() {
        uint32_t v = __atomic_load_n(word(), __ATOMIC_ACQUIRE);
        if ((v & FUTEX_TID_MASK) != my_tid() || st->count == 0) return false;
        if (--st->count == 0) unlock();
        return true;
    }

    void unlock() {
        st->owner_tid = 0;
        st->count = 0;
        pthread_mutex_unlock(&st->own);
        // A waiter counts itself before it looks at the lock, so one that
        // is not counted yet finds the mutex free. The fence keeps the load
        // of the count after the release of the lock (the unlock itself only
        // orders what comes before it).
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        if (__atomic_load_n(&st->sleepers, __ATOMIC_SEQ_CST) > 0) wake_all(word());
    }

    std::unique_ptr<Segment> seg;
    SyncState* st;
    bool last_abandoned = false;  // written only by the owning thread
};

// ---- events and semaphores ----
class EventObj : public Object {
public:
    EventObj(Kind k, std::unique_ptr<Segment> s) : Object(k), seg(std::move(s)), st(&seg->hdr->state) {}
    bool waitable() const override { return true; }

    void watch(std::vector<std::pair<uint32_t*, uint32_t>>& words) override {
        words.emplace_back(&st->seq, __atomic_load_n(&st->seq, __ATOMIC_ACQUIRE));
    }

    void begin_wait(uint32_t& cookie) override {
        lock_state(st);
        ++st->waiters;
        cookie = st->pulse_gen;
        pthread_mutex_unlock(&st->lock);
    }

    void end_wait() override {
        lock_state(st);
        if (st->waiters > 0 && --st->waiters == 0) st->pulse_tokens = 0;
        pthread_mutex_unlock(&st->lock);
    }

    Take try_take(uint32_t pulse_seen) override {
        lock_state(st);
        bool got = false;
        if (kind == Kind::Semaphore) {
            if (st->value > 0) {
                --st->value;
                got = true;
            }
        } else if (st->value) {
            if (!st->manual) st->value = 0;
            got = true;
        } else if (pulse_seen != st->pulse_gen) {
            // A pulse came while this thread waited.
            if (st->manual) {
                got = true;
            } else if (st->pulse_tokens > 0) {
                --st->pulse_tokens;
                got = true;
            }
        }
        pthread_mutex_unlock(&st->lock);
        return got ? Take::Yes : Take::No;
    }

    void untake() override {
        lock_state(st);
        if (kind == Kind::Semaphore) {
            ++st->value;
        } else if (!st->manual) {
            st->value = 1;
        }
        bump();
    }

    // Called with the state locked; unlocks. Waiters register under the lock
    // before they first look at the state, so none is missed.
    void bump() {
        __atomic_add_fetch(&st->seq, 1, __ATOMIC_ACQ_REL);
        bool wake = st->waiters > 0;
        pthread_mutex_unlock(&st->lock);
        if (wake) wake_all(&st->seq);
    }

    std::unique_ptr<Segment> seg;
    SyncState* st;
};

// ---- file mappings ----
class MappingObj : public Object {
public:
    explicit MappingObj(std::unique_ptr<Segment> s)
        : Object(Kind::Mapping), seg(std::move(s)), read_only(seg->hdr->state.manual != 0) {}
    std::unique_ptr<Segment> seg;
    const bool read_only;
};

std::mutex views_lock;
std::map<uintptr_t, std::pair<size_t, Ptr>>& views() {
    static auto* v = new std::map<uintptr_t, std::pair<size_t, Ptr>>();
    return *v;
}

// Creates or opens a named object and puts it into the handle table.
template <class Make>
HANDLE make_object(const char* name, Kind kind, uint64_t size, bool create, Make make) {
    bool existed = false;
    auto seg = open_segment(name, kind, size, create, existed);
    if (!seg) return nullptr;
    Header* hdr = seg->hdr;
    Ptr obj = make(std::move(seg), existed, hdr);
    HANDLE h = add(std::move(obj));
    SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace

}  // namespace zrm::kobj

using namespace zrm::kobj;

extern "C" {

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    bool take = false;
    HANDLE h = make_object(lpName, Kind::Mutex, 0, true, [&](std::unique_ptr<Segment> s, bool existed, Header*) {
        take = bInitialOwner && !existed;
        return std::make_shared<MutexObj>(std::move(s));
    });
    if (h && take) {
        DWORD err = GetLastError();
        get_as<MutexObj>(h, Kind::Mutex)->try_take(0);
        SetLastError(err);
    }
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName) {
    return make_object(lpName, Kind::Mutex, 0, false, [](std::unique_ptr<Segment> s, bool, Header*) {
        return std::make_shared<MutexObj>(std::move(s));
    });
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto m = get_as<MutexObj>(hMutex, Kind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!m->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    return make_object(lpName, Kind::Event, 0, true, [&](std::unique_ptr<Segment> s, bool existed, Header* hdr) {
        if (!existed) {
            hdr->state.manual = bManualReset ? 1 : 0;
            hdr->state.value = bInitialState ? 1 : 0;
        }
        return std::make_shared<EventObj>(Kind::Event, std::move(s));
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR lpName) {
    return make_object(lpName, Kind::Event, 0, false, [](std::unique_ptr<Segment> s, bool, Header*) {
        return std::make_shared<EventObj>(Kind::Event, std::move(s));
    });
}

static BOOL change_event(HANDLE h, int op) {
    auto e = get_as<EventObj>(h, Kind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SyncState* st = e->st;
    lock_state(st);
    if (op == 0) {
        st->value = 1;
    } else if (op == 1) {
        st->value = 0;
    } else {
        st->value = 0;
        if (st->waiters > 0) {
            ++st->pulse_gen;
            st->pulse_tokens = st->manual ? 0 : 1;
        }
    }
    e->bump();
    return TRUE;
}

BOOL SetEvent(HANDLE hEvent) { return change_event(hEvent, 0); }
BOOL ResetEvent(HANDLE hEvent) { return change_event(hEvent, 1); }
BOOL PulseEvent(HANDLE hEvent) { return change_event(hEvent, 2); }

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return make_object(lpName, Kind::Semaphore, 0, true, [&](std::unique_ptr<Segment> s, bool existed, Header* hdr) {
        if (!existed) {
            hdr->state.value = lInitialCount;
            hdr->state.maximum = lMaximumCount;
        }
        return std::make_shared<EventObj>(Kind::Semaphore, std::move(s));
    });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName) {
    return make_object(lpName, Kind::Semaphore, 0, false, [](std::unique_ptr<Segment> s, bool, Header*) {
        return std::make_shared<EventObj>(Kind::Semaphore, std::move(s));
    });
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto e = get_as<EventObj>(hSemaphore, Kind::Semaphore);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SyncState* st = e->st;
    lock_state(st);
    if (lReleaseCount <= 0 || int64_t(st->value) + lReleaseCount > st->maximum) {
        pthread_mutex_unlock(&st->lock);
        SetLastError(lReleaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS_);
        return FALSE;
    }
    if (lpPreviousCount) *lpPreviousCount = st->value;
    st->value += lReleaseCount;
    e->bump();
    return TRUE;
}

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName) {
    uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (hFile != INVALID_HANDLE_VALUE) {  // only mappings of the paging file are offered
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    DWORD prot = flProtect & 0xff;
    if (size == 0 || (prot != PAGE_READWRITE && prot != PAGE_READONLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return make_object(lpName, Kind::Mapping, size, true, [&](std::unique_ptr<Segment> s, bool existed, Header* hdr) {
        if (!existed) hdr->state.manual = prot == PAGE_READONLY;  // the protection every opener gets
        return std::make_shared<MappingObj>(std::move(s));
    });
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR lpName) {
    return make_object(lpName, Kind::Mapping, 0, false, [](std::unique_ptr<Segment> s, bool, Header*) {
        return std::make_shared<MappingObj>(std::move(s));
    });
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
    auto m = get_as<MappingObj>(hFileMappingObject, Kind::Mapping);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t off = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    uint64_t size = m->seg->hdr->size;
    if (off % 65536 != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT_);
        return nullptr;
    }
    if (off >= size || dwNumberOfBytesToMap > size - off) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t len = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size_t(size - off);
    // FILE_MAP_COPY alone is a private copy; within FILE_MAP_ALL_ACCESS its bit means nothing.
    bool copy = dwDesiredAccess == FILE_MAP_COPY;
    bool write = copy || (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    if (write && m->read_only && !copy) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int prot = PROT_READ | (write ? PROT_WRITE : 0);
    int flags = copy ? MAP_PRIVATE : MAP_SHARED;
    void* p = mmap(nullptr, len, prot, flags, m->seg->fd, off_t(kHeaderSize + off));
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(views_lock);
    views()[reinterpret_cast<uintptr_t>(p)] = {len, m};  // a view keeps its mapping alive
    return p;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
    Ptr keep;
    std::lock_guard<std::mutex> g(views_lock);
    auto it = views().find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views().end()) {
        SetLastError(ERROR_INVALID_ADDRESS_);
        return FALSE;
    }
    munmap(const_cast<void*>(lpBaseAddress), it->second.first);
    keep = std::move(it->second.second);
    views().erase(it);
    return TRUE;
}

}  // extern "C"
