// Bitmaps, DIBs and BMP files, raster blits, bitmap resources, palettes of
// a context.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "internal.h"
#include "zrplatform/paths.h"

namespace zrm::gdi {
namespace {

// Converts between packed DIB bits, BMP files and cairo surfaces, and copies pixels between device
// contexts. Parsed headers, masks and colours live in a Dib, which decode and encode use to turn
// rows into 32-bit pixels and back. A bitmap with bits of its own keeps them beside its surface;
// dib_pull brings the caller's changes to the surface and dib_push writes drawing back, both
// judged against copies left by the last exchange. The blit calls meet in one routine, and the
// loading calls pass through the parser. Pulling has to come before drawing and pushing after it.
constexpr WORD kBM = 0x4D42;

// Copies the bytes out, since values in a BMP may lie at addresses not aligned for their type.
template <class T>
T rd(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// DIB rows are padded to 32 bits: a 24-bit row of 3 pixels has 72 bits, which round up to 96, or
// 12 bytes.
size_t dib_stride(const BITMAPINFOHEADER& h) {
    return ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

// Returns false so that a check can record its reason and leave in one statement; err may be null.
bool fail(std::string* err, const char* what) {
    if (err) *err = what;
    return false;
}

// Parses a DIB header with its masks and colour table from p (avail bytes).
bool parse_info(const unsigned char* p, size_t avail, Dib& out, size_t& used, std::string* err) {
    // The first four bytes give the header's size, which decides the layout of the rest, so they
    // are checked before anything else is read.
    if (avail < 4) return fail(err, "truncated bitmap header");
    DWORD hsize = rd<DWORD>(p);
    BITMAPINFOHEADER& h = out.info;
    if (hsize == sizeof(BITMAPCOREHEADER)) {
        if (avail < hsize) return fail(err, "truncated bitmap header");
        auto c = rd<BITMAPCOREHEADER>(p);
        out.core = true;
        // The old core header is widened to the newer form so that later code handles one layout.
        // Cleared fields mean no compression and no stated colour count; its height is unsigned,
        // so such a bitmap is bottom-up.
        h = BITMAPINFOHEADER{};
        h.biSize = c.bcSize;
        h.biWidth = c.bcWidth;
        h.biHeight = c.bcHeight;
        h.biPlanes = c.bcPlanes;
        h.biBitCount = c.bcBitCount;
    } else if (hsize >= sizeof(BITMAPINFOHEADER) && hsize <= 1024) {
        if (avail < hsize) return fail(err, "truncated bitmap header");
        h = rd<BITMAPINFOHEADER>(p);
        // Longer headers begin with the same 40 bytes; the rest is kept for write_bmp and because
        // it may hold the colour masks.
        out.header_extra.assign(p + sizeof(BITMAPINFOHEADER), p + hsize);
    } else {
        return fail(err, "unknown bitmap header size");
    }
    // From here on used stays at or below avail, which the unsigned subtractions further down
    // depend on.
    used = hsize;
    // A negative height is valid and means that the rows run from the top; a zero height is
    // refused.
    if (h.biWidth <= 0 || h.biHeight == 0) return fail(err, "bitmap width or height out of range");
    // Widened before abs, because the smallest 32-bit integer has no positive counterpart.
    int64_t ah = std::abs(static_cast<int64_t>(h.biHeight));
    if (h.biWidth > 32768 || ah > 32768 || static_cast<int64_t>(h.biWidth) * ah > (int64_t(1) << 28))
        return fail(err, "bitmap too large");
    if (h.biPlanes != 1) return fail(err, "bitmap planes must be 1");
    WORD bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return fail(err, "unsupported bit count");
    if (h.biCompression == BI_BITFIELDS) {
        if (bc != 16 && bc != 32) return fail(err, "bit fields need 16 or 32 bits");
        // A 40-byte header is followed by three separate masks, so the colour table starts at byte
        // 52. Longer headers carry the masks inside, in header_extra.
        if (hsize == sizeof(BITMAPINFOHEADER)) {
            if (avail < used + 12) return fail(err, "truncated bit field masks");
            out.masks.assign(p + used, p + used + 12);
            used += 12;
        }
    } else if (h.biCompression != BI_RGB) {
        return fail(err, "compressed bitmaps are not supported");
    }
    size_t ncol = 0;
    if (bc <= 8) {
        size_t limit = size_t(1) << bc;
        if (h.biClrUsed > limit) return fail(err, "colour count above the format's limit");
        // Zero means a full table: a 4-bit bitmap with 0 has 16 colours, with 10 it has 10. A core
        // header has no count, so its table is full.
        ncol = (out.core || h.biClrUsed == 0) ? limit : h.biClrUsed;
    } else if (!out.core) {
        // Above 8 bits the table is a mere hint, but its bytes still precede the pixels. Dividing
        // the space left avoids an overflow in multiplying a huge count.
        if (h.biClrUsed > (avail - used) / 4) return fail(err, "colour table beyond the data");
        ncol = h.biClrUsed;
    }
    // Core tables store three bytes per colour, the others four; both are kept as RGBQUAD, with a
    // zero last byte for core.
    size_t entry = out.core ? 3 : 4;
    if (ncol * entry > avail - used) return fail(err, "truncated colour table");
    out.colours.resize(ncol);
    for (size_t i = 0; i < ncol; ++i) {
        const unsigned char* e = p + used + i * entry;
        out.colours[i] = RGBQUAD{e[0], e[1], e[2], out.core ? BYTE(0) : e[3]};
    }
    used += ncol * entry;
    return true;
}

// Takes the masks from behind the header, else from a longer header's extra bytes, else the
// defaults: 5-5-5 for 16 bits and 8-8-8 otherwise.
void masks_of(const Dib& d, DWORD& r, DWORD& g, DWORD& b) {
    if (d.info.biCompression == BI_BITFIELDS) {
        const unsigned char* m = d.masks.size() >= 12 ? d.masks.data()
                                 : d.header_extra.size() >= 12 ? d.header_extra.data() : nullptr;
        if (m) {
            r = rd<DWORD>(m);
            g = rd<DWORD>(m + 4);
            b = rd<DWORD>(m + 8);
            return;
        }
    }
    if (d.info.biBitCount == 16) r = 0x7C00, g = 0x03E0, b = 0x001F;
    else r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
}

// Scales a masked field up to 0..255. With mask 0x03E0 the shift is 5 and max is 31, so a field of
// 16 becomes 16 * 255 / 31 = 131. An empty mask gives 0 and must leave early, as __builtin_ctz is
// undefined for zero.
unsigned extract(DWORD v, DWORD mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    DWORD max = mask >> shift;
    return static_cast<unsigned>(((v & mask) >> shift) * 255 / max);
}

// The way back from extract, rounded to the nearest step: 131 with mask 0x03E0 gives (131 * 31 +
// 127) / 255 = 16, the value it came from.
DWORD insert(unsigned c, DWORD mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    DWORD max = mask >> shift;
    return ((c * max + 127) / 255) << shift;
}

// The row of a DIB that holds picture row y (0 = top).
size_t row_of(const Dib& d, int y) {
    int h = std::abs(d.info.biHeight);
    return static_cast<size_t>(d.info.biHeight > 0 ? h - 1 - y : y);
}

// Turns DIB rows y0 up to y1 into opaque 32-bit pixels. out stands for the whole picture even when
// a part is asked for: pixel (x, y) lands at y * out_stride_px + x. A negative y1 or x1 means up
// to the edge.
void decode(const Dib& d, const unsigned char* bits, uint32_t* out, int out_stride_px, int y0 = 0, int y1 = -1,
            int x0 = 0, int x1 = -1) {
    int w = d.info.biWidth, h = std::abs(d.info.biHeight);
    size_t stride = dib_stride(d.info);
    WORD bc = d.info.biBitCount;
    DWORD rm, gm, bm;
    masks_of(d, rm, gm, bm);
    auto pal = [&](unsigned i) -> uint32_t {
        // Pixel values may exceed a short colour table; such an index is shown as black.
        if (i >= d.colours.size()) return 0xFF000000u;
        const RGBQUAD& q = d.colours[i];
        return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    if (y1 < 0) y1 = h;
    if (x1 < 0 || x1 > w) x1 = w;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = bits + row_of(d, y) * stride;
        uint32_t* o = out + static_cast<size_t>(y) * out_stride_px;
        for (int x = x0; x < x1; ++x) {
            switch (bc) {
                // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right
                // by 5.
                case 1: o[x] = pal((row[x >> 3] >> (7 - (x & 7))) & 1); break;
                // An even x is in the high half of the byte, an odd x in the low half.
                case 4: o[x] = pal((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); break;
                case 8: o[x] = pal(row[x]); break;
                case 16: {
                    DWORD v = rd<WORD>(row + 2 * x);
                    o[x] = 0xFF000000u | (extract(v, rm) << 16) | (extract(v, gm) << 8) | extract(v, bm);
                    break;
                }
                // Bytes are stored blue, green, red.
                case 24: o[x] = 0xFF000000u | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
                default: {
                    DWORD v = rd<DWORD>(row + 4 * x);
                    o[x] = 0xFF000000u | (extract(v, rm) << 16) | (extract(v, gm) << 8) | extract(v, bm);
                }
            }
        }
    }
}

// Finds the table entry with the smallest squared distance; among equals the first wins, and an
// empty table gives 0. The cache holds answers for one colour table, so a cache that is kept has
// to be emptied when the colours change.
unsigned nearest_index(const Dib& d, uint32_t px, std::unordered_map<uint32_t, unsigned>& cache) {
    // The top byte is dropped so that pixels differing just there share a cache entry.
    px &= 0xFFFFFF;
    auto it = cache.find(px);
    if (it != cache.end()) return it->second;
    unsigned best = 0;
    long best_d = -1;
    int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    for (unsigned i = 0; i < d.colours.size(); ++i) {
        const RGBQUAD& q = d.colours[i];
        long dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
        long dist = dr * dr + dg * dg + db * db;
        if (best_d < 0 || dist < best_d) best_d = dist, best = i;
        if (dist == 0) break;
    }
    cache.emplace(px, best);
    return best;
}

using NearestCache = std::unordered_map<uint32_t, unsigned>;
// The reverse of decode, with the same addressing: in stands for the whole picture and y0, y1, x0,
// x1 pick the part to write. Passing kept lets the colour search carry over from one call to the
// next; otherwise its results last for this call.
void encode(const Dib& d, unsigned char* bits, const uint32_t* in, int in_stride_px, int y0 = 0, int y1 = -1,
            NearestCache* kept = nullptr, int x0 = 0, int x1 = -1) {
    int w = d.info.biWidth, h = std::abs(d.info.biHeight);
    size_t stride = dib_stride(d.info);
    WORD bc = d.info.biBitCount;
    DWORD rm, gm, bm;
    masks_of(d, rm, gm, bm);
    NearestCache local;
    NearestCache& cache = kept ? *kept : local;
    if (y1 < 0) y1 = h;
    if (x1 < 0 || x1 > w) x1 = w;
    // Runs of one colour are common: the last colour's index is kept.
    uint32_t last_px = 0;
    unsigned last_index = 0;
    // Needed because last_px starts as 0, which is also black; without the flag a first black
    // pixel would take index 0 unsearched.
    bool have_last = false;
    auto index_of = [&](uint32_t px) {
        if (!have_last || (px & 0xFFFFFF) != last_px) {
            last_px = px & 0xFFFFFF;
            last_index = nearest_index(d, px, cache);
            have_last = true;
        }
        return last_index;
    };
    for (int y = y0; y < y1; ++y) {
        unsigned char* row = bits + row_of(d, y) * stride;
        const uint32_t* s = in + static_cast<size_t>(y) * in_stride_px;
        for (int x = x0; x < x1; ++x) {
            uint32_t px = s[x];
            unsigned r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            switch (bc) {
                case 1: {
                    unsigned i = index_of(px) & 1;
                    unsigned char m = static_cast<unsigned char>(0x80 >> (x & 7));
                    // Eight pixels share the byte, so one bit is set or cleared and the neighbours
                    // stay as they are.
                    row[x >> 3] = static_cast<unsigned char>(i ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
                    break;
                }
                case 4: {
                    unsigned i = index_of(px) & 0xF;
                    unsigned char& c = row[x >> 1];
                    c = static_cast<unsigned char>((x & 1) ? ((c & 0xF0) | i) : ((c & 0x0F) | (i << 4)));
                    break;
                }
                case 8: row[x] = static_cast<unsigned char>(index_of(px)); break;
                case 16: {
                    WORD v = static_cast<WORD>(insert(r, rm) | insert(g, gm) | insert(b, bm));
                    std::memcpy(row + 2 * x, &v, 2);
                    break;
                }
                case 24:
                    row[3 * x] = static_cast<unsigned char>(b);
                    row[3 * x + 1] = static_cast<unsigned char>(g);
                    row[3 * x + 2] = static_cast<unsigned char>(r);
                    break;
                default: {
                    DWORD v = insert(r, rm) | insert(g, gm) | insert(b, bm);
                    std::memcpy(row + 4 * x, &v, 4);
                }
            }
        }
    }
}

}  // namespace

// Reads a BMP file, or a bare DIB that starts at its info header when with_file_header is false.
// out is reset first, and after a failure it may hold part of the data.
bool read_bmp(const unsigned char* data, size_t size, bool with_file_header, Dib& out, std::string* error) {
    out = Dib{};
    if (!data) return fail(error, "no data");
    size_t pos = 0;
    if (with_file_header) {
        if (size < sizeof(BITMAPFILEHEADER)) return fail(error, "truncated file header");
        out.file = rd<BITMAPFILEHEADER>(data);
        if (out.file.bfType != kBM) return fail(error, "not a BMP file");
        pos = sizeof(BITMAPFILEHEADER);
    }
    size_t used = 0;
    if (!parse_info(data + pos, size - pos, out, used, error)) return false;
    pos += used;
    size_t bits_at = pos;
    if (with_file_header && out.file.bfOffBits != 0) {
        // The offset may leave a gap after the colour table, but it may not point back into the
        // tables or past the end.
        if (out.file.bfOffBits < pos || out.file.bfOffBits > size) return fail(error, "bit offset outside the file");
        bits_at = out.file.bfOffBits;
        // Gap and tail are kept so that write_bmp can give back an unchanged file byte for byte.
        out.gap.assign(data + pos, data + bits_at);
    }
    // The size is worked out from the header's width, depth and height; the stored image size is
    // not consulted.
    size_t need = dib_stride(out.info) * static_cast<size_t>(std::abs(out.info.biHeight));
    if (size - bits_at < need) return fail(error, "truncated pixel data");
    out.bits.assign(data + bits_at, data + bits_at + need);
    if (with_file_header) out.tail.assign(data + bits_at + need, data + size);
    return true;
}

// Writes the parts in the order read_bmp takes them apart: file header, info header, masks,
// colours, gap, pixels, tail.
std::vector<unsigned char> write_bmp(const Dib& dib) {
    std::vector<unsigned char> out;
    auto put = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    size_t hsize = dib.core ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER) + dib.header_extra.size();
    size_t table = dib.colours.size() * (dib.core ? 3 : 4);
    BITMAPFILEHEADER fh = dib.file;
    // A header read from a file is reused with its stored offset and size, so code that changes
    // the size of a part has to clear bfType to get them computed. A new 24-bit image without a
    // colour table has its pixels at 14 + 40 = 54.
    if (fh.bfType != kBM) {
        fh = BITMAPFILEHEADER{};
        fh.bfType = kBM;
        fh.bfOffBits = static_cast<DWORD>(sizeof fh + hsize + dib.masks.size() + table + dib.gap.size());
        fh.bfSize = static_cast<DWORD>(fh.bfOffBits + dib.bits.size() + dib.tail.size());
    }
    put(&fh, sizeof fh);
    if (dib.core) {
        BITMAPCOREHEADER c{static_cast<DWORD>(sizeof(BITMAPCOREHEADER)), static_cast<WORD>(dib.info.biWidth),
                           static_cast<WORD>(dib.info.biHeight), dib.info.biPlanes, dib.info.biBitCount};
        put(&c, sizeof c);
    } else {
        put(&dib.info, sizeof dib.info);
        put(dib.header_extra.data(), dib.header_extra.size());
    }
    put(dib.masks.data(), dib.masks.size());
    for (const RGBQUAD& q : dib.colours) put(&q, dib.core ? 3 : 4);
    put(dib.gap.data(), dib.gap.size());
    put(dib.bits.data(), dib.bits.size());
    put(dib.tail.data(), dib.tail.size());
    return out;
}

// Makes and registers a bitmap of at least 1 by 1. Monochrome ones use a 32-bit surface too; mono
// is a mark that the blits and reading calls act on. cairo clears the new surface, so it starts
// black.
Bitmap* new_bitmap(int w, int h, bool mono) {
    Bitmap* b = new Bitmap();
    b->type = OBJ_BITMAP;
    b->width = std::max(w, 1);
    b->height = std::max(h, 1);
    b->mono = mono;
    b->bpp = mono ? 1 : 32;
    b->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b->width, b->height);
    register_object(b);
    return b;
}

// The caller's bits and the surface are compared row by row with what the
// last exchange left, so only changed rows are converted.
namespace {
// The bytes of a row that hold pixels x0 up to x1; pixels sharing a byte
// are taken whole.
inline void byte_span(const Bitmap* b, int& x0, int& x1, size_t& from, size_t& to) {
    const int bc = b->dibinfo.info.biBitCount;
    if (bc < 8) {
        // Widens the range to whole bytes. With 4 bits, pixels 3 up to 5 become 2 up to 6, which
        // are bytes 1 up to 3; the right end is held at the bitmap's width.
        const int per = 8 / bc;
        x0 = x0 / per * per;
        x1 = std::min(b->width, (x1 + per - 1) / per * per);
    }
    from = static_cast<size_t>(x0) * bc / 8;
    to = (static_cast<size_t>(x1) * bc + 7) / 8;
}

// The surface's pixels, flushed for direct access, with the exchange's
// copies sized to the bitmap.
struct Pixels {
    // Points straight into the cairo surface, so whoever writes through it must mark the surface
    // dirty afterwards.
    uint32_t* data;
    int stride;  // in pixels
};
Pixels open_pixels(Bitmap* b) {
    // Sizing synced_bits also ends the "first exchange" state that dib_pull reads from its size,
    // so a pull has to come before the first push.
    b->synced_bits.resize(b->bits_size);
    b->shown.resize(static_cast<size_t>(b->width) * b->height);
    // cairo may hold drawing back; without the flush the pixels read directly could be out of
    // date.
    cairo_surface_flush(b->surface);
    return Pixels{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface)),
                  cairo_image_surface_get_stride(b->surface) / 4};
}

// Whether n bytes at p and q are the same; short runs, the common case
// of a shape's rows, without a library call.
inline bool same_bytes(const unsigned char* p, const unsigned char* q, size_t n) {
    if (n > 64) return std::memcmp(p, q, n) == 0;
    // Differences are gathered with OR and tested once at the end, so the loop has no branch per
    // word.
    uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t u, v;
        // Copied through memcpy because the two runs need not be aligned to 8 bytes.
        std::memcpy(&u, p + i, 8);
        std::memcpy(&v, q + i, 8);
        diff |= u ^ v;
    }
    for (; i < n; ++i) diff |= static_cast<unsigned>(p[i] ^ q[i]);
    return diff == 0;
}

// Copies in the caller's pixels x0 up to x1 of row y where its bytes
// changed since the last exchange (all of them when first); whether any did.
inline bool pull_row(Bitmap* b, const Pixels& px, int y, int x0, int x1, bool first) {
    size_t from = 0, to = 0;
    byte_span(b, x0, x1, from, to);
    if (x0 >= x1) return false;
    // Byte offset of the DIB row that holds picture row y; the caller's bits and synced_bits share
    // this layout.
    const size_t at = row_of(b->dibinfo, y) * dib_stride(b->dibinfo.info);
    if (!first && same_bytes(b->synced_bits.data() + at + from, b->bits + at + from, to - from)) return false;
    decode(b->dibinfo, b->bits, px.data, px.stride, y, y + 1, x0, x1);
    std::memcpy(b->synced_bits.data() + at + from, b->bits + at + from, to - from);
    // shown takes the fresh pixels as well. Otherwise the next push would take them for new
    // drawing and write them back over the caller's bits.
    std::memcpy(&b->shown[static_cast<size_t>(y) * b->width + x0], px.data + static_cast<size_t>(y) * px.stride + x0,
                static_cast<size_t>(x1 - x0) * 4);
    return true;
}

// Brings in the whole bitmap, marking the surface dirty once after the last row rather than per
// row.
void pull_all(Bitmap* b, bool first) {
    const Pixels px = open_pixels(b);
    for (int y = 0; y < b->height; ++y) pull_row(b, px, y, 0, b->width, first);
    cairo_surface_mark_dirty(b->surface);
}

// Writes the surface's pixels of row y that changed since the last exchange,
// among x0 up to x1, into the caller's bits: those from the first to the
// last changed one.
inline void push_row(Bitmap* b, const Pixels& px, int y, int x0, int x1) {
    // shown holds the surface's pixels as of the last exchange, without row padding, while now
    // steps by the surface's own stride.
    uint32_t* shown = &b->shown[static_cast<size_t>(y) * b->width];
    const uint32_t* now = px.data + static_cast<size_t>(y) * px.stride;
    // Long rows that have not changed are settled by one comparison.
    if (x1 - x0 > 32 && std::memcmp(shown + x0, now + x0, static_cast<size_t>(x1 - x0) * 4) == 0) return;
    // Only the pixels between the first and the last changed one, found
    // eight at a time where they have not changed.
    int c0 = x0, c1 = x1;
    while (c1 - c0 >= 8 && std::memcmp(shown + c0, now + c0, 32) == 0) c0 += 8;
    while (c0 < c1 && shown[c0] == now[c0]) ++c0;
    // Past this point a changed pixel exists at c0, so the backward loops below stop there at the
    // latest. If pixels 9 and 12 of 0 up to 20 changed, c0 ends at 9 and c1 at 13.
    if (c0 == c1) return;
    while (c1 - c0 >= 8 && std::memcmp(shown + c1 - 8, now + c1 - 8, 32) == 0) c1 -= 8;
    while (shown[c1 - 1] == now[c1 - 1]) --c1;
    // The bitmap's own colour cache is passed along, so colours met in earlier pushes are not
    // searched again.
    encode(b->dibinfo, b->bits, px.data, px.stride, y, y + 1, &b->nearest, c0, c1);
    // shown records the surface's true colour, not the nearest one in the table. The unchanged
    // bits are therefore not read back, and the surface keeps the drawn colour.
    std::memcpy(shown + c0, now + c0, static_cast<size_t>(c1 - c0) * 4);
    // Only the bytes written: the caller's changes elsewhere in the row
    // are still to be copied in.
    size_t at = row_of(b->dibinfo, y) * dib_stride(b->dibinfo.info), from = 0, to = 0;
    byte_span(b, c0, c1, from, to);
    std::memcpy(b->synced_bits.data() + at + from, b->bits + at + from, to - from);
}
}  // namespace

