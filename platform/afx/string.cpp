// CString, the Windows run-time's printf formats, run-time classes, CRect.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "afxwin.h"

namespace {

// Upper case by the Windows-1252 layout, independent of the C locale. The unsigned copy is needed
// because char may be signed, which would make the accented letters negative and fail the range
// tests.
char upper_1252(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // Accented letters lie 32 apart like the ASCII ones: 0xE9 becomes 0xC9. 0xF7 is the division
    // sign, sitting among the letters without a case.
    if ((u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 32);
    // These three letters lie only 16 above their capitals, for example 0x9A and 0x8A.
    if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 16);
    if (u == 0xFF) return static_cast<char>(0x9F);
    return c;
}

// The inverse of upper_1252, with the multiplication sign 0xD7 as the exception in the letter
// range.
char lower_1252(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if ((u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
    if (u == 0x9F) return static_cast<char>(0xFF);
    return c;
}

// The test of c matters because strchr also finds the terminating zero, so a NUL in the string
// would count as a member of any set. A null set has no members.
bool in_set(char c, const char* set) { return set && c && std::strchr(set, c); }

// UTF-16 to Windows-1252 ('?' for what the code page lacks).
std::string narrow(const char16_t* w, long max) {
    std::string out;
    if (!w) return "(null)";
    for (long i = 0; w[i] && (max < 0 || i < max); ++i) out += zrm::gdi::unicode_to_cp1252(static_cast<char32_t>(w[i]));
    return out;
}

}  // namespace

namespace zrm::afx {

// Parses the format itself and hands only numbers to snprintf, with a rebuilt specification,
// because sizes such as I64 and the wide strings follow Windows rules rather than the host's. A
// null format gives an empty string.
std::string format_v(const char* fmt, va_list args) {
    std::string out;
    if (!fmt) return out;
    va_list ap;
    // Arguments are read from a copy, so the caller's va_list is not advanced.
    va_copy(ap, args);
    char buf[512];
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p && std::strchr("-+ #0", *p)) flags += *p++;
        // -1 stands for not given, which differs from 0: "%.0f" and "%f" print differently. A
        // negative precision passed through '*' also counts as not given.
        int width = -1, precision = -1;
        if (*p == '*') {
            width = va_arg(ap, int);
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        // Size: h and hh narrow, l is 32-bit (long is 32-bit here), ll / I64 / I are 64-bit.
        int size = 0;  // -2 char, -1 short, 0 int, 1 long long
        bool wide = false;
        for (;;) {
            // A first h gives -1 and a second gives -2, so "hh" selects char.
            if (*p == 'h') { size = size == -1 ? -2 : -1; ++p; }
            else if (*p == 'l' && p[1] == 'l') { size = 1; p += 2; }
            else if (*p == 'l' || *p == 'w') { wide = true; ++p; }
            else if (*p == 'I' && p[1] == '6' && p[2] == '4') { size = 1; p += 3; }
            else if (*p == 'I' && p[1] == '3' && p[2] == '2') { size = 0; p += 3; }
            else if (*p == 'I') { size = 1; ++p; }
            else if (*p == 'L' || *p == 'z' || *p == 't' || *p == 'j') { if (*p != 'L') size = 1; ++p; }
            else break;
        }
        // At the end of the format conv is zero and the default case below copies the unfinished
        // text, so "50%" comes out as it stands.
        char conv = *p ? *p++ : '\0';
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        switch (conv) {
            case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
                long long v;
                if (size == 1) v = va_arg(ap, long long);
                else v = va_arg(ap, int);
                bool is_signed = conv == 'd' || conv == 'i';
                // Cuts the value to its stated size before it is printed as long long. "%hd" of
                // 70000 prints 4464, and "%x" of -1 gives ffffffff, not sixteen digits.
                if (size == -1) v = is_signed ? static_cast<long long>(static_cast<short>(v)) : static_cast<long long>(static_cast<unsigned short>(v));
                else if (size == -2) v = is_signed ? static_cast<long long>(static_cast<signed char>(v)) : static_cast<long long>(static_cast<unsigned char>(v));
                else if (size == 0) v = is_signed ? static_cast<long long>(static_cast<int>(v)) : static_cast<long long>(static_cast<unsigned>(v));
                spec += "ll";
                spec += conv;
                std::snprintf(buf, sizeof buf, spec.c_str(), v);
                out += buf;
                break;
            }
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
                double v = va_arg(ap, double);
                spec += conv;
                std::snprintf(buf, sizeof buf, spec.c_str(), v);
                out += buf;
                break;
            }
            case 'c': case 'C': {
                int v = va_arg(ap, int);
                char c = (wide || conv == 'C') ? zrm::gdi::unicode_to_cp1252(static_cast<char32_t>(v & 0xFFFF))
                                               : static_cast<char>(v);
                std::string s(1, c);
                // Padded by hand, since the character may be NUL: it is then still added to the
                // result, where text taken from a C string would end.
                int pad = width > 1 ? width - 1 : 0;
                bool left = flags.find('-') != std::string::npos;
                out += left ? s + std::string(static_cast<size_t>(pad), ' ') : std::string(static_cast<size_t>(pad), ' ') + s;
                break;
            }
            case 's': case 'S': {
                std::string s;
                if (wide || conv == 'S') s = narrow(va_arg(ap, const char16_t*), precision);
                else {
                    const char* v = va_arg(ap, const char*);
                    // With a precision the length is sought no further than that, so the argument
                    // need not be terminated within it.
                    s = v ? std::string(v, precision >= 0 ? strnlen(v, static_cast<size_t>(precision)) : std::strlen(v))
                          : std::string("(null)");
                }
                // This also shortens the "(null)" text: "%.3s" of a null pointer gives "(nu".
                if (precision >= 0 && s.size() > static_cast<size_t>(precision)) s.resize(static_cast<size_t>(precision));
                if (width > 0 && s.size() < static_cast<size_t>(width)) {
                    size_t pad = static_cast<size_t>(width) - s.size();
                    // A '-' flag wins over '0'; otherwise '0' pads strings with zeros as well, so
                    // "%05s" of "ab" gives "000ab".
                    if (flags.find('-') != std::string::npos) s += std::string(pad, ' ');
                    else s = std::string(pad, flags.find('0') != std::string::npos ? '0' : ' ') + s;
                }
                out += s;
                break;
            }
            case 'p': {
                void* v = va_arg(ap, void*);
                // Sixteen upper-case digits without a 0x prefix; flags, width and precision are
                // ignored.
                std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
                out += buf;
                break;
            }
            case 'n':
                (void)va_arg(ap, void*);  // never written
                break;
            default:
                out.append(start, p);
                break;
        }
    }
    va_end(ap);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = format_v(fmt, ap);
    va_end(ap);
    return s;
}

}  // namespace zrm::afx

