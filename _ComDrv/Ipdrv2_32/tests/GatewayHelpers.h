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

// A socket bound to a free port of the address, listening with the backlog
// when it is not negative; its address in *a.
inline int BoundSocket(uint32_t address, int backlog, sockaddr_in* a) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    *a = sockaddr_in{};
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(address);
    socklen_t len = sizeof *a;
    if (bind(s, reinterpret_cast<sockaddr*>(a), sizeof *a) != 0 || (backlog >= 0 && listen(s, backlog) != 0)) {
        close(s);
        return -1;
    }
    getsockname(s, reinterpret_cast<sockaddr*>(a), &len);
    return s;
}

// A loopback port that was free a moment ago.
inline unsigned FreePort() {
    sockaddr_in a{};
    int s = BoundSocket(INADDR_LOOPBACK, -1, &a);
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

// The modem stand-in: number 111 reaches the gateway at dialled, 222 is busy,
// 333 does not answer, 444 is blacklisted; incoming calls come from the gateway at caller. Its
// log is gateway-modem.log. Returns the pseudo-terminal's path, or "".
inline std::string StartModem(const std::string& dir, unsigned dialled, unsigned caller,
                              const std::vector<std::string>& extra, pid_t* pid) {
    std::vector<std::string> args = {"--pty-file", dir + "/modem.pty", "--status", dir + "/modem.status",
                                     "--log", dir + "/gateway-modem.log", "--dial", "111=" + std::to_string(dialled),
                                     "--busy", "222", "--no-answer", "333", "--blacklisted", "444",
                                     "--incoming", std::to_string(caller)};
    args.insert(args.end(), extra.begin(), extra.end());
    *pid = zrtest::SpawnProgram(std::string(ZRM_TEST_TESTS_DIR) + "/modem_peer", args);
    std::string pty;
    for (int k = 0; k < 500 && pty.empty() && *pid; ++k) {
        std::ifstream(dir + "/modem.pty") >> pty;
        if (pty.empty()) Sleep(10);
    }
    return pty;
}

// MLNK.INI with modem line 50 on COM5 (the modem's pseudo-terminal), units
// 300 to 303 reached by numbers 111 to 444, unit 400 on the TCP
// line to tcpHost when one is given, two idle seconds and a connect time-out
// of five seconds unless given.
inline void WriteModemConfig(const std::string& dir, const std::string& pty, const std::string& tcpHost,
                             const std::string& advanced = "", unsigned connectTimeout = 5, unsigned lifetime = 2) {
    std::ofstream(dir + "/MLNK.INI")
        << "[PC]\nPCSysAdr=001:125\nPortArray=1,1,1,0,1,1\n"
        << "[Ipdrv2-MDM]\nPort0=5;9600;" << lifetime << ";1;1\n"
        << "[Modem]\nInitiate1=Default,AT&F&C1ATS0=1\nInitiate2=Default,ATE0V1\n"
        << "[CommandStrings]\nCmdStr1=Standard Modem,ATDT\n"
        << "[Advanced]\nwConnectTimeout=" << connectTimeout << "\nwBlocateTimeout=10\nwConnectTimeoutLIC4=3\n" << advanced
        << "[ComDevices]\nCOM5=" << pty << "," << dir << "/modem.status\n"
        << "[ZR2-Router]\nLineCount=7\nLine0=129;253;0\nLine1=300;300;50;111;2\nLine2=301;301;50;222;2\n"
        << "Line3=302;302;50;333;2\nLine4=303;303;50;444;2\nLine5=400;400;" << (tcpHost.empty() ? "0" : "7") << ";"
        << tcpHost << ";0\nLine6=1;32765;0\n";
    if (!tcpHost.empty())
        std::ofstream(dir + "/MLNK.INI", std::ios::app) << "[WinSock-B]\nPort=1\nIPPServer=" << FreePort() << "\n";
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
