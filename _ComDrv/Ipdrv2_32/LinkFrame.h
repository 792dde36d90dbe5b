// Link frames between the line driver and the field-bus gateways: DLE-framed,
// sequence-numbered data frames, each answered by an acknowledgement frame.
// This module knows no window, port or socket: a line plugs it in through
// LinkHooks and feeds it the bytes it reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ipdrv2 {

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kUs = 0x1F;
constexpr uint8_t kEtb = 0x17;

constexpr uint8_t kFrameData = 2;
constexpr uint8_t kFrameAck = 6;

constexpr uint8_t kFirstSequence = 17;

// The unstuffed frame from its type byte on must fit the frame area of a
// queue element: type, sequence, length (2), data, check (2).
constexpr size_t kFrameArea = 554;
constexpr size_t kMaxTelegram = kFrameArea - 6;  // 548 data bytes

// Room for the worst stuffing of the largest telegram: every byte of the
// length, data and check fields doubled, plus start, type, sequence and end.
constexpr size_t kSendBufferSize = 2 + 2 + 2 * (2 + kMaxTelegram + 2) + 2;

// CRC-16 with the reflected polynomial 0x8408, initial value 0, no final XOR.
uint16_t CrcUpdate(uint16_t crc, uint8_t byte);
uint16_t Crc16(const uint8_t* bytes, size_t count, uint16_t crc = 0);

// 255 is followed by 17; 0 to 16 never occur.
uint8_t NextSequence(uint8_t seq);

// Seconds to wait for an acknowledgement at a line speed; the TCP line uses 19200.
uint8_t AckTimeoutForBaud(uint32_t baud);

// Builds a frame into out (at least kSendBufferSize bytes). For a data frame
// lengthField points at the telegram's big-endian length followed by its bytes;
// for an acknowledgement it is not read. tcp puts FF FF in the check's place.
// Returns the number of bytes, or 0 when the telegram is longer than kMaxTelegram.
size_t EncodeFrame(uint8_t type, uint8_t seq, const uint8_t* lengthField, bool tcp, uint8_t* out);

// What a line does for its frame sender and receiver.
class LinkHooks {
public:
    virtual ~LinkHooks() = default;
    // Writes one built frame to the line.
    virtual void WriteFrame(const uint8_t* bytes, size_t count) = 0;
    // Serial lines: the port still has bytes to send.
    virtual bool OutputPending() { return false; }
    // The line is connected (phase 4).
    virtual bool Connected() = 0;
    // Takes the next queued element of the line, highest priority first, and
    // copies its frame area (type byte on, length at offset 2) into area.
    // Returns an element handle, or 0 when the line has nothing to send.
    virtual uintptr_t TakeNext(uint8_t* area) = 0;
    // Called after the element was sent; false when the element was freed
    // there (a telegram that closes the connection).
    virtual bool AfterSend(uintptr_t element) = 0;
    virtual void FreeElement(uintptr_t element) = 0;
    // Four sends went unacknowledged: drop the line's queued elements of the
    // unit of the current call.
    virtual void DropUnit() = 0;
    virtual void StartAckTimer(uint8_t seconds) = 0;
    virtual void CancelAckTimer() = 0;
    // Serial lines: try again in 500 ms when the output queue is busy.
    virtual void StartBusyTimer() {}
    // A good, new data frame: area holds the frame from its type byte on, its
    // length already turned little-endian, count bytes in all. Returns false
    // when the queues are full or no element could be had, so the frame stays
    // unacknowledged and the gateway sends it again.
    virtual bool Deliver(const uint8_t* area, size_t count) = 0;
};

// Frames dropped by the receiver, by reason.
struct ReceiveCounters {
    uint32_t outOfRange = 0;   // fewer than 4 or more than kFrameArea bytes
    uint32_t badCheck = 0;     // CRC mismatch
    uint32_t badLength = 0;    // length field disagrees with the bytes
    uint32_t otherType = 0;    // neither data nor acknowledgement
    uint32_t repeated = 0;     // data frame with the last accepted sequence
    uint32_t refused = 0;      // queues full: left unacknowledged
};

enum class SenderState : uint8_t { Ready = 0, WaitAck = 1, AckTimeout = 2 };

class LinkProtocol {
public:
    LinkProtocol(LinkHooks& hooks, bool tcp, uint32_t baud);

    // Back to the start of a connection: sequence 17, nothing pending.
    void Reset();

    // Runs the receiver over one chunk; returns true when the chunk began a frame.
    bool Receive(const uint8_t* bytes, size_t count);

    // Runs the sender until it has nothing more to do at once.
    void SenderStep();

    // The acknowledgement timer expired.
    void AckTimeout();

    void SetBaud(uint32_t baud) { ackTimeout_ = tcp_ ? AckTimeoutForBaud(19200) : AckTimeoutForBaud(baud); }

    SenderState senderState() const { return senderState_; }
    uint8_t ownSequence() const { return ownSeq_; }
    uint8_t repetitions() const { return repetitions_; }
    uintptr_t currentElement() const { return current_; }
    uint8_t ackTimeoutSeconds() const { return ackTimeout_; }
    uint16_t receiverState() const { return rxState_; }
    const ReceiveCounters& counters() const { return counters_; }

    // Send a frame of a type and sequence; data frames take the telegram at
    // lengthField. Telegrams too long for a frame are not sent.
    void SendFrame(uint8_t type, uint8_t seq, const uint8_t* lengthField);

private:
    bool EndOfFrame();
    void SendPendingAck();

    LinkHooks& hooks_;
    bool tcp_;
    uint8_t ackTimeout_ = 2;

    // sender
    SenderState senderState_ = SenderState::Ready;
    uint8_t ownSeq_ = kFirstSequence;
    uint8_t repetitions_ = 0;
    uintptr_t current_ = 0;
    uint8_t currentArea_[kFrameArea] = {};

    // shared between receiver and sender: each written by one side and read
    // and cleared by the other
    std::atomic<uint8_t> seqToAck_{0};
    std::atomic<uint8_t> ackedSeq_{0};

    // receiver
    uint8_t lastAccepted_ = 0;
    uint8_t rxType_ = 0;
    uint8_t rxSeq_ = 0;
    uint16_t rxState_ = 0;
    uint16_t rxCount_ = 0;
    uint8_t rxArea_[kFrameArea] = {};
    ReceiveCounters counters_;

    uint8_t sendBuf_[kSendBufferSize] = {};
};

}  // namespace ipdrv2
