/*
 * Carries out the tools' statements over a MySQL connection that is opened by the first statement
 * needing it and dropped after an error of the connection, so that the next statement connects
 * again. Run buffers a whole result, while Dump streams rows into a temporary file and renames it.
 * Failures pass through m_error and m_errorCode, which are set first and then copied into an
 * Answer by Failure. Local file loads go through callbacks that see the one permitted name by way
 * of a pointer to m_localFile. Around this stand helpers for settings, quoting, time stamps and
 * numbers.
 */
#include "DbToolLink.h"

#include "TabTextFormat.h"

#include <zrplatform/tz.h>
#include <fcntl.h>
#include <mysql.h>
#include <unistd.h>

#include <windows.h>
#include <zrplatform/session.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace dbtool {

namespace {

// Server error numbers lie below 2000; the client library's own from 2000 on.
constexpr unsigned kFirstClientError = 2000;

// The reading of local files for LOAD DATA LOCAL: the server names the file,
// so only the one the running LoadLocal call gave is opened.
struct LocalFile {
    // Stays -1 until the open succeeds, which tells LocalFileEnd whether there is a descriptor to
    // close.
    int fd = -1;
    int error = 0;
    std::string name;
};

// The state is handed over before any check, so that after a failure LocalFileError can still read
// the reason and LocalFileEnd can free it.
int LocalFileInit(void** state, const char* name, void* allowed) {
    auto* f = new LocalFile;
    *state = f;
    f->name = name ? name : "";
    const auto* only = static_cast<const std::string*>(allowed);
    // The names are compared as plain text, so the statement must spell the path exactly as the
    // LoadLocal caller did. An empty permitted name refuses every file.
    if (only->empty() || f->name != *only) {
        f->error = EACCES;
        return 1;
    }
    f->fd = open(name, O_RDONLY | O_CLOEXEC);
    if (f->fd < 0) {
        f->error = errno;
        return 1;
    }
    return 0;
}

int LocalFileRead(void* state, char* buf, unsigned int len) {
    auto* f = static_cast<LocalFile*>(state);
    for (;;) {
        const ssize_t n = read(f->fd, buf, len);
        // Zero tells the library that the file has ended; a read interrupted by a signal is tried
        // again instead of ending the load.
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) {
            f->error = errno;
            return -1;
        }
    }
}

void LocalFileEnd(void* state) {
    auto* f = static_cast<LocalFile*>(state);
    if (!f) return;
    if (f->fd >= 0) close(f->fd);
    delete f;
}

int LocalFileError(void* state, char* msg, unsigned int len) {
    auto* f = static_cast<LocalFile*>(state);
    if (f && f->error == EACCES && f->fd < 0)
        std::snprintf(msg, len, "the server asked for the local file %s, which this statement does not load",
                      f->name.c_str());
    else
        std::snprintf(msg, len, "cannot read %s: %s", f ? f->name.c_str() : "", std::strerror(f ? f->error : EIO));
    return 2068;  // the client library's number for a refused local file
}

}  // namespace

Settings Settings::Read(const std::string& ini, uint32_t default_timeout_ms) {
    Settings s;
    s.db_type = ReadProfileWhole("Database", "DbType", "MYSQL", ini);
    s.host = ReadProfileWhole("Database", "Host", "127.0.0.1", ini);
    // Points into s.db_type, which must therefore stay unchanged until the last key of this
    // section is read.
    const char* sec = s.db_type.c_str();
    s.user = ReadProfileWhole(sec, "UserName", "", ini);
    s.password = ReadProfileWhole(sec, "Password", "", ini);
    s.database = ReadProfileWhole(sec, "DataBaseName", "ZRM_MIGRATION", ini);
    s.port = GetPrivateProfileInt(sec, "PortNo", 3306, ini.c_str());
    const int t = static_cast<int>(GetPrivateProfileInt(sec, "Timeout", -1, ini.c_str()));
    // A missing key arrives as -1, and zero or a negative value is treated the same way:
    // Timeout=5000 gives 5000, Timeout=0 gives the default.
    s.timeout_ms = t > 0 ? static_cast<uint32_t>(t) : default_timeout_ms;
    return s;
}

