// The gateway stand-in as the line driver's tests start and read it.
#pragma once

#include <windows.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zrtest/spawn.h"

namespace ipdrv2test {

// Starts the gateway with its fault modes; its port, or 0.
// A name keeps the log and port file of a second gateway apart; extra
// arguments go to the gateway as they stand.
inline unsigned StartGateway(const std::string& dir, const std::vector<std::string>& faults, pid_t* pid,
                             const std::string& name = "", const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--log", dir + "/gateway" + name + ".log", "--port-file", dir + "/gw" + name + ".port"};
    for (auto& f : faults) args.insert(args.end(), {"--fault", f});
    args.insert(args.end(), extra.begin(), extra.end());
    *pid = zrtest::SpawnProgram(std::string(ZRM_TEST_TESTS_DIR) + "/gateway_peer", args);
    unsigned port = 0;
    for (int k = 0; k < 500 && !port && *pid; ++k) {
        std::ifstream(dir + "/gw" + name + ".port") >> port;
        if (!port) Sleep(10);
    }
    return port;
}

// A loopback port that was free a moment ago.
inline unsigned FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// MLNK.INI with the TCP line to the gateway, listening on a port of its own
// (returned), and the PC at 001:125; extra text is appended.
inline unsigned WriteLineConfig(const std::string& dir, unsigned port, const std::string& extra = "") {
    unsigned listen = FreePort();
    std::ofstream(dir + "/MLNK.INI") << "[PC]\nPCSysAdr=001:125\n[WinSock-B]\nPort=1\nIPPServer=" << listen
                                     << "\nIPaddr=127.0.0.1:" << port << "\n" << extra;
    return listen;
}

inline std::string GatewayLog(const std::string& dir, const std::string& name = "") {
    std::ifstream f(dir + "/gateway" + name + ".log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace ipdrv2test
