// Start-up of a stand-in process that writes its listening port into a ready
// file once it listens.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <errno.h>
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

// Asks the child to end (SIGTERM) and kills it when it has not ended after ms.
inline void StopChild(pid_t pid, int ms = 10000) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int st = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
}

// Ends the stand-in (when it runs) and removes its folder.
inline void StopPeer(pid_t pid, const std::string& dir) {
    StopChild(pid);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace zrtest
