/*
 * Reads whole files, replaces them by way of a temporary file in the same folder, and holds an
 * flock for the life of an object. Failures are reported as errno values, with 0 for success.
 * replace_file and remove_stale_temps share one naming pattern: the process ID after ".tmp" lets a
 * later run tell an abandoned temporary file from one in use, so both must change together.
 */
#include "fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace zrm::fileio {

// An empty file gives an empty string, not nullopt. err is written only on failure.
std::optional<std::string> read_file(const std::string& path, int* err) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (err) *err = errno;
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may change errno.
            if (err) *err = errno;
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x", so the result can always be opened as a
// folder.
std::string dir_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
int sync_dir(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // Some file systems do not sync folders; the rename itself is what counts.
    return rc == EINVAL ? 0 : rc;
}

// The same folder means the same file system, which rename and link need. Process, thread and
// counter keep names apart: /x/a may give /x/.a.tmp812.815.0.
std::string temp_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return dir_of(path) + "/." + base_of(path) + ".tmp" + std::to_string(getpid()) + "." +
           std::to_string(static_cast<long>(syscall(SYS_gettid))) + "." + std::to_string(counter++);
}
}  // namespace

int replace_file(const std::string& path, std::string_view content, const struct stat* mode_from, bool no_replace,
                 bool durable) {
    std::string tmp = temp_name(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int rc = 0;
    if (mode_from) {
        // Done before fchmod, because a change of owner can clear the set-user-ID and set-group-ID
        // bits.
        if (fchown(fd, mode_from->st_uid, mode_from->st_gid) != 0) {
            // Not the owner: the file becomes ours, with the same permission bits.
        }
        if (fchmod(fd, mode_from->st_mode & 07777) != 0) rc = errno;
    }
    size_t done = 0;
    while (rc == 0 && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            rc = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    // The content is synced before the file gets its final name, so a crash should not leave that
    // name on half-written data.
    if (rc == 0 && fsync(fd) != 0) rc = errno;
    if (close(fd) != 0 && rc == 0) rc = errno;
    if (rc == 0) {
        if (no_replace) {
            // link fails with EEXIST when the target exists, where rename would overwrite it.
            if (link(tmp.c_str(), path.c_str()) != 0) rc = errno;
            unlink(tmp.c_str());
        } else if (rename(tmp.c_str(), path.c_str()) != 0) {
            rc = errno;
        }
    }
    if (rc != 0) {
        unlink(tmp.c_str());
        return rc;
    }
    // An error from here comes after the new content is already in place.
    return durable ? sync_dir(dir_of(path)) : 0;
}

void remove_stale_temps(const std::string& path) {
    std::string dir = dir_of(path);
    std::string prefix = "." + base_of(path) + ".tmp";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n.substr(0, prefix.size()) != prefix) continue;
        // strtol stops at the dot after the process ID.
        long pid = std::strtol(e->d_name + prefix.size(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Any error but ESRCH, such as EPERM for
        // another user's process, keeps the file. Zero and negative IDs would address process
        // groups.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            unlink((dir + "/" + std::string(n)).c_str());
        }
    }
    closedir(d);
}

// Waits until the lock is free. On failure fd_ is negative and err_ holds the reason, so the
// destructor has nothing to close.
FileLock::FileLock(const std::string& lock_path) {
    fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        err_ = errno;
        return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            err_ = errno;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace zrm::fileio
