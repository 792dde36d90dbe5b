/*
 * Runs SQL statements for table objects over shared MySQL connections and keeps their rows for
 * later fetching. A key type picks a slot through SlotOf; a select fills the slot, the fetch
 * methods read from it, and reaching the end of the rows or freeing the slot empties it.
 * Connection 0 carries the main statements and connection 1 the child selects. m_currentResult is
 * a plain pointer into whichever result was read or chosen last, so it has to be cleared before
 * that result is released. Failed statements pass through a check that may repair the table, and
 * text helpers build and convert the values used in statements.
 */
#include "MySQLDataBase.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "../core/CodePage.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace {

// MB_ICONINFORMATION / MB_ICONWARNING, also without the message-box header.
constexpr unsigned kIconInformation = 0x40;
constexpr unsigned kIconWarning = 0x30;

// Generations of kept results, counted for the whole process; 0 is never used.
std::atomic<uint32_t> g_resultGeneration{0};
constexpr uint32_t kTokenSlotBits = 3;  // kKeyTypeCount slots
// The generation gets the remaining 29 bits of a token, so shifting it left by kTokenSlotBits
// loses nothing.
constexpr uint32_t kGenerationMask = (1u << (32 - kTokenSlotBits)) - 1u;
static_assert(CMySQLDataBase::kKeyTypeCount <= (1 << kTokenSlotBits));

uint32_t NextResultGeneration() {
    for (;;) {
        // fetch_add returns the old value, so the first generation is 1. When the low 29 bits wrap
        // to 0 the loop takes the next number, because 0 marks an empty slot. Relaxed order is
        // enough, as only the number itself matters and no other data is published with it.
        uint32_t g = (g_resultGeneration.fetch_add(1, std::memory_order_relaxed) + 1u) & kGenerationMask;
        if (g) return g;
    }
}

const char kRepairedText[] = "ZRM database had crashed and has been repaired now.";
// Whether a statement is an UPDATE (its first word, any case). Other
// statements run as updates have no matched rows that could mean "no row".
bool IsUpdateStatement(const char* statement) {
    const char* p = statement ? statement : "";
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    // The seventh character is looked at only after six have matched, so it is at worst the
    // terminator. "UPDATE `t`" counts, while "UPDATES" and "UPDATE_LOG" do not.
    return strncasecmp(p, "UPDATE", 6) == 0 && !std::isalnum(static_cast<unsigned char>(p[6])) && p[6] != '_';
}

const char kNotRepairedText[] =
    "Unable to recover the data from database!\n\nYou need to restart ZRM by activating the icon in the "
    "TESK-FRIO\xAE group. ";

// One connection per server, account and slot for all table objects of the
// process, so that opening a table again does not log on again. The table
// operations run under the dispatcher's lock, one at a time; every result
// is read whole before the next statement, so objects can share.
std::shared_ptr<zrsql::Connection> CachedConnection(const zrsql::ConnectParams& p, int slot) {
    // The mutex guards only the map lookup and insertion. Statements on the connection itself rely
    // on the dispatcher's lock.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<zrsql::Connection>> cache;
    std::string key = p.host;
    for (const std::string* part : {&p.user, &p.password, &p.database}) {
        // The zero byte keeps neighbouring parts apart: user "ab" with password "c" must not give
        // the same key as user "a" with password "bc".
        key += '\0';
        key += *part;
    }
    // The timeout is part of the key, so objects with different timeouts do not share a
    // connection. The slot keeps connections 0 and 1 of the same account separate.
    key += '\0' + std::to_string(p.port) + '/' + std::to_string(p.timeout_ms) + '/' + std::to_string(slot);
    std::lock_guard<std::mutex> lock(mutex);
    auto& con = cache[key];
    if (!con) con = std::make_shared<zrsql::Connection>(p);
    return con;
}

}  // namespace

// Doubles each backtick inside the name, so a`b becomes `a``b` and the name cannot end its own
// quoting. Null gives an empty quoted name.
std::string CMySQLDataBase::QuoteIdentifier(const char* name) {
    std::string out = "`";
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p == '`') out += '`';
        out += *p;
    }
    out += '`';
    return out;
}

