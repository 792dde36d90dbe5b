#include "TESKTEXT.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "DBMySQL.h"
#include "RowTable.h"
#include "ZR32.h"

using namespace zrtab;

ZR32_TABLE_CLASS(CMySQLTESKTEXT);

namespace {

constexpr Column kColumns[] = {
    TextCol("szTaskName", 0, 9),
    NumCol("iTextType", 9, Kind::Int16),
    NumCol("iIndex", 11, Kind::UInt16),
    NumCol("iSubIndex", 13, Kind::UInt16),
    TextCol("szText", 15, 255),
    NumCol("iLength", 270, Kind::Int16),
};
constexpr Key kKeys[] = {{{0, 1, 2, 3}, 4}};
const Layout kLayout{kColumns, sizeof(TESKTEXT), kKeys};

const char* OrderFor(const char* cmp) {
    if (!std::strcmp(cmp, ">=") || !std::strcmp(cmp, ">")) {
        return " ORDER BY szTaskName ASC, iTextType ASC, iIndex ASC, iSubIndex ASC ";
    }
    if (!std::strcmp(cmp, "<=") || !std::strcmp(cmp, "<")) {
        return " ORDER BY szTaskName DESC, iTextType DESC, iIndex DESC, iSubIndex DESC";
    }
    return "";
}

constexpr const char kLanguageFile[] = "CurrentLanguage.dat";

}  // namespace

// ---- the language file ----

namespace {

// The language file of an installation folder as TESK.INI names it ("" for
// none: the program folder's).
std::string LanguagePathFor(const std::string& defaultDir) {
    if (defaultDir.empty()) return GetINIFullPath(kLanguageFile);
    std::string path = defaultDir;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return zrm::map_path(path + kLanguageFile);
}

std::string DefaultDir() {
    char dir[MAX_PATH] = "";
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, TeskIniFile());
    return dir;
}

}  // namespace

std::string CMySQLTESKTEXT::LanguageFilePath() { return LanguagePathFor(DefaultDir()); }

