// The main menu on a private X screen: started the way the suite script
// starts it, its main window appears with its menu; pictures of the main
// window with its menu, greyed before a sign-on and enabled by rights, of
// its logo and of the about and system information dialogs; the screen
// saver after the idle time (a clock of the test's), with the alarm symbol,
// ended by a key.
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "../../platform/qtdesktop/tests/screen_picture.h"
#include "../../platform/qtdesktop/tests/xvfb.h"
#include <zrplatform/presentation.h>

#include <zrplatform/dialog_driver.h>

#include "DialogManager.h"
#include "Frontdesk.h"
#include "FrontdeskTest.h"
#include "MainMenuFixture.h"
#include "ZRWindowServices.h"

namespace {

using fdtest::WaitFor;

zrtest::Xvfb* g_screen = nullptr;

class OnScreen : public zrtest::SchemaTest {
public:
    static void SetUpTestSuite() {
        SchemaTest::SetUpTestSuite();
        // The size of the screen the windows are laid out on.
        g_screen = zrtest::StartScreen("1920x1080x24");
        ASSERT_NE(g_screen, nullptr) << "Xvfb did not start";
    }
    static void TearDownTestSuite() {
        delete g_screen;
        g_screen = nullptr;
        SchemaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        SchemaTest::SetUp();
        fdtest::RegisterStructServer();
        ASSERT_EQ(fdtest::WriteSuiteIni(session().program_dir(), session().root() + "/data"), 0);
        ASSERT_EQ(ZRServerInitC(), 0);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
    }
    void TearDown() override {
        DbCloseAllC();
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    // The main window of mode 0 in this process, its working tables open.
    static HWND OpenMenu() {
        MSG left;  // the quit the last main window left behind
        while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Fd() = FrontdeskState{};
        Fd().mode = 0;
        Fd().modeWord = " ZRM";
        Fd().iniPath = TeskIniFile();
        if (!FrontdeskPrepareEnvironment()) return nullptr;
        FrontdeskRegisterClasses(nullptr);
        HWND main = FrontdeskCreateMainWindow(nullptr);
        if (!main || FrontdeskPrepareDatabase(main) != 0) return nullptr;
        DlgSetModuleProc(FrontdeskModuleDialogProc);
        EnableWindow(main, TRUE);
        SetWindowText(main, "ZRM Menu version 4.0.0.1");
        ShowWindow(main, SW_SHOWNORMAL);
        return main;
    }
    // The same, 900 x 600 and ready, on the screen (null when it is not).
    static HWND ShowMenu() {
        HWND main = OpenMenu();
        if (!main) return nullptr;
        MoveWindow(main, 0, 0, 900, 600, TRUE);
        SendMessage(main, FD_WINDOW_READY, 0, 0);
        // The screen's events are served by this thread's GetMessage.
        if (!zrtest::loop_until(nullptr, [] { return Fd().state == 2; })) return nullptr;
        if (!zrtest::loop_until(nullptr, [] { return Visible("ZRM Menu version"); }, 30000)) return nullptr;
        return main;
    }
    static void CloseMenu(HWND main) {
        DestroyWindow(main);
        FrontdeskCloseWorkingTables();
        TeskUninstallKeyMouseHooks();
        FrontdeskResetUsers();
        Fd() = FrontdeskState{};
    }
    // A picture of the window as the screen shows it, in the tests' picture folder.
    static void Picture(HWND window, const std::string& name, bool menuBar) {
        const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + name;
        std::filesystem::remove(path);
        zrtest::loop_until(nullptr, [] { return false; }, 500);  // the screen catches up
        EXPECT_TRUE(zrm::screenshot_png(window, path, menuBar)) << name;
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_GT(st.st_size, 1000) << path;
        const zrtest::ScreenPicture shot(path);
        EXPECT_TRUE(shot.read) << path;
        EXPECT_GT(shot.colours(), 2u) << path << ": a picture of one or two colours";
    }
    static bool on_screen(const std::string& title, const std::string& then) {
        for (int i = 0; i < 100; ++i) {
            int rc = 0;
            zrtest::run("DISPLAY=" + g_screen->display() + " xdotool search --onlyvisible --name \"" + title + "\" " +
                            then + " >/dev/null 2>&1",
                        &rc);
            if (rc == 0) return true;
            zrtest::loop_until(nullptr, [] { return false; }, 30);
        }
        return false;
    }
    // The menu started as scripts/suite.sh starts it: from the program folder,
    // in a session of its own, with the word ZRM. Its pid.
    pid_t StartMenu() {
        const std::string prog = session().program_dir();
        std::filesystem::create_symlink(std::string(ZRM_TEST_BIN_DIR) + "/Frontdesk", prog + "/Frontdesk");
        const pid_t menu = fork();
        if (menu == 0) {
            if (chdir(prog.c_str()) != 0) _exit(126);
            setsid();
            execl("./Frontdesk", "./Frontdesk", "ZRM", static_cast<char*>(nullptr));
            _exit(127);
        }
        return menu;
    }
    static bool Visible(const std::string& title) {
        int rc = 0;
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool search --onlyvisible --name \"" + title +
                        "\" >/dev/null 2>&1",
                    &rc);
        return rc == 0;
    }
};

TEST_F(OnScreen, TheSuiteScriptsStartShowsTheMainMenu) {
    const pid_t menu = StartMenu();
    ASSERT_GT(menu, 0);
    EXPECT_TRUE(WaitFor([] { return Visible("ZRM Menu version"); }, 60000)) << "no main menu on the screen";
    EXPECT_FALSE(db().rows("SELECT 1 FROM ZRTAPPL WHERE szApplNavn='FRONTDES' AND iApplType=1").empty());
    HWND main = FindWindow("FRONTDESK", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(fdtest::WaitChild(menu, 30000), 0);
}

// The windows the running menu owns: its splash and its sign-on dialog (null while not shown).
struct OwnedByMenu {
    HWND main = nullptr, splash = nullptr, signOn = nullptr;
};
BOOL CALLBACK FindOwned(HWND h, LPARAM lp) {
    auto* o = reinterpret_cast<OwnedByMenu*>(lp);
    if (GetWindow(h, GW_OWNER) != o->main || !IsWindowVisible(h)) return TRUE;
    char cls[32] = {};
    GetClassName(h, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0) return TRUE;
    if (GetDlgItem(h, 4) && GetDlgItem(h, 5)) o->signOn = h;  // the initials and the password
    else o->splash = h;
    return TRUE;
}

// Started as the suite starts it, the menu shows its splash and then its
// sign-on dialog: the dialog stands above the splash, and what the user types
// goes into its fields (the first key ends the splash), so a sign-on by the
// keyboard alone works while the splash is still up.
TEST_F(OnScreen, TheSignOnDialogStandsAboveTheSplashAndTakesTheKeys) {
    fdtest::AddUser("TST", "Test User", "abc12", {0});
    const pid_t menu = StartMenu();
    ASSERT_GT(menu, 0);
    OwnedByMenu o;
    EXPECT_TRUE(WaitFor([&] {
        o = OwnedByMenu{FindWindow("FRONTDESK", nullptr)};
        if (o.main) EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&o));
        return o.splash && o.signOn;
    }, 60000)) << "the splash and the sign-on dialog were not up together";
    if (o.splash && o.signOn) {
        RECT field{};
        GetWindowRect(GetDlgItem(o.signOn, 4), &field);
        const POINT initials{(field.left + field.right) / 2, (field.top + field.bottom) / 2};
        const RECT dialog = zrtest::client_on_screen(o.signOn);
        RECT top{};
        // The screen shows the dialog once it has drawn it.
        WaitFor([&] {
            top = zrtest::top_window_at(g_screen->display(), initials);
            return zrtest::same_rect(top, dialog);
        }, 10000);
        EXPECT_TRUE(zrtest::same_rect(top, dialog)) << "the initials field lies under another window at " << top.left << ","
                                              << top.top << " " << top.right - top.left << "x" << top.bottom - top.top;
        // So in the session's z-order (topmost first).
        std::vector<HWND> order;
        EnumWindows([](HWND h, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&order));
        const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
        EXPECT_LT(at(o.signOn), at(o.splash)) << "the splash is above the sign-on dialog";
        // A window manager may leave the keyboard with the splash, shown first: it is given
        // the keyboard here, and what is typed still reaches the sign-on dialog.
        const RECT splash = zrtest::client_on_screen(o.splash);
        bool given = false;
        for (const zrtest::StackedWindow& w : zrtest::stacked_windows(g_screen->display()))
            if (zrtest::same_rect(w.at, splash)) {
                zrtest::run("DISPLAY=" + g_screen->display() + " xdotool windowfocus --sync " + std::to_string(w.id));
                given = true;
            }
        EXPECT_TRUE(given) << "the splash is not on the screen";
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool type --delay 60 TST");
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool key Tab");
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool type --delay 60 abc12");
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool key Return");
        EXPECT_TRUE(WaitFor([&] { return !db().rows("SELECT 1 FROM ZRTBRUG WHERE szBrugInit='TST'").empty(); }, 15000))
            << "the keys typed did not sign the user on";
        EXPECT_FALSE(IsWindow(o.splash)) << "a key did not end the splash";
    }
    if (HWND main = FindWindow("FRONTDESK", nullptr)) SendMessage(main, WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(fdtest::WaitChild(menu, 30000), 0);
}

// The top-level window that holds the X keyboard: its id and screen rectangle; empty when none does.
zrtest::StackedWindow FocusedTop() {
    xcb_connection_t* c = xcb_connect(g_screen->display().c_str(), nullptr);
    zrtest::StackedWindow at{};
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return at;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t w = XCB_NONE;
    if (auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
        w = f->focus;
        free(f);
    }
    while (w != XCB_NONE && w != root && w != XCB_INPUT_FOCUS_POINTER_ROOT) {
        auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t up = t ? t->parent : XCB_NONE;
        free(t);
        if (up == root) {
            if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
                at = {w, RECT{g->x, g->y, g->x + g->width, g->y + g->height}};
                free(g);
            }
            break;
        }
        w = up;
    }
    xcb_disconnect(c);
    return at;
}

