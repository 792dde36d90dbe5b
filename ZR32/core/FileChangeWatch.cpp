#include "FileChangeWatch.h"

#include <limits.h>
#include <pthread.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// File systems whose every change passes through this machine's kernel.
// A network share (NFS, SMB, FUSE and the like) changed by another machine
// tells nothing here, so files there are read every time.
bool LocalFileSystem(const std::string& dir) {
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x01021994UL:  // tmpfs
        case 0x58465342UL:  // xfs
        case 0x9123683EUL:  // btrfs
        case 0x794C7630UL:  // overlayfs
            return true;
        default:
            return false;
    }
}

// Counts the forks of this process in the child: a watch made before the
// last one belongs to the parent as well.
std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                             IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kWatchGone = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

FileChangeWatch::~FileChangeWatch() { Close(); }

void FileChangeWatch::Close() {
    // A descriptor made by the process this one was forked from is shared
    // with it: closing the copy leaves the other's watch as it is.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Off();
    ever_.clear();
}

void FileChangeWatch::Off() {
    on_ = false;
    watched_.clear();
}

bool FileChangeWatch::Drain() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        return n < 0 && errno == EAGAIN;
    }
}

void FileChangeWatch::Restart() {
    Off();
    // The descriptor is kept from one watch to the next: closing one waits
    // for the kernel to let go of its watches, several milliseconds at
    // every change. What it told of before now is read and passed over;
    // the folders of an earlier watch that are not added again tell nothing
    // (their events are not this watch's).
    if (fd_ >= 0 && forks_ == g_forks.load(std::memory_order_relaxed) && ever_.size() <= kMaxFolders && Drain()) {
        on_ = true;
        return;
    }
    Close();
    static const bool counted = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
    fd_ = counted ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    forks_ = g_forks.load(std::memory_order_relaxed);
    on_ = fd_ >= 0;
}

bool FileChangeWatch::Add(const std::string& path) {
    if (!on_) return false;
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
        Off();
        return false;
    }
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    // A link on the way would let a change elsewhere go untold.
    char real[PATH_MAX];
    struct stat st {};
    const bool exact = ::realpath(dir.c_str(), real) && dir == real &&
                       (::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode));
    // A folder watched before keeps its number.
    const int wd = exact && LocalFileSystem(dir) ? ::inotify_add_watch(fd_, dir.c_str(), kEvents) : -1;
    if (wd < 0) {
        Off();
        return false;
    }
    if (std::find(ever_.begin(), ever_.end(), wd) == ever_.end()) ever_.push_back(wd);
    watched_.emplace_back(wd, path.substr(slash + 1));
    return true;
}

bool FileChangeWatch::Unchanged() {
    if (!on_) return false;
    if (forks_ != g_forks.load(std::memory_order_relaxed)) {
        // The events would go to whichever process reads them first.
        Close();
        return false;
    }
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            // Events lost: anything may have changed.
            if (ev->mask & IN_Q_OVERFLOW) {
                Off();
                return false;
            }
            for (const auto& [wd, name] : watched_) {
                if (ev->wd != wd) continue;
                // Names are matched as the path functions find them: without case.
                if ((ev->mask & kWatchGone) || (ev->len && ::strcasecmp(ev->name, name.c_str()) == 0)) {
                    Off();
                    return false;
                }
            }
        }
    }
    Close();
    return false;
}
