// The path rule and the file calls built on it.
#include "zrplatform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio.h"

namespace zrm {

namespace {

// Unset and empty HOME both fall back to /tmp, so the result is not empty and callers can append
// to it directly.
std::string home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    return "/tmp";
}

// An unset variable and an empty one both give "", which callers read as "not set, try the next".
// Closing slashes are cut so that "/zrm" can be appended: "/data//" becomes "/data", while a lone
// "/" stays.
std::string env_dir(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    std::string d = v;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// Creates the folder and its missing parents, with the same mode for those it makes. Nothing is
// reported: an error other than EEXIST ends the work quietly, and the caller finds out when it
// uses the folder. For "/a/b" the loop tries "/a" and then "/a/b"; it starts at 1 so that the
// leading slash gives no empty part.
void make_dirs(const std::string& d, mode_t mode) {
    if (d.empty()) return;
    // Mostly the folder is there already: one call tells.
    if (mkdir(d.c_str(), mode) == 0 || errno == EEXIST) return;
    for (size_t pos = 1; pos <= d.size(); ++pos) {
        if (pos == d.size() || d[pos] == '/') {
            std::string part = d.substr(0, pos);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return;
        }
    }
}

// lstat does not follow links, so a link whose target is gone still counts as an entry.
bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// More than four characters are required, so a file named just ".exe" is not taken for an
// executable with an empty stem.
bool ends_with_exe(std::string_view name) {
    return name.size() > 4 && equal_nocase(name.substr(name.size() - 4), ".exe");
}

// The entry of dir named like name, exact first; empty when none.
std::string match_in(const std::string& dir, const std::string& name) {
    std::string full = (dir == "/" ? "/" : dir + "/") + name;
    if (exists(full)) return name;
    // A folder that cannot be opened gives the same answer as one without a match.
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        // Among several spellings the smallest in byte order wins, so the answer does not depend
        // on the order readdir returns: of "Data" and "DATA", "DATA" is taken.
        if (equal_nocase(n, name) && (best.empty() || n < best)) best = n;
    }
    closedir(d);
    return best;
}

// An empty dir is the working folder, so the name stays relative; the root is treated apart to
// avoid "//name".
std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

// Works on single bytes and ignores the locale, so names compare the same way in every
// environment. Both ranges move up by 32 (0x41 to 0x61, 0xC4 to 0xE4), with 0xD7 left alone; the
// switch lists the pairs that lie at other distances.
unsigned char fold_case(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

// Folding maps one byte to one byte, so names of different length cannot be equal.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold_case(static_cast<unsigned char>(a[i])) != fold_case(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// ZRM_DRIVE_ROOT is used as it stands, while the two fallbacks get the zrm/drives suffix. The
// folder is not created here.
std::string drive_root() {
    if (auto d = env_dir("ZRM_DRIVE_ROOT"); !d.empty()) return d;
    if (auto x = env_dir("XDG_DATA_HOME"); !x.empty()) return x + "/zrm/drives";
    return home_dir() + "/.local/share/zrm/drives";
}

// The environment is read again on each call, and the folder is created on the way with access for
// the owner only. A folder that exists keeps its mode, and the path is returned even when creation
// failed.
std::string config_dir() {
    std::string d = env_dir("ZRM_CONFIG_DIR");
    if (d.empty()) {
        if (auto x = env_dir("XDG_CONFIG_HOME"); !x.empty()) {
            d = x + "/zrm";
        } else {
            d = home_dir() + "/.config/zrm";
        }
    }
    make_dirs(d, 0700);
    return d;
}

// First tries the path as written, then walks it name by name, replacing each with the spelling
// match_in finds on disk. Names without a match stay as given, so the result can also be used to
// create a file. With ZRM/Data on disk, "C:\zrm\DATA\new.ini" becomes "<drive
// root>/c/ZRM/Data/new.ini".
std::string map_path(std::string_view win) {
    if (win.empty()) return {};
    std::string p(win);
    std::replace(p.begin(), p.end(), '\\', '/');

    std::string out;  // folder built so far; "" is the working folder
    std::vector<std::string> names;
    size_t i = 0;
    // The drive letter becomes a lower-case folder under the drive root. There is no working
    // folder per drive: "C:ZRM" and "C:\ZRM" give the same names, c and ZRM.
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        out = drive_root();
        names.push_back(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])))));
        i = 2;
    } else if (p[0] == '/') {
        out = "/";
    }
    while (i < p.size()) {
        size_t slash = p.find('/', i);
        if (slash == std::string::npos) slash = p.size();
        // Empty pieces are dropped, so doubled and closing slashes do not matter: "a//b/" gives a
        // and b.
        if (slash > i) names.push_back(p.substr(i, slash - i));
        i = slash + 1;
    }

    // The common case costs one lookup: the path exists as written.
    if (!names.empty() && !ends_with_exe(names.back())) {
        // As join would put them together, in one string.
        std::string whole = out;
        whole.reserve(p.size() + out.size() + 1);
        for (const auto& n : names) {
            if (!whole.empty() && whole != "/") whole += '/';
            whole += n;
        }
        if (exists(whole)) return whole;
    }

    bool searching = true;  // false once a folder is missing: nothing below it exists
    for (size_t k = 0; k < names.size(); ++k) {
        std::string name = names[k];
        bool last = k + 1 == names.size();
        if (name != "." && name != ".." && searching) {
            std::string dir = out.empty() ? "." : out;
            std::string found;
            if (last && ends_with_exe(name)) {
                // The name without the extension goes first, which is also why the quick lookup
                // above leaves out .exe names: an exact hit on "setup.exe" would otherwise win
                // over "setup". When neither exists the stem is used.
                std::string stem = name.substr(0, name.size() - 4);
                found = match_in(dir, stem);
                if (found.empty()) found = match_in(dir, name);
                name = found.empty() ? stem : found;
            } else {
                found = match_in(dir, name);
                if (found.empty()) searching = false;
                else name = found;
            }
        } else if (last && ends_with_exe(name)) {
            // Below a missing folder nothing is searched, but the extension still goes, as it does
            // for a name that was not found.
            name = name.substr(0, name.size() - 4);
        }
        out = join(out, name);
    }
    return out.empty() ? "." : out;
}