// Takes over what the caller wrote into the bits. A bitmap without bits has nothing to exchange. A
// size mismatch of synced_bits marks the first exchange, when rows are converted without
// comparing.
void dib_pull(Bitmap* b) {
    if (!b->bits) return;
    bool first = b->synced_bits.size() != b->bits_size;
    // One comparison of the whole buffer settles the common case that nothing changed, before any
    // surface access.
    if (!first && std::memcmp(b->synced_bits.data(), b->bits, b->bits_size) == 0) return;
    pull_all(b, first);
}

// Pulls just the spans about to be used: rows[i] belongs to picture row y0 + i, and its span may
// reach beyond the bitmap.
void dib_pull_rows(Bitmap* b, int y0, const std::vector<Span>& rows) {
    if (!b || !b->bits) return;
    // With no earlier exchange there is nothing to compare with, so the whole bitmap is taken
    // instead of the spans.
    if (b->synced_bits.size() != b->bits_size) {
        pull_all(b, true);
        return;
    }
    const Pixels px = open_pixels(b);
    bool pulled = false;
    // With y0 = -2 and five rows, from is 0 and to is 3, and picture row 0 uses rows[2].
    const int from = std::max(y0, 0), to = std::min<long>(b->height, y0 + static_cast<long>(rows.size()));
    const size_t stride = dib_stride(b->dibinfo.info);
    const int bc = b->dibinfo.info.biBitCount;
    for (int y = from; y < to; ++y) {  // all rows asked for at once, as for a push below
        const Span& s = rows[static_cast<size_t>(y - y0)];
        if (s.empty() || s.l >= b->width || s.r <= 0) continue;
        const size_t at = row_of(b->dibinfo, y) * stride + static_cast<size_t>(std::max(s.l, 0)) * bc / 8;
        __builtin_prefetch(b->bits + at);
        __builtin_prefetch(b->synced_bits.data() + at);
    }
    for (int y = from; y < to; ++y) {
        const Span& s = rows[static_cast<size_t>(y - y0)];
        const int x0 = std::clamp(s.l, 0, b->width), x1 = std::clamp(s.r, 0, b->width);
        if (x0 < x1 && pull_row(b, px, y, x0, x1, false)) pulled = true;
    }
    // Unchanged rows touch nothing, so the surface is marked dirty just when some row was copied.
    if (pulled) cairo_surface_mark_dirty(b->surface);
}

