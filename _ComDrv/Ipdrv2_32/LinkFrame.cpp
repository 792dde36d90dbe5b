#include "LinkFrame.h"

#include <array>
#include <cstring>

namespace ipdrv2 {

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : static_cast<uint16_t>(c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr auto kCrcTable = MakeCrcTable();

// Receiver: byte classes and the state table (action, next state).
enum ByteClass { kClassDle = 0, kClassUs = 1, kClassEtb = 2, kClassOther = 3 };
enum Action : uint8_t { kNone, kStart, kStore, kStoreDle, kEnd };

struct Step {
    Action action;
    uint8_t next;
};

constexpr Step kReceiverTable[4][4] = {
    // DLE              US               ETB              other
    {{kNone, 1}, {kNone, 0}, {kNone, 0}, {kNone, 0}},          // 0 idle
    {{kNone, 1}, {kStart, 2}, {kNone, 0}, {kNone, 0}},         // 1 DLE seen
    {{kNone, 3}, {kStore, 2}, {kStore, 2}, {kStore, 2}},       // 2 in frame
    {{kStoreDle, 2}, {kStart, 2}, {kEnd, 0}, {kNone, 0}},      // 3 DLE in frame
};

int ClassOf(uint8_t b) {
    switch (b) {
        case kDle: return kClassDle;
        case kUs: return kClassUs;
        case kEtb: return kClassEtb;
        default: return kClassOther;
    }
}

inline size_t PutStuffed(uint8_t* out, size_t pos, uint8_t b) {
    out[pos++] = b;
    if (b == kDle) out[pos++] = kDle;
    return pos;
}

}  // namespace

uint16_t CrcUpdate(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
}

uint16_t Crc16(const uint8_t* bytes, size_t count, uint16_t crc) {
    for (size_t i = 0; i < count; ++i) crc = CrcUpdate(crc, bytes[i]);
    return crc;
}

uint8_t NextSequence(uint8_t seq) {
    return seq >= 255 || seq < kFirstSequence ? kFirstSequence : static_cast<uint8_t>(seq + 1);
}

uint8_t AckTimeoutForBaud(uint32_t baud) {
    switch (baud) {
        case 300: return 24;
        case 1200: return 8;
        case 9600:
        case 19200:
        case 38400: return 2;
        case 57600:
        case 115200: return 1;
        default: return 4;
    }
}

size_t EncodeFrame(uint8_t type, uint8_t seq, const uint8_t* lengthField, bool tcp, uint8_t* out) {
    size_t pos = 0;
    out[pos++] = kDle;
    out[pos++] = kUs;
    out[pos++] = type;
    out[pos++] = seq;
    uint16_t crc = CrcUpdate(CrcUpdate(0, type), seq);
    if (type == kFrameData) {
        size_t n = (static_cast<size_t>(lengthField[0]) << 8) | lengthField[1];
        if (n > kMaxTelegram) return 0;
        for (size_t i = 0; i < n + 2; ++i) {
            crc = CrcUpdate(crc, lengthField[i]);
            pos = PutStuffed(out, pos, lengthField[i]);
        }
    }
    if (tcp) {
        out[pos++] = 0xFF;
        out[pos++] = 0xFF;
    } else {
        pos = PutStuffed(out, pos, static_cast<uint8_t>(crc >> 8));
        pos = PutStuffed(out, pos, static_cast<uint8_t>(crc & 0xFF));
    }
    out[pos++] = kDle;
    out[pos++] = kEtb;
    return pos;
}

LinkProtocol::LinkProtocol(LinkHooks& hooks, bool tcp, uint32_t baud) : hooks_(hooks), tcp_(tcp) {
    SetBaud(baud);
}

void LinkProtocol::Reset() {
    ownSeq_ = kFirstSequence;
    repetitions_ = 0;
    current_ = 0;
    senderState_ = SenderState::Ready;
    rxState_ = 0;
    rxCount_ = 0;
    rxType_ = 0;
    rxSeq_ = 0;
    lastAccepted_ = 0;
    seqToAck_ = 0;
    ackedSeq_ = 0;
}

void LinkProtocol::SendFrame(uint8_t type, uint8_t seq, const uint8_t* lengthField) {
    size_t n = EncodeFrame(type, seq, lengthField, tcp_, sendBuf_);
    if (n) hooks_.WriteFrame(sendBuf_, n);
}

bool LinkProtocol::Receive(const uint8_t* bytes, size_t count) {
    bool began = false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        const Step& s = kReceiverTable[rxState_][ClassOf(b)];
        rxState_ = s.next;
        switch (s.action) {
            case kNone: break;
            case kStart: rxCount_ = 0; break;
            case kStore:
            case kStoreDle:
                if (rxCount_ < kFrameArea) rxArea_[rxCount_] = b;
                if (rxCount_ == 0) {
                    rxType_ = b;
                    began = true;
                } else if (rxCount_ == 1) {
                    rxSeq_ = b;
                }
                // The count stops just past the frame area, so a long stream
                // can never wrap it back into range.
                if (rxCount_ <= kFrameArea) ++rxCount_;
                break;
            case kEnd:
                // A dropped frame leaves the receiver idle and the chunk goes
                // on, so a good frame right behind a bad one is not lost.
                EndOfFrame();
                rxCount_ = 0;
                break;
        }
    }
    return began;
}

