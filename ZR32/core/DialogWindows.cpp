// Window functions of the library's own dialogs.
#include "DialogWindows.h"

#include <strings.h>

namespace zr32 {

void GetWindowCenter(HWND window, POINT* out, WORD width, WORD height) {
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    const int screenWidth = screen.right - screen.left, screenHeight = screen.bottom - screen.top;
    if (IsIconic(window)) {
        *out = POINT{screenWidth / 2, screenHeight / 2};
        return;
    }
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int nonClient = (outer.bottom - outer.top) - (client.bottom - client.top);
    int x = (outer.left + outer.right) / 2;
    int y = (outer.top + outer.bottom + nonClient) / 2;
    const int halfWidth = width / 2, halfHeight = height / 2;
    if (x + halfWidth > screenWidth) x = screenWidth - halfWidth;
    else if (x < halfWidth) x = halfWidth;
    if (y + halfHeight > screenHeight) y = screenHeight - halfHeight;
    else if (y < halfHeight) y = halfHeight;
    *out = POINT{x, y};
}

void CenterOnWindow(HWND reference, HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    const WORD width = static_cast<WORD>(rc.right - rc.left), height = static_cast<WORD>(rc.bottom - rc.top);
    POINT centre{};
    GetWindowCenter(reference, &centre, width, height);
    MoveWindow(window, centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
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