// ENOENT alone cannot tell a missing file from a missing folder, so calls that have the path at
// hand go through fail_errno instead. Values without a case of their own become ERROR_GEN_FAILURE.
DWORD error_from_errno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST:
        case ENOTEMPTY: return ERROR_ALREADY_EXISTS;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC: return 112;  // ERROR_DISK_FULL
        case EBUSY: return ERROR_SHARING_VIOLATION;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace zrm

namespace {

// Windows answers "path not found" when a folder on the way is missing.
DWORD missing_error(const std::string& path) {
    struct stat st;
    std::string dir = zrm::fileio::dir_of(path);
    // Looks at the parent after the failure: for "/d/No/x" a missing "/d/No" means path not found.
    // stat follows links, so a link to a folder counts as a folder.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// err arrives by value, so the stat inside missing_error cannot disturb it. path must be the one
// the failed call was given.
BOOL fail_errno(int err, const std::string& path) {
    return fail(err == ENOENT ? missing_error(path) : zrm::error_from_errno(err));
}

// Copies src to dst through a replace-by-rename write.
BOOL copy_file(const std::string& src, const std::string& dst, bool fail_if_exists) {
    struct stat st;
    if (stat(src.c_str(), &st) != 0) return fail_errno(errno, src);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    int err = 0;
    auto data = zrm::fileio::read_file(src, &err);
    if (!data) return fail_errno(err, src);
    struct stat dst_st;
    // Gives the exact error before anything is written. A target that appears after this test is
    // still caught by replace_file, which then answers EEXIST.
    if (stat(dst.c_str(), &dst_st) == 0) {
        if (fail_if_exists) return fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dst_st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    }
    // st goes to replace_file as the model for the new file: the permission bits stay those of the
    // source, but the owner becomes the user who copies.
    st.st_uid = getuid();
    st.st_gid = getgid();
    err = zrm::fileio::replace_file(dst, *data, &st, fail_if_exists);
    if (err == EEXIST) return fail(ERROR_FILE_EXISTS);
    if (err) return fail_errno(err, dst);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

extern "C" {

// The module handle is ignored; the answer is the Linux path of the running program.
DWORD GetModuleFileName(HMODULE, LPSTR buf, DWORD size) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buf || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD len = static_cast<DWORD>(n);
    // A length equal to size is too long as well, since the terminator needs a byte. With size 5,
    // "/usr/bin/x" gives "/usr" and the return value 5.
    if (len >= size) {
        std::memcpy(buf, exe, size - 1);
        buf[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buf, exe, len);
    buf[len] = '\0';
    SetLastError(ERROR_SUCCESS);
    return len;
}

// The configuration folder stands in for the Windows folder and is created by the call. The return
// value has two meanings: for a path of 10 characters, size 10 writes nothing and returns 11, the
// room needed with the terminator, while size 11 copies and returns 10.
UINT GetWindowsDirectory(LPSTR buf, UINT size) {
    std::string d = zrm::config_dir();
    UINT len = static_cast<UINT>(d.size());
    if (!buf || size <= len) return len + 1;
    std::memcpy(buf, d.c_str(), len + 1);
    return len;
}

DWORD GetFileAttributes(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string p = zrm::map_path(name);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        fail_errno(errno, p);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only means that no write bit is set at all, or that this process is refused. Other
    // access errors, such as a read-only file system, do not set the flag.
    if ((st.st_mode & 0222) == 0 || (access(p.c_str(), W_OK) != 0 && errno == EACCES)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES) {
    if (!name || !*name) return fail(ERROR_PATH_NOT_FOUND);
    std::string p = zrm::map_path(name);
    if (mkdir(p.c_str(), 0777) != 0) {
        // ENOENT from mkdir concerns the parent, so it is path not found without a further look. A
        // folder that exists in another letter case was already resolved by map_path and ends in
        // EEXIST.
        return fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : zrm::error_from_errno(errno));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFile(LPCSTR name) {
    if (!name || !*name) return fail(ERROR_FILE_NOT_FOUND);
    std::string p = zrm::map_path(name);
    struct stat st;
    // lstat lets a link be deleted as a link, even when it is broken or leads to a folder.
    if (lstat(p.c_str(), &st) != 0) return fail_errno(errno, p);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (unlink(p.c_str()) != 0) return fail_errno(errno, p);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
    if (!from || !to || !*from || !*to) return fail(ERROR_INVALID_PARAMETER);
    return copy_file(zrm::map_path(from), zrm::map_path(to), fail_if_exists != FALSE);
}

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) {
    if (!from || !to || !*from || !*to) return fail(ERROR_INVALID_PARAMETER);
    std::string src = zrm::map_path(from);
    std::string dst = zrm::map_path(to);
    bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return fail_errno(errno, src);
    // Renaming to the same file in another letter case is a rename, not a clash.
    struct stat dst_st;
    // map_path turns a target that differs only in letter case into the existing source name, so
    // both sides show the same inode.
    bool same = lstat(dst.c_str(), &dst_st) == 0 && dst_st.st_ino == st.st_ino && dst_st.st_dev == st.st_dev;
    if (same) {
        // Takes the last name as the caller typed it: moving "C.DAT" to "C:\ZRM\Logs\c.dat" gives
        // "c.dat" in the same folder. Without this the rename would go from C.DAT to C.DAT and
        // change nothing.
        std::string_view given = to;
        if (auto cut = given.find_last_of("\\/"); cut != std::string_view::npos) given.remove_prefix(cut + 1);
        if (given.empty()) return fail(ERROR_INVALID_NAME);
        dst = zrm::fileio::dir_of(dst) + "/" + std::string(given);
    }
    // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step, with no gap
    // between a test and the rename.
    int rc = (replace || same) ? rename(src.c_str(), dst.c_str())
                               : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !replace && !same) {
        // File systems without RENAME_NOREPLACE: link and unlink never overwrite.
        if (link(src.c_str(), dst.c_str()) == 0) {
            unlink(src.c_str());
            rc = 0;
        }
    }
    if (rc != 0) {
        int err = errno;
        // A rename cannot cross file systems. Files are copied when the flag allows it, and the
        // source is removed only after the copy succeeded; folders fail with the error below.
        if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
            if (!copy_file(src, dst, !replace)) return FALSE;
            unlink(src.c_str());
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        if (err == EXDEV) return fail(17);  // ERROR_NOT_SAME_DEVICE
        // The source was seen above, so ENOENT now points at the target's folder.
        return fail_errno(err, err == ENOENT ? dst : src);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED); }

}  // extern "C"
