#include "Routing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "LinkFrame.h"

namespace ipdrv2 {

namespace {

// Has the same shape as the INI values, a name before the comma, because AfterFirstComma is
// applied to the default too.
constexpr const char* kDefaultInit = "Default,AT&FATE0S0=1&D2V1";

// Text that does not start with a number gives 0, so empty INI fields need no test of their own.
uint32_t ParseUnsigned(const std::string& s, int base) {
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, base));
}

// Record offsets of the dispatcher's 573-byte records.
namespace rec {
constexpr size_t kKind = 0;
constexpr size_t kFlags = 1;
constexpr size_t kMarker = 2;
constexpr size_t kSource = 3;
constexpr size_t kCommand = 8;
constexpr size_t kTypeSub = 9;
constexpr size_t kSequence = 10;
constexpr size_t kLength = 11;
constexpr size_t kUnit = 19;
// The telegram starts 10 bytes before the payload, which is why 10 is added to a record's length;
// the tag at 31 and the function code at 32 lie within those 10 bytes.
constexpr size_t kTelegram = 23;
constexpr size_t kTag = 31;
constexpr size_t kPayload = 33;
constexpr size_t kSize = 573;
}  // namespace rec

}  // namespace

bool SameRequest(const uint8_t* a, const uint8_t* b) {
    // Of the flags just the route flag is compared, so copies that differ in priority still match.
    if ((a[el::kFlags] & el::kRouteFlag) != (b[el::kFlags] & el::kRouteFlag) || a[el::kSequence] != b[el::kSequence] ||
        GetU32(a + el::kUnitKey) != GetU32(b + el::kUnitKey) || a[el::kTypeSub] != b[el::kTypeSub])
        return false;
    const size_t n = static_cast<size_t>(a[el::kLength]) << 8 | a[el::kLength + 1];
    // Equal length bytes and the limit on n together keep the memcmp below inside both elements.
    if (std::memcmp(a + el::kLength, b + el::kLength, 2) != 0 || n > kElementSize - el::kTelegram) return false;
    return std::memcmp(a + el::kTelegram, b + el::kTelegram, n) == 0;
}

std::string AfterFirstComma(const std::string& s) {
    auto c = s.find(',');
    return c == std::string::npos ? std::string() : s.substr(c + 1);
}

char RouterDelimiter(const std::string& line0, bool present) {
    if (!present) return static_cast<char>(0xA6);
    return zrm::SeparatorAfterDigits(line0);
}

bool ReadRouterEntries(const IniReader& ini, std::vector<RouterEntry>& out) {
    out.clear();
    unsigned count = ParseUnsigned(ini("ZR2-Router", "LineCount", "0"), 10);
    // The default "\x01" tells a missing Line0 from one that is present but empty.
    std::string line0 = ini("ZR2-Router", "Line0", "\x01");
    bool present = line0 != "\x01";
    char delim = RouterDelimiter(present ? line0 : std::string(), present);
    // The list was cleared at the top, so the caller gets it back empty.
    if (!delim) return false;
    for (unsigned i = 0; i < count; ++i) {
        std::string key = "Line" + std::to_string(i);
        auto f = SplitFields(ini("ZR2-Router", key.c_str(), ""), delim);
        RouterEntry e;
        e.low = f.size() > 0 ? ParseUnsigned(f[0], 10) : 0;
        // Base 0 lets the upper bound be written as 0x1FF as well as 511.
        e.high = f.size() > 1 ? ParseUnsigned(f[1], 0) : 0;
        e.line = static_cast<uint8_t>(f.size() > 2 ? ParseUnsigned(f[2], 10) : 0);
        // The first and the last entry get no number and no init string: with LineCount 5 these
        // are read for Line1 to Line3.
        if (i != 0 && i + 1 != count) {
            if (f.size() > 3) e.number = f[3].substr(0, 39);
            unsigned init = f.size() > 4 ? ParseUnsigned(f[4], 10) : 0;
            // Init number 0 or a missing field takes Initiate0 of section MSS1; other numbers take
            // InitiateN of section Modem.
            std::string v = init == 0 ? ini("MSS1", "Initiate0", kDefaultInit)
                                      : ini("Modem", ("Initiate" + std::to_string(init)).c_str(), kDefaultInit);
            e.initString = AfterFirstComma(v).substr(0, 60);
        }
        out.push_back(std::move(e));
    }
    return true;
}

