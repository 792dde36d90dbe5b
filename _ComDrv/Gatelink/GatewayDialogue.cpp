// The dial-in gateway dialogue: the modem kept ready, the call taken, the
// identification checked and the alarm blocks received.
#include <algorithm>
#include <cstring>

#include "Gatelink.h"

namespace gatelink {

namespace {

// Runs one dial-in call as a state machine whose state is line_.phase. Phases 0 to 3 prepare the
// modem and take the call, 10 waits for the identification, 20 and 21 take the first and the later
// blocks, and 4 waits before the modem is initiated again. Received and Carrier turn bytes and
// carrier changes into events for Event, which also gets the timer ids and passes blocks to Block.
// Block checks and answers them and cuts them into lines for the host; half-read lines stay in
// members, because a line may run over a block end.
constexpr uint8_t kSoh = 0x01, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15;
constexpr size_t kDataEnd = 131;  // the check byte's offset

// Both bytes must lie before end. Writing i + 1 < end keeps an end of 0 from wrapping round.
size_t FindCrLf(const uint8_t* b, size_t from, size_t end) {
    for (size_t i = from; i + 1 < end; ++i)
        if (b[i] == '\r' && b[i + 1] == '\n') return i;
    return std::string::npos;
}

}  // namespace

// Sums the 128 data bytes at offsets 3 to 130; the header is left out because BlockValid tests it
// separately.
uint8_t BlockSum(const uint8_t* block) {
    unsigned sum = 0;
    for (size_t i = 3; i < kDataEnd; ++i) sum += block[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

bool BlockValid(const uint8_t* block) {
    // ~ yields an int, so without the cast block number 0x01 would give 0xFFFFFFFE and not match
    // the stored 0xFE. The caller must supply 132 bytes.
    return block[0] == kSoh && block[2] == static_cast<uint8_t>(~block[1]) && block[kDataEnd] == BlockSum(block);
}

// Sets bit k when letter k stands in its place at some start position: "CE" gives 1 + 2 = 3, and
// "xxCENTALM" gives 127 at position 2. The bits of different positions are merged, so Event still
// looks for the whole word.
int ScanCentalm(const std::string& held) {
    static const char kWord[] = "CENTALM";
    int bits = 0;
    const size_t last = held.size() > 7 ? held.size() - 7 : 0;
    for (size_t at = 0; at <= last && bits != 127; ++at)
        for (size_t k = 0; k < 7; ++k)
            if (at + k < held.size() && held[at + k] == kWord[k]) bits |= 1 << k;
    return bits;
}

GatewayDialogue::GatewayDialogue(comdrv::SerialLine& line, GatewayHost& host) : line_(line), host_(host) {
    // The phase is read at each call: writes are traced up to phase 9 and reads below 4, which
    // keeps the block transfer out of the trace. The filter holds this, so the dialogue must stay
    // in place while line_ can use it.
    line_.SetTraceFilter([this](bool written) { return written ? line_.phase <= 9 : line_.phase < 4; });
    commands_ = comdrv::AfterFirstComma(host_.Initiate());
}

void GatewayDialogue::Write(uint8_t control) {
    const char bytes[3] = {static_cast<char>(control), '\r', '\n'};
    line_.WritePort(std::string(bytes, 3));
}

void GatewayDialogue::Reinitiate() {
    line_.StopTimer(kTmSilence);
    line_.SetDtr(true);
    line_.TraceRecord(CD_COMMSPY_STATE);
    commands_ = comdrv::AfterFirstComma(host_.Initiate());
    line_.phase = line_.SendNextCommand(commands_);
}

void GatewayDialogue::Report() { PostMessage(line_.owner(), WM_GL_SYSEVENT, 130, 0); }

// Line events and timer ids share this one number, so their values must not overlap.
void GatewayDialogue::Event(int event, const std::string& text) {
    const int phase = line_.phase;
    // After a normal end the lost carrier starts the two-second wait; after a hang-up for silence
    // it is already running.
    if (phase == 4) {
        if (event == 4) line_.StartTimer(kTmCall, 2, 0);
        if (event == kTmCall) Reinitiate();
        return;
    }
    if (phase == 10) {
        if (event == 4) {
            line_.phase = 4;
            line_.StartTimer(kTmCall, 2, 0);
        } else if (event == kTmCall) {
            Reinitiate();
        } else if (event == 11) {
            line_.SetTimeB();
            if (text.find("CENTALM") != std::string::npos) {
                host_.Trace(text);
                Write(kAck);
                line_.StartTimer(kTmTransfer, 1, 0);
            }
        } else if (event == kTmTransfer) {
            Write(kNak);  // asks for the first block
            // -1 equals no block number (0 to 255), so the first block cannot pass for a repeat.
            lastBlock_ = -1;
            line_.phase = 20;
        } else if (event == kTmSilence) {
            // a caller that never identifies itself is hung up
            line_.SetDtr(false);
            line_.phase = 4;
            line_.StartTimer(kTmCall, 2, 0);
        }
        return;
    }
    if (phase == 20 || phase == 21) {
        if (event == 0) {
            line_.StopTimer(kTmSilence);
            line_.phase = 4;
        } else if (event == 4) {
            Reinitiate();
        } else if (event == 11) {
            Block(text);
        } else if (event == kTmSilence) {
            // a transfer that stopped without its end: hang up, then initiate again
            line_.SetDtr(false);
            line_.phase = 4;
            line_.StartTimer(kTmCall, 2, 0);
        }
        return;
    }
    // phases 0 to 3 and any other
    switch (event) {
        case 1:  // "OK", or the first start
            line_.ClearTimes();
            line_.StopTimer(kTmResponse);
            if (phase == 0) line_.phase = line_.SendNextCommand(commands_);
            break;
        case 2:  // "CONNECT"
            line_.phase = 3;
            // The ENQ goes out one second after CONNECT, when kTmCall arrives below and moves the
            // dialogue to phase 10.
            line_.StartTimer(kTmCall, 1, 0);
            break;
        case 3:  // "RING"
            line_.SetTimeA();
            line_.phase = 2;
            break;
        case 4:
        case 7:
        case kTmReinit:
            Reinitiate();
            break;
        case 5:
            // Starting from -1, successive errors give 2, 1 and 0, which initiate again, then -1,
            // which leaves the modem alone and reports after five seconds.
            errors_ = errors_ == -1 ? 2 : errors_ - 1;
            if (errors_ >= 0) {
                Reinitiate();
            } else {
                line_.StopTimer(kTmResponse);
                line_.TraceRecord(CD_COMMSPY_STATE);
                commands_ = comdrv::AfterFirstComma(host_.Initiate());
                line_.StartTimer(kTmReport, 5, 0);
            }
            break;
        case kTmResponse: {
            int slot = line_.FindTimer(kTmResponse);
            if (slot >= 0 && line_.Slot(slot).count == 0) {
                line_.StopTimer(kTmResponse);
                Report();
            } else {
                Reinitiate();
            }
            break;
        }
        case kTmCall:
            line_.phase = 10;
            line_.StartTimer(kTmSilence, kCallSilenceSeconds, 0);
            Write(kEnq);
            break;
        case kTmReport:
            Report();
            break;
        default:
            break;
    }
}

// Returns true when the dialogue has dealt with the bytes itself, false in the phases it leaves to
// the caller. An incomplete word or block stays in held until more bytes arrive.
bool GatewayDialogue::Received(std::string& held) {
    const int phase = line_.phase;
    if (phase == 10) {
        int bits = ScanCentalm(held);
        if (bits == 127) {
            Event(11, held);
            held.clear();
        } else if (bits == 0) {
            held.clear();
        }
        return true;
    }
    if (phase == 20 || phase == 21) {
        if (held.size() >= kBlockSize) {
            std::string block = held.substr(0, kBlockSize);
            held.clear();  // bytes beyond the block are dropped
            Event(11, block);
        } else if (!held.empty() && static_cast<uint8_t>(held[0]) == kEot) {
            held.clear();
            Write(kAck);
            Event(0);
        }
        return true;
    }
    return false;
}

void GatewayDialogue::Carrier(bool on) {
    (void)on;
    // The phase and carrier_ decide, not the argument: in phase 3 a first call marks the carrier
    // as present and a second one reports it lost.
    const int phase = line_.phase;
    if (phase == 0) return;
    if (phase >= 1 && phase <= 3 && !carrier_) {
        carrier_ = true;
    } else if (phase >= 3 && carrier_) {
        carrier_ = false;
        Event(4);
    } else {
        carrier_ = false;
    }
}

// Takes the name from the second line and returns the offset behind the fourth. Without a CR LF it
// returns 0, which CopyRecordPiece raises to 3, the first data byte.
size_t GatewayDialogue::ParseBlockHeader(const uint8_t* b) {
    size_t pos = 0;
    size_t at = FindCrLf(b, 0, kDataEnd);
    if (at == std::string::npos) return pos;
    std::memset(alarm_.name, 0, sizeof alarm_.name);
    for (size_t i = 0; i < sizeof alarm_.name && at + 2 + i < kDataEnd && b[at + 2 + i]; ++i)
        alarm_.name[i] = static_cast<char>(b[at + 2 + i]);
    pos = at + 2;
    for (int k = 0; k < 3; ++k) {
        size_t next = FindCrLf(b, pos, kDataEnd);
        if (next == std::string::npos) break;
        pos = next + 2;
    }
    return pos;
}

// One piece of an alarm line: bit 1 a line is complete, bit 2 the block is done.
int GatewayDialogue::CopyRecordPiece(const uint8_t* b) {
    int result = 0;
    if (ended_) return 2;
    if (pos_ < 3) pos_ = 3;
    size_t end = FindCrLf(b, pos_, kDataEnd);
    const bool lineEnd = end != std::string::npos;
    if (!lineEnd) end = kDataEnd;
    // Ctrl-Z ends the data, wherever the blocks cut the end mark
    const void* z = std::memchr(b + pos_, 0x1A, end - pos_);
    if (z) {
        ended_ = true;
        end = static_cast<size_t>(static_cast<const uint8_t*>(z) - b);
    }
    const size_t len = end - pos_;
    if (skipping_) {
        if (lineEnd) skipping_ = false;
    } else {
        // a line longer than its room is cut there
        const size_t take = std::min(len, kLineSize - fill_);
        std::memcpy(alarm_.line + fill_, b + pos_, take);
        fill_ += take;
        if (fill_ == kLineSize) {
            fill_ = 0;
            result |= 1;
            skipping_ = !lineEnd;  // whatever follows up to the line end is not the next line
        }
    }
    if (ended_) {
        fill_ = 0;  // the bytes before the end mark are no line
        pos_ = 0;
        return result | 2;
    }
    pos_ = end;
    if (pos_ >= kDataEnd) {
        pos_ = 0;
        return result | 2;
    }
    pos_ += 2;  // past the CR LF
    // Two bytes followed by Ctrl-Z and LF are the end mark, so they are not gathered as a line.
    if (pos_ >= kDataEnd || (pos_ + 3 < kDataEnd && b[pos_ + 2] == 0x1A && b[pos_ + 3] == '\n')) {
        pos_ = 0;
        result |= 2;
    }
    return result;
}

void GatewayDialogue::Block(const std::string& text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    // The size is tested first because BlockValid reads up to offset 131. A bad block does not
    // restart the silence timer, so endless bad blocks cannot hold the call open.
    if (text.size() < kBlockSize || !BlockValid(b)) {
        Write(kNak);  // the gateway sends it again
        return;
    }
    line_.StartTimer(kTmSilence, kCallSilenceSeconds, 0);
    if (lastBlock_ == b[1]) {
        Write(kAck);  // a repeat of the block already taken
        return;
    }
    if (line_.phase == 20) {
        fill_ = 0;
        skipping_ = ended_ = false;
        std::memset(&alarm_, 0, sizeof alarm_);
        pos_ = ParseBlockHeader(b);
        line_.phase = 21;
    }
    // every block is read to its end, the first one too
    for (int guard = 0; guard < 200; ++guard) {
        int r = CopyRecordPiece(b);
        if (r & 1) {
            host_.HandOver(alarm_);
            // Only the line is cleared; the name from the first block goes out with the later
            // lines too.
            std::memset(alarm_.line, 0, sizeof alarm_.line);
        }
        if (r & 2) break;
    }
    lastBlock_ = b[1];
    Write(kAck);
}

}  // namespace gatelink
