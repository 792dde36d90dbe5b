// A private X server (Xvfb) for tests that act on a real screen, and xdotool
// against it, with real input events.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

// A private X server on a display number it picks itself.
class Xvfb {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string num;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
        close(fds[0]);
        if (num.empty()) return false;
        display_ = ":" + num;
        return true;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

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
};

}  // namespace zrtest
