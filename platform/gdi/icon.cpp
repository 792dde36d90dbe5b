// Icons with pixels: .ico files read into 32-bit images (LoadImage with
// IMAGE_ICON and LR_LOADFROMFILE) and drawn by DrawIconEx. Resource icons
// stay handles standing for an id (resource.h).
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include "internal.h"
#include "zrplatform/paths.h"

namespace zrm::gdi {

namespace {

// Decodes icon directories into top-down ARGB pixels and keeps chosen images in a process-wide
// list whose element addresses serve as icon handles. load_icon_file reads a whole file, read_ico
// walks its directory, read_image decodes one entry, and create_icon stores a copy of the image
// picked. icon_image turns a handle back into an image, and draw_icon_image scales and blends one
// onto a context. g_mu guards the list; nothing here removes an image, so a pointer from
// icon_image stays valid after the lock is released.
std::mutex g_mu;
std::deque<IconImage> g_images;  // stable addresses: a handle is &g_images[i]

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One image: a DIB of doubled height (colours, XOR bits, AND mask).
bool read_image(const unsigned char* p, size_t size, IconImage& out) {
    if (size < 40 || le32(p) < 40 || le32(p) > size) return false;
    const uint32_t header = le32(p);
    const int width = static_cast<int32_t>(le32(p + 4));
    // The stored height counts the colour rows and the mask rows, so 64 means a 32-pixel-high
    // icon.
    const int height = static_cast<int32_t>(le32(p + 8)) / 2;
    const int bpp = le16(p + 14);
    uint32_t colours = le32(p + 32);
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || le32(p + 16) != BI_RGB) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (bpp > 8) colours = 0;
    else if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
    const size_t xor_at = header + colours * 4;
    // Rows are padded to 4 bytes: 48 pixels at 4 bpp are 192 bits, which gives 24 bytes; the mask
    // row below takes 8.
    const size_t xor_stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    const size_t and_at = xor_at + xor_stride * height;
    const size_t and_stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const bool has_mask = and_at + and_stride * height <= size;
    // Only 32-bit images may lack the mask. This check also keeps the colour table and the colour
    // rows inside the entry.
    if (and_at > size || (bpp != 32 && !has_mask)) return false;
    out.width = width;
    out.height = height;
    out.argb.assign(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row) {
        // DIB rows are stored bottom-up, while argb is filled from the top.
        const unsigned char* src = p + xor_at + xor_stride * (height - 1 - row);
        const unsigned char* mask = p + and_at + and_stride * (height - 1 - row);
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            if (bpp == 32) {
                argb = le32(src + x * 4);
                if ((argb >> 24) == 0) argb |= 0xFF000000u;  // no alpha values: the mask alone
            } else if (bpp == 24) {
                argb = 0xFF000000u | src[x * 3 + 2] << 16 | src[x * 3 + 1] << 8 | src[x * 3];
            } else {
                // The leftmost pixel sits in the high bits: at 4 bpp, x = 3 reads the low nibble
                // of src[1].
                unsigned index = bpp == 8 ? src[x] : bpp == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                                               : (src[x / 8] >> (7 - x % 8)) & 1;
                // A short colour table may have fewer entries than the index can express; entry 0
                // keeps the read inside the table.
                if (index >= colours) index = 0;
                const unsigned char* c = p + header + index * 4;
                argb = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
            }
            // A set mask bit drops the colour too, leaving a zero alpha that draw_icon_image
            // skips.
            if (has_mask && ((mask[x / 8] >> (7 - x % 8)) & 1)) argb = 0;
            out.argb[static_cast<size_t>(row) * width + x] = argb;
        }
    }
    return true;
}

}  // namespace

std::vector<IconImage> read_ico(const unsigned char* data, size_t size) {
    std::vector<IconImage> images;
    if (!data || size < 6 || le16(data) != 0 || le16(data + 2) != 1) return images;
    const unsigned count = le16(data + 4);
    if (6 + count * 16ull > size) return images;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        const uint32_t bytes = le32(e + 8), offset = le32(e + 12);
        // Subtracting from size avoids the 32-bit wrap that offset + bytes could have. Bad entries
        // are skipped, so positions in the result can differ from directory positions.
        if (offset > size || bytes > size - offset) continue;
        IconImage image;
        if (read_image(data + offset, bytes, image)) images.push_back(std::move(image));
    }
    return images;
}

HICON create_icon(const IconImage& image) {
    // draw_icon_image indexes argb without checking, so the pixel count must match the dimensions
    // here.
    if (image.width <= 0 || image.height <= 0 ||
        image.argb.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return nullptr;
    std::lock_guard<std::mutex> lk(g_mu);
    g_images.push_back(image);
    return reinterpret_cast<HICON>(&g_images.back());
}

const IconImage* icon_image(HICON icon) {
    std::lock_guard<std::mutex> lk(g_mu);
    // The handle is only compared, not dereferenced, so one that stands for a resource id simply
    // finds nothing.
    for (const IconImage& i : g_images)
        if (reinterpret_cast<HICON>(const_cast<IconImage*>(&i)) == icon) return &i;
    return nullptr;
}

HICON load_icon_file(LPCSTR name, int index) {
    std::ifstream f(zrm::map_path(name), std::ios::binary);
    if (!f) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<IconImage> images = read_ico(bytes.data(), bytes.size());
    if (images.empty() || index < 0 || static_cast<size_t>(index) >= images.size()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return create_icon(images[static_cast<size_t>(index)]);
}

bool draw_icon_image(HDC hdc, int x, int y, const IconImage& image, int cx, int cy) {
    if (cx <= 0) cx = image.width;
    if (cy <= 0) cy = image.height;
    for (int dy = 0; dy < cy; ++dy)
        for (int dx = 0; dx < cx; ++dx) {
            // Nearest-neighbour scaling: a 16-row image drawn 32 high takes row 31 * 16 / 32 = 15
            // for the last line.
            const uint32_t argb =
                image.argb[static_cast<size_t>(dy * image.height / cy) * image.width + dx * image.width / cx];
            const unsigned a = argb >> 24;
            if (a == 0) continue;
            unsigned r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            if (a < 255) {
                const COLORREF under = GetPixel(hdc, x + dx, y + dy);
                // Colours are not premultiplied: red 255 at alpha 128 over black gives 128.
                r = (r * a + GetRValue(under) * (255 - a)) / 255;
                g = (g * a + GetGValue(under) * (255 - a)) / 255;
                b = (b * a + GetBValue(under) * (255 - a)) / 255;
            }
            SetPixelV(hdc, x + dx, y + dy, RGB(r, g, b));
        }
    return true;
}

}  // namespace zrm::gdi
