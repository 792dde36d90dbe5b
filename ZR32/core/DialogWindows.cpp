// Window functions of the library's own dialogs.
#include "DialogWindows.h"

#include <strings.h>

namespace zr32 {

namespace {

// The part of the screen windows may take; the whole screen when the
// platform names no work area.
RECT WorkArea() {
    RECT work{};
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top)
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return work;
}

// A centre for a window of `size` that keeps both of its edges inside
// [low, high]; when it cannot, its left or top edge (the caption) stays.
// The window is placed at centre - size / 2, so its far half is the larger.
int KeepInside(int centre, int size, int low, int high) {
    const int nearHalf = size / 2, farHalf = size - size / 2;
    if (centre + farHalf > high) centre = high - farHalf;
    if (centre - nearHalf < low) centre = low + nearHalf;
    return centre;
}

}  // namespace

void GetWindowCenter(HWND window, POINT* out, WORD width, WORD height) {
    const RECT work = WorkArea();
    if (!window || window == GetDesktopWindow() || IsIconic(window)) {
        *out = POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2};
        return;
    }
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int nonClient = (outer.bottom - outer.top) - (client.bottom - client.top);
    const int x = (outer.left + outer.right) / 2;
    const int y = (outer.top + outer.bottom + nonClient) / 2;
    *out = POINT{KeepInside(x, width, work.left, work.right), KeepInside(y, height, work.top, work.bottom)};
}

void PlaceOver(HWND reference, HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    const WORD width = static_cast<WORD>(rc.right - rc.left), height = static_cast<WORD>(rc.bottom - rc.top);
    POINT centre{};
    GetWindowCenter(reference, &centre, width, height);
    MoveWindow(window, centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
}

void CenterOnWindow(HWND reference, HWND window) {
    PlaceOver(reference, window);
    ShowWindow(window, SW_SHOWNORMAL);
}

void SetFixedFontItem(HWND dialog, WORD controlId) {
    if (HWND item = GetDlgItem(dialog, controlId))
        SendMessage(item, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
}

void SetFixedFontListBoxes(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[17] = {};
        GetClassName(child, cls, sizeof cls);
        if (strcasecmp(cls, "Listbox") == 0)
            SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), FALSE);
    }
}

}  // namespace zr32
