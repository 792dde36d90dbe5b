// Small window-system services of the library for the programs' user
// interfaces: activity hooks, the desktop subclass procedure, the
// notification-area icon and picture buttons.
//
// Activity flags (one byte per process, set by the hooks from the input the
// process's own windows receive; the platform sees no other program's input):
//   0x01 a mouse button pressed, 0x02 the mouse moved, 0x04 a key other than
//   Esc pressed, 0x08 F4 without Alt, 0x10 F1 without Alt.
#pragma once

#include <windows.h>

#include <cstdint>

#define TESK_ACTIVITY_MOUSE_BUTTON 0x01
#define TESK_ACTIVITY_MOUSE_MOVE 0x02
#define TESK_ACTIVITY_KEY 0x04
#define TESK_ACTIVITY_F4 0x08
#define TESK_ACTIVITY_F1 0x10

// The tray icon's id and its callback message.
#define ZR32_TRAY_ICON_ID 8
#define ZR32_TRAY_CALLBACK 1044

extern "C" {

// Installs the keyboard and the mouse hook; the mouse hook's handle (0 when
// it could not be installed).
HHOOK TeskInstallKeyMouseHooks(void);
// Removes both; the keyboard unhook's result.
BOOL TeskUninstallKeyMouseHooks(void);
LRESULT CALLBACK TeskKeyboardHookProc(int code, WPARAM virtualKey, LPARAM keyFlags);
LRESULT CALLBACK TeskMouseHookProc(int code, WPARAM mouseMessage, LPARAM hookData);
BYTE TeskHookState(void);
// Clears bits 0 and 1; bits 2, 3 and 4.
void TeskResetMouseHook(void);
void TeskResetKeyboardHook(void);

// Keeps the desktop's previous procedure (the caller has installed
// TeskDeskTopProc) and returns it. The procedure swallows double clicks.
WNDPROC TeskInitDeskTopProc(WNDPROC previous);
LRESULT CALLBACK TeskDeskTopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The tray icon of id 8 on the owner window: icon 138 of the library and
// tip text 2553 at Add, the current icon number at Modify.
BOOL ZR32AddTrayIcon(HWND owner, UINT ignored);
BOOL ZR32ModifyTrayIcon(HWND owner, UINT ignored);
BOOL ZR32DeleteTrayIcon(HWND owner, UINT id);
// One notification-area call (NIM_ADD, NIM_MODIFY, NIM_DELETE) with the
// callback message 1044 and, when given, the tip (at most 127 characters).
BOOL ZR32TrayMessage(HWND owner, DWORD action, UINT id, HICON icon, const char* tip);

// Draws an owner-drawn push button from a bitmap of four images stacked
// from the top (normal, focused, pressed, disabled), each imageHeight high:
// the bitmap of the module, else the one of the picture library PICBANK32.
void TeskDrawButton(const DRAWITEMSTRUCT* item, HINSTANCE module, UINT bitmapId, int imageHeight);

}  // extern "C"

namespace zr32 {
// The icon the tray shows next: 137 while a system manager is connected, 138 otherwise.
void SetTrayIconNumber(int number);
int TrayIconNumber();
}  // namespace zr32
