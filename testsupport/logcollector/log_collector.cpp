#include "zrtest/log_collector.h"

#include "GlobalStruct.h"
#include "ServiceMessage.h"

namespace zrtest {

namespace {
constexpr UINT kCollectNow = 2612;
constexpr WORD kCollectBeforeChange = 2074;
constexpr WORD kLogCollectService = 42;
constexpr const char* kClass = "LogCollectorStandIn";
}  // namespace

LogCollectorStandIn::LogCollectorStandIn(Mode mode) : mode_(mode) {
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kClass, &wc)) {
        wc.lpfnWndProc = Proc;
        wc.cbWndExtra = sizeof(void*);
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    window_ = CreateWindowEx(0, kClass, "Histcoll32", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(window_, 0, reinterpret_cast<LONG_PTR>(this));
}

LogCollectorStandIn::~LogCollectorStandIn() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK LogCollectorStandIn::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<LogCollectorStandIn*>(GetWindowLongPtr(h, 0));
    if (!self) return DefWindowProc(h, m, w, l);
    HWND from = reinterpret_cast<HWND>(w);
    const bool silent = self->mode_ == Mode::Silent;
    const WORD result = self->mode_ == Mode::Accept ? 1 : 0;
    switch (m) {
    case WM_SVC_FIND:
        if (HIWORD(l) != kLogCollectService) return 0;
        self->events_.push_back("find");
        if (!silent) PostMessage(from, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(h), MAKELONG(FB_ACCEPTED, kLogCollectService));
        return 0;
    case WM_SVC_REQUEST:
    case kCollectNow: {
        const bool now = m == kCollectNow;
        self->events_.push_back(now ? "collect-now" : "request");
        std::string record(now ? 247 : 3, '\0');
        if (ZRGlobalGetStructC(static_cast<GlobalStructHandle>(LOWORD(l)), record.data(),
                               static_cast<WORD>(record.size())) != 0)
            record.clear();
        self->requests_.push_back(record);
        if (silent) return 0;
        WORD answer = now ? result : (result ? FB_ACCEPTED : 0);
        PostMessage(from, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(h), MAKELONG(answer, kCollectBeforeChange));
        return 0;
    }
    case WM_SVC_END:
        self->events_.push_back("end");
        PostMessage(from, WM_SVC_END, reinterpret_cast<WPARAM>(h), 0);
        return 0;
    default:
        return DefWindowProc(h, m, w, l);
    }
}

}  // namespace zrtest