// The name of the screen's top-level window (a child of the root) that holds the
// keyboard focus, or is the parent of the window that holds it.
std::string FocusedTopName() {
    const uint32_t w = FocusedTop().id;
    if (!w) return "";
    return zrtest::run("DISPLAY=" + g_screen->display() + " xdotool getwindowname " + std::to_string(w) + " 2>/dev/null");
}

// The start-module dialog (Access > Change AutoStart) closed with Escape: the
// main window has the keyboard again, so its Ctrl shortcuts reach it without a click.
TEST_F(OnScreen, AfterTheStartModuleDialogClosesWithEscapeTheMenuTakesTheKeys) {
    fdtest::AddUser("ASM", "Start Module", "abc12", {0});
    HWND main = ShowMenu();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(fdtest::SignOn({0}, "ASM"), 0);
    Fd().state = 3;
    FrontdeskEnableMenu(main);
    PostMessage(main, WM_COMMAND, IDM_STARTMODULE, 0);
    const auto focused = [] { return FocusedTopName(); };
    std::atomic<bool> escaped{false};
    std::string focusAfter;
    std::thread user([&] {
        for (int i = 0; i < 500 && focused() != "Choose automatic start module\n"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool key Escape");
        escaped = true;
        for (int i = 0; i < 250 && focused().rfind("ZRM Menu", 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        focusAfter = focused();
        zrtest::run("DISPLAY=" + g_screen->display() + " xdotool key ctrl+c");
    });
    // The menu's own order: its dialog's keys, then its shortcuts (a Ctrl+C for the main
    // window is taken here, before it would start its program).
    bool opened = false, shortcut = false;
    MSG m;
    UINT_PTR bound = SetTimer(nullptr, 0, 20000, nullptr);
    while (!shortcut && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        HWND dlg = DlgWindowOfTemplate(IDD_STARTMODULE);
        opened = opened || dlg;
        if (escaped && m.message == WM_KEYDOWN && m.wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
            (m.hwnd == main || IsChild(main, m.hwnd))) {
            shortcut = true;
            continue;
        }
        if (dlg && IsDialogMessage(dlg, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    KillTimer(nullptr, bound);
    user.join();
    EXPECT_TRUE(opened) << "the start-module dialog did not open";
    EXPECT_EQ(DlgWindowOfTemplate(IDD_STARTMODULE), nullptr) << "Escape did not close the dialog";
    EXPECT_EQ(focusAfter.rfind("ZRM Menu", 0), 0u) << "the keyboard went to \"" << focusAfter << "\"";
    EXPECT_TRUE(shortcut) << "Ctrl+C did not reach the main window";
    EXPECT_EQ(GetActiveWindow(), main);
    CloseMenu(main);
}

// Where the X keyboard is, for a failure's message.
std::string KeysAt() {
    const RECT r = FocusedTop().at;
    return "\"" + FocusedTopName() + "\" at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// Whether a dialog of the menu holds the X keyboard.
bool HoldsKeys(HWND h) { return h && IsWindow(h) && zrtest::same_rect(FocusedTop().at, zrtest::client_on_screen(h)); }
// Whether the main window does (its screen window has its menu bar too).
bool MainHoldsKeys() { return FocusedTopName().rfind("ZRM Menu", 0) == 0; }

// A visible dialog window of the running menu with the given title ("" for a message box)
// and, when `item` is given, with that item; or null.
HWND ShownDialog(const char* title, int item = 0) {
    struct Look {
        const char* title;
        int item;
        HWND found;
    } look{title, item, nullptr};
    EnumWindows([](HWND h, LPARAM lp) -> BOOL {
        auto* l = reinterpret_cast<Look*>(lp);
        char cls[32] = {}, text[128] = {};
        GetClassName(h, cls, sizeof cls);
        GetWindowText(h, text, sizeof text);
        if (IsWindowVisible(h) && std::strcmp(cls, "#32770") == 0 && std::strcmp(text, l->title) == 0 &&
            (!l->item || GetDlgItem(h, l->item))) {
            l->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&look));
    return look.found;
}

// The ids of the windows on the screen.
std::vector<uint32_t> MappedIds() {
    std::vector<uint32_t> ids;
    for (const zrtest::StackedWindow& w : zrtest::stacked_windows(g_screen->display())) ids.push_back(w.id);
    return ids;
}
// A window that was not on the screen before holds the keyboard: its id, else 0.
uint32_t NewWindowWithKeys(const std::vector<uint32_t>& before) {
    const uint32_t id = FocusedTop().id;
    return id && std::find(before.begin(), before.end(), id) == before.end() ? id : 0;
}

void Xdo(const std::string& args) { zrtest::run("DISPLAY=" + g_screen->display() + " xdotool " + args); }

// The user types the sign-on by the keyboard, into the sign-on dialog he clicked on.
bool SignOnByKeys(const char* initials, const char* password, const std::function<bool()>& signedOn) {
    HWND signOn = nullptr;
    if (!WaitFor([&] {
            signOn = ShownDialog("", 5);  // the one with the password
            return signOn &&
                   zrtest::same_rect(zrtest::top_window_at(g_screen->display(),
                                                           POINT{zrtest::client_on_screen(signOn).left + 2,
                                                                 zrtest::client_on_screen(signOn).top + 2}),
                                     zrtest::client_on_screen(signOn));
        }, 60000))
        return false;
    RECT field{};
    GetWindowRect(GetDlgItem(signOn, 4), &field);
    Xdo("mousemove --sync " + std::to_string((field.left + field.right) / 2) + " " +
        std::to_string((field.top + field.bottom) / 2) + " click 1");
    if (!WaitFor([&] { return HoldsKeys(signOn); }, 10000)) return false;
    Xdo(std::string("type --delay 60 ") + initials);
    Xdo("key Tab");
    Xdo(std::string("type --delay 60 ") + password);
    Xdo("key Return");
    return WaitFor([&] { return signedOn() && !IsWindow(signOn); }, 15000);
}

// On the running menu the user opens Access with Alt+E, letting go of Alt while
// its menu is open, and chooses Change AutoStart; he closes the start-module
// dialog with Escape. Then the menu's shortcuts work, typed to the screen:
// Ctrl+C starts the upload (its program is not installed here: the menu's
// message about it takes the keys), Return closes that message, F3 logs off, and after a new sign-on
// Ctrl+X asks whether to end the menu and Return says yes.
TEST_F(OnScreen, AfterAMenuOpenedWithAltEAndAStartModuleDialogTheShortcutsWork) {
    fdtest::AddUser("KEY", "Key User", "abc12", {0, 60, 66});  // with the upload (60) and the exit (66)
    const pid_t menu = StartMenu();
    ASSERT_GT(menu, 0);
    HWND main = nullptr;
    const auto signedOn = [&] { return !db().rows("SELECT 1 FROM ZRTBRUG WHERE szBrugInit='KEY'").empty(); };
    [&] {
        ASSERT_TRUE(SignOnByKeys("KEY", "abc12", signedOn)) << "the sign-on by the keyboard failed";
        main = FindWindow("FRONTDESK", nullptr);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitFor([&] { return MainHoldsKeys(); }, 10000))
            << "the main window did not get the keys back: they are with " << KeysAt();

        // Alt+E, Alt let go while the Access menu holds the keyboard, then its Change AutoStart.
        std::vector<uint32_t> shown = MappedIds();
        RECT frame{};
        GetWindowRect(main, &frame);
        Xdo("keydown alt");
        Xdo("key e");
        const bool popup = WaitFor([&] {
            for (const zrtest::StackedWindow& w : zrtest::stacked_windows(g_screen->display()))
                if (std::find(shown.begin(), shown.end(), w.id) == shown.end() && w.at.left >= frame.left &&
                    w.at.left < frame.right && w.at.top >= frame.top && w.at.top < frame.bottom)
                    return true;
            return false;
        }, 10000);
        Xdo("keyup alt");
        ASSERT_TRUE(popup) << "Alt+E opened no menu; the keys are with " << KeysAt();
        Xdo("key u");
        HWND startModule = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            startModule = ShownDialog("Choose automatic start module");
            return HoldsKeys(startModule);
        }, 15000)) << "Change AutoStart did not open the start-module dialog with the keys";
        Xdo("key Escape");
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(startModule) && MainHoldsKeys(); }, 10000))
            << "Escape did not close the start-module dialog and give the keys to the main window";

        // Ctrl+C: the upload, whose program is missing here; Return on the message's button.
        shown = MappedIds();
        Xdo("key ctrl+c");
        uint32_t message = 0;
        ASSERT_TRUE(WaitFor([&] { return (message = NewWindowWithKeys(shown)) != 0; }, 15000))
            << "Ctrl+C opened nothing; the keys are with " << KeysAt();
        Xdo("key Return");
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<uint32_t> now = MappedIds();
            return std::find(now.begin(), now.end(), message) == now.end() && MainHoldsKeys();
        }, 10000)) << "Return did not close the message";

        // F3: log off, goodbye, and the sign-on again.
        Xdo("key F3");
        EXPECT_TRUE(WaitFor([&] { return ShownDialog("Logoff from ZRM") != nullptr; }, 15000)) << "F3 did not log off";
        EXPECT_TRUE(WaitFor([&] { return db().rows("SELECT 1 FROM ZRTBRUG WHERE szBrugInit='KEY'").empty(); }, 15000))
            << "F3 left the user signed on";
        ASSERT_TRUE(SignOnByKeys("KEY", "abc12", signedOn)) << "the sign-on after the log-off failed";
        ASSERT_TRUE(WaitFor([&] { return MainHoldsKeys(); }, 10000))
            << "the main window did not get the keys back: they are with " << KeysAt();

        // Ctrl+X: the question whether to end; Return is its default, yes.
        shown = MappedIds();
        Xdo("key ctrl+x");
        ASSERT_TRUE(WaitFor([&] { return NewWindowWithKeys(shown) != 0; }, 15000))
            << "Ctrl+X did not ask whether to end; the keys are with " << KeysAt();
        Xdo("key Return");
        EXPECT_EQ(fdtest::WaitChild(menu, 30000), 0) << "Return on the question did not end the menu";
    }();
    if (kill(menu, 0) == 0 && waitpid(menu, nullptr, WNOHANG) == 0) {
        if (HWND m = FindWindow("FRONTDESK", nullptr)) PostMessage(m, WM_QUERYENDSESSION, 0, 0);
        if (fdtest::WaitChild(menu, 30000) < 0) {
            kill(menu, SIGKILL);
            waitpid(menu, nullptr, 0);
        }
    }
}

