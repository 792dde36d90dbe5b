// The desktop presentation on Qt Widgets.
//
// Every visible top-level window of the GUI thread (the thread that loaded
// this library) is a Qt window of the size of its client area, placed where
// the model puts that area on the screen. What it shows is the window's
// painting through the GDI, children included, taken each time the thread
// runs out of messages, as painting happens at idle time. The screen's mouse
// and keys are posted to the model as its own messages, so dialogs and
// controls handle them as they handle the test driver's.
//
// The GUI thread's wait in GetMessage runs Qt's event loop until the queue's
// descriptor is readable; Qt's own modal loops (a message box) serve the
// messages sent to the thread through a notifier on the same descriptor.
#include "qtdesktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/presentation.h"
#include "zrplatform/resource.h"

namespace zrm::qtdesktop {
namespace {

QString to_screen(const std::string& narrow) {
    return QString::fromStdString(zrm::gdi::cp1252_to_utf8(narrow.data(), narrow.size()));
}

std::string to_model(const QString& text) {
    std::string out;
    for (char32_t c : text.toUcs4()) out += zrm::gdi::unicode_to_cp1252(c);
    return out;
}

std::string window_text(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// The deepest visible child at a client point of `top` (or `top` itself);
// `pt` comes back in that window's client coordinates.
HWND window_at(HWND top, POINT& pt) {
    HWND at = top;
    for (int depth = 0; depth < 32; ++depth) {
        HWND found = nullptr;
        // GW_CHILD is the top of the order: the first hit is the one in front.
        for (HWND c = GetWindow(at, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
            RECT r;
            if (!GetWindowRect(c, &r)) continue;
            POINT s = pt;
            ClientToScreen(at, &s);
            if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom) {
                found = c;
                break;
            }
        }
        if (!found) break;
        ClientToScreen(at, &pt);
        ScreenToClient(found, &pt);
        at = found;
    }
    return at;
}

bool enabled_chain(HWND h) {
    for (; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
        if (!IsWindowEnabled(h)) return false;
    return true;
}

UINT vk_of(const QKeyEvent* e) {
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        default: return 0;
    }
}

// Characters a key gives that the dialog's keyboard handling takes as keys.
bool key_is_command(UINT vk) {
    return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK;
}

// Input posted to the GUI thread's own queue does not ring it: the wait ends here.
QEventLoop* g_waiting = nullptr;
void post_input(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    PostMessage(h, msg, wp, lp);
    if (g_waiting) g_waiting->quit();
}

// ---- menus ----

bool item_enabled(UINT state) { return !(state & (MF_GRAYED | MF_DISABLED)); }

QString menu_item_text(HMENU m, int pos) {
    char buf[256] = {};
    GetMenuString(m, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
    return to_screen(buf);  // '&' marks the mnemonic on both sides; '\t' the shortcut's text
}

void fill_menu(QMenu* q, HMENU model, HWND owner, bool notify);

// A pop-up of the model: filled afresh each time it opens, after its owner
// had WM_INITMENUPOPUP to bring the items up to date.
QMenu* popup_of(QWidget* parent, HMENU model, const QString& title, HWND owner, bool notify, int pos,
                std::function<void()> before = {}) {
    auto* q = new QMenu(title, parent);
    QObject::connect(q, &QMenu::aboutToShow, q, [=] {
        if (before) before();
        if (!IsMenu(model)) {
            q->clear();
            return;
        }
        if (notify && IsWindow(owner))
            SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(model), MAKELPARAM(pos, FALSE));
        fill_menu(q, model, owner, notify);
    });
    return q;
}

void fill_menu(QMenu* q, HMENU model, HWND owner, bool notify) {
    q->clear();
    for (QMenu* old : q->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    int n = GetMenuItemCount(model);
    for (int i = 0; i < n; ++i) {
        UINT state = GetMenuState(model, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(model, i)) {
            QMenu* s = popup_of(q, sub, menu_item_text(model, i), owner, notify, i);
            s->setEnabled(item_enabled(state));
            q->addMenu(s);
        } else if (state & MF_SEPARATOR) {
            q->addSeparator();
        } else {
            QAction* a = q->addAction(menu_item_text(model, i));
            a->setEnabled(item_enabled(state));
            a->setCheckable((state & MF_CHECKED) != 0);
            a->setChecked((state & MF_CHECKED) != 0);
            a->setData(static_cast<uint>(GetMenuItemID(model, i)));
        }
    }
}

// What the menu bar shows of a menu: rebuilt only when this changes.
struct BarItem {
    QString text;
    UINT state;
    HMENU sub;
    UINT id;
    bool operator==(const BarItem&) const = default;
};
std::vector<BarItem> bar_items(HMENU m) {
    std::vector<BarItem> v;
    int n = m ? GetMenuItemCount(m) : 0;
    for (int i = 0; i < n; ++i)
        v.push_back({menu_item_text(m, i), GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION), GetSubMenu(m, i),
                     GetMenuItemID(m, i)});
    return v;
}

class ModelWindow : public QWidget {
public:
    explicit ModelWindow(HWND hwnd) : hwnd_(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }
    HWND hwnd() const { return hwnd_; }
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
    void set_picture(QImage image) {
        picture_ = std::move(image);
        update();
    }

protected:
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
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }
    void closeEvent(QCloseEvent* e) override {
        // The model decides: the close box is its system command.
        e->ignore();
        if (enabled_chain(hwnd_)) post_input(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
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
    }
    void mouse(QMouseEvent* e, bool down, bool dbl) {
        UINT msg;
        switch (e->button()) {
            case Qt::LeftButton: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
            case Qt::RightButton: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
            case Qt::MiddleButton: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
            default: return;
        }
        hold_modifiers(e->modifiers());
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
        if (!enabled_chain(hwnd_)) return;
        hold_modifiers(e->modifiers());
        UINT vk = vk_of(e);
        HWND target = GetFocus();
        if (!target || GetAncestor(target, GA_ROOT) != hwnd_) target = hwnd_;
        bool alt = (e->modifiers() & Qt::AltModifier) != 0;
        std::string chars = down ? to_model(e->text()) : std::string();
        if (!chars.empty() && (static_cast<unsigned char>(chars[0]) < 0x20 && !key_is_command(vk))) chars.clear();
        if (vk == VK_DELETE) chars.clear();
        if (vk) {
            LPARAM lp = down ? (e->isAutoRepeat() ? 0x40000001 : 1) : static_cast<LPARAM>(0xC0000001u);
            if (!chars.empty()) lp |= ZRM_KEY_TRANSLATED;
            UINT m = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) zrm::driver::hold_key(static_cast<int>(vk), down);
            post_input(target, m, vk, lp);
        }
        for (char c : chars) post_input(target, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    void build_bar(HMENU menu, const std::vector<BarItem>& items) {
        if (bar_) bar_->deleteLater();
        bar_ = new QMenuBar(this);
        shown_menu_ = menu;
        shown_items_ = items;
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
                    QTimer::singleShot(0, this, [this] {
                        if (!QApplication::activePopupWidget()) bar_open_ = false;
                    });
                });
                q->setEnabled(item_enabled(it.state));
                bar_->addMenu(q);
            } else if (!(it.state & MF_SEPARATOR)) {
                QAction* a = bar_->addAction(it.text);
                a->setEnabled(item_enabled(it.state));
                a->setData(static_cast<uint>(it.id));
            }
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
    QImage picture_;
    QMenuBar* bar_ = nullptr;
    HMENU shown_menu_ = nullptr;
    std::vector<BarItem> shown_items_;
    bool bar_open_ = false;
    int top_ = 0;
};

BoxListener g_box_listener;
std::mutex g_box_mu;

class Desktop : public zrm::Presentation {
public:
    Desktop() : gui_thread_(GetCurrentThreadId()) {
        static int argc = 1;
        static char name[] = "zrm";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        notifier_ = std::make_unique<QSocketNotifier>(zrm::thread_queue_fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { queue_readable(); });
        instance_ = this;
        zrm::set_thread_queue_wait(&Desktop::wait_hook);
        zrm::set_message_box_presenter({&Desktop::box_hook, nullptr});
        headless_popup_ = zrm::set_popup_menu_handler({&Desktop::popup_hook, nullptr});
    }

