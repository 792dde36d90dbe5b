// The common rule of the table writers and the table of writers.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ConvertRun.h"
#include "ObjectMigration.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "zrplatform/profile.h"

namespace zrmconvert {

namespace {
// Passed with every call to the old record server here, including the connection that
// ControllerObjects sets up again.
constexpr short kLegacyMode = 1;
// RunWriter asks for the first record with 12 and for each further one with 6.
constexpr short kOpFirst = 12, kOpNext = 6;

uint32_t Le(const uint8_t* p, size_t n) {
    uint32_t v = 0;
    // Starts at the last byte and shifts it up, so 0x34 0x12 gives 0x12 and then 0x1234. The
    // result holds 32 bits, so `n` may be at most 4.
    for (size_t i = n; i-- > 0;) v = v << 8 | p[i];
    return v;
}
}  // namespace

// ---- values ----

bool Row::Has(size_t off, size_t n) {
    // A field beyond the end does not stop the row: the caller puts a zero or an empty text in its
    // place, and RunWriter then drops the whole record because of the fault.
    if (off + n <= m_len) return true;
    // The first fault is kept, since it is the one nearest to the cause; later ones do not
    // overwrite it.
    if (m_fault.empty()) m_fault = "field at " + std::to_string(off) + " lies beyond the record";
    return false;
}

Row& Row::Add(std::string v) {
    // Both lists grow together, so m_secret[i] belongs to m_values[i]. All values must come in
    // through here, or MaskedValues would hide the wrong one.
    m_values.push_back(std::move(v));
    m_secret.push_back(m_nextSecret);
    m_nextSecret = false;
    return *this;
}

Row& Row::Secret() {
    // Marks the one value added next; Add clears the mark again. It therefore has to stand
    // directly before the value, as in Secret().Text(30, 7).
    m_nextSecret = true;
    return *this;
}

Row& Row::Num(long long v) { return Add(std::to_string(v)); }
Row& Row::Unsigned(unsigned long long v) { return Add(std::to_string(v)); }
// The cast makes 0xFFFF come out as -1, where U16 gives 65535. A field outside the record still
// adds a 0, so the values after it keep their columns.
Row& Row::I16(size_t off) { return Has(off, 2) ? Num(static_cast<int16_t>(Le(m_rec + off, 2))) : Num(0); }
Row& Row::U16(size_t off) { return Has(off, 2) ? Unsigned(Le(m_rec + off, 2)) : Num(0); }
Row& Row::I32(size_t off) { return Has(off, 4) ? Num(static_cast<int32_t>(Le(m_rec + off, 4))) : Num(0); }
Row& Row::U32(size_t off) { return Has(off, 4) ? Unsigned(Le(m_rec + off, 4)) : Num(0); }
Row& Row::I64(size_t off) {
    if (!Has(off, 8)) return Num(0);
    int64_t v;
    // Copied rather than read through a pointer because fields may start at odd offsets, such as
    // 15. The bytes are taken in the machine's own order.
    std::memcpy(&v, m_rec + off, 8);
    return Num(v);
}
Row& Row::Float(size_t off) {
    if (!Has(off, 4)) return Num(0);
    float f;
    std::memcpy(&f, m_rec + off, 4);
    // A comparison of a value with itself fails for "not a number" alone. SQL has no literal for
    // it, so -1 is stored.
    if (f != f) return Literal("-1.000000");  // not a number
    // The largest float has 39 digits before the point; with the sign, the point and six decimals
    // it stays within 64 characters.
    char b[64];
    std::snprintf(b, sizeof b, "%f", static_cast<double>(f));
    return Literal(b);
}
Row& Row::Byte(size_t off) { return Has(off, 1) ? Unsigned(m_rec[off]) : Num(0); }
Row& Row::Bytes(size_t off, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(off + i);
    return *this;
}
Row& Row::Bits(size_t off, size_t wordBytes, unsigned lo, unsigned hi) {
    if (!Has(off, wordBytes)) return Num(0);
    const uint32_t w = Le(m_rec + off, wordBytes);
    // A shift of a 32-bit number by 32 is undefined, so the full word gets its mask directly. For
    // bits 4 to 15 the mask is 0xFFF, and a word of 0x1234 gives 0x123.
    const uint32_t mask = hi - lo >= 31 ? 0xFFFFFFFFu : ((1u << (hi - lo + 1)) - 1);
    return Unsigned((w >> lo) & mask);
}
Row& Row::Text(size_t off, size_t width, bool quoteToBackquote) {
    // Zero for both characters means that nothing is swapped.
    return quoteToBackquote ? TextSwap(off, width, '\'', '`') : TextSwap(off, width, 0, 0);
}
Row& Row::TextSwap(size_t off, size_t width, char from, char to) {
    // Only the first byte must lie inside the record. A text that would run past the end is cut
    // there and is not a fault, unlike a number or a block.
    if (!Has(off, 1)) return Literal("''");
    width = std::min(width, m_len - off);
    // Ends at the first NUL or at the full width, so a text that fills its field needs no
    // terminator.
    std::string t(reinterpret_cast<const char*>(m_rec + off), strnlen(reinterpret_cast<const char*>(m_rec + off), width));
    if (from)
        for (char& c : t)
            if (c == from) c = to;
    return Add(dbtool::Quote(t));
}
Row& Row::WideText(size_t off, size_t chars, bool quoteToBackquote) {
    std::string t;
    // Reads 16-bit characters up to a zero or `chars` of them. Running off the record before that
    // ends the text and also marks the row as faulty.
    for (size_t i = 0; i < chars && Has(off + 2 * i, 2); ++i) {
        const uint32_t c = Le(m_rec + off + 2 * i, 2);
        if (c == 0) break;
        // A code below 256 becomes the single byte of the same value, so 0x00E6 gives 0xE6;
        // anything higher, such as 0x0416, becomes a question mark.
        t += c < 256 ? static_cast<char>(c) : '?';
    }
    if (quoteToBackquote)
        for (char& c : t)
            if (c == '\'') c = '`';
    return Add(dbtool::Quote(t));
}
// The text goes into the statement as it is, without quoting, so callers must pass finished SQL
// such as '' with its quotes.
Row& Row::Literal(const std::string& v) { return Add(v); }
Row& Row::Block(size_t off, size_t n) {
    if (!Has(off, n)) return Literal("''");
    // The length is given, so NUL bytes inside the block are kept, while Text would stop at the
    // first one.
    return BlockOf(std::string(reinterpret_cast<const char*>(m_rec + off), n));
}
Row& Row::BlockOf(const std::string& bytes) { return Add(dbtool::Quote(bytes)); }

// The date-time text of the suite: six NUL-terminated digit pieces. An empty
// piece or one longer than its width is zero; a piece of anything but digits
// makes the record corrupt.
Row& Row::DateTime(size_t off) {
    if (!Has(off, 20)) return Literal("'0000-00-00 00-00-00'");
    // Each piece has room for its digits and a NUL; the last one starts at 17 and takes 3, which
    // makes the 20 bytes checked above. Pieces 1999, 12, 31, 23, 59 and 00 give '1999-12-31
    // 23-59-00'.
    static const size_t at[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2}, room[6] = {5, 3, 3, 3, 3, 3};
    std::string out = "'";
    for (int i = 0; i < 6; ++i) {
        const char* p = reinterpret_cast<const char*>(m_rec + off + at[i]);
        std::string piece(p, strnlen(p, room[i]));
        for (char c : piece)
            if (!std::isdigit(static_cast<unsigned char>(c)) && m_fault.empty())
                m_fault = "date-time at " + std::to_string(off) + " holds '" + dbtool::Escape(piece) + "'";
        // A piece without its NUL fills its room, is one longer than its width and so becomes
        // zeros. A shorter one stays as it is: "3" is not made "03". After any fault in the row,
        // all pieces are zeros.
        if (piece.empty() || piece.size() > width[i] || !m_fault.empty()) piece = std::string(width[i], '0');
        out += piece;
        out += i == 2 ? " " : i == 5 ? "" : "-";
    }
    return Add(out + "'");
}

std::string Row::Values() const {
    std::string s;
    for (size_t i = 0; i < m_values.size(); ++i) s += (i ? "," : "") + m_values[i];
    return s;
}

std::string Row::MaskedValues() const {
    std::string s;
    // The same list as Values with the marked values replaced. RunWriter hands it to Send beside
    // the real statement.
    for (size_t i = 0; i < m_values.size(); ++i) s += (i ? "," : "") + (m_secret[i] ? std::string("'*****'") : m_values[i]);
    return s;
}

// ---- the common rule ----

namespace {

// The statement with its target table (named right after "INTO ") replaced.
std::string IntoTable(const std::string& sql, const std::string& table, const std::string& to) {
    // The 6 used below is the length of " INTO ". With table T, "INSERT INTO T VALUES (" becomes
    // "INSERT INTO T_mig_new VALUES (", and a statement that names another table there comes back
    // unchanged.
    const size_t at = sql.find(" INTO ");
    if (at == std::string::npos || sql.size() < at + 6 + table.size() ||
        strncasecmp(sql.c_str() + at + 6, table.c_str(), table.size()) != 0)
        return sql;
    return sql.substr(0, at + 6) + to + sql.substr(at + 6 + table.size());
}

}  // namespace

// The tables a writer replaces are filled as work tables beside them and
// take their places in one rename once the old file has been read to its
// end, so that every target, whatever its engine, holds either its rows of
// before the run or all the new ones, also after a read error or a cancel.
ConvertRun::WorkTables::WorkTables(ConvertRun& run, const Writer& w, const std::string& entry) : m_run(run) {
    // At this point the tables are only noted. An empty name stands for the entry, and a name
    // listed twice, in whatever case, is taken once. Make creates them.
    for (const std::string& t : w.emptyFirst) {
        const std::string name = t.empty() ? entry : t;
        bool seen = false;
        for (const Work& p : m_tables) seen = seen || strcasecmp(p.table.c_str(), name.c_str()) == 0;
        if (!seen) m_tables.push_back({name, name + "_mig_new", name, kEmpty});
    }
}

bool ConvertRun::WorkTables::Make() {
    std::vector<Work> wanted;
    // The list is emptied first and Add puts back each table that was really made. After a failure
    // it therefore names just the work tables that Drop has to remove.
    wanted.swap(m_tables);
    for (const Work& w : wanted) {
        if (!Add(w.table, w.start, w.like)) {
            Drop();
            return false;
        }
    }
    return true;
}

bool ConvertRun::WorkTables::Add(const std::string& table, Start start, const std::string& like) {
    // A new table has no layout of its own yet and borrows that of `like`; the other kinds are
    // made like the table they will replace.
    const std::string from = start == kNew ? like : table;
    // The names are joined into SQL without quotes, so anything but a plain name is refused here.
    if (!dbtool::PlainName(table) || !dbtool::PlainName(from)) {
        m_run.LogErrorLine("No table can be named " + table);
        return false;
    }
    const std::string work = table + "_mig_new";
    // Left by a run that died: its work tables and a table it replaced.
    m_run.link().Run("DROP TABLE IF EXISTS " + work + ", " + table + "_mig_old");
    dbtool::Answer a = m_run.link().Run("CREATE TABLE " + work + " LIKE " + from);
    // A copy starts with the present rows, where an empty start leaves them behind. If the copying
    // fails, the work table is dropped on the spot, because it is not in m_tables yet and Drop
    // would miss it.
    if (a.ok() && start == kCopy) {
        a = m_run.link().Run("INSERT INTO " + work + " SELECT * FROM " + table);
        if (!a.ok()) m_run.link().Run("DROP TABLE IF EXISTS " + work);
    }
    if (!a.ok()) {
        m_run.LogErrorLine(Text(111) + table + " (" + a.error + ")");
        return false;
    }
    m_tables.push_back({table, work, from, start});
    return true;
}

bool ConvertRun::WorkTables::Has(const std::string& table) const {
    for (const Work& w : m_tables)
        if (strcasecmp(w.table.c_str(), table.c_str()) == 0) return true;
    return false;
}

std::string ConvertRun::WorkTables::WorkOf(const std::string& table) const {
    for (const Work& w : m_tables)
        if (strcasecmp(w.table.c_str(), table.c_str()) == 0) return w.work;
    // A table without a work table is its own target, so callers need not ask Has first.
    return table;
}

void ConvertRun::WorkTables::DropOne(const std::string& table) {
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
        if (strcasecmp(it->table.c_str(), table.c_str()) != 0) continue;
        m_run.link().Run("DROP TABLE IF EXISTS " + it->work);
        m_tables.erase(it);
        // Returns at once, since erasing has made the iterator invalid.
        return;
    }
}

