// The dispatcher window of the process and the field-bus records of the
// library's dialogs.
#include "FieldbusLink.h"

#include <cstdio>
#include <cstring>

#include "ServiceMessage.h"

namespace zr32::fb {

namespace {
HWND g_dispatcher = nullptr;

unsigned WindowWord(HWND hwnd) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)); }
}  // namespace

HWND Dispatcher() {
    if (g_dispatcher && !IsWindow(g_dispatcher)) g_dispatcher = nullptr;
    return g_dispatcher;
}

void FindDispatcher(HWND me) { SendMsgLong(HWND_BROADCAST, WM_SVC_FIND, WindowWord(me), SvcHalves(0, SVC_FIELDBUS)); }

bool LearnDispatcher(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) != SVC_FIELDBUS || LOWORD(lParam) != FB_ACCEPTED || Dispatcher()) return false;
    HWND answering = reinterpret_cast<HWND>(wParam);
    if (!IsWindow(answering)) return false;
    g_dispatcher = answering;
    return true;
}

bool FromDispatcher(WPARAM wParam) {
    HWND d = Dispatcher();
    return d && reinterpret_cast<HWND>(wParam) == d;
}

void ForgetDispatcher() { g_dispatcher = nullptr; }

bool Outstanding::isReply(WPARAM wParam, LPARAM lParam) const {
    return open && FromDispatcher(wParam) && HIWORD(lParam) == code;
}

bool Outstanding::isRefusal(WPARAM wParam, LPARAM lParam) const {
    return open && FromDispatcher(wParam) && HIWORD(lParam) == code &&
           (LOWORD(lParam) == handle || LOWORD(lParam) == 0);
}

GlobalStructHandle Send(HWND me, UINT msg, WORD code, const void* record, size_t length) {
    HWND d = Dispatcher();
    if (!d) return 0;
    const GlobalStructHandle h = ZRGlobalAddStructC(record, static_cast<WORD>(length));
    if (!h) return 0;
    if (!PostMsgLong(d, msg, WindowWord(me), SvcHalves(h, code))) {
        ZRGlobalDeleteStructC(h);
        return 0;
    }
    return h;
}

bool Request(HWND me, UINT msg, WORD code, const void* record, size_t length, Outstanding& out) {
    const GlobalStructHandle h = Send(me, msg, code, record, length);
    if (!h) return false;
    out = Outstanding{h, code, true};
    return true;
}

bool Peek(GlobalStructHandle handle, void* buffer, size_t length) {
    std::memset(buffer, 0, length);
    return handle && ZRGlobalGetStructC(handle, buffer, static_cast<WORD>(length)) == 0;
}

bool Take(GlobalStructHandle handle, void* buffer, size_t length) {
    if (!Peek(handle, buffer, length)) return false;
    ZRGlobalDeleteStructC(handle);
    return true;
}

void Drop(GlobalStructHandle handle) {
    if (handle) ZRGlobalDeleteStructC(handle);
}

void Put16(uint8_t* r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* r, size_t at, uint32_t v) {
    Put16(r, at, static_cast<uint16_t>(v));
    Put16(r, at + 2, static_cast<uint16_t>(v >> 16));
}
void Put16Be(uint8_t* r, size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v >> 8);
    r[at + 1] = static_cast<uint8_t>(v);
}
void Put32Be(uint8_t* r, size_t at, uint32_t v) {
    Put16Be(r, at, static_cast<uint16_t>(v >> 16));
    Put16Be(r, at + 2, static_cast<uint16_t>(v));
}
uint16_t Get16(const uint8_t* r, size_t at) { return static_cast<uint16_t>(r[at] | (r[at + 1] << 8)); }
uint32_t Get32(const uint8_t* r, size_t at) { return Get16(r, at) | (static_cast<uint32_t>(Get16(r, at + 2)) << 16); }

Gen1Record Gen1(uint16_t dest, uint8_t command, uint8_t subCode, uint32_t length, uint8_t flags) {
    FieldbusRequest q{};
    q.h.flags = flags;
    q.h.marker = 255;
    q.h.dest = dest;
    q.h.command = command;
    q.h.typeSub = subCode;
    q.h.length = length;
    Gen1Record r;
    std::memcpy(r.data(), &q, sizeof q);
    return r;
}

Gen1Record SupportQuery(uint16_t dest) {
    Gen1Record r = Gen1(dest, 33, 1, 5);
    r[kData] = '~';
    r[kData + 1] = 128;
    r[kData + 2] = r[kData + 3] = r[kData + 4] = 255;
    return r;
}

CancelRecord Gen1Cancel(unsigned network, unsigned node) {
    CancelRecord r{};
    Put16(r.data(), 0, 33);
    std::memcpy(&r[2], "00", 3);
    char text[8];
    std::snprintf(text, sizeof text, "%03u", network % 1000);
    std::memcpy(&r[5], text, 4);
    std::snprintf(text, sizeof text, "%03u", node % 1000);
    std::memcpy(&r[9], text, 4);
    return r;
}

int LevelOfReply(const Gen1Record& reply) {
    const auto* text = reinterpret_cast<const char*>(&reply[kReplyText]);
    const size_t n = strnlen(text, kGen1Size - kReplyText);
    const void* dot = std::memchr(text, '.', n);
    if (!dot) return 0;
    const size_t at = static_cast<size_t>(static_cast<const char*>(dot) - text);
    auto digit = [&](size_t i) { return i < n && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0; };
    const int level = at > 0 ? digit(at - 1) : 0;
    return level * 256 + digit(at + 1) * 10 + digit(at + 2);
}

}  // namespace zr32::fb