// Writes finished drawing into the caller's bits, row by row, leaving unchanged pixels alone.
void dib_push(Bitmap* b) {
    if (!b->bits) return;
    const Pixels px = open_pixels(b);
    for (int y = 0; y < b->height; ++y) push_row(b, px, y, 0, b->width);
}

// As dib_push for the given spans, with rows[i] standing for picture row y0 + i. Drawing outside
// the spans is not written out by this call.
void dib_push_rows(Bitmap* b, int y0, const std::vector<Span>& rows) {
    if (!b->bits) return;
    const Pixels px = open_pixels(b);
    const int from = std::max(y0, 0), to = std::min<long>(b->height, y0 + static_cast<long>(rows.size()));
    // The rows are asked for from memory all at once: each is a few pixels
    // of another row, and waiting for each in turn costs more than comparing them.
    for (int y = from; y < to; ++y) {
        const Span& s = rows[static_cast<size_t>(y - y0)];
        // Empty spans and those beside the bitmap are passed over, so no address outside the row
        // is formed for them.
        if (s.empty() || s.l >= b->width || s.r <= 0) continue;
        const size_t x0 = static_cast<size_t>(std::max(s.l, 0));
        __builtin_prefetch(&b->shown[static_cast<size_t>(y) * b->width + x0]);
        __builtin_prefetch(px.data + static_cast<size_t>(y) * px.stride + x0);
    }
    for (int y = from; y < to; ++y) {
        const Span& s = rows[static_cast<size_t>(y - y0)];
        const int x0 = std::clamp(s.l, 0, b->width), x1 = std::clamp(s.r, 0, b->width);
        if (x0 < x1) push_row(b, px, y, x0, x1);
    }
}

