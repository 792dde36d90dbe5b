// Every dialog template of every program of the suite (and of the libraries
// they load), as each program registers them: each dialog is made from its
// template headless, with the conversion of dialog units every dialog gets,
// no control of it lies outside the dialog's client area, no two visible
// controls lie on each other, and the text of every visible label and
// button fits it in the dialog's font.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commctrl.h"
#include "windows.h"
#include "zrtest/session_fixture.h"
#include "zrtest/text_fit.h"

namespace {

// Runs each program listed in ZRM_TEMPLATE_PROGRAMS as a child process that writes its dialog
// templates to a text file, then rebuilds those templates and measures the dialogs made from them.
// TemplatesOf starts the program, waits for it and parses the file into Found records, each a
// template with the module that registered it. The test makes one hidden dialog per distinct
// module and id, and walks its child windows twice: once for cut text and overlaps, once for the
// client area bounds. Problems with a program or a dialog are recorded without stopping, so one
// run reports on the whole suite.
struct Found {
    std::string module;
    zrm::DialogTemplate t;
};

// An empty part between two separators is kept, but none is added after a trailing one: "a||b"
// gives three parts, "a|" gives one and an empty string gives none. Callers therefore check the
// size before indexing.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

// The templates a program writes with ZRM_DIALOG_TEMPLATES set (it ends once its own table is written).
std::vector<Found> TemplatesOf(const std::string& program, const std::string& out, std::string* error) {
    // A file left by an earlier run must not pass for this program's output.
    std::remove(out.c_str());
    const pid_t pid = fork();
    // The variables are set after the fork, so the test process keeps its own environment. execl
    // returns only on failure; _exit then leaves without running the exit handlers inherited from
    // the test runner.
    if (pid == 0) {
        setenv("ZRM_DIALOG_TEMPLATES", out.c_str(), 1);
        setenv("ZRM_PRESENTATION", "headless", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    // Up to 2000 polls of 10 ms each, so about 20 seconds plus overhead.
    for (int waited = 0; waited < 20000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        usleep(10000);
        // Keeps -1 as the mark of a child still running; the check after the loop depends on it.
        status = -1;
    }
    if (status == -1) {
        kill(pid, SIGKILL);
        // Collects the killed child so that it doesn't stay behind as a zombie.
        waitpid(pid, nullptr, 0);
        *error = "did not end after writing its templates";
        return {};
    }
    // The raw wait status goes into the message, not the exit code: a failed execl, exit code 127,
    // shows as 32512 (127 * 256).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ended with status " + std::to_string(status);
        return {};
    }
    std::vector<Found> found;
    std::ifstream in(out, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "dialog") {
            Found f;
            std::string style, ex, cls;
            int x, y, cx, cy;
            unsigned points;
            // The styles are read as words because they are hexadecimal without the stream being
            // told so; stoul converts them with base 16 below. The font and caption may hold
            // spaces, so they come after the bar and are cut from the whole line instead.
            w >> f.module >> f.t.id >> style >> ex >> x >> y >> cx >> cy >> points >> cls;
            f.t.style = static_cast<DWORD>(std::stoul(style, nullptr, 16));
            f.t.exstyle = static_cast<DWORD>(std::stoul(ex, nullptr, 16));
            f.t.x = static_cast<short>(x), f.t.y = static_cast<short>(y);
            f.t.cx = static_cast<short>(cx), f.t.cy = static_cast<short>(cy);
            f.t.point_size = static_cast<WORD>(points);
            const size_t bar = line.find('|');
            const std::vector<std::string> texts = Split(line.substr(bar + 1), '|');
            f.t.font = texts.empty() ? "" : texts[0];
            f.t.caption = texts.size() > 1 ? texts[1] : "";
            found.push_back(f);
        } else if (kind == "item" && !found.empty()) {
            zrm::DialogItemTemplate i;
            std::string style, ex;
            int x, y, cx, cy, hidden;
            w >> i.id >> i.cls >> style >> ex >> x >> y >> cx >> cy >> hidden;
            // The text after the bar, its line breaks written as \n.
            const size_t bar = line.find('|');
            // Without a bar the loop starts at the end of the line and the text stays empty. Only
            // the first bar separates, so later ones belong to the text. A backslash not followed
            // by n is kept as it is.
            for (size_t k = bar == std::string::npos ? line.size() : bar + 1; k < line.size(); ++k)
                if (line[k] == '\\' && k + 1 < line.size() && line[k + 1] == 'n') {
                    i.text += '\n';
                    ++k;
                } else {
                    i.text += line[k];
                }
            i.style = static_cast<DWORD>(std::stoul(style, nullptr, 16));
            i.exstyle = static_cast<DWORD>(std::stoul(ex, nullptr, 16));
            i.x = static_cast<short>(x), i.y = static_cast<short>(y);
            i.cx = static_cast<short>(cx), i.cy = static_cast<short>(cy);
            i.hidden = hidden != 0;
            // An item belongs to the dialog line last read before it, so the order of lines in the
            // file matters.
            found.back().t.items.push_back(i);
        }
    }
    return found;
}

// FALSE for every message leaves all handling to the dialog manager, so none of a program's own
// setup code runs.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class DialogTemplates : public zrtest::SessionTest {};

TEST_F(DialogTemplates, NoControlOfAnyProgramLiesOutsideItsDialog) {
    InitCommonControls();
    WNDCLASS holder{};
    holder.lpfnWndProc = DefWindowProc;
    holder.lpszClassName = "TemplateHolder";
    RegisterClass(&holder);
    // Serves as parent for templates with WS_CHILD, which can't be created without one.
    HWND parent = CreateWindowEx(0, "TemplateHolder", "", WS_OVERLAPPEDWINDOW, 0, 0, 3000, 3000, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(parent);
    // A library's dialog turns up with each program that loads the library but is checked once. A
    // program's own dialogs come under the module word "program", replaced by the program's name
    // below, so that the same id in two programs counts as two dialogs.
    std::set<std::pair<std::string, int>> seen;
    int dialogs = 0;
    for (const std::string& path : Split(ZRM_TEMPLATE_PROGRAMS, ',')) {
        // With no slash in the path, rfind gives npos, which wraps to 0 when 1 is added, and the
        // whole path is the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        std::string error;
        const std::vector<Found> all = TemplatesOf(path, session().root() + "/" + name + ".txt", &error);
        EXPECT_TRUE(error.empty()) << name << ": " << error;
        EXPECT_FALSE(all.empty()) << name << ": no dialog template written";
        for (Found f : all) {
            const std::string module = f.module == "program" ? name : f.module;
            if (!seen.insert({module, f.t.id}).second) continue;
            ++dialogs;
            // The controls' own classes are the programs'; here plain windows of the same name stand in.
            for (const auto& i : f.t.items) {
                WNDCLASS wc{};
                // Standard controls and classes registered for an earlier dialog are already known
                // and stay as they are.
                if (GetClassInfo(nullptr, i.cls.c_str(), &wc)) continue;
                wc.lpfnWndProc = DefWindowProc;
                wc.lpszClassName = i.cls.c_str();
                RegisterClass(&wc);
            }
            f.t.window_class.clear();
            f.t.style &= ~static_cast<DWORD>(WS_VISIBLE);
            const std::string what = module + " dialog " + std::to_string(f.t.id) + " \"" + f.t.caption + "\"";
            HWND d = CreateDialogIndirectParam(nullptr, &f.t, (f.t.style & WS_CHILD) ? parent : nullptr, Quiet, 0);
            if (!d) {
                ADD_FAILURE() << what << " could not be made";
                continue;
            }
            RECT client{};
            GetClientRect(d, &client);
            // Control rectangles come in screen coordinates; this origin turns them into client
            // ones. A control at screen (130,240) with the origin at (100,200) lies at (30,40).
            POINT origin{0, 0};
            ClientToScreen(d, &origin);
            // Two visible controls of one dialog do not lie on each other (a
            // group box or a frame holds others, an empty static holds the
            // place of what it wholly holds).
            std::vector<std::pair<HWND, RECT>> placed;
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                // Tests the control's own style bit, since IsWindowVisible would be false for
                // every child of a dialog that isn't shown.
                if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
                // Comes before the group box and frame exemptions, so a group box's caption is
                // checked for fit too.
                const std::string cut = zrtest::TextCut(c);
                if (!cut.empty()) {
                    char text[256] = {};
                    GetWindowText(c, text, sizeof text);
                    ADD_FAILURE() << what << ": control " << GetDlgCtrlID(c) << " \"" << text << "\" is cut: " << cut;
                }
                char cls[64] = {};
                GetClassName(c, cls, sizeof cls);
                const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
                if (strcasecmp(cls, "BUTTON") == 0 && (st & 0xF) == BS_GROUPBOX) continue;
                if (strcasecmp(cls, "STATIC") == 0 && ((st & 0x1F) >= SS_BLACKRECT && (st & 0x1F) <= SS_WHITEFRAME)) continue;
                if (strcasecmp(cls, "STATIC") == 0 && ((st & 0x1F) >= SS_ETCHEDHORZ && (st & 0x1F) <= SS_ETCHEDFRAME)) continue;
                RECT r{};
                GetWindowRect(c, &r);
                if (r.right <= r.left || r.bottom <= r.top) continue;
                // True when s is a static without text and its rectangle wholly holds the other.
                // It is asked both ways round below, because either control of the pair may come
                // first.
                auto place = [](HWND s, const RECT& outer, const RECT& inner) {
                    char k[16] = {};
                    GetClassName(s, k, sizeof k);
                    return strcasecmp(k, "STATIC") == 0 && GetWindowTextLength(s) == 0 && inner.left >= outer.left &&
                           inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
                };
                for (const auto& [other, o] : placed) {
                    if (place(other, o, r) || place(c, r, o)) continue;
                    // The common part of both rectangles. (10,10)-(60,24) and (50,10)-(90,24)
                    // share (50,10)-(60,24) and fail; if the second began at 60, left and right
                    // would both be 60, so controls that only touch pass.
                    const RECT both{std::max(r.left, o.left), std::max(r.top, o.top), std::min(r.right, o.right),
                                    std::min(r.bottom, o.bottom)};
                    if (both.left < both.right && both.top < both.bottom)
                        ADD_FAILURE() << what << ": controls " << GetDlgCtrlID(other) << " and " << GetDlgCtrlID(c)
                                      << " lie on each other at " << Show(both);
                }
                // Added after the comparison, so a control never meets itself and each pair is
                // tested once.
                placed.emplace_back(c, r);
            }
            size_t k = 0;
            // This pass skips nothing: hidden controls, group boxes and frames must lie inside the
            // client area too.
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++k) {
                RECT r{};
                GetWindowRect(c, &r);
                char cls[64] = {};
                GetClassName(c, cls, sizeof cls);
                // The low two bits tell the kinds of combo box apart. For a drop-down with a field
                // height of 16, a rectangle 120 high is cut to 22; one already shorter keeps its
                // height.
                const DWORD st = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
                // A drop-down combo box is its selection field; its list drops below it.
                if (strcasecmp(cls, "COMBOBOX") == 0 && (st & 3) != CBS_SIMPLE)
                    r.bottom = r.top + std::min<LONG>(r.bottom - r.top, static_cast<LONG>(SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6);
                const RECT in{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
                EXPECT_TRUE(in.left >= 0 && in.top >= 0 && in.right <= client.right && in.bottom <= client.bottom)
                    << what << ": control " << GetDlgCtrlID(c) << " (" << cls << ") at " << Show(in)
                    << " outside the client area " << Show(client);
            }
            DestroyWindow(d);
        }
    }
    // Guards against passing with little or nothing examined: 101 distinct dialogs are the fewest
    // that satisfy it, counting those that could not be made.
    EXPECT_GT(dialogs, 100);
    DestroyWindow(parent);
}

}  // namespace
