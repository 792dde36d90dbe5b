// Starts a program of the build as a process of its own with the test's
// environment (its session and program folders).
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

extern char** environ;

namespace zrtest {

// The process id; 0 when the program could not be started.
inline pid_t SpawnProgram(const std::string& exe, std::vector<std::string> args) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

}  // namespace zrtest
