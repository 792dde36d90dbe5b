// Windows' client-area pictures, their invalid regions and WM_PAINT, and
// pictures of whole windows with their child controls.
#include <strings.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "../win/internal.h"
#include "internal.h"
#include "zrplatform/dialog.h"
#include "zrplatform/presentation.h"

namespace zrm::gdi {
namespace {

struct WindowPicture {
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    cairo_region_t* invalid = cairo_region_create();
    bool erase = false;
    bool unerased = false;  // erased before its WM_PAINT, and the window left the background to BeginPaint's caller
    bool handed = false;  // its WM_PAINT was given out; the next comes with a new invalidation
    DWORD thread = 0;
};

std::mutex g_mutex;
// The pictures of the windows, each freed when its window is gone. The table
// is never destroyed, so that the pictures of windows still open at exit stay
// theirs until the process ends.
std::unordered_map<HWND, WindowPicture>& pictures() {
    static auto* p = new std::unordered_map<HWND, WindowPicture>;
    return *p;
}

bool client_size(HWND hwnd, int& w, int& h) {
    RECT rc;
    if (!GetClientRect(hwnd, &rc)) return false;
    w = std::max<LONG>(rc.right - rc.left, 1);
    h = std::max<LONG>(rc.bottom - rc.top, 1);
    return true;
}

// The window's picture at its current size (under g_mutex); a new size keeps
// what fits of the old picture.
WindowPicture& picture(HWND hwnd, int w, int h) {
    WindowPicture& p = pictures()[hwnd];
    if (!p.surface || p.width != w || p.height != h) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (p.surface) {
            cairo_set_source_surface(cr, p.surface, 0, 0);
            cairo_paint(cr);
            cairo_surface_destroy(p.surface);
        }
        cairo_destroy(cr);
        p.surface = s;
        p.width = w;
        p.height = h;
    }
    return p;
}

HWND paint_source(HWND filter, bool remove) {
    if (filter == reinterpret_cast<HWND>(-1)) return nullptr;
    DWORD me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [hwnd, p] : pictures()) {
        if (p.thread != me || p.handed || cairo_region_is_empty(p.invalid)) continue;
        if (filter && filter != hwnd) continue;
        if (remove) p.handed = true;
        return hwnd;
    }
    return nullptr;
}

void forget(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = pictures().find(hwnd);
    if (it == pictures().end()) return;
    if (it->second.surface) cairo_surface_destroy(it->second.surface);
    cairo_region_destroy(it->second.invalid);
    pictures().erase(it);
}

void hook_queue() {
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        zrm::win::set_paint_source(paint_source);
        zrm::win::set_window_gone(forget);
    });
}

Dc* window_dc(HWND hwnd) {
    int w, h;
    if (!client_size(hwnd, w, h)) return nullptr;
    hook_queue();
    Dc* dc = new_dc(DcKind::Surface);
    dc->width = w;
    dc->height = h;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        set_target(dc, picture(hwnd, w, h).surface);
    }
    return dc;
}

BOOL invalidate(HWND hwnd, const cairo_region_t* part, BOOL erase) {
    int w, h;
    if (!hwnd || !client_size(hwnd, w, h)) return hwnd ? FALSE : TRUE;
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    hook_queue();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        WindowPicture& p = picture(hwnd, w, h);
        cairo_rectangle_int_t all{0, 0, w, h};
        cairo_region_t* add = part ? cairo_region_copy(part) : cairo_region_create_rectangle(&all);
        cairo_region_intersect_rectangle(add, &all);
        cairo_region_union(p.invalid, add);
        cairo_region_destroy(add);
        p.erase = p.erase || erase;
        p.handed = false;
        p.thread = thread;
    }
    if (Presentation* shown = active_presentation()) shown->window_invalidated(hwnd);
    // A thread waiting in GetMessage learns of it through a message it ignores.
    if (thread != GetCurrentThreadId()) PostMessage(hwnd, WM_NULL, 0, 0);
    return TRUE;
}

// The class brush, then WM_ERASEBKGND, into a device context of the window;
// whether the window erased its background (a non-zero answer).
bool erase_background(HWND hwnd, HDC hdc, int width, int height) {
    if (auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND))) {
        RECT all{0, 0, width, height};
        FillRect(hdc, &all, brush);  // a handler may paint its own background over it
    }
    return SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
}

