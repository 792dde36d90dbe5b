// Values that callers put into SQL text of their own (a key condition, an
// Ex tail, a whole statement handed to a table class): every text from a
// unit, a user or a file goes through these, so it stays a value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zrsql {

// The text escaped for use between single quotes (the connection character
// set is latin1, so Windows-1252 bytes pass unchanged).
std::string EscapeText(std::string_view text);
// A fixed-width text field: up to its NUL, at most `width` bytes.
std::string EscapeField(const char* field, size_t width);
// The text as a quoted SQL literal: 'escaped'.
std::string QuoteText(std::string_view text);
std::string QuoteField(const char* field, size_t width);
// A date block (year, month, day, hour, minute and second at offsets 0, 5,
// 8, 11, 14 and 17) as "YYYY-MM-DD HH:MM:SS", written from the numbers of
// its fields, so that only digits reach the statement; a field that does
// not begin with a digit counts as 0. timeSeparator stands between the
// hour, minute and second.
std::string DateTimeFromFields(const char* block, char timeSeparator = ':');

}  // namespace zrsql
