// Process-wide set-up of the libraries underneath.
#pragma once

#include <string>

namespace ulk_detail {
// libcurl's global state: initialised once per process, thread-safe.
void EnsureCurl();
// Program folder and the INI file name found there without regard to case.
std::string IniPathOf(const char* name);
}  // namespace ulk_detail
