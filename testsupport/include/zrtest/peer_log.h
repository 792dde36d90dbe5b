// The log of a test peer program: one line per record or event it sees,
// flushed at once so the test can read it while the peer runs.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zrtest {

class PeerLog {
public:
    void Open(const char* path) { file_ = std::fopen(path, "a"); }
    void Close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!file_) return;
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(file_, fmt, ap);
        va_end(ap);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    FILE* file_ = nullptr;
};

// Bytes as lower-case hex digits, two per byte.
inline std::string HexBytes(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[p[i] >> 4]);
        s.push_back(kDigits[p[i] & 15]);
    }
    return s;
}

}  // namespace zrtest
