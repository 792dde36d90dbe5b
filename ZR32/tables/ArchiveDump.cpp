/*
 * Carries out archive statements, doing file dumps and loads on the client side instead of leaving
 * them to the server. RunArchiveStatement first tries the text as a LOAD DATA INFILE, then as a
 * SELECT INTO OUTFILE, and sends whatever matches neither to the server. A dump runs the bare
 * select and writes its rows as tab-separated lines; a load parses such lines and inserts them in
 * batches within one transaction. DumpLine and ParseDump must agree on the escapes, since together
 * they carry tabs, line feeds, backslashes, zero bytes and NULL through the file unchanged.
 */
#include "ArchiveDump.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SqlText.h"
#include "TableParts.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

namespace zrtab {

namespace {

// The dump's select, its fetches and the release of its result must all use this same number.
constexpr int kDumpKeyType = 11;
// Rows per INSERT of a load.
constexpr size_t kRowsPerInsert = 200;

// Changes letters byte for byte and keeps the length, so positions found in the lowered copy are
// also valid in the original statement.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool AllBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// Matches the words of `words` (lower case, separated by single blanks) at i,
// any run of blanks between them; answers the position after them or npos.
size_t MatchWords(const std::string& lower, size_t i, std::string_view words) {
    i = SkipBlanks(lower, i);
    size_t w = 0;
    while (w < words.size()) {
        if (words[w] == ' ') {
            if (i >= lower.size() || !std::isspace(static_cast<unsigned char>(lower[i]))) return std::string::npos;
            i = SkipBlanks(lower, i);
            ++w;
            continue;
        }
        if (i >= lower.size() || lower[i] != words[w]) return std::string::npos;
        ++i;
        ++w;
    }
    return i;
}

struct Load {
    std::string path;
    std::string table;
};
struct Dump {
    std::string select;
    std::string path;
};

// " LOAD DATA [LOCAL] INFILE '<path>' INTO TABLE <name>"
std::optional<Load> ParseLoad(const std::string& s) {
    const std::string l = Lower(s);
    size_t i = MatchWords(l, 0, "load data");
    if (i == std::string::npos) return std::nullopt;
    if (size_t j = MatchWords(l, i, "local"); j != std::string::npos) i = j;
    i = MatchWords(l, i, "infile");
    if (i == std::string::npos) return std::nullopt;
    i = SkipBlanks(l, i);
    if (i >= l.size() || l[i] != '\'') return std::nullopt;
    // The path ends at the last apostrophe that INTO TABLE follows.
    for (size_t end = l.rfind('\''); end != std::string::npos && end > i; end = l.rfind('\'', end - 1)) {
        size_t t = MatchWords(l, end + 1, "into table");
        if (t == std::string::npos || t == end + 1) continue;
        t = SkipBlanks(l, t);
        size_t e = t;
        while (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_' || s[e] == '$')) ++e;
        // The table name must be plain letters, digits, _ or $, with only blanks behind it.
        // Further clauses such as FIELDS make this a statement for the server.
        if (e == t || !AllBlank(std::string_view(s).substr(e))) return std::nullopt;
        return Load{s.substr(i + 1, end - i - 1), s.substr(t, e - t)};
    }
    return std::nullopt;
}

// "SELECT ... INTO OUTFILE '<path>' "
std::optional<Dump> ParseDumpStatement(const std::string& s) {
    const std::string l = Lower(s);
    if (MatchWords(l, 0, "select") == std::string::npos) return std::nullopt;
    // The last "into" may lie within the path, as in INTO OUTFILE '/into/x', so the search moves
    // back until OUTFILE follows. The test for position 0 keeps at - 1 from wrapping round and
    // starting the search again from the end.
    for (size_t at = l.rfind("into"); at != std::string::npos; at = at ? l.rfind("into", at - 1) : std::string::npos) {
        size_t i = MatchWords(l, at, "into outfile");
        if (i == std::string::npos) continue;
        i = SkipBlanks(l, i);
        const size_t end = l.rfind('\'');
        if (i >= l.size() || l[i] != '\'' || end <= i || !AllBlank(std::string_view(s).substr(end + 1))) {
            return std::nullopt;
        }
        // The select is everything before INTO, so it runs as an ordinary query whose rows come
        // back to this program.
        return Dump{s.substr(0, at), s.substr(i + 1, end - i - 1)};
    }
    return std::nullopt;
}

short WriteDump(CMySQLDataBase& db, const char* table, const Dump& d) {
    ZRTrace("\n Select Query is %s\n", d.select.c_str());
    // The query runs before the file is created, so a failing select leaves no file behind.
    if (db.ExecuteSelect(table, d.select.c_str(), kDumpKeyType) != 0) return 1;
    const std::string path = zrm::map_path(d.path);
    // Like the server, an existing file is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        ZRTrace("\nCannot create the dump file %s\n", path.c_str());
        // The rows have not been fetched yet at this point, so the result is given back here.
        db.FreeResult(kDumpKeyType);
        return 1;
    }
    std::string text;
    while (DbRow row = db.FetchNextRow(kDumpKeyType)) {
        RowView v(db, row);
        DumpRow fields;
        for (unsigned i = 0; i < v.count; ++i) {
            // A null text is SQL NULL and must stay distinct from an empty string. The length is
            // passed along because a value may contain zero bytes.
            if (v.Text(static_cast<int>(i))) {
                fields.emplace_back(std::string(v.Text(static_cast<int>(i)), v.Length(static_cast<int>(i))));
            } else {
                fields.emplace_back(std::nullopt);
            }
        }
        text += DumpLine(fields);
    }
    bool ok = true;
    // A write may take fewer bytes than asked for, so it goes on from the count already done. An
    // empty result skips the loop and leaves an empty file, which counts as success.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The close comes first in the expression so that it also runs after a failed write. Its
    // result counts because some write errors are reported only there.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return 1;
    }
    return 0;
}

// The transaction spans all batches, so a failure in a later one also takes back the rows inserted
// before it. An empty file inserts nothing and still answers 0.
short LoadDump(CMySQLDataBase& db, const char* table, const Load& l) {
    const std::string path = zrm::map_path(l.path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ZRTrace("\nCannot read the dump file %s\n", path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<DumpRow> rows = ParseDump(text);
    const std::string head = "INSERT INTO " + CMySQLDataBase::QuoteIdentifier(l.table.c_str()) + " VALUES ";
    if (db.ExecuteSelect(table, "START TRANSACTION", CMySQLDataBase::kKeyTypeTest) != 0) return 1;
    // With 450 rows this sends three inserts of 200, 200 and 50 rows. No column names are given,
    // so each line must hold a value for every column in table order.
    for (size_t first = 0; first < rows.size(); first += kRowsPerInsert) {
        std::string sql = head;
        for (size_t r = first; r < std::min(rows.size(), first + kRowsPerInsert); ++r) {
            sql += r == first ? "(" : ",(";
            for (size_t f = 0; f < rows[r].size(); ++f) {
                if (f) sql += ',';
                // NULL has to stay outside quotes, or it would be stored as the four-letter text.
                sql += rows[r][f] ? zrsql::QuoteText(*rows[r][f]) : std::string("NULL");
            }
            sql += ')';
        }
        if (db.ExecuteInsert(table, sql.c_str()) != 0) {
            db.ExecuteSelect(table, "ROLLBACK", CMySQLDataBase::kKeyTypeTest);
            return 1;
        }
    }
    return db.ExecuteSelect(table, "COMMIT", CMySQLDataBase::kKeyTypeTest) == 0 ? 0 : 1;
}

}  // namespace

// A tab or line feed inside a value is written as a backslash followed by the character itself. A
// backslash is doubled, so the text \N goes out as \\N and cannot be mistaken for the NULL mark.
std::string DumpLine(const DumpRow& row) {
    std::string out;
    for (size_t f = 0; f < row.size(); ++f) {
        if (f) out += '\t';
        if (!row[f]) {
            out += "\\N";
            continue;
        }
        for (char c : *row[f]) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\\t"; break;
            case '\n': out += "\\\n"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
            }
        }
    }
    out += '\n';
    return out;
}