// Only the settings are loaded here; a connection is looked up and opened by StartSqlServer when a
// statement first needs it.
CMySQLDataBase::CMySQLDataBase() { m_settings.Load(); }

CMySQLDataBase::~CMySQLDataBase() {
    // Results go before the connection references below, since a forward-only result still reads
    // its rows from its connection.
    for (int s = 0; s < kKeyTypeCount; ++s) FreeSlot(s);
    m_childResult.reset();
    m_childRowCount = 0;
    m_currentResult = nullptr;
    m_lastResult.reset();
    // The connections stay in the cache for the next table object.
    m_con[1].reset();
    m_con[0].reset();
}

// Packs the key types that keep rows into the slots 0 to 7: 0 to 5 stay as they are, 11 becomes 6
// and 13 becomes 7. Every other key type gives -1, which callers must test before indexing the
// slot arrays.
int CMySQLDataBase::SlotOf(int keyType) {
    if (keyType >= 0 && keyType <= 5) return keyType;
    if (keyType == 11) return 6;
    if (keyType == 13) return 7;
    return -1;
}

void CMySQLDataBase::FreeSlot(int slot) {
    // The comparison has to come before the reset, while the kept pointer is still known;
    // otherwise m_currentResult would point to a destroyed result.
    if (m_kept[slot] && m_currentResult == m_kept[slot].get()) m_currentResult = nullptr;
    m_kept[slot].reset();
    m_rowCount[slot] = 0;
    // Generation 0 makes every token handed out for this slot stale, so SetCurrentResultToken
    // refuses it.
    m_slotGeneration[slot] = 0;
    m_forwardStatement[slot].clear();
}

// ---- statement runners ----

int CMySQLDataBase::StartSqlServer(int connection) {
    // An unknown connection number does nothing and returns the status left by the previous
    // operation.
    if (connection != 0 && connection != 1) return m_status;
    auto& con = m_con[connection];
    if (!con) con = CachedConnection(m_settings.ConnectParams(), connection);
    // connect() is called before every main statement, also on an open connection. The earlier
    // state is remembered so that success is logged only when a connection was really made.
    const bool was = con->connected();
    int rc = con->connect();
    if (rc != zrsql::kOk) {
        zr32::DebugText("Error connecting to server");
        m_status = rc;
    } else {
        if (!was) zr32::DebugText("Connection successful!");
        m_status = 0;
    }
    return m_status;
}

int CMySQLDataBase::ExecuteSelect(const char* table, const char* statement, int keyType, const char* traced,
                                  bool forwardOnly) {
    const int slot = SlotOf(keyType);
    // A key type with neither a slot nor a special meaning runs no statement; the caller gets the
    // previous status back.
    if (slot < 0 && keyType != kKeyTypeRun && keyType != kKeyTypeTest) return m_status;
    // The old rows go before the new statement runs, so after a failed select the slot is empty
    // rather than holding rows of the earlier one.
    if (slot >= 0) FreeSlot(slot);
    m_lastResult.reset();
    const bool countRows = keyType == kKeyTypeCountRows;
    // With kKeyTypeCountRows the return value is a row count, so a failure returns 0 and the error
    // code is found in m_status.
    if (int rc = StartSqlServer(0); rc != 0) return countRows ? 0 : rc;

    // Only a kept result can be read forward; the row count of key type 13
    // needs every row.
    const bool forward = forwardOnly && slot >= 0 && !countRows;
    zrsql::Outcome out = m_con[0]->query(statement ? statement : "", slot >= 0, true, forward);
    if (out.rc != zrsql::kOk) {
        ZRTrace("\nError in executing select query: %s\n", traced ? traced : statement);
        HandleQueryError(table, *m_con[0]);
        m_status = out.rc;  // after the check, which runs statements of its own
        // kKeyTypeTest only asks whether the statement runs: 1 if the query failed, 0 if it ran. A
        // failed connection has already returned its own code above.
        if (keyType == kKeyTypeTest) return 1;
        return countRows ? 0 : out.rc;
    }
    if (keyType == kKeyTypeTest) return 0;
    if (slot >= 0) {
        // For a forward-only result this is just the count at the start. FetchRow and GetRowCount
        // therefore ask the result itself instead of using this value.
        m_rowCount[slot] = out.result ? static_cast<int32_t>(out.result->row_count()) : 0;
        m_kept[slot] = std::move(out.result);
        m_slotGeneration[slot] = m_kept[slot] ? NextResultGeneration() : 0;
        // The text is kept so that ResumeForward can run the statement again if the connection is
        // lost during the reading.
        if (forward && m_kept[slot]) m_forwardStatement[slot] = statement ? statement : "";
        // Only the low 16 bits are returned: 70000 rows come back as 4464, while GetRowCount still
        // gives 70000.
        if (countRows) return static_cast<uint16_t>(m_rowCount[slot]);
    }
    return m_status;
}

