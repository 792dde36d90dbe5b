// A private CUPS scheduler for the printing tests: its own configuration,
// spool and state folders below a folder of the test, listening on a free
// loopback port, and queues whose jobs land as files in a folder per queue
// (a backend of its own, so nothing leaves the test). While it runs,
// CUPS_SERVER points this process and the programs it starts (lp) at it.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zrtest/peer_process.h"

namespace zrtest {

class CupsServer {
public:
    ~CupsServer() { stop(); }

    // Starts the scheduler below `dir` (created); false, with `error` said, when it does not answer.
    bool start(const std::string& dir) {
        namespace fs = std::filesystem;
        dir_ = dir;
        for (const char* d : {"root", "spool", "cache", "state", "tmp", "log", "bin/backend", "out"})
            fs::create_directories(dir_ + "/" + d);
        chmod((dir_ + "/tmp").c_str(), 01777);
        for (const char* d : {"daemon", "notifier", "filter"}) {
            std::error_code ec;
            fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, dir_ + "/bin/" + d, ec);
        }
        {
            std::ofstream b(dir_ + "/bin/backend/zrmtest");
            b << "#!/bin/sh\n"
                 "# Writes each job into the folder its device names.\n"
                 "if [ $# -eq 0 ]; then echo 'direct zrmtest \"Unknown\" \"Test folder\"'; exit 0; fi\n"
                 "dir=${DEVICE_URI#zrmtest:}\n"
                 "if [ $# -ge 6 ]; then cat \"$6\" > \"$dir/.job-$1\"; else cat > \"$dir/.job-$1\"; fi\n"
                 "echo \"$3\" > \"$dir/title-$1\"\n"
                 "echo \"$4\" > \"$dir/copies-$1\"\n"
                 "mv \"$dir/.job-$1\" \"$dir/job-$1\"\n";
        }
        chmod((dir_ + "/bin/backend/zrmtest").c_str(), 0700);  // run as the scheduler's user
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = free_port();
            write_config();
            if (launch() && answers()) {
                server_ = "127.0.0.1:" + std::to_string(port_);
                setenv("CUPS_SERVER", server_.c_str(), 1);
                return true;
            }
            stop();
        }
        error = "cupsd did not answer: " + log();
        return false;
    }

    void stop() {
        if (pid_ > 0) {
            StopChild(pid_);
            pid_ = -1;
            unsetenv("CUPS_SERVER");
        }
    }

    // A queue whose jobs become files job-<id> (with title-<id>, copies-<id>) in out/<name>.
    bool add_queue(const std::string& name) {
        std::filesystem::create_directories(queue_dir(name));
        chmod(queue_dir(name).c_str(), 01777);
        return admin("-p '" + name + "' -E -v 'zrmtest:" + queue_dir(name) + "' -m raw");
    }
    bool set_default(const std::string& name) { return admin("-d '" + name + "'"); }
    std::string queue_dir(const std::string& name) const { return dir_ + "/out/" + name; }

    // The files of the jobs the queue received, waiting up to `ms` for at least `n`.
    std::vector<std::string> jobs(const std::string& name, size_t n = 0, int ms = 15000) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            std::vector<std::string> out;
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(queue_dir(name), ec))
                if (e.path().filename().string().rfind("job-", 0) == 0) out.push_back(e.path().string());
            if (out.size() >= n || std::chrono::steady_clock::now() > end) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::string log() const {
        std::ifstream in(dir_ + "/log/error_log");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
    }
    const std::string& server() const { return server_; }
    std::string error;

private:
    static int free_port() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0) close(fd);
        return port;
    }
    void write_config() {
        std::ofstream c(dir_ + "/root/cupsd.conf");
        c << "Listen 127.0.0.1:" << port_ << "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
          << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
          << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream f(dir_ + "/root/cups-files.conf");
        f << "ServerRoot " << dir_ << "/root\nServerBin " << dir_ << "/bin\nRequestRoot " << dir_ << "/spool\n"
          << "CacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nTempDir " << dir_ << "/tmp\n"
          << "ErrorLog " << dir_ << "/log/error_log\nAccessLog " << dir_ << "/log/access_log\n"
          << "PageLog " << dir_ << "/log/page_log\nSandboxing Relaxed\n";
    }
    bool launch() {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
            const std::string conf = dir_ + "/root/cupsd.conf", files = dir_ + "/root/cups-files.conf";
            execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid_ > 0;
    }
    // Up to fifteen seconds for the scheduler to take connections.
    bool answers() {
        for (int i = 0; i < 300; ++i) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port_));
            const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (fd >= 0) close(fd);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool admin(const std::string& args) {
        const std::string cmd = "CUPS_SERVER=127.0.0.1:" + std::to_string(port_) + " lpadmin " + args + " 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    }

    std::string dir_, server_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace zrtest
