// A window's WM_PAINT for tests: a coloured bar, and a label under it.
#pragma once

#include <cstring>

#include "windows.h"

inline void paint_bar(HWND h, COLORREF colour, RECT bar, const char* label = nullptr) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    if (label) TextOut(dc, bar.left, bar.bottom + 10, label, static_cast<int>(std::strlen(label)));
    EndPaint(h, &ps);
}