// Builds a bitmap with its own pixel buffer from a parsed DIB. The buffer is apart from dibinfo
// because its address goes out through CreateDIBSection and must stay put for the bitmap's life.
HBITMAP bitmap_from_dib(const Dib& dib) {
    Bitmap* b = new_bitmap(dib.info.biWidth, std::abs(dib.info.biHeight), false);
    b->dib = true;
    b->bpp = dib.info.biBitCount;
    b->dibinfo = dib;
    // The pixels live in b->bits from here on; keeping them in dibinfo too would leave a stale
    // second copy.
    b->dibinfo.bits.clear();
    size_t need = dib_stride(dib.info) * static_cast<size_t>(std::abs(dib.info.biHeight));
    // The parentheses zero the buffer, so a DIB without pixels starts with zero bits and missing
    // rows stay zero.
    b->bits = new unsigned char[need]();
    b->bits_size = need;
    if (!dib.bits.empty()) std::memcpy(b->bits, dib.bits.data(), std::min(need, dib.bits.size()));
    // The first pull fills the surface and sizes the comparison copies, which has to happen before
    // anything is pushed.
    dib_pull(b);
    return reinterpret_cast<HBITMAP>(b);
}

// A bitmap with bits returns them in their own format, with drawing included as far as it has been
// pushed. Any other is encoded as a bottom-up 24-bit DIB, which needs no colour table.
bool bitmap_to_dib(HBITMAP hbm, Dib& out) {
    Bitmap* b = get<Bitmap>(hbm, OBJ_BITMAP);
    if (!b) return false;
    if (b->bits) {
        out = b->dibinfo;
        out.bits.assign(b->bits, b->bits + b->bits_size);
        return true;
    }
    out = Dib{};
    out.info.biSize = sizeof(BITMAPINFOHEADER);
    out.info.biWidth = b->width;
    out.info.biHeight = b->height;
    out.info.biPlanes = 1;
    out.info.biBitCount = 24;
    out.info.biSizeImage = static_cast<DWORD>(dib_stride(out.info) * b->height);
    out.bits.assign(out.info.biSizeImage, 0);
    cairo_surface_flush(b->surface);
    encode(out, out.bits.data(), reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b->surface)),
           cairo_image_surface_get_stride(b->surface) / 4);
    return true;
}

}  // namespace zrm::gdi

using namespace zrm::gdi;

