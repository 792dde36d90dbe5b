// The log of a test peer program: one line per record or event it sees,
// flushed at once so the test can read it while the peer runs.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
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

// The whole of a peer's log as it stands ("" while there is none).
inline std::string ReadPeerLog(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// How often what occurs in text.
inline int CountIn(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace zrtest