std::vector<RouterEntry> DefaultRouterEntries(uint16_t pc, bool tcpLineHasPort, const std::string& tcpHost) {
    // PC address 300 lies in network 2, so its own entry runs from 257 to 381.
    uint32_t net = pc / 128;
    RouterEntry own;
    own.low = net * 128 + 1;
    own.high = net * 128 + 125;
    own.line = kDispatcherLine;
    RouterEntry rest;
    rest.low = 1;
    rest.high = 32765;
    rest.line = tcpLineHasPort ? kTcpLine : kDispatcherLine;
    if (tcpLineHasPort) rest.number = tcpHost.substr(0, 39);
    // The order matters: the second range includes the first, and a search takes the first entry
    // that fits.
    return {own, rest};
}

void ParseHostText(const std::string& text, uint16_t defaultPort, std::string* address, uint16_t* port) {
    std::string t = text.substr(0, 21);
    auto colon = t.find(':');
    *port = colon == std::string::npos ? defaultPort : static_cast<uint16_t>(ParseUnsigned(t.substr(colon + 1), 10));
    if (colon != std::string::npos) t.resize(colon);
    std::string out;
    for (const auto& part : SplitFields(t, '.')) {
        size_t nz = part.find_first_not_of('0');
        if (!out.empty()) out += '.';
        out += nz == std::string::npos ? (part.empty() ? std::string() : std::string("0")) : part.substr(nz);
    }
    *address = out;
}

bool LearnUnitKey(const uint8_t* e, uint32_t* key) {
    if (e[el::kFunction] != 1) return false;
    const size_t length = GetU16(e + el::kLength);
    size_t at = el::kStatus;
    // Steps over both texts with their terminators; a text that runs to the end of the element
    // without a zero makes the call fail.
    for (int text = 0; text < 2; ++text) {
        for (;;) {
            if (at + 2 > kElementSize) return false;
            const bool end = GetU16(e + at) == 0;
            at += 2;
            if (end) break;
        }
    }
    const size_t textBytes = at - el::kStatus;
    // With two empty texts textBytes is 4, so the length must be at least 19. On failure *key
    // keeps its old value.
    if (length <= textBytes + 14 || at + 8 > kElementSize) return false;
    if (GetU16(e + at) == 0) return false;
    *key = GetU32(e + at + 2);
    return true;
}

uint16_t ParsePcAddress(const std::string& text) {
    // The places are fixed, three digits, one separator that is not checked, three digits:
    // "002:044" gives 2 * 128 + 44 = 300. Text of four characters or fewer has node 0.
    unsigned net = ParseUnsigned(text.substr(0, 3), 10);
    unsigned node = text.size() > 4 ? ParseUnsigned(text.substr(4, 3), 10) : 0;
    return static_cast<uint16_t>(net * 128 + node);
}

uint8_t FailureErrorCode(int reason) {
    switch (reason) {
        case 101: return 22;
        case 102: return 23;
        case 4: return 24;
        case 6: return 25;
        case 8: return 26;
        case 7: return 27;
        case 0:
        case 5:
        case 9:
        case 10:
        case 14:
        case 103: return 28;
        // A reason not listed still gets its failure answer, with error code 0.
        default: return 0;
    }
}

// Replaces the whole table, blocks and directions included. An index from FindEntry taken before
// this call may then stand for another entry, as Block and SetDirection check just its range.
void Router::SetEntries(std::vector<RouterEntry> entries) {
    std::lock_guard<std::mutex> g(routerMutex_);
    entries_ = std::move(entries);
}

// Returns a copy, so the caller can walk it without holding the lock.
std::vector<RouterEntry> Router::Entries() const {
    std::lock_guard<std::mutex> g(routerMutex_);
    return entries_;
}

int Router::FindEntry(uint32_t key) const {
    std::lock_guard<std::mutex> g(routerMutex_);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (key >= entries_[i].low && key <= entries_[i].high) return static_cast<int>(i);
    return -1;
}

