#include "SqlClient.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <poll.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace zrsql {

namespace {

// The client library wants one initialisation per process before threads use it.
void library_init() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Numbers of the server connections made in the process.
std::atomic<uint64_t> g_connections{0};

// What a statement does to a transaction: begins one, ends one, or neither.
enum class TxStep { None, Begin, Commit, Rollback };

TxStep tx_step(const std::string& statement) {
    size_t i = 0;
    while (i < statement.size() && std::isspace(static_cast<unsigned char>(statement[i]))) ++i;
    auto word = [&](const char* w) {
        const size_t n = std::strlen(w);
        if (statement.size() - i < n || strncasecmp(statement.c_str() + i, w, n) != 0) return false;
        const size_t after = i + n;
        return after == statement.size() || !std::isalnum(static_cast<unsigned char>(statement[after]));
    };
    if (word("START TRANSACTION") || word("BEGIN")) return TxStep::Begin;
    if (word("COMMIT")) return TxStep::Commit;
    if (word("ROLLBACK")) return TxStep::Rollback;
    return TxStep::None;
}

unsigned seconds_of(uint32_t ms) {
    uint64_t s = (static_cast<uint64_t>(ms) + 999) / 1000;
    if (s == 0) s = 1;
    return static_cast<unsigned>(s);
}

}  // namespace

int return_for_error(unsigned e) {
    switch (e) {
    case 0:
        return kOk;
    case CR_OUT_OF_MEMORY:
        return kMemory;
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
        return kLostConnection;
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_IPSOCK_ERROR:
    case CR_SOCKET_CREATE_ERROR:
        return kCouldNotConnect;
    case CR_SERVER_HANDSHAKE_ERR:
        return kHandshakeFailed;
    case CR_COMMANDS_OUT_OF_SYNC:
        return kNotReady;
    case CR_MALFORMED_PACKET:
        return kBadPacket;
    case ER_ACCESS_DENIED_ERROR:
    case ER_DBACCESS_DENIED_ERROR:
        return kAuthFailed;
    default:
        // The library's own numbers are 2000-2999; every other number comes
        // from the server (MariaDB's reach above 3000, a failed CHECK
        // constraint is 4025).
        return e >= CR_MIN_ERROR && e <= CR_MAX_ERROR ? kInternalError : kErrorCode;
    }
}

bool refuses_statement(unsigned e) {
    switch (e) {
    case ER_PARSE_ERROR:
    case ER_SYNTAX_ERROR:
    case ER_BAD_FIELD_ERROR:
    case ER_NON_UNIQ_ERROR:
    case ER_NO_SUCH_TABLE:
    case ER_BAD_TABLE_ERROR:
    case ER_UNKNOWN_TABLE:
        return true;
    default:
        return false;
    }
}

bool names_missing_table(unsigned e) { return e == ER_NO_SUCH_TABLE; }

// ---- Result ----

Result::Result(st_mysql_res* res) : res_(res) {
    // Keep one library offset per row so that seeking is direct.
    const uint64_t n = mysql_num_rows(res_);
    offsets_.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        offsets_.push_back(mysql_row_tell(res_));
        if (!mysql_fetch_row(res_)) break;
    }
    if (!offsets_.empty()) mysql_row_seek(res_, static_cast<MYSQL_ROW_OFFSET>(offsets_[0]));
    in_step_ = true;
}

Result::Result(unsigned columns, std::vector<std::string> cells, std::vector<bool> nulls)
    : res_(nullptr), columns_(columns), cells_(std::move(cells)) {
    rows_ = columns_ ? cells_.size() / columns_ : 0;
    texts_.resize(cells_.size());
    lengthsOf_.resize(cells_.size());
    for (size_t i = 0; i < cells_.size(); ++i) {
        texts_[i] = nulls[i] ? nullptr : cells_[i].data();
        lengthsOf_[i] = nulls[i] ? 0 : cells_[i].size();
    }
}

Result::Result(st_mysql_res* res, Connection* owner)
    : res_(res), columns_(mysql_num_fields(res)), forward_(true), owner_(owner) {}

Result::~Result() {
    if (res_) mysql_free_result(res_);  // a forward-only result's unread rows are skipped
    if (owner_) owner_->stream_ = nullptr;
}

unsigned Result::column_count() const { return forward_ || !res_ ? columns_ : mysql_num_fields(res_); }

