// File helpers shared by the path calls, the profile functions and the
// registry store: whole-file reads, replace-by-rename writes, lock files.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace zrm::fileio {

// The whole file; nullopt with *err = errno when it cannot be read.
std::optional<std::string> read_file(const std::string& path, int* err = nullptr);

// Writes content to a temporary file in the target's folder, syncs it and
// renames it over the target (or, with no_replace, links it in place and fails
// with EEXIST when the target exists), then syncs the folder. A reader sees the
// old file or the new one, never a part. mode_from, when given, supplies the
// permission bits and owner of the new file; otherwise 0666 less the umask.
// Without durable the folder is not synced: the new file's content is always
// on the disk before its name, but after a crash the name may still lead to
// the file before.
// Returns 0 or an errno value.
int replace_file(const std::string& path, std::string_view content, const struct stat* mode_from = nullptr,
                 bool no_replace = false, bool durable = true);

// Removes the temporary files that replace_file left for path in processes
// that no longer run (a writer killed between writing and renaming).
void remove_stale_temps(const std::string& path);

std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);

// An exclusive flock on a lock file, held for the object's life. flock locks
// belong to the open file, so threads of one process exclude each other too.
class FileLock {
public:
    explicit FileLock(const std::string& lock_path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // 0 when held, else the errno of the failure.
    int error() const { return err_; }

private:
    int fd_ = -1;
    int err_ = 0;
};

}  // namespace zrm::fileio
