// BMP files for the picture tests, built byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zrplatform/paths.h"

namespace testbmp {

inline void Le(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Spec {
    int width = 8, height = 4, bits = 8;
    uint32_t colours = 0;  // colours-used field; the table holds max(colours, 2^bits up to 256) entries
    uint32_t compression = 0;
    bool core = false;     // the old 12-byte header with 3-byte table entries
    // The colour of table entry i (blue, green, red) and the index of pixel (x, y from the top).
    uint32_t (*colour)(int i) = [](int i) { return static_cast<uint32_t>(i * 0x010203); };
    int (*pixel)(int x, int y) = [](int x, int) { return x; };
};

// An 8-bit (or 24-bit, 4-bit ...) BMP file.
inline std::vector<unsigned char> Make(const Spec& s) {
    const int tableCount = s.bits > 8 ? 0 : static_cast<int>(s.colours ? s.colours : (1u << s.bits));
    const int entry = s.core ? 3 : 4;
    const int header = s.core ? 12 : 40;
    const int stride = ((s.width * s.bits + 31) / 32) * 4;
    const uint32_t offset = 14 + header + tableCount * entry;
    std::vector<unsigned char> f;
    Le(f, 0x4D42, 2);
    Le(f, offset + stride * s.height, 4);
    Le(f, 0, 4);
    Le(f, offset, 4);
    if (s.core) {
        Le(f, 12, 4);
        Le(f, s.width, 2);
        Le(f, s.height, 2);
        Le(f, 1, 2);
        Le(f, s.bits, 2);
    } else {
        Le(f, 40, 4);
        Le(f, static_cast<uint32_t>(s.width), 4);
        Le(f, static_cast<uint32_t>(s.height), 4);
        Le(f, 1, 2);
        Le(f, s.bits, 2);
        Le(f, s.compression, 4);
        Le(f, stride * s.height, 4);
        Le(f, 2835, 4);
        Le(f, 2835, 4);
        Le(f, s.colours, 4);
        Le(f, 0, 4);
    }
    for (int i = 0; i < tableCount; ++i) Le(f, s.colour(i), entry);
    for (int y = s.height - 1; y >= 0; --y) {
        std::vector<unsigned char> row(static_cast<size_t>(stride), 0);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = static_cast<uint32_t>(s.pixel(x, y));
            if (s.bits == 8) row[static_cast<size_t>(x)] = static_cast<unsigned char>(v);
            else if (s.bits == 24) for (int b = 0; b < 3; ++b) row[static_cast<size_t>(x * 3 + b)] = static_cast<unsigned char>(v >> (8 * b));
            else if (s.bits == 4) row[static_cast<size_t>(x / 2)] |= static_cast<unsigned char>((v & 15) << (x % 2 ? 0 : 4));
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

inline void Write(const std::string& winPath, const std::vector<unsigned char>& bytes) {
    const std::string path = zrm::map_path(winPath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit picture: the left half red, the right half blue, a green band along the top 10 rows.
inline std::vector<unsigned char> Halves(int width, int height) {
    Spec s;
    s.width = width;
    s.height = height;
    s.bits = 24;
    static int w;
    w = width;
    s.pixel = [](int x, int y) { return y < 10 ? 0x00C000 : x < w / 2 ? 0xFF0000 : 0x0000FF; };  // 0xRRGGBB
    auto f = Make(s);
    return f;
}

}  // namespace testbmp
