#include "TESKTEXT.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "DBMySQL.h"
#include "FileChangeWatch.h"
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

std::string CMySQLTESKTEXT::LanguageFilePath() {
    char dir[MAX_PATH] = "";
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, TeskIniFile());
    if (!dir[0]) return GetINIFullPath(kLanguageFile);
    std::string path = dir;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return zrm::map_path(path + kLanguageFile);
}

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

}  // namespace

std::string CMySQLTESKTEXT::ReadLanguageFile() { return ReadLanguageFrom(LanguageFilePath()); }

std::string CMySQLTESKTEXT::CurrentLanguage() {
    // Every opening of the table takes the language as the files hold it
    // now (another program may switch it). What was read is kept while a
    // watch on the two files' folders tells that nothing there changed;
    // where files cannot be watched so, they are read every time.
    static std::mutex mutex;
    static FileChangeWatch watch;
    static std::string where;      // what the kept language was read for
    static std::string unwatched;  // where the files could not be watched
    static std::string language;
    std::lock_guard<std::mutex> lock(mutex);
    // The program folder and the drive folder come from the environment.
    std::string now = std::string(TeskIniFile()) + '\n' + zrm::drive_root();
    if (now == where && watch.Unchanged()) return language;
    // Not tried again at every opening: read as the files stand.
    if (now == unwatched) return ReadLanguageFrom(LanguageFilePath());
    // Watched before they are read: a change while reading shows at the next opening.
    watch.Restart();
    bool watched = watch.Add(TeskIniFile());
    const std::string path = LanguageFilePath();
    watched = watched && watch.Add(path);
    language = ReadLanguageFrom(path);
    where = watched ? now : std::string();
    unwatched = watched ? std::string() : now;
    return language;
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
