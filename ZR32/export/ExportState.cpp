/*
 * Holds the one ExportState of the process, built at first use, and the formatter with which the
 * export builds its SQL and text.
 */
#include <cstdarg>
#include <cstdio>

#include "ExportText.h"
#include "LogExporter.h"

namespace zrexport {

ExportState& State() {
    static ExportState state;
    return state;
}

std::string Fmt(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The first vsnprintf uses up ap; the copy serves the second pass for texts of 1024 bytes or
    // more.
    va_list again;
    va_copy(again, ap);
    char small[1024];
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return std::string();
    }
    if (n < static_cast<int>(sizeof small)) {
        va_end(again);
        return std::string(small, static_cast<size_t>(n));
    }
    std::string big(static_cast<size_t>(n), '\0');
    std::vsnprintf(big.data(), big.size() + 1, format, again);
    va_end(again);
    return big;
}

}  // namespace zrexport