// A pending erase done at once, as Windows erases a window it shows or
// uncovers before its WM_PAINT, so that a window whose WM_PAINT only
// validates shows its background. The invalid region stays for WM_PAINT.
void erase_now(HWND hwnd) {
    cairo_region_t* clip = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = pictures().find(hwnd);
        if (it == pictures().end() || !it->second.erase || cairo_region_is_empty(it->second.invalid)) return;
        clip = cairo_region_copy(it->second.invalid);
        it->second.erase = false;
    }
    Dc* dc = window_dc(hwnd);
    if (!dc) {
        cairo_region_destroy(clip);
        return;
    }
    dc->st.clip = clip;
    dc->st.has_clip = true;
    HDC hdc = reinterpret_cast<HDC>(dc);
    const bool erased = erase_background(hwnd, hdc, dc->width, dc->height);
    DeleteDC(hdc);
    // Not erased by the window: its BeginPaint says so, as it would have.
    if (!erased) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (auto it = pictures().find(hwnd); it != pictures().end()) it->second.unerased = true;
    }
}

// ---- standard controls in pictures ----

constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kLbGetCount = 0x018B, kLbGetText = 0x0189, kLbGetTextLen = 0x018A, kLbGetCurSel = 0x0188,
               kLbGetTopIndex = 0x018E, kLbGetTabStopsPx = 0x01BF /* ZRM_LB_GETTABSTOPS */;
constexpr UINT kCbGetCount = 0x0146, kCbGetLbText = 0x0148, kCbGetLbTextLen = 0x0149, kCbGetCurSel = 0x0147;
constexpr UINT kPbmGetRange = WM_USER + 7, kPbmGetPos = WM_USER + 8;

