// The background bitmaps: the BMP reader's results for good and bad files
// (a bad file is refused with its code and never read past its end), the
// palette and bitmap modes of the background and its blank form.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PictureBitmaps.h"
#include "TestBitmaps.h"
#include "zrtest/session_fixture.h"
#include "zrplatform/gdi.h"

namespace {

using testbmp::Make;
using testbmp::Spec;

// The bytes at the very end of readable memory: a read past them faults.
class Guarded {
public:
    explicit Guarded(const std::vector<unsigned char>& bytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        pages_ = (bytes.size() + page - 1) / page + 1;
        base_ = static_cast<unsigned char*>(mmap(nullptr, pages_ * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + (pages_ - 1) * page, page, PROT_NONE);
        data_ = base_ + (pages_ - 1) * page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), data_);
        size_ = bytes.size();
    }
    ~Guarded() { munmap(base_, pages_ * static_cast<size_t>(sysconf(_SC_PAGESIZE))); }
    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    unsigned char *base_, *data_;
    size_t pages_, size_;
};

int LoadGuarded(const std::vector<unsigned char>& bytes, size_t length) {
    Guarded g(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
    CDIB dib;
    const int r = dib.Load(g.data(), g.size());
    if (r != 1) {
        EXPECT_TRUE(dib.IsEmpty());
    }
    return r;
}

void Patch(std::vector<unsigned char>& f, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(Bitmap, GoodFilesLoadWithTheirColoursAndPixels) {
    Spec s;
    s.width = 5;  // rows padded to 8
    s.height = 3;
    s.colours = 100;
    s.pixel = [](int x, int y) { return x + 10 * y; };
    CDIB dib;
    auto f = Make(s);
    ASSERT_EQ(dib.Load(f.data(), f.size()), 1);
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    EXPECT_EQ(dib.NumColors(), 100);
    EXPECT_EQ(dib.Header()->biClrUsed, 256u);
    EXPECT_EQ(dib.Colors()[99].rgbRed, (99 * 0x010203 >> 16) & 0xFF);
    for (int i = 100; i < 256; ++i) EXPECT_EQ(*reinterpret_cast<uint32_t*>(&dib.Colors()[i]), 0u) << i;
    // Bottom-up rows of 8 bytes: the first stored row is the picture's last.
    EXPECT_EQ(dib.Bits()[0], 20);
    EXPECT_EQ(dib.Bits()[8 + 4], 14);

    // The old header with 3-byte entries.
    Spec core;
    core.core = true;
    auto c = Make(core);
    ASSERT_EQ(dib.Load(c.data(), c.size()), 1);
    EXPECT_EQ(dib.Header()->biSize, 40u);
    EXPECT_EQ(dib.NumColors(), 256);
    EXPECT_EQ(dib.Colors()[7].rgbBlue, (7 * 0x010203) & 0xFF);
    EXPECT_EQ(dib.Colors()[7].rgbRed, (7 * 0x010203 >> 16) & 0xFF);
    EXPECT_EQ(dib.Colors()[7].rgbReserved, 0);
}

TEST(Bitmap, BadFilesAreRefusedWithTheirCode) {
    const auto good = Make(Spec{});
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int code;
    };
    std::vector<Case> cases;
    auto with = [&](const char* what, int code, auto change) {
        auto f = good;
        change(f);
        cases.push_back({what, f, code});
    };
    with("not BM", -5, [](auto& f) { f[0] = 'X'; });
    with("header size 64", -5, [](auto& f) { Patch(f, 14, 64, 4); });
    with("width 0", -5, [](auto& f) { Patch(f, 18, 0, 4); });
    with("height below 0", -5, [](auto& f) { Patch(f, 22, static_cast<uint32_t>(-4), 4); });
    with("huge width", -5, [](auto& f) { Patch(f, 18, 0x7FFFFFFF, 4); });
    with("300 colours", -5, [](auto& f) { Patch(f, 46, 300, 4); });
    with("offset inside the table", -5, [](auto& f) { Patch(f, 10, 60, 4); });
    with("offset past the end", -5, [](auto& f) { Patch(f, 10, 0x7FFFFFF0, 4); });
    with("pixels cut short", -6, [](auto& f) { f.resize(f.size() - 1); });
    with("8-bit RLE", -8, [](auto& f) { Patch(f, 30, 1, 4); });
    Spec deep;
    deep.bits = 24;
    cases.push_back({"24 bits", Make(deep), -7});
    Spec shallow;
    shallow.bits = 4;
    cases.push_back({"4 bits", Make(shallow), -11});
    Spec table;
    table.colours = 200;
    auto t = Make(table);
    t.resize(14 + 40 + 100 * 4);
    cases.push_back({"table cut short", t, -5});
    cases.push_back({"ten bytes", std::vector<unsigned char>(good.begin(), good.begin() + 10), -5});
    for (const Case& c : cases) EXPECT_EQ(LoadGuarded(c.bytes, c.bytes.size()), c.code) << c.what;

    // Every cut of a good file is refused without reading past its end.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_LT(LoadGuarded(good, n), 0) << n;
    EXPECT_EQ(LoadGuarded(good, good.size()), 1);

    // A bitmap that held a picture is empty after a refused load.
    CDIB dib;
    ASSERT_EQ(dib.Load(good.data(), good.size()), 1);
    EXPECT_EQ(dib.Load(cases[0].bytes.data(), cases[0].bytes.size()), -5);
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.Load("c:\\no\\such.bmp"), -1);
}

