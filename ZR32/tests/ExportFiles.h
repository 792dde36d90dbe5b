// What the log export tests share: files read whole, padded texts, the
// checksum header over a body, and value blobs as SQL literals.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exporttest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Pad(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

// The file as the export must write it: the header over the body.
inline std::string WithHeader(unsigned kind, const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) sum += c;
    char head[32];
    std::snprintf(head, sizeof head, "%02u %011d\r\n", kind, static_cast<int32_t>(sum));
    return head + body;
}

// Bytes as a hexadecimal SQL literal; `empty` for none.
inline std::string HexBytes(const std::vector<uint8_t>& bytes, const char* empty) {
    if (bytes.empty()) return empty;
    std::string out = "0x";
    char b[3];
    for (uint8_t c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// Little-endian floats as a hexadecimal SQL literal.
inline std::string Hex(const std::vector<float>& values, const char* empty = "NULL") {
    std::vector<uint8_t> bytes(values.size() * 4);
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return HexBytes(bytes, empty);
}

}  // namespace exporttest
