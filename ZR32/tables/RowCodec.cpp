/*
 * Translates between packed binary records, described by a Layout of columns, and the text of SQL
 * statements and result rows. On the way out, Literal turns one field into SQL text, and the value
 * lists, SET lists and key conditions are built from it; ColumnParam and KeyPlaceholders give
 * bound values instead. On the way back, DecodeField parses one column text, and RowToRecord and
 * RowToKey apply it across a row. Result columns are matched by position, so the layout order must
 * be the order of the row. Custom columns go through their hooks, because they need the whole
 * record.
 */
#include "RowCodec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../core/CodePage.h"

namespace zrtab {

namespace {

// Expects text that is already escaped; escaping it here again would double the backslashes.
std::string QuotedEscaped(const std::string& escaped) {
    std::string out;
    out.reserve(escaped.size() + 2);
    out.push_back('\'');
    out.append(escaped);
    out.push_back('\'');
    return out;
}

std::string Quoted(const std::string& raw) { return QuotedEscaped(zrsql::Connection::escape(raw.data(), raw.size())); }

template <class T>
T Load(const void* p) {
    // Fields sit at odd offsets in packed records, so the value is copied out bytewise; a direct
    // typed read could be misaligned.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

std::string Fixed6(double v) {
    // The largest double has 309 digits before the point, so with sign, point and six decimals it
    // fits. Unlike printf, to_chars ignores the locale and writes a point as the decimal sign.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// A bitCount of 3 gives (1 << 3) - 1 = 7, the mask before it is shifted into place.
uint8_t BitMask(const Column& c) { return static_cast<uint8_t>((1u << c.bitCount) - 1u); }

bool IsTextKind(Kind k) {
    return k == Kind::Text || k == Kind::WideText || k == Kind::DateTime || k == Kind::Bytes;
}

// The leading decimal number of a column text (0 when there is none).
int64_t ParseInt(const char* text, unsigned long len) {
    int64_t v = 0;
    // Parsing stops at the first character that is no digit, so "12ab" gives 12. A leading blank
    // or plus sign, or a number too large for 64 bits, leaves v at 0.
    if (text) std::from_chars(text, text + len, v);
    return v;
}

}  // namespace

// The size of a packed key buffer: the widths of the key's columns added up, without the gaps they
// have in the record. An unknown key number gives 0.
size_t Layout::KeySize(int keyNo) const {
    const Key* k = KeyOf(keyNo);
    size_t n = 0;
    for (int i = 0; k && i < k->count; ++i) n += columns[k->columns[i]].width;
    return n;
}

// A text field's bytes up to its end or its width, quotes turned into back
// quotes where the column asks for it.
static std::string TextField(const Column& c, const uint8_t* f) {
    // The last byte is kept for the terminator, so a field 17 wide gives at most 16 characters
    // even when no NUL is found.
    const size_t max = c.width ? c.width - 1u : 0u;
    std::string s(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f), max));
    if (c.flags & kBackQuotes) {
        for (char& ch : s) {
            if (ch == '\'') ch = '`';
        }
    }
    return s;
}

// Takes a pointer to the field itself and ignores the column's offset, which lets it read from a
// record or from a packed key buffer.
std::string Literal(const Column& c, const void* fieldPtr) {
    const auto* f = static_cast<const uint8_t*>(fieldPtr);
    switch (c.kind) {
    case Kind::Text: {
        return Quoted(TextField(c, f));
    }
    case Kind::WideText: {
        std::string s;
        const size_t chars = c.width / 2u;
        // Stops one character short of the width, as the last 16-bit unit belongs to the
        // terminator.
        for (size_t i = 0; i + 1 < chars; ++i) {
            char16_t u = Load<char16_t>(f + 2 * i);
            if (!u) break;
            if (u == u'\'' && (c.flags & kBackQuotes)) u = u'`';
            s += static_cast<char>(zr32::WideToAnsi(u));
        }
        return Quoted(s);
    }
    case Kind::Int8: return std::to_string(Load<int8_t>(f));
    case Kind::UInt8: return std::to_string(Load<uint8_t>(f));
    case Kind::Int16: return std::to_string(Load<int16_t>(f));
    case Kind::UInt16: return std::to_string(Load<uint16_t>(f));
    case Kind::Int32: return std::to_string(Load<int32_t>(f));
    case Kind::UInt32: return std::to_string(Load<uint32_t>(f));
    case Kind::Int64: return std::to_string(Load<int64_t>(f));
    // Only the low 32 bits of the stored time go to the server; DecodeField widens them again with
    // their sign.
    case Kind::Time64: return std::to_string(static_cast<int32_t>(Load<int64_t>(f)));
    case Kind::Float: return Fixed6(Load<float>(f));
    case Kind::Double: return Fixed6(Load<double>(f));
    case Kind::DateTime: {
        std::string lit = CMySQLDataBase::FormatDateTimeLiteral(reinterpret_cast<const char*>(f));
        lit.pop_back();  // the literal's trailing comma
        return lit;
    }
    case Kind::Bytes:
        // The full width is written, zero bytes included, because binary data has no terminator.
        return QuotedEscaped(CMySQLDataBase::EscapeBytes(f, c.width));
    // With bitShift 2 and bitCount 3, a byte of 0x14 gives (0x14 >> 2) & 7 = 5.
    case Kind::Bits: return std::to_string((f[0] >> c.bitShift) & BitMask(c));
    case Kind::Custom: break;  // needs the whole record: ColumnLiteral
    }
    return "0";
}

std::string ColumnLiteral(const Column& c, const void* record) {
    const auto* r = static_cast<const uint8_t*>(record);
    // A custom column is handed the whole record, since its text may depend on other fields;
    // without an encoder it is written as NULL.
    if (c.kind == Kind::Custom) return c.hooks && c.hooks->encode ? c.hooks->encode(c, r) : std::string("NULL");
    return Literal(c, r + c.offset);
}

// The bound counterpart of ColumnLiteral. It returns false for floating point, date and custom
// columns, and the caller then has to write the value another way. Text and bytes go in unescaped,
// because a bound value is not part of the statement's text.
bool ColumnParam(const Column& c, const void* record, zrsql::Param& out) {
    const auto* f = static_cast<const uint8_t*>(record) + c.offset;
    out.text = false;
    out.bytes.clear();
    switch (c.kind) {
    case Kind::Text: {
        const size_t max = c.width ? c.width - 1u : 0u;
        out.text = true;
        out.bytes.assign(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f), max));
        if (c.flags & kBackQuotes) {
            for (char& ch : out.bytes) {
                if (ch == '\'') ch = '`';
            }
        }
        return true;
    }
    case Kind::WideText: {
        out.text = true;
        const size_t chars = c.width / 2u;
        for (size_t i = 0; i + 1 < chars; ++i) {
            char16_t u = Load<char16_t>(f + 2 * i);
            if (!u) break;
            if (u == u'\'' && (c.flags & kBackQuotes)) u = u'`';
            out.bytes += static_cast<char>(zr32::WideToAnsi(u));
        }
        return true;
    }
    case Kind::Bytes:
        out.text = true;
        out.bytes.assign(reinterpret_cast<const char*>(f), c.width);
        return true;
    case Kind::Int8: out.number = Load<int8_t>(f); return true;
    case Kind::UInt8: out.number = Load<uint8_t>(f); return true;
    case Kind::Int16: out.number = Load<int16_t>(f); return true;
    case Kind::UInt16: out.number = Load<uint16_t>(f); return true;
    case Kind::Int32: out.number = Load<int32_t>(f); return true;
    case Kind::UInt32: out.number = Load<uint32_t>(f); return true;
    case Kind::Int64: out.number = Load<int64_t>(f); return true;
    case Kind::Time64: out.number = static_cast<int32_t>(Load<int64_t>(f)); return true;
    case Kind::Bits: out.number = (f[0] >> c.bitShift) & BitMask(c); return true;
    case Kind::Float: case Kind::Double: case Kind::DateTime: case Kind::Custom: break;
    }
    return false;
}

