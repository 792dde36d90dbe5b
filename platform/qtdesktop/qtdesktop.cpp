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
#include <QCursor>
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
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <atomic>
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

#include "common.h"
#include "controls.h"
#include "fit.h"
#include "menus.h"
#include "style.h"
#include "tray.h"
#include "window.h"

namespace zrm::qtdesktop {
namespace {

BoxListener g_box_listener;
std::mutex g_box_mu;

// Every mouse event of the screen, whichever widget it goes to, tells the
// model where the pointer is before the widget's handling posts or sends
// anything: the messages that follow carry that position.
class PointerWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                if (watched->isWidgetType()) {
                    const QPoint at = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
                    zrm::pointer_seen(POINT{at.x(), at.y()});
                }
                break;
            default:
                break;
        }
        return false;
    }
};

class Desktop : public zrm::Presentation {
public:
    Desktop() : gui_thread_(GetCurrentThreadId()) {
        static int argc = 1;
        static char name[] = "zrm";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(make_model_style());  // the controls take the room the model gives them
        pointer_watch_ = std::make_unique<PointerWatch>();
        qApp->installEventFilter(pointer_watch_.get());
        notifier_ = std::make_unique<QSocketNotifier>(zrm::thread_queue_fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { queue_readable(); });
        instance_ = this;
        follow_screen();
        zrm::set_thread_queue_wait(&Desktop::wait_hook);
        zrm::set_message_box_presenter({&Desktop::box_hook, nullptr});
        zrm::set_popup_menu_handler({&Desktop::popup_hook, nullptr});
    }

    // ---- the model's changes ----
    void window_shown(HWND h) override { note(h); }
    void window_hidden(HWND h) override { note(h); }
    void window_moved(HWND h) override { note(h); }
    void window_text_changed(HWND h) override { note(h); }
    void window_destroyed(HWND h) override { note(h); }
    void window_raised(HWND h) override {
        {
            std::lock_guard<std::mutex> lk(mu_);
            std::erase(raise_, h);
            raise_.push_back(h);
        }
        restack_ = true;
        note(h);
        if (GetCurrentThreadId() != gui_thread_) wake_gui();
        // A window of another program brought to the front (this program's active window
        // left): it has the keyboard at once, as this program may end before it looks again.
        else if (DWORD pid = 0; IsWindow(h) && GetWindowThreadProcessId(h, &pid) && pid != static_cast<DWORD>(getpid()))
            give_keyboard(h);
    }
    void windows_restacked() override {
        restack_ = true;
        if (GetCurrentThreadId() != gui_thread_) wake_gui();
    }
    // The GUI thread paints its windows each time it runs out of messages;
    // other threads' windows are looked at when they change.
    void window_invalidated(HWND h) override {
        if (GetCurrentThreadId() != gui_thread_) note(h);
    }
    void menu_key(HWND top, int ch) override {
        auto open = [this, top, ch] {
            auto it = windows_.find(top);
            if (it != windows_.end() && it->second->isVisible() && enabled_chain(top)) it->second->menu_key(ch);
        };
        if (GetCurrentThreadId() == gui_thread_) open();
        else QMetaObject::invokeMethod(qApp, open, Qt::QueuedConnection);
    }

    // ---- the tray ----
    void tray_icon_changed(HWND owner, UINT id) override {
        if (GetCurrentThreadId() == gui_thread_) tray_.changed(owner, id);
        else QMetaObject::invokeMethod(qApp, [this, owner, id] { tray_.changed(owner, id); }, Qt::QueuedConnection);
    }
    void tray_icon_removed(HWND owner, UINT id) override {
        if (GetCurrentThreadId() == gui_thread_) tray_.removed(owner, id);
        else QMetaObject::invokeMethod(qApp, [this, owner, id] { tray_.removed(owner, id); }, Qt::QueuedConnection);
    }
    bool tray_icon_on_screen(HWND owner, UINT id, RECT* where) override {
        if (GetCurrentThreadId() == gui_thread_) return tray_.on_screen(owner, id, where);
        return on_gui_thread([this, owner, id, where] { return tray_.on_screen(owner, id, where); });
    }