// Unless *kept is set, the element no longer belongs to the caller once its handle proved valid:
// it was queued or freed, even where the result is true for a repeated request. A caller that
// passes no kept cannot tell who owns the element after false.
bool Router::Route(Element h, int mode, bool* kept, bool ownAnswer) {
    if (kept) *kept = false;
    uint8_t* e = queues_.Data(h);
    if (!e) return false;
    int target = -1;
    if (!(e[el::kFlags] & el::kRouteFlag)) {
        // Without the route flag the router table is not asked: the element goes to the line it
        // already names.
        target = e[el::kLine];
    } else {
        std::lock_guard<std::mutex> g(routerMutex_);
        uint32_t unit = GetU32(e + el::kUnitKey);
        // The line set here selects the request tables below; the target is chosen later by a
        // second search that also looks at whether a line is usable.
        if (mode == 1) {
            for (const auto& r : entries_)
                if (unit >= r.low && unit <= r.high) {
                    e[el::kLine] = r.line;
                    break;
                }
        }
        // The copy flag marks what came from the dispatcher; CountSent counts no element without
        // it.
        if (mode == 1)
            e[el::kFlags] |= el::kCopyFlag;
        else
            e[el::kFlags] &= static_cast<uint8_t>(~el::kCopyFlag);
        if (e[el::kLine] < kLines && !ownAnswer) {
            const int cls = FunctionClass(e[el::kFunction]);
            Slot& s = requests_[e[el::kLine]][cls];
            // Class 3 with tag 0x12 gives key 0x0312, so equal tags in different classes stay
            // apart.
            const uint16_t tagKey = static_cast<uint16_t>(cls << 8 | e[el::kTag]);
            auto& tagged = tagged_[e[el::kLine]];
            // A request is stored under its class and under its tag, and the lookup below then
            // gives it back its own values. An answer stores nothing and takes over the sequence
            // and unit found.
            if (mode == 1) {
                s.sequence = e[el::kSequence];
                s.unitKey = unit;
                tagged[tagKey] = s;
            }
            auto it = tagged.find(tagKey);
            const Slot& from = it != tagged.end() ? it->second : s;
            e[el::kSequence] = from.sequence;
            PutU32(e + el::kUnitKey, from.unitKey);
        }
        uint32_t dest = mode == 2 ? pcAddress_ : GetU32(e + el::kUnitKey);
        PutU32(e + el::kDestKey, dest);
        auto setPriority = [&](uint8_t p) {
            e[el::kFlags] = static_cast<uint8_t>((e[el::kFlags] & ~3u) | p);
        };
        auto setAnswer = [&] { e[el::kTypeSub] = static_cast<uint8_t>(e[el::kTypeSub] | 3u); };
        // The function code sets the priority; a code not named here keeps the priority the
        // element came with. Code 170 gets 2 from the dispatcher and 0 from a line.
        uint8_t f = e[el::kFunction];
        if (f == 1 || f == 3) {
            setPriority(1);
        } else if (f == 2 || f == 5 || f == 6 || f == 44 || f == 45 || (f >= 101 && f <= 104) || f == 171) {
            setAnswer();
            setPriority(2);
        } else if (f == 170) {
            setAnswer();
            setPriority(mode == 1 ? 2 : 0);
        }
        for (const auto& r : entries_) {
            if (dest < r.low || dest > r.high) continue;
            // A closed modem line is passed over and the search goes on, so a later, wider entry
            // can take its place. lineOpen_ runs under routerMutex_, which is not recursive: it
            // must not call Router methods that lock it.
            bool usable = r.line == kDispatcherLine || r.line == kTcpLine ||
                          (r.line >= kFirstModemLine && r.line <= kLastModemLine && lineOpen_ && lineOpen_(r.line));
            if (usable) {
                target = r.line;
                break;
            }
        }
    }
    if (target < 0 || target >= kLines) {
        queues_.Free(h);
        return false;
    }
    if (mode == 1 && (e[el::kFlags] & el::kRouteFlag) && queues_.FindIf(target, [e](const uint8_t* q) {
            return SameRequest(q, e);
        })) {
        // The dispatcher sent the request again while its first copy still
        // waits on the line (a call being dialled takes longer than the
        // dispatcher waits): the unit gets it once.
        queues_.Free(h);
        return true;
    }
    // The low two flag bits pick the priority queue, and AnswerOne uses them again to find the
    // element, so they must not change while it is queued.
    if (!queues_.Enqueue(target, e[el::kFlags] & 3, h)) {
        if (kept) *kept = true;
        return false;
    }
    // Called after the router lock is released, and with the line number alone, since the element
    // may already have been taken from the queue and freed.
    if (notify_) notify_(target);
    return true;
}

