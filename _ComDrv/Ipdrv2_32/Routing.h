// Where the line driver's elements go: the router table of MLNK.INI, the
// tables that give an answer the sequence and unit of its request, the
// conversion between elements and the dispatcher's 573-byte records, and the
// failure answers for calls that could not be made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FrameQueue.h"
#include "FunctionClass.h"
#include "IniFields.h"

namespace ipdrv2 {

constexpr int kDispatcherLine = 0;
constexpr int kTcpLine = 7;
constexpr int kFirstModemLine = 50;
constexpr int kLastModemLine = 59;
constexpr size_t kMaxRequestData = 560;

struct RouterEntry {
    uint32_t low = 0;
    uint32_t high = 0;
    uint8_t line = 0;
    uint8_t direction = 0;        // of the line's last call this entry answered
    std::string number;           // phone number or host[:port]
    std::string initString;       // modem initialisation string
    uint32_t blockedAt = 0;       // tick count, 0 = not blocked
};

// Reads a key of MLNK.INI: (section, key, default) -> value.
using IniReader = std::function<std::string(const char*, const char*, const char*)>;

// The text after the first comma of a value ("" without one).
std::string AfterFirstComma(const std::string& s);
// The fields of a value between its delimiters.
using zrm::SplitFields;

// The first character of a value that is not a digit; 0xA6 for an absent value,
// 0 when the value holds only digits.
char RouterDelimiter(const std::string& line0, bool present);

// The router entries of section ZR2-Router. Returns false (and leaves out) when
// Line0 holds only digits, so no delimiter can be found.
bool ReadRouterEntries(const IniReader& ini, std::vector<RouterEntry>& out);

// The two entries used when no router is configured.
std::vector<RouterEntry> DefaultRouterEntries(uint16_t pcAddress, bool tcpLineHasPort, const std::string& tcpHost);

// A router host text "a.b.c.d[:port]": the address with the leading zeros
// of each part dropped (at most 21 characters are looked at) and the port,
// defaultPort when the text has none.
void ParseHostText(const std::string& text, uint16_t defaultPort, std::string* address, uint16_t* port);

// The unit key a received connect telegram names: its payload (element byte
// 37 on) holds two texts of 16-bit characters, each ended by a 16-bit zero,
// and, when the telegram is long enough, 8 bytes behind them whose first
// 16-bit value is not 0 and whose 32-bit value at offset 2 is the key.
bool LearnUnitKey(const uint8_t* element, uint32_t* key);

// Whether two elements from the dispatcher hold the same request: a copy the
// dispatcher sent again (same sequence, unit, type and telegram).
bool SameRequest(const uint8_t* a, const uint8_t* b);

// "NNN:NNN" -> network * 128 + node.
uint16_t ParsePcAddress(const std::string& text);

// Class of a function code for the request table.
using comdrv::FunctionClass;

// Error code of a failure answer for a call failure reason.
uint8_t FailureErrorCode(int reason);

// What became of a record from the dispatcher.
enum class RequestOutcome {
    Accepted,         // queued; answer MAKELONG(handle, 515)
    ReturnUnchanged,  // not a kind this driver handles: return it as it is
    Refused,          // byte 2 = 4, written back, answered 515
    QueuesFull,       // byte 2 = 4, written back, returned with its lParam; purge
};

class Router {
public:
    explicit Router(FrameQueues& queues) : queues_(queues) {}

    void SetPcAddress(uint16_t a) { pcAddress_ = a; }
    uint16_t pcAddress() const { return pcAddress_; }
    // Whether a modem line 50..59 is open.
    void SetLineOpen(std::function<bool(int)> f) { lineOpen_ = std::move(f); }
    // Called after an element was queued on a line (the line's window learns
    // of it as LQ_NEW_ELEMENT).
    void SetNotify(std::function<void(int)> f) { notify_ = std::move(f); }

    void SetEntries(std::vector<RouterEntry> entries);
    std::vector<RouterEntry> Entries() const;
    // The first entry whose range holds the key, or -1.
    int FindEntry(uint32_t key) const;

