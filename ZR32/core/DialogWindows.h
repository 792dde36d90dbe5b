// Window functions of the library's own dialogs: placing a dialog over
// another window without letting it leave the screen, fixed-pitch fonts.
#pragma once

#include <windows.h>

namespace zr32 {

// Centres `window` on the reference window's centre point, moves it there
// without repainting and shows it normally.
void CenterOnWindow(HWND reference, HWND window);
// The same placing without showing the window (a hidden dialog stays
// hidden); no reference window: the middle of the screen.
void PlaceOver(HWND reference, HWND window);
// The point a window of that size is centred on over `window`: the centre of
// its client area with all of the frame counted above it, kept so that the
// whole window stays inside the screen's work area on every side (its top
// left corner when it is larger); the work area's centre for a minimised
// window or none.
void GetWindowCenter(HWND window, POINT* out, WORD width, WORD height);
// WM_SETFONT with the system's fixed-pitch font (no redraw) to one control,
// or to every child list box of the dialog.
void SetFixedFontItem(HWND dialog, WORD controlId);
void SetFixedFontListBoxes(HWND dialog);

}  // namespace zr32