    // ---- the model's changes ----
    void window_shown(HWND h) override { note(h); }
    void window_hidden(HWND h) override { note(h); }
    void window_moved(HWND h) override { note(h); }
    void window_text_changed(HWND h) override { note(h); }
    void window_destroyed(HWND h) override { note(h); }
    void window_invalidated(HWND) override {}  // every shown window is painted at idle time

    bool screenshot(HWND h, const std::string& path) override {
        if (GetCurrentThreadId() != gui_thread_) return false;
        sync();
        auto it = windows_.find(h);
        if (it == windows_.end() || !it->second->isVisible()) return false;
        ModelWindow* w = it->second.get();
        // A window just shown is on the screen once the display exposes it.
        QElapsedTimer waited;
        waited.start();
        while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        w->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QPixmap shot;
        if (QGuiApplication::platformName() != "offscreen") {
            QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            QPoint at = w->mapToGlobal(QPoint(0, w->top()));
            if (screen) shot = screen->grabWindow(0, at.x(), at.y(), w->width(), w->height() - w->top());
        }
        if (shot.isNull()) shot = w->grab(QRect(0, w->top(), w->width(), w->height() - w->top()));
        return shot.save(QString::fromStdString(path), "PNG");
    }

    // Brings the Qt windows in step with the model: one for each visible
    // top-level window of the GUI thread, at its client area, showing its painting.
    void sync() {
        if (syncing_) return;
        syncing_ = true;
        std::set<HWND> todo;
        {
            std::lock_guard<std::mutex> lk(mu_);
            todo.swap(noted_);
        }
        for (auto& [h, w] : windows_) todo.insert(h);
        for (HWND h : todo) {
            bool ours = IsWindow(h) && GetWindowThreadProcessId(h, nullptr) == gui_thread_ &&
                        !(GetWindowLong(h, GWL_STYLE) & WS_CHILD);
            auto it = windows_.find(h);
            if (!ours || !IsWindowVisible(h) || IsIconic(h)) {
                if (it != windows_.end()) {
                    if (!ours) {
                        it->second->hide();
                        it->second.release()->deleteLater();
                        windows_.erase(it);
                    } else {
                        it->second->hide();
                    }
                }
                continue;
            }
            if (it == windows_.end()) it = windows_.emplace(h, std::make_unique<ModelWindow>(h)).first;
            place(*it->second);
        }
        syncing_ = false;
    }

private:
    void note(HWND h) {
        std::lock_guard<std::mutex> lk(mu_);
        noted_.insert(h);
    }

