// The database server check of the start: the configured server must
// answer. The suite's own private server (DATABASE.INI [Database]
// PrivateServer names its folder) is started once when it is down.
#include <arpa/inet.h>
#include <netdb.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "DbSettings.h"
#include "Frontdesk.h"
#include "ZRTexts.h"
#include "PlaceholderMessages.h"
#include "Trace.h"
#include "ZR32.h"

namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr int kStartWaitMs = 30000;  // a private server's first start writes its files

bool WaitFd(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int rc;
    do rc = ::poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    return rc == 1 && (p.revents & events);
}

// The server's program: mariadbd, else mysqld, from the usual folders.
std::string ServerProgram() {
    for (const char* name : {"mariadbd", "mysqld"})
        for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
            const std::string p = std::string(dir) + name;
            if (::access(p.c_str(), X_OK) == 0) return p;
        }
    return {};
}

// Starts the private server of a folder the way the database script does:
// its own settings file and the invoking user, detached from this process's session.
bool StartPrivateServer(const std::string& folder) {
    const std::string program = ServerProgram();
    const std::string cnf = folder + "/my.cnf";
    if (program.empty() || ::access(cnf.c_str(), R_OK) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::setsid();
        // A grandchild keeps running when this one ends; nothing waits for it.
        if (::fork() != 0) ::_exit(0);
        const std::string defaults = "--defaults-file=" + cnf;
        const passwd* me = ::getpwuid(::getuid());
        const std::string user = std::string("--user=") + (me ? me->pw_name : "");
        const std::string out = folder + "/mysqld.out";
        const int null = ::open("/dev/null", O_RDONLY);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (null >= 0) ::dup2(null, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execl(program.c_str(), program.c_str(), defaults.c_str(), user.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return true;
}

}  // namespace

bool FrontdeskDatabaseAnswers(const std::string& host, unsigned port, int timeoutMs) {
    addrinfo hints{}, *res = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return false;
    bool answered = false;
    for (addrinfo* a = res; a && !answered; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && WaitFd(fd, POLLOUT, timeoutMs))) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            // A server answers a new connection with its greeting.
            char greeting[8];
            if (err == 0 && WaitFd(fd, POLLIN, timeoutMs) && ::recv(fd, greeting, sizeof greeting, 0) > 0)
                answered = true;
        }
        ::close(fd);
    }
    ::freeaddrinfo(res);
    return answered;
}

bool FrontdeskEnsureDatabase() {
    const std::string ini = GetINIFullPath("DATABASE.INI");
    DbSettings settings;
    settings.LoadFrom(ini.c_str());
    const unsigned port = static_cast<unsigned>(settings.nPortNo);
    if (FrontdeskDatabaseAnswers(settings.strHost, port, kAnswerWaitMs)) return true;
    char folder[260] = {};
    GetPrivateProfileString("Database", "PrivateServer", "", folder, sizeof folder, ini.c_str());
    if (folder[0]) {
        ZRTrace("FRONTDESK: starting the private database server of %s", folder);
        if (StartPrivateServer(folder)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
            while (std::chrono::steady_clock::now() < until) {
                if (FrontdeskDatabaseAnswers(settings.strHost, port, kAnswerWaitMs)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        } else {
            ZRTrace("CreateProcess failed .");
        }
    }
    const std::string where = settings.strHost + ":" + std::to_string(port);
    char text[101] = {}, caption[101] = {};
    // The record interface is not connected yet: the program's own texts.
    LoadString(nullptr, TXT_NO_DATABASE, text, sizeof text);
    LoadString(nullptr, TXT_WARNING, caption, sizeof caption);
    const char* const args[1] = {where.c_str()};
    MessageBox(nullptr, FillPlaceholders(text, 1, args).c_str(), caption, MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return false;
}