namespace {

// ---- bitmap resources ----
struct ResKey {
    HINSTANCE inst;
    int id;
    // Instance and id together make the key, so two modules may use the same number for different
    // bitmaps.
    bool operator==(const ResKey& o) const { return inst == o.inst && id == o.id; }
};
struct ResHash {
    size_t operator()(const ResKey& k) const { return std::hash<void*>()(k.inst) ^ static_cast<size_t>(k.id); }
};
// Guards the map returned by resources(); registering and finding both hold it.
std::mutex res_mutex;
// The map is made on the first call, so a registration that runs during static initialisation
// finds it ready whatever the order of the source files.
std::unordered_map<ResKey, Dib, ResHash>& resources() {
    static std::unordered_map<ResKey, Dib, ResHash> r;
    return r;
}

// A leading "BM" marks a file header. A bare DIB cannot be mistaken for one, since those bytes
// read as a header size would be far above the 1024 that parse_info accepts.
bool parse_any(const std::vector<unsigned char>& bytes, Dib& dib, std::string* err) {
    bool fh = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    return read_bmp(bytes.data(), bytes.size(), fh, dib, err);
}

// Accepts an integer id or its text form, so "#300" finds 300; another text keeps -1. The given
// instance is tried first and the null instance second, and the result is copied out while the
// lock is held.
bool find_resource(HINSTANCE inst, LPCSTR name, Dib& out) {
    int id = -1;
    if (IS_INTRESOURCE(name)) id = LOWORD(reinterpret_cast<uintptr_t>(name));
    else if (name && name[0] == '#') id = std::atoi(name + 1);
    std::lock_guard<std::mutex> lock(res_mutex);
    for (HINSTANCE i : {inst, static_cast<HINSTANCE>(nullptr)}) {
        auto it = resources().find(ResKey{i, id});
        if (it != resources().end()) {
            out = it->second;
            return true;
        }
    }
    return false;
}

// Bits 16 to 23 of the code are a truth table over pattern, source and destination. If the entries
// that differ just in the source are equal, the source is not needed: SRCCOPY (0xCC) gives
// non-zero here, PATCOPY (0xF0) gives 0.
bool uses_source(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// The same test for the pattern, whose entries lie four bits apart.
bool uses_pattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

// The common raster operations without the general truth-table walk.
using RopFn = uint32_t (*)(uint32_t p, uint32_t s, uint32_t d);
// Returns null for codes not listed, which blit then hands to rop3_apply. The functions work on
// 24-bit colours, hence the mask after the inversion.
RopFn rop_fn(DWORD rop) {
    switch (rop) {
        case SRCCOPY: return [](uint32_t, uint32_t s, uint32_t) { return s; };
        case SRCAND: return [](uint32_t, uint32_t s, uint32_t d) { return s & d; };
        case SRCPAINT: return [](uint32_t, uint32_t s, uint32_t d) { return s | d; };
        case SRCINVERT: return [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; };
        case NOTSRCCOPY: return [](uint32_t, uint32_t s, uint32_t) { return ~s & 0xFFFFFFu; };
        case MERGECOPY: return [](uint32_t p, uint32_t s, uint32_t) { return p & s; };
        default: return nullptr;
    }
}

// Source pixels mapped into the destination's colour model.
struct Source {
    // The reference binds to one buffer per thread, so a second Source alive on the same thread
    // would overwrite the first.
    std::vector<uint32_t>& px = buffer();  // reused: blits come one at a time per thread
    static std::vector<uint32_t>& buffer() {
        thread_local std::vector<uint32_t> b;
        return b;
    }
    // The part of the source really copied, in its device pixels; blit subtracts x0 and y0 to
    // index px.
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// Copies the source rectangle out before blit writes anything, so a stretch within one surface
// does not read its own output. The rectangle is cut to the surface, with at least one pixel left.
// False means the source has no pixels to read.
bool grab(Dc* src, Dc* dst, int x0, int y0, int w, int h, Source& out) {
    int stride = 0;
    unsigned char* p = pixels(src, stride);
    if (!p) return false;
    x0 = std::clamp(x0, 0, src->width - 1);
    y0 = std::clamp(y0, 0, src->height - 1);
    w = std::clamp(w, 1, src->width - x0);
    h = std::clamp(h, 1, src->height - y0);
    out.x0 = x0, out.y0 = y0, out.w = w, out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    bool src_mono = src->st.bitmap && src->st.bitmap->mono;
    bool dst_mono = dst->st.bitmap && dst->st.bitmap->mono;
    // From monochrome to colour, the destination's text colour replaces black and its background
    // colour replaces white.
    uint32_t fg = to_pixel(resolve_colour(dst, dst->st.text)) & 0xFFFFFF;
    uint32_t bg = to_pixel(resolve_colour(dst, dst->st.bk)) & 0xFFFFFF;
    uint32_t src_bk = to_pixel(resolve_colour(src, src->st.bk)) & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(p + (y0 + y) * stride) + x0;
        for (int x = 0; x < w; ++x) {
            uint32_t v = row[x] & 0xFFFFFF;
            if (src_mono && !dst_mono) v = v ? bg : fg;  // white takes the background colour
            else if (!src_mono && dst_mono) v = v == src_bk ? 0xFFFFFF : 0;
            out.px[static_cast<size_t>(y) * w + x] = v;
        }
    }
    return true;
}

// The plain copy at one scale between colour surfaces without a clip:
// whole rows at a time (memmove: source and destination may overlap).
bool copy_rows(Dc* dst, Dc* src, double dx0, double dy0, double dx1, double dy1, double sx0, double sy0, double sx1,
               double sy1) {
    // A false result means "not handled" and sends blit on to its general path; scaled and
    // mirrored copies leave here.
    if (dx1 - dx0 != sx1 - sx0 || dy1 - dy0 != sy1 - sy0 || dx1 < dx0 || dy1 < dy0) return false;
    if (dst->st.has_clip || dst->vector || src->vector) return false;
    bool src_mono = src->st.bitmap && src->st.bitmap->mono, dst_mono = dst->st.bitmap && dst->st.bitmap->mono;
    // Converting between monochrome and colour needs grab; two surfaces of the same kind can be
    // copied as they are.
    if (src_mono != dst_mono) return false;
    int w = static_cast<int>(dx1 - dx0), h = static_cast<int>(dy1 - dy0);
    int dx = static_cast<int>(dx0), dy = static_cast<int>(dy0), sx = static_cast<int>(sx0), sy = static_cast<int>(sy0);
    // Cut to both surfaces.
    int l = std::max({0, -dx, -sx}), t = std::max({0, -dy, -sy});
    int r = std::min({w, dst->width - dx, src->width - sx}), b = std::min({h, dst->height - dy, src->height - sy});
    // Nothing visible is left to copy, which counts as done.
    if (r <= l || b <= t) return true;
    int ss = 0, ds = 0;
    unsigned char* sp = pixels(src, ss);
    unsigned char* dp = pixels(dst, ds);
    if (!sp || !dp) return false;
    bool up = src->surface == dst->surface && dy + t > sy + t;  // overlapping downwards: copy from the bottom
    for (int i = 0; i < b - t; ++i) {
        // memmove takes care of overlap within a row; the row order takes care of overlap between
        // rows, so that source rows are read before they are overwritten.
        int row = up ? b - 1 - i : t + i;
        std::memmove(dp + (dy + row) * ds + (dx + l) * 4, sp + (sy + row) * ss + (sx + l) * 4,
                     static_cast<size_t>(r - l) * 4);
    }
    pixels_done(dst);
    return true;
}

// Nearest-pixel stretch with a raster operation (or a transparent colour).
BOOL blit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop,
          const uint32_t* transparent) {
    Dc* dst = dc_of(hdst);
    if (!dst) return FALSE;
    bool need_src = transparent || uses_source(rop);
    // Operations that ignore the source go to PatBlt, so the source context may be null for them.
    if (!need_src) return PatBlt(hdst, x, y, w, h, rop);
    Dc* src = dc_of(hsrc);
    if (!src) return FALSE;
    double dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1;
    // Both corners are mapped, not the width and height, so mapping modes and negative sizes show
    // up as swapped corners and mirror the picture.
    lp_to_dp(dst, x, y, dx0, dy0);
    lp_to_dp(dst, x + w, y + h, dx1, dy1);
    lp_to_dp(src, sx, sy, sx0, sy0);
    lp_to_dp(src, sx + sw, sy + sh, sx1, sy1);
    dx0 = std::round(dx0), dy0 = std::round(dy0), dx1 = std::round(dx1), dy1 = std::round(dy1);
    sx0 = std::round(sx0), sy0 = std::round(sy0), sx1 = std::round(sx1), sy1 = std::round(sy1);
    // An empty rectangle succeeds without drawing; it would also make the scale factors below
    // divide by zero.
    if (dx0 == dx1 || dy0 == dy1 || sx0 == sx1 || sy0 == sy1) return TRUE;
    if (rop == SRCCOPY && !transparent && copy_rows(dst, src, dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) return TRUE;
    Source s;
    // The smaller corner and absolute size are used because a mirrored source has its corners
    // swapped.
    if (!grab(src, dst, static_cast<int>(std::min(sx0, sx1)), static_cast<int>(std::min(sy0, sy1)),
              static_cast<int>(std::fabs(sx1 - sx0)), static_cast<int>(std::fabs(sy1 - sy0)), s))
        return FALSE;
    int stride = 0;
    unsigned char* p = pixels(dst, stride);
    if (!p) {
        // Paper: the source as an image, scaled onto the page.
        cairo_surface_t* img = cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, s.w, s.h);
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
        int ds = cairo_image_surface_get_stride(img) / 4;
        for (int yy = 0; yy < s.h; ++yy)
            for (int xx = 0; xx < s.w; ++xx) {
                uint32_t v = s.px[static_cast<size_t>(yy) * s.w + xx];
                if (rop == NOTSRCCOPY) v = ~v & 0xFFFFFF;
                d[yy * ds + xx] = (transparent && v == *transparent) ? 0 : (0xFF000000u | v);
            }
        cairo_surface_mark_dirty(img);
        begin(dst);
        cairo_t* cr = dst->cr;
        // cairo applies the last transformation first: the source corner moves to the origin, is
        // scaled, and then moves to the destination corner. Changing the order would scale the
        // offsets too.
        cairo_translate(cr, dx0, dy0);
        cairo_scale(cr, (dx1 - dx0) / (sx1 - sx0), (dy1 - dy0) / (sy1 - sy0));
        cairo_translate(cr, -sx0, -sy0);
        // Placed at the position where grab really started, so a source cut at the surface's edge
        // stays in its place.
        cairo_set_source_surface(cr, img, s.x0, s.y0);
        cairo_pattern_set_filter(cairo_get_source(cr), dst->st.stretch == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, s.x0, s.y0, s.w, s.h);
        cairo_fill(cr);
        end(dst);
        cairo_surface_destroy(img);
        return TRUE;
    }
    Brush* b = dst->st.brush;
    // A null brush counts as no pattern, and the pattern value is then 0.
    bool pattern = uses_pattern(rop) && b && b->style != BS_NULL;
    // A solid brush has the same colour at each pixel, so it is looked up once here; other brushes
    // are asked per pixel below.
    uint32_t solid = pattern && b->style == BS_SOLID ? (to_pixel(brush_pixel(dst, b, 0, 0)) & 0xFFFFFF) : 0;
    RopFn op = rop_fn(rop);
    // Source pixels per destination pixel, negative on an axis where one side is mirrored.
    double fx = (sx1 - sx0) / (dx1 - dx0), fy = (sy1 - sy0) / (dy1 - dy0);
    // The loops cover just the part of the destination on the surface, while the mapping still
    // starts from the uncut corner.
    int xa = std::max(static_cast<int>(std::min(dx0, dx1)), 0), xb = std::min(static_cast<int>(std::max(dx0, dx1)), dst->width);
    int ya = std::max(static_cast<int>(std::min(dy0, dy1)), 0), yb = std::min(static_cast<int>(std::max(dy0, dy1)), dst->height);
    thread_local std::vector<int> col;
    col.resize(static_cast<size_t>(std::max(0, xb - xa)));
    // Works out the source column for each destination column once for the whole blit, sampling at
    // pixel centres. Stretching 4 to 8, column 3 reads floor(3.5 * 0.5) = 1; mirrored from 4 down
    // to 0 over 4 columns, column 0 reads floor(3.5) = 3.
    for (int xx = xa; xx < xb; ++xx)
        col[static_cast<size_t>(xx - xa)] = std::clamp(static_cast<int>(std::floor(sx0 + (xx + 0.5 - dx0) * fx)) - s.x0, 0, s.w - 1);
    bool clipped = dst->st.has_clip;
    for (int yy = ya; yy < yb; ++yy) {
        auto* row = reinterpret_cast<uint32_t*>(p + yy * stride);
        int syy = std::clamp(static_cast<int>(std::floor(sy0 + (yy + 0.5 - dy0) * fy)) - s.y0, 0, s.h - 1);
        const uint32_t* srow = s.px.data() + static_cast<size_t>(syy) * s.w;
        // A plain unclipped copy skips the clip, brush and operation tests for each pixel.
        if (rop == SRCCOPY && !transparent && !clipped) {
            const int* c = col.data() - xa;
            for (int xx = xa; xx < xb; ++xx) row[xx] = 0xFF000000u | srow[c[xx]];
            continue;
        }
        for (int xx = xa; xx < xb; ++xx) {
            if (clipped && !visible(dst, xx, yy)) continue;
            uint32_t sv = srow[col[static_cast<size_t>(xx - xa)]];
            if (transparent) {
                // The comparison uses colours after grab's conversion; a matching pixel leaves the
                // destination untouched.
                if (sv != *transparent) row[xx] = 0xFF000000u | sv;
                continue;
            }
            uint32_t pv = !pattern ? 0 : b->style == BS_SOLID ? solid : (to_pixel(brush_pixel(dst, b, xx, yy)) & 0xFFFFFF);
            row[xx] = 0xFF000000u | (op ? op(pv, sv, row[xx] & 0xFFFFFF) : rop3_apply(rop, pv, sv, row[xx] & 0xFFFFFF));
        }
    }
    pixels_done(dst);
    return TRUE;
}

// A DIB described by a BITMAPINFO in memory (header, masks, colours).
bool info_to_dib(HDC hdc, const BITMAPINFO* info, UINT usage, Dib& dib) {
    // Parses the caller's header, masks and colours; the pixels are not read here and dib.bits
    // stays empty.
    if (!info) return false;
    std::string err;
    size_t used = 0;
    // The header and its colour table are the caller's memory; bound the read.
    const size_t avail = sizeof(BITMAPINFOHEADER) + 12 + 256 * 4 + 1024;
    if (!parse_info(reinterpret_cast<const unsigned char*>(info), avail, dib, used, &err)) return false;
    // In this mode the table holds 16-bit indices into the context's palette rather than colours,
    // so the entries are replaced by what those indices resolve to. Without a context they become
    // black.
    if (usage == DIB_PAL_COLORS) {
        Dc* dc = dc_of(hdc);
        const auto* idx = reinterpret_cast<const WORD*>(reinterpret_cast<const unsigned char*>(info) + info->bmiHeader.biSize);
        for (size_t i = 0; i < dib.colours.size(); ++i) {
            COLORREF c = dc ? resolve_colour(dc, PALETTEINDEX(idx[i])) : 0;
            dib.colours[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
        }
    }
    return true;
}

}  // namespace

// The data is parsed before the lock is taken, and bytes that do not parse leave the map as it
// was. Registering the same instance and id again replaces the earlier bitmap.
bool zrm::register_bitmap_resource(HINSTANCE inst, int id, const std::vector<unsigned char>& bmp) {
    Dib dib;
    if (!parse_any(bmp, dib, nullptr)) return false;
    std::lock_guard<std::mutex> lock(res_mutex);
    resources()[ResKey{inst, id}] = std::move(dib);
    return true;
}

extern "C" {

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
    if (w < 0 || h < 0 || planes != 1 || bpp > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero width or height gives a 1 by 1 monochrome bitmap, not an error.
    if (w == 0 || h == 0) w = h = 1, bpp = 1;
    bool mono = bpp == 1;
    Bitmap* b = new_bitmap(w, h, mono);
    if (bits) {
        // Device-dependent rows are padded to 16 bits.
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface));
        int ds = cairo_image_surface_get_stride(b->surface) / 4;
        // A monochrome row of 10 pixels takes 2 bytes here, where a DIB row would take 4.
        size_t stride = ((static_cast<size_t>(w) * bpp + 15) / 16) * 2;
        auto* src = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = src + y * stride;
            for (int x = 0; x < w; ++x) {
                uint32_t v = 0;
                if (bpp == 1) v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
                else if (bpp == 32) v = rd<DWORD>(row + 4 * x) & 0xFFFFFF;
                else if (bpp == 24) v = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
                else if (bpp == 16) {
                    // 16-bit pixels are read as 5-5-5.
                    WORD p = rd<WORD>(row + 2 * x);
                    v = (extract(p, 0x7C00) << 16) | (extract(p, 0x03E0) << 8) | extract(p, 0x001F);
                }
                data[y * ds + x] = 0xFF000000u | v;
            }
        }
        // cairo has to be told of pixels written behind its back, or it may go on using older
        // contents.
        cairo_surface_mark_dirty(b->surface);
    }
    return reinterpret_cast<HBITMAP>(b);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
    Dc* dc = dc_of(hdc);
    if (!dc || w < 0 || h < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (w == 0 || h == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    // A memory context that holds a monochrome bitmap yields another monochrome one; callers who
    // want colour have to pass a context that is not in that state.
    bool mono = dc->kind == DcKind::Memory && dc->st.bitmap && dc->st.bitmap->mono;
    return reinterpret_cast<HBITMAP>(new_bitmap(w, h, mono));
}

// Gives the caller direct access to the pixel buffer. The pointer belongs to the bitmap, and what
// is written through it reaches the surface at the next pull.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    Dib dib;
    // Cleared first, so that a failed call leaves a null pointer and not an old value.
    if (bits) *bits = nullptr;
    if (!info_to_dib(hdc, info, usage, dib)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = get<Bitmap>(bitmap_from_dib(dib), OBJ_BITMAP);
    b->section = true;
    if (bits) *bits = b->bits;
    return reinterpret_cast<HBITMAP>(b);
}

// Size comes from header, pixels and their format from info. The result is an ordinary colour
// bitmap, which stays black unless CBM_INIT is set and both bits and info are given.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return nullptr;
    Bitmap* b = new_bitmap(header->biWidth, std::abs(header->biHeight), false);
    HBITMAP hb = reinterpret_cast<HBITMAP>(b);
    if ((init & CBM_INIT) && bits && info)
        SetDIBits(hdc, hb, 0, static_cast<UINT>(std::abs(info->bmiHeader.biHeight)), bits, info, usage);
    return hb;
}