std::vector<std::string> ConvertRun::WorkTables::Tables() const {
    std::vector<std::string> out;
    for (const Work& w : m_tables) out.push_back(w.table);
    return out;
}

std::string ConvertRun::WorkTables::Retarget(const std::string& table, const std::string& sql) const {
    // The statement is built for the real table and changed just before it is sent, so the writers
    // need not know about work tables.
    for (const Work& w : m_tables)
        if (strcasecmp(w.table.c_str(), table.c_str()) == 0) return IntoTable(sql, table, w.work);
    return sql;
}

std::string ConvertRun::WorkTables::RetargetWords(const std::string& sql) const {
    std::string out, word;
    auto flush = [&] {
        // Whole words between spaces are compared: "delete from zr2logcl where uVirAddr=0" gets
        // zr2logcl_mig_new, while a name next to a bracket, comma or quote would not be found.
        for (const Work& w : m_tables)
            if (strcasecmp(w.table.c_str(), word.c_str()) == 0) word = w.work;
        out += word;
        word.clear();
    };
    for (char c : sql) {
        if (c == ' ') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // The last word has no space after it and is still waiting here.
    flush();
    return out;
}

bool ConvertRun::WorkTables::SwapIn() {
    if (m_tables.empty()) return true;
    // A table the run makes has no old one to put aside.
    std::string rename = "RENAME TABLE ", drop;
    for (size_t i = 0; i < m_tables.size(); ++i) {
        const Work& w = m_tables[i];
        if (i) rename += ", ";
        if (w.start != kNew) {
            // The old table must move away before the new one takes its name, and MySQL works
            // through the list from left to right. For T the text is "T TO T_mig_old, T_mig_new TO
            // T".
            rename += w.table + " TO " + w.table + "_mig_old, ";
            drop += (drop.empty() ? "DROP TABLE IF EXISTS " : ", ") + w.table + "_mig_old";
        }
        rename += w.work + " TO " + w.table;
    }
    // All tables go in a single statement, which MySQL carries out as a whole or not at all, so a
    // main table cannot end up beside the side table of another run.
    const dbtool::Answer a = m_run.link().Run(rename);
    if (!a.ok()) {
        m_run.LogErrorLine("The new rows could not take the place of the old ones (" + a.error + ")");
        Drop();
        return false;
    }
    // The old rows are removed only after the rename has succeeded; until then they are what
    // readers of the table see.
    if (!drop.empty()) m_run.link().Run(drop);
    // The work names are gone after the rename, so nothing is left for a later Drop.
    m_tables.clear();
    return true;
}

void ConvertRun::WorkTables::Drop() {
    for (const Work& w : m_tables) m_run.link().Run("DROP TABLE IF EXISTS " + w.work);
    m_tables.clear();
}

int ConvertRun::RunWriter(const Writer& w, const std::string& entry) {
    // A table the suite itself does not make gets its layout here; a
    // failure shows in the log with the first row that cannot be written.
    for (const std::string& sql : w.create)
        if (!link().Run(sql).ok()) LogErrorLine("Could not create a table: " + sql);
    // Such an entry does all its own work; nothing below, neither the work tables nor the record
    // reading, applies to it.
    if (w.special) return w.special(*this, entry);
    // Old record types are named in capitals.
    std::string file = w.recordType.empty() ? entry : w.recordType;
    for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The file is opened by its whole name, but reading and closing use the first eight
    // characters: ARUTEDEFDAT is read as ARUTEDEF.
    const std::string type = file.substr(0, 8);
    if (!recordServerReady() || zr32::RegOpen(file.c_str(), -2, 0, kLegacyMode) != 0) {
        zr32::RegClose(type.c_str(), 0, kLegacyMode);
        return kNotOpened;
    }
    std::vector<uint8_t> rec(w.recordLen, 0);
    const short len = static_cast<short>(w.recordLen);
    // The first record is read before any work table is made, so a file that cannot be read costs
    // the database nothing.
    short st = zr32::RegRelGet(type.c_str(), 0, rec.data(), len, kOpFirst, 0, 0, kLegacyMode);
    // Only a first read that found a record, or a file that is truly empty
    // (status 9), replaces the tables; any other status is a failed read and
    // leaves them as they are.
    if (st != 0 && st != 9) {
        LogErrorLine("Reading " + entry + " failed at its first record with record status " + std::to_string(st) +
                     "; the tables are left as they were");
        zr32::RegClose(type.c_str(), 0, kLegacyMode);
        return kQueryFailed;
    }
    WorkTables work(*this, w, entry);
    if (!work.Make()) {
        zr32::RegClose(type.c_str(), 0, kLegacyMode);
        return kQueryFailed;
    }
    // Where the writer keeps no transactions of its own, the filling is one
    // transaction (it spares the server a commit per row).
    const bool ownTransaction = w.before.empty() && w.afterEach.empty() && w.after.empty();
    // Comes after Make because MySQL commits an open transaction at every CREATE TABLE or DROP
    // TABLE.
    if (ownTransaction) link().Run("START TRANSACTION");
    if (!w.before.empty()) link().Run(w.before);
    bool failed = false, cancelled = false;
    long n = 0;
    while (st == 0 && recordServerReady()) {
        // Counts the records read, corrupt ones included, from 1. The writers get it as the
        // record's number, and a count of 0 after the loop means an empty file.
        ++n;
        std::vector<Statement> out;
        // The writer only builds statements. Nothing is sent until the whole record has been
        // checked below.
        w.rows(rec.data(), rec.size(), entry, n, out);
        const Statement* bad = nullptr;
        for (const Statement& s : out)
            if (s.row.corrupt()) bad = &s;
        if (bad) {
            // Nothing of a record that cannot be read right is written.
            LogErrorLine("Record " + std::to_string(n) + " of " + entry + " not migrated: " + bad->row.fault());
            // The run goes on with the next record. The tables still change places at the end, but
            // the entry is reported as kQueryFailed.
            failed = true;
        } else {
            // The rows of a record after its first failed one are not sent.
            for (const Statement& s : out) {
                // Statements with ready-made tuples keep their head; for a single row HeadFor may
                // add a list of columns. That lookup uses the real table's name, and Retarget puts
                // in the work table afterwards.
                const std::string head = work.Retarget(s.table, s.tuples.empty() ? HeadFor(s) : s.head);
                const bool sent = s.tuples.empty()
                                      ? Send(head + s.row.Values() + ")", s.label, head + s.row.MaskedValues() + ")")
                                      : Send(head.substr(0, head.size() - 1) + s.tuples, s.label,
                                             head.substr(0, head.size() - 1) + s.tuples);
                if (!sent) {
                    failed = true;
                    break;
                }
            }
            if (!w.afterEach.empty()) link().Run(w.afterEach);
        }
        // Without this, bytes of the record before could remain behind a shorter one and be
        // written as part of it.
        std::fill(rec.begin(), rec.end(), 0);
        st = zr32::RegRelGet(type.c_str(), 0, rec.data(), len, kOpNext, 0, 0, kLegacyMode);
        // A false result means the run was cancelled while it waited or before. The record just
        // read is then not written.
        if (!WaitWhilePaused()) {
            cancelled = true;
            break;
        }
        Step();
    }
    // An old file that could not be read to its end (status 9), or a
    // cancelled run, leaves the tables as they were.
    const bool readFailed = !cancelled && st != 9;
    if (readFailed) LogErrorLine("Reading " + entry + " ended with record status " + std::to_string(st));
    if (ownTransaction) link().Run(readFailed || cancelled ? "ROLLBACK" : "COMMIT");
    bool swapped = false;
    if (readFailed || cancelled) {
        work.Drop();
        LogErrorLine("The tables of " + entry + " are left as they were");
    } else {
        // Runs while the rows are still in the work tables, so what it deletes never shows in the
        // real ones.
        if (!w.after.empty()) link().Run(work.RetargetWords(w.after));
        swapped = work.SwapIn();
    }
    zr32::RegClose(type.c_str(), 0, kLegacyMode);
    // An empty old file has by now replaced the tables with empty ones; the separate result tells
    // this from a copy with rows.
    if (!failed && swapped && n == 0) return kEmpty;
    return failed || !swapped ? kQueryFailed : kCopied;
}

std::string ConvertRun::HeadFor(const Statement& s) {
    // The column names are asked for once per table and run. A failed query leaves an empty list
    // in the cache, and the head is then used as it stands.
    auto it = m_columns.find(s.table);
    if (it == m_columns.end()) {
        std::vector<std::string> names;
        dbtool::Answer a = link().Run(
            "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
            dbtool::Quote(s.table) + " ORDER BY ORDINAL_POSITION");
        if (a.kind == dbtool::Answer::kRows)
            for (size_t i = 0; i < a.rows.size(); ++i) names.push_back(a.Text(i));
        it = m_columns.emplace(s.table, std::move(names)).first;
    }
    const std::vector<std::string>& names = it->second;
    // A list is needed only when the table has more columns than the row has values. With columns
    // a, b, c, d and three values the head becomes "INSERT INTO t (`a`,`b`,`c`) VALUES (", and d
    // gets its default.
    if (names.size() <= s.row.count()) return s.head;
    std::string list;
    for (size_t i = 0; i < s.row.count(); ++i) list += (i ? ",`" : "`") + names[i] + "`";
    const size_t at = s.head.rfind(" VALUES (");
    return s.head.substr(0, at) + " (" + list + ")" + s.head.substr(at);
}

// ---- the writers ----

void Emit::Tuples(const std::string& table, const std::string& label, std::string tuples, bool ignore) {
    // The Row is added without values to complete the statement. RunWriter recognises this form by
    // its non-empty `tuples`.
    m_out.push_back(Statement{table, (ignore ? "INSERT IGNORE INTO " : "INSERT INTO ") + table + " VALUES (",
                              Row(m_rec, m_len), label, std::move(tuples)});
}

Row& Emit::operator()(const std::string& table, const std::string& label, bool ignore) {
    m_out.push_back(Statement{table, (ignore ? "INSERT IGNORE INTO " : "INSERT INTO ") + table + " VALUES (",
                              Row(m_rec, m_len), label});
    // The reference holds until the next row is emitted, since adding to the list may move the
    // rows already in it.
    return m_out.back().row;
}

Writer Multi(std::vector<std::string> entries, std::string type, size_t len, std::vector<std::string> empty,
             EmitRows rows) {
    Writer w;
    w.entries = std::move(entries);
    w.recordType = std::move(type);
    w.recordLen = len;
    w.emptyFirst = std::move(empty);
    // Each record gets its own Emit, which puts all its rows in `out`. `rows` is captured by value
    // because the writer outlives this call.
    w.rows = [rows](const uint8_t* rec, size_t n, const std::string& entry, long no, std::vector<Statement>& out) {
        Emit emit(rec, n, out);
        rows(emit, entry, no);
    };
    return w;
}

namespace {

std::string Ignore(const std::string& t) { return "INSERT IGNORE INTO " + t + " VALUES ("; }
std::string Plain(const std::string& t) { return "INSERT INTO " + t + " VALUES ("; }

// A writer of one row per record into `table` ("" = the entry).
Writer One(std::vector<std::string> entries, std::string type, size_t len, std::string table, bool ignore,
           std::vector<std::string> empty, std::string label, std::function<void(Row&)> values) {
    Writer w;
    w.entries = std::move(entries);
    w.recordType = std::move(type);
    w.recordLen = len;
    w.emptyFirst = std::move(empty);
    w.rows = [table, ignore, label, values](const uint8_t* rec, size_t n, const std::string& entry, long,
                                            std::vector<Statement>& out) {
        const std::string t = table.empty() ? entry : table;
        Statement s{t, ignore ? Ignore(t) : Plain(t), Row(rec, n), label.empty() ? entry : label};
        values(s.row);
        out.push_back(std::move(s));
    };
    return w;
}

// A user record with its 90 rights rows (BRUGER and the signed-on user).
Writer Users(const std::string& entry, const std::string& type, const std::string& table, const std::string& side,
             const std::string& sideLabel, size_t rightsAt, std::function<void(Row&)> main) {
    Writer w;
    w.entries = {entry};
    w.recordType = type;
    w.recordLen = 256;
    w.emptyFirst = {side, table};
    // Everything is captured by value, as the function is called long after these parameters are
    // gone.
    w.rows = [=](const uint8_t* rec, size_t n, const std::string&, long, std::vector<Statement>& out) {
        Statement s{table, Ignore(table), Row(rec, n), type};
        main(s.row);
        out.push_back(std::move(s));
        // The rows share the text at 21 as their key and are numbered 0 to 89. For BRUGER the
        // rights take 37 to 216 and for ZRTBRUG 50 to 229, so the next field of each starts right
        // behind them.
        for (int i = 0; i < 90; ++i) {
            Statement r{side, Ignore(side), Row(rec, n), sideLabel};
            r.row.Text(21, 9).Num(i).I16(rightsAt + 2 * static_cast<size_t>(i));
            out.push_back(std::move(r));
        }
    };
    return w;
}

std::atomic<bool> g_objectsRunning{false};

int ControllerObjects(ConvertRun& run, const std::string&) {
    char dir[261] = {};
    GetPrivateProfileString("Install", "DATADir", "", dir, sizeof dir, TeskIniFile());
    std::string path = std::string(dir) + "/ZRCOBJ.DAT";
    // The last point at which a cancel has an effect before the migration, as the library call
    // below is not interrupted.
    if (run.cancelled()) return -1;
    // Must be set before the thread starts, or the thread could find it false and end at once.
    g_objectsRunning = true;
    // The bar keeps moving while the core library migrates.
    std::thread pump([&run] {
        while (g_objectsRunning.load()) {
            run.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const int st = MigrateZRCObjectBtrieveDataToMySQL(path.c_str());
    // Cleared before the join, because the thread leaves its loop on this flag alone and the join
    // would otherwise wait without end.
    g_objectsRunning = false;
    pump.join();
    // The migration lets its own connection to the old record server go,
    // which is the run's too: the tables after this one need it again.
    if (ZRServerInitCEx(kLegacyMode) != 0) run.LogErrorLine(ConvertRun::Text(105));
    run.WaitWhilePaused();
    // A migration result that is none of the three named ones comes out as -1, the same value as a
    // cancel before the start.
    return st == kMigrationDone ? kCopied : st == kMigrationNoFile ? kNotOpened : st == kMigrationRefused ? kQueryFailed : -1;
}

std::vector<Writer> Build() {
    std::vector<Writer> w;
    w.push_back(One({"delaylist"}, "DELAYLST", 5, "delaylist", true, {"delaylist"}, "DELAYLST",
                    [](Row& r) { r.Text(0, 4).Byte(4); }));
    w.push_back(One({"eventtyp"}, "EVENTTYP", 57, "eventtyp", true, {"eventtyp"}, "EVENTTYP",
                    [](Row& r) { r.Byte(0).Text(1, 50).Bytes(51, 6); }));
    w.push_back(One({"eventlog"}, "EVENTLOG", 340, "EVENTLOG", false, {"eventlog"}, "EVENTLOG",
                    [](Row& r) { r.Byte(0).DateTime(1).Text(21, 301).Text(322, 9).Bytes(331, 9); }));
    w.push_back(One({"netcnf"}, "NETCNF", 119, "NETCNF", true, {"netcnf"}, "NETCNF", [](Row& r) {
        r.Text(0, 8).Text(8, 17, true).Text(25, 14, true).Text(39, 14).I16(53);
        // Byte 55 is stored as text, so 7 becomes '7'. The fixed values after the word at 56 fill
        // columns that take nothing from the old record.
        r.Literal("'" + std::to_string(r.rec()[55]) + "'").U16(56).Num(0).Literal("'00'").Literal("'000'").Blank();
    }));
    w.push_back(One({"systalar"}, "SYSTALAR", 200, "SYSTALAR", true, {"systalar"}, "SYSTALAR",
                    [](Row& r) { r.DateTime(0).Text(20, 3).Text(23, 133).Text(156, 21).Text(177, 23); }));
    w.push_back(One({"mcpardef"}, "MCPARDEF", 30, "MCPARDEF", true, {"mcpardef"}, "MCPARDEF",
                    [](Row& r) { r.Text(0, 14).Text(14, 8).Bytes(22, 4).Bytes(26, 4); }));
    w.push_back(One({"zrtappl"}, "ZRTAPPL", 113, "zrtappl", true, {"zrtappl"}, "ZRTAPPL",
                    [](Row& r) { r.Text(0, 9).U16(9).I16(11).Text(13, 100); }));
    w.push_back(One({"ZraScan"}, "ZRASCAN", 15, "ZRASCAN", true, {"ZraScan"}, "ZRASCAN",
                    [](Row& r) { r.Text(0, 8).I32(8).Byte(12).Bits(13, 1, 0, 0).Bits(13, 1, 1, 7).Byte(14); }));
    // The record type may be in small letters, because RunWriter turns it into capitals before
    // opening the file.
    w.push_back(One({"alarlist"}, "alarlist", 200, "ALARLIST", true, {"alarlist"}, "ALARLIST", [](Row& r) {
        r.Bytes(0, 6).DateTime(6).DateTime(26).DateTime(46);
        r.Text(66, 17, true).Text(83, 17, true).Text(100, 31, true).Text(131, 31).Text(162, 9);
        r.I16(171).Byte(173).I16(174).U32(176).Text(180, 20).Literal("'\\0'").Num(0);
    }));
    // The password goes over as the old record stores it; the log never shows it.
    w.push_back(Users("bruger", "BRUGER", "BRUGER", "BRUGER_iFktAutTb", "BRUGER_IFKTAUTB array", 37, [](Row& r) {
        r.Text(0, 21).Text(21, 9).Secret().Text(30, 7).I16(217).I16(219).Text(221, 17).Text(238, 18);
    }));
    w.push_back(Users("zrtbrug", "ZRTBRUG", "ZRTBRUG", "ZRTBRUG_iFktAutTb", "ZRTBRUG IFKAUTB ARRAY", 50, [](Row& r) {
        r.Text(0, 21).Text(21, 9).DateTime(30).I16(230).I16(232).Text(234, 17).Text(251, 5);
    }));
    Writer objects;
    // No record type, length or row function is set: RunWriter hands this entry straight to
    // ControllerObjects.
    objects.entries = {"zrcobj"};
    objects.special = ControllerObjects;
    w.push_back(objects);
    AddTableWriters(w);
    AddLogWriters(w);
    return w;
}

}  // namespace

bool ControllerObjectsRunning() { return g_objectsRunning.load(); }

const std::vector<Writer>& Writers() {
    // Built at the first call and not changed after that, so the pointers FindWriter returns stay
    // good until the program ends.
    static const std::vector<Writer> all = Build();
    return all;
}

const Writer* FindWriter(const std::string& entry) {
    // The search ignores case and the first match wins, so an entry named by two writers would
    // reach the one added earlier.
    for (const Writer& w : Writers())
        for (const std::string& e : w.entries)
            if (strcasecmp(e.c_str(), entry.c_str()) == 0) return &w;
    return nullptr;
}

bool IsLanguageTable(const std::string& entry) {
    // The literal is broken after \xE7 because the "a" that follows is itself a hex digit and
    // would be read as part of the code. The accented letters are single bytes, so the entry must
    // have the same encoding to match.
    static const char* const names[] = {"English", "Dansk", "Deutsch", "Fran\xE7" "ais", "Nederlands", "Espa\xF1" "ol",
                                        "Hebrew", "Italiano", "Polska", "Portuguese", "Svenska", "Suomi", "Czech",
                                        "Russian", "Magyar", "Eesti", "Latvija", "Lietuva"};
    for (const char* n : names)
        if (strcasecmp(entry.c_str(), (std::string("tesktext_") + n).c_str()) == 0) return true;
    return false;
}

}  // namespace zrmconvert