class Background : public zrtest::SessionTest {};

TEST_F(Background, PaletteAndBitmapModes) {
    Spec eight;
    eight.width = 16;
    eight.height = 8;
    eight.colour = [](int i) { return i == 1 ? 0xFF0000u : i == 2 ? 0x0000FFu : 0u; };  // 1 red, 2 blue
    eight.pixel = [](int x, int) { return x < 8 ? 1 : 2; };
    Spec deep;
    deep.bits = 24;
    deep.width = 10;
    deep.height = 6;
    deep.pixel = [](int, int) { return 0x00C000; };
    testbmp::Write("c:\\pics\\eight.bmp", Make(eight));
    testbmp::Write("c:\\pics\\deep.bmp", Make(deep));
    testbmp::Write("c:\\pics\\bad.bmp", {'B', 'M', 1, 2, 3});

    // A 256-colour screen: the 8-bit file with its palette; the 24-bit one refused until forced.
    CDibHandler palette;
    palette.m_nScreenColors = 256;
    ASSERT_EQ(palette.LoadPicture(nullptr, "c:\\pics\\eight.bmp", false), 1);
    EXPECT_TRUE(palette.HasDib());
    ASSERT_NE(palette.Palette(), nullptr);
    EXPECT_EQ(palette.Size(), CSize(16, 8));
    EXPECT_EQ(palette.LoadPicture(nullptr, "c:\\pics\\deep.bmp", false), -7);
    EXPECT_EQ(palette.Size(), CSize(16, 8));  // the old background stays
    HDC dc = zrm::gdi::create_surface_dc(20, 10);
    palette.Draw(CDC::FromHandle(dc), CRect(0, 0, 16, 8));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 12, 2), RGB(0, 0, 255));
    ASSERT_EQ(palette.LoadPicture(nullptr, "c:\\pics\\deep.bmp", true), 1);
    EXPECT_TRUE(palette.HasBitmap());
    EXPECT_FALSE(palette.HasDib());
    EXPECT_EQ(palette.Size(), CSize(10, 6));

    // A true-colour screen takes every file the system loads, whatever its depth.
    CDibHandler truecolour;
    ASSERT_LT(truecolour.m_nScreenColors, 0);
    EXPECT_EQ(truecolour.LoadPicture(nullptr, "c:\\pics\\deep.bmp", false), 1);
    EXPECT_EQ(truecolour.LoadPicture(nullptr, "c:\\pics\\eight.bmp", false), 1);
    EXPECT_EQ(truecolour.Size(), CSize(16, 8));
    EXPECT_EQ(truecolour.LoadPicture(nullptr, "c:\\pics\\bad.bmp", false), 0);
    EXPECT_EQ(truecolour.Size(), CSize(16, 8));
    truecolour.Draw(CDC::FromHandle(dc), CRect(2, 1, 18, 9));
    EXPECT_EQ(GetPixel(dc, 4, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 14, 3), RGB(0, 0, 255));

    // Blank backgrounds: grey, 20 rows lower than asked in bitmap mode.
    CSize size(12, 30);
    ASSERT_EQ(truecolour.CreateBlank(nullptr, &size), 1);
    EXPECT_EQ(truecolour.Size(), CSize(12, 10));
    truecolour.Draw(CDC::FromHandle(dc), CRect(0, 0, 12, 10));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(130, 130, 130));
    CDibHandler blank;
    blank.m_nScreenColors = 256;
    EXPECT_EQ(blank.CreateBlank(nullptr, nullptr), 0);
    ASSERT_EQ(blank.CreateBlank(nullptr, &size), 1);
    EXPECT_EQ(blank.Size(), CSize(12, 30));
    DeleteDC(dc);
}

}  // namespace
