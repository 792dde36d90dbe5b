// The notification-area icon the system-manager link shows.
#include <cstring>
#include <mutex>
#include <string>

#include "ControlResources.h"
#include "ZRWindowServices.h"

namespace {

std::mutex g_mu;
int g_iconNumber = zr32::kIconNotConnected;
HICON g_icon = nullptr;
std::string g_tip;

HICON LoadTrayIcon(int number) { return LoadIcon(zr32::ControlsInstance(), MAKEINTRESOURCE(number)); }

}  // namespace

void zr32::SetTrayIconNumber(int number) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_iconNumber = number;
}

int zr32::TrayIconNumber() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_iconNumber;
}

extern "C" {

BOOL ZR32TrayMessage(HWND owner, DWORD action, UINT id, HICON icon, const char* tip) {
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = id;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = ZR32_TRAY_CALLBACK;
    data.hIcon = icon;
    if (tip) std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return Shell_NotifyIcon(action, &data);
}

BOOL ZR32AddTrayIcon(HWND owner, UINT) {
    const std::string tip = zr32::ControlText(zr32::kTextTrayTip, 127);
    std::lock_guard<std::mutex> lk(g_mu);
    g_iconNumber = zr32::kIconNotConnected;
    g_tip = tip;
    g_icon = LoadTrayIcon(g_iconNumber);
    return ZR32TrayMessage(owner, NIM_ADD, ZR32_TRAY_ICON_ID, g_icon, g_tip.c_str());
}

BOOL ZR32ModifyTrayIcon(HWND owner, UINT) {
    const std::string tip = zr32::ControlText(zr32::kTextTrayTip, 127);
    std::lock_guard<std::mutex> lk(g_mu);
    g_tip = tip;
    g_icon = LoadTrayIcon(g_iconNumber);
    return ZR32TrayMessage(owner, NIM_MODIFY, ZR32_TRAY_ICON_ID, g_icon, g_tip.c_str());
}

BOOL ZR32DeleteTrayIcon(HWND owner, UINT id) {
    std::lock_guard<std::mutex> lk(g_mu);
    const BOOL result = ZR32TrayMessage(owner, NIM_DELETE, id, g_icon, nullptr);
    if (g_icon) DestroyIcon(g_icon);
    g_icon = nullptr;
    return result;
}

}  // extern "C"
