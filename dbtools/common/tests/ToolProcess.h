// Runs one of the database tools as a separate process, the way a user or
// an installer starts it: in a working folder of the test's choosing, with
// the test's session and program folders in its environment.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifndef ZRM_TEST_BIN_DIR
#define ZRM_TEST_BIN_DIR ""
#endif

namespace dbtooltest {

struct ToolRun {
    int exit_code = -1;  // -1: did not end within the time, or was killed
    bool ended = false;
};

// Starts `program` of the build's program folder with `args` in `cwd` and
// waits up to `seconds` for its end.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                       int seconds = 120) {
    const std::string exe = std::string(ZRM_TEST_BIN_DIR) + "/" + program;
    ToolRun r;
    pid_t pid = fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.ended = true;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace dbtooltest