namespace {
constexpr unsigned long kNull = ~0ul;
}  // namespace

Row Result::next_row() {
    if (forward_) {
        if (ended_) {
            lengths_ = nullptr;
            return nullptr;
        }
        if (!owner_) {
            Row taken = next_taken_row();
            if (taken) digest_ = RowDigest(digest_, taken, lengths_, columns_);
            return taken;
        }
        MYSQL_ROW row = mysql_fetch_row(res_);
        if (!row) {
            // The end, or a connection that failed on the way; either way
            // the connection is free again.
            note_failure();
            ended_ = true;
            lengths_ = nullptr;
            mysql_free_result(res_);
            res_ = nullptr;
            owner_->stream_ = nullptr;
            owner_ = nullptr;
            return nullptr;
        }
        lengths_ = mysql_fetch_lengths(res_);
        last_ = row;
        ++cursor_;
        digest_ = RowDigest(digest_, row, lengths_, columns_);
        return row;
    }
    if (!res_) {
        if (cursor_ >= rows_) {
            lengths_ = nullptr;
            return nullptr;
        }
        const size_t at = static_cast<size_t>(cursor_) * columns_;
        lengths_ = lengthsOf_.data() + at;
        ++cursor_;
        return texts_.data() + at;
    }
    if (cursor_ >= offsets_.size()) {
        lengths_ = nullptr;
        return nullptr;
    }
    if (!in_step_) {
        mysql_row_seek(res_, static_cast<MYSQL_ROW_OFFSET>(offsets_[cursor_]));
        in_step_ = true;
    }
    MYSQL_ROW row = mysql_fetch_row(res_);
    if (!row) {
        lengths_ = nullptr;
        return nullptr;
    }
    lengths_ = mysql_fetch_lengths(res_);
    ++cursor_;
    return row;
}

void Result::take_rest() {
    if (!owner_) return;
    auto take = [&](char** row, const unsigned long* lengths) {
        for (unsigned c = 0; c < columns_; ++c) {
            taken_start_.push_back(taken_.size());
            if (!row[c]) {
                taken_len_.push_back(kNull);
                continue;
            }
            taken_len_.push_back(lengths[c]);
            taken_.insert(taken_.end(), row[c], row[c] + lengths[c]);
            taken_.push_back('\0');
        }
    };
    // The row last returned comes first, so that its texts outlive the
    // library's buffer; it counts as read.
    const bool current = lengths_ != nullptr && cursor_ > 0;
    if (current) take(last_, lengths_);
    while (MYSQL_ROW row = mysql_fetch_row(res_)) take(row, mysql_fetch_lengths(res_));
    note_failure();
    mysql_free_result(res_);
    res_ = nullptr;
    st_mysql* m = owner_->mysql_;
    owner_->stream_ = nullptr;
    owner_ = nullptr;
    // Further results of the statement are read and dropped.
    while (m && mysql_next_result(m) == 0) {
        if (MYSQL_RES* more = mysql_store_result(m)) mysql_free_result(more);
    }
    taken_next_ = 0;
    if (current) {
        next_taken_row();
        --cursor_;  // counted when it was read from the connection
    }
}

uint64_t Result::RowDigest(uint64_t digest, Row row, const unsigned long* lengths, unsigned columns) {
    constexpr uint64_t kPrime = 1099511628211ull;
    auto mix = [&](const void* bytes, size_t n) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < n; ++i) digest = (digest ^ b[i]) * kPrime;
    };
    for (unsigned c = 0; c < columns; ++c) {
        const uint64_t n = row[c] ? static_cast<uint64_t>(lengths[c]) : ~uint64_t{0};
        mix(&n, sizeof n);
        if (row[c]) mix(row[c], lengths[c]);
    }
    return digest;
}

void Result::note_failure() {
    st_mysql* m = owner_ ? owner_->mysql_ : nullptr;
    if (!m || mysql_errno(m) == 0) return;
    owner_->fail_from_handle();
    failure_ = return_for_error(owner_->error_code_);
    if (failure_ == kOk) failure_ = kInternalError;
}