std::string ProgramDir() {
    std::string dir = zrm::program_dir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ProgramFile(const std::string& name) { return ProgramDir() + name; }

// The bounds are tested before the cell is touched, so a caller may ask for row 0 of an empty or
// failed answer.
std::string Answer::Text(size_t row, size_t column) const {
    if (row >= rows.size() || column >= rows[row].size() || !rows[row][column]) return {};
    return *rows[row][column];
}

Link::Link(Settings settings) : m_settings(std::move(settings)) {}

Link::~Link() { Close(); }

void Link::Close() {
    if (m_mysql) {
        mysql_close(m_mysql);  // sends the quit message
        m_mysql = nullptr;
    }
}

bool Link::Connect() {
    if (m_mysql) return true;
    if (m_settings.user.empty()) {
        m_error = "no database account in DATABASE.INI (UserName)";
        m_errorCode = 0;
        return false;
    }
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        m_error = "out of memory";
        return false;
    }
    // The client library counts whole seconds.
    unsigned secs = (m_settings.timeout_ms + 999) / 1000;
    // The division rounds up, so 1500 ms becomes 2 s; only 0 ms still yields 0 and is raised to
    // one second.
    if (secs == 0) secs = 1;
    // Connecting waits at most 30 seconds even under the default time-out, which allows reads and
    // writes 1000000 seconds.
    unsigned connect_secs = secs < 30 ? secs : 30;
    unsigned on = 1;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &connect_secs);
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &secs);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &secs);
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &on);
    // The library keeps the address of m_localFile, not its text, so each LoadLocal call changes
    // the permission without registering again. Link cannot be copied, which keeps that address
    // tied to its own connection.
    mysql_set_local_infile_handler(m, LocalFileInit, LocalFileRead, LocalFileEnd, LocalFileError, &m_localFile);
    // Escape works byte by byte, which is right only while each character of the connection's
    // character set is one byte.
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "latin1");
    // Sent on every connect, so a renewed connection behaves like the first. This mode leaves
    // backslash escapes in force, which Escape relies on.
    mysql_optionsv(m, MYSQL_INIT_COMMAND, "SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'");
    if (!mysql_real_connect(m, m_settings.host.c_str(), m_settings.user.c_str(), m_settings.password.c_str(),
                            m_settings.database.c_str(), m_settings.port, nullptr, 0)) {
        // The message belongs to the handle and must be copied before mysql_close frees it.
        m_error = mysql_error(m);
        m_errorCode = mysql_errno(m);
        mysql_close(m);
        return false;
    }
    m_mysql = m;
    return true;
}

Answer Link::Failure() {
    Answer a;
    a.kind = Answer::kFailed;
    a.error = m_error;
    a.error_code = m_errorCode;
    // Error 1146 (no such table) counts as refused and keeps the connection; 2013 (connection
    // lost) does not, and Run and Dump then close it.
    a.refused = m_errorCode != 0 && m_errorCode < kFirstClientError;
    return a;
}

Answer Link::LoadLocal(const std::string& sql, const std::string& path) {
    // Set before Run, since the callbacks fire inside the query, and cleared afterwards so that
    // later statements can read no local file.
    m_localFile = path.empty() ? std::string() : path;
    Answer a = Run(sql);
    m_localFile.clear();
    return a;
}

Answer Link::Run(const std::string& sql) {
    if (!Connect()) return Failure();
    if (mysql_real_query(m_mysql, sql.data(), sql.size()) != 0) {
        m_error = mysql_error(m_mysql);
        m_errorCode = mysql_errno(m_mysql);
        Answer a = Failure();
        // A connection that broke is made anew for the next statement.
        if (!a.refused) Close();
        return a;
    }
    Answer a;
    MYSQL_RES* res = mysql_store_result(m_mysql);
    if (!res) {
        // No result is normal for a statement without columns; with columns it means that fetching
        // the rows failed.
        if (mysql_field_count(m_mysql) != 0) {
            m_error = mysql_error(m_mysql);
            m_errorCode = mysql_errno(m_mysql);
            Close();
            return Failure();
        }
        a.kind = Answer::kDone;
        a.affected = mysql_affected_rows(m_mysql);
        a.warnings = mysql_warning_count(m_mysql);
        return a;
    }
    a.kind = Answer::kRows;
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        std::vector<Cell> r;
        r.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            // The length is passed because a value may contain NUL bytes; a null pointer is SQL
            // NULL and stays distinct from an empty string.
            if (row[i]) r.emplace_back(std::string(row[i], len[i]));
            else r.emplace_back(std::nullopt);
        }
        a.rows.push_back(std::move(r));
    }
    mysql_free_result(res);
    return a;
}

