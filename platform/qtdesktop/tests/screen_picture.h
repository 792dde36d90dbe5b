// What a picture of the screen (a PNG file) shows, for tests that look at
// it: its size, its pixels and how many colours it has.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zrtest {

struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    bool read = false;

    explicit ScreenPicture(const std::string& path) {
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(png);
            width = cairo_image_surface_get_width(png);
            height = cairo_image_surface_get_height(png);
            const int stride = cairo_image_surface_get_stride(png);
            const unsigned char* data = cairo_image_surface_get_data(png);
            pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
            read = true;
        }
        cairo_surface_destroy(png);
    }
    // The pixel at (x, y); 0xFFFFFFFF outside the picture.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // How many different colours it has (counted up to `enough`).
    size_t colours(size_t enough = 64) const {
        std::set<uint32_t> seen;
        for (uint32_t p : pixels) {
            seen.insert(p);
            if (seen.size() >= enough) break;
        }
        return seen.size();
    }
    // The first column from x0 (before x1) with a pixel other than `background`
    // between rows `top` and `bottom`; -1 for none.
    int first_ink(int x0, int x1, int top, int bottom, uint32_t background) const {
        for (int x = x0; x < x1 && x < width; ++x)
            for (int y = top; y < bottom; ++y)
                if (at(x, y) != background) return x;
        return -1;
    }
    // How many pixels have this colour.
    size_t count(uint32_t colour) const {
        size_t n = 0;
        for (uint32_t p : pixels) n += p == colour;
        return n;
    }
};

}  // namespace zrtest
