/*
 * Checks bitmaps from several sides: BMP bytes parsed and written back, bitmaps loaded from files
 * and resources, blits between memory contexts, and DIB sections whose bits the caller and GDI
 * both write. The file tests build their input in memory, put it in a temporary file where
 * LoadImage needs one, and compare bytes or pixels after the trip. The DIB tests write through the
 * raw bits pointer and read with GetPixel, or draw and read the raw bits, so both views have to
 * agree at each step. A bitmap, pen or palette leaves its context, or the context goes first,
 * before the object is deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "windows.h"

namespace {

using Bytes = std::vector<unsigned char>;

// COLORREF keeps red in its low byte, while RGBQUAD entries and 24-bit rows store blue first. The
// same red is therefore written {0, 0, 255, 0} in the colour tables below.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A BMP file as a paint program writes it: file header, 40-byte header,
// colour table, rows padded to 4 bytes, bottom-up.
Bytes make_bmp(int bits, int w, int h, DWORD clr_used = 0, bool fill_pattern = true) {
    // A clr_used of 0 stands for the full table, so 4 bits give 16 entries and 24 bits none. A
    // count above the limit is taken as it is: 257 at 8 bits really writes 257 entries, which
    // leaves the count as the one thing wrong with that file.
    size_t ncol = bits <= 8 ? (clr_used ? clr_used : (1u << bits)) : 0;
    // Rounds the row up to whole 32-bit words. 13 pixels at 1 bit give (13 + 31) / 32 = 1 word, 4
    // bytes; at 24 bits (312 + 31) / 32 = 10 words, 40 bytes, of which 39 carry pixels.
    size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    // The pixels start right after the table: 14 + 40 + 4 * 256 = 1078 for a full 8-bit file, and
    // 54 for a 24-bit one.
    fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof ih + 4 * ncol);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + stride * h);
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<WORD>(bits);
    ih.biSizeImage = static_cast<DWORD>(stride * h);
    ih.biXPelsPerMeter = 3780;
    ih.biYPelsPerMeter = 3780;
    // Stored as passed, so a full table is written with a count of 0. The round trip compares this
    // field too, and a writer that put 256 here would fail it.
    ih.biClrUsed = clr_used;
    Bytes out(sizeof fh + sizeof ih);
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    for (size_t i = 0; i < ncol; ++i) {
        // Green runs down from 255, so no two entries of a table of up to 256 are alike and a
        // swapped or shifted entry shows up in the comparison.
        RGBQUAD q{static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 11), 0};
        out.insert(out.end(), reinterpret_cast<BYTE*>(&q), reinterpret_cast<BYTE*>(&q) + 4);
    }
    for (int y = 0; y < h; ++y) {
        // Padding bytes stay zero. They are part of the byte comparison after a round trip, so a
        // writer has to produce the same zeros.
        Bytes row(stride, 0);
        // Bytes of the row that hold pixels, rounded up: 13 pixels at 4 bits are 52 bits, so 7
        // bytes.
        size_t used = (static_cast<size_t>(w) * bits + 7) / 8;
        for (size_t i = 0; i < used && fill_pattern; ++i) row[i] = static_cast<unsigned char>(y * 31 + i * 7 + 1);
        // Clears the bits of the last byte that lie past the width. With 13 pixels at 1 bit, 5
        // bits of that byte are in use and the mask is 0xF8; at 4 bits it is 0xF0.
        if (bits < 8 && (w * bits) % 8) row[used - 1] &= static_cast<unsigned char>(0xFF << (8 - (w * bits) % 8));
        if (bits <= 8 && ncol < (1u << bits))  // indices stay inside a short table
            for (size_t i = 0; i < used; ++i) row[i] = 0;
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Writes the data to a new file and returns its name; the caller has to remove the file. The
// checks are EXPECT because the ASSERT macros return without a value and can't be used in a
// function that returns a string.
std::string temp_file(const Bytes& data) {
    char tmpl[] = "/tmp/zrm_bmp_XXXXXX";
    // mkstemp replaces the six X's in tmpl itself, so tmpl holds the real name when it is
    // returned.
    int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
    return tmpl;
}

TEST(Bmp, EachDepthReadsAndWritesBackByteIdentical) {
    for (int bits : {1, 4, 8, 24}) {
        Bytes file = make_bmp(bits, 13, 7);  // odd width: rows carry padding
        std::string path = temp_file(file);
        // LR_CREATEDIBSECTION keeps the file's own depth and makes GetObject able to fill a whole
        // DIBSECTION, which the size check below relies on.
        HBITMAP bm = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(bm, nullptr) << bits;
        DIBSECTION ds;
        ASSERT_EQ(GetObject(bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, bits);
        EXPECT_EQ(ds.dsBmih.biWidth, 13);
        zrm::gdi::Dib dib;
        ASSERT_TRUE(zrm::gdi::bitmap_to_dib(bm, dib));
        // Compares the whole file, so the headers, the resolution of 3780, the colour count of 0
        // and the row padding have to survive as well as the pixels.
        EXPECT_EQ(zrm::gdi::write_bmp(dib), file) << bits;
        DeleteObject(bm);
        std::remove(path.c_str());
    }
}

TEST(Bmp, CoreHeaderFilesRoundTrip) {
    // 12-byte header, three-byte colour entries, 4 bits, 5x3.
    BITMAPCOREHEADER ch{sizeof(BITMAPCOREHEADER), 5, 3, 1, 4};
    Bytes body(reinterpret_cast<BYTE*>(&ch), reinterpret_cast<BYTE*>(&ch) + sizeof ch);
    // Entries are blue, green, red without a fourth byte, so the table takes 16 * 3 = 48 bytes.
    for (int i = 0; i < 16; ++i) body.insert(body.end(), {static_cast<BYTE>(i * 16), static_cast<BYTE>(i), 0x55});
    // Five 4-bit pixels fill two and a half bytes, padded to 4. In the third byte the high half is
    // the fifth pixel, index 4; the low half holds y and lies outside the picture, yet the
    // comparison with the file below wants it kept.
    for (int y = 0; y < 3; ++y) body.insert(body.end(), {0x01, 0x23, static_cast<BYTE>(0x40 | y), 0});
    // The pixel offset is 14 for this header, 12 for the core header and 48 for the table, 74 in
    // all.
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(14 + body.size()), 0, 0, 14 + 12 + 48};
    Bytes file(reinterpret_cast<BYTE*>(&fh), reinterpret_cast<BYTE*>(&fh) + sizeof fh);
    file.insert(file.end(), body.begin(), body.end());
    zrm::gdi::Dib dib;
    std::string err;
    ASSERT_TRUE(zrm::gdi::read_bmp(file.data(), file.size(), true, dib, &err)) << err;
    EXPECT_TRUE(dib.core);
    EXPECT_EQ(dib.colours.size(), 16u);
    // Catches a reader that steps through the table four bytes at a time: it would start entry 2
    // at byte 8 and find a green of 48 instead of 2.
    EXPECT_EQ(dib.colours[2].rgbGreen, 2);
    EXPECT_EQ(zrm::gdi::write_bmp(dib), file);
    HBITMAP bm = zrm::gdi::bitmap_from_dib(dib);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 4, 2), RGB(0x55, 4, 4 * 16));  // top row, fifth pixel: index 4
    // The bitmap is taken out of the context first, since a bitmap still selected can't be relied
    // on to be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

TEST(Bmp, PixelsComeFromThePalette) {
    // 2x2, 1 bit: top row index 1 (blue), bottom row index 0 (red).
    Bytes file = make_bmp(1, 2, 2, 0, false);
    // 14 + 40 = 54, the start of the colour table. The two entries written by make_bmp are
    // replaced there, index 0 by red and index 1 by blue.
    size_t pal = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0};
    std::memcpy(&file[pal], &red, 4);
    std::memcpy(&file[pal + 4], &blue, 4);
    // Skips the 8-byte table and the first stored row of 4 bytes. The top two bits of 0xC0 set
    // both pixels of the row to index 1.
    file[pal + 8 + 4] = 0xC0;  // second stored row = top row
    std::string path = temp_file(file);
    // A Windows-style name of the file: the path rule finds it.
    std::string win = path;
    for (char& ch : win)
        if (ch == '/') ch = '\\';
    // Only the last part of the name changes case; the directory keeps its own. The result names
    // no file byte for byte, so loading works only if both the backslashes and the letter case are
    // resolved.
    for (size_t i = win.rfind('\\') + 1; i < win.size(); ++i) win[i] = static_cast<char>(std::toupper(win[i]));
    HBITMAP bm = static_cast<HBITMAP>(LoadImage(nullptr, win.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bm, nullptr) << win;
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(mem, 1, 1), kRed);
    // Deleting the context first releases the bitmap, which was selected without keeping the old
    // one.
    DeleteDC(mem);
    DeleteObject(bm);
    // Removal goes through the C library, so it needs the real name in path and not the altered
    // one in win.
    std::remove(path.c_str());
}

TEST(Bmp, BadHeadersAreRefused) {
    struct Case {
        const char* what;
        Bytes data;
    };
    // Works on its own copy and overwrites n bytes at the given offset with the low bytes of v, on
    // a little-endian machine. Two-byte fields pass n = 2, or the field after them would be
    // overwritten too.
    auto patch = [](Bytes b, size_t at, DWORD v, size_t n = 4) {
        std::memcpy(&b[at], &v, n);
        return b;
    };
    const size_t ih = sizeof(BITMAPFILEHEADER);
    // Apart from the last two, the cases start from a well-formed file and spoil one field. Past
    // the file header, offset 4 is the width, 14 the bit count and 16 the compression; offset 10
    // of the file itself is the position of the pixels.
    Case cases[] = {
        {"8-bit colour count 257", make_bmp(8, 4, 4, 257)},
        {"4-bit colour count 17", make_bmp(4, 4, 4, 17)},
        {"1-bit colour count 3", make_bmp(1, 4, 4, 3)},
        {"width 0", patch(make_bmp(24, 4, 4), ih + 4, 0)},
        {"negative width", patch(make_bmp(24, 4, 4), ih + 4, static_cast<DWORD>(-4))},
        {"bit count 7", patch(make_bmp(8, 4, 4), ih + 14, 7, 2)},
        {"run-length compressed", patch(make_bmp(8, 4, 4), ih + 16, BI_RLE8)},
        {"bit offset past the end", patch(make_bmp(24, 4, 4), 10, 100000)},
        {"truncated rows", [] {
             Bytes b = make_bmp(24, 4, 4);
             // The file should be 54 + 4 * 12 = 102 bytes long. Cutting 3 leaves the last row
             // incomplete while the headers still promise all of it.
             b.resize(b.size() - 3);
             return b;
         }()},
        {"not a bitmap", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Each case goes through both entrances, the parser with its message and LoadImage with its
    // error code.
    for (const auto& c : cases) {
        zrm::gdi::Dib dib;
        std::string err;
        EXPECT_FALSE(zrm::gdi::read_bmp(c.data.data(), c.data.size(), true, dib, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        std::string path = temp_file(c.data);
        // Clears the code left by the case before, which would otherwise satisfy the check on
        // GetLastError even if this call set nothing.
        SetLastError(0);
        EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
        std::remove(path.c_str());
    }
    zrm::gdi::Dib dib;
    std::string err;
    Bytes over = make_bmp(8, 4, 4, 257);
    zrm::gdi::read_bmp(over.data(), over.size(), true, dib, &err);
    // The message has to name the field at fault, not merely be present.
    EXPECT_NE(err.find("colour count"), std::string::npos);
    EXPECT_EQ(LoadImage(nullptr, "/nonexistent/zrm.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // A missing file is told apart from a file with bad contents, which gives ERROR_INVALID_DATA
    // above.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Bmp, ResourcesByIdAndInstance) {
    // A made-up handle that belongs to no module; here it serves as the key under which the bitmap
    // is registered.
    auto inst = reinterpret_cast<HINSTANCE>(0x1234);
    Bytes file = make_bmp(8, 16, 4);
    // This one is registered with its file header and the next without, and both forms have to be
    // accepted.
    ASSERT_TRUE(zrm::register_bitmap_resource(inst, 2501, file));
    // Without the file header, as a resource table keeps them.
    Bytes bare(file.begin() + sizeof(BITMAPFILEHEADER), file.end());
    ASSERT_TRUE(zrm::register_bitmap_resource(nullptr, 130, bare));
    // Three bytes can't hold any header, and the refusal comes at registration, not at a later
    // load.
    EXPECT_FALSE(zrm::register_bitmap_resource(inst, 1, Bytes{1, 2, 3}));
    HBITMAP a = LoadBitmap(inst, MAKEINTRESOURCE(2501));
    ASSERT_NE(a, nullptr);
    BITMAP b;
    GetObject(a, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 16);
    EXPECT_EQ(b.bmHeight, 4);
    HBITMAP c = LoadBitmap(inst, MAKEINTRESOURCE(130));  // registered for every instance
    EXPECT_NE(c, nullptr);
    // An id found neither under the instance nor among those registered for every instance fails
    // with its own error code.
    EXPECT_EQ(LoadBitmap(inst, MAKEINTRESOURCE(9999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(2501)), nullptr);  // another instance's
    DeleteObject(a);
    DeleteObject(c);
}

// Header for uncompressed 24-bit rows. The zeroed fields mean no compression and no colour table,
// and a positive h means the first stored row is the bottom one.
BITMAPINFO rgb24_info(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    return info;
}

// A memory context with a white bitmap of its own, released at the end of the scope. It must not
// be copied, since each copy would free the same handles.
struct Mem {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    Mem(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made to match the screen, not dc: a new memory context holds a 1x1 monochrome bitmap,
        // and a bitmap made to match that would be monochrome too.
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Mem() {
        // Puts the first bitmap back before deleting bm, so that bm is no longer selected when it
        // goes.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

// A DIB section with a colour table.
HBITMAP section(HDC dc, int w, int h, int bit_count, const std::vector<RGBQUAD>& colours, void** bits) {
    // BITMAPINFO declares room for one colour only, so this stands in for it with 256. A longer
    // list of colours would run past the end.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = w;
    // The sign is passed on: a positive height stores the bottom row first, a negative one the top
    // row.
    info.h.biHeight = h;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bit_count);
    info.h.biClrUsed = static_cast<DWORD>(colours.size());
    std::copy(colours.begin(), colours.end(), info.c);
    // With no file mapping given, the system allocates the pixels and stores their address in
    // *bits. They belong to the bitmap, so the pointer is dead once the bitmap is deleted.
    return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

// A 2x2 DIB section with two colours, red and blue on the diagonal.
HBITMAP two_colour(HDC dc, void** bits) {
    HBITMAP bm = section(dc, 2, -2, 1, {RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}}, bits);  // top-down
    auto* p = static_cast<unsigned char*>(*bits);
    // The highest bit is the leftmost pixel, so 0x40 reads as index 0, then 1. Rows are padded to
    // 4 bytes, which puts the second one at p[4].
    p[0] = 0x40;  // row 0: red, blue
    p[4] = 0x80;  // row 1: blue, red
    return bm;
}

TEST(Blit, StretchBltOfTwoColourBitmap) {
    Mem dst(40, 40);
    HDC src = CreateCompatibleDC(dst.dc);
    void* bits = nullptr;
    HBITMAP bm = two_colour(dst.dc, &bits);
    ASSERT_NE(bm, nullptr);
    HGDIOBJ old = SelectObject(src, bm);
    // This mode repeats or drops pixels without mixing them, so the colours can be compared
    // exactly.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    // Each source pixel becomes a block of 20x20, which puts the borders between 19 and 20 in both
    // directions.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 40, 40, src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), kRed);
    EXPECT_EQ(GetPixel(dst.dc, 19, 19), kRed);
    EXPECT_EQ(GetPixel(dst.dc, 20, 5), kBlue);
    EXPECT_EQ(GetPixel(dst.dc, 5, 20), kBlue);
    EXPECT_EQ(GetPixel(dst.dc, 35, 35), kRed);
    // A mirrored stretch flips the picture.
    StretchBlt(dst.dc, 39, 0, -40, 40, src, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), kBlue);
    SelectObject(src, old);
    DeleteObject(bm);
    DeleteDC(src);
}

TEST(Blit, MonochromeSourceTakesTextAndBackgroundColours) {
    Mem dst(8, 8);
    // CreateBitmap wants rows padded to 2 bytes, one WORD here. The low byte comes first in
    // memory, so 0x00C0 puts 0xC0 over the first eight pixels.
    const WORD rows[2] = {0x00C0, 0x0000};  // row 0: two white pixels first
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
    HDC src = CreateCompatibleDC(dst.dc);
    HGDIOBJ old = SelectObject(src, mono);
    SetTextColor(dst.dc, kRed);
    SetBkColor(dst.dc, kBlue);
    BitBlt(dst.dc, 0, 0, 8, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlue);  // white bits take the background colour
    EXPECT_EQ(GetPixel(dst.dc, 3, 0), kRed);   // black bits the text colour
    // And back: colour to monochrome, the source background colour becomes white.
    SetBkColor(dst.dc, kRed);
    // Column 3 was painted red, equal to the background colour just set, and turns white; column 0
    // is blue and turns black.
    BitBlt(src, 0, 0, 8, 2, dst.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(src, 3, 0), kWhite);
    EXPECT_EQ(GetPixel(src, 0, 0), RGB(0, 0, 0));
    SelectObject(src, old);
    DeleteObject(mono);
    DeleteDC(src);
    // Text and colours drawn into a monochrome bitmap come out black or white.
    HDC mdc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateCompatibleBitmap(mdc, 40, 20);  // like its context: monochrome
    HGDIOBJ mold = SelectObject(mdc, mask);
    PatBlt(mdc, 0, 0, 40, 20, WHITENESS);
    // A grey the bitmap can't hold. It has to come out as plain black, and so must the blended
    // edges of the glyphs.
    SetTextColor(mdc, RGB(90, 90, 90));
    TextOut(mdc, 2, 2, "Ab", 2);
    int black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF c = GetPixel(mdc, x, y);
            EXPECT_TRUE(c == kWhite || c == RGB(0, 0, 0)) << x << "," << y;
            black += c == RGB(0, 0, 0);
        }
    // Without this the test would also pass if no text had been drawn.
    EXPECT_GT(black, 10);
    SelectObject(mdc, mold);
    DeleteObject(mask);
    DeleteDC(mdc);
}

TEST(Blit, OverlappingCopyScrollsBothWays) {
    Mem m(4, 6);
    // The colour encodes the pixel's origin, red for the row and green for the column, so a wrong
    // source shows at once.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(m.dc, x, y, RGB(y * 40, x * 60, 0));
    // Source and target share rows 2 and 3. Copied in place from the top, row 4 would receive row
    // 0 again instead of row 2.
    BitBlt(m.dc, 0, 2, 4, 4, m.dc, 0, 0, SRCCOPY);  // down by two rows
    for (int y = 2; y < 6; ++y) EXPECT_EQ(GetPixel(m.dc, 1, y), RGB((y - 2) * 40, 60, 0)) << y;
    BitBlt(m.dc, 1, 0, 3, 6, m.dc, 0, 0, SRCCOPY);  // right by one column
    // The pixel began at (2, 2): down two rows to (2, 4), then right to (3, 4), with the colour 2
    // * 40, 2 * 60. The next copy moves it up to (3, 3).
    EXPECT_EQ(GetPixel(m.dc, 3, 4), RGB(80, 120, 0));
    BitBlt(m.dc, 0, 0, 4, 5, m.dc, 0, 1, SRCCOPY);  // up by one row
    EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(80, 120, 0));
}

TEST(Blit, RasterOperationsAndTransparency) {
    Mem a(4, 1), b(4, 1);
    SetPixel(a.dc, 0, 0, RGB(0x0F, 0xF0, 0x55));
    SetPixel(b.dc, 0, 0, RGB(0xFF, 0x00, 0x0F));
    struct {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCAND, RGB(0x0F, 0x00, 0x05)},
        {SRCPAINT, RGB(0xFF, 0xF0, 0x5F)},
        {SRCINVERT, RGB(0xF0, 0xF0, 0x5A)},
        {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xAA)},
        {SRCCOPY, RGB(0x0F, 0xF0, 0x55)},
    };
    for (const auto& c : cases) {
        // The destination takes part in the first three operations, so it is reset before each
        // one.
        SetPixel(b.dc, 0, 0, RGB(0xFF, 0x00, 0x0F));
        BitBlt(b.dc, 0, 0, 1, 1, a.dc, 0, 0, c.rop);
        EXPECT_EQ(GetPixel(b.dc, 0, 0), c.want) << std::hex << c.rop;
    }
    // The transparent colour is left out.
    SetPixel(a.dc, 1, 0, kRed);
    SetPixel(b.dc, 1, 0, kBlue);
    // Pixel 1 of the source is red, the colour left out, so the blue beneath has to remain.
    TransparentBlt(b.dc, 0, 0, 2, 1, a.dc, 0, 0, 2, 1, kRed);
    EXPECT_EQ(GetPixel(b.dc, 1, 0), kBlue);
    EXPECT_EQ(GetPixel(b.dc, 0, 0), RGB(0x0F, 0xF0, 0x55));
}

TEST(Dib, SectionBitsAndDrawingStayInStep) {
    HDC mem = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = two_colour(mem, &bits);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), kRed);
    // Swaps row 0 to blue, red. No GDI call announces the change, and the next GetPixel has to see
    // it all the same.
    static_cast<unsigned char*>(bits)[0] = 0x80;  // the caller writes the bits
    EXPECT_EQ(GetPixel(mem, 0, 0), kBlue);
    SetPixel(mem, 1, 1, kBlue);  // GDI draws: the bits follow
    // Row 1 begins at byte 4 and its second pixel is bit 0x40, which SetPixel has to switch to
    // index 1.
    EXPECT_EQ(static_cast<unsigned char*>(bits)[4] & 0x40, 0x40);
    // 24-bit copy of the pixels through GetDIBits.
    BITMAPINFO info = rgb24_info(2, 2);
    // Two rows of 6 bytes, each padded to 8.
    unsigned char out[16] = {};
    // GetDIBits requires that the bitmap is not selected into a context.
    SelectObject(mem, old);
    EXPECT_EQ(GetDIBits(mem, bm, 0, 2, out, &info, DIB_RGB_COLORS), 2);
    // Bottom-up: the first row is the picture's last (blue, blue).
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[8], 255);  // the top row: blue, then red
    EXPECT_EQ(out[11], 0);
    DeleteObject(bm);
    DeleteDC(mem);
}

TEST(Dib, LinesAndFillsReachTheSectionBits) {
    HDC mem = CreateCompatibleDC(nullptr);
    void* pv = nullptr;
    // Bottom-up: picture row y is stored row 7 - y.
    HBITMAP bm = section(mem, 8, 8, 8, {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}}, &pv);
    auto* bits = static_cast<unsigned char*>(pv);
    HGDIOBJ old = SelectObject(mem, bm);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ op = SelectObject(mem, red);
    MoveToEx(mem, 0, 5, nullptr);
    // The end point is left out, so a line to 8 covers columns 0 to 7.
    LineTo(mem, 8, 5);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT r{2, 0, 4, 2};
    FillRect(mem, &r, blue);
    // Picture row 5 is stored row 2, and a row takes 8 bytes, so the line fills bytes 16 to 23.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bits[(7 - 5) * 8 + x], 1) << x;  // red is index 1
    EXPECT_EQ(bits[7 * 8 + 2], 2);
    EXPECT_EQ(bits[6 * 8 + 3], 2);
    // Column 4 is the rectangle's right edge and is not filled; the check after it looks at the
    // row just above the line.
    EXPECT_EQ(bits[6 * 8 + 4], 0);
    EXPECT_EQ(bits[(7 - 4) * 8 + 1], 0);
    SelectObject(mem, op);
    SelectObject(mem, old);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(bm);
    DeleteDC(mem);
}

// The caller's own writes between drawings, beside the drawn pixels and in
// their rows, are kept in the bits and shown, at every depth with a palette.
TEST(Dib, CallerWritesBesideLinesStayInStep) {
    for (int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        HDC mem = CreateCompatibleDC(nullptr);
        void* pv = nullptr;
        HBITMAP bm = section(mem, 64, -8, depth, {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}}, &pv);  // top-down
        auto* bits = static_cast<unsigned char*>(pv);
        const size_t stride = ((64 * static_cast<size_t>(depth) + 31) / 32) * 4;
        // Pixel x of row y as index 0 or 1.
        auto index = [&](int x, int y) {
            const unsigned char* row = bits + y * stride;
            if (depth == 8) return static_cast<int>(row[x]);
            if (depth == 4) return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
            return (row[x / 8] >> (7 - (x & 7))) & 1;
        };
        // Combines with OR, which gives index 1 because the pixels it is used on hold 0 or 1.
        auto set = [&](int x, int y) {
            unsigned char* row = bits + y * stride;
            if (depth == 8) row[x] = 1;
            else if (depth == 4) row[x / 2] = static_cast<unsigned char>(row[x / 2] | ((x & 1) ? 0x01 : 0x10));
            else row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x & 7)));
        };
        HGDIOBJ old = SelectObject(mem, bm);
        HPEN red = CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ op = SelectObject(mem, red);
        // Reads a pixel before the caller writes to it. An answer remembered from here would be
        // out of date by the check on the same pixel further down.
        EXPECT_EQ(GetPixel(mem, 50, 4), kWhite);
        MoveToEx(mem, 0, 4, nullptr);
        LineTo(mem, 10, 4);
        set(50, 4);  // in the line's row, far from it
        set(22, 6);  // below the next line's columns
        set(40, 4);  // in the row of both lines, between them
        MoveToEx(mem, 20, 4, nullptr);
        LineTo(mem, 30, 4);
        for (int x : {0, 9, 20, 29, 40, 50}) EXPECT_EQ(index(x, 4), 1) << x;
        // The neighbours of the line ends and of the caller's pixels stay at 0, so drawing may not
        // write back whole bytes or rows with stale contents.
        for (int x : {10, 15, 19, 30, 39, 41, 49, 51}) EXPECT_EQ(index(x, 4), 0) << x;
        EXPECT_EQ(index(22, 6), 1);
        EXPECT_EQ(GetPixel(mem, 50, 4), kRed);
        EXPECT_EQ(GetPixel(mem, 40, 4), kRed);
        EXPECT_EQ(GetPixel(mem, 22, 6), kRed);
        EXPECT_EQ(GetPixel(mem, 45, 4), kWhite);
        // A line over pixels the caller wrote just before draws over them.
        set(60, 2);
        MoveToEx(mem, 55, 2, nullptr);
        LineTo(mem, 64, 2);
        for (int x = 55; x < 64; ++x) EXPECT_EQ(index(x, 2), 1) << x;
        EXPECT_EQ(index(54, 2), 0);
        SelectObject(mem, op);
        SelectObject(mem, old);
        DeleteObject(red);
        DeleteObject(bm);
        DeleteDC(mem);
    }
}

// Shapes drawn on a DIB section with a colour table, with the caller
// writing its bits in between, leave the same pixels as the same shapes
// on a plain surface: lines in every direction and beyond the edges,
// joins, wide and dotted pens, curves, fills and a clip, pixel by pixel.
TEST(Dib, ShapesOnPaletteSectionsMatchThePlainSurface) {
    struct Case {
        int depth, height;  // a negative height is top-down
    };
    // A width of 97 is odd, so at 4 bits the last pixel has a byte to itself: 49 bytes in use out
    // of a stride of 52.
    for (const Case c : {Case{8, 61}, Case{8, -61}, Case{4, 61}}) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, height " << c.height);
        const int w = 97, h = std::abs(c.height), ncol = 1 << c.depth;
        std::vector<RGBQUAD> colours;
        for (int i = 0; i < ncol; ++i) {
            // Spreads the entries over the full range: steps of 16 at 4 bits, steps of 1 at 8.
            // Green is 255 - k, so the colours all differ, and a colour from the table leads back
            // to one index.
            const int k = i * 256 / ncol;
            colours.push_back(RGBQUAD{static_cast<BYTE>(k), static_cast<BYTE>(255 - k), static_cast<BYTE>(k / 2), 0});
        }
        auto colour = [&](int i) { return RGB(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue); };
        HDC mem = CreateCompatibleDC(nullptr);
        void* pv = nullptr;
        HBITMAP bm = section(mem, w, c.height, c.depth, colours, &pv);
        ASSERT_NE(bm, nullptr);
        auto* bits = static_cast<unsigned char*>(pv);
        const size_t stride = ((static_cast<size_t>(w) * c.depth + 31) / 32) * 4;
        // Turns a picture row into its address for either storage order; with 61 rows stored
        // bottom-up, row 0 lies at offset 60 * stride.
        auto row = [&](int y) { return bits + (c.height > 0 ? h - 1 - y : y) * stride; };
        auto index = [&](int x, int y) {
            return c.depth == 8 ? row(y)[x] : (row(y)[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        };
        HDC plain = zrm::gdi::create_surface_dc(w, h);
        // The caller's pixels, in the bits and on the plain surface.
        auto write = [&](int x, int y, int i) {
            unsigned char* r = row(y);
            if (c.depth == 8) r[x] = static_cast<unsigned char>(i);
            else r[x / 2] = static_cast<unsigned char>((x & 1) ? ((r[x / 2] & 0xF0) | i) : ((r[x / 2] & 0x0F) | (i << 4)));
            SetPixel(plain, x, y, colour(i));
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) write(x, y, (x * 7 + y * 3) % ncol);
        HGDIOBJ old = SelectObject(mem, bm);
        // Compares the plain surface with both views of the section, the raw index looked up in
        // the table and GetPixel. It reports the first five differences and returns whether there
        // were none.
        auto same = [&](const char* after) {
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const COLORREF want = GetPixel(plain, x, y);
                    if (colour(index(x, y)) != want || GetPixel(mem, x, y) != want) {
                        if (++wrong <= 5) ADD_FAILURE() << after << ": pixel " << x << "," << y;
                    }
                }
            return wrong == 0;
        };
        auto both = [&](const auto& draw) {
            draw(mem);
            draw(plain);
        };
        auto pen = [&](int style, int width, int i) {
            // SelectObject hands back the pen used until now, and that one is deleted, so one pen
            // per context is alive. The first call gets a stock pen, which DeleteObject leaves
            // alone.
            both([&](HDC dc) { DeleteObject(SelectObject(dc, CreatePen(style, width, colour(i)))); });
        };
        pen(PS_SOLID, 1, 1 % ncol);
        // Every direction from the middle, to points around and beyond the edges.
        int n = 0;
        for (int x = -9; x <= w + 9; x += 7)
            for (int y : {-9, h + 9}) {
                // Two lines per step: one to a point above or below the surface, the other to a
                // point left or right of it, with x scaled to the height.
                for (auto [ex, ey] : {std::pair{x, y}, std::pair{y < 0 ? -9 : w + 9, x * h / w}}) {
                    both([&](HDC dc) {
                        MoveToEx(dc, w / 2, h / 2, nullptr);
                        LineTo(dc, ex, ey);
                    });
                    pen(PS_SOLID, 1, (++n * 5) % ncol);
                    // Wraps the end point into the surface, so -9 becomes column 88. The line
                    // after it writes into the middle half instead, columns 24 to 72.
                    write((ex % w + w) % w, (ey % h + h) % h, n % ncol);  // beside the next line's ends
                    write(std::clamp(ex, 0, w - 1) / 2 + w / 4, std::clamp(ey, 0, h - 1) / 2 + h / 4, (n + 3) % ncol);
                }
            }
        ASSERT_TRUE(same("lines in every direction"));
        // Short lines of every slope, near each other so they share rows.
        for (int i = 0; i < 24; ++i)
            both([&](HDC dc) {
                MoveToEx(dc, 3 + i * 4, 5 + (i % 5), nullptr);
                // Slopes mix horizontal steps of -3 to 3 with vertical steps of -4, -1, 2 and 5.
                LineTo(dc, 3 + i * 4 + (i % 7) - 3, 5 + (i % 5) + (i % 4) * 3 - 4);
            });
        ASSERT_TRUE(same("short lines"));
        // Sharp joins of a thin pen, then wide and dotted pens.
        const POINT zigzag[] = {{5, 50}, {40, 52}, {6, 54}, {45, 58}, {44, 30}, {46, 58}, {90, 10}};
        const POINT mitred[] = {{10, 20}, {60, 28}, {10, 36}, {40, 44}, {12, 46}};  // joins of 10 to 20 degrees
        for (int width : {1, 4}) {
            pen(PS_SOLID, width, 7 % ncol);
            both([&](HDC dc) {
                Polyline(dc, zigzag, 7);
                Polyline(dc, mitred, 5);
            });
            ASSERT_TRUE(same(width == 1 ? "thin joins" : "wide joins"));
            // Touches pixels next to two corners of the zigzag, (40, 52) and (44, 30), so the wide
            // pen then draws over bits the caller has changed.
            write(41, 52, 2 % ncol);
            write(44, 31, 3 % ncol);
        }
        pen(PS_SOLID, 7, 9 % ncol);
        both([&](HDC dc) {
            MoveToEx(dc, 10, 12, nullptr);
            LineTo(dc, 80, 47);
        });
        pen(PS_DOT, 1, 11 % ncol);
        both([&](HDC dc) {
            // In opaque mode the gaps of the dotted pen are painted too, in the background colour.
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, colour(12 % ncol));
            MoveToEx(dc, 2, 40, nullptr);
            LineTo(dc, 95, 20);
        });
        ASSERT_TRUE(same("wide and dotted pens"));
        // Curves and fills, then lines through a clip.
        both([&](HDC dc) {
            HGDIOBJ b = SelectObject(dc, CreateSolidBrush(colour(13 % ncol)));
            Ellipse(dc, 20, 8, 70, 50);
            Arc(dc, 5, 5, 90, 55, 90, 30, 5, 30);
            Rectangle(dc, 60, 30, 92, 58);
            DeleteObject(SelectObject(dc, b));
        });
        // The top point of the ellipse, outside the clip that follows; the next write is near its
        // centre, inside that clip.
        write(45, 8, 4 % ncol);
        write(44, 29, 5 % ncol);
        both([&](HDC dc) {
            HRGN clip = CreateRectRgn(30, 15, 70, 45);
            SelectClipRgn(dc, clip);
            // The context keeps a copy of the region, so this one can go at once.
            DeleteObject(clip);
            for (int i = 0; i < 8; ++i) {
                MoveToEx(dc, 0, i * 8, nullptr);
                LineTo(dc, w, h - i * 8);
            }
            SelectClipRgn(dc, nullptr);
        });
        ASSERT_TRUE(same("curves, fills and a clip"));
        SelectObject(mem, old);
        // Swapping in a stock pen returns the last pen made by the helper, which is deleted here
        // for each context.
        DeleteObject(SelectObject(mem, GetStockObject(BLACK_PEN)));
        DeleteObject(SelectObject(plain, GetStockObject(BLACK_PEN)));
        DeleteObject(bm);
        DeleteDC(mem);
        DeleteDC(plain);
    }
}

TEST(Dib, SetDIBitsWritesBottomUpRows) {
    Mem m(2, 2);
    BITMAPINFO info = rgb24_info(2, 2);
    // Stored rows: bottom (red, red), then top (blue, white); 2 bytes of padding each.
    const unsigned char bits[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255};
    // SetDIBits, too, requires that the bitmap is out of the context. It is selected again for
    // GetPixel, and Mem's destructor takes it out for good.
    SelectObject(m.dc, m.old);
    EXPECT_EQ(SetDIBits(m.dc, m.bm, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
    SelectObject(m.dc, m.bm);
    EXPECT_EQ(GetPixel(m.dc, 0, 1), kRed);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(m.dc, 1, 0), kWhite);
}

TEST(Dib, PalettesAsState) {
    // LOGPALETTE declares one entry, so this repeats its layout with three. Palette entries run
    // red, green, blue, the reverse of RGBQUAD.
    struct {
        WORD ver, n;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, PC_NOCOLLAPSE}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 240, 10)), 1u);
    HDC dc = zrm::gdi::create_surface_dc(4, 4);
    HPALETTE prev = SelectPalette(dc, pal, FALSE);
    EXPECT_NE(prev, nullptr);
    EXPECT_EQ(RealizePalette(dc), 3u);
    // Holds an index and not a colour; it becomes blue through the palette selected in the context
    // that paints with it.
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(2));
    RECT r{0, 0, 4, 4};
    FillRect(dc, &r, b);
    EXPECT_EQ(GetPixel(dc, 1, 1), kBlue);
    EXPECT_TRUE(ResizePalette(pal, 5));
    // With no buffer to fill, the call returns the number of entries.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 5u);
    // The earlier palette goes back first, so that pal is out of use when it is deleted.
    SelectPalette(dc, prev, FALSE);
    DeleteObject(b);
    DeleteObject(pal);
    DeleteDC(dc);
}

}  // namespace
