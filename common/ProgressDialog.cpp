// The program's one progress dialog: a text line, a bar with its
// percentage, and a Cancel button that tells the owner. Built in memory,
// reference counted, so nested jobs share it.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "CommonHelpers.h"

namespace {

constexpr int kTextId = 101, kFrameId = 201, kBarId = 200, kCancelId = 2, kCaptionId = 102;
constexpr COLORREF kLightGray = RGB(192, 192, 192);

struct Progress {
    HWND dialog = nullptr;
    HWND owner = nullptr;
    int count = 0;
    // The bar the range and position calls drive: the progress dialog's
    // own, or one drawn inside a program's dialog.
    HWND bar = nullptr;
    HWND barDialog = nullptr;
    int barId = kBarId;
    int32_t range = 100;
    int32_t pos = 0;
    COLORREF color = RGB(0, 0, 255);
    int colors = 256;
    COLORREF textColor = RGB(255, 255, 255);
};
Progress g;

// Windows that have had their first message through the bar procedure.
std::set<HWND> g_bars;
// The procedures of the controls a dialog's bar took over: a control's own
// procedure has the control's end, so that it frees what it keeps.
std::map<HWND, WNDPROC> g_replaced;

HWND Bar() { return g.bar && IsWindow(g.bar) ? g.bar : nullptr; }

void RepaintBar() {
    if (HWND bar = Bar()) {
        InvalidateRect(bar, nullptr, FALSE);
        UpdateWindow(bar);
    }
}

// The stored text of an "stext" control.
std::string& StoredText(HWND h) {
    static std::string none;
    auto* s = reinterpret_cast<std::string*>(GetWindowLongPtr(h, GWLP_USERDATA));
    return s ? *s : none;
}

LRESULT CALLBACK TextProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new std::string(
                                               reinterpret_cast<const CREATESTRUCT*>(lParam)->lpszName
                                                   ? reinterpret_cast<const CREATESTRUCT*>(lParam)->lpszName
                                                   : "")));
        return 0;
    case WM_DESTROY:
        delete reinterpret_cast<std::string*>(GetWindowLongPtr(h, GWLP_USERDATA));
        SetWindowLongPtr(h, GWLP_USERDATA, 0);
        return 0;
    case WM_SETTEXT:
        SetControlFont(h, 0);
        StoredText(h) = lParam ? reinterpret_cast<const char*>(lParam) : "";
        DefWindowProc(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
        return TRUE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HFONT font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kLightGray);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::string& t = StoredText(h);
        const int n = static_cast<int>(t.size() > 128 ? 128 : t.size());
        ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, t.c_str(), static_cast<UINT>(n), nullptr);
        if (old) SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// The bar: on its first message it binds itself, with its dialog and id, as
// the bar that the range and position calls drive.
LRESULT CALLBACK Pgrs000BarWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY || msg == WM_NCDESTROY) {
        // Forgotten (the handle may come back for another window); the
        // progress dialog, while it is open, takes the calls again.
        if (msg == WM_NCDESTROY) g_bars.erase(h);
        if (g.bar == h) {
            HWND own = g.dialog && g.dialog != GetParent(h) ? GetDlgItem(g.dialog, kBarId) : nullptr;
            g.bar = own;
            g.barDialog = own ? g.dialog : nullptr;
        }
        if (msg == WM_NCDESTROY) {
            auto it = g_replaced.find(h);
            if (it != g_replaced.end()) {
                const WNDPROC own = it->second;
                g_replaced.erase(it);
                return CallWindowProc(own, h, msg, wParam, lParam);
            }
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
    if (g_bars.insert(h).second) {
        g.bar = h;
        g.barDialog = GetParent(h);
        g.barId = GetDlgCtrlID(h) ? GetDlgCtrlID(h) : kBarId;
    }
    switch (msg) {
    case WM_CREATE:
        g.color = RGB(0, 0, 255);
        g.range = 100;
        g.pos = 0;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(dc, &r, black);
        RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        const int64_t range = g.range == 0 ? 1 : g.range;
        const int64_t pos = g.pos > range ? range : g.pos;
        const int width = in.right - in.left;
        int filled = static_cast<int>(width * pos / range);
        if (filled < 1) filled = 1;
        char text[16];
        std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(pos * 100 / range));
        RECT done{in.left, in.top, in.left + filled, in.bottom}, rest{in.left + filled, in.top, in.right, in.bottom};
        HFONT font = reinterpret_cast<HFONT>(SendMessage(GetParent(h), WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SIZE sz{};
        GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &sz);
        const int x = in.left + (width - sz.cx) / 2, y = in.top + (in.bottom - in.top - sz.cy) / 2;
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, g.color);
        SetTextColor(dc, g.textColor);
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, static_cast<UINT>(std::strlen(text)), nullptr);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, g.color);
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, static_cast<UINT>(std::strlen(text)), nullptr);
        if (old) SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