// Turns a column text from a result row back into a literal. Text keeps its back quotes here, so
// that it still equals what is stored.
std::string RowLiteral(const Column& c, const char* text, unsigned long len) {
    if (!text) return "NULL";
    if (IsTextKind(c.kind)) return Quoted(std::string(text, len));
    // A number as the server gave it; anything else cannot enter the statement.
    std::string s(text, len);
    bool ok = !s.empty();
    for (size_t i = 0; ok && i < s.size(); ++i) {
        char ch = s[i];
        // A sign may stand only at the start or right after an "e": "-1.5e-3" passes, while "1-2"
        // and "e5" become "0".
        ok = (ch >= '0' && ch <= '9') || ch == '.' || ((ch == '-' || ch == '+') && (i == 0 || s[i - 1] == 'e')) ||
             (ch == 'e' && i > 0);
    }
    return ok ? s : "0";
}

namespace {

std::string ValueOf(const Column& c, const void* record, bool forTrace) {
    // Masking applies to trace text alone; with forTrace false the real value is returned for the
    // statement.
    return forTrace && (c.flags & kSecret) ? std::string(kSecretMask) : ColumnLiteral(c, record);
}

void AppendSet(std::string& out, const Column& c, const void* record, bool forTrace) {
    if (!out.empty()) out += ", ";
    out += c.name;
    out += " = ";
    out += ValueOf(c, record, forTrace);
}

}  // namespace

