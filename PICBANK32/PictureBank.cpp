// The button pictures, drawn when the library is loaded and registered as
// its bitmap resources. Each picture is a strip of four square images of the
// height its buttons are drawn with, stacked from the top: normal, focused,
// pressed, disabled.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kFace{192, 192, 192}, kLight{255, 255, 255}, kShadow{128, 128, 128}, kDark{64, 64, 64},
    kBlack{0, 0, 0}, kDisabled{128, 128, 128};

// Whether a point of a size x size square belongs to the picture's sign.
using Sign = std::function<bool(double x, double y, double size)>;

// Holds the four images as one pixel block, size wide and four times size high. Draw fills only
// the quarter of its own state, so it has to run once for each state before Bmp; a quarter not
// drawn stays zero, which is black.
class Strip {
public:
    explicit Strip(int size) : size_(size), pixels_(static_cast<size_t>(size * size * 4)) {}

    // Paints in layers, each over the one before: face, bevel, sign, focus frame. State runs from
    // 0 to 3 and is not checked; a larger one would write past the pixels.
    void Draw(int state, const Sign& sign, Rgb colour) {
        const int top = state * size_;
        const bool pressed = state == 2;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) At(x, top + y) = kFace;
        // The bevel: raised, or sunk when pressed.
        for (int i = 0; i < size_; ++i) {
            // Where a light and a dark edge meet, the later pass decides: at the last i this line
            // repaints the top right and bottom left corners in the top edge's colour.
            At(i, top) = At(0, top + i) = pressed ? kDark : kLight;
            At(i, top + size_ - 1) = At(size_ - 1, top + i) = pressed ? kLight : kDark;
            if (i > 0 && i < size_ - 1) {
                At(i, top + 1) = At(1, top + i) = pressed ? kShadow : kFace;
                At(i, top + size_ - 2) = At(size_ - 2, top + i) = pressed ? kFace : kShadow;
            }
        }
        const int shift = pressed ? 1 : 0;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                // The sign is asked at pixel centres, hence the half, so that mirrored shapes come
                // out symmetrical.
                if (!sign(x + 0.5, y + 0.5, size_)) continue;
                int px = x + shift, py = y + shift;
                // The sign, moved one pixel down and right when pressed, must not run over the
                // two-pixel bevel.
                if (px >= size_ - 2 || py >= size_ - 2) continue;
                if (state == 3) {
                    // Disabled: the sign engraved in grey with a white edge.
                    if (px + 1 < size_ - 2 && py + 1 < size_ - 2) At(px + 1, top + py + 1) = kLight;
                    At(px, top + py) = kDisabled;
                } else {
                    At(px, top + py) = colour;
                }
            }
        if (state == 1) {
            // Focused: a dotted frame inside the bevel.
            const int a = 3, b = size_ - 4;
            // Every second pixel: for size 24 the frame lies at 3 and 20, with dots at 3, 5 up to
            // 19.
            for (int i = a; i <= b; i += 2) At(i, top + a) = At(i, top + b) = At(a, top + i) = At(b, top + i) = kBlack;
        }
    }

    // A bitmap file of 24 bits, rows bottom-up.
    std::vector<unsigned char> Bmp() const {
        const int width = size_, height = size_ * 4;
        // Bitmap rows are padded to a multiple of four bytes: 42 pixels take 126 bytes and become
        // 128, while 24 pixels take 72 and need none. The padding stays zero from the vector's
        // fill.
        const int row = (width * 3 + 3) & ~3;
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biCompression = BI_RGB;
        info.biSizeImage = static_cast<DWORD>(row * height);
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + info.biSizeImage;
        std::vector<unsigned char> out(file.bfSize, 0);
        std::memcpy(out.data(), &file, sizeof file);
        std::memcpy(out.data() + sizeof file, &info, sizeof info);
        for (int y = 0; y < height; ++y) {
            // A positive height means the last row comes first, so y = 0 lands at the end of the
            // file.
            unsigned char* line = out.data() + file.bfOffBits + static_cast<size_t>(row) * (height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const Rgb& p = pixels_[static_cast<size_t>(y * width + x)];
                // The format stores blue, green, red.
                line[x * 3] = p.b;
                line[x * 3 + 1] = p.g;
                line[x * 3 + 2] = p.r;
            }
        }
        return out;
    }