RequestOutcome Router::AcceptRequest(uint8_t* r) {
    // Comes before the test of the kind, so with full queues even a record of a foreign kind is
    // marked with 4.
    if (queues_.Total() >= kQueueLimit) {
        r[rec::kMarker] = 4;
        return RequestOutcome::QueuesFull;
    }
    uint8_t kind = r[rec::kKind];
    if (kind < 16 || kind >= 32) return RequestOutcome::ReturnUnchanged;
    // The limit on the length itself is tested before 10 is added, so a length near the 32-bit
    // maximum cannot wrap round and pass.
    uint32_t length = GetU32(r + rec::kLength);
    // The telegram (the data and its 10 leading bytes) must fit one frame.
    if (kind != 16 || length > kMaxRequestData || length + 10 > kMaxTelegram) {
        r[rec::kMarker] = 4;
        return RequestOutcome::Refused;
    }
    Element h = queues_.Allocate();
    uint8_t* e = queues_.Data(h);
    if (!e) {
        r[rec::kMarker] = 4;
        return RequestOutcome::Refused;
    }
    uint8_t rf = r[rec::kFlags];
    e[el::kCommand] = r[rec::kCommand];
    // Bit 0x20 of the record is the element's route flag; 0x04 and the priority bits keep their
    // places. NextForDispatcher translates the other way.
    e[el::kFlags] = static_cast<uint8_t>((rf & 0x04) | ((rf & 0x20) ? el::kRouteFlag : 0) | (rf & 3));
    e[el::kTypeSub] = r[rec::kTypeSub];
    e[el::kSequence] = r[rec::kSequence];
    PutU16(e + el::kSource, pcAddress_);
    std::memcpy(e + el::kUnitKey, r + rec::kUnit, 4);
    // The line on which NextForDispatcher last saw this tag. An answer without the route flag goes
    // out there; for a request Route sets the line anew when an entry fits.
    e[el::kLine] = lineTag_[r[rec::kTag]];
    // An answer to a unit's own telegram goes back on the connection the telegram came on.
    if (!(e[el::kFlags] & el::kRouteFlag)) e[el::kConnection] = tagConnection_[r[rec::kTag]];
    uint16_t n = static_cast<uint16_t>(length + 10);
    // High byte first: 300 data bytes make n = 310 and are stored as 0x01, 0x36.
    e[el::kLength] = static_cast<uint8_t>(n >> 8);
    e[el::kLength + 1] = static_cast<uint8_t>(n & 0xFF);
    std::memcpy(e + el::kTelegram, r + rec::kTelegram, rec::kSize - rec::kTelegram);
    bool kept = false;
    // Just the kept case needs work here; otherwise Route has queued or freed the element, and it
    // must not be touched again.
    Route(h, 1, &kept);
    if (kept) {
        // The queue lock was not had: nothing is queued, so the dispatcher
        // learns it as a refusal instead of losing the request.
        queues_.Free(h);
        r[rec::kMarker] = 4;
        return RequestOutcome::Refused;
    }
    return RequestOutcome::Accepted;
}

namespace {

// 32-bit FNV-1a, wrapping by design. CountSent and Withdraw must feed it the same bytes, or a sent
// copy is not recognised as belonging to its record.
uint32_t TelegramCheck(const uint8_t* t, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ t[i]) * 16777619u;
    return h;
}

}  // namespace

void Router::CountSent(const uint8_t* e, int line) {
    if ((e[el::kFlags] & (el::kRouteFlag | el::kCopyFlag)) != (el::kRouteFlag | el::kCopyFlag)) return;
    if (line < 0 || line >= kLines) return;
    const size_t n = std::min<size_t>(static_cast<size_t>(e[el::kLength]) << 8 | e[el::kLength + 1],
                                      kElementSize - el::kTelegram);
    const uint32_t unit = GetU32(e + el::kUnitKey), check = TelegramCheck(e + el::kTelegram, n);
    std::lock_guard<std::mutex> g(sentMutex_);
    // One slot per sequence number. Another request under that number, another line or a new call
    // of the same line starts the count again from 0 and drops the held mark.
    Copies& c = sent_[e[el::kSequence]];
    if (c.unitKey != unit || c.tag != e[el::kTag] || c.function != e[el::kFunction] || c.check != check ||
        c.line != line || c.call != calls_[line])
        c = Copies{unit, check, e[el::kTag], e[el::kFunction], 0, line, calls_[line]};
    // Stops at 255, because wrapping to 0 would read as no copy sent.
    if (c.count < 255) ++c.count;
}