Row Result::next_taken_row() {
    const size_t rows = columns_ ? taken_len_.size() / columns_ : 0;
    if (taken_next_ >= rows) {
        ended_ = true;
        lengths_ = nullptr;
        return nullptr;
    }
    row_.resize(columns_);
    row_len_.resize(columns_);
    for (unsigned c = 0; c < columns_; ++c) {
        const size_t i = taken_next_ * columns_ + c;
        const bool null = taken_len_[i] == kNull;
        row_[c] = null ? nullptr : taken_.data() + taken_start_[i];
        row_len_[c] = null ? 0 : taken_len_[i];
    }
    ++taken_next_;
    ++cursor_;
    lengths_ = row_len_.data();
    return row_.data();
}

void Result::seek(uint64_t row) {
    if (forward_ || row > row_count()) return;
    cursor_ = row;
    in_step_ = false;
}

const unsigned long* Result::lengths() const { return lengths_; }

// ---- Connection ----

Connection::Connection(ConnectParams params) : params_(std::move(params)) { library_init(); }

Connection::~Connection() { quit(); }

void Connection::free_for_statement() {
    if (stream_) stream_->take_rest();
}

void Connection::drop() {
    free_for_statement();
    // Statements belong to the connection: a new one prepares them again.
    for (auto& kept : statements_) {
        if (kept.second) mysql_stmt_close(kept.second);
    }
    statements_.clear();
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
}

void Connection::quit() { drop(); }

void Connection::fail_from_handle() {
    error_code_ = mysql_ ? mysql_errno(mysql_) : CR_UNKNOWN_ERROR;
    error_ = mysql_ ? mysql_error(mysql_) : "not connected";
}

// An idle connection has nothing to read; anything readable (end of file, a
// farewell packet of a server that shut down) means the server has gone.
bool Connection::peer_closed() const {
    int fd = static_cast<int>(mysql_get_socket(mysql_));
    if (fd < 0) return true;
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN;
    int n = ::poll(&p, 1, 0);
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

int Connection::connect() {
    // Rows still coming would look like a server that has gone.
    free_for_statement();
    if (mysql_ && !peer_closed()) return kOk;
    drop();
    mysql_ = mysql_init(nullptr);
    if (!mysql_) {
        error_code_ = CR_OUT_OF_MEMORY;
        error_ = "out of memory";
        return kMemory;
    }
    const unsigned secs = seconds_of(params_.timeout_ms);
    mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &secs);
    mysql_optionsv(mysql_, MYSQL_OPT_READ_TIMEOUT, &secs);
    mysql_optionsv(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &secs);
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "latin1");
    mysql_optionsv(mysql_, MYSQL_INIT_COMMAND, "SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'");
    // No option file may change what this connection is. With found rows
    // the affected-row count of an UPDATE is the number of rows it matched,
    // whether or not their values changed.
    const char* db = params_.database.empty() ? nullptr : params_.database.c_str();
    if (!mysql_real_connect(mysql_, params_.host.c_str(), params_.user.c_str(), params_.password.c_str(), db,
                            params_.port, nullptr, CLIENT_FOUND_ROWS)) {
        fail_from_handle();
        int rc = return_for_error(error_code_);
        drop();
        return rc == kErrorCode ? kCouldNotConnect : rc;
    }
    generation_ = ++g_connections;
    error_.clear();
    error_code_ = 0;
    return kOk;
}

bool Connection::transaction_allows(const std::string& statement, Outcome& out) {
    if (!transaction_lost()) return true;
    const TxStep step = tx_step(statement);
    if (step == TxStep::Begin) {
        transaction_ = 0;
        return true;
    }
    if (step == TxStep::Rollback) {
        // The server rolled it back when the connection went.
        transaction_ = 0;
        out.rc = kOk;
        return false;
    }
    if (step == TxStep::Commit) transaction_ = 0;
    error_code_ = CR_SERVER_LOST;
    error_ = "The connection was lost in the middle of a transaction: nothing of it was committed";
    out.rc = kLostConnection;
    return false;
}

void Connection::transaction_ran(const std::string& statement) {
    switch (tx_step(statement)) {
    case TxStep::Begin:
        transaction_ = generation_;
        break;
    case TxStep::Commit:
    case TxStep::Rollback:
        transaction_ = 0;
        break;
    case TxStep::None:
        break;
    }
}