// Fills the slot like ExecuteSelect, but a failed statement returns -1 without a trace or a table
// check. No statement text is stored, so ResumeForward does not take up such a reading.
int CMySQLDataBase::ExecutePreparedSelect(const char* statement, const std::vector<zrsql::Param>& values,
                                          int keyType) {
    const int slot = SlotOf(keyType);
    if (slot < 0 || !statement) return -1;
    FreeSlot(slot);
    m_lastResult.reset();
    if (int rc = StartSqlServer(0); rc != 0) return rc;
    zrsql::Outcome out = m_con[0]->execute(statement, values, true);
    if (out.rc != zrsql::kOk || !out.result) return -1;
    m_rowCount[slot] = static_cast<int32_t>(out.result->row_count());
    m_kept[slot] = std::move(out.result);
    m_slotGeneration[slot] = NextResultGeneration();
    return 0;
}

// Uses connection 1 and its own result, so the rows kept in the slots and a forward reading on
// connection 0 go on undisturbed. Every failure returns 1 instead of the error code.
int CMySQLDataBase::ExecuteChildSelect(const char* table, const char* statement) {
    if (!m_con[1] || !m_con[1]->connected()) {
        if (StartSqlServer(1) != 0) {
            ZRTrace("\nError in query: %s\n", statement);
            return 1;
        }
    }
    m_childResult.reset();
    m_childRowCount = 0;
    zrsql::Outcome out = m_con[1]->query(statement ? statement : "", true);
    if (out.rc != zrsql::kOk || !out.result) {
        zr32::DebugText("Query faild+++");
        ZRTrace("\nError in query: %s\n", statement);
        // The error text comes from connection 1, but the check and repair it may start run on
        // connection 0.
        if (out.rc != zrsql::kOk) HandleQueryError(table, *m_con[1]);
        return 1;
    }
    m_childRowCount = static_cast<int32_t>(out.result->row_count());
    m_childResult = std::move(out.result);
    return 0;
}

// A query error is given only as the return value; m_status tells how the last connection attempt
// went. The new id is left in m_lastInsertId, which keeps its former value when the insert fails.
int CMySQLDataBase::ExecuteInsert(const char* table, const char* statement, const char* traced) {
    m_lastResult.reset();
    if (!traced) traced = statement;
    if (int rc = StartSqlServer(0); rc != 0) return rc;
    zrsql::Outcome out = m_con[0]->query(statement ? statement : "", true, true);
    if (out.rc != zrsql::kOk) {
        ZRTrace("\n\n Insert Query Failed %s\n\n", traced);
        HandleQueryError(table, *m_con[0]);
        return out.rc;
    }
    m_lastResult = std::move(out.result);
    // Keeps the low 32 bits and reads them as signed, so id 3000000000 is stored as -1294967296.
    m_lastInsertId = static_cast<int32_t>(static_cast<uint32_t>(out.insert_id));
    return 0;
}

int CMySQLDataBase::ExecutePreparedInsert(const char* table, const std::string& statement,
                                          const std::vector<zrsql::Param>& values,
                                          const std::function<std::string()>& text) {
    m_lastResult.reset();
    if (int rc = StartSqlServer(0); rc != 0) return rc;
    zrsql::Outcome out = m_con[0]->execute(statement, values, true);
    if (out.rc != zrsql::kOk) {
        // -1 tells the caller that the statement was not run at all, so there is no server error
        // to trace or to check the table for.
        if (out.not_run) return -1;
        // text() builds the readable statement only on this path, so a successful insert does not
        // pay for it.
        ZRTrace("\n\n Insert Query Failed %s\n\n", text().c_str());
        HandleQueryError(table, *m_con[0]);
        return out.rc;
    }
    m_lastInsertId = static_cast<int32_t>(static_cast<uint32_t>(out.insert_id));
    return 0;
}

