// Image lists: equal-sized images with their masks, drawn through the GDI
// transparent, blended with a colour, and with overlay images on top.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "internal.h"  // the window declarations before the drawing layer
#include "../gdi/internal.h"

namespace zrm::cc {

namespace {

// Keeps image lists as plain pixel arrays in memory and draws them by writing straight into a
// device context's pixels. A handle is the address of an ImageList, and it counts as valid while
// g_lists holds it. Calls that use a list lock g_mu, look the handle up with find and work under
// that lock; bitmaps are turned into pixels before the lock is taken. Transparency is settled when
// an image is stored, as an alpha of 0 or 255, and draw later acts on it. The pixel array must
// hold exactly count images of cx by cy, so the two change together.
struct ImageList {
    int cx = 16, cy = 16;
    UINT flags = 0;
    int grow = 4;
    // Per image cx*cy pixels 0xAARRGGBB; alpha 0 where the mask is transparent.
    std::vector<uint32_t> px;
    int count = 0;
    COLORREF bk = CLR_NONE;
    // Maps an overlay number to an image index, with -1 for unset. Slot 0 stays unused, as 0 in
    // the draw style means no overlay.
    int overlay[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    size_t per() const { return static_cast<size_t>(cx) * static_cast<size_t>(cy); }
    // The pointer is good until px is next resized, so fetch it after growing the array.
    uint32_t* image(int i) { return px.data() + per() * static_cast<size_t>(i); }
};

// Guards g_lists and the contents of the lists in it. It is not recursive: a function holding it
// must not call another ImageList_ function that locks.
std::mutex g_mu;
std::set<ImageList*> g_lists;

// Looks the address up before anything reads through it, so a null or destroyed handle yields
// null. The caller must hold g_mu.
ImageList* find(HIMAGELIST h) {
    auto* l = reinterpret_cast<ImageList*>(h);
    return l && g_lists.count(l) ? l : nullptr;
}

// The pixels of a bitmap as 0x00RRGGBB, row by row.
bool read_bitmap(HBITMAP hbm, int& w, int& h, std::vector<uint32_t>& out) {
    gdi::Bitmap* b = gdi::get<gdi::Bitmap>(hbm, OBJ_BITMAP);
    if (!b || !b->surface) return false;
    if (b->bits) gdi::dib_pull(b);
    // Cairo requires a flush before its image data is read directly, or pending drawing could be
    // missed.
    cairo_surface_flush(b->surface);
    w = b->width;
    h = b->height;
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    int stride = cairo_image_surface_get_stride(b->surface);
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the stride in bytes, which may be more than four times the width;
        // the output is packed with w pixels to a row.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = row[x] & 0xFFFFFF;
    }
    return true;
}

// Images cut from a strip, with a transparency test per pixel.
template <class Clear>
int add_strip(ImageList& l, int w, int h, const std::vector<uint32_t>& pix, Clear clear) {
    // A strip smaller than one image adds nothing. Extra rows and a leftover at the right are
    // ignored: a width of 70 with cx 16 gives 4 images and drops 6 columns.
    if (w < l.cx || h < l.cy) return -1;
    int n = w / l.cx;
    int first = l.count;
    l.px.resize(l.per() * static_cast<size_t>(l.count + n));
    for (int k = 0; k < n; ++k) {
        uint32_t* dst = l.image(l.count + k);
        for (int y = 0; y < l.cy; ++y)
            for (int x = 0; x < l.cx; ++x) {
                // Index into the whole strip: with w 64 and cx 16, image 2 at x 3, y 1 reads pixel
                // 64 + 35 = 99.
                size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(k * l.cx + x);
                // A list made without ILC_MASK never asks the test, and its pixels are all stored
                // opaque.
                bool transparent = (l.flags & ILC_MASK) && clear(at);
                dst[y * l.cx + x] = transparent ? (pix[at] & 0xFFFFFF) : (0xFF000000u | pix[at]);
            }
    }
    l.count += n;
    return first;
}

// Mixes each colour channel by percent and keeps the alpha: 200 blended with 100 at 25 percent
// gives (200 * 75 + 100 * 25) / 100 = 175.
uint32_t blend(uint32_t p, COLORREF with, int percent) {
    auto mix = [&](int shift, int c) {
        int a = static_cast<int>((p >> shift) & 0xFF);
        return static_cast<uint32_t>((a * (100 - percent) + c * percent) / 100) << shift;
    };
    return (p & 0xFF000000u) | mix(16, GetRValue(with)) | mix(8, GetGValue(with)) | mix(0, GetBValue(with));
}

// The image rendered onto a device context's pixels.
BOOL draw(ImageList& l, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style) {
    gdi::Dc* dc = gdi::dc_of(hdc);
    if (!dc || i < 0 || i >= l.count) return FALSE;
    int stride = 0;
    unsigned char* base = gdi::pixels(dc, stride);
    if (!base) return FALSE;
    // Zero or less means full size, and larger values are cut to it, so an image is cropped but
    // never stretched.
    if (dx <= 0) dx = l.cx;
    if (dy <= 0) dy = l.cy;
    dx = std::min(dx, l.cx);
    dy = std::min(dy, l.cy);
    // Only the origin goes through the mapping; the size counts device pixels.
    POINT at = gdi::lp_to_dp(dc, x, y);
    if (bk == CLR_DEFAULT) bk = l.bk;
    // Clear pixels leave the target alone when the style asks for it, when there is no background
    // colour, or when the list has no mask.
    bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE || !(l.flags & ILC_MASK);
    int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    if (fg == CLR_DEFAULT) fg = GetSysColor(COLOR_HIGHLIGHT);
    // Must follow the CLR_DEFAULT step: the default means the highlight colour, while CLR_NONE
    // turns blending off.
    if (fg == CLR_NONE) percent = 0;
    int ov = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    // The overlay index is checked against count at each draw, because images may have been
    // removed since it was set.
    const uint32_t* over = (ov > 0 && ov < 16 && l.overlay[ov] >= 0 && l.overlay[ov] < l.count) ? l.image(l.overlay[ov]) : nullptr;
    const uint32_t* img = l.image(i);
    bool mask_only = (style & ILD_MASK) != 0;
    for (int iy = 0; iy < dy; ++iy)
        for (int ix = 0; ix < dx; ++ix) {
            int px = at.x + ix, py = at.y + iy;
            // Nothing else in the loop limits px and py, so this test has to stay ahead of the
            // write.
            if (!gdi::visible(dc, px, py)) continue;
            uint32_t p = img[iy * l.cx + ix];
            // An opaque overlay pixel replaces the image's own, and is then blended like any
            // other.
            if (over && (over[iy * l.cx + ix] >> 24)) p = over[iy * l.cx + ix];
            bool opaque = (p >> 24) != 0;
            uint32_t out;
            if (mask_only) {
                // Draws the mask in the usual form, black where the image is opaque and white
                // where it is clear.
                out = opaque ? 0x000000u : 0xFFFFFFu;
            } else if (!opaque && (l.flags & ILC_MASK)) {
                if (transparent) continue;
                out = gdi::to_pixel(bk) & 0xFFFFFF;
            } else {
                out = (percent ? blend(p, fg, percent) : p) & 0xFFFFFF;
            }
            auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(py) * stride);
            // The target pixel is written fully opaque, whatever alpha the image stored.
            row[px] = 0xFF000000u | out;
        }
    gdi::pixels_done(dc);
    return TRUE;
}

}  // namespace

