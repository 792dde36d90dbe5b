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

#include "common.h"
#include "menus.h"
#include "window.h"

namespace zrm::qtdesktop {
namespace {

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
    void menu_key(HWND top, int ch) override {
        auto open = [this, top, ch] {
            auto it = windows_.find(top);
            if (it != windows_.end() && it->second->isVisible() && enabled_chain(top)) it->second->menu_key(ch);
        };
        if (GetCurrentThreadId() == gui_thread_) open();
        else QMetaObject::invokeMethod(QCoreApplication::instance(), open, Qt::QueuedConnection);
    }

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
