#include "MySQLDirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "CommandLine.h"
#include "MySQLDataBase.h"
#include "TabTextFormat.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace {

constexpr unsigned kLockWaitTimeout = 1205;  // ER_LOCK_WAIT_TIMEOUT
constexpr short kRejected = 4;
constexpr unsigned kNoSuchTable = 1146;  // ER_NO_SUCH_TABLE

// Letters, digits, '_' and '$': what the suite's table names are made of.
bool PlainName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '_' && c != '$') return false;
    }
    return true;
}

}  // namespace

CMySQLDirect::CMySQLDirect() {
    m_settings.Load();
    const std::string ini = GetINIFullPath("DATABASE.INI");
    const char* sec = m_settings.strDbType.c_str();
    SetLockWaitTries(static_cast<int>(GetPrivateProfileInt(sec, "LockWaitTries", 3, ini.c_str())));
    m_lockWaitBackoffMs = static_cast<int>(GetPrivateProfileInt(sec, "LockWaitBackoffMs", 500, ini.c_str()));
}

CMySQLDirect::~CMySQLDirect() {
    FreeResultOf(0);
    FreeResultOf(1);
    for (int i : {1, 0}) {
        if (m_con[i]) {
            m_con[i]->quit();
            m_con[i].reset();
        }
    }
}

int32_t CMySQLDirect::Connect(int index) {
    if (index != 0 && index != 1) return zrsql::kInvalidArgument;
    if (m_con[index] && m_con[index]->connected()) {
        m_status = 0;
        return m_status;
    }
    // The connection object stays when its server connection goes: it knows
    // whether a transaction was open on it and numbers its connections.
    if (!m_con[index]) m_con[index] = std::make_unique<zrsql::Connection>(m_settings.ConnectParams());
    const int rc = m_con[index]->connect();
    if (rc != zrsql::kOk) {
        zr32::DebugText("Error connecting to server");
        // Tried again on the next call. The status is left as it was: the
        // failure shows when the first statement cannot be sent.
        return m_status;
    }
    zr32::DebugText("Connection successful!");
    m_status = 0;
    return m_status;
}

uint64_t CMySQLDirect::ConnectionGeneration(int index) const {
    return (index == 0 || index == 1) && m_con[index] ? m_con[index]->generation() : 0;
}

short CMySQLDirect::Execute(std::string statement, short keep) { return Run(0, statement, keep); }
short CMySQLDirect::Execute2(std::string statement, short keep) { return Run(1, statement, keep); }

short CMySQLDirect::Run(int index, const std::string& statement, short keep) {
    const short rc = RunOnce(index, statement, keep);
    // A table that is not there holds no rows: the split tables of a log
    // come with its first sample.
    if (rc != 0 && !(m_con[index] && m_con[index]->error_code() == kNoSuchTable)) ++m_failedStatements;
    return rc;
}

short CMySQLDirect::RunOnce(int index, const std::string& statement, short keep) {
    int backoff = m_lockWaitBackoffMs;
    for (int attempt = 1;; ++attempt) {
        // Not sent: no connection.
        if (Connect(index) != 0 || !m_con[index] || !m_con[index]->connected()) return kRejected;
        if (keep == 0) FreeResultOf(index);
        zrsql::Outcome out = m_con[index]->query(statement, true);
        if (out.rc == zrsql::kOk) {
            m_result[index] = std::move(out.result);
            if (m_result[index]) {
                m_rowCount[index] = static_cast<int32_t>(m_result[index]->row_count());
                m_columnCount[index] = static_cast<int32_t>(m_result[index]->column_count());
            } else {
                m_rowCount[index] = 0;
                m_columnCount[index] = 0;
            }
            return 0;
        }
        zr32::DebugText(m_con[index]->error().c_str());
        if (out.rc != zrsql::kErrorCode) {
            // The statement did not reach the server, or its rows could not be
            // read (or it belongs to a transaction whose connection has gone).
            return out.rc == zrsql::kLostConnection || out.rc == zrsql::kCouldNotConnect ? kRejected
                                                                                        : static_cast<short>(out.rc);
        }
        if (m_con[index]->error_code() != kLockWaitTimeout) return kRejected;
        // The server has rolled the statement back. Another program holds
        // the lock: wait and try again, never touching its connection.
        if (attempt >= m_lockWaitTries) {
            ZRTrace("\nStatement still meets a lock wait after %d tries: %s\n", attempt, statement.c_str());
            return kRejected;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(backoff));
        backoff *= 2;
    }
}

zrsql::Row CMySQLDirect::Fetch(int index) {
    if (m_rowCount[index] <= 0 || !m_result[index]) return nullptr;
    zrsql::Row row = m_result[index]->next_row();
    if (!row) {
        m_result[index].reset();
        m_rowCount[index] = 0;
    }
    return row;
}

