/*
 * Runs a Python SMTP server as a child process for a test and reads back what it recorded. The
 * constructor makes a scratch folder, puts a certificate in it, forks the server and blocks until
 * its port is known. After that the test reads the server's results from the spool subfolder, and
 * each call reads the files afresh, so a result shows only what had been written by then. Stop
 * ends the child alone, while the destructor hands over both child and folder.
 */
#include "zrtest/smtp_peer.h"

#include "zrtest/peer_process.h"
#include "zrtest/run_net.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace zrtest {

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers cannot tell a
// missing file from an empty one.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A self-signed certificate for 127.0.0.1 and localhost (and the extra
// address, when given), valid for two days.
void MakeCertificate(const std::string& dir, const std::string& extra) {
    const std::string names = "IP:127.0.0.1,DNS:localhost" + (extra.empty() ? std::string() : ",IP:" + extra);
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                      " -subj /CN=127.0.0.1 -addext subjectAltName=" + names +
                      " -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    // The command's output is discarded, so its exit status is the only sign of failure; a missing
    // openssl also ends up here, as a nonzero status from the shell.
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make the test certificate");
}

}  // namespace

std::string SmtpPeer::OwnAddress() { return RunNet(25) + ".1"; }

SmtpPeer::SmtpPeer(const std::string& mode, const std::string& user, const std::string& password,
                   const std::string& address, bool certified)
    : address_(address) {
    char tmpl[] = "/tmp/zrm-smtppeer-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    // Without certified the certificate names loopback only, so a client that checks it against
    // another server address has to reject it.
    MakeCertificate(dir_, certified ? address : std::string());
    std::string spool = dir_ + "/spool", ready = dir_ + "/ready";
    fs::create_directories(spool);
    pid_ = fork();
    if (pid_ == 0) {
        // The Debian interpreter: aiosmtpd is its package.
        std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem";
        execl("/usr/bin/python3", "python3", ZRM_SMTPPEER_SCRIPT, "--mode", mode.c_str(), "--cert", cert.c_str(),
              "--key", key.c_str(), "--user", user.c_str(), "--password", password.c_str(), "--spool",
              spool.c_str(), "--ready-file", ready.c_str(), "--host", address.c_str(), (char*)nullptr);
        // Reached only if execl fails. _exit leaves out the exit handlers and stdio buffers that
        // the child copied from the test program.
        _exit(127);
    }
    port_ = WaitForReadyPort(pid_, ready);
    if (port_ == 0) throw std::runtime_error("SMTP stand-in did not start");
}

SmtpPeer::~SmtpPeer() { StopPeer(pid_, dir_); }

void SmtpPeer::Stop() {
    StopChild(pid_);
    pid_ = -1;
}

std::vector<SmtpPeer::Mail> SmtpPeer::mails() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + "/spool"))
        if (e.path().extension() == ".eml") names.push_back(e.path().stem());
    // A directory is listed in no particular order; sorting the names makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<Mail> out;
    for (const std::string& n : names) {
        Mail m;
        m.data = ReadAll(dir_ + "/spool/" + n + ".eml");
        std::istringstream env(ReadAll(dir_ + "/spool/" + n + ".env"));
        std::string line;
        // Several "rcpt " lines add up in file order, while a later "from " line replaces an
        // earlier one. Both prefixes are five characters long, hence substr(5).
        while (std::getline(env, line)) {
            if (line.rfind("from ", 0) == 0) m.from = line.substr(5);
            if (line.rfind("rcpt ", 0) == 0) m.recipients.push_back(line.substr(5));
        }
        out.push_back(std::move(m));
    }
    return out;
}

SmtpPeer::Decoded SmtpPeer::decode(const Mail& mail) const {
    std::string in = dir_ + "/decode.eml", out = dir_ + "/decoded";
    {
        // The inner block closes the stream, so the mail is fully on disk before the script opens
        // it.
        std::ofstream f(in, std::ios::binary);
        f << mail.data;
    }
    std::string cmd = std::string("/usr/bin/python3 '") + ZRM_SMTPPEER_SCRIPT + "' --decode '" + in + "' --out '" + out + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("the mail could not be decoded");
    std::string all = ReadAll(out);
    // The separator is six characters, newlines included: in "A\n----\nB" it is found at 1 and the
    // second part starts at 7. Only the first match splits, so the second part may itself contain
    // such a line.
    size_t sep = all.find("\n----\n");
    if (sep == std::string::npos) throw std::runtime_error("decoded mail without separator");
    return Decoded{all.substr(0, sep), all.substr(sep + 6)};
}

std::string SmtpPeer::lines() const { return ReadAll(dir_ + "/spool/lines"); }

std::string SmtpPeer::clients() const { return ReadAll(dir_ + "/spool/clients"); }

}  // namespace zrtest
