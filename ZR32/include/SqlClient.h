// The MySQL client module: the one place that talks to the client library.
//
// It offers what the table classes and the direct SQL access need (connect
// with a time-out, run a statement, buffer its result, walk and seek rows,
// insert id, information text, escaping) and answers with the return numbers
// the record interface passes on to its callers: 0 done, 17 the server
// answered with an error (a duplicate key among them), the connection codes
// below otherwise.
//
// Every connection is pinned at connect to the character set latin1 and the
// sql_mode NO_ENGINE_SUBSTITUTION (zero dates and SELECT * with GROUP BY
// allowed, backslash escapes kept), so escaping and stored bytes never depend
// on the server's defaults. A connection that was lost is connected again
// before the next statement.
//
// A job that spans statements can tell whether that happened meanwhile: each
// server connection has a number of its own (generation()), new with every
// connect and never used twice in the process. A job reads it at its start and
// compares it at its end (or at each step). A transaction needs no such look:
// once its connection has gone, every further statement of it fails (kLostConnection)
// up to its end, COMMIT included; its ROLLBACK succeeds, since the server has
// rolled it back already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_stmt;

namespace zrsql {

// Return numbers of the record interface's SQL layer.
enum Return : int {
    kOk = 0,
    kIoWait = 1,
    kPause = 2,
    kRowBreak = 3,
    kMemory = 4,
    kErrno = 5,
    kInternalError = 6,
    kGetAddrInfo = 7,
    kNotReady = 8,
    kBadPacketNumber = 9,
    kBadHandshakePacket = 10,
    kBadPacket = 11,
    kProtocolNotSupported = 12,
    kUnexpectedData = 13,
    kNoScramble = 14,
    kAuthFailed = 15,
    kNullSize = 16,
    kErrorCode = 17,  // the server answered with an error
    kTooManyColumns = 18,
    kRowEnd = 19,
    kLostConnection = 20,
    kCouldNotConnect = 21,
    kNoActiveConnections = 22,
    kHandshakeFailed = 23,
    kTimeout = 24,
    kInvalidArgument = 25,
};

struct ConnectParams {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    // Wait time-out in milliseconds; the client library counts whole seconds.
    uint32_t timeout_ms = 2147483647u;
};

// A row: the column texts (null for SQL NULL), index 0 = first column.
using Row = char**;

// A result. A buffered one reads every row into memory when it is made and
// can go back to any row. A forward-only one reads its rows from the
// connection one at a time as they are asked for and cannot go back; when the
// connection is wanted for anything else while rows are still to come (another
// statement, a new connect), the rows not read yet are taken into memory first,
// so the reading goes on unchanged.
class Result {
public:
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // A forward-only result counts the rows read so far (all of them once it
    // has come to its end).
    uint64_t row_count() const { return forward_ ? cursor_ : (res_ ? offsets_.size() : rows_); }
    unsigned column_count() const;
    bool forward_only() const { return forward_; }
    // The return number of a forward-only result whose rows stopped coming
    // before their end (the connection failed); 0 otherwise. Its rows read
    // before the failure are still given, then none.
    int failure() const { return failure_; }
    // A forward-only result's digest of the rows it has given so far, in
    // their order (column texts, lengths and NULLs); RowDigest continues a
    // digest by one row, so that another result's first rows can be
    // compared with them.
    uint64_t digest() const { return digest_; }
    static constexpr uint64_t kDigestStart = 14695981039346656037ull;
    static uint64_t RowDigest(uint64_t digest, Row row, const unsigned long* lengths, unsigned columns);
    // The next row, or null after the last one. The row of a forward-only
    // result stays valid until the next call or the next statement on its
    // connection (its lengths stay valid either way).
    Row next_row();
    // Position of the cursor: the number of rows read since the start or the last seek.
    uint64_t current() const { return cursor_; }
    // Moves the cursor; a position beyond the rows leaves it where it is, and
    // so does any position but the current one in a forward-only result.
    void seek(uint64_t row);
    // Byte lengths of the columns of the row last returned (texts may hold NUL bytes).
    const unsigned long* lengths() const;

private:
    friend class Connection;
    explicit Result(st_mysql_res* res);
    // The rows of a prepared statement, as column texts like a text result's.
    Result(unsigned columns, std::vector<std::string> cells, std::vector<bool> nulls);
    Result(st_mysql_res* res, class Connection* owner);
    // The rows still on the connection into memory of the result's own (the
    // row last returned among them); the connection is free afterwards.
    void take_rest();
    void note_failure();
    Row next_taken_row();
    st_mysql_res* res_;
    std::vector<void*> offsets_;
    // The column count of a prepared statement's rows and of a forward-only
    // result; the rows read from a prepared statement (res_ is null then).
    unsigned columns_ = 0;
    uint64_t rows_ = 0;
    std::vector<std::string> cells_;
    std::vector<char*> texts_;
    std::vector<unsigned long> lengthsOf_;
    uint64_t cursor_ = 0;
    bool in_step_ = false;  // the library's own cursor stands at offsets_[cursor_]
    const unsigned long* lengths_ = nullptr;
    // Forward-only: the connection the rows still come from (none once they
    // are all read or taken in), and the rows taken in: their texts, each
    // column's start and length (kNull for SQL NULL), and the next to return.
    bool forward_ = false;
    bool ended_ = false;
    int failure_ = 0;
    class Connection* owner_ = nullptr;
    std::vector<char> taken_;
    std::vector<size_t> taken_start_;
    std::vector<unsigned long> taken_len_;
    size_t taken_next_ = 0;
    char** last_ = nullptr;       // the row last returned from the connection
    uint64_t digest_ = kDigestStart;
    std::vector<char*> row_;
    std::vector<unsigned long> row_len_;
};

// A value for a placeholder of a prepared statement: a text (bytes in the
// connection's character set) or an integer.
struct Param {
    bool text = false;
    std::string bytes;
    int64_t number = 0;
    static Param Text(std::string b) {
        Param p;
        p.text = true;
        p.bytes = std::move(b);
        return p;
    }
    static Param Number(int64_t n) {
        Param p;
        p.number = n;
        return p;
    }
};

// The outcome of one statement.
struct Outcome {
    int rc = kOk;                    // Return number
    std::unique_ptr<Result> result;  // rows of a statement that returns rows, when buffered
    uint64_t insert_id = 0;
    uint64_t affected_rows = 0;      // for an UPDATE: the rows it matched (found rows)
    std::string info;                // the server's information text ("Rows matched: ...")
    // A prepared statement of which nothing was run: it could not be
    // prepared, or the connection had gone before it was sent. The caller
    // may run the statement as text instead.
    bool not_run = false;
};

class Connection {
public:
    explicit Connection(ConnectParams params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects when not connected (or when the server closed the connection).
    int connect();
    bool connected() const { return mysql_ != nullptr; }
    // Runs one statement (connecting first when needed). With `buffer` the
    // rows of a statement that returns rows are read whole into the outcome.
    // With `checked` the caller's connect() found the server there just
    // before, and the first attempt does not look again. With `forward` (and
    // `buffer`) the rows come as a forward-only result instead.
    Outcome query(const std::string& statement, bool buffer = true, bool checked = false, bool forward = false);
    // Runs a statement with placeholders as a prepared statement, kept on
    // this connection for the next call with the same text (a connection
    // made again prepares it again), and reads its rows whole into the
    // outcome as column texts. A failure leaves nothing kept for the text.
    Outcome execute(const std::string& statement, const std::vector<Param>& params, bool checked = false);
    // Says goodbye to the server and closes the connection.
    void quit();

    // The number of the server connection this object stands on: a new one
    // with each connect, never used twice in the process; 0 before the first.
    // A job whose number at its end differs from the one at its start ran
    // over a connection that was made again.
    uint64_t generation() const { return generation_; }
    // Whether a transaction (START TRANSACTION or BEGIN) is open, and whether
    // its connection has gone since it began: its statements then fail up to
    // its COMMIT or ROLLBACK.
    bool in_transaction() const { return transaction_ != 0; }
    bool transaction_lost() const { return transaction_ != 0 && transaction_ != generation_; }

    // The error of the last failed step, as the library or the server gave it.
    const std::string& error() const { return error_; }
    unsigned error_code() const { return error_code_; }

    // MySQL escaping of `len` bytes (NUL bytes and bytes 0x80-0xFF included)
    // for use between single quotes, with the connection's character set.
    static std::string escape(const char* text, size_t len);

    const ConnectParams& params() const { return params_; }

private:
    friend class Result;
    void fail_from_handle();
    void fail_from_statement(st_mysql_stmt* stmt);
    void drop();
    void forget_statement(const std::string& statement);
    // Takes the rows of an open forward-only result into that result.
    void free_for_statement();
    bool peer_closed() const;
    int run_prepared(const std::string& statement, const std::vector<Param>& params, Outcome& out);
    // For a statement about to run: false (the outcome set) when it belongs
    // to a transaction whose connection has gone.
    bool transaction_allows(const std::string& statement, Outcome& out);
    void transaction_ran(const std::string& statement);

    ConnectParams params_;
    st_mysql* mysql_ = nullptr;
    // Prepared statements of this connection by their text; closed with it.
    std::map<std::string, st_mysql_stmt*> statements_;
    Result* stream_ = nullptr;  // a forward-only result whose rows are still coming
    uint64_t generation_ = 0;
    // The connection number an open transaction began on (0: none open).
    uint64_t transaction_ = 0;
    std::string error_;
    unsigned error_code_ = 0;
};

// The return number for a client-library or server error number.
int return_for_error(unsigned mysql_errno);

// Whether a server error number refuses the statement itself (its text, or
// a table or column it names), as against a server that could not carry out
// a sound statement (a lock wait that ran out, a statement killed, a damaged
// table, no room).
bool refuses_statement(unsigned mysql_errno);
// Whether a server error number says that a table the statement names does not exist.
bool names_missing_table(unsigned mysql_errno);

}  // namespace zrsql
