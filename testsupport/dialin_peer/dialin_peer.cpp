// A field gateway that dials in to report its alarms, together with the
// answering modem, on a pseudo-terminal.
//
//   dialin_peer --pty-file FILE --log FILE [--name NAME] [--alarm LINE]...
//               [--bad-sum N] [--repeat N] [--no-end] [--no-id]
//
// As a modem it answers every AT command with OK (verbose, no echo). SIGUSR1
// makes a call: "RING", then "CONNECT 9600". The gateway then waits for ENQ,
// identifies itself with "CENTALM <name>", waits for ACK and for the NAK that
// asks for the first block, and sends its alarm list in 132-byte blocks
// (SOH, number, its complement, 128 data bytes, the 8-bit sum), each sent
// again on NAK. The list is a header line, the name line (16 characters), two
// more lines, the alarm lines each with CR LF, two bytes, Ctrl-Z and LF, the
// last block filled with Ctrl-Z. After the last block: EOT, and on its ACK
// "NO CARRIER".
//   --bad-sum N  block N goes out first with a wrong check byte
//   --repeat N   block N is sent a second time after its ACK
//   --no-end     the call stops after the last block: no EOT, no NO CARRIER;
//                the modem takes commands again
//   --no-id      the caller never identifies itself
//   --error      the modem answers every command with ERROR
//   --status PATH  the modem lines on a Unix stream socket (zrplatform/serial.h):
//                carrier on ("C1") with CONNECT, off ("C0") when the call ends
//   --drop-after N the carrier is lost after the ACK of block N, without a word
//
// Log lines: "cmd <command>", "call", "enq", "block <n>", "bad <n>",
// "repeat <n>", "nak", "ack", "eot", "hung up".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrtest/pty_peer.h"
#include "zrtest/stand_in.h"

namespace {

FILE* g_log = nullptr;
volatile sig_atomic_t g_call = 0;
volatile sig_atomic_t g_stop = 0;

void Log(const std::string& s) {
    if (!g_log) return;
    std::fprintf(g_log, "%s\n", s.c_str());
    std::fflush(g_log);
}

enum State { kCommand, kWaitEnq, kWaitIdAck, kWaitFirstNak, kWaitBlockAnswer, kWaitEotAck };

struct Peer {
    int fd = -1;
    std::string name = "GATEWAY-01";
    std::vector<std::string> alarms;
    int badSum = -1, repeat = -1;
    bool noEnd = false, noId = false, error = false;
    int dropAfter = -1;
    int status = -1;  // the driver's status connection
    State state = kCommand;
    std::vector<std::vector<uint8_t>> blocks;
    size_t current = 0;
    bool badSent = false, repeated = false;
    std::string line;

    void Put(const std::string& s) {
        if (write(fd, s.data(), s.size()) < 0) {}
    }
    void Say(const std::string& s) { Put("\r\n" + s + "\r\n"); }
    void Carrier(bool on) {
        if (status >= 0) (void)!send(status, on ? "C1" : "C0", 2, MSG_NOSIGNAL);
    }

    void MakeBlocks() {
        std::string name16 = name;
        name16.resize(16, ' ');
        std::string data = "J5 ALARM LIST\r\n" + name16 + "\r\n--------\r\n\r\n";
        for (const auto& a : alarms) data += a + "\r\n";
        data += "  \x1A\n";
        while (data.size() % 128) data += '\x1A';
        blocks.clear();
        for (size_t at = 0, n = 1; at < data.size(); at += 128, ++n) {
            std::vector<uint8_t> b(132);
            b[0] = 0x01;
            b[1] = static_cast<uint8_t>(n);
            b[2] = static_cast<uint8_t>(~n);
            unsigned sum = 0;
            for (size_t i = 0; i < 128; ++i) sum += b[3 + i] = static_cast<uint8_t>(data[at + i]);
            b[131] = static_cast<uint8_t>(sum);
            blocks.push_back(b);
        }
    }

    void SendBlock() {
        std::vector<uint8_t> b = blocks[current];
        const int n = static_cast<int>(current) + 1;
        if (n == badSum && !badSent) {
            badSent = true;
            b[131] = static_cast<uint8_t>(b[131] + 1);
            Log("bad " + std::to_string(n));
        } else {
            Log("block " + std::to_string(n));
        }
        if (write(fd, b.data(), b.size()) < 0) {}
        state = kWaitBlockAnswer;
    }

    void Call() {
        Log("call");
        MakeBlocks();
        current = 0;
        badSent = repeated = false;
        Say("RING");
        usleep(300000);
        Say("CONNECT 9600");
        Carrier(true);
        state = kWaitEnq;
    }

