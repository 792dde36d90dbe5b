// Translated texts of dialogs and menus, the three font styles, centring
// and keeping windows on the screen.
#include <strings.h>

#include <cstring>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

int g_fontStyle = -1;  // read once from TESK.INI [Fonts] FontStyle

int FontStyle() {
    if (g_fontStyle < 0) ReadFontStyle();
    return g_fontStyle;
}

HGDIOBJ FixedFont() { return GetStockObject(FontStyle() == 0 ? ANSI_FIXED_FONT : SYSTEM_FIXED_FONT); }

bool IsListBox(HWND h) {
    char cls[17] = {};
    GetClassName(h, cls, sizeof cls);
    return strcasecmp(cls, "Listbox") == 0;
}

void SetFont(HWND h, HGDIOBJ font) { SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

RECT ScreenRect() {
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    return r;
}

}  // namespace

// The texts come from the core library's text functions: one rule for both.
short SetDialogTexts(int dialogId, HWND dialog) { return ZRShowDlgTxt(dialogId, dialog); }

short SetMenuTexts(HWND window, int menuNumber) { return ZRShowMenuTxt(menuNumber, window); }

int LoadTextString(HWND, HINSTANCE, int textNumber, char* buffer, int size) {
    return ZRGetStringTxt(textNumber, buffer, size);
}

HBRUSH CtlColorLightGray(HDC dc, LPARAM typeInHighWord) {
    const int type = HIWORD(typeInHighWord);
    if (type == 1 || type == 2 || type == 5 || type >= 7) return nullptr;
    SetBkColor(dc, RGB(192, 192, 192));
    return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
}

void CenterWindow(HWND window) {
    RECT w{}, s = ScreenRect();
    GetWindowRect(window, &w);
    const int x = (s.right - s.left - (w.right - w.left)) / 2, y = (s.bottom - s.top - (w.bottom - w.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWNORMAL);
}

int ReadFontStyle() {
    g_fontStyle = static_cast<int>(GetPrivateProfileInt("Fonts", "FontStyle", 0, TeskIniFile()));
    return g_fontStyle;
}

void SetControlFont(HWND control, int flags) {
    SetFont(control, (flags & 2) || FontStyle() == 2 ? FixedFont() : GetStockObject(ANSI_VAR_FONT));
}

void SetChildFonts(HWND window, int flags) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (((flags & 1) && IsListBox(c)) || (flags & 2)) {
            SetFont(c, FixedFont());
        } else if (FontStyle() != 2) {
            SetFont(c, GetStockObject(ANSI_VAR_FONT));
        }
    }
}

void SetFixedFontAll(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        SetFont(c, GetStockObject(SYSTEM_FIXED_FONT));
    }
}

void InitDialogWindow(HINSTANCE, HWND dialog, int dialogId, int flags) {
    SetChildFonts(dialog, flags);
    SetDialogTexts(dialogId, dialog);
    if (!(flags & 0x10)) CenterWindow(dialog);
}

void GetWindowCenter(HWND window, POINT* point, int width, int height) {
    if (!point) return;
    const RECT s = ScreenRect();
    if (IsIconic(window)) {
        point->x = (s.right - s.left) / 2;
        point->y = (s.bottom - s.top) / 2;
    } else {
        RECT w{};
        GetWindowRect(window, &w);
        POINT client{0, 0};
        ClientToScreen(window, &client);
        point->x = (w.left + w.right) / 2;
        // The centre of the client area's height, below the caption and menu.
        point->y = (w.top + w.bottom + (client.y - w.top)) / 2;
    }
    // A window of the given size centred there stays on the screen.
    if (point->x - width / 2 < s.left) point->x = s.left + width / 2;
    if (point->x + width / 2 > s.right) point->x = s.right - width / 2;
    if (point->y - height / 2 < s.top) point->y = s.top + height / 2;
    if (point->y + height / 2 > s.bottom) point->y = s.bottom - height / 2;
}

void DlgShowCentered(HWND window) {
    if (DlgCentringFlag()) {
        RECT r{};
        GetWindowRect(window, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        POINT c{};
        GetWindowCenter(GetParent(window), &c, w, h);
        SetWindowPos(window, nullptr, c.x - w / 2, c.y - h / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(window, SW_SHOWNORMAL);
}

void KeepWindowOnScreen(HWND reference, HWND window) {
    (void)reference;  // every window of the suite is on the one screen
    const RECT s = ScreenRect();
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    RECT w{};
    GetWindowRect(window, &w);
    int x = w.left, y = w.top;
    const int width = w.right - w.left;
    if (w.right <= 20) x = 20 - width;
    if (w.left >= sw - 20) x = sw - 20;
    if (w.top <= 0) y = 0;
    if (w.top >= sh - 10) y = sh - 10;
    if (x != w.left || y != w.top) SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
