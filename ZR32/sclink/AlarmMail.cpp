// Alarm mail of the alarm receiver, handed to the local mail interface: the
// sendmail program named by TESK.INI [COMM] SendmailPath gets one message
// per request on its standard input, the recipient as its only address.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "SCAlarms.h"
#include "Trace.h"
#include "ZR32.h"

extern char** environ;

namespace {

constexpr const char* kDefaultSendmail = "/usr/sbin/sendmail";

int g_mailUnavailable = 1;

std::string SendmailPath() {
    char path[512] = {};
    GetPrivateProfileString("COMM", "SendmailPath", kDefaultSendmail, path, sizeof path, TeskIniFile());
    return path;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A header value whose line breaks become folds: the text goes on in a
// continuation line and can add no header of its own.
std::string HeaderValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
            out += "\n ";
        } else {
            out += ch;
        }
    }
    return out;
}

// An address the program can take as its argument: no line break, no blank
// and no leading '-' (which it would read as an option).
bool UsableAddress(const std::string& a) {
    if (a.empty() || a[0] == '-') return false;
    for (unsigned char ch : a)
        if (ch <= ' ' || ch == 127) return false;
    return true;
}

// Writes all of the text to fd; a reader that went away gives false (and
// no signal reaches the process).
bool WriteAll(int fd, const std::string& text) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    bool ok = true;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!ok) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// Runs the mail program with the message on its standard input; true when
// it took the message (exit status 0).
bool Submit(const std::string& program, const std::string& recipient, const std::string& message) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    std::string a0 = program, a1 = "-i", a2 = "--", a3 = recipient;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (rc != 0) {
        close(pipeFds[1]);
        return false;
    }
    const bool written = WriteAll(pipeFds[1], message);
    close(pipeFds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" int InitialiseMapiComponents(void) {
    const std::string program = SendmailPath();
    g_mailUnavailable = program.empty() || access(program.c_str(), X_OK) != 0;
    return g_mailUnavailable ? 0 : 1;
}

extern "C" int AlrouteDataAccept(const MailRequestRecord* request) {
    if (g_mailUnavailable) return 0;
    if (!request) return 1;
    const MailRequestRecord r = *request;
    const std::string recipient = Field(r.recipient, sizeof r.recipient);
    if (!UsableAddress(recipient)) {
        ZRTrace("Alarm mail not sent: unusable recipient address\n");
        return 1;
    }
    std::string body = Field(r.body, sizeof r.body);
    if (body.empty() || body.back() != '\n') body += '\n';
    const std::string message = "To: " + recipient + "\nSubject: " + HeaderValue(Field(r.subject, sizeof r.subject)) +
                                "\n\n" + body;
    if (!Submit(SendmailPath(), recipient, message)) ZRTrace("Alarm mail to %s not sent\n", recipient.c_str());
    return 1;
}

extern "C" int UnInitialiseMapiComponents(void) { return 0; }

extern "C" void FreeMemory(void* block) { std::free(block); }
