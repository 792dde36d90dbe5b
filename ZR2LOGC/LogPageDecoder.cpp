// The decoding of a log page answer: the answer's head, the compressed
// sample stream with its tokens, daylight-saving marks, gaps and repeats,
// into pages of at most 2000 samples. Every read is bounded by the answer.
#include <climits>
#include <cstring>

#include "ByteCursor.h"
#include "ZR2LOGC.h"

namespace {

constexpr size_t kAnswerSize = 573;
constexpr size_t kPayload = 33;

using Cursor = ByteCursor;

void ApplyDelta(LogPageInfo& page, int8_t delta) {
    uint32_t& raw = page.rawValue;
    switch (page.valueType) {
    case 1:
    case 2: raw = (raw & ~0xFFu) | static_cast<uint8_t>(raw + static_cast<uint32_t>(delta)); break;
    case 3:
    case 4: raw = (raw & ~0xFFFFu) | static_cast<uint16_t>(raw + static_cast<uint32_t>(delta)); break;
    case 5:
    case 6: raw += static_cast<uint32_t>(static_cast<int32_t>(delta)); break;
    case 7: {
        float f;
        std::memcpy(&f, &raw, 4);
        f += static_cast<float>(delta) / 100.0f;
        std::memcpy(&raw, &f, 4);
        break;
    }
    case 8:
        if (delta & 1) raw ^= 1;
        break;
    default: break;
    }
}

enum class Token { Sample, Marker, End };

// The time of the next sample; false (the time unchanged) when it would lie
// beyond what 32-bit seconds hold: the stream ends there.
bool NextTime(LogPageInfo& page) {
    if (page.lastTime > INT32_MAX - page.interval) return false;
    page.lastTime += page.interval;
    return true;
}

// One sample from the stream, with the page as the decoder's state.
Token DecodeSample(Cursor& c, LogPageInfo& page) {
    while (page.repeat == 0) {
        uint8_t t;
        if (!c.Byte(t)) return Token::End;
        page.dstSeen = 0;
        switch (t) {
        case 0x81: {
            uint32_t v = 0;
            for (int i = 0; i < page.rawSize; ++i) {
                uint8_t b;
                if (!c.Byte(b)) return Token::End;
                v = v << 8 | b;
            }
            page.rawValue = v;
            page.tokenLength = static_cast<uint16_t>(page.rawSize + 1);
            page.gap = 0;
            page.repeat = 1;
            break;
        }
        case 0x7D:
            if (!c.Byte(page.dstMarker)) return Token::End;
            page.tokenLength = 2;
            page.dstSeen = 1;
            return Token::Marker;
        case 0x82:
            page.gap = 1;
            page.tokenLength = 1;
            return NextTime(page) ? Token::Sample : Token::End;
        case 0x7F: {
            uint8_t n;
            if (!c.Byte(n)) return Token::End;
            page.tokenLength = 2;
            page.repeat = n;
            break;
        }
        case 0x7E: {
            uint16_t n;
            if (!c.Word(n)) return Token::End;
            page.tokenLength = 3;
            page.repeat = n;
            break;
        }
        case 0x80: return Token::End;
        default:
            page.lastDelta = t;
            ApplyDelta(page, static_cast<int8_t>(t));
            page.tokenLength = 1;
            page.repeat = 1;
            break;
        }
    }
    if (!NextTime(page)) {
        page.repeat = 0;
        return Token::End;
    }
    --page.repeat;
    return Token::Sample;
}

}  // namespace