// An UPDATE that matches no row returns DbStatusNoFurtherRow although the query succeeded. Another
// statement sent through here, such as a REPLACE, returns 0 whatever its row count.
int CMySQLDataBase::ExecuteUpdate(const char* table, const char* statement, const char* traced) {
    m_lastResult.reset();
    if (!traced) traced = statement;
    if (int rc = StartSqlServer(0); rc != 0) return rc;
    zrsql::Outcome out = m_con[0]->query(statement ? statement : "", true, true);
    if (out.rc != zrsql::kOk) {
        ZRTrace("\n\n Update Query Failed %s\n\n", traced);
        HandleQueryError(table, *m_con[0]);
        return out.rc;
    }
    m_lastResult = std::move(out.result);
    ZRTrace("\n\n Update Query \n: %s\n\n", traced);
    // The connection counts found rows, so an UPDATE that matched a row
    // reports it even when no value changed. The server's information text
    // is not sent for every UPDATE and does not decide.
    if (IsUpdateStatement(statement) && out.affected_rows == 0) {
        ZRTrace("\n\n Update Query Failed %s\n\n", traced);
        return DbStatusNoFurtherRow;
    }
    ZRTrace("\n\n Update Query Succeded\n\n");
    return 0;
}

// A failed connection returns 1, a failed query its own code. The number of deleted rows is not
// looked at, so a DELETE that finds nothing returns 0.
int CMySQLDataBase::ExecuteDelete(const char* table, const char* statement, const char* traced) {
    m_lastResult.reset();
    if (!traced) traced = statement;
    if (StartSqlServer(0) != 0) return 1;
    zrsql::Outcome out = m_con[0]->query(statement ? statement : "", true, true);
    if (out.rc != zrsql::kOk) {
        ZRTrace("\n\n Delete Query Failed %s\n\n", traced);
        HandleQueryError(table, *m_con[0]);
        return out.rc;
    }
    m_lastResult = std::move(out.result);
    ZRTrace("\n\n Delete Query\n: %s\n\n", traced);
    ZRTrace("\n\n Delete Query Succeded\n\n");
    return 0;
}

// A statement built by a table class that keeps no rows and needs no repair handling.
short CMySQLDataBase::RunPlainStatement(const char* statement, const char* failed, const char* done) {
    m_lastResult.reset();
    if (int rc = StartSqlServer(0); rc != 0) return static_cast<short>(rc);
    zrsql::Outcome out = m_con[0]->query(statement ? statement : "", true, true);
    if (out.rc != zrsql::kOk) {
        // The text in `failed` is used as the format and must hold exactly one %s for the
        // statement. `done` is printed as plain text and takes no arguments.
        ZRTrace(failed, statement);
        return static_cast<short>(out.rc);
    }
    m_lastResult = std::move(out.result);
    ZRTrace("%s", done);
    return 0;
}

short CMySQLDataBase::RunCopyStatement(const char* statement) {
    return RunPlainStatement(statement, "\n\n CopyTable Query Failed %s\n\n", "\n\n CopyTable Query Succeded\n\n");
}

short CMySQLDataBase::RunTruncateStatement(const char* statement) {
    return RunPlainStatement(statement, "\n\n Truncate Query Failed %s\n\n", "\n\n Truncate Query Succeded\n\n");
}

// ---- failed statements: check and repair ----

void CMySQLDataBase::HandleQueryError(const char* table, const zrsql::Connection& con) {
    std::string text = con.error().substr(0, 999);
    // The error text decides whether a repair is tried: without the word "repair", in lower case,
    // among its first 999 characters, nothing is checked.
    if (text.find("repair") == std::string::npos) return;
    // A table that checks as good, or a check that could not run, ends here without a message to
    // the user.
    if (CheckTable(table)) return;
    if (RepairTable(table)) {
        zr32::ShowMessage(kRepairedText, "Information", kIconInformation);
    } else {
        zr32::ShowMessage(kNotRepairedText, "Error", kIconWarning);
    }
}

