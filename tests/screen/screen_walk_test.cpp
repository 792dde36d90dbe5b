// A walk over the main menu on a real (virtual) X screen, as a user at the
// keyboard takes it: the suite started as installed, the operator signed
// on, then every command of every menu of the main menu chosen by the
// keyboard (Alt and a letter, the arrow keys, Enter), the menu as the main
// menu shows it. Every window a command opens is looked at through the
// window model: no two visible controls of a dialog
// lie on each other, and every control's text fits its control, measured
// with the control's own font by the text measure the windows draw with,
// laid out as the controls lay it out (a label breaks its text into lines
// at the spaces and shows as many lines as its height holds; a button keeps
// its margins). Then the window is closed by the keyboard (Escape, else
// Alt+F4; a message box by Enter) and must go. Exit ends the suite.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "Frontdesk.h"
#include "Suite.h"
#include "xvfb.h"
#include "zrtest/text_fit.h"

namespace {

#ifndef SCREEN_WIDTH
#define SCREEN_WIDTH 1280
#define SCREEN_HEIGHT 1024
#endif

// A command of the main menu and the keys that choose it from the menu bar.
struct Command {
    std::string path;  // "Configuration > ZRM Setup..."
    UINT id;
    std::string keys;  // xdotool key names
};

std::string Plain(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, text.find('\t')))
        if (c != '&') out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The commands of a menu, depth first; the keys to reach item j of a pop-up
// are Down j times (the first item is highlighted as it opens; separators
// are passed over).
void Commands(HMENU m, const std::string& path, const std::string& keys, std::vector<Command>& out) {
    int at = 0;
    for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) {
        const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
        if ((state & MF_SEPARATOR) && !GetSubMenu(m, i)) continue;
        char text[128] = {};
        GetMenuString(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string k = keys;
        for (int d = 0; d < at; ++d) k += " Down";
        ++at;
        const std::string here = path + Plain(text);
        if (HMENU sub = GetSubMenu(m, i))
            Commands(sub, here + " > ", k + " Right", out);
        else
            out.push_back({here, GetMenuItemID(m, i), k + " Return"});
    }
}

// The commands of the menu bar. Alt and an item's letter opens its pop-up
// (its first item highlighted) or chooses it; the pop-up of an item whose
// letter an item before it has too is reached from its neighbour's by Left.
std::vector<Command> BarCommands(HMENU bar) {
    std::vector<Command> out;
    std::vector<char> letters;
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        char text[128] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const char* amp = std::strchr(text, '&');
        letters.push_back(amp ? static_cast<char>(std::tolower(static_cast<unsigned char>(amp[1]))) : 0);
    }
    auto first_with = [&](char c) { return static_cast<int>(std::find(letters.begin(), letters.end(), c) - letters.begin()); };
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        char text[128] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string keys;
        if (letters[static_cast<size_t>(i)] && first_with(letters[static_cast<size_t>(i)]) == i) {
            keys = std::string("alt+") + letters[static_cast<size_t>(i)];
        } else {
            // From the next item that opens by its own letter, Left as often as needed.
            int from = i + 1;
            while (from < n && !(letters[static_cast<size_t>(from)] && first_with(letters[static_cast<size_t>(from)]) == from && GetSubMenu(bar, from)))
                ++from;
            if (from >= n) {
                ADD_FAILURE() << Plain(text) << ": no item after it opens by its letter";
                continue;
            }
            keys = std::string("alt+") + letters[static_cast<size_t>(from)];
            for (int l = from; l > i; --l) keys += " Left";
        }
        if (HMENU sub = GetSubMenu(bar, i))
            Commands(sub, Plain(text) + " > ", keys, out);
        else
            out.push_back({Plain(text), GetMenuItemID(bar, i), keys});
    }
    return out;
}

