// The notification-area icons of the process, shown by the presentation.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "zrplatform/presentation.h"
#include "zrplatform/shell.h"
#include "zrplatform/window.h"

namespace {

// Keeps the process's list of notification-area icons, each identified by its owner window and id,
// and reports changes to the active presentation. Shell_NotifyIconA checks a record, edits the
// list under g_mu and notifies the presentation afterwards. Readers get copies, and a click
// becomes messages posted to the owner window.
std::mutex g_mu;
std::vector<zrm::TrayIcon> g_icons;

// The caller holds g_mu for as long as it uses the iterator.
std::vector<zrm::TrayIcon>::iterator find(HWND owner, UINT id) {
    return std::find_if(g_icons.begin(), g_icons.end(), [&](const zrm::TrayIcon& t) { return t.owner == owner && t.id == id; });
}

void take(zrm::TrayIcon& t, const NOTIFYICONDATAA& d) {
    // Flags accumulate: an icon added with NIF_MESSAGE keeps that bit after a modify naming only
    // NIF_TIP, and tray_icon_clicked depends on it.
    t.flags |= d.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (d.uFlags & NIF_MESSAGE) t.callback_message = d.uCallbackMessage;
    if (d.uFlags & NIF_ICON) t.icon = d.hIcon;
    if (d.uFlags & NIF_TIP) t.tip.assign(d.szTip, strnlen(d.szTip, sizeof d.szTip - 1));
}

}  // namespace

extern "C" BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    if (!data || data->cbSize < NOTIFYICONDATAA_V1_SIZE || !data->hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = find(data->hWnd, data->uID);
        switch (message) {
            case NIM_ADD: {
                if (it != g_icons.end()) return FALSE;
                zrm::TrayIcon t;
                t.owner = data->hWnd;
                t.id = data->uID;
                take(t, *data);
                g_icons.push_back(t);
                break;
            }
            case NIM_MODIFY:
                if (it == g_icons.end()) return FALSE;
                take(*it, *data);
                break;
            case NIM_DELETE:
                if (it == g_icons.end()) return FALSE;
                g_icons.erase(it);
                break;
            default:
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
        }
    }
    // The lock's scope has ended here, so a presentation that reads the icon back through
    // find_tray_icon does not deadlock on g_mu.
    if (zrm::Presentation* p = zrm::active_presentation()) {
        if (message == NIM_DELETE) p->tray_icon_removed(data->hWnd, data->uID);
        else p->tray_icon_changed(data->hWnd, data->uID);
    }
    return TRUE;
}

namespace zrm {

std::vector<TrayIcon> tray_icons() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_icons;
}

bool find_tray_icon(HWND owner, UINT id, TrayIcon& out) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = find(owner, id);
    if (it == g_icons.end()) return false;
    out = *it;
    return true;
}

bool tray_icon_clicked(HWND owner, UINT id, const std::vector<UINT>& mouse_messages) {
    TrayIcon t;
    // The lookup copies the icon, so g_mu is not held while posting. A callback message of 0
    // counts as silent even with NIF_MESSAGE set.
    if (!find_tray_icon(owner, id, t) || !(t.flags & NIF_MESSAGE) || !t.callback_message) return false;
    for (UINT m : mouse_messages) PostMessage(owner, t.callback_message, id, static_cast<LPARAM>(m));
    return true;
}

}  // namespace zrm