// Reads one character at a time, with the escape state carried over to the next one. A last line
// without a line feed still counts as a row, while a final line feed adds no extra one. A blank
// line gives a row with a single empty field.
std::vector<DumpRow> ParseDump(std::string_view text) {
    std::vector<DumpRow> rows;
    DumpRow fields;
    std::string cur;
    bool escaped = false, nullMark = false, inLine = false;
    auto endField = [&] {
        // Both tests are needed: a plain N is text, and \N followed by more characters, as in \Nx,
        // is the text Nx.
        if (nullMark && cur == "N") {
            fields.emplace_back(std::nullopt);
        } else {
            fields.emplace_back(std::move(cur));
        }
        // The string may have been moved from, which leaves its content unspecified, so it is
        // cleared before the next field.
        cur.clear();
        nullMark = false;
    };
    for (char c : text) {
        inLine = true;
        if (escaped) {
            escaped = false;
            switch (c) {
            case '0': cur += '\0'; break;
            case 'b': cur += '\b'; break;
            case 'n': cur += '\n'; break;
            case 'r': cur += '\r'; break;
            case 't': cur += '\t'; break;
            case 'Z': cur += '\x1a'; break;
            case 'N':
                // The mark is set only at the start of a field, so ab\N reads as the text abN.
                nullMark = cur.empty();
                cur += 'N';
                break;
            default: cur += c;
            }
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '\t') {
            endField();
        } else if (c == '\n') {
            endField();
            rows.push_back(std::move(fields));
            fields.clear();
            inLine = false;
        } else {
            cur += c;
        }
    }
    // A lone backslash at the very end escapes nothing and is kept as a character.
    if (escaped) cur += '\\';
    if (inLine) {
        endField();
        rows.push_back(std::move(fields));
    }
    return rows;
}

short RunArchiveStatement(CMySQLDataBase& db, const char* table, const std::string& statement) {
    if (auto load = ParseLoad(statement)) return LoadDump(db, table, *load);
    if (auto dump = ParseDumpStatement(statement)) return WriteDump(db, table, *dump);
    std::string sql;
    for (char c : statement) {
        sql += c;
        // The server reads a backslash in a string literal as an escape, so each is doubled to
        // arrive as one: C:\new is sent as C:\\new and its \n does not become a line feed.
        if (c == '\\') sql += '\\';
    }
    const int rc = db.ExecuteSelect(table, sql.c_str(), CMySQLDataBase::kKeyTypeRun);
    return rc == 0 || rc == zrsql::kErrorCode ? 0 : 1;
}

}  // namespace zrtab