std::string Text(HWND w) {
    char t[512] = {};
    GetWindowText(w, t, sizeof t);
    return t;
}
std::string Class(HWND w) {
    char c[64] = {};
    GetClassName(w, c, sizeof c);
    return c;
}
std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class ScreenWalk : public scenario::Suite {
protected:
    void SetUp() override {
        // The suite's programs show their windows on a screen of the test's own.
        ASSERT_TRUE(screen_.start(std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24"))
            << "Xvfb did not start";
        setenv("DISPLAY", screen_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZRM_PRESENTATION", "desktop", 1);
        Suite::SetUp();
    }
    void TearDown() override {
        Suite::TearDown();
        unsetenv("ZRM_PRESENTATION");
    }

    std::string X(const std::string& args, int* rc = nullptr) {
        // A window that cannot take the focus would hold --sync for ever.
        return zrtest::run("DISPLAY=" + screen_.display() + " timeout 10 xdotool " + args + " 2>/dev/null", rc);
    }
    // The visible X windows (a dialog without a caption too).
    std::set<std::string> Visible() {
        std::set<std::string> ids;
        std::istringstream in(X("search --onlyvisible --class ."));
        for (std::string id; in >> id;) ids.insert(id);
        return ids;
    }
    std::string XName(const std::string& id) {
        std::string n = X("getwindowname " + id);
        while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) n.pop_back();
        return n;
    }
    DWORD XPid(const std::string& id) { return static_cast<DWORD>(std::atol(X("getwindowpid " + id).c_str())); }
    // The model's top-level window an X window shows: one of its process with its title.
    HWND Model(const std::string& id) {
        const DWORD pid = XPid(id);
        const std::string name = XName(id);
        for (HWND w : scenario::ProcessWindows(pid))
            if (IsWindowVisible(w) && Text(w) == name) return w;
        return nullptr;
    }
    bool Keys(const std::string& id, const std::string& keys) {
        int rc = 0;
        X("windowfocus --sync " + id + " sleep 0.1 key --delay 120 " + keys, &rc);
        return rc == 0;
    }
    bool Gone(const std::string& id, int ms) {
        return WaitFor([&] { return !Visible().count(id); }, ms);
    }

    // The layout of a window and of the windows in it.
    void Look(HWND w, const std::string& what, int depth = 0) {
        std::vector<std::pair<HWND, RECT>> placed;
        const bool dialog = Class(w) == "#32770";
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!IsWindowVisible(c)) continue;
            const std::string cls = Class(c);
            const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
            RECT r{};
            GetWindowRect(c, &r);
            const std::string name = what + ": " + cls + " " + std::to_string(GetDlgCtrlID(c)) + " \"" + Text(c) + "\"";
            const std::string cut = zrtest::TextCut(c);
            if (!cut.empty()) ADD_FAILURE() << name << " is cut: " << cut;
            if (depth < 4 && GetWindow(c, GW_CHILD)) Look(c, what + " > " + cls + " " + std::to_string(GetDlgCtrlID(c)), depth + 1);
            if (!dialog) continue;
            // Group boxes and frames hold others; an empty static holds the place of what it wholly holds.
            if (strcasecmp(cls.c_str(), "BUTTON") == 0 && (st & BS_TYPEMASK) == BS_GROUPBOX) continue;
            if (strcasecmp(cls.c_str(), "STATIC") == 0 && (((st & 0x1F) >= SS_BLACKRECT && (st & 0x1F) <= SS_WHITEFRAME) ||
                                                           ((st & 0x1F) >= SS_ETCHEDHORZ && (st & 0x1F) <= SS_ETCHEDFRAME)))
                continue;
            if (r.right <= r.left || r.bottom <= r.top) continue;
            auto holds = [](HWND s, const RECT& outer, const RECT& inner) {
                return strcasecmp(Class(s).c_str(), "STATIC") == 0 && GetWindowTextLength(s) == 0 &&
                       inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                       inner.bottom <= outer.bottom;
            };
            for (const auto& [other, o] : placed) {
                if (holds(other, o, r) || holds(c, r, o)) continue;
                const RECT both{std::max(r.left, o.left), std::max(r.top, o.top), std::min(r.right, o.right),
                                std::min(r.bottom, o.bottom)};
                if (both.left < both.right && both.top < both.bottom)
                    ADD_FAILURE() << what << ": controls " << GetDlgCtrlID(other) << " \"" << Text(other) << "\" and "
                                  << GetDlgCtrlID(c) << " \"" << Text(c) << "\" lie on each other at " << Show(both);
            }
            placed.emplace_back(c, r);
        }
    }

    // Every window that opened since `before` looked at and closed by the
    // keyboard, the one in front first, until none is left. A window is
    // given Escape, then Alt+F4 (again when a question it asked was
    // answered); a message box Enter (its default button), then Y, then Escape.
    void CloseAll(const std::set<std::string>& before, const std::string& command, std::set<HWND>& looked) {
        std::map<std::string, int> tries;
        for (int round = 0; round < 30; ++round) {
            // As a user waits for a program to have opened its windows: no new one for a moment.
            std::set<std::string> seen = Visible();
            for (DWORD calm = GetTickCount(), since = calm; GetTickCount() - since < 5000 && GetTickCount() - calm < 600;) {
                Sleep(100);
                std::set<std::string> now = Visible();
                if (now != seen) calm = GetTickCount();
                seen = std::move(now);
            }
            std::vector<std::string> fresh;
            for (const std::string& id : seen)
                if (!before.count(id)) fresh.push_back(id);
            if (fresh.empty()) {
                // A program may open its next window once the first is gone.
                Sleep(700);
                bool more = false;
                for (const std::string& id : Visible()) more |= !before.count(id);
                if (!more) return;
                continue;
            }
            // The one opened last is in front (X gives the ids in rising order).
            const std::string id = fresh.back();
            const std::string title = XName(id);
            HWND w = Model(id);
            const std::string what = command + " -> \"" + title + "\"";
            if (!tries.count(id)) {
                std::printf("  opened \"%s\"%s\n", title.c_str(), w ? "" : " (a message box)");
                std::fflush(stdout);
            }
            if (w && looked.insert(w).second) Look(w, what);
            static const std::vector<std::string> kWindow = {"Escape", "alt+F4", "alt+F4", "alt+F4"};
            static const std::vector<std::string> kBox = {"Return", "y", "Escape"};
            const std::vector<std::string>& keys = w ? kWindow : kBox;
            int& n = tries[id];
            if (n < static_cast<int>(keys.size())) {
                Keys(id, keys[static_cast<size_t>(n++)]);
                // Gone, or a question in front of it.
                WaitFor(
                    [&] {
                        const std::set<std::string> now = Visible();
                        if (!now.count(id)) return true;
                        for (const std::string& o : now)
                            if (!before.count(o) && !tries.count(o)) return true;
                        return false;
                    },
                    4000);
                continue;
            }
            ADD_FAILURE() << what << " does not close by the keyboard";
            // Out of the way, so the walk goes on.
            const DWORD pid = XPid(id);
            if (w) PostMessage(w, WM_CLOSE, 0, 0);
            if (!Gone(id, 3000) && pid && static_cast<pid_t>(pid) != menuPid_) kill(static_cast<pid_t>(pid), SIGKILL);
            Gone(id, 3000);
            tries[id] = 0;
        }
        ADD_FAILURE() << command << ": its windows do not all close";
    }

    zrtest::Xvfb screen_;
};