// Copies a statement for tracing and replaces the value that follows a secret column's name and a
// comparison operator. It scans word by word, so a column name is recognised only as a whole word.
std::string MaskSecrets(const Layout& layout, std::string_view sql) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string out;
    size_t i = 0;
    while (i < sql.size()) {
        // A word is examined only from its first character; otherwise a secret name would also be
        // found at the tail of a longer one.
        if (!word(sql[i]) || (i > 0 && word(sql[i - 1]))) {
            out += sql[i++];
            continue;
        }
        size_t end = i;
        while (end < sql.size() && word(sql[end])) ++end;
        const std::string_view name = sql.substr(i, end - i);
        // The lengths must be equal and case is ignored, as MySQL column names are not case
        // sensitive. The length is passed along because a string_view has no terminator.
        bool secret = false;
        for (const Column& c : layout.columns)
            if ((c.flags & kSecret) && name.size() == std::strlen(c.name) &&
                strncasecmp(name.data(), c.name, name.size()) == 0)
                secret = true;
        out.append(name);
        i = end;
        if (!secret) continue;
        size_t j = i;
        while (j < sql.size() && space(sql[j])) ++j;
        size_t op = j;
        while (j < sql.size() && (sql[j] == '=' || sql[j] == '<' || sql[j] == '>' || sql[j] == '!')) ++j;
        // A name without an operator, as in a column list, is followed by no value; scanning goes
        // on right after the name.
        if (j == op) continue;
        while (j < sql.size() && space(sql[j])) ++j;
        size_t v = j;
        if (j < sql.size() && (sql[j] == '\'' || sql[j] == '"')) {
            const char q = sql[j++];
            while (j < sql.size() && sql[j] != q) j += sql[j] == '\\' ? 2 : 1;
            // A backslash skips two characters, so an escaped quote does not end the value. That
            // step, or a missing closing quote, can bring j to the end or beyond, and min pulls it
            // back.
            j = std::min(j + 1, sql.size());
        } else {
            while (j < sql.size() && !space(sql[j]) && sql[j] != ',' && sql[j] != ')') ++j;
        }
        if (j == v) continue;
        // Blanks and operator are copied as they were, so "pw = 'x'" keeps its shape and loses
        // only the value.
        out.append(sql.substr(i, v - i));
        out += kSecretMask;
        i = j;
    }
    return out;
}

