// Movable memory blocks.
//
// A plain block is memory of this process. A block made with GMEM_DDESHARE
// is shared memory of the session: the file gmem/<handle> of the session
// folder, a small header (magic, size) and the bytes. Its handle is that
// number, the same in every process, so a block handed in a DDE message is
// locked by the receiving process as by the one that made it. A process maps
// the file while it holds a lock on the block and unmaps it at the last
// unlock; freeing removes the file (mappings still held stay valid until
// they are unlocked).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "zrplatform/commdlg.h"
#include "zrplatform/dde.h"
#include "zrplatform/session.h"
#include "zrplatform/window.h"

namespace {

struct Block {
    SIZE_T size;
    unsigned char bytes[1];
};

struct SharedHeader {
    uint32_t magic;
    uint32_t reserved;
    uint64_t size;
};
constexpr uint32_t kSharedMagic = 0x4d475a52;  // "RZGM"
constexpr uintptr_t kSharedTag = 0x40000000u;
constexpr uintptr_t kSharedMask = 0xc0000000u;

struct Mapping {
    void* base = nullptr;
    size_t length = 0;
    int locks = 0;
};

std::mutex g_mu;
std::set<HGLOBAL> g_blocks;
std::map<uintptr_t, Mapping> g_mapped;

bool is_shared(HGLOBAL mem) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(mem);
    return v <= 0xffffffffu && (v & kSharedMask) == kSharedTag;
}

std::string shared_dir() { return zrm::session_dir() + "/gmem"; }
std::string shared_path(uintptr_t h) {
    char name[16];
    std::snprintf(name, sizeof name, "/%08lx", static_cast<unsigned long>(h));
    return shared_dir() + name;
}

Block* block_of(HGLOBAL mem) {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_blocks.count(mem) ? static_cast<Block*>(mem) : nullptr;
}

HGLOBAL shared_alloc(UINT flags, SIZE_T bytes) {
    const std::string dir = shared_dir();
    mkdir(dir.c_str(), 0700);
    const size_t length = sizeof(SharedHeader) + (bytes ? bytes : 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t r = 0;
        if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(std::rand());
        const uintptr_t h = kSharedTag | (r & ~kSharedMask);
        if (h == kSharedTag) continue;
        const std::string path = shared_path(h);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // A new file reads as zeros: GMEM_ZEROINIT comes for free.
        (void)flags;
        SharedHeader head{kSharedMagic, 0, bytes};
        bool ok = ftruncate(fd, static_cast<off_t>(length)) == 0 &&
                  pwrite(fd, &head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
        close(fd);
        if (!ok) {
            unlink(path.c_str());
            break;
        }
        return reinterpret_cast<HGLOBAL>(h);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Maps the block for one more lock; null when it is not (or no longer) there.
void* shared_lock(uintptr_t h) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_mapped.find(h);
    if (it != g_mapped.end()) {
        ++it->second.locks;
        return static_cast<char*>(it->second.base) + sizeof(SharedHeader);
    }
    int fd = open(shared_path(h).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st{};
    void* base = MAP_FAILED;
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) > sizeof(SharedHeader))
        base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (base == MAP_FAILED) return nullptr;
    const auto* head = static_cast<const SharedHeader*>(base);
    if (head->magic != kSharedMagic || head->size + sizeof(SharedHeader) > static_cast<uint64_t>(st.st_size)) {
        munmap(base, static_cast<size_t>(st.st_size));
        return nullptr;
    }
    g_mapped[h] = Mapping{base, static_cast<size_t>(st.st_size), 1};
    return static_cast<char*>(base) + sizeof(SharedHeader);
}

bool shared_unlock(uintptr_t h) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_mapped.find(h);
    if (it == g_mapped.end()) return false;
    if (--it->second.locks <= 0) {
        munmap(it->second.base, it->second.length);
        g_mapped.erase(it);
    }
    return true;
}

SIZE_T shared_size(uintptr_t h) {
    int fd = open(shared_path(h).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    SharedHeader head{};
    const bool ok = pread(fd, &head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && head.magic == kSharedMagic;
    close(fd);
    return ok ? static_cast<SIZE_T>(head.size) : 0;
}

bool shared_free(uintptr_t h) {
    bool mapped = false;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_mapped.find(h);
        if (it != g_mapped.end()) {
            munmap(it->second.base, it->second.length);
            g_mapped.erase(it);
            mapped = true;
        }
    }
    return unlink(shared_path(h).c_str()) == 0 || mapped;
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & GMEM_DDESHARE) return shared_alloc(flags, bytes);
    void* p = std::malloc(offsetof(Block, bytes) + (bytes ? bytes : 1));
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* b = static_cast<Block*>(p);
    b->size = bytes;
    if (flags & GMEM_ZEROINIT) std::memset(b->bytes, 0, bytes ? bytes : 1);
    std::lock_guard<std::mutex> lk(g_mu);
    g_blocks.insert(p);
    return p;
}

LPVOID GlobalLock(HGLOBAL mem) {
    void* p = nullptr;
    if (Block* b = block_of(mem))
        p = b->bytes;
    else if (is_shared(mem))
        p = shared_lock(reinterpret_cast<uintptr_t>(mem));
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    if (block_of(mem)) return TRUE;
    return is_shared(mem) && shared_unlock(reinterpret_cast<uintptr_t>(mem)) ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    if (Block* b = block_of(mem)) return b->size;
    return is_shared(mem) ? shared_size(reinterpret_cast<uintptr_t>(mem)) : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    bool local;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        local = g_blocks.erase(mem) != 0;
    }
    if (local) {
        std::free(mem);
        return nullptr;
    }
    if (is_shared(mem) && shared_free(reinterpret_cast<uintptr_t>(mem))) return nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
}

}  // extern "C"

int zrm::dde::shared_blocks() {
    int n = 0;
    if (DIR* d = opendir(shared_dir().c_str())) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}
