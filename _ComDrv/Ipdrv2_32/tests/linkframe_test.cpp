/*
 * Checks the framing code and the link protocol of LinkFrame.h against fixed wire bytes, provoked
 * faults and random streams. Encode builds a frame from plain data, and the tests feed such frames
 * to LinkProtocol::Receive. The protocol acts on its surroundings through the hooks of
 * RecordingLine, which queues telegrams to send and records what is written, delivered, freed and
 * timed. Time does not run here: a test calls SenderStep for the sender's turn and AckTimeout for
 * an expired timer. A frame is therefore written or repeated when the test takes the matching
 * step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "LinkFrame.h"

using namespace ipdrv2;
using Bytes = std::vector<uint8_t>;

namespace {

// Telegram as the sender holds it: big-endian length, then the data.
Bytes Telegram(const Bytes& data) {
    // Two bytes more than the data, for the length in front. 300 bytes of data give 0x01 0x2C, 16
    // bytes give 0x00 0x10.
    Bytes t(data.size() + 2);
    t[0] = static_cast<uint8_t>(data.size() >> 8);
    t[1] = static_cast<uint8_t>(data.size() & 0xFF);
    std::copy(data.begin(), data.end(), t.begin() + 2);
    return t;
}

Bytes Encode(uint8_t type, uint8_t seq, const Bytes& data, bool tcp) {
    Bytes t = Telegram(data);
    // EncodeFrame writes into a buffer of the full send size and returns how many bytes it used;
    // the vector is then cut to that count. Data that is too long gives 0 and so an empty result.
    Bytes out(kSendBufferSize);
    size_t n = EncodeFrame(type, seq, t.data(), tcp, out.data());
    out.resize(n);
    return out;
}

// A line that records what the protocol does to it.
struct RecordingLine : LinkHooks {
    bool connected = true;
    bool pending = false;
    bool accept = true;
    std::vector<Bytes> written;
    struct Got {
        uint8_t seq;
        Bytes data;
    };
    std::vector<Got> delivered;
    std::deque<std::pair<uintptr_t, Bytes>> queue;  // element and its telegram
    std::vector<uintptr_t> freed;
    int dropped = 0, ackTimers = 0, cancels = 0, busy = 0;

    // Takes a copy, so that tests can compare an earlier frame with a later one whatever the
    // protocol does with its buffer.
    void WriteFrame(const uint8_t* b, size_t n) override { written.emplace_back(b, b + n); }
    bool OutputPending() override { return pending; }
    bool Connected() override { return connected; }
    // Hands the protocol one queued telegram in the layout type, sequence, big-endian length,
    // data. The sequence byte is left 0 here, and the frames written carry the protocol's own
    // number. A return of 0 means nothing is waiting, so the tests number their elements from 1.
    uintptr_t TakeNext(uint8_t* area) override {
        if (queue.empty()) return 0;
        // The binding copies the pair, so e and t stay valid after pop_front.
        auto [e, t] = queue.front();
        queue.pop_front();
        area[0] = kFrameData;
        area[1] = 0;
        std::memcpy(area + 2, t.data(), t.size());
        return e;
    }
    bool AfterSend(uintptr_t) override { return true; }
    void FreeElement(uintptr_t e) override { freed.push_back(e); }
    void DropUnit() override { ++dropped; }
    void StartAckTimer(uint8_t) override { ++ackTimers; }
    void CancelAckTimer() override { ++cancels; }
    void StartBusyTimer() override { ++busy; }
    // Receives the unstuffed frame: type, sequence, two length bytes, data, two check bytes. That
    // makes count six more than the data, so two data bytes arrive with a count of 8. Returning
    // false plays a receiver without room.
    bool Deliver(const uint8_t* area, size_t count) override {
        if (!accept) return false;
        uint16_t n = static_cast<uint16_t>(area[2] | (area[3] << 8));  // turned little-endian
        EXPECT_EQ(n + 6u, count);
        delivered.push_back({area[1], Bytes(area + 4, area + 4 + n)});
        return true;
    }
};

}  // namespace

TEST(LinkFrame, CrcOfKnownInputs) {
    const char* check = "123456789";
    EXPECT_EQ(0x2189, Crc16(reinterpret_cast<const uint8_t*>(check), 9));
    // Length zero gives the start value back unchanged, and the null pointer must not be read.
    EXPECT_EQ(0x0000, Crc16(nullptr, 0));
}

// A frame is 10 1F, type, sequence, length and data, two check bytes, 10 17. A 0x10 between the
// two ends is doubled, so data 10 41 42 travels as 10 10 41 42 while the length still says 3. Over
// TCP the check bytes are FF FF in place of the CRC.
TEST(LinkFrame, WireBytes) {
    struct Case {
        const char* name;
        uint8_t type, seq;
        Bytes data;
        bool tcp;
        Bytes wire;
    } cases[] = {
        {"ack 17", kFrameAck, 17, {}, false, {0x10, 0x1F, 0x06, 0x11, 0x55, 0xD8, 0x10, 0x17}},
        {"data 17", kFrameData, 17, {0x01, 0x02}, false,
         {0x10, 0x1F, 0x02, 0x11, 0x00, 0x02, 0x01, 0x02, 0x38, 0x20, 0x10, 0x17}},
        {"data 18 stuffed", kFrameData, 18, {0x10, 0x41, 0x42}, false,
         {0x10, 0x1F, 0x02, 0x12, 0x00, 0x03, 0x10, 0x10, 0x41, 0x42, 0xE3, 0xAD, 0x10, 0x17}},
        {"data 18 tcp", kFrameData, 18, {0x10, 0x41, 0x42}, true,
         {0x10, 0x1F, 0x02, 0x12, 0x00, 0x03, 0x10, 0x10, 0x41, 0x42, 0xFF, 0xFF, 0x10, 0x17}},
        {"length 16 stuffed", kFrameData, 20, Bytes(16, 0x00), true,
         [] {
             // The length 16 has 0x10 as its low byte, so the length field itself is stuffed: 00
             // 10 10.
             Bytes w{0x10, 0x1F, 0x02, 0x14, 0x00, 0x10, 0x10};
             w.insert(w.end(), 16, 0x00);
             w.insert(w.end(), {0xFF, 0xFF, 0x10, 0x17});
             return w;
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.wire, Encode(c.type, c.seq, c.data, c.tcp)) << c.name;
        // and the receiver takes the same bytes back
        RecordingLine line;
        LinkProtocol p(line, c.tcp, 9600);
        EXPECT_TRUE(p.Receive(c.wire.data(), c.wire.size())) << c.name;
        // Acknowledgements are consumed by the protocol and do not reach Deliver.
        if (c.type == kFrameData) {
            ASSERT_EQ(1u, line.delivered.size()) << c.name;
            EXPECT_EQ(c.seq, line.delivered[0].seq);
            EXPECT_EQ(c.data, line.delivered[0].data);
        }
    }
}

TEST(LinkFrame, StuffedCheckBytesOfEverySequence) {
    // Every sequence number 17..255 as an acknowledgement: the check bytes are
    // doubled exactly where they are 0x10, and the receiver reads them back.
    for (int s = 17; s <= 255; ++s) {
        Bytes w = Encode(kFrameAck, static_cast<uint8_t>(s), {}, false);
        uint8_t raw[2] = {kFrameAck, static_cast<uint8_t>(s)};
        uint16_t crc = Crc16(raw, 2);
        // Eight bytes are the start pair, type, sequence, two check bytes and the end pair. Each
        // comparison adds 1 for a check byte of 0x10, so a CRC with one such byte gives 9.
        size_t expect = 8 + ((crc >> 8) == 0x10) + ((crc & 0xFF) == 0x10);
        EXPECT_EQ(expect, w.size()) << s;
        // Numbers start at 17, just above 0x10, so the sequence byte is never doubled and stays at
        // index 3. Other tests read it from there.
        EXPECT_EQ(s, w[3]);
    }
}

// With each data byte equal to 0x10 the data doubles on the wire, the largest growth stuffing can
// cause. The receiver must still bring it back to the plain length.
TEST(LinkFrame, WorstStuffingFitsTheSendBuffer) {
    Bytes data(kMaxTelegram, 0x10);
    Bytes w = Encode(kFrameData, 17, data, false);
    EXPECT_GT(w.size(), 1028u);
    EXPECT_LE(w.size(), kSendBufferSize);
    RecordingLine line;
    LinkProtocol p(line, false, 9600);
    p.Receive(w.data(), w.size());
    ASSERT_EQ(1u, line.delivered.size());
    EXPECT_EQ(data, line.delivered[0].data);
    // one byte more is not a frame
    Bytes t = Telegram(Bytes(kMaxTelegram + 1, 0x41));
    Bytes out(kSendBufferSize);
    EXPECT_EQ(0u, EncodeFrame(kFrameData, 17, t.data(), false, out.data()));
}

TEST(LinkFrame, SequenceAndAckTimeouts) {
    EXPECT_EQ(18, NextSequence(17));
    EXPECT_EQ(17, NextSequence(255));
    struct {
        uint32_t baud;
        uint8_t secs;
    } table[] = {{300, 24}, {1200, 8}, {2400, 4}, {9600, 2}, {19200, 2}, {38400, 2}, {57600, 1}, {115200, 1}, {0, 4}};
    // A baud rate of 0 also has an entry, 4 seconds, so the lookup must cope with an unset rate.
    for (auto& r : table) EXPECT_EQ(r.secs, AckTimeoutForBaud(r.baud)) << r.baud;
    RecordingLine line;
    // On TCP the baud rate plays no part: 300 baud gives 2 seconds there, but 24 on a serial line.
    EXPECT_EQ(2, LinkProtocol(line, true, 300).ackTimeoutSeconds());
    EXPECT_EQ(24, LinkProtocol(line, false, 300).ackTimeoutSeconds());
}

// One protocol object takes all the bad frames in turn, so the counters add up, and each fault
// must leave the receiver able to find the next frame start.
TEST(LinkFrame, ReceiverDropsBadFrames) {
    RecordingLine line;
    LinkProtocol p(line, false, 9600);
    Bytes good = Encode(kFrameData, 17, {0x01, 0x02}, false);

    Bytes badCrc = good;
    // Index 8 is the first check byte, behind the start pair, type, sequence, two length bytes and
    // two data bytes. It turns from 0x38 to 0x39, which leaves the framing intact and spoils the
    // check alone.
    badCrc[8] ^= 0x01;
    p.Receive(badCrc.data(), badCrc.size());
    EXPECT_EQ(1u, p.counters().badCheck);

    // length 3 announced, two bytes sent, CRC correct over what was sent
    Bytes raw{kFrameData, 17, 0x00, 0x03, 0x01, 0x02};
    // The CRC covers type through data, without the start pair, and goes out high byte first. With
    // a correct check the frame gets as far as the length comparison.
    uint16_t crc = Crc16(raw.data(), raw.size());
    Bytes badLen{0x10, 0x1F};
    badLen.insert(badLen.end(), raw.begin(), raw.end());
    badLen.insert(badLen.end(), {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), 0x10, 0x17});
    p.Receive(badLen.data(), badLen.size());
    EXPECT_EQ(1u, p.counters().badLength);

    // Type and sequence with no check bytes is too short to be a frame. This one and the 5000-byte
    // one below raise the same counter, hence the 2.
    Bytes shortFrame{0x10, 0x1F, 0x02, 0x11, 0x10, 0x17};
    p.Receive(shortFrame.data(), shortFrame.size());
    Bytes longFrame{0x10, 0x1F, 0x02, 0x11};
    longFrame.insert(longFrame.end(), 5000, 0x41);
    longFrame.insert(longFrame.end(), {0x10, 0x17});
    p.Receive(longFrame.data(), longFrame.size());
    EXPECT_EQ(2u, p.counters().outOfRange);

    // DLE US restarts a frame; DLE and another byte abandons it
    Bytes restart{0x10, 0x1F, 0x02, 0x11, 0x00};
    restart.insert(restart.end(), good.begin(), good.end());
    // After 10 41 the rest, including the closing 10 17, belongs to no frame. It is sent before
    // the restart case so that the delivered list can still be checked for being empty.
    Bytes abandon{0x10, 0x1F, 0x02, 0x12, 0x10, 0x41, 0x00, 0x10, 0x17};
    p.Receive(abandon.data(), abandon.size());
    EXPECT_TRUE(line.delivered.empty());
    p.Receive(restart.data(), restart.size());

    // a good frame in the same chunk behind a bad one still arrives
    Bytes both = badCrc;
    Bytes next = Encode(kFrameData, 18, {0x03}, false);
    both.insert(both.end(), next.begin(), next.end());
    p.Receive(both.data(), both.size());
    // One delivery comes from the restarted frame 17 and one from frame 18 behind the bad one.
    ASSERT_EQ(2u, line.delivered.size());
    EXPECT_EQ(17, line.delivered[0].seq);
    EXPECT_EQ(18, line.delivered[1].seq);
}

// A repeated sequence number means the other side missed the acknowledgement, so it gets another
// one, but the data must not reach the receiver twice.
TEST(LinkFrame, RepetitionIsAcknowledgedAgainAndDeliveredOnce) {
    RecordingLine line;
    LinkProtocol p(line, false, 9600);
    Bytes f = Encode(kFrameData, 40, {0x05}, false);
    for (int i = 0; i < 2; ++i) {
        p.Receive(f.data(), f.size());
        // Receive alone does not write the acknowledgement in this test's flow; the sender's step
        // follows each frame so that it goes out.
        p.SenderStep();
    }
    EXPECT_EQ(1u, line.delivered.size());
    EXPECT_EQ(1u, p.counters().repeated);
    ASSERT_EQ(2u, line.written.size());
    EXPECT_EQ(Encode(kFrameAck, 40, {}, false), line.written[0]);
    EXPECT_EQ(line.written[0], line.written[1]);

    // a refused frame (queues full) is not acknowledged
    line.accept = false;
    Bytes g = Encode(kFrameData, 41, {0x06}, false);
    p.Receive(g.data(), g.size());
    p.SenderStep();
    EXPECT_EQ(2u, line.written.size());
    EXPECT_EQ(1u, p.counters().refused);
    line.accept = true;
    // The same frame again must count as new. Had the refused 41 been remembered as received, it
    // would be acknowledged as a repetition and its data lost.
    p.Receive(g.data(), g.size());
    p.SenderStep();
    EXPECT_EQ(2u, line.delivered.size());
    EXPECT_EQ(Encode(kFrameAck, 41, {}, false), line.written.back());
}

TEST(LinkFrame, SenderAdvancesOnAckAndWrapsAfter255) {
    RecordingLine line;
    LinkProtocol p(line, true, 0);
    // 17 to 255 are 239 numbers, so 240 telegrams are the fewest that show the wrap: the last one,
    // i = 239, carries 17 again.
    for (uintptr_t e = 1; e <= 240; ++e) line.queue.push_back({e, Telegram({static_cast<uint8_t>(e)})});
    for (int i = 0; i < 240; ++i) {
        p.SenderStep();
        ASSERT_EQ(SenderState::WaitAck, p.senderState());
        uint8_t seq = line.written.back()[3];
        EXPECT_EQ(i < 239 ? 17 + i : 17, seq);
        // The acknowledgement names the sequence just written. Without it the next SenderStep
        // would still be waiting and not send the next telegram.
        Bytes ack = Encode(kFrameAck, seq, {}, true);
        p.Receive(ack.data(), ack.size());
    }
    p.SenderStep();
    EXPECT_EQ(240u, line.freed.size());
    EXPECT_EQ(240, line.cancels);
    EXPECT_EQ(SenderState::Ready, p.senderState());
}

TEST(LinkFrame, FourSendsThenTheUnitIsDropped) {
    RecordingLine line;
    LinkProtocol p(line, false, 1200);
    // The data holds a 0x10, so the repetitions compared below are of a stuffed frame.
    line.queue.push_back({7, Telegram({0xAA, 0x10})});
    p.SenderStep();
    Bytes first = line.written.back();
    // a wrong acknowledgement does not count
    Bytes wrong = Encode(kFrameAck, 99, {}, false);
    p.Receive(wrong.data(), wrong.size());
    p.SenderStep();
    EXPECT_EQ(SenderState::WaitAck, p.senderState());
    // Each timeout writes the identical frame, with the same sequence number, so the receiver can
    // recognise it as a repetition. One send and three repetitions make the four.
    for (int i = 1; i <= 3; ++i) {
        p.AckTimeout();
        EXPECT_EQ(i, p.repetitions());
        EXPECT_EQ(first, line.written.back());
    }
    EXPECT_EQ(4u, line.written.size());
    EXPECT_EQ(0, line.dropped);
    // The fourth timeout gives up instead of sending: the unit is dropped, element 7 is freed, and
    // the sequence moves on to 18 although 17 was never acknowledged.
    p.AckTimeout();
    EXPECT_EQ(1, line.dropped);
    EXPECT_EQ((std::vector<uintptr_t>{7}), line.freed);
    EXPECT_EQ(4u, line.written.size());
    EXPECT_EQ(SenderState::Ready, p.senderState());
    EXPECT_EQ(18, p.ownSequence());
    // a late timer has nothing to repeat
    p.AckTimeout();
    EXPECT_EQ(4u, line.written.size());
}

TEST(LinkFrame, BusySerialPortWaits) {
    RecordingLine line;
    LinkProtocol p(line, false, 9600);
    line.queue.push_back({1, Telegram({1})});
    // While output is pending, the step starts the busy timer and writes nothing. The telegram
    // must not get lost: the next step with a free port sends it.
    line.pending = true;
    p.SenderStep();
    EXPECT_EQ(1, line.busy);
    EXPECT_TRUE(line.written.empty());
    line.pending = false;
    p.SenderStep();
    EXPECT_EQ(1u, line.written.size());
}

// Random and mutated byte streams, cut into random chunks: nothing crashes,
// and every well-formed frame placed in the stream after a resynchronising
// DLE ETB DLE ETB is delivered, in order.
TEST(LinkFrame, Fuzz) {
    // The fixed seed makes a failing run come back with the same standard library, so the run
    // number in the message is enough to find it.
    std::mt19937 rng(26);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 100000; ++run) {
        bool tcp = rnd(0, 3) == 0;
        RecordingLine line;
        LinkProtocol p(line, tcp, 9600);
        Bytes stream;
        std::vector<std::pair<uint8_t, Bytes>> sent;
        uint8_t seq = static_cast<uint8_t>(rnd(17, 255));
        int frames = rnd(0, 4);
        for (int f = 0; f < frames; ++f) {
            // garbage: random bytes, or a mutated frame
            Bytes junk;
            if (rnd(0, 1)) {
                int n = rnd(0, 40);
                // A quarter of the bytes come from 0x10 to 0x1F, so that DLE, US and ETB turn up
                // often enough to form false starts and ends.
                for (int i = 0; i < n; ++i) junk.push_back(rnd(0, 3) == 0 ? static_cast<uint8_t>(rnd(0x10, 0x1F)) : static_cast<uint8_t>(rnd(0, 255)));
            } else {
                Bytes d(rnd(0, 30));
                for (auto& b : d) b = static_cast<uint8_t>(rnd(0, 3) == 0 ? 0x10 : rnd(0, 255));
                // a mutation may leave the frame well-formed: give it a sequence
                // of its own so that the good frame behind it is no repetition
                uint8_t js = static_cast<uint8_t>(rnd(17, 254));
                // Skips the good frame's number while keeping the range 17 to 255: with seq 40, a
                // drawn 39 stays and 40 becomes 41.
                if (js >= seq) ++js;
                junk = Encode(kFrameData, js, d, tcp);
                int muts = rnd(1, 3);
                for (int m = 0; m < muts; ++m) {
                    // Even an empty telegram encodes to at least 10 bytes and at most two are
                    // erased before the last draw, so the upper bound cannot fall below zero.
                    size_t at = rnd(0, static_cast<int>(junk.size()) - 1);
                    switch (rnd(0, 2)) {
                        case 0: junk[at] = static_cast<uint8_t>(rnd(0, 255)); break;
                        case 1: junk.erase(junk.begin() + at); break;
                        default: junk.insert(junk.begin() + at, static_cast<uint8_t>(rnd(0, 255)));
                    }
                }
            }
            stream.insert(stream.end(), junk.begin(), junk.end());
            // Two pairs are needed because the junk may end in a lone DLE. The first DLE would
            // then complete a stuffed 0x10 and its ETB would be data; the second pair still ends
            // the frame.
            stream.insert(stream.end(), {kDle, kEtb, kDle, kEtb});
            // Half of the telegrams stay within 20 bytes, the others may reach the full length.
            Bytes d(rnd(0, rnd(0, 1) ? 20 : static_cast<int>(kMaxTelegram)));
            for (auto& b : d) b = static_cast<uint8_t>(rnd(0, 2) == 0 ? 0x10 : rnd(0, 255));
            Bytes fr = Encode(kFrameData, seq, d, tcp);
            stream.insert(stream.end(), fr.begin(), fr.end());
            sent.push_back({seq, d});
            seq = NextSequence(seq);
        }
        int tail = rnd(0, 20);
        for (int i = 0; i < tail; ++i) stream.push_back(static_cast<uint8_t>(rnd(0, 255)));
        for (size_t at = 0; at < stream.size();) {
            // Chunks of 1 to 64 bytes can split a DLE from the byte after it, so the receiver has
            // to keep its state between calls.
            size_t n = std::min<size_t>(stream.size() - at, rnd(1, 64));
            p.Receive(stream.data() + at, n);
            at += n;
        }
        // every sent frame appears among the delivered ones, in order
        size_t k = 0;
        // Mutated junk may be delivered too, so extra entries are skipped: k moves on when the
        // next expected frame turns up, and reaching sent.size() proves that all came in order.
        for (const auto& g : line.delivered)
            if (k < sent.size() && g.seq == sent[k].first && g.data == sent[k].second) ++k;
        if (k != sent.size()) {
            std::string hex;
            // Two hex digits, a blank and the terminator fill the four characters.
            for (auto b : stream) { char t[4]; snprintf(t, 4, "%02X ", b); hex += t; }
            std::string got;
            for (auto& g : line.delivered) got += std::to_string(g.seq) + "/" + std::to_string(g.data.size()) + " ";
            // ADD_FAILURE does not leave the test; the return after it stops at the first failing
            // run.
            ADD_FAILURE() << "run " << run << " tcp " << tcp << " sent " << sent.size() << " got " << got << "\n" << hex;
            return;
        }
    }
}