// The outcome of CHECK or REPAIR: the row of type "status" carries it (rows
// before it report what was found or mended). No answer at all: `whenUnknown`.
bool CMySQLDataBase::TableStatusOk(const char* op, const char* table, bool whenUnknown) {
    if (StartSqlServer(0) != 0) return whenUnknown;
    std::string stmt = std::string(op) + " TABLE " + QuoteIdentifier(table);
    // Queries the connection directly rather than through an Execute method, so a failing CHECK or
    // REPAIR cannot lead back into HandleQueryError.
    zrsql::Outcome out = m_con[0]->query(stmt, true, true);
    if (out.rc != zrsql::kOk || !out.result) {
        zr32::DebugText("Error buffering data");
        return whenUnknown;
    }
    // An answer that has rows but no "status" row counts as not OK; `whenUnknown` applies only
    // when there is no answer.
    bool ok = false;
    bool sawStatus = false;
    while (DbRow row = out.result->next_row()) {
        // Columns 2 and 3, counted from 0, hold the message type and text, so a shorter row cannot
        // be judged.
        if (out.result->column_count() < 4) continue;
        const char* type = row[2] ? row[2] : "";
        const char* msg = row[3] ? row[3] : "";
        if (strcasecmp(type, "status") == 0) {
            sawStatus = true;
            // Only the exact text "OK" counts as good, and if several status rows come, the last
            // one decides.
            ok = std::strcmp(msg, "OK") == 0;
        } else if (!sawStatus && strcasecmp(type, "error") == 0) {
            ok = false;
        }
    }
    return ok;
}

// A check that cannot run triggers no repair; a repair that cannot run failed.
bool CMySQLDataBase::CheckTable(const char* table) { return TableStatusOk("CHECK", table, true); }

bool CMySQLDataBase::RepairTable(const char* table) { return TableStatusOk("REPAIR", table, false); }

// ---- fetching ----

void CMySQLDataBase::SetFetchStatus(DbRow row, uint64_t rowCount, int keyType) {
    // No row after at least one existed means the end, and the slot is freed; no row in an empty
    // result means DbStatusFailed. With 3 rows, the fourth fetch sets DbStatusNoFurtherRow, and a
    // fifth finds no result and leaves m_status alone.
    m_status = 0;
    if (!row && rowCount > 0) {
        m_status = DbStatusNoFurtherRow;
        if (int slot = SlotOf(keyType); slot >= 0) FreeSlot(slot);
    } else if (!row) {
        m_status = DbStatusFailed;
    }
}

DbRow CMySQLDataBase::FetchRow(zrsql::Result* result, uint64_t rowCount, int keyType) {
    m_readFailure = 0;
    if (!result) return nullptr;
    DbRow row = result->next_row();
    // The position is kept for SeekRow, and the result becomes the one GetRowLengths and the token
    // refer to.
    m_rowOffset = result->current();
    m_currentResult = result;
    // A forward-only result knows its rows as far as they were read; one
    // whose connection failed on the way has failed, not ended.
    if (result->forward_only()) {
        rowCount = result->row_count();
        const int slot = SlotOf(keyType);
        if (!row && result->failure() && slot >= 0 && m_kept[slot].get() == result && ResumeForward(slot)) {
            // ResumeForward has replaced the kept result and destroyed the old one, so the pointer
            // must be fetched again before use.
            result = m_kept[slot].get();
            row = result->next_row();
            m_rowOffset = result->current();
            m_currentResult = result;
            if (!m_suppressFetchStatus) SetFetchStatus(row, result->row_count(), keyType);
            return row;
        }
        if (!row && result->failure()) {
            // A broken reading is reported even when m_suppressFetchStatus is set. The code goes
            // to both m_readFailure and m_status, so a caller can tell it from the normal end.
            m_readFailure = result->failure();
            m_status = m_readFailure;
            if (int slot = SlotOf(keyType); slot >= 0) FreeSlot(slot);
            return row;
        }
    }
    // SetFetchStatus may free the slot, and with it `result`, so `result` must not be used after
    // this call.
    if (!m_suppressFetchStatus) SetFetchStatus(row, rowCount, keyType);
    return row;
}

