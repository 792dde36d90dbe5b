// The archive files of the plant-picture archives: the tab-separated text
// form of SELECT ... INTO OUTFILE and LOAD DATA INFILE with their default
// options (fields ended by a tab, lines by a line feed, a backslash before a
// tab, line feed or backslash in a value, NUL as backslash-0, NULL as
// backslash-N). The client writes and reads them itself, so no account
// needs the server's FILE right and no path has to be one the server sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MySQLDataBase.h"

namespace zrtab {

using DumpRow = std::vector<std::optional<std::string>>;  // nullopt: NULL

// One line of a dump, its line feed included.
std::string DumpLine(const DumpRow& row);
// The rows of a dump.
std::vector<DumpRow> ParseDump(std::string_view text);

// A whole statement handed to an archive table: "SELECT ... INTO OUTFILE
// '<path>'" writes the rows of its SELECT into a new file, "LOAD DATA
// [LOCAL] INFILE '<path>' INTO TABLE <name>" stores the rows of a file in
// one transaction (all or none). The path is taken as written, between the
// first apostrophe and the last, and found by the suite's path rule. Any
// other statement runs on the server with its backslashes doubled, keeping
// no rows. Answers 0 when done (a plain statement also when the server
// refused it), 1 when the server cannot be reached or a file cannot be
// read, written or stored.
short RunArchiveStatement(CMySQLDataBase& db, const char* table, const std::string& statement);

}  // namespace zrtab