// Hands out a copy made under the lock, so the caller's pixels stay valid when the list changes or
// is destroyed.
bool image_pixels(HIMAGELIST himl, int index, int& cx, int& cy, std::vector<uint32_t>& argb) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || index < 0 || index >= l->count) return false;
    cx = l->cx;
    cy = l->cy;
    argb.assign(l->image(index), l->image(index) + l->per());
    return true;
}

}  // namespace zrm::cc

bool zrm::image_list_pixels(HIMAGELIST list, int index, int& cx, int& cy, std::vector<uint32_t>& argb) {
    return cc::image_pixels(list, index, cx, cy, argb);
}

using namespace zrm::cc;

extern "C" {

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
    auto* l = new ImageList;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->grow = std::max(grow, 1);
    // The initial number only reserves memory, clamped to 0 to 4096 images; the list still starts
    // with count 0.
    l->px.reserve(l->per() * static_cast<size_t>(std::clamp(initial, 0, 4096)));
    std::lock_guard<std::mutex> lk(g_mu);
    g_lists.insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return FALSE;
    // Leaves the set before it is freed, both under the lock, so find cannot return a deleted
    // list.
    g_lists.erase(l);
    delete l;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    return l ? l->count : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || count > 65536) return FALSE;
    // Added images are all zero: clear in a masked list, black in one without a mask. Shrinking
    // drops images from the end.
    l->px.resize(l->per() * count, 0);
    l->count = static_cast<int>(count);
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pix, mpix;
    if (!read_bitmap(image, w, h, pix)) return -1;
    // A mask that is absent, unreadable or smaller than the image is ignored, and the images
    // become opaque.
    bool has_mask = mask && read_bitmap(mask, mw, mh, mpix) && mw >= w && mh >= h;
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return -1;
    // A mask pixel that is white is transparent.
    return add_strip(*l, w, h, pix, [&](size_t at) {
        if (!has_mask) return false;
        // The mask may be wider than the image, so the index is split into x and y first: with w
        // 32 and mw 40, pixel 70 is (6, 2) and reads mask pixel 86.
        size_t y = at / static_cast<size_t>(w), x = at % static_cast<size_t>(w);
        // Any mask colour other than black counts as transparent, not white alone.
        return mpix[y * static_cast<size_t>(mw) + x] != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask) {
    int w = 0, h = 0;
    std::vector<uint32_t> pix;
    if (!read_bitmap(image, w, h, pix)) return -1;
    // Brings the key colour into the same 0x00RRGGBB form as the pixels, since the match is exact.
    uint32_t key = zrm::gdi::to_pixel(mask) & 0xFFFFFF;
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return -1;
    return add_strip(*l, w, h, pix, [&](size_t at) { return pix[at] == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
    int cx = 0, cy = 0;
    // ImageList_GetIconSize takes and releases the lock itself, so it has to run before the lock
    // below.
    if (!ImageList_GetIconSize(himl, &cx, &cy) || !icon) return -1;
    // The icon drawn on black and on white: what differs is transparent.
    std::vector<uint32_t> on[2];
    for (int k = 0; k < 2; ++k) {
        HDC dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);  // a memory context's own bitmap is monochrome
        HBITMAP bm = CreateCompatibleBitmap(screen, cx, cy);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT r{0, 0, cx, cy};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(k ? WHITE_BRUSH : BLACK_BRUSH)));
        DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
        // The bitmap must be out of the context before it is deleted.
        SelectObject(dc, old);
        int w, h;
        read_bitmap(bm, w, h, on[k]);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    // The list was unlocked while the icon was drawn, so its handle and image size are checked
    // again here.
    if (!l || on[0].size() != l->per() || on[1].size() != l->per()) return -1;
    // A negative index appends. Growing the array may move it, which is why dst is taken
    // afterwards.
    if (i < 0) {
        i = l->count++;
        l->px.resize(l->per() * static_cast<size_t>(l->count));
    } else if (i >= l->count) {
        return -1;
    }
    uint32_t* dst = l->image(i);
    // A red pixel reads FF0000 on both grounds and is stored as 0xFFFF0000; an untouched one reads
    // 000000 and FFFFFF and becomes 0. Half-transparent pixels differ too, so they end up fully
    // clear.
    for (size_t k = 0; k < l->per(); ++k)
        dst[k] = on[0][k] == on[1][k] ? (0xFF000000u | on[0][k]) : 0u;
    return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pix, mpix;
    if (!read_bitmap(image, w, h, pix)) return FALSE;
    bool has_mask = mask && read_bitmap(mask, mw, mh, mpix) && mw >= w && mh >= h;
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    // Only the top left cx by cy pixels are used, so a larger bitmap is accepted and a smaller one
    // refused.
    if (!l || i < 0 || i >= l->count || w < l->cx || h < l->cy) return FALSE;
    uint32_t* dst = l->image(i);
    for (int y = 0; y < l->cy; ++y)
        for (int x = 0; x < l->cx; ++x) {
            size_t at = static_cast<size_t>(y) * w + x;
            bool clear = (l->flags & ILC_MASK) && has_mask && mpix[static_cast<size_t>(y) * mw + x] != 0;
            dst[y * l->cx + x] = clear ? (pix[at] & 0xFFFFFF) : (0xFF000000u | pix[at]);
        }
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return FALSE;
    // A negative index empties the list but keeps its image size and colours.
    if (i < 0) {
        l->px.clear();
        l->count = 0;
        return TRUE;
    }
    if (i >= l->count) return FALSE;
    auto from = l->px.begin() + static_cast<std::ptrdiff_t>(l->per() * static_cast<size_t>(i));
    // Later images move down one place, so indices above i that a caller has kept now name the
    // next image.
    l->px.erase(from, from + static_cast<std::ptrdiff_t>(l->per()));
    --l->count;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return CLR_NONE;
    return std::exchange(l->bk, bk);
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    return l ? l->bk : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || overlay < 1 || overlay > 15 || image < 0 || image >= l->count) return FALSE;
    l->overlay[overlay] = image;
    return TRUE;
}