PageOutcome DecodeLogPageAnswer(const uint8_t* answer, size_t length, int family, bool hasPoint, int32_t pageStart,
                                LogPageInfo& page, const std::function<void(const LogPageInfo&, int)>& handOver,
                                int32_t periodEnd) {
    if (family == kFamilySM && !hasPoint) return PageOutcome::NoPoint;
    if (!answer || length < kPayload) return PageOutcome::PointFinished;
    const size_t size = length < kAnswerSize ? length : kAnswerSize;
    // The data length the answer states counts 14 bytes of head; it is bounded by the record.
    uint32_t stated;
    std::memcpy(&stated, answer + 11, 4);
    const size_t allowed = stated > 14 ? stated - 14 : 0;
    Cursor c{answer + kPayload, answer + size};
    if (static_cast<size_t>(c.end - c.p) > allowed) c.end = c.p + allowed;

    uint8_t b, status;
    uint16_t w, point;
    if (!c.Byte(b) || !c.Word(w) || !c.Byte(b) || !c.Byte(status) || status != 0) return PageOutcome::PointFinished;
    if (!c.Word(point)) return PageOutcome::PointFinished;
    if (family == kFamilySM) {
        page.pagePoint = point;
        std::memcpy(&page.pageUnit, answer + 19, 4);
    }
    uint8_t none;
    if (!c.Skip(12) || !c.Byte(none)) return PageOutcome::PointFinished;
    if (none != 0) return PageOutcome::NoSamples;
    uint32_t interval;
    int32_t start;
    if (!c.Word(page.typeWord) || !c.Byte(page.valueType) || !c.Long(interval) || !c.Time(start, &page.timeExtra))
        return PageOutcome::PointFinished;
    const int low = page.typeWord & 0xFF;
    page.rawSize = static_cast<uint16_t>(ValueSize(low) == 0 ? 0 : ValueSize(low));
    // An interval of 0 would stand every sample at one time; more than a
    // signed 32-bit second count has no meaning either.
    if (interval == 0 || interval > 0x7FFFFFFFu) return PageOutcome::BadInterval;
    // The time before the first sample must be a 32-bit time as well.
    if (start < INT32_MIN + static_cast<int32_t>(interval) + 3600) return PageOutcome::BadInterval;
    page.interval = static_cast<int32_t>(interval);
    page.firstTime = start;
    page.lastTime = start - page.interval;
    page.Clear();
    page.repeat = 0;
    page.gap = 0;

    bool drop = false;
    auto store = [&](float value) {
        if (page.Count() >= LogPageInfo::kMaxValues) {
            handOver(page, 39);
            page.Clear();
        }
        page.Add(value);
        if (page.Count() == 1) page.firstTime = page.lastTime;
    };
    // Repeat counts and clocks-forward marks (an hour of samples each) let a
    // few hundred bytes state millions of samples: no answer gives more than
    // kMaxAnswerSamples, and none lies past the period.
    int32_t decoded = 0;
    auto beyond = [&] { return ++decoded > kMaxAnswerSamples || page.lastTime > periodEnd; };
    for (;;) {
        const int32_t before = page.lastTime;
        const Token t = DecodeSample(c, page);
        if (t == Token::End) break;
        if (t == Token::Sample && beyond()) {
            page.lastTime = before;
            break;
        }
        bool ended = false;
        if (t == Token::Marker && page.interval >= 1 && page.interval <= 3600) {
            for (int32_t round = 0; round < 3600 / page.interval; ++round) {
                if (page.dstMarker == 0) {
                    if (page.lastTime < INT32_MIN + page.interval) break;
                    page.lastTime -= page.interval;
                    if (page.lastTime >= pageStart) {
                        page.DropLast();
                        drop = true;
                    }
                } else if (page.dstMarker == 1) {
                    const int32_t prior = page.lastTime;
                    if (!NextTime(page)) break;
                    if (beyond()) {
                        page.lastTime = prior;
                        ended = true;
                        break;
                    }
                    drop = true;
                    if (page.lastTime >= pageStart) store(NoValueMarker(page.valueType));
                }
            }
        }
        if (ended) break;
        float value;
        if (page.gap) {
            value = NoValueMarker(page.valueType);
            page.rawValue = 0;
        } else {
            value = RawToFloat(page.rawValue, page.valueType);
        }
        if (page.lastTime >= pageStart) {
            store(value);
            if (drop) page.DropLast();
        }
        drop = false;
    }
    if (page.lastTime < pageStart) page.endedBeforeStart = 1;
    handOver(page, 38);
    return PageOutcome::Decoded;
}
