#include "zrtest/unit_peer.h"

#include "zrtest/peer_process.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace zrtest {

namespace {
// libcurl takes any return value other than the full size as a write error, and without a callback
// it would print the body to standard output.
size_t Drop(char*, size_t s, size_t n, void*) { return s * n; }
}  // namespace

UnitPeer::UnitPeer(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {
    char tmpl[] = "/tmp/zrm-unitpeer-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    std::string list;
    for (const auto& a : addresses_) list += (list.empty() ? "" : ",") + a;
    std::string ready = dir_ + "/ready", record = dir_ + "/rec";
    fs::create_directories(record);
    pid_ = fork();
    if (pid_ == 0) {
        execlp("python3", "python3", ZRM_UNITPEER_SCRIPT, "--addresses", list.c_str(), "--record-dir",
               record.c_str(), "--ready-file", ready.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Blocks until the child has reported its port, since host() and every control request depend
    // on it.
    port_ = WaitForReadyPort(pid_, ready);
    if (port_ == 0) throw std::runtime_error("unit stand-in did not start");
}

UnitPeer::~UnitPeer() { StopPeer(pid_, dir_); }

std::string UnitPeer::host(size_t i) const { return addresses_.at(i) + ":" + std::to_string(port_); }

void UnitPeer::faults(const std::string& modes, size_t i) { control("/ctl/faults?modes=" + modes, i); }

void UnitPeer::set(const std::string& settings, size_t i) { control("/ctl/set?" + settings, i); }

void UnitPeer::control(const std::string& path, size_t i) {
    CURL* h = curl_easy_init();
    // The path goes into the URL unchanged, so callers of faults and set must pass text that is
    // already fit for a query string.
    std::string url = "http://" + host(i) + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Drop);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) throw std::runtime_error("unit stand-in control failed");
}

void UnitPeer::reply(const std::string& body, size_t i) {
    CURL* h = curl_easy_init();
    std::string url = "http://" + host(i) + "/ctl/reply";
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    // With the size given, libcurl does not look for a terminating zero, so a body holding zero
    // bytes is sent whole. It does not copy the body either, which works because the transfer ends
    // before this method returns.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Drop);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) throw std::runtime_error("unit stand-in control failed");
}

std::vector<std::string> UnitPeer::requests(size_t i) const {
    std::vector<std::string> out;
    fs::path d = fs::path(dir_) / "rec" / addresses_.at(i);
    for (int seq = 0;; ++seq) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d.req", seq);
        std::ifstream f(d / name, std::ios::binary);
        // The first missing number ends the list: with 0000, 0001 and 0003 present, two requests
        // are returned.
        if (!f) break;
        out.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return out;
}

std::string UnitPeer::alarms(size_t i) const {
    // If the file does not exist the stream yields nothing and the result is an empty string;
    // schedules works the same way.
    std::ifstream f(fs::path(dir_) / "rec" / addresses_.at(i) / "alarms", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string UnitPeer::schedules(size_t i) const {
    std::ifstream f(fs::path(dir_) / "rec" / addresses_.at(i) / "schedules", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace zrtest
