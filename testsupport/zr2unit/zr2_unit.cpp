// The second-generation unit and its dispatcher on the message bus.
#include "zrtest/zr2_unit.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "GlobalStruct.h"
#include "ServiceMessage.h"

namespace zrtest {
namespace {

Zr2UnitStandIn*& Current() {
    static Zr2UnitStandIn* c = nullptr;
    return c;
}

uint8_t* Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return p + 2;
}
uint8_t* Put32(uint8_t* p, uint32_t v) { return Put16(Put16(p, static_cast<uint16_t>(v >> 16)), static_cast<uint16_t>(v)); }
int Width(uint8_t type) { return type == 3 || type == 4 ? 2 : (type >= 5 && type <= 7 ? 4 : 1); }

}  // namespace

Zr2UnitStandIn::Zr2UnitStandIn() {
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

void Zr2UnitStandIn::faults(const std::string& modes) {
    std::stringstream s(modes);
    std::string m;
    while (std::getline(s, m, ',')) faults_.push_back(m);
}

std::vector<uint8_t> Zr2UnitStandIn::EncodePage(const Zr2Series& s, uint32_t unit, uint16_t channel, int32_t from,
                                                int maxSamples, const std::string& fault) {
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], &unit, 4);
    a[32] = 171;
    uint8_t* p = &a[33];
    *p++ = 0;
    p = Put16(p, 0);
    *p++ = 0;
    *p++ = 0;  // status
    p = Put16(p, channel);
    p += 12;
    int64_t i = from <= s.base ? 0 : (static_cast<int64_t>(from) - s.base + s.interval - 1) / s.interval;
    const bool none = s.base + i * s.interval > s.end;
    *p++ = none ? 1 : 0;
    if (!none) {
        p = Put16(p, s.type);
        *p++ = s.type;
        p = Put32(p, fault == "interval0" ? 0 : static_cast<uint32_t>(s.interval));
        p = Put32(p, static_cast<uint32_t>(s.base + i * s.interval));
        *p++ = 0;
        *p++ = 0;
        uint8_t* const limit = &a[0] + 572 - 8;  // room for one more token and the end
        const int w = Width(s.type);
        bool first = true, gap = false;
        uint32_t prev = 0;
        int run = 0;
        auto flush = [&] {
            if (run > 0) {
                *p++ = 0x7F;
                *p++ = static_cast<uint8_t>(run);
                run = 0;
            }
        };
        for (int n = 0; n < maxSamples && s.base + i * s.interval <= s.end && p < limit; ++n, ++i) {
            const uint32_t v = s.value(i);
            if (v == 0xFFFFFFFFu) {
                flush();
                *p++ = 0x82;
                gap = true;
                continue;
            }
            const int64_t d = static_cast<int64_t>(v) - static_cast<int64_t>(prev);
            if (!first && !gap && d == 0 && run < 255) {
                ++run;
                continue;
            }
            flush();
            if (!first && !gap && d >= -125 && d <= 124) {
                *p++ = static_cast<uint8_t>(static_cast<int8_t>(d));
            } else {
                *p++ = 0x81;
                for (int k = w - 1; k >= 0; --k) *p++ = static_cast<uint8_t>(v >> (8 * k));
            }
            first = gap = false;
            prev = v;
        }
        flush();
        *p++ = 0x80;
    }
    uint32_t stated = static_cast<uint32_t>(p - &a[33]) + 14;
    if (fault == "length") stated = 100000;
    std::memcpy(&a[11], &stated, 4);
    return a;
}

LRESULT Zr2UnitStandIn::Request(HWND sender, LPARAM lParam) {
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t r[573] = {};
    ZRGlobalReadStructC(h, r, sizeof r);
    ZRGlobalDeleteStructC(h);
    std::string fault = "ok";
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    const uint16_t channel = static_cast<uint16_t>(r[37] << 8 | r[38]);
    const int32_t from = static_cast<int32_t>(static_cast<uint32_t>(r[39]) << 24 | r[40] << 16 | r[41] << 8 | r[42]);
    starts_.push_back(from);
    if (fault == "lose") return 0;
    uint32_t unit;
    std::memcpy(&unit, r + 19, 4);
    Zr2Series none;
    none.end = none.base - 1;
    auto it = series_.find(channel);
    const std::vector<uint8_t> answer =
        EncodePage(it == series_.end() ? none : it->second, unit, channel, from, samplesPerPage, fault);
    const GlobalStructHandle back = ZRGlobalAddStructC(answer.data(), static_cast<WORD>(answer.size()));
    if (back) PostMessage(sender, WM_SVC_DATA, reinterpret_cast<WPARAM>(window_), MAKELONG(back, 2520));
    return 0;
}

