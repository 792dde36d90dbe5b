// Start-up of a stand-in process that writes its listening port into a ready
// file once it listens.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace zrtest {

// Waits up to 10 s for the port in readyFile; 0 when none came. When the
// process ended meanwhile, pid becomes -1.
inline int WaitForReadyPort(pid_t& pid, const std::string& readyFile) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream f(readyFile);
        int port = 0;
        if (f >> port && port > 0) return port;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Ends the stand-in (when it runs) and removes its folder.
inline void StopPeer(pid_t pid, const std::string& dir) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int st;
        waitpid(pid, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace zrtest
