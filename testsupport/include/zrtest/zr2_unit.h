// A second-generation unit behind the field-bus dispatcher, standing in for
// both on the message bus of the test process: it answers the search for the
// dispatcher (service 40) and the log page requests (2520) with pages encoded
// from a chosen series, with fault modes on request.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zrtest {

// What a unit tells of one of its log groups (a component) when asked for
// its parameter list.
struct Zr2Component {
    std::u16string name;
    uint8_t started = 2;  // 1 stopped, 2 started
    uint8_t logType = 1;
    uint32_t interval = 300, value2 = 0;
    uint16_t period = 168, logDid = 0;
    std::vector<std::pair<uint16_t, uint16_t>> points;  // up to 10 address pairs
    uint32_t value5 = 0, value6 = 0, checksum = 0;
};

struct Zr2Series {
    int32_t base = 0;      // time of sample 0 (the unit's clock, seconds)
    int32_t interval = 60;
    int32_t end = 0;       // time of the last sample
    uint8_t type = 4;      // data type of the values
    // Raw value of sample i; 0xFFFFFFFF stands for a missing sample.
    std::function<uint32_t(int64_t)> value = [](int64_t i) { return static_cast<uint32_t>((i * 7) % 1000); };
};

class Zr2UnitStandIn {
public:
    Zr2UnitStandIn();
    ~Zr2UnitStandIn();
    Zr2UnitStandIn(const Zr2UnitStandIn&) = delete;
    Zr2UnitStandIn& operator=(const Zr2UnitStandIn&) = delete;

    HWND window() const { return window_; }
    // The series of a log channel ((group - 1) x 10 + point).
    void series(uint16_t channel, const Zr2Series& s) { series_[channel] = s; }
    // Fault modes for the next page requests, one each: "lose" (no answer),
    // "length" (a stated length beyond the record), "interval0", "ok".
    void faults(const std::string& modes);
    // A file the unit serves by the file transfer (2500): read request, then
    // blocks of 512 bytes, each sent after the acknowledgement of the one before.
    void file(const std::string& name, const std::string& bytes) { files_[name] = bytes; }
    // Blocks sent so far.
    int blocksSent() const { return blocksSent_; }
    // The page starts asked for, in order.
    const std::vector<int32_t>& starts() const { return starts_; }
    int samplesPerPage = 300;

    // The line: connect (118) and disconnect (119) requests, in order, with
    // the record handle each named; "refuse" as the next connection fault
    // refuses the connect.
    struct LineRequest {
        uint16_t code;
        uint16_t handle;
    };
    const std::vector<LineRequest>& line() const { return line_; }
    bool refuseConnect = false;
    // The log-on: 103 answered "logged on", 2080 with this identity.
    bool refuseLogOn = false;
    int logOns = 0;
    // The check of the log groups (2510): the checksum the unit has for a
    // group id, and the flag it reports for it.
    void checksum(uint16_t id, int32_t sum) { checksums_[id] = sum; }
    void flag(uint16_t id, uint8_t value) { flags_[id] = value; }
    int checks = 0;
    // The parameter list of a component (asked with its cid).
    void component(uint16_t cid, const Zr2Component& c) { components_[cid] = c; }
    // The unit information (2502): its name and the 16 bytes of its identity.
    std::u16string unitName = u"Cold room";
    uint8_t identity[16] = {'B', 0, 7, 0, 0, 0, 0, 0, 0, 4, 30, 0, 'C', 0, 3, 0};

    // The 573-byte answer to a page request of `channel` from `from`.
    static std::vector<uint8_t> EncodePage(const Zr2Series& s, uint32_t unit, uint16_t channel, int32_t from,
                                           int maxSamples, const std::string& fault = "ok");

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Request(HWND sender, LPARAM lParam);
    LRESULT Transfer(HWND sender, LPARAM lParam);
    LRESULT Line(HWND sender, LPARAM lParam);
    LRESULT LogOn(HWND sender, LPARAM lParam);
    LRESULT Check(HWND sender, LPARAM lParam);
    LRESULT UnitInfo(HWND sender, LPARAM lParam);
    void ParameterList(HWND sender, const uint8_t* r);
    std::map<uint16_t, Zr2Component> components_;
    std::vector<LineRequest> line_;
    std::map<uint16_t, int32_t> checksums_;
    std::map<uint16_t, uint8_t> flags_;
    void SendBlock(HWND sender, uint16_t block);
    HWND window_ = nullptr;
    std::map<uint16_t, Zr2Series> series_;
    std::deque<std::string> faults_;
    std::vector<int32_t> starts_;
    std::map<std::string, std::string> files_;
    std::string sending_;
    uint32_t unit_ = 0;
    int blocksSent_ = 0;
};

}  // namespace zrtest
