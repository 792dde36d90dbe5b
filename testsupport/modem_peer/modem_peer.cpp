// A Hayes-compatible modem on a pseudo-terminal, dialling into gateway
// stand-ins on loopback.
//
//   modem_peer --pty-file FILE --status PATH --log FILE
//              [--dial NUMBER=PORT]... [--busy NUMBER]... [--no-answer NUMBER]...
//              [--blacklisted NUMBER]... [--no-dialtone] [--incoming PORT]
//              [--refuse TEXT]... [--dial-delay MS]
//
// The slave side of the pseudo-terminal is written to the pty file once the
// modem is ready. Its modem lines travel on the Unix stream socket PATH (see
// zrplatform/serial.h): it reports carrier detect as "C1"/"C0" and learns DTR
// from "D1"/"D0". Commands are taken only while DTR is on, and dropping DTR
// hangs up (as with &D2).
//
// Commands: AT with E0/E1, &x, V, Q, X, L, M (taken, not acted on), Sn=v,
// Sn?, Z, H, A, O and D<number>. Responses are verbose texts between CR LF.
// A dialled number mapped by --dial connects to the gateway at that port
// ("CONNECT 9600", carrier on) and the modem bridges the line to it until
// either side ends the call; --busy numbers answer "BUSY", --no-answer ones
// "NO ANSWER", --blacklisted ones "BLACKLISTED", others "NO CARRIER"; --no-dialtone makes every dial "NO DIAL TONE".
// A command that holds a --refuse text is answered "ERROR". --dial-delay
// makes a call to a mapped number take that long before it connects.
//
// Signals: SIGUSR1 rings (an incoming call, every 2 s, at most 6 rings; with
// S0 above 0 the modem answers after S0 rings, and ATA answers): answering
// connects to the gateway at --incoming. SIGUSR2 loses the carrier of the
// call in progress (the modem reports "NO CARRIER").
//
// Every command, call and line change is logged as one line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zrtest/stand_in.h"