// A forward reading whose connection was lost: the statement again, kept
// whole, on a connection made again; its first rows must be the rows given
// so far (the same digest), and the reading goes on after them.
bool CMySQLDataBase::ResumeForward(int slot) {
    const zrsql::Result& cut = *m_kept[slot];
    const std::string statement = m_forwardStatement[slot];
    // Only a lost connection is worth a second try. An empty statement means the reading was not
    // started as forward-only.
    if (cut.failure() != zrsql::kLostConnection || statement.empty()) return false;
    const uint64_t given = cut.row_count(), digest = cut.digest();
    if (StartSqlServer(0) != 0) return false;
    zrsql::Outcome out = m_con[0]->query(statement, true, true);
    // Fewer rows than were already given means the data has changed, and there is no matching
    // place to continue from.
    if (out.rc != zrsql::kOk || !out.result || out.result->row_count() < given) {
        ZRTrace("\nA reading could not be taken up again: %s\n", statement.c_str());
        return false;
    }
    // Reading the given rows again both checks them and moves the new result to the right place.
    // If 250 rows were given before the loss, 250 are read and compared here, and the next
    // next_row() gives row 251.
    uint64_t again = zrsql::Result::kDigestStart;
    const unsigned columns = out.result->column_count();
    for (uint64_t i = 0; i < given; ++i) {
        zrsql::Row r = out.result->next_row();
        if (!r) return false;
        again = zrsql::Result::RowDigest(again, r, out.result->lengths(), columns);
    }
    if (again != digest) {
        ZRTrace("\nA reading could not be taken up again: its rows have changed\n");
        return false;
    }
    ZRTrace("\nA reading taken up again after %llu rows\n", static_cast<unsigned long long>(given));
    if (m_currentResult == m_kept[slot].get()) m_currentResult = nullptr;
    m_rowCount[slot] = static_cast<int32_t>(out.result->row_count());
    // The slot keeps its generation, so a token taken before the loss still selects this reading.
    m_kept[slot] = std::move(out.result);
    // The new result is held whole and needs no further resuming.
    m_forwardStatement[slot].clear();
    return true;
}

DbRow CMySQLDataBase::FetchFirstRow(int keyType) {
    m_readFailure = 0;
    const int slot = SlotOf(keyType);
    if (slot < 0 || !m_kept[slot]) return nullptr;
    // A forward-only result has its first row only while none was read.
    if (m_kept[slot]->forward_only()) {
        if (m_kept[slot]->current() != 0) return nullptr;
        // The count passed here does not matter, because FetchRow takes it from a forward-only
        // result itself.
        return FetchRow(m_kept[slot].get(), 0, keyType);
    }
    // An empty result returns null without changing m_status, unlike FetchNextRow, which sets
    // DbStatusFailed for it unless fetch status is suppressed.
    if (m_rowCount[slot] <= 0) return nullptr;
    m_kept[slot]->seek(0);
    return FetchRow(m_kept[slot].get(), static_cast<uint64_t>(m_rowCount[slot]), keyType);
}

DbRow CMySQLDataBase::FetchNextRow(int keyType) {
    m_readFailure = 0;
    const int slot = SlotOf(keyType);
    if (slot < 0) return nullptr;
    // An empty slot passes a null result, which FetchRow answers with null and an unchanged
    // status.
    return FetchRow(m_kept[slot].get(), static_cast<uint64_t>(m_rowCount[slot]), keyType);
}

// Leaves m_currentResult, m_rowOffset and m_status alone, so GetRowLengths still describes the
// parent row. After the last row the result is released, and further calls return null until the
// next ExecuteChildSelect.
DbRow CMySQLDataBase::FetchChildRow() {
    if (m_childRowCount <= 0 || !m_childResult) return nullptr;
    DbRow row = m_childResult->next_row();
    if (!row) {
        if (m_currentResult == m_childResult.get()) m_currentResult = nullptr;
        m_childResult.reset();
        m_childRowCount = 0;
    }
    return row;
}

// A key type without a slot still releases m_lastResult.
void CMySQLDataBase::FreeResult(int keyType) {
    if (int slot = SlotOf(keyType); slot >= 0) FreeSlot(slot);
    m_lastResult.reset();
}

const unsigned long* CMySQLDataBase::GetRowLengths() const {
    return m_currentResult ? m_currentResult->lengths() : nullptr;
}

