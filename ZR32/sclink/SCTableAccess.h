// Table access of the system-manager exports: rows read and written through
// the record interface with conditions and statements of their own. Every
// value from a unit that enters such a text goes through the escaping
// helpers of SqlText.h first.
#pragma once

#include <cstdint>
#include <string>

#include "ZR32.h"

namespace zr32::sclink {

// The first row of `table` that the tail ("where ...") selects, read with
// the given key number; false when there is none or the read failed.
bool ReadRowWhere(const char* table, short keyNo, void* row, short length, const std::string& tail,
                  const char* physicalTable = nullptr);
// The next row after a ReadRowWhere (or an earlier ReadNextRow) on the same key.
bool ReadNextRow(const char* table, short keyNo, void* row, short length);
// Runs an update text through the table class: for VNETCNF the SET and
// WHERE part, for the log tables a whole statement. 0 when it ran.
short UpdateWhere(const char* table, short keyNo, const std::string& text);

// A text into a fixed field, cut to the field and terminated.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = 0;
}

// A fixed text field up to its terminator.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

// The ANSI text of a wide field up to its terminator (a character the code
// page lacks becomes '?').
std::string WideFieldText(const char16_t* field, size_t width);

}  // namespace zr32::sclink
