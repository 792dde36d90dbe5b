#include "SqlText.h"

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

}  // namespace zrsql