TEST_F(ScreenWalk, EveryMenuCommandOpensWindowsThatFitAndCloseByTheKeyboard) {
    // The screen saver may be started from the menu while a user is signed on, so its command is walked too.
    Setting("ScreenSave", "Aktiv", "ALL");
    StartSuite();
    SignOn("OPR", "cold42");
    std::string menuX;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string ids = X("search --onlyvisible --pid " + std::to_string(menuPid_) + " --name '^ZRM Menu'");
            menuX = ids.substr(0, ids.find('\n'));
            return !menuX.empty();
        },
        30000))
        << "the main menu is not on the screen";
    // The main menu's own window, as the sign-on leaves it.
    Look(menu_, "the main menu");

    // The menu as the main menu shows it: its resource with the entries it
    // leaves out and the texts of the language, on a window of the test's own.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ScreenWalkMenu";
    RegisterClass(&wc);
    Fd().mode = 0;
    HWND holder = CreateWindowEx(0, "ScreenWalkMenu", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                 LoadMenu(nullptr, "FRONTDESK"), nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    FrontdeskPrepareMenu(holder);
    const std::vector<Command> commands = BarCommands(GetMenu(holder));
    DestroyWindow(holder);
    ASSERT_GT(commands.size(), 50u);
    std::set<HWND> looked;
    const DWORD start = GetTickCount();
    for (const Command& c : commands) {
        if (c.id == scenario::kMenuExit) continue;  // the end of the walk
        // Only the suite's windows that are up now stay.
        const std::set<std::string> before = Visible();
        std::printf("%s: %s\n", c.path.c_str(), c.keys.c_str());
        std::fflush(stdout);
        if (!Keys(menuX, c.keys)) {
            ADD_FAILURE() << c.path << ": the main menu cannot take the keyboard";
            continue;
        }
        // What it opens: a window of the main menu or of a program it starts.
        const bool opened = WaitFor(
            [&] {
                for (const std::string& id : Visible())
                    if (!before.count(id)) return true;
                return false;
            },
            15000);
        if (!opened) {
            ADD_FAILURE() << c.path << " (" << c.id << ") opened no window";
            Keys(menuX, "Escape Escape Escape");
            continue;
        }
        CloseAll(before, c.path, looked);
    }
    std::printf("walked %zu commands in %lu s\n", commands.size(), (GetTickCount() - start) / 1000ul);
    // Exit, chosen by the keyboard and its question answered by Enter, ends the suite.
    for (const Command& c : commands)
        if (c.id == scenario::kMenuExit) {
            const std::set<std::string> before = Visible();
            ASSERT_TRUE(Keys(menuX, c.keys));
            EXPECT_TRUE(WaitFor(
                [&] {
                    for (const std::string& id : Visible())
                        if (!before.count(id)) Keys(id, "Return");
                    return !Running("Frontdesk");
                },
                30000))
                << "Exit did not end the main menu";
        }
    for (const char* n : {"Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Taskrun32", "ZR2LOGC"})
        EXPECT_TRUE(WaitFor([&] { return !Running(n); }, 30000)) << n << " still runs\n" << Boxes();
    EXPECT_EQ(Count("ZRTAPPL"), 0);
    EXPECT_EQ(Count("ZRTBRUG"), 0);
}

}  // namespace