std::string ValueList(const Layout& layout, const void* record, bool forTrace) {
    std::string out;
    for (const Column& c : layout.columns) {
        if (!out.empty()) out += ',';
        out += ValueOf(c, record, forTrace);
    }
    return out;
}

std::string SetList(const Layout& layout, const void* record, bool forTrace) {
    std::string out;
    for (const Column& c : layout.columns) AppendSet(out, c, record, forTrace);
    return out;
}

std::string SetListOf(const Layout& layout, std::span<const uint8_t> columns, const void* record, bool forTrace) {
    std::string out;
    for (uint8_t i : columns) {
        // Column numbers beyond the layout are skipped without an error.
        if (i < layout.columns.size()) AppendSet(out, layout.columns[i], record, forTrace);
    }
    return out;
}

// A record source is read at each column's own offset; a key buffer holds the key columns packed
// in key order. For key columns of widths 8 and 14 the second is read at byte 8 of the buffer,
// wherever it lies in the record. An unknown key or null source gives an empty condition, which
// the caller has to expect.
std::string KeyCondition(const Layout& layout, int keyNo, From from, const void* source, const char* cmp,
                         const char* joiner) {
    const Key* k = layout.KeyOf(keyNo);
    if (!k || !source) return std::string();
    const auto* src = static_cast<const uint8_t*>(source);
    std::string out;
    size_t pos = 0;
    for (int i = 0; i < k->count; ++i) {
        const Column& c = layout.columns[k->columns[i]];
        if (i) out += std::string(" ") + joiner + " ";
        out += c.name;
        out += ' ';
        out += cmp ? cmp : "";
        out += ' ';
        out += from == From::Record ? ColumnLiteral(c, src) : Literal(c, src + pos);
        // Advances in both cases, but only the key buffer reading uses it.
        pos += c.width;
    }
    return out;
}

// Builds the same kind of condition with "?" marks and collects the values in matching order.
bool KeyPlaceholders(const Layout& layout, int keyNo, const void* keyBuffer, const char* cmp, std::string& condition,
                     std::vector<zrsql::Param>& values, const char* joiner) {
    const Key* k = layout.KeyOf(keyNo);
    if (!k || !keyBuffer) return false;
    const auto* src = static_cast<const uint8_t*>(keyBuffer);
    std::string out;
    std::vector<zrsql::Param> params;
    size_t pos = 0;
    for (int i = 0; i < k->count; ++i) {
        const Column& c = layout.columns[k->columns[i]];
        const uint8_t* f = src + pos;
        switch (c.kind) {
        case Kind::Text: {
            params.push_back(zrsql::Param::Text(TextField(c, f)));
            break;
        }
        case Kind::Int8: params.push_back(zrsql::Param::Number(Load<int8_t>(f))); break;
        case Kind::UInt8: params.push_back(zrsql::Param::Number(Load<uint8_t>(f))); break;
        case Kind::Int16: params.push_back(zrsql::Param::Number(Load<int16_t>(f))); break;
        case Kind::UInt16: params.push_back(zrsql::Param::Number(Load<uint16_t>(f))); break;
        case Kind::Int32: params.push_back(zrsql::Param::Number(Load<int32_t>(f))); break;
        case Kind::UInt32: params.push_back(zrsql::Param::Number(Load<uint32_t>(f))); break;
        // Other kinds have no bound form here. The result is built in locals, so the caller's
        // condition and values are still untouched when this returns false.
        default: return false;
        }
        if (i) out += std::string(" ") + joiner + " ";
        out += c.name;
        out += ' ';
        out += cmp ? cmp : "";
        out += " ?";
        pos += c.width;
    }
    condition = std::move(out);
    values = std::move(params);
    return true;
}

