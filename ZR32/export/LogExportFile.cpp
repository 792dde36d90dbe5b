/*
 * Builds and parses the text pieces of an exported log file and reads such a file back through a
 * sliding buffer. The free functions keep no state; Reader holds the open file, with base_ as the
 * file offset of the buffer's first byte and pos_ as the next unread byte in it. Open has to
 * succeed first, then Load fills the buffer and Line moves through it. Bytes and Sum may run in
 * between because they put the file position back.
 */
#include "LogExportFile.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zrplatform/paths.h"

namespace zrlogfile {

// The text has a fixed width, so a header can later be overwritten in place: kind 2 with checksum
// -5 gives "02 -0000000005", 14 characters.
std::string FormatHeader(unsigned kind, int32_t checksum) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u %011d", kind, checksum);
    return buf;
}

int ParseKind(const std::string& firstBytes) {
    if (firstBytes.size() < 2) return 0;
    return std::atoi(firstBytes.substr(0, 2).c_str());
}

int32_t ParseChecksum(const std::string& number11) {
    return number11.size() == 11 ? static_cast<int32_t>(std::strtol(number11.c_str(), nullptr, 10)) : 0;
}

std::string TitleLine(const char* name) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%-31s\r\n", name);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf) return buf;
    return std::string(name) + kLineEnd;
}

std::string TableHeaderLine(const char* date, const char* time, int columns, const char* sep) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " %9s/%-8s", date, time);
    std::string line = std::string(buf) + sep;
    for (int j = 1; j <= std::min(columns, kMaxColumns); ++j) {
        std::snprintf(buf, sizeof buf, "[%02d]", j);
        line += buf;
        line += sep;
    }
    return line + kLineEnd;
}

// Finds the separator that stands before the closing line ends: in ";\r\n\r\n" it is the first of
// the five bytes, otherwise the third, as in "12;\r\n".
char SeparatorOfFileEnd(const std::string& last5, char current) {
    if (last5.size() != 5) return current;
    return last5.compare(1, 4, "\r\n\r\n") == 0 ? last5[0] : last5[2];
}

std::vector<std::string> Fields(const std::string& line, size_t skip, char sep) {
    std::vector<std::string> out;
    if (skip > line.size()) return out;
    size_t from = skip;
    while (true) {
        const size_t s = line.find(sep, from);
        out.push_back(line.substr(from, s == std::string::npos ? std::string::npos : s - from));
        if (s == std::string::npos) break;
        from = s + 1;
    }
    return out;
}

bool IsTableHeader(const std::string& firstField) {
    std::string s;
    for (char ch : firstField)
        if (ch != ' ' && ch != '/') s += ch;
    return s == "DateTime";
}

// A leading '*' yields FLT_MAX. With ';' between the fields "21,5" becomes 21.5; with ',' between
// them a comma can't be a decimal sign and is left alone.
float ParseValue(std::string text, char sep) {
    if (!text.empty() && text[0] == '*') return FLT_MAX;
    if (sep != ',') {
        const size_t comma = text.find(',');
        if (comma != std::string::npos) text[comma] = '.';
    }
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// All bits set form a NaN, which compares unequal even to itself, so it has to be tested with
// isnan or by its bits.
float MissingValue() {
    const uint32_t bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ---- the read window ----

Reader::~Reader() {
    if (f_) std::fclose(f_);
}

Reader::OpenResult Reader::Open(const std::string& path) {
    f_ = std::fopen(zrm::map_path(path).c_str(), "rb");
    if (!f_) return kCannotOpen;
    try {
        buf_.assign(kReadWindow, 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    std::fseek(f_, 0, SEEK_END);
    const long size = std::ftell(f_);
    size_ = size > 0 ? static_cast<size_t>(size) : 0;
    return kOpened;
}

std::string Reader::Bytes(size_t offset, size_t n) {
    std::string out(std::min(n, offset < size_ ? size_ - offset : 0), '\0');
    if (out.empty()) return out;
    const long keep = std::ftell(f_);
    std::fseek(f_, static_cast<long>(offset), SEEK_SET);
    out.resize(std::fread(out.data(), 1, out.size(), f_));
    std::fseek(f_, keep, SEEK_SET);
    return out;
}

// Bytes are added as unsigned values, so 0xE4 counts 228, and the sum wraps modulo 2^32. What lies
// before kDataOffset is left out.
uint32_t Reader::Sum(const std::function<void(size_t)>& perWindow) {
    uint32_t sum = 0;
    for (size_t at = kDataOffset; at < size_; at += kSumWindow) {
        const std::string window = Bytes(at, kSumWindow);
        for (unsigned char ch : window) sum += ch;
        if (perWindow) perWindow(window.size());
        if (window.size() < kSumWindow) break;
    }
    return sum;
}

void Reader::Load(size_t skip) {
    base_ = 0;
    Fill();
    pos_ = std::min(skip, len_);
}

void Reader::Fill() {
    std::fseek(f_, static_cast<long>(base_), SEEK_SET);
    len_ = std::fread(buf_.data(), 1, kSumWindow, f_);
    std::fill(buf_.begin() + static_cast<long>(len_), buf_.end(), 0);
    pos_ = 0;
}

// A full read means that more may follow. Moving base_ up by pos_ before Fill reads the unread
// tail again at the buffer's front, so a line cut by the window's end becomes whole.
void Reader::RefillWhenLow() {
    if (len_ == kSumWindow && len_ - pos_ < kRefillBelow) {
        base_ += pos_;
        Fill();
    }
}

// With take false the line is only peeked at. At the end of the data the result is empty, just
// like a blank line.
std::string Reader::Line(bool take) {
    RefillWhenLow();
    const char* from = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
    std::string line(from, lf ? lf : end);
    if (take) pos_ = lf ? static_cast<size_t>(lf - buf_.data()) + 1 : len_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zrlogfile
