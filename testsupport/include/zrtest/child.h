// Waits for child processes with a deadline: a child that does not end in
// time fails the test with what was awaited and is killed, so no test waits
// for a process for good.
#pragma once

#include <errno.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zrtest {

// The wait status of the child once it ended within ms; -1 when it did not
// (the test then fails naming `what`, and the child is killed).
inline int WaitChild(pid_t pid, const std::string& what, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int st = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) return st;
        if (r < 0 && errno != EINTR) {
            ADD_FAILURE() << "waiting for " << what << " (process " << pid << "): " << std::strerror(errno);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << what << " (process " << pid << ") did not end within " << ms << " ms";
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

}  // namespace zrtest