void Zr2UnitStandIn::SendBlock(HWND sender, uint16_t block) {
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], &unit_, 4);
    a[29] = 0x46;
    a[31] = 0x01;
    a[32] = 101;
    uint8_t* p = Put16(Put16(&a[33], 3), block);
    const size_t from = static_cast<size_t>(block - 1) * 512;
    const size_t n = from < sending_.size() ? std::min<size_t>(512, sending_.size() - from) : 0;
    std::memcpy(p, sending_.data() + from, n);
    const uint32_t stated = static_cast<uint32_t>(n + 14);
    std::memcpy(&a[11], &stated, 4);
    ++blocksSent_;
    const GlobalStructHandle back = ZRGlobalAddStructC(a.data(), static_cast<WORD>(a.size()));
    if (back) PostMessage(sender, WM_SVC_DATA, reinterpret_cast<WPARAM>(window_), MAKELONG(back, 2500));
}

LRESULT Zr2UnitStandIn::Transfer(HWND sender, LPARAM lParam) {
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t r[573] = {};
    ZRGlobalReadStructC(h, r, sizeof r);
    ZRGlobalDeleteStructC(h);
    std::memcpy(&unit_, r + 19, 4);
    const uint16_t operation = static_cast<uint16_t>(r[33] << 8 | r[34]);
    if (r[32] == 102 && operation == 1) {  // read request: the name follows
        const std::string name(reinterpret_cast<const char*>(r + 35), strnlen(reinterpret_cast<const char*>(r + 35), 50));
        auto it = files_.find(name);
        if (it == files_.end()) {
            std::vector<uint8_t> a(573, 0);
            a[32] = 104;
            Put16(Put16(&a[33], 5), 1);
            const uint32_t stated = 18;
            std::memcpy(&a[11], &stated, 4);
            const GlobalStructHandle back = ZRGlobalAddStructC(a.data(), static_cast<WORD>(a.size()));
            if (back) PostMessage(sender, WM_SVC_DATA, reinterpret_cast<WPARAM>(window_), MAKELONG(back, 2500));
            return 0;
        }
        sending_ = it->second;
        SendBlock(sender, 1);
        return 0;
    }
    if (r[32] == 103 && operation == 4) {  // acknowledgement: the next block, unless that was the last
        const uint16_t block = static_cast<uint16_t>(r[35] << 8 | r[36]);
        if (static_cast<size_t>(block) * 512 <= sending_.size()) SendBlock(sender, static_cast<uint16_t>(block + 1));
    }
    return 0;
}

namespace {
// The request a handle names, taken from the store.
void TakeRequest(LPARAM lParam, uint8_t* r) {
    const GlobalStructHandle h = LOWORD(lParam);
    ZRGlobalReadStructC(h, r, 573);
    ZRGlobalDeleteStructC(h);
}
void Answer(HWND sender, HWND from, const std::vector<uint8_t>& a, WORD code) {
    const GlobalStructHandle back = ZRGlobalAddStructC(a.data(), static_cast<WORD>(a.size()));
    if (back) PostMessage(sender, WM_SVC_DATA, reinterpret_cast<WPARAM>(from), MAKELONG(back, code));
}
}  // namespace

LRESULT Zr2UnitStandIn::Line(HWND sender, LPARAM lParam) {
    line_.push_back({HIWORD(lParam), LOWORD(lParam)});
    const bool refuse = HIWORD(lParam) == 118 && refuseConnect;
    PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window_),
                MAKELONG(refuse ? 0 : FB_ACCEPTED, HIWORD(lParam)));
    return 0;
}