TEST_F(OnScreen, PicturesOfTheMainWindowWithItsMenu) {
    HWND main = ShowMenu();
    ASSERT_NE(main, nullptr);
    Picture(main, "frontdesk_main_signed_off.png", true);

    ASSERT_EQ(fdtest::SignOn({0, 2, 6, 7, 60, 34, 66, 72}), 0);
    Fd().state = 3;
    FrontdeskEnableMenu(main);
    DrawMenuBar(main);
    Picture(main, "frontdesk_main.png", true);
    CloseMenu(main);
}

long long g_now = 100000;
long long TestClock() { return g_now; }

LRESULT CALLBACK ReceiverIconProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_F(OnScreen, TheScreenSaverStartsAfterTheIdleTimeShowsTheAlarmAndAKeyEndsIt) {
    const std::string ini = TeskIniFile();
    for (auto [key, value] : {std::pair{"Time", "600"}, {"Aktiv", "ALL"}, {"NotActiv", "NONE"}, {"UsePassword", "0"},
                              {"Change", "1"}})
        WritePrivateProfileString("ScreenSave", key, value, ini.c_str());
    WritePrivateProfileString("PollTask", "PollTime", "100", ini.c_str());
    // The alarm receiver runs, and an alarm waits for acknowledgement.
    HWND receiver = zrtest::test_window("ALRECVICON", ReceiverIconProc, "Alarm receiver", RECT{0, 0, 10, 10});
    ASSERT_TRUE(db().exec("DELETE FROM ALARLIST"));
    ASSERT_TRUE(db().exec("DELETE FROM SYSTALAR"));
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (byAlarmNo, dtAOpsTid, szAlarmTxt) VALUES (3, NOW(), 'High temp')"));
    FrontdeskSetSaverClock(TestClock);
    FrontdeskResetSaver();

    HWND main = OpenMenu();
    ASSERT_NE(main, nullptr);
    FrontdeskRegisterPollClass(nullptr);
    HWND poll = FrontdeskCreatePollWindow(nullptr);
    ASSERT_NE(poll, nullptr);
    // The first tick shows the main window; the saver waits.
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return Fd().state == 2; }, 30000));
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return Visible("ZRM Menu version"); }, 30000));
    g_now += 599;
    zrtest::loop_until(nullptr, [] { return false; }, 700);
    EXPECT_FALSE(FrontdeskSaverLook().shown) << "started before the idle time";
    EXPECT_FALSE(IsWindowVisible(poll));

    g_now += 2;  // 601 seconds without a key or a button
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return FrontdeskSaverLook().shown; }, 5000));
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return Visible("^Screen Saver$"); }, 30000));
    EXPECT_TRUE(IsWindowVisible(poll));
    EXPECT_TRUE(GetWindowLong(poll, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ASSERT_TRUE(zrtest::loop_until(nullptr, [] { return FrontdeskSaverLook().indicatorDraws >= 4; }, 10000));

    // The symbol blinks at 50 pixels from the lower right corner: pictures
    // of the screen show it red at one time and dark at another.
    RECT desk{};
    GetWindowRect(GetDesktopWindow(), &desk);
    const int x = desk.right - 50 + 6, y = desk.bottom - 50 + 16;  // inside the disc, beside its mark
    const std::string dir = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    std::filesystem::create_directories(dir);
    bool red = false, dark = false;
    for (int i = 0; i < 40 && !(red && dark); ++i) {
        const std::string path = dir + "/frontdesk_saver.png";
        std::filesystem::remove(path);
        zrtest::loop_until(nullptr, [] { return false; }, 150);
        ASSERT_TRUE(zrm::screenshot_png(poll, path));
        const uint32_t px = zrtest::ScreenPicture(path).at(x, y);
        if (px == 0xFF0000) {
            red = true;
            std::filesystem::copy_file(path, dir + "/frontdesk_saver_alarm.png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        if (px == 0x000000) dark = true;
    }
    EXPECT_TRUE(red) << "no alarm symbol on the screen";
    EXPECT_TRUE(dark) << "the alarm symbol does not blink";
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return FrontdeskSaverLook().iconsShown > 0; }, 10000));
    EXPECT_FALSE(FrontdeskSaverLook().sharedPosition);

    // A key on the screen ends it.
    ASSERT_TRUE(on_screen("^Screen Saver$", "windowfocus --sync key a"));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return !FrontdeskSaverLook().shown; }, 10000));
    EXPECT_FALSE(IsWindowVisible(poll));
    EXPECT_TRUE(zrtest::loop_until(nullptr, [] { return !Visible("^Screen Saver$"); }, 5000))
        << "the saver's window is still on the screen";
    EXPECT_TRUE(IsWindowVisible(main));
    // The idle time counts again from the key.
    g_now += 300;
    zrtest::loop_until(nullptr, [] { return false; }, 500);
    EXPECT_FALSE(FrontdeskSaverLook().shown);

    DestroyWindow(poll);
    DestroyWindow(receiver);
    FrontdeskSetSaverClock(nullptr);
    FrontdeskResetSaver();
    CloseMenu(main);
}

