// A walk over the main menu on a real (virtual) X screen, as an operator at
// the keyboard takes it: the suite started as installed on a plant that has
// been running (units, their logs, alarms the system managers pushed), the
// operator signed on, then every command of every menu of the main menu
// chosen by the keyboard (Alt and a letter, the arrow keys, Enter), the menu
// as the main menu shows it. Keys go to whatever holds the X keyboard, as
// they do for a person; the walk never sets the focus. After each step the
// window just opened must be the top of the screen's stacking order and
// hold the keyboard, and when a window closes the one left in front takes
// the keys without a click (else the walk says so and clicks it). Every
// window a command opens is looked at through the window model: no two
// visible controls of a dialog lie on each other, and every control's text
// fits its control, measured with the control's own font by the text
// measure the windows draw with, laid out as the controls lay it out. Its
// buttons that open dialogs ("...") are pressed by a click where they are on
// the screen, one level deep, and the check boxes of its check-box trees
// clicked: they must tick in the tree and on the screen. Then the window is
// closed by the keyboard (Escape, else Alt+F4; a message box by Enter) and
// must go. Exit ends the suite.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include <xcb/xcb.h>

#include "Frontdesk.h"
#include "PlantLogs.h"
#include "VNETCNF.h"
#include "ZRLOG.h"
#include "zrtest/unit_peer.h"
#include "xvfb.h"
#include "zrplatform/commctrl.h"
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

// The push buttons that open a dialog (their texts end in "...") which the
// walk does not press, and why. (The alarm history's Accept and Hide are
// not among those it presses: they act on the chosen alarms at once, their
// dialogs only show the progress and close by themselves.)
struct NotPressed {
    const char* text;
    const char* why;
};
constexpr NotPressed kNotPressed[] = {
    {"Delete...", "deletes what is selected once its question is answered"},
    {"Reset...", "resets the units' alarms"},
    {"Load...", "loads a configuration into the units"},
    {"Print...", "may print at once to the default printer"},
};
const char* WhyNotPressed(const std::string& text) {
    for (const NotPressed& n : kNotPressed)
        if (text == n.text) return n.why;
    return nullptr;
}

