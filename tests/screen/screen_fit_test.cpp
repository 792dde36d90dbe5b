// The suite's windows on a real (virtual) X screen, at 1024 x 768 and at
// 1920 x 1080: the main menu, maximised as it starts, fills the screen's
// work area; the alarm history and the picture viewer's overview, with
// every control on them, lie inside it. The programs run as the suite
// script starts them, on the screen; their windows are measured through
// the window model (as any program of the session may ask) and on the X
// screen itself.
#include <signal.h>

#include <strings.h>

#include <algorithm>
#include <sstream>

#include "FrontdeskTest.h"
#include "xvfb.h"

namespace {

using fdtest::WaitFor;

struct Size {
    int width, height;
};

std::string Title(HWND w) {
    char t[160] = {};
    GetWindowText(w, t, sizeof t);
    return t;
}

// The first top-level window of the session whose title begins so.
HWND TopWindow(const std::string& title) {
    struct Look {
        const std::string* title;
        HWND found;
    } look{&title, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* l = reinterpret_cast<Look*>(lp);
            if (!IsWindowVisible(w) || Title(w).rfind(*l->title, 0) != 0) return TRUE;
            l->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
}

std::string Show(const RECT& r) {
    std::ostringstream o;
    o << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return o.str();
}
bool Inside(const RECT& r, const RECT& in) {
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
}

class ScreenFit : public zrtest::SchemaTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        fdtest::RegisterStructServer();
        prog_ = session().program_dir();
        ASSERT_EQ(fdtest::WriteSuiteIni(prog_, session().root() + "/data"), 0);
        WritePrivateProfileString("Install", "DefaultDir", "", (prog_ + "/TESK.INI").c_str());
        for (const char* p : {"Frontdesk", "Alview32", "Vuvud"})
            std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/" + p, prog_ + "/" + p);
        ASSERT_EQ(ZRServerInitC(), 0);
        for (const char* t : {"ZRTAPPL", "ZRTBRUG", "ALARLIST", "MIMICOBJ"})
            ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        const Size s = GetParam();
        ASSERT_TRUE(screen_.start(std::to_string(s.width) + "x" + std::to_string(s.height) + "x24"))
            << "Xvfb did not start";
        work_ = RECT{0, 0, s.width, s.height};  // no panel on the virtual screen: the work area is all of it
    }
    void TearDown() override {
        for (pid_t p : children_) kill(p, SIGTERM);
        for (pid_t p : children_)
            if (fdtest::WaitChild(p, 20000) < 0) {
                kill(p, SIGKILL);
                fdtest::WaitChild(p, 5000);
            }
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // A program of the build on the screen, from the program folder.
    void Start(const std::string& name, const std::vector<std::string>& args) {
        const pid_t p = fdtest::Spawn(prog_ + "/" + name, args,
                                      {{"DISPLAY", screen_.display()},
                                       {"QT_QPA_PLATFORM", "xcb"},
                                       {"ZRM_PRESENTATION", "desktop"}});
        ASSERT_GT(p, 0);
        children_.push_back(p);
    }
    // The window as the X screen shows it: position and size of the visible window with the title.
    bool OnScreen(const std::string& title, RECT* r) {
        const std::string out = zrtest::run("DISPLAY=" + screen_.display() + " xdotool search --onlyvisible --name '^" +
                                            title + "' getwindowgeometry --shell 2>/dev/null");
        std::istringstream in(out);
        long x = 0, y = 0, w = 0, h = 0;
        bool got = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("X=", 0) == 0) x = std::stol(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stol(line.substr(2));
            if (line.rfind("WIDTH=", 0) == 0) w = std::stol(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) {
                h = std::stol(line.substr(7));
                got = true;
            }
        }
        if (got) *r = RECT{x, y, x + w, y + h};
        return got;
    }
    // Every visible control of a window lies in its client area, and on the screen in the work area.
    void ControlsInside(HWND w, const std::string& what) {
        RECT client{};
        ASSERT_TRUE(GetClientRect(w, &client)) << what;
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!IsWindowVisible(c)) continue;
            RECT r{};
            ASSERT_TRUE(GetWindowRect(c, &r));
            char cls[64] = {};
            GetClassName(c, cls, sizeof cls);
            // A drop-down combo box is its selection field; its list drops below it.
            if (strcasecmp(cls, "COMBOBOX") == 0 && (GetWindowLong(c, GWL_STYLE) & 3) != CBS_SIMPLE)
                r.bottom = r.top + std::min<LONG>(r.bottom - r.top,
                                                  static_cast<LONG>(SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6);
            const RECT in{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
            EXPECT_TRUE(Inside(in, client)) << what << ": control " << GetDlgCtrlID(c) << " \"" << Title(c) << "\" at "
                                            << Show(in) << " outside the client area " << Show(client);
            EXPECT_TRUE(Inside(r, work_)) << what << ": control " << GetDlgCtrlID(c) << " at " << Show(r)
                                          << " outside the work area " << Show(work_);
        }
    }