namespace {

zrm::DialogTemplate Template() {
    return zrm::DialogTemplate(0, "", WS_POPUP | WS_CAPTION, 0, 52, 30, 139, 42,
                               {
                                   {kTextId, "stext", "", WS_CHILD | WS_VISIBLE, 0, 3, 3, 131, 8},
                                   {kFrameId, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 11, 15, 121, 10},
                                   {kCancelId, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 47, 27, 46, 14},
                                   {kBarId, "ProClass", "", WS_CHILD | WS_VISIBLE | 5, 0, 9, 13, 121, 10},
                               });
}

int ColorRequestType(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX: return 0;
    case WM_CTLCOLOREDIT: return 1;
    case WM_CTLCOLORLISTBOX: return 2;
    case WM_CTLCOLORBTN: return 3;
    case WM_CTLCOLORDLG: return 4;
    case WM_CTLCOLORSCROLLBAR: return 5;
    case WM_CTLCOLORSTATIC: return 6;
    default: return -1;
    }
}

}  // namespace

INT_PTR CALLBACK Pgrs000DlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        RECT r, screen;
        GetWindowRect(dialog, &r);
        GetWindowRect(GetDesktopWindow(), &screen);
        const int w = r.right - r.left;
        SetWindowPos(dialog, nullptr, (screen.right - screen.left - w) / 2, (screen.bottom - screen.top) / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetChildFonts(dialog, 0);
        // The bar lies over its black frame, which shows as its shadow.
        SetWindowPos(GetDlgItem(dialog, kBarId), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kCancelId) PostMessage(g.owner, WM_COMMAND, kProgressCancelCommand, 0);
        return TRUE;
    default:
        if (int type = ColorRequestType(msg); type >= 0) {
            return reinterpret_cast<INT_PTR>(
                CtlColorLightGray(reinterpret_cast<HDC>(wParam), MAKELPARAM(0, static_cast<WORD>(type))));
        }
    }
    return FALSE;
}

BOOL Pgrs000RegisterClasses(int flag, HINSTANCE instance) {
    if (flag == 0) {
        WNDCLASS text{};
        text.lpfnWndProc = TextProc;
        text.hInstance = instance;
        text.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        text.cbClsExtra = 30;
        text.lpszClassName = "stext";
        WNDCLASS bar{};
        bar.lpfnWndProc = Pgrs000BarWndProc;
        bar.hInstance = instance;
        bar.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        bar.cbWndExtra = 4;
        bar.lpszClassName = "ProClass";
        if (!RegisterClass(&text) || !RegisterClass(&bar)) return FALSE;
    }
    HDC screen = GetDC(nullptr);
    if (!screen) {
        MessageBox(nullptr, "Can't create HDC", "FATAL ERROR", MB_ICONERROR);
        return FALSE;
    }
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    g.colors = bits >= 16 ? 65536 : 1 << bits;
    ReleaseDC(nullptr, screen);
    g.textColor = RGB(255, 255, 255);
    return TRUE;
}

