#include "SqlText.h"

#include <cstdio>
#include <cstring>

#include "SqlClient.h"

namespace zrsql {

std::string EscapeText(std::string_view text) { return Connection::escape(text.data(), text.size()); }

std::string EscapeField(const char* field, size_t width) {
    if (!field) return {};
    return Connection::escape(field, strnlen(field, width));
}

std::string QuoteText(std::string_view text) { return "'" + EscapeText(text) + "'"; }

std::string QuoteField(const char* field, size_t width) { return "'" + EscapeField(field, width) + "'"; }

std::string DateTimeFromFields(const char* t, char timeSeparator) {
    auto number = [t](int at, int width) {
        unsigned v = 0;
        for (int i = 0; i < width && t[at + i] >= '0' && t[at + i] <= '9'; ++i) v = v * 10 + unsigned(t[at + i] - '0');
        return v;
    };
    if (!t) return "0000-00-00 00:00:00";
    char out[24];
    std::snprintf(out, sizeof out, "%04u-%02u-%02u %02u%c%02u%c%02u", number(0, 4), number(5, 2), number(8, 2),
                  number(11, 2), timeSeparator, number(14, 2), timeSeparator, number(17, 2));
    return out;
}

}  // namespace zrsql