uint64_t CMySQLDataBase::GetRowCount(int keyType) const {
    int slot = SlotOf(keyType);
    // For a forward-only result this is the number of rows read so far, so it grows during the
    // reading and is the total only at the end.
    if (slot >= 0 && m_kept[slot] && m_kept[slot]->forward_only()) return m_kept[slot]->row_count();
    return slot >= 0 ? static_cast<uint64_t>(m_rowCount[slot]) : 0;
}

void CMySQLDataBase::SeekRow() {
    // m_rowOffset is one value for all slots, recorded by FetchRow. Choosing another result by
    // token does not change it.
    if (m_currentResult) m_currentResult->seek(m_rowOffset);
}

// Packs generation and slot into one number: generation 5 in slot 6 gives 5 * 8 + 6 = 46. Returns
// 0 when no kept result is current.
uint32_t CMySQLDataBase::GetCurrentResultToken() const {
    if (!m_currentResult) return 0;
    for (int s = 0; s < kKeyTypeCount; ++s) {
        if (m_kept[s].get() == m_currentResult && m_slotGeneration[s]) {
            return (m_slotGeneration[s] << kTokenSlotBits) | static_cast<uint32_t>(s);
        }
    }
    return 0;
}

// Undoes the packing: 46 gives slot 6 and generation 5. If the slot has been freed or refilled
// since, the generations differ, and the call returns false with the current result unchanged.
bool CMySQLDataBase::SetCurrentResultToken(uint32_t token) {
    const uint32_t slot = token & ((1u << kTokenSlotBits) - 1u);
    const uint32_t generation = token >> kTokenSlotBits;
    if (!generation || slot >= static_cast<uint32_t>(kKeyTypeCount)) return false;
    if (!m_kept[slot] || m_slotGeneration[slot] != generation) return false;
    m_currentResult = m_kept[slot].get();
    return true;
}

// ---- rules on DbOp ----

void CMySQLDataBase::DbComparatorForOp(char* out, int op) {
    const char* c = nullptr;
    switch (op) {
    case 5: case 55: c = "="; break;
    case 8: case 13: case 58: c = ">"; break;
    case 9: case 59: c = ">="; break;
    case 10: case 12: case 60: case 62: c = "<"; break;
    case 11: c = "<="; break;
    // An op not listed leaves `out` untouched, so the caller must set it beforehand. The buffer
    // needs room for three bytes.
    default: return;
    }
    std::strcpy(out, c);
}

int CMySQLDataBase::SetCursorMode(int op) {
    switch (op) {
    case 5: case 9: case 12: case 13: m_cursorMode = 0; break;
    case 55: case 59: m_cursorMode = 1; break;
    case 6: case 7: case 8: case 58: case 60: m_cursorMode = 2; break;
    // For other ops, such as 10 or 11, -1 is returned and the previous m_cursorMode stays in
    // force.
    default: return -1;
    }
    return m_cursorMode;
}

// Normally the row nearest to the key comes first: upwards for > and >=, downwards for < and <=.
// Ops 12 and 62 turn the lower side round, 13 and 63 the upper side, so op 10 with "<" gives DESC
// but op 12 with "<" gives ASC. Any other comparator, also null, gives ASC. `out` needs five
// bytes.
void CMySQLDataBase::SortDirectionForOp(const char* comparator, int op, char* out) {
    const std::string c = comparator ? comparator : "";
    const char* dir = "ASC";
    if (c == ">=" || c == ">") {
        dir = (op == 13 || op == 63) ? "DESC" : "ASC";
    } else if (c == "<=" || c == "<") {
        dir = (op == 12 || op == 62) ? "ASC" : "DESC";
    }
    std::strcpy(out, dir);
}

// ---- date-time texts ----

bool CMySQLDataBase::SplitDateTime(const char* text, char* out) {
    if (!text || std::strlen(text) < 19) return false;
    // The zeros end each field, because the separators are not copied: "2024-03-15 10:20:30"
    // becomes "2024", "03", "15", "10", "20" and "30" at 0, 5, 8, 11, 14 and 17. Text that is too
    // short returns above, with `out` unchanged.
    std::memset(out, 0, 20);
    std::memcpy(out, text, 4);
    for (int pos : {5, 8, 11, 14, 17}) std::memcpy(out + pos, text + pos, 2);
    return true;
}

