// Multi-value entries of the settings files (MLNK.INI's ports, modems and
// router lines): fields between one separator character, which an entry
// names by the first character after its leading digits.
#pragma once

#include <string>
#include <vector>

namespace zrm {

// The fields of a value between its separators (one field without one).
std::vector<std::string> SplitFields(const std::string& value, char separator);

// The first character of a value that is not a digit; 0 when it holds only digits.
char SeparatorAfterDigits(const std::string& value);

}  // namespace zrm
