// Keyboard and mouse hooks.
//
// A hook sees the keyboard and mouse messages the platform delivers to the
// windows of this process (posted by a screen, typed by the test driver, or
// sent), just before the window's procedure gets them. The platform sees no
// other program's input, so a hook for all threads (thread id 0) watches
// every thread of this process, not the whole desktop.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif

ZRM_DECLARE_HANDLE(HHOOK);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_KEYBOARD 2
#define WH_MOUSE 7
#define HC_ACTION 0
#define HC_NOREMOVE 3

#define ERROR_INVALID_HOOK_FILTER 1426L
#define ERROR_INVALID_HOOK_HANDLE 1404L

// The mouse hook's lParam: where (screen), which window, the hit-test code.
typedef struct tagMOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT, *PMOUSEHOOKSTRUCT;

// WH_KEYBOARD: proc(HC_ACTION, virtual key, key flags of the message) for
// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP (bit 31 set for a key
// release, bit 29 while Alt is held). WH_MOUSE: proc(HC_ACTION, mouse
// message, MOUSEHOOKSTRUCT*) for WM_MOUSEMOVE up to WM_MOUSEWHEEL. A hook that
// answers nonzero keeps the message from the window. `threadId` 0 watches every
// thread of the process, else only that thread. Null (ERROR_INVALID_HOOK_FILTER)
// for other kinds of hook.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
#define SetWindowsHookEx SetWindowsHookExA
BOOL UnhookWindowsHookEx(HHOOK hook);
// The hook installed before `hook` of the same kind, or 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}  // extern "C"
#endif