    // ---- the screen ----
    bool screen_geometry(RECT* screen, RECT* work) override {
        std::lock_guard<std::mutex> lk(screen_mu_);
        if (!have_screen_) return false;
        if (screen) *screen = screen_;
        if (work) *work = work_;
        return true;
    }

    bool cursor_position(POINT* at) override {
        if (GetCurrentThreadId() != gui_thread_ || !at) return false;
        const QPoint p = QCursor::pos();
        *at = POINT{p.x(), p.y()};
        return true;
    }

    bool set_cursor_position(POINT at) override {
        auto move = [at] { QCursor::setPos(at.x, at.y); };
        if (GetCurrentThreadId() == gui_thread_) move();
        else QMetaObject::invokeMethod(qApp, move, Qt::QueuedConnection);
        return true;
    }

    // A flashed window is urgent (the ICCCM hint a window manager shows as a
    // call for attention) while its caption is inverted.
    void window_flashed(HWND h, bool inverted) override {
        auto flash = [this, h, inverted] {
            HWND top = GetAncestor(h, GA_ROOT);
            auto it = windows_.find(top ? top : h);
            if (it != windows_.end()) set_urgency(*it->second, inverted);
        };
        if (GetCurrentThreadId() == gui_thread_) flash();
        else QMetaObject::invokeMethod(qApp, flash, Qt::QueuedConnection);
    }

