// A stand-in process ends with the test that started it: a test that crashed
// or ran out of its time leaves no stand-in serving (and holding its
// addresses and files) for good.
#pragma once

#include <unistd.h>

#include <chrono>
#include <thread>

namespace zrtest {

// Watches the parent process; when it is gone the stand-in ends at once.
inline void EndWithParent() {
    const pid_t parent = getppid();
    if (parent == 1) _exit(3);
    std::thread([parent] {
        while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        _exit(3);
    }).detach();
}

}  // namespace zrtest
