// The trace viewer: the line a record shows as, the viewer started on demand
// by a program's trace, and its window, log file and menus acted on as a
// user would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ServiceMessage.h"
#include "ZRTrace.h"
#include "zrplatform/automation.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

// Checks the trace viewer from the single line up to the running program. The TraceLine test calls
// BuildTraceLine on records made by Record and Line. ViewerProcess spawns real programs and looks
// at the viewer from outside, through window messages, the registry and TESK.INI. Viewer instead
// creates CZRTraceApp inside the test process, so its tests can reach the frame's members and
// answer its dialogs. Both fixtures set ZRM_CONFIG_DIR below the session's root before a viewer
// starts, and close the viewer before the session is torn down.
extern char** environ;

namespace {

namespace drv = zrm::driver;

// The result borrows the string's memory, so bytes must outlive it. cbData is the string's full
// size, with embedded and closing NULs counted.
COPYDATASTRUCT Record(const std::string& bytes, ULONG_PTR code = CD_ZRTRACE) {
    COPYDATASTRUCT cds{};
    cds.dwData = code;
    cds.cbData = static_cast<DWORD>(bytes.size());
    cds.lpData = const_cast<char*>(bytes.data());
    return cds;
}

// Returns the buffer up to its first NUL. For a refused record the cases below expect "", so
// BuildTraceLine has to leave a terminated, empty line when it returns false.
std::string Line(const std::string& bytes, bool time, bool module, bool* ok = nullptr) {
    char line[kLineBufferSize];
    COPYDATASTRUCT cds = Record(bytes);
    bool r = BuildTraceLine(cds, time, module, "12:34:56", line);
    if (ok) *ok = r;
    return line;
}

TEST(TraceLine, PrefixesLineEndsAndBounds) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the literals; a plain char pointer would end at the first
    // one. "ZRCB\0start\n\0"s holds 12 bytes: 4 for the module, its NUL, 5 letters, the line feed
    // and the closing NUL.
    struct Case {
        std::string bytes;
        bool time, module;
        std::string want;
        bool ok;
    } cases[] = {
        {"ZRCB\0start\n\0"s, true, true, "12:34:56 [ZRCB] start\r\n", true},
        {"ZRCB\0start\n\0"s, false, false, "start\r\n", true},
        {"ZRCB\0a\nb\0"s, false, true, "[ZRCB] a\r\nb", true},
        {"ZRCB\0ab\0cd\0"s, false, false, "ab", true},     // a NUL inside the text ends it
        {"ZRCB\0abcdef"s, false, false, "abcdef", true},   // no closing NUL: the length ends it
        {"ZRCB\0"s, false, true, "[ZRCB] ", true},        // the empty line of an over-long text
        {"ZRCB-no-separator"s, false, true, "", false},     // a record without its module name
        {""s, false, false, "", false},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Line(c.bytes, c.time, c.module, &ok), c.want) << c.want;
        EXPECT_EQ(ok, c.ok) << c.want;
    }
    // Only as many bytes as the record's length are read.
    std::string bytes = "M\0xyz"s;
    char line[kLineBufferSize];
    COPYDATASTRUCT cds = Record(bytes);
    // Four bytes are M, NUL, x and y. The z is still in memory behind them but must not show.
    cds.cbData = 4;
    ASSERT_TRUE(BuildTraceLine(cds, false, false, "", line));
    EXPECT_STREQ(line, "xy");
    // The same bytes were accepted above with the default code, so code 2251 is what causes this
    // refusal.
    EXPECT_FALSE(BuildTraceLine(Record(bytes, 2251), false, false, "", line));

    // Copying stops when the write position reaches 1025 less the prefixes;
    // a line feed there may add one character beyond.
    std::string text(1200, 'a');
    // Without a prefix the limit is the full 1025 characters. With "[P] " it drops by 4 to 1021,
    // and the prefix counts towards that total.
    EXPECT_EQ(Line("P\0"s + text, false, false).size(), 1025u);
    EXPECT_EQ(Line("P\0"s + text, false, true).size(), 1025u - 4u);  // "[P] " written, then 1017 of the text
    // After 1024 letters the position is still below 1025, so the line feed is taken and becomes
    // two characters. The line is then 1026 long, and kLineBufferSize must also leave room for its
    // NUL.
    EXPECT_EQ(Line("P\0"s + std::string(1024, 'a') + "\n", false, false), std::string(1024, 'a') + "\r\n");
}

