// The system-manager stand-in as a real process on loopback: one port on
// several addresses (127.0.0.2, 127.0.0.3, ...), fault modes on request and
// every request body recorded byte for byte.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zrtest {

class UnitPeer {
public:
    explicit UnitPeer(std::vector<std::string> addresses = {"127.0.0.2"});
    ~UnitPeer();
    UnitPeer(const UnitPeer&) = delete;
    UnitPeer& operator=(const UnitPeer&) = delete;

    int port() const { return port_; }
    // "127.0.0.2:<port>", the host text a command names.
    std::string host(size_t i = 0) const;
    // Queues fault modes for the next requests to address i
    // ("close,reset,ok", "gzip", "error:12", "slow", "split", ...).
    void faults(const std::string& modes, size_t i = 0);
    // Settings of the unit at address i, as "key=value&key=value" (see the
    // stand-in's list: history log, configuration pages, stall, ...).
    void set(const std::string& settings, size_t i = 0);
    // The next request to address i is answered with body as it stands.
    void reply(const std::string& body, size_t i = 0);
    // Request bodies address i received, in order.
    std::vector<std::string> requests(size_t i = 0) const;
    // The alarm list of address i (set with alarms_active=..., see the
    // stand-in), one "ref=state" line per alarm in order of ref.
    std::string alarms(size_t i = 0) const;
    // The schedules and holidays address i keeps (set with schedules=...,
    // see the stand-in), one line each, as they stand after the last write.
    std::string schedules(size_t i = 0) const;

private:
    void control(const std::string& path, size_t i);
    std::vector<std::string> addresses_;
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zrtest