    void place(ModelWindow& w) {
        HWND h = w.hwnd();
        RECT client{};
        GetClientRect(h, &client);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        w.setWindowTitle(to_screen(window_text(h)));
        bool top = (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (top != ((w.windowFlags() & Qt::WindowStaysOnTopHint) != 0)) w.setWindowFlag(Qt::WindowStaysOnTopHint, top);
        int width = std::max<LONG>(1, client.right);
        w.set_menu(GetMenu(h), width);
        QRect want(origin.x, origin.y - w.top(), width, std::max<LONG>(1, client.bottom) + w.top());
        if (w.geometry() != want) {
            w.setFixedSize(want.size());
            w.move(want.topLeft());
        }
        int pw = 0, ph = 0;
        std::vector<uint32_t> px;
        if (zrm::gdi::render_window_pixels(h, pw, ph, px) && pw > 0 && ph > 0) {
            QImage img(reinterpret_cast<const uchar*>(px.data()), pw, ph, pw * 4, QImage::Format_ARGB32);
            w.set_picture(img.copy());
        }
        if (!w.isVisible()) {
            w.show();
            w.raise();
            if (IsWindowEnabled(h)) w.activateWindow();
        }
    }

    // The queue's descriptor is readable: inside GetMessage's wait that ends
    // the wait; anywhere else (a Qt modal loop) the sent messages are served.
    void queue_readable() {
        if (g_waiting) {
            g_waiting->quit();
            return;
        }
        if (serving_) return;
        serving_ = true;
        zrm::serve_sent_messages();
        serving_ = false;
        sync();
    }

    static void wait_hook(int, int timeout_ms) {
        Desktop* d = instance_;
        d->sync();
        QEventLoop loop;
        QTimer timer;
        if (timeout_ms >= 0) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(timeout_ms);
        }
        QEventLoop* outer = g_waiting;
        g_waiting = &loop;
        // Already readable: the notifier fires at once and ends the loop.
        loop.exec();
        g_waiting = outer;
    }

    // TrackPopupMenu on the GUI thread: a Qt menu where the program asked for it.
    static UINT popup_hook(HMENU menu, HWND owner, UINT flags, void*) {
        Desktop* d = instance_;
        if (!d || GetCurrentThreadId() != d->gui_thread_) {
            auto& p = d ? d->headless_popup_ : none_;
            return p.handler ? p.handler(menu, owner, flags, p.context) : 0;
        }
        d->sync();
        QMenu q;
        fill_menu(&q, menu, owner, !(flags & TPM_NONOTIFY));
        POINT at = zrm::popup_menu_point();
        QAction* chosen = q.exec(QPoint(at.x, at.y));
        d->sync();
        return chosen && chosen->data().isValid() ? chosen->data().toUInt() : 0;
    }

