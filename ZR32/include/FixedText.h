// The fixed-size text fields of the records: padded with NUL bytes, and not
// NUL-ended when the text fills the field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace zrfixed {

// The field's text, up to its first NUL or its end.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The text into the field, cut to N - 1 characters, the rest NUL.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace zrfixed