HWND Pgrs000Open(HWND owner, HINSTANCE instance) {
    g.owner = owner;
    ++g.count;
    if (g.dialog) {
        if (HWND bar = GetDlgItem(g.dialog, kBarId)) g.bar = bar, g.barDialog = g.dialog;
        return g.dialog;
    }
    static const zrm::DialogTemplate kTemplate = Template();
    g.dialog = CreateDialogIndirect(instance, &kTemplate, owner, Pgrs000DlgProc);
    if (!g.dialog) {
        --g.count;
        return nullptr;
    }
    ShowWindow(g.dialog, SW_SHOW);
    UpdateWindow(g.dialog);
    g.range = 100;
    g.pos = 0;
    RepaintBar();
    return g.dialog;
}

int Pgrs000Close() {
    if (!g.dialog) return 0;
    if (--g.count <= 0) {
        g.count = 0;
        HWND d = g.dialog;
        g.dialog = nullptr;
        DestroyWindow(d);
    }
    return 1;
}

HWND Pgrs000Window() { return g.dialog; }

int Pgrs000ClearText() {
    if (!g.dialog) return 0;
    SetWindowText(g.dialog, "");
    SetDlgItemText(g.dialog, kTextId, "");
    return 1;
}

int Pgrs000DisableCancel() {
    if (!g.dialog) return 0;
    EnableWindow(GetDlgItem(g.dialog, kCancelId), FALSE);
    return 1;
}

int Pgrs000SetText(int id, const char* text) {
    if (!g.dialog) return 0;
    if (id == kCancelId || id == kTextId) return SetDlgItemText(g.dialog, id, text ? text : "");
    if (id == kCaptionId) return SetWindowText(g.dialog, text ? text : "");
    return 0;
}

int Pgrs000PrintText(int id, const char* format, ...) {
    if (!g.dialog || !format) return 0;
    va_list a;
    va_start(a, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, a);
    va_end(a);
    return Pgrs000SetText(id, text);
}

int Pgrs000SetRange(int16_t range) { return Pgrs000SetRangeLong(range); }
int Pgrs000SetPos(int16_t pos) { return Pgrs000SetPosLong(pos); }

int Pgrs000SetRangeLong(int32_t range) {
    if (!Bar()) return 0;
    g.range = range;
    RepaintBar();
    return 1;
}

int Pgrs000SetPosLong(int32_t pos) {
    if (!Bar()) return 0;
    g.pos = pos;
    RepaintBar();
    return 1;
}

int Pgrs000StepPos(int16_t step) {
    if (!Bar()) return 0;
    g.pos = static_cast<int16_t>(g.pos + step);
    RepaintBar();
    return 1;
}

int Pgrs000SetColor(int color) {
    if (!Bar()) return 0;
    if (g.colors == 2) {
        g.color = RGB(0, 0, 0);
    } else {
        g.color = color == 0 ? RGB(255, 0, 0) : color == 1 ? RGB(0, 255, 0) : RGB(0, 0, 255);
    }
    RepaintBar();
    return 1;
}

BOOL Pgrs000InstallBar(HWND dialog, int id) {
    HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
    if (!control) return FALSE;
    if (GetWindowLongPtr(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Pgrs000BarWndProc)) {
        const LONG_PTR own = SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Pgrs000BarWndProc));
        if (!own) return FALSE;
        g_replaced[control] = reinterpret_cast<WNDPROC>(own);
    }
    // Its first message binds it; a control that had its first message
    // before binds again here.
    g_bars.erase(control);
    SendMessage(control, WM_NULL, 0, 0);
    g.color = RGB(0, 0, 255);
    g.range = 100;
    g.pos = 0;
    RepaintBar();
    return TRUE;
}

HWND Pgrs000BarWindow() { return Bar(); }
int32_t Pgrs000GetRange() { return Bar() ? g.range : 0; }
int32_t Pgrs000GetPos() { return Bar() ? g.pos : 0; }
