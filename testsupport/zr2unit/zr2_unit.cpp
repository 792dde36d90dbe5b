// The second-generation unit and its dispatcher on the message bus.
#include "zrtest/zr2_unit.h"

#include <sstream>

#include "GlobalStruct.h"
#include "ServiceMessage.h"

namespace zrtest {
namespace {

// Puts the unit behind a hidden window, so that a program can find it and talk to it through
// posted messages. Proc receives them, finds the object through this one shared pointer and hands
// over by message and request code. Handlers for stored requests copy the structure named in the
// low word of lParam, build the answer and let Post write it back into the same structure. As
// there is one pointer, one object can be served at a time, and the latest constructed wins.
Zr2UnitStandIn*& Current() {
    static Zr2UnitStandIn* c = nullptr;
    return c;
}

// The request a handle names, read from the store. The structure stays: the
// answer is written back into it, as the dispatcher does.
GlobalStructHandle TakeRequest(LPARAM lParam, uint8_t* r) {
    const GlobalStructHandle h = LOWORD(lParam);
    ZRGlobalReadStructC(h, r, 573);
    return h;
}

}  // namespace

Zr2UnitStandIn::Zr2UnitStandIn() {
    // Set before the window exists, so that Proc finds the object from the first message on.
    Current() = this;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Zr2UnitStandIn";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "Zr2UnitStandIn", "ZRCD32", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

Zr2UnitStandIn::~Zr2UnitStandIn() {
    DestroyWindow(window_);
    Current() = nullptr;
}

// Modes are queued behind those already waiting, and each page request uses up one: "ok,lose"
// answers the first page and drops the second.
void Zr2UnitStandIn::faults(const std::string& modes) {
    std::stringstream s(modes);
    std::string m;
    while (std::getline(s, m, ',')) faults_.push_back(m);
}

void Zr2UnitStandIn::Post(HWND sender, GlobalStructHandle h, const std::vector<uint8_t>& a, WORD code) {
    // An empty answer, or a failed write into the store, ends the request silently: the structure
    // is deleted here and the sender gets no message. Otherwise the structure stays for the
    // receiver of the handle.
    if (a.empty() || ZRGlobalUpdateStructC(h, a.data(), static_cast<WORD>(a.size())) != 0) {
        ZRGlobalDeleteStructC(h);
        return;
    }
    PostMessage(sender, WM_SVC_DATA, reinterpret_cast<WPARAM>(window_), MAKELONG(h, code));
}

LRESULT Zr2UnitStandIn::Request(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    const GlobalStructHandle h = TakeRequest(lParam, r);
    // Once the queue is empty, pages are answered without a fault.
    std::string fault = "ok";
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    if (fault == "lose") {
        // Called only to record the start asked for; the page itself is dropped.
        PageAnswer(r);
        ZRGlobalDeleteStructC(h);
        return 0;
    }
    Post(sender, h, PageAnswer(r, fault), 2520);
    return 0;
}

LRESULT Zr2UnitStandIn::Transfer(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    const GlobalStructHandle h = TakeRequest(lParam, r);
    // The acknowledgement of the last block yields an empty answer, so Post just deletes the
    // structure.
    Post(sender, h, TransferAnswer(r), 2500);
    return 0;
}

LRESULT Zr2UnitStandIn::Line(HWND sender, LPARAM lParam) {
    line_.push_back({HIWORD(lParam), LOWORD(lParam)});
    // Refusal puts 0 where FB_ACCEPTED would be. It concerns code 118 alone; 119 is accepted
    // regardless.
    const bool refuse = HIWORD(lParam) == 118 && refuseConnect;
    PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window_),
                MAKELONG(refuse ? 0 : FB_ACCEPTED, HIWORD(lParam)));
    return 0;
}

LRESULT Zr2UnitStandIn::LogOn(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    const GlobalStructHandle h = TakeRequest(lParam, r);
    // Code 103 is the log-on; Proc lets only 2080 through besides, which asks for the identity.
    if (HIWORD(lParam) == 103) {
        // Refused attempts count as well.
        ++logOns;
        if (refuseLogOn) {
            ZRGlobalDeleteStructC(h);
            // A refusal carries no data, so it goes out as WM_SVC_ANSWER and the structure is
            // deleted first.
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window_), MAKELONG(0, 103));
            return 0;
        }
        Post(sender, h, LogOnAnswer(r), 103);
    } else {
        Post(sender, h, IdentityAnswer(r), 2080);
    }
    return 0;
}

LRESULT Zr2UnitStandIn::UnitInfo(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    const GlobalStructHandle h = TakeRequest(lParam, r);
    Post(sender, h, UnitInfoAnswer(r), 2502);
    return 0;
}

LRESULT Zr2UnitStandIn::Check(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    const GlobalStructHandle h = TakeRequest(lParam, r);
    Post(sender, h, CheckAnswer(r), 2510);
    return 0;
}

LRESULT CALLBACK Zr2UnitStandIn::Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Zr2UnitStandIn* self = Current();
    // The answer carries this window's handle in wParam, which tells the seeker where to send its
    // requests.
    if (self && msg == WM_SVC_FIND && HIWORD(lParam) == SVC_FIELDBUS) {
        PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(h),
                    MAKELONG(FB_ACCEPTED, SVC_FIELDBUS));
        return 1;
    }
    if (self && msg == WM_SVC_REQUEST && (HIWORD(lParam) == 118 || HIWORD(lParam) == 119))
        return self->Line(reinterpret_cast<HWND>(wParam), lParam);
    if (self && msg == WM_SVC_REQUEST2 && (HIWORD(lParam) == 103 || HIWORD(lParam) == 2080))
        return self->LogOn(reinterpret_cast<HWND>(wParam), lParam);
    if (self && msg == WM_SVC_REQUEST2 && HIWORD(lParam) == 2502) return self->UnitInfo(reinterpret_cast<HWND>(wParam), lParam);
    if (self && msg == WM_SVC_REQUEST2 && HIWORD(lParam) == 2510) return self->Check(reinterpret_cast<HWND>(wParam), lParam);
    if (self && msg == WM_SVC_REQUEST2 && HIWORD(lParam) == 2520) return self->Request(reinterpret_cast<HWND>(wParam), lParam);
    // Both codes are answered under 2500; TransferAnswer tells them apart by the request's
    // content.
    if (self && msg == WM_SVC_REQUEST2 && (HIWORD(lParam) == 2500 || HIWORD(lParam) == 2501))
        return self->Transfer(reinterpret_cast<HWND>(wParam), lParam);
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace zrtest