// ---- CString ----

int CString::Compare(const char* s) const { return std::strcmp(s_.c_str(), s ? s : ""); }

// Folds both sides with upper_1252 and compares them as unsigned bytes, so accented letters sort
// after ASCII. Null compares as the empty string.
int CString::CompareNoCase(const char* s) const {
    const char* a = s_.c_str();
    const char* b = s ? s : "";
    for (;; ++a, ++b) {
        auto x = static_cast<unsigned char>(upper_1252(*a)), y = static_cast<unsigned char>(upper_1252(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // A negative start moves to 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc". A
    // count beyond the end is cut by substr.
    first = std::max(0, first);
    if (first >= GetLength() || count <= 0) return CString();
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return count <= 0 ? CString() : CString(s_.substr(0, static_cast<size_t>(count))); }

CString CString::Right(int count) const {
    if (count <= 0) return CString();
    // Must come before the subtraction below, which would wrap around for a count larger than the
    // size.
    if (count >= GetLength()) return *this;
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

// Returns the leading run of characters from set, empty for a null set. SpanExcluding is the
// opposite and returns the whole string for a null set.
CString CString::SpanIncluding(const char* set) const {
    size_t n = 0;
    while (n < s_.size() && in_set(s_[n], set)) ++n;
    return CString(s_.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
    size_t n = 0;
    while (n < s_.size() && !in_set(s_[n], set)) ++n;
    return CString(s_.substr(0, n));
}

CString& CString::MakeUpper() {
    for (char& c : s_) c = upper_1252(c);
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : s_) c = lower_1252(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (char& c : s_)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const char* from, const char* to) {
    // An empty search text would match at every position and the loop below would not end.
    if (!from || !*from) return 0;
    // Copied first, because either pointer may lead into this string's own buffer, which the
    // replacements change.
    std::string f(from), t(to ? to : "");
    int n = 0;
    // The search resumes after the inserted text, so replacing "a" by "aa" ends. Matches do not
    // overlap: "aaa" with "aa" to "b" becomes "ba" and counts 1.
    for (size_t pos = 0; (pos = s_.find(f, pos)) != std::string::npos; pos += t.size(), ++n) s_.replace(pos, f.size(), t);
    return n;
}

int CString::Remove(char c) {
    size_t before = s_.size();
    std::erase(s_, c);
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char c) { return Insert(index, std::string(1, c).c_str()); }

int CString::Insert(int index, const char* s) {
    // A negative index inserts at the front and one past the end appends; the new length is
    // returned.
    index = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(index), s ? s : "");
    return GetLength();
}

// An index outside the string or a count below 1 changes nothing; a count past the end removes the
// rest. The resulting length is returned in all cases.
int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::TrimLeft(const char* set) {
    size_t n = 0;
    while (n < s_.size() && in_set(s_[n], set)) ++n;
    s_.erase(0, n);
    return *this;
}

CString& CString::TrimRight(const char* set) {
    size_t n = s_.size();
    while (n > 0 && in_set(s_[n - 1], set)) --n;
    s_.resize(n);
    return *this;
}

CString& CString::TrimLeft() { return TrimLeft(" \t\r\n\v\f"); }
CString& CString::TrimRight() { return TrimRight(" \t\r\n\v\f"); }
CString& CString::TrimLeft(char c) { return TrimLeft(std::string(1, c).c_str()); }
CString& CString::TrimRight(char c) { return TrimRight(std::string(1, c).c_str()); }
// Trimming the end first leaves fewer characters to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char c) { return TrimRight(c).TrimLeft(c); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

int CString::Find(char c, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = s_.find(c, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* s, int start) const {
    // Unlike in the search for a character, start may equal the length, where an empty search text
    // is still found.
    if (!s || start < 0 || start > GetLength()) return -1;
    size_t p = s_.find(s, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
    size_t p = s_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
    size_t p = s_.find_first_of(set ? set : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Call repeatedly with the same start until it becomes -1, which comes with an empty result. Runs
// of delimiters are skipped, so no empty tokens appear.
CString CString::Tokenize(const char* delimiters, int& start) const {
    if (start < 0) return CString();
    size_t b = s_.find_first_not_of(delimiters ? delimiters : "", static_cast<size_t>(start));
    if (b == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t e = s_.find_first_of(delimiters ? delimiters : "", b);
    if (e == std::string::npos) e = s_.size();
    // Steps past the delimiter. For "a,b" start goes 0, 2, 4; 4 lies beyond the end, so the third
    // call finds nothing and sets -1.
    start = static_cast<int>(std::min(e + 1, s_.size() + 1));
    return CString(s_.substr(b, e - b));
}

void CString::FormatV(const char* fmt, va_list args) { s_ = zrm::afx::format_v(fmt, args); }

void CString::Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The result is complete before s_ is replaced, so an argument may point into this very
    // string.
    s_ = zrm::afx::format_v(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    s_ += zrm::afx::format_v(fmt, ap);
    va_end(ap);
}

// Returns FALSE and leaves the string empty when loading fails; an empty resource text looks the
// same.
BOOL CString::LoadString(UINT id) {
    char buf[4096];
    int n = ::LoadString(AfxGetResourceHandle(), id, buf, sizeof buf);
    s_.assign(buf, static_cast<size_t>(std::max(n, 0)));
    return n > 0;
}

// Growing fills with NULs and already changes GetLength, so call ReleaseBuffer after writing. The
// pointer holds until the string is next changed.
char* CString::GetBuffer(int min_length) {
    if (min_length > GetLength()) s_.resize(static_cast<size_t>(min_length));
    return s_.data();
}

char* CString::GetBufferSetLength(int length) {
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}

void CString::ReleaseBuffer(int new_length) {
    // A negative length means up to the first NUL: after GetBuffer(100) and writing "abc", the
    // length becomes 3.
    if (new_length < 0) new_length = static_cast<int>(strnlen(s_.c_str(), s_.size()));
    // Can only shorten, so a length larger than the buffer is cut to it.
    s_.resize(static_cast<size_t>(std::min(new_length, GetLength())));
}

CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
CString operator+(const CString& a, const char* b) { return CString(a.str() + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.str()); }
CString operator+(const CString& a, char b) { return CString(a.str() + b); }
CString operator+(char a, const CString& b) { return CString(a + b.str()); }

// ---- run-time classes ----

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// Null for a class that registered no creating function.
CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Walks up the base classes comparing addresses of the records, not names. A class counts as
// derived from itself, and a null base gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

// ---- CRect ----

BOOL CRect::IntersectRect(const RECT* a, const RECT* b) {
    SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    // Rectangles that do not meet produce a right edge left of the left one; they are reset to all
    // zeros. Those that merely touch, such as 0 to 10 and 10 to 20, also count as empty.
    if (IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    return TRUE;
}

BOOL CRect::UnionRect(const RECT* a, const RECT* b) {
    // An empty rectangle is left out, or one at (0, 0) would stretch the union to the origin. The
    // copies let a or b be this rectangle itself.
    CRect ra(a), rb(b);
    if (ra.IsRectEmpty()) *this = rb;
    else if (rb.IsRectEmpty()) *this = ra;
    else SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom));
    return !IsRectEmpty();
}