// Converts the given scan lines and copies them into the bitmap without scaling, returning the
// number of lines taken, or 0 on failure.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Bitmap* b = get<Bitmap>(hbm, OBJ_BITMAP);
    Dib dib;
    if (!b || !bits || !info_to_dib(hdc, info, usage, dib)) return 0;
    int h = std::abs(dib.info.biHeight);
    size_t stride = dib_stride(dib.info);
    // A full-height buffer is zeroed and the lines are put at their place in it, so decode can
    // treat them as a whole DIB.
    dib.bits.assign(static_cast<size_t>(h) * stride, 0);
    // Scan lines count from the bottom of a bottom-up DIB.
    UINT n = std::min<UINT>(lines, static_cast<UINT>(std::max(0, h - static_cast<int>(start))));
    std::memcpy(dib.bits.data() + start * stride, bits, n * stride);
    std::vector<uint32_t> px(static_cast<size_t>(dib.info.biWidth) * h);
    decode(dib, dib.bits.data(), px.data(), dib.info.biWidth);
    // The caller's pending changes have to reach the surface before it is written, so that the
    // push at the end compares against an up-to-date copy.
    dib_pull(b);
    cairo_surface_flush(b->surface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface));
    int ds = cairo_image_surface_get_stride(b->surface) / 4;
    for (UINT i = 0; i < n; ++i) {
        int row = static_cast<int>(start + i);                          // DIB scan line
        int y = dib.info.biHeight > 0 ? h - 1 - row : row;               // picture row
        int ty = b->height - h + y;                                      // rows align at the bottom
        if (dib.info.biHeight < 0) ty = y;
        if (ty < 0 || ty >= b->height) continue;
        for (int x = 0; x < std::min(b->width, static_cast<int>(dib.info.biWidth)); ++x)
            data[ty * ds + x] = px[static_cast<size_t>(y) * dib.info.biWidth + x];
    }
    cairo_surface_mark_dirty(b->surface);
    // Hands the new pixels to the bitmap's own bits, if it has any.
    dib_push(b);
    return static_cast<int>(n);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    Bitmap* b = get<Bitmap>(hbm, OBJ_BITMAP);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    (void)usage;
    (void)hdc;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A bit count of 0 asks for a description: the header is filled in, and neither colours nor
    // pixels are written.
    if (h.biBitCount == 0) {
        // Describe the bitmap.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bits ? b->bpp : b->mono ? 1 : 32);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(dib_stride(h) * b->height);
        h.biClrUsed = 0;
        return b->height;
    }
    Dib want;
    want.info = h;
    want.info.biWidth = b->width;
    if (want.info.biHeight == 0) want.info.biHeight = b->height;
    // The result has the bitmap's own size; of the requested height just the sign matters, which
    // picks the row order.
    want.info.biHeight = want.info.biHeight < 0 ? -b->height : b->height;
    want.info.biCompression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    WORD bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return 0;
    if (bc <= 8) {
        size_t n = size_t(1) << bc;
        // At equal depth the bitmap's own table is used, so its pixel values keep their meaning;
        // missing entries are filled with black.
        if (b->bits && b->bpp == bc) {
            want.colours = b->dibinfo.colours;
            want.colours.resize(n, RGBQUAD{0, 0, 0, 0});
        } else {
            // A default table: black and white, the 16 VGA colours, or a colour cube.
            want.colours.resize(n);
            for (size_t i = 0; i < n; ++i) {
                BYTE r, g, bl;
                if (bc == 1) r = g = bl = i ? 255 : 0;
                else if (bc == 4) {
                    static const BYTE vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                                    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},
                                                    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
                    r = vga[i][0], g = vga[i][1], bl = vga[i][2];
                } else if (i < 216) {
                    // A 6 by 6 by 6 cube in steps of 51: entry 100 has the digits 2, 4, 4 and
                    // becomes red 102, green 204, blue 204.
                    r = static_cast<BYTE>((i / 36) * 51), g = static_cast<BYTE>(((i / 6) % 6) * 51), bl = static_cast<BYTE>((i % 6) * 51);
                } else {
                    // The last 40 entries are greys, from 0 at entry 216 to 255 at entry 255.
                    r = g = bl = static_cast<BYTE>((i - 216) * 255 / 39);
                }
                want.colours[i] = RGBQUAD{bl, g, r, 0};
            }
        }
        // Writes a full table, so the caller needs room for 2, 16 or 256 entries even when asking
        // for the sizes alone.
        std::memcpy(info->bmiColors, want.colours.data(), n * sizeof(RGBQUAD));
        want.info.biClrUsed = 0;
    }
    size_t stride = dib_stride(want.info);
    h.biWidth = want.info.biWidth;
    h.biHeight = want.info.biHeight;
    h.biSizeImage = static_cast<DWORD>(stride * b->height);
    // Without a buffer the call stops after filling in header and colours and returns the height.
    if (!bits) return b->height;
    std::vector<unsigned char> all(stride * b->height, 0);
    if (b->bits && b->bpp == bc && b->dibinfo.info.biCompression == want.info.biCompression &&
        (b->dibinfo.info.biHeight > 0) == (want.info.biHeight > 0)) {
        // Same depth, compression and row order: the bytes are copied as they are, which avoids a
        // colour search and its rounding.
        std::memcpy(all.data(), b->bits, std::min(all.size(), b->bits_size));
    } else {
        // Otherwise the pixels come from the surface, which must first take over the caller's
        // latest changes.
        dib_pull(b);
        cairo_surface_flush(b->surface);
        encode(want, all.data(), reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b->surface)),
               cairo_image_surface_get_stride(b->surface) / 4);
    }
    // Lines past the bitmap's end are dropped; a start beyond it gives 0.
    UINT n = std::min<UINT>(lines, static_cast<UINT>(std::max(0, b->height - static_cast<int>(start))));
    std::memcpy(bits, all.data() + start * stride, n * stride);
    return static_cast<int>(n);
}