    static int box_hook(const zrm::MessageBoxRequest& r) {
        Desktop* d = instance_;
        if (!d || GetCurrentThreadId() != d->gui_thread_) return zrm::headless_message_box_presenter().show(r);
        return d->show_box(r);
    }

    int show_box(const zrm::MessageBoxRequest& r) {
        sync();
        QWidget* parent = nullptr;
        if (r.owner) {
            auto it = windows_.find(GetAncestor(r.owner, GA_ROOT));
            if (it != windows_.end() && it->second->isVisible()) parent = it->second.get();
        }
        QMessageBox box(parent);
        box.setWindowTitle(to_screen(r.caption));
        box.setText(to_screen(r.text));
        switch (r.type & MB_ICONMASK) {
            case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        if (r.type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        std::map<QAbstractButton*, int> ids;
        int def = zrm::message_box_default_button(r.type);
        std::vector<int> set = zrm::message_box_buttons(r.type);
        for (int id : set) {
            QPushButton* b = nullptr;
            switch (id) {
                case IDOK: b = box.addButton("OK", QMessageBox::AcceptRole); break;
                case IDCANCEL: b = box.addButton("Cancel", QMessageBox::RejectRole); break;
                case IDABORT: b = box.addButton("&Abort", QMessageBox::RejectRole); break;
                case IDRETRY: b = box.addButton("&Retry", QMessageBox::AcceptRole); break;
                case IDIGNORE: b = box.addButton("&Ignore", QMessageBox::AcceptRole); break;
                case IDYES: b = box.addButton("&Yes", QMessageBox::YesRole); break;
                case IDNO: b = box.addButton("&No", QMessageBox::NoRole); break;
                case IDTRYAGAIN: b = box.addButton("&Try Again", QMessageBox::AcceptRole); break;
                case IDCONTINUE: b = box.addButton("&Continue", QMessageBox::AcceptRole); break;
                default: b = box.addButton(QString::number(id), QMessageBox::ActionRole); break;
            }
            ids[b] = id;
            if (id == def) box.setDefaultButton(b);
            if (id == IDCANCEL || (set.size() == 1 && id == IDOK)) box.setEscapeButton(b);
        }
        BoxListener listener;
        {
            std::lock_guard<std::mutex> lk(g_box_mu);
            listener = g_box_listener;
        }
        if (listener) {
            QTimer::singleShot(0, &box, [&box, &ids, listener, caption = r.caption] {
                std::vector<BoxButton> spots;
                for (auto& [b, id] : ids) {
                    QPoint tl = b->mapToGlobal(QPoint(0, 0));
                    spots.push_back({id, RECT{tl.x(), tl.y(), tl.x() + b->width(), tl.y() + b->height()}});
                }
                listener(caption, spots);
            });
        }
        box.exec();
        auto it = ids.find(box.clickedButton());
        if (it != ids.end()) return it->second;
        // Closed without a button: Cancel where the box has one, else its only OK.
        for (int id : set)
            if (id == IDCANCEL) return id;
        return set.size() == 1 ? set.front() : def;
    }

    static inline Desktop* instance_ = nullptr;
    static inline zrm::PopupMenuPolicy none_{};
    zrm::PopupMenuPolicy headless_popup_;
    DWORD gui_thread_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<HWND, std::unique_ptr<ModelWindow>> windows_;
    std::mutex mu_;
    std::set<HWND> noted_;
    bool serving_ = false;
    bool syncing_ = false;
};

}  // namespace

void set_box_listener(BoxListener listener) {
    std::lock_guard<std::mutex> lk(g_box_mu);
    g_box_listener = std::move(listener);
}

}  // namespace zrm::qtdesktop

namespace {
// Qt ends the program when its X display cannot be opened: try it first.
bool x_display_answers() {
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;  // another platform: its own affair
    if (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) return true;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) zrm::Presentation* zrqtdesktop_start() {
    static zrm::qtdesktop::Desktop* desktop = nullptr;
    if (!desktop) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            return nullptr;
        if (!x_display_answers()) {
            std::fprintf(stderr, "zrm: the X display \"%s\" does not answer\n", qgetenv("DISPLAY").constData());
            return nullptr;
        }
        desktop = new zrm::qtdesktop::Desktop();
    }
    return desktop;
}