private:
    // Here y counts from the top of the whole strip, so Draw adds its image's top. Nothing is
    // range-checked.
    Rgb& At(int x, int y) { return pixels_[static_cast<size_t>(y * size_ + x)]; }
    int size_;
    std::vector<Rgb> pixels_;
};

// Signs in a square of side s, drawn within its middle.
Sign Arrow(bool right) {
    // A solid triangle whose half-height shrinks from the base to nothing at the tip. At s = 24 it
    // spans x 7.2 to 16.8; at x = 12 it is 3 either side of the middle.
    return [right](double x, double y, double s) {
        const double left = s * 0.3, reach = s * 0.4, half = s * 0.25;
        const double along = right ? x - left : left + reach - x;
        return along >= 0 && along <= reach && std::fabs(y - s / 2) <= half * (1 - along / reach);
    };
}
Sign Chevron(bool up) {
    return [up](double x, double y, double s) {
        const double top = s * 0.32, reach = s * 0.36, half = s * 0.3;
        // Measured from the tip, so the width grows with it; y runs downwards, which puts the tip
        // on top for up.
        const double along = up ? y - top : top + reach - y;
        return along >= 0 && along <= reach && std::fabs(x - s / 2) <= half * along / reach;
    };
}
// Both radii are fractions of the side; an inner radius of 0 gives a full disc, a larger one a
// ring.
Sign Disc(double outer, double inner) {
    return [outer, inner](double x, double y, double s) {
        const double d = std::hypot(x - s / 2, y - s / 2) / s;
        return d <= outer && d >= inner;
    };
}
Sign Tick() {
    return [](double x, double y, double s) {
        const double u = x / s, v = y / s;
        // The short stroke falls from (0.25, 0.5) to (0.45, 0.7), where the long one starts to
        // rise; their ranges overlap from 0.42 to 0.45 so no gap shows.
        const bool down = u >= 0.25 && u <= 0.45 && std::fabs(v - (0.5 + (u - 0.25))) <= 0.07;
        const bool up = u >= 0.42 && u <= 0.78 && std::fabs(v - (0.7 - (u - 0.45) * 1.1)) <= 0.07;
        return down || up;
    };
}
Sign Cross() {
    return [](double x, double y, double s) {
        const double u = x / s - 0.5, v = y / s - 0.5;
        // The two diagonals, cut off by the box of 0.25 around the middle.
        return std::fabs(u) <= 0.25 && std::fabs(v) <= 0.25 && (std::fabs(u - v) <= 0.07 || std::fabs(u + v) <= 0.07);
    };
}
Sign Help() {
    return [](double x, double y, double s) {
        const double u = x / s - 0.5, v = y / s;
        // The ring loses its lower left quarter to form the hook; the stem starts at 0.5, inside
        // the ring's band, so the two join.
        const bool ring = std::hypot(u, v - 0.38) <= 0.17 && std::hypot(u, v - 0.38) >= 0.09 && !(u < 0 && v > 0.38);
        const bool stem = std::fabs(u) <= 0.045 && v >= 0.5 && v <= 0.64;
        const bool dot = std::hypot(u, v - 0.75) <= 0.06;
        return ring || stem || dot;
    };
}

// The size is the side of one image, not the height of the strip.
struct Picture {
    int id;
    int size;
    Sign sign;
    Rgb colour;
};

// The initialiser is run for its effect, the registration; the value itself carries no result.
const bool kRegistered = [] {
    const Picture pictures[] = {
        {2501, 24, Arrow(true), {0, 0, 128}},       // next page
        {2502, 24, Arrow(false), {0, 0, 128}},      // previous page
        {2511, 48, Tick(), {0, 128, 0}},            // accept
        {2512, 48, Cross(), {160, 0, 0}},           // refuse
        {2513, 48, Disc(0.3, 0.18), {0, 96, 160}},  // good-bye, the other picture
        {2514, 42, Chevron(true), {0, 0, 128}},     // up
        {2515, 42, Chevron(false), {0, 0, 128}},    // down
        {2518, 42, Help(), {0, 0, 128}},            // help
        {2519, 48, Disc(0.3, 0.0), {0, 96, 160}},   // good-bye
    };
    HINSTANCE self = zrm::this_module();
    for (const Picture& p : pictures) {
        Strip strip(p.size);
        for (int state = 0; state < 4; ++state) strip.Draw(state, p.sign, p.colour);
        zrm::register_bitmap_resource(self, p.id, strip.Bmp());
    }
    return true;
}();

}  // namespace
