// The notification area (tray) of the desktop.
//
// The icons a program adds are kept in the process (owner window, id, flags,
// callback message, icon, tip) and shown by the presentation: on a screen
// whose desktop has a tray, as tray icons whose clicks come back to the
// owner as the callback message (wParam the id, lParam the mouse message);
// headless, or without a tray, the calls succeed and the state is kept.
#pragma once

#include <string>
#include <vector>

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

typedef struct _NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    UINT uTimeout;
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef PNOTIFYICONDATAA PNOTIFYICONDATA;
// The first form of the record ends after the tip.
#define NOTIFYICONDATAA_V1_SIZE offsetof(NOTIFYICONDATAA, dwState)

// Adds, changes or removes the icon (owner window, id) of the record. Only
// the parts uFlags names are taken (the tip up to 127 characters). FALSE for
// a record that is too short or has no window, an add of an icon that
// exists, a change or removal of one that does not.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
#define Shell_NotifyIcon Shell_NotifyIconA

#ifdef __cplusplus
}  // extern "C"

namespace zrm {

struct TrayIcon {
    HWND owner = nullptr;
    UINT id = 0;
    UINT flags = 0;             // NIF_* given so far
    UINT callback_message = 0;
    HICON icon = nullptr;
    std::string tip;            // Windows-1252
};

// The icons of this process, in the order they were added.
std::vector<TrayIcon> tray_icons();
bool find_tray_icon(HWND owner, UINT id, TrayIcon& out);
// What a user's click on the icon gives its owner: the callback message posted
// with the id and each mouse message in turn (WM_LBUTTONDOWN, WM_LBUTTONUP, ...).
// False when there is no such icon or it has no callback message.
bool tray_icon_clicked(HWND owner, UINT id, const std::vector<UINT>& mouse_messages);

}  // namespace zrm
#endif