TEST_F(OnScreen, PicturesOfTheAboutAndSystemInformationDialogs) {
    const std::string ini = TeskIniFile();
    WritePrivateProfileString("systeminfo", "LOGO1", "Nordic Cold Storage", ini.c_str());
    WritePrivateProfileString("systeminfo", "LOGO2", "Harbour plant 2", ini.c_str());
    WritePrivateProfileString("systeminfo", "Color", "16711935", ini.c_str());  // 0xFF00FF: magenta
    const char* const lines[] = {"Installed by the service team", "Plant: Harbour 2", "Phone 555 0100",
                                 "Controllers: 48", "Gateways: 3", "Network 1", "Since 2026"};
    for (int i = 0; i < 7; ++i)
        WritePrivateProfileString("systeminfo", ("line" + std::to_string(i + 1)).c_str(), lines[i], ini.c_str());
    HWND main = ShowMenu();
    ASSERT_NE(main, nullptr);
    // The main window with its logo and the logo bitmap.
    Picture(main, "frontdesk_main_logo.png", false);

    auto pictureOf = [&](int templ, const char* title, const char* name) {
        bool seen = false;
        zrm::driver::OnDialog act(templ, [&](const zrm::driver::OpenedDialog& d) {
            seen = zrtest::loop_until(nullptr, [&] { return Visible(title); }, 30000);
            Picture(d.dialog, name, false);
            zrm::driver::click(d.dialog, IDOK);
        });
        if (templ == IDD_ABOUT) FrontdeskRunAbout(main);
        else FrontdeskRunSystemInfo(main);
        EXPECT_EQ(act.count(), 1) << name;
        EXPECT_TRUE(seen) << title << " not on the screen";
    };
    pictureOf(IDD_ABOUT, "^About ZRM$", "frontdesk_about.png");
    pictureOf(IDD_SYSTEMINFO, "^System Information$", "frontdesk_systeminfo.png");
    CloseMenu(main);
}
}  // namespace
