// A second-generation unit behind the field-bus dispatcher, standing in for
// both on the message bus of the test process: it answers the search for the
// dispatcher (service 40) and the log page requests (2520) with pages encoded
// from a chosen series, with fault modes on request.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "GlobalStruct.h"
#include "zrtest/zr2_answers.h"

namespace zrtest {

class Zr2UnitStandIn : public Zr2UnitContent {
public:
    Zr2UnitStandIn();
    ~Zr2UnitStandIn();
    Zr2UnitStandIn(const Zr2UnitStandIn&) = delete;
    Zr2UnitStandIn& operator=(const Zr2UnitStandIn&) = delete;

    HWND window() const { return window_; }
    // Fault modes for the next page requests, one each: "lose" (no answer),
    // "length" (a stated length beyond the record), "interval0", "ok".
    void faults(const std::string& modes);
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

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Request(HWND sender, LPARAM lParam);
    LRESULT Transfer(HWND sender, LPARAM lParam);
    LRESULT Line(HWND sender, LPARAM lParam);
    LRESULT LogOn(HWND sender, LPARAM lParam);
    LRESULT Check(HWND sender, LPARAM lParam);
    LRESULT UnitInfo(HWND sender, LPARAM lParam);
    void Post(HWND sender, GlobalStructHandle request, const std::vector<uint8_t>& a, WORD code);
    std::vector<LineRequest> line_;
    HWND window_ = nullptr;
    std::deque<std::string> faults_;
};

}  // namespace zrtest