namespace {

FILE* g_log = nullptr;
int g_sigPipe[2] = {-1, -1};

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    if (!g_log) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(g_log, fmt, ap);
    va_end(ap);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

void OnSignal(int sig) {
    char c = sig == SIGUSR1 ? 'r' : 'c';
    (void)!write(g_sigPipe[1], &c, 1);
}

int ConnectLoopback(unsigned port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

class Modem {
public:
    int master = -1;
    int statusListen = -1;
    int status = -1;
    int call = -1;  // the TCP connection of the call in progress
    std::map<std::string, unsigned> dial;
    std::set<std::string> busy, noAnswer, blacklisted;
    bool noDialtone = false;
    unsigned incoming = 0;
    std::vector<std::string> refuse;
    long dialDelayMs = 0;

    void Loop() {
        for (;;) {
            pollfd p[5] = {{master, POLLIN, 0}, {statusListen, POLLIN, 0}, {status, POLLIN, 0},
                           {call, POLLIN, 0},   {g_sigPipe[0], POLLIN, 0}};
            long now = NowMs();
            long wait = 200;
            if (due_ && due_ - now < wait) wait = due_ - now > 0 ? due_ - now : 0;
            if (connectDue_ && connectDue_ - now < wait) wait = connectDue_ - now > 0 ? connectDue_ - now : 0;
            if (nextRing_ && nextRing_ - now < wait) wait = nextRing_ - now > 0 ? nextRing_ - now : 0;
            poll(p, 5, static_cast<int>(wait));
            if (p[0].revents & POLLIN) FromDte();
            if (p[1].revents & POLLIN) {
                int s = accept4(statusListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (s >= 0) {
                    if (status >= 0) close(status);
                    status = s;
                    dtr_ = false;
                    Carrier(carrier_);
                }
            }
            if (status >= 0 && (p[2].revents & (POLLIN | POLLHUP))) Lines();
            if (call >= 0 && (p[3].revents & (POLLIN | POLLHUP))) FromGateway();
            if (p[4].revents & POLLIN) {
                char c;
                while (read(g_sigPipe[0], &c, 1) == 1) c == 'r' ? StartRinging() : LoseCarrier("carrier lost");
            }
            now = NowMs();
            if (due_ && now >= due_) {
                due_ = 0;
                Respond(dueText_);
            }
            if (nextRing_ && now >= nextRing_) Ring();
            if (connectDue_ && now >= connectDue_) {
                connectDue_ = 0;
                int s = ConnectLoopback(connectPort_);
                if (s < 0) {
                    Respond("NO CARRIER");
                } else {
                    Log("connect %s", connectNumber_.c_str());
                    Connected(s);
                }
            }
        }
    }

private:
    void Put(const std::string& s) { (void)!write(master, s.data(), s.size()); }
    void Respond(const std::string& text) {
        Log("response %s", text.c_str());
        Put("\r\n" + text + "\r\n");
    }
    void Carrier(bool on) {
        carrier_ = on;
        if (status >= 0) (void)!send(status, on ? "C1" : "C0", 2, MSG_NOSIGNAL);
    }

    void Lines() {
        char buf[64];
        ssize_t n = recv(status, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) {
            close(status);
            status = -1;
            Dtr(false);
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (!pending_) {
                pending_ = buf[i];
                continue;
            }
            if (pending_ == 'D') Dtr(buf[i] == '1');
            pending_ = 0;
        }
    }

    void Dtr(bool on) {
        if (on == dtr_) return;
        dtr_ = on;
        Log("dtr %d", on ? 1 : 0);
        if (!on) {
            due_ = connectDue_ = 0;
            line_.clear();
            if (call >= 0 || online_) LoseCarrier("hangup dtr");
        }
    }

    void FromDte() {
        char buf[1024];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return;
        if (online_) {
            if (call >= 0) (void)!send(call, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
            return;
        }
        if (!dtr_) return;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (echo_) Put(std::string(1, c));
            if (c == '\r') {
                Command(line_);
                line_.clear();
            } else if (c != '\n' && line_.size() < 255) {
                line_ += c;
            }
        }
    }

    void FromGateway() {
        char buf[2048];
        ssize_t n = recv(call, buf, sizeof buf, 0);
        if (n <= 0) {
            LoseCarrier("carrier lost remote");
            return;
        }
        if (online_) (void)!write(master, buf, static_cast<size_t>(n));
    }

    void LoseCarrier(const char* why) {
        nextRing_ = 0;
        if (call < 0 && !online_) return;
        Log("%s", why);
        if (call >= 0) close(call);
        call = -1;
        online_ = false;
        Carrier(false);
        Respond("NO CARRIER");
    }

    void Connected(int s) {
        call = s;
        online_ = true;
        nextRing_ = 0;
        Carrier(true);
        Respond("CONNECT 9600");
    }

    void StartRinging() {
        if (online_) return;
        rings_ = 0;
        Log("incoming call");
        Ring();
    }
    void Ring() {
        if (rings_ >= 6) {
            nextRing_ = 0;
            return;
        }
        ++rings_;
        Respond("RING");
        nextRing_ = NowMs() + 2000;
        if (s0_ > 0 && rings_ >= s0_) Answer();
    }
    void Answer() {
        if (!nextRing_) {
            Respond("NO CARRIER");
            return;
        }
        int s = incoming ? ConnectLoopback(incoming) : -1;
        Log("answer %s", s >= 0 ? "connected" : "failed");
        if (s < 0) {
            nextRing_ = 0;
            Respond("NO CARRIER");
            return;
        }
        Connected(s);
    }

    void Dial(std::string number) {
        std::string digits;
        for (char c : number) {
            if (c == ';') break;
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digits += c;
        }
        Log("dial %s", digits.c_str());
        if (noDialtone) return Later("NO DIAL TONE", 100);
        if (busy.count(digits)) return Later("BUSY", 300);
        if (noAnswer.count(digits)) return Later("NO ANSWER", 500);
        if (blacklisted.count(digits)) return Later("BLACKLISTED", 100);
        auto it = dial.find(digits);
        if (it != dial.end() && dialDelayMs > 0) {
            connectDue_ = NowMs() + dialDelayMs;
            connectPort_ = it->second;
            connectNumber_ = digits;
            return;
        }
        int s = it == dial.end() ? -1 : ConnectLoopback(it->second);
        if (s < 0) return Later("NO CARRIER", 300);
        Log("connect %s", digits.c_str());
        Connected(s);
    }

    void Later(const char* text, long ms) {
        dueText_ = text;
        due_ = NowMs() + ms;
    }

    static int Number(const std::string& s, size_t& i) {
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    }

    void Command(const std::string& raw) {
        size_t at = 0;
        while (at < raw.size() && raw[at] == ' ') ++at;
        if (raw.size() < at + 2 || std::toupper(static_cast<unsigned char>(raw[at])) != 'A' ||
            std::toupper(static_cast<unsigned char>(raw[at + 1])) != 'T')
            return;
        std::string s = raw.substr(at + 2);
        Log("cmd AT%s", s.c_str());
        for (const auto& r : refuse)
            if (raw.find(r) != std::string::npos) return Respond("ERROR");
        for (size_t i = 0; i < s.size();) {
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
            switch (c) {
                case ' ': break;
                case '&':
                    if (i < s.size() && std::toupper(static_cast<unsigned char>(s[i])) == 'F') echo_ = true, s0_ = 0;
                    ++i;
                    Number(s, i);
                    break;
                case 'E': echo_ = Number(s, i) != 0; break;
                case 'V': case 'Q': case 'X': case 'L': case 'M': Number(s, i); break;
                case 'Z': echo_ = true, s0_ = 0, Number(s, i); break;
                case 'S': {
                    int reg = Number(s, i);
                    if (i < s.size() && s[i] == '=') {
                        ++i;
                        int v = Number(s, i);
                        if (reg == 0) s0_ = v;
                    } else if (i < s.size() && s[i] == '?') {
                        ++i;
                        Respond(std::to_string(reg == 0 ? s0_ : 0));
                    } else {
                        return Respond("ERROR");
                    }
                    break;
                }
                case 'H': Number(s, i); LoseCarrier("hangup command"); break;
                case 'A': return Answer();
                case 'O':
                    if (call < 0) return Respond("NO CARRIER");
                    online_ = true;
                    return Respond("CONNECT 9600");
                case 'D': return Dial(s.substr(i));
                default: return Respond("ERROR");
            }
        }
        Respond("OK");
    }

    bool dtr_ = false, echo_ = true, online_ = false, carrier_ = false;
    char pending_ = 0;
    int s0_ = 0, rings_ = 0;
    long due_ = 0, nextRing_ = 0, connectDue_ = 0;
    unsigned connectPort_ = 0;
    std::string connectNumber_;
    std::string dueText_, line_;
};

}  // namespace

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    Modem m;
    std::string ptyFile, statusPath;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::string val = i + 1 < argc ? argv[i + 1] : "";
        if (opt == "--no-dialtone") {
            m.noDialtone = true;
            continue;
        }
        ++i;
        if (opt == "--log") g_log = std::fopen(val.c_str(), "a");
        else if (opt == "--pty-file") ptyFile = val;
        else if (opt == "--status") statusPath = val;
        else if (opt == "--busy") m.busy.insert(val);
        else if (opt == "--no-answer") m.noAnswer.insert(val);
        else if (opt == "--blacklisted") m.blacklisted.insert(val);
        else if (opt == "--refuse") m.refuse.push_back(val);
        else if (opt == "--dial-delay") m.dialDelayMs = std::atol(val.c_str());
        else if (opt == "--incoming") m.incoming = static_cast<unsigned>(std::atoi(val.c_str()));
        else if (opt == "--dial") {
            auto eq = val.find('=');
            if (eq != std::string::npos) m.dial[val.substr(0, eq)] = static_cast<unsigned>(std::atoi(val.c_str() + eq + 1));
        }
    }
    if (ptyFile.empty() || statusPath.empty()) return 2;
    if (pipe2(g_sigPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 2;
    signal(SIGUSR1, OnSignal);
    signal(SIGUSR2, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    int slave = -1;
    char name[256];
    if (openpty(&m.master, &slave, name, nullptr, nullptr) != 0) return 2;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // The slave stays open here, so the master never sees the line vanish
    // while the driver closes and opens its port.

    unlink(statusPath.c_str());
    m.statusListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", statusPath.c_str());
    if (bind(m.statusListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m.statusListen, 2) != 0)
        return 2;
    if (FILE* f = std::fopen((ptyFile + ".tmp").c_str(), "w")) {
        std::fprintf(f, "%s\n", name);
        std::fclose(f);
        std::rename((ptyFile + ".tmp").c_str(), ptyFile.c_str());
    }
    Log("ready %s", name);
    m.Loop();
}