zrsql::Row CMySQLDirect::FetchRow() { return Fetch(0); }
zrsql::Row CMySQLDirect::FetchRow2() { return Fetch(1); }

const unsigned long* CMySQLDirect::GetRowLengths() const {
    return m_result[0] ? m_result[0]->lengths() : nullptr;
}
const unsigned long* CMySQLDirect::GetRowLengths2() const {
    return m_result[1] ? m_result[1]->lengths() : nullptr;
}

void CMySQLDirect::FreeResult() {
    if (m_con[0] && m_result[0]) m_result[0].reset();
    m_rowCount[0] = 0;
}

void CMySQLDirect::FreeResult2() {
    if (m_con[1] && m_result[1]) m_result[1].reset();
    m_rowCount[1] = 0;
}

void CMySQLDirect::FreeResultOf(int index) {
    if (index != 0 && index != 1) return;
    m_result[index].reset();
    m_rowCount[index] = 0;
    m_columnCount[index] = 0;
}

WCHAR* CMySQLDirect::ToWide(const char* text) { return CMySQLDataBase::ToWide(text); }

std::string CMySQLDirect::TableIdentifier(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return PlainName(name) ? CMySQLDataBase::QuoteIdentifier(name.c_str()) : "";
    const std::string db = name.substr(0, dot), table = name.substr(dot + 1);
    if (!PlainName(db) || !PlainName(table)) return "";
    return CMySQLDataBase::QuoteIdentifier(db.c_str()) + "." + CMySQLDataBase::QuoteIdentifier(table.c_str());
}

short CMySQLDirect::CreateTableLike(std::string modelTable, std::string newTable, std::string statement, int mode) {
    std::string sql;
    if (mode == 0) {
        sql = statement;
    } else if (mode == 1) {
        const std::string model = TableIdentifier(modelTable), target = TableIdentifier(newTable);
        if (model.empty() || target.empty()) {
            ZRTrace("\nNot a table name: %s or %s\n", modelTable.c_str(), newTable.c_str());
            return kRejected;
        }
        sql = "CREATE TABLE IF NOT EXISTS " + target + " LIKE " + model;
    } else {
        return -1;
    }
    short rc = Execute(sql, 4);
    FreeResult();
    return rc;
}

short CMySQLDirect::DropTable(std::string table) {
    const std::string t = TableIdentifier(table);
    if (t.empty()) {
        ZRTrace("\nNot a table name: %s\n", table.c_str());
        return kRejected;
    }
    short rc = Execute("DROP TABLE " + t + " ", 5);
    FreeResult();
    return rc;
}

short CMySQLDirect::RenameTable(std::string oldName, std::string newName) {
    const std::string from = TableIdentifier(oldName), to = TableIdentifier(newName);
    if (from.empty() || to.empty()) {
        ZRTrace("\nNot a table name: %s or %s\n", oldName.c_str(), newName.c_str());
        return kRejected;
    }
    short rc = Execute("ALTER TABLE " + from + " RENAME " + to + " ", 5);
    FreeResult();
    return rc;
}

short CMySQLDirect::ExportTable(std::string table, std::string filePath) {
    const std::string t = TableIdentifier(table);
    if (t.empty()) {
        ZRTrace("\nNot a table name: %s\n", table.c_str());
        return kRejected;
    }
    short rc = Execute("SELECT * FROM " + t + " ", 0);
    if (rc != 0) {
        FreeResult();
        return rc;
    }
    // As the server's own export: a file that exists is not overwritten.
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        ZRTrace("\nCannot create the export file %s\n", filePath.c_str());
        FreeResult();
        return kRejected;
    }
    std::string out;
    bool ok = true;
    const int32_t columns = GetColumnCount();
    while (zrsql::Row row = FetchRow()) {
        const unsigned long* len = GetRowLengths();
        for (int32_t c = 0; c < columns; ++c) {
            if (c) out += '\t';
            zrsql::AppendTabTextField(out, row[c], len ? len[c] : 0);
        }
        out += '\n';
        if (out.size() >= (1u << 16)) {
            ok = ok && ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
            out.clear();
        }
    }
    ok = ok && (out.empty() || ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()));
    ok = ::close(fd) == 0 && ok;
    FreeResult();
    if (!ok) {
        ::unlink(filePath.c_str());
        return kRejected;
    }
    return 0;
}

// ---- the options record ----

CDirectOptions::CDirectOptions() : m_commandLine(std::make_unique<CCommandLine>()) {}
CDirectOptions::~CDirectOptions() = default;

CDirectOptions* CDirectOptions::Get() {
    static CDirectOptions* s_options = new CDirectOptions();
    return s_options;
}