void Router::CallEnded(int line) {
    if (line < 0 || line >= kLines) return;
    std::vector<std::pair<uint8_t, uint8_t>> ended;
    {
        std::lock_guard<std::mutex> g(sentMutex_);
        for (size_t seq = 0; seq < 256; ++seq) {
            Copies& c = sent_[seq];
            if (c.line != line || c.call != calls_[line] || c.count == 0) continue;
            // Only requests that Withdraw marked as held are reported; the counts of the others
            // are cleared silently.
            if (c.held) ended.emplace_back(static_cast<uint8_t>(seq), c.tag);
            c.count = 0;
            c.held = false;
        }
        // Copies noted under the old call number no longer match, so Withdraw does not count them.
        ++calls_[line];
    }
    // The callbacks run after sentMutex_ is released, so they may call CountSent or Withdraw
    // without a deadlock.
    if (copiesEnded_)
        for (const auto& [seq, tag] : ended) copiesEnded_(seq, tag);
}

int Router::Withdraw(const uint8_t* r, uint32_t* sent) {
    const uint32_t unit = GetU32(r + rec::kUnit);
    // Waiting elements are matched without their telegram; the count of sent copies below also
    // needs an equal check value.
    auto same = [&](const uint8_t* q) {
        return (q[el::kFlags] & el::kRouteFlag) && q[el::kSequence] == r[rec::kSequence] &&
               GetU32(q + el::kUnitKey) == unit && q[el::kTag] == r[rec::kTag] &&
               q[el::kFunction] == r[rec::kTag + 1];
    };
    int taken = 0;
    for (int line = 1; line < kLines; ++line)
        while (Element h = queues_.DequeueIf(line, same)) {
            queues_.Free(h);
            ++taken;
        }
    if (sent) {
        // The request's telegram as the element holds it: from byte 23 of
        // the record, its data and the 10 bytes before them.
        uint32_t length = GetU32(r + rec::kLength);
        const size_t n = std::min<size_t>(length + 10, rec::kSize - rec::kTelegram);
        const uint32_t check = TelegramCheck(r + rec::kTelegram, n);
        std::lock_guard<std::mutex> g(sentMutex_);
        Copies& c = sent_[r[rec::kSequence]];
        // The test of c.line comes before its use as an index, since a slot not yet used holds -1.
        const bool same = c.unitKey == unit && c.tag == r[rec::kTag] && c.function == r[rec::kTag + 1] &&
                          c.check == check && c.line >= 0 && c.call == calls_[c.line];
        // The dispatcher waits for these copies: the end of their call tells it.
        *sent = same ? c.count : 0;
        c.held = same && c.count > 0;
    }
    return taken;
}

bool Router::NextForDispatcher(uint8_t* r) {
    Element h = queues_.Dequeue(kDispatcherLine);
    uint8_t* e = queues_.Data(h);
    if (!e) return false;
    // Noted for the dispatcher's answer, which comes back with the tag: AcceptRequest reads the
    // line and connection from these tables.
    lineTag_[e[el::kTag]] = e[el::kLine];
    tagConnection_[e[el::kTag]] = e[el::kConnection];
    // Clears the caller's whole record, so fields not set below, the marker among them, are 0.
    std::memset(r, 0, rec::kSize);
    uint8_t ef = e[el::kFlags];
    r[rec::kKind] = 18;
    r[rec::kFlags] = static_cast<uint8_t>((ef & 3) | (ef & 0x04) | ((ef & el::kRouteFlag) ? 0x20 : 0));
    r[rec::kSource] = e[el::kSource];
    r[rec::kSource + 1] = e[el::kSource + 1];
    r[rec::kCommand] = 35;
    r[rec::kTypeSub] = e[el::kTypeSub] & 3;
    r[rec::kSequence] = e[el::kSequence];
    PutU32(r + rec::kLength, GetU16(e + el::kLength));
    std::memcpy(r + rec::kUnit, e + el::kUnitKey, 4);
    std::memcpy(r + rec::kTelegram, e + el::kTelegram, rec::kSize - rec::kTelegram);
    queues_.Free(h);
    return true;
}

// Leaves the request itself alone, so it must stay valid until this returns. The result is 0 when
// no element is free, and the request then gets no answer.
Element Router::BuildFailureAnswer(const uint8_t* q, int reason) {
    Element h = queues_.Allocate();
    uint8_t* a = queues_.Data(h);
    if (!a) return 0;
    a[el::kCommand] = 35;
    a[el::kFlags] = q[el::kFlags] & static_cast<uint8_t>(3 | el::kCopyFlag | el::kRouteFlag);
    a[el::kTypeSub] = q[el::kTypeSub] & 3;
    a[el::kSequence] = q[el::kSequence];
    a[el::kLine] = q[el::kLine];
    std::memcpy(a + el::kSource, q + el::kSource, 2);
    std::memcpy(a + el::kUnitKey, q + el::kUnitKey, 4);
    PutU16(a + el::kLength, 2);
    a[el::kTelegram] = 0;
    // The two byte pairs at 28 and 30 change places between request and answer.
    std::memcpy(a + 28, q + 30, 2);
    std::memcpy(a + 30, q + 28, 2);
    a[el::kTag] = q[el::kTag];
    a[el::kFunction] = 2;
    // Function 2 with status 254 is what AnswerLine recognises as an answer and does not answer
    // again.
    a[el::kStatus] = 254;
    a[38] = FailureErrorCode(reason);
    return h;
}

