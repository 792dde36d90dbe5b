// Helpers of the log export's own sources.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zrexport {

// printf into a string of any length.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zrexport
