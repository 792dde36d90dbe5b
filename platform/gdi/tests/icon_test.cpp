// Icons from .ico files: read, loaded from a file and drawn with their
// pixels and mask, at their size and stretched; what is not an icon refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "windows.h"
#include "zrplatform/gdi.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 16x16 icon of 8 bits: palette 0 red, 1 blue; the top half red, the
// bottom half blue; the left 8 columns of the top row masked out.
Bytes make_ico() {
    const int w = 16, h = 16;
    Bytes dib;
    put(dib, 40, 4);
    put(dib, w, 4);
    put(dib, h * 2, 4);
    put(dib, 1, 2);
    put(dib, 8, 2);
    put(dib, 0, 4);
    put(dib, 0, 4);
    put(dib, 0, 4);
    put(dib, 0, 4);
    put(dib, 2, 4);  // two colours used
    put(dib, 0, 4);
    put(dib, 0x00FF0000, 4);  // 0: red (BGRA in the file)
    put(dib, 0x000000FF, 4);  // 1: blue
    for (int row = 0; row < h; ++row)  // bottom-up: the first 8 rows stored are the bottom half
        for (int x = 0; x < w; ++x) dib.push_back(row < 8 ? 1 : 0);
    for (int row = 0; row < h; ++row) {
        put(dib, row == h - 1 ? 0xFF : 0x00, 1);  // the top row's left 8 pixels transparent
        put(dib, 0, 3);
    }
    Bytes file;
    put(file, 0, 2);
    put(file, 1, 2);
    put(file, 1, 2);
    file.insert(file.end(), {16, 16, 2, 0});
    put(file, 1, 2);
    put(file, 8, 2);
    put(file, static_cast<uint32_t>(dib.size()), 4);
    put(file, 22, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

TEST(IconFiles, LoadedFromAFileAndDrawnWithTheirPixels) {
    const std::string path = "/tmp/zrm-icon-test-" + std::to_string(getpid()) + ".ico";
    Bytes ico = make_ico();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    std::remove(path.c_str());
    ASSERT_NE(icon, nullptr);
    const zrm::gdi::IconImage* image = zrm::gdi::icon_image(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);

    HDC dc = zrm::gdi::create_surface_dc(64, 64);
    RECT all{0, 0, 64, 64};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(DrawIcon(dc, 4, 4, icon));  // its own size
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255));  // masked
    EXPECT_EQ(GetPixel(dc, 12, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 19), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 20, 10), RGB(255, 255, 255));  // nothing beyond 16 pixels
    ASSERT_TRUE(DrawIconEx(dc, 30, 30, icon, 32, 32, 0, nullptr, DI_NORMAL));  // stretched
    EXPECT_EQ(GetPixel(dc, 30, 31), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 30, 32), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 61, 61), RGB(0, 0, 255));
    DeleteDC(dc);

    // A resource icon stays a placeholder, and is no image.
    EXPECT_EQ(zrm::gdi::icon_image(LoadIcon(nullptr, IDI_APPLICATION)), nullptr);
}

TEST(IconFiles, WhatIsNoIconIsRefused) {
    Bytes ico = make_ico();
    EXPECT_EQ(zrm::gdi::read_ico(ico.data(), ico.size()).size(), 1u);
    EXPECT_TRUE(zrm::gdi::read_ico(ico.data(), 8).empty());  // cut short
    Bytes past = ico;
    past[6 + 12] = 0xFF;  // the image's offset past the end
    EXPECT_TRUE(zrm::gdi::read_ico(past.data(), past.size()).empty());
    Bytes cursor = ico;
    cursor[2] = 2;  // a cursor file
    EXPECT_TRUE(zrm::gdi::read_ico(cursor.data(), cursor.size()).empty());
    EXPECT_EQ(LoadImage(nullptr, "/tmp/zrm-no-such-icon.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
