// The lists of the log tables that the table classes create on demand (one
// table per gateway network or per unit), kept in DATABASE.INI beside the
// program, section [TableInfo], one key per family ("ZrlogTableExist",
// "Zr2logTableExist"). A list is each table name followed by a comma, read
// with the default "0", so the first name written has a "0" in front of it
// ("0ZRLOG_001,ZRLOG_002,"); other programs keep the same keys.
//
// A name is listed only once its table exists, and the list is read,
// changed and written under the lock that every writer of DATABASE.INI
// takes in every process, so programs that create tables at the same time
// lose no name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zrtab {

class TableList {
public:
    // `key`: the key of the family in [TableInfo].
    explicit TableList(std::string key) : m_key(std::move(key)) {}

    const std::string& Key() const { return m_key; }

    // True when the table is listed (names compared without regard to case).
    bool Contains(std::string_view table) const;

    // Makes sure the table exists and is listed. A listed table answers 0
    // at once. Otherwise, under the lock: the list is read again, and when
    // the table is still not in it, `create` runs (it issues the CREATE
    // TABLE IF NOT EXISTS and answers its status); only when it answers 0
    // is the name appended. The answer is create's status. When the list
    // cannot be locked or written, the table is still created and its
    // status answered; it is then listed by a later call.
    short Ensure(std::string_view table, const std::function<short()>& create) const;

    // The names listed, in list order (the leading "0" of the list removed).
    std::vector<std::string> Names() const;

    // The list as stored (the default "0" when there is none).
    std::string Text() const;

    // DATABASE.INI beside the program.
    static std::string IniPath();

    // The names of a list text, in order.
    static std::vector<std::string> Parse(std::string_view text);
    // True when a list text names the table.
    static bool Lists(std::string_view text, std::string_view table);

private:
    std::string m_key;
};

// True when a name may name a table as it stands: 1 to 64 characters, each
// a letter, a digit or '_'. Names built from data (an address, a unit
// number) are checked with it before they go into a statement.
bool IsPlainTableName(std::string_view name);

}  // namespace zrtab
