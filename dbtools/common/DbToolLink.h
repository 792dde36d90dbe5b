// The database tools' own way to the MySQL server: the settings of
// DATABASE.INI, one connection with fully buffered answers, dumps of a
// result in the server's tab-separated text form written by this client (no
// FILE right and no server-side path needed), and the small text helpers the
// tools' statements need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;

namespace dbtool {

// DATABASE.INI: [Database] DbType and Host, then in the section named by
// DbType the account, the database, the port and the I/O time-out.
struct Settings {
    std::string db_type = "MYSQL";
    std::string host = "127.0.0.1";
    std::string user;
    std::string password;
    std::string database = "ZRM_MIGRATION";
    unsigned port = 3306;
    uint32_t timeout_ms = 999999999u;

    // Reads the file; a missing key keeps the default above (the time-out
    // defaults to `default_timeout_ms`). No account is assumed.
    static Settings Read(const std::string& ini_path, uint32_t default_timeout_ms = 999999999u);
};

// The program folder with a trailing '/', and a file in it.
std::string ProgramDir();
std::string ProgramFile(const std::string& name);

using Cell = std::optional<std::string>;

// The answer to one statement.
struct Answer {
    enum Kind { kFailed, kRows, kDone };
    Kind kind = kFailed;
    std::vector<std::vector<Cell>> rows;  // kRows: every row, NULL as nullopt
    uint64_t affected = 0;                // kDone: rows changed, inserted or loaded
    unsigned warnings = 0;                // kDone: warnings the server noted (a LOAD DATA's bad lines)
    unsigned error_code = 0;              // kFailed: the server's or the library's error number
    std::string error;
    // kFailed because the server answered with an error (the statement reached
    // it and was refused), not because the connection failed or timed out.
    bool refused = false;

    bool ok() const { return kind != kFailed; }
    // Succeeded with at least one row.
    bool ReturnsRow() const { return kind == kRows && !rows.empty(); }
    // The text of a cell, "" for NULL or a cell that is not there.
    std::string Text(size_t row = 0, size_t column = 0) const;
};

class Link {
public:
    explicit Link(Settings settings);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Connects unless connected: latin1, the suite's sql_mode, the settings'
    // time-out for reads and writes. False with error() set when the server
    // cannot be reached. The server may read no file of this computer but
    // the one a LoadLocal call names.
    bool Connect();
    // Says goodbye to the server.
    void Close();
    bool connected() const { return m_mysql != nullptr; }

    // Runs one statement (connecting first when needed) and buffers its rows.
    Answer Run(const std::string& sql);
    // Runs a LOAD DATA LOCAL statement; the server may read `path` alone.
    Answer LoadLocal(const std::string& sql, const std::string& path);

    // Runs a SELECT and writes its rows into `path` in the server's text form
    // (fields separated by a tab, lines ended by a line feed, NULL as \N,
    // backslash, tab, line feed and NUL escaped by a backslash). The file is
    // written beside the target and renamed over it only when complete. The
    // answer is kDone with the number of rows written, or kFailed (the
    // statement failed or the file could not be written; no file is left).
    Answer Dump(const std::string& select, const std::string& path);

    const Settings& settings() const { return m_settings; }
    const std::string& error() const { return m_error; }

private:
    Answer Failure();

    Settings m_settings;
    st_mysql* m_mysql = nullptr;
    std::string m_error;
    unsigned m_errorCode = 0;
    std::string m_localFile;  // the file LOAD DATA LOCAL may read now; empty: none
};

// The text escaped for use between single quotes (latin1: bytes 0x80-0xFF
// pass unchanged).
std::string Escape(std::string_view text);
// 'escaped'
std::string Quote(std::string_view text);
// A name that may stand unquoted in a statement: 1 to `max_len` letters,
// digits, '_' or '$'.
bool PlainName(std::string_view name, size_t max_len = 64);

// A profile value read whole, however long it is.
std::string ReadProfileWhole(const char* section, const char* key, const char* def, const std::string& file);

// A moment as the tools write it into their status files.
struct Stamp {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};
Stamp LocalStamp();
Stamp UtcStamp();

// The leading decimal number of a text ("1.10abc" is 1.1); 0 when there is none.
double LeadingNumber(std::string_view text);

}  // namespace dbtool
