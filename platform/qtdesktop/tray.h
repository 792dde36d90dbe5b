// Notification-area icons on the screen's tray (GUI thread).
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "zrplatform/base.h"

class QSystemTrayIcon;

namespace zrm::qtdesktop {

class Tray {
public:
    Tray();
    ~Tray();
    // Shows the icon as the process keeps it (shell.h), when the desktop has a tray.
    void changed(HWND owner, UINT id);
    void removed(HWND owner, UINT id);
    bool on_screen(HWND owner, UINT id, RECT* where) const;

private:
    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> icons_;
};

}  // namespace zrm::qtdesktop