    bool screenshot(HWND window, const std::string& path, bool menu_bar) override {
        if (GetCurrentThreadId() != gui_thread_ || !IsWindow(window)) return false;
        // A child window: its client area, cut from its top-level window as the screen shows it.
        HWND h = window;
        QRect part;
        if (GetWindowLong(window, GWL_STYLE) & WS_CHILD) {
            h = GetAncestor(window, GA_ROOT);
            RECT c{};
            GetClientRect(window, &c);
            POINT o{0, 0};
            ClientToScreen(window, &o);
            ScreenToClient(h, &o);
            part = QRect(o.x, o.y, c.right, c.bottom);
        }
        sync();
        // A window of another thread is on the screen once that thread has shown it.
        QElapsedTimer waited;
        waited.start();
        auto it = windows_.find(h);
        while ((it == windows_.end() || !it->second->isVisible()) && waited.elapsed() < 3000 && IsWindow(h)) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            sync();
            it = windows_.find(h);
        }
        if (it == windows_.end() || !it->second->isVisible()) return false;
        ModelWindow* w = it->second.get();
        // A window just shown is on the screen once the display exposes it.
        while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        w->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (part.isNull()) part = QRect(0, 0, w->width(), w->height() - w->top());
        if (menu_bar && !(GetWindowLong(window, GWL_STYLE) & WS_CHILD)) {
            part.setHeight(part.height() + w->top());
        } else {
            part.translate(0, w->top());
        }
        QPixmap shot;
        if (QGuiApplication::platformName() != "offscreen") {
            QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            QPoint at = w->mapToGlobal(part.topLeft());
            if (screen) shot = screen->grabWindow(0, at.x(), at.y(), part.width(), part.height());
        }
        if (shot.isNull()) shot = w->grab(part);
        return shot.save(QString::fromStdString(path), "PNG");
    }

    QWidget* native(HWND control) {
        auto it = windows_.find(GetAncestor(control, GA_ROOT));
        return it == windows_.end() ? nullptr : it->second->natives().widget(control);
    }

    // Brings the Qt windows in step with the model: one for each visible
    // top-level window of this process, at its client area, showing its
    // painting. The GUI thread's own windows are looked at each time; those of
    // other threads as their threads hand in what they show.
    void sync() {
        if (syncing_) return;
        syncing_ = true;
        std::set<HWND> noted;
        std::vector<HWND> raise;
        std::map<HWND, Scene> handed;
        {
            std::lock_guard<std::mutex> lk(mu_);
            noted.swap(noted_);
            handed.swap(handed_);
            raise.swap(raise_);
        }
        struct Leaving {
            HWND window;
            bool destroyed;  // gone from the model, not only hidden
        };
        std::vector<Leaving> leaving;  // windows that leave the screen, once the keyboard has moved
        ModelWindow* active = nullptr;  // the window the model has active, among those shown
        std::set<HWND> todo = noted;
        for (auto& [h, w] : windows_) todo.insert(h);
        for (auto& [h, sc] : handed) todo.insert(h);
        for (HWND h : todo) {
            DWORD pid = 0;
            DWORD owner = IsWindow(h) ? GetWindowThreadProcessId(h, &pid) : 0;
            Scene sc;
            bool have = false;
            if (owner && pid == static_cast<DWORD>(getpid())) {
                if (owner == gui_thread_) {
                    sc = gather(h);
                    have = true;
                } else if (auto it = handed.find(h); it != handed.end()) {
                    sc = std::move(it->second);
                    have = true;
                } else if (!watched_.count(owner) || noted.count(h)) {
                    // A thread showing its first window (from now on it hands in
                    // what its windows show whenever it runs out of messages), or
                    // a window changed from another thread: asked at once.
                    have = zrm::run_on_window_thread(h, [&] {
                        watch_this_thread();
                        t_windows->insert(h);
                        sc = gather(h);
                    });
                    if (have) watched_.insert(owner);
                } else {
                    continue;  // nothing new from its thread
                }
            }
            auto it = windows_.find(h);
            // A minimised window lies off the screen in the model; without a window manager,
            // which would show it as it shows minimised windows, it is not on the screen.
            if (!have || !sc.present || (sc.iconic && !window_manager())) {
                if (it != windows_.end() && it->second->isVisible()) leaving.push_back({h, !have || !IsWindow(h)});
                else if (it != windows_.end() && (!have || !IsWindow(h))) leaving.push_back({h, true});
                continue;
            }
            if (it == windows_.end()) it = windows_.emplace(h, std::make_unique<ModelWindow>(h)).first;
            place(*it->second, sc);
            if (sc.active && sc.enabled) active = it->second.get();
        }
        const auto is_leaving = [&leaving](HWND h) {
            return std::any_of(leaving.begin(), leaving.end(), [h](const Leaving& l) { return l.window == h; });
        };
        // Brought to the front in the order the programs did it; the last one is active.
        ModelWindow* front = nullptr;
        HWND foreign = nullptr;  // a window of another program brought to the front from here
        for (HWND h : raise) {
            auto it = windows_.find(h);
            if (it == windows_.end()) {
                DWORD pid = 0;
                if (IsWindow(h) && GetWindowThreadProcessId(h, &pid) && pid != static_cast<DWORD>(getpid())) foreign = h;
                continue;
            }
            foreign = nullptr;
            if (is_leaving(h) || !it->second->isVisible() || it->second->isMinimized()) continue;
            it->second->raise();
            front = it->second.get();
        }
        if (front && !foreign) ask_activation(front, front->hwnd());
        // A window that goes while it has the keyboard hands it to the window the model
        // made active before it leaves the screen: keys typed meanwhile are not lost
        // to a screen with no window focused.
        else if (!foreign && active && active->isVisible() && !active->isMinimized())
            for (const Leaving& l : leaving)
                if (auto it = windows_.find(l.window); it != windows_.end() && holds_x_focus(it->second.get())) {
                    ask_activation(active, active->hwnd());
                    break;
                }
        for (const Leaving& l : leaving) {
            auto it = windows_.find(l.window);
            if (it == windows_.end()) continue;
            it->second->hide();
            if (l.destroyed) {
                // Kept a moment, hidden: keys the screen gave it before the keyboard moved
                // are still read from the display, and they go on to the focus of now.
                ModelWindow* w = it->second.release();
                w->retire();
                QTimer::singleShot(1000, w, &QObject::deleteLater);
                windows_.erase(it);
                tagged_.erase(l.window);
                forget_text_fit(l.window);
            }
        }
        if (restack_.exchange(false) || shown_) restack(foreign);
        shown_ = false;
        syncing_ = false;
    }