// Passes 0 for the size, which draw takes as the full image. It must not lock, since
// ImageList_DrawEx does.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    return l ? draw(*l, i, dc, x, y, dx, dy, bk, fg, style) : FALSE;
}

HICON ImageList_GetIcon(HIMAGELIST, int, UINT) {
    // Icons of this layer are resource names, not pictures: none can be made from pixels.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return FALSE;
    l->cx = cx;
    l->cy = cy;
    // Pixels are laid out by the image size, so the old ones cannot be kept under a new one, even
    // an equal one.
    l->px.clear();
    l->count = 0;
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l || !info || i < 0 || i >= l->count) return FALSE;
    *info = IMAGEINFO{};
    // Images are stored apart and not in one strip, so the rectangle starts at 0, 0 for any index;
    // the bitmap handles stay null.
    info->rcImage = RECT{0, 0, l->cx, l->cy};
    return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* d = find(dst);
    ImageList* s = find(src);
    if (!d || !s || d->cx != s->cx || d->cy != s->cy || iSrc < 0 || iSrc >= s->count || iDst < 0 || iDst >= d->count)
        return FALSE;
    // The source is saved first, so a swap does not lose it when the target is copied over it.
    // This also holds when both handles are the same list.
    std::vector<uint32_t> a(s->image(iSrc), s->image(iSrc) + s->per());
    if (flags & ILCF_SWAP) std::copy(d->image(iDst), d->image(iDst) + d->per(), s->image(iSrc));
    std::copy(a.begin(), a.end(), d->image(iDst));
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lk(g_mu);
    ImageList* l = find(himl);
    if (!l) return nullptr;
    // Copies pixels, colours and overlay slots into a separate list, which needs its own
    // ImageList_Destroy.
    auto* c = new ImageList(*l);
    g_lists.insert(c);
    return reinterpret_cast<HIMAGELIST>(c);
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE inst, LPCSTR bitmap, int cx, int grow, COLORREF mask, UINT type, UINT flags) {
    if (type != IMAGE_BITMAP) return nullptr;
    auto bm = static_cast<HBITMAP>(LoadImageA(inst, bitmap, IMAGE_BITMAP, 0, 0, flags));
    if (!bm) return nullptr;
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    // Without a width the images are taken as square: a 96 by 16 bitmap gives 6 images of 16 by
    // 16.
    if (cx <= 0) cx = info.bmHeight;
    HIMAGELIST himl = ImageList_Create(cx, info.bmHeight, ILC_COLOR24 | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow);
    if (himl) {
        if (mask != CLR_NONE) ImageList_AddMasked(himl, bm, mask);
        else ImageList_Add(himl, bm, nullptr);
    }
    // The list holds its own copy of the pixels, so the bitmap can go whether or not the list was
    // made.
    DeleteObject(bm);
    return himl;
}

}  // extern "C"
