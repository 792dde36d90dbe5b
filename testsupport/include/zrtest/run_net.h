// Loopback networks of this test run: 127.<second>.<n>, where n (1 to 250)
// is held by no other test process on this machine. The alarm listener's
// port is a fixed one, so tests of two checkouts running side by side must
// never listen on the same address. n is taken under a lock file that stays
// locked as long as the process lives.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace zrtest {

inline int RunNetNumber() {
    static const int n = [] {
        for (int k = 0; k < 250; ++k) {
            const int i = (getpid() + k) % 250 + 1;
            const std::string lock = "/tmp/zrm-net-" + std::to_string(i) + ".lock";
            const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return i;  // kept open: the lock lasts the process
            close(fd);
        }
        return static_cast<int>(getpid() % 250 + 1);
    }();
    return n;
}

inline std::string RunNet(int second) {
    return "127." + std::to_string(second) + "." + std::to_string(RunNetNumber());
}

}  // namespace zrtest