LRESULT Zr2UnitStandIn::LogOn(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    TakeRequest(lParam, r);
    std::vector<uint8_t> a(r, r + 573);
    std::memset(&a[33], 0, 573 - 33);
    if (HIWORD(lParam) == 103) {
        ++logOns;
        if (refuseLogOn) {
            PostMessage(sender, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window_), MAKELONG(0, 103));
            return 0;
        }
        a[33] = 0;  // logged on
    } else {
        a[33] = 255;  // the identity: network 3, unit A 0 12, status 5
        a[37] = 'A';
        a[38] = 0;
        a[39] = 12;
        a[46] = 5;
        a[47] = 0;
        a[49] = 1;
        a[51] = 3;
    }
    Answer(sender, window_, a, HIWORD(lParam));
    return 0;
}

void Zr2UnitStandIn::ParameterList(HWND sender, const uint8_t* r) {
    const uint16_t cid = static_cast<uint16_t>(r[33] << 8 | r[34]);
    const Zr2Component c = components_.count(cid) ? components_[cid] : Zr2Component{};
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 0x2D;
    uint8_t* p = &a[33];
    uint16_t n = 1;
    auto item = [&] { p = Put16(Put16(Put16(p, cid), n++), 0); };
    item();
    for (char16_t ch : c.name) p = Put16(p, ch);
    p = Put16(p, 0);
    item();
    *p++ = c.started;
    item();
    *p++ = c.logType;
    item();
    p = Put32(p, c.interval);
    item();
    p = Put32(p, c.value2);
    item();
    p = Put16(p, c.period);
    item();
    p = Put16(p, c.logDid);
    for (size_t i = 0; i < 10; ++i) {
        const auto pair = i < c.points.size() ? c.points[i] : std::pair<uint16_t, uint16_t>{0, 0};
        item();
        p = Put16(p, pair.first);
        item();
        p = Put16(p, pair.second);
    }
    item();
    p = Put32(p, c.value5);
    item();
    p = Put32(p, c.value6);
    item();
    p = Put32(p, c.checksum);
    const uint32_t stated = static_cast<uint32_t>(p - &a[33]) + 10;
    std::memcpy(&a[11], &stated, 4);
    Answer(sender, window_, a, 2510);
}

LRESULT Zr2UnitStandIn::UnitInfo(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    TakeRequest(lParam, r);
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 0x2D;
    uint8_t* p = &a[33];
    for (char16_t ch : unitName) p = Put16(p, ch);
    p = Put16(p, 0);
    static const char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : identity) {
        *p++ = static_cast<uint8_t>(kHex[b >> 4]);
        *p++ = static_cast<uint8_t>(kHex[b & 15]);
    }
    const uint32_t stated = static_cast<uint32_t>(p - &a[33]);
    std::memcpy(&a[11], &stated, 4);
    Answer(sender, window_, a, 2502);
    return 0;
}

LRESULT Zr2UnitStandIn::Check(HWND sender, LPARAM lParam) {
    uint8_t r[573] = {};
    TakeRequest(lParam, r);
    if (r[29] == 0xD2) {  // a parameter list
        ParameterList(sender, r);
        return 0;
    }
    ++checks;
    uint32_t length = 0;
    std::memcpy(&length, r + 11, 4);
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 0x2D;
    uint8_t* p = &a[33];
    for (size_t at = 33; at + 4 <= 33 + std::min<size_t>(length, 540); at += 4) {
        const uint16_t id = static_cast<uint16_t>(r[at] << 8 | r[at + 1]);
        const uint16_t kind = static_cast<uint16_t>(r[at + 2] << 8 | r[at + 3]);
        p = Put16(Put16(Put16(p, id), kind), 0);
        if (kind == 30) {
            auto it = checksums_.find(id);
            p = Put32(p, static_cast<uint32_t>(it == checksums_.end() ? 0 : it->second));
        } else {
            auto it = flags_.find(id);
            *p++ = it == flags_.end() ? 0 : it->second;
        }
    }
    const uint32_t stated = static_cast<uint32_t>(p - &a[33]) + 10;
    std::memcpy(&a[11], &stated, 4);
    Answer(sender, window_, a, 2510);
    return 0;
}

LRESULT CALLBACK Zr2UnitStandIn::Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Zr2UnitStandIn* self = Current();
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
    if (self && msg == WM_SVC_REQUEST2 && (HIWORD(lParam) == 2500 || HIWORD(lParam) == 2501))
        return self->Transfer(reinterpret_cast<HWND>(wParam), lParam);
    return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace zrtest