bool LinkProtocol::EndOfFrame() {
    if (rxCount_ < 4 || rxCount_ > kFrameArea) {
        ++counters_.outOfRange;
        return false;
    }
    if (!tcp_) {
        uint16_t got = static_cast<uint16_t>((rxArea_[rxCount_ - 2] << 8) | rxArea_[rxCount_ - 1]);
        if (Crc16(rxArea_, rxCount_ - 2u) != got) {
            ++counters_.badCheck;
            return false;
        }
    }
    if (rxType_ == kFrameAck) {
        ackedSeq_ = rxSeq_;
        return true;
    }
    if (rxType_ != kFrameData) {
        ++counters_.otherType;
        return false;
    }
    if (rxCount_ < 6) {
        ++counters_.badLength;
        return false;
    }
    uint16_t n = static_cast<uint16_t>((rxArea_[2] << 8) | rxArea_[3]);
    if (static_cast<size_t>(n) + 6 != rxCount_) {
        ++counters_.badLength;
        return false;
    }
    rxArea_[2] = static_cast<uint8_t>(n & 0xFF);
    rxArea_[3] = static_cast<uint8_t>(n >> 8);
    if (rxSeq_ == lastAccepted_) {
        ++counters_.repeated;
        seqToAck_ = rxSeq_;
        return true;
    }
    if (!hooks_.Deliver(rxArea_, rxCount_)) {
        ++counters_.refused;
        return false;
    }
    seqToAck_ = rxSeq_;
    lastAccepted_ = rxSeq_;
    return true;
}

void LinkProtocol::SendPendingAck() {
    uint8_t s = seqToAck_.exchange(0);
    if (s > 16) {
        SendFrame(kFrameAck, s, nullptr);
    }
}

void LinkProtocol::SenderStep() {
    for (;;) {
        switch (senderState_) {
            case SenderState::Ready: {
                if (current_) {
                    hooks_.FreeElement(current_);
                    current_ = 0;
                }
                if (!tcp_ && hooks_.OutputPending()) {
                    hooks_.StartBusyTimer();
                    return;
                }
                if (hooks_.Connected()) SendPendingAck();
                uintptr_t e = hooks_.TakeNext(currentArea_);
                if (!e) return;
                current_ = e;
                SendFrame(kFrameData, ownSeq_, currentArea_ + 2);
                repetitions_ = 0;
                if (hooks_.AfterSend(e)) {
                    hooks_.StartAckTimer(ackTimeout_);
                } else {
                    current_ = 0;
                }
                senderState_ = SenderState::WaitAck;
                continue;
            }
            case SenderState::WaitAck: {
                if (tcp_ || !hooks_.OutputPending()) SendPendingAck();
                uint8_t a = ackedSeq_.load();
                if (a > 16) {
                    ackedSeq_.store(0);
                    if (a == ownSeq_) {
                        hooks_.CancelAckTimer();
                        if (current_) hooks_.FreeElement(current_);
                        current_ = 0;
                        ownSeq_ = NextSequence(ownSeq_);
                        senderState_ = SenderState::Ready;
                        continue;
                    }
                }
                return;
            }
            case SenderState::AckTimeout: {
                if (repetitions_ < 3) {
                    SendFrame(kFrameData, ownSeq_, currentArea_ + 2);
                    hooks_.StartAckTimer(ackTimeout_);
                    ++repetitions_;
                    senderState_ = SenderState::WaitAck;
                    return;
                }
                if (current_) hooks_.FreeElement(current_);
                current_ = 0;
                hooks_.DropUnit();
                repetitions_ = 0;
                // The gateway may have taken the frame and only its
                // acknowledgements were lost: the next telegram must not
                // look like a repetition of it.
                ownSeq_ = NextSequence(ownSeq_);
                senderState_ = SenderState::Ready;
                continue;
            }
        }
    }
}

void LinkProtocol::AckTimeout() {
    // A timer that fires after its frame was acknowledged has nothing to repeat.
    if (senderState_ != SenderState::WaitAck) return;
    senderState_ = SenderState::AckTimeout;
    SenderStep();
}

}  // namespace ipdrv2