LONG GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
    Bitmap* b = get<Bitmap>(hbm, OBJ_BITMAP);
    if (!b || !bits || size <= 0) return 0;
    // The pixels are read from the surface, so the caller's changes to the bits are brought in
    // first.
    dib_pull(b);
    cairo_surface_flush(b->surface);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b->surface));
    int ds = cairo_image_surface_get_stride(b->surface) / 4;
    // Bitmaps are presented as 1 or 32 bits here, whatever the depth of a DIB's own bits; rows run
    // from the top.
    int bpp = b->mono ? 1 : 32;
    size_t stride = ((static_cast<size_t>(b->width) * bpp + 15) / 16) * 2;
    std::vector<unsigned char> out(stride * b->height, 0);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            uint32_t v = data[y * ds + x] & 0xFFFFFF;
            if (bpp == 1) {
                if (v) out[y * stride + (x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else {
                std::memcpy(&out[y * stride + 4 * x], &v, 4);
            }
        }
    // The copy is cut to the caller's buffer, possibly within a row, and the number of bytes
    // copied is returned.
    size_t n = std::min(out.size(), static_cast<size_t>(size));
    std::memcpy(bits, out.data(), n);
    return static_cast<LONG>(n);
}

// Passes the same width and height for both sides. A different scale in the two contexts still
// makes blit stretch.
BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return blit(dest, x, y, w, h, src, sx, sy, w, h, rop, nullptr);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    return blit(dest, x, y, w, h, src, sx, sy, sw, sh, rop, nullptr);
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent) {
    // A COLORREF keeps red in the low byte while the surface's pixels keep it in the high one, so
    // the colour is converted before it is compared.
    uint32_t t = to_pixel(transparent) & 0xFFFFFF;
    return blit(dest, x, y, w, h, src, sx, sy, sw, sh, SRCCOPY, &t);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    Dib dib;
    if (!bits || !info_to_dib(hdc, info, usage, dib)) return 0;
    int dh = std::abs(dib.info.biHeight);
    // The caller's buffer has to hold the whole DIB, even when the source rectangle covers a small
    // part of it.
    dib.bits.assign(static_cast<const unsigned char*>(bits),
                    static_cast<const unsigned char*>(bits) + dib_stride(dib.info) * dh);
    // The pixels go through a temporary bitmap and memory context, so that StretchBlt does the
    // mapping, clipping and raster operation.
    HBITMAP bm = bitmap_from_dib(dib);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bm);
    // The source rectangle counts from the DIB's bottom for bottom-up DIBs.
    int top = dib.info.biHeight > 0 ? dh - sy - sh : sy;
    BOOL ok = StretchBlt(hdc, x, y, w, h, mem, sx, top, sw, sh, rop);
    // The old bitmap is selected back first, so that the temporary one is no longer in use when it
    // is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    return ok ? sh : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    (void)start;
    // Equal sizes on both sides make this a copy without scaling of its own; success is then
    // turned into the line count that callers of this function expect.
    int ok = StretchDIBits(hdc, x, y, static_cast<int>(w), static_cast<int>(h), sx, sy, static_cast<int>(w),
                           static_cast<int>(h), bits, info, usage, SRCCOPY);
    return ok ? static_cast<int>(lines) : 0;
}

HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    // Icons are handled just when they come from a file; other requests that are not for bitmaps
    // end with ERROR_NOT_SUPPORTED.
    if (type == IMAGE_ICON && (flags & LR_LOADFROMFILE)) {
        if (!name || IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return zrm::gdi::load_icon_file(name, 0);
    }
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    Dib dib;
    if (flags & LR_LOADFROMFILE) {
        // A file name must be a real string, so integer ids are refused before the name is used as
        // a path.
        if (!name || IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        std::ifstream f(zrm::map_path(name), std::ios::binary);
        if (!f) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A file must begin with its file header, unlike a registered resource, which may be a
        // bare DIB.
        if (!read_bmp(bytes.data(), bytes.size(), true, dib, nullptr)) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
    } else if (!find_resource(inst, name, dib)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HBITMAP bm = bitmap_from_dib(dib);
    Bitmap* b = get<Bitmap>(bm, OBJ_BITMAP);
    b->section = (flags & LR_CREATEDIBSECTION) != 0;
    // A size of 0 or less keeps the bitmap's own size on that side, so giving one side alone
    // stretches just that side.
    if ((cx > 0 && cx != b->width) || (cy > 0 && cy != b->height)) {
        int w = cx > 0 ? cx : b->width, h = cy > 0 ? cy : b->height;
        HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
        // The scaled result is an ordinary colour bitmap without bits of its own, even if the
        // loaded one was a DIB.
        Bitmap* out = new_bitmap(w, h, false);
        HGDIOBJ o1 = SelectObject(src, bm);
        HGDIOBJ o2 = SelectObject(dst, out);
        SetStretchBltMode(dst, COLORONCOLOR);
        StretchBlt(dst, 0, 0, w, h, src, 0, 0, b->width, b->height, SRCCOPY);
        // Both bitmaps leave their contexts before these are deleted; then the unscaled one is
        // deleted and the new one handed to the caller.
        SelectObject(src, o1);
        SelectObject(dst, o2);
        DeleteDC(src);
        DeleteDC(dst);
        DeleteObject(bm);
        return out;
    }
    return bm;
}

// Loads a registered bitmap at its own size; failures and their error codes are those of
// LoadImageA.
HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name) {
    return static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, 0));
}

// ---- palettes of a context ----

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
    Dc* dc = dc_of(hdc);
    Palette* p = get<Palette>(pal, OBJ_PAL);
    if (!dc || !p) return nullptr;
    Palette* old = dc->st.palette;
    // The new palette is referenced before the old one is released, since both may be the same
    // object and its count must not reach zero in between.
    ref(p);
    dc->st.palette = p;
    unref(old);
    return reinterpret_cast<HPALETTE>(old);
}

// Changes no colours; it reports the size of the selected palette, or GDI_ERROR when there is no
// context or palette.
UINT RealizePalette(HDC hdc) {
    Dc* dc = dc_of(hdc);
    if (!dc || !dc->st.palette) return GDI_ERROR;
    return static_cast<UINT>(dc->st.palette->entries.size());
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries) {
    if (!dc_of(hdc)) return 0;
    // The 20 static colours: 10 at the start and 10 at the end of 256.
    PALETTEENTRY sys[256] = {};
    PALETTEENTRY def[20];
    GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, def);
    // Entries 0 to 9 and 246 to 255 are filled from the default palette; those between stay zero.
    for (int i = 0; i < 10; ++i) {
        sys[i] = def[i];
        sys[246 + i] = def[10 + i];
    }
    // Without a buffer the call returns the size of the table.
    if (!entries) return 256;
    UINT n = 0;
    // Stops at the table's end or the caller's count, whichever comes first; a start of 256 or
    // more copies nothing.
    for (UINT i = start; i < 256 && n < count; ++i) entries[n++] = sys[i];
    return n;
}

// One setting shared by the contexts of the process; the hdc passed to the two functions below is
// just checked for being valid.
static UINT g_syspal_use = SYSPAL_STATIC;
// Returns the previous setting so that the caller can restore it; a value out of range changes
// nothing.
UINT SetSystemPaletteUse(HDC hdc, UINT use) {
    if (!dc_of(hdc) || use < SYSPAL_STATIC || use > SYSPAL_NOSTATIC256) return SYSPAL_ERROR;
    UINT old = g_syspal_use;
    g_syspal_use = use;
    return old;
}
UINT GetSystemPaletteUse(HDC hdc) { return dc_of(hdc) ? g_syspal_use : SYSPAL_ERROR; }

COLORREF GetNearestColor(HDC hdc, COLORREF colour) {
    Dc* dc = dc_of(hdc);
    if (!dc) return CLR_INVALID;
    // Palette references are turned into a plain colour first, so the sum below works on real
    // components.
    COLORREF c = resolve_colour(dc, colour);
    // Monochrome targets take white from a component sum of 384, an average of 128: a grey of 128
    // turns white, one of 127 (sum 381) black.
    if (dc->st.bitmap && dc->st.bitmap->mono)
        return (GetRValue(c) + GetGValue(c) + GetBValue(c)) >= 384 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return c;
}

}  // extern "C"