Outcome Connection::query(const std::string& statement, bool buffer, bool checked, bool forward) {
    Outcome out;
    free_for_statement();
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.rc = attempt == 0 && checked && mysql_ ? kOk : connect();
        if (out.rc != kOk) return out;
        if (!transaction_allows(statement, out)) return out;
        if (mysql_real_query(mysql_, statement.data(), statement.size()) == 0) break;
        fail_from_handle();
        out.rc = return_for_error(error_code_);
        if (out.rc != kLostConnection) return out;
        // The statement never reached a server (the connection had gone
        // before it was written): connect again and send it once more.
        // A connection lost while the server was working on it is not
        // retried, since the statement may have been done.
        const bool unsent = error_code_ == CR_SERVER_GONE_ERROR;
        drop();
        if (!unsent) return out;
    }
    if (out.rc != kOk) return out;
    transaction_ran(statement);
    if (buffer && mysql_field_count(mysql_) > 0) {
        MYSQL_RES* res = forward ? mysql_use_result(mysql_) : mysql_store_result(mysql_);
        if (!res) {
            fail_from_handle();
            out.rc = return_for_error(error_code_);
            if (out.rc == kOk) out.rc = kMemory;
            if (out.rc == kLostConnection) drop();
            return out;
        }
        if (forward) {
            out.result.reset(new Result(res, this));
            stream_ = out.result.get();
            // The rows (and any further results) are read as they are asked for.
            return out;
        }
        out.result.reset(new Result(res));
    } else if (mysql_field_count(mysql_) > 0) {
        // Rows nobody wants: read and drop them so the connection stays usable.
        if (MYSQL_RES* res = mysql_use_result(mysql_)) mysql_free_result(res);
    }
    out.insert_id = mysql_insert_id(mysql_);
    out.affected_rows = mysql_affected_rows(mysql_);
    if (const char* info = mysql_info(mysql_)) out.info = info;
    // Further results (a statement list) are read and dropped.
    while (mysql_next_result(mysql_) == 0) {
        if (MYSQL_RES* res = mysql_store_result(mysql_)) mysql_free_result(res);
    }
    return out;
}

void Connection::fail_from_statement(MYSQL_STMT* stmt) {
    error_code_ = stmt ? mysql_stmt_errno(stmt) : 0;
    if (!error_code_) {
        fail_from_handle();
        if (!error_code_) error_code_ = CR_UNKNOWN_ERROR;
        return;
    }
    error_ = mysql_stmt_error(stmt);
}

void Connection::forget_statement(const std::string& statement) {
    auto it = statements_.find(statement);
    if (it == statements_.end()) return;
    if (it->second) mysql_stmt_close(it->second);
    statements_.erase(it);
}

Outcome Connection::execute(const std::string& statement, const std::vector<Param>& params, bool checked) {
    free_for_statement();
    Outcome out;
    out.rc = checked && mysql_ ? kOk : connect();
    if (out.rc != kOk) return out;
    if (!transaction_allows(statement, out)) return out;
    out.rc = run_prepared(statement, params, out);
    if (out.rc == kOk) transaction_ran(statement);
    if (out.rc != kOk) {
        // Nothing of the statement ran when the connection had gone before
        // it was sent, when the server could not prepare it again after a
        // change of its tables, or when the server no longer knew it.
        if (error_code_ == CR_SERVER_GONE_ERROR || error_code_ == ER_NEED_REPREPARE ||
            error_code_ == ER_UNKNOWN_STMT_HANDLER)
            out.not_run = true;
        out.result.reset();
        forget_statement(statement);
        if (out.rc == kLostConnection) drop();
    }
    return out;
}

