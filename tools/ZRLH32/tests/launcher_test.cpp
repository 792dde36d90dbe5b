// The launchers as programs: the start word from the command line or from
// startaut.zrm after the delay, the main menu started with it (a stand-in
// that records its arguments), the explanations, the single instance, and
// the log-on starter starting the launcher beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "zrplatform/automation.h"
#include "zrtest/session_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Launcher : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        for (const char* p : {"ZRLH32", "ZRLH_Vista_Launch"})
            fs::copy_file(std::string(ZRM_TEST_BIN_DIR) + "/" + p, program_file(p));
        install_ = session().root() + "/install";
        fs::create_directory(install_);
        fs::copy_file(std::string(ZRM_TEST_TESTS_DIR) + "/zrlh32_menu_standin", install_ + "/Frontdesk");
        Tesk("");
    }
    void TearDown() override {
        for (pid_t p : pids_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }
    void Tesk(const std::string& delay, bool withDir = true) {
        std::ofstream f(program_file("TESK.INI"));
        if (withDir) f << "[Install]\r\nDefaultDir=" << install_ << "\r\n";
        if (!delay.empty()) f << "[Systeminfo]\r\nAutoStartDelay=" << delay << "\r\n";
    }
    void StartFile(const std::string& text) { std::ofstream(install_ + "/startaut.zrm", std::ios::binary) << text; }

    pid_t Start(const std::string& program, const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {program_file(program)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        pids_.push_back(pid);
        return pid;
    }
    // The exit code, or -1 when it has not ended within 20 s.
    int Wait(pid_t pid) {
        for (int i = 0; i < 2000; ++i) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pids_.erase(std::find(pids_.begin(), pids_.end(), pid));
                return WIFEXITED(st) ? WEXITSTATUS(st) : 200;
            }
            Sleep(10);
        }
        return -1;
    }
    int Run(const std::vector<std::string>& args) { return Wait(Start("ZRLH32", args)); }
    // The information dialog's message; the dialog is closed with its button.
    std::string Explanation() {
        HWND dlg = nullptr;
        for (int i = 0; i < 2000 && !(dlg = FindWindow(nullptr, "ZRM Launch information")); ++i) Sleep(10);
        if (!dlg) return "<no dialog>";
        // The dialog's window exists before its text is set: wait for the text.
        char text[512] = {};
        for (int i = 0; i < 500 && !text[0]; ++i) {
            if (HWND child = GetWindow(dlg, GW_CHILD))
                SendMessage(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            if (!text[0]) Sleep(10);
        }
        PostMessage(dlg, WM_COMMAND, 1, 0);
        return text;
    }
    std::vector<std::string> MenuStarts() {
        std::ifstream f(session().session_dir() + "/frontdesk.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    // The starts once n of them are recorded (the stand-in runs on after the launcher ended).
    std::vector<std::string> MenuStarts(size_t n) {
        for (int i = 0; i < 500 && MenuStarts().size() < n; ++i) Sleep(10);
        return MenuStarts();
    }
    std::string install_;
    std::vector<pid_t> pids_;
};

TEST_F(Launcher, WordsOnTheCommandLineStartTheMenuAtOnce) {
    StartFile("ZRMM");  // ignored when the command line has a word
    Tesk("30");
    for (const char* word : {"zrmm", "ZRMM,more", "ZRM"}) EXPECT_EQ(Run({word}), 0) << word;
    EXPECT_EQ(MenuStarts(3), (std::vector<std::string>{"ZRMM", "ZRMM", "ZRM"}));

    for (const char* word : {"ZR", "ZRMMX"}) {
        pid_t p = Start("ZRLH32", {word});
        EXPECT_EQ(Explanation(), std::string("ZRM could not be started !!:\n\nCould not identify command [") + word +
                                     "] after ZRLH32.EXE");
        EXPECT_EQ(Wait(p), 0);
    }
    EXPECT_EQ(MenuStarts().size(), 3u);
}

TEST_F(Launcher, TheWordOfTheFileIsReadAgainAfterTheDelay) {
    Tesk("2");
    StartFile("ZRM\r\n");
    pid_t p = Start("ZRLH32");
    Sleep(300);
    EXPECT_TRUE(MenuStarts().empty());  // still waiting
    // A second launcher meanwhile is told that one runs, and ends.
    EXPECT_EQ(Run({"ZRM"}), 0);
    std::ifstream boxes(session().session_dir() + "/messagebox.log");
    std::stringstream ss;
    ss << boxes.rdbuf();
    EXPECT_NE(ss.str().find("ZRM is already running!! Please exit to restart ZRM"), std::string::npos) << ss.str();
    StartFile("ZRMM\r\n");
    EXPECT_EQ(Wait(p), 0);
    EXPECT_EQ(MenuStarts(1), std::vector<std::string>{"ZRMM"});
}

TEST_F(Launcher, FailuresAreExplained) {
    // No startaut.zrm.
    pid_t p = Start("ZRLH32");
    EXPECT_EQ(Explanation(), "ZRM could not be started !!:\n\nCould not load startaut.zrm file in\n\n" + install_);
    EXPECT_EQ(Wait(p), 0);
    // A file without a word, after the delay.
    StartFile("start");
    p = Start("ZRLH32");
    EXPECT_EQ(Explanation(), "ZRM not started:\n\nMissing Command option in [startaut.zrm]");
    EXPECT_EQ(Wait(p), 0);
    // No main menu to start.
    fs::remove(install_ + "/Frontdesk");
    p = Start("ZRLH32", {"ZRM"});
    EXPECT_EQ(Explanation(), "ZRM not started:\n\nFile not found (Code 2)");
    EXPECT_EQ(Wait(p), 0);
    // No installation path.
    Tesk("", false);
    p = Start("ZRLH32");
    EXPECT_EQ(Explanation(), "ZRM could not be started !!:\n\nCould not find ZRM's installation path");
    EXPECT_EQ(Wait(p), 0);
    EXPECT_TRUE(MenuStarts().empty());
}

TEST_F(Launcher, TheLogOnStarterStartsTheLauncherBesideIt) {
    // A program named like the launcher in the installation folder is never started.
    fs::copy_file(std::string(ZRM_TEST_TESTS_DIR) + "/zrlh32_menu_standin", install_ + "/zrlh32");
    StartFile("ZRM");
    EXPECT_EQ(Wait(Start("ZRLH_Vista_Launch")), 0);
    EXPECT_EQ(MenuStarts(1), std::vector<std::string>{"ZRM"});
}

}  // namespace