Answer Link::Dump(const std::string& select, const std::string& path) {
    if (!Connect()) return Failure();
    if (mysql_real_query(m_mysql, select.data(), select.size()) != 0) {
        m_error = mysql_error(m_mysql);
        m_errorCode = mysql_errno(m_mysql);
        Answer a = Failure();
        if (!a.refused) Close();
        return a;
    }
    // Rows come one at a time, so a large table need not fit in memory. The connection takes no
    // other statement until this result is freed.
    MYSQL_RES* res = mysql_use_result(m_mysql);
    if (!res) {
        m_error = mysql_field_count(m_mysql) ? mysql_error(m_mysql) : "the statement returns no rows";
        m_errorCode = mysql_errno(m_mysql);
        return Failure();
    }
    const std::string tmp = path + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        mysql_free_result(res);
        m_error = "cannot write " + tmp;
        m_errorCode = 0;
        return Failure();
    }
    const unsigned n = mysql_num_fields(res);
    std::string out;
    bool ok = true;
    uint64_t count = 0;
    // Repeats after partial writes. Once ok is false nothing more is written, but the buffer is
    // still emptied, so memory stays bounded while the remaining rows are read.
    auto flush = [&] {
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t w = ::write(fd, out.data() + done, out.size() - done);
            if (w <= 0) ok = false;
            else done += static_cast<size_t>(w);
        }
        out.clear();
    };
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i) {
            if (i) out += '\t';
            zrsql::AppendTabTextField(out, row[i], len ? len[i] : 0);
        }
        out += '\n';
        ++count;
        if (out.size() >= (1u << 16)) flush();
    }
    // A row read that ended early is an error of the connection.
    const unsigned read_error = mysql_errno(m_mysql);
    if (read_error != 0) {
        ok = false;
        m_error = mysql_error(m_mysql);
        m_errorCode = read_error;
    }
    mysql_free_result(res);
    flush();
    // The calls stand left of the && so that they run even after an earlier failure; otherwise the
    // descriptor would leak.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Renaming comes after the data is synced and closed, so the target name keeps its former
    // content until the new one is complete.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        // After a mere file error all rows have been consumed and the connection stays usable; a
        // read error closes it.
        if (read_error == 0) {
            m_error = "cannot write " + path;
            m_errorCode = 0;
        } else {
            Close();
        }
        return Failure();
    }
    Answer a;
    a.kind = Answer::kDone;
    a.affected = count;
    return a;
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\x1a': out += "\\Z"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Quote(std::string_view text) { return "'" + Escape(text) + "'"; }

bool PlainName(std::string_view name, size_t max_len) {
    if (name.empty() || name.size() > max_len) return false;
    for (unsigned char c : name) {
        // isalnum depends on the locale, so the bound of 0x80 keeps accented latin1 letters out.
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '$') return false;
    }
    return true;
}

std::string ReadProfileWhole(const char* section, const char* key, const char* def, const std::string& file) {
    std::vector<char> buf(4096);
    for (;;) {
        const DWORD n = GetPrivateProfileString(section, key, def, buf.data(), static_cast<DWORD>(buf.size()),
                                                file.c_str());
        // A result filling the buffer may be cut off: 4095 characters in 4096 bytes cause another
        // try with 16384, while 4094 are accepted.
        if (n + 1 < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 4);
    }
}

namespace {
Stamp FromTm(const std::tm& t) {
    // std::tm counts months from 0 and years from 1900, so 0 and 124 become 1 and 2024.
    return Stamp{t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec};
}
}  // namespace

Stamp LocalStamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    zrm_localtime(&now, &t);
    return FromTm(t);
}

Stamp UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return FromTm(t);
}

double LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // The leading part made of an optional sign, digits and one point.
    size_t end = i;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    const size_t digits_from = end;
    bool point = false;
    // A second point ends the number, so "1.2.3" gives 1.2, and an exponent is not read, so "2e5"
    // gives 2.
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || (text[end] == '.' && !point))) {
        if (text[end] == '.') point = true;
        ++end;
    }
    if (end == digits_from) return 0.0;
    std::string_view num = text.substr(i, end - i);
    // from_chars accepts a minus sign but no plus.
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double v = 0.0;
    auto r = std::from_chars(num.data(), num.data() + num.size(), v, std::chars_format::fixed);
    // A lone "." gets past the scan but fails to convert, and so gives 0 as well.
    return r.ec == std::errc() ? v : 0.0;
}

}  // namespace dbtool
