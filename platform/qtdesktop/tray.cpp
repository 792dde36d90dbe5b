// Notification-area icons as Qt tray icons; their clicks go back to the
// owner window as its callback message.
#include "tray.h"

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "windows.h"
#include "common.h"
#include "zrplatform/presentation.h"

namespace zrm::qtdesktop {

namespace {

// Icons are resource numbers without pictures: each number gets a disc of its own colour.
QIcon picture_of(HICON icon) {
    const int id = zrm::icon_resource_id(icon);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor::fromHsv((id * 47) % 360, 200, 220));
    p.drawEllipse(1, 1, 14, 14);
    return QIcon(pm);
}

}  // namespace

Tray::Tray() = default;
Tray::~Tray() = default;

void Tray::changed(HWND owner, UINT id) {
    zrm::TrayIcon state;
    if (!zrm::find_tray_icon(owner, id, state) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    auto& icon = icons_[{owner, id}];
    if (!icon) {
        icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(icon.get(), &QSystemTrayIcon::activated, [owner, id](QSystemTrayIcon::ActivationReason why) {
            // The click came to the tray, not to a widget of ours: where the pointer is now.
            const QPoint at = QCursor::pos();
            zrm::pointer_seen(POINT{at.x(), at.y()});
            switch (why) {
                case QSystemTrayIcon::Trigger: zrm::tray_icon_clicked(owner, id, {WM_LBUTTONDOWN, WM_LBUTTONUP}); break;
                case QSystemTrayIcon::DoubleClick: zrm::tray_icon_clicked(owner, id, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}); break;
                case QSystemTrayIcon::Context: zrm::tray_icon_clicked(owner, id, {WM_RBUTTONDOWN, WM_RBUTTONUP}); break;
                case QSystemTrayIcon::MiddleClick: zrm::tray_icon_clicked(owner, id, {WM_MBUTTONDOWN, WM_MBUTTONUP}); break;
                default: break;
            }
        });
    }
    if (state.flags & NIF_ICON) icon->setIcon(picture_of(state.icon));
    if (state.flags & NIF_TIP) icon->setToolTip(to_screen(state.tip));
    icon->show();
}

void Tray::removed(HWND owner, UINT id) { icons_.erase({owner, id}); }

bool Tray::on_screen(HWND owner, UINT id, RECT* where) const {
    auto it = icons_.find({owner, id});
    if (it == icons_.end() || !it->second->isVisible()) return false;
    if (where) {
        QRect g = it->second->geometry();
        *where = RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    }
    return true;
}

}  // namespace zrm::qtdesktop
