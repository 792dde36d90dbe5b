// A top-level window of the model on the screen: a Qt window of the size of
// its client area (and its menu bar above it), showing the window's painting
// and turning the screen's mouse and keys into the model's messages.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include "common.h"
#include "controls.h"
#include "menus.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/presentation.h"

namespace zrm::qtdesktop {

// The window the presentation last asked the screen to activate, until the
// screen says it did (or a second has passed): the screen's answers to
// earlier requests, for other windows, are late echoes, not the user's doing.
struct ActivationAsked {
    HWND window = nullptr;
    QElapsedTimer since;
};
inline ActivationAsked g_activation_asked;
// The X connection the screen's windows are on (null off X).
inline xcb_connection_t* x_connection() {
    auto* x = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}
// The top-level window (a child of the root) that holds the X input focus;
// XCB_NONE when the keyboard is nowhere (no window, the root, the pointer's).
inline xcb_window_t x_focus_window(xcb_connection_t* c) {
    xcb_window_t w = XCB_NONE;
    if (xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
        w = f->focus;
        free(f);
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    while (w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t) return XCB_NONE;
        const xcb_window_t parent = t->parent;
        free(t);
        if (parent == root) return w;
        w = parent;
    }
    return XCB_NONE;
}
// Whether this screen window holds the X keyboard (Qt's active window may
// differ: a window another program gave the keyboard is not active to Qt).
inline bool holds_x_focus(QWidget* w) {
    xcb_connection_t* c = x_connection();
    if (!c || !w->windowHandle()) return w->isActiveWindow();
    return x_focus_window(c) == static_cast<xcb_window_t>(w->winId());
}
inline void ask_activation(QWidget* w, HWND h) {
    xcb_connection_t* c = x_connection();
    const bool on_screen = c && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    if (on_screen ? holds_x_focus(w) : w->isActiveWindow()) return;
    g_activation_asked.window = h;
    g_activation_asked.since.start();
    w->activateWindow();
    // Qt asks the server with the time of the last event it saw, and the server
    // refuses a request older than the keyboard's last move, which another
    // program may have made since: a window on the screen takes it at once.
    if (on_screen) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(w->winId()), XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}
// Whether the screen's activation of `h` is the user's (a click, the window manager).
inline bool users_activation(HWND h) {
    ActivationAsked& a = g_activation_asked;
    if (!a.window) return true;
    if (a.window == h) {
        a.window = nullptr;  // the answer to the request: the model has it already
        return false;
    }
    if (a.since.elapsed() > 1000) {
        a.window = nullptr;
        return true;
    }
    return false;
}

class ModelWindow : public QWidget {
public:
    explicit ModelWindow(HWND hwnd) : hwnd_(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }
    HWND hwnd() const { return hwnd_; }
    // The model's window is gone: what still reaches this one from the screen goes to
    // the thread's focus (keys) or nowhere.
    void retire() { gone_ = true; }
    // The focus of the window's thread as last seen (null: outside this window).
    void set_focus(HWND f) { focus_ = f; }
    // A window with a sizing border: a size the user gives it on the screen goes to the model.
    void set_resizable(bool r) { resizable_ = r; }
    HWND model_focus() const {
        if (GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId()) return GetFocus();
        return focus_ && IsWindow(focus_) ? focus_ : nullptr;
    }
    // Height of the menu bar above the client area (0 without a menu).
    int top() const { return top_; }
    // Shows the window's menu as a menu bar; returns true when its height changed.
    bool set_menu(HMENU menu, int width) {
        std::vector<BarItem> items = bar_items(menu);
        int was = top_;
        if (!menu) {
            if (bar_) bar_->deleteLater();
            bar_ = nullptr;
            shown_menu_ = nullptr;
            top_ = 0;
            return was != 0;
        }
        // An open menu is left alone; it is rebuilt once it closes.
        if (!bar_ || shown_menu_ != menu || items != shown_items_) {
            if (!bar_ || !QApplication::activePopupWidget()) build_bar(menu, items);
        }
        int h = bar_->heightForWidth(width);
        if (h <= 0) h = bar_->sizeHint().height();
        bar_->setGeometry(0, 0, width, h);
        top_ = h;
        return was != top_;
    }
    // The standard controls shown as Qt widgets over the picture.
    NativeControls& natives() { return natives_; }
    void set_picture(QImage image) {
        picture_ = std::move(image);
        update();
    }
    // The menu a key asks for: the bar's item of that mnemonic, ' ' the system menu.
    void menu_key(int ch) {
        if (ch == ' ') {
            if (GetWindowLong(hwnd_, GWL_STYLE) & WS_SYSMENU) system_menu()->popup(mapToGlobal(QPoint(0, 0)));
            return;
        }
        // 0 (F10, Alt alone): the bar's first item.
        int pos = !bar_ ? -1 : ch ? mnemonic_position(shown_items_, ch) : 0;
        QAction* a = pos >= 0 && pos < static_cast<int>(bar_actions_.size()) ? bar_actions_[pos] : nullptr;
        if (!a || !a->isEnabled()) return;
        if (!a->menu()) {
            a->trigger();
            return;
        }
        bar_->setActiveAction(a);
        // Opened by the keyboard, the menu shows its first item highlighted (a submenu
        // there stays closed).
        QPointer<QMenu> menu = a->menu();
        QTimer::singleShot(0, menu, [menu] {
            if (!menu) return;
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && item->isEnabled() && item->isVisible()) {
                    highlight(menu, item);
                    break;
                }
        });
    }

protected:
    bool event(QEvent* e) override {
        // Alt combinations are the program's first (dialog mnemonics, accelerators); the
        // menu bar opens only when the program leaves the key to DefWindowProc.
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->modifiers() & Qt::AltModifier) && k->key() != Qt::Key_Alt) {
                e->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.drawImage(0, top_, picture_);
    }
    bool focusNextPrevChild(bool) override { return false; }  // Tab belongs to the dialog
    void mousePressEvent(QMouseEvent* e) override { mouse(e, true, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, true, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, false, false); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (gone_) return;
        POINT pt = at(e);
        HWND target = pressed_ ? pressed_ : window_at(hwnd_, pt);
        if (pressed_) pt = relative(pressed_, e);
        if (!enabled_chain(target)) return;
        post_input(target, WM_MOUSEMOVE, buttons(e), MAKELPARAM(pt.x, pt.y));
    }
    // Moved on the screen (by the user, through the window manager): the model follows.
    void moveEvent(QMoveEvent* e) override {
        if (!e->spontaneous() || !isVisible()) return;
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        QPoint at = mapToGlobal(QPoint(0, top_));
        RECT r{};
        if ((at.x() == origin.x && at.y() == origin.y) || !GetWindowRect(hwnd_, &r)) return;
        SetWindowPos(hwnd_, nullptr, r.left + at.x() - origin.x, r.top + at.y() - origin.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Resized on the screen (a window with a sizing border): the model's client area follows.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (!e->spontaneous() || !resizable_ || !isVisible() || isMinimized()) return;
        RECT client{}, outer{};
        if (!GetClientRect(hwnd_, &client) || !GetWindowRect(hwnd_, &outer)) return;
        int cw = width(), ch = height() - top_;
        if (cw == client.right && ch == client.bottom) return;
        int fw = (outer.right - outer.left) - client.right, fh = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(hwnd_, nullptr, 0, 0, cw + fw, std::max(1, ch) + fh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Activated on the screen; minimised or restored there: the model follows.
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (gone_ || !IsWindow(hwnd_)) return;
        if (e->type() == QEvent::ActivationChange) {
            // Made the active window on the screen (a click, the window manager): so in the model.
            if (isActiveWindow() && enabled_chain(hwnd_) && users_activation(hwnd_)) {
                HWND h = hwnd_;
                run_on_owner(h, [h] {
                    if (GetActiveWindow() != h) SetActiveWindow(h);
                });
            }
            return;
        }
        if (e->type() != QEvent::WindowStateChange) return;
        bool iconic = IsIconic(hwnd_);
        if (isMinimized() && !iconic) post_input(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (!isMinimized() && iconic && isVisible()) post_input(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }
    void closeEvent(QCloseEvent* e) override {
        // The model decides: the close box is its system command.
        e->ignore();
        if (!gone_ && enabled_chain(hwnd_)) post_input(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

private:
    static WPARAM buttons(const QMouseEvent* e) {
        WPARAM w = 0;
        if (e->buttons() & Qt::LeftButton) w |= MK_LBUTTON;
        if (e->buttons() & Qt::RightButton) w |= MK_RBUTTON;
        if (e->buttons() & Qt::MiddleButton) w |= 0x0010;  // MK_MBUTTON
        if (e->modifiers() & Qt::ShiftModifier) w |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier) w |= MK_CONTROL;
        return w;
    }
    // The mouse in client coordinates of the model's window.
    POINT at(const QMouseEvent* e) const {
        return POINT{static_cast<LONG>(e->position().x()), static_cast<LONG>(e->position().y()) - top_};
    }
    POINT relative(HWND target, const QMouseEvent* e) const {
        POINT pt = at(e);
        ClientToScreen(hwnd_, &pt);
        ScreenToClient(target, &pt);
        return pt;
    }
    void hold_modifiers(Qt::KeyboardModifiers m) {
        zrm::driver::hold_key(VK_SHIFT, (m & Qt::ShiftModifier) != 0);
        zrm::driver::hold_key(VK_CONTROL, (m & Qt::ControlModifier) != 0);
        zrm::driver::hold_key(VK_MENU, (m & Qt::AltModifier) != 0);
    }
    QMenu* system_menu() {
        if (!sys_menu_) sys_menu_ = system_menu_of(this, hwnd_);
        return sys_menu_;
    }
    void mouse(QMouseEvent* e, bool down, bool dbl) {
        if (gone_) return;
        UINT msg;
        switch (e->button()) {
            case Qt::LeftButton: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
            case Qt::RightButton: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
            case Qt::MiddleButton: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
            default: return;
        }
        hold_modifiers(e->modifiers());
        // A click into a window disabled under its modal dialog brings that dialog forward.
        if (down && !enabled_chain(hwnd_)) {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w != windowHandle() && w->transientParent() == windowHandle() && w->isVisible()) {
                    w->raise();
                    w->requestActivate();
                }
            return;
        }
        POINT pt = at(e);
        HWND target;
        if (down && !pressed_) {
            target = window_at(hwnd_, pt);
            if (!enabled_chain(target)) return;
            pressed_ = target;  // the release goes where the press went
        } else {
            target = pressed_ ? pressed_ : window_at(hwnd_, pt);
            if (pressed_) pt = relative(pressed_, e);
            if (!down && e->buttons() == Qt::NoButton) pressed_ = nullptr;
            if (!IsWindow(target) || !enabled_chain(target)) return;
        }
        post_input(target, msg, buttons(e), MAKELPARAM(pt.x, pt.y));
    }
    void key(QKeyEvent* e, bool down) {
        // A key typed while the screen still had this window focused, which has left the
        // model since: as on Windows, where type-ahead goes to the focus of the moment it
        // is read, it goes to the thread's focus now.
        HWND top = hwnd_;
        if (gone_ || !IsWindow(top) || !IsWindowVisible(top)) {
            HWND now = GetFocus();
            top = now ? GetAncestor(now, GA_ROOT) : nullptr;
            if (!top || !IsWindowVisible(top)) return;
        }
        if (!enabled_chain(top)) return;
        UINT vk = vk_of(e);
        HWND target = top == hwnd_ && !gone_ ? model_focus() : GetFocus();
        if (!target || GetAncestor(target, GA_ROOT) != top) target = top;
        bool alt = (e->modifiers() & Qt::AltModifier) != 0;
        std::string chars = down ? to_model(e->text()) : std::string();
        if (!chars.empty() && (static_cast<unsigned char>(chars[0]) < 0x20 && !key_is_command(vk))) chars.clear();
        if (vk == VK_DELETE) chars.clear();
        // With Ctrl a letter gives its control character (Ctrl+A 0x01), other keys none.
        bool ctrl = (e->modifiers() & Qt::ControlModifier) && !alt && !key_is_command(vk);
        if (ctrl) chars = down && vk >= 'A' && vk <= 'Z' ? std::string(1, static_cast<char>(vk - 'A' + 1)) : std::string();
        if (vk) {
            LPARAM lp = down ? (e->isAutoRepeat() ? 0x40000001 : 1) : static_cast<LPARAM>(0xC0000001u);
            if (!chars.empty() || ctrl) lp |= ZRM_KEY_TRANSLATED;
            // The key state follows as the program reads the message.
            lp |= ZRM_KEY_STATE;
            if (e->modifiers() & Qt::ShiftModifier) lp |= ZRM_KEY_WITH_SHIFT;
            if (e->modifiers() & Qt::ControlModifier) lp |= ZRM_KEY_WITH_CONTROL;
            if (alt) lp |= ZRM_KEY_WITH_ALT;
            // F10 is a system key; so is Alt let go without another key between.
            const bool alone = vk == VK_MENU && !down && alt_alone_;
            if (vk == VK_MENU) alt_alone_ = down;
            else if (down) alt_alone_ = false;
            UINT m = alt || vk == VK_F10 ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            if (vk == VK_MENU && !down) m = alone ? WM_SYSKEYUP : WM_KEYUP;
            post_input(target, m, vk, lp);
        }
        for (char c : chars)
            post_input(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), 1 | ZRM_KEY_STATE);
    }

    void build_bar(HMENU menu, const std::vector<BarItem>& items) {
        if (bar_) bar_->deleteLater();
        bar_ = new QMenuBar(this);
        shown_menu_ = menu;
        shown_items_ = items;
        bar_actions_.assign(items.size(), nullptr);
        if (GetWindowLong(hwnd_, GWL_STYLE) & WS_SYSMENU)
            bar_->setCornerWidget(system_menu_button(bar_, system_menu()), Qt::TopLeftCorner);
        HWND h = hwnd_;
        for (size_t i = 0; i < items.size(); ++i) {
            const BarItem& it = items[i];
            int pos = static_cast<int>(i);
            if (it.sub) {
                // The bar taken into use: WM_INITMENU once, before the first pop-up.
                QMenu* q = popup_of(bar_, it.sub, it.text, h, true, pos, [this, menu] {
                    if (!bar_open_ && IsWindow(hwnd_) && IsMenu(menu))
                        SendMessage(hwnd_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
                    bar_open_ = true;
                });
                QObject::connect(q, &QMenu::aboutToHide, bar_, [this] {
                    // The open menu had the keys: what it took (Alt let go) is up in the model too.
                    hold_modifiers(QGuiApplication::queryKeyboardModifiers());
                    QTimer::singleShot(0, this, [this] {
                        if (!QApplication::activePopupWidget()) bar_open_ = false;
                    });
                });
                q->setEnabled(item_enabled(it.state));
                bar_actions_[i] = bar_->addMenu(q);
            } else if (!(it.state & MF_SEPARATOR)) {
                QAction* a = bar_->addAction(it.text);
                a->setEnabled(item_enabled(it.state));
                a->setData(static_cast<uint>(it.id));
                bar_actions_[i] = a;
            }
            if (bar_actions_[i] && picture_item(menu, pos)) show_picture(bar_actions_[i], bar_, menu, pos, h, it.state);
        }
        QObject::connect(bar_, &QMenuBar::triggered, this, [this](QAction* a) {
            if (!a->data().isValid()) return;
            UINT id = a->data().toUInt();
            HMENU m = GetMenu(hwnd_);
            // Chosen on the screen, still there and enabled in the model (an item gone reads
            // as all bits set): the command goes to the window.
            if (!m || !enabled_chain(hwnd_) || !item_enabled(GetMenuState(m, id, MF_BYCOMMAND))) return;
            post_input(hwnd_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        });
        bar_->show();
    }

    HWND hwnd_;
    HWND pressed_ = nullptr;
    bool alt_alone_ = false;  // Alt is down and no other key came since
    HWND focus_ = nullptr;
    bool resizable_ = false;
    bool gone_ = false;
    QImage picture_;
    QMenuBar* bar_ = nullptr;
    HMENU shown_menu_ = nullptr;
    std::vector<BarItem> shown_items_;
    std::vector<QAction*> bar_actions_;  // what the bar shows of each item (null: a separator)
    QMenu* sys_menu_ = nullptr;
    bool bar_open_ = false;
    int top_ = 0;
    NativeControls natives_{this};
};

}  // namespace zrm::qtdesktop
