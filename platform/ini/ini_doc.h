// An INI file as its lines, for reading and editing without touching the
// bytes of lines that do not change. Shared by the profile functions and the
// registry store.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zrplatform/base.h"

namespace zrm::ini {

class Doc {
public:
    Doc() = default;
    explicit Doc(std::string text);
    // Lines are views into the document's own store, so it moves but does not copy.
    Doc(Doc&&) = default;
    Doc& operator=(Doc&&) = default;
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;  // raw, trimmed
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> section_lines(std::string_view section) const;
    std::vector<std::string> section_names() const;
    bool has_section(std::string_view section) const;

    // The writers change nothing and answer false for a name or value that
    // is_section, is_key or is_value refuses.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    void erase_key(std::string_view section, std::string_view key);
    void erase_section(std::string_view section);
    bool replace_section(std::string_view section, const std::vector<std::string>& lines);
    bool add_section(std::string_view section);

private:
    enum class Kind { Blank, Comment, Section, Entry, Other };
    struct Parsed {
        Kind kind;
        std::string_view name;   // section name or key
        std::string_view value;  // entry value
        std::string_view body;   // trimmed line
    };
    static Parsed parse(std::string_view line);
    // [begin, end) line ranges of the bodies of the sections named so, in order;
    // begin-1 is the header.
    std::vector<std::pair<size_t, size_t>> ranges(std::string_view section) const;
    void end_last_line();
    std::string_view keep(std::string line);

    std::deque<std::string> store_;       // the text as read, then every line made since
    std::vector<std::string_view> lines_;  // each with its own line end, as read
};

// What may be written as it stands, so that it is read back as written and
// makes no line of its own: no text holds a CR or LF; a section name holds
// no ']' (the header would end there); a key holds no '=' and does not
// begin with '[' or ';' (it would be read as a header or a comment); a line
// of a whole section does not begin with '['.
bool is_section(std::string_view section);
bool is_key(std::string_view key);
bool is_value(std::string_view value);
bool is_section_line(std::string_view line);

// The raw, trimmed value of key in section, as Doc(text).value(section, key)
// answers, found by one pass over the text without splitting it into lines
// (a read of one setting parses only the headers and its own section).
std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key);

// Where a profile file name is: bare names in the Windows directory, others by the path rule.
std::string resolve(const char* file_name);

// The text of the file that resolve(file_name) names; nothing when it does not
// exist or cannot be read. A name that is a file as written is opened
// straight away, without the lookup; only a name not found so goes through
// the path rule.
std::optional<std::string> read_text(const char* file_name);

// The document of a file; empty when the file does not exist.
Doc load(const std::string& path);

// Read-modify-write under the file's lock: edit gets the current document and
// returns false to leave the file alone. Returns ERROR_SUCCESS or a Windows
// error code. path is the file name as given to the profile functions. after,
// when given, runs once the file is written, still under the lock, and its
// answer is the result. Without durable the folder is not synced after
// the rename (see fileio::replace_file).
DWORD update(const std::string& path, const std::function<bool(Doc&)>& edit,
             const std::function<DWORD()>& after = {}, bool durable = true);

}  // namespace zrm::ini