    zrtest::Xvfb screen_;
    std::string prog_;
    RECT work_{};
    std::vector<pid_t> children_;
};

TEST_P(ScreenFit, TheMainMenuFillsTheWorkAreaAndTheAlarmHistoryAndPictureOverviewLieInIt) {
    const Size s = GetParam();
    // The main menu as the suite script starts it: maximised.
    Start("Frontdesk", {"ZRM"});
    if (HasFatalFailure()) return;
    HWND menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = FindWindow("FRONTDESK", nullptr)) != nullptr && IsZoomed(menu); }, 60000))
        << "no maximised main menu";
    RECT r{}, client{};
    ASSERT_TRUE(GetWindowRect(menu, &r));
    ASSERT_TRUE(GetClientRect(menu, &client));
    // Its caption, menu bar and client area fill the work area; the sizing
    // border lies beyond its edges.
    const LONG border = r.right - r.left - client.right;
    EXPECT_GE(border, 0);
    EXPECT_EQ(r.left, work_.left - border / 2) << Show(r);
    EXPECT_EQ(r.right, work_.right + border / 2) << Show(r);
    EXPECT_EQ(r.top, work_.top - border / 2) << Show(r);
    EXPECT_EQ(r.bottom, work_.bottom + border / 2) << Show(r);
    // On the screen: the client area with its menu bar from edge to edge and down to the bottom.
    RECT shown{};
    ASSERT_TRUE(WaitFor([&] { return OnScreen("ZRM Menu", &shown) && shown.right - shown.left == s.width; }, 20000))
        << "the main menu is " << Show(shown) << " on a " << s.width << "x" << s.height << " screen";
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.bottom, s.height) << Show(shown);
    EXPECT_LE(shown.top, 2 * GetSystemMetrics(SM_CYCAPTION)) << Show(shown);

    // The alarm history.
    Start("Alview32", {"0"});
    if (HasFatalFailure()) return;
    HWND history = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (history = TopWindow("ZRM Alarm History")) != nullptr; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return OnScreen("ZRM Alarm History", &shown); }, 20000));
    ASSERT_TRUE(GetWindowRect(history, &r));
    EXPECT_TRUE(Inside(r, work_)) << "the alarm history at " << Show(r);
    EXPECT_TRUE(Inside(shown, work_)) << "the alarm history on the screen at " << Show(shown);
    ControlsInside(history, "the alarm history");

    // The picture viewer's overview, a child of its maximised frame.
    Start("Vuvud", {"1"});
    if (HasFatalFailure()) return;
    HWND frame = nullptr, overview = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindWindow("VUVUD", nullptr)) != nullptr; }, 60000));
    ASSERT_TRUE(WaitFor(
        [&] {
            for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c) && GetDlgItem(c, 90) && GetDlgItem(c, IDCANCEL)) overview = c;
            return overview != nullptr;
        },
        60000))
        << "no picture overview";
    ASSERT_TRUE(GetWindowRect(overview, &r));
    EXPECT_TRUE(Inside(r, work_)) << "the picture overview at " << Show(r);
    ControlsInside(overview, "the picture overview");
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, ScreenFit, ::testing::Values(Size{1024, 768}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