namespace {

std::string ReadLanguageFrom(const std::string& path) {
    constexpr size_t kLanguageMax = CMySQLTESKTEXT::kLanguageMax;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char buf[kLanguageMax + 1] = {};
    size_t got = 0;
    while (got < kLanguageMax) {
        const size_t asked = kLanguageMax - got;
        const ssize_t n = ::read(fd, buf + got, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        // A file gives less than asked only at its end: no read to see it.
        if (static_cast<size_t>(n) < asked) break;
    }
    ::close(fd);
    return std::string(buf, strnlen(buf, got));
}

// What a file's path leads to now: the path the look-up gives and the file
// found there, by its device, inode, link count, size and times. While all
// of it is as it was, so is the file's text: every write, truncation, new
// link or file put in its place changes the change time or the inode. Only
// a change time older than the clock's step can be relied on (a second
// write in the same step of the file system's clock could keep it), and
// only on a file system whose changes all pass through this machine.
struct FileState {
    std::string path;
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    nlink_t links = 0;
    off_t size = 0;
    timespec changed{}, modified{};

    bool operator==(const FileState& o) const {
        return path == o.path && present == o.present && dev == o.dev && ino == o.ino && links == o.links &&
               size == o.size && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// False when the file cannot be told (a folder on the way that may not be
// searched and the like): it is then read.
bool StateAt(const std::string& path, FileState& out) {
    out = FileState{};
    out.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISREG(st.st_mode)) return false;
    out.present = true;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.links = st.st_nlink;
    out.size = st.st_size;
    out.changed = st.st_ctim;
    out.modified = st.st_mtim;
    return true;
}

// TESK.INI as the profile read finds it: the name as given, else the path
// look-up's result.
bool TeskIniState(const std::string& name, FileState& out) {
    if (!StateAt(name, out)) return false;
    return out.present || StateAt(zrm::map_path(name), out);
}

// File systems whose every change passes through this machine's kernel.
// A network share (NFS, SMB, FUSE and the like) changed by another machine
// may show the old state here for a while.
bool LocalFileSystem(const FileState& f) {
    std::string at = f.path;
    if (!f.present) {
        const size_t slash = at.rfind('/');
        at = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    }
    struct statfs fs {};
    if (::statfs(at.c_str(), &fs) != 0) return false;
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

// A change time that a later change cannot repeat: older than the clock's
// coarse step by a good margin, and a second older where the file system
// keeps whole seconds.
bool Settled(const FileState& f, const timespec& now) {
    if (!f.present) return true;
    const int64_t margin = f.changed.tv_nsec == 0 ? 2000000000LL : 200000000LL;
    const int64_t changed = static_cast<int64_t>(f.changed.tv_sec) * 1000000000LL + f.changed.tv_nsec;
    const int64_t at = static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return changed + margin <= at;
}

}  // namespace

std::string CMySQLTESKTEXT::ReadLanguageFile() { return ReadLanguageFrom(LanguageFilePath()); }

std::string CMySQLTESKTEXT::CurrentLanguage() {
    // Every opening of the table takes the language as the files hold it
    // now (another program may switch it). What was read is kept only while
    // both paths lead to the same files, unchanged since they were read.
    struct Kept {
        std::string where;  // the program folder and the drive folder it was read for
        FileState tesk, language;
        std::string defaultDir, text;
    };
    static std::mutex mutex;
    static std::optional<Kept> kept;
    std::lock_guard<std::mutex> lock(mutex);
    // The program folder and the drive folder come from the environment.
    const std::string tesk = TeskIniFile();
    std::string where = tesk + '\n' + zrm::drive_root();
    if (kept && kept->where == where) {
        FileState t, l;
        if (TeskIniState(tesk, t) && t == kept->tesk && StateAt(LanguagePathFor(kept->defaultDir), l) &&
            l == kept->language)
            return kept->text;
    }
    kept.reset();
    // The files' states are taken before they are read: a change while
    // reading shows at the next opening.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Kept k;
    k.where = std::move(where);
    bool known = TeskIniState(tesk, k.tesk);
    k.defaultDir = DefaultDir();
    const std::string path = LanguagePathFor(k.defaultDir);
    known = StateAt(path, k.language) && known;
    k.text = ReadLanguageFrom(path);
    if (known && Settled(k.tesk, now) && Settled(k.language, now) && LocalFileSystem(k.tesk) &&
        LocalFileSystem(k.language))
        kept = k;
    return k.text;
}

bool CMySQLTESKTEXT::IsLanguageName(std::string_view language) {
    if (language.size() > kLanguageMax) return false;
    for (unsigned char c : language) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool CMySQLTESKTEXT::WriteLanguageFile(std::string_view language) {
    if (language.empty() || !IsLanguageName(language)) return false;
    const std::string path = LanguageFilePath();
    // Written beside the file and renamed over it, so a reader never sees half a name.
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, language.data(), language.size()) == static_cast<ssize_t>(language.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// ---- the class ----

CMySQLTESKTEXT::CMySQLTESKTEXT() : m_language(CurrentLanguage()) {
    m_languageValid = IsLanguageName(m_language);
    if (!m_languageValid) ZRTrace("\nThe language file %s names no language\n", LanguageFilePath().c_str());
}

CMySQLTESKTEXT::~CMySQLTESKTEXT() {
    m_language.clear();
    m_languageValid = false;
}

const Layout& CMySQLTESKTEXT::RowLayout() { return kLayout; }

std::string CMySQLTESKTEXT::PhysicalName(const char* table) const {
    if (!m_languageValid || !table) return std::string();
    return std::string(table) + "_" + m_language;
}

short CMySQLTESKTEXT::Get(const char* table, short keyNo, void* key, void* record, short recordLen, short op) {
    const std::string name = PhysicalName(table);
    if (name.empty()) return 1;
    char cmp[3] = "";
    DbComparatorForOp(cmp, op);
    // The look-up of one text (the equal key) runs as a statement the
    // connection keeps prepared; every other read as text.
    if (keyNo == 0 && key && std::strcmp(cmp, "=") == 0) {
        std::string cond;
        std::vector<zrsql::Param> values;
        if (KeyPlaceholders(kLayout, 0, key, cmp, cond, values)) {
            const std::string sql = "SELECT * FROM " + name + "  where " + cond;
            const int rc = ExecutePreparedSelect(sql.c_str(), values, keyNo);
            if (rc > 0) {
                ZRTrace("Error in sql server connection!");
                return 1;
            }
            if (rc == 0) return CopyFirst(keyNo, record, recordLen);
        }
    }
    std::string sql = "SELECT * FROM " + name + " ";
    if (keyNo == 0 && key) sql += " where " + KeyCondition(kLayout, 0, From::KeyBuffer, key, cmp);
    sql += OrderFor(cmp);
    if (!RunSelect(*this, name.c_str(), sql, keyNo)) {
        ZRTrace("Error in sql server connection!");
        return 1;
    }
    return CopyFirst(keyNo, record, recordLen);
}

short CMySQLTESKTEXT::CopyFirst(short keyNo, void* record, short recordLen) {
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    ZRTrace("SelectQuerry performed succefully!");
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(TESKTEXT)));
    return 0;
}

short CMySQLTESKTEXT::RelGet(const char*, short keyNo, void* record, short recordLen, short) {
    // No new statement: only the rows a get kept under the key number.
    DbRow row = FetchNextRow(keyNo);
    if (!row) return DbStatusNoFurtherRow;
    CopyRow(*this, kLayout, row, record, recordLen > 0 ? recordLen : static_cast<int>(sizeof(TESKTEXT)));
    return 0;
}

short CMySQLTESKTEXT::Insert(const char* table, void* record) {
    const std::string name = PhysicalName(table);
    if (name.empty()) return 1;
    return InsertRecord(*this, kLayout, name.c_str(), name.c_str(), record);
}

short CMySQLTESKTEXT::Update(const char* table, short keyNo, void* record) {
    const std::string name = PhysicalName(table);
    if (name.empty()) return 1;
    // Only key 0 names rows; any other key number would rewrite the whole table (1).
    return TraceUpdateStatus(UpdateRecord(*this, kLayout, name.c_str(), name.c_str(), keyNo, record));
}