// Compares columns for equality with the values of a row already read, using the server's own
// texts rather than a decoded record.
std::string RowKeyCondition(const Layout& layout, const Key* k, DbRow row, const unsigned long* lengths,
                            unsigned columnCount, const char* joiner) {
    if (!k || !k->count || !row) return std::string();
    std::string out;
    for (int i = 0; i < k->count; ++i) {
        const unsigned idx = k->columns[i];
        const Column& c = layout.columns[idx];
        // A half-built condition would match more rows than intended, so a column the result lacks
        // empties it altogether.
        if (idx >= columnCount) return std::string();
        if (i) out += std::string(" ") + joiner + " ";
        const char* text = row[idx];
        // The server's length is preferred because a value may contain NUL bytes, at which strlen
        // would stop.
        const unsigned long len = text ? (lengths ? lengths[idx] : std::strlen(text)) : 0;
        out += c.name;
        out += " = ";
        out += RowLiteral(c, text, len);
    }
    return out;
}

const char* KeyColumnName(const Layout& layout, int keyNo) {
    const Key* k = layout.KeyOf(keyNo);
    // Only the first column of a key with several is named.
    return k ? layout.columns[k->columns[0]].name : "";
}

void DecodeField(const Column& c, const char* text, unsigned long len, uint8_t* f) {
    // An SQL NULL is decoded like an empty text: text and bytes are cleared and numbers become 0,
    // but a date field keeps its old content.
    if (!text) len = 0;
    switch (c.kind) {
    case Kind::Text: {
        // Clearing the whole field first supplies the terminator and removes the rest of a longer
        // earlier text.
        std::memset(f, 0, c.width);
        const size_t n = c.width ? std::min<size_t>(len, c.width - 1u) : 0;
        if (n) std::memcpy(f, text, n);
        // Undoes what TextField did on writing. A back quote that was in the original text also
        // comes back as an apostrophe.
        if (c.flags & kBackQuotes) {
            for (size_t i = 0; i < n; ++i) {
                if (f[i] == '`') f[i] = '\'';
            }
        }
        return;
    }
    case Kind::WideText: {
        std::memset(f, 0, c.width);
        const size_t chars = c.width / 2u;
        for (size_t i = 0; i < len && i + 1 < chars; ++i) {
            char16_t u = zr32::AnsiToWide(static_cast<uint8_t>(text[i]));
            if (u == u'`' && (c.flags & kBackQuotes)) u = u'\'';
            Store<char16_t>(f + 2 * i, u);
        }
        return;
    }
    // Signed and unsigned share a case because the stored bits are the same: "-1" becomes 0xFF
    // either way. Larger numbers lose their high bits, so "300" is stored as 44.
    case Kind::Int8: case Kind::UInt8: Store(f, static_cast<uint8_t>(ParseInt(text, len))); return;
    case Kind::Int16: case Kind::UInt16: Store(f, static_cast<uint16_t>(ParseInt(text, len))); return;
    case Kind::Int32: case Kind::UInt32: Store(f, static_cast<uint32_t>(ParseInt(text, len))); return;
    case Kind::Int64: Store(f, ParseInt(text, len)); return;
    case Kind::Time64: Store(f, static_cast<int64_t>(static_cast<int32_t>(ParseInt(text, len)))); return;
    case Kind::Float: case Kind::Double: {
        double v = 0;
        if (text) std::from_chars(text, text + len, v);
        if (c.kind == Kind::Float) {
            Store(f, static_cast<float>(v));
        } else {
            Store(f, v);
        }
        return;
    }
    case Kind::DateTime:
        // As SplitDateTime of the text up to its first NUL: a text shorter
        // than 19 characters leaves the field as it was.
        if (len >= 19 && !std::memchr(text, 0, 19)) {
            // Only the digit groups are copied, so the separators become NULs: "2024-03-05
            // 07:08:09" turns into the strings "2024", "03", "05", "07", "08" and "09" at bytes 0,
            // 5, 8, 11, 14 and 17.
            std::memset(f, 0, 20);
            std::memcpy(f, text, 4);
            for (int pos : {5, 8, 11, 14, 17}) std::memcpy(f + pos, text + pos, 2);
        }
        return;
    case Kind::Bytes:
        std::memset(f, 0, c.width);
        // All of the width may be filled, as no byte is kept for a terminator.
        if (len) std::memcpy(f, text, std::min<size_t>(len, c.width));
        return;
    case Kind::Bits: {
        const uint8_t mask = BitMask(c);
        const auto v = static_cast<uint8_t>(ParseInt(text, len) & mask);
        // Changes only this column's bits, as other columns may share the byte. With shift 2 and
        // mask 7, writing 5 into 0xFF clears to 0xE3 and then gives 0xE3 | 0x14 = 0xF7.
        f[0] = static_cast<uint8_t>((f[0] & ~(mask << c.bitShift)) | (v << c.bitShift));
        return;
    }
    case Kind::Custom: return;  // needs the whole record: DecodeColumns
    }
}

