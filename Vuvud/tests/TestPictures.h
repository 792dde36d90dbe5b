// Pieces of the picture tests: icon files (a 32x32 image of 24 bits whose
// right half is masked out) and parameter ids of block 3/1.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cstring>

#include "ZRCObj.h"
#include "zrplatform/paths.h"

inline void Le(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 32x32 icon of 24 bits: the left half `colour`, the right half masked out.
inline std::vector<unsigned char> IconFile(COLORREF colour) {
    const int w = 32, h = 32;
    std::vector<unsigned char> dib;
    Le(dib, 40, 4);
    Le(dib, w, 4);
    Le(dib, h * 2, 4);
    Le(dib, 1, 2);
    Le(dib, 24, 2);
    for (int i = 0; i < 6; ++i) Le(dib, 0, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            dib.push_back(GetBValue(colour));
            dib.push_back(GetGValue(colour));
            dib.push_back(GetRValue(colour));
        }
    for (int y = 0; y < h; ++y) {
        Le(dib, 0, 2);       // left 16 pixels shown
        Le(dib, 0xFFFF, 2);  // right 16 transparent
    }
    std::vector<unsigned char> file;
    Le(file, 0, 2);
    Le(file, 1, 2);
    Le(file, 1, 2);
    file.push_back(32);
    file.push_back(32);
    file.push_back(0);
    file.push_back(0);
    Le(file, 1, 2);
    Le(file, 24, 2);
    Le(file, static_cast<uint32_t>(dib.size()), 4);
    Le(file, 22, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

inline void WriteIconFile(const std::string& winPath, COLORREF colour) {
    auto bytes = IconFile(colour);
    std::filesystem::create_directories(std::filesystem::path(zrm::map_path(winPath)).parent_path());
    std::ofstream(zrm::map_path(winPath), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline ZRCPARID Par(const char* adr, uint16_t par) {
    ZRCPARID id{};
    std::memcpy(id.szSysAdr, adr, strnlen(adr, sizeof id.szSysAdr - 1));
    id.wBlockType = 3;
    id.wBlockNo = 1;
    id.wParNo = par;
    return id;
}
