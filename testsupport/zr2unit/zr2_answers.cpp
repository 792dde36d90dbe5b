// A second-generation unit's answers to the requests of a log collection.
#include "zrtest/zr2_answers.h"

#include <algorithm>
#include <cstring>

namespace zrtest {
namespace {

uint8_t* Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return p + 2;
}
uint8_t* Put32(uint8_t* p, uint32_t v) { return Put16(Put16(p, static_cast<uint16_t>(v >> 16)), static_cast<uint16_t>(v)); }
// Bytes of a full value in a page; 0x0102 of type 3 goes out as 0x81 01 02.
int Width(uint8_t type) { return type == 3 || type == 4 ? 2 : (type >= 5 && type <= 7 ? 4 : 1); }
// Copied as it lies in memory, so this length is in host byte order, unlike what Put32 writes.
// CheckAnswer reads the request's length the same way.
void State(std::vector<uint8_t>& a, uint32_t stated) { std::memcpy(&a[11], &stated, 4); }

}  // namespace

std::vector<uint8_t> Zr2UnitContent::EncodePage(const Zr2Series& s, uint32_t unit, uint16_t channel, int32_t from,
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
    // Rounds up to the first sample at or after `from`: with base 1000 and interval 60, from 1061
    // gives (61 + 59) / 60 = 2, the sample at 1120. The interval must not be zero here.
    int64_t i = from <= s.base ? 0 : (static_cast<int64_t>(from) - s.base + s.interval - 1) / s.interval;
    const bool none = s.base + i * s.interval > s.end;
    *p++ = none ? 1 : 0;
    if (!none) {
        p = Put16(p, s.type);
        *p++ = s.type;
        // The fault changes only the interval stated; the samples are still stepped by the real
        // one.
        p = Put32(p, fault == "interval0" ? 0 : static_cast<uint32_t>(s.interval));
        p = Put32(p, static_cast<uint32_t>(s.base + i * s.interval));
        *p++ = 0;
        *p++ = 0;
        // The limit is offset 564. A step begun at 563 adds at most 7 bytes (a run of 2, a full
        // value of 5), and the end mark then lands on 570.
        uint8_t* const limit = &a[0] + 572 - 8;  // room for one more token and the end
        const int w = Width(s.type);
        bool first = true, gap = false;
        uint32_t prev = 0;
        int run = 0;
        // Repeats are only counted until another token is due, so the run must be written before
        // that token to keep the samples in order.
        auto flush = [&] {
            if (run > 0) {
                *p++ = 0x7F;
                *p++ = static_cast<uint8_t>(run);
                run = 0;
            }
        };
        // maxSamples counts samples, gaps and repeats included, not tokens written.
        for (int n = 0; n < maxSamples && s.base + i * s.interval <= s.end && p < limit; ++n, ++i) {
            const uint32_t v = s.value(i);
            // This value stands for a missing sample. prev is left alone, but the gap flag forces
            // the next sample out in full.
            if (v == 0xFFFFFFFFu) {
                flush();
                *p++ = 0x82;
                gap = true;
                continue;
            }
            const int64_t d = static_cast<int64_t>(v) - static_cast<int64_t>(prev);
            // A run counts to 255 at most, to fit its byte. Of 300 equal samples the first goes
            // out in full, then a run of 255, a difference of 0 and a run of 43.
            if (!first && !gap && d == 0 && run < 255) {
                ++run;
                continue;
            }
            flush();
            // As bytes, -125 to 124 are 0x83 to 0x7C, so a difference cannot be mistaken for the
            // tokens 0x7F to 0x82.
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
    // A page without samples has 20 data bytes, 33 to 52, and states 34.
    State(a, fault == "length" ? 100000 : static_cast<uint32_t>(p - &a[33]) + 14);
    return a;
}

std::vector<uint8_t> Zr2UnitContent::PageAnswer(const uint8_t* r, const std::string& fault) {
    const uint16_t channel = static_cast<uint16_t>(r[37] << 8 | r[38]);
    // The top byte is widened to unsigned first, so that a set high bit is not shifted into the
    // sign of an int.
    const int32_t from = static_cast<int32_t>(static_cast<uint32_t>(r[39]) << 24 | r[40] << 16 | r[41] << 8 | r[42]);
    starts_.push_back(from);
    uint32_t unit;
    std::memcpy(&unit, r + 19, 4);
    // Ending before it begins, this series makes EncodePage set the no-samples flag for an unknown
    // channel.
    Zr2Series none;
    none.end = none.base - 1;
    auto it = series_.find(channel);
    return EncodePage(it == series_.end() ? none : it->second, unit, channel, from, samplesPerPage, fault);
}

std::vector<uint8_t> Zr2UnitContent::Block(uint16_t block) {
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], &unit_, 4);
    a[29] = 0x46;
    a[31] = 0x01;
    a[32] = 101;
    uint8_t* p = Put16(Put16(&a[33], 3), block);
    // Blocks count from 1: a file of 1000 bytes gives 512 bytes in block 1 and 488 in block 2.
    const size_t from = static_cast<size_t>(block - 1) * 512;
    const size_t n = from < sending_.size() ? std::min<size_t>(512, sending_.size() - from) : 0;
    std::memcpy(p, sending_.data() + from, n);
    State(a, static_cast<uint32_t>(n + 14));
    ++blocksSent_;
    return a;
}

