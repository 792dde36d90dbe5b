// The debug trace between real processes: the shared options, the record
// that reaches the viewer's window, the viewer started on demand; and the
// program starter it uses.
#include <poll.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Trace.h"
#include "ZR32.h"
#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

extern char** environ;

namespace {

const std::string kPeer = std::string(ZRM_TEST_TESTS_DIR) + "/trace_peer";

// A running program with its stdin and stdout on pipes.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = fdopen(out[0], "r");
        // Unbuffered: a line not yet read stays in the pipe, where poll sees it.
        setvbuf(out_, nullptr, _IONBF, 0);
    }
    ~Child() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_) fclose(out_);
    }
    // The next line the program writes; "<eof>" when none comes within 10 s.
    std::string line() {
        char buf[256];
        pollfd pf{fileno(out_), POLLIN, 0};
        if (poll(&pf, 1, 10000) != 1) {
            ADD_FAILURE() << "no line from " << pid_ << " within 10 s";
            return "<eof>";
        }
        if (!fgets(buf, sizeof buf, out_)) return "<eof>";
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void poke() { EXPECT_EQ(write(in_, "\n", 1), 1); }
    int wait() {
        close(in_);
        in_ = -1;
        const int st = zrtest::WaitChild(pid_, "the program's end");
        pid_ = -1;
        return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : 200;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    FILE* out_ = nullptr;
};

class TraceTest : public zrtest::SessionTest {
protected:
    void TearDown() override {
        // Viewers started by a test end with it.
        for (int i = 0; i < 100; ++i) {
            HWND v = FindWindow(zr32::kTraceViewerClass, nullptr);
            if (!v) break;
            PostMessage(v, WM_CLOSE, 0, 0);
            Sleep(20);
        }
        SessionTest::TearDown();
    }
    void options_in_ini(const std::string& value) {
        std::ofstream(program_file("TESK.INI")) << "[ZRTrace]\r\nOptions=" << value << "\r\n";
    }
    // The test program under the name a trace record carries, in the program folder.
    std::string program(const std::string& name) {
        std::string path = program_file(name);
        std::filesystem::copy_file(kPeer, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // Runs the program to its end; its output lines. (Its output goes to a
    // file: a viewer it starts keeps a pipe open.)
    std::vector<std::string> run(const std::vector<std::string>& argv) {
        std::string out = session().root() + "/out";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        const int st = zrtest::WaitChild(pid, argv[0] + " " + argv[1]);
        EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << argv[0] << " " << argv[1];
        std::ifstream f(out);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    // What the last program run wrote to stderr.
    std::string last_stderr() {
        std::ifstream f(session().root() + "/out.err");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::vector<std::string> viewer_log() {
        std::ifstream f(session().session_dir() + "/viewer.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    static HWND wait_for_viewer() {
        for (int i = 0; i < 500; ++i) {
            if (HWND v = FindWindow(zr32::kTraceViewerClass, nullptr)) return v;
            Sleep(10);
        }
        return nullptr;
    }
};

TEST_F(TraceTest, OffSendsNothingAndStartsNothing) {
    program("ZRTrace");  // a viewer that could be started
    std::string prog = program("PROG");
    EXPECT_EQ(run({prog, "trace", "5"}), std::vector<std::string>{"0,0,0"});
    options_in_ini("0,3,1");
    // A new first process reads the options; off stays off.
    EXPECT_EQ(run({prog, "trace", "5"}), std::vector<std::string>{"0,3,1"});
    EXPECT_EQ(FindWindow(zr32::kTraceViewerClass, nullptr), nullptr);
    EXPECT_TRUE(viewer_log().empty());
}

TEST_F(TraceTest, RecordReachesTheViewerWindow) {
    Child viewer({kPeer, "viewer"});
    ASSERT_NE(wait_for_viewer(), nullptr);
    options_in_ini("1,0,0");
    std::string prog = program("PROG");
    EXPECT_EQ(run({prog, "trace", "5"}), std::vector<std::string>{"1,0,0"});
    // A program that named its main window sends it along.
    auto out = run({prog, "trace", "12", "main"});
    ASSERT_EQ(out.size(), 2u);
    std::string main = out[0].substr(5);
    // A text longer than a record arrives empty.
    run({prog, "long"});

    auto log = viewer_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "0 9 50524f4700783d3500");  // PROG NUL x=5 NUL
    EXPECT_EQ(log[1], main + " 10 50524f4700783d313200");
    EXPECT_EQ(log[2], "0 6 50524f470000");
    PostMessage(FindWindow(zr32::kTraceViewerClass, nullptr), WM_CLOSE, 0, 0);
    EXPECT_EQ(viewer.wait(), 0);
}

TEST_F(TraceTest, DebugOutputGoesToStderrBesidesTheViewer) {
    Child viewer({kPeer, "viewer"});
    ASSERT_NE(wait_for_viewer(), nullptr);
    std::string prog = program("PROG");
    options_in_ini("1,0,0");
    run({prog, "trace", "5"});
    EXPECT_EQ(last_stderr(), "");
    options_in_ini("1,0,1");
    run({prog, "trace", "6"});
    EXPECT_EQ(last_stderr(), "PROG: x=6\n");
    EXPECT_EQ(viewer_log().size(), 2u);
}

TEST_F(TraceTest, NoViewerSwitchesTracingOffEverywhere) {
    options_in_ini("1,2,0");
    Child holder({kPeer, "hold"});
    EXPECT_EQ(holder.line(), "1,2,0");
    // No viewer runs and none is in the program folder.
    EXPECT_EQ(run({program("PROG"), "trace", "5"}), std::vector<std::string>{"0,2,0"});
    holder.poke();
    EXPECT_EQ(holder.line(), "0,2,0");
    EXPECT_EQ(run({kPeer, "get"}), std::vector<std::string>{"0,2,0"});
    EXPECT_EQ(holder.wait(), 0);
    // Once no process holds them, the next one reads the configuration again.
    EXPECT_EQ(run({kPeer, "get"}), std::vector<std::string>{"1,2,0"});
}

TEST_F(TraceTest, SetOptionsReachesEveryProcessAndTheConfiguration) {
    Child holder({kPeer, "hold"});
    EXPECT_EQ(holder.line(), "0,0,0");
    EXPECT_EQ(run({kPeer, "set", "1", "2", "0"}), std::vector<std::string>{"1"});
    holder.poke();
    EXPECT_EQ(holder.line(), "1,2,0");
    EXPECT_EQ(run({kPeer, "get"}), std::vector<std::string>{"1,2,0"});
    EXPECT_EQ(holder.wait(), 0);
    char value[50] = {};
    GetPrivateProfileString("ZRTrace", "Options", "", value, sizeof value, program_file("TESK.INI").c_str());
    EXPECT_STREQ(value, "1,2,0");
    EXPECT_EQ(run({kPeer, "get"}), std::vector<std::string>{"1,2,0"});
}

TEST_F(TraceTest, OptionsThatDoNotParseKeepWhatWasRead) {
    options_in_ini("1,x,1");
    EXPECT_EQ(run({kPeer, "get"}), std::vector<std::string>{"1,0,0"});
}

TEST_F(TraceTest, ViewerIsStartedOnDemand) {
    options_in_ini("1,0,0");
    program("ZRTrace");
    EXPECT_EQ(run({program("PROG"), "trace", "7"}), std::vector<std::string>{"1,0,0"});
    EXPECT_NE(FindWindow(zr32::kTraceViewerClass, nullptr), nullptr);
    EXPECT_EQ(viewer_log(), std::vector<std::string>{"0 9 50524f4700783d3700"});
}

TEST_F(TraceTest, WinExecResults) {
    program("Helper");
    struct Case {
        std::string line;
        int result;
    } cases[] = {
        {"HELPER.EXE hang 0", 1000},
        {"NOSUCH.EXE", 2},
        {"C:\\NOSUCHDIR\\NOSUCH.EXE", 3},
    };
    for (auto& c : cases) EXPECT_EQ(TeskWinExec(c.line.data(), SW_SHOWNORMAL), c.result) << c.line;
}

TEST_F(TraceTest, WinExecWaitIsBounded) {
    program("Helper");
    DWORD before = zr32::SetWinExecIdleWait(200);
    std::string line = "HELPER.EXE hang 20000";
    DWORD start = GetTickCount();
    EXPECT_EQ(TeskWinExec(line.data(), SW_SHOWNORMAL), 1000);
    EXPECT_LT(GetTickCount() - start, 10000u);  // returned long before the program reached input idle
    zr32::SetWinExecIdleWait(before);
    zrm::terminate_processes_by_name("Helper", 0);
}

}  // namespace