private:
    // The model's stacking on the screen, where no window manager keeps one:
    // this program's windows are put in the order the window model has for
    // the session's top-level windows, each right under the nearest window
    // above it that the screen shows (of any program), or on top. Each window
    // carries its handle as a property, so every program finds the others'.
    // `foreign`: a window of another program brought to the front from here,
    // which gets the keyboard.
    void restack(HWND foreign) {
        xcb_connection_t* c = x_connection();
        if (!c) return;
        std::vector<HWND> model;  // topmost first
        EnumWindows([](HWND h, LPARAM lp) -> BOOL {
            if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&model));
        const std::map<HWND, xcb_window_t> shown = shown_windows(c);
        xcb_window_t above = XCB_NONE;
        for (HWND h : model) {
            auto s = shown.find(h);
            if (s == shown.end()) continue;
            if (windows_.count(h)) {
                if (above == XCB_NONE) {
                    const uint32_t v[] = {XCB_STACK_MODE_ABOVE};
                    xcb_configure_window(c, s->second, XCB_CONFIG_WINDOW_STACK_MODE, v);
                } else {
                    const uint32_t v[] = {above, XCB_STACK_MODE_BELOW};
                    xcb_configure_window(c, s->second, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, v);
                }
            }
            above = s->second;
        }
        if (foreign)
            if (auto s = shown.find(foreign); s != shown.end())
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->second, XCB_CURRENT_TIME);
        xcb_flush(c);
        // What is no window of the model (a message box, an open menu) stays above them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !dynamic_cast<ModelWindow*>(w) && w->isWindow()) w->raise();
    }

    // Whether a window manager runs on the screen (one that says so, as EWMH
    // asks), looked at once.
    static bool window_manager() {
        static const bool there = [] {
            xcb_connection_t* c = x_connection();
            if (!c) return true;  // another platform: its own affair
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            static const char name[] = "_NET_SUPPORTING_WM_CHECK";
            xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
            bool found = false;
            if (a && a->atom != XCB_NONE) {
                xcb_get_property_reply_t* r =
                    xcb_get_property_reply(c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                found = r && xcb_get_property_value_length(r) == 4;
                free(r);
            }
            free(a);
            return found;
        }();
        return there;
    }
    // The screen's keyboard to a window of another program.
    static void give_keyboard(HWND foreign) {
        xcb_connection_t* c = x_connection();
        if (!c) return;
        const std::map<HWND, xcb_window_t> shown = shown_windows(c);
        if (auto s = shown.find(foreign); s != shown.end()) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->second, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }
    static xcb_atom_t handle_atom(xcb_connection_t* c) {
        static xcb_atom_t atom = XCB_NONE;
        if (atom == XCB_NONE) {
            static const char name[] = "_ZRM_WINDOW_HANDLE";
            if (auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)) {
                atom = r->atom;
                free(r);
            }
        }
        return atom;
    }
    // The urgency flag of a window's WM_HINTS, the other hints kept.
    static void set_urgency(ModelWindow& w, bool urgent) {
        xcb_connection_t* c = x_connection();
        if (!c || !w.windowHandle()) return;
        const auto id = static_cast<xcb_window_t>(w.winId());
        constexpr uint32_t kUrgency = 1u << 8;
        uint32_t hints[9] = {};
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
        if (r) {
            const int n = std::min(xcb_get_property_value_length(r) / 4, 9);
            if (r->format == 32 && n > 0) std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(r)), n, hints);
            free(r);
        }
        hints[0] = urgent ? (hints[0] | kUrgency) : (hints[0] & ~kUrgency);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_flush(c);
    }
    // The model's handle on a window of the screen.
    void tag(ModelWindow& w) {
        xcb_connection_t* c = x_connection();
        if (!c) return;
        const WId id = w.winId();
        auto it = tagged_.find(w.hwnd());
        if (it != tagged_.end() && it->second == id) return;
        const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.hwnd()));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), handle_atom(c), XCB_ATOM_CARDINAL, 32, 1, &h);
        tagged_[w.hwnd()] = id;
    }
    // The screen's top-level windows (the root's children) by the model handle they carry.
    static std::map<HWND, xcb_window_t> shown_windows(xcb_connection_t* c) {
        std::map<HWND, xcb_window_t> out;
        const xcb_atom_t atom = handle_atom(c);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree || atom == XCB_NONE) {
            free(tree);
            return out;
        }
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        const int n = xcb_query_tree_children_length(tree);
        std::vector<xcb_get_property_cookie_t> asked;
        for (int i = 0; i < n; ++i) asked.push_back(xcb_get_property(c, 0, kids[i], atom, XCB_ATOM_CARDINAL, 0, 1));
        for (int i = 0; i < n; ++i) {
            xcb_get_property_reply_t* r = xcb_get_property_reply(c, asked[static_cast<size_t>(i)], nullptr);
            if (r && r->format == 32 && xcb_get_property_value_length(r) == 4) {
                uint32_t h = *static_cast<const uint32_t*>(xcb_get_property_value(r));
                out[reinterpret_cast<HWND>(static_cast<uintptr_t>(h))] = kids[i];
            }
            free(r);
        }
        free(tree);
        return out;
    }

    // The primary screen's geometry and available geometry, kept for the
    // window model's threads, and kept up to date as the screen changes.
    void follow_screen() {
        auto take = [this] {
            QScreen* s = QGuiApplication::primaryScreen();
            std::lock_guard<std::mutex> lk(screen_mu_);
            have_screen_ = s != nullptr;
            if (!s) return;
            auto rect = [](const QRect& q) { return RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}; };
            screen_ = rect(s->geometry());
            work_ = rect(s->availableGeometry());
        };
        take();
        auto watch = [this, take](QScreen* s) {
            if (!s) return;
            QObject::connect(s, &QScreen::geometryChanged, take);
            QObject::connect(s, &QScreen::availableGeometryChanged, take);
        };
        for (QScreen* s : QGuiApplication::screens()) watch(s);
        QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, take);
        QObject::connect(qApp, &QGuiApplication::screenAdded, watch);
    }

    // What a top-level window shows, taken on the thread that owns it.
    struct Scene {
        bool present = false;  // visible
        bool iconic = false;
        bool resizable = false;  // a sizing border: the user may change its size
        HWND owner = nullptr;
        std::string title;
        RECT client{};
        POINT origin{};
        bool topmost = false;
        bool enabled = true;
        HMENU menu = nullptr;
        bool active = false;   // the owner thread's active window
        HWND focus = nullptr;  // the owner thread's focus, when it lies in this window
        QImage picture;        // without the standard controls, which are widgets of their own
        std::vector<ControlState> controls;
    };

    // Set while a thread paints its windows for the screen: the invalidation
    // that painting causes is not a change to look at again.
    static inline thread_local bool t_gathering = false;
    static inline thread_local bool t_watched = false;
    static inline thread_local std::set<HWND>* t_windows = nullptr;  // this thread's windows on the screen

    static Scene gather(HWND h) {
        Scene sc;
        t_gathering = true;
        LONG style = IsWindow(h) ? GetWindowLong(h, GWL_STYLE) : 0;
        if (IsWindow(h) && !(style & WS_CHILD) && IsWindowVisible(h)) {
            sc.present = true;
            sc.iconic = IsIconic(h);
            sc.resizable = (style & WS_THICKFRAME) != 0;
            sc.owner = GetWindow(h, GW_OWNER);
            sc.title = window_text(h);
            GetClientRect(h, &sc.client);
            ClientToScreen(h, &sc.origin);
            // A window owned by a topmost one stays above it, so it is topmost too.
            for (HWND o = h; o && !sc.topmost; o = GetWindow(o, GW_OWNER))
                sc.topmost = (GetWindowLong(o, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            sc.enabled = IsWindowEnabled(h);
            sc.menu = GetMenu(h);
            sc.active = GetActiveWindow() == h;
            HWND f = GetFocus();
            if (f && (f == h || GetAncestor(f, GA_ROOT) == h)) sc.focus = f;
            sc.controls = gather_controls(h);
            int pw = 0, ph = 0;
            std::vector<uint32_t> px;
            if (zrm::gdi::render_window_pixels(h, pw, ph, px, shown_natively) && pw > 0 && ph > 0)
                sc.picture = QImage(reinterpret_cast<const uchar*>(px.data()), pw, ph, pw * 4, QImage::Format_ARGB32).copy();
        }
        t_gathering = false;
        return sc;
    }

    // Runs on a thread other than the GUI thread that shows windows.
    static void watch_this_thread() {
        if (t_watched) return;
        t_watched = true;
        static thread_local std::set<HWND> windows;
        t_windows = &windows;
        zrm::set_thread_queue_wait(&Desktop::other_thread_wait);
    }

    // The wait of a thread with windows on the screen: what they show now
    // goes to the GUI thread, then the thread sleeps as it would.
    static void other_thread_wait(int queue_fd, int timeout_ms) {
        Desktop* d = instance_;
        if (d && t_windows) {
            std::map<HWND, Scene> scenes;
            for (auto it = t_windows->begin(); it != t_windows->end();) {
                Scene sc = gather(*it);
                bool keep = sc.present;
                scenes.emplace(*it, std::move(sc));
                it = keep ? std::next(it) : t_windows->erase(it);
            }
            if (!scenes.empty()) {
                {
                    std::lock_guard<std::mutex> lk(d->mu_);
                    for (auto& [h, sc] : scenes) d->handed_[h] = std::move(sc);
                }
                d->wake_gui();
            }
        }
        pollfd p{queue_fd, POLLIN, 0};
        poll(&p, 1, timeout_ms);
    }

    void note(HWND h) {
        if (t_gathering) return;
        HWND root = h;
        if (IsWindow(h) && (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) root = GetAncestor(h, GA_ROOT);
        if (!root) return;
        DWORD me = GetCurrentThreadId();
        if (me != gui_thread_ && t_watched && IsWindow(root) && GetWindowThreadProcessId(root, nullptr) == me) {
            t_windows->insert(root);  // handed in when this thread next runs out of messages
            return;
        }
        {
            std::lock_guard<std::mutex> lk(mu_);
            noted_.insert(root);
        }
        if (me != gui_thread_) wake_gui();
    }

    // Has the GUI thread look again (at once while it waits, else when it next does).
    void wake_gui() {
        QMetaObject::invokeMethod(qApp, [this] { sync(); }, Qt::QueuedConnection);
    }

    void place(ModelWindow& w, const Scene& sc) {
        w.set_focus(sc.focus);
        w.setWindowTitle(to_screen(sc.title));
        if (sc.topmost != ((w.windowFlags() & Qt::WindowStaysOnTopHint) != 0))
            w.setWindowFlag(Qt::WindowStaysOnTopHint, sc.topmost);
        int width = std::max<LONG>(1, sc.client.right);
        w.set_menu(sc.menu, width);
        QRect want(sc.origin.x, sc.origin.y - w.top(), width, std::max<LONG>(1, sc.client.bottom) + w.top());
        w.set_resizable(sc.resizable);
        if (!sc.iconic && w.geometry() != want) {
            if (sc.resizable) {
                w.setMinimumSize(1, 1);
                w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                w.resize(want.size());
            } else {
                w.setFixedSize(want.size());
            }
            w.move(want.topLeft());
        }
        if (!sc.picture.isNull()) w.set_picture(sc.picture);
        w.natives().apply(sc.controls, w.top());
        report_text_fit(w.hwnd(), w.natives(), sc.controls);
        // An owned window (a dialog over its owner) stays above its owner.
        QWindow* above = nullptr;
        if (auto it = windows_.find(sc.owner); sc.owner && it != windows_.end()) {
            it->second->winId();
            above = it->second->windowHandle();
        }
        w.winId();
        if (w.windowHandle() && w.windowHandle()->transientParent() != above) w.windowHandle()->setTransientParent(above);
        if (sc.iconic) {
            if (!w.isMinimized()) w.showMinimized();
            return;
        }
        if (w.isMinimized()) w.showNormal();
        if (!w.isVisible()) {
            w.show();
            tag(w);
            w.raise();
            // The keyboard goes to the window the model made active (a window
            // shown again, say for a new topmost state, does not take it).
            if (sc.enabled && sc.active) ask_activation(&w, w.hwnd());
            shown_ = true;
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
    // Runs `fn` on the GUI thread and waits for it; meanwhile the calling
    // thread serves what is sent to it (the GUI thread asks its windows).
    template <class Fn>
    static auto on_gui_thread(Fn fn) -> decltype(fn()) {
        using R = decltype(fn());
        struct Call {
            std::atomic<bool> done{false};
            R result{};
            int fd = -1;
        };
        auto call = std::make_shared<Call>();
        call->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        QMetaObject::invokeMethod(qApp, [call, fn] {
            call->result = fn();
            call->done = true;
            uint64_t one = 1;
            if (write(call->fd, &one, sizeof one) < 0) {
            }
        }, Qt::QueuedConnection);
        int queue = zrm::thread_queue_fd();
        while (!call->done) {
            pollfd p[2] = {{queue, POLLIN, 0}, {call->fd, POLLIN, 0}};
            poll(p, 2, -1);
            zrm::serve_sent_messages();
        }
        uint64_t n;
        while (read(call->fd, &n, sizeof n) > 0) {
        }
        close(call->fd);
        return call->result;
    }

    // TrackPopupMenu: a Qt menu where the program asked for it.
    static UINT popup_hook(HMENU menu, HWND owner, UINT flags, void*) {
        Desktop* d = instance_;
        if (!d) return 0;
        POINT at = zrm::popup_menu_point();
        if (GetCurrentThreadId() != d->gui_thread_)
            return on_gui_thread([d, menu, owner, flags, at] { return d->track_popup(menu, owner, flags, at); });
        return d->track_popup(menu, owner, flags, at);
    }

    UINT track_popup(HMENU menu, HWND owner, UINT flags, POINT at) {
        sync();
        QMenu q;
        fill_menu(&q, menu, owner, !(flags & TPM_NONOTIFY));
        QAction* chosen = q.exec(QPoint(at.x, at.y));
        sync();
        return chosen && chosen->data().isValid() ? chosen->data().toUInt() : 0;
    }

    static int box_hook(const zrm::MessageBoxRequest& r) {
        Desktop* d = instance_;
        if (!d) return zrm::headless_message_box_presenter().show(r);
        if (GetCurrentThreadId() != d->gui_thread_) return on_gui_thread([d, r] { return d->show_box(r); });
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
        QPointer<QWidget> owner_shown = parent;
        box.exec();
        // The owner has the keyboard again, not whatever window the mouse is over.
        if (owner_shown && owner_shown->isVisible() && !owner_shown->isMinimized()) {
            owner_shown->raise();
            if (auto* m = dynamic_cast<ModelWindow*>(owner_shown.data())) ask_activation(m, m->hwnd());
            else owner_shown->activateWindow();
        }
        auto it = ids.find(box.clickedButton());
        if (it != ids.end()) return it->second;
        // Closed without a button: Cancel where the box has one, else its only OK.
        for (int id : set)
            if (id == IDCANCEL) return id;
        return set.size() == 1 ? set.front() : def;
    }

    static inline Desktop* instance_ = nullptr;

public:
    static Desktop* instance() { return instance_; }

private:
    DWORD gui_thread_;
    Tray tray_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<PointerWatch> pointer_watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<HWND, std::unique_ptr<ModelWindow>> windows_;
    std::mutex mu_;
    std::set<HWND> noted_;           // windows to look at again
    std::vector<HWND> raise_;        // windows programs brought to the front, the last one last
    std::map<HWND, Scene> handed_;   // what other threads' windows show now
    std::set<DWORD> watched_;        // threads that hand in their windows (GUI thread only)
    std::map<HWND, WId> tagged_;     // the screen windows that carry their model handle
    std::atomic<bool> restack_{false};  // the model's stacking changed
    bool shown_ = false;             // a window came on the screen (GUI thread only)
    bool serving_ = false;
    bool syncing_ = false;
    std::mutex screen_mu_;
    bool have_screen_ = false;
    RECT screen_{}, work_{};
};

}  // namespace

QWidget* native_widget(HWND control) {
    Desktop* d = Desktop::instance();
    return d ? d->native(control) : nullptr;
}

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
