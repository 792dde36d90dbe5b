// The pseudo-terminal of a serial-line stand-in: opened raw, its slave path
// written to a file (through a temporary name, so a reader never sees half)
// once the stand-in is ready.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zrtest {

// The master side, or -1. *slavePath gets the slave's path.
inline int OpenPeerPty(const std::string& ptyFile, std::string* slavePath) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
    struct termios t {};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const std::string tmp = ptyFile + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "%s\n", name);
    std::fclose(f);
    std::rename(tmp.c_str(), ptyFile.c_str());
    if (slavePath) *slavePath = name;
    return master;  // the slave stays open, so the master reads no EOF between users
}

}  // namespace zrtest
