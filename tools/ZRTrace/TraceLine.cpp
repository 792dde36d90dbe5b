// The line one trace record shows as.
#include <cstdio>
#include <cstring>

#include "ServiceMessage.h"
#include "ZRTrace.h"

namespace {
// The write position at which copying stops, counted from the start of the
// line buffer: 1025 less the length of the prefixes.
constexpr size_t kLineStop = 1025;
// A module name is shown with at most this many characters.
constexpr size_t kModuleShown = 255;
}  // namespace

bool BuildTraceLine(const COPYDATASTRUCT& record, bool showTime, bool showModule, const char* timeText,
                    char (&line)[kLineBufferSize]) {
    line[0] = '\0';
    if (record.dwData != CD_ZRTRACE) return false;
    const auto* data = static_cast<const char*>(record.lpData);
    const size_t length = record.cbData;
    if (!data || length == 0) return false;
    // The module name ends with a NUL inside the record; nothing beyond
    // cbData is ever read.
    const auto* nul = static_cast<const char*>(std::memchr(data, '\0', length));
    if (!nul) return false;
    const size_t nameLen = static_cast<size_t>(nul - data);

    size_t p = 0;
    if (showTime) {
        size_t n = std::strlen(timeText);
        if (n > 8) n = 8;
        std::memcpy(line + p, timeText, n);
        p += n;
        line[p++] = ' ';
    }
    if (showModule) {
        size_t n = nameLen < kModuleShown ? nameLen : kModuleShown;
        line[p++] = '[';
        std::memcpy(line + p, data, n);
        p += n;
        line[p++] = ']';
        line[p++] = ' ';
    }
    const size_t stop = kLineStop - p;
    const char* text = nul + 1;
    const size_t textLen = length - nameLen - 1;
    for (size_t i = 0; i < textLen && p < stop; ++i) {
        char c = text[i];
        if (c == '\0') break;
        if (c == '\n') {
            line[p++] = '\r';
            line[p++] = '\n';
        } else {
            line[p++] = c;
        }
    }
    line[p] = '\0';
    return true;
}