class ScreenWalk : public scenario::LoggedPlant {
protected:
    void SetUp() override {
        // The suite's programs show their windows on a screen of the test's own.
        ASSERT_TRUE(screen_.start(std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24"))
            << "Xvfb did not start";
        setenv("DISPLAY", screen_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("ZRM_PRESENTATION", "desktop", 1);
        LoggedPlant::SetUp();
    }
    void TearDown() override {
        LoggedPlant::TearDown();
        managers_.reset();
        unsetenv("ZRM_PRESENTATION");
    }

    // ---- the plant the windows show ----
    // A plant that has been running: a system manager whose log the
    // collector collects, logs of the first-generation units stored on the
    // PC, and alarms the system managers pushed to the receiver.
    void PrepareWorld() {
        PrepareLoggedPlant();
        AddSystemManagers();
        Exec("DELETE FROM ZRLOG");
        const short opened = DbOpenC("ZRLOG", 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << opened;
        for (const char* owner : {"001:125", "002:007"}) {
            ZRLOG head{};
            std::snprintf(head.szZRASysAdr, sizeof head.szZRASysAdr, "%s", owner);
            std::snprintf(head.szZRCSysAdr, sizeof head.szZRCSysAdr, "001:007");
            std::snprintf(head.u_LogStmDat.szZRAIdCode, sizeof head.u_LogStmDat.szZRAIdCode, "Cold store hall");
            head.wLogNo = 4;
            head.byLogType = owner[2] == '1' ? 0 : 2;
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &head, sizeof head), 0);
            ZRLOG line = head;
            line.byRecType = 1;
            line.iBlockType = 3;
            line.iBlockNo = 1;
            line.iParNo = 1;
            ASSERT_EQ(DbInsertC("ZRLOG", 0, &line, sizeof line), 0);
        }
        DbCloseC("ZRLOG");
    }
    // Two system managers of the network setup, reached over IP at the unit
    // stand-in (which tells the receiver their versions), listed by their
    // hardware address and holding the alarms they push as active.
    void AddSystemManagers() {
        managers_ = std::make_unique<zrtest::UnitPeer>(
            std::vector<std::string>{scenario::PushNet(84) + ".1", scenario::PushNet(84) + ".2"});
        const short opened = DbOpenC("VNETCNF", 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << opened;
        for (int unit = 1; unit <= 2; ++unit) {
            managers_->set("alarms_active=" + std::to_string(6100 + 3 * unit - 2) + "," + std::to_string(6100 + 3 * unit - 1) +
                               "," + std::to_string(6100 + 3 * unit) + "&mac=00:D0:EA:12:81:0" + std::to_string(unit) +
                               "&software=E4.02",
                           static_cast<size_t>(unit - 1));
            VNETCNF net{};
            net.vn_u_vna_uVirAddr = (1u << 26) | (2u << 18) | (static_cast<uint32_t>(unit) << 10) | 1u;
            net.vn_u_Did_u_wDid = 11265;
            net.vn_MsgType = 37;
            std::snprintf(net.ro_szNo, sizeof net.ro_szNo, "%s", managers_->host(static_cast<size_t>(unit - 1)).c_str());
            const std::u16string account = u"alarms";
            std::copy(account.begin(), account.end(), net.ro_sid_szDestName);
            net.ro_sid_u_uPW = 4711;
            net.tUnique = 8100 + unit;
            const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x81, static_cast<uint8_t>(unit)};
            std::memcpy(net.byMAC, mac, 6);
            const std::u16string name = u"Manager " + std::u16string(1, static_cast<char16_t>(u'0' + unit));
            std::copy(name.begin(), name.end(), net.szGrp3);
            ASSERT_EQ(DbInsertC("VNETCNF", 0, &net, sizeof net), 0);
        }
        DbCloseC("VNETCNF");
    }
    // The system managers' alarms, pushed to the receiver as their units
    // push them; the receiver's windows for them up before the walk.
    void PushAlarms() {
        ASSERT_TRUE(WaitFor([&] { return Registered("ALRECV32"); }, 30000)) << "the alarm receiver did not start\n" << Boxes();
        int ref = 6100;
        for (int unit = 1; unit <= 2; ++unit)
            for (const char* name : {"High Temp", "Door open", "Sensor error"}) {
                ++ref;
                ASSERT_EQ(Push(unit, ref, name), ref) << "the receiver gave no receipt for alarm " << ref;
            }
        ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST") >= 6; }, 30000)) << Count("ALARLIST") << " alarms stored";
        // The collector has collected the system manager's log (its windows for that come and go).
        EXPECT_TRUE(WaitForCollection()) << "the collector stored no samples of the logged system manager";
        // Its pop-up of the unaccepted alarms shows, and nothing more opens for a while.
        const std::string receiver = std::to_string(SessionProcesses("Alrecv32").empty() ? 0 : SessionProcesses("Alrecv32")[0]);
        EXPECT_TRUE(WaitFor([&] { return !X("search --onlyvisible --pid " + receiver + " --name '^Alarm$'").empty(); }, 60000))
            << "the receiver shows no pop-up of the pushed alarms";
        std::set<std::string> seen = Visible();
        for (DWORD calm = GetTickCount(), since = calm; GetTickCount() - since < 30000 && GetTickCount() - calm < 3000;) {
            Sleep(200);
            std::set<std::string> now = Visible();
            if (now != seen) calm = GetTickCount();
            seen = std::move(now);
        }
        for (const std::string& id : seen) std::printf("on the screen before the walk: %s\n", Named(id).c_str());
    }

    // ---- the screen ----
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
    // "program \"title\"" of an X window, for a failure's message.
    std::string Named(const std::string& id) {
        if (id.empty()) return "nothing";
        std::string comm = scenario::ReadFile("/proc/" + std::to_string(XPid(id)) + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return (comm.empty() ? "?" : comm) + " \"" + XName(id) + "\"";
    }
    // The model's top-level window an X window shows: one of its process with its title.
    HWND Model(const std::string& id) {
        const DWORD pid = XPid(id);
        const std::string name = XName(id);
        for (HWND w : scenario::ProcessWindows(pid))
            if (IsWindowVisible(w) && Text(w) == name) return w;
        return nullptr;
    }
    // The mapped windows of the screen, bottom first.
    std::vector<std::string> Stacking() {
        std::vector<std::string> out;
        for (const zrtest::StackedWindow& s : zrtest::stacked_windows(screen_.display())) out.push_back(std::to_string(s.id));
        return out;
    }
    // The stacking order, top first, for a failure's message.
    std::string Order() {
        std::string out;
        const std::vector<std::string> order = Stacking();
        for (auto it = order.rbegin(); it != order.rend(); ++it) out += (out.empty() ? "" : ", ") + Named(*it);
        return out;
    }
    RECT XRect(const std::string& id) {
        for (const zrtest::StackedWindow& s : zrtest::stacked_windows(screen_.display()))
            if (std::to_string(s.id) == id) return s.at;
        return RECT{};
    }
    // The top-level window that holds the X input focus; "" when the keyboard
    // is nowhere (no window, the root, or the window under the pointer).
    std::string Focus() {
        xcb_connection_t* c = xcb_connect(screen_.display().c_str(), nullptr);
        std::string out;
        if (c && !xcb_connection_has_error(c)) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_window_t w = XCB_NONE;
            if (xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
                w = f->focus;
                free(f);
            }
            // Up to the child of the root.
            while (w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root) {
                xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
                if (!t) break;
                const xcb_window_t parent = t->parent;
                free(t);
                if (parent == root) {
                    out = std::to_string(w);
                    break;
                }
                w = parent;
            }
        }
        if (c) xcb_disconnect(c);
        return out;
    }
    // The pixels of a rectangle of the screen.
    std::vector<uint32_t> Pixels(const RECT& r) { return zrtest::screen_pixels(screen_.display(), r); }

    // The pixels of a rectangle once its painting is done: the same on two looks a moment apart.
    std::vector<uint32_t> Settled(const RECT& r) {
        std::vector<uint32_t> last = Pixels(r), now;
        WaitFor([&] {
            now = Pixels(r);
            const bool same = now == last;
            last = now;
            return same;
        }, 2000);
        return last;
    }

    // Keys typed as a user types them: to whatever holds the keyboard.
    void Type(const std::string& keys) { X("key --delay 120 " + keys); }
    void ClickAt(POINT p) {
        X("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        // Out of the way again: a key must never go to a window for lying under the pointer.
        X("mousemove --sync 0 0");
    }
    // A click on a window where none of its controls is (its lower right
    // part first, away from a menu bar), to give it the keyboard.
    void ClickFree(const std::string& id) {
        const RECT at = XRect(id);
        std::vector<RECT> taken;
        if (HWND w = Model(id))
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) {
                    RECT r{};
                    GetWindowRect(c, &r);
                    taken.push_back(r);
                }
        for (int y = at.bottom - 3; y > at.top + (at.bottom - at.top) / 3; y -= 4)
            for (int x = at.right - 3; x > at.left + 2; x -= 4) {
                const POINT p{x, y};
                if (std::any_of(taken.begin(), taken.end(), [&](const RECT& r) {
                        return x >= r.left - 2 && x < r.right + 2 && y >= r.top - 2 && y < r.bottom + 2;
                    }))
                    continue;
                if (!zrtest::same_rect(zrtest::top_window_at(screen_.display(), p), at)) continue;
                ClickAt(p);
                WaitFor([&] { return Focus() == id; }, 2000);
                return;
            }
        ADD_FAILURE() << Named(id) << ": no free place of it to click on";
    }
    bool Gone(const std::string& id, int ms) {
        return WaitFor([&] { return !Visible().count(id); }, ms);
    }

    // The window of `fresh` highest in the stacking order must be its top
    // (only a topmost window that does not own it may stay above it) and
    // hold the keyboard. Failures name `step`; the window in front.
    std::string CheckFront(const std::string& step, const std::vector<std::string>& fresh, bool opened, bool stacking = true) {
        // The keyboard moves with the window: a moment to settle.
        std::string front;
        WaitFor(
            [&] {
                const std::vector<std::string> order = Stacking();
                for (auto it = order.rbegin(); it != order.rend(); ++it)
                    if (std::find(fresh.begin(), fresh.end(), *it) != fresh.end()) {
                        front = *it;
                        break;
                    }
                return !front.empty() && (!stacking || order.back() == front) && Focus() == front;
            },
            1500);
        if (front.empty()) front = fresh.back();
        HWND model = Model(front);
        const std::vector<std::string> order = Stacking();
        const auto at = std::find(order.begin(), order.end(), front);
        for (auto above = at == order.end() || !stacking ? order.end() : at + 1; above != order.end(); ++above) {
            HWND other = Model(*above);
            bool owns = false;
            for (HWND o = model ? GetWindow(model, GW_OWNER) : nullptr; o; o = GetWindow(o, GW_OWNER)) owns |= o == other;
            const bool topmost = other && (GetWindowLong(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
            if (topmost && !owns) continue;
            ADD_FAILURE() << step << ": " << Named(front) << (opened ? " opened" : " is in front again but lies")
                          << " under " << Named(*above) << (owns ? (topmost ? ", its topmost owner," : ", its owner,") : "")
                          << " in the screen's stacking order; expected on top (the order, top first: " << Order() << ")";
        }
        const std::string focus = Focus();
        if (focus != front) {
            ADD_FAILURE() << step << ": the keyboard is " << (focus.empty() ? "nowhere" : "on " + Named(focus))
                          << (opened ? " after " + Named(front) + " opened" : ", not back on " + Named(front))
                          << "; expected on " << Named(front) << " without a click";
            // As the user does: a click on the window, then on.
            ClickFree(front);
        }
        return front;
    }

    // A window opened is painted on the screen: where the model draws a
    // control with a frame or a text, the screen shows more than one colour
    // (a window mapped and never painted shows one, mostly black); a message
    // box is not mostly black.
    void Painted(const std::string& id, HWND w, const std::string& what) {
        const RECT at = XRect(id);
        const std::vector<uint32_t> all = Settled(at);
        if (!w) {
            if (zrtest::share_of(all, 0x000000) > 0.5)
                ADD_FAILURE() << what << ": the message box at " << Show(at) << " is " << static_cast<int>(zrtest::share_of(all, 0) * 100)
                              << " % black on the screen; expected painted";
            return;
        }
        std::vector<HWND> drawn;
        Controls(w, [](HWND c) {
            const std::string cls = Class(c);
            const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
            if (strcasecmp(cls.c_str(), "BUTTON") == 0) return (st & BS_TYPEMASK) == BS_PUSHBUTTON || (st & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            if (strcasecmp(cls.c_str(), "EDIT") == 0 || strcasecmp(cls.c_str(), "LISTBOX") == 0) return (st & WS_BORDER) != 0;
            return strcasecmp(cls.c_str(), "STATIC") == 0 && (st & 0x1F) <= SS_RIGHT && GetWindowTextLength(c) > 0;
        }, drawn);
        int one = 0;
        std::string which;
        for (HWND c : drawn) {
            RECT r{};
            GetWindowRect(c, &r);
            r = RECT{std::max(r.left, at.left), std::max(r.top, at.top), std::min(r.right, at.right), std::min(r.bottom, at.bottom)};
            if (r.right - r.left < 4 || r.bottom - r.top < 4) continue;
            const POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            if (!zrtest::same_rect(zrtest::top_window_at(screen_.display(), mid), at)) continue;  // another window over it
            const std::vector<uint32_t> px = Pixels(r);
            if (px.empty() || std::all_of(px.begin(), px.end(), [&](uint32_t p) { return p == px.front(); })) {
                ++one;
                if (which.empty()) which = Class(c) + " " + std::to_string(GetDlgCtrlID(c)) + " \"" + Text(c) + "\" at " + Show(r);
            }
        }
        if (one)
            ADD_FAILURE() << what << ": " << one << " of its " << drawn.size() << " controls show one colour on the screen (the first: "
                          << which << "); the window is " << static_cast<int>(zrtest::share_of(all, 0) * 100)
                          << " % black; expected painted";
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

    // The controls of a window and of the windows in it that `is` takes, in their order.
    static void Controls(HWND w, const std::function<bool(HWND)>& is, std::vector<HWND>& out, int depth = 0) {
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!IsWindowVisible(c)) continue;
            if (is(c)) out.push_back(c);
            if (depth < 3) Controls(c, is, out, depth + 1);
        }
    }
    static bool OpensADialog(HWND c) {
        const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
        const std::string t = Plain(Text(c));
        return strcasecmp(Class(c).c_str(), "BUTTON") == 0 &&
               ((st & BS_TYPEMASK) == BS_PUSHBUTTON || (st & BS_TYPEMASK) == BS_DEFPUSHBUTTON) && t.size() >= 3 &&
               t.compare(t.size() - 3, 3, "...") == 0;
    }

    // Each button of the window in front that opens a dialog, pressed by a
    // click where it is on the screen; the dialog it opens looked at and
    // closed by the keyboard, and the keyboard back on the window.
    void PressButtons(const std::string& id, HWND w, const std::string& what, std::set<HWND>& looked) {
        std::vector<HWND> buttons;
        Controls(w, OpensADialog, buttons);
        for (HWND b : buttons) {
            const std::string text = Plain(Text(b));
            const std::string step = what + " > button \"" + text + "\"";
            if (const char* why = WhyNotPressed(text)) {
                std::printf("    not pressed \"%s\": %s\n", text.c_str(), why);
                continue;
            }
            if (!IsWindowEnabled(b)) {
                std::printf("    not pressed \"%s\": disabled\n", text.c_str());
                continue;
            }
            std::printf("    press \"%s\"\n", text.c_str());
            std::fflush(stdout);
            RECT r{};
            GetWindowRect(b, &r);
            const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            if (!zrtest::same_rect(zrtest::top_window_at(screen_.display(), p), XRect(id))) {
                ADD_FAILURE() << step << ": the button at " << Show(r) << " is not on the screen (another window covers it)";
                continue;
            }
            const std::set<std::string> before = Visible();
            ClickAt(p);
            const bool opened = WaitFor(
                [&] {
                    for (const std::string& v : Visible())
                        if (!before.count(v)) return true;
                    return false;
                },
                10000);
            if (!opened) {
                ADD_FAILURE() << step << " opened no window";
                continue;
            }
            CloseAll(before, step, looked, 1);
            if (!Visible().count(id)) {
                ADD_FAILURE() << step << ": " << what << " went with the dialog";
                return;
            }
            CheckFront("after the dialog of " + step + " closed", {id}, false);
        }
    }

    // Each check box of a window's check-box trees: the first item at the
    // root clicked on its box where the tree lays it out must tick, in the
    // tree and on the screen, and a second click takes the tick away.
    void TickTrees(const std::string& id, HWND w, const std::string& what) {
        std::vector<HWND> trees;
        Controls(w, [](HWND c) {
            return strcasecmp(Class(c).c_str(), "SysTreeView32") == 0 && (GetWindowLong(c, GWL_STYLE) & TVS_CHECKBOXES);
        }, trees);
        for (HWND tree : trees) {
            const auto item = static_cast<LPARAM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            const std::string step = what + " > the tree " + std::to_string(GetDlgCtrlID(tree));
            if (!item) {
                std::printf("    the tree %d is empty\n", GetDlgCtrlID(tree));
                continue;
            }
            ++trees_;
            auto state = [&] {
                return static_cast<int>((SendMessage(tree, TVM_GETITEMSTATE, static_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) &
                                         TVIS_STATEIMAGEMASK) >> 12);
            };
            // A root item's box: after the root's lines (one indent), 16 wide, in the item's row.
            const int height = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
            const int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
            const RECT client = zrtest::client_on_screen(tree);
            const RECT box{client.left + indent + 2, client.top + 1, client.left + indent + 2 + 16, client.top + height - 1};
            const POINT p{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
            std::printf("    tick the first box of the tree %d\n", GetDlgCtrlID(tree));
            std::fflush(stdout);
            if (!zrtest::same_rect(zrtest::top_window_at(screen_.display(), p), XRect(id))) {
                ADD_FAILURE() << step << ": its first box at " << Show(box) << " is not on the screen (another window covers it)";
                continue;
            }
            const int was = state();
            ClickAt(p);
            if (!WaitFor([&] { return state() == 2; }, 3000)) {
                ADD_FAILURE() << step << ": a click on the box of its first item (at " << p.x << "," << p.y
                              << ") leaves its state " << state() << " (was " << was << "); expected 2, ticked";
                // The keyboard's way, for the look of a tick: Space on the item the click selected.
                Type("space");
                if (!WaitFor([&] { return state() == 2; }, 3000)) {
                    ADD_FAILURE() << step << ": Space on its first item does not tick it either (state " << state() << ")";
                    continue;
                }
            }
            // The tick drawn: the item's row looks other ticked than unticked (selected both times).
            const RECT row{client.left, client.top, client.right, client.top + height};
            const std::vector<uint32_t> ticked = Settled(row);
            ClickAt(p);
            if (!WaitFor([&] { return state() == 1; }, 3000)) {
                ADD_FAILURE() << step << ": a second click on the box leaves its state " << state() << "; expected 1, unticked";
                Type("space");
                WaitFor([&] { return state() == 1; }, 3000);
            }
            if (state() == 1 && Settled(row) == ticked)
                ADD_FAILURE() << step << ": its first item's row at " << Show(row)
                              << " looks the same on the screen ticked and unticked; expected a tick drawn in its box";
        }
    }

    // Every window that opened since `before` looked at and closed by the
    // keyboard, the one in front first, until none is left. A window is
    // given Escape, then Alt+F4 (again when a question it asked was
    // answered); a message box Enter (its default button), then Y, then
    // Escape. The keys go to whatever holds the keyboard: the window in
    // front must hold it. At depth 0 each window's buttons that open
    // dialogs are pressed and its trees' boxes ticked.
    void CloseAll(const std::set<std::string>& before, const std::string& command, std::set<HWND>& looked, int depth = 0) {
        std::map<std::string, int> tries;
        std::set<std::string> checked;
        std::string last;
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
            // The one in front must have the keyboard: looked at as it opens, and again when what was in front of it went.
            std::string id;
            {
                std::vector<std::string> mine;
                for (const std::string& s : Stacking())
                    if (std::find(fresh.begin(), fresh.end(), s) != fresh.end()) mine.push_back(s);
                const std::string top = mine.empty() ? fresh.back() : mine.back();
                if (checked.insert(top + "|" + last).second)
                    id = CheckFront(last.empty() ? command : command + ", after " + last + " closed", fresh, !tries.count(top));
                else
                    id = top;
            }
            const std::string title = XName(id);
            HWND w = Model(id);
            const std::string what = command + " -> \"" + title + "\"";
            if (!tries.count(id)) {
                std::printf("%*sopened \"%s\"%s\n", 2 + 2 * depth, "", title.c_str(), w ? "" : " (a message box)");
                std::fflush(stdout);
                tries[id] = 0;
                Painted(id, w, what);
                if (w && looked.insert(w).second) {
                    Look(w, what);
                    if (depth == 0) {
                        TickTrees(id, w, what);
                        PressButtons(id, w, what, looked);
                    }
                }
            }
            static const std::vector<std::string> kWindow = {"Escape", "alt+F4", "alt+F4", "alt+F4"};
            static const std::vector<std::string> kBox = {"Return", "y", "Escape"};
            const std::vector<std::string>& keys = w ? kWindow : kBox;
            int& n = tries[id];
            if (n < static_cast<int>(keys.size())) {
                if (Focus() != id) ClickFree(id);
                Type(keys[static_cast<size_t>(n++)]);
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
                if (!Visible().count(id)) last = "\"" + title + "\"";
                continue;
            }
            ADD_FAILURE() << what << " does not close by the keyboard";
            // Out of the way, so the walk goes on.
            const DWORD pid = XPid(id);
            if (w) PostMessage(w, WM_CLOSE, 0, 0);
            if (!Gone(id, 3000) && pid && static_cast<pid_t>(pid) != menuPid_) kill(static_cast<pid_t>(pid), SIGKILL);
            Gone(id, 3000);
            tries[id] = 0;
            last = "\"" + title + "\"";
        }
        ADD_FAILURE() << command << ": its windows do not all close";
    }

    zrtest::Xvfb screen_;
    std::unique_ptr<zrtest::UnitPeer> managers_;
    // Check-box trees with items that were ticked.
    int trees_ = 0;
};

TEST_F(ScreenWalk, EveryMenuCommandOpensWindowsThatFitAndCloseByTheKeyboard) {
    // The screen saver may be started from the menu while a user is signed on, so its command is walked too.
    Setting("ScreenSave", "Aktiv", "ALL");
    PrepareWorld();
    StartSuite();
    SignOn("OPR", "cold42");
    PushAlarms();
    std::string menuX;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string ids = X("search --onlyvisible --pid " + std::to_string(menuPid_) + " --name '^ZRM Menu'");
            menuX = ids.substr(0, ids.find('\n'));
            return !menuX.empty();
        },
        30000))
        << "the main menu is not on the screen";
    // The pointer out of the way: keys go where the keyboard is, never to the window under it.
    X("mousemove --sync 0 0");
    // The main menu's own window, as the sign-on leaves it.
    Look(menu_, "the main menu");
    Painted(menuX, menu_, "the main menu");
    // The receiver's pop-up may hold the keyboard now: the operator clicks the menu.
    std::printf("the keyboard is on %s\n", Named(Focus()).c_str());
    if (Focus() != menuX) ClickFree(menuX);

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
        if (Focus() != menuX) {
            // Said after the step before; a click on the menu to go on.
            ClickFree(menuX);
        }
        Type(c.keys);
        // What it opens: a window of the main menu or of a program it starts.
        const bool opened = WaitFor(
            [&] {
                for (const std::string& id : Visible())
                    if (!before.count(id)) return true;
                return false;
            },
            15000);
        if (!opened) {
            ADD_FAILURE() << c.path << " (" << c.id << ") opened no window; the keyboard is on " << Named(Focus());
            Type("Escape Escape Escape");
            continue;
        }
        CloseAll(before, c.path, looked);
        // The main menu takes the keys again without a click.
        // (Windows of the plant that were up before may lie above it: the
        // one on top of the screen may take the keys in its place.)
        std::string focus;
        WaitFor([&] { return !(focus = Focus()).empty(); }, 1500);
        if (focus.empty() || (focus != menuX && focus != Stacking().back()))
            CheckFront("after the windows of " + c.path + " closed", {menuX}, false, false);
    }
    EXPECT_GT(trees_, 0) << "no window showed a check-box tree with the plant's logs";
    std::printf("walked %zu commands in %lu s\n", commands.size(), (GetTickCount() - start) / 1000ul);
    // Exit, chosen by the keyboard and its question answered by Enter, ends the suite.
    for (const Command& c : commands)
        if (c.id == scenario::kMenuExit) {
            const std::set<std::string> before = Visible();
            if (Focus() != menuX) ClickFree(menuX);
            Type(c.keys);
            std::set<std::string> answered;
            EXPECT_TRUE(WaitFor(
                [&] {
                    for (const std::string& id : Visible())
                        if (!before.count(id) && answered.insert(id).second) {
                            CheckFront("Exit", {id}, true);
                            Type("Return");
                        }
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
