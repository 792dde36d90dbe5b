// A private X server (Xvfb) for tests that act on a real screen, and xdotool
// against it, with real input events.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"
#include "zrtest/session_fixture.h"

namespace zrtest {

// Runs a shell command; its standard output.
inline std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// The windows of a display's root, bottom first, that are mapped (without a
// window manager the programs' top-level windows): X id and screen rectangle.
struct StackedWindow {
    uint32_t id = 0;
    RECT at{};
};
inline std::vector<StackedWindow> stacked_windows(const std::string& display) {
    std::vector<StackedWindow> out;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return out;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
            if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE)
                out.push_back({kids[i], RECT{g->x, g->y, g->x + g->width, g->y + g->height}});
            free(a);
            free(g);
        }
        free(tree);
    }
    xcb_disconnect(c);
    return out;
}
// The screen rectangle of the window on top at a screen point; empty when none.
inline RECT top_window_at(const std::string& display, POINT p) {
    const std::vector<StackedWindow> all = stacked_windows(display);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (p.x >= it->at.left && p.x < it->at.right && p.y >= it->at.top && p.y < it->at.bottom) return it->at;
    return RECT{};
}
// The pixels of a rectangle of a display's screen as it shows them (0xRRGGBB,
// row by row; a 24-bit screen); empty when they cannot be read.
inline std::vector<uint32_t> screen_pixels(const std::string& display, const RECT& r) {
    std::vector<uint32_t> out;
    if (r.right <= r.left || r.bottom <= r.top) return out;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (c && !xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                          static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top), ~0u),
            nullptr);
        if (img) {
            const size_t n = static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top);
            if (static_cast<size_t>(xcb_get_image_data_length(img)) >= n * 4) {
                const uint8_t* d = xcb_get_image_data(img);
                for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint32_t>(d[4 * i + 2]) << 16 | d[4 * i + 1] << 8 | d[4 * i]);
            }
            free(img);
        }
    }
    if (c) xcb_disconnect(c);
    return out;
}
// The share of pixels of one colour (0 for none read).
inline double share_of(const std::vector<uint32_t>& pixels, uint32_t colour) {
    if (pixels.empty()) return 0;
    size_t n = 0;
    for (uint32_t p : pixels) n += p == colour;
    return static_cast<double>(n) / static_cast<double>(pixels.size());
}
inline bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// A window's client area on the screen (a window of any process).
inline RECT client_on_screen(HWND h) {
    RECT c{};
    GetClientRect(h, &c);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    return RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
}

// A private X server. Its display number is taken under a lock the test
// processes share, so servers starting side by side never contend for one;
// the server is asked to answer before a test uses it, and runs with
// -noreset: otherwise it resets when that first client leaves, and a
// program connecting meanwhile finds no display.
class Xvfb {
public:
    // `screen` is the server's screen, width x height x depth.
    bool start(const std::string& screen = "1280x1024x24") {
        screen_ = screen;
        for (int n = 20; n < 120; ++n) {
            std::string lock = "/tmp/zrm-xvfb-" + std::to_string(n) + ".lock";
            int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                close(fd);
                continue;
            }
            lock_fd_ = fd;
            display_ = ":" + std::to_string(n);
            if (launch() && ready()) return true;
            stop();
        }
        return false;
    }
    ~Xvfb() { stop(); }
    const std::string& display() const { return display_; }

private:
    bool answers() const {
        int rc = -1;
        run("DISPLAY=" + display_ + " xdotool getdisplaygeometry >/dev/null 2>&1", &rc);
        return rc == 0;
    }
    // Up to ten seconds for the server to answer; false when it ended (the number is in use).
    bool ready() {
        for (int i = 0; i < 200; ++i) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (answers()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        if (lock_fd_ >= 0) close(lock_fd_);
        lock_fd_ = -1;
    }
    bool launch() {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("Xvfb", "Xvfb", display_.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", screen_.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid_ > 0;
    }

    pid_t pid_ = -1;
    int lock_fd_ = -1;
    std::string display_;
    std::string screen_;
};

// A private X server that this process's windows are shown on from now on
// (the desktop presentation on it); null when it does not start.
inline Xvfb* StartScreen(const std::string& screen = "1280x1024x24") {
    Xvfb* x = new Xvfb;
    if (!x->start(screen)) {
        delete x;
        return nullptr;
    }
    setenv("DISPLAY", x->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ZRM_PRESENTATION", "desktop", 1);
    return x;
}

// An overlapped top-level window (hidden) of a class registered on its first use.
inline HWND test_window(const char* cls, WNDPROC proc, const char* title, RECT at, HMENU menu = nullptr) {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, cls, &wc)) {
        wc.lpfnWndProc = proc;
        wc.lpszClassName = cls;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        EXPECT_NE(RegisterClass(&wc), 0) << cls;
    }
    HWND w = CreateWindowEx(0, cls, title, WS_OVERLAPPEDWINDOW, at.left, at.top, at.right - at.left,
                            at.bottom - at.top, nullptr, menu, nullptr, nullptr);
    EXPECT_NE(w, nullptr) << title;
    return w;
}