std::string window_text(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

std::vector<std::string> items(HWND hwnd, UINT count_msg, UINT len_msg, UINT text_msg) {
    std::vector<std::string> out;
    LRESULT n = SendMessage(hwnd, count_msg, 0, 0);
    for (LRESULT i = 0; i < std::min<LRESULT>(n, 1000); ++i) {
        LRESULT len = SendMessage(hwnd, len_msg, static_cast<WPARAM>(i), 0);
        if (len < 0) break;
        std::string s(static_cast<size_t>(len) + 1, '\0');
        SendMessage(hwnd, text_msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(std::strlen(s.c_str()));
        out.push_back(s);
    }
    return out;
}

// A standard control whose owner draws it (WM_DRAWITEM).
bool owner_drawn(HWND hwnd) {
    char cls[64] = {};
    GetClassName(hwnd, cls, sizeof cls);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (strcasecmp(cls, "BUTTON") == 0) return (style & 0x0F) == 0x0B;                  // BS_OWNERDRAW
    if (strcasecmp(cls, "STATIC") == 0) return (style & 0x1F) == 0x0D;                  // SS_OWNERDRAW
    if (strcasecmp(cls, "LISTBOX") == 0 || strcasecmp(cls, "COMBOBOX") == 0) return (style & 0x30) != 0;  // fixed, variable
    return false;
}

// The plain picture of a standard control, or false for other windows.
bool plain_kind(HWND hwnd, PlainControl& kind, PlainControlState& st) {
    char cls[64] = {};
    GetClassName(hwnd, cls, sizeof cls);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    st.text = window_text(hwnd);
    st.enabled = IsWindowEnabled(hwnd);
    st.font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (strcasecmp(cls, "BUTTON") == 0) {
        switch (style & 0x0F) {
            case 0x01: kind = PlainControl::DefaultButton; break;
            case 0x02: case 0x03: case 0x05: case 0x06: kind = PlainControl::CheckBox; break;
            case 0x04: case 0x09: kind = PlainControl::RadioButton; break;
            case 0x07: kind = PlainControl::GroupBox; break;
            default: kind = PlainControl::Button; break;
        }
        st.checked = SendMessage(hwnd, kBmGetCheck, 0, 0) == 1;
        st.focused = GetFocus() == hwnd;
    } else if (strcasecmp(cls, "STATIC") == 0) {
        // Text statics; pictures (rectangles, frames, icons, bitmaps) paint themselves.
        LONG type = style & 0x1F;
        if (!(type <= 0x02 || type == 0x0B || type == 0x0C)) return false;  // SS_LEFT..SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP
        kind = PlainControl::Static;
        st.align = type == 0x01 ? DT_CENTER : type == 0x02 ? DT_RIGHT : DT_LEFT;  // SS_CENTER, SS_RIGHT
    } else if (strcasecmp(cls, "EDIT") == 0) {
        kind = PlainControl::Edit;
        // A password field shows its password character, never the password.
        if (auto pc = static_cast<char>(SendMessage(hwnd, 0x00D2 /* EM_GETPASSWORDCHAR */, 0, 0)))
            st.text.assign(st.text.size(), pc);
    } else if (strcasecmp(cls, "LISTBOX") == 0) {
        kind = PlainControl::ListBox;
        st.items = items(hwnd, kLbGetCount, kLbGetTextLen, kLbGetText);
        st.selected = static_cast<int>(SendMessage(hwnd, kLbGetCurSel, 0, 0));
        st.top = static_cast<int>(SendMessage(hwnd, kLbGetTopIndex, 0, 0));
        int stops[64];
        auto n = static_cast<int>(SendMessage(hwnd, kLbGetTabStopsPx, 64, reinterpret_cast<LPARAM>(stops)));
        st.tabs.assign(stops, stops + std::clamp(n, 0, 64));
    } else if (strcasecmp(cls, "COMBOBOX") == 0) {
        kind = PlainControl::ComboBox;
        st.focused = (style & 0x03) == 0x03 && GetFocus() == hwnd;  // CBS_DROPDOWNLIST: one with an edit shows the caret
        st.items = items(hwnd, kCbGetCount, kCbGetLbTextLen, kCbGetLbText);
        st.selected = static_cast<int>(SendMessage(hwnd, kCbGetCurSel, 0, 0));
    } else if (strcasecmp(cls, "msctls_progress32") == 0) {
        kind = PlainControl::Progress;
        st.pos = static_cast<int>(SendMessage(hwnd, kPbmGetPos, 0, 0));
        LRESULT hi = SendMessage(hwnd, kPbmGetRange, FALSE, 0);
        st.range = hi > 0 ? static_cast<int>(hi) : 100;
    } else {
        return false;
    }
    return true;
}

// A child window with a dialog frame, a sizing border or a caption.
bool framed(HWND hwnd) {
    const DWORD st = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    return (st & (WS_DLGFRAME | WS_THICKFRAME)) || (ex & WS_EX_DLGMODALFRAME);
}

// The frame of a child window at (x, y) of `target`, w x h: the face colour
// with a dark outer line, and the caption bar with the title when it has one.
void draw_frame(HWND hwnd, HDC target, int x, int y, int w, int h) {
    HDC dc = create_child_dc(target, x, y, w, h);
    if (!dc) return;
    RECT all{0, 0, w, h};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &all, GetSysColorBrush(COLOR_3DDKSHADOW));
    const DWORD st = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if ((st & WS_CAPTION) == WS_CAPTION) {
        POINT c{0, 0};
        ClientToScreen(hwnd, &c);
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        const int left = c.x - wr.left;  // the frame's width
        RECT bar{left, left, w - left, c.y - wr.top};
        if (bar.bottom > bar.top) {
            FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
            RECT text = bar;
            text.left += 4;
            const std::string title = window_text(hwnd);
            DrawTextA(dc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    DeleteDC(dc);
}

// Paints a window (and its children) into `target` with its client origin at
// (x, y), leaving out the children `skip` names (and what lies in them).
void compose(HWND hwnd, HDC target, int x, int y, int depth, const std::function<bool(HWND)>* skip) {
    int w, h;
    if (depth > 32 || !client_size(hwnd, w, h)) return;
    HDC area = create_child_dc(target, x, y, w, h);
    if (!area) return;
    PlainControl kind;
    PlainControlState st;
    if (owner_drawn(hwnd)) {
        // Its background first, then what its owner draws for it (WM_DRAWITEM
        // through the control's WM_PAINT), which leaves the area invalid.
        InvalidateRect(hwnd, nullptr, TRUE);
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        SendMessage(hwnd, WM_PAINT, 0, 0);
        ValidateRect(hwnd, nullptr);
        HDC own = GetDC(hwnd);
        BitBlt(area, 0, 0, w, h, own, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, own);
    } else if (plain_kind(hwnd, kind, st)) {
        draw_plain_control(area, kind, RECT{0, 0, w, h}, st);
    } else {
        InvalidateRect(hwnd, nullptr, TRUE);
        erase_now(hwnd);
        SendMessage(hwnd, WM_PAINT, 0, 0);
        RECT left;
        if (GetUpdateRect(hwnd, &left, FALSE)) {  // not painted: validated, as the default handling does
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
        }
        HDC own = GetDC(hwnd);
        BitBlt(area, 0, 0, w, h, own, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, own);
    }
    DeleteDC(area);
    // Children bottom first: GW_CHILD is the top of the order.
    std::vector<HWND> kids;
    for (HWND c = GetWindow(hwnd, GW_CHILD); c && kids.size() < 4096; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        // Its own visibility: the picture shows a hidden parent's children as they would be.
        if (!(GetWindowLong(*it, GWL_STYLE) & WS_VISIBLE)) continue;
        if (skip && *skip && (*skip)(*it)) continue;
        RECT r;
        if (!GetWindowRect(*it, &r)) continue;
        POINT tl{r.left, r.top};
        MapWindowPoints(nullptr, hwnd, &tl, 1);
        if (framed(*it)) {
            // A child with a frame of its own (a dialog in a window): the frame,
            // then its client area where the window model puts it.
            draw_frame(*it, target, x + tl.x, y + tl.y, r.right - r.left, r.bottom - r.top);
            POINT c{0, 0};
            ClientToScreen(*it, &c);
            MapWindowPoints(nullptr, hwnd, &c, 1);
            tl = c;
        }
        compose(*it, target, x + tl.x, y + tl.y, depth + 1, skip);
    }
}

}  // namespace

HDC get_window_dc(HWND hwnd) { return reinterpret_cast<HDC>(window_dc(hwnd)); }

bool render_window_png(HWND hwnd, const std::string& path) {
    int w, h;
    if (!client_size(hwnd, w, h)) return false;
    HDC out = create_surface_dc(w, h);
    compose(hwnd, out, 0, 0, 0, nullptr);
    bool ok = write_png(out, path);
    DeleteDC(out);
    return ok;
}

bool render_window_pixels(HWND hwnd, int& width, int& height, std::vector<uint32_t>& pixels) {
    return render_window_pixels(hwnd, width, height, pixels, {});
}

bool render_window_pixels(HWND hwnd, int& width, int& height, std::vector<uint32_t>& pixels,
                          const std::function<bool(HWND)>& skip) {
    if (!client_size(hwnd, width, height)) return false;
    HDC out = create_surface_dc(width, height);
    if (!out) return false;
    compose(hwnd, out, 0, 0, 0, &skip);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
    {
        Dc* dc = dc_of(out);
        cairo_surface_t* s = dc ? dc->surface : nullptr;
        if (s && cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) {
            cairo_surface_flush(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            int sw = std::min(width, cairo_image_surface_get_width(s)), sh = std::min(height, cairo_image_surface_get_height(s));
            for (int y = 0; y < sh; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
                for (int x = 0; x < sw; ++x) pixels[static_cast<size_t>(y) * width + x] = row[x] | 0xFF000000u;
            }
        }
    }
    DeleteDC(out);
    return true;
}

}  // namespace zrm::gdi

using namespace zrm::gdi;

extern "C" {

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!rect) return invalidate(hwnd, nullptr, erase);
    cairo_rectangle_int_t r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                            std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top)};
    cairo_region_t* part = cairo_region_create_rectangle(&r);
    BOOL ok = invalidate(hwnd, part, erase);
    cairo_region_destroy(part);
    return ok;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    Region* r = rgn ? get<Region>(rgn, OBJ_REGION) : nullptr;
    if (rgn && !r) return FALSE;
    return invalidate(hwnd, r ? r->rgn : nullptr, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!hwnd) return TRUE;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = pictures().find(hwnd);
    if (it == pictures().end()) return IsWindow(hwnd);
    if (!rect) {
        cairo_region_destroy(it->second.invalid);
        it->second.invalid = cairo_region_create();
        it->second.erase = false;
        it->second.unerased = false;
        return TRUE;
    }
    cairo_rectangle_int_t r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                            std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top)};
    cairo_region_subtract_rectangle(it->second.invalid, &r);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = pictures().find(hwnd);
    bool any = it != pictures().end() && !cairo_region_is_empty(it->second.invalid);
    if (rect) {
        cairo_rectangle_int_t e{0, 0, 0, 0};
        if (any) cairo_region_get_extents(it->second.invalid, &e);
        *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    }
    return any;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    if (GetUpdateRect(hwnd, nullptr, FALSE)) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            pictures()[hwnd].handed = true;  // painted now, not again from the queue
        }
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    Dc* dc = window_dc(hwnd);
    if (!dc) return nullptr;
    cairo_region_t* clip = nullptr;
    bool erase = false, unerased = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        WindowPicture& p = pictures()[hwnd];
        if (!cairo_region_is_empty(p.invalid)) clip = cairo_region_copy(p.invalid);
        erase = p.erase;
        unerased = p.unerased;
        cairo_region_destroy(p.invalid);
        p.invalid = cairo_region_create();
        p.erase = false;
        p.unerased = false;
        p.handed = false;
    }
    HDC hdc = reinterpret_cast<HDC>(dc);
    cairo_rectangle_int_t e{0, 0, 0, 0};
    if (clip) {
        cairo_region_get_extents(clip, &e);
        dc->st.clip = clip;
        dc->st.has_clip = true;
    }
    ps->hdc = hdc;
    ps->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    if (erase && clip) ps->fErase = erase_background(hwnd, hdc, dc->width, dc->height) ? FALSE : TRUE;
    else if (unerased) ps->fErase = TRUE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    return DeleteDC(ps->hdc);
}

}  // extern "C"