int Connection::run_prepared(const std::string& statement, const std::vector<Param>& params, Outcome& out) {
    auto kept = statements_.find(statement);
    if (kept == statements_.end()) {
        // A handful of texts are in use at a time; past that, start afresh.
        if (statements_.size() >= 32) {
            for (auto& k : statements_) mysql_stmt_close(k.second);
            statements_.clear();
        }
        MYSQL_STMT* fresh = mysql_stmt_init(mysql_);
        if (!fresh) {
            error_code_ = CR_OUT_OF_MEMORY;
            error_ = "out of memory";
            out.not_run = true;
            return kMemory;
        }
        kept = statements_.emplace(statement, fresh).first;
        if (mysql_stmt_prepare(fresh, statement.data(), static_cast<unsigned long>(statement.size())) != 0) {
            fail_from_statement(fresh);
            out.not_run = true;
            return return_for_error(error_code_);
        }
        const my_bool on = 1;
        mysql_stmt_attr_set(fresh, STMT_ATTR_UPDATE_MAX_LENGTH, &on);
    }
    MYSQL_STMT* st = kept->second;
    if (mysql_stmt_param_count(st) != params.size()) {
        error_code_ = CR_UNKNOWN_ERROR;
        error_ = "placeholders and values differ in number";
        out.not_run = true;
        return kInvalidArgument;
    }
    std::vector<MYSQL_BIND> in(params.size());
    std::vector<unsigned long> inLength(params.size());
    std::vector<long long> numbers(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        std::memset(&in[i], 0, sizeof in[i]);
        if (params[i].text) {
            in[i].buffer_type = MYSQL_TYPE_STRING;
            in[i].buffer = const_cast<char*>(params[i].bytes.data());
            in[i].buffer_length = static_cast<unsigned long>(params[i].bytes.size());
            inLength[i] = in[i].buffer_length;
            in[i].length = &inLength[i];
        } else {
            numbers[i] = params[i].number;
            in[i].buffer_type = MYSQL_TYPE_LONGLONG;
            in[i].buffer = &numbers[i];
        }
    }
    if (!params.empty() && mysql_stmt_bind_param(st, in.data())) {
        fail_from_statement(st);
        out.not_run = true;
        return return_for_error(error_code_);
    }
    if (mysql_stmt_execute(st) != 0) {
        fail_from_statement(st);
        return return_for_error(error_code_);
    }
    MYSQL_RES* meta = mysql_stmt_result_metadata(st);
    if (!meta) {
        out.affected_rows = mysql_stmt_affected_rows(st);
        out.insert_id = mysql_stmt_insert_id(st);
        return kOk;
    }
    auto fail = [&] {
        fail_from_statement(st);
        mysql_stmt_free_result(st);
        mysql_free_result(meta);
        return return_for_error(error_code_);
    };
    if (mysql_stmt_store_result(st) != 0) return fail();
    const unsigned columns = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // Every column is read as its text, as a text-protocol result gives it.
    std::vector<std::string> buffers(columns);
    std::vector<MYSQL_BIND> bound(columns);
    std::vector<unsigned long> length(columns);
    std::vector<my_bool> isNull(columns), error(columns);
    for (unsigned c = 0; c < columns; ++c) {
        buffers[c].resize(std::max<unsigned long>(fields[c].max_length, 64) + 1);
        std::memset(&bound[c], 0, sizeof bound[c]);
        bound[c].buffer_type = MYSQL_TYPE_STRING;
        bound[c].buffer = buffers[c].data();
        bound[c].buffer_length = static_cast<unsigned long>(buffers[c].size());
        bound[c].length = &length[c];
        bound[c].is_null = &isNull[c];
        bound[c].error = &error[c];
    }
    if (columns && mysql_stmt_bind_result(st, bound.data())) return fail();
    std::vector<std::string> cells;
    std::vector<bool> nulls;
    for (;;) {
        const int r = mysql_stmt_fetch(st);
        if (r == MYSQL_NO_DATA) break;
        if (r != 0 && r != MYSQL_DATA_TRUNCATED) return fail();
        for (unsigned c = 0; c < columns; ++c) {
            nulls.push_back(isNull[c] != 0);
            if (isNull[c]) {
                cells.emplace_back();
            } else if (length[c] <= bound[c].buffer_length) {
                cells.emplace_back(buffers[c].data(), length[c]);
            } else {
                std::string whole(length[c], '\0');
                MYSQL_BIND b;
                std::memset(&b, 0, sizeof b);
                unsigned long got = 0;
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = whole.data();
                b.buffer_length = length[c];
                b.length = &got;
                if (mysql_stmt_fetch_column(st, &b, c, 0) != 0) return fail();
                cells.push_back(std::move(whole));
            }
        }
    }
    mysql_stmt_free_result(st);
    mysql_free_result(meta);
    out.affected_rows = columns ? cells.size() / columns : 0;
    out.result.reset(new Result(columns, std::move(cells), std::move(nulls)));
    return kOk;
}

std::string Connection::escape(const char* text, size_t len) {
    library_init();
    std::string out(len * 2 + 1, '\0');
    unsigned long n = mysql_escape_string(out.data(), text, static_cast<unsigned long>(len));
    out.resize(n);
    return out;
}

}  // namespace zrsql