// The calling thread's message loop, until WM_QUIT (or ten seconds pass).
inline void message_loop() {
    MSG m;
    UINT_PTR bound = SetTimer(nullptr, 0, 10000, nullptr);
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        DispatchMessage(&m);
    }
    KillTimer(nullptr, bound);
}

// Runs the calling thread's message loop until `done` holds, looked at every
// 20 ms, for `ms` at the most; with a dialog, messages go through its keyboard
// handling first. `tick` runs at each look. Whether `done` held.
inline bool loop_until(HWND dlg, const std::function<bool()>& done, UINT ms = 10000,
                       const std::function<void()>& tick = {}) {
    MSG m;
    UINT_PTR bound = SetTimer(nullptr, 0, ms, nullptr), beat = SetTimer(nullptr, 0, 20, nullptr);
    bool ok = false;
    while (!(ok = done()) && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        if (m.message == WM_TIMER && m.wParam == beat) {
            if (tick) tick();
            continue;
        }
        if (!dlg) {
            DispatchMessage(&m);
        } else if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    KillTimer(nullptr, bound);
    KillTimer(nullptr, beat);
    return ok;
}

inline Xvfb* g_x = nullptr;
inline zrtest::ScopedSession* g_session = nullptr;

// A suite of tests on one private screen, in one session folder.
class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_x = new Xvfb;
        ASSERT_TRUE(g_x->start()) << "Xvfb did not start";
        setenv("DISPLAY", g_x->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZRM_PRESENTATION", "desktop", 1);
        g_session = new zrtest::ScopedSession;
    }
    static void TearDownTestSuite() {
        delete g_session;
        delete g_x;
    }
    // A test whose user never acts (input lost on the screen) would wait in
    // its dialog for ever: after a minute the run ends as a failure.
    void SetUp() override {
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lk(watch_mu_);
            if (!watch_cv_.wait_for(lk, std::chrono::seconds(60), [this] { return finished_; })) {
                const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
                std::fprintf(stderr, "%s.%s: no end after a minute\n", info ? info->test_suite_name() : "?",
                             info ? info->name() : "?");
                std::_Exit(1);
            }
        });
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lk(watch_mu_);
            finished_ = true;
        }
        watch_cv_.notify_all();
        watchdog_.join();
    }
    // xdotool against the private display.
    static std::string xdo(const std::string& args) {
        int rc = 0;
        std::string out = run("DISPLAY=" + g_x->display() + " xdotool " + args + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << "xdotool " << args << ": " << out;
        return out;
    }
    // Waits until a window of that title is on the screen, then runs the
    // rest of the command on it. xdotool fails while other windows of the
    // display are going away, so it is asked again.
    static bool on_screen(const std::string& title, const std::string& then = "") {
        for (int i = 0; i < 100; ++i) {
            int rc = 0;
            run("DISPLAY=" + g_x->display() + " xdotool search --onlyvisible --name \"" + title +
                                  "\" " + then + " 2>&1", &rc);
            if (rc == 0) return true;  // 1 while nothing matches
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ADD_FAILURE() << "no window \"" << title << "\" on the screen";
        return false;
    }
    static POINT centre(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void click_at(POINT p) {
        xdo("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    }

private:
    std::thread watchdog_;
    std::mutex watch_mu_;
    std::condition_variable watch_cv_;
    bool finished_ = false;
};

}  // namespace zrtest