std::string CMySQLDataBase::FormatDateTimeLiteral(const char* dt) {
    // Fields of a DateTimeText: year char[5] at 0, then month, day, hour,
    // minute and second char[3] at 5, 8, 11, 14 and 17. One literal
    // 'YYYY-MM-DD HH:MM:SS' followed by a comma; an empty field is zeros.
    struct Field {
        int pos, width;
        const char *empty, *after;
    };
    static const Field kFields[] = {
        {0, 5, "0000", "-"}, {5, 3, "00", "-"}, {8, 3, "00", " "},
        {11, 3, "00", ":"}, {14, 3, "00", ":"}, {17, 3, "00", ""},
    };
    std::string out = "'";
    for (const Field& f : kFields) {
        const char* v = dt ? dt + f.pos : "";
        // Reads at most width - 1 characters, so a field without its terminator does not run into
        // the next one. Year "2024" and month "03" with the rest empty give '2024-03-00 00:00:00',
        // and null gives zeros throughout.
        size_t n = dt ? strnlen(v, static_cast<size_t>(f.width - 1)) : 0;
        // The fields come from callers' records: escaped, so that a field
        // holding something other than digits cannot end the literal.
        out += n ? zrsql::Connection::escape(v, n) : std::string(f.empty);
        out += f.after;
    }
    out += "',";
    return out;
}

// ---- texts ----

std::string CMySQLDataBase::EscapeString(const char* text, int width) {
    if (!text || width <= 0 || !*text) return std::string();
    // `width` is the size of the source field, which may be filled to the end without a
    // terminator; reading stops at the first zero byte or at the width.
    return zrsql::Connection::escape(text, strnlen(text, static_cast<size_t>(width)));
}

// Takes all `len` bytes, zero bytes included, where EscapeString would stop at the first one.
std::string CMySQLDataBase::EscapeBytes(const void* bytes, size_t len) {
    return zrsql::Connection::escape(static_cast<const char*>(bytes), len);
}

// Changes the text in place; kind 0 means bytes, of which only the low byte of `from` and `to`
// counts, and kind 1 means 16-bit characters. Null text or another kind returns -1. The text must
// end in a zero of its own character size.
short CMySQLDataBase::ReplaceCharacter(const char*, void* text, short kind, unsigned short from,
                                       unsigned short to) {
    if (!text) return -1;
    if (kind == 0) {
        for (unsigned char* p = static_cast<unsigned char*>(text); *p; ++p) {
            if (*p == static_cast<unsigned char>(from)) *p = static_cast<unsigned char>(to);
        }
        return 0;
    }
    if (kind == 1) {
        for (char16_t* p = static_cast<char16_t*>(text); *p; ++p) {
            if (*p == from) *p = to;
        }
        return 0;
    }
    return -1;
}

WCHAR* CMySQLDataBase::ToWide(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    // calloc zeroes the buffer, which supplies the terminator. The caller owns it and releases it
    // with free().
    auto* w = static_cast<WCHAR*>(std::calloc(n + 2, sizeof(WCHAR)));
    if (!w) return nullptr;
    // Each byte becomes one wide character, so the length in characters stays the same.
    for (size_t i = 0; i < n; ++i) w[i] = zr32::AnsiToWide(static_cast<uint8_t>(text[i]));
    return w;
}

int32_t CMySQLDataBase::ToNarrow(const WCHAR* text, char* out) {
    // The result is a negative number in HRESULT form, so it cannot be mistaken for a length.
    if (!out) return static_cast<int32_t>(0x80070000u | ERROR_INVALID_PARAMETER);
    if (!text) {
        // Even for null text, `out` must have room for four bytes.
        std::memset(out, 0, 4);
        return 0;
    }
    int32_t n = 0;
    // There is no size argument: `out` must hold one byte per character plus the terminator. The
    // returned count includes the terminator, so "AB" gives 3 and an empty text gives 1.
    for (const WCHAR* p = text; *p; ++p) out[n++] = static_cast<char>(zr32::WideToAnsi(*p));
    out[n++] = '\0';
    return n;
}
