// A stand-in for the log collectors that the log presentation asks: the
// first-generation collector of service 42 and the second-generation
// collector that takes WM_COLLECT_NOW. One top-level window in the test's
// thread; every request it receives is kept for the test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

class LogCollectorStandIn {
public:
    enum class Mode {
        Accept,  // answers, collects and reports success
        Fail,    // answers and reports a failed collection
        Silent,  // never answers
    };
    explicit LogCollectorStandIn(Mode mode = Mode::Accept);
    ~LogCollectorStandIn();
    LogCollectorStandIn(const LogCollectorStandIn&) = delete;
    LogCollectorStandIn& operator=(const LogCollectorStandIn&) = delete;

    HWND window() const { return window_; }
    // The records of the collect requests, in arrival order.
    const std::vector<std::string>& requests() const { return requests_; }
    // The messages it received of the conversation ("find", "request", "collect-now", "end").
    const std::vector<std::string>& events() const { return events_; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l);
    Mode mode_;
    HWND window_ = nullptr;
    std::vector<std::string> requests_;
    std::vector<std::string> events_;
};

}  // namespace zrtest