// ---- the viewer as a program ----

class ViewerProcess : public zrtest::SessionTest {
protected:
    // The base class goes first because session() supplies the root. The environment variable is
    // set here so that spawned programs inherit it. The first number in Options is the trace
    // switch, on at the start, and the peer is copied as ZRCB, the module name the tests expect in
    // the lines.
    void SetUp() override {
        SessionTest::SetUp();
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[ZRTrace]\r\nOptions=1,0,0\r\n";
        std::filesystem::copy_file(std::string(ZRM_TEST_BIN_DIR) + "/ZRTrace", program_file("ZRTrace"));
        std::filesystem::copy_file(std::string(ZRM_TEST_TESTS_DIR) + "/trace_peer", program_file("ZRCB"));
    }
    // The close is posted, so a viewer that does not respond cannot block the test. It gets up to
    // 3 seconds (300 waits of 10 ms), after which a remaining process is ended by name. This comes
    // before the base class takes the session down.
    void TearDown() override {
        if (HWND v = FindWindow(kMainWindowClass, nullptr)) PostMessage(v, WM_CLOSE, 0, 0);
        for (int i = 0; i < 300 && FindWindow(kMainWindowClass, nullptr); ++i) Sleep(10);
        zrm::terminate_processes_by_name("ZRTrace", 0);
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }
    // Runs a program to its end and returns its exit code, or 200 if it did not exit normally, for
    // example after a signal. argv[0] must be a path, since posix_spawn does not search PATH. The
    // const_cast is there because the argument array takes non-const pointers.
    static int Run(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 200;
    }
    // Reads at most 4095 characters. The viewer is another process, so its text can be had through
    // WM_GETTEXT but not through its objects.
    static std::string Shown(HWND viewer) {
        char text[4096] = {};
        // The text window is the frame's one child (its id is not known outside its process).
        SendMessage(GetWindow(viewer, GW_CHILD), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The test calls this before a viewer exists, so that the viewer finds the value when it
    // starts.
    static void SetSetting(const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\ZRM\\ZR Trace\\Settings", 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    static std::string Setting(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ZRM\\ZR Trace\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<none>";
        char value[256] = {};
        DWORD type = 0, size = sizeof value;
        LSTATUS st = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
        RegCloseKey(key);
        if (st != ERROR_SUCCESS) return "<none>";
        return type == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(value)) : std::string(value);
    }
};

// Run returns when the traced program has ended, and the window is read at once without polling.
// The test therefore relies on a line being delivered before its sender exits.
TEST_F(ViewerProcess, StartedOnDemandByAProgramsTraceAndShowsItsLines) {
    SetSetting("ShowApplFileName", 1);
    std::string prog = program_file("ZRCB");
    // No viewer runs: the core library starts it, and the line arrives.
    EXPECT_EQ(Run({prog, "trace", "7"}), 0);
    HWND viewer = FindWindow(kMainWindowClass, nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(Shown(viewer), "[ZRCB] x=7");
    // The next program's line follows directly (no line feed of its own).
    EXPECT_EQ(Run({prog, "trace", "8"}), 0);
    EXPECT_EQ(Shown(viewer), "[ZRCB] x=7[ZRCB] x=8");

    // "Trace On" switched off in the viewer stops every program from sending.
    PostMessage(viewer, WM_COMMAND, ID_TRACE_ON, 0);
    // PostMessage returns before the viewer has acted. The loop waits up to 2 seconds for the
    // switched-off state to reach TESK.INI; without it the next program could still find tracing
    // on.
    for (int i = 0; i < 200; ++i) {
        char opts[50] = {};
        GetPrivateProfileString("ZRTrace", "Options", "", opts, sizeof opts, program_file("TESK.INI").c_str());
        if (std::string(opts) == "0,0,0") break;
        Sleep(10);
    }
    EXPECT_EQ(Run({prog, "trace", "9"}), 0);
    EXPECT_EQ(Shown(viewer), "[ZRCB] x=7[ZRCB] x=8");

    // A second start brings the first to the front and ends.
    EXPECT_EQ(Run({program_file("ZRTrace")}), 0);
    // The same handle shows that the first window stayed and no other took its place.
    EXPECT_EQ(FindWindow(kMainWindowClass, nullptr), viewer);

    // Closing keeps the settings and the placement.
    PostMessage(viewer, WM_CLOSE, 0, 0);
    // The settings are read back after the window is gone, so the viewer must have written them by
    // then.
    for (int i = 0; i < 300 && IsWindow(viewer); ++i) Sleep(10);
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_EQ(Setting("ShowApplFileName"), "1");
    EXPECT_EQ(Setting("OutputToWindow"), "1");
    // No font was chosen in this test, so this is the default.
    EXPECT_EQ(Setting("Font"), "Courier,8,400,0");
    int fields = 0;
    // Counts commas, so 9 means ten values in the stored placement.
    for (char c : Setting("MainWindow")) fields += c == ',';
    EXPECT_EQ(fields, 9);
}

// ---- the viewer's windows in the test process ----

class Viewer : public zrtest::SessionTest {
protected:
    // Tracing is switched on through ZRTraceSetOptions before Start, because a viewer with tracing
    // off refuses records.
    void SetUp() override {
        SessionTest::SetUp();
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        ZRTraceSetOptions(1, 0, 0);
        ::chdir(session().root().c_str());
        Start();
    }
    void TearDown() override {
        Stop();
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }
    // InitInstance gives up when it finds a viewer window, so an earlier viewer must have been
    // stopped first. The frame pointer is borrowed from the application.
    void Start() {
        app = std::make_unique<CZRTraceApp>();
        app->m_argv = {"ZRTrace"};
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
    }
    // The order counts: WM_CLOSE lets the frame store its settings, pump() handles what is still
    // queued, and ExitInstance ends the record interface before the application is freed. The null
    // checks let it run after a failed Start or a second time.
    void Stop() {
        if (frame && frame->m_hWnd) frame->SendMessage(WM_CLOSE);
        drv::pump();
        if (app) app->ExitInstance();
        app.reset();
        frame = nullptr;
    }
    // Sends module, NUL, text, NUL, so Trace("P", "a\n") is a record of 5 bytes. The send returns
    // after the frame has handled it, so the local string lives long enough. The result is 1 for a
    // record taken and 0 for one refused.
    LRESULT Trace(const std::string& module, const std::string& text) {
        std::string bytes = module + std::string(1, '\0') + text + std::string(1, '\0');
        COPYDATASTRUCT cds = Record(bytes);
        return frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    std::string Shown() {
        CString s;
        frame->m_wndBuf.GetWindowText(s);
        return s.GetString();
    }
    // Binary mode keeps each carriage return, so the text compares byte for byte. A file that
    // cannot be opened reads as empty.
    static std::string FileText(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // False means the command could not be chosen, as with a grayed item; the tests use that to
    // check the enabled state.
    bool Menu(UINT id) { return drv::menu_command(frame->m_hWnd, id); }
    // Check marks are brought up to date when a menu opens, so WM_INITMENUPOPUP is sent before the
    // state is read. GetMenuState gives -1 for a popup without the item, and the search goes on.
    // False can thus mean unchecked or not found.
    bool Checked(UINT id) {
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(::GetMenu(frame->m_hWnd)), 0);
        HMENU menu = ::GetMenu(frame->m_hWnd);
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            HMENU sub = ::GetSubMenu(menu, i);
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
            UINT state = ::GetMenuState(sub, id, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1)) return (state & MF_CHECKED) != 0;
        }
        return false;
    }

    std::unique_ptr<CZRTraceApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(Viewer, RefusesRecordsWhileTraceIsOffAndClearsAReadOnlyWindow) {
    EXPECT_EQ(Trace("ALVIEW32", "one\n"), 1);
    EXPECT_EQ(Shown(), "one\r\n");
    EXPECT_TRUE(Checked(ID_TRACE_ON));
    ASSERT_TRUE(Menu(ID_TRACE_ON));
    EXPECT_FALSE(Checked(ID_TRACE_ON));
    EXPECT_EQ(Trace("ALVIEW32", "two\n"), 0);
    EXPECT_EQ(Shown(), "one\r\n");
    // Another code is not a trace record.
    std::string bytes("M\0x\0", 4);
    COPYDATASTRUCT cds = Record(bytes, 2252);
    // Tracing was off since the earlier toggle. It is switched on again so that the 0 below comes
    // from code 2252 and not from the switch.
    ASSERT_TRUE(Menu(ID_TRACE_ON));
    EXPECT_EQ(frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);

    // Read only is on from the start, so the clear that follows must work although the user cannot
    // type in the window.
    EXPECT_TRUE(frame->m_wndBuf.GetStyle() & ES_READONLY);
    ASSERT_TRUE(Menu(ID_EDIT_CLEAR_ALL));
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(Menu(ID_EDIT_CLEAR_ALL));  // grayed once empty
    EXPECT_FALSE(Menu(ID_FILE_SAVE_BUFFER));
    ASSERT_TRUE(Menu(ID_OPTIONS_READONLY));
    EXPECT_FALSE(frame->m_wndBuf.GetStyle() & ES_READONLY);
}

TEST_F(Viewer, AFullWindowDropsItsOldestLinesWhenRotating) {
    // Ten-line blocks of 100 characters each fill the 65535 characters.
    std::string line(98, 'x');
    // A line is a digit, 97 x, CR and LF: 100 characters. 655 lines make 65500, and the next would
    // pass 65535, so 660 lines force a drop. The digit i % 10 marks a line's place in its block of
    // ten.
    for (int i = 0; i < 660; ++i) Trace("P", std::to_string(i % 10) + line.substr(1) + "\n");
    std::string shown = Shown();
    EXPECT_LE(shown.size(), 65535u);
    EXPECT_EQ(shown.substr(shown.size() - 100), "9" + line.substr(1) + "\r\n");  // the newest line is whole
    EXPECT_EQ(shown.substr(0, 1), "0");  // ten lines at a time went
    // A remainder would mean that a line had been cut in part.
    EXPECT_EQ(shown.size() % 100, 0u);

    // Without rotation a line that does not fit is cut where the window is full.
    ASSERT_TRUE(Menu(ID_OPTIONS_ROTATING));
    while (Shown().size() + 100 <= 65535) Trace("P", line + "\n");
    size_t before = Shown().size();
    Trace("P", line + "\n");
    EXPECT_EQ(Shown().size(), 65535u);
    EXPECT_LT(before, 65535u);
}

TEST_F(Viewer, LogFileTakesTheLinesAndItsSettingsLockWhileOpen) {
    frame->m_logFileName = (session().root() + "/trace.log").c_str();
    ASSERT_TRUE(Menu(ID_OUTPUT_FILE));
    EXPECT_TRUE(Checked(ID_OUTPUT_FILE));
    ASSERT_TRUE(Menu(ID_OPTIONS_TIME));
    ASSERT_TRUE(Menu(ID_OPTIONS_APPNAME));
    Trace("ZRCB", "start\n");
    std::string logged = FileText(session().root() + "/trace.log");
    // The time differs from run to run, so the length, one colon and all that follows the 8
    // characters of the time are checked instead of the whole line.
    ASSERT_EQ(logged.size(), std::string("hh:mm:ss [ZRCB] start\r\n").size());
    EXPECT_EQ(logged.substr(2, 1), ":");
    EXPECT_EQ(logged.substr(8), " [ZRCB] start\r\n");
    EXPECT_EQ(Shown(), logged);

    // With the file open, the settings show but only Cancel works.
    bool looked = false;
    {
        // The handler has to be in place before the menu command, because the modal dialog keeps
        // Menu from returning until it is closed. The block's end removes the handler before the
        // next one is set.
        drv::OnDialog on(IDD_LOGFILE_SETTINGS, [&](const drv::OpenedDialog& d) {
            char name[512] = {};
            GetDlgItemText(d.dialog, IDC_LOGFILE_NAME, name, sizeof name);
            EXPECT_EQ(std::string(name), session().root() + "/trace.log");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.dialog, IDC_LOGFILE_NAME)));
            EXPECT_FALSE(drv::click(d.dialog, IDOK));
            // Without this flag the test would also pass if the dialog did not open, since the
            // checks in the handler would be skipped.
            looked = true;
            drv::click(d.dialog, IDCANCEL);
        });
        ASSERT_TRUE(Menu(ID_OUTPUT_FILENAME));
    }
    EXPECT_TRUE(looked);

    // Closed, the dialog takes a new name, a size and append; the spin stops at 9999.
    ASSERT_TRUE(Menu(ID_OUTPUT_FILE));
    // The menu item is a toggle: chosen a second time, it closes the file and frees the settings
    // for change.
    EXPECT_FALSE(frame->LogFileOpen());
    {
        drv::OnDialog on(IDD_LOGFILE_SETTINGS, [&](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, IDC_LOGFILE_NAME, session().root() + "/trace.log");
            drv::set_field(d.dialog, IDC_LOGFILE_MAXSIZE, "9998");
            HWND spin = GetDlgItem(d.dialog, IDC_LOGFILE_SPIN);
            // A point near the top of the spin hits its up arrow. The first click goes from 9998
            // to 9999 and the second must leave it there.
            SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
            SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
            drv::click(d.dialog, IDC_LOGFILE_APPEND);
            drv::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Menu(ID_OUTPUT_FILENAME));
    }
    EXPECT_EQ(frame->m_logFileSizeMax, 9999u);
    EXPECT_TRUE(frame->m_append);
    ASSERT_TRUE(Menu(ID_OUTPUT_FILE));
    Trace("ZRCB", "again");
    // Append keeps the earlier content, so the new line starts at logged.size(); 8 more characters
    // skip its time. The text had no line feed and gets none.
    EXPECT_EQ(FileText(session().root() + "/trace.log").substr(logged.size() + 8), " [ZRCB] again");

    // A log file that cannot be opened is said so and stays off.
    ASSERT_TRUE(Menu(ID_OUTPUT_FILE));
    frame->m_logFileName = (session().root() + "/no/such/folder/x.log").c_str();
    std::vector<std::string> boxes;
    // Answers the message box in code, so the test does not wait for a user, and collects the
    // texts to show that exactly one box came up.
    zrm::ScopedMessageBoxHandler mb([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Menu is still true, because the command ran; the failure shows in the box and the missing
    // check mark.
    ASSERT_TRUE(Menu(ID_OUTPUT_FILE));
    EXPECT_EQ(boxes, std::vector<std::string>{"Open log file failed"});
    EXPECT_FALSE(Checked(ID_OUTPUT_FILE));
}

TEST_F(Viewer, SavesTheBufferCopiesAndChoosesTheFont) {
    Trace("P", "first line\n");
    Trace("P", std::string(300, 'y') + "\n");
    std::string path = session().root() + "/buffer.txt";
    {
        drv::OnDialog on(zrm::kFileDialogTemplate, [&](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, zrm::kFileNameEdit, path);
            drv::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Menu(ID_FILE_SAVE_BUFFER));
    }
    // Each line at most 255 characters and a line feed.
    EXPECT_EQ(FileText(path), "first line\n" + std::string(255, 'y') + "\n\n");

    EXPECT_FALSE(Menu(ID_EDIT_COPY));  // nothing selected
    frame->m_wndBuf.SetSel(0, 5);
    ASSERT_TRUE(Menu(ID_EDIT_COPY));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The memory belongs to the clipboard, so it is read while the clipboard is open and not
    // freed.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "first");
    CloseClipboard();

    {
        drv::OnDialog on("Font", [&](const drv::OpenedDialog& d) {
            drv::choose(GetDlgItem(d.dialog, zrm::kFontFaceCombo), std::string("Lucida Console"));
            drv::set_field(d.dialog, zrm::kFontSizeCombo, "10");
            drv::click(d.dialog, IDOK);
        });
        ASSERT_TRUE(Menu(ID_EDIT_FONT));
    }
    LOGFONTA lf{};
    GetObject(reinterpret_cast<HFONT>(frame->m_wndBuf.SendMessage(WM_GETFONT)), sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Lucida Console");
    // A restart shows that the font was stored on closing and read again on starting, not just
    // held by the window.
    Stop();
    Start();
    EXPECT_EQ(CFontUI::Format(frame->m_font.LogFont()), "Lucida Console,10,400,0");
}

}  // namespace