std::vector<uint8_t> Zr2UnitContent::TransferAnswer(const uint8_t* r) {
    // Kept in the object because Block addresses its answer from unit_, not from the request.
    std::memcpy(&unit_, r + 19, 4);
    const uint16_t operation = static_cast<uint16_t>(r[33] << 8 | r[34]);
    if (r[32] == 102 && operation == 1) {  // read request: the name follows
        // The name ends at a zero byte or after 50 bytes, whichever comes first.
        const std::string name(reinterpret_cast<const char*>(r + 35), strnlen(reinterpret_cast<const char*>(r + 35), 50));
        auto it = files_.find(name);
        // An unknown name gets an error answer; it is not counted in blocksSent_ and leaves
        // sending_ as it was.
        if (it == files_.end()) {
            std::vector<uint8_t> a(573, 0);
            a[32] = 104;
            Put16(Put16(&a[33], 5), 1);
            State(a, 18);
            return a;
        }
        sending_ = it->second;
        return Block(1);
    }
    if (r[32] == 103 && operation == 4) {  // acknowledgement: the next block, unless that was the last
        const uint16_t block = static_cast<uint16_t>(r[35] << 8 | r[36]);
        // With <=, a file of exactly 512 bytes still gets an empty block 2 after block 1; the
        // acknowledgement of block 2 then gets no answer.
        if (static_cast<size_t>(block) * 512 <= sending_.size()) return Block(static_cast<uint16_t>(block + 1));
    }
    return {};
}

std::vector<uint8_t> Zr2UnitContent::LogOnAnswer(const uint8_t* r) {
    // Starts from the request, so the header is echoed, its length field included.
    std::vector<uint8_t> a(r, r + 573);
    std::memset(&a[33], 0, 573 - 33);
    a[32] = 2;
    a[33] = 0;  // logged on
    return a;
}

std::vector<uint8_t> Zr2UnitContent::IdentityAnswer(const uint8_t* r) {
    std::vector<uint8_t> a(r, r + 573);
    std::memset(&a[33], 0, 573 - 33);
    a[32] = 171;
    a[33] = 255;  // the identity: network 3, unit A 0 12, status 5
    a[37] = 'A';
    a[38] = 0;
    a[39] = 12;
    a[46] = 5;
    a[47] = 0;
    a[49] = 1;
    a[51] = 3;
    State(a, 19);
    return a;
}

std::vector<uint8_t> Zr2UnitContent::ParameterList(const uint8_t* r) const {
    const uint16_t cid = static_cast<uint16_t>(r[33] << 8 | r[34]);
    auto found = components_.find(cid);
    const Zr2Component c = found != components_.end() ? found->second : Zr2Component{};
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 0x2D;
    uint8_t* p = &a[33];
    uint16_t n = 1;
    // Items are numbered by the order of these calls, so moving one renumbers those after it. The
    // name is 1, the pairs take 8 to 27, and the checksum is 30, the kind CheckAnswer also treats
    // as a checksum.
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
    // Missing points go out as zero pairs, which keeps the later numbers fixed.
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
    State(a, static_cast<uint32_t>(p - &a[33]) + 10);
    return a;
}

std::vector<uint8_t> Zr2UnitContent::UnitInfoAnswer(const uint8_t* r) const {
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 6;
    uint8_t* p = &a[33];
    for (char16_t ch : unitName) p = Put16(p, ch);
    p = Put16(p, 0);
    static const char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : identity) {
        *p++ = static_cast<uint8_t>(kHex[b >> 4]);
        *p++ = static_cast<uint8_t>(kHex[b & 15]);
    }
    State(a, static_cast<uint32_t>(p - &a[33]));
    return a;
}

std::vector<uint8_t> Zr2UnitContent::CheckAnswer(const uint8_t* r) {
    // Parameter lists share the request kind but are not counted in checks.
    if (r[29] == 0xD2) return ParameterList(r);
    ++checks;
    uint32_t length = 0;
    std::memcpy(&length, r + 11, 4);
    std::vector<uint8_t> a(573, 0);
    std::memcpy(&a[19], r + 19, 4);
    a[32] = 0x2D;
    uint8_t* p = &a[33];
    // Entries are 4 bytes and a partial one is ignored: length 10 gives two. The cap of 540 is
    // what fits after byte 33.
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
    State(a, static_cast<uint32_t>(p - &a[33]) + 10);
    return a;
}

std::vector<uint8_t> Zr2UnitContent::Answer(const uint8_t* r, const std::string& pageFault) {
    switch (r[32]) {
    case 1: return LogOnAnswer(r);
    case 5: return UnitInfoAnswer(r);
    case 44: return CheckAnswer(r);
    case 102:
    case 103: return TransferAnswer(r);
    case 170:
        if (r[33] == 254) return IdentityAnswer(r);
        // The page is still built, because PageAnswer records the start asked for in starts_.
        if (pageFault == "lose") {
            PageAnswer(r);
            return {};
        }
        return PageAnswer(r, pageFault);
    default: return {};
    }
}

}  // namespace zrtest