namespace {

unsigned long LengthOf(DbRow row, const unsigned long* lengths, unsigned idx) {
    if (!row[idx]) return 0;
    return lengths ? lengths[idx] : std::strlen(row[idx]);
}

void DecodeColumns(const Layout& layout, DbRow row, const unsigned long* lengths, unsigned columnCount,
                   uint8_t* record) {
    // Stops at the shorter of layout and row: surplus result columns are ignored, and fields
    // without a column keep their content.
    for (unsigned i = 0; i < layout.columns.size() && i < columnCount; ++i) {
        const Column& c = layout.columns[i];
        if (c.kind == Kind::Custom) {
            // The hook gets the record's start, not the field's, and must add the offset itself.
            if (c.hooks && c.hooks->decode) c.hooks->decode(c, row[i], LengthOf(row, lengths, i), record);
            continue;
        }
        DecodeField(c, row[i], LengthOf(row, lengths, i), record + c.offset);
    }
}

}  // namespace

void RowToRecord(const Layout& layout, DbRow row, const unsigned long* lengths, unsigned columnCount, void* record,
                 size_t recordLen) {
    if (!row || !record || recordLen == 0) return;
    // Decoded in a copy of the whole record, so that a short caller buffer
    // is never written past its end. Small records are decoded on the stack.
    const size_t n = std::min(recordLen, layout.recordSize);
    // A buffer that holds the full record is decoded in place, without the extra copy.
    if (n == layout.recordSize) {
        DecodeColumns(layout, row, lengths, columnCount, static_cast<uint8_t*>(record));
        return;
    }
    std::vector<uint8_t> work(layout.recordSize, 0);
    // The caller's bytes go in first, so fields that decoding leaves alone, such as a date with
    // too short a text, come back unchanged instead of zeroed.
    std::memcpy(work.data(), record, n);
    DecodeColumns(layout, row, lengths, columnCount, work.data());
    std::memcpy(record, work.data(), n);
}

// Fills a packed key buffer in the form KeyCondition reads, which must have room for KeySize
// bytes.
void RowToKey(const Layout& layout, int keyNo, DbRow row, const unsigned long* lengths, unsigned columnCount,
              void* key, bool keyColumnsOnly) {
    const Key* k = layout.KeyOf(keyNo);
    if (!k || !row || !key) return;
    auto* out = static_cast<uint8_t*>(key);
    std::vector<uint8_t> field;
    for (int i = 0; i < k->count; ++i) {
        // With keyColumnsOnly the result holds just the key's columns in key order, so the i-th
        // part is result column i; otherwise it is found at its place in the full layout.
        const unsigned idx = keyColumnsOnly ? static_cast<unsigned>(i) : k->columns[i];
        const Column& c = layout.columns[k->columns[i]];
        // Parts already copied stay in the buffer, and the rest of it is not touched.
        if (idx >= columnCount) return;
        // Zeroed for each part, so a column that DecodeField leaves alone gives zeros and not the
        // bytes of the previous part.
        field.assign(c.width, 0);
        DecodeField(c, row[idx], LengthOf(row, lengths, idx), field.data());
        std::memcpy(out, field.data(), c.width);
        out += c.width;
    }
}

}  // namespace zrtab
