// A GSM modem on a pseudo-terminal, for the SMS driver's tests.
//
//   gsm_peer --pty-file FILE --log FILE [--pin PIN] [--refuse-pin]
//            [--stored N] [--drop-cmgs N] [--hold-first] [--refuse-text WORD]
//
// The slave side of the pseudo-terminal is written to the pty file once the
// modem is ready. Commands end with CR; answers are verbose texts between
// CR LF, without echo.
//   AT+CPIN?       "+CPIN: SIM PIN" while --pin is set and not yet given,
//                  else "+CPIN: READY"; then OK
//   AT+CPIN=<pin>  OK when it is the PIN (then the SIM is ready), else ERROR;
//                  --refuse-pin answers ERROR to every PIN
//   AT+CMGS=<no>   the prompt "> ", then the text up to Ctrl-Z; answered
//                  "+CMGS: <reference>" and OK ("+CMS ERROR: 311" while the
//                  SIM waits for its PIN); the first N of --drop-cmgs get no
//                  answer at all (the modem has stopped answering)
//   AT+CPMS?       "+CPMS: "SM",<stored>,30,"SM",<stored>,30" and OK
//   AT+CMGD=<i>    OK; one stored message fewer
//   other AT...    OK; anything else ERROR
//                  --hold-first holds the answer to the first text until
//                  SIGUSR2 (a modem that answers late); a text that holds
//                  --refuse-text is answered ERROR
// SIGUSR2 gives the answer held; without one held, the answer to the next
// text is held.
// SIGUSR1 makes the modem stop answering, or answer again.
//
// Every command and message is logged as one line: "cmd <command>",
// "sms <number> <text>", "silent <command>".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zrtest/pty_peer.h"
#include "zrtest/stand_in.h"

namespace {

FILE* g_log = nullptr;
volatile sig_atomic_t g_mute = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_release = 0;

void Log(const std::string& s) {
    if (!g_log) return;
    std::fprintf(g_log, "%s\n", s.c_str());
    std::fflush(g_log);
}

// Bytes outside printable ASCII shown as \xNN.
std::string Shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

struct Modem {
    int fd = -1;
    std::string pin;
    bool refusePin = false;
    bool unlocked = false;
    int stored = 0;
    int dropCmgs = 0;
    int reference = 0;
    bool textMode = false;
    bool holdFirst = false, holding = false;
    std::string refuseText;
    std::string number, text, line;

    void Say(const std::string& s) {
        std::string out = "\r\n" + s + "\r\n";
        if (write(fd, out.data(), out.size()) < 0) {}
    }

    void Command(const std::string& cmd) {
        if (g_mute) {
            Log("silent " + cmd);
            return;
        }
        Log("cmd " + cmd);
        std::string up = cmd;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up.compare(0, 2, "AT") != 0) return Say("ERROR");
        if (up == "AT+CPIN?") {
            Say(!pin.empty() && !unlocked ? "+CPIN: SIM PIN" : "+CPIN: READY");
            return Say("OK");
        }
        if (up.compare(0, 8, "AT+CPIN=") == 0) {
            std::string given = cmd.substr(8);
            if (!given.empty() && given.front() == '"') given = given.substr(1);
            if (!given.empty() && given.back() == '"') given.pop_back();
            if (refusePin || (!pin.empty() && given != pin)) return Say("ERROR");
            unlocked = true;
            return Say("OK");
        }
        if (up.compare(0, 8, "AT+CMGS=") == 0) {
            if (dropCmgs > 0) {
                --dropCmgs;
                Log("dropped " + cmd);
                return;
            }
            if (!pin.empty() && !unlocked) return Say("+CMS ERROR: 311");
            number = cmd.substr(8);
            if (!number.empty() && number.front() == '"') number = number.substr(1);
            if (!number.empty() && number.back() == '"') number.pop_back();
            text.clear();
            textMode = true;
            const char prompt[] = "\r\n> ";
            if (write(fd, prompt, 4) < 0) {}
            return;
        }
        if (up == "AT+CPMS?") {
            Say("+CPMS: \"SM\"," + std::to_string(stored) + ",30,\"SM\"," + std::to_string(stored) + ",30");
            return Say("OK");
        }
        if (up.compare(0, 8, "AT+CMGD=") == 0) {
            if (stored > 0) --stored;
            return Say("OK");
        }
        Say("OK");
    }

    void Confirm() {
        Say("+CMGS: " + std::to_string(++reference));
        Say("OK");
    }
    // The held answer given, or the next one to be held.
    void Release() {
        if (!holding) {
            holdFirst = true;
            Log("hold next");
            return;
        }
        holding = false;
        Log("released");
        Confirm();
    }

    void Byte(char c) {
        if (textMode) {
            if (c == 0x1A) {
                textMode = false;
                if (!refuseText.empty() && text.find(refuseText) != std::string::npos) {
                    Log("refused " + number + " " + Shown(text));
                    return Say("ERROR");
                }
                Log("sms " + number + " " + Shown(text));
                if (holdFirst) {
                    holdFirst = false;
                    holding = true;
                    Log("held");
                    return;
                }
                Confirm();
            } else if (c == 0x1B) {
                textMode = false;
                Say("OK");
            } else if (!(c == '\n' && text.empty())) {  // the LF after the command's CR
                text += c;
            }
            return;
        }
        if (c == '\r') {
            if (!line.empty()) Command(line);
            line.clear();
        } else if (c != '\n') {
            line += c;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    std::string ptyFile, logFile;
    Modem m;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--pty-file") ptyFile = next();
        else if (a == "--log") logFile = next();
        else if (a == "--pin") m.pin = next();
        else if (a == "--refuse-pin") m.refusePin = true;
        else if (a == "--stored") m.stored = std::atoi(next().c_str());
        else if (a == "--drop-cmgs") m.dropCmgs = std::atoi(next().c_str());
        else if (a == "--hold-first") m.holdFirst = true;
        else if (a == "--refuse-text") m.refuseText = next();
        else {
            std::fprintf(stderr, "gsm_peer: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (ptyFile.empty()) return 2;
    if (!logFile.empty()) g_log = std::fopen(logFile.c_str(), "a");
    signal(SIGUSR1, [](int) { g_mute = !g_mute; });
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGUSR2, [](int) { g_release = 1; });
    std::string name;
    const int master = zrtest::OpenPeerPty(ptyFile, &name);
    if (master < 0) return 1;
    m.fd = master;
    Log("ready " + name);
    while (!g_stop) {
        if (g_release) {
            g_release = 0;
            m.Release();
        }
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, 200);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buf[512];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            // EIO while no one holds the slave side: wait for the driver
            usleep(50000);
            continue;
        }
        for (ssize_t k = 0; k < n; ++k) m.Byte(buf[k]);
    }
    Log("end");
    return 0;
}