    void Control(uint8_t c) {
        switch (state) {
            case kWaitEnq:
                if (c == 0x05) {
                    Log("enq");
                    if (noId) {
                        state = kCommand;  // stays on the line without a word
                        return;
                    }
                    Put("CENTALM " + name + "\r\n");
                    state = kWaitIdAck;
                }
                break;
            case kWaitIdAck:
                if (c == 0x06) Log("ack"), state = kWaitFirstNak;
                break;
            case kWaitFirstNak:
                if (c == 0x15) Log("nak"), SendBlock();
                break;
            case kWaitBlockAnswer:
                if (c == 0x15) {
                    Log("nak");
                    SendBlock();
                } else if (c == 0x06) {
                    Log("ack");
                    const int n = static_cast<int>(current) + 1;
                    if (n == dropAfter) {
                        Log("carrier lost");
                        Carrier(false);
                        state = kCommand;
                        return;
                    }
                    if (n == repeat && !repeated) {
                        repeated = true;
                        Log("repeat " + std::to_string(n));
                        SendBlock();
                        return;
                    }
                    if (++current < blocks.size()) {
                        SendBlock();
                    } else if (noEnd) {
                        Log("silent");
                        state = kCommand;
                    } else {
                        Log("eot");
                        const char eot = 0x04;
                        if (write(fd, &eot, 1) < 0) {}
                        state = kWaitEotAck;
                    }
                }
                break;
            case kWaitEotAck:
                if (c == 0x06) {
                    Log("ack");
                    usleep(200000);
                    Say("NO CARRIER");
                    Carrier(false);
                    Log("hung up");
                    state = kCommand;
                }
                break;
            case kCommand:
                break;
        }
    }

    void Byte(uint8_t c) {
        if (state != kCommand) {
            if (c != '\r' && c != '\n') Control(c);
            return;
        }
        if (c == '\r') {
            if (!line.empty()) {
                Log("cmd " + line);
                Say(line.compare(0, 2, "AT") == 0 && !error ? "OK" : "ERROR");
            }
            line.clear();
        } else if (c != '\n' && c >= 0x20) {
            line += static_cast<char>(c);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    std::string ptyFile, logFile, statusPath;
    Peer p;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--pty-file") ptyFile = next();
        else if (a == "--log") logFile = next();
        else if (a == "--name") p.name = next();
        else if (a == "--alarm") p.alarms.push_back(next());
        else if (a == "--bad-sum") p.badSum = std::atoi(next().c_str());
        else if (a == "--repeat") p.repeat = std::atoi(next().c_str());
        else if (a == "--no-end") p.noEnd = true;
        else if (a == "--no-id") p.noId = true;
        else if (a == "--error") p.error = true;
        else if (a == "--status") statusPath = next();
        else if (a == "--drop-after") p.dropAfter = std::atoi(next().c_str());
        else {
            std::fprintf(stderr, "dialin_peer: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (ptyFile.empty()) return 2;
    if (!logFile.empty()) g_log = std::fopen(logFile.c_str(), "a");
    signal(SIGUSR1, [](int) { g_call = 1; });
    signal(SIGTERM, [](int) { g_stop = 1; });
    int listener = -1;
    if (!statusPath.empty()) {
        unlink(statusPath.c_str());
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", statusPath.c_str());
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 2) != 0) return 1;
    }
    std::string name;
    const int master = zrtest::OpenPeerPty(ptyFile, &name);
    if (master < 0) return 1;
    p.fd = master;
    Log("ready " + name);
    while (!g_stop) {
        if (g_call) {
            g_call = 0;
            p.Call();
        }
        pollfd pf[3] = {{master, POLLIN, 0}, {listener, POLLIN, 0}, {p.status, POLLIN, 0}};
        int r = poll(pf, 3, 100);
        if (r <= 0) continue;
        if (pf[1].revents & POLLIN) {
            int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (s >= 0) {
                if (p.status >= 0) close(p.status);
                p.status = s;
            }
        }
        if (p.status >= 0 && (pf[2].revents & (POLLIN | POLLHUP))) {
            char lines[64];
            ssize_t got = recv(p.status, lines, sizeof lines, MSG_DONTWAIT);
            if (got == 0) close(p.status), p.status = -1;  // DTR and RTS reports are not acted on
        }
        if (!(pf[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t buf[512];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            usleep(50000);
            continue;
        }
        for (ssize_t k = 0; k < n; ++k) p.Byte(buf[k]);
    }
    Log("end");
    return 0;
}
