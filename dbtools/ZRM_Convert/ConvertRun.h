// The migration run of ZRM_Convert: the old record files, read through the
// legacy record server (server mode 1), copied table by table into MySQL in
// the order of DB_Migration.txt, with the status and log files, pause and
// cancel, and the suite's server mode held at 1 only for the time of the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DbToolLink.h"

namespace zrmconvert {

// What a table writer reports.
enum TableStatus : int {
    kCopied = 0,
    kNotOpened = 1,
    kEmpty = 2,
    kQueryFailed = 3,
    kNoSuchFile = 4,
    kOldReadFailed = 112,
};

// The suite's server mode (TESK.INI [Systeminfo] ZRServerMode) switched to 1
// for the run. The value found is kept in ZRM_Convert.mode beside the program
// until it is written back, so that a run that died leaves it to be restored
// at the next start.
class ServerModeHold {
public:
    // Restores a value left by a run that did not end; true when there was one.
    static bool RecoverAfterCrash();
    // Saves the mode and writes 1.
    ServerModeHold();
    // Writes the saved value back (once).
    void Restore();
    ~ServerModeHold() { Restore(); }
    const std::string& saved() const { return m_saved; }

private:
    std::string m_saved;
    std::atomic<bool> m_restored{false};
};

class ConvertRun;

// The values of one statement's row, built from an old record.
class Row {
public:
    Row(const uint8_t* rec, size_t len) : m_rec(rec), m_len(len) {}
    Row& Num(long long v);
    Row& Unsigned(unsigned long long v);
    Row& I16(size_t off);
    Row& U16(size_t off);
    Row& I32(size_t off);
    Row& I64(size_t off);
    Row& Float(size_t off);
    Row& U32(size_t off);
    Row& Byte(size_t off);
    Row& Bytes(size_t off, size_t n);  // each byte a number
    Row& Bits(size_t off, size_t wordBytes, unsigned lo, unsigned hi);
    Row& Text(size_t off, size_t width, bool quoteToBackquote = false);
    // A text in which every `from` is written as `to`.
    Row& TextSwap(size_t off, size_t width, char from, char to);
    Row& WideText(size_t off, size_t chars, bool quoteToBackquote = false);
    Row& Literal(const std::string& v);
    Row& Blank() { return Literal("' '"); }
    Row& Block(size_t off, size_t n);
    Row& BlockOf(const std::string& bytes);
    Row& DateTime(size_t off);
    // The next value is a secret: the log shows it masked.
    Row& Secret();

    // Values joined by ",".
    std::string Values() const;
    std::string MaskedValues() const;
    size_t count() const { return m_values.size(); }
    // A date-time piece or field that is not digits, or a field beyond the record.
    bool corrupt() const { return !m_fault.empty(); }
    const std::string& fault() const { return m_fault; }
    const uint8_t* rec() const { return m_rec; }

private:
    Row& Add(std::string v);
    bool Has(size_t off, size_t n);
    const uint8_t* m_rec;
    size_t m_len;
    std::vector<std::string> m_values;
    std::vector<bool> m_secret;
    bool m_nextSecret = false;
    std::string m_fault;
};

// One statement a writer sends for a record.
struct Statement {
    std::string table;
    std::string head;  // "INSERT IGNORE INTO t VALUES (" or "INSERT INTO t VALUES ("
    Row row;
    std::string label;
    std::string tuples = {};  // set: "(..),(..)" of several rows, sent in place of `row`
};

// The statements of one old record.
// `recordNo` counts the records of the old table from 1.
using RowsOf = std::function<void(const uint8_t* rec, size_t len, const std::string& entry, long recordNo,
                                  std::vector<Statement>& out)>;

// A writer of the table of writers.
struct Writer {
    std::vector<std::string> entries;       // list entries, compared ignoring case
    std::string recordType;                 // empty: the entry itself
    size_t recordLen = 0;
    std::vector<std::string> create;        // run before the tables are emptied (CREATE TABLE IF NOT EXISTS)
    std::vector<std::string> emptyFirst;    // "" stands for the entry
    RowsOf rows;                             // null: handled by `special`
    std::function<int(ConvertRun&, const std::string&)> special;
    std::string before;                      // sent once before the first record
    std::string after;                       // sent when the table is done (not after a cancel)
    std::string afterEach;                   // sent after each record's statements
};

// Adds the statements of one record: emit(table, label) gives the row to fill.
class Emit {
public:
    Emit(const uint8_t* rec, size_t len, std::vector<Statement>& out) : m_rec(rec), m_len(len), m_out(out) {}
    Row& operator()(const std::string& table, const std::string& label, bool ignore = true);
    // Several rows of `table` in one statement: `tuples` is "(..),(..)".
    void Tuples(const std::string& table, const std::string& label, std::string tuples, bool ignore = false);
    const uint8_t* rec() const { return m_rec; }

private:
    const uint8_t* m_rec;
    size_t m_len;
    std::vector<Statement>& m_out;
};
using EmitRows = std::function<void(Emit& emit, const std::string& entry, long recordNo)>;
// A writer of the common rule: the old record type (empty: the entry), its
// length, the tables it empties first ("" for the entry) and its rows.
Writer Multi(std::vector<std::string> entries, std::string type, size_t len, std::vector<std::string> empty,
             EmitRows rows);
// The configuration, routing, list and description writers.
void AddTableWriters(std::vector<Writer>& writers);

const std::vector<Writer>& Writers();
// The log-table writers, added to the table of writers.
void AddLogWriters(std::vector<Writer>& writers);
// The controller-object writer is in the core library's migration.
bool ControllerObjectsRunning();
const Writer* FindWriter(const std::string& entry);
// An entry of the language texts, which the text importer loads.
bool IsLanguageTable(const std::string& entry);

class ConvertRun {
public:
    // The progress and status reports of the run (to the dialog).
    struct Observer {
        std::function<void(const std::string&)> status;
        std::function<void()> step;
        std::function<void(size_t index, const std::string& line)> result;
        std::function<void()> done;  // the worker's run has ended
    };