void Router::AnswerOne(Element h, int line, int reason) {
    uint8_t* q = queues_.Data(h);
    if (!q) return;
    // Taken off its queue before it is freed, so the queue does not keep a freed handle; the
    // answer is built in between, while q is still valid.
    queues_.RemoveElement(h, line, q[el::kFlags] & 3);
    Element a = BuildFailureAnswer(q, reason);
    queues_.Free(h);
    RouteFailureAnswer(a);
}

void Router::StatusReply(Element h, int reason) {
    // The request is neither removed nor freed, so it can get a further answer later.
    if (const uint8_t* q = queues_.Data(h)) RouteFailureAnswer(BuildFailureAnswer(q, reason));
}

void Router::RouteFailureAnswer(Element a) {
    bool kept = false;
    // Mode 2 sends the answer towards this PC. ownAnswer keeps the sequence and unit copied from
    // the request, which a later request of the same class and tag could otherwise replace.
    if (a) Route(a, 2, &kept, true);
    if (kept) queues_.Free(a);
}

void Router::AnswerAll(int line, uint32_t unitKey, int reason) {
    // Goes through the priorities one by one; each request found is removed first, so the inner
    // loop comes to an end.
    for (int p = 0; p < kPriorities; ++p)
        while (Element h = queues_.RemoveByUnitKey(unitKey, line, p)) {
            Element a = BuildFailureAnswer(queues_.Data(h), reason);
            queues_.Free(h);
            RouteFailureAnswer(a);
        }
}

void Router::AnswerLine(int line, int reason) {
    while (Element h = queues_.Dequeue(line)) {
        const uint8_t* q = queues_.Data(h);
        // Without the route flag an answer would be queued on this same line again, and answering
        // an answer would send a failure for something nobody asked.
        const bool request = q && (q[el::kFlags] & el::kRouteFlag) &&
                             !(q[el::kFunction] == 2 && (q[el::kStatus] == 254 || q[el::kStatus] == 255));
        Element a = request ? BuildFailureAnswer(q, reason) : 0;
        queues_.Free(h);
        RouteFailureAnswer(a);
    }
}

bool Router::MayGo(Element h, bool inCall, const std::string& callNumber, uint32_t now, uint32_t blockSeconds,
                   std::string* number, std::string* initString) {
    uint8_t* e = queues_.Data(h);
    // Elements bound to a line may go at once; number and initString stay unchanged, as they do
    // when no entry fits.
    if (!e || !(e[el::kFlags] & el::kRouteFlag)) return true;
    uint32_t unit = GetU32(e + el::kUnitKey);
    std::lock_guard<std::mutex> g(routerMutex_);
    for (auto& r : entries_) {
        if (unit < r.low || unit > r.high) continue;
        // During a call the element may go along only if its entry has the number being called; a
        // block is not looked at.
        if (inCall) return r.number == callNumber;
        // Filled in before the block is tested, so the caller has both texts even when the result
        // is false.
        if (number) *number = r.number;
        if (initString) *initString = r.initString;
        if (r.blockedAt) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x00000100 is 512 ms. With 10 seconds the entry is free again at 10000 ms.
            if (now - r.blockedAt < blockSeconds * 1000u) return false;
            r.blockedAt = 0;
        }
        return true;
    }
    return true;
}

void Router::SetDirection(int entry, uint8_t direction) {
    std::lock_guard<std::mutex> g(routerMutex_);
    // An index out of range, such as the -1 of FindEntry, is ignored.
    if (entry >= 0 && static_cast<size_t>(entry) < entries_.size()) entries_[entry].direction = direction;
}

void Router::Block(int entry, uint32_t now) {
    std::lock_guard<std::mutex> g(routerMutex_);
    // 0 means not blocked, so a block at tick 0 is stored as 1.
    if (entry >= 0 && static_cast<size_t>(entry) < entries_.size()) entries_[entry].blockedAt = now ? now : 1;
}

}  // namespace ipdrv2
