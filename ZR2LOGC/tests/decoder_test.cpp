// The decoding of log page answers: a table of token streams with the
// samples they give, the page record, the answers that end a point, and
// 100 000 mutated answers decoded without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ZR2LOGC.h"

namespace {

constexpr int32_t kStart = 1276164000;  // the first sample's time
// Two to the 32nd, the value a sample takes where the log has a gap. A float holds it exactly, so
// it can be compared directly.
constexpr float kMissing = 4294967296.0f;

// Describes one answer by the fields the tests vary; the defaults give a valid answer with an
// empty stream, so a test sets only what it is about.
struct Answer {
    uint8_t type = 2;
    uint32_t interval = 60;
    int32_t start = kStart;
    bool summer = false;
    uint8_t status = 0;
    uint8_t none = 0;
    std::vector<uint8_t> stream;
    int statedExtra = 0;  // added to the stated data length

    // Lays the answer out in 573 bytes: the stated length at 11, the unit at 19 and the payload
    // from 33. The payload's head takes 33 bytes, so the token stream starts at 66 and has room
    // for 507 bytes.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> a(573, 0);
        const uint32_t unit = 0x01020304;
        std::memcpy(&a[19], &unit, 4);
        uint8_t* p = &a[33];
        p = WriteByte(p, 0);
        p = WriteWord(p, 0);
        p = WriteByte(p, 0);
        p = WriteByte(p, status);
        p = WriteWord(p, 7);
        p += 12;
        p = WriteByte(p, none);
        p = WriteWord(p, type);
        p = WriteByte(p, type);
        p = WriteLong(p, interval);
        p = WriteLong(p, static_cast<uint32_t>(start));
        p = WriteByte(p, 0);
        p = WriteByte(p, summer ? 1 : 0);
        for (uint8_t b : stream) {
            // A stream longer than the room left is cut here, so a test may ask for more tokens
            // than fit without writing past the buffer.
            if (p < &a[0] + a.size()) *p++ = b;
        }
        // The stated length counts the payload plus 14. A stream of 5 bytes gives 33 + 5 + 14 =
        // 52, and statedExtra moves that number without moving any data.
        const uint32_t stated = static_cast<uint32_t>(p - &a[33]) + 14 + static_cast<uint32_t>(statedExtra);
        std::memcpy(&a[11], &stated, 4);
        return a;
    }
};

// Pages and codes run in parallel, one entry for each call of the sink. A page's code is 39 when
// another page follows and 38 when it is the last.
struct Result {
    PageOutcome outcome;
    std::vector<std::vector<float>> pages;  // in hand-over order
    std::vector<int> codes;
    LogPageInfo last;
};

// The sink copies the values out during the call, since the decoder goes on to fill further pages.
// A page start of 0 lies before kStart and so keeps every sample.
Result Decode(const Answer& in, int32_t pageStart = 0, bool hasPoint = true) {
    const std::vector<uint8_t> bytes = in.Bytes();
    Result r;
    r.outcome = DecodeLogPageAnswer(bytes.data(), bytes.size(), kFamilySM, hasPoint, pageStart, r.last,
                                    [&](const LogPageInfo& page, int code) {
                                        std::vector<float> v;
                                        for (int i = 0; i < page.Count(); ++i) v.push_back(page.Value(i));
                                        r.pages.push_back(v);
                                        r.codes.push_back(code);
                                    });
    return r;
}