    explicit ConvertRun(Observer observer = {});
    ~ConvertRun();

    // The run on the calling thread: 0 at its end, or the number of the fatal
    // text (5, 104, 105, 106, 108, 109, 110, 131); -1 when it was cancelled.
    int Run();
    // The run on the worker thread.
    void Start();
    void Join();
    bool running() const { return m_running.load(); }

    // The Cancel button: the worker stops at its next check until Answer.
    void RequestPause();
    // The answer to "Do you want to cancel migration?".
    void Answer(bool cancel);
    bool cancelled() const { return m_cancelConfirmed.load(); }

    int fatalText() const { return m_fatal; }
    static std::string Text(int number);

    // ---- services of the writers ----
    dbtool::Link& link() { return *m_link; }
    bool recordServerReady() const { return m_recordServerReady.load(); }
    // Honours a requested pause; false when the run was cancelled meanwhile.
    bool WaitWhilePaused();
    void Step();
    void LogErrorLine(const std::string& text);
    void LogQueryError(const std::string& label, const std::string& statement, const dbtool::Answer& a);
    void LogRowCount(const std::string& table, long oldCount, long newCount);
    void AddFailedZrlogTable(unsigned network);
    void DeleteTableRows(const std::string& table);
    // True when the statement was taken; otherwise it is logged under the label.
    bool Send(const std::string& sql, const std::string& label, const std::string& shown);
    int RunWriter(const Writer& w, const std::string& entry);
    // The tables a writer replaces, filled beside them under work names.
    class WorkTables {
    public:
        explicit WorkTables(ConvertRun& run) : m_run(run) {}
        WorkTables(ConvertRun& run, const Writer& w, const std::string& entry);
        ~WorkTables() { Drop(); }
        // Makes the empty work tables; false (nothing made) when one fails.
        bool Make();
        // How a work table starts: empty in the layout of its table, holding
        // the rows its table holds now, or empty in the layout of another
        // table for a table the run makes.
        enum Start { kEmpty, kCopy, kNew };
        // One more work table; false (and nothing of it made) when it fails.
        bool Add(const std::string& table, Start start, const std::string& like = {});
        bool Has(const std::string& table) const;
        // The work table of a table, or the table itself when it has none.
        std::string WorkOf(const std::string& table) const;
        // The work table of one table goes; that table stays as it is.
        void DropOne(const std::string& table);
        // The tables that have work tables, in the order they were added.
        std::vector<std::string> Tables() const;
        // The statement with a replaced table's name turned to its work table.
        std::string Retarget(const std::string& table, const std::string& sql) const;
        // The same for every word of a statement that names a replaced table.
        std::string RetargetWords(const std::string& sql) const;
        // The work tables take the places of the tables in one rename.
        bool SwapIn();
        // The work tables go; the tables stay as they are.
        void Drop();

    private:
        struct Work {
            std::string table, work, like;
            Start start;
        };
        ConvertRun& m_run;
        std::vector<Work> m_tables;
    };
    // The statement's head. A table that has more columns than the row has
    // values (columns a later schema added at its end) gets the row in its
    // first columns, named.
    std::string HeadFor(const Statement& s);
    int Dispatch(const std::string& entry);
    static std::string ResultLine(const std::string& name, int status, const std::string& failedList);

private:
    int InitRun();
    void EndRun();

    Observer m_obs;
    std::unique_ptr<dbtool::Link> m_link;
    std::atomic<bool> m_recordServerReady{false};
    std::atomic<bool> m_pauseRequested{false};
    std::atomic<bool> m_cancelConfirmed{false};
    std::atomic<bool> m_running{false};
    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_waitingAnswer = false;
    bool m_logEnabled = true;
    int m_fatal = 0;
    std::thread m_worker;
    std::vector<std::string> m_fileNames;
    std::map<std::string, std::vector<std::string>> m_columns;
};

}  // namespace zrmconvert
