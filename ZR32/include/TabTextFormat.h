// The server's tab-separated text form of table rows, as SELECT ... INTO
// OUTFILE writes it and LOAD DATA reads it by default: fields separated by a
// tab, lines ended by a line feed, NULL as \N, and the escape character, the
// field and line terminators and NUL escaped by a backslash. Header-only, so
// that programs which do not load the core library (the database tools)
// write the same form.
#pragma once

#include <string>

namespace zrsql {

// Appends one field (`text` null for SQL NULL) of `len` bytes.
inline void AppendTabTextField(std::string& out, const char* text, unsigned long len) {
    if (!text) {
        out += "\\N";
        return;
    }
    for (unsigned long i = 0; i < len; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\\t"; break;
        case '\n': out += "\\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
}

}  // namespace zrsql