// Gives the float's bits with the high byte first, as absolute values stand in the stream: 1.5 is
// 3F C0 00 00.
std::vector<uint8_t> FloatBytes(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

TEST(Decoder, TokenStreamsGiveTheirSamples) {
    // The type sets the width and sign of an absolute value and how deltas are applied to it; the
    // interval sets how far apart the samples lie.
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t interval;
        std::vector<uint8_t> stream;
        std::vector<float> samples;
        int32_t lastTime;  // of the last decoded sample
    };
    std::vector<uint8_t> floatStream = {0x81};
    for (uint8_t b : FloatBytes(1.5f)) floatStream.push_back(b);
    floatStream.push_back(0x05);
    floatStream.push_back(0x80);
    // Ten samples, the 7 and nine repeats, at 600 seconds. An hour is six of them, so setting the
    // clocks back takes six away and leaves four, the last at kStart + 3 * 600.
    std::vector<float> dstBack(10, 7.0f);
    dstBack.resize(4);
    // Setting the clocks forward fills the skipped hour with six missing samples. The delta after
    // it still counts from the 7 before the gap and gives 8.
    std::vector<float> dstForward = {7.0f, kMissing, kMissing, kMissing, kMissing, kMissing, kMissing, 8.0f};
    // 0x81 brings an absolute value, 0x82 a missing sample, 0x7F and 0x7E repeat by an 8-bit or
    // 16-bit count, 0x7D marks a clock change and 0x80 ends the stream; other small bytes are
    // signed deltas, so 0xFB is -5. After 0x82 a delta yields another missing sample until 0x81
    // sets a new base. In the unsigned 32 case the expected literal rounds to two to the 32nd as a
    // float, so it checks the sign and size, not the last digit.
    const Case cases[] = {
        {"absolute and repeat", 4, 60, {0x81, 0x01, 0x02, 0x7F, 3, 0x80}, {258, 258, 258, 258}, kStart + 180},
        {"deltas signed 16", 3, 60, {0x81, 0x00, 0x10, 0x05, 0xFB, 0x80}, {16, 21, 16}, kStart + 120},
        {"delta wraps in 8 bits", 2, 60, {0x81, 0xFF, 0x01, 0x80}, {255, 0}, kStart + 60},
        {"signed 8 below zero", 1, 60, {0x81, 0x02, 0xFD, 0x80}, {2, -1}, kStart + 60},
        {"float delta is a hundredth", 7, 60, floatStream, {1.5f, 1.55f}, kStart + 60},
        {"bit flips on odd deltas", 8, 60, {0x81, 0x00, 0x01, 0x02, 0x03, 0x80}, {0, 1, 1, 0}, kStart + 180},
        {"gap until an absolute value", 2, 60, {0x81, 0x0A, 0x82, 0x01, 0x81, 0x0B, 0x80},
         {10, kMissing, kMissing, 11}, kStart + 180},
        {"repeat of 16 bits", 2, 60, {0x81, 0x01, 0x7E, 0x00, 0x02, 0x80}, {1, 1, 1}, kStart + 120},
        {"repeat of zero", 2, 60, {0x81, 0x01, 0x7F, 0, 0x01, 0x80}, {1, 2}, kStart + 60},
        {"clocks back one hour", 2, 600, {0x81, 0x07, 0x7F, 9, 0x7D, 0x00, 0x80}, dstBack, kStart + 3 * 600},
        {"clocks forward one hour", 2, 600, {0x81, 0x07, 0x7D, 0x01, 0x01, 0x80}, dstForward, kStart + 7 * 600},
        {"marker beyond an hour's interval", 2, 7200, {0x81, 0x07, 0x7D, 0x00, 0x80}, {7, 7}, kStart},
        {"unsigned 32 stays positive", 6, 60, {0x81, 0xFF, 0xFF, 0xFF, 0xFE, 0x80}, {4294967294.0f}, kStart},
        {"stream without its end", 2, 60, {0x81, 0x03}, {3}, kStart},
        {"daily interval of 32 bits", 2, 86400 * 2, {0x81, 0x03, 0x01, 0x80}, {3, 4}, kStart + 172800},
        // Times stay within 32 bits: the stream ends at the last sample a time can be given.
        {"interval beyond the time range", 2, 0x7FFFFFFF, {0x81, 0x03, 0x7F, 3, 0x80}, {3}, kStart},
        {"gap beyond the time range", 2, 0x7FFFFFFF, {0x81, 0x03, 0x82, 0x80}, {3}, kStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a;
        a.type = c.type;
        a.interval = c.interval;
        a.stream = c.stream;
        const Result r = Decode(a);
        ASSERT_EQ(r.outcome, PageOutcome::Decoded);
        // Each of these streams fits one page, so the sink has to be called exactly once, with the
        // code of a last page.
        ASSERT_EQ(r.codes, std::vector<int>{38});
        ASSERT_EQ(r.pages[0].size(), c.samples.size());
        // Compared with float tolerance, because 1.5 plus five hundredths is not exact in binary.
        for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(r.pages[0][i], c.samples[i]) << i;
        EXPECT_EQ(r.last.lastTime, c.lastTime);
        EXPECT_EQ(r.last.firstTime, kStart);
        EXPECT_EQ(r.last.interval, static_cast<int32_t>(c.interval));
    }
}

TEST(Decoder, PagesStartAndEndWhereTheyShould) {
    Answer a;
    // 0x07D0 is 2000 repeats after the first value, one sample more than a page holds, which
    // forces a second page with a single sample.
    a.stream = {0x81, 0x01, 0x7E, 0x07, 0xD0, 0x80};  // 2001 samples
    Result r = Decode(a);
    EXPECT_EQ(r.codes, (std::vector<int>{39, 38}));
    EXPECT_EQ(r.pages[0].size(), 2000u);
    EXPECT_EQ(r.pages[1].size(), 1u);
    EXPECT_EQ(r.last.firstTime, kStart + 2000 * 60) << "the second page starts with the 2001st sample";

    // Samples before the page start are not stored.
    a.stream = {0x81, 0x01, 0x7F, 9, 0x80};
    // The ten samples lie at 0 to 9 intervals. A page start of five intervals is inclusive, so
    // samples 5 to 9 remain.
    r = Decode(a, kStart + 5 * 60);
    EXPECT_EQ(r.pages[0].size(), 5u);
    EXPECT_EQ(r.last.firstTime, kStart + 5 * 60);
    EXPECT_EQ(r.last.endedBeforeStart, 0);
    // The last sample is at 540 seconds, before the page start of 3600. A page is still handed on,
    // empty and flagged, so the caller can tell this from an answer without samples.
    r = Decode(a, kStart + 3600);
    EXPECT_TRUE(r.pages[0].empty());
    EXPECT_EQ(r.last.endedBeforeStart, 1);

    // A start on summer time is one hour later.
    a.summer = true;
    a.stream = {0x81, 0x01, 0x80};
    r = Decode(a);
    EXPECT_EQ(r.last.firstTime, kStart + 3600);
    // The point comes from the payload's head and the unit from offset 19 of the answer; both are
    // the values Bytes writes.
    EXPECT_EQ(r.last.pagePoint, 7);
    EXPECT_EQ(r.last.pageUnit, 0x01020304u);

    // The stated length bounds the stream: what lies beyond it is not read.
    a.summer = false;
    a.stream = {0x81, 0x01, 0x7F, 5, 0x80};
    // The true length of 52 becomes 49, which leaves two bytes of the stream: 0x81 and its value.
    // The repeat is cut off, so one sample remains.
    a.statedExtra = -3;
    EXPECT_EQ(Decode(a).pages[0].size(), 1u);
    a.statedExtra = -47;  // a stated length of 5, below the head: nothing is read
    EXPECT_EQ(Decode(a).outcome, PageOutcome::PointFinished);
    a.statedExtra = 100000;  // beyond the record: the record bounds it
    EXPECT_EQ(Decode(a).pages[0].size(), 6u);
}

// One field is spoiled at a time and put right before the next, so each outcome has a single
// cause. The last call uses a valid answer and only denies that there is a point.
TEST(Decoder, AnswersThatEndThePoint) {
    Answer a;
    a.stream = {0x81, 0x01, 0x80};
    a.status = 3;
    EXPECT_EQ(Decode(a).outcome, PageOutcome::PointFinished);
    a.status = 0;
    a.none = 1;
    EXPECT_EQ(Decode(a).outcome, PageOutcome::NoSamples);
    a.none = 0;
    a.interval = 0;
    Result r = Decode(a);
    EXPECT_EQ(r.outcome, PageOutcome::BadInterval);
    EXPECT_TRUE(r.codes.empty()) << "nothing is handed on";
    a.interval = 60;
    EXPECT_EQ(Decode(a, 0, false).outcome, PageOutcome::NoPoint);
}

TEST(Decoder, ThePageRecordTravelsWhole) {
    Answer a;
    a.type = 4;
    // Cut to 16 bits, 70000 would turn into 4464, so the check after reading back shows that the
    // full width is carried.
    a.interval = 70000;  // more than 16 bits
    a.stream = {0x81, 0x00, 0x09, 0x7F, 2, 0x80};
    Result r = Decode(a);
    uint8_t record[LogPageInfo::kRecordSize];
    r.last.ToRecord(record);
    uint16_t count, size16;
    // The values start at 37 and a page has room for 2000 of 4 bytes, which puts the count at 37 +
    // 8000 = 8037. These offsets are odd, so memcpy is used in place of a cast pointer.
    std::memcpy(&count, record + 8037, 2);
    std::memcpy(&size16, record + 4, 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(size16, 2);
    EXPECT_EQ(record[35], 4);
    float first;
    std::memcpy(&first, record + 37, 4);
    EXPECT_EQ(first, 9.0f);
    LogPageInfo back;
    ASSERT_TRUE(back.FromRecord(record, sizeof record));
    EXPECT_EQ(back.interval, 70000);
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.lastTime, r.last.lastTime);
    EXPECT_EQ(back.pagePoint, 7);
    // One above the 2000 values a record holds. FromRecord must refuse the count, as reading by it
    // would run past the values, and it must also refuse a record that is too short.
    const uint16_t tooMany = 2001;
    std::memcpy(record + 8037, &tooMany, 2);
    EXPECT_FALSE(back.FromRecord(record, sizeof record));
    EXPECT_FALSE(back.FromRecord(record, 100));
}

// Repeat tokens filling an answer would state millions of samples reaching
// decades past the page, and clocks-forward marks 3600 each at an interval
// of a second: the samples end at the bound and at the period's end.
TEST(Decoder, RepeatsAndMarksAreBoundedBySamplesAndByThePeriod) {
    Answer repeats;
    repeats.stream = {0x81, 0x00, 0x10};
    while (repeats.stream.size() < 500) repeats.stream.insert(repeats.stream.end(), {0x7E, 0xFF, 0xFF});
    // 166 repeat tokens are added, each for 65535 samples, which states more than ten million
    // samples in 501 bytes. They fit the answer completely.
    Answer marks;
    marks.type = 2;
    marks.interval = 1;
    marks.stream = {0x81, 0x07};
    while (marks.stream.size() < 540) marks.stream.insert(marks.stream.end(), {0x7D, 0x01});
    // The cases refer to the two answers above instead of copying them, so those have to outlive
    // the table.
    struct Case {
        const char* name;
        const Answer& answer;
        int32_t periodEnd;
        size_t samples;
    } cases[] = {
        {"repeats", repeats, INT32_MAX, static_cast<size_t>(kMaxAnswerSamples)},
        {"repeats in a period", repeats, kStart + 60 * 2499, 2500},
        {"marks", marks, INT32_MAX, static_cast<size_t>(kMaxAnswerSamples)},
        {"marks in a period", marks, kStart + 2499, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.answer.Bytes();
        LogPageInfo last;
        size_t samples = 0;
        int32_t lastTime = 0;
        DecodeLogPageAnswer(bytes.data(), bytes.size(), kFamilySM, true, 0, last,
                            [&](const LogPageInfo& p, int) {
                                // Samples are added up over the pages, as 2500 already need two.
                                // The time is overwritten by each page, so the last page's value
                                // is left.
                                samples += p.Count();
                                lastTime = p.lastTime;
                            }, c.periodEnd);
        EXPECT_EQ(samples, c.samples);
        const int32_t interval = static_cast<int32_t>(c.answer.interval);
        // Sample n lies n - 1 intervals after the start. This shows that samples were dropped from
        // the end only and none inside the run.
        EXPECT_EQ(lastTime, kStart + interval * static_cast<int32_t>(c.samples - 1));
        EXPECT_LE(lastTime, c.periodEnd);
    }
}

TEST(Decoder, MutatedAnswersNeverFault) {
    // A fixed seed makes each run try the same answers, so a failure can be repeated.
    std::mt19937 rng(54);
    Answer base;
    base.type = 3;
    base.stream = {0x81, 0x00, 0x10, 0x05, 0x7F, 20, 0x82, 0x7D, 0x00, 0x7E, 0x01, 0x00, 0x81, 0x7F, 0xFF, 0x80};
    const std::vector<uint8_t> good = base.Bytes();
    size_t samples = 0;
    for (int round = 0; round < 100000; ++round) {
        std::vector<uint8_t> a = good;
        const int edits = 1 + static_cast<int>(rng() % 12);
        for (int e = 0; e < edits; ++e) {
            // About a third of the edits hit the stated length at 11 to 14; the others fall on 33
            // to 152, which covers the payload's head and the start of the stream. Both ranges
            // stay inside the 573 bytes.
            const size_t at = rng() % 3 == 0 ? 11 + rng() % 4 : 33 + rng() % 120;  // the length or the payload
            a[at] = static_cast<uint8_t>(rng());
        }
        // One round in eight passes a shorter length, down to 0, while the buffer keeps its full
        // size; the decoder has to go by the length it is given.
        const size_t length = rng() % 8 == 0 ? rng() % 573 : 573;
        LogPageInfo page;
        const int32_t start = static_cast<int32_t>(rng());
        DecodeLogPageAnswer(a.data(), length, kFamilySM, true, start, page, [&](const LogPageInfo& p, int code) {
            // Holds for each page handed on: it never has more values than a record can carry, and
            // its code is one of the two known ones.
            ASSERT_LE(p.Count(), LogPageInfo::kMaxValues);
            ASSERT_TRUE(code == 38 || code == 39);
            samples += p.Count();
        });
    }
    // Guards against an empty success: if every mutated answer were refused, the checks in the
    // sink would never have run.
    EXPECT_GT(samples, 0u);
}

}  // namespace