    // Queues the element on its line. Mode 1: from the dispatcher; mode 2:
    // from a line. Returns true when queued. An element no entry reaches is
    // freed; one that could not be queued because the lock was not had is
    // left to the caller (false, and *kept = true).
    // A failure answer already holds the sequence and unit of its request:
    // it passes the request table by (ownAnswer).
    bool Route(Element e, int mode, bool* kept = nullptr, bool ownAnswer = false);

    // A record of the dispatcher (573 bytes, changed in place where it is
    // refused): builds, routes and queues its element.
    RequestOutcome AcceptRequest(uint8_t* record);

    // A request record the dispatcher is done with: every element of it
    // still waiting on a line is taken off and freed. The number taken off;
    // in *sent the number of its copies that went out to the unit.
    int Withdraw(const uint8_t* record, uint32_t* sent = nullptr);

    // An element leaves its line for the unit: a copy of a request of the
    // dispatcher is counted for its sequence number, on the line's call.
    void CountSent(const uint8_t* element, int line);
    // The line's call has ended (nothing more is received of it): the
    // copies it carried cannot be answered; each withdrawn request that had
    // copies on it is told (sequence number, tag) through the callback.
    void CallEnded(int line);
    void SetCopiesEnded(std::function<void(uint8_t, uint8_t)> f) { copiesEnded_ = std::move(f); }

    // Builds the record for the dispatcher from the next element of line 0
    // and frees the element. False when line 0 is empty.
    bool NextForDispatcher(uint8_t* record);

    // Failure answers: one element, or every element of a line with a unit key.
    void AnswerOne(Element e, int line, int reason);
    void AnswerAll(int line, uint32_t unitKey, int reason);
    // Every request waiting on a line answered (the line cannot make calls):
    // what has no unit to be answered to is dropped.
    void AnswerLine(int line, int reason);
    // A status reply for an element that stays queued (a call is being made).
    void StatusReply(Element e, int reason);

    uint8_t LineOfTag(uint8_t tag) const { return lineTag_[tag]; }

    // Blocking of router entries before a call.
    bool MayGo(Element e, bool inCall, const std::string& callNumber, uint32_t now, uint32_t blockSeconds,
               std::string* number, std::string* initString);
    void Block(int entry, uint32_t now);
    // The direction of the line's last call that an entry answered.
    void SetDirection(int entry, uint8_t direction);

private:
    Element BuildFailureAnswer(const uint8_t* request, int reason);
    void RouteFailureAnswer(Element answer);

    FrameQueues& queues_;
    uint16_t pcAddress_ = 0;
    std::function<bool(int)> lineOpen_;
    std::function<void(int)> notify_;

    mutable std::mutex routerMutex_;
    std::vector<RouterEntry> entries_;

    struct Slot {
        uint8_t sequence = 0;
        uint32_t unitKey = 0;
    };
    Slot requests_[kLines][10];
    // The last request of each class and tag sent on a line: an answer that
    // echoes its request's tag finds its request here, whatever was sent in
    // its class meanwhile; only an answer whose tag names no request takes
    // the class slot.
    std::map<uint16_t, Slot> tagged_[kLines];
    // Copies sent of the request of each sequence number, while the
    // request is the same (unit, tag, function and a check of its telegram).
    // Only the copies on the line's current call count: an earlier call of
    // the line has ended, and what it carried can no longer be answered.
    struct Copies {
        uint32_t unitKey = 0, check = 0;
        uint8_t tag = 0, function = 0, count = 0;
        int line = -1;
        uint32_t call = 0;
        bool held = false;  // the dispatcher withdrew the request and waits for its copies
    };
    Copies sent_[256];
    uint32_t calls_[kLines] = {};  // calls of each line ended so far
    std::mutex sentMutex_;
    std::function<void(uint8_t, uint8_t)> copiesEnded_;
    uint8_t lineTag_[256] = {};
    // The connection (el::kConnection) on which the last telegram with a tag arrived.
    uint8_t tagConnection_[256] = {};
};

}  // namespace ipdrv2
